// The explorer's mathematical tools as its core asks for them: the period at
// a point of the locus, c snapped to a nucleus or a Misiurewicz point, the
// orbits and the external rays to draw, each in its plane (of z, or of the
// textbook's c, z^2 + c: the core turns the program's c round).
//
//   int period = PeriodAt(c);                       // 0 outside the locus
//   Snap snap = SnapToNucleus(c);  if (snap.C) ...  // snap.What says what
//   std::vector<PlaneTrace> rays = LocusRays(c, pixel, note);
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pictures/external_rays.h"

// What a traced line is: an orbit's steps, a cycle's points, a ray.
enum class TraceKind { kOrbit, kCycle, kRay };

// The steps of an orbit drawn: enough to see it settle.
inline constexpr int kOrbitSteps = 200;

// A line over a pane, in its plane: an orbit's steps joined, a cycle's points
// each marked, or a ray from far out inward with its angle as Label.
struct PlaneTrace {
  TraceKind Type = TraceKind::kOrbit;
  bool Locus = false;  // in the plane of c; else of z
  std::vector<Complex> Points;
  std::string Label;
  ExternalAngle Angle;  // a ray's
};

// The period of the component of the locus c lies in; 0 where c's orbit
// escapes or no attracting cycle is found.
int PeriodAt(Complex c);

// Where a snap takes c, and what it is ("the nucleus of period 3"), or why
// there is nowhere ("no component of the locus here").
struct Snap {
  std::optional<Complex> C;
  std::string What;
};
// The nucleus of the component c lies in.
Snap SnapToNucleus(Complex c);
// The Misiurewicz point within radius of c that reaches its cycle soonest.
Snap SnapToMisiurewicz(Complex c, double radius);

// The orbit of z (of 0 when none) in the plane of z, c's critical orbit in the
// plane of c, and c's attracting cycle marked in both.
std::vector<PlaneTrace> OrbitTraces(Complex c, std::optional<Complex> z);

// The parameter rays landing near c: the two at the root of c's component
// (one for the main cardioid), or else the ray through c, or through the
// nearest point outside the locus found within 64 pixels of it; traced to
// within pixel / 2 of their landing point where it is known. note tells
// what was found.
std::vector<PlaneTrace> LocusRays(Complex c, double pixel, std::string& note);
// The dynamic ray of c's Julia set of the shortest period (up to 20) that lands
// within 4 pixels of z, and the others of its period that land with it; else
// the ray through z, or through the nearest point outside the filled set
// found within 64 pixels of it.
std::vector<PlaneTrace> JuliaRays(Complex c, Complex z, double pixel, std::string& note);
// c's dynamic rays of the angles of rays, traced to a pixel.
std::vector<PlaneTrace> JuliaRaysOf(Complex c, const std::vector<PlaneTrace>& rays, double pixel);

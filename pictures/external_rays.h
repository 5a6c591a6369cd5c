// External rays of the locus (parameter rays, in the plane of c) and of a
// filled Julia set (dynamic rays, in the plane of z), for z^2 + c with c the
// textbook's. A ray is traced inward the usual way: from a large radius along
// the Böttcher coordinate, the potential halved in a few steps a turn of the
// angle's doubling, each point found from the last by Newton's method. The
// angle of a point outside is found the other way, by tracing its ray outward.
//
//   ExternalAngle third = PeriodicAngle(1, 2);               // .(01), 1/3
//   std::vector<Complex> ray = ParameterRay(third, {pixel, Complex(-0.75, 0)});
//   std::vector<ExternalAngle> root = RootAngles(nucleus, period);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "julia/set_geometry.h"

// An angle in turns, as binary digits: Prefix, then Period repeated for ever
// (an angle that has no Period ends after Prefix, known no further).
struct ExternalAngle {
  std::vector<uint8_t> Prefix;
  std::vector<uint8_t> Period;
  bool operator==(const ExternalAngle&) const = default;
};

// j / (2^period - 1) turns, j below 2^period - 1: the angles of period
// `period`, from 1 to 64.
ExternalAngle PeriodicAngle(uint64_t j, int period);
// The angle in turns, to a double's precision.
double AngleTurns(const ExternalAngle& angle);
// The angle as a binary fraction: ".01(10)", its period in brackets; an angle
// without a period shows at most `digits` digits, then "...".
std::string AngleText(const ExternalAngle& angle, int digits = 24);
// The angle j / (2^period - 1) nearest angle, period from 1 to 63.
ExternalAngle NearestPeriodic(const ExternalAngle& angle, int period);

// Where a ray traced inward stops: once within Pixel / 2 of Landing, when it
// is given (which then ends the ray), or once a turn of the doubling moves it
// less than Pixel / 8; and after MostTurns turns at the latest.
struct RayEnd {
  double Pixel = 1e-3;
  std::optional<Complex> Landing;
  long MostTurns = 2048;
};

// The parameter ray of angle, from a large radius inward, a point a step.
std::vector<Complex> ParameterRay(const ExternalAngle& angle, const RayEnd& end);
// The dynamic ray of angle for c, from a large radius inward.
std::vector<Complex> DynamicRay(Complex c, const ExternalAngle& angle, const RayEnd& end);

// The external angle of c outside the locus, its digits as far as the ray
// traced outward from c tells them and a double's more; none when c's orbit
// does not escape within most_steps.
std::optional<ExternalAngle> ParameterAngle(Complex c, long most_steps = 1L << 14);
// The external angle of z outside the filled Julia set of c, the same way.
std::optional<ExternalAngle> DynamicAngle(Complex c, Complex z, long most_steps = 1L << 14);

// The angles of the parameter rays that land at the root of the component of
// period `period` whose nucleus is nucleus: two, or one for the main cardioid;
// root takes the root itself. Empty when they cannot be told.
std::vector<ExternalAngle> RootAngles(Complex nucleus, int period, Complex* root = nullptr);

// The program's own tracer and parameter search as picture methods. They keep
// their state where the program has it: the one global record (Draw), the
// display's screen and the global random generator. A session holds all three
// for one picture at a time and is the one place outside the program that
// sets them:
//
//   TracerSession session(seed);           // waits for any other session
//   Complex c = session.ChooseParameter(); // or a c of the caller's own
//   session.Trace(c, scales);              // the screen at those scales
//   ScreenImage image = session.Visible(); // or IsLitAt for the whole plane
//
// Every other picture method takes c as an argument and keeps its own state,
// so those can be drawn on any number of threads at once.
#pragma once

#include <cstdint>
#include <mutex>

#include "julia/scales.h"
#include "julia/set_geometry.h"
#include "platform/screen.h"

class TracerSession {
 public:
  // Waits until no other session is open (one thread must not open two), then
  // seeds the generator.
  explicit TracerSession(uint64_t seed);

  // The parameter search's c, from the generator's numbers from here on.
  Complex ChooseParameter();
  // Traces the Julia set of c from 0 on a clear plane at these scales, with no
  // key pressed, taking the generator's numbers from here on. Opens the
  // in-memory display the first time; throws std::bad_alloc when its plane
  // cannot be reserved.
  void Trace(Complex c, Scales scales);

  // Plane point (u, v) falls on the plane the tracer marks at these scales.
  bool OnThePlane(double u, double v, Scales scales) const;
  // After Trace: the mark at the position plane point (u, v) falls on is lit.
  bool IsLitAt(double u, double v) const;
  // After Trace: the lit positions, on and off the screen.
  long LitCount() const;
  // After Trace: the screen itself, and its visible pixels as a value.
  const Screen& TracedScreen() const;
  ScreenImage Visible() const { return TracedScreen().Visible(); }

 private:
  std::unique_lock<std::mutex> hold_;
};

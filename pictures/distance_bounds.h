// What an orbit that leaves the disc the filled Julia set lies in proves about
// where it started: bounds on the start's distance to the set that hold for
// the c they are made for, whatever its set is like. The scan drops a square
// of its view on the lower bound alone, and lights a cell of dust far from the
// locus, whose distance estimate can overshoot a hundredfold, on the upper.
//
//   DistanceBounds bounds(c, SetIs::kDust, escape_steps);
//   double clear = bounds.Clear(x, y, dx, dy, n);  // the set is farther than this
#pragma once

#include <limits>
#include <vector>

#include "julia/set_geometry.h"

// What is proved of c's set.
enum class SetIs {
  kConnected,  // c lies in the locus (an attracting cycle, or a neutral one)
  kDust,       // c's critical orbit leaves the set's disc
  kUnknown,    // neither, as far as c's critical orbit was followed
};

class DistanceBounds {
 public:
  // For c's set of that kind; escape_steps, for dust, the step at which c's
  // critical orbit leaves the disc FilledSetRadius(c).
  DistanceBounds(Complex c, SetIs kind, int escape_steps = 0);

  SetIs Kind() const { return kind_; }
  // The disc the filled set lies in, squared.
  double Radius2() const { return radius_ * radius_; }

  // A lower bound on the distance from z to the filled set, from the point
  // (x, y) of its orbit n steps on and the derivative (dx, dy) of f^n at z,
  // the point outside the set's disc; 0 when it proves nothing. For a set
  // known connected, from the escape rate at a point far out (|z_n|^2 above
  // 1e10); otherwise at any point of the orbit outside the disc.
  double Clear(double x, double y, double dx, double dy, int n) const;

  // True for dust whose critical orbit leaves so soon that its few points
  // inside the disc let UpperBound bound the distance from above.
  bool FarDust() const { return far_dust_; }
  // For FarDust: an upper bound on the distance from z to the set, from the
  // point (x, y) of its orbit n steps on and the derivative (dx, dy) of f^n
  // at z; infinity when it proves nothing.
  double UpperBound(double x, double y, double dx, double dy, int n) const;

 private:
  // The nearest point of the sample of the set in the buckets round (x, y);
  // false when none is there.
  bool NearestOnTheSet(double x, double y, Complex& found) const;

  Complex c_;
  SetIs kind_;
  double radius_;
  // The points of c's critical orbit outside the set's disc that may lie in
  // a disc round an orbit's point, with their steps from 0: f^n's critical
  // values are f^1(0) .. f^n(0).
  int escape_steps_ = std::numeric_limits<int>::max();
  std::vector<Complex> escaped_;
  // For far dust: the critical orbit's points inside the disc, and a sample
  // of the set (preimages of the repelling fixed point) in square buckets.
  bool far_dust_ = false;
  std::vector<Complex> inside_;
  static constexpr int kBuckets = 64;
  double bucket_ = 1;
  std::vector<std::vector<Complex>> sample_;
};

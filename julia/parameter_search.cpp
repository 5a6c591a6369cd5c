// The parameter search: random parameters bisected toward the locus's edge.
#include "julia/parameter_search.h"

#include "julia/bounded.h"
#include "julia/draw_state.h"
#include "platform/platform.h"

namespace {

constexpr int kBisectionSteps = 7;

// The sampling box: real part in [-1, 2), imaginary part in [-1, 1).
constexpr long double kBoxReLow = -1;
constexpr long double kBoxReWidth = 3;
constexpr long double kBoxImLow = -1;
constexpr long double kBoxImWidth = 2;

bool Passes(double re, double im) {
  return IsBounded(Real48(re), Real48(im));
}

// A fresh point of the box, real part drawn first.
void Sample(double& re, double& im) {
  re = static_cast<double>(kBoxReWidth * RandomUnit() + kBoxReLow);
  im = static_cast<double>(kBoxImWidth * RandomUnit() + kBoxImLow);
}

}  // namespace

void FindParameter() {
  double ar, ai, br, bi;
  do {
    Sample(ar, ai);
  } while (!Passes(ar, ai));
  do {
    Sample(br, bi);
  } while (Passes(br, bi));

  for (int step = 1; step <= kBisectionSteps; ++step) {
    Draw.ParamRe = static_cast<double>((static_cast<long double>(ar) + br) / 2);
    Draw.ParamIm = static_cast<double>((static_cast<long double>(ai) + bi) / 2);
    if (Passes(Draw.ParamRe, Draw.ParamIm)) {
      ar = Draw.ParamRe;
      ai = Draw.ParamIm;
    } else {
      br = Draw.ParamRe;
      bi = Draw.ParamIm;
    }
  }
  Draw.ParamRe = ar;
  Draw.ParamIm = ai;
}

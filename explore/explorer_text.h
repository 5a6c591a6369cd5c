// The explorer's numbers as its notes and messages write them, and the clamp
// its views are kept within: shared by the files of the explorer's core.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "julia/set_geometry.h"
#include "pictures/grid.h"

namespace explorer_text {

inline double Clamp(double x, double low, double high) {
  return std::isnan(x) ? 0 : std::min(std::max(x, low), high);
}

inline std::string Short(double x) {
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", x);
  return text;
}

inline std::string ViewNote(const char* name, const View& view) {
  return std::string(name) + " centre " + Short(view.CentreRe) +
         (view.CentreIm < 0 ? " - " : " + ") + Short(std::fabs(view.CentreIm)) + "i, width " +
         Short(view.Width);
}

inline std::string CText(Complex c) {
  return Short(c.real()) + (c.imag() < 0 ? " - " : " + ") + Short(std::fabs(c.imag())) + "i";
}

}  // namespace explorer_text

// For the helper tools of the tests and benchmarks: c from two arguments.
#pragma once

#include "julia/parse_parameter.h"

// True, with c in re and im, when argv holds exactly two readable numbers.
inline bool ReadC(int argc, char** argv, double& re, double& im) {
  if (argc != 3) return false;
  long re_error = 0, im_error = 0;
  re = ParseParameter(argv[1], re_error);
  im = ParseParameter(argv[2], im_error);
  return re_error == 0 && im_error == 0;
}

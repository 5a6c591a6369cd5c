// The page's picker: a map of the connectedness locus, made with the very
// boundedness test that the parameter search asks, one row at a time.
#include <emscripten.h>

#include <cstdint>

#include "julia/bounded.h"

namespace {

constexpr int kWidestRow = 4096;
uint8_t row_bounded[kWidestRow];

}  // namespace

// Row `width` wide from re0 in steps of `step`, at imaginary part im: 1 where c
// is taken to lie in the locus, 0 where not. Valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* LocusRow(double re0, double im, double step,
                                                        int width) {
  if (width > kWidestRow) width = kWidestRow;
  for (int x = 0; x < width; ++x) {
    double re = re0 + step * x;
    row_bounded[x] = IsBounded(Real48(re), Real48(im)) ? 1 : 0;
  }
  return row_bounded;
}

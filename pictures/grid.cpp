// The grids of the pictures: the CGA screen's, square ones fitted to a view,
// and the finest widths doubles and the long double tell apart.
#include "pictures/grid.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/screen.h"

namespace {

// The screen shows the columns -320 .. 320 and the rows -100 .. 100 around the
// origin's, counting the doubled centre column and row once each.
constexpr int kColumnsAcross = ScreenImage::kWidth + 1;
constexpr int kRowsDown = ScreenImage::kHeight + 1;
// The origin's column and row: the largest index's half, as the tracer maps it.
constexpr int kOriginColumn = (ScreenImage::kWidth - 1) / 2;
constexpr int kOriginRow = (ScreenImage::kHeight - 1) / 2;

}  // namespace

PixelGrid CgaGrid(Scales scales) {
  return {ScreenImage::kWidth,
          ScreenImage::kHeight,
          -(kOriginColumn + 0.5) * scales.X,
          (kOriginRow + 0.5) * scales.Y,
          scales.X,
          scales.Y};
}

View ProgramView(Scales scales) {
  // The edges are those of the tracer's cells: column -319 starts at -320
  // ScaleX, row 0 at 100 ScaleY.
  double left = -(kOriginColumn + 1) * scales.X;
  double top = (kOriginRow + 1) * scales.Y;
  return {left + kColumnsAcross * scales.X / 2, top - kRowsDown * scales.Y / 2,
          kColumnsAcross * scales.X};
}

PixelGrid SquareGrid(int width, int height, const View& view) {
  double step = view.Width / width;
  return {width, height, view.CentreRe - width * step / 2, view.CentreIm + height * step / 2,
          step,  step};
}

PixelGrid FitGrid(int width, int height, double centre_re, double centre_im, double view_width,
                  double view_height) {
  double step = std::max(view_width / width, view_height / height);
  return SquareGrid(width, height, {centre_re, centre_im, step * width});
}

PixelGrid FittedGrid(int width, int height, const View& view, Scales scales) {
  double view_height = view.Width * kRowsDown * scales.Y / (kColumnsAcross * scales.X);
  return FitGrid(width, height, view.CentreRe, view.CentreIm, view.Width, view_height);
}

namespace {

// Units in a double's last place a pixel: the finest that orbits followed in
// doubles draw faithfully, and the finest that the grids tell apart.
constexpr double kDoubleUnits = 2048;
constexpr double kGridUnits = 16;

// The page's long double is as wide as a double, or emulated and far too slow.
#if defined(__EMSCRIPTEN__)
constexpr bool kWiderLongDouble = false;
#else
constexpr bool kWiderLongDouble = LDBL_MANT_DIG >= 64;
#endif

double Unit(double re, double im) {
  return DBL_EPSILON * std::max({1.0, std::fabs(re), std::fabs(im)});
}

}  // namespace

double NarrowestWidth(double re, double im, int pixels, Arithmetic arithmetic) {
  bool extended = arithmetic == Arithmetic::kExtended && kWiderLongDouble;
  return (extended ? kGridUnits : kDoubleUnits) * Unit(re, im) * std::max(pixels, 1);
}

bool NeedsExtended(const PixelGrid& cells) {
  // The whole picture's corners, so that a window of it is followed as it is.
  double unit = std::max(Unit(cells.Left, cells.Top), Unit(cells.Right(), cells.Bottom()));
  return kWiderLongDouble && std::min(cells.StepX, cells.StepY) < kDoubleUnits * unit;
}

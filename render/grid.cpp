#include "render/grid.h"

#include <algorithm>

#include "control/draw_state.h"
#include "platform/platform.h"

namespace {

// The screen shows the columns -320 .. 320 and the rows -100 .. 100 around the
// origin's, counting the doubled centre column and row once each.
constexpr int kColumnsAcross = 641;
constexpr int kRowsDown = 201;

}  // namespace

PixelGrid CgaGrid() {
  int half_x = DisplayMaxX() / 2;
  int half_y = DisplayMaxY() / 2;
  return {DisplayMaxX() + 1,
          DisplayMaxY() + 1,
          -(half_x + 0.5) * Draw.ScaleX,
          (half_y + 0.5) * Draw.ScaleY,
          Draw.ScaleX,
          Draw.ScaleY};
}

View ProgramView() {
  // The edges are those of the tracer's cells: column -319 starts at -320
  // ScaleX, row 0 at 100 ScaleY.
  double left = -320 * Draw.ScaleX;
  double top = 100 * Draw.ScaleY;
  return {left + kColumnsAcross * Draw.ScaleX / 2, top - kRowsDown * Draw.ScaleY / 2,
          kColumnsAcross * Draw.ScaleX};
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

PixelGrid FittedGrid(int width, int height, const View& view) {
  double view_height = view.Width * kRowsDown * Draw.ScaleY / (kColumnsAcross * Draw.ScaleX);
  return FitGrid(width, height, view.CentreRe, view.CentreIm, view.Width, view_height);
}

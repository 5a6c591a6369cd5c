// How a picture's pixels cover the plane. Pixel (i, j), column i rightward and
// row j downward, covers the rectangle whose centre is
// (Left + (OffsetX + i + 1/2) StepX, Top - (OffsetY + j + 1/2) StepY): a grid
// may be a window into a larger picture's (Window), its pixels placed exactly
// as that picture's are, so that a part drawn alone equals the part of the whole.
#pragma once

#include "julia/scales.h"

// A rectangle of the plane: its centre and its width in plane units.
struct View {
  double CentreRe;
  double CentreIm;
  double Width;
};

struct PixelGrid {
  int Width;
  int Height;
  double Left;           // the plane's real part at the left edge of column 0
  double Top;            // the plane's imaginary part at the top edge of row 0
  double StepX;          // plane units a column
  double StepY;          // plane units a row
  long OffsetX = 0;      // this grid's first column within the whole picture's
  long OffsetY = 0;      // and its first row
  long WholeWidth = 0;   // the whole picture's columns, 0 when this grid is the whole
  long WholeHeight = 0;  // and its rows

  double CentreRe(long i) const { return Left + (static_cast<double>(OffsetX + i) + 0.5) * StepX; }
  double CentreIm(long j) const { return Top - (static_cast<double>(OffsetY + j) + 0.5) * StepY; }
  // The whole picture's right and bottom edges on the plane.
  double Right() const {
    return Left + static_cast<double>(WholeWidth ? WholeWidth : Width) * StepX;
  }
  double Bottom() const {
    return Top - static_cast<double>(WholeHeight ? WholeHeight : Height) * StepY;
  }
  // The same rectangle cut into k x k times as many pixels.
  PixelGrid Finer(int kx, int ky) const {
    return {Width * kx,      Height * ky,     Left,         Top,
            StepX / kx,      StepY / ky,      OffsetX * kx, OffsetY * ky,
            WholeWidth * kx, WholeHeight * ky};
  }
  // The width x height pixels from column x, row y of this grid, in place.
  PixelGrid Window(long x, long y, int width, int height) const {
    return {width,
            height,
            Left,
            Top,
            StepX,
            StepY,
            OffsetX + x,
            OffsetY + y,
            WholeWidth ? WholeWidth : Width,
            WholeHeight ? WholeHeight : Height};
  }
};

// The CGA screen as the program draws it at these scales: pixel (x, y) is
// centred on ((x - 319) X, (99 - y) Y), the point the tracer's mapping takes
// to (x, y).
PixelGrid CgaGrid(Scales scales);

// The program's own view of the plane at these scales, about -1.675 .. 1.680
// by -1.269 .. 1.256 at the screen's.
View ProgramView(Scales scales);

// width x height square pixels over view: its width across, centred on its centre.
PixelGrid SquareGrid(int width, int height, const View& view);

// width x height square pixels holding the whole of the rectangle
// view_width x view_height centred on (centre_re, centre_im), centred in them.
PixelGrid FitGrid(int width, int height, double centre_re, double centre_im, double view_width,
                  double view_height);

// FitGrid for view's rectangle of the program's shape (width : height as the
// screen's 4:3 picture at these scales).
PixelGrid FittedGrid(int width, int height, const View& view, Scales scales);

// How finely a picture's orbits are followed: in doubles, or where the
// processor has a wider long double (x86's 64-bit mantissa), in that wherever
// doubles would not do.
enum class Arithmetic { kDouble, kExtended };

// The narrowest view `pixels` across, centred on (re, im), that a picture
// drawn with `arithmetic` still resolves: doubles follow orbits faithfully
// down to a pixel of some 2048 units in their last place (of the view's
// largest coordinate, or of the set's, about 1); the long double below that,
// down to a pixel of 16 units in a double's last place, where the grids and
// the views, in doubles, still tell the pixels apart. A narrower view would
// come out as noise.
double NarrowestWidth(double re, double im, int pixels, Arithmetic arithmetic);

// True when the orbits of cells' centres are to be followed in the long
// double: its pixels are finer than doubles follow faithfully for every c
// (ScannedInDoubles names the sets that doubles were measured to draw finer).
bool NeedsExtended(const PixelGrid& cells);

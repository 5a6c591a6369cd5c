// What cgajulia-render draws, decided once from its options: the kind of
// picture, the method of a Julia set, and the grid of pixels it covers. The
// drawing follows the plan and never asks the options again.
#pragma once

#include "julia/scales.h"
#include "pictures/grid.h"
#include "render/request.h"

enum class PictureKind {
  kShownScreen,  // the CGA screen as the window shows it, 640x480
  kRawScreen,    // the 640x200 screen itself, its pixel aspect recorded
  kPlaneView,    // a Julia set in square pixels over a rectangle of the plane
  kLocusMap,     // the connectedness locus over a rectangle of c
};

struct PicturePlan {
  PictureKind Kind = PictureKind::kShownScreen;
  Method JuliaMethod = Method::kTracer;  // for every kind but the locus map
  Scales ScreenScales{};                 // the CGA screen's
  PixelGrid Grid{};                      // the picture's pixels: the screen's on a screen
  int Supersample = 1;                   // samples a pixel on each axis
  bool Textbook = false;                 // c and the locus map's plane are the textbook's
  bool NeedsC = true;                    // a Julia set is drawn, or c is marked on the map
  int Threads = 1;                       // that share the drawing out
};

// Columns X .. X + Width - 1 and rows Y .. Y + Height - 1 of a picture: a part
// of it drawn alone, its pixels those of the whole.
struct PictureWindow {
  long X = 0;
  long Y = 0;
  int Width = 0;
  int Height = 0;
};

// The plan for options that ParseRenderOptions accepted, of the whole picture
// or of a window of it (a plane view or a locus map, as --tiles asks for).
PicturePlan PlanPicture(const RenderOptions& options, const PictureWindow* window = nullptr);

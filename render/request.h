// What cgajulia-render is asked to draw: one value holding every option of its
// command line, which is the value's text form (PrintRequest writes it,
// ReadRequest in render/options.h reads it back). The explorer asks for its
// saves in the same value, and RenderPicture (render/render.h) draws it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "deep/exact_number.h"
#include "pictures/colouring.h"
#include "pictures/grid.h"
#include "render/slices.h"

enum class Method { kTracer, kComplete };

// A pyramid of tiles (render/pyramid.h): its layout, and a tile by its level,
// column and row as the layout numbers them.
enum class TileLayout { kDeepZoom, kXyz };
struct TileAddress {
  int Level;
  long X;
  long Y;
};

struct PictureRequest {
  // The numbers of the plane, here alone: c as typed, when given, and the
  // plane's rectangle, as doubles and, where typed, every digit. Their
  // printers are CWords and ViewText (render/request.cpp), their readers RE
  // IM and --view (render/options.cpp); the page's job texts carry the
  // doubles (explore/job_text.cpp).
  std::optional<double> ParamRe;
  std::optional<double> ParamIm;
  std::optional<View> PlaneView;
  // The view and c as typed, every digit; Deep: the view is narrower than the
  // long double resolves, and drawn by perturbation (render/deep_render.h).
  std::optional<DeepView> TypedView;
  std::optional<ExactNumber> TypedRe, TypedIm;
  bool Deep = false;
  bool Textbook = false;  // c is typed for z^2 + c: the program draws -c
  std::string Output;     // a path, or "-" for standard output
  bool SizeGiven = false;
  int Width = 640;  // of the picture, in pixels
  int Height = 480;
  std::optional<Method> ChosenMethod;  // unset: the default for the screen
  bool Raw = false;                    // the 640x200 screen itself
  int Supersample = 1;                 // samples per pixel on each axis
  Colour Foreground{255, 255, 255};
  Colour Background{0, 0, 0};
  Colouring Look;  // the mode, gradient and line weight; its colours are the two above
  bool PaletteGiven = false;
  bool Locus = false;  // a map of the connectedness locus instead of a Julia set
  bool MarkC = false;  // with Locus: c marked on the map
  std::optional<uint64_t> Seed;
  std::optional<int> Threads;  // unset: as many as the processors available
  bool Quiet = false;
  // A movie (--path): its keyframes' file, its frame rate, and how it is made.
  std::string PathFile;
  int FramesPerSecond = 25;
  int Crf = 20;
  bool Whole = false;
  bool Resume = false;
  std::optional<UnitRange> Frames;  // --frames: only those of the movie's frames
  // --tiles: a pyramid in this folder instead of one file; --slice, --tile:
  // only a part of its work (--slice: of a movie's frames too).
  std::string TilesFolder;
  TileLayout Layout = TileLayout::kDeepZoom;
  std::optional<Slice> Part;
  std::optional<TileAddress> OneTile;
};

// The name the renderer's other parts know the request by: its options.
using RenderOptions = PictureRequest;

// The request's command line after the program's name, a word each: every
// option that differs from its default, in a fixed order, -o last.
std::vector<std::string> PrintRequest(const PictureRequest& request);

// word for a shell: as it is when it holds nothing the shell reads, else in
// single quotes.
std::string ShellWord(const std::string& word);

// The command that a shell runs: cgajulia-render and PrintRequest's words.
std::string RequestCommand(const PictureRequest& request);

// The command line of cgajulia-render: getopt_long options in any order with
// the two numbers of c, negative ones included, and what they ask for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "deep/exact_number.h"
#include "pictures/grid.h"
#include "render/option_readers.h"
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

struct RenderOptions {
  std::optional<double> ParamRe;  // c as typed, when given
  std::optional<double> ParamIm;
  bool Textbook = false;  // c is typed for z^2 + c: the program draws -c
  std::string Output;     // a path, or "-" for standard output
  bool SizeGiven = false;
  int Width = 640;  // of the picture, in pixels
  int Height = 480;
  std::optional<View> PlaneView;
  // The view and c as typed, every digit; Deep: the view is narrower than the
  // long double resolves, and drawn by perturbation (render/deep_render.h).
  std::optional<DeepView> TypedView;
  std::optional<ExactNumber> TypedRe, TypedIm;
  bool Deep = false;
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

enum class ParseOutcome { kRun, kHelp, kVersion, kUsageError };

// Reads argv into options; on kUsageError, error holds a message naming the
// argument and what is wrong with it.
ParseOutcome ParseRenderOptions(int argc, char** argv, RenderOptions& options, std::string& error);

// The text that --help prints.
const char* RenderUsage();

// The largest width or height a picture may have (a pyramid's: render/pyramid.h).
inline constexpr int kLargestSide = 16384;
inline constexpr int kLargestSupersample = 8;
inline constexpr int kMostThreads = 1024;
inline constexpr int kMostFramesPerSecond = 240;

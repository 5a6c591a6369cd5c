#include "render/render.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "control/draw_state.h"
#include "control/main_sequence.h"
#include "julia/parameter_search.h"
#include "julia/tracer.h"
#include "platform/backends/picture.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "platform/testing.h"
#include "render/complete.h"
#include "render/grid.h"
#include "render/inverse.h"
#include "render/locus_map.h"
#include "render/set_bounds.h"

namespace {

// The 4:3 picture of the screen, as the window shows it at its own size.
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
constexpr Aspect kNoAspect{0, 0};
// The grown picture's seeds are cells this many cells wide: a quarter as many
// to find, and still some on every piece of the set that the growth cannot
// reach from the others.
constexpr double kSeedCoarseness = 2;
// Their marks a side over the whole set, inside the most that inverse
// iteration takes.
constexpr double kPreimageMarks = 30000;

void Trace() {
  Draw.Aborted = false;
  ClearDisplay();
  TraceJulia(0, 0, 0);
}

uint8_t Level(int lit, int samples) {
  return static_cast<uint8_t>((lit * 255 + samples / 2) / samples);
}

// True when every cell centre of the fine grid falls on a mark of the plane
// (its corners suffice: the mapping keeps the order of points).
bool FitsThePlane(const PixelGrid& fine) {
  return PlaneToPixel(fine.CentreRe(0), fine.CentreIm(0)) &&
         PlaneToPixel(fine.CentreRe(fine.Width - 1), fine.CentreIm(fine.Height - 1));
}

void SetSquareScale(double step) {
  Draw.ScaleX = step;
  Draw.ScaleY = step;
}

// The picture grown along the set from its repelling fixed point and from the
// set's points that inverse iteration finds in the view, at the finest scale
// (a little coarser than the cells) whose marks fit over the whole set.
std::shared_ptr<CompletePicture> GrowAlongTheSet(const PixelGrid& fine) {
  auto complete = std::make_shared<CompletePicture>(fine);
  complete->Fill();
  double set_radius = SetRadius();
  double step =
      std::max(kSeedCoarseness * std::max(fine.StepX, fine.StepY), 2 * set_radius / kPreimageMarks);
  auto cells = [step](double length) {
    return std::max(1, static_cast<int>(std::ceil(length / step)));
  };
  PixelGrid coarse{cells(fine.Width * fine.StepX),
                   cells(fine.Height * fine.StepY),
                   fine.Left,
                   fine.Top,
                   step,
                   step};
  if (!InversePicture::Fits(coarse)) return complete;
  auto preimages = std::make_unique<InversePicture>(coarse);
  preimages->Fill();
  preimages->ForEachLit([&](long i, long j) {
    double left = coarse.Left + static_cast<double>(i) * step;
    double top = coarse.Top - static_cast<double>(j) * step;
    complete->SeedUnder(left, left + step, top - step, top);
  });
  return complete;
}

// The CGA screen, drawn by the method asked for, shown at 4:3 or as it is.
void RenderScreen(const RenderOptions& options, PngPicture& picture, RenderReport& report) {
  bool complete = options.ChosenMethod == Method::kComplete;
  if (complete && InversePicture::Fits(CgaGrid())) {
    ClearDisplay();
    // On the heap: its levels take kilobytes, and a frame that large here
    // moves the tracer's own stack, whose speed depends on where it lies.
    auto inverse = std::make_unique<InversePicture>(CgaGrid());
    inverse->Fill();
    inverse->ForEachLit([](long x, long y) {
      PlotPixel({static_cast<int16_t>(x), static_cast<int16_t>(y)}, DisplayMaxColour());
    });
  } else if (complete) {
    // A c so far out that the set's marks would not fit: grown along it, in
    // cells about as high as wide (each screen row cut in two).
    int rows_a_pixel = std::max(1, static_cast<int>(std::lround(Draw.ScaleY / Draw.ScaleX)));
    std::shared_ptr<CompletePicture> grown = GrowAlongTheSet(CgaGrid().Finer(1, rows_a_pixel));
    ClearDisplay();
    for (auto [i, j] : grown->LitCells()) {
      PlotPixel({static_cast<int16_t>(i), static_cast<int16_t>(j / rows_a_pixel)},
                DisplayMaxColour());
    }
  } else {
    Trace();
  }
  report.LitCount = DisplayScreen().CountLit();
  picture.BitDepth = 1;
  if (options.Raw) {
    Aspect aspect = DisplayAspect();
    picture.Width = DisplayMaxX() + 1;
    picture.Height = DisplayMaxY() + 1;
    picture.AspectX = aspect.X;
    picture.AspectY = aspect.Y;
    picture.Row = [](int y, uint8_t* values) {
      for (int x = 0; x <= DisplayMaxX(); ++x) {
        values[x] = ReadPixel({static_cast<int16_t>(x), static_cast<int16_t>(y)}) != 0;
      }
    };
    return;
  }
  auto scaled = std::make_shared<ScaledPicture>(kPictureWidth, kPictureHeight);
  picture.Width = scaled->Width();
  picture.Height = scaled->Height();
  picture.Row = [scaled](int y, uint8_t* values) { scaled->Row(DisplayScreen(), y, values); };
}

// Each pixel's level from the lit cells of its k x k.
template <typename IsLit>
std::function<void(int, uint8_t*)> AverageRows(int width, int k, IsLit is_lit) {
  return [width, k, is_lit](int y, uint8_t* values) {
    for (int x = 0; x < width; ++x) {
      int lit = 0;
      for (int b = 0; b < k; ++b) {
        for (int a = 0; a < k; ++a) lit += is_lit(x * k + a, y * k + b) ? 1 : 0;
      }
      values[x] = k == 1 ? static_cast<uint8_t>(lit) : Level(lit, k * k);
    }
  };
}

bool RenderSquare(const RenderOptions& options, const PixelGrid& grid, PngPicture& picture,
                  RenderReport& report, std::string& error) {
  int k = options.Supersample;
  PixelGrid fine = grid.Finer(k, k);
  picture.Width = grid.Width;
  picture.Height = grid.Height;
  picture.BitDepth = k == 1 ? 1 : 8;
  if (options.ChosenMethod == Method::kTracer) {
    SetSquareScale(fine.StepX);
    if (!FitsThePlane(fine)) {
      error =
          "the view reaches beyond the 65536 x 65536 positions the tracer marks at this "
          "size; choose a view nearer 0, a smaller size, or --method complete";
      return false;
    }
    Trace();
    report.LitCount = DisplayScreen().CountLit();
    picture.Row = AverageRows(grid.Width, k, [fine](int i, int j) {
      std::optional<PixelPos> p = PlaneToPixel(fine.CentreRe(i), fine.CentreIm(j));
      return p && ReadPixel(*p) != 0;
    });
    return true;
  }
  if (InversePicture::Fits(fine)) {
    auto inverse = std::make_shared<InversePicture>(fine);
    inverse->Fill();
    report.LitCount = inverse->LitCount();
    picture.Row =
        AverageRows(grid.Width, k, [inverse](int i, int j) { return inverse->IsLit(i, j); });
    return true;
  }
  // A view into so small a part of the set that its marks would not fit.
  std::shared_ptr<CompletePicture> complete = GrowAlongTheSet(fine);
  report.LitCount = complete->LitCount();
  picture.Row =
      AverageRows(grid.Width, k, [complete](int i, int j) { return complete->IsLit(i, j); });
  return true;
}

void RenderLocus(const RenderOptions& options, const PixelGrid& grid, PngPicture& picture,
                 RenderReport& report) {
  auto levels =
      std::make_shared<std::vector<uint8_t>>(MapLocus(grid, options.Supersample, options.Textbook));
  if (report.HasC) {
    double sign = options.Textbook ? -1 : 1;
    MarkPoint(grid, sign * report.ParamRe, sign * report.ParamIm, *levels);
  }
  report.LitCount = static_cast<long>(std::count(levels->begin(), levels->end(), 255));
  int width = grid.Width;
  bool grey = options.Supersample > 1;
  picture.Width = grid.Width;
  picture.Height = grid.Height;
  picture.BitDepth = grey ? 8 : 1;
  picture.Row = [levels, width, grey](int y, uint8_t* values) {
    const uint8_t* row = levels->data() + static_cast<std::ptrdiff_t>(y) * width;
    for (int x = 0; x < width; ++x) values[x] = grey ? row[x] : row[x] > 127;
  };
}

}  // namespace

uint64_t ClockSeed() {
  return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

bool RenderPicture(const RenderOptions& options, PngPicture& picture, RenderReport& report,
                   std::string& error) {
  OpenMemoryDisplay();
  SetScales(DisplayAspect(), DisplayMaxY());
  picture = PngPicture{};
  picture.Foreground = options.Foreground;
  picture.Background = options.Background;
  picture.AspectX = kNoAspect.X;
  picture.AspectY = kNoAspect.Y;
  report = RenderReport{};
  report.Seed = options.Seed ? *options.Seed : ClockSeed();
  SeedRandom(report.Seed);

  report.HasC = !options.Locus || options.MarkC;
  if (options.ParamRe && options.ParamIm) {
    double sign = options.Textbook ? -1 : 1;
    Draw.ParamRe = sign * *options.ParamRe;
    Draw.ParamIm = sign * *options.ParamIm;
  } else if (report.HasC) {
    FindParameter();
    report.ChoseC = true;
  }
  report.ParamRe = Draw.ParamRe;
  report.ParamIm = Draw.ParamIm;

  bool square = options.SizeGiven || options.PlaneView || options.Supersample > 1;
  if (options.Locus) {
    PixelGrid grid = options.PlaneView
                         ? SquareGrid(options.Width, options.Height, *options.PlaneView)
                         : LocusGrid(options.Width, options.Height);
    RenderLocus(options, grid, picture, report);
    return true;
  }
  if (!square) {
    RenderScreen(options, picture, report);
    return true;
  }
  RenderOptions with_method = options;
  if (!with_method.ChosenMethod) with_method.ChosenMethod = Method::kComplete;
  PixelGrid grid = options.PlaneView ? SquareGrid(options.Width, options.Height, *options.PlaneView)
                                     : FittedGrid(options.Width, options.Height, ProgramView());
  return RenderSquare(with_method, grid, picture, report, error);
}

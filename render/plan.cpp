#include "render/plan.h"

#include "pictures/locus_map.h"
#include "pictures/parallel.h"
#include "platform/platform.h"

namespace {

PicturePlan PlanWhole(const RenderOptions& options) {
  PicturePlan plan;
  plan.ScreenScales = ScalesFor(DisplayAspect(), DisplayMaxY());
  plan.Supersample = options.Supersample;
  plan.Textbook = options.Textbook;
  plan.NeedsC = !options.Locus || options.MarkC;
  plan.Threads = options.Threads.value_or(AvailableThreads());
  if (options.Locus) {
    plan.Kind = PictureKind::kLocusMap;
    plan.Grid = options.PlaneView ? SquareGrid(options.Width, options.Height, *options.PlaneView)
                                  : LocusGrid(options.Width, options.Height, options.Textbook);
    return plan;
  }
  bool coloured = options.Look.Mode != ColourMode::kPlain || options.Look.Weight > 1;
  if (!options.SizeGiven && !options.PlaneView && options.Supersample == 1 && !coloured &&
      options.TilesFolder.empty()) {
    plan.Kind = options.Raw ? PictureKind::kRawScreen : PictureKind::kShownScreen;
    plan.JuliaMethod = options.ChosenMethod.value_or(Method::kTracer);
    plan.Grid = CgaGrid(plan.ScreenScales);
    return plan;
  }
  plan.Kind = PictureKind::kPlaneView;
  plan.JuliaMethod = options.ChosenMethod.value_or(Method::kComplete);
  plan.Grid = options.PlaneView ? SquareGrid(options.Width, options.Height, *options.PlaneView)
                                : FittedGrid(options.Width, options.Height,
                                             ProgramView(plan.ScreenScales), plan.ScreenScales);
  return plan;
}

}  // namespace

PicturePlan PlanPicture(const RenderOptions& options, const PictureWindow* window) {
  PicturePlan plan = PlanWhole(options);
  if (window) plan.Grid = plan.Grid.Window(window->X, window->Y, window->Width, window->Height);
  return plan;
}

#include "render/render.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "pictures/complete.h"
#include "pictures/locus_map.h"
#include "pictures/tracer_session.h"
#include "platform/picture.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "render/plan.h"

namespace {

// The 4:3 picture of the screen, as the window shows it at its own size.
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;

uint8_t Level(int lit, int samples) {
  return static_cast<uint8_t>((lit * 255 + samples / 2) / samples);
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

// The CGA screen drawn by the plan's method, shown at 4:3 or as it is.
void RenderScreen(const PicturePlan& plan, Complex c, std::unique_ptr<TracerSession> session,
                  PngPicture& picture, RenderReport& report) {
  auto image = std::make_shared<ScreenImage>();
  if (plan.JuliaMethod == Method::kTracer) {
    session->Trace(c, plan.ScreenScales);
    *image = session->Visible();
    report.LitCount = session->LitCount();
  } else {
    CompleteSet set(c, plan.Grid);
    for (int y = 0; y < plan.Grid.Height; ++y) {
      for (int x = 0; x < plan.Grid.Width; ++x) {
        if (set.IsLit(x, y)) image->Light(x, y);
      }
    }
    report.LitCount = set.LitCount();
  }
  picture.BitDepth = 1;
  if (plan.Kind == PictureKind::kRawScreen) {
    Aspect aspect = DisplayAspect();
    picture.Width = ScreenImage::kWidth;
    picture.Height = ScreenImage::kHeight;
    picture.AspectX = aspect.X;
    picture.AspectY = aspect.Y;
    picture.Row = [image](int y, uint8_t* values) {
      for (int x = 0; x < ScreenImage::kWidth; ++x) values[x] = image->IsLit(x, y) ? 1 : 0;
    };
    return;
  }
  auto scaled = std::make_shared<ScaledPicture>(kPictureWidth, kPictureHeight);
  picture.Width = scaled->Width();
  picture.Height = scaled->Height();
  picture.Row = [scaled, image](int y, uint8_t* values) { scaled->Row(*image, y, values); };
}

bool RenderPlaneView(const PicturePlan& plan, Complex c, std::unique_ptr<TracerSession> session,
                     PngPicture& picture, RenderReport& report, std::string& error) {
  int k = plan.Supersample;
  PixelGrid fine = plan.Grid.Finer(k, k);
  picture.Width = plan.Grid.Width;
  picture.Height = plan.Grid.Height;
  picture.BitDepth = k == 1 ? 1 : 8;
  if (plan.JuliaMethod == Method::kTracer) {
    Scales scales{fine.StepX, fine.StepX};
    // Every cell centre falls on a mark of the plane when its corners do: the
    // mapping keeps the order of points.
    if (!session->OnThePlane(fine.CentreRe(0), fine.CentreIm(0), scales) ||
        !session->OnThePlane(fine.CentreRe(fine.Width - 1), fine.CentreIm(fine.Height - 1),
                             scales)) {
      error =
          "the view reaches beyond the 65536 x 65536 positions the tracer marks at this "
          "size; choose a view nearer 0, a smaller size, or --method complete";
      return false;
    }
    session->Trace(c, scales);
    report.LitCount = session->LitCount();
    // The rows are read from the tracer's plane, so the session lasts as long as they do.
    std::shared_ptr<TracerSession> traced = std::move(session);
    picture.Row = AverageRows(plan.Grid.Width, k, [fine, traced](int i, int j) {
      return traced->IsLitAt(fine.CentreRe(i), fine.CentreIm(j));
    });
    return true;
  }
  auto set = std::make_shared<CompleteSet>(c, fine);
  report.LitCount = set->LitCount();
  picture.Row = AverageRows(plan.Grid.Width, k, [set](int i, int j) { return set->IsLit(i, j); });
  return true;
}

void RenderLocus(const PicturePlan& plan, std::optional<Complex> c, PngPicture& picture,
                 RenderReport& report) {
  auto levels = std::make_shared<std::vector<uint8_t>>(
      MapLocus(plan.Grid, plan.Supersample, plan.Textbook, plan.Threads));
  if (c) {
    Complex marked = FlipIfTextbook(*c, plan.Textbook);
    MarkPoint(plan.Grid, marked.real(), marked.imag(), *levels);
  }
  report.LitCount = static_cast<long>(std::count(levels->begin(), levels->end(), 255));
  int width = plan.Grid.Width;
  bool grey = plan.Supersample > 1;
  picture.Width = plan.Grid.Width;
  picture.Height = plan.Grid.Height;
  picture.BitDepth = grey ? 8 : 1;
  picture.Row = [levels, width, grey](int y, uint8_t* values) {
    const uint8_t* row = levels->data() + static_cast<std::ptrdiff_t>(y) * width;
    for (int x = 0; x < width; ++x) values[x] = grey ? row[x] : row[x] > 127;
  };
}

}  // namespace

bool RenderPicture(const RenderOptions& options, PngPicture& picture, RenderReport& report,
                   std::string& error) {
  PicturePlan plan = PlanPicture(options);
  picture = PngPicture{};
  picture.Foreground = options.Foreground;
  picture.Background = options.Background;
  report = RenderReport{};
  report.Seed = options.Seed ? *options.Seed : ClockSeed();
  report.HasC = plan.NeedsC;

  // The program's tracer and search take the generator's numbers in the order
  // the program does, so a chosen c and its picture come from one session.
  bool traces = plan.Kind != PictureKind::kLocusMap && plan.JuliaMethod == Method::kTracer;
  bool given = options.ParamRe && options.ParamIm;
  std::unique_ptr<TracerSession> session;
  if (traces || (plan.NeedsC && !given)) session = std::make_unique<TracerSession>(report.Seed);
  std::optional<Complex> c;
  if (given) {
    c = FlipIfTextbook({*options.ParamRe, *options.ParamIm}, plan.Textbook);
  } else if (plan.NeedsC) {
    c = session->ChooseParameter();
    report.ChoseC = true;
  }
  if (!traces) session.reset();  // other pictures may be drawn meanwhile
  if (c) {
    report.ParamRe = c->real();
    report.ParamIm = c->imag();
  }

  switch (plan.Kind) {
    case PictureKind::kLocusMap:
      RenderLocus(plan, c, picture, report);
      return true;
    case PictureKind::kShownScreen:
    case PictureKind::kRawScreen:
      RenderScreen(plan, *c, std::move(session), picture, report);
      return true;
    case PictureKind::kPlaneView:
      return RenderPlaneView(plan, *c, std::move(session), picture, report, error);
  }
  return false;
}

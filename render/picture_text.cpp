#include "render/picture_text.h"

#include "explore/state_text.h"
#include "julia/set_geometry.h"

namespace {}  // namespace

std::string ShellWord(const std::string& word) {
  if (!word.empty() &&
      word.find_first_not_of(
          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-/+,") ==
          std::string::npos) {
    return word;
  }
  std::string quoted = "'";
  for (char ch : word) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return quoted + "'";
}

namespace {

// The rectangle a grid covers, as a view: its centre and its width.
View ViewOf(const PixelGrid& grid) {
  return {grid.Left + grid.Width * grid.StepX / 2, grid.Top - grid.Height * grid.StepY / 2,
          grid.Width * grid.StepX};
}

// A Julia set is the same picture whichever convention c was typed in, and its
// words are the same too, in the program's own; the textbook's locus map is
// another picture, the usual one turned round, and keeps its convention.
bool KeepsTextbook(const RenderOptions& options) {
  return options.Textbook && options.Locus;
}

}  // namespace

std::string PictureCommand(const RenderOptions& options, const PicturePlan& plan,
                           const RenderReport& report) {
  std::string command = "cgajulia-render";
  bool screen = plan.Kind == PictureKind::kShownScreen || plan.Kind == PictureKind::kRawScreen;
  bool traces = plan.Kind != PictureKind::kLocusMap && plan.JuliaMethod == Method::kTracer;
  bool textbook = KeepsTextbook(options);
  if (textbook) command += " --textbook";
  // The tracer's picture needs its seed; a c it chose comes from the seed alone.
  if (traces) command += " --seed " + std::to_string(report.Seed);
  if (report.HasC && !(traces && report.ChoseC)) {
    Complex c = FlipIfTextbook({report.ParamRe, report.ParamIm}, textbook);
    if (options.Deep && options.TypedRe && options.TypedIm && !report.ChoseC) {
      // A deep view's c, every digit typed, in the program's sign.
      bool flip = options.Textbook && !textbook;
      command += " " + (flip ? options.TypedRe->Negated() : *options.TypedRe).Text() + " " +
                 (flip ? options.TypedIm->Negated() : *options.TypedIm).Text();
    } else {
      command += " " + NumberText(c.real()) + " " + NumberText(c.imag());
    }
  }
  if (plan.Kind == PictureKind::kRawScreen) command += " --raw";
  if (!screen)
    command += " -s " + std::to_string(options.Width) + "x" + std::to_string(options.Height);
  if (options.Deep && options.TypedView) {
    const DeepView& view = *options.TypedView;
    command +=
        " --view " + view.CentreRe.Text() + "," + view.CentreIm.Text() + "," + view.Width.Text();
  } else if (options.PlaneView) {
    const View& view = *options.PlaneView;
    command += " --view " + NumberText(view.CentreRe) + "," + NumberText(view.CentreIm) + "," +
               NumberText(view.Width);
  }
  if (screen && plan.JuliaMethod == Method::kComplete) command += " -m complete";
  if (plan.Kind == PictureKind::kPlaneView && plan.JuliaMethod == Method::kTracer) {
    command += " -m tracer";
  }
  if (options.Supersample > 1) command += " -a " + std::to_string(options.Supersample);
  std::string colours = ColourName(options.Foreground) + "," + ColourName(options.Background);
  if (colours != "white,black") command += " -c " + ShellWord(colours);
  const Colouring& look = options.Look;
  if (look.Mode != ColourMode::kPlain) {
    command += " --mode " + std::string(ColourModeName(look.Mode));
    command += " --palette " + ShellWord(PaletteText(look.Gradient));
    if (look.Offset != 0) command += " --palette-offset " + NumberText(look.Offset);
    if (look.Density != 1) command += " --palette-density " + NumberText(look.Density);
  }
  if (look.Weight > 1) command += " --weight " + std::to_string(look.Weight);
  if (options.Locus) command += " --locus";
  if (options.MarkC) command += " --mark";
  return command;
}

std::string PictureState(const RenderOptions& options, const PicturePlan& plan,
                         const RenderReport& report) {
  ExploreState state;
  state.Textbook = KeepsTextbook(options);
  if (report.HasC) state.C = {report.ParamRe, report.ParamIm};
  View view = options.PlaneView ? *options.PlaneView : ViewOf(plan.Grid);
  bool locus = plan.Kind == PictureKind::kLocusMap;
  (locus ? state.Locus : state.Julia) = view;
  state.Foreground = options.Foreground;
  state.Background = options.Background;
  state.Mode = options.Look.Mode;
  state.Gradient = options.Look.Gradient;
  // A deep view's numbers, every digit typed.
  if (options.Deep && options.TypedView && !locus)
    state.ExactJulia = TypedView{*options.TypedView, view};
  if (options.Deep && options.TypedRe && options.TypedIm && report.HasC && !report.ChoseC) {
    bool flip = options.Textbook && !state.Textbook;
    state.ExactC = TypedC{flip ? options.TypedRe->Negated() : *options.TypedRe,
                          flip ? options.TypedIm->Negated() : *options.TypedIm, ShownC(state)};
  }
  // What the picture does not show is left to the explorer's own choice.
  std::vector<std::string_view> unshown = {locus ? "view" : "locus"};
  if (!report.HasC) unshown.push_back("c");
  return PrintState(state, unshown);
}

std::vector<std::pair<std::string, std::string>> PictureText(const RenderOptions& options,
                                                             const PicturePlan& plan,
                                                             const RenderReport& report) {
  return {{kStateKeyword, PictureState(options, plan, report)},
          {kCommandKeyword, PictureCommand(options, plan, report)}};
}

std::string PictureName(const RenderOptions& options, const RenderReport& report, int n) {
  std::string name = options.Locus ? "cgajulia-locus" : "cgajulia";
  if (report.HasC) {
    Complex c = FlipIfTextbook({report.ParamRe, report.ParamIm}, options.Textbook);
    name += "-" + NumberText(c.real()) + "," + NumberText(c.imag());
  }
  return name + (n > 1 ? "-" + std::to_string(n) : "") + ".png";
}

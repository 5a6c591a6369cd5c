// A picture request's text form: the words of cgajulia-render's command line.
#include "render/request.h"

#include "render/option_readers.h"

namespace {

// The numbers of the plane: every digit as typed where the request keeps them,
// else the shortest digits that read back as the double. c as two words, and
// the view as --view's value.
std::vector<std::string> CWords(const PictureRequest& request) {
  if (request.TypedRe && request.TypedIm) return {request.TypedRe->Text(), request.TypedIm->Text()};
  return {NumberText(*request.ParamRe), NumberText(*request.ParamIm)};
}
std::string ViewText(const PictureRequest& request) {
  if (request.TypedView) {
    const DeepView& view = *request.TypedView;
    return view.CentreRe.Text() + "," + view.CentreIm.Text() + "," + view.Width.Text();
  }
  const View& view = *request.PlaneView;
  return NumberText(view.CentreRe) + "," + NumberText(view.CentreIm) + "," + NumberText(view.Width);
}

}  // namespace

std::vector<std::string> PrintRequest(const PictureRequest& request) {
  const PictureRequest plain;
  std::vector<std::string> words;
  auto option = [&](const char* name, std::string value) {
    words.push_back(name);
    words.push_back(std::move(value));
  };
  // The seed and c first, then the size and the view, as users type them.
  if (request.Textbook) words.push_back("--textbook");
  if (request.Seed) option("--seed", std::to_string(*request.Seed));
  if (request.ParamRe && request.ParamIm) {
    for (std::string& word : CWords(request)) words.push_back(word);
  }
  if (request.Raw) words.push_back("--raw");
  if (request.SizeGiven) {
    option("-s", std::to_string(request.Width) + "x" + std::to_string(request.Height));
  }
  if (request.PlaneView) option("--view", ViewText(request));
  if (request.ChosenMethod) {
    option("-m", *request.ChosenMethod == Method::kTracer ? "tracer" : "complete");
  }
  if (request.Supersample != plain.Supersample) {
    option("-a", std::to_string(request.Supersample));
  }
  if (request.Foreground != plain.Foreground || request.Background != plain.Background) {
    option("-c", ColourName(request.Foreground) + "," + ColourName(request.Background));
  }
  const Colouring& look = request.Look;
  if (look.Mode != plain.Look.Mode) option("--mode", std::string(ColourModeName(look.Mode)));
  if (request.PaletteGiven) option("--palette", PaletteText(look.Gradient));
  if (look.Offset != plain.Look.Offset) option("--palette-offset", NumberText(look.Offset));
  if (look.Density != plain.Look.Density) option("--palette-density", NumberText(look.Density));
  if (look.Weight != plain.Look.Weight) option("--weight", std::to_string(look.Weight));
  if (request.Locus) words.push_back("--locus");
  if (request.MarkC) words.push_back("--mark");
  if (request.Threads) option("--threads", std::to_string(*request.Threads));
  if (request.Quiet) words.push_back("-q");
  if (!request.PathFile.empty()) option("--path", request.PathFile);
  if (request.FramesPerSecond != plain.FramesPerSecond) {
    option("--fps", std::to_string(request.FramesPerSecond));
  }
  if (request.Crf != plain.Crf) option("--crf", std::to_string(request.Crf));
  if (request.Whole) words.push_back("--whole");
  if (request.Resume) words.push_back("--resume");
  if (request.Frames) {
    option("--frames",
           std::to_string(request.Frames->First) + "-" + std::to_string(request.Frames->Last));
  }
  if (!request.TilesFolder.empty()) option("--tiles", request.TilesFolder);
  if (request.Layout != plain.Layout) {
    option("--tile-layout", request.Layout == TileLayout::kXyz ? "xyz" : "dzi");
  }
  if (request.Part) {
    option("--slice", std::to_string(request.Part->K) + "/" + std::to_string(request.Part->N));
  }
  if (request.OneTile) {
    option("--tile", std::to_string(request.OneTile->Level) + "/" +
                         std::to_string(request.OneTile->X) + "/" +
                         std::to_string(request.OneTile->Y));
  }
  if (!request.Output.empty()) option("-o", request.Output);
  return words;
}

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

std::string RequestCommand(const PictureRequest& request) {
  std::string command = "cgajulia-render";
  for (const std::string& word : PrintRequest(request)) command += " " + ShellWord(word);
  return command;
}

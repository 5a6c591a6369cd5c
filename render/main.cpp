// cgajulia-render: writes the Julia set that cgajulia draws, or a complete one
// at any size, or a map of the connectedness locus, to a PNG file.
#include <cmath>
#include <cstdio>
#include <new>
#include <string>

#include "control/parse_parameter.h"
#include "julia/set_geometry.h"
#include "render/options.h"
#include "render/png_file.h"
#include "render/render.h"

namespace {

constexpr int kUsageStatus = 2;
constexpr int kFailureStatus = 1;

std::string Number(double x) {
  char text[40];
  FormatParameter(x, text, sizeof text);
  return text;
}

// c and the seed, with the commands that draw them again.
void Tell(const RenderOptions& options, const RenderReport& report) {
  if (options.Quiet || !report.HasC) return;
  Complex as_typed = FlipIfTextbook({report.ParamRe, report.ParamIm}, options.Textbook);
  std::string typed = Number(as_typed.real()) + " " + Number(as_typed.imag());
  std::string own = Number(report.ParamRe) + " " + Number(report.ParamIm);
  // A chosen c comes with the seed's own random order for the tracer, so the
  // seed alone gives the picture again; a given c needs itself and the seed.
  std::string again = "cgajulia-render --seed " + std::to_string(report.Seed);
  if (!report.ChoseC) again += (options.Textbook ? " --textbook " : " ") + typed;
  std::fprintf(stderr, "cgajulia-render: %s c = %s%s, seed %llu: again with %s, or cgajulia %s\n",
               report.ChoseC ? "chose" : "drew", typed.c_str(),
               options.Textbook ? " (textbook)" : "", static_cast<unsigned long long>(report.Seed),
               again.c_str(), own.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  RenderOptions options;
  std::string error;
  switch (ParseRenderOptions(argc, argv, options, error)) {
    case ParseOutcome::kHelp:
      std::fputs(RenderUsage(), stdout);
      return 0;
    case ParseOutcome::kVersion:
      std::printf("cgajulia-render %s\n", CGAJULIA_VERSION);
      return 0;
    case ParseOutcome::kUsageError:
      std::fprintf(stderr, "cgajulia-render: %s\nTry 'cgajulia-render --help' for more.\n",
                   error.c_str());
      return kUsageStatus;
    case ParseOutcome::kRun:
      break;
  }
  try {
    PngPicture picture;
    RenderReport report;
    if (!RenderPicture(options, picture, report, error)) {
      std::fprintf(stderr, "cgajulia-render: %s\n", error.c_str());
      return kUsageStatus;
    }
    std::vector<uint8_t> bytes = EncodePng(picture, report.Threads);
    if (!WriteWholeFile(options.Output, bytes, error)) {
      std::fprintf(stderr, "cgajulia-render: %s\n", error.c_str());
      return kFailureStatus;
    }
    Tell(options, report);
    // Said even with -q: a picture that is not what it seems to be.
    if (!report.Unfinished.empty()) {
      std::fprintf(stderr, "cgajulia-render: the picture is not finished: %s\n",
                   report.Unfinished.c_str());
    }
    // Said even with -q: an empty file is easily taken for a failure.
    if (report.Blank) {
      std::fprintf(stderr, "cgajulia-render: %s\n",
                   options.Locus ? "the map holds no c of the locus: the view lies outside it"
                                 : "the picture holds no point of the set: none was found in "
                                   "the view");
    }
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "cgajulia-render: out of memory\n");
    return kFailureStatus;
  }
  return 0;
}

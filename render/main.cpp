// cgajulia-render: writes the Julia set that cgajulia draws, or a complete one
// at any size, or a map of the connectedness locus, to a PNG file.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <new>
#include <optional>
#include <string>

#include "julia/parse_parameter.h"
#include "julia/set_geometry.h"
#include "pictures/parallel.h"
#include "platform/ending_signals.h"
#include "render/movie.h"
#include "render/mpi_launcher.h"
#include "render/option_readers.h"
#include "render/options.h"
#include "render/picture_text.h"
#include "render/png_file.h"
#include "render/pyramid.h"
#include "render/render.h"
#include "render/slices.h"
#include "render/whole_file.h"

namespace {

constexpr int kUsageStatus = 2;
constexpr int kFailureStatus = 1;

std::string Number(double x) {
  char text[40];
  FormatParameter(x, text, sizeof text);
  return text;
}

std::string Share(long part, long whole) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f%%",
                100.0 * static_cast<double>(part) / static_cast<double>(std::max(whole, 1L)));
  return text;
}

// What the map of the locus found: its cells inside, and those undecided
// within the step budget, which it shows as inside.
void TellLocus(const RenderReport& report) {
  const LocusTally& t = report.Tally;
  std::fprintf(stderr,
               "cgajulia-render: the locus: %ld of %ld samples inside (%s), %ld undecided after "
               "%ld steps (%s), shown as inside\n",
               t.Inside, t.Cells, Share(t.Inside, t.Cells).c_str(), t.Undecided, t.Steps,
               Share(t.Undecided, t.Cells).c_str());
}

// c and the seed, with the commands that draw them again.
void Tell(const PictureRequest& options, const RenderReport& report) {
  if (options.Quiet) return;
  if (report.Locus) TellLocus(report);
  if (!report.HasC) return;
  Complex as_typed = FlipIfTextbook({report.ParamRe, report.ParamIm}, options.Textbook);
  std::string typed = Number(as_typed.real()) + " " + Number(as_typed.imag());
  std::string own = Number(report.ParamRe) + " " + Number(report.ParamIm);
  if (options.Deep && options.TypedRe && options.TypedIm && !report.ChoseC) {
    // A deep view's c, every digit as typed.
    typed = options.TypedRe->Text() + " " + options.TypedIm->Text();
    own = options.Textbook
              ? options.TypedRe->Negated().Text() + " " + options.TypedIm->Negated().Text()
              : typed;
  }
  const char* book = options.Textbook ? " --textbook" : "";
  if (report.Locus && !report.ChoseC) {
    // A c marked on the map, as given: no random number was drawn.
    std::fprintf(stderr,
                 "cgajulia-render: drew c = %s%s on the map: its set with cgajulia-render%s %s, "
                 "or cgajulia %s\n",
                 typed.c_str(), options.Textbook ? " (textbook)" : "", book, typed.c_str(),
                 own.c_str());
    return;
  }
  // A chosen c comes with the seed's own random order for the tracer, so the
  // seed alone gives the picture again; a given c needs itself and the seed.
  std::string again = "cgajulia-render --seed " + std::to_string(report.Seed);
  if (!report.ChoseC) again += (options.Textbook ? " --textbook " : " ") + typed;
  std::fprintf(stderr, "cgajulia-render: %s c = %s%s, seed %llu: again with %s, or cgajulia %s\n",
               report.ChoseC ? "chose" : "drew", typed.c_str(),
               options.Textbook ? " (textbook)" : "", static_cast<unsigned long long>(report.Seed),
               again.c_str(), own.c_str());
}

// A part of the movie (--slice, --frames), or its frames shared out by MPI,
// rank 0 encoding a video from them once all are drawn.
int DrawFrames(const MovieSettings& settings, const std::optional<Slice>& part) {
  std::string error;
  SlicedJob job;
  MovieOutcome outcome = MovieJob(settings, job, error);
  if (outcome != MovieOutcome::kDone) {
    std::fprintf(stderr, "cgajulia-render: %s\n", Escaped(error).c_str());
    return outcome == MovieOutcome::kBadRequest ? kUsageStatus : kFailureStatus;
  }
  bool shared = MpiLaunched();
  Slice slice = part.value_or(Slice{});
  if (!(shared ? ShareOutByMpi(job, slice, error) : RunSlice(job, slice, error))) {
    std::fprintf(stderr, "cgajulia-render: %s\n", Escaped(error).c_str());
    if (shared) EndMpiJob(kFailureStatus);
    return kFailureStatus;
  }
  return 0;
}

// The movie of --path: its frames drawn and written as they come.
int MakeMovieOf(const PictureRequest& options) {
  MovieSettings settings;
  std::string error;
  if (!ReadPathFile(options.PathFile, settings.Path, error)) {
    std::fprintf(stderr, "cgajulia-render: %s\n", Escaped(error).c_str());
    return kUsageStatus;
  }
  settings.PathFile = options.PathFile;
  settings.Output = options.Output;
  settings.Width = options.Width;
  settings.Height = options.Height;
  settings.FramesPerSecond = options.FramesPerSecond;
  settings.Supersample = options.Supersample;
  settings.Threads = options.Threads.value_or(AvailableThreads());
  settings.Crf = options.Crf;
  settings.Whole = options.Whole;
  settings.Resume = options.Resume;
  settings.Progress = !options.Quiet && isatty(STDERR_FILENO);
  settings.Frames = options.Frames;
  if (options.Part || options.Frames || MpiLaunched()) return DrawFrames(settings, options.Part);
  int signal_number = 0;
  MovieOutcome outcome = MakeMovie(settings, error, signal_number);
  if (outcome != MovieOutcome::kDone) {
    std::fprintf(stderr, "cgajulia-render: %s\n", Escaped(error).c_str());
  }
  switch (outcome) {
    case MovieOutcome::kDone:
      return 0;
    case MovieOutcome::kBadRequest:
      return kUsageStatus;
    case MovieOutcome::kFailed:
      return kFailureStatus;
    case MovieOutcome::kInterrupted:
      // Ended by the signal, as the shell expects of a program stopped by one.
      UndoAndEnd(signal_number);
      return kFailureStatus;
  }
  return kFailureStatus;
}

// The picture's bytes to the first name from c that nothing in the current folder has.
bool WriteNewFile(NewFile& file, const PictureRequest& options, const RenderReport& report,
                  const std::vector<uint8_t>& bytes, std::string& path, std::string& error) {
  constexpr int kMostNames = 100000;
  if (file.Finish(
          bytes, [&](int n) { return PictureName(options, report, n); }, kMostNames, path, error)) {
    return true;
  }
  error = "cannot write in the current folder: " + error;
  return false;
}

// --tiles: the pyramid, or the part of it asked for.
int DrawPyramid(PictureRequest options) {
  std::string error;
  bool shared = MpiLaunched();
  if (shared && !options.Locus && !options.ParamRe && !options.Seed) {
    std::fprintf(stderr,
                 "cgajulia-render: under MPI each rank draws a part of the pyramid: give c "
                 "(RE IM) or --seed, so that every part draws the same set\n");
    return kUsageStatus;
  }
  RenderReport report;
  SettleParameter(options, report);
  if (!CheckDrawable(options, error)) {
    std::fprintf(stderr, "cgajulia-render: %s\n", Escaped(error).c_str());
    return kUsageStatus;
  }
  SlicedJob job = PyramidJob(options);
  Slice slice = options.Part.value_or(Slice{});
  if (!(shared ? ShareOutByMpi(job, slice, error) : RunSlice(job, slice, error))) {
    std::fprintf(stderr, "cgajulia-render: %s\n", Escaped(error).c_str());
    if (shared) EndMpiJob(kFailureStatus);
    return kFailureStatus;
  }
  Tell(options, report);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that has gone away (-o - into a pipe) is a failed write, told as one.
  std::signal(SIGPIPE, SIG_IGN);
  PictureRequest options;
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
                   Escaped(error).c_str());
      return kUsageStatus;
    case ParseOutcome::kRun:
      break;
  }
  // Without -o, a new file of the program's naming: made at once, so that a
  // folder that cannot be written says so before anything is drawn.
  // A pyramid writes its own folder's files, and names none in this one.
  std::optional<NewFile> new_file;
  if (options.Output.empty() && options.TilesFolder.empty()) {
    new_file.emplace("");
    if (!new_file->Made(error)) {
      std::fprintf(stderr, "cgajulia-render: cannot write in the current folder: %s\n",
                   error.c_str());
      return kFailureStatus;
    }
  }
  try {
    if (!options.PathFile.empty()) return MakeMovieOf(options);
    if (!options.TilesFolder.empty()) return DrawPyramid(options);
    PngPicture picture;
    RenderReport report;
    if (!RenderPicture(options, picture, report, error)) {
      std::fprintf(stderr, "cgajulia-render: %s\n", Escaped(error).c_str());
      return kUsageStatus;
    }
    std::vector<uint8_t> bytes = EncodePng(picture, report.Threads);
    std::string named;
    if (!(options.Output.empty() ? WriteNewFile(*new_file, options, report, bytes, named, error)
                                 : WriteWholeFile(options.Output, bytes, error))) {
      std::fprintf(stderr, "cgajulia-render: %s\n", Escaped(error).c_str());
      return kFailureStatus;
    }
    // Said even with -q: the user did not name the file.
    if (!named.empty()) std::fprintf(stderr, "cgajulia-render: wrote %s\n", Escaped(named).c_str());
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

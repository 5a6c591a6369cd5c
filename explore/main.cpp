// cgajulia-explore: the Julia set of c beside the connectedness locus, c moved
// by dragging on the locus and the set redrawn as it moves; zoom and pan either
// pane, save what is shown as a PNG that cgajulia-render draws again.
#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "explore/explorer.h"
#include "explore/sdl_front.h"
#include "explore/terminal_front.h"
#include "pictures/parallel.h"
#include "pictures/tracer_session.h"
#include "platform/random.h"
#include "render/option_readers.h"
#include "render/path.h"
#include "render/picture_text.h"
#include "render/png_file.h"
#include "render/state_text.h"

namespace {

constexpr int kUsageStatus = 2;
constexpr int kFailureStatus = 1;
constexpr int kLargestWindow = 16384;

enum LongOnly {
  kVersionOption = 256,
  kViewOption,
  kLocusViewOption,
  kSeedOption,
  kThreadsOption,
  kSaveDirOption,
  kStateOption,
  kSaveSizeOption,
  kTerminalOption,
  kModeOption,
  kPaletteOption,
  kPlaneOption,
  kPlayOption,
};

constexpr const char* kShortOptions = ":s:tc:h";

const option kLongOptions[] = {
    {"size", required_argument, nullptr, 's'},
    {"view", required_argument, nullptr, kViewOption},
    {"locus-view", required_argument, nullptr, kLocusViewOption},
    {"textbook", no_argument, nullptr, 't'},
    {"colours", required_argument, nullptr, 'c'},
    {"colors", required_argument, nullptr, 'c'},
    {"seed", required_argument, nullptr, kSeedOption},
    {"threads", required_argument, nullptr, kThreadsOption},
    {"save-dir", required_argument, nullptr, kSaveDirOption},
    {"state", required_argument, nullptr, kStateOption},
    {"save-size", required_argument, nullptr, kSaveSizeOption},
    {"terminal", no_argument, nullptr, kTerminalOption},
    {"mode", required_argument, nullptr, kModeOption},
    {"palette", required_argument, nullptr, kPaletteOption},
    {"plane", required_argument, nullptr, kPlaneOption},
    {"play", required_argument, nullptr, kPlayOption},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersionOption},
    {nullptr, 0, nullptr, 0},
};

constexpr const char* kUsage = R"(Usage: cgajulia-explore [OPTION]... [RE IM]
Explore the Julia sets of f(z) = z^2 - c, c = RE + IM i, in a window: the set
beside the connectedness locus, c moved by dragging on the locus; in the
terminal, in braille cells, where no window opens. Without RE IM, choose c as
cgajulia does. The numbers may come anywhere among the options,
negative ones included.

  -s, --size WxH           the window's size in pixels (1280x720 by default)
      --view RE,IM,WIDTH   the Julia pane's centre and width
      --locus-view RE,IM,WIDTH  the locus pane's centre and width
  -t, --textbook           read RE IM for z^2 + c (the program draws -c);
                           without it, for z^2 - c, as cgajulia-render does
      --plane PLANE        the locus pane's plane of c: textbook (for z^2 + c,
                           the cusp of the cardioid to the right, as pictures
                           of the Mandelbrot set show it; the default) or
                           program (for z^2 - c, its mirror image); V switches
  -c, --colours FG[,BG]    the set's colour and the background's: CGA colour
                           names or #rrggbb, as cgajulia-render takes them
      --mode MODE          the colour mode, as cgajulia-render takes it: plain,
                           potential (the default here), distance, inside or
                           depth (M cycles them)
      --palette P          the gradient of a mode, as cgajulia-render takes it
                           (C cycles the named ones)
      --seed N             seed the choice of c: the same seed, the same c
      --threads N          draw on N threads (by default as many as the
                           processors the program may run on)
      --save-dir DIR       where S saves its pictures (the current folder by
                           default)
      --save-size WxH      the size S saves at (the Julia pane's by default; in
                           a terminal, the window's Julia pane's), up to 16384
                           on a side
      --state FORM|FILE    open a state that P printed (cgajulia-explore/3 ...;
                           a form of version 1 reads too), or the one in a
                           file: a PNG the programs wrote, or a text file
                           holding a state (its first, as in the bookmarks)
      --play FILE          play the movie path in FILE (as E writes it and
                           cgajulia-render --path takes it) in the panes, from
                           its first keyframe; any key but Q stops it
      --terminal           explore in the terminal even where a window opens
  -h, --help               print this help and exit
      --version            print the version and exit

Keys: drag on the locus to move c; F makes c follow the pointer; arrows move c
by a pixel; the wheel zooms at the pointer in the pane under it, + and - too,
smoothly while held (a tap zooms a step), and so does the middle button held
(with Shift, out); a double click zooms in; drag in the Julia pane to pan, and
the border between the panes to move it; V shows the locus mirrored (the plane
of z^2 - c) or as textbooks do again; R resets the views; S
saves the Julia pane as a PNG (a new name each time, drawn while you go on)
and prints the cgajulia-render command that draws it again; W saves the locus
pane so; P prints the state and that command, and puts the state on the
clipboard; B bookmarks the state (in $XDG_DATA_HOME/cgajulia/bookmarks.txt,
by default ~/.local/share/cgajulia/bookmarks.txt), ] and [ open the next
bookmark and the one before; A adds the state to the path recorded as a
keyframe (its time the time since the one before) and E writes that path to a
new file, cgajulia-1.path and on, in the save folder; M the next colour mode
and C the next gradient; O hides or shows the notes; F11 fills the screen; H
or ? shows the keys; Q or Escape quits. Every PNG written carries its state
and its cgajulia-render command in text chunks.

Tools: the notes show the period of the locus's component under the pointer
(or c's); T shows the orbit of the point under the pointer in the Julia pane
and c's critical orbit on the locus, the attracting cycle marked; N snaps c to
the nucleus of the component under the pointer, U to a Misiurewicz point near
it (both printed); X draws the external rays landing near the pointer, their
angles as binary fractions (.(01) is 1/3); X again there hides them.

In the terminal: arrows move c; + and - zoom, H J K L or shift-arrows pan, the
pane that Tab chooses; a click or drag on the locus moves c and the wheel
zooms, where the terminal reports the mouse; R, S, W, P, B, ], [ and V as above,
printed when the program ends; T, N, U and X as above, at c; ? shows the keys; Q, Escape or Ctrl-C quits. The terminal draws
the set in its plain mode, whatever --mode says.

Exit status: 0 done, 1 neither a window nor a terminal, 2 bad usage.
)";

struct Arguments {
  ExploreState State;
  bool StateGiven = false;
  std::vector<std::string> StateFields;  // the fields the state gave
  bool CGiven = false;
  bool JuliaViewGiven = false;
  bool LocusViewGiven = false;
  int Width = 1280;
  int Height = 720;
  std::optional<uint64_t> Seed;
  std::optional<int> Threads;
  std::string SaveDir = ".";
  int SaveWidth = 0;  // 0: the Julia pane's size
  int SaveHeight = 0;
  std::optional<MoviePath> Play;  // --play's path
  std::string PlayFile;
  bool Terminal = false;
};

enum class Outcome { kRun, kHelp, kVersion, kUsageError };

// The largest text file --state reads a state from.
constexpr std::streamsize kLargestStateFile = 1 << 20;

// --state's value: a text form when it starts with the form's mark, else the
// name of a file that holds one (a PNG's text chunk, or a line of text).
bool ReadStateArgument(const std::string& value, Arguments& arguments, std::string& error) {
  std::string form = value;
  if (StateStart(value) != 0) {
    std::ifstream file(value, std::ios::binary);
    std::string text(static_cast<std::size_t>(kLargestStateFile), '\0');
    if (file) file.read(text.data(), kLargestStateFile);
    if (!file && !file.eof()) {
      int why = errno;
      ParseState(value, arguments.State, error);
      error =
          "--state: " + error + "; nor is it a file that can be read (" + std::strerror(why) + ")";
      return false;
    }
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.starts_with("\x89PNG")) {
      if (!ReadPngText(value, kStateKeyword, form, error)) {
        error = "--state: " + error;
        return false;
      }
    } else {
      std::size_t start = StateStart(text);
      if (start == std::string::npos) {
        error = "--state: " + Quoted(value) + " holds no state (cgajulia-explore/N ...)";
        return false;
      }
      form = text.substr(start, text.find('\n', start) - start);
    }
  }
  if (!ParseState(form, arguments.State, error, &arguments.StateFields)) {
    error = "--state: " + error;
    return false;
  }
  return true;
}

bool ReadSize(const std::string& value, const std::string& option, long smallest, int& width,
              int& height, std::string& error) {
  std::size_t cross = value.find_first_of("xX");
  long w = 0, h = 0;
  if (cross == std::string::npos ||
      !ReadWhole(value.substr(0, cross), "width", smallest, kLargestWindow, w, error) ||
      !ReadWhole(value.substr(cross + 1), "height", smallest, kLargestWindow, h, error)) {
    error = option + " " + Quoted(value) + ": give WIDTHxHEIGHT, each from " +
            std::to_string(smallest) + " to " + std::to_string(kLargestWindow);
    return false;
  }
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

Outcome Parse(int argc, char** argv, Arguments& arguments, std::string& error) {
  std::vector<char*> words;
  std::vector<std::string> positional;
  SplitArguments(argc, argv, kShortOptions, kLongOptions, words, positional);
  bool help = false, version = false;
  bool textbook = false;
  std::optional<bool> plane;  // the locus pane's: the textbook's when true
  std::optional<View> julia, locus;
  std::optional<std::pair<Colour, Colour>> colours;
  std::optional<ColourMode> mode;
  std::optional<Palette> palette;
  opterr = 0;
  optind = 0;
  int count = static_cast<int>(words.size()) - 1;
  int index = 0;
  while (error.empty()) {
    int next = optind == 0 ? 1 : optind;
    std::string_view word = next < count ? words[static_cast<std::size_t>(next)] : "";
    int ch = getopt_long(count, words.data(), kShortOptions, kLongOptions, &index);
    if (ch == -1) break;
    std::string value = optarg ? optarg : "";
    switch (ch) {
      case 's':
        ReadSize(value, "--size", 2, arguments.Width, arguments.Height, error);
        break;
      case kSaveSizeOption:
        ReadSize(value, "--save-size", 1, arguments.SaveWidth, arguments.SaveHeight, error);
        break;
      case kViewOption:
        julia.emplace();
        ReadView(value, "--view", *julia, error);
        break;
      case kLocusViewOption:
        locus.emplace();
        ReadView(value, "--locus-view", *locus, error);
        break;
      case 't':
        textbook = true;
        break;
      case kPlaneOption:
        if (value == "textbook" || value == "program") {
          plane = value == "textbook";
        } else {
          error = "--plane " + Quoted(value) + ": give textbook or program";
        }
        break;
      case 'c':
        colours.emplace(arguments.State.Foreground, arguments.State.Background);
        ReadColours(value, colours->first, colours->second, error);
        break;
      case kModeOption:
        mode.emplace();
        ReadMode(value, "--mode", *mode, error);
        break;
      case kPaletteOption:
        palette.emplace();
        ReadPalette(value, "--palette", *palette, error);
        break;
      case kSeedOption: {
        uint64_t seed = 0;
        if (ReadSeed(value, seed, error)) arguments.Seed = seed;
        break;
      }
      case kThreadsOption:
        if (int threads = 0; ReadThreads(value, threads, error)) arguments.Threads = threads;
        break;
      case kSaveDirOption:
        if (value.empty()) error = "--save-dir: the folder's name is empty";
        arguments.SaveDir = value;
        break;
      case kStateOption:
        arguments.StateGiven = ReadStateArgument(value, arguments, error);
        break;
      case kTerminalOption:
        arguments.Terminal = true;
        break;
      case kPlayOption:
        arguments.PlayFile = value;
        arguments.Play.emplace();
        if (ReadPathFile(value, *arguments.Play, error)) {
          // The path's first keyframe is where it starts.
          arguments.State = arguments.Play->Keys.front().State;
          arguments.CGiven = arguments.JuliaViewGiven = arguments.LocusViewGiven = true;
        } else {
          error = "--play: " + error;
        }
        break;
      case 'h':
        help = true;
        break;
      case kVersionOption:
        version = true;
        break;
      case ':':
      case '?':
        if (word.starts_with("--")) {
          error = LongOptionError(word, kLongOptions);
        } else {
          error = std::string(ch == ':' ? "option " : "unknown option ") +
                  Quoted(std::string("-") + static_cast<char>(optopt)) +
                  (ch == ':' ? " needs a value" : "");
        }
        break;
      default:
        error = "unknown option " + Quoted(word);
        break;
    }
  }
  if (!error.empty()) return Outcome::kUsageError;
  if (help) return Outcome::kHelp;
  if (version) return Outcome::kVersion;
  ExploreState& state = arguments.State;
  auto stated = [&](std::string_view field) {
    const std::vector<std::string>& fields = arguments.StateFields;
    return std::find(fields.begin(), fields.end(), field) != fields.end();
  };
  // Options given with --state override what it says. The locus is shown as
  // textbooks show it unless asked otherwise, whichever way c is typed.
  ShowPlane(state, plane ? *plane : textbook || !stated("textbook") || state.Textbook);
  // A state from before the modes keeps the plain set it was seen in.
  if (!mode && !arguments.StateGiven) state.Mode = ColourMode::kPotential;
  if (julia) state.Julia = *julia;
  if (locus) state.Locus = *locus;
  if (colours) std::tie(state.Foreground, state.Background) = *colours;
  if (mode) state.Mode = *mode;
  if (palette) state.Gradient = *palette;
  if (positional.size() == 2) {
    double re = 0, im = 0;
    if (!ReadNumber(positional[0], "RE", re, error) ||
        !ReadNumber(positional[1], "IM", im, error)) {
      return Outcome::kUsageError;
    }
    state.C = FlipIfTextbook({re, im}, textbook);
    arguments.CGiven = true;
  } else if (!positional.empty()) {
    error = "give c as two numbers, RE IM, or none to let the program choose it (got " +
            std::to_string(positional.size()) + ": " + Quoted(positional[0]) +
            (positional.size() > 1 ? " ..." : "") + ")";
    return Outcome::kUsageError;
  }
  // A field that the state leaves out is the program's to choose, as without it.
  arguments.JuliaViewGiven = arguments.JuliaViewGiven || julia.has_value() || stated("view");
  arguments.LocusViewGiven = arguments.LocusViewGiven || locus.has_value() || stated("locus");
  arguments.CGiven = arguments.CGiven || stated("c");
  return Outcome::kRun;
}

// Where the bookmarks are kept: in the user's data folder, as the XDG base
// directories have it (XDG_DATA_HOME when it names a folder from the root,
// else ~/.local/share); "" when there is neither.
std::string BookmarksPath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::string(data) + "/cgajulia/bookmarks.txt";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share/cgajulia/bookmarks.txt";
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  // A reader of the printed lines that has gone away is told of on standard
  // error; nothing the program shows ends with it.
  std::signal(SIGPIPE, SIG_IGN);
  Arguments arguments;
  std::string error;
  switch (Parse(argc, argv, arguments, error)) {
    case Outcome::kHelp:
      std::fputs(kUsage, stdout);
      return 0;
    case Outcome::kVersion:
      std::printf("cgajulia-explore %s\n", CGAJULIA_VERSION);
      return 0;
    case Outcome::kUsageError:
      std::fprintf(stderr, "cgajulia-explore: %s\nTry 'cgajulia-explore --help' for more.\n",
                   Escaped(error).c_str());
      return kUsageStatus;
    case Outcome::kRun:
      break;
  }
  ExploreState& state = arguments.State;
  if (!arguments.CGiven) {
    uint64_t seed = arguments.Seed ? *arguments.Seed : ClockSeed();
    {
      TracerSession session(seed);
      state.C = session.ChooseParameter();
    }
    Complex shown = ShownC(state);
    std::fprintf(stderr, "cgajulia-explore: chose c = %s %s (seed %llu)\n",
                 NumberText(shown.real()).c_str(), NumberText(shown.imag()).c_str(),
                 static_cast<unsigned long long>(seed));
  }
  int threads = arguments.Threads.value_or(AvailableThreads());
  if (!arguments.Terminal) {
    Explorer explorer(state, arguments.Width, arguments.Height, arguments.SaveDir, threads);
    explorer.SetSaveSize(arguments.SaveWidth, arguments.SaveHeight);
    explorer.SetBookmarksFile(BookmarksPath());
    if (!arguments.JuliaViewGiven) explorer.ResetView(Pane::kJulia, 0);
    if (!arguments.LocusViewGiven) explorer.ResetView(Pane::kLocus, 0);
    if (arguments.Play) explorer.Play(*arguments.Play, arguments.PlayFile);
    if (RunWindow(explorer, arguments.Width, arguments.Height, threads, error)) return 0;
  }
  // No window: the terminal, with the views fitted to its panes. Its dots
  // show where the set is, one colour a cell, so it draws the plain mode.
  ExploreState in_cells = state;
  in_cells.Mode = ColourMode::kPlain;
  Explorer explorer(in_cells, arguments.Width, arguments.Height, arguments.SaveDir, threads);
  // The terminal's panes are dots, too coarse a picture to keep: S saves at
  // the Julia pane's size in the window that --size gives, as laid out before
  // the terminal's size replaces it.
  PaneRect window_pane = explorer.JuliaRect();
  explorer.SetBookmarksFile(BookmarksPath());
  explorer.KeepPlain();
  if (arguments.Play) explorer.Play(*arguments.Play, arguments.PlayFile);
  explorer.SetSaveSize(arguments.SaveWidth > 0 ? arguments.SaveWidth : window_pane.Width,
                       arguments.SaveHeight > 0 ? arguments.SaveHeight : window_pane.Height);
  std::string window_error = error;
  error.clear();
  if (RunTerminal(explorer, threads, !arguments.JuliaViewGiven, !arguments.LocusViewGiven, error)) {
    return 0;
  }
  if (arguments.Terminal) {
    std::fprintf(stderr, "cgajulia-explore: no terminal: %s\n", error.c_str());
  } else {
    std::fprintf(stderr, "cgajulia-explore: %s; no terminal: %s\n", window_error.c_str(),
                 error.c_str());
  }
  return kFailureStatus;
}

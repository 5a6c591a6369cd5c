#include "render/path.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

constexpr std::string_view kMark = "cgajulia-path/";

std::string_view PaneName(FilmedPane pane) {
  return pane == FilmedPane::kJulia ? "julia" : "locus";
}

std::string_view Trimmed(std::string_view line) {
  std::size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  std::size_t last = line.find_last_not_of(" \t\r");
  return line.substr(first, last - first + 1);
}

// The next word of line from at, and at moved past it.
std::string_view NextWord(std::string_view line, std::size_t& at) {
  std::size_t start = line.find_first_not_of(" \t", at);
  if (start == std::string_view::npos) {
    at = line.size();
    return {};
  }
  std::size_t end = line.find_first_of(" \t", start);
  if (end == std::string_view::npos) end = line.size();
  at = end;
  return line.substr(start, end - start);
}

bool ReadMark(std::string_view word, std::string& error) {
  return ReadVersionMark(word, kMark, kPathVersion, "path", error);
}

bool ReadKeyframe(std::string_view line, Keyframe& key, std::string& error) {
  std::size_t at = 0;
  std::string_view time = NextWord(line, at);
  std::string_view pane = NextWord(line, at);
  std::string_view state = Trimmed(line.substr(at));
  if (!ReadNumber(time, "the keyframe's time", key.Time, error)) return false;
  if (!(key.Time >= 0) || !std::isfinite(key.Time)) {
    error = "the keyframe's time " + Quoted(time) + " must be a number of seconds from 0";
    return false;
  }
  if (pane == "julia") {
    key.Filmed = FilmedPane::kJulia;
  } else if (pane == "locus") {
    key.Filmed = FilmedPane::kLocus;
  } else {
    error = "the keyframe's pane " + Quoted(pane) + ": give julia or locus";
    return false;
  }
  if (state.empty()) {
    error = "the keyframe has no state: give TIME PANE STATE";
    return false;
  }
  return ParseState(state, key.State, error);
}

// Cubic Hermite interpolation through values at increasing knots, its
// tangents the slopes between the neighbours (a Catmull-Rom spline of
// uneven spacing): continuous in value and slope at every knot, and exactly
// the knot's value there.
template <typename Value>
Value Spline(const std::vector<double>& knots, const std::vector<Value>& values, std::size_t i,
             double x) {
  std::size_t last = knots.size() - 1;
  auto slope = [&](std::size_t k) {
    std::size_t a = k == 0 ? 0 : k - 1;
    std::size_t b = k == last ? last : k + 1;
    return (values[b] - values[a]) / (knots[b] - knots[a]);
  };
  double h = knots[i + 1] - knots[i];
  double u = (x - knots[i]) / h;
  double u2 = u * u, u3 = u2 * u;
  double h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
  // From the knot's value, so that a value that does not move stays exactly
  // itself (and a zoom's frames can be made from one picture).
  return values[i] + h01 * (values[i + 1] - values[i]) + h10 * h * slope(i) +
         h11 * h * slope(i + 1);
}

// A view's width at fraction s of the way from a to b: exponential, a
// constant zoom speed.
double WidthBetween(double a, double b, double s) {
  return s == 0 ? a : a * std::pow(b / a, s);
}

// The integral of the width over time from the segment's start to fraction s
// of it (seconds long): the clock that a view's centre moves by, so that it
// moves at a speed in proportion to the width, the same across the picture
// wherever the zoom is. Two keyframes of a zoom then keep the point that
// both show still on the screen.
double ZoomClock(double a, double b, double seconds, double s) {
  double ratio = std::log(b / a);
  if (std::fabs(ratio) < 1e-9) return seconds * a * s;
  return seconds * a * std::expm1(ratio * s) / ratio;
}

struct ViewTrack {
  std::vector<double> Clock;  // ZoomClock summed up to each keyframe
  std::vector<Complex> Centres;
};

ViewTrack TrackOf(const MoviePath& path, View ExploreState::*view) {
  ViewTrack track;
  double clock = 0;
  for (std::size_t i = 0; i < path.Keys.size(); ++i) {
    const View& v = path.Keys[i].State.*view;
    if (i > 0) {
      const View& u = path.Keys[i - 1].State.*view;
      clock += ZoomClock(u.Width, v.Width, path.Keys[i].Time - path.Keys[i - 1].Time, 1);
    }
    track.Clock.push_back(clock);
    track.Centres.push_back({v.CentreRe, v.CentreIm});
  }
  return track;
}

View ViewAt(const MoviePath& path, View ExploreState::*view, std::size_t i, double s) {
  const View& a = path.Keys[i].State.*view;
  const View& b = path.Keys[i + 1].State.*view;
  if (s == 0) return a;
  ViewTrack track = TrackOf(path, view);
  double seconds = path.Keys[i + 1].Time - path.Keys[i].Time;
  double clock = track.Clock[i] + ZoomClock(a.Width, b.Width, seconds, s);
  Complex centre = Spline(track.Clock, track.Centres, i, clock);
  return {centre.real(), centre.imag(), WidthBetween(a.Width, b.Width, s)};
}

int Weight(double s) {
  return static_cast<int>(std::lround(s * 256));
}

Palette Blend(const Palette& a, const Palette& b, int weight) {
  if (weight == 0 || a == b) return a;
  constexpr int kStops = 256;
  std::vector<Colour> stops;
  for (int k = 0; k < kStops; ++k) {
    long at = static_cast<long>(k) * (Palette::kSteps - 1) / (kStops - 1);
    stops.push_back(Mix(a.At(at), b.At(at), weight));
  }
  return Palette(std::move(stops));
}

}  // namespace

std::string PrintPath(const MoviePath& path) {
  std::string text = std::string(kMark) + std::to_string(kPathVersion) + "\n";
  for (const Keyframe& key : path.Keys) {
    text += NumberText(key.Time) + " " + std::string(PaneName(key.Filmed)) + " " +
            PrintState(key.State) + "\n";
  }
  return text;
}

bool ParsePath(std::string_view text, const std::string& name, MoviePath& path,
               std::string& error) {
  MoviePath read;
  bool marked = false;
  int number = 0;
  std::string why;
  auto fail = [&](int line) {
    error = Escaped(name) + ":" + std::to_string(line) + ": " + why;
    return false;
  };
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = Trimmed(text.substr(at, end - at));
    at = end + 1;
    ++number;
    if (line.empty() || line.starts_with('#')) continue;
    if (!marked) {
      if (!ReadMark(line, why)) return fail(number);
      marked = true;
      continue;
    }
    Keyframe key;
    key.Line = number;
    if (!ReadKeyframe(line, key, why)) return fail(number);
    if (!read.Keys.empty() && !(key.Time > read.Keys.back().Time)) {
      why = "the keyframe's time " + NumberText(key.Time) + " is not after the one before (" +
            NumberText(read.Keys.back().Time) + ", line " + std::to_string(read.Keys.back().Line) +
            "): times must increase";
      return fail(number);
    }
    read.Keys.push_back(key);
  }
  if (!marked) {
    why = "the path is empty: it starts with " + std::string(kMark) + std::to_string(kPathVersion) +
          ", then a keyframe a line";
    return fail(std::max(number, 1));
  }
  if (read.Keys.size() < 2) {
    why = "a path needs two keyframes at least, the first and the last";
    return fail(std::max(number, 1));
  }
  path = read;
  return true;
}

bool ReadPathFile(const std::string& file, MoviePath& path, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = Escaped(file) + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    error = Escaped(file) + ": " + std::strerror(errno);
    return false;
  }
  return ParsePath(text.str(), file, path, error);
}

PathFrame StateAt(const MoviePath& path, double time) {
  const std::vector<Keyframe>& keys = path.Keys;
  if (!(time > keys.front().Time)) return {keys.front().Filmed, keys.front().State};
  if (time >= keys.back().Time) return {keys.back().Filmed, keys.back().State};
  std::size_t i = 0;
  while (keys[i + 1].Time <= time) ++i;
  const Keyframe& a = keys[i];
  const Keyframe& b = keys[i + 1];
  double s = (time - a.Time) / (b.Time - a.Time);

  PathFrame frame{a.Filmed, a.State};
  ExploreState& state = frame.State;
  std::vector<double> times;
  std::vector<Complex> cs;
  for (const Keyframe& key : keys) {
    times.push_back(key.Time);
    cs.push_back(key.State.C);
  }
  state.C = s == 0 ? a.State.C : Spline(times, cs, i, time);
  state.Julia = ViewAt(path, &ExploreState::Julia, i, s);
  state.Locus = ViewAt(path, &ExploreState::Locus, i, s);
  // The colours blend only within one look: a new mode, or the other pane,
  // starts at its keyframe.
  if (a.State.Mode == b.State.Mode && a.Filmed == b.Filmed) {
    int weight = Weight(s);
    state.Foreground = Mix(a.State.Foreground, b.State.Foreground, weight);
    state.Background = Mix(a.State.Background, b.State.Background, weight);
    state.Gradient = Blend(a.State.Gradient, b.State.Gradient, weight);
  }
  return frame;
}

double PathDuration(const MoviePath& path) {
  return path.Keys.back().Time - path.Keys.front().Time;
}

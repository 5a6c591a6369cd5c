#include "render/state_text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::string_view kMark = "cgajulia-explore/";

std::string ViewText(const View& view) {
  return NumberText(view.CentreRe) + "," + NumberText(view.CentreIm) + "," + NumberText(view.Width);
}

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ' || text[at] == '\t' || text[at] == '\n') {
      ++at;
      continue;
    }
    std::size_t end = text.find_first_of(" \t\n", at);
    if (end == std::string_view::npos) end = text.size();
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

bool ReadVersion(std::string_view word, std::string& error) {
  return ReadVersionMark(word, kMark, kStateVersion, "state", error);
}

bool ReadFlag(std::string_view name, std::string_view value, bool& flag, std::string& error) {
  if (value == "0" || value == "1") {
    flag = value == "1";
    return true;
  }
  error = std::string(name) + "=" + Escaped(value) + ": give 0 or 1";
  return false;
}

}  // namespace

bool ReadVersionMark(std::string_view word, std::string_view mark, int newest,
                     std::string_view what, std::string& error) {
  if (!word.starts_with(mark)) {
    error = "a " + std::string(what) + " starts with its version mark, " + std::string(mark) +
            "N (got " + Quoted(word) + ")";
    return false;
  }
  std::string digits(word.substr(mark.size()));
  char* end = nullptr;
  errno = 0;
  long version = std::strtol(digits.c_str(), &end, 10);
  if (digits.empty() || *end != '\0' || digits[0] < '0' || digits[0] > '9' || errno != 0 ||
      version < 1) {
    error = "the version mark " + Quoted(word) + " needs a version from 1";
    return false;
  }
  if (version > newest) {
    error = "the " + std::string(what) + " is of version " + digits +
            ", newer than this program reads (up to " + std::to_string(newest) + ")";
    return false;
  }
  return true;
}

bool ExploreState::operator==(const ExploreState& other) const {
  return C == other.C && SameView(Julia, other.Julia) && SameView(Locus, other.Locus) &&
         Foreground == other.Foreground && Background == other.Background &&
         Textbook == other.Textbook && Follow == other.Follow && Mode == other.Mode &&
         Gradient == other.Gradient;
}

std::string PrintState(const ExploreState& state, const std::vector<std::string_view>& omitted) {
  auto shown_field = [&](std::string_view name) {
    return std::find(omitted.begin(), omitted.end(), name) == omitted.end();
  };
  Complex shown = ShownC(state);
  std::string text = std::string(kMark) + std::to_string(kStateVersion);
  if (shown_field("c")) text += " c=" + NumberText(shown.real()) + "," + NumberText(shown.imag());
  if (shown_field("view")) text += " view=" + ViewText(state.Julia);
  if (shown_field("locus")) text += " locus=" + ViewText(state.Locus);
  text += " colours=" + ColourName(state.Foreground) + "," + ColourName(state.Background);
  text += std::string(" textbook=") + (state.Textbook ? "1" : "0");
  text += std::string(" follow=") + (state.Follow ? "1" : "0");
  text += " mode=" + std::string(ColourModeName(state.Mode));
  text += " palette=" + PaletteText(state.Gradient);
  return text;
}

std::size_t StateStart(std::string_view text) {
  std::size_t at = text.find(kMark);
  while (at != std::string_view::npos && at > 0 && text[at - 1] != ' ' && text[at - 1] != '\t' &&
         text[at - 1] != '\n') {
    at = text.find(kMark, at + 1);
  }
  return at;
}

bool ParseState(std::string_view text, ExploreState& state, std::string& error,
                std::vector<std::string>* fields) {
  std::vector<std::string_view> words = Words(text);
  if (words.empty()) {
    error = "the state is empty";
    return false;
  }
  if (!ReadVersion(words[0], error)) return false;
  ExploreState read = state;
  Complex shown = ShownC(state);
  std::vector<std::string> names;
  for (std::size_t i = 1; i < words.size(); ++i) {
    std::string_view word = words[i];
    std::size_t equals = word.find('=');
    if (equals == std::string_view::npos) {
      error = "the state's field " + Quoted(word) + " is not NAME=VALUE";
      return false;
    }
    std::string_view name = word.substr(0, equals);
    std::string_view value = word.substr(equals + 1);
    bool ok = true;
    if (name == "c") {
      std::size_t comma = value.find(',');
      double re = 0, im = 0;
      ok = comma != std::string_view::npos;
      if (!ok) error = "c=" + Escaped(value) + ": give RE,IM";
      ok = ok && ReadNumber(value.substr(0, comma), "c's real part", re, error) &&
           ReadNumber(value.substr(comma + 1), "c's imaginary part", im, error);
      if (ok) shown = {re, im};
    } else if (name == "view") {
      ok = ReadView(value, "view=", read.Julia, error);
    } else if (name == "locus") {
      ok = ReadView(value, "locus=", read.Locus, error);
    } else if (name == "colours") {
      ok = ReadColours(value, read.Foreground, read.Background, error);
    } else if (name == "textbook") {
      ok = ReadFlag(name, value, read.Textbook, error);
    } else if (name == "follow") {
      ok = ReadFlag(name, value, read.Follow, error);
    } else if (name == "mode") {
      ok = ReadMode(value, "mode=", read.Mode, error);
    } else if (name == "palette") {
      ok = ReadPalette(value, "palette=", read.Gradient, error);
    } else {
      error = "the state has an unknown field " + Quoted(name);
      ok = false;
    }
    if (!ok) return false;
    names.emplace_back(name);
  }
  read.C = FlipIfTextbook(shown, read.Textbook);
  state = read;
  if (fields) *fields = std::move(names);
  return true;
}

namespace {

bool Within(double x, double limit) {
  return std::fabs(x) <= limit;
}

bool WithinLimit(const ExploreState& state, double limit) {
  Complex shown = ShownC(state);
  auto view_within = [&](const View& view) {
    return Within(view.CentreRe, limit) && Within(view.CentreIm, limit) && view.Width <= limit;
  };
  return Within(shown.real(), limit) && Within(shown.imag(), limit) && view_within(state.Julia) &&
         view_within(state.Locus);
}

}  // namespace

std::vector<std::string> ParseStateLeniently(std::string_view text, ExploreState& state,
                                             double limit, std::vector<std::string>* fields) {
  std::vector<std::string> notes;
  std::vector<std::string_view> words = Words(text);
  if (words.empty()) return notes;
  std::string error;
  std::string mark = std::string(kMark) + std::to_string(kStateVersion);
  std::size_t first = 0;
  if (ReadVersion(words[0], error)) {
    mark = std::string(words[0]);
    first = 1;
  } else {
    notes.push_back(error + "; the fields are read as version " + std::to_string(kStateVersion));
    // A mark that is not a field at all is not read again as one.
    if (words[0].starts_with(kMark) || words[0].find('=') == std::string_view::npos) first = 1;
  }
  // Each field through the one reader, alone, so that one bad field spoils no other.
  for (std::size_t i = first; i < words.size(); ++i) {
    ExploreState read = state;
    std::string field_error;
    std::string_view name = words[i].substr(0, words[i].find('='));
    if (!ParseState(mark + " " + std::string(words[i]), read, field_error)) {
      notes.push_back(field_error + "; " + Escaped(name) + " starts from its default");
    } else if (!WithinLimit(read, limit)) {
      notes.push_back(std::string(words[i]) + ": beyond " + NumberText(limit) + " from 0; " +
                      std::string(name) + " starts from its default");
    } else {
      state = read;
      if (fields) fields->emplace_back(name);
    }
  }
  return notes;
}

#include "render/option_readers.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "julia/parse_parameter.h"

namespace {

// The CGA palette's sixteen colours, by the names users know them by.
struct NamedColour {
  const char* name;
  Colour colour;
};
constexpr NamedColour kCgaColours[] = {
    {"black", {0x00, 0x00, 0x00}},       {"blue", {0x00, 0x00, 0xaa}},
    {"green", {0x00, 0xaa, 0x00}},       {"cyan", {0x00, 0xaa, 0xaa}},
    {"red", {0xaa, 0x00, 0x00}},         {"magenta", {0xaa, 0x00, 0xaa}},
    {"brown", {0xaa, 0x55, 0x00}},       {"light-grey", {0xaa, 0xaa, 0xaa}},
    {"dark-grey", {0x55, 0x55, 0x55}},   {"light-blue", {0x55, 0x55, 0xff}},
    {"light-green", {0x55, 0xff, 0x55}}, {"light-cyan", {0x55, 0xff, 0xff}},
    {"light-red", {0xff, 0x55, 0x55}},   {"light-magenta", {0xff, 0x55, 0xff}},
    {"yellow", {0xff, 0xff, 0x55}},      {"white", {0xff, 0xff, 0xff}},
};

bool ReadColour(std::string_view text, Colour& colour) {
  for (const NamedColour& named : kCgaColours) {
    if (text == named.name) {
      colour = named.colour;
      return true;
    }
  }
  if (text.size() == 7 && text[0] == '#') {
    uint8_t bytes[3];
    for (int i = 0; i < 3; ++i) {
      std::string pair(text.substr(static_cast<std::size_t>(1 + 2 * i), 2));
      char* end = nullptr;
      long value = std::strtol(pair.c_str(), &end, 16);
      if (*end != '\0' || pair[0] == '-' || pair[0] == '+' || pair[0] == ' ') return false;
      bytes[i] = static_cast<uint8_t>(value);
    }
    colour = {bytes[0], bytes[1], bytes[2]};
    return true;
  }
  return false;
}

// The option that argument `text` (starting with "--") names, in full or by an
// unambiguous prefix, or null. A prefix is ambiguous, as getopt_long has it, when
// the options it starts differ in what they do; those go into `candidates`.
const option* LongOptionNamed(std::string_view text, const option* longs,
                              std::string* candidates = nullptr) {
  std::string_view name = text.substr(2, text.find('=') - 2);
  const option* found = nullptr;
  bool ambiguous = false;
  std::string matches;
  for (const option* o = longs; o->name; ++o) {
    if (name == o->name) return o;
    if (!name.empty() && std::string_view(o->name).starts_with(name)) {
      ambiguous = ambiguous || (found && (found->has_arg != o->has_arg || found->val != o->val));
      if (!found) found = o;
      matches += std::string(matches.empty() ? "" : ", ") + "--" + o->name;
    }
  }
  if (ambiguous && candidates) *candidates = matches;
  return ambiguous ? nullptr : found;
}

bool ShortTakesArgument(char ch, const char* shorts) {
  const char* at = std::strchr(shorts + 1, ch);
  return ch != ':' && at && at[1] == ':';
}

// The length of the UTF-8 character that starts text[at], with its code point
// in `code`; 0 when the bytes there are no UTF-8 (a stray or missing
// continuation, an overlong form, a surrogate, beyond U+10FFFF).
std::size_t Utf8Character(std::string_view text, std::size_t at, char32_t& code) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  unsigned char lead = byte(0);
  std::size_t length = lead < 0x80   ? 1
                       : lead < 0xC2 ? 0
                       : lead < 0xE0 ? 2
                       : lead < 0xF0 ? 3
                       : lead < 0xF5 ? 4
                                     : 0;
  if (length == 0 || at + length > text.size()) return 0;
  // The second byte's range shuts out the overlong forms, the surrogates and
  // what lies beyond U+10FFFF.
  unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char next = byte(i);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  return length;
}

}  // namespace

std::string Escaped(std::string_view text) {
  std::string shown;
  char spelt[8];
  for (std::size_t at = 0; at < text.size();) {
    char32_t code = 0;
    std::size_t length = Utf8Character(text, at, code);
    if (length == 0) {
      std::snprintf(spelt, sizeof spelt, "\\x%02x", static_cast<unsigned char>(text[at]));
      shown += spelt;
      ++at;
      continue;
    }
    static constexpr char kNamed[] = "abtnvfr";  // after a backslash, for 0x07 to 0x0D
    if (code >= 0x07 && code <= 0x0D) {
      shown += '\\';
      shown += kNamed[code - 0x07];
    } else if (code == 0x1B) {
      shown += "\\e";
    } else if (code < 0x20 || code == 0x7F) {
      std::snprintf(spelt, sizeof spelt, "\\x%02x", static_cast<unsigned>(code));
      shown += spelt;
    } else if (code >= 0x80 && code <= 0x9F) {
      // The C1 controls, which some terminals obey as escape sequences.
      std::snprintf(spelt, sizeof spelt, "\\u%04x", static_cast<unsigned>(code));
      shown += spelt;
    } else {
      shown += text.substr(at, length);
    }
    at += length;
  }
  return shown;
}

std::string Quoted(std::string_view text) {
  return "'" + Escaped(text) + "'";
}

bool ReadNumber(std::string_view text, const std::string& what, double& value, std::string& error) {
  long position = 0;
  value = ParseParameter(text, position);
  if (position == 0) return true;
  error = what + " " + Quoted(text) + " is not a number: reading stopped at character " +
          std::to_string(position);
  return false;
}

bool ReadView(std::string_view text, const std::string& option, View& view, std::string& error) {
  double parts[3];
  std::string_view rest = text;
  for (int i = 0; i < 3; ++i) {
    std::size_t comma = rest.find(',');
    if ((i < 2) != (comma != std::string_view::npos)) {
      error = option + " " + Quoted(text) + ": give RE,IM,WIDTH (the centre and the width)";
      return false;
    }
    static const char* const kNames[] = {"the centre's real part", "the centre's imaginary part",
                                         "the width"};
    if (!ReadNumber(rest.substr(0, comma), option + ": " + kNames[i], parts[i], error)) {
      return false;
    }
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  if (!(parts[2] > 0)) {
    error = option + " " + Quoted(text) + ": the width must be above 0";
    return false;
  }
  view = View{parts[0], parts[1], parts[2]};
  return true;
}

bool ReadColours(std::string_view text, Colour& foreground, Colour& background,
                 std::string& error) {
  std::size_t comma = text.find(',');
  std::string_view fg = text.substr(0, comma);
  bool ok = ReadColour(fg, foreground);
  if (ok && comma != std::string_view::npos) {
    ok = ReadColour(text.substr(comma + 1), background);
  }
  if (!ok) {
    error = "--colours " + Quoted(text) +
            ": give FOREGROUND[,BACKGROUND], each a CGA colour name (black, blue, green, cyan, "
            "red, magenta, brown, light-grey, dark-grey, light-blue, light-green, light-cyan, "
            "light-red, light-magenta, yellow, white) or #rrggbb";
  }
  return ok;
}

bool ReadPalette(std::string_view text, const std::string& option, Palette& palette,
                 std::string& error) {
  if (NamedPalette(text, palette)) return true;
  constexpr std::size_t kMostStops = 64;
  std::vector<Colour> stops;
  bool ok = text.find(',') != std::string_view::npos;
  for (std::string_view rest = text; ok;) {
    std::size_t comma = rest.find(',');
    Colour colour{};
    ok = ReadColour(rest.substr(0, comma), colour) && stops.size() < kMostStops;
    stops.push_back(colour);
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  if (!ok) {
    std::string names;
    for (std::string_view name : PaletteNames())
      names.append(names.empty() ? "" : ", ").append(name);
    error = option + " " + Quoted(text) + ": give a gradient's name (" + names +
            ") or 2 to 64 colours separated by commas, each a CGA colour name or #rrggbb";
    return false;
  }
  palette = Palette(stops);
  return true;
}

std::string PaletteText(const Palette& palette) {
  std::string_view name = PaletteName(palette);
  if (!name.empty()) return std::string(name);
  std::string text;
  for (Colour stop : palette.Stops()) text.append(text.empty() ? "" : ",").append(ColourName(stop));
  return text;
}

bool ReadMode(std::string_view text, const std::string& option, ColourMode& mode,
              std::string& error) {
  if (FindColourMode(text, mode)) return true;
  std::string names;
  for (std::string_view name : ColourModeNames())
    names.append(names.empty() ? "" : ", ").append(name);
  error = option + " " + Quoted(text) + ": give one of " + names;
  return false;
}

std::string ColourName(Colour colour) {
  for (const NamedColour& named : kCgaColours) {
    if (named.colour == colour) return named.name;
  }
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.Red, colour.Green, colour.Blue);
  return text;
}

std::string NumberText(double x) {
  char text[40];
  FormatParameter(x, text, sizeof text);
  return text;
}

// What is wrong with the long option `text` that getopt_long refused, naming it as typed.
std::string LongOptionError(std::string_view text, const option* longs) {
  std::string typed = Quoted(text.substr(0, text.find('=')));
  std::string candidates;
  const option* o = LongOptionNamed(text, longs, &candidates);
  if (!candidates.empty()) return "option " + typed + " is ambiguous: it could be " + candidates;
  if (!o) return "unknown option " + typed;
  if (o->has_arg == no_argument) return "option " + typed + " takes no value";
  return "option " + typed + " needs a value";
}

// Splits argv into the options with their values, in order, and the positional
// arguments, in order. getopt_long would take "-0.745" for options; here an
// argument that starts like a negative number is positional, as users type it.
void SplitArguments(int argc, char** argv, const char* shorts, const option* longs,
                    std::vector<char*>& option_words, std::vector<std::string>& positional) {
  option_words.push_back(argv[0]);
  bool only_positional = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view word = argv[i];
    if (only_positional || word == "-" || word.empty() || word[0] != '-') {
      positional.emplace_back(word);
      continue;
    }
    if (word == "--") {
      only_positional = true;
      continue;
    }
    if (word[1] == '.' || (word[1] >= '0' && word[1] <= '9')) {
      positional.emplace_back(word);
      continue;
    }
    option_words.push_back(argv[i]);
    bool value_follows = false;
    if (word.starts_with("--")) {
      const option* o = LongOptionNamed(word, longs);
      value_follows = o && o->has_arg == required_argument && word.find('=') == word.npos;
    } else {
      for (std::size_t k = 1; k < word.size(); ++k) {
        if (ShortTakesArgument(word[k], shorts)) {
          value_follows = k + 1 == word.size();
          break;
        }
      }
    }
    if (value_follows && i + 1 < argc) option_words.push_back(argv[++i]);
  }
  option_words.push_back(nullptr);
}

bool ReadSeed(const std::string& text, uint64_t& seed, std::string& error) {
  char* end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || text[0] < '0' || text[0] > '9' || errno != 0) {
    error =
        "--seed " + Quoted(text) + ": give a whole number from 0 to " + std::to_string(UINT64_MAX);
    return false;
  }
  seed = value;
  return true;
}

bool ReadWhole(std::string_view text, const std::string& what, long low, long high, long& value,
               std::string& error) {
  std::string copy(text);
  char* end = nullptr;
  errno = 0;
  long long n = std::strtoll(copy.c_str(), &end, 10);
  // Digits alone: strtoll would pass over leading blanks and take a sign.
  bool digits = !copy.empty() && copy[0] >= '0' && copy[0] <= '9' && *end == '\0' && errno == 0;
  if (!digits || n < low || n > high) {
    error = what + " " + Quoted(text) + " must be a whole number from " + std::to_string(low) +
            " to " + std::to_string(high);
    return false;
  }
  value = static_cast<long>(n);
  return true;
}

bool ReadThreads(std::string_view text, int& threads, std::string& error) {
  long n = 0;
  if (!ReadWhole(text, "--threads", 1, kMostThreads, n, error)) return false;
  threads = static_cast<int>(n);
  return true;
}

#include "render/option_readers.h"

#include <cstdio>
#include <cstdlib>

#include "control/parse_parameter.h"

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

}  // namespace

std::string Quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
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

// The gradients: the named ones, those read from colours, read in integers.
#include "pictures/palette.h"

#include <algorithm>
#include <array>

namespace {

struct NamedStops {
  std::string_view name;
  std::vector<Colour> stops;
};

// viridis and magma from their published control points (every ninth or so of
// matplotlib's tables): perceptually uniform, and readable in grey and by the
// colour-blind. cga is the CGA's own blues and cyans; cga-fire its reds,
// browns and yellow.
const std::array<NamedStops, 7>& Named() {
  // The first entry is DefaultPalette's and the last the default constructor's. The size must
  // match the entries: with too few, the array would end in one with no name or stops.
  static const std::array<NamedStops, 7> named = {{
      {"viridis",
       {{0x44, 0x01, 0x54},
        {0x48, 0x28, 0x78},
        {0x3e, 0x49, 0x89},
        {0x31, 0x68, 0x8e},
        {0x26, 0x82, 0x8e},
        {0x1f, 0x9e, 0x89},
        {0x35, 0xb7, 0x79},
        {0x6e, 0xce, 0x58},
        {0xb5, 0xde, 0x2b},
        {0xfd, 0xe7, 0x25}}},
      {"magma",
       {{0x00, 0x00, 0x04},
        {0x1c, 0x10, 0x44},
        {0x4f, 0x12, 0x7b},
        {0x81, 0x25, 0x81},
        {0xb5, 0x36, 0x7a},
        {0xe5, 0x50, 0x64},
        {0xfb, 0x87, 0x61},
        {0xfe, 0xc2, 0x87},
        {0xfc, 0xfd, 0xbf}}},
      {"cga",
       {{0x00, 0x00, 0x00},
        {0x00, 0x00, 0xaa},
        {0x55, 0x55, 0xff},
        {0x00, 0xaa, 0xaa},
        {0x55, 0xff, 0xff},
        {0xff, 0xff, 0xff}}},
      {"cga-fire",
       {{0x00, 0x00, 0x00},
        {0xaa, 0x00, 0x00},
        {0xaa, 0x55, 0x00},
        {0xff, 0x55, 0x55},
        {0xff, 0xff, 0x55},
        {0xff, 0xff, 0xff}}},
      {"ice", {{0x00, 0x00, 0x10}, {0x30, 0x50, 0xff}, {0xff, 0xff, 0xff}}},
      {"sunset",
       {{0x0b, 0x04, 0x2a},
        {0x5c, 0x1a, 0x6e},
        {0xc4, 0x3c, 0x5c},
        {0xf6, 0x9a, 0x3c},
        {0xff, 0xf0, 0xb0}}},
      {"grey", {{0x00, 0x00, 0x00}, {0xff, 0xff, 0xff}}},
  }};
  return named;
}

}  // namespace

Colour Mix(Colour a, Colour b, int weight) {
  auto mix = [weight](uint8_t x, uint8_t y) {
    // Weights 0 and 256 give x and y exactly; 128 between 0 and 255 gives (32640 + 128) >> 8 =
    // 128.
    return static_cast<uint8_t>((x * (256 - weight) + y * weight + 128) >> 8);
  };
  return {mix(a.Red, b.Red), mix(a.Green, b.Green), mix(a.Blue, b.Blue)};
}

Palette::Palette() : Palette(std::vector<Colour>(Named().back().stops)) {}

Palette::Palette(std::vector<Colour> stops) : stops_(std::move(stops)) {
  // Fewer than two stops: one colour all along.
  while (stops_.size() < 2) stops_.push_back(stops_.empty() ? Colour{0, 0, 0} : stops_.front());
  table_.resize(kSteps);
  const int spans = static_cast<int>(stops_.size()) - 1;
  constexpr int last = kSteps - 1;
  for (int p = 0; p < kSteps; ++p) {
    // p / last of the way along: span s, fraction f / last into it.
    int along = p * spans;
    // With three stops, p = 3000 gives along = 6000, so s = 1 and f = 1905. At the last p the
    // division gives spans itself, one past the last span; the min keeps s + 1 within the stops,
    // and f = last then yields the final stop exactly.
    int s = std::min(along / last, spans - 1);
    int f = along - s * last;
    const Colour& a = stops_[static_cast<std::size_t>(s)];
    const Colour& b = stops_[static_cast<std::size_t>(s + 1)];
    auto mix = [f](uint8_t x, uint8_t y) {
      // The weights add up to last, and last / 2 rounds: from 0 to 255 at f = 1905 this is 487822
      // / 4095 = 119.
      return static_cast<uint8_t>((x * (last - f) + y * f + last / 2) / last);
    };
    table_[static_cast<std::size_t>(p)] = {mix(a.Red, b.Red), mix(a.Green, b.Green),
                                           mix(a.Blue, b.Blue)};
  }
}

Palette DefaultPalette() {
  return Palette(Named()[0].stops);
}

const std::vector<std::string_view>& PaletteNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> all;
    for (const NamedStops& named : Named()) all.push_back(named.name);
    return all;
  }();
  return names;
}

// The name must match exactly, case included; on false, palette is left as it was.
bool NamedPalette(std::string_view name, Palette& palette) {
  for (const NamedStops& named : Named()) {
    if (named.name == name) {
      palette = Palette(named.stops);
      return true;
    }
  }
  return false;
}

// Compares stops, not tables, so a gradient built by hand from the same stops is named too. The
// view returned points at a string literal and outlives the palette.
std::string_view PaletteName(const Palette& palette) {
  for (const NamedStops& named : Named()) {
    if (named.stops == palette.Stops()) return named.name;
  }
  return {};
}

// Colours and gradients for the coloured pictures: a gradient runs through a
// few colour stops and is read at whole-number positions, in integers alone, so
// that a picture's colours are the same on every build (the page's included).
// NamedPalette(name) gives one of the program's own; Palette(stops) any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// An sRGB colour.
struct Colour {
  uint8_t Red;
  uint8_t Green;
  uint8_t Blue;
  bool operator==(const Colour&) const = default;
};

// a and b mixed, weight 0 .. 256 of b, rounded.
Colour Mix(Colour a, Colour b, int weight);

class Palette {
 public:
  // Positions along a gradient, from its first stop (0) to its last (kSteps - 1).
  static constexpr int kSteps = 4096;

  // Grey from black to white.
  Palette();
  // The gradient through stops (at least two), evenly spaced.
  explicit Palette(std::vector<Colour> stops);

  // The colour at position: beyond the ends the gradient runs back and forth,
  // so that a repeated one has no seams.
  Colour At(long position) const { return table_[Index(position)]; }
  // At(position) is Colours()[Index(position)].
  static std::size_t Index(long position) {
    constexpr long kThere = kSteps - 1;
    constexpr long kBack = 2 * kThere;
    long q = position % kBack;
    if (q < 0) q += kBack;
    return static_cast<std::size_t>(q <= kThere ? q : kBack - q);
  }
  const Colour* Colours() const { return table_.data(); }
  const std::vector<Colour>& Stops() const { return stops_; }
  bool operator==(const Palette& other) const { return stops_ == other.stops_; }

 private:
  std::vector<Colour> stops_;
  std::vector<Colour> table_;  // kSteps colours
};

// viridis: the gradient a colour mode starts with.
Palette DefaultPalette();

// The program's own gradients, in the order the explorer cycles them.
const std::vector<std::string_view>& PaletteNames();
// The named gradient; false when there is none of that name.
bool NamedPalette(std::string_view name, Palette& palette);
// The name of the gradient with these stops, or empty when it is not one of the
// program's own.
std::string_view PaletteName(const Palette& palette);

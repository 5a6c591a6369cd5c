// The colour modes' names, in the order the explorer cycles them.
#include "pictures/colour_modes.h"

#include <array>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 5> kModeNames = {"plain", "potential", "distance", "inside",
                                                        "depth"};

}  // namespace

const std::vector<std::string_view>& ColourModeNames() {
  static const std::vector<std::string_view> names(kModeNames.begin(), kModeNames.end());
  return names;
}

bool FindColourMode(std::string_view name, ColourMode& mode) {
  for (std::size_t m = 0; m < kModeNames.size(); ++m) {
    if (kModeNames[m] == name) {
      mode = static_cast<ColourMode>(m);
      return true;
    }
  }
  return false;
}

std::string_view ColourModeName(ColourMode mode) {
  return kModeNames[static_cast<std::size_t>(mode)];
}

Colouring::Colouring() : Gradient(DefaultPalette()) {}

// PNG files through libpng: a picture of one-bit or eight-bit grey levels,
// coloured by a two-colour palette, encoded in memory and then written whole
// (to a temporary name in the same folder, renamed over the target) or not at all.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render/options.h"

struct PngPicture {
  int Width = 0;
  int Height = 0;
  int BitDepth = 1;  // 1: a pixel is lit or not; 8: 0 .. 255, the share of it lit
  Colour Foreground{255, 255, 255};
  Colour Background{0, 0, 0};
  // Width:height of one pixel; {0, 0} records none (square pixels).
  uint32_t AspectX = 0;
  uint32_t AspectY = 0;
  // Fills row y (0 at the top) with Width values: 0 or 1 at depth 1, 0 .. 255 at 8.
  std::function<void(int y, uint8_t* values)> Row;
};

// The PNG file's bytes: greyscale when the colours are white on black, else
// indexed colour with the palette running from background to foreground.
std::vector<uint8_t> EncodePng(const PngPicture& picture);

// Writes bytes to path ("-" for standard output) whole or not at all; false,
// with the reason in error, when that fails. A file that is there keeps its
// permissions; a device or a pipe is written into; through symbolic links the
// file they name is written, made if need be, and the links stay.
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

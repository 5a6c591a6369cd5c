// PNG files through libpng: a picture of one-bit or eight-bit grey levels,
// coloured by a two-colour palette, with words about itself in text chunks,
// encoded in memory and then written whole
// (to a temporary name in the same folder, renamed over the target) or not at
// all; or written whole to a new name of the program's choosing (NewFile).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "render/options.h"

struct PngPicture {
  int Width = 0;
  int Height = 0;
  int BitDepth = 1;  // 1: a pixel is lit or not; 8: 0 .. 255, the share of it lit
  bool Rgb = false;  // at depth 8: a colour a pixel, red, green and blue, and no palette
  Colour Foreground{255, 255, 255};
  Colour Background{0, 0, 0};
  // Width:height of one pixel; {0, 0} records none (square pixels).
  uint32_t AspectX = 0;
  uint32_t AspectY = 0;
  // Text chunks, in this order: a keyword (1 to 79 printable Latin-1
  // characters) and its text, neither with a NUL. Nothing else (no time) is
  // written, so that the same picture makes the same bytes.
  std::vector<std::pair<std::string, std::string>> Text;
  // Fills row y (0 at the top) as the file holds it: at depth 1, (Width + 7) / 8
  // bytes, the leftmost pixel in the top bit of the first, 1 lit; at depth 8,
  // Width levels, or 3 Width bytes when Rgb. Called for different rows on several threads at once.
  std::function<void(int y, uint8_t* bytes)> Row;
};

// The colour that level (0 .. 2^BitDepth - 1) of a picture that is not Rgb
// shows in its file: the palette's entry, from the background at 0 to the
// foreground at the top level (the grey file's levels are these too).
inline Colour LevelColour(const PngPicture& picture, int level) {
  int top = (1 << picture.BitDepth) - 1;
  auto mix = [&](uint8_t bg, uint8_t fg) {
    return static_cast<uint8_t>((bg * (top - level) + fg * level + top / 2) / top);
  };
  return {mix(picture.Background.Red, picture.Foreground.Red),
          mix(picture.Background.Green, picture.Foreground.Green),
          mix(picture.Background.Blue, picture.Foreground.Blue)};
}

// The PNG file's bytes: true colour when Rgb; else greyscale when the colours
// are white on black, else indexed colour with the palette running from
// background to foreground. The
// rows are made and compressed on up to `threads` threads; the bytes are the
// same for any number.
std::vector<uint8_t> EncodePng(const PngPicture& picture, int threads = 1);

// The text of the text chunk (tEXt, zTXt or iTXt) named keyword in the PNG
// file at path, read with libpng: true with it in text; false, with the
// reason in error, when the file cannot be read as a PNG or has no such chunk.
bool ReadPngText(const std::string& path, const std::string& keyword, std::string& text,
                 std::string& error);

// Writes bytes to path ("-" for standard output) whole or not at all; false,
// with the reason in error, when that fails. A file that is there keeps its
// permissions; a device or a pipe is written into; through symbolic links the
// file they name is written, made if need be, and the links stay.
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

// A file of a name the program chooses, never one that something already has:
// made at once as a temporary in the folder (so that a folder that cannot be
// written says so before anything is drawn), then written whole and given the
// first free name of a series. A file or a link that takes a name meanwhile
// keeps it, and a link is never followed. Not finished, the temporary goes
// with the object, or with a signal that ends the process.
//
//   NewFile file(folder);  // made at once: when !file.Made(error), say why
//   ... draw and encode ...
//   file.Finish(bytes, [](int n) { return "p-" + std::to_string(n) + ".png"; }, 100, path, error);
class NewFile {
 public:
  // folder: "" for the current one, else ending in '/'.
  explicit NewFile(const std::string& folder);
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // True when the temporary was made; else false, with the reason in error.
  bool Made(std::string& error) const;
  // Writes bytes and gives the file the first of name(1) .. name(most) that
  // nothing in the folder has: path is the folder and that name. False, with
  // the reason in error, when that fails; then the temporary is gone.
  bool Finish(const std::vector<uint8_t>& bytes, const std::function<std::string(int)>& name,
              int most, std::string& path, std::string& error);

 private:
  std::string folder_;
  int fd_ = -1;
  int made_errno_ = 0;
};

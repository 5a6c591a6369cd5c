#include "render/movie_outputs.h"

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "render/option_readers.h"
#include "render/png_file.h"
#include "render/whole_file.h"

namespace {

PngPicture FramePicture(const RgbFrame& frame) {
  PngPicture picture;
  picture.Width = frame.Width;
  picture.Height = frame.Height;
  picture.BitDepth = 8;
  picture.Rgb = true;
  std::size_t row = static_cast<std::size_t>(frame.Width) * 3;
  picture.Row = [&frame, row](int y, uint8_t* bytes) {
    std::memcpy(bytes, frame.Pixels.data() + static_cast<std::size_t>(y) * row, row);
  };
  return picture;
}

}  // namespace

bool EndsWith(const std::string& text, std::string_view end) {
  return text.size() >= end.size() &&
         std::string_view(text).substr(text.size() - end.size()) == end;
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

PngFolder::PngFolder(std::string folder, const MovieSettings& settings, bool keep)
    : folder_(std::move(folder)), settings_(settings), keep_(keep) {
  if (!folder_.ends_with('/')) folder_ += '/';
}

bool PngFolder::Open(std::string& error) {
  // Another process of the job may make it first.
  int failed = mkdir(folder_.c_str(), 0777) != 0 ? errno : 0;
  if (failed != 0 && !IsFolder(folder_)) {
    error = Escaped(folder_) + ": " + std::strerror(failed);
    return false;
  }
  return true;
}

std::string PngFolder::Name(int n) const {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06d.png", n);
  return folder_ + name;
}

bool PngFolder::Has(int n) const {
  if (!keep_) return false;
  std::ifstream in(Name(n), std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
  static constexpr char kEnd[] = "\0\0\0\0IEND\xae\x42\x60\x82";
  if (bytes.size() < 24 + sizeof kEnd - 1 || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
      std::memcmp(bytes.data() + bytes.size() - (sizeof kEnd - 1), kEnd, sizeof kEnd - 1) != 0) {
    return false;
  }
  auto word = [&](std::size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
  };
  return word(16) == static_cast<uint32_t>(settings_.Width) &&
         word(20) == static_cast<uint32_t>(settings_.Height);
}

bool PngFolder::Add(int n, const RgbFrame& frame, std::string& error) {
  return WriteWholeFile(Name(n), EncodePng(FramePicture(frame), settings_.Threads), error);
}

bool ReadFrameFile(const std::string& path, const MovieSettings& settings, RgbFrame& frame,
                   std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) != 0) {
    image.format = PNG_FORMAT_RGB;
    frame.Width = static_cast<int>(image.width);
    frame.Height = static_cast<int>(image.height);
    frame.Pixels.resize(PNG_IMAGE_SIZE(image));
    if (frame.Width == settings.Width && frame.Height == settings.Height &&
        png_image_finish_read(&image, nullptr, frame.Pixels.data(), 0, nullptr) != 0) {
      return true;
    }
  }
  error = Escaped(path) + ": " +
          (image.warning_or_error != 0 ? image.message : "not a frame of this movie's size");
  png_image_free(&image);
  return false;
}

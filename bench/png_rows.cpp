// Small PNG jobs for bench/run.py, through libpng:
//   png_rows encode FILE [THREADS]
//                             times encoding FILE's rows again, as stored, the
//                             renderer's way (its filters and zlib level, its
//                             bands on THREADS threads, all by default); the
//                             decoding is not timed
//   png_rows agree A.png B.png
//                             how far the lit pixels of two pictures of one
//                             size agree, exactly and within one pixel
// Each prints one JSON object.
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pictures/parallel.h"
#include "render/png_file.h"

namespace {

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "png_rows: %s\n", message.c_str());
  std::exit(1);
}

[[noreturn]] void PngFailed(png_structp, png_const_charp message) {
  Fail(message);
}

struct Rows {
  png_uint_32 Width = 0;
  png_uint_32 Height = 0;
  int BitDepth = 0;
  int ColourType = 0;
  std::size_t Stride = 0;
  std::vector<uint8_t> Bytes;  // the rows as stored, Stride bytes each
};

// The file's rows; with expand, as one byte a pixel of grey.
Rows Read(const char* path, bool expand) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) Fail(std::string("cannot read ") + path);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) Fail("out of memory");
  png_init_io(png, file);
  png_read_info(png, info);
  Rows rows;
  rows.Width = png_get_image_width(png, info);
  rows.Height = png_get_image_height(png, info);
  rows.BitDepth = png_get_bit_depth(png, info);
  rows.ColourType = png_get_color_type(png, info);
  if (expand) {
    if (rows.ColourType != PNG_COLOR_TYPE_GRAY) Fail(std::string(path) + " is not greyscale");
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_strip_16(png);
    png_read_update_info(png, info);
  }
  rows.Stride = png_get_rowbytes(png, info);
  rows.Bytes.resize(rows.Stride * rows.Height);
  std::vector<png_bytep> pointers(rows.Height);
  for (png_uint_32 j = 0; j < rows.Height; ++j) pointers[j] = rows.Bytes.data() + j * rows.Stride;
  png_read_image(png, pointers.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return rows;
}

std::size_t Encode(const Rows& rows, int threads) {
  PngPicture picture;
  picture.Width = static_cast<int>(rows.Width);
  picture.Height = static_cast<int>(rows.Height);
  picture.BitDepth = rows.BitDepth;
  picture.Row = [&rows](int y, uint8_t* bytes) {
    const uint8_t* row = rows.Bytes.data() + static_cast<std::size_t>(y) * rows.Stride;
    std::copy(row, row + rows.Stride, bytes);
  };
  return EncodePng(picture, threads).size();
}

int EncodeTimes(const char* path, int threads) {
  Rows rows = Read(path, false);
  if (rows.ColourType != PNG_COLOR_TYPE_GRAY) Fail("give a grey PNG");
  std::vector<double> seconds;
  std::size_t bytes = 0;
  for (int run = 0; run < 3; ++run) {
    auto start = std::chrono::steady_clock::now();
    bytes = Encode(rows, threads);
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  std::printf("{\"seconds\": %.6g, \"bytes\": %zu}\n", seconds[1], bytes);
  return 0;
}

// Pixels lit in `of` with one lit in `in` within `reach` pixels (0: the same).
long Matched(const Rows& of, const Rows& in, int reach) {
  const long w = of.Width, h = of.Height;
  long matched = 0;
  for (long j = 0; j < h; ++j) {
    for (long i = 0; i < w; ++i) {
      if (of.Bytes[static_cast<std::size_t>(j * w + i)] < 128) continue;
      bool found = false;
      for (long b = std::max(0L, j - reach); !found && b <= std::min(h - 1, j + reach); ++b) {
        for (long a = std::max(0L, i - reach); !found && a <= std::min(w - 1, i + reach); ++a) {
          found = in.Bytes[static_cast<std::size_t>(b * w + a)] >= 128;
        }
      }
      matched += found;
    }
  }
  return matched;
}

int Agree(const char* a_path, const char* b_path) {
  Rows a = Read(a_path, true), b = Read(b_path, true);
  if (a.Width != b.Width || a.Height != b.Height) Fail("the pictures differ in size");
  long a_lit = Matched(a, a, 0), b_lit = Matched(b, b, 0);
  std::printf(
      "{\"a_lit\": %ld, \"b_lit\": %ld, \"both\": %ld, \"a_near_b\": %ld, \"b_near_a\": %ld}\n",
      a_lit, b_lit, Matched(a, b, 0), Matched(a, b, 1), Matched(b, a, 1));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "encode" && (argc == 3 || argc == 4)) {
    return EncodeTimes(argv[2], argc == 4 ? std::atoi(argv[3]) : AvailableThreads());
  }
  if (mode == "agree" && argc == 4) return Agree(argv[2], argv[3]);
  std::fprintf(stderr, "usage: png_rows encode FILE [THREADS] | agree A.png B.png\n");
  return 2;
}

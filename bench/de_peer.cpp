// The peer that bench/run.py times the complete mode against: a distance-estimate
// scan of every pixel of the renderer's default view (or of a view as --view
// gives it), vectorised and on every core, written as the same one-bit PNG.
//   de_peer RE IM WIDTH HEIGHT THREADS OUT.png [RE,IM,WIDTH]   (THREADS 0: all the CPUs allowed)
// A pixel is lit when its centre's estimate |z| log|z| / |dz| puts the set within
// one pixel width, or when its centre stays bounded beside one (of four) that
// escapes; 2000 steps at most, a periodicity test ending the interior's orbits.
#include <immintrin.h>
#include <png.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "julia/scales.h"
#include "pictures/grid.h"
#include "render/png_file.h"
#include "render/whole_file.h"

namespace {

constexpr int kIterations = 2000;
constexpr double kEscapeSquared = 1e10;
// An orbit back within this of the point it held at the last power of two is
// periodic, to the precision of doubles: it stays.
constexpr double kSameSquared = 1e-24;
constexpr int kWidth = 4;   // pixels an AVX register
constexpr int kGroups = 2;  // registers side by side: two chains of arithmetic in flight

enum Fate : uint8_t { kFar, kNear, kStays };

uint8_t EscapedFate(double r2, double dx, double dy, double near) {
  double estimate = std::sqrt(r2) * 0.5 * std::log(r2) / std::hypot(dx, dy);
  return estimate < near ? kNear : kFar;
}

// One centre at a time, for a processor without AVX2 and FMA.
void ClassifyRowScalar(const PixelGrid& grid, int j, double cr, double ci, uint8_t* fate) {
  for (int i = 0; i < grid.Width; ++i) {
    double x = grid.CentreRe(i), y = grid.CentreIm(j), dx = 1, dy = 0;
    double kept_x = x, kept_y = y;
    long renew_at = 1;
    uint8_t f = kStays;
    for (long n = 0; n < kIterations; ++n) {
      double x2 = x * x, y2 = y * y, r2 = x2 + y2;
      if (r2 > kEscapeSquared) {
        f = EscapedFate(r2, dx, dy, grid.StepX);
        break;
      }
      double gx = x - kept_x, gy = y - kept_y;
      if (n > 0 && gx * gx + gy * gy < kSameSquared) break;
      if (n == renew_at) {
        kept_x = x;
        kept_y = y;
        renew_at *= 2;
      }
      double t = 2 * (x * dx - y * dy);
      dy = 2 * (x * dy + y * dx);
      dx = t;
      y = 2 * x * y - ci;
      x = x2 - y2 - cr;
    }
    fate[i] = f;
  }
}

// Four centres a register; a lane whose orbit ends takes the row's next centre.
struct Group {
  __m256d x, y, dx, dy, kept_x, kept_y;
  __m256i n, renew_at;
  int pixel[kWidth];
};

// A row's centres as the lanes take them, and where their fates go.
struct RowScan {
  const PixelGrid& grid;
  double y0;
  uint8_t* fate;
  int next = 0;  // the next centre to hand out
  int busy = 0;  // lanes holding a centre
};

#define AVX2_KERNEL __attribute__((target("avx2,fma"), always_inline)) inline

// The lanes whose bits are set in `ended` hand in their fates and take new
// centres. A lane with no centre left holds NaN, which meets none of the tests
// that end an orbit, and a count that never reaches the limit.
__attribute__((target("avx2,fma"))) void Refill(RowScan& row, Group& g, int ended) {
  alignas(32) double x[kWidth], y[kWidth], dx[kWidth], dy[kWidth], kx[kWidth], ky[kWidth];
  alignas(32) long long n[kWidth], renew_at[kWidth];
  _mm256_store_pd(x, g.x);
  _mm256_store_pd(y, g.y);
  _mm256_store_pd(dx, g.dx);
  _mm256_store_pd(dy, g.dy);
  _mm256_store_pd(kx, g.kept_x);
  _mm256_store_pd(ky, g.kept_y);
  _mm256_store_si256(reinterpret_cast<__m256i*>(n), g.n);
  _mm256_store_si256(reinterpret_cast<__m256i*>(renew_at), g.renew_at);
  for (int lane = 0; lane < kWidth; ++lane) {
    if (!(ended >> lane & 1)) continue;
    if (g.pixel[lane] >= 0) {
      double r2 = x[lane] * x[lane] + y[lane] * y[lane];
      row.fate[g.pixel[lane]] = r2 > kEscapeSquared
                                    ? EscapedFate(r2, dx[lane], dy[lane], row.grid.StepX)
                                    : static_cast<uint8_t>(kStays);
      --row.busy;
    }
    if (row.next < row.grid.Width) {
      g.pixel[lane] = row.next;
      x[lane] = row.grid.CentreRe(row.next++);
      y[lane] = row.y0;
      n[lane] = 0;
      ++row.busy;
    } else {
      g.pixel[lane] = -1;
      x[lane] = y[lane] = NAN;
      n[lane] = INT64_MIN / 2;
    }
    dx[lane] = 1;
    dy[lane] = 0;
    kx[lane] = x[lane];
    ky[lane] = y[lane];
    renew_at[lane] = 1;
  }
  g.x = _mm256_load_pd(x);
  g.y = _mm256_load_pd(y);
  g.dx = _mm256_load_pd(dx);
  g.dy = _mm256_load_pd(dy);
  g.kept_x = _mm256_load_pd(kx);
  g.kept_y = _mm256_load_pd(ky);
  g.n = _mm256_load_si256(reinterpret_cast<const __m256i*>(n));
  g.renew_at = _mm256_load_si256(reinterpret_cast<const __m256i*>(renew_at));
}

// One step of z -> z^2 - c and of its derivative, the kept point renewed at
// each power of two; unless an orbit has ended (escaped, back where it was, or
// out of steps), when nothing moves and the lanes it ended in are returned, a bit each.
AVX2_KERNEL int StepUnlessEnded(Group& g, double cr, double ci) {
  __m256d x2 = _mm256_mul_pd(g.x, g.x), y2 = _mm256_mul_pd(g.y, g.y);
  __m256d r2 = _mm256_add_pd(x2, y2);
  __m256d gx = _mm256_sub_pd(g.x, g.kept_x), gy = _mm256_sub_pd(g.y, g.kept_y);
  __m256d g2 = _mm256_fmadd_pd(gx, gx, _mm256_mul_pd(gy, gy));
  __m256d periodic =
      _mm256_and_pd(_mm256_cmp_pd(g2, _mm256_set1_pd(kSameSquared), _CMP_LT_OQ),
                    _mm256_castsi256_pd(_mm256_cmpgt_epi64(g.n, _mm256_setzero_si256())));
  __m256d done =
      _mm256_or_pd(_mm256_cmp_pd(r2, _mm256_set1_pd(kEscapeSquared), _CMP_GT_OQ), periodic);
  __m256i spent = _mm256_cmpgt_epi64(g.n, _mm256_set1_epi64x(kIterations - 1));
  int ended = _mm256_movemask_pd(_mm256_or_pd(done, _mm256_castsi256_pd(spent)));
  if (ended) return ended;
  __m256i renew = _mm256_cmpeq_epi64(g.n, g.renew_at);
  __m256d renew_pd = _mm256_castsi256_pd(renew);
  g.kept_x = _mm256_blendv_pd(g.kept_x, g.x, renew_pd);
  g.kept_y = _mm256_blendv_pd(g.kept_y, g.y, renew_pd);
  g.renew_at = _mm256_blendv_epi8(g.renew_at, _mm256_slli_epi64(g.renew_at, 1), renew);
  // 2z dz and 2xy with the doubling taken once: exact, as doubling is.
  __m256d tx = _mm256_add_pd(g.x, g.x), ty = _mm256_add_pd(g.y, g.y);
  __m256d t = _mm256_fmsub_pd(tx, g.dx, _mm256_mul_pd(ty, g.dy));
  g.dy = _mm256_fmadd_pd(tx, g.dy, _mm256_mul_pd(ty, g.dx));
  g.dx = t;
  g.y = _mm256_fmsub_pd(tx, g.y, _mm256_set1_pd(ci));
  g.x = _mm256_sub_pd(_mm256_sub_pd(x2, y2), _mm256_set1_pd(cr));
  g.n = _mm256_add_epi64(g.n, _mm256_set1_epi64x(1));
  return 0;
}

// The fates of row j's centres, eight at a time in two registers of four.
__attribute__((target("avx2,fma"))) void ClassifyRowAvx2(const PixelGrid& grid, int j, double cr,
                                                         double ci, uint8_t* fate) {
  RowScan row{grid, grid.CentreIm(j), fate};
  Group groups[kGroups];
  for (Group& g : groups) {
    for (int& p : g.pixel) p = -1;
    Refill(row, g, (1 << kWidth) - 1);
  }
  while (row.busy > 0) {
    for (Group& g : groups) {
      if (int ended = StepUnlessEnded(g, cr, ci)) Refill(row, g, ended);
    }
  }
}

int ThreadsAllowed() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// Runs task(0) .. task(count - 1) on `threads` threads, each row to the next free one.
template <typename Task>
void OverRows(int count, int threads, const Task& task) {
  std::atomic<int> next{0};
  auto work = [&] {
    for (int row; (row = next.fetch_add(1, std::memory_order_relaxed)) < count;) task(row);
  };
  std::vector<std::thread> others;
  for (int t = 1; t < threads; ++t) others.emplace_back(work);
  work();
  for (std::thread& other : others) other.join();
}

[[noreturn]] void PngFailed(png_structp, png_const_charp message) {
  std::fprintf(stderr, "de_peer: libpng: %s\n", message);
  std::exit(1);
}

// Greyscale, one bit a pixel, at libpng's default filter and zlib level, as the
// renderer writes it; rows already packed, eight pixels a byte.
std::vector<uint8_t> Encode(int width, int height, const std::vector<uint8_t>& packed,
                            std::size_t stride) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) PngFailed(png, "out of memory");
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 1,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int j = 0; j < height; ++j) {
    png_write_row(png, packed.data() + static_cast<std::size_t>(j) * stride);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7 && argc != 8) {
    std::fprintf(stderr, "usage: de_peer RE IM WIDTH HEIGHT THREADS OUT.png [CENTRE_RE,CENTRE_IM,VIEW_WIDTH]\n");
    return 2;
  }
  const double cr = std::atof(argv[1]);
  const double ci = std::atof(argv[2]);
  const int width = std::atoi(argv[3]);
  const int height = std::atoi(argv[4]);
  int threads = std::atoi(argv[5]);
  if (width < 1 || height < 1 || width > 65536 || height > 65536 || threads < 0) {
    std::fprintf(stderr, "de_peer: bad size or thread count\n");
    return 2;
  }
  if (threads == 0) threads = ThreadsAllowed();
  Scales scales = ScalesFor(DisplayAspect(), DisplayMaxY());
  View view{};
  if (argc == 8 && std::sscanf(argv[7], "%lf,%lf,%lf", &view.CentreRe, &view.CentreIm,
                               &view.Width) != 3) {
    std::fprintf(stderr, "de_peer: a view is RE,IM,WIDTH\n");
    return 2;
  }
  // The renderer's default view, or the one given, as --view takes it.
  const PixelGrid grid = argc == 8 ? SquareGrid(width, height, view)
                                   : FittedGrid(width, height, ProgramView(scales), scales);

  const auto w = static_cast<std::size_t>(width);
  std::vector<uint8_t> fate(w * static_cast<std::size_t>(height));
  // Built for any x86-64; the vector kernel is taken where the processor has it.
  auto classify = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")
                      ? ClassifyRowAvx2
                      : ClassifyRowScalar;
  OverRows(height, threads, [&](int j) {
    classify(grid, j, cr, ci, fate.data() + static_cast<std::size_t>(j) * w);
  });

  const std::size_t stride = (w + 7) / 8;
  std::vector<uint8_t> packed(stride * static_cast<std::size_t>(height));
  OverRows(height, threads, [&](int j) {
    const uint8_t* row = fate.data() + static_cast<std::size_t>(j) * w;
    const uint8_t* above = j > 0 ? row - w : nullptr;
    const uint8_t* below = j + 1 < height ? row + w : nullptr;
    uint8_t* out = packed.data() + static_cast<std::size_t>(j) * stride;
    for (std::size_t i = 0; i < w; ++i) {
      bool on = row[i] == kNear;
      if (row[i] == kStays) {
        on = (i > 0 && row[i - 1] != kStays) || (i + 1 < w && row[i + 1] != kStays) ||
             (above && above[i] != kStays) || (below && below[i] != kStays);
      }
      if (on) out[i / 8] = static_cast<uint8_t>(out[i / 8] | (0x80u >> (i % 8)));
    }
  });

  std::string error;
  if (!WriteWholeFile(argv[6], Encode(width, height, packed, stride), error)) {
    std::fprintf(stderr, "de_peer: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

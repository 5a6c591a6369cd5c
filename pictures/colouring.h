// The coloured pictures: a Julia set's line drawn to a weight and anti-aliased,
// the plane round it coloured by a mode through a gradient, and the locus map
// coloured by the distance to the locus. The renderer and the explorer both
// draw through here:
//
//   Colouring colouring;  colouring.Mode = ColourMode::kPotential;
//   RgbPicture picture = ColourJulia(c, grid, k, colouring, threads);
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "julia/set_geometry.h"
#include "pictures/complete.h"
#include "pictures/grid.h"
#include "pictures/line_levels.h"
#include "pictures/locus_map.h"
#include "pictures/palette.h"

enum class ColourMode {
  kPlain,      // the set's colour on the background's
  kPotential,  // the outside banded by its smooth escape potential
  kDistance,   // the outside glowing by its distance from the set
  kInside,     // the inside by its attracting cycle: a shade a basin, by speed
  kDepth,      // the set by the depth of inverse iteration that reached it
};

// The modes' names, in the order the explorer cycles them.
const std::vector<std::string_view>& ColourModeNames();
// The mode of that name; false when there is none.
bool FindColourMode(std::string_view name, ColourMode& mode);
std::string_view ColourModeName(ColourMode mode);

inline constexpr int kLargestWeight = 8;

struct Colouring {
  ColourMode Mode = ColourMode::kPlain;
  Palette Gradient;    // viridis unless chosen
  double Offset = 0;   // where the gradient starts, in gradient lengths
  double Density = 1;  // gradient lengths a unit of the mode's measure
  int Weight = 1;      // the set's line, in pixels across
  Colour Set{255, 255, 255};
  Colour Background{0, 0, 0};
  Colouring();
  bool operator==(const Colouring& other) const = default;
};

// Storage whose new elements are left as they come rather than zeroed: for a
// picture whose every byte is written by the threads that draw it, which then
// touch its pages side by side rather than one thread first.
template <typename T>
struct UnfilledAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnfilledAllocator<U>;
  };
  UnfilledAllocator() = default;
  template <typename U>
  UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

// Width x Height pixels, three bytes each (red, green, blue), rows top to bottom.
struct RgbPicture {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t, UnfilledAllocator<uint8_t>> Rgb;  // every byte written by its maker
  long LitCount = 0;  // the set's cells (or the locus's samples) lit
  Colour At(int x, int y) const;
  // Row y's 3 Width bytes.
  const uint8_t* Row(int y) const {
    return Rgb.data() + 3 * static_cast<std::size_t>(Width) * static_cast<std::size_t>(y);
  }
};

// The Julia set of c over grid, k x k samples a pixel, coloured, as rows
// finished when asked for, so that a writer can take each as it comes rather
// than the whole picture first (ColourJulia is them all); the same for any
// number of threads; drawing as for CompleteSet.
//
//   const ColouredJulia rows(c, grid, k, colouring, threads);
//   rows.Row(y, rgb);  // row y, 3 * rows.Width() bytes; from any thread
class ColouredJulia {
 public:
  ColouredJulia(Complex c, const PixelGrid& grid, int k, const Colouring& colouring, int threads,
                Drawing drawing = Drawing::kPicture);
  ~ColouredJulia();
  ColouredJulia(const ColouredJulia&) = delete;
  ColouredJulia& operator=(const ColouredJulia&) = delete;

  int Width() const;
  int Height() const;
  long LitCount() const;  // the set's cells lit
  void Row(int y, uint8_t* rgb) const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// The Julia set of c over grid, k x k samples a pixel, coloured; the same for
// any number of threads; drawing as for CompleteSet.
RgbPicture ColourJulia(Complex c, const PixelGrid& grid, int k, const Colouring& colouring,
                       int threads, Drawing drawing = Drawing::kPicture);

// The locus map over grid (textbook as for MapLocus), k x k samples a pixel:
// the samples the locus lights (LocusSet's, over the grid's samples) in the
// set's colour, the others by their distance from the locus (or, in the
// potential mode, by its potential) through the gradient, so that the glow or
// the bands lie round the same line as the plain picture's. tally, when
// given, takes what LocusSet found.
RgbPicture ColourLocus(const PixelGrid& grid, int k, bool textbook, const Colouring& colouring,
                       int threads, LocusTally* tally = nullptr,
                       Drawing drawing = Drawing::kPicture);

// A cross at plane point (re, im), where it falls in the grid, light red
// outlined in black, so that it shows on any colour.
void MarkPoint(const PixelGrid& grid, double re, double im, RgbPicture& picture);

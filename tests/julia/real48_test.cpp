// The 48-bit rounding worked out on the numbers' bits, and the boundedness
// test's shortcut for the interior, held against the reference below: the
// rounding as first written, on values alone, and the test's loop over it.
// Fixed seeds throughout. CGAJULIA_REAL48_SCALE=N multiplies every sample, for
// a longer sweep on an optimised build: at N = 200, 2 x 10^8 roundings of each
// kind and 10^6 values of c by the edge; at N = 40 the whole map is 1920 x 1440.
#include "julia/real48.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "julia/bounded.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- The reference: the program's first rounding and test, unchanged ----

template <typename T>
double ReferenceRound(T hi, T lo) {
  constexpr int kSignificandBits = 40;
  constexpr int kMinExponent = -127;
  constexpr int kMaxExponent = 127;
  if (hi == 0 || !std::isfinite(hi)) return static_cast<double>(hi);
  int exponent = 0;
  T scaled = std::ldexp(std::frexp(hi, &exponent), kSignificandBits);
  T kept = std::trunc(scaled);
  T dropped = std::fabs(scaled - kept);
  bool away =
      dropped > T{0.5} || (dropped == T{0.5} && !(lo != 0 && std::signbit(lo) != std::signbit(hi)));
  if (away) kept += std::copysign(T{1}, hi);
  T rounded = std::ldexp(kept, exponent - kSignificandBits);
  int rounded_exponent = 0;
  std::frexp(rounded, &rounded_exponent);
  if (rounded_exponent > kMaxExponent) return std::copysign(HUGE_VAL, static_cast<double>(hi));
  if (rounded_exponent < kMinExponent) return std::copysign(0.0, static_cast<double>(hi));
  return static_cast<double>(rounded);
}

double ReferenceSubtract(double a, double b) {
  Extended x = a;
  Extended y = -static_cast<Extended>(b);
  Extended s = x + y;
  Extended yy = s - x;
  Extended e = (x - (s - yy)) + (y - yy);
  return ReferenceRound(s, e);
}

int16_t ReferenceEscapeCount(double cr, double ci) {
  double x = 0;
  double y = 0;
  int16_t n = 0;
  for (;;) {
    double xx = static_cast<double>(static_cast<Extended>(x) * x);
    double yy = static_cast<double>(static_cast<Extended>(y) * y);
    y = ReferenceSubtract(ReferenceRound(Extended{2} * x * y, Extended{0}), ci);
    x = ReferenceSubtract(ReferenceRound(static_cast<Extended>(xx) - yy, Extended{0}), cr);
    double r = static_cast<double>(static_cast<Extended>(xx) + yy);
    ++n;
    if (n > 200) break;
    if (r > 10000) break;
  }
  return n;
}

// ---- Inputs ----

int Scale() {
  const char* scale = std::getenv("CGAJULIA_REAL48_SCALE");
  return scale ? std::max(1, std::atoi(scale)) : 1;
}

uint64_t Bits(double v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// Equal as the program sees them: the same bits, NaN included.
::testing::AssertionResult Same(double got, double want) {
  if (Bits(got) == Bits(want) || (std::isnan(got) && std::isnan(want))) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << std::hexfloat << got << " where the reference gives " << want;
}

// Numbers of type T built from a significand of its full width (leading bit
// set) and a frexp exponent, most of them shaped to sit on or beside the
// places where the rounding decides: half way, the carry into the next binade,
// the ends of the range.
template <typename T>
class Inputs {
 public:
  static constexpr int kBits = std::numeric_limits<T>::digits;  // 53 or 64
  static constexpr int kDropped = kBits - 40;

  explicit Inputs(uint64_t seed) : random_(seed) {}

  T Hi() {
    uint64_t top = uint64_t{1} << (kBits - 1);
    uint64_t significand = (random_() & (top - 1)) | top;
    uint64_t half = uint64_t{1} << (kDropped - 1);
    uint64_t low_mask = (uint64_t{1} << kDropped) - 1;
    uint64_t kept = significand & ~low_mask;
    switch (random_() % 8) {
      case 0:  // a tie
        significand = kept | half;
        break;
      case 1:  // just past half way
        significand = kept | (half + 1);
        break;
      case 2:  // just short of it
        significand = kept | (half - 1);
        break;
      case 3:  // all ones above: a round up carries into the next binade
        significand = (~uint64_t{0} >> (64 - kBits)) & ~low_mask;
        significand |= (random_() % 2) ? half : (random_() & low_mask);
        break;
      case 4:  // nothing to drop, or all of it ones
        significand = kept | (random_() % 2 ? 0 : low_mask);
        break;
      default:
        break;
    }
    return std::copysign(std::ldexp(static_cast<T>(significand), Exponent() - kBits), Sign());
  }

  // Something below hi, of either sign: half the time zero or the least
  // subnormal, else exactly or up to half a unit in hi's last place.
  T Lo(T hi) {
    switch (random_() % 6) {
      case 0:
        return T{0};
      case 1:
        return -T{0};
      case 2:
        return std::copysign(std::numeric_limits<T>::denorm_min(), Sign());
      default:
        break;
    }
    if (hi == 0 || !std::isfinite(hi)) return Sign();
    int exponent = 0;
    std::frexp(hi, &exponent);
    T half_ulp = std::ldexp(T{1}, exponent - kBits - 1);
    T fraction = random_() % 4 == 0 ? T{1} : std::ldexp(static_cast<T>(random_() >> 12), -52);
    return std::copysign(half_ulp * fraction, Sign());
  }

  // 48-bit values: a random or sparse 40-bit significand at any exponent of the
  // format, with now and then a zero, an infinity or a NaN.
  double Value48() {
    switch (random_() % 64) {
      case 0:
        return Sign() * 0.0;
      case 1:
        return Sign() * HUGE_VAL;
      case 2:
        return std::numeric_limits<double>::quiet_NaN();
      case 3:
        return Sign() * std::ldexp(1.0, -128);
      case 4:
        return Sign() * std::ldexp(std::ldexp(1.0, 40) - 1, 127 - 40);
      default:
        break;
    }
    uint64_t top = uint64_t{1} << 39;
    uint64_t significand = top;
    if (random_() % 2) {
      significand |= random_() & (top - 1);
    } else {
      for (int k = static_cast<int>(random_() % 3); k > 0; --k)
        significand |= top >> (random_() % 40);
    }
    int exponent = static_cast<int>(random_() % 40) - 20;
    if (random_() % 8 == 0) exponent = static_cast<int>(random_() % 255) - 127;
    return Sign() * std::ldexp(static_cast<double>(significand), exponent - 40);
  }

  // b at a random distance below a's exponent, so that the two-sum's rest is
  // sometimes there and sometimes the tie it decides.
  double Below(double a) {
    if (a == 0 || !std::isfinite(a)) return Value48();
    int exponent = 0;
    std::frexp(a, &exponent);
    int shift = static_cast<int>(random_() % 100);
    double b = std::ldexp(std::fabs(Value48Significand()), exponent - shift);
    return Sign() * static_cast<double>(Real48(b).Value());
  }

  std::mt19937_64& Random() { return random_; }

 private:
  double Sign() { return random_() % 2 ? -1.0 : 1.0; }

  double Value48Significand() {
    uint64_t top = uint64_t{1} << 39;
    uint64_t significand = top | (random_() % 2 ? random_() & (top - 1) : top >> (random_() % 40));
    return std::ldexp(static_cast<double>(significand), -40);
  }

  int Exponent() {
    static const int kEdges[] = {-129, -128, -127, -126, 126, 127, 128, 129, -1021, -1022, -1023};
    switch (random_() % 8) {
      case 0:
        return kEdges[random_() % (sizeof kEdges / sizeof kEdges[0])];
      case 1: {  // anywhere in the type's range, subnormals included
        int low = std::numeric_limits<T>::min_exponent - kBits;
        int high = std::numeric_limits<T>::max_exponent;
        return low + static_cast<int>(random_() % static_cast<uint64_t>(high - low + 1));
      }
      default:
        return static_cast<int>(random_() % 280) - 140;
    }
  }

  std::mt19937_64 random_;
};

template <typename T>
std::vector<T> Specials() {
  using L = std::numeric_limits<T>;
  std::vector<T> values = {T{0},
                           L::infinity(),
                           L::quiet_NaN(),
                           L::denorm_min(),
                           L::min(),
                           L::max(),
                           static_cast<T>(std::numeric_limits<double>::max()),
                           static_cast<T>(std::numeric_limits<double>::min()),
                           std::ldexp(T{1}, -128),
                           std::ldexp(T{1}, 127),
                           std::ldexp(T{2} - std::ldexp(T{1}, -39), 126),
                           std::ldexp(T{2} - std::ldexp(T{1}, -40), 126),
                           std::ldexp(T{1} - std::ldexp(T{1}, -41), -128),
                           std::ldexp(T{1} - std::ldexp(T{1}, -40), -128),
                           std::ldexp(T{1}, -129)};
  std::vector<T> both;
  for (T v : values) {
    both.push_back(v);
    both.push_back(-v);
  }
  return both;
}

template <typename T>
void ExpectRoundingAsReference(uint64_t seed, int count) {
  Inputs<T> inputs(seed);
  int failures = 0;
  auto check = [&](T hi, T lo) {
    if (Same(RoundTo48(hi, lo), ReferenceRound(hi, lo))) return;
    ++failures;
    if (failures <= 10) {
      ADD_FAILURE() << std::hexfloat << "hi " << hi << " lo " << lo << ": "
                    << Same(RoundTo48(hi, lo), ReferenceRound(hi, lo)).message();
    }
  };
  for (T hi : Specials<T>()) {
    for (T lo : {T{0}, -T{0}, T{1e-30}, -T{1e-30}}) check(hi, lo);
  }
  for (int k = 0; k < count; ++k) {
    T hi = inputs.Hi();
    check(hi, inputs.Lo(hi));
  }
  EXPECT_EQ(failures, 0);
}

TEST(Real48Rounding, LongDoubleBitsAsTheReference) {
  ExpectRoundingAsReference<long double>(1, 1000000 * Scale());
}

TEST(Real48Rounding, DoubleBitsAsTheReference) {
  ExpectRoundingAsReference<double>(2, 1000000 * Scale());
}

TEST(Real48Rounding, ConstructorAsTheReference) {
  Inputs<Extended> inputs(3);
  int failures = 0;
  for (int k = 0; k < 300000 * Scale(); ++k) {
    Extended x = inputs.Hi();
    if (!Same(Real48(x).Value(), ReferenceRound(x, Extended{0}))) ++failures;
  }
  for (Extended x : Specials<Extended>()) {
    EXPECT_TRUE(Same(Real48(x).Value(), ReferenceRound(x, Extended{0}))) << std::hexfloat << x;
  }
  EXPECT_EQ(failures, 0);
}

TEST(Real48Subtraction, AsTheReference) {
  Inputs<Extended> inputs(4);
  int failures = 0;
  for (int k = 0; k < 1000000 * Scale(); ++k) {
    double a = inputs.Value48();
    double b = k % 2 ? inputs.Below(a) : inputs.Value48();
    if (k % 4 >= 2) std::swap(a, b);
    double got = (Real48(a) - Real48(b)).Value();
    double want = ReferenceSubtract(a, b);
    if (!Same(got, want)) {
      ++failures;
      if (failures <= 10) {
        ADD_FAILURE() << std::hexfloat << a << " - " << b << ": " << Same(got, want).message();
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

// Points of c found by bisection between a bounded and an unbounded one, and
// scattered round them at distances from 2^-8 down to 2^-50; then points in
// and just outside the main cardioid and the period-2 disc, where the shortcut
// answers or must not.
std::vector<std::pair<double, double>> SampleOfC(std::mt19937_64& random, int boundary_count) {
  std::uniform_real_distribution<double> re(-0.4, 2.1);
  std::uniform_real_distribution<double> im(-1.2, 1.2);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<std::pair<double, double>> sample;
  constexpr int kScatter = 16;
  while (static_cast<int>(sample.size()) < boundary_count) {
    double ar = re(random), ai = im(random), br = re(random), bi = im(random);
    bool a_in = IsBounded(Real48(ar), Real48(ai));
    if (a_in == IsBounded(Real48(br), Real48(bi))) continue;
    for (int step = 0; step < 40; ++step) {
      double mr = (ar + br) / 2, mi = (ai + bi) / 2;
      if (IsBounded(Real48(mr), Real48(mi)) == a_in) {
        ar = mr, ai = mi;
      } else {
        br = mr, bi = mi;
      }
    }
    for (int k = 0; k < kScatter; ++k) {
      double distance = std::ldexp(unit(random), -8 - static_cast<int>(random() % 43));
      double angle = 2 * kPi * unit(random);
      sample.emplace_back(Real48(ar + distance * std::cos(angle)).Value(),
                          Real48(ai + distance * std::sin(angle)).Value());
    }
  }
  for (int k = 0; k < boundary_count / 4; ++k) {
    // c = l^2/4 - l/2 has a fixed point of multiplier l; c = 1 + m/4 a 2-cycle of
    // multiplier -m; |l|, |m| from 1/2 to 3/2, many just either side of 1.
    double size = 1 + (random() % 2 ? 1 : -1) *
                          std::ldexp(unit(random), -1 - static_cast<int>(random() % 20));
    double angle = 2 * kPi * unit(random);
    double lr = size * std::cos(angle), li = size * std::sin(angle);
    if (k % 2) {
      sample.emplace_back(Real48((lr * lr - li * li) / 4 - lr / 2).Value(),
                          Real48(lr * li / 2 - li / 2).Value());
    } else {
      sample.emplace_back(Real48(1 + lr / 4).Value(), Real48(li / 4).Value());
    }
  }
  return sample;
}

TEST(EscapeCount, AsTheReferenceNearTheEdgeOfTheLocus) {
  std::mt19937_64 random(5);
  int failures = 0;
  int bounded = 0;
  auto sample = SampleOfC(random, 4000 * Scale());
  for (auto [cr, ci] : sample) {
    int16_t want = ReferenceEscapeCount(cr, ci);
    int16_t got = EscapeCount(Real48(cr), Real48(ci));
    if (want > 200) ++bounded;
    if (got != want) {
      ++failures;
      if (failures <= 10) ADD_FAILURE() << cr << " " << ci << ": " << got << " where " << want;
    }
  }
  EXPECT_EQ(failures, 0);
  // Both verdicts, in numbers, or the sample would prove nothing.
  EXPECT_GT(bounded, static_cast<int>(sample.size()) / 5);
  EXPECT_LT(bounded, static_cast<int>(sample.size()) * 4 / 5);
}

TEST(EscapeCount, AsTheReferenceOverTheWholeMap) {
  // The locus map's box at 48 x 36 samples, times the scale in each direction.
  int width = 48 * Scale();
  int height = 36 * Scale();
  int failures = 0;
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) {
      double cr = -1.2 + 3.4 * (i + 0.5) / width;
      double ci = 1.2 - 2.4 * (j + 0.5) / height;
      if (EscapeCount(Real48(cr), Real48(ci)) !=
          ReferenceEscapeCount(Real48(cr).Value(), Real48(ci).Value())) {
        ++failures;
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace

// The random numbers: range, resolution and balance.
#include "platform/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace {

// Fixed seeds, so that a failure repeats; zero among them, as the seed least
// like random bits.
constexpr uint64_t kSeeds[] = {0, 1, 20261222};

TEST(Random, UnitIsInZeroToOneWith53Bits) {
  for (uint64_t seed : kSeeds) {
    SCOPED_TRACE(seed);
    SeedRandom(seed);
    double smallest = 1, largest = 0;
    for (int i = 0; i < 100000; ++i) {
      double u = RandomUnit();
      ASSERT_GE(u, 0.0);
      ASSERT_LT(u, 1.0);
      double scaled = std::ldexp(u, 53);
      ASSERT_EQ(scaled, std::floor(scaled));  // a whole number of 2^-53
      smallest = std::min(smallest, u);
      largest = std::max(largest, u);
    }
    EXPECT_LT(smallest, 1e-3);
    EXPECT_GT(largest, 1 - 1e-3);
  }
}

TEST(Random, BelowGivesEveryValueAboutEquallyOften) {
  for (uint64_t seed : kSeeds) {
    SCOPED_TRACE(seed);
    SeedRandom(seed);
    for (int n : {1, 2, 3, 7}) {
      std::vector<int> counts(static_cast<std::size_t>(n));
      const int draws = 70000;
      for (int i = 0; i < draws; ++i) {
        int k = RandomBelow(n);
        ASSERT_GE(k, 0);
        ASSERT_LT(k, n);
        ++counts[static_cast<std::size_t>(k)];
      }
      for (int count : counts) EXPECT_NEAR(count, draws / n, 5 * std::sqrt(draws / n)) << n;
    }
  }
}

}  // namespace

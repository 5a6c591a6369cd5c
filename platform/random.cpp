// The random-number services over one generator.
#include "platform/random.h"

#include <chrono>

#include "platform/platform.h"

#ifdef __EMSCRIPTEN__
#include "platform/backend.h"
#endif

namespace {

Xoshiro256 generator;

}  // namespace

void SeedRandom(uint64_t seed) {
  generator.Seed(seed);
}

uint64_t ClockSeed() {
  return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

void SeedFromClock() {
  uint64_t seed = ClockSeed();
#ifdef __EMSCRIPTEN__
  PageSeed(seed);
#endif
  SeedRandom(seed);
}

double RandomUnit() {
  return static_cast<double>(generator.Next() >> 11) * 0x1.0p-53;
}

int RandomBelow(int n) {
  if (n <= 1) return 0;
  // Rejecting the few values below 2^64 mod n leaves a whole number of copies
  // of 0 .. n-1, so none is favoured.
  uint64_t bound = static_cast<uint64_t>(n);
  // The tracer's coin: a power of two needs no rejection and no division.
  if ((bound & (bound - 1)) == 0) return static_cast<int>(generator.Next() & (bound - 1));
  uint64_t threshold = (0 - bound) % bound;
  uint64_t x;
  do {
    x = generator.Next();
  } while (x < threshold);
  return static_cast<int>(x % bound);
}

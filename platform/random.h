// The platform's random generator, for tests and tools that need a run to
// repeat: the same seed gives the same numbers.
#pragma once

#include <cstdint>

// Seeds the platform's generator; SeedFromClock seeds it from the time of day through this.
void SeedRandom(uint64_t seed);

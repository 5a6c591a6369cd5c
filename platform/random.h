// The platform's random generator, seeded on purpose: the same seed gives the
// same run, so a picture can be drawn again exactly.
#pragma once

#include <cstdint>

// Seeds the generator behind RandomUnit and RandomBelow; SeedFromClock seeds it
// from the time of day through this.
void SeedRandom(uint64_t seed);

// The generator behind RandomUnit and RandomBelow, and a way to seed it with a
// number so that a run can be repeated (the renderer's --seed, golden tests).
// SeedFromClock seeds it from the time of day through SeedRandom.
#pragma once

#include <cstdint>

// xoshiro256**, seeded through splitmix64: fast, 256 bits of state, and every
// seed gives a well-mixed start.
class Xoshiro256 {
 public:
  explicit Xoshiro256(uint64_t seed = 0) { Seed(seed); }

  void Seed(uint64_t seed) {
    for (uint64_t& word : state_) {
      seed += 0x9e3779b97f4a7c15u;
      uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
      word = z ^ (z >> 31);
    }
  }

  uint64_t Next() {
    uint64_t result = Rotl(state_[1] * 5, 7) * 9;
    uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 45);
    return result;
  }

 private:
  static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t state_[4];
};

// Seeds the platform's generator; the same seed gives the same numbers.
void SeedRandom(uint64_t seed);
// The seed SeedFromClock uses: the time of day.
uint64_t ClockSeed();

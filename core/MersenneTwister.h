#pragma once
// The MT19937 random generator (the Mersenne Twister) with its published initialisation,
// seeded from /dev/urandom or, failing that, from the clock. No lock of its own: a caller that
// shares one instance between threads serialises the calls.
#include <cstdint>

class MersenneTwister {
public:
  static constexpr int kStateSize = 624;

  // Seeds with Seed().
  MersenneTwister();

  // Fills the state from one word; the next NextUInt32 reloads.
  void Initialize(uint32_t seed);
  // Regenerates all 624 words.
  void Reload();
  // A seed word from a time in seconds and the processor clock; differs on every call through
  // a counter shared by all instances.
  static uint32_t Hash(int64_t time, uint32_t clock);
  // Seeds from an array of words (an empty or missing key counts as the one word 0).
  void SeedByArray(const uint32_t* key, int length);
  // From /dev/urandom when it can be read, else from the clock.
  void Seed();

  uint32_t NextUInt32();
  // Strictly between 0 and 1: (word + 0.5) / 2^32.
  double NextReal();

private:
  uint32_t state[kStateSize];
  int next = 0;
  int left = 0;
};

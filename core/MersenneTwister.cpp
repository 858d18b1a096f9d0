/*
 * Implements the 624-word MT19937 generator. Seed or SeedByArray fills the state, Reload
 * regenerates all of it in place, and NextUInt32 tempers one state word per call, reloading once
 * all 624 have been handed out.
 */
#include "core/MersenneTwister.h"

#include <atomic>
#include <cstdio>
#include <ctime>

namespace {
constexpr int kN = MersenneTwister::kStateSize;
constexpr int kM = 397;

// Shared by all generators so that two seeded within the same clock tick still differ.
std::atomic<uint32_t> hashCounter{0};

// Joins the top bit of upper with the low 31 bits of lower, shifts the result right by one, and
// mixes in far and a fixed constant when lower is odd.
inline uint32_t Twist(uint32_t upper, uint32_t lower, uint32_t far) {
  const uint32_t y = (upper & 0x80000000u) | (lower & 0x7fffffffu);
  return far ^ (y >> 1) ^ ((lower & 1u) ? 0x9908b0dfu : 0u);
}
}  // namespace

MersenneTwister::MersenneTwister() { Seed(); }

void MersenneTwister::Initialize(uint32_t seed) {
  state[0] = seed;
  for (int i = 1; i < kN; ++i)
    state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + static_cast<uint32_t>(i);
  // left 0 makes the first NextUInt32 call Reload before it reads a word.
  next = 0;
  left = 0;
}

void MersenneTwister::Reload() {
  // In place and in order: from index 227 on the renewed lower words are used.
  for (int k = 0; k < kN; ++k)
    state[k] = Twist(state[k], state[(k + 1) % kN], state[(k + kM) % kN]);
  next = 0;
  left = kN;
}

uint32_t MersenneTwister::Hash(int64_t time, uint32_t clock) {
  uint32_t h1 = 0, h2 = 0;
  const uint64_t t = static_cast<uint64_t>(time);
  // Folds the eight bytes of the time, lowest first, into one word in base 257; the clock's four
  // bytes go the same way into h2.
  for (int i = 0; i < 8; ++i) h1 = h1 * 257u + static_cast<uint8_t>(t >> (8 * i));
  for (int i = 0; i < 4; ++i) h2 = h2 * 257u + static_cast<uint8_t>(clock >> (8 * i));
  // Adding the shared counter makes two calls with the same time and clock give different seeds.
  return (h1 + hashCounter.fetch_add(1)) ^ h2;
}

void MersenneTwister::SeedByArray(const uint32_t* key, int length) {
  static const uint32_t zero = 0;
  // A null key or a length of 0 or less is mixed in as a key of the single word 0.
  if (!key || length <= 0) {
    key = &zero;
    length = 1;
  }
  Initialize(19650218u);
  int i = 1, j = 0;
  // Runs max(624, length) times, so a one-word key is mixed in 624 times and a key longer than the
  // state has every word used.
  for (int k = kN > length ? kN : length; k > 0; --k) {
    state[i] = (state[i] ^ ((state[i - 1] ^ (state[i - 1] >> 30)) * 1664525u)) + key[j] +
               static_cast<uint32_t>(j);
    ++i;
    ++j;
    if (i >= kN) {
      // When i wraps, index 0 takes a copy of the last word instead of being mixed itself.
      state[0] = state[kN - 1];
      i = 1;
    }
    if (j >= length) j = 0;
  }
  for (int k = kN - 1; k > 0; --k) {
    state[i] = (state[i] ^ ((state[i - 1] ^ (state[i - 1] >> 30)) * 1566083941u)) -
               static_cast<uint32_t>(i);
    ++i;
    if (i >= kN) {
      state[0] = state[kN - 1];
      i = 1;
    }
  }
  // The old state[0] adds only its top bit to the next Reload, so setting that bit keeps the state
  // from being all zero.
  state[0] = 0x80000000u;
  Reload();
}

void MersenneTwister::Seed() {
  if (FILE* f = std::fopen("/dev/urandom", "rbe")) {
    uint32_t words[kN];
    int read = 0;
    while (read < kN && std::fread(&words[read], 4, 1, f) == 1) ++read;
    std::fclose(f);
    if (read == kN) {
      SeedByArray(words, kN);
      return;
    }
  }
  Initialize(Hash(static_cast<int64_t>(std::time(nullptr)), static_cast<uint32_t>(std::clock())));
  // The clock path reloads at once, so left starts at 624.
  Reload();
}

uint32_t MersenneTwister::NextUInt32() {
  if (left == 0) Reload();
  --left;
  uint32_t s = state[next++];
  s ^= s >> 11;
  s ^= (s << 7) & 0x9d2c5680u;
  s ^= (s << 15) & 0xefc60000u;
  return s ^ (s >> 18);
}

// Word 0 gives 0.5/2^32 and word 2^32-1 gives (2^32-0.5)/2^32, so neither end reaches 0 or 1.
double MersenneTwister::NextReal() { return (NextUInt32() + 0.5) * (1.0 / 4294967296.0); }

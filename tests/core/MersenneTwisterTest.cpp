/*
 * Checks MersenneTwister against std::mt19937, whose outputs the standard fixes, for one seed
 * across several state reloads. Also covers the published outputs for array seeding, an empty key,
 * the scaling in NextReal, and that clock hashing and default construction give differing streams.
 * Initialize can be followed by an explicit Reload, or NextUInt32 reloads on first use.
 */
#include <gtest/gtest.h>

#include <random>

#include "core/MersenneTwister.h"

TEST(MersenneTwister, SeedGivesTheReferenceSequence) {
  MersenneTwister mt;
  mt.Initialize(5489);
  // Reload is called explicitly here; the next test shows that NextUInt32 reloads by itself after
  // Initialize.
  mt.Reload();
  std::mt19937 reference(5489);  // the standard fixes MT19937's outputs
  EXPECT_EQ(mt.NextUInt32(), 3499211612u);
  // Advances the reference past the value just checked, so both streams stay aligned.
  reference();
  // well past the 625th word, so several reloads are covered
  for (int i = 1; i < 2000; ++i) ASSERT_EQ(mt.NextUInt32(), reference()) << i;
}

TEST(MersenneTwister, InitializeAloneReloadsOnFirstUse) {
  MersenneTwister mt;
  mt.Initialize(5489);
  EXPECT_EQ(mt.NextUInt32(), 3499211612u);
}

TEST(MersenneTwister, SeedByArrayGivesThePublishedOutputs) {
  const uint32_t key[] = {0x123, 0x234, 0x345, 0x456};
  MersenneTwister mt;
  mt.SeedByArray(key, 4);
  const uint32_t expected[] = {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u};
  for (uint32_t e : expected) EXPECT_EQ(mt.NextUInt32(), e);
}

TEST(MersenneTwister, SeedByArrayWithoutKeyIsSafe) {
  MersenneTwister a, b;
  // A null key of length 0 must behave like a one-word key of 0 and give the same stream.
  a.SeedByArray(nullptr, 0);
  const uint32_t zero = 0;
  b.SeedByArray(&zero, 1);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.NextUInt32(), b.NextUInt32());
}

TEST(MersenneTwister, NextRealIsTheWordScaledIntoTheOpenInterval) {
  MersenneTwister words, reals;
  words.Initialize(42);
  reals.Initialize(42);
  for (int i = 0; i < 1000; ++i) {
    const double r = reals.NextReal();
    // Each real is (word + 0.5) / 2^32. Word 0 gives about 1.16e-10 and the largest word about 1 -
    // 1.16e-10, so 0 and 1 are never reached.
    EXPECT_EQ(r, (words.NextUInt32() + 0.5) / 4294967296.0);
    EXPECT_GT(r, 0.0);
    EXPECT_LT(r, 1.0);
  }
}

TEST(MersenneTwister, ClockSeedsDifferWithinOneTick) {
  const uint32_t a = MersenneTwister::Hash(1700000000, 1234);
  const uint32_t b = MersenneTwister::Hash(1700000000, 1234);
  // Two calls with the same time and the same second argument must still give different seeds.
  EXPECT_NE(a, b);
  MersenneTwister x, y;
  x.Initialize(a);
  y.Initialize(b);
  EXPECT_NE(x.NextUInt32(), y.NextUInt32());
}

TEST(MersenneTwister, DefaultSeedingGivesDifferentGenerators) {
  MersenneTwister a, b;
  int same = 0;
  // Some equal words by chance are allowed; only eight equal words out of eight fails.
  for (int i = 0; i < 8; ++i) same += a.NextUInt32() == b.NextUInt32();
  EXPECT_LT(same, 8);
}

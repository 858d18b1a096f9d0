/*
 * Exercises SortedArray and Array of long: ordered inserts that refuse duplicates, lookup and
 * removal, growth to cover an index, Clear that drops capacity to 0, and growth that fails under
 * FailingMemory with a CriticalException while stored values stay.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "core/Array.h"
#include "core/SortedArray.h"
#include "tests/core/ContainerTestSupport.h"

TEST(SortedArray, InsertKeepsSignedOrderAndRefusesEqualValues) {
  SortedArray<long> a(2);
  struct Step { long value; int position; };
  // Each pair is a value and the index Insert should report: 100 lands at 2 after -3 and 5, 0 at 1
  // between them, a second 5 gets -1 and is not stored, and five values outgrow the starting
  // capacity of 2.
  const Step steps[] = {{5, 0}, {-3, 0}, {100, 2}, {0, 1}, {5, -1}, {LONG_MIN, 0}};
  for (const auto& s : steps) EXPECT_EQ(a.Insert(s.value), s.position) << s.value;
  std::vector<long> values;
  for (int i = 0; i < a.GetCount(); ++i) values.push_back(*a.GetAt(i));
  EXPECT_EQ(values, (std::vector<long>{LONG_MIN, -3, 0, 5, 100}));
}

TEST(SortedArray, FindAndRemove) {
  SortedArray<long> a(256);
  for (long v : {10L, 20L, 30L}) a.Insert(v);
  EXPECT_EQ(a.Find(20), 1);
  EXPECT_EQ(a.Find(25), -1);
  EXPECT_FALSE(a.Remove(25));
  EXPECT_EQ(a.GetCount(), 3);
  EXPECT_TRUE(a.Remove(10));
  EXPECT_EQ(a.GetCount(), 2);
  EXPECT_EQ(*a.GetAt(0), 20);
  a.Clear();
  EXPECT_EQ(a.GetCount(), 0);
  EXPECT_EQ(a.GetCapacity(), 0);
  EXPECT_EQ(a.Insert(1), 0);
}

TEST(SortedArray, FailedGrowthThrowsCriticalAndKeepsContent) {
  FailingMemory::allowed = 1;
  SortedArray<long, SortedKey<long>, FailingMemory> a(1);
  a.Insert(7);
  // With capacity 1 the second value needs more storage, and the failed growth must leave 7 in
  // place.
  EXPECT_THROW(a.Insert(8), CriticalException);
  EXPECT_EQ(a.GetCount(), 1);
  EXPECT_EQ(*a.GetAt(0), 7);
}

TEST(Array, SetAtGrowsToCoverIndex) {
  struct Case { int index; int capacity; };
  // Capacity becomes the smallest multiple of the initial 256 above the index: index 700 needs 701
  // slots, giving 768, not a doubling to 1024.
  const Case cases[] = {{0, 256}, {255, 256}, {256, 512}, {700, 768}};
  for (const auto& c : cases) {
    Array<long> a(256);
    a.SetAt(c.index, 42);
    EXPECT_EQ(a.GetCapacity(), c.capacity) << c.index;
    EXPECT_EQ(a.GetAt(c.index), 42);
    a.GetAt(c.index) += 1;
    EXPECT_EQ(a.GetAt(c.index), 43);
  }
}

TEST(Array, GrowthKeepsValuesAndClearFreesStorage) {
  Array<long> a(4);
  for (int i = 0; i < 10; ++i) a.SetAt(i, i * i);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.GetAt(i), i * i);
  a.Clear();
  EXPECT_EQ(a.GetCapacity(), 0);
}

TEST(Array, FailedGrowthThrowsCritical) {
  FailingMemory::allowed = 1;
  Array<long, FailingMemory> a(4);
  a.SetAt(3, 9);
  EXPECT_THROW(a.SetAt(4, 1), CriticalException);
  EXPECT_EQ(a.GetCapacity(), 4);
  EXPECT_EQ(a.GetAt(3), 9);
  EXPECT_THROW(a.SetAt(INT_MAX, 1), CriticalException);  // beyond the int range: no allocation
}

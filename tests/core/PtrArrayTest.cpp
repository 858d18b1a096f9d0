/*
 * Checks PtrArray, a growable array of pointers that may own its elements, and ExtPtrArray, which
 * adds Find and Remove by pointed-to value. The tests cover growth in steps of the constructor
 * argument, SetAt beyond the count, removal with and without ownership, and failed allocation.
 * FailingMemory from the support header makes growth fail with CriticalException while the content
 * stays intact.
 */
#include <gtest/gtest.h>

#include <climits>

#include "core/ExtPtrArray.h"
#include "core/PtrArray.h"
#include "tests/core/ContainerTestSupport.h"

TEST(PtrArray, AddGrowsByStepAndNewSlotsReadNull) {
  // With step 4, the fifth Add grows the capacity from 4 to 8, and the slots past the count read
  // null.
  PtrArray<int> a(4);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a.Add(new int(i)), i);
  EXPECT_EQ(a.GetCount(), 5);
  EXPECT_EQ(a.GetCapacity(), 8);
  for (int i = 5; i < 8; ++i) EXPECT_EQ(a.GetAt(i), nullptr);
  EXPECT_EQ(*a.GetAt(4), 4);
}

TEST(PtrArray, SetAtGrowsToCoverIndex) {
  struct Case { int index; int capacity; };
  // The cases fit the capacity being index + 1024 rounded up to a multiple of 1024: index 1023
  // gives 2047, which rounds to 2048, and index 1025 gives 2049, which rounds to 3072.
  const Case cases[] = {{0, 1024}, {1023, 2048}, {1024, 2048}, {1025, 3072}};
  for (const auto& c : cases) {
    PtrArray<int> a(1024);
    a.SetAt(c.index, new int(7));
    EXPECT_EQ(a.GetCapacity(), c.capacity) << c.index;
    EXPECT_EQ(a.GetCount(), 1);
    EXPECT_EQ(*a.GetAt(c.index), 7);
    if (c.index != 0) {
      EXPECT_EQ(a.GetAt(0), nullptr);
    }
  }  // the destructor finds the element beyond count (ASan would report a leak)
}

TEST(PtrArray, SetAtOverOccupiedSlotKeepsCountAndOldElement) {
  int deleted = 0;
  Item* old = new Item("old", &deleted);
  PtrArray<Item> a(4);
  a.Add(old);
  // SetAt on an occupied slot replaces the pointer without deleting the old one or counting a new
  // element, so the test deletes old itself.
  a.SetAt(0, new Item("new", &deleted));
  EXPECT_EQ(a.GetCount(), 1);
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(a.GetAt(0)->name, "new");
  delete old;
}

TEST(PtrArray, RemoveAtDeletesOnlyWhenOwner) {
  int deleted = 0;
  PtrArray<Item> a(2);
  for (const char* n : {"a", "b", "c"}) a.Add(new Item(n, &deleted));
  // RemoveAt shifts later elements down and, while the array owns them, deletes the removed one.
  EXPECT_TRUE(a.RemoveAt(0));
  EXPECT_EQ(deleted, 1);
  ASSERT_EQ(a.GetCount(), 2);
  EXPECT_EQ(a.GetAt(0)->name, "b");
  EXPECT_EQ(a.GetAt(1)->name, "c");

  // With ownership off, the removed pointer stays alive, and the test deletes it after ownership
  // is turned back on.
  a.SetOwner(false);
  Item* moved = a.GetAt(1);
  a.RemoveAt(1);
  EXPECT_EQ(deleted, 1);
  a.SetOwner(true);
  delete moved;
  EXPECT_EQ(deleted, 2);
  // Swapping a slot with itself must leave it intact. Clear then deletes the last owned element
  // and frees the storage, so the capacity drops to 0.
  a.Swap(0, 0);
  a.Clear();
  EXPECT_EQ(deleted, 3);
  EXPECT_EQ(a.GetCount(), 0);
  EXPECT_EQ(a.GetCapacity(), 0);
}

TEST(PtrArray, ClearOfNonOwnerFreesOnlyStorage) {
  int deleted = 0;
  Item keep("x", &deleted);
  PtrArray<Item> a(4);
  // A non-owning array never deletes keep, which lives on the stack.
  a.SetOwner(false);
  a.Add(&keep);
  a.Clear();
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(a.GetCapacity(), 0);
}

TEST(PtrArray, SwapExchangesSlots) {
  PtrArray<int> a(4);
  a.Add(new int(1));
  a.Add(new int(2));
  a.Swap(0, 1);
  EXPECT_EQ(*a.GetAt(0), 2);
  EXPECT_EQ(*a.GetAt(1), 1);
}

TEST(PtrArray, FailedGrowthThrowsCriticalAndKeepsContent) {
  // One allocation is allowed: the growth to capacity 2 succeeds, and the growth needed by the
  // third Add throws.
  FailingMemory::allowed = 1;
  PtrArray<int, FailingMemory> a(2);
  a.Add(new int(1));
  a.Add(new int(2));
  int* extra = new int(3);
  try {
    a.Add(extra);
    FAIL() << "no exception";
  } catch (const CriticalException& e) {
    EXPECT_EQ(e.code, ERR_OUT_OF_MEMORY);
  }
  // SetAt beyond the capacity fails the same way. After both failures the count, capacity and
  // elements are unchanged, and extra still belongs to the test.
  EXPECT_THROW(a.SetAt(5, extra), CriticalException);
  EXPECT_EQ(a.GetCount(), 2);
  EXPECT_EQ(a.GetCapacity(), 2);
  EXPECT_EQ(*a.GetAt(1), 2);
  delete extra;
}

TEST(PtrArray, IndexBeyondIntRangeIsRefusedWithoutAllocating) {
  FailingMemory::allowed = 1000;
  PtrArray<int, FailingMemory> a(1024);
  // An index whose rounded capacity would pass INT_MAX is refused before any allocation, as the
  // unchanged allowed count of 1000 shows.
  EXPECT_THROW(a.SetAt(INT_MAX - 1, nullptr), CriticalException);
  EXPECT_EQ(FailingMemory::allowed, 1000);
  EXPECT_EQ(a.GetCapacity(), 0);
}

TEST(ExtPtrArray, FindIsCaseSensitiveAndReturnsFirstEqual) {
  ExtPtrArray<std::string> a(1024);
  for (const char* s : {"A", "b", "a", "a"}) a.Add(new std::string(s));
  const std::string lower = "a", upper = "A", absent = "c", longer = "aa";
  // Find compares the pointed-to strings, not the pointers, and returns the first match: "a" is at
  // 2, although 3 also holds "a".
  EXPECT_EQ(a.Find(&lower), 2);
  EXPECT_EQ(a.Find(&upper), 0);
  EXPECT_EQ(a.Find(&absent), -1);
  EXPECT_EQ(a.Find(&longer), -1);
  EXPECT_FALSE(a.Remove(&absent));
  EXPECT_EQ(a.GetCount(), 4);
  // Remove takes only the first match, so the other "a" moves from 3 to 2 and is found there.
  EXPECT_TRUE(a.Remove(&lower));
  EXPECT_EQ(a.GetCount(), 3);
  EXPECT_EQ(a.Find(&lower), 2);
}

TEST(ExtPtrArray, SetAtAndFindSkipEmptySlots) {
  ExtPtrArray<std::string> a(4);
  // With step 4, index 3 grows the capacity to 8, but the count is only 1.
  a.SetAt(3, new std::string("x"));
  const std::string x = "x";
  // count is 1, so a search from 0 to count - 1 meets only the empty slot 0
  EXPECT_EQ(a.Find(&x), -1);
  EXPECT_EQ(a.GetCount(), 1);
  EXPECT_EQ(a.GetCapacity(), 8);
}

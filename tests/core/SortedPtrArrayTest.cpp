/*
 * Tests SortedPtrArray, a list of pointers kept in key order that may own and delete its elements.
 * The tests cover sorted insert, search by element or key, removal, replacement, unsorted Append
 * followed by SortUnique, and failed growth. Items are built with a shared counter so each test
 * can see when the array deleted an element and when ownership stayed with the caller.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/SortedPtrArray.h"
#include "tests/core/ContainerTestSupport.h"
#include "util/Ascii.h"

namespace {
std::vector<std::string> Names(const SortedPtrArray<std::string>& a) {
  std::vector<std::string> out;
  for (int i = 0; i < a.GetCount(); ++i) out.push_back(*a.GetAt(i));
  return out;
}
}  // namespace

// Insert returns the slot the pointer lands in: a goes before m at 0, z after both at 2, n between
// m and z at 2, and the empty string before everything at 0; starting at capacity 2, the array
// must grow along the way.
TEST(SortedPtrArray, InsertReturnsSortedPosition) {
  SortedPtrArray<std::string> a(2);
  struct Step { const char* text; int position; };
  const Step steps[] = {{"m", 0}, {"a", 0}, {"z", 2}, {"n", 2}, {"b", 1}, {"ma", 3}, {"", 0}};
  for (const auto& s : steps) EXPECT_EQ(a.Insert(new std::string(s.text)), s.position) << s.text;
  EXPECT_EQ(Names(a), (std::vector<std::string>{"", "a", "b", "m", "ma", "n", "z"}));
  EXPECT_TRUE(a.IsSorted());
}

// A key already present makes Insert return -1 without deleting, so the caller still owns twin and
// frees it itself.
TEST(SortedPtrArray, EqualKeyIsRefusedAndStaysWithCaller) {
  int deleted = 0;
  SortedPtrArray<Item> a(1);
  a.Insert(new Item("x", &deleted));
  Item* twin = new Item("x", &deleted);
  EXPECT_EQ(a.Insert(twin), -1);
  EXPECT_EQ(a.GetCount(), 1);
  EXPECT_EQ(deleted, 0);
  EXPECT_NE(a.GetAt(0), twin);
  // the growth test comes before the search, even for a refused key
  EXPECT_EQ(a.GetCapacity(), 2);
  delete twin;
}

// The default order compares bytes as unsigned with a prefix first: Z before a, a before ab, and
// bytes above 0x7F after z.
TEST(SortedPtrArray, BytesCompareUnsignedAndShorterFirst) {
  SortedPtrArray<std::string> a(8);
  for (const char* s : {"\xc3\xa9t\xc3\xa9", "z", "Z", "ab", "a"}) a.Insert(new std::string(s));
  EXPECT_EQ(Names(a), (std::vector<std::string>{"Z", "a", "ab", "z", "\xc3\xa9t\xc3\xa9"}));
}

// With a case-blind comparer ROCK equals Rock, so Insert refuses it and Find returns Rock's slot;
// other lives on the stack and is never owned by the array.
TEST(SortedPtrArray, CaseInsensitiveKeyRefusesOtherCase) {
  struct NoCase {
    static int Compare(const std::string& a, const std::string& b) { return CompareNoCaseAscii(a, b); }
  };
  SortedPtrArray<std::string, NoCase> a(4);
  EXPECT_EQ(a.Insert(new std::string("Rock")), 0);
  std::string other("ROCK");
  EXPECT_EQ(a.Insert(&other), -1);
  EXPECT_EQ(a.Find(&other), 0);
}

// Find, FindKey and Remove go by key, not pointer, so the separate probe finds and removes the
// stored b. Replace deletes the old element unless the new one is the same pointer.
TEST(SortedPtrArray, FindRemoveAndReplace) {
  int deleted = 0;
  SortedPtrArray<Item> a(4);
  for (const char* n : {"c", "a", "b"}) a.Insert(new Item(n, &deleted));
  Item probe("b", nullptr), absent("d", nullptr);
  EXPECT_EQ(a.Find(&probe), 1);
  EXPECT_EQ(a.FindKey(std::string("c")), 2);
  EXPECT_EQ(a.Find(&absent), -1);
  EXPECT_FALSE(a.Remove(&absent));
  EXPECT_EQ(a.GetCount(), 3);

  a.Replace(1, new Item("b", &deleted));
  EXPECT_EQ(deleted, 1);
  a.Replace(1, a.GetAt(1));  // the same element again is not deleted
  EXPECT_EQ(deleted, 1);

  // The stored b is deleted, not probe, bringing the count to 2.
  EXPECT_TRUE(a.Remove(&probe));
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(a.GetCount(), 2);
  EXPECT_EQ(a.GetAt(1)->name, "c");

  a.SetOwner(false);
  Item* moved = a.GetAt(0);
  // With ownership off, RemoveAt leaves the element to the caller, so nothing is deleted until
  // moved is freed by hand.
  a.RemoveAt(0);
  EXPECT_EQ(deleted, 2);
  a.SetOwner(true);
  delete moved;
}

TEST(SortedPtrArray, ConstStringsAsDirectoriesHold) {
  SortedPtrArray<const std::string> dirs(1024);
  const std::string* music = new const std::string("/music");
  EXPECT_EQ(dirs.Insert(music), 0);
  EXPECT_EQ(dirs.Insert(new const std::string("/a")), 0);
  // The second insert at slot 0 pushed /music to slot 1.
  EXPECT_EQ(dirs.Find(music), 1);
}

// Append adds without sorting. SortUnique then sorts and keeps, for each key, the element appended
// first, handing each later equal one to the callback instead of deleting it. 3,000 items over
// 1,000 keys leave 1,000 and report 2,000 removed.
TEST(SortedPtrArray, SortUniqueKeepsFirstOfEachKeyInAppendOrder) {
  int deleted = 0;
  std::vector<Item*> dropped;
  SortedPtrArray<Item> a(1024);
  std::vector<std::string> keys;
  for (int i = 0; i < 3000; ++i) keys.push_back("k" + std::to_string(i % 1000));
  std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
  std::vector<Item*> firstOfKey(1000, nullptr);
  for (const auto& k : keys) {
    Item* item = new Item(k, &deleted);
    const int n = std::stoi(k.substr(1));
    if (!firstOfKey[n]) firstOfKey[n] = item;
    a.Append(item);
  }
  EXPECT_FALSE(a.IsSorted());
  const int removed = a.SortUnique([&](Item* kept, Item* extra) {
    EXPECT_EQ(kept->name, extra->name);
    dropped.push_back(extra);
  });
  EXPECT_EQ(removed, 2000);
  EXPECT_EQ(a.GetCount(), 1000);
  EXPECT_TRUE(a.IsSorted());
  for (int i = 0; i < a.GetCount(); ++i) {
    Item* item = a.GetAt(i);
    EXPECT_EQ(item, firstOfKey[std::stoi(item->name.substr(1))]);
  }
  EXPECT_EQ(deleted, 0);
  // Extras given to the callback belong to the test, which frees them.
  for (Item* d : dropped) delete d;
  Item probe("k500", nullptr);
  EXPECT_GE(a.Find(&probe), 0);
}

// Without a callback an owning array deletes the extras itself: one b and one a, so 2 deleted and
// 3 left.
TEST(SortedPtrArray, SortUniqueWithoutCallbackDeletesWhileOwner) {
  int deleted = 0;
  SortedPtrArray<Item> a(4);
  for (const char* n : {"b", "a", "b", "a", "c"}) a.Append(new Item(n, &deleted));
  EXPECT_EQ(a.SortUnique(), 2);
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(a.GetCount(), 3);
  EXPECT_TRUE(a.IsSorted());
}

// With one allocation allowed the array stays at capacity 2. Once it is full, Insert and Append
// both throw CriticalException and leave the two elements and the capacity as they were.
TEST(SortedPtrArray, FailedGrowthThrowsCriticalAndKeepsContent) {
  FailingMemory::allowed = 1;
  SortedPtrArray<std::string, SortedKey<std::string>, FailingMemory> a(2);
  a.Insert(new std::string("b"));
  a.Append(new std::string("d"));
  std::string c("c");
  EXPECT_THROW(a.Insert(&c), CriticalException);
  EXPECT_THROW(a.Append(&c), CriticalException);
  ASSERT_EQ(a.GetCount(), 2);
  EXPECT_EQ(*a.GetAt(0), "b");
  EXPECT_EQ(*a.GetAt(1), "d");
  EXPECT_EQ(a.GetCapacity(), 2);
}

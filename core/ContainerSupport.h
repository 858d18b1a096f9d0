#pragma once
// Storage helpers shared by the container templates: malloc/realloc storage and
// overflow-checked growth. Every failed growth is reported as CriticalException.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/Exception.h"

// The default storage of the containers. A test may pass its own policy with the same two
// functions to make growth fail on demand.
struct MallocMemory {
  static void* Resize(void* block, std::size_t bytes) { return std::realloc(block, bytes); }
  static void Release(void* block) { std::free(block); }
};

namespace container_detail {

// Reallocates items to newCapacity elements; on any failure throws and leaves items untouched.
template <class Mem, class E>
E* Regrow(E* items, long long newCapacity) {
  if (newCapacity <= 0 || newCapacity > INT_MAX ||
      static_cast<unsigned long long>(newCapacity) > SIZE_MAX / sizeof(E))
    throw CriticalException(ERR_OUT_OF_MEMORY);
  void* block = Mem::Resize(items, static_cast<std::size_t>(newCapacity) * sizeof(E));
  if (!block) throw CriticalException(ERR_OUT_OF_MEMORY);
  return static_cast<E*>(block);
}

// A grow step below 1 would never make room; treat it as 1.
inline int ValidStep(int growStep) { return growStep < 1 ? 1 : growStep; }

// Growth by index: whole steps up to and past the index (step 1024: index 1023 and 1024 give
// 2048, index 1025 gives 3072).
inline long long CapacityCovering(int index, int growStep) {
  long long capacity = static_cast<long long>(growStep) * (index / growStep + 1);
  if (index % growStep != 0) capacity += growStep;
  return capacity;
}

// Binary search over count sorted elements; compare(element) is negative, zero or positive as
// the element sorts before, with or after the key. The index of the equal element, or -1 with
// *position set to where the key belongs.
template <class E, class Compare>
int BinarySearch(const E* items, int count, Compare compare, int* position = nullptr) {
  int lo = 0, hi = count - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const int r = compare(items[mid]);
    if (r == 0) return mid;
    if (r < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  if (position) *position = lo;
  return -1;
}

// Moves the elements from index on up one place (the slot at count must exist).
template <class E>
void OpenGap(E* items, int count, int index) {
  std::memmove(static_cast<void*>(items + index + 1), items + index, sizeof(E) * (count - index));
}

// Moves the elements after index down one place.
template <class E>
void CloseGap(E* items, int count, int index) {
  std::memmove(static_cast<void*>(items + index), items + index + 1, sizeof(E) * (count - index - 1));
}

// The pointer arrays' common parts.
template <class Mem, class T>
void GrowNulled(T**& items, int& capacity, long long newCapacity) {
  items = Regrow<Mem>(items, newCapacity);
  for (long long i = capacity; i < newCapacity; ++i) items[i] = nullptr;
  capacity = static_cast<int>(newCapacity);
}

// Drops one element (deleting it while owner), closes the gap and empties the freed slot.
template <class T>
void RemovePointer(T** items, int& count, int index, bool owner) {
  if (owner) delete items[index];
  CloseGap(items, count, index);
  items[--count] = nullptr;
}

// Deletes the elements of the first slots slots while owner, then frees the storage.
template <class Mem, class T>
void ReleasePointers(T**& items, int& count, int& capacity, int slots, bool owner) {
  if (owner)
    for (int i = 0; i < slots; ++i) delete items[i];
  Mem::Release(items);
  items = nullptr;
  count = 0;
  capacity = 0;
}

}  // namespace container_detail

/*
 * Values sit side by side in one buffer from Mem, grown growStep slots at a time and kept in
 * Key::Compare order. Find and Insert binary-search the buffer, and Insert and Remove shift the
 * tail to open or close a slot. Clear returns the whole buffer, and the next Insert grows it again
 * from zero.
 */
#pragma once
// A sorted array of plain values, refusing equal values.
#include <type_traits>

#include "core/ContainerSupport.h"
#include "core/SortedKey.h"

template <class T, class Key = SortedKey<T>, class Mem = MallocMemory>
class SortedArray {
  static_assert(std::is_trivially_copyable_v<T>, "SortedArray moves its values as bytes");

public:
  explicit SortedArray(int growStep) : growStep(container_detail::ValidStep(growStep)) {}
  SortedArray(const SortedArray&) = delete;
  SortedArray& operator=(const SortedArray&) = delete;
  // Called from here, Clear is this class's own, not a derived override.
  virtual ~SortedArray() { Clear(); }

  // Sorted insert; the position, or -1 when the value is present.
  virtual int Insert(T value) {
    // Growth comes before the duplicate test, so a refused value can still leave the buffer one
    // step larger.
    if (count == capacity) {
      // The sum is formed in long long so it cannot overflow int on its way to Regrow.
      items = container_detail::Regrow<Mem>(items, static_cast<long long>(capacity) + growStep);
      capacity += growStep;
    }
    int position = 0;
    if (container_detail::BinarySearch(items, count, [&value](const T& e) { return Key::Compare(e, value); },
                                       &position) >= 0)
      return -1;
    container_detail::OpenGap(items, count, position);
    items[position] = value;
    ++count;
    return position;
  }

  virtual int GetCount() const { return count; }
  virtual T* GetAt(int index) const { return items + index; }

  // Binary search: the value's index, or -1.
  virtual int Find(T value) const {
    return container_detail::BinarySearch(items, count, [&value](const T& e) { return Key::Compare(e, value); });
  }

  virtual bool Remove(T value) {
    const int index = Find(value);
    if (index < 0) return false;
    container_detail::CloseGap(items, count, index);
    --count;
    return true;
  }

  virtual void Clear() {
    Mem::Release(items);
    items = nullptr;
    count = 0;
    capacity = 0;
  }

  int GetCapacity() const { return capacity; }

protected:
  int count = 0;
  T* items = nullptr;
  int capacity = 0;
  int growStep;
};

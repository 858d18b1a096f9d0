#pragma once
// A sorted array of plain values, refusing equal values.
#include <cstring>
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
  virtual ~SortedArray() { Clear(); }

  // Sorted insert; the position, or -1 when the value is present.
  virtual int Insert(T value) {
    if (count == capacity) {
      items = container_detail::Regrow<Mem>(items, static_cast<long long>(capacity) + growStep);
      capacity += growStep;
    }
    int lo = 0, hi = count - 1, mid = 0, r = 0;
    while (lo <= hi) {
      mid = (lo + hi) / 2;
      r = Key::Compare(items[mid], value);
      if (r == 0) return -1;
      if (r < 0)
        lo = mid + 1;
      else
        hi = mid - 1;
    }
    const int position = count == 0 ? 0 : (r < 0 ? mid + 1 : mid);
    std::memmove(items + position + 1, items + position, sizeof(T) * (count - position));
    items[position] = value;
    ++count;
    return position;
  }

  virtual int GetCount() const { return count; }
  virtual T* GetAt(int index) const { return items + index; }

  // Binary search: the value's index, or -1.
  virtual int Find(T value) const {
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
      const int mid = (lo + hi) / 2;
      const int r = Key::Compare(items[mid], value);
      if (r == 0) return mid;
      if (r < 0)
        lo = mid + 1;
      else
        hi = mid - 1;
    }
    return -1;
  }

  virtual bool Remove(T value) {
    const int index = Find(value);
    if (index < 0) return false;
    std::memmove(items + index, items + index + 1, sizeof(T) * (count - index - 1));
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

#pragma once
// An array of plain values without a count: SetAt grows it to cover any index, and the caller
// keeps track of which indexes are in use.
#include <type_traits>

#include "core/ContainerSupport.h"

template <class T, class Mem = MallocMemory>
class Array {
  static_assert(std::is_trivially_copyable_v<T>, "Array moves its values as bytes");

public:
  explicit Array(int growStep) : growStep(container_detail::ValidStep(growStep)) {}
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;
  virtual ~Array() { Clear(); }

  virtual T& GetAt(int index) { return items[index]; }

  virtual void SetAt(int index, T value) {
    if (index >= capacity) {
      const long long newCapacity = static_cast<long long>(growStep) * (index / growStep + 1);
      items = container_detail::Regrow<Mem>(items, newCapacity);
      // Zeroed so that a slot read before it is set holds 0 rather than leftover bytes.
      for (int i = capacity; i < newCapacity; ++i) items[i] = T();
      capacity = static_cast<int>(newCapacity);
    }
    items[index] = value;
  }

  virtual void Clear() {
    Mem::Release(items);
    items = nullptr;
    capacity = 0;
  }

  int GetCapacity() const { return capacity; }

protected:
  T* items = nullptr;
  int capacity = 0;
  int growStep;
};

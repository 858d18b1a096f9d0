#pragma once
// Storage helpers shared by the container templates: malloc/realloc storage and
// overflow-checked growth. Every failed growth is reported as CriticalException.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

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

}  // namespace container_detail

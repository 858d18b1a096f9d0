#pragma once
// Shared pieces of the container tests: an element that counts its deletions and a storage
// policy that fails on demand.
#include <cstdlib>
#include <string>

#include "core/SortedKey.h"

struct Item {
  Item(std::string name, int* deleted) : name(std::move(name)), deleted(deleted) {}
  ~Item() {
    if (deleted) ++*deleted;
  }
  std::string name;
  int* deleted;
};

template <>
struct SortedKey<Item> {
  static int Compare(const Item& a, const Item& b) { return CompareBytes(a.name, b.name); }
  static int Compare(const Item& a, const std::string& name) { return CompareBytes(a.name, name); }
};

// Lets `allowed` reallocations succeed, then fails every one.
struct FailingMemory {
  static inline int allowed = 0;
  static void* Resize(void* block, std::size_t bytes) {
    if (allowed <= 0) return nullptr;
    --allowed;
    return std::realloc(block, bytes);
  }
  static void Release(void* block) { std::free(block); }
};

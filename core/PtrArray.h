#pragma once
// An array of element pointers that grows by a fixed step and, while it is the owner, deletes
// every element it drops.
#include <cstring>

#include "core/ContainerSupport.h"

template <class T, class Mem = MallocMemory>
class PtrArray {
public:
  explicit PtrArray(int growStep) : growStep(container_detail::ValidStep(growStep)) {}
  PtrArray(const PtrArray&) = delete;
  PtrArray& operator=(const PtrArray&) = delete;
  virtual ~PtrArray() { Clear(); }

  // Appends; returns the new element's index.
  virtual int Add(T* element) {
    if (count == capacity) GrowTo(static_cast<long long>(capacity) + growStep);
    items[count] = element;
    return count++;
  }

  // Stores at any index, growing to cover it. The previous element is overwritten, not deleted;
  // count rises only when an empty slot gets an element.
  virtual void SetAt(int index, T* element) {
    if (index >= capacity) {
      long long newCapacity = static_cast<long long>(growStep) * (index / growStep + 1);
      if (index % growStep != 0) newCapacity += growStep;
      GrowTo(newCapacity);
    }
    if (items[index] == nullptr && element != nullptr) ++count;
    items[index] = element;
  }

  virtual int GetCount() const { return count; }
  virtual T* GetAt(int index) const { return items[index]; }

  // Drops the element (deleting it while owner) and closes the gap.
  virtual bool RemoveAt(int index) {
    if (owner) delete items[index];
    std::memmove(items + index, items + index + 1, sizeof(T*) * (count - index - 1));
    items[--count] = nullptr;
    return true;
  }

  virtual void Swap(int a, int b) {
    T* t = items[a];
    items[a] = items[b];
    items[b] = t;
  }

  virtual void SetOwner(bool own) { owner = own; }

  // Deletes every element while owner (SetAt may have left some beyond count), frees the storage.
  virtual void Clear() {
    if (owner)
      for (int i = 0; i < capacity; ++i) delete items[i];
    Mem::Release(items);
    items = nullptr;
    count = 0;
    capacity = 0;
  }

  int GetCapacity() const { return capacity; }
  bool IsOwner() const { return owner; }

protected:
  // New slots read null.
  void GrowTo(long long newCapacity) {
    items = container_detail::Regrow<Mem>(items, newCapacity);
    for (int i = capacity; i < newCapacity; ++i) items[i] = nullptr;
    capacity = static_cast<int>(newCapacity);
  }

  int count = 0;
  T** items = nullptr;
  int capacity = 0;
  int growStep;
  bool owner = true;
};

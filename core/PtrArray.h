#pragma once
// An array of element pointers that grows by a fixed step and, while it is the owner, deletes
// every element it drops.

#include <memory>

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

  // The same for an owning array, which takes the element over (it is deleted if Add throws).
  int Add(std::unique_ptr<T> element) {
    const int index = Add(element.get());
    element.release();
    return index;
  }

  // Stores at any index, growing to cover it. The previous element is overwritten, not deleted;
  // count rises only when an empty slot gets an element.
  virtual void SetAt(int index, T* element) {
    if (index >= capacity) GrowTo(container_detail::CapacityCovering(index, growStep));
    if (items[index] == nullptr && element != nullptr) ++count;
    items[index] = element;
  }

  virtual int GetCount() const { return count; }
  virtual T* GetAt(int index) const { return items[index]; }

  // Drops the element (deleting it while owner) and closes the gap.
  virtual bool RemoveAt(int index) {
    container_detail::RemovePointer(items, count, index, owner);
    return true;
  }

  virtual void Swap(int a, int b) {
    T* t = items[a];
    items[a] = items[b];
    items[b] = t;
  }

  virtual void SetOwner(bool own) { owner = own; }

  // Deletes every element while owner (SetAt may have left some beyond count), frees the storage.
  virtual void Clear() { container_detail::ReleasePointers<Mem>(items, count, capacity, capacity, owner); }

  int GetCapacity() const { return capacity; }
  bool IsOwner() const { return owner; }

protected:
  // New slots read null.
  void GrowTo(long long newCapacity) { container_detail::GrowNulled<Mem>(items, capacity, newCapacity); }

  int count = 0;
  T** items = nullptr;
  int capacity = 0;
  int growStep;
  bool owner = true;
};

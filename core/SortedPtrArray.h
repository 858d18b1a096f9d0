#pragma once
// An array of element pointers kept in ascending key order, refusing equal keys. Key::Compare
// (a, b) gives the order; see SortedKey.h. While it is the owner, the array deletes every element
// it drops.
#include <algorithm>
#include <type_traits>

#include <memory>

#include "core/ContainerSupport.h"
#include "core/SortedKey.h"

template <class T, class Key = SortedKey<std::remove_const_t<T>>, class Mem = MallocMemory>
class SortedPtrArray {
public:
  explicit SortedPtrArray(int growStep) : growStep(container_detail::ValidStep(growStep)) {}
  SortedPtrArray(const SortedPtrArray&) = delete;
  SortedPtrArray& operator=(const SortedPtrArray&) = delete;
  virtual ~SortedPtrArray() { Clear(); }

  // Sorted insert; the position, or -1 when an equal key is present (the caller keeps the
  // element then).
  virtual int Insert(T* element) {
    if (count == capacity) Grow();
    int position = 0;
    if (container_detail::BinarySearch(items, count, [element](const T* e) { return Key::Compare(*e, *element); },
                                       &position) >= 0)
      return -1;
    container_detail::OpenGap(items, count, position);
    items[position] = element;
    ++count;
    return position;
  }

  // The same for an owning array, which takes the element over; a refused one is deleted.
  int Insert(std::unique_ptr<T> element) {
    const int position = Insert(element.get());
    if (position >= 0) element.release();
    return position;
  }

  // Stores at the end without looking at the order; for data known to be sorted, or for many
  // elements followed by one Sort or SortUnique.
  virtual void Append(T* element) {
    if (count == capacity) Grow();
    items[count++] = element;
  }
  // The same for an owning array, which takes the element over.
  void Append(std::unique_ptr<T> element) {
    Append(element.get());
    element.release();
  }

  virtual int GetCount() const { return count; }
  virtual T* GetAt(int index) const { return items[index]; }

  // Deletes the element in the slot while owner, then stores the new one there.
  virtual void Replace(int index, T* element) {
    if (owner && items[index] != element) delete items[index];
    items[index] = element;
  }
  void Replace(int index, std::unique_ptr<T> element) { Replace(index, element.release()); }

  // Binary search for the probe's key: its index, or -1.
  virtual int Find(const T* probe) const { return FindKey(*probe); }

  // Drops the element (deleting it while owner) and closes the gap.
  virtual bool RemoveAt(int index) {
    container_detail::RemovePointer(items, count, index, owner);
    return true;
  }

  virtual bool Remove(const T* probe) {
    const int index = Find(probe);
    if (index < 0) return false;
    return RemoveAt(index);
  }

  virtual void SetOwner(bool own) { owner = own; }

  virtual void Clear() { container_detail::ReleasePointers<Mem>(items, count, capacity, count, owner); }

  // Binary search by anything Key::Compare(element, key) accepts (e.g. a name, with no probe
  // element to build).
  template <class K>
  int FindKey(const K& key) const {
    return container_detail::BinarySearch(items, count, [&key](const T* e) { return Key::Compare(*e, key); });
  }

  // Puts appended elements in key order; elements with equal keys keep their order.
  void Sort() {
    std::stable_sort(items, items + count,
                     [](const T* a, const T* b) { return Key::Compare(*a, *b) < 0; });
  }

  // Sort, then take out every element whose key equals the one before it, keeping the first of
  // each run. drop(kept, removed) receives each removed element and takes charge of it; it must
  // not throw. Returns the number removed.
  template <class Drop>
  int SortUnique(Drop drop) {
    Sort();
    if (count < 2) return 0;
    int kept = 0;
    for (int i = 1; i < count; ++i) {
      if (Key::Compare(*items[kept], *items[i]) == 0)
        drop(items[kept], items[i]);
      else
        items[++kept] = items[i];
    }
    const int removed = count - (kept + 1);
    count = kept + 1;
    return removed;
  }

  // As above; the removed elements are deleted while owner.
  int SortUnique() {
    const bool own = owner;
    return SortUnique([own](T*, T* removed) {
      if (own) delete removed;
    });
  }

  // True when the elements are in strictly ascending key order.
  bool IsSorted() const {
    for (int i = 1; i < count; ++i)
      if (Key::Compare(*items[i - 1], *items[i]) >= 0) return false;
    return true;
  }

  int GetCapacity() const { return capacity; }
  bool IsOwner() const { return owner; }

protected:
  void Grow() {
    items = container_detail::Regrow<Mem>(items, static_cast<long long>(capacity) + growStep);
    capacity += growStep;
  }

  int count = 0;
  T** items = nullptr;
  int capacity = 0;
  int growStep;
  bool owner = true;
};

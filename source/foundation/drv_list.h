#pragma once

#include <cstdint>
#include <cstdlib>

#include "foundation/drv_exception.h"

namespace DOCDRV {

// Intrusive singly linked list of owned objects. The link lives in the
// element: by default the element's member `Next`; an element class that
// keeps its link under another name passes that member as the second
// argument. Removing an element deletes it through its (virtual) destructor.
template <class T, T* T::*Link = &T::Next>
class CTList {
 public:
  CTList() = default;
  CTList(const CTList&) = delete;
  CTList& operator=(const CTList&) = delete;
  ~CTList() { DeleteAll(); }

  T* First() const noexcept { return m_First; }
  T* Last() const noexcept { return m_Last; }
  bool IsEmpty() const noexcept { return m_First == nullptr; }

  // Appends an element the list then owns.
  void Append(T* elem) noexcept {
    elem->*Link = nullptr;
    if (!m_First) {
      m_First = m_Last = elem;
    } else {
      m_Last->*Link = elem;
      m_Last = elem;
    }
  }

  // Deletes every element from the head. The list is empty afterwards, so a
  // second call (or the destructor after an explicit clean-up) does nothing.
  void DeleteAll() noexcept {
    T* node = m_First;
    while (node) {
      T* next = node->*Link;
      delete node;
      node = next;
    }
    m_First = m_Last = nullptr;
  }

  // Removes and deletes one element of the list. Returns the element that now
  // follows the removed one (the new head when the head was removed), null when
  // the removed element was the last one or is not in the list.
  T* Delete(T* elem) noexcept {
    if (!elem || !m_First) return nullptr;
    if (elem == m_First) {
      m_First = elem->*Link;
      if (elem == m_Last) m_Last = m_First;
      delete elem;
      return m_First;
    }
    T* pred = m_First;
    while (pred && pred->*Link != elem) pred = pred->*Link;
    if (!pred) return nullptr;  // not ours: leave it alone
    if (elem == m_Last) {
      pred->*Link = nullptr;
      m_Last = pred;
      delete elem;
      return nullptr;
    }
    T* next = elem->*Link;
    pred->*Link = next;
    delete elem;
    return next;
  }

 private:
  T* m_First{nullptr};
  T* m_Last{nullptr};
};

// Default deleter of CTArrayE: plain delete (virtual where the class has a
// virtual destructor).
template <class T>
struct TDeleteObject {
  void operator()(T* p) const noexcept { delete p; }
};

// Growable array of owned pointers. The storage grows linearly by a fixed
// step chosen by the owner, never by doubling: owners that know their sizes
// pick a step that keeps the number of resizes small without wasting memory.
template <class T, class Deleter = TDeleteObject<T>>
class CTArrayE {
 public:
  explicit CTArrayE(std::int32_t allocBy = 16) noexcept : m_AllocBy(allocBy > 0 ? allocBy : 1) {}
  CTArrayE(const CTArrayE&) = delete;
  CTArrayE& operator=(const CTArrayE&) = delete;
  ~CTArrayE() { DeleteAll(); }

  std::int32_t Count() const noexcept { return m_Count; }
  std::int32_t Capacity() const noexcept { return m_Capacity; }
  std::int32_t AllocBy() const noexcept { return m_AllocBy; }
  void SetAllocBy(std::int32_t step) noexcept { m_AllocBy = step > 0 ? step : 1; }
  T** Items() const noexcept { return m_Items; }
  T* operator[](std::int32_t index) const noexcept { return m_Items[index]; }
  // Bounds-checked access: null for an index outside the array.
  T* At(std::int32_t index) const noexcept {
    return (index >= 0 && index < m_Count) ? m_Items[index] : nullptr;
  }

  // Appends a pointer. Returns the new count, or the out-of-memory code with
  // the array unchanged.
  std::int32_t Add(T* item) noexcept {
    if (m_Count == m_Capacity) {
      if (m_Capacity > INT32_MAX - m_AllocBy) return E_OUT_OF_MEMORY;
      std::int32_t newCap = m_Capacity + m_AllocBy;
      void* grown = std::realloc(m_Items, sizeof(T*) * static_cast<std::size_t>(newCap));
      if (!grown) return E_OUT_OF_MEMORY;
      m_Items = static_cast<T**>(grown);
      m_Capacity = newCap;
    }
    m_Items[m_Count] = item;
    return ++m_Count;
  }

  // Appends an object the caller hands over in every case: when the storage
  // cannot grow the object is deleted and null is returned. A null argument
  // gives null. (The document's font and resource arrays use this form.)
  T* AddOwned(T* item) noexcept {
    if (!item) return nullptr;
    if (Add(item) < 0) {
      Deleter()(item);
      return nullptr;
    }
    return item;
  }
  T* AddFont(T* font) noexcept { return AddOwned(font); }
  T* AddResource(T* resource) noexcept { return AddOwned(resource); }

  // Deletes the last element (when there is one) and clears its slot.
  void DeleteLast() noexcept {
    if (m_Count <= 0) return;
    --m_Count;
    if (m_Items[m_Count]) Deleter()(m_Items[m_Count]);
    m_Items[m_Count] = nullptr;
  }

  // Deletes every element and frees the storage. Count and capacity go back
  // to 0 so that the array can be reused or destroyed safely afterwards.
  void DeleteAll() noexcept {
    if (m_Items) {
      for (std::int32_t i = 0; i < m_Count; ++i) {
        if (m_Items[i]) Deleter()(m_Items[i]);
      }
      std::free(m_Items);
    }
    m_Items = nullptr;
    m_Count = 0;
    m_Capacity = 0;
  }

  // Removes the pointer at an index without deleting it; later entries move
  // up. Returns the pointer, or null for an index outside the array.
  T* Detach(std::int32_t index) noexcept {
    if (index < 0 || index >= m_Count) return nullptr;
    T* item = m_Items[index];
    for (std::int32_t i = index + 1; i < m_Count; ++i) m_Items[i - 1] = m_Items[i];
    m_Items[--m_Count] = nullptr;
    return item;
  }

 private:
  std::int32_t m_Count{0};
  T** m_Items{nullptr};
  std::int32_t m_AllocBy;
  std::int32_t m_Capacity{0};
};

} // namespace DOCDRV

// A growable list of host objects (not locked) that keeps its order; used
// for the shells with an attached child and for the shells being polled.
#pragma once

#include <cstddef>

#include "shell/sdk/host_types.h"

class ShellList {
 public:
  ShellList() = default;
  ShellList(const ShellList&) = delete;
  ShellList& operator=(const ShellList&) = delete;
  ~ShellList() { delete[] mItems; }

  bool Contains(const OMBRobjectStruct* object) const;
  void Append(OMBRobjectStruct* object);
  // Removes the object when it is there; later items move down one place.
  void Remove(const OMBRobjectStruct* object);
  size_t Count() const { return mCount; }
  size_t Capacity() const { return mCapacity; }

 private:
  OMBRobjectStruct** mItems = nullptr;
  size_t mCount = 0;
  size_t mCapacity = 0;
};

// Shells with an attached asynchronous or interactive child.
ShellList& RunningShells();

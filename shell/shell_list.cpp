/*
 * Keeps object pointers in one array searched from the front, growing it when full and shrinking
 * it after removals; the objects themselves are never locked or freed here.
 */
#include "shell/shell_list.h"

#include <algorithm>

bool ShellList::Contains(const OMBRobjectStruct* object) const {
  return std::find(mItems, mItems + mCount, object) != mItems + mCount;
}

void ShellList::Append(OMBRobjectStruct* object) {
  if (mCount == mCapacity) {
    // Capacity runs 0, 16, 32, 64 and so on.
    const size_t capacity = mCapacity + std::max<size_t>(16, mCapacity);
    OMBRobjectStruct** items = new OMBRobjectStruct*[capacity];
    std::copy(mItems, mItems + mCount, items);
    delete[] mItems;
    mItems = items;
    mCapacity = capacity;
  }
  mItems[mCount++] = object;
}

void ShellList::Remove(const OMBRobjectStruct* object) {
  OMBRobjectStruct** at = std::find(mItems, mItems + mCount, object);
  if (at == mItems + mCount) return;
  std::copy(at + 1, mItems + mCount, at);
  --mCount;
  // Give memory back once the list has shrunk well below its capacity.
  if (mCapacity > 3 * mCount) {
    // With capacity 64, dropping to 21 items passes the test (64 > 63) and gives 32. The result
    // always exceeds mCount, leaving room for an Append.
    const size_t capacity = (mCount / 16 + 1) * 16;
    if (capacity < mCapacity) {
      OMBRobjectStruct** items = new OMBRobjectStruct*[capacity];
      std::copy(mItems, mItems + mCount, items);
      delete[] mItems;
      mItems = items;
      mCapacity = capacity;
    }
  }
}

ShellList& RunningShells() {
  static ShellList list;
  return list;
}

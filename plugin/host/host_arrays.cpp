/*
 * Reads, writes and grows the host's one-dimensional arrays by index. A Get or Set returns at once
 * for a null array, then InBounds checks the index and raises on a bad one, and then the element
 * is reached either in memory, where HostArrayStorage gives a pointer, or through the host's entry
 * for that type. Strings and objects read from memory are locked here, since that path bypasses
 * the host. Inserts skip the index check and go to the host, because an append addresses the place
 * one past the end.
 */
#include "host/host_arrays.h"

#include <cstring>

#include "host/host_entries.h"
#include "host/host_exceptions.h"
#include "host/plugin_state.h"

namespace {

std::int64_t UpperBound(HostArray array) { return array ? std::int64_t(host::RuntimeUBound(array)) : -1; }

// True when the index addresses an element; raises otherwise.
bool InBounds(HostArray array, std::int64_t index) {
  // An upper bound of 4 gives n = 5, so 0 to 4 pass and 5 raises. An empty array has bound -1 and
  // n = 0, so no index passes.
  std::int64_t n = UpperBound(array) + 1;
  if (index < 0 || index >= n) {
    RaiseOutOfBoundsException(index, 0, n, "index", nullptr);
    return false;
  }
  return true;
}

template <class T>
T* Storage(HostArray array) {
  return static_cast<T*>(HostArrayStorage(array));
}

template <class T>
void ReadDirect(T* storage, std::int64_t index, T* value) {
  // Copies the bytes only and takes no reference, so it suits numbers; strings and objects are
  // read and locked in their own Get.
  std::memcpy(value, storage + index, sizeof(T));
}

}  // namespace

void* HostArrayStorage(HostArray array) {
  if (!array || HostVersion >= 2016) return nullptr;
  const auto* words = reinterpret_cast<void* const*>(array);
  // The pointer is word 2 of the array record before 2008 and word 7 from 2008 to 2015; the
  // version test above keeps newer layouts from being read this way.
  return HostVersion < 2008 ? words[2] : words[7];
}

// The argument is the last index, not a count: 9 asks for ten elements, -1 for none. The other
// creators work alike and differ only in the type; null comes back when the host lacks the entry.
HostArray NewHostIntegerArray(std::int64_t ub) {
  return host::RuntimeArrayCreateSingleDimBoundedArray(HostArrayType::Integer, HostWord(ub));
}
HostArray NewHostSingleArray(std::int64_t ub) {
  return host::RuntimeArrayCreateSingleDimBoundedArray(HostArrayType::Single, HostWord(ub));
}
HostArray NewHostDoubleArray(std::int64_t ub) {
  return host::RuntimeArrayCreateSingleDimBoundedArray(HostArrayType::Double, HostWord(ub));
}
HostArray NewHostStringArray(std::int64_t ub) {
  return host::RuntimeArrayCreateSingleDimBoundedArray(HostArrayType::String, HostWord(ub));
}
HostArray NewHostObjectArray(std::int64_t ub) {
  return host::RuntimeArrayCreateSingleDimBoundedArray(HostArrayType::Object, HostWord(ub));
}
HostArray NewHostUInt32Array(std::int64_t ub) {
  return host::RuntimeArrayCreateSingleDimBoundedArray(HostArrayType::UInt32, HostWord(ub));
}

// --- Integer ------------------------------------------------------------------

std::int64_t HostIntegerArray::Count(HostArray a) { return UpperBound(a); }
void HostIntegerArray::Get(HostArray a, std::int64_t i, std::int32_t* value) {
  if (!a || !InBounds(a, i)) return;
  if (auto* s = Storage<std::int32_t>(a)) return ReadDirect(s, i, value);
  host::PluginIntegerArrayGetProc(a, HostWord(i), value);
}
std::int32_t HostIntegerArray::Value(HostArray a, std::int64_t i) {
  // Stays 0 when Get returns early, so a null array or a bad index yields 0.
  std::int32_t value = 0;
  Get(a, i, &value);
  return value;
}
void HostIntegerArray::Insert(HostArray a, std::int64_t i, std::int32_t v) {
  host::PluginIntegerArrayInsertProc(a, HostWord(i), v);
}
void HostIntegerArray::Append(HostArray a, std::int32_t v) {
  // Count is the last index, so the new element goes to Count + 1: 3 for a bound of 2, 0 for an
  // empty array.
  if (a) Insert(a, Count(a) + 1, v);
}

// --- UInt32 ---------------------------------------------------------------------

std::int64_t HostUInt32Array::Count(HostArray a) { return UpperBound(a); }
void HostUInt32Array::Get(HostArray a, std::int64_t i, std::uint32_t* value) {
  if (!a || !InBounds(a, i)) return;
  if (auto* s = Storage<std::uint32_t>(a)) return ReadDirect(s, i, value);
  host::PluginUInt32ArrayGetProc(a, HostWord(i), value);
}
void HostUInt32Array::Insert(HostArray a, std::int64_t i, std::uint32_t v) {
  host::PluginUInt32ArrayInsertProc(a, HostWord(i), v);
}
void HostUInt32Array::Append(HostArray a, std::uint32_t v) {
  if (a) Insert(a, Count(a) + 1, v);
}

// --- Single and Double ------------------------------------------------------------

std::int64_t HostSingleArray::Count(HostArray a) { return UpperBound(a); }
void HostSingleArray::Get(HostArray a, std::int64_t i, float* value) {
  if (!a || !InBounds(a, i)) return;
  if (auto* s = Storage<float>(a)) return ReadDirect(s, i, value);
  host::PluginSingleArrayGetProc(a, HostWord(i), value);
}
void HostSingleArray::Set(HostArray a, std::int64_t i, float v) {
  if (!a || !InBounds(a, i)) return;
  if (auto* s = Storage<float>(a)) {
    std::memcpy(s + i, &v, sizeof v);
    return;
  }
  host::PluginSingleArraySetProc(a, HostWord(i), v);
}

std::int64_t HostDoubleArray::Count(HostArray a) { return UpperBound(a); }
void HostDoubleArray::Get(HostArray a, std::int64_t i, double* value) {
  if (!a || !InBounds(a, i)) return;
  if (auto* s = Storage<double>(a)) return ReadDirect(s, i, value);
  host::PluginDoubleArrayGetProc(a, HostWord(i), value);
}
void HostDoubleArray::Set(HostArray a, std::int64_t i, double v) {
  if (!a || !InBounds(a, i)) return;
  if (auto* s = Storage<double>(a)) {
    std::memcpy(s + i, &v, sizeof v);
    return;
  }
  host::PluginDoubleArraySetProc(a, HostWord(i), v);
}

// --- String ------------------------------------------------------------------------

std::int64_t HostStringArray::Count(HostArray a) { return UpperBound(a); }
HostString HostStringArray::Get(HostArray a, std::int64_t i) {
  // A null result can mean a null array, a bad index or a null element; of these only the bad
  // index raises.
  if (!a || !InBounds(a, i)) return nullptr;
  if (auto* s = Storage<HostString>(a)) {
    HostString element = s[i];
    host::OMBRLockString(element);
    return element;
  }
  return host::RuntimeDirectReadStringArray(a, HostWord(i));
}
// On a null array or a bad index value is left as it was, so the caller sets it beforehand.
void HostStringArray::Get(HostArray a, std::int64_t i, HostString* value) {
  if (!a || !InBounds(a, i)) return;
  if (auto* s = Storage<HostString>(a)) {
    *value = s[i];
    host::OMBRLockString(*value);
    return;
  }
  host::PluginStringArrayGetProc(a, HostWord(i), value);
}
void HostStringArray::Append(HostArray a, HostString v) {
  if (a) host::PluginStringArrayInsertProc(a, HostWord(Count(a) + 1), v);
}

// --- Object -----------------------------------------------------------------------

std::int64_t HostObjectArray::Count(HostArray a) { return UpperBound(a); }
HostObject HostObjectArray::Get(HostArray a, std::int64_t i) {
  if (!a || !InBounds(a, i)) return nullptr;
  if (auto* s = Storage<HostObject>(a)) {
    HostObject element = s[i];
    host::OMBRLockObject(element);
    return element;
  }
  return host::RuntimeDirectReadObjectArray(a, HostWord(i));
}
void HostObjectArray::Get(HostArray a, std::int64_t i, HostObject* value) {
  if (!a || !InBounds(a, i)) return;
  if (auto* s = Storage<HostObject>(a)) {
    *value = s[i];
    host::OMBRLockObject(*value);
    return;
  }
  host::PluginObjectArrayGetProc(a, HostWord(i), value);
}
void HostObjectArray::Set(HostArray a, std::int64_t i, HostObject v) {
  if (!a || !InBounds(a, i)) return;
  if (auto* s = Storage<HostObject>(a)) {
    // The new object is locked before the old one is unlocked: when both are the same object, the
    // other order could drop its last reference and then store a dead one.
    if (v) host::OMBRLockObject(v);
    if (s[i]) host::OMBRUnlockObject(s[i]);
    s[i] = v;
    return;
  }
  host::PluginObjectArraySetProc(a, HostWord(i), v);
}
void HostObjectArray::Insert(HostArray a, std::int64_t i, HostObject v) {
  host::PluginObjectArrayInsertProc(a, HostWord(i), v);
}
void HostObjectArray::Append(HostArray a, HostObject v) {
  if (a) Insert(a, Count(a) + 1, v);
}

// Host arrays: element storage, the direct readers and the per-array
// element procedures.
#include <cstring>
#include <type_traits>

#include "simhost/entry_table.h"
#include "simhost/object_state.h"
#include "simhost/runtime.h"

namespace simhost {

namespace {

// Keeps each array's elements as one flat byte vector in its ObjectState, laid out by count and
// elementSize, and gives plug-ins typed functions to work on it. InsertProcFor, GetProcFor and
// SetProcFor choose a function by the array's element type; that function comes back through the
// current Runtime to ArrayInsert or ArrayElement, which check the kind and the index. String and
// object elements are stored as pointers, locked when inserted or set, and a reader receives a
// further lock. Whatever may move the storage must be followed by PublishStorage.
Runtime& R() { return *Runtime::Current(); }

// NewArray stores this as the stride between elements. Types not listed, the 32-bit ones among
// them, take 4 bytes, while string and object slots are as wide as a host pointer.
std::size_t ElementSize(int type) {
  switch (type) {
    case arraytype::kDouble: return sizeof(double);
    case arraytype::kString: return sizeof(String*);
    case arraytype::kObject: return sizeof(Object*);
    default: return 4;
  }
}

// Older hosts let plug-ins reach the element storage through the array
// record; the word depends on the host version.
void PublishStorage(Object* array, double version) {
  ObjectState& state = StateOf(array);
  // An empty vector's data() need not be null, so an empty array publishes null explicitly.
  void* data = state.elements.empty() ? nullptr : state.elements.data();
  // At most one field is set: version 2007 fills storageOld, 2008 to below 2016 fills storage, and
  // from 2016 both are null. Writing both each time leaves no stale address behind.
  array->storageOld = version < 2008 ? data : nullptr;
  array->storage = version >= 2008 && version < 2016 ? data : nullptr;
}

// ArrayInsert has only raw bytes and a run-time type, so the lock is chosen here by type. The
// value points at the slot's contents, hence the pointer to a pointer.
void LockValue(int type, const void* value) {
  if (type == arraytype::kString) R().Lock(*static_cast<String* const*>(value));
  if (type == arraytype::kObject) R().Lock(*static_cast<Object* const*>(value));
}

template <class T>
void LockElement(T value) {
  if constexpr (std::is_same_v<T, String*> || std::is_same_v<T, Object*>) R().Lock(value);
}
template <class T>
void UnlockElement(T value) {
  if constexpr (std::is_same_v<T, String*> || std::is_same_v<T, Object*>) R().Unlock(value);
}

template <class T>
void InsertProc(Object* array, Word index, T value) {
  // Passes the address of the parameter, from which ArrayInsert copies elementSize bytes, so T
  // must be as wide as the array's elements.
  R().ArrayInsert(array, index, &value);
}
template <class T>
T GetProc(Object* array, Word index) {
  void* slot = R().ArrayElement(array, index);
  // A null array, another kind of object or an index out of range reads as zero or null.
  if (!slot) return T();
  T value;
  std::memcpy(&value, slot, sizeof value);
  // The caller gets a lock of its own and has to release it; the array's lock stays.
  LockElement(value);
  return value;
}
template <class T>
void SetProc(Object* array, Word index, T value) {
  void* slot = R().ArrayElement(array, index);
  if (!slot) return;
  T old;
  std::memcpy(&old, slot, sizeof old);
  // Locks the new value before unlocking the old one: when both are the same pointer, the reverse
  // order could drop its last lock.
  LockElement(value);
  UnlockElement(old);
  std::memcpy(slot, &value, sizeof value);
}

// Null and non-arrays give -1 and so no procedure. The type is looked at only now, so the caller
// must use the result with arrays of this element type and cast it to the matching signature.
void* InsertProcFor(Object* array) {
  switch (array ? R().ArrayType(array) : -1) {
    case arraytype::kInteger: return reinterpret_cast<void*>(&InsertProc<std::int32_t>);
    case arraytype::kUInt32: return reinterpret_cast<void*>(&InsertProc<std::uint32_t>);
    case arraytype::kSingle: return reinterpret_cast<void*>(&InsertProc<float>);
    case arraytype::kDouble: return reinterpret_cast<void*>(&InsertProc<double>);
    case arraytype::kString: return reinterpret_cast<void*>(&InsertProc<String*>);
    case arraytype::kObject: return reinterpret_cast<void*>(&InsertProc<Object*>);
    default: return nullptr;
  }
}
void* GetProcFor(Object* array) {
  switch (array ? R().ArrayType(array) : -1) {
    case arraytype::kInteger: return reinterpret_cast<void*>(&GetProc<std::int32_t>);
    case arraytype::kUInt32: return reinterpret_cast<void*>(&GetProc<std::uint32_t>);
    case arraytype::kSingle: return reinterpret_cast<void*>(&GetProc<float>);
    case arraytype::kDouble: return reinterpret_cast<void*>(&GetProc<double>);
    case arraytype::kString: return reinterpret_cast<void*>(&GetProc<String*>);
    case arraytype::kObject: return reinterpret_cast<void*>(&GetProc<Object*>);
    default: return nullptr;
  }
}
void* SetProcFor(Object* array) {
  switch (array ? R().ArrayType(array) : -1) {
    case arraytype::kInteger: return reinterpret_cast<void*>(&SetProc<std::int32_t>);
    case arraytype::kUInt32: return reinterpret_cast<void*>(&SetProc<std::uint32_t>);
    case arraytype::kSingle: return reinterpret_cast<void*>(&SetProc<float>);
    case arraytype::kDouble: return reinterpret_cast<void*>(&SetProc<double>);
    case arraytype::kString: return reinterpret_cast<void*>(&SetProc<String*>);
    case arraytype::kObject: return reinterpret_cast<void*>(&SetProc<Object*>);
    default: return nullptr;
  }
}

Word UBoundEntry(Object* array) { return array ? Word(R().UBound(array)) : -1; }
Object* CreateArray(int type, Word upperBound) { return R().NewArray(type, upperBound); }
// The string comes back locked for the caller, as GetProc does it.
String* ReadStringElement(Object* array, Word index) { return GetProc<String*>(array, index); }
Object* ReadObjectElement(Object* array, Word index) { return GetProc<Object*>(array, index); }
// Expects an array of 32-bit integers, since four bytes are copied without a look at the element
// type.
std::int32_t ReadIntElement(Object* array, Word index) { return GetProc<std::int32_t>(array, index); }

}  // namespace

Object* Runtime::NewArray(int elementType, std::int64_t upperBound) {
  if (upperBound < -1) return nullptr;
  Object* array = AllocateObject(kArray, nullptr, 0, "Array");
  if (!array) return nullptr;
  ObjectState& state = StateOf(array);
  state.elementType = elementType;
  state.elementSize = ElementSize(elementType);
  // The bound is the last index, so -1 makes an empty array and 4 makes five elements, which take
  // 40 bytes as doubles.
  state.count = upperBound + 1;
  // Zeroed bytes make string and object slots read as null until they are set.
  state.elements.assign(std::size_t(state.count) * state.elementSize, 0);
  PublishStorage(array, version_);
  return array;
}

int Runtime::ArrayType(const Object* array) const {
  return array && array->state->kind == kArray ? array->state->elementType : -1;
}

std::int64_t Runtime::UBound(const Object* array) const {
  return array && array->state->kind == kArray ? array->state->count - 1 : -1;
}

void* Runtime::ArrayElement(Object* array, std::int64_t index) {
  if (!array || array->state->kind != kArray) return nullptr;
  ObjectState& state = StateOf(array);
  if (index < 0 || index >= state.count) return nullptr;
  // Index 3 in an array of doubles is byte 24. The pointer holds only until the next insert, which
  // may move the vector.
  return state.elements.data() + std::size_t(index) * state.elementSize;
}

bool Runtime::ArrayInsert(Object* array, std::int64_t index, const void* value) {
  if (!array || array->state->kind != kArray) return false;
  ObjectState& state = StateOf(array);
  // An index equal to count is allowed here and appends, whereas ArrayElement refuses it.
  if (index < 0 || index > state.count) return false;
  auto at = state.elements.begin() + std::ptrdiff_t(std::size_t(index) * state.elementSize);
  const auto* bytes = static_cast<const unsigned char*>(value);
  // The bytes must not lie in this same vector, which a range insert does not permit.
  state.elements.insert(at, bytes, bytes + state.elementSize);
  ++state.count;
  LockValue(state.elementType, value);
  // The insert may have reallocated, and a first element turns the published null into an address.
  PublishStorage(array, version_);
  return true;
}

void RegisterArrayEntries(EntryTable& t) {
  t.Add("RuntimeUBound", &UBoundEntry);
  t.Add("RuntimeArrayCreateSingleDimBoundedArray", &CreateArray);
  t.Add("RuntimeDirectReadStringArray", &ReadStringElement);
  t.Add("RuntimeDirectReadObjectArray", &ReadObjectElement);
  t.Add("RuntimeDirectReadIntArray", &ReadIntElement);
  t.Add("RuntimeArrayDirectGetInsertProc", &InsertProcFor);
  t.Add("RuntimeArrayDirectGetGetProc", &GetProcFor);
  t.Add("RuntimeArrayDirectGetSetProc", &SetProcFor);
  // The type in these names selects nothing: PluginStringArrayGetProc and PluginDoubleArrayGetProc
  // both reach GetProcFor, which takes the array and returns the address of a reader.
  for (const char* type : {"Integer", "UInt32", "Single", "Double", "String", "Object"}) {
    std::string prefix = std::string("Plugin") + type + "Array";
    t.Add(prefix + "InsertProc", &InsertProcFor);
    t.Add(prefix + "GetProc", &GetProcFor);
    t.Add(prefix + "SetProc", &SetProcFor);
  }
}

}  // namespace simhost

#pragma once
// Typed access to one-dimensional host arrays, with bounds checks that
// raise "OutOfBoundsException". Hosts before 2016 expose the element
// storage directly; newer hosts only through element procedures.

#include <cstdint>

#include "host/host_types.h"

HostArray NewHostIntegerArray(std::int64_t upperBound);
HostArray NewHostSingleArray(std::int64_t upperBound);
HostArray NewHostDoubleArray(std::int64_t upperBound);
HostArray NewHostStringArray(std::int64_t upperBound);
HostArray NewHostObjectArray(std::int64_t upperBound);
HostArray NewHostUInt32Array(std::int64_t upperBound);

// The element storage a host of this version exposes, or null.
void* HostArrayStorage(HostArray array);

// Count is the upper bound (the index of the last element), -1 for null.
struct HostIntegerArray {
  static std::int64_t Count(HostArray array);
  static void Get(HostArray array, std::int64_t index, std::int32_t* value);
  static std::int32_t Value(HostArray array, std::int64_t index);
  static void Insert(HostArray array, std::int64_t index, std::int32_t value);
  static void Append(HostArray array, std::int32_t value);
};

struct HostUInt32Array {
  static std::int64_t Count(HostArray array);
  static void Get(HostArray array, std::int64_t index, std::uint32_t* value);
  static void Insert(HostArray array, std::int64_t index, std::uint32_t value);
  static void Append(HostArray array, std::uint32_t value);
};

struct HostSingleArray {
  static std::int64_t Count(HostArray array);
  static void Get(HostArray array, std::int64_t index, float* value);
  static void Set(HostArray array, std::int64_t index, float value);
};

struct HostDoubleArray {
  static std::int64_t Count(HostArray array);
  static void Get(HostArray array, std::int64_t index, double* value);
  static void Set(HostArray array, std::int64_t index, double value);
};

// String and object elements are handed out locked; the caller unlocks them.
struct HostStringArray {
  static std::int64_t Count(HostArray array);
  static HostString Get(HostArray array, std::int64_t index);
  static void Get(HostArray array, std::int64_t index, HostString* value);
  static void Append(HostArray array, HostString value);
};

struct HostObjectArray {
  static std::int64_t Count(HostArray array);
  static HostObject Get(HostArray array, std::int64_t index);
  static void Get(HostArray array, std::int64_t index, HostObject* value);
  static void Set(HostArray array, std::int64_t index, HostObject value);
  static void Insert(HostArray array, std::int64_t index, HostObject value);
  static void Append(HostArray array, HostObject value);
};

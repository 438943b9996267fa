// Wrappers of the colour setters that take a host Color, components as
// single or double arrays, or component bytes in a memory block, and of
// the extended colour-space setter. Each builds the plain values the
// engine operation takes and forwards them.
#include <cstdint>
#include <vector>

#include "classes/main/colour/main_colour_arrays.h"
#include "classes/main/main_frame.h"
#include "host/host_arrays.h"
#include "host/host_entries.h"
#include "host/host_exceptions.h"
#include "host/host_strings.h"

using Tarvoni::IPDF;

namespace {

constexpr std::int32_t csDeviceCMYK = 1, csDeviceGray = 2;

// A host Color holds red in bits 16-23 and blue in bits 0-7; the packed
// RGB value of the engine has them the other way round.
std::uint32_t PackedFromHostColor(std::uint32_t value) {
  return ((value >> 16) & 0xFFu) | (value & 0xFF00u) | ((value & 0xFFu) << 16);
}

bool HostColorCall(HostObject object, const char* name, std::int32_t (*function)(IPDF*, std::uint32_t),
                   std::int32_t value) {
  MainCall call(object, name);
  call.trace.LogUInt64(static_cast<std::uint32_t>(value), "value");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // A host colour is RGB: it would be misread as CMYK or grey.
  const std::int32_t space = Tarvoni::GetColorSpace(pdf);
  if (space == csDeviceCMYK || space == csDeviceGray) {
    RaiseHostException("UnsupportedOperationException", "Must be RGB color space.");
    return false;
  }
  return call.ResultBool(function(pdf, PackedFromHostColor(static_cast<std::uint32_t>(value))));
}
bool SetFillColorCEntry(HostObject o, std::int32_t v) { return HostColorCall(o, "SetFillColorC", &Tarvoni::SetFillColor, v); }
bool SetStrokeColorCEntry(HostObject o, std::int32_t v) {
  return HostColorCall(o, "SetStrokeColorC", &Tarvoni::SetStrokeColor, v);
}

// Components as floats; an absent or empty array sets nothing.
template <class Array, class Element>
bool FloatColorCall(HostObject object, const char* name, std::int32_t (*function)(IPDF*, const float*, std::int32_t),
                    HostArray values) {
  MainCall call(object, name);
  if constexpr (sizeof(Element) == sizeof(float)) call.trace.LogSingleArray(values, "values");
  else call.trace.LogDoubleArray(values, "values");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  const std::int64_t upper = values ? Array::Count(values) : -1;
  if (upper < 0) return false;
  // The engine takes at most 32 components; more are refused by it with
  // its own message, so the count goes through unchanged.
  if (upper >= 0x7FFFFFFF) return false;
  std::vector<float> components;
  try {
    components.assign(static_cast<std::size_t>(upper) + 1, 0.0f);
  } catch (const std::bad_alloc&) {
    RaiseHostExceptionText("OutOfMemoryException", "Failed to allocate array for numbers.", 0);
    return false;
  }
  for (std::int64_t i = 0; i <= upper; ++i) {
    Element element = 0;
    Array::Get(values, i, &element);
    components[static_cast<std::size_t>(i)] = static_cast<float>(element);
  }
  const std::int32_t ok = function(pdf, components.data(), static_cast<std::int32_t>(upper + 1));
  call.trace.LogInt64(ok, "Result");
  call.Finish();
  return ok != 0;
}
bool SetFillColorSinglesEntry(HostObject o, HostArray v) {
  return FloatColorCall<HostSingleArray, float>(o, "SetFillColorF", &Tarvoni::SetFillColorF, v);
}
bool SetFillColorDoublesEntry(HostObject o, HostArray v) {
  return FloatColorCall<HostDoubleArray, double>(o, "SetFillColorD", &Tarvoni::SetFillColorF, v);
}
bool SetStrokeColorSinglesEntry(HostObject o, HostArray v) {
  return FloatColorCall<HostSingleArray, float>(o, "SetStrokeColorF", &Tarvoni::SetStrokeColorF, v);
}
bool SetStrokeColorDoublesEntry(HostObject o, HostArray v) {
  return FloatColorCall<HostDoubleArray, double>(o, "SetStrokeColorD", &Tarvoni::SetStrokeColorF, v);
}

// One byte per component in the block. A count the block cannot hold is
// refused: the engine would read past its end.
bool BlockColorCall(HostObject object, const char* name,
                    std::int32_t (*function)(IPDF*, const std::uint8_t*, std::int32_t), HostMemoryBlock block,
                    std::int32_t count) {
  MainCall call(object, name);
  call.trace.LogMemoryBlock(block, "m");
  call.trace.LogInt64(count, "value");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  if (!block) {
    RaiseNilObjectException("memoryblock is nil");
    return false;
  }
  const std::int64_t size = MemoryBlockSize(block);
  if (count < 0 || (size >= 0 && count > size)) return call.ResultBool(0);
  return call.ResultBool(function(pdf, static_cast<const std::uint8_t*>(MemoryBlockData(block)), count));
}
bool SetFillColorExMEntry(HostObject o, HostMemoryBlock b, std::int32_t n) {
  return BlockColorCall(o, "SetFillColorEx", &Tarvoni::SetFillColorEx, b, n);
}
bool SetStrokeColorExMEntry(HostObject o, HostMemoryBlock b, std::int32_t n) {
  return BlockColorCall(o, "SetStrokeColorEx", &Tarvoni::SetStrokeColorEx, b, n);
}

// Declared as Integer: the success flag 1 or 0.
std::int32_t SetExtColorSpaceEntry(HostObject object, std::int32_t handle) {
  MainCall call(object, "SetExtColorSpace");
  call.trace.LogInt64(handle, "Handle");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::SetExtColorSpace(pdf, handle));
}

}  // namespace

#define TARVONI_COLOUR_ARRAYS_DEFINE_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Entry); }
TARVONI_MAIN_COLOUR_ARRAYS(TARVONI_COLOUR_ARRAYS_DEFINE_WRAPPER)
#undef TARVONI_COLOUR_ARRAYS_DEFINE_WRAPPER

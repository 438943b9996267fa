#pragma once
// The memory-block and string overloads of a method hand the engine the
// same bytes: these trace and lock either kind of buffer argument, so that
// one wrapper body serves both overloads.

#include <cstdint>

#include "host/call_trace.h"
#include "host/host_strings.h"
#include "host/host_types.h"

inline void TraceBuffer(CallTrace& trace, HostMemoryBlock block, const char* label) {
  trace.LogMemoryBlock(block, label);
}
inline void TraceBuffer(CallTrace& trace, HostString text, const char* label) { trace.LogString(text, label); }

// The whole block, or the string's stored bytes; nothing for nil.
inline void LockBuffer(HostLockedData& data, HostMemoryBlock block) {
  data.LockMemoryBlock(block, 0, MemoryBlockSize(block));
}
inline void LockBuffer(HostLockedData& data, HostString text) { data.LockString(text); }

// Locked bytes as the engine's pointer and 32-bit size. A block whose size
// the host does not know (or one beyond 32 bits) gives no bytes: the engine
// would read as many as the size word says.
struct EngineBytes {
  const void* data = nullptr;
  std::uint32_t size = 0;
};
inline EngineBytes KnownBytes(const HostLockedData& locked) {
  if (!locked.data || locked.length <= 0 || locked.length > 0xFFFFFFFF) return {};
  return {locked.data, static_cast<std::uint32_t>(locked.length)};
}

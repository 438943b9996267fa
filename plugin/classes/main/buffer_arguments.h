#pragma once
// The memory-block and string overloads of a method hand the engine the
// same bytes: these trace and lock either kind of buffer argument, so that
// one wrapper body serves both overloads.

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

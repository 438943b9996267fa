#pragma once
// Host memory blocks made from plug-in data.

#include <cstdint>

#include "host/host_types.h"

// A new empty block; null for a size outside 0..0x7FFFFFFE or when the host
// has none to give.
HostMemoryBlock NewMemoryBlockOfSize(std::int64_t size);
// A new block holding a copy of the data. No data or a size of 0 or less
// gives null silently; a block the host cannot make raises
// "OutOfMemoryException" naming the size.
HostMemoryBlock NewHostMemoryBlock(const void* data, std::int64_t size);

// A host memory block made by the host language's own constructor
// ("MemoryBlock" with "Constructor(bytes as Integer)"). Create fills block
// with a block of at least size bytes, owned by the caller, or leaves it
// null.
struct MemoryBlockRequest {
  std::int64_t size = 0;
  HostMemoryBlock block = nullptr;

  void Create();
};

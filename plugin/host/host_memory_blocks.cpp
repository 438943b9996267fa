#include "host/host_memory_blocks.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "host/host_entries.h"
#include "host/host_exceptions.h"

HostMemoryBlock NewMemoryBlockOfSize(std::int64_t size) {
  if (size < 0 || size > 0x7FFFFFFE) return nullptr;
  return host::newMemoryBlock(int(size));
}

HostMemoryBlock NewHostMemoryBlock(const void* data, std::int64_t size) {
  if (!data || size <= 0) return nullptr;
  try {
    if (HostMemoryBlock block = NewMemoryBlockOfSize(size)) {
      if (void* target = host::memoryBlockGetPtr(block)) {
        std::memcpy(target, data, std::size_t(size));
        return block;
      }
      host::OMBRUnlockObject(block);
    }
  } catch (const std::bad_alloc&) {
  }
  char message[200];
  std::snprintf(message, sizeof message, "Failed to allocate a memoryblock with %lld bytes in size.",
                static_cast<long long>(size));
  RaiseHostException("OutOfMemoryException", message);
  return nullptr;
}

void MemoryBlockRequest::Create() {
  // The constructor takes a 32-bit size: sizes it cannot hold are not
  // handed to it. A negative size goes to the host, which decides; the
  // block it gives is kept when at least that large.
  if (size < INT32_MIN || size > INT32_MAX) return;
  HostMemoryBlock instance = host::PluginNewInstance("MemoryBlock");
  if (!instance) return;
  // The host's constructor is the same for every instance: looked up once.
  static void* const constructor = host::OMBRLoadObjectMethod(instance, "Constructor(bytes as Integer)");
  if (!constructor) {
    host::OMBRUnlockObject(instance);
    return;
  }
  reinterpret_cast<void (*)(HostMemoryBlock, std::int32_t)>(constructor)(instance, std::int32_t(size));
  if (std::int64_t(host::memoryBlockGetSize(instance)) < size) {
    host::OMBRUnlockObject(instance);
    return;
  }
  block = instance;
}

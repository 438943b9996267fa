#pragma once
// Memory, mutexes, worker threads, sleeping and thread naming of the
// plug-in layer; none of them goes through the host.

#include <pthread.h>

#include <cstddef>
#include <cstdint>

// A zero-filled block; null for a size of 0, a negative size, a size above
// 0x7FFFFFFF, or when memory runs out.
void* PluginAlloc(std::int64_t size);
void PluginFree(void* block);
void PluginZeroMemory(void* address, std::size_t count);
// Frees the block a pointer field refers to and clears the field.
void PluginFreeField(void** field);

// A small mutex on the plug-in heap, referred to by a pointer that may be null.
struct PluginMutex {
  static void Create(pthread_mutex_t** field);
  static void Destroy(pthread_mutex_t** field);
  static void Lock(pthread_mutex_t* mutex);
  static void Unlock(pthread_mutex_t* mutex);
};

constexpr std::size_t kWorkerStackSize = 0x200000;

// Starts a joinable thread with a 2 MiB stack; 0 or the error number.
int StartThread(pthread_t* thread, void* (*routine)(void*), void* argument);
// Sleeps for a number of milliseconds.
void PluginSleep(unsigned milliseconds);
// Names the calling thread where the C library offers naming; a name the
// system refuses as too long (over 15 bytes on Linux) leaves it unnamed.
void SetCurrentThreadName(const char* name);
// The library the naming function is looked up in (tests point it elsewhere
// before the first naming), and the state before the first naming again.
void SetThreadNamingLibraryForTesting(const char* path);
void ResetThreadNamingForTesting();
// Whether the naming lookup has run, and whether it found the function.
bool ThreadNamingLookedUp();
bool ThreadNamingAvailable();

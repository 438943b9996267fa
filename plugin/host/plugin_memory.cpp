#include "host/plugin_memory.h"

#include <dlfcn.h>
#include <time.h>

#include <cstdlib>
#include <cstring>

void* PluginAlloc(std::int64_t size) {
  if (size <= 0 || size > 0x7FFFFFFF) return nullptr;
  return std::calloc(1, std::size_t(size));
}

void PluginFree(void* block) { std::free(block); }

void PluginZeroMemory(void* address, std::size_t count) {
  if (address && count) std::memset(address, 0, count);
}

void PluginFreeField(void** field) {
  if (!field || !*field) return;
  PluginFree(*field);
  *field = nullptr;
}

void PluginMutex::Create(pthread_mutex_t** field) {
  if (!field) return;
  auto* mutex = static_cast<pthread_mutex_t*>(PluginAlloc(sizeof(pthread_mutex_t)));
  if (mutex) pthread_mutex_init(mutex, nullptr);
  *field = mutex;
}

void PluginMutex::Destroy(pthread_mutex_t** field) {
  if (!field || !*field) return;
  pthread_mutex_destroy(*field);
  PluginFree(*field);
  *field = nullptr;
}

void PluginMutex::Lock(pthread_mutex_t* mutex) {
  if (mutex) pthread_mutex_lock(mutex);
}

void PluginMutex::Unlock(pthread_mutex_t* mutex) {
  if (mutex) pthread_mutex_unlock(mutex);
}

int StartThread(pthread_t* thread, void* (*routine)(void*), void* argument) {
  pthread_attr_t attributes;
  int result = pthread_attr_init(&attributes);
  if (result != 0) return result;
  pthread_attr_setstacksize(&attributes, kWorkerStackSize);
  result = pthread_create(thread, &attributes, routine, argument);
  pthread_attr_destroy(&attributes);
  return result;
}

void PluginSleep(unsigned milliseconds) {
  // Whole seconds go into their own field: a nanosecond count of a second
  // or more is refused by the system and would not sleep at all.
  timespec request{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
  nanosleep(&request, nullptr);
}

namespace {
const char* gNamingLibrary = "/usr/lib/libpthread.so";
bool gNamingLookedUp = false;
int (*gSetName)(pthread_t, const char*) = nullptr;
}  // namespace

void SetThreadNamingLibraryForTesting(const char* path) { gNamingLibrary = path; }
void ResetThreadNamingForTesting() {
  gNamingLibrary = "/usr/lib/libpthread.so";
  gNamingLookedUp = false;
  gSetName = nullptr;
}
bool ThreadNamingLookedUp() { return gNamingLookedUp; }
bool ThreadNamingAvailable() { return gSetName != nullptr; }

void SetCurrentThreadName(const char* name) {
  if (!gNamingLookedUp) {
    // Looked up once per process: a missing library or function stays missing.
    gNamingLookedUp = true;
    if (void* library = dlopen(gNamingLibrary, RTLD_NOW))
      gSetName = reinterpret_cast<int (*)(pthread_t, const char*)>(dlsym(library, "pthread_setname_np"));
  }
  if (!gSetName || !name) return;
  // The name is handed over as it stands and the result ignored: Linux refuses
  // names longer than 15 bytes, and such a thread keeps the name it had.
  (void)gSetName(pthread_self(), name);
}

/*
 * Keeps host strings, the registered class, event handlers and background tasks in process-wide
 * tables and gives the plug-in, by name, the functions that work on them. Load passes Resolver to
 * the plug-in's entry; the class registered there is kept, and NewShell and Destroy run its
 * constructor and destructor. Events reach a test through the trampolines, which look up what
 * OnEvent stored. Tasks have no timer or thread: they run when RunBackgroundTasks is called.
 */
#include "fake_host.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "shell/sdk/host_glue.h"

namespace fakehost {
namespace {

// The bytes hold a length byte, the text and a closing zero, and buffer points at the length byte,
// so the text starts at buffer + 1. A new string carries one lock, owned by whoever asked for it.
struct HostString : OMBRstringStruct {
  int locks = 1;
  std::vector<unsigned char> bytes;
};

int gLiveStrings = 0;
OMBRclassDefinition* gShellClass = nullptr;
std::map<OMBRobjectStruct*, std::map<int, std::function<void()>>> gHandlers;
struct Task {
  OMBRBackgroundTaskProc proc;
  void* data;
};
std::map<long, Task> gTasks;
long gNextTask = 1;

// Null or empty text gives null, which CStringOf and Text read back as empty. The length byte
// stops at 255: 300 bytes give a prefix of 255 while length says 300, so readers must go by
// length.
OMBRstringStruct* BuildWithEncoding(const char* text, int length, unsigned long encoding) {
  if (!text || length <= 0) return nullptr;
  auto* s = new HostString();
  s->bytes.assign(1, static_cast<unsigned char>(length > 255 ? 255 : length));
  s->bytes.insert(s->bytes.end(), text, text + length);
  s->bytes.push_back(0);
  s->buffer = s->bytes.data();
  s->length = length;
  s->encoding = static_cast<OMBRword>(encoding);
  ++gLiveStrings;
  return s;
}

OMBRstringStruct* Build(const char* text, int length) { return BuildWithEncoding(text, length, 0xFFFF); }

void Lock(OMBRstringStruct* s) {
  if (s) ++static_cast<HostString*>(s)->locks;
}

void UnlockImpl(OMBRstringStruct* s) {
  if (!s) return;
  auto* h = static_cast<HostString*>(s);
  if (--h->locks == 0) {
    delete h;
    --gLiveStrings;
  }
}

// The test host keeps every text as UTF-8 already: conversion copies.
OMBRstringStruct* Convert(OMBRstringStruct* s, unsigned long encoding) {
  if (!s) return nullptr;
  return BuildWithEncoding(reinterpret_cast<const char*>(s->buffer + 1), static_cast<int>(s->length),
                           encoding);
}

const char* CStringOf(OMBRstringStruct* s) { return s ? reinterpret_cast<const char*>(s->buffer + 1) : ""; }

void RegisterClass(OMBRclassDefinition* c) {
  if (std::strcmp(c->name, "Shell") != 0) return;
  gShellClass = c;
  // References start at 1 and GetEventInstance takes the 1 off again: event 0 gets reference 1,
  // event 1 gets 2.
  for (OMBRword i = 0; i < c->eventCount; ++i) c->events[i].hostReference = i + 1;
}

template <int Event>
void Trampoline(OMBRobjectStruct* object) {
  // Looked up at call time: a handler may be replaced while events run.
  auto it = gHandlers.find(object);
  if (it == gHandlers.end()) return;
  auto handler = it->second.find(Event);
  if (handler != it->second.end()) {
    // The copy keeps the function alive if the handler replaces itself or destroys the object,
    // either of which would drop the stored one.
    std::function<void()> copy = handler->second;
    copy();
  }
}

// An event without a handler gives null. The trampolines have the event number compiled in, since
// a plain function pointer cannot carry it along.
void* GetEventInstance(OMBRobjectStruct* object, OMBRword reference) {
  auto it = gHandlers.find(object);
  const int event = static_cast<int>(reference - 1);
  if (it == gHandlers.end() || !it->second.count(event)) return nullptr;
  return event == 0 ? reinterpret_cast<void*>(Trampoline<0>) : reinterpret_cast<void*>(Trampoline<1>);
}

long RegisterTask(OMBRBackgroundTaskProc proc, long, void* data) {
  gTasks[gNextTask] = Task{proc, data};
  return gNextTask++;
}

void UnregisterTask(long id) { gTasks.erase(id); }

double Version() { return 2013.04; }
void RegisterVersion(long) {}

void* Resolver(const char* name) {
  static const std::map<std::string, void*> entries = {
      {"OMBRBuildString", reinterpret_cast<void*>(Build)},
      {"OMBRBuildStringWithEncoding", reinterpret_cast<void*>(BuildWithEncoding)},
      {"OMBRLockString", reinterpret_cast<void*>(Lock)},
      {"OMBRUnlockString", reinterpret_cast<void*>(UnlockImpl)},
      {"OMBRConvertString", reinterpret_cast<void*>(Convert)},
      {"StringGetCString", reinterpret_cast<void*>(CStringOf)},
      {"PluginRegisterClass", reinterpret_cast<void*>(RegisterClass)},
      {"GetEventInstance", reinterpret_cast<void*>(GetEventInstance)},
      {"PluginRegisterBackgroundTask", reinterpret_cast<void*>(RegisterTask)},
      {"PluginUnregisterBackgroundTask", reinterpret_cast<void*>(UnregisterTask)},
      {"OMBRGetZJVersion", reinterpret_cast<void*>(Version)},
      {"RegisterPluginVersion", reinterpret_cast<void*>(RegisterVersion)},
  };
  auto it = entries.find(name);
  return it == entries.end() ? nullptr : it->second;
}

}  // namespace

void Load() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  OMBRPluginMain(Resolver);
}

OMBRstringStruct* NewString(const std::string& bytes, unsigned long encoding) {
  return BuildWithEncoding(bytes.data(), static_cast<int>(bytes.size()), encoding);
}

std::string Text(const OMBRstringStruct* s) {
  if (!s) return std::string();
  return std::string(reinterpret_cast<const char*>(s->buffer + 1), static_cast<size_t>(s->length));
}

void Unlock(OMBRstringStruct* s) { UnlockImpl(s); }
int LiveStrings() { return gLiveStrings; }

OMBRobjectStruct* NewShell() {
  Load();
  // Zeroed memory of the size the class gave at registration, which is why Load comes first.
  void* block = std::calloc(1, static_cast<size_t>(gShellClass->dataSize));
  auto* object = static_cast<OMBRobjectStruct*>(block);
  reinterpret_cast<void (*)(OMBRobjectStruct*)>(gShellClass->constructor)(object);
  return object;
}

void Destroy(OMBRobjectStruct* object) {
  reinterpret_cast<void (*)(OMBRobjectStruct*)>(gShellClass->destructor)(object);
  // After the destructor, so an event it raises still finds its handler, and before the free, so a
  // later object at the same address does not inherit the handlers.
  gHandlers.erase(object);
  std::free(object);
}

void OnEvent(OMBRobjectStruct* object, int event, std::function<void()> handler) {
  gHandlers[object][event] = std::move(handler);
}

int RunBackgroundTasks() {
  // Copy first: a task may unregister itself or others while it runs.
  std::vector<Task> tasks;
  for (auto& t : gTasks) tasks.push_back(t.second);
  for (auto& t : tasks) t.proc(t.data);
  return static_cast<int>(tasks.size());
}

int RegisteredTasks() { return static_cast<int>(gTasks.size()); }

}  // namespace fakehost

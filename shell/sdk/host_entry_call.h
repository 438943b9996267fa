// How a glue function reaches its host entry: the address is looked up by
// name on first use and cached; an entry the host lacks is asked for again
// on the next call, and the call answers a fixed default meanwhile.
#pragma once

#include "shell/sdk/host_glue.h"

namespace hostglue {

inline void* Resolve(void*& slot, const char* name) {
  if (!slot) slot = HCallResolver(name);
  return slot;
}

// Calls the entry as a function of the given type (deduced from a null
// pointer of that type), or answers the fallback when it is missing.
template <typename R, typename... P, typename... A>
R CallAs(R (*)(P...), void*& slot, const char* name, R fallback, A... args) {
  void* address = Resolve(slot, name);
  if (!address) return fallback;
  return reinterpret_cast<R (*)(P...)>(address)(args...);
}

template <typename... P, typename... A>
void CallVoidAs(void (*)(P...), void*& slot, const char* name, A... args) {
  void* address = Resolve(slot, name);
  if (address) reinterpret_cast<void (*)(P...)>(address)(args...);
}

}  // namespace hostglue

// A glue function that hands its arguments unchanged to its host entry.
#define OMBR_FORWARD(RET, DEF, FUNC, ENTRY, PARAMS, ...)                                   \
  RET FUNC PARAMS {                                                                        \
    static void* slot = nullptr;                                                           \
    return hostglue::CallAs(static_cast<RET(*) PARAMS>(nullptr), slot, ENTRY,              \
                            static_cast<RET>(DEF), ##__VA_ARGS__);                         \
  }
#define OMBR_FORWARD_VOID(FUNC, ENTRY, PARAMS, ...)                                         \
  void FUNC PARAMS {                                                                        \
    static void* slot = nullptr;                                                            \
    hostglue::CallVoidAs(static_cast<void(*) PARAMS>(nullptr), slot, ENTRY, ##__VA_ARGS__); \
  }

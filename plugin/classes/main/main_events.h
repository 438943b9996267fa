#pragma once
// Raising the events of a document object. The engine reports through C
// callbacks whose user data is the document object; each bridge converts
// the callback's arguments and raises its event through these two steps.

#include <type_traits>

#include "classes/main/main_class.h"
#include "host/host_entries.h"
#include "host/host_ref_pair.h"
#include "host/host_types.h"

// The host program's handler of the event on a document object; null when
// the object is null or the program has none.
void* FindEventHandler(HostObject object, MainClassEvent event);

// Whether, after the handler returns, the host may run its own events:
// progress events do, so that long engine operations keep the program alive.
enum class AfterHandler { Return, YieldToHost };

// Calls a handler found by FindEventHandler with the document object first
// and the converted arguments in the order of the event's declaration. The
// object stays locked during the call; `text`, a host string made for the
// call (or null), is released with it, also when a host exception passes.
template <class Result, class... Args>
Result CallEventHandler(void* handler, HostObject object, HostString text, AfterHandler after,
                        Args... args) {
  host::OMBRLockObject(object);
  HostRefPair held(object, text);
  auto call = reinterpret_cast<Result (*)(HostObject, Args...)>(handler);
  if constexpr (std::is_void_v<Result>) {
    call(object, args...);
    if (after == AfterHandler::YieldToHost) host::OMBRYieldToZJ();
  } else {
    Result result = call(object, args...);
    if (after == AfterHandler::YieldToHost) host::OMBRYieldToZJ();
    return result;
  }
}

#pragma once
// Wrappers that follow the main class's frame without steps of their own:
// trace the arguments under their labels, check the engine object, call one
// engine operation with the arguments as they are and trace the result.

#include <cstdint>
#include <initializer_list>

#include "classes/main/main_frame.h"

inline void TraceValue(CallTrace& trace, std::int32_t value, const char* label) { trace.LogInt64(value, label); }
inline void TraceValue(CallTrace& trace, std::uint32_t value, const char* label) { trace.LogUInt64(value, label); }
inline void TraceValue(CallTrace& trace, double value, const char* label) { trace.LogDouble(value, label); }
inline void TraceValue(CallTrace& trace, bool value, const char* label) { trace.LogBool(value, label); }
inline void TraceValue(CallTrace& trace, HostString value, const char* label) { trace.LogString(value, label); }

template <class... A>
void TraceValues(CallTrace& trace, std::initializer_list<const char*> labels, A... values) {
  const char* const* label = labels.begin();
  (TraceValue(trace, values, *label++), ...);
}

// A Boolean method: the engine's success flag, traced as true or false.
template <class F, class... A>
bool ForwardFlag(HostObject object, const char* traceName, EngineCheck check,
                 std::initializer_list<const char*> labels, F function, A... arguments) {
  MainCall call(object, traceName, check);
  TraceValues(call.trace, labels, arguments...);
  Tarvoni::IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(CallFlat(function, pdf, arguments...));
}

// A Boolean method whose trace prints the success flag as a number.
template <class F, class... A>
bool ForwardFlagNumber(HostObject object, const char* traceName, EngineCheck check,
                       std::initializer_list<const char*> labels, F function, A... arguments) {
  MainCall call(object, traceName, check);
  TraceValues(call.trace, labels, arguments...);
  Tarvoni::IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultFlag(CallFlat(function, pdf, arguments...));
}

// An Integer method: the engine's value or negative error code.
template <class F, class... A>
std::int32_t ForwardInt(HostObject object, const char* traceName, EngineCheck check,
                        std::initializer_list<const char*> labels, F function, A... arguments) {
  MainCall call(object, traceName, check);
  TraceValues(call.trace, labels, arguments...);
  Tarvoni::IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(CallFlat(function, pdf, arguments...));
}

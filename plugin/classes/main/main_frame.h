#pragma once
// The frame every wrapper of the main document class runs in: the call
// trace, the engine check, the text-encoding check and the traced result.

#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "host/call_trace.h"
#include "host/host_types.h"
#include "tarvoni/api/pdf_flat.h"

// The engine object of a document object; null for nil or when none exists.
Tarvoni::IPDF* DocumentEngine(HostObject object);

// Traces "RaiseNotInitializedFunction" and raises the plug-in's
// not-initialised exception.
void RaiseNotInitializedFunction(HostObject object);
void RaiseNilObjectException(const char* message);
// "Text with no text encoding used."
void RaiseNoTextEncoding();

// Where a wrapper checks the engine object: after its trace lines (the
// frame), or first, so that without an engine it writes no line of its own.
enum class EngineCheck { AfterTrace, First };

// One call of a wrapper. Construction writes the trace name; the argument
// lines follow through trace; Engine() checks the engine object; the
// Result functions trace the result and flush.
class MainCall {
 public:
  MainCall(HostObject object, const char* traceName) : object_(object) {
    trace.Begin(traceName, object);
  }
  // For wrappers whose refused calls leave no trace lines of their own:
  // nothing is written until BeginTrace, called once the checks passed.
  struct TraceAfterChecks {};
  MainCall(HostObject object, TraceAfterChecks) : object_(object) {}
  void BeginTrace(const char* traceName) { trace.Begin(traceName, object_); }
  // With EngineCheck::First the trace starts only when the object has an
  // engine; Engine() then raises the not-initialised exception alone.
  MainCall(HostObject object, const char* traceName, EngineCheck check) : object_(object) {
    if (check == EngineCheck::AfterTrace || DocumentEngine(object)) BeginTrace(traceName);
  }
  // For the methods that trace like shared methods: their lines go to the
  // process-wide trace stream even when the object has a trace file.
  struct ProcessWideTrace {};
  MainCall(HostObject object, const char* traceName, ProcessWideTrace) : object_(object) {
    trace.Begin(traceName, nullptr);
  }
  MainCall(const MainCall&) = delete;
  MainCall& operator=(const MainCall&) = delete;

  // Flushes the argument lines; the engine object, or null after the
  // not-initialised exception was raised.
  Tarvoni::IPDF* Engine();
  // With ValidateTextEncodings on, false after raising the encoding
  // exception for the first text that has no known encoding.
  bool TextsHaveEncoding(std::initializer_list<HostString> texts);

  // A Boolean result: the success flag, traced as true or false.
  bool ResultBool(std::int32_t flag);
  // A Boolean result whose trace line is the flag as a number (1 or 0),
  // as most Boolean methods of the main class write it.
  bool ResultFlag(std::int32_t flag);
  std::int32_t ResultInt(std::int32_t value);
  double ResultDouble(double value);
  HostObject ResultObject(HostObject value);
  HostString ResultString(HostString value);
  void Finish();

  CallTrace trace;

 private:
  HostObject object_;
};

// Calls a flat entry with the wrapper's arguments. An operation the engine
// does not have yet takes only the engine object: the call then reports
// the missing operation through the engine's error callback.
template <class F, class... A>
auto CallFlat(F function, Tarvoni::IPDF* pdf, A... arguments) {
  if constexpr (std::is_invocable_v<F, Tarvoni::IPDF*, A...>) {
    return function(pdf, arguments...);
  } else {
    return function(pdf);
  }
}

// Trace lines of plain arguments, by type.
inline void TraceArgument(CallTrace& trace, std::int32_t value, const char* label) {
  trace.LogInt64(value, label);
}
inline void TraceArgument(CallTrace& trace, double value, const char* label) {
  trace.LogDouble(value, label);
}
inline void TraceArgument(CallTrace& trace, bool value, const char* label) {
  trace.LogBool(value, label);
}

// Calls a flat entry only once the engine has the operation; until then the
// call is left out (for calls the host did not ask for).
template <class F, class... A>
void CallIfBuilt(F function, Tarvoni::IPDF* pdf, A... arguments) {
  if constexpr (std::is_invocable_v<F, Tarvoni::IPDF*, A...>) function(pdf, arguments...);
}

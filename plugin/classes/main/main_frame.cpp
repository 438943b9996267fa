/*
 * Carries out the steps shared by the wrappers of the document class: finding the engine object
 * behind a host object, raising host exceptions, and tracing a call's result. A wrapper logs its
 * arguments into its MainCall, asks Engine() for the engine object, and passes the engine's answer
 * through one of the Result functions. Those functions log the value, flush the trace and hand the
 * value back, so a wrapper can return it in the same statement. Raising a host exception does not
 * leave the C++ function, so each check also reports failure through its return value, and the
 * caller has to return at once.
 */
#include "classes/main/main_frame.h"

#include "classes/main/main_class.h"
#include "host/host_entries.h"
#include "host/host_exceptions.h"

// The instance data keeps the engine as an untyped pointer, so whatever is stored there must have
// been a Tarvoni::IPDF pointer for this cast back to be valid. A nil object and an object whose
// engine pointer is still zero both give null, and callers need only one test.
Tarvoni::IPDF* DocumentEngine(HostObject object) {
  DocumentInstanceData* data = DocumentData(object);
  return data ? static_cast<Tarvoni::IPDF*>(data->engine) : nullptr;
}

// Uses a CallTrace of its own, so the line stands apart from the trace of the wrapper that failed.
// MainCall::Engine flushes the wrapper's lines first, which keeps them ahead of this one.
void RaiseNotInitializedFunction(HostObject object) {
  CallTrace trace;
  if (trace.Begin("RaiseNotInitializedFunction", object)) trace.Flush();
  RaiseHostException("TarvoniNotInitializedExceptionZVK", "tarvoni not initialized.");
}

void RaiseNilObjectException(const char* message) {
  RaiseHostException("NilObjectException", message);
}

void RaiseNoTextEncoding() {
  RaiseHostException("UnsupportedFormatException", "Text with no text encoding used.");
}

// The flush comes before the check so that the argument lines are written out even when the call
// ends here, and before the engine gets control otherwise. On null the exception has already been
// raised; the wrapper must return a neutral value such as 0 or false and must not raise again.
Tarvoni::IPDF* MainCall::Engine() {
  trace.Flush();
  Tarvoni::IPDF* pdf = DocumentEngine(object_);
  if (!pdf) RaiseNotInitializedFunction(object_);
  return pdf;
}

// A nil object passes this check, because there is no setting to read; refusing it is left to
// Engine().
bool MainCall::TextsHaveEncoding(std::initializer_list<HostString> texts) {
  DocumentInstanceData* data = DocumentData(object_);
  if (!data || !data->validateTextEncodings) return true;
  for (HostString text : texts) {
    // A null string counts as acceptable, since it has no encoding to ask for. With the texts
    // null, UTF-8, none, none, the first two pass, the third raises the exception, and the return
    // keeps the fourth from raising a second one.
    if (text && host::OMBRGetStringEncoding(text) == HostEncoding::None) {
      RaiseNoTextEncoding();
      return false;
    }
  }
  return true;
}

// Any nonzero flag counts as success, so an engine answer of 1 or -1 is traced and returned as
// true.
bool MainCall::ResultBool(std::int32_t flag) {
  trace.LogBool(flag != 0, "Result");
  trace.Flush();
  return flag != 0;
}

// The trace gets the number before it is reduced to a Boolean: a flag of -1 is logged as -1, yet
// the caller receives true.
bool MainCall::ResultFlag(std::int32_t flag) {
  trace.LogInt64(flag, "Result");
  trace.Flush();
  return flag != 0;
}

// Negative error codes pass through unchanged, so the program sees the same number as the trace.
std::int32_t MainCall::ResultInt(std::int32_t value) {
  trace.LogInt64(value, "Result");
  trace.Flush();
  return value;
}

double MainCall::ResultDouble(double value) {
  trace.LogDouble(value, "Result");
  trace.Flush();
  return value;
}

HostObject MainCall::ResultObject(HostObject value) {
  trace.LogPointer(value, "Result");
  trace.Flush();
  return value;
}

HostString MainCall::ResultString(HostString value) {
  trace.LogString(value, "Result");
  trace.Flush();
  return value;
}

// For wrappers without a result to trace: it writes out what was logged since the last flush.
void MainCall::Finish() { trace.Flush(); }

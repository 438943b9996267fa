/*
 * Turns an engine error into a call of the handler installed for the object in data, with the
 * arguments traced before that call and the result after it. A null object ends the callback at
 * once with 0, before a trace is begun.
 */
#include "classes/main_callbacks.h"

#include <cstdio>
#include <cstring>

#include "classes/main_class.h"
#include "host/call_trace.h"
#include "host/host_entries.h"
#include "host/host_string_builder.h"

namespace {

using ErrorHandler = std::int32_t (*)(HostObject, std::int32_t, HostString, std::int32_t);

// Writes the error where a developer running the program sees it, followed
// by an empty line that separates it from the next one.
void ReportToStandardError(std::int32_t code, const char* message, std::int32_t type) {
  std::fprintf(stderr, "Error %d of type %d: %s\n\n", code, type, message ? message : "");
}

}  // namespace

std::int32_t MyTErrorProc(const void* data, std::int32_t code, const char* message,
                          std::int32_t type) {
  auto object = static_cast<HostObject>(const_cast<void*>(data));
  if (!object) return 0;
  CallTrace trace;
  trace.Begin("MyTErrorProc", object);
  trace.LogInt64(code, "ErrCode");
  trace.LogText(message, "ErrMessage");
  trace.LogInt64(type, "ErrType");
  std::int32_t result = 0;
  auto handler =
      reinterpret_cast<ErrorHandler>(host::GetEventInstance(object, MainClassEventEntry(kEventError)));
  if (handler) {
    // The handler is the program's own code and may drop its references to the object. This lock
    // holds the object until the matching unlock after the call.
    host::OMBRLockObject(object);
    HostString text = nullptr;
    // A null or empty message reaches the handler as a null string.
    if (message && *message)
      text = BuildHostString(message, std::int64_t(std::strlen(message)), HostEncoding::WindowsLatin1);
    result = handler(object, code, text, type);
    host::OMBRUnlockString(text);
    host::OMBRUnlockObject(object);
  } else {
    ReportToStandardError(code, message, type);
  }
  trace.LogInt64(result, "Result");
  trace.Flush();
  return result;
}

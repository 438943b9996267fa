// What every example host program does with the engine's reports: errors
// are printed as they come, and a failed call or a pending host exception
// ends the program.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "simhost/class_constants.h"
#include "simhost/runtime.h"

namespace examples {

// The document's OnError event: prints the engine's message and lets the
// call fail as usual.
inline std::int32_t OnError(simhost::Object*, std::int32_t code, simhost::String* message, std::int32_t type) {
  std::fprintf(stderr, "engine error %d (type %d): %s\n", code, type, simhost::Runtime::Bytes(message).c_str());
  return 0;
}

// Fails the program with the host exception a call left pending.
inline void Check(simhost::Runtime& host, bool ok, const char* what) {
  if (auto raised = host.TakeException()) {
    std::fprintf(stderr, "%s raised %s: %s\n", what, raised->className.c_str(), raised->message.c_str());
    std::exit(1);
  }
  if (!ok) {
    std::fprintf(stderr, "%s failed\n", what);
    std::exit(1);
  }
}

// A constant of the main class as a host program reads it (it writes
// TarvoniZVK.kfsBold): by name, from the class the plug-in registered. A
// name the class does not declare ends the program.
inline std::int32_t Constant(simhost::Runtime& host, const char* name) {
  const simhost::ClassInfo* main = host.FindClass("TarvoniZVK");
  const auto value = main ? simhost::ConstantValue(*main, std::string("k") + name) : std::nullopt;
  if (!value) {
    std::fprintf(stderr, "TarvoniZVK declares no constant k%s\n", name);
    std::exit(1);
  }
  return static_cast<std::int32_t>(*value);
}

}  // namespace examples

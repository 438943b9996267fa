#include "classes/missing_function.h"

#include <cstdio>

#include "host/host_exceptions.h"
#include "tarvoni/document/engine_errors.h"

void RaiseMissingFunction(const char* functionName) {
  // Member names are short; a longer one is cut rather than allocated for.
  char message[160];
  std::snprintf(message, sizeof message, "Missing function %s in tarvoni.", functionName);
  RaiseHostExceptionText("TarvoniMissingFunctionExceptionZVK", message,
                         Tarvoni::EngineErr::kNotImplemented);
}

#pragma once
// Members whose engine work is not built yet. A host jumps to whatever
// function a member row holds, so every row has one: these raise the
// plug-in's missing-function exception and give the neutral result.

#include "host/host_types.h"

// Raises "Missing function <name> in tarvoni." as the plug-in's
// missing-function exception (hosts do not know that class, so it arrives
// as a "RuntimeException"), with the engine's not-implemented code as its
// error number: the same number the engine reports for an operation that is
// not built.
void RaiseMissingFunction(const char* functionName);

template <class Result>
Result MissingFunction(const char* functionName) {
  RaiseMissingFunction(functionName);
  return Result();
}

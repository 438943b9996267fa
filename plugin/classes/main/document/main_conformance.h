#pragma once
// The conformance method of the main document class and its row in the
// class's method table.

#include "host/class_definition.h"
#include "host/host_types.h"

#define TARVONI_MAIN_CONFORMANCE(X) \
  X(CheckConformance, "CheckConformance(ConformanceType as integer, CheckOptions as integer) as integer")

#define TARVONI_MAIN_DECLARE_CONFORMANCE_WRAPPER(name, ...) void* Wrapper_##name();
TARVONI_MAIN_CONFORMANCE(TARVONI_MAIN_DECLARE_CONFORMANCE_WRAPPER)
#undef TARVONI_MAIN_DECLARE_CONFORMANCE_WRAPPER

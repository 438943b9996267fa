#pragma once
// The colour setters of the main document class that take components as
// host arrays or memory blocks, or a host Color, and the extended colour
// space setter, with their rows in the method table.

#include "host/class_definition.h"
#include "host/host_types.h"

#define TARVONI_MAIN_COLOUR_ARRAYS(X)                                                                   \
  X(SetFillColorC, "SetFillColor(ColorValue as Color) as Boolean")                                     \
  X(SetStrokeColorC, "SetStrokeColor(ColorValue as color) as Boolean")                                 \
  X(SetFillColorSingles, "SetFillColor(values() as single) as boolean")                                \
  X(SetFillColorDoubles, "SetFillColor(values() as double) as boolean")                                \
  X(SetStrokeColorSingles, "SetStrokeColor(values() as single) as boolean")                            \
  X(SetStrokeColorDoubles, "SetStrokeColor(values() as double) as boolean")                            \
  X(SetFillColorExM, "SetFillColorEx(colorvalues as memoryblock, count as integer) as Boolean")        \
  X(SetStrokeColorExM, "SetStrokeColorEx(colorvalues as memoryblock, count as integer) as Boolean")    \
  X(SetExtColorSpace, "SetExtColorSpace(Handle as integer) as Integer")

#define TARVONI_MAIN_DECLARE_COLOUR_ARRAY_WRAPPER(name, ...) void* Wrapper_##name();
TARVONI_MAIN_COLOUR_ARRAYS(TARVONI_MAIN_DECLARE_COLOUR_ARRAY_WRAPPER)
#undef TARVONI_MAIN_DECLARE_COLOUR_ARRAY_WRAPPER

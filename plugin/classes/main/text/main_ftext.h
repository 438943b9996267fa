/*
 * Declares the wrappers of the formatted-text methods from a single X-macro list. The rows fall
 * into writers, their Ex forms with position and size, and height measurements. Writers accept
 * strings or glyph arrays, while the measurements take strings only, as UTF-16 or Ansi. The return
 * type follows that split: writers report a Boolean, measurements a double.
 */
#pragma once
// The formatted-text methods of the main document class (text with inline
// tags, word-wrapped into the text rectangle or a given box) and their rows
// in the class's method table.

#include "host/class_definition.h"
#include "host/host_types.h"

// An array row reuses the host name of a string row, as WriteFTextArray does with WriteFText, and
// the host tells them apart by the last parameter. The first column stays unique because it names
// the C++ functions.
#define TARVONI_MAIN_FTEXT(X)                                                                   \
  X(WriteFText, "WriteFText(Align as integer, aText as string) as Boolean")                   \
  X(WriteFTextAnsi, "WriteFTextAnsi(Align as integer, aText as string) as Boolean")           \
  X(WriteFTextDirect, "WriteFTextDirect(Align as integer, aText as string) as Boolean")       \
  X(WriteFTextArray, "WriteFText(Align as integer, glyphs() as integer) as Boolean")          \
  X(WriteFTextArrayDirect, "WriteFTextDirect(Align as integer, glyphs() as integer) as Boolean") \
  X(WriteFTextEx, "WriteFTextEx(PosX as double, PosY as double, Width as double, Height as double, Align as integer, aText as string) as Boolean") \
  X(WriteFTextExAnsi, "WriteFTextExAnsi(PosX as double, PosY as double, Width as double, Height as double, Align as integer, aText as string) as Boolean") \
  X(WriteFTextExDirect, "WriteFTextExDirect(PosX as double, PosY as double, Width as double, Height as double, Align as integer, aText as string) as Boolean") \
  X(WriteFTextExArray, "WriteFTextEx(PosX as double, PosY as double, Width as double, Height as double, Align as integer, glyphs() as integer) as Boolean") \
  X(WriteFTextExArrayDirect, "WriteFTextExDirect(PosX as double, PosY as double, Width as double, Height as double, Align as integer, glyphs() as integer) as Boolean") \
  X(GetFTextHeight, "GetFTextHeight(Align as integer, aText as string) as double")             \
  X(GetFTextHeightAnsi, "GetFTextHeightAnsi(Align as integer, aText as string) as double")     \
  X(GetFTextHeightEx, "GetFTextHeightEx(Width as double, Align as integer, aText as string) as double") \
  X(GetFTextHeightExAnsi, "GetFTextHeightExAnsi(Width as double, Align as integer, aText as string) as double")

// Declares one function per row, so an added row without a definition shows up when its wrapper is
// linked.
#define TARVONI_MAIN_DECLARE_FTEXT_WRAPPER(name, ...) void* Wrapper_##name();
TARVONI_MAIN_FTEXT(TARVONI_MAIN_DECLARE_FTEXT_WRAPPER)
#undef TARVONI_MAIN_DECLARE_FTEXT_WRAPPER

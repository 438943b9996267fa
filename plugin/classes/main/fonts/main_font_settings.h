#pragma once
// The font-source settings of the main document class (standard and
// system fonts, the search order of font kinds, the synthetic italic
// angle) and the report of glyphs the last text did not find, with their
// rows in the class's method table.

#include "host/class_definition.h"
#include "host/host_types.h"

#define TARVONI_MAIN_FONT_SETTINGS(X)                                                           \
  X(SetUseStdFonts, "SetUseStdFonts(value as Boolean) as Boolean")                             \
  X(SetUseSystemFonts, "SetUseSystemFonts(value as Boolean) as Boolean")                       \
  X(GetUseStdFonts, "GetUseStdFonts as Boolean")                                               \
  X(GetUseSystemFonts, "GetUseSystemFonts as Boolean")                                         \
  X(SetItalicAngle, "SetItalicAngle(value as double) as Boolean")                              \
  X(GetItalicAngle, "GetItalicAngle as double")                                                \
  X(SetFontSearchOrder, "SetFontSearchOrder(Order() as integer)")                              \
  X(SetFontSearchOrderEx, "SetFontSearchOrderEx(Order1 as integer, Order2 as integer, Order3 as integer, Order4 as integer)") \
  X(GetFontSearchOrder, "GetFontSearchOrder as integer()")                                     \
  X(GetMissingGlyphsString, "GetMissingGlyphsString as String")

#define TARVONI_MAIN_DECLARE_FONT_SETTING_WRAPPER(name, ...) void* Wrapper_##name();
TARVONI_MAIN_FONT_SETTINGS(TARVONI_MAIN_DECLARE_FONT_SETTING_WRAPPER)
#undef TARVONI_MAIN_DECLARE_FONT_SETTING_WRAPPER

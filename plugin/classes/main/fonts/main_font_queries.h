/*
 * Holds the font loading and glyph query methods as one list of rows, each pairing a C++ name with
 * a host declaration. The list is expanded here into wrapper declarations and in
 * main_font_queries.cpp into definitions that return the address of the matching Method function,
 * so both follow from the same row.
 */
#pragma once
// The methods of the main document class that load fonts from files and
// memory and ask about the active font's metrics and glyphs.

#include "host/class_definition.h"
#include "host/host_types.h"

// Two pairs of rows share a host name, LoadFont and LoadFontEx, and differ in the type of the
// first parameter. Their row names must still differ, since each one forms a wrapper without
// parameters, which C++ cannot overload.
#define TARVONI_MAIN_FONT_QUERIES(X)                                                            \
  X(LoadFontM, "LoadFont(Buffer as memoryblock, Style as integer, size as double, Embed as Boolean = false, CodePage as integer = 2, CollectionIndex as UInt32 = 0) as integer") \
  X(LoadFontS, "LoadFont(Buffer as string, Style as integer, size as double, Embed as Boolean = false, CodePage as integer = 2, CollectionIndex as UInt32 = 0) as integer") \
  X(LoadFontEx, "LoadFontEx(Filepath as string, Style as integer, size as double, Embed as Boolean = false, CodePage as integer = 2, CollectionIndex as UInt32 = 0) as integer") \
  X(LoadFontExFile, "LoadFontEx(File as folderitem, Style as integer, size as double, Embed as Boolean = false, CodePage as integer = 2, CollectionIndex as UInt32 = 0) as integer") \
  X(GetAscent, "GetAscent as double")                                                           \
  X(GetDescent, "GetDescent as double")                                                         \
  X(GetCapHeight, "GetCapHeight as double")                                                     \
  X(TestGlyphs, "TestGlyphs(FontHandle as Integer, Text as string) as Integer")                 \
  X(TestGlyphsAnsi, "TestGlyphsAnsi(FontHandle as Integer, Text as string) as Integer")         \
  X(GetGlyphIndex, "GetGlyphIndex(Index as UInt32) as Integer")                                \
  X(GetMissingGlyphs, "GetMissingGlyphs as UInt32()")

#define TARVONI_MAIN_DECLARE_FONT_QUERY_WRAPPER(name, ...) void* Wrapper_##name();
TARVONI_MAIN_FONT_QUERIES(TARVONI_MAIN_DECLARE_FONT_QUERY_WRAPPER)
#undef TARVONI_MAIN_DECLARE_FONT_QUERY_WRAPPER

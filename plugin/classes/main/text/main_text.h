/*
 * Keeps one list that ties each C++ method name to the declaration the host sees, and generates
 * code from it so that the two cannot drift apart by name. The list is a macro that applies
 * whatever macro it is given to each row. Here it is expanded once to declare a Wrapper_ function
 * per row; main_text.cpp expands it again to define them. A wrapper does not run its method: it
 * takes no arguments and returns the entry pointer made from the method's address. A new method
 * therefore needs a row here and a function named after it with the suffix Method.
 */
#pragma once
// The text output, text state and font selection methods of the main
// document class and their rows in the class's method table.

#include "host/class_definition.h"
#include "host/host_types.h"

// The first entry of a row must be unique, as it becomes part of a function name; the host name in
// the second may repeat. WriteText and WriteTextArray both declare a host method WriteText, told
// apart by a string or an integer array as the last parameter. Defaults such as Size 12 or CP &h27
// (39) stand only in the host text, so the C++ methods take every argument. Put no // comment
// between rows: ending in a backslash it would swallow the next row, and without one it would end
// the list.
#define TARVONI_MAIN_TEXT(X)                                                                    \
  X(WriteText, "WriteText(PosX as double, PosY as double, aText as string) as Boolean")        \
  X(WriteTextAnsi, "WriteTextAnsi(PosX as double, PosY as double, aText as string) as Boolean") \
  X(WriteTextDirect, "WriteTextDirect(PosX as double, PosY as double, aText as string) as Boolean") \
  X(WriteTextArray, "WriteText(PosX as double, PosY as double, glyphs() as integer) as Boolean") \
  X(WriteTextArrayDirect, "WriteTextDirect(PosX as double, PosY as double, glyphs() as integer) as Boolean") \
  X(WriteTextMatrix, "WriteTextMatrix(Matrix as TarvoniMatrixZVK, Text as string) as Boolean") \
  X(WriteTextMatrixAnsi, "WriteTextMatrixAnsi(Matrix as TarvoniMatrixZVK, Text as string) as Boolean") \
  X(WriteTextMatrixDirect, "WriteTextMatrixDirect(Matrix as TarvoniMatrixZVK, Text as string) as Boolean") \
  X(WriteTextMatrixArray, "WriteTextMatrix(Matrix as TarvoniMatrixZVK, glyphs() as integer) as Boolean") \
  X(WriteTextMatrixArrayDirect, "WriteTextMatrixDirect(Matrix as TarvoniMatrixZVK, glyphs() as integer) as Boolean") \
  X(WriteAngleText, "WriteAngleText(aText as string, Angle as double, PosX as double, PosY as double, Radius as double, YOrigin as double) as Boolean") \
  X(WriteAngleTextAnsi, "WriteAngleTextAnsi(aText as string, Angle as double, PosX as double, PosY as double, Radius as double, YOrigin as double) as Boolean") \
  X(WriteAngleTextDirect, "WriteAngleTextDirect(aText as string, Angle as double, PosX as double, PosY as double, Radius as double, YOrigin as double) as Boolean") \
  X(WriteAngleTextArray, "WriteAngleText(glyphs() as integer, Angle as double, PosX as double, PosY as double, Radius as double, YOrigin as double) as Boolean") \
  X(WriteAngleTextArrayDirect, "WriteAngleTextDirect(glyphs() as integer, Angle as double, PosX as double, PosY as double, Radius as double, YOrigin as double) as Boolean") \
  X(AddContinueText, "AddContinueText(text as string) as boolean")                              \
  X(AddContinueTextAnsi, "AddContinueTextAnsi(text as string) as boolean")                      \
  X(EndContinueText, "EndContinueText as Boolean")                                              \
  X(BeginContinueText, "BeginContinueText(PosX as double, PosY as double) as Boolean")          \
  X(GetTextWidth, "GetTextWidth(aText as string) as double")                                    \
  X(GetTextWidthAnsi, "GetTextWidthAnsi(aText as string) as double")                            \
  X(SetCharacterSpacing, "SetCharacterSpacing(value as double) as Boolean")                     \
  X(SetWordSpacing, "SetWordSpacing(value as double) as Boolean")                               \
  X(SetLeading, "SetLeading(value as double) as Boolean")                                       \
  X(SetTextRise, "SetTextRise(value as double) as Boolean")                                     \
  X(SetTextScaling, "SetTextScaling(value as double) as Boolean")                               \
  X(SetTextRect, "SetTextRect(PosX as double, PosY as double, Width as double, Height as double) as Boolean") \
  X(SetTextDrawMode, "SetTextDrawMode(Mode as integer) as Boolean")                             \
  X(SetTabLen, "SetTabLen(TabLen as integer) as Boolean")                                       \
  X(SetBidiMode, "SetBidiMode(BidiMode as integer) as Boolean")                                 \
  X(GetCharacterSpacing, "GetCharacterSpacing as double")                                       \
  X(GetWordSpacing, "GetWordSpacing as double")                                                 \
  X(GetLeading, "GetLeading as double")                                                         \
  X(GetTextRise, "GetTextRise as double")                                                       \
  X(GetTextScaling, "GetTextScaling as double")                                                 \
  X(GetLastTextPosX, "GetLastTextPosX as double")                                               \
  X(GetLastTextPosY, "GetLastTextPosY as double")                                               \
  X(GetTextRect, "GetTextRect(byref PosX as double, byref PosY as double, byref Width as double, byref Height as double) as Boolean") \
  X(SetFont, "SetFont(Name as string, Style as integer = 0, Size as double = 12, Embed as boolean = true, CP as integer = &h27) as integer") \
  X(SetFontAnsi, "SetFontAnsi(Name as string, Style as integer = 0, Size as double = 12, Embed as boolean = true, CP as integer = &h27) as integer") \
  X(SetFontEx, "SetFontEx(Name as string, Style as integer = 0, Size as double = 12, Embed as boolean = true, CP as integer = &h27) as integer") \
  X(SetFontExAnsi, "SetFontExAnsi(Name as string, Style as integer = 0, Size as double = 12, Embed as boolean = true, CP as integer = &h27) as integer") \
  X(SetCIDFont, "SetCIDFont(CMapHandle as integer, Name as string, Style as integer, Size as double, Embed as boolean) as integer") \
  X(ChangeFont, "ChangeFont(Handle as integer) as Boolean")                                    \
  X(ChangeFontSize, "ChangeFontSize(size as double) as Boolean")                               \
  X(ChangeFontStyle, "ChangeFontStyle(Style as integer) as Boolean")                           \
  X(ChangeFontStyleEx, "ChangeFontStyleEx(Style as integer) as Boolean")                       \
  X(SetFontSelMode, "SetFontSelMode(Mode as integer) as Boolean")                              \
  X(SetFontWeight, "SetFontWeight(Weight as integer) as Boolean")                              \
  X(SetFontOrigin, "SetFontOrigin(Origin as integer) as Boolean")

// Turns a row into a declaration, so SetFont becomes void* Wrapper_SetFont(). The dots take in the
// host declaration, which is not needed here. The macro is removed again after use, while the list
// stays defined for the sources that include this header.
#define TARVONI_MAIN_DECLARE_TEXT_WRAPPER(name, ...) void* Wrapper_##name();
// Expands to one declaration per row, each ending in its own semicolon, so none follows here. They
// have external linkage, which lets another source use a wrapper's result without seeing the
// method behind it.
TARVONI_MAIN_TEXT(TARVONI_MAIN_DECLARE_TEXT_WRAPPER)
#undef TARVONI_MAIN_DECLARE_TEXT_WRAPPER

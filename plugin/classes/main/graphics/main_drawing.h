/*
 * Keeps one table that pairs the name of each drawing method with its signature as the host
 * language writes it, and lets other code expand that table with a macro of its choice. Expanded
 * here, it declares one wrapper function per row; main_drawing.cpp expands it again to define
 * them, each returning the address of the Entry function with the row's name. A row thus ties the
 * host signature to the C++ code that runs for it. Two colour setters stand outside the table and
 * are declared singly.
 */
#pragma once
// The drawing and graphics-state methods of the main document class and
// the plain colour setters a drawing needs, with their rows in the class's
// method table.

#include "host/class_definition.h"
#include "host/host_types.h"

// The first column is pasted into C++ names, so MoveTo leads to Wrapper_MoveTo and MoveToEntry.
// The second is plain text that no compiler compares with the Entry function. Parameter order and
// types must be matched by hand: double with double, integer with std::int32_t, UInt32 with
// std::uint32_t, string with HostString, and byref with a pointer to the variable. A mismatch
// would build and then hand wrong arguments to the entry. A signature without "as", like that of
// SetGStateFlags, belongs to a void function. Each row but the last needs its trailing backslash.
#define TARVONI_MAIN_DRAWING(X)                                                                         \
  X(MoveTo, "MoveTo(PosX as double, PosY as double) as Boolean")                                       \
  X(LineTo, "LineTo(PosX as double, PosY as double) as Boolean")                                       \
  X(ClosePath, "ClosePath(FillMode as integer) as Boolean")                                            \
  X(ClipPath, "ClipPath(ClipMode as integer, FillMode as integer) as Boolean")                         \
  X(Rectangle, "Rectangle(PosX as double, PosY as double, Width as double, Height as double, FillMode as integer) as Boolean") \
  X(RoundRect, "RoundRect(PosX as double, PosY as double, Width as double, Height as double, Radius as double, FillMode as integer) as Boolean") \
  X(RoundRectEx, "RoundRectEx(PosX as double, PosY as double, Width as double, Height as double, rWidth as double, rHeight as double, FillMode as integer) as Boolean") \
  X(Ellipse, "Ellipse(PosX as double, PosY as double, Width as double, Height as double, FillMode as integer) as Boolean") \
  X(DrawCircle, "DrawCircle(PosX as double, PosY as double, Radius as double, FillMode as integer) as Boolean") \
  X(DrawArc, "DrawArc(PosX as double, PosY as double, Radius as double, StartAngle as double, EndAngle as double) as Boolean") \
  X(DrawArcEx, "DrawArcEx(PosX as double, PosY as double, Width as double, Height as double, StartAngle as double, EndAngle as double) as Boolean") \
  X(DrawPie, "DrawPie(PosX as double, PosY as double, Width as double, Height as double, StartAngle as double, EndAngle as double, FillMode as integer) as Boolean") \
  X(DrawChord, "DrawChord(PosX as double, PosY as double, Width as double, Height as double, StartAngle as double, EndAngle as double, FillMode as integer) as Boolean") \
  X(Triangle, "Triangle(x1 as double, y1 as double, x2 as double, y2 as double, x3 as double, y3 as double, FillMode as integer) as Boolean") \
  X(SaveGraphicState, "SaveGraphicState as Boolean")                                                   \
  X(RestoreGraphicState, "RestoreGraphicState as Boolean")                                             \
  X(TranslateCoords, "TranslateCoords(OriginX as double, OriginY as double) as Boolean")               \
  X(ScaleCoords, "ScaleCoords(sx as double, sy as double) as Boolean")                                 \
  X(RotateCoords, "RotateCoords(alpha as double, OriginX as double, OriginY as double) as Boolean")    \
  X(SkewCoords, "SkewCoords(alpha as double, beta as double, OriginX as double, OriginY as double) as Boolean") \
  X(SetMatrix, "SetMatrix(Matrix as TarvoniMatrixZVK) as Boolean")                                    \
  X(GetMatrix, "GetMatrix(byref Matrix as TarvoniMatrixZVK) as Boolean")                               \
  X(SetLineWidth, "SetLineWidth(value as double) as Boolean")                                          \
  X(GetLineWidth, "GetLineWidth as double")                                                            \
  X(SetMiterLimit, "SetMiterLimit(value as double) as Boolean")                                        \
  X(GetMiterLimit, "GetMiterLimit as double")                                                          \
  X(SetOpacity, "SetOpacity(value as double) as Boolean")                                              \
  X(GetOpacity, "GetOpacity as double")                                                                \
  X(SetLineDashPattern, "SetLineDashPattern(Dash as string, Phase as integer) as Boolean")             \
  X(ResetLineDashPattern, "ResetLineDashPattern as Boolean")                                           \
  X(SetLineCapStyle, "SetLineCapStyle(Style as integer) as Boolean")                                   \
  X(SetLineJoinStyle, "SetLineJoinStyle(Style as integer) as Boolean")                                 \
  X(SetExtGState, "SetExtGState(Handle as integer) as Boolean")                                        \
  X(SetGStateFlags, "SetGStateFlags(Flags as integer, Reset as boolean)")                              \
  X(SetDrawDirection, "SetDrawDirection(Direction as integer) as Boolean")                             \
  X(GetDrawDirection, "GetDrawDirection as integer")                                                   \
  X(SetUseVisibleCoords, "SetUseVisibleCoords(value as Boolean) as Boolean")                           \
  X(GetUseVisibleCoords, "GetUseVisibleCoords as Boolean")                                             \
  X(SetUseTransparency, "SetUseTransparency(value as Boolean) as Boolean")                             \
  X(GetUseTransparency, "GetUseTransparency as Boolean")                                               \
  X(GetDocUsesTransparency, "GetDocUsesTransparency(Flags as UInt32) as boolean")                      \
  X(SetFillColor, "SetFillColor(ColorValue as integer) as Boolean")                                    \
  X(SetStrokeColor, "SetStrokeColor(ColorValue as integer) as Boolean")                                \
  X(SetColors, "SetColors(ColorValue as integer) as Boolean")                                          \
  X(SetColorSpace, "SetColorSpace(ColorSpace as integer) as Boolean")                                  \
  X(SetFillColorSpace, "SetFillColorSpace(Colorspace as integer) as Boolean")                          \
  X(SetStrokeColorSpace, "SetStrokeColorSpace(Colorspace as integer) as Boolean")                      \
  X(SetExtFillColorSpace, "SetExtFillColorSpace(Handle as UInt32) as boolean")                         \
  X(SetExtStrokeColorSpace, "SetExtStrokeColorSpace(Handle as UInt32) as boolean")                    \
  X(ConvertColors, "ConvertColors(Flags as integer) as Boolean")

// Uses only the name and lets the variadic part swallow the signature, so the MoveTo row becomes
// "void* Wrapper_MoveTo();". The commas inside the quoted signature do not split it, because a
// string literal is a single macro argument.
#define TARVONI_MAIN_DECLARE_DRAWING_WRAPPER(name, ...) void* Wrapper_##name();
// A new row gets its declaration from this line without further work here, but the build then also
// needs the Entry function in main_drawing.cpp. The helper macro is undefined straight afterwards,
// so its name stays free for code that includes this header.
TARVONI_MAIN_DRAWING(TARVONI_MAIN_DECLARE_DRAWING_WRAPPER)
#undef TARVONI_MAIN_DECLARE_DRAWING_WRAPPER

// The ParamArray colour setters have rows of their own: they stay last in
// the method table.
void* Wrapper_SetFillColorExParamArray();
// Like the wrappers from the table, these return an entry point and do not set a colour
// themselves. The entries behind them receive the components as one host array, and nothing
// generates their definitions, so a change of name has to be made both here and in
// main_drawing.cpp.
void* Wrapper_SetStrokeColorExParamArray();

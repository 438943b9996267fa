/*
 * Drives the declaration and the definition of the wrappers from one list of rows, each holding a
 * C++ name and the method's declaration in the host's language. The header expands the list into
 * wrapper declarations, and main_templates.cpp expands it again into functions that return the
 * address of the matching Entry function as an untyped pointer. A new method therefore needs a row
 * here and an Entry function there, and the name is what connects the two.
 */
#pragma once
// The template, page-template, raw content, pattern, shading,
// transparency-group, soft-mask and graphics-state methods of the main
// document class and the Bezier and path methods, with
// their rows in the method table.

#include "host/class_definition.h"
#include "host/host_types.h"

// SetContentM and SetContentS show why a row has two names: the host sees two overloads of
// SetContent, told apart by a memoryblock or a string parameter, while C++ needs a different
// identifier for each wrapper. The declaration text is only a string to the compiler, which cannot
// compare it with the Entry function's signature. When a parameter is added, moved or given
// another type, change the row and the function together, or the host will pass arguments the
// function does not expect.
#define TARVONI_MAIN_TEMPLATES(X)                                                                      \
  X(BeginTemplate, "BeginTemplate(Width as double, Height as double) as integer")                     \
  X(BeginTemplateEx, "BeginTemplateEx(BBox as TarvoniRectZVK, Matrix as TarvoniMatrixZVK) as integer") \
  X(EndTemplate, "EndTemplate as Boolean")                                                            \
  X(EditTemplate, "EditTemplate(index as integer) as Boolean")                                        \
  X(EditTemplate2, "EditTemplate2(Handle as integer) as Boolean")                                     \
  X(PlaceTemplate, "PlaceTemplate(TmplHandle as integer, PosX as double, PosY as double, Width as double, Height as double) as Boolean") \
  X(PlaceTemplateEx, "PlaceTemplateEx(TmplHandle as integer, PosX as double, PosY as double, ScaleWidth as double, ScaleHeight as double) as Boolean") \
  X(AutoTemplate, "AutoTemplate(Templ as integer, PosX as double, PosY as double, Width as double, Height as double) as boolean") \
  X(ClearAutoTemplates, "ClearAutoTemplates as Boolean")                                              \
  X(GetTemplWidth, "GetTemplWidth(Handle as integer) as double")                                      \
  X(GetTemplHeight, "GetTemplHeight(Handle as integer) as double")                                    \
  X(DeleteTemplate, "DeleteTemplate(Handle as integer) as Boolean")                                   \
  X(DeleteTemplateEx, "DeleteTemplateEx(index as integer) as Boolean")                                \
  X(BeginPageTemplate, "BeginPageTemplate(Name as String, UseAutoTemplates as boolean) as boolean")    \
  X(SetContentM, "SetContent(buffer as memoryblock) as Boolean")                                      \
  X(SetContentS, "SetContent(buffer as string) as Boolean")                                           \
  X(GetContent, "GetContent as string")                                                               \
  X(ComputeBBox, "ComputeBBox(Flags as integer) as TarvoniRectZVK")                                   \
  X(BeginPattern, "BeginPattern(PatternType as integer, TilingType as integer, Width as double, Height as double) as integer") \
  X(EndPattern, "EndPattern as Boolean")                                                              \
  X(ApplyPattern, "ApplyPattern(PattHandle as integer, ColorMode as integer, ColorValue as integer) as boolean") \
  X(CreateStdPattern, "CreateStdPattern(Pattern as integer, LineWidth as double, Distance as double, LineColor as integer, BackColor as integer) as integer") \
  X(ApplyShading, "ApplyShading(ShadHandle as integer) as boolean")                                   \
  X(CreateAxialShading, "CreateAxialShading(sX as double, sY as double, eX as double, eY as double, SCenter as double, SColor as integer, EColor as integer, Extend1 as Boolean, Extend2 as boolean) as integer") \
  X(CreateRadialShading, "CreateRadialShading(sX as double, sY as double, R1 as double, eX as double, eY as double, R2 as double, SCenter as double, SColor as integer, EColor as integer, Extend1 as boolean, Extend2 as boolean) as integer") \
  X(BeginTransparencyGroup, "BeginTransparencyGroup(x1 as double, y1 as double, x2 as double, y2 as double, Isolated as Boolean, Knockout as Boolean, CS as integer, CSHandle as Int32) as Int32") \
  X(CreateSoftMask, "CreateSoftMask(TranspGroup as UInt32, MaskType as integer, BackColor as UInt32) as Integer") \
  X(CreateExtGState, "CreateExtGState(e as TarvoniExtGStateZVK) as integer")                          \
  X(Bezier_1_2_3, "Bezier_1_2_3(x1 as double, y1 as double, x2 as double, y2 as double, x3 as double, y3 as double) as boolean") \
  X(Bezier_2_3, "Bezier_2_3(x2 as double, y2 as double, x3 as double, y3 as double) as boolean")      \
  X(Bezier_1_3, "Bezier_1_3(x1 as double, y1 as double, x3 as double, y3 as double) as boolean")      \
  X(StrokePath, "StrokePath as Boolean")                                                              \
  X(SetLineDashPatternEx, "SetLineDashPatternEx(dash as memoryblock, NumValues as integer, Phase as integer) as Boolean")

// Uses only the name and ignores the rest of the row, so a row could gain further columns without
// a change here. EndPattern, for example, becomes void* Wrapper_EndPattern();
#define TARVONI_MAIN_DECLARE_TEMPLATE_WRAPPER(name, ...) void* Wrapper_##name();
// The helper macro is removed right after this expansion, but the list itself stays defined
// because the source file needs it to define the wrappers.
TARVONI_MAIN_TEMPLATES(TARVONI_MAIN_DECLARE_TEMPLATE_WRAPPER)
#undef TARVONI_MAIN_DECLARE_TEMPLATE_WRAPPER

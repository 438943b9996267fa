/*
 * Keeps the annotation methods in one row macro, so that a method's C++ name and its host
 * prototype are written once, side by side. A consumer passes its own macro as X and gets one
 * expansion per row; the header does this itself to declare a Wrapper_ function for each row.
 * Those functions take no arguments and return an untyped pointer, so the parameter types stand
 * only in the prototype text. The row macro stays defined after the header ends, so an including
 * file can expand it again for other purposes, while the small declaring macro is removed.
 */
#pragma once
// The annotation methods of the main document class: creators, links,
// property setters, review states, look-ups, deletion and flattening, with
// their rows in the class's method table.

#include "host/class_definition.h"
#include "host/host_types.h"

// The first argument of a row is a bare identifier that gets pasted into a function name, so it
// must be unique here and among other tables that build Wrapper_ names. The second is one string
// literal, whose commas do not split it into further macro arguments. Its parameter order and
// types are a contract with the native function, and a mismatch is not caught by the compiler
// because the wrapper returns void*. Changing a parameter of a text method with an Ansi twin means
// changing two rows. Each row but the last needs its trailing backslash as the final character of
// the line.
#define TARVONI_MAIN_ANNOTATIONS(X)                                                                         \
  X(TextAnnot, "TextAnnot(PosX as double, PosY as double, Width as double, Height as double, Author as string, Text as string, Icon as integer, Open as boolean) as integer") \
  X(TextAnnotAnsi, "TextAnnotAnsi(PosX as double, PosY as double, Width as double, Height as double, Author as string, Text as string, Icon as integer, Open as boolean) as integer") \
  X(StampAnnot, "StampAnnot(SubType as integer, PosX as double, PosY as double, Width as double, Height as double, Author as string, Subject as string, Comment as string) as integer") \
  X(StampAnnotAnsi, "StampAnnotAnsi(SubType as integer, PosX as double, PosY as double, Width as double, Height as double, Author as string, Subject as string, Comment as string) as integer") \
  X(FreeTextAnnot, "FreeTextAnnot(PosX as double, PosY as double, Width as double, Height as double, Author as string, Text as string, Align as integer) as integer") \
  X(FreeTextAnnotAnsi, "FreeTextAnnotAnsi(PosX as double, PosY as double, Width as double, Height as double, Author as string, Text as string, Align as integer) as integer") \
  X(CaretAnnot, "CaretAnnot(PosX as double, PosY as double, Width as double, Height as double, ColorValue as UInt32, ColorSpace as Integer, Author as string, Subject as string, Content as string) as integer") \
  X(CaretAnnotAnsi, "CaretAnnotAnsi(PosX as double, PosY as double, Width as double, Height as double, ColorValue as UInt32, ColorSpace as Integer, Author as string, Subject as string, Content as string) as integer") \
  X(CircleAnnot, "CircleAnnot(PosX as double, PosY as double, Width as double, Height as double, LineWidth as double, FillColor as UInt32, StrokeColor as UInt32, ColorSpace as Integer, Author as string, Subject as string, Comment as string) as integer") \
  X(CircleAnnotAnsi, "CircleAnnotAnsi(PosX as double, PosY as double, Width as double, Height as double, LineWidth as double, FillColor as UInt32, StrokeColor as UInt32, ColorSpace as Integer, Author as string, Subject as string, Comment as string) as integer") \
  X(SquareAnnot, "SquareAnnot(PosX as double, PosY as double, Width as double, Height as double, LineWidth as double, FillColor as UInt32, StrokeColor as UInt32, ColorSpace as Integer, Author as string, Subject as string, Comment as string) as integer") \
  X(SquareAnnotAnsi, "SquareAnnotAnsi(PosX as double, PosY as double, Width as double, Height as double, LineWidth as double, FillColor as UInt32, StrokeColor as UInt32, ColorSpace as Integer, Author as string, Subject as string, Comment as string) as integer") \
  X(HighlightAnnot, "HighlightAnnot(SubType as integer, PosX as double, PosY as double, Width as double, Height as double, ColorValue as integer, Author as string, Subject as string, Comment as string) as integer") \
  X(HighlightAnnotAnsi, "HighlightAnnotAnsi(SubType as integer, PosX as double, PosY as double, Width as double, Height as double, ColorValue as integer, Author as string, Subject as string, Comment as string) as integer") \
  X(LineAnnot, "LineAnnot(x1 as double, y1 as double, x2 as double, y2 as double, LineWidth as double, StartLineEndStyle as Integer, EndLineEndStyle as Integer, FillColor as UInt32, StrokeColor as UInt32, ColorSpace as Integer, Author as string, Subject as string, Content as string) as integer") \
  X(LineAnnotAnsi, "LineAnnotAnsi(x1 as double, y1 as double, x2 as double, y2 as double, LineWidth as double, StartLineEndStyle as Integer, EndLineEndStyle as Integer, FillColor as UInt32, StrokeColor as UInt32, ColorSpace as Integer, Author as string, Subject as string, Content as string) as integer") \
  X(PageLink, "PageLink(PosX as double, PosY as double, Width as double, Height as double, DestPage as integer) as integer") \
  X(PageLinkEx, "PageLinkEx(PosX as double, PosY as double, Width as double, Height as double, DestType as integer, DestPage as integer, a as double, b as double, c as double, d as double) as integer") \
  X(PageLink3, "PageLink3(PosX as double, PosY as double, Width as double, Height as double, NamedDest as string) as integer") \
  X(WebLink, "WebLink(PosX as double, PosY as double, Width as double, Height as double, aText as string) as integer") \
  X(WebLinkAnsi, "WebLinkAnsi(PosX as double, PosY as double, Width as double, Height as double, aText as string) as integer") \
  X(FileLink, "FileLink(PosX as double, PosY as double, Width as double, Height as double, FileLink as string) as integer") \
  X(FileLinkAnsi, "FileLinkAnsi(PosX as double, PosY as double, Width as double, Height as double, FileLink as string) as integer") \
  X(SetAnnotSubject, "SetAnnotSubject(Handle as integer, Value as string) as Boolean")                   \
  X(SetAnnotSubjectAnsi, "SetAnnotSubjectAnsi(Handle as integer, Value as string) as Boolean")           \
  X(SetAnnotString, "SetAnnotString(Handle as integer, StringType as integer, Value as string) as boolean") \
  X(SetAnnotStringAnsi, "SetAnnotStringAnsi(Handle as integer, StringType as integer, Value as string) as boolean") \
  X(SetAnnotOpenState, "SetAnnotOpenState(Handle as integer, Open as Boolean) as boolean")               \
  X(SetAnnotIcon, "SetAnnotIcon(Handle as integer, AnnotIcon as integer) as boolean")                    \
  X(SetAnnotHighlightMode, "SetAnnotHighlightMode(Handle as integer, HighlightMode as integer) as boolean") \
  X(SetAnnotFlagsEx, "SetAnnotFlagsEx(Handle as integer, Flags as integer) as boolean")                  \
  X(SetAnnotFlags, "SetAnnotFlags(Flags as integer) as Boolean")                                         \
  X(SetAnnotColor, "SetAnnotColor(Handle as integer, ColorType as integer, PDFColorSpace as integer, ColorValue as integer) as boolean") \
  X(SetAnnotBorderWidth, "SetAnnotBorderWidth(Handle as integer, LineWidth as double) as boolean")       \
  X(SetAnnotBorderStyle, "SetAnnotBorderStyle(Handle as integer, BorderStyle as integer) as boolean")    \
  X(SetAnnotBorderEffect, "SetAnnotBorderEffect(Handle as Integer, BorderEffect as Integer) as Boolean") \
  X(SetAnnotLineEndStyle, "SetAnnotLineEndStyle(Handle as UInt32, StartLineStyle as integer, EndLineStyle as integer) as boolean") \
  X(SetAnnotOpacity, "SetAnnotOpacity(Handle as integer, opacity as double) as Boolean")                 \
  X(SetAnnotMigrationState, "SetAnnotMigrationState(Handle as integer, State as Integer, Name as string) as Integer") \
  X(SetAnnotMigrationStateAnsi, "SetAnnotMigrationStateAnsi(Handle as integer, State as Integer, Name as string) as Integer") \
  X(ChangeAnnotPos, "ChangeAnnotPos(Handle as integer, PosX as double, PosY as double, Width as double, Height as double) as boolean") \
  X(ChangeAnnotName, "ChangeAnnotName(Handle as integer, Name as string) as boolean")                    \
  X(ChangeAnnotNameAnsi, "ChangeAnnotNameAnsi(Handle as integer, Name as string) as boolean")            \
  X(GetAnnotBBox, "GetAnnotBBox(ahandle as integer) as TarvoniRectZVK")                                  \
  X(DeleteAnnotation, "DeleteAnnotation(Handle as integer) as Boolean")                                  \
  X(FlattenAnnots, "FlattenAnnots(AnnotFlattenFlags as integer = 0) as integer")                         \
  X(PolygonAnnot, "PolygonAnnot(Vertices() as TarvoniPointZVK, LineWidth as double, FillColor as UInt32, StrokeColor as UInt32, ColorSpace as Integer, Author as string, Subject as string, Content as string) as integer") \
  X(PolygonAnnotAnsi, "PolygonAnnotAnsi(Vertices() as TarvoniPointZVK, LineWidth as double, FillColor as UInt32, StrokeColor as UInt32, ColorSpace as Integer, Author as string, Subject as string, Content as string) as integer") \
  X(PolyLineAnnot, "PolyLineAnnot(Vertices() as TarvoniPointZVK, LineWidth as double, StartLineEndStyle as Integer, EndLineEndStyle as Integer, FillColor as UInt32, StrokeColor as UInt32, ColorSpace as Integer, Author as string, Subject as string, Content as string) as integer") \
  X(PolyLineAnnotAnsi, "PolyLineAnnotAnsi(Vertices() as TarvoniPointZVK, LineWidth as double, StartLineEndStyle as Integer, EndLineEndStyle as Integer, FillColor as UInt32, StrokeColor as UInt32, ColorSpace as Integer, Author as string, Subject as string, Content as string) as integer") \
  X(InkAnnot, "InkAnnot(points() as TarvoniPointZVK, LineWidth as double, ColorValue as UInt32, ColorSpace as Integer, Author as string, Subject as string, Content as string) as integer") \
  X(InkAnnotAnsi, "InkAnnotAnsi(points() as TarvoniPointZVK, LineWidth as double, ColorValue as UInt32, ColorSpace as Integer, Author as string, Subject as string, Content as string) as integer") \
  X(AddInkList, "AddInkList(InkAnnot as UInt32, points() as TarvoniPointZVK) as boolean")                \
  X(SetAnnotQuadPoints, "SetAnnotQuadPoints(Handle as UInt32, points() as TarvoniPointZVK) as boolean")  \
  X(FileAttachAnnot, "FileAttachAnnot(PosX as double, PosY as double, Icon as integer, Author as string, Desc as string, File as folderitem, Compress as boolean) as Integer") \
  X(CreateAnnotAP, "CreateAnnotAP(annot as integer) as integer")                                         \
  X(PageLink2, "PageLink2(PosX as double, PosY as double, Width as double, Height as double, NamedDest as integer) as integer") \
  X(ChangeLinkAnnot, "ChangeLinkAnnot(Handle as integer, URL as string) as Boolean")                     \
  X(GetAnnotLink, "GetAnnotLink(Handle as integer) as string")                                           \
  X(FindLinkAnnot, "FindLinkAnnot(URL as string) as integer")                                            \
  X(SetLineAnnotParms, "SetLineAnnotParms(Handle as UInt32, FontHandle as integer, FontSize as double, Params as TarvoniLineAnnotParameterZVK) as boolean") \
  X(SetAnnotOrFieldDate, "SetAnnotOrFieldDate(CSHandle as UInt32, IsField as Boolean, Type as Integer, DateTime as UInt32) as boolean") \
  X(GetAnnot, "GetAnnot(ahandle as integer) as TarvoniAnnotationZVK")                                    \
  X(GetAnnotEx, "GetAnnotEx(ahandle as integer) as TarvoniAnnotationExZVK")                              \
  X(GetPageAnnot, "GetPageAnnot(index as integer) as TarvoniAnnotationZVK")                              \
  X(GetPageAnnotEx, "GetPageAnnotEx(index as integer) as TarvoniAnnotationExZVK")

// The variadic tail swallows the prototype string, since a declaration needs only the name;
// further row arguments would be accepted here without a change. The semicolon belongs to the
// macro because the rows follow one another with no separator. For the row PageLink2 the paste
// gives void* Wrapper_PageLink2();, and the NamedDest as integer in its prototype leaves no trace
// in the declaration. The name must therefore be a plain identifier: an overload that shares its
// host name with another method needs its own first argument, even though the text in the string
// may repeat.
#define TARVONI_MAIN_DECLARE_ANNOTATION_WRAPPER(name, ...) void* Wrapper_##name();
// Expands to one declaration per row, from Wrapper_TextAnnot to Wrapper_GetPageAnnotEx, at global
// scope with external linkage. Definitions have to sit at global scope too: inside an unnamed
// namespace they would be different functions, and uses of these would fail to link. A new row
// declares its wrapper here at once, but a missing definition shows up only at link time, when
// something refers to it. Row order makes no difference to these declarations, and a duplicated
// name would pass unnoticed at this point, as repeating an identical declaration is legal, but
// would clash once both rows are expanded into definitions.
TARVONI_MAIN_ANNOTATIONS(TARVONI_MAIN_DECLARE_ANNOTATION_WRAPPER)
#undef TARVONI_MAIN_DECLARE_ANNOTATION_WRAPPER

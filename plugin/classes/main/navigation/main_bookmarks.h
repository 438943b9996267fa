/*
 * Lists the bookmark and action methods once and derives the wrapper declarations from that list.
 * The source file that implements them expands the same list a second time, and there a row's
 * identifier selects both the wrapper's name and the entry function whose pointer it hands out.
 * The signature text describes that entry to the host, so a changed parameter has to be changed in
 * the text and in the entry's C++ parameters together. Methods with an Ansi twin have a row for
 * each form, since the twins lead to separate entries.
 */
#pragma once
// The bookmark, named-destination and action methods of the main document
// class, with their rows in the class's method table.

#include "host/class_definition.h"
#include "host/host_types.h"

// The parameters in a signature stand in the order of the entry's C++ parameters after the leading
// host object: ABmk, Style and RGBColor of SetBookmarkStyle meet handle, style and color. Integer
// pairs with std::int32_t, double with double, boolean with bool and String with HostString. The
// compiler sees only a string literal here, so it does not report a mismatch between the two.
#define TARVONI_MAIN_BOOKMARKS(X)                                                               \
  X(AddBookmark, "AddBookmark(title as String, parent as integer, DestPage as integer, Open as boolean) as integer") \
  X(AddBookmarkAnsi, "AddBookmarkAnsi(title as String, parent as integer, DestPage as integer, Open as boolean) as integer") \
  X(AddBookmarkEx, "AddBookmarkEx(title as String, parent as integer, NamedDest as integer, Open as boolean) as integer") \
  X(AddBookmarkExAnsi, "AddBookmarkExAnsi(title as String, parent as integer, NamedDest as integer, Open as boolean) as integer") \
  X(AddBookmarkEx2, "AddBookmarkEx2(title as String, parent as integer, NamedDest as String, unicode as boolean, Open as boolean) as integer") \
  X(AddBookmarkEx2Ansi, "AddBookmarkEx2Ansi(title as String, parent as integer, NamedDest as String, unicode as boolean, Open as boolean) as integer") \
  X(InsertBookmark, "InsertBookmark(title as String, parent as integer, DestPage as integer, Open as boolean, AddChildren as boolean) as integer") \
  X(InsertBookmarkAnsi, "InsertBookmarkAnsi(title as String, parent as integer, DestPage as integer, Open as boolean, AddChildren as boolean) as integer") \
  X(InsertBookmarkEx, "InsertBookmarkEx(title as String, parent as integer, NamedDest as integer, Open as boolean, AddChildren as boolean) as integer") \
  X(InsertBookmarkExAnsi, "InsertBookmarkExAnsi(title as String, parent as integer, NamedDest as integer, Open as boolean, AddChildren as boolean) as integer") \
  X(ChangeBookmark, "ChangeBookmark(ABmk As integer, Text as string, Parent as integer, DestPage as integer, Open as Boolean) as boolean") \
  X(ChangeBookmarkAnsi, "ChangeBookmarkAnsi(ABmk As integer, Text as string, Parent as integer, DestPage as integer, Open as Boolean) as boolean") \
  X(SetBookmarkDest, "SetBookmarkDest(ABmk as integer, DestType as integer, a as double, b as double, c as double, d as double) as Boolean") \
  X(SetBookmarkStyle, "SetBookmarkStyle(ABmk as integer, Style as integer, RGBColor as integer) as Boolean") \
  X(ExchangeBookmarks, "ExchangeBookmarks(Bmk1 as integer, Bmk2 as integer) as Boolean")      \
  X(FindBookmark, "FindBookmark(DestPage as integer, Text as string) as integer")              \
  X(FindBookmarkAnsi, "FindBookmarkAnsi(DestPage as integer, Text as string) as integer")      \
  X(GetBookmark, "GetBookmark(ahandle as integer) as TarvoniBookmarkZVK")                      \
  X(CreateURIAction, "CreateURIAction(URL as string) as integer")                              \
  X(CreateJSAction, "CreateJSAction(Script as string) as integer")                             \
  X(CreateJSActionAnsi, "CreateJSActionAnsi(Script as string) as integer")                     \
  X(CreateSubmitAction, "CreateSubmitAction(Flags as integer, URL as string) as integer")      \
  X(CreateGoToEAction, "CreateGoToEAction(Location as integer, Source as string, SrcPage as integer, Target as string, DestName as string, DestPage as integer, NewWindow as boolean) as integer") \
  X(GetObjActionCount, "GetObjActionCount(ObjType as integer, ObjHandle as integer) as integer") \
  X(DeleteActionFromObj, "DeleteActionFromObj(ObjType as integer, ActHandle as integer, ObjHandle as integer) as Boolean") \
  X(DeleteActionFromObjEx, "DeleteActionFromObjEx(ObjType as integer, ObjHandle as integer, ActIndex as integer) as Boolean") \
  X(AddJavaScript, "AddJavaScript(Name as string, Script as string) as integer")               \
  X(AddJavaScriptAnsi, "AddJavaScriptAnsi(Name as string, Script as string) as integer")

// Needs only the identifier; the ellipsis drops the signature text.
#define TARVONI_MAIN_DECLARE_BOOKMARK_WRAPPER(name, ...) void* Wrapper_##name();
// The GetBookmark row becomes void* Wrapper_GetBookmark(); and its definition comes from the same
// row, so declaration and definition cannot drift apart.
TARVONI_MAIN_BOOKMARKS(TARVONI_MAIN_DECLARE_BOOKMARK_WRAPPER)
#undef TARVONI_MAIN_DECLARE_BOOKMARK_WRAPPER

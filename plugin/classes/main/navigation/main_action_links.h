/*
 * Keeps one list of method rows and turns it into C++ declarations, so the signatures for the host
 * and the wrapper functions behind them come from a single place. A row pairs a C++ identifier
 * with the signature text of a host method. Including the header declares one Wrapper_ function
 * per row, which takes no arguments and returns an untyped pointer. The list macro stays defined
 * afterwards, so an including file can expand it again with a macro of its own, while the helper
 * used for the declarations is undefined at once.
 */
#pragma once
// The action, link, named-destination, layer-event and embedded-file
// methods of the main document class that the other families leave, with
// their rows in the class's method table.

#include "host/class_definition.h"
#include "host/host_types.h"

// The first argument of a row is pasted into C++ names and so must be unique in the list, but the
// quoted text need not start with the same word. That is how two overloads fit in:
// CreateGoToActionNamed and CreateGoToAction both carry a signature named CreateGoToAction, one
// taking a named destination, the other a type, a page and four numbers. Rows before the last end
// in a backslash, so a row appended at the end needs one added to the row above it.
#define TARVONI_MAIN_ACTION_LINKS(X)                                                            \
  X(AddFieldToHideAction, "AddFieldToHideAction(HideAct as integer, Field as integer) as boolean") \
  X(AddFieldToFormAction, "AddFieldToFormAction(Action as integer, Field as integer, Include as Boolean) as boolean") \
  X(AddActionToObj, "AddActionToObj(ObjType as integer, theEvent as integer, ActHandle as integer, ObjHandle as integer) as boolean") \
  X(CopyChoiceValues, "CopyChoiceValues(Source as UInt32, Dest as UInt32, Share as Boolean) as Boolean") \
  X(SetFieldFontSize, "SetFieldFontSize(aField as integer, FontSize as double) as Boolean")    \
  X(SetFieldBBox, "SetFieldBBox(Handle as integer, rect as TarvoniRectZVK) as Boolean")        \
  X(CreateSigFieldAP, "CreateSigFieldAP(SigField as integer) as integer")                      \
  X(FlattenForm, "FlattenForm as Boolean")                                                     \
  X(CreateGoToActionNamed, "CreateGoToAction(NamedDest as integer) as integer")                \
  X(CreateGoToAction, "CreateGoToAction(DestType as integer, PageNum as integer, a as double, b as double, c as double, d as double) as integer") \
  X(CreateHideAction, "CreateHideAction(Field as integer, Hide as boolean) as integer")        \
  X(CreateNamedAction, "CreateNamedAction(Action as integer) as integer")                      \
  X(CreateResetAction, "CreateResetAction as integer")                                         \
  X(DeleteBookmark, "DeleteBookmark(ABmk as integer) as integer")                              \
  X(AddOCGToAppEvent, "AddOCGToAppEvent(Handle as UInt32, Events as Integer, Categories as Integer) as Boolean") \
  X(SetOCGContUsage, "SetOCGContUsage(Handle as UInt32, Value as TarvoniOCGContUsageZVK) as Boolean") \
  X(DeleteAppEvents, "DeleteAppEvents(ApplyEvent as Boolean, TOCAppEvent as integer) as integer") \
  X(CreateCollection, "CreateCollection(View as integer) as boolean")                          \
  X(CreateSetOCGStateAction, "CreateSetOCGStateAction(On() as UInt32, Off() as UInt32, Toggle() as UInt32, PreserveRB as boolean) as integer") \
  X(GetEmbeddedFile, "GetEmbeddedFile(Handle as integer, byref FileSpec as TarvoniFileSpecZVK, Decompress as boolean) as boolean") \
  X(GetOCGUsageUserName, "GetOCGUsageUserName(Handle as UInt32, Index as UInt32, byref Name as String) as Boolean") \
  X(CreateGoToRAction, "CreateGoToRAction(File as folderitem, PageNum as integer) as integer")  \
  X(CreateGoToRActionEx, "CreateGoToRActionEx(File as folderitem, DestName as String, NewWindow as boolean) as integer") \
  X(CreateGoToRActionExU, "CreateGoToRActionExU(File as folderitem, DestName as String, NewWindow as boolean) as integer") \
  X(CreateImpDataAction, "CreateImpDataAction(DataFile as folderitem) as integer")             \
  X(CreateLaunchAction, "CreateLaunchAction(OP as integer, FileName as folderitem, DefDir as string, Param as string, NewWindow as boolean) as integer") \
  X(CreateLaunchActionEx, "CreateLaunchActionEx(FileName as folderitem, NewWindow as boolean) as integer") \
  X(AddFileComment, "AddFileComment(Text as string) as boolean")                               \
  X(AddFileCommentAnsi, "AddFileCommentAnsi(Text as string) as boolean")                       \
  X(CreateNamedDest, "CreateNamedDest(Name as string, DestPage as integer, DestType as integer, a as double, b as double, c as double, d as double) as integer") \
  X(CreateNamedDestAnsi, "CreateNamedDestAnsi(Name as string, DestPage as integer, DestType as integer, a as double, b as double, c as double, d as double) as integer") \
  X(GetNamedDest, "GetNamedDest(index as integer) as TarvoniNamedDestZVK")

// The ellipsis takes in the signature text, which a declaration has no use for.
#define TARVONI_MAIN_DECLARE_ACTION_LINK_WRAPPER(name, ...) void* Wrapper_##name();
// The FlattenForm row, for instance, becomes void* Wrapper_FlattenForm(); at this point.
TARVONI_MAIN_ACTION_LINKS(TARVONI_MAIN_DECLARE_ACTION_LINK_WRAPPER)
#undef TARVONI_MAIN_DECLARE_ACTION_LINK_WRAPPER

/*
 * Keeps the layer methods in one list of rows, each pairing a C++ name with the declaration text
 * written in the host's language. The list is expanded here into one wrapper declaration per row,
 * and code that includes the header can expand it again with another macro. Definitions and table
 * rows made that way follow the same names and order, so a method is added or removed by editing
 * its row.
 */
#pragma once
// The layer methods of the main document class: optional-content groups
// and membership dictionaries, layer content, locks, states, the layer tree
// and application events, with their rows in the class's method table.

#include "host/class_definition.h"
#include "host/host_types.h"

// The first column is pasted into C++ identifiers, so it must be a valid and unique name. The
// commas inside the quoted text do not split the row, because a string literal is a single macro
// argument.
#define TARVONI_MAIN_LAYERS(X)                                                                  \
  X(CreateOCG, "CreateOCG(name as string, DisplayInUI as boolean, Visible as boolean, Intent as integer) as integer") \
  X(CreateOCGAnsi, "CreateOCGAnsi(name as string, DisplayInUI as boolean, Visible as boolean, Intent as integer) as integer") \
  X(CreateOCMD, "CreateOCMD(Visibility as integer, OCGs() as integer) as integer")             \
  X(BeginLayer, "BeginLayer(OCG as UInt32) as boolean")                                         \
  X(EndLayer, "EndLayer as boolean")                                                            \
  X(LockLayer, "LockLayer(layer as UInt32) as boolean")                                         \
  X(UnLockLayer, "UnLockLayer(layer as UInt32) as boolean")                                     \
  X(AddObjectToLayer, "AddObjectToLayer(OCG as UInt32, ObjType as integer, Handle as integer) as boolean") \
  X(SetOCGState, "SetOCGState(Handle as UInt32, On as Boolean, SaveState as Boolean) as Boolean") \
  X(GetOCGCount, "GetOCGCount as Integer")                                                      \
  X(GetOCG, "GetOCG(Handle as UInt32) as TarvoniOCGZVK")                                        \
  X(GetOCGContUsage, "GetOCGContUsage(Handle as UInt32) as TarvoniOCGContUsageZVK")             \
  X(AddLayerToDisplTree, "AddLayerToDisplTree(parent as TarvoniLayerGroupZVK, layer as UInt32, Title as string) as TarvoniLayerGroupZVK") \
  X(AddLayerToDisplTreeAnsi, "AddLayerToDisplTreeAnsi(parent as TarvoniLayerGroupZVK, layer as UInt32, Title as string) as TarvoniLayerGroupZVK") \
  X(ApplyAppEvent, "ApplyAppEvent(TOCAppEvent as Integer, SaveResult as Boolean) as boolean")   \
  X(DeleteOCGFromAppEvent, "DeleteOCGFromAppEvent(Handle as UInt32, Events as Integer, Categories as Integer, DelCategoryOnly as Boolean) as Boolean")

// The variadic part takes the declaration text and drops it: the EndLayer row becomes void*
// Wrapper_EndLayer(); and nothing more.
#define TARVONI_MAIN_DECLARE_LAYER_WRAPPER(name, ...) void* Wrapper_##name();
TARVONI_MAIN_LAYERS(TARVONI_MAIN_DECLARE_LAYER_WRAPPER)
#undef TARVONI_MAIN_DECLARE_LAYER_WRAPPER

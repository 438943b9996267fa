/*
 * Pairs the identifiers of the portable-collection methods with their host signatures and declares
 * a Wrapper_ function for each row. The implementing source file expands the same list to define
 * those wrappers.
 */
#pragma once
// The portable-collection methods of the main document class, with their
// rows in the class's method table.

#include "host/class_definition.h"
#include "host/host_types.h"

// A new method needs a row here and a function named after the row plus Entry in the source file,
// with its parameters in the order of the signature text.
#define TARVONI_MAIN_COLLECTIONS(X)                                                                         \
  X(CheckCollection, "CheckCollection as Boolean")                                                          \
  X(CreateCollectionField, "CreateCollectionField(ColType as integer, Column as integer, Name as String, Key as string, Visible as boolean, Editable as boolean) as integer") \
  X(CreateCollectionFieldAnsi, "CreateCollectionFieldAnsi(ColType as integer, Column as integer, Name as String, Key as string, Visible as boolean, Editable as boolean) as integer") \
  X(CreateColItemString, "CreateColItemString(EmbFile as integer, Key as string, Value as string, Prefix as string) as boolean") \
  X(CreateColItemStringAnsi, "CreateColItemStringAnsi(EmbFile as integer, Key as string, Value as string, Prefix as string) as boolean") \
  X(CreateColItemNumber, "CreateColItemNumber(EmbFile as integer, Key as string, Value as Double, Prefix as string) as boolean") \
  X(CreateColItemDate, "CreateColItemDate(EmbFile as integer, Key as string, Value as Integer, Prefix as string) as boolean") \
  X(SetColDefFile, "SetColDefFile(EmbFile as integer) as boolean")                                         \
  X(SetColSortField, "SetColSortField(ColField as integer, AscendingOrder as boolean) as boolean")

#define TARVONI_MAIN_DECLARE_COLLECTION_WRAPPER(name, ...) void* Wrapper_##name();
// CheckCollection, for instance, yields void* Wrapper_CheckCollection(); from its row.
TARVONI_MAIN_COLLECTIONS(TARVONI_MAIN_DECLARE_COLLECTION_WRAPPER)
#undef TARVONI_MAIN_DECLARE_COLLECTION_WRAPPER

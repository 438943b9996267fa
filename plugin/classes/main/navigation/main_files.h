/*
 * Keeps the method list in a single macro, from which this header declares a Wrapper_ function per
 * row and main_files.cpp defines it, so the two cannot drift apart.
 */
#pragma once
// The embedded-file methods of the main document class, with their rows in
// the class's method table.

#include "host/class_definition.h"
#include "host/host_types.h"

// Rows pair a C++ name with a host signature. AttachFileExM and AttachFileExS share the host name
// AttachFileEx and are told apart by the type of Buffer.
#define TARVONI_MAIN_FILES(X)                                                                    \
  X(AttachFile, "AttachFile(File as folderitem, Description as string, Compress as boolean) as integer") \
  X(AttachFileExM, "AttachFileEx(Buffer as Memoryblock, Filename as string, Description as string, Compress as boolean) as integer") \
  X(AttachFileExS, "AttachFileEx(Buffer as string, Filename as string, Description as string, Compress as boolean) as integer") \
  X(AssociateEmbFile, "AssociateEmbFile(DestObject as Integer, DestHandle as Integer, Relationship as Integer, EmbFile as UInt32) as boolean") \
  X(FindEmbeddedFile, "FindEmbeddedFile(Name as string) as Integer")                             \
  X(GetEmbeddedFileCount, "GetEmbeddedFileCount as integer")                                     \
  X(DeleteEmbeddedFile, "DeleteEmbeddedFile(Handle as integer) as boolean")

#define TARVONI_MAIN_DECLARE_FILE_WRAPPER(name, ...) void* Wrapper_##name();
// The names come from the first column; the signatures are ignored here.
TARVONI_MAIN_FILES(TARVONI_MAIN_DECLARE_FILE_WRAPPER)
#undef TARVONI_MAIN_DECLARE_FILE_WRAPPER

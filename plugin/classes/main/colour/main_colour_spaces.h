/*
 * Keeps one list of methods, in which each row pairs an identifier with the declaration the host
 * program sees. The list is a macro that applies whatever macro it is handed to each row, so
 * everything built from it keeps the same methods in the same order. Here it is expanded once, to
 * declare a wrapper function per row.
 */
#pragma once
// The methods of the main document class for calibrated, Lab and ICC-based
// colour spaces, colour management and the colour-space records of the
// document, with their rows in the method table.

#include "host/class_definition.h"
#include "host/host_types.h"

// Identifiers in the first column must be unique because function names are pasted from them,
// while declarations may share a method name: the ExM and ExS rows are two overloads of
// CreateICCBasedColorSpaceEx that differ in their parameter type.
#define TARVONI_MAIN_COLOUR_SPACES(X)                                                                   \
  X(CreateICCBasedColorSpaceFile, "CreateICCBasedColorSpace(File as folderitem) as Integer")           \
  X(CreateICCBasedColorSpaceExM, "CreateICCBasedColorSpaceEx(Buffer as Memoryblock) as Integer")       \
  X(CreateICCBasedColorSpaceExS, "CreateICCBasedColorSpaceEx(Buffer as string) as Integer")            \
  X(CreateCIEColorSpace, "CreateCIEColorSpace(Base as integer, WhitePoint as MemoryBlock, BlackPoint as MemoryBlock, Gamma as MemoryBlock, Matrix as MemoryBlock) as Integer") \
  X(CreateIndexedColorSpace, "CreateIndexedColorSpace(Base as integer, Handle as integer, ColorTable as memoryblock, NumColors as integer) as Integer") \
  X(InitColorManagementEx, "InitColorManagementEx(profiles as TarvoniColorProfilesExZVK, DestSpace as integer, Flags as integer) as boolean") \
  X(InitColorManagement, "InitColorManagement(profiles as TarvoniColorProfilesZVK, DestSpace as integer, Flags as integer) as boolean") \
  X(ReplaceICCProfile, "ReplaceICCProfile(ColorSpace as integer, ICCFile as folderitem) as integer")   \
  X(GetColorSpaceCount, "GetColorSpaceCount as integer")                                                \
  X(GetColorSpace, "GetColorSpace as integer")                                                          \
  X(GetColorSpaceObj, "GetColorSpaceObj(index as integer) as TarvoniColorSpaceZVK")                     \
  X(GetDocumentColorSpaces, "GetDocumentColorSpaces as TarvoniColorSpaceZVK()")                      \
  X(GetPageColorSpaces, "GetPageColorSpaces as TarvoniColorSpaceZVK()")

// The variadic part swallows the declaration text, which a prototype does not need; GetColorSpace,
// for instance, becomes Wrapper_GetColorSpace().
#define TARVONI_MAIN_DECLARE_COLOUR_SPACE_WRAPPER(name, ...) void* Wrapper_##name();
TARVONI_MAIN_COLOUR_SPACES(TARVONI_MAIN_DECLARE_COLOUR_SPACE_WRAPPER)
#undef TARVONI_MAIN_DECLARE_COLOUR_SPACE_WRAPPER

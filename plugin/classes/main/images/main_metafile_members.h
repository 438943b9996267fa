/*
 * Keeps one list that pairs a C++ identifier for each metafile method with the declaration text
 * the host language sees. Code that needs something per method passes its own macro as X, and the
 * list expands that macro once per row. Here the expansion yields the wrapper prototypes, and
 * main_metafiles.cpp expands the same list again to define them, so prototypes and definitions
 * cannot drift apart.
 */
#pragma once
// The metafile methods of the main document class: enhanced metafiles
// placed on the page from files, memory and handles, spool files, frame
// measurement and the conversion settings.

#include "classes/main/main_members.h"

// The first field must be a unique identifier, because it is pasted into function names, while the
// declared host name may repeat. InsertMetafileExM and InsertMetafileExS both declare
// InsertMetafileEx, once for a memory block and once for a string. The parameter types in the text
// have to agree with the C++ method of that row, since the compiler does not compare the two.
#define TARVONI_MAIN_METAFILES(X)                                                               \
  X(InsertMetafile, "InsertMetafile(FileName as folderitem, PosX as double, PosY as double, Width as double, Height as double) as Boolean") \
  X(InsertMetafileExt, "InsertMetafileExt(FileName as folderitem, View as TarvoniRectZVK, PosX as double, PosY as double, Width as double, Height as double) as Boolean") \
  X(InsertMetafileExM, "InsertMetafileEx(Buffer as memoryblock, PosX as double, PosY as double, Width as double, Height as double) as Boolean") \
  X(InsertMetafileExS, "InsertMetafileEx(Buffer as string, PosX as double, PosY as double, Width as double, Height as double) as Boolean") \
  X(InsertMetafileExtExM, "InsertMetafileExtEx(Buffer as Memoryblock, View as TarvoniRectZVK, PosX as double, PosY as double, Width as double, Height as double) as Boolean") \
  X(InsertMetafileExtExS, "InsertMetafileExtEx(Buffer as String, View as TarvoniRectZVK, PosX as double, PosY as double, Width as double, Height as double) as Boolean") \
  X(InsertMetafileFromHandle, "InsertMetafileFromHandle(hEnhMetafileHandle as integer, PosX as double, PosY as double, Width as double, Height as double) as Boolean") \
  X(InsertMetafileFromHandleEx, "InsertMetafileFromHandleEx(hEnhMetafileHandle as integer, View as TarvoniRectZVK, PosX as double, PosY as double, Width as double, Height as double) as Boolean") \
  X(ConvertEMFSpool, "ConvertEMFSpool(File as folderitem, LeftMargin as double, TopMargin as double, Flags as integer = 0) as integer") \
  X(GetWMFDefExtent, "GetWMFDefExtent(byref width as integer, byref height as integer) as Boolean") \
  X(SetEMFPatternDistance, "SetEMFPatternDistance(value as double) as Boolean")                 \
  X(GetEMFPatternDistance, "GetEMFPatternDistance as double")                                   \
  X(SetEMFFrameDPI, "SetEMFFrameDPI(DPIX as integer, DPIY as integer) as Boolean")              \
  X(SetMetaConvFlags, "SetMetaConvFlags(Flags as integer) as Boolean")                          \
  X(SetWMFDefExtent, "SetWMFDefExtent(Width as integer, Height as integer) as Boolean")         \
  X(SetWMFPixelPerInch, "SetWMFPixelPerInch(Value as integer) as Boolean")                      \
  X(GetLogMetafileSize, "GetLogMetafileSize(FileName as folderitem) as TarvoniRectZVK")         \
  X(GetLogMetafileSizeExM, "GetLogMetafileSizeEx(Buffer as Memoryblock) as TarvoniRectZVK")     \
  X(GetLogMetafileSizeExS, "GetLogMetafileSizeEx(Buffer as string) as TarvoniRectZVK")

// The declaration text lands in the unused variadic part, so the row for ConvertEMFSpool becomes
// just void* Wrapper_ConvertEMFSpool().
#define TARVONI_MAIN_DECLARE_METAFILE_WRAPPER(name, ...) void* Wrapper_##name();
TARVONI_MAIN_METAFILES(TARVONI_MAIN_DECLARE_METAFILE_WRAPPER)
#undef TARVONI_MAIN_DECLARE_METAFILE_WRAPPER

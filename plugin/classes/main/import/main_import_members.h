#pragma once
// The import methods of the main document class: opening import files and
// buffers, and importing pages as pages or templates.

#include "classes/main/main_members.h"

// The document information entry methods of the document and of the import
// file share their frame; `entry` is the engine operation that reads one.
using TDocInfoEntryFn = std::int32_t (*)(Tarvoni::IPDF*, std::int32_t, std::int32_t*, const char**, const void**,
                                         std::int32_t*);
std::int32_t DocInfoEntryMethod(HostObject object, const char* traceName, TDocInfoEntryFn entry, std::int32_t index,
                                std::int32_t* code, HostString* key, HostString* value);

#define TARVONI_MAIN_IMPORT(X)                                                                  \
  X(OpenImportFile, "OpenImportFile(File as folderitem, PwdType as integer = 0, Password as string = \"\") as integer") \
  X(OpenImportBufferM, "OpenImportBuffer(Buffer as Memoryblock, PwdType as integer = 0, Password as string = \"\") as integer") \
  X(OpenImportBufferS, "OpenImportBuffer(Buffer as string, PwdType as integer = 0, Password as string = \"\") as integer") \
  X(ImportPDFFile, "ImportPDFFile(DestPage as integer, ScaleX as double = 1.0, ScaleY as double = 1.0) as integer") \
  X(ImportPageEx, "ImportPageEx(PageNum as integer, ScaleX as double = 1.0, ScaleY as double = 1.0) as integer") \
  X(ImportPage, "ImportPage(PageNum as integer) as integer")                                    \
  X(ImportPDFPage, "ImportPDFPage(PageNum as integer, ScaleX as double = 1.0, ScaleY as double = 1.0) as Integer")

// Document information and metadata of the import file.
#define TARVONI_MAIN_IMPORT_INFO(X)                                                             \
  X(GetInDocInfo, "GetInDocInfo(DInfo as Integer, byref value as string) as integer")          \
  X(GetInDocInfoEx, "GetInDocInfoEx(index as integer, byref DInfo as Integer, byref key as string, byref value as string) as integer") \
  X(GetInMetadata, "GetInMetadata(PageNum as Integer) as String")

#define TARVONI_MAIN_DECLARE_IMPORT_WRAPPER(name, ...) void* Wrapper_##name();
TARVONI_MAIN_IMPORT(TARVONI_MAIN_DECLARE_IMPORT_WRAPPER)
TARVONI_MAIN_IMPORT_INFO(TARVONI_MAIN_DECLARE_IMPORT_WRAPPER)
#undef TARVONI_MAIN_DECLARE_IMPORT_WRAPPER

/*
 * Keeps the import methods in one macro list that pairs a C++ name with the declaration in the
 * host's language, then expands it to declare a wrapper function for each. Other code can expand
 * the same list with a macro of its own.
 */
#pragma once
// The import methods of the main document class: opening import files and
// buffers, and importing pages as pages or templates.

#include "classes/main_members.h"

// The first column must be unique because it becomes a function name: OpenImportBufferM and
// OpenImportBufferS both declare OpenImportBuffer and differ in the type of Buffer.
#define TARVONI_MAIN_IMPORT(X)                                                                  \
  X(OpenImportFile, "OpenImportFile(File as folderitem, PwdType as integer = 0, Password as string = \"\") as integer") \
  X(OpenImportBufferM, "OpenImportBuffer(Buffer as Memoryblock, PwdType as integer = 0, Password as string = \"\") as integer") \
  X(OpenImportBufferS, "OpenImportBuffer(Buffer as string, PwdType as integer = 0, Password as string = \"\") as integer") \
  X(ImportPDFFile, "ImportPDFFile(DestPage as integer, ScaleX as double = 1.0, ScaleY as double = 1.0) as integer") \
  X(ImportPageEx, "ImportPageEx(PageNum as integer, ScaleX as double = 1.0, ScaleY as double = 1.0) as integer") \
  X(ImportPage, "ImportPage(PageNum as integer) as integer")                                    \
  X(ImportPDFPage, "ImportPDFPage(PageNum as integer, ScaleX as double = 1.0, ScaleY as double = 1.0) as Integer")

// Drops the declaration text, so the ImportPage entry becomes void* Wrapper_ImportPage();
#define TARVONI_MAIN_DECLARE_IMPORT_WRAPPER(name, ...) void* Wrapper_##name();
TARVONI_MAIN_IMPORT(TARVONI_MAIN_DECLARE_IMPORT_WRAPPER)
#undef TARVONI_MAIN_DECLARE_IMPORT_WRAPPER

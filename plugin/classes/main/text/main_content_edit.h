/*
 * Keeps the content-editing methods in one X-macro and declares a parameterless wrapper for each
 * row. The text methods work through a shared stack object: InitStack takes it byref and can
 * create it, while the others take it by value and need one that exists.
 */
#pragma once
// The content-parsing and text-replacement methods of the main document
// class and their rows in the class's method table.

#include "host/class_definition.h"
#include "host/host_types.h"

// The first column is pasted into C++ names, so renaming a row means renaming its function too.
#define TARVONI_MAIN_CONTENT_EDIT(X)                                                                     \
  X(ParseContent, "ParseContent(ParseInterface as TarvoniParseInterfaceZVK, flags as integer) as boolean") \
  X(InitStack, "InitStack(byref stack as TarvoniStackZVK) as boolean")                                   \
  X(GetPageText, "GetPageText(stack as TarvoniStackZVK) as boolean")                                     \
  X(FlushPageContent, "FlushPageContent(stack as TarvoniStackZVK) as boolean")                           \
  X(ReplacePageTextEx, "ReplacePageTextEx(text as string, stack as TarvoniStackZVK) as boolean")         \
  X(ReplacePageTextExAnsi, "ReplacePageTextExAnsi(text as string, stack as TarvoniStackZVK) as boolean") \
  X(ReplacePageText, "ReplacePageText(text as string, stack as TarvoniStackZVK) as boolean")

#define TARVONI_MAIN_DECLARE_CONTENT_EDIT_WRAPPER(name, ...) void* Wrapper_##name();
TARVONI_MAIN_CONTENT_EDIT(TARVONI_MAIN_DECLARE_CONTENT_EDIT_WRAPPER)
#undef TARVONI_MAIN_DECLARE_CONTENT_EDIT_WRAPPER

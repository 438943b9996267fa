#pragma once
// The page text methods of the main document class and their rows in the
// class's method table.

#include "host/class_definition.h"
#include "host/host_types.h"

#define TARVONI_MAIN_PAGE_TEXT(X)                                                                       \
  X(ExtractPageText, "ExtractPageText(RemoveText as boolean = false) as String")                       \
  X(ExtractPageTextRect,                                                                                \
    "ExtractPageTextRect(Left as Double, Top as Double, Right as Double, Bottom as Double, RemoveText as " \
    "boolean = false) as String")

#define TARVONI_MAIN_DECLARE_PAGE_TEXT_WRAPPER(name, ...) void* Wrapper_##name();
TARVONI_MAIN_PAGE_TEXT(TARVONI_MAIN_DECLARE_PAGE_TEXT_WRAPPER)
#undef TARVONI_MAIN_DECLARE_PAGE_TEXT_WRAPPER

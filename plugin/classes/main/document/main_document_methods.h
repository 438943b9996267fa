/*
 * Keeps one list of methods from which both the wrapper declarations here and their definitions in
 * main_document_methods.cpp are generated. Each row pairs a C++ name with the signature the host
 * sees. A user of the list passes in a macro that picks what it needs from a row, so a method is
 * added by one row and one matching function.
 */
#pragma once
// Page order, document information, CMap, password, link-style and colour
// key methods of the main document class that the other families leave,
// with their rows in the class's method table.

#include "host/class_definition.h"
#include "host/host_types.h"

// The two names in a row may differ: SetColorMaskArray is offered to the host as SetColorMask. A
// byref parameter in the signature corresponds to a pointer in the C++ function.
#define TARVONI_MAIN_DOCUMENT_METHODS(X)                                                        \
  X(MovePage, "MovePage(source as integer, dest as integer) as Boolean")                       \
  X(ExchangePages, "ExchangePages(first as integer, second as integer) as Boolean")            \
  X(SetUseGlobalImpFiles, "SetUseGlobalImpFiles(value as Boolean) as Boolean")                 \
  X(GetDocInfoEx, "GetDocInfoEx(index as integer, byref DInfo as Integer, byref key as string, byref value as string) as integer") \
  X(LoadCMap, "LoadCMap(CMapName as string, Embed as Boolean) as integer")                     \
  X(SetUseExactPwd, "SetUseExactPwd(value as Boolean) as Boolean")                             \
  X(GetUseExactPwd, "GetUseExactPwd as Boolean")                                               \
  X(IsBidiText, "IsBidiText(Text as string) as integer")                                       \
  X(SetBorderStyle, "SetBorderStyle(Style as integer) as Boolean")                             \
  X(SetIconColor, "SetIconColor(ColorValue as integer) as Boolean")                            \
  X(SetLinkHighlightMode, "SetLinkHighlightMode(Mode as integer) as Boolean")                  \
  X(CloseImportFileEx, "CloseImportFileEx(Handle as integer) as boolean")                      \
  X(ReOpenImportFile, "ReOpenImportFile(Handle as integer) as boolean")                        \
  X(SetColorMaskArray, "SetColorMask(ImageHandle as integer, Mask() as Integer) as boolean")

// Only the first column is used here; the signature falls into the variadic part.
#define TARVONI_MAIN_DECLARE_DOCUMENT_METHOD_WRAPPER(name, ...) void* Wrapper_##name();
TARVONI_MAIN_DOCUMENT_METHODS(TARVONI_MAIN_DECLARE_DOCUMENT_METHOD_WRAPPER)
#undef TARVONI_MAIN_DECLARE_DOCUMENT_METHOD_WRAPPER

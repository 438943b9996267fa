/*
 * Describes the structure methods as rows of one macro, which is expanded here into declarations
 * and in main_structure.cpp into definitions. Each row leads from a host signature to a Wrapper_
 * function, and from there to the Entry function of the same name.
 */
#pragma once
// The page-label, article-thread and tagging methods of the main document
// class, with their rows in the class's method table.

#include "host/class_definition.h"
#include "host/host_types.h"

// The signature has to match the parameters of the Entry function by hand. GetPageLabel's byref
// Label, for example, arrives there as a HostObject*, a pointer to the caller's variable, and a
// UInt32 as std::uint32_t.
#define TARVONI_MAIN_STRUCTURE(X)                                                               \
  X(CreateArticleThread, "CreateArticleThread(ThreadName as string) as integer")               \
  X(CreateArticleThreadAnsi, "CreateArticleThreadAnsi(ThreadName as string) as integer")       \
  X(AddArticle, "AddArticle(PosX as double, PosY as double, Width as double, Height as double) as integer") \
  X(AddPageLabel, "AddPageLabel(StartRange as UInt32, PageLabelFormat as integer, Value as string, FirstPageNum as Int32) as integer") \
  X(AddPageLabelAnsi, "AddPageLabelAnsi(StartRange as UInt32, PageLabelFormat as integer, Value as string, FirstPageNum as Int32) as integer") \
  X(GetPageLabel, "GetPageLabel(index as integer, byref Label as TarvoniPageLabelZVK) as boolean") \
  X(DeletePageLabels, "DeletePageLabels")                                                        \
  X(CreateStructureTree, "CreateStructureTree as boolean")                                       \
  X(OpenTag, "OpenTag(Tag as integer, Lang as string, AltText as string, Expansion as string) as boolean") \
  X(OpenTagAnsi, "OpenTagAnsi(Tag as integer, Lang as string, AltText as string, Expansion as string) as boolean") \
  X(CloseTag, "CloseTag as boolean")                                                             \
  X(GetIsTaggingEnabled, "GetIsTaggingEnabled as boolean")

#define TARVONI_MAIN_DECLARE_STRUCTURE_WRAPPER(name, ...) void* Wrapper_##name();
// Gives a declaration such as Wrapper_AddArticle() for each row.
TARVONI_MAIN_STRUCTURE(TARVONI_MAIN_DECLARE_STRUCTURE_WRAPPER)
#undef TARVONI_MAIN_DECLARE_STRUCTURE_WRAPPER

#pragma once
// The main document class's methods that read the content of pages through
// the engine's content parser: the page statistic, and the search that
// highlights text, with their rows in the method table.

#include "host/class_definition.h"
#include "host/host_types.h"

#define TARVONI_MAIN_CONTENT_SEARCH(X)                                                                          \
  X(PageStatistic, "PageStatistic(page as integer = -1) as TarvoniPageStatisticZVK")                            \
  X(HighlightOnAllPages,                                                                                        \
    "HighlightOnAllPages(SearchText as string, ColorValue as Color, CaseInsenitive as boolean = false) as integer") \
  X(HighlightOnCurrentPage,                                                                                     \
    "HighlightOnCurrentPage(SearchText as string, ColorValue as Color, CaseInsenitive as boolean = false) as integer")

#define TARVONI_MAIN_DECLARE_CONTENT_SEARCH_WRAPPER(name, ...) void* Wrapper_##name();
TARVONI_MAIN_CONTENT_SEARCH(TARVONI_MAIN_DECLARE_CONTENT_SEARCH_WRAPPER)
#undef TARVONI_MAIN_DECLARE_CONTENT_SEARCH_WRAPPER

#pragma once
// Main-class methods that hand out record objects of the document: image
// objects, pages, viewports and output intents (added from ICC profiles),
// and the optimisation run.

#include "classes/main/main_members.h"

#define TARVONI_MAIN_RECORD_QUERIES(X)                                                         \
  X(GetImageObj, "GetImageObj(Handle as UInt32, Flags as Integer) as TarvoniImageZVK")        \
  X(GetPage, "GetPage(PageNum as UInt32) as TarvoniPageZVK")                                  \
  X(GetOutputIntent, "GetOutputIntent(Index as integer) as TarvoniOutputIntentZVK")          \
  X(GetViewport, "GetViewport(Page as UInt32, index as integer) as TarvoniViewportZVK")       \
  X(GetViewportCount, "GetViewportCount(Page as UInt32) as Integer")                          \
  X(AddOutputIntent, "AddOutputIntent(ICCFile as folderitem) as integer")                     \
  X(AddOutputIntentExM, "AddOutputIntentEx(buffer as Memoryblock) as integer")               \
  X(AddOutputIntentExS, "AddOutputIntentEx(buffer as string) as integer")                    \
  X(Optimize, "Optimize(Flags as Integer, Params as TarvoniOptimizeParamsZVK = nil) as boolean")

#define TARVONI_MAIN_DECLARE_RECORD_WRAPPER(name, ...) void* Wrapper_##name();
TARVONI_MAIN_RECORD_QUERIES(TARVONI_MAIN_DECLARE_RECORD_WRAPPER)
#undef TARVONI_MAIN_DECLARE_RECORD_WRAPPER

#pragma once
// Bookmark, named destination, page label, file specification and error
// records: new host objects from the engine's records. Each gives nil for a
// null record.

#include "host/host_types.h"
#include "tarvoni/api/pdf_callbacks.h"
#include "tarvoni/api/pdf_navigation_types.h"

HostObject MakeHostBookmark(const Tarvoni::TBookmark* record);
HostObject MakeHostNamedDest(const Tarvoni::TPDFNamedDest* record);
HostObject MakeHostPageLabel(const Tarvoni::TPDFPageLabel* record);
HostObject MakeHostFileSpec(const Tarvoni::TPDFFileSpec* record);
HostObject MakeHostError(const Tarvoni::TErrLogRecord* record);

#pragma once
// The bridges between the engine's content parser and the events of a
// TarvoniParseInterfaceZVK object: a callback table with one bridge per
// event the object implements.

#include "host/host_types.h"
#include "tarvoni/api/ipdf.h"
#include "tarvoni/api/pdf_parse_types.h"

// The table for ParseContent with the object as user data. Stores the
// document and engine in the object first; an empty table for nil.
Tarvoni::TParseInterfaceOps BuildParseInterfaceOps(HostObject parse, Tarvoni::IPDF* engine, HostObject document);

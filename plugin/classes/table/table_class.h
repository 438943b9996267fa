#pragma once
// The host's table object: a TarvoniTableZVK wrapping one engine table.

#include "host/host_types.h"
#include "tarvoni/api/ipdf.h"

namespace Tarvoni {
class CTable;
}

// A new table object that owns the engine table and holds the document
// object (locked); nil when the engine or the table is null.
HostObject TableToHost(HostObject document, Tarvoni::IPDF* engine, Tarvoni::CTable* table);

#pragma once
// Converters from the engine's font, CMap and system-font records to their
// host record objects.

#include <cstdint>

#include "host/host_types.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/fonts/pdf_font_records.h"

// A new TarvoniCMapZVK holding a copy of the record; null for a null record,
// a record whose size field is not the engine's record size, or when the
// host makes no object.
HostObject CMapToHost(const Tarvoni::TCMapInfo* record);

// A new TarvoniSysFontZVK from a system-font record; null for a null or
// wrongly sized record or one without family name. position is where the
// enumeration continues (-1: it ends here); owner is the document object
// that enumerates, held by the new object.
HostObject MakeHostSysFont(const Tarvoni::TSysFontInfo* record, std::int32_t position,
                           Tarvoni::IPDF* engine, HostObject owner);

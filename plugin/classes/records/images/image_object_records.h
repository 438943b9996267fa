#pragma once
// Image objects of a document read back for the host (TarvoniImageZVK).

#include <cstdint>

#include "host/host_types.h"
#include "tarvoni/api/ipdf.h"
#include "tarvoni/images/pdf_image.h"

// A new TarvoniImageZVK that takes the record (allocated with PluginAlloc)
// and holds the document object. `image` is the engine image whose data
// the record keeps (KeepImageRecord) and gives back when the object ends;
// other objects of the same image keep theirs. Null when the record keeps
// nothing of the engine's. Nil (record freed, its data given back) when
// the host makes no object; nil for a null record.
HostObject ImageRecordToHost(Tarvoni::TPDFImage* record, HostObject document, Tarvoni::IPDF* engine, void* image);

// The main-class query: the image object of a handle as a new
// TarvoniImageZVK; nil when the engine reports failure.
HostObject GetImageObjectOf(HostObject document, Tarvoni::IPDF* engine, std::uint32_t handle, std::int32_t flags);

// The engine's image record a TarvoniImageZVK holds; null for nil.
Tarvoni::TPDFImage* GetImageEngineRecord(HostObject image);

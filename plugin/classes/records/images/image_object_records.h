#pragma once
// Image objects of a document read back for the host (TarvoniImageZVK).

#include <cstdint>

#include "host/host_types.h"
#include "tarvoni/api/ipdf.h"
#include "tarvoni/images/pdf_image.h"

// A new TarvoniImageZVK that takes the record (allocated with PluginAlloc)
// and holds the document object. `image` is the engine image whose decoded
// data the object owns and frees when it ends: the one GetImageObj or
// GetImageObjEx filled the record for. Null when the record only describes
// an image the engine keeps for itself (the content parser's image event),
// so that the object frees nothing of the engine's. Nil (record freed) when
// the host makes no object; nil for a null record.
HostObject ImageRecordToHost(Tarvoni::TPDFImage* record, HostObject document, Tarvoni::IPDF* engine, void* image);

// The main-class query: the image object of a handle as a new
// TarvoniImageZVK; nil when the engine reports failure.
HostObject GetImageObjectOf(HostObject document, Tarvoni::IPDF* engine, std::uint32_t handle, std::int32_t flags);

// The engine's image record a TarvoniImageZVK holds; null for nil.
Tarvoni::TPDFImage* GetImageEngineRecord(HostObject image);

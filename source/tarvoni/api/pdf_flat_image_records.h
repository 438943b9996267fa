#pragma once

// Flat entry points for callers that keep image records of their own (the
// host's image objects): each record keeps its data until it is released,
// whatever other records of the same image or FreeImageObj do meanwhile.

#include <cstdint>

#include "tarvoni/api/ipdf.h"

namespace Tarvoni {

struct TPDFImage;

// Takes over the data of a record GetImageObj or GetImageObjEx filled, or
// of the record a parsing event hands over while the event lasts: the
// record then points only into data of its own. 1 when the record keeps
// data, 0 when there is none to keep (or for a null engine or record).
std::int32_t KeepImageRecord(IPDF* pdf, TPDFImage* record);
// Gives back the data KeepImageRecord took for the record.
void ReleaseImageRecord(IPDF* pdf, const TPDFImage* record);

} // namespace Tarvoni

#pragma once
// Descriptions of colour spaces reached through handles that other records
// hand out (alternate spaces, DeviceN attributes and their separations),
// without going through the document's colour-space list.

#include <cstdint>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_pdf_name.h"

#include "tarvoni/api/pdf_colorspace_types.h"

namespace Tarvoni {

// The text of a colorant name without its slash; null for no name.
const char* ColorantName(const DOCDRV::CPDFName& name);

// The decoded bytes of a stream (decoded in place, once) into data and
// size; 0 or the engine error met while decoding.
std::int32_t DecodedStreamBytes(DOCDRV::CStreamObj& stream, const std::uint8_t*& data, std::uint32_t& size);

// Fills the record for the colour space behind a handle taken from a
// TPDFColorSpaceObj or an image record. 1 on success; 0 for a null handle or
// record, or when a profile, table or metadata stream cannot be decoded.
std::int32_t GetColorSpaceObjFromHandle(void* handle, TPDFColorSpaceObj* record);

// Zero-fills the record and copies the attributes behind the DeviceN
// attributes handle of a TPDFColorSpaceObj into it; entries beyond the
// record's capacity are left out. 1 on success; 0 for a null argument.
std::int32_t GetDeviceNAttributes(void* attributes, TDeviceNAttributes* record);

// How many values the Gamma and Range arrays of a filled record hold: gamma
// 1 for CalGray and 3 for CalRGB, range 4 for Lab and 2 per input component
// (at most 8) for ICC-based spaces; 0 when the array is absent.
std::uint32_t ColorSpaceGammaCount(const TPDFColorSpaceObj& record);
std::uint32_t ColorSpaceRangeCount(const TPDFColorSpaceObj& record);

}  // namespace Tarvoni

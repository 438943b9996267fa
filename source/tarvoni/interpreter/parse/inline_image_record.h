#pragma once

// The colour space in the image record of an inline image.

#include <cstdint>
#include <vector>

#include "tarvoni/images/pdf_image.h"

namespace DOCDRV {
class CImageBuffer;
}
#include "tarvoni/interpreter/content_resources.h"

namespace Tarvoni {

// Describes the space the image's dictionary names in the record: its kind
// and component count, the colour-space object of a resource (none for
// device spaces and indexed spaces over them), and for indexed spaces the
// lookup table with its colour count, in the base's device model (entries
// of other bases converted to RGB, or CMYK for bases of four device
// components, in `table`, which the record then points into). BitsPerPixel
// and ScanLineLength follow the component count. An image whose dictionary
// names no space (a mask) keeps the record as it is.
void DescribeInlineColorSpace(const TInlineColorSpace& space, std::int32_t bitsPerComponent, std::int32_t intent,
                              TPDFImage& r, std::vector<std::uint8_t>& table);

// Hands out the decoded samples of the record as image objects' records do
// under the same flags: samples of a space that is no device space in
// device colours, turned back when the decode array turns them, converted,
// dithered or expanded as the flags ask; the record then points into
// `cache`. Records of undecoded data, and with pfImageInfoOnly, stay as
// they are. 0 or an engine error code.
std::int32_t FinishInlineRecord(const TContentImage& image, std::uint32_t flags, TPDFImage& r,
                                DOCDRV::CImageBuffer& cache);

} // namespace Tarvoni

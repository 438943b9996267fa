#pragma once

// Image records of samples in colour spaces that are no device spaces:
// the samples, or the lookup table of an indexed space, converted through
// the space into device colours.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Tarvoni {

class CIndexedColorSpace;
class CPDFImage;
class IPDFColorSpace;
struct TPDFImage;

// The colour space whose samples a decoded record converts: the image's
// space when it is neither a device space nor indexed and of the record's
// layout (bits per component 1, 2, 4, 8 or 16); or null.
IPDFColorSpace* RecordConversionSpace(IPDFColorSpace* space, const TPDFImage& record);

// The record's samples are of the space's component count at 1, 2, 4, 8
// or 16 bits per component, which ConvertRecordColors reads.
bool RecordLayoutConverts(IPDFColorSpace& space, const TPDFImage& record);

// An image's rendering intent (4 none) as the conversions take it:
// relative colorimetric when it has none.
std::int32_t RecordIntent(std::int32_t intent);

// Converts the decoded samples (an owned malloc block of size bytes, which
// is replaced) through the space in the intent into the device family the
// flags force, else into the space's own; the record's bits, colour space
// and row length then describe 8-bit device colours with the decode values
// applied (NumComponents stays the image's own count). 0 or an engine error code.
std::int32_t ConvertRecordColors(std::int32_t intent, TPDFImage& record, IPDFColorSpace& space, std::uint32_t flags,
                                 std::uint8_t*& data, std::uint32_t& size);

// The lookup table of an indexed space whose base is no device space,
// entry by entry through the space: RGB entries, CMYK ones for bases of
// four device components (kind says which), in the image's intent. False
// when it cannot be converted.
bool ConvertIndexedTable(const CPDFImage& image, CIndexedColorSpace& space, std::int32_t& kind,
                         std::vector<std::uint8_t>& table);

// The same for a lookup table given as bytes (count entries of the base's
// component count; missing bytes read as zero) in a rendering intent.
bool ConvertLookupTable(IPDFColorSpace& base, std::int32_t intent, std::int32_t count, const std::uint8_t* lookup,
                        std::size_t lookupSize, std::int32_t& kind, std::vector<std::uint8_t>& table);
// The same into the entries of a device family of choice (es* kind 0 RGB,
// 1 CMYK, 2 gray).
bool ConvertLookupTableTo(IPDFColorSpace& base, std::int32_t intent, std::int32_t count, const std::uint8_t* lookup,
                          std::size_t lookupSize, std::int32_t kind, std::vector<std::uint8_t>& table);

} // namespace Tarvoni

#pragma once
// Monochrome masks of bitmap records: the mask bitmap of MaskBlt and
// PlgBlt, and the monochrome first half of a masked pair (a 1-bit bitmap
// drawn with SRCAND followed by the image it cuts out), read as rows of
// bits that say where the image is painted.

#include <cstdint>
#include <vector>

#include "tarvoni/metafile/emf_record_reader.h"

namespace Tarvoni {

// Which mask pixels let the image through.
enum class TMaskPolarity {
  SetBits,     // bit value 1 (the foreground of MaskBlt, PlgBlt's mask)
  ClearBits,   // bit value 0 (MaskBlt whose background operation copies)
  DarkColour,  // pixels whose colour-table colour is dark (an AND mask)
};

struct TEMFMask {
  std::vector<std::uint8_t> Rows;  // top row first, set bits hide the image
  std::uint32_t Stride = 0, Width = 0, Height = 0;
};

// Reads the window (left, top, width, height; top-down pixel coordinates)
// of the 1-bit uncompressed bitmap at offBmi/offBits of the record. False
// when the bitmap is not such a bitmap, does not fit the record, or the
// window leaves it.
bool ReadEMFMask(CEMFRecordReader& r, std::uint32_t offBmi, std::uint32_t cbBmi, std::uint32_t offBits,
                 std::uint32_t cbBits, std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height,
                 TMaskPolarity polarity, TEMFMask& mask);

// Bits per pixel of the record's bitmap; 0 when there is none.
std::uint32_t EMFBitmapDepth(CEMFRecordReader& r, std::uint32_t offBmi, std::uint32_t cbBmi);

}  // namespace Tarvoni

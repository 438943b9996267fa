#pragma once

// The last steps of every image record, an image object's or an inline
// image's alike: decoded samples of a space that is no device space become
// device colours, samples read with a decode array that turns them are
// turned back, and the conversions the caller's flags ask for are made.

#include <cstdint>

namespace DOCDRV {
class CImageBuffer;
}

namespace Tarvoni {

class IPDFColorSpace;
struct TPDFImage;

// What the record's samples are read with besides the record itself.
struct TDecodedRecordSource {
  IPDFColorSpace* Space = nullptr;  // the image's colour space object, null for device spaces
  std::int32_t Intent = 4;          // the image's rendering intent, 4 none
  // The palette the samples index (the record's colour table unless the
  // image has a pixel buffer palette of its own) and its entry count.
  std::uint8_t* Palette = nullptr;
  std::uint32_t PaletteCount = 0;
  // A pixel buffer palette of the image's own and whether its entries are
  // CMYK; otherwise the record's colour space (as converted) tells.
  bool OwnPalette = false;
  bool OwnPaletteCMYK = false;
  // The colours one-bit samples become in RGB and CMYK conversions.
  std::uint32_t SetBitColor = 0xFFFFFF;
  std::uint32_t ClearBitColor = 0;
};

// Finishes a record whose decoded samples are `data` (a malloc block of
// `size` bytes holding ScanLineLength x Height bytes, owned from here on):
// the samples end in `cache` and the record points into it. 0 or an
// engine error code.
std::int32_t FinishDecodedRecord(TPDFImage& r, std::uint8_t* data, std::uint32_t size,
                                 const TDecodedRecordSource& source, std::uint32_t flags, DOCDRV::CImageBuffer& cache);

} // namespace Tarvoni

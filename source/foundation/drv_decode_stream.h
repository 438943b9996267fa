#pragma once

#include <cstdint>

#include "foundation/drv_color.h"
#include "foundation/drv_compr_stream.h"

namespace DOCDRV {

// Device colour models of decoded image data: those of packed colours.
using TDeviceColorModel = TPackedColorModel;

// The caller's record of the image data being decoded.
struct TDecodeBuffer {
  std::uint8_t* Data = nullptr;    // encoded on entry, decoded on return
  std::uint32_t Size = 0;
  std::uint32_t StopCode = 0;      // 0: the whole chain was decoded; else the filter still applied
  std::uint32_t CurrentCode = 0;   // the filter being processed
  std::uint8_t* GlobalsData = nullptr;  // decoded JBIG2 globals (probe mode), inside the globals stream
  std::uint32_t GlobalsSize = 0;
  std::int32_t Bits = 8;           // bits per pixel of the samples
  std::int32_t ColorModel = csDeviceRGB;
  std::int32_t BytesPerSample = 1;
  bool Invert = false;             // JBIG2 bitmaps have the opposite sense of 1-bit samples
  std::uint8_t* ColorTable = nullptr;
  std::uint32_t ColorTableSize = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t Components = 0;
};

// Flags of DecodeStream; other bits belong to the caller.
constexpr std::uint32_t kDecodeProbeOnly = 0x80;
constexpr std::uint32_t kDecodeDCTAlways = 2;  // also decodes JPX unless kDecodeKeepJPX is set
constexpr std::uint32_t kDecodeKeepJPX = 4;

// A decoder of an image filter (CCITTFax, DCT, JBIG2, JPX): replaces the
// record's data (owned says whether it is a buffer of the decoding's own)
// with the decoded samples and sets consumed; returns the decoded length or
// a negative engine error code.
using TImageFilterDecoder = std::int32_t (*)(TDecodeBuffer& record, const TFilterEntry& entry,
                                             bool& owned, bool& tableOwned, std::uint32_t& consumed);

// Installs the decoder of an image filter code (dfCCITTFaxDecode,
// dfDCTDecode, dfJBIG2Decode or dfJPXDecode); null removes it. Without one
// such data gives ERR_UNSUPPORTED_FILTER when it must be decoded.
void SetImageFilterDecoder(std::uint32_t code, TImageFilterDecoder decoder);

// Decodes the image data of the record through the filter chain. Returns
// the consumed count of the first decoder that reports one (inline images
// end there), -1 in probe mode, or a negative engine error code. With mark
// the decoded entries become dfNone.
std::int32_t DecodeStream(TDecodeBuffer& record, std::uint32_t flags, bool& owned, bool& tableOwned,
                          CFilterList& chain, bool mark);

} // namespace DOCDRV

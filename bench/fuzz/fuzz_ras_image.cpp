// libFuzzer target for the image reader of the renderer: a random image
// description (bits, components, colour space, Decode array, colour keys,
// stencil and inversion flags, lookup table), optionally a soft mask with a
// description of its own, and random stream data behind a random filter
// chain, decoded for a random target at a random destination size. The
// reader must deliver complete rows or say no.
//
// Layout: a 32-byte head, then the mask data (length from the head) and the
// image data.
//   0      bits per component (low nibble picks one, odd ones included)
//   1      components (low 3 bits), colour space (bits 3-4), target (bits 5-6)
//   2      flags: stencil, decode inverted, colour key mask, lookup table,
//          alpha, soft mask, reuse the reader, stream from the reader
//   3      Decode array: entry count (low nibble), value set (high nibble)
//   4, 5   width - 1 (10 bits)
//   6, 7   height - 1 (10 bits)
//   8, 9   destination width and height - 1 (8 bits each, bit 7 of 8/9 x4)
//   10     first filter, 11 second filter (0 = none)
//   12     predictor (low nibble), colors (high nibble)
//   13     predictor bits per component (low nibble), columns (high nibble)
//   14     CCITT K (signed), 15 CCITT flags
//   16     colour key and lookup table seed
//   17     mask bits per component (low nibble), mask components (high nibble)
//   18, 19 mask width - 1, mask height - 1
//   20     mask filter, 21 mask flags (stencil, inverted, colour key)
//   22, 23 mask data length
//   24..31 reserved (Decode values source)
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_decode_params.h"
#include "foundation/drv_errlog.h"
#include "foundation/drv_exception.h"
#include "image/drv_ras_image.h"
#include "tarvoni/colour/pdf_colorspace.h"

using namespace DOCDRV;

namespace {

constexpr std::uint32_t kBits[] = {1, 2, 4, 8, 16, 8, 1, 8, 0, 3, 5, 6, 7, 12, 24, 32};
constexpr std::uint32_t kFilters[] = {dfNone,          dfFlateDecode,  dfRunLengthDecode, dfLZWDecode,
                                      dfASCIIHexDecode, dfASCII85Decode, dfDCTDecode,      dfJPXDecode,
                                      dfCCITTFaxDecode, dfJBIG2Decode,   dfFlateDecode,    dfNone};
constexpr std::int32_t kPredictors[] = {1, 2, 10, 11, 12, 13, 14, 15, 0, 3, 9, 16, 255, -1, 15, 2};
constexpr float kDecodeSets[4][10] = {{1, 0, 1, 0, 1, 0, 1, 0, 1, 0},
                                      {0, 1, 0.2f, 0.9f, 0, 1, 0, 1, 0, 1},
                                      {-1, 2, 0, 255, 3, -3, 0.5f, 0.5f, 1e30f, -1e30f},
                                      {0, 3, 0, 15, 0, 1, 1, 1, 0, 65535}};

struct TSpaces {
  Tarvoni::CRGBColorSpace rgb{nullptr};
  Tarvoni::CCMYKColorSpace cmyk{nullptr};
  Tarvoni::CGrayColorSpace gray{nullptr};
  Tarvoni::IPDFColorSpace* Pick(std::uint32_t i) {
    switch (i & 3) {
      case 1: return &gray;
      case 2: return &rgb;
      case 3: return &cmyk;
      default: return nullptr;
    }
  }
};

CBaseDecodeParams* MakeParams(std::uint32_t filter, const std::uint8_t* head) {
  if (filter == dfFlateDecode || filter == dfLZWDecode) {
    if ((head[12] & 0x0F) == 0) return nullptr;
    auto* p = new CFlateDecodeParams();
    p->Predictor = kPredictors[head[12] & 0x0F];
    p->Colors = head[12] >> 4;
    p->BitsPerComponent = static_cast<std::int32_t>(kBits[head[13] & 0x0F]);
    p->Columns = (head[13] >> 4) * 7 + (head[4] & 3);
    p->EarlyChange = head[15] & 1;
    return p;
  }
  if (filter == dfCCITTFaxDecode) {
    auto* p = new CCCITTDecodeParams();
    p->K = static_cast<std::int8_t>(head[14]);
    p->Columns = 1 + ((head[4] << 8 | head[5]) & 0x3FF) + (head[15] >> 6) - 2;
    p->BlackIs1 = head[15] & 1;
    p->EncodedByteAlign = (head[15] >> 1) & 1;
    p->EndOfBlock = (head[15] >> 2) & 1;
    p->EndOfLine = (head[15] >> 3) & 1;
    p->Rows = (head[15] >> 4) & 3 ? (head[6] << 8 | head[7]) & 0x3FF : 0;
    return p;
  }
  if (filter == dfDCTDecode && (head[15] & 0x10)) {
    auto* p = new CDCTDecodeParams();
    p->ColorTransform = head[15] >> 6;
    return p;
  }
  return nullptr;
}

void FillStream(CComprStream& stream, const std::uint8_t* data, std::size_t size, std::uint32_t first,
                std::uint32_t second, const std::uint8_t* head) {
  if (size) stream.Write(data, static_cast<std::uint32_t>(size));
  stream.Seek(0);
  // The chain in decoding order: an outer filter (undone on the whole data
  // first) and the filter whose rows the reader decodes.
  if (first != dfNone) stream.Filters().Append(first, nullptr);
  if (second != dfNone) stream.Filters().Append(second, MakeParams(second, head));
}

void Describe(CRasImage& image, TSpaces& spaces, const std::uint8_t* head, std::vector<float>& decode) {
  image.BitsPerComponent = kBits[head[0] & 0x0F];
  image.Components = head[1] & 7;
  image.ColorSpace = spaces.Pick(head[1] >> 3);
  const std::uint8_t flags = head[2];
  image.Stencil = flags & 1;
  image.DecodeInverted = (flags >> 1) & 1;
  image.ColorKeyMask = (flags >> 2) & 1;
  image.LookupTableBuilt = (flags >> 3) & 1;
  // Only a built lookup table carries alpha.
  image.HasAlpha = image.LookupTableBuilt && ((flags >> 4) & 1);
  image.HasSoftMask = false;
  image.Width = 1 + ((head[4] << 8 | head[5]) & 0x3FF);
  image.Height = 1 + ((head[6] << 8 | head[7]) & 0x3FF);
  image.StencilColor = 0x336699u * head[16];
  std::uint32_t seed = head[16] * 2654435761u + 1;
  for (auto& k : image.ColorKeyRanges) {
    seed = seed * 1103515245u + 12345u;
    k = static_cast<std::uint16_t>((seed >> 16) % 300);
  }
  std::memset(image.LookupTable, 0xFF, sizeof(image.LookupTable));
  for (std::size_t i = 0; i < sizeof(image.LookupTable); ++i) {
    seed = seed * 1103515245u + 12345u;
    image.LookupTable[i] = static_cast<std::uint8_t>(seed >> 16);
  }
  decode.clear();
  const std::uint32_t count = head[3] & 0x0F;
  const float* set = kDecodeSets[(head[3] >> 4) & 3];
  for (std::uint32_t i = 0; i < count; ++i) decode.push_back(set[i % 10]);
  image.DecodeValues = count ? decode.data() : nullptr;
  image.DecodeCount = count;
}

// Reads every byte of every row so that the sanitizers see a short row.
void TouchRows(const CRasImage& image) {
  if (!image.Rows()) std::abort();
  volatile std::uint32_t sink = 0;
  for (std::uint32_t y = 0; y < image.Height; ++y) {
    const std::uint8_t* row = image.Rows()[y];
    if (!row) std::abort();
    for (std::uint32_t i = 0; i < image.RowLength(); ++i) sink = sink + row[i];
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Outer filters are undone whole: a small input keeps their expansion small.
  if (size < 32 || size > (32u << 10)) return 0;
  const std::uint8_t* head = data;
  const std::uint8_t* body = data + 32;
  const std::size_t bodySize = size - 32;
  std::size_t maskSize = static_cast<std::size_t>(head[22] << 8 | head[23]);
  if (maskSize > bodySize) maskSize = bodySize;

  static TSpaces spaces;
  std::vector<float> decode, maskDecode;
  CErrLog log;
  std::atomic<std::int32_t> abortFlag{0};
  CRasImage image(&abortFlag, &log);
  const std::int32_t target = ((head[1] >> 5) & 3) % 3;
  const std::uint32_t destWidth = 1 + (head[8] & 0x7F) * ((head[8] & 0x80) ? 4 : 1);
  const std::uint32_t destHeight = 1 + (head[9] & 0x7F) * ((head[9] & 0x80) ? 4 : 1);
  const std::uint32_t first = kFilters[(head[10] % 12)];
  const std::uint32_t second = kFilters[(head[11] % 12)];

  try {
    Describe(image, spaces, head, decode);
    CComprStream maskStream(128);
    if (head[2] & 0x20) {
      // The soft mask is read first, as gray rows for the image's destination.
      CRasImage& mask = image.SoftMaskReader();
      std::uint8_t maskHead[32];
      std::memcpy(maskHead, head, sizeof(maskHead));
      maskHead[0] = head[17] & 0x0F;
      maskHead[1] = static_cast<std::uint8_t>((head[17] >> 4) & 7);
      maskHead[2] = head[21] & 0x07;
      maskHead[4] = head[18] >> 6;
      maskHead[5] = static_cast<std::uint8_t>(head[18] << 2);
      maskHead[6] = head[19] >> 6;
      maskHead[7] = static_cast<std::uint8_t>(head[19] << 2);
      Describe(mask, spaces, maskHead, maskDecode);
      const std::uint32_t maskFilter = kFilters[head[20] % 12];
      FillStream(maskStream, body, maskSize, dfNone, maskFilter, maskHead);
      image.HasSoftMask = mask.Decode(maskStream, true, 2, destWidth, destHeight);
    }
    CComprStream own(128);
    CComprStream& stream = (head[2] & 0x80) ? image.SourceStream() : own;
    FillStream(stream, body + maskSize, bodySize - maskSize, first, second, head);
    if (image.Decode(stream, false, target, destWidth, destHeight)) TouchRows(image);
    // The renderer reuses its reader for the next image.
    if (head[2] & 0x40) {
      Describe(image, spaces, head, decode);
      image.HasSoftMask = false;
      CComprStream again(128);
      FillStream(again, body, bodySize, dfNone, second, head);
      if (image.Decode(again, false, (target + 1) % 3, destHeight, destWidth)) TouchRows(image);
    }
  } catch (const CDrvException&) {
    // Out of memory, a filter without a row decoder, or an outer filter
    // whose data does not decode: the renderer reports these.
  }
  return 0;
}

// Imported image streams whose filters the output cannot keep (LZW, JPEG
// 2000, fax data behind other filters) are decoded and encoded again: JPEG
// for 8-bit colour images, Flate for everything else.
#include <cstdlib>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_decode_stream.h"
#include "image/compression_filter.h"
#include "image/ccitt_decoder.h"
#include "image/image_errors.h"
#include "tarvoni/images/pdf_image.h"

namespace Tarvoni {

namespace ImgErr = DOCDRV::ImgErr;

namespace {

// Masks of masks are rare; a chain that refers back to itself must not recurse forever.
constexpr int kMaxMaskDepth = 8;
constexpr std::int32_t kFlateLevel = 3;  // best compression
constexpr std::int32_t kJPEGQuality = 60;

// True when the chain holds one real filter that the output accepts as it is.
bool KeepsItsFilter(const DOCDRV::CFilterList& chain) {
  if (chain.CountFilters(false) != 1) return false;
  const DOCDRV::TFilterEntry* e = chain.Head();
  while (e && e->Code == DOCDRV::dfNone) e = e->Next;
  return e && e->Code >= DOCDRV::dfCCITTFaxDecode && e->Code <= DOCDRV::dfJBIG2Decode;
}

} // namespace

std::int32_t DecodeImageChain(DOCDRV::TDecodeBuffer& record, DOCDRV::CFilterList& chain, bool& owned) {
  // JPEG and JPEG 2000 data are decoded by the codecs, which the filter layer learns once.
  InstallImageFilterDecoders();
  owned = false;
  bool tableOwned = false;
  const std::int32_t rc = DOCDRV::DecodeStream(record, pfDecomprAllImages, owned, tableOwned, chain, false);
  if (tableOwned) std::free(record.ColorTable);
  record.ColorTable = nullptr;
  if (rc < -1 || record.StopCode != 0) {
    if (owned) std::free(record.Data);
    owned = false;
    return rc < -1 ? rc : ImgErr::ReadingImage;
  }
  // The fax decoder keeps white as 1 and reports BlackIs1 as this flag:
  // the samples the chain stands for are the inverted bits.
  if (owned && record.Invert)
    for (std::uint32_t i = 0; i < record.Size; ++i) record.Data[i] = static_cast<std::uint8_t>(~record.Data[i]);
  return 0;
}

std::int32_t CPDFImage::Recompress() { return RecompressAt(0); }

std::int32_t CPDFImage::RecompressCCITT() {
  if (!Stream.Filters().HasFilter(DOCDRV::dfCCITTFaxDecode)) return 0;
  return RecompressAt(0);
}

std::int32_t CPDFImage::RecompressAt(int depth) {
  if (depth > kMaxMaskDepth) return ImgErr::ReadingImage;
  DOCDRV::CFilterList& chain = Stream.Filters();
  if (KeepsItsFilter(chain)) return 0;
  std::int32_t rc = ReloadSwapped();
  if (rc < 0) return rc;
  // The encoded bytes must be in memory; a stream still tied to its input
  // file without bytes here cannot be read.
  if (Stream.GetSize() == 0 || !Stream.GetBuffer(0)) return Stream.GetSource() ? ImgErr::ReadingImage : 0;

  const std::uint32_t width = GetWidth(), height = GetHeight();
  const std::uint16_t bpc = Pixels.BitsPerComponent ? Pixels.BitsPerComponent : 8;
  const std::int32_t components = GetComponentCount();
  const std::uint64_t bitsPerPixel = static_cast<std::uint64_t>(components) * bpc;
  const std::uint64_t scanLine = (bitsPerPixel * width + 7) / 8;
  if (width == 0 || height == 0 || components <= 0 || scanLine * height > 0x7FFFFFFFu) return ImgErr::ReadingImage;

  DOCDRV::TDecodeBuffer record;
  record.Data = Stream.GetBuffer(0);
  record.Size = Stream.GetSize();
  record.Bits = static_cast<std::int32_t>(bitsPerPixel);
  record.Width = static_cast<std::int32_t>(width);
  record.Height = static_cast<std::int32_t>(height);
  record.Components = components;
  bool owned = false;
  const bool fromJPX = chain.HasFilter(DOCDRV::dfJPXDecode);
  rc = DecodeImageChain(record, chain, owned);
  if (rc < 0) return rc;
  std::uint64_t decodedBpp = bitsPerPixel;
  if (fromJPX && record.Bits > 0) decodedBpp = static_cast<std::uint64_t>(record.Bits);
  const std::uint64_t decodedLine = (decodedBpp * width + 7) / 8;
  if (owned && decodedLine * height > record.Size) {
    // Fewer bytes than the rows need: encoding them would read past the block.
    std::free(record.Data);
    return ImgErr::ReadingImage;
  }

  if (owned && (components == 3 || components == 4) && decodedBpp == static_cast<std::uint64_t>(components) * 8) {
    // 8-bit colour data: JPEG. Deeper samples go to Flate instead, since the
    // JPEG encoder takes only 8 bits per component.
    std::uint8_t* data = record.Data;
    std::uint32_t size = record.Size;
    std::uint8_t* palette = nullptr;
    Pixels.Free();
    Pixels.Attach(data, size, false, width, height, static_cast<std::int32_t>(decodedLine), 8,
                  static_cast<std::uint16_t>(components), false, components == 4, 0, palette, 0, true);
    Stream.FreeBuffer();
    chain.Clear();
    CompressFilter = DOCDRV::cfJPEG;
    std::int32_t filter = DOCDRV::cfJPEG;
    const bool hasMask = Mask && Mask->MaskImage;
    rc = Pixels.EncodeToStream(Stream, components == 3 ? DOCDRV::ickRGB : DOCDRV::ickCMYK, filter, kFlateLevel,
                               fromJPX && hasMask ? 5 : kJPEGQuality);
    if (rc < 0) return rc;
    chain.Append(DOCDRV::dfDCTDecode);
    if (!ColorSpace) ColorSpaceKind = components == 3 ? 0 : 1;
  } else if (owned) {
    std::uint8_t* data = record.Data;
    Stream.FreeBuffer();
    Stream.AdoptBuffer(&data, static_cast<std::uint32_t>(decodedLine * height));
    if (data) std::free(data);
    chain.Clear();
    rc = Stream.Compress(kFlateLevel, true);
    if (rc < 0) return rc;
    CompressFilter = DOCDRV::cfFlate;
  } else {
    rc = Stream.Compress(kFlateLevel, true);
    if (rc < 0) return rc;
    CompressFilter = DOCDRV::cfFlate;
  }

  if (Mask && Mask->MaskImage) {
    rc = Mask->MaskImage->RecompressAt(depth + 1);
    if (rc < 0) return rc;
  }
  if (SoftMask) {
    rc = SoftMask->RecompressAt(depth + 1);
    if (rc < 0) return rc;
  }
  return 0;
}

} // namespace Tarvoni

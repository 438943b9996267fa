// Imported image streams whose filters the output cannot keep (LZW, JPEG
// 2000, fax data behind other filters) are decoded and encoded again: JPEG
// for 8-bit colour images of three or four components, Flate for everything
// else.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_decode_stream.h"
#include "foundation/drv_flate_compress.h"
#include "image/compression_filter.h"
#include "image/ccitt_decoder.h"
#include "image/image_errors.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/document/imported_value.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_key_node.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/images/decoded_image_block.h"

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

bool CPDFImage::HoldsFaxData() const {
  if (!IsImported()) return const_cast<CPDFImage*>(this)->Stream.Filters().HasFilter(DOCDRV::dfCCITTFaxDecode);
  DOCDRV::CFilterList chain;
  return CImportedValue::Of(Source.get()).FilterChain(chain) && chain.HasFilter(DOCDRV::dfCCITTFaxDecode);
}

std::int32_t CPDFImage::RecompressCCITT() { return HoldsFaxData() ? RecompressAt(0, true) : 0; }

std::int32_t CPDFImage::RecompressMasks(int depth) {
  std::int32_t rc = 0;
  if (Mask && Mask->MaskImage && (rc = Mask->MaskImage->RecompressAt(depth + 1)) < 0) return rc;
  if (SoftMask && (rc = SoftMask->RecompressAt(depth + 1)) < 0) return rc;
  // Alternates are stored anew only where they hold fax data.
  for (const auto& alternate : Alternates)
    if (alternate && alternate->Image && alternate->Image->HoldsFaxData() &&
        (rc = alternate->Image->RecompressAt(depth + 1)) < 0)
      return rc;
  return 0;
}

// An image taken over from an input file keeps its stored data in Source:
// it is decoded through every filter and stored again there, JPEG for
// 8-bit samples of three or four components, Flate for all others; the dictionary as read is told
// the new encoding, which the image takes over.
std::int32_t CPDFImage::RecompressImported(int depth, bool fax) {
  const CImportedValue dict = CImportedValue::Of(Source.get());
  DOCDRV::CFilterList chain;
  if (!dict.IsStream() || !dict.FilterChain(chain)) return ImgErr::ReadingImage;
  if ((KeepsItsFilter(chain) && !(fax && chain.HasFilter(DOCDRV::dfCCITTFaxDecode))) || IsWritten()) return 0;
  std::int32_t kind = esDeviceGray, components = 1;
  if ((ColorSpace || !ColorSpaceName.empty()) && !ImportedSpaceLayout(kind, components, nullptr))
    return ImgErr::ReadingImage;
  // JPEG 2000 data may carry its colours without a colour space.
  const bool fromJPX = chain.HasFilter(DOCDRV::dfJPXDecode);
  const bool noSpace = !ColorSpace && ColorSpaceName.empty();
  const bool stencil = IsTransparent() || (noSpace && !fromJPX);
  const std::uint32_t width = GetWidth(), height = GetHeight();
  const std::uint16_t bpc = stencil ? 1 : (Pixels.BitsPerComponent ? Pixels.BitsPerComponent : 8);
  const std::uint64_t bitsPerPixel = static_cast<std::uint64_t>(components) * bpc;
  if (width == 0 || height == 0 || Source->Data().empty() ||
      (bitsPerPixel * width + 7) / 8 * height > 0x7FFFFFFFu)
    return ImgErr::ReadingImage;

  // The decoder works on a copy: the image keeps its data until the new one is ready.
  std::vector<std::uint8_t> encoded = Source->Data();
  DOCDRV::TDecodeBuffer record;
  record.Data = encoded.data();
  record.Size = static_cast<std::uint32_t>(encoded.size());
  record.Bits = static_cast<std::int32_t>(bitsPerPixel);
  record.Width = static_cast<std::int32_t>(width);
  record.Height = static_cast<std::int32_t>(height);
  record.Components = components;
  bool owned = false;
  std::int32_t rc = DecodeImageChain(record, chain, owned);
  if (rc < 0) return rc;
  const CDecodedImageBlock block(record.Data, owned);
  // JPEG 2000 data gives the codec's depth.
  std::uint64_t decodedBpp = bitsPerPixel;
  if (fromJPX && record.Bits > 0) decodedBpp = static_cast<std::uint64_t>(record.Bits);
  if (fromJPX && noSpace) {
    components = decodedBpp == 1 ? 1 : static_cast<std::int32_t>(decodedBpp / 8);
    if (components < 1 || components > 4) return ImgErr::ReadingImage;
  }
  const std::uint64_t decodedLine = (decodedBpp * width + 7) / 8;
  if (decodedLine * height > record.Size) return ImgErr::ReadingImage;

  std::vector<std::uint8_t> stored;
  const char* filter = "/FlateDecode";
  if ((components == 3 || components == 4) && decodedBpp == static_cast<std::uint64_t>(components) * 8 && !stencil) {
    // The engine's JPEG encoder writes into the image's own stream, which
    // an image taken over from a file leaves empty.
    const bool hasMask = Mask && Mask->MaskImage;
    std::uint8_t* pixels = record.Data;
    std::uint32_t pixelBytes = static_cast<std::uint32_t>(decodedLine * height);
    std::uint8_t* palette = nullptr;
    Pixels.Free();
    // Four components are ink values, never RGB with alpha: the samples go
    // into the JPEG as they are.
    Pixels.Attach(pixels, pixelBytes, true, width, height, static_cast<std::int32_t>(decodedLine), 8,
                  static_cast<std::uint16_t>(components), false, components == 4, 0, palette, 0, true);
    std::int32_t jpeg = DOCDRV::cfJPEG;
    Stream.FreeBuffer();
    rc = Pixels.EncodeToStream(Stream, components == 3 ? DOCDRV::ickRGB : DOCDRV::ickCMYK, jpeg, kFlateLevel,
                               fromJPX && hasMask ? 5 : kJPEGQuality);
    SetSize(width, height, 8);
    if (rc >= 0 && Stream.GetSize() > 0 && Stream.GetBuffer(0))
      stored.assign(Stream.GetBuffer(0), Stream.GetBuffer(0) + Stream.GetSize());
    Stream.FreeBuffer();
    Stream.Filters().Clear();
    if (rc < 0) return rc;
    if (stored.empty()) return ImgErr::ReadingImage;
    filter = "/DCTDecode";
  } else {
    std::uint8_t* packed = nullptr;
    std::uint32_t packedSize = 0, capacity = 0;
    rc = DOCDRV::FlateCompressBuffer(record.Data, static_cast<std::uint32_t>(decodedLine * height), kFlateLevel,
                                     &packed, &packedSize, &capacity);
    if (rc < 0) return rc;
    stored.assign(packed, packed + packedSize);
    std::free(packed);
  }
  Source->Data().swap(stored);
  Source->HasDigest = false;
  CPDFKeyStore& keys = Document.Doc().Keys;
  for (const char* key : {"/Filter", "/DecodeParms"})
    Source->RemoveKey(key, static_cast<std::uint32_t>(std::strlen(key)));
  keys.AddName(Source.get(), nullptr, "/Filter", filter);
  if (fromJPX) {
    // JPEG 2000 data ignores /Decode and /SMaskInData; the samples now
    // would not, and they have the codec's depth.
    for (const char* key : {"/BitsPerComponent", "/SMaskInData"})
      Source->RemoveKey(key, static_cast<std::uint32_t>(std::strlen(key)));
    if (!stencil) Source->RemoveKey("/Decode", 7);
    keys.AddInteger(Source.get(), nullptr, "/BitsPerComponent",
                    static_cast<std::int32_t>(decodedBpp / static_cast<std::uint64_t>(components)));
    if (!stencil && !ColorSpace && ColorSpaceName.empty())
      keys.AddName(Source.get(), nullptr, "/ColorSpace", components == 3 ? "/DeviceRGB" : components == 4 ? "/DeviceCMYK" : "/DeviceGray");
  }
  // A stencil mask's samples stay one bit deep, which its dictionary may
  // leave unsaid.
  if (stencil && dict.Get("/BitsPerComponent").IsNone()) keys.AddInteger(Source.get(), nullptr, "/BitsPerComponent", 1);
  TakeSourceEncoding(keys);
  return RecompressMasks(depth);
}

std::int32_t CPDFImage::RecompressAt(int depth, bool fax) {
  if (depth > kMaxMaskDepth) return ImgErr::ReadingImage;
  if (IsImported()) return RecompressImported(depth, fax);
  DOCDRV::CFilterList& chain = Stream.Filters();
  if (KeepsItsFilter(chain) && !(fax && chain.HasFilter(DOCDRV::dfCCITTFaxDecode))) return 0;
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

  StreamReplaced();
  return RecompressMasks(depth);
}

} // namespace Tarvoni

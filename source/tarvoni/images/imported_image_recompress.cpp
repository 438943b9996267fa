#include "tarvoni/images/imported_image_recompress.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_decode_stream.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_flate_compress.h"
#include "image/image_errors.h"
#include "tarvoni/document/imported_value.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/document/pdf_key_node.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/images/decoded_image_block.h"

namespace Tarvoni {

namespace {

constexpr std::int32_t kBestCompression = 3;

void Remove(CPDFImportedObject& image, const char* key) {
  image.RemoveKey(key, static_cast<std::uint32_t>(std::strlen(key)));
}

bool IsImageCodec(std::uint32_t code) {
  return code == DOCDRV::dfCCITTFaxDecode || code == DOCDRV::dfDCTDecode || code == DOCDRV::dfJBIG2Decode ||
         code == DOCDRV::dfJPXDecode;
}

// JPEG data that only general filters (LZW, Flate, text encodings) wrap,
// with no parameters of its own: the wrapping is undone and the JPEG data
// stored as it is, under /DCTDecode alone, so that nothing is encoded
// again. False when the chain is of another form or does not decode.
bool UnwrapJPEG(CPDFImage& image, CPDFKeyStore& keys, const CImportedValue& dict) {
  CPDFImportedObject& source = *image.Source;
  DOCDRV::CFilterList chain;
  if (!dict.FilterChain(chain)) return false;
  const DOCDRV::TFilterEntry* last = chain.Head();
  if (!last || !last->Next) return false;
  while (last->Next) last = last->Next;
  if (last->Code != DOCDRV::dfDCTDecode) return false;
  const CImportedValue parms = dict.Get("/DecodeParms");
  if (parms.IsDict() || (parms.IsArray() && parms.Count() > 0 && parms.At(parms.Count() - 1).IsDict())) return false;
  std::vector<std::uint8_t> jpeg;
  if (!dict.DecodedData(jpeg, 1)) return false;
  // JPEG data starts with its start-of-image marker.
  if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return false;
  source.Data() = std::move(jpeg);
  source.HasDigest = false;
  Remove(source, "/Filter");
  Remove(source, "/DecodeParms");
  keys.AddName(&source, nullptr, "/Filter", "/DCTDecode");
  image.TakeSourceEncoding(keys);
  return true;
}

} // namespace

std::int32_t RecompressImportedJPX(CPDFImportedObject& image, CPDFKeyStore& keys) {
  namespace ImgErr = DOCDRV::ImgErr;
  const CImportedValue dict = CImportedValue::Of(&image);
  if (!dict.IsStream()) return 0;
  DOCDRV::CFilterList chain;
  if (!dict.FilterChain(chain)) return ImgErr::ReadingImage;
  if (!chain.HasFilter(DOCDRV::dfJPXDecode)) return 0;
  const double w = dict.Get("/Width").Number(0), h = dict.Get("/Height").Number(0);
  if (!(w >= 1 && h >= 1 && w * h <= 0x7FFFFFFF) || image.Data().empty()) return ImgErr::ReadingImage;
  const auto width = static_cast<std::uint32_t>(w), height = static_cast<std::uint32_t>(h);

  // The decoder works on a copy: the image keeps its data until the new one is ready.
  std::vector<std::uint8_t> encoded = image.Data();
  DOCDRV::TDecodeBuffer record;
  record.Data = encoded.data();
  record.Size = static_cast<std::uint32_t>(encoded.size());
  record.Width = static_cast<std::int32_t>(width);
  record.Height = static_cast<std::int32_t>(height);
  bool owned = false;
  std::int32_t rc = DecodeImageChain(record, chain, owned);
  if (rc < 0) return rc;
  const CDecodedImageBlock block(record.Data, owned);
  // The codec gives 1-bit gray or 8-bit samples of one to four components.
  const std::int32_t bits = record.Bits;
  const std::int32_t components = bits == 1 ? 1 : bits / 8;
  if (!owned || (bits != 1 && (bits % 8 != 0 || components < 1 || components > 4)) ||
      static_cast<std::uint32_t>(record.Width) != width || static_cast<std::uint32_t>(record.Height) != height)
    return ImgErr::ReadingImage;
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * static_cast<std::uint32_t>(bits) + 7) / 8;
  if (rowBytes * height > record.Size) return ImgErr::ReadingImage;
  // A colour space the file gives must take the components the codec gave.
  const CImportedValue space = dict.Get("/ColorSpace");
  const char* spaceName = space.Name();
  const std::int32_t named = std::strcmp(spaceName, "/DeviceGray") == 0 ? 1
                             : std::strcmp(spaceName, "/DeviceRGB") == 0 ? 3
                             : std::strcmp(spaceName, "/DeviceCMYK") == 0 ? 4 : 0;
  if (named && named != components) return ImgErr::ReadingImage;
  if (!space.IsNone() && !named) {
    const CImportedValue family = space.IsArray() ? space.At(0) : space;
    const std::int32_t n = family.IsName("/ICCBased") ? static_cast<std::int32_t>(space.At(1).Get("/N").Number(0))
                           : family.IsName("/CalRGB") || family.IsName("/Lab") ? 3
                           : family.IsName("/CalGray") ? 1 : -1;
    if (n != components) return ImgErr::ReadingImage;
  }

  std::uint8_t* packed = nullptr;
  std::uint32_t packedSize = 0, capacity = 0;
  rc = DOCDRV::FlateCompressBuffer(record.Data, static_cast<std::uint32_t>(rowBytes * height), kBestCompression,
                                   &packed, &packedSize, &capacity);
  if (rc < 0) return rc;
  image.Data().assign(packed, packed + packedSize);
  std::free(packed);
  image.HasDigest = false;
  for (const char* key : {"/Filter", "/DecodeParms", "/BitsPerComponent", "/SMaskInData"}) Remove(image, key);
  // JPEG 2000 data ignores /Decode; the samples now would not.
  if (!dict.Get("/ImageMask").Bool(false)) Remove(image, "/Decode");
  keys.AddName(&image, nullptr, "/Filter", "/FlateDecode");
  keys.AddInteger(&image, nullptr, "/BitsPerComponent", bits == 1 ? 1 : 8);
  if (space.IsNone())
    keys.AddName(&image, nullptr, "/ColorSpace",
                 components == 1 ? "/DeviceGray" : components == 3 ? "/DeviceRGB" : "/DeviceCMYK");
  return 0;
}

std::int32_t RecodeImportedImageData(CPDFImage& image, CPDFKeyStore& keys, bool noLZW) {
  if (!image.Source || image.IsWritten()) return 0;
  CPDFImportedObject& source = *image.Source;
  const CImportedValue dict = CImportedValue::Of(&source);
  if (!dict.IsStream() || source.Data().empty()) return 0;
  DOCDRV::CFilterList chain;
  if (!dict.FilterChain(chain)) return 0;
  bool lzw = false, packed = false, codec = false;
  for (const DOCDRV::TFilterEntry* e = chain.Head(); e; e = e->Next) {
    switch (e->Code) {
      case DOCDRV::dfASCII85Decode: case DOCDRV::dfASCIIHexDecode: break;
      case DOCDRV::dfLZWDecode: lzw = true; break;
      case DOCDRV::dfFlateDecode: case DOCDRV::dfRunLengthDecode: packed = true; break;
      default:
        if (!IsImageCodec(e->Code)) return 0;  // a crypt filter or one the engine cannot decode
        codec = true;
    }
  }
  if (codec) {
    if (!(noLZW && lzw)) return 0;
    // LZW in front of an image codec cannot stay in output that claims
    // PDF/A: JPEG data is unwrapped; other chains are decoded and stored
    // again as a conversion stores them (JPEG or Flate). Data that cannot
    // be stored anew fails the write rather than keep its LZW.
    if (UnwrapJPEG(image, keys, dict)) return 1;
    const std::int32_t rc = image.Recompress();
    if (rc < 0) throw DOCDRV::CDrvException(rc);
    return 1;
  }
  // Data stored without compression (none or only text encodings) is
  // stored with Flate.
  const bool uncompressed = !lzw && !packed;
  if (!uncompressed && !(noLZW && lzw)) return 0;
  std::vector<std::uint8_t> samples;
  if (!dict.DecodedData(samples)) return 0;
  std::uint8_t* flate = nullptr;
  std::uint32_t flateSize = 0, capacity = 0;
  if (DOCDRV::FlateCompressBuffer(samples.data(), static_cast<std::uint32_t>(samples.size()), kBestCompression, &flate,
                                  &flateSize, &capacity) < 0)
    return 0;
  source.Data().assign(flate, flate + flateSize);
  std::free(flate);
  source.HasDigest = false;
  Remove(source, "/Filter");
  Remove(source, "/DecodeParms");
  keys.AddName(&source, nullptr, "/Filter", "/FlateDecode");
  image.TakeSourceEncoding(keys);
  return 1;
}

} // namespace Tarvoni

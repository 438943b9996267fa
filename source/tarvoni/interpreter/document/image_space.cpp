#include "tarvoni/interpreter/document/image_space.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_decode_params.h"
#include "image/byte_source.h"
#include "image/jp2_codec.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/document/imported_value.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/interpreter/content_resources.h"
#include "tarvoni/render/imported_color_space.h"

namespace Tarvoni {

namespace {

bool ReadNamedSpace(const TContentColorSpace& named, CImportedColorSpace& out) {
  if (named.Imported) return out.Read(CImportedValue::Of(named.Imported));
  if (named.Space) return out.Read(*named.Space);
  return out.ReadDevice(named.Kind);
}

bool ReadInlineSpace(const TContentImage& image, CImportedColorSpace& out) {
  const TInlineColorSpace& space = image.InlineSpace;
  // A dictionary without a colour space: the samples' own count decides.
  if (!space.Given)
    return out.ReadDevice(image.Components == 4 ? esDeviceCMYK : image.Components == 3 ? esDeviceRGB : esDeviceGray);
  if (space.Space.Kind != esIndexed || space.HiVal < 0) return ReadNamedSpace(space.Space, out);
  // An indexed space in place: its base and table come with the dictionary.
  CImportedColorSpace base;
  return ReadNamedSpace(space.Base, base) && out.ReadIndexed(std::move(base), space.HiVal, space.Lookup);
}

// An image the engine made: the space it is written with.
bool ReadEngineImageSpace(CPDFImage& image, CImportedColorSpace& out) {
  auto* space = dynamic_cast<IPDFColorSpace*>(image.ColorSpace);
  if (space && space->Kind() > esDeviceGray && space->Kind() != esPattern) return out.Read(*space);
  const DOCDRV::CImageBuffer& pixels = image.Pixels;
  if (image.GetBitsPerPixel() < 16 && pixels.Palette && pixels.PaletteCount > 0) {
    // Written as an indexed space over DeviceRGB or DeviceCMYK.
    const bool cmyk = pixels.CMYK != 0;
    const std::size_t size = cmyk ? 4 : 3;
    std::vector<std::uint8_t> lookup(pixels.Palette, pixels.Palette + size * pixels.PaletteCount);
    if (pixels.BGR)
      for (std::size_t i = 0; i + size <= lookup.size(); i += size) std::swap(lookup[i], lookup[i + (cmyk ? 3 : 2)]);
    CImportedColorSpace base;
    base.ReadDevice(cmyk ? esDeviceCMYK : esDeviceRGB);
    const std::int32_t last = static_cast<std::int32_t>(pixels.PaletteCount > 256 ? 256 : pixels.PaletteCount) - 1;
    return out.ReadIndexed(std::move(base), last, lookup);
  }
  if (image.IsGrayImage() || image.GetBitsPerPixel() == 1) return out.ReadDevice(esDeviceGray);
  switch (image.ColorSpaceKind) {
    case 1: return out.ReadDevice(esDeviceCMYK);
    case 2: return out.ReadDevice(esDeviceGray);
    default: return out.ReadDevice(esDeviceRGB);
  }
}

// JPEG 2000 data without a colour space of the dictionary: the device
// space its decoded samples come in.
bool ReadJPXDataSpace(const CImportedValue& dict, CImportedColorSpace& out) {
  DOCDRV::CFilterList chain;
  if (!dict.FilterChain(chain) || chain.IsEmpty()) return false;
  const DOCDRV::TFilterEntry* last = chain.Head();
  while (last->Next) last = last->Next;
  if (last->Code != DOCDRV::dfJPXDecode) return false;
  std::vector<std::uint8_t> data;
  if (!dict.DecodedData(data, 1) || data.empty()) return false;
  DOCDRV::CJP2Decoder decoder;
  DOCDRV::CByteSource source(data.data(), data.size());
  if (decoder.Decode(source, 0) < 0) return false;
  const std::uint16_t bits = decoder.GetBitsPerPixel();
  return out.ReadDevice(bits <= 8 ? esDeviceGray : bits == 32 ? esDeviceCMYK : esDeviceRGB);
}

} // namespace

bool ReadImageSpace(const TContentImage& image, CImportedColorSpace& out) {
  if (image.ImageMask) return false;
  if (image.Inline) return ReadInlineSpace(image, out);
  auto* engineImage = dynamic_cast<CPDFImage*>(image.Resource);
  if (engineImage && !engineImage->IsImported()) return ReadEngineImageSpace(*engineImage, out);
  // Images taken over from input files: the space their dictionary names,
  // else the one the import made an object of.
  const CImportedValue dict = CImportedValue::Of(image.Resource);
  const CImportedValue named = dict.Get("/ColorSpace", "/CS");
  auto* imageSpace = engineImage ? dynamic_cast<IPDFColorSpace*>(engineImage->ColorSpace) : nullptr;
  // Each reading starts from a fresh space: a failed one leaves parts behind.
  auto take = [&out](auto&& read) {
    CImportedColorSpace space;
    if (!read(space)) return false;
    out = std::move(space);
    return true;
  };
  return take([&](CImportedColorSpace& s) { return s.Read(named); }) ||
         (imageSpace && take([&](CImportedColorSpace& s) { return s.Read(*imageSpace); })) ||
         (named.IsNone() && dict.IsStream() && take([&](CImportedColorSpace& s) { return ReadJPXDataSpace(dict, s); }));
}

} // namespace Tarvoni

#include "tarvoni/render/image_sources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "foundation/drv_decode_stream.h"
#include "foundation/drv_errlog.h"
#include "foundation/drv_exception.h"
#include "image/drv_ras_image.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/interpreter/content_resources.h"
#include "tarvoni/render/imported_color_space.h"
#include "tarvoni/render/managed_colors.h"
#include "tarvoni/document/imported_value.h"

namespace Tarvoni {

namespace {

constexpr const char* kSource = "source/tarvoni/render/image_sources";
// Width or height of an image beyond this is refused before anything is read.
constexpr double kMaxImageSide = 1 << 20;

void Log(const TImageDecodeContext& context, std::int32_t line, const char* message) {
  if (context.Log) context.Log->AddMessage(kSource, line, message, -1, -1);
}

void ResetDescription(DOCDRV::CRasImage& reader) {
  reader.ColorSpace = nullptr;
  reader.DecodeValues = nullptr;
  reader.DecodeCount = 0;
  reader.HasAlpha = false;
  reader.ColorKeyMask = false;
  reader.HasSoftMask = false;
  reader.Stencil = false;
  reader.DecodeInverted = false;
  reader.LookupTableBuilt = false;
  reader.SpaceComponents = 0;
  reader.StencilColor = 0;
  std::memset(reader.ColorKeyRanges, 0xFF, sizeof(reader.ColorKeyRanges));
  std::memset(reader.LookupTable, 0xFF, sizeof(reader.LookupTable));
}

std::uint32_t FamilyChannels(int family) { return family == 0 ? 3u : family == 1 ? 4u : 1u; }

// The bytes of a packed device colour in the family's channel order.
void UnpackDevice(int family, std::uint32_t packed, std::uint8_t* out) {
  if (family == 0) {
    out[0] = static_cast<std::uint8_t>(packed), out[1] = static_cast<std::uint8_t>(packed >> 8);
    out[2] = static_cast<std::uint8_t>(packed >> 16);
  } else if (family == 1) {
    out[0] = static_cast<std::uint8_t>(packed >> 24), out[1] = static_cast<std::uint8_t>(packed >> 16);
    out[2] = static_cast<std::uint8_t>(packed >> 8), out[3] = static_cast<std::uint8_t>(packed);
  } else {
    out[0] = static_cast<std::uint8_t>(packed);
  }
}

// Colour-key values of a sample depth in the 8-bit scale of the reader.
std::uint16_t KeyTo8Bit(double value, std::uint32_t bits) {
  std::uint32_t v = value > 0 ? (value < 65535 ? static_cast<std::uint32_t>(value) : 65535u) : 0u;
  if (bits == 16) return static_cast<std::uint16_t>(v >> 8);
  if (bits >= 8) return static_cast<std::uint16_t>(v > 255 ? 255 : v);
  const std::uint32_t top = (1u << bits) - 1;
  if (v > top) v = top;
  return static_cast<std::uint16_t>(v * 255 / top);
}

bool ValidBits(double bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16; }

// The colour side of images whose colour space the renderer reads itself
// (images taken over from input files and inline images): samples of one
// component go through a table of device colours, samples of device
// spaces with the plain Decode reach the reader as they are, and the rest
// are converted colour by colour here.
class CSampleColors {
 public:
  CImportedColorSpace Space;
  std::vector<float> Decode;
  std::vector<float> Key;  // colour-key ranges of raw sample values; empty: none

  // Describes the samples to the reader; false when they must be
  // converted with Convert instead.
  bool Describe(DOCDRV::CRasImage& reader, int family, std::uint32_t bits);
  // Device samples of n components as the reader takes them, with their
  // colour keys.
  void DescribeDevice(DOCDRV::CRasImage& reader, std::uint32_t n, std::uint32_t bits) const;
  // Converts decoded samples (h rows of w pixels) into rows of the family,
  // at most at the destination size; false when they are too large.
  bool Convert(const TImageDecodeContext& context, int family, const std::uint8_t* samples, std::size_t size,
               std::uint32_t w, std::uint32_t h, std::uint32_t bits, std::uint32_t destW, std::uint32_t destH,
               ras::TDecodedImage& out);

 private:
  void BuildLookup(DOCDRV::CRasImage& reader, int family, std::uint32_t bits) const;

  std::vector<std::uint8_t> m_Pixels;  // rows converted here
  std::vector<const std::uint8_t*> m_RowTable;
};

bool CSampleColors::Describe(DOCDRV::CRasImage& reader, int family, std::uint32_t bits) {
  const std::uint32_t n = static_cast<std::uint32_t>(Space.Components());
  // A Decode array is plain when every pair is [0 1].
  bool plainDecode = true;
  for (std::size_t i = 0; plainDecode && i < 2 * static_cast<std::size_t>(n) && i < Decode.size(); ++i)
    plainDecode = Decode[i] == static_cast<float>(i % 2);
  // Device samples with their own Decode array go to the reader's device
  // converters, which decode in 8-bit fixed point as every device image is
  // decoded; bilevel samples keep the table, which holds both values.
  const bool deviceDecode = Space.DeviceKind() >= 0 && !plainDecode && bits > 1;
  if (n == 1 && !deviceDecode) {
    BuildLookup(reader, family, bits);
    reader.SpaceComponents = 1;
    return true;
  }
  if (Space.DeviceKind() < 0 || (!plainDecode && !deviceDecode)) return false;
  DescribeDevice(reader, n, bits);
  if (deviceDecode) {
    reader.DecodeValues = Decode.data();
    reader.DecodeCount = static_cast<std::uint32_t>(Decode.size());
  }
  reader.SpaceComponents = n;
  // Colour-managed, the device samples go through the space that converts
  // with the profiles (null: the reader's formulas).
  reader.ColorSpace = ManagedDeviceSpace(Space.ManagedColors(), Space.DeviceKind(), family);
  return true;
}

void CSampleColors::DescribeDevice(DOCDRV::CRasImage& reader, std::uint32_t n, std::uint32_t bits) const {
  reader.Components = n;
  reader.BitsPerComponent = bits;
  if (Key.size() >= 2 * static_cast<std::size_t>(n)) {
    for (std::size_t i = 0; i < Key.size() && i < 2 * static_cast<std::size_t>(kMaxColorComps); ++i)
      reader.ColorKeyRanges[i] = KeyTo8Bit(Key[i], bits);
    reader.ColorKeyMask = true;
  }
}

void CSampleColors::BuildLookup(DOCDRV::CRasImage& reader, int family, std::uint32_t bits) const {
  const std::uint32_t top = bits >= 8 ? 255u : (1u << bits) - 1u;
  const std::uint32_t channels = FamilyChannels(family);
  // Colour keys name raw sample values; keyed entries become transparent.
  const bool keyed = Key.size() >= 2;
  const std::uint32_t entry = channels + (keyed ? 1 : 0);
  float low, high;
  Space.DefaultDecode(0, low, high);
  const bool indexed = Space.Kind() == esIndexed;
  if (indexed) high = static_cast<float>(bits >= 8 ? 255 : top);
  if (Decode.size() >= 2) low = Decode[0], high = Decode[1];
  for (std::uint32_t v = 0; v <= top; ++v) {
    const float x = low + static_cast<float>(v) * (high - low) / static_cast<float>(top);
    std::uint8_t* out = reader.LookupTable + v * entry;
    UnpackDevice(family, Space.ToDevice(&x, family), out);
    if (keyed) {
      const double raw = bits == 16 ? v * 257.0 : v;
      out[channels] = raw >= Key[0] && raw <= Key[1] ? 0 : 255;
    }
  }
  reader.LookupTableBuilt = true;
  reader.HasAlpha = keyed;
  reader.Components = 1;
  reader.BitsPerComponent = bits;
}

bool CSampleColors::Convert(const TImageDecodeContext& context, int family, const std::uint8_t* samples,
                            std::size_t size, std::uint32_t w, std::uint32_t h, std::uint32_t bits,
                            std::uint32_t destW, std::uint32_t destH, ras::TDecodedImage& out) {
  const std::uint32_t n = static_cast<std::uint32_t>(Space.Components());
  if (n < 1 || n > static_cast<std::uint32_t>(kMaxColorComps) || !w || !h) return false;
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(w) * n * bits + 7) / 8;
  const std::uint32_t outW = destW && destW < w ? destW : w;
  const std::uint32_t outH = destH && destH < h ? destH : h;
  const std::uint32_t channels = FamilyChannels(family);
  if (static_cast<std::uint64_t>(outW) * outH * channels > kMaxImageBytes) {
    Log(context, __LINE__, "The image is too large to render");
    return false;
  }
  m_Pixels.assign(static_cast<std::size_t>(outW) * outH * channels, 0);
  m_RowTable.resize(outH);
  float low[kMaxColorComps], high[kMaxColorComps];
  for (std::uint32_t c = 0; c < n; ++c) {
    Space.DefaultDecode(static_cast<std::int32_t>(c), low[c], high[c]);
    if (Decode.size() >= 2 * n) low[c] = Decode[2 * c], high[c] = Decode[2 * c + 1];
  }
  const double top = bits == 16 ? 65535.0 : static_cast<double>((1u << bits) - 1u);
  std::unordered_map<std::uint64_t, std::uint32_t> cache;
  const bool cacheable = n * bits <= 64;
  // The device colour of source pixel (sx, sy), packed.
  const auto colourAt = [&](std::uint64_t sx, std::uint64_t sy) {
    std::uint64_t key = 0;
    float values[kMaxColorComps];
    for (std::uint32_t c = 0; c < n; ++c) {
      const std::uint64_t bit = (sx * n + c) * bits;
      const std::uint64_t at = sy * rowBytes + bit / 8;
      // Samples missing at the end of short data read as 0.
      std::uint32_t v = 0;
      if (at + (bits == 16 ? 1 : 0) < size) {
        if (bits == 16) v = (std::uint32_t(samples[at]) << 8) | samples[at + 1];
        else if (bits == 8) v = samples[at];
        else v = (samples[at] >> (8 - bits - bit % 8)) & ((1u << bits) - 1u);
      }
      key = (key << bits) | v;
      values[c] = static_cast<float>(low[c] + v * (high[c] - low[c]) / top);
    }
    auto hit = cacheable ? cache.find(key) : cache.end();
    if (hit != cache.end()) return hit->second;
    const std::uint32_t packed = Space.ToDevice(values, family);
    if (cacheable && cache.size() < (1u << 16)) cache.emplace(key, packed);
    return packed;
  };
  // A picture drawn smaller than its samples averages the source pixels
  // each destination pixel covers, as the image reader's rows do.
  std::uint64_t sums[4];
  std::uint8_t one[4];
  for (std::uint32_t y = 0; y < outH; ++y) {
    const std::uint64_t sy0 = static_cast<std::uint64_t>(y) * h / outH;
    const std::uint64_t sy1 = std::max<std::uint64_t>(sy0 + 1, static_cast<std::uint64_t>(y + 1) * h / outH);
    std::uint8_t* dst = &m_Pixels[static_cast<std::size_t>(outH - 1 - y) * outW * channels];
    m_RowTable[outH - 1 - y] = dst;
    for (std::uint32_t x = 0; x < outW; ++x) {
      const std::uint64_t sx0 = static_cast<std::uint64_t>(x) * w / outW;
      const std::uint64_t sx1 = std::max<std::uint64_t>(sx0 + 1, static_cast<std::uint64_t>(x + 1) * w / outW);
      std::fill(sums, sums + channels, std::uint64_t{0});
      for (std::uint64_t sy = sy0; sy < sy1; ++sy)
        for (std::uint64_t sx = sx0; sx < sx1; ++sx) {
          UnpackDevice(family, colourAt(sx, sy), one);
          for (std::uint32_t ch = 0; ch < channels; ++ch) sums[ch] += one[ch];
        }
      const std::uint64_t count = (sy1 - sy0) * (sx1 - sx0);
      for (std::uint32_t ch = 0; ch < channels; ++ch)
        dst[static_cast<std::size_t>(x) * channels + ch] = static_cast<std::uint8_t>((sums[ch] + count / 2) / count);
    }
  }
  out = ras::TDecodedImage();
  out.width = outW;
  out.height = outH;
  out.channels = channels;
  out.rows = m_RowTable.data();
  return true;
}

// Images of the engine's own document: their object describes them to the reader.
class CEngineImageSource final : public ras::IImageSource {
 public:
  CEngineImageSource(CPDFImage& image, const TImageDecodeContext& context) : m_Image(image), m_Context(context) {}
  bool Interpolate() const override { return false; }
  std::uint32_t BitsPerPixel() const override { return m_Image.GetBitsPerPixel(); }
  bool Decode(int family, std::uint32_t width, std::uint32_t height, ras::TDecodedImage& out) override {
    DOCDRV::CRasImage& reader = *m_Context.Reader;
    if (!m_Image.DecodeForRendering(0, family, m_Context.StencilColor, width, height, reader)) return false;
    out = ras::DecodedFromReader(reader);
    return true;
  }

 private:
  CPDFImage& m_Image;
  TImageDecodeContext m_Context;
};

// The colour space an inline image's dictionary names, read as the spaces
// of images taken over from input files are.
bool ReadNamedSpace(const TContentColorSpace& named, CImportedColorSpace& out) {
  if (named.Imported) return out.Read(CImportedValue::Of(named.Imported));
  if (named.Space) return out.Read(*named.Space);
  return out.ReadDevice(named.Kind);
}

bool ReadInlineSpace(const TInlineColorSpace& space, CImportedColorSpace& out) {
  if (!space.Given) return false;
  // An indexed space in place: its base and table come with the dictionary.
  if (space.Space.Kind != esIndexed || space.HiVal < 0) return ReadNamedSpace(space.Space, out);
  CImportedColorSpace base;
  return ReadNamedSpace(space.Base, base) && out.ReadIndexed(std::move(base), space.HiVal, space.Lookup);
}

// Inline images: their samples were decoded by the interpreter; their
// colours go the way of the samples of image objects.
class CInlineImageSource final : public ras::IImageSource {
 public:
  CInlineImageSource(const TContentImage& image, const TImageDecodeContext& context)
      : m_Image(image), m_Context(context) {
    m_Colors.Space.SetManagedColors(context.Managed);
  }
  bool Interpolate() const override { return m_Image.Interpolate; }
  std::uint32_t BitsPerPixel() const override {
    return static_cast<std::uint32_t>(m_Image.BitsPerComponent * (m_Image.ImageMask ? 1 : m_Image.Components));
  }
  bool Decode(int family, std::uint32_t width, std::uint32_t height, ras::TDecodedImage& out) override {
    DOCDRV::CRasImage& reader = *m_Context.Reader;
    ResetDescription(reader);
    const std::int32_t bits = m_Image.ImageMask ? 1 : m_Image.BitsPerComponent;
    if (m_Image.Undecoded || m_Image.Width <= 0 || m_Image.Height <= 0 || !ValidBits(bits)) {
      Log(m_Context, __LINE__, "An inline image cannot be decoded for rendering");
      return false;
    }
    if (!m_Image.ImageMask && !ReadInlineSpace(m_Image.InlineSpace, m_Colors.Space)) {
      Log(m_Context, __LINE__, "The inline image's colour space cannot be rendered");
      return false;
    }
    if (m_Image.Data.empty()) return false;
    reader.Width = static_cast<std::uint32_t>(m_Image.Width);
    reader.Height = static_cast<std::uint32_t>(m_Image.Height);
    reader.Intent = m_Context.Intent;
    if (m_Image.ImageMask) {
      reader.Components = 1;
      reader.BitsPerComponent = 1;
      reader.Stencil = true;
      reader.StencilColor = m_Context.StencilColor;
      reader.DecodeInverted = !(!m_Image.Decode.empty() && m_Image.Decode[0] > 0.5f);
    } else {
      m_Colors.Decode = m_Image.Decode;
      if (!m_Colors.Describe(reader, family, static_cast<std::uint32_t>(bits)))
        return m_Colors.Convert(m_Context, family, m_Image.Data.data(), m_Image.Data.size(), reader.Width,
                                reader.Height, static_cast<std::uint32_t>(bits), width, height, out);
    }
    DOCDRV::CComprStream& data = reader.SourceStream();
    data.FreeBuffer();
    data.Filters().Clear();
    data.AttachBuffer(const_cast<std::uint8_t*>(m_Image.Data.data()), static_cast<std::uint32_t>(m_Image.Data.size()));
    if (!reader.Decode(data, false, family, width, height)) return false;
    out = ras::DecodedFromReader(reader);
    return true;
  }

 private:
  const TContentImage& m_Image;
  TImageDecodeContext m_Context;
  CSampleColors m_Colors;
};

// Images taken over from input files: their dictionary is read here.
class CImportedImageSource final : public ras::IImageSource {
 public:
  CImportedImageSource(const CImportedValue& dict, const TImageDecodeContext& context)
      : m_Dict(dict), m_Context(context) {
    m_Colors.Space.SetManagedColors(context.Managed);
  }

  bool Interpolate() const override { return m_Dict.Get("/Interpolate", "/I").Bool(false); }
  std::uint32_t BitsPerPixel() const override {
    if (m_Dict.Get("/ImageMask", "/IM").Bool(false)) return 1;
    return static_cast<std::uint32_t>(m_Dict.Get("/BitsPerComponent", "/BPC").Number(8)) *
           static_cast<std::uint32_t>(m_Colors.Space.Components() > 0 ? m_Colors.Space.Components() : 1);
  }

  bool Decode(int family, std::uint32_t width, std::uint32_t height, ras::TDecodedImage& out) override {
    try {
      return DecodeImage(family, width, height, out);
    } catch (const DOCDRV::CDrvException& e) {
      if (e.Code() == DOCDRV::E_OUT_OF_MEMORY) throw;
      Log(m_Context, __LINE__, "The image cannot be decoded for rendering");
      return false;
    }
  }

 private:
  bool DecodeImage(int family, std::uint32_t destW, std::uint32_t destH, ras::TDecodedImage& out);
  bool ReadSize(const CImportedValue& dict, std::uint32_t& w, std::uint32_t& h, std::uint32_t& bits) const;
  bool AttachData(const CImportedValue& stream, DOCDRV::CComprStream& data);
  void SetupMask(DOCDRV::CRasImage& reader, std::uint32_t w, std::uint32_t h);
  // The soft mask or stencil mask of pixels converted here, read at their
  // size, with the /Matte colour taken out.
  void AttachMask(int family, DOCDRV::CRasImage& reader, ras::TDecodedImage& out);
  // Colours premultiplied with the soft mask's /Matte colour become plain.
  void RemoveMatte(int family, ras::TDecodedImage& out) const;
  bool DecodeConverted(int family, std::uint32_t w, std::uint32_t h, std::uint32_t bits, std::uint32_t destW,
                       std::uint32_t destH, ras::TDecodedImage& out);

  CImportedValue m_Dict;
  TImageDecodeContext m_Context;
  CSampleColors m_Colors;
  std::vector<float> m_MaskDecode;
};

bool CImportedImageSource::ReadSize(const CImportedValue& dict, std::uint32_t& w, std::uint32_t& h,
                                    std::uint32_t& bits) const {
  const double width = dict.Get("/Width", "/W").Number(0);
  const double height = dict.Get("/Height", "/H").Number(0);
  if (!(width >= 1) || !(height >= 1) || width > kMaxImageSide || height > kMaxImageSide) {
    Log(m_Context, __LINE__, "The image has no usable size");
    return false;
  }
  w = static_cast<std::uint32_t>(width);
  h = static_cast<std::uint32_t>(height);
  if (static_cast<double>(w) * h * 4 > static_cast<double>(kMaxImageBytes)) {
    Log(m_Context, __LINE__, "The image is too large to render");
    return false;
  }
  const double b = dict.Get("/ImageMask", "/IM").Bool(false) ? 1 : dict.Get("/BitsPerComponent", "/BPC").Number(0);
  bits = ValidBits(b) ? static_cast<std::uint32_t>(b) : 0;
  return true;
}

bool CImportedImageSource::AttachData(const CImportedValue& stream, DOCDRV::CComprStream& data) {
  data.FreeBuffer();
  data.Filters().Clear();
  const CPDFImportedObject* object = stream.Stream();
  if (!object || object->Data().empty()) {
    Log(m_Context, __LINE__, "The image has no data");
    return false;
  }
  if (!stream.FilterChain(data.Filters())) {
    Log(m_Context, __LINE__, "The image uses a filter the renderer cannot decode");
    return false;
  }
  data.AttachBuffer(const_cast<std::uint8_t*>(object->Data().data()), static_cast<std::uint32_t>(object->Data().size()));
  return true;
}

void CImportedImageSource::SetupMask(DOCDRV::CRasImage& reader, std::uint32_t w, std::uint32_t h) {
  const CImportedValue smask = m_Dict.Get("/SMask");
  const CImportedValue mask = m_Dict.Get("/Mask");
  const bool stencil = !smask.IsStream() && mask.IsStream();
  const CImportedValue& source = stencil ? mask : smask;
  if (!source.IsStream()) return;
  std::uint32_t mw = 0, mh = 0, bits = 0;
  if (!ReadSize(source, mw, mh, bits)) return;
  if (stencil) bits = 1;
  if (!bits) return;
  DOCDRV::CRasImage& maskReader = reader.SoftMaskReader();
  ResetDescription(maskReader);
  maskReader.Width = mw;
  maskReader.Height = mh;
  maskReader.BitsPerComponent = bits;
  maskReader.Components = 1;
  m_MaskDecode = source.Get("/Decode", "/D").Numbers(2);
  // A stencil's 1 bits mask the image out, unless its Decode turns them round.
  if (stencil) maskReader.Stencil = !(m_MaskDecode.size() == 2 && m_MaskDecode[0] > 0.5f);
  else if (m_MaskDecode.size() == 2) maskReader.DecodeValues = m_MaskDecode.data(), maskReader.DecodeCount = 2;
  if (!AttachData(source, maskReader.SourceStream())) return;
  reader.HasSoftMask = maskReader.Decode(maskReader.SourceStream(), true, 2, w, h);
}

bool CImportedImageSource::DecodeImage(int family, std::uint32_t destW, std::uint32_t destH,
                                       ras::TDecodedImage& out) {
  DOCDRV::CRasImage& reader = *m_Context.Reader;
  ResetDescription(reader);
  std::uint32_t w = 0, h = 0, bits = 0;
  if (!ReadSize(m_Dict, w, h, bits)) return false;
  DOCDRV::CComprStream& data = reader.SourceStream();
  if (!AttachData(m_Dict, data)) return false;
  const bool jpx = data.Filters().HasFilter(DOCDRV::dfJPXDecode);
  reader.Width = w;
  reader.Height = h;
  reader.Intent = m_Context.Intent;
  std::vector<float>& decode = m_Colors.Decode;
  decode = m_Dict.Get("/Decode", "/D").Numbers(64);
  if (m_Dict.Get("/ImageMask", "/IM").Bool(false)) {
    reader.Components = 1;
    reader.BitsPerComponent = 1;
    reader.Stencil = true;
    reader.StencilColor = m_Context.StencilColor;
    // The reader's stencils paint 1 bits unless inverted; PDF masks paint 0 bits.
    reader.DecodeInverted = !(decode.size() >= 2 && decode[0] > 0.5f);
  } else {
    const CImportedValue space = m_Dict.Get("/ColorSpace", "/CS");
    const bool known = m_Colors.Space.Read(space);
    if (!known && !(jpx && space.IsNone())) {
      Log(m_Context, __LINE__, "The image's colour space cannot be rendered");
      return false;
    }
    if (jpx) bits = bits ? bits : 8;
    if (!bits) {
      Log(m_Context, __LINE__, "Invalid bits per component!");
      return false;
    }
    if (m_Dict.Get("/Mask").IsArray()) m_Colors.Key = m_Dict.Get("/Mask").Numbers(64);
    if (!known) {
      // JPEG 2000 data without a colour space says its own.
      m_Colors.DescribeDevice(reader, 3, bits);
    } else if (!m_Colors.Describe(reader, family, bits)) {
      if (!DecodeConverted(family, w, h, bits, destW, destH, out)) return false;
      AttachMask(family, reader, out);
      return true;
    }
  }
  bool cutShort = false;
  if (data.Filters().IsEmpty()) {
    // Unfiltered rows are counted before reading: missing rows read as 0.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(w) * reader.Components * reader.BitsPerComponent + 7) / 8;
    cutShort = static_cast<std::uint64_t>(data.GetSize()) < rowBytes * h;
  }
  SetupMask(reader, destW, destH);
  if (!reader.Decode(data, false, family, destW, destH)) return false;
  // Filtered data that ends early keeps the rows it holds; the rest is
  // padded by the decoder.
  if (cutShort || reader.DataEndedEarly()) Log(m_Context, __LINE__, "The image data ends before its last row");
  out = ras::DecodedFromReader(reader);
  RemoveMatte(family, out);
  return true;
}

void CImportedImageSource::AttachMask(int family, DOCDRV::CRasImage& reader, ras::TDecodedImage& out) {
  SetupMask(reader, out.width, out.height);
  if (!reader.HasSoftMask) return;
  DOCDRV::CRasImage& mask = reader.SoftMaskReader();
  if (!mask.ReadSoftMask(out.width, out.height) || mask.Width != out.width || mask.Height != out.height) return;
  out.soft_mask = mask.Rows();
  RemoveMatte(family, out);
}

void CImportedImageSource::RemoveMatte(int family, ras::TDecodedImage& out) const {
  const CImportedValue smask = m_Dict.Get("/SMask");
  const CImportedColorSpace& space = m_Colors.Space;
  if (!smask.IsStream() || !out.rows || (!out.has_alpha && !out.soft_mask) || space.Kind() == esIndexed) return;
  std::vector<float> matte = smask.Get("/Matte").Numbers(kMaxColorComps);
  const std::int32_t n = space.Components();
  if (matte.empty() || n <= 0 || n > kMaxColorComps) return;
  // A /Matte of the wrong length counts by its first components, missing
  // ones as 0, as other readers take it.
  matte.resize(static_cast<std::size_t>(n), 0.0f);
  const std::uint32_t channels = out.channels;
  if (channels != FamilyChannels(family)) return;
  std::uint8_t m[4] = {0, 0, 0, 0};
  UnpackDevice(family, space.ToDevice(matte.data(), family), m);
  // The mask's alpha comes with the pixels or as rows of its own.
  const std::uint32_t step = out.has_alpha ? channels + 1 : channels;
  // The stored colour is m + alpha (c - m): c = m + (stored - m) / alpha.
  for (std::uint32_t y = 0; y < out.height; ++y) {
    auto* row = const_cast<std::uint8_t*>(out.rows[y]);
    const std::uint8_t* alphaRow = out.has_alpha ? nullptr : out.soft_mask[y];
    if (!row || (!out.has_alpha && !alphaRow)) continue;
    for (std::uint32_t x = 0; x < out.width; ++x) {
      std::uint8_t* p = row + std::size_t(x) * step;
      const int a = out.has_alpha ? p[channels] : alphaRow[x];
      if (a == 0 || a == 255) continue;
      for (std::uint32_t c = 0; c < channels; ++c) {
        const int v = m[c] + ((int(p[c]) - m[c]) * 255 + (p[c] >= m[c] ? a / 2 : -a / 2)) / a;
        p[c] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
}

// Spaces whose samples no reader converter knows (Lab, DeviceN of several
// inks): the samples are decoded whole and converted colour by colour, at
// most at the destination size.
bool CImportedImageSource::DecodeConverted(int family, std::uint32_t w, std::uint32_t h, std::uint32_t bits,
                                           std::uint32_t destW, std::uint32_t destH, ras::TDecodedImage& out) {
  const std::uint32_t n = static_cast<std::uint32_t>(m_Colors.Space.Components());
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(w) * n * bits + 7) / 8;
  if (rowBytes * h > kMaxImageBytes) {
    Log(m_Context, __LINE__, "The image is too large to render");
    return false;
  }
  DOCDRV::CFilterList chain;
  if (!m_Dict.FilterChain(chain)) return false;
  const std::vector<std::uint8_t>& raw = m_Dict.Stream()->Data();
  DOCDRV::TDecodeBuffer d;
  d.Data = const_cast<std::uint8_t*>(raw.data());
  d.Size = static_cast<std::uint32_t>(raw.size());
  d.Bits = static_cast<std::int32_t>(bits * n);
  d.Width = static_cast<std::int32_t>(w);
  d.Height = static_cast<std::int32_t>(h);
  d.Components = static_cast<std::int32_t>(n);
  bool owned = false, tableOwned = false;
  const std::int32_t rc = DOCDRV::DecodeStream(d, DOCDRV::kDecodeDCTAlways, owned, tableOwned, chain, false);
  if (tableOwned) std::free(d.ColorTable);
  struct TFree {
    std::uint8_t* p;
    bool owned;
    ~TFree() {
      if (owned) std::free(p);
    }
  } keep{d.Data, owned};
  if (rc < 0 || d.StopCode != 0 || d.Components != static_cast<std::int32_t>(n)) {
    Log(m_Context, __LINE__, "The image cannot be decoded for rendering");
    return false;
  }
  return m_Colors.Convert(m_Context, family, d.Data, d.Size, w, h, bits, destW, destH, out);
}

} // namespace

bool HasOwnSoftMask(const TContentImage& image) {
  if (image.Inline || !image.Resource) return false;
  if (auto* engine = dynamic_cast<CPDFImage*>(image.Resource))
    if (!(engine->Flags & DOCDRV::imfImported)) return engine->SoftMask != nullptr;
  return CImportedValue::Of(image.Resource).Get("/SMask").IsStream();
}

std::unique_ptr<ras::IImageSource> MakeImageSource(const TContentImage& image, const TImageDecodeContext& context) {
  if (image.Inline) return std::make_unique<CInlineImageSource>(image, context);
  if (auto* engine = dynamic_cast<CPDFImage*>(image.Resource)) {
    if (!(engine->Flags & DOCDRV::imfImported)) return std::make_unique<CEngineImageSource>(*engine, context);
  }
  const CImportedValue dict = CImportedValue::Of(image.Resource);
  if (dict.IsStream()) return std::make_unique<CImportedImageSource>(dict, context);
  Log(context, __LINE__, "The image object cannot be rendered");
  return nullptr;
}

} // namespace Tarvoni

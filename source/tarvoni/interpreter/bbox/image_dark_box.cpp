#include "tarvoni/interpreter/bbox/image_dark_box.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/document/imported_value.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/interpreter/content_resources.h"
#include "tarvoni/render/imported_color_space.h"

namespace Tarvoni {

namespace {

constexpr int kDarkest = 252;  // gray values at most this count as marks

// Samples laid out in rows: the layout the gray value of a pixel is read by.
struct TSamples {
  const std::uint8_t* Bytes = nullptr;
  std::size_t Size = 0;
  std::int32_t Width = 0, Height = 0, Bpc = 0, Components = 0;
  std::size_t Stride = 0;
  bool Inverted = false;  // 1-component images: Decode [1 0] or min-is-white
  bool Mask = false;      // stencil mask: sample 0 paints
  // Samples of a space other than the device spaces: converted through it.
  const CImportedColorSpace* Space = nullptr;
  std::vector<float> Decode;  // two values a component; empty: the space's default
  std::vector<int> Grays;     // one-component spaces: the gray value of each sample value
};

std::uint32_t Sample(const std::uint8_t* row, std::int32_t index, std::int32_t bpc) {
  switch (bpc) {
    case 8: return row[index];
    case 16: return row[2 * index];  // the high byte
    default: {
      const std::size_t bit = static_cast<std::size_t>(index) * static_cast<std::size_t>(bpc);
      const std::uint32_t byte = row[bit / 8];
      const std::uint32_t shift = 8 - static_cast<std::uint32_t>(bpc) - static_cast<std::uint32_t>(bit % 8);
      return (byte >> shift) & ((1u << bpc) - 1);
    }
  }
}

// The largest value Sample gives at that depth.
std::uint32_t MaxSample(std::int32_t bpc) { return bpc >= 8 ? 255u : (1u << bpc) - 1; }

// The sample scaled to 0..255.
int Scaled(std::uint32_t value, std::int32_t bpc) {
  if (bpc >= 8) return static_cast<int>(value);
  return static_cast<int>(value * 255 / MaxSample(bpc));
}

// The gray value 0..255 of device components 0..255.
int GrayOf(const int* c, std::int32_t n) {
  if (n == 1) return c[0];
  if (n == 3) return (30 * c[0] + 59 * c[1] + 11 * c[2]) / 100;
  return 255 - std::min(255, (30 * c[0] + 59 * c[1] + 11 * c[2]) / 100 + c[3]);
}

int GrayOf(const TColorValue& color) {
  const std::int32_t n = color.Kind == esDeviceGray ? 1 : color.Kind == esDeviceCMYK ? 4 : 3;
  int c[4] = {0, 0, 0, 0};
  for (std::int32_t i = 0; i < n; ++i)
    c[i] = static_cast<int>(std::clamp(color.Comps[i], 0.0f, 1.0f) * 255.0f + 0.5f);
  return GrayOf(c, n);
}

// The gray value of samples of a space other than the device spaces.
int ConvertedGray(const TSamples& s, const std::uint32_t* samples) {
  float values[kMaxColorComps] = {};
  const float top = static_cast<float>(MaxSample(s.Bpc));
  for (std::int32_t i = 0; i < s.Components && i < kMaxColorComps; ++i) {
    const float t = static_cast<float>(samples[i]) / top;
    float low = 0, high = 1;
    if (s.Decode.size() >= 2 * static_cast<std::size_t>(s.Components)) {
      low = s.Decode[2 * static_cast<std::size_t>(i)], high = s.Decode[2 * static_cast<std::size_t>(i) + 1];
    } else if (s.Space->Kind() == esIndexed) {
      low = 0, high = top;  // the sample is the index
    } else {
      s.Space->DefaultDecode(i, low, high);
    }
    values[i] = low + t * (high - low);
  }
  TColorValue color;
  s.Space->DeviceColor(values, color);
  return GrayOf(color);
}

bool IsDark(const TSamples& s, const std::uint8_t* row, std::int32_t x) {
  if (s.Mask) return (Sample(row, x, 1) == 0) != s.Inverted;
  const std::int32_t n = s.Components;
  if (!s.Grays.empty()) return s.Grays[Sample(row, x, s.Bpc)] <= kDarkest;
  if (s.Space) {
    std::uint32_t samples[kMaxColorComps] = {};
    for (std::int32_t i = 0; i < n; ++i) samples[i] = Sample(row, x * n + i, s.Bpc);
    return ConvertedGray(s, samples) <= kDarkest;
  }
  int c[4] = {0, 0, 0, 0};
  for (std::int32_t i = 0; i < n; ++i) c[i] = Scaled(Sample(row, x * n + i, s.Bpc), s.Bpc);
  if (n == 1 && s.Inverted) c[0] = 255 - c[0];
  return GrayOf(c, n) <= kDarkest;
}

bool Usable(TSamples& s) {
  if (s.Width <= 0 || s.Height <= 0 || !s.Bytes) return false;
  if (s.Mask) s.Bpc = 1, s.Components = 1, s.Space = nullptr;
  if (s.Space) {
    if (s.Components != s.Space->Components() || s.Components < 1 || s.Components > kMaxColorComps) return false;
  } else if (s.Components != 1 && s.Components != 3 && s.Components != 4) {
    return false;
  }
  if (s.Bpc != 1 && s.Bpc != 2 && s.Bpc != 4 && s.Bpc != 8 && s.Bpc != 16) return false;
  const std::size_t bits = static_cast<std::size_t>(s.Width) * static_cast<std::size_t>(s.Components) *
                           static_cast<std::size_t>(s.Bpc);
  if (s.Stride == 0) s.Stride = (bits + 7) / 8;
  if (s.Stride < (bits + 7) / 8) return false;
  // Short data is not guessed at: the whole image counts.
  if (s.Stride * static_cast<std::size_t>(s.Height) > s.Size) return false;
  if (s.Space && s.Components == 1) {
    // Every sample value of one component converted once.
    const std::uint32_t top = MaxSample(s.Bpc);
    s.Grays.resize(top + 1);
    for (std::uint32_t v = 0; v <= top; ++v) s.Grays[v] = ConvertedGray(s, &v);
  }
  return true;
}

TDarkBoxResult Measure(TSamples& s, TPixelBox& box) {
  if (!Usable(s)) return TDarkBoxResult::Unreadable;
  box = TPixelBox{s.Width, s.Height, s.Width, s.Height, -1, -1};
  for (std::int32_t y = 0; y < s.Height; ++y) {
    const std::uint8_t* row = s.Bytes + static_cast<std::size_t>(y) * s.Stride;
    for (std::int32_t x = 0; x < s.Width; ++x) {
      if (!IsDark(s, row, x)) continue;
      box.x1 = std::min(box.x1, x), box.x2 = std::max(box.x2, x);
      box.y1 = std::min(box.y1, y), box.y2 = std::max(box.y2, y);
    }
  }
  return box.Empty() ? TDarkBoxResult::NoneDark : TDarkBoxResult::Found;
}

bool InvertedByDecode(const std::vector<float>& decode) { return decode.size() >= 2 && decode[0] > decode[1]; }

// Samples of a space read from the image: device samples are read as they
// are (a one-component Decode [1 0] turns them round), others through the
// space and the image's Decode array.
void TakeSpace(TSamples& s, const CImportedColorSpace* space, const std::vector<float>& decode) {
  s.Inverted = InvertedByDecode(decode);
  if (!space) return;
  s.Components = space->Components();
  const bool plainDecode = decode.empty() || (s.Components == 1 && decode.size() == 2 &&
                                              ((decode[0] == 0 && decode[1] == 1) || (decode[0] == 1 && decode[1] == 0)));
  if (space->DeviceKind() >= 0 && plainDecode) return;
  s.Space = space;
  s.Decode = decode;
}

// Images of the document (made by the engine or taken over from input
// files): decoded through the image record, converted to gray where the
// record can convert the layout, else read as the device samples it holds.
TDarkBoxResult MeasureRecord(CPDFImage& image, bool mask, TPixelBox& box, std::int32_t& error) {
  TPDFImage record{};
  // Stencil masks stay one bit: their set bits do not paint.
  std::int32_t rc = mask ? -1 : image.GetImageInfo(record, pfDecomprAllImages | pfConvImagesToGray);
  if (rc < 0) {
    // Layouts the gray conversion does not take (such as one bit of each
    // of three components) are read as they are decoded.
    record = TPDFImage{};
    rc = image.GetImageInfo(record, pfDecomprAllImages);
  }
  if (rc < 0) {
    image.FreeWorkingRecord();
    error = rc;
    return TDarkBoxResult::Failed;
  }
  TSamples s;
  s.Mask = mask;
  const bool deviceSamples = record.ColorSpace >= esDeviceRGB && record.ColorSpace <= esDeviceGray;
  const bool readable = record.Filter == 0 && record.ScanLineLength >= 0 && (mask || (deviceSamples && !record.ColorTable));
  if (readable) {
    s.Bytes = static_cast<const std::uint8_t*>(record.Buffer), s.Size = record.BufSize;
    // The samples are of the device model the record names (NumComponents
    // stays the image's own space's count after a conversion).
    const std::int32_t components =
        mask ? 1 : record.ColorSpace == esDeviceCMYK ? 4 : record.ColorSpace == esDeviceGray ? 1 : 3;
    s.Width = record.Width, s.Height = record.Height, s.Components = components;
    s.Bpc = record.BitsPerPixel / components;
    s.Stride = record.ScanLineLength > 0 ? static_cast<std::size_t>(record.ScanLineLength) : 0;
    s.Inverted = record.MinIsWhite != 0;
  }
  // Data of a filter no decoder here reads is left encoded, palettes and
  // other spaces the record keeps are not read here: the whole image counts.
  const TDarkBoxResult result = readable ? Measure(s, box) : TDarkBoxResult::Unreadable;
  image.FreeWorkingRecord();
  return result;
}

} // namespace

TDarkBoxResult DarkPixelBox(const TContentImage& image, const CImportedColorSpace* space, TPixelBox& box,
                            std::int32_t& error) {
  TSamples s;
  s.Width = image.Width, s.Height = image.Height, s.Bpc = image.BitsPerComponent, s.Components = image.Components;
  s.Mask = image.ImageMask;
  if (image.Inline) {
    if (image.Undecoded) return TDarkBoxResult::Unreadable;
    TakeSpace(s, s.Mask ? nullptr : space, image.Decode);
    s.Bytes = image.Data.data(), s.Size = image.Data.size();
    return Measure(s, box);
  }
  if (auto* documentImage = dynamic_cast<CPDFImage*>(image.Resource))
    return MeasureRecord(*documentImage, image.ImageMask, box, error);
  // Copies of image dictionaries: read through the dictionary.
  const CImportedValue value = CImportedValue::Of(image.Resource);
  if (!value.IsStream()) return TDarkBoxResult::Unreadable;
  s.Width = ResourceInt(value.Get("/Width", "/W").Number(0), 0);
  s.Height = ResourceInt(value.Get("/Height", "/H").Number(0), 0);
  s.Mask = value.Get("/ImageMask", "/IM").Bool(false);
  s.Bpc = ResourceInt(value.Get("/BitsPerComponent", "/BPC").Number(s.Mask ? 1 : 0), s.Mask ? 1 : 0);
  if (!s.Mask) {
    if (!space) return TDarkBoxResult::Unreadable;
    TakeSpace(s, space, value.Get("/Decode", "/D").Numbers(64));
  } else {
    s.Inverted = InvertedByDecode(value.Get("/Decode", "/D").Numbers(2));
  }
  // Data the filters left encoded (such as JPEG 2000) cannot be measured.
  DOCDRV::CFilterList chain;
  if (!value.FilterChain(chain) || chain.HasFilter(DOCDRV::dfJPXDecode)) return TDarkBoxResult::Unreadable;
  std::vector<std::uint8_t> data;
  if (!value.DecodedData(data)) return TDarkBoxResult::Unreadable;
  s.Bytes = data.data(), s.Size = data.size();
  return Measure(s, box);
}

} // namespace Tarvoni

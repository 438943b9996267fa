#include "tarvoni/interpreter/bbox/image_dark_box.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "tarvoni/document/imported_value.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/interpreter/content_resources.h"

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

// The sample scaled to 0..255.
int Scaled(std::uint32_t value, std::int32_t bpc) {
  if (bpc >= 8) return static_cast<int>(value);
  return static_cast<int>(value * 255 / ((1u << bpc) - 1));
}

bool IsDark(const TSamples& s, const std::uint8_t* row, std::int32_t x) {
  if (s.Mask) return (Sample(row, x, 1) == 0) != s.Inverted;
  const std::int32_t n = s.Components;
  int c[4] = {0, 0, 0, 0};
  for (std::int32_t i = 0; i < n; ++i) c[i] = Scaled(Sample(row, x * n + i, s.Bpc), s.Bpc);
  int gray = 0;
  if (n == 1) gray = s.Inverted ? 255 - c[0] : c[0];
  else if (n == 3) gray = (30 * c[0] + 59 * c[1] + 11 * c[2]) / 100;
  else gray = 255 - std::min(255, (30 * c[0] + 59 * c[1] + 11 * c[2]) / 100 + c[3]);
  return gray <= kDarkest;
}

bool Usable(TSamples& s) {
  if (s.Width <= 0 || s.Height <= 0 || !s.Bytes) return false;
  if (s.Mask) s.Bpc = 1, s.Components = 1;
  if (s.Components != 1 && s.Components != 3 && s.Components != 4) return false;
  if (s.Bpc != 1 && s.Bpc != 2 && s.Bpc != 4 && s.Bpc != 8 && s.Bpc != 16) return false;
  const std::size_t bits = static_cast<std::size_t>(s.Width) * static_cast<std::size_t>(s.Components) *
                           static_cast<std::size_t>(s.Bpc);
  if (s.Stride == 0) s.Stride = (bits + 7) / 8;
  if (s.Stride < (bits + 7) / 8) return false;
  // Short data is not guessed at: the whole image counts.
  return s.Stride * static_cast<std::size_t>(s.Height) <= s.Size;
}

TDarkBoxResult Measure(const TSamples& s, TPixelBox& box) {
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

bool InvertedByDecode(const TContentImage& image) {
  return image.Decode.size() >= 2 && image.Decode[0] > image.Decode[1];
}

} // namespace

TDarkBoxResult DarkPixelBox(const TContentImage& image, TPixelBox& box) {
  TSamples s;
  s.Width = image.Width, s.Height = image.Height, s.Bpc = image.BitsPerComponent, s.Components = image.Components;
  s.Mask = image.ImageMask;
  s.Inverted = InvertedByDecode(image);
  if (image.Inline) {
    if (image.Undecoded) return TDarkBoxResult::Unreadable;
    s.Bytes = image.Data.data(), s.Size = image.Data.size();
    return Usable(s) ? Measure(s, box) : TDarkBoxResult::Unreadable;
  }
  auto* engineImage = dynamic_cast<CPDFImage*>(image.Resource);
  // Images taken over from input files are read through their dictionary below.
  if (engineImage && !engineImage->IsImported()) {
    TPDFImage record{};
    if (engineImage->GetImageInfo(record, pfDecomprAllImages) < 0 || record.Filter != 0 || record.ColorTable) {
      engineImage->FreeDecoded();
      return TDarkBoxResult::Unreadable;
    }
    s.Bytes = static_cast<const std::uint8_t*>(record.Buffer), s.Size = record.BufSize;
    s.Width = record.Width, s.Height = record.Height, s.Components = record.NumComponents;
    s.Bpc = record.NumComponents > 0 ? record.BitsPerPixel / record.NumComponents : 0;
    s.Stride = record.ScanLineLength > 0 ? static_cast<std::size_t>(record.ScanLineLength) : 0;
    s.Inverted = record.MinIsWhite != 0;
    const TDarkBoxResult result = Usable(s) ? Measure(s, box) : TDarkBoxResult::Unreadable;
    engineImage->FreeDecoded();
    return result;
  }
  const CImportedValue value = CImportedValue::Of(image.Resource);
  if (!value.IsStream()) return TDarkBoxResult::Unreadable;
  // Palette and other named spaces need their tables: the whole image counts.
  s.Width = static_cast<std::int32_t>(value.Get("/Width").Number(0));
  s.Height = static_cast<std::int32_t>(value.Get("/Height").Number(0));
  s.Mask = value.Get("/ImageMask").Bool(false);
  s.Bpc = static_cast<std::int32_t>(value.Get("/BitsPerComponent").Number(s.Mask ? 1 : 0));
  const CImportedValue decode = value.Get("/Decode");
  s.Inverted = decode.IsArray() && decode.Count() >= 2 && decode.At(0).Number(0) > decode.At(1).Number(1);
  const CImportedValue space = value.Get("/ColorSpace");
  s.Components = space.IsName("/DeviceGray") ? 1 : space.IsName("/DeviceRGB") ? 3 : space.IsName("/DeviceCMYK") ? 4 : 0;
  if (!s.Mask && s.Components == 0) return TDarkBoxResult::Unreadable;
  // Data the filters left encoded (such as JPEG 2000) cannot be measured.
  if (value.Get("/Filter").IsName("/JPXDecode")) return TDarkBoxResult::Unreadable;
  std::vector<std::uint8_t> data;
  if (!value.DecodedData(data)) return TDarkBoxResult::Unreadable;
  s.Bytes = data.data(), s.Size = data.size();
  return Usable(s) ? Measure(s, box) : TDarkBoxResult::Unreadable;
}

} // namespace Tarvoni

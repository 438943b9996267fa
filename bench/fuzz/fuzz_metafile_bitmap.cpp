// libFuzzer target for the bitmaps of metafiles: a random bitmap (info
// header, colour table, bits; embedded JPEG and PNG streams and run-length
// bits included) with random record fields becomes an image object of a
// document in memory, is placed on a page and the document is written.
//
// Layout: a 24-byte head of record fields, then the bitmap.
//   0      operation kind (signed, mostly 0..11)
//   1..3   set-bit colour, 4..6 clear-bit colour
//   7      raster operation (SRCCOPY, SRCAND, SRCINVERT, constant alpha, raw)
//   8      background mode (bit 0), flip after (bit 1), flip while (bit 2),
//          keep polarity (bit 3), transparency (bit 4), JPEG storage (bit 5),
//          no duplicate check (bit 6), crop (bit 7)
//   9      colour-space kind of the image (signed)
//   10     logical palette entries
//   11     resolution
//   12, 13 display width and height (0: none)
//   14..21 crop rectangle (4 signed 16-bit values)
//   22     bitmap drawn twice (bit 0: the duplicate is found)
//   23     reserved
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "image/image_buffer.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/images/pdf_metafile_bitmap.h"

namespace {

std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Bitmaps whose header promises more than 4 million pixels are skipped:
// run-length bits may fill them from a few bytes, valid work but too slow
// for a fuzzer.
bool TooLarge(const std::uint8_t* dib, std::size_t size) {
  if (size < 12) return false;
  const std::uint32_t header = Le32(dib);
  std::uint64_t w, h;
  if (header == 12) {
    w = static_cast<std::uint32_t>(dib[4] | dib[5] << 8);
    h = static_cast<std::uint32_t>(dib[6] | dib[7] << 8);
  } else {
    const std::int32_t sw = static_cast<std::int32_t>(Le32(dib + 4));
    const std::int32_t sh = static_cast<std::int32_t>(Le32(dib + 8));
    w = sw < 0 ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(sw)) : static_cast<std::uint64_t>(sw);
    h = sh < 0 ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(sh)) : static_cast<std::uint64_t>(sh);
  }
  return w * h > (4u << 20);
}

std::uint8_t g_Logical[256 * 4];

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 24 || size > (1u << 20)) return 0;
  const std::uint8_t* head = data;
  const std::uint8_t* dib = data + 24;
  const std::size_t dibSize = size - 24;
  if (TooLarge(dib, dibSize)) return 0;
  for (std::size_t i = 0; i < sizeof(g_Logical); ++i) g_Logical[i] = static_cast<std::uint8_t>(i * 37 + (i >> 2));

  Tarvoni::TMetafileBitmap b;
  b.OpKind = static_cast<std::int8_t>(head[0]);
  if (b.OpKind >= 0) b.OpKind %= 14;
  b.SetBitColor = static_cast<std::uint32_t>(head[1] | head[2] << 8 | head[3] << 16);
  b.ClearBitColor = static_cast<std::uint32_t>(head[4] | head[5] << 8 | head[6] << 16);
  switch (head[7] & 7) {
    case 0: b.RasterOp = Tarvoni::kRopSrcCopy; break;
    case 1: b.RasterOp = Tarvoni::kRopSrcAnd; break;
    case 2: b.RasterOp = Tarvoni::kRopSrcInvert; break;
    case 3: b.RasterOp = 1u << 24 | static_cast<std::uint32_t>(head[23]) << 16; break;  // constant alpha
    default: b.RasterOp = static_cast<std::uint32_t>(head[7]) << 16 | head[23] << 8 | head[22]; break;
  }
  const std::uint8_t flags = head[8];
  b.BkMode = flags & 1;
  b.FlipAfterRead = (flags >> 1) & 1;
  b.FlipWhileRead = (flags >> 2) & 1;
  b.KeepPolarity = (flags >> 3) & 1;
  b.Bitmap = dibSize ? dib : nullptr;
  b.BitmapSize = static_cast<std::uint32_t>(dibSize);
  if (head[10]) {
    b.DecoderValue1 = g_Logical;
    b.DecoderValue2 = head[10];
  }
  if (head[12]) b.DisplayWidth = head[12] * 0.75;
  if (head[13]) b.DisplayHeight = head[13] * 1.5;
  const std::int32_t kind = static_cast<std::int8_t>(head[9]) % 4;
  const float resolution = head[11] ? static_cast<float>(head[11]) * 2.0f : 72.0f;
  DOCDRV::TIntRect crop;
  auto s16 = [&](int i) { return static_cast<std::int32_t>(static_cast<std::int16_t>(head[i] | head[i + 1] << 8)); };
  crop.X1 = s16(14);
  crop.Y1 = s16(16);
  crop.X2 = s16(18);
  crop.Y2 = s16(20);

  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  if (!pdf) return 0;
  Tarvoni::CreateNewPDFA(pdf, nullptr);
  Tarvoni::SetCompressionFilter(pdf, (flags & 0x20) ? 1 : 0);
  Tarvoni::SetUseTransparency(pdf, (flags & 0x10) != 0);
  if (flags & 0x40) Tarvoni::SetGStateFlags(pdf, Tarvoni::gfNoImageDuplCheck, false);
  Tarvoni::Append(pdf);
  auto& engine = *static_cast<Tarvoni::CPDF*>(pdf);
  std::int32_t error = 0;
  const int times = (head[22] & 1) ? 2 : 1;
  for (int i = 0; i < times; ++i) {
    Tarvoni::CPDFImage* image = engine.MetafileBitmapImage(b, resolution, kind, (flags & 0x80) ? &crop : nullptr, error);
    if (image) Tarvoni::PlaceImage(pdf, image->GetHandle(), 10, 10, 100, 0);
  }
  Tarvoni::EndPage(pdf);
  Tarvoni::CloseFile(pdf);
  Tarvoni::DeletePDF(pdf);
  return 0;
}

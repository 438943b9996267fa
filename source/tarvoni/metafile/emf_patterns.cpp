// Brushes and pens that paint with a pattern. A hatched brush becomes one
// of the engine's standard hatch patterns in the brush colour (over the
// background colour in the opaque background mode); a bitmap brush becomes
// a tiling pattern whose cell is the bitmap, one pixel of the metafile's
// device a pixel of the cell, anchored at the device's origin as GDI
// anchors brushes. Each pattern is made once per document: a conversion
// finds its own patterns again by their paint and colours, later
// conversions find them in the engine's caches by what they hold.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_stream.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_md5.h"
#include "tarvoni/api/pdf_graphics_types.h"
#include "tarvoni/content/pdf_content_writer.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_pattern.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/images/pdf_metafile_bitmap.h"
#include "tarvoni/metafile/emf_converter.h"
#include "tarvoni/metafile/emf_records.h"

namespace Tarvoni {

namespace {

constexpr std::uint32_t kNoColor = 0xFFFFFFF1u;  // no background behind the hatch
constexpr double kHatchLineWidth = 0.5;
// Brush styles of LOGBRUSH and of extended pens.
constexpr std::uint32_t bsHatched = 2, bsPattern = 3, bsDibPatternPt = 6, bsMonoPattern = 9;
// A pattern cell larger than this many pixels is not made (GDI brushes are
// small tiles; a huge one is damaged data or a bitmap better drawn once).
constexpr std::uint64_t kMaxCellPixels = 1u << 22;

} // namespace

void CEMF::SetPatternBrush(CEMFRecordReader& r, bool mono) {
  Debug("SetPatternBrush32");
  m_DC.DCFlags &= ~dcNullBrush;
  m_DC.BrushPattern = {};
  if (m_Flags & mfNoBmpPatterns) {
    Debug("Bitmap patterns are disabled!");
    return;
  }
  // EMR_CREATEMONOBRUSH and EMR_CREATEDIBPATTERNBRUSHPT: index, usage, then
  // the offsets and sizes of the bitmap info and the bits.
  if (r.Size() < 32) return;
  TEMFPaintPattern p;
  if (!BitmapPaint(r, 16, p)) return;
  p.Mono = mono;
  m_DC.BrushPattern = p;
}

bool CEMF::BitmapPaint(CEMFRecordReader& r, std::uint32_t at, TEMFPaintPattern& p) const {
  p.Record = r.Data();
  p.RecordSize = r.Size();
  p.OffBmi = r.U32(at);
  p.CbBmi = r.U32(at + 4);
  p.OffBits = r.U32(at + 8);
  p.CbBits = r.U32(at + 12);
  if (p.CbBmi < 40 || p.CbBits == 0 || !r.Fits(p.OffBmi, p.CbBmi, 1) || !r.Fits(p.OffBits, p.CbBits, 1)) {
    p = {};
    return false;
  }
  const std::uint64_t w = static_cast<std::uint64_t>(std::llabs(static_cast<std::int64_t>(r.I32(p.OffBmi + 4))));
  const std::uint64_t h = static_cast<std::uint64_t>(std::llabs(static_cast<std::int64_t>(r.I32(p.OffBmi + 8))));
  if (w == 0 || h == 0 || w * h > kMaxCellPixels) {
    p = {};
    return false;
  }
  return true;
}

void CEMF::SetPenBrush(CEMFRecordReader& r, std::uint32_t brushStyle, std::uint32_t hatch) {
  m_DC.PenPattern = {};
  if (brushStyle == bsHatched) {
    if (hatch <= 5 && !(m_Flags & mfNoStdPatterns)) m_DC.PenPattern.Hatch = static_cast<std::int32_t>(hatch) + 1;
    return;
  }
  if (brushStyle < bsPattern || brushStyle > bsMonoPattern || (m_Flags & mfNoBmpPatterns)) return;
  // EMR_EXTCREATEPEN keeps the brush's bitmap info and bits like a pattern
  // brush record, from offset 12 on.
  TEMFPaintPattern p;
  if (!BitmapPaint(r, 12, p)) return;
  p.Mono = brushStyle == bsPattern && r.U16(p.OffBmi + 14) == 1;
  m_DC.PenPattern = p;
}

DOCDRV::CBaseResource* CEMF::PaintPattern(const TEMFPaintPattern& paint, std::uint32_t color) {
  if (!m_PDF || !m_PDF->OpenTarget() || !paint.Any()) return nullptr;
  TPatternKey key;
  key.Hatch = paint.Hatch;
  key.Record = paint.Record;
  if (paint.Hatch) {
    key.Color1 = color & 0xFFFFFF;
    key.Color2 = (m_DC.DCFlags & dcOpaqueBk) && !(m_DC.DCFlags & dcNullBrush) ? m_DC.BkColor & 0xFFFFFF : kNoColor;
  } else if (paint.Mono) {
    key.Color1 = m_DC.BkColor & 0xFFFFFF;
    key.Color2 = m_DC.TextColor & 0xFFFFFF;
  }
  auto found = m_PatternCache.find(key);
  DOCDRV::CBaseResource* pattern = nullptr;
  if (found != m_PatternCache.end()) {
    pattern = found->second;
  } else {
    pattern = paint.Hatch ? HatchPattern(paint.Hatch - 1, key.Color1, key.Color2) : BitmapPattern(paint);
    // A pattern that cannot be made is not tried again: the colour stands in.
    m_PatternCache[key] = pattern;
  }
  if (!pattern) return nullptr;
  if (m_PDF->OpenTarget()->Resources().AddResource(pattern) < 0) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  return pattern;
}

DOCDRV::CBaseResource* CEMF::HatchPattern(std::int32_t style, std::uint32_t line, std::uint32_t back) {
  // Straight hatches are spaced by the pattern distance; diagonal ones are
  // drawn twice as far apart along x, which half the distance makes even.
  const bool diagonal = style == spRDiagonal || style == spLDiagonal || style == spDiaCross;
  const double distance = diagonal ? m_PatternDistance / 2 : m_PatternDistance;
  // The colours in the device space of the output's colour model, as
  // every other colour of the converter.
  static const std::int32_t kSpaces[3] = {esDeviceRGB, esDeviceCMYK, esDeviceGray};
  const std::int32_t model = m_ColorModel >= 0 && m_ColorModel <= 2 ? m_ColorModel : 0;
  const std::uint32_t lineColor = m_OutState.ConvertColor(line);
  const std::uint32_t backColor = back == kNoColor ? kNoColor : m_OutState.ConvertColor(back);
  // A hatch an earlier conversion of the document made is painted again.
  const CEMFResourceCache::TKey key{style, lineColor, backColor, kSpaces[model], distance};
  CEMFResourceCache& made = m_PDF->MetafileHatchPatterns();
  if (DOCDRV::CBaseResource* pattern = made.Find(key)) return pattern;
  const std::int32_t handle =
      m_PDF->CreateStdPatternIn(kSpaces[model], style, kHatchLineWidth, distance, lineColor, backColor);
  if (handle < 0) return nullptr;
  DOCDRV::CBaseResource* pattern = m_PDF->Doc().Patterns.At(handle);
  made.Add(key, pattern);
  return pattern;
}

DOCDRV::CBaseResource* CEMF::BitmapPattern(const TEMFPaintPattern& paint) {
  CEMFRecordReader r(paint.Record, paint.RecordSize);
  std::vector<std::uint8_t> joined;
  const std::uint8_t* bitmap = nullptr;
  std::uint32_t size = 0;
  std::int32_t width = 0, height = 0;
  // A bitmap the record cannot hold leaves the brush its colour; it does
  // not end the conversion.
  const std::int32_t error = m_Error;
  const bool ok = BitmapBlock(r, paint.OffBmi, paint.CbBmi, paint.OffBits, paint.CbBits, joined, bitmap, size, width,
                              height);
  m_Error = error;
  if (!ok) return nullptr;
  // The cell is the bitmap in device pixels, rows downwards from the
  // device's origin; the pattern matrix takes device pixels to the page.
  // A cell of whole page units without a matrix would start its tiles at
  // the page's corner instead: the same picture would show other tile
  // colours at the same point depending on where it stands on the page,
  // and the rounded cells would drift against the drawing.
  double cell[6];
  Multiply(m_BaseMatrix, m_OuterMatrix, cell);
  // Set bits of a monochrome brush in the background colour, clear bits in
  // the text colour; other bitmaps in the colours of their own table.
  return ImageTilePattern(paint.Mono ? 11 : 0, kRopSrcCopy, bitmap, size, std::fabs(static_cast<double>(width)),
                          std::fabs(static_cast<double>(height)), false, false, cell);
}

DOCDRV::CBaseResource* CEMF::ImageTilePattern(std::int32_t kind, std::uint32_t rop, const std::uint8_t* bitmap,
                                              std::uint32_t size, double w, double h, bool flipX,
                                              bool flipY, const double* matrix) {
  for (int i = 0; i < 6; ++i)
    if (!std::isfinite(matrix[i])) return nullptr;
  if (std::fabs(matrix[0] * matrix[3] - matrix[1] * matrix[2]) < 1e-12 || !(w > 0) || !(h > 0)) return nullptr;
  // A pattern an earlier conversion of the document made with the same
  // cell, colours and place is painted again.
  const CEMFDigestCache::TKey key = TilePatternKey(kind, rop, bitmap, size, w, h, flipX, flipY, matrix);
  CEMFDigestCache& made = m_PDF->MetafileBitmapPatterns();
  if (DOCDRV::CBaseResource* pattern = made.Find(key)) return pattern;
  const std::int32_t handle = m_PDF->BeginPattern(ptColored, ttNoDistortion, flipX ? 2 * w : w, flipY ? 2 * h : h);
  if (handle < 0) return nullptr;
  CPDFImage* image = BitmapImage(kind, rop, bitmap, size, nullptr, false, 0, nullptr, true);
  if (image) {
    if (CContentWriter* writer = m_PDF->DrawingTarget())
      if (DOCDRV::CStream* out = writer->Output()) {
        // The bitmap's first row at the top of the cell (y = 0); mirrored
        // copies beside and below it.
        for (int ix = 0; ix <= (flipX ? 1 : 0); ++ix)
          for (int iy = 0; iy <= (flipY ? 1 : 0); ++iy)
            out->Printf("q %f 0 0 %f %f %f cm\n%n Do Q\n", ix ? -w : w, iy ? h : -h, ix ? 2 * w : 0.0, h,
                        image->GetName());
      }
  }
  if (m_PDF->EndPattern() < 0) return nullptr;
  CPDFPattern* pattern = m_PDF->Doc().Patterns.At(handle);
  if (!pattern || !image) return nullptr;
  pattern->SetMatrix(matrix);
  made.Add(key, pattern);
  return pattern;
}

CEMFDigestCache::TKey CEMF::TilePatternKey(std::int32_t kind, std::uint32_t rop, const std::uint8_t* bitmap,
                                           std::uint32_t size, double w, double h, bool flipX, bool flipY,
                                           const double* matrix) const {
  // Everything the cell's image and the pattern depend on: how the bitmap
  // is drawn (kind, raster operation, the device context's colours and
  // background mode, the colour model), the cell's size and mirroring and
  // the matrix that places it; then the digest of the bitmap itself.
  std::vector<std::uint8_t> bytes;
  const auto add = [&bytes](const auto& value) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof(value));
  };
  add(kind);
  add(rop);
  add(m_DC.BkColor);
  add(m_DC.TextColor);
  add(static_cast<std::uint32_t>(m_DC.DCFlags & dcOpaqueBk));
  add(m_ColorModel);
  add(w);
  add(h);
  add(static_cast<std::uint8_t>((flipX ? 1 : 0) | (flipY ? 2 : 0)));
  for (int i = 0; i < 6; ++i) add(matrix[i]);
  add(size);
  std::uint8_t digest[16];
  EngineMD5(bitmap, size, digest);
  bytes.insert(bytes.end(), digest, digest + 16);
  CEMFDigestCache::TKey key;
  EngineMD5(bytes.data(), bytes.size(), key.data());
  return key;
}

} // namespace Tarvoni

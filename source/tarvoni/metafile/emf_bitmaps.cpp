// Bitmap records of the metafile converter: BitBlt, StretchBlt,
// SetDIBitsToDevice and StretchDIBits become image objects of the document
// placed on the destination rectangle; pattern-only blits fill it.
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/drv_stream.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/images/pdf_metafile_bitmap.h"
#include "tarvoni/metafile/emf_converter.h"
#include "tarvoni/metafile/emf_records.h"

namespace Tarvoni {

namespace {

constexpr std::uint32_t kRopPatCopy = 0xF00021, kRopBlackness = 0x000042, kRopWhiteness = 0xFF0062;
// Bitmaps larger than this many pixels are refused before anything is
// decoded or allocated.
constexpr std::uint64_t kMaxPixels = 1ull << 28;

struct TBlit {
  double x = 0, y = 0, w = 0, h = 0;  // destination in logical units
  std::uint32_t rop = 0xCC0020;
  std::uint32_t offBmi = 0, cbBmi = 0, offBits = 0, cbBits = 0;
};

// The fields of the four bitmap records; false when the record is too short.
bool ReadBlit(CEMFRecordReader& r, std::uint32_t type, TBlit& b) {
  switch (type) {
    case emrBitBlt:
    case emrStretchBlt:
      if (r.Size() < (type == emrStretchBlt ? 108u : 100u)) return false;
      b = {static_cast<double>(r.I32(24)), static_cast<double>(r.I32(28)), static_cast<double>(r.I32(32)),
           static_cast<double>(r.I32(36)), r.U32(40), r.U32(84), r.U32(88), r.U32(92), r.U32(96)};
      return true;
    case emrStretchDIBits:
      if (r.Size() < 80) return false;
      b = {static_cast<double>(r.I32(24)), static_cast<double>(r.I32(28)), static_cast<double>(r.I32(72)),
           static_cast<double>(r.I32(76)), r.U32(68), r.U32(48), r.U32(52), r.U32(56), r.U32(60)};
      return true;
    case emrSetDIBitsToDevice:
      if (r.Size() < 76) return false;
      b = {static_cast<double>(r.I32(24)), static_cast<double>(r.I32(28)), static_cast<double>(r.I32(40)),
           static_cast<double>(r.I32(44)), 0xCC0020, r.U32(48), r.U32(52), r.U32(56), r.U32(60)};
      return true;
    default: return false;
  }
}

} // namespace

void CEMF::StretchDIBits(CEMFRecordReader& r, std::uint32_t type) {
  static constexpr const char* kNames[] = {"BitBlt32", "StretchBlt32", "", "", "SetDIBitsToDevice32",
                                           "StretchDIBits32"};
  Debug(kNames[type - emrBitBlt]);
  TBlit b;
  if (!ReadBlit(r, type, b) || m_OutState.InBracket()) return;
  m_OutState.FlushFigure();
  if (b.cbBmi == 0) {
    // No source bitmap: the brush, black or white paints the rectangle.
    if (b.rop != kRopPatCopy && b.rop != kRopBlackness && b.rop != kRopWhiteness) return;
    const std::uint32_t keptColor = m_DC.BrushColor, keptFlags = m_DC.DCFlags;
    const std::int32_t keptHatch = m_DC.BrushHatch;
    if (b.rop != kRopPatCopy) {
      m_DC.BrushColor = b.rop == kRopBlackness ? 0 : 0xFFFFFF;
      m_DC.BrushHatch = 0;
      m_DC.DCFlags &= ~dcNullBrush;
    }
    if (!(m_DC.DCFlags & dcNullBrush)) {
      m_OutState.AddRect(b.x, b.y, b.x + b.w, b.y + b.h);
      m_OutState.FillFigure();
    }
    m_DC.BrushColor = keptColor;
    m_DC.BrushHatch = keptHatch;
    m_DC.DCFlags = keptFlags;
    return;
  }
  if (!r.Fits(b.offBmi, b.cbBmi, 1) || !r.Fits(b.offBits, b.cbBits, 1) || b.cbBmi < 40) {
    m_Error = kRecordTruncated;
    return;
  }
  const std::int32_t width = r.I32(b.offBmi + 4), height = r.I32(b.offBmi + 8);
  const std::uint32_t bitCount = r.U16(b.offBmi + 14), compression = r.U32(b.offBmi + 16);
  const std::uint64_t w = static_cast<std::uint64_t>(std::llabs(width)), h = static_cast<std::uint64_t>(std::llabs(height));
  if (w == 0 || h == 0 || w * h > kMaxPixels) {
    m_Error = kRecordTruncated;
    return;
  }
  // Uncompressed rows must all be there.
  if ((compression == 0 || compression == 3) && bitCount > 0 &&
      ((w * bitCount + 31) / 32) * 4 * h > b.cbBits) {
    m_Error = kRecordTruncated;
    return;
  }
  if (!m_PDF || !m_PDF->OpenTarget()) return;
  // The decoder reads the info header, the colour table and the bits as
  // one block.
  std::vector<std::uint8_t> joined;
  const std::uint8_t* bitmap = r.Data() + b.offBmi;
  std::uint32_t bitmapSize = b.cbBmi + b.cbBits;
  if (b.offBits != b.offBmi + b.cbBmi) {
    joined.assign(r.Data() + b.offBmi, r.Data() + b.offBmi + b.cbBmi);
    joined.insert(joined.end(), r.Data() + b.offBits, r.Data() + b.offBits + b.cbBits);
    bitmap = joined.data();
  }
  static constexpr std::int32_t kOpKinds[] = {2, 6, 0, 0, 4, 7};
  TMetafileBitmap mb;
  mb.OpKind = kOpKinds[type - emrBitBlt];
  mb.SetBitColor = m_DC.BkColor;
  mb.ClearBitColor = m_DC.TextColor;
  mb.RasterOp = b.rop;
  mb.BkMode = (m_DC.DCFlags & dcOpaqueBk) ? 0 : 1;
  mb.Bitmap = bitmap;
  mb.BitmapSize = bitmapSize;
  std::int32_t error = 0;
  CPDFImage* image = m_PDF->MetafileBitmapImage(mb, 72, m_ColorModel, nullptr, error);
  if (!image) {
    if (error < 0) m_Error = error;
    return;
  }
  if (m_PDF->OpenTarget()->Resources().AddResource(image) < 0) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  // The unit square of the image onto the destination rectangle: its top
  // edge at y, its bottom edge at y + h.
  const double* m = m_OutState.Matrix();
  double ox, oy;
  m_OutState.Transform(b.x, b.y + b.h, ox, oy);
  const double cm[6] = {m[0] * b.w, m[1] * b.w, -m[2] * b.h, -m[3] * b.h, ox, oy};
  for (double v : cm)
    if (!std::isfinite(v)) return;
  m_OutState.SaveState();
  if (image->IsImageMask()) m_OutState.WriteFillColor(m_DC.TextColor);
  m_OutState.Stream().Printf("%f %f %f %f %f %f cm\n%n Do\n", cm[0], cm[1], cm[2], cm[3], cm[4], cm[5],
                             image->GetName());
  m_OutState.RestoreState();
}

} // namespace Tarvoni

// Bitmap records of the metafile converter: BitBlt, StretchBlt, MaskBlt,
// PlgBlt, SetDIBitsToDevice, StretchDIBits, AlphaBlend and TransparentBlt
// become image objects of the document placed on their destination; the
// part of the bitmap a record names is cut out, pattern-only blits fill the
// destination rectangle.
#include <cmath>
#include <cstdlib>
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

constexpr std::uint32_t kRopPatCopy = 0xF00021, kRopBlackness = 0x000042, kRopWhiteness = 0xFF0062,
                        kRopKeepDest = 0xAA0029;
// Bitmaps larger than this many pixels are refused before anything is
// decoded or allocated.
constexpr std::uint64_t kMaxPixels = 1ull << 28;

// The converter's numbers of the bitmap operations.
enum TBlitKind : std::int32_t {
  bkAlphaBlend = 1,
  bkBitBlt = 2,
  bkPlgBlt = 3,
  bkSetDIBitsToDevice = 4,
  bkStretchBlt = 6,
  bkStretchDIBits = 7,
  bkTransparentBlt = 8,
  bkMaskBlt = 9,
};

struct TBlit {
  std::int32_t kind = bkBitBlt;
  double x = 0, y = 0, w = 0, h = 0;  // destination in logical units
  std::uint32_t rop = kRopSrcCopy;
  std::uint32_t offBmi = 0, cbBmi = 0, offBits = 0, cbBits = 0;
  // The part of the bitmap to show (left, top, right, bottom in pixels);
  // bottom-up sources count their rows from the last one.
  bool hasSource = false, sourceBottomUp = false;
  std::int32_t source[4] = {0, 0, 0, 0};
  bool useKey = false;
  std::uint32_t key = 0;
};

// Both corners of the rectangle through the matrix, truncated.
void TransformRect(const double* m, std::int32_t* rect) {
  auto clamp = [](double v) -> std::int32_t {
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (!(v < 2147483647.0)) return INT32_MAX;
    return static_cast<std::int32_t>(v);
  };
  const double x1 = rect[0], y1 = rect[1], x2 = rect[2], y2 = rect[3];
  rect[0] = clamp(m[0] * x1 + m[2] * y1 + m[4]);
  rect[1] = clamp(m[1] * x1 + m[3] * y1 + m[5]);
  rect[2] = clamp(m[0] * x2 + m[2] * y2 + m[4]);
  rect[3] = clamp(m[1] * x2 + m[3] * y2 + m[5]);
}

void SetSource(TBlit& b, std::int64_t x, std::int64_t y, std::int64_t cx, std::int64_t cy, const double* xform) {
  auto fit = [](std::int64_t v) {
    return static_cast<std::int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
  };
  b.source[0] = fit(x);
  b.source[1] = fit(y);
  b.source[2] = fit(x + cx);
  b.source[3] = fit(y + cy);
  if (xform) TransformRect(xform, b.source);
  b.hasSource = true;
}

// The fields of the blit records that share the BitBlt layout; false when
// the record is too short.
bool ReadBlit(CEMFRecordReader& r, std::uint32_t type, TBlit& b) {
  double xform[6];
  switch (type) {
    case emrBitBlt:
    case emrMaskBlt:
    case emrStretchBlt:
    case emrAlphaBlend:
    case emrTransparentBlt: {
      const bool stretch = type != emrBitBlt && type != emrMaskBlt;
      if (r.Size() < (type == emrMaskBlt ? 128u : stretch ? 108u : 100u)) return false;
      b.x = r.I32(24);
      b.y = r.I32(28);
      b.w = r.I32(32);
      b.h = r.I32(36);
      b.rop = r.U32(40);
      b.offBmi = r.U32(84);
      b.cbBmi = r.U32(88);
      b.offBits = r.U32(92);
      b.cbBits = r.U32(96);
      r.XForm(52, xform);
      SetSource(b, r.I32(44), r.I32(48), stretch ? r.I32(100) : r.I32(32), stretch ? r.I32(104) : r.I32(36), xform);
      static constexpr std::int32_t kKinds[] = {bkBitBlt, bkStretchBlt, bkMaskBlt};
      b.kind = type == emrAlphaBlend ? bkAlphaBlend
               : type == emrTransparentBlt ? bkTransparentBlt
                                            : kKinds[type - emrBitBlt];
      if (type == emrTransparentBlt) {
        // The raster-operation field holds the transparent colour.
        b.useKey = true;
        b.key = r.U32(40) & 0xFFFFFF;
        b.rop = kRopSrcCopy;
      }
      return true;
    }
    case emrStretchDIBits:
      if (r.Size() < 80) return false;
      b = {bkStretchDIBits, static_cast<double>(r.I32(24)), static_cast<double>(r.I32(28)),
           static_cast<double>(r.I32(72)), static_cast<double>(r.I32(76)), r.U32(68), r.U32(48), r.U32(52),
           r.U32(56), r.U32(60)};
      SetSource(b, r.I32(32), r.I32(36), r.I32(40), r.I32(44), nullptr);
      // A bottom-up DIB has its origin in the lower-left corner.
      b.sourceBottomUp = r.Fits(b.offBmi, 1, 12) && r.I32(b.offBmi + 8) > 0;
      return true;
    case emrSetDIBitsToDevice: {
      if (r.Size() < 76) return false;
      // The whole bitmap at its own size in logical units.
      const std::uint32_t offBmi = r.U32(48);
      if (!r.Fits(offBmi, 1, 12)) return false;
      b = {bkSetDIBitsToDevice,
           static_cast<double>(r.I32(24)),
           static_cast<double>(r.I32(28)),
           std::fabs(static_cast<double>(r.I32(offBmi + 4))),
           std::fabs(static_cast<double>(r.I32(offBmi + 8))),
           kRopSrcCopy,
           offBmi,
           r.U32(52),
           r.U32(56),
           r.U32(60)};
      return true;
    }
    default: return false;
  }
}

const char* BlitName(std::uint32_t type) {
  switch (type) {
    case emrBitBlt: return "BitBlt";
    case emrStretchBlt: return "StretchBlt";
    case emrMaskBlt: return "MaskBlt32";
    case emrPlgBlt: return "PlgBlt32";
    case emrSetDIBitsToDevice: return "SetDIBitsToDevice";
    case emrStretchDIBits: return "StretchDIBits";
    case emrAlphaBlend: return "AlphaBlend";
    case emrTransparentBlt: return "TransparentBlt";
    default: return "Unknown record type!";
  }
}


// Records that change only the device context, passed over when looking
// for the second half of a masked pair.
bool IsStateRecord(std::uint32_t type) {
  return type == 13 || type == 16 || (type >= 18 && type <= 25) || type == 27 || (type >= 38 && type <= 40) ||
         (type >= 48 && type <= 52) || type == 57 || type == 58 || type == 70 || type == 82 ||
         (type >= 93 && type <= 95) || (type >= 98 && type <= 103) || (type >= 111 && type <= 113) ||
         type == 115 || type == 119;
}

// So many state records between the halves of a pair are not searched.
constexpr int kMaxPartnerSearch = 64;

std::uint32_t LE32At(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The part of the bitmap an image of a blit shows, top-down: left, top,
// width, height. A source rectangle that is not inside the bitmap shows
// all of it (as the image does).
void SourceWindow(CEMFRecordReader& r, std::uint32_t offBmi, const std::int32_t* source, bool bottomUp,
                  std::int64_t* window) {
  const std::int64_t width = std::llabs(static_cast<std::int64_t>(r.I32(offBmi + 4)));
  const std::int64_t height = std::llabs(static_cast<std::int64_t>(r.I32(offBmi + 8)));
  window[0] = window[1] = 0;
  window[2] = width;
  window[3] = height;
  if (!source) return;
  const std::int64_t l = source[0], t = source[1], rr = source[2], b = source[3];
  if (l < 0 || t < 0 || rr > width || b > height || rr - l <= 0 || b - t <= 0) return;
  window[0] = l;
  window[1] = bottomUp ? height - b : t;
  window[2] = rr - l;
  window[3] = b - t;
}

} // namespace

void CEMF::PaintWithoutBitmap(std::uint32_t rop, double x, double y, double w, double h) {
  // No source bitmap: the brush (a pattern copy, or a source copy of no
  // source), black or white paints the rectangle.
  const bool fixedColor = rop == kRopBlackness || rop == kRopWhiteness;
  if (rop != kRopPatCopy && rop != kRopSrcCopy && !fixedColor) return;
  if (!fixedColor && (m_DC.DCFlags & dcNullBrush)) return;
  const double right = x + w, bottom = y + h;
  if (right == 0 || bottom == 0) return;
  // A huge rectangle (a blit meant to clear the whole device) is painted
  // only while it stays within twice the output size.
  constexpr double kHugeCoordinate = 1000000;
  if (std::fabs(right) > kHugeCoordinate || std::fabs(bottom) > kHugeCoordinate) {
    const double scale = m_OutState.LineWidthScale();
    if (std::fabs(right) * scale > 2 * m_OutWidth || std::fabs(bottom) * scale > 2 * m_OutHeight) return;
  }
  const std::uint32_t keptColor = m_DC.BrushColor, keptFlags = m_DC.DCFlags;
  const std::int32_t keptCap = m_DC.LineCap, keptJoin = m_DC.LineJoin;
  const TEMFPaintPattern keptPattern = m_DC.BrushPattern;
  if (fixedColor) {
    // White and black are entries 1 and 0 of a selected palette.
    const std::uint32_t entries = m_DC.Palette ? CEMFRecordReader(m_DC.Palette, m_DC.PaletteSize).U16(14) : 0;
    if (rop == kRopWhiteness) m_DC.BrushColor = entries > 1 ? ColorRef(0x01000001u) : 0xFFFFFF;
    else m_DC.BrushColor = entries > 0 ? ColorRef(0x01000000u) : 0;
    m_DC.BrushPattern = {};
    m_DC.DCFlags &= ~dcNullBrush;
  }
  m_DC.DCFlags &= ~dcAlternateFill;
  m_DC.LineCap = m_DC.LineJoin = 0;
  m_OutState.AddRectToFigure(x, y, right, bottom);
  m_OutState.FillFigure();
  m_DC.BrushColor = keptColor;
  m_DC.BrushPattern = keptPattern;
  m_DC.DCFlags = keptFlags;
  m_DC.LineCap = keptCap;
  m_DC.LineJoin = keptJoin;
}

void CEMF::StretchDIBits(CEMFRecordReader& r, std::uint32_t type) {
  Debug(BlitName(type));
  TBlit b;
  if (!ReadBlit(r, type, b)) return;
  m_OutState.FlushFigure();
  if (b.cbBmi == 0 || b.cbBits == 0) {
    // The records that carry a DIB of their own draw nothing without one.
    if (b.kind == bkStretchDIBits || b.kind == bkSetDIBitsToDevice) return;
    PaintWithoutBitmap(b.rop, b.x, b.y, b.w, b.h);
    return;
  }
  // A blit that leaves the destination as it is draws nothing; other raster
  // operations than copies are drawn as copies.
  if (b.rop == kRopKeepDest && b.kind != bkTransparentBlt) return;
  if ((m_Flags & mfSrcCopyOnly) && b.kind != bkTransparentBlt && b.rop != kRopSrcCopy) return;
  // The unit square of the image onto the destination rectangle: its top
  // edge at y, its bottom edge at y + h.
  const double* m = m_OutState.Matrix();
  double ox, oy;
  m_OutState.Transform(b.x, b.y + b.h, ox, oy);
  const double cm[6] = {m[0] * b.w, m[1] * b.w, -m[2] * b.h, -m[3] * b.h, ox, oy};
  DrawBitmap(r, b.kind, b.rop, b.offBmi, b.cbBmi, b.offBits, b.cbBits, b.hasSource ? b.source : nullptr,
             b.sourceBottomUp, b.useKey, b.key, cm);
}

void CEMF::MaskBlt(CEMFRecordReader& r) {
  Debug("MaskBlt32");
  TBlit b;
  if (!ReadBlit(r, emrMaskBlt, b)) return;
  m_OutState.FlushFigure();
  // Foreground and background operations: 0xAA keeps the destination,
  // 0xCC copies; others are drawn as copies.
  const std::uint32_t fore = (b.rop >> 16) & 0xFF, back = (b.rop >> 24) & 0xFF;
  if (b.cbBmi == 0) {
    if ((fore != 0xAA && fore != 0xCC) || (back != 0xAA && back != 0xCC)) return;
    if (m_DC.DCFlags & dcNullBrush) return;
    m_OutState.AddRectToFigure(b.x, b.y, b.x + b.w, b.y + b.h);
    m_OutState.FillFigure();
    return;
  }
  if (m_Flags & mfNoImages) {
    Debug("Images are disabled!");
    return;
  }
  if (std::fabs(b.w) < 1 || std::fabs(b.h) < 1) return;
  const double* m = m_OutState.Matrix();
  double ox, oy;
  m_OutState.Transform(b.x, b.y + b.h, ox, oy);
  const double cm[6] = {m[0] * b.w, m[1] * b.w, -m[2] * b.h, -m[3] * b.h, ox, oy};
  // With a mask bitmap the foreground operation applies where the mask's
  // bits are 1 and the background operation where they are 0: a copy on
  // one side and "keep" on the other let the mask cut the source out; a
  // copy on both sides draws it whole, "keep" on both nothing.
  const bool foreCopies = fore != 0xAA, backCopies = back != 0xAA;
  TEMFMask mask;
  bool masked = false;
  if (r.U32(124) != 0) {
    if (!foreCopies && !backCopies) return;
    std::int64_t window[4];
    SourceWindow(r, b.offBmi, b.hasSource ? b.source : nullptr, false, window);
    if (foreCopies != backCopies)
      masked = ReadEMFMask(r, r.U32(112), r.U32(116), r.U32(120), r.U32(124), r.I32(100), r.I32(104), window[2],
                           window[3], foreCopies ? TMaskPolarity::SetBits : TMaskPolarity::ClearBits, mask);
  }
  DrawBitmap(r, bkMaskBlt, kRopSrcCopy, b.offBmi, b.cbBmi, b.offBits, b.cbBits, b.hasSource ? b.source : nullptr,
             false, false, 0, cm, masked ? &mask : nullptr);
}

void CEMF::PlgBlt(CEMFRecordReader& r) {
  m_OutState.FlushFigure();
  Debug("PlgBlt32");
  if (m_Flags & mfNoImages) {
    Debug("Images are disabled!");
    return;
  }
  if (r.Size() < 140) return;
  // Upper-left, upper-right and lower-left corners of the parallelogram.
  const double p0x = r.I32(24), p0y = r.I32(28), p1x = r.I32(32), p1y = r.I32(36), p2x = r.I32(40),
               p2y = r.I32(44);
  // A parallelogram with an edge shorter than a unit shows nothing. The
  // edges are measured as vectors: an image turned a quarter has upright
  // edges with no x extent along P0-P1 and no y extent along P0-P2, and is
  // drawn as every reader draws it rather than dropped.
  if (std::fabs(p1x - p0x) < 1 && std::fabs(p1y - p0y) < 1) return;
  if (std::fabs(p2y - p0y) < 1 && std::fabs(p2x - p0x) < 1) return;
  TBlit b;
  b.offBmi = r.U32(96);
  b.cbBmi = r.U32(100);
  b.offBits = r.U32(104);
  b.cbBits = r.U32(108);
  if (b.cbBmi == 0 || b.cbBits == 0) return;
  double xform[6];
  r.XForm(64, xform);
  SetSource(b, r.I32(48), r.I32(52), r.I32(56), r.I32(60), xform);
  // The image's top-left corner goes to P0, its top-right to P1 and its
  // bottom-left to P2.
  const double* m = m_OutState.Matrix();
  const double ax = p1x - p0x, ay = p1y - p0y, bx = p0x - p2x, by = p0y - p2y;
  double ox, oy;
  m_OutState.Transform(p2x, p2y, ox, oy);
  const double cm[6] = {ax * m[0] + ay * m[2], ax * m[1] + ay * m[3], bx * m[0] + by * m[2], bx * m[1] + by * m[3],
                        ox, oy};
  // The mask's set bits say where the source is drawn.
  TEMFMask mask;
  std::int64_t window[4];
  SourceWindow(r, b.offBmi, b.source, false, window);
  const bool masked = r.U32(136) != 0 && ReadEMFMask(r, r.U32(124), r.U32(128), r.U32(132), r.U32(136), r.I32(112),
                                                     r.I32(116), window[2], window[3], TMaskPolarity::SetBits, mask);
  DrawBitmap(r, bkPlgBlt, kRopSrcCopy, b.offBmi, b.cbBmi, b.offBits, b.cbBits, b.source, false, false, 0, cm,
             masked ? &mask : nullptr);
}


bool CEMF::DrawMaskedPair(CEMFRecordReader& r, std::uint32_t type) {
  if (type != emrBitBlt && type != emrStretchBlt && type != emrStretchDIBits) return false;
  TBlit first;
  if (!ReadBlit(r, type, first) || first.rop != kRopSrcAnd || first.cbBits == 0 ||
      EMFBitmapDepth(r, first.offBmi, first.cbBmi) != 1)
    return false;
  const std::uint8_t* base = m_File.data();
  const std::size_t end = m_File.size();
  std::size_t pos = m_NextRecord;
  std::uint32_t partnerType = 0, partnerSize = 0;
  for (int step = 0;; ++step) {
    if (step > kMaxPartnerSearch || pos + 8 > end) return false;
    partnerType = LE32At(base + pos);
    partnerSize = LE32At(base + pos + 4);
    if (partnerSize < 8 || (partnerSize & 3) != 0 || partnerSize > end - pos) return false;
    if (!IsStateRecord(partnerType)) break;
    pos += partnerSize;
  }
  if (partnerType != emrBitBlt && partnerType != emrStretchBlt && partnerType != emrStretchDIBits) return false;
  CEMFRecordReader pr(base + pos, partnerSize);
  TBlit partner;
  if (!ReadBlit(pr, partnerType, partner) || partner.cbBits == 0 || partner.cbBmi == 0) return false;
  std::int64_t firstWindow[4], partnerWindow[4];
  SourceWindow(r, first.offBmi, first.hasSource ? first.source : nullptr, first.sourceBottomUp, firstWindow);
  SourceWindow(pr, partner.offBmi, partner.hasSource ? partner.source : nullptr, partner.sourceBottomUp,
               partnerWindow);
  if (first.x != partner.x || first.y != partner.y || first.w != partner.w || first.h != partner.h ||
      firstWindow[2] != partnerWindow[2] || firstWindow[3] != partnerWindow[3])
    return false;
  TEMFMask mask;
  if (!ReadEMFMask(r, first.offBmi, first.cbBmi, first.offBits, first.cbBits, firstWindow[0], firstWindow[1],
                   firstWindow[2], firstWindow[3], TMaskPolarity::DarkColour, mask))
    return false;
  Debug("Masked bitmap pair");
  m_OutState.FlushFigure();
  m_PartnerAt = pos;
  const double* m = m_OutState.Matrix();
  double ox, oy;
  m_OutState.Transform(partner.x, partner.y + partner.h, ox, oy);
  const double cm[6] = {m[0] * partner.w, m[1] * partner.w, -m[2] * partner.h, -m[3] * partner.h, ox, oy};
  // The image is drawn as a copy inside the mask, whatever operation
  // combined it with the page.
  DrawBitmap(pr, partner.kind, kRopSrcCopy, partner.offBmi, partner.cbBmi, partner.offBits, partner.cbBits,
             partner.hasSource ? partner.source : nullptr, partner.sourceBottomUp, false, 0, cm, &mask);
  return true;
}

// The bitmap of a record as one block of info header, colour table and
// bits; checks the sizes the header announces against the record.
bool CEMF::BitmapBlock(CEMFRecordReader& r, std::uint32_t offBmi, std::uint32_t cbBmi, std::uint32_t offBits,
                       std::uint32_t cbBits, std::vector<std::uint8_t>& joined, const std::uint8_t*& bitmap,
                       std::uint32_t& size, std::int32_t& width, std::int32_t& height) {
  // A bitmap that does not fit its record draws nothing; the records after
  // it still draw.
  if (!r.Fits(offBmi, cbBmi, 1) || !r.Fits(offBits, cbBits, 1) || cbBmi < 40) return false;
  width = r.I32(offBmi + 4);
  height = r.I32(offBmi + 8);
  const std::uint32_t bitCount = r.U16(offBmi + 14), compression = r.U32(offBmi + 16);
  const std::uint64_t w = static_cast<std::uint64_t>(std::llabs(width)),
                      h = static_cast<std::uint64_t>(std::llabs(height));
  if (w == 0 || h == 0 || w * h > kMaxPixels) return false;
  // Uncompressed rows must all be there.
  if ((compression == 0 || compression == 3) && bitCount > 0 && ((w * bitCount + 31) / 32) * 4 * h > cbBits)
    return false;
  bitmap = r.Data() + offBmi;
  size = cbBmi + cbBits;
  if (offBits != offBmi + cbBmi) {
    joined.assign(r.Data() + offBmi, r.Data() + offBmi + cbBmi);
    joined.insert(joined.end(), r.Data() + offBits, r.Data() + offBits + cbBits);
    bitmap = joined.data();
  }
  return true;
}

// The crop rectangle of the image buffer (rows counted from the bottom of
// the picture) for a source rectangle that lies inside the bitmap; false
// when the whole bitmap is shown.
namespace {

bool CropOf(const std::int32_t* source, bool bottomUp, std::int32_t width, std::int32_t height,
                   DOCDRV::TIntRect& crop) {
  if (!source) return false;
  const std::int64_t w = std::llabs(width), h = std::llabs(height);
  const std::int64_t l = source[0], t = source[1], rr = source[2], b = source[3];
  if (l < 0 || t < 0 || rr > w || b > h || rr - l <= 0 || b - t <= 0) return false;
  if (l == 0 && t == 0 && rr == w && b == h) return false;
  crop.X1 = static_cast<std::int32_t>(l);
  crop.X2 = static_cast<std::int32_t>(rr);
  crop.Y1 = static_cast<std::int32_t>(bottomUp ? t : h - b);
  crop.Y2 = static_cast<std::int32_t>(bottomUp ? b : h - t);
  return true;
}

} // namespace

CPDFImage* CEMF::BitmapImage(std::int32_t kind, std::uint32_t rop, const std::uint8_t* bitmap, std::uint32_t size,
                             const DOCDRV::TIntRect* crop, bool useKey, std::uint32_t key, const TEMFMask* mask,
                             bool tile) {
  TMetafileBitmap mb;
  // Colour bitmaps paint every pixel; the two colours of a monochrome one
  // follow the background mode and the raster operation, which key out
  // its set bits where the page shows through.
  std::uint32_t headerSize = 0;
  std::uint16_t bits = 0;
  if (size >= 16) {
    std::memcpy(&headerSize, bitmap, 4);
    if (headerSize == 12) std::memcpy(&bits, bitmap + 10, 2);
    else if (headerSize >= 16) std::memcpy(&bits, bitmap + 14, 2);
  }
  mb.Opaque = bits == 1 && !tile ? 0 : 1;
  mb.OpKind = kind;
  mb.SetBitColor = m_DC.BkColor;
  mb.ClearBitColor = m_DC.TextColor;
  mb.RasterOp = rop;
  mb.BkMode = (m_DC.DCFlags & dcOpaqueBk) ? 0 : 1;
  mb.Bitmap = bitmap;
  mb.BitmapSize = size;
  mb.UseKeyColor = useKey ? 1 : 0;
  mb.KeyColor = key;
  if (mask) {
    mb.MaskRows = mask->Rows.data();
    mb.MaskStride = mask->Stride;
    mb.MaskWidth = mask->Width;
    mb.MaskHeight = mask->Height;
  }
  std::int32_t error = 0;
  CPDFImage* image = m_PDF->MetafileBitmapImage(mb, 72, m_ColorModel, crop, error);
  if (!image) {
    if (error < 0) m_Error = error;
    return nullptr;
  }
  if (m_PDF->OpenTarget()->Resources().AddResource(image) < 0) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  return image;
}

void CEMF::DrawBitmap(CEMFRecordReader& r, std::int32_t kind, std::uint32_t rop, std::uint32_t offBmi,
                      std::uint32_t cbBmi, std::uint32_t offBits, std::uint32_t cbBits, const std::int32_t* source,
                      bool sourceBottomUp, bool useKey, std::uint32_t key, const double* cm,
                      const TEMFMask* mask) {
  std::vector<std::uint8_t> joined;
  const std::uint8_t* bitmap = nullptr;
  std::uint32_t size = 0;
  std::int32_t width = 0, height = 0;
  if (!BitmapBlock(r, offBmi, cbBmi, offBits, cbBits, joined, bitmap, size, width, height)) return;
  if (!m_PDF || !m_PDF->OpenTarget()) return;
  for (int i = 0; i < 6; ++i)
    if (!std::isfinite(cm[i])) return;
  // A source without width or height shows nothing, and so does a
  // destination that covers no area of the page.
  if (source && (source[2] == source[0] || source[3] == source[1])) return;
  if (std::hypot(cm[0], cm[1]) < 0.01 || std::hypot(cm[2], cm[3]) < 0.01) return;
  DOCDRV::TIntRect crop;
  const bool cropped = CropOf(source, sourceBottomUp, width, height, crop);
  CPDFImage* image = BitmapImage(kind, rop, bitmap, size, cropped ? &crop : nullptr, useKey, key, mask);
  if (!image) return;
  m_OutState.SaveState();
  if (image->IsImageMask()) m_OutState.WriteFillColor(m_DC.TextColor);
  m_OutState.Stream().Printf("%f %f %f %f %f %f cm\n%n Do\n", cm[0], cm[1], cm[2], cm[3], cm[4], cm[5],
                             image->GetName());
  m_OutState.RestoreState();
}

} // namespace Tarvoni

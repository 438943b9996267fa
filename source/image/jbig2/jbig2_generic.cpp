// Generic regions (arithmetic with templates 0-3, or MMR) and generic
// refinement regions, and the segments that carry them.
#include <algorithm>
#include <cstring>

#include "foundation/drv_exception.h"
#include "image/image_errors.h"
#include "image/jbig2/jbig2_decoder.h"

namespace DOCDRV {

namespace {

// The fixed template pixels of the generic templates, as runs of pixels on
// the two rows above (dx from lo to hi) and on the current row (the bits
// pixels left of x); the adaptive pixels follow in the low bits.
struct TGenericTemplate {
  std::int32_t Lo2, Hi2;  // row y - 2 (Hi2 < Lo2: not used)
  std::int32_t Lo1, Hi1;  // row y - 1
  std::int32_t CurBits;   // row y: pixels x - CurBits .. x - 1
  std::int32_t AtCount;
  std::uint32_t SLTP;     // the context of the typical-prediction bit
  std::size_t Contexts;
};
constexpr TGenericTemplate kTemplates[4] = {
    {-1, 1, -2, 2, 4, 4, 0x3953, 65536},
    {-1, 2, -2, 2, 3, 1, 0x079A, 8192},
    {-1, 1, -2, 1, 2, 1, 0x00E3, 1024},
    {0, -1, -3, 1, 4, 1, 0x018B, 1024},
};

// One row of a bitmap read a byte at a time: the register holds the bytes
// k - 1 .. k + 2 around the byte k of pixel x, so every pixel from x - 8 to
// x + 16 is a shift and a mask away. Rows outside the bitmap and bytes past
// its end read as 0 (white), as the template pixels outside it count.
struct TByteRow {
  const std::uint8_t* Row = nullptr;
  std::int32_t Bytes = 0;
  std::uint32_t Reg = 0;

  void Start(const CJB2Bitmap& b, std::int32_t y) {
    Row = y >= 0 && y < b.Height ? b.Data + static_cast<std::size_t>(y) * b.Stride : nullptr;
    Bytes = b.Stride;
    Reg = (Byte(0) << 8) | Byte(1);  // bytes -2 .. 1
  }
  std::uint32_t Byte(std::int32_t i) const { return Row && i >= 0 && i < Bytes ? Row[i] : 0u; }
  // At every x that starts a byte k.
  void Load(std::int32_t k) { Reg = (Reg << 8) | Byte(k + 2); }
  // The pixels x + lo .. x + hi (-8 <= lo <= hi <= 16), xo = x & 7.
  std::uint32_t Bits(std::int32_t xo, std::int32_t lo, std::int32_t hi) const {
    return (Reg >> (23 - xo - hi)) & ((1u << (hi - lo + 1)) - 1);
  }
};

// How an adaptive pixel is read: from a row register, from the pixels just
// decoded on the current row, not at all for pixels not decoded yet (the
// region starts cleared, so they are 0), or one by one elsewhere.
struct TAdaptivePixel {
  enum : std::int32_t { kRow, kCurrent, kZero, kDirect } Kind;
  std::int32_t Dx, Dy;
};

} // namespace

std::unique_ptr<CJB2Bitmap> CJB2Decoder::DecodeGenericRegion(bool mmr, std::int32_t dataLength, std::int32_t width,
                                                             std::int32_t height, std::int32_t templ, bool tpgdon,
                                                             bool useSkip, const CJB2Bitmap* skip,
                                                             const std::int32_t* at) {
  if (width < 0 || width > 65535 || height < 0 || height > 65535) Fail();
  std::unique_ptr<CJB2Bitmap> bitmap(new CJB2Bitmap(width, height));
  bitmap->AllocData();
  if (mmr) {
    DecodeMMR(*bitmap, dataLength);
  } else {
    bitmap->Fill(0);
    DecodeGenericArith(*bitmap, templ & 3, tpgdon, useSkip ? skip : nullptr, at);
  }
  return bitmap;
}

// Byte-wise: the rows above and the rows of the adaptive pixels are read
// through byte registers, pixels are set by OR-ing a moving mask into the
// current byte, and the context of the next pixel comes from shifts.
void CJB2Decoder::DecodeGenericArith(CJB2Bitmap& bitmap, std::int32_t templ, bool tpgdon, const CJB2Bitmap* skip,
                                     const std::int32_t* at) {
  const TGenericTemplate& t = kTemplates[templ];
  if (m_GB.size() < t.Contexts) PrepareContexts(m_GB, t.Contexts);
  std::uint8_t* gb = m_GB.data();
  const std::int32_t width = bitmap.Width;
  const std::uint32_t curMask = (1u << t.CurBits) - 1;
  const std::int32_t bits1 = t.Hi1 - t.Lo1 + 1;
  const bool useRow2 = t.Hi2 >= t.Lo2;
  TAdaptivePixel adaptive[4];
  for (std::int32_t a = 0; a < t.AtCount; ++a) {
    const std::int32_t dx = at[2 * a], dy = at[2 * a + 1];
    auto kind = TAdaptivePixel::kDirect;
    if (dy < 0 && dx >= -8 && dx <= 16) kind = TAdaptivePixel::kRow;
    else if (dy == 0 && dx >= -16 && dx <= -1) kind = TAdaptivePixel::kCurrent;
    else if (dy > 0 || (dy == 0 && dx >= 0)) kind = TAdaptivePixel::kZero;
    adaptive[a] = {kind, dx, dy};
  }
  TByteRow row2, row1, atRows[4];
  bool ltp = false;
  for (std::int32_t y = 0; y < bitmap.Height; ++y) {
    if (Aborted()) return;
    std::uint8_t* line = bitmap.Data + static_cast<std::size_t>(y) * bitmap.Stride;
    if (tpgdon) {
      if (m_Arith.Decode(gb, t.SLTP)) ltp = !ltp;
      if (ltp) {
        if (y > 0) std::memcpy(line, line - bitmap.Stride, bitmap.Stride);
        continue;
      }
    }
    row2.Start(bitmap, y - 2);
    row1.Start(bitmap, y - 1);
    for (std::int32_t a = 0; a < t.AtCount; ++a)
      if (adaptive[a].Kind == TAdaptivePixel::kRow) atRows[a].Start(bitmap, y + adaptive[a].Dy);
    std::uint32_t cur = 0;      // the pixels x - CurBits .. x - 1
    std::uint32_t history = 0;  // the 16 pixels left of x, x - 1 lowest
    for (std::int32_t x = 0; x < width; ++x) {
      const std::int32_t xo = x & 7;
      if (xo == 0) {
        const std::int32_t k = x >> 3;
        if (useRow2) row2.Load(k);
        row1.Load(k);
        for (std::int32_t a = 0; a < t.AtCount; ++a)
          if (adaptive[a].Kind == TAdaptivePixel::kRow) atRows[a].Load(k);
      }
      std::uint32_t bit = 0;
      if (!(skip && skip->GetPixel(x, y))) {
        const std::uint32_t above2 = useRow2 ? row2.Bits(xo, t.Lo2, t.Hi2) : 0;
        std::uint32_t cx = (((above2 << bits1) | row1.Bits(xo, t.Lo1, t.Hi1)) << t.CurBits) | cur;
        for (std::int32_t a = 0; a < t.AtCount; ++a) {
          const TAdaptivePixel& p = adaptive[a];
          std::uint32_t v;
          if (p.Kind == TAdaptivePixel::kRow) v = atRows[a].Bits(xo, p.Dx, p.Dx);
          else if (p.Kind == TAdaptivePixel::kCurrent) v = (history >> (-p.Dx - 1)) & 1;
          else if (p.Kind == TAdaptivePixel::kZero) v = 0;
          else v = static_cast<std::uint32_t>(bitmap.GetPixel(x + p.Dx, y + p.Dy));
          cx = (cx << 1) | v;
        }
        bit = static_cast<std::uint32_t>(m_Arith.Decode(gb, cx));
        if (bit) line[x >> 3] |= static_cast<std::uint8_t>(0x80u >> xo);
      }
      cur = ((cur << 1) | bit) & curMask;
      history = (history << 1) | bit;
    }
  }
}

void CJB2Decoder::DecodeMMR(CJB2Bitmap& bitmap, std::int32_t dataLength) {
  bitmap.Fill(0);
  const std::uint8_t* end = m_End;
  if (dataLength > 0 && dataLength < m_End - m_Pos) end = m_Pos + dataLength;
  const std::uint8_t* start = m_Pos;
  m_MMR.SetData(start, static_cast<std::size_t>(end - start));
  m_MMR.Reset();
  m_MMR.SetFlags(CCCITTFaxSlDecoder::ffPure2D | CCCITTFaxSlDecoder::ffNext2D);
  const std::int32_t width = bitmap.Width;
  if (width > 0) m_MMR.StartLines(width);
  bool damaged = false;
  for (std::int32_t y = 0; y < bitmap.Height && width > 0; ++y) {
    if (Aborted()) break;
    // After a damaged row every row is white.
    if (damaged) continue;
    if (m_MMR.DecodeLine2D(width) < 0) {
      damaged = true;
      continue;
    }
    const std::int32_t* coding = m_MMR.CodingLine();
    const std::int32_t changes = m_MMR.Changes();
    // Runs alternate white, black, ... from 0; entry i ends run i - 1.
    std::uint8_t* row = bitmap.RowPtr(y);
    for (std::int32_t i = 1; i + 1 <= changes; i += 2) {
      const std::int32_t from = std::min(coding[i], width), to = std::min(coding[i + 1], width);
      for (std::int32_t x = from; x < to; ++x) row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
    }
  }
  if (dataLength > 0) {
    m_Pos = end;
  } else {
    // Data of unknown length ends with an EOFB, damaged data too.
    if (m_MMR.PeekBits(24, 0) == 0x001001) m_MMR.SkipBits(24);
    else Log("Missing EOB!", __LINE__);
    m_Pos = start + m_MMR.BytesConsumed();
  }
  m_MMR.FreeLineBuffers();
}

std::unique_ptr<CJB2Bitmap> CJB2Decoder::DecodeRefinement(std::int32_t width, std::int32_t height, std::int32_t templ,
                                                          bool tpgron, const CJB2Bitmap* ref, std::int32_t dx,
                                                          std::int32_t dy, const std::int32_t* at) {
  if (!ref || width < 0 || height < 0) Fail();
  std::unique_ptr<CJB2Bitmap> bitmap(new CJB2Bitmap(width, height));
  bitmap->AllocData();
  bitmap->Fill(0);
  templ &= 1;
  if (m_GR.size() < kRefinementContexts[templ]) PrepareContexts(m_GR, kRefinementContexts[templ]);
  std::uint8_t* gr = m_GR.data();
  // Typical prediction reuses the context in which only the reference
  // pixel under the decoded pixel, r(0, 0), is 1: 0x0008 in template 1,
  // and the same pixel in template 0, whose bit is 0x0040 (0x0010 there
  // would be r(-1, 1), a pixel off the one being predicted).
  const std::uint32_t sltp = templ == 0 ? 0x0040 : 0x0008;
  bool ltp = false;
  CJB2Bitmap& b = *bitmap;
  auto r = [&](std::int32_t x, std::int32_t y, std::int32_t i, std::int32_t j) {
    // 64-bit: hostile offsets must not overflow; pixels outside are 0.
    const std::int64_t rx = std::int64_t(x) - dx + i, ry = std::int64_t(y) - dy + j;
    if (rx < 0 || ry < 0 || rx >= ref->Width || ry >= ref->Height) return 0u;
    return static_cast<std::uint32_t>(ref->GetPixel(static_cast<std::int32_t>(rx), static_cast<std::int32_t>(ry)));
  };
  auto p = [&](std::int32_t x, std::int32_t y, std::int32_t i, std::int32_t j) {
    return static_cast<std::uint32_t>(b.GetPixel(x + i, y + j));
  };
  for (std::int32_t y = 0; y < height; ++y) {
    if (tpgron && m_Arith.Decode(gr, sltp)) ltp = !ltp;
    for (std::int32_t x = 0; x < width; ++x) {
      if (tpgron && ltp) {
        std::uint32_t sum = 0;
        for (std::int32_t j = -1; j <= 1; ++j)
          for (std::int32_t i = -1; i <= 1; ++i) sum += r(x, y, i, j);
        if (sum == 9) {
          b.SetPixel(x, y);
          continue;
        }
        if (sum == 0) continue;
      }
      std::uint32_t cx;
      if (templ == 0) {
        cx = (p(x, y, 0, -1) << 12) | (p(x, y, 1, -1) << 11) | (p(x, y, -1, 0) << 10) | (r(x, y, 0, -1) << 9) |
             (r(x, y, 1, -1) << 8) | (r(x, y, -1, 0) << 7) | (r(x, y, 0, 0) << 6) | (r(x, y, 1, 0) << 5) |
             (r(x, y, -1, 1) << 4) | (r(x, y, 0, 1) << 3) | (r(x, y, 1, 1) << 2) | (p(x, y, at[0], at[1]) << 1) |
             r(x, y, at[2], at[3]);
      } else {
        cx = (p(x, y, -1, -1) << 9) | (p(x, y, 0, -1) << 8) | (p(x, y, 1, -1) << 7) | (p(x, y, -1, 0) << 6) |
             (r(x, y, 0, -1) << 5) | (r(x, y, -1, 0) << 4) | (r(x, y, 0, 0) << 3) | (r(x, y, 1, 0) << 2) |
             (r(x, y, 0, 1) << 1) | r(x, y, 1, 1);
      }
      if (m_Arith.Decode(gr, cx)) b.SetPixel(x, y);
    }
  }
  return bitmap;
}

namespace {
// The end of arithmetically coded data of unknown length: its 0xFF 0xAC
// marker (arithmetic data never holds 0xFF followed by a byte above 0x8F).
const std::uint8_t* FindArithEnd(const std::uint8_t* p, const std::uint8_t* end) {
  for (; p + 1 < end; ++p)
    if (p[0] == 0xFF && p[1] == 0xAC) return p + 2;
  return end;
}
} // namespace

void CJB2Decoder::ReadGenericRegion(const TJB2SegHeader& header, bool immediate) {
  const TJB2RegionInfo info = ReadRegionInfo();
  const std::uint8_t flags = ReadU8();
  const bool mmr = flags & 1;
  const std::int32_t templ = (flags >> 1) & 3;
  const bool tpgdon = flags & 8;
  std::int32_t at[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  std::unique_ptr<CJB2Bitmap> bitmap;
  if (mmr) {
    const std::int32_t length = header.DataLength > 0 ? header.DataLength - 18 : 0;
    bitmap = DecodeGenericRegion(true, length > 0 ? length : 0, info.Width, info.Height, 0, false, false, nullptr, at);
  } else {
    if (flags & 0x10) throw CDrvException(ImgErr::UnsupportedFormat);  // extended templates
    const std::int32_t count = templ == 0 ? 8 : 2;
    for (std::int32_t i = 0; i < count; ++i) at[i] = static_cast<std::int8_t>(ReadU8());
    PrepareContexts(m_GB, kTemplates[templ].Contexts);
    const std::uint8_t* savedEnd = m_End;
    const std::uint8_t* dataEnd = header.DataLength < 0 ? FindArithEnd(m_Pos, m_End) : m_End;
    m_End = dataEnd;
    StartArith();
    try {
      bitmap = DecodeGenericRegion(false, 0, info.Width, info.Height, templ, tpgdon, false, nullptr, at);
    } catch (...) {
      m_End = savedEnd;
      throw;
    }
    m_End = savedEnd;
    m_Pos = dataEnd;
  }
  if (header.DataLength < 0) {
    // The row count that closes data of unknown length: the rows the data
    // coded. Rows below it were never coded (T.88), and decoding them from
    // the fill after the end marker would draw garbage, so the region ends
    // there; it keeps its own height unless the count is smaller.
    const std::uint32_t rows = ReadU32();
    if (rows < static_cast<std::uint32_t>(bitmap->Height)) bitmap->Height = static_cast<std::int32_t>(rows);
  }
  PlaceRegion(std::move(bitmap), header, info, immediate, true);
}

void CJB2Decoder::ReadRefinementRegion(const TJB2SegHeader& header, bool immediate) {
  TJB2RegionInfo info = ReadRegionInfo();
  const std::uint8_t flags = ReadU8();
  const std::int32_t templ = flags & 1;
  const bool tpgron = flags & 2;
  std::int32_t at[4] = {0, 0, 0, 0};
  if (templ == 0)
    for (std::int32_t& a : at) a = static_cast<std::int8_t>(ReadU8());
  PrepareContexts(m_GR, kRefinementContexts[templ]);
  StartArith();
  std::unique_ptr<CJB2Bitmap> pageCopy;
  const CJB2Bitmap* reference = nullptr;
  if (header.ReferredCount == 1) {
    const CJB2Segment* s = FindSegment(header.Referred[0]);
    if (!s || s->GetKind() != CJB2Segment::kBitmap) Fail();
    reference = static_cast<const CJB2Bitmap*>(s);
  } else if (header.ReferredCount == 0) {
    if (!m_Page.Data) Fail();
    pageCopy.reset(m_Page.Extract(info.X, info.Y, info.Width, info.Height));
    reference = pageCopy.get();
    info.Operator = CJB2Bitmap::kReplace;
  } else {
    Fail();
  }
  std::unique_ptr<CJB2Bitmap> bitmap = DecodeRefinement(info.Width, info.Height, templ, tpgron, reference, 0, 0, at);
  if (header.ReferredCount == 1) m_Segments.Remove(header.Referred[0]);
  PlaceRegion(std::move(bitmap), header, info, immediate, false);
}

} // namespace DOCDRV

// Windows metafile reader: the placeable and standard headers, the record
// chain with every size checked against the data, the object table with
// its lowest-free-slot numbering, and each record translated into the
// enhanced-metafile record that draws the same.
#include "tarvoni/metafile/wmf_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/drv_exception.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/metafile/emf_record_builder.h"
#include "tarvoni/metafile/emf_records.h"

namespace Tarvoni {

namespace {

using DOCDRV::MakeErrCode;
// Must be negative, because ReadHeaders hands back either this code or an offset through the same
// return value and Run tells them apart by sign.
constexpr std::int32_t kWMFUnknownFormat = MakeErrCode(DOCDRV::E_VALUE_ERROR, 252);  // "Unknown metafile format!"
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
// The standard header is nine 16-bit words, hence 18 bytes. A placeable file puts its 22 bytes in
// front of that, so its first record starts at byte 40.
constexpr std::size_t kPlaceableSize = 22, kWMFHeaderSize = 18;
// Save levels the translation follows (the converter keeps as many).
constexpr std::size_t kWMFMaxSaves = 1024;
// Rectangles of one region; more are a damaged record.
constexpr std::size_t kWMFMaxRegionRects = 1u << 16;
// The translation never grows past this, whatever the records claim.
constexpr std::size_t kWMFMaxOutput = 0x20000000u;

// Stock objects of the converter's object table.
constexpr std::uint32_t kWmfStockWhiteBrush = 0x80000000u, kWmfStockBlackBrush = 0x80000004u,
                        kWmfStockNullPen = 0x80000008u, kWmfStockBlackPen = 0x80000007u;
// PatternBlt acts on the last three of these. The source copy stands in for SetDIBToDev, whose
// record carries no raster operation of its own.
constexpr std::uint32_t kWmfRopSrcCopy = 0x00CC0020u, kWmfRopPatCopy = 0x00F00021u, kWmfRopBlackness = 0x00000042u,
                        kWmfRopWhiteness = 0x00FF0062u;

// Record functions of Windows metafiles.
enum TWMFFunction : std::uint16_t {
  // Run stops at this record and never passes it to Record. A chain that runs out of data without
  // it is refused.
  wmfEOF = 0x0000,
  wmfSaveDC = 0x001E,
  wmfRealizePalette = 0x0035,
  wmfSetPalEntries = 0x0037,
  wmfCreatePalette = 0x00F7,
  wmfSetBkMode = 0x0102,
  wmfSetMapMode = 0x0103,
  wmfSetROP2 = 0x0104,
  wmfSetRelAbs = 0x0105,
  wmfSetPolyFillMode = 0x0106,
  wmfSetStretchBltMode = 0x0107,
  wmfSetTextCharExtra = 0x0108,
  wmfRestoreDC = 0x0127,
  wmfInvertRegion = 0x012A,
  wmfPaintRegion = 0x012B,
  wmfSelectClipRegion = 0x012C,
  wmfSelectObject = 0x012D,
  wmfSetTextAlign = 0x012E,
  wmfResizePalette = 0x0139,
  wmfDIBCreatePatternBrush = 0x0142,
  wmfDeleteObject = 0x01F0,
  wmfCreatePatternBrush = 0x01F9,
  wmfSetBkColor = 0x0201,
  wmfSetTextColor = 0x0209,
  wmfSetTextJustification = 0x020A,
  wmfSetWindowOrg = 0x020B,
  wmfSetWindowExt = 0x020C,
  wmfSetViewportOrg = 0x020D,
  wmfSetViewportExt = 0x020E,
  wmfOffsetWindowOrg = 0x020F,
  wmfOffsetViewportOrg = 0x0211,
  wmfLineTo = 0x0213,
  wmfMoveTo = 0x0214,
  wmfOffsetClipRgn = 0x0220,
  wmfFillRegion = 0x0228,
  wmfSetMapperFlags = 0x0231,
  wmfSelectPalette = 0x0234,
  wmfCreatePenIndirect = 0x02FA,
  wmfCreateFontIndirect = 0x02FB,
  wmfCreateBrushIndirect = 0x02FC,
  wmfPolygon = 0x0324,
  wmfPolyline = 0x0325,
  wmfScaleWindowExt = 0x0410,
  wmfScaleViewportExt = 0x0412,
  wmfExcludeClipRect = 0x0415,
  wmfIntersectClipRect = 0x0416,
  wmfEllipse = 0x0418,
  wmfFloodFill = 0x0419,
  wmfRectangle = 0x041B,
  wmfSetPixel = 0x041F,
  wmfFrameRegion = 0x0429,
  wmfAnimatePalette = 0x0436,
  wmfTextOut = 0x0521,
  wmfPolyPolygon = 0x0538,
  wmfExtFloodFill = 0x0548,
  wmfRoundRect = 0x061C,
  wmfPatBlt = 0x061D,
  wmfEscape = 0x0626,
  wmfCreateRegion = 0x06FF,
  wmfArc = 0x0817,
  wmfPie = 0x081A,
  wmfChord = 0x0830,
  wmfBitBlt = 0x0922,
  wmfDIBBitBlt = 0x0940,
  wmfExtTextOut = 0x0A32,
  wmfStretchBlt = 0x0B23,
  wmfDIBStretchBlt = 0x0B41,
  wmfSetDIBToDev = 0x0D33,
  wmfStretchDIB = 0x0F43,
};

enum class TWMFObjectKind : std::uint8_t { Free, Pen, Brush, Font, Palette, Region };

// One slot of the object table, found by its index in the file. Pens, brushes, fonts and palettes
// are written to the output when created, so just their kind is remembered here. A region writes
// nothing when created; its rectangles stay in the slot until a paint or clip record uses them.
struct TWMFObject {
  TWMFObjectKind Kind = TWMFObjectKind::Free;
  std::vector<std::int32_t> Rects;  // a region: left, top, right, bottom per rectangle
};

// Reads low byte first, one byte at a time, so the address needs no alignment. The caller has to
// make sure that two bytes are there.
std::uint16_t WmfU16(const std::uint8_t* p) noexcept { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t WmfU32(const std::uint8_t* p) noexcept {
  // The casts come before the shifts because a byte of 0x80 or more shifted left by 24 as a signed
  // int would run into the sign bit.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The parameters of one record; reads past them give 0.
struct TWMFParams {
  // Points into the metafile just behind the six-byte record head and owns nothing, so it is valid
  // only as long as the input data.
  const std::uint8_t* Data;
  std::size_t Size;
  // Handlers ask this first where the zeros read from a short record would otherwise be taken for
  // real coordinates or modes.
  bool Has(std::size_t bytes) const noexcept { return Size >= bytes; }
  // Sign-extends the word, so 0xFFFF gives -1. Coordinates and extents go through here; counts,
  // indexes and option bits use U16, where the same word gives 65535.
  std::int32_t I16(std::size_t at) const noexcept {
    return at + 2 <= Size ? static_cast<std::int16_t>(WmfU16(Data + at)) : 0;
  }
  std::uint32_t U16(std::size_t at) const noexcept { return at + 2 <= Size ? WmfU16(Data + at) : 0; }
  std::uint32_t U32(std::size_t at) const noexcept { return at + 4 <= Size ? WmfU32(Data + at) : 0; }
  std::uint8_t U8(std::size_t at) const noexcept { return at < Size ? Data[at] : 0; }
};

// Selections and window origin that the translation follows itself: the
// records that fill regions and blit patterns select objects of their own
// for a moment and put the old ones back.
struct TWMFState {
  // These are the selections of a fresh device context. Stock handles have the top bit set, so
  // they cannot meet a table handle, which is a slot index plus one and at most 65535.
  std::uint32_t Pen = kWmfStockBlackPen, Brush = kWmfStockWhiteBrush;
  // Kept because an offset record is translated into an absolute origin, which needs the current
  // one.
  std::int32_t WindowX = 0, WindowY = 0;
};

// Translates one metafile in a single pass. Run reads the headers and feeds each record to Record,
// which passes object records to Objects and blits to Bitmaps; their output collects in m_Body.
// The header of the result depends on what the whole file set and drew, so Assemble writes it last
// and puts the body behind it. Nothing is reset between runs, so an instance serves one file, and
// the input must outlive it.
class CWMFTranslator {
 public:
  CWMFTranslator(const std::uint8_t* data, std::size_t size, const TWMFDefaults& defaults)
      : m_Data(data), m_Size(size), m_Defaults(defaults), m_Out(m_Body) {}

  std::int32_t Run(std::vector<std::uint8_t>& emf);

 private:
  std::int32_t ReadHeaders();
  std::int32_t Record(std::uint16_t function, const TWMFParams& p);
  std::int32_t Objects(std::uint16_t function, const TWMFParams& p);
  std::int32_t Bitmaps(std::uint16_t function, const TWMFParams& p);
  void Assemble(std::vector<std::uint8_t>& emf);

  std::int32_t NewSlot(TWMFObjectKind kind, std::uint32_t& handle);
  std::int32_t Slot(std::uint32_t index, TWMFObject*& object);
  void Touch(std::int32_t x, std::int32_t y) noexcept;
  void Select(std::uint32_t handle) { m_Out.Record(emrSelectObject, {static_cast<std::int32_t>(handle)}); }
  // Rectangles painted with a brush and no outline (regions, pattern blits).
  void PaintRects(std::uint32_t brush, const std::vector<std::int32_t>& rects);
  void Box(std::uint32_t type, const TWMFParams& p);
  void Points(std::uint32_t type, const TWMFParams& p, std::size_t at, std::uint32_t count);
  // `dx`: the advances of the characters (pairs with ETO_PDY), or none.
  void Text(std::int32_t x, std::int32_t y, std::uint32_t options, const std::int32_t* rect,
            const std::vector<std::int32_t>& dx, const std::uint8_t* chars,
            std::uint32_t count);
  void StretchBlt(std::int32_t dx, std::int32_t dy, std::int32_t dw, std::int32_t dh, std::int32_t sx, std::int32_t sy,
                  std::int32_t sw, std::int32_t sh, std::uint32_t rop, const std::uint8_t* dib, std::size_t dibSize,
                  std::uint32_t usage, bool dibRecord);
  void PatternBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint32_t rop);

  const std::uint8_t* m_Data;
  std::size_t m_Size;
  TWMFDefaults m_Defaults;
  // Declared before m_Out on purpose: members are built in this order, and the builder is given
  // this vector when it is constructed.
  std::vector<std::uint8_t> m_Body;
  CEMFRecordBuilder m_Out;
  bool m_Placeable = false;
  std::int32_t m_Box[4] = {};  // placeable header: left, top, right, bottom
  // Zero when there is no placeable header or it gives no value; Assemble then uses the caller's
  // default.
  std::int32_t m_UnitsPerInch = 0;
  std::vector<TWMFObject> m_Objects;
  TWMFState m_State;
  // One entry per save record still open, bottom first, holding the selections and window origin
  // to go back to.
  std::vector<TWMFState> m_Saved;
  // The first window origin and extent of the file, and the extent of what
  // it draws: the picture's logical rectangle without a placeable header.
  bool m_HaveOrigin = false, m_HaveExtent = false, m_HaveDrawing = false;
  std::int32_t m_Origin[2] = {}, m_Extent[2] = {};
  // Left, top, right, bottom of the touched points, meaningful only once m_HaveDrawing is set.
  std::int32_t m_Drawn[4] = {};
};

// Returns the offset of the first record, 18 or 40, or a negative error. It also sizes the object
// table, so it has to run before any record is translated.
std::int32_t CWMFTranslator::ReadHeaders() {
  std::size_t at = 0;
  if (m_Size >= kPlaceableSize && WmfU32(m_Data) == kPlaceableKey) {
    m_Placeable = true;
    for (int i = 0; i < 4; ++i) m_Box[i] = static_cast<std::int16_t>(WmfU16(m_Data + 6 + 2 * i));
    m_UnitsPerInch = WmfU16(m_Data + 14);
    at = kPlaceableSize;
  }
  // The subtraction cannot wrap: the offset is nonzero only when the data was found to hold at
  // least the placeable header.
  if (m_Size - at < kWMFHeaderSize) return kWMFUnknownFormat;
  const std::uint8_t* h = m_Data + at;
  const std::uint16_t type = WmfU16(h), headerWords = WmfU16(h + 2), version = WmfU16(h + 4);
  if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x100 && version != 0x300)) return kWMFUnknownFormat;
  // The table gets its size here once and never grows. Pointers and references to slots therefore
  // stay valid while a record is handled, and NewSlot fails when the announced number is used up.
  m_Objects.resize(WmfU16(h + 10));
  return static_cast<std::int32_t>(at + kWMFHeaderSize);
}

// Returns 0 or a negative error. The output vector is touched only by Assemble at the very end, so
// on failure it keeps what the caller had in it.
std::int32_t CWMFTranslator::Run(std::vector<std::uint8_t>& emf) {
  const std::int32_t start = ReadHeaders();
  if (start < 0) return start;
  std::size_t pos = static_cast<std::size_t>(start);
  bool ended = false;
  while (pos + 6 <= m_Size) {
    // A size below three words could not even cover the head, and zero would keep the loop at the
    // same position for ever. The upper limit is compared in words, by halving the remaining
    // bytes, so that no product can overflow. A size of 5, for example, means 10 bytes, 4 of them
    // parameters.
    const std::uint32_t words = WmfU32(m_Data + pos);
    const std::uint16_t function = WmfU16(m_Data + pos + 4);
    // The size counts 16-bit words, the six-byte head included.
    if (words < 3 || words > (m_Size - pos) / 2) return kRecordTruncated;
    if (function == wmfEOF) {
      ended = true;
      break;
    }
    const TWMFParams p{m_Data + pos + 6, static_cast<std::size_t>(words) * 2 - 6};
    const std::int32_t rc = Record(function, p);
    if (rc < 0) return rc;
    // Checked after each record, so the body can pass the limit by the output of one record before
    // the translation stops.
    if (m_Body.size() > kWMFMaxOutput) return EngineErr::kOutOfMemory;
    pos += static_cast<std::size_t>(words) * 2;
  }
  if (!ended) return kRecordTruncated;
  Assemble(emf);
  return 0;
}

// Grows the drawn rectangle by one point in logical units. The first point sets both corners, so
// the initial zeros do not pull the rectangle to the origin: (100, 200) followed by (150, 180)
// gives 100, 180, 150, 200. Assemble falls back on this rectangle when neither the file nor the
// caller gives a size.
void CWMFTranslator::Touch(std::int32_t x, std::int32_t y) noexcept {
  if (!m_HaveDrawing) {
    m_Drawn[0] = m_Drawn[2] = x;
    m_Drawn[1] = m_Drawn[3] = y;
    m_HaveDrawing = true;
    return;
  }
  m_Drawn[0] = std::min(m_Drawn[0], x);
  m_Drawn[1] = std::min(m_Drawn[1], y);
  m_Drawn[2] = std::max(m_Drawn[2], x);
  m_Drawn[3] = std::max(m_Drawn[3], y);
}

// Create records name no slot; later records refer to objects by the index the playing system
// would have given them. The lowest free slot must therefore be taken exactly as there. After
// three creations fill slots 0, 1 and 2 and slot 1 is deleted, the next object goes into slot 1
// and gets handle 2.
std::int32_t CWMFTranslator::NewSlot(TWMFObjectKind kind, std::uint32_t& handle) {
  for (std::size_t i = 0; i < m_Objects.size(); ++i) {
    if (m_Objects[i].Kind != TWMFObjectKind::Free) continue;
    m_Objects[i].Kind = kind;
    m_Objects[i].Rects.clear();
    // Slot 0 of the enhanced table is the metafile itself.
    handle = static_cast<std::uint32_t>(i + 1);
    return 0;
  }
  // More objects alive than the header announced.
  return EngineErr::kInvalidHandle;
}

// Refuses an index outside the table but accepts a free slot, so callers still have to look at the
// kind.
std::int32_t CWMFTranslator::Slot(std::uint32_t index, TWMFObject*& object) {
  if (index >= m_Objects.size()) return EngineErr::kInvalidHandle;
  object = &m_Objects[index];
  return 0;
}

void CWMFTranslator::PaintRects(std::uint32_t brush, const std::vector<std::int32_t>& rects) {
  // Leaving early avoids writing selections around nothing.
  if (rects.empty()) return;
  Select(kWmfStockNullPen);
  // Uses the same test as the restoring line at the end, so a brush that is already selected is
  // neither selected again nor put back. m_State is left alone throughout, which is why it can
  // serve as the record of what to restore.
  if (brush != m_State.Brush) Select(brush);
  for (std::size_t i = 0; i + 3 < rects.size(); i += 4) {
    m_Out.Record(emrRectangle, {rects[i], rects[i + 1], rects[i + 2], rects[i + 3]});
    // Both corners are touched because a negative width or height can put the second one to the
    // left of or above the first.
    Touch(rects[i], rects[i + 1]);
    Touch(rects[i + 2], rects[i + 3]);
  }
  Select(m_State.Pen);
  if (brush != m_State.Brush) Select(m_State.Brush);
}

// Records whose parameters are a rectangle given bottom, right, top, left.
void CWMFTranslator::Box(std::uint32_t type, const TWMFParams& p) {
  // For example, the words 50, 80, 10, 20 become the rectangle 20, 10, 80, 50. Callers have
  // checked that the eight bytes are there.
  const std::int32_t b = p.I16(0), r = p.I16(2), t = p.I16(4), l = p.I16(6);
  m_Out.Record(type, {l, t, r, b});
  Touch(l, t);
  Touch(r, b);
}

// Copies the points unchanged, since both formats store them as pairs of 16-bit words, x first.
// Raw reads straight from the record without the bounds check of the accessors, so the caller must
// have checked that `count` points fit behind `at`.
void CWMFTranslator::Points(std::uint32_t type, const TWMFParams& p, std::size_t at, std::uint32_t count) {
  // An empty rectangle, right and bottom before left and top. The first point replaces all four
  // values.
  std::int32_t bounds[4] = {0, 0, -1, -1};
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::int32_t x = p.I16(at + 4 * i), y = p.I16(at + 4 * i + 2);
    Touch(x, y);
    if (i == 0 || x < bounds[0]) bounds[0] = x;
    if (i == 0 || y < bounds[1]) bounds[1] = y;
    if (i == 0 || x > bounds[2]) bounds[2] = x;
    if (i == 0 || y > bounds[3]) bounds[3] = y;
  }
  m_Out.Begin(type);
  for (std::int32_t b : bounds) m_Out.I32(b);
  m_Out.U32(count).Raw(p.Data + at, static_cast<std::size_t>(count) * 4).End();
}

void CWMFTranslator::Text(std::int32_t x, std::int32_t y, std::uint32_t options, const std::int32_t* rect,
                          const std::vector<std::int32_t>& dx, const std::uint8_t* chars, std::uint32_t count) {
  Touch(x, y);
  // The string starts at byte 76 of the record: 8 bytes of head, 16 of bounds, 12 for graphics
  // mode and scales, 8 for the reference point, 12 for count, string offset and options, 16 for
  // the rectangle and 4 for the offset of the advances. Adding or dropping a field here means
  // changing that number in both places.
  m_Out.Begin(emrExtTextOutA).Zeros(16).U32(1).F32(0).F32(0).I32(x).I32(y).U32(count).U32(76).U32(options);
  for (int i = 0; i < 4; ++i) m_Out.I32(rect ? rect[i] : 0);
  // The advances follow the string on a word boundary.
  const std::uint32_t padded = (count + 3) & ~3u;
  // Five characters are padded to 8 bytes, so the advances begin at 76 + 8 = 84 behind three zero
  // bytes. An offset of 0 says that there are none.
  m_Out.U32(dx.empty() ? 0 : 76 + padded).Raw(chars, count).Zeros(padded - count);
  for (std::int32_t d : dx) m_Out.I32(d);
  m_Out.End();
}

// A blit without a source is a filled rectangle. A pattern copy uses the brush the file has
// selected; blackness and whiteness use a stock brush whatever is selected, and PaintRects then
// puts the file's brush back.
void CWMFTranslator::PatternBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint32_t rop) {
  std::uint32_t brush;
  if (rop == kWmfRopPatCopy) brush = m_State.Brush;
  else if (rop == kWmfRopBlackness) brush = kWmfStockBlackBrush;
  else if (rop == kWmfRopWhiteness) brush = kWmfStockWhiteBrush;
  else return;  // raster operations that combine with the destination have no page equivalent
  PaintRects(brush, {x, y, x + w, y + h});
}

// The size of a device-independent bitmap's header and colour table.
std::size_t DIBInfoSize(const std::uint8_t* dib, std::size_t size, std::uint32_t usage) noexcept {
  // Returns 0 for anything it cannot make sense of, which callers take as "no bitmap". This test
  // comes before any read, so the null pointer of an empty vector is fine, and it covers the 12
  // bytes of the smallest header.
  if (size < 12) return 0;
  const std::uint32_t headerSize = WmfU32(dib);
  // Computed in 64 bits because the number of colours comes from the file: 0x40000000 entries of 4
  // bytes would wrap to 0 in 32 bits and pass the size check. With usage 1 the table holds 2-byte
  // palette indexes instead of colours.
  std::uint64_t colors = 0, entry = usage == 1 ? 2 : 4, extra = 0;
  if (headerSize == 12) {
    const std::uint32_t bits = WmfU16(dib + 10);
    // The 12-byte header has no colour count, so the bit depth decides, and its entries are 3
    // bytes. An 8-bit bitmap gives 12 + 256 * 3 = 780.
    colors = bits <= 8 ? (1u << bits) : 0;
    if (usage != 1) entry = 3;
  } else {
    if (headerSize < 40 || size < 40) return 0;
    const std::uint32_t bits = WmfU16(dib + 14), compression = WmfU32(dib + 16), used = WmfU32(dib + 32);
    colors = used ? used : (bits <= 8 ? (1u << bits) : 0);
    // Channel masks follow a 40-byte header as three or four 32-bit values; longer headers hold
    // the masks inside themselves. An 8-bit bitmap without masks or a stated colour count gives 40
    // + 256 * 4 = 1064.
    if (headerSize == 40 && (compression == 3 || compression == 6)) extra = compression == 3 ? 12 : 16;
  }
  const std::uint64_t total = headerSize + extra + colors * entry;
  return total <= size ? static_cast<std::size_t>(total) : 0;
}

void CWMFTranslator::StretchBlt(std::int32_t dx, std::int32_t dy, std::int32_t dw, std::int32_t dh, std::int32_t sx,
                                std::int32_t sy, std::int32_t sw, std::int32_t sh, std::uint32_t rop,
                                const std::uint8_t* dib, std::size_t dibSize, std::uint32_t usage, bool dibRecord) {
  // Splits the bitmap into header with colour table and pixel bits. DIBInfoSize never returns more
  // than the data size, so the size of the bits below cannot wrap.
  const std::size_t info = DIBInfoSize(dib, dibSize, usage);
  if (info == 0) return;  // not a bitmap the converter could read
  Touch(dx, dy);
  Touch(dx + dw, dy + dh);
  const auto cbBmi = static_cast<std::uint32_t>(info), cbBits = static_cast<std::uint32_t>(dibSize - info);
  if (dibRecord) {
    // StretchDIBits: the source rectangle counts from the bitmap's bottom,
    // as the record of the older format does.
    m_Out.Begin(emrStretchDIBits).Zeros(16).I32(dx).I32(dy).I32(sx).I32(sy).I32(sw).I32(sh);
    // The fixed part is 80 bytes, counted from the start of the record: 8 of head, 16 of bounds,
    // 24 for the positions and source size, and these eight fields. The bits follow the colour
    // table directly, so with a 40-byte header they start at 120.
    m_Out.U32(80).U32(cbBmi).U32(80 + cbBmi).U32(cbBits).U32(usage).U32(rop).I32(dw).I32(dh);
  } else {
    m_Out.Begin(emrStretchBlt).Zeros(16).I32(dx).I32(dy).I32(dw).I32(dh).U32(rop).I32(sx).I32(sy);
    // The first six numbers are the identity transform of the source, followed by its background
    // colour and the colour table usage.
    m_Out.F32(1).F32(0).F32(0).F32(1).F32(0).F32(0).U32(0).U32(usage);
    // The fixed part of this record is 108 bytes, the last eight of them the source size written
    // here after the offsets.
    m_Out.U32(108).U32(cbBmi).U32(108 + cbBmi).U32(cbBits).I32(sw).I32(sh);
  }
  // One copy serves both offsets, because the bitmap already holds its header, table and bits in a
  // row.
  m_Out.Raw(dib, dibSize).End();
}

// A device-dependent bitmap of the older format as a device-independent
// one (rows bottom-up on 32-bit boundaries). Empty when it does not fit.
std::vector<std::uint8_t> DIBFromBitmap16(const std::uint8_t* p, std::size_t size) {
  std::vector<std::uint8_t> dib;
  if (size < 10) return dib;
  // Read as signed, so that sizes of 0x8000 and more come out negative and are refused with zero
  // below.
  const std::int32_t width = static_cast<std::int16_t>(WmfU16(p + 2)), height = static_cast<std::int16_t>(WmfU16(p + 4));
  const std::int32_t stride16 = static_cast<std::int16_t>(WmfU16(p + 6));
  const std::uint32_t planes = p[8], bits = p[9];
  if (width <= 0 || height <= 0 || planes != 1 || stride16 <= 0) return dib;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return dib;
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bits + 7) / 8;
  // Keeps the row copy inside the source: each row must hold its pixels, and all rows must fit
  // behind the ten-byte head. Rows may be longer than their pixels, since the older format pads
  // them to 16 bits.
  if (static_cast<std::uint64_t>(stride16) < rowBytes ||
      static_cast<std::uint64_t>(stride16) * static_cast<std::uint64_t>(height) > size - 10)
    return dib;
  const std::uint32_t colors = bits <= 8 ? (1u << bits) : 0;
  // Five 8-bit pixels take 5 bytes, usually 6 per row in the source, and 8 per row here. The
  // result is never less than rowBytes, so each copied row fits.
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
  // The zero fill is relied on: it supplies the header fields not set below, such as no
  // compression, the fourth byte of each colour and the padding of the rows.
  dib.resize(40 + colors * 4 + stride * static_cast<std::uint64_t>(height), 0);
  std::uint8_t* d = dib.data();
  auto put32 = [](std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(d, 40);
  put32(d + 4, static_cast<std::uint32_t>(width));
  // A positive height declares the rows bottom-up, which is why the copy at the end reverses them.
  put32(d + 8, static_cast<std::uint32_t>(height));
  d[12] = 1;
  d[14] = static_cast<std::uint8_t>(bits);
  put32(d + 32, colors);
  // A device bitmap has no colour table: grey levels stand in for the
  // device's palette, black and white for a monochrome one.
  for (std::uint32_t i = 0; i < colors; ++i) {
    // Spreads the greys evenly from black to white: two colours give 0 and 255, sixteen give steps
    // of 17.
    const auto level = static_cast<std::uint8_t>(colors > 1 ? i * 255 / (colors - 1) : 0);
    d[40 + 4 * i] = d[41 + 4 * i] = d[42 + 4 * i] = level;
  }
  std::uint8_t* pixels = d + 40 + colors * 4;
  // With three rows, source row 0 lands in row 2 of the result and source row 2 in row 0.
  for (std::int32_t row = 0; row < height; ++row)
    std::memcpy(pixels + stride * static_cast<std::uint64_t>(height - 1 - row),
                p + 10 + static_cast<std::uint64_t>(stride16) * static_cast<std::uint64_t>(row), rowBytes);
  return dib;
}

// The high byte of a blit function is the number of parameter words in its form without a bitmap.
// For 0x0940 that is 9, and with the three words of the head the record is (9 + 3) * 2 = 24 bytes.
// A record of that size leaves 18 bytes of parameters and goes to PatternBlt.
std::int32_t CWMFTranslator::Bitmaps(std::uint16_t function, const TWMFParams& p) {
  // A blit record carries a bitmap unless its size is its fixed part only.
  const bool noBitmap = p.Size + 6 == (static_cast<std::size_t>(function >> 8) + 3) * 2;
  const std::uint32_t rop = p.U32(0);
  switch (function) {
    case wmfBitBlt:
    case wmfDIBBitBlt: {
      if (noBitmap) {
        // This form has one more word before the height, so each of these offsets is two higher
        // than in the form with a bitmap below.
        if (p.Has(18)) PatternBlt(p.I16(16), p.I16(14), p.I16(12), p.I16(10), rop);
        return 0;
      }
      if (!p.Has(16)) return 0;
      const std::int32_t sy = p.I16(4), sx = p.I16(6), h = p.I16(8), w = p.I16(10), dy = p.I16(12), dx = p.I16(14);
      if (function == wmfDIBBitBlt) {
        // This blit does not scale, so the one width and height serve for both source and
        // destination.
        StretchBlt(dx, dy, w, h, sx, sy, w, h, rop, p.Data + 16, p.Size - 16, 0, false);
      } else {
        const std::vector<std::uint8_t> dib = DIBFromBitmap16(p.Data + 16, p.Size - 16);
        // If the conversion failed, the vector is empty and StretchBlt returns without drawing.
        StretchBlt(dx, dy, w, h, sx, sy, w, h, rop, dib.data(), dib.size(), 0, false);
      }
      return 0;
    }
    case wmfStretchBlt:
    case wmfDIBStretchBlt: {
      if (noBitmap) {
        if (p.Has(22)) PatternBlt(p.I16(20), p.I16(18), p.I16(16), p.I16(14), rop);
        return 0;
      }
      if (!p.Has(20)) return 0;
      const std::int32_t sh = p.I16(4), sw = p.I16(6), sy = p.I16(8), sx = p.I16(10), dh = p.I16(12), dw = p.I16(14),
                         dy = p.I16(16), dx = p.I16(18);
      if (function == wmfDIBStretchBlt) {
        StretchBlt(dx, dy, dw, dh, sx, sy, sw, sh, rop, p.Data + 20, p.Size - 20, 0, false);
      } else {
        const std::vector<std::uint8_t> dib = DIBFromBitmap16(p.Data + 20, p.Size - 20);
        StretchBlt(dx, dy, dw, dh, sx, sy, sw, sh, rop, dib.data(), dib.size(), 0, false);
      }
      return 0;
    }
    case wmfStretchDIB: {
      if (!p.Has(22)) return 0;
      const std::uint32_t usage = p.U16(4);
      const std::int32_t sh = p.I16(6), sw = p.I16(8), sy = p.I16(10), sx = p.I16(12), dh = p.I16(14), dw = p.I16(16),
                         dy = p.I16(18), dx = p.I16(20);
      StretchBlt(dx, dy, dw, dh, sx, sy, sw, sh, rop, p.Data + 22, p.Size - 22, usage, true);
      return 0;
    }
    case wmfSetDIBToDev: {
      if (!p.Has(18)) return 0;
      // This record starts with the colour usage, not with a raster operation, so the value read
      // into `rop` above means nothing here.
      const std::uint32_t usage = p.U16(0);
      const std::int32_t sy = p.I16(6), sx = p.I16(8), h = p.I16(10), w = p.I16(12), dy = p.I16(14), dx = p.I16(16);
      StretchBlt(dx, dy, w, h, sx, sy, w, h, kWmfRopSrcCopy, p.Data + 18, p.Size - 18, usage, true);
      return 0;
    }
    case wmfPatBlt:
      if (p.Has(12)) PatternBlt(p.I16(10), p.I16(8), p.I16(6), p.I16(4), rop);
      return 0;
    default: return 0;
  }
}

// Create records take their slot before looking at their contents, so that even an object that
// cannot be read keeps its place and later indexes still fit. Records that use an object add one
// to its index for the handle. An index outside the table ends the translation; an object of an
// unsuitable kind is just ignored.
std::int32_t CWMFTranslator::Objects(std::uint16_t function, const TWMFParams& p) {
  std::uint32_t handle = 0;
  std::int32_t rc = 0;
  switch (function) {
    case wmfCreatePenIndirect:
      if ((rc = NewSlot(TWMFObjectKind::Pen, handle)) < 0) return rc;
      // Missing parameters read as 0 and still produce a pen, so the handle exists when a later
      // record selects it.
      m_Out.Record(emrCreatePen, {static_cast<std::int32_t>(handle), static_cast<std::int32_t>(p.U16(0)), p.I16(2),
                                  p.I16(4), static_cast<std::int32_t>(p.U32(6))});
      return 0;
    case wmfCreateBrushIndirect:
      if ((rc = NewSlot(TWMFObjectKind::Brush, handle)) < 0) return rc;
      m_Out.Record(emrCreateBrushIndirect, {static_cast<std::int32_t>(handle), static_cast<std::int32_t>(p.U16(0)),
                                            static_cast<std::int32_t>(p.U32(2)), static_cast<std::int32_t>(p.U16(6))});
      return 0;
    case wmfCreateFontIndirect: {
      if ((rc = NewSlot(TWMFObjectKind::Font, handle)) < 0) return rc;
      m_Out.Begin(emrExtCreateFontIndirectW).U32(handle);
      // Height, width, escapement, orientation and weight, widened from 16 to 32 bits with their
      // sign. Eight single-byte attributes follow unchanged.
      for (std::size_t i = 0; i < 5; ++i) m_Out.I32(p.I16(2 * i));
      for (std::size_t i = 10; i < 18; ++i) m_Out.U8(p.U8(i));
      // The face name is 8-bit text ended by a zero.
      bool ended = false;
      for (std::size_t i = 0; i < 32; ++i) {
        // The last of the 32 characters is forced to zero so the name always ends, and whatever
        // follows the first zero is dropped. Each byte becomes one 16-bit unit with the same
        // value.
        const std::uint8_t c = ended || i == 31 ? 0 : p.U8(18 + i);
        ended = ended || c == 0;
        m_Out.U16(c);
      }
      m_Out.End();
      return 0;
    }
    case wmfCreatePalette: {
      if ((rc = NewSlot(TWMFObjectKind::Palette, handle)) < 0) return rc;
      // Entries of four bytes follow the start word and the count.
      const std::uint32_t count =
          std::min<std::uint32_t>(p.U16(2), static_cast<std::uint32_t>(p.Size < 4 ? 0 : (p.Size - 4) / 4));
      // The count is already cut to the entries present, which keeps the copy inside the record:
      // 300 claimed entries in 404 bytes become (404 - 4) / 4 = 100.
      m_Out.Begin(emrCreatePalette).U32(handle).U16(0x300).U16(static_cast<std::uint16_t>(count));
      if (count) m_Out.Raw(p.Data + 4, static_cast<std::size_t>(count) * 4);
      m_Out.End();
      return 0;
    }
    case wmfCreatePatternBrush:
    case wmfDIBCreatePatternBrush: {
      if ((rc = NewSlot(TWMFObjectKind::Brush, handle)) < 0) return rc;
      std::vector<std::uint8_t> dib;
      std::uint32_t usage = 0;
      if (function == wmfCreatePatternBrush) {
        // The bitmap's head, 18 unused bytes, then its bits.
        if (p.Has(28)) {
          // Puts the head and the bits next to each other, because DIBFromBitmap16 expects the
          // rows right behind the first ten bytes.
          std::vector<std::uint8_t> joined(p.Data, p.Data + 10);
          joined.insert(joined.end(), p.Data + 28, p.Data + p.Size);
          dib = DIBFromBitmap16(joined.data(), joined.size());
        }
      } else if (p.Has(4)) {
        usage = p.U16(2);
        // Style 3 marks a bitmap of the older device-dependent kind; with other styles the bytes
        // are taken as a device-independent bitmap as they are.
        if (p.U16(0) == 3) dib = DIBFromBitmap16(p.Data + 4, p.Size - 4);
        else dib.assign(p.Data + 4, p.Data + p.Size);
      }
      // A record too short for either form leaves the vector empty, which gives 0 here and leads
      // to the grey brush.
      const std::size_t info = DIBInfoSize(dib.data(), dib.size(), usage);
      if (info == 0) {
        // Unreadable pattern: a grey brush keeps the area visible.
        m_Out.Record(emrCreateBrushIndirect, {static_cast<std::int32_t>(handle), 0, 0x808080, 0});
        return 0;
      }
      // The bitmap starts at byte 32: 8 bytes of head and the six fields written here and on the
      // next line.
      m_Out.Begin(emrCreateDIBPatternBrushPt).U32(handle).U32(usage).U32(32).U32(static_cast<std::uint32_t>(info));
      m_Out.U32(static_cast<std::uint32_t>(32 + info)).U32(static_cast<std::uint32_t>(dib.size() - info));
      m_Out.Raw(dib.data(), dib.size()).End();
      return 0;
    }
    case wmfCreateRegion: {
      if ((rc = NewSlot(TWMFObjectKind::Region, handle)) < 0) return rc;
      std::vector<std::int32_t>& rects = m_Objects[handle - 1].Rects;
      // Each scan is a count, a top and a bottom, then that many x coordinates, then the count
      // again: 6 + 2 * count + 2 bytes. A count of 4 takes 16 bytes and describes two rectangles
      // of the same height.
      const std::uint32_t scans = p.U16(10);
      std::size_t at = 22;
      for (std::uint32_t s = 0; s < scans && at + 6 <= p.Size; ++s) {
        const std::uint32_t count = p.U16(at);
        const std::int32_t top = p.I16(at + 2), bottom = p.I16(at + 4);
        if (at + 6 + static_cast<std::size_t>(count) * 2 + 2 > p.Size) break;
        // The coordinates are pairs of left and right; an odd one at the end has no partner and is
        // left out. A scan that does not fit the record ends the loop before this point, and the
        // rectangles read so far are kept.
        for (std::uint32_t i = 0; i + 1 < count; i += 2) {
          if (rects.size() >= 4 * kWMFMaxRegionRects) return kRecordTruncated;
          rects.insert(rects.end(), {p.I16(at + 6 + 2 * i), top, p.I16(at + 8 + 2 * i), bottom});
        }
        at += 6 + static_cast<std::size_t>(count) * 2 + 2;
      }
      // A region without scans is its bounding rectangle.
      if (rects.empty() && scans == 0 && p.Has(22)) rects = {p.I16(14), p.I16(16), p.I16(18), p.I16(20)};
      return 0;
    }
    case wmfSelectObject:
    case wmfDeleteObject:
    case wmfSelectPalette:
    case wmfSelectClipRegion: {
      TWMFObject* object = nullptr;
      if ((rc = Slot(p.U16(0), object)) < 0) return rc;
      handle = p.U16(0) + 1;
      if (function == wmfDeleteObject) {
        // A region had no create record in the output, so it gets no delete record either. The
        // slot is freed in any case, ready for the next object.
        if (object->Kind != TWMFObjectKind::Free && object->Kind != TWMFObjectKind::Region)
          m_Out.Record(emrDeleteObject, {static_cast<std::int32_t>(handle)});
        object->Kind = TWMFObjectKind::Free;
        object->Rects.clear();
        return 0;
      }
      if (function == wmfSelectClipRegion || object->Kind == TWMFObjectKind::Region) {
        // Back to no clipping, then the region's bounding rectangle.
        m_Out.Record(emrExtSelectClipRgn, {0, 5});
        // A clip record that names a slot without a region, or with an empty one, leaves the
        // clipping removed.
        if (object->Kind == TWMFObjectKind::Region && !object->Rects.empty()) {
          std::int32_t box[4] = {object->Rects[0], object->Rects[1], object->Rects[2], object->Rects[3]};
          for (std::size_t i = 4; i + 3 < object->Rects.size(); i += 4) {
            box[0] = std::min(box[0], object->Rects[i]);
            box[1] = std::min(box[1], object->Rects[i + 1]);
            box[2] = std::max(box[2], object->Rects[i + 2]);
            box[3] = std::max(box[3], object->Rects[i + 3]);
          }
          m_Out.Record(emrIntersectClipRect, {box[0], box[1], box[2], box[3]});
        }
        return 0;
      }
      if (function == wmfSelectPalette) {
        if (object->Kind == TWMFObjectKind::Palette) m_Out.Record(emrSelectPalette, {static_cast<std::int32_t>(handle)});
        return 0;
      }
      // Selecting an empty slot selects nothing, as on the original system.
      if (object->Kind == TWMFObjectKind::Pen) m_State.Pen = handle;
      else if (object->Kind == TWMFObjectKind::Brush) m_State.Brush = handle;
      else if (object->Kind != TWMFObjectKind::Font) return 0;
      // Pen and brush are noted in m_State just above, so that PaintRects can restore them. Fonts
      // are not, since nothing in the translation replaces them for a moment.
      Select(handle);
      return 0;
    }
    case wmfFillRegion:
    case wmfPaintRegion:
    case wmfFrameRegion: {
      TWMFObject* region = nullptr;
      if ((rc = Slot(p.U16(0), region)) < 0) return rc;
      // Painting uses the selected brush. Filling and framing name their own in the second
      // parameter, and nothing is drawn if that slot holds something else.
      std::uint32_t brush = m_State.Brush;
      if (function != wmfPaintRegion) {
        TWMFObject* b = nullptr;
        if ((rc = Slot(p.U16(2), b)) < 0) return rc;
        if (b->Kind != TWMFObjectKind::Brush) return 0;
        brush = p.U16(2) + 1;
      }
      if (region->Kind != TWMFObjectKind::Region) return 0;
      if (function != wmfFrameRegion) {
        PaintRects(brush, region->Rects);
        return 0;
      }
      // The frame: a band of the given width and height inside each rectangle.
      const std::int32_t w = std::abs(p.I16(6)), h = std::abs(p.I16(4));
      std::vector<std::int32_t> bands;
      const std::vector<std::int32_t>& r = region->Rects;
      for (std::size_t i = 0; i + 3 < r.size(); i += 4) {
        // The rectangle 0, 0, 100, 50 with a width of 3 and a height of 2 gives 0, 0, 100, 2 at
        // the top and 0, 48, 100, 50 at the bottom. The next line adds 0, 0, 3, 50 and 97, 0, 100,
        // 50 for the sides.
        bands.insert(bands.end(), {r[i], r[i + 1], r[i + 2], r[i + 1] + h, r[i], r[i + 3] - h, r[i + 2], r[i + 3]});
        bands.insert(bands.end(), {r[i], r[i + 1], r[i] + w, r[i + 3], r[i + 2] - w, r[i + 1], r[i + 2], r[i + 3]});
      }
      PaintRects(brush, bands);
      return 0;
    }
    default: return 0;
  }
}

// A negative result ends the whole translation. Most records too short for their fixed fields are
// skipped, while counts that reach past the record are errors. Parameters are generally stored in
// the reverse order of the drawing call, so x follows y and the fields are picked from the end.
std::int32_t CWMFTranslator::Record(std::uint16_t function, const TWMFParams& p) {
  auto one = [&](std::uint32_t type) {
    // The value is widened from 16 to 32 bits. Without a parameter nothing is written, as the 0
    // read in its place would be taken for a mode.
    if (p.Has(2)) m_Out.Record(type, {static_cast<std::int32_t>(p.U16(0))});
  };
  switch (function) {
    case wmfSetBkMode: one(emrSetBkMode); return 0;
    case wmfSetROP2: one(emrSetROP2); return 0;
    case wmfSetPolyFillMode: one(emrSetPolyFillMode); return 0;
    case wmfSetStretchBltMode: one(emrSetStretchBltMode); return 0;
    case wmfSetTextAlign: one(emrSetTextAlign); return 0;
    // A mode such as 2, with its fixed physical units, therefore becomes 8, the mode Assemble sets
    // before the body.
    case wmfSetMapMode:
      // The picture's own window is mapped onto its frame: only the
      // isotropic mode changes how.
      if (p.Has(2)) m_Out.Record(emrSetMapMode, {p.U16(0) == 7 ? 7 : 8});
      return 0;
    case wmfSetBkColor:
      if (p.Has(4)) m_Out.Record(emrSetBkColor, {static_cast<std::int32_t>(p.U32(0))});
      return 0;
    case wmfSetTextColor:
      if (p.Has(4)) m_Out.Record(emrSetTextColor, {static_cast<std::int32_t>(p.U32(0))});
      return 0;
    case wmfSetWindowOrg:
      if (!p.Has(4)) return 0;
      m_State.WindowX = p.I16(2);
      m_State.WindowY = p.I16(0);
      // Only the first origin describes the picture's frame; later ones just move the drawing.
      // Assemble uses it together with the first extent.
      if (!m_HaveOrigin) {
        m_Origin[0] = m_State.WindowX;
        m_Origin[1] = m_State.WindowY;
        m_HaveOrigin = true;
      }
      m_Out.Record(emrSetWindowOrgEx, {m_State.WindowX, m_State.WindowY});
      return 0;
    case wmfOffsetWindowOrg:
      if (!p.Has(4)) return 0;
      // An origin of (10, 20) with an offset of (-3, 5) is written as (7, 25). It does not count
      // as a first origin.
      m_State.WindowX += p.I16(2);
      m_State.WindowY += p.I16(0);
      m_Out.Record(emrSetWindowOrgEx, {m_State.WindowX, m_State.WindowY});
      return 0;
    case wmfSetWindowExt:
      // An extent of zero gives no usable scale, so the record is dropped and the previous extent
      // stays in force.
      if (!p.Has(4) || p.I16(0) == 0 || p.I16(2) == 0) return 0;
      if (!m_HaveExtent) {
        m_Extent[0] = p.I16(2);
        m_Extent[1] = p.I16(0);
        m_HaveExtent = true;
      }
      m_Out.Record(emrSetWindowExtEx, {p.I16(2), p.I16(0)});
      return 0;
    case wmfScaleWindowExt:
      // Written as x numerator, x denominator, y numerator, y denominator. The extent noted for
      // the frame is not scaled along.
      if (p.Has(8)) m_Out.Record(emrScaleWindowExtEx, {p.I16(6), p.I16(4), p.I16(2), p.I16(0)});
      return 0;
    case wmfMoveTo:
    case wmfLineTo:
      if (!p.Has(4)) return 0;
      Touch(p.I16(2), p.I16(0));
      m_Out.Record(function == wmfMoveTo ? emrMoveToEx : emrLineTo, {p.I16(2), p.I16(0)});
      return 0;
    case wmfRectangle:
      if (p.Has(8)) Box(emrRectangle, p);
      return 0;
    case wmfEllipse:
      if (p.Has(8)) Box(emrEllipse, p);
      return 0;
    case wmfIntersectClipRect:
      if (p.Has(8)) m_Out.Record(emrIntersectClipRect, {p.I16(6), p.I16(4), p.I16(2), p.I16(0)});
      return 0;
    case wmfExcludeClipRect:
      if (p.Has(8)) m_Out.Record(emrExcludeClipRect, {p.I16(6), p.I16(4), p.I16(2), p.I16(0)});
      return 0;
    case wmfRoundRect:
      if (!p.Has(12)) return 0;
      m_Out.Record(emrRoundRect, {p.I16(10), p.I16(8), p.I16(6), p.I16(4), p.I16(2), p.I16(0)});
      Touch(p.I16(10), p.I16(8));
      Touch(p.I16(6), p.I16(4));
      return 0;
    case wmfArc:
    case wmfPie:
    case wmfChord: {
      if (!p.Has(16)) return 0;
      const std::uint32_t type = function == wmfArc ? emrArc : (function == wmfPie ? emrPie : emrChord);
      m_Out.Record(type, {p.I16(14), p.I16(12), p.I16(10), p.I16(8), p.I16(6), p.I16(4), p.I16(2), p.I16(0)});
      // Only the box of the ellipse is touched. The other two points give the directions where the
      // arc starts and ends and may lie far away from it.
      Touch(p.I16(14), p.I16(12));
      Touch(p.I16(10), p.I16(8));
      return 0;
    }
    case wmfSetPixel:
      if (!p.Has(8)) return 0;
      Touch(p.I16(6), p.I16(4));
      m_Out.Record(emrSetPixelV, {p.I16(6), p.I16(4), static_cast<std::int32_t>(p.U32(0))});
      return 0;
    case wmfPolygon:
    case wmfPolyline: {
      const std::int32_t count = p.I16(0);
      // Subtracting at most the record's own size keeps this from wrapping when even the count is
      // missing. With 10 bytes of parameters, 8 remain and two points are the limit.
      if (count < 0 || static_cast<std::size_t>(count) * 4 > p.Size - std::min<std::size_t>(p.Size, 2))
        return kRecordTruncated;
      if (count > 0) Points(function == wmfPolygon ? emrPolygon16 : emrPolyline16, p, 2, static_cast<std::uint32_t>(count));
      return 0;
    }
    case wmfPolyPolygon: {
      const std::uint32_t polys = p.U16(0);
      // Done in two steps, since the counts must be known to be present before they can be summed.
      // Two polygons of 3 and 4 points put the points at byte 6 and need 28 bytes from there. The
      // sum is 64-bit, so large counts cannot wrap past the second check.
      if (2 + static_cast<std::size_t>(polys) * 2 > p.Size) return kRecordTruncated;
      std::uint64_t total = 0;
      for (std::uint32_t i = 0; i < polys; ++i) total += p.U16(2 + 2 * i);
      const std::size_t at = 2 + static_cast<std::size_t>(polys) * 2;
      if (total * 4 > p.Size - at) return kRecordTruncated;
      if (polys == 0 || total == 0) return 0;
      m_Out.Begin(emrPolyPolygon16).Zeros(16).U32(polys).U32(static_cast<std::uint32_t>(total));
      // The counts grow from 16 to 32 bits here, while the points behind them are copied as they
      // are.
      for (std::uint32_t i = 0; i < polys; ++i) m_Out.U32(p.U16(2 + 2 * i));
      m_Out.Raw(p.Data + at, static_cast<std::size_t>(total) * 4).End();
      for (std::uint64_t i = 0; i < total; ++i) Touch(p.I16(at + 4 * i), p.I16(at + 4 * i + 2));
      return 0;
    }
    case wmfTextOut: {
      const std::uint32_t count = p.U16(0);
      const std::size_t padded = (static_cast<std::size_t>(count) + 1) & ~static_cast<std::size_t>(1);
      // The position comes after the string, y first. Five characters are padded to 6, so y is at
      // byte 8, x at byte 10, and the record needs 12 bytes.
      if (2 + padded + 4 > p.Size) return kRecordTruncated;
      Text(p.I16(2 + padded + 2), p.I16(2 + padded), 0, nullptr, {}, p.Data + 2, count);
      return 0;
    }
    case wmfExtTextOut: {
      if (!p.Has(8)) return 0;
      const std::int32_t y = p.I16(0), x = p.I16(2);
      const std::uint32_t count = p.U16(4), options = p.U16(6);
      std::size_t at = 8;
      std::int32_t rect[4] = {};
      const bool hasRect = (options & 6) != 0;  // ETO_OPAQUE, ETO_CLIPPED
      if (hasRect) {
        // Unlike the box records, this rectangle is stored left, top, right, bottom. It is present
        // only with one of the two options, so the string starts at byte 8 or at byte 16.
        for (int i = 0; i < 4; ++i) rect[i] = p.I16(at + 2 * i);
        at += 8;
      }
      if (at + count > p.Size) return kRecordTruncated;
      // The advances after the string (padded to a word), one per
      // character or a pair each with ETO_PDY; kept when all are there.
      std::vector<std::int32_t> dx;
      // Three characters behind a rectangle end at byte 19, so the advances start at 20. They take
      // 6 bytes, or 12 when each character has a pair.
      const std::size_t entries = (options & 0x2000) ? 2 * static_cast<std::size_t>(count) : count;
      const std::size_t dxAt = at + ((count + 1) & ~1u);
      if (count > 0 && dxAt + 2 * entries <= p.Size)
        for (std::size_t i = 0; i < entries; ++i) dx.push_back(p.I16(dxAt + 2 * i));
      Text(x, y, options, hasRect ? rect : nullptr, dx, p.Data + at, count);
      return 0;
    }
    case wmfSaveDC:
      if (m_Saved.size() >= kWMFMaxSaves) return kSaveOverflow;
      // Saved alongside the record written next, so that this stack and the one of the converter
      // keep the same depth.
      m_Saved.push_back(m_State);
      m_Out.Record(emrSaveDC, {});
      return 0;
    case wmfRestoreDC: {
      const std::int32_t level = p.I16(0);
      // Negative levels count back from the top, positive ones from the bottom.
      std::size_t keep = m_Saved.size();
      // With three states saved, -1 keeps two and returns to the third, while 1 keeps none and
      // returns to the first. Level 0 and levels beyond the stack change nothing here.
      if (level < 0) keep = static_cast<std::size_t>(-level) <= keep ? keep + level : keep;
      else if (level > 0 && static_cast<std::size_t>(level) <= keep) keep = static_cast<std::size_t>(level) - 1;
      if (keep < m_Saved.size()) {
        m_State = m_Saved[keep];
        m_Saved.resize(keep);
      }
      m_Out.Record(emrRestoreDC, {level});
      return 0;
    }
    case wmfBitBlt:
    case wmfDIBBitBlt:
    case wmfStretchBlt:
    case wmfDIBStretchBlt:
    case wmfStretchDIB:
    case wmfSetDIBToDev:
    case wmfPatBlt:
      return Bitmaps(function, p);
    case wmfCreatePenIndirect:
    case wmfCreateBrushIndirect:
    case wmfCreateFontIndirect:
    case wmfCreatePalette:
    case wmfCreatePatternBrush:
    case wmfDIBCreatePatternBrush:
    case wmfCreateRegion:
    case wmfSelectObject:
    case wmfDeleteObject:
    case wmfSelectPalette:
    case wmfSelectClipRegion:
    case wmfFillRegion:
    case wmfPaintRegion:
    case wmfFrameRegion:
      return Objects(function, p);
    default:
      // Escapes, palettes animation, flood fills, viewport records (the
      // frame is the viewport) and the like change nothing on the page.
      return 0;
  }
}

void CWMFTranslator::Assemble(std::vector<std::uint8_t>& emf) {
  // The picture's logical rectangle and how many of its units make an inch.
  double left, top, width, height;
  // Applies to sizes from the window, the caller or the drawing; a placeable header can replace it
  // with its own value.
  double perInch = m_Defaults.UnitsPerInch > 0 ? m_Defaults.UnitsPerInch : 2400;
  if (m_Placeable) {
    left = m_Box[0];
    top = m_Box[1];
    width = static_cast<double>(m_Box[2]) - m_Box[0];
    height = static_cast<double>(m_Box[3]) - m_Box[1];
    if (m_UnitsPerInch > 0) perInch = m_UnitsPerInch;
  } else if (m_HaveExtent) {
    left = m_HaveOrigin ? m_Origin[0] : 0;
    top = m_HaveOrigin ? m_Origin[1] : 0;
    // The extent can be negative when an axis runs the other way. The sign goes into the window
    // record below, which mirrors the picture, while the frame uses the absolute size.
    width = m_Extent[0];
    height = m_Extent[1];
  } else if (m_Defaults.Width > 0 && m_Defaults.Height > 0) {
    left = top = 0;
    width = m_Defaults.Width;
    height = m_Defaults.Height;
  } else if (m_HaveDrawing) {
    left = m_Drawn[0];
    top = m_Drawn[1];
    width = static_cast<double>(m_Drawn[2]) - m_Drawn[0];
    height = static_cast<double>(m_Drawn[3]) - m_Drawn[1];
  } else {
    left = top = 0;
    width = height = perInch;
  }
  // The window extent written below must not be zero, which a flat box or a single horizontal or
  // vertical line would give.
  if (width == 0) width = 1;
  if (height == 0) height = 1;
  // The frame in points; at least 2, since an extent of 1 x 1 means text
  // mapping to the converter.
  const auto points = [perInch](double units) {
    // At 1440 units per inch, 2880 units make 144 points. The upper limit keeps the value within
    // range for the conversion to an integer.
    return static_cast<std::int32_t>(std::max(2.0, std::min(1e6, std::round(std::fabs(units) * 72.0 / perInch))));
  };
  const std::int32_t w = points(width), h = points(height);
  // A reference device of 72 pixels per inch, so that the frame in pixels
  // is the frame in points.
  const auto hundredthsMM = [](std::int32_t pt) { return static_cast<std::int32_t>(pt * 2540.0 / 72.0); };
  CEMFRecordBuilder out(emf);
  emf.clear();
  out.Begin(emrHeader).I32(0).I32(0).I32(w).I32(h).I32(0).I32(0).I32(hundredthsMM(w)).I32(hundredthsMM(h));
  // The signature and version are followed by two zeros at bytes 48 and 52, the total size and the
  // record count. They are filled in at the end, when both are known.
  out.U32(0x464D4520u).U32(0x10000).U32(0).U32(0);
  // One more than the table for the reserved slot 0. The limit keeps a full table of 65535 objects
  // from wrapping to 0.
  out.U16(static_cast<std::uint16_t>(std::min<std::size_t>(m_Objects.size() + 1, 0xFFFF))).U16(0);
  out.U32(0).U32(0).U32(0).I32(720).I32(720).I32(254).I32(254).U32(0).U32(0).U32(0).I32(254000).I32(254000);
  out.End();
  // This mapping has to come before the body, so that the window records of the file itself can
  // change it. Viewport records of the file are not translated, so the viewport set here stays.
  out.Record(emrSetMapMode, {8});
  out.Record(emrSetWindowOrgEx, {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top)});
  out.Record(emrSetWindowExtEx, {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)});
  out.Record(emrSetViewportOrgEx, {0, 0});
  out.Record(emrSetViewportExtEx, {w, h});
  // The body goes in behind the builder's back, so the builder's record count does not include it.
  // That is why the counts of both builders are added below.
  emf.insert(emf.end(), m_Body.begin(), m_Body.end());
  out.Record(emrEOF, {0, 16, 20});
  const auto bytes = static_cast<std::uint32_t>(emf.size());
  const auto records = static_cast<std::uint32_t>(out.Records() + m_Out.Records());
  // Patched last, because appending can move the vector's storage and changes the size.
  std::memcpy(emf.data() + 48, &bytes, 4);
  std::memcpy(emf.data() + 52, &records, 4);
}

} // namespace

bool IsWindowsMetafile(const std::uint8_t* data, std::size_t size) noexcept {
  if (!data || size < kWMFHeaderSize) return false;
  // The key alone is enough for a yes. The standard header behind it is checked by ReadHeaders, so
  // a file accepted here can still fail to translate.
  if (size >= kPlaceableSize && WmfU32(data) == kPlaceableKey) return true;
  const std::uint16_t type = WmfU16(data), words = WmfU16(data + 2), version = WmfU16(data + 4);
  return (type == 1 || type == 2) && words == 9 && (version == 0x100 || version == 0x300);
}

// The result is 0 or a negative error, and the output is replaced only on success. The input is
// read in place and has to stay valid just for the call.
std::int32_t TranslateWindowsMetafile(const std::uint8_t* data, std::size_t size, const TWMFDefaults& defaults,
                                      std::vector<std::uint8_t>& emf) {
  if (!IsWindowsMetafile(data, size)) return kWMFUnknownFormat;
  CWMFTranslator translator(data, size, defaults);
  return translator.Run(emf);
}

} // namespace Tarvoni

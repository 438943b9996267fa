/*
 * Reads the sfnt tables that carry metrics, names and character maps, and stores the results in
 * members shared by the readers. Tables are reached in two ways: LoadTable appends one to a
 * growing buffer and rewrites its record to point there, while ReadTableToScratch gives a
 * short-lived copy that the next scratch use replaces. The readers build on each other: ReadHead
 * sets the units per em, ReadMaxp the glyph count, ReadOS2 claims ascent and descent ahead of
 * ReadHhea, and LoadCMap installs the glyph map that ReadHmtx and SetWidths query. Damage that
 * cannot be worked around is thrown as an engine code.
 */
#include "font/drv_truetype_base.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "font/drv_font_errors.h"
#include "font/drv_font_stream.h"
#include "font/drv_glyph_manager.h"
#include "font/drv_glyph_names.h"
#include "font/drv_sfnt_read.h"
#include "font/drv_truetype_cmaps.h"
#include "foundation/drv_errlog.h"

namespace DRV_FONT {

namespace {

const char kBaseSourceFile[] = "source/font/drv_truetype_base";

// Packs the letters big-endian so that a tag compares directly with GetU32 of a directory record:
// "head" gives 0x68656164. The casts through unsigned char prevent sign extension.
constexpr std::uint32_t MakeTag(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8 | static_cast<unsigned char>(d);
}

// Indexed by the tt slot numbers, so the order here must match that enumeration.
const std::uint32_t kTags[ttTableCount] = {
    MakeTag('O', 'S', '/', '2'), MakeTag('c', 'm', 'a', 'p'), MakeTag('c', 'v', 't', ' '),
    MakeTag('f', 'p', 'g', 'm'), MakeTag('g', 'l', 'y', 'f'), MakeTag('h', 'e', 'a', 'd'),
    MakeTag('h', 'h', 'e', 'a'), MakeTag('h', 'm', 't', 'x'), MakeTag('l', 'o', 'c', 'a'),
    MakeTag('m', 'a', 'x', 'p'), MakeTag('n', 'a', 'm', 'e'), MakeTag('p', 'o', 's', 't'),
    MakeTag('p', 'r', 'e', 'p'), MakeTag('C', 'F', 'F', ' '), MakeTag('v', 'h', 'e', 'a'),
    MakeTag('v', 'm', 't', 'x'), MakeTag('d', 't', 't', 'f'),
};

// Languages whose names are preferred, in this order.
const std::uint16_t kLanguages[34] = {0,    1033, 2057, 3081, 4105, 5129, 6153, 1031, 2055, 3079, 4103, 5127,
                                      1069, 1027, 1030, 1043, 2067, 1035, 1036, 2060, 3084, 4108, 5132, 1039,
                                      1040, 2064, 1044, 2068, 2070, 1046, 3082, 1034, 2058, 1053};

bool IsListedLanguage(std::uint16_t lang) noexcept {
  for (std::uint16_t l : kLanguages)
    if (l == lang) return true;
  return false;
}

// Decodes one name record: UTF-16BE for a non-zero language or a leading
// zero byte, else one character per byte; a subset tag is removed.
CFontString DecodeName(const std::uint8_t* p, std::uint32_t len, std::uint16_t lang) {
  std::u16string text;
  if (len == 0) return CFontString();
  if (lang != 0 || p[0] == 0) {
    // An odd last byte is dropped: 5 bytes give two characters.
    for (std::uint32_t i = 0; i + 1 < len; i += 2) text.push_back(static_cast<char16_t>(GetU16(p + i)));
  } else {
    for (std::uint32_t i = 0; i < len; ++i) text.push_back(p[i]);
  }
  // Tags may be stacked: "ABCDEF+GHIJKL+Name" becomes "Name". The test is for a plus sign in
  // seventh place; the six characters before it are not examined.
  std::size_t skip = 0;
  while (text.size() > skip + 6 && text[skip + 6] == u'+') skip += 7;
  if (skip) text.erase(0, skip);
  CFontString s = CFontString::FromUTF16(text);
  return s;
}

}  // namespace

std::uint32_t TableTag(int slot) noexcept { return slot >= 0 && slot < ttTableCount ? kTags[slot] : 0; }

CTrueTypeBase::CTrueTypeBase(CFontStream* stream, IGlyphManager** glyphMapSlot, TFontMetrics* metrics,
                             DOCDRV::CErrLog* errLog)
    : m_ErrLog(errLog), m_Stream(stream), m_GlyphMapSlot(glyphMapSlot), m_Metrics(metrics) {
  for (int i = 0; i < ttTableCount; ++i) m_Tables[i].Tag = kTags[i];
}

// Frees the buffers allocated here; the stream and the glyph map in the caller's slot are not
// deleted.
CTrueTypeBase::~CTrueTypeBase() {
  std::free(m_Scratch);
  std::free(m_Hmtx);
  std::free(m_Vmtx);
  std::free(m_TableBuffer);
  FreeGlyphNames();
}

// Frees the array but not single names, because these lie in the pool or come straight from
// MacGlyphName.
void CTrueTypeBase::FreeGlyphNames() noexcept {
  std::free(m_GlyphNames);
  m_GlyphNames = nullptr;
  m_GlyphNameCount = 0;
  m_NamePool.Clear();
}

void CTrueTypeBase::SetGlyphMap(IGlyphManager* map) noexcept {
  if (m_GlyphMapSlot) *m_GlyphMapSlot = map;
}

void CTrueTypeBase::FreeScratch() noexcept {
  std::free(m_Scratch);
  m_Scratch = nullptr;
  m_ScratchSize = 0;
}

bool CTrueTypeBase::HasIdentityGlyphMap() const noexcept {
  IGlyphManager* map = GlyphMap();
  return map && map->GetKind() == gmkIdentity;
}

// ---------------------------------------------------------------------------
// Table access

std::uint32_t CTrueTypeBase::LoadTable(int slot, std::uint32_t length) {
  // Returns a position rather than a pointer, because loading another table may move the buffer.
  TTableRecord& rec = m_Tables[slot];
  // The length argument has no effect on a table already loaded; it keeps the size it was first
  // loaded with.
  if (m_TableLoaded[slot]) return rec.Offset;  // already in the buffer
  if (length == 0 || length > rec.Length) length = rec.Length;
  if (static_cast<std::uint64_t>(m_TableUsed) + length > m_TableCapacity) {
    std::uint64_t cap = static_cast<std::uint64_t>(m_TableCapacity) + length;
    // Rounds up to a multiple of 16384 to save reallocations: 20000 becomes 32768.
    if (cap % 16384) cap += 16384 - cap % 16384;
    if (cap > 0x7FFFFFFFu) Throw(DOCDRV::E_OUT_OF_MEMORY);
    void* grown = std::realloc(m_TableBuffer, static_cast<std::size_t>(cap));
    if (!grown) Throw(DOCDRV::E_OUT_OF_MEMORY);
    m_TableBuffer = static_cast<std::uint8_t*>(grown);
    m_TableCapacity = static_cast<std::uint32_t>(cap);
  }
  m_Stream->Seek(rec.Offset);
  ReadExact(*m_Stream, m_TableBuffer + m_TableUsed, length);
  std::uint32_t pos = m_TableUsed;
  // Changed after the read has succeeded, so a failed read leaves the record intact. Afterwards
  // the stream position is gone from the record, and Length is what was loaded, which may be less
  // than the table.
  rec.Offset = pos;
  rec.Length = length;
  m_TableUsed += length;
  m_TableLoaded[slot] = true;
  return pos;
}

void CTrueTypeBase::GetTable(int slot) {
  if (m_Tables[slot].Length != 0) LoadTable(slot, 0);
}

// Here length is a minimum as well as the amount to load; 0 asks for the whole table, but an empty
// table still throws. The pointer is good until the next table is loaded.
const std::uint8_t* CTrueTypeBase::GetTableData(int slot, std::uint32_t length) {
  const TTableRecord& rec = m_Tables[slot];
  if (rec.Length == 0 || rec.Length < length) Throw(E_TABLE_TOO_SHORT);
  std::uint32_t pos = LoadTable(slot, length);
  return m_TableBuffer + pos;
}

// Unlike LoadTable this leaves the record unchanged, so the table can still be loaded or located
// in the stream later. Length 0 means the size in the record, and a second call may move or
// overwrite the result of the first.
const std::uint8_t* CTrueTypeBase::ReadTableToScratch(int slot, std::uint32_t length) {
  const TTableRecord& rec = m_Tables[slot];
  if (length == 0) length = rec.Length;
  if (length > m_ScratchSize) {
    std::uint64_t size = static_cast<std::uint64_t>(m_ScratchSize) + length;
    if (size < 4096) size = 4096;
    if (size > 0x7FFFFFFFu) Throw(DOCDRV::E_OUT_OF_MEMORY);
    void* grown = std::realloc(m_Scratch, static_cast<std::size_t>(size));
    if (!grown) Throw(DOCDRV::E_OUT_OF_MEMORY);
    m_Scratch = static_cast<std::uint8_t*>(grown);
    m_ScratchSize = static_cast<std::uint32_t>(size);
  }
  if (m_TableLoaded[slot]) {
    // The table lives in the table buffer now; serve the copy.
    if (length > rec.Length) Throw(E_TABLE_TOO_SHORT);
    std::memcpy(m_Scratch, m_TableBuffer + rec.Offset, length);
  } else {
    m_Stream->Seek(rec.Offset);
    ReadExact(*m_Stream, m_Scratch, length);
  }
  return m_Scratch;
}

// ---------------------------------------------------------------------------
// head, maxp, hhea, OS/2

void CTrueTypeBase::ReadHead() {
  // The last field read is the 16-bit loca format at offset 50, hence 52 bytes.
  if (m_Tables[ttHead].Length < 52) Throw(E_HEAD_TABLE_NOT_FOUND);
  const std::uint8_t* p = GetTableData(ttHead, 0);
  std::uint16_t upem = GetU16(p + 18);
  // Zero would make the division for the scale below fail.
  if (upem == 0) Throw(E_ERR_READING_TRUETYPE);
  m_UnitsPerEm = upem;
  m_Metrics->FontBBox[0] = Scale(GetI16(p + 36));
  m_Metrics->FontBBox[1] = Scale(GetI16(p + 38));
  m_Metrics->FontBBox[2] = Scale(GetI16(p + 40));
  m_Metrics->FontBBox[3] = Scale(GetI16(p + 42));
  m_Metrics->MacStyle = GetU16(p + 44);
  if (GetI16(p + 50) == 0) m_Flags |= ttfShortLoca;
  // This is 1000 / upem as a fixed-point number with 22 fraction bits, rounded: 2048 units give
  // 2048000, 1000 units give 4194304. The 64-bit product and the clamp matter for an em of 1 unit,
  // whose result does not fit 31 bits.
  std::int64_t scale = (1000ll * (1ll << 22) + upem / 2) / upem;
  if (scale > 0x7FFFFFFF) scale = 0x7FFFFFFF;
  m_XScale = m_YScale = static_cast<std::int32_t>(scale);
}

void CTrueTypeBase::ReadMaxp() {
  if (m_Tables[ttMaxp].Length < 6) Throw(E_MAXP_TABLE_NOT_FOUND);
  const std::uint8_t* p = GetTableData(ttMaxp, 0);
  std::uint32_t len = m_Tables[ttMaxp].Length;
  m_NumGlyphs = GetU16(p + 4);
  if (m_NumGlyphs == 0) Throw(E_ERR_READING_TRUETYPE);
  // Thirteen 16-bit values follow the glyph count, which ends at byte 6, so they need 32 bytes; in
  // a shorter table m_Maxp is left as it was.
  if (len >= 32) {
    for (int i = 0; i < 13; ++i) m_Maxp[i] = GetU16(p + 6 + 2 * i);
  }
}

void CTrueTypeBase::ReadHhea() {
  if (m_Tables[ttHhea].Length < 36) Throw(E_HHEA_TABLE_NOT_FOUND);
  const std::uint8_t* p = GetTableData(ttHhea, 0);
  // Values from OS/2 take precedence; this works because LoadTables calls ReadOS2 first.
  if (!(m_Flags & ttfOS2Read)) {
    m_Metrics->Ascent = Scale(GetU16(p + 4));
    m_Metrics->Descent = Scale(GetI16(p + 6));
  }
  m_NumHMetrics = GetU16(p + 34);
  // At least one metric is needed, since glyphs past the last one repeat its advance. The clamp
  // below keeps the count within the glyphs, which the size computations for hmtx rely on.
  if (m_NumHMetrics == 0) Throw(E_ERR_READING_TRUETYPE);
  if (m_NumHMetrics > m_NumGlyphs) m_NumHMetrics = m_NumGlyphs;
}

std::int32_t CTrueTypeBase::ReadOS2() {
  // Not an error: the caller passes the result on to FinishMetrics, which then supplies defaults.
  if (m_Tables[ttOS2].Length <= 77) return -1;
  const std::uint8_t* p = GetTableData(ttOS2, 0);
  TFontMetrics& m = *m_Metrics;
  std::uint16_t widthClass = GetU16(p + 6);
  if (widthClass >= 1 && widthClass <= 9) m.WidthClass = widthClass;
  std::uint16_t weight = GetU16(p + 4);
  // Small values are taken as hundreds: 7 becomes 700, and 0 becomes the regular 400.
  if (weight == 0) weight = 400;
  else if (weight <= 10) weight = static_cast<std::uint16_t>(weight * 100);
  m.Weight = weight;
  std::uint16_t fsType = GetU16(p + 8);
  // The restricted bit counts only if no milder permission is set as well: 2 forbids embedding,
  // while 6 means preview and print.
  if ((fsType & 0x2) && !(fsType & 0xC)) m_Flags |= ttfEmbeddingForbidden;
  else if ((fsType & 0x4) && !(fsType & 0x8)) m_Flags |= ttfPreviewPrintOnly;
  m.StrikeoutPosition = Scale(GetI16(p + 28));
  m.StrikeoutWidth = Scale(GetI16(p + 26));
  m.AvgWidth = Scale(std::abs(static_cast<std::int32_t>(GetI16(p + 2))));
  std::uint16_t firstChar = GetU16(p + 64), lastChar = GetU16(p + 66);
  m.CapHeight = Scale(GetI16(p + 68));
  m.Ascent = Scale(GetI16(p + 74));
  m.Descent = Scale(GetI16(p + 70));
  m.LineHeight = Scale(GetU16(p + 76));
  m.Leading = Scale(GetI16(p + 72));
  for (int i = 0; i < 4; ++i) m.UnicodeRanges[i] = GetU32(p + 42 + 4 * i);
  m.FsSelection = GetU16(p + 62);
  // Byte 32 starts the PANOSE classification and gives the kind of family.
  if (p[32] == 3) m_Flags |= ttfScriptFont;
  if (p[32] == 4) m_Flags |= ttfDecorative;

  // Gaps are filled from the bounding box, so ReadHead must have run. Descent is kept negative: a
  // font that stores 200 ends up with -200. When OS/2 gives a negative descent, the box takes its
  // lower edge from it instead.
  if (m.Ascent == 0) m.Ascent = m.FontBBox[3];
  if (m.Descent > 0) m.Descent = -m.Descent;
  else if (m.Descent == 0) m.Descent = m.FontBBox[1];
  else m.FontBBox[1] = m.Descent;
  m.LineHeight += m.Ascent;
  if (m.CapHeight == 0) m.CapHeight = m.Ascent - m.Descent;
  m.FontBBox[3] = m.Ascent;
  // The x-height is not read from the font but estimated as 70 percent of the cap height.
  m.XHeight = static_cast<std::int32_t>(m.CapHeight * 0.7);
  m.StemV = 0;
  // Codes of the symbol area wrap around to their low part: 0xF020 + 0x1000 becomes 0x0020 in 16
  // bits, which is 32. What still exceeds 254 afterwards is replaced by 32 or 255.
  if (firstChar > 0xEFFF) firstChar = static_cast<std::uint16_t>(firstChar + 0x1000);
  if (lastChar > 0xEFFF) lastChar = static_cast<std::uint16_t>(lastChar + 0x1000);
  if (firstChar > 254) firstChar = 32;
  if (lastChar > 254) lastChar = 255;
  if (firstChar >= lastChar) lastChar = 255;
  m.FirstChar = firstChar;
  m.LastChar = lastChar;
  // Tells ReadHhea to keep the ascent and descent set here.
  m_Flags |= ttfOS2Read;
  return 0;
}

void CTrueTypeBase::FinishMetrics(bool haveOS2) {
  TFontMetrics& m = *m_Metrics;
  if (!haveOS2) {
    m.Weight = 400;
    m.FirstChar = 32;
    m.LastChar = 255;
    // Without OS/2, ascent and descent come from hhea, so that table must have been read by now.
    m.CapHeight = m.Ascent - std::abs(m.Descent);
    m.XHeight = static_cast<std::int32_t>(m.CapHeight * 0.7);
    m.StemV = 0;
    m.StrikeoutPosition = m.CapHeight / 2;
    m.StrikeoutWidth = 50;
    if (m.MacStyle & 1) {
      // 0x2BC is 700, placed at bit 20 where the style word keeps the weight; the low 2 is the
      // bold bit.
      m_Style += 0x2BC00002u;
      m.Weight = 700;
    }
    if (m.MacStyle & 2) m_Style |= 1;
  } else {
    // Bit 0x20 of the selection flags marks bold and bit 0x01 italic; in the style word these are
    // 2 and 1.
    if (m.FsSelection & 0x20) m_Style |= 2;
    if (m.FsSelection & 0x01) m_Style |= 1;
  }
  if ((m_Style & 2) && m.Weight < 700) m.Weight = 700;
  m_Style = (m_Style & ~0x00000F00u) | (static_cast<std::uint32_t>(m.WidthClass & 0xF) << 8);
  // The weight is cut to full hundreds, so 650 is stored as 600, in bits 20 to 29; the width class
  // goes to bits 8 to 11. Both fields are cleared first, which also replaces the weight added for
  // MacStyle above.
  std::uint32_t weight = static_cast<std::uint32_t>(m.Weight / 100 * 100);
  m_Style = (m_Style & ~(0x3FFu << 20)) | ((weight & 0x3FF) << 20);
  // Zero is taken as not given; the defaults are in thousandths of the em.
  if (m.UnderlinePosition == 0) m.UnderlinePosition = -100;
  if (m.UnderlineWidth == 0) m.UnderlineWidth = 50;
  if (m.LineHeight == 0) m.LineHeight = m.Ascent - m.Descent;
  if (m.FirstChar > 255) m.FirstChar = 32;
  if (m.LastChar > 255) m.LastChar = 255;
}

// ---------------------------------------------------------------------------
// hmtx, vhea, vmtx

void CTrueTypeBase::LoadHmtxData() {
  // LoadCMap, CreateCIDGlyphMap and ReadHmtx all call this; later calls must not replace the
  // buffer, because the glyph map has been handed a pointer to it.
  if (m_HmtxLoaded) return;
  const TTableRecord& rec = m_Tables[ttHmtx];
  // Full metrics take 4 bytes and the remaining glyphs 2 each, which adds up to 2 * (metrics +
  // glyphs): 3 metrics and 10 glyphs need 12 + 14 = 26 bytes.
  std::uint64_t need = 2ull * (m_NumHMetrics + m_NumGlyphs);
  if (need < 4ull * m_NumHMetrics) need = 4ull * m_NumHMetrics;
  std::uint64_t size = rec.Length > need ? rec.Length : need;
  // Zeroed memory of at least the full size lets a table that is too short read as zero bearings
  // at its end. m_HmtxLength records how many bytes really arrived, so that ReadHmtx can judge the
  // gap.
  std::uint8_t* data = static_cast<std::uint8_t*>(std::calloc(size ? static_cast<std::size_t>(size) : 1, 1));
  if (!data) Throw(DOCDRV::E_OUT_OF_MEMORY);
  std::uint32_t len = rec.Length;
  if (len > size) len = static_cast<std::uint32_t>(size);
  if (len) {
    m_Stream->Seek(rec.Offset);
    len = m_Stream->Read(data, len);
  }
  std::free(m_Hmtx);
  m_Hmtx = data;
  m_HmtxLength = len;
  m_HmtxLoaded = true;
}

void CTrueTypeBase::ReadHmtx() {
  if (m_NumHMetrics == 0) return;
  LoadHmtxData();
  IGlyphManager* map = GlyphMap();
  std::uint64_t full = 2ull * (m_NumHMetrics + m_NumGlyphs);
  // With 3 metrics and 10 glyphs, a table below 26 bytes is still accepted down to 12, where the
  // advances are complete, unless the map is of one of the three kinds named here.
  if (m_HmtxLength < full) {
    int kind = map ? map->GetKind() : 0;
    if (kind == gmkStdFont || kind == gmkType1 || kind == gmkCFF || m_HmtxLength < 4ull * m_NumHMetrics)
      Throw(E_INVALID_HMTX_TABLE);
    // The data is already zero-extended to the full size.
    if (map) map->SetMetrics(m_Hmtx, m_NumHMetrics);
  }
  TFontMetrics& m = *m_Metrics;
  // Fewer than four metrics are taken as a sign of a font with a single advance, whatever the post
  // table said.
  m.FixedPitch = m_NumHMetrics < 4;
  if (!map) return;
  std::uint16_t last = 0;
  if (m.FixedPitch) {
    // Searches backwards for a width other than zero, because the last metric may belong to an
    // empty entry.
    for (std::int32_t g = m_NumHMetrics - 1; g >= 0; --g) {
      std::uint16_t w = map->GetGlyphWidth(static_cast<std::uint16_t>(g));
      if (w != 0) {
        m.MissingWidth = m.DefaultWidth = w;
        last = map->GetRawGlyphWidth(static_cast<std::uint16_t>(g));
        break;
      }
    }
  } else if (m_NumHMetrics == m_NumGlyphs) {
    last = map->GetRawGlyphWidth(0);
    m.MissingWidth = map->GetGlyphWidth(map->GetGlyph(0));
  } else {
    // Glyphs beyond the metrics share the advance of the last one, so that advance serves as the
    // default.
    std::uint16_t g = static_cast<std::uint16_t>(m_NumHMetrics - 1);
    m.MissingWidth = m.DefaultWidth = map->GetGlyphWidth(g);
    last = map->GetRawGlyphWidth(g);
  }
  map->SetLastWidthEx(last, m.FixedPitch);
}

void CTrueTypeBase::ReadVhea() {
  if (m_Tables[ttVhea].Length < 36) return;
  const std::uint8_t* p = GetTableData(ttVhea, 0);
  m_NumVMetrics = GetU16(p + 34);
  // Without vhea the count is not set here, and GetVMetric falls back to its defaults while it is
  // 0.
  if (m_NumVMetrics > m_NumGlyphs) m_NumVMetrics = m_NumGlyphs;
  // Vertical ascender and descender, scaled like their horizontal peers.
  m_Metrics->Ascent = Scale(GetI16(p + 4));
  m_Metrics->Descent = Scale(GetI16(p + 6));
}

void CTrueTypeBase::ReadVmtx() {
  const TTableRecord& rec = m_Tables[ttVmtx];
  if (rec.Length == 0) return;
  // Same layout as hmtx, but a table that is too short is rejected instead of being extended with
  // zeros.
  std::uint64_t need = 2ull * (m_NumVMetrics + m_NumGlyphs);
  if (rec.Length < need) Throw(E_INVALID_HMTX_TABLE);
  std::uint8_t* data = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(need ? need : 1)));
  if (!data) Throw(DOCDRV::E_OUT_OF_MEMORY);
  m_Stream->Seek(rec.Offset);
  if (m_Stream->Read(data, static_cast<std::uint32_t>(need)) != need) {
    std::free(data);
    Throw(E_TABLE_TOO_SHORT);
  }
  std::free(m_Vmtx);
  m_Vmtx = data;
}

// Delivers the metric as stored, advance then bearing, both big-endian. A glyph outside the font
// gets four zero bytes.
void CTrueTypeBase::GetRawHMetric(std::uint16_t glyph, std::uint8_t out[4]) const noexcept {
  std::memset(out, 0, 4);
  if (!m_Hmtx || m_NumHMetrics == 0) return;
  if (glyph < m_NumHMetrics) {
    std::memcpy(out, m_Hmtx + 4u * glyph, 4);
  } else if (glyph < m_NumGlyphs) {
    // With 3 metrics, glyph 5 takes its advance from byte 8, the last full metric, and its bearing
    // from byte 12 + 2 * 2 = 16.
    std::memcpy(out, m_Hmtx + 4u * (m_NumHMetrics - 1u), 2);
    std::memcpy(out + 2, m_Hmtx + 4u * m_NumHMetrics + 2u * (glyph - m_NumHMetrics), 2);
  }
}

void CTrueTypeBase::GetHMetric(std::uint16_t glyph, std::uint16_t& advance, std::int16_t& lsb) const noexcept {
  std::uint8_t raw[4];
  GetRawHMetric(glyph, raw);
  advance = GetU16(raw);
  lsb = GetI16(raw + 2);
}

void CTrueTypeBase::GetVMetric(std::uint16_t glyph, std::uint16_t& advance, std::int16_t& tsb) const noexcept {
  // Without vertical metrics a glyph advances by one em.
  if (!m_Vmtx || m_NumVMetrics == 0) {
    advance = m_UnitsPerEm;
    tsb = 0;
    return;
  }
  if (glyph < m_NumVMetrics) {
    advance = GetU16(m_Vmtx + 4u * glyph);
    tsb = GetI16(m_Vmtx + 4u * glyph + 2);
  } else if (glyph < m_NumGlyphs) {
    advance = GetU16(m_Vmtx + 4u * (m_NumVMetrics - 1u));
    tsb = GetI16(m_Vmtx + 4u * m_NumVMetrics + 2u * (glyph - m_NumVMetrics));
  } else {
    advance = 0;
    tsb = 0;
  }
}

bool CTrueTypeBase::SetWidths(const std::uint16_t* codeTable, std::uint32_t firstIndex, std::uint32_t count,
                              const float* widths) {
  // Compares the given widths with those of the glyph map and adopts small deviations. False means
  // that they do not belong together or could not be applied; glyphs adjusted before the mismatch
  // keep their new width.
  IGlyphManager* map = GlyphMap();
  if (!map || !widths || count == 0) return false;
  TFontMetrics& m = *m_Metrics;
  if (m.FixedPitch) {
    std::int32_t w = static_cast<std::int32_t>(std::fabs(widths[0]));
    // For a fixed pitch glyph 0 stands for the whole font, with a tolerance of 20.
    if (std::abs(static_cast<std::int32_t>(map->GetGlyphWidth(0)) - w) > 20) return false;
    m.MissingWidth = m.DefaultWidth = w;
    // Converts to font units such that converting back does not fall short: 600 at 2048 units
    // gives 1228, which would return as 599, so the loop below raises it to 1229.
    std::uint32_t u = static_cast<std::uint32_t>(w) * m_UnitsPerEm / 1000u;
    while (u * 1000u / m_UnitsPerEm < static_cast<std::uint32_t>(w) && u < 0xFFFF) ++u;
    map->SetLastWidth(static_cast<std::uint16_t>(u));
    for (std::uint32_t g = 0; g < m_NumHMetrics; ++g)
      map->SetGlyphWidth(static_cast<std::uint16_t>(g), static_cast<std::uint16_t>(w));
    return true;
  }
  if (!codeTable) return false;
  if (firstIndex >= 256) return false;
  // Codes end at 255: from 32 on, at most 224 widths are used.
  if (firstIndex + count > 256) count = 256 - firstIndex;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::int32_t w = static_cast<std::int32_t>(std::fabs(widths[i]));
    // A zero width is not compared, so it can neither fail the check nor change the glyph.
    if (w == 0) continue;
    std::uint16_t glyph = map->GetGlyph(codeTable[firstIndex + i]);
    std::int32_t diff = std::abs(static_cast<std::int32_t>(map->GetGlyphWidth(glyph)) - w);
    // Up to 5 units pass as rounding, and the given width is then stored; anything larger ends the
    // check.
    if (diff > 5) return false;
    if (diff >= 1 && !map->SetGlyphWidth(glyph, static_cast<std::uint16_t>(w))) return false;
  }
  m.MissingWidth = map->GetGlyphWidth(map->GetGlyph(codeTable[0]));
  return true;
}

// ---------------------------------------------------------------------------
// post

std::uint32_t CTrueTypeBase::GetUnicodeOfGlyphName(const char* name) {
  if (!name) return 0;
  if (std::strcmp(name, ".null") == 0) name = "space";
  if (m_GlyphNameCount > 0) {
    // Searches from both ends towards the middle; with an odd count both indexes meet on the last
    // name.
    for (std::int32_t i = 0, j = m_GlyphNameCount - 1; i <= j; ++i, --j) {
      if (m_GlyphNames[i] && std::strcmp(m_GlyphNames[i], name) == 0) {
        IGlyphManager* map = GlyphMap();
        // Without a glyph map the glyph index itself is returned.
        return map ? map->GetCodeOfGlyph(static_cast<std::uint16_t>(i)) : static_cast<std::uint32_t>(i);
      }
      if (m_GlyphNames[j] && std::strcmp(m_GlyphNames[j], name) == 0) {
        IGlyphManager* map = GlyphMap();
        return map ? map->GetCodeOfGlyph(static_cast<std::uint16_t>(j)) : static_cast<std::uint32_t>(j);
      }
    }
  }
  // Names that the font does not list are looked up in the general name table.
  return GlyphNameToUnicode(name);
}

void CTrueTypeBase::ReadPost(bool required) {
  const std::uint32_t len = m_Tables[ttPost].Length;
  // The fields used for any version end at byte 16.
  if (len <= 15) {
    if (required) Throw(E_POST_TABLE_NOT_FOUND);
    return;
  }
  const std::uint8_t* p = ReadTableToScratch(ttPost, 0);
  // Keeps the first 16 bytes in the table buffer and shortens the record to that length. This has
  // to follow the scratch copy, which would otherwise hold only those 16 bytes. The full length is
  // still in len, and p stays valid because loading does not touch the scratch buffer.
  GetTableData(ttPost, 16);
  m_Flags |= ttfPostNames;
  TFontMetrics& m = *m_Metrics;
  std::int16_t underlinePos = GetI16(p + 8), thickness = GetI16(p + 10);
  // Shifts the position by half the stroke: -100 with a thickness of 50 becomes -125 before
  // scaling.
  m.UnderlinePosition = Scale(underlinePos - thickness / 2);
  m.UnderlineWidth = Scale(thickness);
  if (GetU32(p + 12) != 0) m.FixedPitch = true;
  // Takes the whole degrees of a 16.16 number: 0xFFF40000 is -12. Angles beyond 15 degrees either
  // way are replaced by -11.
  std::int32_t angle = static_cast<std::int16_t>(GetU32(p + 4) >> 16);
  if (angle < -15 || angle > 15) angle = -11;
  m.ItalicAngle = static_cast<float>(angle);

  std::uint32_t version = GetU32(p);
  FreeGlyphNames();
  // Version 1 has no names of its own; glyphs follow the standard Macintosh order of 258 names.
  if (version == 0x00010000u) {
    m_GlyphNames = static_cast<const char**>(std::calloc(258, sizeof(char*)));
    if (!m_GlyphNames) Throw(DOCDRV::E_OUT_OF_MEMORY);
    for (std::uint32_t i = 0; i < 258; ++i) {
      const char* stdName = MacGlyphName(i);
      std::size_t n = std::strlen(stdName) + 1;
      char* copy = static_cast<char*>(m_NamePool.Alloc(static_cast<std::uint32_t>(n)));
      std::memcpy(copy, stdName, n);
      m_GlyphNames[i] = copy;
    }
    m_GlyphNameCount = 258;
    return;
  }
  // Other versions supply no names here; the metrics read above still apply.
  if (version != 0x00020000u) return;
  if (len < 34) {
    m_Flags &= ~static_cast<std::uint32_t>(ttfPostNames);
    if (m_ErrLog) m_ErrLog->AddMessage(kBaseSourceFile, 921, "TrueType font contains a damaged POST table!", -1, -1);
    return;
  }
  std::uint32_t count = GetU16(p + 32);
  if (count == 0) return;
  if (count > m_NumGlyphs) count = m_NumGlyphs;
  std::uint32_t stringsStart = 34 + 2 * count;
  // Guarantees that the 16-bit index of every glyph counted can be read from the table.
  if (stringsStart > len) Throw(E_TABLE_TOO_SHORT);
  m_GlyphNames = static_cast<const char**>(std::calloc(count, sizeof(char*)));
  if (!m_GlyphNames) Throw(DOCDRV::E_OUT_OF_MEMORY);
  m_GlyphNameCount = static_cast<std::uint16_t>(count);
  m_NamePool.Clear();
  m_NamePool.Init(1, len - 32 > 0 ? len - 32 : 4096);

  // Positions of the Pascal strings, found in one walk so that indexes in any
  // order cost no rescan. A string whose length byte would lie past the
  // table's end does not exist.
  std::uint32_t maxStrings = len - stringsStart;  // each takes at least one byte
  // The extra element keeps the request above zero bytes when no strings follow.
  std::uint32_t* starts = static_cast<std::uint32_t*>(std::malloc(sizeof(std::uint32_t) * (maxStrings + 1)));
  if (!starts) Throw(DOCDRV::E_OUT_OF_MEMORY);
  std::uint32_t numStrings = 0;
  std::uint32_t pos = stringsStart;
  while (pos < len) {
    starts[numStrings++] = pos;
    // Skips the length byte and the text: a string of 5 characters at 234 puts the next one at
    // 240.
    pos += 1u + p[pos];
  }
  // pos is now where a further string would start: at the end, or past it
  // when the last string runs over the end.
  const std::uint32_t afterLast = pos;
  for (std::uint32_t g = 0; g < count; ++g) {
    std::uint16_t index = GetU16(p + 34 + 2 * g);
    // Indexes below 258 refer to the standard names, which are used without copying; from 258 on
    // they count the strings of this table.
    if (index < 258) {
      m_GlyphNames[g] = MacGlyphName(index);
      continue;
    }
    std::uint32_t k = index - 258u;
    if (k >= numStrings) {
      if (k == numStrings && afterLast == len) continue;  // starts at the end: no name
      std::free(starts);
      m_Flags &= ~static_cast<std::uint32_t>(ttfPostNames);
      if (m_ErrLog) m_ErrLog->AddMessage(kBaseSourceFile, 965, "TrueType font contains a damaged POST table!", -1, -1);
      // One bad index discards all names, so that no partly filled list remains.
      FreeGlyphNames();
      return;
    }
    std::uint32_t at = starts[k];
    std::uint32_t n = p[at];
    // An empty string or one running past the table's end also discards the list.
    if (n == 0 || at + 1u + n > len) {
      std::free(starts);
      FreeGlyphNames();
      return;
    }
    char* name = static_cast<char*>(m_NamePool.Alloc(n + 1));
    std::memcpy(name, p + at + 1, n);
    name[n] = 0;
    m_GlyphNames[g] = name;
  }
  std::free(starts);
}

// ---------------------------------------------------------------------------
// name

void CTrueTypeBase::ReadName(CFontNameList* families, CFontNameList* fullNames, CFontString* psNameOut) {
  const std::uint32_t len = m_Tables[ttName].Length;
  if (len == 0) Throw(E_NAME_TABLE_NOT_FOUND);
  if (len < 6) Throw(E_ERR_READING_NAME_TABLE);
  const std::uint8_t* t = ReadTableToScratch(ttName, 0);
  std::uint32_t count = GetU16(t + 2);
  // The 6-byte header and 12 bytes per record must fit; with that checked, rec needs no bounds
  // test for its index.
  if (count == 0 || len < 6 + 12 * count) Throw(E_ERR_READING_NAME_TABLE);
  std::uint32_t stringOffset = GetU16(t + 4);
  try {
    struct TRec {
      std::uint16_t platform, encoding, language, nameID;
      std::uint32_t offset, length;
    };
    auto rec = [&](std::uint32_t i) {
      const std::uint8_t* r = t + 6 + 12 * i;
      return TRec{GetU16(r), GetU16(r + 2), GetU16(r + 4), GetU16(r + 6), stringOffset + GetU16(r + 10),
                  GetU16(r + 8)};
    };
    // A record whose string lies outside the table is passed over, not treated as an error.
    auto inside = [&](const TRec& r) { return r.length > 0 && r.offset + r.length <= len; };

    std::uint32_t counts[4] = {0, 0, 0, 0};
    for (std::uint32_t i = 0; i < count; ++i) {
      TRec r = rec(i);
      // Family, full and PostScript names vote on the platform to use.
      if (r.platform <= 3 && r.length > 0 && (r.nameID == 1 || r.nameID == 4 || r.nameID == 6)) ++counts[r.platform];
    }
    std::uint16_t platform;
    // Platform 3 wins ties, while 2 and 1 need a clear lead: two names each for 0 and 1 and none
    // for the others select platform 0.
    if (counts[3] >= counts[0] && counts[3] >= counts[1] && counts[3] >= counts[2]) platform = 3;
    else if (counts[2] > counts[0] && counts[2] > counts[1]) platform = 2;
    else if (counts[1] > counts[0]) platform = 1;
    else platform = 0;

    CFontString copyright, family, style, full, psName;
    auto target = [&](std::uint16_t id) -> CFontString* {
      switch (id) {
        case 0: return &copyright;
        case 1: return &family;
        case 2: return &style;
        case 4: return &full;
        case 6: return &psName;
        default: return nullptr;
      }
    };
    std::int32_t takenLanguage = -1;
    // The first language in the list that gives at least one text supplies the main names and
    // stops the search. Within it the first usable record per field wins.
    for (std::uint16_t lang : kLanguages) {
      bool any = false;
      for (std::uint32_t i = 0; i < count; ++i) {
        TRec r = rec(i);
        if (r.platform != platform || r.language != lang || !inside(r)) continue;
        CFontString* dst = target(r.nameID);
        if (!dst || !dst->IsEmpty()) continue;
        *dst = DecodeName(t + r.offset, r.length, r.language);
        if (!dst->IsEmpty()) {
          any = true;
          m_PlatformID = r.platform;
          m_EncodingID = r.encoding;
          m_LanguageID = r.language;
        }
      }
      if (any) {
        takenLanguage = lang;
        break;
      }
    }
    // Fields still empty take a text of the same platform in whatever language comes first.
    for (std::uint32_t i = 0; i < count; ++i) {
      TRec r = rec(i);
      if (r.platform != platform || !inside(r)) continue;
      CFontString* dst = target(r.nameID);
      if (dst && dst->IsEmpty()) *dst = DecodeName(t + r.offset, r.length, r.language);
    }
    // The three names needed to identify the font are finally sought on all platforms, but just in
    // listed languages.
    for (CFontString* dst : {&family, &full, &psName}) {
      if (!dst->IsEmpty()) continue;
      std::uint16_t id = dst == &family ? 1 : (dst == &full ? 4 : 6);
      for (std::uint32_t i = 0; i < count && dst->IsEmpty(); ++i) {
        TRec r = rec(i);
        if (r.nameID == id && IsListedLanguage(r.language) && inside(r))
          *dst = DecodeName(t + r.offset, r.length, r.language);
      }
    }
    // A PostScript name of the table stands in for a missing family, as the
    // host font list files the font; a derived one comes from the full name.
    if (psName.IsEmpty()) {
      if (!full.IsEmpty()) psName = full;
      else if (!family.IsEmpty()) psName = family;
      else Throw(E_ERR_READING_FILE);
      if (family.IsEmpty()) family = full;
    }
    if (family.IsEmpty()) family = psName;
    if (m_Flags & ttfPDFProgram) family.CutAtComma();
    if (copyright.IsEmpty()) copyright = CFontString::FromAnsi("No copyright found!");
    if (full.IsEmpty()) full = family;
    if (style.IsEmpty()) style = CFontString::FromAnsi("Regular");
    psName.Narrow();
    psName.RemoveSpaces();
    m_Copyright = copyright;
    m_FullName = full;
    m_StyleName = style;
    if (families) families->AddName(family);
    if (fullNames) fullNames->AddName(full);
    if (psNameOut) *psNameOut = psName;
    // Family and full names in other languages are added behind the main ones, so the font can be
    // found under them too.
    for (std::uint32_t i = 0; i < count; ++i) {
      TRec r = rec(i);
      if (r.platform != platform || r.length == 0 || !inside(r)) continue;
      if (r.nameID != 1 && r.nameID != 4) continue;
      if (static_cast<std::int32_t>(r.language) == takenLanguage) continue;
      // Language 0 is English on the Macintosh platform, the same as 1033, so such a name would
      // repeat the main one.
      if (r.language == 0 && takenLanguage == 1033) continue;
      CFontString name = DecodeName(t + r.offset, r.length, r.language);
      if (name.IsEmpty()) continue;
      if (r.nameID == 1 && families) families->AddName(name);
      if (r.nameID == 4 && fullNames) fullNames->AddName(name);
    }
  } catch (const std::bad_alloc&) {
    // The string and list work above can run out of memory with a C++ exception; callers expect an
    // engine code.
    Throw(DOCDRV::E_OUT_OF_MEMORY);
  }
  m_Flags |= ttfNameRead;
}

// ---------------------------------------------------------------------------
// cmap

std::int64_t CTrueTypeBase::FindCMapSubtable(const std::uint8_t* records, std::uint32_t count,
                                             std::uint16_t platform, std::uint16_t encoding, bool anyEncoding) {
  // Returns the offset from the start of cmap, or -1; the 64-bit result keeps -1 distinct from
  // every 32-bit offset. As a side effect the IDs of the chosen record go to the members, which
  // LoadCMap evaluates. With anyEncoding the encoding argument is ignored, and if the platform is
  // absent the first record is taken.
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* r = records + 8 * i;
    if (GetU16(r) == platform && (anyEncoding || GetU16(r + 2) == encoding)) {
      m_PlatformID = GetU16(r);
      m_EncodingID = GetU16(r + 2);
      return GetU32(r + 4);
    }
  }
  if (anyEncoding && count > 0) {
    m_PlatformID = GetU16(records);
    m_EncodingID = GetU16(records + 2);
    return GetU32(records + 4);
  }
  return -1;
}

void CTrueTypeBase::LoadCMap(std::uint32_t codePage) {
  const TTableRecord& cmap = m_Tables[ttCmap];
  if (cmap.Length <= 3) {
    // A missing cmap is accepted if ReadTableDirectory has allowed it for a PDF program; glyph
    // codes then map to themselves.
    if (!(m_Flags & ttfNoCmap)) Throw(E_TABLE_TOO_SHORT);
    m_PlatformID = 3;
    m_EncodingID = 1;
    LoadHmtxData();
    CTrueTypeIdentityCMap* map = new (std::nothrow) CTrueTypeIdentityCMap();
    if (!map) Throw(DOCDRV::E_OUT_OF_MEMORY);
    SetGlyphMap(map);
    map->Init(m_Hmtx, m_NumHMetrics, m_NumGlyphs, m_UnitsPerEm);
    return;
  }
  const std::uint8_t* head = ReadTableToScratch(ttCmap, 4);
  std::uint32_t numTables = GetU16(head + 2);
  std::uint32_t needed = 4 + 8 * numTables;
  if (cmap.Length < needed) Throw(E_TABLE_TOO_SHORT);
  // This second read may move the scratch buffer, so head must not be used any more. Three
  // subtables need 4 + 24 = 28 bytes.
  const std::uint8_t* records = ReadTableToScratch(ttCmap, needed) + 4;

  static const std::uint16_t kCJKEncodings[5] = {2, 4, 3, 5, 6};  // cpShiftJIS .. cpJohab
  const bool cjk = codePage >= 57 && codePage <= 61;
  std::int64_t sub = -1;
  if (cjk) {
    // Text of these code pages reaches the glyph map as its own double-byte
    // codes, which only the code page's subtable maps; a Unicode subtable
    // would take them for other characters.
    sub = FindCMapSubtable(records, numTables, 3, kCJKEncodings[codePage - 57], false);
  } else {
    // The full Unicode subtable, platform 3 with encoding 10, is tried first where preferred;
    // otherwise the first subtable of platform 3 is taken, or the first of all.
    if (PreferUCS4CMap()) sub = FindCMapSubtable(records, numTables, 3, 10, false);
    if (sub < 0) sub = FindCMapSubtable(records, numTables, 3, 0, true);
  }
  if (sub < 0) Throw(cjk ? E_CJK_ENCODING_NOT_SUPPORTED : E_CJK_NOT_SUPPORTED_BY_FONT);
  if (static_cast<std::uint64_t>(sub) + 4 >= cmap.Length) Throw(E_TABLE_TOO_SHORT);
  // cmap.Offset is still a stream position, because cmap has been read through the scratch buffer
  // and not by LoadTable.
  std::uint32_t subOffset = cmap.Offset + static_cast<std::uint32_t>(sub);
  m_Stream->Seek(subOffset);
  std::uint16_t format = ReadU16(*m_Stream);

  LoadHmtxData();
  // Must use the IDs as found: the lines below turn platforms other than 1 and 3 into 3 and 0,
  // which would make a plain Unicode font look symbolic here.
  m_Metrics->Symbolic = m_PlatformID == 3 && m_EncodingID == 0;
  if (m_PlatformID == 1) {
    m_EncodingID = 1;
  } else if (m_PlatformID != 3) {
    m_PlatformID = 3;
    m_EncodingID = 0;
  }
  CBaseTrueType* map = nullptr;
  switch (format) {
    case 0:
      map = (m_Flags & ttfPDFProgram) ? new (std::nothrow) CFormat0PDF() : new (std::nothrow) CFormat0CMAP();
      break;
    case 2:
      // Format 2 maps double-byte codes, so it is refused for code pages below 40.
      if (codePage < 40) Throw(E_CJK_NOT_SUPPORTED_BY_FONT);
      if (cjk && m_EncodingID != kCJKEncodings[codePage - 57]) Throw(E_CJK_ENCODING_NOT_SUPPORTED);
      map = new (std::nothrow) CFormat2CMAP();
      break;
    case 4: map = new (std::nothrow) CFormat4CMAP(); break;
    case 6: map = new (std::nothrow) CFormat6CMAP(); break;
    case 10: map = new (std::nothrow) CFormat10CMAP(); break;
    case 12: map = new (std::nothrow) CFormat12CMAP(); break;
    // The contents of a format 13 subtable are not read; an identity map takes its place.
    case 13: {
      CTrueTypeIdentityCMap* id = new (std::nothrow) CTrueTypeIdentityCMap();
      if (!id) Throw(DOCDRV::E_OUT_OF_MEMORY);
      SetGlyphMap(id);
      id->Init(m_Hmtx, m_NumHMetrics, m_NumGlyphs, m_UnitsPerEm);
      return;
    }
    default: Throw(E_CMAP_TABLE_NOT_FOUND);
  }
  if (!map) Throw(DOCDRV::E_OUT_OF_MEMORY);
  // Stored in the slot before Read, which may throw, so that the slot's owner can still reach the
  // map.
  SetGlyphMap(map);
  map->Read(*m_Stream, subOffset, m_Hmtx, m_NumHMetrics, m_NumGlyphs, m_UnitsPerEm);
}

void CTrueTypeBase::CreateCIDGlyphMap(TToUnicodeMaps* pair) {
  // The map receives the address of the hmtx data, so that has to be loaded first.
  LoadHmtxData();
  CCIDFontCMAP* map = new (std::nothrow) CCIDFontCMAP();
  if (!map) Throw(DOCDRV::E_OUT_OF_MEMORY);
  SetGlyphMap(map);
  map->SetMetricsEx(m_Hmtx, m_NumHMetrics, m_NumGlyphs, m_UnitsPerEm, pair);
}

std::int32_t CTrueTypeBase::ReadNameForOpen(CFontNameList* families, CFontNameList* fullNames,
                                            CFontString* psName) {
  try {
    ReadName(families, fullNames, psName);
  } catch (const DOCDRV::CDrvException& e) {
    // Within a PDF a damaged name table does not prevent opening, unless the error is fatal. In
    // other cases the stream is closed and the code returned.
    if (!(m_Flags & ttfPDFProgram) || DOCDRV::ErrCategory(e.Code()) == DOCDRV::E_FATAL_ERROR) {
      m_Stream->Close();
      return e.Code();
    }
  }
  return 0;
}

std::int32_t CTrueTypeBase::CloseAfterFailedOpen() noexcept {
  m_Stream->Close();
  try {
    // Rethrows the exception being handled, so this function may only be called from a catch
    // block; without an active exception the program would terminate.
    throw;
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  } catch (...) {
    return E_ERR_READING_TRUETYPE;
  }
}

} // namespace DRV_FONT

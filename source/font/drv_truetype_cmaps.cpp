/*
 * Reads the cmap subtables of TrueType fonts in formats 0, 2, 4, 6, 10 and 12 and maps character
 * values to glyph indices, with identity and CID-based maps beside them. CBaseTrueType::Read seeks
 * to a subtable, lets the format's ReadSubtable parse it, then stores the metrics and glyph count
 * that later lookups depend on. GetGlyph answers with the default glyph when a value has no usable
 * entry. The LoadGlyphs methods of formats 0, 4, 6, 10 and 12 walk their table and pass each
 * candidate to AddLoaded, which uses a shared bit set to keep one record per glyph.
 */
#include "font/drv_truetype_cmaps.h"

#include <cstdlib>
#include <cstring>

#include "font/drv_cmap.h"
#include "font/drv_cmap_pair.h"
#include "font/drv_font_errors.h"
#include "font/drv_sfnt_read.h"
#include "font/drv_symbol_page.h"

namespace DRV_FONT {

namespace {

// Mac OS Roman codes 128-255 as Unicode, with the substitutions the engine
// has always used (Ohm sign, plain space for the no-break space, currency
// sign, no Apple logo).
const std::uint16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x2126, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x0020, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x00A4, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xFFFD, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// Inverse of kMacRomanHigh for binary search: the constructor sorts the Unicode values and moves
// each code along with its value, so both arrays must stay in step. Plain space, the smallest
// value, ends up at index 0 with code 202.
struct TMacReverse {
  std::uint16_t Unicode[128];
  std::uint8_t Code[128];
  TMacReverse() noexcept {
    for (int i = 0; i < 128; ++i) {
      Unicode[i] = kMacRomanHigh[i];
      Code[i] = static_cast<std::uint8_t>(128 + i);
    }
    // Insertion sort by Unicode value: 128 entries, built once.
    for (int i = 1; i < 128; ++i) {
      std::uint16_t u = Unicode[i];
      std::uint8_t c = Code[i];
      int j = i - 1;
      while (j >= 0 && Unicode[j] > u) {
        Unicode[j + 1] = Unicode[j];
        Code[j + 1] = Code[j];
        --j;
      }
      Unicode[j + 1] = u;
      Code[j + 1] = c;
    }
  }
};

// Built on the first call and shared afterwards; C++ guarantees that a function-local static is
// initialised once, even when threads race to it.
const TMacReverse& MacReverse() noexcept {
  static const TMacReverse table;
  return table;
}

// Allocates n u16 values (at least one) or throws out of memory.
std::uint16_t* AllocU16(std::uint64_t n) {
  // The limit keeps the byte count at or below 2 GB, so it cannot wrap in a 32-bit size_t. The
  // memory comes back zeroed, which the format 4 reader relies on for a glyph array that ends
  // early.
  if (n > 0x40000000u) Throw(DOCDRV::E_OUT_OF_MEMORY);
  void* p = std::calloc(n ? static_cast<std::size_t>(n) : 1, sizeof(std::uint16_t));
  if (!p) Throw(DOCDRV::E_OUT_OF_MEMORY);
  return static_cast<std::uint16_t*>(p);
}

// Reads n big-endian u16 values into an array.
void ReadU16Array(CFontStream& stream, std::uint16_t* out, std::uint32_t n) {
  for (std::uint32_t i = 0; i < n; ++i) out[i] = ReadU16(stream);
}

// Consumes the format word as well as testing it, so the caller's next read is the field after it.
void CheckFormat(CFontStream& stream, std::uint16_t expected) {
  if (ReadU16(stream) != expected) Throw(E_ERR_READING_TRUETYPE);
}

// A declared subtable length must lie within the data: it bounds every
// allocation made for the subtable.
void CheckDeclaredLength(const CFontStream& stream, std::uint32_t offset, std::uint64_t length) {
  if (length > Remaining(stream, offset)) Throw(E_TABLE_TOO_SHORT);
}

}  // namespace

std::uint16_t MacRomanToUnicode(std::uint8_t code) noexcept {
  return code < 128 ? code : kMacRomanHigh[code - 128];
}

// Binary search over the sorted copy; code is left untouched when nothing matches. Values below
// 128 should be handled by the caller first, because 0x20 would be found here as code 202 instead
// of 32.
bool UnicodeToMacRoman(std::uint32_t value, std::uint8_t& code) noexcept {
  const TMacReverse& r = MacReverse();
  int lo = 0, hi = 127;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    if (r.Unicode[mid] == value) {
      code = r.Code[mid];
      return true;
    }
    if (r.Unicode[mid] < value) lo = mid + 1; else hi = mid - 1;
  }
  return false;
}

// ---------------------------------------------------------------------------
// CBaseTrueType

std::uint16_t CBaseTrueType::GetRawGlyphWidth(std::uint16_t glyph) {
  // Each hmtx record takes 4 bytes, the advance first and the side bearing after it, hence the
  // factor 4. Glyphs past the last record share one advance, kept in m_LastWidth.
  if (glyph < m_NumHMetrics) return m_Hmtx ? GetU16(m_Hmtx + 4u * glyph) : 0;
  return m_LastWidth;
}

// Takes a width in thousandths of the em. Glyphs with their own hmtx record get it written back
// and return true; the others cannot be changed one by one, so the result only tells whether the
// shared width already matches within one unit.
bool CBaseTrueType::SetGlyphWidth(std::uint16_t glyph, std::uint16_t width) {
  if (glyph < m_NumHMetrics) {
    // The division rounds down, so the loop raises u until GetGlyphWidth gives the requested width
    // back. With 2048 units per em, width 333 gives 681, which reads back as 332, so u becomes
    // 682, which reads back as 333.
    std::uint32_t u = static_cast<std::uint32_t>(width) * m_UnitsPerEm / 1000u;
    for (int i = 0; i < 9 && u * 1000u / m_UnitsPerEm < width; ++i) ++u;
    if (u > 0xFFFF) u = 0xFFFF;
    if (m_Hmtx) PutU16(m_Hmtx + 4u * glyph, static_cast<std::uint16_t>(u));
    // In a fixed-pitch font the glyphs after the last record must follow its new advance.
    if (m_FixedPitch && glyph == m_NumHMetrics - 1) m_LastWidth = static_cast<std::uint16_t>(u);
    return true;
  }
  std::int32_t last = static_cast<std::int32_t>(m_LastWidth * 1000u / m_UnitsPerEm);
  std::int32_t diff = static_cast<std::int32_t>(width) - last;
  return diff >= -1 && diff <= 1;
}

// The metrics are set only after the subtable has parsed, so a ReadSubtable override cannot use
// m_NumGlyphs, and a throw leaves the old metrics in place. The hmtx pointer is kept without
// copying, so the buffer must outlive the map. A zero unitsPerEm keeps the previous value, since
// widths are divided by it.
void CBaseTrueType::Read(CFontStream& stream, std::uint32_t offset, std::uint8_t* hmtx,
                         std::uint16_t numberOfHMetrics, std::uint16_t glyphCount, std::uint16_t unitsPerEm) {
  stream.Seek(offset);
  ReadSubtable(stream, offset);
  m_Hmtx = hmtx;
  m_NumHMetrics = numberOfHMetrics;
  m_NumGlyphs = glyphCount;
  if (unitsPerEm) m_UnitsPerEm = unitsPerEm;
}

// Marks the glyphs that already have records, so a later load only fills the gaps. The 8192 bytes
// hold one bit for each 16-bit glyph index: glyph 10 is bit 2 of byte 1.
void CBaseTrueType::InitSeen(TSeenGlyphs& seen) const noexcept {
  std::memset(seen.Bits, 0, sizeof(seen.Bits));
  seen.Covered = 0;
  // Records need not be unique, so the covered glyphs are counted, not the records.
  for (std::uint32_t i = 0; i < m_Count; ++i) {
    std::uint16_t g = m_Items[i].GlyphID;
    if (seen.Bits[g >> 3] & (1u << (g & 7))) continue;
    seen.Bits[g >> 3] = static_cast<std::uint8_t>(seen.Bits[g >> 3] | (1u << (g & 7)));
    if (g < m_NumGlyphs) ++seen.Covered;
  }
}

// The first value that reaches a glyph wins and later ones are dropped, so the order in which a
// LoadGlyphs visits its table decides which value is recorded. Without a CMap the code is the
// value itself or the glyph index, as codeIsValue selects.
void CBaseTrueType::AddLoaded(ICMap* cmap, std::uint32_t value, std::uint16_t glyph, bool codeIsValue,
                              TSeenGlyphs& seen) {
  if (glyph >= m_NumGlyphs || (seen.Bits[glyph >> 3] & (1u << (glyph & 7)))) return;
  std::uint32_t code;
  if (cmap) {
    code = cmap->CodeToCID(value);
    // Leaving before the bit is set keeps the glyph open for a later value that the CMap does
    // know.
    if (code == 0) return;
  } else {
    code = codeIsValue ? value : glyph;
  }
  Add(value, glyph, GetGlyphWidth(glyph), static_cast<std::uint16_t>(code));
  seen.Bits[glyph >> 3] = static_cast<std::uint8_t>(seen.Bits[glyph >> 3] | (1u << (glyph & 7)));
  ++seen.Covered;
}

// ---------------------------------------------------------------------------
// Format 0

void CFormat0CMAP::ReadSubtable(CFontStream& stream, std::uint32_t) {
  CheckFormat(stream, 0);
  std::uint16_t length = ReadU16(stream);
  ReadU16(stream);  // language
  // A complete table takes 262 bytes: three 16-bit header fields and 256 glyph bytes.
  if (length <= 261) Throw(E_TABLE_TOO_SHORT);
  ReadExact(stream, m_GlyphIds, 256);
}

// The array is indexed by Mac Roman code, so values above 127 are translated first: 0x00C4 becomes
// code 128 and reads m_GlyphIds[128].
std::uint16_t CFormat0CMAP::GetGlyph(std::uint32_t value) {
  std::uint8_t code;
  if (value <= 127) {
    code = static_cast<std::uint8_t>(value);
  } else if (!UnicodeToMacRoman(value, code)) {
    return m_DefaultGlyph;
  }
  std::uint16_t glyph = m_GlyphIds[code];
  return glyph < m_NumGlyphs ? glyph : m_DefaultGlyph;
}

// ASCII codes from 32 up are visited first and the high half second, the latter recorded under
// their Unicode values. A glyph reached from both halves therefore keeps its ASCII value.
void CFormat0CMAP::LoadGlyphs(ICMap* cmap) {
  Reserve(m_NumGlyphs);
  TSeenGlyphs seen;
  InitSeen(seen);
  for (std::uint32_t v = 32; v < 128; ++v) {
    std::uint16_t glyph = m_GlyphIds[v];
    if (cmap && glyph == 0) continue;
    AddLoaded(cmap, v, glyph, true, seen);
  }
  for (std::uint32_t c = 128; c < 256; ++c) {
    std::uint16_t glyph = m_GlyphIds[c];
    if (cmap && glyph == 0) continue;
    AddLoaded(cmap, kMacRomanHigh[c - 128], glyph, false, seen);
  }
}

// ---------------------------------------------------------------------------
// Format 2

CFormat2CMAP::~CFormat2CMAP() {
  std::free(m_Subtable);
  std::free(m_SubHeaders);
}

// The sub-header count is not stored in the table; it follows from the largest key. Header fields
// are read once in parsed form, then the whole subtable is read again as raw bytes for GetGlyph to
// index.
void CFormat2CMAP::ReadSubtable(CFontStream& stream, std::uint32_t offset) {
  CheckFormat(stream, 2);
  std::uint16_t length = ReadU16(stream);
  ReadU16(stream);  // language
  std::uint16_t maxKey = 0;
  for (int i = 0; i < 256; ++i) {
    // A key holds the byte offset of an 8-byte sub-header, so dividing by 8 gives its index.
    m_Keys[i] = static_cast<std::uint16_t>(ReadU16(stream) / 8);
    if (m_Keys[i] > maxKey) maxKey = m_Keys[i];
  }
  m_SubHeaderCount = static_cast<std::uint16_t>(maxKey + 1);
  // The sub-headers start at byte 518, after 6 header bytes and 256 two-byte keys. A largest key
  // of 24 means index 3, so 4 sub-headers ending at byte 550.
  std::uint32_t headerEnd = 518u + 8u * m_SubHeaderCount;
  if (length < headerEnd) Throw(E_TABLE_TOO_SHORT);
  m_SubHeaders = static_cast<TSubHeader*>(std::calloc(m_SubHeaderCount, sizeof(TSubHeader)));
  if (!m_SubHeaders) Throw(DOCDRV::E_OUT_OF_MEMORY);
  for (std::uint32_t i = 0; i < m_SubHeaderCount; ++i) {
    m_SubHeaders[i].FirstCode = ReadU16(stream);
    m_SubHeaders[i].EntryCount = ReadU16(stream);
    m_SubHeaders[i].IdDelta = ReadU16(stream);
    m_SubHeaders[i].IdRangeOffset = ReadU16(stream);
  }
  std::uint32_t rest = length - headerEnd;
  if (rest < 2) Throw(E_TABLE_TOO_SHORT);
  CheckDeclaredLength(stream, offset, length);
  m_Subtable = static_cast<std::uint8_t*>(std::malloc(length));
  if (!m_Subtable) Throw(DOCDRV::E_OUT_OF_MEMORY);
  // Back to the first byte, because the positions GetGlyph computes count from the start of the
  // subtable.
  stream.Seek(offset);
  ReadExact(stream, m_Subtable, length);
  m_SubtableLen = length;
}

// The high byte of the value picks the sub-header and the low byte the entry within its range. For
// sub-header 1 with FirstCode 0x40 and IdRangeOffset 100, low byte 0x43 reads at 518 + 8 + 6 + 100
// + 6 = 638.
std::uint16_t CFormat2CMAP::GetGlyph(std::uint32_t value) {
  std::uint16_t k = m_Keys[(value >> 8) & 0xFF];
  if (k >= m_SubHeaderCount || !m_SubHeaders) return m_DefaultGlyph;
  const TSubHeader& sh = m_SubHeaders[k];
  std::uint32_t b = value & 0xFF;
  if (b < sh.FirstCode || b >= static_cast<std::uint32_t>(sh.FirstCode) + sh.EntryCount) return m_DefaultGlyph;
  // Position of the sub-header's idRangeOffset field within the subtable,
  // plus the offset it holds, gives the glyph index array entry.
  std::uint64_t pos = 518u + 8u * k + 6u + sh.IdRangeOffset + 2u * (b - sh.FirstCode);
  // The offset comes from the font and can point past the end, so both bytes of the entry must lie
  // inside the copy.
  if (!m_Subtable || pos + 2 > m_SubtableLen) return m_DefaultGlyph;
  std::uint16_t glyph = GetU16(m_Subtable + pos);
  // Zero means no glyph and must be tested before the delta is added, which would turn it into
  // some other index. The sum wraps modulo 65536.
  if (glyph == 0) return m_DefaultGlyph;
  glyph = static_cast<std::uint16_t>(glyph + sh.IdDelta);
  return glyph < m_NumGlyphs ? glyph : m_DefaultGlyph;
}

// ---------------------------------------------------------------------------
// Format 4

CFormat4CMAP::~CFormat4CMAP() { FreeArrays(); }

// Resets pointers and counts too, so it can run again at any time and lookups on the emptied map
// give the default glyph.
void CFormat4CMAP::FreeArrays() noexcept {
  std::free(m_EndCode);
  std::free(m_IdDelta);
  std::free(m_IdRangeOffset);
  std::free(m_GlyphIdArray);
  std::free(m_StartCode);
  m_EndCode = m_IdDelta = m_IdRangeOffset = m_GlyphIdArray = m_StartCode = nullptr;
  m_SegCount = 0;
  m_GlyphIdCount = 0;
}

// The four segment arrays are parallel, one element per segment, and stored one after another with
// a pad word after the end codes, so the read order is fixed. m_SegCount is set only once they are
// filled.
void CFormat4CMAP::ReadSubtable(CFontStream& stream, std::uint32_t) {
  CheckFormat(stream, 4);
  std::uint16_t length = ReadU16(stream);
  ReadU16(stream);  // language
  if (length <= 13) Throw(E_TABLE_TOO_SHORT);
  std::uint16_t segCount = static_cast<std::uint16_t>(ReadU16(stream) / 2);
  if (segCount == 0) Throw(E_ERR_READING_TRUETYPE);
  ReadU16(stream);  // searchRange
  ReadU16(stream);  // entrySelector
  ReadU16(stream);  // rangeShift
  // Counts 14 header bytes, the 2-byte pad and four 2-byte arrays; the rest of the length is the
  // glyph array. With 10 segments and length 200 that is 96 fixed bytes and 52 glyph entries.
  std::uint32_t fixed = 16u + 8u * segCount;
  if (length < fixed) Throw(E_TABLE_TOO_SHORT);
  std::uint16_t glyphCount = static_cast<std::uint16_t>((length - fixed) / 2);
  m_EndCode = AllocU16(segCount);
  m_StartCode = AllocU16(segCount);
  m_IdDelta = AllocU16(segCount);
  m_IdRangeOffset = AllocU16(segCount);
  m_GlyphIdArray = AllocU16(glyphCount);
  ReadU16Array(stream, m_EndCode, segCount);
  ReadU16(stream);  // reservedPad
  ReadU16Array(stream, m_StartCode, segCount);
  ReadU16Array(stream, m_IdDelta, segCount);
  ReadU16Array(stream, m_IdRangeOffset, segCount);
  m_SegCount = segCount;
  // Many fonts declare a glyph array that the subtable does not quite hold;
  // what is missing stays zero (glyph 0).
  for (std::uint32_t i = 0; i < glyphCount; ++i) {
    std::uint8_t b[2];
    if (stream.Read(b, 2) != 2) break;
    m_GlyphIdArray[i] = GetU16(b);
  }
  // The declared count is kept even after a short read, as it matches the zero-filled allocation.
  m_GlyphIdCount = glyphCount;
}

// With a zero range offset the glyph is value plus delta modulo 65536: 0x41 with delta 0xFFE0
// gives 0x21. Otherwise the offset counts bytes from its own slot in the offset array, which runs
// on into the glyph array, so the slots from s to the end are subtracted. For s = 2 of 5, offset
// 10 and the fifth value of the segment, the index is 5 + 2 - 5 + 4 = 6.
bool CFormat4CMAP::SegmentGlyph(std::uint32_t s, std::uint32_t value, std::uint16_t& glyph) const noexcept {
  if (m_IdRangeOffset[s] == 0) {
    glyph = static_cast<std::uint16_t>(value + m_IdDelta[s]);
    return true;
  }
  std::int64_t index = static_cast<std::int64_t>(m_IdRangeOffset[s] / 2) + s - m_SegCount +
                       (static_cast<std::int64_t>(value) - m_StartCode[s]);
  // False tells the caller that the entry lies outside the glyph array, as opposed to a glyph of
  // 0.
  if (index < 0 || index >= m_GlyphIdCount) return false;
  std::uint16_t entry = m_GlyphIdArray[index];
  glyph = entry == 0 ? 0 : static_cast<std::uint16_t>(entry + m_IdDelta[s]);
  return true;
}

// Relies on ascending end codes: the first segment that ends at or after the value is the only one
// examined, and a value below its start lies in a gap.
std::uint16_t CFormat4CMAP::GetGlyph(std::uint32_t value) {
  for (std::uint32_t s = 0; s < m_SegCount; ++s) {
    if (m_EndCode[s] < value) continue;
    if (value < m_StartCode[s]) return m_DefaultGlyph;
    std::uint16_t glyph;
    if (!SegmentGlyph(s, value, glyph)) return m_DefaultGlyph;
    return glyph < m_NumGlyphs ? glyph : m_DefaultGlyph;
  }
  return m_DefaultGlyph;
}

// Reverse lookup, where 0 stands for not found. A segment without range offset is inverted by
// arithmetic: glyph 0x21 with delta 0xFFE0 gives 0x41, which counts only if it lies in the
// segment. The others need a scan of their entries.
std::uint32_t CFormat4CMAP::GetCodeOfGlyph(std::uint16_t glyph) {
  for (std::uint32_t s = 0; s < m_SegCount; ++s) {
    std::uint16_t start = m_StartCode[s], end = m_EndCode[s];
    if (m_IdRangeOffset[s] == 0) {
      std::uint16_t v = static_cast<std::uint16_t>(glyph - m_IdDelta[s]);
      if (v >= start && v <= end) return v == 0xFFFF ? 0 : v;
      continue;
    }
    if (end < start) continue;
    std::int64_t first = static_cast<std::int64_t>(m_IdRangeOffset[s] / 2) + s - m_SegCount;
    // The counter is 32 bits wide so that a segment ending at 0xFFFF terminates. The index grows
    // with v, so a negative one may still become valid, while one past the array ends the scan.
    for (std::uint32_t v = start; v <= end; ++v) {
      std::int64_t index = first + (v - start);
      if (index < 0) continue;
      if (index >= m_GlyphIdCount) break;
      std::uint16_t entry = m_GlyphIdArray[index];
      if (entry != 0 && static_cast<std::uint16_t>(entry + m_IdDelta[s]) == glyph) return v;
    }
  }
  return 0;
}

void CFormat4CMAP::LoadGlyphs(ICMap* cmap) {
  Reserve(m_NumGlyphs);
  TSeenGlyphs seen;
  InitSeen(seen);
  // Every segment visits all of its own values, also where damaged tables
  // overlap. Once every glyph has a record nothing more can be added; the
  // budget (eighteen full 16-bit ranges) keeps thousands of
  // overlapping full-range segments from costing billions of steps, far
  // beyond anything a sound table, whose segments do not overlap, needs.
  std::uint32_t budget = 0x110000u + 0x10000u;
  for (std::uint32_t s = 0; s < m_SegCount && budget > 0; ++s) {
    // Here too a 16-bit counter would never pass an end code of 0xFFFF.
    for (std::uint32_t v = m_StartCode[s]; v <= m_EndCode[s] && budget > 0; ++v, --budget) {
      if (seen.Covered >= m_NumGlyphs) return;
      std::uint16_t glyph;
      if (!SegmentGlyph(s, v, glyph)) continue;
      AddLoaded(cmap, v, glyph, false, seen);
    }
  }
}

// Feeds the segments to a page tally, and the first one it refuses makes the font non-symbolic.
// The offset is set in both outcomes.
bool CFormat4CMAP::IsSymbolFont(std::uint16_t& offset) {
  offset = 0;
  if (m_SegCount <= 1) return true;
  CSymbolPageTally tally;
  // The last segment is left out because the format reserves it as the closing 0xFFFF entry.
  for (std::uint32_t s = 0; s + 1 < m_SegCount; ++s) {
    if (m_StartCode[s] == 0) continue;
    if (!tally.Add(m_StartCode[s], m_EndCode[s])) {
      offset = tally.Page();
      return false;
    }
  }
  offset = tally.Empty() ? 0 : tally.Offset();
  return true;
}

// The old segments go first, so a failure leaves the map empty. Each pair holds the code in the
// upper half and the glyph in the lower: 0x00410005 is code 0x41 with glyph 5.
void CFormat4CMAP::RebuildFromPairs(const std::uint32_t* pairs, std::uint32_t count) {
  FreeArrays();
  if (count == 0) Throw(DOCDRV::E_UNKNOWN_ERROR);
  // BuildSegments gets the count as 16 bits, so a larger one would be cut short.
  if (count > 0xFFFF) Throw(DOCDRV::E_UNKNOWN_ERROR);
  TGlyph* records = static_cast<TGlyph*>(std::malloc(sizeof(TGlyph) * count));
  if (!records) Throw(DOCDRV::E_OUT_OF_MEMORY);
  for (std::uint32_t i = 0; i < count; ++i) {
    records[i].GlyphID = static_cast<std::uint16_t>(pairs[i]);
    records[i].Unicode = pairs[i] >> 16;
    records[i].Code = static_cast<std::uint16_t>(pairs[i] >> 16);
    records[i].Width = 0;
    records[i].OrgGlyphID = 0;
  }
  // No pair is skipped: a default glyph mapped from code 0 is kept too. The
  // builder skips records equal to the default glyph with value 0, so the
  // default is moved out of the way while it runs.
  std::uint16_t savedDefault = m_DefaultGlyph;
  bool hasZeroDefault = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (records[i].Unicode == 0 && records[i].GlyphID == m_DefaultGlyph) hasZeroDefault = true;
  }
  std::uint16_t glyphCount = 0, segCount = 0;
  int rc = 0;
  if (hasZeroDefault) {
    // Pick a default no record with value 0 uses.
    std::uint16_t other = static_cast<std::uint16_t>(m_DefaultGlyph + 1);
    for (std::uint32_t i = 0; i < count; ++i) {
      if (records[i].Unicode == 0 && records[i].GlyphID == other) other = static_cast<std::uint16_t>(other + 1);
    }
    m_DefaultGlyph = other;
  }
  rc = BuildSegments(0, records, static_cast<std::uint16_t>(count), m_StartCode, m_EndCode, m_IdDelta,
                     m_IdRangeOffset, m_GlyphIdArray, glyphCount, segCount);
  // The default glyph is restored and the records are freed before the result is checked, so the
  // throw below neither leaks them nor leaves the temporary default behind.
  m_DefaultGlyph = savedDefault;
  std::free(records);
  if (rc < 0) {
    FreeArrays();
    Throw(rc);
  }
  m_SegCount = segCount;
  m_GlyphIdCount = glyphCount;
}

// ---------------------------------------------------------------------------
// Format 6

CFormat6CMAP::~CFormat6CMAP() { std::free(m_Glyphs); }

// Parses a run of glyph indices for consecutive codes after a 10-byte header. The entry count is
// stored last, so the map stays empty if a read throws.
void CFormat6CMAP::ReadSubtable(CFontStream& stream, std::uint32_t) {
  CheckFormat(stream, 6);
  std::uint16_t length = ReadU16(stream);
  ReadU16(stream);  // language
  if (length <= 9) Throw(E_TABLE_TOO_SHORT);
  std::uint16_t firstCode = ReadU16(stream);
  std::uint16_t entryCount = ReadU16(stream);
  if (length < 10u + 2u * entryCount) Throw(E_TABLE_TOO_SHORT);
  // Only the low byte of the first code survives, moved into the symbol range: 0x0020 becomes
  // 0xF020.
  m_FirstCode = static_cast<std::uint16_t>(0xF000 | (firstCode & 0xFF));
  m_Glyphs = AllocU16(entryCount);
  ReadU16Array(stream, m_Glyphs, entryCount);
  m_EntryCount = entryCount;
}

std::uint16_t CFormat6CMAP::GetGlyph(std::uint32_t value) {
  if (value >= m_FirstCode && value - m_FirstCode < m_EntryCount) {
    std::uint16_t glyph = m_Glyphs[value - m_FirstCode];
    if (glyph < m_NumGlyphs) return glyph;
  }
  return m_DefaultGlyph;
}

// Searches from both ends towards the middle, so a glyph that occurs twice yields the code met
// first, not necessarily the lowest. The early return for an empty table keeps the initial j from
// wrapping.
std::uint32_t CFormat6CMAP::GetCodeOfGlyph(std::uint16_t glyph) {
  if (m_EntryCount == 0) return 0;
  for (std::uint32_t i = 0, j = m_EntryCount - 1u; i <= j; ++i) {
    if (m_Glyphs[i] == glyph) return m_FirstCode + i;
    if (m_Glyphs[j] == glyph) return m_FirstCode + j;
    // Reached with a single entry, where decrementing the unsigned j would wrap and run the loop
    // past the array.
    if (j == 0) break;
    --j;
  }
  return 0;
}

void CFormat6CMAP::LoadGlyphs(ICMap* cmap) {
  Reserve(m_EntryCount);
  TSeenGlyphs seen;
  InitSeen(seen);
  for (std::uint32_t i = 0; i < m_EntryCount; ++i) AddLoaded(cmap, m_FirstCode + i, m_Glyphs[i], false, seen);
}

// ---------------------------------------------------------------------------
// Format 10

CFormat10CMAP::~CFormat10CMAP() { std::free(m_Glyphs); }

void CFormat10CMAP::ReadSubtable(CFontStream& stream, std::uint32_t offset) {
  CheckFormat(stream, 10);
  ReadU16(stream);  // reserved
  std::uint32_t length = ReadU32(stream);
  ReadU32(stream);  // language
  if (length < 20) Throw(E_TABLE_TOO_SHORT);
  std::uint32_t start = ReadU32(stream);
  std::uint32_t numChars = ReadU32(stream);
  // Computed in 64 bits, since twice a 32-bit count could wrap and pass the test.
  if (length < 20u + 2ull * numChars) Throw(E_TABLE_TOO_SHORT);
  // Checks the bytes the entries need, not the declared length, so a length that overstates the
  // data is accepted while the entries fit.
  CheckDeclaredLength(stream, offset, 20u + 2ull * numChars);
  // Folded into the symbol range as in format 6, so lookups expect values from 0xF000 up.
  m_StartCharCode = 0xF000u + (start & 0xFF);
  m_Glyphs = AllocU16(numChars);
  ReadU16Array(stream, m_Glyphs, numChars);
  m_NumChars = numChars;
}

std::uint16_t CFormat10CMAP::GetGlyph(std::uint32_t value) {
  if (value >= m_StartCharCode && value - m_StartCharCode < m_NumChars) {
    std::uint16_t glyph = m_Glyphs[value - m_StartCharCode];
    if (glyph < m_NumGlyphs) return glyph;
  }
  return m_DefaultGlyph;
}

// Same two-ended search as in format 6, with the same guards against wrapping.
std::uint32_t CFormat10CMAP::GetCodeOfGlyph(std::uint16_t glyph) {
  if (m_NumChars == 0) return 0;
  for (std::uint32_t i = 0, j = m_NumChars - 1u; i <= j; ++i) {
    if (m_Glyphs[i] == glyph) return m_StartCharCode + i;
    if (m_Glyphs[j] == glyph) return m_StartCharCode + j;
    if (j == 0) break;
    --j;
  }
  return 0;
}

void CFormat10CMAP::LoadGlyphs(ICMap* cmap) {
  // Glyph indices have 16 bits, so at most 65536 records can be added however many characters the
  // table lists.
  Reserve(m_NumChars < 0x10000u ? m_NumChars : 0x10000u);
  TSeenGlyphs seen;
  InitSeen(seen);
  for (std::uint32_t i = 0; i < m_NumChars; ++i) AddLoaded(cmap, m_StartCharCode + i, m_Glyphs[i], false, seen);
}

// ---------------------------------------------------------------------------
// Format 12

CFormat12CMAP::~CFormat12CMAP() { std::free(m_Groups); }

void CFormat12CMAP::ReadSubtable(CFontStream& stream, std::uint32_t offset) {
  CheckFormat(stream, 12);
  ReadU16(stream);  // reserved
  std::uint32_t length = ReadU32(stream);
  ReadU32(stream);  // language
  std::uint32_t groups = ReadU32(stream);
  // 64-bit arithmetic again: 0x20000000 groups need 6442450960 bytes, more than the 32-bit length
  // can state, so they are rejected before the allocation.
  std::uint64_t needed = 16ull + 12ull * groups;
  if (length < needed) Throw(E_TABLE_TOO_SHORT);
  CheckDeclaredLength(stream, offset, needed);
  m_Groups = static_cast<TGroup*>(std::calloc(groups ? groups : 1, sizeof(TGroup)));
  if (!m_Groups) Throw(DOCDRV::E_OUT_OF_MEMORY);
  for (std::uint32_t i = 0; i < groups; ++i) {
    m_Groups[i].StartCharCode = ReadU32(stream);
    m_Groups[i].EndCharCode = ReadU32(stream);
    m_Groups[i].StartGlyphID = ReadU32(stream);
  }
  m_GroupCount = groups;
}

// Expects groups in ascending order, as the loop stops at the first one that starts above the
// value. In a group from 0x1F600 with StartGlyphID 500, value 0x1F603 gives glyph 503.
std::uint16_t CFormat12CMAP::GetGlyph(std::uint32_t value) {
  for (std::uint32_t i = 0; i < m_GroupCount && value >= m_Groups[i].StartCharCode; ++i) {
    const TGroup& g = m_Groups[i];
    if (g.EndCharCode >= value) {
      std::uint16_t glyph = static_cast<std::uint16_t>(value - g.StartCharCode + g.StartGlyphID);
      return glyph < m_NumGlyphs ? glyph : m_DefaultGlyph;
    }
  }
  return m_DefaultGlyph;
}

std::uint32_t CFormat12CMAP::GetCodeOfGlyph(std::uint16_t glyph) {
  for (std::uint32_t i = 0; i < m_GroupCount; ++i) {
    const TGroup& g = m_Groups[i];
    std::uint16_t first = static_cast<std::uint16_t>(g.StartGlyphID);
    std::uint16_t span = static_cast<std::uint16_t>(g.EndCharCode - g.StartCharCode);
    // The subtraction wraps for glyphs below the group, so one comparison tests both ends. With
    // first 500 and span 79, glyph 503 gives 3 and matches, while 499 gives 65535 and does not.
    std::uint16_t rel = static_cast<std::uint16_t>(glyph - first);
    if (rel <= span) return g.StartCharCode + rel;
  }
  return 0;
}

void CFormat12CMAP::LoadGlyphs(ICMap* cmap) {
  Reserve(m_NumGlyphs);
  TSeenGlyphs seen;
  InitSeen(seen);
  // A group meets every glyph it can reach within its first 65536 values, and
  // all of Unicode has 0x110000 values: beyond these bounds a damaged table
  // cannot add records, only time.
  std::uint32_t budget = 0x110000u + 0x10000u;
  for (std::uint32_t i = 0; i < m_GroupCount && budget > 0; ++i) {
    const TGroup& g = m_Groups[i];
    // A reversed group would make the unsigned span wrap to a huge value.
    if (g.EndCharCode < g.StartCharCode) continue;
    std::uint32_t span = g.EndCharCode - g.StartCharCode;
    if (span > 0xFFFFu) span = 0xFFFFu;
    for (std::uint32_t k = 0; k <= span && budget > 0; ++k, --budget) {
      if (seen.Covered >= m_NumGlyphs) return;
      AddLoaded(cmap, g.StartCharCode + k, static_cast<std::uint16_t>(g.StartGlyphID + k), false, seen);
    }
  }
}

// True only if every group lies within 0xF000-0xF8FF; the offset then names the page that holds
// more characters.
bool CFormat12CMAP::IsSymbolFont(std::uint16_t& offset) {
  if (m_GroupCount == 0) {
    offset = 0xF000;
    return true;
  }
  offset = 0;
  std::uint32_t tallyF0 = 0, tallyOther = 0;
  std::uint16_t page = 0;
  bool otherSeen = false;
  for (std::uint32_t i = 0; i < m_GroupCount; ++i) {
    const TGroup& g = m_Groups[i];
    if (g.StartCharCode < 0xF000 || g.EndCharCode > 0xF8FF) return false;
    std::uint32_t size = g.EndCharCode - g.StartCharCode + 1u;
    // Sizes are added up until the first group outside page 0xF000 has been counted; later groups
    // only undergo the range test. With 0xF020-0xF07E (95) and then 0xF120-0xF1FF (224) the offset
    // becomes 0xF100, and a tie also goes to the other page.
    if (!otherSeen && (g.StartCharCode & 0xF00) == 0) {
      tallyF0 += size;
    } else if (!otherSeen) {
      otherSeen = true;
      page = static_cast<std::uint16_t>(g.StartCharCode & 0xF00);
      tallyOther += size;
    }
  }
  if (tallyF0 == 0 && tallyOther == 0) {
    offset = 0;
    return true;
  }
  offset = tallyOther < tallyF0 ? 0xF000 : static_cast<std::uint16_t>(0xF000 | page);
  return true;
}

// ---------------------------------------------------------------------------
// Identity and CID maps

void CTrueTypeIdentityCMap::LoadGlyphs(ICMap*) {
  // Value, glyph and code are the same number in each record, and the CMap argument plays no part.
  Reserve(m_NumGlyphs);
  for (std::uint32_t g = 0; g < m_NumGlyphs; ++g) {
    std::uint16_t glyph = static_cast<std::uint16_t>(g);
    Add(g, glyph, GetGlyphWidth(glyph), glyph);
  }
}

std::uint16_t CCIDFontCMAP::GetGlyph(std::uint32_t value) {
  if (!m_Pair || !m_Pair->Unicode) return m_DefaultGlyph;
  // Compared at full width before the cast, so a result above 65535 cannot wrap into a valid glyph
  // index.
  std::uint32_t glyph = m_Pair->Unicode->LookupUnicode(value);
  return glyph < m_NumGlyphs ? static_cast<std::uint16_t>(glyph) : m_DefaultGlyph;
}

} // namespace DRV_FONT

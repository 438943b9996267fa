/*
 * Builds a reduced TrueType font holding the glyphs the glyph map names and the components they
 * use. Copied glyphs gather in m_GlyphBuffer, while m_SubsetGlyphs records each one's source index
 * and m_SubsetOffsets its start; the position in these arrays is the new glyph number. WriteSubset
 * drives the work: it reserves the directory, adds the glyphs, writes the tables between
 * BeginTable and EndTable, then returns to fill in the directory and the overall checksum. Table
 * order matters, because WriteGlyf empties the glyph buffer and WriteLoca patches the head data
 * that WriteHead copies.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "font/drv_font_errors.h"
#include "font/drv_font_stream.h"
#include "font/drv_glyph_manager.h"
#include "font/drv_sfnt_read.h"
#include "font/drv_truetype.h"

namespace DRV_FONT {

namespace {

// Composite glyph flags.
constexpr std::uint16_t kArgsAreWords = 0x0001;
constexpr std::uint16_t kHaveScale = 0x0008;
constexpr std::uint16_t kMoreComponents = 0x0020;
constexpr std::uint16_t kHaveXYScale = 0x0040;
constexpr std::uint16_t kHaveTwoByTwo = 0x0080;

// Composites nest a few levels in real fonts; deeper chains are damage.
constexpr std::uint32_t kMaxComponentDepth = 32;

// Gives 8 for 13, and 1 for both 0 and 1.
std::uint32_t LargestPowerOfTwo(std::uint32_t n) noexcept {
  std::uint32_t p = 1;
  while (p * 2 <= n) p *= 2;
  return p;
}

// Exact only for a power of two, which is what callers pass: 16 gives 4.
std::uint32_t Log2(std::uint32_t p) noexcept {
  std::uint32_t r = 0;
  while (p > 1) {
    p >>= 1;
    ++r;
  }
  return r;
}

// Turns the error state a buffer keeps into an exception, so a run of writes can be tested once,
// before its bytes are addressed.
void CheckOutput(const CFontOutput& out) {
  if (out.Error() < 0) Throw(DOCDRV::E_OUT_OF_MEMORY);
}

}  // namespace

// Adds big-endian words modulo 2^32, filling a short last word with zeros. Bytes 00 00 00 01 02
// give 1 + 0x02000000 = 0x02000001, so zero padding after a table would not change its sum.
std::uint32_t TableChecksum(const std::uint8_t* data, std::uint32_t length) noexcept {
  std::uint32_t sum = 0;
  std::uint32_t i = 0;
  for (; i + 4 <= length; i += 4) sum += GetU32(data + i);
  if (i < length) {
    std::uint8_t tail[4] = {0, 0, 0, 0};
    std::memcpy(tail, data + i, length - i);
    sum += GetU32(tail);
  }
  return sum;
}

// ---------------------------------------------------------------------------
// Adding glyphs

void CTrueType::AppendOffset(std::uint32_t value) {
  if (m_OffsetCount == m_OffsetCapacity) {
    std::uint32_t cap = m_OffsetCapacity + 50;
    // The result goes to a local first: on failure the old block is still valid and still held by
    // the member.
    void* grown = std::realloc(m_SubsetOffsets, sizeof(std::uint32_t) * cap);
    if (!grown) Throw(DOCDRV::E_OUT_OF_MEMORY);
    m_SubsetOffsets = static_cast<std::uint32_t*>(grown);
    m_OffsetCapacity = cap;
  }
  // Offsets are kept in file byte order, so the long loca form can write them as they are and the
  // short form must decode them first.
  std::uint8_t be[4];
  PutU32(be, value);
  std::memcpy(&m_SubsetOffsets[m_OffsetCount++], be, 4);
}

// Appends the source bytes at the end of the glyph buffer and returns where they start, as an
// offset because the buffer can move when it grows.
std::uint32_t CTrueType::AppendGlyphData(std::uint8_t, std::uint16_t, std::uint16_t, std::uint32_t offset,
                                         std::uint32_t length, bool) {
  const std::uint8_t* data = ReadGlyphData(offset, length);
  std::uint32_t pos = m_GlyphBuffer.Size();
  m_GlyphBuffer.Seek(pos);
  if (length) m_GlyphBuffer.Write(data, length);
  // Short loca entries hold half the offset, so each glyph must start at an even one: 7 bytes take
  // up 8.
  if (length & 1) m_GlyphBuffer.WriteZeros(1);
  CheckOutput(m_GlyphBuffer);
  return pos;
}

// Appends without looking for an existing copy; callers that want reuse search first. Returns the
// new glyph number.
std::uint16_t CTrueType::AppendSubsetGlyph(std::uint8_t code, std::uint16_t src, bool component,
                                           std::uint32_t depth) {
  // Any glyph with a location can be copied: a damaged loca that leaves no
  // glyphs still has location 0 (of length 0) for the subset's glyph 0.
  if (src >= m_LocationCount) Throw(E_ERR_READING_TRUETYPE);
  // Keeps the count, and so each glyph number, within 16 bits.
  if (m_SubsetCount >= 0xFFFF) Throw(E_ERR_READING_TRUETYPE);
  if (m_SubsetCount == m_SubsetCapacity) {
    std::uint32_t cap = m_SubsetCapacity + 50;
    void* grown = std::realloc(m_SubsetGlyphs, sizeof(std::uint16_t) * cap);
    if (!grown) Throw(DOCDRV::E_OUT_OF_MEMORY);
    m_SubsetGlyphs = static_cast<std::uint16_t*>(grown);
    m_SubsetCapacity = cap;
  }
  std::uint16_t index = static_cast<std::uint16_t>(m_SubsetCount);
  // Must run before the data is appended, as the current size is where this glyph starts.
  AppendOffset(m_GlyphBuffer.Size());
  // Entered before its components are followed, so a component that refers back to this glyph
  // finds it here instead of copying it again without end.
  m_SubsetGlyphs[m_SubsetCount++] = src;
  const TGlyphLocation& loc = m_Locations[src];
  std::uint32_t length = loc.Length;
  std::uint32_t pos = AppendGlyphData(code, index, src, loc.Offset, length, component);
  // Only numberOfContours -1 marks a composite; other negative counts are
  // copied as they are.
  if (length >= 10 && GetI16(m_GlyphBuffer.Data() + pos) == -1) AddComponentsToSubset(pos, length, depth + 1);
  return index;
}

// Walks the component records inside the copy at copyPos and replaces each source glyph index with
// its subset index, first copying components that are not yet in the subset. This recurses through
// AppendSubsetGlyph, which adds one to depth for each level.
void CTrueType::AddComponentsToSubset(std::uint32_t copyPos, std::uint32_t length, std::uint32_t depth) {
  if (depth > kMaxComponentDepth) Throw(E_ERR_READING_TRUETYPE);
  // Component records start after the 10-byte glyph header.
  std::uint32_t at = 10;
  for (;;) {
    if (at + 4 > length) Throw(E_TABLE_TOO_SHORT);
    // The copy may move while components are appended: address it anew.
    std::uint16_t flags = GetU16(m_GlyphBuffer.Data() + copyPos + at);
    std::uint16_t src = GetU16(m_GlyphBuffer.Data() + copyPos + at + 2);
    if (src >= m_NumGlyphs) Throw(E_ERR_READING_TRUETYPE);
    std::uint16_t index = 0;
    bool found = false;
    if (m_SubsetCount > 0) {
      // Searches from both ends towards the middle: with 5 glyphs it tests 0 and 4, 1 and 3, then
      // 2. The test for j == 0 stops the unsigned index from wrapping.
      for (std::uint32_t i = 0, j = m_SubsetCount - 1u; i <= j; ++i) {
        if (m_SubsetGlyphs[i] == src) { index = static_cast<std::uint16_t>(i); found = true; break; }
        if (m_SubsetGlyphs[j] == src) { index = static_cast<std::uint16_t>(j); found = true; break; }
        if (j == 0) break;
        --j;
      }
    }
    if (!found) index = AppendSubsetGlyph(0, src, true, depth);
    // Written after the append and through a fresh pointer, since adding the component may have
    // moved the buffer.
    PutU16(m_GlyphBuffer.MutableData() + copyPos + at + 2, index);
    if (!(flags & kMoreComponents)) break;
    // Flags and index take 4 bytes, the arguments 4 or 2, and the transform 0, 2, 4 or 8. Word
    // arguments with a two-by-two matrix make 16; byte arguments alone make 6.
    std::uint32_t step = 2 + 2 + ((flags & kArgsAreWords) ? 4 : 2);
    if (flags & kHaveScale) step += 2;
    else if (flags & kHaveXYScale) step += 4;
    else if (flags & kHaveTwoByTwo) step += 8;
    at += step;
  }
  OnComponentsAdded();
}

// With remap, glyph goes in as a source index and comes back as a subset index, and a glyph
// already copied is reused. Without it, the glyph is always appended and the argument stays
// unchanged.
void CTrueType::AddGlyphToSubset(std::uint8_t code, std::uint16_t& glyph, bool remap, bool mergeEmpty) {
  if (!m_Locations) Throw(E_LOCA_TABLE_NOT_FOUND);
  if (remap) {
    IGlyphManager* map = GlyphMap();
    // A glyph without data can share m_RefEmptyGlyph instead of taking a new entry, provided
    // source glyph 0 has no data either and the widths agree.
    if (mergeEmpty && glyph != 0 && glyph < m_LocationCount && m_Locations[glyph].Length == 0 &&
        m_Locations[0].Length == 0 && map && m_RefEmptyGlyph < map->Count() &&
        (*map)[m_RefEmptyGlyph].Width == map->GetGlyphWidth(glyph)) {
      glyph = m_RefEmptyGlyph;
      return;
    }
    if (m_SubsetCount > 0) {
      for (std::uint32_t i = 0, j = m_SubsetCount - 1u; i <= j; ++i) {
        if (m_SubsetGlyphs[i] == glyph) { glyph = static_cast<std::uint16_t>(i); return; }
        if (m_SubsetGlyphs[j] == glyph) { glyph = static_cast<std::uint16_t>(j); return; }
        if (j == 0) break;
        --j;
      }
    }
  }
  std::uint16_t index = AppendSubsetGlyph(code, glyph, false, 0);
  if (remap) glyph = index;
}

void CTrueType::AddMappedGlyphs() {
  // In this mode the map is not walked: the glyphs already in the buffer are the subset, and only
  // the closing offset is added.
  if (m_Flags & ttfPreferUCS4) {
    AppendOffset(m_GlyphBuffer.Size());
    return;
  }
  IGlyphManager* map = GlyphMap();
  if (map) {
    // Sorting has to come first, because records 0 and 1 are picked by position below.
    if (m_EncodingID == 1) map->Sort(0);
    std::uint32_t count = map->Count();
    m_GlyphBuffer.SetGrowBy(count ? 368 * count : 368);
    // Record 0 (the default glyph) always enters first so that the subset
    // has a glyph 0 even when it holds nothing else.
    if (count >= 1) {
      // From here on the map changes meaning record by record: GlyphID is read as a source index
      // and written back as a subset index.
      std::uint16_t g = (*map)[0].GlyphID;
      AddGlyphToSubset(0, g, true, false);
      (*map)[0].GlyphID = g;
    }
    if (count >= 2) {
      std::uint16_t g = (*map)[1].GlyphID;
      AddGlyphToSubset(0, g, true, false);
      (*map)[1].GlyphID = g;
      // Set before the loop, whose calls allow empty glyphs to be merged into this one.
      m_RefEmptyGlyph = g;
      for (std::uint32_t i = 2; i < count; ++i) {
        TGlyph& rec = (*map)[i];
        // Such a record keeps 0, which in the subset is the first glyph entered.
        if (rec.GlyphID == 0) continue;
        std::uint16_t gi = rec.GlyphID;
        AddGlyphToSubset(static_cast<std::uint8_t>(rec.Code), gi, true, true);
        rec.GlyphID = gi;
      }
    }
  }
  // The closing offset gives the last glyph its length, so there is one more offset than glyphs:
  // glyphs of 20 and 7 bytes give 0, 20, 28.
  AppendOffset(m_GlyphBuffer.Size());
  CheckOutput(m_GlyphBuffer);
}

// ---------------------------------------------------------------------------
// Writing the subset

const std::uint8_t* CTrueType::SourceTable(int slot) const noexcept {
  // Tables the readers loaded live in the table buffer.
  return m_TableLoaded[slot] ? m_TableBuffer + m_Tables[slot].Offset : nullptr;
}

// Notes where the table starts. The writer must finish with EndTable, which needs this offset for
// the checksum.
void CTrueType::BeginTable(int slot) {
  m_Out[slot].Tag = TableTag(slot);
  m_Out[slot].Offset = m_Output.Tell();
}

// Records length and checksum without the padding, then fills up to a multiple of four so the next
// table starts aligned: a length of 34 gets 2 zero bytes, 36 gets none.
void CTrueType::EndTable(int slot, std::uint32_t length) {
  TTableRecord& rec = m_Out[slot];
  rec.Length = length;
  rec.CheckSum = length ? TableChecksum(m_Output.Data() + rec.Offset, length) : 0;
  std::uint32_t pad = (4 - (length & 3)) & 3;
  m_Output.Seek(m_Output.Size());
  if (pad) m_Output.WriteZeros(pad);
  CheckOutput(m_Output);
}

// Writes a 16-byte record for each table taken as present, at the current position, and returns
// how many, so that WriteSubset can compare the number with the header.
std::uint32_t CTrueType::WriteDirectory(bool withPlaceholder) {
  std::uint32_t written = 0;
  const bool cidMode = (m_Flags & ttfPreferUCS4) != 0;
  for (int i = 0; i <= ttPrep; ++i) {
    bool present;
    switch (i) {
      // These conditions have to agree with the writers: WriteOS2 skips a source under 78 bytes,
      // and WriteSubset calls neither it nor WriteCmap in this mode.
      case ttOS2: present = !cidMode && m_Tables[ttOS2].Length >= 78; break;
      case ttCmap: present = !cidMode; break;
      // Listed even when the source has none, since CopyTable then leaves a valid record of length
      // 0.
      case ttCvt: case ttFpgm: case ttGlyf: case ttLoca: case ttPrep: present = true; break;
      default: present = m_Tables[i].Length != 0; break;
    }
    if (!present) continue;
    if (i == ttCmap && withPlaceholder && m_Tables[ttCmap].Length == 0 && !HasIdentityGlyphMap()) continue;
    const TTableRecord& r = m_Out[i];
    m_Output.WriteU32BE(TableTag(i));
    m_Output.WriteU32BE(r.CheckSum);
    m_Output.WriteU32BE(r.Offset);
    m_Output.WriteU32BE(r.Length);
    ++written;
  }
  return written;
}

// Takes the first 78 bytes of the source and writes them as version 1, which adds two 32-bit code
// page fields and so makes 86 bytes.
void CTrueType::WriteOS2() {
  const std::uint8_t* src = SourceTable(ttOS2);
  if (!src || m_Tables[ttOS2].Length < 78) return;
  std::uint8_t os2[78];
  std::memcpy(os2, src, 78);
  PutU16(os2, 1);
  // Clears the 16 bytes of Unicode range bits; the first and last character set below are those of
  // the metrics.
  std::memset(os2 + 42, 0, 16);
  PutU16(os2 + 64, m_Metrics->FirstChar);
  PutU16(os2 + 66, m_Metrics->LastChar);
  BeginTable(ttOS2);
  m_Output.Write(os2, 78);
  // Sets one code page bit: 31 for symbol, 29 for Macintosh, otherwise 0 for Latin 1.
  std::uint32_t range1 = m_EncodingID == 0 ? 0x80000000u : (m_CodePage == cpFontMacRoman ? 0x20000000u : 1u);
  m_Output.WriteU32BE(range1);
  m_Output.WriteU32BE(0);
  EndTable(ttOS2, 86);
}

// Writes a cmap with a single format 4 subtable built from the glyph map, whose GlyphID values
// must already be subset indices. An absent or empty map is an error.
void CTrueType::WriteCmap() {
  IGlyphManager* map = GlyphMap();
  if (!map || map->Count() == 0) Throw(E_CMAP_TABLE_NOT_FOUND);
  // The segments are built from a copy sorted by the 16-bit value with each
  // value once: a format 4 table must have ascending, disjoint segments
  // whatever order the records are in.
  std::vector<TGlyph> recs;
  try {
    recs.assign(map->Items(), map->Items() + map->Count());
  } catch (const std::bad_alloc&) {
    Throw(DOCDRV::E_OUT_OF_MEMORY);
  }
  // Stability decides duplicates: of records with the same 16-bit value, the one earliest in the
  // map survives the erase below.
  std::stable_sort(recs.begin(), recs.end(), [](const TGlyph& a, const TGlyph& b) {
    return (a.Unicode & 0xFFFF) < (b.Unicode & 0xFFFF);
  });
  recs.erase(std::unique(recs.begin(), recs.end(),
                         [](const TGlyph& a, const TGlyph& b) {
                           return (a.Unicode & 0xFFFF) == (b.Unicode & 0xFFFF);
                         }),
             recs.end());
  // The closing segment maps 0xFFFF itself.
  while (!recs.empty() && (recs.back().Unicode & 0xFFFF) == 0xFFFF) recs.pop_back();
  for (TGlyph& r : recs) r.Unicode &= 0xFFFF;
  if (recs.size() > 0xFFFF) Throw(DOCDRV::E_UNKNOWN_ERROR);

  std::uint16_t *start = nullptr, *end = nullptr, *delta = nullptr, *range = nullptr, *glyphs = nullptr;
  std::uint16_t glyphCount = 0, segCount = 0;
  int rc = map->BuildSegments(0, recs.data(), static_cast<std::uint16_t>(recs.size()), start, end, delta, range,
                              glyphs, glyphCount, segCount);
  // Holds the addresses of the five pointers, not their values, and frees whatever they point to
  // on leaving the function. It stands before the test of rc so that a failed build is cleaned up
  // too.
  struct TFree {
    std::uint16_t** p[5];
    ~TFree() {
      for (auto a : p) std::free(*a);
    }
  } freeArrays{{&start, &end, &delta, &range, &glyphs}};
  if (rc < 0) Throw(rc);
  // 14 header bytes and a 2-byte pad make 16, then four 2-byte arrays per segment and the glyph
  // array: 3 segments without glyphs give 40.
  std::uint32_t subLength = 16u + 8u * segCount + 2u * glyphCount;
  // The subtable stores its own length in 16 bits.
  if (subLength > 0xFFFF) Throw(DOCDRV::E_UNKNOWN_ERROR);

  BeginTable(ttCmap);
  m_Output.WriteU16BE(0);
  m_Output.WriteU16BE(1);
  m_Output.WriteU16BE(m_PlatformID);
  m_Output.WriteU16BE(m_EncodingID);
  // The subtable follows the 4-byte cmap header and one 8-byte encoding record.
  m_Output.WriteU32BE(12);
  // Binary search fields: 5 segments give p = 4, so the doubled count is 10, the search range 8,
  // the selector 2 and the range shift 2.
  std::uint32_t p = LargestPowerOfTwo(segCount);
  m_Output.WriteU16BE(4);
  m_Output.WriteU16BE(static_cast<std::uint16_t>(subLength));
  m_Output.WriteU16BE(0);
  m_Output.WriteU16BE(static_cast<std::uint16_t>(segCount * 2));
  m_Output.WriteU16BE(static_cast<std::uint16_t>(2 * p));
  m_Output.WriteU16BE(static_cast<std::uint16_t>(Log2(p)));
  m_Output.WriteU16BE(static_cast<std::uint16_t>(segCount * 2 - 2 * p));
  // The order is fixed by format 4: ends, a pad word, starts, deltas, range offsets, glyphs. A
  // range offset counts from its own position, so the glyph array must follow directly.
  for (std::uint32_t i = 0; i < segCount; ++i) m_Output.WriteU16BE(end[i]);
  m_Output.WriteU16BE(0);
  for (std::uint32_t i = 0; i < segCount; ++i) m_Output.WriteU16BE(start[i]);
  for (std::uint32_t i = 0; i < segCount; ++i) m_Output.WriteU16BE(delta[i]);
  for (std::uint32_t i = 0; i < segCount; ++i) m_Output.WriteU16BE(range[i]);
  for (std::uint32_t i = 0; i < glyphCount; ++i) m_Output.WriteU16BE(glyphs[i]);
  CheckOutput(m_Output);
  // The directory records the length with the padding.
  std::uint32_t length = 12 + subLength;
  // Rounds up to a multiple of four: 54 becomes 56, while 52 stays.
  std::uint32_t rounded = (length + 3) & ~3u;
  m_Output.WriteZeros(rounded - length);
  EndTable(ttCmap, rounded);
}

// Without loaded source data the record still gets an offset, with length and checksum 0.
void CTrueType::CopyTable(int slot) {
  BeginTable(slot);
  const std::uint8_t* src = SourceTable(slot);
  std::uint32_t length = src ? m_Tables[slot].Length : 0;
  if (length) m_Output.Write(src, length);
  EndTable(slot, length);
}

void CTrueType::WriteGlyf() {
  BeginTable(ttGlyf);
  std::uint32_t length = m_GlyphBuffer.Size();
  // An empty glyph buffer still yields a table of 4 zero bytes, so glyf never has length 0.
  if (length == 0) {
    m_Output.WriteZeros(4);
    EndTable(ttGlyf, 4);
    return;
  }
  m_Output.Write(m_GlyphBuffer.Data(), length);
  m_GlyphBuffer.Reset();
  EndTable(ttGlyf, length);
}

// Keeps the first 34 bytes and replaces the final metric count with the number of subset glyphs,
// because WriteHmtx gives each of them a full entry.
void CTrueType::WriteHhea() {
  const std::uint8_t* src = SourceTable(ttHhea);
  if (!src) return;
  BeginTable(ttHhea);
  m_Output.Write(src, 34);
  m_Output.WriteU16BE(static_cast<std::uint16_t>(m_SubsetCount));
  // The record gives the 36 bytes written, not a longer source length: a
  // longer record would reach into the hmtx table that follows.
  EndTable(ttHhea, 36);
}

// Writes a 4-byte entry, advance then side bearing, for each subset glyph in subset order, looked
// up by its source index.
void CTrueType::WriteHmtx() {
  if (m_Tables[ttHmtx].Length == 0) return;
  BeginTable(ttHmtx);
  std::uint8_t def[4] = {0, 0, 0, 0};
  // The advance of the last full entry serves the glyphs that have only a side bearing.
  if (m_NumHMetrics > 0) GetRawHMetric(static_cast<std::uint16_t>(m_NumHMetrics - 1), def);
  IGlyphManager* map = GlyphMap();
  // For a fixed-pitch font, the fallback comes instead from the highest glyph to which the map
  // gives a width.
  if (m_Metrics->FixedPitch && map) {
    for (std::int32_t g = m_NumHMetrics - 1; g >= 0; --g) {
      if (map->GetGlyphWidth(static_cast<std::uint16_t>(g)) != 0) {
        GetRawHMetric(static_cast<std::uint16_t>(g), def);
        break;
      }
    }
  }
  for (std::uint32_t i = 0; i < m_SubsetCount; ++i) {
    std::uint16_t g = m_SubsetGlyphs[i];
    std::uint8_t entry[4];
    if (g < m_NumHMetrics) {
      GetRawHMetric(g, entry);
    } else {
      entry[0] = def[0];
      entry[1] = def[1];
      // Bearings without an advance follow the full entries, 2 bytes each: with 10 entries, glyph
      // 13 is at 40 + 6 = 46. Past the end, the table's last two bytes are used, and with fewer
      // than two bytes the bearing is 0.
      std::uint64_t at = 4ull * m_NumHMetrics + 2ull * (g - m_NumHMetrics);
      std::uint64_t lsbAt = at + 2 <= m_HmtxLength ? at : (m_HmtxLength >= 2 ? m_HmtxLength - 2 : 0);
      entry[2] = m_Hmtx && m_HmtxLength >= 2 ? m_Hmtx[lsbAt] : 0;
      entry[3] = m_Hmtx && m_HmtxLength >= 2 ? m_Hmtx[lsbAt + 1] : 0;
    }
    m_Output.Write(entry, 4);
  }
  EndTable(ttHmtx, 4 * m_SubsetCount);
}

void CTrueType::WriteLoca(std::uint32_t glyphDataSize) {
  BeginTable(ttLoca);
  // The index format is patched in the loaded source table, not in the output, so this has to run
  // before WriteHead copies it.
  std::uint8_t* head = m_TableLoaded[ttHead] ? m_TableBuffer + m_Tables[ttHead].Offset : nullptr;
  // Short entries hold half the offset in 16 bits. AppendGlyphData keeps offsets even, so the
  // largest size left to the short form is 0x1FFFC, stored as 0xFFFE.
  if (glyphDataSize > 0x1FFFD) {
    for (std::uint32_t i = 0; i < m_OffsetCount; ++i) m_Output.Write(&m_SubsetOffsets[i], 4);
    if (head) PutU16(head + 50, 1);
    EndTable(ttLoca, 4 * m_OffsetCount);
    return;
  }
  for (std::uint32_t i = 0; i < m_OffsetCount; ++i) {
    std::uint8_t be[4];
    std::memcpy(be, &m_SubsetOffsets[i], 4);
    m_Output.WriteU16BE(static_cast<std::uint16_t>(GetU32(be) / 2));
  }
  std::free(m_SubsetOffsets);
  m_SubsetOffsets = nullptr;
  // Saved before the counters are cleared, since EndTable still needs it.
  std::uint32_t count = m_OffsetCount;
  m_OffsetCount = m_OffsetCapacity = 0;
  if (head) PutU16(head + 50, 0);
  EndTable(ttLoca, 2 * count);
}

void CTrueType::WritePost() {
  const std::uint8_t* src = SourceTable(ttPost);
  if (m_Tables[ttPost].Length == 0) return;
  std::uint8_t post[32] = {};
  if (src && m_Tables[ttPost].Length >= 16) std::memcpy(post, src, 16);
  // Version 3 carries no glyph names, so the 32-byte header is the whole table. Its last 16 bytes,
  // the memory figures, stay zero.
  post[0] = 0x00;
  post[1] = 0x03;
  BeginTable(ttPost);
  m_Output.Write(post, 32);
  EndTable(ttPost, 32);
}

void CTrueType::WriteName(const CFontString& family, const CFontString& psName) {
  BeginTable(ttName);
  if (m_Tables[ttName].Length == 0) return;
  if (!family.IsWide() || family.IsEmpty()) Throw(E_ERR_READING_NAME_TABLE);
  // The unique name is the family, a separator and up to 20 units of the style, cut to 64 units in
  // all; a family of 64 units leaves no room for the rest.
  std::u16string unique = family.Text().substr(0, 64);
  unique += u": ";
  if (m_StyleName.IsWide()) unique += m_StyleName.Text().substr(0, 20);
  if (unique.size() > 64) unique.resize(64);
  CFontString style = m_StyleName.IsEmpty() ? CFontString::FromAnsi("Regular") : m_StyleName;
  // The order matches kIds below, entry by entry; name ID 5, the version string, is not written.
  const std::u16string* strings[6] = {&m_Copyright.Text(), &family.Text(), &style.Text(),
                                      &unique,             &m_FullName.Text(), &psName.Text()};
  static const std::uint16_t kIds[6] = {0, 1, 2, 3, 4, 6};
  const std::uint32_t start = m_Output.Tell();
  m_Output.WriteU16BE(0);
  m_Output.WriteU16BE(6);
  // Strings begin after the 6-byte header and six 12-byte records: 6 + 72 = 78. The records are
  // reserved as zeros and written once the string offsets are known.
  m_Output.WriteU16BE(78);
  m_Output.WriteZeros(72);
  std::uint8_t records[72];
  std::uint32_t strOffset = 0;
  for (int i = 0; i < 6; ++i) {
    std::uint32_t units = static_cast<std::uint32_t>(strings[i]->size());
    if (units > 255) units = 255;
    for (std::uint32_t k = 0; k < units; ++k) m_Output.WriteU16BE(static_cast<std::uint16_t>((*strings[i])[k]));
    std::uint8_t* r = records + 12 * i;
    PutU16(r, m_PlatformID);
    PutU16(r + 2, m_EncodingID);
    PutU16(r + 4, m_LanguageID);
    PutU16(r + 6, kIds[i]);
    PutU16(r + 8, static_cast<std::uint16_t>(units * 2));
    // Counted from the start of the string area: after a first string of 20 units, the second one
    // starts at 40.
    PutU16(r + 10, static_cast<std::uint16_t>(strOffset));
    strOffset += units * 2;
  }
  const std::uint32_t end = m_Output.Tell();
  // Goes back over the reserved records, then returns to the end so the next table does not
  // overwrite the strings.
  m_Output.Seek(start + 6);
  m_Output.Write(records, 72);
  m_Output.Seek(end);
  EndTable(ttName, end - start);
}

// Copies the source table, then patches the copy in the output: the glyph count at 4 and, if the
// table reaches 32 bytes, the thirteen 16-bit maxima from 6 to 31.
void CTrueType::WriteMaxp() {
  const std::uint8_t* src = SourceTable(ttMaxp);
  if (!src) return;
  std::uint32_t length = m_Tables[ttMaxp].Length;
  BeginTable(ttMaxp);
  std::uint32_t start = m_Output.Tell();
  m_Output.Write(src, length);
  CheckOutput(m_Output);
  std::uint8_t* p = m_Output.MutableData() + start;
  PutU16(p + 4, static_cast<std::uint16_t>(m_SubsetCount));
  if (length >= 32)
    for (int i = 0; i < 13; ++i) PutU16(p + 6 + 2 * i, m_Maxp[i]);
  EndTable(ttMaxp, length);
}

void CTrueType::WriteHead() {
  const std::uint8_t* src = SourceTable(ttHead);
  if (!src) return;
  std::uint32_t length = m_Tables[ttHead].Length;
  BeginTable(ttHead);
  std::uint32_t start = m_Output.Tell();
  m_Output.Write(src, length);
  CheckOutput(m_Output);
  // The adjustment field must be zero while the table's checksum and the font's sum are taken;
  // WriteSubset fills it in last, at the position kept here.
  std::memset(m_Output.MutableData() + start + 8, 0, 4);
  m_CheckSumAdjustmentPos = start + 8;
  EndTable(ttHead, length);
}

void CTrueType::WriteSubset(const CFontString& familyName, const CFontString& psName) {
  // Runs once per object: writing uses up the glyph buffer and leaves subset indices in the glyph
  // map.
  if (m_SubsetWritten || !m_Locations) Throw(DOCDRV::E_UNKNOWN_ERROR);
  m_SubsetWritten = true;
  const bool cidMode = (m_Flags & ttfPreferUCS4) != 0;
  std::uint32_t numTables = m_TableCount;
  const bool placeholder = !cidMode && m_Tables[ttCmap].Length == 0 && HasIdentityGlyphMap();
  if (placeholder) ++numTables;
  m_TableCount = static_cast<std::uint16_t>(numTables);
  m_Output.Reset();
  // Search fields of the directory: 13 tables give p = 8, so a search range of 128, a selector of
  // 3 and a range shift of 80.
  std::uint32_t p = LargestPowerOfTwo(numTables);
  m_Output.WriteU32BE(0x00010000);
  m_Output.WriteU16BE(static_cast<std::uint16_t>(numTables));
  m_Output.WriteU16BE(static_cast<std::uint16_t>(16 * p));
  m_Output.WriteU16BE(static_cast<std::uint16_t>(Log2(p)));
  m_Output.WriteU16BE(static_cast<std::uint16_t>(16 * numTables - 16 * p));
  // Reserves the whole directory so that table offsets are final as they are written: with 13
  // tables the first one starts at 12 + 208 = 220.
  for (std::uint32_t i = 0; i < numTables; ++i) m_Output.WriteZeros(16);
  CheckOutput(m_Output);

  AddMappedGlyphs();
  // Read after the last glyph is added and before WriteGlyf resets the buffer; WriteLoca chooses
  // its entry size by it.
  const std::uint32_t glyphDataSize = m_GlyphBuffer.Size();
  if (!cidMode) {
    WriteOS2();
    WriteCmap();
  }
  CopyTable(ttCvt);
  CopyTable(ttFpgm);
  WriteGlyf();
  WriteHhea();
  WriteHmtx();
  WriteLoca(glyphDataSize);
  WritePost();
  WriteName(familyName, psName);
  WriteMaxp();
  WriteHead();
  CopyTable(ttPrep);

  // Returns to the reserved records behind the 12-byte header, now that each table's offset,
  // length and checksum are known.
  m_Output.Seek(12);
  std::uint32_t written = WriteDirectory(false);
  CheckOutput(m_Output);
  // The header and the reserved space were fixed with numTables, so a different number of records
  // would leave them inconsistent.
  if (written != numTables) Throw(DOCDRV::E_UNKNOWN_ERROR);
  // Sums the whole font, directory included, with the adjustment still zero. Storing the constant
  // minus this sum, modulo 2^32, is what the head table's format asks for.
  std::uint32_t sum = TableChecksum(m_Output.Data(), m_Output.Size());
  if (m_CheckSumAdjustmentPos + 4 <= m_Output.Size()) {
    PutU32(m_Output.MutableData() + m_CheckSumAdjustmentPos, 0xB1B0AFBAu - sum);
  }
  m_Output.Seek(m_Output.Size());
}

} // namespace DRV_FONT

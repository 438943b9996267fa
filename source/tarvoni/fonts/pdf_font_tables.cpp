#include "tarvoni/fonts/pdf_font_tables.h"

#include <cstdlib>

#include "foundation/drv_exception.h"
#include "tarvoni/document/pdf_errors.h"

namespace Tarvoni {

std::uint32_t GetNextWidthRun(const DRV_FONT::TGlyph* records, std::uint32_t count, bool cidIsCode,
                              std::uint32_t& index, std::uint32_t& first, std::uint32_t& last,
                              std::uint32_t& width) noexcept {
  while (index < count && records[index].Width == 1000) ++index;
  if (index >= count) {
    first = last = count ? records[count - 1].Code : 0;
    return 0;
  }
  first = last = RecordCID(records[index], cidIsCode);
  width = records[index].Width;
  ++index;
  while (index < count) {
    std::uint32_t cid = RecordCID(records[index], cidIsCode);
    if ((cid != last && cid != last + 1) || records[index].Width != width) break;
    last = cid;
    ++index;
  }
  return last - first + 1;
}

namespace {

// The /W entries as runs give them: a run of equal widths as
// "first last width", other widths in groups "first[w ...]" of at most
// maxGroup widths (0: no bound). Without out only the elements of /W are
// counted (three per range, two per group).
std::size_t WriteWidthRuns(DOCDRV::CStream* out, const DRV_FONT::TGlyph* records, std::uint32_t count,
                           bool cidIsCode, std::size_t maxGroup) {
  std::size_t elements = 0, groupSize = 0;
  bool closed = true;
  std::uint32_t expected = 0, index = 0, first = 0, last = 0, width = 0;
  for (;;) {
    std::uint32_t n = GetNextWidthRun(records, count, cidIsCode, index, first, last, width);
    if (n == 0) break;
    if (n > 1) {
      if (out) out->Printf(closed ? "%d %d %d " : "]%d %d %d ", first, last, width);
      closed = true;
      elements += 3;
    } else if (!closed && first == expected && (maxGroup == 0 || groupSize < maxGroup)) {
      if (out) out->Printf(" %d", width);
      ++groupSize;
    } else {
      if (out) out->Printf(closed ? "%d[%d" : "]%d[%d", first, width);
      closed = false;
      groupSize = 1;
      elements += 2;
    }
    expected = last + 1;
  }
  if (!closed && out) out->Printf("]");
  return elements;
}

// The /W entries as groups of at most maxGroup widths that cover every CID
// from the first to the last one of a width other than 1000; a CID between
// them without record gets 1000, the width it has when /W leaves it out.
// Records are sorted by CID; of a repeated CID the first counts.
void WriteWidthGroups(DOCDRV::CStream& out, const DRV_FONT::TGlyph* records, std::uint32_t count, bool cidIsCode,
                      std::size_t maxGroup) {
  std::uint32_t begin = 0, end = count;
  while (begin < end && records[begin].Width == 1000) ++begin;
  while (end > begin && records[end - 1].Width == 1000) --end;
  if (begin == end) return;
  const std::uint64_t firstCID = RecordCID(records[begin], cidIsCode);
  const std::uint64_t span = RecordCID(records[end - 1], cidIsCode) - firstCID + 1;
  if ((span + maxGroup - 1) / maxGroup * 2 > maxGroup) throw DOCDRV::CDrvException(kErrArrayTooLarge);
  std::uint32_t i = begin;
  for (std::uint64_t offset = 0; offset < span; ++offset) {
    const std::uint64_t cid = firstCID + offset;
    std::uint32_t width = 1000;
    while (i < end && RecordCID(records[i], cidIsCode) < cid) ++i;
    if (i < end && RecordCID(records[i], cidIsCode) == cid) width = records[i].Width;
    if (offset % maxGroup == 0) out.Printf(offset ? "]%d[%d" : "%d[%d", static_cast<std::uint32_t>(cid), width);
    else out.Printf(" %d", width);
  }
  out.Printf("]");
}

} // namespace

void WriteCIDWidthArray(DOCDRV::CStream& out, const DRV_FONT::TGlyph* records, std::uint32_t count,
                        bool cidIsCode, std::size_t maxElements) {
  out.Printf("/W[");
  // Runs of glyphs that alternate in width cost three or two elements a
  // glyph; beyond the bound the widths are written as a few long groups.
  if (maxElements > 0 && WriteWidthRuns(nullptr, records, count, cidIsCode, maxElements) > maxElements)
    WriteWidthGroups(out, records, count, cidIsCode, maxElements);
  else
    WriteWidthRuns(&out, records, count, cidIsCode, maxElements);
  out.Printf("]");
  if (out.GetError() < 0) throw DOCDRV::CDrvException(out.GetError());
}

void WriteSimpleWidths(DOCDRV::CStream& out, const DRV_FONT::TGlyph* records, std::uint32_t count,
                       std::uint32_t firstChar, std::uint32_t lastChar, bool skipFirstRecord) {
  out.Printf("/Widths[");
  std::uint32_t i = (skipFirstRecord || firstChar != 0) ? 1 : 0;
  std::uint32_t code = firstChar;
  if (i < count) {
    out.Printf("%d", records[i].Width);
    ++code;
    ++i;
  }
  for (; i < count && code <= lastChar; ++i) {
    while (code < records[i].Code && code <= lastChar) {
      out.Printf(" 0");
      ++code;
    }
    if (code > lastChar) break;
    out.Printf(" %d", records[i].Width);
    ++code;
  }
  out.Printf("]");
  if (out.GetError() < 0) throw DOCDRV::CDrvException(out.GetError());
}

std::vector<std::uint8_t> BuildCIDSet(const DRV_FONT::TGlyph* records, std::uint32_t count, bool cidIsCode,
                                      std::uint32_t highestCID) {
  std::vector<std::uint8_t> bits;
  if (!count) return bits;
  bits.assign((highestCID + 8) / 8, 0);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t cid = RecordCID(records[i], cidIsCode);
    if (cid / 8 < bits.size()) bits[cid / 8] |= static_cast<std::uint8_t>(0x80u >> (cid % 8));
  }
  while (bits.size() > 1 && bits.back() == 0) bits.pop_back();
  return bits;
}

std::vector<std::uint8_t> BuildCIDToGIDMap(const DRV_FONT::TGlyph* records, std::uint32_t count) {
  std::uint32_t highest = 0;
  for (std::uint32_t i = 0; i < count; ++i)
    if (records[i].Code > highest) highest = records[i].Code;
  std::vector<std::uint8_t> map(count ? 2 * (highest + 1) : 2, 0);
  for (std::uint32_t i = 0; i < count; ++i) {
    map[2u * records[i].Code] = static_cast<std::uint8_t>(records[i].GlyphID >> 8);
    map[2u * records[i].Code + 1] = static_cast<std::uint8_t>(records[i].GlyphID);
  }
  return map;
}

void BeginToUnicodeCMap(DOCDRV::CStream& out) {
  out.Printf("/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n");
  out.Printf("/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n");
  out.Printf("/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n");
  out.Printf("1 begincodespacerange\n");
}

void EndToUnicodeCMap(DOCDRV::CStream& out) {
  out.Printf("endcmap\nCMapName currentdict/CMap defineresource pop end end");
}

void MakeSubsetTag(char tag[8]) noexcept {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUWXYZ";
  for (int i = 0; i < 6; ++i) tag[i] = kLetters[std::rand() % 25];
  tag[6] = '+';
  tag[7] = 0;
}

} // namespace Tarvoni

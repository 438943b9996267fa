#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "font/drv_glyph_manager.h"
#include "foundation/drv_stream.h"

namespace Tarvoni {

// The tables a font for new text writes from its glyph records: width runs
// and the /W array of a CID font, /Widths of a simple font, the CIDSet and
// CIDToGIDMap bytes, the ToUnicode CMap programs, the subset tag.
//
// The CID of a record is its code when CIDs are codes (the font has a
// CIDToGIDMap), else its glyph id.
inline std::uint32_t RecordCID(const DRV_FONT::TGlyph& g, bool cidIsCode) noexcept {
  return cidIsCode ? g.Code : g.GlyphID;
}

// The next run of records (sorted by CID) with equal width and consecutive
// CIDs, skipping records of the default width 1000. Returns the run's
// length, 0 when none is left.
std::uint32_t GetNextWidthRun(const DRV_FONT::TGlyph* records, std::uint32_t count, bool cidIsCode,
                              std::uint32_t& index, std::uint32_t& first, std::uint32_t& last,
                              std::uint32_t& width) noexcept;

// "/W[...]" of records sorted by CID. With maxElements (0: no bound) neither
// /W nor a group inside it holds more elements; widths that cannot be
// written so throw 0xDFFFFE29.
void WriteCIDWidthArray(DOCDRV::CStream& out, const DRV_FONT::TGlyph* records, std::uint32_t count,
                        bool cidIsCode, std::size_t maxElements = 0);

// "/Widths[...]" of records sorted by code, from firstChar to lastChar.
void WriteSimpleWidths(DOCDRV::CStream& out, const DRV_FONT::TGlyph* records, std::uint32_t count,
                       std::uint32_t firstChar, std::uint32_t lastChar, bool skipFirstRecord);

// One bit per CID, most significant bit first; trailing zero bytes dropped
// (at least one byte is kept). highestCID bounds the array.
std::vector<std::uint8_t> BuildCIDSet(const DRV_FONT::TGlyph* records, std::uint32_t count, bool cidIsCode,
                                      std::uint32_t highestCID);

// Big-endian glyph id at position 2 x code.
std::vector<std::uint8_t> BuildCIDToGIDMap(const DRV_FONT::TGlyph* records, std::uint32_t count);

// The start and end of a ToUnicode CMap program around its mappings.
void BeginToUnicodeCMap(DOCDRV::CStream& out);
void EndToUnicodeCMap(DOCDRV::CStream& out);
// "%d beginbfchar" blocks of at most 100 entries; entry(i, out) writes one
// "<src><dst>\n" line.
template <class Entry>
void WriteBfCharBlocks(DOCDRV::CStream& out, std::uint32_t count, Entry&& entry);

// Six capital letters (never V) and '+', terminated.
void MakeSubsetTag(char tag[8]) noexcept;

template <class Entry>
void WriteBfCharBlocks(DOCDRV::CStream& out, std::uint32_t count, Entry&& entry) {
  for (std::uint32_t start = 0; start < count; start += 100) {
    std::uint32_t n = count - start < 100 ? count - start : 100;
    out.Printf("%d beginbfchar\n", n);
    for (std::uint32_t i = start; i < start + n; ++i) entry(i, out);
    out.Printf("endbfchar\n");
  }
}

} // namespace Tarvoni

#pragma once

// GDI subset fonts: TrueType programs that print spoolers embed with only
// the glyphs a job uses, renumbered from 0, and a `dttf` table that gives
// each glyph's index in the full font. A first program is expanded to the
// full font's glyph numbering (the glyphs it lacks stay empty; composite
// glyphs, whose components the subset carries under its own numbering,
// refer to their components by the full font's ids), and the
// delta programs that follow in the spool file are merged into it, so that
// text addressed by glyph index reaches the right glyphs of one program.
// Both operations build a new, complete TrueType program (long loca, a
// format 4 cmap, one long hmtx entry per glyph, or for a fixed-pitch program
// its own number of long entries with the advance all its glyphs share)
// that the ordinary reader opens.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/drv_exception.h"

namespace DOCDRV {
class CErrLog;
}

namespace DRV_FONT {

// "Invalid GDI subset font!"
constexpr std::int32_t E_INVALID_GDI_SUBSET = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 456);

// Whether an sfnt program carries a `dttf` table (bounds-checked; false for
// anything that is not an sfnt).
bool IsGdiSubset(const std::uint8_t* data, std::size_t size) noexcept;

// The subset program with the full font's glyph numbering. Throws
// E_INVALID_GDI_SUBSET for a `dttf` table shorter than numGlyphs * 2 + 18
// bytes or with decreasing glyph ids and for a composite naming a component
// beyond the subset, the reader's codes for damaged tables.
// A loca too short for every glyph lowers the glyph count, logged in log
// when one is given.
std::vector<std::uint8_t> ExpandGdiSubset(const std::uint8_t* data, std::size_t size,
                                          DOCDRV::CErrLog* log = nullptr);

// An expanded program with the glyphs, cmap entries and maxp maxima of a
// further subset program of the same font: its glyphs take the places its
// `dttf` gives (replacing what was there), the glyph count grows to its
// largest id + 1 when that is beyond the expanded one's. Both cmaps must be
// format 4 tables (else E_INVALID_GDI_SUBSET).
std::vector<std::uint8_t> MergeGdiSubset(const std::uint8_t* expanded, std::size_t expandedSize,
                                         const std::uint8_t* delta, std::size_t deltaSize,
                                         DOCDRV::CErrLog* log = nullptr);

// A cmap table with one format 4 subtable (platform, encoding) over (code,
// glyph) pairs, a segment per run of consecutive codes and glyphs; codes
// from 0xFFFF on are left out, a code given twice keeps its lowest glyph.
// Throws E_INVALID_GDI_SUBSET when the segments do not fit the format.
std::vector<std::uint8_t> BuildFormat4Cmap(
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs, std::uint16_t platform,
    std::uint16_t encoding);

} // namespace DRV_FONT

#pragma once

// The installed programs that stand in for the 14 standard fonts where
// their outlines are needed (rendering, glyph outlines): the URW base 35
// Type 1 fonts, which share the standard fonts' glyph names and metrics.

#include <cstdint>
#include <memory>
#include <string>

#include "font/drv_font_metrics.h"
#include "font/drv_glyph_manager.h"
#include "font/drv_glyph_outline.h"
#include "font/drv_type1.h"

namespace Tarvoni {

// The opened substitute program of a standard font (index 0 to 13:
// Courier, Helvetica and Times in four styles each, Symbol, ZapfDingbats),
// with its metrics and glyph map; null for another index, when none is
// installed or when it cannot be read.
std::unique_ptr<DRV_FONT::CType1> OpenStdFontSubstitute(
    std::int32_t stdIndex, bool symbolic, DRV_FONT::TFontMetrics& metrics,
    std::unique_ptr<DRV_FONT::IGlyphManager>& map);

// An installed Type 1 program read from its file, with its metrics and
// glyph map; null when it cannot be read.
std::unique_ptr<DRV_FONT::CType1> OpenInstalledType1(const std::string& path, bool symbolic,
                                                     DRV_FONT::TFontMetrics& metrics,
                                                     std::unique_ptr<DRV_FONT::IGlyphManager>& map);

// A substitute glyph fitted to the width the font's metrics give it: when
// its own advance is larger than `wanted` (both in the outline's units),
// its x coordinates are scaled by wanted / advance, so that a glyph drawn
// in place of a narrower one keeps to its advance; a glyph that fits stays
// as it is. True when the outline was narrowed.
bool DecodeFittedOutline(DRV_FONT::CGlyphOutline& outline, double advance, double wanted);

// The file of the installed substitute program of a standard font; empty
// when none is installed.
std::string StdFontSubstitutePath(std::int32_t stdIndex);

}  // namespace Tarvoni

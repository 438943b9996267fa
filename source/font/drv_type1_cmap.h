#pragma once

#include <cstdint>
#include <vector>

#include "font/drv_glyph_manager.h"
#include "font/drv_glyph_segments.h"

namespace DRV_FONT {

class CType1;

// Glyph map of a Type 1 program: the values the reader gave its glyphs
// (Unicode, or codes of a symbolic font's own encoding) in segment form,
// with the widths of the program's glyphs.
class CType1CMAP : public IGlyphManager {
 public:
  CType1CMAP() { SetAllocBy(100); }

  // Takes the program (not owned; it outlives the map) and its glyph list
  // sorted by value, and builds the segments the lookups use: 0 or an
  // engine error code.
  std::int32_t SetFont(CType1* font, std::vector<TGlyph> sorted);

  int GetKind() const override { return gmkType1; }
  std::uint16_t GetGlyph(std::uint32_t value) override;
  std::uint16_t GetGlyphWidth(std::uint16_t glyph) override;
  std::uint16_t GetRawGlyphWidth(std::uint16_t glyph) override;
  std::uint32_t GetCodeOfGlyph(std::uint16_t glyph) override { return m_Segments.ValueOf(glyph); }
  void LoadGlyphs(ICMap* cmap) override;
  void SetLastWidth(std::uint16_t) override {}
  void SetLastWidthEx(std::uint16_t, bool) override {}
  bool IsSymbolFont(std::uint16_t& codeOffset) override;
  // Rewrites the width inside the program's charstring.
  bool SetGlyphWidth(std::uint16_t glyph, std::uint16_t width) override;

 private:
  CType1* m_Font{nullptr};
  std::vector<TGlyph> m_Sorted;  // by Unicode value
  CGlyphSegments m_Segments;
  std::uint16_t m_UnitsPerEm{1000};
};

} // namespace DRV_FONT

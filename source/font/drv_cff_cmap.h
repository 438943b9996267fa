#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "font/drv_glyph_manager.h"
#include "font/drv_glyph_segments.h"

namespace DRV_FONT {

class CCFF;

// Glyph map of a CFF program: through the program's built-in encoding (a
// value's low byte is the code), or through its glyph records sorted by
// Unicode in segment form. Widths are the program's own.
class CCFFCMAP : public IGlyphManager {
 public:
  CCFFCMAP() noexcept = default;

  // Takes the program (its glyph count bounds the glyphs), its records
  // sorted by Unicode (or null) and its built-in encoding (256 glyphs by
  // code, or null); all are kept by the caller and outlive the map. Builds
  // the segments when records are given: 0 or an engine error code.
  std::int32_t SetGlyphSource(CCFF* font, const TGlyph* records, std::uint16_t recordCount,
                              const std::uint16_t* builtInEncoding);

  int GetKind() const override { return gmkCFF; }
  std::uint16_t GetGlyph(std::uint32_t value) override;
  std::uint16_t GetGlyphWidth(std::uint16_t glyph) override;
  std::uint16_t GetRawGlyphWidth(std::uint16_t glyph) override { return GetGlyphWidth(glyph); }
  std::uint32_t GetCodeOfGlyph(std::uint16_t glyph) override { return m_Segments.ValueOf(glyph); }
  void LoadGlyphs(ICMap* cmap) override;
  void SetLastWidth(std::uint16_t) override {}
  void SetLastWidthEx(std::uint16_t, bool) override {}
  bool IsSymbolFont(std::uint16_t& codeOffset) override {
    codeOffset = 0;
    return m_BuiltInEncoding != nullptr;
  }
  bool SetGlyphWidth(std::uint16_t, std::uint16_t) override { return false; }

 private:
  CCFF* m_Font{nullptr};
  const TGlyph* m_Source{nullptr};
  CGlyphSegments m_Segments;
  const std::uint16_t* m_BuiltInEncoding{nullptr};
};

}  // namespace DRV_FONT

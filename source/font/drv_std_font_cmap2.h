#pragma once

#include <cstdint>

#include "font/drv_glyph_manager.h"
#include "font/drv_glyph_segments.h"

namespace DRV_FONT {

// Glyph map of one of the 14 standard fonts: the font's 256 code records,
// sorted by Unicode, turned into in-memory segments (value to glyph), with
// the widths by glyph index held by the font object.
class CStdFontCMAP2 : public IGlyphManager {
 public:
  // widths: 256 advances by glyph index (owned by the font object).
  CStdFontCMAP2(std::uint16_t stdIndex, const std::uint16_t* widths) noexcept
      : m_Widths(widths), m_StdIndex(stdIndex) {}

  // Takes the records (sorted by Unicode, kept by the caller), sets the glyph
  // count and builds the segments; 0 or an engine error code.
  std::int32_t SetGlyphRecords(const TGlyph* records, std::uint16_t count);

  int GetKind() const override { return gmkStdFont; }
  std::uint16_t GetGlyph(std::uint32_t value) override;
  std::uint16_t GetGlyphWidth(std::uint16_t glyph) override {
    return glyph < 256 && m_Widths ? m_Widths[glyph] : 0;
  }
  std::uint16_t GetRawGlyphWidth(std::uint16_t glyph) override { return GetGlyphWidth(glyph); }
  std::uint32_t GetCodeOfGlyph(std::uint16_t glyph) override;
  void LoadGlyphs(ICMap* cmap) override;
  void SetLastWidth(std::uint16_t) override {}
  void SetLastWidthEx(std::uint16_t, bool) override {}
  bool IsSymbolFont(std::uint16_t& codeOffset) override {
    codeOffset = 0;
    return m_StdIndex > 11;
  }
  bool SetGlyphWidth(std::uint16_t, std::uint16_t) override { return false; }

  std::uint16_t SegmentCount() const noexcept { return m_Segments.Count(); }

 private:
  const std::uint16_t* m_Widths;
  const TGlyph* m_Source{nullptr};
  CGlyphSegments m_Segments;
  std::uint16_t m_StdIndex;
};

}  // namespace DRV_FONT

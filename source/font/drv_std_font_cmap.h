#pragma once

#include <cstdint>
#include <memory>

#include "font/drv_glyph_manager.h"

namespace DRV_FONT {

// Glyph map of a non-embedded standard font: codes are glyphs, the owning
// font's code-to-Unicode table gives their values and a 256-entry width
// table their advances.
class CStdFontCMAP : public IGlyphManager {
 public:
  // unicodeTable: the owning font's 256 Unicode values by code (not owned).
  explicit CStdFontCMAP(const std::uint16_t* unicodeTable) noexcept : m_Unicode(unicodeTable) {}

  // The glyph map of a font object without program: over the object's code
  // table (not owned), with its 256 widths by code (truncated toward zero
  // into 16 unsigned bits; negative and non-finite widths count as 0,
  // larger ones as 65535) and the record of code 0.
  // The font object makes it its glyph map and takes its space from it.
  static std::unique_ptr<CStdFontCMAP> Install(const std::uint16_t* codeToUnicode, const float* widths);
  // The width of code 32 when the code table makes code 32 the space.
  bool SpaceWidth(std::uint16_t& width) const noexcept;

  int GetKind() const override { return gmkStdFont; }
  std::uint16_t GetGlyph(std::uint32_t value) override;
  std::uint16_t GetGlyphWidth(std::uint16_t glyph) override { return Width(glyph); }
  std::uint16_t GetRawGlyphWidth(std::uint16_t glyph) override { return Width(glyph); }
  void LoadGlyphs(ICMap* cmap) override;
  void SetLastWidth(std::uint16_t) override {}
  void SetLastWidthEx(std::uint16_t, bool) override {}
  bool IsSymbolFont(std::uint16_t& codeOffset) override {
    codeOffset = 0xF000;
    return m_Kind > 11;
  }
  bool SetGlyphWidth(std::uint16_t, std::uint16_t) override { return false; }

  void SetKind(std::uint8_t kind) noexcept { m_Kind = kind; }
  std::uint16_t* Widths() noexcept { return m_Widths; }

 private:
  std::uint16_t Width(std::uint16_t code) const noexcept {
    return code < 256 ? m_Widths[code] : 0;
  }

  const std::uint16_t* m_Unicode;
  std::uint8_t m_Kind{0};
  std::uint16_t m_Widths[256] = {};
};

} // namespace DRV_FONT

#pragma once

// The CFF program of an imported simple font read for glyph tests: bare
// CFF data (/FontFile3 /Type1C), or the "CFF " table of an OpenType
// program with CFF outlines, whatever font dictionary holds it.

#include <cstdint>
#include <memory>
#include <vector>

#include "font/drv_cff.h"
#include "font/drv_font_stream.h"
#include "font/drv_glyph_manager.h"

namespace Tarvoni {

class CCFFGlyphProgram {
 public:
  CCFFGlyphProgram() = default;
  CCFFGlyphProgram(const CCFFGlyphProgram&) = delete;
  CCFFGlyphProgram& operator=(const CCFFGlyphProgram&) = delete;

  // The program of the decoded font file; null when it is neither kind of
  // data, is CID-keyed, has no glyphs or cannot be read.
  static std::unique_ptr<CCFFGlyphProgram> Read(std::vector<std::uint8_t> data);
  // Whether the data is an OpenType program with CFF outlines.
  static bool IsOpenTypeCFF(const std::vector<std::uint8_t>& data) noexcept;

  // The program's glyph map: by its own encoding when it has one, else by
  // the values of the glyph names.
  DRV_FONT::IGlyphManager& Glyphs() const noexcept { return *m_Glyphs; }
  std::uint16_t GlyphCount() const noexcept { return m_Reader->GlyphCount(); }
  // The glyph a code shows (0, the .notdef, when none): through the
  // program's own encoding, else by the character the font's encoding
  // gives the code (codeToUnicode holds 256 values).
  std::int32_t GlyphOfCode(std::uint8_t code, const std::uint16_t* codeToUnicode) const;

 private:
  std::vector<std::uint8_t> m_Data;
  DRV_FONT::CFontStream m_Stream;
  std::unique_ptr<DRV_FONT::CCFF> m_Reader;
  std::unique_ptr<DRV_FONT::IGlyphManager> m_Glyphs;
};

} // namespace Tarvoni

// New text in a Type 1 font of an imported page, merged into that font:
// the codes stay the imported font's, the program is written whole with an
// encoding that names the glyph of every code.
#include <cmath>
#include <string>
#include <memory>

#include "font/drv_glyph_manager.h"
#include "tarvoni/fonts/pdf_font_tables.h"
#include "tarvoni/fonts/pdf_type1.h"

namespace Tarvoni {

using namespace DRV_FONT;

bool CPDFType1::BindImportedCodes(const TImportedCodes& codes) {
  if (m_ImportedCodes) return true;
  if (!m_Reader || !m_Glyphs || !Embedded()) return false;
  if (codes.Unicodes[32] != 0x20) return false;
  if (m_Metrics.Symbolic) {
    // New characters reach glyphs through their names, not through the
    // program's own codes.
    std::unique_ptr<IGlyphManager> map;
    if (m_Reader->CreateGlyphMap(map, false) != 0 || !map) return false;
    m_Glyphs = std::move(map);
    m_Glyphs->SetAllocBy(256);
    m_Glyphs->SetDefaultGlyphFromCode(&codes.Unicodes[0]);
  }
  IGlyphManager& glyphs = *m_Glyphs;
  for (std::uint32_t c = 0; c < 256; ++c) m_CodeToUnicode[c] = codes.Unicodes[c];
  m_Metrics.Symbolic = 0;
  m_EncodingCodePage = fcp1252;
  glyphs.Truncate(0);
  // Record 0 is the default glyph's, as every simple font starts with.
  glyphs.Add(m_CodeToUnicode[0], glyphs.DefaultGlyph(), m_Metrics.MissingWidth, 0);
  const std::uint32_t end = codes.First + static_cast<std::uint32_t>(codes.Widths.size());
  for (std::uint32_t c = codes.First; c < end && c < 256; ++c) {
    const std::uint16_t u = codes.Unicodes[c];
    const float w = codes.WidthOf(c);
    // A code without character keeps its width and the glyph a name
    // gives it, else .notdef. Code 0 is record 0's.
    if (c == 0 || !(w > 0.0f)) continue;
    // A glyph name the program lacks shows .notdef on the imported pages,
    // and so it does here.
    std::uint16_t g = glyphs.DefaultGlyph();
    if (!codes.Names[c].empty()) {
      const std::int32_t found = m_Reader->FindGlyph(codes.Names[c].c_str());
      if (found >= 0) g = static_cast<std::uint16_t>(found);
    } else if (!codes.HasEncoding) {
      // The program's own encoding names the glyph.
      const char* name = m_Reader->EncodingName(c);
      const std::int32_t found = name ? m_Reader->FindGlyph(name) : -1;
      if (found >= 0) g = static_cast<std::uint16_t>(found);
    } else if (u != 0) {
      g = glyphs.GetGlyph(u);
    }
    const auto width = static_cast<std::uint16_t>(w < 65535.0f ? std::lround(w) : glyphs.GetGlyphWidth(g));
    glyphs.Add(u, g, width, static_cast<std::uint16_t>(c));
    if (c == 32) {
      m_SpaceCode = g;
      m_SpaceWidth = width;
    }
  }
  if (!glyphs.FindByCode(32)) {
    m_SpaceCode = glyphs.GetGlyph(0x20);
    m_SpaceWidth = glyphs.GetGlyphWidth(m_SpaceCode);
    glyphs.Add(0x20, m_SpaceCode, m_SpaceWidth, 32);
  }
  m_SpaceCode16 = 32;
  m_Metrics.FirstChar = 0;
  m_Metrics.LastChar = 255;
  m_ImportedCodes = true;
  ComputeDescriptorFlags();
  SetExcludedFromReuse();
  return true;
}

std::uint32_t CPDFType1::UnicodeToCode(std::uint32_t unicode) {
  if (!m_ImportedCodes) return IFont::UnicodeToCode(unicode);
  const std::int32_t code = ImportedCodeOf(m_CodeToUnicode, unicode);
  if (code >= 0) return static_cast<std::uint32_t>(code);
  AddMissingGlyph(unicode);
  for (std::uint32_t c = 32; c < 256; ++c)
    if (m_CodeToUnicode[c] == '?') return c;
  return 0x20;
}

} // namespace Tarvoni

// New text in the font of an imported page, merged into that font: the
// codes stay the imported font's, so the imported content and new text
// read from one dictionary and one subset program.
#include "tarvoni/fonts/pdf_truetype.h"

#include <cmath>

#include "font/drv_glyph_manager.h"

namespace Tarvoni {

using namespace DRV_FONT;

bool CPDFTrueType::BindImportedCodes(const std::uint16_t (&unicodes)[256], const float* widths,
                                           std::uint32_t first, std::uint32_t last) {
  DRV_FONT::CTrueType* program = Program();
  if (m_ImportedCodes) return true;
  if (!program || !m_Glyphs || !Embedded() || IsCIDFont() || program->IsSymbolic() || m_Metrics.Symbolic)
    return false;
  if (unicodes[32] != 0x20) return false;
  IGlyphManager& glyphs = *m_Glyphs;
  for (std::uint32_t c = 0; c < 256; ++c) m_CodeToUnicode[c] = unicodes[c];
  glyphs.Truncate(0);
  // Record 0 is the default glyph's, as every simple font starts with.
  glyphs.Add(m_CodeToUnicode[0], glyphs.DefaultGlyph(), m_Metrics.MissingWidth, 0);
  // Every code the imported font gives a width or a glyph keeps its glyph
  // and width: the imported content may show any of them. Codes outside
  // /FirstChar../LastChar and codes of width 0 are taken as unused by it
  // (producers write them so): new text gives them the glyph's own width.
  for (std::uint32_t c = first; c <= last && c < 256; ++c) {
    const std::uint16_t u = unicodes[c];
    if (u == 0) continue;
    const std::uint16_t g = glyphs.GetGlyph(u);
    const float w = widths ? widths[c - first] : 0.0f;
    if (g == glyphs.DefaultGlyph() && !(w > 0.0f)) continue;
    const auto width = static_cast<std::uint16_t>(w > 0.0f && w < 65535.0f ? std::lround(w) : glyphs.GetGlyphWidth(g));
    glyphs.Add(u, g, width, static_cast<std::uint16_t>(c));
    if (c == 32) m_SpaceWidth = width;
  }
  if (!glyphs.FindByCode(32)) {
    m_SpaceCode = glyphs.GetGlyph(0x20);
    m_SpaceWidth = glyphs.GetGlyphWidth(m_SpaceCode);
    glyphs.Add(0x20, m_SpaceCode, m_SpaceWidth, 32);
  }
  // Codes below FirstChar are skipped by the text writers.
  m_Metrics.FirstChar = 0;
  m_ImportedCodes = true;
  // Codes reach glyphs through a (3,0) cmap and no /Encoding; the
  // ToUnicode map carries the characters.
  program->UseBuiltInEncoding();
  m_EncodingCodePage = fcpSymbol;
  ComputeDescriptorFlags();
  SetExcludedFromReuse();
  return true;
}

std::uint32_t CPDFTrueType::UnicodeToCode(std::uint32_t unicode) {
  if (!m_ImportedCodes) return CPDFFontBase::UnicodeToCode(unicode);
  // The imported encoding is not Latin-1: every code is searched.
  if (unicode != 0) {
    for (std::uint32_t c = 32; c < 256; ++c)
      if (m_CodeToUnicode[c] == unicode) return c;
    for (std::uint32_t c = 1; c < 32; ++c)
      if (m_CodeToUnicode[c] == unicode) return c;
  }
  AddMissingGlyph(unicode);
  for (std::uint32_t c = 32; c < 256; ++c)
    if (m_CodeToUnicode[c] == '?') return c;
  return 0x20;
}

} // namespace Tarvoni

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
  m_Metrics.Symbolic = 0;
  m_EncodingCodePage = fcp1252;
  TImportedGlyphLookup lookup;
  lookup.ByName = [this](const std::string& name) { return m_Reader->FindGlyph(name.c_str()); };
  lookup.ByOwnCode = [this](std::uint32_t c) -> std::int32_t {
    const char* name = m_Reader->EncodingName(c);
    return name ? m_Reader->FindGlyph(name) : -1;
  };
  lookup.Missing = glyphs.DefaultGlyph();
  BindImportedCodeRecords(glyphs, codes, m_CodeToUnicode, m_Metrics.MissingWidth, lookup, m_SpaceCode, m_SpaceWidth);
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
  return ImportedCodeForText(m_CodeToUnicode, unicode, [this](std::uint32_t missing) { AddMissingGlyph(missing); });
}

} // namespace Tarvoni

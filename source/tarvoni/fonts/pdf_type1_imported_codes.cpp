// New text in a Type 1 font of an imported page, merged into that font:
// the codes stay the imported font's, the program is written whole with an
// encoding that names the glyph of every code.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>
#include <memory>

#include "font/drv_glyph_manager.h"
#include "foundation/drv_exception.h"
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
  m_KeepsImportedCodes = true;
  ComputeDescriptorFlags();
  SetExcludedFromReuse();
  return true;
}

bool CPDFType1::BindImportedCIDs(const std::vector<TImportedCID>& cids, std::uint16_t width0) {
  if (m_ImportedCIDs) return true;
  if (!m_Reader || !m_Glyphs || !Embedded() || m_ImportedCodes) return false;
  if (m_Metrics.Symbolic) {
    // Characters reach glyphs through their names.
    std::unique_ptr<IGlyphManager> map;
    if (m_Reader->CreateGlyphMap(map, false) != 0 || !map) return false;
    const std::uint16_t notdef = 0;
    m_Glyphs = std::move(map);
    m_Glyphs->SetDefaultGlyphFromCode(&notdef);
    m_Metrics.Symbolic = 0;
  }
  IGlyphManager& glyphs = *m_Glyphs;
  const std::uint32_t count = m_Reader->GlyphCount();
  glyphs.Truncate(0);
  glyphs.SetAllocBy(256);
  m_OpenWidths.assign(0x10000, false);
  // CID 0 shows the program's first glyph: .notdef, or in some programs a
  // glyph with a character of its own.
  glyphs.AddEx(!cids.empty() && cids[0].CID == 0 ? cids[0].Unicode : 0, 0, width0, 0, 0);
  // A CID is its glyph's position in the program.
  for (const TImportedCID& c : cids) {
    if (c.CID == 0 || c.CID >= count) continue;
    glyphs.AddEx(c.Unicode, c.CID, c.Width, c.CID, c.CID);
    if (c.OpenWidth) m_OpenWidths[c.CID] = true;
  }
  m_ImportedCIDs = true;
  m_TextMode = tmUnicodeCode;
  m_Metrics.MissingWidth = width0;
  m_Metrics.FirstChar = 0;
  // The space: the imported font's when it shows one, else the program's.
  if (!glyphs.FindByUnicode(0x20)) {
    const std::uint16_t g = glyphs.GetGlyph(0x20);
    TGlyph* kept = g != glyphs.DefaultGlyph() && g != 0 ? glyphs.FindByCode(g) : nullptr;
    if (kept && kept->Unicode == 0) ClaimKeptGlyph(glyphs, *kept, 0x20, m_OpenWidths);
  }
  TakeImportedSpace(glyphs, m_SpaceCode, m_SpaceCode16, m_SpaceWidth);
  // Its glyphs are not reached through a standard character set.
  m_DescriptorFlags = (m_DescriptorFlags & ~32u) | 4u;
  SetExcludedFromReuse();
  return true;
}

std::uint32_t CPDFType1::WriteUnicodeCode(DOCDRV::CStream& out, std::uint32_t unicode) {
  if (!m_ImportedCIDs) return IFont::WriteUnicodeCode(out, unicode);
  IGlyphManager& glyphs = *m_Glyphs;
  TGlyph* record = unicode ? glyphs.FindByUnicode(unicode) : nullptr;
  if (!record) {
    // Every glyph of the program has its CID: a character reaches one
    // through the glyph its name gives.
    const std::uint16_t g = glyphs.GetGlyph(unicode);
    record = g != glyphs.DefaultGlyph() && g != 0 && g < m_Reader->GlyphCount() ? glyphs.FindByCode(g) : nullptr;
    if (!record) {
      // The CID of .notdef, which need not be CID 0 here.
      AddMissingGlyph(unicode);
      const TGlyph* notdef = glyphs.FindByCode(glyphs.DefaultGlyph());
      WriteCode16(out, notdef ? notdef->Code : 0);
      return notdef ? notdef->Width : m_Metrics.MissingWidth;
    }
    if (record->Unicode == 0) ClaimKeptGlyph(glyphs, *record, unicode, m_OpenWidths);
  }
  // The glyph is drawn with the width its CID has in the font: the
  // charstring's advance is changed to agree when it is more than a unit
  // apart.
  const std::int32_t own = glyphs.GetGlyphWidth(record->GlyphID);
  if (std::abs(own - static_cast<std::int32_t>(record->Width)) > 1 &&
      !glyphs.SetGlyphWidth(record->GlyphID, record->Width))
    throw DOCDRV::CDrvException(E_INCONSISTENT_WIDTHS);
  WriteCode16(out, record->Code);
  return record->Width;
}

std::int32_t CPDFType1::MeasureChar(const std::uint8_t* code, std::uint32_t length, double& width,
                                    std::uint32_t& unicode, std::uint32_t& used, std::uint32_t& characters,
                                    double charSpacing, double wordSpacing, double hScale) {
  if (!m_ImportedCIDs || !code || length == 0)
    return IFont::MeasureChar(code, length, width, unicode, used, characters, charSpacing, wordSpacing, hScale);
  characters = 1;
  unicode = 0;
  std::uint32_t w = 0;
  bool found = false;
  used = length < 2 ? length : 2;
  if (length >= 2) {
    if (const TGlyph* record = m_Glyphs->FindByCode(static_cast<std::uint16_t>(code[0] << 8 | code[1]))) {
      w = record->Width;
      unicode = record->Unicode;
      found = true;
    }
  }
  // Word spacing applies to the single-byte code 32 only.
  width = (w * static_cast<double>(m_Scale) + charSpacing) * hScale * 0.01;
  return found ? 1 : 0;
}

std::int32_t CPDFType1::MeasureText(const std::uint8_t* codes, std::uint32_t length, double& width,
                                    std::vector<std::uint16_t>& unicode, bool& complete, double charSpacing,
                                    double wordSpacing, double hScale) {
  if (!m_ImportedCIDs)
    return IFont::MeasureText(codes, length, width, unicode, complete, charSpacing, wordSpacing, hScale);
  double sum = 0;
  complete = true;
  for (std::uint32_t i = 0; codes && i < length;) {
    double w = 0;
    std::uint32_t value = 0, used = 0, characters = 0;
    if (MeasureChar(codes + i, length - i, w, value, used, characters, charSpacing, wordSpacing, hScale) <= 0)
      complete = false;
    try {
      unicode.push_back(static_cast<std::uint16_t>(value));
    } catch (...) {
      return DOCDRV::E_OUT_OF_MEMORY;
    }
    sum += w;
    i += used ? used : 1;
  }
  width = sum;
  return 1;
}

std::uint32_t CPDFType1::UnicodeToCode(std::uint32_t unicode) {
  if (!m_ImportedCodes) return IFont::UnicodeToCode(unicode);
  return ImportedCodeForText(m_CodeToUnicode, unicode, [this](std::uint32_t missing) { AddMissingGlyph(missing); });
}

} // namespace Tarvoni

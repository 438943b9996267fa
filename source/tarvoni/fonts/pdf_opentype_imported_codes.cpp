// New text in a font of an imported page whose program has CFF outlines,
// merged into that font: the codes (or CIDs) stay the imported font's, so
// the imported content and new text read from one dictionary and one
// subset program.
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "font/drv_cff.h"
#include "font/drv_glyph_manager.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_stream.h"
#include "tarvoni/fonts/pdf_font_descriptor.h"
#include "tarvoni/fonts/pdf_opentype.h"

namespace Tarvoni {

using namespace DRV_FONT;

bool CPDFOpenType::BindImportedCodes(const TImportedCodes& codes) {
  if (m_ImportedCodes) return true;
  if (!m_CFF || !m_Glyphs || !Embedded() || IsCIDFont() || m_CFF->IsCIDKeyed()) return false;
  if (codes.Unicodes[32] != 0x20) return false;
  std::unordered_map<std::string, std::uint16_t> glyphOfName;
  for (std::uint32_t c = 0; c < 256; ++c)
    if (!codes.Names[c].empty()) {
      for (std::uint16_t g = 0; g < m_CFF->GlyphCount(); ++g) glyphOfName.emplace(m_CFF->GlyphName(g), g);
      break;
    }
  IGlyphManager& glyphs = *m_Glyphs;
  TImportedGlyphLookup lookup;
  lookup.ByName = [&glyphOfName](const std::string& name) -> std::int32_t {
    const auto it = glyphOfName.find(name);
    return it == glyphOfName.end() ? -1 : it->second;
  };
  lookup.ByOwnCode = [this](std::uint32_t c) -> std::int32_t {
    return m_CFF->CodeToGlyph(static_cast<std::uint8_t>(c));
  };
  lookup.RecordsKeepGlyph = true;
  BindImportedCodeRecords(glyphs, codes, m_CodeToUnicode, m_Metrics.MissingWidth, lookup, m_SpaceCode, m_SpaceWidth);
  // The imported glyphs enter the subset now: a charstring that cannot be
  // read refuses the font here rather than failing the document's output.
  try {
    for (std::uint32_t i = 1; i < glyphs.Count(); ++i) {
      std::uint16_t glyph = glyphs[i].GlyphID;
      m_CFF->AddGlyph(glyph, glyphs[i].Code, false);
    }
  } catch (const DOCDRV::CDrvException& e) {
    if (e.Code() == DOCDRV::E_OUT_OF_MEMORY) throw;
    m_CFF->ClearSubset();
    glyphs.Truncate(0);
    return false;
  }
  // Codes below FirstChar are skipped by the text writers.
  m_Metrics.FirstChar = 0;
  m_ImportedCodes = true;
  m_KeepsImportedCodes = true;
  ComputeDescriptorFlags();
  SetExcludedFromReuse();
  return true;
}

std::vector<std::pair<std::uint16_t, std::string>> CPDFOpenType::ImportedCodeNames() const {
  // After the subset is written the records hold subset positions.
  std::vector<std::pair<std::uint16_t, std::string>> names;
  const std::vector<TCFFSubsetGlyph>& subset = m_CFF->SubsetGlyphs();
  for (std::uint32_t i = 1; i < m_Glyphs->Count(); ++i) {
    const TGlyph& record = (*m_Glyphs)[i];
    if (record.Code > 255 || record.GlyphID >= subset.size()) continue;
    std::string name = m_CFF->GlyphName(subset[record.GlyphID].Glyph);
    if (!name.empty()) names.emplace_back(record.Code, std::move(name));
  }
  return names;
}

std::uint32_t CPDFOpenType::UnicodeToCode(std::uint32_t unicode) {
  if (!m_ImportedCodes) return CPDFFontBase::UnicodeToCode(unicode);
  return ImportedCodeForText(m_CodeToUnicode, unicode, [this](std::uint32_t missing) { AddMissingGlyph(missing); });
}

bool CPDFOpenType::BindImportedCIDs(const std::vector<TImportedCID>& cids, std::uint16_t width0) {
  if (m_ImportedCIDs) return true;
  if (!m_CFF || !m_Glyphs || !Embedded() || !IsCIDFont() || m_CMapPair) return false;
  IGlyphManager& glyphs = *m_Glyphs;
  // Loading put the space in under a CID of its own numbering.
  m_CFF->ClearSubset();
  glyphs.Truncate(0);
  m_OpenWidths.assign(0x10000, false);
  m_RecordOfGlyph.assign(m_CFF->GlyphCount(), 0);
  try {
    glyphs.AddEx(0, SubsetGlyph(0, 0), width0, 0, 0);
    for (const TImportedCID& c : cids) {
      if (c.CID == 0 || c.Glyph == 0 || c.Glyph >= m_CFF->GlyphCount() || m_RecordOfGlyph[c.Glyph]) continue;
      m_RecordOfGlyph[c.Glyph] = glyphs.Count();
      glyphs.AddEx(c.Unicode, SubsetGlyph(c.Glyph, c.CID), c.Width, c.CID, c.Glyph);
      if (c.OpenWidth) m_OpenWidths[c.CID] = true;
    }
  } catch (const DOCDRV::CDrvException& e) {
    // A glyph whose charstring cannot be read: the font is left out.
    if (e.Code() == DOCDRV::E_OUT_OF_MEMORY) throw;
    m_CFF->ClearSubset();
    glyphs.Truncate(0);
    return false;
  }
  m_ImportedCIDs = true;
  m_Flags2 |= ffCIDsAreCodes;
  m_TextMode = tmUnicodeCode;
  // The space: the imported font's when it shows one, else the program's
  // (a subset may have none: that is no missing glyph of the text).
  DOCDRV::CStream scratch(16);
  if (glyphs.FindByUnicode(0x20) || glyphs.GetGlyph(0x20) != glyphs.DefaultGlyph()) WriteImportedCID(scratch, 0x20);
  TakeImportedSpace(glyphs, m_SpaceCode, m_SpaceCode16, m_SpaceWidth);
  SetExcludedFromReuse();
  return true;
}

bool CPDFOpenType::NotdefDrawsSomething() const {
  if (!m_CFF || m_CFF->CharStringsIndex().Count() == 0) return false;
  const std::uint8_t* start = nullptr;
  const std::uint8_t* end = nullptr;
  m_CFF->ElementRange(m_CFF->CharStringsIndex(), 0, start, end);
  return end - start > 3;
}

std::uint32_t CPDFOpenType::WriteImportedCID(DOCDRV::CStream& out, std::uint32_t unicode) {
  IGlyphManager& glyphs = *m_Glyphs;
  TGlyph* record = KnownRecord(unicode);
  if (!record) {
    // Every glyph of the program has its imported CID: a character reaches
    // one through the glyph the program gives it.
    const std::uint16_t g = glyphs.GetGlyph(unicode);
    std::uint32_t index = g != glyphs.DefaultGlyph() && g < m_RecordOfGlyph.size() ? m_RecordOfGlyph[g] : 0;
    // The records may have been sorted since they were bound.
    if (index != 0 && (index >= glyphs.Count() || glyphs[index].OrgGlyphID != g)) {
      index = 0;
      for (std::uint32_t i = 1; i < glyphs.Count() && index == 0; ++i)
        if (glyphs[i].OrgGlyphID == g) index = i;
      m_RecordOfGlyph[g] = index;
    }
    if (index == 0) {
      // The character would show CID 0: a notdef glyph that draws
      // something (more than a width and endchar) would put a visible
      // box on the page where the text has a character.
      if (NotdefDrawsSomething()) throw DOCDRV::CDrvException(DRV_FONT::E_PROHIBITED_NOTDEF);
      AddMissingGlyph(unicode);
      WriteCode16(out, 0);
      return m_Metrics.MissingWidth;
    }
    record = &glyphs[index];
    if (record->Unicode == 0) ClaimKeptGlyph(glyphs, *record, unicode, m_OpenWidths);
  }
  WriteCode16(out, record->Code);
  return record->Width;
}

std::uint32_t CPDFOpenType::WriteUnicodeCode(DOCDRV::CStream& out, std::uint32_t unicode) {
  if (m_ImportedCIDs) return WriteImportedCID(out, unicode);
  return CPDFFontBase::WriteUnicodeCode(out, unicode);
}

std::uint32_t CPDFOpenType::WriteUnicodeGlyph(DOCDRV::CStream& out, std::uint32_t unicode) {
  if (m_ImportedCIDs) return WriteImportedCID(out, unicode);
  return CPDFFontBase::WriteUnicodeGlyph(out, unicode);
}

void CPDFOpenType::ApplyDescriptorMetrics(const CPDFFontDescriptor& descriptor, bool programHasOS2,
                                          bool programHasPost) noexcept {
  if (!programHasOS2) {
    if (descriptor.Flags & fdFixedPitch) m_Metrics.FixedPitch = 1;
    const auto clamp16 = [](float v) {
      return static_cast<std::uint16_t>(v > 0.0f ? std::min(v, 65535.0f) : 0.0f);
    };
    // A descriptor without weight keeps the default weight: /FontWeight 0
    // is no weight a reader knows.
    if (descriptor.FontWeight > 0.0f) m_Metrics.Weight = clamp16(descriptor.FontWeight);
    m_Metrics.XHeight = clamp16(descriptor.XHeight);
  }
  if (!programHasPost) m_Metrics.ItalicAngle = descriptor.ItalicAngle;
  ComputeDescriptorFlags();
}

} // namespace Tarvoni

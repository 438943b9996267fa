// New text in the font of an imported page, merged into that font: the
// codes (or CIDs) stay the imported font's, so the imported content and new
// text read from one dictionary and one subset program.
#include <cmath>

#include "font/drv_glyph_manager.h"
#include "foundation/drv_stream.h"
#include "tarvoni/fonts/pdf_truetype.h"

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
  StartImportedCodes(glyphs, unicodes, m_CodeToUnicode, m_Metrics.MissingWidth);
  // Every code the imported font gives a width or a glyph keeps its glyph
  // and width: the imported content may show any of them. Codes outside
  // /FirstChar../LastChar and codes of width 0 are taken as unused by it
  // (producers write them so): new text gives them the glyph's own width.
  CSharedGlyphWidths shared;
  for (std::uint32_t c = first; c <= last && c < 256; ++c) {
    const std::uint16_t u = unicodes[c];
    if (u == 0) continue;
    const std::uint16_t g = glyphs.GetGlyph(u);
    const float w = widths ? widths[c - first] : 0.0f;
    if (g == glyphs.DefaultGlyph() && !(w > 0.0f)) continue;
    const auto width = static_cast<std::uint16_t>(w > 0.0f && w < 65535.0f ? std::lround(w) : glyphs.GetGlyphWidth(g));
    if (g != glyphs.DefaultGlyph()) shared.Take(g, width);
    glyphs.Add(u, g, width, static_cast<std::uint16_t>(c));
    if (c == 32) m_SpaceWidth = width;
  }
  AddImportedSpaceIfMissing(glyphs, m_SpaceCode, m_SpaceWidth);
  // Codes below FirstChar are skipped by the text writers.
  m_Metrics.FirstChar = 0;
  m_ImportedCodes = true;
  m_KeepsImportedCodes = true;
  // Codes reach glyphs through a (3,0) cmap and no /Encoding; the
  // ToUnicode map carries the characters.
  program->UseBuiltInEncoding();
  m_EncodingCodePage = fcpSymbol;
  ComputeDescriptorFlags();
  SetExcludedFromReuse();
  return true;
}

void CPDFTrueType::KeepImportedText(std::vector<std::u16string> text) {
  if (!m_ImportedCodes) return;
  text.resize(256);
  m_KeptText = std::move(text);
}

std::int32_t CPDFTrueType::FreeCodeFor(std::uint32_t unicode) {
  if (!m_Glyphs || unicode > 0xFFFF) return -1;
  const auto free = [this](std::uint32_t c) { return m_KeptText[c].empty() && !m_Glyphs->FindByCode(c); };
  // Codes the encoding leaves without character first, then the others
  // from the top, where new text is least likely to want them.
  std::int32_t code = -1;
  for (std::uint32_t c = 33; c < 256 && code < 0; ++c)
    if (m_CodeToUnicode[c] == 0 && free(c)) code = static_cast<std::int32_t>(c);
  for (std::uint32_t c = 255; c > 32 && code < 0; --c)
    if (free(c)) code = static_cast<std::int32_t>(c);
  if (code >= 0) m_CodeToUnicode[code] = static_cast<std::uint16_t>(unicode);
  return code;
}

std::uint32_t CPDFTrueType::UnicodeToCode(std::uint32_t unicode) {
  if (!m_ImportedCodes) return CPDFFontBase::UnicodeToCode(unicode);
  const auto missing = [this](std::uint32_t character) { AddMissingGlyph(character); };
  if (m_KeptText.empty()) return ImportedCodeForText(m_CodeToUnicode, unicode, missing);
  // A code whose kept text names another character shows the imported
  // glyph under that text: new text never takes it.
  std::uint16_t open[256];
  for (std::uint32_t c = 0; c < 256; ++c) open[c] = m_KeptText[c].empty() ? m_CodeToUnicode[c] : 0;
  const std::int32_t code = ImportedCodeOf(open, unicode);
  if (code >= 0) return static_cast<std::uint32_t>(code);
  if (m_Glyphs && m_Glyphs->GetGlyph(unicode) != m_Glyphs->DefaultGlyph()) {
    const std::int32_t fresh = FreeCodeFor(unicode);
    if (fresh >= 0) return static_cast<std::uint32_t>(fresh);
  }
  return ImportedCodeForText(open, unicode, missing);
}

bool CPDFTrueType::BindImportedCIDs(const std::vector<TImportedCID>& cids, std::uint16_t width0) {
  DRV_FONT::CTrueType* program = Program();
  if (m_ImportedCIDs) return true;
  if (!program || !m_Glyphs || !Embedded() || !IsCIDFont()) return false;
  IGlyphManager& glyphs = *m_Glyphs;
  // The program takes the imported widths, so that its advances agree with
  // /W for the imported CIDs and for new text alike. A program that cannot
  // take one (a glyph past its own metrics, sharing the last advance) is
  // inconsistent with the imported font: new text then gets a font of its
  // own.
  const auto takeWidth = [&glyphs](std::uint16_t glyph, std::uint16_t width) {
    return width == 0 || width == glyphs.GetGlyphWidth(glyph) || glyphs.SetGlyphWidth(glyph, width);
  };
  if (!takeWidth(0, width0)) return false;
  // CIDs a CIDToGIDMap sends to one glyph share its width.
  CSharedGlyphWidths shared;
  for (const TImportedCID& c : cids)
    if (c.CID != 0 && c.Glyph != 0 && c.Glyph < program->NumGlyphs() && !c.OpenWidth) shared.Take(c.Glyph, c.Width);
  for (const TImportedCID& c : cids)
    if (c.CID != 0 && c.Glyph < program->NumGlyphs() && !c.OpenWidth && !takeWidth(c.Glyph, c.Width)) return false;
  glyphs.Truncate(0);
  glyphs.AddEx(0, SubsetGlyph(0), width0, 0, 0);
  std::uint32_t highest = 0;
  m_OpenWidths.assign(0x10000, false);
  for (const TImportedCID& c : cids) {
    if (c.CID == 0 || c.Glyph >= program->NumGlyphs()) continue;
    glyphs.AddEx(c.Unicode, SubsetGlyph(c.Glyph), c.Width, c.CID, c.Glyph);
    if (c.OpenWidth) m_OpenWidths[c.CID] = true;
    if (c.CID > highest) highest = c.CID;
  }
  m_ImportedCIDs = true;
  m_NextFreeCID = highest + 1;
  // The subset numbers its glyphs anew: CIDs reach them through a
  // CIDToGIDMap.
  m_Flags2 |= ffCIDsAreCodes;
  m_TextMode = tmUnicodeCode;
  // The space: the imported font's when it shows one, else the program's.
  DOCDRV::CStream scratch(16);
  WriteImportedCID(scratch, 0x20);
  TakeImportedSpace(glyphs, m_SpaceCode, m_SpaceCode16, m_SpaceWidth);
  SetExcludedFromReuse();
  return true;
}

std::uint32_t CPDFTrueType::WriteImportedCID(DOCDRV::CStream& out, std::uint32_t unicode) {
  IGlyphManager& glyphs = *m_Glyphs;
  TGlyph* record = KnownRecord(unicode);
  if (!record) {
    const std::uint16_t g = glyphs.GetGlyph(unicode);
    if (g == glyphs.DefaultGlyph() || m_NextFreeCID > 0xFFFF) {
      AddMissingGlyph(unicode);
      WriteCode16(out, 0);
      return m_Metrics.MissingWidth;
    }
    for (std::uint32_t i = 1; i < glyphs.Count() && !record; ++i) {
      TGlyph& kept = glyphs[i];
      if (kept.OrgGlyphID != g || kept.Unicode != 0) continue;
      record = &kept;
      ClaimKeptGlyph(glyphs, kept, unicode, m_OpenWidths);
    }
    if (!record) {
      // A new glyph keeps its own id as CID unless an imported CID has it.
      std::uint32_t cid = g;
      if (glyphs.FindByCode(g)) cid = m_NextFreeCID;
      if (cid >= m_NextFreeCID) m_NextFreeCID = cid + 1;
      record = glyphs.AddEx(unicode, SubsetGlyph(g), glyphs.GetGlyphWidth(g),
                            static_cast<std::uint16_t>(cid), g);
    }
  }
  WriteCode16(out, record->Code);
  return record->Width;
}

std::uint32_t CPDFTrueType::WriteUnicodeCode(DOCDRV::CStream& out, std::uint32_t unicode) {
  if (m_ImportedCIDs) return WriteImportedCID(out, unicode);
  return CPDFFontBase::WriteUnicodeCode(out, unicode);
}

std::uint32_t CPDFTrueType::WriteUnicodeGlyph(DOCDRV::CStream& out, std::uint32_t unicode) {
  if (m_ImportedCIDs) return WriteImportedCID(out, unicode);
  return CPDFFontBase::WriteUnicodeGlyph(out, unicode);
}

} // namespace Tarvoni

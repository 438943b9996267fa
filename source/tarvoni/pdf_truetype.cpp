/*
 * Loads a TrueType program for a code page and writes text as 16-bit codes, putting glyphs into
 * the subset as they are first used. LoadForCodePage must succeed before the writing functions
 * run, because they dereference m_Glyphs and m_Program. Each writing function looks in the glyph
 * map first and registers what it does not find, so a repeated character reuses its entry. They
 * return the advance width of what was written. Loading reports failure by return code and lets no
 * exception out.
 */
#include "tarvoni/pdf_truetype.h"

#include <new>

#include "font/drv_font_errors.h"
#include "foundation/drv_exception.h"
#include "tarvoni/cpdf.h"

namespace Tarvoni {

using namespace DRV_FONT;

CPDFTrueType::CPDFTrueType(std::int32_t handle, CPDF* document) : CPDFFontBase(handle, fokTrueType, document) {}

CPDFTrueType::~CPDFTrueType() = default;

std::int32_t CPDFTrueType::LoadForCodePage(std::int32_t loadType, std::uint32_t dataOffset,
                                           std::int32_t collectionIndex, bool embed, std::int32_t codePage) {
  try {
    // The program receives the address of m_GlyphSlot, so the slot is read only after Open has
    // run. The nothrow form covers a failed allocation; exceptions from the constructor still
    // reach the handlers below.
    m_Program.reset(new (std::nothrow) CTrueType(&m_Stream, &m_GlyphSlot, &m_ReaderMetrics,
                                                 m_Document ? &m_Document->ErrLog() : nullptr));
    if (!m_Program) return DOCDRV::E_OUT_OF_MEMORY;
    m_CollectionIndex = collectionIndex;
    m_CodePage = m_EncodingCodePage = codePage;
    if (loadType == fltImportedProgram) m_Flags2 |= ffLoading1;
    SetCodePageFlags();

    CFontNameList families, fullNames;
    CFontString psName;
    // Open takes this by address and may replace it; the result goes to m_EncodingCodePage, while
    // m_CodePage keeps what the caller asked for.
    std::uint32_t cp = static_cast<std::uint32_t>(m_EncodingCodePage);
    const std::int32_t rc = m_Program->Open(&families, &fullNames, &psName, loadType == fltImportedProgram, nullptr,
                                            dataOffset, collectionIndex, embed, &cp, IsCIDFont());
    // The glyph map belongs to the font whatever the outcome.
    m_Glyphs.reset(m_GlyphSlot);
    if (rc < 0) return rc;
    if (!m_Glyphs) return E_CMAP_TABLE_NOT_FOUND;
    m_EncodingCodePage = static_cast<std::int32_t>(cp);
    TakeReaderResults(families, fullNames, psName);
    m_Metrics.FontStyle = m_Program->GetStyle();
    if (m_Program->CTrueTypeBase::IsSymbolic()) m_Flags2 |= ffEmbed;
    // A symbol cmap that is no symbol map: the dingbats of the family.
    if (m_Program->IsPseudoSymbolic() && HasKey(3, 0x415421D2u)) {
      m_EncodingCodePage = fcpDingbats;
      m_Program->UseBuiltInEncoding();
    }
    // Tests the caller's value, not the one returned by Open, so a glyph index request wins over
    // both Open's choice and the dingbats.
    if (codePage == fcpGlyphIndexes) m_EncodingCodePage = fcpGlyphIndexes;

    IGlyphManager& glyphs = *m_Glyphs;
    const std::uint16_t symbolOffset = m_Program->GetSymbolOffset();
    if (IsCIDFont()) {
      if (m_Metrics.Symbolic) {
        FillCodePageTable(m_CodeToUnicode, fcpSymbol, symbolOffset);
      } else if (loadType == fltImportedProgram) {
        // An imported CID program is addressed by glyph index and returns early, without default
        // and space glyphs in the map and without a resource name.
        FillCodePageTable(m_CodeToUnicode, fcpSymbol, 0);
        m_TextMode = tmGlyphIndexes;
        ComputeDescriptorFlags();
        CreateSubsetTag();
        return 0;
      } else {
        FillCodePageTable(m_CodeToUnicode, fcp1252, 0xF000);
      }
      glyphs.SetDefaultGlyphFromCode(&m_CodeToUnicode[0]);
      m_SpaceCode = glyphs.GetGlyph(m_CodeToUnicode[32]);
      m_SpaceWidth = glyphs.GetGlyphWidth(m_SpaceCode);
      // If the space resolves to the default glyph, the default moves to glyph 0. Otherwise
      // WriteUnicodeGlyph would treat a glyph shared with the space as missing. This has to
      // precede the reading of MissingWidth and AddDefaultGlyphs, which both use the default
      // glyph.
      if (m_SpaceCode == glyphs.DefaultGlyph()) glyphs.SetDefaultGlyph(0);
      m_Metrics.MissingWidth = glyphs.GetGlyphWidth(glyphs.DefaultGlyph());
      AddDefaultGlyphs(true);
      // The order is a priority: a glyph index encoding beats both flags, and the legacy
      // double-byte flag beats the CJK one.
      if (m_EncodingCodePage == fcpGlyphIndexes) m_TextMode = tmGlyphIndexes;
      else if (m_Flags2 & ffLegacyDoubleByte) m_TextMode = tmLegacyDoubleByte;
      else if (m_Flags2 & ffCJKCodePage) m_TextMode = tmCJKCodePage;
      else m_TextMode = tmUnicodeGlyph;
    } else {
      FillCodePageTable(m_CodeToUnicode, m_EncodingCodePage, symbolOffset);
      glyphs.SetDefaultGlyphFromCode(&m_CodeToUnicode[0]);
      m_SpaceCode = glyphs.GetGlyph(m_CodeToUnicode[32]);
      m_SpaceWidth = glyphs.GetGlyphWidth(m_SpaceCode);
      m_Metrics.MissingWidth = glyphs.GetGlyphWidth(glyphs.DefaultGlyph());
      m_TextMode = tmSingleByte;
      AddDefaultGlyphs(false);
    }
    ComputeDescriptorFlags();
    if (Embedded()) CreateSubsetTag();
    // A complete range returns here with the result of CompleteEncoding, so the name check and
    // SetResourceNameFromFont below are not reached.
    if (loadType == fltCompleteRange) return CompleteEncoding();
    if (loadType == fltImportedProgram) return 0;
    if (loadType == fltFullEncoding) UseFullEncoding();
    if (Name().IsEmpty()) return DOCDRV::E_UNKNOWN_ERROR;
    return SetResourceNameFromFont();
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  } catch (...) {
    return DOCDRV::E_UNKNOWN_ERROR;
  }
}

// Seeds the map with the default and space glyphs. A CID font stores subset glyphs as the written
// ids and the original glyph as the space entry's code; a single-byte font stores the character
// codes 0 and 32 and adds nothing to the subset here.
void CPDFTrueType::AddDefaultGlyphs(bool cid) {
  IGlyphManager& glyphs = *m_Glyphs;
  if (cid) {
    const std::uint16_t g = SubsetGlyph(glyphs.DefaultGlyph());
    glyphs.Add(m_CodeToUnicode[0], g, m_Metrics.MissingWidth, 0);
    m_SpaceCode16 = SubsetGlyph(m_SpaceCode);
    glyphs.Add(m_CodeToUnicode[32], m_SpaceCode16, m_SpaceWidth, m_SpaceCode);
    return;
  }
  if (m_Program->IsEmbeddingRestricted()) {
    m_Flags2 |= ffNoEmbedding;
    m_Flags2 &= ~ffEmbed;
  }
  if (m_Program->IsPreviewPrintOnly()) m_Flags2 |= ffNoEditing;
  m_SpaceCode16 = 32;
  glyphs.Add(m_CodeToUnicode[0], glyphs.DefaultGlyph(), m_Metrics.MissingWidth, 0);
  glyphs.Add(m_CodeToUnicode[32], m_SpaceCode, m_SpaceWidth, 32);
}

std::uint16_t CPDFTrueType::SubsetGlyph(std::uint16_t glyph) {
  // Glyph ids beyond the program show its missing glyph.
  if (glyph >= m_Program->NumGlyphs()) glyph = 0;
  // The glyph keeps its number in the subset. In a program of 100 glyphs, 57 returns 57 and 120
  // returns 0.
  m_Program->AddGlyphToSubset(0, glyph, true, false);
  return glyph;
}

void CPDFTrueType::WriteFontObject(CPDF& pdf, DOCDRV::CStream& out) {
  // With a delegate set, the delegate writes the whole font object and WriteFont is not called for
  // this one.
  if (m_DelegateFont) {
    m_DelegateFont->WriteFontObject(pdf, out);
    return;
  }
  WriteFont(pdf, out, false);
}

std::uint32_t CPDFTrueType::WriteGlyphIndex(DOCDRV::CStream& out, std::uint16_t glyph) {
  IGlyphManager& glyphs = *m_Glyphs;
  if (glyph == glyphs.DefaultGlyph()) AddMissingGlyph(glyph);
  // Searches by original glyph number, which the entries keep in Code; FindByUnicode cannot answer
  // this.
  for (std::uint32_t i = 0; i < glyphs.Count(); ++i) {
    if (glyphs[i].Code == glyph) {
      WriteCode16(out, glyphs[i].GlyphID);
      return glyphs[i].Width;
    }
  }
  std::uint32_t u = glyphs.GetCodeOfGlyph(glyph);
  // Glyphs without a Unicode value share U+FFFD; the search by Code above still tells them apart.
  if (u == 0) u = 0xFFFD;
  const std::uint16_t width = glyphs.GetGlyphWidth(glyph);
  const std::uint16_t sub = SubsetGlyph(glyph);
  glyphs.Add(u, sub, width, glyph);
  WriteCode16(out, sub);
  return width;
}

std::uint32_t CPDFTrueType::WriteUnicodeGlyph(DOCDRV::CStream& out, std::uint32_t unicode) {
  IGlyphManager& glyphs = *m_Glyphs;
  if (TGlyph* r = glyphs.FindByUnicode(unicode)) {
    WriteCode16(out, r->GlyphID);
    return r->Width;
  }
  const std::uint16_t g = glyphs.GetGlyph(unicode);
  // A missing character is written as glyph 0 with the missing width, and this branch registers no
  // map entry for it.
  if (g == glyphs.DefaultGlyph()) {
    AddMissingGlyph(unicode);
    WriteCode16(out, 0);
    return m_Metrics.MissingWidth;
  }
  const std::uint16_t width = glyphs.GetGlyphWidth(g);
  const std::uint16_t sub = SubsetGlyph(g);
  glyphs.Add(unicode, sub, width, g);
  WriteCode16(out, sub);
  return width;
}

// Works like WriteUnicodeGlyph but writes the original glyph number instead of the subset one. The
// two differ for a glyph beyond the program, where SubsetGlyph returns 0, and for a missing
// character, which is written here as the default glyph.
std::uint32_t CPDFTrueType::WriteUnicodeCode(DOCDRV::CStream& out, std::uint32_t unicode) {
  IGlyphManager& glyphs = *m_Glyphs;
  if (TGlyph* r = glyphs.FindByUnicode(unicode)) {
    WriteCode16(out, r->Code);
    return r->Width;
  }
  const std::uint16_t g = glyphs.GetGlyph(unicode);
  if (g == glyphs.DefaultGlyph()) {
    AddMissingGlyph(unicode);
    WriteCode16(out, g);
    return m_Metrics.MissingWidth;
  }
  const std::uint16_t width = glyphs.GetGlyphWidth(g);
  const std::uint16_t sub = SubsetGlyph(g);
  glyphs.Add(unicode, sub, width, g);
  WriteCode16(out, g);
  return width;
}

} // namespace Tarvoni

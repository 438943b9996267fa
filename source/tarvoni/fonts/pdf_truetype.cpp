/*
 * Loads a TrueType program for new text and sets up what text writing relies on: the table from
 * codes to characters, the glyph map, the default and space glyphs, and the text mode. Loading
 * goes either by a code page or by an external CMap. In both cases a CTrueType reader leaves a
 * glyph map in m_GlyphSlot, m_Glyphs takes it over, and the records of code 0 and the space
 * follow. Both loads turn exceptions into return codes, while AddCodeWithWidth lets them reach its
 * caller and needs a finished load.
 */
#include "tarvoni/fonts/pdf_truetype.h"

#include <new>

#include "font/drv_cmap.h"
#include "font/drv_cmap_pair.h"
#include "font/drv_font_errors.h"
#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"

namespace Tarvoni {

using namespace DRV_FONT;

namespace {

// "Glyph metrics of alternate font are not compatible!"
constexpr std::int32_t kErrIncompatibleAlternate = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 407);

} // namespace

CPDFTrueType::CPDFTrueType(std::int32_t handle, CPDF* document) : CPDFFontBase(handle, fokTrueType, document) {}

CPDFTrueType::~CPDFTrueType() = default;

std::int32_t CPDFTrueType::LoadForCodePage(std::int32_t loadType, std::uint32_t dataOffset,
                                           std::int32_t collectionIndex, bool embed, std::int32_t codePage) {
  try {
    m_Program.reset(new (std::nothrow) CTrueType(&m_Stream, &m_GlyphSlot, &m_ReaderMetrics,
                                                 m_Document ? &m_Document->ErrLog() : nullptr));
    if (!m_Program) return DOCDRV::E_OUT_OF_MEMORY;
    m_CollectionIndex = collectionIndex;
    m_CodePage = m_EncodingCodePage = codePage;
    // AddCodeWithWidth reads this flag later: an imported font's own program may have its glyphs
    // narrowed by any amount.
    if (loadType == fltImportedProgram) m_Flags2 |= ffLoading1;
    SetCodePageFlags();

    CFontNameList families, fullNames;
    CFontString psName;
    // Open may change cp. The result goes back to m_EncodingCodePage, while m_CodePage keeps the
    // code page that was asked for.
    std::uint32_t cp = static_cast<std::uint32_t>(m_EncodingCodePage);
    const std::int32_t rc = m_Program->Open(&families, &fullNames, &psName, loadType == fltImportedProgram, nullptr,
                                            dataOffset, collectionIndex, embed, &cp, IsCIDFont());
    // The glyph map belongs to the font whatever the outcome.
    m_Glyphs.reset(m_GlyphSlot);
    if (rc < 0) return rc;
    // A program can open and still leave no map, and everything below dereferences m_Glyphs.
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
    // Set last, so that a request for glyph indexes wins over the code page from Open and over the
    // dingbats case; the choice of text mode below depends on it.
    if (codePage == fcpGlyphIndexes) m_EncodingCodePage = fcpGlyphIndexes;

    IGlyphManager& glyphs = *m_Glyphs;
    const std::uint16_t symbolOffset = m_Program->GetSymbolOffset();
    if (IsCIDFont()) {
      if (m_Metrics.Symbolic) {
        FillCodePageTable(m_CodeToUnicode, fcpSymbol, symbolOffset);
      } else if (loadType == fltImportedProgram) {
        // An imported program loaded as a CID font takes glyph indexes as text and leaves here. It
        // gets no default or space record and skips FinishLoad, so its descriptor flags and subset
        // tag are made on the spot.
        FillCodePageTable(m_CodeToUnicode, fcpSymbol, 0);
        m_TextMode = tmGlyphIndexes;
        ComputeDescriptorFlags();
        CreateSubsetTag();
        return 0;
      } else {
        FillCodePageTable(m_CodeToUnicode, fcp1252, 0xF000);
      }
      // The default glyph has to be set before the space is looked up, since a lookup that yields
      // the default glyph counts as missing.
      glyphs.SetDefaultGlyphFromCode(&m_CodeToUnicode[0]);
      m_SpaceCode = glyphs.GetGlyph(m_CodeToUnicode[32]);
      m_SpaceWidth = glyphs.GetGlyphWidth(m_SpaceCode);
      // A space that resolves to the default glyph moves the default to glyph 0. MissingWidth is
      // read after this, so it is the width of glyph 0 and not that of the space.
      if (m_SpaceCode == glyphs.DefaultGlyph()) glyphs.SetDefaultGlyph(0);
      m_Metrics.MissingWidth = glyphs.GetGlyphWidth(glyphs.DefaultGlyph());
      AddDefaultGlyphs(true);
      // The first match wins: glyph indexes come before the flags of the double-byte and CJK code
      // pages.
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
    return FinishLoad(loadType, true);
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  } catch (...) {
    return DOCDRV::E_UNKNOWN_ERROR;
  }
}

std::int32_t CPDFTrueType::LoadWithCMap(std::int32_t loadType, std::uint32_t dataOffset, std::int32_t collectionIndex,
                                        bool embed, DRV_FONT::TToUnicodeMaps* pair, std::int32_t cmapHandle) {
  try {
    if (!pair || !pair->Encoding) return E_ERR_LOADING_CMAP;
    m_Program.reset(new (std::nothrow) CTrueType(&m_Stream, &m_GlyphSlot, &m_ReaderMetrics,
                                                 m_Document ? &m_Document->ErrLog() : nullptr));
    if (!m_Program) return DOCDRV::E_OUT_OF_MEMORY;
    m_CMapPair = pair;
    m_CMapHandle = cmapHandle;
    m_CodePage = m_EncodingCodePage = fcpExtCMap;
    m_CollectionIndex = collectionIndex;
    if (loadType == fltImportedProgram) m_Flags2 |= ffLoading1;

    CFontNameList families, fullNames;
    CFontString psName;
    std::uint32_t cp = fcpExtCMap;
    const std::int32_t rc = m_Program->Open(&families, &fullNames, &psName, loadType == fltImportedProgram, pair,
                                            dataOffset, collectionIndex, embed, &cp, true);
    // Taken over before rc is tested, so that a map left by a failed Open still has an owner.
    m_Glyphs.reset(m_GlyphSlot);
    if (rc < 0) return rc;
    if (!m_Glyphs) return E_CMAP_TABLE_NOT_FOUND;
    TakeReaderResults(families, fullNames, psName);
    m_Metrics.FontStyle = m_Program->GetStyle();
    if (m_Program->CTrueTypeBase::IsSymbolic() || embed) m_Flags2 |= ffEmbed;
    FillCodePageTable(m_CodeToUnicode, fcpSymbol, 0);
    ICMap& cmap = *pair->Encoding;
    if (cmap.GetWMode() == 1) m_Flags2 |= ffVertical;
    if (!Embedded()) m_Flags2 |= ffCIDsAreCodes;
    m_Flags2 |= ffTwoByteCodes;

    IGlyphManager& glyphs = *m_Glyphs;
    m_SpaceCode = glyphs.GetGlyph(32);
    m_SpaceWidth = glyphs.GetGlyphWidth(m_SpaceCode);
    m_Metrics.MissingWidth = glyphs.GetGlyphWidth(0);
    // With an identity mapping the CID of the space is its glyph id; otherwise the CMap is asked
    // for the CID of code 32.
    const bool identity = cmap.GetCMapKind() != 2 || cmap.IsIdentity();
    if (loadType != fltImportedProgram) {
      const std::uint16_t g = SubsetGlyph(0);
      glyphs.AddEx(0, g, m_Metrics.MissingWidth, 0, 0);
      m_SpaceCode16 = SubsetGlyph(m_SpaceCode);
      const std::uint32_t spaceCID = identity ? m_SpaceCode : cmap.CodeToCID(32);
      // Without embedding the records are kept by CID.
      glyphs.AddEx(32, Embedded() ? m_SpaceCode16 : m_SpaceCode, m_SpaceWidth, static_cast<std::uint16_t>(spaceCID),
                   m_SpaceCode);
    }
    return FinishCMapLoad(identity, cmap.GetMaxCodeLength(), loadType, true);
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  } catch (...) {
    return DOCDRV::E_UNKNOWN_ERROR;
  }
}

// The code leads through m_CodeToUnicode to a glyph, and only the first byte of the code is read.
// A code that already has a record is answered from it, without comparing the new width.
std::int32_t CPDFTrueType::AddCodeWithWidth(const std::uint8_t* code, std::uint32_t length, std::uint32_t width,
                                           std::uint32_t flags) {
  if (!code || length == 0 || !m_Glyphs) return -1;
  IGlyphManager& glyphs = *m_Glyphs;
  const std::uint16_t c = code[0];
  if (const TGlyph* record = glyphs.FindByCode(c)) return record->GlyphID == glyphs.DefaultGlyph() ? -1 : 1;
  const std::uint32_t unicode = m_CodeToUnicode[c];
  const std::uint16_t glyph = glyphs.GetGlyph(unicode);
  if (glyph == glyphs.DefaultGlyph()) return -1;
  // Widths are kept in 16 bits, so 70000 becomes 65535.
  const std::uint16_t wanted = static_cast<std::uint16_t>(width > 0xFFFF ? 0xFFFF : width);
  const std::uint16_t own = glyphs.GetGlyphWidth(glyph);
  // Much narrower than the glyph: the text would overlap itself, unless
  // the font is the imported font's own program or one known to be drawn
  // narrower than its metrics say.
  if (wanted < own && wanted != 0 && own - wanted > 150 && !(m_Flags2 & ffLoading1) && !HasKey(0, 0xC895A0A2u)) {
    // Bit value 2 of flags chooses refusal over marking. For a glyph 600 wide, a wanted width of
    // 450 differs by exactly 150 and passes; 449 gets here.
    if (flags & 2) throw DOCDRV::CDrvException(kErrIncompatibleAlternate);
    m_Flags2 |= ffNarrowReplacement;
  }
  // The program's own advance has to agree with the record. A wanted width of 0 skips the
  // narrowing test above but is still set here.
  if (wanted != own && !glyphs.SetGlyphWidth(glyph, wanted)) throw DOCDRV::CDrvException(E_INCONSISTENT_WIDTHS);
  glyphs.Add(unicode, glyph, wanted, c);
  return 1;
}

// Reads the code table, m_SpaceCode, m_SpaceWidth and MissingWidth, so all of them must be set
// before the call.
void CPDFTrueType::AddDefaultGlyphs(bool cid) {
  IGlyphManager& glyphs = *m_Glyphs;
  if (cid) {
    const std::uint16_t g = SubsetGlyph(glyphs.DefaultGlyph());
    glyphs.Add(m_CodeToUnicode[0], g, m_Metrics.MissingWidth, 0);
    m_SpaceCode16 = SubsetGlyph(m_SpaceCode);
    glyphs.Add(m_CodeToUnicode[32], m_SpaceCode16, m_SpaceWidth, m_SpaceCode);
    return;
  }
  // A program that forbids embedding loses the ffEmbed flag even when the load set it for a
  // symbolic font.
  if (m_Program->IsEmbeddingRestricted()) {
    m_Flags2 |= ffNoEmbedding;
    m_Flags2 &= ~ffEmbed;
  }
  if (m_Program->IsPreviewPrintOnly()) m_Flags2 |= ffNoEditing;
  // In a simple font the space is written as code 32; the CID branch above stores a glyph id here.
  m_SpaceCode16 = 32;
  glyphs.Add(m_CodeToUnicode[0], glyphs.DefaultGlyph(), m_Metrics.MissingWidth, 0);
  glyphs.Add(m_CodeToUnicode[32], m_SpaceCode, m_SpaceWidth, 32);
}

std::uint16_t CPDFTrueType::SubsetGlyph(std::uint16_t glyph) {
  // Glyph ids beyond the program show its missing glyph.
  if (glyph >= m_Program->NumGlyphs()) glyph = 0;
  m_Program->AddGlyphToSubset(0, glyph, true, false);
  return glyph;
}

void CPDFTrueType::WriteFontObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  // A font with a delegate writes nothing of its own; the delegate's objects take its place.
  if (m_DelegateFont) {
    m_DelegateFont->WriteFontObject(pdf, out);
    return;
  }
  WriteFont(pdf, out, false);
}

std::uint16_t CPDFTrueType::SubsetGlyphFor(std::uint16_t glyph) { return SubsetGlyph(glyph); }

} // namespace Tarvoni

#include "tarvoni/fonts/pdf_truetype.h"

#include <new>

#include "font/drv_cmap.h"
#include "font/drv_cmap_pair.h"
#include "font/drv_font_errors.h"
#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"

namespace Tarvoni {

using namespace DRV_FONT;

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
    if (loadType == fltImportedProgram) m_Flags2 |= ffLoading1;
    SetCodePageFlags();

    CFontNameList families, fullNames;
    CFontString psName;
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
    if (codePage == fcpGlyphIndexes) m_EncodingCodePage = fcpGlyphIndexes;

    IGlyphManager& glyphs = *m_Glyphs;
    const std::uint16_t symbolOffset = m_Program->GetSymbolOffset();
    if (IsCIDFont()) {
      if (m_Metrics.Symbolic) {
        FillCodePageTable(m_CodeToUnicode, fcpSymbol, symbolOffset);
      } else if (loadType == fltImportedProgram) {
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
      if (m_SpaceCode == glyphs.DefaultGlyph()) glyphs.SetDefaultGlyph(0);
      m_Metrics.MissingWidth = glyphs.GetGlyphWidth(glyphs.DefaultGlyph());
      AddDefaultGlyphs(true);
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
    return FinishLoad(loadType);
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  } catch (...) {
    return DOCDRV::E_UNKNOWN_ERROR;
  }
}

std::int32_t CPDFTrueType::LoadWithCMap(std::int32_t loadType, std::uint32_t dataOffset, std::int32_t collectionIndex,
                                        bool embed, TToUnicodeMaps* pair, std::int32_t cmapHandle) {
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
    if (!identity || cmap.GetMaxCodeLength() == 1) {
      // Text is decoded through the CMap. Without embedding the codes stay
      // as they are and the CMap is the font's encoding; an embedded font
      // writes the glyphs of its subset (Identity-H with a ToUnicode map).
      if (!Embedded()) m_Flags2 |= ffCMapEncoded;
      m_SpaceCode16 = 1;
      m_TextMode = tmExtCMap;
    } else if (Embedded()) {
      m_TextMode = tmUnicodeGlyph;
    } else {
      m_TextMode = tmUnicodeCode;
      m_SpaceCode16 = m_SpaceCode;
      FillCodePageTable(m_CodeToUnicode, fcp1252, 0);
    }
    ComputeDescriptorFlags();
    if (Embedded()) CreateSubsetTag();
    if (loadType == fltImportedProgram) return 0;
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

CPDFTrueType::TExtCode CPDFTrueType::DecodeExt(const std::uint8_t* bytes, const std::uint16_t* units,
                                               std::uint32_t count, bool record) {
  TExtCode c;
  if (!count || !m_CMapPair || !m_CMapPair->Encoding) return c;
  ICMap& cmap = *m_CMapPair->Encoding;
  std::uint32_t cid = 0;
  const std::int32_t n = static_cast<std::int32_t>(count > 0x7FFFFFFF ? 0x7FFFFFFF : count);
  c.Consumed = bytes ? cmap.DecodeCode(bytes, n, cid) : cmap.DecodeCodeW(units, n, cid);
  if (c.Consumed == 0) c.Consumed = 1;
  if (c.Consumed > count) c.Consumed = count;
  c.CID = cid;
  // A Unicode-coded CMap takes the Unicode value from the code itself.
  ICMap* unicodeMap = m_CMapPair->Unicode;
  if (!unicodeMap || unicodeMap->IsBuiltIn()) {
    std::uint32_t code = 0;
    for (std::uint32_t i = 0; i < c.Consumed; ++i) code = bytes ? (code << 8 | bytes[i]) : (code << 16 | units[i]);
    c.Unicode = code;
  } else {
    c.Unicode = unicodeMap->LookupUnicode(cid);
  }
  IGlyphManager& glyphs = *m_Glyphs;
  for (std::uint32_t i = 0; i < glyphs.Count(); ++i) {
    if (glyphs[i].Code == (c.CID & 0xFFFF)) {
      c.Glyph = glyphs[i].GlyphID;
      c.Width = glyphs[i].Width;
      // Records of CMap text keep the program's glyph as OrgGlyphID.
      c.Missing = glyphs[i].OrgGlyphID == glyphs.DefaultGlyph();
      return c;
    }
  }
  const std::uint16_t g = glyphs.GetGlyph(c.Unicode);
  c.Missing = g == glyphs.DefaultGlyph();
  c.Width = glyphs.GetGlyphWidth(g);
  c.Glyph = g;
  if (record) {
    if (Embedded()) c.Glyph = SubsetGlyph(g);
    glyphs.AddEx(c.Unicode, c.Glyph, c.Width, static_cast<std::uint16_t>(c.CID), g);
  }
  return c;
}

std::int32_t CPDFTrueType::WriteTextAExt(DOCDRV::CStream& out, const char* text, std::uint32_t& length) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  const std::int64_t start = out.Tell();
  std::uint64_t sum = 0;
  for (std::uint32_t i = 0; i < length;) {
    const TExtCode c = DecodeExt(bytes + i, nullptr, length - i, true);
    if (c.Missing) AddMissingGlyphBytes(bytes + i, c.Consumed > 4 ? 4 : c.Consumed);
    if (Embedded()) WriteCode16(out, c.Glyph);
    else
      for (std::uint32_t k = 0; k < c.Consumed; ++k) WriteByte(out, bytes[i + k]);
    sum += c.Width;
    i += c.Consumed;
  }
  length = static_cast<std::uint32_t>(out.Tell() - start);
  return static_cast<std::int32_t>(sum > 0x7FFFFFFF ? 0x7FFFFFFF : sum);
}

std::int32_t CPDFTrueType::WriteTextWExt(DOCDRV::CStream& out, const std::uint16_t* text, std::uint32_t& length) {
  const std::int64_t start = out.Tell();
  std::uint64_t sum = 0;
  for (std::uint32_t i = 0; i < length;) {
    const TExtCode c = DecodeExt(nullptr, text + i, length - i, true);
    if (c.Missing) AddMissingGlyphCodes(text + i, c.Consumed > 2 ? 2 : c.Consumed);
    if (Embedded()) WriteCode16(out, c.Glyph);
    else
      for (std::uint32_t k = 0; k < c.Consumed; ++k) WriteCode16(out, text[i + k]);
    sum += c.Width;
    i += c.Consumed;
  }
  length = static_cast<std::uint32_t>(out.Tell() - start);
  return static_cast<std::int32_t>(sum > 0x7FFFFFFF ? 0x7FFFFFFF : sum);
}

std::int32_t CPDFTrueType::MeasureTextAExt(const char* text, std::uint32_t length, double& width) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  std::uint64_t sum = 0;
  std::int32_t codes = 0;
  for (std::uint32_t i = 0; i < length; ++codes) {
    const TExtCode c = DecodeExt(bytes + i, nullptr, length - i, false);
    sum += c.Width;
    i += c.Consumed;
  }
  width = static_cast<double>(sum) * m_Scale;
  return codes;
}

std::int32_t CPDFTrueType::MeasureTextWExt(const std::uint16_t* text, std::uint32_t length, double& width) {
  std::uint64_t sum = 0;
  std::int32_t codes = 0;
  for (std::uint32_t i = 0; i < length; ++codes) {
    const TExtCode c = DecodeExt(nullptr, text + i, length - i, false);
    sum += c.Width;
    i += c.Consumed;
  }
  width = static_cast<double>(sum) * m_Scale;
  return codes;
}

std::int32_t CPDFTrueType::FindUnsupportedCharAExt(const char* text, std::uint32_t length) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  for (std::uint32_t i = 0; i < length;) {
    const TExtCode c = DecodeExt(bytes + i, nullptr, length - i, false);
    if (c.Missing) return static_cast<std::int32_t>(i);
    i += c.Consumed;
  }
  return -1;
}

std::int32_t CPDFTrueType::FindUnsupportedCharWExt(const std::uint16_t* text, std::uint32_t length) {
  for (std::uint32_t i = 0; i < length;) {
    const TExtCode c = DecodeExt(nullptr, text + i, length - i, false);
    if (c.Missing) return static_cast<std::int32_t>(i);
    i += c.Consumed;
  }
  return -1;
}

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
  m_Program->AddGlyphToSubset(0, glyph, true, false);
  return glyph;
}

void CPDFTrueType::WriteFontObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (m_DelegateFont) {
    m_DelegateFont->WriteFontObject(pdf, out);
    return;
  }
  WriteFont(pdf, out, false);
}

std::uint16_t CPDFTrueType::SubsetGlyphFor(std::uint16_t glyph) { return SubsetGlyph(glyph); }

} // namespace Tarvoni

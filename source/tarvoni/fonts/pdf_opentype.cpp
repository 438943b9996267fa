#include "tarvoni/fonts/pdf_opentype.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "font/drv_cff.h"
#include "font/drv_cmap.h"
#include "font/drv_cmap_pair.h"
#include "font/drv_font_errors.h"
#include "font/drv_glyph_manager.h"
#include "font/drv_glyph_names.h"
#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

using namespace DRV_FONT;

CPDFOpenType::CPDFOpenType(std::int32_t handle, CPDF* document) : CPDFFontBase(handle, fokOpenType, document) {}

CPDFOpenType::~CPDFOpenType() {
  // The reader refers to the glyph map the font owns: it goes first.
  m_CFF = nullptr;
  m_Reader.reset();
}

std::int32_t CPDFOpenType::LoadForCodePage(std::int32_t loadType, std::uint32_t dataOffset,
                                           std::int32_t collectionIndex, bool embed, std::int32_t codePage) {
  try {
    auto cff = std::make_unique<CCFF>(&m_Stream, nullptr);
    CCFF* program = cff.get();
    m_Reader.reset(new (std::nothrow) COpenType(&m_Stream, &m_GlyphSlot, &m_ReaderMetrics,
                                                m_Document ? &m_Document->ErrLog() : nullptr, std::move(cff)));
    if (!m_Reader) return DOCDRV::E_OUT_OF_MEMORY;
    program->SetOutput(&m_Reader->GetOutputStream());
    m_CFF = program;
    m_CodePage = m_EncodingCodePage = codePage;
    m_CollectionIndex = collectionIndex;
    if (loadType == fltImportedProgram) m_Flags2 |= ffLoading1;
    else if (codePage != fcp1252 && codePage != fcpMacRoman && codePage != 66) m_Flags2 |= ffTwoByteCodes;
    SetCodePageFlags();

    CFontNameList families, fullNames;
    CFontString psName;
    std::uint32_t cp = static_cast<std::uint32_t>(m_EncodingCodePage);
    // Of a collection the face asked for is read.
    const std::int32_t rc = m_Reader->Open(&families, &fullNames, &psName, loadType == fltImportedProgram, nullptr,
                                           dataOffset, collectionIndex, embed, &cp, IsCIDFont());
    m_Glyphs.reset(m_GlyphSlot);
    if (rc < 0) return rc;
    if (!m_Glyphs) return E_CMAP_TABLE_NOT_FOUND;
    m_EncodingCodePage = static_cast<std::int32_t>(cp);
    TakeReaderResults(families, fullNames, psName);
    m_Metrics.FontStyle = m_Reader->GetStyle();
    // Symbolic programs are always embedded.
    if (m_Reader->CTrueTypeBase::IsSymbolic()) m_Flags2 |= ffEmbed;
    if (codePage == fcpGlyphIndexes) m_EncodingCodePage = fcpGlyphIndexes;
    // A CID-keyed program is always written as a Type 0 font.
    if (!IsCIDFont() && m_CFF->IsCIDKeyed()) m_Flags2 |= ffTwoByteCodes;

    IGlyphManager& glyphs = *m_Glyphs;
    const std::uint16_t symbolOffset = m_Reader->GetSymbolOffset();
    if (IsCIDFont()) {
      if (m_Metrics.Symbolic) FillCodePageTable(m_CodeToUnicode, fcpSymbol, symbolOffset);
      else FillCodePageTable(m_CodeToUnicode, fcp1252, 0xF000);
      glyphs.SetDefaultGlyphFromCode(&m_CodeToUnicode[0]);
      m_SpaceCode = glyphs.GetGlyph(m_CodeToUnicode[32]);
      m_SpaceWidth = glyphs.GetGlyphWidth(m_SpaceCode);
      if (m_SpaceCode == glyphs.DefaultGlyph()) glyphs.SetDefaultGlyph(0);
      m_Metrics.MissingWidth = glyphs.GetGlyphWidth(0);
      // .notdef is CID 0 of the subset, the space the next one.
      glyphs.Add(m_Metrics.Symbolic ? 0xF000 : 0, SubsetGlyph(0, 0), m_Metrics.MissingWidth, 0);
      if (loadType != fltImportedProgram) {
        m_SpaceCode16 = SubsetGlyph(m_SpaceCode, 32);
        glyphs.Add(m_Metrics.Symbolic ? 0xF020 : 32, m_SpaceCode16, m_SpaceWidth, m_SpaceCode);
      }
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
      if (m_Reader->IsEmbeddingRestricted()) {
        m_Flags2 |= ffNoEmbedding;
        m_Flags2 &= ~ffEmbed;
      }
      if (m_Reader->IsPreviewPrintOnly()) m_Flags2 |= ffNoEditing;
      m_SpaceCode16 = 32;
      glyphs.Add(m_CodeToUnicode[0], glyphs.DefaultGlyph(), m_Metrics.MissingWidth, 0);
      glyphs.Add(m_CodeToUnicode[32], m_SpaceCode, m_SpaceWidth, 32);
    }
    return FinishLoad(loadType, false);
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  } catch (...) {
    return DOCDRV::E_UNKNOWN_ERROR;
  }
}

std::int32_t CPDFOpenType::LoadWithCMap(std::int32_t loadType, std::uint32_t dataOffset,
                                        std::int32_t collectionIndex, bool embed, DRV_FONT::TToUnicodeMaps* pair,
                                        std::int32_t cmapHandle) {
  try {
    if (!pair || !pair->Encoding) return E_ERR_LOADING_CMAP;
    auto cff = std::make_unique<CCFF>(&m_Stream, nullptr);
    CCFF* program = cff.get();
    m_Reader.reset(new (std::nothrow) COpenType(&m_Stream, &m_GlyphSlot, &m_ReaderMetrics,
                                                m_Document ? &m_Document->ErrLog() : nullptr, std::move(cff)));
    if (!m_Reader) return DOCDRV::E_OUT_OF_MEMORY;
    program->SetOutput(&m_Reader->GetOutputStream());
    m_CFF = program;
    m_CMapPair = pair;
    m_CMapHandle = cmapHandle;
    m_CodePage = m_EncodingCodePage = fcpExtCMap;
    m_CollectionIndex = collectionIndex;
    if (loadType == fltImportedProgram) m_Flags2 |= ffLoading1;

    CFontNameList families, fullNames;
    CFontString psName;
    std::uint32_t cp = fcpExtCMap;
    // Of a collection the face asked for is read.
    const std::int32_t rc = m_Reader->Open(&families, &fullNames, &psName, loadType == fltImportedProgram, pair,
                                           dataOffset, collectionIndex, embed, &cp, true);
    m_Glyphs.reset(m_GlyphSlot);
    if (rc < 0) return rc;
    if (!m_Glyphs) return E_CMAP_TABLE_NOT_FOUND;
    TakeReaderResults(families, fullNames, psName);
    m_Metrics.FontStyle = m_Reader->GetStyle();
    if (m_Reader->CTrueTypeBase::IsSymbolic() || embed) m_Flags2 |= ffEmbed;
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
      // .notdef is CID 0 of the subset.
      glyphs.AddEx(0, SubsetGlyph(0, 0), m_Metrics.MissingWidth, 0, 0);
      m_SpaceCode16 = SubsetGlyph(m_SpaceCode, 32);
      const std::uint32_t spaceCID = identity ? m_SpaceCode : cmap.CodeToCID(32);
      // Without embedding the records are kept by CID.
      glyphs.AddEx(32, Embedded() ? m_SpaceCode16 : m_SpaceCode, m_SpaceWidth, static_cast<std::uint16_t>(spaceCID),
                   m_SpaceCode);
    }
    return FinishCMapLoad(identity, cmap.GetMaxCodeLength(), loadType, false);
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  } catch (...) {
    return DOCDRV::E_UNKNOWN_ERROR;
  }
}

// A CID-keyed program read through a CMap of its own character collection
// shows each CID with the glyph the program gives it; any other program is
// reached through the CID's Unicode value.
std::uint16_t CPDFOpenType::GlyphOfCID(std::uint32_t cid, std::uint32_t unicode) {
  const ICMap* cmap = m_CMapPair ? m_CMapPair->Encoding : nullptr;
  if (m_CFF && m_CFF->IsCIDKeyed() && cmap && !cmap->IsIdentity() && cmap->GetRegistry() && cmap->GetOrdering() &&
      m_CFF->GetString(m_CFF->TopDict().Registry) == cmap->GetRegistry() &&
      m_CFF->GetString(m_CFF->TopDict().Ordering) == cmap->GetOrdering()) {
    const std::uint16_t glyph = m_CFF->CIDToGID(cid);
    return glyph ? glyph : m_Glyphs->DefaultGlyph();
  }
  return CPDFFontBase::GlyphOfCID(cid, unicode);
}

std::uint16_t CPDFOpenType::SubsetGlyph(std::uint16_t glyph, std::uint16_t code) {
  if (glyph >= m_CFF->GlyphCount()) glyph = 0;
  std::uint16_t index = glyph;
  m_CFF->AddGlyph(index, code, true);
  return index;
}

std::int32_t CPDFOpenType::AddCodeWithWidth(const std::uint8_t* code, std::uint32_t length, std::uint32_t width,
                                           std::uint32_t) {
  // The records of a Type 0 font are kept by subset position, not by 8-bit
  // code: there is no one-byte code to give a width.
  if (!code || length == 0 || !m_Glyphs || !m_CFF || IsCIDFont()) return -1;
  IGlyphManager& glyphs = *m_Glyphs;
  const std::uint16_t c = code[0];
  if (const TGlyph* record = glyphs.FindByCode(c)) return record->GlyphID == glyphs.DefaultGlyph() ? -1 : 1;
  const std::uint32_t unicode = m_CodeToUnicode[c];
  const std::uint16_t glyph = glyphs.GetGlyph(unicode);
  if (glyph == glyphs.DefaultGlyph() && !(m_Flags2 & ffCode0HasGlyph)) throw DOCDRV::CDrvException(E_CFF_MISSING_GLYPH);
  SubsetGlyph(glyph, c);
  // The subset program keeps its charstring widths: a glyph a few units
  // off keeps its own, one further off cannot stand in.
  const std::int32_t own = glyphs.GetGlyphWidth(glyph);
  const std::int32_t wanted = static_cast<std::int32_t>(width > 0xFFFF ? 0xFFFF : width);
  if (wanted - own > 5 || own - wanted > 5) throw DOCDRV::CDrvException(E_INCONSISTENT_WIDTHS);
  if (m_Widths) m_Widths[c] = static_cast<float>(own);
  glyphs.Add(unicode, glyph, static_cast<std::uint16_t>(own), c);
  return 1;
}

std::int32_t CPDFOpenType::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (m_DelegateFont) {
    if (!IsUsed()) return next;
    next = m_DelegateFont->AssignObjNumbers(next, mark, numberPass);
    // The resources that name this font refer to the replacement's object.
    if (numberPass && m_DelegateFont->IsNumbered()) SetObjNum(m_DelegateFont->GetObjNum());
    return next;
  }
  if (IsNumbered() || !IsUsed()) return next;
  next = DOCDRV::CBaseObject::AssignObjNumbers(next, mark, numberPass);
  if (!IsNumbered()) return next;
  const bool embedded = Embedded();
  m_DescriptorRef = next++;
  if (IsCIDFont()) {
    m_CIDFontRef = next++;
    // The codes of a font encoded through its CMap are the CMap's own, and
    // its name gives their text; any other CID font writes glyph numbers
    // and maps them to text.
    if (!(m_Flags2 & ffCMapEncoded)) m_ToUnicodeRef = next++;
    else next = NumberEmbeddedCMaps(next);
    if (embedded) m_CIDSetRef = next++;
  } else if (embedded) {
    // Glyph names of the subset need an encoding of their own; with it
    // the names give the text. A program that is not embedded takes the
    // encoding its code page names.
    m_EncodingRef = next++;
  }
  if (embedded) m_FontFileRef = next++;
  return next;
}

void CPDFOpenType::WriteFontObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (m_DelegateFont) {
    m_DelegateFont->WriteFontObject(pdf, out);
    return;
  }
  if (!IsNumbered() || IsWritten() || !IsUsed() || !m_Glyphs) return;
  WriteFont(pdf, out, true);
  if (m_EncodingRef) WriteEncoding(pdf, out);
}

void CPDFOpenType::KeepProgramWhole(std::vector<std::uint8_t> program, const std::string& name) {
  if (!m_ImportedCIDs || program.empty()) return;
  m_WholeProgram = std::move(program);
  if (!name.empty()) m_PostScriptNameA = name;
  m_SubsetTag[0] = 0;
  m_NameAsImported = true;
}

void CPDFOpenType::PrepareFontFile() {
  if (!m_Reader) throw DOCDRV::CDrvException(DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 106));
  if (!m_WholeProgram.empty()) return;
  const std::string name = std::string(SubsetTag()) + m_PostScriptNameA;
  // A font bound to imported CIDs keeps them in its subset.
  try {
    m_Reader->WriteSubset(CFontString(), name.c_str(), m_ImportedCIDs ? 2 : 0);
  } catch (const DOCDRV::CDrvException& failure) {
    DiscardProgram(failure);
  }
}

void CPDFOpenType::WriteFontFile(IObjectWriter& pdf, DOCDRV::CStream& out, bool) {
  if (!m_WholeProgram.empty()) {
    WriteDataStream(pdf, out, m_FontFileRef, "/Subtype/CIDFontType0C", m_WholeProgram.data(),
                    static_cast<std::uint32_t>(m_WholeProgram.size()));
    return;
  }
  CFontOutput& program = m_Reader->GetOutputStream();
  WriteDataStream(pdf, out, m_FontFileRef, IsCIDFont() ? "/Subtype/CIDFontType0C" : "/Subtype/Type1C",
                  program.Data(), program.Size());
}

// The names in the order of the written program's charset: a simple font's
// subset lists its glyphs by string ID, a CID font's by subset position.
void CPDFOpenType::WriteCharSet(DOCDRV::CStream& names) {
  if (!m_CFF) return;
  const std::vector<TCFFSubsetGlyph>& subset = m_CFF->SubsetGlyphs();
  std::vector<std::uint32_t> order(subset.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  if (!IsCIDFont())
    std::stable_sort(order.begin(), order.end(),
                     [&subset](std::uint32_t a, std::uint32_t b) { return subset[a].SID < subset[b].SID; });
  for (std::size_t i = 1; i < order.size(); ++i) {
    const std::string name = m_CFF->GlyphName(subset[order[i]].Glyph);
    if (name.empty() || name == ".notdef") continue;
    names.Write(reinterpret_cast<const std::uint8_t*>("/"), 1);
    names.Write(reinterpret_cast<const std::uint8_t*>(name.data()), static_cast<std::uint32_t>(name.size()));
  }
}

// The simple font's encoding: the code page's base encoding and, for every
// code of the subset, the glyph name the program gives it.
void CPDFOpenType::WriteEncoding(IObjectWriter& pdf, DOCDRV::CStream& out) {
  std::vector<std::pair<std::uint16_t, std::string>> names;
  const std::vector<TCFFSubsetGlyph>& subset = m_CFF->SubsetGlyphs();
  if (m_ImportedCodes) names = ImportedCodeNames();
  // Under a base encoding a glyph with a standard name (one of the CFF
  // standard strings) of the character the base encoding gives its code
  // says nothing new: only the others are listed, and with none left the
  // base encoding stands alone.
  const std::uint16_t* base = m_EncodingCodePage == fcp1252 || m_EncodingCodePage == fcpMacRoman
                                  ? DRV_FONT::CodePageTable(m_EncodingCodePage)
                                  : nullptr;
  constexpr std::uint32_t kLastStandardString = 390;
  for (std::size_t i = 1; i < subset.size() && !m_ImportedCodes; ++i) {
    if (subset[i].Code > 255) continue;
    std::string name = m_CFF->GlyphName(subset[i].Glyph);
    if (name.empty()) continue;
    if (base && subset[i].SID <= kLastStandardString && base[subset[i].Code] != 0 &&
        DRV_FONT::GlyphNameToUnicodeExact(name.c_str()) == base[subset[i].Code])
      continue;
    names.emplace_back(subset[i].Code, std::move(name));
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end(),
                          [](const auto& a, const auto& b) { return a.first == b.first; }),
              names.end());
  pdf.WriteObjHeader(out, m_EncodingRef, 0);
  Put(out, "/Type/Encoding");
  if (m_EncodingCodePage == fcp1252) Put(out, "/BaseEncoding/WinAnsiEncoding");
  else if (m_EncodingCodePage == fcpMacRoman) Put(out, "/BaseEncoding/MacRomanEncoding");
  if (!names.empty()) {
    Put(out, "/Differences[");
    std::int32_t previous = -2;
    for (const auto& entry : names) {
      // Without a base encoding the first code stands apart from its name.
      if (entry.first != previous + 1)
        PutF(out, previous >= 0 ? " %d" : base ? "%d" : "%d ", static_cast<std::int32_t>(entry.first));
      PutName(out, entry.second.c_str(), static_cast<std::uint32_t>(entry.second.size()));
      previous = entry.first;
    }
    Put(out, "]");
  }
  WriteDictEnd(out);
}

std::uint16_t CPDFOpenType::SubsetGlyphFor(std::uint16_t glyph) { return SubsetGlyph(glyph, glyph); }

} // namespace Tarvoni

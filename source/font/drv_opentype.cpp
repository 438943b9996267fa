#include "font/drv_opentype.h"

#include <cstring>
#include <new>

#include "font/drv_cmap.h"
#include "font/drv_cmap_pair.h"
#include "font/drv_font_errors.h"
#include "font/drv_font_stream.h"
#include "font/drv_glyph_manager.h"
#include "font/drv_sfnt_read.h"

namespace DRV_FONT {

COpenType::COpenType(CFontStream* stream, IGlyphManager** glyphMapSlot, TFontMetrics* metrics,
                     DOCDRV::CErrLog* errLog, std::unique_ptr<ICFFProgram> cff)
    : CTrueTypeBase(stream, glyphMapSlot, metrics, errLog), m_CFF(std::move(cff)) {}

COpenType::~COpenType() { m_CFF.reset(); }

void COpenType::ReadTableDirectory(std::uint32_t base, bool cmapDemanded) {
  std::uint8_t header[12];
  ReadExact(*m_Stream, header, 12, E_ERR_READING_TRUETYPE);
  std::uint32_t numTables = GetU16(header + 4);
  for (int i = 0; i < ttTableCount; ++i) {
    m_Tables[i] = TTableRecord{TableTag(i), 0, 0, 0};
    m_TableLoaded[i] = false;
  }
  const std::uint64_t size = m_Stream->Size();
  for (std::uint32_t n = 0; n < numTables; ++n) {
    std::uint8_t rec[16];
    ReadExact(*m_Stream, rec, 16, E_ERR_READING_TRUETYPE);
    std::uint32_t tag = GetU32(rec), offset = GetU32(rec + 8), length = GetU32(rec + 12);
    for (int i = 0; i < ttTableCount; ++i) {
      if (TableTag(i) != tag) continue;
      if (static_cast<std::uint64_t>(offset) + length <= size &&
          static_cast<std::uint64_t>(offset) + base + length <= size) {
        m_Tables[i].CheckSum = GetU32(rec + 4);
        m_Tables[i].Offset = offset + base;
        m_Tables[i].Length = length;
      }
      break;
    }
  }
  if (cmapDemanded && m_Tables[ttCmap].Length == 0) Throw(E_CMAP_TABLE_NOT_FOUND);
  if (m_Tables[ttCFF].Length == 0) Throw(E_CFF_TABLE_NOT_FOUND);
  if (m_Tables[ttOS2].Length <= 77) m_Tables[ttOS2].Offset = m_Tables[ttOS2].Length = 0;
}

void COpenType::LoadTables(std::uint32_t* codePage, TToUnicodeMaps* pair) {
  std::uint32_t cp = codePage ? *codePage : 2;
  ReadHead();
  m_CFF->SetProgramPosition(m_Tables[ttCFF].Offset);
  m_CFF->ReadFont();
  if (m_CFF->UnitsPerEm()) m_UnitsPerEm = m_CFF->UnitsPerEm();
  std::int32_t os2 = ReadOS2();
  ReadPost(!(m_Flags & ttfPDFProgram));
  ReadMaxp();
  ReadHhea();
  if (pair && (m_Flags & ttfPDFProgram)) CreateCIDGlyphMap(pair);
  else LoadCMap(cp);
  ReadHmtx();
  m_OwnAdvances.assign(NumberOfHMetrics(), 0);
  for (std::uint16_t g = 0; g < NumberOfHMetrics(); ++g) {
    std::int16_t lsb = 0;
    GetHMetric(g, m_OwnAdvances[g], lsb);
  }
  if (m_Flags & ttfVertical) {
    ReadVhea();
    ReadVmtx();
  }
  FinishMetrics(os2 == 0);

  m_PlatformID = 3;
  m_LanguageID = 1033;
  IGlyphManager* map = GlyphMap();
  const int kind = map ? map->GetKind() : 0;
  if (map && (m_CFF->HasBuiltInEncoding() || kind == gmkFormat6 || kind == gmkFormat10)) {
    m_Metrics->Symbolic = map->IsSymbolFont(m_SymbolOffset);
    cp = 22;
  } else if (map && m_EncodingID == 0) {
    m_Metrics->Symbolic = map->IsSymbolFont(m_SymbolOffset);
    if (m_Metrics->Symbolic) {
      if (cp != 65) cp = 22;
      m_Flags |= ttfSymbolic;
    } else if (cp == 22) {
      m_Flags |= ttfSymbolic | ttfPseudoSymbolic;
    }
  }
  if ((m_Flags & ttfPreferUCS4) || m_CFF->IsCIDKeyed()) {
    m_EncodingID = 1;
    m_LanguageID = 1033;
    m_Flags &= ~static_cast<std::uint32_t>(ttfEmbeddingForbidden);
    if (cp != 67) m_Flags |= ttfSymbolic;
  } else if (cp == 62 || cp == 2) {
    m_EncodingID = 1;
  } else {
    m_EncodingID = 0;
    if (m_Flags & ttfEmbeddingForbidden) m_Flags &= ~static_cast<std::uint32_t>(ttfSymbolic);
    else m_Flags |= ttfSymbolic;
  }
  if (codePage) *codePage = cp;
}

std::int32_t COpenType::Open(CFontNameList* families, CFontNameList* fullNames, CFontString* psName,
                             bool pdfProgram, TToUnicodeMaps* pair, std::uint32_t position, std::int32_t fontIndex,
                             bool symbolic, std::uint32_t* codePage, bool cidMode) noexcept {
  try {
    if (pair && pair->Encoding && pair->Encoding->GetWMode() == 1) m_Flags |= ttfVertical;
    if (pdfProgram) m_Flags |= ttfPDFProgram;
    m_Stream->Seek(position);
    std::uint8_t probe[4];
    if (m_Stream->Read(probe, 4) != 4) return E_ERR_READING_TRUETYPE;
    m_StreamSize = static_cast<std::uint32_t>(m_Stream->Size());
    if (symbolic) m_Flags |= ttfSymbolic;
    if (cidMode) m_Flags |= ttfPreferUCS4;
    bool collection = std::memcmp(probe, "ttcf", 4) == 0;
    if (collection) {
      std::uint32_t index = fontIndex < 0 ? 0u : static_cast<std::uint32_t>(fontIndex);
      m_Stream->Seek(static_cast<std::uint64_t>(position) + 8);
      std::uint32_t numFonts = ReadU32(*m_Stream, E_ERR_READING_TRUETYPE);
      if (index >= numFonts) return E_INVALID_FONT_INDEX;
      m_Stream->Seek(static_cast<std::uint64_t>(position) + 12 + 4ull * index);
      std::uint32_t offset = ReadU32(*m_Stream, E_ERR_READING_TRUETYPE);
      if (offset >= m_Stream->Size()) return E_ERR_READING_TRUETYPE;
      m_Stream->Seek(offset);
      ReadTableDirectory(position, pair != nullptr);
    } else {
      m_Stream->Seek(position);
      ReadTableDirectory(position, pair == nullptr);
    }
    const bool readName = collection ? m_Tables[ttName].Length != 0
                                     : !((m_Flags & ttfPDFProgram) && m_Tables[ttName].Length == 0);
    if (readName) {
      if (std::int32_t rc = ReadNameForOpen(families, fullNames, psName)) return rc;
    }
    LoadTables(codePage, pair);
    return 0;
  } catch (...) {
    return CloseAfterFailedOpen();
  }
}

void COpenType::OpenEmbedded(TToUnicodeMaps* pair, std::uint32_t* codePage, bool cidMode) {
  m_Flags |= ttfPDFProgram;
  if (pair && pair->Encoding && pair->Encoding->GetWMode() == 1) m_Flags |= ttfVertical;
  m_StreamSize = static_cast<std::uint32_t>(m_Stream->Size());
  if (cidMode) m_Flags |= ttfPreferUCS4;
  m_Stream->Seek(0);
  ReadTableDirectory(0, pair == nullptr);
  LoadTables(codePage, pair);
}

void COpenType::WriteSubset(const CFontString&, const char* fontName, std::uint8_t flags) {
  const bool cid = (m_Flags & ttfPreferUCS4) || m_CFF->IsCIDKeyed();
  IGlyphManager* map = GlyphMap();
  // Name-keyed output: the records' glyphs enter the subset and the
  // records take their subset indexes, as CID output records have them.
  if (map && !cid) {
    for (std::uint32_t i = 0; i < map->Count(); ++i) {
      TGlyph& rec = (*map)[i];
      m_CFF->AddGlyph(rec.GlyphID, rec.Code, false);
    }
  }
  if (map) SyncSubsetWidths(*map);
  m_CFF->WriteSubset(fontName, cid, flags);
}

// Widths prescribed for the font's codes (a width table of the caller, as
// the /Widths of an imported font) replace the program's, so that the
// embedded charstrings agree with the widths of the font dictionary. Only a
// record whose width differs from the glyph's hmtx width was prescribed:
// the program's own widths stay as its charstrings give them, even where
// hmtx disagrees. Rounding differences of one unit are left alone, and so
// is a charstring whose width cannot be found (viewers take the widths of
// the font dictionary).
void COpenType::SyncSubsetWidths(IGlyphManager& map) {
  const std::int32_t unitsPerEm = GetUnitsPerEm() ? GetUnitsPerEm() : 1000;
  for (std::uint32_t i = 0; i < map.Count(); ++i) {
    const TGlyph& rec = map[i];
    const std::uint16_t glyph = m_CFF->SubsetSourceGlyph(rec.GlyphID);
    if (m_OwnAdvances.empty()) break;
    const std::uint16_t advance = m_OwnAdvances[glyph < m_OwnAdvances.size() ? glyph : m_OwnAdvances.size() - 1];
    const std::int32_t fromHmtx = static_cast<std::int32_t>(advance) * 1000 / unitsPerEm;
    const std::int32_t prescribed = static_cast<std::int32_t>(rec.Width) - fromHmtx;
    if (prescribed >= -1 && prescribed <= 1) continue;
    const std::int32_t own = m_CFF->SubsetWidth(rec.GlyphID);
    const std::int32_t diff = own - static_cast<std::int32_t>(rec.Width);
    if (diff >= -1 && diff <= 1) continue;
    m_CFF->SetGlyphWidth(rec.GlyphID, rec.Width);
  }
}

} // namespace DRV_FONT

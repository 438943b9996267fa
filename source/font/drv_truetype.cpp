/*
 * Opens a TrueType program from a file, a collection member or an embedded stream and prepares it
 * for glyph access. Each entry point positions the stream, lets ReadTableDirectory note where the
 * known tables lie, then runs the table readers in dependent order: head gives the loca format,
 * maxp the glyph count and hhea the metric count, which the cmap, loca and hmtx steps need.
 * ReadLoca leaves an array indexed by glyph; its offsets count from the position CheckGlyf stored,
 * as ReadGlyphData expects. Failures travel as exceptions, which Open turns into return codes.
 */
#include "font/drv_truetype.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "font/drv_cmap.h"
#include "font/drv_cmap_pair.h"
#include "font/drv_font_errors.h"
#include "font/drv_font_stream.h"
#include "font/drv_glyph_manager.h"
#include "font/drv_sfnt_read.h"
#include "foundation/drv_errlog.h"

namespace DRV_FONT {

namespace {

const char kSourceFile[] = "source/font/drv_truetype";

// Writing mode 1 is vertical; a null pair or one without an encoding counts as horizontal.
bool IsVerticalPair(const TToUnicodeMaps* pair) {
  return pair && pair->Encoding && pair->Encoding->GetWMode() == 1;
}

}  // namespace

CTrueType::CTrueType(CFontStream* stream, IGlyphManager** glyphMapSlot, TFontMetrics* metrics,
                     DOCDRV::CErrLog* errLog)
    : CTrueTypeBase(stream, glyphMapSlot, metrics, errLog) {}

CTrueType::~CTrueType() {
  std::free(m_Locations);
  std::free(m_SubsetGlyphs);
  std::free(m_SubsetOffsets);
}

// ---------------------------------------------------------------------------
// Opening

void CTrueType::ReadTableDirectory(std::uint32_t base, bool cmapDemanded) {
  std::uint8_t header[12];
  ReadExact(*m_Stream, header, 12, E_ERR_READING_TRUETYPE);
  std::uint32_t numTables = GetU16(header + 4);
  for (int i = 0; i < ttTableCount; ++i) {
    m_Tables[i] = TTableRecord{TableTag(i), 0, 0, 0};
    m_TableLoaded[i] = false;
  }
  const std::uint64_t streamSize = m_Stream->Size();
  for (std::uint32_t n = 0; n < numTables; ++n) {
    std::uint8_t rec[16];
    // A directory that ends early stops the scan without an error; tables not reached keep length
    // 0 and so count as missing.
    if (m_Stream->Read(rec, 16) != 16) break;
    std::uint32_t tag = GetU32(rec);
    std::uint32_t offset = GetU32(rec + 8), length = GetU32(rec + 12);
    for (int i = 0; i < ttTableCount; ++i) {
      if (TableTag(i) != tag) continue;
      // Tables that do not lie within the data count as missing.
      if (static_cast<std::uint64_t>(offset) + length <= streamSize &&
          static_cast<std::uint64_t>(offset) + base + length <= streamSize) {
        m_Tables[i].CheckSum = GetU32(rec + 4);
        // Stored offsets are absolute stream positions: with base 100, a table recorded at 400 is
        // read from 500. If a tag occurs twice, the later record that fits replaces the earlier
        // one.
        m_Tables[i].Offset = offset + base;
        m_Tables[i].Length = length;
      }
      break;
    }
  }
  // The flag lets LoadCMap fall back to an identity map for a PDF program without cmap.
  if (cmapDemanded && m_Tables[ttCmap].Length == 0) {
    if (m_Flags & ttfPDFProgram) m_Flags |= ttfNoCmap;
    else Throw(E_CMAP_TABLE_NOT_FOUND);
  }
  if (m_Tables[ttLoca].Length == 0) Throw(E_LOCA_TABLE_NOT_FOUND);
  // ReadOS2 reads up to the 16-bit field at offset 76, so 78 bytes are the minimum; a shorter
  // table is treated as absent.
  if (m_Tables[ttOS2].Length <= 77) m_Tables[ttOS2].Offset = m_Tables[ttOS2].Length = 0;
  m_GlyfLength = m_Tables[ttGlyf].Length;
  std::uint16_t count = 0;
  // cvt, fpgm, glyf and prep count even when absent, the others when present. With all of them
  // there the result is 13, or 11 under ttfPreferUCS4, which leaves out OS/2 and cmap.
  if (!(m_Flags & ttfPreferUCS4)) {
    if (m_Tables[ttOS2].Length) ++count;
    if (m_Tables[ttCmap].Length) ++count;
  }
  count += 3;  // cvt, fpgm, glyf
  for (int i : {ttHead, ttHhea, ttHmtx, ttLoca, ttMaxp, ttName, ttPost})
    if (m_Tables[i].Length) ++count;
  ++count;  // prep
  m_TableCount = count;
  // From here on the records of these tables hold offsets into the table buffer, no longer into
  // the stream.
  for (int i : {ttCvt, ttFpgm, ttPrep}) GetTable(i);
}

void CTrueType::LoadTables(std::uint32_t* codePage, TToUnicodeMaps* pair) {
  std::uint32_t cp = codePage ? *codePage : cpFont1252;
  // The order matters: ReadOS2 must precede ReadHhea, which then leaves ascent and descent alone,
  // ReadPost limits its names by the glyph count from maxp, and the glyph map must exist before
  // ReadLoca, which may have to lower that map's glyph count.
  ReadHead();
  std::int32_t os2 = ReadOS2();
  ReadMaxp();
  ReadPost(!(m_Flags & ttfPDFProgram));
  ReadHhea();
  // A composite font of a PDF takes its glyph map from the CMap pair, so the program's own cmap is
  // not consulted.
  if (pair && (m_Flags & ttfPDFProgram)) CreateCIDGlyphMap(pair);
  else LoadCMap(cp);
  ReadLoca();
  CheckGlyf();
  ReadHmtx();
  if (m_Flags & ttfVertical) {
    ReadVhea();
    ReadVmtx();
  }
  FinishMetrics(os2 == 0);

  // Platform and language are set to fixed values, but m_EncodingID still holds what the cmap
  // search left, because the test for encoding 0 below depends on it.
  m_PlatformID = 3;
  m_LanguageID = 1033;
  IGlyphManager* map = GlyphMap();
  if (map) {
    int kind = map->GetKind();
    // These map kinds switch to the symbol code page whatever IsSymbolFont answers; the answer
    // goes to the metrics alone.
    if (kind == gmkFormat6 || kind == gmkFormat10 || kind == gmkFormat0PDF) {
      m_Metrics->Symbolic = map->IsSymbolFont(m_SymbolOffset);
      cp = cpFontSymbol;
    } else if (m_EncodingID == 0) {
      m_Metrics->Symbolic = map->IsSymbolFont(m_SymbolOffset);
      if (m_Metrics->Symbolic) {
        if (cp != cpFontGlyphIndexes) cp = cpFontSymbol;
        m_Flags |= ttfSymbolic;
      } else {
        m_Flags |= ttfPseudoSymbolic;
      }
    }
  }
  // The code page settled above now decides the encoding ID, from which IsSymbolic takes its
  // answer: 1 means not symbolic. A PDF program with another code page keeps the ID it has.
  if (m_Flags & ttfPreferUCS4) {
    m_EncodingID = 1;
    m_LanguageID = 1033;
    m_Flags &= ~static_cast<std::uint32_t>(ttfEmbeddingForbidden);
    if (cp != cpFontExtCMap) m_Flags |= ttfSymbolic;
  } else if (cp == cpFontMacRoman || cp == cpFont1252) {
    m_EncodingID = 1;
  } else if (!(m_Flags & ttfPDFProgram)) {
    m_EncodingID = 0;
    if (m_Flags & ttfEmbeddingForbidden) m_Flags &= ~static_cast<std::uint32_t>(ttfSymbolic);
    else m_Flags |= ttfSymbolic;
  }
  m_CodePage = cp;
  if (codePage) *codePage = cp;
}

std::int32_t CTrueType::Open(CFontNameList* families, CFontNameList* fullNames, CFontString* psName,
                             bool pdfProgram, TToUnicodeMaps* pair, std::uint32_t position, std::int32_t fontIndex,
                             bool symbolic, std::uint32_t* codePage, bool cidMode) noexcept {
  try {
    if (IsVerticalPair(pair)) m_Flags |= ttfVertical;
    if (pdfProgram) m_Flags |= ttfPDFProgram;
    m_Stream->Seek(position);
    std::uint8_t probe[4];
    if (m_Stream->Read(probe, 4) != 4) return E_ERR_READING_TRUETYPE;
    m_StreamSize = static_cast<std::uint32_t>(m_Stream->Size());
    if (symbolic) m_Flags |= ttfSymbolic;
    // Must be set before ReadTableDirectory runs, since its table count depends on this flag.
    if (cidMode) m_Flags |= ttfPreferUCS4;
    if (std::memcmp(probe, "ttcf", 4) == 0) {
      std::uint32_t index = fontIndex < 0 ? 0u : static_cast<std::uint32_t>(fontIndex);
      m_Stream->Seek(static_cast<std::uint64_t>(position) + 8);
      std::uint32_t numFonts = ReadU32(*m_Stream, E_ERR_READING_TRUETYPE);
      if (index >= numFonts) return E_INVALID_FONT_INDEX;
      // A collection starts with a tag, a version and a font count, 12 bytes in all, followed by
      // one 32-bit offset per font: the entry of font 2 is at position + 20.
      m_Stream->Seek(static_cast<std::uint64_t>(position) + 12 + 4ull * index);
      std::uint32_t offset = ReadU32(*m_Stream, E_ERR_READING_TRUETYPE);
      if (offset >= m_Stream->Size()) return E_ERR_READING_TRUETYPE;
      m_Stream->Seek(offset);
      ReadTableDirectory(position, pair != nullptr);
    } else {
      m_Stream->Seek(position);
      ReadTableDirectory(position, pair == nullptr);
    }
    if (!((m_Flags & ttfPDFProgram) && m_Tables[ttName].Length == 0)) {
      if (std::int32_t rc = ReadNameForOpen(families, fullNames, psName)) return rc;
    }
    LoadTables(codePage, pair);
    return 0;
  } catch (...) {
    // Has to be called inside the handler, because it rethrows the current exception to find its
    // code.
    return CloseAfterFailedOpen();
  }
}

void CTrueType::OpenEmbedded(TToUnicodeMaps* pair, std::uint32_t* codePage, bool cidMode) {
  if (IsVerticalPair(pair)) m_Flags |= ttfVertical;
  m_Flags |= ttfPDFProgram;
  m_StreamSize = static_cast<std::uint32_t>(m_Stream->Size());
  if (cidMode) m_Flags |= ttfPreferUCS4;
  m_Stream->Seek(0);
  // With a CMap pair the cmap may be missing, as CreateCIDGlyphMap then supplies the glyph map.
  ReadTableDirectory(0, pair == nullptr);
  LoadTables(codePage, pair);
}

void CTrueType::OpenGdiSubset() {
  m_Stream->Seek(0);
  std::uint8_t probe[4];
  ReadExact(*m_Stream, probe, 4, E_ERR_READING_TRUETYPE);
  m_StreamSize = static_cast<std::uint32_t>(m_Stream->Size());
  if (std::memcmp(probe, "ttcf", 4) == 0) {
    m_Stream->Seek(8);
    // Of a collection the first font is taken, so an empty one has nothing to offer.
    if (ReadU32(*m_Stream, E_ERR_READING_TRUETYPE) == 0) Throw(E_INVALID_FONT_INDEX);
    m_Stream->Seek(12);
    m_Stream->Seek(ReadU32(*m_Stream, E_ERR_READING_TRUETYPE));
  } else {
    m_Stream->Seek(0);
  }
  try {
    // Reads what locating and measuring glyphs requires; OS/2, post and name are not parsed.
    ReadTableDirectory(0, true);
    ReadHead();
    ReadMaxp();
    ReadHhea();
    LoadCMap(cpFontGlyphIndexes);
    ReadLoca();
    CheckGlyf();
    ReadHmtx();
  } catch (const DOCDRV::CDrvException& e) {
    if (e.Code() == E_TABLE_TOO_SHORT) Throw(E_ERR_READING_TRUETYPE);
    throw;
  }
}

// ---------------------------------------------------------------------------
// Glyph locations

void CTrueType::ReadLoca() {
  const TTableRecord& loca = m_Tables[ttLoca];
  if (loca.Length == 0) Throw(E_LOCA_TABLE_NOT_FOUND);
  m_Stream->Seek(loca.Offset);
  const bool shortForm = (m_Flags & ttfShortLoca) != 0;
  const std::uint32_t entrySize = shortForm ? 2 : 4;
  std::uint32_t length = loca.Length;
  // loca has one entry more than there are glyphs, the last one marking the end of the data.
  std::uint64_t needed = static_cast<std::uint64_t>(m_NumGlyphs) * entrySize + entrySize;
  if (length < needed) {
    if (length < entrySize) Throw(E_LOCA_TABLE_NOT_FOUND);
    // The table's real size now sets the glyph count: 20 bytes in short form are 10 entries, hence
    // 9 glyphs. The check above keeps this subtraction from going below zero. The metric count and
    // the glyph map must follow the lower number.
    m_NumGlyphs = static_cast<std::uint16_t>(length / entrySize - 1);
    if (m_NumHMetrics > m_NumGlyphs) m_NumHMetrics = m_NumGlyphs;
    if (m_ErrLog)
      m_ErrLog->AddMessage(kSourceFile, shortForm ? 1311 : 1342, "TrueType font contains a damaged Loca table!", -1, -1);
    if (IGlyphManager* map = GlyphMap()) map->SetNumGlyphs(m_NumGlyphs);
  }
  const std::uint32_t count = m_NumGlyphs + 1u;
  std::free(m_Locations);
  m_Locations = static_cast<TGlyphLocation*>(std::calloc(count, sizeof(TGlyphLocation)));
  if (!m_Locations) Throw(DOCDRV::E_OUT_OF_MEMORY);
  m_LocationCount = count;
  std::uint8_t* raw = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(count) * entrySize));
  if (!raw) Throw(DOCDRV::E_OUT_OF_MEMORY);
  if (m_Stream->Read(raw, count * entrySize) != count * entrySize) {
    std::free(raw);
    Throw(E_LOCA_TABLE_NOT_FOUND);
  }
  bool sorted = true;
  for (std::uint32_t i = 0; i < count; ++i) {
    // The short form stores half the offset: 150 stands for byte 300.
    std::uint32_t off = shortForm ? GetU16(raw + 2 * i) * 2u : GetU32(raw + 4 * i);
    m_Locations[i].Offset = off;
    m_Locations[i].Glyph = static_cast<std::uint16_t>(i);
    if (i > 0 && off < m_Locations[i - 1].Offset) sorted = false;
  }
  std::free(raw);
  if (sorted) {
    // Offsets 0, 120, 120, 300 give lengths 120, 0 and 180; equal neighbours mean an empty glyph.
    for (std::uint32_t i = 0; i + 1 < count; ++i)
      m_Locations[i].Length = m_Locations[i + 1].Offset - m_Locations[i].Offset;
    m_Locations[count - 1].Length = 0;
    return;
  }
  if (m_ErrLog) m_ErrLog->AddMessage(kSourceFile, 1362, "TrueType font contains an unsorted Loca table!", -1, -1);
  // Each glyph reaches up to the next higher offset.
  std::sort(m_Locations, m_Locations + count, [](const TGlyphLocation& a, const TGlyphLocation& b) {
    return a.Offset != b.Offset ? a.Offset < b.Offset : a.Glyph < b.Glyph;
  });
  // Offsets 0, 300, 100 with the end at 400 give glyph 1 a length of 100 and glyph 2 a length of
  // 200. The end marker's own entry is skipped.
  for (std::uint32_t i = 0; i < count; ++i) {
    if (m_Locations[i].Glyph >= m_NumGlyphs) continue;
    m_Locations[i].Length = i + 1 < count ? m_Locations[i + 1].Offset - m_Locations[i].Offset : 0;
  }
  // Back to glyph order, since the array is indexed by glyph.
  std::sort(m_Locations, m_Locations + count,
            [](const TGlyphLocation& a, const TGlyphLocation& b) { return a.Glyph < b.Glyph; });
  m_Locations[m_NumGlyphs].Length = 0;
}

void CTrueType::CheckGlyf() {
  const TTableRecord& glyf = m_Tables[ttGlyf];
  if (glyf.Length != 0 && static_cast<std::uint64_t>(glyf.Offset) + glyf.Length <= m_Stream->Size()) {
    m_GlyfPosition = glyf.Offset;
    m_GlyfLength = glyf.Length;
    return;
  }
  // A PDF program may come without outlines; m_GlyfLength is then 0 from ReadTableDirectory.
  if (glyf.Length == 0 && (m_Flags & ttfPDFProgram)) return;
  Throw(E_GLYF_TABLE_NOT_FOUND);
}

// The result points into the shared scratch buffer, so it holds until the next read that uses this
// buffer.
const std::uint8_t* CTrueType::ReadGlyphData(std::uint32_t offset, std::uint32_t length) {
  m_Stream->Seek(static_cast<std::uint64_t>(m_GlyfPosition) + offset);
  if (length > m_ScratchSize) {
    if (static_cast<std::uint64_t>(offset) + length > m_GlyfLength) Throw(E_ERR_READING_TRUETYPE);
    std::uint64_t size = static_cast<std::uint64_t>(m_ScratchSize) + length;
    if (size < 4096) size = 4096;
    if (size > 0xFFFFFF) Throw(E_GLYPH_TABLE_DAMAGED);
    // The old block stays in m_Scratch when realloc fails, so the destructor can still free it.
    void* grown = std::realloc(m_Scratch, static_cast<std::size_t>(size));
    if (!grown) Throw(DOCDRV::E_OUT_OF_MEMORY);
    m_Scratch = static_cast<std::uint8_t*>(grown);
    m_ScratchSize = static_cast<std::uint32_t>(size);
  }
  // For an empty glyph the pointer may be null if nothing was read before; callers must go by the
  // length.
  if (length == 0) return m_Scratch;
  ReadExact(*m_Stream, m_Scratch, length);
  return m_Scratch;
}

} // namespace DRV_FONT

#pragma once

#include <cstdint>

#include "font/drv_font_metrics.h"
#include "font/drv_font_output.h"
#include "font/drv_font_string.h"
#include "font/drv_raster_font.h"
#include "foundation/drv_mempool.h"

namespace DOCDRV {
class CErrLog;
}

namespace DRV_FONT {

class CFontStream;
class IGlyphManager;
struct TToUnicodeMaps;

// One entry of the sfnt table directory. Offsets are absolute stream
// positions; once a table is loaded into the table buffer the offset is its
// position there. A length of 0 means the table is absent.
struct TTableRecord {
  std::uint32_t Tag;
  std::uint32_t CheckSum;
  std::uint32_t Offset;
  std::uint32_t Length;
};

// Indexes of the table records the readers keep. 0-12 are also the order of
// a written subset's table directory (ascending tag order).
enum TTableIndex : int {
  ttOS2 = 0, ttCmap, ttCvt, ttFpgm, ttGlyf, ttHead, ttHhea, ttHmtx, ttLoca, ttMaxp, ttName, ttPost, ttPrep,
  ttCFF, ttVhea, ttVmtx, ttDttf,
  ttTableCount
};

// Font flag bits of the sfnt readers.
enum TTrueTypeFlags : std::uint32_t {
  ttfPreferUCS4 = 0x1,          // also: CID-keyed subset mode of the TrueType writer
  ttfSymbolic = 0x4,
  ttfPseudoSymbolic = 0x8,      // (3,0) subtable whose map is no symbol map
  ttfEmbeddingForbidden = 0x10, // also decides the symbolic flag of non-Unicode maps
  ttfScriptFont = 0x20,
  ttfDecorative = 0x40,
  ttfShortLoca = 0x80,
  ttfNameRead = 0x100,
  ttfPDFProgram = 0x200,
  ttfOS2Read = 0x400,
  ttfPostNames = 0x800,
  ttfVertical = 0x1000,
  ttfPreviewPrintOnly = 0x2000,
  ttfNoCmap = 0x4000,
};

// Common base of the sfnt readers: reads the tables that describe the font as
// a whole (head, hhea, hmtx, maxp, OS/2, post, name, vhea, vmtx), chooses the
// cmap subtable and creates the glyph map, fills the font's metrics record
// and keeps the raw tables that the subset writers copy.
class CTrueTypeBase : public IRasterFont {
 public:
  // glyphMapSlot: where the glyph map is stored (the font object owns it).
  CTrueTypeBase(CFontStream* stream, IGlyphManager** glyphMapSlot, TFontMetrics* metrics,
                DOCDRV::CErrLog* errLog);
  ~CTrueTypeBase() override;

  std::uint16_t GetSymbolOffset() const override { return m_SymbolOffset; }
  std::uint32_t GetUnicode(const char* glyphName) override { return GetUnicodeOfGlyphName(glyphName); }
  std::uint32_t GetUnicodeOfGlyphName(const char* name);
  bool IsSymbolic() override { return (m_Flags & ttfSymbolic) != 0; }

  void FreeScratch() noexcept;
  std::uint32_t GetStyle() const noexcept { return m_Style; }
  void GetHMetric(std::uint16_t glyph, std::uint16_t& advance, std::int16_t& lsb) const noexcept;
  void GetVMetric(std::uint16_t glyph, std::uint16_t& advance, std::int16_t& tsb) const noexcept;
  CFontOutput& GetOutputStream() noexcept { return m_Output; }
  std::uint16_t GetUnitsPerEm() const noexcept { return m_UnitsPerEm; }
  bool HasIdentityGlyphMap() const noexcept;
  bool HasOS2() const noexcept { return (m_Flags & ttfOS2Read) != 0; }
  bool HasPostNames() const noexcept { return (m_Flags & ttfPostNames) != 0; }
  bool IsPseudoSymbolic() const noexcept { return (m_Flags & ttfPseudoSymbolic) != 0; }
  bool IsPreviewPrintOnly() const noexcept { return (m_Flags & ttfPreviewPrintOnly) != 0; }
  bool IsEmbeddingRestricted() const noexcept { return (m_Flags & ttfEmbeddingForbidden) != 0; }
  bool IsScriptFont() const noexcept { return (m_Flags & ttfScriptFont) != 0; }
  bool IsDecorativeFont() const noexcept { return (m_Flags & ttfDecorative) != 0; }
  bool IsVertical() const noexcept { return (m_Flags & ttfVertical) != 0; }
  bool PreferUCS4CMap() const noexcept { return (m_Flags & ttfPreferUCS4) != 0; }
  // Makes the glyph widths agree with prescribed widths (a /Widths array);
  // false when they differ too much.
  bool SetWidths(const std::uint16_t* codeTable, std::uint32_t firstIndex, std::uint32_t count,
                 const float* widths);

  // Table access.
  void GetTable(int slot);
  std::uint32_t LoadTable(int slot, std::uint32_t length);
  const std::uint8_t* GetTableData(int slot, std::uint32_t length);
  const std::uint8_t* ReadTableToScratch(int slot, std::uint32_t length);
  void GetRawHMetric(std::uint16_t glyph, std::uint8_t out[4]) const noexcept;

  // The table readers, called by the derived opener in this order.
  void ReadHead();
  std::int32_t ReadOS2();
  void ReadMaxp();
  void ReadPost(bool required);
  void ReadHhea();
  void LoadCMap(std::uint32_t codePage);
  void CreateCIDGlyphMap(TToUnicodeMaps* pair);
  void ReadHmtx();
  void ReadVhea();
  void ReadVmtx();
  void FinishMetrics(bool haveOS2);
  // family, full-name list and PostScript name out.
  void ReadName(CFontNameList* families, CFontNameList* fullNames, CFontString* psName);
  // The name-table step of opening a font: programs embedded in a PDF may
  // carry a damaged name table, so only a fatal error stops them there.
  // Returns 0, or the error code with the stream closed.
  std::int32_t ReadNameForOpen(CFontNameList* families, CFontNameList* fullNames, CFontString* psName);
  // Called inside a catch-all while opening: closes the stream and turns the
  // exception in flight into an engine error code.
  std::int32_t CloseAfterFailedOpen() noexcept;
  // Offset of a cmap subtable from its encoding records, -1 when none.
  std::int64_t FindCMapSubtable(const std::uint8_t* records, std::uint32_t count, std::uint16_t platform,
                                std::uint16_t encoding, bool anyEncoding);

  // State for the derived readers and for tests.
  std::uint32_t Flags() const noexcept { return m_Flags; }
  std::uint16_t NumGlyphs() const noexcept { return m_NumGlyphs; }
  std::uint16_t NumberOfHMetrics() const noexcept { return m_NumHMetrics; }
  std::int32_t XScale() const noexcept { return m_XScale; }
  std::int32_t YScale() const noexcept { return m_YScale; }
  std::uint16_t PlatformID() const noexcept { return m_PlatformID; }
  std::uint16_t EncodingID() const noexcept { return m_EncodingID; }
  std::uint16_t LanguageID() const noexcept { return m_LanguageID; }
  const TTableRecord& Table(int slot) const noexcept { return m_Tables[slot]; }
  const CFontString& Copyright() const noexcept { return m_Copyright; }
  const CFontString& FullName() const noexcept { return m_FullName; }
  const CFontString& StyleName() const noexcept { return m_StyleName; }
  std::uint16_t GlyphNameCount() const noexcept { return m_GlyphNameCount; }
  const char* GlyphName(std::uint16_t glyph) const noexcept {
    return glyph < m_GlyphNameCount ? m_GlyphNames[glyph] : nullptr;
  }
  IGlyphManager* GlyphMap() const noexcept { return m_GlyphMapSlot ? *m_GlyphMapSlot : nullptr; }
  const std::uint16_t* MaxpValues() const noexcept { return m_Maxp; }

 protected:
  // Loads the hmtx table into the hmtx data, zero-extended so that every
  // glyph's metric lies inside it whatever the table's length.
  void LoadHmtxData();
  std::int32_t Scale(std::int32_t v) const noexcept { return v * 1000 / m_UnitsPerEm; }
  void FreeGlyphNames() noexcept;
  void SetGlyphMap(IGlyphManager* map) noexcept;

  std::uint8_t* m_Scratch{nullptr};
  std::uint32_t m_ScratchSize{0};
  CFontString m_Copyright;
  DOCDRV::CErrLog* m_ErrLog;
  std::uint16_t m_SymbolOffset{0};
  std::uint32_t m_Flags{0};
  std::uint32_t m_StreamSize{0};
  CFontStream* m_Stream;
  std::uint32_t m_Style{0};
  CFontString m_FullName;
  IGlyphManager** m_GlyphMapSlot;
  std::uint8_t* m_Hmtx{nullptr};
  std::uint32_t m_HmtxLength{0};  // bytes of the hmtx table (the data may be longer)
  bool m_HmtxLoaded{false};
  // maxp version 1.0 values in file order: maxPoints ... maxComponentDepth.
  std::uint16_t m_Maxp[13] = {};
  TFontMetrics* m_Metrics;
  const char** m_GlyphNames{nullptr};
  std::uint16_t m_GlyphNameCount{0};
  DOCDRV::CMemPool m_NamePool{1, 4096};
  CFontOutput m_Output{32768};
  std::uint16_t m_NumGlyphs{0};
  std::uint16_t m_NumHMetrics{0};
  std::uint16_t m_NumVMetrics{0};
  std::int32_t m_XScale{65536};
  std::int32_t m_YScale{65536};
  CFontString m_StyleName;
  std::uint16_t m_PlatformID{0};
  std::uint16_t m_EncodingID{0};
  std::uint16_t m_LanguageID{0};
  std::uint8_t* m_TableBuffer{nullptr};
  std::uint32_t m_TableCapacity{0};
  std::uint32_t m_TableUsed{0};
  TTableRecord m_Tables[ttTableCount] = {};
  bool m_TableLoaded[ttTableCount] = {};
  std::uint16_t m_UnitsPerEm{1000};
  std::uint8_t* m_Vmtx{nullptr};
};

// The sfnt tag of a table record index.
std::uint32_t TableTag(int slot) noexcept;

} // namespace DRV_FONT

#pragma once

#include <cstdint>

#include "font/drv_font_output.h"
#include "font/drv_truetype_base.h"

namespace DRV_FONT {

// Where one glyph's data lies in the glyf table.
struct TGlyphLocation {
  std::uint32_t Offset;  // from the start of glyf
  std::uint16_t Glyph;
  std::uint32_t Length;
};

// Engine code pages the TrueType reader settles on.
enum : std::uint32_t {
  cpFont1252 = 2,
  cpFontSymbol = 22,
  cpFontMacRoman = 62,
  cpFontGlyphIndexes = 65,
  cpFontExtCMap = 67,
};

// Reader of TrueType programs (outlines in glyf) and writer of their
// subsets: opens a font file, a member of a collection or an embedded
// FontFile2 program, reads glyph locations and glyph data, and writes the
// subset program that documents embed.
class CTrueType : public CTrueTypeBase {
 public:
  CTrueType(CFontStream* stream, IGlyphManager** glyphMapSlot, TFontMetrics* metrics, DOCDRV::CErrLog* errLog);
  ~CTrueType() override;

  void UseBuiltInEncoding() override { m_EncodingID = 0; }
  bool IsSymbolic() override { return m_EncodingID != 1; }
  std::uint32_t GetFlags2() const noexcept { return m_Flags2; }
  bool IsSymbolFont() const noexcept { return (m_Flags & ttfSymbolic) != 0; }
  bool IsEncodingZeroFont() const noexcept { return (m_Flags & ttfPseudoSymbolic) != 0; }
  bool IsCIDMode() const noexcept { return (m_Flags & ttfEmbeddingForbidden) != 0; }
  bool IsIdentityMap() const noexcept { return HasIdentityGlyphMap(); }

  // Opens a font file or a collection member; returns 0 or an engine error
  // code and never throws. pair: the CMap pair of a composite font, or null.
  std::int32_t Open(CFontNameList* families, CFontNameList* fullNames, CFontString* psName, bool pdfProgram,
                    TToUnicodeMaps* pair, std::uint32_t position, std::int32_t fontIndex, bool symbolic,
                    std::uint32_t* codePage, bool cidMode) noexcept;
  // Opens an embedded FontFile2 program at position 0; throws on failure.
  void OpenEmbedded(TToUnicodeMaps* pair, std::uint32_t* codePage, bool cidMode);
  // Opens a GDI subset font for merging; throws on failure.
  void OpenGdiSubset();
  // Reads a glyph's bytes into the scratch buffer and returns it.
  const std::uint8_t* ReadGlyphData(std::uint32_t offset, std::uint32_t length);

  // Subsets.
  void AddGlyphToSubset(std::uint8_t code, std::uint16_t& glyph, bool remap, bool mergeEmpty);
  void AddMappedGlyphs();
  virtual void OnComponentsAdded() {}
  virtual std::uint32_t AppendGlyphData(std::uint8_t code, std::uint16_t newIndex, std::uint16_t srcIndex,
                                        std::uint32_t offset, std::uint32_t length, bool component);
  // Writes the subset program into the output stream; throws on failure.
  void WriteSubset(const CFontString& familyName, const CFontString& psName);

  std::uint32_t CodePage() const noexcept { return m_CodePage; }
  std::uint32_t LocationCount() const noexcept { return m_LocationCount; }
  const TGlyphLocation* Locations() const noexcept { return m_Locations; }
  std::uint32_t SubsetGlyphCount() const noexcept { return m_SubsetCount; }
  const std::uint16_t* SubsetGlyphs() const noexcept { return m_SubsetGlyphs; }
  std::uint16_t TableCount() const noexcept { return m_TableCount; }

 protected:
  void ReadTableDirectory(std::uint32_t base, bool cmapDemanded);
  void LoadTables(std::uint32_t* codePage, TToUnicodeMaps* pair);
  void ReadLoca();
  void CheckGlyf();

 private:
  void AddComponentsToSubset(std::uint32_t copyPos, std::uint32_t length, std::uint32_t depth);
  std::uint16_t AppendSubsetGlyph(std::uint8_t code, std::uint16_t src, bool component, std::uint32_t depth);
  void AppendOffset(std::uint32_t value);
  // Table writers of the subset.
  void BeginTable(int slot);
  void EndTable(int slot, std::uint32_t length);
  void WriteOS2();
  void WriteCmap();
  void CopyTable(int slot);
  void WriteGlyf();
  void WriteHhea();
  void WriteHmtx();
  void WriteLoca(std::uint32_t glyphDataSize);
  void WritePost();
  void WriteName(const CFontString& family, const CFontString& psName);
  void WriteMaxp();
  void WriteHead();
  std::uint32_t WriteDirectory(bool withPlaceholder);
  const std::uint8_t* SourceTable(int slot) const noexcept;

  std::uint32_t m_CheckSumAdjustmentPos{0};
  std::uint32_t m_CodePage{cpFont1252};
  std::uint32_t m_Flags2{0};
  CFontOutput m_GlyphBuffer{16384};
  std::uint32_t m_GlyfLength{0};
  std::uint32_t m_GlyfPosition{0};
  TGlyphLocation* m_Locations{nullptr};
  std::uint32_t m_LocationCount{0};
  std::uint16_t* m_SubsetGlyphs{nullptr};
  std::uint32_t m_SubsetCount{0};
  std::uint32_t m_SubsetCapacity{0};
  std::uint32_t* m_SubsetOffsets{nullptr};  // big-endian
  std::uint32_t m_OffsetCount{0};
  std::uint32_t m_OffsetCapacity{0};
  std::uint16_t m_RefEmptyGlyph{0};
  std::uint16_t m_TableCount{0};
  bool m_SubsetWritten{false};
  TTableRecord m_Out[ttTableCount] = {};  // records of the written subset
};

// The sfnt checksum: the sum of big-endian u32 words, the tail zero-padded.
std::uint32_t TableChecksum(const std::uint8_t* data, std::uint32_t length) noexcept;

} // namespace DRV_FONT

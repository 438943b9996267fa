#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "font/drv_truetype_base.h"

namespace DRV_FONT {

// What the OpenType container needs of the CFF program inside its "CFF "
// table: the CFF reader and subset writer implements it.
class ICFFProgram {
 public:
  virtual ~ICFFProgram() = default;
  // Stream position of the CFF data.
  virtual void SetProgramPosition(std::uint32_t position) = 0;
  // Reads the program's header, dictionaries and charset; throws on damage.
  virtual void ReadFont() = 0;
  virtual std::uint16_t UnitsPerEm() const = 0;
  virtual bool HasBuiltInEncoding() const = 0;
  // True for a CID-keyed program (its top dictionary has a Registry).
  virtual bool IsCIDKeyed() const = 0;
  // Adds a glyph to the subset; glyph is replaced by its subset index.
  virtual void AddGlyph(std::uint16_t& glyph, std::uint16_t code, bool asGlyphId) = 0;
  // Advance width (1/1000 em) of a glyph of the subset, by subset index.
  virtual std::int32_t SubsetWidth(std::uint32_t index) const noexcept = 0;
  // The program's glyph index of a subset glyph, by subset index.
  virtual std::uint16_t SubsetSourceGlyph(std::uint32_t index) const noexcept = 0;
  // Rewrites a subset glyph's width; false when its charstring does not
  // allow it.
  virtual bool SetGlyphWidth(std::uint32_t index, std::int32_t width) = 0;
  // Writes the CFF subset into the output stream.
  virtual void WriteSubset(const char* fontName, bool cidOutput, std::uint8_t flags) = 0;
};

// Reader of OpenType programs with CFF outlines (sfnt version "OTTO"): it
// reads the sfnt tables for metrics, names and the character map and hands
// the CFF table to its CFF member, which serves outlines and the subset. A
// document embeds the bare CFF subset, not an OpenType file.
class COpenType : public CTrueTypeBase {
 public:
  // cff: the CFF member, owned from here on.
  COpenType(CFontStream* stream, IGlyphManager** glyphMapSlot, TFontMetrics* metrics, DOCDRV::CErrLog* errLog,
            std::unique_ptr<ICFFProgram> cff);
  ~COpenType() override;

  // True when the reader's code page is neither Mac Roman nor 1252.
  bool IsSymbolic() override { return m_CodePage != 62 && m_CodePage != 2; }

  std::int32_t Open(CFontNameList* families, CFontNameList* fullNames, CFontString* psName, bool pdfProgram,
                    TToUnicodeMaps* pair, std::uint32_t position, std::int32_t fontIndex, bool symbolic,
                    std::uint32_t* codePage, bool cidMode) noexcept;
  void OpenEmbedded(TToUnicodeMaps* pair, std::uint32_t* codePage, bool cidMode);
  // Writes the CFF subset (the first argument is not used). Glyphs whose
  // record in the glyph map has a prescribed width (one that the program's
  // hmtx does not give) get that width written into their charstrings;
  // the others keep their charstrings' own widths.
  void WriteSubset(const CFontString& unused, const char* fontName, std::uint8_t flags);

  ICFFProgram& CFF() noexcept { return *m_CFF; }
  std::uint32_t CodePage() const noexcept { return m_CodePage; }
  void SetCodePage(std::uint32_t cp) noexcept { m_CodePage = cp; }

 protected:
  void ReadTableDirectory(std::uint32_t base, bool cmapDemanded);
  void LoadTables(std::uint32_t* codePage, TToUnicodeMaps* pair);
  void SyncSubsetWidths(IGlyphManager& map);

 private:
  std::uint32_t m_CodePage{2};
  std::unique_ptr<ICFFProgram> m_CFF;
  // The program's own hmtx advances (font units), kept apart from the
  // metrics the glyph map may change when widths are prescribed.
  std::vector<std::uint16_t> m_OwnAdvances;
};

} // namespace DRV_FONT

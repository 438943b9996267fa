#pragma once

// Glyph outlines of the fonts a page shows, read from their embedded font
// programs (or an installed substitute for a font without one) and kept
// per font and glyph. The engine keeps one store per document, so that a
// font program is decrypted and parsed once however many pages show it:
// each page begins with BeginPage, which checks that every kept font
// still reads the same program and keeps the store within its budget.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "tarvoni/fonts/pdf_system_fonts.h"
#include "tarvoni/render/glyph_source.h"

namespace DOCDRV {
class CErrLog;
}

namespace Tarvoni {

class CPDFAnsiFontBase;
class CPDFFontFile;
class CPDFType0;

// Finds the host font that stands in for an imported font without program
// (the engine binds it as the font's alternate font): its file, or nothing
// when the font keeps the standard font chosen for it at import or has no
// substitute.
using TSubstituteFinder = std::function<TSystemFontFile(DRV_FONT::IFont& font)>;

class CFontGlyphStore : public CGlyphSource {
 public:
  // Without a finder, fonts without program are drawn only with the
  // standard fonts' substitutes.
  explicit CFontGlyphStore(DOCDRV::CErrLog* log, TSubstituteFinder substitutes = nullptr);
  ~CFontGlyphStore() override;
  CFontGlyphStore(const CFontGlyphStore&) = delete;
  CFontGlyphStore& operator=(const CFontGlyphStore&) = delete;

  bool Outline(DRV_FONT::IFont* font, const std::uint8_t* code, std::uint32_t length,
               const DRV_FONT::CGlyphOutline*& outline, double& unitsPerEm) override;

  // Whether the program the font carries lacks the glyph of the code: the
  // code finds no glyph or the program's .notdef. False for fonts without
  // program of their own, Type 3 fonts and fonts the engine made.
  bool LacksGlyph(DRV_FONT::IFont* font, const std::uint8_t* code, std::uint32_t length);
  // A simple font whose embedded TrueType program has no cmap table: the
  // glyph of each code by NoCmapCodeGlyph (-1 for none), the glyphs a
  // conversion writes into the cmap table it gives the program; false
  // for any other font. LacksGlyph judges such fonts by the same glyphs.
  bool NoCmapCodeGlyphs(DRV_FONT::IFont* font, std::int32_t (&glyphs)[256]);

  // Called before a page is drawn with the store: fonts are checked again
  // on their next use (a font whose program was replaced is read again),
  // and a store past its budget starts empty. Outlines handed out before
  // may be gone afterwards.
  void BeginPage();
  // Estimated memory of the programs and outlines kept.
  std::size_t Bytes() const noexcept { return m_Bytes; }
  std::size_t FontCount() const noexcept { return m_Fonts.size(); }
  // How many times a font's program (or substitute) was read.
  std::uint64_t FontsRead() const noexcept { return m_FontsRead; }
  // Called whenever kept glyphs of a font are dropped for a program read
  // again, or the whole store is emptied: whatever was derived from them
  // and keyed by font and code must go too.
  void SetOnGlyphsDropped(std::function<void()> dropped) { m_OnDropped = std::move(dropped); }
  // Programs and outlines beyond this estimate are dropped at the next page.
  static constexpr std::size_t kMaxBytes = std::size_t(48) << 20;
  // A font whose reader keeps its program out of sight counts this much.
  static constexpr std::size_t kReaderBytes = std::size_t(256) << 10;

  struct TFontEntry;

 private:
  // The program glyph of the code at the start of the bytes; false when
  // the font gives it none.
  bool GlyphOfCode(DRV_FONT::IFont* font, TFontEntry& entry, const std::uint8_t* code, std::uint32_t length,
                   std::uint32_t& glyph);
  TFontEntry* Entry(DRV_FONT::IFont* font);
  // Reads the font's program into a new entry.
  TFontEntry* LoadEntry(DRV_FONT::IFont* font);
  // Whether a kept entry still stands for what the font reads now.
  bool StillValid(DRV_FONT::IFont* font, const TFontEntry& e) const;
  void Clear() noexcept;
  // Reads the font's embedded program into the entry; false when it is
  // damaged or of no kind the renderer reads (the entry is then dropped).
  bool LoadEmbeddedProgram(DRV_FONT::IFont* font, CPDFFontFile& file, TFontEntry& e);
  // The program glyph of a code of a simple font; -1 when it has none.
  std::int32_t SimpleGlyph(DRV_FONT::IFont* font, TFontEntry& entry, std::uint8_t code);
  // An installed program that stands in for an imported simple font
  // without one (by the standard font chosen for it at import).
  void LoadSubstitute(DRV_FONT::IFont* font, TFontEntry& e);
  // The host font the finder gives for an imported composite font without
  // program (TrueType, or OpenType with CFF outlines); its glyphs are found
  // by the codes' Unicode values, or by CID in a CID-keyed program of the
  // font's own character collection.
  void LoadCIDSubstitute(CPDFType0& font, TFontEntry& e);
  // The host font the finder gives for a simple font without program;
  // false when there is none or it cannot be read.
  bool LoadAltFont(DRV_FONT::IFont& font, TFontEntry& e);
  // Reads an installed TrueType program into the entry, its glyphs found
  // through its Unicode cmap; false when it cannot be read.
  bool LoadInstalledTrueType(const TSystemFontFile& file, TFontEntry& e);
  // Reads an installed Type 1 program, or the CFF outlines of an OpenType
  // file, into the entry; its glyphs are found by name. False when it
  // cannot be read.
  bool LoadInstalledType1(const TSystemFontFile& file, bool symbolic, TFontEntry& e);
  bool LoadInstalledCFF(const TSystemFontFile& file, TFontEntry& e);
  // Reads an installed OpenType font with CFF outlines (a face of a
  // collection too) into the entry, with its Unicode cmap; false when it
  // cannot be read.
  bool LoadInstalledOpenType(const TSystemFontFile& file, TFontEntry& e);

  DOCDRV::CErrLog* m_Log;
  TSubstituteFinder m_Substitutes;
  std::map<const DRV_FONT::IFont*, std::unique_ptr<TFontEntry>> m_Fonts;
  // The page being drawn; an entry checked on an earlier page is checked again.
  std::uint64_t m_Page = 1;
  std::function<void()> m_OnDropped;
  std::size_t m_Bytes = 0;
  std::uint64_t m_FontsRead = 0;
};

} // namespace Tarvoni

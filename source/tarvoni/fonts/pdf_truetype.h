#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarvoni/fonts/pdf_font_base.h"
#include "tarvoni/fonts/pdf_imported_codes.h"

namespace Tarvoni {

// A TrueType font loaded for new text from a host font, a font file, a
// member of a collection or a memory buffer: a simple font with one-byte
// codes (/Subtype /TrueType), or for Unicode and CJK code pages a Type 0 font
// with a /CIDFontType2 descendant whose CIDs are the glyphs of the subset.
// Every glyph that text uses is registered with the program's subset.
class CPDFTrueType : public CPDFFontBase {
 public:
  CPDFTrueType(std::int32_t handle, CPDF* document);
  ~CPDFTrueType() override;

  std::int32_t LoadForCodePage(std::int32_t loadType, std::uint32_t dataOffset, std::int32_t collectionIndex,
                               bool embed, std::int32_t codePage) override;

  std::int32_t LoadWithCMap(std::int32_t loadType, std::uint32_t dataOffset, std::int32_t collectionIndex, bool embed,
                            DRV_FONT::TToUnicodeMaps* pair, std::int32_t cmapHandle) override;

  // New text in the simple font of an imported page, merged into that
  // font: takes over the imported font's codes (code to Unicode from its
  // encoding, widths in 1/1000 em for the codes first..last). Text is then
  // written with those codes, the glyphs of every imported code stay in the
  // subset beside those of new text, and the font is written as a symbolic
  // font (codes reach glyphs through a (3,0) cmap, the ToUnicode map carries
  // the characters), so the imported codes keep their glyphs whatever
  // encoding they came with. False, the font unchanged, when the program
  // cannot serve them: not embedded, no Unicode cmap, or the space is not
  // code 32.
  bool BindImportedCodes(const std::uint16_t (&unicodes)[256], const float* widths, std::uint32_t first,
                         std::uint32_t last);

  // The text the imported font's ToUnicode map gives codes whose encoding
  // says another character (by code, empty for the others), after
  // BindImportedCodes: the written map keeps it, and new text leaves those
  // codes to the imported content, taking free codes for its characters.
  void KeepImportedText(std::vector<std::u16string> text);

  using TImportedCID = Tarvoni::TImportedCID;

  // New text in the /CIDFontType2 font of an imported page (Identity-H),
  // merged into that font: every CID the imported font shows keeps its
  // glyph and width, new characters add their glyphs under CIDs no
  // imported CID uses, and one Type 0 font with a CIDToGIDMap serves both.
  // False, the font unchanged, when the program cannot serve: not embedded
  // or not loaded as a CID font.
  bool BindImportedCIDs(const std::vector<TImportedCID>& cids, std::uint16_t width0);

  // IFont
  std::uint32_t WriteUnicodeCode(DOCDRV::CStream& out, std::uint32_t unicode) override;
  std::uint32_t WriteUnicodeGlyph(DOCDRV::CStream& out, std::uint32_t unicode) override;
  std::uint32_t UnicodeToCode(std::uint32_t unicode) override;
  // An 8-bit code that must show with a given width (1/1000 em), for a
  // simple font that stands in for another: the code's glyph takes that
  // width. 1 when the code has a glyph, -1 when it shows the missing glyph.
  // A glyph narrowed by more than 150 marks the font (or, with flags bit
  // value 2, throws "Glyph metrics of alternate font are not compatible!").
  std::int32_t AddCodeWithWidth(const std::uint8_t* code, std::uint32_t length, std::uint32_t width,
                                std::uint32_t flags) override;
  std::int32_t GetFontFileSubtype() const override {
    return IsCIDFont() ? DRV_FONT::ffsCIDFontType2 : DRV_FONT::ffsNoSubtype;
  }
  std::int32_t GetFontType() const override { return IsCIDFont() ? DRV_FONT::ftType0 : DRV_FONT::ftTrueType; }
  void WriteFontObject(IObjectWriter& pdf, DOCDRV::CStream& out) override;

 protected:
  std::uint16_t SubsetGlyphFor(std::uint16_t glyph) override;

 private:
  void AddDefaultGlyphs(bool cid);
  // Writes the CID of a character in a font bound to imported CIDs, adding
  // its glyph on first use; returns its width.
  std::uint32_t WriteImportedCID(DOCDRV::CStream& out, std::uint32_t unicode);
  // The subset id of a source glyph, registering it on first use.
  std::uint16_t SubsetGlyph(std::uint16_t glyph);
  // A code no record and no kept text uses, given to a character of new
  // text; -1 when none is left.
  std::int32_t FreeCodeFor(std::uint32_t unicode);

  bool m_ImportedCodes = false;  // codes are an imported font's (BindImportedCodes)
  bool m_ImportedCIDs = false;   // CIDs are an imported font's (BindImportedCIDs)
  std::uint32_t m_NextFreeCID = 0;  // the next CID no record uses (BindImportedCIDs)
  std::vector<bool> m_OpenWidths;   // by CID: the imported font left the width to its default
};

} // namespace Tarvoni

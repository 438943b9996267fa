#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "font/drv_opentype.h"
#include "tarvoni/fonts/pdf_font_base.h"
#include "tarvoni/fonts/pdf_imported_codes.h"

namespace DRV_FONT {
class CCFF;
}

namespace Tarvoni {

class CPDFFontDescriptor;

// A font for new text made from an OpenType font with CFF outlines. The
// sfnt tables give names, metrics and the character map; glyphs enter the
// CFF program's subset as text uses them, and the document embeds the bare
// CFF subset (/FontFile3): a simple /Type1 font with one-byte codes and an
// encoding of glyph names for 8-bit Western code pages, otherwise a Type 0
// font whose codes are the glyphs' positions in the subset (the CIDs of the
// CID-keyed subset, /CIDFontType0).
class CPDFOpenType : public CPDFFontBase {
 public:
  CPDFOpenType(std::int32_t handle, CPDF* document);
  ~CPDFOpenType() override;

  std::int32_t LoadForCodePage(std::int32_t loadType, std::uint32_t dataOffset, std::int32_t collectionIndex,
                               bool embed, std::int32_t codePage) override;
  // A CID font for text encoded by a CMap; the pair is not owned.
  std::int32_t LoadWithCMap(std::int32_t loadType, std::uint32_t dataOffset, std::int32_t collectionIndex, bool embed,
                            DRV_FONT::TToUnicodeMaps* pair, std::int32_t cmapHandle) override;

  // New text in the simple font of an imported page whose program is this
  // one (bare CFF data, or an OpenType font with CFF outlines), merged into
  // that font: the imported codes keep their glyphs (by the glyph names of
  // /Differences, else by the program's own encoding when the font names
  // none, else by their characters), widths and characters, new
  // text takes further codes of the imported encoding, and the written
  // /Differences name the glyph of every code. False when the program
  // cannot serve (not embedded, CID-keyed, the space not code 32, or a
  // charstring of an imported glyph unreadable):
  // the font is then left unused.
  bool BindImportedCodes(const TImportedCodes& codes);
  // New text in the /CIDFontType0 font of an imported page (Identity-H),
  // merged into that font: every CID of the program keeps its glyph, width
  // and character, and the subset is written with the imported CIDs (new
  // text reaches the program's glyphs through their CIDs). False when the
  // program cannot serve (not embedded, not loaded as a CID font, or a
  // charstring unreadable): the font is then left unused.
  bool BindImportedCIDs(const std::vector<TImportedCID>& cids, std::uint16_t width0);
  // Writes `program`, the imported font's program that this font was made
  // from, back as it came in place of a subset, under the imported name
  // `name`: for a font bound to the imported CIDs, whose glyphs all keep
  // the program's own CIDs.
  void KeepProgramWhole(std::vector<std::uint8_t> program, const std::string& name);
  // A font made from an imported program takes the imported descriptor's
  // metrics that its program lacks: without an OS/2 table the fixed pitch
  // (set only), weight and x-height, without a post table the italic angle.
  void ApplyDescriptorMetrics(const CPDFFontDescriptor& descriptor, bool programHasOS2, bool programHasPost) noexcept;

  // CBaseObject
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;

  // IFont
  std::int32_t GetFontFileSubtype() const override {
    return IsCIDFont() ? DRV_FONT::ffsCIDFontType0C : DRV_FONT::ffsType1C;
  }
  std::int32_t GetFontType() const override { return IsCIDFont() ? DRV_FONT::ftType0 : DRV_FONT::ftType1; }
  void WriteFontObject(IObjectWriter& pdf, DOCDRV::CStream& out) override;
  // A code of a font this one stands in for, with the width that font
  // gives it: 1 once the code has a record, -1 when a Type 0 font is asked
  // or the code's record shows no glyph.
  std::int32_t AddCodeWithWidth(const std::uint8_t* code, std::uint32_t length, std::uint32_t width,
                                std::uint32_t flags) override;
  std::uint32_t UnicodeToCode(std::uint32_t unicode) override;
  std::uint32_t WriteUnicodeCode(DOCDRV::CStream& out, std::uint32_t unicode) override;
  std::uint32_t WriteUnicodeGlyph(DOCDRV::CStream& out, std::uint32_t unicode) override;

  DRV_FONT::COpenType* OpenTypeReader() const noexcept { return m_Reader.get(); }
  DRV_FONT::CCFF* CFFProgram() const noexcept { return m_CFF; }

 protected:
  std::uint16_t SubsetGlyphFor(std::uint16_t glyph) override;
  std::uint16_t GlyphOfCID(std::uint32_t cid, std::uint32_t unicode) override;
  void PrepareFontFile() override;
  void WriteFontFile(IObjectWriter& pdf, DOCDRV::CStream& out, bool cff) override;
  void WriteCharSet(DOCDRV::CStream& names) override;

 private:
  // The position of a program glyph in the subset, adding it on first use.
  std::uint16_t SubsetGlyph(std::uint16_t glyph, std::uint16_t code);
  void WriteEncoding(IObjectWriter& pdf, DOCDRV::CStream& out);
  // The glyph name of every code of a font bound to imported codes.
  std::vector<std::pair<std::uint16_t, std::string>> ImportedCodeNames() const;
  // Writes the CID of a character in a font bound to imported CIDs; returns
  // its width.
  std::uint32_t WriteImportedCID(DOCDRV::CStream& out, std::uint32_t unicode);
  // Whether glyph 0 of the program has a charstring that draws (longer
  // than a width and endchar).
  bool NotdefDrawsSomething() const;

  std::unique_ptr<DRV_FONT::COpenType> m_Reader;
  DRV_FONT::CCFF* m_CFF = nullptr;  // owned by the reader
  bool m_ImportedCodes = false;     // codes are an imported font's (BindImportedCodes)
  bool m_ImportedCIDs = false;      // CIDs are an imported font's (BindImportedCIDs)
  std::vector<std::uint8_t> m_WholeProgram;  // written in place of a subset (KeepProgramWhole)
  std::vector<bool> m_OpenWidths;   // by CID: the imported font left the width to its default
  std::vector<std::uint32_t> m_RecordOfGlyph;  // by program glyph: its record (BindImportedCIDs), 0 for none
};

} // namespace Tarvoni

#pragma once

#include <cstdint>
#include <memory>

#include "font/drv_opentype.h"
#include "tarvoni/fonts/pdf_font_base.h"

namespace DRV_FONT {
class CCFF;
}

namespace Tarvoni {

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

  // CBaseObject
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;

  // IFont
  std::int32_t GetFontFileSubtype() const override {
    return IsCIDFont() ? DRV_FONT::ffsCIDFontType0C : DRV_FONT::ffsType1C;
  }
  std::int32_t GetFontType() const override { return IsCIDFont() ? DRV_FONT::ftType0 : DRV_FONT::ftType1; }
  void WriteFontObject(IObjectWriter& pdf, DOCDRV::CStream& out) override;

  DRV_FONT::COpenType* OpenTypeReader() const noexcept { return m_Reader.get(); }
  DRV_FONT::CCFF* CFFProgram() const noexcept { return m_CFF; }

 protected:
  std::uint16_t SubsetGlyphFor(std::uint16_t glyph) override;
  std::uint16_t GlyphOfCID(std::uint32_t cid, std::uint32_t unicode) override;
  void PrepareFontFile() override;
  void WriteFontFile(IObjectWriter& pdf, DOCDRV::CStream& out, bool cff) override;

 private:
  // The position of a program glyph in the subset, adding it on first use.
  std::uint16_t SubsetGlyph(std::uint16_t glyph, std::uint16_t code);
  void WriteEncoding(IObjectWriter& pdf, DOCDRV::CStream& out);

  std::unique_ptr<DRV_FONT::COpenType> m_Reader;
  DRV_FONT::CCFF* m_CFF = nullptr;  // owned by the reader
};

} // namespace Tarvoni

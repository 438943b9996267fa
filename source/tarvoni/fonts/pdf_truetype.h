#pragma once

#include <cstdint>

#include "tarvoni/fonts/pdf_font_base.h"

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

  // IFont
  std::int32_t GetFontFileSubtype() const override {
    return IsCIDFont() ? DRV_FONT::ffsCIDFontType2 : DRV_FONT::ffsNoSubtype;
  }
  std::int32_t GetCollectionIndex() const override { return m_CollectionIndex; }
  std::int32_t GetFontType() const override { return IsCIDFont() ? DRV_FONT::ftType0 : DRV_FONT::ftTrueType; }
  void WriteFontObject(IObjectWriter& pdf, DOCDRV::CStream& out) override;

 protected:
  std::uint16_t SubsetGlyphFor(std::uint16_t glyph) override;

 private:
  void AddDefaultGlyphs(bool cid);
  // The subset id of a source glyph, registering it on first use.
  std::uint16_t SubsetGlyph(std::uint16_t glyph);

  std::int32_t m_CollectionIndex = 0;
};

} // namespace Tarvoni

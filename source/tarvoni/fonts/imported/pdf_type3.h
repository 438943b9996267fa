#pragma once

// Type 3 fonts of imported documents: glyphs are content streams drawn in
// a glyph space that the font matrix maps into text space, so widths and
// the bounding box go through the font matrix.

#include <cstdint>
#include <string>
#include <vector>

#include "tarvoni/document/pdf_key_node.h"
#include "tarvoni/fonts/imported/pdf_ansi_font_base.h"

namespace Tarvoni {

class CPDFType3 : public CPDFAnsiFontBase {
 public:
  CPDFType3(std::int32_t handle, CCMapFileList* cmaps) : CPDFAnsiFontBase(handle, DRV_FONT::fokType3, cmaps) {}

  double FontMatrix[6] = {1, 0, 0, 1, 0, 0};
  float FontBBox[4] = {0, 0, 0, 0};
  // Most glyph procedures read of one font.
  static constexpr std::size_t kMaxCharProcs = 4096;
  std::vector<std::string> ProcNames;  // keys of /CharProcs, with slash
  // The decoded procedure of each name (importer-owned; null: unreadable).
  std::vector<const std::vector<std::uint8_t>*> ProcData;

  // Widths in thousandths of text space: the glyph-space widths scaled by
  // the length of the font matrix's image of (1, 0).
  std::int32_t EnsureWidths() override;
  // The glyph-space width of a code (DefaultCodeWidth outside /Widths).
  float GetCharWidth(std::uint32_t code) const noexcept;
  // Stores a glyph-space width into /Widths; false outside the array.
  bool SetCharWidth(std::uint32_t code, float width) noexcept;
  // Whether /CharProcs has a procedure for the code's glyph name.
  bool FindCharProc(std::uint32_t code) const;
  // The index in ProcNames of the code's glyph procedure, or -1.
  std::int32_t CharProcIndex(std::uint32_t code) const;
  // The decoded glyph procedure of a code; null when there is none.
  const std::vector<std::uint8_t>* CharProcOf(std::uint32_t code) const;

  using CPDFAnsiFontBase::GetCharWidth;
  std::int32_t GetCharWidth(const std::uint8_t* code, std::uint32_t length, std::uint32_t flags,
                            std::uint32_t& width) override;
  std::int32_t AddCodeWithWidth(const std::uint8_t*, std::uint32_t, std::uint32_t, std::uint32_t) override {
    return 1;
  }
  void GetFontBBox(double hScalePercent, DRV_FONT::TFontRect& rect) const override;
  // Glyph procedures need no font for new text to be made: a Type 3 font
  // is ready for editing as it is.
  void LoadForEditing() override {}
  std::int32_t GetFontFileSubtype() const override { return DRV_FONT::ffsNoSubtype; }
  std::int32_t GetFontType() const override { return DRV_FONT::ftType3; }
  // A Type 3 font has no /BaseFont: its /Name (without slash) names it;
  // null without one.
  const char* GetBaseFontName() const override;
  std::uint32_t GetBaseFontNameLength() const override;
  // The descriptor's FontName, else the /Name.
  const char* GetDescriptorFontName() const override;
  // The glyph procedures are the font's program, carried in the file.
  bool HasFontFile() const override { return true; }
  // PDF/A files get an empty /Resources where the dictionary has none.
  // Every glyph procedure is written, also where rewritten content no
  // longer shows its glyph: forms, annotation appearances and pages that
  // are not rewritten may still show it, and a dropped procedure would
  // lose their glyphs.
  void WriteFontObject(IObjectWriter& pdf, DOCDRV::CStream& out) override;

 private:
  CPDFKeyStore m_AddedKeys;  // entries added to the document copy
};

} // namespace Tarvoni

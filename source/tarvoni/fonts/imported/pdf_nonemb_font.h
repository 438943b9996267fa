#pragma once

// The metrics of an imported simple font whose program is not embedded:
// taken from its descriptor, its /Widths and its encoding. Everything that
// needs a font program is refused.

#include <cstdint>

#include "tarvoni/fonts/pdf_ifont.h"

namespace Tarvoni {

class CPDFEncoding;
class CPDFFontDescriptor;

class CPDFNonEmbFont : public DRV_FONT::IFont {
 public:
  // fontType: ftTrueType or ftType1.
  CPDFNonEmbFont(std::int32_t handle, std::int32_t fontType) : DRV_FONT::IFont(handle, DRV_FONT::fokNonEmbFont), m_FontType(fontType) {}

  void SetMetricsFromDescriptor(const CPDFFontDescriptor& descriptor);
  // Fills CodeToUnicode from the encoding (null: the font's standard
  // encoding) and its /Differences.
  void SetEncodingFor(const CPDFEncoding* encoding, std::int32_t fontType, bool symbolic);
  // Takes the 256 widths of the imported font and its code range.
  void TakeWidths(const float* widths, std::uint16_t firstChar, std::uint16_t lastChar);
  // Makes the standard-font glyph map over CodeToUnicode and the 256
  // widths its glyph map (glyphs are the codes): glyph tests and widths by
  // character go through it. A code 32 that is the space gives the space
  // code and width, and the missing width.
  void InstallGlyphMap(const float* widths);

  // IFont
  void LoadForEditing() override;
  void CloseFontFile() override {}
  void UseFullEncoding() override;
  std::int32_t CompleteEncoding() override;
  std::int32_t InitSpaceWidth() override;
  std::int32_t GetCharWidth(const std::uint8_t* code, std::uint32_t length, std::uint32_t flags,
                            std::uint32_t& width) override;
  bool HasNameKey(std::int32_t, std::uint32_t) const override { return false; }
  const char* GetBaseFontName() const override { return nullptr; }
  std::uint32_t GetBaseFontNameLength() const override { return 0; }
  CPDFFontDescriptor* GetFontDescriptor() const override { return nullptr; }
  std::int32_t GetFontFileSubtype() const override { return DRV_FONT::ffsNoSubtype; }
  const char* GetDescriptorFontName() const override { return nullptr; }
  std::int32_t GetFontType() const override { return m_FontType; }
  std::uint32_t GetDescriptorFlags() const override { return 0; }
  const char* GetPostScriptName() const override { return nullptr; }
  bool IsFontFileOpen() const override { return false; }
  void SetEncoding(CPDFEncoding* encoding, bool symbolic) override { SetEncodingFor(encoding, m_FontType, symbolic); }
  bool OpenFontFile() override { return false; }
  void ResetRenderState() override {}
  void WriteFontObject(IObjectWriter& pdf, DOCDRV::CStream& out) override;

 private:
  std::int32_t m_FontType;
};

} // namespace Tarvoni

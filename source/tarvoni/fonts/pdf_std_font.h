#pragma once

#include <cstdint>
#include <memory>

#include "font/drv_glyph_manager.h"
#include "tarvoni/document/pdf_encoding.h"
#include "tarvoni/fonts/pdf_ifont.h"

namespace Tarvoni {

class CPDF;
class CStdFontType3;
class IObjectWriter;

// Load modes of CPDFStdFont::LoadStdMetrics.
enum TStdFontLoadMode : std::int32_t {
  slmPageFont = 0,     // text on pages: a random "FT" resource name
  slmFieldFont = 1,    // form fields: the fixed form resource name, full encoding at once
  slmMetricsOnly = 6,  // metrics of an imported font without program: no names, no extra records
};

// The descriptor flags of standard font index (0 to 13): fixed pitch for
// Courier, italic for a slanted font, force-bold above weight 500, and
// symbolic or nonsymbolic by its encoding. 0 for another index.
std::uint32_t StdFontDescriptorFlags(std::int32_t index, bool symbolicEncoding) noexcept;

// One of the 14 standard fonts used in a document. Its metrics and widths
// are built in; its dictionary names the font without a program.
class CPDFStdFont : public DRV_FONT::IFont {
 public:
  // pdf: the owning engine object (its document keeps the shared encoding);
  // may be null for a font that is only measured.
  CPDFStdFont(std::int32_t handle, CPDF* pdf);
  ~CPDFStdFont() override;

  // Fills the font from the tables of standard font index (0 to 13) for a
  // code page (cp1252, cpSymbol, cpUnicode, Mac Roman, Adobe standard or
  // PDFDoc). 0 or a negative error code; a refused code page changes nothing.
  std::int32_t LoadStdMetrics(std::int32_t mode, std::int32_t index, std::uint32_t style,
                              std::int32_t codePage);
  // An imported encoding (not owned), attached before loading: its
  // /Differences then decide the characters of the codes.
  void AttachEncoding(CPDFEncoding* encoding) noexcept { m_Encoding = encoding; }
  // Takes over the /Widths of an imported font dictionary (font units).
  void SetWidths(std::uint32_t firstCode, const float* widths, std::uint32_t count);
  // Family by which a host font replacing this font is searched.
  const char* GetHostFamilyName() const noexcept;
  // Keeps the font out of the searches of the document's fonts (or lets it
  // back in): a search for its replacement must not find the font itself.
  void SetExcludedFromSearch(bool on) noexcept { SetFlag(DRV_FONT::ffExcludedFromReuse, on); }
  // Writes the font from now on as a Type 3 font whose glyph procedures
  // draw its outlines, so that its glyphs are embedded; text keeps its
  // codes and widths. 0 (also when converted before) or a negative error
  // code, the font then unchanged.
  std::int32_t ConvertToType3();
  bool IsConvertedToType3() const noexcept { return m_Type3 != nullptr; }

  std::uint16_t GlyphCount() const noexcept { return m_GlyphCount; }
  const std::uint16_t* GlyphWidths() const noexcept { return m_GlyphWidths; }
  const DRV_FONT::TGlyph* CodeGlyphs() const noexcept { return m_CodeGlyphs; }

  // CBaseObject
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;

  // IFont
  void LoadForEditing() override;
  void CloseFontFile() override {}
  void UseFullEncoding() override;
  std::int32_t CompleteEncoding() override { return 0; }
  std::int32_t InitSpaceWidth() override;
  bool HasNameKey(std::int32_t variant, std::uint32_t key) const override {
    return variant >= 0 && variant < 4 && m_NameKeys[variant] == key;
  }
  const char* GetBaseFontName() const override { return m_FontName; }
  std::uint32_t GetBaseFontNameLength() const override;
  CPDFFontDescriptor* GetFontDescriptor() const override { return nullptr; }
  std::int32_t GetFontFileSubtype() const override { return DRV_FONT::ffsNoSubtype; }
  const char* GetDescriptorFontName() const override { return m_FontName; }
  std::int32_t GetFontType() const override { return DRV_FONT::ftType1; }
  bool HasFontFile() const override { return false; }
  bool IsStandardFont() const override { return true; }
  CPDFEncoding* GetEncoding() const override { return m_Encoding; }
  std::uint32_t GetDescriptorFlags() const override { return m_DescriptorFlags; }
  const char* GetPostScriptName() const override { return m_FontName; }
  std::int32_t GetStdFontIndex() const override { return m_StdIndex; }
  bool IsFontFileOpen() const override { return false; }
  bool LoadMetricsFont() override { return true; }
  // The encoding of a standard font is fixed: throws the unknown-error code.
  void SetEncoding(CPDFEncoding* encoding, bool symbolic) override;
  bool OpenFontFile() override { return true; }
  void ResetRenderState() override {}
  void WriteFontObject(IObjectWriter& pdf, DOCDRV::CStream& out) override;
  std::int32_t GetKerning(std::uint16_t leftCode, std::uint16_t rightCode) const override;
  // An 8-bit code of a font this one stands in for, shown at the width that
  // font gives it (1/1000 em): the code's glyph takes the width, written in
  // /Widths, so the text keeps its layout. 1 when the code has a glyph, -1
  // when it shows the missing glyph.
  std::int32_t AddCodeWithWidth(const std::uint8_t* code, std::uint32_t length, std::uint32_t width,
                                std::uint32_t flags) override;

 private:
  // Glyph records of the 256 codes and the glyph map built from them.
  void BuildGlyphMap();
  // The records of code 0 and of the space that every loaded font starts with.
  void AddBaseRecords();
  void ApplyDifferences();
  std::uint16_t GlyphOfUnicode(std::uint32_t unicode) const noexcept;
  CPDFEncoding* SharedStdEncoding();

  CPDF* m_Document;
  CPDFEncoding* m_Encoding = nullptr;           // imported or shared (not owned)
  std::unique_ptr<CPDFEncoding> m_OwnEncoding;  // stand-in when there is no document
  std::uint32_t m_NameKeys[4] = {};
  const std::uint16_t* m_GlyphUnicodes = nullptr;  // sorted Unicode values of the glyph set
  DRV_FONT::TGlyph m_CodeGlyphs[256] = {};         // by Unicode after loading
  std::uint16_t m_GlyphWidths[256] = {};
  std::uint16_t m_GlyphCount = 0;
  std::uint32_t m_DescriptorFlags = 0;
  const char* m_FontName = nullptr;  // constant table text
  std::int32_t m_StdIndex = -1;
  const char* const* m_GlyphNames = nullptr;
  std::unique_ptr<CStdFontType3> m_Type3;  // the font's written form once converted
};

// The catalogue of the 14 standard fonts: enumeration and the search by
// family, full name, PostScript name or name key.
class CPDFStdFntHdlr {
 public:
  // Called per font with (user value, family name as UTF-16, FontName, base
  // style); a non-zero result stops the enumeration.
  using TEnumCallback = std::int32_t (*)(void* data, const std::uint16_t* family,
                                         const char* fontName, std::uint32_t style);
  // Name kinds of the searches.
  enum TNameKind : std::int32_t { nkFamily = 0, nkPostScript = 1, nkFullName = 2 };

  // The index at which the callback stopped, 14 when it never did.
  std::int32_t EnumFonts(void* data, TEnumCallback callback) const;
  std::int32_t FindFontA(const char* name, std::uint32_t style, std::int32_t codePage,
                         std::int32_t kind) const;
  std::int32_t FindFontW(const std::uint16_t* name, std::uint32_t style, std::int32_t codePage,
                         std::int32_t kind) const;
  std::int32_t FindFontByKey(std::int32_t variant, std::uint32_t key, std::uint32_t style,
                             std::int32_t codePage, std::int32_t kind) const;
  bool IsEnabled() const noexcept { return m_Enabled; }
  void SetEnabled(bool on) noexcept { m_Enabled = on; }

 private:
  template <class Match>
  std::int32_t Find(Match match, std::uint32_t style, std::int32_t codePage,
                    std::int32_t kind) const;

  bool m_Enabled = true;
};

}  // namespace Tarvoni

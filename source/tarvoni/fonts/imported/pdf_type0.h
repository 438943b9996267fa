#pragma once

// Composite (Type 0) fonts of imported documents: byte strings are decoded
// into CIDs through the encoding CMap, measured with the descendant's CID
// widths and mapped to Unicode through the ToUnicode stream or the
// CID-to-Unicode CMap of the descendant's character collection.

#include <cstdint>
#include <string>
#include <vector>

#include "tarvoni/fonts/imported/pdf_cid_font_base.h"
#include "tarvoni/fonts/imported/pdf_imported_font_copy.h"
#include "tarvoni/fonts/imported/pdf_unicode_maps.h"
#include "tarvoni/fonts/pdf_ifont.h"

namespace DOCDRV {
class CErrLog;
class CStreamObj;
}

namespace Tarvoni {

class CPDFType0 : public DRV_FONT::IFont {
 public:
  // Flag bits set by the importer for /ToUnicode given as a name.
  static constexpr std::uint32_t kToUnicodeIdentityH = 0x400000;
  static constexpr std::uint32_t kToUnicodeIdentityV = 0x800000;

  CPDFType0(std::int32_t handle, CCMapFileList* cmaps) : DRV_FONT::IFont(handle, DRV_FONT::fokType0), m_CMapFiles(cmaps) {
    SetImported();
  }

  std::string BaseFont;                 // with slash
  CPDFCIDFontBase* Descendant = nullptr;  // importer-owned
  const CPDFCMap* EncodingCMap = nullptr;  // importer-owned
  std::string EncodingName;             // with slash; empty when the encoding is a stream
  const std::vector<std::uint8_t>* ToUnicode = nullptr;  // importer-owned
  std::int32_t WMode = 0;
  DOCDRV::CErrLog* Log = nullptr;  // where refusals are reported (may be null)

  // Records /ToUnicode given as the name /Identity-H or /Identity-V.
  void SetToUnicodeName(bool vertical) noexcept { m_Flags2 |= vertical ? kToUnicodeIdentityV : kToUnicodeIdentityH; }
  // Sets up the CMap pair on first use; 0 or an error code.
  std::int32_t LoadMaps();
  const TToUnicodeMaps& CMaps() const noexcept { return m_CMaps; }
  // Folds a further ToUnicode stream into the font's Unicode map.
  std::int32_t MergeToUnicode(const std::vector<std::uint8_t>& other);
  // Folds the ToUnicode stream of an equal font (same descendant, same
  // encoding) into this font's: when no code gets different text from the
  // two, the font's map becomes the merged one, written from
  // MergedToUnicode(), and the result is true. Maps that disagree leave
  // the font as it was (false): the text either font shows would change.
  bool FoldToUnicode(CPDFType0& other);
  const std::vector<std::uint8_t>& MergedToUnicode() const noexcept { return m_MergedToUnicode; }
  // The stream the merged map is written in, once made (document-owned).
  DOCDRV::CStreamObj* MergedToUnicodeStream = nullptr;
  // Takes the ToUnicode stream of an equal font this one stands in for
  // (when it has none itself): the maps load again with it.
  void TakeToUnicode(const std::vector<std::uint8_t>* stream) noexcept {
    ToUnicode = stream;
    m_CMaps.Free();
  }
  // The width of a CID in glyph units.
  float WidthOf(std::uint32_t cid) const noexcept { return Descendant ? Descendant->WidthOf(cid) : 0.0f; }

  // IFont
  void LoadForEditing() override;
  void CloseFontFile() override {}
  void UseFullEncoding() override;
  std::int32_t CompleteEncoding() override;
  std::int32_t InitSpaceWidth() override;
  std::int32_t GetCharWidth(const std::uint8_t* code, std::uint32_t length, std::uint32_t flags,
                            std::uint32_t& width) override;
  bool HasNameKey(std::int32_t, std::uint32_t) const override { return false; }
  const char* GetBaseFontName() const override { return BaseFont.size() > 1 ? BaseFont.c_str() + 1 : ""; }
  std::uint32_t GetBaseFontNameLength() const override {
    return BaseFont.size() > 1 ? static_cast<std::uint32_t>(BaseFont.size() - 1) : 0;
  }
  double GetAscent() const override;
  double GetDescent() const override;
  double GetCapHeight() const override;
  double GetDefaultWidth() const override { return Descendant ? Descendant->DefWidth : 1000.0; }
  double GetDefaultVertAdvance() const override { return Descendant ? Descendant->DefW1Y : -1000.0; }
  CPDFFontDescriptor* GetFontDescriptor() const override { return Descendant ? Descendant->Descriptor : nullptr; }
  std::int32_t GetFontFileSubtype() const override { return Descendant ? Descendant->FileSubtype : 9; }
  const char* GetDescriptorFontName() const override;
  std::int32_t GetFontType() const override { return DRV_FONT::ftType0; }
  bool HasFontFile() const override;
  bool HasStandardCodePage() const override { return false; }
  bool IsExcludedFromReuse() const override { return true; }
  std::uint32_t GetDescriptorFlags() const override;
  const char* GetPostScriptName() const override { return nullptr; }
  double GetCodeStringWidth(const std::uint8_t* codes, std::uint32_t length, double charSpacing, double wordSpacing,
                            double hScale) const override;
  std::int32_t GetWritingMode() const override { return WMode; }
  // Writes vertically when the encoding CMap (Identity-V, a -V CMap or an
  // embedded one with /WMode 1) says so: set by the import from the CMap's
  // name and again when the maps load.
  bool IsVertical() const override { return WMode == 1; }
  // A predefined CMap named ...-V writes vertically, whether or not its
  // file can be read.
  bool NamedVertical() const noexcept;
  bool IsFontFileOpen() const override { return false; }
  bool IsCIDFont() const override { return true; }
  // The descendant's /CIDSystemInfo, when it has one.
  bool GetCIDSystemInfo(const char*& registry, const char*& ordering, std::int32_t& supplement) const override;
  // Whether the font can serve form fields: its CMaps load and its
  // encoding is a Unicode-based CMap of even code length. A refusal is
  // logged and disables the font.
  bool LoadMetricsFont() override;
  bool IsDisabled() const noexcept { return m_Disabled; }
  void SetEncoding(CPDFEncoding*, bool) override;
  bool OpenFontFile() override { return false; }
  std::int32_t FindUnsupportedCharA(const char* text, std::uint32_t length) override;
  std::int32_t FindUnsupportedCharW(const std::uint16_t* text, std::uint32_t length) override;
  double GetTextWidthA(const char* text, std::uint32_t length, double charSpacing, double wordSpacing,
                       double hScale) override;
  // Width of 16-bit codes (one unit each); the word spacing is added, before
  // scaling, for each code of the single unit 32.
  double GetTextWidthW(const std::uint16_t* text, std::uint32_t length, double charSpacing, double wordSpacing,
                       double hScale) override;
  std::int32_t MeasureChar(const std::uint8_t* code, std::uint32_t length, double& width, std::uint32_t& unicode,
                           std::uint32_t& used, std::uint32_t& characters, double charSpacing, double wordSpacing,
                           double hScale) override;
  std::int32_t MeasureText(const std::uint8_t* codes, std::uint32_t length, double& width,
                           std::vector<std::uint16_t>& unicode, bool& complete, double charSpacing,
                           double wordSpacing, double hScale) override;
  void ResetRenderState() override {}
  // Without a document copy the font has no written form: writing throws.
  void WriteFontObject(IObjectWriter& pdf, DOCDRV::CStream& out) override;
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  // The dictionary copy that stands for the font in a document.
  CImportedFontCopy& DocumentCopy() noexcept { return m_DocumentCopy; }

 private:
  CCMapFileList* m_CMapFiles;
  mutable TToUnicodeMaps m_CMaps;
  bool m_Disabled = false;
  CImportedFontCopy m_DocumentCopy;
  std::vector<std::uint8_t> m_MergedToUnicode;  // the ToUnicode program of folded maps
};

} // namespace Tarvoni

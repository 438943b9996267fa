#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "font/drv_type1.h"
#include "tarvoni/document/pdf_encoding.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/fonts/pdf_imported_codes.h"

namespace Tarvoni {

class CPDF;
struct CHostFont;

// A Type 1 font for new text: a simple font whose 8-bit codes reach the
// program's glyphs by glyph name (the codes of an imported font when new
// text is merged into it). The program is always embedded whole
// (Type 1 programs are not subset); the glyph records of the text decide
// /FirstChar, /LastChar, /Widths, the /Differences of a custom encoding and
// the ToUnicode map.
class CPDFType1 : public DRV_FONT::IFont {
 public:
  CPDFType1(std::int32_t handle, CPDF* document);
  ~CPDFType1() override;

  // Loading (0 or a negative engine error code). loadType: fltFullEncoding,
  // fltCompleteRange, fltImportedProgram or 0.
  std::int32_t LoadFromHostFont(std::int32_t loadType, const CHostFont& record, std::uint32_t style, bool embed,
                                std::int32_t codePage);
  // A program in memory (PFA, PFB or binary form); the bytes are copied.
  std::int32_t LoadFromBuffer(const std::uint8_t* data, std::uint32_t size, std::int32_t loadType,
                              std::uint32_t style, bool embed, std::int32_t codePage);

  // New text in the simple font of an imported page whose program is this
  // one, merged into that font: the imported codes keep their glyphs (by
  // the glyph names of /Differences, else of the program's own encoding
  // when the font names none, else by their characters), widths and
  // characters; new text takes further codes of the imported encoding;
  // the whole program is written with /Differences naming the glyph of
  // every code. False, the font unchanged, when the program cannot serve:
  // not embedded, or the space is not code 32. A program whose own
  // encoding is custom is reached by glyph names from then on.
  bool BindImportedCodes(const TImportedCodes& codes);
  // New text in the Type 0 font (Identity-H) of an imported page whose
  // /CIDFontType0 descendant holds this program, merged into that font:
  // a CID is the position of its glyph in the program, every CID keeps its
  // width and character, and the font is written in the same composite
  // form with the whole program. A glyph new text uses takes the width its
  // CID has in the imported font (its charstring is changed to agree).
  // False, the font unchanged, when the program cannot serve (not
  // embedded, or already bound to codes).
  bool BindImportedCIDs(const std::vector<TImportedCID>& cids, std::uint16_t width0);

  // The program stands for one an imported document embedded as a subset
  // (its name carries a subset tag): the descriptor lists the program's
  // glyph names under /CharSet.
  void ListGlyphNames() noexcept { m_ListGlyphNames = true; }

  DRV_FONT::CType1* Reader() const noexcept { return m_Reader.get(); }
  // The outline of the glyph a code shows, in 1/1000 em; 0 or an error code.
  std::int32_t GetCodeOutline(std::uint8_t code, DRV_FONT::CGlyphOutline& outline, double& advance);

  // CBaseObject
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;

  // IFont
  void LoadForEditing() override {}
  void CloseFontFile() override {}
  void UseFullEncoding() override;
  std::int32_t CompleteEncoding() override;
  std::int32_t InitSpaceWidth() override;
  // A code of a font this one stands in for, with the width that font
  // gives it: 1 once the code has a record, -1 when the program has no
  // glyph for it.
  std::int32_t AddCodeWithWidth(const std::uint8_t* code, std::uint32_t length, std::uint32_t width,
                                std::uint32_t flags) override;
  bool HasNameKey(std::int32_t variant, std::uint32_t key) const override {
    return variant >= 0 && variant < 4 && m_NameKeys[variant] == key;
  }
  const char* GetBaseFontName() const override { return m_PostScriptName.c_str(); }
  std::uint32_t GetBaseFontNameLength() const override { return static_cast<std::uint32_t>(m_PostScriptName.size()); }
  CPDFFontDescriptor* GetFontDescriptor() const override { return nullptr; }
  const DOCDRV::CString* GetFontFilePath() const override { return m_FontFilePath.IsEmpty() ? nullptr : &m_FontFilePath; }
  std::int32_t GetFontFileSubtype() const override { return DRV_FONT::ffsNoSubtype; }
  const char* GetDescriptorFontName() const override { return m_PostScriptName.c_str(); }
  std::int32_t GetFontType() const override { return m_ImportedCIDs ? DRV_FONT::ftType0 : DRV_FONT::ftType1; }
  bool IsCIDFont() const override { return m_ImportedCIDs; }
  std::uint32_t GetDescriptorFlags() const override { return m_DescriptorFlags; }
  const char* GetPostScriptName() const override { return m_PostScriptName.c_str(); }
  bool IsFontFileOpen() const override { return false; }
  bool OpenFontFile() override { return false; }
  std::int32_t SetFontFilePath(const char* path, std::uint32_t length) override {
    return m_FontFilePath.SetBytes(path, length) < 0 ? DOCDRV::E_OUT_OF_MEMORY : 0;
  }
  void SetEncoding(CPDFEncoding*, bool) override {}
  void ResetRenderState() override {}
  std::uint32_t UnicodeToCode(std::uint32_t unicode) override;
  std::uint32_t WriteUnicodeCode(DOCDRV::CStream& out, std::uint32_t unicode) override;
  // Reading back the two-byte codes (CIDs) of a font bound to imported
  // CIDs: their widths and characters from the glyph records.
  std::int32_t MeasureChar(const std::uint8_t* code, std::uint32_t length, double& width, std::uint32_t& unicode,
                           std::uint32_t& used, std::uint32_t& characters, double charSpacing, double wordSpacing,
                           double hScale) override;
  std::int32_t MeasureText(const std::uint8_t* codes, std::uint32_t length, double& width,
                           std::vector<std::uint16_t>& unicode, bool& complete, double charSpacing,
                           double wordSpacing, double hScale) override;
  void WriteFontObject(IObjectWriter& pdf, DOCDRV::CStream& out) override;

 private:
  std::int32_t Load(std::vector<std::uint8_t> data, std::int32_t loadType, std::uint32_t style, bool embed,
                    std::int32_t codePage);
  void InitGlyphRecords();
  void ComputeDescriptorFlags() noexcept;
  bool Embedded() const noexcept { return (m_Flags2 & DRV_FONT::ffEmbed) != 0; }
  // The Unicode value text extraction should see for a record's code.
  std::uint32_t UnicodeOfCode(std::uint16_t code, std::uint16_t glyph) const;
  // Whether a reader would take some code's character wrongly from the
  // font's encoding and glyph names alone.
  bool TextNeedsToUnicode() const;
  void WriteEncoding(IObjectWriter& pdf, DOCDRV::CStream& out);
  void WriteToUnicode(IObjectWriter& pdf, DOCDRV::CStream& out);
  void WriteDescriptor(IObjectWriter& pdf, DOCDRV::CStream& out);
  void WriteFontFile(IObjectWriter& pdf, DOCDRV::CStream& out);
  void WriteCharSet(IObjectWriter& pdf, DOCDRV::CStream& out);
  // The composite form of a font bound to imported CIDs.
  void WriteCIDFontObjects(IObjectWriter& pdf, DOCDRV::CStream& out);
  void WriteCIDToUnicode(IObjectWriter& pdf, DOCDRV::CStream& out);
  void WriteCIDSet(IObjectWriter& pdf, DOCDRV::CStream& out);
  CPDFEncoding* SharedFieldEncoding();

  std::unique_ptr<DRV_FONT::CType1> m_Reader;
  CPDF* m_Document;
  std::string m_PostScriptName;
  DOCDRV::CString m_FontFilePath;
  std::uint32_t m_NameKeys[4] = {};
  std::uint32_t m_DescriptorFlags = 0;
  std::int32_t m_DescriptorRef = 0, m_EncodingRef = 0, m_ToUnicodeRef = 0, m_FontFileRef = 0;
  std::string m_FamilyName;  // 8-bit, for the descriptor
  bool m_ImportedCodes = false;  // codes are an imported font's (BindImportedCodes)
  bool m_ImportedCIDs = false;   // CIDs are an imported font's (BindImportedCIDs)
  std::vector<bool> m_OpenWidths;  // by CID: the imported font left the width to its default
  std::int32_t m_CIDFontRef = 0, m_CIDSetRef = 0;
  bool m_ListGlyphNames = false;  // the descriptor has a /CharSet
  CPDFEncoding* m_FieldEncoding = nullptr;  // a field font's shared encoding (not owned)
  std::unique_ptr<CPDFEncoding> m_OwnEncoding;  // stand-in when there is no document
};

} // namespace Tarvoni

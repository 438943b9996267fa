#pragma once

// The common base of the simple (single-byte) fonts of imported documents.
// It keeps the imported dictionary values (BaseFont, Encoding, FirstChar,
// LastChar, Widths, FontDescriptor, Name, ToUnicode), measures and decodes
// text with them, and answers the metric queries from the descriptor.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarvoni/fonts/imported/pdf_imported_font_copy.h"
#include "tarvoni/fonts/imported/pdf_unicode_maps.h"
#include "tarvoni/fonts/pdf_ifont.h"

namespace Tarvoni {

class CCMapFileList;
class IHostFontFinder;
class CPDFEncoding;
class CPDFFontDescriptor;
class CPDFNonEmbFont;

// What the importer collects of a simple font dictionary before it makes
// the font. Encoding, descriptor and ToUnicode belong to the importer.
struct TSimpleFontRecord {
  std::string BaseFont;  // with its slash; empty when absent
  CPDFEncoding* Encoding = nullptr;
  std::uint16_t FirstChar = 0xFFFF;
  std::uint16_t LastChar = 0xFFFF;
  CPDFFontDescriptor* Descriptor = nullptr;
  std::string Name;  // /Name with its slash; empty when absent
  std::int32_t FontType = DRV_FONT::ftType1;
  const std::vector<std::uint8_t>* ToUnicode = nullptr;
  std::vector<float> Widths;
  bool HasWidths = false;
  // The character range or the widths were repaired on reading: a copy of
  // the font dictionary must take the repaired values over.
  bool RangeRepaired = false;
};

// State bits of the base-object part that these fonts use.
enum TAnsiFontState : std::uint32_t {
  afsHostFontBound = 4,
  afsSpaceWidthStale = 8,
  afsUnicodeBuilt = 16,
  afsSymbolic = 32,
  afsProgramEncoding = 64,
};

class CPDFAnsiFontBase : public DRV_FONT::IFont {
 public:
  CPDFAnsiFontBase(std::int32_t handle, std::int32_t kind, CCMapFileList* cmaps);
  ~CPDFAnsiFontBase() override;

  // Moves the record's values into the font and marks it imported.
  void TakeOver(TSimpleFontRecord& record);

  // Builds the 256-entry widths table from the imported widths; 0 or the
  // out-of-memory code.
  virtual std::int32_t EnsureWidths();
  // Builds CodeToUnicode from the encoding and its /Differences.
  void BuildUnicodeTable();
  // Makes the metrics font from the descriptor, the widths and the
  // encoding (ftTrueType or ftType1 code mapping).
  void CreateMetricsFont(std::int32_t fontType);

  const std::string& BaseFont() const noexcept { return m_BaseFont; }
  const std::vector<float>& ImportedWidths() const noexcept { return m_ImportedWidths; }
  float DefaultCodeWidth() const noexcept { return m_DefaultCodeWidth; }
  const TToUnicodeMaps& UnicodeMaps() const noexcept { return m_Maps; }
  bool HasToUnicode() const noexcept { return m_ToUnicode != nullptr; }
  // The Unicode values of one code as text extraction reads them (units
  // holds 32 values); 0 when the ToUnicode map cannot be loaded.
  std::uint32_t TextOfCode(std::uint8_t code, std::uint16_t* units);
  // The standard font that stands in for a font without program (-1: none).
  std::int32_t SubstituteIndex() const noexcept { return m_SubstituteIndex; }
  void SetSubstituteIndex(std::int32_t index) noexcept { m_SubstituteIndex = index; }
  // A font described by its name alone (no program, and no descriptor or
  // no widths of its own) is one of the standard fonts: its index (-1 for
  // any other font), whether its name is a standard name or an alias of
  // one (else the standard font is a guess), and the object number of its
  // /Encoding (0 for a name or a dictionary in place).
  struct TStandardName {
    std::int32_t Index = -1;
    bool ByName = false;
    std::uint32_t EncodingObj = 0;
  };
  const TStandardName& StandardName() const noexcept { return m_StandardName; }
  void SetStandardName(const TStandardName& name) noexcept { m_StandardName = name; }
  const std::vector<std::uint8_t>* ToUnicodeData() const noexcept { return m_ToUnicode; }
  // The host font that draws a font without program (owned by the
  // engine's substitute font list), or null.
  DRV_FONT::IFont* AltFont() const noexcept { return m_AltFont; }
  // Binds AltFont: the host font of the font's family and style (from its
  // name and descriptor), else the host family of a common PostScript
  // name. True when a host font is bound. The search order gives the font
  // kinds in the order they are tried (TrueType fonts look among TrueType
  // host fonts first, Type 1 fonts among Type 1 host fonts).
  bool LoadHostFont(IHostFontFinder& finder, std::uint32_t searchOrder);

  // IFont
  // Metric queries go to the metrics font once it is made. A font without
  // program makes it on the first glyph test or text measurement: its
  // glyph map (the codes, their characters and widths) answers them.
  bool LoadMetricsFont() override;
  std::int32_t FindUnsupportedCharA(const char* text, std::uint32_t length) override;
  std::int32_t FindUnsupportedCharW(const std::uint16_t* text, std::uint32_t length) override;
  double GetTextWidthA(const char* text, std::uint32_t length, double charSpacing, double wordSpacing,
                       double hScale) override;
  double GetTextWidthW(const std::uint16_t* text, std::uint32_t length, double charSpacing, double wordSpacing,
                       double hScale) override;
  double GetAscent() const override;
  double GetDescent() const override;
  double GetCapHeight() const override;
  double GetLineHeight() override;
  double GetLeading() const override;
  std::uint32_t GetStyle() const override;
  std::int32_t GetWeight() const override;
  bool IsFixedPitch() const override;
  bool IsSymbolic() const override;
  double GetItalicAngle() const override;
  std::int32_t GetXHeightUnits() const override;
  double GetDefaultWidth() const override;
  void LoadForEditing() override;
  void CheckNames() override;
  void CloseFontFile() override;
  std::int32_t MergeWidths(std::uint32_t firstCode, std::uint32_t lastCode, const float* widths) override;
  void UseFullEncoding() override;
  std::int32_t CompleteEncoding() override;
  std::int32_t InitSpaceWidth() override;
  std::int32_t GetCharWidth(const std::uint8_t* code, std::uint32_t length, std::uint32_t flags,
                            std::uint32_t& width) override;
  std::int32_t AddCodeWithWidth(const std::uint8_t* code, std::uint32_t length, std::uint32_t width,
                                std::uint32_t flags) override;
  bool HasNameKey(std::int32_t, std::uint32_t) const override { return false; }
  const char* GetBaseFontName() const override;
  std::uint32_t GetBaseFontNameLength() const override;
  void GetFontBBox(double hScalePercent, DRV_FONT::TFontRect& rect) const override;
  CPDFFontDescriptor* GetFontDescriptor() const override { return m_Descriptor; }
  const char* GetDescriptorFontName() const override;
  bool HasFontFile() const override;
  CPDFEncoding* GetEncoding() const override { return m_Encoding; }
  std::uint32_t GetDescriptorFlags() const override;
  const char* GetPostScriptName() const override { return nullptr; }
  bool IsFontFileOpen() const override;
  // The alternate host font draws when one is bound.
  DRV_FONT::IFont* GetRenderFont() override { return m_AltFont ? m_AltFont : this; }
  void SetEncoding(CPDFEncoding*, bool) override;
  bool OpenFontFile() override;
  void RefreshWidths() override;
  void SetFontSize(double size) override;
  void SetSizeValue(double size) override;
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
  // Whether the character range or the widths differ from the dictionary read.
  bool RangeRepaired() const noexcept { return m_RangeRepaired; }

 protected:
  // The Unicode values of one code: the ToUnicode map when present (0 and
  // U+FFFD fall back to the encoding), else the encoding. Returns the count.
  std::uint32_t CodeToUnicodeValues(std::uint8_t code, std::uint16_t* units);
  // Loads the ToUnicode pair on first use; errors are fatal only.
  std::int32_t EnsureMaps();
  bool IsSymbolicDescriptor() const noexcept;
  // The metrics font of a font without program (made on first use), or
  // null: fonts with a program and Type 3 fonts answer for themselves.
  DRV_FONT::IFont* ProgramlessMetrics();
  // The metrics font that measures text with the font's /Widths through
  // its encoding, as content strings are measured (made on first use), or
  // null for a Type 3 font.
  DRV_FONT::IFont* WidthsMetrics();
  // Fonts whose embedded program answers glyph tests: whether its glyph
  // map can be read (else the font answers as one whose glyphs are not
  // known), and whether it has the glyph a code shows.
  virtual bool ProgramGlyphsReadable() { return false; }
  virtual bool ProgramHasGlyphOfCode(std::uint8_t) { return false; }
  // The decoded program of the descriptor's font file into `out`; false
  // when there is none, it cannot be decoded or it is larger than maxSize.
  bool DecodeProgram(std::uint32_t maxSize, std::vector<std::uint8_t>& out) const;

  std::string m_BaseFont;
  CPDFEncoding* m_Encoding = nullptr;
  CPDFFontDescriptor* m_Descriptor = nullptr;
  std::string m_NameEntry;
  const std::vector<std::uint8_t>* m_ToUnicode = nullptr;
  std::vector<float> m_ImportedWidths;
  float m_DefaultCodeWidth = 0.0f;
  CCMapFileList* m_CMaps;
  TToUnicodeMaps m_Maps;
  std::int32_t m_SubstituteIndex = -1;
  TStandardName m_StandardName;
  DRV_FONT::IFont* m_AltFont = nullptr;
  // The metrics font is kept here: the imported font lives with its
  // importer, not in the document's font list.
  std::unique_ptr<CPDFNonEmbFont> m_OwnedMetricsFont;
  CImportedFontCopy m_DocumentCopy;
  bool m_RangeRepaired = false;
};

// Simple fonts by the kind of their program.
// A simple font whose program, if any, is a Type 1 program (/FontFile).
// Glyph tests go through the glyph map of its program (the glyphs by the
// values of their names, or, for a symbolic font without /Encoding, by the
// codes of the program's own encoding).
class CPDFType1Ansi : public CPDFAnsiFontBase {
 public:
  CPDFType1Ansi(std::int32_t handle, std::int32_t fontType, CCMapFileList* cmaps);
  ~CPDFType1Ansi() override;
  std::int32_t GetFontFileSubtype() const override { return DRV_FONT::ffsNoSubtype; }
  std::int32_t GetFontType() const override { return m_FontType; }
  // The program's glyph of a code (its .notdef when it has none); -1 when
  // the program is missing or cannot be read.
  std::int32_t ProgramGlyphOfCode(std::uint8_t code);
  // The glyph map of the program, read on first use; null when the program
  // is missing or cannot be read.
  DRV_FONT::IGlyphManager* ProgramGlyphs();

 protected:
  bool ProgramGlyphsReadable() override { return ProgramGlyphs() != nullptr; }
  bool ProgramHasGlyphOfCode(std::uint8_t code) override;

 private:
  struct TProgram;
  std::int32_t m_FontType;  // ftType1 or ftMMType1
  std::unique_ptr<TProgram> m_Program;
  bool m_ProgramRead = false;
};

// A simple font whose program is CFF data (/FontFile3 /Type1C, or the
// "CFF " table of an OpenType program). Glyph tests go through the glyph
// map of its program (the glyphs by the values of their names, or the
// program's own encoding).
class CPDFType1C : public CPDFAnsiFontBase {
 public:
  CPDFType1C(std::int32_t handle, CCMapFileList* cmaps);
  ~CPDFType1C() override;
  std::int32_t GetFontFileSubtype() const override { return DRV_FONT::ffsType1C; }
  std::int32_t GetFontType() const override { return DRV_FONT::ftType1; }
  // A font without /Widths (a required entry) measures its codes with the
  // advances of the program's glyphs, as the program draws them.
  void RefreshWidths() override;
  // The program's glyph of a code (0, its .notdef, when it has none); -1
  // when the program cannot be read.
  std::int32_t ProgramGlyphOfCode(std::uint8_t code);
  // The glyph map of the program, read on first use; null when the program
  // is missing or cannot be read.
  DRV_FONT::IGlyphManager* ProgramGlyphs();

 protected:
  bool ProgramGlyphsReadable() override { return ProgramGlyphs() != nullptr; }
  bool ProgramHasGlyphOfCode(std::uint8_t code) override { return ProgramGlyphOfCode(code) > 0; }
  CPDFType1C(std::int32_t handle, std::int32_t kind, CCMapFileList* cmaps);

 private:
  struct TProgram;
  std::unique_ptr<TProgram> m_Program;
  bool m_ProgramRead = false;
};

// A Type 1 font whose program is OpenType data (/FontFile3 /OpenType):
// with CFF outlines, its glyphs are found as those of bare CFF data. It
// reports its program as OpenType with CFF outlines.
class CPDFOpenTypeAnsi : public CPDFType1C {
 public:
  CPDFOpenTypeAnsi(std::int32_t handle, CCMapFileList* cmaps)
      : CPDFType1C(handle, DRV_FONT::fokOpenTypeAnsi, cmaps) {}
  std::int32_t GetFontFileSubtype() const override { return DRV_FONT::ffsOpenTypeC; }
  std::int32_t GetFontType() const override { return DRV_FONT::ftType1; }
};

// A simple TrueType font (/FontFile2, or an OpenType program). Glyph tests
// go through the cmap table of its program, looked up as the renderer
// draws the codes; an OpenType program with CFF outlines answers through
// the glyph map of its CFF table, as a Type 1 font holding one does.
class CPDFTrueTypeAnsi : public CPDFAnsiFontBase {
 public:
  // format: ffsOpenType for OpenType data in a TrueType dictionary, else
  // ffsNoSubtype.
  CPDFTrueTypeAnsi(std::int32_t handle, std::int32_t format, CCMapFileList* cmaps);
  ~CPDFTrueTypeAnsi() override;
  std::int32_t GetFontFileSubtype() const override { return m_Format; }
  std::int32_t GetFontType() const override { return DRV_FONT::ftTrueType; }
  // The program's glyph of a code (0 when it has none); -1 when the
  // program is missing, has no cmap table or cannot be read.
  std::int32_t ProgramGlyphOfCode(std::uint8_t code);

 protected:
  bool ProgramGlyphsReadable() override { return ReadProgram(); }
  bool ProgramHasGlyphOfCode(std::uint8_t code) override;

 private:
  struct TProgram;
  // Reads the program on first use; false when it is missing or cannot be
  // read.
  bool ReadProgram();
  std::int32_t m_Format;
  std::unique_ptr<TProgram> m_Program;
  bool m_ProgramRead = false;
};

// The host family and style word that stand in for a common PostScript
// font name (ASCII case ignored); false when the name is not in the table.
bool GetPSNameSubstitute(const char* name, const char*& family, std::uint32_t& style) noexcept;

} // namespace Tarvoni

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "font/drv_font_errors.h"
#include "font/drv_glyph_manager.h"
#include "font/drv_opentype.h"
#include "font/drv_raster_font.h"

namespace DRV_FONT {

class CFontOutput;
class CFontStream;
class CType2CharString;
class IGlyphOutlineSink;

// Error codes of the CFF reader, its charstring interpreter and its writer.
constexpr std::int32_t E_CFF_STACK_OVERFLOW = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 304);      // "Stack overflow!"
constexpr std::int32_t E_CFF_STACK_UNDERFLOW = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 305);     // "Stack underflow!"
constexpr std::int32_t E_CFF_UNKNOWN_OPERATOR = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 378);    // "Charstring contains unknown CFF operators!"
constexpr std::int32_t E_CFF_TOO_MANY_SUBR_CALLS = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 379); // "Too many nested subr calls in charstring!"
constexpr std::int32_t E_CFF_UNKNOWN_CHARSTRING = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 380);  // "Unknown charstring format!"
constexpr std::int32_t E_CFF_MISSING_GLYPH = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 309);      // "Missing glyph!"
constexpr std::int32_t E_CFF_NOT_IMPLEMENTED = DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 1108);  // "This function is not implemented!"

// Bias of a subroutine INDEX with count entries, as Type 2 charstrings
// define it.
std::int32_t CFFSubrBias(std::uint32_t count) noexcept;

// A width in 1/1000 em as font units: the smallest value that converts
// back to it when there is one, else the value just below the first one
// that passes it (at most nine steps from the plain conversion).
std::int16_t CFFWidthInUnits(std::int32_t width, std::uint16_t unitsPerEm) noexcept;
// Where the width operand of a charstring without subroutine calls ends:
// 0 when it has none, -1 when the charstring cannot be read that far.
std::int32_t CFFWidthOperandEnd(const std::uint8_t* program, std::uint32_t size) noexcept;

// One INDEX of the program: where its element data starts and the offsets
// (count + 1 of them, 1-based as in the file). Empty when absent.
struct TCFFIndex {
  std::uint32_t DataPos{0};
  std::vector<std::uint32_t> Offsets;
  std::uint8_t OffSize{0};
  std::uint32_t Count() const noexcept { return Offsets.empty() ? 0 : static_cast<std::uint32_t>(Offsets.size() - 1); }
};

// One DICT entry as read: the operator (12 b is 256 + b), the decoded
// operands and the operand bytes, so that entries the writer does not
// change are copied exactly.
struct TCFFDictEntry {
  std::uint16_t Op{0};
  std::vector<double> Values;
  std::string Raw;
};

// The values of a Private DICT as read: delta arrays held as absolute
// values, BlueScale and ExpansionFactor times 1000 in 16.16. The subset
// writer writes the DICT again from these values.
struct TCFFPrivateDict {
  std::vector<std::int32_t> BlueValues, OtherBlues, FamilyBlues, FamilyOtherBlues, StemSnapH, StemSnapV;
  std::int64_t BlueScale1000{2596864};        // 0.039625
  std::int32_t BlueShift{7};
  std::int32_t BlueFuzz{1};
  std::int32_t StdHW{0};
  std::int32_t StdVW{0};
  bool ForceBold{false};
  std::int32_t LanguageGroup{0};
  std::int64_t ExpansionFactor1000{3932160};  // 0.06
  std::int32_t InitialRandomSeed{0};
  std::int32_t DefaultWidthX{0};
  std::int32_t NominalWidthX{0};
  bool HasSubrs{false};
  std::int32_t KnownOperators{0};  // every recognised operator read
};

// The values of a Top DICT or of one Font DICT of the FDArray, with its
// Private DICT and local subroutines.
struct TCFFFontDict {
  std::vector<TCFFDictEntry> Entries;  // in file order
  std::uint32_t Charset{0};
  std::uint32_t CharStrings{0};
  std::uint32_t Encoding{0};
  std::uint32_t FDArray{0};
  std::uint32_t FDSelect{0};
  std::uint32_t PrivateSize{0};
  std::uint32_t PrivateOffset{0};
  std::int32_t CharstringType{2};
  std::uint16_t Registry{0xFFFF};
  std::uint16_t Ordering{0xFFFF};
  std::int32_t Supplement{0};
  std::int32_t FontBBox[4]{0, 0, 0, 0};
  double FontMatrix[6]{0.001, 0, 0, 0.001, 0, 0};
  bool HasFontMatrix{false};
  // The matrix times 1000 in 16.16, as units per em are derived from it;
  // a matrix whose scale passes 1.0 is brought back to em units first.
  std::int64_t Matrix1000[6]{65536, 0, 0, 65536, 0, 0};
  bool MatrixRescaled{false};
  std::uint16_t UnitsPerEm{1000};
  bool IsIdentityMatrix() const noexcept {
    return Matrix1000[0] == 65536 && Matrix1000[1] == 0 && Matrix1000[2] == 0 && Matrix1000[3] == 65536 &&
           Matrix1000[4] == 0 && Matrix1000[5] == 0;
  }
  std::int32_t ItalicAngle{0};
  bool FixedPitch{false};
  std::int32_t UnderlinePosition{-100};
  std::int32_t UnderlineThickness{50};
  // Private DICT.
  std::vector<TCFFDictEntry> Private;
  TCFFPrivateDict PrivateValues;
  std::int32_t Subrs{0};
  std::int32_t DefaultWidthX{0};
  std::int32_t NominalWidthX{0};
  std::int32_t StdVW{0};
  TCFFIndex LocalSubrs;
  std::int32_t LocalBias{107};
};

// The character collection of a CID-keyed program, as its Top DICT starts.
struct TCFFROS {
  std::string Registry;
  std::string Ordering;
  std::uint32_t Key{0};  // CRC-32 (variant 2) of Registry and then Ordering
  std::int32_t Supplement{0};
};

// One glyph of the subset: its source glyph, the code the caller gave, its
// font DICT and width, and its charstring copied with subroutines inlined.
struct TCFFSubsetGlyph {
  std::uint16_t Glyph{0};
  std::uint16_t Code{0};
  std::uint16_t SID{0};
  std::uint8_t FD{0};
  std::int32_t Width{0};  // font units
  std::uint32_t Offset{0};
  std::uint32_t Size{0};
};

// Reader of Compact Font Format programs (name-keyed and CID-keyed): the
// bare programs embedded in PDF files and the CFF table of OpenType fonts.
// It reads the header, the INDEXes, the Top and Private DICTs, charset,
// encoding, FDArray and FDSelect; serves glyph widths and outlines through
// the Type 2 charstring interpreter; and writes subsets with only the glyphs
// used, every subroutine call inlined. Every read is bounded by the program
// data; damage throws a CDrvException with an engine error code.
class CCFF : public IRasterFont, public ICFFProgram {
 public:
  // stream: the program's bytes (must outlive the reader); output: where
  // subsets are written (may be set later).
  CCFF(CFontStream* stream, CFontOutput* output, std::uint32_t position = 0);
  ~CCFF() override;

  void SetOutput(CFontOutput* output) noexcept { m_Output = output; }

  // The quick look of the font lists: reads the header and the INDEXes up
  // to the strings, and the start of the first Top DICT. found is set when
  // that DICT begins with exactly three operands and the ROS operator.
  // Returns 0 or the engine error code of damaged data; never throws.
  std::int32_t ReadROS(TCFFROS& ros, bool& found) noexcept;

  // IRasterFont: the value of a glyph name (the glyph index for a font
  // with its own encoding; else its Unicode value, or 0xF000 | glyph for
  // names without one); the own-encoding flag as the symbolic flag.
  std::uint32_t GetUnicode(const char* glyphName) override;
  bool IsSymbolic() override { return m_BuiltInEncoding; }

  // ICFFProgram
  void SetProgramPosition(std::uint32_t position) override { m_Position = position; }
  void ReadFont() override;
  std::uint16_t UnitsPerEm() const override { return m_UnitsPerEm; }
  bool HasBuiltInEncoding() const override { return m_BuiltInEncoding; }
  bool IsCIDKeyed() const override { return m_Top.Registry != 0xFFFF; }
  void AddGlyph(std::uint16_t& glyph, std::uint16_t code, bool asGlyphId) override;
  // flags: bit 1 keeps the callers' codes as the CIDs of CID output.
  void WriteSubset(const char* fontName, bool cidOutput, std::uint8_t flags) override;

  // Glyphs.
  std::uint16_t GlyphCount() const noexcept { return m_GlyphCount; }
  // The program's glyph map (the caller owns it; it must not outlive the
  // reader): by the built-in encoding when the program has one, else by the
  // glyphs' values (GetUnicode of their names) in segment form. 0 or an
  // engine error code.
  std::int32_t CreateGlyphMap(std::unique_ptr<IGlyphManager>& map);
  std::uint16_t CIDToGID(std::uint32_t cid) const noexcept;
  std::uint8_t GetFDIndex(std::uint16_t glyph) const noexcept;
  // Advance width in 1/1000 em.
  std::int32_t GetGlyphWidth(std::uint16_t glyph);
  // Walks the glyph's outline into the sink in font units; returns its
  // advance width. A glyph whose font dict is missing draws nothing and is
  // reported in the log (when one is given).
  std::int32_t LoadGlyphOutline(std::uint16_t glyph, IGlyphOutlineSink& sink, DOCDRV::CErrLog* log = nullptr);
  // Glyph name of a name-keyed font (empty for CID-keyed fonts).
  std::string GlyphName(std::uint16_t glyph) const;
  // Glyph whose charset SID is sid; 0 when none.
  std::uint16_t GlyphOfSID(std::uint16_t sid) const noexcept;
  // Glyph of a code of the built-in or standard encoding.
  std::uint16_t CodeToGlyph(std::uint8_t code) const noexcept { return m_CodeToGlyph[code]; }
  const std::string& FontName() const noexcept { return m_FontName; }
  std::string GetString(std::uint16_t sid) const;
  const TCFFFontDict& TopDict() const noexcept { return m_Top; }
  std::uint32_t FDCount() const noexcept { return static_cast<std::uint32_t>(m_FDs.size()); }

  // Subset: position of a source glyph in the subset (of a CID-keyed
  // font, of the glyph of a CID), -1 when absent; a CID past the font's
  // CIDs gives the missing-glyph code. A font of one glyph has it at 0.
  // ClearSubset starts the subset afresh (a font that takes over another
  // font's glyph numbering drops what loading put in).
  void ClearSubset() noexcept;
  std::int32_t GetSubsetIndex(std::uint16_t glyph) const noexcept;
  const std::vector<TCFFSubsetGlyph>& SubsetGlyphs() const noexcept { return m_Subset; }
  // Subset glyph width in 1/1000 em.
  std::int32_t SubsetWidth(std::uint32_t index) const noexcept override;
  std::uint16_t SubsetSourceGlyph(std::uint32_t index) const noexcept override;
  // Gives a subset glyph a new advance width (1/1000 em) by rewriting its
  // copied charstring; false when the charstring's width cannot be found.
  bool SetGlyphWidth(std::uint32_t index, std::int32_t width) override;

  // Access for the charstring interpreter.
  const std::uint8_t* Data() const noexcept { return m_Data; }
  std::uint32_t DataSize() const noexcept { return m_Size; }
  const TCFFIndex& GlobalSubrs() const noexcept { return m_GlobalSubrs; }
  const TCFFIndex& CharStringsIndex() const noexcept { return m_CharStrings; }
  std::int32_t GlobalBias() const noexcept { return m_GlobalBias; }
  // Bounds of an INDEX element; throws when the INDEX is damaged there.
  void ElementRange(const TCFFIndex& index, std::uint32_t element, const std::uint8_t*& start,
                    const std::uint8_t*& end) const;
  const TCFFFontDict& FontDictOf(std::uint16_t glyph) const;
  // Units per em a glyph's program is drawn in: those of its font dict,
  // or of the top DICT when the font dict's matrix is the identity.
  std::uint16_t UnitsPerEmOf(const TCFFFontDict& dict) const noexcept;

 private:
  void ReadIndex(std::uint32_t pos, TCFFIndex& index, bool required, std::uint32_t* endPos);
  void ParseDict(const std::uint8_t* p, const std::uint8_t* end, std::vector<TCFFDictEntry>& entries);
  void ReadFontDict(const std::uint8_t* p, const std::uint8_t* end, TCFFFontDict& dict);
  void ReadCharset();
  void ReadEncoding();
  void ReadFDArray();
  void Need(std::uint64_t pos, std::uint64_t n) const;
  std::uint16_t U16(std::uint32_t pos) const;
  std::uint8_t U8(std::uint32_t pos) const;
  CType2CharString& Interpreter(const TCFFFontDict& dict);

  CFontStream* m_Stream;
  CFontOutput* m_Output;
  std::uint32_t m_Position;
  const std::uint8_t* m_Data{nullptr};
  std::uint32_t m_Size{0};
  std::uint16_t m_UnitsPerEm{1000};
  bool m_BuiltInEncoding{false};
  std::uint8_t m_Major{1}, m_Minor{0};
  std::string m_FontName;
  TCFFIndex m_Names, m_TopDicts, m_Strings, m_GlobalSubrs, m_CharStrings;
  std::int32_t m_GlobalBias{107};
  TCFFFontDict m_Top;
  std::vector<TCFFFontDict> m_FDs;
  std::uint16_t m_GlyphCount{0};
  std::vector<std::uint16_t> m_Charset;    // glyph → SID (or CID)
  std::vector<std::uint32_t> m_SIDOrder;   // SID << 16 | glyph, sorted
  std::vector<std::uint16_t> m_CIDToGlyph;  // CID-keyed fonts
  std::uint8_t m_FDSelectFormat{0};
  std::vector<std::uint8_t> m_FDSelect;
  std::uint16_t m_CodeToGlyph[256] = {};
  std::unique_ptr<CType2CharString> m_Type2;
  std::vector<TCFFSubsetGlyph> m_Subset;
  std::vector<std::int32_t> m_SubsetOfGlyph;  // glyph → subset index or -1
  std::vector<std::uint8_t> m_Programs;       // copied charstrings of the subset
  bool m_AddingComponents{false};
  std::vector<TGlyph> m_MapRecords;  // of CreateGlyphMap, by Unicode
};

} // namespace DRV_FONT

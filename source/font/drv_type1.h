#pragma once

// Type 1 font programs: PFA (hexadecimal eexec section), PFB (segmented) and
// the embedded form of PDF font files (/Length1, /Length2). The program is
// held in one buffer whose eexec section, charstrings and subroutines are
// decrypted in place; glyphs and subroutines are offsets into it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "font/drv_font_errors.h"
#include "font/drv_font_metrics.h"
#include "font/drv_glyph_outline.h"
#include "font/drv_raster_font.h"

namespace DOCDRV {
class CErrLog;
}

namespace DRV_FONT {

class IGlyphManager;

// Codes of the Type 1 reader besides "Error reading font!".
constexpr std::int32_t E_CANNOT_OPEN_FONT_FILE = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 211);  // "Cannot open font file!"
constexpr std::int32_t E_MULTIPLE_MASTER = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 214);  // "Multiple Master fonts are not supported!"
constexpr std::int32_t E_STACK_OVERFLOW = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 304);   // "Stack overflow!"
constexpr std::int32_t E_STACK_UNDERFLOW = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 305);  // "Stack underflow!"
constexpr std::int32_t E_INVALID_ENCODING = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 306);  // "Font contains an invalid or damaged encoding!"

// One glyph of the CharStrings dictionary.
struct T1Glyph {
  std::string Name;
  std::uint32_t Offset{0};  // charstring bytes after the lenIV prefix
  std::uint32_t Length{0};  // without the prefix
  std::int16_t Top{0};      // highest y of the outline (measuring pass)
  // As hsbw or sbw give them, in font units: a font with a large em (a
  // small /FontMatrix) has advances beyond 16 bits.
  std::int32_t AdvanceX{0};
  std::int32_t AdvanceY{0};
  std::int32_t SideBearingX{0};
  std::int32_t SideBearingY{0};
  std::uint16_t Index{0};
  std::uint16_t Unicode{0};
};

// One entry of the Subrs array.
struct T1Subr {
  std::uint32_t Offset{0};
  std::uint32_t Length{0};
};

// What the clear text of a font file says about the font: the values the
// host font list files it by.
struct TType1Names {
  std::string PostScriptName;
  std::vector<std::string> FamilyNames;  // first one primary, no duplicates
  std::vector<std::string> FullNames;
  bool FixedPitch{false};
  std::uint32_t Style{0};    // engine style word: bit 0 italic, weight in bits 20-29
  std::uint32_t Length1{0};  // clear text up to and including "eexec" and the end of its line
  std::uint32_t Length2{0};  // the eexec section without the trailer
};

// Metrics of one glyph answered with its outline.
struct TGlyphMetrics {
  float AdvanceX{0};
  float AdvanceY{0};
  float OriginX{0};
  float OriginY{0};
  std::int16_t Lsb{0};
  std::int16_t Tsb{0};
  std::uint8_t HaveBBox{0};
  std::int16_t BBox[4]{0, 0, 0, 0};
};

// Encoding kinds of a program.
enum TType1Encoding : std::int32_t {
  t1eCustom = -1,
  t1eExpert = 0,
  t1eISOLatin1 = 1,
  t1eStandard = 2,
};

class CType1 : public IRasterFont {
 public:
  static constexpr int kMaxDepth = 10;      // nested subroutine and seac levels
  static constexpr int kStackSize = 32;     // operand stack; 31 operands may wait
  // Numbers and operators one glyph may execute, its subroutines and seac
  // parts included: ten levels of subroutines that each call the next one
  // many times would otherwise take years. No real glyph comes close.
  static constexpr std::uint32_t kMaxGlyphOperations = 1u << 18;
  static constexpr std::uint32_t kMaxProgramSize = 64u << 20;
  // What the charstring runs return at a subroutine's return (not an error).
  static constexpr std::int32_t kReturn = -1;

  CType1() = default;
  ~CType1() override;

  // ------------------------------------------------------------ loading
  // Takes a program; a PFB file's segments are joined so that the buffer
  // holds the clear text followed by the binary eexec section.
  void SetBuffer(std::vector<std::uint8_t> data);
  // The held program (a PFB file's segments joined).
  const std::vector<std::uint8_t>& Buffer() const noexcept { return m_Buf; }
  // Reads a font file into the buffer: 0, "Cannot open font file!" or
  // "Error reading font!".
  std::int32_t LoadFromFile(const char* path);
  // Parses the clear text of the held program for the host font list and
  // finds the lengths of its two parts, counted from the header's "%!"
  // (bytes before it are no part of the program); 0 or an error code.
  std::int32_t ReadFontNames(TType1Names& names);
  // Locates both parts and parses the private part (glyphs, subroutines)
  // and measures every glyph; 0 or an error code.
  std::int32_t SplitSections(std::uint32_t length1, std::uint32_t length2);
  // Reads the clear-text keys (encoding, bounding box, matrix, ...).
  std::int32_t ReadFontInfo(TFontMetrics& metrics);
  // Creates the glyph map (the caller owns it); 0 or an error code.
  std::int32_t CreateGlyphMap(std::unique_ptr<IGlyphManager>& map, bool symbolic);
  // Completes the metrics after ReadFontInfo and CreateGlyphMap.
  void GetFontMetrics(TFontMetrics& metrics);
  // The whole sequence for a font file or a memory copy of one.
  std::int32_t Open(std::vector<std::uint8_t> data, TType1Names& names, TFontMetrics& metrics,
                    std::unique_ptr<IGlyphManager>& map, bool symbolic);
  // The program of a PDF font file stream with its /Length1 and /Length2;
  // throws DOCDRV::CDrvException. A wrong /Length1 is corrected and logged.
  void LoadEmbedded(DOCDRV::CErrLog* log, const std::uint8_t* data, std::uint32_t size, std::uint32_t length1,
                    std::uint32_t length2, TFontMetrics& metrics, std::unique_ptr<IGlyphManager>& map,
                    bool symbolic);

  // ------------------------------------------------------------ glyphs
  std::uint16_t GlyphCount() const noexcept { return static_cast<std::uint16_t>(m_Glyphs.size()); }
  const T1Glyph& Glyph(std::uint32_t index) const noexcept { return m_Glyphs[index]; }
  std::uint16_t SubrCount() const noexcept { return static_cast<std::uint16_t>(m_Subrs.size()); }
  // Index of the glyph with that name, or -1.
  std::int32_t FindGlyph(const char* name) const noexcept;
  // Appends the glyph's outline and fills its metrics (advance and side
  // bearings in 1/1000 em); 0 or an error code (the metrics are zeroed
  // then). Problems are also noted in the log. The outline is in units of
  // an em of UnitsPerEm(): the /FontMatrix applied (an oblique, rotated or
  // mirrored matrix shapes the glyph) and scaled by the units per em, so
  // that an upright matrix gives the charstring's own coordinates.
  std::int32_t LoadGlyphOutline(DOCDRV::CErrLog* log, std::uint32_t glyph, TGlyphMetrics& metrics,
                                CGlyphOutline& outline);
  // The code of a glyph name in the font's encoding, else glyph | 0xF000,
  // else -1.
  std::int32_t FindCode(const char* name) const noexcept;
  // Codes of the built-in encoding to glyph values (FindCode); codes outside
  // the encoded range map to themselves.
  void GetCodeToGlyphMap(std::uint16_t table[256]) const noexcept;
  // The glyph name a code of the font's own encoding names, or null.
  const char* EncodingName(std::uint32_t code) const noexcept;

  // IRasterFont
  std::uint32_t GetUnicode(const char* glyphName) override;
  bool IsSymbolic() override { return m_EncodingKind == t1eCustom; }

  // ------------------------------------------------------------ writing
  // The program for a font file stream: the clear text (Length1 bytes) and
  // the encrypted binary part (Length2 bytes), without the trailer. The
  // reader keeps its decrypted state.
  std::int32_t WriteProgram(std::vector<std::uint8_t>& out, std::uint32_t& length1, std::uint32_t& length2) const;
  // "/name" for every glyph but .notdef, for a descriptor's /CharSet.
  std::string WriteCharSet() const;

  // Rewrites the glyph's advance (1/1000 em) inside its charstring; false
  // when the number's form cannot hold the new width.
  bool SetGlyphWidth(std::uint32_t glyph, std::uint16_t width);

  // ------------------------------------------------------------ font information
  std::int32_t EncodingKind() const noexcept { return m_EncodingKind; }
  std::uint16_t UnitsPerEm() const noexcept { return m_UnitsPerEm; }
  const double* FontMatrix() const noexcept { return m_FontMatrix; }
  double ItalicAngle() const noexcept { return m_ItalicAngle; }
  bool IsDingbats() const noexcept { return (m_Flags & kDingbats) != 0; }
  void SetDingbats() noexcept { m_Flags |= kDingbats; }
  std::int32_t LenIV() const noexcept { return m_LenIV; }
  std::uint32_t Length1() const noexcept { return m_Length1; }
  std::uint32_t Length2() const noexcept { return m_Length2; }
  const std::string& FontName() const noexcept { return m_FontName; }

  // ------------------------------------------------------------ parse helpers
  // Unsigned decimal, or base#digits with a base of 2 to 36.
  static bool ParseCount(const std::uint8_t*& p, const std::uint8_t* end, std::uint32_t& value) noexcept;
  // A PostScript real or integer with optional fraction and exponent.
  static bool ParseNumber(const std::uint8_t*& p, const std::uint8_t* end, double& value) noexcept;
  // The two ciphers of the format (r = 55665 for eexec, 4330 for charstrings).
  static void Decrypt(std::uint8_t* data, std::size_t size, std::uint16_t r) noexcept;
  static void Encrypt(std::uint8_t* data, std::size_t size, std::uint16_t r) noexcept;

 private:
  static constexpr std::uint32_t kValidBBox = 1;
  static constexpr std::uint32_t kDingbats = 2;

  // A run of the charstring interpreter, and of the width pass.
  struct TRun;
  struct TWidthOperand;
  struct TWidthRun;
  std::int32_t RewriteWidth(TWidthRun& run, std::uint32_t offset, std::uint32_t length);
  std::int32_t EncodeWidth(TWidthRun& run, const TWidthOperand& operand, std::uint32_t charStart,
                           std::uint32_t charEnd);
  std::int32_t ParsePrivate(std::uint32_t start, std::uint32_t end, bool measure);
  // Reads a Subrs array into the table, or over it when keep is false.
  std::int32_t ParseSubrs(const std::uint8_t*& p, const std::uint8_t* end, bool keep);
  std::int32_t ParseCharStrings(const std::uint8_t*& p, const std::uint8_t* end);
  std::int32_t ParseEncoding(const std::uint8_t*& p, const std::uint8_t* end, bool store, TFontMetrics* metrics);
  std::int32_t WalkClearText(std::uint32_t start, std::uint32_t end, TFontMetrics& metrics, bool embedded);
  // The clear text after the header line, and where the "%!" is.
  std::int32_t FindHeader(std::uint32_t& textStart, std::uint32_t* header = nullptr) const noexcept;
  // Where the eexec section begins after the keyword ending at keywordEnd;
  // hint is a split the caller was given (0: none).
  std::uint32_t EexecSectionStart(std::uint32_t keywordEnd, std::uint32_t hint) const noexcept;
  std::int32_t MeasureGlyphs();
  // Each glyph's advance from its hsbw or sbw alone, failures left at 0.
  void ReadAdvances();
  std::int32_t RunCharString(TRun& run, std::uint32_t offset, std::uint32_t length, std::int32_t x, std::int32_t y);
  std::int32_t RunSeac(TRun& run, std::int32_t asb, std::int32_t adx, std::int32_t ady, std::int32_t bchar,
                       std::int32_t achar);
  void ComputeUnitsPerEm() noexcept;
  void SetOutlineMatrix(TRun& run) const noexcept;

  std::vector<std::uint8_t> m_Buf;
  std::vector<T1Glyph> m_Glyphs;
  std::vector<T1Subr> m_Subrs;
  // Every charstring and subroutine decrypted in place (lenIV prefix
  // included), to be encrypted again when the program is written.
  std::vector<T1Subr> m_CipherRanges;
  std::uint32_t m_PfbBinaryStart{0};  // where a PFB file's binary segment began
  std::uint32_t m_SubrsEnd{0};        // where the Subrs array read into the table ended
  std::vector<std::string> m_Encoding;  // 256 names when the font has its own encoding
  std::int32_t m_EncodingKind{t1eCustom};
  std::uint8_t m_FirstCode{0};
  std::uint8_t m_LastCode{0};
  std::uint32_t m_Flags{0};
  bool m_SymbolicMap{false};
  std::int32_t m_LenIV{4};
  std::uint32_t m_Length1{0};
  std::uint32_t m_Length2{0};
  std::uint32_t m_ClearStart{0};   // the clear text begins at the header's "%!"
  std::uint32_t m_ClearLength{0};  // clear text written back (CR LF folded)
  std::uint32_t m_BinaryStart{0};
  std::uint32_t m_DictStart{0};
  std::uint32_t m_DictEnd{0};
  bool m_HaveDict{false};
  double m_FontMatrix[6]{0.001, 0, 0, 0.001, 0, 0};
  std::uint16_t m_UnitsPerEm{1000};
  std::int16_t m_BBox[4]{0, 0, 0, 0};  // computed by the measuring pass
  double m_ItalicAngle{0};
  std::int32_t m_Weight{0};
  std::string m_FontName;
  int m_Depth{0};
};

} // namespace DRV_FONT

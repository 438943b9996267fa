#pragma once

// PDF fonts: the font interface, the font manager, the standard fonts,
// TrueType fonts for new text, descriptors, code pages, the CMap catalogue
// and the host font list with its matching. Font programs themselves are
// read by the font library (source/font).
//
// The font interface shared by every PDF font object of a document: the
// fonts loaded for new text, the fonts of imported documents and the 14
// standard fonts. It carries the state text output, measurement and the font
// manager share (size and scale, code page and code-to-Unicode table,
// widths, glyph records, metrics, style, flags, missing characters) and
// implements the conversion of text into codes and its measurement once for
// all font classes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "font/drv_glyph_manager.h"
#include "font/drv_glyph_record_cache.h"
#include "foundation/drv_base_object.h"
#include "foundation/drv_font_name.h"
#include "foundation/drv_stream.h"

namespace Tarvoni {
class CPDF;
class IObjectWriter;
class CPDFEncoding;
class CPDFFontDescriptor;
}  // namespace Tarvoni

namespace DRV_FONT {

// Code pages beyond the 8-bit tables of the foundation (DOCDRV::TCodepage).
enum TFontCodePage : std::int32_t {
  fcp1252 = 2,
  fcpSymbol = 22,
  fcpUnicode = 39,
  fcpCJKFirst = 40,
  fcpCJKLast = 56,
  fcpShiftJIS = 57,
  fcpBig5 = 58,
  fcpGB2312 = 59,
  fcpWansung = 60,
  fcpJohab = 61,
  fcpMacRoman = 62,
  fcpAdobeStd = 63,
  fcpGlyphIndexes = 65,
  fcpPDFDoc = 66,
  fcpExtCMap = 67,
  fcpDingbats = 68,
  fcpMacExpert = 69,
  fcpRoman8 = 70,
};

// Kind of font object (FontObjectType), passed by each class to the constructor.
enum TFontObjectKind : std::int32_t {
  fokNonEmbFont = 0,
  fokOpenType = 1,
  fokOpenTypeAnsi = 2,
  fokStdFont = 3,
  fokTrueType = 4,
  fokTrueTypeAnsi = 5,
  fokType0 = 6,
  fokType1 = 7,
  fokType1Ansi = 8,
  fokType1C = 9,
  fokType3 = 10,
};

// Host-visible font types (GetFontType).
enum TFontType : std::int32_t {
  ftMMType1 = 0,
  ftTrueType = 1,
  ftType0 = 2,
  ftType1 = 3,
  ftType3 = 4
};

// Font file subtypes (GetFontFileSubtype).
enum TFontFileSubtype : std::int32_t {
  ffsType1C = 0,
  ffsCIDFontType0C = 1,
  ffsOpenType = 2,
  ffsOpenTypeC = 3,
  ffsCIDFontType2 = 4,
  ffsNoSubtype = 9,
};

// Style word: bit value 1 italic, 2 bold request without explicit weight,
// 4 underline, 8 strike-out, 16 vertical mode, bits 8-11 the width class,
// bits 20-29 the weight.
enum TFontStyle : std::uint32_t {
  fsNone = 0,
  fsItalic = 1,
  fsBoldRequest = 2,
  fsUnderlined = 4,
  fsStriked = 8,
  fsVerticalMode = 16,
  // Bits 8 to 11: the width class (the OS/2 usWidthClass) times 256.
  fsUltraCondensed = 256,
  fsExtraCondensed = 512,
  fsCondensed = 768,
  fsSemiCondensed = 1024,
  fsNormal = 1280,
  fsSemiExpanded = 1536,
  fsExpanded = 1792,
  fsExtraExpanded = 2048,
  fsUltraExpanded = 2304,
  // Bits 20 to 29: the weight.
  fsThin = 100u << 20,
  fsExtraLight = 200u << 20,
  fsLight = 300u << 20,
  fsRegular = 400u << 20,
  fsMedium = 500u << 20,
  fsDemiBold = 600u << 20,
  fsBold = 700u << 20,
  fsExtraBold = 800u << 20,
  fsBlack = 900u << 20,
  fsUltraBlack = 1000u << 20,
};

// Bits of the flags word.
enum TFontFlag : std::uint32_t {
  ffEmbed = 1u << 0,
  ffRightToLeft = 1u << 1,
  ffCode0HasGlyph = 1u << 3,
  ffAux = 1u << 4,
  ffLegacyDoubleByte = 1u << 5,
  ffCJKCodePage = 1u << 6,
  ffEncodingComplete = 1u << 7,
  ffFieldFont = 1u << 8,
  ffImported = 1u << 9,
  ffExcludedFromReuse = 1u << 10,
  ffLoading1 = 1u << 11,
  ffLoading2 = 1u << 12,
  ffNeedsFontFile = 1u << 13,
  ffNoEmbedding = 1u << 14,
  ffTwoByteCodes = 1u << 15,
  ffEmbedWarningReported = 1u << 16,
  ffCIDsAreCodes = 1u << 17,
  ffStdDelegate = 1u << 19,
  ffVertical = 1u << 20,
  ffCMapEncoded = 1u << 21,
  ffAnnotFont = 1u << 24,
  ffStdFontWidths = 1u << 25,  // standard font with imported widths: /Widths written
  ffKeepFontFileOpen = 1u << 26,
  ffRawTextOutput = 1u << 27,
  ffNoEditing = 1u << 28,
  ffEmbedAfterLoad = 1u << 29,
  ffNarrowReplacement = 1u << 30,
};

// How text becomes codes (TextMode).
enum TTextMode : std::int32_t {
  tmSingleByte = 0,
  tmUnicodeGlyph = 1,
  tmCJKCodePage = 2,
  tmLegacyDoubleByte = 3,
  tmGlyphIndexes = 4,
  tmExtCMap = 5,
  tmUnicodeCode = 6,
};

// Font-wide metrics in font units (1/1000 em).
struct TFontObjMetrics {
  std::int16_t Ascent = 0;
  std::int16_t AvgWidth = 0;
  std::int16_t CapHeight = 0;
  std::uint16_t LineHeight = 0;  // 0: computed as Ascent - Descent
  std::uint16_t MissingWidth = 0;
  std::int16_t Descent = 0;
  std::uint16_t FirstChar = 0xFFFF;  // codes below it are skipped
  std::uint8_t FixedPitch = 0;
  std::int16_t DefaultWidth = 0;
  std::uint32_t Style = fsRegular;  // requested style
  std::int16_t FontBBox[4] = {0, 0, 0, 0};
  std::uint8_t Symbolic = 0;  // the font uses its own built-in encoding
  float ItalicAngle = 0.0f;
  std::uint16_t LastChar = 0xFFFF;
  std::int16_t Leading = 0;
  std::uint16_t MacStyle = 0;
  std::uint32_t FontStyle = 0;  // the style the font program has
  std::uint8_t Reserved = 0;
  std::int16_t StemV = 0;
  std::int16_t StrikeoutPosition = 0;
  std::int16_t StrikeoutWidth = 0;
  std::int16_t UnderlinePosition = 0;
  std::int16_t UnderlineWidth = 0;
  std::uint32_t UnicodeRanges[4] = {0, 0, 0, 0};
  std::uint16_t Weight = 400;
  std::int16_t WidthClass = 5;
  std::uint16_t FsSelection = 0;
  std::uint16_t XHeight = 0;
};

// Font bounding box in text space (GetFontBBox).
struct TFontRect {
  double Left = 0, Bottom = 0, Right = 0, Top = 0;
};

// Error codes of the interface.
constexpr std::int32_t E_CODEPAGE_NOT_SUPPORTED =
    DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 141);  // "Code page is not supported!"
constexpr std::int32_t E_INVALID_VALUE =
    DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 115);  // "Invalid value!"
constexpr std::int32_t E_INCONSISTENT_WIDTHS = DOCDRV::MakeErrCode(
    DOCDRV::E_FATAL_ERROR, 362);  // "Embedded font contains inconsistent glyph widths!"
constexpr std::int32_t E_PROHIBITED_NOTDEF = DOCDRV::MakeErrCode(
    DOCDRV::E_FATAL_ERROR, 480);  // "Page references prohibited notdef glyph!"
constexpr std::int32_t E_TYPE1_NO_UNICODE = DOCDRV::MakeErrCode(
    DOCDRV::E_VALUE_ERROR, 163);  // "Unicode is not supported with Type1 fonts!"

// The 256 UTF-16 values of an 8-bit code page; null for a code page without
// an 8-bit table (Unicode, CJK, glyph indexes, external CMaps).
const std::uint16_t* CodePageTable(std::int32_t codePage) noexcept;

class IFont : public DOCDRV::CBaseResource, public DOCDRV::CFontName {
 public:
  static constexpr std::int32_t kTypeCode = 40;
  // Longest text one write or measurement call converts.
  static constexpr std::uint32_t kMaxTextLength = 0x7FFF;
  // Most characters the missing-glyph list keeps.
  static constexpr std::uint32_t kMaxMissing = 0xFF7F;
  // Lists longer than this are tested for duplicates through a hash index.
  static constexpr std::uint32_t kMissingScanLimit = 256;

  IFont(std::int32_t handle, std::int32_t kind);
  IFont(const IFont&) = delete;
  IFont& operator=(const IFont&) = delete;
  ~IFont() override;
  // Whether an address a caller hands in as a font is a font that exists
  // (hosts pass fonts as plain integers).
  static bool IsLive(const void* font);

  // ------------------------------------------------------------ loading
  virtual void MergeFontProgram(DOCDRV::CStream& program);
  virtual bool KeepsFontFileOpen() const { return (m_Flags2 & ffKeepFontFileOpen) != 0; }
  virtual void LoadForEditing() = 0;
  virtual void CheckNames() {}
  virtual void CloseFontFile() = 0;
  virtual std::int32_t MergeWidths(std::uint32_t firstCode, std::uint32_t lastCode,
                                   const float* widths);
  virtual bool CompareWidths(std::uint32_t firstCode, const float* widths, std::uint32_t count);
  virtual void ReloadGlyphMetrics();
  virtual void UseFullEncoding() = 0;
  virtual std::int32_t CompleteEncoding() = 0;
  // Creates Widths and finds the space character.
  virtual std::int32_t InitSpaceWidth() = 0;
  virtual void SetEmbed(bool embed);
  virtual std::int32_t AddGlyph(std::uint32_t code, std::uint16_t glyph, std::uint32_t unicode,
                                std::uint16_t width, std::uint32_t flags);
  // Width (font units) of the code in the first byte; 1 found, -1 below
  // FirstChar or only the missing glyph, 2 for CID fonts (width 0).
  virtual std::int32_t GetCharWidth(const std::uint8_t* code, std::uint32_t length,
                                    std::uint32_t flags, std::uint32_t& width);
  virtual std::int32_t AddCodeWithWidth(const std::uint8_t* code, std::uint32_t length,
                                        std::uint32_t width, std::uint32_t flags);
  virtual bool HasNameKey(std::int32_t variant, std::uint32_t key) const = 0;

  // ------------------------------------------------------------ queries
  virtual double GetAscent() const { return m_Metrics.Ascent * m_Scale; }
  virtual double GetAvgWidth() const { return m_Metrics.AvgWidth * m_Scale; }
  virtual const char* GetBaseFontName() const = 0;
  virtual std::uint32_t GetBaseFontNameLength() const = 0;
  virtual double GetCapHeight() const { return m_Metrics.CapHeight * m_Scale; }
  virtual double GetLineHeight();
  virtual const void* GetProgramData() const { return nullptr; }
  virtual void* GetCMapBinding() const { return nullptr; }
  virtual std::int32_t GetCMapID() const { return 0; }
  virtual std::int32_t GetCMapIndex() const { return -1; }
  virtual std::int32_t GetCodePage() const { return m_CodePage; }
  virtual double GetDefaultWidth() const { return m_Metrics.MissingWidth; }
  virtual double GetDefaultVertAdvance() const { return -1000.0; }
  virtual double GetDescent() const { return m_Metrics.Descent * m_Scale; }

  // ------------------------------------------------------------ text output
  // Writes text with given advances (percentage scales the natural
  // advances); the carried kerning remainder is added to remainder.
  virtual std::int32_t WriteText(DOCDRV::CStream& out, const std::uint16_t* text,
                                 const float* advances, std::uint32_t count, float percentage,
                                 float& remainder);
  // Writes 8-bit text in the font's code page into an open literal string.
  // length returns the bytes written, width the text-space width, spaces the
  // number of spaces. Returns the bytes written or a negative error code.
  virtual std::int32_t WriteTextA(DOCDRV::CStream& out, const char* text, std::uint32_t& length,
                                  double& width, double charSpacing, double wordSpacing,
                                  double hScale, std::uint32_t& spaces);
  virtual std::int32_t WriteTextW(DOCDRV::CStream& out, const std::uint16_t* text,
                                  std::uint32_t& length, double& width, double charSpacing,
                                  double wordSpacing, double hScale, std::uint32_t& spaces);

  virtual std::uint32_t GetFirstChar() const { return m_Metrics.FirstChar; }
  virtual double GetUnitsPerEm() const { return 1000.0; }
  virtual void GetFontBBox(double hScalePercent, TFontRect& rect) const;
  virtual std::int32_t GetFontObjectType() const { return m_FontObjectType; }
  virtual std::int32_t GetEncodingCodePage() const { return m_EncodingCodePage; }
  virtual Tarvoni::CPDFFontDescriptor* GetFontDescriptor() const = 0;
  virtual const DOCDRV::CString* GetFontFilePath() const { return nullptr; }
  virtual DOCDRV::CStream* GetFontFileStream() const { return nullptr; }
  virtual std::int32_t GetFontFileSubtype() const = 0;
  virtual std::int32_t GetCollectionIndex() const { return 0; }
  virtual const std::uint16_t* GetCodeToUnicode() const { return m_CodeToUnicode; }
  virtual const char* GetDescriptorFontName() const = 0;
  virtual IFont* GetRenderFont() { return this; }
  virtual double GetFontSize() const { return m_FontSize; }
  virtual std::uint32_t GetStyle() const { return m_Metrics.Style; }
  virtual std::uint32_t GetMatchStyle() const { return m_Metrics.Style & ~0x2D00Cu; }
  virtual std::int32_t GetFontType() const = 0;
  virtual std::int32_t GetWeight() const { return m_Metrics.Weight; }
  virtual const float* GetWidths() const { return m_Widths.get(); }
  virtual const void* GetVertWidths() const { return nullptr; }
  virtual std::int32_t GetWidthCount() const { return m_Widths ? 256 : 0; }
  virtual std::int32_t GetVertWidthCount() const { return 0; }
  virtual std::int32_t GetGlyphRecordCount() const {
    return m_Glyphs ? static_cast<std::int32_t>(m_Glyphs->Count()) : 0;
  }
  virtual bool IsAnnotFont() const { return (m_Flags2 & ffAnnotFont) != 0; }
  virtual bool HasFontFile() const;
  virtual bool IsFixedPitch() const { return m_Metrics.FixedPitch != 0; }
  virtual bool IsFieldFont() const { return (m_Flags2 & ffFieldFont) != 0; }
  virtual bool HasStandardCodePage() const {
    return m_EncodingCodePage == fcp1252 || m_EncodingCodePage == fcpMacRoman ||
           m_EncodingCodePage == fcpPDFDoc;
  }
  virtual bool IsEncodingComplete() const { return (m_Flags2 & ffEncodingComplete) != 0; }
  virtual bool IsImported() const { return (m_Flags2 & ffImported) != 0; }
  virtual bool IsExcludedFromReuse() const { return (m_Flags2 & ffExcludedFromReuse) != 0; }
  virtual bool IsStandardFont() const { return false; }
  virtual bool IsSymbolic() const { return m_Metrics.Symbolic != 0; }
  virtual double GetItalicAngle() const { return m_Metrics.ItalicAngle; }
  virtual std::uint32_t GetLastChar() const { return m_Metrics.LastChar; }
  virtual std::uint32_t GetReportedMissingCount() const { return m_MissingReported; }
  virtual double GetLeading() const { return m_Metrics.Leading * m_Scale; }
  virtual const TFontObjMetrics& GetMetrics() const { return m_Metrics; }
  // Characters added to the missing list since the last call.
  virtual std::uint32_t TakeNewMissingCount();
  virtual const std::uint32_t* GetMissingGlyphs() const { return m_MissingGlyphs; }
  virtual std::uint32_t GetNumGlyphs() const { return m_Glyphs ? m_Glyphs->NumGlyphs() : 0; }
  virtual Tarvoni::CPDFEncoding* GetEncoding() const { return nullptr; }
  virtual void ApplyEncoding(Tarvoni::CPDFEncoding* /*encoding*/, bool /*symbolic*/) {}
  virtual std::uint32_t GetDescriptorFlags() const = 0;
  virtual const char* GetPostScriptName() const = 0;
  virtual double GetSpaceWidth(double fontSize) const { return m_SpaceWidth * fontSize * 0.001; }
  virtual double GetCodeStringWidth(const std::uint8_t* codes, std::uint32_t length,
                                    double charSpacing, double wordSpacing, double hScale) const;
  virtual std::uint32_t GetFontStyle() const { return m_Metrics.FontStyle; }
  virtual void* GetProcResources() const { return nullptr; }
  virtual double GetScale() const { return m_Scale; }
  virtual std::uint32_t GetSpaceCode() const { return m_SpaceCode; }
  virtual std::int32_t GetStdFontIndex() const { return -1; }
  virtual double GetStrikeoutPosition() const { return m_Metrics.StrikeoutPosition * m_Scale; }
  virtual double GetStrikeoutWidth() const { return m_Metrics.StrikeoutWidth * m_Scale; }
  virtual double GetDefaultVertOrigin() const { return 880.0; }
  // Width of 8-bit text in the code page, of UTF-16 text; nothing is written.
  virtual double GetTextWidthA(const char* text, std::uint32_t length, double charSpacing,
                               double wordSpacing, double hScale);
  virtual double GetTextWidthW(const std::uint16_t* text, std::uint32_t length, double charSpacing,
                               double wordSpacing, double hScale);
  virtual double GetUnderlinePosition() const { return m_Metrics.UnderlinePosition * m_Scale; }
  virtual double GetUnderlineWidth() const { return m_Metrics.UnderlineWidth * m_Scale; }
  virtual std::int32_t GetUsageCount() const { return m_UsageCount; }
  virtual bool HasTwoByteCodes() const { return false; }
  virtual bool IsEmbedWarningReported() const { return (m_Flags2 & ffEmbedWarningReported) != 0; }
  virtual std::int32_t GetWritingMode() const { return 0; }
  virtual std::int32_t GetXHeightUnits() const { return m_Metrics.XHeight; }
  virtual double GetXHeight() const { return m_Metrics.XHeight * m_Scale; }
  virtual bool IsFontFileOpen() const = 0;
  virtual bool IsCIDFont() const { return false; }
  // The character collection (/CIDSystemInfo) of a CID font; false for a
  // font without one. The texts live as long as the font.
  virtual bool GetCIDSystemInfo(const char*& /*registry*/, const char*& /*ordering*/,
                                std::int32_t& /*supplement*/) const {
    return false;
  }
  virtual bool LoadMetricsFont() { return false; }
  virtual void SetEncoding(Tarvoni::CPDFEncoding* encoding, bool symbolic) = 0;
  virtual bool NeedsFontFile() const { return (m_Flags2 & ffNeedsFontFile) != 0; }
  virtual bool ProhibitsEditing() const;
  virtual bool ProhibitsEmbedding() const;
  virtual bool OpenFontFile() = 0;
  virtual bool IsRightToLeft() const { return (m_Flags2 & ffRightToLeft) != 0; }
  virtual void RefreshWidths() {}
  virtual bool IsStdDelegate() const { return (m_Flags2 & ffStdDelegate) != 0; }
  virtual void SetStdDelegate(bool on) { SetFlag(ffStdDelegate, on); }
  virtual std::int32_t ApplyWidthArray(std::uint32_t /*firstCode*/, const float* /*widths*/,
                                       std::uint32_t /*count*/) {
    return 0;
  }
  // Reloads the glyph records from code firstCode on, taking widths (font
  // units by code, may be null) where given; throws E_INCONSISTENT_WIDTHS.
  virtual std::int32_t ResetGlyphs(std::uint32_t firstCode, float* widths);
  virtual std::int32_t SelectCodePage(std::int32_t codePage);
  virtual std::int32_t SetFontFilePath(const char* path, std::uint32_t length);
  virtual std::int32_t SetFontFilePathW(const std::uint16_t* path, std::uint32_t length);
  virtual void SetFontSize(double size) {
    m_FontSize = static_cast<float>(size);
    m_Scale = static_cast<float>(size * 0.001);
  }
  virtual void SetSizeValue(double size) { m_FontSize = static_cast<float>(size); }
  virtual void SetStyle(bool keepProgramStyle, std::uint32_t style);
  virtual void SetStyleWord(std::uint32_t style) { m_Metrics.Style = style; }
  virtual void SetHandle(std::int32_t handle) { m_Handle = handle; }
  virtual void SetAnnotFont(bool on) { SetFlag(ffAnnotFont, on); }
  virtual void SetFieldFont(bool on) { SetFlag(ffFieldFont, on); }
  virtual void SetImported() { m_Flags2 |= ffImported; }
  virtual void SetExcludedFromReuse() { m_Flags2 |= ffExcludedFromReuse; }
  virtual void SetCMapEncoded() { m_Flags2 |= ffCMapEncoded; }
  virtual void SetRawTextOutput() { m_Flags2 |= ffRawTextOutput; }
  virtual void SetAuxFlag() { m_Flags2 |= ffAux; }
  virtual void SetEmbedWarningReported() { m_Flags2 |= ffEmbedWarningReported; }
  // Position of the first character the font cannot show, or -1.
  virtual std::int32_t FindUnsupportedCharA(const char* text, std::uint32_t length);
  virtual std::int32_t FindUnsupportedCharW(const std::uint16_t* text, std::uint32_t length);
  // Decoding of single-byte strings of content streams.
  virtual std::int32_t MeasureChar(const std::uint8_t* code, std::uint32_t length, double& width,
                                   std::uint32_t& unicode, std::uint32_t& used,
                                   std::uint32_t& characters, double charSpacing,
                                   double wordSpacing, double hScale);
  // Decodes single-byte codes: appends their Unicode values, returns 1 or
  // the out-of-memory code.
  virtual std::int32_t MeasureText(const std::uint8_t* codes, std::uint32_t length, double& width,
                                   std::vector<std::uint16_t>& unicode, bool& complete,
                                   double charSpacing, double wordSpacing, double hScale);
  virtual void ResetRenderState() = 0;
  virtual bool IsVertical() const { return (m_Flags2 & ffVertical) != 0; }
  // Writes the font dictionary and what hangs on it, once per save.
  virtual void WriteFontObject(Tarvoni::IObjectWriter& pdf, DOCDRV::CStream& out) = 0;

  // Glyph-level writers (single-byte codes here; two-byte fonts override).
  virtual std::uint32_t WriteCharCode(DOCDRV::CStream& out, std::uint32_t unicode,
                                      std::uint16_t code);
  // Text through an external CMap: writes the codes of `text`, counts them
  // and the spaces among them, and writes the word spacing (in font units)
  // after each space as a TJ number; length becomes the bytes written.
  // Returns the width sum in font units.
  virtual std::int32_t WriteTextAExt(DOCDRV::CStream& /*out*/, const char* /*text*/,
                                     std::uint32_t& /*length*/, std::uint32_t& /*characters*/,
                                     std::uint32_t& /*spaces*/, double /*wordSpacingUnits*/) {
    return 0;
  }
  virtual std::int32_t WriteTextWExt(DOCDRV::CStream& /*out*/, const std::uint16_t* /*text*/,
                                     std::uint32_t& /*length*/, std::uint32_t& /*characters*/,
                                     std::uint32_t& /*spaces*/, double /*wordSpacingUnits*/) {
    return 0;
  }
  virtual std::int32_t WriteAdvancedText8(DOCDRV::CStream& out, const std::uint16_t* text,
                                          const float* advances, std::uint32_t count,
                                          float percentage);
  virtual std::int32_t WriteAdvancedTextGlyphs(DOCDRV::CStream& out, const std::uint16_t* text,
                                               const float* advances, std::uint32_t count,
                                               float percentage);
  virtual std::int32_t WriteAdvancedTextUnicodeCodes(DOCDRV::CStream& out,
                                                     const std::uint16_t* text,
                                                     const float* advances, std::uint32_t count,
                                                     float percentage);
  virtual std::int32_t WriteAdvancedTextUnicode(DOCDRV::CStream& out, const std::uint16_t* text,
                                                const float* advances, std::uint32_t count,
                                                float percentage);
  // The loop of both UTF-16 forms above: each character written as its
  // code (codes) or as its glyph.
  std::int32_t WriteAdvancedUnicodeAs(DOCDRV::CStream& out, const std::uint16_t* text, const float* advances,
                                      std::uint32_t count, float percentage, bool codes);
  virtual void WriteByte(DOCDRV::CStream& out, std::uint8_t byte);
  virtual void WriteCode16(DOCDRV::CStream& out, std::uint16_t code);
  virtual void AddMissingGlyph(std::uint32_t value);
  virtual void AddMissingGlyphBytes(const std::uint8_t* bytes, std::uint32_t count);
  virtual void AddMissingGlyphCodes(const std::uint16_t* codes, std::uint32_t count);
  virtual std::uint32_t WriteGlyphIndex(DOCDRV::CStream& /*out*/, std::uint16_t /*glyph*/) {
    return 0;
  }
  virtual std::uint32_t WriteUnicodeCode(DOCDRV::CStream& /*out*/, std::uint32_t /*unicode*/) {
    return 0;
  }
  virtual std::uint32_t WriteUnicodeGlyph(DOCDRV::CStream& /*out*/, std::uint32_t /*unicode*/) {
    return 0;
  }
  virtual std::uint32_t WriteWordSpacing(DOCDRV::CStream& out, double wordSpacingUnits);
  // Tw reaches only the one-byte code 32: after a space of two-byte codes
  // the word spacing (font units) follows as a TJ number.
  void WriteWordSpacingNumber(DOCDRV::CStream& out, double wordSpacingUnits);
  // Writes the difference between the natural and the wanted advance of a
  // character as a TJ number, carrying what it does not write.
  virtual void WriteKerning(DOCDRV::CStream& out, double wanted, double natural);
  virtual std::uint8_t UnicodeToWinAnsi(std::uint32_t unicode) const;
  virtual std::uint32_t UnicodeToCode(std::uint32_t unicode);
  // Measures text through an external CMap: the width sum in font units;
  // length becomes the number of codes, spaces the codes of U+0020.
  virtual std::int32_t MeasureTextAExt(const char* /*text*/, std::uint32_t& length,
                                       std::uint32_t& spaces) {
    length = spaces = 0;
    return 0;
  }
  virtual std::int32_t MeasureTextWExt(const std::uint16_t* /*text*/, std::uint32_t& length,
                                       std::uint32_t& spaces) {
    length = spaces = 0;
    return 0;
  }
  // Fills table with the code page's 256 UTF-16 values (symbol code page:
  // base + code) and returns it; sets the right-to-left flag for Hebrew.
  virtual std::uint16_t* FillCodePageTable(std::uint16_t* table, std::int32_t codePage,
                                           std::uint16_t base);
  virtual void SetCodePageTable(std::uint16_t* table, std::int32_t codePage, std::uint16_t base);
  virtual std::int32_t FindUnsupportedCharAExt(const char* /*text*/, std::uint32_t /*length*/) {
    return 0;
  }
  virtual std::int32_t FindUnsupportedCharWExt(const std::uint16_t* /*text*/,
                                               std::uint32_t /*length*/) {
    return 0;
  }

  // Pair kerning of two codes in font units (negative brings them closer);
  // 0 for fonts without kerning data.
  virtual std::int32_t GetKerning(std::uint16_t /*leftCode*/, std::uint16_t /*rightCode*/) const {
    return 0;
  }

  // ------------------------------------------------------------ non-virtual
  // True when the font has a glyph of its own for the value.
  bool HasGlyph(std::uint32_t value);
  // The code of a Unicode value by the reverse code-page search, 0 if none.
  std::uint8_t FindCode(std::uint32_t unicode) const noexcept;
  // WriteTextA/W with the font's pair kerning written as numbers between
  // the codes: the string must be part of a TJ array. The width includes
  // the kerning. Only single-byte text is kerned.
  std::int32_t WriteKernedTextA(DOCDRV::CStream& out, const char* text, std::uint32_t& length,
                                double& width, double charSpacing, double wordSpacing,
                                double hScale, std::uint32_t& spaces);
  std::int32_t WriteKernedTextW(DOCDRV::CStream& out, const std::uint16_t* text,
                                std::uint32_t& length, double& width, double charSpacing,
                                double wordSpacing, double hScale, std::uint32_t& spaces);
  // Widths of text as GetTextWidthA/W, plus the font's pair kerning between
  // neighbouring codes (the kerning is scaled like the glyph widths).
  double GetKernedTextWidthA(const char* text, std::uint32_t length, double charSpacing,
                             double wordSpacing, double hScale);
  double GetKernedTextWidthW(const std::uint16_t* text, std::uint32_t length, double charSpacing,
                             double wordSpacing, double hScale);

  std::int32_t GetHandle() const noexcept { return m_Handle; }
  std::uint32_t GetFontFlags() const noexcept { return m_Flags2; }
  IFont* GetDelegateFont() const noexcept { return m_DelegateFont; }
  void SetDelegateFont(IFont* font) noexcept { m_DelegateFont = font; }
  IFont* GetMetricsFont() const noexcept { return m_MetricsFont; }
  void SetMetricsFont(IFont* font) noexcept { m_MetricsFont = font; }
  DOCDRV::CFontName& FullName() noexcept { return m_FullName; }
  const DOCDRV::CFontName& FullName() const noexcept { return m_FullName; }
  IGlyphManager* Glyphs() const noexcept { return m_Glyphs.get(); }
  std::int32_t GetTextMode() const noexcept { return m_TextMode; }
  float GetKernRemainder() const noexcept { return m_KernRemainder; }
  std::uint32_t GetMissingCount() const noexcept { return m_MissingCount; }
  std::uint32_t GetMissingCapacity() const noexcept { return m_MissingCapacity; }
  const std::int32_t* GetGlyphMatrix() const noexcept { return m_GlyphMatrix; }

 protected:
  void SetFlag(std::uint32_t bit, bool on) noexcept {
    if (on)
      m_Flags2 |= bit;
    else
      m_Flags2 &= ~bit;
  }
  // UTF-16 reading: one character from text[i], advancing i; false when the
  // unit is a lone low surrogate (skipped).
  static bool ReadUTF16(const std::uint16_t* text, std::uint32_t length, std::uint32_t& i,
                        std::uint32_t& character) noexcept;
  // Per-mode writers of 8-bit and UTF-16 text: the sum of the written
  // glyphs' widths in font units; length returns the bytes written.
  // With pairKern, single-byte text gets the font's pair kerning as TJ
  // numbers between its codes, summed into *pairKern (font units).
  std::uint64_t WriteCodesA(DOCDRV::CStream& out, const char* text, std::uint32_t& length,
                            double wsUnits, std::uint32_t& characters, std::uint32_t& spaces,
                            std::int64_t* pairKern);
  std::uint64_t WriteCodesW(DOCDRV::CStream& out, const std::uint16_t* text, std::uint32_t& length,
                            double wsUnits, std::uint32_t& characters, std::uint32_t& spaces,
                            std::int64_t* pairKern);
  std::int32_t WriteTextCommon(DOCDRV::CStream& out, const char* text8, const std::uint16_t* text16,
                               std::uint32_t& length, double& width, double charSpacing,
                               double wordSpacing, double hScale, std::uint32_t& spaces,
                               bool kerned);
  void WritePairKerning(DOCDRV::CStream& out, std::int32_t previous, std::uint8_t code,
                        std::int64_t& total);
  // Writes glyph indexes (8- or 16-bit units); indexes beyond the font
  // become glyph 0 and the space glyph takes the word spacing.
  template <class Unit>
  std::uint64_t WriteGlyphIndexRun(DOCDRV::CStream& out, const Unit* text, std::uint32_t length,
                                   double wsUnits, std::uint32_t& characters, std::uint32_t& spaces);
  std::uint64_t WriteUnicodeRun(DOCDRV::CStream& out, const std::uint16_t* text,
                                std::uint32_t length, double wsUnits, bool byCode,
                                std::uint32_t& characters, std::uint32_t& spaces);
  // (sum * Scale + spaces * ws + gaps * cs) * hs / 100 with n - 1 gaps
  // (perGap, measuring) or n gaps (writing); 0 without characters.
  double FinishWidth(std::uint64_t sum, double kern, std::uint32_t n, std::uint32_t spaces,
                     double cs, double ws, double hs, bool perGap) const noexcept;
  // The glyph record of a single-byte code showing `unicode` (made on first
  // use) and its width; WriteCharCode without the writing.
  std::uint32_t RecordCharCode(std::uint32_t unicode, std::uint16_t code);
  // A glyph record of character `unicode`, or null: the glyph manager's
  // search, remembered per character (m_Glyphs must be set).
  TGlyph* KnownRecord(std::uint32_t unicode);
  std::uint16_t WidthOfValue(std::uint32_t value);
  std::uint16_t WidthOfCode(std::uint8_t code);
  // The single-byte code of a UTF-16 unit in single-byte mode and the table
  // value it shows ('?' for a code without one).
  void SingleByteOf(std::uint32_t u, std::uint8_t& code, std::uint32_t& value);
  double MeasureA(const char* text, std::uint32_t length, double cs, double ws, double hs,
                  bool kerning);
  // 8-bit text of a font that keeps an imported font's codes, as UTF-16:
  // its bytes are characters of the font's code page, which the imported
  // codes may show other glyphs for. A soft hyphen byte is a hyphen, as in
  // every font's 8-bit text. False for every other font.
  bool BytesAsCharacters(const char* text, std::uint32_t length, std::vector<std::uint16_t>& units) const;
  double MeasureW(const std::uint16_t* text, std::uint32_t length, double cs, double ws, double hs,
                  bool kerning);

  // Fields in the order the font classes rely on.
  IFont* m_DelegateFont = nullptr;  // stands in for this font when set (not owned)
  IFont* m_MetricsFont = nullptr;   // metrics source of an imported simple font (not owned)
  DOCDRV::CFontName m_FullName;     // the base CFontName holds the family names
  std::int32_t m_FontObjectType;
  std::int32_t m_CodePage = fcp1252;
  std::int32_t m_EncodingCodePage = fcp1252;
  float m_FontSize = 10.0f;
  std::unique_ptr<float[]> m_Widths;  // 256 advances by code, font units
  std::unique_ptr<IGlyphManager> m_Glyphs;
  std::int32_t m_Handle;
  std::uint32_t m_Flags2 = 0;  // font flags word (the base object has its own m_Flags)
  float m_KernRemainder = 0.0f;
  std::uint16_t m_CodeToUnicode[256] = {};
  TFontObjMetrics m_Metrics;
  std::uint16_t m_MissingCount = 0;
  std::uint16_t m_MissingReported = 0;
  std::int32_t m_MissingCapacity = 0;
  std::uint32_t* m_MissingGlyphs = nullptr;  // malloc'd
  // The same values for the duplicate test once the list is long: text in a
  // font that lacks a whole script repeats its characters many times.
  std::unordered_set<std::uint32_t> m_MissingIndex;
  std::uint16_t m_SpaceCode16 = 0;
  std::uint16_t m_SpaceCode = 0;
  float m_Scale = 1.0f;
  std::uint16_t m_SpaceWidth = 0;
  std::int32_t m_TextMode = tmSingleByte;
  std::int32_t m_GlyphMatrix[6] = {65536, 0, 0, 65536, 0, 0};
  std::int32_t m_UsageCount = 0;
  // Codes are an imported font's: 8-bit text goes through the code page
  // to characters and on to their codes (BytesAsCharacters).
  bool m_KeepsImportedCodes = false;
  // The glyph records of the codes and characters written so far.
  CGlyphRecordCache m_RecordCache;
};

}  // namespace DRV_FONT

// The shared behaviour of every font object: defaults, code pages, metrics,
// the missing-glyph list, string escapes and TJ kerning numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "font/drv_std_font_cmap.h"
#include "foundation/drv_stream.h"
#include "tarvoni/fonts/pdf_ifont.h"

namespace font_interface_test {

namespace {

using DRV_FONT::IFont;

// A single-byte font over a code table with fixed widths per code.
class CTestFont : public IFont {
 public:
  CTestFont() : IFont(7, DRV_FONT::fokTrueType) {}

  // Glyph widths are widthBase + code (the space: 250).
  void Load(std::int32_t codePage, std::uint16_t firstChar = 32, int widthBase = 500) {
    SetCodePageTable(m_CodeToUnicode, codePage, 0);
    auto glyphs = std::make_unique<DRV_FONT::CStdFontCMAP>(m_CodeToUnicode);
    for (int c = 0; c < 256; ++c)
      glyphs->Widths()[c] = static_cast<std::uint16_t>(c == 32 ? 250 : widthBase + c);
    m_Glyphs = std::move(glyphs);
    m_Metrics.FirstChar = firstChar;
    m_SpaceWidth = 250;
    m_SpaceCode = 32;
    m_SpaceCode16 = 3;
  }
  DRV_FONT::TFontObjMetrics& Metrics() { return m_Metrics; }
  void SetMode(std::int32_t mode) { m_TextMode = mode; }
  void SetCodePage(std::int32_t codePage) { m_CodePage = codePage; }
  void SetSymbolic() { m_Metrics.Symbolic = 1; }

  void LoadForEditing() override {}
  void CloseFontFile() override {}
  void UseFullEncoding() override {}
  std::int32_t CompleteEncoding() override { return 0; }
  std::int32_t InitSpaceWidth() override { return 0; }
  bool HasNameKey(std::int32_t, std::uint32_t) const override { return false; }
  const char* GetBaseFontName() const override { return "Test"; }
  std::uint32_t GetBaseFontNameLength() const override { return 4; }
  Tarvoni::CPDFFontDescriptor* GetFontDescriptor() const override { return nullptr; }
  std::int32_t GetFontFileSubtype() const override { return DRV_FONT::ffsNoSubtype; }
  const char* GetDescriptorFontName() const override { return "Test"; }
  std::int32_t GetFontType() const override { return DRV_FONT::ftTrueType; }
  std::uint32_t GetDescriptorFlags() const override { return 32; }
  const char* GetPostScriptName() const override { return "Test"; }
  bool IsFontFileOpen() const override { return false; }
  void SetEncoding(Tarvoni::CPDFEncoding*, bool) override {}
  bool OpenFontFile() override { return true; }
  void ResetRenderState() override {}
  void WriteFontObject(Tarvoni::IObjectWriter&, DOCDRV::CStream&) override {}
  // Two-byte writers of the test: the value as a big-endian code, width 600.
  std::uint32_t WriteUnicodeGlyph(DOCDRV::CStream& out, std::uint32_t unicode) override {
    WriteCode16(out, static_cast<std::uint16_t>(unicode));
    written.push_back(unicode);
    return 600;
  }
  std::uint32_t WriteGlyphIndex(DOCDRV::CStream& out, std::uint16_t glyph) override {
    WriteCode16(out, glyph);
    written.push_back(glyph);
    return 700;
  }
  std::vector<std::uint32_t> written;
};

std::string Content(DOCDRV::CStream& out) {
  return std::string(reinterpret_cast<const char*>(out.GetBuffer(0)), out.GetSize());
}

TEST(FontInterface, ConstructedFontHasTheDocumentedDefaults) {
  CTestFont font;
  EXPECT_EQ(font.GetHandle(), 7);
  EXPECT_EQ(font.GetFontObjectType(), DRV_FONT::fokTrueType);
  EXPECT_EQ(font.GetTypeCode(), 40);
  EXPECT_EQ(font.GetCodePage(), 2);
  EXPECT_FLOAT_EQ(font.GetFontSize(), 10.0);
  EXPECT_FLOAT_EQ(font.GetScale(), 1.0);
  EXPECT_EQ(font.GetStyle(), DRV_FONT::fsRegular);
  EXPECT_EQ(font.GetWeight(), 400);
  EXPECT_EQ(font.GetFirstChar(), 0xFFFFu);
  EXPECT_EQ(font.GetWidthCount(), 0);
  // Never loaded: every code is below FirstChar.
  const std::uint8_t code = 'A';
  std::uint32_t width = 77;
  EXPECT_EQ(font.GetCharWidth(&code, 1, 0, width), -1);
  EXPECT_EQ(width, 77u);
}

TEST(FontInterface, SizeValueLeavesTheScale) {
  CTestFont font;
  font.SetFontSize(12);
  EXPECT_FLOAT_EQ(font.GetScale(), 0.012);
  font.SetSizeValue(20);
  EXPECT_FLOAT_EQ(font.GetScale(), 0.012);
  EXPECT_FLOAT_EQ(font.GetFontSize(), 20);
}

TEST(FontInterface, CodePageTables) {
  CTestFont font;
  std::uint16_t table[256] = {};
  font.SetCodePageTable(table, DRV_FONT::fcpGlyphIndexes, 0);
  EXPECT_EQ(table[200], 200);
  EXPECT_EQ(font.GetCodePage(), 22);
  EXPECT_EQ(font.GetEncodingCodePage(), 22);

  EXPECT_FALSE(font.IsRightToLeft());
  font.FillCodePageTable(nullptr, 5, 0);  // cp1255
  EXPECT_TRUE(font.IsRightToLeft());

  table[65] = 0x1234;
  font.FillCodePageTable(table, DRV_FONT::fcpUnicode, 0);
  EXPECT_EQ(table[65], 0x1234);

  font.FillCodePageTable(table, DRV_FONT::fcpSymbol, 0xF000);
  EXPECT_EQ(table[0x41], 0xF041);
  font.FillCodePageTable(table, 2, 0);
  EXPECT_EQ(table[0x80], 0x20AC);
  EXPECT_EQ(table[0x81], 0x2022);
  font.FillCodePageTable(table, DRV_FONT::fcpAdobeStd, 0);
  EXPECT_EQ(table[0x27], 0x2019);
  EXPECT_EQ(table[2], 0x00DF);
  font.FillCodePageTable(table, DRV_FONT::fcpPDFDoc, 0);
  EXPECT_EQ(table[0xA0], 0x20AC);
}

// Codes that the standard and the dingbats encodings leave without a glyph:
// 0 in the standard encoding, the code itself in the dingbats encoding.
TEST(FontInterface, CodesWithoutAGlyphInTheBuiltInEncodings) {
  CTestFont font;
  struct Case {
    std::int32_t codePage;
    std::uint8_t code;
    std::uint16_t unicode;
  };
  const Case cases[] = {
      {DRV_FONT::fcpAdobeStd, 0x01, 0},       {DRV_FONT::fcpAdobeStd, 0x09, 0},
      {DRV_FONT::fcpAdobeStd, 0x1F, 0},       {DRV_FONT::fcpAdobeStd, 0x7F, 0},
      {DRV_FONT::fcpAdobeStd, 0x20, 0x20},    {DRV_FONT::fcpAdobeStd, 0x60, 0x2018},
      {DRV_FONT::fcpDingbats, 0x7F, 0x7F},    {DRV_FONT::fcpDingbats, 0x8D, 0xF8E4},
      {DRV_FONT::fcpDingbats, 0x8E, 0x8E},    {DRV_FONT::fcpDingbats, 0xA0, 0xA0},
      {DRV_FONT::fcpDingbats, 0xA1, 0x2761},  {DRV_FONT::fcpDingbats, 0xF0, 0xF0},
      {DRV_FONT::fcpDingbats, 0xFF, 0xFF},    {DRV_FONT::fcpDingbats, 0x1F, 0x1F},
  };
  for (const Case& c : cases) {
    std::uint16_t table[256];
    std::fill(table, table + 256, 0xFFFF);
    font.FillCodePageTable(table, c.codePage, 0);
    EXPECT_EQ(table[c.code], c.unicode) << "code page " << c.codePage << ", code " << int(c.code);
  }
}

// The delete control 0x7F is no character in any code page's font table;
// only cp1252 draws it, as WinAnsiEncoding's bullet.
TEST(FontInterface, DeleteCodeIsNoCharacterInEveryCodePage) {
  CTestFont font;
  const std::int32_t codePages[] = {0, 9, 23, 26, 37, 38, 62, 66, 70};
  for (std::int32_t cp : codePages) {
    std::uint16_t table[256];
    std::fill(table, table + 256, 0xFFFF);
    font.FillCodePageTable(table, cp, 0);
    EXPECT_EQ(table[0x7F], 0) << "code page " << cp;
    EXPECT_EQ(table[0x7E], 0x7E) << "code page " << cp;
  }
  std::uint16_t table[256];
  font.FillCodePageTable(table, 2, 0);
  EXPECT_EQ(table[0x7F], 0x2022);
}

TEST(FontInterface, LineHeightFallsBackToAscentMinusDescentOrSize) {
  CTestFont font;
  font.SetFontSize(10);
  EXPECT_DOUBLE_EQ(font.GetLineHeight(), 10.0);  // ascent = descent = 0
  font.Metrics().Ascent = 800;
  font.Metrics().Descent = -200;
  EXPECT_NEAR(font.GetLineHeight(), 10.0, 1e-6);
  EXPECT_EQ(font.GetMetrics().LineHeight, 1000);
}

TEST(FontInterface, BoundingBoxIsScaledAndOrdered) {
  CTestFont font;
  font.SetFontSize(100);
  font.Metrics().FontBBox[0] = -100;
  font.Metrics().FontBBox[1] = -200;
  font.Metrics().FontBBox[2] = 900;
  font.Metrics().FontBBox[3] = 800;
  DRV_FONT::TFontRect r;
  font.GetFontBBox(-50, r);  // mirrored horizontally
  EXPECT_NEAR(r.Left, -45.0, 1e-4);
  EXPECT_NEAR(r.Right, 5.0, 1e-4);
  EXPECT_NEAR(r.Bottom, -20.0, 1e-4);
  EXPECT_NEAR(r.Top, 80.0, 1e-4);
}

TEST(FontInterface, MissingGlyphsAreListedOnceAndReportedOnce) {
  CTestFont font;
  font.AddMissingGlyph(5);
  font.AddMissingGlyph(5);
  EXPECT_EQ(font.GetMissingCount(), 1u);
  for (std::uint32_t v = 100; v < 164; ++v) font.AddMissingGlyph(v);  // the 65th distinct value
  EXPECT_EQ(font.GetMissingCount(), 65u);
  EXPECT_EQ(font.GetMissingCapacity(), 192u);
  EXPECT_EQ(font.TakeNewMissingCount(), 65u);
  EXPECT_EQ(font.TakeNewMissingCount(), 0u);
  const std::uint8_t bytes[2] = {0x12, 0x34};
  font.AddMissingGlyphBytes(bytes, 2);
  const std::uint16_t codes[2] = {0x0001, 0x0002};
  font.AddMissingGlyphCodes(codes, 2);
  EXPECT_EQ(font.GetMissingGlyphs()[65], 0x3412u);
  EXPECT_EQ(font.GetMissingGlyphs()[66], 0x00010002u);
}

TEST(FontInterface, LongMissingListsStillKeepEachValueOnce) {
  CTestFont font;
  for (int round = 0; round < 3; ++round)
    for (std::uint32_t v = 0; v < 1000; ++v) font.AddMissingGlyph(0x4E00 + v);
  EXPECT_EQ(font.GetMissingCount(), 1000u);
  EXPECT_EQ(font.GetMissingGlyphs()[999], 0x4E00u + 999);
  font.AddMissingGlyph(7);
  EXPECT_EQ(font.GetMissingCount(), 1001u);
}

TEST(FontInterface, StyleKeepsProgramStyleWithDecorations) {
  CTestFont font;
  font.Metrics().FontStyle = DRV_FONT::fsBold | DRV_FONT::fsItalic;
  font.SetStyle(true, DRV_FONT::fsRegular | DRV_FONT::fsUnderlined);
  EXPECT_EQ(font.GetStyle(), DRV_FONT::fsBold | DRV_FONT::fsItalic | DRV_FONT::fsUnderlined);
  font.SetStyle(false, DRV_FONT::fsRegular | DRV_FONT::fsStriked);
  EXPECT_EQ(font.GetStyle(), DRV_FONT::fsRegular | DRV_FONT::fsStriked);
  EXPECT_EQ(font.GetMatchStyle(), DRV_FONT::fsRegular);
}

TEST(FontText, StringBytesAreEscapedUnlessRaw) {
  CTestFont font;
  font.Load(2);
  DOCDRV::CStream out(256);
  std::uint32_t length = 6, spaces = 0;
  double width = 0;
  EXPECT_EQ(font.WriteTextA(out, "(a\\b)\x80", length, width, 0, 0, 100, spaces), 9);
  EXPECT_EQ(Content(out), std::string("\\(a\\\\b\\)\x80"));
  EXPECT_EQ(length, 9u);
  font.SetRawTextOutput();
  DOCDRV::CStream raw(256);
  length = 3;
  font.WriteTextA(raw, "(x)", length, width, 0, 0, 100, spaces);
  EXPECT_EQ(Content(raw), "(x)");
}

TEST(FontText, WrittenWidthCountsCharacterSpacingPerCharacter) {
  CTestFont font;
  font.Load(2);
  font.SetFontSize(10);
  DOCDRV::CStream out(256);
  const char* text = "Hello World";
  std::uint32_t length = 11, spaces = 0;
  double width = 0;
  font.WriteTextA(out, text, length, width, 1.0, 2.0, 50, spaces);
  // Each code c is 500 + c wide, the space 250.
  std::uint64_t sum = 0;
  for (const char* p = text; *p; ++p) sum += *p == ' ' ? 250 : 500 + static_cast<unsigned char>(*p);
  EXPECT_EQ(spaces, 1u);
  EXPECT_NEAR(width, (sum * 0.01 + 2.0 + 11 * 1.0) * 0.5, 1e-4);
  // Measuring counts the spacing between characters only.
  EXPECT_NEAR(font.GetTextWidthA(text, 11, 1.0, 2.0, 50), (sum * 0.01 + 2.0 + 10 * 1.0) * 0.5,
              1e-4);
  EXPECT_EQ(font.GetTextWidthA(text, 0, 1.0, 2.0, 100), 0.0);
  EXPECT_NEAR(font.GetTextWidthA("A", 1, 5.0, 0, 100), 565 * 0.01, 1e-5);
}

TEST(FontText, SoftHyphenAndUndefinedCodes) {
  CTestFont font;
  font.Load(2);
  std::uint16_t* table = const_cast<std::uint16_t*>(font.GetCodeToUnicode());
  table[0x90] = 0;  // a code without a character
  DOCDRV::CStream out(256);
  std::uint32_t length = 2, spaces = 0;
  double width = 0;
  font.WriteTextA(out, "\xAD\x90", length, width, 0, 0, 100, spaces);
  EXPECT_EQ(Content(out), "-?");
  // Measured as written: the hyphen's and the question mark's widths.
  font.SetFontSize(1000);
  EXPECT_NEAR(font.GetTextWidthA("\xAD\x90", 2, 0, 0, 100), (500 + 0x2D) + (500 + 0x3F), 1e-3);
  const std::uint16_t wide[] = {0xAD};
  EXPECT_NEAR(font.GetTextWidthW(wide, 1, 0, 0, 100), 500 + 0x2D, 1e-3);
}

TEST(FontText, CodesBelowFirstCharAreSkipped) {
  CTestFont font;
  font.Load(2);
  DOCDRV::CStream out(256);
  std::uint32_t length = 3, spaces = 0;
  double width = 0;
  font.WriteTextA(out,
                  "A\x05"
                  "B",
                  length, width, 0, 0, 100, spaces);
  EXPECT_EQ(Content(out), "AB");
  EXPECT_NEAR(font.GetTextWidthA("A\x05"
                                 "B",
                                 3, 0, 0, 100),
              font.GetTextWidthA("AB", 2, 0, 0, 100), 1e-9);
}

TEST(FontText, LongTextIsCutAtTheLimit) {
  CTestFont font;
  font.Load(2);
  std::string text(40000, 'x');
  DOCDRV::CStream out(256);
  std::uint32_t length = static_cast<std::uint32_t>(text.size()), spaces = 0;
  double width = 0;
  font.WriteTextA(out, text.data(), length, width, 0, 0, 100, spaces);
  EXPECT_EQ(out.GetSize(), 32767u);
}

TEST(FontText, UTF16SurrogatesFormOneCharacter) {
  CTestFont font;
  font.Load(2, 0);
  font.SetMode(DRV_FONT::tmUnicodeGlyph);
  const std::uint16_t text[] = {0xD83D, 0xDE00, 0xD83D, 'A', 0xDE00, ' '};
  DOCDRV::CStream out(256);
  std::uint32_t length = 6, spaces = 0;
  double width = 0;
  font.SetFontSize(1000);
  font.WriteTextW(out, text, length, width, 0, 2, 100, spaces);
  ASSERT_EQ(font.written.size(), 3u);
  EXPECT_EQ(font.written[0], 0x1F600u);
  EXPECT_EQ(font.written[1], 0xD83Du);
  EXPECT_EQ(font.written[2], u'A');
  // The space is the two-byte space code followed by the word spacing in
  // thousandths of an em.
  const std::string content = Content(out);
  EXPECT_EQ(content.substr(content.size() - 6), std::string("\0\3)-2(", 6));
  EXPECT_EQ(spaces, 1u);
}

TEST(FontText, KerningNumbersAreStepwiseAndCarryTheRest) {
  CTestFont font;
  font.SetFontSize(1000);  // one text space unit per thousandth
  struct Case {
    double wanted, natural;
    const char* written;
    float carried;
  };
  const Case cases[] = {
      {100, 130, ")30(", 0.0f}, {100, 180, ")50(", 30.0f}, {100, 105, "", 5.0f},
      {0, 12.6, ")13(", -0.4f}, {100, 60, ")-40(", 0.0f},
  };
  for (const Case& c : cases) {
    DOCDRV::CStream out(256);
    float remainder = 0;
    font.WriteText(out, nullptr, nullptr, 0, 100, remainder);  // resets the carried amount
    font.WriteKerning(out, c.wanted, c.natural);
    EXPECT_EQ(Content(out), c.written) << c.wanted << " " << c.natural;
    EXPECT_NEAR(font.GetKernRemainder(), c.carried, 1e-3) << c.wanted << " " << c.natural;
  }
}

TEST(FontText, TextWithGivenAdvancesWritesTJNumbers) {
  CTestFont font;
  font.Load(2);
  font.SetFontSize(10);
  const std::uint16_t text[] = {'A', 'B', 'C'};
  const float advances[] = {5.0f, 7.0f, 0.0f};  // A is 5.65, B 5.66 wide
  DOCDRV::CStream out(256);
  float remainder = 0;
  font.WriteText(out, text, advances, 3, 100, remainder);
  EXPECT_EQ(Content(out), "A)50(B)-119(C");
  EXPECT_NEAR(remainder, 0.0, 1e-4);
}

TEST(FontText, UnsupportedCharactersAreFound) {
  CTestFont font;
  font.Load(2);
  // The test map knows every code of the table; U+4E00 has no code.
  const std::uint16_t text[] = {'a', 0x4E00};
  EXPECT_EQ(font.FindUnsupportedCharW(text, 2), 1);
  EXPECT_EQ(font.FindUnsupportedCharA("abc", 3), -1);
}

}  // namespace

namespace {

TEST(FontName, AlternativesFollowThePrimaryAndKeysMatchAcrossForms) {
  DOCDRV::CFontName names;
  names.AddNameA("Arial");
  names.AddNameA("Arial MT");
  names.AddNameA("Arial");  // present already
  names.AddNameA("Helvetica");
  EXPECT_STREQ(names.Name().Bytes(), "Arial");
  ASSERT_NE(names.Alternatives(), nullptr);
  EXPECT_STREQ(names.Alternatives()->Name.Bytes(), "Helvetica");  // newest right after the primary
  EXPECT_STREQ(names.Alternatives()->Next->Name.Bytes(), "Arial MT");
  EXPECT_EQ(names.Alternatives()->Next->Next, nullptr);

  // A UTF-16 name gives the same keys as its 8-bit form.
  DOCDRV::CFontName wide;
  DOCDRV::CString value;
  const std::uint16_t units[] = {'A', 'r', 'i', 'a', 'l', ' ', 'M', 'T'};
  ASSERT_EQ(value.SetUnicode(units, 8), 0);
  wide.AddName(value);
  EXPECT_TRUE(value.IsEmpty());  // moved into the record
  EXPECT_TRUE(names.HasKey(0, wide.NameKeys()[0]));
  DOCDRV::CFontName folded;
  folded.AddNameA("arialmt");
  EXPECT_EQ(folded.NameKeys()[3], wide.NameKeys()[3]);
  EXPECT_NE(folded.NameKeys()[0], wide.NameKeys()[0]);

  DOCDRV::CFontName copy;
  ASSERT_EQ(names.CopyTo(copy), 0);
  EXPECT_TRUE(copy.HasKey(0, names.Alternatives()->NameKeys[0]));
  DOCDRV::CFontName moved;
  copy.MoveTo(moved);
  EXPECT_TRUE(copy.Name().IsEmpty());
  EXPECT_STREQ(moved.Name().Bytes(), "Arial");
}

}  // namespace

namespace {

TEST(FontText, TwoByteModesReadTheirInput) {
  struct Case {
    std::int32_t mode;
    std::int32_t codePage;
    std::string text;
    std::vector<std::uint32_t> written;
    std::uint32_t spaces;
  };
  const Case cases[] = {
      // GBK text decoded to Unicode first.
      {DRV_FONT::tmCJKCodePage, 44, "\xC4\xE3 \xBA\xC3", {0x4F60, 0x597D}, 1},
      // Lead bytes above 0x80 take the next byte; a lead byte at the end has none.
      {DRV_FONT::tmLegacyDoubleByte,
       57,
       "\x82\xA0"
       "A \x83",
       {0x82A0, 'A'},
       1},
      // Glyph indexes: values beyond the glyph count become 0, the space code spaces.
      {DRV_FONT::tmGlyphIndexes, 65, std::string("\x05 \xF0", 3), {5, 0}, 1},
  };
  for (const Case& c : cases) {
    CTestFont font;
    font.Load(2, 0);
    font.Glyphs()->SetNumGlyphs(100);
    font.SetMode(c.mode);
    font.SetCodePage(c.codePage);
    DOCDRV::CStream out(256);
    std::uint32_t length = static_cast<std::uint32_t>(c.text.size()), spaces = 0;
    double width = 0;
    EXPECT_GE(font.WriteTextA(out, c.text.data(), length, width, 0, 0, 100, spaces), 0) << c.mode;
    EXPECT_EQ(font.written, c.written) << c.mode;
    EXPECT_EQ(spaces, c.spaces) << c.mode;
    EXPECT_EQ(length, out.GetSize());
  }
}

// UTF-16 text reaches a font of a CJK code page only as the text the
// engine converted from UTF-8 (its UTF-16 text methods refuse such fonts
// before they reach the font): the font writes and measures it as the
// Unicode text its 8-bit codes decode to.
TEST(FontText, UnicodeTextInACJKCodePageIsWrittenAsDecodedText) {
  CTestFont font;
  font.Load(2, 0);
  font.SetMode(DRV_FONT::tmCJKCodePage);
  font.SetCodePage(44);
  const std::uint16_t text[] = {0x4F60};
  DOCDRV::CStream out(64);
  std::uint32_t length = 1, spaces = 0;
  double width = 0;
  EXPECT_GE(font.WriteTextW(out, text, length, width, 0, 0, 100, spaces), 0);
  EXPECT_GT(out.GetSize(), 0u);
  EXPECT_GT(font.GetTextWidthW(text, 1, 0, 0, 100), 0.0);
}

TEST(FontText, GlyphRecordsFollowTheWrittenCodes) {
  CTestFont font;
  font.Load(2);
  DOCDRV::CStream out(64);
  std::uint32_t length = 3, spaces = 0;
  double width = 0;
  font.WriteTextA(out, "AAB", length, width, 0, 0, 100, spaces);
  ASSERT_EQ(font.Glyphs()->Count(), 2u);  // one record per character
  EXPECT_EQ(font.Glyphs()->FindByCode('B')->Width, 500 + 'B');
  // The same character under another code gets a record of its own.
  std::uint16_t* table = const_cast<std::uint16_t*>(font.GetCodeToUnicode());
  table[0xC0] = 'A';
  length = 1;
  font.WriteTextA(out, "\xC0", length, width, 0, 0, 100, spaces);
  EXPECT_EQ(font.Glyphs()->Count(), 3u);
  EXPECT_EQ(font.Glyphs()->FindByCode(0xC0)->Unicode, static_cast<std::uint32_t>('A'));
  EXPECT_EQ(font.GetMissingCount(), 0u);
  // A character that maps to the missing glyph (glyph 0 here) is written
  // with it and listed.
  table[0] = 0x4E00;
  table[0xC1] = 0x4E00;
  length = 1;
  font.WriteTextA(out, "\xC1", length, width, 0, 0, 100, spaces);
  EXPECT_EQ(font.GetMissingCount(), 1u);
  EXPECT_EQ(font.GetMissingGlyphs()[0], 0xC1u);
}

// Text looks a character's glyph record up once per font and remembers
// it; what it remembers follows the records when they are sorted, cut or
// replaced with the whole map, as subsetting, writing and reloading do.
TEST(FontText, RememberedGlyphRecordsFollowChangesOfTheGlyphMap) {
  CTestFont font;
  font.Load(2);
  font.SetFontSize(1000);  // widths in thousandths
  std::uint32_t spaces = 0;
  double width = 0;
  auto write = [&](const std::string& text) {
    DOCDRV::CStream out(64);
    std::uint32_t length = static_cast<std::uint32_t>(text.size());
    font.WriteTextA(out, text.c_str(), length, width, 0, 0, 100, spaces);
    return Content(out);
  };
  // The same character under two codes: each code keeps one record however
  // often the codes alternate.
  std::uint16_t* table = const_cast<std::uint16_t*>(font.GetCodeToUnicode());
  table[0xC0] = 'A';
  for (int i = 0; i < 50; ++i) write("A\xC0" "B");
  EXPECT_EQ(font.Glyphs()->Count(), 3u);
  write("BA\xC0");
  const double before = width;
  // Records in another order (as after sorting for a subset) are found again.
  font.Glyphs()->Sort(2);
  std::swap((*font.Glyphs())[0], (*font.Glyphs())[2]);
  EXPECT_EQ(write("BA\xC0"), "BA\xC0");
  EXPECT_DOUBLE_EQ(width, before);
  EXPECT_EQ(font.Glyphs()->Count(), 3u);
  // Cut records are made again.
  font.Glyphs()->Truncate(1);
  write("B\xC0" "A");
  EXPECT_EQ(font.Glyphs()->Count(), 3u);
  EXPECT_NE(font.Glyphs()->FindByCode('B'), nullptr);
  EXPECT_NE(font.Glyphs()->FindByCode(0xC0), nullptr);
  // A reloaded font with other widths: the new map's records and widths.
  font.Load(2, 32, 300);
  table[0xC0] = 'A';
  write("BB");
  EXPECT_DOUBLE_EQ(width, 2 * (300 + 'B'));
  EXPECT_EQ(font.Glyphs()->Count(), 1u);
  EXPECT_EQ(font.Glyphs()->FindByCode('B')->Width, 300 + 'B');
}

}  // namespace

}  // namespace font_interface_test

// Encoding and measurement of text set in the standard fonts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/drv_codepage.h"
#include "foundation/drv_exception.h"
#include "tarvoni/pdf_code_pages.h"
#include "tarvoni/pdf_std_font_data.h"
#include "tarvoni/pdf_std_font_text.h"

namespace {

using Tarvoni::CStdFontText;

// A failed Load is recorded with EXPECT only, so the helper still returns the font and the calling
// test runs on with it.
CStdFontText Loaded(std::uint32_t index, std::uint32_t codePage, double size) {
  CStdFontText font;
  EXPECT_EQ(font.Load(index, codePage), 0);
  font.SetFontSize(size);
  return font;
}

// The refused loads come first on a fresh object, so the index of -1 shows that they set no font.
// The same object then loads normally, so an earlier refusal does not block a later Load.
TEST(StdFontLoad, RefusesCodePagesWithoutABuiltInTable) {
  CStdFontText font;
  EXPECT_EQ(font.Load(4, 1), DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 163));
  EXPECT_EQ(font.Load(4, Tarvoni::cpGlyphIndexes), DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 163));
  EXPECT_EQ(font.StdIndex(), -1);
  // The standard fonts number 14 and count from 0, so 14 is the first index out of range.
  EXPECT_LT(font.Load(14, Tarvoni::cp1252), 0);
  ASSERT_EQ(font.Load(4, Tarvoni::cpUnicode), 0);
  EXPECT_EQ(font.CodePage(), Tarvoni::cpUnicode);
  // The requested page and the page used for encoding are kept apart: Unicode is reported as asked
  // for, while the 8-bit codes follow cp1252.
  EXPECT_EQ(font.EncodingCodePage(), Tarvoni::cp1252);
}

TEST(StdFontLoad, WinAnsiCodesMapToGlyphsWithBulletForGaps) {
  const CStdFontText font = Loaded(4, Tarvoni::cp1252, 12);
  EXPECT_EQ(font.CodeToUnicode(0x80), 0x20AC);
  EXPECT_EQ(font.CodeWidth(0x80), 556);                       // Euro
  EXPECT_EQ(font.CodeGlyph(0x81), Tarvoni::kStdBulletGlyph);  // undefined in cp1252
  EXPECT_EQ(font.CodeWidth(0x81), 350);
  EXPECT_EQ(font.CodeGlyph(0x20), 0);
  EXPECT_EQ(font.CodeToUnicode(0xA0), 0x20);                  // no-break space shown as space
  EXPECT_EQ(font.CodeWidth(0xA0), 278);
  // Glyph 0 is also the glyph of the space at 0x20, so a control code differs from a gap such as
  // 0x81, which takes the bullet.
  EXPECT_EQ(font.CodeGlyph(0x05), 0);                         // control codes take glyph 0
  EXPECT_EQ(font.CodeWidth(0x96), 556);                       // endash
}

TEST(StdFontLoad, OtherTextCodePagesFollowTheirTables) {
  struct Case { std::uint32_t codePage; std::uint8_t code; std::uint16_t unicode; std::uint16_t width; };
  const Case cases[] = {
      {Tarvoni::cpMacRoman, 0x80, 0x00C4, 667},   // Adieresis
      {Tarvoni::cpMacRoman, 0xCA, 0x0020, 278},   // no-break space
      {Tarvoni::cpMacRoman, 0xDE, 0xFB01, 500},   // fi
      {Tarvoni::cpPDFDoc, 0x18, 0x02D8, 333},     // breve
      {Tarvoni::cpPDFDoc, 0xA0, 0x20AC, 556},     // Euro
      {Tarvoni::cpPDFDoc, 0x93, 0xFB01, 500},     // fi
      {Tarvoni::cpAdobeStd, 0x27, 0x2019, 222},   // quoteright
      {Tarvoni::cpAdobeStd, 0xAE, 0xFB01, 500},   // fi
  };
  // The int cast in the messages prints the code as a number; a std::uint8_t would be streamed as
  // a character.
  for (const Case& c : cases) {
    const CStdFontText font = Loaded(4, c.codePage, 10);
    EXPECT_EQ(font.CodeToUnicode(c.code), c.unicode) << c.codePage << " " << int(c.code);
    EXPECT_EQ(font.CodeWidth(c.code), c.width) << c.codePage << " " << int(c.code);
  }
}

// Both fonts ignore the text code page they are asked for. A code is reported as Unicode by adding
// 0xF000, so 'a' (0x61) gives 0xF061.
TEST(StdFontLoad, SymbolAndDingbatsUseTheirBuiltInCodes) {
  const CStdFontText symbol = Loaded(Tarvoni::kStdSymbol, Tarvoni::cp1252, 10);
  EXPECT_TRUE(symbol.IsSymbolic());
  EXPECT_EQ(symbol.EncodingCodePage(), Tarvoni::cpSymbol);
  EXPECT_EQ(symbol.CodeToUnicode('a'), 0xF061);
  EXPECT_EQ(symbol.CodeWidth('a'), 631);   // alpha
  EXPECT_EQ(symbol.CodeWidth('b'), 549);   // beta
  EXPECT_EQ(symbol.CodeWidth(0xA0), 750);  // Euro
  EXPECT_EQ(symbol.CodeWidth(0x80), 0);    // no glyph
  EXPECT_EQ(symbol.CodeWidth(0x10), 250);  // below the glyph set: glyph 0
  const CStdFontText dingbats = Loaded(Tarvoni::kStdZapfDingbats, Tarvoni::cpSymbol, 10);
  EXPECT_EQ(dingbats.CodeWidth(0x21), 974);  // a1
  EXPECT_EQ(dingbats.CodeWidth(0x22), 961);  // a2
  // A text font asked for the symbol code page takes codes as Unicode.
  const CStdFontText helv = Loaded(4, Tarvoni::cpSymbol, 10);
  EXPECT_EQ(helv.CodeToUnicode(0xE9), 0xE9);
  // Under cp1252 the same code is the Euro, 556 wide; here it falls back to the 278 of the space.
  EXPECT_EQ(helv.CodeWidth(0x80), 278);  // no glyph for U+0080: glyph 0
}

TEST(StdFontEncoding, UnicodeToWinAnsiCoversTheCodePage) {
  const std::pair<std::uint32_t, std::uint8_t> cases[] = {
      {'A', 'A'},       {0x20, 0x20},     {0xE9, 0xE9},     {0xAD, 0x2D},   {0x20AC, 0x80}, {0x2122, 0x99},
      {0x0178, 0x9F},   {0x2026, 0x85},   {0x0152, 0x8C},   {0x4E00, '?'},  {0x0081, '?'},  {0xA0, '?'},
  };
  // The soft hyphen 0xAD becomes a plain hyphen, but 0xA0 becomes '?', even though code 0xA0
  // decodes to a space in the other direction.
  for (const auto& c : cases) EXPECT_EQ(Tarvoni::UnicodeToWinAnsi(c.first), c.second) << std::hex << c.first;
}

TEST(StdFontEncoding, UnicodeToCodeSearchesTheUpperHalf) {
  const CStdFontText font = Loaded(8, Tarvoni::cp1252, 10);
  EXPECT_EQ(font.UnicodeToCode('x'), 'x');
  EXPECT_EQ(font.UnicodeToCode(0x20AC), 0x80u);
  EXPECT_EQ(font.UnicodeToCode(0x017E), 0x9Eu);
  EXPECT_EQ(font.UnicodeToCode(0x4E00), static_cast<std::uint32_t>('?'));
  // The value comes back whole, not cut down to its low byte 0x41, so a result can exceed 255.
  EXPECT_EQ(font.UnicodeToCode(0xF041), 0xF041u);  // symbol range passes through
  // FindCode reports a missing character as 0, which tells it apart from a real '?'.
  EXPECT_EQ(font.FindCode(0x4E00), 0);
}

// The width is (units * size / 1000 + cs * (characters - 1) + ws * spaces) * hs / 100. For the
// second case that is (5167 * 0.012 + 10 + 2) * 0.5 = 37.002. Empty text must give 0, not a
// negative count of gaps.
TEST(StdFontMeasure, WidthsWithSpacingAndScaling) {
  struct Case {
    std::uint32_t font; double size; const char* text; double cs, ws, hs; double expected;
  };
  // Hello World: Helvetica 5167 units, Times-Bold 5306 units, 11 characters, 1 space.
  const Case cases[] = {
      {4, 12, "Hello World", 0, 0, 100, 62.004},
      {4, 12, "Hello World", 1, 2, 50, (62.004 + 2 + 10) * 0.5},
      {6, 12, "Hello World", 0, 0, 100, 62.004},  // oblique shares the widths
      {9, 10, "Hello World", 0, 0, 100, 53.06},
      {9, 10, "Hello World", -0.5, 3, 200, (53.06 + 3 - 5) * 2},
      {0, 10, "Hello World", 0, 0, 100, 66.0},
      {4, 12, "x", 5, 5, 100, 500 * 0.012},  // one character: no character spacing
      {4, 12, "", 5, 5, 100, 0.0},
  };
  for (const Case& c : cases) {
    const CStdFontText font = Loaded(c.font, Tarvoni::cp1252, c.size);
    EXPECT_NEAR(font.GetTextWidthA(c.text, std::strlen(c.text), c.cs, c.ws, c.hs), c.expected, 1e-9)
        << c.font << " " << c.text;
    // Each char is widened by value, which suits these ASCII texts; the length passed on counts
    // 16-bit units, not bytes.
    std::u16string wide(c.text, c.text + std::strlen(c.text));
    EXPECT_NEAR(font.GetTextWidthW(reinterpret_cast<const std::uint16_t*>(wide.data()), wide.size(), c.cs, c.ws,
                                   c.hs),
                c.expected, 1e-9);
  }
}

// The last argument turns kerning on. A pair's adjustment is in the same thousandths as the
// widths: "AV" in font 4 is 667 + 667 - 71 = 1263 units, or 12.63 at size 10.
TEST(StdFontMeasure, KerningPairsNarrowTheText) {
  struct Case { std::uint32_t font; const char* text; double expected; };
  const Case cases[] = {
      {4, "AV", (667 + 667 - 71) * 0.01},
      {4, "To", (611 + 556 - 91) * 0.01},
      {8, "AV", (722 + 722 - 128) * 0.01},
      {0, "AV", 12.0},  // Courier has no pairs
  };
  for (const Case& c : cases) {
    const CStdFontText font = Loaded(c.font, Tarvoni::cp1252, 10);
    EXPECT_NEAR(font.GetTextWidthA(c.text, 2, 0, 0, 100, true), c.expected, 1e-9) << c.font << c.text;
    // Going through std::uint8_t keeps a signed char from being sign-extended and avoids a
    // narrowing conversion inside the braces.
    const std::uint16_t wide[2] = {static_cast<std::uint8_t>(c.text[0]), static_cast<std::uint8_t>(c.text[1])};
    EXPECT_NEAR(font.GetTextWidthW(wide, 2, 0, 0, 100, true), c.expected, 1e-9);
  }
}

TEST(StdFontMeasure, UnicodeTextMeasuresThroughTheCodePage) {
  const CStdFontText font = Loaded(4, Tarvoni::cp1252, 10);
  const std::uint16_t euroDash[3] = {0x20AC, 0x2013, 0x4E00};  // Euro, endash, unknown -> '?'
  // The unknown character is measured as the '?' that replaces it, also 556 wide, so it is not
  // dropped from the total.
  EXPECT_NEAR(font.GetTextWidthW(euroDash, 3, 0, 0, 100), (556 + 556 + 556) * 0.01, 1e-9);
  const CStdFontText symbol = Loaded(Tarvoni::kStdSymbol, Tarvoni::cpSymbol, 10);
  const std::uint16_t alpha[2] = {0xF061, 'a'};  // the symbol range addresses codes directly
  EXPECT_NEAR(symbol.GetTextWidthW(alpha, 2, 0, 0, 100), 2 * 6.31, 1e-9);
}

// Unlike GetTextWidthA, the last code gets character spacing too: 3 + 13.9 + 2 = 18.9 here, where
// counting only the gaps between codes would give 17.9.
TEST(StdFontMeasure, CodeStringsCarrySpacingOnEveryCode) {
  const CStdFontText font = Loaded(4, Tarvoni::cp1252, 10);
  const std::uint8_t codes[3] = {'a', ' ', 'b'};
  EXPECT_NEAR(font.GetCodeStringWidth(codes, 3, 1, 2, 100), 3 * 1 + (556 + 278 + 556) * 0.01 + 2, 1e-9);
  EXPECT_EQ(font.GetCodeStringWidth(codes, 0, 1, 2, 100), 0.0);
}

} // namespace

namespace {

// The font code pages agree with the engine's general 8-bit tables wherever
// those define a character.
TEST(StdFontEncoding, CodePageTablesAgreeWithTheEngineTables) {
  for (const std::uint32_t cp : {static_cast<std::uint32_t>(Tarvoni::cp1252),
                                 static_cast<std::uint32_t>(Tarvoni::cpPDFDoc)}) {
    std::uint16_t table[256] = {};
    // ASSERT leaves the whole test, so a failure for the first page also skips the second.
    ASSERT_TRUE(Tarvoni::FillCodePageTable(cp, 0, table));
    const std::uint16_t* engine = DOCDRV::GetCodePageTable(static_cast<std::int32_t>(cp));
    // Without an engine table there is nothing to compare, and the page is passed over without a
    // failure.
    if (!engine) continue;
    for (int c = 0x20; c < 256; ++c) {
      // Codes a code page leaves undefined keep their own value here.
      const bool undefined = c >= 0x80 && table[c] == c;
      // Above 0x7F this leaves the codes that the page maps to another value, such as 0x80, which
      // is U+20AC in cp1252.
      if (engine[c] != 0 && c != 0x7F && !undefined) {
        EXPECT_EQ(table[c], engine[c]) << cp << " " << c;
      }
    }
  }
}

} // namespace

// The 14 standard fonts: loading, code pages, encoding and measurement.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_codepage.h"
#include "foundation/drv_crc32.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_stream.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/fonts/pdf_code_pages.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/fonts/pdf_std_font.h"
#include "tarvoni/fonts/pdf_std_font_data.h"

namespace std_font_test {

namespace {

using Tarvoni::CPDFStdFont;

// Loads standard fonts by index and compares their metrics, code tables, widths and written text
// with literal values. A code is followed through the font's code-to-Unicode table into its glyph
// map, so the tests cover both lookups as well as the measuring and writing that build on them.
// Further tests search the font catalogue, hand a font's encoding and widths to a replacing font
// and pass in width arrays. Loaded reports a failed load with EXPECT, since it has to return a
// value, and sets the size after the load.
std::unique_ptr<CPDFStdFont> Loaded(std::int32_t index, std::int32_t codePage, double size) {
  auto font = std::make_unique<CPDFStdFont>(0, nullptr);
  EXPECT_EQ(font->LoadStdMetrics(Tarvoni::slmPageFont, index, DRV_FONT::fsRegular, codePage), 0);
  font->SetFontSize(size);
  return font;
}

// Two lookups, from code to Unicode and from there to a width in font units, which does not depend
// on the font size. In Helvetica with code page 2, 0x80 leads to U+20AC and then to 556.
std::uint16_t CodeWidth(CPDFStdFont& font, std::uint8_t code) {
  return font.Glyphs()->GetCodeWidth(font.GetCodeToUnicode()[code]);
}
// Takes the same path to the glyph index. A result of 0 does not by itself mean that the character
// is absent, because the space is glyph 0 too.
std::uint16_t CodeGlyph(CPDFStdFont& font, std::uint8_t code) {
  return font.Glyphs()->GetGlyph(font.GetCodeToUnicode()[code]);
}

TEST(StdFontLoad, RefusesCodePagesWithoutABuiltInTable) {
  CPDFStdFont font(0, nullptr);
  EXPECT_EQ(font.LoadStdMetrics(0, 4, 0, 1), DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 163));
  EXPECT_EQ(font.LoadStdMetrics(0, 4, 0, DRV_FONT::fcpGlyphIndexes),
            DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 163));
  // The refused loads have selected no font, so the index still says none.
  EXPECT_EQ(font.GetStdFontIndex(), -1);
  // An index beyond the fourteen fonts: "Invalid font index!".
  EXPECT_EQ(font.LoadStdMetrics(0, 14, 0, 2), DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 414));
  // The range is checked at both ends, 14 above and -1 below.
  EXPECT_EQ(font.LoadStdMetrics(0, -1, 0, 2), DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 414));
  // The same object loads normally after four refusals, so a failed load does not block a later
  // one.
  ASSERT_EQ(font.LoadStdMetrics(0, 4, 0, DRV_FONT::fcpUnicode), 0);
  EXPECT_EQ(font.GetCodePage(), DRV_FONT::fcpUnicode);
  // The font keeps reporting the Unicode code page it was given but writes its codes in code page
  // 2.
  EXPECT_EQ(font.GetEncodingCodePage(), 2);
}

TEST(StdFontLoad, MetricsComeFromTheFontTable) {
  auto font = Loaded(1, 2, 10);  // Courier-Bold
  EXPECT_STREQ(font->GetBaseFontName(), "Courier-Bold");
  EXPECT_TRUE(font->IsFixedPitch());
  EXPECT_TRUE(font->IsStandardFont());
  EXPECT_EQ(font->GetFontType(), DRV_FONT::ftType1);
  // PDF's descriptor flags add up here: 1 for fixed pitch, 0x20 for a nonsymbolic font and 0x40000
  // for forced bold.
  EXPECT_EQ(font->GetDescriptorFlags(), 1u | 0x40000u | 0x20u);
  // Metrics are scaled by the size: 629 units at size 10 give 6.29.
  EXPECT_NEAR(font->GetAscent(), 6.29, 1e-5);
  EXPECT_NEAR(font->GetDescent(), -1.57, 1e-5);
  EXPECT_NEAR(font->GetUnderlinePosition(), -1.25, 1e-5);
  // The line height has its own pair of values, 811 + 249 = 1060 units or 10.6. Ascent and descent
  // would add up to only 7.86.
  EXPECT_NEAR(font->GetLineHeight(), (811 + 249) * 0.01, 1e-5);
  EXPECT_EQ(font->GetFontStyle(), DRV_FONT::fsBold);
  EXPECT_STREQ(font->Name().Bytes(), "Courier");  // family
  EXPECT_STREQ(font->FullName().Name().Bytes(), "Courier Bold");
  std::uint32_t state = 0xFFFFFFFFu;
  // The key comes from the lower-case spelling and must still match the font whose base name is
  // Courier-Bold.
  EXPECT_TRUE(font->HasNameKey(2, DOCDRV::CRC32Str(state, 2, "courier-bold")));
  ASSERT_NE(Tarvoni::CurrentName(font.get()), nullptr);
  // Only the prefix of the resource name is compared; what follows it is left open.
  EXPECT_EQ(std::string(Tarvoni::CurrentName(font.get())).substr(0, 3), "/FT");

  auto symbol = Loaded(12, 2, 10);
  EXPECT_EQ(symbol->GetDescriptorFlags(), 4u);
  EXPECT_TRUE(symbol->IsSymbolic());
  auto italic = Loaded(10, 2, 10);
  EXPECT_EQ(italic->GetDescriptorFlags(), 0x40u | 0x20u);
}

TEST(StdFontLoad, WinAnsiCodesMapToGlyphsWithBulletForGaps) {
  auto font = Loaded(4, 2, 12);
  EXPECT_EQ(font->GetCodeToUnicode()[0x80], 0x20AC);
  EXPECT_EQ(CodeWidth(*font, 0x80), 556);                       // Euro
  // A gap in the code page shows the bullet glyph with the bullet's width of 350, not an empty
  // glyph.
  EXPECT_EQ(CodeGlyph(*font, 0x81), Tarvoni::kStdBulletGlyph);  // undefined in cp1252
  EXPECT_EQ(CodeWidth(*font, 0x81), 350);
  EXPECT_EQ(CodeGlyph(*font, 0x20), 0);
  EXPECT_EQ(font->GetCodeToUnicode()[0xA0], 0x20);  // no-break space shown as space
  EXPECT_EQ(CodeWidth(*font, 0xA0), 278);
  EXPECT_EQ(CodeGlyph(*font, 0x05), 0);    // control codes take glyph 0
  EXPECT_EQ(CodeWidth(*font, 0x96), 556);  // endash
  // The reverse lookup gives the glyph's Unicode value, U+2022, and not 0x81, the code that led to
  // the glyph above.
  EXPECT_EQ(font->Glyphs()->GetCodeOfGlyph(Tarvoni::kStdBulletGlyph), 0x2022u);
}

TEST(StdFontLoad, OtherTextCodePagesFollowTheirTables) {
  // A case follows one code to its Unicode value and its Helvetica width. The fi ligature appears
  // at 0xDE, 0x93 and 0xAE, depending on the code page, and measures 500 each time.
  struct Case {
    std::int32_t codePage;
    std::uint8_t code;
    std::uint16_t unicode;
    std::uint16_t width;
  };
  const Case cases[] = {
      {DRV_FONT::fcpMacRoman, 0x80, 0x00C4, 667},  // Adieresis
      {DRV_FONT::fcpMacRoman, 0xCA, 0x0020, 278},  // no-break space
      {DRV_FONT::fcpMacRoman, 0xDE, 0xFB01, 500},  // fi
      {DRV_FONT::fcpPDFDoc, 0x18, 0x02D8, 333},    // breve
      {DRV_FONT::fcpPDFDoc, 0xA0, 0x20AC, 556},    // Euro
      {DRV_FONT::fcpPDFDoc, 0x93, 0xFB01, 500},    // fi
      {DRV_FONT::fcpAdobeStd, 0x27, 0x2019, 222},  // quoteright
      {DRV_FONT::fcpAdobeStd, 0xAE, 0xFB01, 500},  // fi
  };
  for (const Case& c : cases) {
    auto font = Loaded(4, c.codePage, 10);
    EXPECT_EQ(font->GetCodeToUnicode()[c.code], c.unicode) << c.codePage << " " << int(c.code);
    EXPECT_EQ(CodeWidth(*font, c.code), c.width) << c.codePage << " " << int(c.code);
  }
}

TEST(StdFontLoad, SymbolAndDingbatsUseTheirBuiltInCodes) {
  auto symbol = Loaded(12, 2, 10);
  EXPECT_EQ(symbol->GetEncodingCodePage(), DRV_FONT::fcpSymbol);
  // Symbol codes are placed in the private range at 0xF000: the letter a, 0x61, becomes 0xF061.
  EXPECT_EQ(symbol->GetCodeToUnicode()['a'], 0xF061);
  EXPECT_EQ(CodeWidth(*symbol, 'a'), 631);   // alpha
  EXPECT_EQ(CodeWidth(*symbol, 'b'), 549);   // beta
  EXPECT_EQ(CodeWidth(*symbol, 0xA0), 750);  // Euro
  // Two ways of having no character of its own: this code has width 0, while 0x10 below falls back
  // to glyph 0 and takes its width of 250.
  EXPECT_EQ(CodeWidth(*symbol, 0x80), 0);    // no glyph
  EXPECT_EQ(CodeWidth(*symbol, 0x10), 250);  // below the glyph set: glyph 0
  // Starts at 1 so that the 0 expected afterwards shows that the call has written it.
  std::uint16_t offset = 1;
  EXPECT_TRUE(symbol->Glyphs()->IsSymbolFont(offset));
  EXPECT_EQ(offset, 0);
  auto dingbats = Loaded(13, DRV_FONT::fcpSymbol, 10);
  EXPECT_EQ(CodeWidth(*dingbats, 0x21), 974);  // a1
  EXPECT_EQ(CodeWidth(*dingbats, 0x22), 961);  // a2
  // A text font asked for the symbol code page takes codes as Unicode.
  auto helv = Loaded(4, DRV_FONT::fcpSymbol, 10);
  // Code 0xE9 stays U+00E9, and in the same way 0x80 stays U+0080 here instead of becoming the
  // Euro of code page 2.
  EXPECT_EQ(helv->GetCodeToUnicode()[0xE9], 0xE9);
  EXPECT_EQ(helv->GetCodePage(), DRV_FONT::fcpSymbol);
  EXPECT_EQ(CodeWidth(*helv, 0x80), 278);  // no glyph for U+0080: glyph 0
  EXPECT_FALSE(helv->Glyphs()->IsSymbolFont(offset));
}

TEST(StdFontEncoding, UnicodeToWinAnsiCoversTheCodePage) {
  auto font = Loaded(4, 2, 10);
  // The soft hyphen U+00AD turns into the plain hyphen 0x2D. U+0081 gives a question mark like any
  // character outside the code page, although the code 0x81 itself shows a bullet when written.
  const std::pair<std::uint32_t, std::uint8_t> cases[] = {
      {'A', 'A'},     {0x20, 0x20},   {0xE9, 0xE9},   {0xAD, 0x2D},  {0x20AC, 0x80}, {0x2122, 0x99},
      {0x0178, 0x9F}, {0x2026, 0x85}, {0x0152, 0x8C}, {0x4E00, '?'}, {0x0081, '?'},
  };
  for (const auto& c : cases)
    EXPECT_EQ(font->UnicodeToWinAnsi(c.first), c.second) << std::hex << c.first;
}

TEST(StdFontEncoding, UnicodeToCodeSearchesTheUpperHalf) {
  auto font = Loaded(8, 2, 10);
  EXPECT_EQ(font->UnicodeToCode('x'), static_cast<std::uint32_t>('x'));
  EXPECT_EQ(font->UnicodeToCode(0x20AC), 0x80u);
  EXPECT_EQ(font->UnicodeToCode(0x017E), 0x9Eu);
  EXPECT_EQ(font->GetMissingCount(), 0u);
  // The question mark takes the place of the missing character, and the count checked next is what
  // tells it from a question mark in the text.
  EXPECT_EQ(font->UnicodeToCode(0x4E00), static_cast<std::uint32_t>('?'));
  EXPECT_EQ(font->GetMissingCount(), 1u);           // recorded as missing
  EXPECT_EQ(font->UnicodeToCode(0xF041), 0xF041u);  // symbol range passes through
  // The plain search answers 0 for a missing character, where UnicodeToCode puts in the question
  // mark.
  EXPECT_EQ(font->FindCode(0x4E00), 0);
}

TEST(StdFontMeasure, WidthsWithSpacingAndScaling) {
  struct Case {
    std::int32_t font;
    double size;
    const char* text;
    double cs, ws, hs;
    double expected;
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
    auto font = Loaded(c.font, 2, c.size);
    const auto length = static_cast<std::uint32_t>(std::strlen(c.text));
    EXPECT_NEAR(font->GetTextWidthA(c.text, length, c.cs, c.ws, c.hs), c.expected, 1e-4)
        << c.font << " " << c.text;
    // The texts are plain ASCII, so widening the bytes one by one gives the same characters and
    // both calls must measure alike.
    std::u16string wide(c.text, c.text + length);
    EXPECT_NEAR(font->GetTextWidthW(reinterpret_cast<const std::uint16_t*>(wide.data()), length,
                                    c.cs, c.ws, c.hs),
                c.expected, 1e-4);
  }
}

TEST(StdFontMeasure, KerningPairsNarrowTheText) {
  struct Case {
    std::int32_t font;
    const char* text;
    double expected;
  };
  // The pair value comes off the sum of the two widths: 667 + 667 - 71 = 1263 units, or 12.63 at
  // size 10. Courier keeps its full 12.0, so the last comparison in the loop allows equality.
  const Case cases[] = {
      {4, "AV", (667 + 667 - 71) * 0.01},
      {4, "To", (611 + 556 - 91) * 0.01},
      {8, "AV", (722 + 722 - 128) * 0.01},
      {0, "AV", 12.0},  // Courier has no pairs
  };
  for (const Case& c : cases) {
    auto font = Loaded(c.font, 2, 10);
    EXPECT_NEAR(font->GetKernedTextWidthA(c.text, 2, 0, 0, 100), c.expected, 1e-4)
        << c.font << c.text;
    // The cast through an unsigned byte keeps a character above 0x7F from being sign-extended into
    // another 16-bit value.
    const std::uint16_t wide[2] = {static_cast<std::uint8_t>(c.text[0]),
                                   static_cast<std::uint8_t>(c.text[1])};
    EXPECT_NEAR(font->GetKernedTextWidthW(wide, 2, 0, 0, 100), c.expected, 1e-4);
    // Without kerning the pair takes its full width.
    EXPECT_GE(font->GetTextWidthA(c.text, 2, 0, 0, 100), c.expected - 1e-6);
  }
}

TEST(StdFontMeasure, UnicodeTextMeasuresThroughTheCodePage) {
  auto font = Loaded(4, 2, 10);
  const std::uint16_t euroDash[3] = {0x20AC, 0x2013, 0x4E00};  // Euro, endash, unknown -> '?'
  // The unknown character is measured as the question mark that replaces it, which is 556 wide
  // like the other two: 1668 units or 16.68.
  EXPECT_NEAR(font->GetTextWidthW(euroDash, 3, 0, 0, 100), (556 + 556 + 556) * 0.01, 1e-4);
  auto symbol = Loaded(12, DRV_FONT::fcpSymbol, 10);
  const std::uint16_t alpha[2] = {0xF061, 'a'};  // the symbol range addresses codes directly
  // U+F061 and a plain a reach the same glyph, alpha, so the text is twice 6.31 wide.
  EXPECT_NEAR(symbol->GetTextWidthW(alpha, 2, 0, 0, 100), 2 * 6.31, 1e-4);
}

TEST(StdFontMeasure, CodeStringsCarrySpacingOnEveryCode) {
  auto font = Loaded(4, 2, 10);
  const std::uint8_t codes[3] = {'a', ' ', 'b'};
  // All three codes carry the character spacing here, the last one too: 3 + 13.9 + 2 = 18.9.
  // GetTextWidthA counts only the two gaps and would give 17.9.
  EXPECT_NEAR(font->GetCodeStringWidth(codes, 3, 1, 2, 100), 3 * 1 + (556 + 278 + 556) * 0.01 + 2,
              1e-4);
  // Preparing the space width must not change the result, so the same measurement is repeated
  // after it.
  ASSERT_EQ(font->InitSpaceWidth(), 0);
  EXPECT_NEAR(font->GetCodeStringWidth(codes, 3, 1, 2, 100), 3 * 1 + (556 + 278 + 556) * 0.01 + 2,
              1e-4);
  EXPECT_EQ(font->GetCodeStringWidth(codes, 0, 1, 2, 100), 0.0);
}

TEST(StdFontText, WrittenCodesAndGlyphRecords) {
  auto font = Loaded(4, 2, 10);
  DOCDRV::CStream out(256);
  std::uint32_t length = 6, spaces = 0;
  double width = 0;
  // Six codes become eight bytes because each parenthesis gets a backslash. Code 0x81 is written
  // as it is, although it shows the bullet.
  EXPECT_EQ(font->WriteTextA(out, "A\x80 (\x81)", length, width, 0, 0, 100, spaces), 8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetBuffer(0)), out.GetSize()),
            "A\x80 \\(\x81\\)");
  EXPECT_EQ(spaces, 1u);
  // The width counts the six characters and not the added backslashes: 2517 units at size 10 are
  // 25.17.
  EXPECT_NEAR(width, (667 + 556 + 278 + 333 + 350 + 333) * 0.01, 1e-4);
  // A record per used code, behind the two every font starts with.
  const DRV_FONT::TGlyph* euro = font->Glyphs()->FindByCode(0x80);
  ASSERT_NE(euro, nullptr);
  EXPECT_EQ(euro->Unicode, 0x20ACu);
  EXPECT_EQ(euro->Width, 556);
  // The usage count stands at 1 after one write, whatever the number of characters in it.
  EXPECT_EQ(font->GetUsageCount(), 1);
  EXPECT_EQ(font->GetMissingCount(), 0u);
  EXPECT_EQ(font->FindUnsupportedCharA("ab\x81", 3), -1);  // the bullet stands in
  const std::uint16_t wide[2] = {'a', 0x4E00};
  // The result is the position of the first character without a code: the letter at 0 passes and
  // U+4E00 at 1 is reported. A text without such a character gives -1, as above.
  EXPECT_EQ(font->FindUnsupportedCharW(wide, 2), 1);
}

TEST(StdFontText, CharWidthsOfCodes) {
  auto font = Loaded(8, 2, 10);
  std::uint32_t width = 0;
  const std::uint8_t a = 'A', control = 5;
  // The width comes back through the last argument in font units, so the size of 10 does not
  // enter. A control code is answered with -1.
  EXPECT_EQ(font->GetCharWidth(&a, 1, 0, width), 1);
  EXPECT_EQ(width, 722u);
  EXPECT_EQ(font->GetCharWidth(&control, 1, 0, width), -1);
}

TEST(StdFontText, ImportedDifferencesRenameCodes) {
  Tarvoni::CPDFEncoding encoding;
  encoding.HasDifferences = true;
  // A run names consecutive codes from its start, so 65 becomes the Euro and 66 the bullet. The
  // run at 200 is separate and leaves the codes between as they are.
  encoding.Differences.push_back({65, {"/Euro", "/bullet"}});
  encoding.Differences.push_back({200, {"/space"}});
  CPDFStdFont font(0, nullptr);
  // The encoding is attached before the load, and the code table already holds the renamed codes
  // when the load returns.
  font.AttachEncoding(&encoding);
  ASSERT_EQ(font.LoadStdMetrics(0, 4, 0, 2), 0);
  EXPECT_EQ(font.GetCodeToUnicode()[65], 0x20AC);
  EXPECT_EQ(font.GetCodeToUnicode()[66], 0x2022);
  EXPECT_TRUE(font.IsExcludedFromReuse());
  EXPECT_EQ(font.GetFirstChar(), 32u);
  font.SetFontSize(10);
  // The bytes A and B are measured as Euro and bullet, 906 units or 9.06, and not as the letters.
  EXPECT_NEAR(font.GetTextWidthA("AB", 2, 0, 0, 100), (556 + 350) * 0.01, 1e-4);
}

}  // namespace

namespace {

using Tarvoni::CPDFStdFntHdlr;

TEST(StdFontCatalogue, FamiliesChooseTheMemberByStyleAndCodePage) {
  const CPDFStdFntHdlr fonts;
  const auto family = CPDFStdFntHdlr::nkFamily;
  // The upper bits of the style hold the weight, 0x258 = 600, and the lowest ones the style flags.
  // The weight alone does not choose a bold member: with only the italic flag the result is the
  // oblique font 6.
  EXPECT_EQ(fonts.FindFontA("Helvetica", 0x25800001u, 2, family), 6);  // weight 600, italic
  EXPECT_EQ(fonts.FindFontA("Helvetica", 0x25800002u, 2, family),
            5);  // weight 600 with bold request
  EXPECT_EQ(fonts.FindFontA("Times", DRV_FONT::fsBold | DRV_FONT::fsItalic, 62, family), 11);
  EXPECT_EQ(fonts.FindFontA("Courier", DRV_FONT::fsRegular, 39, family), 0);
  // Symbol has a single member, so the bold request changes nothing. It also accepts code page 1,
  // which Courier refuses below.
  EXPECT_EQ(fonts.FindFontA("Symbol", DRV_FONT::fsBold, 1, family), 12);
  EXPECT_EQ(fonts.FindFontA("ZapfDingbats", 0, 1, family), 13);
  EXPECT_EQ(fonts.FindFontA("Courier", 0, 1, family), -1);
  EXPECT_EQ(fonts.FindFontA("Arial", 0, 2, family), -1);
  // Glyph indexes are refused for the text fonts and for Symbol alike.
  EXPECT_EQ(fonts.FindFontA("Helvetica", 0, DRV_FONT::fcpGlyphIndexes, family), -1);
  EXPECT_EQ(fonts.FindFontA("Symbol", 0, DRV_FONT::fcpGlyphIndexes, family), -1);
}

TEST(StdFontCatalogue, NamesAndKeys) {
  CPDFStdFntHdlr fonts;
  EXPECT_EQ(fonts.FindFontA("Helvetica-Bold", 0, 2, CPDFStdFntHdlr::nkPostScript), 5);
  EXPECT_EQ(fonts.FindFontA("Times Bold Italic", 0, 66, CPDFStdFntHdlr::nkFullName), 11);
  EXPECT_EQ(fonts.FindFontA("ITC Zapf Dingbats", 0, 5, CPDFStdFntHdlr::nkFullName), 13);
  // The name fits, but a text font is not found for a code page it cannot encode. ZapfDingbats
  // above is found although it was asked for with code page 5.
  EXPECT_EQ(fonts.FindFontA("Helvetica", 0, 1, CPDFStdFntHdlr::nkPostScript), -1);
  // No length is passed, so the closing zero ends the name.
  const std::uint16_t wide[] = {'C', 'o', 'u', 'r', 'i', 'e', 'r', '-', 'B', 'o', 'l', 'd', 0};
  EXPECT_EQ(fonts.FindFontW(wide, 0, 2, CPDFStdFntHdlr::nkPostScript), 1);
  std::uint32_t state = 0xFFFFFFFFu;
  // The key is built without regard to case, and the search is told the same mode; the lower-case
  // spelling therefore finds Times-Italic.
  const std::uint32_t key = DOCDRV::CRC32Str(state, DOCDRV::crcNoCase, "times-italic");
  EXPECT_EQ(fonts.FindFontByKey(DOCDRV::crcNoCase, key, 0, 2, CPDFStdFntHdlr::nkPostScript), 10);
  // Switching the catalogue off makes the very search that gave 5 at the start of this test find
  // nothing.
  fonts.SetEnabled(false);
  EXPECT_EQ(fonts.FindFontA("Helvetica-Bold", 0, 2, CPDFStdFntHdlr::nkPostScript), -1);
}

TEST(StdFontCatalogue, EnumerationStopsWhereTheCallbackSays) {
  const CPDFStdFntHdlr fonts;
  struct State {
    int calls = 0;
    std::string names;
  };
  State state;
  // The lambda captures nothing, so that it can be passed as a plain function; the state travels
  // through the data pointer instead.
  auto callback = [](void* data, const std::uint16_t* family, const char* fontName,
                     std::uint32_t) -> std::int32_t {
    auto* s = static_cast<State*>(data);
    s->names += fontName;
    // The family and the font name must start with the same letter. A mismatch leaves an
    // exclamation mark in the collected names and fails the comparison below.
    s->names += family[0] == fontName[0] ? ";" : "!";
    // Any result but 0 ends the enumeration, here at the fifth font.
    return ++s->calls == 5 ? 1 : 0;
  };
  // The result is 4 after five calls, so the font at which the callback stopped is not counted.
  // Without a callback the same function simply gives the number of fonts.
  EXPECT_EQ(fonts.EnumFonts(&state, callback), 4);
  EXPECT_EQ(state.names, "Courier;Courier-Bold;Courier-Oblique;Courier-BoldOblique;Helvetica;");
  EXPECT_EQ(fonts.EnumFonts(nullptr, nullptr), 14);
}

}  // namespace

namespace {

TEST(StdFontText, KernedTextCarriesPairsAsTJNumbers) {
  auto font = Loaded(4, 2, 10);
  struct Case {
    const char* text;
    const char* written;
  };
  // TJ numbers are subtracted from the position, so a pair value of -71 is written as 71 and a
  // widening pair gets a minus sign. The outer brackets are missing because the caller writes
  // them.
  const Case cases[] = {
      {"AV", "A)71(V"},
      {"To yo", "T)91(o y)22(o"},     // pairs T-o -91, y-o -22
      {"Courier", "C)2(our)-1(ier"},  // r-i widens: a negative number
      {"A(V", "A\\(V"},               // no pair across the parenthesis
  };
  for (const Case& c : cases) {
    DOCDRV::CStream out(256);
    // The length goes in as the number of characters and comes back as the number of bytes
    // written: 2 becomes 6 for "A)71(V".
    std::uint32_t length = static_cast<std::uint32_t>(std::strlen(c.text)), spaces = 0;
    double width = 0;
    ASSERT_GE(font->WriteKernedTextA(out, c.text, length, width, 0, 0, 100, spaces), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetBuffer(0)), out.GetSize()),
              c.written);
    EXPECT_EQ(length, std::strlen(c.written));
    // The width reported while writing must equal the one measured separately, or text placed by
    // the measurement would drift from the text drawn.
    EXPECT_NEAR(width,
                font->GetKernedTextWidthA(c.text, static_cast<std::uint32_t>(std::strlen(c.text)),
                                          0, 0, 100),
                1e-4)
        << c.text;
    std::u16string wide(c.text, c.text + std::strlen(c.text));
    DOCDRV::CStream outW(256);
    // The first call has replaced the length with its byte count, so it must be set to the
    // character count again.
    length = static_cast<std::uint32_t>(wide.size());
    ASSERT_GE(font->WriteKernedTextW(outW, reinterpret_cast<const std::uint16_t*>(wide.data()),
                                     length, width, 0, 0, 100, spaces),
              0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(outW.GetBuffer(0)), outW.GetSize()),
              c.written);
  }
}

}  // namespace

namespace {

// A font that stands in for a standard font and records what it is handed.
class CDelegateFont : public DRV_FONT::IFont {
 public:
  CDelegateFont() : IFont(1, DRV_FONT::fokTrueType) {}
  void LoadForEditing() override {}
  void CloseFontFile() override {}
  void UseFullEncoding() override {}
  std::int32_t CompleteEncoding() override { return 0; }
  std::int32_t InitSpaceWidth() override { return 0; }
  bool HasNameKey(std::int32_t, std::uint32_t) const override { return false; }
  const char* GetBaseFontName() const override { return "Arial"; }
  std::uint32_t GetBaseFontNameLength() const override { return 5; }
  Tarvoni::CPDFFontDescriptor* GetFontDescriptor() const override { return nullptr; }
  std::int32_t GetFontFileSubtype() const override { return DRV_FONT::ffsNoSubtype; }
  const char* GetDescriptorFontName() const override { return "Arial"; }
  std::int32_t GetFontType() const override { return DRV_FONT::ftTrueType; }
  std::uint32_t GetDescriptorFlags() const override { return 32; }
  const char* GetPostScriptName() const override { return "ArialMT"; }
  bool IsFontFileOpen() const override { return true; }
  void SetEncoding(Tarvoni::CPDFEncoding* encoding, bool symbolic) override {
    ++encodings;
    // -1 records a call without an encoding, which differs from the initial -2 of a font that was
    // never called.
    baseEncoding = encoding ? encoding->BaseEncoding : -1;
    symbolicEncoding = symbolic;
  }
  bool OpenFontFile() override { return true; }
  void ResetRenderState() override {}
  void WriteFontObject(Tarvoni::IObjectWriter&, DOCDRV::CStream&) override { ++writes; }
  std::int32_t ResetGlyphs(std::uint32_t firstCode, float* widths) override {
    resetFirst = firstCode;
    // The array is indexed by the code itself and not by its distance from the first code, so A is
    // read at 65 even though the first code is 32.
    resetWidthA = widths ? widths['A'] : -1;
    return 0;
  }
  int encodings = 0, writes = 0;
  std::int32_t baseEncoding = -2;
  bool symbolicEncoding = false;
  std::uint32_t resetFirst = 0;
  float resetWidthA = 0;
};

TEST(StdFontDelegate, HandsEncodingAndWidthsToTheReplacingFont) {
  struct Case {
    std::int32_t index, codePage, base;
    bool stdDelegate, symbolic;
  };
  // The two code pages with WinAnsi and MacRoman as base mark the replacement as a standard
  // delegate; the one with the Standard base does not. Symbol passes no encoding, so the recorded
  // base is -1, and sets the symbolic flag.
  const Case cases[] = {
      {4, 2, Tarvoni::beWinAnsi, true, false},
      {8, 62, Tarvoni::beMacRoman, true, false},
      {0, 63, Tarvoni::beStandard, false, false},
      {12, 2, -1, false, true},  // Symbol: no encoding passed
  };
  for (const Case& c : cases) {
    CPDFStdFont font(0, nullptr);
    ASSERT_EQ(font.LoadStdMetrics(Tarvoni::slmPageFont, c.index, DRV_FONT::fsRegular, c.codePage),
              0);
    CDelegateFont replacement;
    font.SetDelegateFont(&replacement);
    // Loading for editing is what triggers the handover; the checks below look at what the
    // replacement recorded during this call.
    font.LoadForEditing();
    EXPECT_EQ(replacement.encodings, 1);
    EXPECT_EQ(replacement.baseEncoding, c.base) << c.index;
    EXPECT_EQ(replacement.symbolicEncoding, c.symbolic);
    EXPECT_EQ(replacement.IsStdDelegate(), c.stdDelegate) << c.index;
    EXPECT_TRUE(replacement.IsExcludedFromReuse());
    EXPECT_EQ(replacement.resetFirst, 32u);
    EXPECT_EQ(replacement.resetWidthA, static_cast<float>(CodeWidth(font, 'A')));
    // Writing goes to the replacement from now on.
    DOCDRV::CStream out(16);
    // The document only serves as the object writer that the call takes.
    Tarvoni::CPDF pdf;
    font.WriteFontObject(pdf, out);
    EXPECT_EQ(replacement.writes, 1);
  }
}

TEST(StdFontDelegate, TheEncodingOfAStandardFontIsFixed) {
  auto font = Loaded(4, 2, 10);
  Tarvoni::CPDFEncoding encoding;
  // A loaded standard font refuses another encoding with an exception, and the check after it
  // shows that nothing was stored on the way.
  EXPECT_THROW(font->SetEncoding(&encoding, false), DOCDRV::CDrvException);
  EXPECT_EQ(font->GetEncoding(), nullptr);
}

}  // namespace

namespace {

TEST(StdFontWidths, ImportedWidthArraysAreCutToTheCodeRange) {
  auto font = Loaded(8, 2, 10);
  std::vector<float> widths(300, 0.0f);
  // Entry i belongs to code 250 + i, so index 5 is the last one that still fits a one-byte code.
  widths[0] = 900;                                   // code 250
  widths[5] = 901;                                   // code 255
  widths[6] = 999;                                   // beyond 255: ignored
  // From code 250 on only 256 - 250 = 6 entries are left. The count has to be cut before the array
  // is read, as it holds just 300 values.
  font->SetWidths(250, widths.data(), 0xFFFFFFFFu);  // a count far beyond the array is cut first
  EXPECT_EQ(font->GetLastChar(), 255u);
  EXPECT_EQ(CodeWidth(*font, 250), 900);
  EXPECT_EQ(CodeWidth(*font, 255), 901);
  EXPECT_EQ(font->GetFontFlags() & DRV_FONT::ffStdFontWidths, DRV_FONT::ffStdFontWidths);
  // The first code already lies beyond 255, so the call must leave the widths set above alone.
  font->SetWidths(300, widths.data(), 5);  // no code in range: nothing changes
  EXPECT_EQ(CodeWidth(*font, 250), 900);
}

}  // namespace

}  // namespace std_font_test

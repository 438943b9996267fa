// Imported simple fonts without program answer glyph tests and text widths
// through their metrics font, whose glyph map holds the font's codes with
// the characters its encoding gives them and the widths of its /Widths (or
// of the standard font's metrics).
#include <gtest/gtest.h>

#include <string>

#include "imported/imported_font_test_util.h"
#include "tarvoni/fonts/imported/pdf_ansi_font_base.h"

namespace nonemb_glyph_map_test {

using namespace impfont_test;

namespace {

struct TCase {
  const char* What;
  const char* Font;
  std::u16string Text;
  std::int32_t Missing;  // the position of the first character without glyph, -1 none
};

} // namespace

TEST_F(ImportedFonts, FontsWithoutProgramTestGlyphsThroughTheirEncoding) {
  const char* standard = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  const char* winAnsi = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
  const char* differences =
      "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding << /BaseEncoding /WinAnsiEncoding "
      "/Differences [228 /lslash] >> >>";
  const TCase cases[] = {
      {"standard encoding, Latin letters", standard, u"Font", -1},
      {"standard encoding has lslash", standard, u"A\u0142", -1},
      {"standard encoding lacks adieresis", standard, u"Ab\u00e4", 2},
      {"WinAnsi has adieresis and the euro", winAnsi, u"\u00e4\u20ac", -1},
      {"WinAnsi lacks lslash", winAnsi, u"\u0142", 0},
      {"no encoding has Han characters", winAnsi, u"ab\u4e00", 2},
      {"differences give lslash", differences, u"x\u0142", -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Open(PageWithFont(c.Font));
    DRV_FONT::IFont* font = PageFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->FindUnsupportedCharW(reinterpret_cast<const std::uint16_t*>(c.Text.data()),
                                         static_cast<std::uint32_t>(c.Text.size())),
              c.Missing);
  }
  Open(PageWithFont(winAnsi));
  DRV_FONT::IFont* font = PageFont();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->FindUnsupportedCharA("Glyphs", 6), -1);
}

TEST_F(ImportedFonts, FontsWithoutProgramMeasureTextWithTheirWidths) {
  // Helvetica's standard widths: A 667, V 667, space 278; the /Widths of
  // the second font are its own.
  Open(PageWithFont("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
  DRV_FONT::IFont* font = PageFont();
  ASSERT_NE(font, nullptr);
  font->SetFontSize(10.0);
  const std::u16string text = u"AV A";
  EXPECT_NEAR(font->GetTextWidthW(reinterpret_cast<const std::uint16_t*>(text.data()), 4, 0.0, 0.0, 100.0), 22.79,
              1e-6);
  EXPECT_NEAR(font->GetTextWidthA("AV A", 4, 0.0, 2.0, 100.0), 24.79, 1e-6);

  Open(PageWithFont("<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FirstChar 65 /LastChar 66 "
                    "/Widths [700.7 300] /Encoding /WinAnsiEncoding /FontDescriptor 5 0 R >>",
                    {"<< /Type /FontDescriptor /FontName /Arial /Flags 32 /FontBBox [0 -200 1000 900] /ItalicAngle 0 "
                     "/Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /MissingWidth 250 >>"}));
  font = PageFont();
  ASSERT_NE(font, nullptr);
  font->SetFontSize(10.0);
  EXPECT_NEAR(font->GetTextWidthA("ABA", 3, 0.0, 0.0, 100.0), 17.0, 1e-6);
  // C, outside the widths, is a code of the encoding like A: it has its
  // glyph, measured with the missing width.
  const std::u16string outside = u"AC";
  EXPECT_EQ(font->FindUnsupportedCharW(reinterpret_cast<const std::uint16_t*>(outside.data()), 2), -1);
  EXPECT_NEAR(font->GetTextWidthA("C", 1, 0.0, 0.0, 100.0), 2.5, 1e-6);
  // Measured, the font answers with its descriptor's metrics.
  EXPECT_NEAR(font->GetAscent(), 9.0, 1e-6);
}

} // namespace nonemb_glyph_map_test

// Simple fonts with a TrueType program answer glyph tests through the
// program's cmap table, as the renderer finds the glyphs of their codes,
// and measure text with their /Widths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "imported_font_test_util.h"
#include "tarvoni/fonts/imported/pdf_ansi_font_base.h"

namespace truetype_glyph_map_test {

using namespace impfont_test;

namespace {

// The whole Liberation Sans program (found through fontconfig).
std::string LiberationProgram() {
  return engineobj_test::ReadFile(test_fonts::FontFile("Liberation Sans:style=Regular", ".ttf"));
}

// The program with its (3,1) cmap subtable relabelled (3,0): a symbol
// subtable whose codes are the program's character values.
std::string WithoutUnicodeSubtable(std::string program) {
  auto u16 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(program[at]) << 8 | static_cast<std::uint8_t>(program[at + 1]));
  };
  auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
  const std::uint32_t tables = u16(4);
  for (std::uint32_t i = 0; i < tables; ++i) {
    if (program.compare(12 + 16 * i, 4, "cmap") != 0) continue;
    const std::uint32_t cmap = u32(12 + 16 * i + 8);
    for (std::uint32_t j = 0; j < u16(cmap + 2); ++j) {
      const std::size_t record = cmap + 4 + 8 * j;
      if (u16(record) == 3 && u16(record + 2) == 1) program[record + 3] = 0;
    }
  }
  return program;
}

// A page whose /F1 is a TrueType font embedding the program under the
// given font file key and stream entries, with the /Encoding entry (or
// none) and descriptor flags given.
std::string TrueTypePage(const std::string& program, const std::string& fileKey, const std::string& fileEntries,
                         const std::string& encoding, int flags) {
  return PageWithFont("<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+LiberationSans /FirstChar 65 "
                      "/LastChar 70 /Widths [600 667 722 722 667 611] " + encoding + " /FontDescriptor 5 0 R >>",
                      {"<< /Type /FontDescriptor /FontName /ABCDEF+LiberationSans /Flags " + std::to_string(flags) +
                           " /FontBBox [-200 -300 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 "
                           "/StemV 80 " + fileKey + " 6 0 R >>",
                       Stream(fileEntries, program)});
}

struct TProgramFile {
  const char* Key;
  const char* Entries;
};

} // namespace

TEST_F(ImportedFonts, TrueTypeFontsTestGlyphsThroughTheirProgramsCmap) {
  const std::string program = LiberationProgram();
  for (const TProgramFile& file : {TProgramFile{"/FontFile2", ""}, TProgramFile{"/FontFile3", "/Subtype /OpenType"}}) {
    SCOPED_TRACE(file.Key);
    // Code 1 shows a CJK character the program does not have.
    Open(TrueTypePage(program, file.Key, file.Entries,
                      "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [1 /uni4E00] >>", 32));
    auto* font = dynamic_cast<Tarvoni::CPDFTrueTypeAnsi*>(PageFont());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(MissingGlyph(*font, u"FACADE"), -1);
    EXPECT_EQ(MissingGlyph(*font, u"Glyph tests \u00c4\u00e9\u20ac"), -1);  // beyond ASCII too
    EXPECT_EQ(MissingGlyph(*font, u"A\u4e00"), 1);       // its code, not its glyph
    EXPECT_EQ(MissingGlyph(*font, u"AB\u0416"), 2);      // a glyph the encoding has no code for
    EXPECT_EQ(font->FindUnsupportedCharA("DECAF", 5), -1);
    EXPECT_EQ(font->FindUnsupportedCharA("AB\x01", 3), 2);
    EXPECT_GT(font->ProgramGlyphOfCode('A'), 0);
    EXPECT_NE(font->ProgramGlyphOfCode('A'), font->ProgramGlyphOfCode('B'));
    EXPECT_EQ(font->ProgramGlyphOfCode(1), 0);
  }
}

TEST_F(ImportedFonts, SymbolicTrueTypeFontsWithoutUnicodeCmapFindTheirGlyphsByCode) {
  Open(TrueTypePage(WithoutUnicodeSubtable(LiberationProgram()), "/FontFile2", "", "", 4));
  auto* font = dynamic_cast<Tarvoni::CPDFTrueTypeAnsi*>(PageFont());
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->FindUnsupportedCharA("FACADE", 6), -1);
  EXPECT_EQ(font->FindUnsupportedCharA("AB\x01", 3), 2);
  EXPECT_EQ(MissingGlyph(*font, u"CAB"), -1);
}

// /Differences name glyphs of a nonsymbolic font only: a symbolic font's
// codes reach its glyphs through the program's symbol cmap subtable, as
// other readers draw them.
TEST_F(ImportedFonts, DifferencesNameNoGlyphsOfSymbolicTrueTypeFonts) {
  const std::string program = WithoutUnicodeSubtable(LiberationProgram());
  Open(TrueTypePage(program, "/FontFile2", "", "", 4));
  auto* plain = dynamic_cast<Tarvoni::CPDFTrueTypeAnsi*>(PageFont());
  ASSERT_NE(plain, nullptr);
  const std::int32_t glyphA = plain->ProgramGlyphOfCode('A'), glyphB = plain->ProgramGlyphOfCode('B');
  ASSERT_GT(glyphA, 0);
  ASSERT_GT(glyphB, 0);
  ASSERT_NE(glyphA, glyphB);
  for (const int flags : {4, 32}) {
    SCOPED_TRACE(flags);
    Open(TrueTypePage(program, "/FontFile2", "", "/Encoding << /Differences [65 /B] >>", flags));
    auto* font = dynamic_cast<Tarvoni::CPDFTrueTypeAnsi*>(PageFont());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->ProgramGlyphOfCode('A'), flags == 4 ? glyphA : glyphB);
  }
}

TEST_F(ImportedFonts, TrueTypeFontsWithDamagedProgramsTestGlyphsAsBefore) {
  Open(TrueTypePage(LiberationProgram().substr(0, 300), "/FontFile2", "", "/Encoding /WinAnsiEncoding", 32));
  auto* font = dynamic_cast<Tarvoni::CPDFTrueTypeAnsi*>(PageFont());
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->ProgramGlyphOfCode('A'), -1);
  EXPECT_EQ(font->FindUnsupportedCharA("A", 1), 0);
}

TEST_F(ImportedFonts, FontsWithProgramMeasureTextWithTheirWidths) {
  // The /Widths (A 600, B 667) differ from the program's advances.
  Open(TrueTypePage(LiberationProgram(), "/FontFile2", "", "/Encoding /WinAnsiEncoding", 32));
  DRV_FONT::IFont* font = PageFont();
  ASSERT_NE(font, nullptr);
  font->SetFontSize(10.0);
  const std::u16string text = u"ABA";
  EXPECT_NEAR(font->GetTextWidthW(reinterpret_cast<const std::uint16_t*>(text.data()), 3, 0.0, 0.0, 100.0), 18.67,
              1e-6);
  EXPECT_NEAR(font->GetTextWidthA("ABA", 3, 1.0, 0.0, 100.0), 20.67, 1e-6);  // spacing between characters
  // Content strings measure the same.
  double width = 0;
  Decode(*font, "ABA", &width);
  EXPECT_NEAR(width, 18.67, 1e-6);
}

} // namespace truetype_glyph_map_test

// Simple fonts with a Type 1 program answer glyph tests through the
// program's glyph map: a character whose code the encoding has but the
// program lacks is missing; a symbolic font with a program of its own
// encoding finds its glyphs by code.
#include <gtest/gtest.h>

#include <string>

#include "font/drv_glyph_manager.h"
#include "imported_font_test_util.h"
#include "tarvoni/fonts/imported/pdf_ansi_font_base.h"

namespace type1_glyph_map_test {

using namespace impfont_test;

namespace {

// A page whose /F1 embeds the program with the given /Encoding entry (or
// none) and descriptor flags.
std::string Type1Page(const std::string& program, const std::string& encoding, int flags) {
  const std::size_t eexec = program.find("eexec");
  const std::size_t length1 = eexec == std::string::npos ? 0 : eexec + 6;
  return PageWithFont("<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+NimbusSans-Regular /FirstChar 65 "
                      "/LastChar 70 /Widths [667 667 722 722 667 611] " + encoding + " /FontDescriptor 5 0 R >>",
                      {"<< /Type /FontDescriptor /FontName /ABCDEF+NimbusSans-Regular /Flags " + std::to_string(flags) +
                           " /FontBBox [-200 -300 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 "
                           "/StemV 80 /FontFile 6 0 R >>",
                       Stream("/Length1 " + std::to_string(length1) + " /Length2 " +
                                  std::to_string(program.size() - length1) + " /Length3 0",
                              program)});
}

} // namespace

TEST_F(ImportedFonts, Type1FontsTestGlyphsThroughTheirProgram) {
  // Code 66 shows a CJK character the program does not have.
  Open(Type1Page(NimbusType1Program(false),
                 "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [66 /uni4E00] >>", 32));
  auto* font = dynamic_cast<Tarvoni::CPDFType1Ansi*>(PageFont());
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(MissingGlyph(*font, u"FACADE"), -1);
  EXPECT_EQ(MissingGlyph(*font, u"DEAF CAFE \u00c4\u00e9"), -1);  // beyond ASCII too
  EXPECT_EQ(MissingGlyph(*font, u"A\u4e00"), 1);  // its code, not its glyph
  EXPECT_EQ(MissingGlyph(*font, u"FAB"), 2);      // no code at all
  EXPECT_EQ(font->FindUnsupportedCharA("DECAF", 5), -1);
  EXPECT_EQ(font->FindUnsupportedCharA("BAD", 3), 0);
  // The map's widths are the program's: A is 667 units wide.
  DRV_FONT::IGlyphManager* glyphs = font->ProgramGlyphs();
  ASSERT_NE(glyphs, nullptr);
  EXPECT_EQ(glyphs->GetKind(), 2);
  const std::int32_t a = font->ProgramGlyphOfCode('A');
  ASSERT_GE(a, 0);
  EXPECT_NE(a, font->ProgramGlyphOfCode('B'));
  EXPECT_EQ(glyphs->GetGlyphWidth(static_cast<std::uint16_t>(a)), 667);
}

TEST_F(ImportedFonts, SymbolicType1FontsFindTheirGlyphsByCode) {
  Open(Type1Page(NimbusType1Program(true), "", 4));
  auto* font = dynamic_cast<Tarvoni::CPDFType1Ansi*>(PageFont());
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->FindUnsupportedCharA("FACADE", 6), -1);
  // B is not in the program's encoding, although the program has its glyph.
  EXPECT_EQ(font->FindUnsupportedCharA("FAB", 3), 2);
}

TEST_F(ImportedFonts, Type1FontsWithDamagedProgramsTestGlyphsAsBefore) {
  Open(Type1Page("%!PS-AdobeFont-1.0: Broken\n/Encoding StandardEncoding def currentfile eexec 0123456789", "", 32));
  auto* font = dynamic_cast<Tarvoni::CPDFType1Ansi*>(PageFont());
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->ProgramGlyphs(), nullptr);
  EXPECT_EQ(font->ProgramGlyphOfCode('A'), -1);
  EXPECT_EQ(font->FindUnsupportedCharA("A", 1), 0);
}

} // namespace type1_glyph_map_test

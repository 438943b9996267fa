// Simple fonts with a CFF program (bare CFF data, or the CFF table of an
// OpenType program) answer glyph tests through the program's glyph map: a
// character the encoding has but the embedded subset lacks is missing.
#include <gtest/gtest.h>

#include <string>

#include "font/drv_glyph_manager.h"
#include "font_files.h"
#include "imported_font_test_util.h"
#include "run_tool.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/fonts/imported/pdf_ansi_font_base.h"

namespace type1c_glyph_map_test {

using namespace impfont_test;

namespace {

// The CFF program of NimbusSans cut down to the glyphs of "FACDE" by
// fontTools' subsetter (name-keyed, standard charset names); with
// openType, the whole OpenType program around it.
std::string SubsetProgram(bool openType = false) {
  const char* otf = test_fonts::FontFile("Nimbus Sans:style=Regular:fontformat=CFF");
  const std::string out = engineobj_test::TmpPath(openType ? "type1c_glyph_map_subset.otf" : "type1c_glyph_map_subset.cff");
  test_tools::RunTool("/usr/bin/python3 -c \"from fontTools.ttLib import TTFont; from fontTools import subset; "
                      "f = TTFont('" + std::string(otf) + "'); o = subset.Options(); o.notdef_outline = True; "
                      "s = subset.Subsetter(o); s.populate(text='FACDE'); s.subset(f); "
                      + std::string(openType ? "f.save('" + out + "')\"" : "open('" + out + "', 'wb').write(f['CFF '].compile(f))\""));
  return engineobj_test::ReadFile(out);
}

// A page whose /F1 is that subset in WinAnsiEncoding, with the /Widths
// entry given (or none) and a missing width of 100; by default a Type 1
// font whose /FontFile3 has the /Type1C subtype.
std::string Type1CPage(const std::string& program, const std::string& widths,
                       const std::string& fileSubtype = "/Subtype /Type1C", const std::string& fontSubtype = "/Type1",
                       const std::string& fileKey = "/FontFile3") {
  return PageWithFont("<< /Type /Font /Subtype " + fontSubtype + " /BaseFont /ABCDEF+NimbusSans-Regular " + widths +
                          " /Encoding /WinAnsiEncoding /FontDescriptor 5 0 R >>",
                      {"<< /Type /FontDescriptor /FontName /ABCDEF+NimbusSans-Regular /Flags 32 /FontBBox [-200 -300 "
                       "1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /MissingWidth 100 " +
                           fileKey + " 6 0 R >>",
                       Stream(fileSubtype, program)});
}


} // namespace

TEST_F(ImportedFonts, Type1CFontsTestGlyphsThroughTheirProgram) {
  const std::string program = SubsetProgram();
  ASSERT_GT(program.size(), 100u);
  Open(Type1CPage(program, "/FirstChar 65 /LastChar 70 /Widths [667 667 722 722 667 611]"));
  auto* font = dynamic_cast<Tarvoni::CPDFType1C*>(PageFont());
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(MissingGlyph(*font, u"FACADE"), -1);
  EXPECT_EQ(MissingGlyph(*font, u"DEAF CAFE"), -1);  // the space needs no glyph
  EXPECT_EQ(MissingGlyph(*font, u"FAB"), 2);         // B has its code, not its glyph
  EXPECT_EQ(MissingGlyph(*font, u"\u00c4"), 0);      // A dieresis likewise
  EXPECT_EQ(MissingGlyph(*font, u"A\u4e00"), 1);     // no code at all
  EXPECT_EQ(font->FindUnsupportedCharA("DECAF", 5), -1);
  EXPECT_EQ(font->FindUnsupportedCharA("BAD", 3), 0);
  // The map's widths are the program's: A is 667 units wide.
  DRV_FONT::IGlyphManager* glyphs = font->ProgramGlyphs();
  ASSERT_NE(glyphs, nullptr);
  EXPECT_EQ(glyphs->GetKind(), 11);
  const std::int32_t a = font->ProgramGlyphOfCode('A');
  ASSERT_GT(a, 0);
  EXPECT_EQ(glyphs->GetGlyphWidth(static_cast<std::uint16_t>(a)), 667);
  EXPECT_EQ(font->ProgramGlyphOfCode('B'), 0);
}

// /Widths is required; a font without it measures and draws its codes with
// the advances of the program's glyphs.
TEST_F(ImportedFonts, Type1CFontsWithoutWidthsTakeTheProgramsWidths) {
  const std::string program = SubsetProgram();
  ASSERT_GT(program.size(), 100u);
  Open(Type1CPage(program, ""));
  DRV_FONT::IFont* font = PageFont();
  ASSERT_NE(font, nullptr);
  font->SetFontSize(10.0);
  double width = 0;
  // F 611, A 667, C 722, E 667 units; B, which the subset lacks, the
  // missing width.
  EXPECT_EQ(Decode(*font, "FACE", &width), u"FACE");
  EXPECT_NEAR(width, 26.67, 1e-6);
  Decode(*font, "B", &width);
  EXPECT_NEAR(width, 1.0, 1e-6);
}

TEST_F(ImportedFonts, Type1CFontsWithDamagedProgramsTestGlyphsAsBefore) {
  Open(PageWithFont("<< /Type /Font /Subtype /Type1 /BaseFont /Broken /FirstChar 65 /LastChar 65 /Widths [500] "
                    "/FontDescriptor 5 0 R >>",
                    {"<< /Type /FontDescriptor /FontName /Broken /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
                     "/Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile3 6 0 R >>",
                     Stream("/Subtype /Type1C", std::string("\x01\x00\x04\x01\xff\xff\xff", 7))}));
  auto* font = dynamic_cast<Tarvoni::CPDFType1C*>(PageFont());
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->ProgramGlyphs(), nullptr);
  EXPECT_EQ(font->ProgramGlyphOfCode('A'), -1);
  EXPECT_EQ(font->FindUnsupportedCharA("A", 1), 0);
}

// The sfnt tag of such a program is "OTTO" or "typ1".
TEST_F(ImportedFonts, OpenTypeFontsWithCFFOutlinesTestGlyphsThroughTheirProgram) {
  for (const char* tag : {"OTTO", "typ1"}) {
    SCOPED_TRACE(tag);
    std::string program = SubsetProgram(true);
    ASSERT_EQ(program.compare(0, 4, "OTTO"), 0);
    program.replace(0, 4, tag);
    Open(Type1CPage(program, "/FirstChar 65 /LastChar 70 /Widths [667 667 722 722 667 611]", "/Subtype /OpenType"));
    auto* font = dynamic_cast<Tarvoni::CPDFOpenTypeAnsi*>(PageFont());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(MissingGlyph(*font, u"DEAF CAFE"), -1);
    EXPECT_EQ(MissingGlyph(*font, u"FAB"), 2);  // B has its code, not its glyph
    EXPECT_EQ(font->FindUnsupportedCharA("BAD", 3), 0);
    EXPECT_EQ(font->FindUnsupportedCharA("DECAF", 5), -1);
  }
}

// A TrueType font dictionary may hold the OpenType program too, in a
// /FontFile3 /OpenType stream or in /FontFile2: with CFF outlines its
// glyphs are found through the glyph map of its CFF table, as the renderer
// draws them.
TEST_F(ImportedFonts, TrueTypeFontsWithCFFOutlinesTestGlyphsThroughTheirProgram) {
  const std::string program = SubsetProgram(true);
  ASSERT_EQ(program.compare(0, 4, "OTTO"), 0);
  const struct {
    const char* fileSubtype;
    const char* fileKey;
  } kCases[] = {{"/Subtype /OpenType", "/FontFile3"}, {"", "/FontFile2"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fileKey);
    Open(Type1CPage(program, "/FirstChar 65 /LastChar 70 /Widths [667 667 722 722 667 611]", c.fileSubtype,
                    "/TrueType", c.fileKey));
    auto* font = dynamic_cast<Tarvoni::CPDFTrueTypeAnsi*>(PageFont());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(MissingGlyph(*font, u"DEAF CAFE"), -1);
    EXPECT_EQ(MissingGlyph(*font, u"FAB"), 2);  // B has its code, not its glyph
    EXPECT_EQ(font->FindUnsupportedCharA("BAD", 3), 0);
    EXPECT_EQ(font->FindUnsupportedCharA("DECAF", 5), -1);
    EXPECT_GT(font->ProgramGlyphOfCode('A'), 0);
    EXPECT_EQ(font->ProgramGlyphOfCode('B'), 0);
  }
}

} // namespace type1c_glyph_map_test

// Simple fonts of imported documents: the widths table, encodings with
// /Differences, ToUnicode streams, measuring, and the repairs of damaged
// dictionaries.
#include <gtest/gtest.h>

#include <string>

#include "imported/imported_font_test_util.h"
#include "run_tool.h"
#include "tarvoni/api/engine_test_util.h"
#include "test_build.h"
#include "tarvoni/fonts/imported/pdf_ansi_font_base.h"
#include "tarvoni/fonts/imported/pdf_type3.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_encoding.h"

namespace simple_fonts_test {

using namespace impfont_test;
using Tarvoni::CPDFAnsiFontBase;

namespace {

// Tests pass this as the first extra object, so a font reaches it as 5 0 R. It names no font file,
// so these fonts come without a program, and its MissingWidth of 500 is what codes outside /Widths
// are checked against.
const char* kDescriptor = "<< /Type /FontDescriptor /FontName /Test /Flags 32 /FontBBox [-50 -250 1000 900] "
                          "/ItalicAngle 0 /Ascent 900 /Descent -250 /CapHeight 700 /StemV 80 /MissingWidth 500 >>";

// The cast gives null for a null font and for a font of another class, so callers assert the
// result before they use it.
CPDFAnsiFontBase* Simple(DRV_FONT::IFont* font) { return dynamic_cast<CPDFAnsiFontBase*>(font); }

TEST_F(ImportedFonts, WidthsTableFillsCodesOutsideTheRangeWithMissingWidth) {
  Open(PageWithFont("<< /Type /Font /Subtype /Type1 /BaseFont /Test /FirstChar 32 /LastChar 34 "
                    "/Widths [250 333 408] /FontDescriptor 5 0 R >>",
                    {kDescriptor}));
  CPDFAnsiFontBase* font = Simple(PageFont());
  ASSERT_NE(font, nullptr);
  // The table is built here; GetWidths is read after this has returned 0.
  ASSERT_EQ(font->EnsureWidths(), 0);
  const float* w = font->GetWidths();
  // 31 and 35 are the direct neighbours of the range 32 to 34 and would show a range that is off
  // by one; 0 and 255 are the two ends of the table.
  for (int c : {0, 31, 35, 255}) EXPECT_EQ(w[c], 500.0f) << c;
  EXPECT_EQ(w[32], 250.0f);
  EXPECT_EQ(w[33], 333.0f);
  EXPECT_EQ(w[34], 408.0f);
}

TEST_F(ImportedFonts, WordSpacingCountsOncePerSpaceWithAndWithoutToUnicode) {
  // The map turns code 41 into B and leaves the space a space, so the decoded text shows whether
  // /ToUnicode was used.
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <00> <FF> "
      "endcodespacerange 2 beginbfchar <41> <0042> <20> <0020> endbfchar endcmap CMapName currentdict "
      "/CMap defineresource pop end end";
  for (const bool withToUnicode : {false, true}) {
    // /Widths runs from code 32 to code 65: its first entry, 250, is the space and its last, 600,
    // is A.
    const std::string font = std::string("<< /Type /Font /Subtype /Type1 /BaseFont /Test /FirstChar 32 /LastChar 65 ") +
                             "/Widths [250 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 600] " +
                             "/FontDescriptor 5 0 R /Encoding /WinAnsiEncoding" +
                             (withToUnicode ? " /ToUnicode 6 0 R >>" : " >>");
    // The map is added as object 6 in both rounds; without the /ToUnicode entry no font refers to
    // it, so that entry is the one difference between the rounds.
    Open(PageWithFont(font, {kDescriptor, Stream("", cmap)}));
    DRV_FONT::IFont* f = PageFont();
    ASSERT_NE(f, nullptr);
    f->SetFontSize(10.0);
    double width = 0;
    const std::u16string text = Decode(*f, "A A", &width, 0.0, 2.0);
    // 600 + 250 + 600 units at size 10, one space with word spacing 2.
    EXPECT_NEAR(width, 14.5 + 2.0, 1e-6) << withToUnicode;
    // The map changes the text but not the width checked above, because widths go by the code in
    // the string and not by the character it stands for.
    EXPECT_EQ(text, withToUnicode ? u"B B" : u"A A");
  }
}

TEST_F(ImportedFonts, DifferencesOverrideTheBaseEncoding) {
  Open(PageWithFont("<< /Type /Font /Subtype /Type1 /BaseFont /Test /FirstChar 65 /LastChar 67 /Widths [500 500 500] "
                    "/FontDescriptor 5 0 R /Encoding 6 0 R >>",
                    {kDescriptor, "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding "
                                  "/Differences [66 /eacute /uni263A 300 /A] >>"}));
  // The names after 66 fill consecutive codes: 66 is eacute and 67 is uni263A, whose character is
  // given by its hex digits. 65 and 0x80 are not named and keep their WinAnsi characters, A and
  // the euro.
  DRV_FONT::IFont* f = PageFont();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Decode(*f, "ABC\x80"), u"A\u00e9\u263a\u20ac");
  // The run that starts above 255 is dropped with a log entry.
  EXPECT_TRUE(Logged("Differences"));
}

// Names before the first code of /Differences stand for the codes from 0
// on, as poppler reads them; the array is reported as damaged.
TEST_F(ImportedFonts, DifferencesNamesBeforeAnyCodeStartAtZero) {
  // The doubled backslashes leave octal escapes in the PDF string, so the page shows the codes 0,
  // 1 and 5.
  const std::string bytes = PageWithFontAndText(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [/A /B 5 /C] >> >>",
      "\\000\\001\\005");
  const std::string path = std::string(test_build::OutputRoot()) + "/simple_fonts_leading_names.pdf";
  // The file holds the same bytes that Open gets, so poppler and the engine read one document.
  engineobj_test::WriteFile(path, bytes);
  Open(bytes);
  DRV_FONT::IFont* f = PageFont();
  ASSERT_NE(f, nullptr);
  const std::string poppler = test_tools::RunTool("(pdftotext '" + path + "' - 2>/dev/null) | head -1");
  // This settles the reference before the engine is judged: when pdftotext is absent or reads the
  // file differently, the test stops here.
  ASSERT_EQ(poppler, "ABC\n");
  // The length is given because the string starts with a zero byte; built from the bare literal it
  // would be empty.
  EXPECT_EQ(Decode(*f, std::string("\0\1\5", 3)), u"ABC");
  EXPECT_TRUE(Logged("Differences array contains errors!"));
}

TEST_F(ImportedFonts, SpaceWidthFallsBackByPitch) {
  // 33 is 32 plus 1, the fixed pitch flag, so the two rounds differ in pitch alone.
  for (const char* flags : {"32", "33"}) {
    // /Differences put A on code 32 and the single width, a zero, belongs to code 65. The font
    // therefore states no width for a space, and the fallback has to supply one: 600 for fixed
    // pitch, 250 otherwise.
    Open(PageWithFont("<< /Type /Font /Subtype /Type1 /BaseFont /Test /FirstChar 65 /LastChar 65 /Widths [0] "
                      "/FontDescriptor 5 0 R /Encoding << /Differences [32 /A] >> >>",
                      {std::string("<< /Type /FontDescriptor /FontName /Test /Flags ") + flags + " >>"}));
    DRV_FONT::IFont* f = PageFont();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->InitSpaceWidth(), 0);
    EXPECT_DOUBLE_EQ(f->GetSpaceWidth(1000.0), std::string(flags) == "33" ? 600.0 : 250.0) << flags;
  }
}

// One damaged or incomplete range together with the state expected after the import.
struct TRangeCase {
  const char* Name;
  const char* Range;  // FirstChar/LastChar entries
  const char* Widths;
  // These are the values the font must report after the repair, not those written in Range.
  std::uint32_t First, Last;
  std::size_t Count;
  const char* Message;  // expected log entry, or null
};

TEST_F(ImportedFonts, CharRangesAndWidthArraysAreRepaired) {
  // The number of widths decides where a range ends: five widths from 32 end at 36, and the range
  // 32 to 40 keeps nine of twelve. In the first row, 300 to 400 moved down by 145 to end at 255
  // starts at 155, and three widths then end it at 157. Without a range the codes start at 0.
  const TRangeCase cases[] = {
      {"first and last above 255", "/FirstChar 300 /LastChar 400", "[1 2 3]", 155, 157, 3,
       "Invalid value for First and LastChar in font!"},
      {"last below first", "/FirstChar 300 /LastChar 100", "[7]", 100, 100, 1,
       "Invalid value for First and LastChar in font!"},
      {"fewer widths than codes", "/FirstChar 32 /LastChar 40", "[1 2 3 4 5]", 32, 36, 5, nullptr},
      {"more widths than codes", "/FirstChar 32 /LastChar 40", "[1 2 3 4 5 6 7 8 9 10 11 12]", 32, 40, 9, nullptr},
      {"no range", "", "[1 2 3 4]", 0, 3, 4, "Missing FirstChar / LastChar in font resource!"},
  };
  for (const TRangeCase& c : cases) {
    Open(PageWithFont(std::string("<< /Type /Font /Subtype /TrueType /BaseFont /Test ") + c.Range + " /Widths " +
                          c.Widths + " /FontDescriptor 5 0 R >>",
                      {kDescriptor}));
    CPDFAnsiFontBase* f = Simple(PageFont());
    ASSERT_NE(f, nullptr) << c.Name;
    EXPECT_EQ(f->GetFirstChar(), c.First) << c.Name;
    EXPECT_EQ(f->GetLastChar(), c.Last) << c.Name;
    // In each row Count equals Last - First + 1, so the range and the array must agree after the
    // repair; 155 to 157 goes with 3 widths.
    EXPECT_EQ(f->ImportedWidths().size(), c.Count) << c.Name;
    // A null message means that nothing is checked about the log, not that the log must be empty.
    if (c.Message) {
      EXPECT_TRUE(Logged(c.Message)) << c.Name;
    }
  }
}

TEST_F(ImportedFonts, MergeWidthsKeepsTheFontOnConflict) {
  Open(PageWithFont("<< /Type /Font /Subtype /Type1 /BaseFont /Test /FirstChar 32 /LastChar 34 "
                    "/Widths [250 0 408] /FontDescriptor 5 0 R >>",
                    {kDescriptor}));
  CPDFAnsiFontBase* f = Simple(PageFont());
  ASSERT_NE(f, nullptr);
  const float same[] = {250, 333, 408};
  // The font's 0 for code 33 counts as no width, so 333 is no conflict; the other two codes agree.
  EXPECT_EQ(f->MergeWidths(32, 34, same), 0);
  EXPECT_EQ(f->ImportedWidths()[1], 333.0f);  // a code without width takes the other's
  // This range starts one code earlier and disagrees on code 33, 999 against 333. The conflict
  // exists because the merge above has filled that code; a 0 there would not object.
  const float wider[] = {1, 250, 999, 408};
  // A conflict returns 1 and nothing is taken over, not even the width for code 31, which the font
  // did not have: the range still starts at 32 with three widths.
  EXPECT_EQ(f->MergeWidths(31, 34, wider), 1);
  EXPECT_EQ(f->GetFirstChar(), 32u);
  EXPECT_EQ(f->ImportedWidths().size(), 3u);
  // The three shared codes agree, so the merge may add code 35 at the end of the range.
  const float extend[] = {250, 333, 408, 500};
  EXPECT_EQ(f->MergeWidths(32, 35, extend), 0);
  EXPECT_EQ(f->GetLastChar(), 35u);
  EXPECT_EQ(f->ImportedWidths().back(), 500.0f);
}

TEST_F(ImportedFonts, StandardFontByNameAloneIsMeasuredWithBuiltInWidths) {
  // There is neither /Widths nor a descriptor here, so the name is the one source of widths.
  Open(PageWithFont("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
  CPDFAnsiFontBase* f = Simple(PageFont());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->SubstituteIndex(), 4);  // Helvetica
  // At size 1000 a width in thousandths of the size reads unchanged, so the sum is 722 + 222 =
  // 944.
  f->SetFontSize(1000.0);
  double width = 0;
  EXPECT_EQ(Decode(*f, "Hi", &width), u"Hi");
  EXPECT_NEAR(width, 722 + 222, 1e-6);  // Helvetica H and i
}

TEST_F(ImportedFonts, Type3WidthsGoThroughTheFontMatrix) {
  Open(PageWithFont("<< /Type /Font /Subtype /Type3 /FontBBox [0 -200 1000 800] /FontMatrix [0.002 0 0 0.002 0 0] "
                    "/FirstChar 97 /LastChar 98 /Widths [500 250] /CharProcs << /a 5 0 R >> "
                    "/Encoding << /Type /Encoding /Differences [97 /a /b] >> >>",
                    {Stream("", "500 0 d0 0 0 500 500 re f")}));
  auto* f = dynamic_cast<Tarvoni::CPDFType3*>(PageFont());
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->EnsureWidths(), 0);
  // Widths in the table are in thousandths of text space: 500 * 0.002 * 1000 = 1000, and 250 gives
  // 500 in the same way.
  EXPECT_FLOAT_EQ(f->GetWidths()[97], 1000.0f);
  EXPECT_FLOAT_EQ(f->GetWidths()[98], 500.0f);
  // This overload answers with the number from /Widths, before the font matrix is applied. The
  // qualified name also switches off virtual dispatch, so it is this class's version that runs.
  EXPECT_FLOAT_EQ(f->Tarvoni::CPDFType3::GetCharWidth(98u), 250.0f);
  std::uint32_t w = 0;
  const std::uint8_t a = 'a', b = 'b';
  EXPECT_EQ(f->GetCharWidth(&a, 1, 0, w), 1);
  EXPECT_EQ(f->GetCharWidth(&b, 1, 0, w), -1);  // no procedure for b
  // Decoding needs the glyph names alone: b gives its character although it has no procedure.
  EXPECT_EQ(Decode(*f, "ab"), u"ab");
  f->SetFontSize(10.0);
  DRV_FONT::TFontRect r;
  f->GetFontBBox(100.0, r);
  // The box goes through the matrix and the size: -200 * 0.002 * 10 = -4 at the bottom and 1000 *
  // 0.002 * 10 = 20 at the right.
  EXPECT_NEAR(r.Bottom, -4.0, 1e-5);
  EXPECT_NEAR(r.Right, 20.0, 1e-5);
}

// A code that /Differences does not name draws the procedure of its base
// encoding's glyph name, as poppler draws it.
TEST_F(ImportedFonts, Type3CodesOutsideDifferencesUseTheBaseEncoding) {
  // /CharProcs below holds A and x, so Found says whether the code's name is one of these. Code 10
  // has no name in WinAnsi. Without a /BaseEncoding, code 65 is still A while /Differences leave
  // it alone. In the last row 65 is renamed to B, which has no procedure, and the lookup must not
  // go back to the A of the base encoding.
  const struct {
    const char* Encoding;
    std::uint8_t Code;
    bool Found;
  } cases[] = {
      {"<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [200 /x] >>", 'A', true},
      {"<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [200 /x] >>", 10, false},
      {"<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [200 /x] >>", 200, true},
      {"/WinAnsiEncoding", 'A', true},
      {"<< /Type /Encoding /Differences [66 /A] >>", 'A', true},
      {"<< /Type /Encoding /Differences [66 /A] >>", 'B', true},
      {"<< /Type /Encoding /Differences [65 /x] >>", 'A', true},
      {"<< /Type /Encoding /Differences [65 /B] >>", 'A', false},
  };
  for (const auto& c : cases) {
    fonts.reset();
    Open(PageWithFont(std::string("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] "
                                  "/FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /A 5 0 R /x 5 0 R >> /Encoding ") +
                          c.Encoding + " >>",
                      {Stream("", "1000 0 0 0 1000 1000 d1 0 0 800 800 re f")}));
    auto* f = dynamic_cast<Tarvoni::CPDFType3*>(PageFont());
    ASSERT_NE(f, nullptr) << c.Encoding;
    // The code is cast to int because a std::uint8_t would be printed as a character.
    EXPECT_EQ(f->CharProcOf(c.Code) != nullptr, c.Found) << c.Encoding << " code " << int(c.Code);
  }
}

TEST(PSNameSubstitutes, CommonNamesFindAHostFamily) {
  const char* family = nullptr;
  std::uint32_t style = 0;
  // The name is in lower case here and still has to be found; the two names below are in mixed
  // case.
  ASSERT_TRUE(Tarvoni::GetPSNameSubstitute("helvetica-boldoblique", family, style));
  EXPECT_STREQ(family, "Arial");
  // The style word holds the weight from bit 20 up, here 700 for bold, and the style flags below
  // it.
  EXPECT_EQ(style, (700u << 20) | DRV_FONT::fsItalic);
  ASSERT_TRUE(Tarvoni::GetPSNameSubstitute("Courier Std", family, style));
  EXPECT_STREQ(family, "Courier New");
  ASSERT_TRUE(Tarvoni::GetPSNameSubstitute("ZapfDingbats", family, style));
  EXPECT_STREQ(family, "Zapf Dingbats");
  // The lookup does not skip a subset prefix, so a caller has to take it off before asking.
  EXPECT_FALSE(Tarvoni::GetPSNameSubstitute("ABCDEF+Helvetica", family, style));
}

} // namespace

namespace {

TEST_F(ImportedFonts, NonEmbeddedFontTakesItsMetricsFromTheDescriptor) {
  // Flags 97 is 64 + 32 + 1: italic, nonsymbolic and fixed pitch. The /FontWeight of 0 names no
  // usable weight, and the font must answer with the regular 400.
  Open(PageWithFont("<< /Type /Font /Subtype /TrueType /BaseFont /Foo,Italic /FirstChar 32 /LastChar 32 /Widths [333] "
                    "/FontDescriptor 5 0 R /Encoding /WinAnsiEncoding >>",
                    {"<< /Type /FontDescriptor /FontName /Foo,Italic /Flags 97 /FontBBox [-50 -250 1000 900] "
                     "/ItalicAngle -12 /Ascent 880 /Descent -240 /CapHeight 701 /FontWeight 0 >>"}));
  DRV_FONT::IFont* f = PageFont();
  ASSERT_NE(f, nullptr);
  // The metrics font is loaded first, since the checks below read it through GetMetricsFont.
  ASSERT_TRUE(f->LoadMetricsFont());
  // At size 1000 the font's measures equal the descriptor's numbers, so they can be compared
  // directly.
  f->SetFontSize(1000.0);
  EXPECT_EQ(f->GetWeight(), 400);
  EXPECT_NE(f->GetStyle() & DRV_FONT::fsItalic, 0u);
  EXPECT_TRUE(f->IsFixedPitch());
  EXPECT_DOUBLE_EQ(f->GetAscent(), 880.0);
  EXPECT_DOUBLE_EQ(f->GetItalicAngle(), -12.0);
  const DRV_FONT::IFont* metrics = f->GetMetricsFont();
  ASSERT_NE(metrics, nullptr);
  // The line height comes from /FontBBox, 900 + 250 = 1150, and not from /Ascent and /Descent,
  // which would give 880 + 240 = 1120.
  EXPECT_EQ(metrics->GetMetrics().LineHeight, 1150);
  // Half of the CapHeight 701 is 350.5, and the fraction is dropped.
  EXPECT_EQ(metrics->GetMetrics().StrikeoutPosition, 350);
  EXPECT_EQ(metrics->GetWidths()[32], 333.0f);
  EXPECT_EQ(metrics->GetCodeToUnicode()[0x80], 0x20AC);  // WinAnsi
}

// The line height is the box's height cut to whole units, not the
// difference of its cut edges.
TEST_F(ImportedFonts, NonEmbeddedFontLineHeightIsTheCutBoxHeight) {
  Open(PageWithFont("<< /Type /Font /Subtype /TrueType /BaseFont /Foo /FirstChar 32 /LastChar 32 /Widths [333] "
                    "/FontDescriptor 5 0 R /Encoding /WinAnsiEncoding >>",
                    {"<< /Type /FontDescriptor /FontName /Foo /Flags 32 /FontBBox [0 -250.6 1000 900.7] "
                     "/ItalicAngle 0 /Ascent 880 /Descent -240 /CapHeight 700 >>"}));
  DRV_FONT::IFont* f = PageFont();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->LoadMetricsFont());
  const DRV_FONT::IFont* metrics = f->GetMetricsFont();
  ASSERT_NE(metrics, nullptr);
  // 900.7 + 250.6 = 1151.3 is cut to 1151; cutting the edges first would give 900 + 250 = 1150.
  EXPECT_EQ(metrics->GetMetrics().LineHeight, 1151);
}

} // namespace

namespace {

TEST_F(ImportedFonts, DamagedSimpleFontsImportWithALogEntry) {
  // The descriptor names 6 0 R as its program, so rows that use it list the program's stream
  // second in More.
  const std::string embedded = "<< /Type /FontDescriptor /FontName /Test /Flags 32 /FontFile2 6 0 R >>";
  // Message is a piece of the expected log entry, and the objects in More are numbered from 5 on.
  // The first row's program starts with bytes that include zeros, so their length is passed to the
  // string explicitly.
  struct TCase {
    const char* Name;
    std::string Font;
    std::vector<std::string> More;
    const char* Message;
  } cases[] = {
      {"embedded font without widths", "<< /Type /Font /Subtype /TrueType /BaseFont /Test /FontDescriptor 5 0 R >>",
       {embedded, Stream("", std::string("\x00\x01\x00\x00", 4) + "truncated")}, "has no /Widths"},
      {"program that does not decode",
       "<< /Type /Font /Subtype /TrueType /BaseFont /Test /FirstChar 65 /LastChar 65 /Widths [500] "
       "/FontDescriptor 5 0 R >>",
       {embedded, Stream("/Filter /FlateDecode", "not flate data")}, "cannot be decoded"},
      {"differences that are no array",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Test /FirstChar 65 /LastChar 65 /Widths [500] "
       "/Encoding << /Differences 12 >> >>",
       {}, "Differences"},
      {"encoding of the wrong type",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Test /FirstChar 65 /LastChar 65 /Widths [500] /Encoding 12 >>", {},
       "Error reading font!"},
      {"missing base font", "<< /Type /Font /Subtype /Type1 /FirstChar 65 /LastChar 65 /Widths [500] >>", {},
       "Required key BaseFont is absent"},
      {"widths that are no array", "<< /Type /Font /Subtype /Type1 /BaseFont /Test /Widths /None >>", {},
       "not an array"},
      {"font that is no dictionary", "(a string)", {}, "Error reading font object!"},
  };
  for (const TCase& c : cases) {
    // Emptied for each row, so that an entry left by an earlier row cannot satisfy this one's
    // check.
    engine.ErrLog().Clear();
    Open(PageWithFont(c.Font, c.More));
    DRV_FONT::IFont* f = PageFont();
    EXPECT_TRUE(Logged(c.Message)) << c.Name;
    // A null font is accepted, as a font object that is no dictionary may give none. Where a font
    // does come back, code 65 must still decode as A in spite of the damage.
    if (f) {
      double width = 0;
      EXPECT_EQ(Decode(*f, "A", &width), u"A") << c.Name;
    }
  }
}


// An /Encoding of null, an array or a reference to nothing says nothing of
// the codes: the font has no encoding of its own, and nothing is logged.
TEST_F(ImportedFonts, EncodingsThatSayNothingAreIgnoredSilently) {
  for (const char* encoding : {"null", "[1 2]", "9 0 R"}) {
    SCOPED_TRACE(encoding);
    // The log must be empty before Open, because every entry found after it is reported as a
    // failure.
    engine.ErrLog().Clear();
    Open(PageWithFont(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 65 /LastChar 65 "
                                  "/Widths [500] /Encoding ") + encoding + " >>"));
    DRV_FONT::IFont* f = PageFont();
    ASSERT_NE(f, nullptr);
    // Each entry becomes a failure of its own, so the output shows the message and not just a
    // count.
    for (std::int32_t i = 0; i < engine.ErrLog().Count(); ++i)
      ADD_FAILURE() << engine.ErrLog().Entry(i)->Message;
    EXPECT_EQ(Decode(*f, "A"), u"A");
  }
}

// Fonts whose encodings are alike share one encoding, however many objects
// the file repeats it in; an encoding that differs in one name, in its base
// or in having no /Differences stays apart.
TEST_F(ImportedFonts, EqualEncodingsAreShared) {
  // The text stops after /Encoding so that each font can add its own reference; the fonts are
  // otherwise the same.
  const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Test /FirstChar 65 /LastChar 66 "
                           "/Widths [500 500] /FontDescriptor 5 0 R /Encoding ";
  // An object's number is its place in this list: 4 is the first font, 5 the descriptor, 6 to 10
  // the other fonts and 11 to 16 their encodings. An object put in between would shift the
  // references after it.
  Open(BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                 "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100] >>",
                 "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 4 0 R /F2 6 0 R /F3 7 0 R /F4 8 0 R "
                 "/F5 9 0 R /F6 10 0 R >> >> >>",
                 font + "11 0 R >>", kDescriptor, font + "12 0 R >>", font + "13 0 R >>", font + "14 0 R >>",
                 font + "15 0 R >>", font + "16 0 R >>",
                 "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [65 /eacute /Euro] >>",
                 "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [65 /eacute /Euro] >>",
                 "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [65 /eacute /Eth] >>",
                 "<< /Type /Encoding /BaseEncoding /MacRomanEncoding /Differences [65 /eacute /Euro] >>",
                 "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding >>",
                 "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [65 /eacute 66 /Euro] >>"}));
  // Index i belongs to the font /F(i + 1). The pointers are compared below, so sharing means the
  // same object and not just equal contents.
  Tarvoni::CPDFEncoding* encodings[6];
  for (int i = 0; i < 6; ++i) {
    CPDFAnsiFontBase* f = Simple(PageFont(("/F" + std::to_string(i + 1)).c_str()));
    ASSERT_NE(f, nullptr) << i;
    encodings[i] = f->GetEncoding();
    ASSERT_NE(encodings[i], nullptr) << i;
  }
  EXPECT_EQ(encodings[1], encodings[0]);
  // Against the first encoding, index 2 has Eth in place of Euro, index 3 has another base and
  // index 4 has no /Differences.
  for (int i : {2, 3, 4}) EXPECT_NE(encodings[i], encodings[0]) << i;
  // The same names in two runs are the same encoding.
  EXPECT_EQ(encodings[5], encodings[0]);
  // F2 repeats the encoding in an object of its own; with the shared one it must still give eacute
  // for 65 and the euro for 66.
  EXPECT_EQ(Decode(*PageFont("/F2"), "AB"), u"\u00e9\u20ac");
}

// The engine's encoding list answers with another encoding equal to one
// given, never the encoding itself.
TEST(EngineEncodings, FindEqualEncodingWalksTheDocumentsList) {
  Tarvoni::CPDF pdf;
  // Adds an encoding to the document's list and returns it for comparison. An empty name list
  // leaves HasDifferences untouched, which stands for an encoding without the array; otherwise the
  // names form one run from code 32.
  auto make = [&](std::int32_t base, std::vector<std::string> names) {
    auto* e = new Tarvoni::CPDFEncoding();
    e->BaseEncoding = base;
    if (!names.empty()) {
      e->HasDifferences = true;
      e->Differences.push_back(Tarvoni::TDiffRun{32, std::move(names)});
    }
    pdf.Doc().Encodings.Append(e);
    return e;
  };
  Tarvoni::CPDFEncoding* plain = make(Tarvoni::beWinAnsi, {});
  Tarvoni::CPDFEncoding* euro = make(Tarvoni::beWinAnsi, {"/Euro", "/A"});
  Tarvoni::CPDFEncoding* other = make(Tarvoni::beWinAnsi, {"/Euro", "/B"});
  Tarvoni::CPDFEncoding* euro2 = make(Tarvoni::beWinAnsi, {"/Euro", "/A"});
  Tarvoni::CPDFEncoding* plain2 = make(Tarvoni::beWinAnsi, {});
  // The list is searched from its front, so the later copy finds the earlier one. Asked about euro
  // itself, the search has to pass over it and go on to euro2.
  EXPECT_EQ(pdf.FindEqualEncoding(*euro2), euro);
  EXPECT_EQ(pdf.FindEqualEncoding(*euro), euro2);
  // One differing name, B in place of A, is enough to find no partner.
  EXPECT_EQ(pdf.FindEqualEncoding(*other), nullptr);
  EXPECT_EQ(pdf.FindEqualEncoding(*plain2), plain);
  // The same names split into other runs are another differences array.
  Tarvoni::CPDFEncoding split;
  // This encoding is not in the list, so it is compared with each one there. It gives 32 and 33
  // the same names as euro but in two runs, and finds nothing. The fonts in
  // EqualEncodingsAreShared do share across such runs, so joining them is not the work of this
  // lookup.
  split.BaseEncoding = Tarvoni::beWinAnsi;
  split.HasDifferences = true;
  split.Differences.push_back(Tarvoni::TDiffRun{32, {"/Euro"}});
  split.Differences.push_back(Tarvoni::TDiffRun{33, {"/A"}});
  EXPECT_EQ(pdf.FindEqualEncoding(split), nullptr);
  Tarvoni::CPDFEncoding mac;
  // Like plain, this one has no differences; the base alone keeps them apart.
  mac.BaseEncoding = Tarvoni::beMacRoman;
  EXPECT_EQ(pdf.FindEqualEncoding(mac), nullptr);
}

} // namespace

}  // namespace simple_fonts_test

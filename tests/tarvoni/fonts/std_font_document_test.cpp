// Standard fonts written into documents, checked with qpdf and poppler.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "run_tool.h"
#include "foundation/drv_compr_stream.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/fonts/pdf_std_font.h"
#include "tarvoni/fonts/pdf_std_font_data.h"
#include "test_build.h"

namespace std_font_document_test {

namespace {

using Tarvoni::CPDF;
using Tarvoni::CPDFStdFont;

using test_tools::RunTool;

// Sets text in standard fonts on small PDF pages, saves the files and lets command-line tools read
// them back, so that what the fonts claim is compared with what other programs see. A test opens
// the page content, loads a font's metrics, writes its lines through WriteLine, stores the
// document with Save and hands the path to the tools. The load has to come before the first line,
// and the save before the first tool. Save replaces an existing file of the same name, which the
// rendering test relies on when it goes through its cases.
std::string Save(CPDF& pdf, const std::string& name) {
  DOCDRV::CStream out(65536);
  pdf.WriteDocument(out);
  const std::string path = std::string(test_build::OutputRoot()) + "/" + name;
  // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
  // before a tool opens the path.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(out.GetBuffer(0)),
             static_cast<std::streamsize>(out.GetSize()));
  return path;
}

// Looks for warnings in the output as well as at the exit status. Both use EXPECT, so a failure is
// recorded and the calling test still goes on to its own comparisons.
void ExpectCleanCheck(const std::string& path) {
  int status = 0;
  const std::string check = RunTool("qpdf --check '" + path + "'", &status);
  EXPECT_EQ(status, 0) << check;
  EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
}

// One text line per call: "BT /name size Tf x y Td (text) Tj ET", the
// string bytes written by the font.
// Kerned lines are TJ arrays with the pair values between the codes.
void WriteLine(CPDF& pdf, Tarvoni::CPDFTemplate& page, CPDFStdFont& font, double size, double y,
               const std::string& text, bool kerned = false) {
  // The content names the font only by its resource name, so the page must list the font among its
  // resources.
  page.AddResource(&font);
  DOCDRV::CStream& out = *page.CurrentStream();
  char head[128];
  // CurrentName already includes the slash: size 12 at height 700 with the field font gives "BT
  // /Helv 12 Tf 72 700 Td (". The opening bracket stays unmatched until the tail is written.
  std::snprintf(head, sizeof(head), "BT %s %g Tf 72 %g Td %s", Tarvoni::CurrentName(&font), size, y,
                kerned ? "[(" : "(");
  out.Write(head, static_cast<std::uint32_t>(std::strlen(head)));
  font.SetFontSize(size);
  // The length goes in as the number of text bytes and is handed over by reference, like the width
  // and the space count. None of the three is used after the call.
  std::uint32_t length = static_cast<std::uint32_t>(text.size()), spaces = 0;
  double width = 0;
  // ASSERT needs a function that returns void, and on failure it leaves only this helper, not the
  // calling test.
  if (kerned)
    ASSERT_GE(font.WriteKernedTextA(out, text.data(), length, width, 0, 0, 100, spaces), 0);
  else
    ASSERT_GE(font.WriteTextA(out, text.data(), length, width, 0, 0, 100, spaces), 0);
  // Closes what the head opened: the string alone for Tj, the string and the array for TJ.
  const std::string tail = kerned ? ")] TJ ET\n" : ") Tj ET\n";
  out.Write(tail.data(), static_cast<std::uint32_t>(tail.size()));
  (void)pdf;
}

TEST(StdFontDocument, EveryStandardFontIsListedAndItsTextReadBack) {
  CPDF pdf;
  Tarvoni::CPDFPage* page = pdf.AppendPage();
  page->SetBox(Tarvoni::pbMediaBox, Tarvoni::TPDFRect{0, 0, 612, 792});
  ASSERT_EQ(page->BeginContent(pdf, 4096), 0);
  std::vector<std::unique_ptr<CPDFStdFont>> fonts;
  // The vector owns the fonts, which keeps them alive until Save has written the document that
  // refers to them.
  for (std::int32_t i = 0; i < 14; ++i) {
    fonts.push_back(std::make_unique<CPDFStdFont>(i, &pdf));
    ASSERT_EQ(fonts.back()->LoadStdMetrics(Tarvoni::slmPageFont, i, DRV_FONT::fsRegular, 2), 0);
    // The first twelve fonts get a code above 0x7F in a word, the Euro code and a pair of
    // parentheses that must be escaped. Symbol and ZapfDingbats show other characters for "abc",
    // so their lines are not read back below.
    const std::string text =
        i < 12 ? std::string("Line ") + std::to_string(i) + " \xC4rger (\x80 5)" : "abc";
    // Sizes run from 10 to 23 and the heights from 740 down to 740 - 40 * 13 = 220, so each font
    // has a line of its own.
    WriteLine(pdf, *page, *fonts.back(), 10 + i, 740 - 40 * i, text);
  }
  const std::string path = Save(pdf, "std_fonts_all.pdf");
  ExpectCleanCheck(path);

  const std::string list = RunTool("pdffonts '" + path + "'");
  for (std::int32_t i = 0; i < 14; ++i) {
    const std::string name = Tarvoni::kStdFontRows[i].FontName;
    // The newline before and the space after the name match a whole table entry; without the
    // space, Helvetica could be found in the row of Helvetica-Bold.
    const std::size_t at = list.find("\n" + name + " ");
    ASSERT_NE(at, std::string::npos) << name << "\n" << list;
    const std::string row = list.substr(at + 1, list.find('\n', at + 1) - at - 1);
    EXPECT_NE(row.find("Type 1 "), std::string::npos) << row;
    // Symbol and ZapfDingbats keep their built-in encodings.
    EXPECT_NE(row.find(i < 12 ? "WinAnsi" : (i == 12 ? " Symbol " : " ZapfDingbats ")),
              std::string::npos)
        << row;
    EXPECT_NE(row.find(" no  no "), std::string::npos) << row;  // neither embedded nor subset
  }

  // In UTF-8 the code 0xC4 comes back as C3 84 and the Euro code 0x80 as E2 82 AC, which shows
  // that the reader maps the codes as the font meant them.
  const std::string text = RunTool("pdftotext -enc UTF-8 -layout '" + path + "' -");
  for (std::int32_t i = 0; i < 12; ++i)
    EXPECT_NE(text.find("Line " + std::to_string(i) + " \xC3\x84rger (\xE2\x82\xAC 5)"),
              std::string::npos)
        << text;
}

// Mac Roman's mathematical signs are outside MacRomanEncoding, so a standard
// font cannot draw them: the sign becomes the question mark of a character
// the code page lacks, not whatever the encoding puts on its code.
TEST(StdFontDocument, MacRomanSignOutsideTheEncodingIsAQuestionMark) {
  CPDF pdf;
  Tarvoni::CPDFPage* page = pdf.AppendPage();
  page->SetBox(Tarvoni::pbMediaBox, Tarvoni::TPDFRect{0, 0, 612, 792});
  ASSERT_EQ(page->BeginContent(pdf, 4096), 0);
  CPDFStdFont helv(4, &pdf);
  ASSERT_EQ(helv.LoadStdMetrics(Tarvoni::slmPageFont, 4, DRV_FONT::fsRegular, DRV_FONT::fcpMacRoman), 0);
  // The literal is split after \xAD because a hex escape takes every hex digit that follows, and
  // the letter b is one.
  WriteLine(pdf, *page, helv, 12, 700, "a\xAD" "b \xB0");  // a, not-equal sign, b, infinity
  const std::string path = Save(pdf, "std_font_macroman_sign.pdf");
  ExpectCleanCheck(path);
  const std::string text = RunTool("pdftotext -enc UTF-8 '" + path + "' -");
  // Only the first line is compared, as pdftotext adds line and page ends after the text.
  EXPECT_EQ(text.substr(0, text.find('\n')), "a?b ?") << text;
}

TEST(StdFontDocument, FieldFontsShareTheDifferencesEncoding) {
  CPDF pdf;
  Tarvoni::CPDFPage* page = pdf.AppendPage();
  page->SetBox(Tarvoni::pbMediaBox, Tarvoni::TPDFRect{0, 0, 612, 792});
  ASSERT_EQ(page->BeginContent(pdf, 4096), 0);
  CPDFStdFont helv(0, &pdf), times(1, &pdf);
  ASSERT_EQ(helv.LoadStdMetrics(Tarvoni::slmFieldFont, 4, DRV_FONT::fsRegular, 2), 0);
  ASSERT_EQ(times.LoadStdMetrics(Tarvoni::slmFieldFont, 8, DRV_FONT::fsRegular, 2), 0);
  EXPECT_STREQ(Tarvoni::CurrentName(&helv), "/Helv");
  // This compares pointers: both fonts must hold the same encoding object, which is why the saved
  // file is expected to contain just one further down.
  EXPECT_EQ(helv.GetEncoding(), times.GetEncoding());
  EXPECT_TRUE(helv.IsEncodingComplete());
  // The fonts were loaded with code page 2, but a field font encodes its text in PDFDoc.
  EXPECT_EQ(helv.GetEncodingCodePage(), DRV_FONT::fcpPDFDoc);
  // PDFDoc codes: 0x18 breve, 0x93 fi, 0xA0 Euro; their glyphs are measured.
  helv.SetFontSize(10);
  // Widths are in thousandths of the font size, so at size 10 a unit is 0.01: 333 + 500 + 556 =
  // 1389 units give 13.89.
  EXPECT_NEAR(helv.GetTextWidthA("\x18\x93\xA0", 3, 0, 0, 100), (333 + 500 + 556) * 0.01, 1e-4);
  const std::uint16_t fi[] = {0xFB01, 'x'};
  EXPECT_NEAR(helv.GetTextWidthW(fi, 2, 0, 0, 100), (500 + 500) * 0.01, 1e-4);
  WriteLine(pdf, *page, helv, 12, 700, "\x93nal \xA0 5");
  WriteLine(pdf, *page, times, 12, 650, "Times");
  EXPECT_EQ(helv.GetMissingCount(), 0u);
  const std::string path = Save(pdf, "std_fonts_field.pdf");
  ExpectCleanCheck(path);
  // QDF form without object streams leaves the dictionaries as plain text, so the names can be
  // found by a string search.
  const std::string bytes = RunTool("qpdf --qdf --object-streams=disable '" + path + "' - | cat");
  EXPECT_NE(bytes.find("/Name /Helv"), std::string::npos);
  EXPECT_NE(bytes.find("/Differences"), std::string::npos);
  // Each search starts one character after the last match, so an object is counted once and the
  // loop ends when nothing more is found.
  std::size_t encodings = 0;
  for (std::size_t at = bytes.find("/Type /Encoding"); at != std::string::npos;
       at = bytes.find("/Type /Encoding", at + 1))
    ++encodings;
  EXPECT_EQ(encodings, 1u);
  const std::string list = RunTool("pdffonts '" + path + "'");
  EXPECT_NE(list.find("Custom"), std::string::npos) << list;
  const std::string text = RunTool("pdftotext -enc UTF-8 '" + path + "' -");
  // poppler spells the ligature out.
  EXPECT_NE(text.find("nal \xE2\x82\xAC 5"), std::string::npos) << text;
}

TEST(StdFontDocument, ImportedWidthsAreWrittenBack) {
  CPDF pdf;
  Tarvoni::CPDFPage* page = pdf.AppendPage();
  page->SetBox(Tarvoni::pbMediaBox, Tarvoni::TPDFRect{0, 0, 612, 792});
  ASSERT_EQ(page->BeginContent(pdf, 4096), 0);
  CPDFStdFont font(0, &pdf);
  ASSERT_EQ(font.LoadStdMetrics(Tarvoni::slmPageFont, 8, DRV_FONT::fsRegular, 2), 0);
  // One entry for each code from 32 to 255, so the width of A belongs at index 65 - 32 = 33.
  std::vector<float> given(224, 0.0f);
  given['A' - 32] = 800;  // wider than the table's 722
  font.SetWidths(32, given.data(), 224);
  font.SetFontSize(10);
  // 800 units at size 10 measure 8.0; the table's own 722 would give 7.22.
  EXPECT_NEAR(font.GetTextWidthA("A", 1, 0, 0, 100), 8.0, 1e-4);
  WriteLine(pdf, *page, font, 12, 700, "AAA");
  const std::string path = Save(pdf, "std_fonts_widths.pdf");
  ExpectCleanCheck(path);
  const std::string qdf = RunTool("qpdf --qdf --object-streams=disable '" + path + "' - | cat");
  EXPECT_NE(qdf.find("/FirstChar 32\n  /LastChar 255"), std::string::npos) << qdf;
  // Widths from code 32 on: space 250, then codes 33 ... 64, then A.
  const std::size_t widths = qdf.find("/Widths [");
  ASSERT_NE(widths, std::string::npos);
  std::size_t at = widths;
  // The first newline found ends the "/Widths [" line and each further one ends the line of one
  // width. After 34 steps the search stands at the end of code 64's line, just before the entry
  // for A.
  for (int i = 0; i <= 'A' - 32; ++i) at = qdf.find('\n', at + 1);
  EXPECT_EQ(qdf.substr(at + 1, qdf.find('\n', at + 1) - at - 1), "    800");
  const std::string text = RunTool("pdftotext '" + path + "' -");
  EXPECT_NE(text.find("AAA"), std::string::npos);
}

}  // namespace

namespace {

// Columns and rows that hold dark pixels in a grey PGM image.
struct TInk {
  // The limits start the wrong way round, so the first dark pixel sets all four. An image without
  // ink keeps Right at -1, which the caller tests for.
  int Left = 1 << 30, Right = -1, Top = 1 << 30, Bottom = -1;
};

// Reads the binary PGM form only; any other first field returns the empty limits.
TInk InkOf(const std::string& pgm) {
  TInk ink;
  std::size_t at = 0;
  // Calls share the position, so they yield the magic, width, height and maximum value in turn.
  auto field = [&]() {
    while (at < pgm.size() && (pgm[at] == ' ' || pgm[at] == '\n')) ++at;
    std::size_t start = at;
    while (at < pgm.size() && pgm[at] != ' ' && pgm[at] != '\n') ++at;
    return pgm.substr(start, at - start);
  };
  if (field() != "P5") return ink;
  const int width = std::stoi(field()), height = std::stoi(field());
  field();  // maximum value
  // Exactly one separator is skipped here. Skipping all blanks, as the field reader does, could
  // swallow pixels whose value is 10 or 32.
  ++at;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t i = at + static_cast<std::size_t>(y) * width + x;
      // The cast matters where char is signed: a light pixel of 200 would otherwise be negative
      // and count as dark. The length test ignores pixels a short file lacks.
      if (i < pgm.size() && static_cast<unsigned char>(pgm[i]) < 128) {
        ink.Left = std::min(ink.Left, x);
        ink.Right = std::max(ink.Right, x);
        ink.Top = std::min(ink.Top, y);
        ink.Bottom = std::max(ink.Bottom, y);
      }
    }
  return ink;
}

// The ink of a rendered line lies inside the box the font measures for it:
// from the start point over the measured width, between descent and ascent.
TEST(StdFontDocument, RenderedInkStaysInsideTheMeasuredBox) {
  struct Case {
    std::int32_t font;
    const char* text;
    bool kerned;
  };
  const Case cases[] = {{4, "Hello World", false}, {9, "AVATAR Wolf", false},
                        {2, "mono text", false},   {10, "Italic fly", false},
                        {9, "AVATAR Wolf", true},  {4, "WAVY Toy", true}};
  for (const Case& c : cases) {
    CPDF pdf;
    Tarvoni::CPDFPage* page = pdf.AppendPage();
    page->SetBox(Tarvoni::pbMediaBox, Tarvoni::TPDFRect{0, 0, 400, 100});
    ASSERT_EQ(page->BeginContent(pdf, 1024), 0);
    CPDFStdFont font(0, &pdf);
    ASSERT_EQ(font.LoadStdMetrics(Tarvoni::slmPageFont, c.font, DRV_FONT::fsRegular, 2), 0);
    const double size = 30, x = 72, y = 40;  // WriteLine starts lines at x 72
    // WriteLine also sets the font size, so the width, ascent and descent read below are those for
    // size 30.
    WriteLine(pdf, *page, font, size, y, c.text, c.kerned);
    const auto length = static_cast<std::uint32_t>(std::strlen(c.text));
    const double width = c.kerned ? font.GetKernedTextWidthA(c.text, length, 0, 0, 100)
                                  : font.GetTextWidthA(c.text, length, 0, 0, 100);
    const std::string path = Save(pdf, "std_fonts_ink.pdf");
    const std::string image = std::string(test_build::OutputRoot()) + "/std_fonts_ink";
    int status = 0;
    // At 72 dots per inch a pixel is one point, so page coordinates compare directly with columns
    // and rows. With -singlefile the name gets ".pgm" but no page number.
    RunTool("pdftoppm -gray -r 72 -singlefile '" + path + "' '" + image + "'", &status);
    ASSERT_EQ(status, 0);
    std::ifstream in(image + ".pgm", std::ios::binary);
    const std::string pgm((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const TInk ink = InkOf(pgm);
    EXPECT_NE(RunTool("pdftotext '" + path + "' -").find(c.text), std::string::npos) << c.text;
    ASSERT_GE(ink.Right, 0) << "no ink for " << c.text;
    // One pixel of anti-aliasing around the box; italic overhang on the right.
    const double slack = c.font == 10 ? 4 : 1;
    EXPECT_GE(ink.Left, x - 1) << c.text;
    EXPECT_LE(ink.Right, x + width + slack) << c.text << " width " << width;
    // The upper limit alone would accept a measured width that is far too large; this one demands
    // ink in its last tenth.
    EXPECT_GT(ink.Right, x + width * 0.9) << c.text;  // the text fills its box
    // Image rows count down from the top while PDF heights count up from the bottom. On a page 100
    // high the baseline at 40 is row 60.
    const double top = 100 - (y + font.GetAscent()), bottom = 100 - (y + font.GetDescent());
    EXPECT_GE(ink.Top, top - 1) << c.text;
    EXPECT_LE(ink.Bottom, bottom + 1) << c.text;
  }
}

}  // namespace

}  // namespace std_font_document_test

// The replacement of find and replace: the written file passes qpdf,
// pdftotext shows the new text and nothing else changed, pdftotext's word
// boxes show the rest of the line moved by the difference in width, and
// poppler draws the new text.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../render/fontconfig_scope.h"
#include "edit_text_test_util.h"
#include "font_files.h"
#include "rendered_page.h"
#include "test_requirements.h"

namespace edit_text_replace_test {

namespace {

using edit_text_test::EditTextPage;
using edit_text_test::PageText;
using edit_text_test::TextPageFile;
using edit_text_test::U;
using Tarvoni::EditTextEngine;

struct Written {
  double x, y;
  std::u16string text;
};

// Collects the pieces; with `suppress` the engine writes none of them.
struct PieceLog {
  std::vector<Written> pieces;
  bool suppress = false;
  static bool Prepare(void* data, const Tarvoni::TPDFMatrix& m, const std::uint16_t* text, std::uint32_t length) {
    auto* log = static_cast<PieceLog*>(data);
    log->pieces.push_back({m.x, m.y, std::u16string(reinterpret_cast<const char16_t*>(text), length)});
    return log->suppress;
  }
};

struct Word {
  std::string text;
  double xMin, xMax, yMin;
};

std::vector<Word> Words(const std::string& path) {
  std::istringstream in(engineobj_test::RunTool("pdftotext -q -bbox '" + path + "' -"));
  std::vector<Word> words;
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("<word") == std::string::npos) continue;
    Word w;
    std::sscanf(line.c_str(), " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\"", &w.xMin, &w.yMin, &w.xMax);
    const std::size_t a = line.find('>'), b = line.find("</word>");
    w.text = line.substr(a + 1, b - a - 1);
    words.push_back(w);
  }
  return words;
}

class EditTextReplace : public EditTextPage {
 protected:
  // Replaces in a page of the content; the written file's text.
  std::string Replace(const std::string& content, const char16_t* find, const char16_t* with, std::uint32_t hits,
                      const std::string& name) {
    Open(TextPageFile(content));
    EditTextEngine engine(pdf);
    engine.SetPrepareWrite(&PieceLog::Prepare, &log);
    EXPECT_EQ(engine.FindPattern(U(find)), hits);
    engine.ReplacePattern(U(with));
    path = Save(name);
    return PageText(path);
  }

  PieceLog log;
  std::string path;
};

// Helvetica at 10: "Say " is 20.01 wide.
TEST_F(EditTextReplace, WritesThePiecesAroundTheNewText) {
  EXPECT_EQ(Replace("BT /F1 10 Tf 50 200 Td (Say Hello World) Tj ET", u"Hello", u"Howdy", 1, "pieces"),
            "Say Howdy World");
  ASSERT_EQ(log.pieces.size(), 3u);
  EXPECT_EQ(log.pieces[0].text, u"Say ");
  EXPECT_EQ(log.pieces[1].text, u"Howdy");
  EXPECT_EQ(log.pieces[2].text, u" World");
  EXPECT_NEAR(log.pieces[0].x, 50, 1e-6);
  EXPECT_NEAR(log.pieces[1].x, 70.01, 1e-3);
  // "Howdy": H 722, o 556, w 722, d 556, y 500.
  EXPECT_NEAR(log.pieces[2].x, 70.01 + 30.56, 1e-3);
  for (const Written& w : log.pieces) EXPECT_NEAR(w.y, 200, 1e-6);
}

TEST_F(EditTextReplace, ReplacesAcrossRecordsAndShiftsTheLine) {
  const std::string content =
      "BT /F1 10 Tf 50 200 Td (Hel) Tj (lo) Tj 25.56 0 Td (there) Tj ET\n"
      "BT /F1 10 Tf 50 180 Td (Hello below) Tj ET\n";
  Replace(content, u"Hello", u"Bye", 2, "records");
  EXPECT_EQ(PageText(path, false), "Bye there Bye below");
  // The first line: "Bye" then "there" one space further; the rest of the
  // page as it was.
  const std::vector<Word> words = Words(path);
  ASSERT_EQ(words.size(), 4u);
  EXPECT_EQ(words[0].text, "Bye");
  EXPECT_EQ(words[1].text, "there");
  EXPECT_NEAR(words[0].xMin, 50, 0.5);
  EXPECT_NEAR(words[1].xMin - words[0].xMax, 2.78, 0.5);
  EXPECT_EQ(words[2].text, "Bye");
  EXPECT_NEAR(words[2].xMin, 50, 0.5);
}

TEST_F(EditTextReplace, CasesOfOneLine) {
  struct Case {
    const char* what;
    const char* content;
    const char16_t* find;
    const char16_t* with;
    std::uint32_t hits;
    const char* text;
    bool contentOrder = true;  // else the text is compared in reading order
  };
  const Case cases[] = {
      {"at the start of a record", "BT /F1 10 Tf 50 200 Td (Hello World) Tj ET", u"Hello", u"Bye", 1, "Bye World"},
      {"twice in one string", "BT /F1 10 Tf 50 200 Td (Hello and Hello) Tj ET", u"Hello", u"Bye", 2,
       "Bye and Bye"},
      {"removed", "BT /F1 10 Tf 50 200 Td (Say Hello World) Tj ET", u"Hello ", u"", 1, "Say World"},
      {"inside a TJ array", "BT /F1 10 Tf 50 200 Td [(Wo) 80 (rd and) -250 (more)] TJ ET", u"and more",
       u"plus", 1, "Word plus"},
      {"after kept kerning records", "BT /F1 10 Tf 50 200 Td [(keep) -300 (this) -300 (word)] TJ ET", u"word",
       u"text", 1, "keep this text"},
      {"a space that is a gap", "BT /F1 10 Tf 50 200 Td (one) Tj 20 0 Td (two) Tj ET", u"one two", u"1 2", 1,
       "1 2"},
      {"with letters beyond ASCII", "BT /F1 10 Tf 50 200 Td (Hello World) Tj ET", u"World", u"Gr\u00FC\u00DFe",
       1, "Hello Gr\xC3\xBC\xC3\x9F" "e"},
      {"on another line nothing moves", "BT /F1 10 Tf 50 200 Td (Hello) Tj 0 -20 Td (World) Tj ET", u"Hello",
       u"Hi", 1, "Hi World", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Replace(c.content, c.find, c.with, c.hits, "case" + std::to_string(++n));
    EXPECT_EQ(PageText(path, c.contentOrder), c.text);
    Tarvoni::DeletePDF(pdf);
    pdf = nullptr;
  }
}

// A handler that writes the pieces itself: the records are gone and nothing
// is written, but each piece still comes after the previous one.
TEST_F(EditTextReplace, PrepareWriteTakesOverThePieces) {
  log.suppress = true;
  const std::string content =
      "BT /F1 10 Tf 50 200 Td (Say Hello World) Tj ET\nBT /F1 10 Tf 50 100 Td (Other line) Tj ET";
  EXPECT_EQ(Replace(content, u"Hello", u"Hi", 1, "suppressed"), "Other line");
  ASSERT_EQ(log.pieces.size(), 3u);
  EXPECT_LT(log.pieces[0].x, log.pieces[1].x);
  EXPECT_LT(log.pieces[1].x, log.pieces[2].x);
}

// Text in a template: the template's content is rewritten.
TEST(EditTextTemplateReplace, ReplacesInsideTemplates) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
  ASSERT_EQ(Tarvoni::Append(pdf), 1);
  const std::int32_t tpl = Tarvoni::BeginTemplate(pdf, 300, 50);
  ASSERT_GE(Tarvoni::SetFontA(pdf, "Helvetica", 0, 12, false, 2), 0);
  ASSERT_EQ(Tarvoni::WriteTextA(pdf, 10, 10, "inside the old form"), 1);
  ASSERT_EQ(Tarvoni::EndTemplate(pdf), 1);
  ASSERT_GE(Tarvoni::SetFontA(pdf, "Helvetica", 0, 12, false, 2), 0);
  ASSERT_EQ(Tarvoni::WriteTextA(pdf, 50, 700, "the old page"), 1);
  ASSERT_EQ(Tarvoni::PlaceTemplate(pdf, tpl, 50, 500, 0, 0), 1);
  EditTextEngine engine(pdf);
  ASSERT_EQ(engine.FindPattern(U(u"old")), 2u);
  engine.ReplacePattern(U(u"new"));
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  const std::string path = engineobj_test::TmpPath("edit_text_template.pdf");
  ASSERT_EQ(Tarvoni::OpenOutputFileA(pdf, path.c_str()), 1);
  ASSERT_EQ(Tarvoni::CloseFile(pdf), 1);
  Tarvoni::DeletePDF(pdf);
  std::string report;
  EXPECT_TRUE(engineobj_test::QpdfCheck(path, &report)) << report;
  EXPECT_EQ(PageText(path, false), "the new page inside the new form");
}

// New text no font has a glyph for fails before the content changes.
TEST_F(EditTextReplace, AMissingGlyphFailsAndKeepsTheText) {
  Open(TextPageFile("BT /F1 10 Tf 50 200 Td (Hello World) Tj ET"));
  EditTextEngine engine(pdf);
  ASSERT_EQ(engine.FindPattern(U(u"World")), 1u);
  try {
    engine.ReplacePattern(U(u"\u4E16\u754C"));
    FAIL() << "a text without glyphs was written";
  } catch (const Tarvoni::EditTextError& e) {
    EXPECT_NE(std::string(e.what()).find("No font for U+4E16"), std::string::npos) << e.what();
  }
  EXPECT_EQ(PageText(Save("missing_glyph")), "Hello World");
}

// A page font that cannot be had (a TrueType font named nowhere, without
// its program) falls back to Arial. Where fontconfig's configuration knows
// neither Arial nor a family in its place, the fallback cannot be set
// either: the replacement fails and the page keeps its text, instead of
// being written in whatever font fontconfig would give for any name.
TEST_F(EditTextReplace, NoFallbackFamilyFailsAndKeepsTheText) {
  std::string widths;
  for (int i = 32; i <= 126; ++i) widths += " 500";
  Open(TextPageFile(
      "/Fm1 Do",
      {{7, edit_text_test::Stream("/Type /XObject /Subtype /Form /BBox [0 0 400 300] /Resources << /Font << /F3 8 0 R >> >>",
                                  "BT /F3 10 Tf 50 200 Td (Hello World) Tj ET")},
       {8, "<< /Type /Font /Subtype /TrueType /BaseFont /NoSuchPropXyz /FirstChar 32 /LastChar 126 /Widths [" + widths +
               " ] /Encoding /WinAnsiEncoding /FontDescriptor 9 0 R >>"},
       {9, "<< /Type /FontDescriptor /FontName /NoSuchPropXyz /Flags 32 /FontBBox [0 -200 1000 900] /ItalicAngle 0 "
           "/Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 >>"}},
      "/Fm1 7 0 R"));
  // A configuration of one folder with DejaVu Sans and no aliases. It stays
  // alive to the end of the program: the engine keeps fontconfig's answers
  // per configuration, and another one made at its address would get them.
  const std::string folder = engineobj_test::TmpPath("edit_text_no_arial");
  const std::string conf = folder + ".conf";
  std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>"
                      << test_fonts::FontFolder("DejaVu Sans:style=Book") << "</dir><cachedir>" << folder
                      << "</cachedir></fontconfig>\n";
  render_compare::FontconfigScope scope(conf);
  ASSERT_TRUE(scope.Active());
  static FcConfig* const kept = FcConfigReference(nullptr);
  (void)kept;
  EditTextEngine engine(pdf);
  ASSERT_EQ(engine.FindPattern(U(u"Hello")), 1u);
  EXPECT_THROW(engine.ReplacePattern(U(u"Hi")), Tarvoni::EditTextError);
  EXPECT_EQ(PageText(Save("no_fallback_family")), "Hello World");
}

// New text in an imported simple font is encoded through that font's own
// encoding: the en dash is 0x96 in WinAnsiEncoding, 0xB1 in the standard
// encoding and wherever /Differences puts it. The page's own dash (written
// in the font's encoding) stays as it was.
TEST_F(EditTextReplace, NewTextFollowsTheImportedFontsEncoding) {
  struct Case {
    const char* what;
    const char* encoding;  // the /Encoding entry, or empty for none
    const char* dash;      // the en dash in that encoding, as a string escape
  };
  const Case cases[] = {
      {"WinAnsiEncoding", "/Encoding /WinAnsiEncoding", "\\226"},
      {"the font's standard encoding", "", "\\261"},
      {"MacRomanEncoding", "/Encoding /MacRomanEncoding", "\\320"},
      {"differences", "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [150 /bullet 200 /endash] >>",
       "\\310"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string font =
        std::string("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold ") + c.encoding + " >>";
    const std::string content = std::string("BT /F1 10 Tf 50 200 Td (Pages 1 to 9) Tj ET\n") +
                                "BT /F1 10 Tf 50 180 Td (Pages 3" + c.dash + "4 stay) Tj ET";
    Open(ReaderTest::MakePdf({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R /Resources << /Font << /F1 5 0 "
            "R >> >> >>"},
        {4, edit_text_test::Stream("", content)},
        {5, font},
    }));
    EditTextEngine engine(pdf);
    ASSERT_EQ(engine.FindPattern(U(u"1 to 9")), 1u);
    engine.ReplacePattern(U(u"1\u20139"));
    path = Save("endash" + std::to_string(++n));
    EXPECT_EQ(PageText(path, false), "Pages 1\xE2\x80\x93" "9 Pages 3\xE2\x80\x93" "4 stay");
    Tarvoni::DeletePDF(pdf);
    pdf = nullptr;
  }
}

// poppler draws the new text where the old one was, and the line ends where
// the shorter text ends.
TEST_F(EditTextReplace, PopplerDrawsTheReplacement) {
  EXPECT_EQ(Replace("BT /F1 20 Tf 50 200 Td (Say Hello World) Tj ET", u"Hello", u"Hi", 1, "drawn"),
            "Say Hi World");
  const std::string stem = path + ".page";
  engineobj_test::RunTool("pdftoppm -r 72 -singlefile '" + path + "' '" + stem + "'");
  const rendered_page::Raster r = rendered_page::ReadPPM(stem + ".ppm");
  auto dark = [&](double x0, double x1) {
    int n = 0;
    for (double y = 195; y < 215; ++y)
      for (double x = x0; x < x1; ++x) {
        const rendered_page::Rgb c = r.At(x, y);
        n += c.r >= 0 && c.r < 128 && c.g < 128 && c.b < 128;
      }
    return n;
  };
  // "Say Hi World" at 20 points ends near x = 170; "Say Hello World" ended
  // near 200.
  EXPECT_GT(dark(50, 170), 200);
  EXPECT_EQ(dark(175, 210), 0);
}

}  // namespace

}  // namespace edit_text_replace_test

// Find and replace on pages of outside files, imported: standard fonts,
// embedded TrueType subsets and whole embedded fonts take the new text
// where they have its glyphs; where neither the page's font nor the
// fallback has them the call fails with the character named and the page
// keeps its text.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "edit_text_test_util.h"
#include "rendered_page.h"
#include "test_requirements.h"

namespace edit_text_corpus_test {

namespace {

using edit_text_test::Collapsed;
using edit_text_test::U;
using Tarvoni::EditTextEngine;

std::string CorpusPath(const std::string& name) { return std::string(TARVONI_CORPUS_DIR) + "/pdf/valid/" + name; }

// The lines of pdftotext -raw for page 1, each with its white space
// collapsed, sorted: new text follows the content it replaces, so its line
// comes last in content order.
std::vector<std::string> SortedLines(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    line = Collapsed(line);
    if (!line.empty()) lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::string RawText(const std::string& path) {
  return engineobj_test::RunTool("pdftotext -q -raw -enc UTF-8 -f 1 -l 1 '" + path + "' -");
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Pixels poppler draws darker than light grey inside the box pdftotext
// gives the first word that holds `word`; -1 when no word holds it.
int InkOfWord(const std::string& path, const std::string& word) {
  std::istringstream in(engineobj_test::RunTool("pdftotext -q -f 1 -l 1 -bbox '" + path + "' -"));
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool found = false;
  for (std::string line; !found && std::getline(in, line);) {
    const std::size_t a = line.find('>'), b = line.find("</word>");
    if (line.find("<word") == std::string::npos || b == std::string::npos) continue;
    if (line.substr(a + 1, b - a - 1).find(word) == std::string::npos) continue;
    found = std::sscanf(line.c_str(), " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &x0, &y0, &x1,
                        &y1) == 4;
  }
  if (!found) return -1;
  const std::string stem = path + ".ink";
  engineobj_test::RunTool("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + path + "' '" + stem + "'");
  const rendered_page::Raster r = rendered_page::ReadPPM(stem + ".ppm");
  int ink = 0;
  for (double y = y0; y < y1; ++y)
    for (double x = x0; x < x1; ++x) {
      const rendered_page::Rgb c = r.At(x, r.height - 1 - y);
      ink += c.r >= 0 && c.r + c.g + c.b < 600;
    }
  return ink;
}

struct Imported {
  Tarvoni::IPDF* pdf = nullptr;
  explicit Imported(const std::string& file) {
    pdf = Tarvoni::NewPDF();
    EXPECT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
    EXPECT_GE(Tarvoni::OpenImportFileA(pdf, CorpusPath(file).c_str(), 0, nullptr), 0);
    EXPECT_EQ(Tarvoni::Append(pdf), 1);
    EXPECT_GE(Tarvoni::ImportPageEx(pdf, 1, 1.0, 1.0), 0);
  }
  ~Imported() { Tarvoni::DeletePDF(pdf); }
  std::string Save(const std::string& name) {
    EXPECT_EQ(Tarvoni::EndPage(pdf), 1);
    const std::string path = engineobj_test::TmpPath("edit_text_corpus_" + name + ".pdf");
    EXPECT_EQ(Tarvoni::OpenOutputFileA(pdf, path.c_str()), 1);
    EXPECT_EQ(Tarvoni::CloseFile(pdf), 1) << Tarvoni::GetErrorMessage(pdf);
    std::string report;
    EXPECT_TRUE(engineobj_test::QpdfCheck(path, &report)) << report;
    return path;
  }
};

TEST(EditTextCorpusReplace, ReplacesWhereTheFontHasTheGlyphs) {
  struct Case {
    const char* file;
    const char16_t* find;
    const char* findUtf8;
    const char16_t* with;
    const char* withUtf8;
    std::uint32_t hits;
  };
  const Case cases[] = {
      // Standard fonts without programs.
      {"pdfium-hello_world.pdf", u"world", "world", u"planet", "planet", 2},
      {"pdfjs-shading_extend.pdf", u"Gradient", "Gradient", u"Ramp", "Ramp", 4},
      {"qpdf-boxes.pdf", u"rectangle", "rectangle", u"box", "box", 2},
      // A TrueType subset: the new text uses letters the page shows.
      {"pdfjs-visibility_expressions.pdf", u"and", "and", u"not", "not", 4},
      // A composite TrueType subset and a whole embedded composite font.
      {"pdfminer-issue-886-xref-stream-widths.pdf", u"Hello", "Hello", u"Hole", "Hole", 1},
      {"pdfium-annotation_ink_multiple.pdf", u"ink", "ink", u"pen", "pen", 1},
  };
  for (const Case& c : cases) {
    NEED_CORPUS(engineobj_test::FileExists(CorpusPath(c.file)));
    SCOPED_TRACE(c.file);
    const std::string before = RawText(CorpusPath(c.file));
    Imported doc(c.file);
    EditTextEngine engine(doc.pdf);
    EXPECT_EQ(engine.FindPattern(U(c.find)), c.hits);
    try {
      engine.ReplacePattern(U(c.with));
    } catch (const Tarvoni::EditTextError& e) {
      ADD_FAILURE() << e.what();
    }
    const std::string path = doc.Save(std::string(c.file).substr(0, 12));
    EXPECT_EQ(SortedLines(RawText(path)), SortedLines(ReplaceAll(before, c.findUtf8, c.withUtf8)));
    // The new text is drawn, not only extractable.
    EXPECT_GT(InkOfWord(path, c.withUtf8), 5);
  }
}

// The page's font is a subset without the new letters: with no font folder
// named, the fallback family's installed metric-compatible face (Liberation
// Sans for Arial) writes them.
TEST(EditTextCorpusReplace, ASubsetWithoutTheGlyphsFallsBackToTheInstalledArialFace) {
  const char* file = "pdfminer-issue-886-xref-stream-widths.pdf";
  NEED_CORPUS(engineobj_test::FileExists(CorpusPath(file)));
  Imported doc(file);
  EditTextEngine engine(doc.pdf);
  ASSERT_EQ(engine.FindPattern(U(u"Hello")), 1u);
  try {
    engine.ReplacePattern(U(u"Jump"));
  } catch (const Tarvoni::EditTextError& e) {
    FAIL() << e.what();
  }
  const std::string path = doc.Save("fallback_face");
  EXPECT_EQ(Collapsed(RawText(path)), "Jump");
  EXPECT_GT(InkOfWord(path, "Jump"), 5);
  EXPECT_NE(test_tools::RunTool("pdffonts '" + path + "'").find("LiberationSans"), std::string::npos);
}

}  // namespace

}  // namespace edit_text_corpus_test

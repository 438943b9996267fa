// The page text of small files that each hold one construct real files
// contain must give pdftotext's words and never a U+0000. The engine is given no CMap folder: the predefined
// CMaps of the Adobe character collections are found without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "../../reader/reader_test_support.h"
#include "interpreter_test_util.h"
#include "run_tool.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/fonts/pdf_cmap_catalogue.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/interpreter/imported/imported_page_text.h"
#include "test_requirements.h"

namespace reduced_page_text_test {

namespace {

using interp_test::Utf8;

// Runs of whitespace become one space; none at the ends.
std::string Words(const std::string& text) {
  std::string out;
  bool gap = false;
  for (char ch : text) {
    if (std::isspace(static_cast<unsigned char>(ch)) || ch == '\f') {
      gap = !out.empty();
      continue;
    }
    if (gap) out += ' ';
    gap = false;
    out += ch;
  }
  return out;
}

bool HasNul(const std::vector<std::uint16_t>& text) {
  return std::find(text.begin(), text.end(), 0) != text.end();
}

// Page 1 read from the import file, with the CMaps of the Adobe character
// collections as poppler-data installs them (CJK text without ToUnicode).
std::vector<std::uint16_t> FromImportFile(const std::string& path) {
  Tarvoni::CPDF engine;
  engine.SetCMapDirA("/usr/share/poppler/cMap", Tarvoni::lcmRecursive);
  Tarvoni::CPDFFile file(engine);
  std::vector<std::uint16_t> text;
  if (file.OpenFile(path.c_str()) != 0) return text;
  Tarvoni::ExtractImportedPageText(file, 1, &engine.ErrLog(), text);
  return text;
}

// Runs a reading that must end: a hang fails the case after a minute
// (the reading is left behind; the program ends with the failure).
std::vector<std::uint16_t> Within(const char* what, std::vector<std::uint16_t> (*read)(const std::string&),
                                  const std::string& path) {
  auto future = std::async(std::launch::async, read, path);
  if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << what << " of " << path << " did not end";
    std::fflush(nullptr);
    std::_Exit(1);
  }
  return future.get();
}

std::string WithoutSpaces(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

// spaces: whether the gaps must agree too (a CJK run set close to the
// digits after it is one word for us and two for poppler).
void ExpectPdftotextWords(const std::string& path, const std::string& label, bool spaces = true) {
  const std::string theirs =
      Words(test_tools::RunTool("pdftotext -q -raw -enc UTF-8 -f 1 -l 1 '" + path + "' - 2>/dev/null"));
  const std::vector<std::uint16_t> text = Within("reading the page text", FromImportFile, path);
  EXPECT_FALSE(HasNul(text)) << label;
  if (spaces) EXPECT_EQ(Words(Utf8(text)), theirs) << label;
  else EXPECT_EQ(WithoutSpaces(Words(Utf8(text))), WithoutSpaces(theirs)) << label;
}

TEST(ReducedPageText, GivesPdftotextsWords) {
  const std::string corpus = std::string(TARVONI_CORPUS_DIR) + "/pdf/";
  NEED_CORPUS(std::ifstream(corpus + "reduced/font-direct.pdf").good());
  const struct {
    const char* File;
    const char* What;
    bool Spaces;
  } cases[] = {
      {"reduced/inline-array-paren.pdf", "a stray ) in an inline image dictionary: the reading ends", true},
      {"reduced/inline-dict-brace.pdf", "a stray } in an inline image's parameters: the reading ends", true},
      {"reduced/font-direct.pdf", "a font dictionary written in place inside /Font", true},
      {"reduced/font-undef.pdf", "codes the encoding leaves undefined give no character", true},
      {"valid/pdfjs-noembed-identity.pdf", "Adobe-Japan1 CIDs without ToUnicode, Identity-H", false},
      {"valid/pdfjs-90ms_rksj_h_sample.pdf", "Adobe-Japan1 CIDs without ToUnicode, 90ms-RKSJ-H", true},
  };
  for (const auto& c : cases) ExpectPdftotextWords(corpus + c.File, std::string(c.File) + ": " + c.What, c.Spaces);
}

TEST(ReducedPageText, LeavesOutTextOfHiddenLayers) {
  const std::string content =
      "BT /F1 12 Tf 50 150 Td (shown) Tj ET /OC /L1 BDC BT /F1 12 Tf 50 120 Td (hidden) Tj ET EMC "
      "/OC /L2 BDC BT /F1 12 Tf 50 90 Td (visible) Tj ET EMC";
  const std::string pdf = ReaderTest::MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R] /D << /OFF [5 0 R] >> >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << /Font << /F1 7 0 R >> "
          "/Properties << /L1 5 0 R /L2 6 0 R >> >> >>"},
      {4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"},
      {5, "<< /Type /OCG /Name (Off) >>"},
      {6, "<< /Type /OCG /Name (On) >>"},
      {7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
  });
  const std::string path = engineobj_test::TmpPath("hidden_layer.pdf");
  std::ofstream(path, std::ios::binary) << pdf;
  ASSERT_EQ(Words(test_tools::RunTool("pdftotext -q -raw '" + path + "' -")), "shown visible");
  ExpectPdftotextWords(path, "text in a layer the default configuration turns off");
}

} // namespace

}  // namespace reduced_page_text_test

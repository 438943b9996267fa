// Pages imported from corpus files keep their fonts as poppler sees them:
// the same names, types, encodings and embedded, subset and ToUnicode
// flags, and the same extracted text; the output passes qpdf --check.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "run_tool.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "test_requirements.h"

namespace imported_pages_fonts_test {

using namespace Tarvoni;

namespace {

std::string CorpusPath(const std::string& name) { return std::string(TARVONI_CORPUS_DIR) + "/pdf/valid/" + name; }

bool Exists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

// pdffonts rows without the object numbers, which a copy renumbers.
std::vector<std::string> FontRows(const std::string& path) {
  std::istringstream in(test_tools::RunTool("(pdffonts '" + path + "' 2>/dev/null)"));
  std::vector<std::string> rows;
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    if (n++ < 2 || line.size() < 20) continue;
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.size() > 2) w.resize(w.size() - 2);
    std::string row;
    for (const std::string& word : w) row += word + " ";
    rows.push_back(row);
  }
  return rows;
}

TEST(ImportedPageFonts, PdffontsFlagsAndTextAreKept) {
  const char* files[] = {
      "pdfium-hello_world.pdf",      "pdfjs-90ms_rksj_h_sample.pdf", "pdfjs-noembed-identity.pdf",
      "pdfjs-text_clip_cff_cid.pdf", "pdfjs-simpletype3font.pdf",    "pdfminer-issue-886-xref-stream-widths.pdf",
      "pdfminer-matplotlib.pdf",     "pdfium-vertical_text.pdf",     "qpdf-minimal.pdf",
  };
  for (const char* name : files) {
    const std::string source = CorpusPath(name);
    NEED_CORPUS(Exists(source));
    IPDF* pdf = NewPDF();
    SetImportFlags(pdf, 0x8FFFFFFE);
    const std::string out = engineobj_test::TmpPath(std::string("impfonts_") + name);
    ASSERT_EQ(CreateNewPDFA(pdf, out.c_str()), 1) << name;
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, nullptr), 0) << name;
    EXPECT_GT(ImportPDFFile(pdf, 1, 1.0, 1.0), 0) << name;
    EXPECT_EQ(CloseFile(pdf), 1) << name;
    DeletePDF(pdf);
    std::string report;
    EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << name << "\n" << report;
    EXPECT_EQ(FontRows(out), FontRows(source)) << name;
    const auto text = [](const std::string& path) {
      return test_tools::RunTool("(pdftotext -raw -enc UTF-8 '" + path + "' - 2>/dev/null)");
    };
    EXPECT_EQ(text(out), text(source)) << name;
  }
}

} // namespace

}  // namespace imported_pages_fonts_test

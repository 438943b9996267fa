// Pages imported from corpus files keep their fonts as poppler sees them:
// the same names, types, encodings and embedded, subset and ToUnicode
// flags, and the same extracted text; the output passes qpdf --check.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "corpus_sample.h"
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

// The qpdf-clean files of the valid corpus, as the reader's corpus table
// records them.
std::vector<std::string> CleanValidFiles() {
  std::vector<std::string> files;
  std::istringstream in(engineobj_test::ReadFile(std::string(TARVONI_TESTS_DIR) + "/tarvoni/reader/corpus_expectations.tsv"));
  std::string line;
  while (std::getline(in, line)) {
    const std::string prefix = "pdf/valid/";
    const std::size_t tab = line.find('\t');
    if (line.rfind(prefix, 0) != 0 || tab == std::string::npos || line.compare(tab + 1, 6, "clean\t") != 0) continue;
    files.push_back(line.substr(prefix.size(), tab - prefix.size()));
  }
  return files;
}

// Files whose pdffonts rows differ for reasons outside the fonts.
const std::map<std::string, const char*> kKnownFontRowDifferences = {
    {"pdfjs-asciihexdecode.pdf", "the font dictionary is a direct object, listed without an object number; the "
                                 "import writes it as an object of its own"},
    {"qpdf-field-types.pdf", "form fields get the appearances the engine builds, which use standard fonts"},
};

// Files whose text poppler extracts differently from the output, each with
// the source's text, what the output's holds there, and the reason.
struct TTextDifference {
  const char* Source;
  const char* Output;
  const char* Reason;
};
const std::map<std::string, TTextDifference> kKnownTextDifferences = {
    {"qpdf-field-types.pdf",
     {"salad\n", "salad \xCF\x80\xCA\xAC\n",
      "the form asks viewers to build appearances; drawing the source, poppler leaves out the two characters "
      "Helvetica lacks, which the output's field draws in a fallback font that /DA names"}},
};

// Every qpdf-clean file of the corpus, imported whole, keeps its fonts as
// pdffonts lists them and its text as pdftotext extracts it.
TEST(ImportedPageFonts, PdffontsFlagsAndTextAreKept) {
  const std::vector<std::string> files = corpus_sample::Take(CleanValidFiles());
  NEED_CORPUS(!files.empty());
  for (const std::string& file : files) {
    const char* name = file.c_str();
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
    if (!kKnownFontRowDifferences.count(file)) {
      EXPECT_EQ(FontRows(out), FontRows(source)) << name;
    }
    const auto text = [](const std::string& path) {
      return test_tools::RunTool("(pdftotext -raw -enc UTF-8 '" + path + "' - 2>/dev/null)");
    };
    std::string want = text(source);
    const auto known = kKnownTextDifferences.find(file);
    if (known != kKnownTextDifferences.end()) {
      const std::size_t at = want.find(known->second.Source);
      EXPECT_NE(at, std::string::npos) << name << ": " << known->second.Reason;
      if (at != std::string::npos) want.replace(at, std::strlen(known->second.Source), known->second.Output);
    }
    EXPECT_EQ(text(out), want) << name;
  }
}

} // namespace

}  // namespace imported_pages_fonts_test

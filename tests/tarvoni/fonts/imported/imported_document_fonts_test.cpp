// Fonts of imported pages are engine font objects of the document: the
// document's font list reports them with the names and embedding poppler
// sees, a font several pages share is written once, and the text of
// imported pages decodes through them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run_tool.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "test_requirements.h"

namespace imported_document_fonts_test {

using namespace Tarvoni;

namespace {

std::string CorpusPath(const std::string& name) { return std::string(TARVONI_CORPUS_DIR) + "/pdf/valid/" + name; }

bool Exists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

struct PopplerFont {
  std::string name;
  bool embedded = false;
  std::string objNum;
};

// pdffonts rows: the name, the embedded flag and the object number.
std::vector<PopplerFont> PdfFonts(const std::string& path) {
  std::istringstream in(test_tools::RunTool("(pdffonts '" + path + "' 2>/dev/null)"));
  std::vector<PopplerFont> rows;
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    if (n++ < 2 || line.size() < 20) continue;
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.size() < 7) continue;
    rows.push_back({w[0], w[w.size() - 5] == "yes", w[w.size() - 2]});
  }
  return rows;
}

struct Reported {
  std::string base;
  bool embedded;
};

std::int32_t Collect(const void* data, const void*, std::int32_t, const char* base, const char*, bool embedded, bool,
                     std::uint32_t) {
  static_cast<std::vector<Reported>*>(const_cast<void*>(data))->push_back({base ? base : "", embedded});
  return 0;
}

} // namespace

// Every font of the imported pages is reported once, under its /BaseFont,
// with the embedded flag poppler gives it.
TEST(ImportedDocumentFonts, FontListReportsImportedFonts) {
  const char* files[] = {"pdfjs-TrueType_without_cmap.pdf", "pdfjs-issue18548_reduced.pdf",
                         "pdfjs-noembed-identity.pdf",      "pdfjs-text_clip_cff_cid.pdf",
                         "pdfminer-issue-886-xref-stream-widths.pdf", "pdfium-hello_world.pdf",
                         "pdfjs-90ms_rksj_h_sample.pdf"};
  for (const char* name : files) {
    const std::string source = CorpusPath(name);
    NEED_CORPUS(Exists(source));
    IPDF* pdf = NewPDF();
    SetImportFlags(pdf, 0x8FFFFFFE);
    ASSERT_EQ(CreateNewPDFA(pdf, nullptr), 1) << name;
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, nullptr), 0) << name;
    EXPECT_GT(ImportPDFFile(pdf, 1, 1.0, 1.0), 0) << name;
    std::vector<Reported> reported;
    const std::int32_t count = EnumDocFonts(pdf, &reported, &Collect);
    DeletePDF(pdf);
    const std::vector<PopplerFont> expected = PdfFonts(source);
    ASSERT_EQ(count, static_cast<std::int32_t>(expected.size())) << name;
    std::multiset<std::string> got, want;
    for (const Reported& r : reported) got.insert(r.base + (r.embedded ? " embedded" : ""));
    for (const PopplerFont& f : expected) want.insert(f.name + (f.embedded ? " embedded" : ""));
    EXPECT_EQ(got, want) << name;
  }
}

// The same page imported three times names its fonts three times; the
// written file holds each font dictionary once.
TEST(ImportedDocumentFonts, SharedFontIsWrittenOnce) {
  const std::string source = CorpusPath("pdfminer-issue-886-xref-stream-widths.pdf");
  NEED_CORPUS(Exists(source));
  IPDF* pdf = NewPDF();
  const std::string out = engineobj_test::TmpPath("imported_fonts_written_once.pdf");
  ASSERT_EQ(CreateNewPDFA(pdf, out.c_str()), 1);
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, nullptr), 0);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Append(pdf), 1);
    EXPECT_GE(ImportPageEx(pdf, 1, 1.0, 1.0), 0);
    EXPECT_EQ(EndPage(pdf), 1);
  }
  EXPECT_EQ(EnumDocFonts(pdf, nullptr, nullptr), static_cast<std::int32_t>(PdfFonts(source).size()));
  ASSERT_EQ(CloseFile(pdf), 1);
  DeletePDF(pdf);
  std::string report;
  EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << report;
  const std::vector<PopplerFont> written = PdfFonts(out);
  EXPECT_EQ(written.size(), PdfFonts(source).size());
  std::set<std::string> numbers;
  for (const PopplerFont& f : written) numbers.insert(f.objNum);
  EXPECT_EQ(numbers.size(), written.size());
  const std::string text = test_tools::RunTool("(pdftotext -raw -enc UTF-8 '" + out + "' - 2>/dev/null)");
  const std::string once = test_tools::RunTool("(pdftotext -raw -enc UTF-8 -l 1 '" + source + "' - 2>/dev/null)");
  EXPECT_FALSE(once.empty());
  EXPECT_EQ(text, once + once + once);
}

} // namespace imported_document_fonts_test

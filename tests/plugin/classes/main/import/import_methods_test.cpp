// Import files through the main document class: merging the corpus,
// splitting and reordering pages, shared resources, damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "document_fixture.h"
#include "hand_made_pdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "test_requirements.h"
#include "test_build.h"

namespace import_methods_test {

using simhost::Object;
using engineobj_test::QpdfCheck;
using engineobj_test::RunTool;

namespace {

std::string CorpusDir(const std::string& sub) { return std::string(TARVONI_CORPUS_DIR) + "/pdf/" + sub; }

std::vector<std::string> PdfFiles(const std::string& dir) {
  std::vector<std::string> files;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0) files.push_back(dir + "/" + name);
    }
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  return files;
}

int QpdfPages(const std::string& path) {
  int status = 0;
  const std::string out = RunTool("qpdf --show-npages '" + path + "' 2>/dev/null | tail -n 1", &status);
  return status == 0 && !out.empty() ? std::atoi(out.c_str()) : -1;
}

// A page rendered to 8-bit gray.
struct Gray {
  int width = 0, height = 0;
  std::string pixels;
};

// Pixels that differ by more than the tolerance of one grey level.
int DifferentPixels(const Gray& a, const Gray& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return -1;
  int count = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i)
    if (std::abs(int(std::uint8_t(a.pixels[i])) - int(std::uint8_t(b.pixels[i]))) > 1) ++count;
  return count;
}

class ImportMethods : public DocumentTest {
 protected:
  std::int32_t Open(const std::string& path) {
    Object* file = host.NewFolderItem(path);
    const std::int32_t rc = host.Call<std::int32_t>(doc, "OpenImportFile", file, std::int32_t(0),
                                                    static_cast<simhost::String*>(nullptr));
    host.Unlock(file);
    return rc;
  }
  void CreateOutput(const std::string& path) {
    std::remove(path.c_str());
    Object* file = host.NewFolderItem(path);
    ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
    host.Unlock(file);
  }
  std::int32_t ImportAll() {
    const std::int32_t pages = host.Call<std::int32_t>(doc, "GetPageCount");
    return host.Call<std::int32_t>(doc, "ImportPDFFile", std::int32_t(pages + 1), 1.0, 1.0);
  }
};

// The qpdf-clean files of the valid corpus with their page counts, as the
// reader's corpus table records them.
std::vector<std::pair<std::string, int>> CleanValidFiles() {
  std::vector<std::pair<std::string, int>> files;
  // The tests folder comes from the build: __FILE__ may be relative
  // to the build folder (compiler caches rewrite paths).
  const std::string table = std::string(TARVONI_TESTS_DIR) + "/tarvoni/reader/corpus_expectations.tsv";
  std::istringstream in(engineobj_test::ReadFile(table));
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::istringstream row(line);
    std::string cell;
    while (std::getline(row, cell, '\t')) cells.push_back(cell);
    if (cells.size() < 4 || cells[0].rfind("pdf/valid/", 0) != 0 || cells[1] != "clean") continue;
    // qpdf's merge, the reference, drops the layers of the files it merges
    // and draws content the files keep hidden; layered files are compared
    // with themselves by the import tests.
    const std::string path = std::string(TARVONI_CORPUS_DIR) + "/" + cells[0];
    if (engineobj_test::ReadFile(path).find("/OCProperties") != std::string::npos) continue;
    files.emplace_back(std::string(TARVONI_CORPUS_DIR) + "/" + cells[0], std::atoi(cells[3].c_str()));
  }
  return files;
}

// Every page of two files rendered in one run each (without annotations,
// which are not imported with pages yet), compared page by page:
// at most one pixel in 10,000 may differ by more than one grey level.
void ExpectSamePixels(const std::string& expected, const std::string& actual, int pages, const std::string& stem) {
  const std::string dir = std::string(test_build::OutputRoot()) + "/" + stem;
  RunTool("rm -rf '" + dir + "' && mkdir -p '" + dir + "'");
  RunTool("pdftoppm -r 36 -gray -hide-annotations '" + expected + "' '" + dir + "/e' >/dev/null 2>&1");
  RunTool("pdftoppm -r 36 -gray -hide-annotations '" + actual + "' '" + dir + "/a' >/dev/null 2>&1");
  const int digits = static_cast<int>(std::to_string(pages).size());
  for (int p = 1; p <= pages; ++p) {
    std::string n = std::to_string(p);
    n = std::string(static_cast<std::size_t>(std::max(0, digits - static_cast<int>(n.size()))), '0') + n;
    Gray e, a;
    for (auto [gray, name] : {std::pair<Gray*, std::string>{&e, "/e-"}, {&a, "/a-"}}) {
      const std::string bytes = engineobj_test::ReadFile(dir + name + n + ".pgm");
      int maxval = 0, consumed = 0;
      if (std::sscanf(bytes.c_str(), "P5 %d %d %d%n", &gray->width, &gray->height, &maxval, &consumed) == 3)
        gray->pixels = bytes.substr(static_cast<std::size_t>(consumed) + 1);
    }
    ASSERT_FALSE(e.pixels.empty()) << "page " << p << " of " << expected << " did not render";
    const int different = DifferentPixels(e, a);
    EXPECT_GE(different, 0) << "page " << p << " has another size";
    EXPECT_LE(different, static_cast<int>(e.pixels.size() / 10000)) << "page " << p;
  }
  RunTool("rm -rf '" + dir + "'");
}

TEST_F(ImportMethods, MergesEveryPageOfTheValidCorpus) {
  const auto files = CleanValidFiles();
  NEED_CORPUS(files.size() > 50);
  const std::string out = TempPath("merged.pdf");
  CreateOutput(out);
  int total = 0;
  std::string inputs;
  for (const auto& [path, pages] : files) {
    ASSERT_EQ(Open(path), 0) << path;
    EXPECT_EQ(host.Call<std::int32_t>(doc, "GetInPageCount"), pages) << path;
    EXPECT_EQ(ImportAll(), total + pages) << path;
    total += pages;
    inputs += " '" + path + "'";
    EXPECT_TRUE(host.Call<bool>(doc, "CloseImportFile"));
  }
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile"));
  std::string report;
  ASSERT_TRUE(QpdfCheck(out, &report)) << report;
  ASSERT_EQ(QpdfPages(out), total);
  // qpdf's merge of the same files is the reference for every page.
  const std::string reference = TempPath("reference.pdf");
  RunTool("qpdf --empty --pages" + inputs + " -- '" + reference + "'");
  ASSERT_EQ(QpdfPages(reference), total);
  ExpectSamePixels(reference, out, total, "merge_pages");
}

using hand_made_pdf::BuildPdf;
using hand_made_pdf::Stream;

// pdfinfo's lines for the boxes and the rotation of every page.
std::string PageGeometry(const std::string& pdf, int pages) {
  std::string lines;
  std::istringstream in(RunTool("pdfinfo -box -f 1 -l " + std::to_string(pages) + " '" + pdf + "' 2>/dev/null"));
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("Page ", 0) == 0 && (line.find("Box") != std::string::npos || line.find("rot") != std::string::npos))
      lines += line + "\n";
  return lines;
}

TEST_F(ImportMethods, RangesAndSinglePagesMatchQpdfPages) {
  // Eight pages with every box and all four rotations.
  const std::string source = std::string(TARVONI_CORPUS_DIR) + "/pdf/valid/qpdf-boxes.pdf";
  NEED_CORPUS(QpdfPages(source) == 8);
  const std::string out = TempPath("split.pdf");
  CreateOutput(out);
  ASSERT_EQ(Open(source), 0);
  const std::vector<int> order = {2, 3, 4, 7, 1, 1};
  for (int page : order)
    EXPECT_GE(host.Call<std::int32_t>(doc, "ImportPDFPage", std::int32_t(page), 1.0, 1.0), 0) << page;
  EXPECT_LT(host.Call<std::int32_t>(doc, "ImportPDFPage", std::int32_t(9), 1.0, 1.0), 0);
  ASSERT_TRUE(host.Call<bool>(doc, "CloseImportFile"));
  // The failed page is still there (empty): it goes before writing.
  ASSERT_GE(host.Call<std::int32_t>(doc, "DeletePage", std::int32_t(7)), 0);
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile"));
  std::string report;
  ASSERT_TRUE(QpdfCheck(out, &report)) << report;
  const std::string reference = TempPath("split_reference.pdf");
  RunTool("qpdf --empty --pages '" + source + "' 2-4,7,1,1 -- '" + reference + "'");
  ASSERT_EQ(QpdfPages(out), 6);
  EXPECT_EQ(PageGeometry(out, 6), PageGeometry(reference, 6));
  ExpectSamePixels(reference, out, 6, "split_pages");
}

TEST_F(ImportMethods, SharedObjectsAreImportedOncePerImport) {
  // Three pages share one image and one font with a ToUnicode stream.
  const std::string image(16 * 16 * 3, '\x80');
  const std::string content = "q 100 0 0 100 50 50 cm /Im0 Do Q BT /F1 24 Tf 50 200 Td (Shared) Tj ET";
  const std::string pdf = BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 300 300] "
      "/Resources << /XObject << /Im0 6 0 R >> /Font << /F1 7 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /Contents 9 0 R >>",
      "<< /Type /Page /Parent 2 0 R /Contents 9 0 R /Rotate 90 >>",
      "<< /Type /Page /Parent 2 0 R /Contents 9 0 R >>",
      Stream("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 8", image),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 8 0 R >>",
      Stream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap endcmap end end"),
      Stream("", content),
  });
  const std::string source = TempPath("shared_source.pdf");
  engineobj_test::WriteFile(source, pdf);
  ASSERT_TRUE(QpdfCheck(source));
  const std::string out = TempPath("shared_twice.pdf");
  CreateOutput(out);
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(Open(source), 0);
    EXPECT_EQ(ImportAll(), 3 * (pass + 1));
    ASSERT_TRUE(host.Call<bool>(doc, "CloseImportFile"));
  }
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile"));
  std::string report;
  ASSERT_TRUE(QpdfCheck(out, &report)) << report;
  ASSERT_EQ(QpdfPages(out), 6);
  const std::string qdf = RunTool("qpdf --qdf --object-streams=disable '" + out + "' - 2>/dev/null");
  auto count = [&qdf](const std::string& text) {
    int n = 0;
    for (std::size_t at = qdf.find(text); at != std::string::npos; at = qdf.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("/Subtype /Image"), 2);
  // The font is a standard font: both imports draw with the one font of
  // the document, which keeps its ToUnicode stream.
  EXPECT_EQ(count("/BaseFont /Helvetica"), 1);
  EXPECT_EQ(count("begincmap"), 1);
  const std::string reference = TempPath("shared_reference.pdf");
  RunTool("qpdf --empty --pages '" + source + "' '" + source + "' -- '" + reference + "'");
  EXPECT_EQ(PageGeometry(out, 6), PageGeometry(reference, 6));
  ExpectSamePixels(reference, out, 6, "shared_pages");
}

TEST_F(ImportMethods, DamagedFilesImportWhatCanBeReadAndReportTheRest) {
  const std::vector<std::string> files = PdfFiles(CorpusDir("damaged"));
  NEED_CORPUS(files.size() > 50);
  const std::string out = TempPath("damaged.pdf");
  CreateOutput(out);
  int opened = 0, refused = 0;
  for (const std::string& path : files) {
    const std::int32_t rc = Open(path);
    if (rc < 0) {
      // A file that cannot be opened says why.
      ++refused;
      simhost::String* message = host.Call<simhost::String*>(doc, "GetErrorMessage");
      EXPECT_FALSE(host.Convert(message, kUTF8).empty()) << path;
      if (message) host.Unlock(message);
      continue;
    }
    ++opened;
    const std::int32_t pages = host.Call<std::int32_t>(doc, "GetPageCount");
    const std::int32_t result = ImportAll();
    if (result > 0) {
      EXPECT_EQ(host.Call<std::int32_t>(doc, "GetPageCount"), result) << path;
    }
    EXPECT_GE(host.Call<std::int32_t>(doc, "GetPageCount"), pages) << path;
    EXPECT_TRUE(host.Call<bool>(doc, "CloseImportFile"));
  }
  EXPECT_GT(opened, refused);
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile"));
  // The file itself is sound. Broken stream data and broken content of the
  // inputs are carried over byte for byte, as all imported data is; qpdf
  // warns about those (and only those) when it decodes them.
  int status = 0;
  const std::string report = RunTool("qpdf --check '" + out + "'", &status);
  EXPECT_TRUE(status == 0 || status == 3) << report;
  std::istringstream lines(report);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("WARNING", 0) != 0) continue;
    const bool dataOrContent = line.find("stream data") != std::string::npos ||
                               line.find("(content, offset") != std::string::npos ||
                               line.find("re-processed without filtering") != std::string::npos;
    EXPECT_TRUE(dataOrContent) << line;
  }
}

TEST_F(ImportMethods, PageTreeLoopsAndResourceCyclesEndCleanly) {
  const std::string content = "q /GS0 gs /Fm0 Do Q 0 0 1 rg 10 10 50 50 re f";
  const std::string pdf = BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      // The tree lists itself and a page twice; one leaf names no object.
      "<< /Type /Pages /Kids [3 0 R 2 0 R 4 0 R 3 0 R 40 0 R] /Count 5 /MediaBox [0 0 200 200] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources 6 0 R >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 4 0 R 3 0 R] /Count 1 >>",
      Stream("", content),
      // The form draws itself; the graphics state refers to itself.
      "<< /XObject << /Fm0 7 0 R >> /ExtGState << /GS0 8 0 R >> >>",
      Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources 6 0 R", "0 1 0 rg 20 20 30 30 re f"),
      "<< /Type /ExtGState /CA 1 /Self 8 0 R /Other << /Back 8 0 R /Page 3 0 R >> >>",
  });
  const std::string source = TempPath("loops.pdf");
  engineobj_test::WriteFile(source, pdf);
  const std::string out = TempPath("loops_out.pdf");
  CreateOutput(out);
  ASSERT_EQ(Open(source), 0);
  // The page once, and the kid naming no object keeps its place as an
  // empty page.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "GetInPageCount"), 2);
  EXPECT_EQ(ImportAll(), 2);
  ASSERT_TRUE(host.Call<bool>(doc, "CloseImportFile"));
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile"));
  std::string report;
  ASSERT_TRUE(QpdfCheck(out, &report)) << report;
  const std::string qdf = RunTool("qpdf --qdf --object-streams=disable '" + out + "' - 2>/dev/null");
  // One form, drawn by the page and by itself; the self reference kept.
  EXPECT_EQ(qdf.find("/Subtype /Form"), qdf.rfind("/Subtype /Form"));
  EXPECT_NE(qdf.find("/Self"), std::string::npos);
}

// The outline alone: the host method answers the document's item count,
// a second call adds nothing, and an outline that loops ends.
TEST_F(ImportMethods, ImportBookmarksAnswersTheOutlineItemCount) {
  NEED_CORPUS(!PdfFiles(CorpusDir("valid")).empty());
  for (const std::string name : {"valid/qpdf-page-labels-and-outlines.pdf", "damaged/pdfium-bookmarks_circular.pdf"}) {
    SCOPED_TRACE(name);
    const std::string source = CorpusDir(name);
    // What qpdf counts, each item once.
    const std::string counted = RunTool("qpdf --json=2 '" + source + "' 2>/dev/null | python3 -c '"
                                        "import json,sys\n"
                                        "def n(i): return sum(1 + n(x.get(\"kids\", [])) for x in i)\n"
                                        "print(n(json.load(sys.stdin).get(\"outlines\", [])))'");
    const std::string out = TempPath("bookmarks_out.pdf");
    CreateOutput(out);
    ASSERT_EQ(Open(source), 0);
    const std::int32_t items = host.Call<std::int32_t>(doc, "ImportBookmarks");
    // A loop is cut where it closes; qpdf cuts it elsewhere.
    if (name.rfind("valid/", 0) == 0) {
      EXPECT_EQ(items, std::atoi(counted.c_str()));
    }
    EXPECT_GT(items, 0);
    EXPECT_EQ(host.Call<std::int32_t>(doc, "ImportBookmarks"), items);
    ASSERT_TRUE(host.Call<bool>(doc, "CloseImportFile"));
    ASSERT_TRUE(host.Call<bool>(doc, "CloseFile"));
    std::string report;
    EXPECT_TRUE(QpdfCheck(out, &report)) << report;
  }
  // Without an import file the method reports the failure.
  EXPECT_LT(host.Call<std::int32_t>(doc, "ImportBookmarks"), 0);
}

} // namespace

}  // namespace import_methods_test

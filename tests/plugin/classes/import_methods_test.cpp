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
#include "tarvoni/api/engine_test_util.h"
#include "test_requirements.h"

using simhost::Object;
using engineobj_test::QpdfCheck;
using engineobj_test::RunTool;

namespace {

// sub is a folder below the corpus's pdf folder, given without a leading slash.
std::string CorpusDir(const std::string& sub) { return std::string(TARVONI_CORPUS_DIR) + "/pdf/" + sub; }

// Looks in the folder itself, not below it. The sort is needed because readdir promises no order.
// A folder that cannot be opened gives an empty list.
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

// The exit status is that of tail, the last command in the pipe, so a failure of qpdf shows up as
// empty output. Both cases give -1.
int QpdfPages(const std::string& path) {
  int status = 0;
  const std::string out = RunTool("qpdf --show-npages '" + path + "' 2>/dev/null | tail -n 1", &status);
  return status == 0 && !out.empty() ? std::atoi(out.c_str()) : -1;
}

// Looks for qpdf's sentence for plain files, so a file that qpdf cannot read counts as encrypted
// too.
bool Encrypted(const std::string& path) {
  const std::string out = RunTool("qpdf --show-encryption '" + path + "' 2>/dev/null | cat");
  return out.find("File is not encrypted") == std::string::npos;
}

// A page rendered to 8-bit gray without its annotations (they are not
// imported with the page yet); empty when pdftoppm cannot render it.
struct Gray {
  int width = 0, height = 0;
  // One byte per pixel, row after row, without the PGM header.
  std::string pixels;
};

// Pages count from 1. With -singlefile the picture is named after the stem alone, with no page
// number, and it is removed once read.
Gray Render(const std::string& pdf, int page, const std::string& stem, int dpi = 36) {
  Gray out;
  const std::string base = std::string(TARVONI_TEST_TMP) + "/" + stem;
  const std::string n = std::to_string(page);
  RunTool("pdftoppm -r " + std::to_string(dpi) + " -gray -hide-annotations -singlefile -f " + n + " -l " + n + " '" + pdf + "' '" +
          base + "' 2>/dev/null");
  const std::string bytes = engineobj_test::ReadFile(base + ".pgm");
  std::remove((base + ".pgm").c_str());
  int maxval = 0, consumed = 0;
  // %n stores how far the header reached but is not counted in the result, so 3 means a complete
  // header.
  if (std::sscanf(bytes.c_str(), "P5 %d %d %d%n", &out.width, &out.height, &maxval, &consumed) != 3) return Gray();
  // A single whitespace byte separates the header from the pixels. For "P5\n306 396\n255\n"
  // consumed is 14 and the pixels start at 15.
  out.pixels = bytes.substr(static_cast<std::size_t>(consumed) + 1);
  return out;
}

// Pixels that differ by more than the tolerance of one grey level.
int DifferentPixels(const Gray& a, const Gray& b) {
  // Pictures of different size give -1, which no count can be. Two empty pictures give 0, so
  // callers must rule those out themselves.
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return -1;
  int count = 0;
  // char may be signed: without the casts, levels 127 and 128 would seem 255 apart instead of 1.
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
    // Removes what an earlier run left, so that a later check cannot pass on an old file.
    std::remove(path.c_str());
    Object* file = host.NewFolderItem(path);
    ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
    host.Unlock(file);
  }
  // Appends behind the last page and returns the number of the last page imported: with 5 pages
  // present and 3 in the import file, the target is 6 and the result 8.
  std::int32_t ImportAll() {
    const std::int32_t pages = host.Call<std::int32_t>(doc, "GetPageCount");
    return host.Call<std::int32_t>(doc, "ImportPDFFile", std::int32_t(pages + 1), 1.0, 1.0);
  }
};

// The qpdf-clean files of the valid corpus with their page counts, as the
// reader's corpus table records them.
std::vector<std::pair<std::string, int>> CleanValidFiles() {
  std::vector<std::pair<std::string, int>> files;
  std::string table = __FILE__;
  // The table is found relative to this source file. If it is missing, the list stays empty and
  // NEED_CORPUS in the test deals with that.
  table = table.substr(0, table.rfind('/')) + "/../../tarvoni/reader/corpus_expectations.tsv";
  std::istringstream in(engineobj_test::ReadFile(table));
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::istringstream row(line);
    std::string cell;
    while (std::getline(row, cell, '\t')) cells.push_back(cell);
    // Columns 0, 1 and 3 hold the path, the state and the page count. Shorter rows and other
    // folders are skipped.
    if (cells.size() < 4 || cells[0].rfind("pdf/valid/", 0) != 0 || cells[1] != "clean") continue;
    files.emplace_back(std::string(TARVONI_CORPUS_DIR) + "/" + cells[0], std::atoi(cells[3].c_str()));
  }
  return files;
}

// Every page of two files rendered in one run each, compared page by page:
// at most one pixel in 10,000 may differ by more than one grey level.
void ExpectSamePixels(const std::string& expected, const std::string& actual, int pages, const std::string& stem) {
  const std::string dir = std::string(TARVONI_TEST_TMP) + "/" + stem;
  RunTool("rm -rf '" + dir + "' && mkdir -p '" + dir + "'");
  RunTool("pdftoppm -r 36 -gray -hide-annotations '" + expected + "' '" + dir + "/e' >/dev/null 2>&1");
  RunTool("pdftoppm -r 36 -gray -hide-annotations '" + actual + "' '" + dir + "/a' >/dev/null 2>&1");
  // pdftoppm pads page numbers to the width of the last one, so page 7 of 120 is in "e-007.pgm".
  const int digits = static_cast<int>(std::to_string(pages).size());
  for (int p = 1; p <= pages; ++p) {
    std::string n = std::to_string(p);
    n = std::string(static_cast<std::size_t>(std::max(0, digits - static_cast<int>(n.size()))), '0') + n;
    Gray e, a;
    // The pairs hold pointers, so the loop fills e and a themselves. A picture that is missing
    // leaves its pixels empty.
    for (auto [gray, name] : {std::pair<Gray*, std::string>{&e, "/e-"}, {&a, "/a-"}}) {
      const std::string bytes = engineobj_test::ReadFile(dir + name + n + ".pgm");
      int maxval = 0, consumed = 0;
      if (std::sscanf(bytes.c_str(), "P5 %d %d %d%n", &gray->width, &gray->height, &maxval, &consumed) == 3)
        gray->pixels = bytes.substr(static_cast<std::size_t>(consumed) + 1);
    }
    // A failure here returns before the folder is removed, which leaves the pictures to look at;
    // the next run clears them.
    ASSERT_FALSE(e.pixels.empty()) << "page " << p << " of " << expected << " did not render";
    const int different = DifferentPixels(e, a);
    EXPECT_GE(different, 0) << "page " << p << " has another size";
    // At 36 dpi a Letter page has 306 x 396 = 121,176 pixels, so 12 may differ; below 10,000
    // pixels none may. A size mismatch of -1 would pass here, so the check above is needed.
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
    // Collected in import order, so that page n of the reference matches page n of the output.
    inputs += " '" + path + "'";
    EXPECT_TRUE(host.Call<bool>(doc, "CloseImportFile"));
  }
  // The output must be closed before qpdf can read it as a complete file.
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

} // namespace

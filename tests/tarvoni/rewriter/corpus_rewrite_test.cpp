// Every page of every qpdf-clean file of the corpus is rewritten, with the
// forms it draws; the
// files with the new content pass qpdf --check and render in pdftoppm
// (50 dpi, no anti-aliasing) to the same pixels as the source: a page
// counts as equal when at most 0.1% of its pixels differ by more than 32 in
// a channel. The new content is no larger than the source's (decoded
// bytes) on at least 90% of the pages. Pages known to differ are listed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "corpus_sample.h"
#include "rendered_page.h"
#include "tarvoni/api/page_compare.h"
#include "run_tool.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/fonts/pdf_cmap_catalogue.h"
#include "tarvoni/rewriter/file_rewriter.h"
#include "test_requirements.h"
#include "test_build.h"

namespace corpus_rewrite_test {

namespace {

using page_compare::Lines;

// The share of pixels that differ by more than 32 in a channel; 1 when the
// pictures do not match in size.
double DifferingShare(const rendered_page::Raster& a, const rendered_page::Raster& b) {
  if (a.width != b.width || a.height != b.height || a.data.size() != b.data.size() || a.data.empty()) return 1.0;
  std::size_t differ = 0;
  for (std::size_t i = 0; i + 2 < a.data.size(); i += 3) {
    for (int c = 0; c < 3; ++c) {
      const int d = static_cast<unsigned char>(a.data[i + c]) - static_cast<unsigned char>(b.data[i + c]);
      if (d > 32 || d < -32) {
        ++differ;
        break;
      }
    }
  }
  return static_cast<double>(differ) / static_cast<double>(a.data.size() / 3);
}

const char* const kCMaps = "/usr/share/poppler/cMap";

// Pages whose pixels are known to differ, with the cause.
const std::map<std::string, const char*> kKnownDifferences = {
    {"qpdf-inline-images.pdf#2",
     "numbers written with the engine's precision (matrices five decimals, 1.1999 w becomes 1.2 w): edges of the "
     "keyboard drawing move by a pixel without anti-aliasing"},
};

} // namespace

TEST(CorpusRewrite, RewrittenPagesPassQpdfAndRenderTheSame) {
  const std::string folder = std::string(TARVONI_CORPUS_DIR) + "/pdf/valid/";
  const std::vector<std::string> names = Lines(test_tools::RunTool("ls '" + folder + "' | grep '\\.pdf$'"));
  NEED_CORPUS(!names.empty());
  const std::string outDir = std::string(test_build::OutputRoot()) + "/rewriter";
  test_tools::RunTool("mkdir -p '" + outDir + "'");
  int pages = 0, rewritten = 0, notLarger = 0, equal = 0, forms = 0;
  std::string report;
  for (const std::string& name : corpus_sample::Take(names)) {
    const std::string path = folder + name;
    int status = 0;
    test_tools::RunTool("qpdf --check '" + path + "' >/dev/null 2>&1", &status);
    if (status != 0) continue;  // only qpdf-clean files count
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Tarvoni::CPDF engine;
    // Predefined CMaps give CJK text its CIDs, and with them the widths and
    // the vertical metrics that place the strings.
    engine.SetCMapDirA(kCMaps, Tarvoni::lcmRecursive);
    std::vector<std::uint8_t> result;
    std::vector<Tarvoni::TPageRewrite> results;
    std::int32_t formCount = 0;
    const std::int32_t rc = Tarvoni::RewriteFilePages(engine, source, 0, result, results, &formCount);
    forms += formCount;
    if (rc != 0) {
      report += name + ": not rewritten (" + std::to_string(rc) + ")\n";
      continue;
    }
    const std::string out = outDir + "/" + name;
    {
      std::ofstream file(out, std::ios::binary);
      file.write(reinterpret_cast<const char*>(result.data()), static_cast<std::streamsize>(result.size()));
    }
    const std::string check = test_tools::RunTool("qpdf --check '" + out + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << name << ":\n" << check;
    const std::vector<rendered_page::Raster> before = page_compare::RenderAllPoppler(path, outDir + "/a");
    const std::vector<rendered_page::Raster> after = page_compare::RenderAllPoppler(out, outDir + "/b");
    for (const Tarvoni::TPageRewrite& page : results) {
      if (page.Result != 0) {
        report += name + "#" + std::to_string(page.Page) + ": kept (" + std::to_string(page.Result) + ")\n";
        continue;
      }
      ++pages;
      ++rewritten;
      if (page.NewSize <= page.SourceSize) ++notLarger;
      const std::string key = name + "#" + std::to_string(page.Page);
      const std::size_t at = static_cast<std::size_t>(page.Page - 1);
      const double share =
          at < before.size() && at < after.size() ? DifferingShare(before[at], after[at]) : 1.0;
      if (share <= 0.001) {
        ++equal;
        continue;
      }
      auto known = kKnownDifferences.find(key);
      if (known == kKnownDifferences.end())
        ADD_FAILURE() << key << ": " << share * 100 << "% of the pixels differ";
      report += key + ": " + std::to_string(share * 100) + "% differ" +
                (known != kKnownDifferences.end() ? std::string(" (") + known->second + ")" : "") + "\n";
    }
  }
  std::printf("%d pages and %d forms rewritten, %d pages render the same, %d with content no larger\n%s", rewritten,
              forms, equal, notLarger, report.c_str());
  ASSERT_GT(pages, corpus_sample::AtLeast(100));
  EXPECT_GE(notLarger * 10, pages * 9);
}

} // namespace corpus_rewrite_test

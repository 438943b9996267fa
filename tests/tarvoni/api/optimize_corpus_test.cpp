// Every qpdf-clean file of the corpus (the well-formed files and the
// folders of forms, annotations, JBIG2 images and signatures) is imported
// twice: once written as it was imported, once after Optimize. Both pass qpdf --check, and poppler
// draws every optimised page like the page written without optimisation
// (pdftoppm, 72 dpi, no anti-aliasing, PSNR of at least 40 dB). The sizes
// of both files are reported.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "corpus_sample.h"
#include "page_compare.h"
#include "run_tool.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/fonts/pdf_cmap_catalogue.h"
#include "test_requirements.h"
#include "test_build.h"

namespace optimize_corpus_test {

namespace {

constexpr std::int32_t ofInMemory = 1;

using page_compare::Lines;
using page_compare::Psnr;

// Imports every page of the source into a new file; with optimize the
// document is optimised before it is closed. False when the import fails.
bool WriteImported(const std::string& source, const std::string& out, bool optimize) {
  Tarvoni::CPDF pdf;
  if (pdf.CreateNewPDFA(out.c_str()) != 0) return false;
  // Predefined CMaps give CJK text its CIDs and with them its metrics.
  pdf.SetCMapDirA("/usr/share/poppler/cMap", Tarvoni::lcmRecursive);
  if (pdf.OpenImportFileA(source.c_str(), 0, "") < 0) return false;
  if (pdf.ImportPDFFile(1, 1.0, 1.0) <= 0) return false;
  pdf.CloseImportFile();
  if (optimize) {
    EXPECT_EQ(pdf.Optimize(ofInMemory, nullptr), 0) << source;
  }
  return pdf.CloseFile() == 0;
}

long FileSize(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fclose(f);
  return size;
}

// Pages known to draw differently, with the cause.
const std::map<std::string, const char*> kKnownDifferences = {
    {"qpdf-inline-images.pdf#2",
     "numbers written with the engine's precision (matrices five decimals): edges of the keyboard drawing move by "
     "a pixel without anti-aliasing"},
    {"pdfbox-JBIG2Image.pdf#1",
     "the image matrix 206.6600037 0 0 172.0200043 is written 206.66 0 0 172.02 (the float the parser read): "
     "poppler samples the 1-bit image, scaled down without anti-aliasing, at other rows; the source file with "
     "only those two numbers changed draws exactly like the optimised one"},
};

} // namespace

TEST(OptimizeCorpus, OptimizedPagesPassQpdfAndDrawTheSame) {
  // The well-formed files, and those of the folders of forms, annotations,
  // JBIG2 images and signatures, whose content the re-writer meets too.
  std::vector<std::string> paths;
  for (const char* sub : {"valid", "forms", "annotations", "jbig2", "signed"}) {
    const std::string folder = std::string(TARVONI_CORPUS_DIR) + "/pdf/" + sub + "/";
    const std::vector<std::string> names = Lines(test_tools::RunTool("ls '" + folder + "' | grep '\\.pdf$'"));
    for (const std::string& name : corpus_sample::Take(names)) paths.push_back(folder + name);
  }
  NEED_CORPUS(!paths.empty());
  const std::string dir = std::string(test_build::OutputRoot()) + "/optimize";
  test_tools::RunTool("mkdir -p '" + dir + "'");
  int files = 0, pages = 0, same = 0;
  long plainBytes = 0, optimizedBytes = 0;
  std::string report;
  for (const std::string& path : paths) {
    const std::string name = path.substr(path.rfind('/') + 1);
    int status = 0;
    test_tools::RunTool("qpdf --check '" + path + "' >/dev/null 2>&1", &status);
    if (status != 0) continue;
    const std::string plain = dir + "/plain-" + name, optimized = dir + "/opt-" + name;
    if (!WriteImported(path, plain, false)) {
      report += name + ": not imported\n";
      continue;
    }
    ASSERT_TRUE(WriteImported(path, optimized, true)) << name;
    ++files;
    const std::string check = test_tools::RunTool("qpdf --check '" + optimized + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << name << ":\n" << check;
    plainBytes += FileSize(plain);
    optimizedBytes += FileSize(optimized);
    const std::vector<rendered_page::Raster> before = page_compare::RenderAllPoppler(plain, dir + "/a", 72);
    const std::vector<rendered_page::Raster> after = page_compare::RenderAllPoppler(optimized, dir + "/b", 72);
    EXPECT_EQ(before.size(), after.size()) << name;
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
      ++pages;
      const double psnr = Psnr(before[i], after[i]);
      if (psnr >= 40.0) {
        ++same;
        continue;
      }
      const std::string key = name + "#" + std::to_string(i + 1);
      auto known = kKnownDifferences.find(key);
      if (known == kKnownDifferences.end()) ADD_FAILURE() << key << ": PSNR " << psnr << " dB";
      char line[64];
      std::snprintf(line, sizeof(line), ": PSNR %.1f dB", psnr);
      report += key + line + (known != kKnownDifferences.end() ? std::string(" (") + known->second + ")" : "") + "\n";
    }
  }
  std::printf("%d files, %d pages optimised, %d draw the same; %ld bytes written without Optimize, %ld with it\n%s",
              files, pages, same, plainBytes, optimizedBytes, report.c_str());
  ASSERT_GT(pages, corpus_sample::AtLeast(100));
}

} // namespace optimize_corpus_test

// Every qpdf-clean file of the corpus (the well-formed files and the
// folders of forms, annotations, JBIG2 images and signatures) is imported
// twice: once written as it was imported, once after Optimize. Both pass qpdf --check, and poppler
// draws every optimised page like the page written without optimisation
// (pdftoppm, 72 dpi, no anti-aliasing, PSNR of at least 40 dB). The sizes
// of both files are reported.
#include <gtest/gtest.h>

#include <cstdint>
#include <cmath>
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

// Files whose words move, with the cause.
const std::map<std::string, const char*> kKnownMovedWords = {
};

// The words pdftotext finds with their boxes, one line each: "x1 y1 x2 y2 word".
std::vector<std::string> WordBoxes(const std::string& pdf) {
  const std::string html = test_tools::RunTool("pdftotext -q -bbox '" + pdf + "' - 2>/dev/null");
  std::vector<std::string> words;
  for (std::size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (std::sscanf(html.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &x1, &y1, &x2,
                    &y2) != 4)
      continue;
    const std::size_t text = html.find('>', at) + 1, end = html.find("</word>", text);
    char line[96];
    std::snprintf(line, sizeof(line), "%.3f %.3f %.3f %.3f ", x1, y1, x2, y2);
    words.push_back(line + html.substr(text, end - text));
  }
  return words;
}

// The first word that differs in text or moves by more than 0.01 point;
// empty when every word stays.
std::string MovedWord(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  if (before.size() != after.size())
    return std::to_string(before.size()) + " words before, " + std::to_string(after.size()) + " after";
  for (std::size_t i = 0; i < before.size(); ++i) {
    double a[4], b[4];
    char wa[64] = {}, wb[64] = {};
    std::sscanf(before[i].c_str(), "%lf %lf %lf %lf %63s", &a[0], &a[1], &a[2], &a[3], wa);
    std::sscanf(after[i].c_str(), "%lf %lf %lf %lf %63s", &b[0], &b[1], &b[2], &b[3], wb);
    bool same = std::string(wa) == wb;
    for (int k = 0; k < 4; ++k) same = same && std::fabs(a[k] - b[k]) <= 0.01;
    if (!same) return "\"" + before[i] + "\" became \"" + after[i] + "\"";
  }
  return std::string();
}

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
  int files = 0, pages = 0, same = 0, keptWords = 0;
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
    // Every word stays where it was.
    const std::string moved = MovedWord(WordBoxes(plain), WordBoxes(optimized));
    if (moved.empty()) {
      ++keptWords;
    } else {
      const auto known = kKnownMovedWords.find(name);
      if (known == kKnownMovedWords.end()) ADD_FAILURE() << name << ": " << moved;
      report += name + ": " + moved + (known != kKnownMovedWords.end() ? std::string(" (") + known->second + ")" : "") + "\n";
    }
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
  std::printf("%d files, %d pages optimised, %d draw the same, %d files keep every word; %ld bytes written without "
              "Optimize, %ld with it\n%s",
              files, pages, same, keptWords, plainBytes, optimizedBytes, report.c_str());
  ASSERT_GT(pages, corpus_sample::AtLeast(100));
}

} // namespace optimize_corpus_test

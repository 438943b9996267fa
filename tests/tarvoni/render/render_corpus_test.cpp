// Every page of the qpdf-clean corpus files, imported into a document and
// rendered, against mutool's drawing of the source file, with pdftoppm's
// drawing as the measure of how far two good readers may differ:
// - every page renders;
// - at 72 dpi at least 95% of the pages are within 30 dB of mutool, or no
//   further from mutool than pdftoppm is;
// - every page outside both is listed below with its reason, and a page
//   newly outside fails the test (a listed page that comes back inside is
//   reported, so that the list shrinks);
// - the same at 150 dpi for a sample of the pages (every fourth), to keep
//   the run short.
// RENDER_CORPUS_ONLY=name limits the run to matching files;
// RENDER_CORPUS_KEEP keeps the rendered pictures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "render_compare.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "test_requirements.h"
#include "test_build.h"

namespace render_corpus_test {

std::vector<std::string> CleanFiles() {
  std::vector<std::string> files;
  std::ifstream in(std::string(TARVONI_CORPUS_DIR) + "/MANIFEST.tsv");
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> cols;
    std::istringstream s(line);
    for (std::string c; std::getline(s, c, '\t');) cols.push_back(c);
    if (cols.size() < 8 || cols[0].rfind("pdf/valid/", 0) != 0) continue;
    if (cols[7].find("clean") == std::string::npos) continue;
    files.push_back(cols[0]);
  }
  return files;
}

// Pages outside both bounds, "file#page@dpi", with the reason.
// Last run: 386 of 397 pages at 72 dpi and 97 of 100 sampled pages at
// 150 dpi within the bounds.
constexpr const char* kScaledBitmapEdges = "edges of 1-bit images drawn at another size than their samples";
constexpr const char* kGlyphEdges = "glyph edges of small text";
const std::map<std::string, const char*> kKnownOutside = {
    {"pdfium-annotation_ink_multiple.pdf#1@72", "ink annotation appearances: strokes of many glyph-like paths differ"},
    {"pdfium-annotation_ink_multiple.pdf#1@150", "ink annotation appearances: strokes of many glyph-like paths differ"},
    {"pdfjs-TrueType_without_cmap.pdf#1@72", "a TrueType program without cmap: codes taken as glyph ids, mutool maps them"},
    {"pdfjs-bitmap-refine.pdf#1@72", "JBIG2 refinement regions are not decoded"},
    {"pdfjs-ccitt_EndOfBlock_false.pdf#1@72", "CCITT data with /EndOfBlock false: rows after a damaged one differ"},
    {"pdfjs-jpx_smaskindata.pdf#1@72", "/SMaskInData of JPX images is not read"},
    {"pdfjs-shading_extend.pdf#1@72", "edges of the pieces and extensions of radial shadings"},
    {"pdfminer-pdf-with-jbig2.pdf#1@72", kScaledBitmapEdges},
    {"pdfjs-bitmap-mmr.pdf#1@150", kScaledBitmapEdges},
    {"pdfjs-bitmap-symbol.pdf#1@150", kScaledBitmapEdges},
    {"qpdf-inline-images.pdf#1@72", "stencil glyphs drawn smaller than their samples come out bolder"},
    {"qpdf-inline-images.pdf#2@72", "stencil glyphs drawn smaller than their samples come out bolder"},
    {"qpdf-minimal-signed-restricted.pdf#2@72", kGlyphEdges},
};

struct PageScore {
  std::string key;
  double ours = -1;     // PSNR of our page against mutool's
  double poppler = -1;  // PSNR of pdftoppm's page against mutool's
  bool rendered = false;
};

// PSNR between two reference pictures, as render_compare::PSNR does.
double PSNR(const rendered_page::Raster& a, const rendered_page::Raster& b) {
  render_compare::Picture p;
  p.width = a.width, p.height = a.height, p.channels = 3;
  p.data.assign(a.data.begin(), a.data.end());
  return a.width > 0 ? render_compare::PSNR(p, b) : -1;
}

// Renders the pages of a file that `takes` selects and scores them.
// Under the address sanitizer each file gives at most its first three
// pages at 72 dpi and its first two at 150 dpi, to keep the run within its
// time.
template <class Takes>
std::vector<PageScore> RenderFile(const std::string& rel, int dpi, Takes takes) {
  std::vector<PageScore> scores;
  const std::string source = std::string(TARVONI_CORPUS_DIR) + "/" + rel;
  const std::string name = rel.substr(rel.rfind('/') + 1);
  const std::string tag = "corpus_" + name + "_" + std::to_string(dpi);
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  Tarvoni::SetImportFlags(pdf, 0x8FFFFFFE);
  EXPECT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
  // The CMaps of the Adobe character collections, as the reference
  // renderers have them: CJK text reaches its CIDs and Unicode values.
  Tarvoni::SetCMapDirA(pdf, "/usr/share/poppler/cMap", 1);
  if (Tarvoni::OpenImportFileA(pdf, source.c_str(), 0, nullptr) != 0) {
    Tarvoni::DeletePDF(pdf);
    return scores;  // encrypted or not importable: not a rendering matter
  }
  Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0);
  int pages = Tarvoni::GetPageCount(pdf);
  if (test_build::Sanitized() && pages > (dpi > 72 ? 2 : 3)) pages = dpi > 72 ? 2 : 3;
  for (int p = 1; p <= pages; ++p) {
    if (!takes()) continue;
    PageScore score;
    score.key = name + "#" + std::to_string(p) + "@" + std::to_string(dpi);
    const std::string png = engineobj_test::TmpPath(tag + "_" + std::to_string(p) + ".png");
    const bool ok = Tarvoni::RenderPageToImage(pdf, p, png.c_str(), dpi, 0, 0, 0, 2, 0, 2) == 1;
    EXPECT_TRUE(ok) << rel << " page " << p << ": " << Tarvoni::GetErrorMessage(pdf);
    const render_compare::Picture ours = render_compare::ReadPNG(png);
    if (!std::getenv("RENDER_CORPUS_KEEP")) std::remove(png.c_str());
    score.rendered = ok && ours.width > 0;
    EXPECT_TRUE(score.rendered) << score.key << ": no picture";
    const rendered_page::Raster theirs = render_compare::MutoolPage(source, p, dpi);
    score.ours = render_compare::PSNR(ours, theirs);
    if (score.ours < 30) score.poppler = PSNR(render_compare::PopplerPage(source, p, dpi), theirs);
    scores.push_back(score);
  }
  Tarvoni::DeletePDF(pdf);
  return scores;
}

template <class Takes>
void ScoreAll(int dpi, Takes takes) {
  NEED_CORPUS(std::ifstream(std::string(TARVONI_CORPUS_DIR) + "/MANIFEST.tsv").good());
  const std::vector<std::string> files = CleanFiles();
  ASSERT_GT(files.size(), 50u);
  const char* only = std::getenv("RENDER_CORPUS_ONLY");
  int total = 0, near = 0;
  std::string outside, back;
  for (const std::string& f : files) {
    if (only && f.find(only) == std::string::npos) continue;
    for (const PageScore& s : RenderFile(f, dpi, takes)) {
      ++total;
      const bool within = s.rendered && (s.ours >= 30 || (s.poppler >= 0 && s.ours >= s.poppler));
      const auto known = kKnownOutside.find(s.key);
      if (within) {
        ++near;
        if (known != kKnownOutside.end()) back += " " + s.key;
      } else if (known == kKnownOutside.end()) {
        char line[200];
        std::snprintf(line, sizeof line, "\n  %s: %.2f dB from mutool (pdftoppm %.2f dB)", s.key.c_str(), s.ours,
                      s.poppler);
        outside += line;
      }
      std::printf("%-64s %6.2f dB%s\n", s.key.c_str(), s.ours,
                  within ? "" : (known != kKnownOutside.end() ? "  outside (listed)" : "  OUTSIDE"));
    }
  }
  std::printf("%d dpi: %d of %d pages within 30 dB of mutool or as near as pdftoppm\n", dpi, near, total);
  if (!back.empty()) std::printf("listed pages now within the bounds (remove them from the list):%s\n", back.c_str());
  ASSERT_GT(total, 0);
  // The share holds for every page of the corpus; the sanitized run draws
  // only the first pages of each file, a sample that may hold more of the
  // listed pages, each of which is still checked page by page above.
  if (!only && !test_build::Sanitized()) {
    EXPECT_GE(near * 100, total * 95) << near << " of " << total << " pages";
  }
  EXPECT_TRUE(outside.empty()) << "pages newly outside both bounds:" << outside;
}

TEST(RenderCorpus, EveryCleanPageAt72Dpi) {
  ScoreAll(72, [] { return true; });
}

TEST(RenderCorpus, SampledCleanPagesAt150Dpi) {
  std::size_t page = 0;
  ScoreAll(150, [&page] { return page++ % 4 == 0; });
}

} // namespace render_corpus_test

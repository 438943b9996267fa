// The empty-page and colour-page receivers over every page of every
// qpdf-clean corpus file agree with poppler's rendering of that page
// without annotations: empty when every pixel is white, colour when some
// pixel's channels differ; the bounding-box receiver holds the ink of the
// picture. Pages known to differ are listed with the cause.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "corpus_sample.h"
#include "interpreter_test_util.h"
#include "rendered_page.h"
#include "run_tool.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/interpreter/bbox/pdf_compute_bbox.h"
#include "tarvoni/interpreter/imported/imported_resources.h"
#include "tarvoni/interpreter/pagetest/pdf_page_tests.h"
#include "tarvoni/interpreter/pdf_content_parser.h"
#include "tarvoni/reader/pdf_file_parser.h"
#include "test_requirements.h"
#include "test_build.h"

namespace corpus_page_tests_test {

namespace {

using interp_test::Lines;

// The receiver's answer over a page: -1 decided, 0 not, else an error.
std::int32_t RunOnPage(Tarvoni::CPDF& engine, Tarvoni::CPDFFile& file, std::int32_t number,
                       Tarvoni::CBaseAdaptor& receiver) {
  Tarvoni::TImportPage* page = file.FindPage(number);
  if (!page || !page->Dict) return -2;
  Tarvoni::TContentPieces pieces;
  Tarvoni::CImportedResources::ReadContents(
      file, Tarvoni::CPDFFileParser::FindKeyStr(page->Dict->First, "/Contents"), pieces);
  auto resources = std::make_shared<Tarvoni::CImportedResources>(file, file.Fonts(), page->Resources);
  Tarvoni::CPDFParser parser(&engine.ErrLog(), resources, std::move(pieces), receiver);
  return parser.Parse();
}

// Pages whose answer differs from the pixels, with the cause.
// Pages whose answer differs from the pixels, with what is seen. Each is
// an open question about the receivers, not an accepted answer.
constexpr const char* kUnseenColour = "colour operators paint nothing poppler shows at this resolution (not analysed)";
const std::map<std::string, const char*> kKnownDifferences = {
    {"pdfjs-simpletype3font.pdf", "Type 3 glyph fills do not reach the empty-page receiver (not analysed)"},
    {"pdfium-tagged_table.pdf", kUnseenColour},
    {"qpdf-field-types.pdf", kUnseenColour},
    {"qpdf-form-filled-by-acrobat.pdf", kUnseenColour},
};

// The page's crop box (else its media box) as x1 y1 x2 y2; false for a
// turned page, whose picture does not map onto page space directly.
bool UnturnedPageBox(Tarvoni::CPDFFile& file, Tarvoni::TImportPage& page, float box[4]) {
  std::vector<float> list;
  Tarvoni::CPDFParsedObj* value = page.CropBox ? page.CropBox : page.MediaBox;
  if (!value || file.GetFloatList(value, list) != 4) return false;
  box[0] = std::min(list[0], list[2]), box[1] = std::min(list[1], list[3]);
  box[2] = std::max(list[0], list[2]), box[3] = std::max(list[1], list[3]);
  if (page.Rotate && file.GetIntValue(page.Rotate, false) % 360 != 0) return false;
  return box[2] > box[0] && box[3] > box[1];
}

// Pages whose bounding box differs from the ink, with the cause.
constexpr const char* kWholeImage =
    "images of a file opened for reading carry no samples to this walk (the resources of the document's own pages "
    "do): the whole placement counts, its white pixels too";
constexpr const char* kBlankText =
    "a string of spaces (or of blank glyphs) counts with its advance and the font size, although it paints nothing";
const std::map<std::string, const char*> kKnownBoxDifferences = {
    {"pdfium-vertical_text.pdf",
     "vertical text is measured from the glyph origin by its horizontal widths; its glyphs stand centred below the "
     "origin and advance by their vertical metrics"},
    {"pdfjs-bitmap-halftone.pdf", kWholeImage},
    {"pdfjs-bitmap-mmr.pdf", kWholeImage},
    {"pdfjs-bitmap-refine.pdf", kWholeImage},
    {"pdfjs-bitmap-stripe.pdf", kWholeImage},
    {"pdfjs-bitmap-symbol-symhuff-texthuff.pdf", kWholeImage},
    {"pdfjs-bitmap-symbol.pdf", kWholeImage},
    {"pdfjs-colorkeymask.pdf", "the pixels its colour-key mask hides count (60 points on the left)"},
    {"pdfjs-coons-allflags-withfunction.pdf", "a mesh shading counts with the whole clip, not with its patches"},
    {"pdfjs-tensor-allflags-withfunction.pdf", "a mesh shading counts with the whole clip, not with its patches"},
    {"pdfjs-issue18548_reduced.pdf",
     "text counts the whole font size above its baseline: the capitals of 100-point text end 30 points lower"},
    {"pdfjs-visibility_expressions.pdf",
     "text counts the font size above the baseline and nothing below it: 12 points of box over the capitals, "
     "descenders 5 points under it"},
    {"pdfjs-shading_extend.pdf", kBlankText},
    {"pdfminer-AcroForm_TEST.pdf", kBlankText},
    {"qpdf-sample-form.pdf", kBlankText},
};

// The known difference of a page: listed for that page ("file.pdf#3"),
// or for every page of its file ("file.pdf"); null when none.
const char* KnownDifference(const std::map<std::string, const char*>& known, const std::string& name,
                            std::int32_t page) {
  auto found = known.find(name + "#" + std::to_string(page));
  if (found == known.end()) found = known.find(name);
  return found == known.end() ? nullptr : found->second;
}

struct TBoxTally {
  int Pages = 0, Agreeing = 0;
  std::string Report;
};

// The bounding box of the first page holds the ink of poppler's picture
// and lies within it, both up to a margin: a pixel of the picture, the
// line widths the box leaves out and the descenders below the text boxes.
void MeasureInk(Tarvoni::CPDF& engine, Tarvoni::CPDFFile& file, std::int32_t number, const std::string& name,
                const rendered_page::Raster& raster, TBoxTally& tally) {
  Tarvoni::TImportPage* page = file.FindPage(number);
  float crop[4] = {0, 0, 0, 0};
  if (!page || !UnturnedPageBox(file, *page, crop)) return;
  Tarvoni::TBoxF clip;
  clip.x1 = crop[0], clip.y1 = crop[1], clip.x2 = crop[2], clip.y2 = crop[3];
  Tarvoni::CComputeBBox receiver(Tarvoni::cbfParseAllImages, clip);  // images by their dark pixels
  if (RunOnPage(engine, file, number, receiver) < -1) return;
  double box[4];
  receiver.Result(box);
  const double sx = (crop[2] - crop[0]) / raster.width, sy = (crop[3] - crop[1]) / raster.height;
  double ink[4] = {1e9, 1e9, -1e9, -1e9};
  for (int y = 0; y < raster.height; ++y)
    for (int x = 0; x < raster.width; ++x) {
      const rendered_page::Rgb p = raster.At(x, y);
      if (p.r >= 250 && p.g >= 250 && p.b >= 250) continue;
      ink[0] = std::min(ink[0], crop[0] + x * sx), ink[2] = std::max(ink[2], crop[0] + (x + 1) * sx);
      ink[1] = std::min(ink[1], crop[1] + y * sy), ink[3] = std::max(ink[3], crop[1] + (y + 1) * sy);  // y counts up
    }
  ++tally.Pages;
  const bool noInk = ink[0] > ink[2], noBox = box[2] - box[0] <= 0;
  const double margin = 3 * std::max(sx, sy) + 4;
  bool agree = noInk == noBox;
  if (agree && !noInk)
    for (int i = 0; i < 4; ++i) agree = agree && std::fabs(ink[i] - box[i]) <= margin;
  if (agree) {
    ++tally.Agreeing;
    return;
  }
  const char* known = KnownDifference(kKnownBoxDifferences, name, number);
  char line[256];
  std::snprintf(line, sizeof(line), "%s#%d: box %.0f %.0f %.0f %.0f, ink %.0f %.0f %.0f %.0f", name.c_str(), number,
                box[0], box[1], box[2], box[3], ink[0], ink[1], ink[2], ink[3]);
  tally.Report += std::string(line) + (known ? std::string(" (known: ") + known + ")" : std::string()) + "\n";
  if (known) ++tally.Agreeing;
}

// The pictures of every page of a file, drawn at 36 dpi (kept per build
// for corpus files), in page order.
std::vector<rendered_page::Raster> DrawPages(const std::string& path) {
  const std::filesystem::path pictures = std::string(test_build::OutputRoot()) + "/corpus_pagetest";
  std::error_code ignored;
  std::filesystem::remove_all(pictures, ignored);
  std::filesystem::create_directories(pictures, ignored);
  test_tools::RunIntoFolder("pdftoppm -q -hide-annotations -cropbox -r 36 '" + path + "' '" + pictures.string() +
                                "/page'",
                            pictures.string(), path);
  // pdftoppm numbers the pictures with equal widths: their names sort in page order.
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(pictures, ignored))
    if (entry.path().extension() == ".ppm") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  std::vector<rendered_page::Raster> pages;
  for (const std::string& file : files) pages.push_back(rendered_page::ReadPPM(file));
  return pages;
}

TEST(CorpusPageTests, AgreeWithPopplersPixels) {
  const std::string folder = std::string(TARVONI_CORPUS_DIR) + "/pdf/valid/";
  const std::vector<std::string> names = Lines(test_tools::RunTool("ls '" + folder + "' | grep '\\.pdf$'"));
  NEED_CORPUS(!names.empty());
  int pages = 0, agreeing = 0;
  std::string report;
  TBoxTally boxes;
  for (const std::string& name : corpus_sample::Take(names)) {
    const std::string path = folder + name;
    int status = 0;
    test_tools::RunTool("qpdf --check '" + path + "' >/dev/null 2>&1", &status);
    if (status != 0) continue;
    Tarvoni::CPDF engine;
    Tarvoni::CPDFFile file(engine);
    if (file.OpenFile(path.c_str()) != 0 || file.ImportPageCount() < 1) continue;
    const std::vector<rendered_page::Raster> pictures = DrawPages(path);
    const std::int32_t count = std::min<std::int32_t>(file.ImportPageCount(), static_cast<std::int32_t>(pictures.size()));
    for (std::int32_t number = 1; number <= count; ++number) {
      const rendered_page::Raster& raster = pictures[static_cast<std::size_t>(number - 1)];
      if (raster.width <= 0) continue;
      Tarvoni::CEmptyPage empty;
      Tarvoni::CColorPage colour(false);
      const std::int32_t e = RunOnPage(engine, file, number, empty), c = RunOnPage(engine, file, number, colour);
      if (e < -1 || c < -1) continue;  // content the interpreter refuses is counted elsewhere
      MeasureInk(engine, file, number, name, raster, boxes);
      const rendered_page::TInk ink = rendered_page::InkOf(raster);
      const bool painted = ink.Painted, coloured = ink.Coloured;
      ++pages;
      const bool sameEmpty = (e == 0) == !painted, sameColour = (c == -1) == coloured;
      if (sameEmpty && sameColour) {
        ++agreeing;
        continue;
      }
      const char* known = KnownDifference(kKnownDifferences, name, number);
      report += name + "#" + std::to_string(number) + ": empty " + std::to_string(e == 0) + " vs pixels " +
                std::to_string(!painted) + ", colour " + std::to_string(c == -1) + " vs pixels " +
                std::to_string(coloured) + (known ? std::string(" (known: ") + known + ")" : std::string()) + "\n";
      if (known) ++agreeing;
    }
  }
  ASSERT_GT(pages, corpus_sample::AtLeast(380));
  EXPECT_EQ(agreeing, pages) << agreeing << " of " << pages << " pages agree\n" << report;
  std::printf("%d of %d corpus pages agree\n%s", agreeing, pages, report.c_str());
  ASSERT_GT(boxes.Pages, corpus_sample::AtLeast(360));
  EXPECT_EQ(boxes.Agreeing, boxes.Pages)
      << boxes.Agreeing << " of " << boxes.Pages << " boxes hold the ink\n" << boxes.Report;
  std::printf("%d of %d bounding boxes hold the ink\n%s", boxes.Agreeing, boxes.Pages, boxes.Report.c_str());
}

} // namespace

}  // namespace corpus_page_tests_test

// Annotations and fields placed on a page turned with SetOrientationEx: the
// quad points of text markup run along the turned text, carets and fields
// carry the page's turn, and everything shows upright where the caller put
// it, as pdftoppm and mutool draw the page.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "annot_json.h"
#include "rendered_page.h"
#include "tarvoni/annotations/pdf_annot_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_annotation_types.h"

namespace turned_page_test {

using namespace engineobj_test;
using annot_json::PerTest;
using rendered_page::Raster;
using Tarvoni::CPDF;

namespace {

constexpr std::uint32_t kRed = 0x0000FF, kBlue = 0xFF0000;

// What turned_annot_keys.py reads of an annotation.
struct TKeys {
  std::string Subtype, Rect, QuadPoints, Rotate, MKRotation;
};

std::vector<TKeys> Keys(const std::string& pdf) {
  std::istringstream lines(RunTool("/usr/bin/python3 '" TARVONI_TESTS_DIR
                                   "/tarvoni/annotations/turned_annot_keys.py' '" + pdf + "'"));
  std::vector<TKeys> out;
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> parts;
    std::istringstream fields(line);
    for (std::string part; std::getline(fields, part, '|');) parts.push_back(part);
    if (parts.size() == 5) out.push_back(TKeys{parts[0], parts[1], parts[2], parts[3], parts[4]});
  }
  return out;
}

// A 300 x 200 page turned by `degrees`: it shows 300 x 200 at every turn.
void BeginTurnedPage(CPDF& pdf, const std::string& path, std::int32_t degrees) {
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.SetPageWidth(300), 0);
  ASSERT_EQ(pdf.SetPageHeight(200), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.SetOrientationEx(degrees), 0) << pdf.GetErrorMessage();
}

void CloseChecked(CPDF& pdf, const std::string& path) {
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
  std::string out;
  EXPECT_TRUE(QpdfCheck(path, &out)) << out;
}

struct TQuadCase {
  std::int32_t degrees;
  // Where the shown rectangle (50, 100, 80 x 20) lies on the page, with the
  // highlight's rounded ends (3.54 = 0.75 x 20 / (3 sqrt 2)) along the text.
  const char* rect;
  const char* quad;  // its top edge as the page shows it first, then its bottom edge
};

class TurnedMarkup : public ::testing::TestWithParam<TQuadCase> {};

} // namespace

// A highlight's quadrilateral starts with the edge that shows on top, in
// reading direction, at every turn of the page.
TEST_P(TurnedMarkup, QuadPointsRunAlongTheTurnedText) {
  const TQuadCase c = GetParam();
  // Every case has a file of its own: the cases run in parallel.
  const std::string path = TmpPath("turned_quads_" + std::to_string(c.degrees + 360) + ".pdf");
  CPDF pdf;
  BeginTurnedPage(pdf, path, c.degrees);
  ASSERT_GE(pdf.HighlightAnnotA(Tarvoni::atHighlight, 50, 100, 80, 20, kRed, nullptr, nullptr, nullptr), 0)
      << pdf.GetErrorMessage();
  CloseChecked(pdf, path);
  const std::vector<TKeys> keys = Keys(path);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].Subtype, "/Highlight");
  EXPECT_EQ(keys[0].Rect, c.rect);
  EXPECT_EQ(keys[0].QuadPoints, c.quad);
}

INSTANTIATE_TEST_SUITE_P(
    Turns, TurnedMarkup,
    ::testing::Values(
        TQuadCase{0, "46.46 100.00 133.54 120.00", "50.00 120.00 130.00 120.00 50.00 100.00 130.00 100.00"},
        TQuadCase{90, "80.00 46.46 100.00 133.54", "80.00 50.00 80.00 130.00 100.00 50.00 100.00 130.00"},
        TQuadCase{180, "166.46 80.00 253.54 100.00", "250.00 80.00 170.00 80.00 250.00 100.00 170.00 100.00"},
        TQuadCase{270, "100.00 166.46 120.00 253.54", "120.00 250.00 120.00 170.00 100.00 250.00 100.00 170.00"},
        TQuadCase{-90, "100.00 166.46 120.00 253.54", "120.00 250.00 120.00 170.00 100.00 250.00 100.00 170.00"}));

// Carets and fields take the page's turn while it is open; a page opened
// again draws unturned, and what is placed on it then takes no turn.
TEST(TurnedPage, CaretsAndFieldsTakeTheTurnWhileThePageIsOpen) {
  const std::string path = TmpPath(PerTest("caret.pdf"));
  CPDF pdf;
  BeginTurnedPage(pdf, path, 90);
  ASSERT_GE(pdf.CaretAnnotA(20, 20, 30, 20, kBlue, 0, nullptr, nullptr, nullptr), 0) << pdf.GetErrorMessage();
  ASSERT_GE(pdf.CreateTextField("turned", -1, false, 0, 100, 20, 100, 30), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.EditPage(1), 0);
  ASSERT_GE(pdf.CaretAnnotA(20, 120, 30, 20, kBlue, 0, nullptr, nullptr, nullptr), 0) << pdf.GetErrorMessage();
  ASSERT_GE(pdf.CreateTextField("plain", -1, false, 0, 100, 120, 100, 30), 0) << pdf.GetErrorMessage();
  CloseChecked(pdf, path);
  const std::vector<TKeys> keys = Keys(path);
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0].Subtype, "/Caret");
  EXPECT_EQ(keys[0].Rotate, "90");
  EXPECT_EQ(keys[1].Subtype, "/Widget");
  EXPECT_EQ(keys[1].MKRotation, "90");
  EXPECT_EQ(keys[2].Rotate, "-");
  EXPECT_EQ(keys[3].MKRotation, "-");
}

// The page's picture as the engine draws it at 72 dpi.
Raster EngineRendering(CPDF& pdf, const std::string& png) {
  EXPECT_EQ(pdf.RenderPageToImage(1, png.c_str(), 72, 0, 0, 0, 2 /* RGB */, 0, 2 /* PNG */), 0)
      << pdf.GetErrorMessage();
  RunTool("pngtopnm '" + png + "' > '" + png + ".ppm'");
  return rendered_page::ReadPPM(png + ".ppm");
}

// Each turn of the page shows the same picture as the unturned page: a
// caret, a note, a stamp, free text, an underline, a filled text field and
// a checked check box and a file attachment, upright and in their places,
// in pdftoppm, mutool and the engine's own renderer, and on the page the
// annotations were flattened into.
TEST(TurnedPage, AnnotationsAndFieldsShowUprightWhereTheyWerePut) {
  std::vector<std::vector<std::pair<std::string, Raster>>> pictures;
  for (const std::int32_t degrees : {0, 90, 180, 270}) {
    std::vector<std::pair<std::string, Raster>> turn;
    for (const bool flatten : {false, true}) {
      const std::string stem = PerTest("page_" + std::to_string(degrees) + (flatten ? "_flat" : ""));
      const std::string path = TmpPath(stem + ".pdf");
      CPDF pdf;
      BeginTurnedPage(pdf, path, degrees);
      ASSERT_GE(pdf.SetFontA("Helvetica", 0, 12, false, 2), 0);
      ASSERT_GE(pdf.CaretAnnotA(20, 20, 30, 20, kBlue, 0, nullptr, nullptr, nullptr), 0) << pdf.GetErrorMessage();
      ASSERT_GE(pdf.TextAnnotA(70, 20, 150, 100, nullptr, "note", Tarvoni::aiComment, false), 0);
      ASSERT_GE(pdf.StampAnnotA(Tarvoni::rsApproved, 120, 20, 150, 40, nullptr, nullptr, nullptr), 0);
      ASSERT_GE(pdf.FreeTextAnnotA(20, 80, 120, 40, nullptr, "Upright", 0), 0) << pdf.GetErrorMessage();
      ASSERT_GE(pdf.HighlightAnnotA(Tarvoni::atUnderline, 160, 80, 120, 20, kRed, nullptr, nullptr, nullptr), 0);
      const std::int32_t text = pdf.CreateTextField("name", -1, false, 0, 20, 140, 150, 30);
      ASSERT_GE(text, 0) << pdf.GetErrorMessage();
      ASSERT_EQ(pdf.SetTextFieldValueA(text, "Field", nullptr, 0), 0);
      ASSERT_GE(pdf.CreateCheckBox("check", "Yes", true, -1, 200, 140, 30, 30), 0) << pdf.GetErrorMessage();
      const std::string attached = TmpPath("attached.txt");
      WriteFile(attached, "attached");
      ASSERT_GE(pdf.FileAttachAnnotA(260, 140, Tarvoni::faiPushPin, nullptr, "file", attached.c_str(), false), 0)
          << pdf.GetErrorMessage();
      ASSERT_EQ(pdf.EndPage(), 0);
      if (flatten) {
        // The fields stay; everything else becomes page content.
        ASSERT_GT(pdf.FlattenAnnots(0), 0) << pdf.GetErrorMessage();
      } else {
        turn.emplace_back("engine", EngineRendering(pdf, TmpPath(stem + ".png")));
      }
      ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
      std::string out;
      EXPECT_TRUE(QpdfCheck(path, &out)) << out;
      for (auto& picture : rendered_page::RenderFirstPageInBoth(path))
        turn.emplace_back(picture.first + (flatten ? " flattened" : ""), std::move(picture.second));
    }
    pictures.push_back(std::move(turn));
  }
  for (std::size_t tool = 0; tool < pictures[0].size(); ++tool) {
    const Raster& upright = pictures[0][tool].second;
    ASSERT_EQ(upright.width, 300) << pictures[0][tool].first;
    ASSERT_EQ(upright.height, 200) << pictures[0][tool].first;
    long ink = 0;
    for (int y = 0; y < upright.height; ++y)
      for (int x = 0; x < upright.width; ++x) {
        const rendered_page::Rgb c = upright.At(x + 0.5, y + 0.5);
        ink += c.r + c.g + c.b < 3 * 230;
      }
    // The reference shows every object: a few thousand pixels of ink, the
    // free text's word inside its frame among them.
    ASSERT_GT(ink, 4000) << pictures[0][tool].first;
    long word = 0;
    for (int y = 85; y < 115; ++y)
      for (int x = 25; x < 135; ++x) {
        const rendered_page::Rgb c = upright.At(x + 0.5, y + 0.5);
        word += c.r + c.g + c.b < 3 * 128;
      }
    EXPECT_GT(word, 20) << pictures[0][tool].first << ": no text inside the free text's frame";
    for (std::size_t turn = 1; turn < pictures.size(); ++turn) {
      const long differing = rendered_page::DifferentPixels(upright, pictures[turn][tool].second, 48);
      EXPECT_GE(differing, 0) << pictures[turn][tool].first << " turn " << turn * 90 << ": size differs";
      // Edges may be smoothed a little differently, nothing more.
      EXPECT_LT(differing, ink / 50) << pictures[turn][tool].first << " turn " << turn * 90;
    }
  }
}

}  // namespace turned_page_test

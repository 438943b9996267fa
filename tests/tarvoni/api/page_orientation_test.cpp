// The user coordinate system of the open page after turning the page and
// after changing the coordinate mode, checked on rendered pixels.
#include <gtest/gtest.h>

#include <string>

#include "engine_test_util.h"
#include "render_util.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"

namespace page_orientation_test {

using namespace engineobj_test;

namespace {

constexpr std::int32_t pcTopDown = 1;
constexpr std::int32_t fmFill = 0;

struct TurnCase {
  std::int32_t degrees;
  bool topDown;
  bool crop = false;  // a crop box (20, 10, 280, 190): the user space is its visible area
};

class PageTurn : public ::testing::TestWithParam<TurnCase> {};

// A 300 x 200 page turned by SetOrientationEx still shows 300 x 200, and a
// rectangle at the user origin lands in the corner the coordinate mode names.
TEST_P(PageTurn, UserSpaceIsTheDisplayedPage) {
  const TurnCase c = GetParam();
  // Every case has a file of its own: the cases run in parallel.
  const std::string name = "engineobj_turn_" + (c.degrees < 0 ? "m" + std::to_string(-c.degrees) : std::to_string(c.degrees)) +
                           (c.topDown ? "_td" : "_bu") + (c.crop ? "_crop" : "");
  const std::string path = TmpPath(name + ".pdf");
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, path.c_str()), 1);
  ASSERT_EQ(Tarvoni::SetPageWidth(pdf, 300), 1);
  ASSERT_EQ(Tarvoni::SetPageHeight(pdf, 200), 1);
  ASSERT_EQ(Tarvoni::Append(pdf), 1);
  if (c.crop) {
    ASSERT_EQ(Tarvoni::SetBBox(pdf, 2, 20, 10, 280, 190), 1);
  }
  if (c.topDown) {
    ASSERT_EQ(Tarvoni::SetPageCoords(pdf, pcTopDown), 1);
  }
  ASSERT_EQ(Tarvoni::SetOrientationEx(pdf, c.degrees), 1);
  EXPECT_EQ(Tarvoni::GetOrientation(pdf), c.degrees % 360);
  EXPECT_EQ(Tarvoni::GetPageCoords(pdf), c.topDown ? 1 : 0);
  EXPECT_EQ(Tarvoni::GetUseVisibleCoords(pdf), 1);
  ASSERT_EQ(Tarvoni::Rectangle(pdf, 0, 0, 40, 20, fmFill), 1);
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  ASSERT_EQ(Tarvoni::CloseFile(pdf), 1) << Tarvoni::GetErrorMessage(pdf);
  Tarvoni::DeletePDF(pdf);

  std::string qpdf;
  EXPECT_TRUE(QpdfCheck(path, &qpdf)) << qpdf;
  const GrayPage page = RenderGray(path, 1, name, c.crop);
  ASSERT_EQ(page.width, c.crop ? 260 : 300);
  ASSERT_EQ(page.height, c.crop ? 180 : 200);
  // Rows counted from the top of the displayed page.
  const int near = c.topDown ? 5 : page.height - 5;
  const int inner = c.topDown ? 15 : page.height - 15;
  const int below = c.topDown ? 30 : page.height - 30;
  EXPECT_TRUE(page.Dark(5, near));
  EXPECT_TRUE(page.Dark(35, inner));
  EXPECT_FALSE(page.Dark(50, near));
  EXPECT_FALSE(page.Dark(5, below));
  EXPECT_FALSE(page.Dark(page.width - 5, page.height - 1 - near));
}

INSTANTIATE_TEST_SUITE_P(Turns, PageTurn,
                         ::testing::Values(TurnCase{0, false}, TurnCase{90, false}, TurnCase{180, false},
                                           TurnCase{270, false}, TurnCase{-90, false}, TurnCase{90, true},
                                           TurnCase{180, true}, TurnCase{270, true}, TurnCase{90, false, true},
                                           TurnCase{180, true, true}, TurnCase{270, true, true}));

TEST(PageTurn, RefusesOddAnglesAndMissingPage) {
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.SetOrientationEx(90)), 0xFBFFFF9Cu);
  ASSERT_EQ(pdf.Append(), 0);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.SetOrientationEx(45)), 0xF7FFFF95u);
  EXPECT_EQ(pdf.GetOrientation(), 0);
  // The boxes are laid on their side once, however often the page is turned.
  ASSERT_EQ(pdf.SetOrientationEx(90), 0);
  ASSERT_EQ(pdf.SetOrientationEx(270), 0);
  Tarvoni::TPDFBoxRect media{};
  ASSERT_EQ(pdf.GetBBox(4, &media), 0);
  EXPECT_EQ(media.Right, 842);
  EXPECT_EQ(media.Top, 595);
  EXPECT_EQ(pdf.GetOrientation(), 270);
}

// Switching to top-down coordinates on an open page moves later drawing to
// the top edge; drawing done before stays where it was.
TEST(PageCoordinates, ModeChangeOnOpenPageMovesLaterDrawing) {
  const std::string path = TmpPath("engineobj_coords_switch.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.SetPageWidth(200), 0);
  ASSERT_EQ(pdf.SetPageHeight(100), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.Rectangle(0, 0, 10, 10, fmFill), 0);
  ASSERT_EQ(pdf.SetPageCoords(pcTopDown), 0);
  ASSERT_EQ(pdf.Rectangle(100, 0, 10, 10, fmFill), 0);
  // A crop box with visible coordinates moves the origin into the visible area.
  ASSERT_EQ(pdf.SetUseVisibleCoords(true), 0);
  ASSERT_EQ(pdf.SetBBox(2, 20, 20, 180, 90), 0);
  ASSERT_EQ(pdf.Rectangle(0, 0, 10, 10, fmFill), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.SetBBox(2, 0, 0, 0, 0), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);

  // pdftoppm renders the media box unless told otherwise.
  const GrayPage page = RenderGray(path, 1, "engineobj_coords_switch");
  ASSERT_EQ(page.width, 200);
  ASSERT_EQ(page.height, 100);
  EXPECT_TRUE(page.Dark(5, 95));    // bottom-up rectangle at the lower left
  EXPECT_TRUE(page.Dark(105, 5));   // top-down rectangle at the upper edge
  EXPECT_TRUE(page.Dark(25, 15));   // top-down from the crop box's upper left (20, 90)
  EXPECT_FALSE(page.Dark(5, 5));
  EXPECT_FALSE(page.Dark(105, 95));
}


// With visible coordinates the crop box's corner is the origin; a moved
// origin is counted from there once, in either page-coordinate mode.
TEST(PageCoordinates, MovedOriginCountsTheCropBoxOnce) {
  const std::string path = TmpPath("engineobj_coords_visible_translate.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.SetPageWidth(200), 0);
  ASSERT_EQ(pdf.SetPageHeight(100), 0);
  ASSERT_EQ(pdf.SetUseVisibleCoords(true), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.SetBBox(2, 20, 20, 180, 90), 0);
  ASSERT_EQ(pdf.SaveGraphicState(), 0);
  ASSERT_EQ(pdf.TranslateCoords(10, 10), 0);  // bottom-up: (30, 30) on the page
  ASSERT_EQ(pdf.Rectangle(0, 0, 10, 10, fmFill), 0);
  ASSERT_EQ(pdf.RestoreGraphicState(), 0);
  ASSERT_EQ(pdf.SetPageCoords(pcTopDown), 0);
  ASSERT_EQ(pdf.TranslateCoords(100, 10), 0);  // from the crop box's top: (120, 80), y up
  ASSERT_EQ(pdf.Rectangle(0, -10, 10, 10, fmFill), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.SetBBox(2, 0, 0, 0, 0), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);

  const GrayPage page = RenderGray(path, 1, "engineobj_coords_visible_translate");
  ASSERT_EQ(page.width, 200);
  ASSERT_EQ(page.height, 100);
  EXPECT_TRUE(page.Dark(35, 100 - 35));   // (30..40, 30..40)
  EXPECT_FALSE(page.Dark(55, 100 - 55));  // not (50..60, 50..60)
  EXPECT_TRUE(page.Dark(125, 100 - 75));  // (120..130, 70..80)
  EXPECT_FALSE(page.Dark(145, 5));
  std::size_t ink = 0;
  for (std::uint8_t v : page.pixels) ink += v < 64;
  EXPECT_EQ(ink, 200u);  // two 10 x 10 squares, nothing else
}

} // namespace

}  // namespace page_orientation_test

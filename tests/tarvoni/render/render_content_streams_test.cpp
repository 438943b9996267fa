// A page whose content is split over several streams, the first ending
// without white space: the end of each stream is a token boundary, so the
// engine must draw what pdftoppm draws. Path construction and dash
// patterns that depend on the current point or on the pattern's repeat
// draw as pdftoppm draws them too.
#include <gtest/gtest.h>

#include <string>

#include "imported_render.h"

namespace render_content_streams_test {

TEST(RenderContentStreams, StreamEndSeparatesTokensAsInPoppler) {
  // "q 1" | "0 0 rg ..." is "q 1 0 0 rg": a red square on white. Joined
  // without a boundary it would read "10 0 rg" and draw nothing.
  const std::string file = engineobj_test::TmpPath("render_content_streams.pdf");
  const std::string pdf = ReaderTest::MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents [4 0 R 5 0 R] >>"},
      {4, imported_render::Stream("", "q 1")},
      {5, imported_render::Stream("", "0 0 rg 40 40 120 120 re f Q")},
  });
  engineobj_test::WriteFile(file, pdf);
  ASSERT_TRUE(engineobj_test::QpdfCheck(file));
  std::string log;
  const render_compare::Picture ours = imported_render::RenderImported(file, "render_content_streams", 72, &log);
  ASSERT_EQ(ours.width, 200) << log;
  const rendered_page::Raster theirs = imported_render::PopplerPage(file, 72);
  ASSERT_EQ(theirs.width, 200);
  EXPECT_GE(render_compare::PSNR(ours, theirs), 35.0) << log;
  const unsigned char* centre = &ours.data[(std::size_t(100) * 200 + 100) * 3];
  EXPECT_EQ(centre[0], 255);
  EXPECT_EQ(centre[1], 0);
  EXPECT_EQ(centre[2], 0);
}

// The current point after h is where the sub-path began; a dash
// array of odd length repeats with dashes and gaps swapped; a negative
// phase counts back from the start of the pattern; a miter limit below 1
// bevels every corner. Drawn otherwise, each case stays below 30 dB.
TEST(RenderContentStreams, PathsAndDashesAsPopplerDrawsThem) {
  const struct {
    const char* Name;
    const char* Content;
  } cases[] = {
      {"curve_after_h", "0 0 1 rg 20 20 m 180 20 l 100 60 l h 180 180 20 180 20 100 c f"},
      {"odd_dash_array", "4 w 0 0 1 RG [4 6 10] 0 d 10 20 m 190 20 l S [6 3 2] 0 d 10 40 m 190 40 l S"},
      {"negative_phase", "4 w 0 0 1 RG [6 3] -4 d 10 20 m 190 20 l S [10 5] -3 d 10 60 m 190 60 l S"},
      // A segment of no length shows its round caps as a dot; projecting
      // caps of no direction paint nothing.
      {"zero_length_caps", "40 w 0 0 1 RG 2 J 50 60 m 50 60 l S 150 150 m 150 150 l S 1 J 150 60 m 150 60 l S"},
      // A miter limit below 1 bevels every corner.
      {"miter_limit_below_one", "0 0 1 RG 0.5 M 20 w 30 30 m 100 30 l 100 170 l 170 170 l S"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = engineobj_test::TmpPath(std::string("render_paths_") + c.Name + ".pdf");
    engineobj_test::WriteFile(file, imported_render::OnePageFile(c.Content, "", {}));
    ASSERT_TRUE(engineobj_test::QpdfCheck(file));
    const imported_render::TPopplerComparison compared =
        imported_render::CompareWithPoppler(file, std::string("render_paths_") + c.Name, c.Name);
    EXPECT_GE(compared.PSNR, 35.0) << compared.Log;
  }
}

// A restore without a save changes nothing: the log names it with the
// renderer as its source, the page renders without an error and what the
// content paints after it is drawn, as poppler and MuPDF draw it.
TEST(RenderContentStreams, AnUnbalancedRestoreIsLoggedAndTheContentGoesOn) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
  ASSERT_EQ(Tarvoni::Append(pdf), 1);
  const std::string content = "0 0 1 rg 20 20 40 40 re f Q 1 0 0 rg 120 120 40 40 re f";
  ASSERT_EQ(Tarvoni::SetContent(pdf, content.c_str(), static_cast<std::int32_t>(content.size())), 1);
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  const std::string png = engineobj_test::TmpPath("render_unbalanced_restore.png");
  EXPECT_EQ(Tarvoni::RenderPageToImage(pdf, 1, png.c_str(), 72, 0, 0, 0, 2, 0, 2), 1);
  std::string log;
  bool named = false;
  const DOCDRV::CErrLog& errors = static_cast<Tarvoni::CPDF*>(pdf)->ErrLog();
  for (std::int32_t i = 0; i < errors.Count(); ++i) {
    const auto* e = errors.Entry(i);
    if (!e->Message) continue;
    log += std::string(e->Message) + "\n";
    if (std::string(e->Message) == "Invalid RestoreGraphicState()!")
      named = e->SrcFile && std::string(e->SrcFile) == "source/quelmir/qlm_rasterizer" && e->SrcLine == 5803;
  }
  Tarvoni::DeletePDF(pdf);
  EXPECT_TRUE(named) << log;
  EXPECT_EQ(log.find("unbalanced"), std::string::npos) << log;
  const render_compare::Picture ours = render_compare::ReadPNG(png);
  ASSERT_GT(ours.width, 160);
  ASSERT_GT(ours.height, 160);
  auto at = [&](int x, int y) { return &ours.data[(static_cast<std::size_t>(ours.height - y) * ours.width + x) * 3]; };
  EXPECT_EQ(at(40, 40)[0], 0);    // blue before the restore
  EXPECT_EQ(at(40, 40)[2], 255);
  EXPECT_EQ(at(140, 140)[0], 255);  // red after it
  EXPECT_EQ(at(140, 140)[1], 0);
}

// Joins from a graphics state parameter dictionary reach the stroke as
// given: beyond the miter limit, 3 cuts the miter at the limit, painting
// more than the bevel that 0 and 2 draw there.
TEST(RenderContentStreams, MiterCutJoinsPaintBeyondTheBevel) {
  auto inked = [](const char* join) {
    const std::string name = std::string("render_join_") + join;
    const std::string file = engineobj_test::TmpPath(name + ".pdf");
    engineobj_test::WriteFile(
        file, imported_render::OnePageFile("0 0 1 RG 20 w 2 M /GS0 gs 40 40 m 100 160 l 160 40 l S",
                                           std::string("/ExtGState << /GS0 << /LJ ") + join + " >> >>", {}));
    EXPECT_TRUE(engineobj_test::QpdfCheck(file));
    std::string log;
    const render_compare::Picture ours = imported_render::RenderImported(file, name, 72, &log);
    EXPECT_GT(ours.width, 0) << log;
    std::size_t count = 0;
    for (std::size_t i = 0; i + 2 < ours.data.size(); i += 3) count += ours.data[i] < 128;
    return count;
  };
  const std::size_t miter = inked("0"), bevel = inked("2"), cut = inked("3");
  EXPECT_EQ(miter, bevel);
  EXPECT_GT(cut, bevel + 20);
}

// A dashed line is dashed however long it is: lines reaching hundreds of
// thousands of units beyond the page, 250000 dash periods each, show the
// pattern's share of ink across the page, as they do when they end at
// the page's edges.
TEST(RenderContentStreams, LinesOfHundredsOfThousandsOfDashesStayDashed) {
  const std::string file = engineobj_test::TmpPath("render_long_dashes.pdf");
  engineobj_test::WriteFile(
      file, imported_render::OnePageFile("0 G 10 w [2 2] 0 d -500000 100 m 500000 100 l S "
                                         "[3 1] 0 d 150 -500000 m 150 500000 l S",
                                         "", {}));
  ASSERT_TRUE(engineobj_test::QpdfCheck(file));
  std::string log;
  const render_compare::Picture ours = imported_render::RenderImported(file, "render_long_dashes", 72, &log);
  ASSERT_EQ(ours.width, 200) << log;
  ASSERT_EQ(ours.height, 200) << log;
  // Mean grey and the counts of dark and light pixels along the centre line
  // of each stroke, away from their crossing.
  const auto measure = [&](bool row, int from, int to, int at) {
    struct {
      double mean = 0;
      int dark = 0, light = 0;
    } m;
    for (int i = from; i < to; ++i) {
      const int x = row ? i : at, y = row ? at : i;
      const int v = ours.data[(std::size_t(y) * 200 + x) * 3];
      m.mean += v;
      m.dark += v < 64;
      m.light += v > 192;
    }
    m.mean /= to - from;
    return m;
  };
  const auto across = measure(true, 20, 140, 100);  // half ink
  EXPECT_GT(across.mean, 96) << log;
  EXPECT_LT(across.mean, 160);
  EXPECT_GE(across.dark, 20);
  EXPECT_GE(across.light, 20);
  const auto down = measure(false, 20, 90, 150);  // three quarters ink
  EXPECT_GT(down.mean, 32);
  EXPECT_LT(down.mean, 96);
  EXPECT_GE(down.dark, 30);
  EXPECT_GE(down.light, 8);
}

}  // namespace render_content_streams_test

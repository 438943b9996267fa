// A metafile inserted into a page that already set a dash, text spacing,
// scaling and render mode is drawn exactly as on a fresh page: the page's
// state does not carry into the drawing.
#include <gtest/gtest.h>

#include "emf_test_util.h"
#include "tarvoni/api/pdf_caller_records.h"

namespace metafile_page_state_test {

using namespace emftest;

namespace {

constexpr int kW = 400, kH = 300, kDrawingHeight = 200;

// A solid line and a line of text, filling the top 200 points of the page.
Bytes Drawing() {
  return Draw("page-state", kW, kDrawingHeight, [](HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
    SelectObject(dc, pen);
    MoveToEx(dc, 20, 40, nullptr);
    LineTo(dc, 380, 40);
    SelectObject(dc, CreateFontA(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial"));
    TextOutA(dc, 20, 80, "Metafile", 8);
  });
}

// The page: with `dirty`, a dashed line and stroked, stretched and spaced
// text of the page's own below the drawing first; with `transparent`, a
// faint multiplying graphics state of the page's; then the drawing.
std::string Page(const std::string& name, bool dirty, bool transparent = false) {
  const std::string path = Tmp(name + ".pdf");
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  Tarvoni::CreateNewPDFA(pdf, path.c_str());
  Tarvoni::SetPageWidth(pdf, kW);
  Tarvoni::SetPageHeight(pdf, kH);
  Tarvoni::Append(pdf);
  Tarvoni::SetPageCoords(pdf, 1);
  if (dirty) {
    EXPECT_EQ(Tarvoni::SetLineDashPattern(pdf, "6 6", 0), 1);
    EXPECT_EQ(Tarvoni::SetLineWidth(pdf, 5), 1);
    EXPECT_EQ(Tarvoni::SetLineCapStyle(pdf, 1), 1);
    Tarvoni::MoveTo(pdf, 20, 280);
    Tarvoni::LineTo(pdf, 380, 280);
    EXPECT_EQ(Tarvoni::StrokePath(pdf), 1);
    EXPECT_GE(Tarvoni::SetFontA(pdf, "Helvetica", 0, 12, false, 2), 0);
    EXPECT_EQ(Tarvoni::SetCharacterSpacing(pdf, 8), 1);
    EXPECT_EQ(Tarvoni::SetWordSpacing(pdf, 20), 1);
    EXPECT_EQ(Tarvoni::SetTextScaling(pdf, 200), 1);
    EXPECT_EQ(Tarvoni::SetTextDrawMode(pdf, 1), 1);
    EXPECT_EQ(Tarvoni::WriteTextA(pdf, 20, 250, "page text"), 1);
  }
  if (transparent) {
    Tarvoni::TPDFExtGState gs;
    Tarvoni::InitExtGState(&gs);
    gs.FillAlpha = 0.2f;
    gs.StrokeAlpha = 0.2f;
    gs.BlendMode = Tarvoni::bmMultiply;
    const std::int32_t handle = Tarvoni::CreateExtGState(pdf, &gs);
    EXPECT_GE(handle, 0);
    EXPECT_EQ(Tarvoni::SetExtGState(pdf, handle), 1);
  }
  const Bytes emf = Drawing();
  EXPECT_EQ(Tarvoni::InsertMetafileEx(pdf, emf.data(), static_cast<std::uint32_t>(emf.size()), nullptr, 0, 0, kW,
                                      kDrawingHeight),
            1)
      << Tarvoni::GetErrorMessage(pdf);
  EXPECT_EQ(Tarvoni::EndPage(pdf), 1);
  EXPECT_EQ(Tarvoni::CloseFile(pdf), 1);
  Tarvoni::DeletePDF(pdf);
  return path;
}

} // namespace

// The drawing of `dirty` matches the drawing of `clean` pixel for pixel.
void ExpectSameDrawing(const std::string& clean, const std::string& dirty) {
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(dirty, &qpdf)) << qpdf;
  const rendered_page::Raster a = Render(clean), b = Render(dirty);
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  // The drawing's part of the page (the top 200 points) is the same.
  int differing = 0, inked = 0;
  for (int y = kH - kDrawingHeight; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const rendered_page::Rgb p = a.At(x + 0.5, y + 0.5), q = b.At(x + 0.5, y + 0.5);
      if (!rendered_page::Near(p, kWhite, 40)) ++inked;
      if (!rendered_page::Near(p, q, 40)) ++differing;
    }
  EXPECT_GT(inked, 1000);
  EXPECT_EQ(differing, 0) << Content(dirty);
}

TEST(MetafilePageState, PageStateDoesNotCarryIntoTheDrawing) {
  const std::string clean = Page("state-clean", false), dirty = Page("state-dirty", true);
  ExpectSameDrawing(clean, dirty);
  const rendered_page::Raster b = Render(dirty);
  // The solid line stays solid and the text filled: every point along the
  // line is inked.
  for (int x = 30; x < 370; x += 3) EXPECT_TRUE(rendered_page::Near(b.At(x, kH - 40), kBlack, 80)) << x;
  EXPECT_NE(Text(dirty).find("Metafile"), std::string::npos);
}

// Fill and stroke alpha and a blend mode the page set apply to the drawing
// as to any other content drawn after them: the drawing adds no graphics
// state of its own, and its black line shows faint.
TEST(MetafilePageState, PageTransparencyAppliesToTheDrawing) {
  const std::string faint = Page("alpha-page", false, true);
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(faint, &qpdf)) << qpdf;
  const std::string content = Content(faint);
  const std::size_t first = content.find(" gs\n");
  ASSERT_NE(first, std::string::npos) << content;
  EXPECT_EQ(content.find(" gs\n", first + 1), std::string::npos) << content;
  const rendered_page::Raster b = Render(faint);
  int faintPoints = 0;
  for (int x = 30; x < 370; x += 3) {
    const rendered_page::Rgb p = b.At(x, kH - 40);
    EXPECT_FALSE(rendered_page::Near(p, kBlack, 80)) << x;
    if (!rendered_page::Near(p, kWhite, 10)) ++faintPoints;
  }
  EXPECT_GT(faintPoints, 100);
}

}  // namespace metafile_page_state_test

namespace metafile_page_state_test {

// What the output state writes for pixels, fills of one line and
// gradient rectangles: a pixel is a line across it in its colour; filling
// a path of one line draws the line; a gradient rectangle is clipped as
// one "re", and rectangle modes other than across run down.
TEST(MetafileOutputState, PixelsLinesAndGradientRectangles) {
  constexpr std::uint32_t emrSetPixelV = 15, emrMoveToEx = 27, emrLineTo = 54, emrBeginPath = 59, emrEndPath = 60,
                          emrFillPath = 62, emrStrokePath = 64, emrGradientFill = 118;
  const auto gradient = [](std::uint32_t mode) {
    RecordWriter w(100, 100);
    w.Record(emrGradientFill, {0, 0, 0, 0, 2, 1, mode, 10, 10, 0xFF00, 0, 50, 50, 0, 0xFF00, 0, 1});
    return w.Finish();
  };
  std::vector<TPictureCase> cases;
  {
    RecordWriter w(100, 100);
    w.Record(emrSetPixelV, {10, 10, 0x0000FF});
    cases.push_back({"pixel", w.Finish(), 100, {"1 0 0 RG\n", "10 10 m\n11 11 l\nS\n"}, {" rg\n", " re\n"}});
  }
  {
    // Under a world transform that doubles every length the pixel's line
    // is two units wide, as wide as the pixel.
    RecordWriter w(100, 100);
    w.Record(35, {FloatBits(2), 0, 0, FloatBits(2), 0, 0}).Record(emrSetPixelV, {5, 5, 0x0000FF});
    cases.push_back({"scaled-pixel", w.Finish(), 100, {"2 w\n", "10 10 m\n12 12 l\nS\n"}});
  }
  {
    // The pixel's colour is taken as it stands: the palette-index flag
    // byte is not looked up, its red byte is 7.
    RecordWriter w(100, 100);
    w.Record(emrSetPixelV, {5, 5, 0x01000007});
    cases.push_back({"palette-index-pixel", w.Finish(), 100, {".02745 0 0 RG\n", "5 5 m\n6 6 l\nS\n"}, {".75294"}});
  }
  {
    // Inside a path bracket the pixel's line joins the bracket's path: it
    // is painted with the rest of the path by the stroking record, in the
    // pen's colour and width, not at once in its own colour.
    RecordWriter w(100, 100);
    w.Record(38, {1, 0, 3, 0, 0xFF0000}).Record(37, {1});  // a blue pen 3 units wide
    w.Record(emrBeginPath, {}).Record(emrMoveToEx, {10, 10}).Record(emrLineTo, {50, 10});
    w.Record(emrSetPixelV, {20, 20, 0x0000FF}).Record(emrEndPath, {}).Record(emrStrokePath, {0, 0, 100, 100});
    cases.push_back({"pixel-in-path", w.Finish(), 100, {"0 0 1 RG\n", "3 w\n", "10 10 m\n50 10 l\n20 20 m\n21 21 l\nS\n"},
                     {"1 0 0 RG\n"}});
  }
  {
    RecordWriter w(100, 100);
    w.Record(emrBeginPath, {}).Record(emrMoveToEx, {10, 10}).Record(emrLineTo, {50, 50}).Record(emrEndPath, {});
    w.Record(emrFillPath, {0, 0, 100, 100});
    cases.push_back({"fill-one-line", w.Finish(), 100, {"10 10 m\n50 50 l\nS\n"}});
  }
  cases.push_back({"gradient-across", gradient(0), 100, {"q\n10 10 40 40 re\nW n\n/", " sh\nQ\n"}, {},
                   {{11, 30, kRed}, {49, 30, kBlue}}});
  cases.push_back({"gradient-mode-3", gradient(3), 100, {" sh\nQ\n"}, {}, {{30, 11, kRed}, {30, 49.8, kBlue}}});
  for (const TPictureCase& t : cases) ExpectPicture(t);
}

}  // namespace metafile_page_state_test

namespace metafile_page_state_test {

// The colours the page's content last set are taken as written: a brush and
// a pen of the same colours write no colour again, another brush does.
TEST(MetafilePageState, PageColoursAreTakenAsWritten) {
  const auto page = [](const std::string& name, std::uint32_t brush) {
    RecordWriter w(100, 100);
    w.Record(39, {1, 0, brush, 0}).Record(37, {1});       // a solid brush
    w.Record(38, {2, 0, 1, 0, 0xFF0000}).Record(37, {2});  // a blue pen
    w.Record(43, {10, 10, 60, 60});                        // a rectangle
    const Bytes emf = w.Finish();
    const std::string path = Tmp(name + ".pdf");
    Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
    Tarvoni::CreateNewPDFA(pdf, path.c_str());
    Tarvoni::Append(pdf);
    EXPECT_EQ(Tarvoni::SetFillColor(pdf, 0x808080), 1);
    EXPECT_EQ(Tarvoni::SetStrokeColor(pdf, 0xFF0000), 1);
    EXPECT_EQ(Tarvoni::Rectangle(pdf, 300, 300, 50, 50, 5 /* fill and stroke */), 1);
    EXPECT_EQ(Tarvoni::InsertMetafileEx(pdf, emf.data(), static_cast<std::uint32_t>(emf.size()), nullptr, 50, 50,
                                        100, 100),
              1)
        << Tarvoni::GetErrorMessage(pdf);
    EXPECT_EQ(Tarvoni::EndPage(pdf), 1);
    EXPECT_EQ(Tarvoni::CloseFile(pdf), 1);
    Tarvoni::DeletePDF(pdf);
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(path, &qpdf)) << qpdf;
    const std::string content = Content(path);
    // The drawing starts after the page's own rectangle is painted.
    const std::size_t drawing = content.find(" cm\n");
    EXPECT_NE(drawing, std::string::npos) << content;
    return drawing == std::string::npos ? std::string() : content.substr(drawing);
  };
  const std::string same = page("page-colours-same", 0x808080);
  EXPECT_NE(same.find(" re\n"), std::string::npos) << same;
  EXPECT_EQ(same.find(" rg\n"), std::string::npos) << same;
  EXPECT_EQ(same.find(" RG\n"), std::string::npos) << same;
  const std::string other = page("page-colours-other", 0x0000FF);
  EXPECT_NE(other.find("1 0 0 rg\n"), std::string::npos) << other;
  EXPECT_EQ(other.find(" RG\n"), std::string::npos) << other;
}

}  // namespace metafile_page_state_test

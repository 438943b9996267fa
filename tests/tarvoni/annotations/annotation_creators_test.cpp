// What the markup, line, ink, polygon and link creators take from the caller
// and the document: border widths limited to 0..12, text markup without a
// border in the fill colour space, device colour spaces only for free text,
// text markup and links, pop-ups where each kind places them, line endings
// for lines and polylines only, line captions without a font naming none,
// quad points placed like rectangles, the border style of links.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "tarvoni/api/pdf_graphics_types.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/navigation/pdf_destination.h"
#include "tarvoni/reader/reader_test_support.h"

namespace annotation_creators_test {

using namespace engineobj_test;
using annot_json::PerTest;
using Tarvoni::CPDF;
using Tarvoni::TFltPoint;

namespace {

constexpr std::int32_t kInvalidValue = static_cast<std::int32_t>(0xF7FFFF8Du);
constexpr std::int32_t kInvalidHandle = static_cast<std::int32_t>(0xF7FFFF74u);
constexpr std::int32_t kBadColorSpace = static_cast<std::int32_t>(0xFBFFFE99u);
constexpr std::int32_t kNoOpenPage = static_cast<std::int32_t>(0xFBFFFF9Cu);
constexpr std::uint32_t kBlack = 0, kRed = 0x0000FF;

class Creators : public ::testing::Test {
 protected:
  void SetUp() override {
    path = TmpPath(PerTest("creators.pdf"));
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf.Append(), 0);
  }
  void Close() {
    ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
    ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
    std::string out;
    EXPECT_TRUE(QpdfCheck(path, &out)) << out;
  }
  Tarvoni::TPDFAnnotationEx Record(std::int32_t handle) {
    Tarvoni::TPDFAnnotationEx r{};
    EXPECT_EQ(pdf.GetAnnotEx(handle, &r), 0) << pdf.GetErrorMessage();
    return r;
  }
  // The rectangle of the annotation's pop-up, ordered.
  std::string PopupBox(std::int32_t handle) {
    const Tarvoni::TPDFAnnotationEx r = Record(handle);
    if (r.PopUp < 0) return "none";
    const Tarvoni::TPDFAnnotationEx p = Record(r.PopUp);
    return std::to_string(static_cast<int>(std::min(p.BBox[0], p.BBox[2]))) + " " +
           std::to_string(static_cast<int>(std::min(p.BBox[1], p.BBox[3]))) + " " +
           std::to_string(static_cast<int>(std::max(p.BBox[0], p.BBox[2]))) + " " +
           std::to_string(static_cast<int>(std::max(p.BBox[1], p.BBox[3])));
  }
  std::string Show(const std::string& what) { return RunTool("mutool show -b '" + path + "' '" + what + "' 2>&1"); }
  // The keys of each annotation of the page but pop-ups as pikepdf reads
  // them, one line each ("-" for a key it lacks).
  std::vector<std::string> Keys(const std::string& keys) {
    std::istringstream lines(RunTool("/usr/bin/python3 '" TARVONI_TESTS_DIR
                                     "/tarvoni/annotations/annot_keys.py' '" + path + "' " + keys));
    std::vector<std::string> out;
    for (std::string line; std::getline(lines, line);) out.push_back(line);
    return out;
  }

  CPDF pdf;
  std::string path;
};

} // namespace

// A width below 0 becomes 0, one above 12 becomes 12, for lines, ink,
// polygons and polylines alike.
TEST_F(Creators, BorderWidthsOfLinesInkAndPolygonsRunFromZeroToTwelve) {
  const TFltPoint points[] = {{100, 100}, {200, 150}, {150, 200}};
  const struct {
    double Given;
    float Stored;
  } cases[] = {{-3, 0}, {5, 5}, {20, 12}};
  for (const auto& c : cases) {
    const std::int32_t line = pdf.LineAnnotA(100, 100, 200, 150, c.Given, Tarvoni::leNone, Tarvoni::leNone, kBlack,
                                             kBlack, 0, nullptr, nullptr, nullptr);
    const std::int32_t ink = pdf.InkAnnotA(points, 3, c.Given, kBlack, 0, nullptr, nullptr, nullptr);
    const std::int32_t polygon = pdf.PolygonAnnotA(points, 3, c.Given, kRed, kBlack, 0, nullptr, nullptr, nullptr);
    const std::int32_t polyline = pdf.PolyLineAnnotA(points, 3, c.Given, Tarvoni::leNone, Tarvoni::leNone, kRed,
                                                     kBlack, 0, nullptr, nullptr, nullptr);
    for (const std::int32_t h : {line, ink, polygon, polyline}) {
      ASSERT_GE(h, 0) << pdf.GetErrorMessage();
      EXPECT_FLOAT_EQ(Record(h).BorderWidth, c.Stored) << "annotation " << h << " given " << c.Given;
    }
  }
  Close();
}

// Squares and circles take any line width; one below 0 gives them no
// border, one above 12 is kept.
TEST_F(Creators, ShapesTakeAnyLineWidth) {
  const struct {
    double Given;
    float Stored;
  } cases[] = {{-2, 0}, {5, 5}, {20, 20}};
  for (const auto& c : cases) {
    for (const bool circle : {false, true}) {
      const std::int32_t h =
          pdf.CircleOrSquareAnnotA(circle, 50, 50, 30, 30, c.Given, kRed, kBlack, 0, nullptr, nullptr, nullptr);
      ASSERT_GE(h, 0) << pdf.GetErrorMessage();
      EXPECT_FLOAT_EQ(Record(h).BorderWidth, c.Stored) << "circle " << circle << " given " << c.Given;
    }
  }
  Close();
}

// An ink annotation needs a stroke of two points; a further stroke may be a
// single point, and none removes every stroke.
TEST_F(Creators, InkNeedsTwoPointsAndAFurtherStrokeOne) {
  const TFltPoint one[] = {{100, 100}};
  const TFltPoint two[] = {{100, 100}, {150, 120}};
  EXPECT_EQ(pdf.InkAnnotA(one, 1, 1, kBlack, 0, nullptr, nullptr, nullptr), kInvalidValue);
  const std::int32_t ink = pdf.InkAnnotA(two, 2, 1, kBlack, 0, nullptr, nullptr, nullptr);
  ASSERT_GE(ink, 0) << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.AddInkList(ink, one, 1), 0) << pdf.GetErrorMessage();
  EXPECT_EQ(Record(ink).InkListCount, 2u);
  // No points: the strokes are gone, with or without a point list.
  EXPECT_EQ(pdf.AddInkList(ink, nullptr, 0), 0) << pdf.GetErrorMessage();
  EXPECT_EQ(Record(ink).InkListCount, 0u);
  EXPECT_EQ(pdf.AddInkList(ink, two, 2), 0) << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.AddInkList(ink, two, 0), 0) << pdf.GetErrorMessage();
  const TFltPoint replaced[] = {{300, 400}, {350, 450}};
  EXPECT_EQ(pdf.AddInkList(ink, replaced, 2), 0) << pdf.GetErrorMessage();
  // The strokes are placed on the open page: without one there is none.
  ASSERT_EQ(pdf.EndPage(), 0);
  EXPECT_EQ(pdf.AddInkList(ink, two, 2), kNoOpenPage);
  EXPECT_EQ(pdf.AddInkList(ink, nullptr, 0), kNoOpenPage);
  ASSERT_EQ(pdf.EditPage(1), 0);
  Close();
  EXPECT_EQ(Keys("/InkList"), std::vector<std::string>{"[[300 400 350 450]]"});
}

// A stamp the 8-bit form makes is drawn in the stamp's device colour,
// which it cannot give while a stroke colour space of another kind is
// selected; the UTF-16 form does not ask.
TEST_F(Creators, StampAnsiNeedsADeviceStrokeColourSpace) {
  const std::int32_t icc = pdf.CreateICCBasedColorSpaceA("/usr/share/color/icc/sRGB.icc");
  ASSERT_GE(icc, 0) << pdf.GetErrorMessage();
  const std::int32_t spot = pdf.CreateSeparationCS("Plum", Tarvoni::esDeviceCMYK, -1, 0x00FF0000u);
  ASSERT_GE(spot, 0) << pdf.GetErrorMessage();
  for (const std::int32_t space : {icc, spot}) {
    ASSERT_EQ(pdf.SetExtStrokeColorSpace(space), 0) << pdf.GetErrorMessage();
    EXPECT_EQ(pdf.StampAnnotA(Tarvoni::rsApproved, 100, 600, 150, 40, nullptr, nullptr, nullptr), kBadColorSpace);
    EXPECT_GE(pdf.StampAnnotW(Tarvoni::rsApproved, 100, 500, 150, 40, nullptr, nullptr, nullptr), 0)
        << pdf.GetErrorMessage();
  }
  ASSERT_EQ(pdf.SetStrokeColorSpace(Tarvoni::esDeviceRGB), 0);
  EXPECT_GE(pdf.StampAnnotA(Tarvoni::rsApproved, 100, 400, 150, 40, nullptr, nullptr, nullptr), 0)
      << pdf.GetErrorMessage();
  Close();
  EXPECT_EQ(Keys("/Name").size(), 3u);
}

// Stamps of kinds past the named ones are kept, red like the alarming
// ones, without a name of their own; a user-defined stamp gets no colour.
TEST_F(Creators, StampsPastTheNamedKindsAreRed) {
  const std::int32_t kinds[] = {15, 20, Tarvoni::rsUserDefined, Tarvoni::rsApproved};
  for (const std::int32_t kind : kinds) {
    EXPECT_GE(pdf.StampAnnotA(kind, 100, 100 + 100 * (kind % 5), 150, 40, nullptr, nullptr, nullptr), 0)
        << kind << ": " << pdf.GetErrorMessage();
  }
  Close();
  const std::vector<std::string> want = {"/Stamp|-|[0.941 0.251 0.141]", "/Stamp|-|[0.941 0.251 0.141]",
                                         "/Stamp|-|-", "/Stamp|/Approved|[0.243 0.675 0.282]"};
  EXPECT_EQ(Keys("/Subtype /Name /C"), want);
}

// A line with an ending is an arrow by its intent: ending styles that are
// set take the intent away again when neither end is styled, and leave
// an intent the line was given otherwise. Styles past the named ones are
// stored as given (written as /None, drawn without an ending).
TEST_F(Creators, LinesWithEndingsAreArrows) {
  const auto line = [&](std::int32_t start, std::int32_t end, double y) {
    const std::int32_t h =
        pdf.LineAnnotA(100, y, 300, y, 1, start, end, kBlack, kBlack, 0, nullptr, nullptr, "caption");
    EXPECT_GE(h, 0) << pdf.GetErrorMessage();
    return h;
  };
  const std::int32_t arrow = line(Tarvoni::leOpenArrow, Tarvoni::leNone, 700);
  const std::int32_t plain = line(Tarvoni::leNone, Tarvoni::leNone, 650);
  const std::int32_t unstyled = line(Tarvoni::leNone, Tarvoni::leCircle, 600);
  const std::int32_t dimension = line(Tarvoni::leNone, Tarvoni::leCircle, 550);
  const std::int32_t unnamed = line(12, Tarvoni::leSquare, 500);
  EXPECT_EQ(pdf.SetAnnotLineEndStyle(unstyled, Tarvoni::leNone, Tarvoni::leNone), 0) << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.SetAnnotLineEndStyle(plain, Tarvoni::leNone, Tarvoni::leDiamond), 0) << pdf.GetErrorMessage();
  Tarvoni::TLineAnnotParms parms{};
  parms.StructSize = sizeof(parms);
  ASSERT_EQ(pdf.SetLineAnnotParms(dimension, -1, 0, &parms), 0) << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.SetAnnotLineEndStyle(dimension, Tarvoni::leNone, Tarvoni::leNone), 0) << pdf.GetErrorMessage();
  EXPECT_EQ(Record(unnamed).LE1, 12);
  EXPECT_EQ(pdf.SetAnnotLineEndStyle(unnamed, Tarvoni::leSquare, 40), 0) << pdf.GetErrorMessage();
  EXPECT_EQ(Record(unnamed).LE2, 40);
  const std::int32_t polyline = [&] {
    const TFltPoint points[] = {{100, 300}, {200, 350}, {300, 300}};
    return pdf.PolyLineAnnotA(points, 3, 1, 11, Tarvoni::leButt, kRed, kBlack, 0, nullptr, nullptr, nullptr);
  }();
  ASSERT_GE(polyline, 0) << pdf.GetErrorMessage();
  EXPECT_EQ(Record(polyline).LE1, 11);
  EXPECT_EQ(Record(arrow).LE1, Tarvoni::leOpenArrow);
  Close();
  const std::vector<std::string> want = {"/Line|/LineArrow|[/OpenArrow /None]", "/Line|/LineArrow|[/None /Diamond]",
                                         "/Line|-|-",
                                         "/Line|/LineDimension|-",
                                         "/Line|/LineArrow|[/Square /None]",
                                         "/PolyLine|-|[/None /Butt]"};
  EXPECT_EQ(Keys("/Subtype /IT /LE"), want);
  // Every reader draws the file (the unnamed endings as no ending).
  for (const auto& picture : rendered_page::RenderFirstPageInBoth(path)) {
    EXPECT_TRUE(rendered_page::InkOf(picture.second).Painted) << picture.first;
  }
}

// Line endings belong to lines and polylines: a polygon neither takes them
// when it is made nor later.
TEST_F(Creators, LineEndingsBelongToLinesAndPolylines) {
  const TFltPoint points[] = {{100, 100}, {200, 150}, {150, 200}};
  const std::int32_t polygon = pdf.PolygonOrPolyLineAnnotA(false, points, 3, 1, Tarvoni::leOpenArrow,
                                                            Tarvoni::leSquare, kRed, kBlack, 0, nullptr, nullptr,
                                                            nullptr);
  ASSERT_GE(polygon, 0) << pdf.GetErrorMessage();
  EXPECT_EQ(Record(polygon).LE1, Tarvoni::leNone);
  EXPECT_EQ(Record(polygon).LE2, Tarvoni::leNone);
  EXPECT_EQ(pdf.SetAnnotLineEndStyle(polygon, Tarvoni::leCircle, Tarvoni::leCircle), kInvalidHandle);
  const std::int32_t polyline = pdf.PolyLineAnnotA(points, 3, 1, Tarvoni::leNone, Tarvoni::leNone, kRed, kBlack, 0,
                                                   nullptr, nullptr, nullptr);
  ASSERT_GE(polyline, 0);
  EXPECT_EQ(pdf.SetAnnotLineEndStyle(polyline, Tarvoni::leCircle, Tarvoni::leSquare), 0);
  EXPECT_EQ(Record(polyline).LE1, Tarvoni::leCircle);
  EXPECT_EQ(Record(polyline).LE2, Tarvoni::leSquare);
  Close();
  EXPECT_EQ(Show("trailer/Root/Pages/Kids/1/Annots/1/LE").find("Arrow"), std::string::npos);
}

// Each kind opens its 180 x 120 pop-up at its own point: lines 10 to the
// right of the start point, ink 100 to the right of the first point,
// polygons 10 to the right of the first vertex; a square's beside its right
// edge with the top edges level.
TEST_F(Creators, PopupsStandWhereEachKindPutsThem) {
  const TFltPoint points[] = {{50, 300}, {120, 340}, {90, 380}};
  const std::int32_t line = pdf.LineAnnotA(100, 100, 200, 150, 1, Tarvoni::leNone, Tarvoni::leNone, kBlack, kBlack,
                                           0, nullptr, nullptr, nullptr);
  const std::int32_t ink = pdf.InkAnnotA(points, 3, 1, kBlack, 0, nullptr, nullptr, nullptr);
  const std::int32_t polygon = pdf.PolygonAnnotA(points, 3, 1, kRed, kBlack, 0, nullptr, nullptr, nullptr);
  const std::int32_t square =
      pdf.CircleOrSquareAnnotA(false, 100, 500, 80, 60, 1, kRed, kBlack, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(PopupBox(line), "110 100 290 220");
  EXPECT_EQ(PopupBox(ink), "150 300 330 420");
  EXPECT_EQ(PopupBox(polygon), "60 300 240 420");
  EXPECT_EQ(PopupBox(square), "200 440 380 560");
  Close();
}

// Pop-ups take none of the document's annotation flags, whichever kind
// they belong to; the file writes them without /F.
TEST_F(Creators, PopupsCarryNoFlags) {
  ASSERT_EQ(pdf.SetAnnotFlags(Tarvoni::afPrint | Tarvoni::afNoZoom), 0);
  const TFltPoint points[] = {{50, 300}, {120, 340}, {90, 380}};
  const std::int32_t handles[] = {
      pdf.LineAnnotA(100, 100, 200, 150, 1, Tarvoni::leNone, Tarvoni::leNone, kBlack, kBlack, 0, nullptr, nullptr,
                     nullptr),
      pdf.InkAnnotA(points, 3, 1, kBlack, 0, nullptr, nullptr, nullptr),
      pdf.PolygonAnnotA(points, 3, 1, kRed, kBlack, 0, nullptr, nullptr, nullptr),
      pdf.PolygonOrPolyLineAnnotA(true, points, 3, 1, Tarvoni::leNone, Tarvoni::leNone, kRed, kBlack, 0, nullptr,
                                  nullptr, nullptr),
      pdf.CircleOrSquareAnnotA(false, 100, 500, 80, 60, 1, kRed, kBlack, 0, nullptr, nullptr, nullptr),
      pdf.TextAnnotA(300, 600, 100, 100, nullptr, "note", 0, false),
  };
  for (const std::int32_t h : handles) {
    ASSERT_GE(h, 0) << pdf.GetErrorMessage();
    EXPECT_EQ(Record(h).AnnotFlags, static_cast<std::uint32_t>(Tarvoni::afPrint | Tarvoni::afNoZoom)) << h;
    EXPECT_EQ(Record(Record(h).PopUp).AnnotFlags, 0u) << h;
  }
  Close();
  EXPECT_EQ(RunTool("/usr/bin/python3 -c 'import pikepdf,sys; p=pikepdf.open(sys.argv[1]); "
                    "print(sorted(str(a.get(\"/F\")) for a in p.pages[0].Annots if a.Subtype == \"/Popup\"))' '" +
                    path + "'"),
            "['None', 'None', 'None', 'None', 'None', 'None']\n");
}

// Text markup has no border whatever the line width, and its colour is in
// the fill colour space.
TEST_F(Creators, TextMarkupHasNoBorderAndTakesTheFillColourSpace) {
  ASSERT_EQ(pdf.SetLineWidth(5), 0);
  ASSERT_EQ(pdf.SetFillColorSpace(Tarvoni::esDeviceCMYK), 0);
  const std::int32_t h = pdf.HighlightAnnotA(Tarvoni::atUnderline, 100, 500, 200, 20, 0xFF000000u, nullptr, nullptr,
                                             nullptr);
  ASSERT_GE(h, 0) << pdf.GetErrorMessage();
  EXPECT_FLOAT_EQ(Record(h).BorderWidth, 0);
  Close();
  const std::string color = Show("trailer/Root/Pages/Kids/1/Annots/1/C");
  EXPECT_NE(color.find("[ 1 0 0 0 ]"), std::string::npos) << color;
}

// Free text and text markup keep their colours in device spaces: with a
// spot colour space for filling they are refused.
TEST_F(Creators, FreeTextAndTextMarkupNeedADeviceFillColourSpace) {
  const std::int32_t spot = pdf.CreateSeparationCS("Plum", Tarvoni::esDeviceCMYK, -1, 0x00FF0000u);
  ASSERT_GE(spot, 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.SetExtFillColorSpace(spot), 0) << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.FreeTextAnnotA(100, 500, 200, 50, nullptr, "text", 0), kBadColorSpace);
  EXPECT_EQ(pdf.HighlightAnnotA(Tarvoni::atHighlight, 100, 400, 200, 20, kRed, nullptr, nullptr, nullptr),
            kBadColorSpace);
  ASSERT_EQ(pdf.SetFillColorSpace(Tarvoni::esDeviceRGB), 0);
  EXPECT_GE(pdf.FreeTextAnnotA(100, 500, 200, 50, nullptr, "text", 0), 0) << pdf.GetErrorMessage();
  EXPECT_GE(pdf.HighlightAnnotA(Tarvoni::atHighlight, 100, 400, 200, 20, kRed, nullptr, nullptr, nullptr), 0);
  Close();
}

// A line caption without a font of the document is drawn in Helvetica, but
// the line's /DA names no font it does not have.
TEST_F(Creators, ALineCaptionWithoutAFontNamesNoneInItsDefaultAppearance) {
  const std::int32_t h = pdf.LineAnnotA(100, 400, 400, 400, 1, Tarvoni::leNone, Tarvoni::leNone, kBlack, kBlack, 0,
                                        nullptr, nullptr, "caption");
  ASSERT_GE(h, 0);
  Tarvoni::TLineAnnotParms parms{};
  parms.StructSize = sizeof(parms);
  parms.Caption = 1;
  ASSERT_EQ(pdf.SetLineAnnotParms(h, -1, 0, &parms), 0) << pdf.GetErrorMessage();
  Close();
  const std::string da = Show("trailer/Root/Pages/Kids/1/Annots/1/DA");
  EXPECT_EQ(da.find("Helv"), std::string::npos) << da;
  EXPECT_EQ(da.find("Tf"), std::string::npos) << da;
}

// A caption size of a point or less becomes 9 in the line's /DA; larger
// sizes are kept.
TEST_F(Creators, LineCaptionSizesOfAPointOrLessBecomeNine) {
  const std::int32_t helvetica = pdf.SetFontA("Helvetica", 0, 10, false, 2);
  ASSERT_GE(helvetica, 0);
  const struct {
    double size;
    const char* want;
  } cases[] = {{0, " 9 Tf"}, {1, " 9 Tf"}, {1.5, " 1.5 Tf"}, {12, " 12 Tf"}};
  double y = 700;
  for (const auto& c : cases) {
    y -= 50;
    const std::int32_t h = pdf.LineAnnotA(100, y, 400, y, 1, Tarvoni::leNone, Tarvoni::leNone, kBlack, kBlack,
                                          0, nullptr, nullptr, "caption");
    ASSERT_GE(h, 0);
    Tarvoni::TLineAnnotParms parms{};
    parms.StructSize = sizeof(parms);
    parms.Caption = 1;
    ASSERT_EQ(pdf.SetLineAnnotParms(h, helvetica, c.size, &parms), 0) << pdf.GetErrorMessage();
  }
  Close();
  const std::vector<std::string> da = Keys("/DA");
  ASSERT_EQ(da.size(), std::size(cases));
  for (std::size_t i = 0; i < da.size(); ++i)
    EXPECT_NE(da[i].find(cases[i].want), std::string::npos) << cases[i].size << ": " << da[i];
}

// Quad points are given in the coordinates of the open page, like the
// creators' rectangles: on a top-down page they land where a highlight made
// at the same place lies. A link keeps each quadrilateral as p0 p1 p3 p2,
// text markup as given; no points remove them; kinds without quad points
// are refused, and so is a call without an open page.
TEST_F(Creators, QuadPointsArePlacedLikeTheCreatorsRectangles) {
  ASSERT_EQ(pdf.SetPageCoords(Tarvoni::pcTopDown), 0);
  const TFltPoint quad[] = {{100, 100}, {300, 100}, {100, 120}, {300, 120}};
  const std::int32_t highlight =
      pdf.HighlightAnnotA(Tarvoni::atHighlight, 100, 100, 200, 20, kRed, nullptr, nullptr, nullptr);
  const std::int32_t link = pdf.WebLinkA(100, 200, 200, 20, "https://example.com/");
  const std::int32_t emptied = pdf.WebLinkA(100, 300, 200, 20, "https://example.com/");
  const std::int32_t square =
      pdf.CircleOrSquareAnnotA(false, 100, 400, 80, 60, 1, kRed, kBlack, 0, nullptr, nullptr, nullptr);
  for (const std::int32_t h : {highlight, link, emptied, square}) ASSERT_GE(h, 0) << pdf.GetErrorMessage();
  const struct {
    const char* What;
    std::int32_t Got, Want;
  } cases[] = {
      {"highlight", pdf.SetAnnotQuadPoints(highlight, quad, 4), 0},
      {"link", pdf.SetAnnotQuadPoints(link, quad, 4), 0},
      {"link given points", pdf.SetAnnotQuadPoints(emptied, quad, 4), 0},
      {"no points", pdf.SetAnnotQuadPoints(emptied, nullptr, 0), 0},
      {"two points", pdf.SetAnnotQuadPoints(highlight, quad, 2), kInvalidValue},
      {"square", pdf.SetAnnotQuadPoints(square, quad, 4), kInvalidHandle},
      {"handle past the end", pdf.SetAnnotQuadPoints(1000, quad, 4), kInvalidHandle},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Got, c.Want) << c.What;
  ASSERT_EQ(pdf.EndPage(), 0);
  EXPECT_EQ(pdf.SetAnnotQuadPoints(highlight, quad, 4), kNoOpenPage);
  ASSERT_EQ(pdf.EditPage(1), 0);
  Close();
  const std::vector<std::string> want = {"/Highlight|[100 742 300 742 100 722 300 722]",
                                         "/Link|[100 742 300 742 300 722 100 722]", "/Link|-", "/Square|-"};
  EXPECT_EQ(Keys("/Subtype /QuadPoints"), want);
}

// Quad points set on an imported link or redaction replace the ones it came
// with: the file names the key once, with the new points.
TEST_F(Creators, QuadPointsReplaceThoseOfImportedAnnotations) {
  const std::string source = TmpPath(PerTest("quads_source.pdf"));
  WriteFile(source, ReaderTest::MakePdf({
                        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R 5 0 R] >>"},
                        {4, "<< /Type /Annot /Subtype /Link /Rect [10 10 60 30] /Border [0 0 0] "
                            "/A << /S /URI /URI (http://a/) >> /QuadPoints [10 30 60 30 10 10 60 10] >>"},
                        {5, "<< /Type /Annot /Subtype /Redact /Rect [10 100 60 120] "
                            "/QuadPoints [10 120 60 120 10 100 60 100] >>"},
                    }));
  // Every page object, links included, comes with the page.
  pdf.SetImportFlags(0x8FFFFFFEu | 0x40000000u);
  ASSERT_EQ(pdf.OpenImportFileA(source.c_str(), 0, ""), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.ImportPageEx(1, 1.0, 1.0), 0) << pdf.GetErrorMessage();
  pdf.CloseImportFile();
  ASSERT_EQ(pdf.GetAnnotCount(), 2);
  const TFltPoint quad[] = {{20, 50}, {90, 50}, {20, 40}, {90, 40}};
  for (const std::int32_t h : {0, 1}) EXPECT_EQ(pdf.SetAnnotQuadPoints(h, quad, 4), 0) << h;
  Close();
  const std::vector<std::string> want = {"/Link|[20 50 90 50 90 40 20 40]", "/Redact|[20 50 90 50 20 40 90 40]"};
  EXPECT_EQ(Keys("/Subtype /QuadPoints"), want);
}

// A link's border takes the current stroke colour, which must be a device
// colour: with a spot colour selected, web and file links are refused
// always, links to pages and named destinations only while their border
// has a width. A link to page 0 is refused for that first.
TEST_F(Creators, LinksNeedADeviceStrokeColourSpace) {
  ASSERT_EQ(pdf.CreateNamedDestA("chapter", 1, Tarvoni::dtFit, 0, 0, 0, 0), 0) << pdf.GetErrorMessage();
  const std::int32_t spot = pdf.CreateSeparationCS("Plum", Tarvoni::esDeviceCMYK, -1, 0x00FF0000u);
  ASSERT_GE(spot, 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.SetExtStrokeColorSpace(spot), 0) << pdf.GetErrorMessage();
  const auto creators = [&](double width) {
    EXPECT_EQ(pdf.SetLineWidth(width), 0);
    const std::uint16_t url16[] = {'h', 't', 't', 'p', ':', '/', '/', 'a', '/', 0};
    const std::uint16_t name16[] = {'c', 'h', 'a', 'p', 't', 'e', 'r', 0};
    return std::vector<std::int32_t>{
        pdf.WebLinkA(100, 700, 100, 20, "http://a/"),
        pdf.WebLinkW(100, 670, 100, 20, url16),
        pdf.FileLinkA(100, 640, 100, 20, "a.pdf"),
        pdf.FileLinkW(100, 610, 100, 20, name16),
        pdf.PageLink(100, 580, 100, 20, 1),
        pdf.PageLinkEx(100, 550, 100, 20, Tarvoni::dtFit, 1, 0, 0, 0, 0),
        pdf.PageLink2(100, 520, 100, 20, 0),
        pdf.PageLink3A(100, 490, 100, 20, "chapter"),
        pdf.PageLink3W(100, 460, 100, 20, name16),
    };
  };
  EXPECT_EQ(creators(1), std::vector<std::int32_t>(9, kBadColorSpace));
  EXPECT_EQ(pdf.PageLink(100, 430, 100, 20, 0), static_cast<std::int32_t>(0xBFFFFF44u));
  EXPECT_EQ(pdf.GetAnnotCount(), 0);
  const std::vector<std::int32_t> borderless = creators(0);
  for (std::size_t i = 0; i < borderless.size(); ++i)
    EXPECT_EQ(borderless[i] >= 0, i >= 4) << "creator " << i << ": " << borderless[i];
  ASSERT_EQ(pdf.SetStrokeColorSpace(Tarvoni::esDeviceRGB), 0);
  ASSERT_EQ(pdf.SetStrokeColor(kRed), 0);
  ASSERT_EQ(pdf.SetLineWidth(1), 0);
  EXPECT_GE(pdf.WebLinkA(100, 400, 100, 20, "http://a/"), 0) << pdf.GetErrorMessage();
  Close();
  EXPECT_EQ(Keys("/C").back(), "[1 0 0]");
}

// PageLink names itself in its error reports, not the operation it shares
// its work with.
TEST_F(Creators, PageLinkReportsUnderItsOwnName) {
  pdf.SetErrorMode(static_cast<std::int32_t>(Tarvoni::emUseErrLog));
  EXPECT_EQ(pdf.PageLink(100, 430, 100, 20, 0), static_cast<std::int32_t>(0xBFFFFF44u));
  ASSERT_EQ(pdf.GetErrLogMessageCount(), 1);
  Tarvoni::TErrLogRecord record{};
  record.StructSize = sizeof(record);
  ASSERT_EQ(pdf.GetErrLogMessage(0, &record), 0);
  EXPECT_STREQ(record.Message, "PageLink: Page does not exist!");
  Close();
}

// A web link stores any address, an empty one too, as 8-bit text: the
// UTF-16 form gives each character its code page byte, "?" where there is
// none.
TEST_F(Creators, WebLinksStoreAnyAddressAsEightBitText) {
  const std::uint16_t wide[] = {'h', 't', 't', 'p', ':', '/', '/', 'x', '/', 0x20AC, 0x4E2D, 0xE9, 0};
  EXPECT_GE(pdf.WebLinkA(100, 700, 100, 20, ""), 0) << pdf.GetErrorMessage();
  EXPECT_GE(pdf.WebLinkA(100, 650, 100, 20, nullptr), 0) << pdf.GetErrorMessage();
  EXPECT_GE(pdf.WebLinkW(100, 600, 100, 20, wide), 0) << pdf.GetErrorMessage();
  Close();
  EXPECT_EQ(RunTool("/usr/bin/python3 -c 'import pikepdf,sys; p=pikepdf.open(sys.argv[1]); "
                    "print([bytes(a.A.URI).hex() for a in p.pages[0].Annots])' '" + path + "'"),
            "['', '', '687474703a2f2f782f803fe9']\n");
}

// A link to a file may name no file: its launch action then names an empty
// file, in both text forms.
TEST_F(Creators, FileLinksMayNameNoFile) {
  const std::uint16_t empty16[] = {0};
  EXPECT_GE(pdf.FileLinkA(100, 700, 100, 20, ""), 0) << pdf.GetErrorMessage();
  EXPECT_GE(pdf.FileLinkW(100, 650, 100, 20, empty16), 0) << pdf.GetErrorMessage();
  EXPECT_GE(pdf.FileLinkA(100, 600, 100, 20, nullptr), 0) << pdf.GetErrorMessage();
  Close();
  // The launch action's file specification, its /F empty.
  const std::string action = "/Link|<</F <</F  /Type /Filespec>> /NewWindow 1 /S /Launch>>";
  EXPECT_EQ(Keys("/Subtype /A"), std::vector<std::string>(3, action));
}

// A link is written with the document's border style as /BS; a dash
// pattern gives it the dash array, and the dashed style with it.
TEST_F(Creators, LinksCarryTheBorderStyle) {
  const struct {
    std::int32_t Style;
    const char* Dash;
    const char* Want;
  } cases[] = {
      {Tarvoni::bsSolid, nullptr, "-|-"},
      {Tarvoni::bsUnderline, nullptr, "<</S /U /W 1>>|-"},
      {Tarvoni::bsBevelled, nullptr, "<</S /B /W 1>>|-"},
      {Tarvoni::bsInset, nullptr, "<</S /I /W 1>>|-"},
      {Tarvoni::bsDashed, nullptr, "<</D [3] /S /D /W 1>>|-"},
      {Tarvoni::bsUnderline, "2 1", "<</D [2 1] /S /D /W 1>>|-"},
  };
  double y = 700;
  for (const auto& c : cases) {
    ASSERT_EQ(pdf.SetBorderStyle(c.Style), 0);
    ASSERT_EQ(pdf.SetLineDashPattern(c.Dash, 0), 0) << pdf.GetErrorMessage();
    ASSERT_GE(pdf.WebLinkA(100, y -= 40, 100, 20, "http://a/"), 0) << pdf.GetErrorMessage();
  }
  Close();
  std::vector<std::string> want;
  for (const auto& c : cases) want.push_back(c.Want);
  EXPECT_EQ(Keys("/BS /Border"), want);
}

// SetFieldOrientation turns a caret given by its annotation handle: its
// rectangle turns about its lower left corner and its appearance turns with
// it. Other annotations are refused.
TEST_F(Creators, CaretsTurnThroughTheirAnnotationHandle) {
  const std::int32_t caret = pdf.CaretAnnotA(100, 500, 40, 20, kRed, 0, nullptr, nullptr, nullptr);
  const std::int32_t note = pdf.TextAnnotA(300, 500, 100, 80, nullptr, "note", Tarvoni::aiNote, false);
  const struct {
    std::int32_t Handle;
    std::int32_t Want;
  } cases[] = {
      {Tarvoni::PDF_ANNOT_INDEX | caret, 0},
      {Tarvoni::PDF_ANNOT_INDEX | note, kInvalidHandle},
      {Tarvoni::PDF_ANNOT_INDEX | pdf.GetAnnotCount(), kInvalidHandle},
  };
  for (const auto& c : cases) EXPECT_EQ(pdf.SetFieldOrientation(c.Handle, 90), c.Want) << c.Handle;
  Close();
  EXPECT_EQ(Keys("/Subtype /Rect"), (std::vector<std::string>{"/Caret|[80 500 100 540]", "/Text|[300 500 324 524]"}));
  const std::string matrix = RunTool("/usr/bin/python3 -c \"import pikepdf, sys; pdf = pikepdf.open(sys.argv[1]); "
                                     "print([float(v) for v in pdf.pages[0].Annots[0].AP.N.Matrix])\" '" + path + "'");
  EXPECT_EQ(matrix, "[0.0, 1.0, -1.0, 0.0, 20.0, 0.0]\n");
}

// A dashed border of width 2 is a /BS dictionary where the kind's
// dictionary defines one (squares, lines, ink, free text), and the
// /Border array of the common entries for every other kind.
TEST_F(Creators, BorderStyleDictionariesOnlyWhereTheKindDefinesThem) {
  const TFltPoint ink[] = {{300, 100}, {350, 150}};
  const std::int32_t handles[] = {
      pdf.StampAnnotA(Tarvoni::rsDraft, 50, 700, 150, 40, nullptr, nullptr, nullptr),
      pdf.TextAnnotA(50, 600, 100, 50, nullptr, "note", Tarvoni::aiNote, false),
      pdf.HighlightAnnotA(Tarvoni::atUnderline, 50, 500, 100, 20, kRed, nullptr, nullptr, nullptr),
      pdf.CaretAnnotA(50, 400, 20, 20, kRed, 0, nullptr, nullptr, nullptr),
      pdf.CircleOrSquareAnnotA(false, 300, 400, 50, 50, 1, kRed, kBlack, 0, nullptr, nullptr, nullptr),
      pdf.InkAnnotA(ink, 2, 1, kRed, 0, nullptr, nullptr, nullptr),
  };
  for (const std::int32_t h : handles) {
    ASSERT_GE(h, 0) << pdf.GetErrorMessage();
    ASSERT_EQ(pdf.SetAnnotBorderWidth(h, 2), 0);
    ASSERT_EQ(pdf.SetAnnotBorderStyle(h, Tarvoni::bsDashed), 0);
  }
  Close();
  const std::vector<std::string> want = {"-|[0 0 2]", "-|[0 0 2]", "-|[0 0 2]", "-|[0 0 2]",
                                         "<</D [6] /S /D /W 2>>|-", "<</D [6] /S /D /W 2>>|-"};
  EXPECT_EQ(Keys("/BS /Border"), want);
}

}  // namespace annotation_creators_test

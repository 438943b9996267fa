// What annotations write and draw beyond their common keys: rich text kept
// as 8-bit text, the output's date on markup annotations and trap networks
// without one, the actions a kind takes, default-appearance colours and
// spacing, link rectangles round stroked quadrilaterals, carets drawn with
// the difference blend, cloudy squares as chains of circles, and square
// opacity with text knockout.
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
#include "tarvoni/api/navigation_errors.h"
#include "tarvoni/api/pdf_annotation_types.h"
#include "tarvoni/forms/pdf_field_appearance.h"
#include "tarvoni/reader/reader_test_support.h"

namespace annotation_written_forms_test {

using namespace engineobj_test;
using annot_json::PerTest;
using Tarvoni::CPDF;
using Tarvoni::TFltPoint;

namespace {

constexpr std::uint32_t kNoColor = 0xFFFFFFF1u;
const std::uint16_t* W(const char16_t* text) { return reinterpret_cast<const std::uint16_t*>(text); }

class WrittenForms : public ::testing::Test {
 protected:
  void SetUp() override {
    path = TmpPath(PerTest("written.pdf"));
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    pdf.SetCompressionLevel(0);
    ASSERT_EQ(pdf.Append(), 0);
  }
  void Close() {
    ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
    ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
    std::string out;
    EXPECT_TRUE(QpdfCheck(path, &out)) << out;
  }
  // The keys of each annotation of the page but pop-ups as pikepdf reads
  // them, one line each ("-" for a key it lacks).
  std::vector<std::string> Keys(const std::string& keys) {
    std::istringstream lines(RunTool("/usr/bin/python3 '" TARVONI_TESTS_DIR
                                     "/tarvoni/annotations/annot_keys.py' '" + path + "' " + keys));
    std::vector<std::string> out;
    for (std::string line; std::getline(lines, line);) out.push_back(line);
    return out;
  }
  // The normal appearance of annotation `index` (pop-ups counted), its
  // content on one line, then each of its ExtGStates' keys.
  std::string Appearance(int index) {
    return RunTool("/usr/bin/python3 -c \"import pikepdf, sys\n"
                   "pdf = pikepdf.open(sys.argv[1]); ap = pdf.pages[0].Annots[int(sys.argv[2])].AP.N\n"
                   "print(' '.join(ap.read_bytes().decode('latin-1').split()))\n"
                   "gs = ap.get('/Resources', {}).get('/ExtGState', {})\n"
                   "for k in gs.keys(): print(sorted((key, str(v)) for key, v in gs[k].items()))\" '" +
                   path + "' " + std::to_string(index));
  }

  CPDF pdf;
  std::string path;
};

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

} // namespace

// Rich text and the default style are 8-bit text: characters outside the
// 8-bit table become "?", from UTF-16 text as from 8-bit text.
TEST_F(WrittenForms, RichTextAndStyleAreEightBitText) {
  const std::int32_t note = pdf.TextAnnotA(100, 100, 30, 30, "Ann", "note", Tarvoni::aiComment, false);
  ASSERT_GE(note, 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.SetAnnotStringW(note, Tarvoni::asRichText, W(u"<p>A\u4E2DB</p>")), 0) << pdf.GetErrorMessage();
  const std::int32_t free = pdf.FreeTextAnnotA(50, 300, 100, 40, "Au", "free", 0);
  ASSERT_GE(free, 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.SetAnnotStringW(free, Tarvoni::asRichStyle, W(u"font: 12pt \u4E2D")), 0) << pdf.GetErrorMessage();
  Close();
  EXPECT_EQ(Keys("/Subtype /RC /DS"), (std::vector<std::string>{"/Text|<p>A?B</p>|-", "/FreeText|-|font: 12pt ?"}));
}

// A markup annotation without a modification date of its own, and a trap
// network without its own /LastModified, carry the date of the output (the
// Info dictionary's /ModDate); a link, which is no markup, none.
TEST_F(WrittenForms, UndatedAnnotationsTakeTheOutputsDate) {
  const std::string source = TmpPath(PerTest("trapnet.pdf"));
  WriteFile(source, ReaderTest::MakePdf({
                        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R] >>"},
                        {4, "<< /Type /Annot /Subtype /TrapNet /Rect [0 0 200 200] /F 4 /AP << /N 5 0 R >> >>"},
                        {5, "<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Length 0 >>\nstream\n\nendstream"},
                    }));
  pdf.SetImportFlags(0x8FFFFFFEu | 0x40000000u);
  ASSERT_EQ(pdf.OpenImportFileA(source.c_str(), 0, ""), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.ImportPageEx(1, 1.0, 1.0), 0) << pdf.GetErrorMessage();
  pdf.CloseImportFile();
  ASSERT_GE(pdf.TextAnnotA(50, 700, 20, 20, "Au", "undated", Tarvoni::aiNote, false), 0) << pdf.GetErrorMessage();
  ASSERT_GE(pdf.WebLinkA(10, 50, 50, 20, "https://example.com/"), 0) << pdf.GetErrorMessage();
  Close();
  const std::string date =
      RunTool("/usr/bin/python3 -c \"import pikepdf, sys; print(pikepdf.open(sys.argv[1]).docinfo.ModDate)\" '" + path +
              "'");
  ASSERT_GT(date.size(), 3u) << date;
  const std::string d = date.substr(0, date.size() - 1);
  EXPECT_EQ(Keys("/Subtype /M /LastModified"),
            (std::vector<std::string>{"/TrapNet|-|" + d, "/Text|" + d + "|-", "/Link|-|-"}));
}

// A kind that takes no actions refuses a click action as a bad object; a
// link takes it.
TEST_F(WrittenForms, TextAnnotationsTakeNoActions) {
  const std::int32_t note = pdf.TextAnnotA(50, 700, 20, 20, "Au", "note", Tarvoni::aiNote, false);
  const std::int32_t link = pdf.WebLinkA(10, 50, 50, 20, "https://example.com/");
  const std::int32_t action = pdf.CreateURIAction("https://example.com/a");
  ASSERT_GE(action, 0) << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.AddActionToObj(Tarvoni::otPageLinkObj, Tarvoni::oeOnMouseUp, action, note),
            static_cast<std::int32_t>(0xF7FFFF14u));
  EXPECT_NE(std::string(pdf.GetErrorMessage()).find("Invalid object handle!"), std::string::npos)
      << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.AddActionToObj(Tarvoni::otPageLinkObj, Tarvoni::oeOnMouseUp, action, link), 0)
      << pdf.GetErrorMessage();
  Close();
}

// Black and white of a default appearance are written with the gray
// operator in RGB and CMYK; other colours keep their space. Spacing is
// written only when positive, after the font, with the colour last.
TEST_F(WrittenForms, DefaultAppearanceColoursAndSpacing) {
  const struct {
    std::int32_t Space;
    std::uint32_t Value;
    const char* Colour;
  } cases[] = {{0, 0xFFFFFF, "1 g"}, {0, 0, "0 g"}, {1, 0xFF, "0 g"}, {1, 0, "1 g"}, {0, 0x0000FF, "1 0 0 rg"},
               {1, 0xFF000000u, "1 0 0 0 k"}, {2, 0x80, "0.502 g"}};
  std::vector<std::string> want;
  for (const auto& c : cases) {
    const std::int32_t h = pdf.FreeTextAnnotA(50, 100, 100, 40, "Au", "free", 0);
    ASSERT_GE(h, 0) << pdf.GetErrorMessage();
    ASSERT_EQ(pdf.SetAnnotColor(h, Tarvoni::fcBorderColor, c.Space, c.Value), 0) << pdf.GetErrorMessage();
    want.push_back(std::string("/Helv 0 Tf ") + c.Colour);
  }
  Close();
  EXPECT_EQ(Keys("/DA"), want);

  Tarvoni::CPDFDefaultAppearance da;
  da.FontName = "Helv";
  da.TextColor = Tarvoni::TAnnotColor{0x80, 2};
  da.CharSpacing = -1;
  da.WordSpacing = 2;
  da.TextScaling = 90;
  EXPECT_EQ(da.Text(), "/Helv 0 Tf 90 Tz 2 Tw 0.502 g");
  da.CharSpacing = 1;
  da.WordSpacing = -2;
  EXPECT_EQ(da.Text(), "/Helv 0 Tf 1 Tc 90 Tz 0.502 g");
}

// A link with quadrilaterals (given as quad points are: the upper edge, then
// the lower one) is written with the box of their outlines
// stroked with its border width and miter joins: a slanted quadrilateral
// reaches out by the miters at its sharp corners.
TEST_F(WrittenForms, LinkRectanglesHoldTheirStrokedQuadrilaterals) {
  const struct {
    TFltPoint Quad[4];
    double Width;
    const char* Rect;
  } cases[] = {
      {{{100, 300}, {200, 300}, {150, 350}, {250, 350}}, 10, "[87.929 295 262.071 355]"},
      {{{100, 100}, {200, 100}, {100, 120}, {200, 120}}, 0, "[99.95 99.95 200.05 120.05]"},
      {{{300, 100}, {400, 100}, {300, 120}, {400, 120}}, 4, "[298 98 402 122]"},
  };
  for (const auto& c : cases) {
    const std::int32_t h = pdf.WebLinkA(10, 50, 5, 5, "https://example.com/");
    ASSERT_GE(h, 0) << pdf.GetErrorMessage();
    ASSERT_EQ(pdf.SetAnnotBorderWidth(h, c.Width), 0) << pdf.GetErrorMessage();
    ASSERT_EQ(pdf.SetAnnotQuadPoints(h, c.Quad, 4), 0) << pdf.GetErrorMessage();
  }
  Close();
  std::vector<std::string> want;
  for (const auto& c : cases) want.push_back(c.Rect);
  EXPECT_EQ(Keys("/Rect"), want);
}

// A caret is two curves from its base up to its tip, closed along the base,
// filled and stroked with the difference blend in the complement of its
// colour (in CMYK in its colour itself), so that on white it shows in its
// colour: red stays red (MuPDF blends annotations; poppler draws them
// without their blend mode).
TEST_F(WrittenForms, CaretsDrawWithTheDifferenceBlend) {
  ASSERT_GE(pdf.CaretAnnotA(100, 400, 40, 24, 0x0000FF, 0, "Au", nullptr, nullptr), 0) << pdf.GetErrorMessage();
  ASSERT_GE(pdf.CaretAnnotA(200, 400, 40, 24, 0x00FF0000u, 1, "Au", nullptr, nullptr), 0) << pdf.GetErrorMessage();
  Close();
  const std::string rgb = Appearance(0), cmyk = Appearance(2);
  EXPECT_NE(rgb.find("0 1 1 rg 0 1 1 RG 0 J 2 j 2 w 0 1 m 20 1 20 12 20 24 c 20 12 20 1 40 1 c b"),
            std::string::npos)
      << rgb;
  EXPECT_NE(rgb.find("('/BM', '/Difference')"), std::string::npos) << rgb;
  EXPECT_NE(cmyk.find("0 1 0 0 k 0 1 0 0 K"), std::string::npos) << cmyk;
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(raster.width, 0) << tool;
    if (tool != "mutool") continue;
    const rendered_page::Rgb tip = raster.At(120, 415);
    EXPECT_GT(tip.r, 200) << tool;
    EXPECT_LT(tip.g + tip.b, 100) << tool;
  }
}

// A cloudy square is a chain of circles of the cloud's size centred 0.833
// sizes apart along the rectangle: with an interior colour one path begun
// with one move-to, filled and stroked; without, one arc per circle, each
// begun with its own move-to, stroked.
TEST_F(WrittenForms, CloudySquaresAreChainsOfCircles) {
  for (const std::uint32_t fill : {0x00FF00u, kNoColor}) {
    const std::int32_t h =
        pdf.CircleOrSquareAnnotA(false, 100, fill == kNoColor ? 100 : 300, 100, 50, 1, fill, 0x0000FF, 0, "Au", "s", "c");
    ASSERT_GE(h, 0) << pdf.GetErrorMessage();
    ASSERT_EQ(pdf.SetAnnotBorderEffect(h, Tarvoni::beCloudy1), 0) << pdf.GetErrorMessage();
  }
  Close();
  EXPECT_EQ(Keys("/Rect /RD"),
            (std::vector<std::string>{"[95 295 205 355]|[5 5 5 5]", "[95 95 205 155]|[5 5 5 5]"}));
  const std::string filled = Appearance(0), arcs = Appearance(2);
  EXPECT_EQ(Count(filled, " m "), 1u) << filled;
  EXPECT_NE(filled.find(" b"), std::string::npos) << filled;
  // The corners (100.5, 100.5) to (199.5, 149.5): edges of 49 and 99
  // points hold 1 + floor(length / 7.497) circles: 7 and 14 of them.
  EXPECT_EQ(Count(arcs, " m "), 2u * 7 + 2u * 14) << arcs;
  EXPECT_NE(arcs.find(" S"), std::string::npos) << arcs;
  EXPECT_EQ(arcs.find(" re "), std::string::npos) << arcs;
  // The circles reach 4.5 points out of the corners' rectangle: below the
  // seventh circle from the corner (199.5, 100.5), centred at x 147.02, the
  // stroke runs through y 96.
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(raster.width, 0) << tool;
    const rendered_page::Rgb out = raster.At(147.5, 96.5), beyond = raster.At(147.5, 94.5);
    EXPECT_LT(out.r + out.g, 400) << tool;
    EXPECT_GT(beyond.r + beyond.g + beyond.b, 700) << tool;
  }
}

// A translucent square or circle knocks its text out, as a group of its own.
TEST_F(WrittenForms, TranslucentSquaresKnockOutText) {
  const std::int32_t h = pdf.CircleOrSquareAnnotA(false, 100, 100, 100, 50, 1, 0xFF00, 0xFF, 0, "Au", "s", "c");
  ASSERT_GE(h, 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.SetAnnotOpacity(h, 0.4), 0) << pdf.GetErrorMessage();
  Close();
  const std::string square = Appearance(0);
  EXPECT_NE(square.find("('/CA', '0.4')"), std::string::npos) << square;
  EXPECT_NE(square.find("('/ca', '0.4')"), std::string::npos) << square;
  EXPECT_NE(square.find("('/TK', 'True')"), std::string::npos) << square;
  EXPECT_NE(square.find(" b"), std::string::npos) << square;
}

// A translucent line, polygon or polyline knocks out as squares do; a
// line's caption is written first and its strokes over it.
// The caption drawn first leaves the line's opacity to its strokes and
// endings: a black line at half opacity shows mid grey, a green arrow a
// light green.
TEST_F(WrittenForms, ACaptionedTranslucentLineStaysTranslucent) {
  const std::int32_t line = pdf.LineAnnotA(100, 100, 300, 100, 4, Tarvoni::leNone, Tarvoni::leClosedArrow, 0x00FF00,
                                           0, 0, nullptr, nullptr, "Cap");
  ASSERT_GE(line, 0) << pdf.GetErrorMessage();
  Tarvoni::TLineAnnotParms parms{};
  parms.StructSize = sizeof(parms);
  parms.Caption = 1;
  parms.CaptionPos = 1;
  ASSERT_EQ(pdf.SetLineAnnotParms(line, -1, 0, &parms), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.SetAnnotOpacity(line, 0.5), 0) << pdf.GetErrorMessage();
  Close();
  const std::string look = Appearance(0);
  EXPECT_EQ(Count(look, " gs"), 1u) << look;
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(raster.width, 0) << tool;
    const rendered_page::Rgb stroke = raster.At(150.5, 100.5);
    EXPECT_TRUE(rendered_page::Near(stroke, {128, 128, 128}, 12)) << tool << rendered_page::Str(stroke);
  }
}

TEST_F(WrittenForms, TranslucentLinesKnockOutAndTheirCaptionComesFirst) {
  const std::int32_t line = pdf.LineAnnotA(100, 100, 200, 100, 1, Tarvoni::leNone, Tarvoni::leClosedArrow,
                                           Tarvoni::kAnnotNoColor, 0xFF, 0, nullptr, nullptr, "Cap");
  ASSERT_GE(line, 0) << pdf.GetErrorMessage();
  Tarvoni::TLineAnnotParms parms{};
  parms.StructSize = sizeof(parms);
  parms.Caption = 1;
  parms.CaptionPos = 1;
  ASSERT_EQ(pdf.SetLineAnnotParms(line, -1, 0, &parms), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.SetAnnotOpacity(line, 0.5), 0) << pdf.GetErrorMessage();
  const Tarvoni::TFltPoint points[] = {{300, 100}, {400, 100}, {350, 180}};
  for (const bool polyLine : {false, true}) {
    const std::int32_t h = pdf.PolygonOrPolyLineAnnotA(polyLine, points, 3, 1, 0, 0, Tarvoni::kAnnotNoColor, 0xFF, 0,
                                                       nullptr, nullptr, nullptr);
    ASSERT_GE(h, 0) << pdf.GetErrorMessage();
    ASSERT_EQ(pdf.SetAnnotOpacity(h, 0.5), 0) << pdf.GetErrorMessage();
  }
  Close();
  // Pop-ups stand between the annotations in the page's list.
  const std::string kinds = RunTool("/usr/bin/python3 -c \"import pikepdf, sys\n"
                                    "pdf = pikepdf.open(sys.argv[1])\n"
                                    "print(' '.join(str(a.Subtype) for a in pdf.pages[0].Annots))\" '" + path + "'");
  std::istringstream words(kinds);
  std::vector<int> shapes;
  int index = 0;
  for (std::string kind; words >> kind; ++index)
    if (kind != "/Popup") shapes.push_back(index);
  ASSERT_EQ(shapes.size(), 3u) << kinds;
  for (const int i : shapes) {
    const std::string look = Appearance(i);
    EXPECT_NE(look.find("('/CA', '0.5')"), std::string::npos) << i << look;
    EXPECT_NE(look.find("('/TK', 'True')"), std::string::npos) << i << look;
  }
  const std::string look = Appearance(shapes[0]);
  const std::size_t text = look.find(" BT "), path = look.find(" m ");
  ASSERT_NE(text, std::string::npos) << look;
  ASSERT_NE(path, std::string::npos) << look;
  EXPECT_LT(text, path) << look;
  EXPECT_NE(look.find("(Cap)"), std::string::npos) << look;
}

// Free text and polygons draw their clouds as squares do: a free text
// without background along its frame as separate stroked arcs, a polygon
// with an interior colour as one path, filled and stroked, its arcs
// outside whichever way its points run.
TEST_F(WrittenForms, CloudyFreeTextAndPolygonsAreChainsOfCircles) {
  const std::int32_t free = pdf.FreeTextAnnotA(100, 500, 100, 50, "Au", "cloud", 0);
  ASSERT_GE(free, 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.SetAnnotBorderEffect(free, Tarvoni::beCloudy1), 0) << pdf.GetErrorMessage();
  // Counter-clockwise: the arcs still bulge outwards.
  const TFltPoint triangle[] = {{300, 100}, {400, 100}, {350, 190}};
  const std::int32_t polygon =
      pdf.PolygonOrPolyLineAnnotA(false, triangle, 3, 1, 0, 0, 0x00FF00, 0xFF0000, 0, nullptr, nullptr, nullptr);
  ASSERT_GE(polygon, 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.SetAnnotBorderEffect(polygon, Tarvoni::beCloudy1), 0) << pdf.GetErrorMessage();
  Close();
  const std::string frame = Appearance(0), cloud = Appearance(1);
  // The frame's corners lie 5.5 in from the grown rectangle: (100.5, 500.5)
  // to (199.5, 549.5), edges of 49 and 99 points with 7 and 14 circles.
  EXPECT_EQ(Count(frame, " m "), 2u * 7 + 2u * 14) << frame;
  EXPECT_NE(frame.find(" S"), std::string::npos) << frame;
  EXPECT_EQ(Count(cloud, " m "), 1u) << cloud;
  EXPECT_NE(cloud.find(" b"), std::string::npos) << cloud;
  // Outside the triangle's lower edge the circles reach 4.5 points down.
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(raster.width, 0) << tool;
    int inked = 0;
    for (int x = 310; x < 390; ++x) inked += raster.At(x + 0.5, 96.5).b > 150 && raster.At(x + 0.5, 96.5).r < 150;
    EXPECT_GT(inked, 5) << tool;
    EXPECT_GT(raster.At(350.5, 93.5).r, 200) << tool;
  }
}

} // namespace annotation_written_forms_test

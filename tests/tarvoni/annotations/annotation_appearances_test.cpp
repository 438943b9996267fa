// Appearances drawn as the caller set them up, checked in the pixels that
// pdftoppm and mutool draw: free text in the current font, word-wrapped
// inside its frame; cloudy frames of arcs; line captions in the chosen
// font; ink strokes smoothed into curves; stamps drawn with outline glyphs;
// the paragraph icons; rich media with a visible poster; shading patterns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "annot_json.h"
#include "font_files.h"
#include "rendered_page.h"
#include "tarvoni/annotations/appearance/pdf_appearance_paths.h"
#include "tarvoni/annotations/appearance/pdf_line_geometry.h"
#include "tarvoni/annotations/appearance/pdf_stamp_font.h"
#include "tarvoni/annotations/pdf_annot_kinds.h"
#include "tarvoni/annotations/pdf_annot_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/content/pdf_content_writer.h"
#include "tarvoni/forms/pdf_field_appearance.h"
#include "tarvoni/forms/pdf_form_types.h"
#include "tarvoni/interpreter/pdf_base_adaptor.h"
#include "tarvoni/fonts/pdf_cmap_catalogue.h"
#include "test_requirements.h"
#include "foundation/drv_stream.h"

namespace annotation_appearances_test {

using namespace engineobj_test;
using annot_json::CompactObjects;
using annot_json::ObjectsWith;
using annot_json::PerTest;
using rendered_page::Raster;
using Tarvoni::CPDF;
using Tarvoni::TFltPoint;

namespace {

constexpr std::uint32_t Rgb(int r, int g, int b) {
  return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16;
}

// A pixel with ink on it: clearly darker than the white page.
bool Inked(const Raster& r, double x, double y) {
  const rendered_page::Rgb c = r.At(x, y);
  return c.r >= 0 && c.r + c.g + c.b < 3 * 200;
}

// Rows (bottom-up, one per point) in [y1, y2) with ink between x1 and x2.
std::vector<bool> InkedRows(const Raster& r, double x1, double x2, int y1, int y2) {
  std::vector<bool> rows;
  for (int y = y1; y < y2; ++y) {
    bool any = false;
    for (double x = x1; x < x2 && !any; x += 1) any = Inked(r, x + 0.5, y + 0.5);
    rows.push_back(any);
  }
  return rows;
}

// Runs of inked rows: the lines of text a band of rows holds.
int Bands(const std::vector<bool>& rows) {
  int bands = 0;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i] && (i == 0 || !rows[i - 1])) ++bands;
  return bands;
}

// The leftmost and rightmost inked column in a band of rows; -1 when none.
std::pair<int, int> InkedColumns(const Raster& r, int x1, int x2, double y1, double y2) {
  int lo = -1, hi = -1;
  for (int x = x1; x < x2; ++x)
    for (double y = y1; y < y2; y += 1)
      if (Inked(r, x + 0.5, y + 0.5)) {
        if (lo < 0) lo = x;
        hi = x;
      }
  return {lo, hi};
}

std::string Show(const std::string& pdf, const std::string& what) {
  return RunTool("mutool show -b '" + pdf + "' '" + what + "' 2>&1");
}

// What appearance_extents.py reads of an annotation: its /Rect, the /BBox
// of its normal appearance, the box of the points that appearance draws
// and the number of its /Vertices values.
struct TExtents {
  std::string Subtype;
  double Rect[4] = {0, 0, 0, 0}, BBox[4] = {0, 0, 0, 0}, Drawn[4] = {0, 0, 0, 0};
  int Vertices = 0;
};

std::vector<TExtents> Extents(const std::string& pdf) {
  std::istringstream lines(RunTool("/usr/bin/python3 '" TARVONI_TESTS_DIR
                                   "/tarvoni/annotations/appearance_extents.py' '" + pdf + "'"));
  std::vector<TExtents> out;
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> parts;
    std::istringstream fields(line);
    for (std::string part; std::getline(fields, part, '|');) parts.push_back(part);
    if (parts.size() != 5) continue;
    TExtents e;
    e.Subtype = parts[0];
    std::istringstream(parts[1]) >> e.Rect[0] >> e.Rect[1] >> e.Rect[2] >> e.Rect[3];
    std::istringstream(parts[2]) >> e.BBox[0] >> e.BBox[1] >> e.BBox[2] >> e.BBox[3];
    std::istringstream(parts[3]) >> e.Drawn[0] >> e.Drawn[1] >> e.Drawn[2] >> e.Drawn[3];
    e.Vertices = std::atoi(parts[4].c_str());
    out.push_back(e);
  }
  return out;
}

// The box holds what is drawn, with `margin` of room on every side (a
// hundredth of a point of rounding allowed).
void ExpectHolds(const double* box, const double* drawn, double margin, const std::string& what) {
  EXPECT_LE(box[0], drawn[0] - margin + 0.01) << what;
  EXPECT_LE(box[1], drawn[1] - margin + 0.01) << what;
  EXPECT_GE(box[2], drawn[2] + margin - 0.01) << what;
  EXPECT_GE(box[3], drawn[3] + margin - 0.01) << what;
}

class Appearances : public ::testing::Test {
 protected:
  void Begin(const std::string& name) {
    path = TmpPath(PerTest(name));
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf.Append(), 0);
  }
  void Close() {
    ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
    ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
    std::string out;
    EXPECT_TRUE(QpdfCheck(path, &out)) << out;
  }

  CPDF pdf;
  std::string path;
};

} // namespace

// After SetFont Courier 20 the free text names Courier at 20 in /DA, its
// appearance lists that font, and the contents break into lines inside the
// frame instead of running out of it.
TEST_F(Appearances, FreeTextIsSetInTheCurrentFontAndWrappedInsideItsFrame) {
  Begin("freetext.pdf");
  ASSERT_GE(pdf.SetFontA("Courier", 0, 20, false, 2), 0);
  const std::int32_t h =
      pdf.FreeTextAnnotA(100, 500, 200, 150, "Ann", "one two three four five six seven eight nine", 0);
  ASSERT_GE(h, 0) << pdf.GetErrorMessage();
  Close();

  const std::string da = Show(path, "trailer/Root/Pages/Kids/1/Annots/1/DA");
  ASSERT_NE(da.find(" 20 Tf"), std::string::npos) << da;
  const std::string name = da.substr(da.find('/') + 1, da.find(' ') - da.find('/') - 1);
  const std::string font = Show(path, "trailer/Root/Pages/Kids/1/Annots/1/AP/N/Resources/Font/" + name + "/BaseFont");
  EXPECT_NE(font.find("/Courier"), std::string::npos) << da << " names " << font;

  // Courier 20 is 12 points a character: the 45 characters take four lines
  // of at most 16 characters in the 200 point frame.
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(raster.width, 0) << tool;
    const int lines = Bands(InkedRows(raster, 102, 298, 502, 648));
    EXPECT_GE(lines, 3) << tool;
    EXPECT_LE(lines, 4) << tool;
    const auto [lo, hi] = InkedColumns(raster, 90, 420, 505, 645);
    EXPECT_GE(lo, 100) << tool;
    EXPECT_LE(hi, 300) << tool << ": text outside the frame";
  }
}

// A free text set in a font of another code page than the 8-bit ones of
// form fonts is drawn in that font, but its /DA names the font's Unicode
// counterpart, listed in the form's /DR: the host font bound to a Unicode
// CMap without its program, in which a viewer that sets the text again can
// type any character. 8-bit fonts, and fonts without a Unicode CMap to
// bind to, are named as the appearance lists them.
TEST_F(Appearances, FreeTextInAUnicodeFontNamesItsUnicodeCounterpart) {
  const char* cmaps = "/usr/share/poppler/cMap";
  ASSERT_INSTALLED(FileExists(std::string(cmaps) + "/Adobe-Japan1/UniJIS-UTF16-H"), "poppler-data");
  const std::vector<std::uint16_t> kPrivet = {0x41F, 0x440, 0x438, 0x432, 0x435, 0x442, 0};
  const char* kPrivetUtf8 = "\xD0\x9F\xD1\x80\xD0\xB8";
  struct TCase {
    const char* name;
    const char* font;
    std::int32_t codePage;
    bool cmapFolder, remapped;
    std::vector<std::uint16_t> text;
    const char* extracted;
  } cases[] = {
      // "Privet" in Cyrillic. First: the CMap folders stay with the engine object.
      {"nocmaps.pdf", "DejaVu Sans", 39, false, false, kPrivet, kPrivetUtf8},
      {"unicode.pdf", "DejaVu Sans", 39, true, true, kPrivet, kPrivetUtf8},
      {"winansi.pdf", "Courier", 2, true, false, {'P', 'r', 'i', 'v', 'e', 't', 0}, "Priv"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    pdf.FreePDF();
    Begin(std::string("remap_") + c.name);
    ASSERT_GT(pdf.AddFontSearchPathA(test_fonts::FontFolder("DejaVu Sans:style=Book"), false), 0);
    ASSERT_GE(pdf.SetFontA(c.font, 0, 20, true, c.codePage), 0) << pdf.GetErrorMessage();
    if (c.cmapFolder) {
      ASSERT_GT(pdf.SetCMapDirA(cmaps, Tarvoni::lcmRecursive), 0);
    }
    ASSERT_GE(pdf.FreeTextAnnotW(100, 500, 250, 100, nullptr, c.text.data(), 0), 0) << pdf.GetErrorMessage();
    Close();

    const std::string annot = "trailer/Root/Pages/Kids/1/Annots/1/";
    const std::string da = Show(path, annot + "DA");
    ASSERT_NE(da.find(" 20 Tf"), std::string::npos) << da;
    const std::string name = da.substr(da.find('/') + 1, da.find(' ') - da.find('/') - 1);
    const std::string listed = Show(path, "trailer/Root/AcroForm/DR/Font/" + name + "/Encoding");
    const std::string drawn = Show(path, annot + "AP/N/Resources/Font/" + name + "/BaseFont");
    if (c.remapped) {
      EXPECT_NE(listed.find("/UniJIS-UTF16-H"), std::string::npos) << da << ": " << listed;
      const std::string descendant = Show(path, "trailer/Root/AcroForm/DR/Font/" + name + "/DescendantFonts/1");
      EXPECT_NE(descendant.find("/CIDFontType2"), std::string::npos) << descendant;
      EXPECT_NE(descendant.find("/DejaVuSans"), std::string::npos) << descendant;
      EXPECT_EQ(Show(path, "trailer/Root/AcroForm/DR/Font/" + name + "/DescendantFonts/1/FontDescriptor")
                    .find("/FontFile"),
                std::string::npos);
      // The appearance keeps the embedded font it was drawn with.
      EXPECT_EQ(drawn.find("/BaseFont"), std::string::npos) << drawn;
    } else {
      EXPECT_NE(drawn.find("/"), std::string::npos) << da << " is not the appearance's font: " << drawn;
      EXPECT_EQ(listed.find("/UniJIS-UTF16-H"), std::string::npos) << listed;
    }
    for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
      ASSERT_GT(raster.width, 0) << tool;
      EXPECT_GT(Bands(InkedRows(raster, 102, 348, 502, 598)), 0) << tool << ": no text";
    }
    EXPECT_NE(RunTool("pdftotext -q '" + path + "' -").find(c.extracted), std::string::npos);
  }
}

// On a page turned by 90 degrees a free text turns with it: its appearance
// is drawn upright in a frame as wide as the rectangle is high and turned
// onto the rectangle by its matrix, so poppler shows its word reading
// across the turned page (drawn unturned, it would stand on end). A free
// text flagged not to rotate is drawn unturned in its rectangle, tall as
// the rectangle is, and viewers keep it upright on the screen themselves.
TEST_F(Appearances, FreeTextOnATurnedPageTurnsWithItUnlessFlaggedNotTo) {
  Begin("freetext_turned.pdf");
  ASSERT_EQ(pdf.SetOrientation(90), 0);
  ASSERT_GE(pdf.SetFontA("Helvetica", 0, 20, false, 2), 0);
  ASSERT_GE(pdf.FreeTextAnnotA(100, 300, 60, 300, "Ann", "Upright", 0), 0) << pdf.GetErrorMessage();
  ASSERT_GE(pdf.SetFontA("Helvetica", 0, 10, false, 2), 0);
  ASSERT_EQ(pdf.SetAnnotFlags(Tarvoni::afPrint | Tarvoni::afNoRotate), 0);
  ASSERT_GE(pdf.FreeTextAnnotA(300, 300, 60, 300, "Ann", "Level", 0), 0) << pdf.GetErrorMessage();
  Close();
  const std::string matrix = Show(path, "trailer/Root/Pages/Kids/1/Annots/1/AP/N/Matrix");
  EXPECT_NE(matrix.find("0 1 -1 0"), std::string::npos) << matrix;
  const std::string box = Show(path, "trailer/Root/Pages/Kids/1/Annots/1/AP/N/BBox");
  EXPECT_NE(box.find("0 0 300 60"), std::string::npos) << box;
  EXPECT_EQ(Show(path, "trailer/Root/Pages/Kids/1/Annots/2/AP/N/Matrix").find("-1"), std::string::npos);
  double b[4] = {0, 0, 0, 0};
  const std::string unturned = Show(path, "trailer/Root/Pages/Kids/1/Annots/2/AP/N/BBox");
  ASSERT_EQ(std::sscanf(unturned.c_str(), " [ %lf %lf %lf %lf", &b[0], &b[1], &b[2], &b[3]), 4) << unturned;
  EXPECT_NEAR(b[2] - b[0], 60, 0.01) << unturned;
  EXPECT_NEAR(b[3] - b[1], 300, 0.01) << unturned;
  const std::string boxes = RunTool("pdftotext -q -bbox '" + path + "' -");
  auto shape = [&](const std::string& word) {
    const std::size_t at = boxes.find(">" + word + "<");
    if (at == std::string::npos) return std::string("missing");
    const std::size_t start = boxes.rfind("<word", at);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::sscanf(boxes.c_str() + start, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &x1, &y1, &x2, &y2);
    return std::string(x2 - x1 > y2 - y1 ? "across" : "along");
  };
  EXPECT_EQ(shape("Upright"), "across") << boxes;
  EXPECT_EQ(shape("Level"), "across") << boxes;
}

// A cloudy border widens the rectangle by the room of its arcs (/RD) and
// draws the frame as arcs: above the straight edge of the frame some
// columns are inked and some are not.
TEST_F(Appearances, CloudyFreeTextFrameIsDrawnAsArcs) {
  Begin("cloudy.pdf");
  ASSERT_EQ(pdf.SetLineWidth(1), 0);
  const std::int32_t h = pdf.FreeTextAnnotA(100, 500, 200, 100, "Ann", "Cloud", 0);
  ASSERT_GE(h, 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.SetAnnotBorderEffect(h, Tarvoni::beCloudy1), 0);
  Close();

  const std::vector<std::string> texts = ObjectsWith(CompactObjects(path), "/FreeText");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("\"/RD\":[5,5,5,5]"), std::string::npos) << texts[0];
  EXPECT_NE(texts[0].find("\"/Rect\":[95,495,305,605]"), std::string::npos) << texts[0];
  // The frame's top edge runs at y 605 - 5.5 = 599.5; the arcs bulge up to
  // about 4.5 above it.
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(raster.width, 0) << tool;
    int inked = 0, clear = 0;
    for (int x = 110; x < 290; ++x) (Inked(raster, x + 0.5, 602.5) ? inked : clear)++;
    EXPECT_GT(inked, 20) << tool << ": no arcs above the edge";
    EXPECT_GT(clear, 20) << tool << ": a straight edge, not arcs";
  }
}

// Each build starts from the rectangle without the earlier cloud margin,
// so that rebuilding does not let the annotation grow.
TEST(CloudyFreeText, RebuildingKeepsTheRectangle) {
  Tarvoni::CPDFFreeTextAnnot annot(0, nullptr);
  annot.Border.Width = 2;
  annot.BE = Tarvoni::TBorderEffectRecord{1, 2.0f};
  const float rect[4] = {100, 100, 300, 200};
  std::copy(rect, rect + 4, annot.Rect);
  for (int build = 0; build < 3; ++build) {
    annot.PrepareAppearance();
    EXPECT_EQ(annot.RD, std::vector<float>({9.5f, 9.5f, 9.5f, 9.5f}));
    EXPECT_FLOAT_EQ(annot.Rect[0], 90.5f);
    EXPECT_FLOAT_EQ(annot.Rect[3], 209.5f);
  }
}

// A cloudy polygon's box holds its whole cloud: the arcs bulge about five
// points outside the square, and both readers draw them on all four sides
// instead of stubs cut at the box edge. The stored outline ends with one
// copy of its first point however many the caller gave. Plain polygons
// and polylines with their line endings fit their boxes too.
TEST_F(Appearances, PolygonBoxesHoldWhatTheyDraw) {
  Begin("polygon_boxes.pdf");
  const TFltPoint square[] = {{100, 100}, {200, 100}, {200, 200}, {100, 200}, {100, 100}, {100, 100}};
  const std::int32_t cloud =
      pdf.PolygonAnnotA(square, 6, 1, Tarvoni::kAnnotNoColor, Rgb(0, 0, 0), 0, nullptr, nullptr, nullptr);
  ASSERT_GE(cloud, 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.SetAnnotBorderEffect(cloud, Tarvoni::beCloudy1), 0);
  const TFltPoint triangle[] = {{300, 100}, {400, 100}, {350, 190}};
  ASSERT_GE(pdf.PolygonAnnotA(triangle, 3, 6, Rgb(0, 200, 0), Rgb(0, 0, 0), 0, nullptr, nullptr, nullptr), 0);
  const TFltPoint route[] = {{100, 400}, {250, 420}, {300, 300}};
  ASSERT_GE(pdf.PolyLineAnnotA(route, 3, 3, Tarvoni::leClosedArrow, Tarvoni::leSquare, Rgb(200, 0, 0), Rgb(0, 0, 0),
                               0, nullptr, nullptr, nullptr),
            0);
  Close();

  const std::vector<TExtents> annots = Extents(path);
  ASSERT_EQ(annots.size(), 3u);
  // Closed outlines are stroked all round; the polyline's butt ends stop
  // at its points.
  const double margins[] = {0.5, 3, 0};
  for (std::size_t i = 0; i < annots.size(); ++i) {
    const TExtents& e = annots[i];
    const std::string what = e.Subtype + " " + std::to_string(i);
    ExpectHolds(e.BBox, e.Drawn, margins[i], what);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(e.Rect[k], e.BBox[k], 0.01) << what << " side " << k;
  }
  EXPECT_EQ(annots[0].Vertices, 10);
  EXPECT_LT(annots[0].Drawn[1], 96.0);

  // The arcs outside each side of the square, in rows or columns between
  // 2.5 and 4.5 points out (outside the box the creator gave): along every
  // side most columns or rows meet an arc.
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(raster.width, 0) << tool;
    for (int side = 0; side < 4; ++side) {
      int inked = 0;
      for (int t = 105; t < 195; ++t) {
        bool any = false;
        for (double d = 2.5; d <= 4.5 && !any; d += 0.5) {
          const double x = side == 0 ? t + 0.5 : side == 1 ? 200 + d : side == 2 ? t + 0.5 : 100 - d;
          const double y = side == 0 ? 100 - d : side == 1 ? t + 0.5 : side == 2 ? 200 + d : t + 0.5;
          any = Inked(raster, x, y);
        }
        if (any) ++inked;
      }
      EXPECT_GT(inked, 40) << tool << " side " << side << ": arcs cut off";
    }
  }
}

// Building a cloud keeps a polygon's outline clockwise: a
// counter-clockwise one is stored in the reverse order, closed with its
// first point; a clockwise one keeps its order.
TEST_F(Appearances, CloudyPolygonIsStoredClockwise) {
  Begin("cloudy_order.pdf");
  const struct {
    TFltPoint Given[3];
    const char* Stored;
  } cases[] = {
      {{{100, 700}, {120, 700}, {110, 720}}, "\"/Vertices\":[110,720,120,700,100,700,110,720]"},
      {{{300, 700}, {310, 720}, {320, 700}}, "\"/Vertices\":[300,700,310,720,320,700,300,700]"},
  };
  for (const auto& c : cases) {
    const std::int32_t h = pdf.PolygonAnnotA(c.Given, 3, 1, Tarvoni::kAnnotNoColor, Rgb(0, 0, 0), 0, nullptr, nullptr,
                                             nullptr);
    ASSERT_GE(h, 0) << pdf.GetErrorMessage();
    ASSERT_EQ(pdf.SetAnnotBorderEffect(h, Tarvoni::beCloudy1), 0);
  }
  Close();
  const std::vector<std::string> polygons = ObjectsWith(CompactObjects(path), "/Polygon");
  ASSERT_EQ(polygons.size(), std::size(cases));
  for (std::size_t i = 0; i < polygons.size(); ++i)
    EXPECT_NE(polygons[i].find(cases[i].Stored), std::string::npos) << polygons[i];
}

// Polylines, polygons and ink take the rectangle of their stroke outline
// with butt caps and miter joins: no room beyond the end points of an open
// path, the miter at a corner.
TEST_F(Appearances, PolylineAndInkRectanglesFollowTheStrokeOutline) {
  Begin("polyline_boxes.pdf");
  const TFltPoint corner[] = {{200, 100}, {300, 100}, {300, 200}};
  ASSERT_GE(pdf.PolygonOrPolyLineAnnotA(true, corner, 3, 1, Tarvoni::leNone, Tarvoni::leNone, Tarvoni::kAnnotNoColor,
                                        Rgb(0, 0, 0), 0, nullptr, nullptr, nullptr),
            0);
  const TFltPoint stroke[] = {{400, 100}, {430, 100}};
  ASSERT_GE(pdf.InkAnnotA(stroke, 2, 1, Rgb(0, 0, 0), 0, nullptr, nullptr, nullptr), 0);
  const TFltPoint square[] = {{100, 300}, {200, 300}, {200, 400}, {100, 400}};
  ASSERT_GE(pdf.PolygonOrPolyLineAnnotA(false, square, 4, 2, Tarvoni::leNone, Tarvoni::leNone, Tarvoni::kAnnotNoColor,
                                        Rgb(0, 0, 0), 0, nullptr, nullptr, nullptr),
            0);
  Close();
  const double want[3][4] = {{200, 99.5, 300.5, 200}, {400, 99.5, 430, 100.5}, {99, 299, 201, 401}};
  const std::vector<TExtents> annots = Extents(path);
  ASSERT_EQ(annots.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i)
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(annots[i].Rect[k], want[i][k], 0.01) << annots[i].Subtype << " side " << k;
      EXPECT_NEAR(annots[i].BBox[k], want[i][k], 0.01) << annots[i].Subtype << " side " << k;
    }
}

// Polygon corners are mitred and ink strokes end square at their points, as
// a reader strokes by default: no round joins or caps of their own.
TEST_F(Appearances, PolygonAndInkKeepTheDefaultJoinsAndCaps) {
  Begin("polygon_joins.pdf");
  const TFltPoint square[] = {{100, 100}, {200, 100}, {200, 200}, {100, 200}};
  ASSERT_GE(pdf.PolygonOrPolyLineAnnotA(false, square, 4, 6, Tarvoni::leNone, Tarvoni::leNone, Tarvoni::kAnnotNoColor,
                                        Rgb(0, 0, 0), 0, nullptr, nullptr, nullptr),
            0);
  const TFltPoint stroke[] = {{300, 300.5}, {400, 300.5}};
  ASSERT_GE(pdf.InkAnnotA(stroke, 2, 6, Rgb(0, 0, 0), 0, nullptr, nullptr, nullptr), 0);
  Close();
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(raster.width, 0) << tool;
    // The mitred corner reaches (97, 97); a round one only 3 from (100, 100).
    EXPECT_TRUE(Inked(raster, 97.5, 97.5)) << tool << ": the polygon's corner is rounded";
    EXPECT_TRUE(Inked(raster, 300.5, 300.5)) << tool;
    EXPECT_FALSE(Inked(raster, 298.5, 300.5)) << tool << ": the ink stroke has a round cap";
  }
}

// An ink stroke of a single point has no length and draws nothing; the
// other strokes are drawn and make the rectangle.
TEST_F(Appearances, InkStrokeOfOnePointDrawsNothing) {
  Begin("ink_point.pdf");
  const TFltPoint stroke[] = {{400, 500}, {430, 520}};
  const std::int32_t h = pdf.InkAnnotA(stroke, 2, 6, Rgb(0, 0, 0), 0, nullptr, nullptr, nullptr);
  ASSERT_GE(h, 0);
  const TFltPoint point[] = {{400.5, 300.5}};
  ASSERT_GE(pdf.AddInkList(h, point, 1), 0) << pdf.GetErrorMessage();
  Close();
  const std::vector<TExtents> annots = Extents(path);
  ASSERT_EQ(annots.size(), 1u);
  EXPECT_GT(annots[0].Rect[1], 490);
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(raster.width, 0) << tool;
    EXPECT_FALSE(Inked(raster, 400.5, 300.5)) << tool << ": a dot for the single point";
    EXPECT_TRUE(Inked(raster, 415.5, 510.5)) << tool;
  }
}

// The opacity of ink, strike-out and underline is that of their strokes
// alone; a highlight's that of its fill; a line's applies to both.
TEST_F(Appearances, OpacityIsSetForWhatTheKindPaints) {
  Begin("opacity_kinds.pdf");
  struct TCase {
    const char* name;
    float opacity;
    bool fill, stroke;
  } cases[] = {{"ink", 0.25f, false, true}, {"strikeout", 0.375f, false, true}, {"underline", 0.625f, false, true},
               {"highlight", 0.75f, true, false}, {"line", 0.125f, true, true}};
  const TFltPoint stroke[] = {{400, 100}, {430, 100}};
  const TFltPoint quad[] = {{100, 720}, {200, 720}, {100, 700}, {200, 700}};
  for (const TCase& c : cases) {
    const std::string kind = c.name;
    std::int32_t h = -1;
    if (kind == "ink") {
      h = pdf.InkAnnotA(stroke, 2, 1, Rgb(0, 0, 0), 0, nullptr, nullptr, nullptr);
    } else if (kind == "line") {
      h = pdf.LineAnnotA(100, 100, 200, 100, 1, 0, 0, Tarvoni::kAnnotNoColor, Rgb(0, 0, 0), 0, nullptr, nullptr,
                         nullptr);
    } else {
      h = pdf.HighlightAnnotA(kind == "strikeout"   ? Tarvoni::atStrikeOut
                              : kind == "underline" ? Tarvoni::atUnderline
                                                    : Tarvoni::atHighlight,
                              100, 700, 100, 20, Rgb(255, 0, 0), nullptr, nullptr, nullptr);
    }
    ASSERT_GE(h, 0) << kind << ": " << pdf.GetErrorMessage();
    if (kind != "ink" && kind != "line") {
      ASSERT_EQ(pdf.SetAnnotQuadPoints(h, quad, 4), 0) << kind;
    }
    ASSERT_EQ(pdf.SetAnnotOpacity(h, c.opacity), 0) << kind;
  }
  Close();
  const std::string objects = CompactObjects(path);
  for (const TCase& c : cases) {
    char value[32];
    std::snprintf(value, sizeof value, "%g", static_cast<double>(c.opacity));
    const std::string v = std::string(value).substr(1);  // written without the leading 0
    const bool fill = objects.find("\"/ca\":" + v) != std::string::npos ||
                      objects.find("\"/ca\":0" + v) != std::string::npos;
    // The stroke alpha is followed by the text knockout (where the kind
    // sets it) or the type.
    bool strokeAlpha = false;
    for (const char* next : {",\"/Type\"", ",\"/TK\""})
      strokeAlpha = strokeAlpha || objects.find("\"/CA\":" + v + next) != std::string::npos ||
                    objects.find("\"/CA\":0" + v + next) != std::string::npos;
    EXPECT_EQ(fill, c.fill) << c.name;
    EXPECT_EQ(strokeAlpha, c.stroke) << c.name;
  }
}

// A border of width 0 strokes the thinnest line a device shows: a filled
// polygon is filled and stroked, a polyline drawn with its endings.
TEST_F(Appearances, PolygonsAndPolylinesOfWidthZeroAreHairlines) {
  Begin("polygon_hair.pdf");
  const TFltPoint triangle[] = {{100, 100}, {200, 100}, {150, 180}};
  ASSERT_GE(pdf.PolygonOrPolyLineAnnotA(false, triangle, 3, 0, Tarvoni::leNone, Tarvoni::leNone, Rgb(0, 255, 0),
                                        Rgb(0, 0, 0), 0, nullptr, nullptr, nullptr),
            0);
  const TFltPoint route[] = {{300, 600.5}, {400, 600.5}};
  ASSERT_GE(pdf.PolygonOrPolyLineAnnotA(true, route, 2, 0, Tarvoni::leNone, Tarvoni::leSquare, Tarvoni::kAnnotNoColor,
                                        Rgb(0, 0, 0), 0, nullptr, nullptr, nullptr),
            0);
  Close();
  const std::vector<TExtents> annots = Extents(path);
  ASSERT_EQ(annots.size(), 2u);
  // The stroke (0.1 wide for the box) reaches past the triangle's corners.
  EXPECT_LT(annots[0].Rect[0], 99.99);
  EXPECT_GT(annots[0].Rect[3], 180.01);
  // The square ending of side 6 around the end point.
  EXPECT_NEAR(annots[1].Rect[2], 403.05, 0.01);
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(raster.width, 0) << tool;
    // A hairline is one pixel, drawn at least light grey.
    EXPECT_LT(raster.At(350.5, 600.5).r, 230) << tool << ": no polyline";
    EXPECT_LT(raster.At(400.5, 603.5).r, 230) << tool << ": no square ending";
    const rendered_page::Rgb inside = raster.At(150.5, 130.5);
    EXPECT_TRUE(inside.g > 200 && inside.r < 60) << tool << ": no fill";
  }
}

// A dashed border of width 0 has no dashes to scale (an array of zeros is
// invalid): it is drawn as a solid hairline, by lines and squares alike.
TEST_F(Appearances, DashedBorderOfWidthZeroIsASolidHairline) {
  Begin("dashed_hair.pdf");
  const TFltPoint route[] = {{100, 600.5}, {300, 600.5}};
  const std::int32_t line = pdf.PolygonOrPolyLineAnnotA(true, route, 2, 0, Tarvoni::leNone, Tarvoni::leNone,
                                                        Tarvoni::kAnnotNoColor, Rgb(0, 0, 0), 0, nullptr, nullptr,
                                                        nullptr);
  ASSERT_GE(line, 0);
  const std::int32_t square = pdf.CircleOrSquareAnnotA(false, 100, 300, 200, 100, 0, Tarvoni::kAnnotNoColor,
                                                       Rgb(0, 0, 0), 0, nullptr, nullptr, nullptr);
  ASSERT_GE(square, 0);
  for (const std::int32_t h : {line, square}) ASSERT_EQ(pdf.SetAnnotBorderStyle(h, Tarvoni::bsDashed), 0);
  Close();
  for (int i = 1; i <= 2; ++i) {
    const std::string content = Show(path, "trailer/Root/Pages/Kids/1/Annots/" + std::to_string(i) + "/AP/N");
    EXPECT_EQ(content.find("[0] 0 d"), std::string::npos) << content;
  }
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(raster.width, 0) << tool;
    int drawn = 0;
    for (int x = 110; x < 290; ++x) drawn += raster.At(x + 0.5, 600.5).r < 230;
    EXPECT_GT(drawn, 170) << tool << ": the polyline is not solid";
  }
}

// A link gets no appearance stream of its own (viewers draw its border
// from its border style); its rectangle follows its quadrilaterals, written
// with room for their stroked border.
TEST_F(Appearances, LinkFollowsItsQuadrilateralsWithoutAStream) {
  Begin("link_quads.pdf");
  const std::int32_t link = pdf.WebLinkA(300, 700, 100, 20, "https://example.com/");
  ASSERT_GE(link, 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.SetAnnotColor(link, 1, 0, Rgb(255, 0, 0)), 0) << pdf.GetErrorMessage();
  const TFltPoint quad[] = {{100, 600}, {400, 600}, {100, 500}, {400, 500}};
  ASSERT_EQ(pdf.SetAnnotQuadPoints(link, quad, 4), 0) << pdf.GetErrorMessage();
  Close();

  const std::vector<TExtents> annots = Extents(path);
  ASSERT_EQ(annots.size(), 1u);
  const double want[4] = {99.5, 499.5, 400.5, 600.5};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(annots[0].Rect[k], want[k], 0.01) << "side " << k;
  EXPECT_EQ(Show(path, "trailer/Root/Pages/Kids/1/Annots/1/AP").find("/N"), std::string::npos);
}

// Squares, circles and carets are drawn in a template spanning their
// rectangle from its own origin, wherever the rectangle lies on the page.
TEST_F(Appearances, ShapeTemplatesSpanTheirRectangleFromTheOrigin) {
  Begin("shape_boxes.pdf");
  ASSERT_GE(pdf.CircleOrSquareAnnotA(false, 200, 300, 100, 50, 1, Tarvoni::kAnnotNoColor, Rgb(0, 0, 0), 0, nullptr,
                                     nullptr, nullptr), 0) << pdf.GetErrorMessage();
  ASSERT_GE(pdf.CircleOrSquareAnnotA(true, 200, 400, 100, 50, 1, Rgb(0, 0, 255), Rgb(0, 0, 0), 0, nullptr, nullptr,
                                     nullptr), 0) << pdf.GetErrorMessage();
  ASSERT_GE(pdf.CaretAnnotA(200, 500, 20, 12, Rgb(255, 0, 0), 0, nullptr, nullptr, nullptr), 0)
      << pdf.GetErrorMessage();
  Close();

  const std::vector<TExtents> annots = Extents(path);
  ASSERT_EQ(annots.size(), 3u);
  const double rects[3][4] = {{200, 300, 300, 350}, {200, 400, 300, 450}, {200, 500, 220, 512}};
  // What each draws inside its box: the rectangle and the ellipse less half
  // the line width, the caret from its base line to its tip.
  const double drawn[3][4] = {{0.5, 0.5, 99.5, 49.5}, {0.5, 0.5, 99.5, 49.5}, {0, 0.5, 20, 12}};
  for (std::size_t i = 0; i < annots.size(); ++i) {
    const double box[4] = {0, 0, rects[i][2] - rects[i][0], rects[i][3] - rects[i][1]};
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(annots[i].Rect[k], rects[i][k], 0.01) << annots[i].Subtype << " side " << k;
      EXPECT_NEAR(annots[i].BBox[k], box[k], 0.01) << annots[i].Subtype << " side " << k;
      EXPECT_NEAR(annots[i].Drawn[k], drawn[i][k], 0.01) << annots[i].Subtype << " side " << k;
    }
  }
  // Drawn where the rectangles lie.
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(raster.width, 0) << tool;
    EXPECT_TRUE(Inked(raster, 200.5, 325)) << tool;
    EXPECT_TRUE(Inked(raster, 250, 425)) << tool;
    EXPECT_FALSE(Inked(raster, 150, 325)) << tool;
  }
}

// A cloud's arcs have the radius of its intensity, 4.5 or 8.5, whatever the
// border width; they run along the outline of a polygon and along the
// rectangle of a square inset by half the width. A square or circle grows
// its rectangle by the room of the arcs and half the width and names that
// room in /RD; a circle stays an ellipse over the whole grown rectangle.
// The joins are bevelled: no corner of the stroke reaches into the shape.
TEST_F(Appearances, CloudyBordersKeepTheirArcSizeWhateverTheWidth) {
  Begin("cloudy_widths.pdf");
  // Sides of 153 points hold a whole number of arcs of either size.
  const struct {
    std::int32_t Kind, Effect;
    double Radius, X, Y;
  } cases[] = {
      {Tarvoni::atPolygon, Tarvoni::beCloudy1, 4.5, 50, 50},    {Tarvoni::atPolygon, Tarvoni::beCloudy2, 8.5, 300, 50},
      {Tarvoni::atSquare, Tarvoni::beCloudy1, 4.5, 50, 300},    {Tarvoni::atSquare, Tarvoni::beCloudy2, 8.5, 300, 300},
      {Tarvoni::atCircle, Tarvoni::beCloudy1, 4.5, 50, 550},    {Tarvoni::atCircle, Tarvoni::beCloudy2, 8.5, 300, 550},
  };
  const double w = 5, hw = w / 2;
  for (const auto& c : cases) {
    std::int32_t h;
    if (c.Kind == Tarvoni::atPolygon) {
      const float x = static_cast<float>(c.X), y = static_cast<float>(c.Y);
      const TFltPoint square[] = {{x, y}, {x + 153, y}, {x + 153, y + 153}, {x, y + 153}};
      h = pdf.PolygonAnnotA(square, 4, w, Tarvoni::kAnnotNoColor, Rgb(0, 0, 0), 0, nullptr, nullptr, nullptr);
    } else {
      h = pdf.CircleOrSquareAnnotA(c.Kind == Tarvoni::atCircle, c.X - hw, c.Y - hw, 153 + w, 153 + w, w,
                                   Tarvoni::kAnnotNoColor, Rgb(0, 0, 0), 0, nullptr, nullptr, nullptr);
    }
    ASSERT_GE(h, 0) << pdf.GetErrorMessage();
    ASSERT_EQ(pdf.SetAnnotBorderEffect(h, c.Effect), 0) << pdf.GetErrorMessage();
  }
  Close();

  const std::vector<TExtents> annots = Extents(path);
  ASSERT_EQ(annots.size(), std::size(cases));
  const std::string objects = CompactObjects(path);
  for (std::size_t i = 0; i < annots.size(); ++i) {
    const auto& c = cases[i];
    const TExtents& e = annots[i];
    const std::string what = e.Subtype + " " + std::to_string(c.Radius);
    // The outline, then what the appearance draws around it.
    const double outline[4] = {c.X, c.Y, c.X + 153, c.Y + 153};
    const double reach = c.Kind == Tarvoni::atCircle ? hw + c.Radius : c.Radius;
    // A square's or circle's template starts at its rectangle's corner.
    const double shift[2] = {e.Rect[0] - e.BBox[0], e.Rect[1] - e.BBox[1]};
    for (int k = 0; k < 4; ++k) {
      const double out = k < 2 ? -1 : 1;
      EXPECT_NEAR(e.Drawn[k] + shift[k % 2], outline[k] + out * reach, 0.02) << what << " side " << k;
      if (c.Kind != Tarvoni::atPolygon) {
        EXPECT_NEAR(e.Rect[k], outline[k] + out * (hw + (hw + c.Radius)), 0.02) << what << " side " << k;
        EXPECT_NEAR(e.BBox[k], k < 2 ? 0 : e.Rect[k] - e.Rect[k - 2], 0.02) << what << " side " << k;
      }
    }
    if (c.Kind != Tarvoni::atPolygon) {
      const std::string rd = "\"/RD\":[" + std::to_string(static_cast<int>(hw + c.Radius)) + ",";
      EXPECT_EQ(ObjectsWith(objects, e.Subtype)[i % 2].find(rd) != std::string::npos, true) << what << " " << rd;
    }
  }
  // Inside each shape, 4 points in from its outline (past the inner half of
  // the stroke), nothing is drawn: round joins leave no spikes.
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(raster.width, 0) << tool;
    for (const auto& c : cases) {
      if (c.Kind == Tarvoni::atCircle) continue;
      int inked = 0;
      for (double t = 10; t < 143; t += 0.5)
        for (const auto& [x, y] : {std::pair<double, double>{c.X + t, c.Y + 4}, {c.X + t, c.Y + 149},
                                   {c.X + 4, c.Y + t}, {c.X + 149, c.Y + t}})
          if (Inked(raster, x, y)) ++inked;
      EXPECT_EQ(inked, 0) << tool << " kind " << c.Kind << " radius " << c.Radius;
    }
  }
}

// The text markup kinds fit their rectangle to the marks they draw: a
// rectangle that does not hold the quadrilaterals (as an import file may
// give) becomes theirs, with room for a stroked mark's width.
TEST(MarkupRectangle, FollowsTheQuadrilaterals) {
  for (const std::int32_t type : {Tarvoni::atHighlight, Tarvoni::atUnderline, Tarvoni::atSquiggly, Tarvoni::atStrikeOut}) {
    Tarvoni::CPDFHighlightAnnot annot(type, 0, nullptr);
    annot.Color = Tarvoni::TAnnotColor{0, 0};
    annot.QuadPoints = {100, 520, 300, 520, 100, 500, 300, 500, 7};  // a stray value is dropped
    const float rect[4] = {0, 0, 10, 10};
    std::copy(rect, rect + 4, annot.Rect);
    annot.PrepareAppearance();
    EXPECT_EQ(annot.QuadPoints.size(), 8u) << type;
    // The marks run the length of the text (a highlight's rounded ends
    // 3.54 beyond it) and stay within its height (stroked ones grown by
    // their width).
    EXPECT_LE(annot.Rect[0], 100.0f) << type;
    EXPECT_GT(annot.Rect[0], 96.0f) << type;
    EXPECT_GE(annot.Rect[2], 300.0f) << type;
    EXPECT_LT(annot.Rect[2], 304.0f) << type;
    EXPECT_GE(annot.Rect[1], 498.0f) << type;
    EXPECT_LE(annot.Rect[3], 522.0f) << type;
    EXPECT_LT(annot.Rect[1], annot.Rect[3]) << type;
    if (type == Tarvoni::atHighlight) {
      EXPECT_FLOAT_EQ(annot.Rect[1], 500.0f);
      EXPECT_FLOAT_EQ(annot.Rect[3], 520.0f);
    }
  }
}

// Text marks drawn on their quadrilaterals (top edge first): a highlight is
// a band whose ends bulge out by three quarters of r = H / (3 sqrt 2), at
// most half its width; a strike-out a line H / 18 wide at H / 2 - H / 18
// above the bottom edge, an underline one H / 16 wide at twice that plus
// 0.5. The rectangle is the box of the band, of the lines as stroked.
TEST_F(Appearances, TextMarksFollowTheirQuadrilaterals) {
  Begin("text_marks.pdf");
  struct TCase {
    std::int32_t type;
    float x1, x2, y1, y2;  // the quadrilateral
    double rect[4];
    double drawnY;  // the line's height (strike-out, underline)
  } cases[] = {
      {Tarvoni::atHighlight, 100, 200, 100, 130, {100 - 0.75 * 7.0711, 100, 200 + 0.75 * 7.0711, 130}, 0},
      {Tarvoni::atHighlight, 300, 302, 100, 130, {299.25, 100, 302.75, 130}, 0},
      {Tarvoni::atStrikeOut, 100, 200, 300, 318, {100, 307.5, 200, 308.5}, 308},
      {Tarvoni::atUnderline, 100, 200, 400, 416, {100, 402, 200, 403}, 402.5},
  };
  for (const TCase& c : cases) {
    const std::int32_t h = pdf.HighlightAnnotA(c.type, c.x1, c.y1, c.x2 - c.x1, c.y2 - c.y1, Rgb(0, 0, 255), nullptr,
                                               nullptr, nullptr);
    ASSERT_GE(h, 0) << pdf.GetErrorMessage();
    const TFltPoint quad[] = {{c.x1, c.y2}, {c.x2, c.y2}, {c.x1, c.y1}, {c.x2, c.y1}};
    ASSERT_EQ(pdf.SetAnnotQuadPoints(h, quad, 4), 0);
  }
  Close();
  const std::vector<TExtents> annots = Extents(path);
  ASSERT_EQ(annots.size(), std::size(cases));
  for (std::size_t i = 0; i < annots.size(); ++i) {
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(annots[i].Rect[k], cases[i].rect[k], 0.011) << annots[i].Subtype << " " << i << " side " << k;
      EXPECT_NEAR(annots[i].BBox[k], annots[i].Rect[k], 0.01) << annots[i].Subtype << " " << i << " side " << k;
    }
    if (cases[i].drawnY > 0) {
      EXPECT_NEAR(annots[i].Drawn[1], cases[i].drawnY, 0.01) << annots[i].Subtype;
      EXPECT_NEAR(annots[i].Drawn[3], cases[i].drawnY, 0.01) << annots[i].Subtype;
    }
  }
  // The rounded ends show left and right of the text.
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(raster.width, 0) << tool;
    EXPECT_TRUE(Inked(raster, 96.5, 115.5)) << tool << ": no rounded start";
    EXPECT_TRUE(Inked(raster, 203.5, 115.5)) << tool << ": no rounded end";
    EXPECT_FALSE(Inked(raster, 96.5, 101.5)) << tool << ": a square corner";
  }
}

// A squiggly underline is a zig-zag tiling pattern (uncoloured, in the
// annotation's colour) filling a band H / 5.85 high, one unit above the
// bottom of its text; the band is the rectangle.
TEST_F(Appearances, SquigglyIsAZigZagPatternAlongTheBottom) {
  Begin("squiggly.pdf");
  const std::int32_t h =
      pdf.HighlightAnnotA(Tarvoni::atSquiggly, 100, 500, 200, 11.7, Rgb(0, 0, 255), nullptr, nullptr, nullptr);
  ASSERT_GE(h, 0);
  const TFltPoint quad[] = {{100, 511.7f}, {300, 511.7f}, {100, 500}, {300, 500}};
  ASSERT_EQ(pdf.SetAnnotQuadPoints(h, quad, 4), 0);
  Close();
  const std::vector<TExtents> annots = Extents(path);
  ASSERT_EQ(annots.size(), 1u);
  const double want[4] = {100, 501, 300, 503};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(annots[0].Rect[k], want[k], 0.01) << k;
  const std::string objects = CompactObjects(path);
  EXPECT_NE(objects.find("\"/PaintType\":2"), std::string::npos);
  EXPECT_NE(objects.find("\"/PatternType\":1"), std::string::npos);
  // At four pixels a unit: blue teeth in the band, nothing above or below.
  const std::vector<Raster> pages = rendered_page::RenderPages(path, 1, 288);
  ASSERT_EQ(pages.size(), 1u);
  const Raster& r = pages[0];
  ASSERT_GT(r.width, 0);
  int teethTop = 0, teethBottom = 0, outside = 0;
  for (int x = 110 * 4; x < 290 * 4; ++x) {
    for (int y = 496 * 4; y < 508 * 4; ++y) {
      const rendered_page::Rgb c = r.At(x + 0.5, y + 0.5);
      const bool blue = c.b > 200 && c.r < 160;
      if (!blue) continue;
      if (y < 500 * 4 || y >= 504 * 4) ++outside;
      else if (y >= 502.5 * 4) ++teethTop;
      else if (y < 501.5 * 4) ++teethBottom;
    }
  }
  EXPECT_GT(teethTop, 50);
  EXPECT_GT(teethBottom, 50);
  EXPECT_EQ(outside, 0);
}

// Free text takes the field background colour as its background (/C) and
// the stroke colour set before it for its frame and text (/DA).
TEST_F(Appearances, FreeTextTakesTheBackgroundAndStrokeColourSetBeforeIt) {
  Begin("freetext_colours.pdf");
  ASSERT_EQ(pdf.SetFieldBackColor(Rgb(255, 255, 0)), 0);
  ASSERT_EQ(pdf.SetStrokeColor(Rgb(255, 0, 0)), 0);
  ASSERT_EQ(pdf.SetLineWidth(2), 0);
  ASSERT_GE(pdf.SetFontA("Helvetica", 0, 12, false, 2), 0);
  ASSERT_GE(pdf.FreeTextAnnotA(100, 500, 200, 100, "Ann", "Coloured", 0), 0) << pdf.GetErrorMessage();
  Close();
  const std::string color = Show(path, "trailer/Root/Pages/Kids/1/Annots/1/C");
  EXPECT_NE(color.find("[ 1 1 0 ]"), std::string::npos) << color;
  const std::string da = Show(path, "trailer/Root/Pages/Kids/1/Annots/1/DA");
  EXPECT_NE(da.find("1 0 0 rg"), std::string::npos) << da;
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(raster.width, 0) << tool;
    EXPECT_TRUE(rendered_page::Near(raster.At(280.5, 510.5), rendered_page::Rgb{255, 255, 0}, 8))
        << tool << " background " << rendered_page::Str(raster.At(280.5, 510.5));
    EXPECT_TRUE(rendered_page::Near(raster.At(100.5, 550.5), rendered_page::Rgb{255, 0, 0}, 40))
        << tool << " frame " << rendered_page::Str(raster.At(100.5, 550.5));
  }
}

// A free text whose text colour was taken away names no colour in /DA: its
// text is black, as viewers set it from /DA, and as its frame is drawn.
TEST_F(Appearances, FreeTextWithoutTextColourIsSetInBlack) {
  Begin("freetext_no_text_colour.pdf");
  ASSERT_GE(pdf.SetFontA("Helvetica", 0, 20, false, 2), 0);
  const std::int32_t h = pdf.FreeTextAnnotA(100, 500, 200, 100, "Ann", "MMMM", 0);
  ASSERT_GE(h, 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.SetAnnotColor(h, Tarvoni::fcTextColor, 0, Tarvoni::kAnnotNoColor), 0) << pdf.GetErrorMessage();
  Close();
  const std::string da = Show(path, "trailer/Root/Pages/Kids/1/Annots/1/DA");
  EXPECT_EQ(da.find(" rg"), std::string::npos) << da;
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(raster.width, 0) << tool;
    // The first line, 20 points below the frame's top.
    int dark = 0;
    for (double x = 102; x < 160; x += 1)
      for (double y = 582; y < 598; y += 1)
        if (raster.At(x + 0.5, y + 0.5).r >= 0 && raster.At(x + 0.5, y + 0.5).r < 60) ++dark;
    EXPECT_GT(dark, 50) << tool << ": the text is not black";
  }
}

// A free text whose contents are one character wider than the frame shows
// that character from the frame's top left corner on (the frame clips it);
// longer contents that do not fit leave the frame empty.
TEST_F(Appearances, FreeTextShowsASingleCharacterTooWideForItsFrame) {
  const std::uint16_t kWideW[] = {'W', 0};
  struct TCase {
    const char* name;
    const char* text8;
    const std::uint16_t* text16;
    bool inked;
  } cases[] = {
      {"narrow_a.pdf", "W", nullptr, true},
      {"narrow_w.pdf", nullptr, kWideW, true},
      {"narrow_two.pdf", "WW", nullptr, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    pdf.FreePDF();
    Begin(std::string("freetext_") + c.name);
    // Helvetica 20: a W is 18.9 points wide, the frame's inside 18.
    ASSERT_GE(pdf.SetFontA("Helvetica", 0, 20, false, 2), 0);
    const std::int32_t h = c.text8 ? pdf.FreeTextAnnotA(100, 500, 20, 40, "Ann", c.text8, 0)
                                   : pdf.FreeTextAnnotW(100, 500, 20, 40, nullptr, c.text16, 0);
    ASSERT_GE(h, 0) << pdf.GetErrorMessage();
    Close();
    for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
      ASSERT_GT(raster.width, 0) << tool;
      // Inside the frame, where the glyph's strokes run.
      const int lines = Bands(InkedRows(raster, 102, 118, 502, 538));
      EXPECT_EQ(lines > 0, c.inked) << tool;
    }
  }
}

// The contents of a free text are set at most 24 points large; a larger
// font size becomes 24 in /DA as well, so that a viewer that sets the text
// again from /DA sets it as the appearance shows it.
TEST_F(Appearances, FreeTextStoresTheSizeItsContentsAreSetIn) {
  struct TCase {
    double size;
    const char* da;
  } cases[] = {{30, " 24 Tf"}, {24, " 24 Tf"}, {20, " 20 Tf"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.size);
    pdf.FreePDF();
    Begin("freetext_size_" + std::to_string(static_cast<int>(c.size)) + ".pdf");
    ASSERT_GE(pdf.SetFontA("Helvetica", 0, c.size, false, 2), 0);
    ASSERT_GE(pdf.FreeTextAnnotA(100, 500, 200, 100, "Ann", "Sized", 0), 0) << pdf.GetErrorMessage();
    Close();
    const std::string da = Show(path, "trailer/Root/Pages/Kids/1/Annots/1/DA");
    EXPECT_NE(da.find(c.da), std::string::npos) << da;
    const std::string ap = Show(path, "trailer/Root/Pages/Kids/1/Annots/1/AP/N");
    EXPECT_NE(ap.find(c.da), std::string::npos) << ap;
  }
}

// The caption of a line is set in the font SetLineAnnotParms names:
// eight i are about 58 points wide in Courier 12 and only 21 in Helvetica.
TEST_F(Appearances, LineCaptionIsSetInTheChosenFont) {
  Begin("caption.pdf");
  const std::int32_t courier = pdf.SetFontA("Courier", 0, 12, false, 2);
  ASSERT_GE(courier, 0);
  const std::int32_t h = pdf.LineAnnotA(100, 400, 400, 400, 1, Tarvoni::leNone, Tarvoni::leNone, Rgb(0, 0, 0),
                                        Rgb(0, 0, 0), 0, nullptr, nullptr, "iiiiiiii");
  ASSERT_GE(h, 0);
  Tarvoni::TLineAnnotParms parms{};
  parms.StructSize = sizeof(parms);
  parms.Caption = 1;
  parms.CaptionPos = 1;  // on top of the line
  ASSERT_EQ(pdf.SetLineAnnotParms(h, courier, 12, &parms), 0) << pdf.GetErrorMessage();
  Close();

  const std::string da = Show(path, "trailer/Root/Pages/Kids/1/Annots/1/DA");
  EXPECT_NE(da.find(" 12 Tf"), std::string::npos) << da;
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(raster.width, 0) << tool;
    const auto [lo, hi] = InkedColumns(raster, 150, 350, 403, 415);
    ASSERT_GE(lo, 0) << tool << ": no caption";
    EXPECT_GT(hi - lo, 45) << tool << ": caption " << hi - lo << " wide";
    EXPECT_LT(hi - lo, 62) << tool << ": caption " << hi - lo << " wide";
  }
}

// The rectangle of a line is that of what a reader paints: its stroke
// with butt caps and miter joins, so a plain line ends at its end points
// while the mitred tip of an arrow reaches past its path. A caption on top
// counts by its box's outline. A line too short for its arrows turns them
// round.
TEST_F(Appearances, LineRectangleFollowsTheStrokeAndShortLinesTurnTheirArrows) {
  Begin("linebox.pdf");
  struct TCase {
    double x1, y1, x2, y2, width;
    std::int32_t start;
    const char* caption;
    double rect[4];  // NaN: not checked
  };
  const double any = std::nan("");
  const TCase cases[] = {
      {100, 100, 200, 100, 1, Tarvoni::leNone, nullptr, {100, 99.5, 200, 100.5}},
      // Diagonal: the butt ends' corners lie w/2 across the line.
      {300, 300, 400, 350, 2, Tarvoni::leNone, nullptr, {299.55, 299.11, 400.45, 350.89}},
      // The arrow's tip lies 1 inside the start point, its 60 degree
      // corner mitred 1 beyond that.
      {100, 150, 200, 150, 1, Tarvoni::leClosedArrow, nullptr, {100, any, 200, any}},
      // Helvetica 10 on top: the box from the descent to the ascent, 2 above
      // the line (m + 1), its outline stroked 0.5 wide.
      {100, 470, 300, 470, 0.5, Tarvoni::leNone, "Cap", {100, 469.68, 300, 479.43}},
  };
  for (const TCase& c : cases) {
    const std::int32_t h = pdf.LineAnnotA(c.x1, c.y1, c.x2, c.y2, c.width, c.start, Tarvoni::leNone, Rgb(0, 0, 0),
                                          Rgb(0, 0, 0), 0, nullptr, nullptr, c.caption);
    ASSERT_GE(h, 0) << pdf.GetErrorMessage();
    if (!c.caption) continue;
    Tarvoni::TLineAnnotParms parms{};
    parms.StructSize = sizeof(parms);
    parms.Caption = 1;
    parms.CaptionPos = 1;
    ASSERT_EQ(pdf.SetLineAnnotParms(h, -1, 10, &parms), 0) << pdf.GetErrorMessage();
  }
  ASSERT_GE(pdf.LineAnnotA(300, 300, 320, 300, 2, Tarvoni::leOpenArrow, Tarvoni::leOpenArrow, Rgb(0, 0, 0),
                           Rgb(0, 0, 0), 0, nullptr, nullptr, nullptr),
            0);
  Close();
  const std::vector<TExtents> annots = Extents(path);
  ASSERT_EQ(annots.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(annots[i].BBox[k], annots[i].Rect[k], 0.01) << "line " << i << " side " << k;
      if (!std::isnan(cases[i].rect[k])) {
        EXPECT_NEAR(annots[i].Rect[k], cases[i].rect[k], 0.011) << "line " << i << " side " << k;
      }
    }
  const std::vector<std::string> lines = ObjectsWith(CompactObjects(path), "/Line");
  ASSERT_EQ(lines.size(), std::size(cases) + 1);
  EXPECT_NE(lines.back().find("\"/LE\":[\"/ROpenArrow\",\"/ROpenArrow\"]"), std::string::npos) << lines.back();
}

// Closed endings keep a reader's miter joins: the corner of a square ending
// on a line 6 wide is sharp, where a round join would leave it cut off.
TEST_F(Appearances, LineEndingCornersAreMitred) {
  Begin("linemiter.pdf");
  ASSERT_GE(pdf.LineAnnotA(100, 300, 300, 300, 6, Tarvoni::leSquare, Tarvoni::leNone, Tarvoni::kAnnotNoColor,
                           Rgb(0, 0, 0), 0, nullptr, nullptr, nullptr),
            0);
  Close();
  // The square's corner (82, 318); its mitred outline reaches (79, 321),
  // a round join no farther than 3 from the corner.
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(raster.width, 0) << tool;
    EXPECT_TRUE(Inked(raster, 80.5, 319.5)) << tool << ": inside the square's stroke";
    EXPECT_TRUE(Inked(raster, 79.5, 320.5)) << tool << ": the square's corner is rounded";
    EXPECT_FALSE(Inked(raster, 78.5, 321.5)) << tool << ": beyond the corner";
  }
}

// A border of width 0 draws the thinnest line the device shows, with its
// endings: the line gets an appearance and a rectangle with an area.
TEST_F(Appearances, LineOfWidthZeroIsAHairline) {
  Begin("linehair.pdf");
  ASSERT_GE(pdf.LineAnnotA(100, 700, 200, 700, 0, Tarvoni::leNone, Tarvoni::leCircle, Tarvoni::kAnnotNoColor,
                           Rgb(0, 0, 0), 0, nullptr, nullptr, nullptr),
            0);
  Close();
  const std::vector<TExtents> annots = Extents(path);
  ASSERT_EQ(annots.size(), 1u);
  // The end circle of radius 3 (m = 1) around (200, 700).
  EXPECT_NEAR(annots[0].Rect[1], 697, 0.1);
  EXPECT_NEAR(annots[0].Rect[3], 703, 0.1);
  EXPECT_NEAR(annots[0].Rect[2], 203, 0.1);
  EXPECT_NEAR(annots[0].BBox[3], 703, 0.1);
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(raster.width, 0) << tool;
    EXPECT_GE(InkedColumns(raster, 90, 215, 696, 704).second, 200) << tool << ": no end circle";
  }
}

// A circle ending counts in the rectangle as the square around it (side
// 6, stroked with miter joins), turned with the line: on a line at 45
// degrees its corners reach 3.5 * sqrt(2) from the end points, on a level
// line the square's sides 3.5. Polylines take their endings the same way.
TEST_F(Appearances, CircleEndingsCountAsTheSquaresAroundThem) {
  Begin("linecirclebox.pdf");
  ASSERT_GE(pdf.LineAnnotA(100, 100, 200, 200, 1, Tarvoni::leCircle, Tarvoni::leCircle, Tarvoni::kAnnotNoColor,
                           Rgb(0, 0, 0), 0, nullptr, nullptr, nullptr),
            0);
  ASSERT_GE(pdf.LineAnnotA(100, 400, 200, 400, 1, Tarvoni::leCircle, Tarvoni::leCircle, Tarvoni::kAnnotNoColor,
                           Rgb(0, 0, 0), 0, nullptr, nullptr, nullptr),
            0);
  const TFltPoint pl[] = {{300, 100}, {350, 150}, {400, 200}};
  ASSERT_GE(pdf.PolygonOrPolyLineAnnotA(true, pl, 3, 1, Tarvoni::leCircle, Tarvoni::leCircle, Tarvoni::kAnnotNoColor,
                                        Rgb(0, 0, 0), 0, nullptr, nullptr, nullptr),
            0);
  Close();
  const std::vector<TExtents> annots = Extents(path);
  ASSERT_EQ(annots.size(), 3u);
  const double d = 3.5 * std::sqrt(2.0);
  const double want[3][4] = {{100 - d, 100 - d, 200 + d, 200 + d},
                             {96.5, 396.5, 203.5, 403.5},
                             {300 - d, 100 - d, 400 + d, 200 + d}};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_NEAR(annots[i].Rect[k], want[i][k], 0.002) << i << " " << k;
      EXPECT_NEAR(annots[i].BBox[k], want[i][k], 0.002) << i << " " << k;
    }
}

// A caption of several lines on top of its line stands wholly above it,
// each line starting at the caption's left edge; the rectangle holds it.
TEST_F(Appearances, LineCaptionOfSeveralLinesStandsAboveTheLine) {
  Begin("linecaption2.pdf");
  const std::int32_t h = pdf.LineAnnotA(100, 520, 300, 520, 1, Tarvoni::leNone, Tarvoni::leNone, Rgb(0, 0, 0),
                                        Rgb(0, 0, 0), 0, nullptr, nullptr, "IIIIII\r\nIII");
  ASSERT_GE(h, 0);
  Tarvoni::TLineAnnotParms parms{};
  parms.StructSize = sizeof(parms);
  parms.Caption = 1;
  parms.CaptionPos = 1;
  ASSERT_EQ(pdf.SetLineAnnotParms(h, -1, 20, &parms), 0) << pdf.GetErrorMessage();
  Close();
  const std::vector<TExtents> annots = Extents(path);
  ASSERT_EQ(annots.size(), 1u);
  // Up to the ascent (14.36) of the upper line, 20 above the lower one.
  EXPECT_NEAR(annots[0].Rect[3], 520 + 2 + 14.36 + 20 + 0.5, 0.01);
  // The box starts at the first line's descent (2 + 20 x -0.207 from the
  // line), its outline stroked 1 wide.
  EXPECT_NEAR(annots[0].Rect[1], 517.36, 0.01);
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(raster.width, 0) << tool;
    // Nothing below the line, two lines of text above it.
    EXPECT_EQ(InkedColumns(raster, 90, 310, 490, 518).first, -1) << tool << ": caption below the line";
    EXPECT_EQ(Bands(InkedRows(raster, 150, 250, 522, 580)), 2) << tool;
    // Both lines start at the same place.
    const std::vector<bool> rows = InkedRows(raster, 150, 250, 522, 580);
    int split = 0;
    for (std::size_t i = 1; i < rows.size(); ++i)
      if (rows[i - 1] && !rows[i] && split == 0) split = 522 + static_cast<int>(i);
    ASSERT_GT(split, 0) << tool;
    const int lower = InkedColumns(raster, 90, 310, 522, split).first;
    const int upper = InkedColumns(raster, 90, 310, split, 580).first;
    EXPECT_NEAR(lower, upper, 1) << tool;
  }
}

// A line whose end points coincide still shows its endings, drawn as on a
// line along the x axis: the filled circle and square around the point.
TEST_F(Appearances, LineOfZeroLengthShowsItsEndings) {
  Begin("zeroline.pdf");
  ASSERT_GE(pdf.LineAnnotA(300.5, 300.5, 300.5, 300.5, 1, Tarvoni::leCircle, Tarvoni::leSquare, Rgb(255, 0, 0),
                           Rgb(0, 0, 0), 0, nullptr, nullptr, nullptr),
            0);
  Close();
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(raster.width, 0) << tool;
    EXPECT_TRUE(Inked(raster, 300.5, 300.5)) << tool << ": the endings' fill";
    EXPECT_TRUE(Inked(raster, 297.6, 302.9)) << tool << ": the square's corner";
    EXPECT_FALSE(Inked(raster, 300.5, 305.5)) << tool << ": above the endings";
  }
}

// Each line ending is drawn by its table, for a line of width 1 (m = 1, an
// arrow head of side b = 9 and height f = sqrt(60.75), half side R = 4.5):
// the points in the order the path takes them, and how it is painted. The
// start ending of a line from (100,500) to (300,500) sits at x = 100, the
// end ending at x = 300.
TEST(LineEndings, ShapesFollowTheTableOfTheirStyle) {
  const double f = std::sqrt(81 - 20.25) + 1, R = 4.5;  // f + w
  struct TCase {
    std::int32_t style;
    bool atEnd;
    std::vector<double> points;  // x, y relative to the end point
    const char* paint;
  } cases[] = {
      {Tarvoni::leButt, false, {0, 3, 0, -3}, "S"},
      {Tarvoni::leClosedArrow, false, {1, 0, f, R, f, -R}, "s"},
      {Tarvoni::leClosedArrow, true, {-f, -R, -f, R, -1, 0}, "s"},
      {Tarvoni::leOpenArrow, false, {f, R, 1, 0, f, -R}, "S"},
      {Tarvoni::leOpenArrow, true, {-f, R, -1, 0, -f, -R}, "S"},
      {Tarvoni::leRClosedArrow, false, {-f, -R, -f, R, -1, 0}, "s"},
      {Tarvoni::leROpenArrow, true, {f, R, 1, 0, f, -R}, "S"},
      {Tarvoni::leDiamond, false, {-2.75, 0, 0, 2.75, 2.75, 0, 0, -2.75}, "s"},
      {Tarvoni::leDiamond, true, {2.75, 0, 0, -2.75, -2.75, 0, 0, 2.75}, "s"},
      {Tarvoni::leSquare, false, {-3, -3, -3, 3, 3, 3, 3, -3}, "s"},
      {Tarvoni::leSquare, true, {3, 3, 3, -3, -3, -3, -3, 3}, "s"},
      {Tarvoni::leSlash, true, {-4.5, -7.75, 4.5, 7.75}, "S"},
  };
  for (const TCase& c : cases) {
    DOCDRV::CStream out(256);
    const Tarvoni::TPoint start{100, 500}, end{300, 500};
    Tarvoni::PutLineEnding(out, c.style, c.atEnd ? end : start, c.atEnd ? start : end, 1, Tarvoni::TAnnotColor{},
                           c.atEnd);
    std::istringstream ops(std::string(reinterpret_cast<const char*>(out.GetBuffer(0)), out.GetSize()));
    std::vector<double> got, pending;
    std::string paint;
    for (std::string token; ops >> token;) {
      if (token == "m" || token == "l") {
        got.insert(got.end(), pending.begin(), pending.end());
        pending.clear();
      } else if (token == "S" || token == "s" || token == "b") {
        paint = token;
      } else if (token != "h") {
        pending.push_back(std::stod(token));
      }
    }
    SCOPED_TRACE(std::to_string(c.style) + (c.atEnd ? " end" : " start"));
    ASSERT_EQ(got.size(), c.points.size());
    const double x0 = c.atEnd ? 300 : 100;
    for (std::size_t i = 0; i < got.size(); i += 2) {
      EXPECT_NEAR(got[i], x0 + c.points[i], 0.002) << i / 2;
      EXPECT_NEAR(got[i + 1], 500 + c.points[i + 1], 0.002) << i / 2;
    }
    EXPECT_EQ(paint, c.paint);
  }
  // An interior colour fills the closed forms.
  DOCDRV::CStream out(256);
  Tarvoni::PutLineEnding(out, Tarvoni::leSquare, {100, 500}, {300, 500}, 1, Tarvoni::TAnnotColor{Rgb(255, 0, 0), 0},
                         false);
  const std::string filled(reinterpret_cast<const char*>(out.GetBuffer(0)), out.GetSize());
  EXPECT_NE(filled.find("b\n"), std::string::npos) << filled;
  // The extents that place the line proper and turn arrows round.
  const Tarvoni::TLineEndExtent arrow = Tarvoni::LineEndingExtent(Tarvoni::leClosedArrow, 2);
  EXPECT_EQ(arrow.Kind, 0);
  EXPECT_DOUBLE_EQ(arrow.Inset, 2);
  EXPECT_NEAR(arrow.Length, std::sqrt(324 - 81) + 2, 1e-9);
  EXPECT_DOUBLE_EQ(arrow.Below, 22);
  EXPECT_EQ(Tarvoni::LineEndingExtent(Tarvoni::leSlash, 0.5).Kind, 1);
  EXPECT_DOUBLE_EQ(Tarvoni::LineEndingExtent(Tarvoni::leSlash, 0.5).Above, 7.75);
  EXPECT_EQ(Tarvoni::LineEndingExtent(Tarvoni::leROpenArrow, 1).Kind, 2);
  EXPECT_DOUBLE_EQ(Tarvoni::LineEndingExtent(Tarvoni::leCircle, 1).Inset, 1);
}

// The circle ending is one arc of a full turn, as the content writer draws
// arcs: begun with a move-to on the circle, four quarter curves counter-
// clockwise, closed. The end ending starts on the side opposite the start
// ending's.
TEST(LineEndings, CircleIsOneArcOfAFullTurn) {
  // Operators and their numbers, in order.
  auto ops = [](const std::string& text) {
    std::vector<std::pair<std::string, std::vector<double>>> list;
    std::istringstream in(text);
    std::vector<double> numbers;
    for (std::string token; in >> token;) {
      if (std::isalpha(static_cast<unsigned char>(token[0]))) {
        list.emplace_back(token, numbers);
        numbers.clear();
      } else {
        numbers.push_back(std::stod(token));
      }
    }
    return list;
  };
  for (const bool atEnd : {false, true}) {
    SCOPED_TRACE(atEnd ? "end" : "start");
    const Tarvoni::TPoint start{100, 500}, end{300, 500};
    const Tarvoni::TPoint centre = atEnd ? end : start;
    DOCDRV::CStream out(512);
    Tarvoni::PutLineEnding(out, Tarvoni::leCircle, centre, atEnd ? start : end, 1, Tarvoni::TAnnotColor{}, atEnd);
    const auto got = ops(std::string(reinterpret_cast<const char*>(out.GetBuffer(0)), out.GetSize()));

    DOCDRV::CStream stream(512);
    Tarvoni::CContentWriter writer;
    writer.Attach(&stream, nullptr);
    writer.SetNewSubpath();
    writer.CircularArcPath(centre.x, centre.y, atEnd ? -3 : 3, 0, 360);
    writer.PaintShape(4);  // close and stroke
    writer.Finish();
    auto want = ops(std::string(reinterpret_cast<const char*>(stream.GetBuffer(0)), stream.GetSize()));
    // Only the path: the writer also sets its colours and line width.
    const std::string pathOps = "m l c h s";
    want.erase(std::remove_if(want.begin(), want.end(),
                              [&](const auto& op) { return pathOps.find(op.first) == std::string::npos; }),
               want.end());

    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[0].first, "m");
    EXPECT_NEAR(got[0].second[0], centre.x + (atEnd ? -3 : 3), 0.001);
    EXPECT_NEAR(got[0].second[1], 500, 0.001);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(got[i].first, "c") << i;
    EXPECT_EQ(got[5].first, "h");
    EXPECT_EQ(got[6].first, "s");
    // The first quarter runs up from the start point (counter-clockwise).
    EXPECT_NEAR(got[1].second[5], 500 + (atEnd ? -3 : 3), 0.001);
    ASSERT_EQ(want.size(), 6u);  // m, four c, s
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(got[i].first, want[i].first) << i;
      ASSERT_EQ(got[i].second.size(), want[i].second.size()) << i;
      for (std::size_t k = 0; k < got[i].second.size(); ++k)
        EXPECT_NEAR(got[i].second[k], want[i].second[k], 0.002) << i;
    }
  }
}

// The line stands LL + LLO off its end points (LL - LLO on the other side
// for a negative LL); its leader lines run LLE past it.
TEST(LineGeometry, LeaderLinesPlaceTheLine) {
  struct TCase {
    double ll, lle, llo, h, hE;
    bool drawn;
  } cases[] = {
      {0, 0, 0, 0, 0, false},  {20, 10, 5, 25, 35, true}, {-20, 10, 5, -25, -35, true},
      {0, 0, 4, 4, 4, true},   {0, 6, 0, 0, 6, true},     {-3, 0, 0, -3, -3, true},
  };
  for (const TCase& c : cases) {
    const Tarvoni::TLineLeaders l = Tarvoni::LineLeaders(c.ll, c.lle, c.llo);
    SCOPED_TRACE(std::to_string(c.ll) + " " + std::to_string(c.lle) + " " + std::to_string(c.llo));
    EXPECT_DOUBLE_EQ(l.h, c.h);
    EXPECT_DOUBLE_EQ(l.hE, c.hE);
    EXPECT_EQ(l.Drawn(), c.drawn);
  }
}

// The line proper and what a caption does to it, for a line 200 long: a
// caption across the line breaks it with a gap of the start inset on each
// side; a caption beside it hangs on a connector, which runs from the
// line's middle to a caption above or below it, along the line to a caption
// level with it past an end, and along and down to a caption past an end
// but above the end points.
TEST(LineGeometry, CaptionGapsAndConnectors) {
  using Path = std::vector<Tarvoni::TPoint>;
  struct TCase {
    const char* what;
    std::vector<float> box;  // empty: no caption
    double h, a, e;
    std::vector<Path> paths;
  } cases[] = {
      {"no caption", {}, 0, 2, 3, {{{2, 0}, {197, 0}}}},
      {"across", {80, -5, 120, 8}, 0, 2, 3, {{{2, 0}, {78, 0}}, {{122, 0}, {197, 0}}}},
      {"across, no gap without endings", {80, -5, 120, 8}, 0, 0, 0, {{{0, 0}, {80, 0}}, {{120, 0}, {200, 0}}}},
      {"across, wider than the line", {-10, -5, 210, 8}, 0, 1, 1, {}},
      {"above, over the middle", {80, 10, 120, 20}, 0, 1, 1, {{{1, 0}, {199, 0}}, {{100, 0}, {100, 10}}}},
      {"above, right", {110, 10, 150, 20}, 0, 1, 1, {{{1, 0}, {199, 0}}, {{100, 0}, {100, 15}, {110, 15}}}},
      {"above, left", {40, 10, 90, 20}, 0, 1, 1, {{{1, 0}, {199, 0}}, {{100, 0}, {100, 15}, {90, 15}}}},
      {"level, before the start", {-50, -5, -10, 8}, 0, 1, 1, {{{1, 0}, {199, 0}}, {{0, 0}, {-10, 0}}}},
      {"level, past the end", {210, -5, 250, 8}, 0, 1, 1, {{{1, 0}, {199, 0}}, {{200, 0}, {210, 0}}}},
      {"level, in the band", {80, 0.5f, 120, 8}, 0, 1, 1, {{{1, 0}, {199, 0}}}},
      {"below, over the middle", {80, -20, 120, -10}, 0, 1, 1, {{{1, 0}, {199, 0}}, {{100, 0}, {100, -10}}}},
      {"below, past the end, above the end points", {210, 5, 250, 15}, 20, 1, 1,
       {{{1, 20}, {199, 20}}, {{200, 20}, {230, 20}, {230, 15}}}},
      {"below, past the end, under the end points", {210, -30, 250, -20}, 0, 1, 1,
       {{{1, 0}, {199, 0}}, {{100, 0}, {100, -25}, {210, -25}}}},
      {"below, before the start, above the end points", {-50, 5, -10, 15}, 20, 1, 1,
       {{{1, 20}, {199, 20}}, {{0, 20}, {-30, 20}, {-30, 15}}}},
      {"below, before the start, under the end points", {-50, -30, -10, -20}, 0, 1, 1,
       {{{1, 0}, {199, 0}}, {{100, 0}, {100, -25}, {-10, -25}}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Path> got = Tarvoni::LinePaths(c.box.empty() ? nullptr : c.box.data(), 200, c.h, c.a, c.e);
    ASSERT_EQ(got.size(), c.paths.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].size(), c.paths[i].size()) << i;
      for (std::size_t k = 0; k < got[i].size(); ++k) {
        EXPECT_NEAR(got[i][k].x, c.paths[i][k].x, 1e-4) << i << " " << k;
        EXPECT_NEAR(got[i][k].y, c.paths[i][k].y, 1e-4) << i << " " << k;
      }
    }
  }
}

// Leader lines, the caption's gap and connector and circle endings as
// pdftoppm and mutool draw them. Every line runs from x 100.5 to 300.5, so
// that a line one point wide covers whole pixels.
TEST_F(Appearances, LeaderLinesCaptionsAndCirclesRender) {
  Begin("lineparts.pdf");
  const std::int32_t helvetica = pdf.SetFontA("Helvetica", 0, 20, false, 2);
  ASSERT_GE(helvetica, 0);
  auto line = [&](double y, double width, std::int32_t ending, const char* caption, Tarvoni::TLineAnnotParms parms) {
    const std::int32_t h = pdf.LineAnnotA(100.5, y, 300.5, y, width, ending, ending, Tarvoni::kAnnotNoColor,
                                          Rgb(0, 0, 0), 0, nullptr, nullptr, caption);
    ASSERT_GE(h, 0) << pdf.GetErrorMessage();
    parms.StructSize = sizeof(parms);
    ASSERT_EQ(pdf.SetLineAnnotParms(h, helvetica, 20, &parms), 0) << pdf.GetErrorMessage();
  };
  Tarvoni::TLineAnnotParms up{}, down{}, inlined{}, moved{}, plain{};
  up.LeaderLineLen = 20, up.LeaderLineExtend = 10, up.LeaderLineOffset = 5;
  down.LeaderLineLen = -20, down.LeaderLineExtend = 10, down.LeaderLineOffset = 5;
  inlined.Caption = 1;
  moved.Caption = 1, moved.CaptionOffsetX = 60, moved.CaptionOffsetY = 30;
  line(300.5, 1, Tarvoni::leNone, nullptr, up);
  line(200.5, 1, Tarvoni::leNone, nullptr, down);
  line(500.5, 2, Tarvoni::leNone, ".....", inlined);
  line(600.5, 1, Tarvoni::leNone, ".....", moved);
  line(700.5, 1, Tarvoni::leCircle, nullptr, plain);
  Close();

  // "....." in Helvetica 20 is 27.8 wide: its box runs from x 186.6 to
  // 214.4, its dots lie under the line's level.
  struct TProbe {
    double x, y;
    bool inked;
    const char* what;
  } probes[] = {
      {200.5, 325.5, true, "line at LL + LLO"},
      {200.5, 320.5, false, "nothing at LL"},
      {100.5, 303.5, false, "leader offset"},
      {100.5, 310.5, true, "leader line"},
      {300.5, 333.5, true, "leader extension"},
      {100.5, 337.5, false, "past the extension"},
      {200.5, 175.5, true, "line at -(LL + LLO)"},
      {100.5, 198.5, false, "leader offset below"},
      {100.5, 167.5, true, "leader extension below"},
      {100.5, 163.5, false, "past the extension below"},
      {150.5, 500.5, true, "line before the caption"},
      {185.5, 500.5, true, "line up to the caption, no gap without endings"},
      {215.5, 500.5, true, "line from the caption on"},
      {200.5, 500.5, false, "gap for the caption"},
      {200.5, 612.5, true, "connector up from the middle"},
      {195.5, 612.5, false, "beside the connector"},
      {97.5, 700.5, true, "circle at the start"},
      {100.5, 703.5, true, "circle top"},
      {100.5, 702.0, false, "inside the circle"},
      {303.5, 700.5, true, "circle at the end"},
  };
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(raster.width, 0) << tool;
    for (const TProbe& p : probes) EXPECT_EQ(Inked(raster, p.x, p.y), p.inked) << tool << ": " << p.what;
    // The connector to the caption moved right and up turns right at the
    // caption's middle height and runs to its left side (x 246.6).
    int across = 0;
    for (int y = 615; y < 650; ++y) across += Inked(raster, 225.5, y + 0.5);
    EXPECT_GE(across, 1) << tool << ": no connector across to the caption";
    EXPECT_LE(across, 2) << tool;
  }
}

// An ink stroke through three points is one chain of Bezier curves: half
// way along its first segment it lies well above the straight polyline.
TEST_F(Appearances, InkStrokeIsSmoothedIntoCurves) {
  Begin("ink.pdf");
  const TFltPoint points[] = {{100, 300}, {200, 500}, {300, 300}};
  ASSERT_GE(pdf.InkAnnotA(points, 3, 3, Rgb(0, 0, 0), 0, nullptr, nullptr, nullptr), 0);
  Close();

  // The first curve: (100,300), control points (133.3,366.7) and (125.5,500), (200,500).
  const double t = 0.5, u = 1 - t;
  const double cx = u * u * u * 100 + 3 * u * u * t * (100 + 100 / 3.0) + 3 * u * t * t * (200 - std::hypot(100, 200) / 3) +
                    t * t * t * 200;
  const double cy = u * u * u * 300 + 3 * u * u * t * (300 + 200 / 3.0) + 3 * u * t * t * 500 + t * t * t * 500;
  const double polylineY = 300 + 2 * (cx - 100);
  ASSERT_GT(cy - polylineY, 30);
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(raster.width, 0) << tool;
    EXPECT_TRUE(Inked(raster, cx, cy)) << tool << " at the curve " << cx << "," << cy;
    EXPECT_FALSE(Inked(raster, cx, polylineY)) << tool << " at the polyline " << cx << "," << polylineY;
  }
}

// Each segment runs between two points with control points on the tangent
// through them, a third of the way to the neighbour.
TEST(SmoothStroke, ControlPointsLieOnTheTangents) {
  const std::vector<Tarvoni::TPoint> p = Tarvoni::SmoothStroke({0, 0, 10, 0, 20, 10}, 1.0 / 3.0);
  const double want[7][2] = {{0, 0}, {3.333, 0}, {7.019, -1.491}, {10, 0}, {14.216, 2.108}, {16.667, 6.667}, {20, 10}};
  ASSERT_EQ(p.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_NEAR(p[i].x, want[i][0], 0.001) << i;
    EXPECT_NEAR(p[i].y, want[i][1], 0.001) << i;
  }
  EXPECT_EQ(Tarvoni::SmoothStroke({5, 5}, 1.0 / 3.0).size(), 0u);
  EXPECT_EQ(Tarvoni::SmoothStroke({0, 0, 3, 6}, 1.0 / 3.0).size(), 4u);
}

// A stamp shows its word in the stamp font's outlines: no font, no text a
// text extractor finds, but the letters' ink in the stamp colour.
TEST_F(Appearances, StampWordIsDrawnWithOutlineGlyphs) {
  Begin("stamp.pdf");
  const std::int32_t h = pdf.StampAnnotA(Tarvoni::rsApproved, 100, 500, 201.63, 80, "Ann", nullptr, nullptr);
  ASSERT_GE(h, 0);
  Close();

  EXPECT_EQ(Show(path, "trailer/Root/Pages/Kids/1/Annots/1/AP/N/Resources/Font").find("/Type/Font"),
            std::string::npos);
  EXPECT_EQ(RunTool("pdftotext '" + path + "' -").find("APPROVED"), std::string::npos);
  const std::vector<std::string> stamps = ObjectsWith(CompactObjects(path), "/Stamp");
  ASSERT_EQ(stamps.size(), 1u);
  // The height follows the width: 54.28 measured down from the top edge.
  EXPECT_NE(stamps[0].find("\"/Rect\":[100,525.7"), std::string::npos) << stamps[0];
  EXPECT_NE(stamps[0].find(",301.63,580]"), std::string::npos) << stamps[0];

  // "APPROVED" at scale 0.03 starts 24.1 units in; the stem of its D lies
  // 132.4 + 2.7 units further, its middle 14.6 + 10 units above the frame's
  // bottom (one unit up for the shadow).
  const double y = 525.72 + 1 + 24.6;
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(raster.width, 0) << tool;
    const rendered_page::Rgb stem = raster.At(100 + 24.1 + 132.4 + 2.7 - 0.3, y);
    EXPECT_TRUE(rendered_page::Near(stem, {62, 172, 72}, 40)) << tool << " " << rendered_page::Str(stem);
    // Inside the D's bowl the page shows.
    EXPECT_FALSE(Inked(raster, 100 + 24.1 + 132.4 + 9.5, y)) << tool;
    // Letters are drawn all along the word.
    EXPECT_GT(Bands(InkedRows(raster, 130, 270, 538, 562)), 0) << tool;
  }
}

// The stamp font has the glyphs the words need, with their widths.
TEST(StampFont, GlyphsAndWidths) {
  for (const char* word : {"APPROVED", "NOT FOR PUPLICRELEASE", "ABTEILUNGS-INTERN"})
    for (const char* c = word; *c; ++c) EXPECT_NE(Tarvoni::GetStampGlyph(static_cast<std::uint8_t>(*c)), nullptr) << *c;
  for (std::uint8_t c : {0xC8, 0xC9, 0xD6, 0xDC}) EXPECT_NE(Tarvoni::GetStampGlyph(c), nullptr) << int(c);
  for (char c : {'Q', 'Y', 'a', '1'}) EXPECT_EQ(Tarvoni::GetStampGlyph(static_cast<std::uint8_t>(c)), nullptr) << c;
  EXPECT_DOUBLE_EQ(Tarvoni::StampTextWidth("APPROVED", 0.03), 5061 * 0.03);
  EXPECT_EQ(Tarvoni::StampWord(1, Tarvoni::rsForPublicRelease), std::string("\x03" "ZURVER\xD6" "FFENTLICHUNG"));
  EXPECT_EQ(Tarvoni::StampWord(2, Tarvoni::rsForPublicRelease), "A PUPLIER");
  EXPECT_EQ(Tarvoni::StampWord(0, 14), "");
}

// Note and attachment icons have sizes of their own. A note keeps the
// 24 x 24 rectangle its creator gives it and shows its icon at the icon's
// size in the upper left corner; an attachment's rectangle takes the icon's
// size from its lower left corner. The icon, outlined in black, is drawn
// there and nothing beside it.
TEST_F(Appearances, IconsTakeTheirOwnSize) {
  Begin("iconsizes.pdf");
  const std::string attached = TmpPath(PerTest("attached.txt"));
  WriteFile(attached, "attached");
  const struct {
    bool note;
    std::int32_t icon;
    int w, h;
  } icons[] = {{true, Tarvoni::aiComment, 18, 18}, {true, Tarvoni::aiHelp, 21, 21},
               {true, Tarvoni::aiInsert, 17, 20},  {true, Tarvoni::aiNote, 18, 20},
               {false, Tarvoni::faiPaperClip, 7, 17}, {false, Tarvoni::faiTag, 20, 16}};
  for (std::size_t i = 0; i < std::size(icons); ++i) {
    const double x = 50 + 80 * static_cast<double>(i);
    const std::int32_t h = icons[i].note ? pdf.TextAnnotA(x, 600, 100, 50, "Ann", "Note", icons[i].icon, false)
                                         : pdf.FileAttachAnnotA(x, 600, icons[i].icon, "Ann", "File", attached.c_str(), false);
    ASSERT_GE(h, 0) << pdf.GetErrorMessage();
  }
  Close();
  const std::string objects = CompactObjects(path);
  std::vector<std::string> annots = ObjectsWith(objects, "/Text");
  for (const std::string& attachment : ObjectsWith(objects, "/FileAttachment")) annots.push_back(attachment);
  ASSERT_EQ(annots.size(), std::size(icons));
  for (std::size_t i = 0; i < std::size(icons); ++i) {
    const int x = 50 + 80 * static_cast<int>(i);
    const int w = icons[i].note ? 24 : icons[i].w, h = icons[i].note ? 24 : icons[i].h;
    const std::string rect = "\"/Rect\":[" + std::to_string(x) + ",600," + std::to_string(x + w) + "," +
                             std::to_string(600 + h) + "]";
    EXPECT_NE(annots[i].find(rect), std::string::npos) << rect << " in " << annots[i];
  }
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(raster.width, 0) << tool;
    for (std::size_t i = 0; i < std::size(icons); ++i) {
      const int x = 50 + 80 * static_cast<int>(i);
      int inside = 0, beside = 0, black = 0;
      for (int dy = 0; dy < 26; ++dy)
        for (int dx = 0; dx < 30; ++dx) {
          const rendered_page::Rgb c = raster.At(x + dx + 0.5, 600 + dy + 0.5);
          const bool ink = Inked(raster, x + dx + 0.5, 600 + dy + 0.5);
          const int top = icons[i].note ? 24 : icons[i].h;
          (dx < icons[i].w && dy >= top - icons[i].h && dy < top ? inside : beside) += ink;
          black += c.r + c.g + c.b < 3 * 150;
        }
      EXPECT_GT(inside, 10) << tool << ": icon " << i;
      EXPECT_EQ(beside, 0) << tool << ": icon " << i;
      EXPECT_GT(black, 5) << tool << ": outline of icon " << i;
    }
  }
}

// The new-paragraph and paragraph notes have icons of their own.
TEST_F(Appearances, ParagraphIconsAreNotTheNoteSheet) {
  Begin("icons.pdf");
  const std::int32_t icons[] = {Tarvoni::aiNote, Tarvoni::aiNewParagraph, Tarvoni::aiParagraph};
  for (int i = 0; i < 3; ++i)
    ASSERT_GE(pdf.TextAnnotA(100 + 100 * i, 600, 200, 100, "Ann", "Note", icons[i], false), 0);
  Close();
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(raster.width, 0) << tool;
    int differ[2] = {0, 0};
    for (int y = 600; y < 624; ++y)
      for (int x = 0; x < 24; ++x)
        for (int i = 1; i < 3; ++i)
          differ[i - 1] += !rendered_page::Near(raster.At(100 + x + 0.5, y + 0.5), raster.At(100 + 100 * i + x + 0.5, y + 0.5), 30);
    EXPECT_GT(differ[0], 40) << tool << ": new paragraph";
    EXPECT_GT(differ[1], 40) << tool << ": paragraph";
  }
}

// A rich-media annotation gets no appearance from the engine: the reader
// that plays its media draws it. The file is written without /AP and both
// readers draw nothing where it lies.
TEST_F(Appearances, RichMediaHasNoAppearanceOfItsOwn) {
  Begin("richmedia.pdf");
  const std::string movie = TmpPath(PerTest("clip.swf"));
  {
    std::FILE* f = std::fopen(movie.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("FWS\x09 not really a movie", f);
    std::fclose(f);
  }
  ASSERT_GE(pdf.RichMediaAnnotA(100, 500, 200, 150, 0, movie.c_str(), nullptr, nullptr), 0) << pdf.GetErrorMessage();
  Close();
  std::remove(movie.c_str());
  const std::vector<std::string> annots = ObjectsWith(CompactObjects(path), "/RichMedia");
  ASSERT_EQ(annots.size(), 1u);
  EXPECT_EQ(annots[0].find("\"/AP\""), std::string::npos) << annots[0];
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(raster.width, 0) << tool;
    for (const auto& [x, y] : {std::pair{100.5, 575.0}, {200.0, 575.0}, {120.0, 520.0}})
      EXPECT_TRUE(rendered_page::Near(raster.At(x, y), {255, 255, 255}, 4)) << tool << " " << x << " " << y;
  }
}

// Icon fit: the defaults are not written, the others are.
TEST(IconFit, WritesWhatDiffersFromTheDefaults) {
  Tarvoni::CPDF engine;
  auto write = [&engine](const Tarvoni::CPDFIconFitDict& fit) {
    DOCDRV::CStream out(256);
    fit.Write(engine, out, 0);
    return std::string(reinterpret_cast<const char*>(out.GetBuffer(0)), out.GetSize());
  };
  EXPECT_EQ(write(Tarvoni::CPDFIconFitDict{}), "/IF<<>>");
  Tarvoni::CPDFIconFitDict fit;
  fit.A = {0.25f, 0};
  fit.FB = true;
  fit.Proportional = false;
  fit.ScaleWhen = 3;
  EXPECT_EQ(write(fit), "/IF<</A[.25 0]/FB true/S/A/SW/N>>");
}

// A shading pattern paints the shading where the path is filled: red on
// the left of the rectangle, blue on its right.
TEST_F(Appearances, ShadingPatternPaintsItsShading) {
  Begin("shadingpattern.pdf");
  const std::int32_t shading = pdf.CreateAxialShading(100, 0, 300, 0, 1, 0x0000FF, 0xFF0000, true, true);
  ASSERT_GE(shading, 0);
  const std::int32_t pattern = pdf.CreateShadingPattern(shading, nullptr);
  ASSERT_GE(pattern, 0) << pdf.GetErrorMessage();
  EXPECT_LT(pdf.CreateShadingPattern(shading + 7, nullptr), 0);
  ASSERT_EQ(pdf.ApplyShadingPattern(pattern, 0), 0);
  ASSERT_EQ(pdf.Rectangle(100, 500, 200, 100, Tarvoni::fmFill), 0);
  Close();
  const std::vector<std::string> patterns = annot_json::ObjectsWithKey(CompactObjects(path), "/Type", "/Pattern");
  ASSERT_EQ(patterns.size(), 1u);
  EXPECT_NE(patterns[0].find("\"/PatternType\":2"), std::string::npos) << patterns[0];
  EXPECT_NE(patterns[0].find("\"/Shading\":\""), std::string::npos) << patterns[0];
  EXPECT_EQ(patterns[0].find("/Matrix"), std::string::npos) << patterns[0];
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(raster.width, 0) << tool;
    EXPECT_TRUE(rendered_page::Near(raster.At(105, 550), {255, 0, 0}, 30)) << tool << rendered_page::Str(raster.At(105, 550));
    EXPECT_TRUE(rendered_page::Near(raster.At(295, 550), {0, 0, 255}, 30)) << tool << rendered_page::Str(raster.At(295, 550));
    EXPECT_TRUE(rendered_page::Near(raster.At(320, 550), {255, 255, 255}, 4)) << tool;
  }
}

} // namespace annotation_appearances_test

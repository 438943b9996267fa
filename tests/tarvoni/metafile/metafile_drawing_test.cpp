// Metafiles drawn with libEMF convert into page content that qpdf accepts
// and that pdftoppm draws where the GDI calls put it: shapes, pens,
// brushes, map modes and world transformations.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "emf_test_util.h"

namespace metafile_drawing_test {

using namespace emftest;
using rendered_page::Near;
using rendered_page::Rgb;
using rendered_page::Str;

namespace {

constexpr int kW = 400, kH = 300;

struct Sample {
  double x, y;  // logical units = points from the top-left corner
  Rgb want;
};

// Converts, checks the file and compares the pixels at the samples.
void ExpectDrawn(const std::string& name, const Bytes& emf, const std::vector<Sample>& samples) {
  ASSERT_FALSE(emf.empty());
  const Converted c = Convert(name, emf, kW, kH);
  ASSERT_EQ(c.insert, 1) << c.error;
  ASSERT_TRUE(c.closed);
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
  const rendered_page::Raster page = Render(c.pdf);
  ASSERT_EQ(page.width, kW);
  for (const Sample& s : samples) {
    const Rgb got = page.At(s.x, kH - s.y);
    EXPECT_TRUE(Near(got, s.want, 8)) << name << " at (" << s.x << ", " << s.y << "): " << Str(got) << " want "
                                      << Str(s.want);
  }
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

HPEN NullPen() { return static_cast<HPEN>(GetStockObject(NULL_PEN)); }

} // namespace

TEST(MetafileDrawing, ShapesStandWhereTheyWereDrawn) {
  const Bytes emf = Draw("shapes", kW, kH, [](HDC dc) {
    SelectObject(dc, NullPen());
    SelectObject(dc, CreateSolidBrush(RGB(255, 0, 0)));
    Rectangle(dc, 20, 20, 120, 80);
    SelectObject(dc, CreateSolidBrush(RGB(0, 0, 255)));
    Ellipse(dc, 200, 20, 300, 120);
    SelectObject(dc, CreateSolidBrush(RGB(0, 255, 0)));
    POINT tri[3] = {{20, 280}, {120, 280}, {70, 180}};
    Polygon(dc, tri, 3);
  });
  ExpectDrawn("shapes", emf,
              {{70, 50, kRed},
               {130, 50, kWhite},
               {250, 70, kBlue},
               {205, 25, kWhite},  // outside the ellipse, inside its box
               {70, 260, kGreen},
               {25, 190, kWhite},
               {270, 260, kWhite}});
}

TEST(MetafileDrawing, LinesPolylinesAndCurves) {
  const Bytes emf = Draw("lines", kW, kH, [](HDC dc) {
    SelectObject(dc, CreatePen(PS_SOLID, 6, RGB(0, 0, 0)));
    MoveToEx(dc, 20, 40, nullptr);
    LineTo(dc, 380, 40);
    POINT zig[3] = {{20, 100}, {200, 100}, {200, 200}};
    Polyline(dc, zig, 3);
    POINT flat[2] = {{20, 250}, {150, 250}};
    Polyline(dc, flat, 2);
    POINT curve[4] = {{250, 280}, {250, 200}, {380, 200}, {380, 280}};
    PolyBezier(dc, curve, 4);
  });
  ExpectDrawn("lines", emf,
              {{100, 40, kBlack},
               {100, 50, kWhite},
               {100, 100, kBlack},
               {200, 150, kBlack},
               {100, 150, kWhite},
               {80, 250, kBlack},
               {315, 220, kBlack},  // top of the curve: 0.75 of the control height
               {315, 260, kWhite}});
}

TEST(MetafileDrawing, PenWidthColourAndDashes) {
  const Bytes emf = Draw("pens", kW, kH, [](HDC dc) {
    SelectObject(dc, CreatePen(PS_SOLID, 20, RGB(0, 0, 255)));
    MoveToEx(dc, 20, 50, nullptr);
    LineTo(dc, 380, 50);
    SelectObject(dc, CreatePen(PS_DASH, 1, RGB(255, 0, 0)));
    MoveToEx(dc, 20, 150, nullptr);
    LineTo(dc, 380, 150);
    SelectObject(dc, GetStockObject(NULL_PEN));
    MoveToEx(dc, 20, 250, nullptr);
    LineTo(dc, 380, 250);
  });
  ExpectDrawn("pens", emf, {{200, 42, kBlue}, {200, 58, kBlue}, {200, 66, kWhite}, {200, 250, kWhite}});
  // The dashed line alternates: red dashes with gaps between them.
  const Converted c = Convert("pens-dash", emf, kW, kH);
  const rendered_page::Raster page = Render(c.pdf);
  // pdftoppm draws the one-unit line into the pixel row below y = 150.
  int red = 0, white = 0;
  for (int x = 40; x < 360; ++x) {
    const Rgb p = page.At(x, kH - 150.5);
    red += Near(p, kRed, 8);
    white += Near(p, kWhite, 8);
  }
  EXPECT_GT(red, 100);
  EXPECT_GT(white, 40);
}

// Styled pens one unit wide draw their dashes in pixels of the frame,
// however small the logical units are.
TEST(MetafileDrawing, DashesOfThinPensKeepTheirLengthUnderFineMappings) {
  struct Case {
    const char* name;
    std::function<void(HDC)> map;
    std::function<HPEN()> pen;
    POINT from, to;  // the line from (32, 150) to (360, 150) in frame pixels
  };
  const LOGBRUSH redBrush{BS_SOLID, RGB(255, 0, 0), 0};
  const Case cases[] = {
      {"himetric", [](HDC dc) { SetMapMode(dc, MM_HIMETRIC); },
       [] { return CreatePen(PS_DASH, 1, RGB(255, 0, 0)); }, {1000, -4688}, {11250, -4688}},
      {"anisotropic",
       [](HDC dc) {
         SetMapMode(dc, MM_ANISOTROPIC);
         SetWindowExtEx(dc, 4000, 3000, nullptr);
         SetViewportExtEx(dc, kW, kH, nullptr);
       },
       [] { return CreatePen(PS_DASHDOT, 1, RGB(255, 0, 0)); }, {320, 1500}, {3600, 1500}},
      {"extended cosmetic", [](HDC dc) { SetMapMode(dc, MM_HIMETRIC); },
       [&redBrush] { return ExtCreatePen(PS_COSMETIC | PS_DASH, 1, &redBrush, 0, nullptr); }, {1000, -4688}, {11250, -4688}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes emf = Draw("thin-dashes", kW, kH, [&c](HDC dc) {
      c.map(dc);
      SelectObject(dc, c.pen());
      MoveToEx(dc, c.from.x, c.from.y, nullptr);
      LineTo(dc, c.to.x, c.to.y);
    });
    const Converted converted = Convert("thin-dashes", emf, kW, kH);
    ASSERT_EQ(converted.insert, 1) << converted.error;
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(converted.pdf, &qpdf)) << qpdf;
    const rendered_page::Raster page = Render(converted.pdf);
    // Red dashes with white gaps along the line, and the gaps are wide.
    int red = 0, white = 0, longestGap = 0;
    for (int x = 40, gap = 0; x < 350; ++x) {
      const Rgb p = page.At(x, kH - 150.5);
      red += Near(p, kRed, 8);
      white += Near(p, kWhite, 8);
      gap = Near(p, kWhite, 8) ? gap + 1 : 0;
      longestGap = std::max(longestGap, gap);
    }
    EXPECT_GT(red, 60);
    EXPECT_GT(white, 40);
    EXPECT_GE(longestGap, 2);
  }
}

// A line keeps the width its pen had in the mapping it was drawn in when
// the mapping changes before anything else is drawn.
TEST(MetafileDrawing, LinesKeepTheWidthOfTheirMapping) {
  const Bytes emf = Draw("width-mapping", kW, kH, [](HDC dc) {
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 2 * kW, 2 * kH, nullptr);
    SetViewportExtEx(dc, kW, kH, nullptr);
    SelectObject(dc, CreatePen(PS_SOLID, 20, RGB(0, 0, 0)));  // 10 units on the page
    MoveToEx(dc, 40, 200, nullptr);
    LineTo(dc, 760, 200);
    SetWindowExtEx(dc, kW, kH, nullptr);
  });
  ExpectDrawn("width-mapping", emf, {{200, 97, kBlack}, {200, 103, kBlack}, {200, 92, kWhite}, {200, 108, kWhite}});
}

// CloseFigure closes the figure of a path bracket; outside one it leaves
// the lines drawn so far open.
TEST(MetafileDrawing, CloseFigureActsOnlyInAPathBracket) {
  RecordWriter w(kW, kH);
  w.Record(38, {1, 0, 6, 0, 0}).Record(37, {1})  // a black pen 6 units wide
      .Record(27, {20, 20}).Record(54, {200, 20}).Record(54, {200, 200})  // MoveToEx, LineTo, LineTo
      .Record(61, {})                                                     // EMR_CLOSEFIGURE
      .Record(59, {})                                                     // EMR_BEGINPATH
      .Record(27, {220, 20}).Record(54, {380, 20}).Record(54, {380, 200})
      .Record(61, {})
      .Record(60, {})   // EMR_ENDPATH
      .Record(64, {});  // EMR_STROKEPATH
  ExpectDrawn("close-figure", w.Finish(),
              {{110, 20, kBlack}, {200, 110, kBlack}, {110, 110, kWhite},  // open outside the bracket
               {300, 20, kBlack}, {380, 110, kBlack}, {300, 110, kBlack}});  // closed inside it
}

// A PolyBezier record of three points draws one curve from the current
// position.
TEST(MetafileDrawing, ThreePointBezierStartsAtTheCurrentPosition) {
  RecordWriter w(kW, kH);
  w.Record(38, {1, 0, 6, 0, 0}).Record(37, {1})  // a black pen 6 units wide
      .Record(27, {20, 150})                       // EMR_MOVETOEX
      .Record(2, {0, 0, 0, 0, 3, 20, 50, 380, 50, 380, 150});  // EMR_POLYBEZIER
  ExpectDrawn("bezier-3", w.Finish(),
              {{20, 140, kBlack},    // the curve leaves the current position upward
               {200, 75, kBlack},    // its top: 0.75 of the control height
               {380, 140, kBlack},   // and comes down to its end point
               {200, 150, kWhite}});
}

TEST(MetafileDrawing, StockAndNullBrushes) {
  const Bytes emf = Draw("brushes", kW, kH, [](HDC dc) {
    SelectObject(dc, NullPen());
    SelectObject(dc, GetStockObject(GRAY_BRUSH));
    Rectangle(dc, 20, 20, 120, 120);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, 150, 20, 250, 120);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SelectObject(dc, CreatePen(PS_SOLID, 4, RGB(0, 255, 0)));
    Rectangle(dc, 280, 20, 380, 120);
  });
  ExpectDrawn("brushes", emf,
              {{70, 70, Rgb{128, 128, 128}}, {200, 70, kBlack}, {330, 70, kWhite}, {280, 70, kGreen}});
}

TEST(MetafileDrawing, MapModesMapLogicalUnits) {
  // Anisotropic: 1000 x 1000 logical units on the 400 x 300 frame.
  const Bytes aniso = Draw("aniso", kW, kH, [](HDC dc) {
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 1000, 1000, nullptr);
    SetViewportExtEx(dc, kW, kH, nullptr);
    SelectObject(dc, NullPen());
    SelectObject(dc, CreateSolidBrush(RGB(255, 0, 0)));
    Rectangle(dc, 500, 500, 1000, 1000);
  });
  ExpectDrawn("aniso", aniso, {{300, 225, kRed}, {150, 100, kWhite}, {190, 160, kWhite}, {210, 160, kRed}});
  // Low metric: tenths of a millimetre, y up; 3.2 device pixels a millimetre.
  const Bytes metric = Draw("lometric", kW, kH, [](HDC dc) {
    SetMapMode(dc, MM_LOMETRIC);
    SelectObject(dc, NullPen());
    SelectObject(dc, CreateSolidBrush(RGB(0, 0, 255)));
    Rectangle(dc, 100, -100, 600, -400);  // pixels (32, 32) to (192, 128)
  });
  ExpectDrawn("lometric", metric, {{100, 80, kBlue}, {36, 36, kBlue}, {28, 80, kWhite}, {100, 134, kWhite}});
}

TEST(MetafileDrawing, WorldTransformsMoveScaleAndCombine) {
  const Bytes emf = Draw("world", kW, kH, [](HDC dc) {
    SelectObject(dc, NullPen());
    SelectObject(dc, CreateSolidBrush(RGB(0, 255, 0)));
    XFORM scale{2, 0, 0, 2, 100, 50};
    SetWorldTransform(dc, &scale);
    Rectangle(dc, 0, 0, 50, 50);  // (100, 50) to (200, 150)
    XFORM shift{1, 0, 0, 1, 100, 0};
    ModifyWorldTransform(dc, &shift, MWT_LEFTMULTIPLY);  // moves by 200 on the page
    Rectangle(dc, 0, 60, 20, 70);                          // (300, 170) to (340, 190)
    XFORM unused{1, 0, 0, 1, 0, 0};
    ModifyWorldTransform(dc, &unused, MWT_IDENTITY);
    Rectangle(dc, 10, 250, 30, 270);
  });
  ExpectDrawn("world", emf,
              {{150, 100, kGreen},
               {95, 100, kWhite},
               {205, 100, kWhite},
               {320, 180, kGreen},
               {250, 180, kWhite},
               {20, 260, kGreen}});
}

TEST(MetafileDrawing, PathBracketsFillAndStroke) {
  const Bytes emf = Draw("paths", kW, kH, [](HDC dc) {
    SelectObject(dc, CreatePen(PS_SOLID, 8, RGB(0, 0, 0)));
    SelectObject(dc, CreateSolidBrush(RGB(255, 0, 0)));
    BeginPath(dc);
    MoveToEx(dc, 20, 20, nullptr);
    LineTo(dc, 180, 20);
    LineTo(dc, 180, 120);
    LineTo(dc, 20, 120);
    CloseFigure(dc);
    EndPath(dc);
    FillPath(dc);
    BeginPath(dc);
    Ellipse(dc, 220, 20, 380, 180);
    EndPath(dc);
    StrokeAndFillPath(dc);
  });
  ExpectDrawn("paths", emf, {{100, 70, kRed}, {20, 70, kRed}, {300, 100, kRed}, {220, 100, kBlack}, {300, 200, kWhite}});
}

// A rectangle drawn with a wide round pen keeps square outer corners.
TEST(MetafileDrawing, RectanglesHaveSquareCorners) {
  const Bytes emf = Draw("rect-corners", kW, kH, [](HDC dc) {
    SelectObject(dc, CreatePen(PS_SOLID, 20, RGB(0, 0, 0)));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 100, 100, 300, 200);
  });
  ExpectDrawn("rect-corners", emf, {{92, 92, kBlack}, {308, 208, kBlack}, {200, 150, kWhite}});
}

// An ellipse runs the same way round as a rectangle in a path: with the
// winding rule the ellipse inside the rectangle is filled, not a hole.
TEST(MetafileDrawing, EllipsesRunLikeRectanglesInAPath) {
  const Bytes emf = Draw("ellipse-winding", kW, kH, [](HDC dc) {
    SelectObject(dc, NullPen());
    SelectObject(dc, CreateSolidBrush(RGB(255, 0, 0)));
    SetPolyFillMode(dc, WINDING);
    BeginPath(dc);
    Rectangle(dc, 20, 20, 380, 280);
    Ellipse(dc, 100, 100, 300, 200);
    EndPath(dc);
    FillPath(dc);
  });
  ExpectDrawn("ellipse-winding", emf, {{200, 150, kRed}, {40, 40, kRed}, {390, 290, kWhite}});
}

TEST(MetafileDrawing, HatchedBrushesDrawLinesOverTheBackground) {
  // Horizontal hatch in red over an opaque yellow background, and a cross
  // hatch over a transparent one.
  const Bytes emf = Draw("hatches", kW, kH, [](HDC dc) {
    SelectObject(dc, NullPen());
    LOGBRUSH horizontal{BS_HATCHED, RGB(255, 0, 0), HS_HORIZONTAL};
    SelectObject(dc, CreateBrushIndirect(&horizontal));
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(255, 255, 0));
    Rectangle(dc, 20, 20, 180, 180);
    LOGBRUSH cross{BS_HATCHED, RGB(0, 0, 255), HS_CROSS};
    SelectObject(dc, CreateBrushIndirect(&cross));
    SetBkMode(dc, TRANSPARENT);
    Rectangle(dc, 220, 20, 380, 180);
  });
  const Converted c = Convert("hatches", emf, kW, kH);
  ASSERT_EQ(c.insert, 1) << c.error;
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
  const rendered_page::Raster page = Render(c.pdf);
  // Down a column: red hatch rows between yellow background rows, nothing
  // outside the rectangle.
  int red = 0, yellow = 0, blue = 0, white = 0;
  for (int y = 25; y < 175; ++y) {
    const Rgb left = page.At(100.5, kH - y - 0.5), right = page.At(300.5, kH - y - 0.5);
    // Hatch lines are thinner than a pixel: red shows as reddened rows.
    red += left.r > 200 && left.g < 200 && left.b < 60;
    yellow += Near(left, Rgb{255, 255, 0}, 8);
    blue += right.b > 200 && right.r < 230;
    white += Near(right, kWhite, 8);
  }
  EXPECT_GT(red, 5);
  EXPECT_GT(yellow, 50);
  EXPECT_GT(blue, 5);
  EXPECT_GT(white, 50);
  EXPECT_TRUE(Near(page.At(200, kH - 100), kWhite, 8));
  // The hatches are tiling patterns, one per hatch and colours.
  const std::string content = Content(c.pdf);
  EXPECT_EQ(Count(content, "/PatternType 1"), 2u) << content;
  EXPECT_NE(content.find("/Pattern cs"), std::string::npos);
}

// Under a CMYK or gray colour model the hatch patterns are written in that
// model's space, as the converter's other colours: red lines over yellow
// become C 0 M 1 Y 1 K 0 over Y 1, or their gray levels.
TEST(MetafileDrawing, HatchColoursFollowTheColourModel) {
  const Bytes emf = Draw("hatch-model", kW, kH, [](HDC dc) {
    SelectObject(dc, NullPen());
    LOGBRUSH horizontal{BS_HATCHED, RGB(255, 0, 0), HS_HORIZONTAL};
    SelectObject(dc, CreateBrushIndirect(&horizontal));
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(255, 255, 0));
    Rectangle(dc, 20, 20, 180, 180);
  });
  const struct {
    const char* name;
    int space;
    const char* line;
    const char* back;
  } cases[] = {{"rgb", 0, "1 0 0 RG", "1 1 0 rg"},
               {"cmyk", 1, "0 1 1 0 K", "0 0 1 0 k"},
               {"gray", 2, ".30196 G", ".8902 g"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const Converted c = Convert(std::string("hatch-model-") + k.name, emf, kW, kH, 0, 0, k.space);
    ASSERT_EQ(c.insert, 1) << c.error;
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
    const std::string content = Content(c.pdf);
    EXPECT_EQ(Count(content, "/PatternType 1"), 1u) << content;
    EXPECT_NE(content.find(k.line), std::string::npos) << content;
    EXPECT_NE(content.find(k.back), std::string::npos) << content;
    // Drawn: reddened rows between background rows in the column.
    const rendered_page::Raster page = Render(c.pdf);
    int lines = 0, back = 0;
    for (int y = 25; y < 175; ++y) {
      const Rgb p = page.At(100.5, kH - y - 0.5);
      if (k.space == 2) {
        lines += p.r < 200 && p.r == p.g;
        back += Near(p, Rgb{227, 227, 227}, 10);
      } else {
        lines += p.r > 200 && p.g < 200 && p.b < 60;
        back += p.r > 230 && p.g > 230 && p.b < 60;
      }
    }
    EXPECT_GT(lines, 5);
    EXPECT_GT(back, 50);
  }
}

}  // namespace metafile_drawing_test

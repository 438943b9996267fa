/*
 * Checks how stored paths become the vertices that later stages draw. The converter tests fill a
 * CPathStorage, give a CCurveConverter its address and drain the result with ReadAll. ReadAll
 * needs only rewind and vertex, so it also reads an agg stroke on top of the converter and, in the
 * last test, a CIntegerPath. Because the converter gets a bare pointer, the path is declared first
 * and lives longer. Results are checked by command, by exact end points and by distance from the
 * true curve.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include <agg_conv_stroke.h>

#include "quelmir/path/qlm_curve_converter.h"
#include "quelmir/path/qlm_integer_path.h"

namespace curve_converter_test {

namespace {

using ras::CCurveConverter;
using ras::CPathStorage;

// The command is kept whole, flags included: 0x4F is agg's end-of-polygon command 0x0F with the
// close flag 0x40.
struct Out {
  double x, y;
  unsigned cmd;
};

// The limit is tested before vertex is called, so a source that never returns PATH_STOP still ends
// the loop. The stop itself is not stored.
template <class Source>
std::vector<Out> ReadAll(Source& source, std::size_t limit = 10'000'000) {
  std::vector<Out> out;
  source.rewind(0);
  double x = 0, y = 0;
  for (unsigned cmd; out.size() < limit && (cmd = source.vertex(&x, &y)) != ras::PATH_STOP;)
    out.push_back({x, y, cmd});
  return out;
}

// Stores the three vertices of one cubic. Its start is whatever vertex the path already ends with,
// so a move-to or another segment must come first.
void Cubic(CPathStorage& p, double x1, double y1, double x2, double y2, double x3, double y3) {
  p.AddVertex(x1, y1, ras::PATH_CURVE4);
  p.AddVertex(x2, y2, ras::PATH_CURVE4);
  p.AddVertex(x3, y3, ras::PATH_CURVE4);
}

// Controls at x = 1 and 2 lie on the chord from 0 to 3, so only the move-to and one line to the
// end remain.
TEST(CurveConverter, CubicWithControlsInsideTheChordIsOneLine) {
  CPathStorage path;
  path.MoveTo(0, 0);
  Cubic(path, 1, 0, 2, 0, 3, 0);
  CCurveConverter conv(&path);
  const auto out = ReadAll(conv);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].cmd, 1u);
  EXPECT_EQ(out[1].cmd, 2u);
  EXPECT_EQ(out[1].x, 3.0);
  EXPECT_EQ(out[1].y, 0.0);
}

TEST(CurveConverter, ClosedQuadraticStopsAtItsControlPointWithinTolerance) {
  // Start and end coincide: the control point is taken as it is when it
  // lies closer than 0.75 to the start, otherwise the curve is subdivided.
  struct Case {
    double control_x;
    bool single_point;
  };
  // The single-point output is move-to, control point and end, three vertices in all. 0.7499 and
  // 0.76 bracket the limit from both sides.
  for (const Case c : {Case{0.74, true}, Case{0.7499, true}, Case{0.76, false}, Case{5.0, false}}) {
    CPathStorage path;
    path.MoveTo(10, 10);
    path.AddVertex(10 + c.control_x, 10, ras::PATH_CURVE3);
    path.AddVertex(10, 10, ras::PATH_CURVE3);
    CCurveConverter conv(&path);
    const auto out = ReadAll(conv);
    if (c.single_point) {
      ASSERT_EQ(out.size(), 3u) << c.control_x;
      EXPECT_EQ(out[1].x, 10 + c.control_x);
      EXPECT_EQ(out[2].x, 10.0);
    } else {
      EXPECT_GT(out.size(), 3u) << c.control_x;
    }
  }
}

TEST(CurveConverter, FlattenedArcStaysWithinTheDistanceTolerance) {
  // A quarter circle of radius r as a cubic; the cubic itself is within
  // 0.00028 r of the circle, the flattened polyline within 0.75 of the cubic.
  const double k = 0.5522847498;
  for (double r : {10.0, 100.0, 1000.0}) {
    CPathStorage path;
    path.MoveTo(r, 0);
    Cubic(path, r, k * r, k * r, r, 0, r);
    path.ClosePolygon();
    CCurveConverter conv(&path);
    const auto out = ReadAll(conv);
    ASSERT_GE(out.size(), 4u);
    // The stored close comes through last, so the curve's end is the vertex before it. That end
    // must be hit exactly, not just within the tolerance.
    EXPECT_EQ(out.back().cmd, 0x4Fu);
    EXPECT_EQ(out[out.size() - 2].x, 0.0);
    EXPECT_EQ(out[out.size() - 2].y, r);
    // For r = 1000 this is 0.75 + 0.3 = 1.05, the flattening tolerance plus the cubic's own error,
    // slightly rounded up.
    const double allowed = 0.75 + 0.0003 * r;
    for (std::size_t i = 1; i + 1 < out.size(); ++i) {
      ASSERT_EQ(out[i].cmd, 2u);
      // A chord of a circle lies deepest inside it at its midpoint, so the gap is measured there.
      const double mx = (out[i - 1].x + out[i].x) / 2, my = (out[i - 1].y + out[i].y) / 2;
      EXPECT_LT(r - std::hypot(mx, my), allowed) << r << " segment " << i;
      // Flattened points are the subdivision's control midpoints, not points
      // on the curve, so they too are only within the tolerance.
      EXPECT_LT(std::abs(std::hypot(out[i].x, out[i].y) - r), allowed) << r << " point " << i;
    }
    // Not wastefully fine either: halving subdivision needs at most a few
    // times the 0.64 sqrt(r) chords of an even split.
    EXPECT_LT(out.size(), 3 + 4 * std::sqrt(r));
  }
}

TEST(CurveConverter, QuadraticAndCubicSequenceKeepsOtherCommands) {
  CPathStorage path;
  path.MoveTo(0, 0);
  path.AddVertex(50, 100, ras::PATH_CURVE3);
  path.AddVertex(100, 0, ras::PATH_CURVE3);
  path.LineTo(100, -50);
  path.ClosePolygon();
  path.MoveTo(200, 200);
  Cubic(path, 300, 300, 100, 300, 200, 200);
  CCurveConverter conv(&path);
  const auto out = ReadAll(conv);
  // The number of line-tos depends on the subdivision, so runs of one command are folded together.
  // The quadratic's lines and the stored line-to therefore share a single 2 before 0x4F.
  std::vector<unsigned> kinds;
  for (const Out& o : out)
    if (kinds.empty() || kinds.back() != o.cmd) kinds.push_back(o.cmd);
  EXPECT_EQ(kinds, (std::vector<unsigned>{1, 2, 0x4F, 1, 2}));
  // The line-to after the quadratic is the stored one.
  auto it = std::find_if(out.begin(), out.end(), [](const Out& o) { return o.cmd == 0x4F; });
  ASSERT_NE(it, out.begin());
  EXPECT_EQ((it - 1)->x, 100.0);
  EXPECT_EQ((it - 1)->y, -50.0);
  EXPECT_EQ(out.back().x, 200.0);
  EXPECT_EQ(out.back().y, 200.0);
}

TEST(CurveConverter, DegenerateCurvesFinishQuickly) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    // The quadratic variant skips control 2 and uses p[2], p[3] as its control and p[6], p[7] as
    // its end.
    double p[8];  // start, control 1, control 2, end
  };
  const Case cases[] = {
      {"nan control", {0, 0, nan, 5, 10, 10, 20, 0}},
      {"nan end", {0, 0, 5, 5, 10, 10, nan, nan}},
      {"infinite control", {0, 0, inf, 0, 10, -inf, 20, 0}},
      {"huge", {-1e300, 0, 1e300, 1e300, -1e300, 1e300, 1e300, 0}},
      {"large", {0, 0, 1e15, 3e15, -2e15, 1e15, 1e15, 0}},
      {"cusp", {0, 0, 100, 100, 0, 100, 100, 0}},
      {"all equal", {5, 5, 5, 5, 5, 5, 5, 5}},
  };
  for (const Case& c : cases) {
    for (bool quadratic : {false, true}) {
      CPathStorage path;
      path.MoveTo(c.p[0], c.p[1]);
      if (quadratic) {
        path.AddVertex(c.p[2], c.p[3], ras::PATH_CURVE3);
        path.AddVertex(c.p[6], c.p[7], ras::PATH_CURVE3);
      } else {
        Cubic(path, c.p[2], c.p[3], c.p[4], c.p[5], c.p[6], c.p[7]);
      }
      // A line after the curve shows that the converter gets past it and resumes with stored
      // vertices. The output thus has at least three: the move-to, something from the curve, and
      // this line.
      path.LineTo(1, 1);
      CCurveConverter conv(&path);
      const auto start = std::chrono::steady_clock::now();
      const auto out = ReadAll(conv);
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // Comparisons with NaN are false, so a flatness test alone might never end the subdivision.
      // The time and vertex limits catch a recursion without a depth bound.
      EXPECT_LT(seconds, 1.0) << c.name;
      EXPECT_LT(out.size(), 100'000u) << c.name;
      ASSERT_GE(out.size(), 3u) << c.name;
      EXPECT_EQ(out.back().cmd, 2u);
      EXPECT_EQ(out.back().x, 1.0) << c.name;
    }
  }
}

// Only two of the cubic's three vertices are stored. The second, (80, 0), also serves as the
// missing end.
TEST(CurveConverter, CurveCutShortByTheEndOfThePathUsesTheLastPointRead) {
  CPathStorage path;
  path.MoveTo(0, 0);
  path.AddVertex(40, 40, ras::PATH_CURVE4);
  path.AddVertex(80, 0, ras::PATH_CURVE4);
  CCurveConverter conv(&path);
  const auto out = ReadAll(conv);
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out.back().x, 80.0);
  EXPECT_EQ(out.back().y, 0.0);
}

TEST(CurveConverter, FeedsAggStrokeAndFreesBuffers) {
  CPathStorage path;
  path.MoveTo(0, 0);
  // The top is at t = 0.5, where y = 3/8 * 50 + 3/8 * 50 = 37.5. The curve is vertical at both
  // ends, which makes the butt caps level at y = 0.
  Cubic(path, 0, 50, 50, 50, 50, 0);
  CCurveConverter conv(&path);
  agg::conv_stroke<CCurveConverter> stroke(conv);
  stroke.width(4.0);
  double min_y = 1e9, max_y = -1e9;
  const auto out = ReadAll(stroke);
  ASSERT_FALSE(out.empty());
  // End commands carry no outline point and must not affect the extremes.
  for (const Out& o : out)
    if (ras::IsVertexCommand(o.cmd)) {
      min_y = std::min(min_y, o.y);
      max_y = std::max(max_y, o.y);
    }
  EXPECT_NEAR(max_y, 37.5 + 2.0, 0.8);  // curve top at 37.5 plus half the width
  EXPECT_NEAR(min_y, 0.0, 0.1);         // butt caps end at the baseline
  conv.FreeBuffers();
  // Both reads come after the buffers were freed, so the converter has to work again and give the
  // same count each time.
  EXPECT_EQ(ReadAll(conv).size(), ReadAll(conv).size());
}

TEST(IntegerPath, EverySubPathEndsClosed) {
  ras::CIntegerPath one;
  // A move-to with nothing drawn after it yields no vertices at all.
  one.move_to(64, 64);
  double x, y;
  one.Rewind();
  EXPECT_EQ(one.Vertex(&x, &y), ras::PATH_STOP);

  ras::CIntegerPath glyph;
  glyph.move_to(0, 0);
  // Coordinates are in 1/64 units: 640 reads as 10 and -64 as -1. Dividing by 64 is exact in a
  // double, so the values can be compared for equality. Nothing here closes the path; the 0x4F
  // before the second move-to and at the end are supplied by the class.
  glyph.line_to(640, -64);
  glyph.curve3(96, 32, -32, 0);
  glyph.move_to(128, 128);
  glyph.curve4(1, 2, 3, 4, 5, 6);
  const auto out = ReadAll(glyph);
  const std::vector<Out> expected = {
      {0, 0, 1},         {10, -1, 2},        {1.5, 0.5, 3},     {-0.5, 0, 3},
      {0, 0, 0x4F},      {2, 2, 1},          {1 / 64.0, 2 / 64.0, 4},
      {3 / 64.0, 4 / 64.0, 4}, {5 / 64.0, 6 / 64.0, 4}, {0, 0, 0x4F}};
  ASSERT_EQ(out.size(), expected.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    EXPECT_EQ(out[i].cmd, expected[i].cmd) << i;
    EXPECT_EQ(out[i].x, expected[i].x) << i;
    EXPECT_EQ(out[i].y, expected[i].y) << i;
  }
  // ReadAll has already consumed the stop, and reading on must return it again.
  EXPECT_EQ(glyph.Vertex(&x, &y), ras::PATH_STOP);
}

} // namespace

}  // namespace curve_converter_test

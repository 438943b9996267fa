/*
 * Checks stroke outlines, single joins and the average scale of a matrix. Most stroke tests build
 * a path, pull it through a curve converter into a stroke converter, and examine the vertices and
 * end commands that come out. Pen settings go into the generator before Rewind, and reading stops
 * at PATH_STOP. Join leaves the converters out and calls CalcJoin directly, so the points of one
 * corner can be counted and measured.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "foundation/drv_matrix.h"
#include "quelmir/stroke/qlm_stroke_generator.h"

namespace stroke_test {

namespace {

using ras::CPathStorage;
using ras::CStrokeMath;
using ras::CStrokeVertex;

struct Out {
  double x, y;
  unsigned cmd;
};

struct Box {
  double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;
};

// The arguments are half widths: 2 puts the outline 2 away from the line. The mean and the epsilon
// derive from both, so all four fields must be set together; 2 and 0.5 give a mean of 1.25.
void SetWidths(CStrokeMath& m, double wx, double wy) {
  m.m_WidthX = wx;
  m.m_WidthY = wy;
  m.m_Width = (wx + wy) / 2;
  m.m_WidthEps = m.m_Width / 1024;
}

// Strokes the polyline pts (closed when asked) and returns the outline.
std::vector<Out> Stroke(const std::vector<std::pair<double, double>>& pts, bool closed,
                        void (*setup)(CStrokeMath&)) {
  CPathStorage path;
  for (std::size_t i = 0; i < pts.size(); ++i)
    i == 0 ? path.MoveTo(pts[i].first, pts[i].second) : path.LineTo(pts[i].first, pts[i].second);
  if (closed) path.ClosePolygon();
  ras::CCurveConverter curves(&path);
  ras::CStrokeConverter stroke(curves);
  // Runs before Rewind so that the whole outline is made with the caller's settings. A plain
  // function pointer takes only lambdas that capture nothing.
  setup(stroke.Generator());
  std::vector<Out> out;
  stroke.Rewind();
  double x, y;
  // The limit of a million vertices ends the loop even if PATH_STOP does not come; the size checks
  // in the tests then fail instead of hanging.
  for (unsigned cmd; out.size() < 1'000'000 && (cmd = stroke.Vertex(&x, &y)) != ras::PATH_STOP;)
    out.push_back({x, y, cmd});
  stroke.FreeBuffers();
  curves.FreeBuffers();
  return out;
}

// An outline without vertices leaves the box inverted, with x1 above x2.
Box Bounds(const std::vector<Out>& out) {
  Box b;
  for (const Out& o : out)
    if (ras::IsVertexCommand(o.cmd)) {
      b.x1 = std::min(b.x1, o.x);
      b.y1 = std::min(b.y1, o.y);
      b.x2 = std::max(b.x2, o.x);
      b.y2 = std::max(b.y2, o.y);
    }
  return b;
}

// Each end command closes one polygon, so the list gives both their number and their order.
std::vector<unsigned> EndCommands(const std::vector<Out>& out) {
  std::vector<unsigned> ends;
  for (const Out& o : out)
    if (!ras::IsVertexCommand(o.cmd)) ends.push_back(o.cmd);
  return ends;
}

TEST(Stroke, RoundCapsMakeTwoHalfCircles) {
  const auto out = Stroke({{0, 0}, {10, 0}}, false, [](CStrokeMath& m) {
    SetWidths(m, 2, 2);
    m.m_LineCap = ras::LINE_CAP_ROUND;
  });
  ASSERT_GT(out.size(), 10u);
  EXPECT_EQ(out.front().cmd, ras::PATH_MOVE_TO);
  EXPECT_EQ(EndCommands(out), std::vector<unsigned>{0x6F});
  // Clamping x to 0..10 finds the nearest point of the segment. A cap vertex at (12, 0) is
  // measured from (10, 0), and a side vertex at (4, 2) from (4, 0).
  for (const Out& o : out) {
    if (!ras::IsVertexCommand(o.cmd)) continue;
    // Distance from the segment is the half width everywhere.
    const double cx = std::clamp(o.x, 0.0, 10.0);
    EXPECT_NEAR(std::hypot(o.x - cx, o.y), 2.0, 1e-9) << o.x << "," << o.y;
  }
  const Box b = Bounds(out);
  EXPECT_NEAR(b.x1, -2, 0.13);  // chords within 0.125 of the circle
  EXPECT_NEAR(b.x2, 12, 0.13);
  // The straight sides lie exactly at y = -2 and y = 2, so the chord tolerance is not needed here.
  EXPECT_NEAR(b.y1, -2, 1e-9);
  EXPECT_NEAR(b.y2, 2, 1e-9);
}

TEST(Stroke, CapsAndEllipticalPens) {
  struct Case {
    double x1, y1, x2, y2;  // segment
    int cap;
    double wx, wy;
    Box expected;
  };
  // The pen's y half width offsets a horizontal line and its x half width a vertical one, hence
  // 0.5 in the first row and 2 in the second. Butt caps stop at the end points, while square caps
  // go on by the half width: -1..11 in the third row.
  const Case cases[] = {
      {0, 0, 10, 0, ras::LINE_CAP_BUTT, 2, 0.5, {0, -0.5, 10, 0.5}},
      {0, 0, 0, 10, ras::LINE_CAP_BUTT, 2, 0.5, {-2, 0, 2, 10}},
      {0, 0, 10, 0, ras::LINE_CAP_SQUARE, 1, 1, {-1, -1, 11, 1}},
      {3, 4, 3, -6, ras::LINE_CAP_SQUARE, 1.5, 1.5, {1.5, -7.5, 4.5, 5.5}},
  };
  // The chain is built here because the settings come from c, and a lambda capturing c could not
  // be passed to Stroke.
  for (const Case& c : cases) {
    CPathStorage path;
    path.MoveTo(c.x1, c.y1);
    path.LineTo(c.x2, c.y2);
    ras::CCurveConverter curves(&path);
    ras::CStrokeConverter stroke(curves);
    SetWidths(stroke.Generator(), c.wx, c.wy);
    stroke.Generator().m_LineCap = c.cap;
    std::vector<Out> out;
    double x, y;
    stroke.Rewind();
    for (unsigned cmd; (cmd = stroke.Vertex(&x, &y)) != ras::PATH_STOP;) out.push_back({x, y, cmd});
    const Box b = Bounds(out);
    EXPECT_NEAR(b.x1, c.expected.x1, 1e-12) << c.cap << " " << c.wx;
    EXPECT_NEAR(b.y1, c.expected.y1, 1e-12) << c.cap << " " << c.wx;
    EXPECT_NEAR(b.x2, c.expected.x2, 1e-12) << c.cap << " " << c.wx;
    EXPECT_NEAR(b.y2, c.expected.y2, 1e-12) << c.cap << " " << c.wx;
  }
}

// Points one join adds at the middle vertex of v0 -> v1 -> v2.
std::vector<agg::point_d> Join(int join, CStrokeVertex v0, CStrokeVertex v1, CStrokeVertex v2) {
  CStrokeMath m;
  SetWidths(m, 1, 1);
  m.m_LineJoin = join;
  ras::CPointList out;
  // CalcJoin takes the segment lengths as arguments, so they must match the three vertices.
  const double len1 = std::hypot(v1.x - v0.x, v1.y - v0.y);
  const double len2 = std::hypot(v2.x - v1.x, v2.y - v1.y);
  m.CalcJoin(out, v0, v1, v2, len1, len2);
  std::vector<agg::point_d> pts;
  for (unsigned i = 0; i < out.size(); ++i) pts.push_back(out[i]);
  return pts;
}

TEST(Stroke, OuterJoinsByKind) {
  // A right angle: the miter point lies sqrt(2) w from the corner.
  const auto right = Join(ras::LINE_JOIN_MITER, {0, 0}, {10, 0}, {10, 10});
  ASSERT_EQ(right.size(), 1u);
  EXPECT_NEAR(right[0].x, 11, 1e-12);
  EXPECT_NEAR(right[0].y, -1, 1e-12);

  // About 5.7 degrees: the miter would reach 20 w from the corner.
  const CStrokeVertex a{0, 0}, b{10, 0}, c{0, 1};
  const auto farthest = [&](const std::vector<agg::point_d>& pts) {
    double d = 0;
    for (const auto& p : pts) d = std::max(d, std::hypot(p.x - b.x, p.y - b.y));
    return d;
  };
  // The miter is too long here and falls back to a bevel: two points, each one half width from the
  // corner.
  const auto bevel = Join(ras::LINE_JOIN_MITER, a, b, c);
  ASSERT_EQ(bevel.size(), 2u);
  EXPECT_NEAR(farthest(bevel), 1.0, 1e-12);
  const auto cut = Join(ras::LINE_JOIN_MITER_CUT, a, b, c);
  // The check below projects each point on the unit vector along the miter, so both must lie on
  // one line square to it.
  ASSERT_EQ(cut.size(), 2u);
  // Cut across the miter 10 w along it from the corner.
  for (const auto& p : cut) EXPECT_NEAR((p.x - b.x) * 0.99875 - (p.y - b.y) * 0.04994, 10.0, 0.01);
  const auto rounded = Join(ras::LINE_JOIN_MITER_ROUND, a, b, c);
  EXPECT_GT(rounded.size(), 2u);
  EXPECT_NEAR(farthest(rounded), 1.0, 1e-12);
  EXPECT_GT(Join(ras::LINE_JOIN_ROUND, a, b, c).size(), 2u);
  EXPECT_EQ(Join(ras::LINE_JOIN_BEVEL, a, b, c).size(), 2u);
  EXPECT_EQ(Join(7, a, b, c).size(), 2u);  // unknown kinds bevel

  // Straight on: one point for every kind.
  for (int join = 0; join <= 4; ++join) {
    // Both segments have the same offset at the middle vertex, so one point serves for both. The
    // check accepts either side of the line.
    const auto straight = Join(join, {0, 0}, {5, 0}, {10, 0});
    ASSERT_EQ(straight.size(), 1u) << join;
    EXPECT_NEAR(straight[0].x, 5, 1e-12);
    EXPECT_NEAR(std::fabs(straight[0].y), 1, 1e-12);
  }
}

TEST(Stroke, ClosedPathsGiveTwoPolygonsOpenPathsOne) {
  const auto triangle =
      Stroke({{0, 0}, {100, 0}, {50, 80}}, true, [](CStrokeMath& m) { SetWidths(m, 2, 2); });
  EXPECT_EQ(EndCommands(triangle), (std::vector<unsigned>{0x5F, 0x6F}));
  EXPECT_EQ(triangle[0].cmd, ras::PATH_MOVE_TO);
  const Box outer = Bounds(triangle);
  // The miter tip at (0, 0) reaches about x = -3.6, beyond the half width of 2; a round join would
  // stop at -2. The join kind is left at its default, so this check depends on it.
  EXPECT_LT(outer.x1, -2);
  EXPECT_GT(outer.x2, 102);

  const auto open =
      Stroke({{0, 0}, {100, 0}, {50, 80}}, false, [](CStrokeMath& m) { SetWidths(m, 2, 2); });
  EXPECT_EQ(EndCommands(open), std::vector<unsigned>{0x6F});
}

TEST(Stroke, DegenerateInputDrawsLittleOrNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Points 0.00001 apart count as one, which leaves no segment to stroke.
  EXPECT_TRUE(Stroke({{5, 5}, {5, 5}, {5, 5.00001}}, false, [](CStrokeMath&) {}).empty());
  EXPECT_TRUE(Stroke({{5, 5}}, true, [](CStrokeMath&) {}).empty());
  // A pen wider than any raster still gives a bounded outline.
  const auto huge = Stroke({{0, 0}, {10, 0}, {10, 10}}, false, [](CStrokeMath& m) {
    SetWidths(m, 1e30, 1e30);
    m.m_LineCap = ras::LINE_CAP_ROUND;
    m.m_LineJoin = ras::LINE_JOIN_ROUND;
  });
  EXPECT_LT(huge.size(), 20000u);
  // Non-finite points and widths finish without a hang.
  const auto with_nan = Stroke({{0, 0}, {nan, 3}, {10, 10}}, false, [](CStrokeMath& m) {
    m.m_LineCap = ras::LINE_CAP_ROUND;
    m.m_LineJoin = ras::LINE_JOIN_ROUND;
  });
  EXPECT_LT(with_nan.size(), 20000u);
  const auto nan_width = Stroke({{0, 0}, {20, 3}, {10, 10}}, true, [](CStrokeMath& m) {
    // NaN spreads through SetWidths into the mean and the epsilon too, and every ordered
    // comparison with NaN is false, so a loop bounded by such a value could misbehave.
    SetWidths(m, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN());
    m.m_LineJoin = ras::LINE_JOIN_ROUND;
  });
  EXPECT_LT(nan_width.size(), 20000u);
}

TEST(Matrix, AverageScale) {
  struct Case {
    double a, b, c, d, expected;
  };
  const double r = 0.5235987755982988;  // 30 degrees
  // In the rotation each entry is below 1, yet lengths are kept, so the expected scale is 1.
  for (const Case& k : {Case{1, 0, 0, 1, 1}, Case{2, 0, 0, 2, 2},
                        Case{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 1}}) {
    DOCDRV::CMatrix m;
    m.a = k.a;
    m.b = k.b;
    m.c = k.c;
    m.d = k.d;
    // A shift must leave the scale unchanged.
    m.x = 100;
    EXPECT_NEAR(m.AverageScale(), k.expected, 1e-15);
  }
}

} // namespace

}  // namespace stroke_test

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "quelmir/stroke/qlm_dash_generator.h"

namespace dash_test {

namespace {

using ras::CDashGenerator;

struct Out {
  double x, y;
  unsigned cmd;
};

std::vector<Out> Dash(CDashGenerator& dash, const std::vector<std::pair<double, double>>& pts,
                      bool closed = false) {
  dash.RemoveAll();
  for (std::size_t i = 0; i < pts.size(); ++i)
    dash.AddVertex(pts[i].first, pts[i].second, i == 0 ? ras::PATH_MOVE_TO : ras::PATH_LINE_TO);
  if (closed) dash.AddVertex(0, 0, ras::PATH_END_POLY | ras::PATH_FLAG_CLOSE);
  dash.Rewind();
  std::vector<Out> out;
  double x, y;
  for (unsigned cmd; out.size() < 5'000'000 && (cmd = dash.Vertex(&x, &y)) != ras::PATH_STOP;)
    out.push_back({x, y, cmd});
  return out;
}

void ExpectPoints(const std::vector<Out>& out, const std::vector<Out>& expected) {
  ASSERT_GE(out.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(out[i].cmd, expected[i].cmd) << i;
    EXPECT_NEAR(out[i].x, expected[i].x, 1e-9) << i;
    EXPECT_NEAR(out[i].y, expected[i].y, 1e-9) << i;
  }
}

TEST(Dash, PatternHoldsSixteenPairsAndRefusesNegativeTotals) {
  CDashGenerator dash;
  for (int i = 0; i < 17; ++i) dash.AddDash(1, 2);
  EXPECT_EQ(dash.Entries(), 32u);
  EXPECT_EQ(dash.TotalLength(), 48.0);
  dash.RemoveAllDashes();
  dash.AddDash(4, 1);
  dash.AddDash(1, -7);  // total would be -1
  EXPECT_EQ(dash.Entries(), 2u);
  EXPECT_EQ(dash.TotalLength(), 5.0);
}

TEST(Dash, PhaseStartsInsideThePattern) {
  CDashGenerator dash;
  dash.AddDash(3, 2);
  dash.DashStart(7);  // 7 = 5 + 2: two units into the first dash
  const auto first = Dash(dash, {{0, 0}, {12, 0}});
  ExpectPoints(first, {{0, 0, 1}, {1, 0, 2}, {3, 0, 1}, {6, 0, 2}, {8, 0, 1}, {11, 0, 2}, {12, 0, 1}});
  // The same path again starts at the phase again.
  ExpectPoints(Dash(dash, {{0, 0}, {12, 0}}), {{0, 0, 1}, {1, 0, 2}});

  // A negative phase positions once; the next path runs on from where the
  // previous one ended (one unit into a gap).
  CDashGenerator running;
  running.AddDash(3, 2);
  running.DashStart(-7);
  ExpectPoints(Dash(running, {{0, 0}, {12, 0}}), {{0, 0, 1}, {1, 0, 2}, {3, 0, 1}});
  ExpectPoints(Dash(running, {{0, 10}, {12, 10}}), {{0, 10, 1}, {1, 10, 1}, {4, 10, 2}});
}

TEST(Dash, ClosedPathsRunBackToTheStart) {
  CDashGenerator dash;
  dash.AddDash(30, 10);
  const auto out = Dash(dash, {{0, 0}, {20, 0}, {20, 20}, {0, 20}}, true);
  // Perimeter 80: two dashes, the last gap ends at the start point.
  ASSERT_FALSE(out.empty());
  EXPECT_NEAR(out.back().x, 0, 1e-9);
  EXPECT_NEAR(out.back().y, 0, 1e-9);
  EXPECT_EQ(out.back().cmd, ras::PATH_MOVE_TO);
}

TEST(Dash, DegeneratePatternsFinish) {
  struct Case {
    const char* name;
    std::vector<double> pattern;
    double phase;
    bool solid;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"zero lengths", {0, 0}, 0, true},
      {"zero lengths with phase", {0, 0, 0, 0}, 5, true},
      {"finer than any raster", {1e-9, 1e-9}, 0, true},
      {"huge phase", {3, 2}, 1e300, false},
      {"nan phase", {3, 2}, nan, false},
      {"zero dash", {0, 4}, 1, false},
      {"negative entry", {-1, 3}, 1.5, false},
  };
  for (const Case& c : cases) {
    CDashGenerator dash;
    for (std::size_t i = 0; i + 1 < c.pattern.size(); i += 2) dash.AddDash(c.pattern[i], c.pattern[i + 1]);
    const auto start = std::chrono::steady_clock::now();
    dash.DashStart(c.phase);
    const auto out = Dash(dash, {{0, 0}, {1000, 0}, {1000, 1000}});
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0)
        << c.name;
    EXPECT_LT(out.size(), 5'000'000u) << c.name;
    if (c.solid) {
      ASSERT_EQ(out.size(), 3u) << c.name;
      EXPECT_EQ(out[0].cmd, ras::PATH_MOVE_TO);
      EXPECT_EQ(out[2].cmd, ras::PATH_LINE_TO);
      EXPECT_EQ(out[2].y, 1000.0);
    }
  }
}

TEST(Dash, DashedStrokeOutlinesEveryDash) {
  ras::CPathStorage path;
  path.MoveTo(0, 0);
  path.LineTo(100, 0);
  ras::CCurveConverter curves(&path);
  ras::CDashConverter dashes(curves);
  dashes.generator().AddDash(10, 10);
  dashes.generator().DashStart(0);
  ras::CDashedStrokeConverter stroke(dashes);
  stroke.generator().m_LineCap = ras::LINE_CAP_BUTT;
  stroke.rewind(0);
  double x, y;
  int polygons = 0;
  for (unsigned cmd; (cmd = stroke.vertex(&x, &y)) != ras::PATH_STOP;) {
    if (cmd == 0x6F) ++polygons;
    if (ras::IsVertexCommand(cmd)) {
      EXPECT_LE(std::fmod(x, 20.0), 10.0 + 1e-9);  // nothing inside a gap
      EXPECT_NEAR(std::fabs(y), 0.5, 1e-12);
    }
  }
  EXPECT_EQ(polygons, 5);
  stroke.generator().FreeBuffers();
  dashes.generator().FreeBuffers();
  curves.FreeBuffers();
}

} // namespace

}  // namespace dash_test

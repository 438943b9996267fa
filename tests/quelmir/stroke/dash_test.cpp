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
    bool empty;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A pattern of no length never advances, and dashes no longer than the
  // distance at which stroke vertices merge stroke nothing: such patterns
  // give no dashes at all (a dashed line never turns solid).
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
    if (c.empty) {
      EXPECT_TRUE(out.empty()) << c.name << ": " << out.size() << " vertices";
    }
  }
}

// However many periods a sub-path holds, every one of them is cut: a line
// of 250000 periods gives 250000 dashes, each where the pattern puts it.
TEST(Dash, EveryPeriodOfALongSubPathIsCut) {
  CDashGenerator dash;
  dash.AddDash(2, 2);
  dash.DashStart(0);
  const auto out = Dash(dash, {{0, 5}, {1e6, 5}});
  ASSERT_EQ(out.size(), 500001u);
  for (std::size_t i = 0; i < out.size(); i += 100001) {
    EXPECT_EQ(out[i].cmd, i % 2 ? ras::PATH_LINE_TO : ras::PATH_MOVE_TO) << i;
    EXPECT_NEAR(out[i].x, 2.0 * double(i), 1e-6) << i;
  }
  EXPECT_EQ(out.back().x, 1e6);
}

// The dashes that reach a visible box are the same with and without the
// box; whole periods outside it are skipped, so a line reaching far
// beyond the box costs no more than the part inside it.
TEST(Dash, WholePeriodsOutsideTheVisibleBoxAreSkipped) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> path;
    std::vector<double> pattern;
    double phase;
  };
  const Case cases[] = {
      {"through the box", {{-2e4, 5}, {2e4, 5}}, {3, 1}, 0},
      {"ends inside", {{-2e4, -2e4}, {40, 7}}, {0.5, 0.25, 2, 1}, 1.3},
      {"starts inside, bends outside", {{20, 5}, {5e4, 5}, {5e4, 3e4}, {30, 8}}, {7, 2}, 0},
      {"misses the box", {{-3e4, 60}, {3e4, 61}}, {3, 3}, 0},
      {"long dash", {{-2e4, 5}, {2e4, 5}}, {1e4 + 0.5, 3}, 0},
  };
  const double box[4] = {0, 0, 50, 10};
  const auto visible = [&](const std::vector<Out>& out) {
    // Dash pieces (line-to with the point before) reaching into the box.
    std::vector<std::pair<Out, Out>> pieces;
    for (std::size_t i = 1; i < out.size(); ++i) {
      if (out[i].cmd != ras::PATH_LINE_TO) continue;
      const Out& a = out[i - 1];
      const Out& b = out[i];
      if (std::max(a.x, b.x) <= box[0] || std::min(a.x, b.x) >= box[2] || std::max(a.y, b.y) <= box[1] ||
          std::min(a.y, b.y) >= box[3])
        continue;
      pieces.push_back({a, b});
    }
    return pieces;
  };
  for (const Case& c : cases) {
    CDashGenerator plain, boxed;
    for (std::size_t i = 0; i + 1 < c.pattern.size(); i += 2) {
      plain.AddDash(c.pattern[i], c.pattern[i + 1]);
      boxed.AddDash(c.pattern[i], c.pattern[i + 1]);
    }
    plain.DashStart(c.phase);
    boxed.DashStart(c.phase);
    boxed.SetVisibleBox(box[0], box[1], box[2], box[3]);
    const auto all = Dash(plain, c.path);
    const auto few = Dash(boxed, c.path);
    EXPECT_LT(few.size(), 200u) << c.name;
    const auto want = visible(all);
    const auto got = visible(few);
    ASSERT_EQ(got.size(), want.size()) << c.name;
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_NEAR(got[i].first.x, want[i].first.x, 1e-6) << c.name << " " << i;
      EXPECT_NEAR(got[i].first.y, want[i].first.y, 1e-6) << c.name << " " << i;
      EXPECT_NEAR(got[i].second.x, want[i].second.x, 1e-6) << c.name << " " << i;
      EXPECT_NEAR(got[i].second.y, want[i].second.y, 1e-6) << c.name << " " << i;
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

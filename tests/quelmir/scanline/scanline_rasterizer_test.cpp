/*
 * Checks the scanline rasterizer with edges fed in by hand, without path or stroke stages. Sweep
 * turns one pass over the edges into a map of covered pixels in which a missing key means no
 * coverage, so the tests look at absence as well as at values. Where a test sets a fill rule,
 * coverage function or clip box, it does so before adding edges, and the rewind comes before the
 * sweep.
 */
#include <gtest/gtest.h>

#include <agg_scanline_bin.h>
#include <agg_scanline_u.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "quelmir/scanline/qlm_scanline_rasterizer.h"

namespace scanline_rasterizer_test {

namespace {

using ras::CScanlineRasterizer;

// Coverage per pixel after one solid sweep, keyed by (x, y).
std::map<std::pair<int, int>, unsigned> Sweep(CScanlineRasterizer& r) {
  std::map<std::pair<int, int>, unsigned> covers;
  if (!r.RewindScanlines()) return covers;
  agg::scanline_u8 sl;
  // scanline_u8 needs room for the whole x range before cells are added, and that range is read
  // after the rewind.
  sl.reset(r.MinX(), r.MaxX());
  while (r.SweepScanlineSolid(sl)) {
    auto span = sl.begin();
    for (unsigned n = sl.num_spans(); n > 0; --n, ++span)
      for (int i = 0; i < span->len; ++i) covers[{span->x + i, sl.y()}] = span->covers[i];
  }
  return covers;
}

// With x1 < x2 and y1 < y2 each rectangle runs the same way round, so nested ones add up to
// winding 2 instead of cancelling.
void Rect(CScanlineRasterizer& r, double x1, double y1, double x2, double y2) {
  r.MoveTo(x1, y1);
  r.LineTo(x2, y1);
  r.LineTo(x2, y2);
  r.LineTo(x1, y2);
  r.ClosePolygon();
}

TEST(Coverage, FunctionsByRule) {
  struct Case {
    int cover_units;  // 256 = one full pixel
    bool even_odd;
    unsigned aa, aliased;
  };
  const Case cases[] = {
      {256, false, 255, 255}, {512, false, 255, 255}, {512, true, 0, 0},
      {77, false, 77, 255},   {0, false, 0, 0},       {-256, false, 255, 255},
      {300, true, 212, 255},  {768, true, 255, 255},
  };
  for (const Case& c : cases) {
    // One full pixel is 256 * 512 = 131072 area units. Under even-odd, 300 folds back to 512 - 300
    // = 212, and 768 is three layers, which count as one; full cover is capped at 255.
    const int area = c.cover_units * 512;
    EXPECT_EQ(ras::CoverageAntiAliased(area, c.even_odd), c.aa) << c.cover_units;
    EXPECT_EQ(ras::CoverageAliased(area, c.even_odd), c.aliased) << c.cover_units;
  }
}

TEST(ScanlineRasterizer, DoubleCoveredPixelsByRule) {
  for (int rule : {ras::FILL_NONZERO, ras::FILL_EVEN_ODD}) {
    for (ras::TCoverageFunction f : {ras::CoverageAntiAliased, ras::CoverageAliased}) {
      CScanlineRasterizer r;
      r.SetFillRule(rule);
      r.SetCoverageFunction(f);
      Rect(r, 0, 0, 4, 4);
      Rect(r, 1, 1, 3, 3);  // same direction: covered twice inside
      const auto covers = Sweep(r);
      // The sweep may leave out pixels with zero cover, so absence counts as 0.
      EXPECT_EQ(covers.count({2, 2}) ? covers.at({2, 2}) : 0u, rule == ras::FILL_NONZERO ? 255u : 0u);
      EXPECT_EQ(covers.at({0, 0}), 255u);
    }
  }
}

TEST(ScanlineRasterizer, PartialEdgeCoverage) {
  // The right edge covers 30% of the pixel column at x = 5.
  struct Case {
    ras::TCoverageFunction f;
    unsigned expected, tolerance;
  };
  // 0.3 * 256 = 76.8, hence 77 with a tolerance of 1; the aliased function turns this partial
  // cover into a full 255.
  for (const Case& c : {Case{ras::CoverageAntiAliased, 77, 1}, Case{ras::CoverageAliased, 255, 0}}) {
    const auto f = c.f;
    const unsigned expected = c.expected, tolerance = c.tolerance;
    CScanlineRasterizer r;
    r.SetCoverageFunction(f);
    Rect(r, 0, 0, 5.3, 3);
    const auto covers = Sweep(r);
    EXPECT_NEAR(covers.at({5, 1}), expected, tolerance);
    EXPECT_EQ(covers.at({4, 1}), 255u);
    EXPECT_EQ(covers.count({6, 1}), 0u);
  }
}

TEST(ScanlineRasterizer, BinarySweepGivesRunsWithoutCovers) {
  CScanlineRasterizer r;
  Rect(r, 2.5, 1, 6.2, 2);
  ASSERT_TRUE(r.RewindScanlines());
  agg::scanline_bin sl;
  sl.reset(r.MinX(), r.MaxX());
  ASSERT_TRUE(r.SweepScanline(sl));
  EXPECT_EQ(sl.y(), 1);
  int first = 1 << 30, last = -1;
  for (auto span = sl.begin(); span != sl.begin() + sl.num_spans(); ++span) {
    first = std::min(first, int(span->x));
    last = std::max(last, span->x + span->len - 1);
  }
  // Column 2 is half covered and column 6 only a fifth, yet both belong to the run.
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 6);
  EXPECT_FALSE(r.SweepScanline(sl));
}

TEST(ScanlineRasterizer, ClipBoxAndDegenerateInput) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  CScanlineRasterizer r;
  r.SetClipBox(0, 0, 100, 50);
  const auto start = std::chrono::steady_clock::now();
  Rect(r, -1e300, -1e300, 1e300, 1e300);  // the whole box
  r.MoveTo(nan, 3);
  r.LineTo(10, nan);
  r.LineTo(inf, -inf);
  const auto covers = Sweep(r);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
  // The NaN and infinite points must neither add pixels nor remove any of the 5000 in the box.
  EXPECT_EQ(covers.size(), 100u * 50u);
  for (const auto& [pos, c] : covers) {
    EXPECT_GE(pos.first, 0);
    EXPECT_LT(pos.first, 100);
    EXPECT_GE(pos.second, 0);
    EXPECT_LT(pos.second, 50);
  }
  // Nothing drawn: no scanlines.
  CScanlineRasterizer empty;
  empty.MoveTo(1, 1);
  empty.LineTo(1, 1);
  EXPECT_FALSE(empty.RewindScanlines());
}

} // namespace

}  // namespace scanline_rasterizer_test

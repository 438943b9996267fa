/*
 * Tests clipping in its geometric and its coverage form. Paths built by Polygon go through a
 * CCurveConverter either to CClipPolygons, which intersects them in integer thousandths, or to the
 * checks that recognise rectangles. The mask tests all start from the small CClipMask that TwoRows
 * renders, then read it by row, paint it into a byte buffer or serialize it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "quelmir/clip/qlm_clip_mask.h"
#include "quelmir/clip/qlm_clip_polygons.h"

namespace clip_polygons_test {

namespace {

using namespace ras;

// Takes x, y pairs and starts a new subpath on each call, so calling it twice on one path appends
// a second outline.
void Polygon(CPathStorage& p, std::vector<double> xy, bool close = true) {
  for (std::size_t i = 0; i + 1 < xy.size(); i += 2)
    p.AddVertex(xy[i], xy[i + 1], i == 0 ? PATH_MOVE_TO : PATH_LINE_TO);
  if (close) p.ClosePolygon();
}

TEST(ClipPolygons, CoordinatesRoundHalfAwayFromZero) {
  // Coordinates are scaled by 1000 first: 2.0004 becomes 2000.4 and rounds to 2000. The negative
  // tie matters, since floor(v + 0.5) would turn -0.5 into 0 instead of -1.
  EXPECT_EQ(ClipCoordinate(2.0004), 2000);
  EXPECT_EQ(ClipCoordinate(-2.0006), -2001);
  EXPECT_EQ(ClipCoordinate(0.0005), 1);
  EXPECT_EQ(ClipCoordinate(-0.0005), -1);
}

TEST(ClipPolygons, IntersectsOverlappingRectanglesExactly) {
  CPathStorage a, b;
  Polygon(a, {0, 0, 10.5, 0, 10.5, 10, 0, 10});
  Polygon(b, {5.25, 2.001, 20, 2.001, 20, 20, 5.25, 20});
  CCurveConverter ca(&a), cb(&b);
  CClipPolygons polys;
  polys.IntersectClipPath(ca, 0, cb, 0);
  ASSERT_EQ(polys.Result().size(), 1u);
  const auto& p = polys.Result()[0];
  ASSERT_EQ(p.size(), 4u);
  for (const auto& pt : p) {
    // The starting corner is left open, so each vertex is only matched against the edges of the
    // overlap: x from 5.25 to 10.5, y from 2.001 to 10.
    EXPECT_TRUE(pt.X == 5250 || pt.X == 10500) << pt.X;
    EXPECT_TRUE(pt.Y == 2001 || pt.Y == 10000) << pt.Y;
  }
}

TEST(ClipPolygons, DisjointPathsGiveNothing) {
  CPathStorage a, b;
  Polygon(a, {0, 0, 10, 0, 10, 10});
  Polygon(b, {20, 20, 30, 20, 30, 30});
  CCurveConverter ca(&a), cb(&b);
  CClipPolygons polys;
  polys.IntersectClipPath(ca, 1, cb, 0);
  EXPECT_TRUE(polys.Result().empty());
}

TEST(ClipPolygons, RecognisesRectangles) {
  struct Case {
    std::vector<double> xy;
    bool close;
    bool rect;
  };
  const Case cases[] = {
      {{0, 0, 10, 0, 10, 5, 0, 5}, false, true},         // 4 vertices
      {{0, 0, 10, 0, 10, 5, 0, 5}, true, true},          // closed
      {{0, 0, 10, 0, 10, 5, 0, 5, 0, 0}, false, true},   // fifth repeats the first
      {{0, 0, 10, 0, 10, 5, 0, 5, 3, 3}, false, false},  // fifth elsewhere
      {{0, 0, 0, 5, 10, 5, 10, 0}, true, true},          // first edge vertical
      {{0, 0, 10, 1, 10, 5, 0, 5}, true, false},         // skewed
      {{0, 0, 10, 0, 10, 5}, true, false},               // too few
  };
  for (const Case& c : cases) {
    CPathStorage p;
    Polygon(p, c.xy, c.close);
    CCurveConverter cp(&p);
    double r[4];
    EXPECT_EQ(IsRectanglePath(cp, r), c.rect) << c.xy.size() << " " << c.close;
  }
  // Counter-clockwise from the top left and clockwise from the bottom
  // right give the same ordered rectangle.
  CPathStorage ccw, cw;
  Polygon(ccw, {1, 2, 1, 8, 9, 8, 9, 2});
  Polygon(cw, {9, 8, 1, 8, 1, 2, 9, 2});
  CCurveConverter counter(&ccw), clockwise(&cw);
  double r1[4], r2[4];
  ASSERT_TRUE(IsRectanglePath(counter, r1));
  ASSERT_TRUE(IsRectanglePath(clockwise, r2));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r1[i], r2[i]);
  EXPECT_EQ(r1[0], 1);
  EXPECT_EQ(r1[3], 8);
  // Two lines on the corners of a rectangle enclose nothing.
  CPathStorage lines;
  // Together the two calls give the same four corners as a real rectangle; only the second move-to
  // tells them apart.
  Polygon(lines, {0, 0, 10, 0}, false);
  Polygon(lines, {10, 5, 0, 5}, false);
  CCurveConverter two(&lines);
  EXPECT_FALSE(IsRectanglePath(two, r1));
  CPathStorage four;
  Polygon(four, {0, 0, 10, 0, 10, 5, 0, 5}, false);
  CCurveConverter cfour(&four);
  // The same open four-vertex outline passes IsRectanglePath in the table above, so the fill check
  // is the stricter one.
  EXPECT_FALSE(IsRectangleFill(cfour));
}

// Two spans on row 3 (x 2..4 and 8..9) and one on row 5.
CClipMask TwoRows() {
  struct Span {
    int x, len;
    const std::uint8_t* covers;
  };
  struct Line {
    int yy;
    std::vector<Span> spans;
    int y() const { return yy; }
    unsigned num_spans() const { return unsigned(spans.size()); }
    const Span* begin() const { return spans.data(); }
  };
  // Static because the spans hold bare pointers to these arrays, which must not dangle once the
  // function returns. The Line temporaries end with each Render call.
  static const std::uint8_t c1[] = {10, 20, 30}, c2[] = {200, 255}, c3[] = {77};
  CClipMask m;
  m.Render(Line{3, {{2, 3, c1}, {8, 2, c2}}});
  m.Render(Line{5, {{4, 1, c3}}});
  return m;
}

TEST(ClipMask, ReadsCoverageOfTheSelectedRow) {
  const CClipMask m = TwoRows();
  EXPECT_EQ(m.MinX(), 2);
  EXPECT_EQ(m.MaxX(), 9);
  EXPECT_EQ(m.MinY(), 3);
  EXPECT_EQ(m.MaxY(), 5);
  ASSERT_TRUE(m.SelectRow(3));
  EXPECT_EQ(m.CoverageAt(3), 20u);
  EXPECT_EQ(m.CoverageAt(6), 0u);  // between the spans
  EXPECT_EQ(m.CoverageAt(9), 255u);
  EXPECT_FALSE(m.SelectRow(4));  // a scanline without spans
  // Row 3 has coverage 30 at x 4, so a zero here shows that the failed selection did not leave the
  // earlier row active.
  EXPECT_EQ(m.CoverageAt(4), 0u);
  ASSERT_TRUE(m.SelectRow(5));
  EXPECT_EQ(m.CoverageAt(4), 77u);
  EXPECT_FALSE(m.SelectRow(6));
}

TEST(ClipMask, RendersToMaskOnce) {
  CClipMask m = TwoRows();
  // Three rows (y 3 to 5) of eight columns (x 2 to 9), so pixel x, y sits at (y - 3) * 8 + x - 2.
  // Prefilling with 1 makes untouched bytes visible.
  std::vector<std::uint8_t> mask(3 * 8, 1);
  m.RenderToMask(mask.data(), 8);
  EXPECT_EQ(mask[0], 10);
  EXPECT_EQ(mask[7], 255);
  EXPECT_EQ(mask[8], 1);  // row 4: untouched
  EXPECT_EQ(mask[16 + 2], 77);
  // The second rendering writes nothing, so a caller needing the mask twice has to keep the first
  // buffer.
  std::vector<std::uint8_t> again(3 * 8, 1);
  m.RenderToMask(again.data(), 8);
  EXPECT_EQ(again, std::vector<std::uint8_t>(3 * 8, 1));
}

TEST(ClipMask, SerializesInScanlineStorageLayout) {
  const CClipMask m = TwoRows();
  // A 16-byte header, then per row 12 bytes, 8 for each span and one for each cover: 16 + 33 + 21
  // = 70.
  ASSERT_EQ(m.ByteSize(), 16u + (12 + 8 + 3 + 8 + 2) + (12 + 8 + 1));
  std::vector<std::uint8_t> out(m.ByteSize());
  m.Serialize(out.data());
  EXPECT_EQ(out[0], 2);    // min x
  EXPECT_EQ(out[16], 33);  // first row record size
  EXPECT_EQ(out[20], 3);   // its y
  EXPECT_EQ(out[24], 2);   // span count
  CClipMask empty;
  EXPECT_EQ(empty.ByteSize(), 16u);
}

}  // namespace

}  // namespace clip_polygons_test

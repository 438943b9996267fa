/*
 * Checks the polygon clipper by its results for difference, intersection, exclusive or and union.
 * Inputs are contours appended to a set through a memory pool, and the clipper writes its answer
 * to another set using the same pool. Simple shapes are checked by contour and vertex counts. A
 * table of harder shapes is checked by sampling points with an even-odd test that doesn't depend
 * on the clipper, and the last cases cover extreme sizes, mixed magnitudes and nearly coincident
 * edges.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_mempool.h"
#include "foundation/drv_poly_clipper.h"

namespace poly_clipper_test {

using namespace DOCDRV;

namespace {

using Contour = std::vector<TPolyPoint>;

// The contours are added through the pool, so the pool must stay alive for as long as the returned
// set is read.
CPolygonSet MakeSet(CMemPool& pool, const std::vector<Contour>& contours) {
  CPolygonSet s;
  for (const Contour& c : contours)
    CPolygonClipper::AppendContour(pool, s, static_cast<std::int32_t>(c.size()), c.data());
  return s;
}

Contour Rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Even-odd insideness of a point in a set (ray casting).
bool Inside(const CPolygonSet& s, double px, double py) {
  bool in = false;
  for (std::int32_t k = 0; k < s.NumContours; ++k) {
    const TPolyContour& c = s.Contours[k];
    for (std::int32_t i = 0, j = c.NumVertices - 1; i < c.NumVertices; j = i++) {
      const TPolyPoint& a = c.Vertices[i];
      const TPolyPoint& b = c.Vertices[j];
      // An edge counts only when its ends lie on different sides of the horizontal through the
      // point. That rules out a horizontal edge, so the division is never by zero, and a shared
      // vertex is not counted twice. For (5, 5) in a square from 0 to 10 only the right edge lies
      // beyond the point, so the flag turns once and the point is inside.
      if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x) in = !in;
    }
  }
  return in;
}

// States each operation as a rule for a single point, from whether the subject and the clip
// polygon contain it.
bool Expected(TClipOp op, bool s, bool c) {
  switch (op) {
    case coDifference: return s && !c;
    case coIntersection: return s && c;
    case coXor: return s != c;
    case coUnion: return s || c;
  }
  return false;
}

const char* OpName(TClipOp op) {
  // Indexed by the operation's value, so the order here must follow that of the enumeration.
  static const char* names[] = {"difference", "intersection", "xor", "union"};
  return names[op];
}

} // namespace

TEST(PolygonClipper, EmptyInputsGiveEmptyResultsWithoutTouchingThePool) {
  CMemPool pool(8, 4096);
  CPolygonSet square = MakeSet(pool, {Rect(0, 0, 10, 10)});
  // Taken after the square is built, so the comparison at the end covers only what the clipping
  // calls take from the pool.
  std::int32_t chunks = pool.ChunkCount();
  std::uint32_t offset = pool.Offset();
  CPolygonSet empty, result;
  for (TClipOp op : {coDifference, coIntersection}) {
    CPolygonClipper::Clip(pool, op, empty, square, result);
    EXPECT_EQ(result.NumContours, 0);
  }
  // Difference is left out here, since a square minus nothing is the square and not an empty
  // result.
  CPolygonClipper::Clip(pool, coIntersection, square, empty, result);
  EXPECT_EQ(result.NumContours, 0);
  CPolygonClipper::Clip(pool, coUnion, empty, empty, result);
  EXPECT_EQ(result.NumContours, 0);
  EXPECT_EQ(pool.ChunkCount(), chunks);
  EXPECT_EQ(pool.Offset(), offset);
}

TEST(PolygonClipper, SquaresGiveTheExpectedContours) {
  CMemPool pool(8, 4096);
  CPolygonSet a = MakeSet(pool, {Rect(0, 0, 10, 10)});
  CPolygonSet b = MakeSet(pool, {Rect(5, 5, 15, 15)});
  CPolygonSet far = MakeSet(pool, {Rect(20, 20, 30, 30)});
  CPolygonSet r;
  CPolygonClipper::Clip(pool, coIntersection, a, b, r);
  ASSERT_EQ(r.NumContours, 1);
  // The overlap is the square from 5 to 10, so four vertices are expected and no extra points
  // along the edges.
  EXPECT_EQ(r.Contours[0].NumVertices, 4);
  CPolygonClipper::Clip(pool, coIntersection, a, far, r);
  EXPECT_EQ(r.NumContours, 0);
  // Shapes that don't meet may be sorted out early; the inputs must still be whole afterwards,
  // because the next call uses them again.
  EXPECT_EQ(a.Contours[0].NumVertices, 4);
  EXPECT_EQ(far.Contours[0].NumVertices, 4);
  CPolygonClipper::Clip(pool, coDifference, a, far, r);
  ASSERT_EQ(r.NumContours, 1);
  EXPECT_EQ(r.Contours[0].NumVertices, 4);
  // Three points on one line and a contour of two points enclose no area, so even a union gives
  // nothing. The same set serves as both operands here.
  CPolygonSet degenerate = MakeSet(pool, {{{0, 0}, {5, 0}, {9, 0}}, {{1, 1}, {2, 2}}});
  CPolygonClipper::Clip(pool, coUnion, degenerate, degenerate, r);
  EXPECT_EQ(r.NumContours, 0);
}

// For a table of polygon pairs and every operation, the even-odd fill of the
// result covers exactly the points the operation selects.
TEST(PolygonClipper, ResultsFillTheRegionsOfEachOperation) {
  struct Case {
    const char* name;
    std::vector<Contour> subject, clip;
  };
  const Case cases[] = {
      {"overlapping squares", {Rect(0, 0, 10, 10)}, {Rect(5, 5, 15, 15)}},
      {"nested squares", {Rect(0, 0, 20, 20)}, {Rect(5, 5, 15, 15)}},
      {"square with hole", {Rect(0, 0, 20, 20), Rect(5, 5, 15, 15)}, {Rect(10, -5, 25, 25)}},
      {"triangle and diamond",
       {{{0, 0}, {20, 0}, {10, 18}}},
       {{{10, -3}, {21, 8}, {10, 19}, {-1, 8}}}},
      {"self-intersecting bow tie", {{{0, 0}, {20, 20}, {20, 0}, {0, 20}}}, {Rect(4, 4, 16, 12)}},
      {"fractional coordinates",
       {{{0.25, 0.25}, {9.75, 0.5}, {9.5, 9.25}, {0.5, 9.75}}},
       {{{3.3, -1.1}, {12.7, 4.4}, {3.3, 12.1}}}},
      {"disjoint", {Rect(0, 0, 4, 4)}, {Rect(10, 10, 14, 14)}},
      {"star", {{{10, 0}, {13, 20}, {0, 7}, {20, 7}, {7, 20}}}, {Rect(2, 2, 18, 12)}},
  };
  for (const Case& c : cases) {
    for (TClipOp op : {coDifference, coIntersection, coXor, coUnion}) {
      SCOPED_TRACE(std::string(c.name) + " " + OpName(op));
      // A new pool for each operation keeps one result from depending on memory used by an earlier
      // one.
      CMemPool pool(8, 1024);
      CPolygonSet s = MakeSet(pool, c.subject), k = MakeSet(pool, c.clip), r;
      CPolygonClipper::Clip(pool, op, s, k, r);
      int wrong = 0;
      // The odd starting offsets keep the samples away from whole and half coordinates, where most
      // edges of the table lie and where the inside test would depend on rounding. The grid has 60
      // by 60 points.
      for (double y = -4.0 + 0.137; y < 26; y += 0.5)
        for (double x = -4.0 + 0.213; x < 26; x += 0.5)
          if (Inside(r, x, y) != Expected(op, Inside(s, x, y), Inside(k, x, y))) ++wrong;
      EXPECT_EQ(wrong, 0);
      for (std::int32_t i = 0; i < r.NumContours; ++i) EXPECT_GT(r.Contours[i].NumVertices, 2);
    }
  }
}

TEST(PolygonClipper, LargeAndTinyCoordinatesKeepTheirShape) {
  // At 1e300 the product of two coordinates is too large for a double, so this size exposes
  // arithmetic that multiplies raw coordinates.
  for (double unit : {1e-3, 1.0, 1e9, 1e300}) {
    CMemPool pool(8, 1024);
    CPolygonSet a = MakeSet(pool, {Rect(0, 0, 10 * unit, 10 * unit)});
    CPolygonSet b = MakeSet(pool, {Rect(5 * unit, 5 * unit, 15 * unit, 15 * unit)});
    CPolygonSet r;
    CPolygonClipper::Clip(pool, coIntersection, a, b, r);
    ASSERT_EQ(r.NumContours, 1);
    for (std::int32_t i = 0; i < 4; ++i) {
      // Each x must be near 5 or 10 units; the halfway value 7.5 picks which of the two to compare
      // with, so the starting vertex doesn't matter. The tolerance grows with the unit.
      EXPECT_NEAR(r.Contours[0].Vertices[i].x, (r.Contours[0].Vertices[i].x < 7.5 * unit ? 5 : 10) * unit, unit * 1e-9);
    }
  }
}

// Small shapes next to huge ones keep their own coordinates, and crossings
// come back as the crossing of the two edges, not a rounded neighbour.
TEST(PolygonClipper, MixedMagnitudesKeepExactVertices) {
  struct Case {
    const char* name;
    Contour subject, clip;
    std::vector<TPolyPoint> expected;  // every vertex of the single result contour
    double tolerance;                  // 0 where every coordinate is an input's own
  };
  // Where the tolerance is 0, each result coordinate must equal an input coordinate exactly. In
  // the last row the long edge is the line x + y = 1.1, which meets the sides at 0.7 where the
  // other coordinate is 0.4. Those points are computed, so they get a tolerance of 1e-15.
  const Case cases[] = {
      {"small square inside a 1e12 square", Rect(0, 0, 1e12, 1e12), Rect(0.3, 0.3, 0.7, 0.7),
       {{0.3, 0.3}, {0.7, 0.3}, {0.7, 0.7}, {0.3, 0.7}}, 0},
      {"small square inside a 1e9 square", Rect(-1e9, -1e9, 1e9, 1e9), Rect(0.1, 0.2, 0.3, 0.4),
       {{0.1, 0.2}, {0.3, 0.2}, {0.3, 0.4}, {0.1, 0.4}}, 0},
      {"notch of a 1e12 square cut out of a small square",
       {{0, 0}, {1e12, 0}, {1e12, 1e12}, {0, 1e12}, {0, 0.45}, {0.1, 0.45}, {0.1, 0.35}, {0, 0.35}},
       Rect(0.05, 0.3, 0.3, 0.5),
       {{0.05, 0.3}, {0.3, 0.3}, {0.3, 0.5}, {0.05, 0.5}, {0.05, 0.45}, {0.1, 0.45}, {0.1, 0.35}, {0.05, 0.35}},
       0},
      {"sloped corner cut of a 1e12 square crossing a small square",
       {{1.1, 0}, {1e12, 0}, {1e12, 1e12}, {0, 1e12}, {0, 1.1}}, Rect(0.3, 0.3, 0.7, 0.7),
       {{0.7, 0.4}, {0.7, 0.7}, {0.4, 0.7}}, 1e-15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMemPool pool(8, 1024);
    CPolygonSet s = MakeSet(pool, {c.subject}), k = MakeSet(pool, {c.clip}), r;
    CPolygonClipper::Clip(pool, coIntersection, s, k, r);
    ASSERT_EQ(r.NumContours, 1);
    ASSERT_EQ(r.Contours[0].NumVertices, static_cast<std::int32_t>(c.expected.size()));
    for (std::int32_t i = 0; i < r.Contours[0].NumVertices; ++i) {
      const TPolyPoint& v = r.Contours[0].Vertices[i];
      // Each vertex may match any expected one, which leaves the start and direction of the
      // contour open; the count checked above rules out additional vertices.
      bool found = false;
      for (const TPolyPoint& e : c.expected)
        if (std::fabs(v.x - e.x) <= c.tolerance && std::fabs(v.y - e.y) <= c.tolerance) found = true;
      EXPECT_TRUE(found) << "vertex (" << v.x << ", " << v.y << ")";
    }
  }
}

// Edges whose positions differ by less than the coincidence tolerance act as
// one edge: squares 1e-6 apart unite into one contour, squares overlapping
// by 1e-6 have nothing in common.
TEST(PolygonClipper, NearlyCoincidentEdgesAreOne) {
  struct Case {
    const char* name;
    TClipOp op;
    Contour subject, clip;
    std::int32_t contours;
  };
  // In the difference row the clip shape covers all but a strip 1e-6 wide at the left, and that
  // strip must vanish. In the sloped row the long edges are x + y = 10 and x + y = 9.999999, so
  // the overlap is just as thin. The last row's gap of 2.5e-5 is wide enough to keep two contours.
  const Case cases[] = {
      {"union across a 1e-6 gap", coUnion, Rect(0, 0, 10, 10), Rect(10.000001, 0, 20, 10), 1},
      {"intersection of a 1e-6 overlap", coIntersection, Rect(0, 0, 10, 10), Rect(9.999999, 0, 20, 10), 0},
      {"difference leaves no sliver", coDifference, Rect(0, 0, 10, 10), Rect(0.000001, -1, 10.000001, 11), 0},
      {"sloped edges 1e-6 apart", coIntersection, {{0, 0}, {10, 0}, {0, 10}},
       {{9.999999, 0}, {9.999999, 10}, {-0.000001, 10}}, 0},
      {"a gap of twice the tolerance stays", coUnion, Rect(0, 0, 10, 10), Rect(10.000025, 0, 20, 10), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMemPool pool(8, 1024);
    CPolygonSet s = MakeSet(pool, {c.subject}), k = MakeSet(pool, {c.clip}), r;
    CPolygonClipper::Clip(pool, c.op, s, k, r);
    // Only the number of contours is compared, because which of two nearly equal edge positions is
    // kept is not fixed here.
    EXPECT_EQ(r.NumContours, c.contours);
  }
}

}  // namespace poly_clipper_test

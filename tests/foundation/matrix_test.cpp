#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/drv_matrix.h"

namespace matrix_test {

using namespace DOCDRV;

namespace {
void ExpectMatrix(const CMatrix& m, std::vector<double> v) {
  EXPECT_DOUBLE_EQ(m.a, v[0]);
  EXPECT_DOUBLE_EQ(m.b, v[1]);
  EXPECT_DOUBLE_EQ(m.c, v[2]);
  EXPECT_DOUBLE_EQ(m.d, v[3]);
  EXPECT_DOUBLE_EQ(m.x, v[4]);
  EXPECT_DOUBLE_EQ(m.y, v[5]);
}

struct CPoints : IPointSink {
  std::vector<std::pair<double, double>> pts;
  void AddPoint(double x, double y) override { pts.emplace_back(x, y); }
};
} // namespace

TEST(Matrix, InvertsAndLeavesSingularMatricesAlone) {
  CMatrix m{2, 0, 0, 2, 10, 20};
  m.Invert();
  ExpectMatrix(m, {0.5, 0, 0, 0.5, -5, -10});
  CMatrix s{1, 2, 2, 4, 3, 3};
  s.Invert();
  ExpectMatrix(s, {1, 2, 2, 4, 3, 3});
  // A rotated and scaled matrix times its inverse is the identity.
  CMatrix r{0.6, 0.8, -1.6, 1.2, 7, -3};
  CMatrix inv = r;
  inv.Invert();
  r.Multiply(inv.a, inv.b, inv.c, inv.d, inv.x, inv.y);
  EXPECT_NEAR(r.a, 1, 1e-12);
  EXPECT_NEAR(r.b, 0, 1e-12);
  EXPECT_NEAR(r.c, 0, 1e-12);
  EXPECT_NEAR(r.d, 1, 1e-12);
  EXPECT_NEAR(r.x, 0, 1e-12);
  EXPECT_NEAR(r.y, 0, 1e-12);
}

TEST(Matrix, MultiplyAppliesThisMatrixFirst) {
  CMatrix id;
  ExpectMatrix(id.Multiply(1, 2, 3, 4, 5, 6), {1, 2, 3, 4, 5, 6});
  CMatrix t{1, 0, 0, 1, 5, 5};
  ExpectMatrix(t.Multiply(2, 0, 0, 2, 0, 0), {2, 0, 0, 2, 10, 10});
}

TEST(CurveStepper, GivesStartThreeInnerPointsAndEnd) {
  const std::int32_t kMax = INT32_MAX, kMin = INT32_MIN;
  struct Case {
    std::int32_t x1, x2, x3, x4;
    std::vector<int> xs;
  } const cases[] = {
      {0, 1, 2, 3, {0, 0, 1, 2, 3}},
      // Floats round these to 2^31: the points stay at the range's ends.
      {kMax, kMax, kMax, kMax, {kMax, kMax, kMax, kMax, kMax}},
      {kMin, kMin, kMin, kMin, {kMin, kMin, kMin, kMin, kMin}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.x1);
    CCurveStepper4 s;
    s.Init(t.x1, 0, t.x2, 0, t.x3, 0, t.x4, 0);
    std::vector<int> xs, codes;
    int x = -1, y = -1;
    for (int k = 0; k < 6; ++k) {
      int c = s.Next(x, y);
      codes.push_back(c);
      if (c != 2) xs.push_back(x);
    }
    EXPECT_EQ(codes, (std::vector<int>{0, 1, 1, 1, 1, 2}));
    EXPECT_EQ(xs, t.xs);
  }
}

TEST(FlattenBezier, AddsPointsOnlyWhereTheCurveBends) {
  TFlattenTolerance tol;
  int depth = 0;
  CPoints straight;
  FlattenBezier(tol, straight, 0, 0, 1, 0, 2, 0, 3, 0, depth);
  EXPECT_TRUE(straight.pts.empty());
  CPoints still;
  FlattenBezier(tol, still, 5, 5, 5, 5, 5, 5, 5, 5, depth);
  EXPECT_TRUE(still.pts.empty());
  EXPECT_EQ(depth, 0);

  // A quarter circle of radius 100: every point lies close to the circle.
  CPoints arc;
  const double k = 55.228474983;
  FlattenBezier(tol, arc, 100, 0, 100, k, k, 100, 0, 100, depth);
  EXPECT_EQ(depth, 0);
  ASSERT_GT(arc.pts.size(), 4u);
  for (auto [px, py] : arc.pts) EXPECT_NEAR(std::hypot(px, py), 100, 0.5);
}

TEST(FlattenBezier, DegenerateCurvesFinish) {
  TFlattenTolerance tol;
  int depth = 0;
  CPoints far;
  // Collinear with the inner points far outside the chord: subdivision cannot
  // converge within the depth limit and must still end.
  FlattenBezier(tol, far, 0, 0, 1e12, 0, -1e12, 0, 1, 0, depth);
  EXPECT_EQ(depth, 0);
  EXPECT_LE(far.pts.size(), 1u << 17);
  CPoints nan;
  FlattenBezier(tol, nan, 0, 0, std::nan(""), 1, 2, 2, 3, 0, depth);
  EXPECT_TRUE(nan.pts.empty());
}

// A budget kept across curves: while it lasts a curve is flattened as
// without one; the steps it takes are counted off; once spent, curves add
// nothing.
TEST(FlattenBezier, SharedStepBudgetBoundsManyCurves) {
  TFlattenTolerance tol;
  int depth = 0;
  const double k = 55.228474983;
  CPoints plain, budgeted;
  FlattenBezier(tol, plain, 100, 0, 100, k, k, 100, 0, 100, depth);
  std::int64_t budget = 1000;
  FlattenBezier(tol, budgeted, 100, 0, 100, k, k, 100, 0, 100, depth, budget);
  EXPECT_EQ(budgeted.pts, plain.pts);
  EXPECT_LT(budget, 1000);
  EXPECT_GT(budget, 0);

  std::int64_t small = 5;
  CPoints cut;
  FlattenBezier(tol, cut, 100, 0, 100, k, k, 100, 0, 100, depth, small);
  EXPECT_EQ(small, 0);
  EXPECT_LT(cut.pts.size(), plain.pts.size());
  CPoints after;
  FlattenBezier(tol, after, 100, 0, 100, k, k, 100, 0, 100, depth, small);
  EXPECT_TRUE(after.pts.empty());
  EXPECT_EQ(small, 0);
  EXPECT_EQ(depth, 0);
}

}  // namespace matrix_test

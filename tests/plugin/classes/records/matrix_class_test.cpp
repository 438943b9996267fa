// TarvoniMatrixZVK through the simulated host: its arithmetic agrees with
// the engine's matrices; nil operands are refused.
#include <cmath>
#include <cstdint>
#include <string>
#include <variant>

#include "document_fixture.h"
#include "foundation/drv_matrix.h"

namespace matrix_class_test {

namespace {

using simhost::Object;

// The same six numbers are put into a host matrix by NewMatrix and into the engine's CMatrix by
// Engine, the same operation runs on both, and ExpectNear compares the results. Expected values
// thus come from the engine for products and inverses, while the tests for building up, comparing
// and nil operands use figures written out by hand. The last test sends a matrix through a
// document and back. Host objects returned by any of these calls belong to the test, which unlocks
// them.
struct Values {
  double a, b, c, d, x, y;
};

class MatrixClass : public DocumentTest {
 protected:
  // Constructors are overloaded, so the call names the full declaration to pick the one with six
  // values. The caller owns the result and must unlock it.
  Object* NewMatrix(const Values& v) {
    Object* m = host.NewInstance("TarvoniMatrixZVK");
    host.Call<void>(m, "Constructor(a as double, b as double, c as double, d as double, x as "
                       "double, y as double)",
                    v.a, v.b, v.c, v.d, v.x, v.y);
    return m;
  }
  // Gives NAN when the property holds no double. NAN compares unequal to everything, so a wrong
  // type fails the equality and near checks without an exception.
  double Get(Object* m, const char* name) {
    const simhost::Value v = host.GetProperty(m, name);
    const double* d = std::get_if<double>(&v);
    return d ? *d : NAN;
  }
  Values Read(Object* m) {
    return {Get(m, "a"), Get(m, "b"), Get(m, "c"), Get(m, "d"), Get(m, "x"), Get(m, "y")};
  }
  // Str hands out a string with a reference; its bytes are copied before that reference is given
  // back.
  std::string Text(Object* m) {
    simhost::String* s = host.Call<simhost::String*>(m, "Str");
    std::string text = simhost::Runtime::Bytes(s);
    host.Unlock(s);
    return text;
  }
};

// The tolerance is absolute, which suits these matrices because their values are small. The index
// in the message counts a, b, c, d, x, y from 0.
void ExpectNear(const Values& got, const DOCDRV::CMatrix& want, const std::string& what) {
  const double g[] = {got.a, got.b, got.c, got.d, got.x, got.y};
  const double w[] = {want.a, want.b, want.c, want.d, want.x, want.y};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(g[i], w[i], 1e-9) << what << " value " << i;
}

DOCDRV::CMatrix Engine(const Values& v) {
  DOCDRV::CMatrix m;
  m.a = v.a, m.b = v.b, m.c = v.c, m.d = v.d, m.x = v.x, m.y = v.y;
  return m;
}

// Pairs of matrices, general ones included: every product formula is
// exercised with non-zero terms.
const struct {
  // The inverse test uses these matrices too, so each needs a non-zero determinant: {1, 2, 3, 4}
  // has 1*4 - 2*3 = -2, and the smallest is 0.04 - 0.06 = -0.02. The order of a product has to
  // matter as well: in the first pair, scaling by 2 and then moving by 5 shifts by 5, the other
  // way round by 10.
  Values p, q;
} kPairs[] = {
    {{2, 0, 0, 2, 0, 0}, {1, 0, 0, 1, 5, 0}},
    {{1, 2, 3, 4, 5, 6}, {-1, 0.5, 2, 3, 7, -8}},
    {{0, 1, -1, 0, 10, 20}, {3, 0, 0, 0.25, -4, 9}},
    {{1.5, -2.25, 0.75, 4, -3, 11}, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6}},
};

TEST_F(MatrixClass, ProductsAgreeWithTheEngineMatrix) {
  for (const auto& pair : kPairs) {
    Object* p = NewMatrix(pair.p);
    Object* q = NewMatrix(pair.q);
    // Operator_Multiply: p first, then q, as the engine's Multiply.
    DOCDRV::CMatrix pq = Engine(pair.p);
    // Multiply works in place, so both expected products start from a fresh engine matrix.
    pq.Multiply(pair.q.a, pair.q.b, pair.q.c, pair.q.d, pair.q.x, pair.q.y);
    DOCDRV::CMatrix qp = Engine(pair.q);
    qp.Multiply(pair.p.a, pair.p.b, pair.p.c, pair.p.d, pair.p.x, pair.p.y);

    // The operators return a new matrix; it is unlocked before the variable takes the next one.
    Object* product = host.Call<Object*>(p, "Operator_Multiply", q);
    ASSERT_NE(product, nullptr);
    ExpectNear(Read(product), pq, "Operator_Multiply");
    host.Unlock(product);
    product = host.Call<Object*>(p, "Operator_MultiplyRight", q);
    ASSERT_NE(product, nullptr);
    ExpectNear(Read(product), qp, "Operator_MultiplyRight");
    host.Unlock(product);
    ExpectNear(Read(p), Engine(pair.p), "operators leave the matrix unchanged");

    // The in-place forms, by object and by values.
    Object* m = NewMatrix(pair.p);
    // Despite its name this form gives the same product as Operator_Multiply, the matrix itself
    // first and then other. RightMultiply below matches Operator_MultiplyRight.
    host.Call<void>(m, "LeftMultiply(other as TarvoniMatrixZVK)", q);
    ExpectNear(Read(m), pq, "LeftMultiply(other)");
    // The previous call changed m, so it is set back to p; otherwise the next product would build
    // on the last.
    host.Call<void>(m, "SetValues", pair.p.a, pair.p.b, pair.p.c, pair.p.d, pair.p.x, pair.p.y);
    host.Call<void>(m,
                    "LeftMultiply(a as double, b as double, c as double, d as double, x as "
                    "double, y as double)",
                    pair.q.a, pair.q.b, pair.q.c, pair.q.d, pair.q.x, pair.q.y);
    ExpectNear(Read(m), pq, "LeftMultiply(values)");
    host.Call<void>(m, "SetValues", pair.p.a, pair.p.b, pair.p.c, pair.p.d, pair.p.x, pair.p.y);
    host.Call<void>(m, "RightMultiply(other as TarvoniMatrixZVK)", q);
    ExpectNear(Read(m), qp, "RightMultiply(other)");
    host.Call<void>(m, "SetValues", pair.p.a, pair.p.b, pair.p.c, pair.p.d, pair.p.x, pair.p.y);
    host.Call<void>(m,
                    "RightMultiply(a as double, b as double, c as double, d as double, x as "
                    "double, y as double)",
                    pair.q.a, pair.q.b, pair.q.c, pair.q.d, pair.q.x, pair.q.y);
    ExpectNear(Read(m), qp, "RightMultiply(values)");
    for (Object* o : {p, q, m}) host.Unlock(o);
  }
}

TEST_F(MatrixClass, InversesAgreeWithTheEngineAndUndoTheTransform) {
  for (const auto& pair : kPairs) {
    for (const Values& v : {pair.p, pair.q}) {
      Object* m = NewMatrix(v);
      double px = 3.5, py = -7.25;
      // Transform changes the point through its two addresses and TransformInv must bring it back.
      // Both run before Invert, which overwrites the matrix they need.
      host.Call<void>(m, "Transform", &px, &py);
      host.Call<void>(m, "TransformInv", &px, &py);
      EXPECT_NEAR(px, 3.5, 1e-9);
      EXPECT_NEAR(py, -7.25, 1e-9);
      DOCDRV::CMatrix inverse = Engine(v);
      inverse.Invert();
      host.Call<void>(m, "Invert");
      EXPECT_FALSE(host.TakeException());
      ExpectNear(Read(m), inverse, "Invert");
      host.Unlock(m);
    }
  }
}

// A singular matrix is inverted all the same: the division by its zero
// determinant leaves infinities or NaN, and no exception is raised.
TEST_F(MatrixClass, SingularMatricesInvertToNonFiniteValuesWithoutAnException) {
  // Each has a*d - b*c = 0 for a different reason: all zeros, proportional rows (1*4 - 2*2), and
  // an empty second column (3*0 - 0*7).
  const Values singular[] = {{0, 0, 0, 0, 1, 2}, {1, 2, 2, 4, 5, 6}, {3, 0, 7, 0, 0, 0}};
  for (const Values& v : singular) {
    Object* m = NewMatrix(v);
    double px = 1, py = 1;
    host.Call<void>(m, "TransformInv", &px, &py);
    EXPECT_FALSE(host.TakeException());
    // 0/0 gives NaN and any other number over 0 gives infinity. Which coordinate is hit depends on
    // the matrix, so one non-finite value is enough.
    EXPECT_FALSE(std::isfinite(px) && std::isfinite(py));
    host.Call<void>(m, "Invert");
    EXPECT_FALSE(host.TakeException());
    EXPECT_FALSE(std::isfinite(Get(m, "a")) && std::isfinite(Get(m, "d")) && std::isfinite(Get(m, "x")));
    host.Unlock(m);
  }
}

TEST_F(MatrixClass, BuildsUpTransformsInPlacementOrder) {
  Object* m = host.NewInstance("TarvoniMatrixZVK");
  host.Call<void>(m, "Constructor");
  EXPECT_TRUE(host.Call<bool>(m, "IsIdentity"));
  EXPECT_EQ(Text(m), "[1.000000 0.000000 0.000000 1.000000 0.000000 0.000000]");
  EXPECT_DOUBLE_EQ(host.Call<double>(m, "GetScaleFactor"), 1.0);
  // The scaling is applied before the existing translation.
  host.Call<void>(m, "Translate", 10.0, 20.0);
  host.Call<void>(m, "Scale", 2.0, 3.0);
  EXPECT_FALSE(host.Call<bool>(m, "IsIdentity"));
  EXPECT_EQ(Get(m, "x"), 10.0);
  EXPECT_EQ(Get(m, "y"), 20.0);
  double px = 1, py = 1;
  host.Call<void>(m, "Transform", &px, &py);
  // 1*2 + 10 = 12 and 1*3 + 20 = 23. With the scaling applied last the result would be (1 + 10)*2
  // = 22 and (1 + 20)*3 = 63.
  EXPECT_EQ(px, 12.0);
  EXPECT_EQ(py, 23.0);

  host.Call<void>(m, "SetIdentity");
  host.Call<void>(m, "Rotate", M_PI / 2);
  // M_PI / 2 is not exactly a right angle, so its cosine is a tiny non-zero number and needs a
  // tolerance, while the sine rounds to exactly 1.
  EXPECT_NEAR(Get(m, "a"), 0.0, 1e-12);
  EXPECT_EQ(Get(m, "b"), 1.0);
  EXPECT_EQ(Get(m, "c"), -1.0);
  EXPECT_NEAR(Get(m, "d"), 0.0, 1e-12);
  EXPECT_DOUBLE_EQ(host.Call<double>(m, "GetRotationAngle"), M_PI / 2);
  host.Call<void>(m, "SetIdentity");
  // A rotation this small is reported as exactly 0, so GetRotationAngle does not return every
  // angle that was put in.
  host.Call<void>(m, "Rotate", 0.00005);
  EXPECT_EQ(host.Call<double>(m, "GetRotationAngle"), 0.0);
  // The translation by 7 and 8 must not enter the scale factor.
  host.Call<void>(m, "SetValues", 2.0, 0.0, 0.0, 2.0, 7.0, 8.0);
  EXPECT_DOUBLE_EQ(host.Call<double>(m, "GetScaleFactor"), 2.0);
  host.Unlock(m);
}

TEST_F(MatrixClass, PropertiesRoundTripAndCompareOrdersByFirstDifference) {
  Object* m = host.NewInstance("TarvoniMatrixZVK");
  const char* names[] = {"a", "b", "c", "d", "x", "y"};
  // Multiples of 1.25 are exact in binary and all differ, so equality is safe and a mix-up of two
  // fields shows.
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(host.SetProperty(m, names[i], 1.25 * (i + 1)));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Get(m, names[i]), 1.25 * (i + 1)) << names[i];
  EXPECT_EQ(Text(m), "[1.250000 2.500000 3.750000 5.000000 6.250000 7.500000]");

  Object* copy = host.NewInstance("TarvoniMatrixZVK");
  host.Call<void>(copy, "Constructor(other as TarvoniMatrixZVK)", m);
  EXPECT_EQ(host.Call<std::int32_t>(m, "Operator_Compare", copy), 0);
  // The sign tells how m stands to the copy: m's b of 2.5 is below 3.0 and gives -1, its a of 1.25
  // is above 0 and gives 1, its y of 7.5 is below 100 and gives -1.
  const struct {
    const char* field;
    double value;
    std::int32_t expected;
  } cases[] = {{"b", 3.0, -1}, {"a", 0.0, 1}, {"y", 100.0, -1}};
  for (const auto& c : cases) {
    // Copying again clears the change of the previous case. In the "b" case y is also set to -100,
    // which alone would give 1; the result stays -1 because b comes earlier.
    host.Call<void>(copy, "Constructor(other as TarvoniMatrixZVK)", m);
    host.SetProperty(copy, c.field, c.value);
    // An earlier difference decides whatever comes later.
    if (c.field[0] == 'b') host.SetProperty(copy, "y", -100.0);
    EXPECT_EQ(host.Call<std::int32_t>(m, "Operator_Compare", copy), c.expected) << c.field;
  }
  host.Unlock(copy);

  // A nil source leaves all six values 0.
  Object* zero = host.NewInstance("TarvoniMatrixZVK");
  host.Call<void>(zero, "Constructor(other as TarvoniMatrixZVK)", static_cast<Object*>(nullptr));
  EXPECT_EQ(Text(zero), "[0.000000 0.000000 0.000000 0.000000 0.000000 0.000000]");
  host.Unlock(zero);

  Object* identity = host.CallShared<Object*>("TarvoniMatrixZVK", "Identity");
  ASSERT_NE(identity, nullptr);
  EXPECT_TRUE(host.Call<bool>(identity, "IsIdentity"));
  host.Unlock(identity);
  host.Unlock(m);
}

TEST_F(MatrixClass, NilOperandsRaiseAndChangeNothing) {
  Object* m = NewMatrix({1, 2, 3, 4, 5, 6});
  // Typed as an object pointer so that the call passes a nil object and not a bare nullptr.
  Object* const nil = nullptr;
  const char* inPlace[] = {"LeftMultiply(other as TarvoniMatrixZVK)",
                           "RightMultiply(other as TarvoniMatrixZVK)"};
  for (const char* declaration : inPlace) {
    host.Call<void>(m, declaration, nil);
    auto raised = host.TakeException();
    ASSERT_TRUE(raised) << declaration;
    EXPECT_EQ(raised->className, "NilObjectException");
    EXPECT_EQ(raised->message, "second matrix is nil.");
  }
  for (const char* op : {"Operator_Multiply", "Operator_MultiplyRight"}) {
    // No matrix is returned, so there is nothing to unlock. The exception is taken in each round,
    // so the second operator must raise its own.
    EXPECT_EQ(host.Call<Object*>(m, op, nil), nullptr);
    EXPECT_TRUE(host.TakeException()) << op;
  }
  // -1 is also the ordinary answer for "less", so only the exception tells a nil operand from a
  // smaller matrix.
  EXPECT_EQ(host.Call<std::int32_t>(m, "Operator_Compare", nil), -1);
  EXPECT_TRUE(host.TakeException());
  // Checked once after all five refused calls, since a change made by any of them would still be
  // visible.
  EXPECT_EQ(Text(m), "[1.000000 2.000000 3.000000 4.000000 5.000000 6.000000]");
  host.Unlock(m);
}

TEST_F(MatrixClass, EngineReadsAndWritesTheObjectsOwnNumbers) {
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  Object* m = NewMatrix({2, 0, 0, 2, 30, 40});
  // Set and read back while the page opened by Append is still open; EndPage follows only
  // afterwards.
  ASSERT_TRUE(host.Call<bool>(doc, "SetMatrix", m));
  Object* back = host.NewInstance("TarvoniMatrixZVK");
  // The matrix is passed by address, so the test goes on with whatever object back holds after the
  // call and unlocks that one.
  ASSERT_TRUE(host.Call<bool>(doc, "GetMatrix", &back));
  // 0 means that no field differs at all. The whole numbers used here are exact in float and
  // double alike.
  EXPECT_EQ(host.Call<std::int32_t>(m, "Operator_Compare", back), 0) << Text(back);
  host.Unlock(back);
  host.Unlock(m);
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
}

}  // namespace

}  // namespace matrix_class_test

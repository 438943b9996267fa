// TarvoniMatrixZVK: a 2-D affine matrix in the PDF convention (row vectors,
// rows (a b 0), (c d 0), (x y 1)) with its arithmetic. The instance data is
// the engine's matrix record, so the engine reads and writes it in place.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "classes/class_records.h"
#include "classes/records/matrix_records.h"
#include "host/host_entries.h"
#include "host/host_exceptions.h"
#include "host/host_string_builder.h"

using Tarvoni::TPDFMatrix;

namespace {

// Source for the constructor, SetIdentity and the shared Identity method. Each of them copies it
// into an instance, so host code cannot alter the constant.
constexpr TPDFMatrix kIdentity{1, 0, 0, 1, 0, 0};
constexpr std::uint32_t kWindowsLatin1 = 0x0500;
constexpr const char* kNilOther = "second matrix is nil.";

// These values travel through the property rows: Accessor stores one in a row, and the host hands
// it back to Getter or Setter, where Field turns it into a member address.
enum MatrixField : HostWord { kA, kB, kC, kD, kX, kY };

// Null for a number outside the enum; Getter then returns 0 and Setter writes nothing.
double* Field(TPDFMatrix& m, HostWord field) {
  switch (field) {
    case kA: return &m.a;
    case kB: return &m.b;
    case kC: return &m.c;
    case kD: return &m.d;
    case kX: return &m.x;
    case kY: return &m.y;
    default: return nullptr;
  }
}

double Getter(HostObject self, HostWord field) {
  TPDFMatrix* m = HostMatrixRecord(self);
  double* value = m ? Field(*m, field) : nullptr;
  return value ? *value : 0.0;
}

void Setter(HostObject self, HostWord field, double value) {
  TPDFMatrix* m = HostMatrixRecord(self);
  if (double* target = m ? Field(*m, field) : nullptr) *target = value;
}

// The other matrix of a method, or null after raising the nil exception.
const TPDFMatrix* OtherOrRaise(HostObject other) {
  if (const TPDFMatrix* m = HostMatrixRecord(other)) return m;
  // Control comes back here after the raise, so callers must test for null and stop before using
  // the matrix.
  RaiseHostException("NilObjectException", kNilOther);
  return nullptr;
}

// A singular matrix (determinant 0) is divided by all the same: its
// inverse holds infinities or NaN, which the caller can test for. Host
// programs call these methods without expecting an exception.
double Determinant(const TPDFMatrix& m) { return m.a * m.d - m.b * m.c; }

HostString Str(HostObject self) {
  const TPDFMatrix* m = HostMatrixRecord(self);
  if (!m) return nullptr;
  char text[200];
  // snprintf returns the length the full text would have, not what it stored. A result of 250 must
  // therefore be cut to 199, the buffer size less the terminating zero, or bytes past the buffer
  // would be read.
  const int length = std::snprintf(text, sizeof text, "[%f %f %f %f %f %f]", m->a, m->b, m->c,
                                   m->d, m->x, m->y);
  if (length < 0) return nullptr;
  // Huge values print more than the buffer holds; the text stops there.
  const int kept = length < int(sizeof text) ? length : int(sizeof text) - 1;
  return BuildHostString(text, kept, kWindowsLatin1);
}

// M = first x M: the new transform is applied before the existing one.
void Prepend(HostObject self, const TPDFMatrix& first) {
  // The product is complete before it is assigned, so first may refer to the same matrix, as when
  // a host multiplies a matrix by itself.
  if (TPDFMatrix* m = HostMatrixRecord(self)) *m = MultiplyMatrices(first, *m);
}

// M = M x second: the new transform is applied after the existing one.
void Append(HostObject self, const TPDFMatrix& second) {
  if (TPDFMatrix* m = HostMatrixRecord(self)) *m = MultiplyMatrices(*m, second);
}

// Turns the x axis towards the y axis for a positive angle. A quarter turn on the identity gives
// about (0 1 -1 0 0 0), which takes the point (1, 0) to (0, 1).
void Rotate(HostObject self, double angle) {
  // The angle is in radians.
  Prepend(self, TPDFMatrix{std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle),
                           0, 0});
}

// Because the scale is prepended, an existing translation keeps its value: scaling (1 0 0 1 10 20)
// by 2 and 3 gives (2 0 0 3 10 20).
void Scale(HostObject self, double sx, double sy) { Prepend(self, TPDFMatrix{sx, 0, 0, sy, 0, 0}); }

// The offset is measured in the matrix's own, already transformed axes. On (2 0 0 3 0 0), moving
// by 10 and 20 stores x = 20 and y = 60.
void Translate(HostObject self, double x, double y) {
  Prepend(self, TPDFMatrix{1, 0, 0, 1, x, y});
}

// Overwrites the host's two variables with the result; they stay unchanged if the matrix or either
// address is null.
void Transform(HostObject self, double* x, double* y) {
  const TPDFMatrix* m = HostMatrixRecord(self);
  if (!m || !x || !y) return;
  TransformPoint(*m, *x, *y);
}

// Undoes Transform without building the inverse matrix: the translation is taken off first, then
// the linear part is reversed. With (2 0 0 4 10 20) and the point (14, 28), the determinant is 8,
// u = 0.5 and v = 1, which gives (2, 2).
void TransformInv(HostObject self, double* x, double* y) {
  const TPDFMatrix* m = HostMatrixRecord(self);
  if (!m || !x || !y) return;
  const double det = Determinant(*m);
  // Both input coordinates are read here, before either is overwritten below.
  const double u = (*x - m->x) / det, v = (*y - m->y) / det;
  *x = m->d * u - m->c * v;
  *y = m->a * v - m->b * u;
}

void RightMultiplyValues(HostObject self, double a, double b, double c, double d, double x,
                         double y) {
  Prepend(self, TPDFMatrix{a, b, c, d, x, y});
}

// M becomes other x M, so other acts on a point before M does. With M scaling by 2 and other
// moving by (10, 0), the stored x is 20; LeftMultiply would store 10.
void RightMultiplyMatrix(HostObject self, HostObject other) {
  if (const TPDFMatrix* o = OtherOrRaise(other)) Prepend(self, *o);
}

void LeftMultiplyValues(HostObject self, double a, double b, double c, double d, double x,
                        double y) {
  Append(self, TPDFMatrix{a, b, c, d, x, y});
}

// M becomes M x other, so other acts on the result of M. A nil other raises and leaves M as it
// was.
void LeftMultiplyMatrix(HostObject self, HostObject other) {
  if (const TPDFMatrix* o = OtherOrRaise(other)) Append(self, *o);
}

// Compares exactly, with no tolerance: a matrix rotated by a full turn usually fails because of
// rounding in the sine. A nil matrix is not an identity either.
bool IsIdentity(HostObject self) {
  const TPDFMatrix* m = HostMatrixRecord(self);
  return m && m->a == 1 && m->b == 0 && m->c == 0 && m->d == 1 && m->x == 0 && m->y == 0;
}

void Invert(HostObject self) {
  TPDFMatrix* m = HostMatrixRecord(self);
  if (!m) return;
  // Every new value depends on several old ones, so all are worked out from this copy. Inverting
  // (2 0 0 4 10 20) with determinant 8 gives (0.5 0 0 0.25 -5 -5).
  const TPDFMatrix o = *m;
  const double det = Determinant(o);
  *m = TPDFMatrix{o.d / det, -o.b / det, -o.c / det, o.a / det, (o.c * o.y - o.d * o.x) / det,
                  (o.b * o.x - o.a * o.y) / det};
}

// One number for the whole matrix, exact only when both axes scale alike: a scale of 3 gives 3,
// while 2 by 4 gives the square root of 10, about 3.16. Translation has no effect, and the result
// is never negative, even for a mirroring matrix.
double GetScaleFactor(HostObject self) {
  const TPDFMatrix* m = HostMatrixRecord(self);
  if (!m) return 0.0;
  // The length of the unit diagonal vector (k, k) after the linear part.
  const double k = 0.7071067811865476;
  return std::hypot(m->a * k + m->c * k, m->b * k + m->d * k);
}

double GetRotationAngle(HostObject self) {
  const TPDFMatrix* m = HostMatrixRecord(self);
  if (!m) return 0.0;
  // The images of (0, 0) and (1, 0) are subtracted below, which cancels the translation. For (0 1
  // -1 0 5 5) they are (5, 5) and (5, 6), so the angle is atan2(1, 0), about 1.5708 radians. Only
  // the x axis is followed: a flip of y alone gives 0.
  double x0 = 0, y0 = 0, x1 = 1, y1 = 0;
  TransformPoint(*m, x0, y0);
  TransformPoint(*m, x1, y1);
  const double angle = std::atan2(y1 - y0, x1 - x0);
  // Rounding noise near zero is reported as exactly 0, and so is a real rotation of, say, 0.00005.
  return (angle > -0.0001 && angle < 0.0001) ? 0.0 : angle;
}

void ConstructIdentity(HostObject self) {
  if (TPDFMatrix* m = HostMatrixRecord(self)) *m = kIdentity;
}

// Unlike the arithmetic methods, a nil source raises nothing here: the result is all zeros, not
// the identity, and inverting it yields NaN.
void ConstructCopy(HostObject self, HostObject other) {
  TPDFMatrix* m = HostMatrixRecord(self);
  if (!m) return;
  const TPDFMatrix* o = HostMatrixRecord(other);
  *m = o ? *o : TPDFMatrix{0, 0, 0, 0, 0, 0};
}

// Serves both the six-value constructor and the SetValues method, so a change here affects both.
void SetValues(HostObject self, double a, double b, double c, double d, double x, double y) {
  if (TPDFMatrix* m = HostMatrixRecord(self)) *m = TPDFMatrix{a, b, c, d, x, y};
}

HostObject MultiplyRightOperator(HostObject self, HostObject other) {
  const TPDFMatrix* m = HostMatrixRecord(self);
  // Evaluated before the combined test, so a nil operand raises its exception before nil is
  // returned.
  const TPDFMatrix* o = OtherOrRaise(other);
  if (!m || !o) return nullptr;
  // The operand stands on the left, other x self. The order matters because matrix products do not
  // commute; MultiplyOperator uses the reverse. Neither operand is changed.
  const TPDFMatrix product = MultiplyMatrices(*o, *m);
  return MatrixToHost(&product);
}

HostObject MultiplyOperator(HostObject self, HostObject other) {
  const TPDFMatrix* m = HostMatrixRecord(self);
  const TPDFMatrix* o = OtherOrRaise(other);
  if (!m || !o) return nullptr;
  const TPDFMatrix product = MultiplyMatrices(*m, *o);
  return MatrixToHost(&product);
}

// Orders matrices by their first differing value in the sequence a, b, c, d, x, y. (1 0 0 1 5 0)
// compares greater than (1 0 0 1 3 9) because 5 > 3 settles it before y is reached. This gives a
// consistent order but says nothing about the size of the transform.
std::int32_t CompareOperator(HostObject self, HostObject other) {
  const TPDFMatrix* m = HostMatrixRecord(self);
  const TPDFMatrix* o = OtherOrRaise(other);
  if (!m || !o) return -1;
  const double mine[] = {m->a, m->b, m->c, m->d, m->x, m->y};
  const double theirs[] = {o->a, o->b, o->c, o->d, o->x, o->y};
  for (int i = 0; i < 6; ++i) {
    // A NaN is neither greater nor less, so it counts as equal and the next pair decides.
    if (mine[i] > theirs[i]) return 1;
    if (mine[i] < theirs[i]) return -1;
  }
  return 0;
}

// Makes a new object on each call, so a host may change the result without affecting others. Being
// a shared method, it receives no instance.
HostObject IdentityShared() { return MatrixToHost(&kIdentity); }

OMBRpropertyDefinition Accessor(const char* name, HostWord field) {
  return {nullptr, name, "Double", kPropertyFlags, EntryFunction(&Getter), EntryFunction(&Setter),
          field, nullptr, 0, nullptr, 0, nullptr};
}

OMBRmethodDefinition Method(void* function, const char* declaration) {
  return {function, nullptr, declaration, kFlagConsoleSafe, 0, nullptr};
}

OMBRpropertyDefinition gProperties[] = {
    Accessor("a", kA), Accessor("b", kB), Accessor("c", kC),
    Accessor("d", kD), Accessor("x", kX), Accessor("y", kY),
};

// Several rows reuse one function, and overloads share a name. The declared parameters must match
// the C++ function, since the table stores only an untyped address.
OMBRmethodDefinition gMethods[] = {
    Method(EntryFunction(&Str), "Operator_Convert as string"),
    Method(EntryFunction(&Str), "Str as string"),
    Method(EntryFunction(&Rotate), "Rotate(angle as double)"),
    Method(EntryFunction(&Scale), "Scale(sx as double, sy as double)"),
    Method(EntryFunction(&Translate), "Translate(x as double, y as double)"),
    Method(EntryFunction(&Transform), "Transform(byref x as double, byref y as double)"),
    Method(EntryFunction(&TransformInv), "TransformInv(byref x as double, byref y as double)"),
    Method(EntryFunction(&RightMultiplyValues),
           "RightMultiply(a as double, b as double, c as double, d as double, x as double, y as "
           "double)"),
    Method(EntryFunction(&RightMultiplyMatrix), "RightMultiply(other as TarvoniMatrixZVK)"),
    Method(EntryFunction(&LeftMultiplyValues),
           "LeftMultiply(a as double, b as double, c as double, d as double, x as double, y as "
           "double)"),
    Method(EntryFunction(&LeftMultiplyMatrix), "LeftMultiply(other as TarvoniMatrixZVK)"),
    Method(EntryFunction(&IsIdentity), "IsIdentity as boolean"),
    Method(EntryFunction(&Invert), "Invert"),
    Method(EntryFunction(&GetScaleFactor), "GetScaleFactor as double"),
    Method(EntryFunction(&GetRotationAngle), "GetRotationAngle as double"),
    Method(EntryFunction(&ConstructIdentity), "Constructor"),
    Method(EntryFunction(&ConstructCopy), "Constructor(other as TarvoniMatrixZVK)"),
    Method(EntryFunction(&SetValues),
           "Constructor(a as double, b as double, c as double, d as double, x as double, y as "
           "double)"),
    Method(EntryFunction(&SetValues),
           "SetValues(a as double, b as double, c as double, d as double, x as double, y as "
           "double)"),
    Method(EntryFunction(&ConstructIdentity), "SetIdentity"),
    Method(EntryFunction(&MultiplyRightOperator),
           "Operator_MultiplyRight(other as TarvoniMatrixZVK) as TarvoniMatrixZVK"),
    Method(EntryFunction(&MultiplyOperator),
           "Operator_Multiply(other as TarvoniMatrixZVK) as TarvoniMatrixZVK"),
    Method(EntryFunction(&CompareOperator),
           "Operator_Compare(other as TarvoniMatrixZVK) as integer"),
};

OMBRmethodDefinition gSharedMethods[] = {
    Method(EntryFunction(&IdentityShared), "Identity as TarvoniMatrixZVK"),
};

}  // namespace

// The instance data is the bare engine record. It owns nothing, so no destructor is set here.
OMBRclassDefinition TarvoniMatrixZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniMatrixZVK", sizeof(TPDFMatrix));
  d.properties = gProperties;
  d.propertyCount = CountOf(gProperties);
  d.methods = gMethods;
  d.methodCount = CountOf(gMethods);
  d.sharedMethods = gSharedMethods;
  d.sharedMethodCount = CountOf(gSharedMethods);
  return d;
}();

static_assert(sizeof(TPDFMatrix) == 6 * sizeof(double), "the engine matrix is six doubles");

// The result points into the host object and is valid only while that object lives. The object's
// class is not checked, so callers must pass a matrix.
TPDFMatrix* HostMatrixRecord(HostObject matrix) {
  if (!matrix) return nullptr;
  return reinterpret_cast<TPDFMatrix*>(reinterpret_cast<char*>(matrix) +
                                       TarvoniMatrixZVKClass.dataOffset);
}

// Copies the values, so the source may be a local variable, as in the multiply operators. Nil also
// results when the host makes no object.
HostObject MatrixToHost(const TPDFMatrix* matrix) {
  if (!matrix) return nullptr;
  HostObject object = host::PluginNewInstance("TarvoniMatrixZVK");
  if (TPDFMatrix* m = HostMatrixRecord(object)) *m = *matrix;
  return object;
}

void TransformPoint(const TPDFMatrix& m, double& x, double& y) {
  // Both inputs are saved because x is overwritten before y is computed. With (2 0 0 4 10 20), the
  // point (2, 2) becomes (14, 28).
  const double px = x, py = y;
  x = px * m.a + py * m.c + m.x;
  y = px * m.b + py * m.d + m.y;
}

// The result applies p first and q second. The third column is fixed at (0 0 1), so six values
// suffice: p's translation passes through q's linear part, then q's own translation is added.
TPDFMatrix MultiplyMatrices(const TPDFMatrix& p, const TPDFMatrix& q) {
  return TPDFMatrix{p.a * q.a + p.b * q.c,        p.a * q.b + p.b * q.d,
                    p.c * q.a + p.d * q.c,        p.c * q.b + p.d * q.d,
                    p.x * q.a + p.y * q.c + q.x,  p.x * q.b + p.y * q.d + q.y};
}

#pragma once

// The measures find and replace take of a text record: its matrix, the
// angle of its baseline, its end point and the half-space threshold that
// tells a gap between two records from a word break.

#include <cmath>
#include <cstdint>

#include "tarvoni/api/engine_info_helpers.h"
#include "tarvoni/api/pdf_operation_types.h"
#include "tarvoni/interpreter/text/pdf_parse_text.h"

namespace Tarvoni::edit_text {

// first applied first, then second.
inline TPDFMatrix Then(const TPDFMatrix& first, const TPDFMatrix& second) {
  TPDFMatrix r{};
  MultiplyMatrix(&second, &first, &r);
  return r;
}

// A degenerate matrix gives non-finite values; callers only measure with it.
inline TPDFMatrix Inverse(const TPDFMatrix& m) {
  const double det = m.a * m.d - m.b * m.c;
  return {m.d / det, -m.b / det, -m.c / det, m.a / det, (m.c * m.y - m.d * m.x) / det,
          (m.b * m.x - m.a * m.y) / det};
}

// The matrix moved by t along its own x axis.
inline TPDFMatrix MovedAlong(const TPDFMatrix& m, double t) { return Then({1, 0, 0, 1, t, 0}, m); }

// Text matrix times CTM: text space (without font size) to page space.
inline TPDFMatrix RecordMatrix(const TPDFStack& s) {
  const TPDFMatrix tm{s.tm[0], s.tm[1], s.tm[2], s.tm[3], s.tm[4], s.tm[5]};
  const TPDFMatrix ctm{s.ctm[0], s.ctm[1], s.ctm[2], s.ctm[3], s.ctm[4], s.ctm[5]};
  return Then(tm, ctm);
}

// The baseline angle in 1/256 degrees: records share a line only when
// these are equal.
inline std::int32_t BaselineAngle(const TPDFMatrix& m) {
  const double units = std::atan2(m.b, m.a) / 0.017453292519943295 * 256.0;
  return std::isfinite(units) ? static_cast<std::int32_t>(units) : 0;
}

inline double MatrixScale(const TPDFMatrix& m) {
  constexpr double k = 0.7071067811865476;
  const double x = m.a * k + m.c * k, y = m.b * k + m.d * k;
  return std::sqrt(x * x + y * y);
}

// Length of the matrix's x axis: page units per text-space unit along the
// baseline.
inline double BaselineScale(const TPDFMatrix& m) { return std::sqrt(m.a * m.a + m.b * m.b); }

inline double HalfSpace(const TPDFMatrix& m, const TPDFStack& s) {
  return MatrixScale(m) * static_cast<double>(s.SpaceWidth) * 0.5;
}

inline void EndPoint(const TPDFMatrix& m, const TPDFStack& s, double& x, double& y) {
  const double w = static_cast<double>(s.TextWidth);
  x = m.a * w + m.x;
  y = m.b * w + m.y;
}

// The distance of a record's origin from the end of the previous record,
// along the line and across it (the latter in the text space of the line's
// first record).
struct LineDistance {
  double along = 0, across = 0;
};

inline LineDistance MeasureGap(const TPDFMatrix& m, std::int32_t angle, double endX, double endY,
                               const TPDFMatrix& lineInverse) {
  LineDistance d;
  if (angle == 0) {
    d.along = m.x - endX;
    d.across = std::fabs(m.y - endY);
  } else {
    d.along = std::hypot(m.x - endX, m.y - endY);
    d.across = std::fabs(Then(m, lineInverse).y);
  }
  return d;
}

// Characters the search takes for a pattern character: a no-break space for
// a space, a soft hyphen for a hyphen.
inline bool SameCharacter(std::uint16_t text, std::uint16_t pattern) {
  return text == pattern || (text == 0x00A0 && pattern == 0x0020) || (text == 0x00AD && pattern == u'-');
}

}  // namespace Tarvoni::edit_text

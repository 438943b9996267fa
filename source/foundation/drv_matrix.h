#pragma once

#include <cstdint>

namespace DOCDRV {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;

// 2-D affine transformation, the PDF matrix [a b c d e f] with x = e, y = f.
// A point (px, py) maps to (a px + c py + x, b px + d py + y).
class CMatrix {
 public:
  double a = 1.0, b = 0.0, c = 0.0, d = 1.0, x = 0.0, y = 0.0;

  // Replaces the matrix by its inverse; a singular matrix (a d - b c exactly
  // 0) stays unchanged.
  void Invert();
  // M = M x N with N = [na nb nc nd ne nf]: this matrix first, then N.
  CMatrix& Multiply(double na, double nb, double nc, double nd, double ne, double nf);
  // Length of the image of the diagonal unit vector (sqrt(1/2), sqrt(1/2))
  // under the linear part: one number for the scale of the matrix.
  double AverageScale() const;
};

// Fixed four-step forward-differencing stepper over a cubic Bezier curve with
// integer control points; gives the start, three inner points and the end.
class CCurveStepper4 {
 public:
  void Init(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t x3,
            std::int32_t y3, std::int32_t x4, std::int32_t y4);
  // 0 for the start point (a move), 1 for each further point, 2 when the curve
  // is exhausted (nothing written).
  std::int32_t Next(std::int32_t& outX, std::int32_t& outY);

 private:
  std::int32_t m_StepsLeft = -1;
  std::int32_t m_StartX = 0, m_StartY = 0, m_EndX = 0, m_EndY = 0;
  float m_CurX = 0, m_CurY = 0, m_DX = 0, m_DY = 0, m_DDX = 0, m_DDY = 0;
};

// Receiver of the points of a flattened curve (a path buffer).
class IPointSink {
 public:
  virtual ~IPointSink() = default;
  virtual void AddPoint(double x, double y) = 0;
};

struct TFlattenTolerance {
  double AngleTolerance = 0.0; // radians; below 0.01 a flat piece yields its midpoint
  double CuspLimit = 0.0;      // 0: no cusp handling
};

// Appends the inner points that approximate the curve p1..p4 by adaptive
// subdivision; p1 is already in the path and the caller appends p4 after.
// depth is the caller's recursion counter, set to 0 before the call.
void FlattenBezier(const TFlattenTolerance& tolerance, IPointSink& path, double x1, double y1,
                   double x2, double y2, double x3, double y3, double x4, double y4,
                   std::int32_t& depth);
// The same with a budget of subdivision steps that the caller keeps across
// curves (each step is one piece examined): the call takes what it uses,
// never more than a single curve may, and does nothing once the budget is
// spent. Callers that flatten curves from untrusted input in bulk bound
// their total work and output with it.
void FlattenBezier(const TFlattenTolerance& tolerance, IPointSink& path, double x1, double y1,
                   double x2, double y2, double x3, double y3, double x4, double y4,
                   std::int32_t& depth, std::int64_t& stepBudget);

} // namespace DOCDRV

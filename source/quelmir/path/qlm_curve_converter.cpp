#include "quelmir/path/qlm_curve_converter.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <new>

#include "foundation/drv_exception.h"

namespace ras {

namespace {

// AGG's flatteners take the tolerance as a scale: tolerance = 0.5 / scale.
constexpr double kBaseScale = 0.5 / CCurveConverter::kDistanceTolerance;

// Largest coordinate span of a control polygon; infinite when a coordinate
// is not finite.
double Extent(std::initializer_list<double> xs, std::initializer_list<double> ys) {
  double span = 0.0;
  for (const auto* list : {&xs, &ys}) {
    double lo = *list->begin(), hi = lo;
    for (double v : *list) {
      if (!std::isfinite(v)) return HUGE_VAL;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    span = std::max(span, hi - lo);
  }
  return span;
}

} // namespace

CCurveConverter::CCurveConverter(CPathStorage* source) : m_Source(source) { ResetFlatteners(); }

void CCurveConverter::ResetFlatteners() {
  m_Curve3.emplace();
  m_Curve4.emplace();
}

void CCurveConverter::Rewind() {
  if (m_Source) m_Source->Rewind();
  m_LastX = m_LastY = 0.0;
  m_Curve3->reset();
  m_Curve4->reset();
}

void CCurveConverter::FreeBuffers() { ResetFlatteners(); }

double CCurveConverter::ScaleFor(double extent) const {
  if (extent <= kMaxExactExtent) return kBaseScale;
  return kBaseScale * (kMaxExactExtent / extent);
}

unsigned CCurveConverter::Vertex(double* x, double* y) {
  if (m_Curve3->vertex(x, y) != agg::path_cmd_stop || m_Curve4->vertex(x, y) != agg::path_cmd_stop) {
    m_LastX = *x;
    m_LastY = *y;
    return PATH_LINE_TO;
  }
  if (!m_Source) return PATH_STOP;
  unsigned cmd = m_Source->Vertex(x, y);
  try {
    if (cmd == PATH_CURVE3) {
      // A source that ends early leaves the last point read as end point.
      m_EndX = *x;
      m_EndY = *y;
      m_Source->Vertex(&m_EndX, &m_EndY);
      const double extent = Extent({m_LastX, *x, m_EndX}, {m_LastY, *y, m_EndY});
      if (std::isfinite(extent)) {
        m_Curve3->approximation_scale(ScaleFor(extent));
        m_Curve3->init(m_LastX, m_LastY, *x, *y, m_EndX, m_EndY);
        m_Curve3->vertex(x, y); // the start point, already returned
        m_Curve3->vertex(x, y);
      } else {
        // Subdividing non-finite points never meets the flatness test and
        // would run the full recursion: draw the chord instead.
        *x = m_EndX;
        *y = m_EndY;
      }
      cmd = PATH_LINE_TO;
    } else if (cmd == PATH_CURVE4) {
      m_Ctrl2X = m_EndX = *x;
      m_Ctrl2Y = m_EndY = *y;
      m_Source->Vertex(&m_Ctrl2X, &m_Ctrl2Y);
      m_EndX = m_Ctrl2X;
      m_EndY = m_Ctrl2Y;
      m_Source->Vertex(&m_EndX, &m_EndY);
      const double extent =
          Extent({m_LastX, *x, m_Ctrl2X, m_EndX}, {m_LastY, *y, m_Ctrl2Y, m_EndY});
      if (std::isfinite(extent)) {
        m_Curve4->approximation_scale(ScaleFor(extent));
        m_Curve4->init(m_LastX, m_LastY, *x, *y, m_Ctrl2X, m_Ctrl2Y, m_EndX, m_EndY);
        m_Curve4->vertex(x, y);
        m_Curve4->vertex(x, y);
      } else {
        *x = m_EndX;
        *y = m_EndY;
      }
      cmd = PATH_LINE_TO;
    }
  } catch (const std::bad_alloc&) {
    throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  }
  m_LastX = *x;
  m_LastY = *y;
  return cmd;
}

} // namespace ras

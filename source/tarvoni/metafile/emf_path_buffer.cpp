// The converter's path buffer: PDF path operators collected until the
// record that paints them.
#include "tarvoni/metafile/emf_path_buffer.h"

#include <cmath>

#include "foundation/drv_matrix.h"
#include "foundation/drv_poly_clipper.h"
#include "foundation/drv_stream.h"

namespace Tarvoni {

namespace {

// Coordinates from a damaged file may overflow to infinities; a content
// stream must only ever hold numbers.
double Finite(double v) noexcept { return std::isfinite(v) ? v : 0.0; }

// Equal pieces of a curve flattened after the subdivision budget is spent.
constexpr std::int32_t kSpentBudgetPieces = 16;

// Collects the inner points of a flattened curve into the contour.
class CContourSink : public DOCDRV::IPointSink {
 public:
  explicit CContourSink(std::vector<DOCDRV::TPolyPoint>& contour) : m_Contour(contour) {}
  void AddPoint(double x, double y) override { m_Contour.push_back({x, y}); }

 private:
  std::vector<DOCDRV::TPolyPoint>& m_Contour;
};

} // namespace

void CPathBuffer::Add(TOp op, std::initializer_list<double> coords) {
  m_Ops.push_back(op);
  for (double v : coords) m_Coords.push_back(Finite(v));
}

void CPathBuffer::MoveTo(double x, double y) {
  // Two moves in a row: the second one wins.
  if (!m_Ops.empty() && m_Ops.back() == opMove) {
    m_Coords[m_Coords.size() - 2] = Finite(x);
    m_Coords[m_Coords.size() - 1] = Finite(y);
    return;
  }
  Add(opMove, {x, y});
}

void CPathBuffer::LineTo(double x, double y) {
  Add(opLine, {x, y});
  ++m_Segments;
}

void CPathBuffer::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  Add(opCurve, {x1, y1, x2, y2, x3, y3});
  ++m_Segments;
}

void CPathBuffer::CurveToY(double x1, double y1, double x3, double y3) {
  Add(opCurveY, {x1, y1, x3, y3});
  ++m_Segments;
}

void CPathBuffer::Rect(double x, double y, double w, double h) {
  Add(opRect, {x, y, w, h});
  m_Segments += 4;
}

void CPathBuffer::ClosePath() {
  if (!m_Ops.empty() && m_Ops.back() != opClose && m_Ops.back() != opRect) m_Ops.push_back(opClose);
}

bool CPathBuffer::EnclosesArea() const noexcept {
  if (m_Segments > 1) return true;
  for (TOp op : m_Ops)
    if (op == opCurve || op == opCurveY) return true;
  return false;
}

void CPathBuffer::LastPoint(double& x, double& y) const noexcept {
  x = y = 0;
  if (m_Coords.size() < 2) return;
  if (!m_Ops.empty() && m_Ops.back() == opRect) {
    x = m_Coords[m_Coords.size() - 4];
    y = m_Coords[m_Coords.size() - 3];
    return;
  }
  x = m_Coords[m_Coords.size() - 2];
  y = m_Coords[m_Coords.size() - 1];
}

bool CPathBuffer::Bounds(double& x1, double& y1, double& x2, double& y2) const noexcept {
  // A move draws nothing: its point counts once a segment starts there.
  if (m_Segments == 0) return false;
  bool any = false;
  const auto add = [&](double px, double py) {
    if (!any) x1 = x2 = px, y1 = y2 = py, any = true;
    x1 = px < x1 ? px : x1;
    x2 = px > x2 ? px : x2;
    y1 = py < y1 ? py : y1;
    y2 = py > y2 ? py : y2;
  };
  bool movePending = false;
  double mx = 0, my = 0;
  std::size_t c = 0;
  for (TOp op : m_Ops) {
    const std::size_t n = op == opCurve ? 6 : (op == opRect || op == opCurveY ? 4 : (op == opClose ? 0 : 2));
    if (c + n > m_Coords.size()) break;
    const double* v = m_Coords.data() + c;
    if (op == opMove) {
      mx = v[0], my = v[1], movePending = true;
    } else if (op == opRect) {
      add(v[0], v[1]);
      add(v[0] + v[2], v[1] + v[3]);
      movePending = false;
    } else if (op != opClose) {
      if (movePending) add(mx, my), movePending = false;
      for (std::size_t i = 0; i < n; i += 2) add(v[i], v[i + 1]);
    }
    c += n;
  }
  return any;
}

void CPathBuffer::WriteAndPaint(DOCDRV::CStream& out, const char* paintOp) const {
  std::size_t c = 0;
  for (TOp op : m_Ops) {
    const double* v = m_Coords.data() + c;
    switch (op) {
      case opMove:
        out.Printf("%f %f m\n", v[0], v[1]);
        c += 2;
        break;
      case opLine:
        out.Printf("%f %f l\n", v[0], v[1]);
        c += 2;
        break;
      case opCurve:
        out.Printf("%f %f %f %f %f %f c\n", v[0], v[1], v[2], v[3], v[4], v[5]);
        c += 6;
        break;
      case opCurveY:
        out.Printf("%f %f %f %f y\n", v[0], v[1], v[2], v[3]);
        c += 4;
        break;
      case opRect:
        out.Printf("%f %f %f %f re\n", v[0], v[1], v[2], v[3]);
        c += 4;
        break;
      case opClose:
        out.Printf("h\n");
        break;
    }
  }
  out.Printf("%s", paintOp);
}

void CPathBuffer::ToPolygons(DOCDRV::CMemPool& pool, DOCDRV::CPolygonSet& set, std::int64_t& curveSteps) const {
  std::vector<DOCDRV::TPolyPoint> contour;
  auto finish = [&]() {
    if (contour.size() >= 3)
      DOCDRV::CPolygonClipper::AppendContour(pool, set, static_cast<std::int32_t>(contour.size()), contour.data());
    contour.clear();
  };
  std::size_t c = 0;
  for (TOp op : m_Ops) {
    const double* v = m_Coords.data() + c;
    switch (op) {
      case opMove:
        finish();
        contour.push_back({v[0], v[1]});
        c += 2;
        break;
      case opLine:
        contour.push_back({v[0], v[1]});
        c += 2;
        break;
      case opCurve:
      case opCurveY: {
        const DOCDRV::TPolyPoint p0 = contour.empty() ? DOCDRV::TPolyPoint{v[0], v[1]} : contour.back();
        // The second control point comes next in both forms; a "y" curve
        // ends on it.
        const double* p2 = v + 2;
        const double* p3 = op == opCurve ? v + 4 : v + 2;
        if (curveSteps > 0) {
          // Pieces where the curve bends and none where it is straight, so
          // that large curves stay close to their course and small ones
          // stay short; no angle or cusp handling, a fresh depth for each
          // curve.
          CContourSink sink(contour);
          std::int32_t depth = 0;
          DOCDRV::FlattenBezier(DOCDRV::TFlattenTolerance{}, sink, p0.x, p0.y, v[0], v[1], p2[0], p2[1], p3[0],
                                p3[1], depth, curveSteps);
        } else {
          // The budget is spent: a bounded number of points per curve.
          for (std::int32_t i = 1; i < kSpentBudgetPieces; ++i) {
            const double t = static_cast<double>(i) / kSpentBudgetPieces, u = 1 - t;
            const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
            contour.push_back(
                {a * p0.x + b * v[0] + d * p2[0] + e * p3[0], a * p0.y + b * v[1] + d * p2[1] + e * p3[1]});
          }
        }
        contour.push_back({p3[0], p3[1]});
        c += op == opCurve ? 6 : 4;
        break;
      }
      case opRect: {
        finish();
        const DOCDRV::TPolyPoint r[4] = {
            {v[0], v[1]}, {v[0] + v[2], v[1]}, {v[0] + v[2], v[1] + v[3]}, {v[0], v[1] + v[3]}};
        contour.assign(r, r + 4);
        finish();
        c += 4;
        break;
      }
      case opClose:
        finish();
        break;
    }
  }
  finish();
}

} // namespace Tarvoni

// Lines, polylines, polygons, Bezier curves and PolyDraw, with 16-bit and
// 32-bit points.
#include "foundation/drv_stream.h"
#include "tarvoni/metafile/emf_converter.h"
#include "tarvoni/metafile/emf_records.h"

namespace Tarvoni {

namespace {

// Point i of an array at `offset` with 16-bit or 32-bit coordinates.
void PointAt(CEMFRecordReader& r, std::uint32_t offset, bool points16, std::uint32_t i, double& x, double& y) {
  if (points16) {
    x = r.I16(offset + 4 * i);
    y = r.I16(offset + 4 * i + 2);
  } else {
    x = r.I32(offset + 8 * i);
    y = r.I32(offset + 8 * i + 4);
  }
}

constexpr std::uint8_t ptCloseFigure = 1, ptLineTo = 2, ptBezierTo = 4, ptMoveTo = 6;

} // namespace

void CEMF::MoveToEx(CEMFRecordReader& r) {
  if (r.Size() < 16) return;
  m_DC.CurrentX = r.I32(8);
  m_DC.CurrentY = r.I32(12);
  m_OutState.MoveTo(m_DC.CurrentX, m_DC.CurrentY);
}

void CEMF::LineTo(CEMFRecordReader& r) {
  if (r.Size() < 16) return;
  m_DC.CurrentX = r.I32(8);
  m_DC.CurrentY = r.I32(12);
  m_OutState.LineTo(m_DC.CurrentX, m_DC.CurrentY);
}

void CEMF::PolyRecord(CEMFRecordReader& r, std::uint32_t type) {
  static constexpr const char* kNames[] = {"PolyBezier", "Polygon", "Polyline", "PolyBezierTo", "PolylineTo"};
  const bool points16 = type >= emrPolyBezier16;
  const std::uint32_t kind = (points16 ? type - emrPolyBezier16 : type - emrPolyBezier);
  if (m_Debug) m_Out.Printf("%%%s%s\n", kNames[kind], points16 ? "16" : "32");
  if (r.Size() < 28) return;
  const std::uint32_t count = r.U32(24);
  if (!r.Fits(28, count, points16 ? 4 : 8)) {
    m_Error = kRecordTruncated;
    return;
  }
  if (count == 0) return;
  double x, y, x2, y2, x3, y3;
  const std::uint32_t t = points16 ? type - emrPolyBezier16 + emrPolyBezier : type;
  switch (t) {
    case emrPolyline:
    case emrPolygon: {
      if (count < 2) return;
      if (t == emrPolygon && !m_OutState.InBracket()) m_OutState.FlushFigure();
      m_OutState.KeepFigureWhole(t == emrPolygon);
      PointAt(r, 28, points16, 0, x, y);
      m_OutState.MoveTo(x, y);
      for (std::uint32_t i = 1; i < count; ++i) {
        PointAt(r, 28, points16, i, x, y);
        m_OutState.LineTo(x, y);
      }
      m_OutState.KeepFigureWhole(false);
      if (t == emrPolygon) {
        m_OutState.ClosePath();
        m_OutState.PaintClosedFigure();
      }
      // Polylines leave the current position where it was.
      m_OutState.MoveTo(m_DC.CurrentX, m_DC.CurrentY);
      break;
    }
    case emrPolylineTo:
      m_OutState.StartFigureAt(m_DC.CurrentX, m_DC.CurrentY);
      for (std::uint32_t i = 0; i < count; ++i) {
        PointAt(r, 28, points16, i, x, y);
        m_OutState.LineTo(x, y);
      }
      m_DC.CurrentX = static_cast<std::int32_t>(x);
      m_DC.CurrentY = static_cast<std::int32_t>(y);
      break;
    case emrPolyBezier:
    case emrPolyBezierTo: {
      std::uint32_t i = 0;
      // Three points make one curve from the current position.
      if (t == emrPolyBezier && count > 3) {
        PointAt(r, 28, points16, 0, x, y);
        m_OutState.MoveTo(x, y);
        i = 1;
      }
      m_OutState.StartFigureAt(m_DC.CurrentX, m_DC.CurrentY);
      for (; i + 3 <= count; i += 3) {
        PointAt(r, 28, points16, i, x, y);
        PointAt(r, 28, points16, i + 1, x2, y2);
        PointAt(r, 28, points16, i + 2, x3, y3);
        m_OutState.CurveTo(x, y, x2, y2, x3, y3);
      }
      if (t == emrPolyBezierTo && i > 0) {
        m_DC.CurrentX = static_cast<std::int32_t>(x3);
        m_DC.CurrentY = static_cast<std::int32_t>(y3);
      } else {
        m_OutState.MoveTo(m_DC.CurrentX, m_DC.CurrentY);
      }
      break;
    }
    default: break;
  }
}

void CEMF::PolyPolyRecord(CEMFRecordReader& r, bool points16, bool polygon) {
  if (m_Debug) m_Out.Printf("%%%s%s\n", polygon ? "PolyPolygon" : "PolyPolyline", points16 ? "16" : "32");
  if (r.Size() < 32) return;
  const std::uint32_t polys = r.U32(24), total = r.U32(28);
  const std::uint64_t pointsAt = 32 + 4ull * polys;
  if (!r.Fits(32, polys, 4) || !r.Fits(pointsAt, total, points16 ? 4 : 8)) {
    m_Error = kRecordTruncated;
    return;
  }
  const std::uint32_t at = static_cast<std::uint32_t>(pointsAt);
  if (polygon && !m_OutState.InBracket()) m_OutState.FlushFigure();
  m_OutState.KeepFigureWhole(polygon);
  std::uint64_t next = 0;
  double x, y;
  for (std::uint32_t p = 0; p < polys; ++p) {
    const std::uint32_t n = r.U32(32 + 4 * p);
    // The counts together may not announce more points than the record has.
    if (next + n > total) {
      m_Error = kRecordTruncated;
      break;
    }
    if (n >= 2) {
      PointAt(r, at, points16, static_cast<std::uint32_t>(next), x, y);
      m_OutState.MoveTo(x, y);
      for (std::uint32_t i = 1; i < n; ++i) {
        PointAt(r, at, points16, static_cast<std::uint32_t>(next + i), x, y);
        m_OutState.LineTo(x, y);
      }
      if (polygon) m_OutState.ClosePath();
    }
    next += n;
  }
  m_OutState.KeepFigureWhole(false);
  if (polygon) m_OutState.PaintClosedFigure();
  m_OutState.MoveTo(m_DC.CurrentX, m_DC.CurrentY);
}

void CEMF::PolyDraw(CEMFRecordReader& r, bool points16) {
  Debug(points16 ? "PolyDraw16" : "PolyDraw32");
  if (r.Size() < 28) return;
  const std::uint32_t count = r.U32(24), itemSize = points16 ? 4 : 8;
  if (!r.Fits(28, count, itemSize) || !r.Fits(28 + static_cast<std::uint64_t>(count) * itemSize, count, 1)) {
    m_Error = kRecordTruncated;
    return;
  }
  const std::uint32_t types = 28 + count * itemSize;
  double x, y, x2, y2, x3, y3;
  m_OutState.StartFigureAt(m_DC.CurrentX, m_DC.CurrentY);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t kind = r.U8(types + i);
    PointAt(r, 28, points16, i, x, y);
    switch (kind & ~ptCloseFigure) {
      case ptMoveTo:
        m_OutState.MoveTo(x, y);
        break;
      case ptLineTo:
        m_OutState.LineTo(x, y);
        break;
      case ptBezierTo:
        if (i + 2 >= count) {
          i = count;
          continue;
        }
        PointAt(r, 28, points16, i + 1, x2, y2);
        PointAt(r, 28, points16, i + 2, x3, y3);
        m_OutState.CurveTo(x, y, x2, y2, x3, y3);
        i += 2;
        x = x3;
        y = y3;
        break;
      default:
        continue;
    }
    if (r.U8(types + i) & ptCloseFigure) m_OutState.ClosePath();
    m_DC.CurrentX = static_cast<std::int32_t>(x);
    m_DC.CurrentY = static_cast<std::int32_t>(y);
  }
}

} // namespace Tarvoni

// Lines, polylines, polygons, Bezier curves and PolyDraw, with 16-bit and
// 32-bit points.
#include "foundation/drv_stream.h"
#include "tarvoni/metafile/emf_converter.h"
#include "tarvoni/metafile/emf_records.h"

namespace Tarvoni {

namespace {

// The point array of a record: 16-bit or 32-bit coordinate pairs from
// `offset` on. The handlers check that the record holds the points they
// read before they read them.
class CRecordPoints {
 public:
  CRecordPoints(CEMFRecordReader& r, std::uint32_t offset, bool points16) noexcept
      : m_Reader(r), m_Offset(offset), m_Points16(points16) {}

  void At(std::uint32_t i, double& x, double& y) const noexcept {
    if (m_Points16) {
      x = m_Reader.I16(m_Offset + 4 * i);
      y = m_Reader.I16(m_Offset + 4 * i + 2);
    } else {
      x = m_Reader.I32(m_Offset + 8 * i);
      y = m_Reader.I32(m_Offset + 8 * i + 4);
    }
  }

 private:
  CEMFRecordReader& m_Reader;
  std::uint32_t m_Offset;
  bool m_Points16;
};

// A move or a line through the output state's matrix, appended to its
// current buffer as it is (no pending move, no splitting of long figures).
void AppendMove(CEMFOutputState& out, double x, double y) {
  double ox, oy;
  out.Transform(x, y, ox, oy);
  out.Current().MoveTo(ox, oy);
}

void AppendLine(CEMFOutputState& out, double x, double y) {
  double ox, oy;
  out.Transform(x, y, ox, oy);
  out.Current().LineTo(ox, oy);
}

// Appends the lines to the points first + 1 .. first + count - 1 after the
// figure's first point has been placed. Steps that go on in the same
// horizontal or vertical direction are merged into one line (metafiles
// made from raster outlines are full of them); the first point after a
// turn is always written. A figure whose points all coincide still leaves
// one zero-length line when the buffer holds nothing else, so that it
// shows as a dot.
void AppendMergedRun(CEMFOutputState& out, const CRecordPoints& points, std::uint32_t first, std::uint32_t count) {
  enum TRun { runNone, runLeft, runRight, runUp, runDown };
  double px, py;
  points.At(first, px, py);
  TRun run = runNone;
  bool pending = false;
  for (std::uint32_t i = 1; i < count; ++i) {
    double x, y;
    points.At(first + i, x, y);
    if (x == px && y == py) continue;
    TRun step = runNone;
    if (x == px) step = y > py ? runDown : runUp;
    else if (y == py) step = x > px ? runRight : runLeft;
    if (step != runNone && (run == runNone || run == step)) {
      px = x;
      py = y;
      run = step;
      pending = true;
      continue;
    }
    if (pending) AppendLine(out, px, py);
    AppendLine(out, x, y);
    px = x;
    py = y;
    run = runNone;
    pending = false;
  }
  if (pending) AppendLine(out, px, py);
  if (out.Current().SegmentCount() == 0) AppendLine(out, px, py);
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

// A record whose own size is sound but too short for the points it
// announces is passed over: it draws nothing and the records after it are
// converted (only a record whose size breaks the file ends the drawing).
void CEMF::PolyRecord(CEMFRecordReader& r, std::uint32_t type) {
  static constexpr const char* kNames[] = {"PolyBezier", "Polygon", "Polyline", "PolyBezierTo", "PolylineTo"};
  const bool points16 = type >= emrPolyBezier16;
  const std::uint32_t kind = (points16 ? type - emrPolyBezier16 : type - emrPolyBezier);
  const std::uint32_t t = kind + emrPolyBezier;
  // Polygons stroke the lines left open by earlier records first; the
  // other members draw on with them.
  if (t == emrPolygon) m_OutState.FlushFigure();
  if (m_Debug) m_Out.Printf("%%%s%s\n", kNames[kind], points16 ? "16" : "32");
  if (r.Size() < 28) return;
  const std::uint32_t count = r.U32(24);
  const bool bezier = t == emrPolyBezier || t == emrPolyBezierTo;
  if (count < (bezier ? 3u : 1u) || !r.Fits(28, count, points16 ? 4 : 8)) return;
  const CRecordPoints points(r, 28, points16);
  double x, y;
  switch (t) {
    case emrPolyline:
    case emrPolygon:
      points.At(0, x, y);
      AppendMove(m_OutState, x, y);
      AppendMergedRun(m_OutState, points, 0, count);
      if (t == emrPolygon) {
        // Closed in the buffer too: inside a path bracket no painting
        // operator closes the figure for it.
        m_OutState.ClosePath();
        m_OutState.PaintClosedFigure();
      } else {
        m_OutState.FlushFigure();
      }
      // Polylines leave the current position where it was.
      m_OutState.MoveTo(m_DC.CurrentX, m_DC.CurrentY);
      break;
    case emrPolylineTo: {
      // The first point joins the current position.
      points.At(0, x, y);
      m_OutState.LineTo(x, y);
      // Without any current position that line is not drawn: the figure
      // then starts at the first point, so that no path begins with a line.
      if (m_OutState.Current().Empty()) AppendMove(m_OutState, x, y);
      AppendMergedRun(m_OutState, points, 0, count);
      m_OutState.FlushFigure();
      // The drawing goes on from the last point.
      points.At(count - 1, x, y);
      m_DC.CurrentX = static_cast<std::int32_t>(x);
      m_DC.CurrentY = static_cast<std::int32_t>(y);
      m_OutState.SetPosition(x, y);
      break;
    }
    default: {  // the Bezier records
      double x1, y1, x2, y2;
      std::uint32_t first = 0;
      if (t == emrPolyBezier && count > 3) {
        points.At(0, x, y);
        AppendMove(m_OutState, x, y);
        first = 1;
      } else {
        // Three points, and every Bezier-to: the curves continue from the
        // current position.
        points.At(0, x, y);
        m_OutState.StartFigureAt(x, y);
      }
      for (std::uint32_t i = first; i + 3 <= count; i += 3) {
        points.At(i, x1, y1);
        points.At(i + 1, x2, y2);
        points.At(i + 2, x, y);
        // A second control point on the end point is the short "y" form;
        // the single curve of three points is always written whole.
        if (count != 3 && x2 == x && y2 == y) m_OutState.CurveToY(x1, y1, x, y);
        else m_OutState.CurveTo(x1, y1, x2, y2, x, y);
      }
      m_OutState.FlushFigure();
      if (t == emrPolyBezierTo) {
        // The drawing goes on from the end of the last curve.
        m_DC.CurrentX = static_cast<std::int32_t>(x);
        m_DC.CurrentY = static_cast<std::int32_t>(y);
        m_OutState.SetPosition(x, y);
      } else {
        m_OutState.MoveTo(m_DC.CurrentX, m_DC.CurrentY);
      }
      break;
    }
  }
}

void CEMF::PolyPolyRecord(CEMFRecordReader& r, bool points16, bool polygon) {
  if (polygon) m_OutState.FlushFigure();
  if (m_Debug) m_Out.Printf("%%%s%s\n", polygon ? "PolyPolygon" : "PolyPolyline", points16 ? "16" : "32");
  if (r.Size() < 32) return;
  const std::uint32_t figures = r.U32(24), total = r.U32(28);
  if (total < (polygon ? 2u : 1u)) return;
  if (points16 && !polygon) m_OutState.FlushFigure();
  const std::uint64_t pointsAt = 32 + 4ull * figures;
  if (!r.Fits(32, figures, 4) || !r.Fits(pointsAt, total, points16 ? 4 : 8)) return;
  const CRecordPoints points(r, static_cast<std::uint32_t>(pointsAt), points16);
  std::uint32_t next = 0;
  for (std::uint32_t f = 0; f < figures && next < total; ++f) {
    const std::uint32_t announced = r.U32(32 + 4 * f);
    // A figure never reads past the points of the record; a figure of no
    // points still moves to the next point and uses it up.
    const std::uint32_t n = announced == 0 ? 1 : (announced < total - next ? announced : total - next);
    double x, y;
    points.At(next, x, y);
    AppendMove(m_OutState, x, y);
    if (announced > 0) {
      AppendMergedRun(m_OutState, points, next, n);
      // Each figure closed in the buffer, the last one too: inside a path
      // bracket no painting operator closes it.
      if (polygon) m_OutState.ClosePath();
    }
    next += n;
  }
  if (polygon) m_OutState.PaintClosedFigure();
  else m_OutState.FlushFigure();
  m_OutState.MoveTo(m_DC.CurrentX, m_DC.CurrentY);
}

void CEMF::PolyDraw(CEMFRecordReader& r, bool points16) {
  Debug(points16 ? "PolyDraw16" : "PolyDraw32");
  if (r.Size() < 28) return;
  const std::uint32_t count = r.U32(24), itemSize = points16 ? 4 : 8;
  if (count == 0 || !r.Fits(28, count, itemSize + 1)) return;
  const std::uint32_t types = 28 + count * itemSize;
  const CRecordPoints points(r, 28, points16);
  // The Bezier points collected so far (up to three).
  double group[6];
  std::uint32_t grouped = 0;
  // Whether this record's figure has a start: a move of its own, or where
  // the drawing stood.
  bool started = false;
  // The last point the record drew to, and whether there is one.
  bool drawn = false;
  double lastX = 0, lastY = 0;
  double x, y;
  const auto startFigure = [&]() {
    // A line or curve before any move of the record starts where the
    // drawing stands, so that no path begins with a line.
    if (!started) m_OutState.StartFigureAt(m_DC.CurrentX, m_DC.CurrentY);
    started = true;
  };
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t kind = r.U8(types + i);
    points.At(i, x, y);
    switch (kind & ~ptCloseFigure) {
      case ptMoveTo:
        AppendMove(m_OutState, x, y);
        started = drawn = true;
        lastX = x;
        lastY = y;
        break;
      case ptLineTo:
        startFigure();
        AppendLine(m_OutState, x, y);
        drawn = true;
        lastX = x;
        lastY = y;
        break;
      case ptBezierTo:
        group[2 * grouped] = x;
        group[2 * grouped + 1] = y;
        if (++grouped == 3) {
          startFigure();
          m_OutState.CurveTo(group[0], group[1], group[2], group[3], group[4], group[5]);
          grouped = 0;
          drawn = true;
          lastX = x;
          lastY = y;
        }
        break;
      default:
        break;
    }
    if (kind & ptCloseFigure) m_OutState.ClosePath();
  }
  // A curve short of its points is not drawn; what the record built is
  // still stroked, and the conversion goes on.
  if (grouped != 0) m_Error = kUnfinishedCurve;
  m_OutState.FlushFigure();
  if (drawn) {
    // The drawing goes on from the last point drawn.
    m_DC.CurrentX = static_cast<std::int32_t>(lastX);
    m_DC.CurrentY = static_cast<std::int32_t>(lastY);
    m_OutState.SetPosition(lastX, lastY);
  }
}

} // namespace Tarvoni

/*
 * Collects the vertices of one outline and hands out its offset copy point by point. Rewind
 * settles the orientation and the sign of the widths, then Vertex runs a state machine that
 * computes the join at one source vertex, drains its points and moves to the next. Adding a vertex
 * returns the machine to its initial state, so the preparation runs again before the next output.
 */
#include "quelmir/stroke/qlm_contour_generator.h"

#include <cmath>

#include "quelmir/path/qlm_path_storage.h"

namespace ras {

namespace {

constexpr unsigned kOrientationBits = PATH_FLAG_CCW | PATH_FLAG_CW;

// Shoelace sum with the last vertex joined to the first: the square (0,0), (1,0), (1,1), (0,1)
// adds 0 + 1 + 1 + 0 and gives area 1, positive for this order.
double SignedArea(const CVertexSequence& v) {
  double sum = 0.0;
  const unsigned n = v.size();
  for (unsigned i = 0; i < n; ++i) {
    const CStrokeVertex& a = v[i];
    const CStrokeVertex& b = v[(i + 1) % n];
    sum += a.x * b.y - b.x * a.y;
  }
  return sum / 2;
}

} // namespace

// Needed between outlines: a known orientation is otherwise kept and decides the side of the next
// outline too.
void CContourGenerator::RemoveAll() {
  m_SrcVertices.remove_all();
  m_Closed = 0;
  m_Orientation = 0;
  m_Status = INITIAL;
}

void CContourGenerator::FreeBuffers() {
  m_SrcVertices.free_all();
  m_OutVertices.free_all();
  RemoveAll();
}

void CContourGenerator::AddVertex(double x, double y, unsigned cmd) {
  m_Status = INITIAL;
  if (cmd == PATH_MOVE_TO) {
    m_SrcVertices.modify_last(CStrokeVertex(x, y));
  } else if (IsVertexCommand(cmd)) {
    m_SrcVertices.add(CStrokeVertex(x, y));
  } else if ((cmd & PATH_END_POLY) == PATH_END_POLY) {
    m_Closed = (cmd & PATH_FLAG_CLOSE) ? 1 : 0;
    // The first orientation found wins; later end-of-polygon flags cannot change it until
    // RemoveAll.
    if (m_Orientation == 0) m_Orientation = cmd & kOrientationBits;
  }
}

void CContourGenerator::Rewind() {
  if (m_Status == INITIAL) {
    m_SrcVertices.close(true);
    if (m_AutoDetect && (m_Orientation & kOrientationBits) == 0)
      m_Orientation = SignedArea(m_SrcVertices) > 0.0 ? PATH_FLAG_CCW : PATH_FLAG_CW;
    if (m_Orientation & kOrientationBits) {
      // Half the contour width, signed by orientation: a width of 3 gives 1.5 counter-clockwise
      // and -1.5 clockwise.
      m_Width = (m_Orientation & PATH_FLAG_CCW) ? m_ContourWidth / 2 : -m_ContourWidth / 2;
      m_WidthEps = m_Width / 1024;
      // The offsets take their side from the sign of the width, so that a
      // clockwise outline grows outwards too; the caller's magnitudes stay.
      m_WidthX = std::copysign(m_WidthX, m_Width);
      m_WidthY = std::copysign(m_WidthY, m_Width);
    }
  }
  m_Status = READY;
  m_SrcVertex = 0;
}

unsigned CContourGenerator::Vertex(double* x, double* y) {
  unsigned cmd = PATH_LINE_TO;
  for (;;) {
    switch (m_Status) {
      case INITIAL:
        Rewind();
        [[fallthrough]];
      case READY:
        // A closed outline needs three vertices and an open one two; anything shorter yields no
        // points.
        if (m_SrcVertices.size() < 2 + unsigned(m_Closed != 0)) return PATH_STOP;
        m_Status = OUTLINE;
        cmd = PATH_MOVE_TO;
        m_SrcVertex = 0;
        m_OutVertex = 0;
        [[fallthrough]];
      case OUTLINE:
        if (m_SrcVertex >= m_SrcVertices.size()) {
          m_Status = END_POLY;
          break;
        }
        CalcJoin(m_OutVertices, m_SrcVertices.prev(m_SrcVertex), m_SrcVertices.curr(m_SrcVertex),
                 m_SrcVertices.next(m_SrcVertex), m_SrcVertices.prev(m_SrcVertex).dist,
                 m_SrcVertices.curr(m_SrcVertex).dist);
        ++m_SrcVertex;
        m_Status = OUT_VERTICES;
        m_OutVertex = 0;
        [[fallthrough]];
      case OUT_VERTICES:
        if (m_OutVertex >= m_OutVertices.size()) {
          m_Status = OUTLINE;
        } else {
          const agg::point_d& p = m_OutVertices[m_OutVertex++];
          *x = p.x;
          *y = p.y;
          // cmd is still the move-to only for the first point of the outline, as each later call
          // starts again from line-to.
          return cmd;
        }
        break;
      case END_POLY:
        if (!m_Closed) return PATH_STOP;
        m_Status = STOP;
        return PATH_END_POLY | PATH_FLAG_CLOSE | PATH_FLAG_CCW;
      case STOP:
        return PATH_STOP;
    }
  }
}

} // namespace ras

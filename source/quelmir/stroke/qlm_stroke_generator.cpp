/*
 * Produces a stroke outline one vertex per call from a state machine. Source vertices are
 * collected first, Rewind settles distances, closedness and cap, and Vertex then fills
 * m_OutVertices with one cap or join at a time and drains it before going on to the state kept in
 * m_PrevStatus. An open path runs through CAP1, OUTLINE1, CAP2 and OUTLINE2 as one polygon; a
 * closed one runs through OUTLINE1, CLOSE_FIRST and OUTLINE2 as two. Adding a vertex after reading
 * resets the state, so the next read prepares the sequence again.
 */
#include "quelmir/stroke/qlm_stroke_generator.h"

#include <new>

#include "foundation/drv_exception.h"

namespace ras {

void CStrokeGenerator::RemoveAll() {
  m_SrcVertices.remove_all();
  m_Closed = 0;
  m_Status = INITIAL;
}

void CStrokeGenerator::FreeBuffers() {
  m_SrcVertices.free_all();
  m_OutVertices.free_all();
  m_Closed = 0;
  m_Status = INITIAL;
}

void CStrokeGenerator::AddVertex(double x, double y, unsigned cmd) {
  m_Status = INITIAL;
  if (cmd == PATH_MOVE_TO) {
    // Replaces the last vertex, so a run of move-tos leaves just the final one as the start.
    m_SrcVertices.modify_last(CStrokeVertex(x, y));
  } else if (IsVertexCommand(cmd)) {
    m_SrcVertices.add(CStrokeVertex(x, y));
  } else if ((cmd & PATH_END_POLY) == PATH_END_POLY) {
    m_Closed = (cmd & PATH_FLAG_CLOSE) ? 1 : 0;
  }
}

void CStrokeGenerator::Rewind() {
  if (m_Status == INITIAL) {
    // Drops trailing coincident points and, on a closed path, end points that coincide with the
    // first, and measures the last distances. The size is final only after this, so the tests
    // below must follow it.
    m_SrcVertices.close(m_Closed != 0);
    m_EndCap = m_LineCap;
    if (m_SrcVertices.size() < 3) {
      // A closed sub-path of two points runs there and back: its ends are
      // joins, not caps. Stroked open, it gets the cap a join of that
      // half turn draws: a round one for round joins, none for the others
      // (a bevel, or a miter that no limit allows).
      if (m_Closed && m_SrcVertices.size() == 2)
        m_EndCap = m_LineJoin == LINE_JOIN_ROUND || m_LineJoin == LINE_JOIN_MITER_ROUND
                       ? LINE_CAP_ROUND
                       : LINE_CAP_BUTT;
      m_Closed = 0;
    }
  }
  m_Status = READY;
  m_SrcVertex = 0;
  m_OutVertex = 0;
}

unsigned CStrokeGenerator::Vertex(double* x, double* y) {
  unsigned cmd = PATH_LINE_TO;
  while (cmd != PATH_STOP) {
    switch (m_Status) {
      case INITIAL:
        Rewind();
        [[fallthrough]];
      case READY:
        if (m_SrcVertices.size() < 2 + unsigned(m_Closed != 0)) {
          cmd = PATH_STOP;
          break;
        }
        m_Status = m_Closed ? OUTLINE1 : CAP1;
        // Held in cmd through the cap or join step until the first vertex is returned; later calls
        // start from a line-to.
        cmd = PATH_MOVE_TO;
        m_SrcVertex = 0;
        m_OutVertex = 0;
        break;
      case CAP1:
        CalcCap(m_OutVertices, m_SrcVertices[0], m_SrcVertices[1], m_SrcVertices[0].dist, m_EndCap);
        m_SrcVertex = 1;
        m_PrevStatus = OUTLINE1;
        m_Status = OUT_VERTICES;
        m_OutVertex = 0;
        break;
      case CAP2: {
        const unsigned n = m_SrcVertices.size();
        CalcCap(m_OutVertices, m_SrcVertices[n - 1], m_SrcVertices[n - 2], m_SrcVertices[n - 2].dist,
                m_EndCap);
        m_PrevStatus = OUTLINE2;
        m_Status = OUT_VERTICES;
        m_OutVertex = 0;
        break;
      }
      case OUTLINE1:
        if (m_Closed) {
          if (m_SrcVertex >= m_SrcVertices.size()) {
            m_PrevStatus = CLOSE_FIRST;
            m_Status = END_POLY1;
            break;
          }
        } else if (m_SrcVertex >= m_SrcVertices.size() - 1) {
          m_Status = CAP2;
          break;
        }
        CalcJoin(m_OutVertices, m_SrcVertices.prev(m_SrcVertex), m_SrcVertices.curr(m_SrcVertex),
                 m_SrcVertices.next(m_SrcVertex), m_SrcVertices.prev(m_SrcVertex).dist,
                 m_SrcVertices.curr(m_SrcVertex).dist);
        ++m_SrcVertex;
        m_PrevStatus = m_Status;
        m_Status = OUT_VERTICES;
        m_OutVertex = 0;
        break;
      case CLOSE_FIRST:
        m_Status = OUTLINE2;
        cmd = PATH_MOVE_TO;
        [[fallthrough]];
      case OUTLINE2:
        // An open path of 4 points enters with index 3, joins 2 and 1 and stops there, as both
        // ends have caps. A closed one enters with 4 and joins 3 down to 0.
        if (m_SrcVertex <= unsigned(m_Closed == 0)) {
          m_Status = END_POLY2;
          m_PrevStatus = STOP;
          break;
        }
        --m_SrcVertex;
        // Neighbours and lengths are swapped against OUTLINE1, so the same offset formula yields
        // the other side.
        CalcJoin(m_OutVertices, m_SrcVertices.next(m_SrcVertex), m_SrcVertices.curr(m_SrcVertex),
                 m_SrcVertices.prev(m_SrcVertex), m_SrcVertices.curr(m_SrcVertex).dist,
                 m_SrcVertices.prev(m_SrcVertex).dist);
        m_PrevStatus = m_Status;
        m_Status = OUT_VERTICES;
        m_OutVertex = 0;
        break;
      case OUT_VERTICES:
        if (m_OutVertex >= m_OutVertices.size()) {
          m_Status = m_PrevStatus;
        } else {
          const agg::point_d& p = m_OutVertices[m_OutVertex++];
          *x = p.x;
          *y = p.y;
          return cmd;
        }
        break;
      case END_POLY1:
        m_Status = m_PrevStatus;
        return PATH_END_POLY | PATH_FLAG_CLOSE | PATH_FLAG_CCW;
      case END_POLY2:
        m_Status = m_PrevStatus;
        return PATH_END_POLY | PATH_FLAG_CLOSE | PATH_FLAG_CW;
      case STOP:
        cmd = PATH_STOP;
        break;
    }
  }
  return cmd;
}

// Only a failed allocation is translated; other exceptions pass unchanged.
unsigned CStrokeConverter::Vertex(double* x, double* y) {
  try {
    return vertex(x, y);
  } catch (const std::bad_alloc&) {
    throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  }
}

} // namespace ras

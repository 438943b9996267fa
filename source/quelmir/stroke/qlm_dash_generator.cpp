#include "quelmir/stroke/qlm_dash_generator.h"

#include <algorithm>
#include <cmath>

#include "foundation/drv_exception.h"

namespace ras {

void CDashGenerator::RemoveAllDashes() {
  m_TotalLength = 0.0;
  m_NumDashes = 0;
  m_CurrDash = 0;
  m_CurrDashStart = 0.0;
}

void CDashGenerator::AddDash(double dash, double gap) {
  if (m_NumDashes >= kMaxEntries) return;
  // A pair that makes the pattern run backwards overall is refused.
  if (!(m_TotalLength + dash + gap >= 0)) return;
  m_TotalLength += dash + gap;
  m_Dashes[m_NumDashes++] = dash;
  m_Dashes[m_NumDashes++] = gap;
}

void CDashGenerator::DashStart(double phase) {
  m_DashStart = phase;
  Position(std::fabs(phase));
}

void CDashGenerator::Position(double distance) {
  m_CurrDash = 0;
  m_CurrDashStart = 0.0;
  if (m_NumDashes < 2 || !(m_TotalLength > 0) || !std::isfinite(distance)) return;
  // Whole periods change nothing; skipping them bounds the walk below.
  distance = std::fmod(distance, m_TotalLength);
  for (unsigned steps = 0; distance > 0 && steps <= 2 * kMaxEntries; ++steps) {
    if (distance > m_Dashes[m_CurrDash]) {
      distance -= m_Dashes[m_CurrDash];
      m_CurrDashStart = 0.0;
      if (++m_CurrDash >= m_NumDashes) m_CurrDash = 0;
    } else {
      m_CurrDashStart = distance;
      distance = 0.0;
    }
  }
}

void CDashGenerator::SetVisibleBox(double x1, double y1, double x2, double y2) {
  m_HasBox = std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2) && x1 <= x2 &&
             y1 <= y2;
  m_Box[0] = x1, m_Box[1] = y1, m_Box[2] = x2, m_Box[3] = y2;
}

void CDashGenerator::RemoveAll() {
  m_Status = INITIAL;
  m_SrcVertices.remove_all();
  m_Closed = 0;
}

void CDashGenerator::AddVertex(double x, double y, unsigned cmd) {
  m_Status = INITIAL;
  if (cmd == PATH_MOVE_TO) {
    m_SrcVertices.modify_last(CStrokeVertex(x, y));
  } else if (IsVertexCommand(cmd)) {
    m_SrcVertices.add(CStrokeVertex(x, y));
  } else if ((cmd & PATH_END_POLY) == PATH_END_POLY) {
    m_Closed = (cmd & PATH_FLAG_CLOSE) ? 1 : 0;
  }
}

void CDashGenerator::Rewind() {
  if (m_Status == INITIAL) m_SrcVertices.close(m_Closed != 0);
  m_Status = READY;
  m_SrcVertex = 0;
}

// A pattern of no length never moves along the path: it would cut dashes
// of no length at the first vertex for ever. Dashes no longer than half the
// distance at which the stroke merges two vertices leave each dash a single
// vertex, which strokes to nothing. Either pattern draws nothing, however
// long the path; without this it would never finish, or take a step per
// dash on any path.
bool CDashGenerator::DrawsNothing() const {
  if (!(m_TotalLength > 0)) return true;
  for (unsigned i = 0; i < m_NumDashes; i += 2)
    if (!(std::fabs(m_Dashes[i]) <= kVertexDistEpsilon / 2)) return false;
  return true;
}

// The pieces of the segment m_V1 -> m_V2: the whole segment where no box
// is set or the segment lies inside it; otherwise the parts before, inside
// and after the box (those outside marked so), found by clipping the
// segment's parameter range against the box's four sides. A pattern with
// a negative entry draws dashes that reach back beyond their period, so it
// is never stepped over and needs no pieces.
void CDashGenerator::StartSegment() {
  const double x1 = m_V1->x, y1 = m_V1->y, x2 = m_V2->x, y2 = m_V2->y, len = m_V1->dist;
  m_Piece = 0;
  m_PieceCount = 1;
  TPiece& whole = m_Pieces[0];
  whole = TPiece{x1, y1, x2, y2, len, false};
  m_CurrRest = len;
  bool skippable = m_HasBox && std::isfinite(len) && len > 0 && std::isfinite(m_TotalLength);
  for (unsigned i = 0; skippable && i < m_NumDashes; ++i) skippable = m_Dashes[i] >= 0;
  if (!skippable) return;
  double t0 = 0.0, t1 = 1.0;
  const double d[2] = {x2 - x1, y2 - y1};
  const double p[2] = {x1, y1};
  for (int axis = 0; axis < 2 && t0 <= t1; ++axis) {
    const double lo = m_Box[axis], hi = m_Box[axis + 2];
    if (d[axis] == 0) {
      if (p[axis] < lo || p[axis] > hi) t0 = 1.0, t1 = 0.0;
      continue;
    }
    double ta = (lo - p[axis]) / d[axis], tb = (hi - p[axis]) / d[axis];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
  }
  if (t0 <= 0.0 && t1 >= 1.0) return;  // wholly inside: the segment as it is
  if (!(t0 < t1)) {
    whole.outside = true;  // wholly outside, or touching a corner
    return;
  }
  const auto at = [&](double t, double* x, double* y) {
    *x = x1 + (x2 - x1) * t;
    *y = y1 + (y2 - y1) * t;
  };
  double ix, iy, ox, oy;
  at(t0, &ix, &iy);
  at(t1, &ox, &oy);
  m_PieceCount = 0;
  if (t0 > 0.0) m_Pieces[m_PieceCount++] = TPiece{x1, y1, ix, iy, len * t0, true};
  m_Pieces[m_PieceCount++] = TPiece{t0 > 0.0 ? ix : x1, t0 > 0.0 ? iy : y1, t1 < 1.0 ? ox : x2,
                                    t1 < 1.0 ? oy : y2, len * (t1 - t0), false};
  if (t1 < 1.0) m_Pieces[m_PieceCount++] = TPiece{ox, oy, x2, y2, len - len * t1, true};
  m_CurrRest = m_Pieces[0].len;
}

// The point m_CurrRest before the end of the current piece.
void CDashGenerator::PointInPiece(double* x, double* y) const {
  const TPiece& p = m_Pieces[m_Piece];
  *x = p.bx - (p.bx - p.ax) * m_CurrRest / p.len;
  *y = p.by - (p.by - p.ay) * m_CurrRest / p.len;
}

unsigned CDashGenerator::Cut(unsigned cmd) {
  if (++m_Cuts > kMaxCutsPerPath) {
    m_Status = STOP;
    throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  }
  return cmd;
}

// Gives the end of the current segment with cmd and moves on to the next.
unsigned CDashGenerator::EndOfSegment(double* x, double* y, unsigned cmd) {
  *x = m_V2->x;
  *y = m_V2->y;
  ++m_SrcVertex;
  m_V1 = m_V2;
  const unsigned n = m_SrcVertices.size();
  if (m_Closed) {
    if (m_SrcVertex > n)
      m_Status = STOP;
    else
      m_V2 = &m_SrcVertices[m_SrcVertex >= n ? 0 : m_SrcVertex];
  } else if (m_SrcVertex >= n) {
    m_Status = STOP;
  } else {
    m_V2 = &m_SrcVertices[m_SrcVertex];
  }
  if (m_Status != STOP) StartSegment();
  return cmd;
}

unsigned CDashGenerator::Vertex(double* x, double* y) {
  for (;;) {
    switch (m_Status) {
      case INITIAL:
        Rewind();
        [[fallthrough]];
      case READY:
        if (m_NumDashes < 2 || m_SrcVertices.size() < 2 || DrawsNothing()) {
          m_Status = STOP;
          return PATH_STOP;
        }
        m_Status = POLYLINE;
        m_Cuts = 0;
        m_SrcVertex = 1;
        m_V1 = &m_SrcVertices[0];
        m_V2 = &m_SrcVertices[1];
        StartSegment();
        *x = m_V1->x;
        *y = m_V1->y;
        if (m_DashStart >= 0.0) Position(m_DashStart);
        return PATH_MOVE_TO;
      case POLYLINE: {
        if (!std::isfinite(m_Pieces[m_Piece].len)) {
          // A segment of no measurable length (a coordinate not finite, or
          // the two ends too far apart for a double) has no place for a
          // dash: the pen is lifted to its end and the pattern waits.
          return EndOfSegment(x, y, PATH_MOVE_TO);
        }
        if (m_Pieces[m_Piece].outside && m_CurrDashStart == 0.0) {
          // At the start of an entry on a stretch outside the box: whole
          // periods from here lie outside too and are stepped over (fmod
          // is exact). The last point given is this entry's start (a
          // move-to before a dash, a dash's end before a gap); a dash
          // entry begins again where the stepping ends.
          const double rest = std::fmod(m_CurrRest, m_TotalLength);
          if (rest < m_CurrRest) {
            m_CurrRest = rest;
            if (!(m_CurrDash & 1)) {
              PointInPiece(x, y);
              return Cut(PATH_MOVE_TO);
            }
          }
        }
        const double dash_rest = m_Dashes[m_CurrDash] - m_CurrDashStart;
        const unsigned cmd = (m_CurrDash & 1) ? PATH_MOVE_TO : PATH_LINE_TO;
        if (m_CurrRest > dash_rest) {
          // The entry ends inside the piece.
          m_CurrRest -= dash_rest;
          if (++m_CurrDash >= m_NumDashes) m_CurrDash = 0;
          m_CurrDashStart = 0.0;
          PointInPiece(x, y);
          return Cut(cmd);
        }
        m_CurrDashStart += m_CurrRest;
        if (m_Piece + 1 < m_PieceCount) {
          // The piece ends at the box, not at a vertex: nothing to give.
          m_CurrRest = m_Pieces[++m_Piece].len;
          continue;
        }
        return EndOfSegment(x, y, cmd);
      }
      case STOP:
        return PATH_STOP;
    }
  }
}

} // namespace ras

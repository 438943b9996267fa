#include "quelmir/stroke/qlm_dash_generator.h"

#include <cmath>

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

unsigned CDashGenerator::SolidVertex(double* x, double* y) {
  const unsigned n = m_SrcVertices.size();
  const unsigned end = m_Closed ? n + 1 : n;
  if (m_SrcVertex >= end) {
    m_Status = STOP;
    return PATH_STOP;
  }
  const CStrokeVertex& v = m_SrcVertices[m_SrcVertex % n];
  *x = v.x;
  *y = v.y;
  return m_SrcVertex++ == 0 ? PATH_MOVE_TO : PATH_LINE_TO;
}

unsigned CDashGenerator::Vertex(double* x, double* y) {
  for (;;) {
    switch (m_Status) {
      case INITIAL:
        Rewind();
        [[fallthrough]];
      case READY: {
        if (m_NumDashes < 2 || m_SrcVertices.size() < 2) return PATH_STOP;
        double length = 0.0;
        const unsigned segments = m_SrcVertices.size() - (m_Closed ? 0 : 1);
        for (unsigned i = 0; i < segments; ++i) length += m_SrcVertices[i].dist;
        if (!(m_TotalLength > 0) || !(length / m_TotalLength <= kMaxPeriodsPerPath)) {
          m_Status = SOLID;
          m_SrcVertex = 0;
          continue;
        }
        m_Status = POLYLINE;
        m_SrcVertex = 1;
        m_V1 = &m_SrcVertices[0];
        m_V2 = &m_SrcVertices[1];
        m_CurrRest = m_V1->dist;
        *x = m_V1->x;
        *y = m_V1->y;
        if (m_DashStart >= 0.0) Position(m_DashStart);
        return PATH_MOVE_TO;
      }
      case POLYLINE: {
        const double dash_rest = m_Dashes[m_CurrDash] - m_CurrDashStart;
        const unsigned cmd = (m_CurrDash & 1) ? PATH_MOVE_TO : PATH_LINE_TO;
        if (m_CurrRest > dash_rest) {
          // The entry ends inside the segment.
          m_CurrRest -= dash_rest;
          if (++m_CurrDash >= m_NumDashes) m_CurrDash = 0;
          m_CurrDashStart = 0.0;
          *x = m_V2->x - (m_V2->x - m_V1->x) * m_CurrRest / m_V1->dist;
          *y = m_V2->y - (m_V2->y - m_V1->y) * m_CurrRest / m_V1->dist;
        } else {
          m_CurrDashStart += m_CurrRest;
          *x = m_V2->x;
          *y = m_V2->y;
          ++m_SrcVertex;
          m_V1 = m_V2;
          m_CurrRest = m_V1->dist;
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
        }
        return cmd;
      }
      case SOLID:
        return SolidVertex(x, y);
      case STOP:
        return PATH_STOP;
    }
  }
}

} // namespace ras

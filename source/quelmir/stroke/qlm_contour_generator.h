#pragma once

#include "quelmir/stroke/qlm_stroke_math.h"

namespace ras {

// Offsets a closed outline (a glyph) by half a signed width: outwards for
// a positive width, whatever the outline's orientation once it is known
// from the end-of-polygon flags or, when asked, from its signed area. The
// offset along x and y is the caller's half widths wx and wy.
class CContourGenerator : public CStrokeMath {
 public:
  double m_ContourWidth = 1.0;

  void AutoDetectOrientation(bool on) { m_AutoDetect = on; }

  void RemoveAll();
  void AddVertex(double x, double y, unsigned cmd);
  void Rewind();
  unsigned Vertex(double* x, double* y);
  void FreeBuffers();

  // AGG generator protocol.
  void remove_all() { RemoveAll(); }
  void add_vertex(double x, double y, unsigned cmd) { AddVertex(x, y, cmd); }
  void rewind(unsigned) { Rewind(); }
  unsigned vertex(double* x, double* y) { return Vertex(x, y); }

 private:
  enum TStatus { INITIAL, READY, OUTLINE, OUT_VERTICES, END_POLY, STOP };

  CVertexSequence m_SrcVertices;
  CPointList m_OutVertices;
  TStatus m_Status = INITIAL;
  unsigned m_SrcVertex = 0;
  unsigned m_OutVertex = 0;
  unsigned m_Closed = 0;
  unsigned m_Orientation = 0;
  bool m_AutoDetect = false;
};

} // namespace ras

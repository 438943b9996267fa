#pragma once

#include <agg_conv_adaptor_vcgen.h>

#include "quelmir/path/qlm_curve_converter.h"
#include "quelmir/stroke/qlm_stroke_math.h"

namespace ras {

// Turns one sub-path into the outline of its stroke: an open path into one
// polygon (first cap, first side, second cap, second side), a closed path
// into two (the outer and the inner side). Input arrives through AddVertex,
// output is read with Rewind / Vertex; AGG's converter adaptor drives it.
class CStrokeGenerator : public CStrokeMath {
 public:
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
  enum TStatus {
    INITIAL,
    READY,
    CAP1,
    CAP2,
    OUTLINE1,
    CLOSE_FIRST,
    OUTLINE2,
    OUT_VERTICES,
    END_POLY1,
    END_POLY2,
    STOP
  };

  CVertexSequence m_SrcVertices;
  CPointList m_OutVertices;
  unsigned m_Closed = 0;
  // The cap of the sub-path being stroked (see Rewind).
  int m_EndCap = LINE_CAP_BUTT;
  TStatus m_Status = INITIAL;
  TStatus m_PrevStatus = INITIAL;
  unsigned m_SrcVertex = 0;
  unsigned m_OutVertex = 0;
};

// The undashed stroke chain's last stage: reads a flattened path sub-path
// by sub-path and returns each one's stroke outline.
class CStrokeConverter : public agg::conv_adaptor_vcgen<CCurveConverter, CStrokeGenerator> {
 public:
  explicit CStrokeConverter(CCurveConverter& source)
      : agg::conv_adaptor_vcgen<CCurveConverter, CStrokeGenerator>(source), m_Curves(&source) {}

  CStrokeGenerator& Generator() { return generator(); }
  // The path being stroked, before flattening and stroking: callers count
  // its vertices, not the outline's.
  const CPathStorage* Path() const { return m_Curves->Source(); }
  void Rewind() { rewind(0); }
  // Next vertex of the outline, 0 at the end; out of memory is reported as
  // the engine's error.
  unsigned Vertex(double* x, double* y);
  void FreeBuffers() { generator().FreeBuffers(); }
  // Path() must keep naming the stroked path.
  void attach(CCurveConverter&) = delete;

 private:
  CCurveConverter* m_Curves;
};

} // namespace ras

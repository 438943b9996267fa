#pragma once

#include <agg_conv_adaptor_vcgen.h>

#include "quelmir/path/qlm_curve_converter.h"
#include "quelmir/stroke/qlm_stroke_generator.h"

namespace ras {

// Cuts a flattened sub-path into dashes: line-to runs inside a dash, a
// move-to at every start of one. The pattern holds up to 16 dash/gap pairs
// and a phase; a negative phase positions the pattern once and then lets it
// run on from where the previous path ended.
class CDashGenerator {
 public:
  static constexpr unsigned kMaxEntries = 32;
  // A pattern that would repeat more often than this along one sub-path
  // (finer than any raster shows, or of zero length) strokes the sub-path
  // solid: cutting it would produce unbounded output.
  static constexpr double kMaxPeriodsPerPath = 1e5;

  void RemoveAllDashes();
  void AddDash(double dash, double gap);
  void DashStart(double phase);

  void RemoveAll();
  void AddVertex(double x, double y, unsigned cmd);
  void Rewind();
  unsigned Vertex(double* x, double* y);
  void FreeBuffers() { m_SrcVertices.free_all(); }

  unsigned Entries() const { return m_NumDashes; }
  double TotalLength() const { return m_TotalLength; }

  // AGG generator protocol.
  void remove_all() { RemoveAll(); }
  void add_vertex(double x, double y, unsigned cmd) { AddVertex(x, y, cmd); }
  void rewind(unsigned) { Rewind(); }
  unsigned vertex(double* x, double* y) { return Vertex(x, y); }

 private:
  enum TStatus { INITIAL, READY, POLYLINE, STOP, SOLID };

  void Position(double distance);
  unsigned SolidVertex(double* x, double* y);

  double m_Dashes[kMaxEntries] = {};
  double m_TotalLength = 0.0;
  unsigned m_NumDashes = 0;
  double m_DashStart = 0.0;
  double m_CurrDashStart = 0.0;
  unsigned m_CurrDash = 0;
  double m_CurrRest = 0.0;
  const CStrokeVertex* m_V1 = nullptr;
  const CStrokeVertex* m_V2 = nullptr;
  CVertexSequence m_SrcVertices;
  unsigned m_Closed = 0;
  TStatus m_Status = INITIAL;
  unsigned m_SrcVertex = 0;
};

// The dash stage of the dashed stroke chain, and the chain's stroke stage
// behind it.
using CDashConverter = agg::conv_adaptor_vcgen<CCurveConverter, CDashGenerator>;
using CDashedStrokeConverter = agg::conv_adaptor_vcgen<CDashConverter, CStrokeGenerator>;

} // namespace ras

#pragma once

#include <agg_conv_adaptor_vcgen.h>

#include "quelmir/path/qlm_curve_converter.h"
#include "quelmir/stroke/qlm_stroke_generator.h"

namespace ras {

// Cuts a flattened sub-path into dashes: line-to runs inside a dash, a
// move-to at every start of one. The pattern holds up to 16 dash/gap pairs
// and a phase; a negative phase positions the pattern once and then lets it
// run on from where the previous path ended.
//
// Every period of the pattern is cut, however many a sub-path holds. Where
// a visible box is set (the clip box grown by the reach of the stroke
// around each dash), whole periods that lie on a part of a segment outside
// it are stepped over without being cut one by one: their dashes would be
// stroked and rasterized only to be clipped away, and a line reaching far
// beyond the page would otherwise cost work in proportion to its length.
class CDashGenerator {
 public:
  static constexpr unsigned kMaxEntries = 32;
  // The dash ends one sub-path may produce. Inside a visible box that is
  // more than any raster shows, so only a pattern of negative gaps, or one
  // used without a box on an immense path, reaches it: the stroke is then
  // refused with the out-of-memory error its outline would end in.
  static constexpr unsigned long long kMaxCutsPerPath = 1ull << 26;

  void RemoveAllDashes();
  void AddDash(double dash, double gap);
  void DashStart(double phase);

  // The box outside which whole periods need not be cut (x1 <= x2,
  // y1 <= y2, in the coordinates of the vertices added), and removing it.
  void SetVisibleBox(double x1, double y1, double x2, double y2);
  void ClearVisibleBox() { m_HasBox = false; }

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
  enum TStatus { INITIAL, READY, POLYLINE, STOP };

  // A stretch of the current segment from a to b: the whole segment, or
  // the part before, inside or after the visible box.
  struct TPiece {
    double ax = 0, ay = 0, bx = 0, by = 0, len = 0;
    bool outside = false;
  };

  void Position(double distance);
  bool DrawsNothing() const;
  void StartSegment();
  void PointInPiece(double* x, double* y) const;
  unsigned Cut(unsigned cmd);
  unsigned EndOfSegment(double* x, double* y, unsigned cmd);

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

  bool m_HasBox = false;
  double m_Box[4] = {0, 0, 0, 0};
  TPiece m_Pieces[3];
  unsigned m_PieceCount = 0;
  unsigned m_Piece = 0;
  unsigned long long m_Cuts = 0;
};

// The dash stage of the dashed stroke chain, and the chain's stroke stage
// behind it.
using CDashConverter = agg::conv_adaptor_vcgen<CCurveConverter, CDashGenerator>;
using CDashedStrokeConverter = agg::conv_adaptor_vcgen<CDashConverter, CStrokeGenerator>;

} // namespace ras

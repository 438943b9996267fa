#pragma once

#include <agg_array.h>
#include <agg_basics.h>
#include <agg_vertex_sequence.h>

namespace ras {

// Distances at or below this count as coincident points.
constexpr double kVertexDistEpsilon = 1.192092896e-4;

// A source vertex of the stroke, dash and contour generators: its position
// and the distance to the next vertex. Called with the following vertex it
// measures that distance and answers whether the two are distinct, so that
// AGG's vertex sequence drops coincident points as they arrive.
struct CStrokeVertex {
  double x = 0.0, y = 0.0, dist = 0.0;

  CStrokeVertex() = default;
  CStrokeVertex(double px, double py) : x(px), y(py) {}
  bool operator()(const CStrokeVertex& next);
};

using CVertexSequence = agg::vertex_sequence<CStrokeVertex, 6>;
using CPointList = agg::pod_bvector<agg::point_d, 6>;

enum TLineCap { LINE_CAP_BUTT = 0, LINE_CAP_ROUND = 1, LINE_CAP_SQUARE = 2 };
enum TLineJoin {
  LINE_JOIN_MITER = 0,        // bevel beyond the limit
  LINE_JOIN_ROUND = 1,
  LINE_JOIN_BEVEL = 2,
  LINE_JOIN_MITER_CUT = 3,    // miter cut off at the limit
  LINE_JOIN_MITER_ROUND = 4,  // round beyond the limit
};
enum TInnerJoin { INNER_JOIN_JAG = 3 };

// The geometry of caps, joins and arcs. Offsets are taken with separate
// half widths along x and y, so a line width under a non-uniform matrix is
// drawn with an elliptical pen; the mean half width w decides which side of
// a join is inner, the arc step and the miter limits.
class CStrokeMath {
 public:
  // The largest number of points one cap, join or arc adds: pens far wider
  // than any raster would otherwise produce millions of arc points.
  static constexpr double kMaxArcPoints = 4096;

  double m_Width = 0.5;
  double m_WidthX = 0.5;
  double m_WidthY = 0.5;
  double m_WidthEps = 0.5 / 1024.0;
  double m_MiterLimit = 10.0;
  double m_InnerMiterLimit = 1.01;
  int m_LineCap = LINE_CAP_BUTT;
  int m_LineJoin = LINE_JOIN_MITER;
  int m_InnerJoin = INNER_JOIN_JAG;

  // The cap of the given kind (a TLineCap) at v0 of the segment v0 -> v1.
  void CalcCap(CPointList& out, const CStrokeVertex& v0, const CStrokeVertex& v1, double len,
               int cap) const;
  void CalcJoin(CPointList& out, const CStrokeVertex& v0, const CStrokeVertex& v1,
                const CStrokeVertex& v2, double len1, double len2) const;
  void CalcArc(CPointList& out, double x, double y, double dx1, double dy1, double dx2,
               double dy2) const;

 private:
  void CalcMiter(CPointList& out, const CStrokeVertex& v0, const CStrokeVertex& v1,
                 const CStrokeVertex& v2, double dx1, double dy1, double dx2, double dy2,
                 int kind, double limit_factor, double bevel_dist) const;
  // Number of inner points for an angle at the given step, bounded and
  // safe for non-finite input.
  static unsigned StepCount(double angle, double step);
};

} // namespace ras

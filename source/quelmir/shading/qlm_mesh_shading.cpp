#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "foundation/drv_exception.h"
#include "quelmir/path/qlm_curve_converter.h"
#include "quelmir/shading/qlm_shading_geometry.h"
#include "quelmir/shading/qlm_shading_painters.h"

namespace ras {

namespace {

struct TPoint {
  float x, y;
};

struct TCorner {
  TPoint p;
  std::uint16_t c[4];
};

// Base-4 digits of a count: the base depth falls by one per factor of 4.
int Base4Digits(std::size_t count) {
  int k = 0;
  for (; count; count >>= 2) ++k;
  return k;
}

bool Overlaps(const float box[4], const float clip[4]) {
  return box[0] <= clip[2] && box[2] >= clip[0] && box[1] <= clip[3] && box[3] >= clip[1];
}

int DepthLimit(const float box[4], int base, int max_depth, float halving) {
  float m = std::min(box[2] - box[0], box[3] - box[1]);
  int limit = base;
  for (int i = 0; m > halving && i < 64; ++i) m *= 0.5f, ++limit;
  if (limit > max_depth) return max_depth;
  return std::max(limit, 1);
}

bool HighBytesDiffer(const std::uint16_t* a, const std::uint16_t* b, int n) {
  for (int k = n - 1; k >= 0; --k)
    if ((a[k] >> 8) != (b[k] >> 8)) return true;
  return false;
}

class CTrianglePainter {
 public:
  CTrianglePainter(IRasterizer& r, const TShading& s) : m_R(r), m_S(s), m_N(std::clamp(s.channels, 1, 4)) {}

  void Subdivide(const TCorner& a, const TCorner& b, const TCorner& c, int depth, int limit) {
    const bool split = HighBytesDiffer(a.c, b.c, m_N) || HighBytesDiffer(a.c, c.c, m_N);
    if (split && depth != limit) {
      const TCorner ab = Mid(a, b), bc = Mid(b, c), ac = Mid(a, c);
      Subdivide(a, ab, ac, depth + 1, limit);
      Subdivide(ab, b, bc, depth + 1, limit);
      Subdivide(ac, ab, bc, depth + 1, limit);
      Subdivide(ac, bc, c, depth + 1, limit);
      return;
    }
    CScanlineRasterizer& ras = m_R.PieceRasterizer();
    ras.Reset();
    ras.MoveTo(a.p.x, a.p.y);
    ras.LineTo(b.p.x, b.p.y);
    ras.LineTo(c.p.x, c.p.y);
    m_R.FillShadingPiece(m_S.colors->OfSample(a.c, m_S.sample_range[0], m_S.sample_range[1]));
  }

 private:
  TCorner Mid(const TCorner& a, const TCorner& b) const {
    TCorner m{{(a.p.x + b.p.x) / 2, (a.p.y + b.p.y) / 2}, {0, 0, 0, 0}};
    for (int k = 0; k < m_N; ++k) m.c[k] = std::uint16_t((unsigned(a.c[k]) + b.c[k]) >> 1);
    return m;
  }

  IRasterizer& m_R;
  const TShading& m_S;
  int m_N;
};

// A patch in device space: the 4 x 4 control points and the corner colours
// C0..C3 at P(0,0), P(0,3), P(3,3), P(3,0).
struct TDevicePatch {
  TPoint p[4][4];
  std::uint16_t c[4][4];
};

// Splits the cubic a..d at 0.5 into l[0..3] and r[0..3].
void SplitCubic(const TPoint in[4], TPoint l[4], TPoint r[4]) {
  const auto mid = [](TPoint u, TPoint v) { return TPoint{(u.x + v.x) / 2, (u.y + v.y) / 2}; };
  const TPoint p01 = mid(in[0], in[1]), p12 = mid(in[1], in[2]), p23 = mid(in[2], in[3]);
  const TPoint a = mid(p01, p12), b = mid(p12, p23), m = mid(a, b);
  l[0] = in[0], l[1] = p01, l[2] = a, l[3] = m;
  r[0] = m, r[1] = b, r[2] = p23, r[3] = in[3];
}

void SubdividePatch(const TDevicePatch& in, TDevicePatch out[4], int n) {
  TPoint left[4][4], right[4][4];
  for (int row = 0; row < 4; ++row) SplitCubic(in.p[row], left[row], right[row]);
  for (int j = 0; j < 4; ++j) {
    TPoint col[4], first[4], second[4];
    for (int row = 0; row < 4; ++row) col[row] = left[row][j];
    SplitCubic(col, first, second);
    for (int row = 0; row < 4; ++row) out[0].p[row][j] = first[row], out[2].p[row][j] = second[row];
    for (int row = 0; row < 4; ++row) col[row] = right[row][j];
    SplitCubic(col, first, second);
    for (int row = 0; row < 4; ++row) out[1].p[row][j] = first[row], out[3].p[row][j] = second[row];
  }
  for (int k = 0; k < 4; ++k) {
    const auto half = [](unsigned a, unsigned b) { return std::uint16_t((a + b) >> 1); };
    const unsigned c0 = in.c[0][k], c1 = in.c[1][k], c2 = in.c[2][k], c3 = in.c[3][k];
    if (k >= n) {
      for (int q = 0; q < 4; ++q)
        for (int i = 0; i < 4; ++i) out[q].c[i][k] = 0;
      continue;
    }
    const std::uint16_t c01 = half(c0, c1), c12 = half(c1, c2), c23 = half(c2, c3),
                        c30 = half(c3, c0), centre = half(c12, c30);
    const std::uint16_t q0[4] = {std::uint16_t(c0), c01, centre, c30};
    const std::uint16_t q1[4] = {c01, std::uint16_t(c1), c12, centre};
    const std::uint16_t q2[4] = {c30, centre, c23, std::uint16_t(c3)};
    const std::uint16_t q3[4] = {centre, c12, std::uint16_t(c2), c23};
    for (int i = 0; i < 4; ++i)
      out[0].c[i][k] = q0[i], out[1].c[i][k] = q1[i], out[2].c[i][k] = q2[i], out[3].c[i][k] = q3[i];
  }
}

void Curve4(CPathStorage& path, TPoint a, TPoint b, TPoint c) {
  path.AddVertex(a.x, a.y, PATH_CURVE4);
  path.AddVertex(b.x, b.y, PATH_CURVE4);
  path.AddVertex(c.x, c.y, PATH_CURVE4);
}

void BuildOutline(CPathStorage& path, const TDevicePatch& q) {
  const auto& p = q.p;
  path.RemoveAll();
  path.MoveTo(p[0][0].x, p[0][0].y);
  Curve4(path, p[0][1], p[0][2], p[0][3]);
  Curve4(path, p[1][3], p[2][3], p[3][3]);
  Curve4(path, p[3][2], p[3][1], p[3][0]);
  Curve4(path, p[2][0], p[1][0], p[0][0]);
  path.ClosePolygon();
}

class CPatchPainter {
 public:
  CPatchPainter(IRasterizer& r, CPathStorage& path, const TShading& s)
      : m_R(r), m_Path(path), m_Curves(&path), m_S(s), m_N(std::clamp(s.channels, 1, 4)) {}
  ~CPatchPainter() { m_Curves.FreeBuffers(); }
  CPatchPainter(const CPatchPainter&) = delete;
  CPatchPainter& operator=(const CPatchPainter&) = delete;

  void Fill(const TDevicePatch& q, int depth, int limit) {
    if (depth != limit) {
      const bool split = HighBytesDiffer(q.c[0], q.c[1], m_N) ||
                         HighBytesDiffer(q.c[0], q.c[3], m_N) ||
                         HighBytesDiffer(q.c[0], q.c[2], m_N);
      if (split) {
        TDevicePatch out[4];
        SubdividePatch(q, out, m_N);
        for (const TDevicePatch& part : out) Fill(part, depth + 1, limit);
        return;
      }
    }
    CScanlineRasterizer& ras = m_R.PieceRasterizer();
    ras.Reset();
    BuildOutline(m_Path, q);
    ras.AddPath(m_Curves);
    m_R.FillShadingPiece(m_S.colors->OfSample(q.c[0], m_S.sample_range[0], m_S.sample_range[1]), true);
    m_Path.RemoveAll();
  }

 private:
  IRasterizer& m_R;
  CPathStorage& m_Path;
  CCurveConverter m_Curves;
  const TShading& m_S;
  int m_N;
};

}  // namespace

void DrawTriangleShading(IRasterizer& r, const TShading& s, const double m[6],
                         const float clip_box[4]) {
  const std::size_t count = s.triangles.size();
  if (!s.colors || count == 0 || r.AbortFlag()) return;
  const int base = 3 - Base4Digits(count);
  const int max_depth = count > 256 ? 5 : count > 128 ? 6 : count > 64 ? 7 : 8;
  CTrianglePainter painter(r, s);
  for (const auto& tri : s.triangles) {
    if (r.AbortFlag()) return;
    TCorner v[3];
    bool valid = true;
    for (int i = 0; i < 3; ++i) {
      const std::int32_t index = tri[std::size_t(i)];
      if (index < 0 || std::size_t(index) >= s.vertices.size()) {
        valid = false;
        break;
      }
      const TMeshVertex& mv = s.vertices[std::size_t(index)];
      double x, y;
      MapPoint(m, mv.x, mv.y, &x, &y);
      v[i].p = {float(x), float(y)};
      std::copy(mv.colour, mv.colour + 4, v[i].c);
    }
    if (!valid) continue;
    float box[4] = {std::min({v[0].p.x, v[1].p.x, v[2].p.x}), std::min({v[0].p.y, v[1].p.y, v[2].p.y}),
                    std::max({v[0].p.x, v[1].p.x, v[2].p.x}), std::max({v[0].p.y, v[1].p.y, v[2].p.y})};
    if (!Overlaps(box, clip_box)) continue;
    painter.Subdivide(v[0], v[1], v[2], 0, DepthLimit(box, base, max_depth, 3.0f));
  }
}

void DrawPatchShading(IRasterizer& r, CPathStorage& path, const TShading& s, const double m[6],
                      const float clip_box[4]) {
  const std::size_t count = s.patches.size();
  path.RemoveAll();
  if (!s.colors || count == 0) return;
  std::vector<TDevicePatch> patches;
  try {
    patches.resize(count);
  } catch (const std::bad_alloc&) {
    throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  }
  const int n = std::clamp(s.channels, 1, 4);
  for (std::size_t i = 0; i < count; ++i) {
    for (int row = 0; row < 4; ++row) {
      const TMeshPatch::Row& src = s.patches[i].row[row];
      for (int j = 0; j < 4; ++j) {
        double x, y;
        MapPoint(m, src.x[j], src.y[j], &x, &y);
        patches[i].p[row][j] = {float(x), float(y)};
      }
      for (int k = 0; k < 4; ++k) patches[i].c[row][k] = k < n ? src.colour[k] : 0;
    }
  }
  const int base = 5 - Base4Digits(count);
  const int max_depth = count > 256 ? 4 : count > 128 ? 5 : count > 64 ? 6 : 7;
  CPatchPainter painter(r, path, s);
  for (const TDevicePatch& q : patches) {
    if (r.AbortFlag()) break;
    // The box spans all sixteen control points, not only the twelve of the
    // outline: a patch surface reaches wherever its inner points pull it
    // (a tensor patch's surface lies in the hull of all sixteen), so an
    // outline-only box would skip patches whose inside crosses the clip.
    // The depth limit is taken from the same box because the outline's box
    // can be far smaller than the painted surface: a tensor patch whose
    // outline is 100 x 3.5 pixels and whose inner points pull it 80 pixels
    // up gets limit 4 from its outline and is painted as a grid of 16 x 16
    // flat tiles with steps of 16 levels between them (617 neighbouring
    // pixels differing by 12 or more, where pdftoppm, mutool and Ghostscript
    // have 43 to 69); with limit 7 from all sixteen points it is painted as
    // smoothly as they paint it (45).
    float box[4] = {HUGE_VALF, HUGE_VALF, -HUGE_VALF, -HUGE_VALF};
    for (const auto& row : q.p)
      for (const TPoint& p : row)
        box[0] = std::min(box[0], p.x), box[1] = std::min(box[1], p.y),
        box[2] = std::max(box[2], p.x), box[3] = std::max(box[3], p.y);
    if (!Overlaps(box, clip_box)) continue;
    painter.Fill(q, 0, DepthLimit(box, base, max_depth, 3.95f));
  }
  path.RemoveAll();
}

}  // namespace ras

// The outline of a stroked closed polygon: on each side of every vertex the
// offset edges meet in a miter (cut at the limit) where the polygon turns
// away from that side, and end at their offset points where it turns
// towards it.
#include "tarvoni/annotations/appearance/pdf_stroked_outline.h"

#include <algorithm>
#include <cmath>

namespace Tarvoni {

namespace {

// Turns nearer to straight than this add their offset points only.
constexpr double kStraightEpsilon = 1e-14;

class COutlineBox {
 public:
  COutlineBox(double half, double miterLimit, double box[4]) : m_Half(half), m_Limit(miterLimit), m_Box(box) {}

  // The join at v1 between the edges v0-v1 and v1-v2 on the right-hand side
  // of that direction.
  void Join(const TPoint& v0, const TPoint& v1, const TPoint& v2) {
    const double len1 = std::hypot(v1.x - v0.x, v1.y - v0.y), len2 = std::hypot(v2.x - v1.x, v2.y - v1.y);
    // Offsets of the two edges to the right of their direction.
    const TPoint o1{m_Half * (v1.y - v0.y) / len1, -m_Half * (v1.x - v0.x) / len1};
    const TPoint o2{m_Half * (v2.y - v1.y) / len2, -m_Half * (v2.x - v1.x) / len2};
    const TPoint a{v1.x + o1.x, v1.y + o1.y}, b{v1.x + o2.x, v1.y + o2.y};
    Add(a);
    Add(b);
    const double cross = (v1.x - v0.x) * (v2.y - v1.y) - (v1.y - v0.y) * (v2.x - v1.x);
    // A left turn opens the right-hand side: the miter lies there.
    if (cross <= kStraightEpsilon * len1 * len2) {
      // Turning right, the side is inner: the offset edges cross inside
      // the stroke, within the bounds of the offset points.
      return;
    }
    TPoint miter;
    if (!Intersect(TPoint{v0.x + o1.x, v0.y + o1.y}, a, b, TPoint{v2.x + o2.x, v2.y + o2.y}, miter)) return;
    const double reach = std::hypot(miter.x - v1.x, miter.y - v1.y), limit = m_Half * m_Limit;
    if (reach <= limit) {
      Add(miter);
      return;
    }
    // Beyond the limit the miter is cut at the limit's distance.
    const double bevel = std::hypot((o1.x + o2.x) / 2, (o1.y + o2.y) / 2);
    const double t = reach > bevel ? (limit - bevel) / (reach - bevel) : 0;
    Add(TPoint{a.x + (miter.x - a.x) * t, a.y + (miter.y - a.y) * t});
    Add(TPoint{b.x + (miter.x - b.x) * t, b.y + (miter.y - b.y) * t});
  }

 private:
  // Where the line a-b meets the line c-d; false for parallel lines.
  static bool Intersect(const TPoint& a, const TPoint& b, const TPoint& c, const TPoint& d, TPoint& at) {
    const double den = (b.x - a.x) * (d.y - c.y) - (b.y - a.y) * (d.x - c.x);
    if (std::fabs(den) < 1e-30) return false;
    const double r = ((a.y - c.y) * (d.x - c.x) - (a.x - c.x) * (d.y - c.y)) / den;
    at = TPoint{a.x + r * (b.x - a.x), a.y + r * (b.y - a.y)};
    return true;
  }
  void Add(const TPoint& p) {
    m_Box[0] = std::min(m_Box[0], p.x);
    m_Box[1] = std::min(m_Box[1], p.y);
    m_Box[2] = std::max(m_Box[2], p.x);
    m_Box[3] = std::max(m_Box[3], p.y);
  }

  double m_Half, m_Limit;
  double* m_Box;
};

} // namespace

void AddStrokedPolygonToBox(const std::vector<TPoint>& polygon, double width, double miterLimit, double box[4]) {
  std::vector<TPoint> points;
  points.reserve(polygon.size());
  for (const TPoint& p : polygon)
    if (points.empty() || p.x != points.back().x || p.y != points.back().y) points.push_back(p);
  while (points.size() > 1 && points.back().x == points.front().x && points.back().y == points.front().y)
    points.pop_back();
  const std::size_t n = points.size();
  if (n < 2) return;
  COutlineBox outline(width / 2, miterLimit, box);
  // Both sides of every vertex: forwards the right-hand side, backwards the
  // left-hand one.
  for (std::size_t i = 0; i < n; ++i) {
    const TPoint& prev = points[(i + n - 1) % n];
    const TPoint& next = points[(i + 1) % n];
    outline.Join(prev, points[i], next);
    outline.Join(next, points[i], prev);
  }
}

} // namespace Tarvoni

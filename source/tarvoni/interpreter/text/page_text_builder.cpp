/*
 * Joins shown texts into one string of 16-bit units and derives spaces and line ends from where
 * each text lands on the page. Add maps the text's start to the page, compares it with the end and
 * baseline kept from earlier calls, and then copies the records through Append. The result
 * therefore depends on the order of the Add calls.
 */
#include "tarvoni/interpreter/text/page_text_builder.h"

#include <algorithm>
#include <cmath>

namespace Tarvoni {

namespace {

struct TPoint {
  double x, y;
};

// The linear map of text space to the page: tm x ctm.
struct TTextMap {
  double a, b, c, d, e, f;
  explicit TTextMap(const TPDFStack& s) {
    const double* tm = s.tm;
    const double* m = s.ctm;
    a = tm[0] * m[0] + tm[1] * m[2];
    b = tm[0] * m[1] + tm[1] * m[3];
    c = tm[2] * m[0] + tm[3] * m[2];
    d = tm[2] * m[1] + tm[3] * m[3];
    e = tm[4] * m[0] + tm[5] * m[2] + m[4];
    f = tm[4] * m[1] + tm[5] * m[3] + m[5];
  }
  TPoint operator()(double u, double v) const { return {u * a + v * c + e, u * b + v * d + f}; }
};

bool IsBetween(double v, double p, double q) { return v >= std::min(p, q) && v <= std::max(p, q); }

// Whether o lies closer than 2 units to the segment from a to b.
bool IsNearSegment(TPoint o, TPoint a, TPoint b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((o.x - a.x) * dx + (o.y - a.y) * dy) / len2 : 0.0;
  t = std::max(0.0, std::min(1.0, t));
  const double px = o.x - a.x - t * dx, py = o.y - a.y - t * dy;
  return px * px + py * py < 4.0;
}

} // namespace

void CPageTextBuilder::SetRectangle(double left, double top, double right, double bottom) {
  m_RectMode = true;
  m_Left = left, m_Top = top, m_Right = right, m_Bottom = bottom;
}

// One origin decides for a whole Add: a text that starts outside loses its separators and units
// even if it runs into the rectangle.
bool CPageTextBuilder::Inside() const {
  return !m_RectMode || (IsBetween(m_OriginX, m_Left, m_Right) && IsBetween(m_OriginY, m_Bottom, m_Top));
}

void CPageTextBuilder::Append(const std::uint16_t* units, std::size_t count) {
  if (!Inside()) return;
  // Every unit of a record is kept, U+0000 of a code without a character
  // too: the text holds as many characters as the page shows.
  m_Text.insert(m_Text.end(), units, units + count);
}

void CPageTextBuilder::Add(const TPDFStack& stack) {
  const TTextMap map(stack);
  const TPoint o = map(0, 0);
  const TPoint u = map(0, stack.FontSize);
  m_OriginX = o.x;
  m_OriginY = o.y;
  std::int32_t direction;
  // Upright text of size 12 at (72, 700) has u at (72, 712), which gives 0; upside down it gives
  // 1.
  if (o.y != u.y) direction = u.y < o.y ? 1 : 0;
  else direction = u.x < o.x ? 4 : 2;
  static const std::uint16_t kSpace = 0x20;
  static const std::uint16_t kLineEnd[2] = {0x0D, 0x0A};
  const double space = stack.SpaceWidth;
  const TPoint lastEnd{m_LastEndX, m_LastEndY};
  if (direction == m_LastDirection && IsNearSegment(o, lastEnd, TPoint{m_FarX, m_FarY})) {
    const double gap = std::hypot(o.x - lastEnd.x, o.y - lastEnd.y);
    if (gap > std::hypot(space * map.a, space * map.b)) Append(&kSpace, 1);
  } else {
    // The far point is renewed only when a line starts, so later texts are held against that
    // line's first baseline.
    const TPoint far = map(1000000.0, 0);
    m_FarX = far.x;
    m_FarY = far.y;
    if (m_LastDirection != -1) Append(kLineEnd, 2);
  }
  const double threshold = -0.5 * space;
  for (std::uint32_t i = 0; i < stack.KerningCount; ++i) {
    const TTextRecordW& r = stack.Kerning[i];
    if (r.Advance < threshold) Append(&kSpace, 1);
    if (r.Text && r.Length) Append(r.Text, r.Length);
  }
  // The end is drawn back by half a space: with width 30 and space 3 it lies at 28.5. A text
  // starting at 30 leaves a gap of 1.5 and gets no space, one at 32 leaves 3.5 and does.
  const TPoint end = map(stack.TextWidth - 0.5 * space, 0);
  m_LastEndX = end.x;
  m_LastEndY = end.y;
  m_LastDirection = direction;
}

} // namespace Tarvoni

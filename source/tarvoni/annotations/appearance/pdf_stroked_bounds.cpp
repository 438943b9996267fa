// Bounding boxes of appearance paths, measured on the stroke outline.
#include "tarvoni/annotations/appearance/pdf_stroked_bounds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "foundation/drv_stream.h"
#include "quelmir/path/qlm_curve_converter.h"
#include "quelmir/path/qlm_path_storage.h"
#include "quelmir/stroke/qlm_stroke_generator.h"

namespace Tarvoni {

namespace {
// The thinnest stroke the box allows for: a line of width 0 is drawn one
// device pixel wide, which the box cannot know.
constexpr double kThinnestStroke = 0.1;

// PDF's six white-space characters, NUL included. AddContent scans by length, so a zero byte
// separates tokens and does not end the content.
bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool IsDelimiter(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}

// The values t in (0, 1) where one coordinate of a cubic curve turns.
void CurveTurns(const double* p, std::vector<double>& out) {
  // The curve's derivative divided by 3 is a*t*t + b*t + c, so its zeros are the turns.
  const double a = -p[0] + 3 * p[1] - 3 * p[2] + p[3], b = 2 * (p[0] - 2 * p[1] + p[2]), c = p[1] - p[0];
  auto keep = [&](double t) {
    // The ends t = 0 and t = 1 are left out because AddFill adds the end points itself.
    if (t > 0 && t < 1) out.push_back(t);
  };
  // Without a square term the equation is linear, and the division by 2a below would fail. If b
  // vanishes as well, the slope is constant and nothing turns.
  if (std::fabs(a) < 1e-12) {
    if (std::fabs(b) > 1e-12) keep(-c / b);
    return;
  }
  const double d = b * b - 4 * a * c;
  // With no real root the coordinate runs one way only. A double root is kept twice, which does no
  // harm to a box that only grows.
  if (d < 0) return;
  const double r = std::sqrt(d);
  keep((-b + r) / (2 * a));
  keep((-b - r) / (2 * a));
}
} // namespace

void CStrokedBounds::Add(double x, double y) {
  // An infinite coordinate would stay in the box for good, since later points can only widen it.
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  m_Box[0] = std::min(m_Box[0], x);
  m_Box[1] = std::min(m_Box[1], y);
  m_Box[2] = std::max(m_Box[2], x);
  m_Box[3] = std::max(m_Box[3], y);
}

void CStrokedBounds::Get(float* rect) const {
  // An empty box hands out its start values, minimum above maximum, so Empty() has to be asked
  // first.
  for (int i = 0; i < 4; ++i) rect[i] = static_cast<float>(m_Box[i]);
}

void CStrokedBounds::AddStroke(const std::vector<TSegment>& path, double width) {
  if (path.empty()) return;
  // Written this way round, the test also turns a negative or NaN width into 0.1.
  const double w = width >= kThinnestStroke ? width : kThinnestStroke;
  ras::CPathStorage storage;
  for (const TSegment& s : path) {
    switch (s.Kind) {
      case TSegment::Move: storage.MoveTo(s.p[0].x, s.p[0].y); break;
      case TSegment::Line: storage.LineTo(s.p[0].x, s.p[0].y); break;
      case TSegment::Curve:
        // Only the two control points and the end point are stored; the curve starts at the vertex
        // before them.
        for (const TPoint& p : s.p) storage.AddVertex(p.x, p.y, ras::PATH_CURVE4);
        break;
      case TSegment::Close: storage.ClosePolygon(); break;
    }
  }
  // The vertices are pulled through a chain: the storage feeds the curve converter, which feeds
  // the stroker. The storage must therefore outlive both.
  ras::CCurveConverter curves(&storage);
  ras::CStrokeConverter stroke(curves);
  ras::CStrokeGenerator& g = stroke.Generator();
  g.m_Width = g.m_WidthX = g.m_WidthY = w / 2;
  g.m_WidthEps = w / 2 / 1024;
  g.m_MiterLimit = 10;
  g.m_LineCap = ras::LINE_CAP_BUTT;
  g.m_LineJoin = ras::LINE_JOIN_MITER;
  stroke.Rewind();
  double x = 0, y = 0;
  for (unsigned cmd = stroke.Vertex(&x, &y); cmd != ras::PATH_STOP; cmd = stroke.Vertex(&x, &y))
    if (ras::IsVertexCommand(cmd)) Add(x, y);
  stroke.FreeBuffers();
  curves.FreeBuffers();
}

void CStrokedBounds::AddFill(const std::vector<TSegment>& path) {
  TPoint current;
  std::vector<double> turns;
  for (const TSegment& s : path) {
    // The closing line joins two points that are already in the box.
    if (s.Kind == TSegment::Close) continue;
    if (s.Kind != TSegment::Curve) {
      current = s.p[0];
      Add(current.x, current.y);
      continue;
    }
    // A curve by its end point and the points where it turns in x or y:
    // its control points may lie well outside it.
    const double px[4] = {current.x, s.p[0].x, s.p[1].x, s.p[2].x};
    const double py[4] = {current.y, s.p[0].y, s.p[1].y, s.p[2].y};
    turns.clear();
    // The turns of both axes share one list. Each gives a point on the curve, so the coordinate
    // that does not turn there cannot push the box beyond the curve.
    CurveTurns(px, turns);
    CurveTurns(py, turns);
    for (const double t : turns) {
      // The weights of the four points at t. For x values 0, 3, 3, 0 the turn is at t = 0.5 with
      // weights 1/8, 3/8, 3/8, 1/8, so x is 2.25 although the control points reach 3.
      const double u = 1 - t, k0 = u * u * u, k1 = 3 * u * u * t, k2 = 3 * u * t * t, k3 = t * t * t;
      Add(k0 * px[0] + k1 * px[1] + k2 * px[2] + k3 * px[3], k0 * py[0] + k1 * py[1] + k2 * py[2] + k3 * py[3]);
    }
    current = s.p[2];
    Add(current.x, current.y);
  }
}

void CStrokedBounds::AddStroked(const std::vector<TPoint>& points, bool closed, double width) {
  std::vector<TSegment> path;
  for (std::size_t i = 0; i < points.size(); ++i)
    path.push_back(TSegment{i == 0 ? TSegment::Move : TSegment::Line, {points[i], {}, {}}});
  if (closed && !path.empty()) path.push_back(TSegment{TSegment::Close, {}});
  AddStroke(path, width);
}

// Operands pile up until an operator word takes the last ones it needs and the list is cleared.
// Path operators collect segments in `path`; a painting operator hands them to AddStroke or
// AddFill and empties it.
void CStrokedBounds::AddContent(const DOCDRV::CStream& content) {
  const std::uint8_t* data = content.GetBuffer(0);
  if (!data) return;
  const char* p = reinterpret_cast<const char*>(data);
  const char* end = p + content.GetSize();
  std::vector<double> operands;  // NaN stands for an operand that is no number
  std::vector<TSegment> path;
  TPoint current, start;
  // PDF's default line width; a "w" changes it for all the paths painted after it.
  double width = 1;
  // Takes the last n operands in written order: "5 10 20 m" moves to (10, 20). With too few, or
  // one that is no number, the operator matches no branch below and is ignored.
  auto numbers = [&](std::size_t n, double* out) {
    if (operands.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
      out[i] = operands[operands.size() - n + i];
      if (!std::isfinite(out[i])) return false;
    }
    return true;
  };
  auto paint = [&](bool close, bool fill, bool stroke) {
    // Closing comes before stroking, so that the closing edge and its corners are in the outline.
    if (close && !path.empty()) path.push_back(TSegment{TSegment::Close, {}});
    if (stroke) AddStroke(path, width);
    if (fill) AddFill(path);
    path.clear();
  };
  while (p < end) {
    const char c = *p;
    if (IsSpace(c)) {
      ++p;
      continue;
    }
    if (c == '%') {
      while (p < end && *p != '\n' && *p != '\r') ++p;
      continue;
    }
    if (c == '(') {
      // A string: nested parentheses, escaped characters.
      int depth = 0;
      // The opening parenthesis is counted too, so depth runs 1, 2, 1, 0 over "(a(b)c)". An
      // unclosed string uses up the rest of the content.
      for (; p < end; ++p) {
        if (*p == '\\') {
          if (p + 1 < end) ++p;
        } else if (*p == '(') {
          ++depth;
        } else if (*p == ')' && --depth == 0) {
          ++p;
          break;
        }
      }
      operands.push_back(std::nan(""));
      continue;
    }
    if (IsDelimiter(c)) {
      // Names, arrays, dictionaries and hex strings are operands of
      // operators that add nothing to the box.
      ++p;
      while (p < end && (c == '/' || c == '<') && !IsSpace(*p) && !IsDelimiter(*p)) ++p;
      // A hex string is taken whole with its ">". A bracket is taken alone, and the numbers in an
      // array pile up as operands of their own until the next operator clears them.
      if (c == '<' && p < end && *p == '>') ++p;
      operands.push_back(std::nan(""));
      continue;
    }
    // The token has at least one character, as white space and delimiters were dealt with above,
    // so word[0] is valid.
    const char* token = p;
    while (p < end && !IsSpace(*p) && !IsDelimiter(*p)) ++p;
    const std::string word(token, p);
    if (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-' || word[0] == '+' || word[0] == '.') {
      char* stop = nullptr;
      const double v = std::strtod(word.c_str(), &stop);
      // The whole token must be a number: "1-2" stops early and becomes NaN.
      operands.push_back(stop && *stop == '\0' ? v : std::nan(""));
      continue;
    }
    double v[6];
    if (word == "m" && numbers(2, v)) {
      current = start = TPoint{v[0], v[1]};
      path.push_back(TSegment{TSegment::Move, {current, {}, {}}});
    } else if (word == "l" && numbers(2, v)) {
      current = TPoint{v[0], v[1]};
      path.push_back(TSegment{TSegment::Line, {current, {}, {}}});
    } else if (word == "c" && numbers(6, v)) {
      path.push_back(TSegment{TSegment::Curve, {{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}}});
      current = TPoint{v[4], v[5]};
    } else if (word == "v" && numbers(4, v)) {
      // "v" leaves out the first control point: the current point takes its place.
      path.push_back(TSegment{TSegment::Curve, {current, {v[0], v[1]}, {v[2], v[3]}}});
      current = TPoint{v[2], v[3]};
    } else if (word == "y" && numbers(4, v)) {
      // "y" leaves out the second control point: the end point serves as both.
      path.push_back(TSegment{TSegment::Curve, {{v[0], v[1]}, {v[2], v[3]}, {v[2], v[3]}}});
      current = TPoint{v[2], v[3]};
    } else if (word == "re" && numbers(4, v)) {
      // "10 20 30 40 re" gives the corners (10, 20), (40, 20), (40, 60) and (10, 60).
      path.push_back(TSegment{TSegment::Move, {{v[0], v[1]}, {}, {}}});
      path.push_back(TSegment{TSegment::Line, {{v[0] + v[2], v[1]}, {}, {}}});
      path.push_back(TSegment{TSegment::Line, {{v[0] + v[2], v[1] + v[3]}, {}, {}}});
      path.push_back(TSegment{TSegment::Line, {{v[0], v[1] + v[3]}, {}, {}}});
      path.push_back(TSegment{TSegment::Close, {}});
      current = start = TPoint{v[0], v[1]};
    } else if (word == "h") {
      if (!path.empty()) path.push_back(TSegment{TSegment::Close, {}});
      // A "v" after the closing needs the sub-path's start as its first control point.
      current = start;
    } else if (word == "w" && numbers(1, v)) {
      width = v[0];
    } else if (word == "S") {
      paint(false, false, true);
    } else if (word == "s") {
      paint(true, false, true);
    } else if (word == "f" || word == "F" || word == "f*") {
      paint(true, true, false);
    } else if (word == "B" || word == "B*") {
      // Unlike "b", this leaves an open sub-path open, so the stroke has no closing edge.
      paint(false, true, true);
    } else if (word == "b" || word == "b*") {
      paint(true, true, true);
    } else if (word == "n") {
      path.clear();
    }
    // Unknown operators clear the list too, so that their operands cannot reach the next path
    // operator.
    operands.clear();
  }
}

} // namespace Tarvoni

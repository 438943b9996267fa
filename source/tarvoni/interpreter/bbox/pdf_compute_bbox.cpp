#include "tarvoni/interpreter/bbox/pdf_compute_bbox.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/drv_mempool.h"
#include "foundation/drv_poly_clipper.h"

#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/interpreter/bbox/image_dark_box.h"
#include "tarvoni/interpreter/document/image_space.h"
#include "tarvoni/interpreter/pdf_content_parser.h"
#include "tarvoni/render/imported_color_space.h"

namespace Tarvoni {

void TBoxF::Unite(const TBoxF& o) noexcept {
  if (o.Empty()) return;
  x1 = std::min(x1, o.x1), y1 = std::min(y1, o.y1), x2 = std::max(x2, o.x2), y2 = std::max(y2, o.y2);
}

void TBoxF::Add(double x, double y) noexcept {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  x1 = std::min(x1, fx), y1 = std::min(y1, fy), x2 = std::max(x2, fx), y2 = std::max(y2, fy);
}

void TBoxF::Intersect(const TBoxF& o) noexcept {
  x1 = std::max(x1, o.x1), x2 = std::min(x2, o.x2);
  if (x1 > x2) x1 = x2;
  y1 = std::max(y1, o.y1), y2 = std::min(y2, o.y2);
  if (y1 > y2) y1 = y2;
}

CComputeBBox::CComputeBBox(std::int32_t flags, const TBoxF& clip) : CBaseAdaptor(amComputeBBox), Flags(flags) {
  SetClip(clip);
}

TBoxF CComputeBBox::Clip() const {
  TBoxF c;
  if (GState.ClipBox) c.x1 = GState.ClipBox[0], c.y1 = GState.ClipBox[1], c.x2 = GState.ClipBox[2], c.y2 = GState.ClipBox[3];
  return c;
}

void CComputeBBox::SetClip(const TBoxF& box) {
  if (!GState.ClipBox) GState.ClipBox.reset(new float[4]);
  GState.ClipBox[0] = std::min(box.x1, box.x2), GState.ClipBox[1] = std::min(box.y1, box.y2);
  GState.ClipBox[2] = std::max(box.x1, box.x2), GState.ClipBox[3] = std::max(box.y1, box.y2);
}

void CComputeBBox::Result(double out[4]) const {
  out[0] = out[1] = out[2] = out[3] = 0.0;
  if (Box.Empty()) return;
  TBoxF b = Box;
  b.Intersect(Clip());
  if (b.x2 - b.x1 > 0.5f) out[0] = b.x1, out[1] = b.y1, out[2] = b.x2, out[3] = b.y2;
}

bool CComputeBBox::NearWhite(const TColorValue& color) const {
  return color.Kind != esPattern && color.ClassifyTone() == 1;
}

void CComputeBBox::Add(double x, double y) {
  AddSegmentStart();
  const double* m = GState.CTM;
  m_CurX = x * m[0] + y * m[2] + m[4], m_CurY = x * m[1] + y * m[3] + m[5];
  m_Points.push_back(m_CurX);
  m_Points.push_back(m_CurY);
}

void CComputeBBox::AddSegmentStart() {
  if (!m_MovePending) return;
  m_Points.push_back(m_CurX);
  m_Points.push_back(m_CurY);
  m_MovePending = false;
}

void CComputeBBox::ClearPath() {
  m_Points.clear();
  m_MovePending = false;
}

TBoxF CComputeBBox::PathBox() const {
  TBoxF b;
  for (std::size_t i = 0; i + 1 < m_Points.size(); i += 2) b.Add(m_Points[i], m_Points[i + 1]);
  return b;
}

TBoxF CComputeBBox::Visible(TBoxF box) const {
  // Paint that lies wholly outside the clip is not seen at all. Cutting it
  // at the clip would leave a box collapsed onto the clip's edge and widen
  // the result to where nothing was painted.
  const TBoxF clip = Clip();
  if (box.Empty() || !box.Overlaps(clip)) return TBoxF();
  box.Intersect(clip);
  return box;
}

std::int32_t CComputeBBox::MoveTo(double x, double y) {
  // A move draws nothing: its point counts once a line or curve starts
  // there, so a stray or trailing move neither widens a fill nor makes a
  // clip.
  const double* m = GState.CTM;
  m_CurX = x * m[0] + y * m[2] + m[4], m_CurY = x * m[1] + y * m[3] + m[5];
  m_StartX = m_CurX, m_StartY = m_CurY;
  m_MovePending = true;
  return 0;
}

std::int32_t CComputeBBox::LineTo(double x, double y) {
  Add(x, y);
  return 0;
}

std::int32_t CComputeBBox::BezierTo1(double x1, double y1, double x3, double y3) {
  const double* m = GState.CTM;
  const double p3[2] = {x3 * m[0] + y3 * m[2] + m[4], x3 * m[1] + y3 * m[3] + m[5]};
  const double p[6] = {x1 * m[0] + y1 * m[2] + m[4], x1 * m[1] + y1 * m[3] + m[5], p3[0], p3[1], p3[0], p3[1]};
  return AddCurve(p);
}

std::int32_t CComputeBBox::BezierTo2(double x2, double y2, double x3, double y3) {
  const double* m = GState.CTM;
  const double p[6] = {m_CurX, m_CurY, x2 * m[0] + y2 * m[2] + m[4], x2 * m[1] + y2 * m[3] + m[5],
                       x3 * m[0] + y3 * m[2] + m[4], x3 * m[1] + y3 * m[3] + m[5]};
  return AddCurve(p);
}

std::int32_t CComputeBBox::BezierTo3(double x1, double y1, double x2, double y2, double x3, double y3) {
  const double* m = GState.CTM;
  const double p[6] = {x1 * m[0] + y1 * m[2] + m[4], x1 * m[1] + y1 * m[3] + m[5],
                       x2 * m[0] + y2 * m[2] + m[4], x2 * m[1] + y2 * m[3] + m[5],
                       x3 * m[0] + y3 * m[2] + m[4], x3 * m[1] + y3 * m[3] + m[5]};
  return AddCurve(p);
}

std::int32_t CComputeBBox::AddCurve(const double* controls) {
  // The curve through the CTM is the curve of its transformed control
  // points, from the current point. Its box is that of its end points and
  // of the points where it turns in x or in y (as finely as any flattening
  // could approach it); the control points themselves may lie far outside
  // the curve.
  AddSegmentStart();
  const double px[4] = {m_CurX, controls[0], controls[2], controls[4]};
  const double py[4] = {m_CurY, controls[1], controls[3], controls[5]};
  auto at = [&](const double* p, double t) {
    const double u = 1.0 - t;
    return u * u * u * p[0] + 3 * u * u * t * p[1] + 3 * u * t * t * p[2] + t * t * t * p[3];
  };
  auto addTurn = [&](double t) {
    if (t > 0.0 && t < 1.0) {
      m_Points.push_back(at(px, t));
      m_Points.push_back(at(py, t));
    }
  };
  for (const double* p : {px, py}) {
    // The derivative's roots: a t^2 + b t + c = 0.
    const double a = -p[0] + 3 * p[1] - 3 * p[2] + p[3], b = 2 * (p[0] - 2 * p[1] + p[2]), c = p[1] - p[0];
    if (std::fabs(a) < 1e-12) {
      if (std::fabs(b) > 1e-12) addTurn(-c / b);
      continue;
    }
    const double d = b * b - 4 * a * c;
    if (d < 0) continue;
    const double root = std::sqrt(d);
    addTurn((-b + root) / (2 * a));
    addTurn((-b - root) / (2 * a));
  }
  m_CurX = px[3], m_CurY = py[3];
  m_Points.push_back(m_CurX);
  m_Points.push_back(m_CurY);
  return 0;
}

std::int32_t CComputeBBox::Rectangle(double x, double y, double w, double h) {
  m_MovePending = false;
  Add(x, y);
  m_StartX = m_CurX, m_StartY = m_CurY;
  Add(x + w, y);
  Add(x + w, y + h);
  Add(x, y + h);
  // The rectangle is closed: the current point is its first corner.
  m_CurX = m_StartX, m_CurY = m_StartY;
  return 0;
}

std::int32_t CComputeBBox::ClosePath(std::int32_t fillMode) {
  if (fillMode == fmClose) {
    // The path goes on from the start of the closed sub-path.
    m_CurX = m_StartX, m_CurY = m_StartY;
    return 0;
  }
  const TBoxF path = Visible(PathBox());
  const bool fillWhite = NearWhite(GState.FillColor), strokeWhite = NearWhite(GState.StrokeColor);
  switch (fillMode) {
    case fmFillNoClose: case fmFill: case fmFillEvOdd: case fmFillEvOddNoClose:
      if (!fillWhite) Box.Unite(path);
      break;
    case fmStrokeNoClose: case fmStroke:
      if (!strokeWhite) Box.Unite(path);
      break;
    case fmFillStrokeNoClose: case fmFillStroke: case fmFillStrokeEvOdd: case fmFillStrokeEvOddNoClose:
      if (!fillWhite || !strokeWhite) Box.Unite(path);
      break;
    default: break;
  }
  ClearPath();
  return 0;
}

std::int32_t CComputeBBox::ClipPath(bool, std::int32_t fillMode) {
  const TBoxF path = PathBox();
  if (path.Empty()) return 0;
  const bool inside = path.Overlaps(Clip());
  TBoxF clip = Clip();
  clip.Intersect(path);
  SetClip(clip);
  ClearPath();
  GState.HasClip = true;
  // A clipped fill paints the clip area; a path outside the old clip paints nothing.
  if (fillMode != fmNoFill && fillMode != fmClose && inside) Box.Unite(clip);
  return 0;
}

std::int32_t CComputeBBox::BeginTemplate(const TNestedContent& form) {
  Template = form.Identity;
  const std::int32_t rc = SaveGraphicState();
  if (rc < 0) return rc;
  return MulMatrix(form.Matrix);
}

std::int32_t CComputeBBox::EndTemplate(const void* token) {
  DRV_FONT::IFont* font = nullptr;
  RestoreGraphicState(font);
  Template = token;
  return 0;
}

std::int32_t CComputeBBox::BeginPattern(const TNestedContent& pattern, bool) {
  Template = pattern.Identity;
  Box.Unite(Visible(PathBox()));
  ClearPath();
  return 1;
}

void CComputeBBox::SetFont(DRV_FONT::IFont* font, float size) {
  GState.FontSize = size;
  GState.Font = font;
  if (font && size > 0) font->SetFontSize(size);
}

std::int32_t CComputeBBox::SetExtGState(const TContentExtGState& gs) {
  if (gs.LineCap != 0x7FFFFFFF) GState.LineCap = gs.LineCap;
  if (gs.LineJoin != 0x7FFFFFFF) GState.LineJoin = gs.LineJoin;
  // -1 and below mean not set; a width between -1 and 0 is kept as the w
  // operator keeps it.
  if (gs.LineWidth > -1.0f) GState.LineWidth = gs.LineWidth;
  if (gs.MiterLimit > 0.0f) GState.MiterLimit = gs.MiterLimit;
  if (gs.Font) SetFont(gs.Font, gs.FontSize);
  return 0;
}

std::int32_t CComputeBBox::ShowText(const std::vector<TTextRecord>& records) {
  DRV_FONT::IFont* font = GState.Font;
  double w = 0.0;
  for (const TTextRecord& r : records) {
    double width = 0.0;
    if (font && r.Text && r.Length) {
      std::vector<std::uint16_t> units;
      bool complete = false;
      font->SetFontSize(GState.FontSize);
      const std::int32_t rc = font->MeasureText(r.Text, r.Length, width, units, complete, GState.CharSpacing,
                                                GState.WordSpacing, GState.TextScale);
      if (rc < 0) return rc;
    }
    w += width - r.Advance;
  }
  const double s = GState.FontSize;
  const bool vertical = font && font->IsVertical();
  const double* m = GetTextToPageMatrix();
  // The box of all four corners of the text rectangle: under a rotated or
  // skewed text matrix the box of two opposite corners alone would leave
  // out the glyphs at the other two (text at 45 degrees would lose its
  // left edge).
  TBoxF box;
  const double corners[4][2] = {{0, 0}, {vertical ? s : w, 0}, {vertical ? s : w, vertical ? -w : s},
                                {0, vertical ? -w : s}};
  for (const auto& c : corners) box.Add(c[0] * m[0] + c[1] * m[2] + m[4], c[0] * m[1] + c[1] * m[3] + m[5]);
  AdvanceText(static_cast<float>(w));
  const bool fillWhite = NearWhite(GState.FillColor), strokeWhite = NearWhite(GState.StrokeColor);
  const std::int32_t mode = GState.TextDrawMode;
  const TBoxF painted = Visible(box);
  if (mode >= 4 && mode <= 7) {
    TBoxF clip = Clip();
    clip.Intersect(box);
    SetClip(clip);
  }
  switch (mode) {
    case 0: case 4: if (!fillWhite) Box.Unite(painted); break;
    case 1: case 5: if (!strokeWhite) Box.Unite(painted); break;
    case 2: case 6: if (!fillWhite || !strokeWhite) Box.Unite(painted); break;
    default: break;  // 3 invisible, 7 clip only
  }
  return 0;
}

std::int32_t CComputeBBox::InsertImage(const TContentImage& image, std::int32_t, bool) {
  // The whole placement (the unit square through the CTM), or with the
  // flag of the image's kind only the rectangle of its dark pixels. The
  // kind goes by the bits of a pixel (all components), and an 8-bit image
  // is gray when it paints in DeviceGray.
  CImportedColorSpace space;
  const bool spaceRead = !image.ImageMask && ReadImageSpace(image, space);
  const std::int32_t bits =
      image.ImageMask ? 1 : image.BitsPerComponent * (spaceRead ? space.Components() : image.Components);
  // A space the resources do not let this receiver read: one component is gray.
  const bool gray = spaceRead ? space.Kind() == esDeviceGray : image.Components == 1;
  std::int32_t flag = cbfParseColorImages;
  if (bits == 1) flag = cbfParse1BitImages;
  else if (bits == 8 && gray) flag = cbfParseGrayImages;
  double u1 = 0, v1 = 0, u2 = 1, v2 = 1;
  if (Flags & flag) {
    TPixelBox pixels;
    std::int32_t error = 0;
    switch (DarkPixelBox(image, spaceRead ? &space : nullptr, pixels, error)) {
      case TDarkBoxResult::Failed:
        return error;
      case TDarkBoxResult::NoneDark:
        return 0;
      case TDarkBoxResult::Found:
        // Rows count from the top of the image, which is v = 1.
        u1 = static_cast<double>(pixels.x1) / pixels.Width, u2 = static_cast<double>(pixels.x2 + 1) / pixels.Width;
        v1 = 1.0 - static_cast<double>(pixels.y2 + 1) / pixels.Height;
        v2 = 1.0 - static_cast<double>(pixels.y1) / pixels.Height;
        break;
      case TDarkBoxResult::Unreadable:
        break;
    }
  }
  // The box of the four corners through the CTM (two opposite corners
  // alone would give a box of no width under a rotation by 45 degrees),
  // limited by the clip. The content pixels too are cut at the clip when
  // they reach past it, since the part outside is never painted; content
  // wholly outside the clip adds nothing.
  Box.Unite(Visible(Transformed(u1, v1, u2, v2, GState.CTM)));
  return 0;
}

TBoxF CComputeBBox::Transformed(double x1, double y1, double x2, double y2, const double* m) {
  TBoxF box;
  for (const auto& c : {std::pair<double, double>{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}})
    box.Add(c.first * m[0] + c.second * m[2] + m[4], c.first * m[1] + c.second * m[3] + m[5]);
  return box;
}

void CComputeBBox::UnitePolygon(const double* xy, std::int32_t points, const TBoxF& area) {
  if (area.Empty() || points < 3) return;
  TBoxF all;
  for (std::int32_t i = 0; i < points; ++i) all.Add(xy[2 * i], xy[2 * i + 1]);
  if (!all.Overlaps(area)) return;
  // Inside the area it is its own box.
  if (all.x1 >= area.x1 && all.x2 <= area.x2 && all.y1 >= area.y1 && all.y2 <= area.y2) {
    Box.Unite(all);
    return;
  }
  DOCDRV::CMemPool pool(8, 1024);
  DOCDRV::CPolygonSet shape, clip, result;
  std::vector<DOCDRV::TPolyPoint> vertices;
  for (std::int32_t i = 0; i < points; ++i) vertices.push_back({xy[2 * i], xy[2 * i + 1]});
  DOCDRV::CPolygonClipper::AppendContour(pool, shape, points, vertices.data());
  const DOCDRV::TPolyPoint rect[4] = {{area.x1, area.y1}, {area.x2, area.y1}, {area.x2, area.y2}, {area.x1, area.y2}};
  DOCDRV::CPolygonClipper::AppendContour(pool, clip, 4, rect);
  DOCDRV::CPolygonClipper::Clip(pool, DOCDRV::coIntersection, shape, clip, result);
  for (std::int32_t c = 0; c < result.NumContours; ++c)
    for (std::int32_t i = 0; i < result.Contours[c].NumVertices; ++i)
      Box.Add(result.Contours[c].Vertices[i].x, result.Contours[c].Vertices[i].y);
}

std::int32_t CComputeBBox::DrawShading(const char*) {
  Box.Unite(Clip());
  return 0;
}

std::int32_t CComputeBBox::PaintShading(const char*, const TContentShading& sh) {
  const double* m = GState.CTM;
  // The area: the clip, limited by the shading's own box. A box wholly
  // outside the clip paints nothing, so it adds nothing (rather than the
  // clip's edge it would collapse onto), and neither does a shape of the
  // shading that lies wholly outside the area.
  TBoxF area = Clip();
  if (sh.HasBBox) {
    const TBoxF own = Transformed(sh.BBox[0], sh.BBox[1], sh.BBox[2], sh.BBox[3], m);
    if (!own.Overlaps(area)) return 0;
    area.Intersect(own);
  }
  if (area.Empty()) return 0;
  auto uniteInArea = [&](TBoxF box) {
    if (!box.Overlaps(area)) return;
    box.Intersect(area);
    Box.Unite(box);
  };
  auto page = [m](double x, double y, double& px, double& py) {
    px = x * m[0] + y * m[2] + m[4];
    py = x * m[1] + y * m[3] + m[5];
  };
  constexpr double kFar = 100000.0;
  const std::vector<double>& c = sh.Coords;
  switch (sh.ShadingType) {
    case 1: {
      // The domain through the shading's matrix; without a domain of four
      // values the whole area counts.
      if (sh.Domain.size() != 4) break;
      const std::vector<double>& d = sh.Domain;
      double both[6];
      MultiplyMatrix(sh.Matrix, m, both);
      uniteInArea(Transformed(d[0], d[2], d[1], d[3], both));
      return 0;
    }
    case 2: {
      if (c.size() < 4) break;
      double x0, y0, x1, y1;
      page(c[0], c[1], x0, y0);
      page(c[2], c[3], x1, y1);
      const double dx = x1 - x0, dy = y1 - y0, length = std::hypot(dx, dy);
      // An axis of no length paints nothing.
      if (!(length >= 1e-8)) return 0;
      const double scale = kFar / length;
      if (sh.ExtendStart) x0 -= dx * scale, y0 -= dy * scale;
      if (sh.ExtendEnd) x1 += dx * scale, y1 += dy * scale;
      // The band between the lines through both ends, across the axis.
      const double nx = -dy * scale, ny = dx * scale;
      const double band[8] = {x0 + nx, y0 + ny, x1 + nx, y1 + ny, x1 - nx, y1 - ny, x0 - nx, y0 - ny};
      UnitePolygon(band, 4, area);
      return 0;
    }
    case 3: {
      if (c.size() < 6) break;
      const double r0 = std::fabs(c[2]), r1 = std::fabs(c[5]);
      // Extended towards the larger circle the cone has no end: the area
      // holds it. Extended towards the smaller one it ends in its apex.
      if ((sh.ExtendStart && r0 >= r1) || (sh.ExtendEnd && r1 >= r0)) break;
      TBoxF box = Transformed(c[0] - r0, c[1] - r0, c[0] + r0, c[1] + r0, m);
      box.Unite(Transformed(c[3] - r1, c[4] - r1, c[3] + r1, c[4] + r1, m));
      if (sh.ExtendStart || sh.ExtendEnd) {
        const double t = r0 / (r0 - r1);  // r0 != r1 here
        double ax, ay;
        page(c[0] + t * (c[3] - c[0]), c[1] + t * (c[4] - c[1]), ax, ay);
        box.Add(ax, ay);
      }
      uniteInArea(box);
      return 0;
    }
    default:
      break;
  }
  Box.Unite(area);
  return 0;
}

} // namespace Tarvoni

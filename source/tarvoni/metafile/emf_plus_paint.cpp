// EMF+ paint that is more than a colour: path gradient brushes, whose
// colour runs from the boundary to the centre point through blend factors
// or preset colours, are filled band by band inside the shape; custom line
// caps of pens are filled shapes at the ends of open lines.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/drv_stream.h"
#include "tarvoni/metafile/emf_converter.h"
#include "tarvoni/metafile/emf_records.h"

namespace Tarvoni {

namespace {

using TPoint = TEMFPlusPoint;

// Bands a gradient is painted in (fewer for long boundaries, so that the
// pieces stay bounded); boundary points and blend entries read.
constexpr int kGradientBands = 64;
constexpr std::size_t kMaxGradientPieces = 1u << 16;
constexpr std::uint32_t kMaxBoundary = 4096, kMaxBlend = 1024;
constexpr int kCurveSteps = 8;
// Path gradient flags.
constexpr std::uint32_t pgPath = 0x01, pgTransform = 0x02, pgPresetColors = 0x04, pgBlendFactors = 0x08;

// A colour of the gradient: alpha, red, green and blue as doubles.
struct TArgb {
  double a, r, g, b;
};

TArgb FromArgb(std::uint32_t v) {
  return {static_cast<double>(v >> 24), static_cast<double>((v >> 16) & 0xFF), static_cast<double>((v >> 8) & 0xFF),
          static_cast<double>(v & 0xFF)};
}

TArgb Mix(const TArgb& p, const TArgb& q, double f) {
  return {p.a + (q.a - p.a) * f, p.r + (q.r - p.r) * f, p.g + (q.g - p.g) * f, p.b + (q.b - p.b) * f};
}

// As a GDI colour value.
std::uint32_t ToColorRef(const TArgb& c) {
  auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 255.0))); };
  return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16;
}

// Piecewise linear interpolation of values at positions (ascending).
template <typename T, typename Lerp>
T Interpolate(const std::vector<double>& at, const std::vector<T>& values, double t, Lerp lerp) {
  if (t <= at.front()) return values.front();
  for (std::size_t i = 1; i < at.size(); ++i)
    if (t <= at[i]) {
      const double span = at[i] - at[i - 1];
      return lerp(values[i - 1], values[i], span > 0 ? (t - at[i - 1]) / span : 1.0);
    }
  return values.back();
}

// The boundary as a polygon: curves flattened, closing points dropped.
std::vector<TPoint> Flatten(const std::vector<TPoint>& pts, const std::vector<std::uint8_t>& types) {
  std::vector<TPoint> out;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    if ((types[i] & 7) == 3 && i + 2 < pts.size() && !out.empty()) {
      const TPoint p0 = out.back(), p1 = pts[i], p2 = pts[i + 1], p3 = pts[i + 2];
      for (int k = 1; k <= kCurveSteps; ++k) {
        const double t = static_cast<double>(k) / kCurveSteps, u = 1 - t;
        out.push_back({u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                       u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
      }
      i += 2;
      continue;
    }
    out.push_back(pts[i]);
  }
  return out;
}

} // namespace

void CEMF::PlusPaintFigure() {
  const std::int32_t id = m_Plus.Gradient;
  m_Plus.Gradient = -1;
  if (id >= 0 && id < 64 && m_Plus.Objects[id].Type == 1 && !m_OutState.InBracket() &&
      m_OutState.Current().SegmentCount() >= 2) {
    CEMFRecordReader brush(m_Plus.Objects[id].Data, m_Plus.Objects[id].Size);
    PlusFillGradient(brush);
    return;
  }
  // Lines of a pen stay open unless the figure closed them itself.
  if (m_DC.DCFlags & dcNullBrush) m_OutState.FlushFigure();
  else m_OutState.PaintClosedFigure();
}

void CEMF::PlusFillGradient(CEMFRecordReader& b) {
  // Centre colour and point, surrounding colours, then the boundary as a
  // path or as points, then the optional transform and blend.
  const std::uint32_t flags = b.U32(8), surroundCount = b.U32(28);
  TArgb centre = FromArgb(b.U32(16));
  TPoint centrePoint{b.F32(20), b.F32(24)};
  if (surroundCount == 0 || surroundCount > kMaxBoundary || !b.Fits(32, surroundCount, 4)) {
    m_OutState.PaintClosedFigure();
    return;
  }
  std::vector<TArgb> surround;
  for (std::uint32_t i = 0; i < surroundCount; ++i) surround.push_back(FromArgb(b.U32(32 + 4 * i)));
  std::uint64_t at = 32 + 4ull * surroundCount;
  std::vector<TPoint> boundary;
  bool ok = false;
  if (flags & pgPath) {
    const std::uint32_t size = b.U32(static_cast<std::uint32_t>(at));
    std::vector<TPoint> pts;
    std::vector<std::uint8_t> types;
    bool winding;
    if (b.Fits(static_cast<std::uint32_t>(at) + 4, size, 1)) {
      CEMFRecordReader path(b.Data() + at + 4, size);
      ok = ReadPlusPath(path, 0, pts, types, winding);
      if (ok) boundary = Flatten(pts, types);
    }
    at += 4ull + size;
  } else {
    const std::uint32_t count = b.U32(static_cast<std::uint32_t>(at));
    ok = count <= kMaxBoundary && ReadPlusPoints(b, static_cast<std::uint32_t>(at) + 4, count, false, boundary);
    at += 4ull + 8ull * count;
  }
  if (!ok || boundary.size() < 3 || boundary.size() > kMaxBoundary * kCurveSteps || at > b.Size()) {
    m_OutState.PaintClosedFigure();
    return;
  }
  if (flags & pgTransform) {
    double m[6];
    b.XForm(static_cast<std::uint32_t>(at), m);
    auto move = [&m](TPoint& p) {
      const TPoint q{m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]};
      p = q;
    };
    for (TPoint& p : boundary) move(p);
    move(centrePoint);
    at += 24;
  }
  // Blend: preset colours from boundary (0) to centre (1), or factors that
  // mix the surrounding colour towards the centre colour.
  std::vector<double> positions, factors;
  std::vector<TArgb> presets;
  if (flags & (pgPresetColors | pgBlendFactors)) {
    const std::uint32_t n = b.U32(static_cast<std::uint32_t>(std::min<std::uint64_t>(at, 0xFFFFFFF0u)));
    if (n >= 2 && n <= kMaxBlend && at + 4 + 8ull * n <= b.Size()) {
      const auto base = static_cast<std::uint32_t>(at + 4);
      for (std::uint32_t i = 0; i < n; ++i) {
        const double position = b.F32(base + 4 * i);
        positions.push_back(std::isfinite(position) ? std::clamp(position, 0.0, 1.0) : 0.0);
        if (flags & pgPresetColors) presets.push_back(FromArgb(b.U32(base + 4 * n + 4 * i)));
        else factors.push_back(std::clamp(static_cast<double>(b.F32(base + 4 * n + 4 * i)), 0.0, 1.0));
      }
      if (!std::is_sorted(positions.begin(), positions.end())) positions.clear();
    }
  }
  const auto colourAt = [&](const TArgb& edge, double t) {
    if (!positions.empty() && !presets.empty())
      return Interpolate(positions, presets, t, [](const TArgb& p, const TArgb& q, double f) { return Mix(p, q, f); });
    double f = t;
    if (!positions.empty() && !factors.empty())
      f = Interpolate(positions, factors, t, [](double p, double q, double g) { return p + (q - p) * g; });
    return Mix(edge, centre, f);
  };
  // Each boundary point has its surrounding colour; the last one serves
  // the points beyond the list.
  const std::size_t n = boundary.size();
  const auto edgeColour = [&](std::size_t i) { return surround[std::min(i, surround.size() - 1)]; };
  bool uniform = true;
  for (std::size_t i = 1; i < n && uniform; ++i)
    uniform = ToColorRef(edgeColour(i)) == ToColorRef(edgeColour(0));
  // The shape clips the bands.
  CPathBuffer& figure = m_OutState.Current();
  m_OutState.SaveState();
  figure.WriteAndPaint(m_OutState.Stream(), (m_DC.DCFlags & dcAlternateFill) ? "W* n\n" : "W n\n");
  figure.Clear();
  const std::uint32_t fillFlags = m_DC.DCFlags;
  m_DC.DCFlags = (m_DC.DCFlags & ~dcAlternateFill) | dcNullPen;
  m_OutState.KeepFigureWhole(true);
  const auto ring = [&](std::size_t i, double t) {
    return TPoint{boundary[i].x + (centrePoint.x - boundary[i].x) * t,
                  boundary[i].y + (centrePoint.y - boundary[i].y) * t};
  };
  const int bands = static_cast<int>(std::clamp<std::size_t>(kMaxGradientPieces / n, 4, kGradientBands));
  for (int k = 0; k < bands; ++k) {
    const double t0 = static_cast<double>(k) / bands, t1 = static_cast<double>(k + 1) / bands,
                 mid = (t0 + t1) / 2;
    if (uniform) {
      // Each ring covers the ones inside it until they are painted.
      for (std::size_t i = 0; i < n; ++i) {
        const TPoint p = ring(i, t0);
        if (i == 0) m_OutState.MoveTo(p.x, p.y);
        else m_OutState.LineTo(p.x, p.y);
      }
      m_OutState.ClosePath();
      m_DC.BrushColor = ToColorRef(colourAt(edgeColour(0), mid));
      m_OutState.FillFigure();
      continue;
    }
    // Surrounding colours that differ: one piece per boundary edge, in the
    // mean of its two ends' colours.
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t j = (i + 1) % n;
      const TPoint a = ring(i, t0), c = ring(j, t0), d = ring(j, t1), e = ring(i, t1);
      m_OutState.MoveTo(a.x, a.y);
      m_OutState.LineTo(c.x, c.y);
      m_OutState.LineTo(d.x, d.y);
      m_OutState.LineTo(e.x, e.y);
      m_OutState.ClosePath();
      m_DC.BrushColor = ToColorRef(colourAt(Mix(edgeColour(i), edgeColour(j), 0.5), mid));
      m_OutState.FillFigure();
    }
  }
  m_OutState.KeepFigureWhole(false);
  m_DC.DCFlags = fillFlags;
  m_OutState.RestoreState();
}

void CEMF::PlusLineCaps(std::vector<TPoint>& pts, const std::vector<std::uint8_t>& types,
                        std::vector<std::vector<TPoint>>& shapes) {
  const std::int32_t id = m_Plus.PenObject;
  if (id < 0 || id >= 64 || m_Plus.Objects[id].Type != 2 || (!m_Plus.StartCapAt && !m_Plus.EndCapAt)) return;
  CEMFRecordReader pen(m_Plus.Objects[id].Data, m_Plus.Objects[id].Size);
  const double width = std::max(static_cast<double>(pen.F32(16)), 0.0);
  // The cap at `tip` of a line coming from `from`: its shape in cap units
  // (y along the line, outwards) and how far the line is drawn back.
  const auto cap = [&](std::uint32_t capAt, TPoint& tip, const TPoint& from) {
    if (!capAt) return;
    const std::uint32_t size = pen.U32(capAt);
    if (size < 16 || !pen.Fits(capAt + 4, size, 1)) return;
    CEMFRecordReader c(pen.Data() + capAt + 4, size);
    double dx = tip.x - from.x, dy = tip.y - from.y;
    const double length = std::hypot(dx, dy);
    if (!(length > 0)) return;
    dx /= length;
    dy /= length;
    std::vector<TPoint> shape;
    double inset = 0, scale = width;
    if (c.U32(4) == 1) {
      // Adjustable arrow: width, height, middle inset, filled.
      if (c.Size() < 44) return;
      const double w = c.F32(8), h = c.F32(12), middle = c.F32(16);
      scale *= c.F32(40);
      if (!(w > 0) || !(h > 0) || !c.U32(20)) return;
      shape = {{0, 0}, {w / 2, -h}, {0, -h + middle}, {-w / 2, -h}};
      inset = h - middle;
    } else {
      // Default cap: a fill path (flag 1) after the fixed fields.
      if (c.Size() < 60 || !(c.U32(8) & 1)) return;
      inset = c.F32(16);
      scale *= c.F32(36);
      const std::uint32_t pathSize = c.U32(56);
      if (!c.Fits(60, pathSize, 1)) return;
      CEMFRecordReader path(c.Data() + 60, pathSize);
      std::vector<TPoint> capPts;
      std::vector<std::uint8_t> capTypes;
      bool winding;
      if (!ReadPlusPath(path, 0, capPts, capTypes, winding)) return;
      shape = Flatten(capPts, capTypes);
    }
    if (shape.size() < 3 || !std::isfinite(scale) || scale <= 0 || scale > 1e6) return;
    // Cap x runs across the line (the direction turned clockwise), cap y
    // along it.
    for (TPoint& p : shape) p = {tip.x + scale * (p.x * dy + p.y * dx), tip.y + scale * (-p.x * dx + p.y * dy)};
    shapes.push_back(std::move(shape));
    // The line stops where the cap begins (never behind its start).
    const double back = std::isfinite(inset) ? std::clamp(inset * scale, 0.0, length) : 0.0;
    tip = {tip.x - dx * back, tip.y - dy * back};
  };
  for (std::size_t start = 0; start < pts.size();) {
    std::size_t end = start + 1;
    while (end < pts.size() && (types[end] & 7) != 0) ++end;
    const std::size_t last = end - 1;
    if (last > start && !(types[last] & 0x80)) {
      const TPoint second = pts[start + 1], beforeLast = pts[last - 1];
      cap(m_Plus.StartCapAt, pts[start], second);
      cap(m_Plus.EndCapAt, pts[last], beforeLast);
    }
    start = end;
  }
}

void CEMF::PlusFillShapes(const std::vector<std::vector<TPoint>>& shapes) {
  const std::uint32_t brush = m_DC.BrushColor, flags = m_DC.DCFlags;
  const TEMFPaintPattern pattern = m_DC.BrushPattern;
  m_DC.BrushColor = m_DC.PenColor;
  m_DC.BrushPattern = {};
  m_DC.DCFlags = (m_DC.DCFlags & ~(dcNullBrush | dcAlternateFill)) | dcNullPen;
  for (const auto& shape : shapes) {
    for (std::size_t i = 0; i < shape.size(); ++i) {
      if (i == 0) m_OutState.MoveTo(shape[i].x, shape[i].y);
      else m_OutState.LineTo(shape[i].x, shape[i].y);
    }
    m_OutState.ClosePath();
    m_OutState.FillFigure();
  }
  m_DC.BrushColor = brush;
  m_DC.BrushPattern = pattern;
  m_DC.DCFlags = flags;
}

} // namespace Tarvoni

// EMF+ paint that is more than a colour: path gradient brushes, whose
// colour runs from the boundary to the centre point (or to the boundary
// scaled by the focus scales) through blend factors or preset colours, are
// filled band by band inside the shape; custom line caps of pens are
// filled shapes at the ends of open lines.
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
constexpr std::uint32_t pgPath = 0x01, pgFocusScales = 0x40;
// Brush data flags of the optional fields of gradients.
constexpr std::uint32_t bdTransform = 0x02, bdPresetColors = 0x04, bdBlendFactorsH = 0x08, bdBlendFactorsV = 0x10,
                        bdGammaCorrected = 0x80;

using TArgb = TEMFPlusArgb;

TArgb Mix(const TArgb& p, const TArgb& q, double f) {
  return {p.a + (q.a - p.a) * f, p.r + (q.r - p.r) * f, p.g + (q.g - p.g) * f, p.b + (q.b - p.b) * f};
}

// Gamma-corrected mixing: the colour components in linear light (GDI+
// takes a gamma of 2.2), alpha as it is.
TArgb MixLinearLight(const TArgb& p, const TArgb& q, double f) {
  const auto lin = [](double v) { return std::pow(std::clamp(v, 0.0, 255.0) / 255.0, 2.2); };
  const auto back = [](double v) { return 255.0 * std::pow(std::clamp(v, 0.0, 1.0), 1 / 2.2); };
  const auto mix = [&](double a, double b) { return back(lin(a) + (lin(b) - lin(a)) * f); };
  return {p.a + (q.a - p.a) * f, mix(p.r, q.r), mix(p.g, q.g), mix(p.b, q.b)};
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

TEMFPlusArgb PlusArgb(std::uint32_t v) noexcept {
  return {static_cast<double>(v >> 24), static_cast<double>((v >> 16) & 0xFF), static_cast<double>((v >> 8) & 0xFF),
          static_cast<double>(v & 0xFF)};
}

std::uint32_t PlusColorRef(const TEMFPlusArgb& c) noexcept {
  auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 255.0))); };
  return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16;
}

TEMFPlusArgb TEMFPlusBlend::At(const TEMFPlusArgb& from, const TEMFPlusArgb& to, double t) const {
  const auto mix = [this](const TArgb& p, const TArgb& q, double f) {
    return Gamma ? MixLinearLight(p, q, f) : Mix(p, q, f);
  };
  if (!Positions.empty() && !Presets.empty()) return Interpolate(Positions, Presets, t, mix);
  double f = t;
  if (!Positions.empty() && !Factors.empty())
    f = Interpolate(Positions, Factors, t, [](double p, double q, double g) { return p + (q - p) * g; });
  return mix(from, to, f);
}

void ReadPlusBlend(CEMFRecordReader& b, std::uint64_t& at, bool presets, TEMFPlusBlend& blend) {
  if (at + 4 > b.Size()) return;
  const std::uint32_t n = b.U32(static_cast<std::uint32_t>(at));
  if (n > kMaxBlend || at + 4 + 8ull * n > b.Size()) {
    at = b.Size();
    return;
  }
  const auto base = static_cast<std::uint32_t>(at + 4);
  at += 4 + 8ull * n;
  if (n < 2) return;
  std::vector<double> positions, factors;
  std::vector<TArgb> colours;
  for (std::uint32_t i = 0; i < n; ++i) {
    const double position = b.F32(base + 4 * i);
    positions.push_back(std::isfinite(position) ? std::clamp(position, 0.0, 1.0) : 0.0);
    if (presets) {
      colours.push_back(PlusArgb(b.U32(base + 4 * n + 4 * i)));
    } else {
      const double f = b.F32(base + 4 * n + 4 * i);
      factors.push_back(std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 0.0);
    }
  }
  if (!std::is_sorted(positions.begin(), positions.end())) return;
  blend.Positions = std::move(positions);
  blend.Factors = std::move(factors);
  blend.Presets = std::move(colours);
}

void ReadPlusGradientOptions(CEMFRecordReader& b, std::uint32_t flags, std::uint64_t& at, double* transform,
                             TEMFPlusBlend& blend) {
  if (flags & bdTransform) {
    b.XForm(static_cast<std::uint32_t>(std::min<std::uint64_t>(at, b.Size())), transform);
    at += 24;
  }
  blend.Gamma = (flags & bdGammaCorrected) != 0;
  // Vertical factors alone stand in for the horizontal ones.
  if (flags & bdPresetColors) ReadPlusBlend(b, at, true, blend);
  else if (flags & (bdBlendFactorsH | bdBlendFactorsV)) ReadPlusBlend(b, at, false, blend);
}

void CEMF::PlusPaintFigure() {
  const std::int32_t id = m_Plus.Paint;
  m_Plus.Paint = -1;
  if (id >= 0 && id < 64 && m_Plus.Objects[id].Type == 1 && !m_OutState.InBracket() &&
      m_OutState.Current().EnclosesArea()) {
    CEMFRecordReader brush(m_Plus.Objects[id].Data, m_Plus.Objects[id].Size);
    switch (brush.U32(4)) {
      case 2: PlusFillTexture(brush); return;
      case 3: PlusFillGradient(brush); return;
      case 4: PlusFillLinear(brush); return;
      default: break;
    }
  }
  // Lines of a pen stay open unless the figure closed them itself.
  if (m_DC.DCFlags & dcNullBrush) m_OutState.FlushFigure();
  else m_OutState.PaintClosedFigure();
}

void CEMF::PlusFillGradient(CEMFRecordReader& b) {
  // Centre colour and point, surrounding colours, then the boundary as a
  // path or as points, then the optional transform, blend and focus scales.
  const std::uint32_t flags = b.U32(8), surroundCount = b.U32(28);
  const TArgb centre = PlusArgb(b.U32(16));
  TPoint centrePoint{b.F32(20), b.F32(24)};
  if (surroundCount == 0 || surroundCount > kMaxBoundary || !b.Fits(32, surroundCount, 4)) {
    m_OutState.PaintClosedFigure();
    return;
  }
  std::vector<TArgb> surround;
  for (std::uint32_t i = 0; i < surroundCount; ++i) surround.push_back(PlusArgb(b.U32(32 + 4 * i)));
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
  // The optional transform, blend and focus scales, in that order. The
  // blend runs from the boundary (0) to the centre (1): preset colours, or
  // factors that mix the surrounding colour towards the centre colour.
  double m[6] = {1, 0, 0, 1, 0, 0};
  TEMFPlusBlend blend;
  ReadPlusGradientOptions(b, flags, at, m, blend);
  // Focus scales: the gradient ends at the boundary scaled about the
  // centre point, and the centre colour fills what that inner boundary
  // holds. The scaling is in the brush's own space, before its transform.
  std::vector<TPoint> inner(boundary.size(), centrePoint);
  bool focus = false;
  if ((flags & pgFocusScales) && at + 12 <= b.Size() && b.U32(static_cast<std::uint32_t>(at)) == 2) {
    const double sx = b.F32(static_cast<std::uint32_t>(at) + 4), sy = b.F32(static_cast<std::uint32_t>(at) + 8);
    if (std::isfinite(sx) && std::isfinite(sy) && (sx > 0 || sy > 0)) {
      const double fx = std::clamp(sx, 0.0, 1.0), fy = std::clamp(sy, 0.0, 1.0);
      for (std::size_t i = 0; i < boundary.size(); ++i)
        inner[i] = {centrePoint.x + (boundary[i].x - centrePoint.x) * fx,
                    centrePoint.y + (boundary[i].y - centrePoint.y) * fy};
      focus = true;
    }
  }
  const auto move = [&m](TPoint& p) {
    const TPoint q{m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]};
    p = q;
  };
  for (TPoint& p : boundary) move(p);
  for (TPoint& p : inner) move(p);
  move(centrePoint);
  const auto colourAt = [&](const TArgb& edge, double t) { return blend.At(edge, centre, t); };
  // Each boundary point has its surrounding colour; the last one serves
  // the points beyond the list.
  const std::size_t n = boundary.size();
  const auto edgeColour = [&](std::size_t i) { return surround[std::min(i, surround.size() - 1)]; };
  bool uniform = true;
  for (std::size_t i = 1; i < n && uniform; ++i)
    uniform = PlusColorRef(edgeColour(i)) == PlusColorRef(edgeColour(0));
  // The shape clips the bands.
  CPathBuffer& figure = m_OutState.Current();
  m_OutState.SaveState();
  figure.WriteAndPaint(m_OutState.Stream(), (m_DC.DCFlags & dcAlternateFill) ? "W* n\n" : "W n\n");
  figure.Clear();
  const std::uint32_t fillFlags = m_DC.DCFlags;
  m_DC.DCFlags = (m_DC.DCFlags & ~dcAlternateFill) | dcNullPen;
  m_OutState.KeepFigureWhole(true);
  const auto ring = [&](std::size_t i, double t) {
    return TPoint{boundary[i].x + (inner[i].x - boundary[i].x) * t, boundary[i].y + (inner[i].y - boundary[i].y) * t};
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
      m_DC.BrushColor = PlusColorRef(colourAt(edgeColour(0), mid));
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
      m_DC.BrushColor = PlusColorRef(colourAt(Mix(edgeColour(i), edgeColour(j), 0.5), mid));
      m_OutState.FillFigure();
    }
  }
  if (focus) {
    // Inside the focus boundary: the colour at the gradient's end.
    for (std::size_t i = 0; i < n; ++i) {
      if (i == 0) m_OutState.MoveTo(inner[i].x, inner[i].y);
      else m_OutState.LineTo(inner[i].x, inner[i].y);
    }
    m_OutState.ClosePath();
    m_DC.BrushColor = PlusColorRef(colourAt(edgeColour(0), 1));
    m_OutState.FillFigure();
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
  // A cap is shaped after the world transform, not under it: square where
  // the transform stretches one axis more than the other, and sized by the
  // pen's width measured along the world's x axis. LibreOffice, whose
  // rendering metafile pictures are held against, draws caps so; the line
  // itself keeps the width the transform gives it.
  const double* world = m_Plus.World;
  const double det = world[0] * world[3] - world[1] * world[2];
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return;
  const double unitWidth = width * std::hypot(world[0], world[1]);
  const auto toPage = [world](double x, double y) {
    return TPoint{world[0] * x + world[2] * y, world[1] * x + world[3] * y};
  };
  const auto toWorld = [world, det](double x, double y) {
    return TPoint{(world[3] * x - world[2] * y) / det, (world[0] * y - world[1] * x) / det};
  };
  // A mirroring transform keeps the cap's sides where they were in world
  // space.
  const double side = det < 0 ? -1 : 1;
  // The cap at `tip` of a line coming from `from`: its shape in cap units
  // (y along the line, outwards) and how far the line is drawn back.
  const auto cap = [&](std::uint32_t capAt, TPoint& tip, const TPoint& from) {
    if (!capAt) return;
    const std::uint32_t size = pen.U32(capAt);
    if (size < 16 || !pen.Fits(capAt + 4, size, 1)) return;
    CEMFRecordReader c(pen.Data() + capAt + 4, size);
    const TPoint along = toPage(tip.x - from.x, tip.y - from.y);
    const double length = std::hypot(along.x, along.y);
    if (!(length > 0) || !std::isfinite(length)) return;
    const double dx = along.x / length, dy = along.y / length;
    std::vector<TPoint> shape;
    double inset = 0, scale = unitWidth;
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
    // along it; the offsets are taken back into world space.
    for (TPoint& p : shape) {
      const TPoint o = toWorld(scale * (side * p.x * dy + p.y * dx), scale * (-side * p.x * dx + p.y * dy));
      p = {tip.x + o.x, tip.y + o.y};
    }
    shapes.push_back(std::move(shape));
    // The line stops where the cap begins (never behind its start).
    const double back = std::isfinite(inset) ? std::clamp(inset * scale, 0.0, length) : 0.0;
    const TPoint o = toWorld(dx * back, dy * back);
    tip = {tip.x - o.x, tip.y - o.y};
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

// EMF+ linear gradient and texture brushes, built from GDI+'s behaviour:
// a linear gradient runs across its rectangle from left to right (the
// brush transform turns and stretches it), through blend factors or preset
// colours, repeated or mirrored beyond the rectangle by its wrap mode; a
// texture tiles its image, one pixel a world unit, through the brush
// transform, mirrored by its wrap mode or drawn once when clamped.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/drv_matrix.h"
#include "foundation/drv_stream.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/images/pdf_metafile_bitmap.h"
#include "tarvoni/metafile/emf_converter.h"
#include "tarvoni/metafile/emf_records.h"

namespace Tarvoni {

namespace {

// Brush data flag of a texture's transform.
constexpr std::uint32_t bdTextureTransform = 0x02;
// Wrap modes (0 is plain tiling).
constexpr std::int32_t wmTileFlipX = 1, wmTileFlipY = 2, wmTileFlipXY = 3, wmClamp = 4;
// Bands of one repetition of a linear gradient, and of the whole fill.
constexpr double kLinearBands = 128;
constexpr double kMaxLinearBands = 4096;
// Texture patterns one conversion keeps.
constexpr std::size_t kMaxTexturePatterns = 256;

// The place in the gradient of a position t along it (0 and 1 at the
// rectangle's edges) under a wrap mode: repeated, or mirrored every other
// time when the mode flips across the gradient's direction.
double Wrapped(double t, std::int32_t wrap) {
  if (wrap == wmClamp) return std::clamp(t, 0.0, 1.0);
  const double whole = std::floor(t), f = t - whole;
  const bool mirrored = (wrap == wmTileFlipX || wrap == wmTileFlipXY) && std::fmod(std::fabs(whole), 2.0) == 1.0;
  return mirrored ? 1 - f : f;
}

} // namespace

void CEMF::PlusFillLinear(CEMFRecordReader& b) {
  // Flags, wrap mode, rectangle, start and end colours, two reserved
  // words, then the optional transform and blend.
  CPathBuffer& figure = m_OutState.Current();
  const std::uint32_t flags = b.U32(8);
  const std::int32_t wrap = b.I32(12);
  const double rx = b.F32(16), ry = b.F32(20), rw = b.F32(24), rh = b.F32(28);
  const TEMFPlusArgb start = PlusArgb(b.U32(32)), end = PlusArgb(b.U32(36));
  std::uint64_t at = 48;
  double t[6] = {1, 0, 0, 1, 0, 0};
  TEMFPlusBlend blend;
  ReadPlusGradientOptions(b, flags, at, t, blend);
  // Brush space to the page and back: the figure's box in brush space
  // gives the stretch of the gradient to paint.
  double toOut[6];
  Multiply(t, m_OutState.Matrix(), toOut);
  DOCDRV::CMatrix fromOut{toOut[0], toOut[1], toOut[2], toOut[3], toOut[4], toOut[5]};
  const double det = toOut[0] * toOut[3] - toOut[1] * toOut[2];
  double x1, y1, x2, y2;
  if (b.Size() < 48 || !(rw > 0) || !std::isfinite(rw) || !std::isfinite(rx) || !std::isfinite(ry) ||
      !std::isfinite(rh) || !std::isfinite(det) || std::fabs(det) < 1e-12 || !figure.Bounds(x1, y1, x2, y2)) {
    m_OutState.PaintClosedFigure();
    return;
  }
  fromOut.Invert();
  double u0 = HUGE_VAL, u1 = -HUGE_VAL, v0 = HUGE_VAL, v1 = -HUGE_VAL;
  for (const double x : {x1, x2})
    for (const double y : {y1, y2}) {
      const double u = fromOut.a * x + fromOut.c * y + fromOut.x, v = fromOut.b * x + fromOut.d * y + fromOut.y;
      u0 = std::min(u0, u), u1 = std::max(u1, u), v0 = std::min(v0, v), v1 = std::max(v1, v);
    }
  // Bands of equal width in brush space, a fixed number per repetition,
  // fewer when the figure spans many repetitions.
  const double first = (u0 - rx) / rw, last = (u1 - rx) / rw;
  if (!std::isfinite(first) || !std::isfinite(last)) {
    m_OutState.PaintClosedFigure();
    return;
  }
  const double perUnit = std::min(kLinearBands, kMaxLinearBands / std::max(last - first, 1e-9));
  const double k0 = std::floor(first * perUnit), k1 = std::ceil(last * perUnit);
  // The shape clips the bands.
  m_OutState.SaveState();
  figure.WriteAndPaint(m_OutState.Stream(), (m_DC.DCFlags & dcAlternateFill) ? "W* n\n" : "W n\n");
  figure.Clear();
  const std::uint32_t fillFlags = m_DC.DCFlags;
  const TEMFPaintPattern pattern = m_DC.BrushPattern;
  m_DC.BrushPattern = {};
  m_DC.DCFlags = (m_DC.DCFlags & ~(dcAlternateFill | dcNullBrush)) | dcNullPen;
  const auto point = [&](double u, double v, bool move) {
    const double x = t[0] * u + t[2] * v + t[4], y = t[1] * u + t[3] * v + t[5];
    if (move) m_OutState.MoveTo(x, y);
    else m_OutState.LineTo(x, y);
  };
  // Runs of bands in one colour are one piece; each piece reaches half a
  // band into the next, which paints over it, so no seam shows.
  const double band = rw / perUnit;
  for (double k = k0; k < k1;) {
    const TEMFPlusArgb c = blend.At(start, end, Wrapped((k + 0.5) / perUnit, wrap));
    const std::uint32_t colour = PlusColorRef(c);
    double stop = k + 1;
    while (stop < k1 && PlusColorRef(blend.At(start, end, Wrapped((stop + 0.5) / perUnit, wrap))) == colour) ++stop;
    if (c.a >= 0.5) {
      const double a = rx + k * band, e = rx + stop * band + (stop < k1 ? band / 2 : 0);
      point(a, v0, true);
      point(e, v0, false);
      point(e, v1, false);
      point(a, v1, false);
      m_OutState.ClosePath();
      m_DC.BrushColor = colour;
      m_OutState.FillFigure();
    }
    k = stop;
  }
  m_DC.DCFlags = fillFlags;
  m_DC.BrushPattern = pattern;
  m_OutState.RestoreState();
}

void CEMF::PlusFillTexture(CEMFRecordReader& b) {
  // Flags, wrap mode, the optional transform, then the image object.
  CPathBuffer& figure = m_OutState.Current();
  const std::uint32_t flags = b.U32(8);
  const std::int32_t wrap = b.I32(12);
  std::uint64_t at = 16;
  double t[6] = {1, 0, 0, 1, 0, 0};
  if (flags & bdTextureTransform) {
    b.XForm(static_cast<std::uint32_t>(at), t);
    at += 24;
  }
  std::vector<std::uint8_t> dib;
  bool alpha = false;
  if (at + 28 <= b.Size() && m_PDF && m_PDF->OpenTarget() && !(m_Flags & mfNoImages)) {
    CEMFRecordReader image(b.Data() + at, b.Size() - static_cast<std::uint32_t>(at));
    dib = PlusBitmapDIB(image, alpha);
  }
  if (dib.empty()) {
    m_OutState.PaintClosedFigure();
    return;
  }
  CEMFRecordReader header(dib.data(), static_cast<std::uint32_t>(dib.size()));
  const double w = std::fabs(static_cast<double>(header.I32(4))), h = std::fabs(static_cast<double>(header.I32(8)));
  // The cell in brush space (one pixel a unit), to the page.
  double toOut[6], toPage[6];
  Multiply(t, m_OutState.Matrix(), toOut);
  Multiply(toOut, m_OuterMatrix, toPage);
  const std::int32_t kind = alpha ? 1 : 2;
  const std::uint32_t rop = alpha ? 0x01FF0000u : kRopSrcCopy;
  if (wrap == wmClamp) {
    // The image once, inside the shape.
    const double unit[6] = {w, 0, 0, -h, 0, h};
    double cm[6];
    Multiply(unit, toOut, cm);
    for (double v : cm)
      if (!std::isfinite(v)) {
        m_OutState.PaintClosedFigure();
        return;
      }
    CPDFImage* image = BitmapImage(kind, rop, dib.data(), static_cast<std::uint32_t>(dib.size()), nullptr, false, 0,
                                   nullptr);
    if (!image) {
      m_OutState.PaintClosedFigure();
      return;
    }
    m_OutState.SaveState();
    figure.WriteAndPaint(m_OutState.Stream(), (m_DC.DCFlags & dcAlternateFill) ? "W* n\n" : "W n\n");
    figure.Clear();
    m_OutState.Stream().Printf("%f %f %f %f %f %f cm\n%n Do\n", cm[0], cm[1], cm[2], cm[3], cm[4], cm[5],
                               image->GetName());
    m_OutState.RestoreState();
    return;
  }
  DOCDRV::CBaseResource* pattern = nullptr;
  bool found = false;
  // Only an object read in place from the file has a place no later object
  // can take; one put together from several records is made anew.
  const bool inFile = b.Data() >= m_File.data() && b.Data() < m_File.data() + m_File.size();
  for (const TTexturePattern& p : m_TexturePatterns)
    if (p.Object == b.Data() && p.Wrap == wrap && std::equal(p.Matrix, p.Matrix + 6, toPage)) {
      pattern = p.Pattern;
      found = true;
      break;
    }
  if (!found) {
    const bool flipX = wrap == wmTileFlipX || wrap == wmTileFlipXY, flipY = wrap == wmTileFlipY || wrap == wmTileFlipXY;
    pattern = ImageTilePattern(kind, rop, dib.data(), static_cast<std::uint32_t>(dib.size()), w, h, flipX,
                               flipY, toPage);
    if (inFile && m_TexturePatterns.size() < kMaxTexturePatterns) {
      TTexturePattern kept;
      kept.Object = b.Data();
      kept.Wrap = wrap;
      std::copy(toPage, toPage + 6, kept.Matrix);
      kept.Pattern = pattern;
      m_TexturePatterns.push_back(kept);
    }
  }
  if (!pattern || m_PDF->OpenTarget()->Resources().AddResource(pattern) < 0) {
    m_OutState.PaintClosedFigure();
    return;
  }
  m_OutState.FillFigureWithPattern(pattern);
}

} // namespace Tarvoni

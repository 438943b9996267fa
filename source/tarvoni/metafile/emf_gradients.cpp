// GradientFill records of the metafile converter: each rectangle becomes an
// axial shading between the colours of its two corner vertices, clipped to
// the rectangle. Triangle meshes are not drawn.
#include <cmath>

#include "foundation/drv_exception.h"
#include "foundation/drv_stream.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/content/pdf_shading.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/metafile/emf_converter.h"
#include "tarvoni/metafile/emf_records.h"

namespace Tarvoni {

namespace {

// Mode 0 runs the colours across, the other rectangle modes down;
// triangles (2) and the operation mask value (255) are not drawn.
constexpr std::uint32_t kModeRectH = 0, kModeTriangle = 2, kModeOpFlag = 255;
// Each rectangle makes a shading object of the document: a record may not
// make more than this many.
constexpr std::uint32_t kMaxGradientRects = 4096;

// A TRIVERTEX colour (16 bits per channel) as a GDI colour value.
std::uint32_t VertexColor(CEMFRecordReader& r, std::uint32_t at) {
  return (r.U16(at + 8) >> 8) | ((r.U16(at + 10) >> 8) << 8) | ((r.U16(at + 12) >> 8) << 16);
}

} // namespace

void CEMF::GradientFill(CEMFRecordReader& r) {
  Debug("GradientFill32");
  if (r.Size() < 36) return;
  const std::uint32_t vertices = r.U32(24), rects = r.U32(28), mode = r.U32(32);
  if (vertices <= 1 || rects == 0 || rects < vertices / 2) return;
  if (mode == kModeTriangle || mode == kModeOpFlag) return;
  if (!r.Fits(36, vertices, 16) || !r.Fits(36 + 16ull * vertices, rects, 8)) return;
  if (!m_PDF || !m_PDF->OpenTarget()) return;
  m_OutState.FlushFigure();
  const std::uint32_t count = rects < kMaxGradientRects ? rects : kMaxGradientRects;
  const std::uint32_t rectsAt = 36 + 16 * vertices;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t a = r.U32(rectsAt + 8 * i), b = r.U32(rectsAt + 8 * i + 4);
    // A rectangle naming a vertex the record does not hold ends the
    // drawing: the rectangles before it stay.
    if (a >= vertices || b >= vertices) break;
    const std::uint32_t va = 36 + 16 * a, vb = 36 + 16 * b;
    const double x1 = r.I32(va), y1 = r.I32(va + 4), x2 = r.I32(vb), y2 = r.I32(vb + 4);
    if (x1 == x2 || y1 == y2) continue;
    double p[8];
    m_OutState.Transform(x1, y1, p[0], p[1]);
    m_OutState.Transform(x2, y1, p[2], p[3]);
    m_OutState.Transform(x2, y2, p[4], p[5]);
    m_OutState.Transform(x1, y2, p[6], p[7]);
    // The colour runs from the first vertex to the second, across the
    // rectangle's width or down its height.
    double ex, ey;
    if (mode == kModeRectH) {
      ex = p[2];
      ey = p[3];
    } else {
      ex = p[6];
      ey = p[7];
    }
    bool finite = std::isfinite(ex) && std::isfinite(ey);
    for (double v : p) finite = finite && std::isfinite(v);
    if (!finite) continue;
    CPDFShading* shading = m_PDF->AddAxialShading(p[0], p[1], ex, ey, 1.0, m_OutState.ConvertColor(VertexColor(r, va)),
                                                  m_OutState.ConvertColor(VertexColor(r, vb)), true, true, false);
    if (m_PDF->OpenTarget()->Resources().AddResource(shading) < 0)
      throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
    m_OutState.SaveState();
    const double* m = m_OutState.Matrix();
    // Clipped to the rectangle: an upright one as "re", a turned one by
    // its four corners.
    if (m[1] == 0 && m[2] == 0)
      m_OutState.Stream().Printf("%.2f %.2f %.2f %.2f re\nW n\n", p[0], p[1], p[4] - p[0], p[5] - p[1]);
    else
      m_OutState.Stream().Printf("%f %f m\n%f %f l\n%f %f l\n%f %f l\nh W n\n", p[0], p[1], p[2], p[3], p[4], p[5],
                                 p[6], p[7]);
    m_OutState.Stream().Printf("%n sh\n", shading->GetName());
    m_OutState.RestoreState();
  }
}

} // namespace Tarvoni

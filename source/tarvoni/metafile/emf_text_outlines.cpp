// Text that becomes part of a clip path as glyph outlines: GDI adds the
// outlines of text drawn inside a path bracket to the path, so a clip path
// of shapes and text is one area. The outlines come from the font's own
// program, placed as the text record would place the glyphs, and flattened
// into the polygons the clip region is made of.
#include <cmath>
#include <vector>

#include "font/drv_glyph_manager.h"
#include "font/drv_glyph_outline.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/fonts/pdf_glyph_program.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/metafile/emf_converter.h"

namespace Tarvoni {

namespace {

// Straight pieces of one curve of a glyph outline.
constexpr int kGlyphCurvePieces = 8;

// Collects the contours of one glyph, curves flattened, in font units.
class CContourSink : public DRV_FONT::IGlyphOutlineSink {
 public:
  explicit CContourSink(std::vector<std::vector<DOCDRV::TPolyPoint>>& out) : m_Out(out) {}
  void MoveTo(double x, double y) override {
    Finish();
    Point(x, y);
  }
  void LineTo(double x, double y) override { Point(x, y); }
  void QuadTo(double cx, double cy, double x, double y) override {
    const double x0 = m_X, y0 = m_Y;
    for (int i = 1; i <= kGlyphCurvePieces; ++i) {
      const double t = static_cast<double>(i) / kGlyphCurvePieces, u = 1 - t;
      Point(u * u * x0 + 2 * u * t * cx + t * t * x, u * u * y0 + 2 * u * t * cy + t * t * y);
    }
  }
  void CubicTo(double x1, double y1, double x2, double y2, double x, double y) override {
    const double x0 = m_X, y0 = m_Y;
    for (int i = 1; i <= kGlyphCurvePieces; ++i) {
      const double t = static_cast<double>(i) / kGlyphCurvePieces, u = 1 - t;
      const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
      Point(a * x0 + b * x1 + c * x2 + d * x, a * y0 + b * y1 + c * y2 + d * y);
    }
  }
  void Close() override { Finish(); }
  void Finish() {
    if (m_Contour.size() >= 3) m_Out.push_back(m_Contour);
    m_Contour.clear();
  }

 private:
  void Point(double x, double y) {
    m_X = x;
    m_Y = y;
    m_Contour.push_back({x, y});
  }
  std::vector<std::vector<DOCDRV::TPolyPoint>>& m_Out;
  std::vector<DOCDRV::TPolyPoint> m_Contour;
  double m_X = 0, m_Y = 0;
};

bool HighSurrogate(std::uint16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool LowSurrogate(std::uint16_t c) { return c >= 0xDC00 && c < 0xE000; }

} // namespace

bool CEMF::AppendGlyphOutlines(const TEMFTextRun& run, DRV_FONT::IFont* font, bool glyphIndexes, const double* textMatrix,
                               double em, double size, std::vector<std::vector<DOCDRV::TPolyPoint>>& out) {
  DRV_FONT::IFont* program = font->GetDelegateFont() ? font->GetDelegateFont() : font;
  DRV_FONT::IGlyphManager* glyphs = program->Glyphs();
  if (!glyphIndexes && !glyphs) return false;
  const std::size_t count = run.Codes.size();
  const bool apart = !run.Dx.empty(), vertical = !run.Dy.empty();
  // The pen position in text space (an em along the baseline, the size up).
  double tx = 0, ty = 0;
  for (std::size_t at = 0; at < count;) {
    std::uint32_t code = run.Codes[at];
    std::size_t units = 1;
    if (!glyphIndexes && HighSurrogate(run.Codes[at]) && at + 1 < count && LowSurrogate(run.Codes[at + 1])) {
      code = 0x10000 + ((code - 0xD800) << 10) + (run.Codes[at + 1] - 0xDC00u);
      units = 2;
    }
    const std::uint32_t glyph = glyphIndexes ? code : glyphs->GetGlyph(code);
    TGlyphProgramMetrics metrics;
    std::vector<std::vector<DOCDRV::TPolyPoint>> contours;
    CContourSink sink(contours);
    if (WalkGlyphOutline(program, glyph, sink, m_PDF ? &m_PDF->ErrLog() : nullptr, metrics) < 0) return false;
    sink.Finish();
    // Font units to the page: scaled to the em, moved to the pen.
    const double unit = 1.0 / (metrics.UnitsPerEm ? metrics.UnitsPerEm : 1000);
    const double* m = textMatrix;
    const double ox = m[0] * tx + m[2] * ty + m[4], oy = m[1] * tx + m[3] * ty + m[5];
    for (auto& c : contours)
      for (DOCDRV::TPolyPoint& p : c) {
        const double x = p.x * unit, y = p.y * unit;
        p = {m[0] * x + m[2] * y + ox, m[1] * x + m[3] * y + oy};
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
      }
    out.insert(out.end(), contours.begin(), contours.end());
    // The next glyph: the record's advances, or the glyph's own.
    if (apart) {
      tx += run.Dx[at] / em;
      if (vertical) ty += (run.Dy[at] + (units == 2 && at + 1 < run.Dy.size() ? run.Dy[at + 1] : 0)) / size;
    } else {
      tx += static_cast<double>(metrics.Advance) / (metrics.UnitsPerEm ? metrics.UnitsPerEm : 1000);
    }
    at += units;
  }
  return true;
}

} // namespace Tarvoni

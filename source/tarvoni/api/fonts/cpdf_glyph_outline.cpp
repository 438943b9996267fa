// GetGlyphOutline: the outline of one glyph of the active font, from its
// TrueType, CFF or Type 1 program (a standard font's from its installed
// substitute), as a list of tagged points.
#include <cmath>
#include <new>
#include <vector>

#include "font/drv_glyph_outline.h"
#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/fonts/pdf_glyph_program.h"

namespace Tarvoni {

namespace {

using DOCDRV::MakeErrCode;
using Tarvoni::EngineErr::kNoActiveFont;
constexpr std::int32_t kInvalidValue = MakeErrCode(DOCDRV::E_VALUE_ERROR, 115);

// Collects an outline as tagged points in 1/64 units of a 1000-unit em:
// each coordinate times 4 with the point's kind in the low bits, x carrying
// 1 for a contour start, 2 for a line end, 3 for a quadratic point, and y
// carrying 1 for the three points of a cubic segment.
class CTaggedPoints : public DRV_FONT::IGlyphOutlineSink {
 public:
  void MoveTo(double x, double y) override { Add(x, y, 1); }
  void LineTo(double x, double y) override { Add(x, y, 2); }
  void QuadTo(double cx, double cy, double x, double y) override {
    Add(cx, cy, 3);
    Add(x, y, 3);
  }
  void CubicTo(double x1, double y1, double x2, double y2, double x, double y) override {
    Add(x1, y1, 4);
    Add(x2, y2, 4);
    Add(x, y, 4);
  }
  void Close() override {}
  // The points, once the em of the outline's units is known.
  std::vector<TGlyphOutlinePoint> Points(std::uint16_t unitsPerEm) const {
    const double scale = 64000.0 / (unitsPerEm ? unitsPerEm : 1000);
    std::vector<TGlyphOutlinePoint> out;
    out.reserve(m_Raw.size());
    for (const TRaw& r : m_Raw) {
      const std::int32_t px = static_cast<std::int32_t>(std::lround(r.X * scale));
      const std::int32_t py = static_cast<std::int32_t>(std::lround(r.Y * scale));
      TGlyphOutlinePoint p;
      p.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(px) * 4u) | (r.Kind < 4 ? r.Kind : 0);
      p.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(py) * 4u) | (r.Kind == 4 ? 1 : 0);
      out.push_back(p);
    }
    return out;
  }

 private:
  struct TRaw {
    double X, Y;
    int Kind;
  };
  void Add(double x, double y, int kind) { m_Raw.push_back({x, y, kind}); }
  std::vector<TRaw> m_Raw;
};

} // namespace

std::int32_t CPDF::GetGlyphOutline(std::uint32_t index, TGlyphOutline* outline) {
  try {
    if (index > 0xFFFF) return SetError(kInvalidValue, "GetGlyphOutline");
    if (!m_ActiveFont) return SetError(kNoActiveFont, "GetGlyphOutline");
    CTaggedPoints sink;
    TGlyphProgramMetrics metrics;
    const std::int32_t rc = WalkGlyphOutline(m_ActiveFont, index, sink, &m_ErrLog, metrics);
    if (rc < 0) return SetError(rc, "GetGlyphOutline");
    const std::uint16_t unitsPerEm = metrics.UnitsPerEm ? metrics.UnitsPerEm : 1000;
    const std::vector<TGlyphOutlinePoint> points = sink.Points(unitsPerEm);
    const std::int32_t count = static_cast<std::int32_t>(points.size());
    if (!outline) return count;
    outline->AdvanceX = static_cast<float>(static_cast<std::int16_t>(metrics.Advance * 1000 / unitsPerEm));
    outline->AdvanceY = 0;
    outline->OriginX = 0;
    outline->OriginY = 0;
    outline->Lsb = static_cast<std::int16_t>(metrics.Lsb * 1000 / unitsPerEm);
    outline->Tsb = 0;
    // The box in the 1000-unit em of the other metrics; a program that
    // states none leaves it zero and says so.
    outline->HaveBBox = metrics.HaveBox ? 1 : 0;
    for (int i = 0; i < 4; ++i) outline->BBox[i] = static_cast<std::int16_t>(metrics.Box[i] * 1000 / unitsPerEm);
    // The outline array holds as many points as the caller said it has room
    // for, and never more.
    const std::uint32_t room = outline->Outline ? outline->OutlineCount : 0;
    const std::uint32_t written = room < points.size() ? room : static_cast<std::uint32_t>(points.size());
    for (std::uint32_t i = 0; i < written; ++i) outline->Outline[i] = points[i];
    outline->OutlineCount = written;
    return static_cast<std::int32_t>(written);
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "GetGlyphOutline");
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, "GetGlyphOutline");
  }
}

} // namespace Tarvoni

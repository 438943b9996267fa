// Pens: width, colour, line caps, joins and dash patterns of cosmetic,
// geometric and user-styled pens.
#include <cmath>
#include <string>

#include "foundation/drv_format.h"
#include "foundation/drv_stream.h"
#include "tarvoni/metafile/emf_converter.h"
#include "tarvoni/metafile/emf_records.h"

namespace Tarvoni {

namespace {

constexpr std::uint32_t psStyleMask = 0xF, psNull = 5, psUserStyle = 7;
constexpr std::uint32_t psEndCapMask = 0xF00, psEndCapSquare = 0x100, psEndCapFlat = 0x200;
constexpr std::uint32_t psJoinMask = 0xF000, psJoinBevel = 0x1000, psJoinMiter = 0x2000;
// User styles with more entries than this are drawn solid.
constexpr std::uint32_t kMaxUserDashes = 29;

} // namespace

void CEMF::SetDash(const double* lengths, std::uint32_t count) {
  m_DC.DashText.clear();
  if (count == 0) return;
  // Lengths are in logical units; the content takes them in output units.
  const double scale = m_OutState.LineWidthScale();
  std::string text = "[";
  char number[32];
  bool any = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    double v = lengths[i] * scale;
    if (!std::isfinite(v) || v < 0) v = 0;
    any = any || v > 0;
    const std::int32_t n = DOCDRV::FixedToStr(number, v, 3);
    if (i > 0) text += ' ';
    text.append(number, static_cast<std::size_t>(n));
  }
  // A pattern of zero lengths is a solid line.
  if (any) m_DC.DashText = text + "]0 d\n";
}

void CEMF::SetPen(CEMFRecordReader& r) {
  Debug("SetPen32");
  if (r.Size() < 28) return;
  std::uint32_t style = r.U32(12);
  const std::int32_t width = r.I32(16);
  if (style == psNull) {
    m_DC.DCFlags |= dcNullPen;
    return;
  }
  m_DC.PenColor = ColorRef(r.U32(24));
  m_DC.PenPattern = {};
  // Styled pens are one unit wide; wider ones are drawn solid.
  if (width > 1) style = 0;
  m_DC.PenWidth = width > 1 ? width : (width == 1 ? 1 : 0);
  m_DC.DCFlags &= ~dcNullPen;
  m_DC.LineCap = m_DC.LineJoin = 1;
  const double c = 1;
  const double dash[] = {12 * c, 6 * c}, dot[] = {c, 3 * c}, dashDot[] = {6 * c, 4 * c, 2 * c, 4 * c},
               dashDotDot[] = {6 * c, 3 * c, c, 3 * c, c, 3 * c};
  switch (style) {
    case 1: SetDash(dash, 2); break;
    case 2:
    case 8: SetDash(dot, 2); break;
    case 3: SetDash(dashDot, 4); break;
    case 4: SetDash(dashDotDot, 6); break;
    default: SetDash(nullptr, 0); break;
  }
}

void CEMF::SetExtPen(CEMFRecordReader& r) {
  Debug("SetExtPen32");
  if (r.Size() < 52) return;
  const std::uint32_t style = r.U32(28), width = r.U32(32), brushStyle = r.U32(36), entries = r.U32(48);
  const bool geometric = (style & 0x10000) != 0;
  m_DC.PenWidth = width;
  m_DC.DCFlags &= ~dcNullPen;
  m_DC.PenColor = ColorRef(r.U32(40));
  if (geometric) {
    switch (style & psEndCapMask) {
      case 0: m_DC.LineCap = 1; break;
      case psEndCapSquare: m_DC.LineCap = 2; break;
      case psEndCapFlat: m_DC.LineCap = 0; break;
      default: break;
    }
    switch (style & psJoinMask) {
      case 0: m_DC.LineJoin = 1; break;
      case psJoinBevel: m_DC.LineJoin = 2; break;
      case psJoinMiter: m_DC.LineJoin = 0; break;
      default: break;
    }
    if (brushStyle == 1) m_DC.DCFlags |= dcNullPen;
    // A hatched or bitmap brush strokes the pen's lines with its pattern.
    SetPenBrush(r, brushStyle, r.U32(44));
  } else {
    m_DC.PenPattern = {};
  }
  const double w = width > 0 ? width : 1;
  const std::uint32_t kind = style & psStyleMask;
  if (kind == psNull) {
    m_DC.DCFlags |= dcNullPen;
    SetDash(nullptr, 0);
    return;
  }
  if (kind == psUserStyle) {
    if (entries == 0 || entries > kMaxUserDashes || !r.Fits(52, entries, 4)) {
      SetDash(nullptr, 0);
      return;
    }
    double user[kMaxUserDashes];
    for (std::uint32_t i = 0; i < entries; ++i) user[i] = r.U32(52 + 4 * i);
    SetDash(user, entries);
    return;
  }
  // Round and square caps lengthen every dash by the pen width.
  const double capsGeometric[4][6] = {{2 * w, 2 * w}, {0, 2 * w}, {2 * w, 2 * w, 0, 2 * w}, {2 * w, 2 * w, 0, 2 * w, 0, 2 * w}};
  const double capsCosmetic[4][6] = {{18 * w, 6 * w}, {w, 3 * w}, {9 * w, 6 * w, 3 * w, 6 * w}, {9 * w, 3 * w, 3 * w, 3 * w, 3 * w, 3 * w}};
  const double butt[4][6] = {{3 * w, w}, {w, w}, {3 * w, w, w, w}, {3 * w, w, w, w, w, w}};
  static constexpr std::uint32_t kCounts[4] = {2, 2, 4, 6};
  std::int32_t row = -1;
  if (kind >= 1 && kind <= 4) row = static_cast<std::int32_t>(kind) - 1;
  else if (kind == 8) row = 1;
  if (row < 0) {
    SetDash(nullptr, 0);
    return;
  }
  const double(*table)[6] = m_DC.LineCap == 0 ? butt : (geometric ? capsGeometric : capsCosmetic);
  SetDash(table[row], kCounts[row]);
}

} // namespace Tarvoni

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

void CEMF::SetDash(const double* lengths, std::uint32_t count, double unit) {
  m_DC.DashText.clear();
  if (count == 0) return;
  std::string text = "[";
  char number[32];
  bool any = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    double v = lengths[i] * unit;
    if (!std::isfinite(v) || v < 0) v = 0;
    any = any || v > 0;
    const std::int32_t n = DOCDRV::FixedToStr(number, v, 3);
    if (i > 0) text += ' ';
    text.append(number, static_cast<std::size_t>(n));
  }
  // A pattern of zero lengths is a solid line.
  if (any) m_DC.DashText = text + "]0 d\n";
}

void CEMF::SetPenWidth(double width) {
  // The width in output units is fixed when the pen is selected: a later
  // change of the mapping moves the points but not the pen's width. It
  // passes through single precision, as a GDI pen's would.
  m_DC.PenWidth = static_cast<float>(width);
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
  m_DC.PenColor = ColorRef(r.U32(24), kLastPenBrushIndex);
  m_DC.PenPattern = {};
  // Output units of one logical unit.
  const double s = m_OutState.LineWidthScale();
  double out;
  if (width > 1) {
    // Styled pens are one unit wide; wider ones are drawn solid.
    style = 0;
    out = width * s;
  } else if (width == 1 && style != 0 && style != psNull && style != 6) {
    // A styled pen one unit wide is a pixel of the output, and so are the
    // units of its dashes, whatever the mapping.
    out = m_ScaleY;
  } else {
    out = s;
  }
  SetPenWidth(out);
  m_DC.DCFlags &= ~dcNullPen;
  m_DC.LineCap = m_DC.LineJoin = 1;
  // Dash lengths are counted in pen widths of the page (the fit scale is
  // taken out again), so they keep their length on the page at any size.
  const double c = static_cast<float>(out) / m_FitScaleY;
  static constexpr double kDash[] = {12, 6}, kDot[] = {1, 3}, kDashDot[] = {6, 4, 2, 4},
                          kDashDotDot[] = {6, 3, 1, 3, 1, 3};
  switch (style) {
    case 1: SetDash(kDash, 2, c); break;
    case 2:
    case 8: SetDash(kDot, 2, c); break;
    case 3: SetDash(kDashDot, 4, c); break;
    case 4: SetDash(kDashDotDot, 6, c); break;
    default: SetDash(nullptr, 0, c); break;
  }
}

void CEMF::SetExtPen(CEMFRecordReader& r) {
  Debug("SetExtPen32");
  if (r.Size() < 52) return;
  const std::uint32_t style = r.U32(28), width = r.U32(32), brushStyle = r.U32(36), entries = r.U32(48);
  const bool geometric = (style & 0x10000) != 0;
  // Output units of one logical unit.
  const double s = m_OutState.LineWidthScale();
  // Width 0 is a pixel of the output and width 1 one output unit; other
  // widths are logical units.
  const double out = static_cast<float>(width == 0 ? m_ScaleY : (width == 1 ? 1.0 : width * s));
  SetPenWidth(out);
  m_DC.DCFlags &= ~dcNullPen;
  m_DC.PenColor = ColorRef(r.U32(40), kLastPenBrushIndex);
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
    // A bitmap brush whose bitmap lies past the record's end leaves the
    // pen solid: what the record holds there is not its style.
    const std::uint32_t offBmi = r.U32(12);
    if (brushStyle >= 3 && brushStyle <= 9 && offBmi >= 44 && r.Size() <= offBmi) {
      m_DC.DashText.clear();
      return;
    }
  } else {
    m_DC.PenPattern = {};
  }
  const std::uint32_t kind = style & psStyleMask;
  if (kind == psNull) {
    m_DC.DCFlags |= dcNullPen;
    SetDash(nullptr, 0, s);
    return;
  }
  if (kind == psUserStyle) {
    if (entries == 0 || entries > kMaxUserDashes || !r.Fits(52, entries, 4)) {
      SetDash(nullptr, 0, s);
      return;
    }
    Debug("SetUserDefDash");
    // User style entries are logical units.
    double user[kMaxUserDashes];
    for (std::uint32_t i = 0; i < entries; ++i) user[i] = r.U32(52 + 4 * i);
    SetDash(user, entries, s);
    return;
  }
  // Dash lengths in pen widths. Round and square caps lengthen every dash
  // by the pen width, so geometric pens with them leave room for the caps.
  static constexpr double kCapsGeometric[4][6] = {{2, 2}, {0, 2}, {2, 2, 0, 2}, {2, 2, 0, 2, 0, 2}};
  static constexpr double kCapsCosmetic[4][6] = {{18, 6}, {1, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}};
  static constexpr double kButt[4][6] = {{3, 1}, {1, 1}, {3, 1, 1, 1}, {3, 1, 1, 1, 1, 1}};
  static constexpr std::uint32_t kCounts[4] = {2, 2, 4, 6};
  std::int32_t row = -1;
  if (kind >= 1 && kind <= 4) row = static_cast<std::int32_t>(kind) - 1;
  else if (kind == 8) row = 1;
  if (row < 0) {
    SetDash(nullptr, 0, s);
    return;
  }
  const double(*table)[6] = m_DC.LineCap == 0 ? kButt : (geometric ? kCapsGeometric : kCapsCosmetic);
  SetDash(table[row], kCounts[row], out);
}

} // namespace Tarvoni

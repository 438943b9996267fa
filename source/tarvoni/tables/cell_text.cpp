// Text in a cell: one line (tfNoLineBreak) or formatted text wrapped to the
// cell's inner width, in four orientations.
#include <algorithm>
#include <cmath>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/tables/cell_contents.h"
#include "tarvoni/tables/cell_graphics.h"

namespace Tarvoni {

namespace {

// Formatted text stops at the bottom of its rectangle instead of raising a
// page break: a cell never continues on another page.
constexpr std::int32_t kFTextStopAtBottom = 0x20000000;

// Sine and cosine of a cell orientation, a multiple of 90 degrees.
void QuarterTurn(std::int32_t degrees, double& sine, double& cosine) noexcept {
  // Adding 360 before the second remainder brings negative angles into 0 to 359: -90 gives 270 and
  // -270 gives 90. The table yields exact values, so no rounding error shifts the baseline.
  switch (((degrees % 360) + 360) % 360) {
    case 90: sine = 1; cosine = 0; break;
    case 180: sine = 0; cosine = -1; break;
    case 270: sine = -1; cosine = 0; break;
    default: sine = 0; cosine = 1; break;
  }
}

} // namespace

// The text is copied and length counts code units, so the caller needs no terminating zero. The
// wide buffer stays as it is; m_Wide alone decides which of the two is measured and drawn.
void CCellText::SetText(const char* text, std::uint32_t length) {
  m_Text8.assign(text, length);
  m_Wide = false;
}

void CCellText::SetText(const std::uint16_t* text, std::uint32_t length) {
  m_Text16.assign(reinterpret_cast<const char16_t*>(text), length);
  m_Wide = true;
}

// The width depends on the font active in the engine, so SelectCellFont has to succeed first, as
// it does in Measure.
double CCellText::TextWidth(CPDF& pdf) const {
  if (m_Wide)
    return pdf.GetTextWidthW(reinterpret_cast<const std::uint16_t*>(m_Text16.c_str()),
                             static_cast<std::uint32_t>(m_Text16.size()));
  return pdf.GetTextWidthA(m_Text8.c_str(), static_cast<std::uint32_t>(m_Text8.size()));
}

// No length goes to the engine here, unlike in TextWidth, so the text has to end at its
// terminating zero. A negative result becomes 0 and cannot shrink the cell.
double CCellText::FormattedHeight(CPDF& pdf, double width) const {
  const double h = m_Wide ? pdf.GetFTextHeightExW(width, m_HAlign | kFTextStopAtBottom,
                                                  reinterpret_cast<const std::uint16_t*>(m_Text16.c_str()))
                          : pdf.GetFTextHeightExA(width, m_HAlign | kFTextStopAtBottom, m_Text8.c_str());
  return h > 0 ? h : 0;
}

bool CCellText::Measure(CPDF& pdf, const TCellProps& props, float lineLength, bool widthOnly) {
  if (!SelectCellFont(pdf, props)) return false;
  const float descent = static_cast<float>(pdf.GetDescent());
  const float size = props.FontSize;
  const bool rotated = props.Rotated();
  if (props.Flags & tfNoLineBreak) {
    const float line = static_cast<float>(TextWidth(pdf));
    m_Height = rotated ? line : size + descent;
    m_Width = rotated ? size + descent : line;
  } else if (!rotated) {
    // With widthOnly, m_Height keeps its old value, which is why GetWidth marks only the width as
    // cached.
    if (!widthOnly) m_Height = static_cast<float>(FormattedHeight(pdf, lineLength)) + descent;
    // Wrapped text adapts to the column, so it asks for one font size as its width, not for its
    // longest line.
    m_Width = size;
  } else {
    m_Height = size;
    // Turned lines run along the cell's height and stack across its width, so the formatted height
    // becomes the width. The line length is at least one font size, even when the height passed in
    // is 0.
    m_Width = static_cast<float>(FormattedHeight(pdf, std::max(size, lineLength))) + descent;
  }
  return true;
}

float CCellText::GetHeight(CPDF& pdf, const TCellProps& props, float width, float height) {
  // The cache is not keyed by width or height: while the flag is set, other arguments still return
  // the old size.
  if (m_Flags & kHeightCached) return m_Height;
  // A failed measurement sets no flag, so the next call tries again.
  if (!Measure(pdf, props, props.Rotated() ? height : width, false)) return 0;
  m_Flags |= kHeightCached | kWidthCached;
  return m_Height;
}

float CCellText::GetWidth(CPDF& pdf, const TCellProps& props, float width, float maxHeight) {
  if (!(m_Flags & kWidthCached)) {
    if (!Measure(pdf, props, props.Rotated() ? maxHeight : width, true)) return 0;
    m_Flags |= kWidthCached;
  }
  return Foreground() ? m_Width : 0;
}

// (x, y) is the top-left corner of the inner area, with y growing upwards. The alignment offsets
// rely on m_Width and m_Height from an earlier Measure; nothing is measured here.
void CCellText::Draw(CPDF& pdf, const TCellProps& props, float x, float y, float w, float h) {
  ApplyCellColor(pdf, props.TextColor, false);
  if (!SelectCellFont(pdf, props)) return;
  const float H = m_Height, W = m_Width;
  const std::int32_t v = m_VAlign, a = m_HAlign;
  const bool nlb = (props.Flags & tfNoLineBreak) != 0;
  switch (props.Orientation) {
    case 90:
    case -270:
      // At 90 degrees the text reads upwards and its top faces left, so vertical alignment moves x
      // and horizontal alignment moves y.
      if (v == 1) x += w - W;
      else if (v == 2) x += (w - W) * 0.5f;
      if (!nlb) {
        y -= h;
        w = h;
      } else if (a == 1) {
        // With h = 100 and H = 40 the line starts 70 below the top edge and ends 30 below it,
        // which centres it.
        y -= H + (h - H) * 0.5f;
      } else if (a == 2) {
        y -= H;
      } else {
        y -= h;
      }
      break;
    case 180:
      // Upside-down text has its top facing the page bottom, so top alignment starts at the cell's
      // lower edge and left alignment at its right edge.
      if (v == 0) y -= h;
      else if (v == 1) y -= H;
      else if (v == 2) y -= (h + H) * 0.5f;
      if (!nlb) x += w;
      else if (a == 0) x += w;
      else if (a == 1) x += (w + W) * 0.5f;
      else if (a == 2) x += W;
      break;
    case 270:
    case -90:
      // Here the text reads downwards with its top facing right: v == 0 starts at the right edge,
      // and wrapped text takes the cell height as its line length.
      if (v == 0) x += w;
      else if (v == 1) x += W;
      else if (v == 2) x += (w + W) * 0.5f;
      if (!nlb) w = h;
      else if (a == 1) y -= (h - H) * 0.5f;
      else if (a == 2) y -= h - H;
      break;
    default:
      if (v == 1) y -= h - H;
      else if (v == 2) y -= (h - H) * 0.5f;
      if (nlb) {
        if (a == 1) x += (w - W) * 0.5f;
        else if (a == 2) x += w - W;
      }
      break;
  }
  WriteOut(pdf, props, x, y, w);
}

void CCellText::WriteOut(CPDF& pdf, const TCellProps& props, float x, float y, float w) {
  const auto* w16 = reinterpret_cast<const std::uint16_t*>(m_Text16.c_str());
  const auto n16 = static_cast<std::uint32_t>(m_Text16.size());
  const auto n8 = static_cast<std::uint32_t>(m_Text8.size());
  const std::int32_t align = m_HAlign | kFTextStopAtBottom;
  if (props.Flags & tfNoLineBreak) {
    if (props.Orientation == 0) {
      const double base = y - props.FontSize;
      if (m_Wide) pdf.WriteTextW(x, base, w16, n16);
      else pdf.WriteTextA(x, base, m_Text8.c_str(), n8);
      return;
    }
    // (x, y) is the top-left corner of the turned line, as for formatted
    // text: the baseline lies one font size below it in the line's own
    // direction, which on the page points away from the line's top.
    double sine = 0, cosine = 0;
    QuarterTurn(props.Orientation, sine, cosine);
    const double bx = x + props.FontSize * sine;
    const double by = y - props.FontSize * cosine;
    if (m_Wide) pdf.WriteAngleTextW(w16, n16, props.Orientation, bx, by, 0, 0);
    else pdf.WriteAngleTextA(m_Text8.c_str(), n8, props.Orientation, bx, by, 0, 0);
    return;
  }
  if (props.Orientation == 0) {
    // The rectangle is as tall as the page, not the cell, so the row height does not cut the text.
    double hp = pdf.GetPageHeight();
    if (hp < 0) hp = props.FontSize;
    if (m_Wide) pdf.WriteFTextExW(x, y, w, hp, align, w16);
    else pdf.WriteFTextExA(x, y, w, hp, align, m_Text8.c_str());
    return;
  }
  // After a quarter turn the lines stack across the page, so the page width limits them.
  const double hp = std::abs(props.Orientation) == 180 ? pdf.GetPageHeight() : pdf.GetPageWidth();
  // A failed save throws before the coordinates are turned, so the restore below always has a
  // matching save. The text is written at (0, 0) because RotateCoords has moved the origin to (x,
  // y).
  DOCDRV::ThrowIfError(pdf.SaveGraphicState());
  pdf.RotateCoords(props.Orientation, x, y);
  if (m_Wide) pdf.WriteFTextExW(0, 0, w, hp, align, w16);
  else pdf.WriteFTextExA(0, 0, w, hp, align, m_Text8.c_str());
  pdf.RestoreGraphicState();
}

} // namespace Tarvoni

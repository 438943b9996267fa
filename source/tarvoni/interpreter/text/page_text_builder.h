#pragma once

// Joins the text records of a page into one text: a space where the gap
// to the previous record on the same line is wider than a space (or a TJ
// gap wider than half a space), CR LF where a new line starts. Lines are
// told apart by the direction of the text and by the distance of the new
// record's origin from the previous record's baseline.

#include <cstdint>
#include <vector>

#include "tarvoni/interpreter/text/pdf_parse_text.h"

namespace Tarvoni {

class CPageTextBuilder {
 public:
  // Only text whose origin lies in the rectangle is kept (either corner
  // order).
  void SetRectangle(double left, double top, double right, double bottom);
  // Appends the text operator the record holds.
  void Add(const TPDFStack& stack);

  const std::vector<std::uint16_t>& Text() const noexcept { return m_Text; }
  std::vector<std::uint16_t>& Text() noexcept { return m_Text; }

 private:
  void Append(const std::uint16_t* units, std::size_t count);
  bool Inside() const;

  bool m_RectMode = false;
  double m_Left = 0, m_Top = 0, m_Right = 0, m_Bottom = 0;
  double m_OriginX = 0, m_OriginY = 0;
  std::int32_t m_LastDirection = -1;
  double m_LastEndX = 0, m_LastEndY = 0, m_FarX = 0, m_FarY = 0;
  std::vector<std::uint16_t> m_Text;
};

} // namespace Tarvoni

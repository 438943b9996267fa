#pragma once

#include <cstdint>

namespace DRV_FONT {

// Metrics of a font as the PDF font objects need them: lengths in 1/1000 em,
// the other fields as the program gives them. The font-program readers fill
// it; the font object owns it.
struct TFontMetrics {
  std::int32_t Ascent{0};
  std::int32_t AvgWidth{0};
  std::int32_t CapHeight{0};
  std::int32_t LineHeight{0};
  std::int32_t MissingWidth{0};
  std::int32_t Descent{0};
  std::int32_t DefaultWidth{0};
  std::int32_t FontBBox[4]{0, 0, 0, 0};  // left, bottom, right, top
  std::int32_t Leading{0};
  std::int32_t StemV{0};
  std::int32_t StrikeoutPosition{0};
  std::int32_t StrikeoutWidth{0};
  std::int32_t UnderlinePosition{0};
  std::int32_t UnderlineWidth{0};
  std::int32_t XHeight{0};
  std::uint16_t FirstChar{0};
  std::uint16_t LastChar{0};
  bool FixedPitch{false};
  bool Symbolic{false};
  float ItalicAngle{0};  // degrees, as the program gives them
  std::uint16_t MacStyle{0};
  std::uint32_t UnicodeRanges[4]{0, 0, 0, 0};
  std::int32_t Weight{0};
  std::int32_t WidthClass{0};
  std::uint16_t FsSelection{0};
};

} // namespace DRV_FONT

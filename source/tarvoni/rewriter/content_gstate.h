#pragma once

// The graphics state of the checking content parser, also kept by the
// writer side of a replay. Saving and restoring is a copy of one record.

#include <cstdint>
#include <vector>

namespace DRV_FONT {
class IFont;
}

namespace Tarvoni {

class IPDFColorSpace;
struct SoftMaskRecord;
struct PatternInfo;

// A colour as the parser tracks it: the colour-space kind (es* constants),
// the space's resource name for named spaces, and its components.
struct ContentColor {
  std::int32_t Kind = 2;  // esDeviceGray
  const char* SpaceName = nullptr;  // pool copy; null for device and pattern spaces
  // The document's object of a named space, when the resources know it.
  IPDFColorSpace* Space = nullptr;
  std::int32_t Count = 1;
  float Comps[32] = {0};
  // A device colour that the resources' default space of its family stands
  // for: that space's object (null when the resources keep none) and the
  // mark of the family (ContentDefaultMark), 0 without a default space.
  IPDFColorSpace* Default = nullptr;
  std::int32_t DefaultMark = 0;
};

// Marks of colours and colour spaces recorded for a device family whose
// default space (/DefaultGray, /DefaultRGB, /DefaultCMYK) stands in.
enum ContentDefaultMark : std::int32_t {
  dmDefaultRGB = 0x00020000, dmDefaultCMYK = 0x01020000, dmDefaultGray = 0x02020000,
};

struct ContentGState {
  DRV_FONT::IFont* Font = nullptr;
  const char* FontName = nullptr;  // pool copy of the resource name of Font
  float CharSpacing = 0.0f;
  std::vector<float> DashArray;
  float DashPhase = 0.0f;
  // byte 0 line cap, byte 1 line join, byte 2 rendering intent, byte 3 text rendering mode
  std::uint32_t LineStyle = 0x00020000u;
  const char* ExtGState = nullptr;  // pool copy of the name of the last ExtGState set
  DRV_FONT::IFont* ExtGStateFont = nullptr;  // the font it sets (/Font), or null
  float ExtGStateFontSize = 0.0f;
  bool ExtGStateSoftMask = false;
  // The soft mask of that state as the parser recorded it (pool), or null.
  const SoftMaskRecord* SoftMask = nullptr;
  bool SoftMaskNone = false;
  ContentColor FillColor;
  const char* FillPattern = nullptr;  // pool copy of the pattern name
  const PatternInfo* FillPatternInfo = nullptr;  // pool
  std::int32_t FillPatternType = 0;
  ContentColor FillPatternColor;
  float FontSize = 0.0f;
  float Leading = 0.0f;
  float LineWidth = 1.0f;
  double CTM[6] = {1, 0, 0, 1, 0, 0};
  float MiterLimit = 10.0f;
  std::uint32_t Overprint = 0;
  ContentColor StrokeColor;
  const char* StrokePattern = nullptr;
  const PatternInfo* StrokePatternInfo = nullptr;
  std::int32_t StrokePatternType = 0;
  ContentColor StrokePatternColor;
  double AdvX = 0.0, AdvY = 0.0;  // doubles: lines of text add up over long pages
  double TextX = 0.0, TextY = 0.0;
  float Rise = 0.0f;
  float HorzScaling = 100.0f;
  float WordSpacing = 0.0f;
  // Settings the content inherits from where it is drawn (a form or glyph
  // procedure): the values above are not known to be in force, so the
  // first setting of each is kept even when it equals them. The bits are
  // the parser's pending bits of the settings, and kInheritedIntent.
  std::uint32_t Inherited = 0;
  static constexpr std::uint32_t kInheritedIntent = 0x1;

  std::uint8_t LineCap() const noexcept { return static_cast<std::uint8_t>(LineStyle & 0xFF); }
  std::uint8_t LineJoin() const noexcept { return static_cast<std::uint8_t>((LineStyle >> 8) & 0xFF); }
  std::uint8_t Intent() const noexcept { return static_cast<std::uint8_t>((LineStyle >> 16) & 0xFF); }
  std::uint8_t TextMode() const noexcept { return static_cast<std::uint8_t>(LineStyle >> 24); }
  void SetStyleByte(int index, std::uint32_t value) noexcept {
    LineStyle = (LineStyle & ~(0xFFu << (8 * index))) | ((value & 0xFFu) << (8 * index));
  }
};

// Multiplies m into ctm: ctm := m x ctm.
inline void ConcatInto(const double m[6], double ctm[6]) noexcept {
  const double a = m[0] * ctm[0] + m[1] * ctm[2], b = m[0] * ctm[1] + m[1] * ctm[3];
  const double c = m[2] * ctm[0] + m[3] * ctm[2], d = m[2] * ctm[1] + m[3] * ctm[3];
  const double e = m[4] * ctm[0] + m[5] * ctm[2] + ctm[4], f = m[4] * ctm[1] + m[5] * ctm[3] + ctm[5];
  ctm[0] = a, ctm[1] = b, ctm[2] = c, ctm[3] = d, ctm[4] = e, ctm[5] = f;
}

} // namespace Tarvoni

#pragma once

// Colours of re-written content converted to one device family: the
// colour-managed output of Optimize. Colour operators in other spaces are
// recorded as device colours of the family, converted through the
// document's colour-space objects (which use the colour manager's
// profiles). Pattern colours stay, except the components of uncoloured
// patterns where a pattern space over the family's device space is at
// hand; tiling content is converted when it is re-written itself.

#include <cstdint>

namespace Tarvoni {

class IPDFColorSpace;
struct ContentColor;

class CContentColorTarget {
 public:
  // family: 0 RGB, 1 CMYK, 2 gray (the es* kind of its device space);
  // devices: the document's DeviceRGB, DeviceCMYK and DeviceGray spaces, by
  // family; keepICCBased: ICC-based colours stay as they are.
  CContentColorTarget(std::int32_t family, bool keepICCBased, IPDFColorSpace* const (&devices)[3]) noexcept;

  std::int32_t Family() const noexcept { return m_Family; }
  // Whether the colour is converted: it is neither in the target's device
  // space nor a pattern colour, its space can be converted (device spaces,
  // through the default space that stands for them when there is one, or a
  // named space whose colour-space object is known), and it is not an
  // ICC-based colour that is to stay.
  bool Converts(const ContentColor& color) const noexcept;
  // The colour's components in the target family, with the rendering
  // intent given (0..3); the number written to out (that of the family,
  // at most 4). Throws the engine error of a conversion that cannot be
  // prepared or made.
  std::int32_t Convert(const ContentColor& color, std::int32_t intent, float* out) const;
  // Prepares the conversion of the colour's space with the intent: 0, or
  // the engine error of a preparation that fails. Space: the space it is
  // converted from (null when there is none).
  std::int32_t Prepare(const ContentColor& color, std::int32_t intent) const;
  IPDFColorSpace* SpaceOf(const ContentColor& color) const noexcept;

  // The resource name of a pattern space over the family's device space in
  // the resources of the content being converted, or null: the components
  // of uncoloured patterns are converted only where there is one.
  const char* PatternSpaceName() const noexcept { return m_PatternSpaceName; }
  void SetPatternSpaceName(const char* name) noexcept { m_PatternSpaceName = name; }

 private:
  std::int32_t m_Family;
  bool m_KeepICCBased;
  IPDFColorSpace* m_Devices[3];
  const char* m_PatternSpaceName = nullptr;
};

} // namespace Tarvoni

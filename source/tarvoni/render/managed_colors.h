#pragma once

// Device colours (gray, RGB and CMYK that have no colour space of their
// own) in the renderer's output family. A colour-managed rendering converts
// them through the document's device colour spaces, which the colour
// manager links to its profiles (the default input profiles, the output
// profile and the document's output intent); otherwise the built-in
// formulas of the colour values convert them.

#include <cstdint>

namespace Tarvoni {

class CColorManager;
class IPDFColorSpace;
struct TColorValue;

struct TManagedColors {
  CColorManager* Manager = nullptr;  // null: the built-in formulas
  std::int32_t Intent = 2;           // rendering intent of the conversion
};

// The packed device colour of the family (0 RGB, 1 CMYK, 2 gray).
std::uint32_t DeviceColorOf(const TColorValue& color, std::int32_t family, const TManagedColors& managed);

// The colour-managed space that converts device samples of a kind
// (esDeviceRGB, esDeviceCMYK, esDeviceGray) into the family, its conversion
// prepared for the intent; null without colour management or when the
// conversion cannot be prepared.
IPDFColorSpace* ManagedDeviceSpace(const TManagedColors& managed, std::int32_t kind, std::int32_t family);

} // namespace Tarvoni

#pragma once

// Colour spaces of imported objects as the renderer uses them: component
// values to device colours. Device and CIE-based spaces with three or four
// components map to the device space of their count (ICC-based spaces
// through their component count), Lab through CIE XYZ to sRGB, Indexed
// through its table, Separation and DeviceN through their tint transform
// into the alternate space.

#include <cstdint>
#include <memory>
#include <vector>

#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/render/imported_function.h"
#include "tarvoni/render/managed_colors.h"

namespace Tarvoni {

class CImportedValue;
class IPDFColorSpace;

class CImportedColorSpace {
 public:
  // Reads a colour space value; false when it is unknown or damaged. A
  // value that leads to a colour space the engine took over from the file
  // reads that object's parameters.
  bool Read(const CImportedValue& value);
  // Reads a colour space object of the document the same way.
  bool Read(IPDFColorSpace& space);
  // A device space of its kind (esDeviceGray, esDeviceRGB, esDeviceCMYK).
  bool ReadDevice(std::int32_t kind);
  // An indexed space over a base already read, with its highest index and
  // lookup table (as an inline image gives them in place).
  bool ReadIndexed(CImportedColorSpace&& base, std::int32_t highValue, const std::vector<std::uint8_t>& lookup);

  std::int32_t Kind() const noexcept { return m_Kind; }
  std::int32_t Components() const noexcept { return m_Components; }
  // The device kind (esDeviceGray, esDeviceRGB, esDeviceCMYK) whose samples
  // equal this space's, or -1 when the samples need converting.
  std::int32_t DeviceKind() const noexcept { return m_DeviceKind; }
  // Indexed: the base space; Separation and DeviceN: the alternate space;
  // null for the others.
  const CImportedColorSpace* Base() const noexcept { return m_Base.get(); }
  // Indexed: the highest index of the table.
  std::int32_t HighValue() const noexcept { return m_HighValue; }
  // The default Decode range of a component.
  void DefaultDecode(std::int32_t component, float& low, float& high) const noexcept;
  // The device colour of component values, packed in the layout of the
  // family (0 RGB, 1 CMYK, 2 gray), colour-managed as set below.
  std::uint32_t ToDevice(const float* values, std::int32_t family) const;
  // The same through the conversions of the device colour spaces (those of
  // sampled colours: shadings), where ToDevice takes the formulas of
  // colour values. Colour-managed colours go through their profiles alike.
  std::uint32_t ToDeviceBySpace(const float* values, std::int32_t family) const;
  // How ToDevice converts the device colours the space leads to (the
  // built-in formulas until set; kept when a space is read).
  void SetManagedColors(const TManagedColors& managed) noexcept { m_Managed = managed; }
  const TManagedColors& ManagedColors() const noexcept { return m_Managed; }
  // The device colour (gray, RGB or CMYK) of component values.
  void DeviceColor(const float* values, TColorValue& color) const;

 private:
  bool ReadAt(const CImportedValue& value, int depth);
  bool ReadEngine(IPDFColorSpace& space, int depth);
  void DeviceComponents(const float* values, float* out, std::int32_t& kind) const;
  bool SetDevice(std::int32_t kind, std::int32_t components);
  // An indexed space over m_Base: a short table reads as zeros past its end.
  bool SetIndexed(std::int32_t highValue);

  std::int32_t m_Kind = -1;
  std::int32_t m_Components = 0;
  std::int32_t m_DeviceKind = -1;
  // Indexed: the base space and its table; Separation and DeviceN: the
  // alternate space.
  std::unique_ptr<CImportedColorSpace> m_Base;
  std::vector<std::uint8_t> m_Lookup;
  std::int32_t m_HighValue = 0;
  IPDFFunction* m_Tint = nullptr;
  TFunctionList m_Functions;
  bool m_NoInk = false;   // Separation /None
  float m_White[3] = {0.9505f, 1.0f, 1.089f};
  float m_LabRange[4] = {-100, 100, -100, 100};
  TManagedColors m_Managed;
};

} // namespace Tarvoni

#include "tarvoni/render/managed_colors.h"

#include "tarvoni/colour/drv_color_management.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/colour/pdf_colorspace.h"

namespace Tarvoni {

IPDFColorSpace* ManagedDeviceSpace(const TManagedColors& managed, std::int32_t kind, std::int32_t family) {
  if (!managed.Manager || !IsDeviceColorKind(kind) || family < 0 || family > 2) return nullptr;
  IPDFColorSpace* space = managed.Manager->DeviceColorSpace(kind);
  // A conversion that cannot be prepared (a damaged profile) leaves the
  // colour to the formulas rather than to no colour at all.
  if (!space || space->PrepareConversion(managed.Intent >= 0 && managed.Intent <= 3 ? managed.Intent : 2, family) < 0)
    return nullptr;
  return space;
}

std::uint32_t DeviceColorOf(const TColorValue& color, std::int32_t family, const TManagedColors& managed) {
  if (managed.Manager && !color.ColorSpace && IsDeviceColorKind(color.Kind)) {
    if (IPDFColorSpace* space = ManagedDeviceSpace(managed, color.Kind, family)) {
      TColorValue bound = color;
      bound.ColorSpace = space;
      return bound.ToDevice(family);
    }
  }
  return color.ToDevice(family);
}

} // namespace Tarvoni

#include "tarvoni/rewriter/content_color_target.h"

#include "foundation/drv_exception.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/rewriter/content_gstate.h"

namespace Tarvoni {

CContentColorTarget::CContentColorTarget(std::int32_t family, bool keepICCBased,
                                         IPDFColorSpace* const (&devices)[3]) noexcept
    : m_Family(family), m_KeepICCBased(keepICCBased), m_Devices{devices[0], devices[1], devices[2]} {}

IPDFColorSpace* CContentColorTarget::SpaceOf(const ContentColor& color) const noexcept {
  if (!IsDeviceColorKind(color.Kind)) return color.Space;
  // A default space stands in for the device space of its family.
  return color.Default ? color.Default : m_Devices[color.Kind];
}

bool CContentColorTarget::Converts(const ContentColor& color) const noexcept {
  // Every colour outside the target family is converted, whatever the
  // family: a DeviceRGB colour under a CMYK target too, and a DeviceCMYK
  // colour under an RGB or gray target whether or not overprint is on.
  // Converting only CMYK and gray colours under a CMYK target (and CMYK
  // ones elsewhere only under overprint) would leave RGB colours in a
  // document converted to CMYK, and CMYK ones in one converted to RGB:
  // the conversion would not give its output family.
  // A device colour of the family stays: the default space that may stand
  // for it stands for the converted colours as well.
  if (color.Kind == esPattern || color.Kind == m_Family) return false;
  IPDFColorSpace* space = SpaceOf(color);
  if (!space) return false;
  if (space->Kind() == esICCBased && m_KeepICCBased) return false;
  return color.Default ? space == color.Default : space->Kind() == color.Kind;
}

std::int32_t CContentColorTarget::Prepare(const ContentColor& color, std::int32_t intent) const {
  IPDFColorSpace* space = SpaceOf(color);
  return space ? space->PrepareConversion(intent, m_Family) : 0;
}

std::int32_t CContentColorTarget::Convert(const ContentColor& color, std::int32_t intent, float* out) const {
  IPDFColorSpace* space = SpaceOf(color);
  if (!space) return 0;
  const std::int32_t rc = space->PrepareConversion(intent, m_Family);
  if (rc < 0) throw DOCDRV::CDrvException(rc);
  TColorValue value;
  value.InitFromColorSpace(space);
  value.SetComponentsN(color.Comps, color.Count < value.NumComps ? color.Count : value.NumComps);
  // The space was recorded as the target's already: a colour without
  // components of the family would be written in the wrong space.
  const std::int32_t count = value.ToDeviceComponents(m_Family, out);
  if (count != (m_Family == esDeviceRGB ? 3 : m_Family == esDeviceCMYK ? 4 : 1))
    throw DOCDRV::CDrvException(DOCDRV::E_UNKNOWN_ERROR);
  return count;
}

} // namespace Tarvoni

// Process inks (separations named All, Cyan, Magenta, Yellow or Black)
// convert like CMYK device colours of the same page, so that they match
// process colours drawn next to them.
#include "tarvoni/colour/pdf_process_ink.h"

#include <lcms2.h>

#include "tarvoni/colour/drv_color_management.h"

namespace Tarvoni {

bool FillProcessInkTable(CColorManager& manager, std::int32_t target, std::int32_t intent, bool allChannels,
                         std::int32_t channel, std::uint8_t* table) {
  if (target < 0 || target > 2 || (!allChannels && (channel < 0 || channel > 3)) || !table) return false;
  const std::uint8_t* lookup = nullptr;
  auto* transform = static_cast<cmsHTRANSFORM>(manager.PrepareDeviceConversion(1, target, intent, &lookup));
  if (!transform) return false;
  // Four bytes in, one entry of the target's component count out: a
  // transform of another layout would read or write past the buffers.
  const std::uint32_t want = target == 0 ? kFormatRGB8 : target == 1 ? kFormatCMYK8 : kFormatGray8;
  if (cmsGetTransformInputFormat(transform) != kFormatCMYK8 || cmsGetTransformOutputFormat(transform) != want)
    return false;
  const std::int32_t size = target == 0 ? 3 : target == 1 ? 4 : 1;
  for (std::int32_t i = 0; i < 256; ++i) {
    const std::uint8_t v = static_cast<std::uint8_t>(i);
    std::uint8_t cmyk[4] = {0, 0, 0, 0};
    if (allChannels) cmyk[0] = cmyk[1] = cmyk[2] = cmyk[3] = v;
    else cmyk[channel] = v;
    cmsDoTransform(transform, cmyk, table + i * size, 1);
  }
  return true;
}

} // namespace Tarvoni

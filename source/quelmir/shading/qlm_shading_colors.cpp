#include "quelmir/shading/qlm_shading_colors.h"

#include <algorithm>
#include <utility>

#include "quelmir/pixfmt/qlm_pixel_formats.h"

namespace ras {

CShadingColors::CShadingColors(int family, std::vector<TFunction> functions, int output_count,
                               TConvert convert)
    : m_Family(family),
      m_Functions(std::move(functions)),
      m_OutputCount(std::clamp(output_count, 1, kMaxOutputs)),
      m_Convert(std::move(convert)) {
  // With one function per component every function writes its own slot;
  // more functions than slots are not evaluated.
  if (m_Functions.size() > std::size_t(kMaxOutputs)) m_Functions.resize(kMaxOutputs);
}

std::uint32_t CShadingColors::Evaluate(const float* in, int in_count) const {
  std::fill(std::begin(m_Outputs), std::end(m_Outputs), 0.0f);
  for (std::size_t i = 0; i < m_Functions.size(); ++i) {
    // Outputs beyond the scratch area would land past it: one function
    // writes all of them, so only the first may have more than one.
    if (i + std::size_t(m_OutputCount) > std::size_t(kMaxOutputs)) break;
    m_Functions[i](in, in_count, m_Outputs + i);
  }
  return m_Convert(m_Outputs);
}

std::uint32_t CShadingColors::At(float t) const { return Evaluate(&t, 1); }

std::uint32_t CShadingColors::AtXY(float x, float y) const {
  const float in[2] = {x, y};
  return Evaluate(in, 2);
}

std::uint32_t CShadingColors::OfSample(const std::uint16_t colour[4], float t0, float t1) const {
  if (m_Functions.empty()) return PackDeviceSample(m_Family, colour);
  return At(t0 + (t1 - t0) * (float(colour[0]) / 65280.0f));
}

std::uint32_t PackDeviceSample(int family, const std::uint16_t c[4]) {
  const auto hi = [&](int k) { return std::uint32_t(c[k] >> 8); };
  if (family == FAMILY_RGB) return hi(0) | hi(1) << 8 | hi(2) << 16;
  if (family == FAMILY_CMYK) return hi(0) << 24 | hi(1) << 16 | hi(2) << 8 | hi(3);
  return hi(0);
}

}  // namespace ras

#pragma once
// Shadings described twice: as a PDF shading dictionary (for the reference
// renderers) and as the rasterizer's description with colour functions
// written out in C++ (what the renderer would wire from the PDF objects).

#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "quelmir/pixfmt/qlm_pixel_formats.h"
#include "quelmir/shading/qlm_shading.h"

namespace shading_test {

inline int Components(int family) {
  return family == ras::FAMILY_GRAY ? 1 : family == ras::FAMILY_RGB ? 3 : 4;
}

inline const char* SpaceName(int family) {
  return family == ras::FAMILY_GRAY ? "/DeviceGray" : family == ras::FAMILY_RGB ? "/DeviceRGB"
                                                                               : "/DeviceCMYK";
}

// Colour components 0..1 to a packed device colour of the family.
inline std::uint32_t Pack(int family, const float* v) {
  const auto byte = [](float f) {
    const float c = std::fmin(std::fmax(f, 0.0f), 1.0f);
    return std::uint32_t(c * 255.0f + 0.5f);
  };
  if (family == ras::FAMILY_RGB) return byte(v[0]) | byte(v[1]) << 8 | byte(v[2]) << 16;
  if (family == ras::FAMILY_CMYK)
    return byte(v[0]) << 24 | byte(v[1]) << 16 | byte(v[2]) << 8 | byte(v[3]);
  return byte(v[0]);
}

// The two end colours of the exponential functions of the tests.
inline std::vector<float> StartColour(int family) {
  if (family == ras::FAMILY_RGB) return {1, 0.1f, 0};
  if (family == ras::FAMILY_CMYK) return {0, 0.8f, 0.2f, 0};
  return {0.1f};
}
inline std::vector<float> EndColour(int family) {
  if (family == ras::FAMILY_RGB) return {0, 0.3f, 1};
  if (family == ras::FAMILY_CMYK) return {0.9f, 0.1f, 0, 0.2f};
  return {0.9f};
}

inline std::string PdfArray(const std::vector<float>& v) {
  std::ostringstream s;
  s << "[";
  for (float f : v) s << f << " ";
  s << "]";
  return s.str();
}

// /FunctionType 2 from the start to the end colour, and the same in C++.
inline std::string ExponentialPdf(int family) {
  return "<< /FunctionType 2 /Domain [0 1] /N 1 /C0 " + PdfArray(StartColour(family)) + " /C1 " +
         PdfArray(EndColour(family)) + " >>";
}

inline std::unique_ptr<ras::CShadingColors> ExponentialColors(int family) {
  const std::vector<float> c0 = StartColour(family), c1 = EndColour(family);
  ras::CShadingColors::TFunction f = [c0, c1](const float* in, int, float* out) {
    const float t = std::fmin(std::fmax(in[0], 0.0f), 1.0f);
    for (std::size_t k = 0; k < c0.size(); ++k) out[k] = c0[k] + t * (c1[k] - c0[k]);
  };
  return std::make_unique<ras::CShadingColors>(
      family, std::vector<ras::CShadingColors::TFunction>{f}, Components(family),
      [family](const float* v) { return Pack(family, v); });
}

// No functions: colour components are in the stream.
inline std::unique_ptr<ras::CShadingColors> DirectColors(int family) {
  return std::make_unique<ras::CShadingColors>(family, std::vector<ras::CShadingColors::TFunction>{},
                                               Components(family),
                                               [family](const float* v) { return Pack(family, v); });
}

// What a mesh stream's dictionary says about its data.
struct TMeshStreamParams {
  int bits_per_coordinate = 0;
  int bits_per_component = 0;
  int bits_per_flag = 0;
  int vertices_per_row = 0;
  int components = 0;
  std::vector<float> decode;
};

// Bit-packed mesh data: values appended most significant bit first.
class BitWriter {
 public:
  void Put(std::uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      m_Byte = std::uint8_t(m_Byte << 1 | ((value >> i) & 1u));
      if (++m_Count == 8) Flush();
    }
  }
  void Align() {
    while (m_Count) Put(0, 1);
  }
  std::string Data() {
    Align();
    return m_Data;
  }

 private:
  void Flush() {
    m_Data += char(m_Byte);
    m_Byte = 0;
    m_Count = 0;
  }
  std::string m_Data;
  std::uint8_t m_Byte = 0;
  int m_Count = 0;
};

}  // namespace shading_test

/*
 * Answers the colour conversions of the document's interface by passing component values to the
 * wrapped space and splitting the packed result into bytes. Byte input is first scaled to
 * component values and then takes the float path, so both kinds of input give the same colours.
 */
#include "tarvoni/render/imported_mesh_space.h"

#include <algorithm>

namespace Tarvoni {

namespace {

// The first component sits in the lowest byte: 0x332211 gives 0x11, 0x22, 0x33.
void UnpackRGB(std::uint32_t p, std::uint8_t* d) {
  d[0] = std::uint8_t(p), d[1] = std::uint8_t(p >> 8), d[2] = std::uint8_t(p >> 16);
}
// The order is the reverse of RGB, with the first component in the highest byte: 0x11223344 gives
// 0x11, 0x22, 0x33, 0x44.
void UnpackCMYK(std::uint32_t p, std::uint8_t* d) {
  d[0] = std::uint8_t(p >> 24), d[1] = std::uint8_t(p >> 16), d[2] = std::uint8_t(p >> 8), d[3] = std::uint8_t(p);
}

} // namespace

CImportedMeshSpace::CImportedMeshSpace(const CImportedColorSpace& space) noexcept
    : IPDFColorSpace(space.Kind(), nullptr), m_Space(space) {}

// For a range of -100 to 100, byte 255 gives 100 and byte 51 gives -60. The count is capped
// because callers pass arrays of kMaxColorComps values.
void CImportedMeshSpace::FromBytes(const std::uint8_t* source, float* values) const {
  const std::int32_t n = std::min<std::int32_t>(m_Space.Components(), kMaxColorComps);
  for (std::int32_t i = 0; i < n; ++i) {
    float low = 0, high = 1;
    m_Space.DefaultDecode(i, low, high);
    values[i] = low + (high - low) * float(source[i]) / 255.0f;
  }
}

std::int32_t CImportedMeshSpace::ConvertToCMYKF(const float* source, std::uint8_t* dest) {
  UnpackCMYK(m_Space.ToDeviceBySpace(source, kFamilyCMYK), dest);
  return 0;
}
std::int32_t CImportedMeshSpace::ConvertToRGBF(const float* source, std::uint8_t* dest) {
  UnpackRGB(m_Space.ToDeviceBySpace(source, kFamilyRGB), dest);
  return 0;
}
std::int32_t CImportedMeshSpace::ConvertToGrayF(const float* source, std::uint8_t* dest) {
  dest[0] = std::uint8_t(m_Space.ToDeviceBySpace(source, kFamilyGray));
  return 0;
}
std::int32_t CImportedMeshSpace::ConvertToCMYK(const std::uint8_t* source, std::uint8_t* dest) {
  float v[kMaxColorComps] = {};
  FromBytes(source, v);
  return ConvertToCMYKF(v, dest);
}
std::int32_t CImportedMeshSpace::ConvertToRGB(const std::uint8_t* source, std::uint8_t* dest) {
  float v[kMaxColorComps] = {};
  FromBytes(source, v);
  return ConvertToRGBF(v, dest);
}
std::int32_t CImportedMeshSpace::ConvertToGray(const std::uint8_t* source, std::uint8_t* dest) {
  float v[kMaxColorComps] = {};
  FromBytes(source, v);
  return ConvertToGrayF(v, dest);
}

// Offers no direct conversion routine and clears the table pointer, so a caller does not read a
// stale one.
void* CImportedMeshSpace::GetConversion(std::int32_t, std::int32_t, const std::uint8_t** table) {
  if (table) *table = nullptr;
  return nullptr;
}

std::int32_t CImportedMeshSpace::PrepareConversion(std::int32_t intent, std::int32_t target) {
  m_Intent = intent;
  m_Target = target;
  return 0;
}

} // namespace Tarvoni

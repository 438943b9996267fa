// The sampled tint transform of a new separation: 256 eight-bit samples
// that ramp from no ink (tint 0) to the alternate colour (tint 1).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "foundation/drv_exception.h"
#include "tarvoni/colour/pdf_colorspace_cie.h"
#include "tarvoni/colour/pdf_function.h"
#include "tarvoni/document/engine_errors.h"

namespace Tarvoni {

namespace {
using Tarvoni::EngineErr::kOutOfMemory;

// Linear RGB (D50-adapted sRGB primaries) to XYZ relative to the white
// point; every row sums to 1, so white gives X = Y = Z = 1.
constexpr double kRGBToXYZ[3][3] = {
    {0.5030365916467675, 0.3618454493183193, 0.1351179590349131},
    {0.25009561257582624, 0.6977914447189034, 0.05211294270527019},
    {0.02755245706484793, 0.14093580374524034, 0.8315117391899115}};

// The ramp of one additive channel: white at tint 0, c at tint 1.
std::uint8_t Lighten(std::uint32_t c, std::uint32_t s) {
  return static_cast<std::uint8_t>(c + (255 - c) * (255 - s) / 255);
}
// The ramp of one ink: none at tint 0, c at tint 1.
std::uint8_t Ink(std::uint32_t c, std::uint32_t s) { return static_cast<std::uint8_t>(c - c * (255 - s) / 255); }

float Linearise(float v) {
  if (1.2f * v < 0.055f) return v / 12.92f;
  return static_cast<float>(std::pow((static_cast<double>(v) + 0.055) / 1.055, 2.2));
}
// The cube root as a power: std::cbrt rounds differently and would turn
// white (X = Y = Z = 1 up to the last bit) into b byte 126 instead of 127.
double LabF(double t) { return t > 0.008856452 ? std::pow(t, 1.0 / 3.0) : (t / 0.042806186 + 0.41379312) / 3.0; }
// Truncated toward zero to 16 bits; the low byte is stored.
std::uint8_t LowByte(double v) {
  if (!(v > -32768.0)) v = -32768.0;
  if (v > 32767.0) v = 32767.0;
  return static_cast<std::uint8_t>(static_cast<std::int16_t>(v) & 0xFF);
}
// The 8-bit RGB colour a Lab alternate colour ramps from: converted by a Lab
// space with the D50 white point and the range of the tint transform, without
// colour management.
void LabAlternateToRGB(float l, float a, float b, std::uint8_t* rgb) {
  CLabColorSpace lab(nullptr);
  lab.WhitePoint[0] = 0.9642f;
  lab.WhitePoint[1] = 1.0f;
  lab.WhitePoint[2] = 0.82491f;
  const float range[4] = {-128.0f, 127.0f, -128.0f, 127.0f};
  std::copy(range, range + 4, lab.Range);
  lab.SetFlags(CBaseCIEColorSpace::kRangeSet);
  lab.PrepareConversion(riRelativeColorimetric, 0);
  const float value[3] = {l, a, b};
  lab.ConvertToRGBF(value, rgb);
}
} // namespace

void ConvertRGBToLab8(std::uint8_t r8, std::uint8_t g8, std::uint8_t b8, std::uint8_t* lab) {
  const double r = Linearise(r8 / 255.0f), g = Linearise(g8 / 255.0f), b = Linearise(b8 / 255.0f);
  const double x = kRGBToXYZ[0][0] * r + kRGBToXYZ[0][1] * g + kRGBToXYZ[0][2] * b;
  const double y = kRGBToXYZ[1][0] * r + kRGBToXYZ[1][1] * g + kRGBToXYZ[1][2] * b;
  const double z = kRGBToXYZ[2][0] * r + kRGBToXYZ[2][1] * g + kRGBToXYZ[2][2] * b;
  const double fx = LabF(x), fy = LabF(y), fz = LabF(z);
  lab[0] = LowByte((116.0 * fy - 16.0) * 255.0 / 100.0);
  lab[1] = LowByte(500.0 * (fx - fy) + 127.0);
  lab[2] = LowByte(200.0 * (fy - fz) + 127.0);
}

std::int32_t CSampledFunction::BuildTintTransform(std::uint32_t altColor, std::int32_t numComps, bool altIsLab) {
  // The function may already serve as a tint transform: what was prepared
  // from the old samples goes, so the next use reads the new ones.
  ResetPrepared();
  Close();
  try {
    m_Domain.assign({0.0f, 1.0f});
    std::vector<float>& range = ResetRange();
    if (altIsLab) {
      range.assign({0.0f, 100.0f, -128.0f, 127.0f, -128.0f, 127.0f});
    } else {
      for (std::int32_t i = 0; i < numComps; ++i) {
        range.push_back(0.0f);
        range.push_back(1.0f);
      }
    }
    Size.assign(1, 256u);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  BitsPerSample = 8;
  if (numComps > 0) SetGrowBy(256u * static_cast<std::uint32_t>(numComps));
  std::uint8_t sample[4];
  auto at = [altColor](int shift) { return (altColor >> shift) & 0xFFu; };
  if (numComps == 3 && altIsLab) {
    const float l = static_cast<float>(std::min(at(0), 100u));
    const float a = static_cast<float>(static_cast<std::int8_t>(at(8)));
    const float b = static_cast<float>(static_cast<std::int8_t>(at(16)));
    std::uint8_t rgb[3];
    LabAlternateToRGB(l, a, b, rgb);
    for (std::uint32_t s = 0; s < 256; ++s) {
      ConvertRGBToLab8(Lighten(rgb[0], s), Lighten(rgb[1], s), Lighten(rgb[2], s), sample);
      Write(sample, 3);
    }
  } else if (numComps == 1 || numComps == 3) {
    for (std::uint32_t s = 0; s < 256; ++s) {
      for (std::int32_t c = 0; c < numComps; ++c) sample[c] = Lighten(at(8 * c), s);
      Write(sample, static_cast<std::uint32_t>(numComps));
    }
  } else if (numComps == 4) {
    for (std::uint32_t s = 0; s < 256; ++s) {
      sample[0] = Ink(at(24), s);
      sample[1] = Ink(at(16), s);
      sample[2] = Ink(at(8), s);
      sample[3] = Ink(at(0), s);
      Write(sample, 4);
    }
  }
  return GetError();
}

} // namespace Tarvoni

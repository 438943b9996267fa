/*
 * Holds the arithmetic behind colour values: unpacking 32-bit colours into float components,
 * converting these to RGB, CMYK or gray, comparing them and writing them as PDF operators. Kind
 * and component count have to be right first, through InitDevice, InitFromColorSpace or SetPacked,
 * because the other setters write components without changing either. Conversions go through the
 * attached colour space when there is one and otherwise through the plain formulas here. ToPacked
 * and ToDevice use two float-to-byte helpers, one that limits its result and one that wraps, so
 * exchanging them changes the output for components outside 0..1.
 */
#include "tarvoni/colour/pdf_color_value.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "foundation/drv_format.h"
#include "tarvoni/colour/pdf_color_reset.h"
#include "tarvoni/colour/pdf_colorspace.h"

namespace Tarvoni {

namespace {

float ByteOf(std::uint32_t packed, int shift) noexcept { return static_cast<float>((packed >> shift) & 0xFFu) / 255.0f; }
// Keeps the low 8 bits after the shift and reads them as two's complement, so 0x7F gives 127, 0x80
// gives -128 and 0xFF gives -1.
float SignedByteOf(std::uint32_t packed, int shift) noexcept {
  return static_cast<float>(static_cast<std::int8_t>(static_cast<std::uint8_t>(packed >> shift)));
}
// Limits before dividing, so a packed value above 255 gives 1.0 instead of losing its high bits as
// ByteOf would.
float GrayOf(std::uint32_t packed) noexcept { return static_cast<float>(std::min<std::uint32_t>(packed, 255u)) / 255.0f; }

// Half away from zero, then taken modulo 256 as the packed RGB form does.
std::uint32_t RoundedByte(float x) noexcept {
  // The mask makes values outside 0..1 wrap: 1.2 gives 306, which becomes 50. The signed 64-bit
  // step keeps a negative result defined on its way to unsigned.
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(std::lround(static_cast<double>(x) * 255.0))) & 0xFFu;
}
std::uint32_t TruncByte(float x) noexcept { return ColorByte(x); }

void SetRGB(float* c, std::uint32_t p) noexcept {
  c[0] = ByteOf(p, 0);
  c[1] = ByteOf(p, 8);
  c[2] = ByteOf(p, 16);
}
// The byte order is the reverse of SetRGB: the first component, cyan, sits in the high byte and
// black in the low one.
void SetCMYK(float* c, std::uint32_t p) noexcept {
  c[0] = ByteOf(p, 24);
  c[1] = ByteOf(p, 16);
  c[2] = ByteOf(p, 8);
  c[3] = ByteOf(p, 0);
}
// Lab components stay in their own units and are not divided by 255. Lightness is cut at 100, so a
// low byte of 200 gives 100.
void SetLab(float* c, std::uint32_t p) noexcept {
  c[0] = static_cast<float>(std::min<std::uint32_t>(p & 0xFFu, 100u));
  c[1] = SignedByteOf(p, 8);
  c[2] = SignedByteOf(p, 16);
}

// Nothing is masked here, so each argument must already be 0..255; a larger one would spill into
// its neighbour's bits.
std::uint32_t PackCMYK(std::uint32_t c, std::uint32_t m, std::uint32_t y, std::uint32_t k) noexcept {
  return c << 24 | m << 16 | y << 8 | k;
}

// Works on bytes with a tolerance at both ends: up to 4 counts as 0 and above 250 as full. So (3,
// 0, 4) is black (0), (252, 251, 255) white (1), (128, 128, 128) neutral (2) and (10, 10, 12)
// chromatic (4).
std::int32_t ClassifyRGB(std::int32_t r, std::int32_t g, std::int32_t b) noexcept {
  if (r == g && g == b) return r <= 4 ? 0 : r > 250 ? 1 : 2;
  if (r > 250 && g > 250 && b > 250) return 1;
  return (r > 4 || g > 4 || b > 4) ? 4 : 0;
}
// The same tolerances for ink, where no ink is white. Equal C, M and Y leave the tone to K, so (0,
// 0, 0, 128) is neutral (2), while (200, 0, 0, 0) is chromatic (4). K above 250 is black whatever
// the other inks are.
std::int32_t ClassifyCMYK(std::int32_t c, std::int32_t m, std::int32_t y, std::int32_t k) noexcept {
  if (c == m && m == y) {
    if (k > 250) return 0;
    if (k <= 4 && c <= 4) return 1;
    return c > 250 ? 0 : 2;
  }
  if ((c > 250 && m > 250 && y > 250) || k > 250) return 0;
  return (c > 4 || m > 4 || y > 4 || k > 4) ? 4 : 1;
}
std::int32_t ClassifyGray(std::int32_t g) noexcept { return g <= 4 ? 0 : g > 250 ? 1 : 3; }

// One call has at most 127 characters to format into, which is why component lists of variable
// length are written one number per call. Float arguments reach the variadic list as doubles.
void AppendFormat(std::string& out, const char* format, ...) {
  char buffer[128];
  va_list args;
  va_start(args, format);
  const std::int32_t n = DOCDRV::FormatStrV(buffer, buffer + sizeof(buffer) - 1, format, args);
  va_end(args);
  out.append(buffer, static_cast<std::size_t>(n));
}

// Writes operands and operator only. The sc and scn forms depend on the colour space current in
// the content stream, so that space must have been selected before. Upper-case operators are the
// stroke forms.
void WriteOperator(const TColorValue& c, std::string& out, bool noGrayShortcut, bool stroke) {
  const double c0 = c.Comps[0], c1 = c.Comps[1], c2 = c.Comps[2], c3 = c.Comps[3];
  switch (c.Kind) {
    case esDeviceRGB:
      // The comparison is exact, so 0.999 still goes out as rg. In PDF the g operator also
      // switches the current space to DeviceGray; noGrayShortcut keeps such a colour in DeviceRGB.
      if (!noGrayShortcut && c.Comps[0] == 0.0f && c.Comps[1] == 0.0f && c.Comps[2] == 0.0f) {
        out += stroke ? "0 G\n" : "0 g\n";
      } else if (!noGrayShortcut && c.Comps[0] == 1.0f && c.Comps[1] == 1.0f && c.Comps[2] == 1.0f) {
        out += stroke ? "1 G\n" : "1 g\n";
      } else {
        AppendFormat(out, stroke ? "%f %f %f RG\n" : "%f %f %f rg\n", c0, c1, c2);
      }
      break;
    case esDeviceCMYK:
      AppendFormat(out, stroke ? "%f %f %f %f K\n" : "%f %f %f %f k\n", c0, c1, c2, c3);
      break;
    case esDeviceGray:
      AppendFormat(out, stroke ? "%f G\n" : "%f g\n", c0);
      break;
    case esCalGray:
      AppendFormat(out, stroke ? "%f SC\n" : "%f sc\n", c0);
      break;
    case esCalRGB:
    case esLab:
      AppendFormat(out, stroke ? "%f %f %f SC\n" : "%f %f %f sc\n", c0, c1, c2);
      break;
    case esICCBased:
    case esDeviceN:
    case esNChannel:
      // The number of operands varies with the space, so each is appended separately and the
      // operator follows once.
      for (std::int32_t i = 0; i < c.NumComps && i < kMaxColorComps; ++i)
        AppendFormat(out, "%f ", static_cast<double>(c.Comps[i]));
      out += stroke ? "SCN\n" : "scn\n";
      break;
    case esIndexed:
      // An index is kept as index / 255 like any other component, so scaling back restores it: 7
      // is stored as 7/255 and written as 7.
      AppendFormat(out, stroke ? "%d SC\n" : "%d sc\n", static_cast<std::int32_t>(ColorByte(c.Comps[0])));
      break;
    case esSeparation:
      AppendFormat(out, stroke ? "%f SCN\n" : "%f scn\n", c0);
      break;
    // Pattern colours end here and append nothing, since the value holds no pattern name to write
    // as an operand.
    default:
      break;
  }
}

} // namespace

std::uint8_t ColorByte(float x) noexcept {
  const double v = static_cast<double>(x) * 255.0 + 0.5;
  if (!(v > 0.0)) return 0;  // NaN as well
  // Both limits are tested before the cast because converting an out-of-range double to an integer
  // is undefined. Halves go up: 0.5 gives 127.5 + 0.5 = 128.
  if (v >= 255.0) return 255;
  return static_cast<std::uint8_t>(v);
}

void TColorValue::InitDevice(std::int32_t kind) noexcept {
  Kind = kind;
  ColorSpace = nullptr;
  std::fill(Comps, Comps + kMaxColorComps, 0.0f);
  if (kind == esDeviceRGB) {
    NumComps = 3;
  } else if (kind == esDeviceCMYK) {
    NumComps = 4;
    // In CMYK all zeros would be white paper, so black needs K set after the general clearing.
    Comps[3] = 1.0f;
  } else {
    NumComps = 1;
  }
}

void TColorValue::InitFromColorSpace(IPDFColorSpace* space) noexcept {
  ColorSpace = space;
  Kind = space ? space->Kind() : esDeviceRGB;
  // A pattern space without an underlying space has no components.
  NumComps = space ? std::max(0, std::min(space->GetNumComponents(), kMaxColorComps)) : 3;
  // Has to come after Kind is set, because the reset picks 1 or 0 from it. For CMYK this gives all
  // four inks full, not the K-only black of InitDevice.
  ResetColorComponents(*this);
}

void ResetColorComponents(TColorValue& value) noexcept {
  const std::int32_t k = value.Kind;
  const bool ink = k == esDeviceCMYK || k == esSeparation || k == esDeviceN || k == esNChannel;
  // All 32 slots are filled, not just NumComps, so no old value remains if the count grows later.
  std::fill(value.Comps, value.Comps + kMaxColorComps, ink ? 1.0f : 0.0f);
}

void TColorValue::SetPacked(std::int32_t kind, std::uint32_t packed) noexcept {
  ColorSpace = nullptr;
  Kind = kind;
  if (kind == esDeviceCMYK) {
    SetCMYK(Comps, packed);
    NumComps = 4;
  } else if (kind == esDeviceGray) {
    // No upper limit applies here, unlike SetPackedByCount: 510 is stored as 2.0.
    Comps[0] = static_cast<float>(packed) / 255.0f;
    NumComps = 1;
  } else {
    SetRGB(Comps, packed);
    NumComps = 3;
  }
}

// Ignores Kind altogether. With two components 0x80FF0000 gives 128/255 and 1.0; a count of 0 or
// above 4 leaves the components as they were.
void TColorValue::SetPackedByCount(std::uint32_t v) noexcept {
  auto byte = [v](int shift) { return static_cast<float>((v >> shift) & 0xFF) / 255.0f; };
  switch (NumComps) {
    case 1: Comps[0] = static_cast<float>(v > 255 ? 255 : v) / 255.0f; break;
    case 2:
      Comps[0] = byte(24);
      Comps[1] = byte(16);
      break;
    case 3:
      Comps[0] = byte(0);
      Comps[1] = byte(8);
      Comps[2] = byte(16);
      break;
    case 4:
      Comps[0] = byte(24);
      Comps[1] = byte(16);
      Comps[2] = byte(8);
      Comps[3] = byte(0);
      break;
    default: break;
  }
}

// Kind, NumComps and ColorSpace are read but not changed, so they must describe the target space
// before the call. A pattern colour stays as it is.
void TColorValue::SetPackedForSpace(std::uint32_t packed) noexcept {
  switch (Kind) {
    case esDeviceRGB:
    case esCalRGB:
      SetRGB(Comps, packed);
      break;
    case esDeviceCMYK:
      SetCMYK(Comps, packed);
      break;
    case esDeviceGray:
    case esCalGray:
    case esIndexed:
    case esSeparation:
      Comps[0] = GrayOf(packed);
      break;
    case esLab:
      SetLab(Comps, packed);
      break;
    case esICCBased:
      if (NumComps == 3) {
        // With a Lab alternate the second and third bytes are signed a and b values; read as RGB,
        // a negative a such as 0xFF would turn into 1.0 instead of -1.
        if (ColorSpace && ColorSpace->GetAlternateType() == esLab) SetLab(Comps, packed);
        else SetRGB(Comps, packed);
      } else if (NumComps == 4) {
        SetCMYK(Comps, packed);
      } else if (NumComps == 1) {
        Comps[0] = GrayOf(packed);
      }
      break;
    case esDeviceN:
    case esNChannel:
      if (NumComps == 4) {
        SetCMYK(Comps, packed);
      } else if (NumComps >= 1 && NumComps <= 3) {
        // One to three colorants are taken from the high byte downwards, as for CMYK: three of
        // them come from bits 24, 16 and 8, not from the RGB layout.
        for (std::int32_t i = 0; i < NumComps; ++i) Comps[i] = ByteOf(packed, 24 - 8 * i);
      }
      break;
    default:
      break;
  }
}

void TColorValue::SetFromBytes(const std::uint8_t* bytes) noexcept {
  for (std::int32_t i = 0; i < NumComps && i < kMaxColorComps; ++i) Comps[i] = static_cast<float>(bytes[i]) / 255.0f;
}

// Copies as many floats as the space has components, so NumComps must not be negative and source
// must hold that many without overlapping Comps.
void TColorValue::SetComponents(const float* source) noexcept {
  std::memcpy(Comps, source, sizeof(float) * static_cast<std::size_t>(std::min(NumComps, kMaxColorComps)));
}

// NumComps stays unchanged even when n differs from it. The limit protects the fixed array of 32.
void TColorValue::SetComponentsN(const float* source, std::int32_t n) noexcept {
  n = std::max(0, std::min(n, kMaxColorComps));
  std::memcpy(Comps, source, sizeof(float) * static_cast<std::size_t>(n));
}

std::int32_t TColorValue::SetFromDoubles(const double* values, std::int32_t n) noexcept {
  n = std::max(0, std::min(n, kMaxColorComps));
  for (std::int32_t i = 0; i < n; ++i) Comps[i] = static_cast<float>(values[i]);
  return n;
}

void TColorValue::SetFromDoublesClamped(const double* values) noexcept {
  if (Kind == esLab) {
    for (int i = 0; i < 3; ++i) Comps[i] = static_cast<float>(values[i]);
    return;
  }
  // The order of the min and max arguments decides what a NaN becomes: the inner min returns 1.0
  // for it, so it is stored as 1.
  for (std::int32_t i = 0; i < NumComps && i < kMaxColorComps; ++i)
    Comps[i] = static_cast<float>(std::max(0.0, std::min(1.0, values[i])));
}

bool TColorValue::UpdateComponents(const float* values, std::int32_t n) noexcept {
  n = std::max(0, std::min(n, kMaxColorComps));
  bool changed = false;
  for (std::int32_t i = 0; i < n; ++i) {
    // The negated equality makes a NaN count as changed each time, even over a stored NaN.
    // Negative zero equals zero and is not copied.
    if (!(Comps[i] == values[i])) {
      Comps[i] = values[i];
      changed = true;
    }
  }
  return changed;
}

// Black depends on the kind: K alone for CMYK, a full tint for Separation.
void TColorValue::SetBlack() noexcept {
  if (Kind == esDeviceCMYK) {
    Comps[0] = Comps[1] = Comps[2] = 0.0f;
    Comps[3] = 1.0f;
  } else if (Kind == esSeparation) {
    Comps[0] = 1.0f;
  } else {
    std::fill(Comps, Comps + std::min(NumComps, kMaxColorComps), 0.0f);
  }
}

// The caller's array needs room for NumComps floats, 32 at most; entries beyond the returned count
// are not touched.
std::int32_t TColorValue::GetComponents(float* out) const noexcept {
  const std::int32_t n = std::max(0, std::min(NumComps, kMaxColorComps));
  std::memcpy(out, Comps, sizeof(float) * static_cast<std::size_t>(n));
  return n;
}

bool TColorValue::Equals(const float* a, const float* b, std::int32_t n) noexcept {
  for (std::int32_t i = n - 1; i >= 0; --i)
    if (!(a[i] == b[i])) return false;
  return true;
}

std::int32_t TColorValue::GetDeviceFamily() const noexcept {
  switch (Kind) {
    case esDeviceRGB:
    case esCalRGB:
      return kFamilyRGB;
    case esDeviceCMYK:
      return kFamilyCMYK;
    case esDeviceGray:
    case esCalGray:
      return kFamilyGray;
    case esPattern:
      // A pattern is judged by its component count alone: 3 means RGB, 4 CMYK, and everything
      // else, including an uncoloured count of 0, gray.
      return NumComps == 3 ? kFamilyRGB : NumComps == 4 ? kFamilyCMYK : kFamilyGray;
    default: {
      const std::int32_t n = ColorSpace ? ColorSpace->GetNumDeviceComponents() : 0;
      return n == 3 ? kFamilyRGB : n == 4 ? kFamilyCMYK : kFamilyGray;
    }
  }
}

bool TColorValue::IsCMYKOrGray() const noexcept {
  switch (Kind) {
    case esDeviceRGB:
    case esPattern:
      return false;
    case esDeviceCMYK:
    case esDeviceGray:
      return true;
    default: {
      // Without a space the type is -1, which matches no kind, so the answer is false.
      const std::int32_t type = ColorSpace ? ColorSpace->GetColorSpaceType() : -1;
      return type == esDeviceCMYK || type == esDeviceGray;
    }
  }
}

bool TColorValue::IsSpotOrPattern() const noexcept {
  auto spot = [](std::int32_t k) { return k == esPattern || k == esSeparation || k == esDeviceN || k == esNChannel; };
  if (spot(Kind)) return true;
  if (Kind == esIndexed && ColorSpace) {
    // An indexed colour counts as spot when its base space does; only this one level is followed.
    const IPDFColorSpace* base = ColorSpace->GetAlternate();
    return base && spot(base->Kind());
  }
  return false;
}

std::uint32_t TColorValue::ToPacked() const noexcept {
  if (NumComps == 3) return PackRGB(RoundedByte(Comps[0]), RoundedByte(Comps[1]), RoundedByte(Comps[2]));
  if (NumComps == 4) return PackCMYK(TruncByte(Comps[0]), TruncByte(Comps[1]), TruncByte(Comps[2]), TruncByte(Comps[3]));
  return TruncByte(Comps[0]);
}

// With a space attached, the bytes come from the space's converters and Comps is passed in the
// space's own units. Nothing is prepared here, so any preparation of the space has to happen
// before the call.
std::uint32_t TColorValue::ToDevice(std::int32_t family) const noexcept {
  IPDFColorSpace* space = ColorSpace;
  // A pattern colour is converted by its underlying space. Without one it falls through to the
  // last lines, which treat the first component as gray.
  if (Kind == esPattern) space = ColorSpace ? ColorSpace->GetAlternate() : nullptr;
  if (space) {
    std::uint8_t d[4] = {};
    if (family == kFamilyCMYK) {
      space->ConvertToCMYKF(Comps, d);
      return PackCMYK(d[0], d[1], d[2], d[3]);
    }
    if (family == kFamilyRGB) {
      space->ConvertToRGBF(Comps, d);
      return PackRGB(d[0], d[1], d[2]);
    }
    space->ConvertToGrayF(Comps, d);
    return d[0];
  }
  if (Kind == esDeviceRGB) {
    if (family == kFamilyRGB) return PackRGB(RoundedByte(Comps[0]), RoundedByte(Comps[1]), RoundedByte(Comps[2]));
    if (family == kFamilyCMYK) {
      const std::int32_t c = 255 - TruncByte(Comps[0]), m = 255 - TruncByte(Comps[1]), y = 255 - TruncByte(Comps[2]);
      // The gray part common to all three inks moves into K: RGB (0.2, 0.4, 0.6) gives bytes 51,
      // 102, 153, inverse 204, 153, 102, so K is 102 and the result (102, 51, 0, 102).
      const std::int32_t k = std::min(c, std::min(m, y));
      return PackCMYK(static_cast<std::uint32_t>(c - k), static_cast<std::uint32_t>(m - k),
                      static_cast<std::uint32_t>(y - k), static_cast<std::uint32_t>(k));
    }
    return ColorByte(static_cast<float>(0.3 * Comps[0] + 0.59 * Comps[1] + 0.11 * Comps[2]));
  }
  if (Kind == esDeviceCMYK) {
    const float c = Comps[0], m = Comps[1], y = Comps[2], k = Comps[3];
    if (family == kFamilyCMYK) return PackCMYK(TruncByte(c), TruncByte(m), TruncByte(y), TruncByte(k));
    // Ink and K add up and are cut at full cover: 0.25 + 0.25 gives 1 - 0.5, hence 128, while 0.75
    // + 0.5 gives 0.
    auto channel = [k](float ink) { return ink + k > 1.0f ? 0u : static_cast<std::uint32_t>(ColorByte(1.0f - (ink + k))); };
    if (family == kFamilyRGB) return PackRGB(channel(c), channel(m), channel(y));
    const double sum = 0.3 * c + 0.59 * m + 0.11 * y + k;
    return sum > 1.0 ? 0u : ColorByte(static_cast<float>(1.0 - sum));
  }
  const std::uint32_t d = ColorByte(Comps[0]);
  if (family == kFamilyRGB) return PackRGB(d, d, d);
  // The inverted gray lands in the low byte, which is K in the packed CMYK layout; the other inks
  // stay 0.
  if (family == kFamilyCMYK) return 255 - d;
  return d;
}

std::int32_t TColorValue::ToDeviceComponents(std::int32_t family, float* out) const noexcept {
  IPDFColorSpace* space = ColorSpace;
  if (Kind == esPattern) {
    space = ColorSpace ? ColorSpace->GetAlternate() : nullptr;
    // Unlike ToDevice, a pattern without an underlying space gives no result here, and out is left
    // untouched.
    if (!space) return 0;
  }
  if (space) {
    std::uint8_t d[4] = {};
    std::int32_t n = 1;
    if (family == kFamilyCMYK) n = space->ConvertToCMYKF(Comps, d);
    else if (family == kFamilyRGB) n = space->ConvertToRGBF(Comps, d);
    else n = space->ConvertToGrayF(Comps, d);
    // The converter's count is held to 0..4 so that the loop cannot read past d. The caller's
    // array must have room for the family's components.
    n = std::max(0, std::min(n, 4));
    for (std::int32_t i = 0; i < n; ++i) out[i] = d[i] / 255.0f;
    return n;
  }
  const float* c = Comps;
  switch (Kind) {
    case esDeviceCMYK:
      if (family == kFamilyRGB) {
        for (int i = 0; i < 3; ++i) out[i] = 1.0f - std::min(1.0f, c[i] + c[3]);
        return 3;
      }
      if (family == kFamilyCMYK) {
        std::memcpy(out, c, 4 * sizeof(float));
        return 4;
      }
      out[0] = 1.0f - std::min(1.0f, static_cast<float>(0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2] + c[3]));
      return 1;
    case esDeviceGray:
      if (family == kFamilyRGB) {
        out[0] = out[1] = out[2] = c[0];
        return 3;
      }
      if (family == kFamilyCMYK) {
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = 1.0f - c[0];
        return 4;
      }
      out[0] = c[0];
      return 1;
    case esDeviceRGB:
      if (family == kFamilyRGB) {
        std::memcpy(out, c, 3 * sizeof(float));
        return 3;
      }
      if (family == kFamilyCMYK) {
        const float cc = 1.0f - c[0], m = 1.0f - c[1], y = 1.0f - c[2];
        const float k = std::min(cc, std::min(m, y));
        out[0] = cc - k;
        out[1] = m - k;
        out[2] = y - k;
        out[3] = k;
        return 4;
      }
      out[0] = static_cast<float>(0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]);
      return 1;
    default:
      // CalGray, CalRGB, Lab and the other kinds cannot be converted without their space.
      return 0;
  }
}

std::int32_t TColorValue::ClassifyTone() const noexcept {
  std::int32_t kind = Kind;
  if (kind == esPattern) kind = NumComps == 3 ? esDeviceRGB : NumComps == 4 ? esDeviceCMYK : esDeviceGray;
  // Limits to 0..255, unlike RoundedByte: a slightly too large 1.01 must count as 255 here and not
  // wrap round to 2.
  auto rounded = [](float x) { return static_cast<std::int32_t>(std::min<std::int64_t>(255, std::max<std::int64_t>(0, std::lround(static_cast<double>(x) * 255.0)))); };
  auto trunc = [](float x) { return static_cast<std::int32_t>(ColorByte(x)); };
  switch (kind) {
    case esDeviceRGB:
    case esCalRGB:
      return ClassifyRGB(rounded(Comps[0]), rounded(Comps[1]), rounded(Comps[2]));
    case esDeviceCMYK:
      return ClassifyCMYK(trunc(Comps[0]), trunc(Comps[1]), trunc(Comps[2]), trunc(Comps[3]));
    case esDeviceGray:
    case esCalGray:
      return ClassifyGray(trunc(Comps[0]));
    default:
      break;
  }
  if (!ColorSpace) return ClassifyGray(trunc(Comps[0]));
  const std::int32_t family = ColorSpace->GetDeviceFamily();
  // Comes before the ConvertTo calls because it selects the intent and target they are to use. It
  // acts on the shared colour-space object, although this method is const.
  ColorSpace->PrepareConversion(riRelativeColorimetric, family);
  std::uint8_t d[4] = {};
  if (family == kFamilyRGB) {
    ColorSpace->ConvertToRGBF(Comps, d);
    return ClassifyRGB(d[0], d[1], d[2]);
  }
  if (family == kFamilyCMYK) {
    ColorSpace->ConvertToCMYKF(Comps, d);
    return ClassifyCMYK(d[0], d[1], d[2], d[3]);
  }
  ColorSpace->ConvertToGrayF(Comps, d);
  return ClassifyGray(d[0]);
}

void TColorValue::WriteFillOperator(std::string& out, bool noGrayShortcut) const {
  WriteOperator(*this, out, noGrayShortcut, false);
}

void TColorValue::WriteStrokeOperator(std::string& out, bool noGrayShortcut) const {
  WriteOperator(*this, out, noGrayShortcut, true);
}

void TColorValue::WriteArray(std::string& out, const char* key) const {
  // The first component is written whatever NumComps is, and the bracket follows the key directly.
  // The key shares the 128-byte format buffer with that number.
  AppendFormat(out, "%s[%f", key, static_cast<double>(Comps[0]));
  for (std::int32_t i = 1; i < NumComps && i < kMaxColorComps; ++i) AppendFormat(out, " %f", static_cast<double>(Comps[i]));
  out += "]";
}

// The kind test relies on the enumeration starting with the three device kinds; a new kind placed
// before esDeviceGray would skip the comparison of the spaces.
bool TColorValue::SameColor(const TColorValue& other) const noexcept {
  // Device spaces are equal by kind whatever object stands for them.
  if (Kind != other.Kind || (Kind > esDeviceGray && ColorSpace != other.ColorSpace)) return false;
  return Equals(Comps, other.Comps, std::max(0, std::min(other.NumComps, kMaxColorComps)));
}

} // namespace Tarvoni

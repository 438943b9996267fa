#pragma once

#include <cstdint>
#include <string>

namespace Tarvoni {

class IPDFColorSpace;

// Colour-space kinds.
enum TColorSpaceKind : std::int32_t {
  esDeviceRGB = 0, esDeviceCMYK, esDeviceGray, esCalGray, esCalRGB, esLab, esICCBased,
  esPattern, esIndexed, esSeparation, esDeviceN, esNChannel
};

// DeviceRGB, DeviceCMYK or DeviceGray: the kinds that are also the device
// family numbers (0 RGB, 1 CMYK, 2 gray).
constexpr bool IsDeviceColorKind(std::int32_t kind) noexcept {
  return kind == esDeviceRGB || kind == esDeviceCMYK || kind == esDeviceGray;
}

// A packed RGB colour value: red in the low byte, then green, then blue.
constexpr std::uint32_t PackRGB(std::uint32_t r, std::uint32_t g, std::uint32_t b) noexcept {
  return r | g << 8 | b << 16;
}

// Named packed RGB colours of the colour operations.
constexpr std::uint32_t PDF_AQUA = PackRGB(0, 255, 255);
constexpr std::uint32_t PDF_BLACK = PackRGB(0, 0, 0);
constexpr std::uint32_t PDF_BLUE = PackRGB(0, 0, 255);
constexpr std::uint32_t PDF_CREAM = PackRGB(255, 251, 240);
constexpr std::uint32_t PDF_DKGRAY = PackRGB(128, 128, 128);
constexpr std::uint32_t PDF_FUCHSIA = PackRGB(255, 0, 255);
constexpr std::uint32_t PDF_GRAY = PackRGB(128, 128, 128);
constexpr std::uint32_t PDF_GREEN = PackRGB(0, 128, 0);
constexpr std::uint32_t PDF_LIME = PackRGB(0, 255, 0);
constexpr std::uint32_t PDF_LTGRAY = PackRGB(192, 192, 192);
constexpr std::uint32_t PDF_MAROON = PackRGB(128, 0, 0);
constexpr std::uint32_t PDF_MEDGRAY = PackRGB(160, 160, 164);
constexpr std::uint32_t PDF_MOGREEN = PackRGB(192, 220, 192);
constexpr std::uint32_t PDF_NAVY = PackRGB(0, 0, 128);
constexpr std::uint32_t PDF_OLIVE = PackRGB(128, 128, 0);
constexpr std::uint32_t PDF_PURPLE = PackRGB(128, 0, 128);
constexpr std::uint32_t PDF_RED = PackRGB(255, 0, 0);
constexpr std::uint32_t PDF_SILVER = PackRGB(192, 192, 192);
constexpr std::uint32_t PDF_SKYBLUE = PackRGB(166, 202, 240);
constexpr std::uint32_t PDF_TEAL = PackRGB(0, 128, 128);
constexpr std::uint32_t PDF_WHITE = PackRGB(255, 255, 255);
constexpr std::uint32_t PDF_YELLOW = PackRGB(255, 255, 0);

// Short names of the device kinds.
constexpr std::int32_t kColorRGB = esDeviceRGB;
constexpr std::int32_t kColorCMYK = esDeviceCMYK;
constexpr std::int32_t kColorGray = esDeviceGray;

// Device families every colour converts to.
constexpr std::int32_t kFamilyRGB = 0;
constexpr std::int32_t kFamilyCMYK = 1;
constexpr std::int32_t kFamilyGray = 2;

constexpr std::int32_t kMaxColorComps = 32;

// Component value to byte: integer part of x * 255 + 0.5, limited to 0..255.
std::uint8_t ColorByte(float x) noexcept;

// A colour in a colour space, copied by value. It points to its colour space
// but never owns it; device colours set from packed values have none.
struct TColorValue {
  std::int32_t Kind = esDeviceRGB;
  IPDFColorSpace* ColorSpace = nullptr;
  float Comps[kMaxColorComps] = {};
  std::int32_t NumComps = 3;

  // Black in the device space of the kind (CMYK 0, 0, 0, 1); no colour space.
  void InitDevice(std::int32_t kind) noexcept;
  // Bound to the space; every component 1 for CMYK, Separation, DeviceN and
  // NChannel (full ink), 0 for the others.
  void InitFromColorSpace(IPDFColorSpace* space) noexcept;
  // Device colour from a packed value: kind 1 CMYK, kind 2 gray (the whole
  // value / 255), any other kind the RGB layout.
  void SetPacked(std::int32_t kind, std::uint32_t packed) noexcept;
  // Sets the components from a packed value in the layout of the current
  // kind: RGB R | G<<8 | B<<16, CMYK C<<24 | M<<16 | Y<<8 | K, gray 0..255,
  // Lab L | a<<8 | b<<16 with signed a and b.
  void SetPackedForSpace(std::uint32_t packed) noexcept;
  // Sets the components from a packed value by the component count only
  // (formatted-text colours): 1 gray min(v, 255) / 255, 2 the two high
  // bytes, 3 R | G<<8 | B<<16, 4 C<<24 | M<<16 | Y<<8 | K; others unchanged.
  void SetPackedByCount(std::uint32_t packed) noexcept;
  // Component i = bytes[i] / 255 for every component.
  void SetFromBytes(const std::uint8_t* bytes) noexcept;
  void SetComponents(const float* source) noexcept;
  void SetComponentsN(const float* source, std::int32_t n) noexcept;
  std::int32_t SetFromDoubles(const double* values, std::int32_t n) noexcept;
  // Lab keeps its three values; every other kind clamps to 0..1.
  void SetFromDoublesClamped(const double* values) noexcept;
  // Copies the values that differ; true when any did (NaN always differs).
  bool UpdateComponents(const float* values, std::int32_t n) noexcept;
  void SetBlack() noexcept;

  std::int32_t GetComponents(float* out) const noexcept;
  // The first n floats equal (compared from the last); a NaN is unequal.
  static bool Equals(const float* a, const float* b, std::int32_t n) noexcept;
  std::int32_t GetDeviceFamily() const noexcept;
  bool IsCMYKOrGray() const noexcept;
  bool IsSpotOrPattern() const noexcept;
  // Packed by component count: 3 RGB, 4 CMYK, else the first component.
  std::uint32_t ToPacked() const noexcept;
  // Packed device colour of the family (0 RGB, 1 CMYK, else gray).
  std::uint32_t ToDevice(std::int32_t family) const noexcept;
  // The same as float components; the number written, 0 when impossible.
  std::int32_t ToDeviceComponents(std::int32_t family, float* out) const noexcept;
  // 0 black, 1 white, 2 neutral gray, 3 gray of a one-component colour, 4 chromatic.
  std::int32_t ClassifyTone() const noexcept;

  // Appends the fill ("rg", "k", "g", "sc", "scn") or stroke operator with its
  // line end. Black and white RGB become "0 g" / "1 g" unless noGrayShortcut.
  void WriteFillOperator(std::string& out, bool noGrayShortcut) const;
  void WriteStrokeOperator(std::string& out, bool noGrayShortcut) const;
  // key "[" components "]".
  void WriteArray(std::string& out, const char* key) const;

  // True when kind, colour space and the components (over NumComps) equal.
  bool SameColor(const TColorValue& other) const noexcept;
};

} // namespace Tarvoni

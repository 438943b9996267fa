#pragma once

// What the image readers need of a colour space of the document: its
// component count, its prepared conversions to the device families
// (0 RGB, 1 CMYK, 2 gray) and its own conversion of one pixel. The
// document's colour spaces implement it; the image layer knows them only
// through it.

#include <cstdint>

namespace DOCDRV {

class IImageColorSpace {
 public:
  virtual std::int32_t GetNumComponents() const = 0;
  // Samples are palette indexes (an Indexed space): never rescaled.
  virtual bool TakesIndexes() const = 0;
  // Makes the conversion (target, intent) current for samples of `flags`
  // bits; 0 or an engine error code.
  virtual std::int32_t PrepareConversionEx(std::int32_t intent, std::int32_t target, std::uint32_t flags) = 0;
  // The transform of the entry (target, intent) and its lookup table; both
  // null when the space converts pixel by pixel.
  virtual void* GetConversion(std::int32_t target, std::int32_t intent, const std::uint8_t** table) = 0;
  // One pixel of 8-bit components into device bytes.
  virtual std::int32_t ConvertToRGB(const std::uint8_t* source, std::uint8_t* dest) = 0;
  virtual std::int32_t ConvertToCMYK(const std::uint8_t* source, std::uint8_t* dest) = 0;
  virtual std::int32_t ConvertToGray(const std::uint8_t* source, std::uint8_t* dest) = 0;

 protected:
  IImageColorSpace() = default;
  IImageColorSpace(const IImageColorSpace&) = default;
  IImageColorSpace& operator=(const IImageColorSpace&) = default;
  ~IImageColorSpace() = default;
};

} // namespace DOCDRV

#pragma once

// An imported colour space seen through the document's colour-space
// interface, so that the mesh decoder of the document's shadings can read
// the vertex colours of imported mesh shadings. It converts only; it is
// never written.

#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/render/imported_color_space.h"

namespace Tarvoni {

class CImportedMeshSpace : public IPDFColorSpace {
 public:
  // space must outlive this object.
  explicit CImportedMeshSpace(const CImportedColorSpace& space) noexcept;

  std::int32_t ConvertToCMYK(const std::uint8_t* source, std::uint8_t* dest) override;
  std::int32_t ConvertToCMYKF(const float* source, std::uint8_t* dest) override;
  std::int32_t ConvertToGray(const std::uint8_t* source, std::uint8_t* dest) override;
  std::int32_t ConvertToGrayF(const float* source, std::uint8_t* dest) override;
  std::int32_t ConvertToRGB(const std::uint8_t* source, std::uint8_t* dest) override;
  std::int32_t ConvertToRGBF(const float* source, std::uint8_t* dest) override;
  std::int32_t GetDeviceFamily() const override { return esDeviceRGB; }
  std::int32_t GetAlternateType() const override { return -1; }
  std::int32_t GetColorSpaceType() const override { return m_Space.Kind(); }
  std::int32_t GetNumComponents() const override { return m_Space.Components(); }
  std::int32_t GetNumDeviceComponents() const override { return 3; }
  void* GetConversion(std::int32_t, std::int32_t, const std::uint8_t** table) override;
  std::int32_t PrepareConversion(std::int32_t intent, std::int32_t target) override;
  bool IsAdditive() const override { return true; }
  bool IsDeviceSpace() const override { return false; }
  bool IsEqual(const IPDFColorSpace& other) const override { return &other == this; }
  bool IsNameOnly() const override { return true; }
  void WriteName(DOCDRV::CStream&) override {}
  void WriteObject(IObjectWriter&, DOCDRV::CStream&) override {}

 private:
  // Byte samples (0..255) as component values of the default decode range.
  void FromBytes(const std::uint8_t* source, float* values) const;

  const CImportedColorSpace& m_Space;
};

} // namespace Tarvoni

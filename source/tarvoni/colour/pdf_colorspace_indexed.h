#pragma once

#include <cstdint>

#include "foundation/drv_compr_stream.h"
#include "tarvoni/colour/pdf_colorspace.h"

namespace Tarvoni {

// [/Indexed base hival table]: a colour is one index into a table of colours
// of the base space. Indexes convert through 256-entry tables per target
// built from the base space, so image rows cost one lookup per pixel.
class CIndexedColorSpace final : public IPDFColorSpace {
 public:
  explicit CIndexedColorSpace(CColorManager* manager) noexcept;
  ~CIndexedColorSpace() override;

  std::int32_t ConvertToCMYK(const std::uint8_t* s, std::uint8_t* d) override { return Convert(1, s[0], d); }
  std::int32_t ConvertToCMYKF(const float* s, std::uint8_t* d) override { return Convert(1, IndexOf(s[0]), d); }
  std::int32_t ConvertToGray(const std::uint8_t* s, std::uint8_t* d) override { return Convert(2, s[0], d); }
  std::int32_t ConvertToGrayF(const float* s, std::uint8_t* d) override { return Convert(2, IndexOf(s[0]), d); }
  std::int32_t ConvertToRGB(const std::uint8_t* s, std::uint8_t* d) override { return Convert(0, s[0], d); }
  std::int32_t ConvertToRGBF(const float* s, std::uint8_t* d) override { return Convert(0, IndexOf(s[0]), d); }
  void FreeConversions() override;
  std::int32_t GetDeviceFamily() const override { return Base ? Base->GetDeviceFamily() : 2; }
  std::int32_t GetAlternateType() const override { return Base ? Base->GetColorSpaceType() : esDeviceGray; }
  IPDFColorSpace* GetAlternate() const override { return Base; }
  std::int32_t GetColorSpaceType() const override { return Base ? Base->Kind() : esDeviceGray; }
  std::int32_t GetMaxIndex() const override { return HiVal; }
  std::int32_t GetNumComponents() const override { return 1; }
  std::int32_t GetNumDeviceComponents() const override { return Base ? Base->GetNumComponents() : 1; }
  void* GetConversion(std::int32_t target, std::int32_t intent, const std::uint8_t** table) override;
  std::int32_t PrepareConversion(std::int32_t intent, std::int32_t target) override;
  bool IsAdditive() const override { return Base ? Base->IsAdditive() : true; }
  bool IsDeviceSpace() const override { return Base ? Base->IsDeviceSpace() : false; }
  bool IsEqual(const IPDFColorSpace& other) const override;
  bool IsNameOnly() const override { return false; }
  void SetColorManager(CColorManager* manager) override;
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteName(DOCDRV::CStream& out) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) override;

  // Appends the table bytes (entry i at i x base components); 0 or out of memory.
  std::int32_t SetLookupTable(const std::uint8_t* data, std::int32_t size);
  DOCDRV::CStreamObj& LookupStream() noexcept { return m_Lookup; }

  IPDFColorSpace* Base = nullptr;  // not owned
  std::int32_t HiVal = 0;

 private:
  struct TEntry {
    TConvertOne Convert;
    bool Shared;
    std::uint8_t* Table;
  };
  static std::uint8_t IndexOf(float f) noexcept;
  std::int32_t Convert(std::int32_t target, std::uint8_t index, std::uint8_t* dest);

  TEntry m_Entries[3][4];
  std::int32_t m_ConversionResult = 0;
  DOCDRV::CStreamObj m_Lookup{256};
};

} // namespace Tarvoni

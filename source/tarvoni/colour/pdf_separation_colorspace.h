#pragma once

#include <cstdint>

#include "foundation/drv_pdf_name.h"
#include "tarvoni/colour/pdf_colorspace.h"

namespace Tarvoni {

class IPDFFunction;

// A Separation space: one colorant whose tint 0..1 the tint transform maps
// into the alternate space. Tints convert through tables of 256 entries per
// target and intent. With colour management the colorants All, None, Cyan,
// Magenta, Yellow and Black are converted as process inks instead.
// The alternate space and the tint transform belong to the document.
class CSeparationColorSpace final : public IPDFColorSpace {
 public:
  // Colorants that are process inks, by classification.
  enum TProcessColorant : std::int32_t { pcNone = -1, pcAll = 0, pcNoneInk, pcCyan, pcMagenta, pcYellow, pcBlack };

  explicit CSeparationColorSpace(CColorManager* manager) noexcept;
  ~CSeparationColorSpace() override;

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  std::int32_t ConvertToCMYK(const std::uint8_t* source, std::uint8_t* dest) override;
  std::int32_t ConvertToCMYKF(const float* source, std::uint8_t* dest) override;
  std::int32_t ConvertToGray(const std::uint8_t* source, std::uint8_t* dest) override;
  std::int32_t ConvertToGrayF(const float* source, std::uint8_t* dest) override;
  std::int32_t ConvertToRGB(const std::uint8_t* source, std::uint8_t* dest) override;
  std::int32_t ConvertToRGBF(const float* source, std::uint8_t* dest) override;
  void FreeConversions() override;
  std::int32_t GetDeviceFamily() const override;
  std::int32_t GetAlternateType() const override;
  IPDFColorSpace* GetAlternate() const override { return m_Alternate; }
  std::int32_t GetColorSpaceType() const override { return esSeparation; }
  std::int32_t GetNumComponents() const override { return 1; }
  std::int32_t GetNumDeviceComponents() const override;
  void* GetConversion(std::int32_t target, std::int32_t intent, const std::uint8_t** table) override;
  bool CheckColorantNames() override;
  std::int32_t PrepareConversion(std::int32_t intent, std::int32_t target) override;
  bool IsAdditive() const override { return false; }
  bool IsDeviceSpace() const override { return false; }
  bool IsEqual(const IPDFColorSpace& other) const override;
  bool IsNone() const override { return (GetFlags() & kFlagNone) != 0; }
  bool IsNameOnly() const override { return false; }
  void SetAlternate(IPDFColorSpace* space) override;
  void SetColorManager(CColorManager* manager) override;
  void WriteName(DOCDRV::CStream& out) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) override;

  DOCDRV::CPDFName& Colorant() noexcept { return m_Colorant; }
  const DOCDRV::CPDFName& Colorant() const noexcept { return m_Colorant; }
  IPDFFunction* TintTransform() const noexcept { return m_TintTransform; }
  void SetTintTransform(IPDFFunction* function) noexcept { m_TintTransform = function; }
  std::int32_t ProcessColorant() const noexcept { return m_ProcessColorant; }

 private:
  static constexpr std::uint32_t kFlagClassified = 1;
  static constexpr std::uint32_t kFlagNone = 2;

  struct TEntry {
    TConvertOne Convert;
    bool Shared;
    std::uint8_t* Table;  // malloc'd, 256 entries
  };
  void Classify();
  std::int32_t Convert(std::int32_t target, std::uint8_t tint, std::uint8_t* dest);
  // Fills the table of a process colorant through the colour manager's
  // conversion of CMYK device colours (the page's DefaultCMYK or the
  // DeviceCMYK space); false when it has no transform for the target.
  // Throws the engine error of a failed preparation.
  bool FillProcessTable(std::int32_t target, std::int32_t intent, std::uint8_t* table);

  IPDFColorSpace* m_Alternate = nullptr;
  TEntry m_Entries[3][4];  // target (RGB, CMYK, gray) x intent
  DOCDRV::CPDFName m_Colorant;
  std::int32_t m_ProcessColorant = pcNone;
  IPDFFunction* m_TintTransform = nullptr;
  std::int32_t m_ConversionResult = 0;
};

// The tint byte of a float tint: x * 255 + 0.5 truncated, limited to 0..255.
std::uint8_t TintByte(float x) noexcept;

} // namespace Tarvoni

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/drv_pdf_name.h"
#include "tarvoni/colour/pdf_colorspace.h"

namespace Tarvoni {

class IPDFFunction;

// The attributes dictionary of a DeviceN or NChannel space: a separation
// space per spot colorant (Colorants), the process space with the colorants
// that stand for its components (Process) and mixing hints. The spaces and
// functions it points at belong to the document.
class CDeviceNOptions final : public DOCDRV::CBaseObject {
 public:
  static constexpr std::int32_t kTypeCode = 30;

  struct TColorant {
    IPDFColorSpace* Space = nullptr;  // a separation space, or null
    DOCDRV::CPDFName Name;
  };
  struct TDotGain {
    DOCDRV::CPDFName Name;
    IPDFFunction* Function = nullptr;
  };
  struct TSolidity {
    DOCDRV::CPDFName Name;
    float Value = 0.0f;
  };
  struct TMixingHints {
    std::vector<std::unique_ptr<TDotGain>> DotGain;
    std::vector<std::unique_ptr<DOCDRV::CPDFName>> PrintingOrder;
    std::vector<std::unique_ptr<TSolidity>> Solidities;
    bool HasDotGain = false, HasPrintingOrder = false, HasSolidities = false;
  };
  struct TProcess {
    IPDFColorSpace* Space = nullptr;
    std::vector<std::unique_ptr<DOCDRV::CPDFName>> Components;
  };

  CDeviceNOptions() noexcept : DOCDRV::CBaseObject(kTypeCode) {}
  ~CDeviceNOptions() override;

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  // Index of the entry of that name (byte for byte), searched from both
  // ends; -1 when there is none.
  std::int32_t FindColorant(const DOCDRV::CPDFName& name) const;
  std::int32_t FindProcessColorant(const DOCDRV::CPDFName& name) const;
  // The dictionary and the objects it refers to.
  std::int32_t WriteObject(bool nchannel, IObjectWriter& pdf, DOCDRV::CStream& out);

  // Absent entries are null.
  std::unique_ptr<std::vector<std::unique_ptr<TColorant>>> Colorants;
  std::unique_ptr<TMixingHints> MixingHints;
  std::unique_ptr<TProcess> Process;
};

// A DeviceN space (kind esNChannel for NChannel): up to 32 named colorants
// whose tints one tint transform maps into the alternate space.
class CDeviceNColorSpace final : public IPDFColorSpace {
 public:
  static constexpr std::int32_t kMaxColorants = 32;

  explicit CDeviceNColorSpace(CColorManager* manager) noexcept;
  ~CDeviceNColorSpace() override;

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
  std::int32_t GetColorSpaceType() const override { return m_Kind; }
  std::int32_t GetNumComponents() const override { return static_cast<std::int32_t>(m_Colorants.size()); }
  std::int32_t GetNumDeviceComponents() const override;
  void* GetConversion(std::int32_t, std::int32_t, const std::uint8_t** table) override {
    if (table) *table = nullptr;
    return nullptr;
  }
  bool CheckColorantNames() override;
  std::int32_t PrepareConversion(std::int32_t intent, std::int32_t target) override;
  // Also builds one table per colorant for image samples of that depth.
  std::int32_t PrepareConversionEx(std::int32_t intent, std::int32_t target, std::uint32_t bitsPerComponent) override;
  bool IsAdditive() const override { return false; }
  bool IsDeviceSpace() const override { return false; }
  bool IsEqual(const IPDFColorSpace& other) const override;
  bool IsNone() const override { return (GetFlags() & kFlagAllNone) != 0; }
  bool IsNameOnly() const override { return false; }
  void SetAlternate(IPDFColorSpace* space) override;
  void SetColorManager(CColorManager* manager) override;
  void WriteName(DOCDRV::CStream& out) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) override;

  // 0 or out of memory.
  std::int32_t AddColorant(const char* name, bool utf8);
  // Index of the colorant, searched from both ends; -1 when absent.
  std::int32_t FindColorant(const char* name, bool utf8) const;
  DOCDRV::CPDFName& ColorantAt(std::int32_t index) { return *m_Colorants[static_cast<std::size_t>(index)]; }
  const DOCDRV::CPDFName& ColorantAt(std::int32_t index) const { return *m_Colorants[static_cast<std::size_t>(index)]; }
  IPDFFunction* TintTransform() const noexcept { return m_TintTransform; }
  void SetTintTransform(IPDFFunction* function) noexcept { m_TintTransform = function; }
  // NChannel is a DeviceN space with another kind.
  void SetNChannel(bool on) noexcept { m_Kind = on ? esNChannel : esDeviceN; }
  CDeviceNOptions* Attributes() const noexcept { return m_Attributes.get(); }
  // Creates the attributes when missing.
  CDeviceNOptions& MakeAttributes();
  bool HasTables() const noexcept { return !m_Tables.empty(); }

 private:
  static constexpr std::uint32_t kFlagPrepared = 1;
  static constexpr std::uint32_t kFlagAllNone = 2;

  // Byte inputs: through the tables when they exist, else the tint transform.
  std::int32_t ConvertBytes(std::int32_t target, const std::uint8_t* source, std::uint8_t* dest);
  std::int32_t ConvertFloats(std::int32_t target, const float* source, std::uint8_t* dest);

  IPDFColorSpace* m_Alternate = nullptr;
  float m_Outputs[32] = {};
  std::vector<std::unique_ptr<DOCDRV::CPDFName>> m_Colorants;
  IPDFFunction* m_TintTransform = nullptr;
  float m_Inputs[kMaxColorants] = {};
  std::vector<std::uint8_t> m_Tables;  // per colorant 256 entries of the output components
  std::int32_t m_TableStride = 0;
  std::int32_t m_NumColorants = 0;
  std::int32_t m_NumOutputs = 0;
  std::unique_ptr<CDeviceNOptions> m_Attributes;
};

} // namespace Tarvoni

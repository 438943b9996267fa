#pragma once

#include <cstdint>

#include "foundation/drv_base_object.h"
#include "image/image_color_space.h"
#include "tarvoni/colour/pdf_color_value.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

class IObjectWriter;
class CColorManager;

// Rendering intents.
enum TRenderingIntent : std::int32_t {
  riAbsoluteColorimetric = 0, riPerceptual, riRelativeColorimetric, riSaturation
};

// Conversion functions of the colour spaces.
// Multi-component: (transform, alternate space or null, source, destination bytes).
using TConvertBytes = void (*)(void* transform, void* second, const std::uint8_t* source, std::uint8_t* dest);
using TConvertFloats = void (*)(void* transform, void* second, const float* source, std::uint8_t* dest);
// One-component: (lookup table or null, value byte, destination bytes).
using TConvertOne = void (*)(const std::uint8_t* table, std::uint8_t value, std::uint8_t* dest);

// A PDF colour space of the document: a page resource (/CS names) that
// converts its colours to the device families (0 RGB, 1 CMYK, 2 gray),
// compares itself with others and writes itself.
class IPDFColorSpace : public DOCDRV::CBaseResource, public DOCDRV::IImageColorSpace {
 public:
  static constexpr std::int32_t kTypeCode = 26;

  IPDFColorSpace(std::int32_t kind, CColorManager* manager) noexcept
      : DOCDRV::CBaseResource(kTypeCode), m_ColorManager(manager), m_Kind(kind) {}

  std::int32_t ConvertToCMYK(const std::uint8_t* source, std::uint8_t* dest) override = 0;
  virtual std::int32_t ConvertToCMYKF(const float* source, std::uint8_t* dest) = 0;
  std::int32_t ConvertToGray(const std::uint8_t* source, std::uint8_t* dest) override = 0;
  virtual std::int32_t ConvertToGrayF(const float* source, std::uint8_t* dest) = 0;
  std::int32_t ConvertToRGB(const std::uint8_t* source, std::uint8_t* dest) override = 0;
  virtual std::int32_t ConvertToRGBF(const float* source, std::uint8_t* dest) = 0;
  // Returns every conversion to the class's defaults.
  virtual void FreeConversions() {}
  virtual std::int32_t GetDeviceFamily() const = 0;
  virtual std::int32_t GetAlternateType() const = 0;
  virtual IPDFColorSpace* GetAlternate() const { return nullptr; }
  virtual std::int32_t GetColorSpaceType() const = 0;
  virtual std::int32_t GetMaxIndex() const { return 255; }
  std::int32_t GetNumComponents() const override = 0;
  virtual std::int32_t GetNumDeviceComponents() const = 0;
  // The space's lcms2 profile (cmsHPROFILE), or null; may throw engine errors.
  virtual void* GetICCProfile() { return nullptr; }
  // Device colours of the sample values 0..entries-1 into out (entries at
  // most 256); with maskMin below the usable count every entry carries an
  // alpha byte. The bytes per entry; throws when the conversion fails.
  std::int32_t BuildColorTable(std::int32_t target, std::int32_t intent, std::int32_t entries,
                               std::int32_t maskMin, std::int32_t maskMax, std::uint8_t* out);
  // The transform of the entry (target, intent) and its lookup table.
  void* GetConversion(std::int32_t target, std::int32_t intent, const std::uint8_t** table) override = 0;
  virtual bool CheckColorantNames() { return true; }
  // Makes the conversion (target, intent) current; 0 or an engine error code.
  virtual std::int32_t PrepareConversion(std::int32_t intent, std::int32_t target) = 0;
  std::int32_t PrepareConversionEx(std::int32_t intent, std::int32_t target, std::uint32_t flags) override {
    (void)flags;
    return PrepareConversion(intent, target);
  }
  virtual bool IsAdditive() const = 0;
  virtual bool IsDeviceSpace() const = 0;
  virtual bool IsEqual(const IPDFColorSpace& other) const = 0;
  virtual bool IsNone() const { return false; }
  // Written by name only, without an object of its own.
  virtual bool IsNameOnly() const = 0;
  virtual void ResetColorManager(CColorManager* manager) {
    m_ColorManager = manager;
    FreeConversions();
  }
  virtual void SetAlternate(IPDFColorSpace* space) { (void)space; }
  virtual void SetColorManager(CColorManager* manager) { m_ColorManager = manager; }
  // The space where it is referenced: its name, or " n 0 R".
  virtual void WriteName(DOCDRV::CStream& out) = 0;
  // The space as an indirect object, once, when it is used.
  virtual void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) = 0;

  std::int32_t Kind() const noexcept { return m_Kind; }
  bool TakesIndexes() const override { return m_Kind == esIndexed; }
  // Taken over from an input file: renderers draw its colours as readers
  // of that file do (separations through their tint transforms).
  bool FromFile() const noexcept { return m_FromFile; }
  void SetFromFile() noexcept { m_FromFile = true; }
  std::int32_t CurrentTarget() const noexcept { return m_Target; }
  std::int32_t CurrentIntent() const noexcept { return m_Intent; }
  CColorManager* ColorManager() const noexcept { return m_ColorManager; }

 protected:
  // Shared by the device spaces: header, the name, object end.
  void WriteNamedObject(IObjectWriter& pdf, DOCDRV::CStream& out, const char* body);

  CColorManager* m_ColorManager;
  std::int32_t m_Target = 2;
  std::int32_t m_Intent = riRelativeColorimetric;
  std::int32_t m_Kind;
  bool m_FromFile = false;
};

// The three device spaces convert by the built-in formulas; with a colour
// manager they would take its transforms (colour management is set up
// elsewhere and replaces these entries).
//
// DeviceRGB and DeviceCMYK keep one conversion entry per target (RGB, CMYK,
// gray) and intent; they differ only in their formulas and names.
class CMultiDeviceColorSpace : public IPDFColorSpace {
 public:
  struct TEntry {
    TConvertFloats Float;
    TConvertBytes Byte;
    bool Shared;
    IPDFColorSpace* Owner;
    void* Transform;
  };

  std::int32_t ConvertToCMYK(const std::uint8_t* source, std::uint8_t* dest) override;
  std::int32_t ConvertToCMYKF(const float* source, std::uint8_t* dest) override;
  std::int32_t ConvertToGray(const std::uint8_t* source, std::uint8_t* dest) override;
  std::int32_t ConvertToGrayF(const float* source, std::uint8_t* dest) override;
  std::int32_t ConvertToRGB(const std::uint8_t* source, std::uint8_t* dest) override;
  std::int32_t ConvertToRGBF(const float* source, std::uint8_t* dest) override;
  void FreeConversions() override;
  void* GetConversion(std::int32_t target, std::int32_t intent, const std::uint8_t** table) override;
  std::int32_t PrepareConversion(std::int32_t intent, std::int32_t target) override;
  bool IsDeviceSpace() const override { return true; }
  bool IsEqual(const IPDFColorSpace& other) const override { return other.Kind() == m_Kind; }
  bool IsNameOnly() const override { return true; }

 protected:
  // The formulas per target: RGB, CMYK, gray.
  CMultiDeviceColorSpace(std::int32_t kind, CColorManager* manager, const TConvertFloats (&floats)[3],
                         const TConvertBytes (&bytes)[3]) noexcept;
  ~CMultiDeviceColorSpace() override;

 private:
  const TEntry& EntryOf(std::int32_t target, std::int32_t intent) const noexcept;

  const TConvertFloats (&m_Floats)[3];
  const TConvertBytes (&m_Bytes)[3];
  TEntry m_Entries[3][4];  // target (RGB, CMYK, gray) x intent
};

class CRGBColorSpace final : public CMultiDeviceColorSpace {
 public:
  explicit CRGBColorSpace(CColorManager* manager) noexcept;
  std::int32_t GetDeviceFamily() const override { return 0; }
  std::int32_t GetAlternateType() const override { return 0; }
  std::int32_t GetColorSpaceType() const override { return 0; }
  std::int32_t GetNumComponents() const override { return 3; }
  std::int32_t GetNumDeviceComponents() const override { return 3; }
  bool IsAdditive() const override { return true; }
  void WriteName(DOCDRV::CStream& out) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) override;
};

class CCMYKColorSpace final : public CMultiDeviceColorSpace {
 public:
  explicit CCMYKColorSpace(CColorManager* manager) noexcept;
  std::int32_t GetDeviceFamily() const override { return 1; }
  std::int32_t GetAlternateType() const override { return 1; }
  std::int32_t GetColorSpaceType() const override { return 1; }
  std::int32_t GetNumComponents() const override { return 4; }
  std::int32_t GetNumDeviceComponents() const override { return 4; }
  bool IsAdditive() const override { return false; }
  void WriteName(DOCDRV::CStream& out) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) override;
};

class CGrayColorSpace final : public IPDFColorSpace {
 public:
  explicit CGrayColorSpace(CColorManager* manager) noexcept;
  ~CGrayColorSpace() override;
  std::int32_t ConvertToCMYK(const std::uint8_t* source, std::uint8_t* dest) override;
  std::int32_t ConvertToCMYKF(const float* source, std::uint8_t* dest) override;
  std::int32_t ConvertToGray(const std::uint8_t* source, std::uint8_t* dest) override;
  std::int32_t ConvertToGrayF(const float* source, std::uint8_t* dest) override;
  std::int32_t ConvertToRGB(const std::uint8_t* source, std::uint8_t* dest) override;
  std::int32_t ConvertToRGBF(const float* source, std::uint8_t* dest) override;
  void FreeConversions() override;
  std::int32_t GetDeviceFamily() const override { return 2; }
  std::int32_t GetAlternateType() const override { return 2; }
  std::int32_t GetColorSpaceType() const override { return 2; }
  std::int32_t GetNumComponents() const override { return 1; }
  std::int32_t GetNumDeviceComponents() const override { return 1; }
  void* GetConversion(std::int32_t target, std::int32_t intent, const std::uint8_t** table) override;
  std::int32_t PrepareConversion(std::int32_t intent, std::int32_t target) override;
  bool IsAdditive() const override { return true; }
  bool IsDeviceSpace() const override { return true; }
  bool IsEqual(const IPDFColorSpace& other) const override { return other.Kind() == m_Kind; }
  bool IsNameOnly() const override { return true; }
  void WriteName(DOCDRV::CStream& out) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) override;

 private:
  struct TGrayEntry {
    TConvertOne Convert;
    bool Shared;
    std::uint8_t* Table;  // malloc'd: 256 entries of 3, 4 or 1 bytes
    IPDFColorSpace* Owner;
  };
  std::int32_t Convert(std::int32_t target, std::uint8_t value, std::uint8_t* dest);
  TGrayEntry m_Entries[3][4];
};

// /Pattern, with or without an underlying space (uncoloured tiling patterns
// paint in it). It converts nothing itself.
class CPatternColorSpace final : public IPDFColorSpace {
 public:
  explicit CPatternColorSpace(IPDFColorSpace* underlying) noexcept
      : IPDFColorSpace(esPattern, nullptr), m_Underlying(underlying) {}
  ~CPatternColorSpace() override;
  std::int32_t ConvertToCMYK(const std::uint8_t*, std::uint8_t*) override { return 0; }
  std::int32_t ConvertToCMYKF(const float*, std::uint8_t*) override { return 0; }
  std::int32_t ConvertToGray(const std::uint8_t*, std::uint8_t*) override { return 0; }
  std::int32_t ConvertToGrayF(const float*, std::uint8_t*) override { return 0; }
  std::int32_t ConvertToRGB(const std::uint8_t*, std::uint8_t*) override { return 0; }
  std::int32_t ConvertToRGBF(const float*, std::uint8_t*) override { return 0; }
  std::int32_t GetDeviceFamily() const override { return 0; }
  std::int32_t GetAlternateType() const override { return esPattern; }
  IPDFColorSpace* GetAlternate() const override { return m_Underlying; }
  std::int32_t GetColorSpaceType() const override {
    return m_Underlying ? m_Underlying->GetColorSpaceType() : esPattern;
  }
  std::int32_t GetNumComponents() const override { return m_Underlying ? m_Underlying->GetNumComponents() : 0; }
  std::int32_t GetNumDeviceComponents() const override { return 0; }
  void* GetConversion(std::int32_t, std::int32_t, const std::uint8_t** table) override {
    if (table) *table = nullptr;
    return nullptr;
  }
  std::int32_t PrepareConversion(std::int32_t intent, std::int32_t target) override {
    return m_Underlying ? m_Underlying->PrepareConversion(intent, target) : 0;
  }
  bool IsAdditive() const override { return false; }
  bool IsDeviceSpace() const override { return false; }
  bool IsEqual(const IPDFColorSpace& other) const override {
    return other.Kind() == esPattern && other.GetAlternate() == m_Underlying;
  }
  bool IsNameOnly() const override { return false; }
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteName(DOCDRV::CStream& out) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) override;

 private:
  IPDFColorSpace* m_Underlying;  // not owned
};

// Default conversion functions of the device spaces.
namespace ColorConv {
void RGBFToRGB(void*, void*, const float* s, std::uint8_t* d);
void RGBToRGB(void*, void*, const std::uint8_t* s, std::uint8_t* d);
void RGBFToCMYK(void*, void*, const float* s, std::uint8_t* d);
void RGBToCMYK(void*, void*, const std::uint8_t* s, std::uint8_t* d);
void RGBFToGray(void*, void*, const float* s, std::uint8_t* d);
void RGBToGray(void*, void*, const std::uint8_t* s, std::uint8_t* d);
void CMYKFToCMYK(void*, void*, const float* s, std::uint8_t* d);
void CMYKToCMYK(void*, void*, const std::uint8_t* s, std::uint8_t* d);
void CMYKFToGray(void*, void*, const float* s, std::uint8_t* d);
void CMYKToGray(void*, void*, const std::uint8_t* s, std::uint8_t* d);
void CMYKFToRGB(void*, void*, const float* s, std::uint8_t* d);
void CMYKToRGB(void*, void*, const std::uint8_t* s, std::uint8_t* d);
void GrayToRGB(const std::uint8_t*, std::uint8_t g, std::uint8_t* d);
void GrayToCMYK(const std::uint8_t*, std::uint8_t g, std::uint8_t* d);
void GrayToGray(const std::uint8_t*, std::uint8_t g, std::uint8_t* d);
void TintToCMYK(const std::uint8_t*, std::uint8_t t, std::uint8_t* d);
void TintToRGB(const std::uint8_t*, std::uint8_t t, std::uint8_t* d);
void TintToGray(const std::uint8_t*, std::uint8_t t, std::uint8_t* d);
void LookupRGB(const std::uint8_t* table, std::uint8_t v, std::uint8_t* d);
void LookupCMYK(const std::uint8_t* table, std::uint8_t v, std::uint8_t* d);
void LookupGray(const std::uint8_t* table, std::uint8_t v, std::uint8_t* d);
// Hand the conversion to the alternate space passed as second argument.
void AlternateToCMYK(void*, void* alternate, const std::uint8_t* s, std::uint8_t* d);
void AlternateToGray(void*, void* alternate, const std::uint8_t* s, std::uint8_t* d);
void AlternateToRGB(void*, void* alternate, const std::uint8_t* s, std::uint8_t* d);
// x = a m0 + b m1 + c m2, y = a m3 + ..., z = a m6 + ...
void MultiplyMatrix3(void*, const float* m, float a, float b, float c, float& x, float& y, float& z);

// The defaults per target space (RGB, CMYK, gray), and the bytes a target
// pixel takes.
inline constexpr TConvertFloats kRGBFloat[3] = {RGBFToRGB, RGBFToCMYK, RGBFToGray};
inline constexpr TConvertBytes kRGBByte[3] = {RGBToRGB, RGBToCMYK, RGBToGray};
inline constexpr TConvertOne kGrayDefaults[3] = {GrayToRGB, GrayToCMYK, GrayToGray};
inline constexpr TConvertOne kGrayLookups[3] = {LookupRGB, LookupCMYK, LookupGray};
inline constexpr std::int32_t kTargetBytes[3] = {3, 4, 1};
} // namespace ColorConv

} // namespace Tarvoni

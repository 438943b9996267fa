#pragma once

#include <cstdint>

#include "tarvoni/colour/pdf_colorspace.h"

namespace Tarvoni {

// The conversion entry of colour spaces with several components: a float
// and a byte converter, called with (transform, space, input, output), and
// the lcms2 transform they use (owned unless shared).
struct TMultiEntry {
  TConvertFloats Float;
  TConvertBytes Byte;
  bool Shared;
  void* Transform;
};

// Converters of entries that hold an lcms2 transform: one colour per call.
namespace TransformConv {
void Direct(void* transform, void*, const std::uint8_t* s, std::uint8_t* d);
void RGBFloats(void* transform, void*, const float* s, std::uint8_t* d);
void CMYKFloats(void* transform, void*, const float* s, std::uint8_t* d);
// The space (second argument) is the CLabColorSpace whose range limits a*, b*.
void LabFloats(void* transform, void* space, const float* s, std::uint8_t* d);
} // namespace TransformConv

// Builds the transform from a space's own profile to the colour manager's
// profile of the target family (a proofing transform when the manager has a
// proof profile and proofing is allowed). Null profile of the target: null
// with rc 0. Throws engine errors of the manager; rc out of memory when
// lcms2 cannot build the transform.
void* CreateSpaceTransform(CColorManager& manager, void* ownProfile, std::uint32_t inFormat,
                           std::int32_t target, std::int32_t intent, bool allowProofing, std::int32_t& rc);

// CalGray, CalRGB and Lab: page resources with white point, black point and
// their own parameters; with a colour manager they convert through an lcms2
// profile built from those parameters, otherwise through built-in formulas.
class CBaseCIEColorSpace : public IPDFColorSpace {
 public:
  // Parameter flags (class bits of the flags word).
  static constexpr std::uint32_t kBlackPointSet = 1;
  static constexpr std::uint32_t kGammaSet = 2;
  static constexpr std::uint32_t kMatrixSet = 4;
  static constexpr std::uint32_t kRangeSet = 8;

  ~CBaseCIEColorSpace() override;

  void* GetICCProfile() override = 0;
  bool IsDeviceSpace() const override { return false; }
  bool IsNameOnly() const override { return false; }
  void WriteName(DOCDRV::CStream& out) override;

  virtual const float* GetGamma() const { return nullptr; }
  virtual const float* GetMatrix() const { return nullptr; }
  virtual const float* GetRange() const { return nullptr; }

  float WhitePoint[3] = {1, 1, 1};
  float BlackPoint[3] = {0, 0, 0};
  bool HasFlag(std::uint32_t flag) const noexcept { return (GetUserFlags() & flag) != 0; }

 protected:
  CBaseCIEColorSpace(std::int32_t kind, CColorManager* manager) noexcept : IPDFColorSpace(kind, manager) {}
  // Same kind, white point and black point.
  bool SameBase(const IPDFColorSpace& other) const noexcept;
  // "%d 0 obj\r[/<name><</WhitePoint[...]" and the black point.
  bool BeginWrite(IObjectWriter& pdf, DOCDRV::CStream& out, const char* name);
  void EndWrite(IObjectWriter& pdf, DOCDRV::CStream& out);
  void CloseProfile() noexcept;

  void* m_Profile = nullptr;  // cmsHPROFILE, built on first use
};

class CCalGrayColorSpace final : public CBaseCIEColorSpace {
 public:
  explicit CCalGrayColorSpace(CColorManager* manager) noexcept;
  ~CCalGrayColorSpace() override;

  std::int32_t ConvertToCMYK(const std::uint8_t* s, std::uint8_t* d) override { return Convert(1, s[0], d); }
  std::int32_t ConvertToCMYKF(const float* s, std::uint8_t* d) override { return Convert(1, ColorByte(s[0]), d); }
  std::int32_t ConvertToGray(const std::uint8_t* s, std::uint8_t* d) override { return Convert(2, s[0], d); }
  std::int32_t ConvertToGrayF(const float* s, std::uint8_t* d) override { return Convert(2, ColorByte(s[0]), d); }
  std::int32_t ConvertToRGB(const std::uint8_t* s, std::uint8_t* d) override { return Convert(0, s[0], d); }
  std::int32_t ConvertToRGBF(const float* s, std::uint8_t* d) override { return Convert(0, ColorByte(s[0]), d); }
  void* GetICCProfile() override;
  void FreeConversions() override;
  std::int32_t GetDeviceFamily() const override { return 2; }
  std::int32_t GetAlternateType() const override { return esCalGray; }
  std::int32_t GetColorSpaceType() const override { return esCalGray; }
  std::int32_t GetNumComponents() const override { return 1; }
  std::int32_t GetNumDeviceComponents() const override { return 1; }
  void* GetConversion(std::int32_t target, std::int32_t intent, const std::uint8_t** table) override;
  std::int32_t PrepareConversion(std::int32_t intent, std::int32_t target) override;
  bool IsAdditive() const override { return true; }
  bool IsEqual(const IPDFColorSpace& other) const override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) override;
  const float* GetGamma() const override { return HasFlag(kGammaSet) ? &Gamma : nullptr; }

  float Gamma = 1.0f;

 private:
  struct TGrayEntry {
    TConvertOne Convert;
    bool Shared;
    std::uint8_t* Table;
  };
  std::int32_t Convert(std::int32_t target, std::uint8_t value, std::uint8_t* dest);
  TGrayEntry m_Entries[3][4];
};

// CalRGB and Lab share the multi-component entries.
class CMultiCIEColorSpace : public CBaseCIEColorSpace {
 public:
  std::int32_t ConvertToCMYK(const std::uint8_t* s, std::uint8_t* d) override;
  std::int32_t ConvertToCMYKF(const float* s, std::uint8_t* d) override;
  std::int32_t ConvertToGray(const std::uint8_t* s, std::uint8_t* d) override;
  std::int32_t ConvertToGrayF(const float* s, std::uint8_t* d) override;
  std::int32_t ConvertToRGB(const std::uint8_t* s, std::uint8_t* d) override;
  std::int32_t ConvertToRGBF(const float* s, std::uint8_t* d) override;
  void FreeConversions() override;
  void* GetConversion(std::int32_t target, std::int32_t intent, const std::uint8_t** table) override;
  std::int32_t GetNumComponents() const override { return 3; }
  std::int32_t GetNumDeviceComponents() const override { return 3; }
  std::int32_t GetDeviceFamily() const override { return 0; }
  bool IsAdditive() const override { return true; }
  // lcms2 transforms made since construction (for tests of the cache).
  std::int32_t TransformsBuilt() const noexcept { return m_TransformsBuilt; }

 protected:
  CMultiCIEColorSpace(std::int32_t kind, CColorManager* manager) noexcept : CBaseCIEColorSpace(kind, manager) {}
  // The defaults per target (RGB, CMYK, gray); called by the constructors.
  void SetDefaults(const TConvertFloats (&floats)[3], const TConvertBytes (&bytes)[3]) noexcept;
  // Builds the entry's transform with the input format; the float converter
  // given. 0, or the engine error code (ignoreNonFatal: a non-fatal failure
  // of the manager or the profile leaves the built-in conversion).
  std::int32_t PrepareTransform(std::int32_t intent, std::int32_t target, std::uint32_t inFormat,
                                TConvertFloats floatConverter, bool ignoreNonFatal);
  TMultiEntry& Entry(std::int32_t target, std::int32_t intent) noexcept {
    return m_Entries[target][intent >= 0 && intent <= 3 ? intent : 2];
  }
  TMultiEntry m_Entries[3][4];
  const TConvertFloats* m_FloatDefaults = nullptr;
  const TConvertBytes* m_ByteDefaults = nullptr;
  std::int32_t m_TransformsBuilt = 0;
};

class CCalRGBColorSpace final : public CMultiCIEColorSpace {
 public:
  explicit CCalRGBColorSpace(CColorManager* manager) noexcept;
  ~CCalRGBColorSpace() override;
  void* GetICCProfile() override;
  std::int32_t GetAlternateType() const override { return esCalRGB; }
  std::int32_t GetColorSpaceType() const override { return esCalRGB; }
  std::int32_t PrepareConversion(std::int32_t intent, std::int32_t target) override;
  bool IsEqual(const IPDFColorSpace& other) const override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) override;
  const float* GetGamma() const override { return HasFlag(kGammaSet) ? Gamma : nullptr; }
  const float* GetMatrix() const override { return HasFlag(kMatrixSet) ? Matrix : nullptr; }

  float Gamma[3] = {1, 1, 1};
  float Matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

class CLabColorSpace final : public CMultiCIEColorSpace {
 public:
  // White balance computed. A bit of its own rather than the black-point
  // flag: a space with a given black point is white-balanced as well, or L*
  // 100 would draw as a yellowish (255, 251, 216) where readers draw white.
  // Once balanced, a space without a black point takes the flag with 0 0 0.
  static constexpr std::uint32_t kWhiteBalanced = 16;

  explicit CLabColorSpace(CColorManager* manager) noexcept;
  ~CLabColorSpace() override;
  void* GetICCProfile() override;
  std::int32_t GetAlternateType() const override { return esLab; }
  std::int32_t GetColorSpaceType() const override { return esLab; }
  std::int32_t PrepareConversion(std::int32_t intent, std::int32_t target) override;
  bool IsEqual(const IPDFColorSpace& other) const override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) override;
  const float* GetRange() const override { return HasFlag(kRangeSet) ? Range : nullptr; }

  // The built-in conversion of L*, a*, b* to RGB bytes.
  void LabToRGB(const float* lab, std::uint8_t* rgb) const noexcept;
  // L*, a*, b* as 8-bit Lab bytes for lcms2.
  void EncodeLab(const float* lab, std::uint8_t* bytes) const noexcept;

  float Range[4] = {-100, 100, -100, 100};
  float WhiteBalance[3] = {1, 1, 1};
};

} // namespace Tarvoni

#pragma once

#include <cstdint>

#include <lcms2.h>

namespace DOCDRV {
class CErrLog;
class CStream;
}

namespace Tarvoni {

class IPDFColorSpace;
class CPDFColorSpaces;
class CICCProfStream;

// Colour-management flags of the set-up operations.
enum TColorMgmtFlags : std::int32_t { icmDefault = 0, icmBPCompensation = 1, icmCheckBlackPoint = 2 };

// Profiles from files: for each of DefInGray, DefInRGB, DefInCMYK,
// DeviceProfile and SoftProof an 8-bit and a UTF-16 path (either may be null).
struct TPDFColorProfiles {
  std::uint32_t StructSize;
  const char* DefInGrayA;
  const std::uint16_t* DefInGrayW;
  const char* DefInRGBA;
  const std::uint16_t* DefInRGBW;
  const char* DefInCMYKA;
  const std::uint16_t* DefInCMYKW;
  const char* DeviceProfileA;
  const std::uint16_t* DeviceProfileW;
  const char* SoftProofA;
  const std::uint16_t* SoftProofW;
};

// Profiles in memory: a buffer and its length each; given when both are set.
struct TPDFColorProfilesEx {
  std::uint32_t StructSize;
  const void* DefInGray;
  std::uint32_t DefInGraySize;
  const void* DefInRGB;
  std::uint32_t DefInRGBSize;
  const void* DefInCMYK;
  std::uint32_t DefInCMYKSize;
  const void* DeviceProfile;
  std::uint32_t DeviceProfileSize;
  const void* SoftProof;
  std::uint32_t SoftProofSize;
};

// lcms2 pixel formats the colour spaces convert with.
constexpr std::uint32_t kFormatGray8 = TYPE_GRAY_8;
constexpr std::uint32_t kFormatRGB8 = TYPE_RGB_8;
constexpr std::uint32_t kFormatCMYK8 = TYPE_CMYK_8;
constexpr std::uint32_t kFormatLab8 = TYPE_Lab_8;

// The lcms2 intent of a rendering-intent index (absolute colorimetric 0,
// perceptual 1, relative colorimetric 2, saturation 3; others relative).
std::uint32_t LcmsIntent(std::int32_t intent) noexcept;
// The 8-bit lcms2 format that matches a profile's data colour space.
std::uint32_t ProfileFormat(cmsHPROFILE profile) noexcept;
// A gray profile with the D50 white point and a gamma 2.2 curve; null when
// lcms2 fails.
cmsHPROFILE CreateDefaultGrayProfile() noexcept;

// The engine object's ICC colour management: the profiles the user gave
// (default input profiles for device colours, the output device's profile,
// a soft proof), the destination device family, the output-intent profile
// of the document being rendered and the page's default colour spaces.
// Colour spaces ask it for the destination profile when they prepare a
// conversion; without a colour manager they use their built-in formulas.
// Profiles and the soft-proof stream are owned, the spaces and the log not.
class CColorManager {
 public:
  CColorManager(DOCDRV::CErrLog* log, CPDFColorSpaces* spaces) noexcept;
  ~CColorManager();
  CColorManager(const CColorManager&) = delete;
  CColorManager& operator=(const CColorManager&) = delete;

  // Loads the profiles and chooses the destination; 0 or a negative engine
  // error code. On failure no profile opened by the call stays open.
  std::int32_t InitFromFiles(const TPDFColorProfiles* profiles, std::int32_t destSpace, std::int32_t flags);
  std::int32_t InitFromBuffers(const TPDFColorProfilesEx* profiles, std::int32_t destSpace, std::int32_t flags);
  // The check an initialisation makes before it touches anything: E_SYNTAX_ERROR
  // 474 for CMYK output without a device profile, else 0. A set-up call makes
  // it before resetting a working manager, so that this failure keeps it.
  static std::int32_t CheckSetUp(const TPDFColorProfiles* profiles, std::int32_t destSpace) noexcept;
  static std::int32_t CheckSetUp(const TPDFColorProfilesEx* profiles, std::int32_t destSpace) noexcept;
  // Releases everything an initialisation set.
  void Reset() noexcept;

  // The output profile of a conversion to a device family and its format;
  // null when no managed conversion is possible. May throw engine errors
  // (a damaged default-space profile).
  cmsHPROFILE GetTargetProfile(std::int32_t target, std::uint32_t* format);
  // Transform for device colours of family source (0 RGB, 1 CMYK, 2 gray)
  // to the target family; null when there is no profile to convert with.
  // Throws out of memory when lcms2 cannot build it. The caller owns it.
  cmsHTRANSFORM CreateDeviceTransform(std::int32_t source, std::int32_t target, std::int32_t intent);
  // Prepares the conversion of device colours of a family (0 RGB, 1 CMYK,
  // 2 gray) to the target through the page's default space of that family
  // or the device space, and returns its transform and lookup table (null
  // for another family). Throws the engine error of a failed preparation.
  // The hook through which spot-colour spaces convert their alternates.
  void* PrepareDeviceConversion(std::int32_t family, std::int32_t target, std::int32_t intent,
                                const std::uint8_t** table);
  // The colour space that converts device colours of a family (0 RGB,
  // 1 CMYK, 2 gray): the page's default space of that family, else the
  // device space; null for other families.
  IPDFColorSpace* DeviceColorSpace(std::int32_t family) const noexcept;
  // Makes an output intent's profile the proof profile (null drops it); 0,
  // E_FILE_ERROR 286 or out of memory.
  std::int32_t SetOutputIntentProfile(CICCProfStream* profile, DOCDRV::CErrLog* log);
  void DropOutputIntent() noexcept;
  // The device profile serialised (cached); its size, 0 when there is none.
  std::int32_t GetDeviceProfileData(const void** data);
  // Links every colour space of the list to this manager and releases their
  // cached conversions.
  void AttachColorSpaces() noexcept;
  // The page's default colour spaces (null when absent).
  void SetDefaultSpaces(IPDFColorSpace* gray, IPDFColorSpace* rgb, IPDFColorSpace* cmyk) noexcept;

  // The output intent's profile conversions go through now, or null.
  const CICCProfStream* ActiveOutputIntent() const noexcept { return m_ActiveOutputIntent; }
  cmsHPROFILE ProofProfile() const noexcept { return m_ProofProfile; }
  cmsHPROFILE DeviceProfile() const noexcept { return m_DeviceProfile; }
  std::uint32_t TransformFlags() const noexcept { return m_TransformFlags; }
  std::int32_t DestinationFamily() const noexcept { return m_DestFamily; }
  IPDFColorSpace* DestinationSpace() const noexcept { return m_DestSpace; }
  std::int32_t Flags() const noexcept { return m_Flags; }
  std::int32_t ProofFamily() const noexcept { return m_ProofFamily; }
  DOCDRV::CErrLog* ErrLog() const noexcept { return m_ErrLog; }

 private:
  // Opens a profile of the set-up: from the record's buffer pair or file
  // paths. Null when it is not given (given is then false) or fails.
  struct TSource {
    const void* Buffer = nullptr;
    std::uint32_t Size = 0;
    const char* Path = nullptr;
    const std::uint16_t* PathW = nullptr;
    // Any path counts as given, an empty one too (it cannot be opened).
    bool Given() const noexcept;
    // A buffer, or a path that is not empty.
    bool HasData() const noexcept;
  };
  std::int32_t Init(const TSource (&sources)[5], std::int32_t destSpace, std::int32_t flags);
  cmsHPROFILE Open(const TSource& source);
  std::int32_t LoadSoftProof(const TSource& source);
  void CloseProfiles() noexcept;
  void ResetSpaces(CColorManager* manager) noexcept;

  IPDFColorSpace* m_DeviceCMYK;
  IPDFColorSpace* m_DeviceGray;
  IPDFColorSpace* m_DeviceRGB;
  std::uint32_t m_TransformFlags = 0;
  CPDFColorSpaces* m_Spaces;
  IPDFColorSpace* m_DefaultCMYK = nullptr;
  IPDFColorSpace* m_DefaultGray = nullptr;
  IPDFColorSpace* m_DefaultRGB = nullptr;
  cmsHPROFILE m_CMYKProfile = nullptr;
  cmsHPROFILE m_GrayProfile = nullptr;
  cmsHPROFILE m_RGBProfile = nullptr;
  IPDFColorSpace* m_DestSpace;
  std::uint32_t m_DestFormat = kFormatGray8;
  cmsHPROFILE m_DeviceProfile = nullptr;
  std::int32_t m_DestFamily = 2;
  void* m_DeviceProfileData = nullptr;
  std::uint32_t m_DeviceProfileSize = 0;
  DOCDRV::CErrLog* m_ErrLog;
  std::int32_t m_Flags = 0;
  CICCProfStream* m_ActiveOutputIntent = nullptr;
  std::int32_t m_ProofFamily = -1;
  cmsHPROFILE m_ProofProfile = nullptr;
  CICCProfStream* m_SoftProofStream = nullptr;
};

} // namespace Tarvoni

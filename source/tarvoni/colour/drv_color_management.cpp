// The colour manager: profiles of the set-up, the destination family and
// the output-intent profile, on lcms2 with its default context.
#include "tarvoni/colour/drv_color_management.h"

#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <memory>

#include "foundation/drv_errlog.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_stream.h"
#include "tarvoni/colour/pdf_colorspace_icc.h"
#include "tarvoni/colour/pdf_colorspace_list.h"
#include "tarvoni/document/engine_errors.h"

namespace Tarvoni {

namespace {
using DOCDRV::MakeErrCode;
constexpr std::int32_t kCMYKNeedsDevice = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 474);
constexpr std::int32_t kOpenGray = MakeErrCode(DOCDRV::E_FILE_ERROR, 440);
constexpr std::int32_t kOpenRGB = MakeErrCode(DOCDRV::E_FILE_ERROR, 441);
constexpr std::int32_t kOpenCMYK = MakeErrCode(DOCDRV::E_FILE_ERROR, 442);
constexpr std::int32_t kOpenDevice = MakeErrCode(DOCDRV::E_FILE_ERROR, 443);
constexpr std::int32_t kOpenProof = MakeErrCode(DOCDRV::E_FILE_ERROR, 451);
constexpr std::int32_t kProofSpace = MakeErrCode(DOCDRV::E_FILE_ERROR, 458);
constexpr std::int32_t kDeviceSpace = MakeErrCode(DOCDRV::E_FILE_ERROR, 465);
constexpr std::int32_t kInputSpace = MakeErrCode(DOCDRV::E_FILE_ERROR, 288);
constexpr std::int32_t kDamaged = MakeErrCode(DOCDRV::E_FILE_ERROR, 286);
constexpr std::int32_t kEnumUndefined = MakeErrCode(DOCDRV::E_VALUE_ERROR, 234);
using Tarvoni::EngineErr::kOutOfMemory;

// The values index the five-element sources arrays, so InitFromFiles, InitFromBuffers and Init
// have to agree on this order.
enum TProfileSlot { kSlotGray, kSlotRGB, kSlotCMYK, kSlotDevice, kSlotProof };

// Takes the handle by reference and clears it, so a second call on the same member does nothing.
void Close(cmsHPROFILE& profile) noexcept {
  if (profile) cmsCloseProfile(profile);
  profile = nullptr;
}
} // namespace

std::uint32_t LcmsIntent(std::int32_t intent) noexcept {
  static constexpr std::uint32_t kTable[4] = {INTENT_ABSOLUTE_COLORIMETRIC, INTENT_PERCEPTUAL,
                                              INTENT_RELATIVE_COLORIMETRIC, INTENT_SATURATION};
  // An index outside 0 to 3, such as 7 or -1, falls back to relative colorimetric and does not
  // read past the table.
  return intent >= 0 && intent <= 3 ? kTable[intent] : INTENT_RELATIVE_COLORIMETRIC;
}

std::uint32_t ProfileFormat(cmsHPROFILE profile) noexcept {
  switch (cmsGetColorSpace(profile)) {
    case cmsSigLabData: return kFormatLab8;
    case cmsSigRgbData: return kFormatRGB8;
    case cmsSigCmykData: return kFormatCMYK8;
    // Spaces not listed above get the one-byte gray layout, so a caller for whom that matters has
    // to test the colour space itself.
    default: return kFormatGray8;
  }
}

cmsHPROFILE CreateDefaultGrayProfile() noexcept {
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
  if (!curve) return nullptr;
  cmsHPROFILE profile = cmsCreateGrayProfileTHR(nullptr, cmsD50_xyY(), curve);
  // The profile keeps its own copy of the curve, so the curve is freed here whether or not the
  // profile could be created.
  cmsFreeToneCurve(curve);
  return profile;
}

// Differs from HasData for an empty path. With "" as the device path, Init for destination 0
// counts the profile as given and fails with kOpenDevice, while for destination 1 it already stops
// at kCMYKNeedsDevice.
bool CColorManager::TSource::Given() const noexcept { return (Buffer && Size) || Path || PathW; }

bool CColorManager::TSource::HasData() const noexcept {
  return (Buffer && Size) || (Path && *Path) || (PathW && *PathW);
}

// Family numbers are 0 for RGB, 1 for CMYK and 2 for gray. The manager starts with gray as
// destination but holds no profile until an initialisation succeeds. The spaces list is
// dereferenced here and must not be null.
CColorManager::CColorManager(DOCDRV::CErrLog* log, CPDFColorSpaces* spaces) noexcept
    : m_DeviceCMYK(spaces->Device(1)),
      m_DeviceGray(spaces->Device(2)),
      m_DeviceRGB(spaces->Device(0)),
      m_Spaces(spaces),
      m_DestSpace(spaces->Device(2)),
      m_ErrLog(log) {}

CColorManager::~CColorManager() {
  CloseProfiles();
  std::free(m_DeviceProfileData);
}

void CColorManager::CloseProfiles() noexcept {
  Close(m_CMYKProfile);
  Close(m_GrayProfile);
  Close(m_RGBProfile);
  Close(m_DeviceProfile);
  Close(m_ProofProfile);
  // The active intent may point at this very stream, so it is cleared together with it. A proof
  // family of -1 matches none of the device families.
  delete m_SoftProofStream;
  m_SoftProofStream = nullptr;
  m_ActiveOutputIntent = nullptr;
  m_ProofFamily = -1;
}

// The three device spaces are reset separately, in addition to those the list enumerates.
void CColorManager::ResetSpaces(CColorManager* manager) noexcept {
  for (std::int32_t i = 0; i < m_Spaces->Count(); ++i) m_Spaces->At(i)->ResetColorManager(manager);
  m_DeviceCMYK->ResetColorManager(manager);
  m_DeviceGray->ResetColorManager(manager);
  m_DeviceRGB->ResetColorManager(manager);
}

void CColorManager::Reset() noexcept {
  // The spaces let go of their conversions while the profiles are still open. The destination
  // family, its format and the flags keep their old values until the next Init sets them.
  ResetSpaces(this);
  m_DefaultCMYK = m_DefaultGray = m_DefaultRGB = nullptr;
  std::free(m_DeviceProfileData);
  m_DeviceProfileData = nullptr;
  m_DeviceProfileSize = 0;
  CloseProfiles();
}

void CColorManager::AttachColorSpaces() noexcept {
  for (std::int32_t i = 0; i < m_Spaces->Count(); ++i) m_Spaces->At(i)->ResetColorManager(this);
}

void CColorManager::SetDefaultSpaces(IPDFColorSpace* gray, IPDFColorSpace* rgb, IPDFColorSpace* cmyk) noexcept {
  // A default space with the wrong component count is ignored, because GetTargetProfile derives
  // the pixel format from the family alone. A four-component space passed as rgb would otherwise
  // be used with the three-byte RGB format; here it becomes null and the device space applies.
  m_DefaultGray = gray && gray->GetNumComponents() == 1 ? gray : nullptr;
  m_DefaultRGB = rgb && rgb->GetNumComponents() == 3 ? rgb : nullptr;
  m_DefaultCMYK = cmyk && cmyk->GetNumComponents() == 4 ? cmyk : nullptr;
}

// A buffer takes precedence over the paths, and the 8-bit path over the UTF-16 one. Call it for a
// source that is Given, since otherwise a null path would reach OpenFileW. lcms2 copies the memory
// block, so the caller's buffer need not outlive the call.
cmsHPROFILE CColorManager::Open(const TSource& source) {
  if (source.Buffer && source.Size) return cmsOpenProfileFromMemTHR(nullptr, source.Buffer, source.Size);
  DOCDRV::CStream file;
  const bool opened = source.Path ? file.OpenFile(source.Path, "rb") : file.OpenFileW(source.PathW, "rb");
  if (!opened) return nullptr;
  cmsHPROFILE profile = cmsOpenProfileFromStreamTHR(nullptr, file.GetFile(), "r");
  // The profile owns the FILE now and closes it.
  if (profile) file.DetachFile();
  return profile;
}

// Reads the source twice: once as an open lcms2 profile, once as raw bytes in a stream that can
// stand in for an output intent. An error can leave either half behind, and Init clears both
// through CloseProfiles.
std::int32_t CColorManager::LoadSoftProof(const TSource& source) {
  m_ProofProfile = Open(source);
  if (!m_ProofProfile) return kOpenProof;
  if (m_SoftProofStream) m_SoftProofStream->Close();
  else m_SoftProofStream = new (std::nothrow) CICCProfStream();
  if (!m_SoftProofStream) return kOutOfMemory;
  if (source.Buffer && source.Size) {
    const std::int32_t rc = m_SoftProofStream->Append(source.Buffer, source.Size);
    if (rc < 0) return rc;
  } else {
    DOCDRV::CStream& s = *m_SoftProofStream;
    const bool opened = source.Path && *source.Path ? s.OpenFile(source.Path, "rb") : s.OpenFileW(source.PathW, "rb");
    if (!opened) return kOpenProof;
    // The whole file is read into memory. The result is checked after CloseFile so that the file
    // is released on failure too.
    const std::int32_t rc = s.LoadFile();
    s.CloseFile();
    s.SetMemoryMode(1);
    if (rc < 0) return rc;
  }
  m_SoftProofStream->SetPosition(0);
  // N is the number of components. The proof family uses the device numbers 0 to 2, plus 5 for
  // Lab, and is later compared with conversion targets and with the type of an intent's alternate
  // space.
  switch (cmsGetColorSpace(m_ProofProfile)) {
    case cmsSigCmykData: m_SoftProofStream->N = 4; m_ProofFamily = 1; break;
    case cmsSigGrayData: m_SoftProofStream->N = 1; m_ProofFamily = 2; break;
    case cmsSigLabData: m_SoftProofStream->N = 3; m_ProofFamily = 5; break;
    case cmsSigRgbData: m_SoftProofStream->N = 3; m_ProofFamily = 0; break;
    default: return kProofSpace;
  }
  return 0;
}

std::int32_t CColorManager::InitFromFiles(const TPDFColorProfiles* p, std::int32_t destSpace, std::int32_t flags) {
  TSource sources[5];
  // With a null record all five sources stay empty, and Init then builds a default profile for
  // destination 0 or 2.
  if (p) {
    sources[kSlotGray] = {nullptr, 0, p->DefInGrayA, p->DefInGrayW};
    sources[kSlotRGB] = {nullptr, 0, p->DefInRGBA, p->DefInRGBW};
    sources[kSlotCMYK] = {nullptr, 0, p->DefInCMYKA, p->DefInCMYKW};
    sources[kSlotDevice] = {nullptr, 0, p->DeviceProfileA, p->DeviceProfileW};
    sources[kSlotProof] = {nullptr, 0, p->SoftProofA, p->SoftProofW};
  }
  return Init(sources, destSpace, flags);
}

std::int32_t CColorManager::InitFromBuffers(const TPDFColorProfilesEx* p, std::int32_t destSpace,
                                            std::int32_t flags) {
  TSource sources[5];
  // A buffer with size 0 counts as not given, even if its pointer is set.
  if (p) {
    sources[kSlotGray] = {p->DefInGray, p->DefInGraySize, nullptr, nullptr};
    sources[kSlotRGB] = {p->DefInRGB, p->DefInRGBSize, nullptr, nullptr};
    sources[kSlotCMYK] = {p->DefInCMYK, p->DefInCMYKSize, nullptr, nullptr};
    sources[kSlotDevice] = {p->DeviceProfile, p->DeviceProfileSize, nullptr, nullptr};
    sources[kSlotProof] = {p->SoftProof, p->SoftProofSize, nullptr, nullptr};
  }
  return Init(sources, destSpace, flags);
}

std::int32_t CColorManager::CheckSetUp(const TPDFColorProfiles* p, std::int32_t destSpace) noexcept {
  const TSource device = p ? TSource{nullptr, 0, p->DeviceProfileA, p->DeviceProfileW} : TSource{};
  return destSpace == 1 && !device.HasData() ? kCMYKNeedsDevice : 0;
}

std::int32_t CColorManager::CheckSetUp(const TPDFColorProfilesEx* p, std::int32_t destSpace) noexcept {
  const TSource device = p ? TSource{p->DeviceProfile, p->DeviceProfileSize, nullptr, nullptr} : TSource{};
  return destSpace == 1 && !device.HasData() ? kCMYKNeedsDevice : 0;
}

// Expects the profile members to be null, as after construction or Reset, because opened handles
// are stored over them. The destination check comes first so that its failure changes nothing;
// each later failure closes all profiles through fail.
std::int32_t CColorManager::Init(const TSource (&sources)[5], std::int32_t destSpace, std::int32_t flags) {
  if (destSpace == 1 && !sources[kSlotDevice].HasData()) return kCMYKNeedsDevice;
  m_TransformFlags = (flags & icmBPCompensation) ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0;
  auto fail = [this](std::int32_t code) {
    CloseProfiles();
    return code;
  };
  if (sources[kSlotProof].Given()) {
    const std::int32_t rc = LoadSoftProof(sources[kSlotProof]);
    if (rc < 0) return fail(rc);
  }
  // Ties each input slot to its member, its error code and the colour space its profile must have.
  struct TInput {
    TProfileSlot Slot;
    cmsHPROFILE* Profile;
    std::int32_t OpenError;
    cmsColorSpaceSignature Space;
  };
  const TInput inputs[3] = {{kSlotGray, &m_GrayProfile, kOpenGray, cmsSigGrayData},
                            {kSlotRGB, &m_RGBProfile, kOpenRGB, cmsSigRgbData},
                            {kSlotCMYK, &m_CMYKProfile, kOpenCMYK, cmsSigCmykData}};
  for (const TInput& in : inputs) {
    if (!sources[in.Slot].Given()) continue;
    *in.Profile = Open(sources[in.Slot]);
    if (!*in.Profile) return fail(in.OpenError);
    // CreateDeviceTransform pairs these profiles with fixed formats, so a CMYK profile in the RGB
    // slot would be fed three bytes per pixel where it needs four.
    if (cmsGetColorSpace(*in.Profile) != in.Space) return fail(kInputSpace);
  }
  if (sources[kSlotDevice].Given()) {
    m_DeviceProfile = Open(sources[kSlotDevice]);
    if (!m_DeviceProfile) return fail(kOpenDevice);
    // The profile decides the destination, not the argument: destSpace 0 with a CMYK device
    // profile becomes 1, and CMYK8 is the output format.
    switch (cmsGetColorSpace(m_DeviceProfile)) {
      case cmsSigGrayData: destSpace = 2; break;
      case cmsSigRgbData: destSpace = 0; break;
      case cmsSigCmykData: destSpace = 1; break;
      default: return fail(kDeviceSpace);
    }
  } else {
    // Destination 1 cannot arrive here because of the first check. An undefined value gets a gray
    // profile for the moment, which fail closes again in the switch below.
    m_DeviceProfile = destSpace == 0 ? cmsCreate_sRGBProfileTHR(nullptr) : CreateDefaultGrayProfile();
    if (!m_DeviceProfile) return fail(kOutOfMemory);
  }
  // Family, space and format describe the same destination and have to change together.
  switch (destSpace) {
    case 0: m_DestFamily = 0; m_DestSpace = m_DeviceRGB; m_DestFormat = kFormatRGB8; break;
    case 1: m_DestFamily = 1; m_DestSpace = m_DeviceCMYK; m_DestFormat = kFormatCMYK8; break;
    case 2: m_DestFamily = 2; m_DestSpace = m_DeviceGray; m_DestFormat = kFormatGray8; break;
    default: return fail(kEnumUndefined);
  }
  // Spaces are linked after the last step that can fail, so a failed set-up does not attach them
  // to a manager without profiles.
  AttachColorSpaces();
  m_DeviceCMYK->SetColorManager(this);
  m_DeviceGray->SetColorManager(this);
  m_DeviceRGB->SetColorManager(this);
  m_Flags = flags;
  return 0;
}

// Looks in a fixed order: the device profile for the destination family, then the page's default
// space, then the soft proof, then the document's output intent. The returned handle stays owned
// elsewhere, so the caller must not close it.
cmsHPROFILE CColorManager::GetTargetProfile(std::int32_t target, std::uint32_t* format) {
  if (target == m_DestFamily) {
    if (format) *format = m_DestFormat;
    return m_DeviceProfile;
  }
  IPDFColorSpace* override = target == 0 ? m_DefaultRGB : target == 1 ? m_DefaultCMYK : m_DefaultGray;
  if (override) {
    if (cmsHPROFILE profile = override->GetICCProfile()) {
      if (format) *format = target == 0 ? kFormatRGB8 : target == 1 ? kFormatCMYK8 : kFormatGray8;
      return profile;
    }
  }
  // The soft proof is in force itself, so it serves targets of its own family and no others.
  if (m_SoftProofStream && m_ProofProfile && m_ActiveOutputIntent == m_SoftProofStream) {
    if (target != m_ProofFamily) return nullptr;
    if (format) *format = ProfileFormat(m_ProofProfile);
    return m_ProofProfile;
  }
  if (!m_ActiveOutputIntent || !m_ActiveOutputIntent->Alternate || !m_ProofProfile) return nullptr;
  // While a soft proof is loaded, m_ProofProfile still holds that profile even if a document
  // intent of another family is active. With a CMYK soft proof and an intent whose alternate is
  // family 0, target 0 passes this test but fails the format comparison below, and the result is
  // null.
  if (m_ActiveOutputIntent->Alternate->GetDeviceFamily() != target) return nullptr;
  // The document's /N and alternate need not agree with the profile data.
  // A profile of another layout than the target family would write more or
  // fewer bytes than the caller's device colour holds: no managed conversion.
  const std::uint32_t proofFormat = ProfileFormat(m_ProofProfile);
  if (proofFormat != (target == 0 ? kFormatRGB8 : target == 1 ? kFormatCMYK8 : kFormatGray8)) return nullptr;
  if (format) *format = proofFormat;
  return m_ProofProfile;
}

cmsHTRANSFORM CColorManager::CreateDeviceTransform(std::int32_t source, std::int32_t target, std::int32_t intent) {
  if (source < 0 || source > 2) return nullptr;
  std::uint32_t outFormat = 0;
  cmsHPROFILE output = GetTargetProfile(target, &outFormat);
  // Checked before a temporary profile is created, so there is nothing to release on this path.
  if (!output) return nullptr;
  cmsHPROFILE input = nullptr;
  std::uint32_t inFormat = 0;
  cmsHPROFILE temporary = nullptr;
  const cmsColorSpaceSignature proofSpace = m_ProofProfile ? cmsGetColorSpace(m_ProofProfile) : cmsSigXYZData;
  if (source == 0 || source == 1) {
    const cmsColorSpaceSignature space = source == 0 ? cmsSigRgbData : cmsSigCmykData;
    // Device values are read in the proof profile's space if that has the same layout, else
    // through the user's input profile, else as values of the destination itself. Without any of
    // these there is no managed conversion.
    if (m_ProofProfile && proofSpace == space) input = m_ProofProfile;
    else if (source == 0 ? m_RGBProfile : m_CMYKProfile) input = source == 0 ? m_RGBProfile : m_CMYKProfile;
    else if (m_DestFamily == source) input = m_DeviceProfile;
    else return nullptr;
    inFormat = source == 0 ? kFormatRGB8 : kFormatCMYK8;
  } else {
    inFormat = kFormatGray8;
    // Gray goes through a CMYK proof as CMYK, so the transform then takes four bytes per pixel
    // instead of one, and whoever runs it has to supply gray in that form.
    if (m_ProofProfile && proofSpace == cmsSigCmykData) {
      input = m_ProofProfile;
      inFormat = kFormatCMYK8;
    } else if (m_ProofProfile && proofSpace == cmsSigGrayData) {
      input = m_ProofProfile;
    } else if (m_GrayProfile) {
      input = m_GrayProfile;
    } else {
      temporary = CreateDefaultGrayProfile();
      if (!temporary) throw DOCDRV::CDrvException(kOutOfMemory);
      input = temporary;
    }
  }
  cmsHTRANSFORM t;
  // lcms2 ignores the proof profile unless cmsFLAGS_SOFTPROOFING is set. The requested intent
  // applies from input to output, while the proofing step uses relative colorimetric.
  if (m_ProofProfile)
    t = cmsCreateProofingTransform(input, inFormat, output, outFormat, m_ProofProfile, LcmsIntent(intent),
                                   INTENT_RELATIVE_COLORIMETRIC, m_TransformFlags | cmsFLAGS_SOFTPROOFING);
  else
    t = cmsCreateTransform(input, inFormat, output, outFormat, LcmsIntent(intent), m_TransformFlags);
  // A finished transform no longer needs its profiles. Closing comes before the null check so that
  // the throw does not leak the temporary one.
  if (temporary) cmsCloseProfile(temporary);
  if (!t) throw DOCDRV::CDrvException(kOutOfMemory);
  return t;
}

IPDFColorSpace* CColorManager::DeviceColorSpace(std::int32_t family) const noexcept {
  if (family < 0 || family > 2) return nullptr;
  IPDFColorSpace* override = family == 0 ? m_DefaultRGB : family == 1 ? m_DefaultCMYK : m_DefaultGray;
  // The page's default space replaces the device space of its family, so plain device colours
  // follow it too.
  return override ? override : family == 0 ? m_DeviceRGB : family == 1 ? m_DeviceCMYK : m_DeviceGray;
}

void* CColorManager::PrepareDeviceConversion(std::int32_t family, std::int32_t target, std::int32_t intent,
                                             const std::uint8_t** table) {
  // Cleared first, so the caller sees a null table for an unknown family and when preparation
  // throws.
  if (table) *table = nullptr;
  IPDFColorSpace* space = DeviceColorSpace(family);
  if (!space) return nullptr;
  // Preparation has to precede GetConversion. Mind the argument order: intent comes first here,
  // target first in the call below.
  const std::int32_t rc = space->PrepareConversion(intent, target);
  if (rc < 0) throw DOCDRV::CDrvException(rc);
  return space->GetConversion(target, intent, table);
}

void CColorManager::DropOutputIntent() noexcept {
  ResetSpaces(this);
  // With a soft-proof stream present, the proof profile belongs to the soft proof and has to
  // survive the change of document intent.
  if (!m_SoftProofStream) Close(m_ProofProfile);
  m_ActiveOutputIntent = nullptr;
}

std::int32_t CColorManager::SetOutputIntentProfile(CICCProfStream* profile, DOCDRV::CErrLog* log) {
  // Happens on each call, even one that changes nothing else, so the page's default spaces have to
  // be set after the output intent.
  m_DefaultCMYK = m_DefaultGray = m_DefaultRGB = nullptr;
  if (!profile) {
    if (!m_SoftProofStream && m_ActiveOutputIntent) DropOutputIntent();
    return 0;
  }
  // With a soft proof loaded the intent's data is not decoded. The soft proof stands in for an
  // intent of its own family; otherwise the document's stream becomes active and the proof profile
  // stays as it is.
  if (m_SoftProofStream) {
    if (m_ActiveOutputIntent == m_SoftProofStream) return 0;
    DropOutputIntent();
    const bool sameFamily = profile->Alternate && profile->Alternate->GetColorSpaceType() == m_ProofFamily;
    m_ActiveOutputIntent = sameFamily ? m_SoftProofStream : profile;
    return 0;
  }
  // Decoded before the old intent is touched, so a decoding error leaves that one in force.
  DOCDRV::CStream data(128);
  try {
    profile->DecodeInto(data, false, nullptr);
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  }
  // Close also nulls the handle, so DropOutputIntent finds nothing left to close and just resets
  // the spaces and the active intent.
  Close(m_ProofProfile);
  DropOutputIntent();
  // Cleared so that ENOMEM afterwards can be put down to the open call. Empty data skips the call,
  // leaves errno at 0 and yields kDamaged.
  errno = 0;
  m_ProofProfile = data.GetSize() ? cmsOpenProfileFromMemTHR(nullptr, data.GetBuffer(0), data.GetSize()) : nullptr;
  // The previous intent is already gone here, so after a failure neither a proof profile nor an
  // active intent remains.
  if (!m_ProofProfile) return errno == ENOMEM ? kOutOfMemory : kDamaged;
  m_ActiveOutputIntent = profile;
  cmsCIEXYZ black;
  cmsCIELab lab;
  // This produces a warning and does not reject the profile. Lightness runs from 0 for black to
  // 100, so a black point at 40 is logged and one at exactly 35 is not.
  if (cmsDetectBlackPoint(&black, m_ProofProfile, INTENT_RELATIVE_COLORIMETRIC, 0)) {
    cmsXYZ2Lab(cmsD50_XYZ(), &lab, &black);
    if (lab.L > 35.0 && log)
      log->AddMessage("drv_color_management", __LINE__, "Black point in output intent is very high!", -1, -1);
  }
  return 0;
}

std::int32_t CColorManager::GetDeviceProfileData(const void** data) {
  // The cached block remains owned by the manager and is valid until Reset or destruction, so the
  // caller must not free it.
  if (m_DeviceProfileData) {
    if (data) *data = m_DeviceProfileData;
    return static_cast<std::int32_t>(m_DeviceProfileSize);
  }
  if (!m_DeviceProfile) return 0;
  cmsUInt32Number size = 0;
  // The first call, without a buffer, asks for the size and the second fills the block. A failure
  // returns 0, leaves *data untouched and is not cached, so a later call tries again.
  if (!cmsSaveProfileToMem(m_DeviceProfile, nullptr, &size) || size == 0) return 0;
  void* buffer = std::malloc(size);
  if (!buffer) return kOutOfMemory;
  if (!cmsSaveProfileToMem(m_DeviceProfile, buffer, &size)) {
    std::free(buffer);
    return 0;
  }
  m_DeviceProfileData = buffer;
  m_DeviceProfileSize = size;
  if (data) *data = buffer;
  return static_cast<std::int32_t>(size);
}

} // namespace Tarvoni

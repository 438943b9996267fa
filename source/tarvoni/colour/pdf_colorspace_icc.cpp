// ICC-based colour spaces and the profile streams they embed.
#include "tarvoni/colour/pdf_colorspace_icc.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include <lcms2.h>

#include "foundation/drv_errlog.h"
#include "foundation/drv_exception.h"
#include "tarvoni/colour/drv_color_management.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

namespace {
constexpr std::int32_t kDamagedProfile = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 286);
using ColorConv::kTargetBytes;
// Indexed by target, 0 for RGB, 1 for CMYK and 2 for gray; m_Entries and kTargetBytes use the same
// order, so the three must stay in step.
constexpr TConvertBytes kAlternateDefaults[3] = {ColorConv::AlternateToRGB, ColorConv::AlternateToCMYK,
                                                 ColorConv::AlternateToGray};

// Rounded to the nearest integer (halves away from zero), then 0..255.
std::uint8_t RoundByte(double v) noexcept {
  // NaN fails both comparisons of the clamp below and would reach the cast, which is undefined for
  // it.
  if (std::isnan(v)) return 0;
  const double r = v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5);
  // The clamp comes before the cast because converting an out-of-range double to a byte is
  // undefined. 127.5 becomes 128, 300 becomes 255 and -0.4 becomes 0.
  return static_cast<std::uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
}
} // namespace

// ---------------------------------------------------------------------------
// Profile stream

CICCProfStream::CICCProfStream() noexcept : DOCDRV::CStreamObj(128) {
  SetTypeCode(kTypeCode);
  SetMemoryMode(1);
  SetUsed();
}

// Numbers the stream first, then its metadata, then the alternate, and returns the next free
// number so that the caller can go on counting from it.
std::int32_t CICCProfStream::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  next = DOCDRV::CStreamObj::AssignObjNumbers(next, mark, numberPass);
  if (Metadata) next = Metadata->AssignObjNumbers(next, mark, numberPass);
  if (Alternate && !Alternate->IsNameOnly()) {
    // Marked before numbering, since a space that isn't used can be skipped on writing, as
    // CICCBasedColorSpace::WriteObject does, and /Alternate would then refer to an object that
    // doesn't exist.
    Alternate->SetUsed();
    next = Alternate->AssignObjNumbers(next, mark, numberPass);
  }
  return next;
}

void CICCProfStream::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten()) return;
  // Set before anything is written, so a stream shared by several spaces comes out once, even if
  // writing the alternate leads back here.
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  pdf.WriteExtraKeys(this, out, number);
  PutF(out, "/N %d", N);
  // A device alternate goes without saying when N names it.
  const bool impliedAlternate = Alternate && Alternate->IsDeviceSpace() && Alternate->GetNumComponents() == N;
  if (Alternate && !impliedAlternate) {
    Put(out, "/Alternate");
    Alternate->WriteName(out);
  }
  // A first value of kNoRange or less means that no range was given. Otherwise N decides how many
  // min/max pairs are written: one, three or four.
  if (Range[0] > kNoRange) {
    if (N == 3)
      PutF(out, "/Range[%f %f %f %f %f %f]", Range[0], Range[1], Range[2], Range[3], Range[4], Range[5]);
    else if (N == 4)
      PutF(out, "/Range[%f %f %f %f %f %f %f %f]", Range[0], Range[1], Range[2], Range[3], Range[4], Range[5],
           Range[6], Range[7]);
    else if (N == 1)
      PutF(out, "/Range[%f %f]", Range[0], Range[1]);
  }
  if (Metadata) PutF(out, "/Metadata %R", Metadata->GetObjNum(), 0);
  pdf.WriteStreamData(this, number, false);
  pdf.WriteReferencedObjects(out, this);
  // The alternate and the metadata are objects of their own, so they can only follow once this
  // stream's object is complete.
  if (Alternate && !Alternate->IsNameOnly()) Alternate->WriteObject(pdf, out);
  if (Metadata) pdf.WriteStreamObject(Metadata);
}

// ---------------------------------------------------------------------------
// ICC-based space

CICCBasedColorSpace::CICCBasedColorSpace(CColorManager* manager) noexcept : IPDFColorSpace(esICCBased, manager) {
  for (int t = 0; t < 3; ++t)
    for (int i = 0; i < 4; ++i) m_Entries[t][i] = {nullptr, kAlternateDefaults[t], false, nullptr};
}

CICCBasedColorSpace::~CICCBasedColorSpace() {
  // The profile may go before the transforms, because an lcms2 transform doesn't need its profiles
  // once it is created.
  if (m_Profile) cmsCloseProfile(m_Profile);
  CICCBasedColorSpace::FreeConversions();
}

// Puts each entry back to its alternate converter rather than leaving it empty, so Convert still
// works until the next PrepareConversion. Shared transforms belong to someone else and are only
// dropped here.
void CICCBasedColorSpace::FreeConversions() {
  for (int t = 0; t < 3; ++t)
    for (int i = 0; i < 4; ++i) {
      TMultiEntry& e = m_Entries[t][i];
      if (e.Transform && !e.Shared) cmsDeleteTransform(e.Transform);
      e = {nullptr, kAlternateDefaults[t], false, nullptr};
    }
}

// Picks the entry by the intent that PrepareConversion stored last. With a transform, Byte runs
// lcms2; without one it is the default that hands the colour to the alternate. Returns the number
// of bytes written for the target.
std::int32_t CICCBasedColorSpace::Convert(std::int32_t target, const std::uint8_t* s, std::uint8_t* d) {
  TMultiEntry& e = Entry(target, m_Intent);
  IPDFColorSpace* alternate = GetAlternate();
  if (!e.Transform && !alternate) {
    // A space without alternate and without a transform converts to black.
    std::memset(d, 0, static_cast<std::size_t>(kTargetBytes[target]));
    // Zero bytes are black in RGB and gray but white in CMYK, so black needs the K byte set: 0, 0,
    // 0, 255.
    if (target == 1) d[3] = 255;
    return kTargetBytes[target];
  }
  e.Byte(e.Transform, alternate, s, d);
  return kTargetBytes[target];
}

// Turns float components into the bytes Convert expects, in m_Scratch. The buffer belongs to the
// space, so the float converters of one space must not run at the same time.
void CICCBasedColorSpace::EncodeFloats(const float* s) {
  if (GetUserFlags() & kLabData) {
    // 8-bit Lab encoding: L* 0..100 is stretched to 0..255, and a* and b* are shifted by 128. L*
    // 100, a* 0, b* -128 gives 255, 128, 0.
    m_Scratch[0] = RoundByte(s[0] * 2.55);
    m_Scratch[1] = RoundByte(s[1] + 128.0);
    m_Scratch[2] = RoundByte(s[2] + 128.0);
    return;
  }
  const std::int32_t n = GetNumComponents();
  const std::int32_t count = n == 3 ? 3 : n == 4 ? 4 : 1;
  // Components in 0..1 scale to a byte, so 0.5 gives 127.5 and rounds to 128.
  for (std::int32_t i = 0; i < count; ++i) m_Scratch[i] = RoundByte(s[i] * 255.0);
}

std::int32_t CICCBasedColorSpace::ConvertToRGB(const std::uint8_t* s, std::uint8_t* d) { return Convert(0, s, d); }
std::int32_t CICCBasedColorSpace::ConvertToCMYK(const std::uint8_t* s, std::uint8_t* d) { return Convert(1, s, d); }
std::int32_t CICCBasedColorSpace::ConvertToGray(const std::uint8_t* s, std::uint8_t* d) { return Convert(2, s, d); }
std::int32_t CICCBasedColorSpace::ConvertToRGBF(const float* s, std::uint8_t* d) {
  EncodeFloats(s);
  return Convert(0, m_Scratch, d);
}
std::int32_t CICCBasedColorSpace::ConvertToCMYKF(const float* s, std::uint8_t* d) {
  EncodeFloats(s);
  return Convert(1, m_Scratch, d);
}
std::int32_t CICCBasedColorSpace::ConvertToGrayF(const float* s, std::uint8_t* d) {
  EncodeFloats(s);
  return Convert(2, m_Scratch, d);
}

// To be called when the stream holds another profile. Transforms, the open profile and the flags
// all derive from the old data; a kProfileFailed left standing would keep the new profile from
// being tried.
void CICCBasedColorSpace::ProfileReplaced() {
  FreeConversions();
  if (m_Profile) cmsCloseProfile(m_Profile);
  m_Profile = nullptr;
  ClearFlags(kProfileFailed | kAlternateChecked | kLabData);
}

// Opens the profile on first use and keeps it for later calls; the space closes it. Throws rather
// than returning null, which PrepareConversion turns into a fallback to the alternate.
void* CICCBasedColorSpace::GetICCProfile() {
  if (m_Profile) return m_Profile;
  if (!m_Stream) throw DOCDRV::CDrvException(kDamagedProfile);
  DOCDRV::CStream data(128);
  m_Stream->DecodeInto(data, false, nullptr);
  // Cleared so that an ENOMEM found after the open stems from this call; it separates lack of
  // memory from damaged data.
  errno = 0;
  // lcms2 copies the memory block when it opens a profile for reading, so the local stream may go
  // out of scope.
  m_Profile = data.GetSize() ? cmsOpenProfileFromMemTHR(nullptr, data.GetBuffer(0), data.GetSize()) : nullptr;
  if (!m_Profile) throw DOCDRV::CDrvException(errno == ENOMEM ? DOCDRV::E_OUT_OF_MEMORY : kDamagedProfile);
  return m_Profile;
}

std::int32_t CICCBasedColorSpace::GetDeviceFamily() const {
  const IPDFColorSpace* alternate = GetAlternate();
  if (alternate) return alternate->GetDeviceFamily();
  const std::int32_t n = GetNumComponents();
  // Without an alternate the component count decides: 4 is CMYK (1), 1 is gray (2), anything else
  // RGB (0).
  return n == 4 ? 1 : n == 1 ? 2 : 0;
}

std::int32_t CICCBasedColorSpace::GetAlternateType() const {
  const IPDFColorSpace* alternate = m_Stream ? m_Stream->Alternate : nullptr;
  return alternate ? alternate->GetColorSpaceType() : -1;
}

void* CICCBasedColorSpace::GetConversion(std::int32_t target, std::int32_t intent, const std::uint8_t** table) {
  if (table) *table = nullptr;
  if (target < 0 || target > 2) return nullptr;
  return Entry(target, intent).Transform;
}

std::int32_t CICCBasedColorSpace::PrepareConversion(std::int32_t intent, std::int32_t target) {
  if (!m_Stream) return 0;
  if (target < 0 || target > 2) return DOCDRV::E_UNKNOWN_ERROR;
  if (intent < 0 || intent > 3) intent = riRelativeColorimetric;
  IPDFColorSpace* alternate = GetAlternate();
  auto viaAlternate = [&]() -> std::int32_t {
    m_Target = target;
    m_Intent = intent;
    return alternate ? alternate->PrepareConversion(intent, target) : 0;
  };
  // Checked before the failure flag, so a transform that was built earlier stays in use even after
  // another target or intent has failed.
  if (Entry(target, intent).Transform) {
    m_Target = target;
    m_Intent = intent;
    return 0;
  }
  if (GetUserFlags() & kProfileFailed) return viaAlternate();
  if (!(GetUserFlags() & kAlternateChecked)) {
    // With a Lab alternate the float values are L*, a*, b* instead of 0..1, which EncodeFloats has
    // to know. Decided once, until ProfileReplaced clears the flags.
    if (GetAlternateType() == esLab) SetFlags(kLabData);
    SetFlags(kAlternateChecked);
  }
  if (!ColorManager()) return viaAlternate();
  void* transform = nullptr;
  std::int32_t rc = 0;
  try {
    std::uint32_t format = 0;
    // A missing target profile isn't the fault of this space, so kProfileFailed stays clear and a
    // later call tries again.
    if (!ColorManager()->GetTargetProfile(target, &format)) return viaAlternate();
    cmsHPROFILE own = GetICCProfile();
    // Colour values carry /N components; a profile of another component
    // count would make the transform read past them. Such a space converts
    // through its alternate like one with a damaged profile.
    const std::uint32_t inFormat = ProfileFormat(own);
    if (static_cast<std::int32_t>(T_CHANNELS(inFormat)) == GetNumComponents())
      transform = CreateSpaceTransform(*ColorManager(), own, inFormat, target, intent,
                                       !(GetUserFlags() & kNoProofing), rc);
  } catch (const DOCDRV::CDrvException&) {
    transform = nullptr;
  }
  if (!transform) {
    // Caught engine errors, a channel mismatch and a failed build all end here with a null
    // transform. The flag stops further attempts for every target and intent, so the message isn't
    // logged again for each colour.
    SetFlags(kProfileFailed);
    if (DOCDRV::CErrLog* log = ColorManager()->ErrLog())
      log->AddMessage("pdf_colorspace", __LINE__, "Error loading ICC profile!", -1, -1);
    return viaAlternate();
  }
  // Float stays null because the float converters encode to bytes and go through Byte. Shared is
  // false, so FreeConversions deletes the transform.
  Entry(target, intent) = {nullptr, TransformConv::Direct, false, transform};
  m_Target = target;
  m_Intent = intent;
  return 0;
}

bool CICCBasedColorSpace::IsEqual(const IPDFColorSpace& other) const {
  if (other.Kind() != esICCBased) return false;
  const CICCProfStream* a = m_Stream;
  const CICCProfStream* b = static_cast<const CICCBasedColorSpace&>(other).m_Stream;
  // Also true for two spaces that both have no stream.
  if (a == b) return true;
  if (!a || !b) return false;
  // Profiles without checksum are only equal to themselves.
  const std::uint8_t* ca = a->GetChecksum();
  const std::uint8_t* cb = b->GetChecksum();
  return ca && cb && std::memcmp(ca, cb, 16) == 0;
}

void CICCBasedColorSpace::SetAlternate(IPDFColorSpace* space) {
  if (!m_Stream) return;
  // Kept on the stream, not the space, so all spaces that use this stream get the same alternate.
  m_Stream->Alternate = space;
  if (space) space->SetUsed();
}

std::int32_t CICCBasedColorSpace::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  next = IPDFColorSpace::AssignObjNumbers(next, mark, numberPass);
  if (m_Stream) next = m_Stream->AssignObjNumbers(next, mark, numberPass);
  return next;
}

void CICCBasedColorSpace::WriteName(DOCDRV::CStream& out) { PutF(out, " %R", GetObjNum(), 0); }

void CICCBasedColorSpace::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  // Object numbers must have been assigned before, as the array refers to the profile stream by
  // its number.
  if (IsWritten() || !IsUsed() || !m_Stream) return;
  SetWritten();
  pdf.WriteObjNumber(out, GetObjNum(), 0);
  PutF(out, "[/ICCBased %R]\nendobj\n", m_Stream->GetObjNum(), 0);
  m_Stream->WriteObject(pdf, out);
}

} // namespace Tarvoni

// CalGray, CalRGB and Lab colour spaces: built-in conversions, lcms2
// profiles built from their parameters, comparison and writing.
#include "tarvoni/colour/pdf_colorspace_cie.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <lcms2.h>

#include "foundation/drv_exception.h"
#include "tarvoni/colour/drv_color_management.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/engine_errors.h"

namespace Tarvoni {

namespace {
using Tarvoni::EngineErr::kUnknownError;
using Tarvoni::EngineErr::kOutOfMemory;
using ColorConv::kTargetBytes;

// Equal when neither is less than the other and neither is NaN.
bool Same(float a, float b) noexcept { return !(a < b) && !(b < a) && !std::isnan(a) && !std::isnan(b); }
bool SameN(const float* a, const float* b, int n) noexcept {
  for (int i = 0; i < n; ++i)
    if (!Same(a[i], b[i])) return false;
  return true;
}

cmsCIExyY ToxyY(const float* xyz) noexcept {
  cmsCIEXYZ v{xyz[0], xyz[1], xyz[2]};
  cmsCIExyY out;
  cmsXYZ2xyY(&out, &v);
  return out;
}

// The white point profiles are built for: one without a positive X or Z
// (an imported space may have one) has no chromaticity to adapt from, and
// is taken as the daylight white D65.
const float* ProfileWhite(const float* white) noexcept {
  static const float kD65[3] = {0.9505f, 1.0f, 1.089f};
  return white[0] > 0 && white[1] > 0 && white[2] > 0 ? white : kD65;
}

[[noreturn]] void ThrowOutOfMemory() { throw DOCDRV::CDrvException(kOutOfMemory); }

} // namespace

// ---------------------------------------------------------------------------
// Transform converters

namespace TransformConv {
void Direct(void* transform, void*, const std::uint8_t* s, std::uint8_t* d) { cmsDoTransform(transform, s, d, 1); }
void RGBFloats(void* transform, void*, const float* s, std::uint8_t* d) {
  const std::uint8_t b[3] = {ColorByte(s[0]), ColorByte(s[1]), ColorByte(s[2])};
  cmsDoTransform(transform, b, d, 1);
}
void CMYKFloats(void* transform, void*, const float* s, std::uint8_t* d) {
  const std::uint8_t b[4] = {ColorByte(s[0]), ColorByte(s[1]), ColorByte(s[2]), ColorByte(s[3])};
  cmsDoTransform(transform, b, d, 1);
}
void LabFloats(void* transform, void* space, const float* s, std::uint8_t* d) {
  std::uint8_t b[3];
  static_cast<const CLabColorSpace*>(space)->EncodeLab(s, b);
  cmsDoTransform(transform, b, d, 1);
}
} // namespace TransformConv

void* CreateSpaceTransform(CColorManager& manager, void* ownProfile, std::uint32_t inFormat, std::int32_t target,
                           std::int32_t intent, bool allowProofing, std::int32_t& rc) {
  rc = 0;
  std::uint32_t format = 0;
  cmsHPROFILE output = manager.GetTargetProfile(target, &format);
  if (!output) return nullptr;
  cmsHTRANSFORM t;
  if (manager.ProofProfile() && allowProofing)
    t = cmsCreateProofingTransformTHR(nullptr, ownProfile, inFormat, output, format, manager.ProofProfile(),
                                      LcmsIntent(intent), INTENT_RELATIVE_COLORIMETRIC,
                                      manager.TransformFlags() | cmsFLAGS_SOFTPROOFING);
  else
    t = cmsCreateTransformTHR(nullptr, ownProfile, inFormat, output, format, LcmsIntent(intent),
                              manager.TransformFlags());
  if (!t) rc = kOutOfMemory;
  return t;
}

// ---------------------------------------------------------------------------
// Base

CBaseCIEColorSpace::~CBaseCIEColorSpace() { CloseProfile(); }

void CBaseCIEColorSpace::CloseProfile() noexcept {
  if (m_Profile) cmsCloseProfile(m_Profile);
  m_Profile = nullptr;
}

void CBaseCIEColorSpace::WriteName(DOCDRV::CStream& out) { PutF(out, " %R", GetObjNum(), 0); }

bool CBaseCIEColorSpace::SameBase(const IPDFColorSpace& other) const noexcept {
  if (other.Kind() != Kind()) return false;
  const auto& o = static_cast<const CBaseCIEColorSpace&>(other);
  if (!SameN(WhitePoint, o.WhitePoint, 3)) return false;
  if (HasFlag(kBlackPointSet) != o.HasFlag(kBlackPointSet)) return false;
  return !HasFlag(kBlackPointSet) || SameN(BlackPoint, o.BlackPoint, 3);
}

bool CBaseCIEColorSpace::BeginWrite(IObjectWriter& pdf, DOCDRV::CStream& out, const char* name) {
  if (IsWritten() || !IsUsed()) return false;
  SetWritten();
  pdf.WriteObjNumber(out, GetObjNum(), 0);
  PutF(out, "[/%s<</WhitePoint[%f %f %f]", name, WhitePoint[0], WhitePoint[1], WhitePoint[2]);
  if (HasFlag(kBlackPointSet)) PutF(out, "/BlackPoint[%f %f %f]", BlackPoint[0], BlackPoint[1], BlackPoint[2]);
  return true;
}

void CBaseCIEColorSpace::EndWrite(IObjectWriter& pdf, DOCDRV::CStream& out) {
  pdf.WriteExtraKeys(this, out, GetObjNum());
  Put(out, ">>]\rendobj\r");
  pdf.WriteReferencedObjects(out, this);
}

// ---------------------------------------------------------------------------
// CalGray

namespace {
using ColorConv::kGrayDefaults;
using ColorConv::kGrayLookups;
} // namespace

CCalGrayColorSpace::CCalGrayColorSpace(CColorManager* manager) noexcept : CBaseCIEColorSpace(esCalGray, manager) {
  for (int t = 0; t < 3; ++t)
    for (int i = 0; i < 4; ++i) m_Entries[t][i] = {kGrayDefaults[t], false, nullptr};
}
CCalGrayColorSpace::~CCalGrayColorSpace() { CCalGrayColorSpace::FreeConversions(); }

void CCalGrayColorSpace::FreeConversions() {
  for (int t = 0; t < 3; ++t)
    for (int i = 0; i < 4; ++i) {
      TGrayEntry& e = m_Entries[t][i];
      if (!e.Shared) std::free(e.Table);
      e = {kGrayDefaults[t], false, nullptr};
    }
}

std::int32_t CCalGrayColorSpace::Convert(std::int32_t target, std::uint8_t value, std::uint8_t* dest) {
  const TGrayEntry& e = m_Entries[target][m_Intent >= 0 && m_Intent <= 3 ? m_Intent : 2];
  e.Convert(e.Table, value, dest);
  return kTargetBytes[target];
}

void* CCalGrayColorSpace::GetICCProfile() {
  if (m_Profile) return m_Profile;
  cmsToneCurve* curve = cmsBuildGamma(nullptr, Gamma);
  if (!curve) ThrowOutOfMemory();
  const cmsCIExyY white = ToxyY(ProfileWhite(WhitePoint));
  m_Profile = cmsCreateGrayProfile(&white, curve);
  cmsFreeToneCurve(curve);
  if (!m_Profile) ThrowOutOfMemory();
  return m_Profile;
}

void* CCalGrayColorSpace::GetConversion(std::int32_t target, std::int32_t intent, const std::uint8_t** table) {
  if (table) *table = nullptr;
  if (target < 0 || target > 2) return nullptr;
  if (table) *table = m_Entries[target][intent >= 0 && intent <= 3 ? intent : 2].Table;
  return nullptr;
}

std::int32_t CCalGrayColorSpace::PrepareConversion(std::int32_t intent, std::int32_t target) {
  if (target < 0 || target > 2) return kUnknownError;
  if (intent < 0 || intent > 3) intent = riRelativeColorimetric;
  TGrayEntry& e = m_Entries[target][intent];
  const std::int32_t size = kTargetBytes[target];
  if (e.Table) {
    m_Target = target;
    m_Intent = intent;
    return 0;
  }
  if (ColorManager()) {
    void* transform = nullptr;
    std::int32_t rc = 0;
    try {
      transform = CreateSpaceTransform(*ColorManager(), GetICCProfile(), kFormatGray8, target, intent, true, rc);
    } catch (const DOCDRV::CDrvException& ex) {
      return ex.Code();
    }
    if (rc < 0) return rc;
    if (!transform) return 0;  // no managed conversion: the formula stays
    auto* table = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(256 * size)));
    if (!table) {
      cmsDeleteTransform(transform);
      return kOutOfMemory;
    }
    // The transform only fills the table: gray converts by lookup.
    for (std::int32_t g = 0; g < 256; ++g) {
      const std::uint8_t v = static_cast<std::uint8_t>(g);
      cmsDoTransform(transform, &v, table + g * size, 1);
    }
    cmsDeleteTransform(transform);
    e = {kGrayLookups[target], false, table};
  } else {
    auto* table = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(256 * size)));
    if (!table) return kOutOfMemory;
    for (std::int32_t g = 0; g < 256; ++g) kGrayDefaults[target](nullptr, static_cast<std::uint8_t>(g), table + g * size);
    e = {kGrayLookups[target], false, table};
  }
  m_Target = target;
  m_Intent = intent;
  return 0;
}

bool CCalGrayColorSpace::IsEqual(const IPDFColorSpace& other) const {
  if (!SameBase(other)) return false;
  const auto& o = static_cast<const CCalGrayColorSpace&>(other);
  if (HasFlag(kGammaSet) != o.HasFlag(kGammaSet)) return false;
  return !HasFlag(kGammaSet) || Same(Gamma, o.Gamma);
}

void CCalGrayColorSpace::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!BeginWrite(pdf, out, "CalGray")) return;
  if (HasFlag(kGammaSet)) PutF(out, "/Gamma %f", Gamma);
  EndWrite(pdf, out);
}

// ---------------------------------------------------------------------------
// CalRGB and Lab entries

void CMultiCIEColorSpace::SetDefaults(const TConvertFloats (&floats)[3], const TConvertBytes (&bytes)[3]) noexcept {
  m_FloatDefaults = floats;
  m_ByteDefaults = bytes;
  for (int t = 0; t < 3; ++t)
    for (int i = 0; i < 4; ++i) m_Entries[t][i] = {floats[t], bytes[t], false, nullptr};
}

void CMultiCIEColorSpace::FreeConversions() {
  for (int t = 0; t < 3; ++t)
    for (int i = 0; i < 4; ++i) {
      TMultiEntry& e = m_Entries[t][i];
      if (e.Transform && !e.Shared) cmsDeleteTransform(e.Transform);
      e = {m_FloatDefaults[t], m_ByteDefaults[t], false, nullptr};
    }
}

#define TARVONI_MULTI_CONVERT(Name, Target, Member, Input)                                   \
  std::int32_t CMultiCIEColorSpace::Name(const Input* s, std::uint8_t* d) {                   \
    TMultiEntry& e = Entry(Target, m_Intent);                                                 \
    e.Member(e.Transform, this, s, d);                                                        \
    return kTargetBytes[Target];                                                              \
  }
TARVONI_MULTI_CONVERT(ConvertToRGB, 0, Byte, std::uint8_t)
TARVONI_MULTI_CONVERT(ConvertToRGBF, 0, Float, float)
TARVONI_MULTI_CONVERT(ConvertToCMYK, 1, Byte, std::uint8_t)
TARVONI_MULTI_CONVERT(ConvertToCMYKF, 1, Float, float)
TARVONI_MULTI_CONVERT(ConvertToGray, 2, Byte, std::uint8_t)
TARVONI_MULTI_CONVERT(ConvertToGrayF, 2, Float, float)
#undef TARVONI_MULTI_CONVERT

void* CMultiCIEColorSpace::GetConversion(std::int32_t target, std::int32_t intent, const std::uint8_t** table) {
  if (table) *table = nullptr;
  if (target < 0 || target > 2) return nullptr;
  return Entry(target, intent).Transform;
}

std::int32_t CMultiCIEColorSpace::PrepareTransform(std::int32_t intent, std::int32_t target, std::uint32_t inFormat,
                                                   TConvertFloats floatConverter, bool ignoreNonFatal) {
  if (target < 0 || target > 2) return kUnknownError;
  if (intent < 0 || intent > 3) intent = riRelativeColorimetric;
  TMultiEntry& e = Entry(target, intent);
  if (!ColorManager() || e.Transform) {
    m_Target = target;
    return 0;
  }
  void* transform = nullptr;
  std::int32_t rc = 0;
  try {
    transform = CreateSpaceTransform(*ColorManager(), GetICCProfile(), inFormat, target, intent, true, rc);
  } catch (const DOCDRV::CDrvException& ex) {
    if (ignoreNonFatal && !(DOCDRV::ErrCategory(ex.Code()) & DOCDRV::E_FATAL_ERROR)) return 0;
    return ex.Code();
  }
  if (rc < 0) return rc;
  if (!transform) return 0;
  e = {floatConverter, TransformConv::Direct, false, transform};
  ++m_TransformsBuilt;
  m_Target = target;
  m_Intent = intent;
  return 0;
}

// ---------------------------------------------------------------------------
// CalRGB

namespace {
using ColorConv::kRGBFloat;
using ColorConv::kRGBByte;
} // namespace

CCalRGBColorSpace::CCalRGBColorSpace(CColorManager* manager) noexcept : CMultiCIEColorSpace(esCalRGB, manager) {
  SetDefaults(kRGBFloat, kRGBByte);
}
CCalRGBColorSpace::~CCalRGBColorSpace() { CMultiCIEColorSpace::FreeConversions(); }

namespace {
// Without a Matrix the components are X, Y and Z themselves (the identity).
// lcms2 cannot make primaries of the unit vectors (their y of 0 has no
// chromaticity), so the matrix-shaper profile is written tag by tag, its
// colorants adapted from the space's white point to the D50 connection space.
cmsHPROFILE IdentityMatrixProfile(const float* white, cmsToneCurve* const* curves) {
  cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
  if (!p) return nullptr;
  cmsSetProfileVersion(p, 4.3);
  cmsSetDeviceClass(p, cmsSigDisplayClass);
  cmsSetColorSpace(p, cmsSigRgbData);
  cmsSetPCS(p, cmsSigXYZData);
  const cmsCIEXYZ source{white[0], white[1], white[2]};
  static const cmsTagSignature kColorants[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
  static const cmsTagSignature kCurves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
  bool ok = cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ()) != 0;
  for (int i = 0; i < 3 && ok; ++i) {
    const cmsCIEXYZ unit{i == 0 ? 1.0 : 0.0, i == 1 ? 1.0 : 0.0, i == 2 ? 1.0 : 0.0};
    cmsCIEXYZ adapted;
    ok = cmsAdaptToIlluminant(&adapted, &source, cmsD50_XYZ(), &unit) && cmsWriteTag(p, kColorants[i], &adapted) &&
         cmsWriteTag(p, kCurves[i], curves[i]);
  }
  if (!ok) {
    cmsCloseProfile(p);
    return nullptr;
  }
  return p;
}
} // namespace

void* CCalRGBColorSpace::GetICCProfile() {
  if (m_Profile) return m_Profile;
  const cmsCIExyY white = ToxyY(ProfileWhite(WhitePoint));
  cmsToneCurve* curves[3] = {};
  for (int i = 0; i < 3; ++i) {
    curves[i] = cmsBuildGamma(nullptr, HasFlag(kGammaSet) ? Gamma[i] : 1.0);
    if (!curves[i]) {
      for (int j = 0; j < i; ++j) cmsFreeToneCurve(curves[j]);
      ThrowOutOfMemory();
    }
  }
  if (HasFlag(kMatrixSet)) {
    const float red[3] = {Matrix[0], Matrix[1], Matrix[2]};
    const float green[3] = {Matrix[3], Matrix[4], Matrix[5]};
    const float blue[3] = {Matrix[6], Matrix[7], Matrix[8]};
    const cmsCIExyYTRIPLE primaries{ToxyY(red), ToxyY(green), ToxyY(blue)};
    m_Profile = cmsCreateRGBProfile(&white, &primaries, curves);
  } else {
    m_Profile = IdentityMatrixProfile(ProfileWhite(WhitePoint), curves);
  }
  cmsFreeToneCurveTriple(curves);
  if (!m_Profile) ThrowOutOfMemory();
  return m_Profile;
}

std::int32_t CCalRGBColorSpace::PrepareConversion(std::int32_t intent, std::int32_t target) {
  return PrepareTransform(intent, target, kFormatRGB8, TransformConv::RGBFloats, false);
}

bool CCalRGBColorSpace::IsEqual(const IPDFColorSpace& other) const {
  if (!SameBase(other)) return false;
  const auto& o = static_cast<const CCalRGBColorSpace&>(other);
  if (HasFlag(kGammaSet) != o.HasFlag(kGammaSet)) return false;
  if (HasFlag(kGammaSet) && !SameN(Gamma, o.Gamma, 3)) return false;
  if (HasFlag(kMatrixSet) != o.HasFlag(kMatrixSet)) return false;
  return !HasFlag(kMatrixSet) || SameN(Matrix, o.Matrix, 9);
}

void CCalRGBColorSpace::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!BeginWrite(pdf, out, "CalRGB")) return;
  if (HasFlag(kGammaSet)) PutF(out, "/Gamma[%f %f %f]", Gamma[0], Gamma[1], Gamma[2]);
  if (HasFlag(kMatrixSet))
    PutF(out, "/Matrix[%f %f %f %f %f %f %f %f %f]", Matrix[0], Matrix[1], Matrix[2], Matrix[3], Matrix[4],
         Matrix[5], Matrix[6], Matrix[7], Matrix[8]);
  EndWrite(pdf, out);
}

// ---------------------------------------------------------------------------
// Lab

namespace {
constexpr float kXYZToRGB[9] = {3.240449f, -1.537136f, -0.498531f, -0.969265f, 1.876011f,
                                0.041556f, 0.055643f, -0.204026f, 1.057229f};

std::uint8_t Channel(float v) noexcept {
  if (!(v > 0)) return 0;  // NaN as well
  if (v > 1) return 255;
  return static_cast<std::uint8_t>(std::sqrt(v) * 255.0f);
}

void LabFloatInput(const CLabColorSpace& space, const float* s, std::uint8_t* rgb) { space.LabToRGB(s, rgb); }
void LabBytesToFloats(const std::uint8_t* s, float* lab) {
  lab[0] = s[0] / 2.55f;
  lab[1] = static_cast<float>(s[1]) - 128.0f;
  lab[2] = static_cast<float>(s[2]) - 128.0f;
}

void LabFToRGB(void*, void* space, const float* s, std::uint8_t* d) {
  LabFloatInput(*static_cast<const CLabColorSpace*>(space), s, d);
}
void LabFToCMYK(void*, void* space, const float* s, std::uint8_t* d) {
  std::uint8_t rgb[3];
  LabFloatInput(*static_cast<const CLabColorSpace*>(space), s, rgb);
  ColorConv::RGBToCMYK(nullptr, nullptr, rgb, d);
}
void LabFToGray(void*, void* space, const float* s, std::uint8_t* d) {
  std::uint8_t rgb[3];
  LabFloatInput(*static_cast<const CLabColorSpace*>(space), s, rgb);
  ColorConv::RGBToGray(nullptr, nullptr, rgb, d);
}
void LabToRGBBytes(void* t, void* space, const std::uint8_t* s, std::uint8_t* d) {
  float lab[3];
  LabBytesToFloats(s, lab);
  LabFToRGB(t, space, lab, d);
}
void LabToCMYKBytes(void* t, void* space, const std::uint8_t* s, std::uint8_t* d) {
  float lab[3];
  LabBytesToFloats(s, lab);
  LabFToCMYK(t, space, lab, d);
}
void LabToGrayBytes(void* t, void* space, const std::uint8_t* s, std::uint8_t* d) {
  float lab[3];
  LabBytesToFloats(s, lab);
  LabFToGray(t, space, lab, d);
}
constexpr TConvertFloats kLabFloat[3] = {LabFToRGB, LabFToCMYK, LabFToGray};
constexpr TConvertBytes kLabByte[3] = {LabToRGBBytes, LabToCMYKBytes, LabToGrayBytes};
} // namespace

CLabColorSpace::CLabColorSpace(CColorManager* manager) noexcept : CMultiCIEColorSpace(esLab, manager) {
  SetDefaults(kLabFloat, kLabByte);
}
CLabColorSpace::~CLabColorSpace() { CMultiCIEColorSpace::FreeConversions(); }

void CLabColorSpace::LabToRGB(const float* lab, std::uint8_t* rgb) const noexcept {
  constexpr float kEdge = 6.0f / 29.0f;
  constexpr float kSlope = 108.0f / 841.0f;
  constexpr float kOffset = 16.0f / 116.0f;
  float fy;
  bool cubicY;
  if (!(lab[0] >= 0)) {
    fy = kOffset;
    cubicY = false;
  } else if (lab[0] > 100) {
    fy = 1.0f;
    cubicY = true;
  } else {
    fy = (lab[0] + 16.0f) / 116.0f;
    cubicY = fy >= kEdge;
  }
  float a = lab[1], b = lab[2];
  a = a < Range[0] ? Range[0] : a > Range[1] ? Range[1] : a;
  b = b < Range[2] ? Range[2] : b > Range[3] ? Range[3] : b;
  if (std::isnan(a)) a = 0;
  if (std::isnan(b)) b = 0;
  const float fx = fy + a / 500.0f;
  const float fz = fy - b / 200.0f;
  auto inverse = [&](float t) { return t >= kEdge ? t * t * t : (t - kOffset) * kSlope; };
  const float x = inverse(fx);
  const float y = cubicY ? fy * fy * fy : (fy - kOffset) * kSlope;
  const float z = inverse(fz);
  const float X = x * (WhitePoint[0] + BlackPoint[0]);
  const float Y = y * (WhitePoint[1] + BlackPoint[1]);
  const float Z = z * (WhitePoint[2] + BlackPoint[2]);
  float r, g, bl;
  ColorConv::MultiplyMatrix3(nullptr, kXYZToRGB, X, Y, Z, r, g, bl);
  rgb[0] = Channel(r * WhiteBalance[0]);
  rgb[1] = Channel(g * WhiteBalance[1]);
  rgb[2] = Channel(bl * WhiteBalance[2]);
}

void CLabColorSpace::EncodeLab(const float* lab, std::uint8_t* bytes) const noexcept {
  const float l = lab[0];
  bytes[0] = !(l >= 0) ? 0 : l > 100 ? 255 : static_cast<std::uint8_t>(l * 2.55f);
  for (int i = 0; i < 2; ++i) {
    float v = lab[1 + i];
    const float lo = Range[2 * i], hi = Range[2 * i + 1];
    v = v < lo ? lo : v > hi ? hi : v;
    if (std::isnan(v)) v = 0;
    // Bounded to -255..255 first so that the conversion to an integer is defined.
    v = v < -255 ? -255 : v > 255 ? 255 : v;
    bytes[1 + i] = static_cast<std::uint8_t>((static_cast<std::int32_t>(v) + 128) & 0xFF);
  }
}

void* CLabColorSpace::GetICCProfile() {
  if (m_Profile) return m_Profile;
  const cmsCIExyY white = ToxyY(ProfileWhite(WhitePoint));
  m_Profile = cmsCreateLab4ProfileTHR(nullptr, &white);
  if (!m_Profile) ThrowOutOfMemory();
  return m_Profile;
}

std::int32_t CLabColorSpace::PrepareConversion(std::int32_t intent, std::int32_t target) {
  const std::int32_t rc = PrepareTransform(intent, target, kFormatLab8, TransformConv::LabFloats, true);
  if (rc < 0) return rc;
  if (!HasFlag(kWhiteBalanced)) {
    float r, g, b;
    ColorConv::MultiplyMatrix3(nullptr, kXYZToRGB, WhitePoint[0], WhitePoint[1], WhitePoint[2], r, g, b);
    // A white point the matrix maps to a non-positive channel keeps that factor 1.
    WhiteBalance[0] = r > 0 ? 1.0f / r : 1.0f;
    WhiteBalance[1] = g > 0 ? 1.0f / g : 1.0f;
    WhiteBalance[2] = b > 0 ? 1.0f / b : 1.0f;
    SetFlags(kWhiteBalanced);
    // From now on a space without a black point is written and compared as
    // having the one it converts with, the default 0 0 0.
    SetFlags(kBlackPointSet);
  }
  return 0;
}

bool CLabColorSpace::IsEqual(const IPDFColorSpace& other) const {
  if (!SameBase(other)) return false;
  const auto& o = static_cast<const CLabColorSpace&>(other);
  if (HasFlag(kRangeSet) != o.HasFlag(kRangeSet)) return false;
  return !HasFlag(kRangeSet) || SameN(Range, o.Range, 4);
}

void CLabColorSpace::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!BeginWrite(pdf, out, "Lab")) return;
  if (HasFlag(kRangeSet)) PutF(out, "/Range[%f %f %f %f]", Range[0], Range[1], Range[2], Range[3]);
  EndWrite(pdf, out);
}

} // namespace Tarvoni

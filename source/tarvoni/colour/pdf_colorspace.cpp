// The colour-space base and the device and pattern colour spaces, with the
// built-in conversion formulas they start with.
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/colour/pdf_colorspace_list.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/drv_color.h"
#include "foundation/drv_exception.h"
#include "tarvoni/colour/drv_color_management.h"
#include "tarvoni/colour/pdf_colorspace_cie.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/engine_errors.h"

namespace Tarvoni {

namespace {
using Tarvoni::EngineErr::kUnknownError;
using Tarvoni::EngineErr::kOutOfMemory;

std::uint8_t Byte(float x) noexcept { return ColorByte(x); }
} // namespace

// ---------------------------------------------------------------------------
// Conversion functions

namespace ColorConv {

// The two unnamed pointers are the transform and the alternate space. Formulas ignore them but
// keep the signature, so one table entry can hold either a formula or a managed conversion.
void RGBFToRGB(void*, void*, const float* s, std::uint8_t* d) {
  d[0] = Byte(s[0]);
  d[1] = Byte(s[1]);
  d[2] = Byte(s[2]);
}
void RGBToRGB(void*, void*, const std::uint8_t* s, std::uint8_t* d) { std::memcpy(d, s, 3); }

namespace {
// Full under-colour removal: the common gray part goes into K.
void CMYFromInverse(std::int32_t c, std::int32_t m, std::int32_t y, std::uint8_t* d) {
  // Each input must be 0..255. Since k is the smallest, no difference can go negative: (200, 150,
  // 100) gives k = 100 and the result (100, 50, 0, 100).
  const std::int32_t k = std::min(c, std::min(m, y));
  d[0] = static_cast<std::uint8_t>(c - k);
  d[1] = static_cast<std::uint8_t>(m - k);
  d[2] = static_cast<std::uint8_t>(y - k);
  d[3] = static_cast<std::uint8_t>(k);
}
// The weights 77, 151 and 28 add up to 256, so white stays 255 after the shift; 128 rounds to
// nearest. Pure red gives (19635 + 128) >> 8 = 77.
std::uint8_t Luminance(std::int32_t r, std::int32_t g, std::int32_t b) {
  return static_cast<std::uint8_t>((77 * r + 151 * g + 28 * b + 128) >> 8);
}
} // namespace

void RGBFToCMYK(void*, void*, const float* s, std::uint8_t* d) {
  CMYFromInverse(255 - Byte(s[0]), 255 - Byte(s[1]), 255 - Byte(s[2]), d);
}
void RGBToCMYK(void*, void*, const std::uint8_t* s, std::uint8_t* d) { CMYFromInverse(255 - s[0], 255 - s[1], 255 - s[2], d); }
// The floats become bytes first, so both gray conversions share one integer formula and agree for
// equal byte values.
void RGBFToGray(void*, void*, const float* s, std::uint8_t* d) { d[0] = Luminance(Byte(s[0]), Byte(s[1]), Byte(s[2])); }
void RGBToGray(void*, void*, const std::uint8_t* s, std::uint8_t* d) { d[0] = Luminance(s[0], s[1], s[2]); }

void CMYKFToCMYK(void*, void*, const float* s, std::uint8_t* d) {
  for (int i = 0; i < 4; ++i) d[i] = Byte(s[i]);
}
void CMYKToCMYK(void*, void*, const std::uint8_t* s, std::uint8_t* d) { std::memcpy(d, s, 4); }
void CMYKFToGray(void*, void*, const float* s, std::uint8_t* d) {
  // A NaN component counts as no ink, and the gray is bounded before the
  // conversion to an integer, which is undefined for values out of range.
  auto ink = [](float x) { return std::isnan(x) ? 0.0 : static_cast<double>(x); };
  const double sum = 0.3 * ink(s[0]) + 0.59 * ink(s[1]) + 0.11 * ink(s[2]) + ink(s[3]);
  const double v = (1.0 - sum) * 255.0 + 0.5;
  // The negated comparison also catches a NaN from adding opposite infinities and gives 0. With K
  // alone at 0.5, v is 127.5 + 0.5 and the gray 128.
  d[0] = !(v > 0.0) || sum > 1.0 ? 0 : v >= 255.0 ? 255 : static_cast<std::uint8_t>(v);
}
void CMYKToGray(void*, void*, const std::uint8_t* s, std::uint8_t* d) {
  // The weighted inks plus K can exceed 255: 100 for each ink and K 200 add up to 300. Without the
  // limit, 255 - a would go negative and wrap to a light gray.
  const std::int32_t a = std::min(255, s[3] + (77 * s[0] + 151 * s[1] + 28 * s[2] + 128) / 256);
  d[0] = static_cast<std::uint8_t>(255 - a);
}
void CMYKFToRGB(void*, void*, const float* s, std::uint8_t* d) {
  // The result is packed with red in the low byte, so the shifts take it apart in the order R, G,
  // B.
  const std::uint32_t rgb = DOCDRV::CMYKToRGB(s[0], s[1], s[2], s[3]);
  d[0] = static_cast<std::uint8_t>(rgb);
  d[1] = static_cast<std::uint8_t>(rgb >> 8);
  d[2] = static_cast<std::uint8_t>(rgb >> 16);
}
void CMYKToRGB(void*, void*, const std::uint8_t* s, std::uint8_t* d) {
  // Scaling to 0..1 lets the byte form use the float formula, so the two cannot drift apart.
  const float f[4] = {s[0] / 255.0f, s[1] / 255.0f, s[2] / 255.0f, s[3] / 255.0f};
  CMYKFToRGB(nullptr, nullptr, f, d);
}

// The gray and tint functions leave the table pointer unused. It keeps their signature equal to
// the lookup functions, so they work with entries whose table is null.
void GrayToRGB(const std::uint8_t*, std::uint8_t g, std::uint8_t* d) { d[0] = d[1] = d[2] = g; }
void GrayToCMYK(const std::uint8_t*, std::uint8_t g, std::uint8_t* d) {
  d[0] = d[1] = d[2] = 0;
  d[3] = static_cast<std::uint8_t>(255 - g);
}
void GrayToGray(const std::uint8_t*, std::uint8_t g, std::uint8_t* d) { d[0] = g; }
// A tint is an amount of ink, so it goes into K unchanged, whereas the RGB and gray forms invert
// it: tint 255 gives K 255 or gray 0.
void TintToCMYK(const std::uint8_t*, std::uint8_t t, std::uint8_t* d) {
  d[0] = d[1] = d[2] = 0;
  d[3] = t;
}
void TintToRGB(const std::uint8_t*, std::uint8_t t, std::uint8_t* d) { d[0] = d[1] = d[2] = static_cast<std::uint8_t>(255 - t); }
void TintToGray(const std::uint8_t*, std::uint8_t t, std::uint8_t* d) { d[0] = static_cast<std::uint8_t>(255 - t); }
// The table holds three bytes per value without gaps, so value 10 starts at offset 30. It must
// cover each value passed in; there is no range check.
void LookupRGB(const std::uint8_t* table, std::uint8_t v, std::uint8_t* d) { std::memcpy(d, table + 3 * v, 3); }
void LookupCMYK(const std::uint8_t* table, std::uint8_t v, std::uint8_t* d) { std::memcpy(d, table + 4 * v, 4); }
void LookupGray(const std::uint8_t* table, std::uint8_t v, std::uint8_t* d) { d[0] = table[v]; }

// Passes the work to another colour space, which must stay alive as long as an entry points to it.
// The result follows whatever conversion that space has prepared.
void AlternateToCMYK(void*, void* alternate, const std::uint8_t* s, std::uint8_t* d) {
  static_cast<IPDFColorSpace*>(alternate)->ConvertToCMYK(s, d);
}
void AlternateToGray(void*, void* alternate, const std::uint8_t* s, std::uint8_t* d) {
  static_cast<IPDFColorSpace*>(alternate)->ConvertToGray(s, d);
}
void AlternateToRGB(void*, void* alternate, const std::uint8_t* s, std::uint8_t* d) {
  static_cast<IPDFColorSpace*>(alternate)->ConvertToRGB(s, d);
}

// The nine values are read row by row, each row giving one output. The outputs are references
// written one after another; a, b and c are copies, so they may name the same variables.
void MultiplyMatrix3(void*, const float* m, float a, float b, float c, float& x, float& y, float& z) {
  x = a * m[0] + b * m[1] + c * m[2];
  y = a * m[3] + b * m[4] + c * m[5];
  z = a * m[6] + b * m[7] + c * m[8];
}

} // namespace ColorConv

// ---------------------------------------------------------------------------
// Base

std::int32_t IPDFColorSpace::BuildColorTable(std::int32_t target, std::int32_t intent, std::int32_t entries,
                                             std::int32_t maskMin, std::int32_t maskMax, std::uint8_t* out) {
  // Preparing first sets the intent and target for the conversions below; a negative code becomes
  // an exception before anything is written to out.
  const std::int32_t rc = PrepareConversion(intent, target);
  if (rc < 0) throw DOCDRV::CDrvException(rc);
  entries = std::max(0, std::min(entries, 256));
  // Only n entries have a colour of their own; the rest, up to entries, are filled with white so
  // the table is complete.
  const std::int32_t n = std::min(GetMaxIndex() + 1, entries);
  const std::int32_t size = target == 0 ? 3 : target == 1 ? 4 : 1;
  // White is no ink for CMYK and full light otherwise. The fourth byte is copied only for CMYK.
  const std::uint8_t white[4] = {static_cast<std::uint8_t>(target == 1 ? 0 : 255),
                                 static_cast<std::uint8_t>(target == 1 ? 0 : 255),
                                 static_cast<std::uint8_t>(target == 1 ? 0 : 255), 0};
  auto convert = [&](std::int32_t k, std::uint8_t* dest) {
    // Tables of 2, 4 and 16 entries spread their indexes over the full byte range: entry 5 of 16
    // becomes 5 * 255 / 15 = 85. Other sizes use the index itself.
    const std::uint8_t level = static_cast<std::uint8_t>(
        (entries == 2 || entries == 4 || entries == 16) ? k * 255 / (entries - 1) : k);
    // Just one source byte is supplied, so this method suits spaces whose byte converters read a
    // single component.
    if (target == 0) ConvertToRGB(&level, dest);
    else if (target == 1) ConvertToCMYK(&level, dest);
    else ConvertToGray(&level, dest);
  };
  // A mask starting behind the last real entry has no effect, so the table gets no alpha byte. The
  // returned stride tells the caller which layout was written, and out must have room for entries
  // times that stride.
  if (maskMin >= n) {
    for (std::int32_t k = 0; k < entries; ++k) {
      if (k < n) convert(k, out + k * size);
      else std::memcpy(out + k * size, white, static_cast<std::size_t>(size));
    }
    return size;
  }
  const std::int32_t stride = size + 1;
  // Turns the inclusive maskMax into an exclusive end within the real entries: a mask of 2 to 5
  // with n = 4 covers entries 2 and 3.
  const std::int32_t m = std::min(n, maskMax + 1);
  for (std::int32_t k = 0; k < entries; ++k) {
    std::uint8_t* dest = out + k * stride;
    const bool masked = k >= maskMin && k < m;
    if (k < n && !masked) {
      convert(k, dest);
    } else {
      std::memcpy(dest, white, static_cast<std::size_t>(size));
    }
    // Masked entries are transparent white, while the white padding behind the real entries stays
    // opaque.
    dest[size] = masked ? 0 : 255;
  }
  return stride;
}

void IPDFColorSpace::WriteNamedObject(IObjectWriter& pdf, DOCDRV::CStream& out, const char* body) {
  // An object is written once and only if it is used, so repeated calls for a shared space are
  // harmless.
  if (IsWritten() || !IsUsed()) return;
  SetWritten();
  pdf.WriteObjNumber(out, GetObjNum(), 0);
  PutText(out, body);
  WriteObjEnd(out);
}

// ---------------------------------------------------------------------------
// DeviceRGB and DeviceCMYK

namespace {
using ColorConv::kRGBFloat;
using ColorConv::kRGBByte;
// The position is the target family: 0 RGB, 1 CMYK, 2 gray. The order must match the target
// numbers used to index m_Entries.
constexpr TConvertFloats kCMYKFloat[3] = {ColorConv::CMYKFToRGB, ColorConv::CMYKFToCMYK, ColorConv::CMYKFToGray};
constexpr TConvertBytes kCMYKByte[3] = {ColorConv::CMYKToRGB, ColorConv::CMYKToCMYK, ColorConv::CMYKToGray};
using ColorConv::kTargetBytes;
} // namespace

CMultiDeviceColorSpace::CMultiDeviceColorSpace(std::int32_t kind, CColorManager* manager,
                                               const TConvertFloats (&floats)[3],
                                               const TConvertBytes (&bytes)[3]) noexcept
    : IPDFColorSpace(kind, manager), m_Floats(floats), m_Bytes(bytes) {
  // All twelve pairs of target and intent start with the formula, so the space converts even
  // before PrepareConversion is called.
  for (int t = 0; t < 3; ++t)
    for (int i = 0; i < 4; ++i) m_Entries[t][i] = {m_Floats[t], m_Bytes[t], false, nullptr, nullptr};
}
// The qualified call names this class's own cleanup; a virtual call from a destructor would not
// reach a derived class anyway.
CMultiDeviceColorSpace::~CMultiDeviceColorSpace() { CMultiDeviceColorSpace::FreeConversions(); }

void CMultiDeviceColorSpace::FreeConversions() {
  for (int t = 0; t < 3; ++t)
    for (int i = 0; i < 4; ++i) {
      TEntry& e = m_Entries[t][i];
      // A shared transform belongs to someone else and is only forgotten here. Resetting the entry
      // to the formula keeps the space usable and prevents a second delete.
      if (e.Transform && !e.Shared) cmsDeleteTransform(e.Transform);
      e = {m_Floats[t], m_Bytes[t], false, nullptr, nullptr};
    }
}

const CMultiDeviceColorSpace::TEntry& CMultiDeviceColorSpace::EntryOf(std::int32_t target,
                                                                      std::int32_t intent) const noexcept {
  // An intent outside 0..3 falls back to slot 2. The target is not checked, so callers must pass
  // 0..2.
  return m_Entries[target][intent >= 0 && intent <= 3 ? intent : 2];
}

std::int32_t CMultiDeviceColorSpace::ConvertToRGB(const std::uint8_t* s, std::uint8_t* d) {
  const TEntry& e = EntryOf(0, m_Intent);
  // The transform is null while the entry holds a formula, which ignores it. The method returns
  // the number of bytes written to d.
  e.Byte(e.Transform, nullptr, s, d);
  return kTargetBytes[0];
}
std::int32_t CMultiDeviceColorSpace::ConvertToRGBF(const float* s, std::uint8_t* d) {
  const TEntry& e = EntryOf(0, m_Intent);
  e.Float(e.Transform, nullptr, s, d);
  return kTargetBytes[0];
}
std::int32_t CMultiDeviceColorSpace::ConvertToCMYK(const std::uint8_t* s, std::uint8_t* d) {
  const TEntry& e = EntryOf(1, m_Intent);
  e.Byte(e.Transform, nullptr, s, d);
  return kTargetBytes[1];
}
std::int32_t CMultiDeviceColorSpace::ConvertToCMYKF(const float* s, std::uint8_t* d) {
  const TEntry& e = EntryOf(1, m_Intent);
  e.Float(e.Transform, nullptr, s, d);
  return kTargetBytes[1];
}
std::int32_t CMultiDeviceColorSpace::ConvertToGray(const std::uint8_t* s, std::uint8_t* d) {
  const TEntry& e = EntryOf(2, m_Intent);
  e.Byte(e.Transform, nullptr, s, d);
  return kTargetBytes[2];
}
std::int32_t CMultiDeviceColorSpace::ConvertToGrayF(const float* s, std::uint8_t* d) {
  const TEntry& e = EntryOf(2, m_Intent);
  e.Float(e.Transform, nullptr, s, d);
  return kTargetBytes[2];
}

// Returns null both for a target out of range and for an entry that still uses its formula. The
// table is cleared because these spaces convert without lookup tables.
void* CMultiDeviceColorSpace::GetConversion(std::int32_t target, std::int32_t intent, const std::uint8_t** table) {
  if (table) *table = nullptr;
  if (target < 0 || target > 2) return nullptr;
  return EntryOf(target, intent).Transform;
}

// Without colour management every entry keeps its formula and the target
// is only recorded; with it the entry takes the colour manager's transform
// for device colours of this family, when there is a profile to convert with.
std::int32_t CMultiDeviceColorSpace::PrepareConversion(std::int32_t intent, std::int32_t target) {
  // The target indexes m_Entries further down, so it is checked when a manager is present; without
  // one the method returns before any indexing.
  if (ColorManager() && (target < 0 || target > 2)) return kUnknownError;
  m_Target = target;
  // An invalid intent keeps the one chosen earlier, unlike CGrayColorSpace, which then takes
  // relative colorimetric.
  if (intent >= 0 && intent <= 3) m_Intent = intent;
  if (!ColorManager()) return 0;
  TEntry& e = m_Entries[target][m_Intent];
  // Each pair of target and intent creates its transform once and reuses it until FreeConversions.
  if (e.Transform) return 0;
  void* transform = nullptr;
  try {
    transform = ColorManager()->CreateDeviceTransform(GetDeviceFamily(), target, m_Intent);
  } catch (const DOCDRV::CDrvException& ex) {
    // The exception becomes a return code, and the entry keeps its working formula.
    return ex.Code();
  }
  // The float wrapper must fit the source layout, four components for CMYK and three for RGB.
  // Shared is false, so this entry owns the transform and FreeConversions deletes it.
  if (transform)
    e = {GetDeviceFamily() == 1 ? TransformConv::CMYKFloats : TransformConv::RGBFloats, TransformConv::Direct, false,
         nullptr, transform};
  return 0;
}

CRGBColorSpace::CRGBColorSpace(CColorManager* manager) noexcept
    : CMultiDeviceColorSpace(esDeviceRGB, manager, kRGBFloat, kRGBByte) {}
void CRGBColorSpace::WriteName(DOCDRV::CStream& out) { Put(out, "/DeviceRGB"); }
void CRGBColorSpace::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) { WriteNamedObject(pdf, out, "/DeviceRGB"); }

CCMYKColorSpace::CCMYKColorSpace(CColorManager* manager) noexcept
    : CMultiDeviceColorSpace(esDeviceCMYK, manager, kCMYKFloat, kCMYKByte) {}
void CCMYKColorSpace::WriteName(DOCDRV::CStream& out) { Put(out, "/DeviceCMYK"); }
void CCMYKColorSpace::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) { WriteNamedObject(pdf, out, "/DeviceCMYK"); }

// ---------------------------------------------------------------------------
// DeviceGray: conversions are lookups in tables of 256 entries.

namespace {
using ColorConv::kGrayDefaults;
using ColorConv::kGrayLookups;
// Bytes per table entry for the targets RGB, CMYK and gray; also the count that Convert returns.
constexpr std::int32_t kGrayEntrySize[3] = {3, 4, 1};

// Runs a transform over the 256 gray values in one call. With a CMYK soft
// proof the transform reads CMYK pixels, so gray g enters as the black-only
// colour (0, 0, 0, 255 - g); a transform of another input layout gets the
// gray bytes themselves.
void FillGrayTable(cmsHTRANSFORM transform, std::uint8_t* table) {
  // Sized for the larger layout of four bytes per pixel; gray input uses only the first 256 bytes.
  std::uint8_t pixels[256 * 4] = {};
  if (cmsGetTransformInputFormat(transform) == kFormatCMYK8) {
    for (int g = 0; g < 256; ++g) {
      std::uint8_t* px = pixels + 4 * g;
      px[0] = px[1] = px[2] = 0;
      px[3] = static_cast<std::uint8_t>(255 - g);
    }
  } else {
    for (int g = 0; g < 256; ++g) pixels[g] = static_cast<std::uint8_t>(g);
  }
  // Writes 256 output pixels, so the table must hold 256 times the transform's output pixel size.
  cmsDoTransform(transform, pixels, table, 256);
}
} // namespace

CGrayColorSpace::CGrayColorSpace(CColorManager* manager) noexcept : IPDFColorSpace(esDeviceGray, manager) {
  for (int t = 0; t < 3; ++t)
    for (int i = 0; i < 4; ++i) m_Entries[t][i] = {kGrayDefaults[t], false, nullptr, nullptr};
}
CGrayColorSpace::~CGrayColorSpace() { FreeConversions(); }

void CGrayColorSpace::FreeConversions() {
  for (int t = 0; t < 3; ++t)
    for (int i = 0; i < 4; ++i) {
      TGrayEntry& e = m_Entries[t][i];
      // Freeing a null table does nothing, so entries never prepared need no test. The reset drops
      // the pointer and goes back to the formula that needs no table.
      if (!e.Shared) std::free(e.Table);
      e = {kGrayDefaults[t], false, nullptr, nullptr};
    }
}

std::int32_t CGrayColorSpace::Convert(std::int32_t target, std::uint8_t value, std::uint8_t* dest) {
  // Entries without a table hold a default function that ignores the null pointer, so this works
  // before any preparation. The target must be 0..2.
  const TGrayEntry& e = m_Entries[target][m_Intent >= 0 && m_Intent <= 3 ? m_Intent : 2];
  e.Convert(e.Table, value, dest);
  return kGrayEntrySize[target];
}
std::int32_t CGrayColorSpace::ConvertToCMYK(const std::uint8_t* s, std::uint8_t* d) { return Convert(1, s[0], d); }
// The float is reduced to a byte first, so the same 256-entry table serves both input forms.
std::int32_t CGrayColorSpace::ConvertToCMYKF(const float* s, std::uint8_t* d) { return Convert(1, ColorByte(s[0]), d); }
std::int32_t CGrayColorSpace::ConvertToGray(const std::uint8_t* s, std::uint8_t* d) { return Convert(2, s[0], d); }
std::int32_t CGrayColorSpace::ConvertToGrayF(const float* s, std::uint8_t* d) { return Convert(2, ColorByte(s[0]), d); }
std::int32_t CGrayColorSpace::ConvertToRGB(const std::uint8_t* s, std::uint8_t* d) { return Convert(0, s[0], d); }
std::int32_t CGrayColorSpace::ConvertToRGBF(const float* s, std::uint8_t* d) { return Convert(0, ColorByte(s[0]), d); }

// The return value is null in every case because gray keeps no transform. The table is the real
// result, and it is null until PrepareConversion has built that entry.
void* CGrayColorSpace::GetConversion(std::int32_t target, std::int32_t intent, const std::uint8_t** table) {
  if (table) *table = nullptr;
  if (target < 0 || target > 2) return nullptr;
  if (table) *table = m_Entries[target][intent >= 0 && intent <= 3 ? intent : 2].Table;
  return nullptr;
}

std::int32_t CGrayColorSpace::PrepareConversion(std::int32_t intent, std::int32_t target) {
  if (target < 0 || target > 2) return kUnknownError;
  if (intent < 0 || intent > 3) intent = riRelativeColorimetric;
  TGrayEntry& e = m_Entries[target][intent];
  // A table is built once for each target and intent and then reused until FreeConversions.
  if (!e.Table) {
    const std::int32_t size = kGrayEntrySize[target];
    void* transform = nullptr;
    try {
      if (ColorManager()) transform = ColorManager()->CreateDeviceTransform(2, target, intent);
    } catch (const DOCDRV::CDrvException& ex) {
      // Returning here leaves the entry, m_Target and m_Intent as they were, so the earlier
      // selection still applies.
      return ex.Code();
    }
    // Allocated with malloc because FreeConversions releases it with free. The size is 768, 1024
    // or 256 bytes, depending on the target.
    auto* table = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(256 * size)));
    if (!table) {
      // The transform is not stored anywhere yet, so it has to be released here before leaving.
      if (transform) cmsDeleteTransform(transform);
      return kOutOfMemory;
    }
    // A managed conversion only fills the table: gray converts by lookup.
    if (transform) {
      FillGrayTable(transform, table);
      cmsDeleteTransform(transform);
    } else {
      // Without a transform the formula fills the table, so lookups give the same values as the
      // formula did.
      for (std::int32_t g = 0; g < 256; ++g)
        kGrayDefaults[target](nullptr, static_cast<std::uint8_t>(g), table + g * size);
    }
    // Function and table change together, since a lookup function would read through a null table.
    // The transform is already deleted, so null is stored in its place.
    e = {kGrayLookups[target], false, table, nullptr};
  }
  // Recorded last, so only a successful preparation changes the selection.
  m_Target = target;
  m_Intent = intent;
  return 0;
}

void CGrayColorSpace::WriteName(DOCDRV::CStream& out) { Put(out, "/DeviceGray"); }
void CGrayColorSpace::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) { WriteNamedObject(pdf, out, "/DeviceGray"); }

// ---------------------------------------------------------------------------
// Pattern

CPatternColorSpace::~CPatternColorSpace() = default;

// Numbers this object first and then the underlying space, passing the counter through so that
// numbers stay consecutive. A space written by name alone needs no object and is left out.
std::int32_t CPatternColorSpace::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  next = IPDFColorSpace::AssignObjNumbers(next, mark, numberPass);
  if (m_Underlying && !m_Underlying->IsNameOnly()) {
    // The underlying space may have no other user; without this mark a WriteObject that tests
    // IsUsed would skip it and leave the reference without an object.
    m_Underlying->SetUsed();
    next = m_Underlying->AssignObjNumbers(next, mark, numberPass);
  }
  return next;
}

// Refers to the pattern space by object number and generation 0. The leading blank separates it
// from whatever stands before.
void CPatternColorSpace::WriteName(DOCDRV::CStream& out) { PutF(out, " %R", GetObjNum(), 0); }

void CPatternColorSpace::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed()) return;
  SetWritten();
  pdf.WriteObjNumber(out, GetObjNum(), 0);
  if (!m_Underlying) {
    Put(out, "[/Pattern]");
  } else {
    // No blank follows the name: the device names begin with a slash, which ends the previous name
    // in PDF syntax, and a reference like the one above brings its own blank.
    Put(out, "[/Pattern");
    m_Underlying->WriteName(out);
    Put(out, "]");
  }
  WriteObjEnd(out);
  // Comes after the end of this object because indirect objects cannot be nested in a PDF file.
  if (m_Underlying && !m_Underlying->IsNameOnly()) m_Underlying->WriteObject(pdf, out);
}

// ---------------------------------------------------------------------------
// The engine object's colour spaces

CPDFColorSpaces::CPDFColorSpaces() { m_List.reserve(10); }
CPDFColorSpaces::~CPDFColorSpaces() = default;

// A handle is simply the position in the list. The pointer returned is borrowed and valid only
// while the list keeps that space.
IPDFColorSpace* CPDFColorSpaces::At(std::int32_t handle) const noexcept {
  if (handle < 0 || handle >= Count()) return nullptr;
  return m_List[static_cast<std::size_t>(handle)].get();
}

std::int32_t CPDFColorSpaces::Add(std::unique_ptr<IPDFColorSpace> space) {
  try {
    // If the list cannot grow, the space still belongs to the parameter and is destroyed on the
    // way out, so nothing leaks.
    m_List.push_back(std::move(space));
  } catch (const std::bad_alloc&) {
    throw DOCDRV::CDrvException(kOutOfMemory);
  }
  return Count() - 1;
}

// Destroys the newest space and makes its handle free for the next Add; handles of the others stay
// valid. An empty list is left alone.
void CPDFColorSpaces::RemoveLast() noexcept {
  if (!m_List.empty()) m_List.pop_back();
}

// Destroys all spaces, so handles and any TColorValue still pointing to one must not be used for
// conversions afterwards.
void CPDFColorSpaces::Clear() noexcept { m_List.clear(); }

} // namespace Tarvoni

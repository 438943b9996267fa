/*
 * Turns a colour space description, either an imported value or an engine object, into one flat
 * form and converts component values of that space to device colours. Reading dispatches on the
 * family name or kind and recurses for base and alternate spaces, which are kept in m_Base.
 * Conversion follows the same chain back: DeviceComponents resolves a table index or a tint into
 * values of m_Base until a gray, RGB or CMYK colour is left. ToDevice and ToDeviceBySpace then
 * pack that colour for an output family. A space must have been read successfully before it
 * converts anything.
 */
#include "tarvoni/render/imported_color_space.h"

#include <cmath>
#include <cstring>

#include <algorithm>

#include "foundation/drv_exception.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/colour/pdf_colorspace_cie.h"
#include "tarvoni/colour/pdf_colorspace_indexed.h"
#include "tarvoni/colour/pdf_devicen_colorspace.h"
#include "tarvoni/colour/pdf_separation_colorspace.h"
#include "tarvoni/document/imported_value.h"

namespace Tarvoni {

namespace {

// Nested spaces are read at depths 0 to 4 and refused at 5, so a space that names itself as its
// base or alternate ends in a failed read instead of endless recursion.
constexpr int kMaxDepth = 4;

// A NaN fails the first comparison and comes out as 0.
float Clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }

// CIE L*a*b* under a white point to sRGB components 0..1.
void LabToRGB(const float* lab, const float* white, float* rgb) {
  // L* = 100 with a* = b* = 0 gives fy = 1 and g(1) = 1, the full white; L* = 0 gives fy = 4/29,
  // where the linear branch of g is exactly 0.
  const double fy = (lab[0] + 16.0) / 116.0;
  const double fx = fy + lab[1] / 500.0;
  const double fz = fy - lab[2] / 200.0;
  auto g = [](double f) { return f >= 6.0 / 29.0 ? f * f * f : 108.0 / 841.0 * (f - 4.0 / 29.0); };
  // The white point's XYZ, adapted to D65 by scaling (as is usual for
  // rendering, without a full chromatic adaptation).
  const double x = g(fx) * white[0] * (0.9505 / white[0]);
  const double y = g(fy) * white[1];
  const double z = g(fz) * white[2] * (1.089 / white[2]);
  const double lin[3] = {3.2406 * x - 1.5372 * y - 0.4986 * z, -0.9689 * x + 1.8758 * y + 0.0415 * z,
                         0.0557 * x - 0.2040 * y + 1.0570 * z};
  for (int i = 0; i < 3; ++i) {
    double c = lin[i] <= 0 ? 0 : lin[i];
    // The sRGB transfer curve, linear near black; the clamp after it cuts colours outside the sRGB
    // gamut.
    c = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    rgb[i] = Clamp01(static_cast<float>(c));
  }
}

} // namespace

// Any exception while reading becomes false. After a false the members may be partly set, for
// example m_Base without the matching m_Kind, so the object must not be used for conversion.
bool CImportedColorSpace::Read(const CImportedValue& value) {
  // Reading may take over a whole space read for it (an ICC-based space's
  // alternate); the way colours are converted stays.
  const TManagedColors managed = m_Managed;
  bool ok = false;
  try {
    ok = ReadAt(value, 0);
  } catch (...) {
    ok = false;
  }
  m_Managed = managed;
  return ok;
}

bool CImportedColorSpace::Read(IPDFColorSpace& space) {
  const TManagedColors managed = m_Managed;
  bool ok = false;
  try {
    ok = ReadEngine(space, 0);
  } catch (...) {
    ok = false;
  }
  m_Managed = managed;
  return ok;
}

// Reads one level of the description; depth counts the nesting. An engine colour space behind the
// value goes to ReadEngine at the same depth, everything else is matched by name, including the
// short names of inline images.
bool CImportedColorSpace::ReadAt(const CImportedValue& value, int depth) {
  if (depth > kMaxDepth) return false;
  if (auto* engine = dynamic_cast<IPDFColorSpace*>(const_cast<DOCDRV::CBaseObject*>(value.EngineObject())))
    return ReadEngine(*engine, depth);
  const bool array = value.IsArray();
  // A space is either a bare name or an array whose first entry is the name. Families that need
  // parameters are accepted only as arrays, hence the check after the device and calibrated names.
  const CImportedValue family = array ? value.At(0) : value;
  const char* name = family.Name();
  auto device = [this](std::int32_t kind, std::int32_t n) { return SetDevice(kind, n); };
  if (!std::strcmp(name, "/DeviceGray") || !std::strcmp(name, "/G")) return device(esDeviceGray, 1);
  if (!std::strcmp(name, "/DeviceRGB") || !std::strcmp(name, "/RGB")) return device(esDeviceRGB, 3);
  if (!std::strcmp(name, "/DeviceCMYK") || !std::strcmp(name, "/CMYK")) return device(esDeviceCMYK, 4);
  if (!std::strcmp(name, "/CalGray")) return device(esCalGray, 1);
  if (!std::strcmp(name, "/CalRGB")) return device(esCalRGB, 3);
  if (!array) return false;
  if (!std::strcmp(name, "/ICCBased")) {
    const CImportedValue stream = value.At(1);
    const std::int32_t n = static_cast<std::int32_t>(stream.Get("/N").Number(0));
    // The profile is not looked at here: one, three or four components are converted as gray, RGB
    // or CMYK.
    if (n == 1 || n == 3 || n == 4) return device(esICCBased, n);
    // Other counts go through the alternate space.
    auto base = std::make_unique<CImportedColorSpace>();
    // The alternate must have as many components as the stream declares, because samples are laid
    // out by that count. The move then replaces every member, m_Managed included, which Read puts
    // back.
    if (!base->ReadAt(stream.Get("/Alternate"), depth + 1) || base->m_Components != n) return false;
    *this = std::move(*base);
    return true;
  }
  if (!std::strcmp(name, "/Lab")) {
    const CImportedValue dict = value.At(1);
    const std::vector<float> white = dict.Get("/WhitePoint").Numbers(3);
    if (white.size() == 3 && white[0] > 0 && white[1] > 0 && white[2] > 0)
      std::memcpy(m_White, white.data(), sizeof(m_White));
    const std::vector<float> range = dict.Get("/Range").Numbers(4);
    // The range holds the low and high of a*, then of b*; it is taken only when all four numbers
    // are there, otherwise the present one stays.
    if (range.size() == 4) std::memcpy(m_LabRange, range.data(), sizeof(m_LabRange));
    m_Kind = esLab;
    m_Components = 3;
    return true;
  }
  if (!std::strcmp(name, "/Indexed") || !std::strcmp(name, "/I")) {
    m_Base = std::make_unique<CImportedColorSpace>();
    // The base comes first because its component count sizes the table. An indexed base is
    // refused, so a looked-up entry is always a colour and not another index.
    if (!m_Base->ReadAt(value.At(1), depth + 1) || m_Base->m_Kind == esIndexed) return false;
    // A highest index beyond a byte, or below 0, is the largest one, as the
    // import takes it: the table's size decides which entries are there.
    if (!value.At(2).IsNumber()) return false;
    const double high = value.At(2).Number(-1);
    // Written as a negated comparison so that NaN also gives 255. Examples: 15.7 becomes 15, 300
    // and -1 become 255.
    m_HighValue = !(high >= 0) || high > 255 ? 255 : static_cast<std::int32_t>(high);
    const CImportedValue table = value.At(3);
    std::uint32_t length = 0;
    if (const std::uint8_t* bytes = table.Bytes(length)) m_Lookup.assign(bytes, bytes + length);
    else if (!table.DecodedData(m_Lookup)) return false;
    return SetIndexed(m_HighValue);
  }
  const bool separation = !std::strcmp(name, "/Separation");
  if (separation || !std::strcmp(name, "/DeviceN")) {
    std::int32_t n = 1;
    if (separation) {
      m_NoInk = value.At(1).IsName("/None");
    } else {
      // The count is bounded by kMaxColorComps because DeviceComponents holds the colorants in
      // arrays of that size.
      n = static_cast<std::int32_t>(value.At(1).Count());
      if (n < 1 || n > kMaxColorComps) return false;
    }
    m_Base = std::make_unique<CImportedColorSpace>();
    if (!m_Base->ReadAt(value.At(2), depth + 1) || m_Base->m_Kind == esIndexed) return false;
    // The tint transform takes n colorants to the components of the base, so the base has to be
    // read before it.
    m_Tint = BuildImportedFunction(value.At(3), n, m_Base->m_Components, m_Functions);
    if (!m_Tint) return false;
    m_Kind = separation ? esSeparation : esDeviceN;
    m_Components = n;
    return true;
  }
  return false;
}

// The counterpart of ReadAt for engine objects, with the same rules for nesting, indexed bases and
// component counts.
bool CImportedColorSpace::ReadEngine(IPDFColorSpace& space, int depth) {
  if (depth > kMaxDepth) return false;
  auto device = [this](std::int32_t kind, std::int32_t n) { return SetDevice(kind, n); };
  // Separations and DeviceN spaces: the alternate space and the tint
  // transform, prepared for the colorant count.
  auto tinted = [&](std::int32_t kind, std::int32_t n, IPDFFunction* tint) {
    if (n < 1 || n > kMaxColorComps || !tint || !space.GetAlternate()) return false;
    m_Base = std::make_unique<CImportedColorSpace>();
    if (!m_Base->ReadEngine(*space.GetAlternate(), depth + 1) || m_Base->m_Kind == esIndexed) return false;
    m_Tint = CopyImportedFunction(*tint, n, m_Base->m_Components, m_Functions);
    if (!m_Tint) return false;
    m_Kind = kind;
    m_Components = n;
    return true;
  };
  switch (space.Kind()) {
    case esDeviceGray: return device(esDeviceGray, 1);
    case esDeviceRGB: return device(esDeviceRGB, 3);
    case esDeviceCMYK: return device(esDeviceCMYK, 4);
    case esCalGray: return device(esCalGray, 1);
    case esCalRGB: return device(esCalRGB, 3);
    case esICCBased: {
      const std::int32_t n = space.GetNumComponents();
      if (n == 1 || n == 3 || n == 4) return device(esICCBased, n);
      auto base = std::make_unique<CImportedColorSpace>();
      if (!space.GetAlternate() || !base->ReadEngine(*space.GetAlternate(), depth + 1) || base->m_Components != n)
        return false;
      *this = std::move(*base);
      return true;
    }
    case esLab: {
      const auto& lab = static_cast<const CLabColorSpace&>(space);
      if (lab.WhitePoint[0] > 0 && lab.WhitePoint[1] > 0 && lab.WhitePoint[2] > 0)
        std::memcpy(m_White, lab.WhitePoint, sizeof(m_White));
      if (const float* range = lab.GetRange()) std::memcpy(m_LabRange, range, sizeof(m_LabRange));
      m_Kind = esLab;
      m_Components = 3;
      return true;
    }
    case esIndexed: {
      auto& indexed = static_cast<CIndexedColorSpace&>(space);
      if (!indexed.Base) return false;
      m_Base = std::make_unique<CImportedColorSpace>();
      if (!m_Base->ReadEngine(*indexed.Base, depth + 1) || m_Base->m_Kind == esIndexed) return false;
      m_HighValue = std::clamp(indexed.HiVal, 0, 255);
      DOCDRV::CStreamObj& table = indexed.LookupStream();
      try {
        // Decompressed first, so that the size and the bytes below are those of the decoded table.
        table.Decompress();
      } catch (const DOCDRV::CDrvException&) {
        return false;
      }
      const std::uint32_t size = table.GetSize();
      const std::uint8_t* bytes = size ? table.GetBuffer(0) : nullptr;
      if (bytes) m_Lookup.assign(bytes, bytes + size);
      return SetIndexed(m_HighValue);
    }
    case esSeparation: {
      auto& separation = static_cast<CSeparationColorSpace&>(space);
      // The colorant name is compared with and without its slash.
      const char* colorant = separation.Colorant().Text();
      m_NoInk = colorant && (std::strcmp(colorant, "/None") == 0 || std::strcmp(colorant, "None") == 0);
      return tinted(esSeparation, 1, separation.TintTransform());
    }
    case esDeviceN:
    case esNChannel: {
      auto& deviceN = static_cast<CDeviceNColorSpace&>(space);
      return tinted(esDeviceN, deviceN.GetNumComponents(), deviceN.TintTransform());
    }
    default:
      return false;
  }
}

bool CImportedColorSpace::ReadDevice(std::int32_t kind) {
  switch (kind) {
    case esDeviceGray: return SetDevice(esDeviceGray, 1);
    case esDeviceRGB: return SetDevice(esDeviceRGB, 3);
    case esDeviceCMYK: return SetDevice(esDeviceCMYK, 4);
    default: return false;
  }
}

// Builds an indexed space from parts already read. The checks come before the move, so a refused
// base is still intact for the caller.
bool CImportedColorSpace::ReadIndexed(CImportedColorSpace&& base, std::int32_t highValue,
                                      const std::vector<std::uint8_t>& lookup) {
  if (base.m_Components <= 0 || base.m_Kind == esIndexed || highValue < 0 || highValue > 255) return false;
  m_Base = std::make_unique<CImportedColorSpace>(std::move(base));
  m_Lookup = lookup;
  return SetIndexed(highValue);
}

// Keeps the family in m_Kind but derives the device colour from the count alone: a CalRGB or
// three-component ICC space converts as DeviceRGB. Callers pass only 1, 3 or 4.
bool CImportedColorSpace::SetDevice(std::int32_t kind, std::int32_t components) {
  m_Kind = kind;
  m_Components = components;
  m_DeviceKind = components == 1 ? esDeviceGray : components == 3 ? esDeviceRGB : esDeviceCMYK;
  return true;
}

bool CImportedColorSpace::SetIndexed(std::int32_t highValue) {
  m_HighValue = highValue;
  // Needs m_Base. The table gets exactly one entry per index: a highest index of 15 over RGB makes
  // 16 * 3 = 48 bytes. Short tables are filled with zeros and long ones cut, which keeps the
  // lookups in DeviceComponents within bounds.
  m_Lookup.resize(static_cast<std::size_t>(m_HighValue + 1) * static_cast<std::size_t>(m_Base->m_Components), 0);
  m_Kind = esIndexed;
  m_Components = 1;
  return true;
}

void CImportedColorSpace::DefaultDecode(std::int32_t component, float& low, float& high) const noexcept {
  low = 0, high = 1;
  if (m_Kind == esIndexed) high = static_cast<float>((1 << 8) - 1);
  // Component 1 (a*) reads entries 0 and 1 of the range, component 2 (b*) entries 2 and 3.
  if (m_Kind == esLab && component > 0) low = m_LabRange[2 * (component - 1)], high = m_LabRange[2 * component - 1];
  if (m_Kind == esLab && component == 0) high = 100;
}

// Writes one, three or four values to out and tells by kind which device space they belong to.
void CImportedColorSpace::DeviceComponents(const float* values, float* out, std::int32_t& kind) const {
  switch (m_Kind) {
    case esIndexed: {
      // The nearest index in the table: values between indices come from
      // shading functions and decode arrays.
      const float v = values[0];
      const float high = static_cast<float>(m_HighValue);
      // Rounds to nearest and limits to the table: 2.5 gives 3, and 300 with a highest index of 15
      // gives 15. Negative values and NaN give 0.
      const std::int32_t i = v > 0 ? static_cast<std::int32_t>(std::min(v + 0.5f, high)) : 0;
      const std::int32_t n = m_Base->m_Components;
      float base[kMaxColorComps];
      for (std::int32_t c = 0; c < n; ++c) {
        const float b = m_Lookup[static_cast<std::size_t>(i) * n + c] / 255.0f;
        float lo, hi;
        m_Base->DefaultDecode(c, lo, hi);
        // Table bytes span the base's component range. For Lab, byte 255 is L* = 100; other bases
        // take 0 to 1 directly.
        base[c] = m_Base->m_Kind == esLab ? lo + b * (hi - lo) : b;
      }
      m_Base->DeviceComponents(base, out, kind);
      return;
    }
    case esSeparation:
    case esDeviceN: {
      // A colorant of None leaves no mark, so it is reported as gray 1, white, without evaluating
      // the tint.
      if (m_NoInk) {
        kind = esDeviceGray;
        out[0] = 1;
        return;
      }
      float in[kMaxColorComps], alt[kMaxColorComps] = {};
      for (std::int32_t c = 0; c < m_Components; ++c) in[c] = Clamp01(values[c]);
      m_Tint->Evaluate(in, m_Components, alt, m_Base->m_Components);
      m_Base->DeviceComponents(alt, out, kind);
      return;
    }
    case esLab:
      kind = esDeviceRGB;
      LabToRGB(values, m_White, out);
      return;
    default:
      kind = m_DeviceKind < 0 ? esDeviceGray : m_DeviceKind;
      for (std::int32_t c = 0; c < m_Components; ++c) out[c] = Clamp01(values[c]);
      return;
  }
}

void CImportedColorSpace::DeviceColor(const float* values, TColorValue& color) const {
  float out[kMaxColorComps] = {};
  std::int32_t kind = esDeviceGray;
  DeviceComponents(values, out, kind);
  color.InitDevice(kind);
  color.SetComponentsN(out, kind == esDeviceGray ? 1 : kind == esDeviceRGB ? 3 : 4);
}

std::uint32_t CImportedColorSpace::ToDevice(const float* values, std::int32_t family) const {
  TColorValue color;
  DeviceColor(values, color);
  return DeviceColorOf(color, family, m_Managed);
}

std::uint32_t CImportedColorSpace::ToDeviceBySpace(const float* values, std::int32_t family) const {
  // The direct float converters serve only unmanaged output to families 0 to 2, which index the
  // tables below as RGB, CMYK and gray; anything else takes the ToDevice path.
  if (m_Managed.Manager || family < 0 || family > 2) return ToDevice(values, family);
  float out[kMaxColorComps] = {};
  std::int32_t kind = esDeviceGray;
  DeviceComponents(values, out, kind);
  // Gray converts alike both ways.
  if (kind != esDeviceRGB && kind != esDeviceCMYK) return ToDevice(values, family);
  static constexpr TConvertFloats kFromRGB[3] = {ColorConv::RGBFToRGB, ColorConv::RGBFToCMYK, ColorConv::RGBFToGray};
  static constexpr TConvertFloats kFromCMYK[3] = {ColorConv::CMYKFToRGB, ColorConv::CMYKFToCMYK,
                                                  ColorConv::CMYKFToGray};
  std::uint8_t d[4] = {};
  (kind == esDeviceRGB ? kFromRGB : kFromCMYK)[family](nullptr, nullptr, out, d);
  // RGB is packed with red in the lowest byte, so 255, 128, 0 gives 0x000080FF; CMYK has cyan in
  // the highest byte and black in the lowest.
  if (family == 0) return std::uint32_t(d[0]) | std::uint32_t(d[1]) << 8 | std::uint32_t(d[2]) << 16;
  if (family == 1) return std::uint32_t(d[0]) << 24 | std::uint32_t(d[1]) << 16 | std::uint32_t(d[2]) << 8 | d[3];
  return d[0];
}

} // namespace Tarvoni

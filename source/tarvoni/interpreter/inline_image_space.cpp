// Inline image colour spaces: device names, resource names and indexed
// spaces in place with their lookup strings.
#include "tarvoni/interpreter/inline_image_space.h"

#include <string>

#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/interpreter/pdf_str_stream.h"

namespace Tarvoni {

namespace {

struct TDeviceName {
  const char* Name;
  std::int32_t Kind;
  std::int32_t Components;
};

constexpr TDeviceName kDeviceNames[] = {
    {"/G", esDeviceGray, 1},   {"/DeviceGray", esDeviceGray, 1}, {"/RGB", esDeviceRGB, 3},
    {"/DeviceRGB", esDeviceRGB, 3}, {"/CMYK", esDeviceCMYK, 4}, {"/DeviceCMYK", esDeviceCMYK, 4},
};

// A device space by one of its names.
bool DeviceSpaceByName(const std::string& name, TContentColorSpace& out) {
  for (const TDeviceName& d : kDeviceNames) {
    if (name != d.Name) continue;
    out = TContentColorSpace{};
    out.Kind = d.Kind;
    out.Components = d.Components;
    return true;
  }
  return false;
}

// A device space or a space of the resources, by name.
bool SpaceByName(const std::string& name, IContentResources* resources, TContentColorSpace& out) {
  if (DeviceSpaceByName(name, out)) return true;
  return !name.empty() && resources && resources->ColorSpace(name.c_str(), out);
}

// The bytes of a literal or hexadecimal string at p (moved past it); at
// most `limit` are kept, a lookup string longer than its table holding
// nothing more of use.
bool ReadLookupString(const std::uint8_t*& p, const std::uint8_t* e, std::size_t limit,
                      std::vector<std::uint8_t>& out) {
  if (p >= e || (*p != '(' && *p != '<')) return false;
  CPDFStrStream bytes(256);
  std::uint32_t consumed = 0;
  const std::int32_t n = bytes.ReadString(p, e, consumed);
  if (n < 0 || consumed >= static_cast<std::uint64_t>(e - p)) return false;  // no closing delimiter
  p += consumed + 1;
  const std::size_t kept = static_cast<std::size_t>(n) < limit ? static_cast<std::size_t>(n) : limit;
  out.assign(bytes.Data(), bytes.Data() + kept);
  return true;
}

} // namespace

bool ReadInlineColorSpace(CInlineDictReader& r, IContentResources* resources, TInlineColorSpace& out) {
  out = TInlineColorSpace{};
  out.Given = true;
  const std::uint8_t*& p = r.m_P;
  r.SkipSpace();
  const bool array = p < r.m_E && *p == '[';
  if (array) ++p;
  r.SkipSpace();
  const std::string name = r.Name();
  if (name == "/I" || name == "/Indexed") {
    r.SkipSpace();
    // The base of an indexed space in place is a device space, named in the
    // dictionary itself.
    if (!DeviceSpaceByName(r.Name(), out.Base)) return false;
    std::int64_t hival = 0;
    if (!r.Unsigned(hival) || hival > 255) return false;
    r.SkipSpace();
    const std::size_t size = static_cast<std::size_t>(hival + 1) * static_cast<std::size_t>(out.Base.Components);
    if (!ReadLookupString(p, r.m_E, size, out.Lookup)) return false;
    out.HiVal = static_cast<std::int32_t>(hival);
    out.Space.Kind = esIndexed;
    out.Space.Components = 1;
    r.SkipSpace();
    if (array && p < r.m_E && *p == ']') ++p;
    return true;
  }
  if (!SpaceByName(name, resources, out.Space)) return false;
  if (array) {
    while (p < r.m_E && *p != ']') ++p;
    if (p < r.m_E) ++p;
  }
  return true;
}

} // namespace Tarvoni

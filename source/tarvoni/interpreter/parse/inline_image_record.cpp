// Image records of inline images: the colour space their dictionary names.
#include "tarvoni/interpreter/parse/inline_image_record.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "image/image_errors.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/colour/pdf_colorspace_indexed.h"
#include "tarvoni/images/decoded_record.h"
#include "tarvoni/images/image_record_colors.h"

namespace Tarvoni {

namespace {

// The object of a space of the resources: the engine's own, or one taken
// over from an input file; null for device spaces named in place and for
// spaces kept only as copied values.
IPDFColorSpace* ObjectOf(const TContentColorSpace& space) {
  if (space.Space) return space.Space;
  return dynamic_cast<IPDFColorSpace*>(const_cast<DOCDRV::CBaseObject*>(space.Imported));
}

// An indexed table over `base`: its bytes as they are for a device base
// (short tables filled with zeros), else converted through the base.
// False when the base cannot convert them.
bool IndexedTable(IPDFColorSpace* base, std::int32_t baseKind, std::int32_t baseComponents, std::int32_t count,
                  const std::uint8_t* bytes, std::size_t size, std::int32_t intent, TPDFImage& r,
                  std::vector<std::uint8_t>& table) {
  std::int32_t kind = baseKind;
  if (base && !base->IsDeviceSpace()) {
    if (!ConvertLookupTable(*base, intent, count, bytes, size, kind, table)) return false;
  } else {
    if (!IsDeviceColorKind(baseKind)) return false;
    table.assign(static_cast<std::size_t>(count) * static_cast<std::size_t>(baseComponents), 0);
    if (bytes) std::memcpy(table.data(), bytes, std::min(size, table.size()));
  }
  r.ColorSpace = kind;
  r.ColorTable = table.data();
  r.ColorCount = count;
  r.NumComponents = 1;
  return true;
}

} // namespace

void DescribeInlineColorSpace(const TInlineColorSpace& space, std::int32_t bitsPerComponent, std::int32_t intent,
                              TPDFImage& r, std::vector<std::uint8_t>& table) {
  table.clear();
  if (!space.Given) return;
  IPDFColorSpace* object = ObjectOf(space.Space);
  r.ColorSpaceObj = nullptr;
  if (space.Space.Kind == esIndexed && space.HiVal >= 0) {
    // In place: [/I base hival lookup].
    IPDFColorSpace* base = ObjectOf(space.Base);
    if (!IndexedTable(base, base ? base->Kind() : space.Base.Kind, space.Base.Components, space.HiVal + 1,
                      space.Lookup.data(), space.Lookup.size(), intent, r, table)) {
      r.ColorSpace = esIndexed;
      r.NumComponents = 1;
    }
  } else if (auto* indexed = dynamic_cast<CIndexedColorSpace*>(object)) {
    // A resource: its lookup stream over its base.
    IPDFColorSpace* base = indexed->Base;
    DOCDRV::CStreamObj& stored = indexed->LookupStream();
    const std::int32_t count = indexed->HiVal >= 0 && indexed->HiVal <= 255 ? indexed->HiVal + 1 : 256;
    if (!base || !IndexedTable(base, base->Kind(), base->GetNumComponents(), count,
                               stored.GetSize() ? stored.GetBuffer(0) : nullptr, stored.GetSize(), intent, r, table)) {
      r.ColorSpace = esIndexed;
      r.NumComponents = 1;
    }
    if (!indexed->IsDeviceSpace()) r.ColorSpaceObj = static_cast<DOCDRV::CBaseResource*>(indexed);
  } else if (object) {
    r.ColorSpace = object->Kind();
    r.NumComponents = object->GetNumComponents();
    if (!object->IsDeviceSpace()) r.ColorSpaceObj = static_cast<DOCDRV::CBaseResource*>(object);
  } else {
    r.ColorSpace = space.Space.Kind;
    r.NumComponents = space.Space.Components;
  }
  const std::int32_t bits = bitsPerComponent > 0 ? bitsPerComponent : 1;
  r.BitsPerPixel = bits * (r.NumComponents > 0 ? r.NumComponents : 1);
  if (r.Width > 0)
    r.ScanLineLength = static_cast<std::int32_t>((static_cast<std::int64_t>(r.Width) * r.BitsPerPixel + 7) / 8);
}

std::int32_t FinishInlineRecord(const TContentImage& image, std::uint32_t flags, TPDFImage& r,
                                DOCDRV::CImageBuffer& cache) {
  if (image.Undecoded || (flags & pfImageInfoOnly) || !r.Buffer || r.ScanLineLength <= 0 || r.Height <= 0) return 0;
  // A decode array that starts high turns the samples, as for image objects.
  if (r.Decode && image.Decode.size() == 2u * static_cast<std::size_t>(r.NumComponents > 0 ? r.NumComponents : 1) &&
      image.Decode[0] > 0.5f)
    r.MinIsWhite = r.MinIsWhite ? 0 : 1;
  const std::uint64_t need = static_cast<std::uint64_t>(r.ScanLineLength) * static_cast<std::uint32_t>(r.Height);
  if (need > r.BufSize) return 0;
  // The conversions work in place on a block of their own.
  auto* data = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(need) + 1));
  if (!data) return DOCDRV::ImgErr::OutOfMemory;
  std::memcpy(data, r.Buffer, static_cast<std::size_t>(need));
  TDecodedRecordSource source;
  source.Space = image.InlineSpace.Given ? ObjectOf(image.InlineSpace.Space) : nullptr;
  source.Intent = image.RenderingIntent;
  source.Palette = const_cast<std::uint8_t*>(r.ColorTable);
  source.PaletteCount = r.ColorTable ? static_cast<std::uint32_t>(r.ColorCount) : 0u;
  return FinishDecodedRecord(r, data, static_cast<std::uint32_t>(need), source, flags, cache);
}

} // namespace Tarvoni

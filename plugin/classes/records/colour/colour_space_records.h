#pragma once
// Converters from the engine's colour-space and DeviceN attribute records to
// their host record objects.

#include <cstdint>

#include "host/host_types.h"
#include "tarvoni/api/pdf_colorspace_types.h"

// A new TarvoniColorSpaceZVK filled from the record; index is the colour
// space's index in the document (-1 when it was reached through a handle).
// Alternate and separation spaces are converted recursively. Null for a
// null record or when the host makes no object.
HostObject MakeHostColorSpace(const Tarvoni::TPDFColorSpaceObj* record, std::int32_t index);
// The colour space behind a handle of a record (alternate, image or DeviceN
// separation space), converted with index -1; nil for a null handle or when
// the engine cannot describe it.
HostObject MakeHostColorSpaceFromHandle(void* handle);

// A new TarvoniDeviceNAttributesZVK from the record; null for a null record.
HostObject MakeHostDeviceNAttributes(const Tarvoni::TDeviceNAttributes* record);
// The same from the DeviceN attributes handle of a colour-space record; nil
// for a null handle.
HostObject MakeHostDeviceNAttributesFromHandle(void* attributes);

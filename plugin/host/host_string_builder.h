#pragma once
// Host strings made from C text.

#include <cstdint>

#include "host/host_types.h"

// A new host string holding a copy of the bytes, tagged with the encoding
// (8-bit text of only 7-bit bytes becomes US-ASCII; UTF-16 and UTF-32 text
// become UTF-8 strings on hosts that convert). Null for no data or a length
// outside 1..0x7FFFFFFF.
HostString BuildHostString(const void* data, std::int64_t length, std::uint32_t encoding);
// The same for zero-terminated UTF-16 text; null for null.
HostString BuildHostStringUTF16(const std::uint16_t* text);
HostString HostStringFromUTF16Bytes(const void* data, std::int32_t length);
HostString HostStringFromUTF32Bytes(const void* data, std::int32_t length);
bool IsSevenBitText(const void* data, std::int32_t length);

#pragma once
// Host strings made from C text.

#include <cstdint>

#include "host/host_types.h"

// A new host string holding a copy of the bytes, tagged with the encoding
// (8-bit text of only 7-bit bytes becomes US-ASCII; UTF-16 and UTF-32 text
// become UTF-8 strings on hosts that convert). Null for no data or a length
// outside 1..0x7FFFFFFF.
HostString BuildHostString(const void* data, std::int64_t length, std::uint32_t encoding);
// The same, raising nothing: an exception thrown by the host gives null.
// Host exception messages are built this way, since raising an exception
// about a message that cannot be built would try to build another message,
// again and again while the host keeps failing.
HostString BuildHostStringQuietly(const void* data, std::int64_t length, std::uint32_t encoding);
// The same for zero-terminated UTF-16 text; null for null.
HostString BuildHostStringUTF16(const std::uint16_t* text);
HostString HostStringFromUTF16Bytes(const void* data, std::int32_t length);
HostString HostStringFromUTF32Bytes(const void* data, std::int32_t length);
bool IsSevenBitText(const void* data, std::int32_t length);
// True when the bytes are UTF-8 of the form the plug-in accepts (tab, line
// breaks and printable ASCII, no overlong forms, no surrogates); true for
// empty or null text.
bool IsUTF8Text(const void* data, std::int32_t length);
// Zero-terminated text, at most n bytes when n is positive.
HostString BuildHostStringN(const char* text, std::uint32_t encoding, std::int64_t n);
// US-ASCII for 7-bit text, else UTF-8 when the bytes are UTF-8, else the
// fallback encoding.
HostString BuildHostStringAutoDetect(const void* data, std::int64_t length, std::uint32_t fallback);
inline HostString BuildHostStringAutoDetectLatin1(const void* data, std::int64_t length) {
  return BuildHostStringAutoDetect(data, length, HostEncoding::Latin1);
}
HostString BuildHostTextAutoDetect(const char* text, std::uint32_t fallback);
inline HostString BuildHostTextAutoDetectLatin1(const char* text) {
  return BuildHostTextAutoDetect(text, HostEncoding::Latin1);
}
// Four-character codes, most significant byte first.
HostString BuildHostStringFromFourCC(std::uint32_t code);
std::uint32_t FourCCFromHostString(HostString string);
// The charset name the host's text builder knows an encoding by ("UTF-8",
// "windows-1252"...); null for UTF-32 and encodings it has no name for.
const char* CharsetName(std::uint32_t encoding);
// Host text made by the host from bytes in a charset named after the
// encoding; null for the lengths BuildHostString refuses and for encodings
// without a charset name.
HostString BuildHostTextByCharsetName(const void* data, std::int64_t length, std::uint32_t encoding);
bool IsHostObjectOfClass(HostObject object, const char* className);
inline bool IsHostMemoryBlock(HostObject object) { return IsHostObjectOfClass(object, "MemoryBlock"); }

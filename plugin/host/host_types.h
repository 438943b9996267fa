#pragma once
// Host references as the plug-in holds them. The host's records behind them
// are opaque, except the string record whose text, length and encoding
// plug-ins read directly.

#include <cstddef>
#include <cstdint>

#include "host/class_definition.h"

struct OMBRobjectStruct;
struct OMBRstringStruct;

using HostObject = OMBRobjectStruct*;
using HostString = OMBRstringStruct*;
// Arrays, pictures, graphics, memory blocks and folder items are host objects.
using HostArray = OMBRobjectStruct*;
using HostPicture = OMBRobjectStruct*;
using HostGraphics = OMBRobjectStruct*;
using HostMemoryBlock = OMBRobjectStruct*;
using HostFolderItem = OMBRobjectStruct*;

// The host string record: word 1 the buffer (text from its second byte),
// word 3 the length in bytes, word 4 the encoding number.
inline const char* HostStringRecordText(HostString s) {
  return reinterpret_cast<const char* const*>(s)[1] + 1;
}
inline std::int64_t HostStringRecordLength(HostString s) {
  return std::int64_t(reinterpret_cast<const HostWord*>(s)[3]);
}
inline std::uint32_t HostStringRecordEncoding(HostString s) {
  return std::uint32_t(reinterpret_cast<const HostWord*>(s)[4]);
}

// Host text encodings.
namespace HostEncoding {
constexpr std::uint32_t MacRoman = 0;
constexpr std::uint32_t UTF16 = 0x0100;
constexpr std::uint32_t Latin1 = 0x0201;
constexpr std::uint32_t WindowsLatin1 = 0x0500;
constexpr std::uint32_t ASCII = 0x0600;
constexpr std::uint32_t UTF8 = 0x08000100;
constexpr std::uint32_t UTF32 = 0x0C000100;
constexpr std::uint32_t None = 0xFFFF;
}  // namespace HostEncoding

// Converted string data lent by the host (PluginGetStringData).
struct HostStringData {
  const void* data;
  HostWord length;  // in bytes
  HostWord host[3];
};

// A picture description (lockPictureDescription).
struct HostPictureDescription {
  HostWord kind;
  void* data;
  HostWord width;
  HostWord height;
};

// The host bitmap record of description kind 10: a first word of 0 marks a
// bitmap the plug-in can write, a non-zero 32-bit word at byte 7224 a
// valid one, and the four bytes after that word (byte 7228, not aligned
// for a pointer: read by copying) hold the address of the row table.
constexpr std::size_t kHostBitmapValidOffset = 7224;
constexpr std::size_t kHostBitmapRowsOffset = kHostBitmapValidOffset + 4;

// Array element type codes.
namespace HostArrayType {
constexpr int Integer = 0, Single = 1, Double = 2, String = 3, Object = 4, UInt32 = 9;
}

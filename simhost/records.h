#pragma once
// The records the host shares with plug-ins: host strings and objects as
// plug-ins see them, and how the host reads a plug-in's class records.
// Every field is one pointer-sized word so that plug-ins built for any word
// size read them at the same word positions.

#include <cstddef>
#include <cstdint>

namespace simhost {

using Word = std::intptr_t;

// A host string. Plug-ins read words 1, 3 and 4 directly.
struct String {
  Word refs;        // word 0: references held (host bookkeeping)
  char* buffer;     // word 1: a length byte, then the text, then a zero byte
  Word state;       // word 2: host bookkeeping
  Word length;      // word 3: length of the text in bytes
  Word encoding;    // word 4: text encoding number
  const char* Text() const { return buffer + 1; }
};

struct ObjectState;

// The header of every host object. Instance data of plug-in classes follows
// at kInstanceDataOffset. Arrays publish their element storage in word 2
// (hosts before 2008) or word 7 (hosts from 2008 up to 2016).
struct Object {
  Word magic;           // word 0
  Word refs;            // word 1
  void* storageOld;     // word 2
  ObjectState* state;   // word 3
  Word reserved[3];     // words 4 to 6
  void* storage;        // word 7
};

constexpr std::size_t RoundUp16(std::size_t n) { return (n + 15) & ~std::size_t(15); }
constexpr std::size_t kInstanceDataOffset = RoundUp16(sizeof(Object));

// Layout of a plug-in class record, in words. Interface 9 records have
// 25 words and shorter entries; interface 10 and later 29 words.
namespace classword {
enum : int {
  kVersion = 0, kName = 1, kSuper = 2, kDataSize = 3, kDataOffset = 4, kConstructor = 5,
  kDestructor = 6, kProperties = 7, kPropertyCount = 8, kMethods = 9, kMethodCount = 10,
  kEvents = 11, kEventCount = 12, kEventInstances = 13, kEventInstanceCount = 14,
  kInterfaces = 15, kConstants = 18, kConstantCount = 19, kFlags = 20,
  kSharedProperties = 21, kSharedPropertyCount = 22, kSharedMethods = 23,
  kSharedMethodCount = 24
};
}

// Entry lengths in words for a record of the given interface version.
struct EntryStrides {
  int property, method, event, constant;
};
constexpr EntryStrides StridesFor(int interfaceVersion) {
  return interfaceVersion <= 9 ? EntryStrides{10, 4, 2, 3} : EntryStrides{12, 6, 4, 5};
}

// Property entry words.
namespace propword {
enum : int { kGroup = 0, kName = 1, kType = 2, kFlags = 3, kGetter = 4, kSetter = 5, kParam = 6 };
}
// A getter or setter word of all ones: the host accesses the field itself.
constexpr Word kDirectAccess = -1;

// Method entry words.
namespace methodword {
enum : int { kFunction = 0, kSetter = 1, kDeclaration = 2, kFlags = 3 };
}
// Event entry words: the declaration and the word the host names the event by.
namespace eventword {
enum : int { kDeclaration = 0, kHostWord = 1 };
}
// Constant entry words.
namespace constword {
enum : int { kDeclaration = 0, kValue = 2 };
}

// Host text encodings.
namespace encoding {
constexpr std::uint32_t kMacRoman = 0;
constexpr std::uint32_t kUTF16 = 0x0100;
constexpr std::uint32_t kLatin1 = 0x0201;
constexpr std::uint32_t kWindowsLatin1 = 0x0500;
constexpr std::uint32_t kASCII = 0x0600;
constexpr std::uint32_t kUTF8 = 0x08000100;
constexpr std::uint32_t kUTF32 = 0x0C000100;
constexpr std::uint32_t kNone = 0xFFFF;
}

// Array element type codes.
namespace arraytype {
enum : int { kInteger = 0, kSingle = 1, kDouble = 2, kString = 3, kObject = 4, kUInt32 = 9 };
}

// Picture descriptions handed out by lockPictureDescription.
struct PictureDescription {
  Word kind;
  void* data;
  Word width;
  Word height;
};
// The host bitmap record of picture description kind 10: first word 0, a
// non-zero 32-bit word at kBitmapValidOffset and the pointer to the table
// of row pointers in the four bytes after that word (byte 7228, unaligned).
constexpr std::size_t kBitmapValidOffset = 7224;
constexpr std::size_t kBitmapRowsOffset = kBitmapValidOffset + 4;

}  // namespace simhost

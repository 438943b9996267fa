#pragma once
// Views of host strings as C text, and holders of locked host data.

#include <cstdint>

#include "host/host_types.h"

// Locks one host string and hands out zero-terminated views of it in seven
// encodings, each built on first use and kept until Release. Views of text
// whose bytes are all below 0x80 share the host's own bytes.
class HostStringConverter {
 public:
  enum View : int { kAnsi, kMacRoman, kASCII, kUTF8, kLatin1, kUTF16, kUTF32, kViewCount };

  HostStringConverter() { Reset(); }
  ~HostStringConverter() { Release(); }
  HostStringConverter(const HostStringConverter&) = delete;
  HostStringConverter& operator=(const HostStringConverter&) = delete;

  // Attaches a host string (null gives empty views); what the converter held
  // before is given back first.
  void Attach(HostString string);
  // Gives everything back; the converter then reads as empty. Safe twice.
  void Release();

  // Views: never null; an empty view is an empty zero-terminated text.
  const char* Ansi() { return Text8(kAnsi); }
  const char* MacRoman() { return Text8(kMacRoman); }
  const char* ASCII() { return Text8(kASCII); }
  const char* UTF8() { return Text8(kUTF8); }
  const char* Latin1() { return Text8(kLatin1); }
  const std::uint16_t* UTF16();
  const std::uint32_t* UTF32();
  const char* AnsiText() { return Ansi(); }

  // Lengths: bytes for the 8-bit views, code units for UTF-16 and UTF-32.
  std::int32_t AnsiLength() { return Length(kAnsi); }
  std::int32_t MacRomanLength() { return Length(kMacRoman); }
  std::int32_t ASCIILength() { return Length(kASCII); }
  std::int32_t UTF8Length() { return Length(kUTF8); }
  std::int32_t Latin1Length() { return Length(kLatin1); }
  std::int32_t UTF16Length() { return Length(kUTF16); }
  std::int32_t UTF32Length() { return Length(kUTF32); }

  // The views again, or null when empty.
  const char* AnsiOrNull() { return AnsiLength() ? Ansi() : nullptr; }
  const char* MacRomanOrNull() { return MacRomanLength() ? MacRoman() : nullptr; }
  const char* ASCIIOrNull() { return ASCIILength() ? ASCII() : nullptr; }
  const char* UTF8OrNull() { return UTF8Length() ? UTF8() : nullptr; }
  const char* Latin1OrNull() { return Latin1Length() ? Latin1() : nullptr; }
  const std::uint16_t* UTF16OrNull() { return UTF16Length() ? UTF16() : nullptr; }
  const std::uint32_t* UTF32OrNull() { return UTF32Length() ? UTF32() : nullptr; }

  HostString string() const { return string_; }
  bool failed() const { return failed_; }
  bool sevenBitShared() const { return sevenBitShared_; }

  // Chains of converters, one per element of a host string array.
  static void Link(HostStringConverter** head, HostStringConverter* converter);
  static void FreeList(HostStringConverter* first);

 private:
  void Reset();
  void Build(View view);
  void Build8Bit(View view);
  void BuildWide(View view);
  void BuildUTF32FromUTF16();
  bool FetchFromHost(View view, std::uint32_t encoding);
  std::int32_t Length(View view);
  const char* Text8(View view);

  HostString string_;
  HostString converted_[kViewCount];
  std::int32_t length_[kViewCount];
  const void* data_[kViewCount];
  void* owned_[kViewCount];
  HostStringData records_[kViewCount];
  bool recordFilled_[kViewCount];
  bool sevenBitShared_;
  bool failed_;

 public:
  HostStringConverter* next;
};

const char* HostStringAnsi(HostStringConverter& converter);
const char* HostStringUTF8(HostStringConverter& converter);
const std::uint16_t* HostStringUTF16(HostStringConverter& converter);

// Locks a host string or memory block and exposes its raw bytes.
struct HostLockedData {
  HostString string = nullptr;
  HostObject object = nullptr;
  const unsigned char* data = nullptr;
  std::int64_t length = 0;
  HostLockedData* next = nullptr;

  HostLockedData() = default;
  ~HostLockedData() { Release(); }
  HostLockedData(const HostLockedData&) = delete;
  HostLockedData& operator=(const HostLockedData&) = delete;

  void LockString(HostString s);
  void LockMemoryBlock(HostMemoryBlock block, std::int64_t offset, std::int64_t size);
  void LockMemoryBlock(HostMemoryBlock block, std::int64_t offset, std::int64_t size,
                       const unsigned char** dataOut, std::int64_t* lengthOut);
  void Release();
  // Releases and deletes every holder of a chain.
  static void ReleaseChain(HostLockedData* first);
};

// The bytes and size of a memory block; 0 for a null block.
void* MemoryBlockData(HostMemoryBlock block);
std::int64_t MemoryBlockSize(HostMemoryBlock block);

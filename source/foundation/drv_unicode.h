#pragma once

#include <cstdint>

#include "foundation/drv_codepage.h"

namespace DOCDRV {

class CErrLog;

// One rotating conversion slot: a heap buffer that grows but never shrinks.
// Byte slots hold 8-bit text (capacity in bytes), UTF-16 slots hold units
// (capacity in units). Results are terminated after Length.
struct TUnicodeSlot {
  void* Data;
  std::uint32_t Length;
  std::uint32_t Capacity;

  const char* Bytes() const noexcept { return static_cast<const char*>(Data); }
  const std::uint16_t* Units() const noexcept { return static_cast<const std::uint16_t*>(Data); }
};

// Reorders UTF-16 text of a visual-order code page (Hebrew, code page 862)
// in place; supplied by the text layer. Returns false when it fails.
using TBidiReorder = bool (*)(std::uint16_t* text, std::uint32_t count, std::int32_t mode);

// Rotating conversion buffers of an engine object: an operation converts an
// argument and uses the result without managing its memory. A byte result
// stays valid for the next 2 byte conversions, a UTF-16 result for the next
// 5 UTF-16 conversions; a caller that needs it longer copies it. Every
// conversion returns null when memory runs out (the slot keeps its buffer).
class CUnicodeBuffers {
 public:
  static constexpr int kByteSlots = 3;
  static constexpr int kUnicodeSlots = 6;

  CUnicodeBuffers() noexcept { Init(); }
  CUnicodeBuffers(const CUnicodeBuffers&) = delete;
  CUnicodeBuffers& operator=(const CUnicodeBuffers&) = delete;
  ~CUnicodeBuffers() { Free(); }

  void Init() noexcept;
  void Free() noexcept;

  TUnicodeSlot* GetBuffer(std::uint32_t units) noexcept;
  TUnicodeSlot* GetByteBuffer(std::uint32_t bytes) noexcept;

  TUnicodeSlot* UTF16ToUTF8(const std::uint16_t* units, std::uint32_t count) noexcept;
  TUnicodeSlot* UTF8ToUTF16(const char* bytes, std::uint32_t length, CErrLog* log) noexcept;
  TUnicodeSlot* UTF8ToAnsi(const char* bytes, std::uint32_t length, CErrLog* log) noexcept;
  TUnicodeSlot* UTF8ToAnsiStr(const char* text, CErrLog* log) noexcept;
  TUnicodeSlot* UTF32ToUTF16(const std::uint32_t* codePoints, std::uint32_t count) noexcept;
  // Each byte through a 256-entry table (a 0 entry gives "?"); the data.
  std::uint16_t* BytesToUTF16(const std::uint16_t* table, const char* bytes, std::uint32_t count) noexcept;
  // Multi-byte text through a CJK decoder; the data, or null.
  std::uint16_t* DecodeCJK(TCJKDecoder decoder, const char* bytes, std::uint32_t length) noexcept;
  // Zero-terminated 8-bit text of a code page to UTF-16: the single-byte
  // table or the CJK decoder of the code page. Null for a code page without
  // either, when memory runs out, and for the visual-order Hebrew code page
  // when the reordering is missing or fails.
  std::uint16_t* CodePageToUTF16(std::int32_t codePage, const char* text, TBidiReorder reorder) noexcept;

  const TUnicodeSlot& Slot(int index) const noexcept { return m_Slots[index]; }

 private:
  TUnicodeSlot* NextByteSlot() noexcept;
  TUnicodeSlot* NextUnicodeSlot() noexcept;

  TUnicodeSlot m_Slots[kByteSlots + kUnicodeSlots];
  int m_ByteCounter;
  int m_UnicodeCounter;
};

// The 256-entry table of UTF-8 trailing-byte counts by lead byte.
const std::uint8_t* GetUTF8TrailTable() noexcept;
// Legality of one UTF-8 sequence of the given length (well-formed UTF-8).
bool IsLegalUTF8(const std::uint8_t* bytes, std::uint32_t length) noexcept;

// UTF-16 to UTF-8 into out (which holds limit + 1 bytes); stops before the
// first character that would pass the limit. Returns the bytes written.
std::uint32_t EncodeUTF8(const std::uint16_t* units, std::uint32_t count, char* out, std::uint32_t limit) noexcept;
std::uint32_t UTF8LengthOfUTF16(const std::uint16_t* units, std::uint32_t count) noexcept;
// UTF-8 to UTF-16 into a malloc'd buffer that grows as needed. Returns the
// units written (terminated) or the out-of-memory code. Illegal UTF-8 ends
// the conversion and is logged.
std::int32_t DecodeUTF8ToBuffer(const char* bytes, std::uint32_t length, std::uint16_t** buffer,
                                std::uint32_t* capacity, CErrLog* log) noexcept;
// UTF-8 to PDFDocEncoding into out (limit + 1 bytes); returns bytes written.
std::uint32_t UTF8ToPDFDoc(const char* bytes, std::uint32_t length, char* out, std::uint32_t limit) noexcept;
// UTF-16 to code points in a new malloc'd array (count + 1 entries, 0
// terminated) that belongs to the caller. Returns the count, 0 for no text,
// or the out-of-memory code.
std::int32_t UTF16ToUTF32(const std::uint16_t* units, std::uint32_t count, std::uint32_t** out) noexcept;
// Text for XML: control characters become spaces (also in the input),
// markup characters become entities, the rest UTF-8. The new malloc'd buffer
// belongs to the caller. Returns its length or the out-of-memory code.
std::int32_t UTF16ToXMLText(std::uint16_t* units, std::uint32_t count, char** out) noexcept;
std::int32_t AnsiToXMLText(char* bytes, std::uint32_t length, char** out) noexcept;

// OpenType OS/2 Unicode-range bits: ranges[0] holds bits 0-31 ... ranges[3]
// bits 96-127. Returns 1 when the code point set a bit.
int SetUnicodeRangeBit(std::uint32_t codePoint, std::uint32_t ranges[4]) noexcept;
void ComputeUnicodeRanges(const std::uint16_t* units, std::uint32_t count, std::uint32_t ranges[4]) noexcept;

} // namespace DOCDRV

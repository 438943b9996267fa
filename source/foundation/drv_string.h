#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/drv_exception.h"

namespace DOCDRV {

// The engine's string value: one heap buffer holding 8-bit text in one of
// three byte encodings, or UTF-16 text in host byte order, plus one word with
// the length (bits 0-27, characters) and the encoding class (bits 28-31).
// The owner embeds it by value; setters return 0 or the out-of-memory code
// and leave the throwing to their callers.
class CString {
 public:
  // Encoding classes (the word ANDed with kClassMask).
  static constexpr std::uint32_t kWinAnsi = 0;
  static constexpr std::uint32_t kRawBytes = 0x10000000;
  static constexpr std::uint32_t kUnicode = 0x20000000;
  static constexpr std::uint32_t kPDFDoc = 0x80000000;
  // Set in SetValue's flags together with kUnicode: the input is big-endian.
  static constexpr std::uint32_t kBigEndian = 0x40000000;
  static constexpr std::uint32_t kClassMask = 0xF0000000;
  static constexpr std::uint32_t kLengthMask = 0x0FFFFFFF;

  CString() noexcept = default;
  CString(const CString&) = delete;
  CString& operator=(const CString&) = delete;
  ~CString() { Free(); }

  // --- access
  std::uint32_t Length() const noexcept { return m_Word & kLengthMask; }
  std::uint32_t Class() const noexcept { return m_Word & kClassMask; }
  std::uint32_t Word() const noexcept { return m_Word; }
  bool IsEmpty() const noexcept { return Length() == 0; }
  bool IsUnicode() const noexcept { return Class() == kUnicode; }
  const char* Bytes() const noexcept { return static_cast<const char*>(m_Data); }
  const std::uint16_t* Units() const noexcept { return static_cast<const std::uint16_t*>(m_Data); }
  void* Data() const noexcept { return m_Data; }

  // --- assignment and ownership
  std::int32_t SetValue(const void* bytes, std::uint32_t count, std::uint32_t flags) noexcept;
  std::int32_t SetUnicode(const std::uint16_t* units, std::uint32_t count, std::uint32_t extraFlags = 0) noexcept;
  std::int32_t SetAnsiAsUnicode(const char* bytes, std::uint32_t count) noexcept;
  // Takes over a malloc'd buffer (terminated as its class requires).
  void Adopt(void** buffer, std::uint32_t length, std::uint32_t flags) noexcept;
  std::int32_t CopyTo(CString& target) const noexcept;
  void MoveTo(CString& target) noexcept;
  void Truncate(std::uint32_t n) noexcept;
  void Free() noexcept;

  // --- plain byte buffers (class bits 0, no code table)
  std::int32_t SetBytes(const void* bytes, std::uint32_t n) noexcept;
  std::int32_t Assign(CString& target) const noexcept;
  void AdoptBytes(void** buffer, std::uint32_t* length) noexcept;
  std::int32_t Resize(std::uint32_t n) noexcept;
  std::int32_t Allocate(std::uint32_t n) noexcept;

  // --- in-place edits
  void RemoveSpaces() noexcept;
  void TrimTrailingZeros() noexcept;
  void SplitAtComma() noexcept;

  // --- conversions
  void ToAnsi() noexcept;
  void ToAltCodePage() noexcept;
  void NarrowUnicode() noexcept;
  std::int32_t ToUnicode() noexcept;
  std::int32_t ToUnicodeWithTable(const std::uint16_t* table) noexcept;
  // UTF-16: ansi = null, wide = the units; otherwise the text as WinAnsi
  // bytes (converted in place) and wide = null. Returns the length.
  std::uint32_t GetBuffer(const char*& ansi, const std::uint16_t*& wide) noexcept;
  std::uint32_t GetData(const char*& ansi, const std::uint16_t*& wide) noexcept { return GetBuffer(ansi, wide); }
  // Copies at most n characters into buf (which holds n + 1) and terminates.
  std::uint32_t ToAnsiBuffer(char* buf, std::uint32_t n) const noexcept;
  std::uint32_t ToUTF16Buffer(std::uint16_t* buf, std::uint32_t n) const noexcept;
  static bool IsAnsiChar(std::uint32_t codePoint) noexcept;

  // --- comparisons (-1, 0, 1; throw E_UNKNOWN_ERROR for an invalid class or
  // a raw-bytes value on this side)
  int Compare(const CString& other) const;
  int CompareStr(const char* text, std::uint32_t textClass) const;
  int CompareW(const std::uint16_t* text) const;
  int CompareN(const char* text, std::uint32_t length, std::uint32_t textClass) const;
  int CompareNW(const std::uint16_t* text, std::uint32_t length) const;
  bool Contains(const CString& pattern) const noexcept;

  // --- hand-over to a byte stream (CStream, or any stream with its buffer
  // operations: FreeBuffer, SetGrowBy, Append, AdoptBuffer(uint8_t**, size)).
  // Replaces the stream's content with the text; UTF-16 text is written
  // big-endian behind a byte-order mark. The value is left empty.
  template <class Stream>
  void WriteUTF16BE(Stream& stream);
  // The stream adopts the buffer as it is; the word is kept, the caller
  // discards the value.
  template <class Stream>
  void MoveToStream(Stream& stream) {
    auto* bytes = static_cast<std::uint8_t*>(m_Data);
    m_Data = nullptr;
    stream.AdoptBuffer(&bytes, Length());
  }

 private:
  void* m_Data{nullptr};
  std::uint32_t m_Word{0};
};

// Frees the pointed-to buffer, if any, and clears the field.
inline void FreePointerField(void** field) noexcept {
  std::free(*field);
  *field = nullptr;
}
// As FreePointerField; returns the old pointer value (non-null when
// something was freed; it must not be dereferenced).
inline void* ReleasePointerField(void** field) noexcept {
  void* old = *field;
  std::free(old);
  *field = nullptr;
  return old;
}

template <class Stream>
void CString::WriteUTF16BE(Stream& stream) {
  std::uint32_t len = Length();
  if (Class() != kUnicode) {
    auto* bytes = static_cast<std::uint8_t*>(m_Data);
    m_Data = nullptr;
    m_Word = 0;
    stream.AdoptBuffer(&bytes, len);
    return;
  }
  stream.FreeBuffer();
  stream.SetGrowBy(2 * len + 2);
  static const unsigned char bom[2] = {0xFE, 0xFF};
  if (stream.Append(bom, 2) < 0) throw CDrvException(E_OUT_OF_MEMORY);
  auto* units = static_cast<std::uint16_t*>(m_Data);
  for (std::uint32_t i = 0; i < len; ++i) {
    std::uint16_t u = units[i];
    auto* p = reinterpret_cast<unsigned char*>(units + i);
    p[0] = static_cast<unsigned char>(u >> 8);
    p[1] = static_cast<unsigned char>(u);
  }
  if (len) stream.Append(m_Data, 2 * len);
  Free();
}

} // namespace DOCDRV

#pragma once

#include <cstdint>

namespace DOCDRV {

class CString;

// CRC-32 lookup keys of names and resources. The caller holds the running
// state (start it at 0xFFFFFFFF for the standard CRC-32); every routine
// updates it and returns its complement. Text is fed as 16-bit big-endian
// units, so an 8-bit name and its UTF-16 form give the same key.
enum TCRC32Variant : std::int32_t {
  crcExact = 0,         // every character as it is
  crcNoSpaces = 1,      // spaces skipped
  crcNoCase = 2,        // A-Z as a-z
  crcNoCaseNoSpaces = 3 // both
};

std::uint32_t CRC32Update(std::uint32_t& state, const void* bytes, std::uint32_t count) noexcept;
// Feeds the value's four bytes, low byte first.
std::uint32_t CRC32Int(std::uint32_t& state, std::uint32_t value) noexcept;
// An unknown variant returns the state unchanged and not complemented.
std::uint32_t CRC32Str(std::uint32_t& state, std::int32_t variant, const char* text) noexcept;
std::uint32_t CRC32StrW(std::uint32_t& state, std::int32_t variant, const std::uint16_t* text) noexcept;
std::uint32_t CRC32Value(std::uint32_t& state, std::int32_t variant, const CString& value) noexcept;
// The four variant keys of a value; the first from the state passed in, the
// others each from a fresh state.
void CRC32Keys(std::uint32_t& state, std::uint32_t keys[4], const CString& value) noexcept;

} // namespace DOCDRV

#pragma once
// Where a signature goes in a file being written: the offsets of the
// /Contents placeholder and of the /ByteRange numbers, filled in while the
// signature dictionary is written and used afterwards to patch the file.

#include <cstdint>

namespace Tarvoni {

struct TSigningRecord {
  std::uint32_t ByteRangePos = 0;  // offset of the byte-range numbers
  std::uint32_t SigLen = 0;        // bytes reserved for the signature
  std::uint32_t Range2Start = 0;   // first byte after the ">" of /Contents
  std::uint32_t SigKind = 0;       // kExternal, kDetached
  std::uint32_t ContentsPos = 0;   // offset of the "<" of /Contents
  bool InMemory = false;           // the caller's output is memory
  bool Written = false;            // the placeholder reached the output

  static constexpr std::uint32_t kExternal = 0x10000000;
  static constexpr std::uint32_t kDetached = 0x20000000;
  // Spaces reserved for "a b c]" after "/ByteRange[0".
  static constexpr std::uint32_t kByteRangeRoom = 60;
};

} // namespace Tarvoni

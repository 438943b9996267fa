#pragma once

#include <cstddef>
#include <cstdint>

namespace DOCDRV {

// SHA-1 (FIPS 180-4) with a 20-byte digest, fed in pieces of any size.
class CSHA1 {
 public:
  static constexpr std::size_t kDigestSize = 20;

  CSHA1() noexcept { Init(); }
  void Init() noexcept;
  void Update(const void* data, std::size_t length) noexcept;
  // Finishes the digest; the context must be initialised again before reuse.
  void Final(std::uint8_t digest[kDigestSize]) noexcept;
  // The digest as upper-case hexadecimal digits and a zero (41 bytes).
  void FinalHex(char text[2 * kDigestSize + 1]) noexcept;

 private:
  std::uint32_t m_State[5];
  std::uint64_t m_Length;  // bytes fed so far
  std::uint8_t m_Buffer[64];
  std::size_t m_Used;
};

// SHA-256 (FIPS 180-4) with a 32-byte digest, fed in pieces of any size.
class CSHA256 {
 public:
  static constexpr std::size_t kDigestSize = 32;

  CSHA256() noexcept { Init(); }
  void Init() noexcept;
  void Update(const void* data, std::size_t length) noexcept;
  void Final(std::uint8_t digest[kDigestSize]) noexcept;
  // The digest as upper-case hexadecimal digits and a zero (65 bytes).
  void FinalHex(char text[2 * kDigestSize + 1]) noexcept;

 private:
  std::uint32_t m_State[8];
  std::uint64_t m_Length;
  std::uint8_t m_Buffer[64];
  std::size_t m_Used;
};

// Writes `length` bytes as upper-case hexadecimal digits followed by a zero.
void BytesToHex(const std::uint8_t* bytes, std::size_t length, char* text) noexcept;

} // namespace DOCDRV

#pragma once

#include <cstddef>
#include <cstdint>

namespace DOCDRV {

// SHA-512 and SHA-384 (FIPS 180-4) in one context: the two differ only in
// their initial values and in how much of the state forms the digest.
class CSHA512 {
 public:
  static constexpr std::size_t kMaxDigestSize = 64;

  explicit CSHA512(bool sha384 = false) noexcept { Init(sha384); }
  void Init(bool sha384) noexcept;
  void Update(const void* data, std::size_t length) noexcept;
  // Writes 48 bytes (SHA-384) or 64 bytes (SHA-512).
  void Final(std::uint8_t* digest) noexcept;
  // The digest as upper-case hexadecimal digits and a zero (97 or 129 bytes).
  void FinalHex(char* text) noexcept;
  std::size_t DigestSize() const noexcept { return m_SHA384 ? 48 : 64; }

 private:
  std::uint64_t m_State[8];
  std::uint64_t m_Length;  // bytes fed so far; 2^64 bytes is out of reach
  std::uint8_t m_Buffer[128];
  std::size_t m_Used;
  bool m_SHA384;
};

} // namespace DOCDRV

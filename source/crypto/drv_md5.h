#pragma once

#include <cstddef>
#include <cstdint>

namespace DOCDRV {

// MD5 (RFC 1321) with a 16-byte digest, fed in chunks of any size. The PDF
// security handler derives its RC4 and AES-128 keys with it; the engine uses
// it for file identifiers, where only the spread of the bits matters.
class CMD5 {
 public:
  static constexpr std::size_t kDigestSize = 16;

  CMD5() noexcept { Init(); }
  void Init() noexcept;
  void Update(const void* data, std::size_t length) noexcept;
  // Finishes the digest; the context must be initialised again before reuse.
  void Final(std::uint8_t digest[kDigestSize]) noexcept;
  // The digest as upper-case hexadecimal digits and a zero (33 bytes).
  void FinalHex(char text[2 * kDigestSize + 1]) noexcept;

 private:
  std::uint32_t m_State[4];
  std::uint64_t m_Length;  // bytes fed so far
  std::uint8_t m_Buffer[64];
  std::size_t m_Used;
};

} // namespace DOCDRV

#pragma once

#include <cstddef>
#include <cstdint>

namespace DOCDRV {

// MD2 (RFC 1319) with a 16-byte digest, fed in chunks of any size. Only the
// PKCS #5 password schemes of old containers and encrypted keys take it;
// the system's libcrypto no longer offers it, so it is computed here.
class CMD2 {
 public:
  static constexpr std::size_t kDigestSize = 16;

  CMD2() noexcept { Init(); }
  ~CMD2();
  CMD2(const CMD2&) = default;
  CMD2& operator=(const CMD2&) = default;

  void Init() noexcept;
  void Update(const void* data, std::size_t length) noexcept;
  // Finishes the digest; the context must be initialised again before reuse.
  void Final(std::uint8_t digest[kDigestSize]) noexcept;
  // The digest as upper-case hexadecimal digits and a zero (33 bytes).
  void FinalHex(char text[2 * kDigestSize + 1]) noexcept;

 private:
  void Block(const std::uint8_t block[16]) noexcept;

  std::uint8_t m_State[48];
  std::uint8_t m_Checksum[16];
  std::uint8_t m_Buffer[16];
  std::size_t m_Used;  // bytes waiting in m_Buffer
};

}  // namespace DOCDRV

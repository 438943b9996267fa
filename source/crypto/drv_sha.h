#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/evp_context.h"

namespace DOCDRV {

// SHA-1 (FIPS 180-4) with a 20-byte digest, fed in pieces of any size.
class CSHA1 {
 public:
  static constexpr std::size_t kDigestSize = 20;

  CSHA1() : m_Ctx(DigestKind::kSha1) {}
  void Init() noexcept { m_Ctx.Reset(DigestKind::kSha1); }
  // Null data or length 0 adds nothing.
  void Update(const void* data, std::size_t length) noexcept { m_Ctx.Update(data, length); }
  // Writes the digest and leaves the context as it is; Init starts a new
  // message.
  void Final(std::uint8_t digest[kDigestSize]) noexcept { m_Ctx.Final(digest); }
  // The digest as upper-case hexadecimal digits and a zero (41 bytes).
  void FinalHex(char text[2 * kDigestSize + 1]) noexcept { m_Ctx.FinalHex(text); }

 private:
  DigestContext m_Ctx;
};

// SHA-256 (FIPS 180-4) with a 32-byte digest, fed in pieces of any size.
class CSHA256 {
 public:
  static constexpr std::size_t kDigestSize = 32;

  CSHA256() : m_Ctx(DigestKind::kSha256) {}
  void Init() noexcept { m_Ctx.Reset(DigestKind::kSha256); }
  void Update(const void* data, std::size_t length) noexcept { m_Ctx.Update(data, length); }
  void Final(std::uint8_t digest[kDigestSize]) noexcept { m_Ctx.Final(digest); }
  // The digest as upper-case hexadecimal digits and a zero (65 bytes).
  void FinalHex(char text[2 * kDigestSize + 1]) noexcept { m_Ctx.FinalHex(text); }

 private:
  DigestContext m_Ctx;
};

// SHA-1 of length bytes in one call; a length of 0 or less (or null data)
// computes nothing and leaves the digest as it was.
void Sha1Digest(std::int32_t length, const void* data, std::uint8_t digest[CSHA1::kDigestSize]) noexcept;

// Writes `length` bytes as upper-case hexadecimal digits followed by a zero.
void BytesToHex(const std::uint8_t* bytes, std::size_t length, char* text) noexcept;

} // namespace DOCDRV

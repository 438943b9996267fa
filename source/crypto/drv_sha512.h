#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/evp_context.h"

namespace DOCDRV {

// SHA-512 and SHA-384 (FIPS 180-4) in one context: the two differ only in
// their initial values and in how much of the state forms the digest.
class CSHA512 {
 public:
  static constexpr std::size_t kMaxDigestSize = 64;

  explicit CSHA512(bool sha384 = false) : m_Ctx(Kind(sha384)), m_SHA384(sha384) {}
  void Init(bool sha384) noexcept {
    m_Ctx.Reset(Kind(sha384));
    m_SHA384 = sha384;
  }
  void Update(const void* data, std::size_t length) noexcept { m_Ctx.Update(data, length); }
  // Writes 48 bytes (SHA-384) or 64 bytes (SHA-512).
  void Final(std::uint8_t* digest) noexcept { m_Ctx.Final(digest); }
  // The digest as upper-case hexadecimal digits and a zero (97 or 129 bytes).
  void FinalHex(char* text) noexcept { m_Ctx.FinalHex(text); }
  std::size_t DigestSize() const noexcept { return m_SHA384 ? 48 : 64; }

 private:
  static DigestKind Kind(bool sha384) noexcept { return sha384 ? DigestKind::kSha384 : DigestKind::kSha512; }

  DigestContext m_Ctx;
  bool m_SHA384;
};

} // namespace DOCDRV

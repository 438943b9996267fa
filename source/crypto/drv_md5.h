#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/evp_context.h"

namespace DOCDRV {

// MD5 (RFC 1321) with a 16-byte digest, fed in chunks of any size. The PDF
// security handler derives its RC4 and AES-128 keys with it; the engine uses
// it for file identifiers, where only the spread of the bits matters.
class CMD5 {
 public:
  static constexpr std::size_t kDigestSize = 16;

  CMD5() : m_Ctx(DigestKind::kMd5) {}
  void Init() noexcept { m_Ctx.Reset(DigestKind::kMd5); }
  // Null data or length 0 adds nothing.
  void Update(const void* data, std::size_t length) noexcept { m_Ctx.Update(data, length); }
  // Writes the digest, then clears the context: nothing of the message
  // stays in it, and it starts a new message as if just initialised.
  void Final(std::uint8_t digest[kDigestSize]) noexcept {
    m_Ctx.Final(digest);
    m_Ctx.Reset(DigestKind::kMd5);
  }
  // The digest as upper-case hexadecimal digits and a zero (33 bytes).
  void FinalHex(char text[2 * kDigestSize + 1]) noexcept {
    m_Ctx.FinalHex(text);
    m_Ctx.Reset(DigestKind::kMd5);
  }

 private:
  DigestContext m_Ctx;
};

} // namespace DOCDRV

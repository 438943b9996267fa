/*
 * Hashes a buffer with SHA-1 in one call, and turns bytes into hexadecimal text for digests.
 */
#include "crypto/drv_sha.h"

namespace DOCDRV {

void Sha1Digest(std::int32_t length, const void* data, std::uint8_t digest[CSHA1::kDigestSize]) noexcept {
  if (length <= 0 || !data) return;
  CSHA1 sha;
  sha.Update(data, static_cast<std::size_t>(length));
  sha.Final(digest);
}

void BytesToHex(const std::uint8_t* bytes, std::size_t length, char* text) noexcept {
  static const char kHex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < length; ++i) {
    text[2 * i] = kHex[bytes[i] >> 4];
    text[2 * i + 1] = kHex[bytes[i] & 15];
  }
  // text needs room for 2 * length + 1 characters; length 0 gives an empty string.
  text[2 * length] = 0;
}

} // namespace DOCDRV

#pragma once
// Digest algorithms behind the signature algorithm ids.

#include <cstddef>
#include <cstdint>

#include "crypto/asn1/der.h"

namespace DOCDRV {

// The digest algorithm of a signature or digest algorithm id; -1 when none.
std::int32_t SigDigestAlgorithm(std::int32_t algorithm);
// Digest length in bytes of a signature or digest algorithm id; -1 when none.
int DigestLength(std::int32_t algorithm);
// Digest of data with the digest of a signature or digest algorithm id into
// out; 0, or -1 ("cannot open file" for MD2, which is not offered, and
// "unsupported algorithm" for other ids).
int DigestBuffer(std::int32_t algorithm, const std::uint8_t* data, std::size_t length, Bytes* out);

}  // namespace DOCDRV

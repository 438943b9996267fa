#pragma once
// Digest algorithms behind the signature algorithm ids.

#include <cstddef>
#include <cstdint>

#include "crypto/asn1/der.h"
#include "crypto/evp_context.h"

namespace DOCDRV {

// The digest algorithm of a signature or digest algorithm id; -1 when none.
// The SHA-2 family is mapped alongside SHA-1 and MD5 on purpose: nearly
// every certificate, revocation list and signature made today uses SHA-256
// or above, and a table of SHA-1 and MD5 alone would report each of them
// as impossible to verify, and could not sign with the digests in use.
std::int32_t SigDigestAlgorithm(std::int32_t algorithm);
// Digest length in bytes of a signature or digest algorithm id; -1 when none.
int DigestLength(std::int32_t algorithm);
// The context kind of a digest id (MD5, SHA-1, SHA-256, SHA-384; any other
// id is taken as SHA-512).
DigestKind DigestKindOf(std::int32_t digest);
// Digest of data with the digest of a signature or digest algorithm id into
// out; 0, or -1: "cannot open file" for MD2, which is not offered (out is
// emptied), "unsupported algorithm" for other ids (out is left alone).
int DigestBuffer(std::int32_t algorithm, const std::uint8_t* data, std::size_t length, Bytes* out);

}  // namespace DOCDRV

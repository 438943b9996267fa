#pragma once
// The certificate chain of a PKCS #12 container as depths of its bags: the
// top of the chain (a root or the highest issuer present) has depth 0, each
// certificate it issued one more, the certificate of the container's key
// the largest depth. The key bag takes its certificate's depth and a CRL
// bag the depth of the certificate that issued it.

#include <cstdint>

#include "crypto/keys/crypto_key.h"
#include "crypto/pkcs12/p12_container.h"
#include "crypto/x509/cert.h"

namespace DOCDRV {

// Sets the depths of the bags and removes the certificate and CRL bags that
// are not in the chain (a key bag without a certificate is removed too).
// The chain starts at the certificate of the container's key; without a
// key, at a certificate that issued none of the others. A container without
// certificates keeps its first key and first CRL at depth 0. 0, or -1 with
// "pkcs12 no bag" (an empty container) or "pkcs12 bad depth" (a chain of
// more than 254 certificates, or a container of more than 256 bags) at
// "PKCS12:P12TOOL(6)".
int P12OrderChain(P12Container& container);
// The first bag of the kind at the depth, or null.
const P12Bag* P12FindBag(const P12Container& container, std::int32_t kind, std::uint8_t depth);
// The largest depth among the placed bags of the kind; 0 when there is none.
std::uint8_t P12MaxDepth(const P12Container& container, std::int32_t kind);
// The certificate at the largest depth and the key at that depth (without
// certificates, the key at the top), ordering the chain first while it is
// unplaced. Null with the error word set ("pkcs12 bad depth" when there is
// none or the chain cannot be ordered) at "PKCS12:P12TOOL(4)" and "(5)".
const Cert* P12FindLeafCertificate(P12Container& container);
const CryptoKey* P12FindKey(P12Container& container);

}  // namespace DOCDRV

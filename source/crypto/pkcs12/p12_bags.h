#pragma once
// Building PKCS #12 containers by hand: adding certificate, CRL and key
// bags with their friendly names and chain depths, moving and copying bags
// between containers, and bounding a container's encoded size before it is
// written.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "crypto/keys/crypto_key.h"
#include "crypto/pkcs12/p12_container.h"
#include "crypto/x509/cert.h"
#include "crypto/x509/crl.h"

namespace DOCDRV {

// The kind that asks PKCS12EncodedSize for every bag.
constexpr std::int32_t kP12AllBags = 0xFFFF;

// The UCS-2 big-endian text up to its first zero unit (or its end), whole
// units only: the form in which a bag keeps its friendly name.
Bytes BMPStringDup(const std::uint8_t* text, std::size_t length);
Bytes BMPStringDup(const Bytes& text);

// A new bag of the object in front of the container's bags, named by a copy
// of name (UCS-2 big-endian) or, with a null name, by the object itself:
// the certificate subject's friendly name, else "Certificate"; the CRL
// issuer's, else "CRL"; "Private Key" for a key. 0, or -1 with "null
// pointer" at "PKCS12:P12TOOL(1)" when there is no object.
int AddCertificateBag(P12Container& container, std::unique_ptr<Cert> cert, const Bytes* name,
                      std::uint8_t depth);
int AddCRLBag(P12Container& container, std::unique_ptr<Crl> crl, const Bytes* name, std::uint8_t depth);
int AddKeyBag(P12Container& container, KeyPtr key, const Bytes* name, std::uint8_t depth);

// Names the bag with a copy of the UCS-2 text (up to its first zero unit)
// and places it at depth. The depth also becomes the bag's local key id
// (its four octets least significant first; none for depth 0), so that a
// written container pairs the key with its certificate. 0.
int SetFriendlyName(P12Bag& bag, const Bytes& name, std::uint8_t depth);

// Appends the source's bags behind the destination's and leaves the source
// empty. Moving a container into itself changes nothing.
void MoveBags(P12Container& destination, P12Container& source);

// Puts a deep copy of each source bag in front of the destination's bags,
// one after the other, so the copies stand in reverse order. 0, or -1 with
// the error word of the failed object copy, the destination unchanged.
int CopyBags(P12Container& destination, const P12Container& source);

// A new container of the same version with copies of the bags (in reverse
// order). Null with "null pointer" at "PKCS12:P12TOOL(3)" for no container
// or with the error word of a failed copy.
P12ContainerPtr PKCS12Dup(const P12Container* container);

// An upper bound of the octets P12EncodeContainer writes for the bags of
// the kind (kP12AllBags for all), whatever algorithms it is told to use.
// -1 with "null pointer" at "PKCS12:P12ASN1(8)" for no container.
std::int64_t PKCS12EncodedSize(const P12Container* container, std::int32_t kind);

}  // namespace DOCDRV

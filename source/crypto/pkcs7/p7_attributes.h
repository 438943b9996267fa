#pragma once
// The authenticated (signed) attributes of a PKCS #7 / CMS signature, each
// kept as the DER of one Attribute { type, SET OF value }.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "crypto/asn1/der.h"

namespace DOCDRV {

using P7AttrList = std::vector<Bytes>;

// contentType with a content-type id (9011 data); 0 or -1.
int P7AttrContentType(std::int32_t contentType, Bytes& out);
// signingTime with the current time.
int P7AttrSigningTime(Bytes& out);
// smimeCapabilities with one capability: the algorithm, and an INTEGER
// parameter when parameter is not negative.
int P7AttrSMIMECapabilities(std::int32_t algorithm, std::int32_t parameter, Bytes& out);
// messageDigest of data with a digest (or signature) algorithm id.
int P7AttrMessageDigest(std::int32_t digestAlgorithm, const std::uint8_t* data, std::size_t length,
                        Bytes& out);

// The attributes as the DER SET OF that is signed: 0x31, the length, and the
// attributes in DER order (by their encodings), which is also the order in
// which they are written.
Bytes P7AttributesSet(const P7AttrList& attributes);
void P7SortAttributes(P7AttrList& attributes);
// Digest of that SET OF; 0 or -1.
int P7DigestAuthAttributes(const P7AttrList& attributes, std::int32_t digestAlgorithm,
                           Bytes* digest);
// The value octets of the messageDigest attribute; 0, or -1 when absent.
int P7FindMessageDigest(const P7AttrList& attributes, Bytes* digest);

}  // namespace DOCDRV

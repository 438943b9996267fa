#pragma once
// Attribute lists (PKCS #9, RFC 2985; CMS, RFC 5652 5.3): SET OF
// Attribute { type, SET OF value }, as certification requests, PKCS #12
// bags and signer infos carry them. Each attribute becomes a node of the
// extension record: its code, its dotted type, the DER of its first value
// and the decoded value of a known type (extensionRequest, the PKCS #9
// texts).

#include <cstdint>
#include <string>
#include <vector>

#include "crypto/asn1/der.h"
#include "crypto/x509/cert.h"

namespace DOCDRV {

constexpr std::size_t kCertMaxAttributes = 256;

// Reads the list at element: a SET, or with implicit the content of an
// element of any identifier (the [0] of a request or of signed attributes).
// size receives the list's whole size (identifier, length octets, content).
// 0, or -1 with the error word set: a malformed list, an attribute whose
// type is not an OBJECT IDENTIFIER, one without a value, a known value that
// does not decode, more than kCertMaxAttributes attributes.
int CertAttributesDecode(const std::uint8_t* element, const std::uint8_t* end,
                         std::vector<CertExtension>* attributes, std::int32_t* size, bool implicit = false);

// The attribute of a code as DER (SEQUENCE { OID, SET { value } }); the
// value is one encoded element. 0 or -1 (a code without an OID).
int CertAttributeWrite(std::int32_t kind, const Bytes& value, Bytes& out);

// The first attribute of a code, or null.
const CertExtension* CertAttributeFind(const std::vector<CertExtension>& attributes, std::int32_t kind);

}  // namespace DOCDRV

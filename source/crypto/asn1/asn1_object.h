#pragma once
// Small services for DER data: a copy of one element, and the readable name
// of an object id code (distinguished-name attributes, extensions,
// algorithms, content types, PKCS #9 attributes, PKCS #12 bag types).

#include <cstdint>

#include "crypto/asn1/der.h"

namespace DOCDRV {

// The whole element at element (identifier, length octets, contents)
// followed by two zero octets, so that the value of a string element can be
// read as a terminated text. 0, or -1 with the error word set for a null or
// malformed element (out is then empty).
int Asn1Dup(const std::uint8_t* element, const std::uint8_t* end, Bytes* out);

// The name of an object id code ("CN", "x509v3KeyUsage", "PKCS7-Signed");
// "unknown" for codes without one. The longest name has 35 characters.
const char* ObjectIdName(std::int32_t code);

}  // namespace DOCDRV

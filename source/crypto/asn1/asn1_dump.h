#pragma once
// A diagnostic dump of DER data, one line per element:
//   SEQUENCE [30 03] len=3
//     INTEGER [02 01 05] int=5
//   end of ASN.1
// Constructed elements show their identifier and length octets and nest
// their children two spaces deeper; primitive ones show their identifier,
// length octets and value (integers, object identifiers with their names,
// texts, times) or their length. The dump begins at a constructed element:
// a primitive one alone prints only the closing line. A value shown by its
// length that is empty takes no octets: its line stops after the length
// octets and the element holding it ends there. The dump stays inside the
// bytes it is given: an element that runs past them, or nests deeper than
// the DER readers go, ends with "ENCODE ERROR".

#include <cstdint>
#include <cstdio>
#include <string>

namespace DOCDRV {

// The dump of the element at element as text, ending with "end of ASN.1".
// Empty for a null element.
std::string Asn1DumpText(const std::uint8_t* element, const std::uint8_t* end);
// The same, written to out (standard output by default).
void Asn1Dump(const std::uint8_t* element, const std::uint8_t* end, std::FILE* out = stdout);

}  // namespace DOCDRV

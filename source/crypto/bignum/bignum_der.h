#pragma once
// DER INTEGER form of big numbers (the magnitude; the sign is not encoded).

#include "crypto/asn1/der.h"
#include "crypto/bignum/bignum.h"

namespace DOCDRV {

// Appends 02 len magnitude, with a leading 00 when the top bit is set; 0 or -1.
int BnEncodeInteger(const BigNum& n, Bytes& out);
// Reads an INTEGER's content as an unsigned magnitude of at most 516 bytes;
// total receives the element's size (0 after a failure). 0 or -1.
int BnDecodeInteger(const std::uint8_t* element, const std::uint8_t* end, BigNum& n,
                    std::int32_t* total);

}  // namespace DOCDRV

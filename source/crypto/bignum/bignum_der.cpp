#include "crypto/bignum/bignum_der.h"

#include "crypto/error/crypto_error.h"

namespace DOCDRV {

namespace {
constexpr std::uint32_t kLocDecode = 0x91;
constexpr std::uint32_t kLocEncode = 0x92;
}  // namespace

int BnEncodeInteger(const BigNum& n, Bytes& out) {
  const int bytes = BnByteLength(n);
  const bool pad = BnBitLength(n) % 8 == 0;  // top bit set, or zero
  const std::size_t length = static_cast<std::size_t>(bytes) + (pad ? 1 : 0);
  if (length > 4 * kBnWords - 1) {
    CryptoSetError(kErrBadParameter, kModAsn1, kLocEncode, 0);
    return -1;
  }
  out.push_back(kTagInteger);
  Asn1SetLength(out, static_cast<std::int32_t>(length));
  const std::size_t at = out.size();
  out.resize(at + length);
  BnToBytes(n, length, out.data() + at);
  return 0;
}

int BnDecodeInteger(const std::uint8_t* element, const std::uint8_t* end, BigNum& n,
                    std::int32_t* total) {
  *total = 0;
  if (!element || element >= end || *element != kTagInteger) {
    CryptoSetError(kErrAsn1NotInteger, kModAsn1, kLocDecode, 0);
    return -1;
  }
  std::int32_t header = 0, length = 0;
  if (!Asn1Header(element, end, &header, &length, kLocDecode)) return -1;
  // DER gives an INTEGER at least one content octet; an empty one is a
  // malformed element, not a zero.
  if (length == 0) {
    CryptoSetError(kErrAsn1InvalidLength, kModAsn1, kLocDecode, 0);
    return -1;
  }
  // The content, leading zero octets included, must fit the 516 octets of a
  // number.
  if (length > 4 * kBnWords) {
    CryptoSetError(kErrBadParameter, kModAsn1, kLocDecode, 0);
    return -1;
  }
  if (BnFromBytes(n, static_cast<std::size_t>(length), element + header) != 0) return -1;
  *total = header + length;
  return 0;
}

}  // namespace DOCDRV

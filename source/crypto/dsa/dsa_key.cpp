/*
 * Reads, writes, copies and compares DSA parameters and keys. The decoders step through the DER
 * with a moving pointer, check the numbers and return a complete key or null, so a key built here
 * has usable parameters. The encoders append to the caller's buffer, remember where they began,
 * and wrap what they added in a SEQUENCE; on failure they cut the buffer back to that point. Every
 * key owns its own copy of the parameters, and private keys erase their secret parts when
 * destroyed.
 */
#include "crypto/dsa/dsa_key.h"

#include "crypto/asn1/oid_table.h"
#include "crypto/bignum/bignum_der.h"
#include "crypto/error/crypto_error.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocParamsDup = 0x11;        // DSA:DSA(1)
// The private-key encoders report this value minus 1, so changing it moves their location code
// too.
constexpr std::uint32_t kLocPublicDer = 0x42;        // DSA:DSAASN(2)
constexpr std::uint32_t kLocParamsFromDer = 0xF0;    // ASN1:ASN1DSA(0)
constexpr std::uint32_t kLocPrivateFromDer = 0xF1;   // ASN1:ASN1DSA(1)
constexpr std::uint32_t kLocPublicFromDer = 0xF2;    // ASN1:ASN1DSA(2)
constexpr std::uint32_t kLocPrivateValue = 0xF3;     // ASN1:ASN1DSA(3)

// The largest p the 129-word numbers carry with room for products mod p.
constexpr int kMaxPBits = 4096;

// The nullptr_t result converts to any of the unique_ptr types the decoders return, so one helper
// serves them all.
std::nullptr_t FailNull(std::uint32_t reason, std::uint32_t module, std::uint32_t location) {
  CryptoSetError(reason, module, location, 0);
  return nullptr;
}

// Writing through a volatile pointer keeps the compiler from dropping the stores to a buffer that
// is about to be freed.
void Wipe(Bytes& bytes) {
  volatile std::uint8_t* p = bytes.data();
  for (std::size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
}

// Returns the first non-zero comparison, so the order in which callers list the pairs is the sort
// order of the keys.
int FirstDiff(std::initializer_list<std::pair<const BigNum*, const BigNum*>> pairs) {
  for (const auto& p : pairs)
    if (int c = BnCompare(*p.first, *p.second)) return c;
  return 0;
}

// Numbers that DSA arithmetic can work with; hostile parameters (even or
// oversized p, q or g out of range) are refused before any exponentiation.
bool UsableParams(const CryptoDSAParams& params) {
  const BigNum& p = params.p;
  const int bits = BnBitLength(p);
  if (bits < 2 || bits > kMaxPBits || !BnTestBit(p, 1)) return false;
  // A bit length below 2 means the value is 0 or 1, which would make q or g useless.
  if (BnBitLength(params.q) < 2 || BnCompare(params.q, p) >= 0) return false;
  if (BnBitLength(params.g) < 2 || BnCompare(params.g, p) >= 0) return false;
  return !p.negative && !params.q.negative && !params.g.negative;
}

// y must lie in [2, p - 1].
bool UsablePublic(const BigNum& y, const CryptoDSAParams& params) {
  return !y.negative && BnBitLength(y) >= 2 && BnCompare(y, params.p) < 0;
}

// Moves p past each number as it is read, so the caller can go on behind the last one. On failure
// the numbers before the bad one are already filled and p stands at the bad one.
int ReadIntegers(const std::uint8_t*& p, const std::uint8_t* end,
                 std::initializer_list<BigNum*> numbers) {
  for (BigNum* n : numbers) {
    std::int32_t size = 0;
    if (BnDecodeInteger(p, end, *n, &size) != 0) return -1;
    p += size;
  }
  return 0;
}

}  // namespace

// The parameters sit behind a unique_ptr and need an explicit copy. A key without them is copied
// as such, without calling DSAParamsDup, which would record an error for null.
CryptoDSAPublicKey::CryptoDSAPublicKey(const CryptoDSAPublicKey& other)
    : CryptoKey(other), y(other.y), params(other.params ? DSAParamsDup(other.params.get()) : nullptr) {}

CryptoDSAPrivateKey::CryptoDSAPrivateKey(const CryptoDSAPrivateKey& other)
    : CryptoKey(other),
      version(other.version),
      y(other.y),
      x(other.x),
      params(other.params ? DSAParamsDup(other.params.get()) : nullptr),
      der(other.der) {}

// der is wiped along with x because the encoded key contains x; y and the parameters are public.
CryptoDSAPrivateKey::~CryptoDSAPrivateKey() {
  BnWipe(x);
  Wipe(der);
}

DSAParamsPtr DSAParamsDup(const CryptoDSAParams* params) {
  if (!params) return FailNull(kErrNullPointer, kModDsa, kLocParamsDup);
  return std::make_unique<CryptoDSAParams>(*params);
}

int DSAParamsToDER(const CryptoDSAParams& params, Bytes& out, bool bare) {
  const std::size_t start = out.size();
  if (BnEncodeInteger(params.p, out) != 0 || BnEncodeInteger(params.q, out) != 0 ||
      BnEncodeInteger(params.g, out) != 0) {
    // Removes numbers already appended, leaving what the caller had in out before the call.
    out.resize(start);
    return -1;
  }
  if (!bare) Asn1WrapSequence(out, start);
  return 0;
}

int DSAPublicKeyToDER(const CryptoDSAPublicKey& key, Bytes& out) {
  if (!key.params) {
    CryptoSetError(kErrNullPointer, kModDsa, kLocPublicDer, 0);
    return -1;
  }
  const std::size_t start = out.size();
  // The bare form puts p, q and g directly beside y, inside the one SEQUENCE added below.
  if (DSAParamsToDER(*key.params, out, true) != 0 || BnEncodeInteger(key.y, out) != 0) {
    out.resize(start);
    return -1;
  }
  Asn1WrapSequence(out, start);
  return 0;
}

int DSAPrivateKeyToDER(const CryptoDSAPrivateKey& key, Bytes& out) {
  if (!key.params) {
    CryptoSetError(kErrNullPointer, kModDsa, kLocPublicDer - 1, 0);
    return -1;
  }
  const std::size_t start = out.size();
  // The version comes first and lies after start, so the final wrap takes it in.
  Asn1SetInt(out, static_cast<std::uint32_t>(key.version));
  if (DSAParamsToDER(*key.params, out, true) != 0 || BnEncodeInteger(key.y, out) != 0 ||
      BnEncodeInteger(key.x, out) != 0) {
    out.resize(start);
    return -1;
  }
  Asn1WrapSequence(out, start);
  return 0;
}

DSAParamsPtr DSAParamsFromDER(const std::uint8_t* element, const std::uint8_t* end, bool bare,
                              std::int32_t* size) {
  // Cleared first, so a caller that passes size reads 0 after any failure.
  if (size) *size = 0;
  // p and stop are working copies; element and end keep their values for Asn1Skip and for the size
  // below.
  const std::uint8_t* p = element;
  const std::uint8_t* stop = end;
  if (!element || element >= end) return FailNull(kErrBadFormat, kModAsn1, kLocParamsFromDer);
  if (!bare && (*p != kTagSequence || !Asn1Enter(p, stop, kTagSequence)))
    return FailNull(kErrBadFormat, kModAsn1, kLocParamsFromDer);
  auto params = std::make_unique<CryptoDSAParams>();
  if (ReadIntegers(p, stop, {&params->p, &params->q, &params->g}) != 0) return nullptr;
  if (!UsableParams(*params)) return FailNull(kErrBadParameter, kModAsn1, kLocParamsFromDer);
  // In the bare form the data ends right after g. Otherwise the whole element is skipped from its
  // header, so the size also covers the tag and length bytes.
  const std::uint8_t* after = bare ? p : Asn1Skip(element, end);
  if (!after) return FailNull(kErrBadFormat, kModAsn1, kLocParamsFromDer);
  // Bare numbers have no SEQUENCE header and so are no element of their own; der then stays empty.
  if (!bare) params->der.assign(element, after);
  if (size) *size = static_cast<std::int32_t>(after - element);
  return params;
}

std::unique_ptr<CryptoDSAPrivateKey> DSAPrivateKeyFromDER(const std::uint8_t* der,
                                                          std::size_t length) {
  const std::uint8_t* p = der;
  const std::uint8_t* end = der ? der + length : nullptr;
  if (!der || length < 2 || *p != kTagSequence || !Asn1Enter(p, end, kTagSequence))
    return FailNull(kErrBadFormat, kModAsn1, kLocPrivateFromDer);
  std::int32_t size = 0;
  const std::uint32_t version = Asn1GetInt(p, end, &size);
  // Version 0 is a valid value, so a failed read shows in size and not in the returned number.
  if (!size) return FailNull(kErrBadFormat, kModAsn1, kLocPrivateFromDer);
  if (version != 0)
    return FailNull(kErrUnsupportedVersion, kModAsn1, kLocPrivateFromDer);
  p += size;
  auto key = std::make_unique<CryptoDSAPrivateKey>();
  // p, q and g follow the version without a header of their own; size then tells how far to step
  // to reach y.
  key->params = DSAParamsFromDER(p, end, true, &size);
  if (!key->params) return nullptr;
  p += size;
  if (ReadIntegers(p, end, {&key->y, &key->x}) != 0) return nullptr;
  // The stated y must be the one x gives: a key whose halves disagree signs
  // what nobody can verify.
  BigNum y;
  // An x of 0 or one not below q is refused before the costly exponentiation. In small numbers, p
  // = 23, q = 11, g = 4 and x = 3 give 64 mod 23 = 18, so a stated y other than 18 is refused.
  if (key->x.IsZero() || BnCompare(key->x, key->params->q) >= 0 ||
      BnModExp(key->params->g, key->x, key->params->p, y) != 0 || BnCompare(y, key->y) != 0)
    return FailNull(kErrBadKey, kModAsn1, kLocPrivateFromDer);
  // The key size is that of p in bytes: 256 for a p of 2048 bits.
  key->size = BnByteLength(key->params->p);
  key->der.assign(der, der + length);
  return key;
}

std::unique_ptr<CryptoDSAPrivateKey> DSADecodePrivateValue(const std::uint8_t* der,
                                                           std::size_t length,
                                                           const std::uint8_t* params,
                                                           const std::uint8_t* paramsEnd) {
  if (!params || params >= paramsEnd)
    return FailNull(kErrBadFormat, kModAsn1, kLocPrivateValue);
  auto key = std::make_unique<CryptoDSAPrivateKey>();
  // The parameters have to be read before x, whose range depends on q.
  key->params = DSAParamsFromDER(params, paramsEnd, false);
  if (!key->params) return nullptr;
  std::int32_t size = 0;
  if (!der || BnDecodeInteger(der, der + length, key->x, &size) != 0) return nullptr;
  if (key->x.IsZero() || BnCompare(key->x, key->params->q) >= 0)
    return FailNull(kErrBadKey, kModAsn1, kLocPrivateValue);
  if (BnModExp(key->params->g, key->x, key->params->p, key->y) != 0) return nullptr;
  key->size = BnByteLength(key->params->p);
  // Encoded last, because the text includes the parameters and the y just computed. The key then
  // carries its der as one read by DSAPrivateKeyFromDER does.
  if (DSAPrivateKeyToDER(*key, key->der) != 0) return nullptr;
  return key;
}

std::unique_ptr<CryptoDSAPublicKey> DSADecodePublicKey(const std::uint8_t* params,
                                                       const std::uint8_t* paramsEnd,
                                                       const std::uint8_t* value,
                                                       std::size_t length) {
  // A certificate may leave the parameters to its issuer; this toolkit
  // verifies only keys that carry their own.
  if (!params || params >= paramsEnd)
    return FailNull(kErrNullPointer, kModAsn1, kLocPublicFromDer);
  auto key = std::make_unique<CryptoDSAPublicKey>();
  key->params = DSAParamsFromDER(params, paramsEnd, false);
  if (!key->params) return nullptr;
  std::int32_t size = 0;
  if (!value || BnDecodeInteger(value, value + length, key->y, &size) != 0) return nullptr;
  // Needs the parameters already read, as the upper bound of y is p.
  if (!UsablePublic(key->y, *key->params))
    return FailNull(kErrBadKey, kModAsn1, kLocPublicFromDer);
  key->size = BnByteLength(key->params->p);
  return key;
}

int DSAEncodePublicInfo(const CryptoDSAPublicKey& key, Bytes& out) {
  if (!key.params) {
    CryptoSetError(kErrNullPointer, kModDsa, kLocPublicDer, 0);
    return -1;
  }
  const std::size_t start = out.size();
  CryptoOidWrite(kOidDsa, out);
  // y is encoded into a buffer of its own because the BIT STRING holds the complete INTEGER,
  // header included.
  Bytes y;
  if (DSAParamsToDER(*key.params, out) != 0 || BnEncodeInteger(key.y, y) != 0) {
    out.resize(start);
    return -1;
  }
  // Both wraps begin at start: this one encloses the OID and the parameters, and the second
  // encloses that SEQUENCE together with the BIT STRING after it.
  Asn1WrapSequence(out, start);
  Asn1SetBitString(out, y.data(), y.size(), 0);
  Asn1WrapSequence(out, start);
  return 0;
}

int DSAEncodePrivateInfo(const CryptoDSAPrivateKey& key, Bytes& out) {
  if (!key.params) {
    CryptoSetError(kErrNullPointer, kModDsa, kLocPublicDer - 1, 0);
    return -1;
  }
  const std::size_t start = out.size();
  Asn1SetInt(out, 0);
  // The algorithm SEQUENCE begins after the version, so it needs an offset of its own; wrapping
  // from start would swallow the version.
  const std::size_t algorithm = out.size();
  CryptoOidWrite(kOidDsa, out);
  Bytes x;
  if (DSAParamsToDER(*key.params, out) != 0 || BnEncodeInteger(key.x, x) != 0) {
    out.resize(start);
    return -1;
  }
  Asn1WrapSequence(out, algorithm);
  Asn1SetOctetString(out, x.data(), x.size());
  // The encoded x is now in out, so the temporary copy is erased before it is freed.
  Wipe(x);
  Asn1WrapSequence(out, start);
  return 0;
}

int DSAPublicFromPrivate(const CryptoDSAPrivateKey& privateKey, CryptoDSAPublicKey& publicKey) {
  publicKey.y = privateKey.y;
  publicKey.size = privateKey.size;
  // Dropped before the test below, so parameters from an earlier use never stay beside the new y.
  // A private key without parameters counts as success and leaves publicKey without them.
  publicKey.params.reset();
  if (!privateKey.params) return 0;
  publicKey.params = DSAParamsDup(privateKey.params.get());
  return publicKey.params ? 0 : -1;
}

int DSAKeyMatches(const CryptoDSAPrivateKey& privateKey, const CryptoDSAPublicKey& publicKey) {
  // Missing parameters give -1, which a comparison may give as well; callers can rely only on zero
  // against non-zero.
  if (!privateKey.params || !publicKey.params) return -1;
  const CryptoDSAParams& a = *privateKey.params;
  const CryptoDSAParams& b = *publicKey.params;
  return FirstDiff({{&privateKey.y, &publicKey.y}, {&a.p, &b.p}, {&a.g, &b.g}, {&a.q, &b.q}});
}

int DSAPrivateKeyCmp(const CryptoDSAPrivateKey& a, const CryptoDSAPrivateKey& b) {
  // A key with parameters sorts after one without, whichever side it is on. When both lack them,
  // only y and x are compared.
  if (!a.params || !b.params) return a.params ? 1 : b.params ? -1 : FirstDiff({{&a.y, &b.y}, {&a.x, &b.x}});
  return FirstDiff({{&a.y, &b.y}, {&a.x, &b.x}, {&a.params->p, &b.params->p},
                    {&a.params->g, &b.params->g}, {&a.params->q, &b.params->q}});
}

int DSAPublicKeyCmp(const CryptoDSAPublicKey& a, const CryptoDSAPublicKey& b) {
  // The same order as for private keys, without x: parameters present or absent first, then y, p,
  // g and q.
  if (!a.params || !b.params) return a.params ? 1 : b.params ? -1 : FirstDiff({{&a.y, &b.y}});
  return FirstDiff({{&a.y, &b.y}, {&a.params->p, &b.params->p}, {&a.params->g, &b.params->g},
                    {&a.params->q, &b.params->q}});
}

}  // namespace DOCDRV

/*
 * Compares, copies, decodes, encodes and erases RSA keys. The decoders open the outer SEQUENCE,
 * then walk its INTEGERs with a cursor moved on by each member's encoded size, so members must be
 * read in DER order. The encoders append the members in that same order and wrap them last.
 */
#include "crypto/rsa/rsa_key.h"

#include "crypto/bignum/bignum_der.h"
#include "crypto/error/crypto_error.h"

namespace DOCDRV {

namespace {
constexpr std::uint32_t kLocDecodePrivate = 0x90;
constexpr std::uint32_t kLocDecodePublic = 0x93;

// Pairs are compared in list order and the first unequal one decides the sign. Passing pointers
// keeps the numbers, secret primes among them, from being copied into the list.
int FirstDiff(std::initializer_list<std::pair<const BigNum*, const BigNum*>> pairs) {
  for (const auto& p : pairs)
    if (int c = BnCompare(*p.first, *p.second)) return c;
  return 0;
}

int BadFormat(std::uint32_t location) {
  CryptoSetError(kErrBadFormat, kModAsn1, location, 0);
  return -1;
}

// The content range of the SEQUENCE that der starts with.
bool EnterSequence(const std::uint8_t* der, std::size_t length, const std::uint8_t** content,
                   const std::uint8_t** end, std::uint32_t location) {
  const std::uint8_t* stop = der + length;
  std::int32_t header = 0, len = 0;
  if (!der || length < 2 || der[0] != kTagSequence ||
      !Asn1Header(der, stop, &header, &len, location))
    return BadFormat(location), false;
  *content = der + header;
  *end = der + header + len;
  return true;
}

}  // namespace

RsaPrivateKey::~RsaPrivateKey() {
  for (BigNum* secret : {&d, &p, &q, &dp, &dq, &qinv}) BnWipe(*secret);
  // The DER holds the same secrets as the numbers. Writing through a volatile pointer keeps the
  // compiler from dropping stores to memory that is about to be freed.
  volatile std::uint8_t* bytes = der.data();
  for (std::size_t i = 0; i < der.size(); ++i) bytes[i] = 0;
}

int RsaMatchPublicPrivate(const RsaPrivateKey& privateKey, const RsaPublicKey& publicKey) {
  return FirstDiff({{&privateKey.n, &publicKey.n}, {&privateKey.e, &publicKey.e}});
}

int RsaComparePrivate(const RsaPrivateKey& a, const RsaPrivateKey& b) {
  // d, dp, dq and qinv are not compared: keys that differ only there count as equal, while swapped
  // p and q count as different.
  return FirstDiff({{&a.n, &b.n}, {&a.e, &b.e}, {&a.p, &b.p}, {&a.q, &b.q}});
}

int RsaComparePublic(const RsaPublicKey& a, const RsaPublicKey& b) {
  return FirstDiff({{&a.n, &b.n}, {&a.e, &b.e}});
}

int RsaPublicFromPrivate(const RsaPrivateKey& privateKey, RsaPublicKey& publicKey) {
  publicKey.n = privateKey.n;
  publicKey.e = privateKey.e;
  publicKey.size = privateKey.size;
  return publicKey.size;
}

std::unique_ptr<RsaPrivateKey> RsaDecodePrivateKey(const std::uint8_t* der, std::size_t length) {
  if (!der) return nullptr;
  const std::uint8_t *p = nullptr, *end = nullptr;
  if (!EnterSequence(der, length, &p, &end, kLocDecodePrivate)) return nullptr;
  // The member after the version is the modulus; shorter than 64 octets of
  // content is no signing key.
  const std::uint8_t* modulus = Asn1Skip(p, end);
  std::int32_t header = 0, modulusLength = 0;
  if (!modulus || modulus >= end || *modulus != kTagInteger ||
      !Asn1Header(modulus, end, &header, &modulusLength, kLocDecodePrivate) ||
      modulusLength < 0x40) {
    BadFormat(kLocDecodePrivate);
    return nullptr;
  }
  auto key = std::make_unique<RsaPrivateKey>();
  std::int32_t size = 0;
  const std::uint32_t version = Asn1GetInt(p, end, &size);
  // Any returned number could be a real version, so failure shows as a size of 0 instead.
  if (!size) {
    CryptoSetErrorLocation(kModAsn1, kLocDecodePrivate);
    return nullptr;
  }
  if (version != 0) {
    CryptoSetError(kErrUnsupportedVersion, kModAsn1, kLocDecodePrivate, 0);
    return nullptr;
  }
  p += size;
  // DER order, the same as in RsaEncodePrivateKey. On an early return the unique_ptr destroys the
  // key, which wipes the secrets read so far.
  for (BigNum* n : {&key->n, &key->e, &key->d, &key->p, &key->q, &key->dp, &key->dq, &key->qinv}) {
    if (BnDecodeInteger(p, end, *n, &size) != 0) {
      CryptoSetErrorLocation(kModAsn1, kLocDecodePrivate);
      return nullptr;
    }
    p += size;
  }
  if (key->e.IsZero() || key->d.IsZero()) {
    BadFormat(kLocDecodePrivate);
    return nullptr;
  }
  // Counted from the number, not the encoding: a 2048-bit modulus has 257 content octets with its
  // leading 00, but size is 256.
  key->size = BnByteLength(key->n);
  key->der.assign(der, end);
  return key;
}

int RsaEncodePrivateKey(const RsaPrivateKey& key, Bytes& out) {
  const std::size_t start = out.size();
  Asn1SetInt(out, static_cast<std::uint32_t>(key.version));
  for (const BigNum* n : {&key.n, &key.e, &key.d, &key.p, &key.q, &key.dp, &key.dq, &key.qinv})
    if (BnEncodeInteger(*n, out) != 0) {
      // Cuts off the members already appended, so a failed call leaves the caller's earlier bytes
      // in place.
      out.resize(start);
      return -1;
    }
  Asn1WrapSequence(out, start);
  return 0;
}

std::unique_ptr<RsaPublicKey> RsaDecodePublicKey(const std::uint8_t* der, std::size_t length) {
  const std::uint8_t *p = nullptr, *end = nullptr;
  if (!EnterSequence(der, length, &p, &end, kLocDecodePublic)) return nullptr;
  auto key = std::make_unique<RsaPublicKey>();
  std::int32_t size = 0;
  if (BnDecodeInteger(p, end, key->n, &size) != 0) return nullptr;
  p += size;
  if (BnDecodeInteger(p, end, key->e, &size) != 0) return nullptr;
  // A zero exponent would turn every input into 1, and a zero modulus leaves nothing to reduce by.
  if (key->n.IsZero() || key->e.IsZero()) {
    BadFormat(kLocDecodePublic);
    return nullptr;
  }
  key->size = BnByteLength(key->n);
  return key;
}

int RsaEncodePublicKey(const RsaPublicKey& key, Bytes& out) {
  const std::size_t start = out.size();
  if (BnEncodeInteger(key.n, out) != 0 || BnEncodeInteger(key.e, out) != 0) {
    out.resize(start);
    return -1;
  }
  Asn1WrapSequence(out, start);
  return 0;
}

}  // namespace DOCDRV

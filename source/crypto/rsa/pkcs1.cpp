#include "crypto/rsa/pkcs1.h"

#include <algorithm>

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto/sign/digest_algorithms.h"

namespace DOCDRV {

namespace {
constexpr std::uint32_t kLocRaw = 0x10;
constexpr std::uint32_t kLocSign = 0x25;
constexpr std::uint32_t kLocDecode = 0x26;
constexpr std::size_t kMinPadding = 8;  // FF octets RFC 8017 requires
constexpr int kMaxLegacyDigest = 20;    // SHA-1 length

int Fail(std::uint32_t reason, std::uint32_t module, std::uint32_t location) {
  CryptoSetError(reason, module, location, 0);
  return -1;
}

// The number of input bytes below the modulus, written out in the input's length.
int Finish(const BigNum& c, std::size_t length, Bytes* out) {
  const std::size_t n = std::max(static_cast<std::size_t>(BnByteLength(c)), length);
  out->assign(n, 0);
  return BnToBytes(c, n, out->data());
}

int LoadInput(const std::uint8_t* input, std::size_t length, const BigNum& modulus, BigNum& m) {
  if (static_cast<std::size_t>(BnByteLength(modulus)) < length)
    return Fail(kErrBadParameter, kModRsa, kLocRaw);
  if (BnFromBytes(m, length, input) != 0) return -1;
  // A number not below the modulus is no valid message or signature
  // representative (RFC 8017, RSASP1 and RSAVP1).
  if (BnCompare(m, modulus) >= 0) return Fail(kErrBadParameter, kModRsa, kLocRaw);
  return 0;
}

}  // namespace

int RsaRawExp(const std::uint8_t* input, std::size_t length, Bytes* out, const BigNum& modulus,
              const BigNum& exponent) {
  BigNum m, c;
  if (LoadInput(input, length, modulus, m) != 0) return -1;
  if (BnModExp(m, exponent, modulus, c) != 0) return -1;
  const int result = Finish(c, length, out);
  BnWipe(m);
  BnWipe(c);
  return result;
}

int RsaPrivateRaw(const std::uint8_t* input, std::size_t length, Bytes* out,
                  const RsaPrivateKey& key) {
  if (key.p.IsZero() || key.q.IsZero() || key.dp.IsZero() || key.dq.IsZero() || key.qinv.IsZero())
    return RsaRawExp(input, length, out, key.n, key.d);
  // Chinese remainder theorem: two half-size exponentiations.
  BigNum c, m1, m2, h;
  if (LoadInput(input, length, key.n, c) != 0) return -1;
  int failed = BnModExp(c, key.dp, key.p, m1) || BnModExp(c, key.dq, key.q, m2) ||
               BnMod(m2, key.p, h) || BnModSub(m1, h, key.p, h) ||
               BnModMul(h, key.qinv, key.p, h) || BnMul(h, key.q, h) || BnAdd(h, m2, h);
  // A fault in one of the halves (a glitch, a damaged CRT value in the key
  // file) would give a result that reveals a prime factor of n to anyone
  // holding the public key; the result leaves only after the public
  // exponent has taken it back to the input.
  if (!failed && !key.e.IsZero()) {
    BigNum back;
    if (BnModExp(h, key.e, key.n, back) != 0) {
      failed = 1;
    } else if (BnCompare(back, c) != 0) {
      failed = Fail(kErrBadKey, kModRsa, kLocRaw + 1);
    }
  }
  if (!failed) failed = Finish(h, length, out);
  for (BigNum* secret : {&c, &m1, &m2, &h}) BnWipe(*secret);
  return failed ? -1 : 0;
}

int RsaPublicRaw(const std::uint8_t* input, std::size_t length, Bytes* out,
                 const RsaPublicKey& key) {
  return RsaRawExp(input, length, out, key.n, key.e);
}

int Pkcs1EncodeDigestInfo(const std::uint8_t* digest, std::size_t length, std::int32_t algorithm,
                          Bytes& out) {
  const std::size_t start = out.size();
  if (CryptoOidWrite(algorithm, out) != 0) return -1;
  Asn1SetNull(out);
  Asn1WrapSequence(out, start);
  Asn1SetOctetString(out, digest, length);
  Asn1WrapSequence(out, start);
  return 0;
}

int Pkcs1EncodeBlock(const std::uint8_t* digest, std::size_t length, std::int32_t algorithm,
                     std::size_t k, Bytes& out) {
  Bytes info;
  if (Pkcs1EncodeDigestInfo(digest, length, algorithm, info) != 0) return -1;
  if (k < info.size() + 3 + kMinPadding) return Fail(kErrBadParameter, kModTool, kLocSign);
  out.assign(k, 0xFF);
  out[0] = 0x00;
  out[1] = 0x01;
  out[k - info.size() - 1] = 0x00;
  std::copy(info.begin(), info.end(), out.end() - static_cast<std::ptrdiff_t>(info.size()));
  return 0;
}

int Pkcs1SignDigest(const RsaPrivateKey& key, const std::uint8_t* digest, std::size_t length,
                    std::int32_t algorithm, Bytes* signature) {
  // At most 20 digest bytes, as SHA-1, MD5 and MD2 give, or the length of a
  // longer digest of the algorithm named: the engine signs documents with
  // SHA-256 (and accepts SHA-384/512), and a 20-byte cap would force SHA-1,
  // whose collisions make signatures over it forgeable. A shorter digest
  // than its algorithm gives is signed as it is.
  const std::int32_t digestAlgorithm = SigDigestAlgorithm(algorithm);
  if (digestAlgorithm < 0 ||
      length > static_cast<std::size_t>(std::max(kMaxLegacyDigest, DigestLength(digestAlgorithm))))
    return Fail(kErrBadParameter, kModTool, kLocSign);
  Bytes em;
  if (Pkcs1EncodeBlock(digest, length, algorithm, static_cast<std::size_t>(key.size), em) != 0)
    return -1;
  return RsaPrivateRaw(em.data(), em.size(), signature, key);
}

int Pkcs1SignMd5(const RsaPrivateKey& key, const std::uint8_t* element, std::size_t length,
                 Bytes* signature) {
  std::int32_t total = 0;
  if (!Asn1Skip(element, element + length, &total)) return -1;
  Bytes digest;
  if (DigestBuffer(kOidMd5, element, static_cast<std::size_t>(total), &digest) != 0) return -1;
  return Pkcs1SignDigest(key, digest.data(), digest.size(), kOidMd5, signature);
}

int Pkcs1DecodeSignature(const std::uint8_t* block, std::size_t length, std::int32_t* algorithm,
                         Bytes* digest) {
  *algorithm = 0;
  digest->clear();
  if (length < 3 + kMinPadding || block[0] != 0x00 || block[1] != 0x01)
    return Fail(kErrPkcs1BadPadding, kModTool, kLocDecode);
  std::size_t i = 2;
  while (i < length && block[i] == 0xFF) ++i;
  if (i >= length || block[i] != 0x00 || i - 2 < kMinPadding)
    return Fail(kErrPkcs1BadPadding, kModTool, kLocDecode);
  const std::uint8_t* p = block + i + 1;
  const std::uint8_t* end = block + length;
  // DigestInfo ::= SEQUENCE { SEQUENCE { OID, NULL }, OCTET STRING }, with
  // nothing before or after: a lenient reader here admits forged signatures.
  std::int32_t header = 0, len = 0, size = 0;
  if (*p != kTagSequence || !Asn1Header(p, end, &header, &len, kLocDecode) ||
      p + header + len != end)
    return Fail(kErrPkcs1BadPadding, kModTool, kLocDecode);
  p += header;
  const std::uint8_t* algId = p;
  if (*algId != kTagSequence || !Asn1Header(algId, end, &header, &len, kLocDecode))
    return Fail(kErrPkcs1BadPadding, kModTool, kLocDecode);
  const std::uint8_t* algEnd = algId + header + len;
  const std::int32_t id = CryptoOidRead(algId + header, algEnd, &size);
  if (id <= 0) {
    CryptoSetErrorLocation(kModTool, kLocDecode);
    return -1;
  }
  const std::uint8_t* params = algId + header + size;
  if (params != algEnd && !(algEnd - params == 2 && params[0] == kTagNull && params[1] == 0))
    return Fail(kErrPkcs1BadPadding, kModTool, kLocDecode);
  if (Asn1GetOctetString(algEnd, end, &size, digest) != 0 || algEnd + size != end ||
      *algEnd != kTagOctetString) {
    CryptoSetErrorLocation(kModTool, kLocDecode);
    digest->clear();
    return -1;
  }
  *algorithm = id;
  return 0;
}

}  // namespace DOCDRV

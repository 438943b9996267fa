/*
 * Builds and opens the containers that hold plain or password-encrypted content and encrypted
 * private keys. Writers append to the output and wrap from remembered offsets, innermost structure
 * first; those that can fail cut the output back to its length on entry. Readers step into one
 * level after another and check the content type before going deeper. The cipher work is left to
 * the PBE context: its algorithm is written out ahead of the encrypted bytes, and on reading is
 * parsed into the context before decryption.
 */
#include "crypto/pbe/encrypted_data.h"

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocP7Data = 0x20;  // PKCS7:P7DATA(n)
constexpr std::uint32_t kLocP7Enc = 0x30;   // PKCS7:P7ENC(n)
constexpr std::uint32_t kLocPkcs8 = 0x10;   // PKCS:PKCS8(n)

int Fail(std::uint32_t reason, std::uint32_t module, std::uint32_t location) {
  CryptoSetError(reason, module, location, 0);
  return -1;
}

}  // namespace

void P7EncodeDataContent(const std::uint8_t* content, std::size_t length, Bytes& out) {
  const std::size_t start = out.size();
  CryptoOidWrite(kOidData, out);
  // The second offset keeps the identifier out of the [0] wrapper while the outer SEQUENCE takes
  // in both. Three content bytes make a 5-byte OCTET STRING, 7 bytes with A0 05, and 18 with the
  // 11-byte identifier, so the result starts 30 12 and is 20 bytes long.
  const std::size_t inner = out.size();
  Asn1SetOctetString(out, content, length);
  Asn1WrapContext(out, inner, 0);
  Asn1WrapSequence(out, start);
}

void P7EncodeDataContentIndefinite(const std::uint8_t* content, std::size_t length, Bytes& out) {
  out.insert(out.end(), {kTagSequence, 0x80});
  CryptoOidWrite(kOidData, out);
  out.insert(out.end(), {0xA0, 0x80});
  Asn1SetOctetString(out, content, length);
  // Two zero bytes close the A0 level and two more the SEQUENCE. The OCTET STRING has a length of
  // its own and needs no marker.
  out.insert(out.end(), 4, 0);
}

int P7ReadDataContent(const std::uint8_t* p, const std::uint8_t* end, Bytes* out) {
  if (!Asn1Enter(p, end, kTagSequence))
    return Fail(kErrBadFormat, kModPkcs7, kLocP7Data);
  std::int32_t size = 0;
  // An unreadable identifier and a different content type end alike, so an encryptedData container
  // passed here is refused.
  if (CryptoOidRead(p, end, &size) != kOidData) return Fail(kErrBadFormat, kModPkcs7, kLocP7Data);
  p += size;
  if (!Asn1Enter(p, end, 0xA0) ||
      Asn1GetOctetString(p, end, &size, out) != 0)
    return Fail(kErrBadFormat, kModPkcs7, kLocP7Data);
  return 0;
}

int P7EncodeEncryptedData(PbeContext& context, const std::uint8_t* data, std::size_t length,
                          Bytes& out) {
  const std::size_t start = out.size();
  CryptoOidWrite(kOidEncryptedData, out);
  // Used for two wraps: first the SEQUENCE around version and content info, then the [0] around
  // that SEQUENCE.
  const std::size_t explicitStart = out.size();
  Asn1SetInt(out, 0);
  const std::size_t info = out.size();
  CryptoOidWrite(kOidData, out);
  // Encryption works in place, so it is given a copy and the caller's data stays as it was.
  Bytes cipher(data, data + length);
  if (PbeEncodeAlgorithm(context, out) != 0 || PbeEncrypt(context, cipher) != 0) {
    out.resize(start);
    return -1;
  }
  // Tag 0x80 is [0] IMPLICIT in primitive form: it replaces the OCTET STRING tag and does not wrap
  // around it.
  Asn1SetTLV(out, 0x80, cipher.data(), cipher.size());
  Asn1WrapSequence(out, info);
  Asn1WrapSequence(out, explicitStart);
  Asn1WrapContext(out, explicitStart, 0);
  Asn1WrapSequence(out, start);
  return 0;
}

int P7EncryptContent(const std::uint8_t* data, std::size_t length, std::int32_t algorithm,
                     const char* password, Bytes& out) {
  // The context lives for this one call. Nothing is appended until it is fully set up, so a
  // failure before that leaves the output unchanged.
  PbeContextPtr context = PbeContextFromPassword(password);
  if (algorithm == kOidPbes2) {
    if (PbeUsePbes2(*context, kPbeWriteIterations) != 0) return -1;
  } else {
    context->algorithm = algorithm;
    context->iterations = kPbeLegacyWriteIterations;
    if (PbeMakeSalt(*context) != 0) return -1;
  }
  return P7EncodeEncryptedData(*context, data, length, out);
}

int P7DecryptContent(PbeContext& context, const std::uint8_t* p, const std::uint8_t* end,
                     SecretBytes* out) {
  if (!Asn1Enter(p, end, kTagSequence))
    return Fail(kErrBadFormat, kModPkcs7, kLocP7Enc);
  std::int32_t size = 0;
  if (CryptoOidRead(p, end, &size) != kOidEncryptedData)
    return Fail(kErrBadFormat, kModPkcs7, kLocP7Enc);
  p += size;
  if (!Asn1Enter(p, end, 0xA0) ||
      !Asn1Enter(p, end, kTagSequence))
    return Fail(kErrBadFormat, kModPkcs7, kLocP7Enc);
  const std::uint32_t version = Asn1GetInt(p, end, &size);
  // As version 0 is valid, an unreadable INTEGER is known by its zero size.
  if (!size) return Fail(kErrBadFormat, kModPkcs7, kLocP7Enc);
  if (version != 0) return Fail(kErrBadVersion, kModPkcs7, kLocP7Enc);
  p += size;
  if (!Asn1Enter(p, end, kTagSequence))
    return Fail(kErrBadFormat, kModPkcs7, kLocP7Enc);
  if (CryptoOidRead(p, end, &size) != kOidData) return Fail(kErrBadFormat, kModPkcs7, kLocP7Enc);
  p += size;
  // The algorithm settings come from the input and are stored in the context, so the caller has to
  // supply just the password. This must precede the decryption, which uses them.
  if (PbeParseAlgorithm(p, end, context, &size) != 0) return -1;
  p += size;
  // encryptedContent [0] IMPLICIT OCTET STRING, primitive or constructed.
  if (p >= end || (*p != 0x80 && *p != 0xA0)) return Fail(kErrBadFormat, kModPkcs7, kLocP7Enc);
  Bytes cipher;
  // The last argument goes with the implicit tag accepted above; P8DecryptKey reads an ordinary
  // OCTET STRING and leaves it out.
  if (Asn1GetOctetString(p, end, &size, &cipher, true) != 0)
    return Fail(kErrBadFormat, kModPkcs7, kLocP7Enc);
  // The plaintext ends where its padding starts: handing the padding back
  // as zero bytes would add to the content what the writer never put in.
  return PbeDecrypt(context, cipher.data(), cipher.size(), out);
}

// This container has two members, algorithm and ciphertext, with no version or content type to
// check. The decrypted bytes are in the form that P8DecodePrivateKey reads.
int P8DecryptKey(PbeContext& context, const std::uint8_t* p, const std::uint8_t* end,
                 SecretBytes* out) {
  if (!Asn1Enter(p, end, kTagSequence))
    return Fail(kErrBadFormat, kModPkcs, kLocPkcs8 + 1);
  std::int32_t size = 0;
  if (PbeParseAlgorithm(p, end, context, &size) != 0) return -1;
  p += size;
  Bytes cipher;
  if (Asn1GetOctetString(p, end, &size, &cipher) != 0)
    return Fail(kErrBadFormat, kModPkcs, kLocPkcs8 + 1);
  return PbeDecrypt(context, cipher.data(), cipher.size(), out);
}

int P8EncryptKey(PbeContext& context, const std::uint8_t* keyInfo, std::size_t length,
                 Bytes& out) {
  const std::size_t start = out.size();
  SecretBytes plain;
  // Leaves room for up to 16 bytes of padding, so that encrypting in place need not move the
  // buffer while it holds the plain key.
  plain.reserve(length + 16);
  plain.assign(keyInfo, keyInfo + length);
  Bytes& data = plain;
  // After this succeeds the same buffer holds the ciphertext, which is what gets appended below.
  if (PbeEncodeAlgorithm(context, out) != 0 || PbeEncrypt(context, data) != 0) {
    out.resize(start);
    return -1;
  }
  Asn1SetOctetString(out, plain.data(), plain.size());
  Asn1WrapSequence(out, start);
  return 0;
}

}  // namespace DOCDRV

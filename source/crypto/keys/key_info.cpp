/*
 * Reads and writes keys wrapped together with an algorithm identifier. A reader opens the outer
 * SEQUENCE, gets the algorithm code and the range of its parameters from ReadAlgorithm, and hands
 * the inner bytes to the RSA, EC or DSA decoder that the code selects. The RSA and EC writers here
 * work the other way: they append members to the output, remember the offsets where structures
 * start, and wrap from those offsets, inner structures first. KeyDecodePrivate first tells the
 * private key encodings apart by their members, since bare keys have no identifier.
 */
#include "crypto/keys/key_info.h"

#include "crypto/asn1/oid_table.h"
#include "crypto/dsa/dsa_key.h"
#include "crypto/ec/ec_curve.h"
#include "crypto/ec/ec_key.h"
#include "crypto/error/crypto_error.h"
#include "crypto/rsa/rsa_key.h"

namespace DOCDRV {

namespace {
// These values become part of the error words, and KeyErrorIsUnsupportedAlgorithm rebuilds some of
// the words from them. A reader that reported a different location would no longer be recognised
// there.
constexpr std::uint32_t kLocP8 = 0x10;
constexpr std::uint32_t kLocP8Encode = 0x12;
constexpr std::uint32_t kLocSpki = 0x11;
constexpr std::uint32_t kLocCertPublicKey = 33;  // the public key of a certificate

// Lets a reader record its error and return null in one statement.
KeyPtr Fail(std::uint32_t reason, std::uint32_t module, std::uint32_t location) {
  CryptoSetError(reason, module, location, 0);
  return nullptr;
}

// Reads AlgorithmIdentifier { OID, parameters }; returns the code, -1 on
// failure. params receives the parameters' range when asked for.
std::int32_t ReadAlgorithm(const std::uint8_t* p, const std::uint8_t* end, std::int32_t* size,
                           const std::uint8_t** params = nullptr,
                           const std::uint8_t** paramsEnd = nullptr) {
  std::int32_t header = 0, length = 0, oid = 0;
  // The bounds test must come first, since the next one reads the byte at p.
  if (p >= end || *p != kTagSequence || !Asn1Header(p, end, &header, &length, kLocSpki)) return -1;
  *size = header + length;
  // The third argument receives the size of the whole identifier element, and the parameters start
  // right after it. For 30 0D, an 11-byte identifier and 05 00, header is 2, length 13 and oid 11:
  // the parameters run from offset 13 to 15, and the size is 15. Absent parameters give an empty
  // range.
  const std::int32_t code = CryptoOidRead(p + header, p + header + length, &oid);
  if (params) {
    *params = p + header + oid;
    *paramsEnd = p + header + length;
  }
  // The size and the range are filled in even when the code is -1, so callers must test the result
  // before using them.
  return code;
}
}  // namespace

KeyPtr P8DecodePrivateKey(const std::uint8_t* der, std::size_t length) {
  const std::uint8_t* end = der + length;
  std::int32_t header = 0, len = 0, size = 0;
  if (!der || length < 2 || *der != kTagSequence || !Asn1Header(der, end, &header, &len, kLocP8))
    return Fail(kErrBadFormat, kModPkcs, kLocP8);
  const std::uint8_t* p = der + header;
  // From here on the end is that of the outer SEQUENCE, so bytes following it in the buffer are
  // not read as members.
  end = p + len;
  const std::uint32_t version = Asn1GetInt(p, end, &size);
  // A size of zero is the sign of failure. The value cannot serve for that, because 0 is the one
  // version accepted.
  if (!size) return Fail(kErrBadFormat, kModPkcs, kLocP8);
  if (version != 0) return Fail(kErrBadVersion, kModPkcs, kLocP8);
  p += size;
  const std::uint8_t *params = nullptr, *paramsEnd = nullptr;
  const std::int32_t algorithm = ReadAlgorithm(p, end, &size, &params, &paramsEnd);
  if (algorithm < 0) return Fail(kErrBadFormat, kModPkcs, kLocP8);
  p += size;
  Bytes inner;
  if (Asn1GetOctetString(p, end, &size, &inner) != 0) return nullptr;
  if (algorithm != kOidRsaEncryption && algorithm != kOidEcPublicKey && algorithm != kOidDsa)
    return Fail(kErrUnsupportedAlgorithm, kModPkcs, kLocP8);
  KeyPtr key;
  // The decoders need different help. A DSA inner value comes without its parameters, so the
  // identifier's range goes along. EC gets a null pointer when that range is empty, and RSA needs
  // nothing beyond the inner bytes.
  if (algorithm == kOidDsa)
    key = DSADecodePrivateValue(inner.data(), inner.size(), params, paramsEnd);
  else if (algorithm == kOidEcPublicKey)
    key = EcDecodePrivateKey(inner.data(), inner.size(), params < paramsEnd ? params : nullptr,
                             paramsEnd);
  else
    key = RsaDecodePrivateKey(inner.data(), inner.size());
  // The inner bytes are a plain copy of the private key. Writing through a volatile pointer keeps
  // the compiler from dropping the zeroing as useless just before the buffer is freed.
  volatile std::uint8_t* wipe = inner.data();
  for (std::size_t i = 0; i < inner.size(); ++i) wipe[i] = 0;
  return key;
}

// Appends to the output, which may already hold other data. DSA keys go to their own writer; EC
// and RSA keys are built here as version, algorithm and OCTET STRING.
int P8EncodePrivateKey(const CryptoKey& key, Bytes& out) {
  if (key.kind == kKeyDsaPrivate)
    return DSAEncodePrivateInfo(static_cast<const CryptoDSAPrivateKey&>(key), out);
  if (key.kind == kKeyEcPrivate) {
    const auto& ec = static_cast<const EcPrivateKey&>(key);
    Bytes inner;
    // Encoding the inner key first means that a failure here leaves the output untouched.
    if (EcEncodeEcPrivateKey(ec, inner) != 0) return -1;
    const std::size_t start = out.size();
    Asn1SetInt(out, 0);
    const std::size_t algorithm = out.size();
    CryptoOidWrite(kOidEcPublicKey, out);
    // By now the version and the identifier have been appended, so a failure cuts the output back
    // to its length on entry.
    if (EcEncodeParams(*ec.curve, out) != 0) {
      out.resize(start);
      return -1;
    }
    // Wrapping takes in everything from the offset to the end of the output, so the algorithm must
    // be closed before the OCTET STRING is appended, and the outer SEQUENCE comes last.
    Asn1WrapSequence(out, algorithm);
    Asn1SetOctetString(out, inner.data(), inner.size());
    Asn1WrapSequence(out, start);
    volatile std::uint8_t* wipe = inner.data();
    for (std::size_t i = 0; i < inner.size(); ++i) wipe[i] = 0;
    return 0;
  }
  if (key.kind != kKeyRsaPrivate) {
    CryptoSetError(kErrUnsupportedAlgorithm, kModPkcs, kLocP8Encode, 0);
    return -1;
  }
  // An RSA key travels as the RSAPrivateKey it was read or made as, unchanged.
  const Bytes& inner = static_cast<const RsaPrivateKey&>(key).der;
  // The key is written from its stored encoding and is not rebuilt from its numbers, so a record
  // without one cannot be written.
  if (inner.empty()) {
    CryptoSetError(kErrNullPointer, kModPkcs, kLocP8Encode, 0);
    return -1;
  }
  const std::size_t start = out.size();
  Asn1SetInt(out, 0);
  const std::size_t algorithm = out.size();
  CryptoOidWrite(kOidRsaEncryption, out);
  // For RSA the parameters are an explicit NULL, not left out.
  Asn1SetNull(out);
  Asn1WrapSequence(out, algorithm);
  Asn1SetOctetString(out, inner.data(), inner.size());
  Asn1WrapSequence(out, start);
  return 0;
}

KeyPtr KeyDecodePrivate(const std::uint8_t* der, std::size_t length) {
  // RSAPrivateKey's second member is an INTEGER; PrivateKeyInfo's a SEQUENCE.
  const std::uint8_t* end = der + length;
  // The first pointer is taken as the outer SEQUENCE's first member and the second as the one
  // after it. Either may be null on damaged input, which each later test allows for.
  const std::uint8_t* first = Asn1Next(der, end);
  const std::uint8_t* second = first ? Asn1Next(first, end) : nullptr;
  if (second && second < end && *second == kTagSequence) return P8DecodePrivateKey(der, length);
  // ECPrivateKey's second member is an OCTET STRING.
  if (second && second < end && *second == kTagOctetString)
    return EcDecodePrivateKey(der, length, nullptr, nullptr);
  // DSAPrivateKey is six INTEGERs; RSAPrivateKey nine.
  int members = 0;
  // Stops at ten, enough to tell six from any larger count without walking a long input. Every
  // count but six, zero included, goes to the RSA decoder, which then accepts or refuses the
  // input.
  for (const std::uint8_t* m = first; m && m < end && members < 10; m = Asn1Skip(m, end)) ++members;
  if (members == 6) return DSAPrivateKeyFromDER(der, length);
  return RsaDecodePrivateKey(der, length);
}

KeyPtr KeyDecodePublicInfo(const std::uint8_t* der, std::size_t length, std::int32_t* total) {
  const std::uint8_t* end = der + length;
  std::int32_t header = 0, len = 0, size = 0;
  // Cleared before any test, so each failure below leaves 0 for the caller.
  if (total) *total = 0;
  if (!der || length < 2 || *der != kTagSequence || !Asn1Header(der, end, &header, &len, kLocSpki))
    return Fail(kErrBadFormat, kModKey, kLocSpki);
  const std::uint8_t* p = der + header;
  const std::uint8_t* stop = p + len;
  const std::uint8_t *params = nullptr, *paramsEnd = nullptr;
  const std::int32_t algorithm = ReadAlgorithm(p, stop, &size, &params, &paramsEnd);
  if (algorithm < 0) return Fail(kErrBadFormat, kModKey, kLocSpki);
  p += size;
  Bytes bits;
  int unused = 0;
  // The key inside is made of whole bytes, so a BIT STRING with unused bits is refused as badly
  // formed.
  if (Asn1GetBitString(p, stop, &size, &bits, &unused) != 0 || unused != 0)
    return Fail(kErrBadFormat, kModKey, kLocSpki);
  KeyPtr key;
  if (algorithm == kOidEcPublicKey)
    key = EcDecodePublicKey(params, paramsEnd, bits.data(), bits.size());
  else if (algorithm == kOidRsaEncryption)
    key = RsaDecodePublicKey(bits.data(), bits.size());
  else if (algorithm == kOidDsa)
    key = DSADecodePublicKey(params, paramsEnd, bits.data(), bits.size());
  else
    return Fail(kErrUnsupportedAlgorithm, kModKey, kLocSpki);
  // Gives the size of the whole element, so that a caller can step past it when more data follows.
  // For an element starting 30 59, header is 2 and len is 89, which makes 91.
  if (key && total) *total = header + len;
  return key;
}

bool KeyErrorIsUnsupportedAlgorithm(std::uint32_t error) {
  // Packs the reason into the low bits, the module from bit 16 and the location from bit 24:
  // location 0x11 contributes 0x11000000. Shifts bind tighter than the bitwise or, so no brackets
  // are needed.
  const auto word = [](std::uint32_t module, std::uint32_t location) {
    return kErrUnsupportedAlgorithm | module << 16 | location << 24;
  };
  return error == word(kModKey, kLocSpki) || error == word(kModPkcs, kLocP8) ||
         error == word(kModAsn1, kLocCertPublicKey) || EcUnknownCurveError(error);
}

std::uint32_t KeyInfoLocation() { return kLocSpki; }

int KeyEncodePublicInfo(const CryptoKey& key, Bytes& out) {
  if (key.kind == kKeyEcPublic) return EcEncodePublicInfo(static_cast<const EcPublicKey&>(key), out);
  if (key.kind == kKeyDsaPublic)
    return DSAEncodePublicInfo(static_cast<const CryptoDSAPublicKey&>(key), out);
  if (key.kind != kKeyRsaPublic) {
    CryptoSetError(kErrUnsupportedAlgorithm, kModKey, kLocSpki, 0);
    return -1;
  }
  // One offset serves both wraps. The first turns the identifier and NULL into the algorithm
  // SEQUENCE; once the BIT STRING is appended, the second encloses both, because the algorithm is
  // the outermost structure's first member.
  const std::size_t start = out.size();
  CryptoOidWrite(kOidRsaEncryption, out);
  Asn1SetNull(out);
  Asn1WrapSequence(out, start);
  Bytes inner;
  if (RsaEncodePublicKey(static_cast<const RsaPublicKey&>(key), inner) != 0) {
    // Drops the algorithm already appended, so a failed call adds nothing to the output.
    out.resize(start);
    return -1;
  }
  Asn1SetBitString(out, inner.data(), inner.size(), 0);
  Asn1WrapSequence(out, start);
  return 0;
}

}  // namespace DOCDRV

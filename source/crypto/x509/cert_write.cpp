/*
 * Encodes certificates to DER and signs them. CertSignEncode drives the whole job: it fixes the
 * signature algorithm, has CertWriteTBS build the signed part from the name, algorithm, time, key
 * and extension writers, signs those octets and wraps the result. The writers append to a caller's
 * buffer, and a SEQUENCE or SET is made by remembering an offset, appending the contents and then
 * wrapping everything from that offset. The algorithm must be set before the signed part is
 * written, because it is encoded there as well.
 */
#include "crypto/x509/cert_write.h"

#include "crypto/asn1/oid_table.h"
#include "crypto/dsa/dsa_key.h"
#include "crypto/ec/ec_key.h"
#include "crypto/error/crypto_error.h"
#include "crypto/keys/key_info.h"
#include "crypto/sign/signature.h"
#include "crypto/x509/cert_time.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocWrite = 0x20;  // X509CERT:CERTASN1(n)
constexpr std::uint32_t kLocAlgorithmId = 34;
constexpr std::uint32_t kLocPublicKeyInfo = 36;
constexpr std::uint32_t kLocEncodeSize = 39;
constexpr std::uint32_t kLocSigAlgorithmInfo = 114;
constexpr std::uint32_t kLocSetSigAlgorithm = 115;
constexpr std::uint32_t kLocSignData = 116;

int Fail(std::uint32_t reason, std::uint32_t location) {
  CryptoSetError(reason, kModCert, location, 0);
  return -1;
}

// Appends the value alone. When it fails, the attribute's identifier is already in out;
// CertWriteName removes it along with the rest of the name.
int WriteValue(const CertDNEntry& entry, Bytes& out) {
  switch (entry.stringTag) {
    case kTagPrintableString:
      return Asn1SetPrintableString(out, entry.value);
    case kTagIa5String:
      return Asn1SetIA5String(out, entry.value);
    // Values are kept with the string type they were read with (UTF-8
    // octets for a UTF8String), so a name written back encodes as it was
    // read: an issuer name must match its certificate's octet for octet.
    case kTagBmpString: {
      // Read as UTF-8 text: the octets as read go back while the text is
      // theirs; a changed text is encoded anew.
      if (!entry.bmpOctets.empty() && BmpToUtf8(entry.bmpOctets) == entry.value) {
        Asn1SetString(out, kTagBmpString, entry.bmpOctets);
        return 0;
      }
      std::string octets;
      // Text that has no BMPString form makes the whole name fail.
      if (!Utf8ToBmp(entry.value, octets)) return -1;
      Asn1SetString(out, kTagBmpString, octets);
      return 0;
    }
    case kTagUtf8String:
    case kTagT61String:
    case kTagVisibleString:
      Asn1SetString(out, static_cast<std::uint8_t>(entry.stringTag), entry.value);
      return 0;
    default:
      // Any other tag is written as PrintableString, refused unless printable.
      return Asn1SetPrintableString(out, entry.value);
  }
}

}  // namespace

int CertWriteName(const CertDN& name, Bytes& out) {
  const std::size_t start = out.size();
  // The values of one relative name go into one SET.
  for (std::size_t i = 0; i < name.entries.size();) {
    const std::size_t set = out.size();
    // The body runs before sameRdn is looked at, so the flag of the first entry has no effect.
    // Flags false, true, false give two SETs, the first with two attributes and the second with
    // one. A name without entries becomes an empty SEQUENCE.
    do {
      const CertDNEntry& entry = name.entries[i];
      const std::size_t attribute = out.size();
      if (CryptoOidWrite(entry.attributeType, out) != 0 || WriteValue(entry, out) != 0) {
        out.resize(start);
        return -1;
      }
      Asn1WrapSequence(out, attribute);
    } while (++i < name.entries.size() && name.entries[i].sameRdn);
    Asn1WrapSet(out, set);
  }
  Asn1WrapSequence(out, start);
  return 0;
}

// Without a key the parameters are written as for RSA, that is as NULL.
int CertWriteAlgorithmId(std::int32_t algorithm, Bytes& out) {
  return CertWriteAlgorithmId(algorithm, nullptr, out);
}

int CertWriteAlgorithmId(std::int32_t algorithm, const CryptoKey* key, Bytes& out) {
  const std::size_t start = out.size();
  if (CryptoOidWrite(algorithm, out) != 0) return -1;
  int written = 0;
  // The key kind, not the algorithm, selects the parameters: NULL for RSA, the domain parameters
  // for DSA, the curve for EC.
  switch (key ? key->kind : kKeyRsaPublic) {
    case kKeyRsaPublic:
    case kKeyRsaPrivate:
    case kKeyTokenRsaPublic:
    case kKeyTokenRsaPrivate:
      Asn1SetNull(out);
      break;
    case kKeyDsaPublic:
    case kKeyDsaPrivate: {
      const CryptoDSAParams* params =
          key->kind == kKeyDsaPublic ? static_cast<const CryptoDSAPublicKey&>(*key).params.get()
                                     : static_cast<const CryptoDSAPrivateKey&>(*key).params.get();
      written = params ? DSAParamsToDER(*params, out) : Fail(kErrNullPointer, kLocAlgorithmId);
      break;
    }
    case kKeyEcPublic:
    case kKeyEcPrivate: {
      const EcParams* curve = key->kind == kKeyEcPublic
                                  ? static_cast<const EcPublicKey&>(*key).curve.get()
                                  : static_cast<const EcPrivateKey&>(*key).curve.get();
      written = curve ? EcEncodeParams(*curve, out) : Fail(kErrNullPointer, kLocAlgorithmId);
      break;
    }
    default:
      written = Fail(kErrUnsupportedAlgorithm, kLocAlgorithmId);
  }
  // Takes back the identifier and any parameters already appended.
  if (written != 0) {
    out.resize(start);
    return -1;
  }
  Asn1WrapSequence(out, start);
  return 0;
}

// Only public keys in memory are accepted; private and token kinds are refused before anything is
// written.
int CertWritePublicKeyInfo(const CryptoKey& key, Bytes& out) {
  if (key.kind != kKeyRsaPublic && key.kind != kKeyDsaPublic && key.kind != kKeyEcPublic)
    return Fail(kErrUnsupportedAlgorithm, kLocPublicKeyInfo);
  return KeyEncodePublicInfo(key, out);
}

void CertWriteExtensions(const std::vector<CertExtension>& extensions, Bytes& out) {
  const std::size_t start = out.size();
  for (const CertExtension& e : extensions) {
    const Bytes oid = OidTextToContent(e.oid);
    // An extension whose identifier does not convert is left out, and the others are still
    // written.
    if (oid.empty()) continue;
    const std::size_t at = out.size();
    Asn1SetTLV(out, kTagOid, oid.data(), oid.size());
    // critical is DEFAULT FALSE, and DER omits default values, so it is written only when true.
    if (e.critical) Asn1SetBool(out, 1);
    Asn1SetOctetString(out, e.value.data(), e.value.size());
    Asn1WrapSequence(out, at);
  }
  // An Extensions list may not be empty, so nothing at all is written when there is no entry.
  // Callers detect this by the unchanged size: CertWriteExtensionsTagged then leaves out its [3]
  // wrapper too.
  if (out.size() > start) Asn1WrapSequence(out, start);
}

void CertWriteExtensionsTagged(const Cert& cert, Bytes& out) {
  const std::size_t start = out.size();
  CertWriteExtensions(cert.extensions, out);
  if (out.size() > start) Asn1WrapContext(out, start, 3);
}

// Appends the signed part of a certificate. The fields must be written in this order, as the
// format fixes it, and each failure path that has already appended something cuts out back to
// start.
int CertWriteTBS(const Cert& cert, Bytes& out) {
  const std::size_t start = out.size();
  // version is DEFAULT v1, and DER never encodes a DEFAULT value: the [0]
  // element is written only for v2 and v3.
  if (cert.version != 0) {
    Asn1SetInt(out, static_cast<std::uint32_t>(cert.version));
    Asn1WrapContext(out, start, 0);
  }
  // A serial kept as DER goes back octet for octet, which also preserves numbers too long for the
  // integer field; it must be a complete INTEGER element, of which only the tag is checked here.
  // The integer field is used when there is no DER.
  if (cert.serialDer.empty()) {
    Asn1SetInt(out, static_cast<std::uint32_t>(cert.serial));
  } else if (cert.serialDer[0] != kTagInteger) {
    out.resize(start);
    return Fail(kErrBadFormat, kLocWrite + 2);
  } else {
    out.insert(out.end(), cert.serialDer.begin(), cert.serialDer.end());
  }
  if (CertWriteAlgorithmId(cert.sigAlgorithm, out) != 0 || CertWriteName(cert.issuer, out) != 0) {
    out.resize(start);
    return -1;
  }
  // Both times are appended first and then wrapped together as the Validity SEQUENCE.
  const std::size_t validity = out.size();
  if (CertWriteTime(cert.notBefore, out) != 0 || CertWriteTime(cert.notAfter, out) != 0) {
    out.resize(start);
    return -1;
  }
  Asn1WrapSequence(out, validity);
  if (CertWriteName(cert.subject, out) != 0) {
    out.resize(start);
    return -1;
  }
  if (!cert.publicKey) {
    out.resize(start);
    return Fail(kErrBadParameter, kLocWrite + 3);
  }
  if (CertWritePublicKeyInfo(*cert.publicKey, out) != 0) {
    out.resize(start);
    return -1;
  }
  // A v1 certificate (version 0) is written without its extensions, even if the record holds some.
  if (cert.version != 0) CertWriteExtensionsTagged(cert, out);
  Asn1WrapSequence(out, start);
  return 0;
}

// Returns the kind of private key the algorithm needs and, when digest is not null, stores the
// digest it uses. An algorithm outside the table gives -1 and leaves digest as it was.
std::int32_t SigAlgorithmInfo(std::int32_t algorithm, std::int32_t* digest) {
  static const struct {
    std::int32_t algorithm, keyKind, digest;
  } kTable[] = {
      {kOidMd2WithRsaOiw, kKeyRsaPrivate, kOidMd2},   {kOidMd2WithRsa, kKeyRsaPrivate, kOidMd2},
      {kOidMd5WithRsaOiw, kKeyRsaPrivate, kOidMd5},   {kOidMd5WithRsa, kKeyRsaPrivate, kOidMd5},
      {kOidSha1WithRsaOiw, kKeyRsaPrivate, kOidSha1}, {kOidSha1WithRsa, kKeyRsaPrivate, kOidSha1},
      {kOidDsaWithSha1, kKeyDsaPrivate, kOidSha1},    {kOidEcdsaWithSha1, kKeyEcPrivate, kOidSha1},
  };
  for (const auto& row : kTable)
    if (row.algorithm == algorithm) {
      if (digest) *digest = row.digest;
      return row.keyKind;
    }
  return Fail(kErrUnsupportedAlgorithm, kLocSigAlgorithmInfo);
}

int CertSetSigAlgorithm(Cert& cert, const CryptoKey& privateKey, std::int32_t signatureAlgorithm) {
  // An RSA private key, in memory or on a token (the kinds above the EC ones).
  if (privateKey.kind != kKeyRsaPrivate && privateKey.kind <= kKeyEcPrivate)
    return Fail(kErrUnmatched, kLocSetSigAlgorithm);
  // SHA-256 rather than MD5: MD5 collisions can be made at will, so an MD5
  // signature over a certificate could be carried over to a forged one.
  cert.sigAlgorithm = signatureAlgorithm ? signatureAlgorithm : kOidSha256WithRsa;
  return 0;
}

int CertSignData(const Bytes& tbs, const CryptoKey& privateKey, std::int32_t algorithm,
                 Bytes* signature) {
  // Stricter than CertSetSigAlgorithm, which lets every kind above the EC ones pass: here the key
  // must be one of the two RSA private kinds.
  if (privateKey.kind != kKeyRsaPrivate && privateKey.kind != kKeyTokenRsaPrivate)
    return Fail(kErrUnsupportedAlgorithm, kLocSignData);
  return SigSignData(privateKey, tbs.data(), tbs.size(), signature, algorithm);
}

// Estimates the encoded size by adding fixed allowances for headers to the lengths of the variable
// parts. With one 10-octet value in each name, an RSA key of size 128, no extensions and no
// signature yet, it gives 2 x 30 + 232 + 280 = 572.
std::int32_t CertEncodeSize(const Cert* cert) {
  if (!cert) return Fail(kErrNullPointer, kLocEncodeSize);
  // Summed in 64 bits so that a total beyond INT32_MAX can be seen and refused at the end instead
  // of wrapping.
  std::int64_t size = 0;
  for (const CertDN* name : {&cert->issuer, &cert->subject})
    for (const CertDNEntry& e : name->entries) size += static_cast<std::int64_t>(e.value.size()) + 20;
  const CryptoKey* key = cert->publicKey.get();
  if (!key) return Fail(kErrNullPointer, kLocEncodeSize);
  switch (key->kind) {
    case kKeyDsaPublic:
    case kKeyEcPublic: {
      Bytes info;
      if (KeyEncodePublicInfo(*key, info) != 0) return -1;
      size += static_cast<std::int64_t>(info.size()) + 72;
      break;
    }
    case kKeyRsaPublic:
      size += key->size + 104;
      break;
    default:
      return Fail(kErrUnsupportedAlgorithm, kLocEncodeSize);
  }
  for (const CertExtension& e : cert->extensions)
    size += static_cast<std::int64_t>(e.value.size()) + (e.critical ? 20 : 16);
  size += cert->signature.empty() ? 280 : static_cast<std::int64_t>(cert->signature.size()) + 24;
  return size > INT32_MAX ? Fail(kErrOverflow, kLocEncodeSize) : static_cast<std::int32_t>(size);
}

// Signs and encodes in one go. Until the signature exists nothing is appended to out, but
// cert.sigAlgorithm may already have changed when a later step fails.
int CertSignEncode(Cert& cert, const CryptoKey& privateKey, Bytes& out,
                   std::int32_t signatureAlgorithm) {
  if (CertSetSigAlgorithm(cert, privateKey, signatureAlgorithm) != 0) return -1;
  Bytes tbs;
  if (CertWriteTBS(cert, tbs) != 0) return -1;
  Bytes signature;
  if (CertSignData(tbs, privateKey, cert.sigAlgorithm, &signature) != 0) return -1;
  const std::size_t start = out.size();
  out.insert(out.end(), tbs.begin(), tbs.end());
  // The algorithm outside the signed part must equal the one inside; both are written from
  // cert.sigAlgorithm.
  CertWriteAlgorithmId(cert.sigAlgorithm, out);
  Asn1SetBitString(out, signature.data(), signature.size(), 0);
  Asn1WrapSequence(out, start);
  cert.tbs = tbs;
  cert.signature = signature;
  // Copied from start, because out may hold earlier data that is not part of this certificate.
  cert.der.assign(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
  return 0;
}

}  // namespace DOCDRV

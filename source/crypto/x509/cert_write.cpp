#include "crypto/x509/cert_write.h"

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto/keys/key_info.h"
#include "crypto/sign/signature.h"
#include "crypto/x509/cert_time.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocWrite = 0x20;  // X509CERT:CERTASN1(n)

int Fail(std::uint32_t reason, std::uint32_t location) {
  CryptoSetError(reason, kModCert, location, 0);
  return -1;
}

int WriteValue(const CertDNEntry& entry, Bytes& out) {
  switch (entry.stringTag) {
    case kTagPrintableString:
      return Asn1SetPrintableString(out, entry.value);
    case kTagIa5String:
      return Asn1SetIA5String(out, entry.value);
    case kTagUtf8String:
    case kTagT61String:
    case kTagBmpString:
    case kTagVisibleString:
      Asn1SetString(out, static_cast<std::uint8_t>(entry.stringTag), entry.value);
      return 0;
    default:
      return Fail(kErrBadParameter, kLocWrite + 1);
  }
}

}  // namespace

int CertWriteName(const CertDN& name, Bytes& out) {
  const std::size_t start = out.size();
  // The values of one relative name go into one SET.
  for (std::size_t i = 0; i < name.entries.size();) {
    const std::size_t set = out.size();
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

int CertWriteAlgorithmId(std::int32_t algorithm, Bytes& out) {
  const std::size_t start = out.size();
  if (CryptoOidWrite(algorithm, out) != 0) return -1;
  Asn1SetNull(out);
  Asn1WrapSequence(out, start);
  return 0;
}

void CertWriteExtensions(const std::vector<CertExtension>& extensions, Bytes& out) {
  const std::size_t start = out.size();
  for (const CertExtension& e : extensions) {
    const Bytes oid = OidTextToContent(e.oid);
    if (oid.empty()) continue;
    const std::size_t at = out.size();
    Asn1SetTLV(out, kTagOid, oid.data(), oid.size());
    if (e.critical) Asn1SetBool(out, 1);
    Asn1SetOctetString(out, e.value.data(), e.value.size());
    Asn1WrapSequence(out, at);
  }
  if (out.size() > start) Asn1WrapSequence(out, start);
}

int CertWriteTBS(const Cert& cert, Bytes& out) {
  const std::size_t start = out.size();
  // version is DEFAULT v1: written only for v2 and v3.
  if (cert.version != 0) {
    Asn1SetInt(out, static_cast<std::uint32_t>(cert.version));
    Asn1WrapContext(out, start, 0);
  }
  if (cert.serialDer.empty() || cert.serialDer[0] != kTagInteger) {
    out.resize(start);
    return Fail(kErrBadFormat, kLocWrite + 2);
  }
  out.insert(out.end(), cert.serialDer.begin(), cert.serialDer.end());
  if (CertWriteAlgorithmId(cert.sigAlgorithm, out) != 0 || CertWriteName(cert.issuer, out) != 0) {
    out.resize(start);
    return -1;
  }
  const std::size_t validity = out.size();
  if (CertWriteTime(cert.notBefore, out) != 0 || CertWriteTime(cert.notAfter, out) != 0) {
    out.resize(start);
    return -1;
  }
  Asn1WrapSequence(out, validity);
  if (CertWriteName(cert.subject, out) != 0 || !cert.publicKey ||
      KeyEncodePublicInfo(*cert.publicKey, out) != 0) {
    out.resize(start);
    return Fail(kErrBadParameter, kLocWrite + 3);
  }
  if (cert.version != 0 && !cert.extensions.empty()) {
    const std::size_t ext = out.size();
    CertWriteExtensions(cert.extensions, out);
    if (out.size() > ext) Asn1WrapContext(out, ext, 3);
  }
  Asn1WrapSequence(out, start);
  return 0;
}

int CertSignEncode(Cert& cert, const CryptoKey& privateKey, Bytes& out,
                   std::int32_t signatureAlgorithm) {
  if (privateKey.kind != kKeyRsaPrivate) return Fail(kErrUnmatched, kLocWrite + 4);
  cert.sigAlgorithm = signatureAlgorithm ? signatureAlgorithm : kOidSha256WithRsa;
  Bytes tbs;
  if (CertWriteTBS(cert, tbs) != 0) return -1;
  Bytes signature;
  if (SigSignData(privateKey, tbs.data(), tbs.size(), &signature, cert.sigAlgorithm) != 0)
    return -1;
  const std::size_t start = out.size();
  out.insert(out.end(), tbs.begin(), tbs.end());
  CertWriteAlgorithmId(cert.sigAlgorithm, out);
  Asn1SetBitString(out, signature.data(), signature.size(), 0);
  Asn1WrapSequence(out, start);
  cert.tbs = tbs;
  cert.signature = signature;
  cert.der.assign(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
  return 0;
}

}  // namespace DOCDRV

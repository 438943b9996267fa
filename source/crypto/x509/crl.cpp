#include "crypto/x509/crl.h"

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto/sign/signature.h"
#include "crypto/x509/cert_time.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocDecode = 0x32;      // ASN1:ASN1CRL(2)
constexpr std::uint32_t kLocExtensions = 0x30;  // ASN1:ASN1CRL(0)
constexpr std::size_t kMaxRevoked = 1000000;

std::unique_ptr<Crl> Fail(std::uint32_t reason, std::uint32_t location = kLocDecode) {
  CryptoSetError(reason, kModAsn1, location, 0);
  return nullptr;
}

// Broken-down UTC time to seconds, independent of the local time zone.
bool SameTime(const std::tm& a, const std::tm& b) { return TimeUtcSeconds(a) == TimeUtcSeconds(b); }

std::int32_t ReadAlgorithm(const std::uint8_t*& p, const std::uint8_t* end) {
  const std::uint8_t* q = p;
  const std::uint8_t* e = end;
  const std::uint8_t* next = Asn1Skip(p, end);
  if (!next || !Asn1Enter(q, e, kTagSequence)) return -1;
  p = next;
  return CryptoOidRead(q, e);
}

}  // namespace

std::unique_ptr<Crl> CrlDecode(const std::uint8_t* der, std::size_t length) {
  const std::uint8_t* p = der;
  const std::uint8_t* end = der ? der + length : nullptr;
  std::int32_t size = 0;
  if (!der || !Asn1Enter(p, end, kTagSequence)) return Fail(kErrBadFormat);
  auto crl = std::make_unique<Crl>();
  const std::uint8_t* outerEnd = Asn1Skip(der, der + length);
  crl->der.assign(der, outerEnd);
  const std::uint8_t* tbsEnd = Asn1Skip(p, end);
  const std::uint8_t* t = p;
  const std::uint8_t* te = end;
  if (!tbsEnd || !Asn1Enter(t, te, kTagSequence)) return Fail(kErrBadFormat);
  crl->tbs.assign(p, tbsEnd);
  if (t < te && *t == kTagInteger) {
    crl->version = static_cast<std::int32_t>(Asn1GetInt(t, te, &size));
    if (!size || crl->version > 1) return Fail(kErrUnsupportedVersion);
    t += size;
  }
  crl->sigAlgorithm = ReadAlgorithm(t, te);
  if (crl->sigAlgorithm < 0) return Fail(kErrBadFormat);
  if (DNDecode(t, te, crl->issuer, &size) != 0) return Fail(kErrBadFormat);
  crl->issuerText = DNToText(crl->issuer);
  t += size;
  if (!CertReadTime(t, te, &crl->thisUpdateKind, &crl->thisUpdate, &size)) return Fail(kErrBadFormat);
  t += size;
  if (t < te && (*t == kTagUtcTime || *t == kTagGeneralizedTime)) {
    if (!CertReadTime(t, te, &crl->nextUpdateKind, &crl->nextUpdate, &size))
      return Fail(kErrBadFormat);
    t += size;
  }
  if (t < te && *t == kTagSequence) {
    const std::uint8_t* list = t;
    const std::uint8_t* listEnd = te;
    t = Asn1Skip(t, te);
    if (!t || !Asn1Enter(list, listEnd, kTagSequence)) return Fail(kErrBadFormat);
    while (list < listEnd) {
      const std::uint8_t* entry = list;
      const std::uint8_t* entryEnd = listEnd;
      list = Asn1Skip(list, listEnd);
      if (!list || crl->revoked.size() >= kMaxRevoked || !Asn1Enter(entry, entryEnd, kTagSequence) ||
          entry >= entryEnd || *entry != kTagInteger)
        return Fail(kErrBadFormat);
      CrlRevoked revoked;
      const std::uint8_t* serialEnd = Asn1Skip(entry, entryEnd);
      if (!serialEnd) return Fail(kErrBadFormat);
      revoked.serialDer.assign(entry, serialEnd);
      if (!CertReadTime(serialEnd, entryEnd, &revoked.revocationDateKind, &revoked.revocationDate,
                        &size))
        return Fail(kErrBadFormat);
      const std::uint8_t* ext = serialEnd + size;
      if (ext < entryEnd && !CertReadExtensions(ext, entryEnd, revoked.extensions))
        return Fail(kErrBadFormat);
      crl->revoked.push_back(std::move(revoked));
    }
  }
  if (t < te && *t == 0xA0) {
    // Extensions came with the second version of the list format; a list
    // without the version saying so is not one that may carry them.
    if (crl->version != 1) return Fail(kErrBadVersion, kLocExtensions);
    const std::uint8_t* x = t;
    const std::uint8_t* xe = te;
    if (!Asn1Enter(x, xe, 0xA0) || !CertReadExtensions(x, xe, crl->extensions))
      return Fail(kErrBadFormat);
  }
  p = tbsEnd;
  const std::int32_t outer = ReadAlgorithm(p, end);
  // The outer algorithm must be the signed one: the outer field is not
  // covered by the signature, so a list whose two fields differ has been
  // altered or is malformed, and verifying it with either would trust an
  // unsigned choice (RFC 5280 requires the two to be equal).
  if (outer != crl->sigAlgorithm) return Fail(outer < 0 ? kErrBadFormat : kErrUnmatched);
  int unused = 0;
  if (Asn1GetBitString(p, end, &size, &crl->signature, &unused) != 0 || unused != 0)
    return Fail(kErrBadFormat);
  return crl;
}

int CrlCompare(const Crl& a, const Crl& b) {
  if (a.version != b.version || DNCompare(a.issuer, b.issuer) != 0 ||
      !SameTime(a.thisUpdate, b.thisUpdate) || !SameTime(a.nextUpdate, b.nextUpdate) ||
      a.revoked.size() != b.revoked.size() || a.extensions.size() != b.extensions.size())
    return -1;
  for (std::size_t i = 0; i < a.revoked.size(); ++i)
    if (a.revoked[i].serialDer != b.revoked[i].serialDer ||
        !SameTime(a.revoked[i].revocationDate, b.revoked[i].revocationDate))
      return -1;
  for (std::size_t i = 0; i < a.extensions.size(); ++i)
    if (a.extensions[i].kind != b.extensions[i].kind ||
        a.extensions[i].critical != b.extensions[i].critical)
      return -1;
  return 0;
}

int CrlCheckTimes(const Crl& crl, std::time_t now) {
  if (TimeUtcSeconds(crl.thisUpdate) > now) return kCrlNotYetValid;
  // A list without nextUpdate keeps its zeroed time and counts as expired:
  // nothing says how long it stays current, so it cannot vouch for a
  // certificate now (RFC 5280 requires issuers to write nextUpdate).
  if (TimeUtcSeconds(crl.nextUpdate) < now) return kCrlExpired;
  return kCrlOk;
}

int CrlCheckIssuer(const Cert& issuer, const Crl& crl) {
  if (DNCompare(issuer.subject, crl.issuer) != 0) return kCrlIssuerMismatch;
  if (!issuer.publicKey) return kCrlVerifyFailed;
  const int result = SigVerifyData(*issuer.publicKey, crl.tbs.data(), crl.tbs.size(),
                                   crl.signature.data(), crl.signature.size(), crl.sigAlgorithm);
  if (result == 0) return kCrlOk;
  return result > 0 ? kCrlBadSignature : kCrlVerifyFailed;
}

int CrlVerifyInList(const std::vector<const Cert*>& certificates, const Crl& crl, std::time_t now) {
  for (const Cert* cert : certificates) {
    if (!cert || DNCompare(cert->subject, crl.issuer) != 0) continue;
    const int status = CrlCheckIssuer(*cert, crl);
    return status != kCrlOk ? status : CrlCheckTimes(crl, now);
  }
  return kCrlNoIssuer;
}

bool CrlRevokes(const Crl& crl, const Cert& cert) {
  if (DNCompare(cert.issuer, crl.issuer) != 0) return false;
  for (const CrlRevoked& r : crl.revoked)
    if (r.serialDer == cert.serialDer) return true;
  return false;
}

}  // namespace DOCDRV

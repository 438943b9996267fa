/*
 * Decides whether a certificate chains up to the given CAs and is not revoked. CertVerifyChain
 * starts a recursion that finds a certificate's issuer, verifies that issuer one level up, and
 * then checks the revocation list, signature, validity period and revocation of the certificate
 * itself. The first failure ends the walk and is returned with the depth at which it arose.
 * CrlVerifyInList uses the same walk to check the issuer of a revocation list before the list.
 */
#include "crypto/x509/cert_verify.h"

#include <cstdio>

namespace DOCDRV {

namespace {

std::time_t UtcSeconds(const std::tm& t) {
  std::tm copy = t;
  return timegm(&copy);
}

// Reasons have a zero low byte, which leaves room for the depth: an expired issuer gives 0x0500 |
// 1 = 0x0501.
std::uint16_t WithDepth(std::uint16_t reason, int depth) {
  return static_cast<std::uint16_t>(reason | static_cast<std::uint16_t>(depth & 0xFF));
}

const Crl* FindCrl(const std::vector<const Crl*>& crls, const std::string& issuerText) {
  for (const Crl* crl : crls)
    if (crl && crl->issuerText == issuerText) return crl;
  return nullptr;
}

// Verifies cert at one level and, through recursion, its issuers above it. Upper levels are
// finished first, so when several levels are bad the code reports the topmost failure, unless a
// missing issuer, an unusable CA or a missing list stops the walk lower down.
std::uint16_t VerifyAt(const std::vector<const Cert*>& cas, const std::vector<const Crl*>& crls,
                       const Cert* cert, int depth, int maxDepth, std::uint32_t flags, std::time_t now) {
  // With maxDepth 0 only the certificate itself is checked: the call for its issuer, at depth 1,
  // ends here.
  if (depth > maxDepth) return 0;
  // The caller wants this level checked but the recursion bound is reached:
  // answering 0 would report the unchecked rest of the chain as verified.
  if (depth > kVerifyMaxDepth) return WithDepth(kVerifySystemError, depth);
  if (!cert) return WithDepth(kVerifyNoCert, depth);
  const bool selfSigned = CertIsSelfIssued(*cert) == 1;
  if (selfSigned && depth == 0 && (flags & kVerifyAcceptSelfSigned) == 0) return WithDepth(kVerifySelfSigned, 0);
  for (const Cert* ca : cas) {
    // The first CA accepted as the issuer settles the result, since each path below returns; later
    // entries are not tried.
    if (!ca || CertIssuedBy(*ca, *cert) != 1) continue;
    if (CertIsCA(*ca) < 0) return WithDepth(kVerifyCANotUsable, depth);
    std::uint32_t levelFlags = flags;
    const Crl* crl = nullptr;
    // A self-issued certificate ends the chain: there is no level above to verify, and no list is
    // looked up for it.
    if (selfSigned) {
      levelFlags |= kVerifyWithoutCrls;
    } else {
      crl = FindCrl(crls, cert->issuerText);
      if (!crl && (flags & (kVerifyWithoutCrls | kVerifyMissingCrlIsOk)) == 0) return WithDepth(kVerifyNoCrl, depth);
      // The issuer first: a revocation list is only as good as its signer.
      const std::uint16_t upper = VerifyAt(cas, crls, ca, depth + 1, maxDepth, flags, now);
      if (upper != 0) return upper;
      // The flag skips the list's times along with its signature, as both are checked in this
      // branch.
      if (crl && (flags & kVerifySkipCrlSignature) == 0) {
        const int signedBy = CrlCheckIssuer(*ca, *crl);
        if (signedBy == kCrlIssuerMismatch) return WithDepth(kVerifyCANotUsable, depth);
        if (signedBy != kCrlOk) return WithDepth(kVerifyCrlSignature, depth);
        const int times = CrlCheckTimes(*crl, now);
        if (times == kCrlNotYetValid) return WithDepth(kVerifyCrlNotYetValid, depth);
        if (times == kCrlExpired) return WithDepth(kVerifyCrlExpired, depth);
      }
    }
    // The signature comes before the dates, so a certificate failing both reports the signature.
    std::uint16_t code = CertCheckSignature(*ca, *cert);
    if (code == 0) code = CertCheckValidity(*cert, now);
    if (code != 0) return WithDepth(code, depth);
    // crl can be null here for a self-signed certificate, or when a flag allowed the list to be
    // missing. With kVerifyRevocationLeafOnly just depth 0 goes on to the lookup.
    if (selfSigned || (levelFlags & kVerifyWithoutCrls) || !crl || (depth > 0 && (flags & kVerifyRevocationLeafOnly)))
      return 0;
    code = CertCheckRevoked(*crl, *cert);
    return code ? WithDepth(code, depth) : 0;
  }
  return WithDepth(kVerifyUnknownCA, depth);
}

}  // namespace

std::uint16_t CertVerifyChain(const std::vector<const Cert*>& cas, const std::vector<const Crl*>& crls,
                              const Cert* cert, int maxDepth, std::uint32_t flags, std::time_t now) {
  if (flags & kVerifyNothing) return 0;
  return VerifyAt(cas, crls, cert, 0, maxDepth, flags, now);
}

int CrlVerifyInList(const std::vector<const Cert*>& certificates, const std::vector<const Crl*>& crls,
                    const Crl& crl, int maxDepth, std::uint32_t flags, std::time_t now) {
  for (const Cert* issuer : certificates) {
    if (!issuer || DNCompare(issuer->subject, crl.issuer) != 0) continue;
    // The issuer stands at depth 0 of its own chain, so a self-signed one is refused unless flags
    // contain kVerifyAcceptSelfSigned.
    const std::uint16_t chain = CertVerifyChain(certificates, crls, issuer, maxDepth, flags, now);
    if (chain != 0) return chain;
    const int signedBy = CrlCheckIssuer(*issuer, crl);
    return signedBy != kCrlOk ? signedBy : CrlCheckTimes(crl, now);
  }
  return kCrlNoIssuer;
}

std::uint16_t CertCheckSignature(const Cert& ca, const Cert& cert) {
  // A certificate checked against itself skips the name comparison; in other cases the names must
  // match before the key is tried.
  if (&ca != &cert && DNCompare(ca.subject, cert.issuer) != 0) return kVerifyCANotUsable;
  if (!ca.publicKey) return kVerifySystemError;
  const int result = CertVerifySignature(cert, *ca.publicKey);
  if (result == 0) return 0;
  return result > 0 ? kVerifyCertSignature : kVerifySystemError;
}

std::uint16_t CertCheckValidity(const Cert& cert, std::time_t now) {
  // Both ends are inclusive: a certificate is still valid at the very second of notAfter.
  if (now < UtcSeconds(cert.notBefore)) return kVerifyCertNotYetValid;
  if (now > UtcSeconds(cert.notAfter)) return kVerifyCertExpired;
  return 0;
}

std::uint16_t CertCheckRevoked(const Crl& crl, const Cert& cert) {
  if (DNCompare(crl.issuer, cert.issuer) != 0) return kVerifyNoCrl;
  return CrlRevokes(crl, cert) ? kVerifyRevoked : 0;
}

std::string CertVerifyText(std::uint16_t code) {
  if (code < 0x0100) return "CERT Verify OK";
  const char* format = "CERT Verify (Unknown error) : %d";
  // The high byte selects the message and the low byte is printed as the depth: 0x0A01 gives "CERT
  // Verify Failed (certificate revoked) : 1".
  switch (code & 0xFF00) {
    case kVerifyNoCert: format = "CERT Verify Failed (?) : %d"; break;
    case kVerifyCertSignature: format = "CERT Verify Failed (signature error) : %d"; break;
    case kVerifyCrlSignature: format = "CRL Verify Failed (signature error) : %d"; break;
    case kVerifyCertNotYetValid:
    case kVerifyCertExpired: format = "CERT Verify Failed (certificate expired) : %d"; break;
    case kVerifyCrlNotYetValid:
    case kVerifyCrlExpired: format = "CRL Verify Failed (CRL expired) : %d"; break;
    case kVerifyRevoked: format = "CERT Verify Failed (certificate revoked) : %d"; break;
    case kVerifySelfSigned: format = "CERT Verify Failed (certificate self signed) : %d"; break;
    case kVerifySystemError: format = "Cannot continue verification process : system error : %d"; break;
    case kVerifyCANotUsable: format = "CERT Verify Failed (CA cert not found) : %d"; break;
    case kVerifyNoCrl: format = "CERT Verify Failed (CRL not found) : %d"; break;
    case kVerifyUnknownCA: format = "CERT Verify Failed (unknown CA) : %d"; break;
    case kVerifyUnknownAlgorithm: format = "CERT Verify Failed (unknown signature algorithm) : %d"; break;
    default: break;
  }
  char text[96];
  std::snprintf(text, sizeof(text), format, code & 0xFF);
  return text;
}

}  // namespace DOCDRV

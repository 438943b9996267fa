#pragma once
// Certificate revocation lists (RFC 5280 section 5): decoded into fixed
// fields, copied, compared, and checked for their validity times and for
// their issuer's signature.

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "crypto/asn1/der.h"
#include "crypto/x509/cert.h"

namespace DOCDRV {

struct CrlRevoked {
  Bytes serialDer;  // the whole serial INTEGER element
  std::int32_t revocationDateKind = 0;
  std::tm revocationDate{};
  std::vector<CertExtension> extensions;
};

struct Crl {
  std::int32_t version = 0;  // 0 for v1, 1 for v2
  std::int32_t sigAlgorithm = 0;
  std::string issuerText;
  CertDN issuer;
  std::int32_t thisUpdateKind = 0, nextUpdateKind = 0;  // 0 when nextUpdate is absent
  std::tm thisUpdate{}, nextUpdate{};  // nextUpdate all zero when absent
  std::vector<CrlRevoked> revoked;
  std::vector<CertExtension> extensions;
  Bytes signature;
  Bytes tbs;  // the signed part, as encoded
  Bytes der;  // the whole list
};

// Status words of the checks.
enum CrlStatus : int {
  kCrlOk = 0,
  kCrlBadSignature = 0x0300,
  kCrlNotYetValid = 0x0600,
  kCrlExpired = 0x0700,
  kCrlVerifyFailed = 0x0D00,
  kCrlIssuerMismatch = 0x1000,
  kCrlNoIssuer = 0x1200,
};

// Null with the error word set (module 83) when the list is malformed.
std::unique_ptr<Crl> CrlDecode(const std::uint8_t* der, std::size_t length);
// 0 when version, issuer, update times (whatever their encoding), revoked
// entries (serial and date) and extensions (kind and criticality) agree; -1
// otherwise.
int CrlCompare(const Crl& a, const Crl& b);
// kCrlNotYetValid, kCrlExpired or kCrlOk against now (UTC); a list without
// nextUpdate has expired.
int CrlCheckTimes(const Crl& crl, std::time_t now);
// kCrlIssuerMismatch, kCrlBadSignature, kCrlVerifyFailed or kCrlOk.
int CrlCheckIssuer(const Cert& issuer, const Crl& crl);
// Checks the list against the first certificate that issued it (its
// subject is the list's issuer), then its times; kCrlNoIssuer when none did.
int CrlVerifyInList(const std::vector<const Cert*>& certificates, const Crl& crl, std::time_t now);
// True when a certificate issued by the list's issuer is revoked by it.
bool CrlRevokes(const Crl& crl, const Cert& cert);

}  // namespace DOCDRV

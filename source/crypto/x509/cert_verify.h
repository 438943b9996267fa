#pragma once
// Certificate chain verification: a certificate checked against a list of
// CA certificates and a list of revocation lists, up the chain. The result
// is a 16-bit code: the reason in the high byte, the depth in the chain at
// which it arose in the low byte (0 the certificate itself, 1 its issuer),
// 0 when the chain verifies.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "crypto/x509/cert.h"
#include "crypto/x509/crl.h"

namespace DOCDRV {

enum CertVerifyReason : std::uint16_t {
  kVerifyNoCert = 0x0100,
  kVerifyCertSignature = 0x0200,
  kVerifyCrlSignature = 0x0300,
  kVerifyCertNotYetValid = 0x0400,
  kVerifyCertExpired = 0x0500,
  kVerifyCrlNotYetValid = 0x0600,
  kVerifyCrlExpired = 0x0700,
  kVerifyRevoked = 0x0A00,
  kVerifySelfSigned = 0x0B00,
  kVerifySystemError = 0x0D00,
  kVerifyCANotUsable = 0x1000,
  kVerifyNoCrl = 0x1100,
  kVerifyUnknownCA = 0x1200,
  kVerifyUnknownAlgorithm = 0x1300,
};

enum CertVerifyFlags : std::uint32_t {
  kVerifySkipCrlSignature = 0x01,  // revocation lists are used unchecked
  kVerifyAcceptSelfSigned = 0x02,  // a self-signed certificate at depth 0
  kVerifyWithoutCrls = 0x04,       // no revocation checks at all
  kVerifyMissingCrlIsOk = 0x08,
  kVerifyRevocationLeafOnly = 0x10,
  kVerifyNothing = 0x80,
};

// Chains are followed at most this many levels up. A chain that would go
// further within the caller's maximum (a loop of CAs issuing each other, or
// an absurdly long chain) fails there with kVerifySystemError: what is left
// unchecked must not count as verified.
constexpr int kVerifyMaxDepth = 16;

// Verifies cert against the CAs and revocation lists at time now; maxDepth
// bounds the levels checked: a level above it is not checked and counts as
// verified, since the caller asked for no more.
std::uint16_t CertVerifyChain(const std::vector<const Cert*>& cas, const std::vector<const Crl*>& crls,
                              const Cert* cert, int maxDepth, std::uint32_t flags, std::time_t now);
// A revocation list checked together with its issuer: the first of the
// certificates whose subject is the list's issuer has its own chain
// verified against the certificates and lists (CertVerifyChain with depth
// and flags, whose non-zero code is returned), then the list's signature
// (CrlCheckIssuer) and times (CrlCheckTimes). kCrlNoIssuer when no
// certificate issued the list.
int CrlVerifyInList(const std::vector<const Cert*>& certificates, const std::vector<const Crl*>& crls,
                    const Crl& crl, int maxDepth, std::uint32_t flags, std::time_t now);
// kVerifyCANotUsable when ca is not cert itself and its subject is not
// cert's issuer; kVerifyCertSignature, kVerifySystemError or 0.
std::uint16_t CertCheckSignature(const Cert& ca, const Cert& cert);
// kVerifyCertNotYetValid, kVerifyCertExpired or 0, in UTC.
std::uint16_t CertCheckValidity(const Cert& cert, std::time_t now);
// kVerifyNoCrl when the list is not from cert's issuer, kVerifyRevoked or 0.
std::uint16_t CertCheckRevoked(const Crl& crl, const Cert& cert);
// "CERT Verify Failed (certificate revoked) : 1" style text of a code.
std::string CertVerifyText(std::uint16_t code);

}  // namespace DOCDRV

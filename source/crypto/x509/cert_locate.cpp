/*
 * Walks a certificate's stored DER to hand out pointers to single elements, and derives key
 * identifiers and display names from decoded keys and names. The three element finders share one
 * walker and differ in how many fields they pass over and which tag they expect. Their results
 * point into the certificate's own buffer, so they hold only while that buffer stays unchanged.
 * The naming functions work on the decoded subject instead and return bytes of their own.
 */
#include "crypto/x509/cert_locate.h"

#include "crypto/asn1/oid_table.h"
#include "crypto/asn1/string_kinds.h"
#include "crypto/drv_sha.h"
#include "crypto/ec/ec_key.h"
#include "crypto/error/crypto_error.h"
#include "crypto/rsa/rsa_key.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocSerial = 48, kLocIssuer = 49, kLocSubject = 50;
constexpr std::size_t kFriendlyUnits = 31;

// The locators serve the token code, whose module their failures name.
std::nullptr_t FailNull(std::uint32_t reason, std::uint32_t location) {
  CryptoSetError(reason, kModPkcs11, location, 0);
  return nullptr;
}

// The TBSCertificate element that follows `skip` elements after the serial
// (0: the serial itself), inside the certificate's DER.
const std::uint8_t* TbsElement(const Cert& cert, int skip, std::uint8_t tag, std::uint32_t reason,
                               std::uint32_t location, std::size_t* size) {
  // Both p and end narrow with each Asn1Enter, first to the Certificate's content and then to the
  // TBSCertificate's, so later skips cannot run into the signature fields.
  const std::uint8_t* p = cert.der.data();
  const std::uint8_t* end = p + cert.der.size();
  if (cert.der.empty() || !Asn1Enter(p, end, kTagSequence) || !Asn1Enter(p, end, kTagSequence))
    return FailNull(kErrNotAsn1, location);
  // The version is an optional [0] element, absent in v1 certificates; passing it here makes the
  // skip counts the same for all versions.
  if (p < end && *p == 0xA0) p = Asn1Skip(p, end);
  // Counting from the serial: 0 serial, 1 signature algorithm, 2 issuer, 3 validity, 4 subject. A
  // failed skip leaves p null, which ends the loop and is caught below.
  for (int i = 0; p && i < skip; ++i) p = Asn1Skip(p, end);
  const std::uint8_t* next = p ? Asn1Skip(p, end) : nullptr;
  if (!next || *p != tag) return FailNull(reason, location);
  *size = static_cast<std::size_t>(next - p);
  return p;
}

}  // namespace

const std::uint8_t* CertFindSerial(const Cert& cert, std::size_t* size) {
  return TbsElement(cert, 0, kTagInteger, kErrAsn1NotInteger, kLocSerial, size);
}

const std::uint8_t* CertFindIssuer(const Cert& cert, std::size_t* size) {
  return TbsElement(cert, 2, kTagSequence, kErrNotAsn1, kLocIssuer, size);
}

const std::uint8_t* CertFindSubject(const Cert& cert, std::size_t* size) {
  return TbsElement(cert, 4, kTagSequence, kErrNotAsn1, kLocSubject, size);
}

int KeyIdDigest(const CryptoKey& key, std::uint8_t out[20]) {
  Bytes bytes;
  if (key.kind == kKeyRsaPublic || key.kind == kKeyRsaPrivate) {
    // Public and private keys hash the same modulus, so both halves of a pair get the same
    // identifier and can be matched by it.
    const BigNum& n = key.kind == kKeyRsaPublic ? static_cast<const RsaPublicKey&>(key).n
                                                : static_cast<const RsaPrivateKey&>(key).n;
    bytes.resize(128);
    BnToBytes(n, bytes.size(), bytes.data());
  } else if (key.kind == kKeyEcPublic || key.kind == kKeyEcPrivate) {
    const auto* curve = key.kind == kKeyEcPublic ? static_cast<const EcPublicKey&>(key).curve.get()
                                                 : static_cast<const EcPrivateKey&>(key).curve.get();
    const EcPoint& q = key.kind == kKeyEcPublic ? static_cast<const EcPublicKey&>(key).q
                                                : static_cast<const EcPrivateKey&>(key).q;
    if (!curve || EcPointToOctets(*curve, q, bytes) != 0) return -1;
  } else {
    CryptoSetError(kErrUnsupportedAlgorithm, kModCert, 0x60, 0);
    return -1;
  }
  CSHA1 sha;
  sha.Update(bytes.data(), bytes.size());
  sha.Final(out);
  return 0;
}

int NameFriendlyName(const CertDN& name, Bytes* out) {
  // The first type present decides: if its value does not convert, the result is -1 and the later
  // types are not tried.
  for (std::int32_t type : {kOidCommonName, kOidEmailAddress, kOidOrganizationalUnitName, kOidOrganizationName}) {
    int index = 0;
    const std::string* value = DNFind(name, type, &index);
    if (!value) continue;
    const auto* text = reinterpret_cast<const std::uint8_t*>(value->data());
    Bytes units;
    const CertDNEntry& entry = name.entries[static_cast<std::size_t>(index)];
    switch (entry.stringTag) {
      case kTagBmpString:
        // The octets as read are the units; a text set by hand is UTF-8.
        if (!entry.bmpOctets.empty()) {
          // Rounds down to whole two-octet units, so 7 octets give 6.
          units.assign(entry.bmpOctets.begin(), entry.bmpOctets.begin() + static_cast<std::ptrdiff_t>(entry.bmpOctets.size() / 2 * 2));
          break;
        }
        [[fallthrough]];
      case kTagUtf8String:
        if (UconvConvert(kUconvUtf8, kUconvUcs2, text, value->size(), &units) < 0) return -1;
        break;
      default:  // PrintableString, IA5String, T61String: one octet per character
        for (std::uint8_t c : *value) {
          units.push_back(0);
          units.push_back(c);
        }
        break;
    }
    // 31 units are 62 octets; the cut falls on an even offset and never splits a unit.
    if (units.size() > 2 * kFriendlyUnits) units.resize(2 * kFriendlyUnits);
    *out = std::move(units);
    return 1;
  }
  return 0;
}

Bytes CertFriendlyName(const Cert& cert) {
  Bytes name;
  // A subject without a usable name (0) and one that fails to convert (-1) both get the fallback;
  // name is still empty in either case, because out is set only on success.
  if (NameFriendlyName(cert.subject, &name) != 1)
    for (char c : std::string("Certificate")) {
      name.push_back(0);
      name.push_back(static_cast<std::uint8_t>(c));
    }
  name.push_back(0);
  name.push_back(0);
  return name;
}

}  // namespace DOCDRV

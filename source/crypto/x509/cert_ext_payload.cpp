/*
 * Turns the DER value of a certificate or revocation-list extension, or of an attribute, into the
 * typed fields of CertExtPayload. CertExtPayloadDecode clears the payload, picks a reader by the
 * extension's code and turns the reader's result into 0 or -1. The readers for SEQUENCE values
 * open an ExtElementWalk, test the next identifier for each optional field in a fixed order and
 * step past what they consumed. A field that is unknown or out of order stays unconsumed, and the
 * readers that end with AtEnd() then fail.
 */
#include "crypto/x509/cert_ext_payload.h"

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto/x509/cert.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocExtPayload = 36;
constexpr std::uint32_t kLocOcspNoCheck = 42;

// Walks the content of one constructed element: next() hands out each inner
// element in turn, and stays inside the bytes it was given.
class ExtElementWalk {
 public:
  // A null pointer, another identifier or a bad header leaves both pointers null and Ok() false.
  // AtEnd() is then true, just as for an empty element, so callers have to test Ok() first.
  ExtElementWalk(const std::uint8_t* element, const std::uint8_t* end, std::uint8_t identifier) {
    std::int32_t header = 0, length = 0;
    if (!element || element >= end || *element != identifier ||
        !Asn1Header(element, end, &header, &length, kLocExtPayload))
      return;
    m_P = element + header;
    m_End = m_P + length;
    m_Ok = true;
  }
  bool Ok() const { return m_Ok; }
  bool AtEnd() const { return m_P >= m_End; }
  const std::uint8_t* At() const { return m_P; }
  const std::uint8_t* End() const { return m_End; }
  // The identifier of the element at the position, 0 at the end.
  std::uint8_t Peek() const { return AtEnd() ? 0 : *m_P; }
  // Steps over the element at the position; false when it is malformed.
  bool Skip() {
    std::int32_t size = 0;
    if (AtEnd() || !Asn1Skip(m_P, m_End, &size)) return m_Ok = false;
    m_P += size;
    return true;
  }
  // There is no bounds test here: size has to come from a reader that succeeded on the element at
  // the position.
  void Advance(std::int32_t size) { m_P += size; }

 private:
  const std::uint8_t* m_P = nullptr;
  const std::uint8_t* m_End = nullptr;
  bool m_Ok = false;
};

int PayloadFail(std::uint32_t reason = kErrBadFormat, std::uint32_t module = kModAsn1,
                std::uint32_t location = kLocExtPayload) {
  CryptoSetError(reason, module, location, 0);
  return -1;
}

// An implicitly tagged primitive element read as the universal type: the
// identifier is replaced in a copy.
Bytes Retagged(const std::uint8_t* element, const std::uint8_t* end, std::uint8_t identifier) {
  std::int32_t size = 0;
  // The length octets are copied unchanged, so the copy is as long as the original, and a size
  // read from it also advances a walk over the original. An empty result means that the element is
  // malformed.
  if (!Asn1Skip(element, end, &size) || size < 2) return Bytes();
  Bytes copy(element, element + size);
  copy[0] = identifier;
  return copy;
}

bool ReadSmallInt(const std::uint8_t* element, const std::uint8_t* end, std::int32_t* value,
                  std::int32_t* size) {
  const std::uint32_t v = Asn1GetInt(element, end, size, true);
  // Asn1GetInt reports failure through a size of 0, as 0 is a valid value. The upper limit keeps
  // the result nonnegative: 0xFFFFFFFF would become -1, which the payload uses for an absent
  // field.
  if (!*size || v > 0x7FFFFFFF) return false;
  *value = static_cast<std::int32_t>(v);
  return true;
}

bool ReadOidText(const std::uint8_t* element, const std::uint8_t* end, std::string* text,
                 std::int32_t* size) {
  Bytes oid;
  if (Asn1GetOid(element, end, size, &oid) != 0) return false;
  *text = OidContentToText(oid.data(), oid.size());
  return !text->empty();
}

// The value octet of an implicitly tagged BOOLEAN.
bool ReadFlag(ExtElementWalk& w, std::uint8_t identifier, std::uint8_t* flag) {
  // An absent flag is a success that leaves the default in place, so true does not tell the caller
  // that the flag was there.
  if (w.Peek() != identifier) return true;
  std::int32_t header = 0, length = 0;
  if (!Asn1Header(w.At(), w.End(), &header, &length, kLocExtPayload) || length != 1) return false;
  *flag = w.At()[header];
  w.Advance(header + length);
  return true;
}

// Up to four octets of an implicitly tagged BIT STRING.
bool ReadReasonBits(ExtElementWalk& w, std::uint8_t identifier, Bytes* bits) {
  if (w.Peek() != identifier) return true;
  std::int32_t size = 0;
  if (Asn1GetBitString(w.At(), w.End(), &size, bits, nullptr, true) != 0) return false;
  if (bits->size() > 4) bits->resize(4);
  w.Advance(size);
  return true;
}

// Reads a DistributionPoint or, with issuing set, an IssuingDistributionPoint. Both start with the
// name under 0xA0 but use the later tags differently: 0x81 is the reason bits in the first and a
// flag in the second. Only the issuing form writes to payload.
bool ReadDistributionPoint(const std::uint8_t* element, const std::uint8_t* end,
                           CertDistributionPoint* point, bool issuing, CertExtPayload* payload) {
  ExtElementWalk w(element, end, kTagSequence);
  if (!w.Ok()) return false;
  std::int32_t size = 0;
  if (w.Peek() == 0xA0) {
    // The name decoder reports no size, so the walk has to skip the element itself.
    if (DistributionPointNameDecode(w.At(), w.End(), &point->pointKind, &point->pointNames) != 0 ||
        !w.Skip())
      return false;
  }
  if (issuing) {
    if (!ReadFlag(w, 0x81, &payload->onlyContainsUserCerts) ||
        !ReadFlag(w, 0x82, &payload->onlyContainsCACerts) ||
        !ReadReasonBits(w, 0x83, &payload->onlySomeReasons) || !ReadFlag(w, 0x84, &payload->indirectCRL))
      return false;
    // This flag has no field in the payload; it is read so that the walk gets past it and AtEnd()
    // can hold.
    std::uint8_t attributeCerts = 0;
    if (!ReadFlag(w, 0x85, &attributeCerts)) return false;
    return w.AtEnd();
  }
  if (!ReadReasonBits(w, 0x81, &point->reasons)) return false;
  if (w.Peek() == 0xA2) {
    if (GeneralNamesDecode(w.At(), w.End(), &point->crlIssuer, &size, true) != 0) return false;
    w.Advance(size);
  }
  return w.AtEnd();
}

bool ReadPrivateKeyUsagePeriod(const std::uint8_t* p, const std::uint8_t* end, CertExtPayload* out) {
  ExtElementWalk w(p, end, kTagSequence);
  if (!w.Ok()) return false;
  // Both times are optional, and the loop takes them in tag order: 0x81 followed by 0x80 leaves
  // the second unread and fails at AtEnd().
  for (std::uint8_t tag : {std::uint8_t{0x80}, std::uint8_t{0x81}}) {
    if (w.Peek() != tag) continue;
    // CertReadTime goes by the universal identifier, so the implicit tag is replaced first.
    const Bytes time = Retagged(w.At(), w.End(), kTagGeneralizedTime);
    std::int32_t kind = 0, size = 0;
    if (time.empty() || !CertReadTime(time.data(), time.data() + time.size(), &kind,
                                      tag == 0x80 ? &out->notBefore : &out->notAfter, &size))
      return false;
    (tag == 0x80 ? out->hasNotBefore : out->hasNotAfter) = true;
    w.Advance(size);
  }
  return w.AtEnd();
}

bool ReadBasicConstraints(const std::uint8_t* p, const std::uint8_t* end, CertExtPayload* out) {
  ExtElementWalk w(p, end, kTagSequence);
  if (!w.Ok()) return false;
  if (w.Peek() == kTagBoolean && !ReadFlag(w, kTagBoolean, &out->cAOctet)) return false;
  // pathLen stays -1 when there is no INTEGER, which keeps an absent limit apart from a limit of
  // 0.
  if (w.Peek() == kTagInteger) {
    std::int32_t size = 0;
    if (!ReadSmallInt(w.At(), w.End(), &out->pathLen, &size)) return false;
    w.Advance(size);
  }
  return w.AtEnd();
}

// Accepts a nonnegative INTEGER of 1 to 21 content octets, which leaves room for a 20-octet number
// with a leading zero octet. Octets after the INTEGER are refused.
bool ReadCrlNumber(const std::uint8_t* p, const std::uint8_t* end, CertExtPayload* out) {
  std::int32_t header = 0, length = 0;
  if (p >= end || *p != kTagInteger || !Asn1Header(p, end, &header, &length, kLocExtPayload) || length < 1 ||
      length > 21 || (p[header] & 0x80) != 0)
    return false;
  out->numberDer.assign(p, p + header + length);
  std::int32_t size = 0;
  // Four octets, or five with a leading zero, fit 32 bits: 02 05 00 80 00 00 00 gives 2147483648.
  // For a longer number only numberDer is filled and number stays 0.
  if (length <= 4 || (length == 5 && p[header] == 0)) out->number = Asn1GetInt(p, end, &size);
  return p + header + length == end;
}

bool ReadNameConstraints(const std::uint8_t* p, const std::uint8_t* end, CertExtPayload* out) {
  ExtElementWalk w(p, end, kTagSequence);
  if (!w.Ok()) return false;
  std::int32_t size = 0;
  if (w.Peek() == 0xA0) {
    if (GeneralSubtreesDecode(w.At(), w.End(), &out->permitted, &size, true) != 0) return false;
    w.Advance(size);
  }
  if (w.Peek() == 0xA1) {
    if (GeneralSubtreesDecode(w.At(), w.End(), &out->excluded, &size, true) != 0) return false;
    w.Advance(size);
  }
  return w.AtEnd();
}

bool ReadDistributionPoints(const std::uint8_t* p, const std::uint8_t* end, CertExtPayload* out) {
  ExtElementWalk w(p, end, kTagSequence);
  if (!w.Ok()) return false;
  // Reading stops without an error once the limit is reached, so entries past the eighth are
  // neither kept nor checked. The other capped lists below work the same way.
  while (!w.AtEnd() && out->points.size() < kCertMaxDistributionPoints) {
    CertDistributionPoint point;
    if (!ReadDistributionPoint(w.At(), w.End(), &point, false, out) || !w.Skip()) return false;
    out->points.push_back(std::move(point));
  }
  return true;
}

bool ReadPolicyMappings(const std::uint8_t* p, const std::uint8_t* end, CertExtPayload* out) {
  ExtElementWalk w(p, end, kTagSequence);
  if (!w.Ok()) return false;
  while (!w.AtEnd() && out->mappings.size() < kCertMaxPolicyMappings) {
    ExtElementWalk pair(w.At(), w.End(), kTagSequence);
    CertPolicyMapping mapping;
    std::int32_t size = 0;
    if (!pair.Ok() || !ReadOidText(pair.At(), pair.End(), &mapping.issuerDomainPolicy, &size)) return false;
    pair.Advance(size);
    if (!ReadOidText(pair.At(), pair.End(), &mapping.subjectDomainPolicy, &size)) return false;
    pair.Advance(size);
    // The pair must hold two OIDs and nothing more; the outer walk moves on only after both were
    // read.
    if (!pair.AtEnd() || !w.Skip()) return false;
    out->mappings.push_back(std::move(mapping));
  }
  return true;
}

bool ReadAuthorityKeyId(const std::uint8_t* p, const std::uint8_t* end, CertExtPayload* out) {
  ExtElementWalk w(p, end, kTagSequence);
  if (!w.Ok()) return false;
  std::int32_t size = 0;
  if (w.Peek() == 0x80 && !w.Skip()) return false;  // the key id: read by the certificate decoder
  if (w.Peek() == 0xA1) {
    if (GeneralNamesDecode(w.At(), w.End(), &out->names, &size, true) != 0) return false;
    w.Advance(size);
  }
  if (w.Peek() == 0x82) {
    out->authoritySerialDer = Retagged(w.At(), w.End(), kTagInteger);
    // Fewer than 3 octets covers both a failed Retagged, which returns nothing, and an INTEGER
    // without content, which is 2 octets long. The result has the form of Cert::serialDer, so the
    // two can be compared octet for octet.
    if (out->authoritySerialDer.size() < 3 || !w.Skip()) return false;
  }
  return w.AtEnd();
}

bool ReadPolicyConstraints(const std::uint8_t* p, const std::uint8_t* end, CertExtPayload* out) {
  ExtElementWalk w(p, end, kTagSequence);
  if (!w.Ok()) return false;
  std::int32_t size = 0;
  if (w.Peek() == 0x80) {
    if (!ReadSmallInt(w.At(), w.End(), &out->requireExplicitPolicy, &size)) return false;
    w.Advance(size);
  }
  if (w.Peek() == 0x81) {
    if (!ReadSmallInt(w.At(), w.End(), &out->inhibitPolicyMapping, &size)) return false;
    w.Advance(size);
  }
  return w.AtEnd();
}

bool ReadKeyPurposes(const std::uint8_t* p, const std::uint8_t* end, CertExtPayload* out) {
  ExtElementWalk w(p, end, kTagSequence);
  if (!w.Ok()) return false;
  while (!w.AtEnd() && out->purposes.size() < kCertMaxKeyPurposes) {
    std::string purpose;
    std::int32_t size = 0;
    if (!ReadOidText(w.At(), w.End(), &purpose, &size)) return false;
    w.Advance(size);
    out->purposes.push_back(std::move(purpose));
  }
  return true;
}

bool ReadAuthorityInfoAccess(const std::uint8_t* p, const std::uint8_t* end, CertExtPayload* out) {
  ExtElementWalk w(p, end, kTagSequence);
  if (!w.Ok()) return false;
  while (!w.AtEnd() && out->access.size() < kCertMaxAccessDescriptions) {
    ExtElementWalk d(w.At(), w.End(), kTagSequence);
    CertAccessDescription description;
    std::int32_t size = 0;
    if (!d.Ok() || !ReadOidText(d.At(), d.End(), &description.method, &size)) return false;
    // The OID is read twice from the same position, once as text and once as a table code, so the
    // walk advances only after the second read.
    description.methodId = CryptoOidRead(d.At(), d.End());
    d.Advance(size);
    if (GeneralNameDecode(d.At(), d.End(), &description.location, &size) != 0) return false;
    d.Advance(size);
    if (!d.AtEnd() || !w.Skip()) return false;
    out->access.push_back(std::move(description));
  }
  return true;
}

}  // namespace

int CertExtPayloadDecode(std::int32_t kind, const std::uint8_t* value, std::size_t length,
                         CertExtPayload* payload, int depth) {
  *payload = CertExtPayload();
  static const std::uint8_t kNoValue = 0;
  // A null value becomes an empty range at a real address, so the readers can compare pointers
  // without a null test. Kinds with a payload then fail on the empty range.
  const std::uint8_t* p = value ? value : &kNoValue;
  const std::uint8_t* end = value ? value + length : &kNoValue;
  if (kind == kOidOcspNoCheck) {
    // The value has to be exactly the NULL element 05 00, with nothing after it.
    if (length != 2 || !value || p[0] != kTagNull || p[1] != 0)
      return PayloadFail(kErrStrdup, 87, kLocOcspNoCheck);
    return 0;
  }
  std::int32_t size = 0;
  bool ok = true;
  // Every reader below stays inside [p, end), an empty range included.
  switch (kind) {
    case kOidPrivateKeyUsagePeriod: ok = ReadPrivateKeyUsagePeriod(p, end, payload); break;
    case kOidSubjectAltName:
    case kOidIssuerAltName: ok = GeneralNamesDecode(p, end, &payload->names, &size) == 0; break;
    case kOidBasicConstraints: ok = ReadBasicConstraints(p, end, payload); break;
    case kOidCrlNumber: ok = ReadCrlNumber(p, end, payload); break;
    case kOidCrlReason:
      payload->number = Asn1GetEnum(p, end, &size);
      // 0 is a valid reason code, so failure shows in the size alone.
      ok = size != 0;
      break;
    case kOidIssuingDistributionPoint:
      ok = ReadDistributionPoint(p, end, &payload->issuingPoint, true, payload);
      break;
    case kOidNameConstraints: ok = ReadNameConstraints(p, end, payload); break;
    case kOidCrlDistributionPoints: ok = ReadDistributionPoints(p, end, payload); break;
    case kOidPolicyMappings: ok = ReadPolicyMappings(p, end, payload); break;
    case kOidAuthorityKeyIdentifier: ok = ReadAuthorityKeyId(p, end, payload); break;
    case kOidPolicyConstraints: ok = ReadPolicyConstraints(p, end, payload); break;
    case kOidExtendedKeyUsage: ok = ReadKeyPurposes(p, end, payload); break;
    case kOidAuthorityInfoAccess: ok = ReadAuthorityInfoAccess(p, end, payload); break;
    case kOidUnstructuredName:
    case kOidChallengePassword:
    case kOidNetscapeCaRevocationUrl:
    case kOidNetscapeComment:
    case kOidRegistrar: ok = CertReadTextValue(p, end, &payload->text, &size); break;
    case kOidExtensionRequest:
      // The depth is tested before going deeper. With a limit of 2, requests at depth 0 and 1 are
      // read and one at depth 2 is refused.
      ok = depth < kCertMaxExtensionNesting && CertReadExtensions(p, end, payload->requested, depth + 1);
      break;
    case kOidRegistryPolicies:
    case kOidRegistryCorporation:
    case kOidRegistryKeyData:
    case kOidRegistryOctets:
    case kOidRegistryIdTriples:
    case kOidRegistryNumberedTriples:
    case kOidRegistryCertificate:
    case kOidRegistryReference: ok = RegistryExtPayloadDecode(kind, p, end, &payload->registry) == 0; break;
    case kOidNetscapeCertType: {
      Bytes bits;
      ok = Asn1GetBitString(p, end, &size, &bits) == 0;
      payload->netscapeCertType = bits.empty() ? 0 : bits[0];
      break;
    }
    default:  // the rest, certificateIssuer and deltaCRLIndicator among them, keep their DER only
      // This return comes before the well-formedness check, so a kind without a payload succeeds
      // whatever its octets are.
      return 0;
  }
  // A known extension's value is one well-formed element; bytes after it
  // are not read, as for any other value the toolkit decodes.
  if (!ok || !p || p >= end || !Asn1Skip(p, end)) {
    *payload = CertExtPayload();
    // A reader may have filled some fields before it failed; they have been reset, so the caller
    // sees defaults only.
    return PayloadFail();
  }
  return 0;
}

}  // namespace DOCDRV

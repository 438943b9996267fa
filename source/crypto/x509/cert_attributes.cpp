/*
 * Converts between DER attribute lists and vectors of CertExtension. Decoding walks the SET one
 * attribute at a time, checks the type and its values, and hands the first value to
 * CertExtPayloadDecode for the typed fields; a failure on the way leaves the output vector empty
 * and the size 0. Writing goes the other way for a single attribute, and the lookup scans a
 * decoded vector by code.
 */
#include "crypto/x509/cert_attributes.h"

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocAttributes = 37;

int AttributesFail(std::vector<CertExtension>* attributes) {
  attributes->clear();
  CryptoSetError(kErrBadFormat, kModAsn1, kLocAttributes, 0);
  return -1;
}

}  // namespace

int CertAttributesDecode(const std::uint8_t* element, const std::uint8_t* end,
                         std::vector<CertExtension>* attributes, std::int32_t* size, bool implicit) {
  attributes->clear();
  *size = 0;
  std::int32_t total = 0;
  // With implicit the identifier is not compared with SET; Asn1Enter below is given the element's
  // own identifier, so 0xA0 is entered like 0x31.
  if (!element || element >= end || (!implicit && *element != kTagSet) || !Asn1Skip(element, end, &total))
    return AttributesFail(attributes);
  const std::uint8_t* p = element;
  const std::uint8_t* listEnd = end;
  if (!Asn1Enter(p, listEnd, *element)) return AttributesFail(attributes);
  while (p < listEnd) {
    const std::uint8_t* next = Asn1Skip(p, listEnd);
    const std::uint8_t* a = p;
    const std::uint8_t* aEnd = listEnd;
    if (!next || attributes->size() >= kCertMaxAttributes || !Asn1Enter(a, aEnd, kTagSequence))
      return AttributesFail(attributes);
    CertExtension attribute;
    Bytes oid;
    std::int32_t oidSize = 0;
    if (Asn1GetOid(a, aEnd, &oidSize, &oid) != 0) return AttributesFail(attributes);
    attribute.oid = OidContentToText(oid.data(), oid.size());
    attribute.kind = CryptoOidRead(a, aEnd);
    if (attribute.kind < 0 || attribute.oid.empty()) return AttributesFail(attributes);
    a += oidSize;
    // The values: a SET with at least one element, and nothing after it.
    const std::uint8_t* values = a;
    const std::uint8_t* valuesEnd = aEnd;
    if (Asn1Skip(a, aEnd) != aEnd || !Asn1Enter(values, valuesEnd, kTagSet) || values >= valuesEnd)
      return AttributesFail(attributes);
    // Only the first value is kept; the loop steps over the others so that a malformed one still
    // fails the list.
    const std::uint8_t* valueEnd = Asn1Skip(values, valuesEnd);
    if (!valueEnd) return AttributesFail(attributes);
    for (const std::uint8_t* v = valueEnd; v < valuesEnd;) {
      v = Asn1Skip(v, valuesEnd);
      if (!v) return AttributesFail(attributes);
    }
    attribute.value.assign(values, valueEnd);
    // The payload decoder has set the error word itself, so only the list is cleared here.
    if (CertExtPayloadDecode(attribute.kind, attribute.value.data(), attribute.value.size(), &attribute.payload) != 0) {
      attributes->clear();
      return -1;
    }
    attributes->push_back(std::move(attribute));
    p = next;
  }
  *size = total;
  return 0;
}

int CertAttributeWrite(std::int32_t kind, const Bytes& value, Bytes& out) {
  const std::size_t start = out.size();
  if (CryptoOidWrite(kind, out) != 0) return -1;
  const std::size_t set = out.size();
  out.insert(out.end(), value.begin(), value.end());
  // The SET is closed before the SEQUENCE, so that the outer length counts the inner header: an
  // 11-octet OID and a 10-octet value give a 12-octet SET and a 25-octet SEQUENCE.
  Asn1WrapSet(out, set);
  Asn1WrapSequence(out, start);
  return 0;
}

const CertExtension* CertAttributeFind(const std::vector<CertExtension>& attributes, std::int32_t kind) {
  for (const CertExtension& a : attributes)
    if (a.kind == kind) return &a;
  return nullptr;
}

}  // namespace DOCDRV

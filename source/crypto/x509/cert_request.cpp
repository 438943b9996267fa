/*
 * Builds, signs, decodes and checks PKCS #10 certification requests held in a CertRequest. The
 * setters store DER-encoded attribute values in the record; CertRequestSignEncode then writes the
 * signed part from the record's fields, signs it and puts the resulting encodings back into the
 * record. Decoding fills the same fields from DER and keeps the signed octets exactly as they
 * came. Verification works on those stored octets, so a record must have been decoded or signed
 * before its signature can be checked.
 */
#include "crypto/x509/cert_request.h"

#include <algorithm>

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto/keys/key_info.h"
#include "crypto/pkcs7/p7_attributes.h"
#include "crypto/sign/signature.h"
#include "crypto/x509/cert_attributes.h"
#include "crypto/x509/cert_write.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocRequest = 0x28;

std::unique_ptr<CertRequest> RequestFail(std::uint32_t reason = kErrBadFormat) {
  CryptoSetError(reason, kModCert, kLocRequest, 0);
  return nullptr;
}

// Puts the attribute in place of one of the same code; decodes its value
// so that the record reads as a decoded request does.
int StoreAttribute(CertRequest& request, std::int32_t kind, Bytes value) {
  CertExtension attribute;
  attribute.kind = kind;
  attribute.oid = CryptoOidDotted(kind);
  attribute.value = std::move(value);
  // Both checks come before the list is touched, so a failure leaves an earlier attribute of this
  // kind in place.
  if (attribute.oid.empty() ||
      CertExtPayloadDecode(kind, attribute.value.data(), attribute.value.size(), &attribute.payload) != 0)
    return -1;
  auto& list = request.attributes;
  list.erase(std::remove_if(list.begin(), list.end(), [kind](const CertExtension& a) { return a.kind == kind; }),
             list.end());
  list.push_back(std::move(attribute));
  return 0;
}

// Appends the CertificationRequestInfo that gets signed. On failure out is cut back to its length
// on entry, so no partial element stays behind.
int WriteRequestInfo(const CertRequest& request, Bytes& out) {
  const std::size_t start = out.size();
  Asn1SetInt(out, static_cast<std::uint32_t>(request.version));
  if (CertWriteName(request.subject, out) != 0 || !request.publicKey ||
      KeyEncodePublicInfo(*request.publicKey, out) != 0) {
    out.resize(start);
    CryptoSetError(kErrBadParameter, kModCert, kLocRequest, 0);
    return -1;
  }
  // attributes [0] IMPLICIT SET OF Attribute, in DER order.
  P7AttrList encoded;
  for (const CertExtension& a : request.attributes) {
    const Bytes oid = OidTextToContent(a.oid);
    if (oid.empty() || a.value.empty()) {
      out.resize(start);
      CryptoSetError(kErrBadParameter, kModCert, kLocRequest, 0);
      return -1;
    }
    // One attribute is SEQUENCE { OID, SET { value } }. With a nine-octet identifier and the value
    // 13 03 61 62 63, the OID element takes 11 octets and the SET 7, so the SEQUENCE starts 30 12
    // (18 octets follow).
    Bytes one;
    Asn1SetTLV(one, kTagOid, oid.data(), oid.size());
    const std::size_t set = one.size();
    one.insert(one.end(), a.value.begin(), a.value.end());
    Asn1WrapSet(one, set);
    Asn1WrapSequence(one, 0);
    encoded.push_back(std::move(one));
  }
  P7SortAttributes(encoded);
  // Without attributes this still writes an empty [0] element: the field is not optional, and
  // CertRequestDecode refuses a request that lacks it.
  const std::size_t attributes = out.size();
  for (const Bytes& a : encoded) out.insert(out.end(), a.begin(), a.end());
  Asn1WrapContext(out, attributes, 0);
  Asn1WrapSequence(out, start);
  return 0;
}

}  // namespace

int CertRequestSetExtensions(CertRequest& request, const std::vector<CertExtension>& extensions) {
  Bytes value;
  CertWriteExtensions(extensions, value);
  if (value.empty()) Asn1WrapSequence(value, 0);  // an empty request is still a SEQUENCE
  return StoreAttribute(request, kOidExtensionRequest, std::move(value));
}

int CertRequestSetText(CertRequest& request, std::int32_t kind, const std::string& text) {
  Bytes value;
  if (Asn1SetPrintableString(value, text) != 0) {
    // Drops anything the failed attempt may have appended, so that the value holds exactly one
    // element.
    value.clear();
    Asn1SetUTF8String(value, text);
  }
  return StoreAttribute(request, kind, std::move(value));
}

// The result points into request.attributes: setting another attribute can move or destroy what it
// points to.
const std::vector<CertExtension>* CertRequestExtensions(const CertRequest& request) {
  const CertExtension* a = CertAttributeFind(request.attributes, kOidExtensionRequest);
  return a ? &a->payload.requested : nullptr;
}

int CertRequestSignEncode(CertRequest& request, const CryptoKey& privateKey, Bytes& out,
                          std::int32_t signatureAlgorithm) {
  if (privateKey.kind != kKeyRsaPrivate) {
    CryptoSetError(kErrUnmatched, kModCert, kLocRequest, 0);
    return -1;
  }
  // Set before anything is written, so the record keeps the new algorithm even when a later step
  // fails.
  request.sigAlgorithm = signatureAlgorithm ? signatureAlgorithm : kOidSha256WithRsa;
  Bytes info;
  if (WriteRequestInfo(request, info) != 0) return -1;
  Bytes signature;
  if (SigSignData(privateKey, info.data(), info.size(), &signature, request.sigAlgorithm) != 0) return -1;
  const std::size_t start = out.size();
  out.insert(out.end(), info.begin(), info.end());
  if (CertWriteAlgorithmId(request.sigAlgorithm, out) != 0) {
    out.resize(start);
    return -1;
  }
  Asn1SetBitString(out, signature.data(), signature.size(), 0);
  Asn1WrapSequence(out, start);
  // The record takes the new encodings only once every step has succeeded. der is copied from
  // start, since out may already hold the caller's earlier data.
  request.info = std::move(info);
  request.signature = std::move(signature);
  request.der.assign(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
  return 0;
}

std::unique_ptr<CertRequest> CertRequestDecode(const std::uint8_t* der, std::size_t length) {
  if (!der || length < 2) return RequestFail(kErrNullPointer);
  const std::uint8_t* end = der + length;
  const std::uint8_t* p = der;
  const std::uint8_t* whole = end;
  std::int32_t total = 0;
  // The outer SEQUENCE must end exactly at the end of the input; trailing octets are refused.
  if (Asn1Skip(der, end, &total) != end || !Asn1Enter(p, whole, kTagSequence)) return RequestFail();
  auto request = std::make_unique<CertRequest>();
  // CertificationRequestInfo
  const std::uint8_t* infoEnd = Asn1Skip(p, whole);
  // q goes inside the element while p stays on its tag: the signature covers the header octets
  // too, so info is copied from p.
  const std::uint8_t* q = p;
  const std::uint8_t* qEnd = whole;
  if (!infoEnd || !Asn1Enter(q, qEnd, kTagSequence)) return RequestFail();
  request->info.assign(p, infoEnd);
  std::int32_t size = 0;
  const std::uint32_t version = Asn1GetInt(q, qEnd, &size);
  // A size of 0 means no integer was read; v1, encoded as 0, is the one version accepted.
  if (!size || version != 0) return RequestFail(kErrBadVersion);
  q += size;
  if (DNDecode(q, qEnd, request->subject, &size) != 0) return nullptr;
  q += size;
  request->publicKey = KeyDecodePublicInfo(q, static_cast<std::size_t>(qEnd - q), &size);
  if (!request->publicKey) return nullptr;
  q += size;
  if (q >= qEnd || *q != 0xA0 ||
      CertAttributesDecode(q, qEnd, &request->attributes, &size, true) != 0)
    return RequestFail();
  // The attributes must be the last field; anything after them inside the signed part is refused.
  if (q + size != qEnd) return RequestFail();
  // signatureAlgorithm, signature
  p = infoEnd;
  const std::uint8_t* algorithmEnd = Asn1Skip(p, whole);
  const std::uint8_t* a = p;
  const std::uint8_t* aEnd = whole;
  if (!algorithmEnd || !Asn1Enter(a, aEnd, kTagSequence)) return RequestFail();
  request->sigAlgorithm = CryptoOidRead(a, aEnd);
  if (request->sigAlgorithm <= 0) return RequestFail(kErrUnsupportedAlgorithm);
  p = algorithmEnd;
  int unused = 0;
  // The signature must be whole octets (no unused bits) and must end exactly where the request
  // does.
  if (Asn1GetBitString(p, whole, &size, &request->signature, &unused) != 0 || unused != 0 || p + size != whole)
    return RequestFail();
  request->der.assign(der, end);
  return request;
}

int CertRequestVerifySignature(const CertRequest& request) {
  if (!request.publicKey) {
    CryptoSetError(kErrNullKey, kModCert, kLocRequest, 0);
    return -1;
  }
  // Checks the octets as stored, not a fresh encoding, so edits made to subject or attributes
  // since then do not show up here.
  const int rc = SigVerifyData(*request.publicKey, request.info.data(), request.info.size(),
                               request.signature.data(), request.signature.size(), request.sigAlgorithm);
  return rc == 0 ? 0 : rc == 1 ? 1 : -1;
}

}  // namespace DOCDRV

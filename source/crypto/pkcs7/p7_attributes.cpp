/*
 * Builds and reads the DER of signed attributes. Each builder appends its value to out and passes
 * the starting offset to a shared step that puts the SET, the type and the outer SEQUENCE around
 * it. A finished list is sorted, then joined into one SET OF, and that whole encoding is what gets
 * digested. The search for the message digest works on the same encoded attributes.
 */
#include "crypto/pkcs7/p7_attributes.h"

#include <algorithm>
#include <ctime>

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto/sign/digest_algorithms.h"
#include "crypto/x509/cert_time.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocAttr = 0x90;  // PKCS7:P7SATTR(n)

// Attribute { OID type, SET { value already in out from valueStart } }.
int Wrap(std::int32_t type, Bytes& out, std::size_t start, std::size_t valueStart) {
  // The SET goes on while the value is still the tail of out; the type is then inserted at start,
  // in front of it.
  Asn1WrapSet(out, valueStart);
  Bytes oid;
  if (CryptoOidWrite(type, oid) != 0) {
    out.resize(start);
    return -1;
  }
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(start), oid.begin(), oid.end());
  Asn1WrapSequence(out, start);
  return 0;
}

}  // namespace

int P7AttrContentType(std::int32_t contentType, Bytes& out) {
  const std::size_t start = out.size();
  if (CryptoOidWrite(contentType, out) != 0) return -1;
  return Wrap(kOidContentType, out, start, start);
}

int P7AttrSigningTime(Bytes& out) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  if (!gmtime_r(&now, &utc)) {
    CryptoSetError(kErrBadState, kModPkcs7, kLocAttr + 2, 0);
    return -1;
  }
  const std::size_t start = out.size();
  if (CertWriteTime(utc, out) != 0) return -1;
  return Wrap(kOidSigningTime, out, start, start);
}

int P7AttrSMIMECapabilities(std::int32_t algorithm, std::int32_t parameter, Bytes& out) {
  const std::size_t start = out.size();
  if (CryptoOidWrite(algorithm, out) != 0) return -1;
  // Zero is a real parameter and is written; a negative one leaves the INTEGER out.
  if (parameter >= 0) Asn1SetInt(out, static_cast<std::uint32_t>(parameter));
  Asn1WrapSequence(out, start);  // SMIMECapability
  Asn1WrapSequence(out, start);  // SMIMECapabilities
  return Wrap(kOidSmimeCapabilities, out, start, start);
}

int P7AttrMessageDigest(std::int32_t digestAlgorithm, const std::uint8_t* data, std::size_t length,
                        Bytes& out) {
  // Digested before out is touched, so a failed digest leaves it as it was.
  Bytes digest;
  if (DigestBuffer(digestAlgorithm, data, length, &digest) != 0) return -1;
  const std::size_t start = out.size();
  Asn1SetOctetString(out, digest.data(), digest.size());
  return Wrap(kOidMessageDigest, out, start, start);
}

void P7SortAttributes(P7AttrList& attributes) {
  // DER orders the members of a SET OF by their encodings, the shorter one
  // padded with zero octets.
  std::stable_sort(attributes.begin(), attributes.end(), [](const Bytes& a, const Bytes& b) {
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
      // Between attributes starting 30 18 and 30 1A the length octet decides: 18 is less than 1A,
      // so the first one leads.
      const std::uint8_t x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
      if (x != y) return x < y;
    }
    return false;
  });
}

Bytes P7AttributesSet(const P7AttrList& attributes) {
  Bytes set;
  // Joined in the order given, so P7SortAttributes has to run first for the result to be in DER
  // order.
  for (const Bytes& a : attributes) set.insert(set.end(), a.begin(), a.end());
  Asn1WrapSet(set, 0);
  return set;
}

int P7DigestAuthAttributes(const P7AttrList& attributes, std::int32_t digestAlgorithm,
                           Bytes* digest) {
  const Bytes set = P7AttributesSet(attributes);
  return DigestBuffer(digestAlgorithm, set.data(), set.size(), digest);
}

int P7FindMessageDigest(const P7AttrList& attributes, Bytes* digest) {
  for (const Bytes& a : attributes) {
    const std::uint8_t* p = a.data();
    const std::uint8_t* end = p + a.size();
    std::int32_t size = 0;
    if (!Asn1Enter(p, end, kTagSequence) || CryptoOidRead(p, end, &size) != kOidMessageDigest)
      continue;
    p += size;
    // A messageDigest attribute with a damaged value ends the search with an error; later
    // attributes are not tried.
    if (!Asn1Enter(p, end, kTagSet) || Asn1GetOctetString(p, end, &size, digest) != 0) break;
    return 0;
  }
  CryptoSetError(kErrBadFormat, kModPkcs7, kLocAttr, 0);
  return -1;
}

}  // namespace DOCDRV

#include "crypto/x509/cert.h"

#include <algorithm>
#include <ctime>

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto/keys/key_info.h"
#include "crypto/sign/signature.h"
#include "crypto/x509/crl.h"

namespace DOCDRV {

namespace {
constexpr std::uint32_t kLocDecode = 38;
constexpr std::uint32_t kLocPublicKey = 33;
constexpr std::uint32_t kLocExtensionVersion = 37;
constexpr std::uint32_t kLocExtension = 0xD0;
constexpr std::uint32_t kLocExtensionList = 36;

// True when the SubjectPublicKeyInfo at p is a SEQUENCE whose second
// element, after the AlgorithmIdentifier, is a BIT STRING.
bool PublicKeyHeldInBits(const std::uint8_t* p, const std::uint8_t* end) {
  const std::uint8_t* q = p;
  const std::uint8_t* qEnd = end;
  if (!Asn1Enter(q, qEnd, kTagSequence)) return true;  // the key reader reports it
  const std::uint8_t* bits = Asn1Skip(q, qEnd);
  return !bits || (bits < qEnd && *bits == kTagBitString);
}

std::unique_ptr<Cert> Fail(std::uint32_t reason, std::uint32_t location = kLocDecode) {
  CryptoSetError(reason, kModAsn1, location, 0);
  return nullptr;
}

// The content range of a constructed element with the given identifier.
bool Enter(const std::uint8_t* p, const std::uint8_t* end, std::uint8_t identifier,
           const std::uint8_t** content, const std::uint8_t** contentEnd) {
  std::int32_t header = 0, length = 0;
  if (p >= end || *p != identifier || !Asn1Header(p, end, &header, &length, kLocDecode))
    return false;
  *content = p + header;
  *contentEnd = p + header + length;
  return true;
}

int Digits(const std::string& s, std::size_t at, std::size_t n) {
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// UTCTime YYMMDDhhmm[ss] or GeneralizedTime YYYYMMDDhhmm[ss[.fff]] (the
// hour and minute may be cut short by the Z), each
// ending in Z or in an offset +hhmm / -hhmm (X.680; RFC 5280 writes only
// the form with seconds and Z, older certificates use the others). The
// result is UTC: an offset is taken off, fractions of a second dropped.
// Other tags and fields out of range (month 13, hour 24 ...) are refused,
// not folded into range: a folded month names another date than the one
// written, and validity checks would then pass or fail on a made-up time.
bool ReadTime(const std::uint8_t* p, const std::uint8_t* end, std::int32_t* kind, std::tm* tm,
              std::int32_t* size) {
  std::string text;
  if (p >= end || (*p != kTagUtcTime && *p != kTagGeneralizedTime)) return false;
  *kind = *p;
  if (Asn1GetString(p, end, size, &text) != 0) return false;
  const bool utc = *kind == kTagUtcTime;
  std::size_t o = utc ? 2 : 4;
  if (text.size() < o) return false;
  int year = utc ? Digits(text, 0, 2) : Digits(text, 0, 4);
  if (year < 0) return false;
  if (utc) year += year < 50 ? 2000 : 1900;
  // Month, day, hour and minute, two digits each. A 'Z' where the hour or
  // the minute would begin ends the time there, the fields left out 0
  // ("2024013113Z" is 13:00:00). A time without its day names no instant.
  int fields[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    if (i >= 2 && o < text.size() && text[o] == 'Z') break;
    if (o + 2 > text.size()) return false;
    fields[i] = Digits(text, o, 2);
    o += 2;
  }
  const int mon = fields[0], day = fields[1], hour = fields[2], min = fields[3];
  int sec = 0;
  if (o < text.size() && text[o] >= '0' && text[o] <= '9') {
    sec = o + 2 <= text.size() ? Digits(text, o, 2) : -1;
    o += 2;
    if (!utc && o < text.size() && (text[o] == '.' || text[o] == ',')) {
      const std::size_t fraction = ++o;
      while (o < text.size() && text[o] >= '0' && text[o] <= '9') ++o;
      if (o == fraction) return false;
    }
  }
  int offset = 0;  // minutes east of UTC
  if (o + 1 == text.size() && text[o] == 'Z') {
    // UTC as written
  } else if (o + 5 == text.size() && (text[o] == '+' || text[o] == '-')) {
    const int h = Digits(text, o + 1, 2), m = Digits(text, o + 3, 2);
    if (h < 0 || h > 23 || m < 0 || m > 59) return false;
    offset = (text[o] == '+' ? 1 : -1) * (h * 60 + m);
  } else {
    return false;
  }
  if (mon < 1 || mon > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || min < 0 || min > 59 ||
      sec < 0 || sec > 60)
    return false;
  *tm = std::tm{};
  tm->tm_year = year - 1900;
  tm->tm_mon = mon - 1;
  tm->tm_mday = day;
  tm->tm_hour = hour;
  tm->tm_min = min - offset;
  tm->tm_sec = sec;
  if (offset) {
    const std::time_t seconds = timegm(tm);
    if (seconds == static_cast<std::time_t>(-1) || !gmtime_r(&seconds, tm)) return false;
  }
  return true;
}

// Reads the fields the certificate tests need from an extension's value.
bool ReadExtensionValue(CertExtension& ext) {
  const std::uint8_t* p = ext.value.data();
  const std::uint8_t* end = p + ext.value.size();
  std::int32_t size = 0;
  switch (ext.kind) {
    case kOidKeyUsage: {
      Bytes bits;
      if (Asn1GetBitString(p, end, &size, &bits) != 0) return false;
      ext.keyUsage = bits.empty() ? 0 : bits[0];
      return true;
    }
    case kOidBasicConstraints: {
      const std::uint8_t *c = nullptr, *cEnd = nullptr;
      if (!Enter(p, end, kTagSequence, &c, &cEnd)) return false;
      if (c < cEnd && *c == kTagBoolean) {
        const int flag = Asn1GetBool(c, cEnd, &size);
        if (flag < 0) return false;
        ext.cA = flag == 1;
      }
      return true;
    }
    case kOidSubjectKeyIdentifier:
      return Asn1GetOctetString(p, end, &size, &ext.keyId) == 0;
    case kOidAuthorityKeyIdentifier: {
      const std::uint8_t *c = nullptr, *cEnd = nullptr;
      if (!Enter(p, end, kTagSequence, &c, &cEnd)) return false;
      // keyIdentifier [0] IMPLICIT OCTET STRING
      if (c < cEnd && *c == 0x80) return Asn1GetOctetString(c, cEnd, &size, &ext.keyId, true) == 0;
      return true;
    }
    default:
      return true;
  }
}

bool ReadExtensionList(const std::uint8_t* p, const std::uint8_t* end,
                       std::vector<CertExtension>& extensions, int depth) {
  const std::uint8_t *list = nullptr, *listEnd = nullptr;
  // An Extensions SEQUENCE holds at least one extension; an empty one is
  // malformed (a certificate without extensions leaves the list out).
  if (!Enter(p, end, kTagSequence, &list, &listEnd) || list == listEnd) return false;
  while (list < listEnd) {
    const std::uint8_t *e = nullptr, *eEnd = nullptr;
    if (!Enter(list, listEnd, kTagSequence, &e, &eEnd)) return false;
    CertExtension ext;
    Bytes oid;
    std::int32_t size = 0;
    if (Asn1GetOid(e, eEnd, &size, &oid) != 0) return false;
    ext.oid = OidContentToText(oid.data(), oid.size());
    ext.kind = CryptoOidRead(e, eEnd);
    if (ext.kind < 0 || ext.oid.empty()) return false;
    e += size;
    if (e < eEnd && *e == kTagBoolean) {
      const int critical = Asn1GetBool(e, eEnd, &size);
      if (critical < 0) return false;
      ext.critical = critical == 1;
      e += size;
    }
    if (Asn1GetOctetString(e, eEnd, &size, &ext.value) != 0 || e + size != eEnd) return false;
    if (!ReadExtensionValue(ext) ||
        CertExtPayloadDecode(ext.kind, ext.value.data(), ext.value.size(), &ext.payload, depth) != 0)
      return false;
    if (extensions.size() >= 256) return false;
    extensions.push_back(std::move(ext));
    list = eEnd;
  }
  return true;
}

// A list that fails is reported at the list (module 80, location 36),
// keeping the reason of the element that failed.
bool ReadExtensions(const std::uint8_t* p, const std::uint8_t* end,
                    std::vector<CertExtension>& extensions, int depth) {
  const std::uint32_t before = CryptoGetError();
  if (ReadExtensionList(p, end, extensions, depth)) return true;
  if (CryptoGetError() == before) CryptoSetError(kErrBadFormat, kModAsn1, kLocExtensionList, 0);
  CryptoSetErrorLocation(kModAsn1, kLocExtensionList);
  return false;
}

std::int32_t ReadAlgorithm(const std::uint8_t* p, const std::uint8_t* end, std::int32_t* size) {
  const std::uint8_t *c = nullptr, *cEnd = nullptr;
  if (!Enter(p, end, kTagSequence, &c, &cEnd)) return -1;
  *size = static_cast<std::int32_t>(cEnd - p);
  return CryptoOidRead(c, cEnd);
}

// 1 when the authority key identifier among the issued side's extensions
// names the issuing certificate's subject key identifier, or names no key.
int KeyIdsMatch(const std::vector<CertExtension>& issued, const Cert& issuing) {
  // An authorityKeyIdentifier without a keyIdentifier (only the issuer's
  // name and serial number) sets no key constraint, as RFC 5280 reads it:
  // counting it as a mismatch would drop the real issuer from PKCS #12 and
  // PKCS #7 chains and from certificate checks.
  const auto aki = std::find_if(issued.begin(), issued.end(),
                                [](const CertExtension& e) { return e.kind == kOidAuthorityKeyIdentifier; });
  if (aki == issued.end() || aki->keyId.empty()) return 1;
  const CertExtension* ski = CertExtFind(issuing, kOidSubjectKeyIdentifier);
  if (!ski) return 0;
  return aki->keyId == ski->keyId ? 1 : 0;
}

}  // namespace

std::unique_ptr<Cert> CertDecode(const std::uint8_t* der, std::size_t length) {
  if (!der) return Fail(kErrNullPointer);
  const std::uint8_t* end = der + length;
  const std::uint8_t *outer = nullptr, *outerEnd = nullptr, *tbs = nullptr, *tbsEnd = nullptr;
  if (!Enter(der, end, kTagSequence, &outer, &outerEnd) ||
      !Enter(outer, outerEnd, kTagSequence, &tbs, &tbsEnd))
    return Fail(kErrBadFormat);
  auto cert = std::make_unique<Cert>();
  cert->der.assign(der, outerEnd);
  cert->tbs.assign(outer, tbsEnd);
  const std::uint8_t* p = tbs;
  std::int32_t size = 0;
  if (p < tbsEnd && *p == 0xA0) {
    const std::uint8_t *v = nullptr, *vEnd = nullptr;
    if (!Enter(p, tbsEnd, 0xA0, &v, &vEnd)) return Fail(kErrBadFormat);
    const std::uint32_t version = Asn1GetInt(v, vEnd, &size);
    if (!size || version > 2) return Fail(kErrUnsupportedVersion);
    cert->version = static_cast<std::int32_t>(version);
    p = vEnd;
  }
  // The serial number: kept whole, it may be up to 20 octets.
  std::int32_t header = 0, len = 0;
  if (p >= tbsEnd || *p != kTagInteger || !Asn1Header(p, tbsEnd, &header, &len, kLocDecode))
    return Fail(kErrBadFormat);
  cert->serialDer.assign(p, p + header + len);
  p += header + len;
  const std::int32_t innerAlgorithm = ReadAlgorithm(p, tbsEnd, &size);
  if (innerAlgorithm < 0) return Fail(kErrBadFormat);
  p += size;
  if (DNDecode(p, tbsEnd, cert->issuer, &size) != 0) return nullptr;
  p += size;
  const std::uint8_t *validity = nullptr, *validityEnd = nullptr;
  if (!Enter(p, tbsEnd, kTagSequence, &validity, &validityEnd)) return Fail(kErrBadFormat);
  if (!ReadTime(validity, validityEnd, &cert->notBeforeKind, &cert->notBefore, &size))
    return Fail(kErrBadFormat);
  validity += size;
  if (!ReadTime(validity, validityEnd, &cert->notAfterKind, &cert->notAfter, &size))
    return Fail(kErrBadFormat);
  p = validityEnd;
  if (DNDecode(p, tbsEnd, cert->subject, &size) != 0) return nullptr;
  p += size;
  if (!PublicKeyHeldInBits(p, tbsEnd)) return Fail(kErrAsn1NotBitString, kLocPublicKey);
  cert->publicKey = KeyDecodePublicInfo(p, static_cast<std::size_t>(tbsEnd - p), &size);
  if (!cert->publicKey) {
    // A key algorithm the toolkit does not offer is the certificate's
    // failure; a key that fails to decode keeps the key reader's word.
    if (CryptoGetError() == (kErrUnsupportedAlgorithm | kModKey << 16 | KeyInfoLocation() << 24))
      return Fail(kErrUnsupportedAlgorithm, kLocPublicKey);
    return nullptr;
  }
  p += size;
  // Issuer and subject unique identifiers ([1], [2]) are not read: a
  // certificate that carries one is refused below as not well formed.
  if (p < tbsEnd && *p == 0xA3) {
    if (cert->version != 2) return Fail(kErrBadVersion, kLocExtensionVersion);
    const std::uint8_t *x = nullptr, *xEnd = nullptr;
    if (!Enter(p, tbsEnd, 0xA3, &x, &xEnd)) return Fail(kErrBadFormat, kLocExtension);
    // An empty [3] carries no extensions: the certificate has none.
    if (x != xEnd && !ReadExtensions(x, xEnd, cert->extensions, 0)) return Fail(kErrBadFormat, kLocExtension);
    p = xEnd;
  }
  if (p != tbsEnd) return Fail(kErrBadFormat);
  p = tbsEnd;
  cert->sigAlgorithm = ReadAlgorithm(p, outerEnd, &size);
  if (cert->sigAlgorithm < 0) return Fail(kErrBadFormat);
  if (cert->sigAlgorithm != innerAlgorithm) return Fail(kErrUnmatched);
  p += size;
  int unused = 0;
  if (Asn1GetBitString(p, outerEnd, &size, &cert->signature, &unused) != 0 || unused != 0 ||
      p + size != outerEnd)
    return Fail(kErrBadFormat);
  cert->issuerText = DNToText(cert->issuer);
  cert->subjectText = DNToText(cert->subject);
  return cert;
}

const CertExtension* CertExtFind(const Cert& cert, std::int32_t kind) {
  for (const CertExtension& e : cert.extensions)
    if (e.kind == kind) return &e;
  return nullptr;
}

int CertIsCA(const Cert& cert) {
  if (cert.version == 0) return 0;
  const CertExtension* usage = CertExtFind(cert, kOidKeyUsage);
  const CertExtension* basic = CertExtFind(cert, kOidBasicConstraints);
  if (!usage && !basic) return 0;
  if ((usage && (usage->keyUsage & 0x06) != 0x06) || (basic && !basic->cA)) return -1;
  return 1;
}

int CertIsSelfIssued(const Cert& cert) {
  if (DNCompare(cert.issuer, cert.subject) != 0) return 0;
  return KeyIdsMatch(cert.extensions, cert);
}

int CertIssuedBy(const Cert& a, const Cert& b) {
  if (DNCompare(b.issuer, a.subject) != 0) return 0;
  return KeyIdsMatch(b.extensions, a);
}

int CrlIssuedBy(const Cert& cert, const Crl& crl) {
  if (DNCompare(crl.issuer, cert.subject) != 0) return 0;
  return KeyIdsMatch(crl.extensions, cert);
}

int CertVerifySignature(const Cert& cert, const CryptoKey& issuerKey) {
  return SigVerifyData(issuerKey, cert.tbs.data(), cert.tbs.size(), cert.signature.data(),
                       cert.signature.size(), cert.sigAlgorithm);
}

bool CertReadTime(const std::uint8_t* p, const std::uint8_t* end, std::int32_t* kind, std::tm* time,
                  std::int32_t* size) {
  return ReadTime(p, end, kind, time, size);
}

bool CertReadExtensions(const std::uint8_t* p, const std::uint8_t* end,
                        std::vector<CertExtension>& extensions, int depth) {
  return ReadExtensions(p, end, extensions, depth);
}

}  // namespace DOCDRV

/*
 * Converts the certificate policies extension between DER and a list of policies with their
 * qualifiers. Writers append content to the caller's buffer and then wrap it from a remembered
 * offset, working from the innermost element outwards; on failure they cut the buffer back to its
 * length at entry. The reader descends the same structure, decoding CPS addresses and user notices
 * and keeping other qualifiers as raw octets, which the writer puts back unchanged. Text set
 * through the constructors is converted to UTF-8 only when written.
 */
#include "crypto/x509/cert_policies.h"

#include "crypto/asn1/oid_table.h"
#include "crypto/asn1/string_kinds.h"
#include "crypto/error/crypto_error.h"
#include "crypto/x509/registry_ext_payload.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocPolicy = 0x20;  // X509EXT:EXTPOL(n)
// Limits the policies in a list and, separately, the qualifiers of one policy; applied when
// reading, not when writing.
constexpr std::size_t kMaxPolicies = 64;
constexpr std::size_t kMaxUtf8 = 254;  // longest organization or text written

int Fail(std::uint32_t reason, std::uint32_t location) {
  CryptoSetError(reason, kModExt, location, 0);
  return -1;
}

int WriteOidText(const std::string& dotted, Bytes& out) {
  const Bytes content = OidTextToContent(dotted);
  // Empty content means the dotted text did not convert. The check comes before anything is
  // appended, so out is unchanged on failure and callers need no cleanup for this step.
  if (content.empty() || content.size() > 32) return Fail(kErrAsn1BadOid, kLocPolicy + 1);
  Asn1SetTLV(out, kTagOid, content.data(), content.size());
  return 0;
}

// UTF-8 text cut at the last whole character within kMaxUtf8 octets.
std::string Cut(const std::string& text) {
  if (text.size() <= kMaxUtf8) return text;
  // text[n] is the first octet dropped. If it is a continuation octet, the cut steps back to that
  // character's lead octet: a three-octet character at 252 to 254 moves n from 254 to 252 and is
  // left out whole.
  std::size_t n = kMaxUtf8;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

// A DisplayText as UTF8String, whatever string type it was read with, from
// text held in kind (a UconvKind), cut at a whole character within kMaxUtf8
// octets. 0, or -1 when the text cannot be converted (the converter's error
// word).
int WriteText(int kind, const std::string& text, Bytes& out) {
  if (kind == kUconvUtf8) {
    Asn1SetString(out, kTagUtf8String, Cut(text));
    return 0;
  }
  Bytes converted;
  if (UconvConvert(kind, kUconvUtf8, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                   &converted, kMaxUtf8) < 0)
    return -1;
  Asn1SetTLV(out, kTagUtf8String, converted.data(), converted.size());
  return 0;
}

}  // namespace

int CertUserNoticeWrite(const CertUserNotice& notice, Bytes& out) {
  const std::size_t start = out.size();
  if (notice.hasReference) {
    const std::size_t ref = out.size();
    if (WriteText(notice.textKind, notice.organization, out) != 0) {
      out.resize(start);
      return -1;
    }
    const std::size_t numbers = out.size();
    // Negative numbers are left out. With none left the wrap below still writes an empty SEQUENCE,
    // which ReadNotice requires after the organization.
    for (std::int32_t n : notice.noticeNumbers)
      if (n >= 0) Asn1SetInt(out, static_cast<std::uint32_t>(n));
    Asn1WrapSequence(out, numbers);
    // The inner list is wrapped before the reference: a header put in at the later offset leaves
    // the earlier offset valid, while the reverse order would shift numbers.
    Asn1WrapSequence(out, ref);
  }
  if (notice.hasText && WriteText(notice.textKind, notice.explicitText, out) != 0) {
    // Goes back to start, so a reference already written is removed together with the failed text.
    out.resize(start);
    return -1;
  }
  Asn1WrapSequence(out, start);
  return 0;
}

namespace {

// A DisplayText as UTF-8 (a BMPString is converted) and its string type.
bool ReadText(const std::uint8_t* p, const std::uint8_t* end, std::string* text, std::uint8_t* tag,
              std::int32_t* size) {
  if (p >= end) return false;
  *tag = *p;
  if (*p != kTagUtf8String && *p != kTagIa5String && *p != kTagVisibleString &&
      *p != kTagBmpString)
    return false;
  return CertReadTextValue(p, end, text, size);
}

bool ReadNotice(const std::uint8_t* p, const std::uint8_t* end, CertUserNotice* notice) {
  if (!Asn1Enter(p, end, kTagSequence)) return false;
  std::int32_t size = 0;
  // Both parts are optional and told apart by tag: a SEQUENCE here is the reference, anything else
  // is taken as the explicit text.
  if (p < end && *p == kTagSequence) {
    const std::uint8_t* q = p;
    const std::uint8_t* e = end;
    // p moves past the whole reference while q and e stay inside it, so the explicit text is found
    // wherever the reading of the numbers stops.
    p = Asn1Skip(p, end);
    if (!p || !Asn1Enter(q, e, kTagSequence) ||
        !ReadText(q, e, &notice->organization, &notice->organizationTag, &size))
      return false;
    q += size;
    if (!Asn1Enter(q, e, kTagSequence)) return false;
    while (q < e) {
      const std::uint32_t n = Asn1GetInt(q, e, &size);
      // A size of 0 marks an integer that could not be read. Values above 0x7FFFFFFF would turn
      // negative in the signed field, and a 17th number is refused.
      if (!size || n > 0x7FFFFFFF || notice->noticeNumbers.size() >= 16) return false;
      notice->noticeNumbers.push_back(static_cast<std::int32_t>(n));
      q += size;
    }
    notice->hasReference = true;
  }
  if (p < end) {
    if (!ReadText(p, end, &notice->explicitText, &notice->textTag, &size)) return false;
    notice->hasText = true;
  }
  return true;
}

}  // namespace

int CertPolicyQualifierNewCPS(const std::string& uri, CertPolicyQualifier* q) {
  if (uri.empty()) return Fail(kErrNullPointer, kLocPolicy + 6);
  *q = CertPolicyQualifier();
  q->kind = kOidQualifierCps;
  q->qualifierId = "1.3.6.1.5.5.7.2.1";
  q->uri = uri;
  return 0;
}

int CertPolicyQualifierNewNotice(const std::string& organization, std::int32_t noticeNumber,
                                 const std::string& explicitText, CertPolicyQualifier* q) {
  if (organization.empty() && explicitText.empty()) return Fail(kErrNullPointer, kLocPolicy + 5);
  *q = CertPolicyQualifier();
  q->kind = kOidQualifierUserNotice;
  q->qualifierId = "1.3.6.1.5.5.7.2.2";
  // The caller's strings are held as Shift_JIS; WriteText relies on this kind to convert them.
  q->notice.textKind = kUconvShiftJis;
  if (!organization.empty()) {
    q->notice.hasReference = true;
    q->notice.organization = organization;
    // A negative number means none, and without an organization the number is ignored, since it
    // belongs to the reference.
    if (noticeNumber >= 0) q->notice.noticeNumbers.push_back(noticeNumber);
  }
  if (!explicitText.empty()) {
    q->notice.hasText = true;
    q->notice.explicitText = explicitText;
  }
  return 0;
}

int CertPolicyQualifierWrite(const CertPolicyQualifier& q, Bytes& out) {
  const std::size_t at = out.size();
  if (q.kind != kOidQualifierCps && q.kind != kOidQualifierUserNotice) {
    // raw holds the complete qualifier element with its SEQUENCE header and identifier, as
    // CertPoliciesRead stored it, so it must not be wrapped again.
    out.insert(out.end(), q.raw.begin(), q.raw.end());
    return 0;
  }
  if (WriteOidText(q.qualifierId, out) != 0) return -1;
  if (q.kind == kOidQualifierCps && Asn1SetIA5String(out, q.uri) != 0) {
    out.resize(at);
    return Fail(kErrAsn1NotIa5, kLocPolicy + 9);
  }
  if (q.kind == kOidQualifierUserNotice && CertUserNoticeWrite(q.notice, out) != 0) {
    out.resize(at);
    return -1;
  }
  Asn1WrapSequence(out, at);
  return 0;
}

// Estimates the encoded size from text lengths without encoding. Dotted text counts half its
// length: a lone policy "1.2.3" gives 8 + 5/2 + 8 = 18, where the encoding takes 8 octets.
std::int32_t CertPoliciesSize(const std::vector<CertPolicy>& policies) {
  std::size_t size = 8;
  for (const CertPolicy& policy : policies) {
    size += policy.policyId.size() / 2 + 8;
    for (const CertPolicyQualifier& q : policy.qualifiers) {
      std::size_t length = q.raw.size();
      if (q.kind == kOidQualifierCps) length = q.uri.size();
      // Text counts three octets for every two, as when a two-byte Shift_JIS character becomes
      // three octets of UTF-8: 10 and 20 octets of text give 30 / 2 * 3 + 16 = 61.
      if (q.kind == kOidQualifierUserNotice)
        length = (q.notice.organization.size() + q.notice.explicitText.size()) / 2 * 3 + 16;
      size += length + q.qualifierId.size() / 2 + 6;
    }
  }
  return size > 0x7FFFFFFF ? -1 : static_cast<std::int32_t>(size);
}

int CertPoliciesWrite(const std::vector<CertPolicy>& policies, Bytes& out) {
  const std::size_t start = out.size();
  for (const CertPolicy& policy : policies) {
    const std::size_t info = out.size();
    if (WriteOidText(policy.policyId, out) != 0) {
      out.resize(start);
      return -1;
    }
    // A policy without qualifiers gets no list at all rather than an empty SEQUENCE.
    if (!policy.qualifiers.empty()) {
      const std::size_t list = out.size();
      for (const CertPolicyQualifier& q : policy.qualifiers) {
        if (CertPolicyQualifierWrite(q, out) != 0) {
          out.resize(start);
          return -1;
        }
      }
      Asn1WrapSequence(out, list);
    }
    Asn1WrapSequence(out, info);
  }
  Asn1WrapSequence(out, start);
  return 0;
}

// Clears the list first and adds a policy once it is fully read. After -1 the list can still hold
// the policies before the bad one, so the result must be checked before using it.
int CertPoliciesRead(const std::uint8_t* der, std::size_t length, std::vector<CertPolicy>* policies) {
  const std::uint8_t* p = der;
  const std::uint8_t* end = der + length;
  policies->clear();
  if (!der || !Asn1Enter(p, end, kTagSequence)) return Fail(kErrBadFormat, kLocPolicy);
  while (p < end) {
    // The end of the element is taken before q and e narrow into it, so the outer loop advances by
    // the encoded length, whatever the inner parsing consumed.
    const std::uint8_t* next = Asn1Skip(p, end);
    const std::uint8_t* q = p;
    const std::uint8_t* e = end;
    Bytes oid;
    std::int32_t size = 0;
    if (!next || policies->size() >= kMaxPolicies || !Asn1Enter(q, e, kTagSequence) ||
        Asn1GetOid(q, e, &size, &oid) != 0)
      return Fail(kErrBadFormat, kLocPolicy);
    CertPolicy policy;
    policy.policyId = OidContentToText(oid.data(), oid.size());
    q += size;
    if (q < e) {
      if (!Asn1Enter(q, e, kTagSequence)) return Fail(kErrBadFormat, kLocPolicy);
      while (q < e) {
        const std::uint8_t* qualifierEnd = Asn1Skip(q, e);
        const std::uint8_t* r = q;
        const std::uint8_t* re = e;
        CertPolicyQualifier qualifier;
        if (!qualifierEnd || policy.qualifiers.size() >= kMaxPolicies ||
            !Asn1Enter(r, re, kTagSequence) || Asn1GetOid(r, re, &size, &oid) != 0)
          return Fail(kErrBadFormat, kLocPolicy);
        qualifier.qualifierId = OidContentToText(oid.data(), oid.size());
        // Reads the same identifier a second time, now as a table code, so it has to come before r
        // moves past it.
        qualifier.kind = CryptoOidRead(r, re);
        r += size;
        if (qualifier.kind == kOidQualifierCps) {
          if (Asn1GetIA5String(r, re, &size, &qualifier.uri) != 0)
            return Fail(kErrBadFormat, kLocPolicy);
        } else if (qualifier.kind == kOidQualifierUserNotice) {
          if (!ReadNotice(r, re, &qualifier.notice)) return Fail(kErrBadFormat, kLocPolicy);
        } else {
          // Copies from q, the element's start, not from r, which is already past the header and
          // identifier; CertPolicyQualifierWrite needs the whole element.
          qualifier.raw.assign(q, qualifierEnd);
        }
        policy.qualifiers.push_back(std::move(qualifier));
        q = qualifierEnd;
      }
    }
    policies->push_back(std::move(policy));
    p = next;
  }
  return 0;
}

}  // namespace DOCDRV

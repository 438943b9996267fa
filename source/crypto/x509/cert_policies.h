#pragma once
// The certificatePolicies extension (RFC 5280 4.2.1.4): policy records
// with their qualifiers (CPS pointers and user notices), read from and
// written to the extension's value.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "crypto/asn1/der.h"
#include "crypto/asn1/string_kinds.h"

namespace DOCDRV {

struct CertUserNotice {
  bool hasReference = false;
  std::string organization;  // in textKind
  std::vector<std::int32_t> noticeNumbers;
  bool hasText = false;
  std::string explicitText;  // in textKind
  // The encoding of both texts (a UconvKind): UTF-8 as read, so that every
  // character read is kept; Shift_JIS, the local character set, when built
  // by CertPolicyQualifierNewNotice. The writer converts them.
  int textKind = kUconvUtf8;
  // The string types as read; UTF8String when built here. The writer writes
  // both texts as UTF8String.
  std::uint8_t organizationTag = kTagUtf8String, textTag = kTagUtf8String;
};

struct CertPolicyQualifier {
  std::int32_t kind = 0;    // kOidQualifierCps, kOidQualifierUserNotice, or another id (0 unknown)
  std::string qualifierId;  // dotted decimal
  std::string uri;          // CPS pointer
  CertUserNotice notice;    // user notice
  Bytes raw;                // the qualifier element of any other kind
};

struct CertPolicy {
  std::string policyId;  // dotted decimal
  std::vector<CertPolicyQualifier> qualifiers;
};

// A CPS qualifier; 0, or -1 ("null pointer") for an empty URI.
int CertPolicyQualifierNewCPS(const std::string& uri, CertPolicyQualifier* qualifier);
// A user-notice qualifier; the texts are in the local character set
// (Shift_JIS) and the notice number is taken only with an organization.
// -1 ("null pointer") when both texts are empty.
int CertPolicyQualifierNewNotice(const std::string& organization, std::int32_t noticeNumber,
                                 const std::string& explicitText, CertPolicyQualifier* qualifier);

// An estimate of the encoded size of a policy list: 8, plus for each policy
// half its identifier text's length + 8, plus for each qualifier its value's
// length (for a notice half its texts' length x 3 + 16) + half its
// identifier text's length + 6.
std::int32_t CertPoliciesSize(const std::vector<CertPolicy>& policies);
// Appends one PolicyQualifierInfo (a qualifier of another kind as its raw
// element); 0 or -1 (a CPS URI that is not IA5, a notice text that cannot
// be converted), leaving out as it was on failure.
int CertPolicyQualifierWrite(const CertPolicyQualifier& qualifier, Bytes& out);
// Appends a UserNotice; 0 or -1 (a text that cannot be converted).
int CertUserNoticeWrite(const CertUserNotice& notice, Bytes& out);
// The extension value: SEQUENCE OF PolicyInformation. 0 or -1 (a CPS URI
// that is not IA5, an identifier that is not dotted decimal).
int CertPoliciesWrite(const std::vector<CertPolicy>& policies, Bytes& out);
// Reads the extension value; 0 or -1 with the error word set.
int CertPoliciesRead(const std::uint8_t* der, std::size_t length, std::vector<CertPolicy>* policies);

}  // namespace DOCDRV

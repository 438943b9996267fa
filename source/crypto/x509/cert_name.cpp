#include "crypto/x509/cert_name.h"

#include <cstring>
#include <vector>

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "foundation/drv_utf8.h"

namespace DOCDRV {

namespace {
constexpr std::uint32_t kLocName = 0x23;
constexpr std::uint32_t kLocValueText = 0x22;
constexpr char kNotString[] = "!not string!";

int Fail(std::uint32_t reason) {
  CryptoSetError(reason, kModAsn1, kLocName, 0);
  return -1;
}
}  // namespace

bool DNIsStringTag(std::int32_t tag) {
  switch (tag) {
    case kTagUtf8String:
    case 18:  // NumericString
    case kTagPrintableString:
    case kTagT61String:
    case 21:  // VideotexString
    case kTagIa5String:
    case 25:  // GraphicString
    case kTagVisibleString:
    case 27:  // GeneralString
    case kTagUniversalString:
    case kTagBmpString:
      return true;
    default:
      return false;
  }
}

int DNDecode(const std::uint8_t* element, const std::uint8_t* end, CertDN& name,
             std::int32_t* size) {
  name.entries.clear();
  *size = 0;
  std::int32_t header = 0, length = 0;
  if (!element || element >= end || *element != kTagSequence ||
      !Asn1Header(element, end, &header, &length, kLocName))
    return Fail(kErrBadFormat);
  const std::uint8_t* p = element + header;
  const std::uint8_t* stop = p + length;
  while (p < stop) {
    std::int32_t setHeader = 0, setLength = 0;
    if (*p != kTagSet || !Asn1Header(p, stop, &setHeader, &setLength, kLocName))
      return Fail(kErrBadFormat);
    const std::uint8_t* attr = p + setHeader;
    const std::uint8_t* setEnd = attr + setLength;
    if (attr >= setEnd) return Fail(kErrBadFormat);
    // Every value of a multi-valued relative name is read, not just the
    // first: openssl sorts the values of a set by their encoding, so the
    // common name of "CN=Hanna+OU=Signing" is the second one, and reading
    // only the first would lose it (no owner name, and signing with the
    // certificate would fail).
    for (bool first = true; attr < setEnd; first = false) {
      std::int32_t attrHeader = 0, attrLength = 0;
      if (*attr != kTagSequence || !Asn1Header(attr, setEnd, &attrHeader, &attrLength, kLocName))
        return Fail(kErrBadFormat);
      const std::uint8_t* attrEnd = attr + attrHeader + attrLength;
      if (name.Count() == kCertDNMaxEntries) return Fail(kErrBadFormat);
      const std::uint8_t* q = attr + attrHeader;
      std::int32_t oidSize = 0, valueSize = 0;
      CertDNEntry entry;
      entry.sameRdn = !first;
      entry.attributeType = CryptoOidRead(q, attrEnd, &oidSize);
      if (entry.attributeType < 0) return -1;
      q += oidSize;
      if (q >= attrEnd) return Fail(kErrBadFormat);
      entry.stringTag = *q;
      if (Asn1GetString(q, attrEnd, &valueSize, &entry.value) != 0 || q + valueSize != attrEnd)
        return Fail(kErrBadFormat);
      // A value that is no character string (an INTEGER, say) still reads:
      // its text is "!not string!" (DNValueText) and the failure word says
      // why; the octets stay in the record for comparing names.
      if (!DNIsStringTag(entry.stringTag)) CryptoSetError(kErrUnsupportedAlgorithm, kModAsn1, kLocValueText, 0);
      // BMPString values become text like UTF8String ones, so that a name
      // compares equal whichever of the two types a certificate chose.
      if (entry.stringTag == kTagBmpString) {
        entry.bmpOctets = entry.value;
        entry.value = BmpToUtf8(entry.bmpOctets);
      }
      name.entries.push_back(std::move(entry));
      attr = attrEnd;
    }
    p = setEnd;
  }
  *size = header + length;
  return 0;
}

std::string BmpToUtf8(const std::string& octets) {
  std::vector<std::uint16_t> units;
  units.reserve(octets.size() / 2);
  for (std::size_t i = 0; i + 1 < octets.size(); i += 2)
    units.push_back(static_cast<std::uint16_t>(static_cast<std::uint8_t>(octets[i]) << 8 |
                                               static_cast<std::uint8_t>(octets[i + 1])));
  return UTF16ToUTF8String(units.data(), units.size());
}

bool Utf8ToBmp(const std::string& text, std::string& octets) {
  octets.clear();
  const auto at = [&text](std::size_t i) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[i])); };
  const auto unit = [&octets](std::uint32_t u) {
    octets.push_back(static_cast<char>(u >> 8));
    octets.push_back(static_cast<char>(u & 0xFF));
  };
  for (std::size_t i = 0; i < text.size();) {
    const std::uint32_t lead = at(i++);
    std::uint32_t more = 0, c = lead, min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) more = 1, c = lead & 0x1F, min = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) more = 2, c = lead & 0x0F, min = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) more = 3, c = lead & 0x07, min = 0x10000;
    else if (lead >= 0x80) return false;
    if (text.size() - i < more) return false;
    for (; more > 0; --more, ++i) {
      if ((at(i) & 0xC0) != 0x80) return false;
      c = c << 6 | (at(i) & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    if (c >= 0x10000) {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      unit(c);
    }
  }
  return true;
}

// Values stay as read and their text is UTF-8, not Shift_JIS: Shift_JIS
// holds no accented Latin, Cyrillic, Hangul and most other characters of
// names, so converting would lose them (the signer's name in a signature
// included).
std::string DNValueText(const CertDNEntry& entry) {
  const std::string& v = entry.value;
  const auto octet = [&v](std::size_t i) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(v[i])); };
  std::string text;
  std::uint8_t utf8[8];
  if (!DNIsStringTag(entry.stringTag)) return kNotString;
  switch (entry.stringTag) {
    case kTagBmpString:  // converted when read
      return v;
    case kTagUniversalString:
      for (std::size_t i = 0; i + 3 < v.size(); i += 4) {
        std::uint32_t c = octet(i) << 24 | octet(i + 1) << 16 | octet(i + 2) << 8 | octet(i + 3);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        text.append(reinterpret_cast<const char*>(utf8), UTF8EncodeChar(utf8, c));
      }
      return text;
    case kTagT61String:
      for (std::size_t i = 0; i < v.size(); ++i)
        text.append(reinterpret_cast<const char*>(utf8), UTF8EncodeChar(utf8, octet(i)));
      return text;
    default:
      return v;
  }
}

std::string DNToText(const CertDN& name) {
  std::string text;
  for (const CertDNEntry& e : name.entries) {
    const std::string value = DNValueText(e);
    switch (e.attributeType) {
      case kOidUserId:
        text += "UID=" + value + ", ";
        break;
      case kOidEmailAddress:
        text += "/Email=" + value;
        break;
      case kOidCountryName:
      case kOidStateOrProvinceName:
      case kOidLocalityName:
      case kOidOrganizationName:
      case kOidOrganizationalUnitName:
      case kOidCommonName:
        text += CryptoObjectName(e.attributeType) + "=" + value + ", ";
        break;
      default:
        // The name text has one fixed form (six short names, UID and
        // /Email), the same in every certificate and list text compared with
        // it; every other type (serialNumber, organizationIdentifier ...) is
        // written as "??". The record keeps the type, so DNFind finds it.
        text += "?\?=" + value + ", ";
        break;
    }
  }
  return text;
}

int TextCompareNoCase(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    int x = static_cast<signed char>(a[i]), y = static_cast<signed char>(b[i]);
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  // The text that ends first is smaller, unless the other goes on with an
  // octet of 0x80 or above, which counts as negative.
  if (a.size() < b.size()) return static_cast<signed char>(b[n]) < 0 ? 1 : -1;
  return static_cast<signed char>(a[n]) < 0 ? -1 : 1;
}

int BMPCompare(const std::string& a, const std::string& b) {
  for (std::size_t i = 0;; i += 2) {
    auto unit = [](const std::string& s, std::size_t at) {
      const unsigned hi = at < s.size() ? static_cast<std::uint8_t>(s[at]) : 0;
      const unsigned lo = at + 1 < s.size() ? static_cast<std::uint8_t>(s[at + 1]) : 0;
      return hi << 8 | lo;
    };
    const unsigned x = unit(a, i), y = unit(b, i);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

int DNCompare(const CertDN& a, const CertDN& b) {
  if (a.Count() != b.Count()) return a.Count() < b.Count() ? -1 : 1;
  for (int i = 0; i < a.Count(); ++i) {
    const CertDNEntry& x = a.entries[static_cast<std::size_t>(i)];
    const CertDNEntry& y = b.entries[static_cast<std::size_t>(i)];
    int c;
    if (x.stringTag == kTagUtf8String || y.stringTag == kTagUtf8String)
      c = x.value.compare(y.value);
    else if (x.stringTag == kTagBmpString || y.stringTag == kTagBmpString)
      c = BMPCompare(x.value, y.value);
    else
      c = TextCompareNoCase(x.value, y.value);
    if (c) return c < 0 ? -1 : 1;
  }
  return 0;
}

const std::string* DNFind(const CertDN& name, std::int32_t attributeType, int* index) {
  for (int i = 0; i < name.Count(); ++i)
    if (name.entries[static_cast<std::size_t>(i)].attributeType == attributeType) {
      if (index) *index = i;
      return &name.entries[static_cast<std::size_t>(i)].value;
    }
  return nullptr;
}

}  // namespace DOCDRV

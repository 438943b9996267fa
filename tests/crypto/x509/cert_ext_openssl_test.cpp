// A certificate made by `openssl req -x509` carrying every extension whose
// value the toolkit decodes: each decoded value, printed in openssl's words,
// is the block `openssl x509 -text` prints for that extension.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto/x509/cert.h"
#include "crypto_test_util.h"

namespace cert_ext_openssl_test {

namespace {

using namespace DOCDRV;
using crypto_test::OpenSsl;
using crypto_test::ReadFile;

// The fixture picks section v3 by name; dir_sect and dp_sect are reached from entries inside it.
// Printed and the tests below lean on details here, such as both policyConstraints numbers being
// set, 17 key purposes and the distribution point with reasons and an issuer, so a change here has
// to be matched there.
const char kConfig[] = R"([req]
distinguished_name = dn
[dn]
[v3]
subjectAltName = email:hanako@example.org,DNS:example.org,URI:http://example.org/x,IP:192.0.2.1,IP:2001:db8::1,RID:1.2.3.4,dirName:dir_sect,otherName:1.3.6.1.4.1.311.20.2.3;UTF8:hanako@example.org
issuerAltName = URI:http://issuer.example.org/,email:ca@example.org
authorityInfoAccess = OCSP;URI:http://ocsp.example.org/,caIssuers;URI:http://ca.example.org/ca.crt
crlDistributionPoints = URI:http://crl.example.org/a.crl,dp_sect
nameConstraints = critical,permitted;DNS:.example.org,permitted;IP:192.168.0.0/255.255.0.0,excluded;email:.bad.example,excluded;dirName:dir_sect
policyMappings = 1.2.3.4:1.2.3.5,1.2.3.6:1.2.3.7
policyConstraints = requireExplicitPolicy:2,inhibitPolicyMapping:3
basicConstraints = critical,CA:true,pathlen:0
noCheck = ignored
nsCertType = client,email,objsign
extendedKeyUsage = 1.2.3.1,1.2.3.2,1.2.3.3,1.2.3.4,1.2.3.5,1.2.3.6,1.2.3.7,1.2.3.8,1.2.3.9,1.2.3.10,1.2.3.11,1.2.3.12,1.2.3.13,1.2.3.14,1.2.3.15,1.2.3.16,1.2.3.17
freshestCRL = URI:http://crl.example.org/delta.crl
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid,issuer:always
[dir_sect]
C = JP
O = Tarvoni Test
CN = Directory Name
[dp_sect]
fullname = URI:http://crl.example.org/b.crl
reasons = keyCompromise,CACompromise
CRLissuer = dirName:dir_sect
)";

// Splits at whitespace and joins the words with single spaces, so openssl's indentation, line
// breaks and trailing blanks do not count in the comparison.
std::string Collapse(const std::string& s) {
  std::istringstream in(s);
  std::string word, out;
  while (in >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

// Each extension's header line ("X509v3 Basic Constraints: critical") and
// the lines below it, whitespace collapsed.
struct PrintedExtension {
  // Taken from the header line, not from the body.
  bool critical = false;
  std::string body;
};

// Reads by indentation: a header has twelve spaces exactly, and deeper lines belong to the latest
// header. The result is keyed by the header text before its colon. The text must contain the
// extensions heading, since substr throws when find returns npos.
std::map<std::string, PrintedExtension> PrintedExtensions(const std::string& text) {
  std::map<std::string, PrintedExtension> out;
  std::istringstream lines(text.substr(text.find("X509v3 extensions:")));
  std::string line, current;
  // Drops the "X509v3 extensions:" line itself, which would otherwise end the loop at once or be
  // taken for content.
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    if (line.empty()) continue;  // the empty body of OCSP No Check
    // The extensions end at a line indented by less than four spaces, or by four and then an S,
    // which is where the signature algorithm follows.
    if (line.compare(0, 4, "    ") != 0 || line.compare(0, 5, "    S") == 0) break;
    // The length test comes first so that index 12 exists; a space there means a deeper line,
    // which is body text.
    if (line.size() > 12 && line.compare(0, 12, "            ") == 0 && line[12] != ' ') {
      const auto colon = line.find(':');
      current = line.substr(12, colon - 12);
      // The search starts at the colon, so the word counts only as the flag after the label.
      out[current].critical = line.find("critical", colon) != std::string::npos;
    } else if (!current.empty()) {
      // The newline keeps the last word of one line apart from the first of the next until
      // Collapse runs.
      out[current].body += line + "\n";
    }
  }
  for (auto& e : out) e.second.body = Collapse(e.second.body);
  return out;
}

// The separator goes between bytes only: 0A and FF give "0A:FF", and no bytes give an empty
// string.
std::string Hex(const std::uint8_t* p, std::size_t n, const char* sep = ":") {
  std::string s;
  char buf[4];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof(buf), "%02X", p[i]);
    s += (i ? sep : "") + std::string(buf);
  }
  return s;
}

std::string Address(const Bytes& a) {
  std::string s;
  if (a.size() == 4 || a.size() == 8) {
    for (std::size_t i = 0; i < a.size(); ++i)
      s += (i == 4 ? "/" : (i ? "." : "")) + std::to_string(a[i]);
    return s;
  }
  for (std::size_t i = 0; i + 1 < a.size(); i += 2) {
    char buf[8];
    std::snprintf(buf, sizeof(buf), "%X", a[i] << 8 | a[i + 1]);
    s += (i ? ":" : "") + std::string(buf);
  }
  return s;
}

// openssl's words for a name; directory names in the slash form of
// general-name lists or the comma form of distribution points.
std::string NamePrinted(const CertGeneralName& n, bool commaNames, bool constraint = false) {
  switch (n.type) {
    case kGnRfc822Name: return "email:" + n.text;
    case kGnDnsName: return "DNS:" + n.text;
    case kGnUri: return "URI:" + n.text;
    // Name constraints are printed with the short "IP:" label, name lists with the longer one.
    case kGnIpAddress: return (constraint ? "IP:" : "IP Address:") + Address(n.octets);
    case kGnRegisteredId: return "Registered ID:" + n.text;
    case kGnOtherName: {
      // A failed EXPECT in these helpers marks the test as failed but still lets the text be built
      // and compared.
      EXPECT_EQ(n.other.typeText, "1.3.6.1.4.1.311.20.2.3");
      EXPECT_EQ(n.other.typeId, kOidMsUpn);
      // Skips the tag and a one-byte length to reach the text. That suits the 18-character value
      // in the config and holds for values below 128 bytes.
      return "othername: UPN::" + std::string(n.other.valueDer.begin() + 2, n.other.valueDer.end());
    }
    case kGnDirectoryName: {
      std::string s = "DirName:";
      for (std::size_t i = 0; i < n.directory.entries.size(); ++i) {
        const CertDNEntry& e = n.directory.entries[i];
        const std::string key = CryptoObjectName(e.attributeType);
        // An entry with key C and value JP becomes "/C=JP" in the slash form and "C = JP" in the
        // comma form, where entries after the first get ", " in front.
        s += commaNames ? (i ? ", " : "") + key + " = " + e.value : "/" + key + "=" + e.value;
      }
      return s;
    }
    // Keeps the number of a type with no case here visible in the mismatch message.
    default: return "<type " + std::to_string(n.type) + ">";
  }
}

std::string NamesPrinted(const std::vector<CertGeneralName>& names, const char* sep, bool commaNames) {
  std::string s;
  for (const CertGeneralName& n : names) s += (s.empty() ? "" : sep) + NamePrinted(n, commaNames);
  return s;
}

// Bit 0 is the top bit of the first octet, as in an ASN.1 BIT STRING. For the reasons, 0x60 has
// bits 1 and 2 set and gives "Key Compromise, CA Compromise". Octets that are absent count as
// clear, and bits past the word list are ignored.
std::string BitsPrinted(const Bytes& bits, const std::vector<const char*>& words) {
  std::string s;
  for (std::size_t i = 0; i < words.size(); ++i)
    if (i / 8 < bits.size() && (bits[i / 8] & (0x80 >> (i % 8)))) s += (s.empty() ? "" : ", ") + std::string(words[i]);
  return s;
}

// The block openssl prints for a decoded extension.
std::string Printed(const CertExtension& ext) {
  const CertExtPayload& p = ext.payload;
  switch (ext.kind) {
    case kOidSubjectAltName:
    case kOidIssuerAltName: return NamesPrinted(p.names, ", ", false);
    case kOidAuthorityInfoAccess: {
      std::string s;
      for (const CertAccessDescription& d : p.access)
        s += std::string(s.empty() ? "" : " ") + (d.methodId == kOidAccessOcsp ? "OCSP" : "CA Issuers") +
             " - " + NamePrinted(d.location, false);
      return s;
    }
    case kOidCrlDistributionPoints: {
      std::string s;
      for (const CertDistributionPoint& d : p.points) {
        EXPECT_EQ(d.pointKind, kPointNameFull);
        s += std::string(s.empty() ? "" : " ") + "Full Name: " + NamesPrinted(d.pointNames, " ", true);
        // A point without reasons or CRL issuer gets no such heading, as with the first point in
        // the config.
        if (!d.reasons.empty())
          s += " Reasons: " + BitsPrinted(d.reasons, {"Unused", "Key Compromise", "CA Compromise",
                                                      "Affiliation Changed", "Superseded"});
        if (!d.crlIssuer.empty()) s += " CRL Issuer: " + NamesPrinted(d.crlIssuer, " ", true);
      }
      return s;
    }
    case kOidNameConstraints: {
      std::string s;
      // Walks pointers to the two lists, so the address tells below which heading to print. An
      // empty list gets no heading.
      for (const auto* list : {&p.permitted, &p.excluded}) {
        if (list->empty()) continue;
        s += std::string(s.empty() ? "" : " ") + (list == &p.permitted ? "Permitted:" : "Excluded:");
        for (const CertGeneralSubtree& t : *list) {
          // The config names no bounds, so the decoded values must be the ones for absent fields:
          // 0 and -1.
          EXPECT_EQ(t.minimum, 0);
          EXPECT_EQ(t.maximum, -1);
          s += " " + NamePrinted(t.base, true, true);
        }
      }
      return s;
    }
    case kOidPolicyMappings: {
      std::string s;
      for (const CertPolicyMapping& m : p.mappings)
        s += (s.empty() ? "" : ", ") + m.issuerDomainPolicy + ":" + m.subjectDomainPolicy;
      return s;
    }
    case kOidPolicyConstraints:
      // Both numbers are printed without a test for absence, which works because the config sets
      // both; a missing one would show as -1.
      return "Require Explicit Policy:" + std::to_string(p.requireExplicitPolicy) +
             ", Inhibit Policy Mapping:" + std::to_string(p.inhibitPolicyMapping);
    case kOidBasicConstraints:
      // The field keeps the octet as read, and DER encodes TRUE as FF.
      EXPECT_EQ(p.cAOctet, 0xFF);
      // Absence is -1, not 0, so the config's path length of zero is still printed: "CA:TRUE,
      // pathlen:0".
      return std::string("CA:") + (p.cAOctet ? "TRUE" : "FALSE") +
             (p.pathLen >= 0 ? ", pathlen:" + std::to_string(p.pathLen) : "");
    case kOidOcspNoCheck: return "";
    case kOidNetscapeCertType:
      // The single octet is wrapped in a byte list for BitsPrinted. client, email and objsign are
      // bits 0, 2 and 3, so 0xB0 gives "SSL Client, S/MIME, Object Signing".
      return BitsPrinted({p.netscapeCertType},
                         {"SSL Client", "SSL Server", "S/MIME", "Object Signing", "Unused", "SSL CA", "S/MIME CA",
                          "Object Signing CA"});
    case kOidExtendedKeyUsage: {
      std::string s;
      for (const std::string& purpose : p.purposes) s += (s.empty() ? "" : ", ") + purpose;
      return s;
    }
    case kOidAuthorityKeyIdentifier: {
      // openssl prints the number's magnitude: a random serial with its top
      // bit set carries a 00 sign byte in DER that it leaves out.
      const Bytes& serial = p.authoritySerialDer;
      // Bytes 0 and 1 are the INTEGER's tag and length, so the number starts at index 2. For 02 03
      // 00 9A BC one more byte is skipped and 9A:BC printed. The size test guards the read of
      // index 3.
      const std::size_t sign = serial.size() > 3 && serial[2] == 0 && serial[3] >= 0x80 ? 1 : 0;
      return (ext.keyId.empty() ? "" : "keyid:" + Hex(ext.keyId.data(), ext.keyId.size()) + " ") +
             NamesPrinted(p.names, " ", false) + " serial:" + Hex(serial.data() + 2 + sign, serial.size() - 2 - sign);
    }
    default: return "<not compared>";
  }
}

// Drives the comparison loop: each kind here is looked up in the certificate and its label in
// openssl's text, so a label must match the printed header up to its colon. Extended key usage is
// left out because its decoded list is cut short and needs a check of its own.
const std::map<std::int32_t, std::string>& Labels() {
  static const std::map<std::int32_t, std::string> labels = {
      {kOidSubjectAltName, "X509v3 Subject Alternative Name"},
      {kOidIssuerAltName, "X509v3 Issuer Alternative Name"},
      {kOidAuthorityInfoAccess, "Authority Information Access"},
      {kOidCrlDistributionPoints, "X509v3 CRL Distribution Points"},
      {kOidNameConstraints, "X509v3 Name Constraints"},
      {kOidPolicyMappings, "X509v3 Policy Mappings"},
      {kOidPolicyConstraints, "X509v3 Policy Constraints"},
      {kOidBasicConstraints, "X509v3 Basic Constraints"},
      {kOidOcspNoCheck, "OCSP No Check"},
      {kOidNetscapeCertType, "Netscape Cert Type"},
      {kOidAuthorityKeyIdentifier, "X509v3 Authority Key Identifier"},
  };
  return labels;
}

// SetUp runs before each test, so every test has a fresh key and certificate. The DER bytes and
// the text come from the same PEM file, which is what makes decoder and print comparable.
class CertExtOpenSslTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = crypto_test::TestDir();
    // The size less one leaves the literal's terminating NUL out of the file.
    crypto_test::WriteFile(dir_ + "/ext.cnf", Bytes(kConfig, kConfig + sizeof(kConfig) - 1));
    OpenSsl("req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " + dir_ + "/k.pem -out " +
            dir_ + "/c.pem -subj /CN=Extensions -config " + dir_ + "/ext.cnf -extensions v3 -days 3");
    OpenSsl("x509 -in " + dir_ + "/c.pem -outform DER -out " + dir_ + "/c.der");
    der_ = ReadFile(dir_ + "/c.der");
    text_ = OpenSsl("x509 -in " + dir_ + "/c.pem -noout -text");
  }
  std::string dir_, text_;
  Bytes der_;
};

TEST_F(CertExtOpenSslTest, DecodedValuesAreWhatOpenSslPrints) {
  const auto cert = CertDecode(der_.data(), der_.size());
  ASSERT_TRUE(cert) << CryptoErrorMessage();
  const auto printed = PrintedExtensions(text_);
  for (const auto& label : Labels()) {
    SCOPED_TRACE(label.second);
    const CertExtension* ext = CertExtFind(*cert, label.first);
    ASSERT_TRUE(ext);
    // Checked before the lookups below, because map::at throws for a missing key.
    ASSERT_TRUE(printed.count(label.second));
    EXPECT_EQ(ext->critical, printed.at(label.second).critical);
    EXPECT_EQ(Printed(*ext), printed.at(label.second).body);
  }
  // Seventeen purposes: the first sixteen are kept.
  const CertExtension* usage = CertExtFind(*cert, kOidExtendedKeyUsage);
  ASSERT_TRUE(usage);
  ASSERT_EQ(usage->payload.purposes.size(), 16u);
  // Adding the one dropped purpose must give openssl's full list, which proves that the first
  // sixteen were kept in order.
  EXPECT_EQ(Printed(*usage) + ", 1.2.3.17", printed.at("X509v3 Extended Key Usage").body);
  // freshestCRL is outside the table: its value octets only.
  const auto fresh = std::find_if(cert->extensions.begin(), cert->extensions.end(),
                                  [](const CertExtension& e) { return e.oid == "2.5.29.46"; });
  ASSERT_NE(fresh, cert->extensions.end());
  EXPECT_EQ(fresh->kind, 0);
  // The URI alone has 32 characters, so a value of 20 bytes or less would have been cut.
  EXPECT_GT(fresh->value.size(), 20u);
}

TEST_F(CertExtOpenSslTest, NamesWriteBackAsRead) {
  const auto cert = CertDecode(der_.data(), der_.size());
  ASSERT_TRUE(cert) << CryptoErrorMessage();
  for (std::int32_t kind : {kOidSubjectAltName, kOidIssuerAltName}) {
    const CertExtension* ext = CertExtFind(*cert, kind);
    ASSERT_TRUE(ext);
    Bytes out;
    ASSERT_EQ(GeneralNamesToDER(ext->payload.names, out), 0);
    // Equality with the original octets shows that the decoded names lose nothing that writing
    // needs.
    EXPECT_EQ(out, ext->value);
  }
  // Subtrees are implicitly tagged inside the extension: compare after the
  // SEQUENCE tag is put back.
  const CertExtension* nc = CertExtFind(*cert, kOidNameConstraints);
  ASSERT_TRUE(nc);
  Bytes both;
  for (const auto* list : {&nc->payload.permitted, &nc->payload.excluded}) {
    // The writer appends, so the size beforehand is the offset where this list's own SEQUENCE tag
    // will land. Replacing that byte with [0] or [1] leaves the lengths valid.
    const std::size_t at = both.size();
    ASSERT_EQ(GeneralSubtreesToDER(*list, both), 0);
    both[at] = list == &nc->payload.permitted ? 0xA0 : 0xA1;
  }
  // Wrapped last: the outer header goes in front and shifts the bytes, so offsets taken before it
  // would no longer fit.
  Asn1WrapSequence(both, 0);
  EXPECT_EQ(both, nc->value);
}

TEST_F(CertExtOpenSslTest, MalformedKnownValueFailsTheCertificate) {
  // OCSP no-check must be NULL: an INTEGER 0 in its place fails the whole
  // certificate, and so does a dNSName made constructed.
  const Bytes nocheck = {0x06, 0x09, 0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x30, 0x01, 0x05, 0x04, 0x02, 0x05, 0x00};
  auto at = std::search(der_.begin(), der_.end(), nocheck.begin(), nocheck.end());
  ASSERT_NE(at, der_.end());
  Bytes broken = der_;
  // Offset 13 is the tag of the NULL, after 11 bytes of OID element and two of OCTET STRING
  // header. Changing only that byte keeps every enclosing length correct, so the failure is due to
  // the value's type.
  broken[static_cast<std::size_t>(at - der_.begin()) + 13] = 0x02;
  EXPECT_FALSE(CertDecode(broken.data(), broken.size()));

  const std::string dns = "example.org";
  // Tag [2] and length 11 precede the text. The ".example.org" constraint has length 12 and so
  // cannot match.
  Bytes pattern = {0x82, static_cast<std::uint8_t>(dns.size())};
  pattern.insert(pattern.end(), dns.begin(), dns.end());
  at = std::search(der_.begin(), der_.end(), pattern.begin(), pattern.end());
  ASSERT_NE(at, der_.end());
  // Starts again from the intact certificate, so this failure does not come from the first edit.
  broken = der_;
  // 0xA2 is 0x82 with the constructed bit 0x20 set; the length and text stay the same.
  broken[static_cast<std::size_t>(at - der_.begin())] = 0xA2;
  EXPECT_FALSE(CertDecode(broken.data(), broken.size()));
}

}  // namespace

}  // namespace cert_ext_openssl_test

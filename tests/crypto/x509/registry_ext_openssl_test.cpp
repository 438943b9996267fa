// Certificates made by openssl with the text-valued Netscape extensions and
// the private extensions of the 1.2.392.100300 arc: each decoded value,
// written out as the primitives it holds, is what `openssl asn1parse`
// reads from the same bytes, and the texts are what `openssl x509 -text`
// prints.
#include <gtest/gtest.h>

#include <cstdio>

#include "asn1parse_tokens.h"
#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto/x509/cert.h"
#include "crypto_test_util.h"
#include "openssl_text.h"

namespace registry_ext_openssl_test {

namespace {

using namespace DOCDRV;
using crypto_test::OpenSsl;
using crypto_test::OpenSslOidName;

// The extension sections are openssl's ASN.1 generation syntax, and fields are encoded in the
// order listed. PayloadTokens emits its tokens in that same order, and the first test checks
// literals taken from here: the 34 octets of keydata, serial 1234567, flag bits 0 and 2, and five
// triples. A change to a value or its position has to be carried through to both.
const char kConfig[] = R"([req]
distinguished_name = dn
[dn]
[v3]
nsComment = "Tarvoni comment, plain"
nsCaRevocationUrl = http://ca.example.org/revoke
1.2.392.100300.1.1.1 = ASN1:SEQUENCE:policies
1.2.392.100300.1.1.2 = ASN1:UTF8String:Tokyo Legal Affairs Bureau
1.2.392.100300.1.1.3 = ASN1:SEQUENCE:corp
1.2.392.100300.1.2.105 = ASN1:SEQUENCE:keydata
1.2.392.100300.1.2.104 = ASN1:FORMAT:HEX,OCTETSTRING:0011223344
1.2.392.100300.1.2.21 = ASN1:SEQUENCE:triples
1.2.392.100300.1.2.22 = ASN1:SEQUENCE:numbered
1.2.392.100300.1.2.1 = ASN1:SEQUENCE:regcert
1.2.392.100300.1.2.2 = ASN1:SEQUENCE:regref
[policies]
p1 = SEQUENCE:policy1
p2 = SEQUENCE:policy2
[policy1]
id = OID:1.2.392.100300.1.1.9
[policy2]
id = OID:1.2.3.4.5
q = SEQUENCE:quals
[quals]
q1 = SEQUENCE:cps
[cps]
id = OID:1.3.6.1.5.5.7.2.1
uri = IA5STRING:http://cps.example.org/
[corp]
t0 = EXP:0,UTF8String:Tarvoni KK
t2 = EXP:2,PRINTABLESTRING:1234-01-567890
t6 = EXP:6,IA5STRING:registry@example.org
[keydata]
id = OID:sha256
v = FORMAT:HEX,OCTETSTRING:000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f2021
[triples]
a = SEQUENCE:triple1
b = SEQUENCE:triple2
c = SEQUENCE:triple1
d = SEQUENCE:triple2
e = SEQUENCE:triple1
[triple1]
x = OID:rsaEncryption
y = OID:sha256
z = OID:1.2.3.99
[triple2]
x = OID:commonName
y = OID:organizationName
z = OID:countryName
[numbered]
n = INT:7
l = SEQUENCE:triples
[regcert]
first = SEQUENCE:regfirst
flags = FORMAT:BITLIST,BITSTRING:0,2
n = INT:42
alg = EXP:3,OID:rsaEncryption
key = FORMAT:HEX,BITSTRING:a1b2c3
[regfirst]
serial = IMP:1,INT:1234567
issuer = EXP:3,SEQUENCE:name
[name]
r1 = SET:rdn1
r2 = SET:rdn2
[rdn1]
a = SEQUENCE:atv1
[rdn2]
a = SEQUENCE:atv2
[atv1]
t = OID:organizationName
v = UTF8String:Registry Org
[atv2]
t = OID:commonName
v = PRINTABLESTRING:Registry CA
[regref]
first = SEQUENCE:reffirst
second = SEQUENCE:refsecond
[reffirst]
n = INT:3
[refsecond]
issuer = EXP:4,SEQUENCE:name
tail = OCTETSTRING:ref
)";

// Two upper-case digits per octet without separators, the form in which asn1parse shows a hex
// dump.
std::string Upper(const Bytes& b) {
  std::string s;
  char buf[3];
  for (std::uint8_t c : b) {
    std::snprintf(buf, sizeof(buf), "%02X", c);
    s += buf;
  }
  return s;
}

// asn1parse prints an INTEGER in upper-case hex with at least two digits, so 7 becomes "07" and 42
// becomes "2A". This holds for non-negative values; a negative one would come out here as eight
// digits of two's complement.
std::string IntToken(std::int32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof(buf), "%02X", static_cast<unsigned>(v));
  return std::string("INTEGER:") + buf;
}

// A tag outside these three gives "?", which matches no type name openssl prints, so the token
// comparison fails instead of passing over it.
const char* StringType(std::int32_t tag) {
  switch (tag) {
    case kTagUtf8String: return "UTF8STRING";
    case kTagPrintableString: return "PRINTABLESTRING";
    case kTagIa5String: return "IA5STRING";
    default: return "?";
  }
}

// Ids and dotted texts both end in OpenSslOidName, so the two helpers spell the same OID alike.
// This one first turns the toolkit's id into its dotted form.
std::string Oid(std::int32_t id) { return "OBJECT:" + OpenSslOidName(CryptoOidDotted(id)); }
std::string OidText(const std::string& dotted) { return "OBJECT:" + OpenSslOidName(dotted); }

// Appends two tokens per entry, the attribute type and then the value under its own string type,
// since the config mixes UTF8String and PrintableString in one name. It adds to the list without
// clearing it, so the caller's position decides where the name stands.
void AddName(const CertDN& name, std::vector<std::string>& out) {
  for (const CertDNEntry& e : name.entries) {
    out.push_back(Oid(e.attributeType));
    out.push_back(std::string(StringType(e.stringTag)) + ":" + e.value);
  }
}

// The primitives with a printed value that the payload of an extension
// holds, in the order of the encoding (a fifth triple, not kept, is cut
// from openssl's list by the table).
std::vector<std::string> PayloadTokens(const CertExtension& ext) {
  const CertRegistryPayload& r = ext.payload.registry;
  std::vector<std::string> out;
  switch (ext.kind) {
    case kOidRegistrar: out.push_back("UTF8STRING:" + ext.payload.text); break;
    case kOidRegistryPolicies:
      // A policy without qualifiers gives its OID alone. The config's two policies therefore make
      // four tokens: one for the first, and OID, qualifier OID and URI for the second.
      for (const CertPolicy& p : r.policies) {
        out.push_back(OidText(p.policyId));
        for (const CertPolicyQualifier& q : p.qualifiers) {
          out.push_back(OidText(q.qualifierId));
          out.push_back("IA5STRING:" + q.uri);
        }
      }
      break;
    case kOidRegistryCorporation:
      // Index n of texts is the field tagged [n], so t0, t2 and t6 of the config are found at 0, 2
      // and 6. The string types are those the config assigns.
      out.push_back("UTF8STRING:" + r.texts[0]);
      out.push_back("PRINTABLESTRING:" + r.texts[2]);
      out.push_back("IA5STRING:" + r.texts[6]);
      break;
    case kOidRegistryKeyData:
      out.push_back(Oid(r.objectId));
      out.push_back("OCTET STRING [HEX DUMP]:" + Upper(r.octets));
      break;
    case kOidRegistryOctets: out.push_back("OCTET STRING [HEX DUMP]:" + Upper(r.octets)); break;
    // The number precedes the list in the encoding, so its token goes out first and the triples
    // follow by falling through.
    case kOidRegistryNumberedTriples: out.push_back(IntToken(r.number)); [[fallthrough]];
    case kOidRegistryIdTriples:
      for (const CertIdTriple& t : r.triples)
        for (std::int32_t id : t) out.push_back(id ? Oid(id) : "OBJECT:1.2.3.99");
      break;
    case kOidRegistryCertificate:
      // The name comes before the number here and after it in the reference below, as the two
      // encodings have them.
      AddName(r.name, out);
      out.push_back(IntToken(r.number));
      out.push_back(Oid(r.objectId));
      break;
    case kOidRegistryReference:
      out.push_back(IntToken(r.number));
      AddName(r.name, out);
      // asn1parse shows printable octets as plain text, not as a hex dump. Skipping two bytes
      // drops the tag and a one-byte length, which is right for contents under 128 bytes: 04 03 72
      // 65 66 leaves "ref".
      out.push_back("OCTET STRING:" + std::string(r.trailingDer.begin() + 2, r.trailingDer.end()));
      break;
    default: break;
  }
  return out;
}

// SetUp runs before each test, so every test gets a newly made key and certificate. The PEM file
// stays in dir_ for openssl to read again, while der_ holds the same certificate for CertDecode.
class RegistryExtOpenSslTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = crypto_test::TestDir();
    // The terminating zero of the literal is left out of the file.
    crypto_test::WriteFile(dir_ + "/ext.cnf", Bytes(kConfig, kConfig + sizeof(kConfig) - 1));
    OpenSsl("req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " + dir_ + "/k.pem -out " +
            dir_ + "/c.pem -subj /CN=Registry -config " + dir_ + "/ext.cnf -extensions v3 -days 3");
    OpenSsl("x509 -in " + dir_ + "/c.pem -outform DER -out " + dir_ + "/c.der");
    der_ = crypto_test::ReadFile(dir_ + "/c.der");
  }
  std::string dir_;
  Bytes der_;
};

TEST_F(RegistryExtOpenSslTest, EachValueHoldsWhatAsn1ParseReads) {
  const auto cert = CertDecode(der_.data(), der_.size());
  ASSERT_TRUE(cert) << CryptoErrorMessage();
  struct Row {
    std::int32_t kind;
    const char* dotted;
    std::size_t tokensCut;  // openssl tokens past the kept entries
  };
  const Row rows[] = {
      {kOidRegistrar, "1.2.392.100300.1.1.2", 0},         {kOidRegistryPolicies, "1.2.392.100300.1.1.1", 0},
      {kOidRegistryCorporation, "1.2.392.100300.1.1.3", 0}, {kOidRegistryKeyData, "1.2.392.100300.1.2.105", 0},
      {kOidRegistryOctets, "1.2.392.100300.1.2.104", 0},  {kOidRegistryIdTriples, "1.2.392.100300.1.2.21", 3},
      {kOidRegistryNumberedTriples, "1.2.392.100300.1.2.22", 3},
      {kOidRegistryCertificate, "1.2.392.100300.1.2.1", 0}, {kOidRegistryReference, "1.2.392.100300.1.2.2", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dotted);
    EXPECT_EQ(CryptoOidDotted(row.kind), row.dotted);
    const CertExtension* ext = CertExtFind(*cert, row.kind);
    ASSERT_TRUE(ext);
    EXPECT_EQ(ext->oid, row.dotted);
    std::vector<std::string> expected = crypto_test::Asn1ParseTokens(ext->value, dir_);
    // The subtraction below is unsigned and would wrap if openssl had returned fewer tokens than
    // are to be cut.
    ASSERT_GE(expected.size(), row.tokensCut);
    // The unkept triple is the last one, so cutting three tokens from the end removes exactly it:
    // 15 become 12, or 16 become 13 with the leading number.
    expected.resize(expected.size() - row.tokensCut);
    std::vector<std::string> tokens = PayloadTokens(*ext);
    // The key data keeps 32 of its 34 octets.
    if (row.kind == kOidRegistryKeyData) {
      // keyLength reports the encoded length although fewer octets are stored. The two dropped
      // octets are four hex digits at the end of the last token, 68 digits becoming 64.
      EXPECT_EQ(ext->payload.registry.keyLength, 34);
      expected.back().resize(expected.back().size() - 4);
    }
    // Two empty lists would compare equal, and the row would then pass without testing anything.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(tokens, expected);
  }
  // What has no printed value: the implicit serial, the flag bits, the
  // trailing BIT STRING, the unknown id of a triple.
  const CertRegistryPayload& reg = CertExtFind(*cert, kOidRegistryCertificate)->payload.registry;
  // The certificate carries the serial under the implicit tag [1], yet the payload holds it with
  // the universal INTEGER tag: 02, length 03, then 12d687.
  EXPECT_EQ(crypto_test::ToHex(reg.serialDer), "020312d687");  // 1234567
  // Bit 0 of a BIT STRING is the most significant, so bits 0 and 2 give 0x80 + 0x20.
  EXPECT_EQ(reg.flags, 0xA0);
  // Tag 03, length 04, a count of zero unused bits, then the three key bytes.
  EXPECT_EQ(crypto_test::ToHex(reg.trailingDer), "030400a1b2c3");
  const auto& triples = CertExtFind(*cert, kOidRegistryIdTriples)->payload.registry.triples;
  ASSERT_EQ(triples.size(), 4u);
  EXPECT_EQ(triples[0][2], 0);
  EXPECT_EQ(triples[1][0], kOidCommonName);
  EXPECT_EQ(CertExtFind(*cert, kOidRegistryNumberedTriples)->payload.registry.number, 7);
}

TEST_F(RegistryExtOpenSslTest, NetscapeTextsAreWhatX509TextPrints) {
  const auto cert = CertDecode(der_.data(), der_.size());
  ASSERT_TRUE(cert) << CryptoErrorMessage();
  const std::string text = OpenSsl("x509 -in " + dir_ + "/c.pem -noout -text");
  for (const auto& row : {std::make_pair(kOidNetscapeComment, "Netscape Comment:"),
                          std::make_pair(kOidNetscapeCaRevocationUrl, "Netscape CA Revocation Url:")}) {
    const CertExtension* ext = CertExtFind(*cert, row.first);
    ASSERT_TRUE(ext) << row.second;
    const auto at = text.find(row.second);
    ASSERT_NE(at, std::string::npos) << row.second;
    // openssl prints the value on the line below the label, indented, so the comparison starts
    // after the label's newline and trims the spaces.
    const auto line = text.find('\n', at) + 1;
    EXPECT_EQ(ext->payload.text, crypto_test::TrimSpaces(text.substr(line, text.find('\n', line) - line)))
        << row.second;
  }
}

// Feeds hand-written DER straight to the payload decoder, so malformed values can be tried that
// need no certificate around them.
TEST(RegistryExtPayload, TextsOfEveryStringTypeAndMalformedValues) {
  using crypto_test::Hex;
  struct TextRow {
    std::int32_t kind;
    const char* value;
    const char* text;  // null: the value must fail
  };
  // Each value is tag, length and contents in hex: 0c03616263 is a UTF8String of three bytes,
  // "abc". A BMPString holds 16-bit units and is returned as UTF-8, so 00e6 becomes c3 a6. In
  // 3005a1030c0161 a SEQUENCE holds [1], which holds the UTF8String "a".
  const TextRow rows[] = {
      {kOidUnstructuredName, "0c03616263", "abc"},
      {kOidChallengePassword, "130470617373", "pass"},
      {kOidNetscapeComment, "16026869", "hi"},
      {kOidNetscapeCaRevocationUrl, "1a0178", "x"},
      {kOidRegistrar, "1e0400e600e5", "\xc3\xa6\xc3\xa5"},  // BMPString
      {kOidRegistrar, "1e0300e6", nullptr},                  // odd BMPString
      {kOidRegistrar, "0201ff", nullptr},                    // not a string
      {kOidNetscapeComment, "0c0561", nullptr},              // runs past its end
      {kOidNetscapeComment, "0c0161ff", "a"},                // bytes after the value are not read
      {kOidRegistryCorporation, "3005a1030c0161", "a"},      // [1] only
      {kOidRegistryCorporation, "3005a7030c0161", nullptr},  // [7] is past the last text
      {kOidRegistryCorporation, "3005a0030201ff", nullptr},  // [0] holding an INTEGER
      {kOidRegistryIdTriples, "30083006060155060155", nullptr},  // two ids, not three
      {kOidRegistryKeyData, "3003060155", nullptr},          // id without octets
      {kOidRegistryOctets, "0302ff00", nullptr},             // BIT STRING in place of octets
      {kOidRegistryNumberedTriples, "3003020107", nullptr},  // no list after the number
      {kOidRegistryReference, "3000", nullptr},
      {kOidRegistryCertificate, "30023000", nullptr},        // no flags, number, key
  };
  for (const TextRow& row : rows) {
    SCOPED_TRACE(row.value);
    const Bytes value = Hex(row.value);
    // A new payload for every row keeps text decoded by an earlier row from satisfying a later
    // one.
    CertExtPayload payload;
    const int rc = CertExtPayloadDecode(row.kind, value.data(), value.size(), &payload);
    if (!row.text) {
      // For a refused value only the return code is checked; nothing is expected of the payload's
      // contents.
      EXPECT_EQ(rc, -1);
      continue;
    }
    ASSERT_EQ(rc, 0) << CryptoErrorMessage();
    // The one corporation row that decodes uses tag [1], hence texts[1]; the other kinds that
    // succeed here leave their string in payload.text.
    EXPECT_EQ(row.kind == kOidRegistryCorporation ? payload.registry.texts[1] : payload.text, row.text);
  }
}

}  // namespace

}  // namespace registry_ext_openssl_test

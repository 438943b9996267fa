// The certificatePolicies extension: openssl's encoding is read and written
// back byte for byte; notices and refused URIs encode as defined.
#include <gtest/gtest.h>

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto/x509/cert.h"
#include "crypto/x509/cert_policies.h"
#include "crypto_test_util.h"

namespace cert_policies_test {

namespace {

using namespace DOCDRV;
using crypto_test::OpenSsl;
using crypto_test::ReadFile;
using crypto_test::ToHex;

TEST(CertPoliciesTest, OpenSslExtensionRoundTrips) {
  const std::string dir = crypto_test::TestDir();
  test_tools::RunTool("printf '[ext]\\ncertificatePolicies=@pol1,1.2.3.5\\n[pol1]\\n"
                      "policyIdentifier=1.3.6.1.4.1.99999.1\\nCPS.1=\"http://example.org/cps\"\\n"
                      "userNotice.1=@notice\\n[notice]\\nexplicitText=\"Signed with Tarvoni\"\\n"
                      "organization=\"Tarvoni Org\"\\nnoticeNumbers=1,2\\n' > " + dir + "/ext.cnf");
  OpenSsl("req -x509 -newkey rsa:2048 -nodes -days 5 -keyout " + dir + "/k.pem -subj /CN=Policy "
          "-extensions ext -config " + dir + "/ext.cnf -outform DER -out " + dir + "/c.der");
  const Bytes der = ReadFile(dir + "/c.der");
  auto cert = CertDecode(der.data(), der.size());
  ASSERT_TRUE(cert) << CryptoErrorMessage();
  const CertExtension* ext = CertExtFind(*cert, kOidCertificatePolicies);
  ASSERT_TRUE(ext);
  std::vector<CertPolicy> policies;
  ASSERT_EQ(CertPoliciesRead(ext->value.data(), ext->value.size(), &policies), 0);
  ASSERT_EQ(policies.size(), 2u);
  EXPECT_EQ(policies[0].policyId, "1.3.6.1.4.1.99999.1");
  ASSERT_EQ(policies[0].qualifiers.size(), 2u);
  EXPECT_EQ(policies[0].qualifiers[0].kind, kOidQualifierCps);
  EXPECT_EQ(policies[0].qualifiers[0].uri, "http://example.org/cps");
  const CertUserNotice& notice = policies[0].qualifiers[1].notice;
  EXPECT_EQ(notice.organization, "Tarvoni Org");
  EXPECT_EQ(notice.noticeNumbers, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(notice.explicitText, "Signed with Tarvoni");
  EXPECT_EQ(policies[1].policyId, "1.2.3.5");
  EXPECT_TRUE(policies[1].qualifiers.empty());
  // Written back as read, except that openssl's VisibleString texts become
  // UTF8String.
  std::string expected = ToHex(ext->value);
  for (const std::string visible : {"1a0b546172766f6e69204f7267", "1a135369676e6564"}) {
    const std::size_t at = expected.find(visible);
    ASSERT_NE(at, std::string::npos) << expected;
    expected.replace(at, 2, "0c");
  }
  Bytes out;
  ASSERT_EQ(CertPoliciesWrite(policies, out), 0);
  EXPECT_EQ(ToHex(out), expected);
  for (std::size_t n = 0; n < ext->value.size(); ++n) {
    std::vector<CertPolicy> partial;
    EXPECT_EQ(CertPoliciesRead(ext->value.data(), n, &partial), -1) << n;
  }
}

TEST(CertPoliciesTest, NoticesAndUrisEncodeAsDefined) {
  CertPolicy policy;
  policy.policyId = "1.2.3";
  policy.qualifiers.resize(1);
  ASSERT_EQ(CertPolicyQualifierNewNotice("a", -1, "", &policy.qualifiers[0]), 0);
  Bytes out;
  ASSERT_EQ(CertPoliciesWrite({policy}, out), 0);
  EXPECT_NE(ToHex(out).find("300730050c01613000"), std::string::npos) << ToHex(out);
  ASSERT_EQ(CertPolicyQualifierNewNotice("", 3, "only text", &policy.qualifiers[0]), 0);
  out.clear();
  ASSERT_EQ(CertPoliciesWrite({policy}, out), 0);
  EXPECT_NE(ToHex(out).find("300b0c096f6e6c792074657874"), std::string::npos) << ToHex(out);
  EXPECT_EQ(CertPolicyQualifierNewNotice("", 1, "", &policy.qualifiers[0]), -1);
  EXPECT_STREQ(CryptoReasonText(CryptoGetError()), "null pointer");
  ASSERT_EQ(CertPolicyQualifierNewCPS("http://caf\xe9.example/", &policy.qualifiers[0]), 0);
  out.clear();
  EXPECT_EQ(CertPoliciesWrite({policy}, out), -1);
  EXPECT_TRUE(out.empty());
  EXPECT_STREQ(CryptoReasonText(CryptoGetError()), "asn1 not ia5-string");
  policy.qualifiers.clear();
  out.clear();
  ASSERT_EQ(CertPoliciesWrite({policy}, out), 0);
  EXPECT_EQ(ToHex(out), "3006300406022a03");
}

// A notice made here takes its texts in the local character set, Shift_JIS,
// and writes them as UTF8String; openssl shows the characters.
TEST(CertPoliciesTest, LocalNoticeTextsAreWrittenAsUtf8) {
  CertPolicy policy;
  policy.policyId = "1.2.3.4";
  policy.qualifiers.resize(1);
  // 93 FA 96 7B is U+65E5 U+672C; 83 65 83 4C 83 58 83 67 is U+30C6 U+30AD U+30B9 U+30C8.
  ASSERT_EQ(CertPolicyQualifierNewNotice("\x93\xFA\x96\x7B", 2, "\x83\x65\x83\x4C\x83\x58\x83\x67",
                                         &policy.qualifiers[0]),
            0);
  Bytes out;
  ASSERT_EQ(CertPoliciesWrite({policy}, out), 0) << CryptoErrorMessage();
  EXPECT_NE(ToHex(out).find("301d300d0c06e697a5e69cac3003020102"
                            "0c0ce38386e382ade382b9e38388"),
            std::string::npos)
      << ToHex(out);
  // Read back, the texts are UTF-8 and write the same octets again.
  std::vector<CertPolicy> read;
  ASSERT_EQ(CertPoliciesRead(out.data(), out.size(), &read), 0);
  EXPECT_EQ(read[0].qualifiers[0].notice.organization, "\xE6\x97\xA5\xE6\x9C\xAC");
  Bytes again;
  ASSERT_EQ(CertPoliciesWrite(read, again), 0);
  EXPECT_EQ(ToHex(again), ToHex(out));
  // A lead octet without its trail octet is no Shift_JIS text.
  ASSERT_EQ(CertPolicyQualifierNewNotice("A\x93", -1, "", &policy.qualifiers[0]), 0);
  out.clear();
  EXPECT_EQ(CertPoliciesWrite({policy}, out), -1);
  EXPECT_TRUE(out.empty());
}

// One qualifier and one notice are written alone as they appear in the
// list; the size estimate follows its formula and covers the list.
TEST(CertPoliciesTest, SingleWritersAndSizeEstimate) {
  CertPolicy policy;
  policy.policyId = "1.2.3.4";
  policy.qualifiers.resize(2);
  ASSERT_EQ(CertPolicyQualifierNewNotice("Org", 7, "Text", &policy.qualifiers[0]), 0);
  ASSERT_EQ(CertPolicyQualifierNewCPS("http://x/", &policy.qualifiers[1]), 0);
  Bytes list, notice, qualifier;
  ASSERT_EQ(CertPoliciesWrite({policy}, list), 0);
  ASSERT_EQ(CertUserNoticeWrite(policy.qualifiers[0].notice, notice), 0);
  EXPECT_EQ(ToHex(notice), "3012300a0c034f7267300302010" "70c0454657874");
  ASSERT_EQ(CertPolicyQualifierWrite(policy.qualifiers[1], qualifier), 0);
  EXPECT_EQ(ToHex(qualifier), "301506082b06010505070201160968747470" "3a2f2f782f");
  EXPECT_NE(ToHex(list).find(ToHex(notice)), std::string::npos);
  EXPECT_NE(ToHex(list).find(ToHex(qualifier)), std::string::npos);
  // 8 + (7 / 2 + 8) + (25 + 17 / 2 + 6) + (9 + 17 / 2 + 6)
  EXPECT_EQ(CertPoliciesSize({policy}), 8 + 11 + 39 + 23);
  EXPECT_GE(CertPoliciesSize({policy}), static_cast<std::int32_t>(list.size()));
  // A URI that is not IA5 leaves the output as it was.
  Bytes kept = {0x01};
  ASSERT_EQ(CertPolicyQualifierNewCPS("http://caf\xe9/", &policy.qualifiers[1]), 0);
  EXPECT_EQ(CertPolicyQualifierWrite(policy.qualifiers[1], kept), -1);
  EXPECT_EQ(kept, Bytes{0x01});
  EXPECT_STREQ(CryptoReasonText(CryptoGetError()), "asn1 not ia5-string");
}

// A notice text is written back as UTF8String whatever string type it was
// read with: a BMPString reads as UTF-8 and is written as UTF-8, cut at a
// whole character within 254 octets.
TEST(CertPoliciesTest, NoticeTextsAreWrittenBackAsUtf8String) {
  const auto policies = [](std::uint8_t tag, const Bytes& text) {
    Bytes notice;
    Asn1SetTLV(notice, tag, text.data(), text.size());
    Asn1WrapSequence(notice, 0);
    Bytes der = crypto_test::Hex("06022a03 06082b06010505070202");
    const std::size_t qualifier = 4;
    der.insert(der.end(), notice.begin(), notice.end());
    Asn1WrapSequence(der, qualifier);
    Asn1WrapSequence(der, qualifier);
    Asn1WrapSequence(der, 0);
    Asn1WrapSequence(der, 0);
    return der;
  };
  const std::string dir = crypto_test::TestDir();
  for (std::size_t units : {3u, 130u}) {
    SCOPED_TRACE(units);
    Bytes ucs2, utf8;
    for (std::size_t i = 0; i < units; ++i) {
      ucs2.insert(ucs2.end(), {0x81, 0x41});  // U+8141
      utf8.insert(utf8.end(), {0xe8, 0x85, 0x81});
    }
    const Bytes der = policies(kTagBmpString, ucs2);
    std::vector<CertPolicy> read;
    ASSERT_EQ(CertPoliciesRead(der.data(), der.size(), &read), 0) << CryptoErrorMessage();
    ASSERT_EQ(read.size(), 1u);
    ASSERT_EQ(read[0].qualifiers.size(), 1u);
    EXPECT_EQ(read[0].qualifiers[0].notice.explicitText, std::string(utf8.begin(), utf8.end()));
    Bytes out;
    ASSERT_EQ(CertPoliciesWrite(read, out), 0);
    // 84 whole characters of three octets fit the 254 octets.
    utf8.resize(std::min<std::size_t>(utf8.size(), 252));
    EXPECT_EQ(ToHex(out), ToHex(policies(kTagUtf8String, utf8)));
    crypto_test::WriteFile(dir + "/out.der", out);
    const std::string parsed = OpenSsl("asn1parse -inform DER -in " + dir + "/out.der");
    const std::string text = units == 3 ? "l=   9 prim: UTF8STRING" : "l= 252 prim: UTF8STRING";
    EXPECT_NE(parsed.find(text), std::string::npos) << parsed;
  }
}

}  // namespace

}  // namespace cert_policies_test

// Extension values decoded by hand-made DER: the edge values of each
// payload, and a table of malformed values that must fail.
#include <gtest/gtest.h>

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto/x509/cert.h"
#include "crypto/x509/cert_ext_payload.h"
#include "crypto_test_util.h"

namespace cert_ext_payload_test {

namespace {

using namespace DOCDRV;
using crypto_test::Hex;

CertExtPayload Decoded(std::int32_t kind, const std::string& hex) {
  const Bytes value = Hex(hex);
  CertExtPayload payload;
  EXPECT_EQ(CertExtPayloadDecode(kind, value.data(), value.size(), &payload), 0) << hex;
  return payload;
}

TEST(CertExtPayloadTest, EdgeValues) {
  // basicConstraints: critical cA TRUE with pathLen 0, and an empty one.
  CertExtPayload p = Decoded(kOidBasicConstraints, "30060101ff020100");
  EXPECT_EQ(p.cAOctet, 0xFF);
  EXPECT_EQ(p.pathLen, 0);
  p = Decoded(kOidBasicConstraints, "3000");
  EXPECT_EQ(p.cAOctet, 0);
  EXPECT_EQ(p.pathLen, -1);
  // policyConstraints with only inhibitPolicyMapping.
  p = Decoded(kOidPolicyConstraints, "3003810105");
  EXPECT_EQ(p.requireExplicitPolicy, -1);
  EXPECT_EQ(p.inhibitPolicyMapping, 5);
  // privateKeyUsagePeriod with both times.
  p = Decoded(kOidPrivateKeyUsagePeriod,
              "3022800f32303236303130323033303430355a810f32303237313233313233353935395a");
  ASSERT_TRUE(p.hasNotBefore && p.hasNotAfter);
  EXPECT_EQ(p.notBefore.tm_year, 126);
  EXPECT_EQ(p.notBefore.tm_mday, 2);
  EXPECT_EQ(p.notAfter.tm_mon, 11);
  EXPECT_EQ(p.notAfter.tm_sec, 59);
  // cRLNumber wider than 32 bits keeps its element; reasonCode 1.
  p = Decoded(kOidCrlNumber, "020900ffeeddccbbaa9988");
  EXPECT_EQ(p.numberDer.size(), 11u);
  EXPECT_EQ(Decoded(kOidCrlNumber, "02020100").number, 256u);
  EXPECT_EQ(Decoded(kOidCrlReason, "0a0101").number, 1u);
  // issuingDistributionPoint: a full name, onlyContainsCACerts, reasons.
  p = Decoded(kOidIssuingDistributionPoint, "3014a00ba009860763726c2e6f72678201ff83020040");
  ASSERT_EQ(p.issuingPoint.pointKind, kPointNameFull);
  ASSERT_EQ(p.issuingPoint.pointNames.size(), 1u);
  EXPECT_EQ(p.issuingPoint.pointNames[0].text, "crl.org");
  EXPECT_EQ(p.onlyContainsCACerts, 0xFF);
  EXPECT_EQ(p.onlySomeReasons, Bytes{0x40});
  // A name relative to the issuer is kept undecoded.
  p = Decoded(kOidIssuingDistributionPoint, "3011a00fa10d300b060355040313044e616d65");
  EXPECT_EQ(p.issuingPoint.pointKind, kPointNameRelative);
  // A subtree with minimum and maximum.
  p = Decoded(kOidNameConstraints, "3011a00f300d820561622e6370800101810102");
  ASSERT_EQ(p.permitted.size(), 1u);
  EXPECT_EQ(p.permitted[0].minimum, 1);
  EXPECT_EQ(p.permitted[0].maximum, 2);
  Bytes out;
  ASSERT_EQ(GeneralSubtreesToDER(p.permitted, out), 0);
  EXPECT_EQ(out, Hex("300f300d820561622e6370800101810102"));
}

TEST(CertExtPayloadTest, UnknownKindsKeepNoPayloadWhateverTheirValue) {
  CertExtPayload payload;
  EXPECT_EQ(CertExtPayloadDecode(0, nullptr, 0, &payload), 0);
  const Bytes junk = Hex("ff");
  EXPECT_EQ(CertExtPayloadDecode(0, junk.data(), junk.size(), &payload), 0);
}

TEST(CertExtPayloadTest, OtherNameRoundTrip) {
  CertGeneralName name;
  name.type = kGnOtherName;
  name.other.typeText = "1.3.6.1.5.5.7.8.9";
  name.other.valueDer = Hex("0c0668616e616b6f");
  Bytes der;
  ASSERT_EQ(GeneralNameToDER(name, der), 0);
  CertGeneralName back;
  std::int32_t size = 0;
  ASSERT_EQ(GeneralNameDecode(der.data(), der.data() + der.size(), &back, &size), 0);
  EXPECT_EQ(static_cast<std::size_t>(size), der.size());
  EXPECT_EQ(back.type, kGnOtherName);
  EXPECT_EQ(back.other.typeText, name.other.typeText);
  EXPECT_EQ(back.other.valueDer, name.other.valueDer);
  // A value that is not one whole element is refused when written.
  name.other.valueDer = Hex("0c0568616e616b6f");
  Bytes bad;
  EXPECT_NE(GeneralNameToDER(name, bad), 0);
  EXPECT_TRUE(bad.empty());
  // A name that needs more than IA5 is refused when written.
  CertGeneralName wide;
  wide.type = kGnDnsName;
  wide.text = "h\xc3\xa9.example";
  Bytes none;
  EXPECT_NE(GeneralNameToDER(wide, none), 0);
  EXPECT_EQ(CryptoGetError() & 0xFFFFu, static_cast<std::uint32_t>(kErrAsn1NotIa5));
  EXPECT_TRUE(none.empty());
}

// An otherName whose type the table knows is written from its code; the
// dotted text is needed only for types outside the table.
TEST(CertExtPayloadTest, OtherNameWrittenFromItsTypeCode) {
  CertGeneralName name;
  name.type = kGnOtherName;
  name.other.typeId = kOidEmailAddress;
  name.other.valueDer = Hex("0c0475406578");
  Bytes der;
  ASSERT_EQ(GeneralNameToDER(name, der), 0) << CryptoErrorMessage();
  EXPECT_EQ(crypto_test::ToHex(der), "a01306092a864886f70d010901a0060c0475406578");
  CertGeneralName back;
  std::int32_t size = 0;
  ASSERT_EQ(GeneralNameDecode(der.data(), der.data() + der.size(), &back, &size), 0);
  EXPECT_EQ(back.other.typeId, kOidEmailAddress);
  EXPECT_EQ(back.other.typeText, "1.2.840.113549.1.9.1");
}

// Values that decode although a stricter reader might refuse them: bytes
// after the value's element are not read, an iPAddress takes its content
// octets in either form, and certificateIssuer and deltaCRLIndicator are
// kept as DER without a payload.
TEST(CertExtPayloadTest, LenientValuesDecode) {
  const struct {
    std::int32_t kind;
    const char* hex;
    const char* why;
  } cases[] = {
      {kOidBasicConstraints, "3000 00", "octet after basicConstraints"},
      {kOidSubjectAltName, "3003 820141 00", "octet after the names"},
      {kOidSubjectAltName, "3008 a706 04040a010203", "constructed iPAddress"},
      {kOidCertificateIssuer, "3003 890100", "certificateIssuer holding a name tag above 8"},
      {kOidDeltaCrlIndicator, "0400", "deltaCRLIndicator not an INTEGER"},
  };
  for (const auto& c : cases) {
    const Bytes value = Hex(c.hex);
    CertExtPayload payload;
    EXPECT_EQ(CertExtPayloadDecode(c.kind, value.data(), value.size(), &payload), 0) << c.why;
  }
  const CertExtPayload ip = Decoded(kOidSubjectAltName, "3008 a706 04040a010203");
  ASSERT_EQ(ip.names.size(), 1u);
  EXPECT_EQ(ip.names[0].type, kGnIpAddress);
  EXPECT_EQ(crypto_test::ToHex(ip.names[0].octets), "04040a010203");
}

// A list whose extension fails is reported at the list (module 80,
// location 36), keeping the failing value's reason.
TEST(CertExtPayloadTest, FailedListReportsTheListWithTheValuesReason) {
  const Bytes list = Hex("3012 3010 06092b0601050507300105 0403 0101ff");
  const Bytes nocheck = Hex("0101ff");
  CertExtPayload payload;
  ASSERT_EQ(CertExtPayloadDecode(kOidOcspNoCheck, nocheck.data(), nocheck.size(), &payload), -1);
  const std::uint32_t reason = CryptoGetError() & 0xFFFFu;
  std::vector<CertExtension> extensions;
  CryptoClearError();
  EXPECT_FALSE(CertReadExtensions(list.data(), list.data() + list.size(), extensions));
  EXPECT_EQ(CryptoGetError(), reason | 80u << 16 | 36u << 24);
  // An extension without its value is reported at the same place.
  const Bytes cut = Hex("3005 3003 060155");
  EXPECT_FALSE(CertReadExtensions(cut.data(), cut.data() + cut.size(), extensions));
  EXPECT_EQ(CryptoGetError() >> 16, 80u | 36u << 8);
}

struct BadValue {
  std::int32_t kind;
  const char* hex;
  const char* why;
};

void PrintTo(const BadValue& b, std::ostream* out) { *out << b.why; }

class BadValueTest : public ::testing::TestWithParam<BadValue> {};

TEST_P(BadValueTest, Fails) {
  const Bytes value = Hex(GetParam().hex);
  CertExtPayload payload;
  EXPECT_EQ(CertExtPayloadDecode(GetParam().kind, value.data(), value.size(), &payload), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadValueTest,
    ::testing::Values(BadValue{kOidOcspNoCheck, "0500 00", "no-check with trailing octet"},
                      BadValue{kOidOcspNoCheck, "0201 00", "no-check not NULL"},
                      BadValue{kOidSubjectAltName, "3003 890141", "name tag above 8"},
                      BadValue{kOidSubjectAltName, "3005 a203 820141", "constructed dNSName"},
                      BadValue{kOidSubjectAltName, "3004 820541", "name longer than its list"},
                      BadValue{kOidSubjectAltName, "3006 a004 0602 2a03", "otherName without value"},
                      BadValue{kOidSubjectAltName, "3002 8800", "empty registeredID"},
                      BadValue{kOidBasicConstraints, "3008 0101ff 020500ffffffff", "pathLen above 31 bits"},
                      BadValue{kOidBasicConstraints, "3004 020100 00", "extra octet in sequence"},
                      BadValue{kOidNameConstraints, "3004 a002 3000", "subtree without base"},
                      BadValue{kOidNameConstraints, "3009 a007 3005 820141 0500", "subtree with junk"},
                      BadValue{kOidCrlDistributionPoints, "3006 3004 a002 a200", "point name of tag 2"},
                      BadValue{kOidCrlDistributionPoints, "3004 3002 0500", "point element unknown"},
                      BadValue{kOidPolicyMappings, "3008 3006 06012a 020101", "mapping to an INTEGER"},
                      BadValue{kOidPolicyConstraints, "3003 820101", "unknown policy constraint"},
                      BadValue{kOidExtendedKeyUsage, "3003 020101", "purpose not an OID"},
                      BadValue{kOidAuthorityInfoAccess, "3007 3005 06012a 0500", "location not a name"},
                      BadValue{kOidAuthorityKeyIdentifier, "3002 8200", "empty serial"},
                      BadValue{kOidPrivateKeyUsagePeriod, "3005 800332303a", "time not a time"},
                      BadValue{kOidCrlNumber, "020180", "negative CRL number"},
                      BadValue{kOidCrlReason, "020101", "reason not ENUMERATED"},
                      BadValue{kOidIssuingDistributionPoint, "3004 81020000", "only-user flag, bad length"},
                      BadValue{kOidNetscapeCertType, "0400", "cert type not a BIT STRING"},
                      BadValue{kOidSubjectAltName, "", "empty value"},
                      BadValue{kOidCrlNumber, "", "empty CRL number"},
                      BadValue{kOidCrlReason, "", "empty reason"}));

}  // namespace

}  // namespace cert_ext_payload_test

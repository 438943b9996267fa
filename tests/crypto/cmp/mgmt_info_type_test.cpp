// Information types of certificate-management headers: the CA certificate,
// the current revocation list and the certificates of a CA key update are
// read into their records (made by openssl); other types keep their value
// as encoded; damaged values are refused.
#include <gtest/gtest.h>

#include "crypto/asn1/oid_table.h"
#include "crypto/cmp/mgmt_message.h"
#include "crypto/error/crypto_error.h"
#include "crypto_test_util.h"

namespace mgmt_info_type_test {

namespace {

using namespace DOCDRV;
using crypto_test::OpenSsl;
using crypto_test::ReadFile;

// The content of InfoTypeAndValue { OID of id, value }.
Bytes InfoType(std::int32_t id, const Bytes& value) {
  Bytes out;
  CryptoOidWrite(id, out);
  out.insert(out.end(), value.begin(), value.end());
  return out;
}

bool Read(const Bytes& content, MgmtInfoType* info) {
  return MgmtInfoTypeRead(content.data(), content.data() + content.size(), info);
}

TEST(MgmtInfoTypeTest, TypedValuesAreRead) {
  const std::string d = crypto_test::TestDir();
  OpenSsl("req -x509 -newkey rsa:2048 -nodes -days 5 -keyout " + d + "/ca.key -out " + d +
          "/ca.pem -subj '/O=Tarvoni Test/CN=Mgmt CA' -outform PEM");
  OpenSsl("x509 -in " + d + "/ca.pem -outform DER -out " + d + "/ca.der");
  test_tools::RunTool("touch " + d + "/index.txt && echo 01 > " + d + "/crlnumber && printf '"
                      "[ca]\\ndefault_ca=d\\n[d]\\ndatabase=" + d + "/index.txt\\ncrlnumber=" + d +
                      "/crlnumber\\ndefault_md=sha256\\ndefault_crl_days=30\\n' > " + d + "/ca.cnf");
  OpenSsl("ca -config " + d + "/ca.cnf -gencrl -keyfile " + d + "/ca.key -cert " + d + "/ca.pem -out " + d +
          "/crl.pem 2>&1");
  OpenSsl("crl -in " + d + "/crl.pem -outform DER -out " + d + "/crl.der");
  const Bytes cert = ReadFile(d + "/ca.der"), crl = ReadFile(d + "/crl.der");

  MgmtInfoType info;
  ASSERT_TRUE(Read(InfoType(kOidItCaProtEncCert, cert), &info)) << CryptoErrorMessage();
  EXPECT_EQ(info.id, kOidItCaProtEncCert);
  EXPECT_EQ(info.oid, "1.3.6.1.5.5.7.4.1");
  ASSERT_TRUE(info.cert);
  EXPECT_NE(info.cert->subjectText.find("Mgmt CA"), std::string::npos);

  MgmtInfoType current;
  ASSERT_TRUE(Read(InfoType(kOidItCurrentCrl, crl), &current)) << CryptoErrorMessage();
  ASSERT_TRUE(current.crl);
  EXPECT_EQ(current.crl->issuerText, info.cert->subjectText);

  Bytes three;
  for (int i = 0; i < 3; ++i) three.insert(three.end(), cert.begin(), cert.end());
  Asn1WrapSequence(three, 0);
  MgmtInfoType update;
  ASSERT_TRUE(Read(InfoType(kOidItCaKeyUpdateInfo, three), &update)) << CryptoErrorMessage();
  for (const auto& c : update.keyUpdate) EXPECT_TRUE(c && c->der == cert);

  // Other types: the value as encoded; no value at all.
  Bytes confirm;
  Asn1SetNull(confirm);
  MgmtInfoType implicit;
  ASSERT_TRUE(Read(InfoType(kOidItImplicitConfirm, confirm), &implicit));
  EXPECT_TRUE(implicit.value == confirm);
  EXPECT_FALSE(implicit.cert || implicit.crl);
  MgmtInfoType bare;
  ASSERT_TRUE(Read(InfoType(kOidItSignKeyPairTypes, {}), &bare));
  EXPECT_TRUE(bare.value.empty());

  // Damaged values of the typed kinds are refused.
  Bytes cut(cert.begin(), cert.end() - 10);
  MgmtInfoType bad;
  EXPECT_FALSE(Read(InfoType(kOidItCaProtEncCert, cut), &bad));
  EXPECT_FALSE(Read(InfoType(kOidItCurrentCrl, cert), &bad));
  Bytes two(three.begin() + 4, three.begin() + 4 + 2 * static_cast<std::ptrdiff_t>(cert.size()));
  Asn1WrapSequence(two, 0);
  EXPECT_FALSE(Read(InfoType(kOidItCaKeyUpdateInfo, two), &bad));
  EXPECT_FALSE(Read(Bytes{0x02, 0x01, 0x00}, &bad));

  std::unique_ptr<MgmtHeader> header = MgmtHeaderNew();
  ASSERT_TRUE(header);
  EXPECT_EQ(header->version, 0);
  EXPECT_TRUE(header->generalInfo.empty());
  header->generalInfo.push_back(std::move(info));  // released with the header
}

}  // namespace

}  // namespace mgmt_info_type_test

// Certificates written from their records: the to-be-signed part of
// openssl's certificates is written back byte for byte, and a certificate
// signed here is accepted by `openssl verify`.
#include <gtest/gtest.h>

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto/keys/key_info.h"
#include "crypto/x509/cert.h"
#include "crypto/x509/cert_write.h"
#include "crypto_test_util.h"

namespace cert_write_test {

namespace {

using namespace DOCDRV;
using crypto_test::OpenSsl;
using crypto_test::ReadFile;
using crypto_test::ToHex;
using crypto_test::WriteFile;

TEST(CertWriteTest, WritesOpenSslCertificatesBackAndSignsNewOnes) {
  const std::string dir = crypto_test::TestDir();
  OpenSsl("req -x509 -newkey rsa:2048 -nodes -sha256 -days 30 -keyout " + dir + "/ca.key -out " +
          dir + "/ca.pem -subj '/C=JP/ST=Tokyo/O=Tarvoni Test/CN=Test CA/emailAddress=ca@example.org'");
  OpenSsl("req -newkey rsa:2048 -nodes -keyout " + dir + "/leaf.key -out " + dir +
          "/leaf.csr -subj '/C=JP/O=Tarvoni Test/CN=Hanako Test'");
  test_tools::RunTool("printf 'keyUsage=critical,digitalSignature\\nsubjectKeyIdentifier=hash\\n"
                      "authorityKeyIdentifier=keyid\\n' > " + dir + "/ext");
  OpenSsl("x509 -req -in " + dir + "/leaf.csr -CA " + dir + "/ca.pem -CAkey " + dir +
          "/ca.key -set_serial 0x00ff0102030405060708 -days 10 -sha256 -extfile " + dir +
          "/ext -out " + dir + "/leaf.pem");
  OpenSsl("x509 -req -in " + dir + "/leaf.csr -CA " + dir + "/ca.pem -CAkey " + dir +
          "/ca.key -set_serial 3 -days 10 -sha1 -out " + dir + "/plain.pem");
  for (const char* name : {"ca", "leaf", "plain"}) {
    OpenSsl(std::string("x509 -in ") + dir + "/" + name + ".pem -outform DER -out " + dir + "/" +
            name + ".der");
    const Bytes der = ReadFile(dir + "/" + name + ".der");
    auto cert = CertDecode(der.data(), der.size());
    ASSERT_TRUE(cert) << name << " " << CryptoErrorMessage();
    Bytes tbs;
    ASSERT_EQ(CertWriteTBS(*cert, tbs), 0) << name;
    EXPECT_EQ(ToHex(tbs), ToHex(cert->tbs)) << name;
  }
  // A new certificate for the leaf's key under another name, signed by the CA.
  OpenSsl("pkcs8 -topk8 -nocrypt -in " + dir + "/ca.key -outform DER -out " + dir + "/ca.p8");
  const Bytes caKey = ReadFile(dir + "/ca.p8");
  KeyPtr key = KeyDecodePrivate(caKey.data(), caKey.size());
  ASSERT_TRUE(key);
  const Bytes leafDer = ReadFile(dir + "/leaf.der");
  auto cert = CertDecode(leafDer.data(), leafDer.size());
  for (CertDNEntry& e : cert->subject.entries)
    if (e.attributeType == kOidCommonName) e.value = "Taro Test";
  Bytes signedCert;
  ASSERT_EQ(CertSignEncode(*cert, *key, signedCert), 0) << CryptoErrorMessage();
  WriteFile(dir + "/new.der", signedCert);
  OpenSsl("x509 -inform DER -in " + dir + "/new.der -out " + dir + "/new.pem");
  EXPECT_NE(OpenSsl("verify -CAfile " + dir + "/ca.pem " + dir + "/new.pem").find("OK"),
            std::string::npos);
  const std::string text = OpenSsl("x509 -in " + dir + "/new.pem -noout -subject -issuer");
  EXPECT_NE(text.find("CN = Taro Test"), std::string::npos) << text;
  EXPECT_NE(OpenSsl("x509 -in " + dir + "/new.pem -noout -text").find("sha256WithRSAEncryption"),
            std::string::npos);
  // Signing needs an RSA private key.
  EXPECT_EQ(CertSignEncode(*cert, *cert->publicKey, signedCert), -1);
  EXPECT_STREQ(CryptoReasonText(CryptoGetError()), "parameter unmatched");
}


// Validity years that a UTCTime's two digits cannot hold (before 1950, from
// 2050 on) are written as GeneralizedTime; openssl reads back the years.
TEST(CertWriteTest, ValidityOutsideTheUtcTimeCenturyKeepsItsYear) {
  const std::string dir = crypto_test::TestDir();
  OpenSsl("req -x509 -newkey rsa:2048 -nodes -sha256 -days 30 -keyout " + dir + "/ca.key -out " + dir +
          "/ca.pem -subj '/O=Tarvoni Test/CN=Test CA'");
  OpenSsl("x509 -in " + dir + "/ca.pem -outform DER -out " + dir + "/ca.der");
  OpenSsl("pkcs8 -topk8 -nocrypt -in " + dir + "/ca.key -outform DER -out " + dir + "/ca.p8");
  const Bytes caKey = ReadFile(dir + "/ca.p8");
  KeyPtr key = KeyDecodePrivate(caKey.data(), caKey.size());
  ASSERT_TRUE(key);
  const struct {
    int notBefore, notAfter;  // years
  } cases[] = {{1949, 2050}, {1950, 2049}, {1900, 9999}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notBefore);
    const Bytes der = ReadFile(dir + "/ca.der");
    auto cert = CertDecode(der.data(), der.size());
    ASSERT_TRUE(cert);
    cert->notBefore.tm_year = c.notBefore - 1900;
    cert->notAfter.tm_year = c.notAfter - 1900;
    Bytes signedCert;
    ASSERT_EQ(CertSignEncode(*cert, *key, signedCert), 0) << CryptoErrorMessage();
    WriteFile(dir + "/new.der", signedCert);
    const std::string dates = OpenSsl("x509 -inform DER -in " + dir + "/new.der -noout -startdate -enddate");
    EXPECT_NE(dates.find(std::to_string(c.notBefore) + " GMT\nnotAfter="), std::string::npos) << dates;
    EXPECT_NE(dates.find(std::to_string(c.notAfter) + " GMT"), std::string::npos) << dates;
    auto back = CertDecode(signedCert.data(), signedCert.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->notBefore.tm_year, c.notBefore - 1900);
    EXPECT_EQ(back->notAfter.tm_year, c.notAfter - 1900);
  }
}

}  // namespace

}  // namespace cert_write_test

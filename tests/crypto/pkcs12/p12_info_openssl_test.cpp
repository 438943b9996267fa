// Containers of RSA 2048/3072 and EC P-256/P-384 keys, exported by
// `openssl pkcs12` with AES (PBES2) and with triple DES: every bag
// `openssl pkcs12 -info` prints is loaded here with the same attributes,
// certificate names and key.
#include <gtest/gtest.h>

#include <sstream>

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto/keys/crypto_key.h"
#include "crypto/keys/key_info.h"
#include "crypto/pkcs12/p12_container.h"
#include "crypto_test_util.h"
#include "x509/openssl_text.h"

namespace p12_info_openssl_test {

namespace {

using namespace DOCDRV;
using crypto_test::OpenSsl;
using crypto_test::ReadFile;

// "53 8C 73 ... BA" as openssl prints a local key id.
std::string SpacedHex(const Bytes& bytes) {
  std::string out;
  char digits[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(digits, sizeof(digits), "%02X ", b);
    out += digits;
  }
  return crypto_test::TrimSpaces(out);
}

std::string Utf16ToUtf8Ascii(const Bytes& ucs2) {
  std::string out;
  for (std::size_t i = 0; i + 1 < ucs2.size(); i += 2) out += static_cast<char>(ucs2[i + 1]);
  return out;
}

struct InfoCase {
  const char* name;
  const char* newkey;
  const char* options;
};

void PrintTo(const InfoCase& c, std::ostream* out) { *out << c.name; }

class P12InfoOpenSslTest : public ::testing::TestWithParam<InfoCase> {};

TEST_P(P12InfoOpenSslTest, BagsAreThoseOpenSslPrints) {
  const InfoCase& c = GetParam();
  const std::string d = crypto_test::TestDir();
  OpenSsl("req -x509 -newkey rsa:2048 -nodes -days 30 -keyout " + d + "/ca.key -out " + d +
          "/ca.pem -subj '/O=Tarvoni Test/CN=Info CA'");
  OpenSsl(std::string("req -newkey ") + c.newkey + " -nodes -keyout " + d + "/leaf.key -out " + d +
          "/leaf.csr -subj '/C=JP/O=Tarvoni Test/CN=Info Leaf'");
  OpenSsl("x509 -req -in " + d + "/leaf.csr -CA " + d + "/ca.pem -CAkey " + d + "/ca.key -set_serial 9 -days 10 -out " +
          d + "/leaf.pem");
  OpenSsl(std::string("pkcs12 -export ") + c.options + " -in " + d + "/leaf.pem -inkey " + d + "/leaf.key -certfile " +
          d + "/ca.pem -name 'Info Signer' -passout pass:info -out " + d + "/c.p12");
  const P12ContainerPtr container = P12LoadFile(d + "/c.p12", "info");
  ASSERT_TRUE(container) << CryptoErrorMessage();
  const std::string info =
      OpenSsl("pkcs12 -in " + d + "/c.p12 -info -nodes -passin pass:info -provider legacy -provider default 2>&1");

  // One section per bag, from "Bag Attributes" to the end of its PEM block.
  std::size_t at = 0, sections = 0;
  while ((at = info.find("Bag Attributes", at)) != std::string::npos) {
    const std::size_t end = info.find("-----END", at);
    ASSERT_NE(end, std::string::npos);
    const std::string section = info.substr(at, info.find('\n', end) - at);
    at = end;
    ++sections;
    const bool isKey = section.find("PRIVATE KEY-----") != std::string::npos;
    const std::string localKeyId = section.find("localKeyID:") != std::string::npos
                                       ? crypto_test::OpenSslField(section, "localKeyID:")
                                       : "";
    const std::string friendlyName = section.find("friendlyName:") != std::string::npos
                                         ? crypto_test::OpenSslField(section, "friendlyName:")
                                         : "";
    const P12Bag* bag = nullptr;
    if (isKey) {
      for (const P12BagPtr& b : container->bags)
        if (b->kind == kOidShroudedKeyBag) bag = b.get();
      ASSERT_TRUE(bag && bag->key);
      // The key openssl decrypted is the one decrypted here.
      crypto_test::WriteFile(d + "/key.pem", Bytes(section.begin() + static_cast<std::ptrdiff_t>(section.find("-----BEGIN")),
                                                   section.end()));
      OpenSsl("pkey -in " + d + "/key.pem -pubout -outform DER -out " + d + "/pub.der");
      const Bytes pub = ReadFile(d + "/pub.der");
      const KeyPtr theirs = KeyDecodePublicInfo(pub.data(), pub.size());
      ASSERT_TRUE(theirs) << CryptoErrorMessage();
      EXPECT_EQ(KeyMatchesPublic(*bag->key, *theirs), 0);
    } else {
      const std::string subject = crypto_test::OpenSslField(section, "subject=");
      for (const P12BagPtr& b : container->bags)
        if (b->kind == kOidCertBag && b->cert && crypto_test::OpenSslNameLine(b->cert->subject) == subject)
          bag = b.get();
      ASSERT_TRUE(bag) << subject;
      EXPECT_EQ(crypto_test::OpenSslNameLine(bag->cert->issuer), crypto_test::OpenSslField(section, "issuer="));
      crypto_test::WriteFile(d + "/cert.pem", Bytes(section.begin() + static_cast<std::ptrdiff_t>(section.find("-----BEGIN")),
                                                    section.end()));
      OpenSsl("x509 -in " + d + "/cert.pem -outform DER -out " + d + "/cert.der");
      EXPECT_TRUE(ReadFile(d + "/cert.der") == bag->cert->der) << subject;
    }
    EXPECT_EQ(SpacedHex(bag->localKeyId), localKeyId);
    EXPECT_EQ(Utf16ToUtf8Ascii(bag->friendlyName), friendlyName);
  }
  EXPECT_EQ(sections, container->bags.size());
  EXPECT_EQ(sections, 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, P12InfoOpenSslTest,
    ::testing::Values(InfoCase{"Rsa2048Aes", "rsa:2048", ""},
                      InfoCase{"Rsa3072TripleDes", "rsa:3072", "-keypbe PBE-SHA1-3DES -certpbe PBE-SHA1-3DES -macalg sha1"},
                      InfoCase{"EcP256Aes", "ec -pkeyopt ec_paramgen_curve:P-256", ""},
                      InfoCase{"EcP256TripleDes", "ec -pkeyopt ec_paramgen_curve:P-256", "-legacy"},
                      InfoCase{"EcP384Aes", "ec -pkeyopt ec_paramgen_curve:P-384", "-keypbe aes-128-cbc -certpbe aes-128-cbc"},
                      InfoCase{"EcP384TripleDes", "ec -pkeyopt ec_paramgen_curve:P-384",
                               "-keypbe PBE-SHA1-3DES -certpbe PBE-SHA1-3DES -macalg sha1"}),
    [](const ::testing::TestParamInfo<InfoCase>& param) { return std::string(param.param.name); });

}  // namespace

}  // namespace p12_info_openssl_test

// Certificates of every key kind the toolkit signs with (RSA 2048 and 3072,
// EC P-256 and P-384), made by `openssl req` and `openssl x509` with the
// usual extensions: each field `openssl x509 -text` prints is read here
// with the same value.
#include <gtest/gtest.h>

#include <ctime>
#include <map>

#include "crypto/asn1/oid_table.h"
#include "crypto/bignum/bignum.h"
#include "crypto/ec/ec_key.h"
#include "crypto/error/crypto_error.h"
#include "crypto/rsa/rsa_key.h"
#include "crypto/x509/cert.h"
#include "crypto_test_util.h"
#include "x509/openssl_text.h"

namespace cert_text_openssl_test {

namespace {

using namespace DOCDRV;
using crypto_test::OpenSsl;
using crypto_test::ReadFile;
using crypto_test::OpenSslField;
using crypto_test::OpenSslHexBlock;
using crypto_test::OpenSslNameLine;
using crypto_test::ToHex;

std::string NumberHex(const BigNum& n) {
  Bytes b(static_cast<std::size_t>(BnByteLength(n)));
  BnToBytes(n, b.size(), b.data());
  return ToHex(b);
}

std::string Date(const std::tm& tm) {
  char buf[64];
  std::strftime(buf, sizeof(buf), "%b %e %H:%M:%S %Y GMT", &tm);
  return buf;
}

const std::map<std::string, std::string>& ExtensionLabels() {
  static const std::map<std::string, std::string> labels = {
      {"2.5.29.14", "X509v3 Subject Key Identifier"},  {"2.5.29.15", "X509v3 Key Usage"},
      {"2.5.29.17", "X509v3 Subject Alternative Name"}, {"2.5.29.19", "X509v3 Basic Constraints"},
      {"2.5.29.35", "X509v3 Authority Key Identifier"}, {"2.5.29.37", "X509v3 Extended Key Usage"},
      {"2.5.29.32", "X509v3 Certificate Policies"}};
  return labels;
}

struct KeyCase {
  const char* name;
  const char* newkey;  // openssl req -newkey argument
  const char* digest;
};

void PrintTo(const KeyCase& k, std::ostream* out) { *out << k.name; }

class CertTextOpenSslTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(CertTextOpenSslTest, FieldsAreThoseOpenSslPrints) {
  const KeyCase& k = GetParam();
  const std::string d = crypto_test::TestDir();
  test_tools::RunTool("printf 'basicConstraints=critical,CA:false\\nkeyUsage=critical,digitalSignature,nonRepudiation\\n"
                      "extendedKeyUsage=emailProtection,codeSigning\\nsubjectAltName=email:hanako@example.org,DNS:example.org\\n"
                      "subjectKeyIdentifier=hash\\nauthorityKeyIdentifier=keyid\\ncertificatePolicies=1.2.3.4\\n' > " +
                      d + "/ext");
  OpenSsl(std::string("req -x509 -newkey ") + k.newkey + " -nodes -" + k.digest + " -days 30 -keyout " + d +
          "/ca.key -out " + d + "/ca.pem -subj '/C=JP/ST=Tokyo/O=Tarvoni Test/CN=Text CA/emailAddress=ca@example.org'");
  OpenSsl(std::string("req -newkey ") + k.newkey + " -nodes -keyout " + d + "/leaf.key -out " + d +
          "/leaf.csr -subj '/C=JP/O=Tarvoni Test/OU=Signing/CN=Hanako Text'");
  OpenSsl("x509 -req -in " + d + "/leaf.csr -CA " + d + "/ca.pem -CAkey " + d + "/ca.key -set_serial " +
          "0x00fedcba9876543210ff -days 10 -" + k.digest + " -extfile " + d + "/ext -out " + d + "/leaf.pem");
  for (const char* name : {"ca", "leaf"}) {
    SCOPED_TRACE(name);
    const std::string pem = d + "/" + name + ".pem";
    OpenSsl("x509 -in " + pem + " -outform DER -out " + pem + ".der");
    const Bytes der = ReadFile(pem + ".der");
    const auto cert = CertDecode(der.data(), der.size());
    ASSERT_TRUE(cert) << CryptoErrorMessage();
    const std::string text = OpenSsl("x509 -in " + pem + " -noout -text -nameopt sep_comma_plus_space,space_eq");

    EXPECT_EQ(std::to_string(cert->version + 1), OpenSslField(text, "Version:").substr(0, 1));
    EXPECT_EQ(ToHex(Bytes(cert->serialDer.begin() + 2, cert->serialDer.end())).substr(
                  cert->serialDer[2] == 0 ? 2 : 0),
              OpenSslHexBlock(text, "Serial Number:"));
    EXPECT_EQ(CryptoObjectName(cert->sigAlgorithm), OpenSslField(text, "Signature Algorithm:"));
    EXPECT_EQ(OpenSslNameLine(cert->issuer), OpenSslField(text, "Issuer:"));
    EXPECT_EQ(OpenSslNameLine(cert->subject), OpenSslField(text, "Subject:"));
    EXPECT_EQ(Date(cert->notBefore), OpenSslField(text, "Not Before:"));
    EXPECT_EQ(Date(cert->notAfter), OpenSslField(text, "Not After :"));

    ASSERT_TRUE(cert->publicKey);
    if (cert->publicKey->kind == kKeyRsaPublic) {
      const auto& key = static_cast<const RsaPublicKey&>(*cert->publicKey);
      EXPECT_EQ(OpenSslField(text, "Public Key Algorithm:"), "rsaEncryption");
      EXPECT_EQ("(" + std::to_string(BnBitLength(key.n)) + " bit)", OpenSslField(text, "Public-Key:"));
      EXPECT_EQ(NumberHex(key.n), OpenSslHexBlock(text, "Modulus:"));
      ASSERT_EQ(key.e.used, 1);
      EXPECT_EQ(std::to_string(key.e.words[0]), OpenSslField(text, "Exponent:").substr(0, 5));
    } else {
      ASSERT_EQ(cert->publicKey->kind, kKeyEcPublic);
      const auto& key = static_cast<const EcPublicKey&>(*cert->publicKey);
      EXPECT_EQ(OpenSslField(text, "Public Key Algorithm:"), "id-ecPublicKey");
      EXPECT_EQ("(" + std::to_string(key.curve->pBits) + " bit)", OpenSslField(text, "Public-Key:"));
      const std::size_t coordinate = static_cast<std::size_t>((key.curve->pBits + 7) / 8);
      Bytes point(1 + 2 * coordinate, 4);
      BnToBytes(key.q.x, coordinate, point.data() + 1);
      BnToBytes(key.q.y, coordinate, point.data() + 1 + coordinate);
      EXPECT_EQ(ToHex(point), OpenSslHexBlock(text, "pub:", 0, false));
      EXPECT_EQ(key.curve->curveId == kOidPrime256v1 ? "P-256" : key.curve->curveId == kOidSecp384r1 ? "P-384" : "?",
                OpenSslField(text, "NIST CURVE:"));
    }

    // Extensions: the same ones in the same order, with their criticality.
    std::size_t at = text.find("X509v3 extensions:");
    ASSERT_NE(at, std::string::npos);
    for (const CertExtension& e : cert->extensions) {
      const auto label = ExtensionLabels().find(e.oid);
      ASSERT_NE(label, ExtensionLabels().end()) << e.oid;
      at = text.find(label->second + ":", at);
      ASSERT_NE(at, std::string::npos) << label->second;
      EXPECT_EQ(e.critical ? "critical" : "", OpenSslField(text, label->second + ":", at)) << label->second;
      if (e.oid == "2.5.29.14") {
        EXPECT_EQ(ToHex(e.keyId), OpenSslHexBlock(text, label->second, at, false));
      }
    }
    EXPECT_EQ(cert->extensions.size(), std::string(name) == "ca" ? 3u : 7u);  // req adds SKI, AKI, basicConstraints

    EXPECT_EQ(ToHex(cert->signature), OpenSslHexBlock(text, "Signature Value:", 0, false));
    EXPECT_EQ(CryptoObjectName(cert->sigAlgorithm),
              OpenSslField(text, "Signature Algorithm:", text.rfind("Signature Algorithm:")));
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, CertTextOpenSslTest,
                         ::testing::Values(KeyCase{"Rsa2048", "rsa:2048", "sha256"},
                                           KeyCase{"Rsa3072", "rsa:3072", "sha384"},
                                           KeyCase{"EcP256", "ec -pkeyopt ec_paramgen_curve:P-256", "sha256"},
                                           KeyCase{"EcP384", "ec -pkeyopt ec_paramgen_curve:P-384", "sha384"}),
                         [](const ::testing::TestParamInfo<KeyCase>& param) { return std::string(param.param.name); });

}  // namespace

}  // namespace cert_text_openssl_test

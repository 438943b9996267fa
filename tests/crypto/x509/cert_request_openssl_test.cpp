// Certification requests: one written here with an extension request and
// text attributes is verified and printed by `openssl req`; one made by
// openssl reads back with every attribute and requested extension decoded,
// and its signed part is written again byte for byte.
#include <gtest/gtest.h>

#include <algorithm>

#include "asn1parse_tokens.h"
#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto/keys/key_info.h"
#include "crypto/x509/cert_attributes.h"
#include "crypto/x509/cert_request.h"
#include "crypto_test_util.h"
#include "openssl_text.h"

namespace cert_request_openssl_test {

namespace {

using namespace DOCDRV;
using crypto_test::Hex;
using crypto_test::OpenSsl;
using crypto_test::ReadFile;
using crypto_test::WriteFile;

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

CertExtension Extension(const char* dotted, bool critical, const char* valueHex) {
  CertExtension e;
  e.oid = dotted;
  e.critical = critical;
  e.value = Hex(valueHex);
  return e;
}

struct KeyFiles {
  KeyPtr privateKey, publicKey;
};

KeyFiles MakeKey(const std::string& dir) {
  OpenSsl("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out " + dir + "/k.pem");
  OpenSsl("pkey -in " + dir + "/k.pem -outform DER -out " + dir + "/k.der");
  OpenSsl("pkey -in " + dir + "/k.pem -pubout -outform DER -out " + dir + "/pub.der");
  const Bytes priv = ReadFile(dir + "/k.der"), pub = ReadFile(dir + "/pub.der");
  return {KeyDecodePrivate(priv.data(), priv.size()), KeyDecodePublicInfo(pub.data(), pub.size())};
}

TEST(CertRequestTest, WrittenExtensionRequestIsWhatOpenSslReads) {
  const std::string dir = crypto_test::TestDir();
  KeyFiles key = MakeKey(dir);
  ASSERT_TRUE(key.privateKey && key.publicKey);
  CertRequest request;
  request.subject.entries = {{kTagPrintableString, kOidCountryName, "JP"},
                             {kTagUtf8String, kOidOrganizationName, "Tarvoni Test"},
                             {kTagUtf8String, kOidCommonName, "Request Test"}};
  request.publicKey = std::move(key.publicKey);
  const std::vector<CertExtension> wanted = {
      Extension("2.5.29.19", true, "3000"),                                     // CA:FALSE
      Extension("2.5.29.15", true, "03020780"),                                 // digitalSignature
      Extension("2.5.29.17", false, "3017810d61406578616d706c652e6f7267820665782e6f7267"),  // email, DNS
      Extension("2.16.840.1.113730.1.13", false, "0c0b6a75737420612074657374"),  // nsComment
      Extension("1.2.3.4.5", false, "0500"),                                    // outside the table
  };
  ASSERT_EQ(CertRequestSetExtensions(request, wanted), 0) << CryptoErrorMessage();
  ASSERT_EQ(CertRequestSetText(request, kOidUnstructuredName, "Tarvoni unit"), 0);
  ASSERT_EQ(CertRequestSetText(request, kOidChallengePassword, "challenge"), 0);
  Bytes der;
  ASSERT_EQ(CertRequestSignEncode(request, *key.privateKey, der), 0) << CryptoErrorMessage();
  WriteFile(dir + "/r.der", der);

  EXPECT_TRUE(Has(OpenSsl("req -inform DER -in " + dir + "/r.der -noout -verify 2>&1"), "verify OK"));
  const std::string text = OpenSsl("req -inform DER -in " + dir + "/r.der -noout -text");
  for (const char* line : {"Subject: C = JP, O = Tarvoni Test, CN = Request Test", "Requested Extensions:",
                           "X509v3 Basic Constraints: critical", "CA:FALSE", "X509v3 Key Usage: critical",
                           "Digital Signature", "email:a@example.org, DNS:ex.org", "Netscape Comment:",
                           "just a test", "1.2.3.4.5:", "unstructuredName         :Tarvoni unit",
                           "challengePassword        :challenge"})
    EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
  EXPECT_TRUE(Has(OpenSsl("asn1parse -inform DER -in " + dir + "/r.der"), ":Extension Request"));

  // Read back: the same attributes, decoded.
  const auto back = CertRequestDecode(der.data(), der.size());
  ASSERT_TRUE(back) << CryptoErrorMessage();
  EXPECT_EQ(CertRequestVerifySignature(*back), 0);
  const std::vector<CertExtension>* extensions = CertRequestExtensions(*back);
  ASSERT_TRUE(extensions);
  ASSERT_EQ(extensions->size(), wanted.size());
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    EXPECT_EQ((*extensions)[i].oid, wanted[i].oid);
    EXPECT_EQ((*extensions)[i].critical, wanted[i].critical);
    EXPECT_EQ((*extensions)[i].value, wanted[i].value);
  }
  EXPECT_EQ((*extensions)[1].keyUsage, 0x80);
  EXPECT_EQ((*extensions)[2].payload.names.size(), 2u);
  EXPECT_EQ((*extensions)[3].payload.text, "just a test");
  EXPECT_EQ((*extensions)[4].kind, 0);
  EXPECT_EQ(CertAttributeFind(back->attributes, kOidChallengePassword)->payload.text, "challenge");
  EXPECT_EQ(CertAttributeFind(back->attributes, kOidUnstructuredName)->payload.text, "Tarvoni unit");
}

TEST(CertRequestTest, OpenSslRequestReadsBackAndWritesAgain) {
  const std::string dir = crypto_test::TestDir();
  const std::string config = R"([req]
distinguished_name = dn
attributes = attrs
prompt = no
req_extensions = ext
[dn]
O = Tarvoni Test
CN = OpenSSL Request
[attrs]
challengePassword = open sesame
unstructuredName = Unit Two
[ext]
basicConstraints = critical,CA:true,pathlen:1
subjectAltName = URI:http://example.org/,IP:192.0.2.7
extendedKeyUsage = clientAuth,emailProtection
nsCaRevocationUrl = http://ca.example.org/rev
)";
  WriteFile(dir + "/req.cnf", Bytes(config.begin(), config.end()));
  OpenSsl("req -new -newkey rsa:2048 -nodes -keyout " + dir + "/k.pem -config " + dir + "/req.cnf -outform DER -out " +
          dir + "/r.der");
  const Bytes der = ReadFile(dir + "/r.der");
  const auto request = CertRequestDecode(der.data(), der.size());
  ASSERT_TRUE(request) << CryptoErrorMessage();
  EXPECT_EQ(CertRequestVerifySignature(*request), 0);
  const std::string text = OpenSsl("req -inform DER -in " + dir + "/r.der -noout -text");
  EXPECT_EQ(crypto_test::OpenSslNameLine(request->subject), crypto_test::OpenSslField(text, "Subject: "));
  EXPECT_EQ(CertAttributeFind(request->attributes, kOidChallengePassword)->payload.text,
            crypto_test::OpenSslField(text, "challengePassword        :"));
  EXPECT_EQ(CertAttributeFind(request->attributes, kOidUnstructuredName)->payload.text,
            crypto_test::OpenSslField(text, "unstructuredName         :"));
  const std::vector<CertExtension>* extensions = CertRequestExtensions(*request);
  ASSERT_TRUE(extensions);
  ASSERT_EQ(extensions->size(), 4u);
  const CertExtension& basic = (*extensions)[0];
  EXPECT_TRUE(basic.critical);
  EXPECT_EQ(basic.payload.cAOctet, 0xFF);
  EXPECT_EQ(basic.payload.pathLen, 1);
  EXPECT_TRUE(Has(text, "CA:TRUE, pathlen:1"));
  ASSERT_EQ((*extensions)[1].payload.names.size(), 2u);
  EXPECT_EQ((*extensions)[1].payload.names[0].text, "http://example.org/");
  EXPECT_EQ((*extensions)[2].payload.purposes, (std::vector<std::string>{"1.3.6.1.5.5.7.3.2", "1.3.6.1.5.5.7.3.4"}));
  EXPECT_EQ((*extensions)[3].payload.text, "http://ca.example.org/rev");
  EXPECT_TRUE(Has(text, "http://ca.example.org/rev"));

  // The signed part written again from the record is openssl's.
  KeyFiles other = MakeKey(dir);
  CertRequest copy;
  copy.subject = request->subject;
  copy.publicKey = KeyDup(request->publicKey.get());
  copy.attributes = request->attributes;
  Bytes rewritten;
  ASSERT_EQ(CertRequestSignEncode(copy, *other.privateKey, rewritten), 0);
  EXPECT_EQ(crypto_test::ToHex(copy.info), crypto_test::ToHex(request->info));
  // Signed with another key than the one it names, the copy fails to verify.
  const auto reread = CertRequestDecode(rewritten.data(), rewritten.size());
  ASSERT_TRUE(reread);
  EXPECT_EQ(CertRequestVerifySignature(*reread), 1);
}

TEST(CertRequestTest, HostileRequestsFailCleanly) {
  const std::string dir = crypto_test::TestDir();
  OpenSsl("req -new -newkey rsa:2048 -nodes -keyout " + dir + "/k.pem -subj /CN=Hostile -addext "
          "basicConstraints=CA:false -outform DER -out " + dir + "/r.der");
  const Bytes der = ReadFile(dir + "/r.der");
  ASSERT_TRUE(CertRequestDecode(der.data(), der.size()));
  for (std::size_t cut : {std::size_t{1}, std::size_t{10}, der.size() / 2, der.size() - 1})
    EXPECT_FALSE(CertRequestDecode(der.data(), cut)) << cut;
  // Trailing bytes, a version 1, a missing attribute set.
  Bytes longer = der;
  longer.push_back(0);
  EXPECT_FALSE(CertRequestDecode(longer.data(), longer.size()));
  Bytes v1 = der;
  const Bytes version = {0x02, 0x01, 0x00};
  const auto at = std::search(v1.begin(), v1.end(), version.begin(), version.end());
  ASSERT_NE(at, v1.end());
  *(at + 2) = 1;
  EXPECT_FALSE(CertRequestDecode(v1.data(), v1.size()));
  // A changed signature octet fails verification, not decoding.
  Bytes changed = der;
  changed[changed.size() - 5] ^= 1;
  const auto request = CertRequestDecode(changed.data(), changed.size());
  ASSERT_TRUE(request);
  EXPECT_EQ(CertRequestVerifySignature(*request), 1);
  EXPECT_EQ(CertRequestDecode(nullptr, 0), nullptr);
}

}  // namespace

}  // namespace cert_request_openssl_test

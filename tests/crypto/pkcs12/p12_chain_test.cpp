// The chain order of PKCS #12 containers made by `openssl pkcs12 -export`
// with a root, an intermediate, the leaf and a stray certificate: depths
// from the root up, the key at its certificate's depth, a revocation list
// at its issuer's, and the bags outside the chain removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto/keys/crypto_key.h"
#include "crypto/keys/key_info.h"
#include "crypto/pkcs12/p12_bags.h"
#include "crypto/pkcs12/p12_chain.h"
#include "crypto/pkcs12/p12_container.h"
#include "crypto_test_util.h"
#include "x509/openssl_text.h"

namespace p12_chain_test {

namespace {

using namespace DOCDRV;
using crypto_test::OpenSsl;
using crypto_test::ReadFile;

std::string Reason() { return CryptoReasonText(CryptoGetError()); }

// root -> inter -> leaf, a stray self-signed certificate, a CRL of the
// root, and the container of the leaf's key with the other certificates.
class P12ChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d = crypto_test::TestDir();
    const std::string ext = d + "/ext.cnf";
    test_tools::RunTool("printf '[ca]\\nbasicConstraints=critical,CA:true\\nkeyUsage=keyCertSign,cRLSign\\n' > " + ext);
    OpenSsl("req -x509 -newkey rsa:2048 -nodes -days 30 -keyout " + d + "/root.key -out " + d +
            "/root.pem -subj '/O=Tarvoni Test/CN=Chain Root'");
    OpenSsl("req -x509 -newkey rsa:2048 -nodes -days 30 -keyout " + d + "/stray.key -out " + d +
            "/stray.pem -subj '/O=Tarvoni Test/CN=Stray'");
    for (const char* name : {"inter", "leaf"})
      OpenSsl(std::string("req -newkey rsa:2048 -nodes -keyout ") + d + "/" + name + ".key -out " + d + "/" + name +
              ".csr -subj '/O=Tarvoni Test/CN=Chain " + name + "'");
    OpenSsl("x509 -req -in " + d + "/inter.csr -CA " + d + "/root.pem -CAkey " + d + "/root.key -set_serial 2 -days 20 " +
            "-extfile " + ext + " -extensions ca -out " + d + "/inter.pem");
    OpenSsl("x509 -req -in " + d + "/leaf.csr -CA " + d + "/inter.pem -CAkey " + d +
            "/inter.key -set_serial 3 -days 10 -out " + d + "/leaf.pem");
    test_tools::RunTool("cat " + d + "/stray.pem " + d + "/root.pem " + d + "/inter.pem > " + d + "/others.pem");
    OpenSsl("pkcs12 -export -in " + d + "/leaf.pem -inkey " + d + "/leaf.key -certfile " + d +
            "/others.pem -passout pass:pw -out " + d + "/c.p12");
    test_tools::RunTool("touch " + d + "/index.txt && echo 01 > " + d + "/crlnumber && printf '"
                        "[ca]\\ndefault_ca=d\\n[d]\\ndatabase=" + d + "/index.txt\\ncrlnumber=" + d +
                        "/crlnumber\\ndefault_md=sha256\\ndefault_crl_days=30\\n' > " + d + "/ca.cnf");
    OpenSsl("ca -config " + d + "/ca.cnf -gencrl -keyfile " + d + "/root.key -cert " + d + "/root.pem -out " + d +
            "/crl.pem 2>&1");
    OpenSsl("crl -in " + d + "/crl.pem -outform DER -out " + d + "/crl.der");
  }

  P12ContainerPtr Load() {
    const Bytes der = ReadFile(d + "/c.p12");
    P12ContainerPtr c = P12Parse(der.data(), der.size(), "pw");
    EXPECT_TRUE(c) << CryptoErrorMessage();
    return c;
  }

  static const P12Bag* CertNamed(const P12Container& c, const std::string& cn) {
    for (const P12BagPtr& b : c.bags)
      if (b->kind == kOidCertBag && b->cert && b->cert->subjectText.find(cn) != std::string::npos) return b.get();
    return nullptr;
  }

  std::string d;
};

TEST_F(P12ChainTest, OrdersTheKeysChainAndDropsTheRest) {
  P12ContainerPtr c = Load();
  ASSERT_TRUE(c);
  ASSERT_EQ(c->bags.size(), 5u);
  auto crlBag = std::make_unique<P12Bag>();
  crlBag->kind = kOidCrlBag;
  crlBag->crl = ReadFile(d + "/crl.der");
  P12PushBag(*c, std::move(crlBag));
  for (const P12BagPtr& b : c->bags) EXPECT_EQ(b->depth, kP12Unplaced);

  ASSERT_EQ(P12OrderChain(*c), 0) << CryptoErrorMessage();
  ASSERT_EQ(c->bags.size(), 5u);  // the stray certificate is gone
  EXPECT_FALSE(CertNamed(*c, "Stray"));
  ASSERT_TRUE(CertNamed(*c, "Chain Root") && CertNamed(*c, "Chain inter") && CertNamed(*c, "Chain leaf"));
  EXPECT_EQ(CertNamed(*c, "Chain Root")->depth, 0);
  EXPECT_EQ(CertNamed(*c, "Chain inter")->depth, 1);
  EXPECT_EQ(CertNamed(*c, "Chain leaf")->depth, 2);
  EXPECT_EQ(P12MaxDepth(*c, kOidCertBag), 2);
  ASSERT_TRUE(P12FindBag(*c, kOidShroudedKeyBag, 2));
  ASSERT_TRUE(P12FindBag(*c, kOidCrlBag, 0));
  EXPECT_FALSE(P12FindBag(*c, kOidCrlBag, 1));

  const Cert* leaf = P12FindLeafCertificate(*c);
  const CryptoKey* key = P12FindKey(*c);
  ASSERT_TRUE(leaf && key);
  EXPECT_NE(leaf->subjectText.find("Chain leaf"), std::string::npos);
  EXPECT_EQ(KeyMatchesPublic(*key, *leaf->publicKey), 0);
}

TEST_F(P12ChainTest, FindingTheLeafOrdersFirst) {
  P12ContainerPtr c = Load();
  ASSERT_TRUE(c);
  const Cert* leaf = P12FindLeafCertificate(*c);
  ASSERT_TRUE(leaf);
  EXPECT_NE(leaf->subjectText.find("Chain leaf"), std::string::npos);
  EXPECT_EQ(CertNamed(*c, "Chain Root")->depth, 0);
}

TEST_F(P12ChainTest, WithoutAKeyTheChainStartsBelowTheOthers) {
  P12ContainerPtr c = Load();
  ASSERT_TRUE(c);
  c->bags.erase(std::remove_if(c->bags.begin(), c->bags.end(),
                               [](const P12BagPtr& b) { return b->kind == kOidShroudedKeyBag; }),
                c->bags.end());
  ASSERT_EQ(P12OrderChain(*c), 0);
  EXPECT_FALSE(CertNamed(*c, "Stray"));  // a chain of one, shorter than the others
  ASSERT_TRUE(CertNamed(*c, "Chain leaf"));
  EXPECT_EQ(CertNamed(*c, "Chain leaf")->depth, 2);
  EXPECT_EQ(P12FindKey(*c), nullptr);
  EXPECT_EQ(Reason(), "pkcs12 bad depth");
  EXPECT_STREQ(CryptoLocationName(CryptoGetError() >> 16), "PKCS12:P12TOOL(5)");
}

// Bags added unplaced as root, leaf, intermediate and key, ordered, then
// written: the key comes first, the certificates from the leaf up to the
// root, and each bag's local key id is its depth (none at the root).
TEST_F(P12ChainTest, WrittenChainRunsFromTheLeafUpWithDepthsAsKeyIds) {
  P12Container c;
  for (const char* name : {"root", "leaf", "inter"}) {
    OpenSsl(std::string("x509 -in ") + d + "/" + name + ".pem -outform DER -out " + d + "/" + name + ".der");
    const Bytes der = ReadFile(d + "/" + name + ".der");
    ASSERT_EQ(AddCertificateBag(c, CertDecode(der.data(), der.size()), nullptr, kP12Unplaced), 0);
  }
  OpenSsl("pkcs8 -topk8 -nocrypt -in " + d + "/leaf.key -outform DER -out " + d + "/leaf.key.der");
  const Bytes key = ReadFile(d + "/leaf.key.der");
  ASSERT_EQ(AddKeyBag(c, P8DecodePrivateKey(key.data(), key.size()), nullptr, kP12Unplaced), 0);
  ASSERT_EQ(P12OrderChain(c), 0) << CryptoErrorMessage();
  Bytes der;
  ASSERT_EQ(P12EncodeContainer(c, "pw", der), 0) << CryptoErrorMessage();
  crypto_test::WriteFile(d + "/w.p12", der);
  OpenSsl("pkcs12 -info -nodes -passin pass:pw -in " + d + "/w.p12 -out " + d + "/w.txt");
  const Bytes text = ReadFile(d + "/w.txt");
  std::istringstream info(std::string(text.begin(), text.end()));
  std::vector<std::string> bags;
  std::string attributes;
  for (std::string line; std::getline(info, line);) {
    if (line.find("localKeyID:") != std::string::npos)
      attributes += " " + crypto_test::OpenSslField(line, "localKeyID:");
    if (line.rfind("subject=", 0) == 0) attributes = line.substr(line.rfind("= ") + 2) + attributes;
    if (line == "-----BEGIN PRIVATE KEY-----") attributes = "key" + attributes;
    if (line.rfind("-----BEGIN ", 0) == 0) {
      bags.push_back(attributes);
      attributes.clear();
    }
  }
  EXPECT_EQ(bags, (std::vector<std::string>{"key 02 00 00 00", "Chain leaf 02 00 00 00", "Chain inter 01 00 00 00",
                                            "Chain Root"}));
  // Read again, the key and its certificate share their id.
  P12ContainerPtr back = P12Parse(der.data(), der.size(), "pw");
  ASSERT_TRUE(back) << CryptoErrorMessage();
  const Cert* leaf = P12FindLeafCertificate(*back);
  ASSERT_TRUE(leaf);
  EXPECT_NE(leaf->subjectText.find("Chain leaf"), std::string::npos);
  ASSERT_TRUE(P12FindKey(*back));
}

// An empty container cannot be ordered; one of keys and lists without any
// certificate keeps its first key and first list at the top, so the key is
// found while a certificate is not.
TEST_F(P12ChainTest, EmptyFailsAndCertificateLessKeepsItsFirstKey) {
  P12Container empty;
  EXPECT_EQ(P12OrderChain(empty), -1);
  EXPECT_EQ(Reason(), "pkcs12 no bag");
  EXPECT_STREQ(CryptoLocationName(CryptoGetError() >> 16), "PKCS12:P12TOOL(6)");
  EXPECT_EQ(P12FindLeafCertificate(empty), nullptr);

  P12ContainerPtr c = Load();
  ASSERT_TRUE(c);
  c->bags.erase(std::remove_if(c->bags.begin(), c->bags.end(),
                               [](const P12BagPtr& b) { return b->kind == kOidCertBag; }),
                c->bags.end());
  ASSERT_EQ(c->bags.size(), 1u);
  const CryptoKey* first = c->bags[0]->key.get();
  // Behind it a second key and two lists, all unplaced: the first of each
  // stays.
  P12ContainerPtr other = Load();
  ASSERT_TRUE(other);
  for (P12BagPtr& b : other->bags)
    if (b->kind == kOidShroudedKeyBag) c->bags.push_back(std::move(b));
  for (int i = 0; i < 2; ++i) {
    auto crlBag = std::make_unique<P12Bag>();
    crlBag->kind = kOidCrlBag;
    crlBag->crl = ReadFile(d + "/crl.der");
    c->bags.push_back(std::move(crlBag));
  }
  const P12Bag* firstCrl = nullptr;
  for (const P12BagPtr& b : c->bags)
    if (!firstCrl && b->kind == kOidCrlBag) firstCrl = b.get();
  ASSERT_EQ(c->bags.size(), 4u);
  EXPECT_EQ(P12FindKey(*c), first) << CryptoErrorMessage();
  ASSERT_EQ(c->bags.size(), 2u);
  EXPECT_EQ(P12FindBag(*c, kOidCrlBag, 0), firstCrl);
  EXPECT_EQ(P12FindBag(*c, kOidShroudedKeyBag, 0)->key.get(), first);
  EXPECT_EQ(P12FindLeafCertificate(*c), nullptr);
  EXPECT_EQ(Reason(), "pkcs12 bad depth");
  EXPECT_STREQ(CryptoLocationName(CryptoGetError() >> 16), "PKCS12:P12TOOL(4)");
}

}  // namespace

}  // namespace p12_chain_test

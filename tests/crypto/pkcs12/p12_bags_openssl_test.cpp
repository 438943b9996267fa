// A container built bag by bag (named and unnamed certificates, CRLs and a
// key at two depths, spread over two containers and moved into one), and
// its copy, written with a password: openssl reads both with the names,
// local key ids and bag counts given, the copy's bags of one depth in
// reverse order, and the size bound holds for both.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto/keys/key_info.h"
#include "crypto/pkcs12/p12_bags.h"
#include "crypto/pkcs12/p12_container.h"
#include "crypto_test_util.h"
#include "x509/openssl_text.h"

namespace p12_bags_openssl_test {

namespace {

using namespace DOCDRV;
using crypto_test::OpenSsl;
using crypto_test::ReadFile;

constexpr const char* kPassword = "b4gs pw";

Bytes Ucs2(const std::string& ascii) {
  Bytes out;
  for (char c : ascii) out.insert(out.end(), {0, static_cast<std::uint8_t>(c)});
  return out;
}

// Makes a self-signed CA with its (empty) CRL under d/name.*.
void MakeCa(const std::string& d, const std::string& name, const std::string& subject) {
  const std::string p = d + "/" + name;
  OpenSsl("req -x509 -newkey rsa:2048 -nodes -days 30 -keyout " + p + ".key -out " + p + ".pem -subj '" + subject + "'");
  test_tools::RunTool("mkdir -p " + p + "db && touch " + p + "db/index.txt && echo 01 > " + p + "db/crlnumber && printf '"
                      "[ca]\\ndefault_ca=d\\n[d]\\ndatabase=" + p + "db/index.txt\\ncrlnumber=" + p +
                      "db/crlnumber\\ndefault_md=sha256\\ndefault_crl_days=30\\n' > " + p + "db/ca.cnf");
  OpenSsl("ca -config " + p + "db/ca.cnf -gencrl -keyfile " + p + ".key -cert " + p + ".pem -out " + p + ".crl 2>&1");
  OpenSsl("crl -in " + p + ".crl -outform DER -out " + p + ".crl.der");
}

// What `openssl pkcs12 -info` shows of each bag in file order: "cert" or
// "key", the friendly name and the local key id; CRL bags, which it does
// not print, only counted.
std::vector<std::string> OpenSslBags(const std::string& file, int* crlBags) {
  // The bags go to the out file, the notes on them to standard error.
  std::istringstream notes(OpenSsl("pkcs12 -info -nodes -passin 'pass:" + std::string(kPassword) + "' -in " + file +
                                   " -out " + file + ".txt"));
  *crlBags = 0;
  for (std::string line; std::getline(notes, line);)
    if (line == "Warning unsupported bag type: crlBag") ++*crlBags;
  const Bytes text = ReadFile(file + ".txt");
  std::istringstream info(std::string(text.begin(), text.end()));
  std::vector<std::string> bags;
  std::string attributes;
  for (std::string line; std::getline(info, line);) {
    for (const char* label : {"friendlyName:", "localKeyID:"})
      if (line.find(label) != std::string::npos) attributes += " " + crypto_test::OpenSslField(line, label);
    for (const char* kind : {"CERTIFICATE", "PRIVATE KEY"})
      if (line == std::string("-----BEGIN ") + kind + "-----") {
        bags.push_back((kind[0] == 'C' ? "cert" : "key") + attributes);
        attributes.clear();
      }
  }
  return bags;
}

TEST(P12BagsOpenSslTest, BuiltContainerAndItsCopyReadBackInOpenSsl) {
  const std::string d = crypto_test::TestDir();
  MakeCa(d, "root", "/O=Tarvoni Test/CN=Bags Root");
  MakeCa(d, "anon", "/C=JP");
  OpenSsl("req -newkey rsa:2048 -nodes -keyout " + d + "/leaf.key -out " + d +
          "/leaf.csr -subj '/O=Tarvoni Test/CN=Bags Leaf'");
  OpenSsl("x509 -req -in " + d + "/leaf.csr -CA " + d + "/root.pem -CAkey " + d + "/root.key -set_serial 5 -days 10 -out " +
          d + "/leaf.pem");
  for (const char* name : {"root", "anon", "leaf"})
    OpenSsl(std::string("x509 -in ") + d + "/" + name + ".pem -outform DER -out " + d + "/" + name + ".der");
  OpenSsl("pkcs8 -topk8 -nocrypt -in " + d + "/leaf.key -outform DER -out " + d + "/leaf.key.der");

  // Added one after the other; each new bag goes in front of its container.
  struct Add {
    int container;
    std::int32_t kind;
    const char* file;
    const char* name;  // null: the default name
    std::uint8_t depth;
    const char* expectedName;
  };
  const Add adds[] = {
      {0, kOidCertBag, "root.der", nullptr, 0, "Bags Root"},
      {0, kOidCrlBag, "root.crl.der", nullptr, 1, "Bags Root"},
      {0, kOidCertBag, "anon.der", nullptr, 0, "Certificate"},
      {1, kOidCrlBag, "anon.crl.der", nullptr, 0, "CRL"},
      {1, kOidCertBag, "leaf.der", "Signer", 1, "Signer"},
      {1, kOidShroudedKeyBag, "leaf.key.der", nullptr, 1, "Private Key"},
  };
  P12Container containers[2];
  for (const Add& a : adds) {
    const Bytes der = ReadFile(d + "/" + a.file);
    const Bytes name = a.name ? Ucs2(a.name) : Bytes();
    const Bytes* given = a.name ? &name : nullptr;
    int rc = -1;
    if (a.kind == kOidCertBag) rc = AddCertificateBag(containers[a.container], CertDecode(der.data(), der.size()), given, a.depth);
    if (a.kind == kOidCrlBag) rc = AddCRLBag(containers[a.container], CrlDecode(der.data(), der.size()), given, a.depth);
    if (a.kind == kOidShroudedKeyBag)
      rc = AddKeyBag(containers[a.container], P8DecodePrivateKey(der.data(), der.size()), given, a.depth);
    ASSERT_EQ(rc, 0) << a.file << ": " << CryptoErrorMessage();
    const P12Bag& added = *containers[a.container].bags.front();
    EXPECT_EQ(added.kind, a.kind);
    EXPECT_EQ(added.depth, a.depth);
    EXPECT_TRUE(added.friendlyName == Ucs2(a.expectedName)) << a.file;
  }
  EXPECT_EQ(AddKeyBag(containers[0], nullptr, nullptr, 0), -1);
  EXPECT_EQ(CryptoGetError() & 0xFFFF, kErrNullPointer);

  MoveBags(containers[0], containers[1]);
  EXPECT_TRUE(containers[1].bags.empty());
  const P12Container& built = containers[0];
  ASSERT_EQ(built.bags.size(), 6u);
  const P12ContainerPtr copy = PKCS12Dup(&built);
  ASSERT_TRUE(copy) << CryptoErrorMessage();
  EXPECT_EQ(PKCS12Dup(nullptr), nullptr);
  CryptoClearError();
  EXPECT_EQ(PKCS12EncodedSize(nullptr, kP12AllBags), -1);
  EXPECT_EQ(CryptoGetError(), kErrNullPointer | kModPkcs12 << 16 | 40u << 24);

  // The writer puts the key first, then the certificates from the deepest
  // up, those of one depth taken from the back of the list: the built
  // container's file has them in the order they were added, the copy's (whose
  // list is reversed) the other way round.
  const std::vector<std::string> builtOrder = {"key Private Key 01 00 00 00", "cert Signer 01 00 00 00",
                                               "cert Bags Root", "cert Certificate"};
  const std::vector<std::string> copyOrder = {"key Private Key 01 00 00 00", "cert Signer 01 00 00 00",
                                              "cert Certificate", "cert Bags Root"};
  const struct {
    const char* file;
    const P12Container* container;
    const std::vector<std::string>* order;
  } written[] = {{"built.p12", &built, &builtOrder}, {"copy.p12", copy.get(), &copyOrder}};
  for (const auto& w : written) {
    Bytes der;
    ASSERT_EQ(P12EncodeContainer(*w.container, kPassword, der), 0) << CryptoErrorMessage();
    crypto_test::WriteFile(d + "/" + w.file, der);
    const std::int64_t bound = PKCS12EncodedSize(w.container, kP12AllBags);
    EXPECT_LE(static_cast<std::int64_t>(der.size()), bound) << w.file;
    EXPECT_LT(bound - static_cast<std::int64_t>(der.size()), 1024) << w.file;
    EXPECT_LT(PKCS12EncodedSize(w.container, kOidCertBag), bound);
    int crlBags = 0;
    EXPECT_EQ(OpenSslBags(d + "/" + w.file, &crlBags), *w.order) << w.file;
    EXPECT_EQ(crlBags, 2) << w.file;
    // The CRL bags' names, which openssl does not print, read back here.
    const P12ContainerPtr back = P12Parse(der.data(), der.size(), kPassword);
    ASSERT_TRUE(back) << CryptoErrorMessage();
    std::vector<Bytes> crlNames;
    for (const P12BagPtr& b : back->bags)
      if (b->kind == kOidCrlBag) crlNames.push_back(b->friendlyName);
    std::sort(crlNames.begin(), crlNames.end());
    EXPECT_TRUE(crlNames == (std::vector<Bytes>{Ucs2("Bags Root"), Ucs2("CRL")})) << w.file;
  }
}

}  // namespace

}  // namespace p12_bags_openssl_test

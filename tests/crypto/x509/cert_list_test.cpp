// Certificates and revocation lists made by openssl, kept in lists and found
// by serial, issuer and subject; copies compare equal; the serial, issuer
// and subject elements, key identifiers, friendly names and times agree with
// what openssl prints.
#include <gtest/gtest.h>

#include <sstream>
#include <tuple>

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto/rsa/rsa_key.h"
#include "crypto/x509/cert.h"
#include "crypto/x509/cert_list.h"
#include "crypto/x509/cert_locate.h"
#include "crypto/x509/cert_time.h"
#include "crypto/x509/crl.h"
#include "crypto_test_util.h"

namespace cert_list_test {

namespace {

using namespace DOCDRV;
using crypto_test::OpenSsl;
using crypto_test::ReadFile;
using crypto_test::ToHex;

// A CA, two leaves it issued (a short and a 10-octet serial) and a
// revocation list of the CA, made once.
class CertListTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Shards of the program run side by side: a folder of this process.
    const std::string d = std::string(test_build::OutputRoot()) + "/crypto-CertListTest-" + std::to_string(getpid());
    test_tools::RunTool("rm -rf '" + d + "' && mkdir -p '" + d + "'");
    s_Dir = new std::string(d);
    OpenSsl("req -x509 -newkey rsa:2048 -nodes -days 30 -set_serial 5 -keyout " + d + "/ca.key -out " + d +
            "/ca.pem -subj '/O=Tarvoni Test/CN=List CA'");
    const std::pair<const char*, const char*> leaves[] = {{"a", "7"}, {"b", "0x0123456789abcdef0123"}};
    for (const auto& [name, serial] : leaves) {
      OpenSsl("req -utf8 -newkey rsa:2048 -nodes -keyout " + d + "/" + name + ".key -out " + d + "/" + name +
              ".csr -subj '/O=Tarvoni Test/CN=Leaf " + name + " \xc3\xa9'");
      OpenSsl("x509 -req -in " + d + "/" + name + ".csr -CA " + d + "/ca.pem -CAkey " + d + "/ca.key -set_serial " +
              serial + " -days 10 -out " + d + "/" + name + ".pem");
    }
    test_tools::RunTool("touch " + d + "/index.txt && echo 01 > " + d + "/crlnumber && printf '[ca]\\ndefault_ca=d\\n"
                        "[d]\\ndatabase=" + d + "/index.txt\\ncrlnumber=" + d +
                        "/crlnumber\\ndefault_md=sha256\\ndefault_crl_days=30\\n' > " + d + "/ca.cnf");
    OpenSsl("ca -config " + d + "/ca.cnf -gencrl -keyfile " + d + "/ca.key -cert " + d + "/ca.pem -out " + d +
            "/crl.pem 2>&1");
    OpenSsl("crl -in " + d + "/crl.pem -outform DER -out " + d + "/crl.der");
  }
  static void TearDownTestSuite() {
    test_tools::RunTool("rm -rf '" + *s_Dir + "'");
    delete s_Dir;
    s_Dir = nullptr;
  }
  static std::unique_ptr<Cert> Load(const std::string& name) {
    const std::string pem = *s_Dir + "/" + name + ".pem";
    OpenSsl("x509 -in " + pem + " -outform DER -out " + pem + ".der");
    const Bytes der = ReadFile(pem + ".der");
    auto cert = CertDecode(der.data(), der.size());
    EXPECT_TRUE(cert) << CryptoErrorMessage();
    return cert;
  }
  static std::string Pem(const std::string& name) { return *s_Dir + "/" + name + ".pem"; }
  static std::string* s_Dir;
};

std::string* CertListTest::s_Dir = nullptr;

TEST_F(CertListTest, CopiesCompareEqualAndDifferencesShow) {
  const auto ca = Load("ca"), a = Load("a");
  ASSERT_TRUE(ca && a);
  const auto copy = CertDup(*a);
  ASSERT_TRUE(copy);
  EXPECT_EQ(CertCompare(*a, *copy), 0);
  EXPECT_TRUE(copy->der == a->der);
  EXPECT_EQ(CertCompare(*a, *ca), -1);
  const auto caCopy = CertDup(*ca);
  ASSERT_TRUE(caCopy);
  EXPECT_EQ(CertCompare(*ca, *caCopy), 0);
  ASSERT_FALSE(caCopy->extensions.empty());  // req -x509 adds key identifiers and basic constraints
  caCopy->extensions.back().critical = !caCopy->extensions.back().critical;
  EXPECT_EQ(CertCompare(*ca, *caCopy), -1);
  const auto other = CertDup(*a);
  other->notAfter.tm_sec += 1;
  EXPECT_EQ(CertCompare(*a, *other), -1);
  // A record whose serial is a number, with no serial element, keeps it.
  a->serialDer.clear();
  a->serial = 5;
  const auto numbered = CertDup(*a);
  ASSERT_TRUE(numbered);
  EXPECT_EQ(numbered->serial, 5);
  EXPECT_TRUE(numbered->serialDer.empty());
  Cert keyless;
  EXPECT_FALSE(CertDup(keyless));
}

// Extensions compare by kind and criticality: two extensions the object
// table does not know (kind 0) are alike whatever their OIDs.
TEST_F(CertListTest, UnknownExtensionsCompareByKindAndCriticality) {
  const auto ca = Load("ca");
  ASSERT_TRUE(ca && !ca->extensions.empty());
  const auto a = CertDup(*ca), b = CertDup(*ca);
  ASSERT_TRUE(a && b);
  a->extensions.back().kind = b->extensions.back().kind = 0;
  a->extensions.back().oid = "1.2.3.4";
  b->extensions.back().oid = "1.2.3.5";
  EXPECT_EQ(CertCompare(*a, *b), 0);
  b->extensions.back().critical = !b->extensions.back().critical;
  EXPECT_EQ(CertCompare(*a, *b), -1);
}

// A revocation list was issued by the certificate whose subject is its
// issuer, and whose subject key identifier its authority key identifier
// names when it has one.
TEST_F(CertListTest, RevocationListIssuedByItsCa) {
  const auto ca = Load("ca"), a = Load("a");
  ASSERT_TRUE(ca && a);
  const Bytes der = ReadFile(*s_Dir + "/crl.der");
  const auto crl = CrlDecode(der.data(), der.size());
  ASSERT_TRUE(crl) << CryptoErrorMessage();
  const CertExtension* ski = CertExtFind(*ca, kOidSubjectKeyIdentifier);
  ASSERT_TRUE(ski);
  EXPECT_EQ(CrlIssuedBy(*ca, *crl), 1);
  EXPECT_EQ(CrlIssuedBy(*a, *crl), 0);
  Crl named = *crl;
  CertExtension aki;
  aki.kind = kOidAuthorityKeyIdentifier;
  aki.keyId = ski->keyId;
  named.extensions.push_back(aki);
  EXPECT_EQ(CrlIssuedBy(*ca, named), 1);
  named.extensions.back().keyId.back() ^= 1;
  EXPECT_EQ(CrlIssuedBy(*ca, named), 0);
  named.extensions.back().keyId.clear();  // issuer and serial only: no key constraint
  EXPECT_EQ(CrlIssuedBy(*ca, named), 1);
  const auto keyless = CertDup(*ca);
  ASSERT_TRUE(keyless);
  keyless->extensions.clear();
  named.extensions.back().keyId = ski->keyId;
  EXPECT_EQ(CrlIssuedBy(*keyless, named), 0);
}

TEST_F(CertListTest, ListsFindBySerialIssuerAndSubject) {
  const auto ca = Load("ca"), a = Load("a"), b = Load("b");
  ASSERT_TRUE(ca && a && b);
  CertList list;
  for (const Cert* c : {ca.get(), a.get(), b.get()}) {
    CertListEntry entry;
    ASSERT_TRUE(CertListEntryNew(*c, &entry));
    CertListInsertAfter(list, list.empty() ? list.end() : std::prev(list.end()), std::move(entry));
  }
  EXPECT_EQ(CertListCount(list), 3u);
  // Serial numbers as openssl prints them.
  for (const char* name : {"ca", "a"}) {
    const std::string serial = OpenSsl("x509 -in " + Pem(name) + " -noout -serial");
    const std::uint32_t value = static_cast<std::uint32_t>(std::stoul(serial.substr(7), nullptr, 16));
    const CertListEntry* found = CertListFindSerial(list, value);
    ASSERT_TRUE(found) << name;
    EXPECT_TRUE(found->cert->der == (std::string(name) == "ca" ? ca : a)->der) << name;
  }
  // A serial longer than 32 bits is never found by its low bits.
  EXPECT_FALSE(CertListFindSerial(list, 0xcdef0123u));
  EXPECT_EQ(CertListFindSubject(list, b->subjectText)->cert->der, b->der);
  EXPECT_EQ(CertListFindIssuer(list, ca->subjectText)->cert->der, ca->der);  // self-issued, first
  EXPECT_FALSE(CertListFindSubject(list, "CN=Nobody, "));

  // Remove, insert after the first, append another list.
  CertListRemove(list, list.begin());
  EXPECT_EQ(CertListCount(list), 2u);
  EXPECT_EQ(CertListFindIssuer(list, ca->subjectText)->cert->der, a->der);
  CertList more;
  CertListEntry entry;
  ASSERT_TRUE(CertListEntryNew(*ca, &entry));
  CertListInsertAfter(more, more.end(), std::move(entry));
  CertListAppend(list, std::move(more));
  EXPECT_EQ(CertListCount(list), 3u);
  EXPECT_EQ(list.back().cert->der, ca->der);
  EXPECT_TRUE(more.empty());

  // Revocation lists by issuer.
  const Bytes der = ReadFile(*s_Dir + "/crl.der");
  const auto crl = CrlDecode(der.data(), der.size());
  ASSERT_TRUE(crl) << CryptoErrorMessage();
  CrlList crls;
  CrlListEntry crlEntry;
  ASSERT_TRUE(CrlListEntryNew(*crl, &crlEntry));
  CrlListInsertAfter(crls, crls.end(), std::move(crlEntry));
  EXPECT_EQ(CrlListCount(crls), 1u);
  ASSERT_TRUE(CrlListFindIssuer(crls, ca->subjectText));
  EXPECT_EQ(CrlCompare(*CrlListFindIssuer(crls, ca->subjectText)->crl, *crl), 0);
  EXPECT_FALSE(CrlListFindIssuer(crls, a->subjectText));
  CrlListRemove(crls, crls.begin());
  EXPECT_EQ(CrlListCount(crls), 0u);
}

TEST_F(CertListTest, ElementsKeyIdsAndFriendlyNames) {
  const auto ca = Load("ca"), b = Load("b");
  ASSERT_TRUE(ca && b);
  std::size_t size = 0;
  const std::uint8_t* serial = CertFindSerial(*b, &size);
  ASSERT_TRUE(serial);
  EXPECT_EQ(ToHex(Bytes(serial, serial + size)), ToHex(b->serialDer));
  EXPECT_EQ(ToHex(Bytes(serial + 2, serial + size)),
            "0123456789abcdef0123");
  // The leaf's issuer element is the CA's subject element, as openssl
  // copied it.
  const std::uint8_t* issuer = CertFindIssuer(*b, &size);
  ASSERT_TRUE(issuer);
  std::size_t subjectSize = 0;
  const std::uint8_t* subject = CertFindSubject(*ca, &subjectSize);
  ASSERT_TRUE(subject);
  EXPECT_EQ(ToHex(Bytes(issuer, issuer + size)), ToHex(Bytes(subject, subject + subjectSize)));
  CertDN dn;
  std::int32_t read = 0;
  ASSERT_EQ(DNDecode(subject, subject + subjectSize, dn, &read), 0);
  EXPECT_EQ(DNCompare(dn, ca->subject), 0);
  Cert empty;
  CryptoClearError();
  EXPECT_FALSE(CertFindSubject(empty, &size));
  EXPECT_EQ(CryptoGetError(), kErrNotAsn1 | kModPkcs11 << 16 | 50u << 24);

  // The key identifier: SHA-1 of the modulus' low 128 bytes.
  std::uint8_t id[20];
  ASSERT_EQ(KeyIdDigest(*b->publicKey, id), 0);
  const auto& key = static_cast<const RsaPublicKey&>(*b->publicKey);
  Bytes low(128);
  BnToBytes(key.n, low.size(), low.data());
  const std::string modulus = OpenSsl("x509 -in " + Pem("b") + " -noout -modulus");
  std::string hex = modulus.substr(modulus.find('=') + 1, 512);
  EXPECT_EQ(ToHex(low), [&] {
    std::string s = hex.substr(hex.size() - 256);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }());
  crypto_test::WriteFile(*s_Dir + "/low", low);
  EXPECT_EQ(ToHex(id, 20), OpenSsl("dgst -sha1 -r " + *s_Dir + "/low").substr(0, 40));

  // Friendly names: the common name in UCS-2, "Certificate" without one.
  Bytes name;
  ASSERT_EQ(NameFriendlyName(b->subject, &name), 1);
  EXPECT_EQ(ToHex(name), ToHex(Bytes{0, 'L', 0, 'e', 0, 'a', 0, 'f', 0, ' ', 0, 'b', 0, ' ', 0, 0xe9}));
  EXPECT_EQ(ToHex(CertFriendlyName(*b)), ToHex(name) + "0000");
  CertDN none;
  EXPECT_EQ(NameFriendlyName(none, &name), 0);
  Cert unnamed;
  EXPECT_EQ(CertFriendlyName(unnamed).size(), 2 * 11 + 2u);
}

TEST_F(CertListTest, TimesAgreeWithOpenSsl) {
  const auto a = Load("a");
  ASSERT_TRUE(a);
  // "notAfter=Dec 24 13:14:15 2026 GMT"
  const std::string printed = OpenSsl("x509 -in " + Pem("a") + " -noout -enddate");
  const std::string date = printed.substr(9, printed.find(" GMT") - 9);
  EXPECT_EQ(TimeToText(a->notAfter, true).substr(0, 3), date.substr(0, 3));
  std::istringstream theirs(date), ours(TimeToText(a->notAfter, true));
  std::string month, time, otherMonth, otherTime;
  int day = 0, year = 0, otherDay = 0, otherYear = 0;
  theirs >> month >> day >> time >> year;
  ours >> otherMonth >> otherDay >> otherTime >> otherYear;
  EXPECT_EQ(std::tie(month, day, time, year), std::tie(otherMonth, otherDay, otherTime, otherYear));
  char shortForm[32];
  std::snprintf(shortForm, sizeof(shortForm), "%.2d/%.2d/%.2d %s ", year % 100, a->notAfter.tm_mon + 1, day,
                time.substr(0, 5).c_str());
  EXPECT_EQ(TimeToText(a->notAfter, false), shortForm);

  Bytes element;
  ASSERT_EQ(CertWriteTime(a->notAfter, element), 0);
  const std::string seconds = test_tools::RunTool("date -u -d '" + date + " UTC' +%s");
  EXPECT_EQ(TimeToSeconds(element.data(), element.data() + element.size()), std::stoll(seconds));
  std::string text;
  ASSERT_TRUE(TimeElementToText(element.data(), element.data() + element.size(), true, &text));
  EXPECT_EQ(text, TimeToText(a->notAfter, true));
  const std::uint8_t notTime[] = {0x02, 0x01, 0x05};
  EXPECT_EQ(TimeToSeconds(notTime, notTime + 3), -1);
  EXPECT_FALSE(TimeElementToText(notTime, notTime + 3, false, &text));

  // Ten days apart: the day field decides, b's minus a's.
  EXPECT_EQ(TimeCompare(a->notBefore, a->notBefore), 0);
  EXPECT_GT(TimeCompare(a->notBefore, a->notAfter), 0);
  EXPECT_LT(TimeCompare(a->notAfter, a->notBefore), 0);
  std::tm later = a->notBefore;
  later.tm_sec += 3;
  EXPECT_EQ(TimeCompare(a->notBefore, later), 3);
}

}  // namespace

}  // namespace cert_list_test

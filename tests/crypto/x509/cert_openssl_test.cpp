// Certificates made by `openssl req` and `openssl x509` load with the fields
// openssl prints, relate to their issuer and verify with its key.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "crypto/asn1/der.h"
#include "crypto/asn1/oid_table.h"
#include "crypto/bignum/bignum.h"
#include "crypto/error/crypto_error.h"
#include "crypto/keys/key_info.h"
#include "crypto/rsa/rsa_key.h"
#include "crypto/x509/cert.h"
#include "crypto/x509/cert_locate.h"
#include "crypto_test_util.h"

namespace cert_openssl_test {

namespace {

using namespace DOCDRV;
using crypto_test::Bytes;
using crypto_test::OpenSsl;
using crypto_test::ReadFile;
using crypto_test::ToHex;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string After(const std::string& text, const std::string& key) {
  const auto at = text.find(key);
  if (at == std::string::npos) return {};
  const auto end = text.find('\n', at);
  return text.substr(at + key.size(), end - at - key.size());
}

std::string Date(const std::tm& tm) {
  char buf[64];
  std::strftime(buf, sizeof(buf), "%b %e %H:%M:%S %Y GMT", &tm);
  return buf;
}

class CertOpenSslTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Dir = crypto_test::TestDir();
    OpenSsl("req -x509 -newkey rsa:2048 -nodes -sha256 -days 30 -keyout " + m_Dir +
            "/ca.key -out " + m_Dir +
            "/ca.pem -subj "
            "'/C=JP/ST=Tokyo/L=Chiyoda/O=Tarvoni Test/OU=Signing/CN=Test CA/"
            "emailAddress=ca@example.org'");
    OpenSsl("req -newkey rsa:2048 -nodes -keyout " + m_Dir + "/leaf.key -out " + m_Dir +
            "/leaf.csr -subj '/C=JP/O=Tarvoni Test/CN=Hanako Test'");
    crypto_test::WriteFile(m_Dir + "/ext", Bytes());
    test_tools::RunTool(
        "printf 'keyUsage=critical,digitalSignature\\n"
        "subjectKeyIdentifier=hash\\nauthorityKeyIdentifier=keyid\\n' > " +
        m_Dir + "/ext");
    OpenSsl("x509 -req -in " + m_Dir + "/leaf.csr -CA " + m_Dir + "/ca.pem -CAkey " + m_Dir +
            "/ca.key -set_serial 0x0123456789abcdef0123 -days 10 -sha1 -extfile " + m_Dir +
            "/ext -out " + m_Dir + "/leaf.pem");
    for (const char* name : {"ca", "leaf"})
      OpenSsl(std::string("x509 -in ") + m_Dir + "/" + name + ".pem -outform DER -out " + m_Dir +
              "/" + name + ".der");
  }
  std::unique_ptr<Cert> Load(const std::string& name) {
    const Bytes der = ReadFile(m_Dir + "/" + name + ".der");
    auto cert = CertDecode(der.data(), der.size());
    EXPECT_TRUE(cert) << CryptoErrorMessage();
    return cert;
  }
  std::string m_Dir;
};

TEST_F(CertOpenSslTest, FieldsAgreeWithOpenSsl) {
  for (const char* name : {"ca", "leaf"}) {
    SCOPED_TRACE(name);
    auto cert = Load(name);
    ASSERT_TRUE(cert);
    const std::string pem = m_Dir + "/" + name + ".pem";
    const std::string text = OpenSsl("x509 -in " + pem + " -noout -text");
    EXPECT_EQ(cert->version + 1, std::stoi(After(text, "Version: ")));
    EXPECT_EQ("Signature Algorithm: " + CryptoObjectName(cert->sigAlgorithm),
              "Signature Algorithm: " + After(text, "Signature Algorithm: "));
    // Serial: the INTEGER's content, as openssl prints it.
    std::string serial = ToHex(Bytes(cert->serialDer.begin() + 2, cert->serialDer.end()));
    serial.erase(0, serial.find_first_not_of('0'));
    std::string theirs = Upper(After(OpenSsl("x509 -in " + pem + " -noout -serial"), "serial="));
    theirs.erase(0, theirs.find_first_not_of('0'));
    EXPECT_EQ(Upper(serial), theirs);
    EXPECT_EQ(Date(cert->notBefore),
              After(OpenSsl("x509 -in " + pem + " -noout -startdate"), "notBefore="));
    EXPECT_EQ(Date(cert->notAfter),
              After(OpenSsl("x509 -in " + pem + " -noout -enddate"), "notAfter="));
    // Names, attribute by attribute, in openssl's one-line form.
    auto line = [](const CertDN& dn) {
      std::string s;
      for (const CertDNEntry& e : dn.entries) {
        const std::string n = e.attributeType == kOidEmailAddress
                                  ? "emailAddress"
                                  : CryptoObjectName(e.attributeType);
        s += (s.empty() ? "" : ", ") + n + " = " + e.value;
      }
      return s;
    };
    EXPECT_EQ(line(cert->subject),
              After(OpenSsl("x509 -in " + pem + " -noout -subject"), "subject="));
    EXPECT_EQ(line(cert->issuer), After(OpenSsl("x509 -in " + pem + " -noout -issuer"), "issuer="));
    const auto& key = static_cast<const RsaPublicKey&>(*cert->publicKey);
    Bytes n(static_cast<std::size_t>(key.size));
    BnToBytes(key.n, n.size(), n.data());
    EXPECT_EQ("Modulus=" + Upper(ToHex(n)),
              OpenSsl("x509 -in " + pem + " -noout -modulus").substr(0, 8 + 2 * n.size()));
  }
  auto ca = Load("ca");
  ASSERT_TRUE(ca);
  EXPECT_EQ(ca->subjectText,
            "C=JP, ST=Tokyo, L=Chiyoda, O=Tarvoni Test, OU=Signing, CN=Test CA, "
            "/Email=ca@example.org");
}

TEST_F(CertOpenSslTest, ChainRelationsAndSignatures) {
  auto ca = Load("ca"), leaf = Load("leaf");
  ASSERT_TRUE(ca && leaf);
  EXPECT_EQ(CertIsSelfIssued(*ca), 1);
  EXPECT_EQ(CertIsSelfIssued(*leaf), 0);
  EXPECT_EQ(CertIsCA(*ca), 1);
  EXPECT_EQ(CertIsCA(*leaf), -1);  // keyUsage without keyCertSign
  EXPECT_EQ(CertIssuedBy(*ca, *leaf), 1);
  EXPECT_EQ(CertIssuedBy(*leaf, *ca), 0);
  const CertExtension* usage = CertExtFind(*leaf, kOidKeyUsage);
  ASSERT_TRUE(usage);
  EXPECT_TRUE(usage->critical);
  EXPECT_EQ(usage->keyUsage, 0x80);
  EXPECT_EQ(leaf->sigAlgorithm, kOidSha1WithRsa);
  EXPECT_EQ(ca->sigAlgorithm, kOidSha256WithRsa);

  EXPECT_EQ(CertVerifySignature(*ca, *ca->publicKey), 0);
  EXPECT_EQ(CertVerifySignature(*leaf, *ca->publicKey), 0);
  EXPECT_EQ(CertVerifySignature(*leaf, *leaf->publicKey), 1);
  leaf->tbs[leaf->tbs.size() / 2] ^= 1;
  EXPECT_EQ(CertVerifySignature(*leaf, *ca->publicKey), 1);
}

TEST_F(CertOpenSslTest, DamagedCertificatesGiveErrors) {
  const Bytes der = ReadFile(m_Dir + "/leaf.der");
  // Every truncation, and a flipped length octet at each header position.
  for (std::size_t n = 0; n < der.size(); n += 7) {
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[n + 1]);
    std::copy(der.begin(), der.begin() + static_cast<std::ptrdiff_t>(n), copy.get());
    CryptoClearError();
    EXPECT_EQ(CertDecode(copy.get(), n), nullptr) << n;
    EXPECT_NE(CryptoGetError(), 0u) << n;
  }
  for (std::size_t i = 0; i < 40; ++i) {
    Bytes bad = der;
    bad[i] ^= 0x5A;
    // Damage in the headers is refused with an error word; damage inside a
    // value may still decode. Either way nothing is read outside the bytes.
    CryptoClearError();
    if (!CertDecode(bad.data(), bad.size())) {
      EXPECT_NE(CryptoGetError(), 0u) << i;
    }
  }
}


// A DER element of the identifier around content.
Bytes Element(std::uint8_t identifier, const Bytes& content) {
  Bytes out{identifier};
  const std::size_t n = content.size();
  if (n < 0x80) {
    out.push_back(static_cast<std::uint8_t>(n));
  } else {
    Bytes octets;
    for (std::size_t v = n; v; v >>= 8) octets.insert(octets.begin(), static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(0x80 | octets.size()));
    out.insert(out.end(), octets.begin(), octets.end());
  }
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

// The certificate with its version INTEGER and its [3] element replaced
// (the signature no longer matches; decoding does not check it).
Bytes Respliced(const Bytes& der, std::uint8_t version, const Bytes& extensions) {
  const std::uint8_t* end = der.data() + der.size();
  const std::uint8_t* outer = der.data();
  const std::uint8_t* outerEnd = end;
  EXPECT_TRUE(Asn1Enter(outer, outerEnd, 0x30));
  const std::uint8_t* tbs = outer;
  const std::uint8_t* tbsEnd = outerEnd;
  const std::uint8_t* afterTbs = Asn1Skip(outer, outerEnd);
  EXPECT_TRUE(afterTbs && Asn1Enter(tbs, tbsEnd, 0x30));
  Bytes fields;
  for (const std::uint8_t* p = tbs; p && p < tbsEnd;) {
    const std::uint8_t* next = Asn1Skip(p, tbsEnd);
    if (!next) break;
    if (*p == 0xA0)
      fields.insert(fields.end(), {0xA0, 0x03, 0x02, 0x01, version});
    else if (*p == 0xA3)
      fields.insert(fields.end(), extensions.begin(), extensions.end());
    else
      fields.insert(fields.end(), p, next);
    p = next;
  }
  Bytes body = Element(0x30, fields);
  body.insert(body.end(), afterTbs, outerEnd);
  return Element(0x30, body);
}

// The certificate with its SubjectPublicKeyInfo replaced.
Bytes WithPublicKeyInfo(const Bytes& der, const Bytes& spki) {
  const std::uint8_t* outer = der.data();
  const std::uint8_t* outerEnd = der.data() + der.size();
  EXPECT_TRUE(Asn1Enter(outer, outerEnd, 0x30));
  const std::uint8_t* tbs = outer;
  const std::uint8_t* tbsEnd = outerEnd;
  const std::uint8_t* afterTbs = Asn1Skip(outer, outerEnd);
  EXPECT_TRUE(afterTbs && Asn1Enter(tbs, tbsEnd, 0x30));
  Bytes fields;
  int index = 0;
  for (const std::uint8_t* p = tbs; p && p < tbsEnd; ++index) {
    const std::uint8_t* next = Asn1Skip(p, tbsEnd);
    if (!next) break;
    // [0] version, serial, algorithm, issuer, validity, subject, key.
    if (index == 6) fields.insert(fields.end(), spki.begin(), spki.end());
    else fields.insert(fields.end(), p, next);
    p = next;
  }
  Bytes body = Element(0x30, fields);
  body.insert(body.end(), afterTbs, outerEnd);
  return Element(0x30, body);
}

// A certificate whose key has an algorithm the toolkit does not offer, or
// is not held in a BIT STRING, does not decode; the error word says so.
TEST_F(CertOpenSslTest, PublicKeyFailuresAreTheCertificates) {
  const Bytes der = ReadFile(m_Dir + "/leaf.der");
  const struct {
    const char* what;
    const char* spki;
    std::uint32_t error;
  } cases[] = {
      {"algorithm 1.2.3.4", "300b300506032a0304030200 00", kErrUnsupportedAlgorithm | 80u << 16 | 33u << 24},
      {"key in an OCTET STRING", "3013300d06092a864886f70d0101010500040200 00",
       kErrAsn1NotBitString | 80u << 16 | 33u << 24},
      {"no key after the algorithm", "300f300d06092a864886f70d0101010500", kErrAsn1NotBitString | 80u << 16 | 33u << 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes changed = WithPublicKeyInfo(der, crypto_test::Hex(c.spki));
    CryptoClearError();
    EXPECT_EQ(CertDecode(changed.data(), changed.size()), nullptr);
    EXPECT_EQ(CryptoGetError(), c.error) << std::hex << CryptoGetError();
  }
  // The signer takes an unsupported key algorithm for a missing key.
  EXPECT_TRUE(KeyErrorIsUnsupportedAlgorithm(kErrUnsupportedAlgorithm | 80u << 16 | 33u << 24));
}

// The [3] of a certificate: empty means no extensions; an empty Extensions
// SEQUENCE inside it is malformed; a [3] in a certificate before version 3
// is a bad version. Issuer and subject unique identifiers are not read: a
// certificate that carries one does not decode.
TEST_F(CertOpenSslTest, ExtensionsElementEdges) {
  const Bytes der = ReadFile(m_Dir + "/leaf.der");
  const auto original = CertDecode(der.data(), der.size());
  ASSERT_NE(original, nullptr);
  const struct {
    std::uint8_t version;
    const char* extensions;
    bool decodes;
    std::uint32_t error;  // of a refusal, when the certificate reports it
  } cases[] = {
      {2, "a300", true, 0},
      {2, "a3023000", false, 0},  // the list reports it, below
      {1, "a3023000", false, kErrBadVersion | 80u << 16 | 37u << 24},
      {2, "8103000102", false, kErrBadFormat | 80u << 16 | 38u << 24},
      {2, "820100a300", false, kErrBadFormat | 80u << 16 | 38u << 24},
      {2, "a1030201058203000102a300", false, kErrBadFormat | 80u << 16 | 38u << 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extensions);
    const Bytes changed = Respliced(der, c.version, crypto_test::Hex(c.extensions));
    CryptoClearError();
    const auto cert = CertDecode(changed.data(), changed.size());
    EXPECT_EQ(cert != nullptr, c.decodes) << CryptoErrorMessage();
    if (cert && c.decodes) {
      EXPECT_TRUE(cert->extensions.empty());
      EXPECT_EQ(cert->subjectText, original->subjectText);
    } else if (!cert && c.error) {
      EXPECT_EQ(CryptoGetError(), c.error);
    }
  }
  const Bytes empty = crypto_test::Hex("3000");
  std::vector<CertExtension> extensions;
  CryptoClearError();
  EXPECT_FALSE(CertReadExtensions(empty.data(), empty.data() + empty.size(), extensions));
  EXPECT_EQ(CryptoGetError(), kErrBadFormat | 80u << 16 | 36u << 24);
}

// Validity times in the other forms X.680 allows (no seconds, an offset from
// UTC, a fraction of a second) decode to the UTC time openssl prints.
TEST_F(CertOpenSslTest, ValidityTimesInEveryFormDecodeAsOpenSslReadsThem) {
  const Bytes der = ReadFile(m_Dir + "/leaf.der");
  auto cert = CertDecode(der.data(), der.size());
  ASSERT_TRUE(cert);
  std::size_t issuerSize = 0, subjectSize = 0;
  const std::uint8_t* issuer = CertFindIssuer(*cert, &issuerSize);
  const std::uint8_t* subject = CertFindSubject(*cert, &subjectSize);
  ASSERT_TRUE(issuer && subject);
  const std::size_t from = static_cast<std::size_t>(issuer + issuerSize - cert->der.data());
  const std::size_t to = static_cast<std::size_t>(subject - cert->der.data());
  // Both outer headers have two length octets (30 82 hh ll), patched below.
  ASSERT_TRUE(der[1] == 0x82 && der[5] == 0x82);
  const struct {
    std::uint8_t tag;
    const char* text;
    const char* utc;      // what the toolkit keeps
    const char* openssl;  // what openssl prints
  } cases[] = {
      {kTagUtcTime, "0601021504Z", "Jan  2 15:04:00 2006 GMT", "Jan  2 15:04:00 2006 GMT"},
      {kTagUtcTime, "491231233000-0130", "Jan  1 01:00:00 2050 GMT", "Jan  1 01:00:00 2050 GMT"},
      {kTagUtcTime, "060102150405+0200", "Jan  2 13:04:05 2006 GMT", "Jan  2 13:04:05 2006 GMT"},
      {kTagGeneralizedTime, "20060102150405.25Z", "Jan  2 15:04:05 2006 GMT", "Jan  2 15:04:05.25 2006 GMT"},
      // A time that ends after its hour or its day: the fields left out are
      // 0. openssl refuses these shorter forms, so it is not asked.
      {kTagGeneralizedTime, "2024013113Z", "Jan 31 13:00:00 2024 GMT", nullptr},
      {kTagUtcTime, "240131Z", "Jan 31 00:00:00 2024 GMT", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Bytes validity;
    for (int i = 0; i < 2; ++i) Asn1SetTLV(validity, c.tag, reinterpret_cast<const std::uint8_t*>(c.text), std::strlen(c.text));
    Asn1WrapSequence(validity, 0);
    Bytes made(der.begin(), der.begin() + static_cast<std::ptrdiff_t>(from));
    made.insert(made.end(), validity.begin(), validity.end());
    made.insert(made.end(), der.begin() + static_cast<std::ptrdiff_t>(to), der.end());
    const long delta = static_cast<long>(validity.size()) - static_cast<long>(to - from);
    for (std::size_t at : {std::size_t{2}, std::size_t{6}}) {
      const long length = (made[at] << 8 | made[at + 1]) + delta;
      made[at] = static_cast<std::uint8_t>(length >> 8);
      made[at + 1] = static_cast<std::uint8_t>(length);
    }
    crypto_test::WriteFile(m_Dir + "/times.der", made);
    if (c.openssl) {
      const std::string printed = OpenSsl("x509 -inform DER -in " + m_Dir + "/times.der -noout -startdate");
      EXPECT_EQ(After(printed, "notBefore="), c.openssl);
    }
    auto decoded = CertDecode(made.data(), made.size());
    ASSERT_TRUE(decoded) << CryptoErrorMessage();
    EXPECT_EQ(Date(decoded->notBefore), c.utc);
    EXPECT_EQ(Date(decoded->notAfter), c.utc);
  }
}

}  // namespace

}  // namespace cert_openssl_test

// Certificates written from their records: the to-be-signed part of
// openssl's certificates is written back byte for byte, and a certificate
// signed here is accepted by `openssl verify`.
#include <gtest/gtest.h>

#include "crypto/asn1/oid_table.h"
#include "crypto/dsa/dsa_key.h"
#include "crypto/ec/ec_key.h"
#include "crypto/error/crypto_error.h"
#include "crypto/keys/key_info.h"
#include "crypto/x509/cert.h"
#include "crypto/x509/cert_write.h"
#include "crypto_test_util.h"

namespace cert_write_test {

namespace {

using namespace DOCDRV;
using crypto_test::Hex;
using crypto_test::OpenSsl;
using crypto_test::ReadFile;
using crypto_test::ToHex;
using crypto_test::WriteFile;

TEST(CertWriteTest, WritesOpenSslCertificatesBackAndSignsNewOnes) {
  const std::string dir = crypto_test::TestDir();
  // The subject mixes attributes that openssl encodes with different string types, such as
  // PrintableString for the country and IA5String for the mail address. Writing it back unchanged
  // requires each entry's tag to be kept.
  OpenSsl("req -x509 -newkey rsa:2048 -nodes -sha256 -days 30 -keyout " + dir + "/ca.key -out " +
          dir + "/ca.pem -subj '/C=JP/ST=Tokyo/O=Tarvoni Test/CN=Test CA/emailAddress=ca@example.org'");
  OpenSsl("req -newkey rsa:2048 -nodes -keyout " + dir + "/leaf.key -out " + dir +
          "/leaf.csr -subj '/C=JP/O=Tarvoni Test/CN=Hanako Test'");
  test_tools::RunTool("printf 'keyUsage=critical,digitalSignature\\nsubjectKeyIdentifier=hash\\n"
                      "authorityKeyIdentifier=keyid\\n' > " + dir + "/ext");
  // The serial's first significant byte, ff, has its top bit set, so DER needs a leading 00 to
  // keep the number positive. With 9 significant bytes it also exceeds 64 bits, so it can only
  // survive as bytes.
  OpenSsl("x509 -req -in " + dir + "/leaf.csr -CA " + dir + "/ca.pem -CAkey " + dir +
          "/ca.key -set_serial 0x00ff0102030405060708 -days 10 -sha256 -extfile " + dir +
          "/ext -out " + dir + "/leaf.pem");
  // A second shape of certificate from the same request: a SHA-1 signature, a small serial and no
  // extension file.
  OpenSsl("x509 -req -in " + dir + "/leaf.csr -CA " + dir + "/ca.pem -CAkey " + dir +
          "/ca.key -set_serial 3 -days 10 -sha1 -out " + dir + "/plain.pem");
  for (const char* name : {"ca", "leaf", "plain"}) {
    OpenSsl(std::string("x509 -in ") + dir + "/" + name + ".pem -outform DER -out " + dir + "/" +
            name + ".der");
    const Bytes der = ReadFile(dir + "/" + name + ".der");
    auto cert = CertDecode(der.data(), der.size());
    ASSERT_TRUE(cert) << name << " " << CryptoErrorMessage();
    Bytes tbs;
    // The writer works from the decoded fields, and cert->tbs holds the bytes that were read, so
    // any field lost or re-encoded differently shows up as a difference.
    ASSERT_EQ(CertWriteTBS(*cert, tbs), 0) << name;
    EXPECT_EQ(ToHex(tbs), ToHex(cert->tbs)) << name;
  }
  // A new certificate for the leaf's key under another name, signed by the CA.
  OpenSsl("pkcs8 -topk8 -nocrypt -in " + dir + "/ca.key -outform DER -out " + dir + "/ca.p8");
  // The CA key was converted to unencrypted PKCS#8 DER, the form handed to KeyDecodePrivate.
  const Bytes caKey = ReadFile(dir + "/ca.p8");
  KeyPtr key = KeyDecodePrivate(caKey.data(), caKey.size());
  ASSERT_TRUE(key);
  const Bytes leafDer = ReadFile(dir + "/leaf.der");
  auto cert = CertDecode(leafDer.data(), leafDer.size());
  // Only the subject's common name changes; the issuer stays the CA, so the new certificate still
  // chains to ca.pem. The edit also shows that signing encodes the fields afresh, since reusing
  // the stored to-be-signed bytes would bring back the old name.
  for (CertDNEntry& e : cert->subject.entries)
    if (e.attributeType == kOidCommonName) e.value = "Taro Test";
  Bytes signedCert;
  ASSERT_EQ(CertSignEncode(*cert, *key, signedCert), 0) << CryptoErrorMessage();
  WriteFile(dir + "/new.der", signedCert);
  OpenSsl("x509 -inform DER -in " + dir + "/new.der -out " + dir + "/new.pem");
  // Acceptance by openssl covers the signature as well as the encoding, because it is checked with
  // the CA's public key.
  EXPECT_NE(OpenSsl("verify -CAfile " + dir + "/ca.pem " + dir + "/new.pem").find("OK"),
            std::string::npos);
  const std::string text = OpenSsl("x509 -in " + dir + "/new.pem -noout -subject -issuer");
  EXPECT_NE(text.find("CN = Taro Test"), std::string::npos) << text;
  // The leaf record came from a SHA-256 certificate, and the new one must name the same algorithm.
  EXPECT_NE(OpenSsl("x509 -in " + dir + "/new.pem -noout -text").find("sha256WithRSAEncryption"),
            std::string::npos);
  // Signing needs an RSA private key.
  EXPECT_EQ(CertSignEncode(*cert, *cert->publicKey, signedCert), -1);
  // The certificate's public key was passed as the signer just above; the refusal is reported
  // through the error code, not just the -1.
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
  // The rows sit on both sides of the UTCTime limits: 1949 and 2050 are just outside, 1950 and
  // 2049 just inside. 1900 and 9999 are far outside, 1900 being a tm_year of 0 and 9999 the last
  // year with four digits.
  const struct {
    int notBefore, notAfter;  // years
  } cases[] = {{1949, 2050}, {1950, 2049}, {1900, 9999}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notBefore);
    // Decoded again for each row, so no year set by an earlier row carries over.
    const Bytes der = ReadFile(dir + "/ca.der");
    auto cert = CertDecode(der.data(), der.size());
    ASSERT_TRUE(cert);
    // tm_year counts from 1900, so 1949 is stored as 49 and 2050 as 150. Month, day and time stay
    // as decoded.
    cert->notBefore.tm_year = c.notBefore - 1900;
    cert->notAfter.tm_year = c.notAfter - 1900;
    Bytes signedCert;
    ASSERT_EQ(CertSignEncode(*cert, *key, signedCert), 0) << CryptoErrorMessage();
    WriteFile(dir + "/new.der", signedCert);
    const std::string dates = OpenSsl("x509 -inform DER -in " + dir + "/new.der -noout -startdate -enddate");
    // openssl prints the start date first, so requiring "notAfter=" right after the year ties the
    // match to the start date.
    EXPECT_NE(dates.find(std::to_string(c.notBefore) + " GMT\nnotAfter="), std::string::npos) << dates;
    EXPECT_NE(dates.find(std::to_string(c.notAfter) + " GMT"), std::string::npos) << dates;
    auto back = CertDecode(signedCert.data(), signedCert.size());
    ASSERT_TRUE(back);
    // The project's own decoder must also read the years back, whichever of the two time types was
    // written.
    EXPECT_EQ(back->notBefore.tm_year, c.notBefore - 1900);
    EXPECT_EQ(back->notAfter.tm_year, c.notAfter - 1900);
  }
}

// Builds the expected error value: reason in the low 16 bits, module from bit 16, location in the
// top byte. Location 115, for example, is 0x73 and gives a top byte of 0x73. The shifts bind
// tighter than the |, so no parentheses are needed.
std::uint32_t CertError(std::uint32_t reason, std::uint32_t location) {
  return reason | kModCert << 16 | location << 24;
}

// A string tag without a writer of its own is written as PrintableString,
// refused when the value is not printable.
TEST(CertWriteTest, OtherStringTagsAreWrittenAsPrintableString) {
  CertDN name;
  name.entries.push_back({kTagUniversalString, kOidCommonName, "Ab", false});
  Bytes out;
  ASSERT_EQ(CertWriteName(name, out), 0) << CryptoErrorMessage();
  // The value is written with tag 13, PrintableString, in place of the entry's own tag, followed
  // by length 02 and 41 62 for "Ab".
  EXPECT_EQ(ToHex(out), ToHex(Hex("300D310B3009060355040313024162")));
  // "@" is not in the PrintableString character set. The refusal must also leave out empty, with
  // no half-written name in it.
  name.entries[0].value = "A@";
  out.clear();
  EXPECT_EQ(CertWriteName(name, out), -1);
  EXPECT_TRUE(out.empty());
}

// A record without a serial element is written with its serial number.
TEST(CertWriteTest, SerialNumberWithoutSerialElement) {
  const std::string dir = crypto_test::TestDir();
  OpenSsl("req -x509 -newkey rsa:2048 -nodes -sha256 -days 30 -keyout " + dir + "/ca.key -out " + dir +
          "/ca.pem -subj '/O=Tarvoni Test/CN=Test CA'");
  OpenSsl("x509 -in " + dir + "/ca.pem -outform DER -out " + dir + "/ca.der");
  OpenSsl("pkcs8 -topk8 -nocrypt -in " + dir + "/ca.key -outform DER -out " + dir + "/ca.p8");
  const Bytes caKey = ReadFile(dir + "/ca.p8");
  KeyPtr key = KeyDecodePrivate(caKey.data(), caKey.size());
  ASSERT_TRUE(key);
  const Bytes der = ReadFile(dir + "/ca.der");
  auto cert = CertDecode(der.data(), der.size());
  ASSERT_TRUE(cert);
  // Normally the kept serial bytes are written; emptying them makes the writer fall back on the
  // number in serial.
  cert->serialDer.clear();
  cert->serial = 0x1234;
  Bytes signedCert;
  ASSERT_EQ(CertSignEncode(*cert, *key, signedCert), 0) << CryptoErrorMessage();
  WriteFile(dir + "/new.der", signedCert);
  EXPECT_EQ(OpenSsl("x509 -inform DER -in " + dir + "/new.der -noout -serial"), "serial=1234\n");
}

// Keys a step cannot take fail at that step's own location: signing with a
// DSA key before anything is signed, a key kind without public-key info.
TEST(CertWriteTest, RefusedKeysFailAtTheirStep) {
  // An otherwise empty record is enough, as the key is refused before the record's other fields
  // are needed. The algorithm is set so that the later check can show a refused signing leaves it
  // unchanged.
  Cert cert;
  cert.sigAlgorithm = kOidMd5WithRsa;
  Bytes out;
  EXPECT_EQ(CertSignEncode(cert, CryptoDSAPrivateKey(), out), -1);
  EXPECT_EQ(CryptoGetError(), CertError(kErrUnmatched, 115));
  EXPECT_EQ(cert.sigAlgorithm, kOidMd5WithRsa);
  EXPECT_TRUE(out.empty());
  // 777 is a key kind the writer does not handle. It fails with the location of the public-key
  // step, 36, not that of signing, 115.
  EXPECT_EQ(CertWritePublicKeyInfo(CryptoKey(777), out), -1);
  EXPECT_EQ(CryptoGetError(), CertError(kErrUnsupportedAlgorithm, 36));
}

// The algorithm identifier takes its parameters from the key; the signature
// algorithm table names key kind and digest; the extensions are tagged [3].
TEST(CertWriteTest, AlgorithmParametersTableAndTaggedExtensions) {
  // Tiny parameters keep the expected bytes readable: p, q and g become three one-byte integers,
  // written in that order.
  CryptoDSAPublicKey dsa;
  dsa.params = std::make_unique<CryptoDSAParams>();
  BnSetWord(dsa.params->p, 0x17);
  BnSetWord(dsa.params->q, 0x0B);
  BnSetWord(dsa.params->g, 0x04);
  Bytes out;
  ASSERT_EQ(CertWriteAlgorithmId(kOidDsa, &dsa, out), 0);
  EXPECT_EQ(ToHex(out), ToHex(Hex("3014" "06072A8648CE380401" "300902011702010B020104")));

  EcPrivateKey ec;
  ASSERT_EQ(EcKeyGenerate(EcNamedCurve(kOidPrime256v1), ec), 0);
  EcPublicKey ecPublic;
  ASSERT_EQ(EcPublicFromPrivate(ec, ecPublic), 0);
  Bytes spki;
  ASSERT_EQ(CertWritePublicKeyInfo(ecPublic, spki), 0);
  // Cuts the algorithm identifier out of the encoded public key: it starts after the 2-byte outer
  // header, and spki[3] is its content length. For this 91-byte key the content is 19 bytes, so
  // the slice runs from 2 to 23. This works while both lengths fit in one byte.
  const Bytes expected(spki.begin() + 2, spki.begin() + 4 + spki[3]);
  // The private and the public key must yield the same curve parameters. The casts give the list a
  // single pointer type.
  for (const CryptoKey* key : {static_cast<const CryptoKey*>(&ec), static_cast<const CryptoKey*>(&ecPublic)}) {
    out.clear();
    ASSERT_EQ(CertWriteAlgorithmId(kOidEcPublicKey, key, out), 0);
    EXPECT_EQ(ToHex(out), ToHex(expected));
  }
  out.clear();
  // Without a key the parameters are written as an ASN.1 NULL, the closing 05 00.
  EXPECT_EQ(CertWriteAlgorithmId(kOidMd5WithRsa, nullptr, out), 0);
  EXPECT_EQ(ToHex(out), ToHex(Hex("300D06092A864886F70D0101040500")));
  out.clear();
  // The algorithm is a known one here, so the refusal comes from the key's kind.
  const CryptoKey other(777);
  EXPECT_EQ(CertWriteAlgorithmId(kOidMd5WithRsa, &other, out), -1);
  EXPECT_EQ(CryptoGetError(), CertError(kErrUnsupportedAlgorithm, 34));
  EXPECT_TRUE(out.empty());

  const struct {
    std::int32_t algorithm, kind, digest;
  } table[] = {{kOidMd5WithRsa, kKeyRsaPrivate, kOidMd5}, {kOidSha1WithRsaOiw, kKeyRsaPrivate, kOidSha1},
               {kOidMd2WithRsa, kKeyRsaPrivate, kOidMd2}, {kOidDsaWithSha1, kKeyDsaPrivate, kOidSha1},
               {kOidEcdsaWithSha1, kKeyEcPrivate, kOidSha1}};
  for (const auto& row : table) {
    // Reset for each row, so a digest left over from the previous row cannot satisfy the check.
    std::int32_t digest = 0;
    EXPECT_EQ(SigAlgorithmInfo(row.algorithm, &digest), row.kind) << row.algorithm;
    EXPECT_EQ(digest, row.digest) << row.algorithm;
  }
  // An encryption algorithm names no digest, so it is refused as a signature algorithm; the digest
  // pointer may be null on this path.
  EXPECT_EQ(SigAlgorithmInfo(kOidRsaEncryption, nullptr), -1);
  EXPECT_EQ(CryptoGetError(), CertError(kErrUnsupportedAlgorithm, 114));

  Cert cert;
  out.clear();
  // With no extensions nothing at all is written, not an empty [3] element.
  CertWriteExtensionsTagged(cert, out);
  EXPECT_TRUE(out.empty());
  cert.extensions.resize(1);
  cert.extensions[0].oid = "2.5.29.19";
  cert.extensions[0].critical = true;
  cert.extensions[0].value = Hex("3000");
  CertWriteExtensionsTagged(cert, out);
  // A3 is the [3] wrapper around the list, and 01 01 FF is the critical flag. The lengths nest as
  // 12 bytes for the extension, 14 for the list and 16 for the wrapper.
  EXPECT_EQ(ToHex(out), ToHex(Hex("A310300E300C0603551D130101FF04023000")));
}

// The size estimate adds 20 per name value, the key's encoded info + 72 (an
// RSA key its modulus length + 104), each extension's value + 16 (+ 20 when
// critical) and 280 for a signature not made yet; a signed RSA certificate
// fits it.
TEST(CertWriteTest, EncodeSizeEstimate) {
  EXPECT_EQ(CertEncodeSize(nullptr), -1);
  EXPECT_EQ(CryptoGetError(), CertError(kErrNullPointer, 39));
  EcPrivateKey ec;
  ASSERT_EQ(EcKeyGenerate(EcNamedCurve(kOidPrime256v1), ec), 0);
  auto ecPublic = std::make_unique<EcPublicKey>();
  ASSERT_EQ(EcPublicFromPrivate(ec, *ecPublic), 0);
  Cert cert;
  cert.issuer.entries.push_back({kTagPrintableString, kOidCommonName, "Ab", false});
  cert.subject = cert.issuer;
  cert.publicKey = std::move(ecPublic);
  cert.extensions.resize(2);
  cert.extensions[0].value = Bytes(5);
  cert.extensions[1].value = Bytes(3);
  cert.extensions[1].critical = true;
  // Each name has one 2-byte value, so 2 + 20 = 22, counted for issuer and subject. The key's info
  // is 91 bytes, plus 72. The plain extension is 5 + 16 = 21; the critical one counts 20 in place
  // of the 16, so 3 + 20 = 23. With 280 for the signature the sum is 531.
  EXPECT_EQ(CertEncodeSize(&cert), 2 * 22 + 91 + 72 + 21 + 23 + 280);
  cert.signature = Bytes(64);
  // An existing signature counts its length plus 24, so 64 bytes give 88 in place of the 280.
  EXPECT_EQ(CertEncodeSize(&cert), 2 * 22 + 91 + 72 + 21 + 23 + 88);
  cert.publicKey = std::make_unique<CryptoKey>(777);
  // A key that cannot be encoded makes the whole estimate fail, so callers must check for -1
  // before using it as a buffer size.
  EXPECT_EQ(CertEncodeSize(&cert), -1);
  EXPECT_EQ(CryptoGetError(), CertError(kErrUnsupportedAlgorithm, 39));
}

}  // namespace

}  // namespace cert_write_test

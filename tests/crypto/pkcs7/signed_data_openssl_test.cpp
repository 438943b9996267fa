// PKCS #7 signedData: signatures made here verify with `openssl cms
// -verify`, signatures made by `openssl cms/smime -sign` verify here, and
// changed content or damaged messages do not.
#include <gtest/gtest.h>

#include <algorithm>

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto/pkcs12/p12_container.h"
#include "crypto/pkcs7/p7_attributes.h"
#include "crypto/pkcs7/signed_data.h"
#include "crypto/x509/cert_time.h"
#include "crypto_test_util.h"

namespace signed_data_openssl_test {

namespace {

using namespace DOCDRV;
using crypto_test::Hex;
using crypto_test::OpenSsl;
using crypto_test::ReadFile;
using crypto_test::ToHex;
using crypto_test::WriteFile;

// Checks the attribute and time writers against fixed hex, without openssl. The buffer is cleared
// between calls so that each comparison sees the output of one writer.
TEST(P7AttributesTest, EncodeAsDefined) {
  Bytes a;
  ASSERT_EQ(P7AttrContentType(kOidData, a), 0);
  EXPECT_EQ(ToHex(a), "301806092a864886f70d010903310b06092a864886f70d010701");
  a.clear();
  ASSERT_EQ(P7AttrSMIMECapabilities(kOidRc2Cbc, 40, a), 0);
  EXPECT_NE(ToHex(a).find("3111300f300d06082a864886f70d0302020128"), std::string::npos);
  a.clear();
  // The three bytes are the ASCII text abc, whose SHA-1 value is the well-known one compared
  // below. The writer takes the data and hashes it itself, rather than taking a finished digest.
  ASSERT_EQ(P7AttrMessageDigest(kOidSha1, Hex("616263").data(), 3, a), 0);
  // The parts add up as 2 for the SEQUENCE header, 11 for the attribute's object identifier, 2 for
  // the SET header and 2 + 20 for the digest: 37 bytes.
  EXPECT_EQ(a.size(), 37u);
  Bytes digest;
  P7AttrList list = {a};
  ASSERT_EQ(P7FindMessageDigest(list, &digest), 0);
  EXPECT_EQ(ToHex(digest), "a9993e364706816aba3e25717850c26c9cd0d89d");
  std::tm t{};
  // tm_year counts from 1900 and tm_mon from 0, so this is 31 December 2049, the last day that
  // certificates write as UTCTime with a two-digit year.
  t.tm_year = 149;
  t.tm_mon = 11;
  t.tm_mday = 31;
  Bytes time;
  ASSERT_EQ(CertWriteTime(t, time), 0);
  // The tag and the one-byte length are skipped, leaving the text of the time.
  EXPECT_EQ(std::string(time.begin() + 2, time.end()), "491231000000Z");
  EXPECT_EQ(time[0], kTagUtcTime);
  // One day later, 1 January 2050, the writer must change to GeneralizedTime with a four-digit
  // year.
  t.tm_year = 150;
  t.tm_mon = 0;
  t.tm_mday = 1;
  time.clear();
  ASSERT_EQ(CertWriteTime(t, time), 0);
  EXPECT_EQ(std::string(time.begin() + 2, time.end()), "20500101000000Z");
  EXPECT_EQ(time[0], kTagGeneralizedTime);
}

// Gives each test its own directory, a CA, a leaf certificate issued by it, a PKCS #12 container
// loaded from both, and 5000 bytes of content. A test may therefore take the container apart or
// add to it without disturbing another.
class SignedDataOpenSslTest : public ::testing::Test {
 protected:
  // The steps depend on each other's files: the CA signs the leaf's request, and the export needs
  // the leaf certificate, its key and the CA certificate. If the container fails to load, the
  // fatal assertion keeps the test body from running.
  void SetUp() override {
    m_Dir = crypto_test::TestDir();
    OpenSsl("req -x509 -newkey rsa:2048 -nodes -sha256 -days 30 -keyout " + m_Dir +
            "/ca.key -out " + m_Dir + "/ca.pem -subj '/O=Tarvoni Test/CN=Test CA'");
    OpenSsl("req -newkey rsa:2048 -nodes -keyout " + m_Dir + "/leaf.key -out " + m_Dir +
            "/leaf.csr -subj '/C=JP/O=Tarvoni Test/CN=Hanako Test'");
    // The doubled backslashes reach the shell's printf as \n and become line ends there. The
    // subject key identifier requested here is what the -keyid case later names the signer by.
    test_tools::RunTool("printf 'keyUsage=critical,digitalSignature\\nsubjectKeyIdentifier=hash\\n"
                        "authorityKeyIdentifier=keyid\\n' > " + m_Dir + "/ext");
    // The serial number is ten bytes long, so it does not fit a 64-bit integer and has to be
    // handled as a byte string.
    OpenSsl("x509 -req -in " + m_Dir + "/leaf.csr -CA " + m_Dir + "/ca.pem -CAkey " + m_Dir +
            "/ca.key -set_serial 0x0102030405060708090a -days 10 -sha256 -extfile " + m_Dir +
            "/ext -out " + m_Dir + "/leaf.pem");
    // The CA certificate goes in beside the leaf, which is why messages signed from this container
    // are expected to hold two certificates but one signer.
    OpenSsl("pkcs12 -export -in " + m_Dir + "/leaf.pem -inkey " + m_Dir + "/leaf.key -certfile " +
            m_Dir + "/ca.pem -passout pass:pw -out " + m_Dir + "/c.p12");
    m_Container = P12LoadFile(m_Dir + "/c.p12", "pw");
    ASSERT_TRUE(m_Container) << CryptoErrorMessage();
    m_Content = Bytes(5000);
    for (std::size_t i = 0; i < m_Content.size(); ++i)
      m_Content[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    WriteFile(m_Dir + "/data.bin", m_Content);
  }
  std::string m_Dir;
  // Holds the leaf's key and both certificates; one test moves its bags away and another adds a
  // revocation list.
  P12ContainerPtr m_Container;
  // 5000 bytes, also written to data.bin for the openssl commands. The length is not a multiple of
  // 2048, so the content ends in a short segment when written out.
  Bytes m_Content;
};

// Runs three digests, each attached and detached. Every message is checked by openssl first and
// then decoded and verified by the toolkit, so an encoding only the toolkit understands would not
// pass.
TEST_F(SignedDataOpenSslTest, ToolkitSignaturesVerifyInOpenSsl) {
  for (std::int32_t digest : {kOidSha256, kOidSha1, kOidSha512}) {
    for (bool detached : {false, true}) {
      SCOPED_TRACE(std::to_string(digest) + (detached ? " detached" : " attached"));
      P7SignedDataPtr m = P7NewSignedData(*m_Container, m_Content.data(), m_Content.size(),
                                          digest, detached);
      ASSERT_TRUE(m) << CryptoErrorMessage();
      ASSERT_EQ(m->certificates.size(), 2u);
      ASSERT_EQ(m->signers.size(), 1u);
      EXPECT_EQ(m->signers[0].authAttributes.size(), 4u);
      Bytes der;
      ASSERT_EQ(P7EncodeSignedData(*m, der), 0);
      WriteFile(m_Dir + "/sig.der", der);
      // A detached message does not hold the signed bytes, so openssl has to be given them from
      // the file; an attached one is checked against what it carries.
      const std::string content = detached ? " -content " + m_Dir + "/data.bin" : "";
      // With -noverify the signer's certificate chain is not examined, so this run is about the
      // signature and the content alone. The second run below drops that option and builds the
      // chain up to the CA.
      OpenSsl("cms -verify -inform DER -in " + m_Dir + "/sig.der -binary -noverify -out " + m_Dir +
              "/out.bin" + content);
      EXPECT_TRUE(ReadFile(m_Dir + "/out.bin") == m_Content);
      OpenSsl("cms -verify -inform DER -in " + m_Dir + "/sig.der -binary -purpose any -CAfile " +
              m_Dir + "/ca.pem -out " + m_Dir + "/out.bin" + content);
      // Read back here: verifies over the content, not over other content.
      P7SignedDataPtr back = P7DecodeSignedData(der.data(), der.size());
      ASSERT_TRUE(back) << CryptoErrorMessage();
      EXPECT_EQ(back->hasContent, !detached);
      EXPECT_EQ(P7VerifySignedData(*back, m_Content.data(), m_Content.size()), 0);
      if (!detached) {
        EXPECT_TRUE(back->content == m_Content);
        // Null with length 0 makes the check use the content inside the message: it holds 5000
        // bytes, so treating the call as empty content would not give 0.
        EXPECT_EQ(P7VerifySignedData(*back, nullptr, 0), 0);
      }
      Bytes changed = m_Content;
      // Offset 4321 lies in the third segment, which starts at 4096, so the digest has to cover
      // the content beyond the first two full segments to notice the change.
      changed[4321] ^= 1;
      EXPECT_EQ(P7VerifySignedData(*back, changed.data(), changed.size()), 1);
    }
  }
}

TEST_F(SignedDataOpenSslTest, ContentIsWrittenInSegmentsOf2048) {
  // The detached argument is left out; the search below finds the content in the message, so the
  // default is an attached one.
  P7SignedDataPtr m = P7NewSignedData(*m_Container, m_Content.data(), m_Content.size(), kOidSha1);
  ASSERT_TRUE(m);
  Bytes der;
  ASSERT_EQ(P7EncodeSignedData(*m, der), 0);
  const std::string hex = ToHex(der);
  // The content is a constructed OCTET STRING of indefinite length made of primitive pieces:
  // 0x0800 = 2048 bytes twice and 0x0388 = 904 bytes, 5000 in all. The six zero bytes are three
  // end-of-contents marks, closing the string and two enclosing levels.
  const std::string segments = "2480" "04820800" + ToHex(m_Content.data(), 2048) + "04820800" +
                               ToHex(m_Content.data() + 2048, 2048) + "04820388" +
                               ToHex(m_Content.data() + 4096, 904) + "000000000000";
  EXPECT_NE(hex.find(segments), std::string::npos);
  // The outermost SEQUENCE has an indefinite length too, and a nine-byte object identifier comes
  // first in it.
  EXPECT_EQ(hex.substr(0, 8), "30800609");
}

TEST_F(SignedDataOpenSslTest, OpenSslSignaturesVerifyHere) {
  struct Case {
    std::string command;
    // Used only to check hasContent; the content is handed to the verification in every case,
    // attached or not.
    bool detached;
  } cases[] = {
      {"cms -sign -md sha256", true},
      {"cms -sign -nodetach -md sha384", false},
      {"cms -sign -keyid -md sha256", true},  // signer named by subject key identifier
      {"cms -sign -noattr -md sha256", true},  // no signed attributes
      {"smime -sign -md sha1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // The CA certificate is added with -certfile, so two certificates are expected although only
    // the leaf signs.
    OpenSsl(c.command + " -binary -in " + m_Dir + "/data.bin -signer " + m_Dir +
            "/leaf.pem -inkey " + m_Dir + "/leaf.key -certfile " + m_Dir +
            "/ca.pem -outform DER -out " + m_Dir + "/os.der");
    const Bytes der = ReadFile(m_Dir + "/os.der");
    P7SignedDataPtr m = P7DecodeSignedData(der.data(), der.size());
    ASSERT_TRUE(m) << CryptoErrorMessage();
    EXPECT_EQ(m->hasContent, !c.detached);
    EXPECT_EQ(m->certificates.size(), 2u);
    EXPECT_EQ(P7VerifySignedData(*m, m_Content.data(), m_Content.size()), 0) << CryptoErrorMessage();
    Bytes changed = m_Content;
    changed[0] ^= 0x80;
    EXPECT_EQ(P7VerifySignedData(*m, changed.data(), changed.size()), 1);
    // A changed signature fails; every truncation is refused.
    P7SignedDataPtr forged = P7DecodeSignedData(der.data(), der.size());
    // The message is decoded a second time so that the damage stays out of m. Any result but 0 is
    // accepted, since a broken signature may count as wrong or as one that cannot be checked.
    forged->signers[0].signature[10] ^= 1;
    EXPECT_NE(P7VerifySignedData(*forged, m_Content.data(), m_Content.size()), 0);
    // The lengths tried are 0, 17, 34 and so on, below the full size: empty input is included, the
    // complete message is not. A message of 1700 bytes would be cut at 100 places.
    for (std::size_t n = 0; n < der.size(); n += 17)
      EXPECT_FALSE(P7DecodeSignedData(der.data(), n)) << n;
  }
}

// A signature made with a scheme the toolkit does not offer (RSASSA-PSS)
// cannot be checked; it is not reported as a wrong signature.
TEST_F(SignedDataOpenSslTest, SignatureSchemesNotOfferedCannotBeChecked) {
  OpenSsl("cms -sign -md sha256 -binary -in " + m_Dir + "/data.bin -signer " + m_Dir + "/leaf.pem -inkey " + m_Dir +
          "/leaf.key -keyopt rsa_padding_mode:pss -outform DER -out " + m_Dir + "/pss.der");
  // openssl checks the message first, so that a badly made file can be told apart from a scheme
  // the toolkit does not offer.
  OpenSsl("cms -verify -noverify -binary -inform DER -in " + m_Dir + "/pss.der -content " + m_Dir +
          "/data.bin -out /dev/null");
  const Bytes der = ReadFile(m_Dir + "/pss.der");
  P7SignedDataPtr m = P7DecodeSignedData(der.data(), der.size());
  ASSERT_TRUE(m) << CryptoErrorMessage();
  // The result -1 means that no verdict was reached, whereas 1 would say that the content or
  // signature is wrong; callers must keep the two apart.
  EXPECT_EQ(P7VerifySignedData(*m, m_Content.data(), m_Content.size()), -1);
  EXPECT_STREQ(CryptoReasonText(CryptoGetError()), "unsupported algorithm");
  // The upper 16 bits of the error code hold the location, hence the shift; the reason text is
  // taken from the unshifted code.
  EXPECT_STREQ(CryptoLocationName(CryptoGetError() >> 16), "PKCS7:P7SIGN(5)");
}

// The signer announces 40-bit RC2 as its capability and names its key's
// algorithm (with a NULL parameter) as the signature algorithm, for RSA,
// elliptic-curve and DSA keys alike; openssl verifies all three.
TEST_F(SignedDataOpenSslTest, SignerInfoNamesTheKeyAlgorithm) {
  // The complete attribute in hex; its tail is the same fragment that P7AttributesTest expects
  // from P7AttrSMIMECapabilities.
  const std::string capability = "301e06092a864886f70d01090f3111300f300d06082a864886f70d0302020128";
  OpenSsl("dsaparam -out " + m_Dir + "/dsa.par 1024");
  const struct {
    const char* newkey;
    const char* algorithm;
  } cases[] = {{"rsa:2048", "300d06092a864886f70d0101010500"},
               {"ec -pkeyopt ec_paramgen_curve:P-256", "300b06072a8648ce3d02010500"},
               {"dsa:DIR/dsa.par", "300b06072a8648ce3804010500"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.newkey);
    std::string newkey = c.newkey;
    // Only the DSA entry contains DIR, which is replaced by the test directory so that openssl
    // finds the parameter file made above.
    if (newkey.find("DIR") != std::string::npos) newkey.replace(newkey.find("DIR"), 3, m_Dir);
    OpenSsl("req -x509 -newkey " + newkey + " -nodes -days 5 -keyout " + m_Dir + "/k.key -out " + m_Dir +
            "/k.pem -subj /CN=Signer");
    OpenSsl("pkcs12 -export -in " + m_Dir + "/k.pem -inkey " + m_Dir + "/k.key -passout pass:pw -out " + m_Dir +
            "/k.p12");
    P12ContainerPtr container = P12LoadFile(m_Dir + "/k.p12", "pw");
    ASSERT_TRUE(container) << CryptoErrorMessage();
    P7SignedDataPtr m = P7NewSignedData(*container, m_Content.data(), 20, kOidSha1);
    ASSERT_TRUE(m) << CryptoErrorMessage();
    ASSERT_EQ(m->signers.size(), 1u);
    Bytes signer;
    // The signer info is encoded alone, because the certificate in a full message names the key's
    // algorithm as well and could satisfy the search.
    P7EncodeSignerInfo(m->signers[0], signer);
    const std::string hex = ToHex(signer);
    EXPECT_NE(hex.find(capability), std::string::npos) << hex;
    const std::string signature = ToHex(m->signers[0].signature);
    ASSERT_NE(hex.find(signature), std::string::npos);
    // Searches backwards from the signature, so the nearest preceding occurrence is the one
    // measured.
    const std::size_t algorithm = hex.rfind(c.algorithm, hex.find(signature));
    ASSERT_NE(algorithm, std::string::npos) << hex;
    // Only the OCTET STRING header lies between the algorithm and the signature.
    EXPECT_LE(hex.find(signature) - algorithm - std::string(c.algorithm).size(), 8u);
    Bytes der;
    ASSERT_EQ(P7EncodeSignedData(*m, der), 0);
    WriteFile(m_Dir + "/k.der", der);
    OpenSsl("cms -verify -inform DER -in " + m_Dir + "/k.der -binary -noverify -out " + m_Dir + "/k.out");
    EXPECT_TRUE(ReadFile(m_Dir + "/k.out") == Bytes(m_Content.begin(), m_Content.begin() + 20));
  }
}

TEST_F(SignedDataOpenSslTest, ContainerWithoutCertificateOrKeyCannotSign) {
  P12Container keyOnly, certOnly;
  // Bags are moved out through the reference, so the fixture's container is left with empty
  // pointers and cannot be used for signing afterwards. The certificate-only container takes just
  // the first certificate found.
  for (P12BagPtr& bag : m_Container->bags) {
    if (bag->kind == kOidShroudedKeyBag) keyOnly.bags.push_back(std::move(bag));
    else if (bag && bag->cert && certOnly.bags.empty()) certOnly.bags.push_back(std::move(bag));
  }
  // Both failures come from the same location and differ only in the reason, so the reason text is
  // what tells a caller which half is absent.
  EXPECT_FALSE(P7NewSignedData(keyOnly, m_Content.data(), 20, kOidSha1));
  EXPECT_STREQ(CryptoReasonText(CryptoGetError()), "pkcs12 no cert");
  EXPECT_STREQ(CryptoLocationName(CryptoGetError() >> 16), "PKCS7:P7SIGN(4)");
  EXPECT_FALSE(P7NewSignedData(certOnly, m_Content.data(), 20, kOidSha1));
  EXPECT_STREQ(CryptoReasonText(CryptoGetError()), "pkcs12 no key");
  EXPECT_STREQ(CryptoLocationName(CryptoGetError() >> 16), "PKCS7:P7SIGN(4)");
}

// The SHA-1 signature algorithms name SHA-1 as a digest too: the message
// carries the id given and is digested and signed with SHA-1. Other digests
// than SHA-1 and SHA-2 are refused.
TEST_F(SignedDataOpenSslTest, SignatureAlgorithmIdsOfSha1SignWithSha1) {
  // The container's key is RSA throughout, yet the DSA and ECDSA ids are accepted as well: only
  // the digest part of the id counts, and the key decides how the signature is made.
  for (const std::int32_t id : {kOidSha1WithRsaOiw, kOidDsaWithSha1, kOidEcdsaWithSha1, kOidSha1WithRsa}) {
    SCOPED_TRACE(id);
    // Drops any error left from the previous round, so that a message printed on failure belongs
    // to this id.
    CryptoClearError();
    P7SignedDataPtr m = P7NewSignedData(*m_Container, m_Content.data(), 20, id);
    ASSERT_TRUE(m) << CryptoErrorMessage();
    EXPECT_EQ(m->digestAlgorithm, id);
    ASSERT_EQ(m->signers.size(), 1u);
    EXPECT_EQ(m->signers[0].digestAlgorithm, id);
    EXPECT_EQ(P7VerifySignedData(*m, m_Content.data(), 20), 0);
    Bytes changed(m_Content.begin(), m_Content.begin() + 20);
    changed[3] ^= 1;
    EXPECT_EQ(P7VerifySignedData(*m, changed.data(), changed.size()), 1);
  }
  // The elements of a braced list in a range-for must share one type; the casts bring the named
  // ids in line with the plain 0 and 12345.
  for (const std::int32_t id : {std::int32_t{kOidMd5}, std::int32_t{kOidMd5WithRsa}, 0, 12345}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(P7NewSignedData(*m_Container, m_Content.data(), 20, id));
    EXPECT_STREQ(CryptoReasonText(CryptoGetError()), "unsupported algorithm");
    EXPECT_STREQ(CryptoLocationName(CryptoGetError() >> 16), "PKCS7:P7SIGN(6)");
  }
}


// The container's revocation lists travel in the message: openssl checks
// the signer against them without being handed any.
TEST_F(SignedDataOpenSslTest, ContainerRevocationListsAreCarried) {
  // openssl ca needs a database, a number file and a configuration. The index is empty because the
  // leaf was issued with x509 and not entered here, so the resulting list revokes nothing.
  test_tools::RunTool("touch " + m_Dir + "/index.txt && echo 01 > " + m_Dir + "/crlnumber && printf '"
                      "[ca]\\ndefault_ca=d\\n[d]\\ndatabase=" + m_Dir + "/index.txt\\ncrlnumber=" + m_Dir +
                      "/crlnumber\\ndefault_md=sha256\\ndefault_crl_days=30\\n' > " + m_Dir + "/ca.cnf");
  OpenSsl("ca -config " + m_Dir + "/ca.cnf -gencrl -keyfile " + m_Dir + "/ca.key -cert " + m_Dir + "/ca.pem -out " +
          m_Dir + "/crl.pem 2>&1");
  OpenSsl("crl -in " + m_Dir + "/crl.pem -outform DER -out " + m_Dir + "/crl.der");
  auto bag = std::make_unique<P12Bag>();
  bag->kind = kOidCrlBag;
  bag->crl = ReadFile(m_Dir + "/crl.der");
  // The container takes ownership of the bag. It must be added before signing, as the message is
  // built from the container's bags at that moment.
  P12PushBag(*m_Container, std::move(bag));
  P7SignedDataPtr m = P7NewSignedData(*m_Container, m_Content.data(), m_Content.size(), kOidSha256, true);
  ASSERT_TRUE(m) << CryptoErrorMessage();
  Bytes der;
  ASSERT_EQ(P7EncodeSignedData(*m, der), 0);
  WriteFile(m_Dir + "/sig.der", der);
  EXPECT_NE(OpenSsl("pkcs7 -inform DER -in " + m_Dir + "/sig.der -print_certs -noout").find("Certificate Revocation List"),
            std::string::npos);
  // With -crl_check openssl demands a revocation list for the signer's issuer. The CA file holds
  // only a certificate, so the list can come only from the message. The verdict goes to stderr,
  // hence the redirection.
  const std::string verified = OpenSsl("cms -verify -inform DER -in " + m_Dir + "/sig.der -binary -purpose any -crl_check -CAfile " +
                                       m_Dir + "/ca.pem -content " + m_Dir + "/data.bin -out /dev/null 2>&1");
  EXPECT_NE(verified.find("Verification successful"), std::string::npos) << verified;
}

// EC and DSA signers are named by their key's algorithm with NULL
// parameters, as RSA ones are by rsaEncryption; openssl verifies the result.
TEST(SignedDataKeyAlgorithmTest, EcAndDsaSignersNameTheKeyAlgorithm) {
  const std::string dir = crypto_test::TestDir();
  // The parameter file is named dsap.pem because the loop writes the DSA certificate to dsa.pem in
  // the same directory.
  OpenSsl("dsaparam -out " + dir + "/dsap.pem 2048");
  struct Case {
    const char* name;
    std::string keyOptions;
    const char* algorithmId;  // the AlgorithmIdentifier expected in the signer info
    std::int32_t id;
  } cases[] = {
      {"ec", "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1", "300b06072a8648ce3d02010500", kOidEcPublicKey},
      {"dsa", "-newkey dsa:" + dir + "/dsap.pem", "300b06072a8648ce3804010500", kOidDsa},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = dir + "/" + c.name;
    OpenSsl("req -x509 " + c.keyOptions + " -nodes -sha256 -days 30 -keyout " + base + ".key -out " + base +
            ".pem -subj '/CN=Key Algorithm Test'");
    OpenSsl("pkcs12 -export -in " + base + ".pem -inkey " + base + ".key -passout pass:pw -out " + base + ".p12");
    P12ContainerPtr container = P12LoadFile(base + ".p12", "pw");
    ASSERT_TRUE(container) << CryptoErrorMessage();
    // Round brackets give 20 bytes of 0x5a; braces would give a list of two bytes.
    const Bytes content(20, 0x5a);
    WriteFile(base + ".bin", content);
    P7SignedDataPtr m = P7NewSignedData(*container, content.data(), content.size(), kOidSha256, true);
    ASSERT_TRUE(m) << CryptoErrorMessage();
    EXPECT_EQ(m->signers[0].digestEncryptionAlgorithm, c.id);
    Bytes der;
    ASSERT_EQ(P7EncodeSignedData(*m, der), 0);
    // The whole message is searched, certificate included. That cannot give a false match here:
    // the certificate's key entry carries the curve or the DSA parameters, not NULL, so only the
    // signer info fits.
    EXPECT_NE(ToHex(der).find(c.algorithmId), std::string::npos);
    WriteFile(base + ".der", der);
    OpenSsl("cms -verify -inform DER -in " + base + ".der -binary -noverify -content " + base + ".bin -out /dev/null");
    P7SignedDataPtr back = P7DecodeSignedData(der.data(), der.size());
    ASSERT_TRUE(back) << CryptoErrorMessage();
    EXPECT_EQ(P7VerifySignedData(*back, content.data(), content.size()), 0) << CryptoErrorMessage();
  }
}

}  // namespace

}  // namespace signed_data_openssl_test

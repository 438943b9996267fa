// Revocation lists made by `openssl ca -gencrl`: decoded with openssl's
// fields, checked against their issuer and their validity times, compared
// and refused when damaged.
#include <gtest/gtest.h>

#include <algorithm>

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto/x509/cert.h"
#include "crypto/x509/crl.h"
#include "crypto_test_util.h"
#include "x509/openssl_text.h"

namespace crl_openssl_test {

namespace {

using namespace DOCDRV;
using crypto_test::OpenSsl;
using crypto_test::ReadFile;

// Converts to DER first, since that is what CertDecode reads. The result is null when decoding
// fails, and the caller asserts it.
std::unique_ptr<Cert> LoadCert(const std::string& pem) {
  const std::string der = pem + ".der";
  OpenSsl("x509 -in " + pem + " -outform DER -out " + der);
  const Bytes bytes = ReadFile(der);
  return CertDecode(bytes.data(), bytes.size());
}

TEST(CrlOpenSslTest, DecodesChecksAndCompares) {
  const std::string d = crypto_test::TestDir();
  OpenSsl("req -x509 -newkey rsa:2048 -nodes -days 30 -keyout " + d + "/ca.key -out " + d +
          "/ca.pem -subj '/O=Tarvoni Test/CN=Test CA'");
  // An unrelated CA, needed for the issuer mismatch and for the search through a list of
  // candidates.
  OpenSsl("req -x509 -newkey rsa:2048 -nodes -days 30 -keyout " + d + "/other.key -out " + d +
          "/other.pem -subj '/O=Tarvoni Test/CN=Other CA'");
  OpenSsl("req -newkey rsa:2048 -nodes -keyout " + d + "/leaf.key -out " + d +
          "/leaf.csr -subj '/CN=Revoked Leaf'");
  // The serial has 72 bits, more than a 64-bit integer holds, so matching it against the
  // revocation list has to work on the serial's bytes.
  OpenSsl("x509 -req -in " + d + "/leaf.csr -CA " + d + "/ca.pem -CAkey " + d +
          "/ca.key -set_serial 0x1234567890abcdef99 -days 10 -out " + d + "/leaf.pem");
  // This configuration serves only to revoke and to generate the list, so it names no folder or
  // policy for issuing. The index starts empty: the leaf was signed with `x509 -req`, and revoking
  // it adds its entry.
  test_tools::RunTool("touch " + d + "/index.txt && echo 01 > " + d + "/crlnumber && printf '"
                      "[ca]\\ndefault_ca=d\\n[d]\\ndatabase=" + d + "/index.txt\\ncrlnumber=" + d +
                      "/crlnumber\\ndefault_md=sha256\\ndefault_crl_days=30\\n' > " + d + "/ca.cnf");
  // Must run before -gencrl, which copies the index's revoked entries into the list. The reason
  // given here becomes the entry's one extension.
  OpenSsl("ca -config " + d + "/ca.cnf -keyfile " + d + "/ca.key -cert " + d + "/ca.pem -revoke " +
          d + "/leaf.pem -crl_reason keyCompromise 2>&1");
  OpenSsl("ca -config " + d + "/ca.cnf -gencrl -keyfile " + d + "/ca.key -cert " + d +
          "/ca.pem -out " + d + "/crl.pem 2>&1");
  OpenSsl("crl -in " + d + "/crl.pem -outform DER -out " + d + "/crl.der");
  const Bytes der = ReadFile(d + "/crl.der");
  auto crl = CrlDecode(der.data(), der.size());
  ASSERT_TRUE(crl) << CryptoErrorMessage();
  auto ca = LoadCert(d + "/ca.pem"), other = LoadCert(d + "/other.pem"),
       leaf = LoadCert(d + "/leaf.pem");
  ASSERT_TRUE(ca && other && leaf);
  // The version is stored as encoded, counting from zero, so 1 means version 2.
  EXPECT_EQ(crl->version, 1);
  EXPECT_EQ(crl->issuerText, ca->subjectText);
  ASSERT_EQ(crl->revoked.size(), 1u);
  EXPECT_TRUE(crl->revoked[0].serialDer == leaf->serialDer);
  // The reason code and the CRL number carry the values openssl prints.
  const std::string text = OpenSsl("crl -in " + d + "/crl.pem -noout -text");
  ASSERT_EQ(crl->revoked[0].extensions.size(), 1u);
  EXPECT_EQ(crl->revoked[0].extensions[0].kind, kOidCrlReason);
  EXPECT_EQ(crl->revoked[0].extensions[0].payload.number, 1u);  // keyCompromise
  EXPECT_NE(text.find("Key Compromise"), std::string::npos) << text;
  const auto number = std::find_if(crl->extensions.begin(), crl->extensions.end(),
                                   [](const CertExtension& e) { return e.kind == kOidCrlNumber; });
  ASSERT_NE(number, crl->extensions.end());
  // openssl prints the number on the line after its label, so the code steps past the next line
  // end and trims the indentation before comparing.
  const std::size_t label = text.find("X509v3 CRL Number:");
  ASSERT_NE(label, std::string::npos) << text;
  const std::size_t line = text.find('\n', label) + 1;
  EXPECT_EQ(std::to_string(number->payload.number),
            crypto_test::TrimSpaces(text.substr(line, text.find('\n', line) - line)));
  EXPECT_TRUE(CrlRevokes(*crl, *leaf));
  EXPECT_FALSE(CrlRevokes(*crl, *ca));

  EXPECT_EQ(CrlCheckIssuer(*ca, *crl), kCrlOk);
  // The other CA differs in name, so this is reported as a mismatch and not as a bad signature.
  EXPECT_EQ(CrlCheckIssuer(*other, *crl), kCrlIssuerMismatch);
  const std::time_t now = std::time(nullptr);
  EXPECT_EQ(CrlCheckTimes(*crl, now), kCrlOk);
  // The list was made for 30 days, so 40 days ahead is past its next update, and one day back is
  // before it was issued.
  EXPECT_EQ(CrlCheckTimes(*crl, now + 40 * 86400), kCrlExpired);
  EXPECT_EQ(CrlCheckTimes(*crl, now - 86400), kCrlNotYetValid);
  // The wrong CA stands first, so the search must go on past a candidate that did not issue the
  // list. This overload takes no depth or flags.
  EXPECT_EQ(CrlVerifyInList({other.get(), ca.get()}, *crl, now), kCrlOk);
  EXPECT_EQ(CrlVerifyInList({}, *crl, now), kCrlNoIssuer);

  Crl copy = *crl;
  EXPECT_EQ(CrlCompare(*crl, copy), 0);
  // One flipped bit leaves the issuer's name intact, so the name check passes and the signature
  // check has to fail.
  copy.signature[5] ^= 1;
  EXPECT_EQ(CrlCompare(*crl, copy), 0);  // the signature is not compared
  EXPECT_EQ(CrlCheckIssuer(*ca, copy), kCrlBadSignature);
  copy.revoked.clear();
  EXPECT_EQ(CrlCompare(*crl, copy), -1);

  // Update times compare by their value, not by their encoding.
  Crl generalized = *crl;
  // Only the encoding tag changes; the time value stays the same, so the lists must still compare
  // equal.
  generalized.nextUpdateKind = kTagGeneralizedTime;
  EXPECT_EQ(CrlCompare(*crl, generalized), 0);
  // A list without nextUpdate (as the decoder leaves it) has expired and
  // differs from one with it.
  Crl open = *crl;
  // A kind of 0 marks the field as absent. Such a list counts as expired, so a missing date cannot
  // keep it valid forever.
  open.nextUpdateKind = 0;
  open.nextUpdate = std::tm{};
  EXPECT_EQ(CrlCheckTimes(open, now), kCrlExpired);
  EXPECT_EQ(CrlVerifyInList({ca.get()}, open, now), kCrlExpired);
  EXPECT_EQ(CrlCompare(*crl, open), -1);
  EXPECT_EQ(CrlCompare(open, Crl(open)), 0);

  // Tries every fifth length short of the whole, starting with no bytes at all; each cut must be
  // refused.
  for (std::size_t n = 0; n < der.size(); n += 5) EXPECT_FALSE(CrlDecode(der.data(), n)) << n;
}

// Extensions belong to the second version of the list format: a list that
// carries them but no version is refused with "bad version"; the same list
// saying version 2 reads.
TEST(CrlDecodeTest, ExtensionsWithoutVersionAreRefused) {
  // Wraps content in a tag and length, so the nested list below gets its lengths computed and
  // stays well formed with or without the version.
  const auto tlv = [](std::uint8_t tag, const Bytes& content) {
    Bytes out;
    Asn1SetTLV(out, tag, content.data(), content.size());
    return out;
  };
  const auto join = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
  };
  const Bytes algorithm = crypto_test::Hex("300d06092a864886f70d01010b0500");
  const Bytes issuer = crypto_test::Hex("300d310b3009060355040313024341");
  const Bytes thisUpdate = crypto_test::Hex("170d3235303130313030303030305a");
  const Bytes crlNumber = tlv(0xA0, tlv(kTagSequence, crypto_test::Hex("300a0603551d140403020101")));
  // An empty signature is enough, because decoding does not verify it; the versioned list below
  // decodes with it.
  const Bytes signature = crypto_test::Hex("03020000");
  for (const bool versioned : {true, false}) {
    SCOPED_TRACE(versioned);
    // An empty Bytes adds nothing to the join, so the two lists differ in the version element
    // alone, and the refusal can be put down to its absence.
    const Bytes tbs = tlv(kTagSequence, join({versioned ? crypto_test::Hex("020101") : Bytes(), algorithm, issuer,
                                              thisUpdate, crlNumber}));
    const Bytes der = tlv(kTagSequence, join({tbs, algorithm, signature}));
    // Clears what an earlier decode may have left, so that the code read below belongs to this
    // one.
    CryptoClearError();
    const auto crl = CrlDecode(der.data(), der.size());
    if (versioned) {
      ASSERT_TRUE(crl) << CryptoErrorMessage();
      EXPECT_EQ(crl->version, 1);
      ASSERT_EQ(crl->extensions.size(), 1u);
      EXPECT_EQ(crl->extensions[0].kind, kOidCrlNumber);
    } else {
      EXPECT_FALSE(crl);
      // The value packs the reason in the low bits, the module from bit 16 and the location 0x30
      // in the top byte. The module is the ASN.1 one, so a changed location or module fails here
      // even when the reason still fits.
      EXPECT_EQ(CryptoGetError(), kErrBadVersion | kModAsn1 << 16 | 0x30u << 24);
    }
  }
}

}  // namespace

}  // namespace crl_openssl_test

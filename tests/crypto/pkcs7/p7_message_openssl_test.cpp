// data, digestedData and envelopedData messages: openssl's (`openssl cms
// -data_create`, `-digest_create`, `-encrypt`) are read, checked, opened and
// written back; the toolkit's own are read by `openssl cms -data_out`,
// `-digest_verify` and `-decrypt`.
#include <gtest/gtest.h>

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto/keys/key_info.h"
#include "crypto/pkcs7/p7_message.h"
#include "crypto/x509/cert.h"
#include "crypto_test_util.h"

namespace p7_message_openssl_test {

namespace {

using namespace DOCDRV;
using crypto_test::OpenSsl;
using crypto_test::ReadFile;
using crypto_test::WriteFile;

// Byte i is i * 7 + i / 256, cut to eight bits. Since 7 * 256 is a multiple of 256, the first term
// alone would repeat every 256 bytes; the second shifts each block by one, so byte 0 is 0 and byte
// 256 is 1793 mod 256 = 1. A block lost or swapped therefore changes the content.
Bytes Content() {
  Bytes content;
  for (int i = 0; i < 3000; ++i) content.push_back(static_cast<std::uint8_t>(i * 7 + i / 256));
  return content;
}

// A failed decode is recorded but does not stop the test, and the empty pointer is returned;
// callers assert on it before reading any field.
P7MessagePtr DecodeFile(const std::string& path) {
  const Bytes der = ReadFile(path);
  P7MessagePtr m = P7Decode(der.data(), der.size());
  EXPECT_TRUE(m) << path << " " << CryptoErrorMessage();
  return m;
}

// Returns the path so that a call can stand inside an openssl command line: the argument is built
// first, so the file exists before the command runs.
std::string Write(const P7Message& m, const std::string& path) {
  Bytes der;
  EXPECT_EQ(P7Encode(m, der), 0) << CryptoErrorMessage();
  WriteFile(path, der);
  return path;
}

TEST(P7MessageOpenSslTest, DataBothWays) {
  const std::string d = crypto_test::TestDir();
  const Bytes content = Content();
  WriteFile(d + "/content", content);
  // The content holds every byte value, line feeds included; without -binary openssl would rewrite
  // line endings and the comparison would fail.
  OpenSsl("cms -data_create -binary -in " + d + "/content -outform DER -out " + d + "/theirs.p7");
  P7MessagePtr theirs = DecodeFile(d + "/theirs.p7");
  ASSERT_TRUE(theirs);
  EXPECT_EQ(theirs->type, kOidData);
  EXPECT_TRUE(theirs->content == content);

  P7MessagePtr mine = P7NewData(content.data(), content.size());
  OpenSsl("cms -data_out -inform DER -in " + Write(*mine, d + "/mine.p7") + " -out " + d + "/out");
  EXPECT_TRUE(ReadFile(d + "/out") == content);
  P7MessagePtr copy = P7Copy(*mine);
  EXPECT_TRUE(copy->content == content);
}

TEST(P7MessageOpenSslTest, DigestedDataBothWays) {
  const std::string d = crypto_test::TestDir();
  const Bytes content = Content();
  WriteFile(d + "/content", content);
  // Only the first pair spells out its type; the list takes its element type from it and the other
  // braces convert to that.
  for (const auto& [name, id] : {std::pair<const char*, std::int32_t>{"sha256", kOidSha256},
                                 {"sha1", kOidSha1}, {"sha512", kOidSha512}}) {
    SCOPED_TRACE(name);
    OpenSsl(std::string("cms -digest_create -binary -md ") + name + " -in " + d + "/content -outform DER -out " + d +
            "/theirs.p7");
    P7MessagePtr theirs = DecodeFile(d + "/theirs.p7");
    ASSERT_TRUE(theirs);
    EXPECT_EQ(theirs->type, kOidDigestedData);
    EXPECT_EQ(theirs->digestAlgorithm, id);
    EXPECT_TRUE(theirs->content == content);
    EXPECT_EQ(P7VerifyDigestedData(*theirs), 0);
    // The digest stored in the message stays as it was, so one flipped content bit must turn the
    // result from 0 (match) to 1 (mismatch).
    theirs->content[5] ^= 1;
    EXPECT_EQ(P7VerifyDigestedData(*theirs), 1);

    P7MessagePtr mine = P7NewDigestedData(id, content.data(), content.size());
    ASSERT_TRUE(mine);
    OpenSsl("cms -digest_verify -inform DER -in " + Write(*mine, d + "/mine.p7") + " -out " + d + "/out 2>&1");
    EXPECT_TRUE(ReadFile(d + "/out") == content);
  }
}

TEST(P7MessageOpenSslTest, EnvelopedDataBothWays) {
  const std::string d = crypto_test::TestDir();
  const Bytes content = Content();
  WriteFile(d + "/content", content);
  // The key is left unencrypted by -nodes, so the later commands need no passphrase. The
  // certificate is self-signed, so its issuer is also its subject.
  OpenSsl("req -x509 -newkey rsa:2048 -nodes -days 2 -keyout " + d + "/k.pem -out " + d +
          "/c.pem -subj '/O=Tarvoni Test/CN=Recipient'");
  OpenSsl("x509 -in " + d + "/c.pem -outform DER -out " + d + "/c.der");
  OpenSsl("pkcs8 -topk8 -nocrypt -in " + d + "/k.pem -outform DER -out " + d + "/k.p8");
  const Bytes certDer = ReadFile(d + "/c.der"), keyDer = ReadFile(d + "/k.p8");
  const auto cert = CertDecode(certDer.data(), certDer.size());
  const KeyPtr key = KeyDecodePrivate(keyDer.data(), keyDer.size());
  ASSERT_TRUE(cert && key) << CryptoErrorMessage();
  // The static_cast below checks nothing at run time; this assertion is what makes the reference
  // to RsaPrivateKey valid.
  ASSERT_EQ(key->kind, kKeyRsaPrivate);
  const auto& rsa = static_cast<const RsaPrivateKey&>(*key);

  for (const auto& [name, id] : {std::pair<const char*, std::int32_t>{"aes256", kOidAes256Cbc},
                                 {"aes128", kOidAes128Cbc}, {"aes192", kOidAes192Cbc},
                                 {"des3", kOidDesEde3Cbc}}) {
    SCOPED_TRACE(name);
    OpenSsl(std::string("cms -encrypt -binary -") + name + " -in " + d + "/content -outform DER -out " + d +
            "/theirs.p7 " + d + "/c.pem");
    P7MessagePtr theirs = DecodeFile(d + "/theirs.p7");
    ASSERT_TRUE(theirs);
    EXPECT_EQ(theirs->type, kOidEnvelopedData);
    ASSERT_EQ(theirs->recipients.size(), 1u);
    const P7RecipientInfo& r = theirs->recipients[0];
    // The recipient entry names its certificate by issuer and serial number, so both must match
    // for the right key to be picked.
    EXPECT_EQ(DNCompare(r.issuer, cert->issuer), 0);
    EXPECT_TRUE(r.serialDer == cert->serialDer);
    EXPECT_EQ(r.keyEncryptionAlgorithm, kOidRsaEncryption);
    // RSA output is as long as the modulus: 2048 bits / 8 = 256 bytes, whatever the length of the
    // content key inside.
    EXPECT_EQ(r.encryptedKey.size(), 256u);
    EXPECT_EQ(theirs->encrypted.algorithm, id);
    Bytes opened;
    ASSERT_EQ(P7DecryptEnvelopedData(*theirs, *cert, rsa, &opened), 0) << CryptoErrorMessage();
    EXPECT_TRUE(opened == content);
    // Written back, openssl still opens it.
    OpenSsl("cms -decrypt -inform DER -in " + Write(*theirs, d + "/again.p7") + " -recip " + d + "/c.pem -inkey " +
            d + "/k.pem -out " + d + "/out");
    EXPECT_TRUE(ReadFile(d + "/out") == content);
  }

  for (std::int32_t cipher : {kOidAes256Cbc, kOidAes128Cbc}) {
    P7MessagePtr mine = P7NewEnvelopedData(*cert, cipher, content.data(), content.size());
    ASSERT_TRUE(mine) << CryptoErrorMessage();
    OpenSsl("cms -decrypt -inform DER -in " + Write(*mine, d + "/mine.p7") + " -recip " + d + "/c.pem -inkey " + d +
            "/k.pem -out " + d + "/out");
    EXPECT_TRUE(ReadFile(d + "/out") == content) << cipher;
    Bytes back;
    // Opening a copy shows that P7Copy carries the recipient entry and the encrypted content, not
    // just the plain fields. The temporary copy lives until the call has returned.
    ASSERT_EQ(P7DecryptEnvelopedData(*P7Copy(*mine), *cert, rsa, &back), 0);
    EXPECT_TRUE(back == content);
  }
  // A damaged key block or content is refused.
  P7MessagePtr mine = P7NewEnvelopedData(*cert, kOidAes256Cbc, content.data(), content.size());
  ASSERT_TRUE(mine);
  // The content stays intact here; only the RSA block that wraps the content key is changed, and
  // opening must end in -1 rather than in wrong plaintext reported as success.
  mine->recipients[0].encryptedKey[10] ^= 1;
  Bytes back;
  EXPECT_EQ(P7DecryptEnvelopedData(*mine, *cert, rsa, &back), -1);
  const Bytes bytes = {0x30, 0x03, 0x06, 0x01, 0x00};
  EXPECT_FALSE(P7Decode(bytes.data(), bytes.size()));
}

}  // namespace

}  // namespace p7_message_openssl_test

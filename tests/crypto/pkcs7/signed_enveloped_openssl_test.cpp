// signedAndEnvelopedData both ways with OpenSSL, whose command line makes
// none: its PKCS #7 library builds one (signed with SHA-256 and enveloped
// with AES-256 for the recipient) that the toolkit opens and verifies, and
// opens and verifies the toolkit's; `openssl pkcs7` lists the signer's
// certificate from it.
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto/keys/key_info.h"
#include "crypto/pkcs7/p7_message.h"
#include "crypto/x509/cert.h"
#include "crypto_test_util.h"

namespace signed_enveloped_openssl_test {

namespace {

using namespace DOCDRV;
using crypto_test::OpenSsl;
using crypto_test::ReadFile;
using crypto_test::WriteFile;

// Owns both OpenSSL objects and frees them; the free functions accept null, so a partly filled
// record is fine. It must not be copied, since both copies would free the same pointers.
struct OpenSslIdentity {
  X509* cert = nullptr;
  EVP_PKEY* key = nullptr;
  ~OpenSslIdentity() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
};

// A key and self-signed certificate by openssl, as files and as the
// toolkit's and OpenSSL's records.
struct Identity {
  // The toolkit's certificate and key and the OpenSSL pair below come from the same files, so
  // either library can play signer or recipient against the other.
  std::unique_ptr<Cert> cert;
  KeyPtr key;
  OpenSslIdentity theirs;
};

// Fills the caller's record instead of returning one, because ASSERT_TRUE can only be used in a
// function returning void. The toolkit's side is read from DER files and OpenSSL's side from the
// PEM files they were converted from.
void MakeIdentity(const std::string& dir, const std::string& name, Identity* id) {
  OpenSsl("req -x509 -newkey rsa:2048 -nodes -days 2 -keyout " + dir + "/" + name + ".key -out " + dir + "/" + name +
          ".pem -subj '/O=Tarvoni Test/CN=" + name + "' 2>&1");
  OpenSsl("x509 -in " + dir + "/" + name + ".pem -outform DER -out " + dir + "/" + name + ".der");
  OpenSsl("pkcs8 -topk8 -nocrypt -in " + dir + "/" + name + ".key -outform DER -out " + dir + "/" + name + ".p8");
  const Bytes certDer = ReadFile(dir + "/" + name + ".der"), keyDer = ReadFile(dir + "/" + name + ".p8");
  id->cert = CertDecode(certDer.data(), certDer.size());
  id->key = KeyDecodePrivate(keyDer.data(), keyDer.size());
  BIO* c = BIO_new_file((dir + "/" + name + ".pem").c_str(), "r");
  BIO* k = BIO_new_file((dir + "/" + name + ".key").c_str(), "r");
  id->theirs.cert = PEM_read_bio_X509(c, nullptr, nullptr, nullptr);
  id->theirs.key = PEM_read_bio_PrivateKey(k, nullptr, nullptr, nullptr);
  BIO_free(c);
  BIO_free(k);
  // The four results are checked together at the end, after both BIOs are freed, so a failure
  // leaks neither.
  ASSERT_TRUE(id->cert && id->key && id->theirs.cert && id->theirs.key) << CryptoErrorMessage();
}

Bytes Content() {
  Bytes content;
  // The i / 200 term keeps the pattern from repeating every 256 bytes; byte 200 is 2600 + 1 =
  // 2601, cut to 41.
  for (int i = 0; i < 4100; ++i) content.push_back(static_cast<std::uint8_t>(i * 13 + i / 200));
  return content;
}

// OpenSSL's library builds the message: signed attributes, SHA-256,
// AES-256-CBC.
Bytes TheirMessage(const Identity& signer, const Identity& recipient, const Bytes& content) {
  PKCS7* p7 = PKCS7_new();
  Bytes out;
  // The type has to be set first, since it decides which parts the message has. Signer, recipient
  // and cipher must then all be in place before PKCS7_dataInit, which makes the content key and
  // encrypts it for the recipients.
  EXPECT_EQ(PKCS7_set_type(p7, NID_pkcs7_signedAndEnveloped), 1);
  PKCS7_SIGNER_INFO* si = PKCS7_add_signature(p7, signer.theirs.cert, signer.theirs.key, EVP_sha256());
  EXPECT_TRUE(si);
  // Once a signed attribute exists, OpenSSL signs the attributes instead of the bare content
  // digest, and PKCS7_dataFinal adds the message digest attribute itself.
  EXPECT_EQ(PKCS7_add_signed_attribute(si, NID_pkcs9_contentType, V_ASN1_OBJECT, OBJ_nid2obj(NID_pkcs7_data)), 1);
  EXPECT_EQ(PKCS7_add_certificate(p7, signer.theirs.cert), 1);
  EXPECT_TRUE(PKCS7_add_recipient(p7, recipient.theirs.cert));
  EXPECT_EQ(PKCS7_set_cipher(p7, EVP_aes_256_cbc()), 1);
  // Returns a chain of BIOs: what is written is digested first and then encrypted, so the
  // signature covers the plaintext.
  BIO* bio = PKCS7_dataInit(p7, nullptr);
  EXPECT_TRUE(bio);
  if (bio) {
    EXPECT_EQ(BIO_write(bio, content.data(), static_cast<int>(content.size())), static_cast<int>(content.size()));
    (void)BIO_flush(bio);
    // Must come after the flush, which pushes the last padded cipher block through. This call
    // signs the digest and stores the encrypted content in the message.
    EXPECT_EQ(PKCS7_dataFinal(p7, bio), 1);
    BIO_free_all(bio);
    // Starting from null makes i2d_PKCS7 allocate the buffer, which is then released with
    // OPENSSL_free. If encoding fails, the function returns empty bytes and the test stops on
    // that.
    unsigned char* der = nullptr;
    const int n = i2d_PKCS7(p7, &der);
    if (n > 0) out.assign(der, der + n);
    OPENSSL_free(der);
  }
  PKCS7_free(p7);
  return out;
}

// OpenSSL's library opens the message for the recipient and checks its
// first signer against the signer's certificate: 1 valid.
int TheyOpen(const Bytes& der, const Identity& recipient, const Identity& signer, Bytes* content) {
  // d2i_PKCS7 moves the pointer it is given past what it has read, so it works on this copy.
  const unsigned char* p = der.data();
  PKCS7* p7 = d2i_PKCS7(nullptr, &p, static_cast<long>(der.size()));
  if (!p7) return -1;
  // Stays -1 if the message cannot be opened or does not have exactly one signer; otherwise it
  // becomes the result of PKCS7_signatureVerify.
  int result = -1;
  BIO* bio = PKCS7_dataDecode(p7, recipient.theirs.key, nullptr, recipient.theirs.cert);
  if (bio) {
    // The content must be read to its end before the signature check, because the digest is
    // gathered in the BIO chain while reading. With 1000 bytes at a time, the 4100 bytes take at
    // least five reads.
    unsigned char buffer[1000];
    int n = 0;
    content->clear();
    while ((n = BIO_read(bio, buffer, sizeof(buffer))) > 0) content->insert(content->end(), buffer, buffer + n);
    STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(p7);
    if (signers && sk_PKCS7_SIGNER_INFO_num(signers) == 1)
      result = PKCS7_signatureVerify(bio, p7, sk_PKCS7_SIGNER_INFO_value(signers, 0), signer.theirs.cert);
    BIO_free_all(bio);
  }
  PKCS7_free(p7);
  return result;
}

TEST(SignedAndEnvelopedOpenSslTest, BothWays) {
  const std::string d = crypto_test::TestDir();
  Identity signer, recipient;
  MakeIdentity(d, "signer", &signer);
  MakeIdentity(d, "recipient", &recipient);
  // Downcast without a run-time check; it holds because MakeIdentity makes RSA keys only.
  const auto& recipientKey = static_cast<const RsaPrivateKey&>(*recipient.key);
  const Bytes content = Content();

  // Theirs, read, opened, verified and written back unchanged.
  const Bytes theirs = TheirMessage(signer, recipient, content);
  ASSERT_FALSE(theirs.empty());
  P7MessagePtr read = P7Decode(theirs.data(), theirs.size());
  ASSERT_TRUE(read) << CryptoErrorMessage();
  EXPECT_EQ(read->type, kOidSignedAndEnvelopedData);
  EXPECT_EQ(read->version, 1);
  ASSERT_EQ(read->recipients.size(), 1u);
  EXPECT_EQ(DNCompare(read->recipients[0].issuer, recipient.cert->issuer), 0);
  EXPECT_EQ(read->digestAlgorithm, kOidSha256);
  EXPECT_EQ(read->encrypted.algorithm, kOidAes256Cbc);
  // One certificate is expected, the signer's: the recipient is named by issuer and serial number
  // and its certificate is not carried.
  ASSERT_EQ(read->certificates.size(), 1u);
  EXPECT_TRUE(read->certificates[0] == signer.cert->der);
  ASSERT_EQ(read->signers.size(), 1u);
  Bytes opened;
  // Decryption and signature check are separate steps: this call gives back the plaintext, and the
  // caller then passes it to P7VerifySignedAndEnvelopedData. Success here says nothing about the
  // signature.
  ASSERT_EQ(P7DecryptEnvelopedData(*read, *recipient.cert, recipientKey, &opened), 0) << CryptoErrorMessage();
  EXPECT_TRUE(opened == content);
  EXPECT_EQ(P7VerifySignedAndEnvelopedData(*read, opened), 0) << CryptoErrorMessage();
  Bytes again;
  // Encoding a copy tests P7Copy and P7Encode together: a field that either one drops or reorders
  // would break the byte comparison.
  ASSERT_EQ(P7Encode(*P7Copy(*read), again), 0);
  EXPECT_TRUE(again == theirs) << "the toolkit writes OpenSSL's DER back byte for byte";
  // Another content does not verify.
  Bytes changed = opened;
  changed[100] ^= 1;
  EXPECT_EQ(P7VerifySignedAndEnvelopedData(*read, changed), 1);

  // Mine, opened and verified by OpenSSL, listed by its command line.
  for (std::int32_t cipher : {kOidAes256Cbc, kOidAes128Cbc}) {
    SCOPED_TRACE(cipher);
    P7MessagePtr mine = P7NewSignedAndEnvelopedData(*signer.cert, *signer.key, kOidSha256, *recipient.cert, cipher,
                                                    content.data(), content.size());
    ASSERT_TRUE(mine) << CryptoErrorMessage();
    Bytes der;
    ASSERT_EQ(P7Encode(*mine, der), 0);
    Bytes theyOpened;
    // Only 1 means that OpenSSL both opened the message and accepted the signature; the plaintext
    // is compared separately.
    EXPECT_EQ(TheyOpen(der, recipient, signer, &theyOpened), 1);
    EXPECT_TRUE(theyOpened == content);
    WriteFile(d + "/mine.p7", der);
    const std::string listed = OpenSsl("pkcs7 -inform DER -in " + d + "/mine.p7 -print_certs -noout");
    EXPECT_NE(listed.find("CN = signer"), std::string::npos) << listed;
    EXPECT_NE(OpenSsl("pkcs7 -inform DER -in " + d + "/mine.p7 -print -noout").find("signed_and_enveloped"),
              std::string::npos);
    // A damaged signature: OpenSSL and the toolkit refuse it.
    mine->signers[0].signature[20] ^= 1;
    // The message is encoded again into an emptied buffer, so that OpenSSL sees only the damaged
    // version.
    der.clear();
    ASSERT_EQ(P7Encode(*mine, der), 0);
    EXPECT_NE(TheyOpen(der, recipient, signer, &theyOpened), 1);
    Bytes back;
    // The damage is in the signature alone, so opening still succeeds with 0, and it is the
    // separate check that must report 1.
    ASSERT_EQ(P7DecryptEnvelopedData(*mine, *recipient.cert, recipientKey, &back), 0);
    EXPECT_EQ(P7VerifySignedAndEnvelopedData(*mine, back), 1);
  }
}

}  // namespace

}  // namespace signed_enveloped_openssl_test

// RSA keys on a SoftHSM token, each test with a token of its own: a key
// pair made by the token signs what openssl verifies; raw public and
// private operations agree with openssl's; a key and certificate made by
// openssl are imported and read back; sessions log in and out; the lock
// hooks guard every operation.
#include <gtest/gtest.h>

#include <cstring>

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto/keys/key_info.h"
#include "crypto/pkcs11/p11_objects.h"
#include "crypto/pkcs11/p11_token_key.h"
#include "crypto/pkcs7/signed_data.h"
#include "crypto/sign/signature.h"
#include "crypto/x509/cert_locate.h"
#include "crypto_test_util.h"
#include "softhsm_token.h"

namespace token_key_softhsm_test {

namespace {

using namespace DOCDRV;
using crypto_test::OpenSsl;
using crypto_test::ReadFile;
using crypto_test::WriteFile;

const char kPin[] = "471123";
const char kToken[] = "Tarvoni Keys";

std::uint32_t Reason() { return CryptoGetError() & 0xFFFFu; }

// A fresh token in the test's folder, the module, its slot and a logged-in
// read-write session.
class TokenKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = crypto_test::TestDir();
    softhsm::MakeToken(dir, kToken, kPin);
    module = TokenModule::Load(softhsm::ModulePath());
    ASSERT_TRUE(module) << CryptoErrorMessage();
    ASSERT_EQ(TokenFindSlot(*module, kToken, -1, &slot), 0) << CryptoErrorMessage();
    session = TokenSessionOpen(module, slot, CKF_RW_SESSION | CKF_SERIAL_SESSION);
    ASSERT_TRUE(session) << CryptoErrorMessage();
    ASSERT_EQ(TokenLogin(*session, CKU_USER, kPin), 0) << CryptoErrorMessage();
  }
  void TearDown() override {
    TokenSessionClose(std::move(session));
    module.reset();
  }

  // The public key as PEM for openssl, written from the token's DER.
  std::string PublicPem(const CryptoTokenKey& key, const std::string& name) {
    Bytes der;
    EXPECT_EQ(TokenPublicKeyToDER(key, &der), 0) << CryptoErrorMessage();
    WriteFile(dir + "/" + name + ".der", der);
    OpenSsl("rsa -RSAPublicKey_in -inform DER -in " + dir + "/" + name + ".der -pubout -out " + dir + "/" + name +
            ".pem 2>&1");
    return dir + "/" + name + ".pem";
  }

  std::string dir;
  std::shared_ptr<TokenModule> module;
  CK_SLOT_ID slot = 0;
  TokenSessionPtr session;
};

Bytes Message() {
  Bytes data;
  for (int i = 0; i < 5000; ++i) data.push_back(static_cast<std::uint8_t>(i * 31 + 7));
  return data;
}

TEST_F(TokenKeyTest, KeyPairMadeOnTheTokenSignsWhatOpensslVerifies) {
  std::unique_ptr<RsaPublicKey> generated;
  ASSERT_EQ(TokenGenerateKeyPair(*session, "made", 2048, &generated), 0) << CryptoErrorMessage();
  ASSERT_TRUE(generated);
  EXPECT_EQ(generated->size, 256);
  EXPECT_EQ(BnByteLength(generated->e), 3);

  // Both halves carry the public key's identifier.
  std::uint8_t id[20];
  ASSERT_EQ(KeyIdDigest(*generated, id), 0);
  for (CK_OBJECT_CLASS objectClass : {CKO_PUBLIC_KEY, CKO_PRIVATE_KEY}) {
    CK_ATTRIBUTE byId[] = {{CKA_CLASS, &objectClass, sizeof(objectClass)}, {CKA_ID, id, sizeof(id)}};
    CK_OBJECT_HANDLE object = 0;
    EXPECT_EQ(TokenFindObject(*session, byId, 2, &object, 0), 0) << objectClass;
  }
  std::unique_ptr<RsaPublicKey> readBack = TokenReadPublicKey(*session, "made");
  ASSERT_TRUE(readBack);
  EXPECT_EQ(KeyCompare(*readBack, *generated), 0);

  TokenKeyPtr key = TokenPrivateKeyOpen(module, slot, "made", kPin);
  ASSERT_TRUE(key) << CryptoErrorMessage();
  EXPECT_EQ(key->kind, kKeyTokenRsaPrivate);
  EXPECT_EQ(key->size, 256);
  const Bytes data = Message();
  Bytes signature;
  ASSERT_EQ(SigSignData(*key, data.data(), data.size(), &signature, kOidSha256WithRsa), 0) << CryptoErrorMessage();
  ASSERT_EQ(signature.size(), 256u);
  EXPECT_FALSE(key->session) << "the operation closes its session";
  WriteFile(dir + "/data", data);
  WriteFile(dir + "/sig", signature);
  const std::string pem = PublicPem(*key, "made");
  EXPECT_NE(OpenSsl("dgst -sha256 -verify " + pem + " -signature " + dir + "/sig " + dir + "/data").find("Verified OK"),
            std::string::npos);
  // The token's public key verifies through the key-kind dispatch too.
  TokenKeyPtr publicKey = TokenPublicKeyOpen(module, slot, "made", kPin);
  ASSERT_TRUE(publicKey) << CryptoErrorMessage();
  EXPECT_EQ(SigVerifyData(*publicKey, data.data(), data.size(), signature.data(), signature.size(), kOidSha256WithRsa),
            0);
  signature[10] ^= 1;
  EXPECT_EQ(SigVerifyData(*publicKey, data.data(), data.size(), signature.data(), signature.size(), kOidSha256WithRsa),
            1);
}

TEST_F(TokenKeyTest, RawOperationsAgreeWithOpenssl) {
  std::unique_ptr<RsaPublicKey> generated;
  ASSERT_EQ(TokenGenerateKeyPair(*session, "raw", 1024, &generated), 0) << CryptoErrorMessage();
  TokenKeyPtr publicKey = TokenPublicKeyOpen(module, slot, "raw", kPin);
  TokenKeyPtr privateKey = TokenPrivateKeyOpen(module, slot, "raw", kPin);
  ASSERT_TRUE(publicKey && privateKey) << CryptoErrorMessage();
  ASSERT_EQ(publicKey->size, 128);
  const std::string pem = PublicPem(*publicKey, "raw");

  // A short input goes to the token left-padded with zeros to the modulus
  // length: openssl's raw encryption of the padded block gives the same.
  const Bytes secret = {'t', 'o', 'k', 'e', 'n', 0, 1, 2, 3};
  Bytes padded(128, 0);
  std::memcpy(padded.data() + 128 - secret.size(), secret.data(), secret.size());
  Bytes encrypted, decrypted;
  ASSERT_EQ(KeyApplyRaw(*publicKey, secret.data(), secret.size(), &encrypted), 0) << CryptoErrorMessage();
  WriteFile(dir + "/padded", padded);
  OpenSsl("pkeyutl -encrypt -pubin -inkey " + pem + " -pkeyopt rsa_padding_mode:none -in " + dir + "/padded -out " +
          dir + "/theirs");
  EXPECT_EQ(crypto_test::ToHex(encrypted), crypto_test::ToHex(ReadFile(dir + "/theirs")));
  ASSERT_EQ(KeyApplyRaw(*privateKey, encrypted.data(), encrypted.size(), &decrypted), 0) << CryptoErrorMessage();
  EXPECT_EQ(crypto_test::ToHex(decrypted), crypto_test::ToHex(padded));

  // Longer than the modulus: refused before any token call.
  const Bytes tooLong(129, 1);
  EXPECT_EQ(TokenPublicEncrypt(tooLong.data(), tooLong.size(), &encrypted, *publicKey), -1);
  EXPECT_EQ(Reason(), kErrBadParameter);
  EXPECT_FALSE(publicKey->session);
  // Each kind does its own operation only.
  EXPECT_EQ(TokenPrivateDecrypt(secret.data(), secret.size(), &decrypted, *publicKey), -1);
}

TEST_F(TokenKeyTest, ImportedKeyAndCertificateReadBack) {
  OpenSsl("req -x509 -newkey rsa:2048 -nodes -days 2 -keyout " + dir + "/k.pem -out " + dir +
          "/c.pem -subj '/O=Tarvoni Test/CN=Token Owner' 2>&1");
  OpenSsl("x509 -in " + dir + "/c.pem -outform DER -out " + dir + "/c.der");
  OpenSsl("pkcs8 -topk8 -nocrypt -in " + dir + "/k.pem -outform DER -out " + dir + "/k.p8");
  const Bytes certDer = ReadFile(dir + "/c.der"), keyDer = ReadFile(dir + "/k.p8");
  std::unique_ptr<Cert> cert = CertDecode(certDer.data(), certDer.size());
  KeyPtr key = KeyDecodePrivate(keyDer.data(), keyDer.size());
  ASSERT_TRUE(cert && key) << CryptoErrorMessage();
  std::uint8_t id[20];
  ASSERT_EQ(KeyIdDigest(*cert->publicKey, id), 0);
  std::size_t subjectLength = 0;
  const std::uint8_t* subject = CertFindSubject(*cert, &subjectLength);
  ASSERT_TRUE(subject);

  ASSERT_EQ(TokenImportPrivateKey(*session, *key, "owner", subject, subjectLength, id), 0) << CryptoErrorMessage();
  ASSERT_EQ(TokenImportCertificate(*session, *cert, "owner", nullptr, 0, id), 0) << CryptoErrorMessage();
  // Only RSA private keys are imported.
  EXPECT_EQ(TokenImportPrivateKey(*session, *cert->publicKey, "owner", subject, subjectLength, id), -1);
  EXPECT_EQ(Reason(), kErrUnsupportedAlgorithm);

  std::unique_ptr<Cert> readCert = TokenReadCertificate(*session, "owner");
  ASSERT_TRUE(readCert) << CryptoErrorMessage();
  EXPECT_TRUE(readCert->der == certDer);
  std::unique_ptr<RsaPublicKey> readKey = TokenReadPublicKey(*session, "owner");
  ASSERT_TRUE(readKey) << CryptoErrorMessage();
  EXPECT_EQ(KeyCompare(*readKey, *cert->publicKey), 0);
  // The certificate object carries the certificate's own issuer and serial.
  CK_OBJECT_HANDLE object = 0;
  ASSERT_EQ(TokenFindByLabel(*session, CKO_CERTIFICATE, 0, "owner", &object, 0), 0);
  std::size_t issuerLength = 0, serialLength = 0;
  const std::uint8_t* issuer = CertFindIssuer(*cert, &issuerLength);
  const std::uint8_t* serial = CertFindSerial(*cert, &serialLength);
  Bytes value;
  ASSERT_EQ(TokenReadAttribute(*session, object, CKA_ISSUER, &value, 0), 0);
  EXPECT_TRUE(value == Bytes(issuer, issuer + issuerLength));
  ASSERT_EQ(TokenReadAttribute(*session, object, CKA_SERIAL_NUMBER, &value, 0), 0);
  EXPECT_TRUE(value == Bytes(serial, serial + serialLength));

  // The imported key signs what openssl verifies with the certificate.
  TokenKeyPtr tokenKey = TokenPrivateKeyOpen(module, slot, "owner", kPin);
  ASSERT_TRUE(tokenKey) << CryptoErrorMessage();
  const Bytes data = Message();
  Bytes signature;
  ASSERT_EQ(SigSignData(*tokenKey, data.data(), data.size(), &signature, kOidSha256WithRsa), 0)
      << CryptoErrorMessage();
  WriteFile(dir + "/data", data);
  WriteFile(dir + "/sig", signature);
  OpenSsl("x509 -in " + dir + "/c.pem -pubkey -noout -out " + dir + "/pub.pem");
  EXPECT_NE(OpenSsl("dgst -sha256 -verify " + dir + "/pub.pem -signature " + dir + "/sig " + dir + "/data")
                .find("Verified OK"),
            std::string::npos);
  // The same signature as the key file makes: PKCS #1 v1.5 is deterministic.
  Bytes fromFile;
  ASSERT_EQ(SigSignData(*key, data.data(), data.size(), &fromFile, kOidSha256WithRsa), 0);
  EXPECT_TRUE(fromFile == signature);

  // A signedData signed by the token key verifies in openssl cms.
  P7SignedDataPtr message = P7NewSignedDataWithSigner(*readCert, {}, tokenKey->kind, P7KeySigner(*tokenKey),
                                                      data.data(), data.size(), kOidSha256, false);
  ASSERT_TRUE(message) << CryptoErrorMessage();
  Bytes der;
  ASSERT_EQ(P7EncodeSignedData(*message, der), 0);
  WriteFile(dir + "/signed.p7", der);
  OpenSsl("cms -verify -inform DER -in " + dir + "/signed.p7 -noverify -out " + dir + "/verified 2>&1");
  EXPECT_TRUE(ReadFile(dir + "/verified") == data);
}

TEST_F(TokenKeyTest, SessionsLogInAndOut) {
  std::unique_ptr<RsaPublicKey> generated;
  ASSERT_EQ(TokenGenerateKeyPair(*session, "login", 1024, &generated), 0) << CryptoErrorMessage();
  CK_OBJECT_HANDLE object = 0;
  EXPECT_EQ(TokenFindByLabel(*session, CKO_PRIVATE_KEY, CKK_RSA, "login", &object, 0), 0);
  TokenLogout(session.get());
  EXPECT_FALSE(session->loggedIn);
  // Private objects are hidden again; the public key stays readable.
  EXPECT_EQ(TokenFindByLabel(*session, CKO_PRIVATE_KEY, CKK_RSA, "login", &object, 0), -1);
  EXPECT_EQ(Reason(), kErrTokenNoObject);
  EXPECT_TRUE(TokenReadPublicKey(*session, "login"));
  EXPECT_EQ(TokenLogin(*session, CKU_USER, "000000"), -1);
  EXPECT_EQ(Reason(), kErrTokenLogin);
  // A key opened with a wrong PIN is none (while no session of this
  // process is logged in: the token's login is shared by all of them).
  EXPECT_FALSE(TokenPrivateKeyOpen(module, slot, "login", "000000"));
  EXPECT_EQ(Reason(), kErrTokenLogin);
  ASSERT_EQ(TokenLogin(*session, CKU_USER, kPin), 0);
  EXPECT_EQ(TokenFindByLabel(*session, CKO_PRIVATE_KEY, CKK_RSA, "login", &object, 0), 0);
  // Nor is one by a label the token lacks.
  EXPECT_FALSE(TokenPrivateKeyOpen(module, slot, "nobody", kPin));
  EXPECT_EQ(Reason(), kErrTokenNoObject);
  // Without PIN and login the public key opens all the same.
  TokenKeyPtr publicKey =
      TokenKeyOpen(module, kKeyTokenRsaPublic, slot, CKF_SERIAL_SESSION, CKU_USER, nullptr, "login", false);
  ASSERT_TRUE(publicKey) << CryptoErrorMessage();
  EXPECT_EQ(publicKey->size, 128);
  EXPECT_FALSE(TokenKeyOpen(module, kKeyRsaPublic, slot, CKF_SERIAL_SESSION, CKU_USER, nullptr, "login", false));
  EXPECT_EQ(Reason(), kErrUnsupportedAlgorithm);
}

TEST_F(TokenKeyTest, CopiesKeepTheKeyAndHooksGuardEachOperation) {
  std::unique_ptr<RsaPublicKey> generated;
  const std::string longLabel(40, 'L');
  ASSERT_EQ(TokenGenerateKeyPair(*session, longLabel.substr(0, 32).c_str(), 1024, &generated), 0);
  TokenKeyPtr key = TokenKeyOpen(module, kKeyTokenRsaPrivate, slot, CKF_SERIAL_SESSION, CKU_USER, kPin,
                                 longLabel.c_str(), true);
  ASSERT_TRUE(key) << CryptoErrorMessage();
  EXPECT_EQ(std::string(key->label), longLabel.substr(0, 32)) << "labels are cut to 32 characters";

  int locks = 0, unlocks = 0, releases = 0, lockAnswer = 0;
  auto hooks = std::make_shared<TokenKeyHooks>();
  hooks->lock = [&] {
    ++locks;
    return lockAnswer;
  };
  hooks->unlock = [&] { ++unlocks; };
  hooks->release = [&] { ++releases; };
  key->hooks = hooks;
  KeyPtr copy = KeyDup(key.get());
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->kind, kKeyTokenRsaPrivate);
  const auto& tokenCopy = static_cast<const CryptoTokenKey&>(*copy);
  EXPECT_STREQ(tokenCopy.pin, kPin);
  EXPECT_STREQ(tokenCopy.label, key->label);
  EXPECT_FALSE(tokenCopy.session);

  const Bytes block(128, 0x11);
  Bytes out;
  EXPECT_EQ(KeyApplyRaw(*copy, block.data(), block.size(), &out), 0) << CryptoErrorMessage();
  EXPECT_EQ(locks, 1);
  EXPECT_EQ(unlocks, 1);
  lockAnswer = 1;  // a lock refused: the operation fails
  EXPECT_EQ(KeyApplyRaw(*copy, block.data(), block.size(), &out), -1);
  EXPECT_EQ(locks, 2);
  copy.reset();
  key.reset();
  EXPECT_EQ(releases, 2);
}

TEST(TokenModuleTest, OnlyLibrariesNamedByPathAreLoaded) {
  for (const char* path : {"", "libsofthsm2.so", "/nonexistent/libp11.so", "/dev/null"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(TokenModule::Load(path));
    EXPECT_EQ(Reason(), 572u);
  }
  // One library, one module record while it is held.
  const std::string dir = crypto_test::TestDir();
  softhsm::MakeToken(dir, kToken, kPin);
  std::shared_ptr<TokenModule> a = TokenModule::Load(softhsm::ModulePath());
  std::shared_ptr<TokenModule> b = TokenModule::Load(softhsm::ModulePath());
  ASSERT_TRUE(a);
  EXPECT_EQ(a.get(), b.get());
}

}  // namespace

}  // namespace token_key_softhsm_test

// PKCS #8 PrivateKeyInfo of RSA keys: the RSAPrivateKey travels as the key
// was read, byte for byte, and openssl reads the result.
#include "crypto/keys/key_info.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "crypto/error/crypto_error.h"
#include "crypto/rsa/rsa_key.h"
#include "crypto_test_util.h"

namespace key_info_test {

namespace {

using namespace DOCDRV;
using crypto_test::OpenSsl;
using crypto_test::ReadFile;
using crypto_test::WriteFile;

TEST(KeyInfoTest, RsaPrivateKeyInfoEmbedsTheKeyAsRead) {
  const std::string dir = crypto_test::TestDir();
  OpenSsl("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out " + dir + "/k.pem");
  OpenSsl("rsa -in " + dir + "/k.pem -traditional -outform DER -out " + dir + "/k.der");
  Bytes der = ReadFile(dir + "/k.der");
  // The public exponent 65537 written with a long-form length: still
  // readable, but not what a fresh encoding of the numbers gives.
  const Bytes e = {0x02, 0x03, 0x01, 0x00, 0x01};
  auto at = std::search(der.begin(), der.end(), e.begin(), e.end());
  ASSERT_NE(at, der.end());
  at = der.insert(at + 1, 0x81);
  ASSERT_EQ(der[1], 0x82);
  const unsigned length = (der[2] << 8 | der[3]) + 1;
  der[2] = static_cast<std::uint8_t>(length >> 8);
  der[3] = static_cast<std::uint8_t>(length);
  std::unique_ptr<RsaPrivateKey> key = RsaDecodePrivateKey(der.data(), der.size());
  ASSERT_TRUE(key) << CryptoErrorMessage();
  Bytes info;
  ASSERT_EQ(P8EncodePrivateKey(*key, info), 0);
  EXPECT_NE(std::search(info.begin(), info.end(), der.begin(), der.end()), info.end());
  // openssl reads the unchanged key from the PrivateKeyInfo (an openssl-made
  // key, whose bytes are DER, gives openssl's own PKCS #8 bytes).
  std::unique_ptr<RsaPrivateKey> plain = RsaDecodePrivateKey(ReadFile(dir + "/k.der").data(),
                                                             ReadFile(dir + "/k.der").size());
  ASSERT_TRUE(plain);
  Bytes plainInfo;
  ASSERT_EQ(P8EncodePrivateKey(*plain, plainInfo), 0);
  OpenSsl("pkcs8 -topk8 -nocrypt -in " + dir + "/k.pem -outform DER -out " + dir + "/k8.der");
  EXPECT_TRUE(plainInfo == ReadFile(dir + "/k8.der"));
  // A key without its RSAPrivateKey has nothing to embed.
  key->der.clear();
  Bytes none;
  EXPECT_EQ(P8EncodePrivateKey(*key, none), -1);
  EXPECT_EQ(CryptoGetError(), kErrNullPointer | 90u << 16 | 18u << 24);
  EXPECT_TRUE(none.empty());
}

// Only private keys have a PrivateKeyInfo: a public key is an unsupported
// key type for the encoder.
TEST(KeyInfoTest, PublicKeysHaveNoPrivateKeyInfo) {
  RsaPrivateKey key;
  ASSERT_EQ(RsaGenerateKey(key, 64), 0) << CryptoErrorMessage();
  RsaPublicKey pub;
  ASSERT_GT(RsaPublicFromPrivate(key, pub), 0);
  Bytes none;
  EXPECT_EQ(P8EncodePrivateKey(pub, none), -1);
  EXPECT_EQ(CryptoGetError(), kErrUnsupportedAlgorithm | 90u << 16 | 18u << 24);
  EXPECT_TRUE(none.empty());
}

}  // namespace

}  // namespace key_info_test

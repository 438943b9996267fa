// RSA keys made here: sizes, the exponent, the order of the primes and the
// private values, checked by `openssl rsa -check`, and signatures that
// `openssl dgst` verifies.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "crypto/asn1/oid_table.h"
#include "crypto/bignum/bignum.h"
#include "crypto/error/crypto_error.h"
#include "crypto/rsa/rsa_key.h"
#include "crypto/sign/signature.h"
#include "crypto_test_util.h"

namespace rsa_keygen_test {

namespace {

using namespace DOCDRV;
using crypto_test::OpenSsl;

TEST(RsaKeyGenTest, KeysHoldTogetherAndOpenSslAgrees) {
  const std::string dir = crypto_test::TestDir();
  for (int primeLength : {64, 128}) {
    SCOPED_TRACE(primeLength);
    RsaPrivateKey key;
    ASSERT_EQ(RsaGenerateKey(key, primeLength), 0) << CryptoErrorMessage();
    EXPECT_EQ(key.size, 2 * primeLength);
    EXPECT_EQ(BnByteLength(key.n), 2 * primeLength);
    BigNum e;
    BnSetWord(e, 65537);
    EXPECT_EQ(BnCompare(key.e, e), 0);
    EXPECT_GT(BnCompare(key.p, key.q), 0);
    // d e = 1 mod (p - 1)(q - 1)
    BigNum p1 = key.p, q1 = key.q, phi, de, r;
    BnSubWord(p1, 1);
    BnSubWord(q1, 1);
    ASSERT_EQ(BnMul(p1, q1, phi), 0);
    ASSERT_EQ(BnModMul(key.d, key.e, phi, r), 0);
    EXPECT_EQ(r.used, 1);
    EXPECT_EQ(r.words[0], 1u);

    // openssl checks the whole record: primes, n, d and the CRT values.
    crypto_test::WriteFile(dir + "/key.der", key.der);
    const std::string check = OpenSsl("rsa -inform DER -in " + dir + "/key.der -check -noout 2>&1");
    EXPECT_NE(check.find("RSA key ok"), std::string::npos) << check;
    auto decoded = RsaDecodePrivateKey(key.der.data(), key.der.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(RsaComparePrivate(*decoded, key), 0);

    Bytes data(1000), signature;
    std::mt19937 rng(7);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    crypto_test::WriteFile(dir + "/data", data);
    ASSERT_EQ(SigSignData(key, data.data(), data.size(), &signature, kOidSha256WithRsa), 0);
    crypto_test::WriteFile(dir + "/data.sig", signature);
    OpenSsl("rsa -inform DER -in " + dir + "/key.der -pubout -out " + dir + "/pub.pem 2>&1");
    EXPECT_NE(OpenSsl("dgst -sha256 -verify " + dir + "/pub.pem -signature " + dir + "/data.sig " + dir + "/data")
                  .find("Verified OK"),
              std::string::npos);
  }
}

// A damaged CRT value would make a signature that gives the key away (its
// gcd with n is a prime); such a signature is never handed out.
TEST(RsaKeyGenTest, FaultyCrtResultIsNotReleased) {
  RsaPrivateKey key;
  ASSERT_EQ(RsaGenerateKey(key, 64), 0);
  const std::uint8_t data[] = "content";
  Bytes good, bad;
  ASSERT_EQ(SigSignData(key, data, sizeof(data), &good, kOidSha256WithRsa), 0);
  for (BigNum RsaPrivateKey::*value : {&RsaPrivateKey::dp, &RsaPrivateKey::dq, &RsaPrivateKey::qinv}) {
    RsaPrivateKey damaged(key);
    (damaged.*value).words[0] ^= 2;
    CryptoClearError();
    EXPECT_EQ(SigSignData(damaged, data, sizeof(data), &bad, kOidSha256WithRsa), -1);
    EXPECT_EQ(CryptoGetError() & 0xFFFFu, kErrBadKey);
  }
}

TEST(RsaKeyGenTest, TwoKeysDifferAndSizesOutsideTheRangeFail) {
  RsaPrivateKey a, b;
  ASSERT_EQ(RsaGenerateKey(a, 64), 0);
  ASSERT_EQ(RsaGenerateKey(b, 64), 0);
  EXPECT_NE(RsaComparePrivate(a, b), 0);
  RsaPublicKey pub;
  EXPECT_EQ(RsaPublicFromPrivate(a, pub), 128);
  EXPECT_EQ(RsaMatchPublicPrivate(a, pub), 0);
  EXPECT_NE(RsaMatchPublicPrivate(b, pub), 0);
  RsaPrivateKey c;
  // The prime search shows its progress: dots, and a line end per prime.
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(RsaGenerateKey(c, 32), 0);
  const std::string progress = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(progress.find_first_not_of(".\n"), std::string::npos) << progress;
  EXPECT_GE(std::count(progress.begin(), progress.end(), '\n'), 2) << progress;
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), '\n');
  EXPECT_EQ(RsaGenerateKey(c, 16), -1);
  EXPECT_EQ(RsaGenerateKey(c, 300), -1);
  EXPECT_STREQ(CryptoReasonText(CryptoGetError()), "bad parameter");
}

}  // namespace

}  // namespace rsa_keygen_test

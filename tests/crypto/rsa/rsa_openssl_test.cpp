// RSA keys made by openssl load with openssl's fields, and PKCS #1 v1.5
// signatures agree with openssl both ways.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

#include "crypto/asn1/oid_table.h"
#include "crypto/bignum/bignum.h"
#include "crypto/bignum/bignum_der.h"
#include "crypto/error/crypto_error.h"
#include "crypto/keys/key_info.h"
#include "crypto/rsa/pkcs1.h"
#include "crypto/rsa/rsa_key.h"
#include "crypto/sign/digest_algorithms.h"
#include "crypto/sign/signature.h"
#include "crypto_test_util.h"
#include "test_build.h"

namespace rsa_openssl_test {

namespace {

using namespace DOCDRV;
using crypto_test::OpenSsl;
using crypto_test::ReadFile;
using crypto_test::ToHex;

// The numbers `openssl rsa -text` prints, by label, as lower-case hex
// without leading zeros.
std::map<std::string, std::string> OpenSslFields(const std::string& text) {
  std::map<std::string, std::string> fields;
  std::istringstream in(text);
  std::string line, label;
  // A line that doesn't start with a space opens a new field, and the text before its colon
  // becomes the label. Indented lines hold the value's bytes as hex pairs with colons between
  // them, so keeping just the hex digits joins the rows of a long number. A small number stands on
  // the label's own line, as in "publicExponent: 65537 (0x10001)", and there the digits between
  // "(0x" and ")" are taken, giving 10001.
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line[0] != ' ') {
      label = line.substr(0, line.find(':'));
      const auto paren = line.find("(0x");
      if (paren != std::string::npos)
        fields[label] = line.substr(paren + 3, line.find(')', paren) - paren - 3);
      continue;
    }
    for (char c : line)
      if (std::isxdigit(static_cast<unsigned char>(c))) fields[label] += c;
  }
  for (auto& f : fields) {
    // Openssl puts a 00 byte before a number whose top bit is set, so "00c3" becomes "c3" here.
    // The cap at size - 1 keeps one digit when the value is all zeros.
    f.second.erase(0, std::min(f.second.find_first_not_of('0'), f.second.size() - 1));
  }
  return fields;
}

// Renders a number in the same form as OpenSslFields, so the two compare as strings. The buffer
// has at least one byte, which lets zero come out as "0"; the leading zero digit of a value such
// as 0x010001 is dropped to give "10001".
std::string Hex(const BigNum& n) {
  Bytes b(static_cast<std::size_t>(std::max(1, BnByteLength(n))));
  BnToBytes(n, b.size(), b.data());
  std::string h = ToHex(b);
  h.erase(0, std::min(h.find_first_not_of('0'), h.size() - 1));
  return h;
}

class RsaOpenSslTest : public ::testing::TestWithParam<int> {
 protected:
  // Keys are made on first use, in a folder of this process: ctest runs
  // every test in a process of its own, two at a time.
  static std::string KeyBase(int bits) {
    // The folder name carries the process id, which keeps two test processes from deleting or half
    // reading each other's keys.
    if (s_Dir.empty()) {
      s_Dir = std::string(test_build::OutputRoot()) + "/crypto-rsa-keys-" + std::to_string(getpid());
      test_tools::RunTool("rm -rf " + s_Dir + " && mkdir -p " + s_Dir);
    }
    const std::string k = s_Dir + "/" + std::to_string(bits);
    // The public DER is the last file written below, so finding it means the steps before it have
    // run. Keep it last if another form is added, or a partly made set would be taken for a
    // complete one.
    if (ReadFile(k + "-pub.der").empty()) {
      OpenSsl("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:" + std::to_string(bits) + " -out " +
              k + ".pem");
      // With -traditional the private key is written as a bare PKCS #1 record; the next command
      // wraps the same key as unencrypted PKCS #8.
      OpenSsl("rsa -in " + k + ".pem -traditional -outform DER -out " + k + "-pkcs1.der");
      OpenSsl("pkcs8 -topk8 -nocrypt -in " + k + ".pem -outform DER -out " + k + "-pkcs8.der");
      OpenSsl("rsa -in " + k + ".pem -pubout -out " + k + "-pub.pem");
      OpenSsl("rsa -in " + k + ".pem -pubout -outform DER -out " + k + "-pub.der");
    }
    return k;
  }
  // The folder name is cleared along with the folder. RsaForgeryTest inherits this function and
  // shares s_Dir, so when both suites run in one process the later one finds the name empty and
  // makes its keys again.
  static void TearDownTestSuite() {
    if (!s_Dir.empty()) test_tools::RunTool("rm -rf " + s_Dir);
    s_Dir.clear();
  }
  std::string Key(const std::string& suffix) const { return KeyBase(GetParam()) + suffix; }
  // Each call reads and decodes the file anew, so two calls give independent key objects.
  KeyPtr Private(const std::string& suffix = "-pkcs1.der") const {
    const Bytes der = ReadFile(Key(suffix));
    return KeyDecodePrivate(der.data(), der.size());
  }
  KeyPtr Public() const {
    const Bytes der = ReadFile(Key("-pub.der"));
    return KeyDecodePublicInfo(der.data(), der.size());
  }
  static std::string s_Dir;
};
std::string RsaOpenSslTest::s_Dir;

TEST_P(RsaOpenSslTest, KeysLoadWithOpenSslFields) {
  const auto fields = OpenSslFields(OpenSsl("rsa -in " + Key(".pem") + " -noout -text"));
  // Both containers hold the same key, so the one set of printed fields must fit either of them.
  for (const char* form : {"-pkcs1.der", "-pkcs8.der"}) {
    KeyPtr key = Private(form);
    ASSERT_TRUE(key) << form << " " << CryptoErrorMessage();
    ASSERT_EQ(key->kind, kKeyRsaPrivate);
    const auto& rsa = static_cast<const RsaPrivateKey&>(*key);
    // The size counts bytes while the test parameter counts bits: 2048 gives 256.
    EXPECT_EQ(rsa.size, GetParam() / 8);
    EXPECT_EQ(Hex(rsa.n), fields.at("modulus"));
    EXPECT_EQ(Hex(rsa.e), fields.at("publicExponent"));
    EXPECT_EQ(Hex(rsa.d), fields.at("privateExponent"));
    EXPECT_EQ(Hex(rsa.p), fields.at("prime1"));
    EXPECT_EQ(Hex(rsa.q), fields.at("prime2"));
    EXPECT_EQ(Hex(rsa.dp), fields.at("exponent1"));
    EXPECT_EQ(Hex(rsa.dq), fields.at("exponent2"));
    EXPECT_EQ(Hex(rsa.qinv), fields.at("coefficient"));
  }
  KeyPtr pub = Public();
  ASSERT_TRUE(pub);
  EXPECT_EQ(Hex(static_cast<const RsaPublicKey&>(*pub).n), fields.at("modulus"));
  // Written back, the public key is byte for byte openssl's.
  Bytes spki;
  ASSERT_EQ(KeyEncodePublicInfo(*pub, spki), 0);
  EXPECT_EQ(ToHex(spki), ToHex(ReadFile(Key("-pub.der"))));
  // And so is the private key.
  Bytes der;
  // The decoded key is a temporary that lives to the end of the full expression, long enough for
  // the reference to be used by the encoder.
  ASSERT_EQ(RsaEncodePrivateKey(static_cast<const RsaPrivateKey&>(*Private()), der), 0);
  EXPECT_EQ(ToHex(der), ToHex(ReadFile(Key("-pkcs1.der"))));
}

TEST_P(RsaOpenSslTest, PrivateKeyMatchesItsPublicKeyOnly) {
  KeyPtr key = Private(), pub = Public();
  ASSERT_TRUE(key && pub);
  EXPECT_EQ(KeyMatchesPublic(*key, *pub), 0);
  // The other key is of the other size in the suite's list, 3072 for 2048 and 2048 for 3072.
  // KeyBase makes it here if no earlier test in this process has.
  const Bytes otherDer = ReadFile(KeyBase(GetParam() == 2048 ? 3072 : 2048) + "-pub.der");
  KeyPtr otherPub = KeyDecodePublicInfo(otherDer.data(), otherDer.size());
  ASSERT_TRUE(otherPub);
  EXPECT_NE(KeyMatchesPublic(*key, *otherPub), 0);
  // The errors are cleared first so that the check after the comparison shows that -1 is an
  // ordinary "not equal" and records no error.
  CryptoClearError();
  EXPECT_EQ(KeyCompare(*pub, *otherPub), -1);
  EXPECT_EQ(CryptoGetError(), 0u);

  // A copy outlives its source.
  KeyPtr copy = KeyDup(key.get());
  // The source is destroyed before the copy is used, so storage still shared with it would be used
  // after its release.
  key.reset();
  ASSERT_TRUE(copy);
  EXPECT_EQ(KeyMatchesPublic(*copy, *pub), 0);
  EXPECT_EQ(KeyCompare(*copy, *Private("-pkcs8.der")), 0);
}

// The name doubles as the digest option of `openssl dgst`; the algorithm is the matching signature
// identifier passed to the toolkit.
struct DigestCase {
  const char* name;
  std::int32_t algorithm;
};

TEST_P(RsaOpenSslTest, SignaturesAgreeWithOpenSslBothWays) {
  const std::string dir = crypto_test::TestDir();
  // Seeding with the key size gives the same data on every run.
  std::mt19937 rng(static_cast<unsigned>(GetParam()));
  Bytes data(3000);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  crypto_test::WriteFile(dir + "/data", data);
  KeyPtr key = Private(), pub = Public();
  ASSERT_TRUE(key && pub);
  const DigestCase digests[] = {{"sha1", kOidSha1WithRsa},
                                {"sha256", kOidSha256WithRsa},
                                {"sha384", kOidSha384WithRsa},
                                {"sha512", kOidSha512WithRsa},
                                {"md5", kOidMd5WithRsa}};
  for (const DigestCase& d : digests) {
    SCOPED_TRACE(d.name);
    Bytes signature;
    ASSERT_EQ(SigSignData(*key, data.data(), data.size(), &signature, d.algorithm), 0)
        << CryptoErrorMessage();
    EXPECT_EQ(signature.size(), static_cast<std::size_t>(GetParam() / 8));
    crypto_test::WriteFile(dir + "/ours.sig", signature);
    EXPECT_NE(OpenSsl(std::string("dgst -") + d.name + " -verify " + Key("-pub.pem") +
                      " -signature " + dir + "/ours.sig " + dir + "/data")
                  .find("Verified OK"),
              std::string::npos);
    // RSA signatures are deterministic: openssl's is the same.
    OpenSsl(std::string("dgst -") + d.name + " -sign " + Key(".pem") + " -out " + dir +
            "/theirs.sig " + dir + "/data");
    const Bytes theirs = ReadFile(dir + "/theirs.sig");
    EXPECT_EQ(ToHex(theirs), ToHex(signature));
    EXPECT_EQ(
        SigVerifyData(*pub, data.data(), data.size(), theirs.data(), theirs.size(), d.algorithm),
        0);
    // One flipped bit changes the digest while the signature stays well formed. The expected 1
    // means "does not match".
    Bytes changed = data;
    changed[100] ^= 1;
    EXPECT_EQ(SigVerifyData(*pub, changed.data(), changed.size(), theirs.data(), theirs.size(),
                            d.algorithm),
              1);
  }
}

// PrivateKeyMatchesItsPublicKeyOnly picks its second key from these two sizes, so a change here
// needs a look there.
INSTANTIATE_TEST_SUITE_P(Bits, RsaOpenSslTest, ::testing::Values(2048, 3072));

// Blocks signed with the raw private operation: only the exact encoding of
// the digest verifies, whatever a lenient reader would accept.
class RsaForgeryTest : public RsaOpenSslTest {};

TEST_P(RsaForgeryTest, OnlyTheExactEncodingVerifies) {
  KeyPtr key = Private(), pub = Public();
  ASSERT_TRUE(key && pub);
  const auto& rsa = static_cast<const RsaPrivateKey&>(*key);
  const std::size_t k = static_cast<std::size_t>(rsa.size);
  Bytes digest;
  const std::uint8_t text[] = "signed text";
  ASSERT_EQ(DigestBuffer(kOidSha1, text, sizeof(text), &digest), 0);

  // The raw private operation applies no padding of its own, so the verifier's public operation
  // recovers exactly the block passed in. That lets each case below choose every byte the verifier
  // sees.
  auto verifyBlock = [&](const Bytes& em) {
    Bytes signature;
    EXPECT_EQ(RsaPrivateRaw(em.data(), em.size(), &signature, rsa), 0);
    return SigVerifyDigest(*pub, digest.data(), digest.size(), signature.data(), signature.size(),
                           kOidSha1WithRsa);
  };
  Bytes good;
  ASSERT_EQ(Pkcs1EncodeBlock(digest.data(), digest.size(), kOidSha1, k, good), 0);
  EXPECT_EQ(verifyBlock(good), 0);
  // With 128 bytes the layout can be checked by index: padding at 2 to 91, the zero at 92, the
  // 15-byte DigestInfo prefix at 93 to 107 and the 20-byte digest at 108 to 127.
  if (k == 128) {
    // 00 01, 90 FF, 00 and the 35-byte DigestInfo of SHA-1.
    EXPECT_EQ(good[91], 0xFF);
    EXPECT_EQ(good[92], 0x00);
    EXPECT_EQ(ToHex(Bytes(good.begin() + 93, good.begin() + 108)),
              "3021300906052b0e03021a05000414");
  }

  Bytes info;
  ASSERT_EQ(Pkcs1EncodeDigestInfo(digest.data(), digest.size(), kOidSha1, info), 0);
  // Builds 00 01, padding, 00, tail, where pad is just the least number of FF bytes; more are put
  // in after the type byte until the block is k bytes long. For the 75-byte garbage tail and k =
  // 128, the first 86 bytes grow by 42, which leaves 50 bytes of padding.
  auto block = [&](const Bytes& tail, std::size_t pad) {
    Bytes em = {0x00, 0x01};
    em.insert(em.end(), pad, 0xFF);
    em.push_back(0x00);
    em.insert(em.end(), tail.begin(), tail.end());
    if (em.size() < k) em.insert(em.begin() + 2, k - em.size(), 0xFF);
    return em;
  };
  // Trailing garbage after the DigestInfo, hidden by shortening the padding.
  Bytes garbage = info;
  garbage.insert(garbage.end(), 40, 0xAB);
  EXPECT_EQ(verifyBlock(block(garbage, 8)), 1);
  // Parameters other than NULL.
  Bytes params = crypto_test::Hex("3023300b06052b0e03021a0402abcd0414");
  params.insert(params.end(), digest.begin(), digest.end());
  EXPECT_EQ(verifyBlock(block(params, 8)), 1);
  // Too little padding: 00 01 00 DigestInfo, the rest as leading zeros.
  Bytes shortPad = {0x00, 0x01, 0x00};
  shortPad.insert(shortPad.end(), info.begin(), info.end());
  // The zeros go in front to keep the block at k bytes. With the 35-byte DigestInfo and k = 128
  // there are 90 of them, so the type byte 01 is no longer the second byte.
  shortPad.insert(shortPad.begin(), k - shortPad.size(), 0x00);
  EXPECT_EQ(verifyBlock(shortPad), 1);
  // Block type 2.
  Bytes type2 = good;
  type2[1] = 0x02;
  EXPECT_EQ(verifyBlock(type2), 1);
  // A DigestInfo with a longer length octet form (BER, not DER).
  Bytes ber = crypto_test::Hex("308121300906052b0e03021a05000414");
  ber.insert(ber.end(), digest.begin(), digest.end());
  EXPECT_EQ(verifyBlock(block(ber, 8)), 1);

  // An MD5 signature where SHA-1 is expected.
  Bytes md5;
  ASSERT_EQ(DigestBuffer(kOidMd5, text, sizeof(text), &md5), 0);
  Bytes md5Block;
  ASSERT_EQ(Pkcs1EncodeBlock(md5.data(), md5.size(), kOidMd5, k, md5Block), 0);
  // This block is correctly built but names another digest, so it gets its own result, -2, apart
  // from the 1 of the malformed blocks above.
  EXPECT_EQ(verifyBlock(md5Block), -2);
}

TEST_P(RsaForgeryTest, RawOperationRefusesOversizedInput) {
  KeyPtr key = Private();
  ASSERT_TRUE(key);
  const auto& rsa = static_cast<const RsaPrivateKey&>(*key);
  Bytes input(static_cast<std::size_t>(rsa.size) + 1, 0x01), out;
  EXPECT_EQ(RsaRawExp(input.data(), input.size(), &out, rsa.n, rsa.e), -1);
  EXPECT_EQ(CryptoGetError() & 0xFFFF, kErrBadParameter);
  // An error word keeps its reason in the low 16 bits and its module in the 8 bits above them.
  EXPECT_EQ((CryptoGetError() >> 16) & 0xFF, kModRsa);
  // The modulus itself is no message representative.
  Bytes n(static_cast<std::size_t>(rsa.size));
  // The input has the permitted length here, but its value equals n, and a representative must be
  // less than n.
  BnToBytes(rsa.n, n.size(), n.data());
  EXPECT_EQ(RsaRawExp(n.data(), n.size(), &out, rsa.n, rsa.e), -1);
}

// Digests of up to 20 bytes, or up to the length of the algorithm's own
// longer digest, are signed as given; a longer one is refused.
TEST_P(RsaForgeryTest, SignsDigestsUpToTheirAlgorithmsLength) {
  KeyPtr key = Private(), pub = Public();
  ASSERT_TRUE(key && pub);
  const auto& rsa = static_cast<const RsaPrivateKey&>(*key);
  const auto& rsaPub = static_cast<const RsaPublicKey&>(*pub);
  // One buffer serves every case, so it must hold the longest length asked for, the 65 bytes of
  // the last case.
  const Bytes digest(65, 0x3C);
  // The limit is the larger of 20 and the digest's own length. MD5 therefore takes 20 bytes
  // although its digests have 16, and SHA-256 takes 32 but not 33.
  const struct {
    std::int32_t algorithm;
    std::size_t length;
    bool signs;
  } cases[] = {{kOidSha1, 20, true},   {kOidSha1, 16, true},    {kOidSha1, 21, false},
               {kOidMd5, 20, true},    {kOidMd5, 21, false},    {kOidSha256, 20, true},
               {kOidSha256, 32, true}, {kOidSha256, 33, false}, {kOidSha512, 64, true},
               {kOidSha512, 65, false}};
  for (const auto& c : cases) {
    Bytes signature;
    CryptoClearError();
    const int result = Pkcs1SignDigest(rsa, digest.data(), c.length, c.algorithm, &signature);
    if (!c.signs) {
      EXPECT_EQ(result, -1) << c.algorithm << " " << c.length;
      // The whole word is compared, not just the reason. Shifts bind tighter than |, so each part
      // lands in its own field.
      EXPECT_EQ(CryptoGetError(), kErrBadParameter | kModTool << 16 | 0x25u << 24);
      continue;
    }
    ASSERT_EQ(result, 0) << c.algorithm << " " << c.length;
    ASSERT_EQ(signature.size(), static_cast<std::size_t>(rsa.size));
    // The public operation gives back the block of exactly this digest.
    Bytes block, expected;
    ASSERT_EQ(RsaPublicRaw(signature.data(), signature.size(), &block, rsaPub), 0);
    ASSERT_EQ(Pkcs1EncodeBlock(digest.data(), c.length, c.algorithm, block.size(), expected), 0);
    EXPECT_EQ(ToHex(block), ToHex(expected)) << c.algorithm << " " << c.length;
  }
}

// The size 1024 is needed for the byte-by-byte layout check, which runs only when k is 128.
INSTANTIATE_TEST_SUITE_P(Bits, RsaForgeryTest, ::testing::Values(1024, 2048));

TEST(RsaKeyTest, RefusesShortAndMalformedKeys) {
  // A 256-bit modulus is no signing key.
  Bytes tiny;
  Asn1SetInt(tiny, 0);
  BigNum n;
  Bytes modulus(32, 0x5A);
  BnFromBytes(n, modulus.size(), modulus.data());
  BnEncodeInteger(n, tiny);
  // Version, modulus and these seven integers make up the nine members of a PKCS #1 private key,
  // so the refusal does not come from a missing field.
  for (int i = 0; i < 7; ++i) Asn1SetInt(tiny, 0x10001);
  Asn1WrapSequence(tiny, 0);
  EXPECT_EQ(RsaDecodePrivateKey(tiny.data(), tiny.size()), nullptr);
  EXPECT_EQ(CryptoGetError() & 0xFFFF, kErrBadFormat);
  // Members that end where the key ends, or run past it (found by fuzzing).
  for (const char* hex : {"30023049", "3003020100", "300402010002", "3080020100"}) {
    const Bytes bad = crypto_test::Hex(hex);
    // The heap block is exactly as long as the input, so a memory checker can report a read even
    // one byte past the end.
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[bad.size()]);
    std::copy(bad.begin(), bad.end(), exact.get());
    CryptoClearError();
    EXPECT_EQ(KeyDecodePrivate(exact.get(), bad.size()), nullptr) << hex;
    EXPECT_NE(CryptoGetError(), 0u) << hex;
  }
  const Bytes notSequence = crypto_test::Hex("020100");
  EXPECT_EQ(KeyDecodePrivate(notSequence.data(), notSequence.size()), nullptr);
  EXPECT_EQ(RsaDecodePrivateKey(nullptr, 0), nullptr);
  EXPECT_EQ(KeyNew(kKeyEcPublic), nullptr);
  EXPECT_EQ(CryptoGetError() & 0xFFFF, kErrUnsupportedAlgorithm);
  EXPECT_EQ(KeyDup(nullptr), nullptr);
  EXPECT_EQ(CryptoGetError() & 0xFFFF, kErrNullPointer);
}

// KeyNew makes RSA and cipher keys (also from the cipher object ids);
// DSA, EC and token keys come from their readers, so those kinds are refused.
TEST(KeyNewTest, MakesOnlyRsaAndCipherKeys) {
  // Each pair is the kind asked for and the kind expected; 0 stands for a refusal. A cipher's
  // object id yields the key kind of that cipher.
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {kKeyRsaPublic, kKeyRsaPublic}, {kKeyRsaPrivate, kKeyRsaPrivate}, {kKeyDes, kKeyDes},
      {kOidDesCbc, kKeyDes},          {kOidDesEde3Cbc, kKeyDes3},       {kOidRc2Cbc, kKeyRc2},
      {kKeyDsaPublic, 0},             {kKeyDsaPrivate, 0},              {kKeyEcPrivate, 0},
      {kKeyTokenRsaPublic, 0}};
  for (const auto& [kind, made] : cases) {
    CryptoClearError();
    const KeyPtr key = KeyNew(kind);
    if (made) {
      ASSERT_TRUE(key) << kind;
      EXPECT_EQ(key->kind, made) << kind;
    } else {
      EXPECT_EQ(key, nullptr) << kind;
      EXPECT_EQ(CryptoGetError(), kErrUnsupportedAlgorithm | kModKey << 16 | 0x10u << 24) << kind;
    }
  }
}

TEST(Pkcs1Test, DecodesOnlyStrictBlocks) {
  // The DigestInfo of a SHA-1 digest made of twenty 0x11 bytes; its outer length 0x21 covers 11 +
  // 2 + 20 bytes.
  const std::string info = "3021300906052b0e03021a05000414" + std::string(40, '1');
  const std::string pad(16, 'f');
  // Sixteen hex digits are eight FF bytes, the least padding PKCS #1 v1.5 permits, and fourteen
  // are one byte too few. The other refused blocks have type 2, no zero after the padding, a byte
  // after the DigestInfo, or a digest one byte shorter than its length octet says.
  const std::pair<std::string, bool> cases[] = {
      {"0001" + pad + "00" + info, true},
      {"0002" + pad + "00" + info, false},
      {"0001" + pad + "ff" + info, false},
      {"0001" + pad + "00" + info + "00", false},
      {"0001" + std::string(14, 'f') + "00" + info, false},
      {"0001" + pad + "00" + info.substr(0, info.size() - 2), false}};
  for (const auto& c : cases) {
    const Bytes b = crypto_test::Hex(c.first);
    std::int32_t algorithm = 0;
    Bytes digest;
    EXPECT_EQ(Pkcs1DecodeSignature(b.data(), b.size(), &algorithm, &digest) == 0, c.second)
        << c.first;
    // The outputs are checked only for the accepted block. The algorithm reported is the digest's
    // identifier, not that of a signature scheme.
    if (c.second) {
      EXPECT_EQ(algorithm, kOidSha1);
      EXPECT_EQ(ToHex(digest), std::string(40, '1'));
    }
  }
}

}  // namespace

}  // namespace rsa_openssl_test

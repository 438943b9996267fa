// DES, triple DES and RC2 against `openssl enc` (legacy provider) on random
// data, the FIPS 81 CFB examples, and the block padding check.
#include <gtest/gtest.h>

#include <new>
#include <random>

#include "crypto/cipher/block_padding.h"
#include "crypto/cipher/des.h"
#include "crypto/cipher/rc2.h"
#include "crypto/error/crypto_error.h"
#include "crypto_test_util.h"

namespace block_cipher_test {

namespace {

using namespace DOCDRV;
using crypto_test::Bytes;
using crypto_test::Hex;
using crypto_test::ToHex;

// Compares the DES, triple DES and RC2 code with the openssl command, with published ciphertexts
// and with its own alternative entry points. Each cipher works through a key context that holds
// the round keys and a chaining value. Setting the IV starts a message, and each CBC call moves
// the chaining value on, so a context needs its IV again, or a fresh context, before it can
// decrypt what it has just encrypted. The later tests use that state to compare split calls with
// single ones, and finally check that destroying a context clears it.
struct CipherCase {
  const char* openssl;  // cipher name of `openssl enc`
  // Length in bytes, used both for the random key and for the hex digits given to openssl;
  // rc2-40-cbc has 5 bytes, or 40 bits.
  std::size_t keyLength;
};

class BlockCipherOpenSslTest : public ::testing::TestWithParam<CipherCase> {};

// Picks the key kind from the cipher name: a "rc2" prefix, exactly "des-cbc", or triple DES for
// the rest. Both des-ede-cbc and des-ede3-cbc therefore get the same kind and differ only in key
// length. The checks are EXPECT because gtest's fatal ASSERT macros cannot be used in a function
// that returns a value.
KeyPtr MakeKey(const CipherCase& c, const Bytes& key, const Bytes& iv) {
  const std::string name = c.openssl;
  KeyPtr k = KeyNew(name.rfind("rc2", 0) == 0 ? kKeyRc2 : name == "des-cbc" ? kKeyDes : kKeyDes3);
  EXPECT_TRUE(k);
  EXPECT_EQ(KeySetSecret(*k, key.data(), key.size()), 0);
  EXPECT_EQ(KeySetIV(*k, iv.data()), 0);
  return k;
}

// Works in place, with the same buffer as input and output. The casts rely on kind naming the real
// context type, and every kind other than the two DES ones is taken as RC2, so a new cipher needs
// its own case here.
int CbcEncrypt(CryptoKey& k, Bytes& data) {
  switch (k.kind) {
    case kKeyDes:
      return DesCbcEncrypt(static_cast<DesContext&>(k), data.size(), data.data(), data.data());
    case kKeyDes3:
      return Des3CbcEncrypt(static_cast<Des3Context&>(k), data.size(), data.data(), data.data());
    default:
      return Rc2CbcEncrypt(static_cast<Rc2Context&>(k), data.size(), data.data(), data.data());
  }
}

// Mirrors CbcEncrypt and starts from whatever chaining value the context holds, so the caller must
// pass one still at the message's IV.
int CbcDecrypt(CryptoKey& k, Bytes& data) {
  switch (k.kind) {
    case kKeyDes:
      return DesCbcDecrypt(static_cast<DesContext&>(k), data.size(), data.data(), data.data());
    case kKeyDes3:
      return Des3CbcDecrypt(static_cast<Des3Context&>(k), data.size(), data.data(), data.data());
    default:
      return Rc2CbcDecrypt(static_cast<Rc2Context&>(k), data.size(), data.data(), data.data());
  }
}

TEST_P(BlockCipherOpenSslTest, CbcAgreesOnRandomData) {
  const CipherCase& c = GetParam();
  const std::string dir = crypto_test::TestDir();
  // The seed mixes key length and first letter, which gives every cipher in the list its own
  // repeatable data: des-cbc gets 8 * 131 + 100 = 1148 and rc2-cbc gets 16 * 131 + 114 = 2210.
  std::mt19937 rng(static_cast<unsigned>(c.keyLength * 131 + c.openssl[0]));
  // Each length is a multiple of the 8-byte block, as -nopad requires.
  for (std::size_t length : {8u, 64u, 1000u}) {
    Bytes key(c.keyLength), iv(8), plain(length);
    for (auto* b : {&key, &iv, &plain})
      for (auto& x : *b) x = static_cast<std::uint8_t>(rng());
    crypto_test::WriteFile(dir + "/plain", plain);
    // RC2 and single DES come from the legacy provider. The default provider must be named too,
    // because naming any provider stops OpenSSL 3 from loading it by itself.
    crypto_test::OpenSsl(std::string("enc -") + c.openssl +
                         " -e -nopad -provider legacy -provider default -K " + ToHex(key) +
                         " -iv " + ToHex(iv) + " -in " + dir + "/plain -out " + dir + "/cipher");
    const Bytes expected = crypto_test::ReadFile(dir + "/cipher");
    KeyPtr k = MakeKey(c, key, iv);
    Bytes data = plain;
    ASSERT_EQ(CbcEncrypt(*k, data), 0);
    EXPECT_EQ(ToHex(data), ToHex(expected)) << c.openssl << " " << length;
    // The chaining value continues the message: two halves give the same.
    KeyPtr halves = MakeKey(c, key, iv);
    // Dividing by 16 and multiplying by 8 cuts near the middle on a block boundary: 1000 bytes
    // split into 62 * 8 = 496 and 504. For 8 bytes the first part is empty, and the comparison is
    // skipped.
    Bytes first(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(length / 16 * 8));
    Bytes second(plain.begin() + static_cast<std::ptrdiff_t>(first.size()), plain.end());
    if (!first.empty()) {
      ASSERT_EQ(CbcEncrypt(*halves, first), 0);
      ASSERT_EQ(CbcEncrypt(*halves, second), 0);
      first.insert(first.end(), second.begin(), second.end());
      EXPECT_EQ(ToHex(first), ToHex(expected));
    }
    // A new key is needed because the chaining value in k already stands at the end of the
    // message.
    KeyPtr back = MakeKey(c, key, iv);
    ASSERT_EQ(CbcDecrypt(*back, data), 0);
    EXPECT_EQ(ToHex(data), ToHex(plain));
  }
}

INSTANTIATE_TEST_SUITE_P(Ciphers, BlockCipherOpenSslTest,
                         ::testing::Values(CipherCase{"des-cbc", 8}, CipherCase{"des-ede3-cbc", 24},
                                           CipherCase{"des-ede-cbc", 16}, CipherCase{"rc2-cbc", 16},
                                           CipherCase{"rc2-40-cbc", 5}),
                         [](const ::testing::TestParamInfo<CipherCase>& param) {
                           // Test names may hold only letters, digits and underscores, so
                           // rc2-40-cbc becomes rc2_40_cbc.
                           std::string n = param.param.openssl;
                           for (char& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });

// RC2 ECB over bytes against `openssl enc -rc2-ecb`; the word forms give the
// byte forms' blocks (each word little-endian), with a zero-padded last
// block in ECB.
TEST(Rc2ModesTest, EcbAndWordFormsAgreeWithOpenSsl) {
  const std::string dir = crypto_test::TestDir();
  std::mt19937 rng(2268);
  Bytes key(16), iv(8), plain(48);
  for (auto* b : {&key, &iv, &plain})
    for (auto& x : *b) x = static_cast<std::uint8_t>(rng());
  crypto_test::WriteFile(dir + "/plain", plain);
  crypto_test::OpenSsl("enc -rc2-ecb -e -nopad -provider legacy -provider default -K " + ToHex(key) + " -in " + dir +
                       "/plain -out " + dir + "/ecb");
  const Bytes ecb = crypto_test::ReadFile(dir + "/ecb");
  Rc2Context rc2;
  ASSERT_EQ(Rc2SetKey(rc2, key.size(), key.data()), 0);
  Bytes data = plain;
  ASSERT_EQ(Rc2EcbEncrypt(rc2, data.size(), data.data(), data.data()), 0);
  EXPECT_EQ(ToHex(data), ToHex(ecb));
  ASSERT_EQ(Rc2EcbDecrypt(rc2, data.size(), data.data(), data.data()), 0);
  EXPECT_EQ(ToHex(data), ToHex(plain));
  // The byte form takes whole blocks only: 12 bytes fail, and so does an empty input.
  EXPECT_EQ(Rc2EcbEncrypt(rc2, 12, data.data(), data.data()), -1);
  EXPECT_EQ(Rc2EcbEncrypt(rc2, 0, data.data(), data.data()), -1);

  // The low byte comes first, so the bytes 12 34 become the word 0x3412.
  auto words = [](const Bytes& b) {
    std::vector<std::uint16_t> w(b.size() / 2);
    for (std::size_t i = 0; i < w.size(); ++i) w[i] = static_cast<std::uint16_t>(b[2 * i] | b[2 * i + 1] << 8);
    return w;
  };
  // Inverse of words; the cast to a byte keeps the low half, which is written first.
  auto bytes = [](const std::vector<std::uint16_t>& w) {
    Bytes b;
    for (std::uint16_t x : w) {
      b.push_back(static_cast<std::uint8_t>(x));
      b.push_back(static_cast<std::uint8_t>(x >> 8));
    }
    return b;
  };
  // ECB words: 24 words are the byte form's blocks; 6 words come out as 8,
  // the last block zero-padded, and decrypt to the 6 words and two zeros.
  std::vector<std::uint16_t> w = words(plain);
  ASSERT_EQ(Rc2EcbEncryptWords(rc2, w.size(), w.data(), w.data()), 0);
  EXPECT_EQ(ToHex(bytes(w)), ToHex(ecb));
  // The output has room for 8 words because the count is rounded up to the four-word block: 6
  // words in, 8 words out.
  std::vector<std::uint16_t> six = words(Bytes(plain.begin(), plain.begin() + 12)), padded(8);
  ASSERT_EQ(Rc2EcbEncryptWords(rc2, 6, six.data(), padded.data()), 0);
  std::vector<std::uint16_t> back(8);
  ASSERT_EQ(Rc2EcbDecryptWords(rc2, 8, padded.data(), back.data()), 0);
  six.push_back(0);
  six.push_back(0);
  EXPECT_EQ(back, six);

  // CBC words: openssl's rc2-cbc blocks, in two calls as in one, and back.
  crypto_test::OpenSsl("enc -rc2-cbc -e -nopad -provider legacy -provider default -K " + ToHex(key) + " -iv " +
                       ToHex(iv) + " -in " + dir + "/plain -out " + dir + "/cbc");
  // Only the chaining value changes here; the key set for the ECB part stays in use.
  Rc2SetIV(rc2, iv.data());
  std::vector<std::uint16_t> c = words(plain);
  // Eight words are two blocks and the other sixteen are four, so the second call must pick up the
  // chaining value left by the first.
  ASSERT_EQ(Rc2CbcEncryptWords(rc2, 8, c.data(), c.data()), 0);
  ASSERT_EQ(Rc2CbcEncryptWords(rc2, 16, c.data() + 8, c.data() + 8), 0);
  EXPECT_EQ(ToHex(bytes(c)), ToHex(crypto_test::ReadFile(dir + "/cbc")));
  // After encryption the chaining value is the last cipher block, so the IV has to be set again
  // before decrypting.
  Rc2SetIV(rc2, iv.data());
  ASSERT_EQ(Rc2CbcDecryptWords(rc2, c.size(), c.data(), c.data()), 0);
  EXPECT_EQ(ToHex(bytes(c)), ToHex(plain));
  // Unlike the ECB word form, CBC does not fill up a partial block: 6 words are refused.
  EXPECT_EQ(Rc2CbcEncryptWords(rc2, 6, c.data(), c.data()), -1);
}

TEST(DesTest, CfbReproducesFips81Examples) {
  DesContext des;
  const Bytes key = Hex("0123456789abcdef"), iv = Hex("1234567890abcdef");
  ASSERT_EQ(DesSetKey(des, key.size(), key.data()), 0);
  // The IV is set once for the whole test. Encryption, decryption and the later s = 8 run all
  // start from it, so a CFB call must not carry its register over into the next one.
  DesSetIV(des, iv.data());
  const std::string text = "Now is the time for all ";
  const Bytes plain(text.begin(), text.end());
  const struct {
    // Segment size in bits, from 1 to the block's 64.
    int s;
    const char* cipher;
  } cases[] = {{64, "f3096249c7f46e51a69e839b1a92f78403467133898ea622"},
               {8, "f31fda07011462ee187f43d80a7cd9b5b0d290da6e5b9a87"}};
  for (const auto& c : cases) {
    std::vector<DesBlock> in, out(3);
    // The text is 24 characters long, which makes three 8-byte values.
    for (std::size_t i = 0; i < plain.size(); i += 8) in.push_back(DesPack(plain.data() + i));
    ASSERT_EQ(DesCfbEncrypt(des, c.s, in.size(), in.data(), out.data()), 0);
    Bytes bytes(24);
    for (std::size_t i = 0; i < 3; ++i) DesUnpack(out[i], bytes.data() + 8 * i);
    // Only the 64-bit ciphertext is compared inside the loop; the 8-bit one is compared after it.
    // The round trip below covers both.
    if (c.s == 64) {
      EXPECT_EQ(ToHex(bytes), c.cipher);
    }
    std::vector<DesBlock> back(3);
    ASSERT_EQ(DesCfbDecrypt(des, c.s, 3, out.data(), back.data()), 0);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(back[i].high, in[i].high);
      EXPECT_EQ(back[i].low, in[i].low);
    }
  }
  // With s = 8 a value carries eight one-byte segments and the register runs
  // on across values: the byte stream of FIPS 81's 8-bit CFB.
  std::vector<DesBlock> packed;
  for (std::size_t i = 0; i < plain.size(); i += 8) packed.push_back(DesPack(plain.data() + i));
  std::vector<DesBlock> cfb8(packed.size());
  ASSERT_EQ(DesCfbEncrypt(des, 8, packed.size(), packed.data(), cfb8.data()), 0);
  Bytes bytes(24);
  for (std::size_t i = 0; i < 3; ++i) DesUnpack(cfb8[i], bytes.data() + 8 * i);
  EXPECT_EQ(ToHex(bytes), "f31fda07011462ee187f43d80a7cd9b5b0d290da6e5b9a87");
  // s = 5: twelve segments per value, the low four bits stay 0.
  std::vector<DesBlock> five(packed.size());
  ASSERT_EQ(DesCfbEncrypt(des, 5, packed.size(), packed.data(), five.data()), 0);
  // Twelve segments of 5 bits fill 60 of the 64 bits, which leaves the low four unused.
  for (const DesBlock& b : five) EXPECT_EQ(b.low & 0xF, 0u);
  EXPECT_EQ(DesCfbEncrypt(des, 65, 1, packed.data(), five.data()), -1);
}

// A DES key shorter than 8 bytes is padded with zero bytes and a longer one
// cut to 8, the bytes used kept in keyLength; triple DES takes 8 to 24 bytes,
// each part padded the same way and K3 = K1 without bytes past 16.
TEST(DesTest, KeysArePaddedOrCut) {
  DesContext des;
  Des3Context des3;
  const Bytes key = Hex("0123456789abcdeffedcba987654321089abcdef01234567ff");
  const DesBlock block{0x01234567, 0x89abcdef};
  // Encrypts one fixed block under a fresh context, so that two keys can be compared through their
  // output instead of their round keys. It also passes back the recorded key length.
  auto desOf = [&](const Bytes& k, std::int32_t* used) {
    DesContext c;
    EXPECT_EQ(DesSetKey(c, k.size(), k.data()), 0) << ToHex(k);
    *used = c.keyLength;
    return DesEncryptBlock(block, c.schedule);
  };
  const struct {
    // The key as given, the full 8-byte key that it must act like, and the number of given bytes
    // that are used.
    const char* given;
    const char* same;
    std::int32_t used;
  } desCases[] = {{"012345", "0123450000000000", 3},
                  {"0123456789abcdeffedcba98", "0123456789abcdef", 8},
                  {"", "0000000000000000", 0}};
  for (const auto& c : desCases) {
    // Different starting values keep an unwritten length from passing as a real one.
    std::int32_t used = -1, full = -1;
    const DesBlock a = desOf(Hex(c.given), &used), b = desOf(Hex(c.same), &full);
    EXPECT_EQ(a.high, b.high) << c.given;
    EXPECT_EQ(a.low, b.low) << c.given;
    EXPECT_EQ(used, c.used) << c.given;
  }
  EXPECT_EQ(DesSetKey(des, 8, nullptr), -1);
  // The lengths 7 and 25 lie just outside the accepted range of 8 to 24.
  for (std::size_t n : {0u, 7u, 25u}) {
    // Clearing first makes sure that the code read below comes from this pass and not from the one
    // before.
    CryptoClearError();
    EXPECT_EQ(Des3SetKey(des3, n, key.data()), -1) << n;
    EXPECT_EQ(CryptoGetError(), kErrBadParameter | kModDes << 16 | 0x34u << 24) << n;
  }
  // 8 bytes: K2 all zero and K3 = K1; 12 bytes: K2 padded; 20 bytes: K3 padded.
  const struct {
    // Each row pairs a prefix length of key with the 24 bytes it stands for. With 20 bytes K3 has
    // only 89abcdef and is filled up with four zero bytes.
    std::size_t length;
    const char* full;
  } des3Cases[] = {{8, "0123456789abcdef00000000000000000123456789abcdef"},
                   {12, "0123456789abcdeffedcba98000000000123456789abcdef"},
                   {20, "0123456789abcdeffedcba987654321089abcdef00000000"}};
  for (const auto& c : des3Cases) {
    Des3Context part, whole;
    ASSERT_EQ(Des3SetKey(part, c.length, key.data()), 0) << c.length;
    const Bytes k24 = Hex(c.full);
    ASSERT_EQ(Des3SetKey(whole, 24, k24.data()), 0);
    const DesBlock a = Des3EncryptBlock(block, part), b = Des3EncryptBlock(block, whole);
    EXPECT_EQ(a.high, b.high) << c.length;
    EXPECT_EQ(a.low, b.low) << c.length;
  }
  // Sixteen bytes: K3 = K1, which is two-key triple DES.
  ASSERT_EQ(Des3SetKey(des3, 16, key.data()), 0);
  Des3Context full;
  // Spells out K1, K2, K1 as a 24-byte key to compare with the 16-byte form.
  Bytes k24(key.begin(), key.begin() + 16);
  k24.insert(k24.end(), key.begin(), key.begin() + 8);
  ASSERT_EQ(Des3SetKey(full, 24, k24.data()), 0);
  const DesBlock a = Des3EncryptBlock(block, des3), b = Des3EncryptBlock(block, full);
  EXPECT_EQ(a.high, b.high);
  EXPECT_EQ(a.low, b.low);
  // The copy must encrypt like the original, which shows that the round keys were duplicated as
  // well.
  KeyPtr dup = KeyDup(&des3);
  ASSERT_TRUE(dup);
  const DesBlock c = Des3EncryptBlock(block, static_cast<Des3Context&>(*dup));
  EXPECT_EQ(c.low, a.low);
}

// The block-value forms of DES ECB and CBC give what the byte forms give,
// through the block packing, and carry the chaining value on alike.
TEST(DesTest, BlockValueFormsMatchByteForms) {
  const Bytes key = Hex("133457799bbcdff1"), iv = Hex("fedcba9876543210");
  Bytes plain(24);
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(7 * i + 1);
  // Two contexts with the same key keep the chaining values of the byte calls and the block calls
  // apart.
  DesContext bytesKey, valuesKey;
  ASSERT_EQ(DesSetKey(bytesKey, 8, key.data()), 0);
  ASSERT_EQ(DesSetKey(valuesKey, 8, key.data()), 0);
  DesBlock values[3], out[3];
  // Packing counts bytes, 24 here, while unpacking counts blocks, 3 here; mixing them up would run
  // past the arrays.
  DesPackBlocks(plain.size(), plain.data(), values);
  Bytes back(24);
  DesUnpackBlocks(3, values, back.data());
  EXPECT_EQ(ToHex(back), ToHex(plain));

  Bytes expected(24), got(24);
  ASSERT_EQ(DesEcbEncrypt(bytesKey, 24, plain.data(), expected.data()), 0);
  DesEcbEncryptBlocks(valuesKey, 3, values, out);
  DesUnpackBlocks(3, out, got.data());
  EXPECT_EQ(ToHex(got), ToHex(expected));
  // Input and output are the same array, so this also covers decryption in place.
  DesEcbDecryptBlocks(valuesKey, 3, out, out);
  DesUnpackBlocks(3, out, got.data());
  EXPECT_EQ(ToHex(got), ToHex(plain));

  DesSetIV(bytesKey, iv.data());
  DesSetIV(valuesKey, iv.data());
  ASSERT_EQ(DesCbcEncrypt(bytesKey, 24, plain.data(), expected.data()), 0);
  DesCbcEncryptBlocks(valuesKey, 1, values, out);  // two calls continue one message
  DesCbcEncryptBlocks(valuesKey, 2, values + 1, out + 1);
  DesUnpackBlocks(3, out, got.data());
  EXPECT_EQ(ToHex(got), ToHex(expected));
  // Equal chaining values mean that a message could go on with either form.
  EXPECT_EQ(valuesKey.chain.low, bytesKey.chain.low);
  EXPECT_EQ(valuesKey.chain.high, bytesKey.chain.high);
  // DesSetIV also keeps the IV in initialChain, and copying it back rewinds the context. Without
  // this the first block would be combined with the last cipher block instead of the IV.
  valuesKey.chain = valuesKey.initialChain;
  DesCbcDecryptBlocks(valuesKey, 3, out, out);
  DesUnpackBlocks(3, out, got.data());
  EXPECT_EQ(ToHex(got), ToHex(plain));
}

// Triple DES from the round keys of three DES keys equals triple DES from
// their key bytes; without a third key K3 is K1; K1 and K2 are required.
TEST(DesTest, TripleDesFromDesSchedules) {
  const Bytes key = Hex("0123456789abcdeffedcba987654321089abcdef01234567");
  DesContext k1, k2, k3;
  ASSERT_EQ(DesSetKey(k1, 8, key.data()), 0);
  ASSERT_EQ(DesSetKey(k2, 8, key.data() + 8), 0);
  ASSERT_EQ(DesSetKey(k3, 8, key.data() + 16), 0);
  const DesBlock block{0x01234567, 0x89abcdef};
  for (std::size_t length : {24u, 16u}) {
    Des3Context fromBytes;
    ASSERT_EQ(Des3SetKey(fromBytes, length, key.data()), 0);
    auto fromDes = Des3ContextFromDes(&k1, &k2, length == 24 ? &k3 : nullptr);
    ASSERT_TRUE(fromDes);
    const DesBlock a = Des3EncryptBlock(block, fromBytes), b = Des3EncryptBlock(block, *fromDes);
    EXPECT_EQ(a.low, b.low) << length;
    EXPECT_EQ(a.high, b.high) << length;
  }
  // This context gets a valid key first, so that the rejected calls below can be shown to leave it
  // as it was.
  Des3Context untouched;
  ASSERT_EQ(Des3SetKey(untouched, 24, key.data()), 0);
  const DesBlock before = Des3EncryptBlock(block, untouched);
  // The casts give both pairs the same type; a bare nullptr would make std::make_pair deduce a
  // different one, and the list would not compile.
  for (const auto& pair : {std::make_pair(&k1, static_cast<DesContext*>(nullptr)),
                           std::make_pair(static_cast<DesContext*>(nullptr), &k2)}) {
    CryptoClearError();
    EXPECT_EQ(Des3SetSchedules(untouched, pair.first, pair.second, &k3), -1);
    EXPECT_EQ(CryptoGetError(), kErrNullPointer | kModDes << 16 | 0x33u << 24);
    EXPECT_FALSE(Des3ContextFromDes(pair.first, pair.second, &k3));
  }
  EXPECT_EQ(Des3EncryptBlock(block, untouched).low, before.low);
}

// Freeing a cipher key leaves no field of it in the released memory: round
// keys, key length and both chaining values are all zero afterwards. Only
// the leading type information (vtable pointer and kind) may stay.
template <typename Context>
Bytes BytesLeftAfterFree(void (*fill)(Context&)) {
  // The object is built in a local buffer, so its bytes can still be read after the destructor has
  // run. The alignment must suit Context for the placement new to be valid.
  alignas(Context) unsigned char storage[sizeof(Context)] = {};
  Context* context = new (storage) Context;
  fill(*context);
  // Measured while the object is alive. The bytes before size are left out of the result, so the
  // comparison starts at that field.
  const std::size_t from = reinterpret_cast<unsigned char*>(&context->size) - storage;
  context->~Context();
  return Bytes(storage + from, storage + sizeof(Context));
}

TEST(CipherKeyTest, FreeWipesTheWholeRecord) {
  // The lambdas below must convert to plain function pointers and so cannot capture anything;
  // static variables are usable without a capture.
  static const Bytes key = Hex("0123456789abcdeffedcba98765432100123456789abcdef");
  static const Bytes iv = Hex("1234567890abcdef");
  const Bytes des = BytesLeftAfterFree<DesContext>([](DesContext& c) {
    // Gives the first field of the inspected range a nonzero value, so that the wipe has something
    // to clear there.
    c.size = 8;
    ASSERT_EQ(DesSetKey(c, 8, key.data()), 0);
    DesSetIV(c, iv.data());
  });
  const Bytes des3 = BytesLeftAfterFree<Des3Context>([](Des3Context& c) {
    c.size = 24;
    ASSERT_EQ(Des3SetKey(c, 24, key.data()), 0);
    Des3SetIV(c, iv.data());
  });
  const Bytes rc2 = BytesLeftAfterFree<Rc2Context>([](Rc2Context& c) {
    c.size = 16;
    ASSERT_EQ(Rc2SetKey(c, 16, key.data()), 0);
    Rc2SetIV(c, iv.data());
  });
  // Two hex digits stand for each byte, hence twice the size in zeros.
  for (const Bytes* left : {&des, &des3, &rc2})
    EXPECT_EQ(ToHex(*left), std::string(2 * left->size(), '0'));
}

TEST(BlockPaddingTest, PadsAndChecks) {
  Bytes sixteen(16, 0x41), thirteen(13, 0x41);
  // Padding is added even to a length that already fits: 16 bytes gain a whole block of 08, while
  // 13 bytes gain three of 03.
  EXPECT_EQ(PadBlock(8, sixteen), 24u);
  EXPECT_EQ(ToHex(Bytes(sixteen.begin() + 16, sixteen.end())), "0808080808080808");
  EXPECT_EQ(PadBlock(8, thirteen), 16u);
  EXPECT_EQ(ToHex(Bytes(thirteen.begin() + 13, thirteen.end())), "030303");

  // The last byte gives the pad length n, and the last n bytes must all equal n. 030303 leaves 5
  // bytes; 410203 fails because the two bytes before the 03 differ from it. Zero, a value above
  // the block size and an input of 7 bytes fail too, while a whole block of 08 leaves nothing.
  const struct {
    const char* hex;
    int result;
    std::size_t unpadded;
  } cases[] = {{"4141414141030303", 0, 5},  {"4141414141410203", -1, 0},
               {"4141414141414100", -1, 0}, {"4141414141414109", -1, 0},
               {"0808080808080808", 0, 0},  {"41414141414141", -1, 0}};
  for (const auto& c : cases) {
    Bytes b = Hex(c.hex);
    // No row expects 99, so an unpadded length of 0 must really have been written.
    std::size_t unpadded = 99;
    EXPECT_EQ(UnpadBlock(8, b.data(), b.size(), &unpadded), c.result) << c.hex;
    if (c.result == 0) {
      EXPECT_EQ(unpadded, c.unpadded);
      // Removing the padding also overwrites it with zeros in the caller's buffer.
      for (std::size_t i = unpadded; i < b.size(); ++i) EXPECT_EQ(b[i], 0);
    }
  }
}

}  // namespace

}  // namespace block_cipher_test

// Password-based encryption: HMAC, PBKDF1/PBKDF2 and the PKCS #12
// derivation against published vectors and openssl, encryptedData and
// PKCS #8 encrypted keys both ways with openssl, and context failures.
#include <gtest/gtest.h>

#include <cstring>

#include "crypto/asn1/oid_table.h"
#include "crypto/cipher/des.h"
#include "crypto/drv_md5.h"
#include "crypto/error/crypto_error.h"
#include "crypto/pbe/encrypted_data.h"
#include "crypto/pbe/hmac.h"
#include "crypto/pbe/pbe_context.h"
#include "crypto_test_util.h"

namespace pbe_test {

namespace {

using namespace DOCDRV;
using crypto_test::Hex;
using crypto_test::OpenSsl;
using crypto_test::ReadFile;
using crypto_test::TestDir;
using crypto_test::ToHex;
using crypto_test::WriteFile;

// Builds up password-based encryption in steps: HMAC and the key derivations first, then the
// context that holds password, salt, iterations and algorithm, then whole encrypted structures and
// the triple-DES block functions beneath them. A context is made from a password and filled either
// by the test or by the reader from the encoded parameters, and the derivation calls take their
// inputs from it and leave results such as the IV in it. Most decryptions therefore start with a
// fresh context. Expected values come from standards, from openssl or from undoing the operation.
const std::uint8_t* U8(const char* s) { return reinterpret_cast<const std::uint8_t*>(s); }

// Keeps only the hex digits and lowers their case, so that output such as "EA:6C" becomes "ea6c"
// and compares with ToHex. The command output must hold nothing but the bytes, since letters a to
// f in other text would be kept too.
std::string OpenSslHex(const std::string& text) {
  std::string out;
  for (char c : text)
    if (std::isxdigit(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(c));
  return out;
}

TEST(HmacTest, PublishedVectors) {
  struct Case {
    std::int32_t digest;
    std::string key, data, mac;
  } cases[] = {
      // RFC 2202 cases 1 and 2 (SHA-1) and 1 and 6 (MD5), RFC 4231 cases 1 and 6
      // (a key longer than a block).
      {kOidSha1, std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {kOidSha1, "Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {kOidMd5, std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
      {kOidMd5, std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
      {kOidSha256, std::string(20, '\x0b'), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {kOidSha256, std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {kOidSha512, "Jefe", "what do ya want for nothing?",
       "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6"
       "fdcaeab1a34d4a6b4b636e070a38bce737"},
  };
  for (const Case& c : cases) {
    std::uint8_t out[64];
    ASSERT_EQ(HmacDigest(c.digest, U8(c.key.data()), c.key.size(), U8(c.data.data()),
                         c.data.size(), out),
              0);
    // The expected text has two digits per byte, so its length also gives the digest size: 40
    // digits for SHA-1 compare 20 bytes.
    EXPECT_EQ(ToHex(out, c.mac.size() / 2), c.mac) << c.data;
  }
}

TEST(PbeKdfTest, Pbkdf2MatchesPublishedVectorsAndOpenSsl) {
  SecretBytes out;
  // RFC 6070 case 2.
  ASSERT_EQ(Pbkdf2(kOidSha1, U8("password"), 8, U8("salt"), 4, 2, 20, &out), 0);
  EXPECT_EQ(ToHex(out), "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957");
  // Two output blocks with SHA-256, checked by openssl.
  ASSERT_EQ(Pbkdf2(kOidSha256, U8("pw"), 2, Hex("0102030405060708").data(), 8, 3, 40, &out), 0);
  // Forty bytes take all 32 of the first SHA-256 block and 8 of the second, so the block counter
  // and the final cut are both tested.
  EXPECT_EQ(ToHex(out), OpenSslHex(OpenSsl("kdf -keylen 40 -kdfopt digest:SHA256 -kdfopt pass:pw "
                                           "-kdfopt hexsalt:0102030405060708 -kdfopt iter:3 PBKDF2")));
}

// The id is the diversifier of PKCS #12: 1 for a cipher key, 2 for an IV and 3 for a MAC key. The
// lengths make the derivation run past one hash; 70 bytes with SHA-1 need four blocks of 20, of
// which the last gives 10.
TEST(PbeKdfTest, Pkcs12DerivationMatchesOpenSsl) {
  // The password in its PKCS #12 form: "secret" as UCS-2 and 00 00.
  PbeContextPtr context = PbeContextFromPassword("secret");
  EXPECT_EQ(ToHex(context->password), "007300650063007200650074" "0000");
  struct Case {
    int id;
    std::uint32_t length, iterations;
    std::int32_t digest;
    std::string salt;
  } cases[] = {{1, 24, 2048, kOidSha1, "0102030405060708"}, {2, 8, 2048, kOidSha1, "0102030405060708"},
               {3, 20, 1, kOidSha1, "0102030405060708"},    {3, 32, 2048, kOidSha256, "0102030405060708"},
               {1, 70, 5, kOidSha1, "0102030405060708"},
               // An empty salt adds nothing to the hashed input.
               {3, 45, 1, kOidSha1, ""}};
  for (const Case& c : cases) {
    // The context is reused for all the cases, so each round sets every input that the derivation
    // takes besides the password.
    context->salt = Hex(c.salt);
    context->derivedLength = c.length;
    context->iterations = c.iterations;
    context->hashId = c.digest;
    SecretBytes key;
    ASSERT_EQ(P12DeriveKey(*context, c.id, &key), 0) << CryptoErrorMessage();
    // The password goes to openssl as hex, already in its two-byte form with the terminator,
    // because PKCS12KDF takes the bytes as they are.
    const std::string expected = OpenSslHex(OpenSsl(
        "kdf -keylen " + std::to_string(c.length) + " -kdfopt digest:" +
        (c.digest == kOidSha1 ? "SHA1" : "SHA256") + " -kdfopt hexpass:" + ToHex(context->password) +
        " -kdfopt hexsalt:" + c.salt + " -kdfopt iter:" + std::to_string(c.iterations) +
        " -kdfopt id:" + std::to_string(c.id) + " PKCS12KDF"));
    EXPECT_EQ(ToHex(key), expected) << c.id << " " << c.length;
  }
}

TEST(PbeKdfTest, Pbkdf1HashesPasswordAndSaltThenItsOwnOutput) {
  const Bytes salt = Hex("a1a2a3a4a5a6a7a8");
  // PBKDF1 hashes the plain password bytes followed by the salt, not the two-byte form that PKCS
  // #12 uses.
  Bytes input = {'a'};
  input.insert(input.end(), salt.begin(), salt.end());
  std::uint8_t once[16], thrice[16];
  CMD5 md5;
  md5.Update(input.data(), input.size());
  md5.Final(once);
  std::memcpy(thrice, once, 16);
  // The first hash is already done, so two more rounds make three iterations.
  for (int i = 0; i < 2; ++i) {
    md5.Init();
    md5.Update(thrice, 16);
    md5.Final(thrice);
  }
  // An iteration count of 0 gives the same result as 1: a single hash.
  for (std::uint32_t count : {0u, 1u, 3u}) {
    PbeContextPtr context = PbeContextFromPassword("a");
    context->salt = salt;
    context->iterations = count;
    context->hashId = kOidMd5;
    SecretBytes out;
    ASSERT_EQ(PbeDeriveKeyIv(*context, &out), 0);
    EXPECT_EQ(ToHex(out), ToHex(count == 3 ? thrice : once, 16)) << count;
    // The 16 bytes of output split in half, the key in front and the IV in the last eight.
    EXPECT_EQ(ToHex(context->iv), ToHex(out.data() + 8, 8));
  }
}

// The PKCS #5 schemes with MD2 derive key and IV by PBKDF1 with MD2 and
// encrypt and decrypt like the MD5 and SHA-1 ones.
TEST(PbeKdfTest, Md2SchemesDeriveWithMd2AndRoundTrip) {
  PbeContextPtr context = PbeContextFromPassword("pw");
  context->salt = Hex("0102030405060708");
  context->iterations = 2;
  context->hashId = kOidMd2;
  SecretBytes out;
  ASSERT_EQ(PbeDeriveKeyIv(*context, &out), 0) << CryptoErrorMessage();
  // MD2(MD2("pw" || salt)): key the first eight bytes, IV the last eight.
  EXPECT_EQ(ToHex(out), "bfed1c848b924c8b4a860142bccae708");
  EXPECT_EQ(ToHex(context->iv), "4a860142bccae708");
  // Nineteen bytes do not fill the 8-byte blocks, so the round trip also depends on padding to 24
  // and removing it again.
  const Bytes data = Hex("000102030405060708090a0b0c0d0e0f101112");
  for (std::int32_t algorithm : {kOidPbeMd2Des, kOidPbeMd2Rc2}) {
    SCOPED_TRACE(algorithm);
    Bytes der;
    ASSERT_EQ(P7EncryptContent(data.data(), data.size(), algorithm, "s3cret", der), 0) << CryptoErrorMessage();
    PbeContextPtr reader = PbeContextFromPassword("s3cret");
    SecretBytes plain;
    ASSERT_EQ(P7DecryptContent(*reader, der.data(), der.data() + der.size(), &plain), 0) << CryptoErrorMessage();
    EXPECT_EQ(ToHex(plain), ToHex(data));
    // The reader was given only a password, so the algorithm it now holds was taken from the
    // encoded data.
    EXPECT_EQ(reader->algorithm, algorithm);
  }
}

// The PKCS #12 schemes derive their IV as 8 bytes with diversifier 2, and
// the context's derived length then says so.
TEST(PbeContextTest, Pkcs12IvSetUpLeavesTheIvLength) {
  for (std::int32_t algorithm : {kOidPbeSha1Des3Key3, kOidPbeSha1Des3Key2, kOidPbeSha1Rc2_128, kOidPbeSha1Rc2_40}) {
    SCOPED_TRACE(algorithm);
    PbeContextPtr context = PbeContextFromPassword("secret");
    context->salt = Hex("0102030405060708");
    context->iterations = 2048;
    context->algorithm = algorithm;
    // The order matters: selecting the algorithm prepares the context for the key, and the IV
    // set-up comes last because it leaves its own length in the field that the key derivation also
    // uses.
    ASSERT_EQ(PbeSelectAlgorithm(*context, 0), 0);
    ASSERT_TRUE(PbeNewCipherKey(*context));
    ASSERT_EQ(PbeSetupIv(*context), 0);
    EXPECT_EQ(context->derivedLength, 8u);
    SecretBytes iv;
    // This call takes its length from the context, so it yields 8 bytes only because the IV set-up
    // left 8 there. Diversifier 2 must then reproduce the IV.
    ASSERT_EQ(P12DeriveKey(*context, 2, &iv), 0);
    EXPECT_EQ(ToHex(context->iv), ToHex(iv));
  }
}

TEST(PbeContextTest, AlgorithmsNotOfferedFail) {
  PbeContextPtr context = PbeContextFromPassword("pw");
  // Iterations and salt are filled in, so that the failures below come from the algorithm and not
  // from an incomplete context.
  context->iterations = 1;
  ASSERT_EQ(PbeMakeSalt(*context), 0);
  Bytes data(8, 1);
  for (std::int32_t algorithm : {kOidPbeSha1Rc4_128, kOidPbeSha1Rc4_40}) {
    context->algorithm = algorithm;
    EXPECT_EQ(PbeNewCipherKey(*context), nullptr);
    EXPECT_EQ(PbeEncrypt(*context, data), -1);
    EXPECT_STREQ(CryptoLocationName(CryptoGetError() >> 16), "PKCS:PBE(3)");
  }
}

// The input is the UTF-8 form of U+00E9, "t" and U+20AC. Decoded, it gives the units 00e9, 0074
// and 20ac; taken byte by byte, its six bytes give six units. Both forms end in 0000.
TEST(PbeContextTest, UnicodePasswordBecomesUcs2) {
  PbeContextPtr context = PbeContextFromPassword("\xc3\xa9t\xe2\x82\xac");
  EXPECT_EQ(ToHex(context->password), "00d9b7a1e1ed6868");
  // The other form takes each byte as a unit, and the two swap.
  EXPECT_EQ(ToHex(context->passwordByteUnits), "0012e0659d2e8efdba0dec3e8509");
  ASSERT_TRUE(PbeSwapPasswordForms(*context));
  EXPECT_EQ(ToHex(context->password), "0012e0659d2e8efdba0dec3e8509");
  // ASCII, the empty password and bytes that are not UTF-8 have one form.
  for (const char* one : {"ab", static_cast<const char*>(nullptr), "\xe9t"}) {
    PbeContextPtr single = PbeContextFromPassword(one);
    // With no second form there is nothing to swap, and the call says so by returning false.
    EXPECT_FALSE(PbeSwapPasswordForms(*single));
    EXPECT_TRUE(single->passwordByteUnits.empty());
  }
  EXPECT_EQ(ToHex(PbeContextFromPassword("ab")->password), "006100620000");
  // The byte e9 announces a longer UTF-8 sequence, but "t" cannot continue one, so each byte
  // becomes a unit of its own.
  EXPECT_EQ(ToHex(PbeContextFromPassword("\xe9t")->password), "00e900740000");
  // A null password still has the two terminator bytes.
  EXPECT_EQ(ToHex(PbeContextFromPassword(nullptr)->password), "0000");
}

class EncryptedDataTest : public ::testing::TestWithParam<std::int32_t> {};

// Decryption gets no algorithm or salt from the test and must find them in the encoded data. One
// body therefore serves the PKCS #5, PKCS #12 and PBES2 schemes alike.
TEST_P(EncryptedDataTest, RoundTripsAndRefusesWrongPassword) {
  const Bytes data = Hex("000102030405060708090a0b0c0d0e0f101112");
  Bytes der;
  ASSERT_EQ(P7EncryptContent(data.data(), data.size(), GetParam(), "s3cret", der), 0);
  PbeContextPtr context = PbeContextFromPassword("s3cret");
  SecretBytes plain;
  ASSERT_EQ(P7DecryptContent(*context, der.data(), der.data() + der.size(), &plain), 0);
  EXPECT_EQ(ToHex(plain), ToHex(data));
  // A wrong password fails (bad padding), or gives other bytes in the rare
  // case that the padding happens to look right.
  PbeContextPtr wrong = PbeContextFromPassword("S3cret");
  SecretBytes other;
  if (P7DecryptContent(*wrong, der.data(), der.data() + der.size(), &other) == 0)
    EXPECT_NE(ToHex(other), ToHex(data));
  else
    EXPECT_STREQ(CryptoReasonText(CryptoGetError()), "bad padding");
  // Every truncation fails cleanly.
  for (std::size_t n = 0; n < der.size(); n += 7) {
    // Decryption writes what it reads into the context, so each cut gets a new one and cannot
    // profit from values left by an earlier attempt. The lengths are 0, 7, 14 and so on, below the
    // full size.
    PbeContextPtr c = PbeContextFromPassword("s3cret");
    EXPECT_NE(P7DecryptContent(*c, der.data(), der.data() + n, &other), 0) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Algorithms, EncryptedDataTest,
                         ::testing::Values(kOidPbeMd5Des, kOidPbeMd5Rc2, kOidPbeSha1Des,
                                           kOidPbeSha1Rc2, kOidPbeSha1Des3Key3,
                                           kOidPbeSha1Des3Key2, kOidPbeSha1Rc2_128,
                                           kOidPbeSha1Rc2_40, kOidPbes2));

// Bad padding after decryption names the cipher in its location: DES,
// triple DES, RC2. The last block decrypts to data ending in 00.
TEST(PbeCipherTest, BadPaddingLocationNamesTheCipher) {
  const std::pair<std::int32_t, const char*> cases[] = {{kOidPbeSha1Des, "PKCS:PBECRY(4)"},
                                                        {kOidPbeSha1Des3Key3, "PKCS:PBECRY(2)"},
                                                        {kOidPbeSha1Rc2_40, "PKCS:PBECRY(0)"}};
  for (const auto& [algorithm, location] : cases) {
    PbeContextPtr context = PbeContextFromPassword("pw");
    context->algorithm = algorithm;
    context->iterations = 3;
    context->salt = Hex("0102030405060708");
    // Sixteen bytes are two full blocks, so encryption adds a whole block of padding and returns
    // 24. Passing only the first 16 to the reader makes the data byte 00 stand where the padding
    // length belongs, and 0 is not a valid length.
    Bytes data = Hex("41424344454647004142434445464700");
    ASSERT_EQ(PbeEncrypt(*context, data), 0) << algorithm;
    ASSERT_EQ(data.size(), 24u);
    PbeContextPtr reader = PbeContextFromPassword("pw");
    // The reader needs the same algorithm, iterations and salt as the writer. Otherwise the key
    // would differ and the last byte would no longer be the known 00.
    reader->algorithm = algorithm;
    reader->iterations = 3;
    reader->salt = context->salt;
    SecretBytes plain;
    CryptoClearError();
    EXPECT_EQ(PbeDecrypt(*reader, data.data(), 16, &plain), -1) << algorithm;
    EXPECT_STREQ(CryptoReasonText(CryptoGetError()), "bad padding");
    EXPECT_STREQ(CryptoLocationName(CryptoGetError() >> 16), location) << algorithm;
  }
}

// encryptedData of the PKCS #5 and PKCS #12 schemes records 1000
// iterations, as openssl reads them.
TEST(EncryptedDataTest, LegacySchemesWriteAThousandIterations) {
  const std::string dir = crypto_test::TestDir();
  for (std::int32_t algorithm : {kOidPbeSha1Des3Key3, kOidPbeSha1Des}) {
    const Bytes data = Hex("0102030405");
    Bytes der;
    ASSERT_EQ(P7EncryptContent(data.data(), data.size(), algorithm, "pw", der), 0);
    crypto_test::WriteFile(dir + "/ed.der", der);
    const std::string text = crypto_test::OpenSsl("asn1parse -inform DER -in " + dir + "/ed.der");
    // The value 03E8 is 1000 in hex, as asn1parse prints an INTEGER.
    EXPECT_NE(text.find("INTEGER           :03E8"), std::string::npos) << text;
  }
}

// A data ContentInfo of three octets in both forms, read back by the reader.
TEST(EncryptedDataTest, DataContentInDefiniteAndIndefiniteForm) {
  const Bytes content = Hex("616263");
  Bytes definite, indefinite;
  P7EncodeDataContent(content.data(), content.size(), definite);
  P7EncodeDataContentIndefinite(content.data(), content.size(), indefinite);
  // The outer length 12 is 18 bytes: 11 for the object identifier and 7 for the [0] element, which
  // holds 04 03 and the three octets.
  EXPECT_EQ(ToHex(definite), "301206092a864886f70d010701a0050403616263");
  // The length byte 80 leaves the end open, so two pairs of zero octets follow the content, the
  // first closing [0] and the second the SEQUENCE.
  EXPECT_EQ(ToHex(indefinite), "308006092a864886f70d010701a0800403616263" "00000000");
  for (const Bytes* form : {&definite, &indefinite}) {
    Bytes back;
    ASSERT_EQ(P7ReadDataContent(form->data(), form->data() + form->size(), &back), 0);
    EXPECT_EQ(ToHex(back), "616263");
  }
}

TEST(EncryptedDataTest, VersionOtherThanZeroIsRefused) {
  const Bytes data = Hex("0102");
  Bytes der;
  ASSERT_EQ(P7EncryptContent(data.data(), data.size(), kOidPbeSha1Des3Key3, "pw", der), 0);
  // ContentInfo header, OID, [0] header, SEQUENCE header, then INTEGER 0.
  const std::size_t version = ToHex(der).find("020100") / 2;
  // If the pattern were missing, npos / 2 would be far above the size, and the test would stop
  // here before writing outside the buffer.
  ASSERT_LT(version, der.size());
  // The offset points at the tag of 02 01 00, so two bytes further on is the value, which becomes
  // version 1.
  der[version + 2] = 1;
  PbeContextPtr context = PbeContextFromPassword("pw");
  SecretBytes plain;
  EXPECT_EQ(P7DecryptContent(*context, der.data(), der.data() + der.size(), &plain), -1);
  EXPECT_STREQ(CryptoReasonText(CryptoGetError()), "bad version");
  EXPECT_STREQ(CryptoLocationName(CryptoGetError() >> 16), "PKCS7:P7ENC(0)");
}

// PKCS #8 encrypted keys made by openssl decrypt here, and ones made here
// decrypt in openssl, for the legacy and the current schemes.
TEST(EncryptedKeyTest, AgreesWithOpenSslBothWays) {
  const std::string dir = TestDir();
  OpenSsl("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out " + dir + "/k.pem");
  OpenSsl("pkcs8 -topk8 -nocrypt -in " + dir + "/k.pem -outform DER -out " + dir + "/plain.der");
  const Bytes plain = ReadFile(dir + "/plain.der");
  struct Scheme {
    const char* args;
  } schemes[] = {{"-v1 PBE-SHA1-3DES"},
                 {"-v1 PBE-SHA1-2DES"},
                 {"-v1 PBE-SHA1-RC2-40 -provider legacy -provider default"},
                 {"-v1 PBE-MD5-DES -provider legacy -provider default"},
                 {"-v2 aes-256-cbc"},
                 {"-v2 aes-128-cbc -v2prf hmacWithSHA1"},
                 {"-v2 des-ede3-cbc"}};
  for (const Scheme& s : schemes) {
    OpenSsl("pkcs8 -topk8 " + std::string(s.args) + " -passout pass:t0p -in " + dir +
            "/k.pem -outform DER -out " + dir + "/enc.der");
    const Bytes enc = ReadFile(dir + "/enc.der");
    PbeContextPtr context = PbeContextFromPassword("t0p");
    SecretBytes out;
    ASSERT_EQ(P8DecryptKey(*context, enc.data(), enc.data() + enc.size(), &out), 0)
        << s.args << " " << CryptoErrorMessage();
    EXPECT_EQ(ToHex(out), ToHex(plain)) << s.args;
    // Back: the same scheme, written here, read by openssl.
    PbeContextPtr writer = PbeContextFromPassword("t0p");
    // PBES2 names its parts separately, so the general set-up runs first and its PRF and cipher
    // are then replaced by those read from the file, for example AES-128 with HMAC-SHA1.
    if (context->algorithm == kOidPbes2) {
      ASSERT_EQ(PbeUsePbes2(*writer, 2048), 0);
      writer->prf = context->prf;
      writer->cipher = context->cipher;
      writer->keyLength = 0;
      // Only the length of the IV is taken over, 16 bytes for AES and 8 for triple DES.
      writer->iv.resize(context->iv.size());
    } else {
      // In the older schemes one identifier stands for hash and cipher together, so only the
      // iteration count and a new salt have to be added.
      writer->algorithm = context->algorithm;
      writer->iterations = 2048;
      ASSERT_EQ(PbeMakeSalt(*writer), 0);
    }
    Bytes mine;
    ASSERT_EQ(P8EncryptKey(*writer, plain.data(), plain.size(), mine), 0) << s.args;
    WriteFile(dir + "/mine.der", mine);
    // OpenSSL 3 keeps RC2 and single DES in its legacy provider. The arguments that loaded it for
    // writing decide whether it is loaded for reading too.
    OpenSsl("pkcs8 -inform DER -in " + dir + "/mine.der -passin pass:t0p " +
            (std::strstr(s.args, "legacy") ? "-provider legacy -provider default " : "") +
            "-outform DER -out " + dir + "/back.der");
    // openssl writes the key back in its RSAPrivateKey form, the end of
    // the PrivateKeyInfo.
    const std::string back = ToHex(ReadFile(dir + "/back.der"));
    const std::string whole = ToHex(plain);
    // The size condition keeps an empty or very short file from passing, since an empty string
    // would match the end of any text. The key must then equal the tail of the PrivateKeyInfo.
    EXPECT_TRUE(back.size() > 1000 && whole.compare(whole.size() - back.size(), back.size(), back) == 0)
        << s.args;
  }
}

// Runs the same data through the byte functions and the functions on packed blocks, which have to
// agree. Both use one context, and CBC moves its IV forward, so the IV is set again before each
// new run.
TEST(Des3WordsTest, BlockValuesMatchByteForms) {
  Des3Context context;
  ASSERT_EQ(Des3SetKey(context, 24, Hex("0123456789abcdeffedcba9876543210899aabbccddeeff0").data()), 0);
  const Bytes iv = Hex("1122334455667788");
  const Bytes data = Hex("00112233445566778899aabbccddeeff0f1e2d3c4b5a6978");
  DesBlock blocks[3], out[3];
  for (int i = 0; i < 3; ++i) blocks[i] = DesPack(data.data() + 8 * i);
  Bytes bytes(24);
  Des3SetIV(context, iv.data());
  ASSERT_EQ(Des3CbcEncrypt(context, 24, data.data(), bytes.data()), 0);
  Des3SetIV(context, iv.data());
  Des3CbcEncryptWords(context, 1, blocks, out);
  // The blocks go in as 1 + 2, and their result must equal the 24 bytes encrypted in one call, so
  // the last cipher block has to be kept in the context between the calls.
  Des3CbcEncryptWords(context, 2, blocks + 1, out + 1);  // continues the chain
  for (int i = 0; i < 3; ++i) {
    std::uint8_t b[8];
    DesUnpack(out[i], b);
    EXPECT_EQ(ToHex(b, 8), ToHex(bytes.data() + 8 * i, 8));
  }
  Des3SetIV(context, iv.data());
  // Input and output are the same array. CBC decryption needs each cipher block again for the next
  // one, so the function must keep it before overwriting it.
  Des3CbcDecryptWords(context, 3, out, out);
  // ECB has no chain and needs no IV; encrypting and then decrypting in place must restore the
  // packed data.
  Des3EcbEncryptWords(context, 3, blocks, blocks);
  Des3EcbDecryptWords(context, 3, blocks, blocks);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(out[i].low, DesPack(data.data() + 8 * i).low);
    EXPECT_EQ(out[i].high, DesPack(data.data() + 8 * i).high);
    EXPECT_EQ(blocks[i].high, DesPack(data.data() + 8 * i).high);
  }
}

// Triple-DES ECB over no bytes does nothing and succeeds; CBC needs a block.
TEST(Des3WordsTest, EcbTakesEmptyInputCbcNeedsABlock) {
  Des3Context context;
  // A 16-byte key is the two-key form of triple DES, in which the first key serves again as the
  // third.
  ASSERT_EQ(Des3SetKey(context, 16, Hex("0123456789abcdeffedcba9876543210").data()), 0);
  const Bytes data = Hex("0011223344556677");
  // The fill value AA shows that the ECB calls with length 0 leave the output untouched.
  Bytes out(8, 0xAA);
  EXPECT_EQ(Des3EcbEncrypt(context, 0, data.data(), out.data()), 0);
  EXPECT_EQ(Des3EcbDecrypt(context, 0, data.data(), out.data()), 0);
  EXPECT_EQ(ToHex(out), "aaaaaaaaaaaaaaaa");
  Des3SetIV(context, data.data());
  EXPECT_EQ(Des3CbcEncrypt(context, 0, data.data(), out.data()), -1);
  EXPECT_EQ(Des3CbcDecrypt(context, 0, data.data(), out.data()), -1);
  // The mask keeps the reason and ignores module and location.
  EXPECT_EQ(CryptoGetError() & 0xFFFF, kErrBadParameter);
}

}  // namespace

}  // namespace pbe_test

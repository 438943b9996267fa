// AES and RC4 against the FIPS 197 and RFC 6229 vectors, the PDF framing of
// CBC (IV in front, PKCS #5 padding, stepped IV) and `openssl enc` on
// random data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "crypto/drv_aes.h"
#include "run_tool.h"
#include "test_requirements.h"
#include "test_build.h"

namespace cipher_test {

namespace {

// Checks AES and RC4 first against fixed vectors and then against openssl on seeded random data.
// Hex and ToHex convert between the vectors' text and bytes, and LE reads the stepped IV as words.
// An AES object must be given an encryption or a decryption key before each change of direction.
// Its CBC encryption takes the IV separately and modifies it, whereas decryption expects the IV at
// the front of the buffer.
std::vector<std::uint8_t> Hex(const std::string& text) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

// Writes the high half of each byte first, in lowercase, so the result can be compared directly
// with the vectors.
std::string ToHex(const std::uint8_t* p, std::size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 15];
  }
  return s;
}

// Each byte is widened to unsigned before the shift; otherwise a top byte of 0x80 or more would be
// shifted into the sign bit of an int.
std::uint32_t LE(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

TEST(AesCipher, Fips197AppendixCVectors) {
  struct Case {
    int bits;
    const char* key;
    const char* cipher;
  } cases[] = {
      {128, "000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {256, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "8ea2b7ca516745bfeafc49904b496089"},
  };
  const auto plain = Hex("00112233445566778899aabbccddeeff");
  for (const Case& c : cases) {
    const auto key = Hex(c.key);
    DOCDRV::CAES aes;
    aes.SetEncryptKey(c.bits, key.data());
    std::uint8_t block[16];
    aes.EncryptBlock(plain.data(), block);
    EXPECT_EQ(ToHex(block, 16), c.cipher) << c.bits;
    aes.SetDecryptKey(c.bits, key.data());
    // Decrypts in place, so the block must accept the same buffer as input and output.
    aes.DecryptBlock(block, block);
    EXPECT_EQ(ToHex(block, 16), ToHex(plain.data(), 16)) << c.bits;
  }
}

TEST(AesCipher, CbcStepsTheIvAndFramesThePlainText) {
  DOCDRV::CAES aes;
  std::uint8_t key[16] = {};
  aes.SetEncryptKey(128, key);
  std::uint8_t iv[16] = {};
  std::uint8_t data[32] = {};
  aes.EncryptCBC(iv, data, 32);
  // The call replaces the caller's IV with a new value. These four words fix that value for a zero
  // IV and 32 bytes of data.
  EXPECT_EQ(LE(iv), 99883201u);
  EXPECT_EQ(LE(iv + 4), 12667u);
  EXPECT_EQ(LE(iv + 8), 13622u);
  EXPECT_EQ(LE(iv + 12), 99890539u);

  // IV, then one block whose last plain byte names the padding.
  struct Case {
    // The last plain byte is the pad length and plain is what remains of the 16: 0x04 leaves 12.
    // The bytes before it are zero, so only the last byte is looked at. 0xFF exceeds the block and
    // gives 0.
    std::uint8_t last;
    std::uint32_t plain;
  } cases[] = {{0x10, 0}, {0x01, 15}, {0x04, 12}, {0xFF, 0}};
  for (const Case& c : cases) {
    std::uint8_t buffer[32] = {};
    buffer[31] = c.last;
    // The previous pass left a decryption key in the object.
    aes.SetEncryptKey(128, key);
    std::uint8_t start[16] = {9};
    // The IV must be copied in front before the encryption, which changes start.
    std::memcpy(buffer, start, 16);
    aes.EncryptCBC(start, buffer + 16, 16);
    aes.SetDecryptKey(128, key);
    EXPECT_EQ(aes.DecryptCBCUnpad(buffer, 32), c.plain) << int(c.last);
  }
  std::uint8_t only[16] = {};
  // Sixteen bytes are the IV alone, so there is no plain text to return.
  EXPECT_EQ(aes.DecryptCBCUnpad(only, 16), 0u);
}

TEST(Rc4Cipher, Rfc6229KeystreamAndRoundTrip) {
  struct Case {
    const char* key;
    const char* stream;  // keystream bytes 0 to 15
  } cases[] = {
      {"0102030405", "b2396305f03dc027ccc3524a0a1118a8"},
      {"0102030405060708090a0b0c0d0e0f10", "9ac7cc9a609d1ef7b2932899cde41b97"},
  };
  for (const Case& c : cases) {
    const auto key = Hex(c.key);
    std::uint8_t data[16] = {};
    // Encrypting zeros exposes the keystream itself. The second call begins again from the key, so
    // the same stream cancels out and the zeros return.
    DOCDRV::RC4Crypt(key.data(), static_cast<std::uint32_t>(key.size()), data, 16);
    EXPECT_EQ(ToHex(data, 16), c.stream);
    DOCDRV::RC4Crypt(key.data(), static_cast<std::uint32_t>(key.size()), data, 16);
    EXPECT_EQ(ToHex(data, 16), std::string(32, '0'));
  }
}

TEST(AesCipher, AgreesWithOpensslOnRandomData) {
  std::mt19937 rng(1234);
  const std::string dir = test_build::OutputRoot();
  const std::string in = dir + "/aes_plain.bin";
  const std::string out = dir + "/aes_cipher.bin";
  for (int bits : {128, 256}) {
    for (std::uint32_t length : {16u, 48u, 1024u}) {
      std::vector<std::uint8_t> key(bits / 8), iv(16), data(length);
      for (auto& b : key) b = static_cast<std::uint8_t>(rng());
      for (auto& b : iv) b = static_cast<std::uint8_t>(rng());
      for (auto& b : data) b = static_cast<std::uint8_t>(rng());
      // The temporary stream closes at the end of this statement, so the file is complete before
      // openssl opens it.
      std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), length);
      int status = 0;
      test_tools::RunTool("openssl enc -aes-" + std::to_string(bits) + "-cbc -nopad -K " +
                              ToHex(key.data(), key.size()) + " -iv " + ToHex(iv.data(), 16) + " -in '" + in +
                              "' -out '" + out + "'",
                          &status);
      ASSERT_INSTALLED(status == 0, "openssl");
      std::ifstream f(out, std::ios::binary);
      std::vector<std::uint8_t> expected((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());

      DOCDRV::CAES aes;
      aes.SetEncryptKey(bits, key.data());
      std::vector<std::uint8_t> ours(data);
      std::uint8_t ivCopy[16];
      // EncryptCBC works on a copy because the original IV is still needed for the framed buffer
      // below.
      std::memcpy(ivCopy, iv.data(), 16);
      aes.EncryptCBC(ivCopy, ours.data(), length);
      EXPECT_EQ(ours, expected) << bits << " " << length;

      std::vector<std::uint8_t> framed(iv);
      framed.insert(framed.end(), expected.begin(), expected.end());
      aes.SetDecryptKey(bits, key.data());
      // Here the length counts only the cipher bytes, while DecryptCBCUnpad above counts the IV as
      // well.
      aes.DecryptCBC(framed.data(), length);
      // The plain text is written from the start of the buffer, over the IV, so the last 16 bytes
      // are not compared.
      EXPECT_TRUE(std::equal(data.begin(), data.end(), framed.begin())) << bits << " " << length;
    }
  }
  std::remove(in.c_str());
  std::remove(out.c_str());
}

TEST(Rc4Cipher, AgreesWithOpensslOnRandomData) {
  std::mt19937 rng(77);
  const std::string in = std::string(test_build::OutputRoot()) + "/rc4_plain.bin";
  const std::string out = std::string(test_build::OutputRoot()) + "/rc4_cipher.bin";
  // RC4 is a stream cipher and needs no whole blocks. At 3000 bytes its index runs through the
  // 256-entry state more than eleven times, far beyond the 16 bytes of the fixed vectors.
  std::vector<std::uint8_t> key(16), data(3000);
  for (auto& b : key) b = static_cast<std::uint8_t>(rng());
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), 3000);
  int status = 0;
  // RC4 lives in the legacy provider of OpenSSL 3.
  test_tools::RunTool("openssl enc -rc4 -provider legacy -provider default -K " + ToHex(key.data(), 16) +
                          " -in '" + in + "' -out '" + out + "'",
                      &status);
  ASSERT_INSTALLED(status == 0, "openssl");
  std::ifstream f(out, std::ios::binary);
  std::vector<std::uint8_t> expected((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  DOCDRV::RC4Crypt(key.data(), 16, data.data(), 3000);
  EXPECT_EQ(data, expected);
  std::remove(in.c_str());
  std::remove(out.c_str());
}

}  // namespace cipher_test

// The security handler on its own: permissions, password padding and text,
// keys that open again with both passwords, and the framing of encrypted
// strings and streams.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/drv_stream.h"
#include "tarvoni/security/pdf_encrypt.h"

namespace pdf_encrypt_test {

using DOCDRV::CEncrypt;

namespace {

// Drives CEncrypt directly, with no PDF around it: SetupEncryption makes keys from a file ID and
// two passwords, Authenticate opens them again, and the write calls put encrypted strings, a
// stream and the encryption dictionary into a CStream. Written copies that stream into a string
// and Unescape turns its literal back into raw bytes, so that ciphertext can be measured or handed
// to DecryptString. Setup has to come before encrypted writing, and below AES-256 decryption needs
// the object number used for writing. The ID exists twice, as hex text for SetupEncryption and as
// the same 16 bytes for Authenticate, and both must stay equal.
constexpr char kID[] = "00112233445566778899AABBCCDDEEFF";
const std::uint8_t kIDBytes[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                   0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

std::string Written(DOCDRV::CStream& s) {
  return std::string(reinterpret_cast<const char*>(s.GetBuffer(0)), s.GetSize());
}

// The bytes of a literal string as CEncrypt writes it.
std::vector<std::uint8_t> Unescape(const std::string& literal) {
  std::vector<std::uint8_t> out;
  // Starts after the opening bracket and stops before the closing one, so "()" gives no bytes. A
  // backslash takes the next character with it: (a\)b) gives the three bytes a, ) and b. Octal
  // escapes are not decoded; an escaped digit comes out as that digit.
  for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
    char c = literal[i];
    if (c == '\\') {
      c = literal[++i];
      c = c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c == 'b' ? '\b' : c == 'f' ? '\f' : c;
    }
    out.push_back(static_cast<std::uint8_t>(c));
  }
  return out;
}

std::vector<std::uint8_t> EncryptString(const CEncrypt& enc, const std::string& text, std::int32_t obj) {
  DOCDRV::CStream out(256);
  // ASSERT_GE cannot be used in a function that returns a value, so a failed write is recorded and
  // the helper still returns what reached the stream.
  EXPECT_GE(enc.WriteEncryptedString(out, text.data(), static_cast<std::uint32_t>(text.size()), obj, 0), 0);
  return Unescape(Written(out));
}

} // namespace

TEST(SecurityHandler, PermissionsKeepOnlyTheDenialBitsOfTheKeyType) {
  EXPECT_EQ(CEncrypt::GetPermissions(0, 0), -4);
  // 3900 is 3840 + 60. Type 0 takes only the 60, giving -4 - 60 = -64, while type 1 takes all of
  // it: -4 - 3900 = -3904. The flags 4096 and 8192 leave type 3 at -4.
  EXPECT_EQ(CEncrypt::GetPermissions(0, 3900), -64);
  EXPECT_EQ(CEncrypt::GetPermissions(1, 3900), -3904);
  EXPECT_EQ(CEncrypt::GetPermissions(3, 4096 | 8192), -4);
}

TEST(SecurityHandler, PasswordsArePaddedAndConverted) {
  std::uint8_t padded[32];
  // The pad begins with 0x28 and ends with 0x7A, so an empty password yields the pad whole. A
  // shorter password is followed by the pad from its first byte, hence 0x28 at index 1 further
  // down, and a longer one is cut at 32 bytes.
  CEncrypt::PadPassword("", 0, false, padded, false);
  EXPECT_EQ(padded[0], 0x28);
  EXPECT_EQ(padded[31], 0x7A);
  const std::string forty(40, 'x');
  CEncrypt::PadPassword(forty.c_str(), 40, false, padded, false);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(padded), 32), std::string(32, 'x'));
  CEncrypt::PadPassword("\x80", 1, false, padded, false);
  EXPECT_EQ(padded[0], 0xA0);  // the euro sign in PDFDocEncoding
  EXPECT_EQ(padded[1], 0x28);
  // With the last argument true the byte is kept as it is instead of being mapped to 0xA0.
  CEncrypt::PadPassword("\x80", 1, false, padded, true);
  EXPECT_EQ(padded[0], 0x80);
  CEncrypt::PadPassword("\xEF\xBB\xBF\xE2\x82\xAC", 6, true, padded, false);  // BOM and the euro in UTF-8
  EXPECT_EQ(padded[0], 0xA0);
  EXPECT_EQ(padded[1], 0x28);

  std::uint32_t length = 2;
  const std::uint8_t two[] = {0xEF, 0xBB};
  // Two bytes are too few for the three-byte mark, so pointer and length come back unchanged.
  EXPECT_EQ(DOCDRV::SkipUTF8BOM(two, length), two);
  EXPECT_EQ(length, 2u);
}

TEST(SecurityHandler, EveryKeyTypeOpensAgainWithBothPasswordsOnly) {
  for (std::int32_t type = 0; type <= 5; ++type) {
    SCOPED_TRACE(type);
    CEncrypt enc;
    enc.SetupEncryption(type, kID, "user", "owner", false, 0);
    EXPECT_TRUE(enc.IsActive());
    // Authenticate runs on the copy, so enc goes on writing with the keys from its setup and the
    // round trip below really compares two handlers.
    CEncrypt copy(enc);
    EXPECT_TRUE(copy.Authenticate(kIDBytes, 16, CEncrypt::kUserPassword, "user", 4, false, false, false));
    EXPECT_TRUE(copy.Authenticate(kIDBytes, 16, CEncrypt::kOwnerPassword, "owner", 5, false, false, false));
    EXPECT_FALSE(copy.Authenticate(kIDBytes, 16, CEncrypt::kUserPassword, "owner", 5, false, false, false));
    EXPECT_FALSE(copy.Authenticate(kIDBytes, 16, CEncrypt::kUserPassword, "", 0, false, false, false));

    // Without an owner password the open password takes its place: the
    // empty password opens nothing.
    CEncrypt noOwner;
    noOwner.SetupEncryption(type, kID, "user", "", false, 0);
    EXPECT_TRUE(noOwner.Authenticate(kIDBytes, 16, CEncrypt::kOwnerPassword, "user", 4, false, false, false));
    EXPECT_FALSE(noOwner.Authenticate(kIDBytes, 16, CEncrypt::kOwnerPassword, "", 0, false, false, false));
    EXPECT_FALSE(noOwner.Authenticate(kIDBytes, 16, CEncrypt::kUserPassword, "", 0, false, false, false));

    // What one handler writes, a reader with the same keys decrypts.
    const std::string text = "A (secret) line\r\n\\ with every escape";
    const std::vector<std::uint8_t> cipher = EncryptString(enc, text, 12);
    EXPECT_NE(std::string(cipher.begin(), cipher.end()), text);
    std::vector<std::uint8_t> plain(cipher);
    plain.push_back(0);
    std::uint32_t n = static_cast<std::uint32_t>(cipher.size());
    // Decrypts in place and sets n to the length of the plain text. With AES the 36 characters of
    // text become 64 bytes, 16 of IV and 48 of padded data, and n has to come back as 36. The zero
    // byte appended above is not counted in n.
    copy.DecryptString(plain.data(), n, 12, 0);
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + n), text);
    // Below AES-256 another object number gives another key.
    if (type < CEncrypt::klAES256) {
      plain.assign(cipher.begin(), cipher.end());
      plain.push_back(0);
      n = static_cast<std::uint32_t>(cipher.size());
      copy.DecryptString(plain.data(), n, 13, 0);
      EXPECT_NE(std::string(plain.begin(), plain.begin() + n), text);
    }
  }
}

TEST(SecurityHandler, AesStringsCarryAFreshIvAndFullPadding) {
  CEncrypt aes;
  aes.SetupEncryption(CEncrypt::klAES128, kID, "", "o", false, 0);
  // Padding is added to full blocks too: no text gives 16 of IV + 16 of padding = 32, and 16
  // characters give 16 + 16 + 16 = 48.
  EXPECT_EQ(EncryptString(aes, "", 5).size(), 32u);
  EXPECT_EQ(EncryptString(aes, std::string(16, 'a'), 5).size(), 48u);
  // Text, object number and handler are the same, so only a new IV can make the first 16 bytes
  // differ.
  const auto first = EncryptString(aes, "same", 5);
  const auto second = EncryptString(aes, "same", 5);
  EXPECT_NE(std::vector<std::uint8_t>(first.begin(), first.begin() + 16),
            std::vector<std::uint8_t>(second.begin(), second.begin() + 16));
  CEncrypt rc4;
  rc4.SetupEncryption(CEncrypt::kl128bit, kID, "", "o", false, 0);
  // RC4 is a stream cipher and needs neither IV nor padding, so seven characters stay seven bytes.
  EXPECT_EQ(EncryptString(rc4, "seven!!", 5).size(), 7u);
  // A stream of 100 bytes: IV, 100 bytes and 12 of padding.
  DOCDRV::CStream out(256);
  const std::vector<std::uint8_t> data(100, 7);
  ASSERT_GE(aes.WriteStreamData(out, data.data(), 100, 9, 0), 0);
  // The length written is that of the encrypted data, 16 + 100 + 12 = 128, not the 100 passed in.
  EXPECT_EQ(Written(out).substr(0, 12), "/Length 128>");
}

// UTF-16 text is encrypted with its byte-order mark, also when it is empty;
// only plain output writes an empty text as "()".
TEST(SecurityHandler, EmptyUnicodeTextIsEncryptedWithItsByteOrderMark) {
  struct TCase {
    std::int32_t KeyType;  // -1: no encryption
    std::size_t Written;   // bytes of the literal's content
  };
  for (const TCase& c : {TCase{-1, 0}, TCase{CEncrypt::kl128bit, 2}, TCase{CEncrypt::klAES128, 32},
                         TCase{CEncrypt::klAESRev6, 32}}) {
    SCOPED_TRACE(c.KeyType);
    CEncrypt enc;
    if (c.KeyType >= 0) enc.SetupEncryption(c.KeyType, kID, "", "o", false, 0);
    DOCDRV::CStream out(256);
    ASSERT_GE(enc.WriteEncryptedUnicodeString(out, nullptr, 0, 7, 0), 0);
    std::vector<std::uint8_t> cipher = Unescape(Written(out));
    ASSERT_EQ(cipher.size(), c.Written);
    if (c.KeyType < 0) continue;
    CEncrypt reader(enc);
    std::uint32_t n = static_cast<std::uint32_t>(cipher.size());
    cipher.push_back(0);
    reader.DecryptString(cipher.data(), n, 7, 0);
    EXPECT_EQ(std::string(cipher.begin(), cipher.begin() + n), "\xFE\xFF");
  }
}

TEST(SecurityHandler, AesKeysDifferOnEverySetupAndNeverComeFromTheId) {
  CEncrypt a, b;
  a.SetupEncryption(CEncrypt::klAESRev6, kID, "u", "o", false, 0);
  b.SetupEncryption(CEncrypt::klAESRev6, kID, "u", "o", false, 0);
  // Both handlers got identical input, so b could read this string if the key followed from ID and
  // passwords alone.
  const auto x = EncryptString(a, "text", 1);
  std::vector<std::uint8_t> y(x);
  y.push_back(0);
  std::uint32_t n = static_cast<std::uint32_t>(x.size());
  b.DecryptString(y.data(), n, 1, 0);
  EXPECT_NE(std::string(y.begin(), y.begin() + n), "text");
}

TEST(SecurityHandler, DictionaryOfEmbeddedFilesOnly) {
  CEncrypt enc;
  // With 8192 the crypt filter is named under /EFF for embedded files, while /StmF and /StrF say
  // Identity. The 4 passed beside it leaves the permissions at -4.
  enc.SetupEncryption(CEncrypt::klAES256, kID, "u", "o", false, 8192 | 4);
  EXPECT_EQ(enc.Permissions(), -4);
  EXPECT_EQ(enc.Method(), 0);  // streams and strings stay plain
  DOCDRV::CStream out(1024);
  ASSERT_GE(enc.WriteEncryptDict(out), 0);
  const std::string dict = Written(out);
  EXPECT_EQ(dict.rfind("/Filter/Standard/V 5/R 5/O(", 0), 0u) << dict;
  EXPECT_NE(dict.find("/P -4/Length 256/CF<</StdCF<</Length 32/CFM/AESV3/AuthEvent/EFOpen>>>>/EFF/StdCF/StmF/Identity/"
                      "StrF/Identity/EncryptMetadata false"),
            std::string::npos)
      << dict;
}

}  // namespace pdf_encrypt_test

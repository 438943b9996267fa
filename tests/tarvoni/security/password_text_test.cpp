// Password text: strict UTF-8, PDFDocEncoding of RC4 and AES-128 passwords,
// AES-256 passwords as typed and their SASLprep form (the RFC 4013 examples, the Unicode 3.2
// decompositions that Unicode corrected later, and composition across
// blocking characters).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvoni/security/password_text.h"
#include "tarvoni/security/pdf_encrypt.h"

namespace password_text_test {

namespace {

std::vector<std::uint32_t> Decode(const std::string& utf8) {
  std::vector<std::uint32_t> out;
  EXPECT_TRUE(DOCDRV::DecodeUTF8(reinterpret_cast<const std::uint8_t*>(utf8.data()),
                                 static_cast<std::uint32_t>(utf8.size()), out))
      << utf8;
  return out;
}

// The prepared UTF-8 text, or "refused".
std::string Prepared(const std::string& utf8, bool stored = true) {
  std::vector<std::uint32_t> text = Decode(utf8);
  if (!DOCDRV::SaslPrep(text, stored)) return "refused";
  std::vector<std::uint8_t> out;
  DOCDRV::EncodeUTF8(text, out);
  return std::string(out.begin(), out.end());
}

} // namespace

TEST(PasswordText, MalformedUTF8IsRefused) {
  std::vector<std::uint32_t> out;
  for (const std::string bad : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x80", "\xFF"})
    EXPECT_FALSE(DOCDRV::DecodeUTF8(reinterpret_cast<const std::uint8_t*>(bad.data()),
                                    static_cast<std::uint32_t>(bad.size()), out));
  EXPECT_EQ(Decode("\xF0\x9F\x98\x80"), std::vector<std::uint32_t>{0x1F600});
}

TEST(PasswordText, SaslprepMapsNormalisesAndRefuses) {
  struct TCase {
    const char* In;
    const char* Out;
  } cases[] = {
      // RFC 4013 3: soft hyphen mapped to nothing, NFKC, prohibited output.
      {"I\xC2\xADX", "IX"},
      {"user", "user"},
      {"USER", "USER"},
      {"\xC2\xAA", "a"},
      {"\xE2\x85\xA8", "IX"},
      {"\x07", "refused"},
      {"\xD8\xA7" "1", "refused"},  // right-to-left text must end right-to-left
      // Non-ASCII spaces become spaces; the zero-width space goes.
      {"a\xE2\x80\x83" "b\xE2\x80\x8B" "c", "a bc"},
      // Unicode 3.2 decomposes U+2F874 to U+5F33 (later corrected to U+5F53).
      {"Password\xF0\xAF\xA1\xB4!", "Password\xE5\xBC\xB3!"},
      // A vowel jamo does not compose across a combining mark: the result
      // must not change when it is prepared again.
      {"\xE1\x84\x80\xCC\x80\xE1\x85\xA1\xCC\xA3", "\xE1\x84\x80\xCC\x80\xE1\x85\xA1\xCC\xA3"},
      {"\xEA\xB0\x80\xCC\x80\xCC\xA3", "\xEA\xB0\x80\xCC\xA3\xCC\x80"},
      // Hangul syllables decompose and compose by arithmetic.
      {"\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB", "\xED\x95\x9C"},
      {"\xC3\xA6\xC3\xB8\xC3\xA5", "\xC3\xA6\xC3\xB8\xC3\xA5"},
      {"e\xCC\x81", "\xC3\xA9"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Prepared(c.In), c.Out) << c.In;
  // Unassigned code points (U+0221 in Unicode 3.2) may be checked, never set.
  EXPECT_EQ(Prepared("\xC8\xA1", true), "refused");
  EXPECT_EQ(Prepared("\xC8\xA1", false), "\xC8\xA1");
}

TEST(PasswordText, RevisionFourPasswordsSayWhenTheyLoseCharacters) {
  struct TCase {
    std::string Utf8;
    std::string Converted;  // followed by the start of the padding string
    bool Whole;
  } cases[] = {
      // The euro sign, an en dash and a curly quote have PDFDocEncoding bytes.
      {"\xE2\x82\xAC\xE2\x80\x93\xE2\x80\x9C", "\xA0\x85\x8D", true},
      {"\xEF\xBB\xBF" "ab", "ab", true},
      // Cyrillic and CJK characters have none: the "?" form, not reversible.
      {"\xD0\xBF\xD0\xB0", "??", false},
      {"a\xE6\x97\xA5" "b", "a?b", false},
      {"\xE7\xA7\x98\xE5\xAF\x86", "??", false},
      {"a\x7F", "a?", false},
      // Text after a broken sequence is not converted.
      {"ab\xC3", "ab", false},
      // Only 32 bytes are kept: what comes after them loses nothing.
      {"abcdefghijklmnopqrstuvwxyz012345\xE7\xA7\x98\xE5\xAF\x86", "abcdefghijklmnopqrstuvwxyz012345", true},
      {"abcdefghijklmnopqrstuvwxyz012345\xC3", "abcdefghijklmnopqrstuvwxyz012345", true},
      {"\xEF\xBB\xBF" "abcdefghijklmnopqrstuvwxyz012345\xE7\xA7\x98", "abcdefghijklmnopqrstuvwxyz012345", true},
      {"abcdefghijklmnopqrstuvwxyz01234\xE7\xA7\x98\xE5\xAF\x86", "abcdefghijklmnopqrstuvwxyz01234?", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Converted);
    std::uint8_t padded[32];
    EXPECT_EQ(DOCDRV::CEncrypt::PadPassword(c.Utf8.data(), static_cast<std::uint32_t>(c.Utf8.size()), true, padded,
                                            false),
              c.Whole);
    const std::size_t k = c.Converted.size();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(padded), k), c.Converted);
    if (k < 32) {
      EXPECT_EQ(padded[k], 0x28);  // the first padding byte
    }
  }
}

TEST(PasswordText, RevisionSixPasswordsAreTakenAsTypedAndCut) {
  struct TCase {
    std::string In;
    bool Utf8;
    std::string Out;
  } cases[] = {
      // UTF-8 text stays as it is: no SASLprep mapping, no refusal.
      {"S\xC2\xAASL\xC2\xADprep", true, "S\xC2\xAASL\xC2\xADprep"},
      {"a\tb", true, "a\tb"},
      {"\xEF\xBC\xA1", true, "\xEF\xBC\xA1"},
      {"\xEF\xBB\xBF" "ab", true, "ab"},
      {"\xEF\xBB", true, "\xEF\xBB"},
      // Windows-1252 text is taken as its Unicode characters; the byte 0x7F
      // and the unassigned bytes become bullets.
      {"a\xA0" "b", false, "a\xC2\xA0" "b"},
      {"\xAA\x80", false, "\xC2\xAA\xE2\x82\xAC"},
      {"\x7F\x81\x9D", false, "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2"},
  };
  char out[132];
  std::uint32_t n = 0;
  for (const TCase& c : cases) {
    DOCDRV::PasswordTextR56(c.In.data(), static_cast<std::uint32_t>(c.In.size()), c.Utf8, out, n);
    EXPECT_EQ(std::string(out, n), c.Out) << c.In;
    EXPECT_EQ(out[n], 0);
  }
  // 127 bytes at most, even inside a character.
  const std::string e9(127, '\xE9');
  DOCDRV::PasswordTextR56(e9.c_str(), 127, false, out, n);
  EXPECT_EQ(n, 127u);
  EXPECT_EQ(static_cast<std::uint8_t>(out[126]), 0xC3);
  const std::string a200(200, 'a');
  DOCDRV::PasswordTextR56(a200.c_str(), 200, true, out, n);
  EXPECT_EQ(n, 127u);
}

TEST(PasswordText, RevisionSixPasswordsHaveTheirSaslprepForm) {
  char out[132];
  std::uint32_t n = 0;
  ASSERT_TRUE(DOCDRV::SaslPrepPasswordR56("S\xC2\xAASL\xC2\xADprep", 11, true, out, n));
  EXPECT_EQ(std::string(out, n), "SaSLprep");
  ASSERT_TRUE(DOCDRV::SaslPrepPasswordR56("a\xA0" "b", 3, false, out, n));
  EXPECT_EQ(std::string(out, n), "a b");
  EXPECT_FALSE(DOCDRV::SaslPrepPasswordR56("tab\there", 8, true, out, n));
  EXPECT_EQ(n, 0u);
}

}  // namespace password_text_test

// Text conversion between ISO-2022-JP, Shift_JIS, EUC-JP, UCS-2 and UTF-8
// agrees with iconv for every pair, and malformed or unmappable text fails.
#include <gtest/gtest.h>

#include "crypto/asn1/string_kinds.h"
#include "crypto/error/crypto_error.h"
#include "crypto_test_util.h"

namespace string_kinds_test {

namespace {

using namespace DOCDRV;
using crypto_test::ReadFile;
using crypto_test::ToHex;
using crypto_test::WriteFile;

const char* const kIconvNames[] = {nullptr, "ISO-2022-JP", "SHIFT_JIS", "EUC-JP", "UCS-2BE", "UTF-8"};

Bytes Iconv(const std::string& dir, int kind, const std::string& utf8) {
  WriteFile(dir + "/in.txt", Bytes(utf8.begin(), utf8.end()));
  int status = 0;
  test_tools::RunTool(std::string("iconv -f UTF-8 -t ") + kIconvNames[kind] + " " + dir +
                          "/in.txt > " + dir + "/out.bin",
                      &status);
  EXPECT_EQ(status, 0);
  return ReadFile(dir + "/out.bin");
}

TEST(StringKindsTest, EveryPairAgreesWithIconv) {
  const std::string dir = crypto_test::TestDir();
  // Kanji, kana, Latin-1 letters are left out where a kind cannot hold them.
  const std::string japanese = "\xe7\xbd\xb2\xe5\x90\x8d\xe8\x80\x85 \xe5\xb1\xb1\xe7\x94\xb0"
                               "\xe5\xa4\xaa\xe9\x83\x8e \xe3\x81\xb2\xe3\x82\x89\xe3\x81\x8c"
                               "\xe3\x81\xaa abc 123";
  const std::string katakana = "\xef\xbd\xb6\xef\xbe\x80\xef\xbd\xb6\xef\xbe\x85";  // half-width
  for (int from = 1; from <= 5; ++from) {
    for (int to = 1; to <= 5; ++to) {
      // glibc's ISO-2022-JP has no half-width katakana.
      const std::string text = japanese + (from == 1 || to == 1 ? "" : katakana);
      const Bytes source = Iconv(dir, from, text);
      const Bytes expected = Iconv(dir, to, text);
      Bytes out;
      ASSERT_EQ(UconvConvert(from, to, source.data(), source.size(), &out),
                static_cast<int>(expected.size()))
          << from << " -> " << to << " " << CryptoErrorMessage();
      EXPECT_EQ(ToHex(out), ToHex(expected)) << from << " -> " << to;
    }
  }
  EXPECT_EQ(SjisToJisCode(0x88, 0x9F), 0x3021);
}

TEST(StringKindsTest, FailuresAndCapacity) {
  Bytes out;
  const Bytes bad = {0x61, 0xE3, 0x81};  // a truncated three-octet form
  EXPECT_EQ(UconvConvert(kUconvUtf8, kUconvUcs2, bad.data(), bad.size(), &out), -1);
  EXPECT_STREQ(CryptoReasonText(CryptoGetError()), "bad UTF8 code");
  const Bytes cyrillic = {0x05, 0x00};  // U+0500 lies outside every range with JIS X 0208 codes
  EXPECT_EQ(UconvConvert(kUconvUcs2, kUconvShiftJis, cyrillic.data(), 2, &out), -1);
  EXPECT_STREQ(CryptoReasonText(CryptoGetError()), "unknown code");
  EXPECT_EQ(UconvConvert(0, kUconvUtf8, bad.data(), 1, &out), -1);
  EXPECT_STREQ(CryptoReasonText(CryptoGetError()), "bad parameter");
  // A character that does not fit ends the output before it.
  const std::string text = "a\xe5\xb1\xb1";
  EXPECT_EQ(UconvConvert(kUconvUtf8, kUconvShiftJis,
                         reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), &out, 2),
            1);
  EXPECT_EQ(ToHex(out), "61");
  EXPECT_EQ(UconvConvert(kUconvUtf8, kUconvUtf8, reinterpret_cast<const std::uint8_t*>(text.data()),
                         text.size(), &out, 2),
            2);
}

// ISO-2022-JP and EUC-JP text goes character by character: code points
// without a character pass to Shift_JIS by arithmetic and become U+30FB in
// Unicode, every shift and escape sequence is followed, and what cannot be
// read fails with the reason and place of the step that met it.
TEST(StringKindsTest, JapaneseSourceConvertsCharacterByCharacter) {
  struct Case {
    int from, to;
    const char* source;
    const char* expected;  // hex, or the reason text of a failure
    const char* location;  // of a failure
  } cases[] = {
      {kUconvIso2022Jp, kUconvShiftJis, "1b2442 2230", "81ae", nullptr},
      {kUconvIso2022Jp, kUconvUcs2, "1b2442 2230", "30fb", nullptr},
      {kUconvIso2022Jp, kUconvUtf8, "1b2442 7430", "e383bb", nullptr},  // past the table
      {kUconvIso2022Jp, kUconvUcs2, "61 1b2442 30", "0061", nullptr},    // cut off by the end
      {kUconvIso2022Jp, kUconvShiftJis, "61 b1", "61b1", nullptr},
      {kUconvIso2022Jp, kUconvEucJp, "61 b1", "61b1", nullptr},
      {kUconvIso2022Jp, kUconvUcs2, "61 b1", "006100b1", nullptr},
      {kUconvIso2022Jp, kUconvUtf8, "61 b1", "bad JIS code", "UCONV:UC_JIS(5)"},
      {kUconvIso2022Jp, kUconvUcs2, "0e 31 0f 41", "ff710041", nullptr},  // SO, SI
      {kUconvIso2022Jp, kUconvUcs2, "1b2848 41 1b4b 3021 1b48 41", "00414e9c0041", nullptr},
      {kUconvIso2022Jp, kUconvUcs2, "1b51 41", "001b00510041", nullptr},  // no escape sequence
      {kUconvIso2022Jp, kUconvUcs2, "1b2442 1b2842 41", "0041", nullptr},
      {kUconvEucJp, kUconvShiftJis, "a2b0", "81ae", nullptr},
      {kUconvEucJp, kUconvUcs2, "a2b0", "30fb", nullptr},
      {kUconvEucJp, kUconvUcs2, "61 b0", "0061", nullptr},
      {kUconvEucJp, kUconvUtf8, "61 80", "unsupported code", "UCONV:UC_EUC(3)"},
      {kUconvEucJp, kUconvIso2022Jp, "a0", "unsupported code", "UCONV:UC_EUC(0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + " " + c.source);
    const Bytes source = crypto_test::Hex(c.source);
    Bytes out;
    CryptoClearError();
    const int written = UconvConvert(c.from, c.to, source.data(), source.size(), &out);
    if (c.location) {
      EXPECT_EQ(written, -1);
      EXPECT_STREQ(CryptoReasonText(CryptoGetError() & 0xFFFF), c.expected);
      EXPECT_STREQ(CryptoLocationName(CryptoGetError() >> 16), c.location);
    } else {
      EXPECT_EQ(written, static_cast<int>(out.size())) << CryptoErrorMessage();
      EXPECT_EQ(ToHex(out), c.expected);
    }
  }
}


struct Conversion {
  int from, to;
  const char* source;  // hex
  std::size_t capacity;
  const char* expected;  // hex
};

void ExpectConversions(const std::vector<Conversion>& cases) {
  for (const Conversion& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + " " + c.source);
    const Bytes source = crypto_test::Hex(c.source);
    Bytes out;
    EXPECT_EQ(UconvConvert(c.from, c.to, source.data(), source.size(), &out, c.capacity),
              static_cast<int>(crypto_test::Hex(c.expected).size()))
        << CryptoErrorMessage();
    EXPECT_EQ(ToHex(out), ToHex(crypto_test::Hex(c.expected)));
  }
}

constexpr std::size_t kAny = 64;

// ISO-2022-JP output stays in the state of its last character, and the
// escape sequence of a character that then does not fit stays written.
TEST(StringKindsTest, Iso2022JpOutputEndsInItsLastState) {
  ExpectConversions({
      {kUconvShiftJis, kUconvIso2022Jp, "82a0", kAny, "1b2442 2422"},
      {kUconvShiftJis, kUconvIso2022Jp, "41 b1 42", kAny, "41 1b2849 31 1b2842 42"},
      {kUconvUcs2, kUconvIso2022Jp, "ff71", kAny, "1b2849 31"},
      {kUconvUtf8, kUconvIso2022Jp, "e38182", kAny, "1b2442 2422"},
      {kUconvShiftJis, kUconvIso2022Jp, "82a0", 4, "1b2442"},
      {kUconvShiftJis, kUconvIso2022Jp, "41 82a0", 3, "41"},
  });
}

// Shift_JIS single octets and JIS X 0208 codes without a character pass to
// EUC-JP and ISO-2022-JP by arithmetic and to Unicode as U+30FB; a code
// point in a range of JIS characters that has none becomes code 0.
TEST(StringKindsTest, CharactersWithoutJisCounterpartKeepTheirPlace) {
  ExpectConversions({
      {kUconvShiftJis, kUconvEucJp, "80 a0 fd fe ff", kAny, "80a0fdfeff"},
      {kUconvShiftJis, kUconvIso2022Jp, "80 41 ff", kAny, "8041ff"},
      {kUconvShiftJis, kUconvEucJp, "8540", kAny, "a9a1"},
      {kUconvShiftJis, kUconvIso2022Jp, "8540", kAny, "1b2442 2921"},
      {kUconvShiftJis, kUconvUcs2, "8540", kAny, "30fb"},
      {kUconvShiftJis, kUconvUtf8, "8540", kAny, "e383bb"},
      {kUconvUcs2, kUconvEucJp, "0100", kAny, "8080"},
      {kUconvUcs2, kUconvIso2022Jp, "0100", kAny, "1b2442 0000"},
      {kUconvUtf8, kUconvEucJp, "c3a9 41", kAny, "8080 41"},
  });
}

}  // namespace

}  // namespace string_kinds_test

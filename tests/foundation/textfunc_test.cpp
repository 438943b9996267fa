/*
 * Checks the helpers that compare, copy and convert text, split file names, join paths, compute
 * CRC-32 keys, parse font names and pack colours. Each test passes small inputs and compares the
 * result with a fixed value, with zlib or with a second call that must agree. The CRC state, the
 * style and the text length are passed in as variables, and a test sets them again before a call
 * that depends on their start value. Copies handed out by the duplicating, converting and escaping
 * calls belong to the test, which frees them.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/drv_codepage.h"
#include "foundation/drv_crc32.h"
#include "foundation/drv_strfunc.h"
#include "foundation/drv_string.h"
#include "foundation/drv_textutil.h"

namespace textfunc_test {

using namespace DOCDRV;

namespace {
using Units = std::vector<std::uint16_t>;
// The cast keeps bytes from 0x80 up positive where char is signed: 0xFF becomes 0x00FF, not
// 0xFFFF. When W is called inside an argument list, its data() pointer stays valid until that full
// expression ends.
Units W(const char* s) {
  Units u;
  for (; *s; ++s) u.push_back(static_cast<unsigned char>(*s));
  u.push_back(0);
  return u;
}
} // namespace

TEST(TextCompareTest, OrderingWithNullsCaseAndSpaces) {
  EXPECT_EQ(StrComp("abc", "abd"), -1);
  EXPECT_EQ(StrComp("abc", "ab"), 1);
  EXPECT_EQ(StrComp("ab", "abc"), -1);
  // One null text gives -1 on either side, so swapping the arguments does not flip the sign here.
  EXPECT_EQ(StrComp(nullptr, "x"), -1);
  EXPECT_EQ(StrComp("x", nullptr), -1);
  EXPECT_EQ(StrComp(nullptr, nullptr), 0);
  EXPECT_EQ(StrComp("\xE9", "e"), 1);  // unsigned bytes
  EXPECT_EQ(StrICompA("PDF", "pdf"), 0);
  EXPECT_EQ(StrICompA("\xC9", "\xE9"), -1);  // ASCII folding only
  EXPECT_EQ(StrICompNoSpaces("Times New Roman", "timesnewroman"), 0);
  EXPECT_EQ(StrICompNoSpaces("abc ", "abc"), 1);  // trailing spaces count once one text ends
  EXPECT_EQ(StrCompW(W("abc").data(), W("abd").data()), -1);
  EXPECT_EQ(StrCompWA(W("abc").data(), "abc"), 0);
  Units wide{0x100, 0};
  // A unit cut down to one byte would be 0 and compare as less than 0xFF; the result 1 shows that
  // the full 16 bits count.
  EXPECT_EQ(StrCompWA(wide.data(), "\xFF"), 1);
  EXPECT_EQ(StrICompAW("ARIAL", W("arial").data()), 0);
  EXPECT_EQ(StrICompW(W("Arial").data(), W("ARIAL").data()), 0);
  // With unequal lengths the shorter block is the greater one, the reverse of StrComp. The bytes
  // decide when the lengths are equal.
  EXPECT_EQ(MemCompLen("ab", 2, "abc", 3), 1);
  EXPECT_EQ(MemCompLen("abc", 3, "ab", 2), -1);
  EXPECT_EQ(MemCompLen("abd", 3, "abc", 3), 1);
  EXPECT_EQ(MemCompLen(nullptr, 0, nullptr, 0), 0);
  std::int32_t a = 5, b = 7;
  EXPECT_LT(CompareInt32(&a, &b), 0);
  EXPECT_TRUE(MemEqualLen("ab", 2, "ab", 2));
  EXPECT_FALSE(MemEqualLen("ab", 2, "abc", 3));
  EXPECT_FALSE(MemEqual(nullptr, "a", 1));
  EXPECT_TRUE(MemEqualN("abc", "abd", 2));
}

TEST(TextCompareTest, FindStrSearchesFromBothEnds) {
  const char* table[] = {"a", "dup", "b", "c", "dup"};
  EXPECT_EQ(FindStr(table, 5, "dup"), 4);  // entry 4 is tested before entry 1
  // Index 2 is the middle of five entries, where a search from both ends meets; a loop that ends
  // too early would miss it.
  EXPECT_EQ(FindStr(table, 5, "b"), 2);
  EXPECT_EQ(FindStr(table, 5, "zz"), -1);
  EXPECT_EQ(FindStr(table, 0, "a"), -1);
  const char* one[] = {"x"};
  EXPECT_EQ(FindStr(one, 1, "x"), 0);
}

TEST(TextCompareTest, DuplicationAndConversion) {
  // The pointer starts with a non-null dummy value, so the check below proves that a zero length
  // stores null.
  char* out = reinterpret_cast<char*>(1);
  EXPECT_EQ(DupBytes("abc", &out, 0), 0u);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(DupBytes("abc", &out, 2), 2u);
  EXPECT_STREQ(out, "ab");
  std::free(out);
  std::uint16_t* wout = nullptr;
  EXPECT_EQ(DupWChars(W("xyz").data(), &wout, 3), 3u);
  EXPECT_EQ(wout[3], 0);
  std::free(wout);
  char* dup = StrDup("hello");
  EXPECT_STREQ(dup, "hello");
  std::free(dup);
  EXPECT_EQ(StrDup(nullptr), nullptr);

  Units text{0x20AC, 0xA0, 'a', 0x4E00};
  char* ansi = UnicodeToAnsi(text.data(), 4);
  EXPECT_STREQ(ansi, "\x80?a?");
  std::free(ansi);
  EXPECT_EQ(UnicodeToAnsi(text.data(), 0), nullptr);

  const std::uint16_t* greek = GetCodePageTable(cp1253);
  Units g{0x03B1, 0, 'x', 0x4E00};
  char dest[5];
  // Each unit gives one byte. A zero unit becomes '?', but a unit that the table lacks becomes 0,
  // so the output can hold a zero before its end.
  UnicodeToAnsiWithTable(g.data(), 4, dest, greek);
  EXPECT_EQ(static_cast<unsigned char>(dest[0]), 0xE1);
  EXPECT_EQ(dest[1], '?');
  EXPECT_EQ(dest[2], 'x');
  EXPECT_EQ(dest[3], 0);  // not in the table
}

TEST(TextCompareTest, RightToLeftDetection) {
  Units hebrew{'a', 'b', 0x05D0, 0};
  // The result is the index plus one: the Hebrew letter at index 2 gives 3.
  EXPECT_EQ(FindRTLChar(hebrew.data()), 3);
  EXPECT_EQ(FindRTLChar(W("plain latin").data()), -1);
  EXPECT_EQ(FindRTLChar(nullptr), -1);
  for (std::uint16_t c : {0x0780, 0x200F, 0x202E, 0xFB1D, 0xFEFE}) {
    Units t{'x', c, 0};
    EXPECT_EQ(FindRTLChar(t.data()), 2) << std::hex << c;
  }
  for (std::uint16_t c : {0x07C0, 0x2010, 0xFEFF}) {
    Units t{'x', c, 0};
    EXPECT_EQ(FindRTLChar(t.data()), -1) << std::hex << c;
  }
}

TEST(TextCompareTest, FileNamesAndPaths) {
  struct Case {
    const char* name;
    // Null means that no extension is found, and an empty text that the name ends with its dot. A
    // slash after the dot does not stop the match, as in dir.d/file, but a dot right after a slash
    // starts no extension.
    const char* ext;
  } cases[] = {{"image.jpg", "jpg"}, {"archive.tar.gz", "gz"}, {"dir.d/file", "d/file"},
               {"a/.b", nullptr},    {"..", nullptr},          {"noext", nullptr},
               {".profile", nullptr}, {"name.", ""}};
  for (const auto& c : cases) {
    const char* e = FindFileExt(c.name, static_cast<std::uint32_t>(std::strlen(c.name)));
    if (c.ext) {
      ASSERT_NE(e, nullptr) << c.name;
      EXPECT_STREQ(e, c.ext) << c.name;
    } else {
      EXPECT_EQ(e, nullptr) << c.name;
    }
  }
  Units wname = W("font.ttf");
  const std::uint16_t* we = FindFileExtW(wname.data(), 8);
  ASSERT_NE(we, nullptr);
  EXPECT_EQ(we - wname.data(), 5);

  char path[32];
  // The result excludes the terminator: 5 + 1 + 5 = 11. A slash already present on either side is
  // not doubled, and an empty directory adds none.
  EXPECT_EQ(JoinPath("fonts", "a.ttf", path, sizeof(path)), 11u);
  EXPECT_STREQ(path, "fonts/a.ttf");
  EXPECT_EQ(JoinPath("fonts/", "a.ttf", path, sizeof(path)), 11u);
  EXPECT_STREQ(path, "fonts/a.ttf");
  EXPECT_EQ(JoinPath("fonts", "/a.ttf", path, sizeof(path)), 11u);
  EXPECT_EQ(JoinPath("", "a.ttf", path, sizeof(path)), 5u);
  EXPECT_STREQ(path, "a.ttf");
  EXPECT_EQ(JoinPath("fonts", "a.ttf", path, 11), 0u);  // no room for the terminator
  EXPECT_STREQ(path, "");
  EXPECT_EQ(JoinPath("fonts", "a.ttf", path, 12), 11u);
}

TEST(CRC32Test, MatchesZlibAndTheKeyVariants) {
  std::uint32_t state = 0xFFFFFFFFu;
  EXPECT_EQ(CRC32Update(state, "abc", 3), 0x352441C2u);
  // CRC32Str hashes each character as two bytes, high byte first, so three characters equal six
  // bytes for zlib. Narrow and Unicode names can thus share a key.
  const unsigned char wide[] = {0, 'a', 0, 'b', 0, 'c'};
  state = 0xFFFFFFFFu;
  EXPECT_EQ(CRC32Str(state, 0, "abc"), static_cast<std::uint32_t>(crc32(0, wide, 6)));
  std::string big(10000, 'x');
  // Since 31 is odd, i * 31 runs through all 256 byte values before it repeats.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31);
  state = 0xFFFFFFFFu;
  EXPECT_EQ(CRC32Update(state, big.data(), 10000),
            static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(big.data()), 10000)));
  std::uint32_t v = 0x04030201;
  state = 0xFFFFFFFFu;
  const unsigned char le[] = {1, 2, 3, 4};
  EXPECT_EQ(CRC32Int(state, v), static_cast<std::uint32_t>(crc32(0, le, 4)));

  // Each call starts from a fresh state, so two keys can be compared directly. Variant 1 ignores
  // spaces, 2 folds case and 3 does both.
  auto key = [](int variant, const char* s) {
    std::uint32_t st = 0xFFFFFFFFu;
    return CRC32Str(st, variant, s);
  };
  EXPECT_EQ(key(1, "Arial Bold"), key(0, "ArialBold"));
  EXPECT_EQ(key(2, "Arial Bold"), key(0, "arial bold"));
  EXPECT_EQ(key(3, "Arial Bold"), key(0, "arialbold"));
  EXPECT_NE(key(0, "Arial Bold"), key(0, "ArialBold"));
  std::uint32_t st = 0x1234;
  EXPECT_EQ(CRC32Str(st, 7, "abc"), 0x1234u);  // unknown variant: state as it was

  CString narrow, unicode;
  narrow.SetValue("/F1", 3, CString::kWinAnsi);
  // The literal is split because a hex escape takes in all hex digits that follow: \x00F would be
  // one character. The length is explicit because the text contains zero bytes.
  unicode.SetValue("\x00/\x00" "F\x00" "1", 6, CString::kUnicode | CString::kBigEndian);
  ASSERT_TRUE(unicode.IsUnicode());
  std::uint32_t k1[4], k2[4];
  std::uint32_t s1 = 0xFFFFFFFFu, s2 = 0xFFFFFFFFu;
  CRC32Keys(s1, k1, narrow);
  CRC32Keys(s2, k2, unicode);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(k1[i], k2[i]);
  // The index in the key array is the variant number, so entry 2 is the key of the lower-case
  // name.
  EXPECT_EQ(k1[2], key(0, "/f1"));
}

TEST(TextUtilTest, FontStyleSuffix) {
  char out[128];
  std::uint32_t style = 0;
  const char* n1 = "ABCDEF+Arial,BoldItalic";
  EXPECT_EQ(ParseFontStyleSuffix(n1, static_cast<std::uint32_t>(std::strlen(n1)), out, &style), 1);
  EXPECT_STREQ(out, "Arial");
  // Bold gives 0x2BC00000, which is 700 shifted left by 20 bits, and Italic sets the lowest bit.
  EXPECT_EQ(style, 0x2BC00001u);
  style = 0;
  EXPECT_EQ(ParseFontStyleSuffix("Arial,Bolder", 12, out, &style), 1);
  EXPECT_STREQ(out, "Arial");
  EXPECT_EQ(style, 0x2BC00000u);
  style = 0;
  // A result of 1 does not mean that a style was found: this name has spaces but no suffix, and it
  // comes back unchanged with style 0.
  EXPECT_EQ(ParseFontStyleSuffix("Times New Roman", 15, out, &style), 1);
  EXPECT_STREQ(out, "Times New Roman");
  EXPECT_EQ(style, 0u);
  EXPECT_EQ(ParseFontStyleSuffix("Helvetica", 9, out, &style), 0);
  std::string longName(300, 'x');
  EXPECT_EQ(ParseFontStyleSuffix(longName.c_str(), 300, out, &style), 0);
  EXPECT_EQ(std::strlen(out), 127u);
}

// The comma is found anywhere in the name, also past the given length or
// past the 127 characters that are copied.
TEST(TextUtilTest, FontStyleSuffixBeyondTheLength) {
  char out[128];
  std::uint32_t style = 0;
  // Length 5 ends just before the comma. It limits the copied name, while the style is still read
  // from the text behind it.
  EXPECT_EQ(ParseFontStyleSuffix("Arial,Bold", 5, out, &style), 1);
  EXPECT_STREQ(out, "Arial");
  EXPECT_EQ(style, 0x2BC00000u);
  style = 0;
  const std::string longName = std::string(150, 'c') + ",Italic";
  EXPECT_EQ(ParseFontStyleSuffix(longName.c_str(), static_cast<std::uint32_t>(longName.size()), out, &style), 1);
  EXPECT_EQ(std::string(out), std::string(127, 'c'));
  EXPECT_EQ(style, 1u);
}

TEST(TextUtilTest, LiteralStringsAndDecimals) {
  std::uint32_t n = 6;
  // The length variable goes in as 6 and comes back as 12: two parentheses, two plain letters and
  // four escapes of two characters each.
  char* s = EscapeLiteralString("a(b)\\\n", &n, true);
  EXPECT_STREQ(s, "(a\\(b\\)\\\\\\n)");
  EXPECT_EQ(n, std::strlen(s));
  std::free(s);
  n = 3;
  s = EscapeLiteralString("\b\t\f", &n, false);
  EXPECT_STREQ(s, "\\b\\t\\f");
  std::free(s);
  n = 0;
  s = EscapeLiteralString("", &n, false);
  EXPECT_STREQ(s, "()");
  EXPECT_EQ(n, 2u);
  std::free(s);

  char field[11] = "..........";
  EXPECT_EQ(FormatDecimal(field, 1234, 10), 4);
  EXPECT_STREQ(field, "0000001234");
  std::memcpy(field, "..........", 10);
  // Digits are aligned to the right end of a ten-character field, and the last argument is the
  // zero-padded width. The result counts significant digits, so the value 0 gives 0.
  EXPECT_EQ(FormatDecimal(field, 42, 5), 2);
  EXPECT_STREQ(field, ".....00042");
  EXPECT_EQ(FormatDecimal(field, 0, 10), 0);
  EXPECT_STREQ(field, "0000000000");
}

TEST(TextUtilTest, FontNameStringsDropSubsetPrefixes) {
  auto latin = [](const char* s) {
    CString t;
    EXPECT_EQ(DecodeFontNameString(0, reinterpret_cast<const std::uint8_t*>(s), static_cast<std::uint32_t>(std::strlen(s)), t), 0);
    std::string out;
    for (std::uint32_t i = 0; i < t.Length(); ++i) out += static_cast<char>(t.Units()[i]);
    EXPECT_TRUE(t.IsUnicode());
    return out;
  };
  EXPECT_EQ(latin("ABCDEF+GHIJKL+Name"), "Name");
  EXPECT_EQ(latin("ABCDEF+GH"), "GH");
  // A prefix is dropped while at least two characters remain after it. Dropping GHIJKL+ would
  // leave one, so it stays.
  EXPECT_EQ(latin("ABCDEF+GHIJKL+A"), "GHIJKL+A");
  EXPECT_EQ(latin("ABCDEF+X"), "ABCDEF+X");
  CString t;
  const std::uint8_t be[] = {0, 'A', 0x4E, 0x00, 0x7F};  // odd byte dropped
  EXPECT_EQ(DecodeFontNameString(0x409, be, 5, t), 0);
  ASSERT_EQ(t.Length(), 2u);
  EXPECT_EQ(t.Units()[1], 0x4E00);
  EXPECT_EQ(DecodeFontNameString(0x409, be, 0, t), 0);
  EXPECT_EQ(t.Length(), 2u);  // untouched
}

TEST(TextUtilTest, ColourValuesAndDarkening) {
  const double rgb[] = {1.0, 0.5, 0.0};
  // Mode 1 puts red in the highest of the three bytes, mode 0 in the lowest. Fractions are cut
  // off: 0.5 * 255 = 127.5 gives 0x7F.
  EXPECT_EQ(ColorValueToPacked(rgb, 3, 1), 0x007FFF00u);
  EXPECT_EQ(ColorValueToPacked(rgb, 3, 0), 0x00007FFFu);
  // Mode 2 gives a weighted grey, with 128 added for rounding: (19635 + 128 + 19177) / 256 = 152.
  EXPECT_EQ(ColorValueToPacked(rgb, 3, 2), (255u * 77 + 128 + 127 * 151) / 256);
  const double gray[] = {0.25};
  EXPECT_EQ(ColorValueToPacked(gray, 1, 0), 0x003F3F3Fu);
  // For one component mode 1 gives the inverse: 0.75 * 255 = 191.25, cut to 191.
  EXPECT_EQ(ColorValueToPacked(gray, 1, 1), 191u);
  const double cmyk[] = {0, 0, 0, 1};
  EXPECT_EQ(ColorValueToPacked(cmyk, 4, 0), 0u);
  EXPECT_EQ(ColorValueToPacked(cmyk, 4, 1), 0xFFu);
  EXPECT_EQ(ColorValueToPacked(cmyk, 2, 1), 0u);
  const double outOfRange[] = {2.0, -1.0, 0.5};
  EXPECT_EQ(ColorValueToPacked(outOfRange, 3, 0), 0x007F00FFu);
  // Each colour byte is lowered by 0x20 and stops at 0: FF gives DF, 05 gives 00, A0 gives 80. The
  // top byte is cleared.
  EXPECT_EQ(DarkenPackedColor(0x10FF05A0, 0x20), 0x00DF0080u);
}

}  // namespace textfunc_test

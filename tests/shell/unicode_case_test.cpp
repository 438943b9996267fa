/*
 * Exercises UTF-8 encoding and stepping, case mapping and comparison of UTF-8 and 16-bit text, and
 * a small integer-keyed map. Ownership differs between the two text families: the UTF-8 mappers
 * hand back a buffer released with free, which MapWith takes care of, while the 16-bit mappers
 * return arrays the tests release with delete[]. Lengths are in bytes for both, so a 16-bit text
 * of three units is passed as 6. Expected UTF-8 text is written as byte escapes, split into
 * separate literals where a following letter would be read as another hex digit.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shell/sdk/int_map.h"
#include "shell/sdk/unicode_case.h"

namespace unicode_case_test {

using namespace shellsdk;

namespace {
const unsigned char* U(const char* s) { return reinterpret_cast<const unsigned char*>(s); }

std::string MapWith(void (*f)(const unsigned char*, size_t, unsigned char**, size_t*),
                    const std::string& in) {
  unsigned char* out = nullptr;
  size_t n = 0;
  f(U(in.c_str()), in.size(), &out, &n);
  // Copies by the reported length, not up to a zero byte, and before the buffer is freed.
  std::string r(reinterpret_cast<char*>(out), n);
  std::free(out);
  return r;
}

std::vector<uint16_t> Units(const char* ascii) {
  // Widens each char to one 16-bit unit, which is right for ASCII alone; a UTF-8 sequence would
  // become several wrong units.
  return std::vector<uint16_t>(ascii, ascii + std::strlen(ascii));
}
}  // namespace

TEST(ShellUTF8, EncodeAndDecode) {
  // Four bytes for the longest sequence plus the terminating zero; the memcmp of 4 bytes below
  // checks that zero after the three of U+20AC.
  unsigned char buf[5];
  EXPECT_EQ(UTF8Encode(0x20AC, buf), 3);
  EXPECT_EQ(0, std::memcmp(buf, "\xE2\x82\xAC", 4));
  // 0x200000 needs 22 bits and the four-byte form holds 21, so nothing is encoded and the buffer
  // becomes an empty string.
  EXPECT_EQ(UTF8Encode(0x200000, buf), 0);
  EXPECT_EQ(buf[0], 0);
  for (uint32_t cp : {0x41u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu, 0x1FFFFFu}) {
    UTF8Encode(cp, buf);
    const unsigned char* p = buf;
    EXPECT_EQ(UTF8DecodeAndAdvance(&p), cp);
    EXPECT_EQ(static_cast<size_t>(p - buf), std::strlen(reinterpret_cast<char*>(buf)));
  }
}

TEST(ShellUTF8, AdvanceAndBackupStopAtTheEnds) {
  const std::string s = "a\xC3\xA9\xE2\x82\xAC" "b";
  const unsigned char* begin = U(s.c_str());
  const unsigned char* end = begin + s.size();
  const unsigned char* p = begin;
  AdvanceUTF8(&p, end, 2);
  EXPECT_EQ(p - begin, 3);
  AdvanceUTF8(&p, end, 10);
  EXPECT_EQ(p, end);
  // The text is 1+2+3+1 = 7 bytes, so two steps back from the end pass "b" (to 6) and the
  // three-byte sign (to 3).
  BackupUTF8(&p, begin, 2);
  EXPECT_EQ(p - begin, 3);
  BackupUTF8(&p, begin, 10);
  EXPECT_EQ(p, begin);
}

TEST(ShellCase, TableHasTheExpectedPairs) {
  EXPECT_EQ(kCaseUpper[0], 0x41);
  EXPECT_EQ(kCaseUpper[kCasePairCount - 1], 0xFF3A);
  EXPECT_EQ(kCaseLower[kCasePairCount - 1], 0xFF5A);
  for (int i = 1; i < kCasePairCount; ++i) ASSERT_LT(kCaseUpper[i - 1], kCaseUpper[i]);
}

TEST(ShellCase, SingleCodePoints) {
  EXPECT_EQ(UnicodeCharToUpper(0x03C3), 0x03A3u);
  EXPECT_EQ(UnicodeCharToLower(0x03C2), 0x03C3u);
  EXPECT_EQ(UnicodeCharToUpper(0x00DF), 0x00DFu);
  // The answer is that of the low 16 bits, 0x41.
  EXPECT_EQ(UnicodeCharToLower(0x10041), 0x61u);
  EXPECT_EQ(UnicodeCharToUpper(0x0073), 0x53u);  // not the long s
  EXPECT_EQ(UnicodeCharToLower(0x212A), 0x6Bu);
  EXPECT_EQ(UnicodeCharToLower(0x0130), 0x0130u);
  EXPECT_EQ(UnicodeCharToLower(0x03F2), 0x03C3u);
  EXPECT_EQ(UnicodeCharToLower(0x24B6), 0x24D0u);
  // Mu and iota go back to the Greek capitals, not to the micro sign or the
  // combining ypogegrammeni that also fold to them.
  EXPECT_EQ(UnicodeCharToUpper(0x03BC), 0x039Cu);
  EXPECT_EQ(UnicodeCharToUpper(0x03B9), 0x0399u);
  EXPECT_EQ(UnicodeCharToLower(0x00B5), 0x03BCu);
  EXPECT_EQ(UpperCaseIndex(0x31), -1);
  EXPECT_EQ(LowerCaseIndex(0x61), 0);
}

TEST(ShellCase, UTF8Mapping) {
  EXPECT_EQ(MapWith(UTF8ToUpper, "gr\xC3\xBC\xC3\x9F" "e \xCF\x83"), "GR\xC3\x9C\xC3\x9F" "E \xCE\xA3");
  EXPECT_EQ(MapWith(UTF8ToLower, "\xCE\xA3\xCE\x91"), "\xCF\x83\xCE\xB1");
  EXPECT_EQ(MapWith(UTF8Capitalize, "hELLO wORLD\tok"), "Hello World\tOk");
  // A sequence cut at the end of the text is not read past.
  EXPECT_EQ(MapWith(UTF8ToUpper, "a\xE2\x82").size(), 4u);
  size_t n = 99;
  // A null output pointer asks for the length alone; n starts at 99 so an untouched value would
  // show.
  UTF8ToUpper(U("abc"), 3, nullptr, &n);
  EXPECT_EQ(n, 3u);
}

TEST(ShellCase, Comparisons) {
  EXPECT_EQ(UTF8StringCompare(U("abc"), 3, U("ABD"), 3, true), -1);
  EXPECT_EQ(UTF8StringCompare(U("ab"), 2, U("abc"), 3, false), -1);
  EXPECT_EQ(UTF8StringCompare(U("\xCF\x83"), 2, U("\xCE\xA3"), 2, true), 0);
  // Without case folding the first differing byte decides: 0xCF is above 0xCE.
  EXPECT_EQ(UTF8StringCompare(U("\xCF\x83"), 2, U("\xCE\xA3"), 2, false), 1);
  const auto a = Units("abc"), b = Units("ABD");
  EXPECT_EQ(UCS2StringCompare(a.data(), 6, b.data(), 6, true), -1);
  EXPECT_EQ(UCS2StringCompare(a.data(), 6, a.data(), 4, false), 1);
  EXPECT_EQ(UCS2StringCompare(a.data(), 6, a.data(), 6, false), 0);
}

TEST(ShellCase, UCS2Capitalize) {
  for (auto [in, want] : {std::pair<const char*, const char*>{"hello world", "Hello World"},
                          {"HELLO", "Hello"}}) {
    const auto u = Units(in);
    uint16_t* r = UCS2Capitalize(u.data(), u.size() * 2);
    EXPECT_EQ(std::vector<uint16_t>(r, r + u.size()), Units(want));
    delete[] r;
  }
  const auto u = Units("aB");
  uint16_t* lower = UCS2ToLower(u.data(), 4);
  uint16_t* upper = UCS2ToUpper(u.data(), 4);
  EXPECT_EQ(std::vector<uint16_t>(lower, lower + 2), Units("ab"));
  EXPECT_EQ(std::vector<uint16_t>(upper, upper + 2), Units("AB"));
  delete[] lower;
  delete[] upper;
}

TEST(ShellCase, Caseless) {
  EXPECT_TRUE(UTF8IsCaseless(U("123 ,.!"), 7));
  EXPECT_FALSE(UTF8IsCaseless(U("12a"), 3));
}

TEST(ShellIntMap, HashSpreadAndReplace) {
  // Both results are the low two bytes swapped: 0x0001 gives 0x0100 and 0x0400 gives 0x0004.
  EXPECT_EQ(IntMap<unsigned short>::hashInteger(1), 0x100u);
  EXPECT_EQ(IntMap<unsigned short>::hashInteger(1024), 0x004u);
  IntMap<unsigned short> m;
  m.AddEntry(1, 10);
  m.AddEntry(1024, 20);
  m.AddEntry(1, 30);
  unsigned short v = 0;
  EXPECT_TRUE(m.GetEntry(1, v));
  EXPECT_EQ(v, 30);
  EXPECT_TRUE(m.GetEntry(1024, v));
  EXPECT_EQ(v, 20);
  EXPECT_FALSE(m.GetEntry(2, v));
}

}  // namespace unicode_case_test

/*
 * Pins the exact answers of the number, byte-order, comparison, memory, rectangle and sorting
 * helpers, including results a caller might not expect, such as a search that passes over a match.
 * The two sorters work on positions, not values, so the tests supply the compare and swap steps:
 * VectorSorter carries its vector with it, while OrderCompare and OrderSwap reach theirs through
 * gOrderValues, which has to be set before each orderSorter call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "shell/sdk/byte_utils.h"

namespace sdk_utils_test {

using namespace shellsdk;

namespace {
std::string Bytes(const shellsdk::string& s) { return std::string(s.CString(), s.Length()); }
}  // namespace

TEST(ShellNumbers, TextToNumberFollowsBlanksSignAndDigits) {
  // Reading stops at the first byte after the number that is not a digit, so the x ends -42; text
  // without digits gives 0.
  EXPECT_EQ(uatoll("  -42x"), -42);
  EXPECT_EQ(uatoll("+7"), 7);
  EXPECT_EQ(uatoll("abc"), 0);
  EXPECT_EQ(uatol("123", 2), 12);
  EXPECT_EQ(uatol("  -9", 4), -9);
  EXPECT_EQ(uatol("  -9", 3), 0);  // no digit inside the first n bytes
  EXPECT_EQ(uatol("4294967297"), 1);  // truncated to 32 bits
}

TEST(ShellNumbers, NumberToTextFormats) {
  EXPECT_EQ(Bytes(ultohexa(255)), "000000FF");
  EXPECT_EQ(Bytes(udtoa(1.5, true)), "1.500000e+00");
  EXPECT_EQ(Bytes(udtoa(1.5, false)), "1.5");
  EXPECT_EQ(Bytes(ultoa(-12)), "-12");
  EXPECT_EQ(Bytes(uulltoa(18446744073709551615ull)), "18446744073709551615");
  EXPECT_EQ(Bytes(ulltoa(-9000000000ll)), "-9000000000");
  EXPECT_EQ(ultoa(1).Encoding(), kEncodingASCII);
}

TEST(ShellNumbers, DecimalPointIsAlwaysADotAndTheLocaleStays) {
  const char* before = setlocale(LC_NUMERIC, nullptr);
  // Copied at once, because a later setlocale call may overwrite the text it returned.
  const std::string saved = before ? before : "";
  EXPECT_DOUBLE_EQ(uatod("2.25"), 2.25);
  const char* after = setlocale(LC_NUMERIC, nullptr);
  EXPECT_EQ(saved, after ? after : "");
}

TEST(ShellBytes, ByteOrderFunctions) {
  EXPECT_EQ(uhtonl(0x11223344u), 0x44332211u);
  EXPECT_EQ(uhtons(0x1122), 0x2211);
  EXPECT_EQ(SwapEndianLongLong(0x0102030405060708ll), 0x0807060504030201ll);
  unsigned char buf[4];
  nstorelong(buf, 0x01020304u);
  EXPECT_EQ(0, std::memcmp(buf, "\x01\x02\x03\x04", 4));
  EXPECT_EQ(nloadlong(buf), 0x01020304u);
  EXPECT_EQ(ReadLongAsBits(buf), 0x01020304u);
  EXPECT_EQ(ReadShortAsBits(buf), 1u);
  unsigned char d[8];
  hstoredouble8(d, 1.0);
  // The store and the load use opposite byte orders, so the eight bytes are reversed in between to
  // get 1.0 back.
  std::reverse(d, d + 8);
  EXPECT_EQ(hloaddouble8(d), 1.0);
  EXPECT_EQ(SwapEndianDouble(SwapEndianDouble(3.5)), 3.5);
}

TEST(ShellBytes, BitsAndFourCharCodes) {
  EXPECT_EQ(Bytes(WriteShortAsBits(0x1234)), std::string("\x34\x12", 2));
  EXPECT_EQ(Bytes(WriteLongAsBits(0x1234)), std::string("\x00\x00\x12\x34", 4));
  EXPECT_EQ(Bytes(FourCharCodeToString(0x54455854)), "TEXT");
  EXPECT_EQ(FourCharCodeToString(0x54455854).Encoding(), kEncodingMacRoman);
  // Three bytes do not make a code; the answer is four question marks, 0x3F each.
  EXPECT_EQ(StringToFourCharCode(MakeString("abc", 3, kEncodingASCII)), 0x3F3F3F3Fu);
  EXPECT_EQ(StringToFourCharCode(MakeString("TEXT", 4, kEncodingASCII)), 0x54455854u);
}

TEST(ShellCompare, LengthAwareComparisons) {
  // Where one text begins the other, the shorter sorts first; the answer is exactly 1 or -1, not a
  // byte difference.
  EXPECT_EQ(ustrcmp("abc", 3, "ab", 2), 1);
  EXPECT_EQ(ustrcmp("ab", 2, "abc", 3), -1);
  EXPECT_EQ(ustrcmp("", 0, "a", 1), -1);
  EXPECT_EQ(ustrcmp("a", 1, "", 0), 1);
  EXPECT_EQ(ustrcmpi("AbC", 3, "abc", 3), 0);
  EXPECT_EQ(ustrcmpi("ABc", 3, "abcd", 4), -1);
  // Mac Roman folding: a-grave (0x88) upper-cases to 0xCB.
  EXPECT_EQ(ustrcmpi("\x88x", 2, "\xCB", 1), 1);
  EXPECT_EQ(ustrcmpi(nullptr, nullptr), 0);
  EXPECT_EQ(ustrcmpi(nullptr, "a"), -1);
  EXPECT_EQ(ustrcmpi("a", nullptr), 1);
  EXPECT_EQ(utoupper('q'), 'Q');
  // 0xF5 is the dotless i in Mac Roman, whose capital is the plain I, 0x49.
  EXPECT_EQ(utoupper(0xF5), 0x49);
}

TEST(ShellMemory, SearchMissesMatchInsideFailedPartialMatch) {
  EXPECT_EQ(umemcmp("xxabcx", "abc", 3, 6), 2);
  // The pattern stands at offset 1, but the scan has already used the first two a's when it fails
  // at the third, and it does not go back to offset 1.
  EXPECT_EQ(umemcmp("aaab", "aab", 3, 4), -1);
  EXPECT_EQ(umemcmp("ab", "abc", 3, 2), -1);
  char text[16] = "ab";
  char* p = text;
  ustrcat(&p, "cd");
  EXPECT_STREQ(text, "abcd");
  unsigned char pstr[8] = {3, 'x', 'y', 'z', 0, 0, 0, 0};
  // A plain forward copy would overwrite x with the 3 before reading it, and then spread the 3
  // onward.
  pstrcpy(pstr + 1, pstr);  // overlapping copy
  EXPECT_EQ(0, std::memcmp(pstr + 1, "\x03xyz", 4));
}

TEST(ShellRects, InsideAndSmaller) {
  const ZJ::Rect r{0, 0, 10, 10}, inner{2, 2, 5, 5};
  // Shared edges count as inside, so a rectangle lies in itself but is not smaller than itself.
  EXPECT_TRUE(InRect(r, r));
  EXPECT_FALSE(SmallerRect(r, r));
  EXPECT_TRUE(InRect(inner, r));
  EXPECT_TRUE(SmallerRect(inner, r));
  EXPECT_FALSE(InRect(r, inner));
}

namespace {
struct VectorSorter : sorterDelegate {
  std::vector<int>& v;
  int calls = 0;
  explicit VectorSorter(std::vector<int>& values) : v(values) {}
  bool less(long i, long j) override {
    ++calls;
    return v[static_cast<size_t>(i)] < v[static_cast<size_t>(j)];
  }
  void swap(long i, long j) override {
    ++calls;
    std::swap(v[static_cast<size_t>(i)], v[static_cast<size_t>(j)]);
  }
};

std::vector<int>* gOrderValues = nullptr;
int gOrderCalls = 0;
int OrderCompare(long i, long j, sortDirection direction) {
  ++gOrderCalls;
  const int a = (*gOrderValues)[static_cast<size_t>(i)], b = (*gOrderValues)[static_cast<size_t>(j)];
  const int c = a < b ? -1 : (a > b ? 1 : 0);
  // Flipping the sign for a negative direction turns the ascending order into a descending one;
  // equal values stay 0.
  return direction > 0 ? c : -c;
}
void OrderSwap(long i, long j, sortDirection) {
  ++gOrderCalls;
  std::swap((*gOrderValues)[static_cast<size_t>(i)], (*gOrderValues)[static_cast<size_t>(j)]);
}
}  // namespace

TEST(ShellSorting, BothSortersMatchStdSortOnRandomAndOrderedInput) {
  std::mt19937 rng(7);
  for (int size : {0, 1, 2, 5, 6, 7, 31, 200, 1000}) {
    // Four inputs: random values from 0 to 49, so the larger sizes hold many duplicates; rising;
    // falling from size to 1; and all equal.
    for (int kind = 0; kind < 4; ++kind) {
      std::vector<int> v(static_cast<size_t>(size));
      for (int i = 0; i < size; ++i)
        v[static_cast<size_t>(i)] = kind == 0   ? static_cast<int>(rng() % 50)
                                    : kind == 1 ? i
                                    : kind == 2 ? size - i
                                                : 3;
      std::vector<int> expected = v;
      std::sort(expected.begin(), expected.end());

      std::vector<int> a = v;
      VectorSorter s(a);
      sorter(size, &s);
      EXPECT_EQ(a, expected) << "sorter size " << size << " kind " << kind;

      std::vector<int> b = v;
      gOrderValues = &b;
      orderSorter(0, size, OrderCompare, OrderSwap, 1);
      EXPECT_EQ(b, expected) << "orderSorter size " << size << " kind " << kind;

      std::vector<int> c = v;
      gOrderValues = &c;
      orderSorter(0, size, OrderCompare, OrderSwap, -1);
      std::vector<int> descending(expected.rbegin(), expected.rend());
      EXPECT_EQ(c, descending) << "orderSorter down size " << size << " kind " << kind;
    }
  }
}

TEST(ShellSorting, TrivialInputsMakeNoCalls) {
  std::vector<int> one{5};
  VectorSorter s(one);
  sorter(1, &s);
  EXPECT_EQ(s.calls, 0);
  std::vector<int> v{3, 1, 2};
  gOrderValues = &v;
  // The counter is shared by the tests, so it starts again from zero here; direction 0 means no
  // sorting.
  gOrderCalls = 0;
  orderSorter(0, 3, OrderCompare, OrderSwap, 0);
  EXPECT_EQ(gOrderCalls, 0);
  EXPECT_EQ(v, (std::vector<int>{3, 1, 2}));
}

TEST(ShellBytes, ContainsOnlyLowBytes) {
  EXPECT_TRUE(VectorStuff()->ContainsOnlyLowBytes(reinterpret_cast<const unsigned char*>("abc"), 3));
  // 0x80 is the lowest byte with its top bit set, so it is the first that no longer counts as low.
  EXPECT_FALSE(VectorStuff()->ContainsOnlyLowBytes(reinterpret_cast<const unsigned char*>("a\x80"), 2));
  EXPECT_EQ(VectorStuff(), VectorStuff());
}

}  // namespace sdk_utils_test

/*
 * Exercises the PDF scanning helpers: keyword matching, skipping of tokens and nested structures,
 * number, string and date parsing, number formatting, bit reading and the backward keyword search.
 * Most tests wrap their input in Buf, pass the begin and end pointers to a helper, and then check
 * both the result and how far the cursor moved. The cursor checks matter as much as the values,
 * because a caller goes on scanning from that position. Expected offsets are byte counts from the
 * start of the input. The tests share no state, and the random one uses a fixed seed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/drv_scan.h"
#include "foundation/drv_string.h"

namespace scan_test {

using namespace DOCDRV;

namespace {

// Holds text in an exactly sized heap block so that sanitizers catch any
// read past its end.
struct Buf {
  // No terminator is copied, so a helper that relies on one reads past the block. An empty string
  // still asks for one byte because malloc(0) may return null; size stays 0, so begin() equals
  // end().
  explicit Buf(const std::string& s) : size(s.size()) {
    data = static_cast<char*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(data, s.data(), size);
  }
  ~Buf() { std::free(data); }
  // The destructor frees data, so a copied Buf would free the same block twice.
  Buf(const Buf&) = delete;
  Buf& operator=(const Buf&) = delete;
  const char* begin() const { return data; }
  const char* end() const { return data + size; }
  std::size_t Offset(const char* p) const { return static_cast<std::size_t>(p - data); }
  char* data;
  std::size_t size;
};

// Copies UTF-16 text into the 16-bit unit type that the W parsers take. The range ends after the
// last character, with no terminator in it.
struct WBuf {
  explicit WBuf(const std::u16string& s) : units(s.begin(), s.end()) {}
  const std::uint16_t* begin() const { return units.data(); }
  const std::uint16_t* end() const { return units.data() + units.size(); }
  std::vector<std::uint16_t> units;
};

} // namespace

TEST(ScanTest, KeywordsNeedATokenEnd) {
  // A keyword matches when the data ends after it or when a space or delimiter follows, including
  // the % that opens a comment. In "object" a regular character follows, and "ob" is too short.
  struct Case {
    const char* data;
    bool match;
  } cases[] = {{"obj<<", true}, {"obj", true}, {"obj 1", true}, {"object", false}, {"ob", false}, {"obj%c", true}};
  for (const auto& c : cases) {
    Buf b(c.data);
    EXPECT_EQ(IsPDFKeyword("obj", b.begin(), b.end()), c.match) << c.data;
  }
  Buf upper("OBJ/");
  EXPECT_FALSE(IsPDFKeyword("obj", upper.begin(), upper.end()));
  EXPECT_TRUE(IsPDFKeywordNoCase("obj", upper.begin(), upper.end()));
  EXPECT_FALSE(IsPDFKeyword(nullptr, upper.begin(), upper.end()));
  // MatchToken moves the cursor past the word and the white space after it: four letters and two
  // spaces give 6, which leaves the cursor on "false" for the next look-up.
  Buf t("true  false");
  const char* cur = t.begin();
  EXPECT_TRUE(MatchToken("true", cur, t.end()));
  EXPECT_EQ(t.Offset(cur), 6u);
  const char* table[] = {"null", "true", "false", "true"};
  EXPECT_EQ(FindKeyword(table, 4, cur, t.end()), 2);
  Buf tr("true");
  EXPECT_EQ(FindKeyword(table, 4, tr.begin(), tr.end()), 3);  // reached from the far end first
  // For an unknown key the cursor passes the whole pair, so a caller can go on with the next key.
  // The name takes 8 bytes, the space 1 and the array 5, which gives 14; the space after the array
  // is left.
  Buf kv("/Unknown [1 2] /Next");
  cur = kv.begin();
  const char* keys[] = {"/Type", "/Size"};
  EXPECT_EQ(FindStrInList(keys, 2, cur, kv.end()), -1);
  EXPECT_EQ(kv.Offset(cur), 14u);  // past the name and its value
}

TEST(ScanTest, SkippingStructures) {
  // The > inside the string must not count as a closing mark. The inner dictionary ends at 12, the
  // string at 17 and the outer dictionary at 19.
  Buf dict("<</A<</B 1>>/C(>)>>rest");
  EXPECT_EQ(dict.Offset(SkipPDFDict(dict.begin(), dict.end())), 19u);
  // Inner parentheses nest, and the escaped one does not close anything, so the string ends after
  // its tenth byte.
  Buf str("(a(b)c\\)d)x");
  EXPECT_EQ(str.Offset(SkipPDFString(str.begin(), str.end())), 10u);
  Buf hex("<414>x");
  EXPECT_EQ(hex.Offset(SkipPDFString(hex.begin(), hex.end())), 5u);
  // The brackets inside the string and inside the comment are ignored. The comment ends at the
  // line break, so the bracket after the 4 is the one that closes the array.
  Buf arr("[1 [2 (]) <<\\/K [3]>>] %]\n 4]x");
  EXPECT_EQ(arr.Offset(SkipPDFArray(arr.begin(), arr.end())), 29u);
  Buf proc("{ 1 {dup} if /n{}def [2] }x");
  EXPECT_EQ(proc.Offset(SkipToClosing(proc.begin(), proc.end())), 26u);
  for (const char* open : {"(abc", "<41", "[1 2", "<</A 1", "{ 1 2"}) {
    // One of the two skippers reaching the end is enough here; the loop does not fix which of them
    // handles which opener.
    Buf b(open);
    EXPECT_EQ(SkipPDFToken(b.begin(), b.end()) == b.end() || SkipToClosing(b.begin(), b.end()) == b.end(), true)
        << open;
  }
  // The two failures differ: an array that is never closed runs to the end, while data that does
  // not start with a bracket leaves the position where it was.
  Buf unclosed("[1 2");
  EXPECT_EQ(SkipPDFArray(unclosed.begin(), unclosed.end()), unclosed.end());
  Buf notArr("x");
  EXPECT_EQ(SkipPDFArray(notArr.begin(), notArr.end()), notArr.begin());

  // The escape #20 is passed over as part of the name; the next slash ends it at 9.
  Buf name("/Name#20x/Next");
  const char* cur = name.begin();
  SkipName(cur, name.end());
  EXPECT_EQ(name.Offset(cur), 9u);
  Buf num("-12.50x");
  cur = num.begin();
  SkipNumber(cur, num.end());
  EXPECT_EQ(num.Offset(cur), 6u);
  Buf comments("  % one\r\n% two\n  /X");
  EXPECT_EQ(comments.Offset(SkipSpacesAndComments(comments.begin(), comments.end())), 17u);
  // Started on a key, SkipPDFValue passes the name, the comment and the dictionary after it, and
  // stops right behind the closing marks at 21.
  Buf val("/Key %c\n << /A [1] >> /Next");
  cur = val.begin();
  SkipPDFValue(cur, val.end());
  EXPECT_EQ(val.Offset(cur), 21u);
  // A closing mark is not a token to skip, so the position does not move. A loop built on
  // SkipPDFToken has to handle that case or it would not end.
  Buf tok(">>");
  EXPECT_EQ(SkipPDFToken(tok.begin(), tok.end()), tok.begin());
}

TEST(ScanTest, DeepNestingEndsWithoutExhaustingTheStack) {
  // This makes 200,000 openers and no closer. The second check starts one byte later, on the first
  // dictionary.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "[<<";
  Buf b(deep);
  EXPECT_EQ(SkipPDFArray(b.begin(), b.end()), b.end());
  EXPECT_EQ(SkipPDFDict(b.begin() + 1, b.end()), b.end());
}

TEST(ScanTest, RandomInputStaysInBounds) {
  std::mt19937 rng(99);
  const char alphabet[] = "()<>[]{}/%\\ \n\r0123456789.-+abcE";
  for (int round = 0; round < 2000; ++round) {
    std::string s(rng() % 24, ' ');
    // The array size includes the terminating zero; subtracting 1 keeps it out of the random text.
    for (auto& c : s) c = alphabet[rng() % (sizeof(alphabet) - 1)];
    Buf b(s);
    const char* e = b.end();
    // The loop includes p == e, so every helper in it also gets an empty range.
    for (const char* p = b.begin(); p <= e; ++p) {
      EXPECT_LE(SkipPDFToken(p, e), e);
      EXPECT_LE(SkipToClosing(p, e), e);
      const char* cur = p;
      SkipPDFValue(cur, e);
      EXPECT_LE(cur, e);
      std::uint32_t len, consumed;
      int hex = 0;
      // The returned text belongs to the caller and is released with free, which also accepts the
      // null of an empty or missing string.
      char* str = ParsePDFString(p, e, &len, &hex, &consumed);
      EXPECT_LE(consumed, static_cast<std::uint32_t>(e - p));
      std::free(str);
      double d;
      ParseDouble(p, e, cur, d);
      EXPECT_LE(cur, e);
    }
    // The result is not looked at; the call is there for the memory accesses it makes.
    FindTokenBackward("obj", b.end(), b.begin());
  }
}

TEST(ScanTest, UnsignedAndSignedIntegers) {
  // The limit is tested on the first nine digits. In "5294967296" they are 529496729, above
  // 429496728, so the tenth digit is consumed but not added. In "12345678901234" the tenth digit
  // still counts, and the last four are just passed over.
  struct Case {
    const char* text;
    bool ok;
    std::uint32_t value;
    std::size_t consumed;
  } cases[] = {
      {"4294967289", true, 429496728u * 10 + 9, 10}, // exactly at the limit
      {"5294967296", true, 529496729u, 10},          // first nine above the limit: ten consumed
      {"12345678901234", true, 1234567890u, 14},
      {"x", false, 0, 0},
      {"", false, 0, 0},
      {"007", true, 7, 3},
  };
  for (const auto& c : cases) {
    Buf b(c.text);
    // The null cursor and the 99 make the failing cases meaningful: ParseUInt must set the cursor
    // to the start and the value to 0 itself.
    const char* cur = nullptr;
    std::uint32_t v = 99;
    EXPECT_EQ(ParseUInt(b.begin(), b.end(), cur, v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(b.Offset(cur), c.consumed) << c.text;
  }
  // Leading zeros use up the ten digits. The 1 is the twelfth, so it is lost, yet the cursor
  // passes it.
  Buf zeros("000000000001");
  const char* cur;
  std::uint32_t v;
  EXPECT_EQ(ParseDigits(zeros.begin(), zeros.end(), cur, v), 10u);
  EXPECT_EQ(v, 0u);  // at most ten digits count
  EXPECT_EQ(zeros.Offset(cur), 12u);

  // The byte 0xAD is taken as a minus sign; its literal is split so that the 5 is not read as part
  // of the hex escape. A sign without digits fails with 0, and 4294967295 wraps to -1.
  struct ICase {
    const char* text;
    bool ok;
    std::int32_t value;
  } icases[] = {{"-", false, 0}, {"+x", false, 0}, {"\xAD" "5", true, -5}, {"+17", true, 17}, {"-0", true, 0},
                {"4294967295", true, -1}};
  for (const auto& c : icases) {
    Buf b(c.text);
    std::int32_t iv = 99;
    EXPECT_EQ(ParseInt(b.begin(), b.end(), cur, iv), c.ok) << c.text;
    EXPECT_EQ(iv, c.value) << c.text;
  }
  Buf prefix("-12abc");
  EXPECT_EQ(ParseIntPrefix(prefix.begin(), prefix.end(), cur), -12);
  EXPECT_EQ(prefix.Offset(cur), 3u);
  // Without digits the result is 0, so the return value alone does not tell this from a real zero.
  Buf nodigits("abc");
  EXPECT_EQ(ParseIntPrefix(nodigits.begin(), nodigits.end(), cur), 0);
  Buf hex("1aF0zz");
  EXPECT_EQ(ParseHex(hex.begin(), hex.end(), cur), 0x1AF0u);
  EXPECT_EQ(hex.Offset(cur), 4u);
  // The first digit is passed separately and at most two more are read, so the 4 stays unread.
  // count covers just the digits taken after the first.
  Buf oct("1234");
  int count = -1;
  EXPECT_EQ(ParseOctalEscape('1', oct.begin() + 1, oct.end(), count), 0123u);
  EXPECT_EQ(count, 2);
  Buf oct2("7x");
  EXPECT_EQ(ParseOctalEscape('7', oct2.begin() + 1, oct2.end(), count), 7u);
  EXPECT_EQ(count, 0);
}

TEST(ScanTest, RealNumbers) {
  // An exponent is never applied: after a fraction it is consumed ("-3.25e2" gives -3.25 and 7
  // bytes), after a plain integer it ends the number ("1e5" gives 1 and 1 byte). Ten decimals
  // count towards the value; further ones are consumed.
  struct Case {
    const char* text;
    bool ok;
    double value;
    std::size_t consumed;
  } cases[] = {
      {".5", true, 0.5, 2},          {"-3.25e2", true, -3.25, 7},   {"7", true, 7, 1},
      {"1e5", true, 1, 1},           {"-.75", true, -0.75, 4},      {"+2.5", true, 2.5, 4},
      {"\xAD" "1.5", true, -1.5, 4}, {"-", false, 0, 0},            {"x", false, 0, 0},
      {"0.123456789012", true, 0.1234567890, 14}, {"3.", true, 3, 2}, {"1.5-2", true, 1.5, 5},
  };
  for (const auto& c : cases) {
    Buf b(c.text);
    const char* cur = nullptr;
    double d = 99;
    EXPECT_EQ(ParseDouble(b.begin(), b.end(), cur, d), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(d, c.value) << c.text;
    EXPECT_EQ(b.Offset(cur), c.consumed) << c.text;
    float f = 99;
    ParseFloat(b.begin(), b.end(), cur, f);
    EXPECT_FLOAT_EQ(f, static_cast<float>(c.value)) << c.text;
  }
  EXPECT_DOUBLE_EQ(MakeDecimal(1, 5, 1), 1.5);
  // A digit count of 12 is treated as 10, so the result is 1e-10 and not 1e-12.
  EXPECT_DOUBLE_EQ(MakeDecimal(0, 1, 12), 1e-10);
  // The low byte of U+0130 is the code of the digit 0. A parser that narrowed the units to bytes
  // would read 120 here, and would stop one unit too late in the float below.
  WBuf w(u"12\u0130");
  const std::uint16_t* wc;
  std::int32_t iv;
  EXPECT_TRUE(ParseIntW(w.begin(), w.end(), wc, iv));
  EXPECT_EQ(iv, 12);
  EXPECT_EQ(wc - w.begin(), 2);
  float f;
  WBuf wf(u"-1.5\u0130");
  EXPECT_TRUE(ParseFloatW(wf.begin(), wf.end(), wc, f));
  EXPECT_FLOAT_EQ(f, -1.5f);
  EXPECT_EQ(wc - wf.begin(), 4);
}

TEST(ScanTest, HexText) {
  // White space, including the byte 0xA0, is skipped, and another character that is no hex digit
  // ends the text. A last single digit is dropped: "4 1 4" gives one byte.
  struct Case {
    const char* text;
    std::string bytes;
  } cases[] = {{"4 1 4", "\x41"}, {"zz", ""}, {"41zz", "\x41"}, {"48\n65\xA0" "6C", "Hel"}, {"", ""}};
  for (const auto& c : cases) {
    std::uint8_t out[16];
    std::uint32_t n = HexToBin(c.text, out, static_cast<std::uint32_t>(std::strlen(c.text)));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), c.bytes) << c.text;
    EXPECT_EQ(out[n], 0);
  }
}

TEST(ScanTest, StringTokens) {
  // consumed is the offset of the closing mark, which is not counted itself; without one it is the
  // whole length. Hex strings come back as text, not decoded, with hex set to 1. There a backslash
  // is no escape, and a line break is dropped with the space after it.
  struct Case {
    std::string text;
    const char* out;
    std::uint32_t length, consumed;
    int hex;
  } cases[] = {
      {"(a\\(b\\)c)", "a(b)c", 5, 8, 0},
      {"(x(y)z)", "x(y)z", 5, 6, 0},
      {"(\\101)", "A", 1, 5, 0},
      {"(\\0053)", "\x05" "3", 2, 6, 0},
      {"(one\\\ntwo)", "onetwo", 6, 9, 0},
      {"(one\\\r\ntwo)", "onetwo", 6, 10, 0},
      {"(\\n\\r\\t\\b\\f\\q)", "\n\r\t\b\fq", 6, 13, 0},
      {"<41 42\n 43>", "41 4243", 7, 10, 1},
      {"<41\\ 4>", "41\\ 4", 5, 6, 1},
      {"(open", "open", 4, 5, 0},
      {"(end\\", "end", 3, 5, 0},
  };
  for (const auto& c : cases) {
    Buf b(c.text);
    std::uint32_t len = 99, consumed = 99;
    int hex = 9;
    char* s = ParsePDFString(b.begin(), b.end(), &len, &hex, &consumed);
    ASSERT_NE(s, nullptr) << c.text;
    EXPECT_EQ(std::string(s, len), std::string(c.out, c.length)) << c.text;
    EXPECT_EQ(s[len], 0);
    EXPECT_EQ(consumed, c.consumed) << c.text;
    EXPECT_EQ(hex, c.hex) << c.text;
    std::free(s);
  }
  // An empty string also gives null, so consumed tells the cases apart: 1 here, after the opening
  // mark, and 0 below, where no string starts and hex is left untouched.
  for (const char* empty : {"<>", "()"}) {
    Buf b(empty);
    std::uint32_t len = 9, consumed = 9;
    int hex;
    EXPECT_EQ(ParsePDFString(b.begin(), b.end(), &len, &hex, &consumed), nullptr);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(consumed, 1u);
  }
  Buf other("x");
  std::uint32_t len, consumed;
  int hex = 7;
  EXPECT_EQ(ParsePDFString(other.begin(), other.end(), &len, &hex, &consumed), nullptr);
  EXPECT_EQ(hex, 7);
  EXPECT_EQ(consumed, 0u);
  // A long string grows the buffer past its first 128 bytes.
  std::string big = "(" + std::string(1000, 'x') + ")";
  Buf bb(big);
  char* s = ParsePDFString(bb.begin(), bb.end(), &len, &hex, &consumed);
  EXPECT_EQ(len, 1000u);
  EXPECT_EQ(consumed, 1001u);
  std::free(s);
}

TEST(ScanTest, Dates) {
  auto parse = [](const char* text, std::tm& t, std::int32_t& off) {
    CString s;
    s.SetValue(text, static_cast<std::uint32_t>(std::strlen(text)), CString::kPDFDoc);
    return ParsePDFDate(s, &t, &off);
  };
  std::tm t;
  std::int32_t off;
  ASSERT_TRUE(parse("D:20160102030405+01'30'", t, off));
  // tm counts years from 1900 and months from 0. The zone offset is in seconds: 1 hour and 30
  // minutes make 5400.
  EXPECT_EQ(t.tm_year, 116);
  EXPECT_EQ(t.tm_mon, 0);
  EXPECT_EQ(t.tm_mday, 2);
  EXPECT_EQ(t.tm_hour, 3);
  EXPECT_EQ(t.tm_min, 4);
  EXPECT_EQ(t.tm_sec, 5);
  EXPECT_EQ(off, 5400);
  EXPECT_FALSE(parse("D:201601020304", t, off));  // 15 characters or fewer
  ASSERT_TRUE(parse("D:20160102030405Z", t, off));
  EXPECT_EQ(off, 0);
  ASSERT_TRUE(parse("D:20160102030405-05'00'", t, off));
  EXPECT_EQ(off, -18000);
  // The fields before the bad one are kept and the call still succeeds. The minute is reset to 0
  // rather than left at 4 from the first date, and the zone is never reached.
  ASSERT_TRUE(parse("D:2016010203xx05+01", t, off));  // stops at the first bad field
  EXPECT_EQ(t.tm_hour, 3);
  EXPECT_EQ(t.tm_min, 0);
  EXPECT_EQ(off, 0);
  EXPECT_FALSE(parse("X:20160102030405Z", t, off));
  EXPECT_FALSE(parse("D:x0160102030405Z", t, off));
  CString wide;
  // Big-endian UTF-16 with its byte order mark. The literal is split after the zeros so that a
  // following digit does not join the octal escape.
  const char utf16[] = "\xFE\xFF\0D\0:\0" "2\0" "0\0" "2\0" "0\0" "1\0" "2\0" "3\0" "1\0" "2\0" "3\0" "5\0" "9\0" "5\0" "9\0" "+\0" "0\0" "2";
  // The text contains zero bytes, so its length comes from sizeof, less the terminator.
  wide.SetValue(utf16, sizeof(utf16) - 1, CString::kUnicode);
  ASSERT_TRUE(ParsePDFDate(wide, &t, &off));
  EXPECT_EQ(t.tm_year, 120);
  EXPECT_EQ(t.tm_mon, 11);
  EXPECT_EQ(t.tm_mday, 31);
  EXPECT_EQ(off, 7200);
}

TEST(ScanTest, NumbersToText) {
  char buf[32];
  EXPECT_EQ(IntToStr(buf, 0), 1u);
  EXPECT_STREQ(buf, "0");
  // Written as a subtraction because 2147483648 does not fit an int before the minus is applied.
  EXPECT_EQ(IntToStr(buf, -2147483647 - 1), 11u);
  EXPECT_STREQ(buf, "-2147483648");
  EXPECT_EQ(AbsToStr(buf, -42), 2u);
  EXPECT_STREQ(buf, "42");
  EXPECT_EQ(UIntToStr(buf, 4294967295u), 10u);
  std::uint16_t wbuf[16];
  EXPECT_EQ(IntToStrW(wbuf, -7), 2u);
  EXPECT_EQ(wbuf[0], '-');
  EXPECT_EQ(wbuf[1], '7');

  // The argument carries one digit ahead of five decimals. That digit is ignored and trailing
  // zeros are cut: 125000 gives ".25", while 100000 and 200000 give nothing. The result points
  // behind the last character written.
  EXPECT_EQ(FracDigitsToStr(buf, 125000), buf + 3);
  EXPECT_STREQ(buf, ".25");
  EXPECT_EQ(FracDigitsToStr(buf, 100000), buf);
  EXPECT_EQ(FracDigitsToStr(buf, 200000), buf);
  FracDigitsToStr(buf, 100001);
  EXPECT_STREQ(buf, ".00001");

  EXPECT_EQ(IntToHex(buf, 0x1A, 4), 4u);
  EXPECT_STREQ(buf, "001A");
  // A width keeps the low digits, so 0x345 in two places is "45". Width 0 takes as many digits as
  // the value needs, with "00" for zero.
  EXPECT_EQ(IntToHex(buf, 0x345, 2), 2u);
  EXPECT_STREQ(buf, "45");
  EXPECT_EQ(IntToHex(buf, 0, 0), 2u);
  EXPECT_STREQ(buf, "00");
  IntToHex(buf, 0xABCDEF12, 0);
  EXPECT_STREQ(buf, "ABCDEF12");
  IntToHex(buf, 0x12345, 3);
  EXPECT_STREQ(buf, "345");
  IntToHexLower(buf, 0xBEEF, 6);
  EXPECT_STREQ(buf, "00beef");
}

TEST(ScanTest, BitReader) {
  // The bits are 10100101 11111111, read from the top. Three bits give 101, the next seven cross
  // the byte border as 0010111, and the last six are all ones.
  const std::uint8_t data[] = {0xA5, 0xFF};
  CBitReader r(data, 2);
  std::uint32_t v;
  ASSERT_TRUE(r.Read(3, v));
  EXPECT_EQ(v, 5u);
  ASSERT_TRUE(r.Read(7, v));
  EXPECT_EQ(v, 0x17u);
  ASSERT_TRUE(r.Read(6, v));
  EXPECT_EQ(v, 0x3Fu);
  EXPECT_FALSE(r.Read(1, v));
  const std::uint8_t four[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
  CBitReader r32(four, 5);
  ASSERT_TRUE(r32.Read(4, v));
  ASSERT_TRUE(r32.Read(32, v));
  EXPECT_EQ(v, 0x23456789u);
  // Four bits are left, and a read of eight fails rather than returning a short value.
  EXPECT_FALSE(r32.Read(8, v));
}

TEST(ScanTest, FindTokenBackward) {
  Buf b("trailer << /Size 5 /Root (trailer) >> startxref\n123\n%%EOF");
  // The end of the range comes before its start in the arguments. The result points just behind
  // the keyword: it starts at 38 and has 9 letters, which gives 47.
  const char* p = FindTokenBackward("startxref", b.end(), b.begin());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(b.Offset(p), 47u);
  // The word inside the dictionary is skipped with its group; the real
  // keyword stands at the start.
  p = FindTokenBackward("trailer", b.end(), b.begin());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(b.Offset(p), 7u);
  // What stands before the keyword does not matter, but a letter directly after it, as in the next
  // case, prevents the match.
  Buf partial("xstartxref 1");
  EXPECT_EQ(partial.Offset(FindTokenBackward("startxref", partial.end(), partial.begin())), 10u);
  Buf glued("startxrefs");
  EXPECT_EQ(FindTokenBackward("startxref", glued.end(), glued.begin()), nullptr);
  std::string deep = "obj ";
  for (int i = 0; i < 25; ++i) deep += "[";
  for (int i = 0; i < 25; ++i) deep += "]";
  Buf d(deep);
  EXPECT_EQ(FindTokenBackward("obj", d.end(), d.begin()), nullptr);  // nesting deeper than 20
  // The extra letter equals the keyword's own first letter and must not hide the match behind it.
  Buf ssxref("sstartxref");
  EXPECT_EQ(FindTokenBackward("startxref", ssxref.end(), ssxref.begin()), ssxref.end());
}

}  // namespace scan_test

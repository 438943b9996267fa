/*
 * Pins down the exact text the formatter writes for numbers, integers, names and strings, along
 * with the date, local time and file checks beside it. Most cases go through a helper that formats
 * into a buffer of chosen size and checks the terminator and length before handing back the text.
 * The expected strings are compared byte for byte, so a change in rounding, escaping or cut-off
 * shows up here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "foundation/drv_format.h"

namespace format_test {

using namespace DOCDRV;

namespace {
// The buffer is filled with a non-zero byte first, so the zero found at the returned length must
// have been written by the formatter. The limit is buf[room], the one extra byte, so text may fill
// the whole room.
template <class... A>
std::string Fmt(std::size_t room, const char* format, A... args) {
  std::string buf(room + 1, '\x7e');
  std::int32_t n = FormatStr(&buf[0], &buf[room], format, args...);
  EXPECT_EQ(buf[static_cast<std::size_t>(n)], '\0');
  EXPECT_LE(static_cast<std::size_t>(n), room);
  return buf.substr(0, static_cast<std::size_t>(n));
}
template <class... A>
std::string Fmt(const char* format, A... args) {
  return Fmt(400, format, args...);
}
} // namespace

TEST(FormatStr, NumbersFollowTheCompactPdfForm) {
  struct Case {
    double value;
    const char* text;
  };
  // With five decimals as the default, 0.123456 rounds to .12346 and 99.999999 carries into 100. A
  // value that rounds to zero loses its sign, and 1e30 is held at the largest double below 2^63.
  const Case cases[] = {{0, "0"},         {-1, "-1"},          {0.5, ".5"},
                        {-0.25, "-.25"},  {2.25, "2.25"},      {0.123456, ".12346"},
                        {99.999999, "100"}, {-0.0000001, "0"}, {1e-7, "0"},
                        {-0.9999999, "-1"}, {0.9999999, "1"},  {-0.0, "0"},
                        {612, "612"},     {-12.5, "-12.5"},    {1234.000004, "1234"},
                        {3e9, "3000000000"}, {-3e9, "-3000000000"},
                        {2147483648.0, "2147483648"}, {-2147483648.0, "-2147483648"},
                        {4294967296.4, "4294967296"}, {1e30, "9223372036854774784"},
                        {2147483647.3, "2147483647.3"}, {-2147483647.5, "-2147483647.5"}};
  for (const Case& c : cases) EXPECT_EQ(Fmt("%f", c.value), c.text) << c.value;
  EXPECT_EQ(Fmt("%.2f", 0.125), ".13");
  // Halves round away from zero, so 2.5 gives 3 and not the even 2.
  EXPECT_EQ(Fmt("%.0f %.0f", 2.5, -2.5), "3 -3");
  EXPECT_EQ(Fmt("%.9f", 0.123456789), ".123456789");
  // The precision of %f holds for one conversion only.
  EXPECT_EQ(Fmt("%.3f %f", 1.23456, 1.23456), "1.235 1.23456");
}

TEST(FormatStr, IntegerHexAndReferenceConversions) {
  EXPECT_EQ(Fmt("%d %u %d", -42, 4000000000u, 0), "-42 4000000000 0");
  EXPECT_EQ(Fmt("%R", 12, 0), "12 0 R");
  EXPECT_EQ(Fmt("%X", 255), "FF");
  // A hex precision is an exact digit count: 0xABCD keeps its low three digits, and 0xBEEF is
  // padded to nine further down.
  EXPECT_EQ(Fmt("%.3X", 0xABCD), "BCD");
  EXPECT_EQ(Fmt("%.3l %X", 7, 0x1F), "007 01F");  // the precision stays for the call
  EXPECT_EQ(Fmt("%.8x", 0xBEEF), "0000beef");
  EXPECT_EQ(Fmt("%.9X", 0xBEEF), "00000BEEF");
  EXPECT_EQ(Fmt("%.0X", 0xBEEF), "00");
  EXPECT_EQ(Fmt("%l", -5), "-5");
  // %l ends at the l, so the d is plain text; without a precision the number is padded to two
  // characters.
  EXPECT_EQ(Fmt("%ld", 5), "05d");
  EXPECT_EQ(Fmt("%c%%", 1), "c%");
  // "%." without a digit is plain text; its "%" goes before the next conversion.
  EXPECT_EQ(Fmt("%.x %d", 5), ".x %5");
  EXPECT_EQ(Fmt("%.%d|%d", 5, 6), ".%d|%5");
  EXPECT_EQ(Fmt("%s|%n|%N|%S", nullptr, nullptr, nullptr, nullptr), "NULL|NULL|NULL|NULL");
}

TEST(FormatStr, NamesAreEscaped) {
  EXPECT_EQ(Fmt("/%n", "A B"), "/A#20B");
  EXPECT_EQ(Fmt("/%n", "(x)"), "/(x#29");
  // %n and %a both leave 0x80 as it is, but %a turns 0xA0 into an escaped space.
  EXPECT_EQ(Fmt("/%n", "a\xe9#\x80"), "/a#E9#23\x80");
  EXPECT_EQ(Fmt("/%a", "a\x80\xa0\xe9"), "/a\x80#20#E9");
  const std::uint16_t e[] = {0x00E9, ' ', '/', 0};
  EXPECT_EQ(Fmt("/%N", e), "/\xc3\xa9#20#2F");
  // Unpaired surrogates: a high one is written as itself and the unit after
  // it is passed over; a low one is left out.
  const std::uint16_t high[] = {0xD83D, 'A', 'B', 0};
  // The literal is split because a hex escape takes every hex digit that follows, and B is one.
  EXPECT_EQ(Fmt("/%N", high), "/\xed\xa0\xbd" "B");
  const std::uint16_t low[] = {0xDC00, 'A', 0};
  EXPECT_EQ(Fmt("/%N", low), "/A");
  const std::uint16_t euro[] = {0x20AC, 0x0100, 'A', 0};
  // %S maps the euro to the single byte 0x80; U+0100 has no such byte and becomes a question mark.
  EXPECT_EQ(Fmt("(%S)", euro), "(\x80?A)");
}

TEST(FormatStr, StopsBeforeTheLimit) {
  EXPECT_EQ(Fmt(20, "%d %d", 1234, 5678), "1234 5678");
  // Nine characters would fit in 14, yet writing ends after the first number, before the space:
  // the formatter stops early and doesn't fill the room to the last byte.
  EXPECT_EQ(Fmt(14, "%d %d", 1234, 5678), "1234");
  // Long texts are cut at the limit, escapes are dropped rather than split.
  std::string longText(100, 'x');
  EXPECT_EQ(Fmt(30, "%s", longText.c_str()), std::string(30, 'x'));
  // Three escapes make 11 characters; a fourth would need 14 and is dropped whole.
  EXPECT_EQ(Fmt(13, "%n", "ab((((((((((((((("), "ab#28#28#28");
}

TEST(FloatToStr, AlwaysWritesTheIntegerPart) {
  char buf[32];
  struct Case {
    double value;
    const char* text;
  };
  // Unlike %f, this form keeps the zero before the point, and a tiny negative value keeps its sign
  // as -0.
  const Case cases[] = {{0.5, "0.5"}, {-0.5, "-0.5"}, {-0.0000001, "-0"}, {2.999999, "3"},
                        {12.25, "12.25"}, {0, "0"}, {3e9, "3000000000"}, {-5e9, "-5000000000"}};
  for (const Case& c : cases) {
    FloatToStr(buf, c.value);
    EXPECT_STREQ(buf, c.text) << c.value;
  }
}

TEST(XMPDate, WritesOffsetsAsHoursAndMinutes) {
  struct tm t {};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 12;
  t.tm_hour = 8;
  t.tm_min = 5;
  t.tm_sec = 9;
  // The longest form takes 25 characters and the terminating zero. Offsets are in seconds, so
  // -5400 becomes -01:30, and zero is written as Z.
  char buf[26];
  FormatXMPDate(t, 0, buf);
  EXPECT_STREQ(buf, "2026-12-12T08:05:09Z");
  FormatXMPDate(t, -5400, buf);
  EXPECT_STREQ(buf, "2026-12-12T08:05:09-01:30");
  FormatXMPDate(t, 1800, buf);
  EXPECT_STREQ(buf, "2026-12-12T08:05:09+00:30");
}

TEST(LocalTime, ConvertsAndReportsTheOffset) {
  struct tm t {};
  // The start value is no multiple of 60, so an offset that was never set fails the check below.
  std::int32_t offset = 99;
  EXPECT_EQ(GetLocalTime(&t, 86400 * 365, offset), 1);
  EXPECT_EQ(t.tm_year, 71);
  EXPECT_EQ(offset % 60, 0);
  EXPECT_TRUE(FileExists("/"));
  EXPECT_FALSE(FileExists("/no/such/file/here"));
  // The failed lookup just before must not leave its error code behind.
  EXPECT_EQ(errno, 0);
}

}  // namespace format_test

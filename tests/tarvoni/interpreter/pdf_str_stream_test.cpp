// Decoding of literal and hexadecimal string operands into the string
// buffer.
#include <gtest/gtest.h>

#include <string>

#include "tarvoni/interpreter/pdf_str_stream.h"

namespace pdf_str_stream_test {

namespace {

struct TStringCase {
  const char* Token;
  std::string Bytes;
  std::uint32_t Consumed;  // offset of the byte that ended the token
};

TEST(StrStream, DecodesLiteralAndHexadecimalStrings) {
  const TStringCase cases[] = {
      {"(a(b)c)", "a(b)c", 6},
      {"(a\\)b)", "a)b", 5},
      {"(\\101)", "A", 5},
      {"(\\0053)", std::string("\x05" "3", 2), 6},
      {"(\\9x)", std::string("\x09x", 2), 4},
      {"(ab\\\r\ncd)", "abcd", 8},
      {"(\\n\\r\\t\\b\\f\\q)", "\n\r\t\b\fq", 13},
      {"(open", "open", 5},
      {"<4E6F7>", "No", 6},
      {"<41 42>", "AB", 6},
      {"<41G42>", "A", 3},
      {"<>", "", 1},
      {"x", "", 0},
  };
  for (const TStringCase& c : cases) {
    Tarvoni::CPDFStrStream s(256);
    const std::string token = c.Token;
    std::uint32_t consumed = 99;
    const auto* p = reinterpret_cast<const std::uint8_t*>(token.data());
    const std::int32_t n = s.ReadString(p, p + token.size(), consumed);
    EXPECT_EQ(n, static_cast<std::int32_t>(c.Bytes.size())) << c.Token;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.Data() ? s.Data() : p), static_cast<std::size_t>(n > 0 ? n : 0)),
              c.Bytes)
        << c.Token;
    EXPECT_EQ(consumed, c.Consumed) << c.Token;
    if (s.Data()) {
      EXPECT_EQ(s.Data()[s.GetSize()], 0) << c.Token;
    }
  }
}

TEST(StrStream, AppendsAfterTheCurrentPositionAndGrowsByItsStep) {
  Tarvoni::CPDFStrStream s(256);
  const std::string first = "(abc)";
  std::uint32_t consumed = 0;
  const auto* p = reinterpret_cast<const std::uint8_t*>(first.data());
  ASSERT_EQ(s.ReadString(p, p + first.size(), consumed), 3);
  EXPECT_EQ(s.GetCapacity(), 256u);
  const std::string second = "(" + std::string(300, 'x') + ")";
  p = reinterpret_cast<const std::uint8_t*>(second.data());
  ASSERT_EQ(s.ReadString(p, p + second.size(), consumed), 300);
  EXPECT_EQ(s.GetSize(), 303u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.Data()), 4), "abcx");
  EXPECT_EQ(s.GetCapacity(), 512u);
  s.Truncate(0);
  EXPECT_EQ(s.GetSize(), 0u);
}

// The buffer grows when the write offset reaches two bytes before its end;
// a seek cuts the buffer there.
TEST(StrStream, GrowsBeforeItsLastTwoBytesAndSeeksByCutting) {
  struct TCase {
    std::size_t Length;
    std::uint32_t Capacity;
  };
  for (const TCase& c : {TCase{253, 256}, TCase{254, 512}, TCase{300, 512}}) {
    Tarvoni::CPDFStrStream s(256);
    const std::string text = "(" + std::string(c.Length, 'x') + ")";
    std::uint32_t consumed = 0;
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    ASSERT_EQ(s.ReadString(p, p + text.size(), consumed), static_cast<std::int32_t>(c.Length));
    EXPECT_EQ(s.GetCapacity(), c.Capacity) << c.Length;
    EXPECT_EQ(s.Data()[c.Length], 0) << c.Length;
  }
  Tarvoni::CPDFStrStream s(256);
  const std::string text = "(abc)";
  std::uint32_t consumed = 0;
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  ASSERT_EQ(s.ReadString(p, p + text.size(), consumed), 3);
  s.Seek(1);
  EXPECT_EQ(s.GetSize(), 1u);
  EXPECT_EQ(s.GetPosition(), 1u);
}

// A call without a token reads nothing: the size drops to 0, the position
// stays where the last string ended, and the next string still appends.
TEST(StrStream, ACallWithoutATokenEmptiesTheSize) {
  Tarvoni::CPDFStrStream s(256);
  const std::string text = "(abc)";
  std::uint32_t consumed = 7;
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  ASSERT_EQ(s.ReadString(p, p + text.size(), consumed), 3);
  EXPECT_EQ(s.ReadString(nullptr, nullptr, consumed), 0);
  EXPECT_EQ(consumed, 0u);
  EXPECT_EQ(s.GetSize(), 0u);
  EXPECT_EQ(s.GetPosition(), 3u);
  const std::string next = "<4142>";
  p = reinterpret_cast<const std::uint8_t*>(next.data());
  ASSERT_EQ(s.ReadString(p, p + next.size(), consumed), 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.Data()), s.GetSize()), "abcAB");
  // A token that is no string appends nothing; the stream ends where the
  // last string ended.
  const std::string other = "x";
  p = reinterpret_cast<const std::uint8_t*>(other.data());
  EXPECT_EQ(s.ReadString(p, p + other.size(), consumed), 0);
  EXPECT_EQ(s.GetSize(), 5u);
  EXPECT_EQ(s.GetPosition(), 5u);
}

} // namespace

}  // namespace pdf_str_stream_test

/*
 * Feeds short texts to the parser's token readers and checks the values, return flags, log entries
 * and error codes they give for numbers, names and strings. The fixture attaches a text as the
 * source without opening it as a document, so a read starts at its first byte. A case loads its
 * text, reads one token and compares; the next load replaces the source of the same parser.
 * Refusals come in two forms: ReadNumber returns false, while names and strings raise
 * CDrvException.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "reader_test_support.h"
#include "tarvoni/reader/pdf_file_parser.h"

namespace pdf_lexer_test {

using namespace Tarvoni;

namespace {

// Ok is the expected return value of ReadNumber. Int is compared only where IsInt is set and Real
// only where it is not, so the other one is a filler.
struct TNumberCase {
  const char* Text;
  bool Ok;
  bool IsInt;
  std::int32_t Int;
  float Real;
};

class LexerTest : public ::testing::Test {
 protected:
  void Load(const std::string& text) {
    // The parser gets the bytes of the member, not of the argument, so they stay alive between
    // Load and the read even when the caller passed a temporary.
    m_Text = text;
    ASSERT_EQ(m_Parser.AttachSource(ReaderTest::Bytes(m_Text), m_Text.size(), false), 0);
  }
  std::string m_Text;
  DOCDRV::CErrLog m_Log;
  // Declared after m_Log, whose address it takes: members are destroyed in reverse order, so the
  // log outlives the parser.
  CPDFFileParser m_Parser{&m_Log};
};

TEST_F(LexerTest, ReadsNumbersWithTheirLimits) {
  const TNumberCase cases[] = {
      {"12 ", true, true, 12, 0},
      {"12)", true, true, 12, 0},
      {"12abc ", false, true, 12, 0},
      {"-7 ", true, true, -7, 0},
      {"+5 ", true, true, 5, 0},
      {"3.14159265 ", true, false, 0, 3.141592f},
      {". ", true, false, 0, 0.0f},
      {"-.5 ", true, false, 0, -0.5f},
      {"- ", false, false, 0, 0},
      {"4294967292 ", true, true, -4, 0},         // a 32-bit value written unsigned: its signed value
      {"4294967295 ", true, true, -1, 0},
      {"2147483648 ", true, true, INT32_MIN, 0},  // above the largest int32: wraps
      {"4294967296 ", true, true, INT32_MAX, 0},  // beyond 32 bits: held at the largest int32
      {"-99999999999 ", true, true, INT32_MIN, 0},
      {"-3000000000 ", true, true, INT32_MIN, 0},  // below the smallest int32: held there, still negative
      {"4294967296.5 ", true, false, 0, 4294967296.5f},
      {"1.5e2 ", true, false, 0, 150.0f},
      {"1.0E-400 ", true, false, 0, 1e-38f},      // exponents clamp to 38
      {"12", false, true, 12, 0},                 // an integer at the very end of the file is not complete
      {"1.25", true, false, 0, 1.25f},             // a real there is
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    Load(c.Text);
    bool isInt = false;
    std::int32_t iv = 0;
    float fv = 0;
    EXPECT_EQ(m_Parser.ReadNumber(isInt, iv, fv), c.Ok);
    if (!c.Ok && std::strcmp(c.Text, "12abc ") != 0) continue;  // 12abc: value set, result false
    EXPECT_EQ(isInt, c.IsInt);
    if (c.IsInt)
      EXPECT_EQ(iv, c.Int);
    else
      EXPECT_FLOAT_EQ(fv, c.Real);
  }
}

// The same whole numbers as the file wrote them, to be written back so.
TEST_F(LexerTest, ReadsWholeNumbersAsWritten) {
  const struct {
    const char* Text;
    std::int64_t Written;
  } cases[] = {{"12 ", 12},
               {"-7 ", -7},
               {"4294967292 ", 4294967292ll},
               {"2147483648 ", 2147483648ll},
               {"-3000000000 ", -3000000000ll},
               {"-99999999999 ", -99999999999ll},
               {"99999999999999999999999 ", INT64_MAX}};  // held at the largest there is
  for (const auto& c : cases) {
    Load(c.Text);
    bool isInt = false;
    // The 64-bit variable selects the ReadNumber overload that keeps the number as written:
    // 4294967292 stays that here, where the 32-bit one gives -4.
    std::int64_t written = 0;
    float fv = 0;
    EXPECT_TRUE(m_Parser.ReadNumber(isInt, written, fv)) << c.Text;
    EXPECT_TRUE(isInt) << c.Text;
    EXPECT_EQ(written, c.Written) << c.Text;
  }
}

TEST_F(LexerTest, ReadUIntReadsTheThirtyTwoBitRangeAndHoldsAtItsEnd) {
  // 4294967299 is 2^32 + 3, so wrapping would give 3; the expected 4294967295 shows the value is
  // held instead. Leading zeros do not count towards the limit.
  struct {
    const char* Text;
    std::uint32_t Value;
  } cases[] = {{"4294967289 ", 4294967289u}, {"4294967292 ", 4294967292u}, {"4294967295 ", 4294967295u},
               {"4294967299 ", 4294967295u}, {"99999999999999999999999 ", 4294967295u}, {"0000000000012 ", 12u}};
  for (const auto& c : cases) {
    Load(c.Text);
    std::uint32_t v = 0;
    ASSERT_TRUE(m_Parser.ReadUInt(v)) << c.Text;
    EXPECT_EQ(v, c.Value) << c.Text;
  }
}

TEST_F(LexerTest, DecodesNameEscapesAndBoundsLength) {
  // The slash belongs to the name. #42 is the byte 0x42, 'B'; a single digit, as in #4, gives
  // 0x04; #G1 gives a zero byte and leaves the 1 as text. The literal is split before that 1 so
  // that C++ does not read \01 as one escape.
  struct {
    const char* Text;
    std::string Name;
  } cases[] = {
      {"/A#42 ", "/AB"},
      {"/AB ", "/AB"},
      {"/A#4 ", std::string("/A\x04", 3)},
      {"/A#G1 ", std::string("/A\0" "1", 4)},
      {"/Type/Page", "/Type"},
  };
  for (const auto& c : cases) {
    Load(c.Text);
    const char* text = nullptr;
    std::uint32_t len = 0;
    m_Parser.ReadName(text, len);
    EXPECT_EQ(std::string(text, len), c.Name) << c.Text;
  }
  m_Log.FreeAll();
  // With the slash this makes 128 bytes: the name is still returned whole, but leaves one log
  // entry.
  Load("/" + std::string(127, 'x') + " ");
  const char* text = nullptr;
  std::uint32_t len = 0;
  m_Parser.ReadName(text, len);
  EXPECT_EQ(len, 128u);
  EXPECT_EQ(m_Log.Count(), 1);
  Load("/" + std::string(488, 'x') + " ");
  try {
    m_Parser.ReadName(text, len);
    FAIL() << "a name of 489 bytes must be refused";
  } catch (const DOCDRV::CDrvException& e) {
    EXPECT_EQ(e.Code(), ERR_NAME_TOO_LONG);
  }
}

TEST_F(LexerTest, DecodesLiteralAndHexStrings) {
  // \053 is octal for '+', a backslash before a line end removes both, and an unknown escape such
  // as \q loses only its backslash. An odd count of hex digits is filled up with 0: 414 gives 0x41
  // 0x40, "A@".
  struct {
    const char* Text;
    std::string Value;
  } cases[] = {
      {"(a(b)c) ", "a(b)c"},
      {"(a\\053b) ", "a+b"},
      {"(one\\\ntwo) ", "onetwo"},
      {"(one\\\r\ntwo) ", "onetwo"},
      {"(\\n\\r\\t\\b\\f\\(\\)\\\\\\q) ", "\n\r\t\b\f()\\q"},
      {"(\\0) ", std::string(1, '\0')},
      {"<48 65 6C6C6F> ", "Hello"},
      {"<414> ", "A@"},
  };
  TObjIdent ident{1, 0};
  for (const auto& c : cases) {
    Load(c.Text);
    std::uint8_t* data = nullptr;
    std::uint32_t len = 0;
    m_Parser.ReadString(ident, data, len, false);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), len), c.Value) << c.Text;
  }
  for (const char* empty : {"() ", "<> "}) {
    Load(empty);
    // Both outputs start with junk, so the checks prove that an empty string sets them rather than
    // leaving them alone.
    std::uint8_t* data = reinterpret_cast<std::uint8_t*>(1);
    std::uint32_t len = 7;
    m_Parser.ReadString(ident, data, len, false);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(len, 0u);
  }
}

TEST_F(LexerTest, RaisesAtTheEndOfDataInsideAString) {
  for (const char* text : {"(abc", "<4142", "(abc\\"}) {
    Load(text);
    std::uint8_t* data = nullptr;
    std::uint32_t len = 0;
    try {
      m_Parser.ReadString(TObjIdent{1, 0}, data, len, false);
      // ADD_FAILURE does not return, so the remaining texts are still tried.
      ADD_FAILURE() << text;
    } catch (const DOCDRV::CDrvException& e) {
      EXPECT_EQ(e.Code(), ERR_READ_FILE) << text;
    }
  }
}

}  // namespace

}  // namespace pdf_lexer_test

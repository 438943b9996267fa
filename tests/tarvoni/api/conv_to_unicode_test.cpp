// 8-bit text of a code page to UTF-16 through the flat entry, compared with
// the C library's iconv for the same code page.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"

namespace conv_to_unicode_test {

namespace {

std::string g_message;
std::int32_t KeepMessage(const void*, std::int32_t, const char* message, std::int32_t) {
  g_message = message;
  return 0;
}
// The answer that frees the document after the report.
std::int32_t EndDocumentOnReport(const void*, std::int32_t, const char* message, std::int32_t) {
  g_message = message;
  return 1;
}

// The UTF-16 units iconv gives for the bytes; false when iconv has no such
// code page or cannot convert the bytes.
bool IconvUTF16(const char* codePage, const std::string& bytes, std::u16string* out) {
  iconv_t cd = iconv_open("UTF-16LE", codePage);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::vector<char> buffer(bytes.size() * 4 + 8);
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* to = buffer.data();
  std::size_t toLeft = buffer.size();
  const bool ok = iconv(cd, &in, &inLeft, &to, &toLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
  iconv_close(cd);
  if (!ok) return false;
  out->clear();
  for (const char* p = buffer.data(); p + 1 < to; p += 2)
    out->push_back(char16_t(std::uint8_t(p[0]) | std::uint8_t(p[1]) << 8));
  return true;
}

std::u16string Units(const std::uint16_t* text) {
  std::u16string s;
  if (text)
    for (; *text; ++text) s.push_back(char16_t(*text));
  return s;
}

class ConvToUnicode : public ::testing::Test {
 protected:
  void SetUp() override {
    pdf = Tarvoni::NewPDF();
    ASSERT_NE(pdf, nullptr);
    ASSERT_EQ(Tarvoni::SetOnErrorProc(pdf, nullptr, KeepMessage), 1);
    g_message.clear();
  }
  void TearDown() override { Tarvoni::DeletePDF(pdf); }
  Tarvoni::IPDF* pdf = nullptr;
};

// Code pages by their engine number and iconv name.
struct SingleByteCase {
  std::int32_t codePage;
  const char* iconvName;
};

TEST_F(ConvToUnicode, EverySingleByteAgreesWithIconv) {
  const SingleByteCase cases[] = {
      {0, "CP1250"},        {1, "CP1251"},       {2, "CP1252"},       {3, "CP1253"},      {6, "CP1256"},
      {9, "ISO-8859-2"},    {14, "ISO-8859-7"},  {20, "ISO-8859-15"}, {23, "CP437"},      {26, "CP850"},
      {36, "CP866"},        {38, "CP874"},       {12, "ISO-8859-5"},  {27, "CP852"},
  };
  for (const SingleByteCase& c : cases) {
    int compared = 0;
    for (int byte = 1; byte < 256; ++byte) {
      const std::string text(1, char(byte));
      std::u16string expected;
      // Bytes the code page leaves undefined have no iconv answer to compare;
      // control codes are left out too, since the tables serve text drawn
      // with fonts (Windows code pages show DEL as a bullet there).
      if (!IconvUTF16(c.iconvName, text, &expected)) continue;
      if (expected.size() == 1 && (expected[0] < 0x20 || (expected[0] >= 0x7F && expected[0] < 0xA0))) continue;
      const std::uint16_t* got = Tarvoni::ConvToUnicode(pdf, text.c_str(), c.codePage);
      ASSERT_NE(got, nullptr) << c.iconvName << " byte " << byte << ": " << g_message;
      EXPECT_EQ(Units(got), expected) << c.iconvName << " byte 0x" << std::hex << byte;
      ++compared;
    }
    EXPECT_GE(compared, 150) << c.iconvName;
  }
}

TEST_F(ConvToUnicode, WholeTextsAndMultiByteCodePagesAgreeWithIconv) {
  const struct {
    std::int32_t codePage;
    const char* iconvName;
    std::string text;
  } cases[] = {
      {2, "CP1252", "Caf\xE9 \x80 5 \x93quoted\x94"},
      {1, "CP1251", "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0"},
      {53, "CP932", "\x93\xFA\x96\x7B\x8C\xEA abc \xB1\xB2"},
      {44, "GBK", "\xD6\xD0\xCE\xC4 text"},
      {54, "CP949", "\xC7\xD1\xB1\xB9\xBE\xEE"},
      {55, "CP950", "\xA4\xA4\xA4\xE5"},
  };
  for (const auto& c : cases) {
    std::u16string expected;
    ASSERT_TRUE(IconvUTF16(c.iconvName, c.text, &expected)) << c.iconvName;
    const std::uint16_t* got = Tarvoni::ConvToUnicode(pdf, c.text.c_str(), c.codePage);
    ASSERT_NE(got, nullptr) << c.iconvName << ": " << g_message;
    EXPECT_EQ(Units(got), expected) << c.iconvName;
  }
}

TEST_F(ConvToUnicode, ResultsStayValidForTheNextFewConversions) {
  const std::uint16_t* first = Tarvoni::ConvToUnicode(pdf, "first", 2);
  const std::uint16_t* second = Tarvoni::ConvToUnicode(pdf, "second", 2);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(Units(first), u"first");
  EXPECT_EQ(Units(second), u"second");
}

// A conversion that has nothing to give answers null and reports nothing:
// an error callback that would end the document on any report leaves the
// open page, and the file, as they were.
TEST(ConvToUnicodeOfNothing, GivesNullWithoutReportingAndKeepsTheDocument) {
  const std::string path = engineobj_test::TmpPath("conv_to_unicode.pdf");
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::SetOnErrorProc(pdf, nullptr, EndDocumentOnReport), 1);
  g_message.clear();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, path.c_str()), 1);
  ASSERT_EQ(Tarvoni::Append(pdf), 1);
  const struct {
    const char* text;
    std::int32_t codePage;
  } cases[] = {
      {nullptr, 2}, {"", 2}, {"", 53}, {"abc", 39},  // Unicode is no 8-bit code page
      {"abc", 63},  {"abc", -1}, {"abc", 1000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Tarvoni::ConvToUnicode(pdf, c.text, c.codePage), nullptr) << c.codePage;
    EXPECT_EQ(g_message, "") << c.codePage;
    EXPECT_EQ(Tarvoni::GetPageCount(pdf), 1) << c.codePage;
  }
  EXPECT_EQ(Tarvoni::EndPage(pdf), 1) << g_message;
  EXPECT_EQ(Tarvoni::CloseFile(pdf), 1) << g_message;
  Tarvoni::DeletePDF(pdf);
  std::string check;
  EXPECT_TRUE(engineobj_test::QpdfCheck(path, &check)) << check;
}

}  // namespace

}  // namespace conv_to_unicode_test

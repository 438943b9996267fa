// Recognition of formatted-text tags and the checks of their parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tarvoni/text/formatted/ftext_tags.h"

namespace ftext_tags_test {

using namespace Tarvoni;

namespace {

// Passes the exact bounds of `text`, so short input such as "u" ends at the end pointer. The
// result is -1 when no tag is recognised.
std::int32_t Kind(const std::string& text, bool* alignment = nullptr) {
  bool a = false;
  const std::int32_t k = ParseFTextTag(text.data(), text.data() + text.size(), a);
  if (alignment) *alignment = a;
  return k;
}

// Reads the parameter of `tag` (three characters, the last "[") followed by `rest`.
bool Param(const std::string& tag, const std::string& rest, TFTextTagParam& p, std::string* tail = nullptr) {
  const std::string text = tag + rest;
  bool a = false;
  const std::int32_t kind = ParseFTextTag(text.data(), text.data() + text.size(), a);
  // An unrecognised tag gives false just as a refused parameter does, and leaves `p` and `tail`
  // untouched.
  if (kind < 0) return false;
  const char* cursor = nullptr;
  // The parameter starts at offset 3, so `tag` must be exactly three characters long.
  const bool ok = ParseFTextTagParam(kind, text.data() + 3, text.data() + text.size(), cursor, p);
  // The cursor points into the local `text`, so the remainder is copied out before returning; the
  // string's terminating null ends the copy.
  if (tail && cursor) *tail = std::string(cursor);
  return ok;
}

} // namespace

TEST(FTextTags, RecognisesTagsCaseSensitively) {
  bool alignment = false;
  EXPECT_EQ(Kind("ul#", &alignment), ftkUnderline);
  EXPECT_FALSE(alignment);
  EXPECT_EQ(Kind("ju#", &alignment), 3);
  EXPECT_TRUE(alignment);
  EXPECT_EQ(Kind("EL#"), ftkEndList);
  EXPECT_EQ(Kind("BM["), ftkBookmark);
  // Wrong case, the wrong third character, too few characters and unknown letters are all refused.
  for (const char* text : {"UL#", "ul[", "ulx", "u", "", "LI#", "xx#"}) EXPECT_EQ(Kind(text), -1) << text;
}

TEST(FTextTags, ChecksValueRanges) {
  struct Case {
    const char* tag;
    const char* rest;
    bool valid;
  } cases[] = {
      {"FS[", "0]", false},    {"FS[", "-3]", false},        {"FS[", "12pt]", true},
      {"CS[", "100]", false},  {"CS[", "99.9]", true},       {"TR[", "-100]", false},
      {"TL[", "0]", false},    {"TL[", "256]", false},       {"TL[", "255]", true},
      {"LD[", "0]", true},     {"CS[", "0.00000001]", true}, {"CS[", "0.000000001]", false},
      {"BM[", "]", false},     {"FS[", "12", false},         {"TS[", "50]", true},
      {"FC[", "x]", false},    {"FT[", "Helvetica]", true},
  };
  // Rows sit on both sides of a limit where they can: TL takes 255 but not 256, CS takes 99.9 but
  // not 100. Zero is refused for TL yet accepted for LD, and "12" fails for want of its closing
  // bracket.
  for (const Case& c : cases) {
    TFTextTagParam p;
    EXPECT_EQ(Param(c.tag, c.rest, p), c.valid) << c.tag << c.rest;
  }
  TFTextTagParam p;
  ASSERT_TRUE(Param("FS[", "12pt]", p));
  EXPECT_FLOAT_EQ(p.F1, 12.0f);
}

// Only the first number is required. A later one that is absent or refused falls back to its
// default without failing the tag: "12, 300, -5]" still gives 12, with the default character and
// distance 10.
TEST(FTextTags, ListItemDefaultsAndNumbers) {
  struct Case {
    const char* rest;
    float x;
    std::int32_t character;
    float distance;
  } cases[] = {
      {"12]", 12, DEFAULT_LIST_CHAR, 10},
      {"12, 300, -5]", 12, DEFAULT_LIST_CHAR, 10},
      {"12,1003,4]", 12, 1003, 4},
      {"5 , 42 , 7.5]", 5, 42, 7.5f},
      {"1,20]", 1, DEFAULT_LIST_CHAR, 10},
  };
  for (const Case& c : cases) {
    // A fresh parameter for each row keeps values of the row before from passing as defaults.
    TFTextTagParam p;
    ASSERT_TRUE(Param("LI[", c.rest, p)) << c.rest;
    EXPECT_FLOAT_EQ(p.F1, c.x) << c.rest;
    EXPECT_EQ(p.I, c.character) << c.rest;
    EXPECT_FLOAT_EQ(p.F2, c.distance) << c.rest;
  }
  TFTextTagParam p;
  EXPECT_FALSE(Param("LI[", "x]", p));
}

TEST(FTextTags, FontByHandleOrNameAndColourAsInteger) {
  TFTextTagParam p;
  ASSERT_TRUE(Param("FT[", "2]", p));
  EXPECT_EQ(p.I, 2);
  ASSERT_TRUE(Param("FT[", "Arial]", p));
  // A name is marked by -1 in the field that otherwise holds the handle.
  EXPECT_EQ(p.I, -1);
  // 64 characters is the longest name accepted.
  EXPECT_TRUE(Param("FT[", std::string(64, 'a') + "]", p));
  EXPECT_FALSE(Param("FT[", std::string(65, 'a') + "]", p));
  ASSERT_TRUE(Param("FC[", "0x00FF]", p));
  // The number ends at the "x", leaving 0, where a hexadecimal reading would give 255.
  EXPECT_EQ(p.I, 0);  // hexadecimal is not read
}

TEST(FTextTags, CursorStopsOnTheClosingBracket) {
  TFTextTagParam p;
  std::string tail;
  ASSERT_TRUE(Param("LD[", "14]rest", p, &tail));
  // The bracket itself is not consumed; the caller has to step over it.
  EXPECT_EQ(tail, "]rest");
}

TEST(FTextTags, UnitsOfUtf16Text) {
  const std::u16string text = u"FS[9.5]";
  // `char16_t` and `std::uint16_t` are distinct types of the same width here, hence the cast.
  const auto* units = reinterpret_cast<const std::uint16_t*>(text.data());
  bool alignment = true;
  const std::int32_t kind = ParseFTextTag(units, units + text.size(), alignment);
  ASSERT_EQ(kind, ftkFontSize);
  TFTextTagParam p;
  const std::uint16_t* cursor = nullptr;
  ASSERT_TRUE(ParseFTextTagParam(kind, units + 3, units + text.size(), cursor, p));
  EXPECT_FLOAT_EQ(p.F1, 9.5f);
  EXPECT_EQ(*cursor, u']');
}

}  // namespace ftext_tags_test

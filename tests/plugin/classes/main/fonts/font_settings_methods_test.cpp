// Font-source settings and the missing-glyph report through the main
// class: settings read back as set, the search order always has four
// entries, and glyphs a font lacks come back as text of the kind the
// program wrote.
#include <cstdint>
#include <string>

#include "document_fixture.h"
#include "font_files.h"

namespace font_settings_methods_test {

namespace {

using simhost::Object;
using simhost::String;

// Sets font options on an open page and reads them back through the matching getters, then writes
// a character the font lacks and asks for the missing text. Two fixture helpers turn host objects
// into plain strings for comparison: Order lists the search order as numbers, Missing gives the
// lacking glyphs as UTF-8. Both release the object they receive, so a test can call them as often
// as it likes.
constexpr std::int32_t fbtTrueType = 0, fbtOpenType = 2, fbtDisabled = 4, cpUnicode = 0x27;
const char* kDejaVuSans = test_fonts::FontFile("DejaVu Sans:style=Book");

class FontSettingsMethods : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    // A typed null variable makes the call template deduce an Object* argument, which a bare
    // nullptr would not.
    Object* nil = nullptr;
    ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", nil));
    ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  }
  void TearDown() override {
    // The texts go first, since the base TearDown checks that nothing is left in the host.
    ReleaseTexts();
    DocumentTest::TearDown();
  }
  std::string Order() {
    Object* order = host.Call<Object*>(doc, "GetFontSearchOrder as integer()");
    std::string text;
    // UBound is the last index, not the length, hence the <=. Every number is followed by a space,
    // so the expected strings end in one; a null array gives an empty string.
    for (std::int64_t i = 0; order && i <= host.UBound(order); ++i)
      text += std::to_string(host.ArrayGet<std::int32_t>(order, i)) + " ";
    if (order) host.Unlock(order);
    return text;
  }
  std::string Missing() {
    String* s = host.Call<String*>(doc, "GetMissingGlyphsString as String");
    // A null result and an empty string both come out as "".
    const std::string text = s ? host.Convert(s, kUTF8) : "";
    if (s) host.Unlock(s);
    return text;
  }
};

TEST_F(FontSettingsMethods, SettingsReadBackAsSet) {
  for (bool use : {false, true}) {
    EXPECT_TRUE(host.Call<bool>(doc, "SetUseStdFonts", use));
    EXPECT_EQ(host.Call<bool>(doc, "GetUseStdFonts as Boolean"), use);
    EXPECT_TRUE(host.Call<bool>(doc, "SetUseSystemFonts", use));
    EXPECT_EQ(host.Call<bool>(doc, "GetUseSystemFonts as Boolean"), use);
  }
  EXPECT_TRUE(host.Call<bool>(doc, "SetItalicAngle", 12.5));
  EXPECT_DOUBLE_EQ(host.Call<double>(doc, "GetItalicAngle as double"), 12.5);

  // An upper bound of -1 makes an empty array, which the appends then fill from index 0.
  Object* order = host.NewArray(simhost::arraytype::kInteger, -1);
  host.ArrayAppend<std::int32_t>(order, fbtOpenType);
  host.ArrayAppend<std::int32_t>(order, fbtTrueType);
  host.Call<void>(doc, "SetFontSearchOrder", order);
  // Two entries were given, and the places left over are filled with fbtDisabled (4).
  EXPECT_EQ(Order(), "2 0 4 4 ");
  // Only the first four elements count.
  for (std::int32_t v : {1, 3, 2, 9}) host.ArrayAppend<std::int32_t>(order, v);
  // The array now holds 2 0 1 3 2 9, and the final 2 and 9 are dropped.
  host.Call<void>(doc, "SetFontSearchOrder", order);
  EXPECT_EQ(Order(), "2 0 1 3 ");
  host.Unlock(order);
  Object* nil = nullptr;
  host.Call<void>(doc, "SetFontSearchOrder", nil);
  // A nil array is accepted without an exception and disables all four places.
  EXPECT_EQ(Order(), "4 4 4 4 ");
  host.Call<void>(doc, "SetFontSearchOrderEx", fbtTrueType, fbtOpenType, fbtDisabled, std::int32_t(1));
  EXPECT_EQ(Order(), "0 2 4 1 ");
  EXPECT_FALSE(host.TakeException());
}

TEST_F(FontSettingsMethods, MissingGlyphsComeBackAsText) {
  EXPECT_EQ(Missing(), "");
  const char* loadEx =
      "LoadFontEx(Filepath as string, Style as integer, size as double, Embed as Boolean = false, CodePage as "
      "integer = 2, CollectionIndex as UInt32 = 0) as integer";
  // Font handles start at 0, so only a negative result is a failure.
  ASSERT_GE(host.Call<std::int32_t>(doc, loadEx, Text(kDejaVuSans), std::int32_t(0), 10.0, true, cpUnicode, 0u), 0);
  ASSERT_TRUE(host.Call<bool>(doc, "WriteText(PosX as double, PosY as double, aText as string) as Boolean", 50.0,
                              700.0, Text("a\xE4\xB8\xAD")));  // "a" and U+4E2D
  // The font has the "a", so only the three UTF-8 bytes of U+4E2D come back.
  EXPECT_EQ(Missing(), "\xE4\xB8\xAD");
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile as Boolean"));
}

}  // namespace

}  // namespace font_settings_methods_test

/*
 * Runs a font through the engine's own stream and string types. The first test opens a font file
 * as an engine stream, writes a subset holding the letter A and copies it into a memory stream.
 * The second converts font names between CFontString and CString in both directions, wide and
 * ANSI.
 */
#include <gtest/gtest.h>

#include "font/drv_font_output.h"
#include "font/drv_font_stream.h"
#include "font/drv_glyph_manager.h"
#include "font/drv_truetype.h"
#include "font_test_util.h"
#include "foundation/drv_stream.h"

namespace {

using namespace DRV_FONT;

TEST(EngineStreams, FontIsReadFromAnEngineFileStreamAndWrittenIntoAMemoryStream) {
  DOCDRV::CStream file;
  ASSERT_TRUE(file.OpenFile(fonttest::kDejaVuSans, "rb"));
  CFontStream stream;
  ASSERT_EQ(stream.AttachStream(file), 0);
  EXPECT_GT(stream.Size(), 100000u);
  // Starts null and is filled through the address given to the CTrueType constructor, so it is
  // used only after Open has returned 0.
  IGlyphManager* map = nullptr;
  TFontMetrics metrics;
  std::uint32_t cp = 2;
  {
    CTrueType font(&stream, &map, &metrics, nullptr);
    ASSERT_EQ(font.Open(nullptr, nullptr, nullptr, false, nullptr, 0, 0, false, &cp, false), 0);
    map->Add(0, 0, 0, 0);
    std::uint16_t g = map->GetGlyph('A');
    map->Add('A', g, map->GetGlyphWidth(g), 'A');
    font.WriteSubset(CFontString::FromUTF16(u"DejaVu Sans"), CFontString::FromAnsi("DejaVuSans"));
    DOCDRV::CStream out(1024);
    ASSERT_EQ(font.GetOutputStream().CopyTo(out), static_cast<std::int32_t>(font.GetOutputStream().Size()));
    EXPECT_EQ(out.GetSize(), font.GetOutputStream().Size());
  }
  // The inner block ends the lifetime of font first, since font was given this pointer's address.
  delete map;
}

}  // namespace

#include "foundation/drv_string.h"

namespace engine_stream_test {

namespace {

TEST(EngineStrings, FontNamesRoundTripThroughEngineStringValues) {
  using DRV_FONT::CFontString;
  DOCDRV::CString wide;
  const std::uint16_t units[] = {0x5B8B, 0x4F53};  // 宋体
  ASSERT_EQ(wide.SetUnicode(units, 2), 0);
  CFontString name = CFontString::FromValue(wide);
  EXPECT_TRUE(name.IsWide());
  EXPECT_EQ(name.Text(), std::u16string(u"\u5B8B\u4F53"));
  DOCDRV::CString back;
  ASSERT_EQ(name.ToValue(back), 0);
  EXPECT_TRUE(back.IsUnicode());
  // Counts UTF-16 units, not bytes.
  EXPECT_EQ(back.Length(), 2u);
  DOCDRV::CString ansi;
  ASSERT_EQ(CFontString::FromAnsi("Arial").ToValue(ansi), 0);
  EXPECT_FALSE(CFontString::FromValue(ansi).IsWide());
  EXPECT_EQ(CFontString::FromValue(ansi).ToAnsi(), "Arial");
}

}  // namespace

}  // namespace engine_stream_test

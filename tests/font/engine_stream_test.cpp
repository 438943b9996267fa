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
  delete map;
}

}  // namespace

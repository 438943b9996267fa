#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "font/drv_font_errors.h"
#include "font/drv_font_stream.h"
#include "font/drv_glyph_manager.h"
#include "font/drv_glyph_outline.h"
#include "font/drv_truetype.h"
#include "font/drv_truetype_outline.h"
#include "font_test_util.h"
#include "foundation/drv_errlog.h"
#include "test_requirements.h"

namespace truetype_outline_test {

namespace {

using namespace DRV_FONT;

struct LineSink : IGlyphOutlineSink {
  std::vector<std::string> lines;
  void Add(const char* op, std::initializer_list<double> v) {
    std::string s = op;
    char buf[32];
    for (double d : v) {
      std::snprintf(buf, sizeof(buf), " %.3f", d);
      s += buf;
    }
    lines.push_back(s);
  }
  void MoveTo(double x, double y) override { Add("M", {x, y}); }
  void LineTo(double x, double y) override { Add("L", {x, y}); }
  void QuadTo(double cx, double cy, double x, double y) override { Add("Q", {cx, cy, x, y}); }
  void CubicTo(double a, double b, double c, double d, double x, double y) override { Add("C", {a, b, c, d, x, y}); }
  void Close() override { lines.push_back("Z"); }
};

struct OpenTTF {
  CFontStream stream;
  IGlyphManager* map = nullptr;
  TFontMetrics metrics;
  std::unique_ptr<CTrueType> font;
  ~OpenTTF() {
    font.reset();
    delete map;
  }
  std::int32_t Open(const std::vector<std::uint8_t>& bytes) {
    stream.AttachBuffer(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    font = std::make_unique<CTrueType>(&stream, &map, &metrics, nullptr);
    std::uint32_t cp = 2;
    return font->Open(nullptr, nullptr, nullptr, false, nullptr, 0, 0, false, &cp, false);
  }
};

struct Case {
  const char* font;
  std::vector<const char*> glyphs;
};

class TrueTypeOutlines : public ::testing::TestWithParam<Case> {};

// Simple glyphs, composites and nested composites draw as fontTools draws
// them.
TEST_P(TrueTypeOutlines, AgreeWithFontTools) {
  const Case& c = GetParam();
  ASSERT_INSTALLED(fonttest::FileExists(c.font), "fonts-dejavu-core / fonts-liberation");
  ASSERT_INSTALLED(fonttest::HaveFontTools(), "python3-fonttools");
  std::string cmd = "/usr/bin/python3 " + fonttest::TestDir() + "/dump_outlines.py " + c.font;
  for (const char* g : c.glyphs) cmd += std::string(" ") + g;
  std::string expected;
  if (std::FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) expected.append(buf, n);
    ASSERT_EQ(pclose(p), 0) << expected;
  }
  const std::vector<std::uint8_t> bytes = fonttest::ReadFile(c.font);
  OpenTTF f;
  ASSERT_EQ(f.Open(bytes), 0);
  std::istringstream in(expected);
  std::string line, name;
  std::vector<std::string> want;
  int gid = -1, width = 0;
  auto check = [&]() {
    if (gid < 0) return;
    LineSink sink;
    std::int32_t advance = -1;
    EXPECT_TRUE(LoadTrueTypeGlyphOutline(*f.font, static_cast<std::uint16_t>(gid), sink, nullptr, &advance)) << name;
    EXPECT_EQ(advance, width) << name;
    EXPECT_EQ(sink.lines, want) << name;
  };
  while (std::getline(in, line)) {
    if (line.rfind("G ", 0) == 0) {
      check();
      want.clear();
      std::istringstream g(line.substr(2));
      g >> name >> gid >> width;
    } else {
      want.push_back(line);
    }
  }
  check();
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, TrueTypeOutlines,
    ::testing::Values(Case{fonttest::kDejaVuSans, {"A", "g", "O", "ampersand", "space", "Aacute", "ccedilla",
                                                   "Ohungarumlaut", "uni01C4", "napostrophe"}},
                      Case{fonttest::kLiberationSerif, {"a", "S", "Scaron", "aring", "uni0400"}}));

// A composite that names itself, or a component past the glyph count, is
// reported and gives no outline.
TEST(TrueTypeOutlinesDamaged, SelfReferenceAndBadComponentAreReported) {
  ASSERT_INSTALLED(fonttest::FileExists(fonttest::kDejaVuSans), "fonts-dejavu-core");
  std::vector<std::uint8_t> bytes = fonttest::ReadFile(fonttest::kDejaVuSans);
  OpenTTF probe;
  ASSERT_EQ(probe.Open(bytes), 0);
  const std::uint16_t aacute = probe.map->GetGlyph(0xE1);
  const TGlyphLocation& loc = probe.font->Locations()[aacute];
  const long glyf = fonttest::FindTable(bytes, "glyf");
  ASSERT_GT(glyf, 0);
  const std::size_t at = static_cast<std::size_t>(glyf) + loc.Offset;
  ASSERT_EQ(bytes[at], 0xFF);  // a composite
  for (std::uint16_t component : {aacute, static_cast<std::uint16_t>(0xFFF0)}) {
    std::vector<std::uint8_t> damaged = bytes;
    fonttest::PutBE16(&damaged[at + 12], component);  // the first component's glyph
    OpenTTF f;
    ASSERT_EQ(f.Open(damaged), 0);
    DOCDRV::CErrLog log;
    LineSink sink;
    EXPECT_FALSE(LoadTrueTypeGlyphOutline(*f.font, aacute, sink, &log));
    EXPECT_TRUE(sink.lines.empty());
    EXPECT_EQ(log.Count(), 1);
  }
  // A glyph that does not exist.
  DOCDRV::CErrLog log;
  LineSink sink;
  EXPECT_FALSE(LoadTrueTypeGlyphOutline(*probe.font, 0xFFFF, sink, &log));
  EXPECT_EQ(log.Count(), 1);
}

// DejaVu Sans with a change made by edit, and the outline of 'A' in it.
struct EditedA {
  std::vector<std::uint8_t> bytes = fonttest::ReadFile(fonttest::kDejaVuSans);
  std::uint16_t glyph = 0;
  TGlyphLocation location{};
  EditedA() {
    OpenTTF probe;
    if (probe.Open(bytes) != 0) return;
    glyph = probe.map->GetGlyph('A');
    location = probe.font->Locations()[glyph];
  }
  bool Load(LineSink& sink, DOCDRV::CErrLog& log) {
    OpenTTF f;
    if (f.Open(bytes) != 0) return false;
    return LoadTrueTypeGlyphOutline(*f.font, glyph, sink, &log);
  }
};

// The outline is placed so that its left edge lies on the side bearing of
// hmtx, where the glyph's own xMin differs from it.
TEST(TrueTypeOutlinesPlacement, LeftEdgeLandsOnTheSideBearing) {
  ASSERT_INSTALLED(fonttest::FileExists(fonttest::kDejaVuSans), "fonts-dejavu-core");
  EditedA plain, shifted;
  ASSERT_NE(plain.glyph, 0);
  const long hmtx = fonttest::FindTable(shifted.bytes, "hmtx");
  ASSERT_GT(hmtx, 0);
  const std::size_t lsbAt = static_cast<std::size_t>(hmtx) + 4u * shifted.glyph + 2;
  const std::uint16_t lsb = static_cast<std::uint16_t>(shifted.bytes[lsbAt] << 8 | shifted.bytes[lsbAt + 1]);
  fonttest::PutBE16(&shifted.bytes[lsbAt], static_cast<std::uint16_t>(lsb + 100));
  LineSink a, b;
  DOCDRV::CErrLog log;
  ASSERT_TRUE(plain.Load(a, log));
  ASSERT_TRUE(shifted.Load(b, log));
  ASSERT_EQ(a.lines.size(), b.lines.size());
  ASSERT_FALSE(a.lines.empty());
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_EQ(std::sscanf(a.lines[0].c_str(), "M %lf %lf", &x0, &y0), 2);
  ASSERT_EQ(std::sscanf(b.lines[0].c_str(), "M %lf %lf", &x1, &y1), 2);
  EXPECT_EQ(x1 - x0, 100.0);
  EXPECT_EQ(y1, y0);
}

// A glyph beyond the maxp limits of points and instructions is drawn in
// full, with a warning for each.
TEST(TrueTypeOutlinesPlacement, MaxpLimitsAreWarnedAbout) {
  ASSERT_INSTALLED(fonttest::FileExists(fonttest::kDejaVuSans), "fonts-dejavu-core");
  EditedA plain, limited;
  const long maxp = fonttest::FindTable(limited.bytes, "maxp");
  ASSERT_GT(maxp, 0);
  fonttest::PutBE16(&limited.bytes[static_cast<std::size_t>(maxp) + 6], 2);   // maxPoints
  fonttest::PutBE16(&limited.bytes[static_cast<std::size_t>(maxp) + 26], 1);  // maxSizeOfInstructions
  LineSink a, b;
  DOCDRV::CErrLog none, log;
  ASSERT_TRUE(plain.Load(a, none));
  EXPECT_EQ(none.Count(), 0);
  ASSERT_TRUE(limited.Load(b, log));
  EXPECT_EQ(b.lines, a.lines);
  ASSERT_EQ(log.Count(), 2);
  EXPECT_STREQ(log.Entry(0)->Message, "Too many points in TrueType outline!");
  EXPECT_STREQ(log.Entry(1)->Message, "Too many instructions in TrueType outline!");
}

// A two-byte coordinate cut off by the end of the glyph reads as 0, without
// a log entry. The glyph: one contour (0,0) (100,0) (50,100), x as bytes,
// y as words; its last byte is cut off.
TEST(TrueTypeOutlinesPlacement, TruncatedWordCoordinateReadsAsZero) {
  ASSERT_INSTALLED(fonttest::FileExists(fonttest::kDejaVuSans), "fonts-dejavu-core");
  EditedA f;
  ASSERT_EQ(f.location.Length >= 32, true);
  const long glyf = fonttest::FindTable(f.bytes, "glyf");
  const long head = fonttest::FindTable(f.bytes, "head");
  const long loca = fonttest::FindTable(f.bytes, "loca");
  ASSERT_GT(glyf, 0);
  ASSERT_EQ(f.bytes[static_cast<std::size_t>(head) + 51], 1);  // long loca: any length can be given
  const std::vector<std::uint8_t> glyph = {
      0, 1, 0, 16, 0, 0, 0, 116, 0, 100,  // one contour, box: xMin 16 as the hmtx lsb
      0, 2, 0, 0,                         // end point 2, no instructions
      0x13, 0x13, 0x03,                   // on curve; x positive, positive, negative byte; y words
      16, 100, 50,                        // x deltas
      0, 0, 0, 0, 0, 100};                // y deltas, the last one to be cut
  std::copy(glyph.begin(), glyph.end(), f.bytes.begin() + glyf + static_cast<long>(f.location.Offset));
  fonttest::PutBE32(&f.bytes[static_cast<std::size_t>(loca) + 4u * (f.glyph + 1u)],
                    f.location.Offset + static_cast<std::uint32_t>(glyph.size()) - 1);
  LineSink sink;
  DOCDRV::CErrLog log;
  ASSERT_TRUE(f.Load(sink, log));
  EXPECT_EQ(log.Count(), 0);
  EXPECT_EQ(sink.lines, (std::vector<std::string>{"M 16.000 0.000", "L 116.000 0.000", "L 66.000 0.000", "Z"}));
}

} // namespace

}  // namespace truetype_outline_test

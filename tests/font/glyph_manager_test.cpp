#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "font/drv_cmap.h"
#include "font/drv_font_output.h"
#include "font/drv_glyph_manager.h"
#include "font/drv_std_font_cmap.h"
#include "font/drv_truetype_cmaps.h"
#include "font/drv_type1_cmap.h"

namespace glyph_manager_test {

namespace {

using namespace DRV_FONT;

// The identity glyph map is the smallest concrete map: value = glyph.
struct Map : CTrueTypeIdentityCMap {
  Map() { Init(nullptr, 0, 1000, 1000); }
};

struct Segments {
  std::uint16_t *start = nullptr, *end = nullptr, *delta = nullptr, *range = nullptr, *glyphs = nullptr;
  std::uint16_t glyphCount = 0, segCount = 0;
  ~Segments() {
    for (std::uint16_t* p : {start, end, delta, range, glyphs}) std::free(p);
  }
  int Build(IGlyphManager& m, int mode) {
    return m.BuildSegments(mode, m.Items(), static_cast<std::uint16_t>(m.Count()), start, end, delta, range, glyphs,
                           glyphCount, segCount);
  }
};

TEST(GlyphRecords, AddKeepsCodeBoundsWithoutCodeZero) {
  Map m;
  m.Add(0, 0, 0, 0);
  m.Add(0x41, 36, 500, 65);
  m.Add(0x20, 3, 250, 32);
  EXPECT_EQ(m.FirstCode(), 32);
  EXPECT_EQ(m.LastCode(), 65);
  EXPECT_EQ(m.Count(), 3u);
  EXPECT_EQ(m[1].OrgGlyphID, 0);
  m.AddEx(0x42, 1, 1, 66, 77);
  EXPECT_EQ(m.FindByOrgGlyph(77), &m[3]);
}

TEST(GlyphRecords, TruncateRecomputesBoundsFromRecordOne) {
  Map m;
  for (std::uint16_t c : {10, 20, 0, 40, 50}) m.Add(c, c, 0, c);
  m.Truncate(1);
  EXPECT_EQ(m.Count(), 1u);
  EXPECT_EQ(m.FirstCode(), 0xFFFF);
  EXPECT_EQ(m.LastCode(), 0);
  Map n;
  for (std::uint16_t c : {10, 20, 0, 40, 50}) n.Add(c, c, 0, c);
  n.Truncate(9);
  EXPECT_EQ(n.Count(), 5u);
  EXPECT_EQ(n.FirstCode(), 0);  // a code of 0 counts here
  EXPECT_EQ(n.LastCode(), 50);
}

TEST(GlyphRecords, SearchesFromBothEnds) {
  Map m;
  // key 7 at records 1 and n-2 of 6: record 1 wins.
  for (std::uint16_t g : {1, 7, 2, 3, 7, 4}) m.Add(g, g, 0, g);
  EXPECT_EQ(m.FindByGlyph(7), &m[1]);
  Map n;
  // key 7 at records 2 and n-2 of 6: record n-2 is met first.
  for (std::uint16_t g : {1, 2, 7, 3, 7, 4}) n.Add(g, g, 0, g);
  EXPECT_EQ(n.FindByGlyph(7), &n[4]);
  Map empty;
  EXPECT_EQ(empty.FindByCode(1), nullptr);
}

TEST(GlyphRecords, SortsUnsignedAndByEachKey) {
  Map m;
  m.Add(0x10000, 3, 0, 9);
  m.Add(0xFFFF, 2, 0, 1);
  m.Add(5, 1, 0, 5);
  m.Sort(0);
  EXPECT_EQ(m[0].Unicode, 5u);
  EXPECT_EQ(m[2].Unicode, 0x10000u);
  m.Sort(2);
  EXPECT_EQ(m[0].Code, 1);
  m.Sort(1);
  EXPECT_EQ(m[0].GlyphID, 1);
  m.Sort(7);  // unknown mode: unchanged
  EXPECT_EQ(m[0].GlyphID, 1);
}

TEST(GlyphRecords, SortSurvivesLargeAdversarialInput) {
  Map m;
  for (std::uint32_t i = 0; i < 60000; ++i) m.Add(i % 2 ? i : 60000 - i, 0, 0, static_cast<std::uint16_t>(i));
  m.Sort(0);
  for (std::uint32_t i = 1; i < m.Count(); ++i) ASSERT_LE(m[i - 1].Unicode, m[i].Unicode);
}

TEST(GlyphSegments, DeltaSegmentAndGlyphArraySegment) {
  Map a;
  a.Add(0x41, 36, 0, 0);
  a.Add(0x42, 37, 0, 0);
  a.Add(0x43, 38, 0, 0);
  Segments s;
  ASSERT_EQ(s.Build(a, 0), 0);
  ASSERT_EQ(s.segCount, 2);
  EXPECT_EQ(s.start[0], 0x41);
  EXPECT_EQ(s.end[0], 0x43);
  EXPECT_EQ(s.delta[0], static_cast<std::uint16_t>(36 - 0x41));
  EXPECT_EQ(s.range[0], 0);
  EXPECT_EQ(s.start[1], 0xFFFF);
  EXPECT_EQ(s.delta[1], 1);
  Map b;
  b.Add(0x41, 36, 0, 0);
  b.Add(0x42, 40, 0, 0);
  b.Add(0x43, 38, 0, 0);
  Segments t;
  ASSERT_EQ(t.Build(b, 0), 0);
  EXPECT_EQ(t.delta[0], 0);
  EXPECT_EQ(t.range[0], 4);  // 2 * 2 segments to the end + 0
  ASSERT_EQ(t.glyphCount, 3);
  EXPECT_EQ(t.glyphs[1], 40);
  Segments u;
  ASSERT_EQ(u.Build(b, 1), 0);
  EXPECT_EQ(u.range[0], 0);  // in-memory form: index into the glyph array
  EXPECT_EQ(u.range[1], 0xFFFF);
}

TEST(GlyphSegments, OnlyTheDefaultGlyphAndWideValues) {
  Map a;
  a.Add(0, 0, 0, 0);
  Segments s;
  ASSERT_EQ(s.Build(a, 0), 0);
  EXPECT_EQ(s.segCount, 2);
  EXPECT_EQ(s.start[0], 0);
  EXPECT_EQ(s.end[0], 0);
  Map b;
  b.Add(0x1F600, 5, 0, 0);
  Segments t;
  ASSERT_EQ(t.Build(b, 0), 0);
  EXPECT_EQ(t.start[0], 0xF600);
  EXPECT_EQ(t.end[0], 0xF600);
}

TEST(IdentityCMaps, DecodeAndWrite) {
  CIdentityCMap2 two;
  const std::uint8_t bytes[] = {0x12, 0x34};
  std::uint32_t cid = 0;
  EXPECT_EQ(two.DecodeCode(bytes, 2, cid), 2u);
  EXPECT_EQ(cid, 0x1234u);
  EXPECT_EQ(two.DecodeCode(bytes, 1, cid), 1u);  // never past the text's end
  EXPECT_EQ(cid, 0xFFFDu);
  CIdentityCMap1 one;
  EXPECT_EQ(one.CodeToCID(300), 0u);
  EXPECT_EQ(one.GetWMode(), 0);
  one.SetVertical();
  EXPECT_EQ(one.GetWMode(), 1);
  CFontOutput out;
  one.WriteUnicodeOf(65, out);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.Data()), out.Size()), "<0041>\n");
  std::uint16_t u = 0;
  EXPECT_EQ(two.LookupUnicodeStr(0x4E2D, &u), 1u);
  EXPECT_EQ(u, 0x4E2D);
}

TEST(StdFontGlyphMap, FindsCodesFromBothEndsAndListsGlyphsOnce) {
  std::uint16_t table[256] = {};
  for (int c = 32; c < 127; ++c) table[c] = static_cast<std::uint16_t>(c);
  table[193] = 0x41;  // 0x41 at codes 65 and 193
  CStdFontCMAP m(table);
  for (int c = 0; c < 256; ++c) m.Widths()[c] = static_cast<std::uint16_t>(c * 2);
  EXPECT_EQ(m.GetGlyph(0x41), 193);  // step 62 from the high end comes first
  EXPECT_EQ(m.GetGlyph(0x2022), 0);
  EXPECT_EQ(m.GetGlyphWidth(65), 130);
  m.LoadGlyphs(nullptr);
  EXPECT_EQ(m.Count(), 96u);
  for (std::uint32_t i = 0; i < m.Count(); ++i) EXPECT_EQ(m.FindByGlyph(m[i].GlyphID), &m[i]);
}

// The map of a font without program takes the font's widths truncated to
// 16 unsigned bits (damaged ones as 0 or the largest width), lists the
// code-0 record and names the space width only where code 32 is the space.
TEST(StdFontGlyphMap, InstallTruncatesWidthsAndFindsTheSpace) {
  std::uint16_t table[256] = {};
  for (int c = 32; c < 127; ++c) table[c] = static_cast<std::uint16_t>(c);
  float widths[256];
  for (int c = 0; c < 256; ++c) widths[c] = 500.0f;
  widths[0] = 250.5f;
  widths[32] = 278.9f;
  widths[65] = -40.0f;
  widths[66] = 1e9f;
  widths[67] = 40000.0f;  // wide, but within 16 unsigned bits
  std::unique_ptr<CStdFontCMAP> map = CStdFontCMAP::Install(table, widths);
  ASSERT_EQ(map->Count(), 1u);
  EXPECT_EQ((*map)[0].Code, 0);
  EXPECT_EQ((*map)[0].Width, 250);
  EXPECT_EQ(map->GetGlyphWidth(32), 278);
  EXPECT_EQ(map->GetGlyphWidth(65), 0);
  EXPECT_EQ(map->GetGlyphWidth(66), 65535);
  EXPECT_EQ(map->GetGlyphWidth(67), 40000);
  EXPECT_EQ(map->GetCodeWidth(0x21), 500);
  std::uint16_t space = 0;
  EXPECT_TRUE(map->SpaceWidth(space));
  EXPECT_EQ(space, 278);
  table[32] = 0xF041;  // code 32 is no space
  EXPECT_FALSE(map->SpaceWidth(space));
  table[32] = 0xF020;  // a symbol font's space
  EXPECT_TRUE(map->SpaceWidth(space));
}

// A Type 1 program's map is symbolic when all its values lie in the
// private-use area; the offset is the page that holds more of them: U+F000,
// or the first other page met when that one holds at least as many.
TEST(Type1GlyphMap, SymbolOffsetIsThePageHoldingMoreValues) {
  const struct {
    const char* what;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
    bool symbolic;
    std::uint16_t offset;
  } cases[] = {
      {"page F0 only", {{0xF020, 0xF07E}}, true, 0xF000},
      {"page F1 only", {{0xF120, 0xF17E}}, true, 0xF100},
      {"a few in F0, more in F1", {{0xF020, 0xF025}, {0xF120, 0xF17E}}, true, 0xF100},
      {"more in F0, a few in F1", {{0xF020, 0xF07E}, {0xF120, 0xF125}}, true, 0xF000},
      {"Latin letters", {{0x41, 0x5A}}, false, 0},
      {"no values", {}, true, 0xF000},
  };
  for (const auto& c : cases) {
    std::vector<TGlyph> sorted;
    for (const auto& run : c.runs)
      for (std::uint32_t v = run.first; v <= run.second; ++v) {
        const auto glyph = static_cast<std::uint16_t>(sorted.size() + 1);
        sorted.push_back(TGlyph{glyph, 500, glyph, glyph, v});
      }
    CType1CMAP map;
    map.SetFont(nullptr, sorted);
    std::uint16_t offset = 0x1234;
    EXPECT_EQ(map.IsSymbolFont(offset), c.symbolic) << c.what;
    EXPECT_EQ(offset, c.offset) << c.what;
  }
}

}  // namespace

}  // namespace glyph_manager_test

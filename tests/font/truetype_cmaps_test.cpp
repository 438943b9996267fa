/*
 * Checks the cmap subtable readers for formats 0, 2, 4, 6, 10 and 12, first on subtables built
 * byte by byte and then on installed fonts. Bytes and Format4 build the data, ReadMap turns it
 * into a map, and ReadError returns the error code of a damaged one. The tests look up glyphs
 * forward and backward, load all glyph records and set widths. For real fonts a Python script
 * dumps the cmap with fontTools, and each pair is compared with the engine's answer.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "font/drv_font_errors.h"
#include "font/drv_font_stream.h"
#include "font/drv_glyph_manager.h"
#include "font/drv_truetype.h"
#include "font/drv_truetype_cmaps.h"
#include "font_test_util.h"
#include "foundation/drv_errlog.h"
#include "test_requirements.h"
#include "test_build.h"

namespace truetype_cmaps_test {

namespace {

using namespace DRV_FONT;

// Builds big-endian subtable bytes.
struct Bytes {
  std::vector<std::uint8_t> v;
  // The high byte goes first and anything above 16 bits is dropped, so 0x1234 is stored as 0x12,
  // 0x34. Returning the object lets the fields be chained in the order of the table.
  Bytes& u16(std::uint32_t x) {
    v.push_back(static_cast<std::uint8_t>(x >> 8));
    v.push_back(static_cast<std::uint8_t>(x));
    return *this;
  }
  Bytes& u32(std::uint32_t x) { return u16(x >> 16).u16(x & 0xFFFF); }
};

// The stream is local and gone when the map is used, so the tests also rely on Read taking over
// all it needs.
template <class T>
std::unique_ptr<T> ReadMap(const Bytes& b, std::uint16_t numGlyphs = 1000) {
  // Two metrics with advances of 1024 and 512 units. The array is static because the map outlives
  // this call and may still refer to it.
  static std::uint8_t hmtx[8] = {0x04, 0x00, 0, 0, 0x02, 0x00, 0, 0};
  auto m = std::make_unique<T>();
  CFontStream s;
  s.AttachBuffer(b.v.data(), static_cast<std::uint32_t>(b.v.size()));
  m->Read(s, 0, hmtx, 2, numGlyphs, 2048);
  return m;
}

// The result is 0 when the subtable is read without an exception, so a test expecting an error
// fails in that case.
template <class T>
std::int32_t ReadError(const Bytes& b) {
  try {
    ReadMap<T>(b);
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  }
  return 0;
}

// Format 4 with the given segments (start, end, delta, rangeOffset) and glyph array.
Bytes Format4(std::vector<std::array<std::uint16_t, 4>> segs, std::vector<std::uint16_t> glyphs = {}) {
  Bytes b;
  std::uint32_t n = static_cast<std::uint32_t>(segs.size());
  // The length is 14 header bytes, 2 padding bytes, 8 per segment and 2 per glyph entry; two
  // segments without glyphs give 32. The segment count is stored doubled, and the three search
  // fields stay zero.
  b.u16(4).u16(16 + 8 * n + 2 * static_cast<std::uint32_t>(glyphs.size())).u16(0).u16(2 * n).u16(0).u16(0).u16(0);
  // The format stores four parallel arrays with the end codes first, then two bytes of padding, so
  // the segments are walked once for each field.
  for (auto& s : segs) b.u16(s[1]);
  b.u16(0);
  for (auto& s : segs) b.u16(s[0]);
  for (auto& s : segs) b.u16(s[2]);
  for (auto& s : segs) b.u16(s[3]);
  for (std::uint16_t g : glyphs) b.u16(g);
  return b;
}

TEST(CmapFormat4, OnlyTheClosingSegment) {
  auto m = ReadMap<CFormat4CMAP>(Format4({{0xFFFF, 0xFFFF, 1, 0}}));
  EXPECT_EQ(m->GetGlyph(0x41), 0);
  m->SetDefaultGlyph(3);
  EXPECT_EQ(m->GetGlyph(0x41), 3);
  // The closing segment does map 0xFFFF: adding its delta of 1 wraps around to 0. The default
  // glyph is for codes outside the segments, so it does not appear here.
  EXPECT_EQ(m->GetGlyph(0xFFFF), 0);
  // The start value of 99 shows that the call really writes the offset.
  std::uint16_t off = 99;
  EXPECT_TRUE(m->IsSymbolFont(off));
  EXPECT_EQ(off, 0);
}

TEST(CmapFormat4, SymbolPagesDecideTheOffset) {
  std::uint16_t off = 0;
  auto f0 = ReadMap<CFormat4CMAP>(Format4({{0xF020, 0xF07E, 0x1000, 0}, {0xFFFF, 0xFFFF, 1, 0}}));
  EXPECT_TRUE(f0->IsSymbolFont(off));
  // The offset is the start of the page the symbols lie on, 0xF000 for codes from 0xF020 and
  // 0xF100 for codes from 0xF120.
  EXPECT_EQ(off, 0xF000);
  auto f1 = ReadMap<CFormat4CMAP>(Format4({{0xF120, 0xF17E, 0x1000, 0}, {0xFFFF, 0xFFFF, 1, 0}}));
  EXPECT_TRUE(f1->IsSymbolFont(off));
  EXPECT_EQ(off, 0xF100);
  auto latin = ReadMap<CFormat4CMAP>(Format4({{0x20, 0x7E, 0, 0}, {0xFFFF, 0xFFFF, 1, 0}}));
  EXPECT_FALSE(latin->IsSymbolFont(off));
}

TEST(CmapFormat4, GlyphArrayEntriesAndReverseLookup) {
  // One segment 0x30..0x31 through the glyph array (entries 0 and 7), delta 5.
  auto m = ReadMap<CFormat4CMAP>(Format4({{0x30, 0x31, 5, 4}, {0xFFFF, 0xFFFF, 1, 0}}, {0, 7}));
  // The range offset of 4 skips the two range offset fields and lands on the first array entry.
  // That entry is 0, which means no glyph, so the delta is not added; the next one gives 7 + 5 =
  // 12.
  EXPECT_EQ(m->GetGlyph(0x30), 0);
  EXPECT_EQ(m->GetGlyph(0x31), 12);
  EXPECT_EQ(m->GetCodeOfGlyph(12), 0x31u);
  // No code leads to glyph 13, and the reverse lookup reports that as 0.
  EXPECT_EQ(m->GetCodeOfGlyph(13), 0u);
}

TEST(CmapFormat4, DamagedSubtablesFail) {
  EXPECT_EQ(ReadError<CFormat4CMAP>(Bytes().u16(6)), E_ERR_READING_TRUETYPE);
  EXPECT_EQ(ReadError<CFormat4CMAP>(Bytes().u16(4).u16(14).u16(0).u16(0).u16(0).u16(0).u16(0)), E_ERR_READING_TRUETYPE);
  Bytes shortOne = Format4({{0x20, 0x7E, 0, 0}, {0xFFFF, 0xFFFF, 1, 0}});
  // The header still claims 32 bytes, but the data now ends after the padding, before the first
  // start code.
  shortOne.v.resize(20);
  EXPECT_EQ(ReadError<CFormat4CMAP>(shortOne), E_TABLE_TOO_SHORT);
}

TEST(CmapFormat6, KeyedOnTheSymbolPage) {
  Bytes b;
  // Three glyphs from first code 0x20. The map answers for 0xF020 to 0xF022 and not for the plain
  // codes.
  b.u16(6).u16(16).u16(0).u16(0x20).u16(3).u16(5).u16(6).u16(7);
  auto m = ReadMap<CFormat6CMAP>(b);
  EXPECT_EQ(m->GetGlyph(0xF020), 5);
  EXPECT_EQ(m->GetGlyph(0xF022), 7);
  EXPECT_EQ(m->GetGlyph(0x20), 0);
  EXPECT_EQ(m->GetCodeOfGlyph(6), 0xF021u);
  std::uint16_t off = 0;
  EXPECT_TRUE(m->IsSymbolFont(off));
  EXPECT_EQ(off, 0xF000);
}

TEST(CmapFormat10, HugeCountsFailWithoutAllocating) {
  Bytes b;
  // The data ends after the 20-byte header while the count claims almost 4 GB of glyph indexes, so
  // the count has to be held against the data before memory is reserved.
  b.u16(10).u16(0).u32(0xFFFFFFF0u).u32(0).u32(0x20).u32(0x7FFFFFF0u);
  EXPECT_EQ(ReadError<CFormat10CMAP>(b), E_TABLE_TOO_SHORT);
  Bytes ok;
  ok.u16(10).u16(0).u32(24).u32(0).u32(0x41).u32(2).u16(9).u16(10);
  auto m = ReadMap<CFormat10CMAP>(ok);
  EXPECT_EQ(m->GetGlyph(0xF041), 9);
  EXPECT_EQ(m->GetCodeOfGlyph(10), 0xF042u);
}

TEST(CmapFormat12, GroupsAboveTheBMP) {
  Bytes b;
  // Each group is first code, last code and first glyph. So 0x1F601 gives 900 + 1 = 901 and 0x42
  // gives 36 + 1 = 37.
  b.u16(12).u16(0).u32(16 + 24).u32(0).u32(2).u32(0x41).u32(0x5A).u32(36).u32(0x1F600).u32(0x1F64F).u32(900);
  auto m = ReadMap<CFormat12CMAP>(b);
  EXPECT_EQ(m->GetGlyph(0x1F601), 901);
  EXPECT_EQ(m->GetCodeOfGlyph(901), 0x1F601u);
  EXPECT_EQ(m->GetGlyph(0x42), 37);
  EXPECT_EQ(m->GetGlyph(0x1F650), 0);
  std::uint16_t off = 0;
  EXPECT_FALSE(m->IsSymbolFont(off));
  Bytes hostile;  // one group covering every value: loading its glyphs ends quickly
  hostile.u16(12).u16(0).u32(28).u32(0).u32(1).u32(0).u32(0xFFFFFFFFu).u32(0);
  auto h = ReadMap<CFormat12CMAP>(hostile, 50);
  h->LoadGlyphs(nullptr);
  // The loading has to stop by the font's 50 glyphs; walking the group to its end would take four
  // billion steps.
  EXPECT_EQ(h->Count(), 50u);
}

TEST(CmapFormat12, LoadGlyphsCountsGlyphsNotEarlierRecords) {
  Bytes b;
  b.u16(12).u16(0).u32(16 + 12).u32(0).u32(1).u32(0x41).u32(0x44).u32(1);
  auto m = ReadMap<CFormat12CMAP>(b, 5);
  // Five records that all name glyph 0: glyphs 1 to 4 still have none.
  for (std::uint16_t i = 0; i < 5; ++i) m->Add(0x20u + i, 0, 0, static_cast<std::uint16_t>(0x20 + i));
  m->LoadGlyphs(nullptr);
  // The five records from above stay and glyphs 1 to 4 are added. A loader that took five records
  // as a sign of five loaded glyphs would add nothing.
  EXPECT_EQ(m->Count(), 9u);
  ASSERT_NE(m->FindByGlyph(4), nullptr);
  EXPECT_EQ(m->FindByGlyph(4)->Unicode, 0x44u);
}

TEST(CmapFormat4, LoadGlyphsVisitsEverySegmentsOwnValues) {
  // The second segment overlaps the first at 0x43..0x45 with glyphs of its own.
  auto m = ReadMap<CFormat4CMAP>(Format4({{0x41, 0x45, static_cast<std::uint16_t>(10 - 0x41), 0},
                                          {0x43, 0x48, static_cast<std::uint16_t>(50 - 0x43), 0},
                                          {0xFFFF, 0xFFFF, 1, 0}}));
  m->LoadGlyphs(nullptr);
  // Five glyphs from the first segment, six from the second, and glyph 0 from the closing one make
  // 12.
  EXPECT_EQ(m->Count(), 12u);
  for (std::uint16_t g : {10, 14, 50, 52, 55, 0}) EXPECT_NE(m->FindByGlyph(g), nullptr) << g;
  ASSERT_NE(m->FindByGlyph(51), nullptr);
  // Glyph 51 is the second of its segment, so its character is 0x43 + 1, although the first
  // segment covers that code too.
  EXPECT_EQ(m->FindByGlyph(51)->Unicode, 0x44u);
}

TEST(CmapFormat0, LooksUpThroughMacRoman) {
  Bytes b;
  b.u16(0).u16(262).u16(0);
  // Each Mac code maps to the glyph of the same number, so the glyph returned shows which Mac
  // Roman code the character was turned into.
  for (int i = 0; i < 256; ++i) b.v.push_back(static_cast<std::uint8_t>(i));
  auto m = ReadMap<CFormat0CMAP>(b);
  EXPECT_EQ(m->GetGlyph(0xE9), 0x8E);
  EXPECT_EQ(m->GetGlyph(0x2020), 0xA0);
  EXPECT_EQ(m->GetGlyph(0x41), 0x41);
  // This character has no Mac Roman code, so the lookup ends at glyph 0.
  EXPECT_EQ(m->GetGlyph(0x4E00), 0);
}

TEST(CmapFormat2, SubHeadersFromTheKeys) {
  Bytes b;
  // keys: lead byte 0x81 -> subheader 1, 0x82 -> subheader 2; others 0.
  std::vector<std::uint16_t> keys(256, 0);
  // A key is the subheader's index times 8, the size of a subheader.
  keys[0x81] = 8;
  keys[0x82] = 16;
  const std::uint32_t subs = 3;
  const std::uint32_t arrayEntries = 4;
  // The 518 bytes are the 6-byte header and 256 two-byte keys.
  b.u16(2).u16(518 + 8 * subs + 2 * arrayEntries).u16(0);
  for (std::uint16_t k : keys) b.u16(k);
  // subheader 0: single bytes 0x20..0x21 -> array[0..1]; offset from its field (at 518+6) to array start (542).
  b.u16(0x20).u16(2).u16(0).u16(542 - 524);
  // subheader 1: lead 0x81, trail 0x40..0x41 -> array[2..3], delta 100.
  b.u16(0x40).u16(2).u16(100).u16(546 - 532);
  // subheader 2: nothing mapped.
  b.u16(0).u16(0).u16(0).u16(0);
  // The shared glyph array: entries 0 and 1 belong to the single bytes, entries 2 and 3 to lead
  // byte 0x81. Code 0x8140 finds 5 and adds the delta of 100.
  b.u16(3).u16(4).u16(5).u16(0);
  auto m = ReadMap<CFormat2CMAP>(b);
  EXPECT_EQ(m->SubHeaderCount(), 3);
  EXPECT_EQ(m->GetGlyph(0x20), 3);
  EXPECT_EQ(m->GetGlyph(0x8140), 105);
  EXPECT_EQ(m->GetGlyph(0x8141), 0);  // entry 0: the default glyph
  EXPECT_EQ(m->GetGlyph(0x8240), 0);
}

TEST(CmapFormat2, GlyphPositionAnywhereInTheSubtable) {
  Bytes b;
  std::vector<std::uint16_t> keys(256, 0);
  keys[0x81] = 8;
  b.u16(2).u16(518 + 16 + 2).u16(0);
  for (std::uint16_t k : keys) b.u16(k);
  // Subheader 0's idRangeOffset field lies at 524: offset 2 reads the u16 at
  // 526, subheader 1's firstCode (0x40), before the glyph index block.
  b.u16(0).u16(256).u16(0).u16(2);
  b.u16(0x40).u16(1).u16(0).u16(2);
  b.u16(7);
  auto m = ReadMap<CFormat2CMAP>(b);
  // A default other than 0 shows that a position past the end gives the default glyph and not a
  // zero read from somewhere.
  m->SetDefaultGlyph(3);
  EXPECT_EQ(m->GetGlyph(0), 0x40);
  EXPECT_EQ(m->GetGlyph(4), 7);  // 526 + 2 * 4 = 534: the glyph index block
  EXPECT_EQ(m->GetGlyph(5), 3);  // 536: past the subtable's end
}

TEST(CmapWidths, SetGlyphWidthRoundsToFontUnits) {
  std::uint8_t hmtx[8] = {0x04, 0x00, 0, 0, 0x02, 0x00, 0, 0};
  CTrueTypeIdentityCMap m;
  m.Init(hmtx, 2, 10, 2048);
  // 500 thousandths of 2048 units are 1024, which is what the first metric already holds.
  EXPECT_TRUE(m.SetGlyphWidth(0, 500));
  EXPECT_EQ(hmtx[0] << 8 | hmtx[1], 1024);
  m.SetLastWidth(1229);
  // Glyph 5 has no metric of its own in a table of two, so the last width of 1229 units is what
  // counts. The widths 600, 601 and 602 come to about 1229, 1231 and 1233 units; the first two are
  // close enough and the third is refused.
  EXPECT_TRUE(m.SetGlyphWidth(5, 600));
  EXPECT_TRUE(m.SetGlyphWidth(5, 601));
  EXPECT_FALSE(m.SetGlyphWidth(5, 602));
}

// Every character of a real font's cmap maps to the glyph fontTools finds.
void CompareWithFontTools(const char* path, int ttcIndex, int platform, int encoding, bool cidMode) {
  ASSERT_INSTALLED(fonttest::FileExists(path), "the font package") << path;
  ASSERT_INSTALLED(fonttest::HaveFontTools(), "python3-fonttools");
  // Platform, encoding and collection index are part of the name so that the comparisons below do
  // not overwrite each other's dump.
  const std::string dump = std::string(test_build::OutputRoot()) + "/cmap_dump_" + std::to_string(platform) + "_" +
                           std::to_string(encoding) + "_" + std::to_string(ttcIndex) + ".txt";
  std::string cmd = "/usr/bin/python3 " + fonttest::TestDir() + "/dump_cmap.py " + path + " " +
                    std::to_string(ttcIndex) + " " + std::to_string(platform) + " " + std::to_string(encoding) + " " +
                    dump;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  CFontStream stream;
  ASSERT_TRUE(stream.OpenFile(path));
  IGlyphManager* map = nullptr;
  TFontMetrics metrics;
  DOCDRV::CErrLog log;
  CFontNameList fam, full;
  CFontString ps;
  std::uint32_t cp = 2;
  {
    CTrueType font(&stream, &map, &metrics, &log);
    // Platform and encoding go to the script alone. The font picks its own subtable, so cidMode
    // has to be the one that leads it to the same table.
    ASSERT_EQ(font.Open(&fam, &full, &ps, false, nullptr, 0, ttcIndex, false, &cp, cidMode), 0);
    std::FILE* f = std::fopen(dump.c_str(), "r");
    ASSERT_NE(f, nullptr);
    unsigned cpv, gid;
    int compared = 0, differ = 0;
    while (std::fscanf(f, "%u %u", &cpv, &gid) == 2) {
      // Each mismatch is counted, but just the first four are printed, which keeps the output
      // short when a whole table is off.
      if (map->GetGlyph(cpv) != gid && ++differ < 5) ADD_FAILURE() << "U+" << std::hex << cpv << " -> " << std::dec
                                                                   << map->GetGlyph(cpv) << ", fontTools " << gid;
      ++compared;
    }
    std::fclose(f);
    // Without this an empty or unreadable dump would pass with no differences.
    EXPECT_GT(compared, 100);
    EXPECT_EQ(differ, 0);
    // Reverse lookups give a character that maps back to the glyph.
    std::uint16_t g = map->GetGlyph('A');
    // Several characters can share a glyph, so the test asks for a way back to the glyph and not
    // for the letter A itself.
    EXPECT_EQ(map->GetGlyph(map->GetCodeOfGlyph(g)), g);
  }
  delete map;
}

TEST(CmapPeers, DejaVuFormat4MatchesFontTools) {
  CompareWithFontTools(fonttest::kDejaVuSans, 0, 3, 1, false);
}
TEST(CmapPeers, DejaVuFormat12MatchesFontTools) {
  CompareWithFontTools(fonttest::kDejaVuSans, 0, 3, 10, true);
}
TEST(CmapPeers, CJKCollectionMatchesFontTools) {
  CompareWithFontTools(fonttest::kWqyZenHei, 1, 3, 1, false);
}

TEST(CmapPeers, LoadGlyphsGivesOneRecordPerReachableGlyph) {
  CFontStream stream;
  ASSERT_TRUE(stream.OpenFile(fonttest::kLiberationSerif));
  IGlyphManager* map = nullptr;
  TFontMetrics metrics;
  CFontNameList fam, full;
  CFontString ps;
  std::uint32_t cp = 2;
  CTrueType font(&stream, &map, &metrics, nullptr);
  ASSERT_EQ(font.Open(&fam, &full, &ps, false, nullptr, 0, 0, false, &cp, false), 0);
  map->LoadGlyphs(nullptr);
  EXPECT_GT(map->Count(), 500u);
  for (std::uint32_t i = 0; i < map->Count(); ++i) {
    const TGlyph& r = (*map)[i];
    // Comparing addresses proves that glyphs are unique: of two records with the same glyph, at
    // most one could be the record found.
    ASSERT_EQ(map->FindByGlyph(r.GlyphID), &r);
    ASSERT_EQ(map->GetGlyph(r.Unicode), r.GlyphID);
  }
  delete map;
}

}  // namespace

namespace {

TEST(CmapFormat4, RebuiltFromCodeGlyphPairs) {
  auto m = ReadMap<CFormat4CMAP>(Format4({{0xFFFF, 0xFFFF, 1, 0}}));
  // code << 16 | glyph, sorted by code: a delta run and an irregular run.
  const std::uint32_t pairs[] = {0x00410024u, 0x00420025u, 0x00430026u, 0x00500030u, 0x00510007u, 0x00520031u};
  m->RebuildFromPairs(pairs, 6);
  EXPECT_EQ(m->GetGlyph(0x42), 0x25);
  EXPECT_EQ(m->GetGlyph(0x51), 7);
  EXPECT_EQ(m->GetGlyph(0x52), 0x31);
  // 0x44 lies in the gap between the two runs, which must not be bridged when the segments are
  // built.
  EXPECT_EQ(m->GetGlyph(0x44), 0);
  EXPECT_EQ(m->GetCodeOfGlyph(7), 0x51u);
  // An empty list is refused with an exception.
  EXPECT_THROW(m->RebuildFromPairs(pairs, 0), DOCDRV::CDrvException);
}

TEST(CmapWidths, PrescribedWidthsAreTakenWithinTheirTolerance) {
  CFontStream stream;
  ASSERT_TRUE(stream.OpenFile(fonttest::kDejaVuSans));
  IGlyphManager* map = nullptr;
  TFontMetrics metrics;
  std::uint32_t cp = 2;
  {
    CTrueType font(&stream, &map, &metrics, nullptr);
    ASSERT_EQ(font.Open(nullptr, nullptr, nullptr, false, nullptr, 0, 0, false, &cp, false), 0);
    std::uint16_t codes[256];
    // Codes equal characters here, so the widths passed from 'A' on belong to A and B.
    for (int i = 0; i < 256; ++i) codes[i] = static_cast<std::uint16_t>(i);
    const std::uint16_t a = map->GetGlyph('A'), b = map->GetGlyph('B');
    // A keeps its own width and B is 3 thousandths off, which is still taken and then stored as
    // the new width of B.
    float widths[2] = {static_cast<float>(map->GetGlyphWidth(a)), static_cast<float>(map->GetGlyphWidth(b) + 3)};
    EXPECT_TRUE(font.SetWidths(codes, 'A', 2, widths));
    EXPECT_EQ(map->GetGlyphWidth(b), static_cast<std::uint16_t>(widths[1]));
    widths[0] += 10;
    // The 10 added to the width of A is beyond the tolerance, so the call as a whole reports
    // false.
    EXPECT_FALSE(font.SetWidths(codes, 'A', 2, widths));
  }
  delete map;
}

}  // namespace

}  // namespace truetype_cmaps_test

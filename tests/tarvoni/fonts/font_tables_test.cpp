// Width arrays, CIDSet and CIDToGIDMap bytes and the ToUnicode frame of
// fonts for new text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvoni/fonts/pdf_font_tables.h"

namespace font_tables_test {

using namespace Tarvoni;
using DRV_FONT::TGlyph;

namespace {

// Feeds small hand-made glyph lists to the writers of font tables and compares the output byte for
// byte. Text copies what a stream holds into a string, and G builds one glyph record, so a test
// reads as input list against expected PDF text or bytes. The lists are given in ascending order
// of CID or code, and the expected results rest on that order.
std::string Text(DOCDRV::CStream& s) {
  return std::string(reinterpret_cast<const char*>(s.GetBuffer(0)), s.GetSize());
}

// The glyph number fills the first and the fourth field, so the CID equals the glyph unless a test
// has the codes used instead.
TGlyph G(std::uint16_t glyph, std::uint16_t width, std::uint16_t code = 0, std::uint32_t unicode = 0) {
  return TGlyph{glyph, width, code, glyph, unicode};
}

} // namespace

TEST(FontTables, CIDWidthsJoinRunsAndSkipDefaultWidths) {
  std::vector<TGlyph> r = {G(3, 500), G(4, 500), G(5, 500), G(7, 600), G(8, 610), G(10, 1000), G(11, 700)};
  DOCDRV::CStream s(4096);
  WriteCIDWidthArray(s, r.data(), static_cast<std::uint32_t>(r.size()), false);
  // CIDs 3 to 5 share width 500 and take the range form; 7 and 8 differ and become a list. CID 10
  // has the default 1000 and is left out, so 11 opens a new list.
  EXPECT_EQ(Text(s), "/W[3 5 500 7[600 610]11[700]]");

  std::vector<TGlyph> all1000 = {G(1, 1000), G(2, 1000)};
  DOCDRV::CStream t(4096);
  WriteCIDWidthArray(t, all1000.data(), 2, false);
  EXPECT_EQ(Text(t), "/W[]");

  // A repeated CID stays in its run; CIDs may come from the codes.
  std::vector<TGlyph> dup = {G(9, 400, 3), G(8, 400, 3), G(7, 400, 4)};
  std::uint32_t index = 0, first = 0, last = 0, width = 0;
  // Codes 3, 3 and 4 make one run from 3 to 4, and the result is 2 although three records were
  // read. The index moves on, so the next call finds nothing and returns 0.
  EXPECT_EQ(GetNextWidthRun(dup.data(), 3, true, index, first, last, width), 2u);
  EXPECT_EQ(first, 3u);
  EXPECT_EQ(last, 4u);
  EXPECT_EQ(width, 400u);
  EXPECT_EQ(GetNextWidthRun(dup.data(), 3, true, index, first, last, width), 0u);
}

TEST(FontTables, SimpleWidthsFillGapsWithZeros) {
  std::vector<TGlyph> r = {G(0, 600, 0), G(3, 278, 32), G(9, 556, 35)};
  DOCDRV::CStream s(4096);
  WriteSimpleWidths(s, r.data(), 3, 32, 35, false);
  // The record for code 0 lies before the first code 32 and is passed over; 33 and 34 have no
  // record and get 0.
  EXPECT_EQ(Text(s), "/Widths[278 0 0 556]");
  DOCDRV::CStream z(4096);
  WriteSimpleWidths(z, r.data(), 3, 0, 35, false);
  EXPECT_EQ(Text(z).substr(0, 14), "/Widths[600 0 ");
}

TEST(FontTables, CIDSetHasOneBitPerCID) {
  std::vector<TGlyph> a = {G(0, 500), G(9, 500)};
  // CID 0 is the highest bit of byte 0 (0x80); CID 9 is the second highest bit of byte 1 (0x40).
  EXPECT_EQ(BuildCIDSet(a.data(), 2, false, 9), (std::vector<std::uint8_t>{0x80, 0x40}));
  std::vector<TGlyph> b = {G(0, 500), G(16, 500)};
  EXPECT_EQ(BuildCIDSet(b.data(), 2, false, 16), (std::vector<std::uint8_t>{0x80, 0x00, 0x80}));
  EXPECT_TRUE(BuildCIDSet(nullptr, 0, false, 0).empty());
}

TEST(FontTables, CIDToGIDMapStoresGlyphsAtTheirCodes) {
  std::vector<TGlyph> r = {G(0x0102, 500, 1), G(0x0A0B, 500, 3)};
  // Two bytes per code, high byte first: the highest code 3 needs 8 bytes, and glyph 0x0102 of
  // code 1 lands at offset 2.
  EXPECT_EQ(BuildCIDToGIDMap(r.data(), 2), (std::vector<std::uint8_t>{0, 0, 1, 2, 0, 0, 0x0A, 0x0B}));
  // Even without glyphs the entry of code 0 is written.
  EXPECT_EQ(BuildCIDToGIDMap(nullptr, 0).size(), 2u);
}

TEST(FontTables, BfCharBlocksHoldAtMostAHundredEntries) {
  DOCDRV::CStream s(4096);
  // 250 entries split into 100, 100 and 50, so the blocks start at entries 0, 100 (0x64) and 200
  // (0xC8).
  WriteBfCharBlocks(s, 250, [](std::uint32_t i, DOCDRV::CStream& out) { out.Printf("<%.2X><0041>\n", i); });
  std::string text = Text(s);
  EXPECT_NE(text.find("100 beginbfchar\n<00>"), std::string::npos);
  EXPECT_NE(text.find("100 beginbfchar\n<64>"), std::string::npos);
  EXPECT_NE(text.find("50 beginbfchar\n<C8>"), std::string::npos);
  std::size_t blocks = 0;
  for (std::size_t p = 0; (p = text.find("endbfchar", p)) != std::string::npos; ++p) ++blocks;
  EXPECT_EQ(blocks, 3u);
}

TEST(FontTables, SubsetTagsAreSixCapitalsWithoutVAndAPlus) {
  for (int i = 0; i < 200; ++i) {
    char tag[8];
    MakeSubsetTag(tag);
    ASSERT_EQ(tag[6], '+');
    for (int k = 0; k < 6; ++k) {
      EXPECT_TRUE(tag[k] >= 'A' && tag[k] <= 'Z');
      EXPECT_NE(tag[k], 'V');
    }
  }
}

}  // namespace font_tables_test

/*
 * Tests how COpenType reads the sfnt tables and drives the CFF program inside. FakeCFF takes the
 * place of that program and records the calls, so the tests can check the table position, the
 * glyphs, the widths and the CID flag passed to it. OpenOTF joins stream, map, font and fake and
 * fixes the order of their destruction. Each test opens a font, adds map records where it needs
 * them, writes a subset and then reads what the fake recorded.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "font/drv_font_errors.h"
#include "font/drv_font_stream.h"
#include "font/drv_glyph_manager.h"
#include "font/drv_opentype.h"
#include "font_test_util.h"
#include "test_requirements.h"
#include "font_files.h"

namespace opentype_test {

namespace {

using namespace DRV_FONT;

const char* const kNimbusSans = test_fonts::FontFile("Nimbus Sans:style=Regular:fontformat=CFF");

// Stands in for the CFF program and records what the container asks of it.
struct FakeCFF : ICFFProgram {
  std::uint32_t position = 0;
  bool read = false, cidKeyed = false;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> added;
  std::string writtenName;
  bool writtenAsCID = false;
  void SetProgramPosition(std::uint32_t p) override { position = p; }
  void ReadFont() override { read = true; }
  std::uint16_t UnitsPerEm() const override { return 1000; }
  bool HasBuiltInEncoding() const override { return false; }
  bool IsCIDKeyed() const override { return cidKeyed; }
  // The glyph is passed by reference and goes both ways: it comes in as the font's glyph index and
  // leaves as the index in the subset. The second glyph added, for example, comes back as 1.
  void AddGlyph(std::uint16_t& glyph, std::uint16_t code, bool) override {
    added.emplace_back(glyph, code);
    glyph = static_cast<std::uint16_t>(added.size() - 1);
  }
  std::int32_t charstringWidth = 0;  // of every glyph, 1/1000 em
  std::vector<std::pair<std::uint32_t, std::int32_t>> widthsSet;
  std::int32_t SubsetWidth(std::uint32_t) const noexcept override { return charstringWidth; }
  // An index past the glyphs added gives glyph 0 instead of reading outside the vector.
  std::uint16_t SubsetSourceGlyph(std::uint32_t index) const noexcept override {
    return index < added.size() ? added[index].first : 0;
  }
  bool SetGlyphWidth(std::uint32_t index, std::int32_t width) override {
    widthsSet.emplace_back(index, width);
    return false;
  }
  void WriteSubset(const char* name, bool cid, std::uint8_t) override {
    writtenName = name;
    writtenAsCID = cid;
  }
};

// The font owns the fake, and cff is a plain pointer for looking at it, valid while font lives.
struct OpenOTF {
  CFontStream stream;
  IGlyphManager* map{nullptr};
  TFontMetrics metrics;
  FakeCFF* cff{nullptr};
  std::unique_ptr<COpenType> font;
  CFontNameList fam, full;
  CFontString ps;
  std::uint32_t cp{2};
  // The font goes first because it was given the address of map, which is deleted after it.
  ~OpenOTF() {
    font.reset();
    delete map;
  }
  std::int32_t Open(const char* path, bool cidKeyed = false) {
    if (!stream.OpenFile(path)) return -1;
    auto owned = std::make_unique<FakeCFF>();
    owned->cidKeyed = cidKeyed;
    // The pointer has to be taken before the move, which leaves owned empty.
    cff = owned.get();
    font = std::make_unique<COpenType>(&stream, &map, &metrics, nullptr, std::move(owned));
    return font->Open(&fam, &full, &ps, false, nullptr, 0, 0, false, &cp, false);
  }
};

TEST(OpenTypeContainer, ReadsTheSfntTablesAndHandsOverTheCFFTable) {
  ASSERT_INSTALLED(fonttest::FileExists(kNimbusSans), "fonts-urw-base35");
  OpenOTF f;
  ASSERT_EQ(f.Open(kNimbusSans), 0);
  EXPECT_TRUE(f.cff->read);
  // The program must start where the table directory puts the CFF table, not at the start of the
  // file.
  EXPECT_EQ(f.cff->position, f.font->Table(ttCFF).Offset);
  EXPECT_EQ(f.ps.ToAnsi(), "NimbusSans-Regular");
  EXPECT_EQ(f.map->GetKind(), gmkFormat4);
  EXPECT_NE(f.map->GetGlyph('A'), 0);
  EXPECT_EQ(f.font->EncodingID(), 1);
  EXPECT_FALSE(f.font->IsSymbolic());
  f.map->Add(0, 0, 0, 0);
  std::uint16_t g = f.map->GetGlyph('A');
  f.map->Add('A', g, f.map->GetGlyphWidth(g), 'A');
  f.font->WriteSubset(CFontString(), "ABCDEF+NimbusSans-Regular", 0);
  ASSERT_EQ(f.cff->added.size(), 2u);
  EXPECT_EQ(f.cff->added[1].first, g);
  EXPECT_EQ(f.cff->added[1].second, 'A');
  EXPECT_EQ((*f.map)[1].GlyphID, 1);  // records now carry the subset indexes
  EXPECT_FALSE(f.cff->writtenAsCID);
  EXPECT_EQ(f.cff->writtenName, "ABCDEF+NimbusSans-Regular");
}

// The subset keeps the charstrings' own widths where hmtx gives others;
// only a width prescribed for a code (one that hmtx does not give) is
// written into the charstring.
TEST(OpenTypeContainer, SubsetRewritesOnlyPrescribedWidths) {
  ASSERT_INSTALLED(fonttest::FileExists(kNimbusSans), "fonts-urw-base35");
  OpenOTF f;
  ASSERT_EQ(f.Open(kNimbusSans), 0);
  // All glyphs report 900 here, so the charstring widths differ from hmtx wherever that does not
  // also say 900. Such differences alone must not cause a rewrite.
  f.cff->charstringWidth = 900;
  f.map->Add(0, 0, f.map->GetGlyphWidth(0), 0);
  const std::uint16_t a = f.map->GetGlyph('A');
  f.map->Add('A', a, f.map->GetGlyphWidth(a), 'A');
  const std::uint16_t v = f.map->GetGlyph('V');
  f.map->Add('V', v, 700, 'V');
  // Makes sure that 700 really is a prescribed width; if hmtx gave the same value, the test would
  // prove nothing.
  ASSERT_NE(f.map->GetGlyphWidth(v), 700);
  f.font->WriteSubset(CFontString(), "X", 0);
  ASSERT_EQ(f.cff->widthsSet.size(), 1u);
  // V is the third record after glyph 0 and A, so its subset index is 2.
  EXPECT_EQ(f.cff->widthsSet[0], std::make_pair(2u, 700));
}

TEST(OpenTypeContainer, CIDKeyedProgramsAreAlwaysWrittenAsCID) {
  ASSERT_INSTALLED(fonttest::FileExists(kNimbusSans), "fonts-urw-base35");
  OpenOTF f;
  ASSERT_EQ(f.Open(kNimbusSans, true), 0);
  f.font->WriteSubset(CFontString(), "X", 0);
  // The call passes the same last argument as in the first test, which gave a program not written
  // as CID. The difference comes from the fake's cidKeyed flag.
  EXPECT_TRUE(f.cff->writtenAsCID);
  EXPECT_TRUE(f.cff->added.empty());
}

TEST(OpenTypeContainer, TrueTypeOutlinesAreNoOpenTypeProgram) {
  OpenOTF f;
  // The error is the one for the missing CFF table, so the file itself was opened and read before
  // being refused.
  EXPECT_EQ(f.Open(fonttest::kDejaVuSans), E_CFF_TABLE_NOT_FOUND);
}

}  // namespace

}  // namespace opentype_test

/*
 * Checks the TrueType reader and subset writer against real fonts and against files changed or
 * generated by the tests. Most tests go through OpenFont, which opens a font and lets the reader
 * fill in its glyph map, metrics and names. The subset tests first choose glyphs, either as
 * records in the map or through AddGlyphToSubset, then call WriteSubset and read the result from
 * GetOutputStream. They look at the table directory and checksum directly, and several hand the
 * written file to fontTools as an independent reader.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "font/drv_font_stream.h"
#include "font/drv_glyph_manager.h"
#include "font/drv_sfnt_read.h"
#include "font/drv_truetype.h"
#include "font_test_util.h"
#include "foundation/drv_errlog.h"
#include "test_requirements.h"
#include "test_build.h"

namespace truetype_subset_test {

namespace {

using namespace DRV_FONT;
using fonttest::kDejaVuSans;

// Holds everything the reader is given by address, so one object keeps those targets alive as long
// as the font. The map starts null, is set through the pointer passed to CTrueType, and belongs to
// this struct.
struct OpenFont {
  CFontStream stream;
  IGlyphManager* map{nullptr};
  TFontMetrics metrics;
  DOCDRV::CErrLog log;
  std::unique_ptr<CTrueType> font;
  CFontNameList families, fullNames;
  CFontString psName;
  std::uint32_t codePage{cpFont1252};

  // The font is destroyed before the map, because it was built with the map's address and must not
  // outlive what that points to.
  ~OpenFont() {
    font.reset();
    delete map;
  }
  // Returns -1 if the file cannot be opened, otherwise the reader's own code, where 0 means
  // success. On -1 no font object exists, so callers must stop before using font or map.
  std::int32_t Open(const char* path, bool cidMode = false, std::int32_t index = 0) {
    if (!stream.OpenFile(path)) return -1;
    font = std::make_unique<CTrueType>(&stream, &map, &metrics, &log);
    return font->Open(&families, &fullNames, &psName, false, nullptr, 0, index, false, &codePage, cidMode);
  }
  // Adds the record a text font keeps for a character.
  void Use(std::uint32_t unicode) {
    // Needs a successful Open first, since the map is dereferenced unchecked. The last argument
    // keeps only the low 16 bits of the character.
    std::uint16_t g = map->GetGlyph(unicode);
    map->Add(unicode, g, map->GetGlyphWidth(g), static_cast<std::uint16_t>(unicode));
  }
};

// Each code gets a comma after it, the last included: 0x20 and 0x41 give "20,41,". With no spaces
// in it, the list reaches the script as one argument.
std::string Hex(std::initializer_list<std::uint32_t> codes) {
  std::string s;
  char buf[16];
  for (std::uint32_t c : codes) {
    std::snprintf(buf, sizeof(buf), "%X,", c);
    s += buf;
  }
  return s;
}

TEST(TrueTypeReader, OpensDejaVuWithItsMetricsAndNames) {
  OpenFont f;
  ASSERT_EQ(f.Open(kDejaVuSans), 0);
  EXPECT_EQ(f.font->GetUnitsPerEm(), 2048);
  EXPECT_EQ(f.font->XScale(), 2048000);
  EXPECT_EQ(f.font->NumGlyphs(), 6253);
  ASSERT_NE(f.map, nullptr);
  EXPECT_EQ(f.map->GetKind(), gmkFormat4);
  EXPECT_EQ(f.psName.ToAnsi(), "DejaVuSans");
  ASSERT_GE(f.families.Count(), 1u);
  EXPECT_EQ(f.families[0].ToAnsi(), "DejaVu Sans");
  EXPECT_EQ(f.font->StyleName().ToAnsi(), "Book");
  EXPECT_EQ(f.metrics.Weight, 400);
  EXPECT_FALSE(f.metrics.FixedPitch);
  EXPECT_EQ(f.font->EncodingID(), 1);
  EXPECT_EQ(f.font->GetUnicode("Aring"), 0xC5u);
  // 'A' is 1401 units wide in DejaVu Sans: 1401 * 1000 / 2048.
  EXPECT_EQ(f.map->GetGlyphWidth(f.map->GetGlyph('A')), 684);
}

TEST(TrueTypeReader, FewHorizontalMetricsMakeAFixedPitchFont) {
  std::vector<std::uint8_t> data = fonttest::ReadFile(fonttest::kDejaVuMono);
  ASSERT_FALSE(data.empty());
  long hhea = fonttest::FindTable(data, "hhea");
  ASSERT_GT(hhea, 0);
  // With a single entry in hmtx, later glyphs share its advance, so 'W' below gets glyph 0's
  // width: 1233 * 1000 / 2048 = 602.
  fonttest::PutBE16(&data[static_cast<std::size_t>(hhea) + 34], 1);  // numberOfHMetrics
  OpenFont f;
  f.stream.AttachBuffer(data.data(), static_cast<std::uint32_t>(data.size()));
  f.font = std::make_unique<CTrueType>(&f.stream, &f.map, &f.metrics, &f.log);
  ASSERT_EQ(f.font->Open(&f.families, &f.fullNames, &f.psName, false, nullptr, 0, 0, false, &f.codePage, false), 0);
  EXPECT_TRUE(f.metrics.FixedPitch);
  EXPECT_EQ(f.metrics.MissingWidth, 602);  // glyph 0: 1233 units of 2048
  EXPECT_EQ(f.map->GetGlyphWidth(f.map->GetGlyph('W')), 602);
}

// Names missing from the name table are completed from the others: a
// PostScript name of the table gives a missing family, a full name a missing
// PostScript name (without its spaces) and family.
TEST(TrueTypeReader, MissingNamesAreCompletedFromTheOthers) {
  ASSERT_INSTALLED(fonttest::HaveFontTools(), "python3-fonttools");
  // The numbers in the records are name IDs: 1 family, 4 full name, 6 PostScript name. The first
  // row shows that the PostScript name is preferred to the full name for a missing family; the
  // last shows a missing full name taken from the family.
  struct Case {
    const char* records;
    const char* family;
    const char* full;
    const char* ps;
  } cases[] = {
      {"'4=Probe Face Bold' '6=ProbeFace-Bold'", "ProbeFace-Bold", "Probe Face Bold", "ProbeFace-Bold"},
      {"'6=OnlyPostScript'", "OnlyPostScript", "OnlyPostScript", "OnlyPostScript"},
      {"'4=Only Full'", "Only Full", "Only Full", "OnlyFull"},
      {"'1=Probe Family' '6=ProbeFamily-Regular'", "Probe Family", "Probe Family", "ProbeFamily-Regular"},
  };
  const std::string path = std::string(test_build::OutputRoot()) + "/named-font.ttf";
  for (const Case& c : cases) {
    // The records bring their own quotes, so the shell passes each one as a separate argument even
    // when it contains spaces. The same path is rewritten on each round.
    const std::string cmd = "/usr/bin/python3 '" + fonttest::TestDir() + "/make_named_font.py' '" + path + "' " +
                            c.records;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << c.records;
    OpenFont f;
    ASSERT_EQ(f.Open(path.c_str()), 0) << c.records;
    ASSERT_GE(f.families.Count(), 1u) << c.records;
    ASSERT_GE(f.fullNames.Count(), 1u) << c.records;
    EXPECT_EQ(f.families[0].ToAnsi(), c.family) << c.records;
    EXPECT_EQ(f.fullNames[0].ToAnsi(), c.full) << c.records;
    EXPECT_EQ(f.psName.ToAnsi(), c.ps) << c.records;
  }
}

TEST(TrueTypeReader, CollectionIndexIsChecked) {
  ASSERT_INSTALLED(fonttest::FileExists(fonttest::kWqyZenHei), "fonts-wqy-zenhei");
  OpenFont a;
  // An index past the collection's fonts gives an error code, while -1 is accepted below.
  EXPECT_EQ(a.Open(fonttest::kWqyZenHei, false, 3), E_INVALID_FONT_INDEX);
  OpenFont b;
  ASSERT_EQ(b.Open(fonttest::kWqyZenHei, false, -1), 0);
  EXPECT_NE(b.map->GetGlyph(0x4E2D), 0);  // 中
  OpenFont c;
  ASSERT_EQ(c.Open(fonttest::kWqyZenHei, false, 1), 0);
  EXPECT_NE(c.psName.ToAnsi(), b.psName.ToAnsi());
}

TEST(TrueTypeSubset, KeptGlyphsMatchTheSourceFont) {
  OpenFont f;
  ASSERT_EQ(f.Open(kDejaVuSans), 0);
  std::uint16_t g0 = 0;
  // Glyph 0 is added by hand. With the ten characters below that makes 11 records, the number the
  // glyph count must exceed.
  f.map->Add(0, g0, f.map->GetGlyphWidth(0), 0);
  const auto codes = {0x20u, 0x41u, 0x42u, 0x66u, 0x69u, 0xC5u, 0xE9u, 0x1FAu, 0x20ACu, 0xFB01u};
  for (std::uint32_t c : codes) f.Use(c);
  CFontString family = CFontString::FromUTF16(u"DejaVu Sans");
  ASSERT_NO_THROW(f.font->WriteSubset(family, CFontString::FromAnsi("ABCDEF+DejaVuSans")));
  const CFontOutput& out = f.font->GetOutputStream();
  ASSERT_GT(out.Size(), 100u);
  // Whole-font checksum.
  EXPECT_EQ(TableChecksum(out.Data(), out.Size()), 0xB1B0AFBAu);
  // Composite glyphs bring their components: more glyphs than records.
  EXPECT_GT(f.font->SubsetGlyphCount(), 11u);
  // The 16-bit value at byte 4 of an sfnt file is its table count.
  EXPECT_EQ(GetU16(out.Data() + 4), 13);  // every table of a text-font subset
  const std::string path = std::string(test_build::OutputRoot()) + "/dejavu_subset.ttf";
  ASSERT_TRUE(fonttest::WriteFile(path, out.Data(), out.Size()));
  ASSERT_INSTALLED(fonttest::HaveFontTools(), "python3-fonttools");
  std::string cmd = "/usr/bin/python3 " + fonttest::TestDir() + "/check_subset.py " + kDejaVuSans + " " + path +
                    " " + Hex(codes);
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST(TrueTypeSubset, CIDModeKeepsTheCallersGlyphOrder) {
  OpenFont f;
  ASSERT_EQ(f.Open(kDejaVuSans, true), 0);
  std::uint16_t glyphs[] = {0, f.map->GetGlyph('Z'), f.map->GetGlyph(0xE9), f.map->GetGlyph('a')};
  // AddGlyphToSubset takes the glyph by reference and replaces the source index with the new one,
  // so after the loop the array holds subset numbers.
  for (std::uint16_t& g : glyphs) f.font->AddGlyphToSubset(0, g, true, false);
  EXPECT_EQ(glyphs[1], 1);
  EXPECT_EQ(glyphs[2], 2);
  ASSERT_NO_THROW(f.font->WriteSubset(CFontString::FromUTF16(u"DejaVu Sans"), CFontString::FromAnsi("X")));
  const CFontOutput& out = f.font->GetOutputStream();
  EXPECT_EQ(GetU16(out.Data() + 4), 11);  // neither OS/2 nor cmap
  // Byte 12 starts the first directory record, and the constant spells "OS/2". Directory records
  // are sorted by tag and capitals sort before small letters, so that table would stand here if it
  // were present.
  EXPECT_NE(GetU32(out.Data() + 12), 0x4F532F32u);
  // The checksum adjustment in head is chosen so that the whole file sums to this constant; a byte
  // changed after it was set would normally break the sum.
  EXPECT_EQ(TableChecksum(out.Data(), out.Size()), 0xB1B0AFBAu);
  // é is composite (e + acute): its components follow it.
  EXPECT_GE(f.font->SubsetGlyphCount(), 5u);
  // SubsetGlyphs maps the other way, from subset number to source glyph.
  EXPECT_EQ(f.font->SubsetGlyphs()[1], f.map->GetGlyph('Z'));
  const std::string path = std::string(test_build::OutputRoot()) + "/dejavu_cid_subset.ttf";
  ASSERT_TRUE(fonttest::WriteFile(path, out.Data(), out.Size()));
  ASSERT_INSTALLED(fonttest::HaveFontTools(), "python3-fonttools");
  // fontTools parses tables lazily, so indexing every key forces each one to be decoded.
  std::string cmd = "/usr/bin/python3 -c \"from fontTools.ttLib import TTFont; f=TTFont('" + path +
                    "'); [f[t] for t in f.keys()]; assert f['maxp'].numGlyphs == " +
                    std::to_string(f.font->SubsetGlyphCount()) + "\"";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST(TrueTypeSubset, EightBitFamilyNameIsRefused) {
  OpenFont f;
  ASSERT_EQ(f.Open(kDejaVuSans), 0);
  f.map->Add(0, 0, 0, 0);
  f.Use('A');
  try {
    // The PostScript name is 8-bit in the passing tests too, so the family name is what causes the
    // refusal.
    f.font->WriteSubset(CFontString::FromAnsi("DejaVu"), CFontString::FromAnsi("DejaVu"));
    FAIL() << "no exception";
  } catch (const DOCDRV::CDrvException& e) {
    EXPECT_EQ(e.Code(), E_ERR_READING_NAME_TABLE);
  }
}

}  // namespace

namespace {

TEST(TrueTypeReader, GdiSubsetFontOpensForMerging) {
  DRV_FONT::CFontStream stream;
  ASSERT_TRUE(stream.OpenFile(fonttest::kLiberationSerif));
  DRV_FONT::IGlyphManager* map = nullptr;
  DRV_FONT::TFontMetrics metrics;
  {
    // The inner block ends the font's life before the map is deleted.
    DRV_FONT::CTrueType font(&stream, &map, &metrics, nullptr);
    ASSERT_NO_THROW(font.OpenGdiSubset());
    // loca has one entry more than there are glyphs, because a glyph's length is the next offset
    // minus its own.
    EXPECT_EQ(font.LocationCount(), font.NumGlyphs() + 1u);
    ASSERT_NE(map, nullptr);
    EXPECT_NE(map->GetGlyph('A'), 0);
  }
  delete map;
}

}  // namespace

namespace {

TEST(TrueTypeSubset, LargeGlyphDataUsesTheLongLocaForm) {
  OpenFont f;
  ASSERT_EQ(f.Open(kDejaVuSans, true), 0);
  const std::uint16_t n = f.font->NumGlyphs();
  // Composite glyphs pull in their components out of order: keep the map.
  std::string mapping;
  for (std::uint16_t g = 0; g < n; ++g) {
    std::uint16_t x = g;
    f.font->AddGlyphToSubset(0, x, true, false);
    // Every 37th glyph is sampled as a line of source index and subset index.
    if (g % 37 == 0) mapping += std::to_string(g) + " " + std::to_string(x) + "\n";
  }
  // A component already pulled in by a composite must not be added again when the loop reaches it,
  // or the count would exceed n.
  EXPECT_EQ(f.font->SubsetGlyphCount(), n);
  ASSERT_NO_THROW(f.font->WriteSubset(CFontString::FromUTF16(u"DejaVu Sans"), CFontString::FromAnsi("DejaVuSans")));
  const CFontOutput& out = f.font->GetOutputStream();
  long head = -1, loca = -1;
  for (std::uint32_t i = 0; i < GetU16(out.Data() + 4); ++i) {
    // Directory records are 16 bytes from byte 12: tag, checksum, offset, length. Below, head
    // keeps the table's offset but loca keeps the record's index, as only its length is needed.
    const std::uint8_t* rec = out.Data() + 12 + 16 * i;
    if (std::memcmp(rec, "head", 4) == 0) head = static_cast<long>(GetU32(rec + 8));
    if (std::memcmp(rec, "loca", 4) == 0) loca = i;
  }
  ASSERT_GT(head, 0);
  ASSERT_GE(loca, 0);
  EXPECT_EQ(GetU16(out.Data() + head + 50), 1);  // indexToLocFormat: long offsets
  // Long offsets take 4 bytes each: for 6253 glyphs, 4 * 6254 = 25016. The short form stores half
  // the offset in 16 bits and so reaches only 131070 bytes.
  EXPECT_EQ(GetU32(out.Data() + 12 + 16 * loca + 12), 4u * (n + 1u));
  EXPECT_EQ(TableChecksum(out.Data(), out.Size()), 0xB1B0AFBAu);
  const std::string path = std::string(test_build::OutputRoot()) + "/dejavu_all_glyphs.ttf";
  ASSERT_TRUE(fonttest::WriteFile(path, out.Data(), out.Size()));
  const std::string mapPath = std::string(test_build::OutputRoot()) + "/dejavu_all_glyphs.map";
  ASSERT_TRUE(fonttest::WriteFile(mapPath, reinterpret_cast<const std::uint8_t*>(mapping.data()), mapping.size()));
  ASSERT_INSTALLED(fonttest::HaveFontTools(), "python3-fonttools");
  // getCoordinates expands composites into points, so renumbered components do not matter. Points,
  // contour ends and hmtx entries must match, and a failed assert prints the source index.
  std::string cmd = std::string("/usr/bin/python3 -c \"from fontTools.ttLib import TTFont\n") +
                    "a=TTFont('" + kDejaVuSans + "'); b=TTFont('" + path + "')\n" +
                    "ga,gb=a['glyf'],b['glyf']; oa,ob=a.getGlyphOrder(),b.getGlyphOrder()\n" +
                    "for line in open('" + mapPath + "'):\n" +
                    "  i,j=map(int,line.split())\n" +
                    "  ca=ga[oa[i]].getCoordinates(ga); cb=gb[ob[j]].getCoordinates(gb)\n" +
                    "  assert list(ca[0])==list(cb[0]) and list(ca[1])==list(cb[1]), i\n" +
                    "  assert a['hmtx'][oa[i]]==b['hmtx'][ob[j]], i\n\"";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace

}  // namespace truetype_subset_test

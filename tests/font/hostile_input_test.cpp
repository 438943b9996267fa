/*
 * Feeds damaged fonts and CMap programs to the parsers and expects a result code or an engine
 * exception, not a crash. SmallFont subsets an installed font into a compact seed; the tests cut
 * it, overwrite bytes or patch single table records, and mostly run the result through Exercise.
 * That helper opens the font, looks up glyphs and writes a subset, and returns 0 or the error
 * code. The tests that inspect the font's state open it themselves. The CMap test does the same
 * with random edits to a text program.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "font/drv_cmap_parser.h"
#include "font/drv_font_errors.h"
#include "font/drv_font_stream.h"
#include "font/drv_glyph_manager.h"
#include "font/drv_sfnt_read.h"
#include "font/drv_truetype.h"
#include "font_test_util.h"
#include "foundation/drv_errlog.h"

namespace hostile_input_test {

namespace {

using namespace DRV_FONT;

// Opens a program from memory and runs what a document does with it: text
// lookups, all glyph records, a subset. Damage must end in an engine error.
std::int32_t Exercise(const std::vector<std::uint8_t>& data, bool cidMode) {
  CFontStream stream;
  stream.AttachBuffer(data.data(), static_cast<std::uint32_t>(data.size()));
  // Open fills this pointer through its address. It starts as null so that the delete at the end
  // is harmless when Open fails before a map exists.
  IGlyphManager* map = nullptr;
  TFontMetrics metrics;
  DOCDRV::CErrLog log;
  CFontNameList fam, full;
  CFontString ps;
  std::uint32_t cp = 2;
  std::int32_t rc = 0;
  {
    // The inner scope destroys the font before the map is deleted, because the font was given the
    // map's address and may use it as long as it lives.
    CTrueType font(&stream, &map, &metrics, &log);
    rc = font.Open(&fam, &full, &ps, false, nullptr, 0, 0, false, &cp, cidMode);
    // Open reports damage by its return value, so it stands outside the try block. The later calls
    // report it by exception, whose code then replaces the 0 in rc.
    if (rc == 0) {
      try {
        for (std::uint32_t c : {0x20u, 0x41u, 0xE9u, 0x1FAu, 0xFFFFu}) map->GetGlyph(c);
        font.GetUnicode("A");
        if (cidMode) {
          // Forty glyphs are enough to reach the glyph copying code and keep the many rounds of
          // the corruption test fast.
          for (std::uint16_t g = 0; g < font.NumGlyphs() && g < 40; ++g) {
            // A copy is passed so that the loop counter stays intact whatever the call does to its
            // argument.
            std::uint16_t x = g;
            font.AddGlyphToSubset(0, x, true, false);
          }
        } else {
          // Glyph 0 gets the first record, ahead of the ones LoadGlyphs adds.
          map->Add(0, 0, 0, 0);
          map->LoadGlyphs(nullptr);
        }
        font.WriteSubset(CFontString::FromUTF16(u"F"), CFontString::FromAnsi("F"));
      } catch (const DOCDRV::CDrvException& e) {
        rc = e.Code();
      }
    }
  }
  delete map;
  return rc;
}

// A small, complete TrueType program: a subset of DejaVu Sans.
std::vector<std::uint8_t> SmallFont() {
  CFontStream stream;
  // An empty vector tells the caller that there is no seed; the tests assert on it before they
  // patch any bytes.
  if (!stream.OpenFile(fonttest::kDejaVuSans)) return {};
  IGlyphManager* map = nullptr;
  TFontMetrics metrics;
  CFontNameList fam, full;
  CFontString ps;
  std::uint32_t cp = 2;
  std::vector<std::uint8_t> out;
  {
    CTrueType font(&stream, &map, &metrics, nullptr);
    if (font.Open(&fam, &full, &ps, false, nullptr, 0, 0, false, &cp, false) == 0) {
      map->Add(0, 0, 0, 0);
      for (std::uint32_t c : {0x20u, 0x41u, 0x42u, 0xE9u, 0x1FAu, 0x66u}) {
        std::uint16_t g = map->GetGlyph(c);
        // The arguments are the character, its glyph, the width and the code used in the text.
        // Here the code equals the character.
        map->Add(c, g, map->GetGlyphWidth(g), static_cast<std::uint16_t>(c));
      }
      font.WriteSubset(CFontString::FromUTF16(u"DejaVu Sans"), CFontString::FromAnsi("DejaVuSans"));
      const CFontOutput& o = font.GetOutputStream();
      // The bytes are copied while the font is alive, since o refers to a stream that belongs to
      // it.
      out.assign(o.Data(), o.Data() + o.Size());
    }
  }
  delete map;
  return out;
}

TEST(HostileFonts, TheSeedFontItselfWorks) {
  std::vector<std::uint8_t> seed = SmallFont();
  ASSERT_GT(seed.size(), 1000u);
  EXPECT_EQ(Exercise(seed, false), 0);
  EXPECT_EQ(Exercise(seed, true), 0);
}

TEST(HostileFonts, TruncatedProgramsFailCleanly) {
  std::vector<std::uint8_t> seed = SmallFont();
  ASSERT_FALSE(seed.empty());
  // A cut through a table the program cannot do without fails; a cut that
  // only drops a table it can do without (the trailing prep) opens.
  const long head = fonttest::FindTable(seed, "head");
  ASSERT_GT(head, 0);
  // The first cut is empty, and each later one is 37 bytes longer, so the cuts fall at varying
  // places within tables and records.
  for (std::size_t len = 0; len < seed.size(); len += 37) {
    std::vector<std::uint8_t> cut(seed.begin(), seed.begin() + static_cast<long>(len));
    std::int32_t rc = Exercise(cut, false);
    // The head table is 54 bytes long, so a cut before its end must fail. With head at 300, for
    // example, each length below 354 has to give an error, while longer cuts may also open.
    if (len < static_cast<std::size_t>(head) + 54) EXPECT_LT(rc, 0) << len;
    else EXPECT_LE(rc, 0) << len;
  }
}

TEST(HostileFonts, CorruptedBytesNeverCrash) {
  std::vector<std::uint8_t> seed = SmallFont();
  ASSERT_FALSE(seed.empty());
  // The fixed seed gives the same damage on each run, so a failing round can be repeated.
  std::mt19937 rng(20261212);
  for (int round = 0; round < 400; ++round) {
    std::vector<std::uint8_t> data = seed;
    int flips = 1 + static_cast<int>(rng() % 8);
    // rng() % 4 is nonzero in about three of four cases, which limits the position to the first
    // 600 bytes; otherwise it can be anywhere. The final modulo keeps it inside the data.
    for (int i = 0; i < flips; ++i) {
      // Most damage goes to the directory and the small tables at the front.
      std::size_t at = (rng() % 4 ? rng() % 600 : rng()) % data.size();
      data[at] = static_cast<std::uint8_t>(rng());
    }
    std::int32_t rc = Exercise(data, round % 2 == 1);
    // Zero is allowed because a changed byte can be harmless, or can even receive the value it had
    // before.
    EXPECT_LE(rc, 0);
  }
}

TEST(HostileFonts, TableRecordsPastTheDataCountAsMissing) {
  std::vector<std::uint8_t> seed = SmallFont();
  ASSERT_FALSE(seed.empty());
  long rec = fonttest::FindTableRecord(seed, "loca");
  ASSERT_GT(rec, 0);
  // A table record holds tag, checksum, offset and length in four bytes each, so the length is at
  // 12. This value reaches far past the end of the data.
  fonttest::PutBE32(&seed[static_cast<std::size_t>(rec) + 12], 0x7FFFFFF0u);
  EXPECT_EQ(Exercise(seed, false), E_LOCA_TABLE_NOT_FOUND);
}

TEST(HostileFonts, ShortLocaLowersTheGlyphCountAndLogsIt) {
  std::vector<std::uint8_t> seed = SmallFont();
  ASSERT_FALSE(seed.empty());
  long rec = fonttest::FindTableRecord(seed, "loca");
  ASSERT_GT(rec, 0);
  std::uint32_t len = fonttest::BE32(&seed[static_cast<std::size_t>(rec) + 12]);
  // Four bytes less drop one entry of a long loca or two entries of a short one.
  fonttest::PutBE32(&seed[static_cast<std::size_t>(rec) + 12], len - 4);
  CFontStream stream;
  stream.AttachBuffer(seed.data(), static_cast<std::uint32_t>(seed.size()));
  IGlyphManager* map = nullptr;
  TFontMetrics metrics;
  DOCDRV::CErrLog log;
  std::uint32_t cp = 2;
  {
    CTrueType font(&stream, &map, &metrics, &log);
    ASSERT_EQ(font.Open(nullptr, nullptr, nullptr, false, nullptr, 0, 0, false, &cp, false), 0);
    EXPECT_EQ(log.Count(), 1);
    EXPECT_STREQ(log.Entry(0)->Message, "TrueType font contains a damaged Loca table!");
    // A loca table holds one more entry than there are glyphs, since each glyph ends where the
    // next begins. The rule must still hold with the lowered count.
    EXPECT_EQ(font.LocationCount(), font.NumGlyphs() + 1u);
  }
  delete map;
}

TEST(HostileFonts, EmbeddedProgramWithoutCmapUsesTheIdentityMap) {
  std::vector<std::uint8_t> seed = SmallFont();
  ASSERT_FALSE(seed.empty());
  long rec = fonttest::FindTableRecord(seed, "cmap");
  ASSERT_GT(rec, 0);
  // Changing the tag in the directory hides the table, while its data and all offsets stay as they
  // were.
  std::memcpy(&seed[static_cast<std::size_t>(rec)], "xmap", 4);
  // Open insists on a cmap. OpenEmbedded, used below on the same bytes, accepts the font without
  // one and sets ttfNoCmap.
  EXPECT_EQ(Exercise(seed, false), E_CMAP_TABLE_NOT_FOUND);
  CFontStream stream;
  stream.AttachBuffer(seed.data(), static_cast<std::uint32_t>(seed.size()));
  IGlyphManager* map = nullptr;
  TFontMetrics metrics;
  std::uint32_t cp = 2;
  {
    CTrueType font(&stream, &map, &metrics, nullptr);
    ASSERT_NO_THROW(font.OpenEmbedded(nullptr, &cp, false));
    EXPECT_TRUE(font.Flags() & ttfNoCmap);
    EXPECT_TRUE(font.IsIdentityMap());
    map->LoadGlyphs(nullptr);
    ASSERT_NO_THROW(font.WriteSubset(CFontString::FromUTF16(u"F"), CFontString::FromAnsi("F")));
    // In a finished sfnt file the adjustment in head makes the sum over the whole file come to
    // this constant, so the check covers the directory and the padding too.
    EXPECT_EQ(TableChecksum(font.GetOutputStream().Data(), font.GetOutputStream().Size()), 0xB1B0AFBAu);
  }
  delete map;
}

// A loca of one entry leaves no glyphs, but location 0 is still there: the
// subset gets it as its (empty) glyph 0 instead of failing.
TEST(HostileFonts, LocaOfOneEntryStillGivesASubset) {
  std::vector<std::uint8_t> seed = SmallFont();
  ASSERT_FALSE(seed.empty());
  const long head = fonttest::FindTable(seed, "head");
  const long rec = fonttest::FindTableRecord(seed, "loca");
  ASSERT_GT(head, 0);
  ASSERT_GT(rec, 0);
  // Byte 51 of head is the low byte of the big-endian indexToLocFormat, where 1 means four-byte
  // entries and 0 two-byte ones.
  const bool longForm = (seed[static_cast<std::size_t>(head) + 51] & 1) != 0;
  fonttest::PutBE32(&seed[static_cast<std::size_t>(rec) + 12], longForm ? 4 : 2);
  EXPECT_EQ(Exercise(seed, false), 0);
}

// Only numberOfContours -1 is a composite. A glyph with -2 is copied as it
// is, even when its bytes would read as a component past the glyph count.
TEST(HostileFonts, NegativeContourCountOtherThanMinusOneIsCopiedAsItIs) {
  std::vector<std::uint8_t> seed = SmallFont();
  ASSERT_FALSE(seed.empty());
  std::vector<std::uint8_t> glyph;
  {
    CFontStream stream;
    stream.AttachBuffer(seed.data(), static_cast<std::uint32_t>(seed.size()));
    IGlyphManager* map = nullptr;
    TFontMetrics metrics;
    std::uint32_t cp = 2;
    {
      CTrueType font(&stream, &map, &metrics, nullptr);
      ASSERT_EQ(font.Open(nullptr, nullptr, nullptr, false, nullptr, 0, 0, false, &cp, false), 0);
      const TGlyphLocation& loc = font.Locations()[map->GetGlyph('A')];
      // The glyph header takes 10 bytes and the patch below reaches byte 14, so the glyph must be
      // long enough to hold both.
      ASSERT_GE(loc.Length, 16u);
      const std::size_t at = static_cast<std::size_t>(fonttest::FindTable(seed, "glyf")) + loc.Offset;
      fonttest::PutBE16(&seed[at], 0xFFFE);       // numberOfContours -2
      fonttest::PutBE16(&seed[at + 10], 0x0000);  // "flags" of a first component
      fonttest::PutBE16(&seed[at + 12], 0x7777);  // "glyph index" of it
      // The bytes are saved after the patch, because the subset is expected to contain them in
      // this form.
      glyph.assign(seed.begin() + static_cast<long>(at), seed.begin() + static_cast<long>(at + loc.Length));
    }
    delete map;
  }
  EXPECT_EQ(Exercise(seed, false), 0);
  CFontStream stream;
  stream.AttachBuffer(seed.data(), static_cast<std::uint32_t>(seed.size()));
  IGlyphManager* map = nullptr;
  TFontMetrics metrics;
  std::uint32_t cp = 2;
  {
    CTrueType font(&stream, &map, &metrics, nullptr);
    ASSERT_EQ(font.Open(nullptr, nullptr, nullptr, false, nullptr, 0, 0, false, &cp, false), 0);
    map->Add(0, 0, 0, 0);
    const std::uint16_t a = map->GetGlyph('A');
    map->Add('A', a, map->GetGlyphWidth(a), 'A');
    ASSERT_NO_THROW(font.WriteSubset(CFontString::FromUTF16(u"F"), CFontString::FromAnsi("F")));
    const CFontOutput& out = font.GetOutputStream();
    // Glyph 0 and A are all there is; reading A as a composite would have asked for component
    // 0x7777 as well.
    EXPECT_EQ(font.SubsetGlyphCount(), 2u);
    const std::uint8_t* end = out.Data() + out.Size();
    // std::search returns the end when the sequence is not found, so inequality means the glyph
    // was copied byte for byte.
    EXPECT_NE(std::search(out.Data(), end, glyph.begin(), glyph.end()), end);
  }
  delete map;
}

TEST(HostileCMaps, CorruptedProgramsNeverCrash) {
  // The program has one of each kind of section, with one- and two-byte codes and a bfrange in
  // array form, so that random edits can hit each section's parser.
  const std::string seed =
      "%!PS-Adobe-3.0 Resource-CMap\n%%BeginResource: CMap (X)\n/CIDInit /ProcSet findresource begin\n"
      "12 dict begin\nbegincmap\n/CIDSystemInfo 3 dict dup begin /Registry (Adobe) def /Ordering (Japan1) def "
      "/Supplement 6 def end def\n/CMapName /X def\n/WMode 0 def\n"
      "2 begincodespacerange\n<00> <80>\n<8140> <9FFC>\nendcodespacerange\n"
      "1 beginnotdefrange\n<00> <1f> 231\nendnotdefrange\n"
      "2 begincidrange\n<20> <7e> 231\n<8140> <817e> 633\nendcidrange\n"
      "2 beginbfchar\n<81> <3042>\n<8141> <00410042>\nendbfchar\n"
      "1 beginbfrange\n<8150> <8152> [<0061> <0062> <0063>]\nendbfrange\n"
      "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n%%EndResource\n%%EOF\n";
  std::mt19937 rng(1212);
  // Delimiters, digits and letters of the CMap syntax make edits that often still parse in part.
  // The sizeof - 1 below leaves out the terminating null.
  const char alphabet[] = "<>[](){}/%0123456789abcdefABCDEF \n-+.edfin";
  for (int round = 0; round < 2000; ++round) {
    std::string text = seed;
    int edits = 1 + static_cast<int>(rng() % 6);
    for (int i = 0; i < edits; ++i) {
      // At most six edits of up to 20 bytes each cannot empty the text, so the modulo has a
      // nonzero divisor. erase clips its count at the end of the string.
      std::size_t at = rng() % text.size();
      switch (rng() % 3) {
        case 0: text[at] = alphabet[rng() % (sizeof(alphabet) - 1)]; break;
        case 1: text.erase(at, 1 + rng() % 20); break;
        default: text.insert(at, 1, alphabet[rng() % (sizeof(alphabet) - 1)]); break;
      }
    }
    CCMapParser cm;
    CFontStream s;
    s.AttachBuffer(reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<std::uint32_t>(text.size()));
    try {
      // The two flags change with periods 5 and 3, so 15 rounds go through all four combinations.
      cm.ParseCMap(nullptr, s, round % 5 == 0, round % 3 == 0);
      const std::uint8_t sample[] = {0x81, 0x40, 0x41, 0x81};
      std::uint32_t cid;
      // Each call starts one byte later and passes the bytes that are left. The last one offers
      // just 0x81, in the seed a lead byte, without its second byte.
      for (int k = 0; k < 4; ++k) cm.DecodeCode(sample + k, 4 - k, cid);
      std::uint16_t units[32];
      cm.LookupUnicodeStr(0x8141, units);
      cm.FindSpaceCode();
      CFontOutput out;
      cm.WriteToUnicodeCMap(out);
    } catch (const DOCDRV::CDrvException& e) {
      EXPECT_LT(e.Code(), 0);
    }
  }
}

}  // namespace

}  // namespace hostile_input_test

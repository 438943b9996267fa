// Type 1 programs and what they say about themselves: the private part read
// as PostScript reads it, embedded programs that load whatever one glyph
// holds, the lengths of the two parts, and the metrics of the clear text
// and of the glyphs the glyph map gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "font/drv_glyph_manager.h"
#include "font/drv_type1.h"
#include "test_requirements.h"
#include "type1_test_util.h"

namespace type1_program_test {

namespace {

using DRV_FONT::CType1;
using type1_test::Embed;
using type1_test::kUrw;
using type1_test::Open;
using type1_test::OpenSmall;
using type1_test::OutlineText;
using type1_test::SansWithClearText;
using type1_test::SmallSource;

const char* const kSquare = "0 500 hsbw 0 0 rmoveto 100 0 rlineto 0 100 rlineto closepath endchar";

// Private entries of the forms PostScript accepts: any negative /lenIV
// stores the charstrings plain, and a dictionary is skipped whole, keys
// inside it included.
TEST(Type1Program, PrivateEntriesReadAsPostScriptReadsThem) {
  const char* const entries[] = {
      "/lenIV -2 def\n",
      "/OtherDict << /Subrs 5 (x>>) /Inner << /lenIV 7 >> >> def\n",
  };
  for (const char* entry : entries) {
    SmallSource source;
    source.privateEntries = entry;
    source.glyphs = {{"X", kSquare}};
    auto f = OpenSmall(source);
    ASSERT_INSTALLED(f != nullptr, "t1utils");
    ASSERT_EQ(f->rc, 0) << entry;
    const std::int32_t x = f->reader.FindGlyph("X");
    ASSERT_GE(x, 0);
    EXPECT_EQ(OutlineText(f->reader, static_cast<std::uint32_t>(x)), "M 0 0\nL 100 0\nL 100 100\nZ\nW 500\n") << entry;
  }
}

// An embedded program is not measured when it loads: a glyph that cannot
// be drawn fails alone, the others draw, and the glyph map has the widths
// of those whose width can be read.
TEST(Type1Program, AnEmbeddedProgramLoadsWithADamagedGlyph) {
  type1_test::Editable e(kUrw + "NimbusSans-Regular.t1");
  ASSERT_TRUE(e.Replace("/B ", std::vector<std::uint8_t>(32, 139)));  // 32 operands: a stack overflow
  const std::vector<std::uint8_t> program = e.Program();
  CType1 reader;
  DRV_FONT::TFontMetrics metrics;
  std::unique_ptr<DRV_FONT::IGlyphManager> map;
  ASSERT_NO_THROW(reader.LoadEmbedded(nullptr, program.data(), static_cast<std::uint32_t>(program.size()),
                                      static_cast<std::uint32_t>(e.clear.size()),
                                      static_cast<std::uint32_t>(e.plain.size()), metrics, map, false));
  const std::int32_t a = reader.FindGlyph("A"), b = reader.FindGlyph("B");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_NE(OutlineText(reader, static_cast<std::uint32_t>(a)), "error");
  DRV_FONT::CGlyphOutline outline;
  DRV_FONT::TGlyphMetrics glyphMetrics;
  EXPECT_EQ(reader.LoadGlyphOutline(nullptr, static_cast<std::uint32_t>(b), glyphMetrics, outline),
            DRV_FONT::E_STACK_OVERFLOW);
  EXPECT_EQ(map->GetGlyphWidth(static_cast<std::uint16_t>(a)), 667);
  EXPECT_EQ(map->GetGlyphWidth(static_cast<std::uint16_t>(b)), 0);
}

// Lengths given to the split that take in more than the section: the
// trailer's zeros after a hexadecimal section, or the line end of the
// eexec line before a binary one.
TEST(Type1Program, SplitLengthsThatTakeInTheTrailerOrTheLineEnd) {
  SmallSource source;
  source.glyphs = {{"X", kSquare}};
  const std::string pfb = source.Pfb();
  ASSERT_INSTALLED(!pfb.empty(), "t1utils");
  const type1_test::EmbeddedForm e = Embed(pfb);
  ASSERT_EQ(e.data[e.length1 - 1], '\n');
  const std::vector<std::uint8_t> clear(e.data.begin(), e.data.begin() + e.length1),
      binary(e.data.begin() + e.length1, e.data.end());
  std::string hex;
  static const char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < binary.size(); ++i) {
    hex += kHex[binary[i] >> 4];
    hex += kHex[binary[i] & 15];
    if (i % 32 == 31) hex += '\n';
  }
  std::string trailer = "\n";
  for (int i = 0; i < 8; ++i) trailer += std::string(64, '0') + "\n";
  struct Case {
    const char* what;
    std::vector<std::uint8_t> data;
    std::uint32_t length1, length2;
  };
  std::vector<std::uint8_t> pfa = clear;
  pfa.insert(pfa.end(), hex.begin(), hex.end());
  pfa.insert(pfa.end(), trailer.begin(), trailer.end());
  std::vector<std::uint8_t> zerosOnly = clear;
  zerosOnly.insert(zerosOnly.end(), hex.begin(), hex.end());
  zerosOnly.insert(zerosOnly.end(), 512, '0');
  const Case cases[] = {
      {"hexadecimal with the trailer", pfa, e.length1, static_cast<std::uint32_t>(hex.size() + trailer.size())},
      {"hexadecimal with 512 zeros", zerosOnly, e.length1, static_cast<std::uint32_t>(hex.size() + 512)},
      // The LF counted in the binary part.
      {"binary after the LF", e.data, e.length1 - 1, e.length2 + 1},
  };
  for (const Case& c : cases) {
    CType1 reader;
    reader.SetBuffer(c.data);
    ASSERT_EQ(reader.SplitSections(c.length1, c.length2), 0) << c.what;
    EXPECT_EQ(reader.Length2(), e.length2) << c.what;
    EXPECT_EQ(reader.GlyphCount(), 2) << c.what;
    // Written back, the program has its two parts as they are.
    std::vector<std::uint8_t> written;
    std::uint32_t length1 = 0, length2 = 0;
    ASSERT_EQ(reader.WriteProgram(written, length1, length2), 0) << c.what;
    EXPECT_EQ(length1, e.length1) << c.what;
    EXPECT_EQ(written, e.data) << c.what;
  }
}

// The lengths of a font file count from its "%!": bytes before it are no
// part of the program, nor of the program written for embedding.
TEST(Type1Program, LengthsCountFromTheHeader) {
  const std::vector<std::uint8_t> plain = fonttest::ReadFile(kUrw + "NimbusSans-Regular.t1");
  ASSERT_FALSE(plain.empty());
  std::vector<std::uint8_t> junk = {'J', 'U', 'N', 'K', '\n'};
  junk.insert(junk.end(), plain.begin(), plain.end());
  auto reference = Open(plain);
  auto f = Open(junk);
  ASSERT_EQ(reference->rc, 0);
  ASSERT_EQ(f->rc, 0);
  EXPECT_EQ(f->names.Length1, reference->names.Length1);
  std::vector<std::uint8_t> ours, theirs;
  std::uint32_t length1 = 0, length2 = 0, refLength1 = 0, refLength2 = 0;
  ASSERT_EQ(f->reader.WriteProgram(ours, length1, length2), 0);
  ASSERT_EQ(reference->reader.WriteProgram(theirs, refLength1, refLength2), 0);
  EXPECT_EQ(length1, refLength1);
  EXPECT_EQ(ours, theirs);
}

// Cap height and x-height are the tops of the glyphs the glyph map gives
// for H and x, whatever their names; the record's first character bounds
// the one the glyphs give.
TEST(Type1Program, MetricsComeFromTheGlyphsOfTheGlyphMap) {
  SmallSource source;
  source.bbox = "0 -200 1000 800";  // without the tops: cap height 600, x-height 420
  source.glyphs = {{"uni0048", "0 600 hsbw 0 0 rmoveto 0 700 rlineto 100 0 rlineto closepath endchar"},
                   {"uni0078", "0 500 hsbw 0 0 rmoveto 0 562 rlineto 100 0 rlineto closepath endchar"}};
  auto f = OpenSmall(source);
  ASSERT_INSTALLED(f != nullptr, "t1utils");
  ASSERT_EQ(f->rc, 0);
  EXPECT_EQ(f->metrics.CapHeight, 700);
  EXPECT_EQ(f->metrics.XHeight, 562);
  EXPECT_EQ(f->metrics.FirstChar, 0x48);
  DRV_FONT::TFontMetrics preset;
  preset.FirstChar = 0x30;
  f->reader.GetFontMetrics(preset);
  EXPECT_EQ(preset.FirstChar, 0x30);
}

// Values of the clear text held where they keep a meaning: an italic angle
// beyond a turn is one turn (and stays finite as a float); a name the
// font-file reader does not need is not checked by the key reader.
TEST(Type1Program, ClearTextValuesStayUsable) {
  auto steep = Open(SansWithClearText("/ItalicAngle 0.0 def", "/ItalicAngle -1" + std::string(40, '0') + " def"));
  ASSERT_EQ(steep->rc, 0);
  EXPECT_EQ(steep->metrics.ItalicAngle, -360.0f);
  EXPECT_TRUE(std::isfinite(steep->reader.ItalicAngle()));

  const std::string from = "/FontName /NimbusSans-Regular def", to = "/FontName /" + std::string(18, ' ') + " def";
  ASSERT_EQ(from.size(), to.size());
  auto good = Open(fonttest::ReadFile(kUrw + "NimbusSans-Regular.t1"));
  ASSERT_EQ(good->rc, 0);
  CType1 reader;
  reader.SetBuffer(SansWithClearText(from, to));
  ASSERT_EQ(reader.SplitSections(good->names.Length1, good->names.Length2), 0);
  DRV_FONT::TFontMetrics metrics;
  EXPECT_EQ(reader.ReadFontInfo(metrics), 0);
}

}  // namespace

}  // namespace type1_program_test

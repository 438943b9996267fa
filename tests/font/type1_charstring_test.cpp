// Type 1 charstrings of small programs assembled with t1asm: advances
// beyond 16 bits, the font matrix applied to outlines, loose forms of the
// flex and subroutine calls that interpreters accept, and glyphs whose
// nested subroutine calls would run for years.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "font/drv_glyph_manager.h"
#include "font/drv_type1.h"
#include "test_requirements.h"
#include "type1_test_util.h"

namespace type1_charstring_test {

namespace {

using type1_test::Embed;
using type1_test::OpenSmall;
using type1_test::OutlineText;
using type1_test::SmallSource;

std::uint32_t GlyphX(type1_test::Opened& f) {
  const std::int32_t x = f.reader.FindGlyph("X");
  EXPECT_GE(x, 0);
  return static_cast<std::uint32_t>(x < 0 ? 0 : x);
}

// An advance is kept whatever its size: a 4-em advance in a 10000-unit em
// is 4000/1000 em, not a number wrapped at 16 bits; a negative one is no
// width in the glyph map.
TEST(Type1Charstrings, AdvancesKeepTheirValue) {
  struct Case {
    const char* matrix;
    const char* hsbw;
    std::int32_t units;    // the glyph's advance as the program gives it
    float advance;         // the outline's, in 1/1000 em
    std::uint16_t mapped;  // the glyph map's width
  };
  const Case cases[] = {
      {"0.0001 0 0 0.0001 0 0", "0 40000 hsbw", 40000, 4000, 4000},
      {"0.001 0 0 0.001 0 0", "0 50000 hsbw", 50000, 50000, 50000},
      {"0.001 0 0 0.001 0 0", "0 -100 hsbw", -100, -100, 0},
  };
  for (const Case& c : cases) {
    SmallSource source;
    source.matrix = c.matrix;
    source.glyphs = {{"X", std::string(c.hsbw) + " 0 0 rmoveto 100 0 rlineto endchar"}};
    auto f = OpenSmall(source);
    ASSERT_INSTALLED(f != nullptr, "t1utils");
    ASSERT_EQ(f->rc, 0) << c.hsbw;
    const std::uint32_t x = GlyphX(*f);
    DRV_FONT::CGlyphOutline outline;
    DRV_FONT::TGlyphMetrics metrics;
    ASSERT_EQ(f->reader.LoadGlyphOutline(nullptr, x, metrics, outline), 0);
    EXPECT_EQ(f->reader.Glyph(x).AdvanceX, c.units) << c.hsbw;
    EXPECT_EQ(metrics.AdvanceX, c.advance) << c.hsbw;
    EXPECT_EQ(f->map->GetGlyphWidth(static_cast<std::uint16_t>(x)), c.mapped) << c.hsbw;
  }
}

// The outline is drawn through the font matrix, in units of the font's
// em: an upright matrix keeps the charstring's points, an oblique one
// shears them, a mirrored one turns them over.
TEST(Type1Charstrings, TheFontMatrixShapesTheOutline) {
  struct Case {
    const char* matrix;
    std::uint16_t unitsPerEm;
    const char* outline;
  };
  const Case cases[] = {
      {"0.001 0 0 0.001 0 0", 1000, "M 0 0\nL 100 0\nL 100 100\nL 0 100\nZ\nW 500\n"},
      // Units per em 1400: x' = 1.4 x + 0.56 y, y' = 1.4 y.
      {"0.001 0 0.0004 0.001 0 0", 1400, "M 0 0\nL 140 0\nL 196 140\nL 56 140\nZ\nW 357\n"},
      {"-0.001 0 0 0.001 0 0", 1000, "M 0 0\nL -100 0\nL -100 100\nL 0 100\nZ\nW 500\n"},
      {"0.001 0 0 0.002 0 0", 1000, "M 0 0\nL 100 0\nL 100 200\nL 0 200\nZ\nW 500\n"},
  };
  for (const Case& c : cases) {
    SmallSource source;
    source.matrix = c.matrix;
    source.glyphs = {{"X", "0 500 hsbw 0 0 rmoveto 100 0 rlineto 0 100 rlineto -100 0 rlineto closepath endchar"}};
    auto f = OpenSmall(source);
    ASSERT_INSTALLED(f != nullptr, "t1utils");
    ASSERT_EQ(f->rc, 0) << c.matrix;
    EXPECT_EQ(f->reader.UnitsPerEm(), c.unitsPerEm) << c.matrix;
    EXPECT_EQ(OutlineText(f->reader, GlyphX(*f)), c.outline) << c.matrix;
  }
}

// Forms the format does not mean but interpreters accept: othersubr 2
// outside a flex, othersubr 1 given arguments, and a call of a subroutine
// the array left undefined. The program opens and the glyph draws.
TEST(Type1Charstrings, LooseFlexAndSubroutineCallsDraw) {
  const char* const charstrings[] = {
      "0 500 hsbw 0 0 rmoveto 0 2 callothersubr 100 0 rlineto 0 100 rlineto closepath endchar",
      "0 500 hsbw 0 0 rmoveto 100 0 rlineto 5 1 1 callothersubr pop 0 100 rlineto closepath endchar",
      "0 500 hsbw 0 0 rmoveto 2 callsubr 100 0 rlineto 0 100 rlineto closepath endchar",
  };
  for (const char* charstring : charstrings) {
    SmallSource source;
    source.subrs = {"return", "return", "", "return"};  // entry 2 undefined
    source.glyphs = {{"X", charstring}};
    auto f = OpenSmall(source);
    ASSERT_INSTALLED(f != nullptr, "t1utils");
    ASSERT_EQ(f->rc, 0) << charstring;
    EXPECT_EQ(OutlineText(f->reader, GlyphX(*f)), "M 0 0\nL 100 0\nL 100 100\nZ\nW 500\n") << charstring;
  }
}

// Eight levels of subroutines that each call the next one 40 times, down
// to a ninth that draws (with the glyph, the ten levels the format
// allows): every pass over the glyph gives up within its budget, quickly,
// with the damaged-program error.
TEST(Type1Charstrings, NestedSubroutineCallsEndWithinABudget) {
  SmallSource source;
  source.subrs.clear();
  for (int level = 0; level < 8; ++level) {
    std::string calls;
    for (int i = 0; i < 40; ++i) calls += std::to_string(level + 1) + " callsubr ";
    source.subrs.push_back(calls + "return");
  }
  source.subrs.push_back("0 10 rlineto return");
  source.glyphs = {{"X", "0 callsubr 0 500 hsbw endchar"}};
  const std::string pfb = source.Pfb();
  ASSERT_INSTALLED(!pfb.empty(), "t1utils");
  const auto started = std::chrono::steady_clock::now();
  // The measuring pass at opening.
  auto f = type1_test::Open(std::vector<std::uint8_t>(pfb.begin(), pfb.end()));
  EXPECT_EQ(f->rc, DRV_FONT::E_ERR_READING_FONT);
  // An embedded program opens (no measuring); its outline and width passes
  // give up.
  type1_test::EmbeddedForm e = Embed(pfb);
  DRV_FONT::CType1 embedded;
  DRV_FONT::TFontMetrics metrics;
  std::unique_ptr<DRV_FONT::IGlyphManager> map;
  ASSERT_NO_THROW(embedded.LoadEmbedded(nullptr, e.data.data(), static_cast<std::uint32_t>(e.data.size()), e.length1,
                                        e.length2, metrics, map, false));
  const std::int32_t x = embedded.FindGlyph("X");
  ASSERT_GE(x, 0);
  DRV_FONT::CGlyphOutline outline;
  DRV_FONT::TGlyphMetrics glyphMetrics;
  EXPECT_EQ(embedded.LoadGlyphOutline(nullptr, static_cast<std::uint32_t>(x), glyphMetrics, outline),
            DRV_FONT::E_ERR_READING_FONT);
  EXPECT_FALSE(embedded.SetGlyphWidth(static_cast<std::uint32_t>(x), 600));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_LT(seconds, 5.0);
}

// A subroutine that runs out of bytes without return returns all the
// same: the width pass goes on after the call to the glyph's hsbw and
// rewrites it, and the outline then reads the new width. An endchar inside
// a subroutine still ends the glyph.
TEST(Type1Charstrings, WidthPassGoesOnAfterASubroutineWithoutReturn) {
  struct Case {
    std::vector<std::string> subrs;
    const char* charstring;
  };
  const Case cases[] = {
      {{"0"}, "0 callsubr 500 hsbw 0 0 rmoveto 10 0 rlineto endchar"},
      {{"0 0 rmoveto"}, "0 callsubr 0 500 hsbw 0 0 rmoveto 10 0 rlineto endchar"},
      {{"0 500 hsbw 0 0 rmoveto 10 0 rlineto endchar"}, "0 callsubr 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 "
                                                          "7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7"},
  };
  for (const Case& c : cases) {
    SmallSource source;
    source.subrs = c.subrs;
    source.glyphs = {{"X", c.charstring}};
    auto f = OpenSmall(source);
    ASSERT_INSTALLED(f != nullptr, "t1utils");
    ASSERT_EQ(f->rc, 0) << c.charstring;
    const std::uint32_t x = GlyphX(*f);
    ASSERT_EQ(f->reader.Glyph(x).AdvanceX, 500) << c.charstring;
    EXPECT_TRUE(f->reader.SetGlyphWidth(x, 600)) << c.charstring;
    EXPECT_EQ(f->reader.Glyph(x).AdvanceX, 600) << c.charstring;
    const std::string outline = OutlineText(f->reader, x);
    EXPECT_EQ(outline.substr(outline.rfind("W ")), "W 600\n") << c.charstring;
  }
}

}  // namespace

}  // namespace type1_charstring_test

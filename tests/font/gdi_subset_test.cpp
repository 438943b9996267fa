// GDI subset fonts made with fontTools from Liberation Sans (glyphs
// renumbered from 0, a dttf table of their ids in the full font): expanded
// to the full font's numbering and merged with further subsets, checked
// with fontTools glyph by glyph; damaged dttf tables and cmaps give the
// "Invalid GDI subset font!" code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "font/drv_gdi_subset.h"
#include "foundation/drv_errlog.h"
#include "font_test_util.h"
#include "run_tool.h"
#include "test_requirements.h"
#include "test_build.h"
#include "font_files.h"

namespace gdi_subset_test {

namespace {

using namespace DRV_FONT;

const char* const kLiberation = test_fonts::FontFile("Liberation Sans:style=Regular");
const char* const kLiberationMono = test_fonts::FontFile("Liberation Mono:style=Regular");

std::string Tmp(const std::string& name) { return std::string(test_build::OutputRoot()) + "/" + name; }

// A GDI subset of the characters of text (dttf: explicit ids instead of the
// real ones) of Liberation Sans or another source; its bytes.
std::vector<std::uint8_t> MakeSubset(const std::string& name, const std::string& text, const std::string& dttf = "",
                                     const char* source = kLiberation) {
  const std::string path = Tmp(name);
  test_tools::RunTool("/usr/bin/python3 " + fonttest::TestDir() + "/gdi_subset.py make " + source + " '" + path +
                      "' '" + text + "' '" + dttf + "' 2>/dev/null");
  return fonttest::ReadFile(path);
}

// What fontTools reads from a program: its output for the python lines
// given, which see the program as f.
std::string FontToolsFacts(const std::vector<std::uint8_t>& program, const std::string& name, const std::string& lines) {
  const std::string path = Tmp(name);
  EXPECT_TRUE(fonttest::WriteFile(path, program.data(), program.size()));
  return test_tools::RunTool("/usr/bin/python3 -c \"from fontTools.ttLib import TTFont\nf = TTFont('" + path + "')\n" +
                             lines + "\"");
}

// What fontTools must read from the expansion of a subset of text's
// characters, taken from the full font the subset was made of: the number
// of long metrics, the advances of all glyphs (the glyphs the subset lacks
// advance by 0, or by the shared advance of a fixed-pitch program, which
// keeps one long entry) and the advances of H and i. Each version of a
// font has its own glyph numbering and advances.
std::string ExpandedFacts(const char* source, const std::string& text, bool fixedPitch) {
  return test_tools::RunTool(
      "/usr/bin/python3 -c \"from fontTools.ttLib import TTFont\nf = TTFont('" + std::string(source) +
      "')\nh = f['hmtx']\no = f.getGlyphOrder()\nc = f.getBestCmap()\n"
      "ids = sorted(set([0] + [o.index(c[ord(x)]) for x in '" + text + "']))\n"
      "a = set(h[o[g]][0] for g in ids)\nn = ids[-1] + 1\n"
      "a |= set() if " + (fixedPitch ? "True" : "False") + " or len(ids) == n else {0}\n"
      "print(1 if " + (fixedPitch ? "True" : "False") + " else n, sorted(a), [h[c[x]][0] for x in (0x48, 0x69)])\"");
}

// fontTools' verdict on an expanded program: "glyphs N" and the problems.
std::string Check(const std::vector<std::uint8_t>& program, const std::string& name, const std::string& text) {
  const std::string path = Tmp(name);
  EXPECT_TRUE(fonttest::WriteFile(path, program.data(), program.size()));
  return test_tools::RunTool("/usr/bin/python3 " + fonttest::TestDir() + "/gdi_subset.py check " + kLiberation + " '" +
                             path + "' '" + text + "' 2>&1");
}

std::int32_t CodeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  }
  return 0;
}

class GdiSubset : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_INSTALLED(fonttest::HaveFontTools(), "python3-fonttools");
    ASSERT_INSTALLED(fonttest::FileExists(kLiberation), "fonts-liberation");
  }
};

} // namespace

TEST_F(GdiSubset, ExpandsToTheFullFontsNumbering) {
  const std::vector<std::uint8_t> subset = MakeSubset("gdi_hamburg.ttf", "Hamburg");
  ASSERT_TRUE(IsGdiSubset(subset.data(), subset.size()));
  const std::vector<std::uint8_t> expanded = ExpandGdiSubset(subset.data(), subset.size());
  EXPECT_FALSE(IsGdiSubset(expanded.data(), expanded.size()));
  const std::string verdict = Check(expanded, "gdi_hamburg_expanded.ttf", "Hamburg");
  // The largest id is that of "u" in the full font.
  EXPECT_EQ(verdict, "glyphs 89\n") << verdict;
}

// Ids 0, 3, 3, 7: eight glyphs, glyph 3 is the third subset glyph (the
// later of two with one id wins), 1, 2, 4, 5 and 6 are empty.
TEST_F(GdiSubset, RepeatedIdsKeepTheLaterGlyph) {
  const std::vector<std::uint8_t> subset = MakeSubset("gdi_0337.ttf", "ABC", "0,3,3,7");
  const std::vector<std::uint8_t> expanded = ExpandGdiSubset(subset.data(), subset.size());
  const std::string path = Tmp("gdi_0337_expanded.ttf");
  ASSERT_TRUE(fonttest::WriteFile(path, expanded.data(), expanded.size()));
  const std::string out = test_tools::RunTool(
      "/usr/bin/python3 -c \"from fontTools.ttLib import TTFont; f = TTFont('" + path + "'); s = TTFont('" +
      Tmp("gdi_0337.ttf") + "'); g = f['glyf']; o = f.getGlyphOrder(); so = s.getGlyphOrder(); "
      "print(len(o), [g[o[i]].numberOfContours for i in (1, 2, 4, 5, 6)], "
      "list(g[o[3]].getCoordinates(g)[0]) == list(s['glyf'][so[2]].getCoordinates(s['glyf'])[0]))\"");
  EXPECT_EQ(out, "8 [0, 0, 0, 0, 0] True\n");
}

TEST_F(GdiSubset, MergesFurtherSubsets) {
  const std::vector<std::uint8_t> first = MakeSubset("gdi_first.ttf", "Ham");
  const std::vector<std::uint8_t> delta = MakeSubset("gdi_delta.ttf", "burger Zoo");
  const std::vector<std::uint8_t> expanded = ExpandGdiSubset(first.data(), first.size());
  const std::vector<std::uint8_t> merged = MergeGdiSubset(expanded.data(), expanded.size(), delta.data(), delta.size());
  // "u" of the delta lies beyond the first subset's glyphs: the count
  // grows to its id + 1.
  const std::string verdict = Check(merged, "gdi_merged.ttf", "Hamburger Zoo");
  EXPECT_EQ(verdict, "glyphs 89\n") << verdict;
  // Merging the same delta again changes nothing.
  EXPECT_EQ(MergeGdiSubset(merged.data(), merged.size(), delta.data(), delta.size()), merged);
}

// A code that both programs map keeps this font's glyph when the delta has
// fewer glyphs than the merged font: A stays on id 3, B comes from the
// delta.
TEST_F(GdiSubset, CodesOfThisFontComeFirstWhenTheDeltaHasFewerGlyphs) {
  const std::vector<std::uint8_t> first = MakeSubset("gdi_order_first.ttf", "A", "0,3");
  const std::vector<std::uint8_t> delta = MakeSubset("gdi_order_delta.ttf", "ABCDE", "0,6,7,8,9,10");
  const std::vector<std::uint8_t> expanded = ExpandGdiSubset(first.data(), first.size());
  const std::vector<std::uint8_t> merged = MergeGdiSubset(expanded.data(), expanded.size(), delta.data(), delta.size());
  EXPECT_EQ(FontToolsFacts(merged, "gdi_order_merged.ttf",
                           "c = f.getBestCmap()\nprint(f['maxp'].numGlyphs, f.getGlyphID(c[0x41]), f.getGlyphID(c[0x42]))"),
            "11 3 7\n");
}

// A fixed-pitch program keeps its few long hmtx entries: every glyph, the
// ones no subset glyph took too, advances by the shared width. A program
// with fewer than 4 long entries whose glyphs advance differently gets one
// long entry per glyph, each with its own advance.
TEST_F(GdiSubset, FixedPitchProgramsKeepTheirShortMetrics) {
  ASSERT_INSTALLED(fonttest::FileExists(kLiberationMono), "fonts-liberation");
  const char* const facts =
      "h = f['hmtx']\no = f.getGlyphOrder()\nc = f.getBestCmap()\n"
      "print(f['hhea'].numberOfHMetrics, sorted(set(h[n][0] for n in o)), [h[c[x]][0] for x in (0x48, 0x69)])";
  const std::vector<std::uint8_t> mono = MakeSubset("gdi_mono.ttf", "Hi", "", kLiberationMono);
  ASSERT_EQ(FontToolsFacts(mono, "gdi_mono_subset.ttf", "print(f['hhea'].numberOfHMetrics, f['post'].isFixedPitch)"),
            "1 1\n");
  const std::vector<std::uint8_t> monoExpanded = ExpandGdiSubset(mono.data(), mono.size());
  EXPECT_EQ(FontToolsFacts(monoExpanded, "gdi_mono_expanded.ttf", facts), ExpandedFacts(kLiberationMono, "Hi", true));
  const std::vector<std::uint8_t> sans = MakeSubset("gdi_sans_short.ttf", "Hi");
  ASSERT_EQ(FontToolsFacts(sans, "gdi_sans_short_subset.ttf", "print(f['hhea'].numberOfHMetrics)"), "3\n");
  const std::vector<std::uint8_t> sansExpanded = ExpandGdiSubset(sans.data(), sans.size());
  EXPECT_EQ(FontToolsFacts(sansExpanded, "gdi_sans_short_expanded.ttf", facts), ExpandedFacts(kLiberation, "Hi", false));
}

// Accented letters are composites: the subset pulls their components in
// under its own numbering, and expanding or merging gives every component
// reference the full font's id (fontTools resolves the outlines through
// them).
TEST_F(GdiSubset, CompositeGlyphsReferToTheFullFontsIds) {
  const std::vector<std::uint8_t> subset = MakeSubset("gdi_accents.ttf", "Café Åü");
  const std::vector<std::uint8_t> expanded = ExpandGdiSubset(subset.data(), subset.size());
  const std::string verdict = Check(expanded, "gdi_accents_expanded.ttf", "Café Åü");
  EXPECT_EQ(verdict.find("differs"), std::string::npos) << verdict;
  EXPECT_EQ(verdict.find("not mapped"), std::string::npos) << verdict;
  const std::vector<std::uint8_t> first = MakeSubset("gdi_accents_first.ttf", "Ham");
  const std::vector<std::uint8_t> delta = MakeSubset("gdi_accents_delta.ttf", "ñé");
  const std::vector<std::uint8_t> base = ExpandGdiSubset(first.data(), first.size());
  const std::vector<std::uint8_t> merged =
      MergeGdiSubset(base.data(), base.size(), delta.data(), delta.size());
  const std::string mergedVerdict = Check(merged, "gdi_accents_merged.ttf", "Hamñé");
  EXPECT_EQ(mergedVerdict.find("differs"), std::string::npos) << mergedVerdict;
  EXPECT_EQ(mergedVerdict.find("not mapped"), std::string::npos) << mergedVerdict;
}

// A composite naming a component the subset does not have is refused.
TEST_F(GdiSubset, DamagedCompositesGiveTheirCodes) {
  const std::vector<std::uint8_t> good = MakeSubset("gdi_composite_bad.ttf", "é");
  const long head = fonttest::FindTable(good, "head"), loca = fonttest::FindTable(good, "loca"),
             glyf = fonttest::FindTable(good, "glyf"), maxp = fonttest::FindTable(good, "maxp");
  ASSERT_GT(head, 0);
  ASSERT_GT(loca, 0);
  ASSERT_GT(glyf, 0);
  ASSERT_GT(maxp, 0);
  const bool longLoca = good[static_cast<std::size_t>(head) + 51] != 0;
  const std::size_t count = static_cast<std::size_t>(good[static_cast<std::size_t>(maxp) + 4] << 8 |
                                                     good[static_cast<std::size_t>(maxp) + 5]);
  const auto offsetOf = [&](std::size_t g) {
    const std::uint8_t* p = &good[static_cast<std::size_t>(loca) + g * (longLoca ? 4 : 2)];
    return static_cast<std::size_t>(glyf) +
           (longLoca ? fonttest::BE32(p) : 2u * (p[0] << 8 | p[1]));
  };
  std::size_t composite = 0;
  for (std::size_t g = 0; g < count && !composite; ++g)
    if (offsetOf(g + 1) > offsetOf(g) + 14 && good[offsetOf(g)] == 0xFF &&
        good[offsetOf(g) + 1] == 0xFF)
      composite = offsetOf(g);
  ASSERT_GT(composite, 0u) << "no composite glyph in the subset";
  std::vector<std::uint8_t> beyond = good;
  fonttest::PutBE16(&beyond[composite + 12], 0x7FF0);  // the first component's id
  EXPECT_EQ(CodeOf([&] { ExpandGdiSubset(beyond.data(), beyond.size()); }), E_INVALID_GDI_SUBSET);
}

// A head of 52 bytes (without glyphDataFormat) and a loca one entry short
// are repaired: the program expands, the short loca losing its last glyph
// with a log entry, and fontTools reads the result.
TEST_F(GdiSubset, ShortHeadAndShortLocaAreRepaired) {
  struct Case {
    const char* tag;
    std::int32_t logEntries;
  } cases[] = {{"head", 0}, {"loca", 1}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> subset = MakeSubset(std::string("gdi_short_") + c.tag + ".ttf", "Hamburg");
    const long rec = fonttest::FindTableRecord(subset, c.tag);
    ASSERT_GT(rec, 0);
    const std::uint32_t length = fonttest::BE32(&subset[static_cast<std::size_t>(rec) + 12]);
    // Two bytes off the head; one entry off the loca.
    std::uint32_t cut = 2;
    if (std::string(c.tag) == "loca") cut = subset[static_cast<std::size_t>(fonttest::FindTable(subset, "head")) + 51] ? 4 : 2;
    fonttest::PutBE32(&subset[static_cast<std::size_t>(rec) + 12], length - cut);
    DOCDRV::CErrLog log;
    std::vector<std::uint8_t> expanded;
    ASSERT_EQ(CodeOf([&] { expanded = ExpandGdiSubset(subset.data(), subset.size(), &log); }), 0) << c.tag;
    EXPECT_EQ(log.Count(), c.logEntries) << c.tag;
    if (c.logEntries) {
      EXPECT_STREQ(log.Entry(0)->Message, "TrueType font contains a damaged Loca table!");
    }
    const std::string facts = FontToolsFacts(expanded, std::string("gdi_short_") + c.tag + "_expanded.ttf",
                                             "f['glyf']; print(f.reader.tables['head'].length)");
    EXPECT_EQ(facts, "54\n") << c.tag;
  }
}

// Only numberOfContours -1 is a composite: a glyph with -2 keeps its bytes,
// even when they would read as a component beyond the subset.
TEST_F(GdiSubset, OtherNegativeContourCountsAreNoComposites) {
  std::vector<std::uint8_t> subset = MakeSubset("gdi_negative_contours.ttf", "AB");
  const long head = fonttest::FindTable(subset, "head");
  const long loca = fonttest::FindTable(subset, "loca");
  const long glyf = fonttest::FindTable(subset, "glyf");
  ASSERT_GT(head, 0);
  ASSERT_GT(loca, 0);
  ASSERT_GT(glyf, 0);
  // Subset glyph 1 ("A"): its start from the loca of either form.
  const bool longLoca = subset[static_cast<std::size_t>(head) + 51] != 0;
  const std::size_t entry = static_cast<std::size_t>(loca) + (longLoca ? 4 : 2);
  const std::uint32_t start = longLoca ? fonttest::BE32(&subset[entry]) : 2u * (subset[entry] << 8 | subset[entry + 1]);
  const std::size_t at = static_cast<std::size_t>(glyf) + start;
  fonttest::PutBE16(&subset[at], 0xFFFE);
  fonttest::PutBE16(&subset[at + 12], 0x7777);
  std::vector<std::uint8_t> expanded;
  ASSERT_EQ(CodeOf([&] { expanded = ExpandGdiSubset(subset.data(), subset.size()); }), 0);
  const std::vector<std::uint8_t> glyph(subset.begin() + static_cast<long>(at), subset.begin() + static_cast<long>(at + 14));
  EXPECT_NE(std::search(expanded.begin(), expanded.end(), glyph.begin(), glyph.end()), expanded.end());
}

TEST_F(GdiSubset, DamagedProgramsGiveTheirCodes) {
  const std::vector<std::uint8_t> decreasing = MakeSubset("gdi_decreasing.ttf", "ABC", "0,5,4,7");
  EXPECT_EQ(CodeOf([&] { ExpandGdiSubset(decreasing.data(), decreasing.size()); }), E_INVALID_GDI_SUBSET);
  // A dttf table one id short.
  std::vector<std::uint8_t> shortTable = MakeSubset("gdi_short.ttf", "ABC", "0,1,2");
  EXPECT_EQ(CodeOf([&] { ExpandGdiSubset(shortTable.data(), shortTable.size()); }), E_INVALID_GDI_SUBSET);
  // No dttf table: not a GDI subset.
  const std::vector<std::uint8_t> whole = fonttest::ReadFile(kLiberation);
  EXPECT_EQ(CodeOf([&] { ExpandGdiSubset(whole.data(), whole.size()); }), E_INVALID_GDI_SUBSET);
  // A delta without a format 4 cmap cannot be merged.
  const std::vector<std::uint8_t> first = MakeSubset("gdi_cmap_first.ttf", "AB");
  std::vector<std::uint8_t> delta = MakeSubset("gdi_cmap_delta.ttf", "CD");
  const long cmap = fonttest::FindTable(delta, "cmap");
  ASSERT_GT(cmap, 0);
  delta[static_cast<std::size_t>(cmap) + 2] = 0;  // no subtables
  delta[static_cast<std::size_t>(cmap) + 3] = 0;
  const std::vector<std::uint8_t> expanded = ExpandGdiSubset(first.data(), first.size());
  EXPECT_EQ(CodeOf([&] { MergeGdiSubset(expanded.data(), expanded.size(), delta.data(), delta.size()); }),
            E_INVALID_GDI_SUBSET);
  // Cut programs and a table directory pointing past the end: errors, no
  // crash, for every length.
  const std::vector<std::uint8_t> good = MakeSubset("gdi_cut.ttf", "Cut");
  for (std::size_t n = 0; n < good.size(); n += 97) {
    const std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_LT(CodeOf([&] { ExpandGdiSubset(cut.data(), cut.size()); }), 0) << n;
  }
}

} // namespace gdi_subset_test

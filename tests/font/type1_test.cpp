// Type 1 programs: the packaged URW fonts in their binary, PFB and
// hexadecimal forms, outlines checked against fontTools, programs written
// back checked with t1disasm, and damaged programs made from real ones.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "run_tool.h"
#include "font/drv_glyph_manager.h"
#include "font/drv_type1.h"
#include "font_test_util.h"
#include "foundation/drv_errlog.h"
#include "test_requirements.h"
#include "test_build.h"
#include "font_files.h"
#include "tiny_type1.h"
#include "type1_test_util.h"

namespace type1_test {

namespace {

TEST(Type1Program, EveryPackagedFontOpensWithItsNamesAndGlyphs) {
  int status = 0;
  const std::string list = RunTool("ls " + kUrw + "*.t1", &status);
  ASSERT_INSTALLED(status == 0, "fonts-urw-base35");
  std::size_t fonts = 0;
  for (const std::string& path : Lines(list)) {
    auto f = OpenFile(path);
    ASSERT_EQ(f->rc, 0) << path;
    const std::string stem = path.substr(kUrw.size(), path.size() - kUrw.size() - 3);
    EXPECT_EQ(f->names.PostScriptName, stem);
    EXPECT_FALSE(f->names.FamilyNames.empty());
    EXPECT_GT(f->reader.GlyphCount(), 150) << stem;
    EXPECT_EQ(f->reader.UnitsPerEm(), 1000);
    EXPECT_LT(f->metrics.FontBBox[0], f->metrics.FontBBox[2]);
    EXPECT_GT(f->metrics.Ascent, 500) << stem;
    // Every glyph draws.
    for (std::uint32_t g = 0; g < f->reader.GlyphCount(); ++g) {
      CGlyphOutline outline;
      DRV_FONT::TGlyphMetrics m;
      ASSERT_EQ(f->reader.LoadGlyphOutline(nullptr, g, m, outline), 0) << stem << " " << f->reader.Glyph(g).Name;
    }
    ++fonts;
  }
  EXPECT_EQ(fonts, 35u);
}

TEST(Type1Program, NamesStyleAndMetricsOfTheClearText) {
  struct Case {
    const char* file;
    const char* family;
    std::uint32_t weight;
    bool italic;
    bool fixed;
    bool symbolic;
  };
  const Case cases[] = {
      {"NimbusSans-Regular", "Nimbus Sans", 400, false, false, false},
      {"NimbusSans-BoldItalic", "Nimbus Sans", 700, true, false, false},
      {"NimbusMonoPS-Regular", "Nimbus Mono PS", 400, false, true, false},
      {"URWBookman-Demi", "URW Bookman", 600, false, false, false},
      {"D050000L", "D050000L", 400, false, false, true},
  };
  for (const Case& c : cases) {
    auto f = OpenFile(kUrw + c.file + ".t1");
    ASSERT_EQ(f->rc, 0) << c.file;
    EXPECT_EQ(f->names.FamilyNames[0], c.family) << c.file;
    EXPECT_EQ(f->names.Style >> 20, c.weight) << c.file;
    EXPECT_EQ((f->names.Style & 1) != 0, c.italic) << c.file;
    EXPECT_EQ(f->names.FixedPitch, c.fixed) << c.file;
    EXPECT_EQ(f->reader.IsSymbolic(), c.symbolic) << c.file;
  }
  auto sans = OpenFile(kUrw + "NimbusSans-Regular.t1");
  // Cap height and x-height come from the tops of H and x.
  EXPECT_EQ(sans->metrics.CapHeight, 729);
  EXPECT_NEAR(sans->metrics.XHeight, 524, 2);
  EXPECT_EQ(sans->map->GetGlyphWidth(sans->map->GetGlyph('A')), 667);
  EXPECT_EQ(sans->map->GetGlyphWidth(sans->map->GetGlyph(0x20AC)), 556);  // Euro by its glyph name
  EXPECT_EQ(sans->reader.GetUnicode("Aacute"), 0xC1u);
  // The dingbat font maps its own codes.
  auto dingbats = OpenFile(kUrw + "D050000L.t1");
  EXPECT_EQ(dingbats->reader.FindCode("a1"), 33);
  EXPECT_STREQ(dingbats->reader.EncodingName(33), "a1");
}

// The glyph map keeps its values in segments closed by the segment at
// U+FFFF, which reaches glyph 0 (.notdef here) as every segment map does.
TEST(Type1Program, GlyphMapSegmentsEndWithTheClosingOne) {
  SmallSource source;
  source.glyphs = {{"A", "0 600 hsbw endchar"}, {"B", "0 600 hsbw endchar"}, {"foo", "0 500 hsbw endchar"}};
  auto f = OpenSmall(source);
  ASSERT_INSTALLED(f != nullptr, "t1utils");
  ASSERT_EQ(f->rc, 0);
  ASSERT_EQ(f->reader.Glyph(0).Name, ".notdef");
  DRV_FONT::IGlyphManager& map = *f->map;
  EXPECT_EQ(map.GetCodeOfGlyph(0), 0xFFFFu);
  EXPECT_EQ(map.GetGlyph(0xFFFF), 0);
  const std::uint16_t b = map.GetGlyph('B');
  EXPECT_EQ(f->reader.Glyph(b).Name, "B");
  EXPECT_EQ(map.GetCodeOfGlyph(b), static_cast<std::uint32_t>('B'));
  map.LoadGlyphs(nullptr);
  EXPECT_EQ(map.Count(), 4u);
  const DRV_FONT::TGlyph* notdef = map.FindByGlyph(0);
  ASSERT_NE(notdef, nullptr);
  EXPECT_EQ(notdef->Unicode, 0xFFFFu);
}

// The same program as a PFB file (segments) and as a PFA file (hexadecimal
// eexec section in lines of 64 digits), both made from the binary file.
void MakeOtherForms(const std::string& source, std::uint32_t length1, std::uint32_t length2) {
  const std::vector<std::uint8_t> data = fonttest::ReadFile(source);
  ASSERT_LE(length1 + length2, data.size());
  const std::vector<std::uint8_t> clear(data.begin(), data.begin() + length1),
      binary(data.begin() + length1, data.begin() + length1 + length2),
      trailer(data.begin() + length1 + length2, data.end());
  std::vector<std::uint8_t> pfb;
  auto segment = [&](std::uint8_t type, const std::vector<std::uint8_t>& bytes) {
    const std::uint32_t n = static_cast<std::uint32_t>(bytes.size());
    const std::uint8_t head[6] = {0x80, type, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                  static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
    pfb.insert(pfb.end(), head, head + 6);
    pfb.insert(pfb.end(), bytes.begin(), bytes.end());
  };
  segment(1, clear);
  segment(2, binary);
  segment(1, trailer);
  pfb.push_back(0x80);
  pfb.push_back(3);
  ASSERT_TRUE(fonttest::WriteFile(Tmp("c059.pfb"), pfb.data(), pfb.size()));
  std::vector<std::uint8_t> pfa = clear;
  static const char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < binary.size(); ++i) {
    pfa.push_back(static_cast<std::uint8_t>(kHex[binary[i] >> 4]));
    pfa.push_back(static_cast<std::uint8_t>(kHex[binary[i] & 15]));
    if (i % 32 == 31) pfa.push_back('\n');
  }
  pfa.insert(pfa.end(), trailer.begin(), trailer.end());
  ASSERT_TRUE(fonttest::WriteFile(Tmp("c059.pfa"), pfa.data(), pfa.size()));
}

TEST(Type1Program, BinaryPfbAndHexadecimalFormsGiveTheSameGlyphs) {
  const std::string source = kUrw + "C059-Italic.t1";
  auto binary = OpenFile(source);
  ASSERT_EQ(binary->rc, 0);
  MakeOtherForms(source, binary->names.Length1, binary->names.Length2);
  for (const std::string& other : {Tmp("c059.pfb"), Tmp("c059.pfa")}) {
    auto f = OpenFile(other);
    ASSERT_EQ(f->rc, 0) << other;
    ASSERT_EQ(f->reader.GlyphCount(), binary->reader.GlyphCount()) << other;
    for (std::uint32_t g = 0; g < f->reader.GlyphCount(); g += 7) {
      EXPECT_EQ(f->reader.Glyph(g).Name, binary->reader.Glyph(g).Name);
      EXPECT_EQ(OutlineText(f->reader, g), OutlineText(binary->reader, g)) << f->reader.Glyph(g).Name;
    }
  }
}

TEST(Type1Program, OutlinesAgreeWithFontTools) {
  ASSERT_INSTALLED(fonttest::HaveFontTools(), "python3-fonttools");
  struct Case {
    const char* file;
    std::vector<const char*> glyphs;
  };
  const std::vector<Case> cases = {
      {"NimbusSans-Regular", {"A", "O", "g", "ampersand", "Aacute", "Euro", "fi", "zero", "period"}},
      {"NimbusRoman-Italic", {"Q", "f", "S", "ccedilla", "question"}},
      {"C059-BdIta", {"R", "a", "at", "eight"}},
      {"P052-Roman", {"W", "s", "percent"}},
      {"URWGothic-Book", {"G", "e", "three"}},
      {"Z003-MediumItalic", {"Z", "y", "k"}},
      {"StandardSymbolsPS", {"alpha", "summation", "integral"}},
      {"D050000L", {"a1", "a100", "a206"}},
  };
  const std::string script = Tmp("t1_outlines.py");
  {
    std::FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(
        "import sys\n"
        "from fontTools.t1Lib import T1Font\n"
        "from fontTools.pens.recordingPen import DecomposingRecordingPen\n"
        "for arg in sys.argv[1:]:\n"
        "    path, names = arg.split(':')\n"
        "    gs = T1Font(path).getGlyphSet()\n"
        "    for name in names.split(','):\n"
        "        pen = DecomposingRecordingPen(gs); gs[name].draw(pen)\n"
        "        out = []\n"
        "        for op, args in pen.value:\n"
        "            pts = ''.join(' %d %d' % (round(x), round(y)) for x, y in args)\n"
        "            if op == 'moveTo': out.append(['M' + pts])\n"
        "            elif op == 'lineTo': out[-1].append('L' + pts)\n"
        "            elif op == 'curveTo': out[-1].append('C' + pts)\n"
        "            elif op in ('closePath', 'endPath'): out[-1].append('Z')\n"
        "        print('#' + name)\n"
        "        for contour in out:\n"
        "            if len(contour) > 2: print('\\n'.join(contour))\n",
        f);
    std::fclose(f);
  }
  // One fontTools run for every case: its start-up is the slow part.
  std::string command = "/usr/bin/python3 '" + script + "'";
  for (const Case& c : cases) {
    command += " '" + kUrw + c.file + ".t1:";
    for (std::size_t i = 0; i < c.glyphs.size(); ++i) command += (i ? "," : "") + std::string(c.glyphs[i]);
    command += "'";
  }
  int status = 0;
  const std::vector<std::string> theirs = Lines(RunTool(command, &status));
  ASSERT_EQ(status, 0) << command;
  std::size_t compared = 0, at = 0;
  for (const Case& c : cases) {
    const std::string path = kUrw + c.file + ".t1";
    auto f = OpenFile(path);
    ASSERT_EQ(f->rc, 0) << c.file;
    for (const char* g : c.glyphs) {
      const std::int32_t index = f->reader.FindGlyph(g);
      ASSERT_GE(index, 0) << c.file << " " << g;
      ASSERT_LT(at, theirs.size());
      ASSERT_EQ(theirs[at], std::string("#") + g);
      ++at;
      std::vector<std::string> ours = Lines(OutlineText(f->reader, static_cast<std::uint32_t>(index)));
      ours.pop_back();  // the width line
      std::size_t i = 0;
      for (; at < theirs.size() && theirs[at][0] != '#'; ++at, ++i) {
        ASSERT_LT(i, ours.size()) << c.file << " " << g;
        // Rounding may differ by one unit where halves meet.
        std::istringstream a(ours[i]), b(theirs[at]);
        std::string opA, opB;
        a >> opA;
        b >> opB;
        ASSERT_EQ(opA, opB) << c.file << " " << g << " segment " << i;
        for (long va, vb; b >> vb;) {
          ASSERT_TRUE(static_cast<bool>(a >> va));
          EXPECT_LE(std::labs(va - vb), 1) << c.file << " " << g << ": " << ours[i] << " / " << theirs[at];
        }
      }
      EXPECT_EQ(i, ours.size()) << c.file << " " << g;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 33u);
}

TEST(Type1Program, WrittenProgramDisassemblesLikeTheOriginal) {
  int status = 0;
  RunTool("command -v t1disasm", &status);
  ASSERT_INSTALLED(status == 0, "t1utils");
  const std::string source = kUrw + "NimbusRoman-Regular.t1";
  auto f = OpenFile(source);
  ASSERT_EQ(f->rc, 0);
  std::vector<std::uint8_t> program;
  std::uint32_t length1 = 0, length2 = 0;
  ASSERT_EQ(f->reader.WriteProgram(program, length1, length2), 0);
  EXPECT_EQ(program.size(), length1 + length2);
  EXPECT_EQ(std::memcmp(program.data(), "%!PS-AdobeFont-1", 16), 0);
  // The reader stays usable after writing.
  EXPECT_NE(OutlineText(f->reader, 5), "error");
  // A PFA-style file: the written parts and the trailer t1disasm expects.
  std::string trailer = "\n";
  for (int i = 0; i < 8; ++i) trailer += std::string(64, '0') + "\n";
  trailer += "cleartomark\n";
  program.insert(program.end(), trailer.begin(), trailer.end());
  ASSERT_TRUE(fonttest::WriteFile(Tmp("written.t1"), program.data(), program.size()));
  const std::string ours = RunTool("t1disasm '" + Tmp("written.t1") + "'", &status);
  ASSERT_EQ(status, 0) << ours;
  const std::string theirs = RunTool("t1disasm '" + source + "'", &status);
  ASSERT_EQ(status, 0);
  const std::size_t a = ours.find("/CharStrings"), b = theirs.find("/CharStrings");
  ASSERT_NE(a, std::string::npos);
  // Compared up to the end of the section; a difference is shown by its
  // first differing line only.
  const std::size_t endA = ours.find("closefile", a), endB = theirs.find("closefile", b);
  ASSERT_NE(endA, std::string::npos);
  ASSERT_NE(endB, std::string::npos);
  const std::vector<std::string> ourLines = Lines(ours.substr(a, endA - a)),
                                 theirLines = Lines(theirs.substr(b, endB - b));
  ASSERT_EQ(ourLines.size(), theirLines.size());
  for (std::size_t i = 0; i < ourLines.size(); ++i) ASSERT_EQ(ourLines[i], theirLines[i]) << "line " << i;
  EXPECT_NE(ours.find("/Subrs"), std::string::npos);

  // A program read back from the written form is the same font.
  auto again = Open(fonttest::ReadFile(Tmp("written.t1")));
  ASSERT_EQ(again->rc, 0);
  EXPECT_EQ(again->reader.GlyphCount(), f->reader.GlyphCount());
  EXPECT_EQ(OutlineText(again->reader, 40), OutlineText(f->reader, 40));
  // The embedded form with /Length1 and /Length2.
  CType1 embedded;
  DRV_FONT::TFontMetrics metrics;
  std::unique_ptr<DRV_FONT::IGlyphManager> map;
  DOCDRV::CErrLog log;
  ASSERT_NO_THROW(embedded.LoadEmbedded(&log, program.data(), static_cast<std::uint32_t>(program.size()), length1,
                                        length2, metrics, map, false));
  EXPECT_EQ(log.Count(), 0);
  EXPECT_EQ(OutlineText(embedded, 40), OutlineText(f->reader, 40));
  // A /Length1 that points 3 bytes short is corrected and logged once.
  CType1 misplaced;
  ASSERT_NO_THROW(misplaced.LoadEmbedded(&log, program.data(), static_cast<std::uint32_t>(program.size()), length1 - 3,
                                         length2 + 3, metrics, map, false));
  EXPECT_EQ(log.Count(), 1);
  EXPECT_EQ(misplaced.GlyphCount(), f->reader.GlyphCount());
}

TEST(Type1Program, CharSetListsEveryGlyphButNotdef) {
  auto f = OpenFile(kUrw + "NimbusSans-Regular.t1");
  ASSERT_EQ(f->rc, 0);
  const std::string set = f->reader.WriteCharSet();
  EXPECT_EQ(set.find("/.notdef"), std::string::npos);
  EXPECT_NE(set.find("/A/"), std::string::npos);
  std::size_t names = 0;
  for (char c : set) names += c == '/';
  EXPECT_EQ(names + 1, f->reader.GlyphCount());
}

TEST(Type1Program, NumbersOfTheProgramText) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  const Case numbers[] = {{"0.001", true, 0.001}, {"-.5", true, -0.5},    {"1.5E+2", true, 150},
                          {"1.5E2", true, 150},   {"1.5E-2", true, 0.015}, {"1.5-2", true, 0.015},
                          {"-", false, 0},        {"12", true, 12}};
  for (const Case& c : numbers) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(c.text);
    double v = 0;
    EXPECT_EQ(CType1::ParseNumber(p, p + std::strlen(c.text), v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_NEAR(v, c.value, 1e-9) << c.text;
    }
  }
  const char* counts[] = {"8#17", "1#1", "37#1", "255"};
  const std::int64_t expected[] = {15, -1, -1, 255};
  for (int i = 0; i < 4; ++i) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(counts[i]);
    std::uint32_t v = 0;
    const bool ok = CType1::ParseCount(p, p + std::strlen(counts[i]), v);
    EXPECT_EQ(ok, expected[i] >= 0) << counts[i];
    if (ok) {
      EXPECT_EQ(v, expected[i]);
    }
  }
}

// --- damaged programs made from a real one

TEST(Type1Program, DamagedProgramsGiveClearErrors) {
  const std::string source = kUrw + "NimbusSans-Regular.t1";
  const std::vector<std::uint8_t> original = fonttest::ReadFile(source);
  ASSERT_FALSE(original.empty());

  // Cut short inside the charstrings.
  std::vector<std::uint8_t> truncated(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(original.size() * 3 / 5));
  EXPECT_EQ(Open(truncated)->rc, DRV_FONT::E_ERR_READING_FONT);
  // Header only.
  EXPECT_EQ(Open(std::vector<std::uint8_t>(original.begin(), original.begin() + 20))->rc, DRV_FONT::E_ERR_READING_FONT);

  // An eexec section whose start is garbled decrypts to nothing usable.
  {
    Editable e(source);
    std::vector<std::uint8_t> program = e.Program();
    for (std::size_t i = 0; i < 64; ++i) program[e.clear.size() + i] ^= 0x5A;
    EXPECT_EQ(Open(program)->rc, DRV_FONT::E_ERR_READING_FONT);
  }
  // 32 operands on the stack.
  {
    Editable e(source);
    ASSERT_TRUE(e.Replace("/A ", std::vector<std::uint8_t>(32, 139)));
    EXPECT_EQ(Open(e.Program())->rc, DRV_FONT::E_STACK_OVERFLOW);
  }
  // 31 operands are allowed (then dropped by hstem's reading of two).
  {
    Editable e(source);
    std::vector<std::uint8_t> code(31, 139);
    code.push_back(1);   // hstem
    code.push_back(14);  // endchar
    ASSERT_TRUE(e.Replace("/A ", code));
    EXPECT_EQ(Open(e.Program())->rc, 0);
  }
  // A subroutine that calls itself.
  {
    Editable e(source);
    ASSERT_TRUE(e.Replace("dup 1 ", {139 + 1, 10, 11}));
    ASSERT_TRUE(e.Replace("/A ", {139 + 1, 10, 14}));
    EXPECT_EQ(Open(e.Program())->rc, DRV_FONT::E_STACK_OVERFLOW);
  }
  // Too few operands.
  {
    Editable e(source);
    ASSERT_TRUE(e.Replace("/A ", {139, 5, 14}));  // rlineto with one operand
    EXPECT_EQ(Open(e.Program())->rc, DRV_FONT::E_STACK_UNDERFLOW);
  }
  // A glyph program that ends with "return" instead of endchar.
  {
    Editable e(source);
    ASSERT_TRUE(e.Replace("/A ", {139, 139, 13, 11}));
    EXPECT_EQ(Open(e.Program())->rc, DRV_FONT::E_ERR_READING_FONT);
  }
  // An unknown operator and a division by zero.
  {
    Editable e(source);
    ASSERT_TRUE(e.Replace("/A ", {139, 139, 2, 14}));
    EXPECT_EQ(Open(e.Program())->rc, DRV_FONT::E_ERR_READING_FONT);
    Editable d(source);
    ASSERT_TRUE(d.Replace("/A ", {139 + 5, 139, 12, 12, 14}));
    EXPECT_EQ(Open(d.Program())->rc, DRV_FONT::E_ERR_READING_FONT);
  }
  // A Multiple Master program.
  {
    std::vector<std::uint8_t> blend = original;
    const char* key = "/FontName";
    auto it = std::search(blend.begin(), blend.end(), key, key + 9);
    ASSERT_NE(it, blend.end());
    std::copy_n("/Blend   ", 9, it);
    EXPECT_EQ(Open(blend)->rc, DRV_FONT::E_MULTIPLE_MASTER);
  }
}

// A second /Subrs array replaces the first, as the definition read last
// does in PostScript. A hybrid program defines its second array for
// high-resolution devices under a save that its "hires" test restores away
// at the usual resolutions: there the first array holds.
TEST(Type1Program, ASecondSubroutineArrayReplacesTheFirstUnlessRestoredAway) {
  const std::vector<std::uint8_t> lines = {139 + 50, 139, 5, 139, 139 + 50, 5, 11}, nothing = {11};
  struct Case {
    const char* before;  // text around the second array
    const char* after;
    bool secondDraws;
  };
  const Case cases[] = {
      {"", "", true},
      {"hires {pop pop fsmkr restore}{userdict /fsmkr save put} ifelse\n", "hires not {pop pop fsmkr restore} if\n",
       false},
  };
  for (const Case& c : cases) {
    Editable e(kUrw + "NimbusSans-Regular.t1");
    const std::string text(e.plain.begin(), e.plain.end());
    const std::size_t subrs = text.find("/Subrs");
    const std::size_t charStrings = text.find("/CharStrings");
    ASSERT_NE(subrs, std::string::npos);
    ASSERT_NE(charStrings, std::string::npos);
    const std::size_t blockEnd = text.rfind('\n', charStrings) + 1;
    ASSERT_GT(blockEnd, subrs);
    // Subroutine 4 draws two lines in one array and nothing in the other;
    // the glyph moves, calls it and closes the path.
    ASSERT_TRUE(e.Replace("dup 4 ", c.secondDraws ? lines : nothing));
    std::vector<std::uint8_t> second(c.before, c.before + std::strlen(c.before));
    second.insert(second.end(), e.plain.begin() + static_cast<std::ptrdiff_t>(subrs),
                  e.plain.begin() + static_cast<std::ptrdiff_t>(blockEnd));
    second.insert(second.end(), c.after, c.after + std::strlen(c.after));
    ASSERT_TRUE(e.Replace("dup 4 ", c.secondDraws ? nothing : lines));
    e.plain.insert(e.plain.begin() + static_cast<std::ptrdiff_t>(blockEnd), second.begin(), second.end());
    ASSERT_TRUE(e.Replace("/A ", {139, 139 + 100, 13, 139 + 10, 139 + 10, 21, 139 + 4, 10, 9, 14}));
    auto f = Open(e.Program());
    ASSERT_EQ(f->rc, 0) << c.before;
    const std::int32_t a = f->reader.FindGlyph("A");
    ASSERT_GE(a, 0);
    EXPECT_EQ(OutlineText(f->reader, static_cast<std::uint32_t>(a)), "M 10 10\nL 60 10\nL 60 60\nZ\nW 100\n")
        << c.before;
  }
}

// --- charstrings of a small program assembled with t1asm

// Operands are 32-bit integers: div drops the fraction (toward zero) and
// the one quotient beyond 32 bits wraps.
TEST(Type1Charstrings, DivisionGivesIntegers) {
  struct Case {
    const char* charstring;
    const char* outline;
  };
  const Case cases[] = {
      {"0 500 hsbw 0 0 rmoveto 5 2 div 0 rlineto -7 2 div 10 rlineto endchar", "M 0 0\nL 2 0\nL -1 10\nZ\nW 500\n"},
      {"0 500 hsbw -2147483648 -1 div 0 rmoveto 10 0 rlineto endchar",
       "M -2147483648 0\nL -2147483638 0\nZ\nW 500\n"},
  };
  for (const Case& c : cases) {
    auto f = SmallProgram(c.charstring);
    ASSERT_INSTALLED(f != nullptr, "t1utils");
    ASSERT_EQ(f->rc, 0) << c.charstring;
    const std::int32_t x = f->reader.FindGlyph("X");
    ASSERT_GE(x, 0);
    EXPECT_EQ(OutlineText(f->reader, static_cast<std::uint32_t>(x)), c.outline) << c.charstring;
  }
}

// The width pass divides like the interpreter: the smallest number by -1
// does not trap.
TEST(Type1Charstrings, WidthPassSurvivesTheWidestQuotient) {
  auto f = SmallProgram("-2147483648 -1 div 500 hsbw 0 0 rmoveto 10 0 rlineto endchar");
  ASSERT_INSTALLED(f != nullptr, "t1utils");
  ASSERT_EQ(f->rc, 0);
  const std::int32_t x = f->reader.FindGlyph("X");
  ASSERT_GE(x, 0);
  EXPECT_TRUE(f->reader.SetGlyphWidth(static_cast<std::uint32_t>(x), 600));
  EXPECT_EQ(f->reader.Glyph(static_cast<std::uint32_t>(x)).AdvanceX, 600);
}

// A width rewritten in a program of many units per em (50000 here, from
// its font matrix): the width in thousandths of an em times the units
// passes 32 bits, and is scaled in 64 bits to the number the charstring
// gets.
TEST(Type1Charstrings, WidthRewrittenInAProgramOfManyUnitsPerEm) {
  SmallSource source;
  source.matrix = "0.00002 0 0 0.00002 0 0";
  source.glyphs = {{"X", "0 40000 hsbw 0 0 rmoveto 10 0 rlineto endchar"}};
  auto f = OpenSmall(source);
  ASSERT_INSTALLED(f != nullptr, "t1utils");
  ASSERT_EQ(f->rc, 0);
  ASSERT_EQ(f->reader.UnitsPerEm(), 50000);
  const std::int32_t x = f->reader.FindGlyph("X");
  ASSERT_GE(x, 0);
  EXPECT_TRUE(f->reader.SetGlyphWidth(static_cast<std::uint32_t>(x), 65535));
  EXPECT_EQ(f->reader.Glyph(static_cast<std::uint32_t>(x)).AdvanceX, 3276750);
}

// The measuring pass at opening: the glyph's top and, without a valid
// /FontBBox, the font's box, which starts at 0 0 0 0; a curve counts from
// its start point on.
TEST(Type1Charstrings, MeasuringPassGivesTopsAndTheComputedBox) {
  struct Case {
    const char* charstring;
    std::int16_t top;
    std::int16_t box[4];
  };
  const Case cases[] = {
      // Every point lies right of and above the origin.
      {"0 500 hsbw 10 20 rmoveto 100 0 rlineto 0 40 rlineto endchar", 60, {0, 0, 110, 60}},
      // The curve is highest where it starts.
      {"0 500 hsbw 0 800 rmoveto 100 0 0 -300 0 -500 rrcurveto endchar", 800, {0, 0, 100, 800}},
  };
  for (const Case& c : cases) {
    auto f = SmallProgram(c.charstring, "0 0 0 0");
    ASSERT_INSTALLED(f != nullptr, "t1utils");
    ASSERT_EQ(f->rc, 0) << c.charstring;
    const std::int32_t x = f->reader.FindGlyph("X");
    ASSERT_GE(x, 0);
    EXPECT_EQ(f->reader.Glyph(static_cast<std::uint32_t>(x)).Top, c.top) << c.charstring;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f->metrics.FontBBox[i], c.box[i]) << c.charstring << " box " << i;
  }
}

}  // namespace

namespace {

TEST(Type1Program, WidthsRewrittenInsideTheCharstrings) {
  auto f = OpenFile(kUrw + "NimbusSans-Regular.t1");
  ASSERT_EQ(f->rc, 0);
  CType1& reader = f->reader;
  const std::uint32_t a = static_cast<std::uint32_t>(reader.FindGlyph("A"));
  const std::uint32_t aacute = static_cast<std::uint32_t>(reader.FindGlyph("Aacute"));
  const std::string outline = OutlineText(reader, a);
  struct Case {
    std::uint16_t width;
    bool accepted;
  };
  // 667 is a two-byte number: 500 keeps its form, 90 shrinks it to one
  // byte, 1200 fits no form of the old number.
  const Case cases[] = {{500, true}, {90, true}, {100, true}, {1200, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(reader.SetGlyphWidth(a, c.width), c.accepted) << c.width;
    if (!c.accepted) continue;
    EXPECT_EQ(f->map->GetGlyphWidth(static_cast<std::uint16_t>(a)), c.width);
    // The outline is untouched and the interpreter reads the new width.
    std::string now = OutlineText(reader, a);
    EXPECT_EQ(now.substr(0, now.rfind("W ")), outline.substr(0, outline.rfind("W ")));
    EXPECT_EQ(now.substr(now.rfind("W ")), "W " + std::to_string(c.width) + "\n");
  }
  EXPECT_FALSE(reader.SetGlyphWidth(reader.GlyphCount(), 500));
  // Written and read again, the program keeps the rewritten width.
  std::vector<std::uint8_t> program;
  std::uint32_t length1 = 0, length2 = 0;
  ASSERT_EQ(reader.WriteProgram(program, length1, length2), 0);
  CType1 again;
  DRV_FONT::TFontMetrics metrics;
  std::unique_ptr<DRV_FONT::IGlyphManager> map;
  ASSERT_NO_THROW(again.LoadEmbedded(nullptr, program.data(), static_cast<std::uint32_t>(program.size()), length1,
                                     length2, metrics, map, false));
  EXPECT_EQ(OutlineText(again, a), OutlineText(reader, a));
  EXPECT_EQ(again.Glyph(a).AdvanceX, 100);
  // A glyph built by seac (if the program has one) rewrites its base glyph.
  if (aacute < reader.GlyphCount()) {
    EXPECT_TRUE(reader.SetGlyphWidth(aacute, 600));
  }
}

// Every name of an encoding array counts, .notdef as well: an array of 256
// names encodes codes 0 to 255. A code named .notdef still selects no glyph.
TEST(Type1Program, EncodingArrayNamesCountNotdefToo) {
  std::string array = "[";
  for (int code = 0; code < 256; ++code) array += code == 65 ? "/A " : "/.notdef ";
  auto f = Open(SansWithClearText("/Encoding StandardEncoding def", "/Encoding " + array + "] readonly def"));
  ASSERT_EQ(f->rc, 0);
  EXPECT_TRUE(f->reader.IsSymbolic());
  EXPECT_EQ(f->metrics.FirstChar, 0);
  EXPECT_EQ(f->metrics.LastChar, 255);
  EXPECT_STREQ(f->reader.EncodingName(65), "A");
  EXPECT_EQ(f->reader.EncodingName(66), nullptr);
  std::uint16_t table[256];
  f->reader.GetCodeToGlyphMap(table);
  EXPECT_EQ(table[65], 65);
  EXPECT_EQ(table[0], 0xFFFF);
  EXPECT_EQ(table[255], 0xFFFF);
}

// The code-to-glyph table of a font with its own encoding gives each
// encoded code the code its name has in that encoding, whatever kind of
// glyph map was made; codes beyond the encoded range map to themselves.
TEST(Type1Program, CodeToGlyphTableFollowsTheEncodingForEveryGlyphMap) {
  for (bool symbolic : {false, true}) {
    SCOPED_TRACE(symbolic);
    auto f = Open(SansWithClearText("/Encoding StandardEncoding def",
                                    "/Encoding 256 array 0 1 255 {1 index exch /.notdef put} for\n"
                                    "dup 65 /A put\ndup 66 /H put\nreadonly def"),
                  symbolic);
    ASSERT_EQ(f->rc, 0);
    ASSERT_EQ(f->reader.FindCode("H"), 66);
    std::uint16_t table[256];
    f->reader.GetCodeToGlyphMap(table);
    EXPECT_EQ(table[65], 65);
    EXPECT_EQ(table[66], 66);
    EXPECT_EQ(table[64], 64);
    EXPECT_EQ(table[67], 67);
  }
}

// The italic angle keeps its fraction in the metrics.
TEST(Type1Program, ItalicAngleKeepsItsFraction) {
  auto f = Open(SansWithClearText("/ItalicAngle 0.0 def", "/ItalicAngle -12.5 def"));
  ASSERT_EQ(f->rc, 0);
  EXPECT_EQ(f->metrics.ItalicAngle, -12.5f);
}

// The weight of the clear text reaches the metrics of an opened program,
// not those of an embedded one, whose font takes its descriptor's weight.
TEST(Type1Program, OnlyAnOpenedProgramTakesItsWeightIntoTheMetrics) {
  const std::vector<std::uint8_t> bold = SansWithClearText("/Weight (Regular)", "/Weight (Bold)");
  auto f = Open(bold);
  ASSERT_EQ(f->rc, 0);
  EXPECT_EQ(f->metrics.Weight, 700);
  CType1 embedded;
  DRV_FONT::TFontMetrics metrics;
  std::unique_ptr<DRV_FONT::IGlyphManager> map;
  ASSERT_NO_THROW(embedded.LoadEmbedded(nullptr, bold.data(), static_cast<std::uint32_t>(bold.size()),
                                        f->names.Length1, f->names.Length2, metrics, map, false));
  EXPECT_EQ(metrics.Weight, 0);
  EXPECT_GT(embedded.GlyphCount(), 150u);
}

}  // namespace

}  // namespace type1_test

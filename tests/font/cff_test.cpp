#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "font/drv_cff.h"
#include "font/drv_cff_cmap.h"
#include "font/drv_font_output.h"
#include "font/drv_font_stream.h"
#include "font/drv_glyph_outline.h"
#include "foundation/drv_errlog.h"
#include "font_test_util.h"
#include "test_requirements.h"
#include "font_files.h"
#include "test_build.h"

namespace cff_test {

namespace {

using namespace DRV_FONT;

const char* const kNimbusSans = test_fonts::FontFile("Nimbus Sans:style=Regular:fontformat=CFF");
const char* const kLibertine = test_fonts::FontFile("Linux Libertine O:style=Regular");

// Records an outline in the line format of dump_outlines.py.
struct LineSink : IGlyphOutlineSink {
  std::vector<std::string> lines;
  void Add(const char* op, std::initializer_list<double> v) {
    std::string s = op;
    char buf[32];
    for (double d : v) {
      std::snprintf(buf, sizeof(buf), " %.3f", d);
      s += buf;
    }
    lines.push_back(s);
  }
  void MoveTo(double x, double y) override { Add("M", {x, y}); }
  void LineTo(double x, double y) override { Add("L", {x, y}); }
  void QuadTo(double cx, double cy, double x, double y) override { Add("Q", {cx, cy, x, y}); }
  void CubicTo(double a, double b, double c, double d, double x, double y) override { Add("C", {a, b, c, d, x, y}); }
  void Close() override { lines.push_back("Z"); }
};

std::string RunCommand(const std::string& cmd, int& status) {
  std::string out;
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) {
    status = -1;
    return out;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  status = pclose(p);
  return out;
}

// A CFF program read from the CFF table of an OpenType font held in memory.
struct LoadedCFF {
  std::vector<std::uint8_t> bytes;
  CFontStream stream;
  CFontOutput output;
  std::unique_ptr<CCFF> cff;
  std::uint32_t position = 0;

  bool LoadFile(const char* path) {
    bytes = fonttest::ReadFile(path);
    const long at = bytes.empty() ? -1 : fonttest::FindTable(bytes, "CFF ");
    if (at < 0) return false;
    position = static_cast<std::uint32_t>(at);
    return true;
  }
  // Reads the program; returns 0 or the engine error code thrown.
  std::int32_t Read() {
    stream.AttachBuffer(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    cff = std::make_unique<CCFF>(&stream, &output, position);
    try {
      cff->ReadFont();
      return 0;
    } catch (const DOCDRV::CDrvException& e) {
      return e.Code();
    }
  }
};

struct OutlineCase {
  const char* font;
  std::vector<const char*> glyphs;
};

class CFFOutlines : public ::testing::TestWithParam<OutlineCase> {};

TEST_P(CFFOutlines, AgreeWithFontTools) {
  const OutlineCase& c = GetParam();
  ASSERT_INSTALLED(fonttest::FileExists(c.font), "fonts-urw-base35 / fonts-linuxlibertine");
  ASSERT_INSTALLED(fonttest::HaveFontTools(), "python3-fonttools");
  std::string cmd = "/usr/bin/python3 " + fonttest::TestDir() + "/dump_outlines.py " + c.font;
  for (const char* g : c.glyphs) cmd += std::string(" ") + g;
  int status = 0;
  const std::string expected = RunCommand(cmd, status);
  ASSERT_EQ(status, 0) << expected;

  LoadedCFF f;
  ASSERT_TRUE(f.LoadFile(c.font));
  ASSERT_EQ(f.Read(), 0);
  std::istringstream in(expected);
  std::string line;
  std::vector<std::string> want;
  std::string name;
  int gid = -1, width = 0;
  auto check = [&]() {
    if (gid < 0) return;
    LineSink sink;
    const std::int32_t w = f.cff->LoadGlyphOutline(static_cast<std::uint16_t>(gid), sink);
    EXPECT_EQ(w, width) << name;
    EXPECT_EQ(f.cff->GetGlyphWidth(static_cast<std::uint16_t>(gid)), width) << name;
    EXPECT_EQ(sink.lines, want) << name;
    EXPECT_EQ(f.cff->GlyphName(static_cast<std::uint16_t>(gid)), name);
  };
  while (std::getline(in, line)) {
    if (line.rfind("G ", 0) == 0) {
      check();
      want.clear();
      std::istringstream g(line.substr(2));
      g >> name >> gid >> width;
    } else {
      want.push_back(line);
    }
  }
  check();
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, CFFOutlines,
    ::testing::Values(OutlineCase{kNimbusSans, {".notdef", "A", "a", "g", "O", "ampersand", "Euro", "fi", "space"}},
                      OutlineCase{kLibertine, {"A", "g", "Q", "ampersand", "eacute", "germandbls", "f_f", "one"}}));

TEST(CFFReader, ReadsTheTopDictionaryAndCharset) {
  ASSERT_INSTALLED(fonttest::FileExists(kNimbusSans), "fonts-urw-base35");
  LoadedCFF f;
  ASSERT_TRUE(f.LoadFile(kNimbusSans));
  ASSERT_EQ(f.Read(), 0);
  EXPECT_EQ(f.cff->FontName(), "NimbusSans-Regular");
  EXPECT_EQ(f.cff->UnitsPerEm(), 1000);
  EXPECT_FALSE(f.cff->IsCIDKeyed());
  EXPECT_EQ(f.cff->GlyphCount(), 855);
  EXPECT_EQ(f.cff->GlyphName(f.cff->GlyphOfSID(34)), "A");
  // Standard encoding without an own one: code 65 is A.
  EXPECT_EQ(f.cff->GlyphName(f.cff->CodeToGlyph(65)), "A");
}

// A CID-keyed program of 1024 units per em as fontTools writes one: the
// top matrix [1/1024 ...] scales, the font dict's matrix is the identity.
// Its glyphs stand in glyph order, each reached by its CID.
TEST(CFFReader, CIDKeyedProgramScaledByTheTopMatrix) {
  const char* source = test_fonts::FontFile("WenQuanYi Zen Hei:style=Regular");
  ASSERT_NE(*source, '\0');
  const std::string out = std::string(test_build::OutputRoot()) + "/cff_cid_top_matrix_" + std::to_string(getpid()) + ".otf";
  int status = -1;
  const std::string made = RunCommand("/usr/bin/python3 '" TARVONI_SOURCE_DIR "/tests/make_cid_cff_font.py' '" +
                                          std::string(source) +
                                          "' /usr/share/poppler/cMap/Adobe-Japan1/UniJIS-UCS2-H '" + out +
                                          "' 'Tv CID Test' '\xE3\x81\x82\xE6\x97\xA5' 2>&1",
                                      status);
  ASSERT_EQ(status, 0) << made;
  LoadedCFF f;
  ASSERT_TRUE(f.LoadFile(out.c_str()));
  ASSERT_EQ(f.Read(), 0);
  std::remove(out.c_str());
  EXPECT_TRUE(f.cff->IsCIDKeyed());
  EXPECT_EQ(f.cff->UnitsPerEm(), 1024);
  // あ is CID 843 and 日 CID 3284 of Adobe-Japan1: glyphs 1 and 2.
  EXPECT_EQ(f.cff->CIDToGID(843), 1);
  EXPECT_EQ(f.cff->CIDToGID(3284), 2);
  EXPECT_EQ(f.cff->CIDToGID(844), 0);
}

TEST(CFFReader, SubroutineBiases) {
  EXPECT_EQ(CFFSubrBias(0), 107);
  EXPECT_EQ(CFFSubrBias(1239), 107);
  EXPECT_EQ(CFFSubrBias(1240), 1131);
  EXPECT_EQ(CFFSubrBias(33899), 1131);
  EXPECT_EQ(CFFSubrBias(33900), 32768);
}

// Subsets written name-keyed and CID-keyed read back with fontTools with
// the source's outlines and widths.
struct SubsetCase {
  const char* font;
  bool cid;
};

class CFFSubsets : public ::testing::TestWithParam<SubsetCase> {};

TEST_P(CFFSubsets, ReadBackWithFontTools) {
  const SubsetCase& c = GetParam();
  ASSERT_INSTALLED(fonttest::FileExists(c.font), "fonts-urw-base35 / fonts-linuxlibertine");
  ASSERT_INSTALLED(fonttest::HaveFontTools(), "python3-fonttools");
  LoadedCFF f;
  ASSERT_TRUE(f.LoadFile(c.font));
  ASSERT_EQ(f.Read(), 0);
  const std::vector<std::string> names = {"A", "g", "ampersand", "eacute", "one", "space"};
  std::vector<std::uint16_t> gids;
  for (std::uint16_t g = 0; g < f.cff->GlyphCount(); ++g)
    for (const std::string& n : names)
      if (f.cff->GlyphName(g) == n) gids.push_back(g);
  ASSERT_EQ(gids.size(), names.size());
  // Added in the order of names.
  for (const std::string& n : names) {
    for (std::uint16_t g : gids) {
      if (f.cff->GlyphName(g) != n) continue;
      std::uint16_t v = g;
      f.cff->AddGlyph(v, static_cast<std::uint16_t>(n[0]), false);
      EXPECT_EQ(f.cff->GetSubsetIndex(g), v);
    }
  }
  EXPECT_EQ(f.cff->SubsetGlyphs().size(), names.size() + 1);  // .notdef first
  // Written in that order for CID use, where a glyph is reached by its
  // position; else in the order of the names' string IDs. Either way the
  // program stays name-keyed, as its source is.
  std::vector<TCFFSubsetGlyph> written = f.cff->SubsetGlyphs();
  if (!c.cid)
    std::stable_sort(written.begin(), written.end(),
                     [](const TCFFSubsetGlyph& a, const TCFFSubsetGlyph& b) { return a.SID < b.SID; });
  std::string args = c.cid ? " --by-position" : "";
  for (std::size_t i = 1; i < written.size(); ++i) args += " " + f.cff->GlyphName(written[i].Glyph);
  f.cff->WriteSubset("ABCDEF+Test", c.cid, 0);
  ASSERT_EQ(f.output.Error(), 0);
  const std::string path =
      ::testing::TempDir() + "cff_subset_" + std::to_string(c.cid) + "_" + std::to_string(::getpid()) + "_" + std::to_string(std::rand()) + ".cff";
  ASSERT_TRUE(fonttest::WriteFile(path, f.output.Data(), f.output.Size()));
  int status = 0;
  const std::string report = RunCommand(
      "/usr/bin/python3 " + fonttest::TestDir() + "/check_cff_subset.py " + c.font + " " + path + args + " 2>&1",
      status);
  EXPECT_EQ(status, 0) << report;
  std::remove(path.c_str());

  // The engine reads its own subset back: same outlines and widths, and for
  // CID use CID i is subset glyph i.
  CFontStream again;
  again.AttachBuffer(f.output.Data(), f.output.Size());
  CCFF probe(&again, nullptr);
  TCFFROS ros;
  bool found = true;
  EXPECT_EQ(probe.ReadROS(ros, found), 0);
  EXPECT_FALSE(found);
  CCFF copy(&again, nullptr);
  ASSERT_NO_THROW(copy.ReadFont());
  EXPECT_FALSE(copy.IsCIDKeyed());
  EXPECT_EQ(copy.FontName(), "Test");  // the subset tag is not part of the name
  ASSERT_EQ(copy.GlyphCount(), f.cff->SubsetGlyphs().size());
  for (std::uint16_t i = 0; i < copy.GlyphCount(); ++i) {
    const std::uint16_t source = written[i].Glyph;
    if (c.cid) EXPECT_EQ(copy.CIDToGID(i), i);
    else EXPECT_EQ(copy.GlyphName(i), f.cff->GlyphName(source));
    LineSink a, b;
    EXPECT_EQ(copy.LoadGlyphOutline(i, a), f.cff->LoadGlyphOutline(source, b));
    EXPECT_EQ(a.lines, b.lines) << i;
  }
  // The subset is much smaller than the source program.
  EXPECT_LT(f.output.Size(), 12000u);
}

INSTANTIATE_TEST_SUITE_P(Fonts, CFFSubsets,
                         ::testing::Values(SubsetCase{kNimbusSans, false}, SubsetCase{kNimbusSans, true},
                                           SubsetCase{kLibertine, false}, SubsetCase{kLibertine, true}));

// Damaged programs made from a packaged font give the reader's errors, not
// crashes.
TEST(CFFReader, DamagedProgramsGiveClearErrors) {
  ASSERT_INSTALLED(fonttest::FileExists(kNimbusSans), "fonts-urw-base35");
  LoadedCFF good;
  ASSERT_TRUE(good.LoadFile(kNimbusSans));
  ASSERT_EQ(good.Read(), 0);
  const CCFF& cff = *good.cff;
  // Where the glyph program and the first subroutine lie in the file.
  std::uint16_t amp = 0;
  for (std::uint16_t g = 0; g < cff.GlyphCount(); ++g)
    if (cff.GlyphName(g) == "ampersand") amp = g;
  const TCFFIndex& cs = cff.CharStringsIndex();
  const std::uint32_t ampAt = cs.DataPos + cs.Offsets[amp] - 1;
  const std::uint32_t ampLen = cs.Offsets[amp + 1] - cs.Offsets[amp];
  ASSERT_GE(ampLen, 52u);
  const TCFFIndex& subrs = cff.TopDict().LocalSubrs;
  ASSERT_GT(subrs.Count(), 1u);
  const std::uint32_t subr0At = subrs.DataPos + subrs.Offsets[0] - 1;

  struct Case {
    const char* what;
    std::int32_t readError;   // of ReadFont
    std::int32_t glyphError;  // of the outline of "ampersand"
    std::function<void(std::vector<std::uint8_t>&)> damage;
  };
  const std::uint32_t base = good.position;
  const std::vector<Case> cases = {
      {"truncated", E_ERR_READING_FONT, 0,
       [&](std::vector<std::uint8_t>& b) { b.resize(base + 2000); }},
      {"bad header", E_ERR_READING_FONT, 0, [&](std::vector<std::uint8_t>& b) { b[base] = 2; }},
      {"charstrings offset past the end", E_ERR_READING_FONT, 0,
       [&](std::vector<std::uint8_t>& b) {
         // The top DICT's CharStrings operand is the five-byte integer
         // before operator 17 in most fonts; point it far away instead by
         // cutting the program just after the charset.
         b.resize(cs.DataPos - 1);
       }},
      {"charstring stack overflow", 0, E_CFF_STACK_OVERFLOW,
       [&](std::vector<std::uint8_t>& b) {
         for (std::uint32_t i = 0; i < ampLen; ++i) b[ampAt + i] = 139;  // the number 0, again and again
       }},
      {"subroutine recursion", 0, E_CFF_TOO_MANY_SUBR_CALLS,
       [&](std::vector<std::uint8_t>& b) {
         // Local subr 0 calls itself; the glyph calls it.
         b[subr0At] = 32;  // -107: index 0 after the bias
         b[subr0At + 1] = 10;
         b[ampAt] = 32;
         b[ampAt + 1] = 10;
       }},
      {"return outside a subroutine", 0, E_ERR_READING_FONT,
       [&](std::vector<std::uint8_t>& b) { b[ampAt] = 11; }},
      {"unknown operator", 0, E_CFF_UNKNOWN_OPERATOR, [&](std::vector<std::uint8_t>& b) { b[ampAt] = 2; }},
  };
  for (const Case& c : cases) {
    LoadedCFF f;
    f.bytes = good.bytes;
    f.position = good.position;
    c.damage(f.bytes);
    EXPECT_EQ(f.Read(), c.readError) << c.what;
    if (c.readError) continue;
    LineSink sink;
    std::int32_t code = 0;
    try {
      f.cff->LoadGlyphOutline(amp, sink);
    } catch (const DOCDRV::CDrvException& e) {
      code = e.Code();
    }
    EXPECT_EQ(code, c.glyphError) << c.what;
    // Subsetting the damaged glyph fails the same way or cleanly.
    std::uint16_t g = amp;
    try {
      f.cff->AddGlyph(g, '&', true);
    } catch (const DOCDRV::CDrvException& e) {
      EXPECT_LT(e.Code(), 0) << c.what;
    }
  }
}

// Eight levels of the longest local subroutines, each filled with calls of
// the next one, down to a ninth: every pass over a glyph that calls the
// first gives up within its budget, quickly, with the damaged-program error.
TEST(CFFReader, NestedSubroutineCallsEndWithinABudget) {
  ASSERT_INSTALLED(fonttest::FileExists(kNimbusSans), "fonts-urw-base35");
  LoadedCFF f;
  ASSERT_TRUE(f.LoadFile(kNimbusSans));
  ASSERT_EQ(f.Read(), 0);
  const TCFFIndex& subrs = f.cff->TopDict().LocalSubrs;
  ASSERT_LT(subrs.Count(), 1240u);  // bias 107: subroutines 0 to 214 are one-byte numbers
  std::vector<std::pair<std::uint32_t, std::uint32_t>> bySize;  // (length, index)
  for (std::uint32_t i = 0; i < subrs.Count() && i < 215; ++i)
    bySize.emplace_back(subrs.Offsets[i + 1] - subrs.Offsets[i], i);
  std::sort(bySize.rbegin(), bySize.rend());
  ASSERT_GE(bySize.size(), 9u);
  ASSERT_GE(bySize[8].first, 40u);  // at least 19 calls a level
  auto number = [](std::uint32_t index) { return static_cast<std::uint8_t>(index + 32); };
  for (int level = 0; level < 9; ++level) {
    std::uint8_t* at = &f.bytes[subrs.DataPos + subrs.Offsets[bySize[level].second] - 1];
    const std::uint32_t length = bySize[level].first;
    std::uint32_t i = 0;
    if (level < 8)
      for (; i + 3 <= length; i += 2) {
        at[i] = number(bySize[level + 1].second);
        at[i + 1] = 10;  // callsubr
      }
    for (; i < length; ++i) at[i] = 11;  // return
  }
  std::uint16_t amp = 0;
  for (std::uint16_t g = 0; g < f.cff->GlyphCount(); ++g)
    if (f.cff->GlyphName(g) == "ampersand") amp = g;
  const TCFFIndex& cs = f.cff->CharStringsIndex();
  std::uint8_t* glyph = &f.bytes[cs.DataPos + cs.Offsets[amp] - 1];
  glyph[0] = number(bySize[0].second);
  glyph[1] = 10;
  glyph[2] = 14;  // endchar

  const auto started = std::chrono::steady_clock::now();
  LoadedCFF damaged;
  damaged.bytes = f.bytes;
  damaged.position = f.position;
  ASSERT_EQ(damaged.Read(), 0);
  auto code = [&](const std::function<void()>& pass) {
    try {
      pass();
    } catch (const DOCDRV::CDrvException& e) {
      return e.Code();
    }
    return 0;
  };
  LineSink sink;
  EXPECT_EQ(code([&] { damaged.cff->LoadGlyphOutline(amp, sink); }), E_ERR_READING_FONT);
  EXPECT_EQ(code([&] { damaged.cff->GetGlyphWidth(amp); }), E_ERR_READING_FONT);
  std::uint16_t g = amp;
  EXPECT_EQ(code([&] { damaged.cff->AddGlyph(g, '&', true); }), E_ERR_READING_FONT);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_LT(seconds, 5.0);
}

TEST(CFFReader, DictWithTooManyOperandsOverflows) {
  // A minimal program whose Top DICT holds 98 operands before an operator.
  std::vector<std::uint8_t> p = {1, 0, 4, 1};
  p.insert(p.end(), {0, 1, 1, 1, 2, 'X'});            // Name INDEX
  std::vector<std::uint8_t> dict(98, 139);
  dict.push_back(17);
  p.insert(p.end(), {0, 1, 1, 1, static_cast<std::uint8_t>(dict.size() + 1)});
  p.insert(p.end(), dict.begin(), dict.end());
  p.insert(p.end(), {0, 0, 0, 0});
  CFontStream s;
  s.AttachBuffer(p.data(), static_cast<std::uint32_t>(p.size()));
  CCFF cff(&s, nullptr);
  std::int32_t code = 0;
  try {
    cff.ReadFont();
  } catch (const DOCDRV::CDrvException& e) {
    code = e.Code();
  }
  EXPECT_EQ(code, E_CFF_STACK_OVERFLOW);
}

// A small CFF program built byte by byte: glyphs that only end, a format 0
// charset of the given SIDs (glyphs 1 on), the given String INDEX entries
// and, for a CID-keyed program, one empty font dict and a format 0 FDSelect.
struct TinyCFF {
  std::vector<std::uint8_t> topPrefix;  // Top DICT bytes before the offsets
  std::vector<std::string> strings;
  std::uint8_t stringsOffSize = 2;      // outside 1-4: no offsets and no data follow
  std::vector<std::uint16_t> sids;      // charset of glyphs 1 on
  std::int32_t encoding = -1;           // Encoding operand; -1: none
  std::vector<std::uint8_t> encodingData;  // an own encoding (Encoding then points at it)
  std::vector<std::string> programs;    // charstrings of glyphs 0 on; missing ones only end
  bool cid = false;
  std::vector<std::uint8_t> fdSelect;   // per glyph, CID-keyed only
  std::uint8_t fdSelectFormat = 0;      // written before the fdSelect bytes
  bool noFDSelect = false;              // FDSelect operand 0
  std::vector<std::string> fdDicts = {std::string()};
  std::vector<std::string> globalSubrs;
  std::vector<std::uint8_t> stringIndex;  // the String INDEX as given, when not empty
  std::uint32_t ros[3] = {0, 0, 0};       // CID-keyed: Registry and Ordering SIDs, Supplement
  // A Private DICT (of the top DICT, or of the first font dict when
  // CID-keyed) and the bytes that follow it (its local subroutines).
  std::vector<std::uint8_t> privateDict, afterPrivate;

  static void Int(std::vector<std::uint8_t>& d, std::uint32_t v) {
    d.insert(d.end(), {29, static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                       static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
  }
  static void Index(std::vector<std::uint8_t>& out, const std::vector<std::string>& items) {
    out.insert(out.end(), {static_cast<std::uint8_t>(items.size() >> 8), static_cast<std::uint8_t>(items.size())});
    if (items.empty()) return;
    out.push_back(2);
    std::uint32_t at = 1;
    for (std::size_t i = 0; i <= items.size(); ++i) {
      out.insert(out.end(), {static_cast<std::uint8_t>(at >> 8), static_cast<std::uint8_t>(at)});
      if (i < items.size()) at += static_cast<std::uint32_t>(items[i].size());
    }
    for (const std::string& it : items) out.insert(out.end(), it.begin(), it.end());
  }
  std::vector<std::uint8_t> Build() const {
    const std::size_t glyphs = sids.size() + 1;
    auto privateEntry = [&](std::vector<std::uint8_t>& d, std::uint32_t at) {
      if (privateDict.empty()) return;
      Int(d, static_cast<std::uint32_t>(privateDict.size()));
      Int(d, at);
      d.push_back(18);
    };
    auto topDict = [&](std::uint32_t charset, std::uint32_t charStrings, std::uint32_t fdArray,
                       std::uint32_t fdSel, std::uint32_t ownEncoding, std::uint32_t privateAt) {
      std::vector<std::uint8_t> d;
      if (cid) {
        for (std::uint32_t v : ros) Int(d, v);
        d.insert(d.end(), {12, 30});
      }
      d.insert(d.end(), topPrefix.begin(), topPrefix.end());
      Int(d, charset);
      d.push_back(15);
      if (encoding >= 0 || !encodingData.empty()) {
        Int(d, encodingData.empty() ? static_cast<std::uint32_t>(encoding) : ownEncoding);
        d.push_back(16);
      }
      Int(d, charStrings);
      d.push_back(17);
      if (cid) {
        Int(d, fdArray);
        d.insert(d.end(), {12, 36});
        Int(d, noFDSelect ? 0 : fdSel);
        d.insert(d.end(), {12, 37});
      } else {
        privateEntry(d, privateAt);
      }
      return std::string(d.begin(), d.end());
    };
    std::vector<std::uint8_t> head = {1, 0, 4, 1};
    Index(head, {"X"});
    const std::size_t topAt = head.size();
    Index(head, {topDict(0, 0, 0, 0, 0, 0)});
    if (!stringIndex.empty()) {
      head.insert(head.end(), stringIndex.begin(), stringIndex.end());
    } else if (stringsOffSize >= 1 && stringsOffSize <= 4) {
      Index(head, strings);
    } else {
      head.insert(head.end(), {static_cast<std::uint8_t>(strings.size() >> 8), static_cast<std::uint8_t>(strings.size()),
                               stringsOffSize});
    }
    Index(head, globalSubrs);
    std::vector<std::uint8_t> tail;
    const std::uint32_t charStrings = static_cast<std::uint32_t>(head.size());
    std::vector<std::string> charstrings(glyphs, std::string(1, '\x0e'));
    for (std::size_t g = 0; g < programs.size() && g < glyphs; ++g) charstrings[g] = programs[g];
    Index(tail, charstrings);
    const std::uint32_t charset = charStrings + static_cast<std::uint32_t>(tail.size());
    tail.push_back(0);
    for (std::uint16_t sid : sids) tail.insert(tail.end(), {static_cast<std::uint8_t>(sid >> 8), static_cast<std::uint8_t>(sid)});
    const std::uint32_t ownEncoding = charStrings + static_cast<std::uint32_t>(tail.size());
    tail.insert(tail.end(), encodingData.begin(), encodingData.end());
    const std::uint32_t privateAt = charStrings + static_cast<std::uint32_t>(tail.size());
    tail.insert(tail.end(), privateDict.begin(), privateDict.end());
    tail.insert(tail.end(), afterPrivate.begin(), afterPrivate.end());
    const std::uint32_t fdSel = charStrings + static_cast<std::uint32_t>(tail.size());
    tail.push_back(fdSelectFormat);
    tail.insert(tail.end(), fdSelect.begin(), fdSelect.end());
    const std::uint32_t fdArray = charStrings + static_cast<std::uint32_t>(tail.size());
    std::vector<std::string> fonts = fdDicts;
    if (cid && !fonts.empty()) {
      std::vector<std::uint8_t> first(fonts[0].begin(), fonts[0].end());
      privateEntry(first, privateAt);
      fonts[0].assign(first.begin(), first.end());
    }
    Index(tail, fonts);
    // Same size as the placeholder: every offset is a five-byte integer.
    std::vector<std::uint8_t> top;
    Index(top, {topDict(charset, charStrings, fdArray, fdSel, ownEncoding, privateAt)});
    std::copy(top.begin(), top.end(), head.begin() + static_cast<std::ptrdiff_t>(topAt));
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  }
};

// Reads a program (the reader keeps pointing into the bytes); 0 or the
// engine error code thrown.
std::int32_t ReadTiny(const std::vector<std::uint8_t>& bytes, CFontStream& s, std::unique_ptr<CCFF>& cff) {
  // The stream reads its bytes in place and the font keeps reading them
  // after this returns, while callers often pass a temporary: a copy lives
  // as long as the test program.
  static std::deque<std::vector<std::uint8_t>> kept;
  kept.push_back(bytes);
  s.AttachBuffer(kept.back().data(), static_cast<std::uint32_t>(kept.back().size()));
  cff = std::make_unique<CCFF>(&s, nullptr);
  try {
    cff->ReadFont();
    return 0;
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  }
}

TEST(CFFReader, TinyProgramsReadOrFailAsTheirDataSays) {
  TinyCFF sound;
  sound.strings = {"foo"};
  sound.sids = {34, 391};
  TinyCFF pastStrings = sound;
  pastStrings.sids = {34, 392};  // the String INDEX has one entry
  struct Case {
    const char* what;
    TinyCFF font;
    std::int32_t code;
  };
  const std::vector<Case> cases = {
      {"sound", sound, 0},
      {"glyph SID past the String INDEX", pastStrings, E_ERR_READING_FONT},
  };
  for (const Case& c : cases) {
    CFontStream s;
    std::unique_ptr<CCFF> cff;
    EXPECT_EQ(ReadTiny(c.font.Build(), s, cff), c.code) << c.what;
  }
}

TEST(CFFReader, DictOperatorsWithoutTheirOperandsUnderflow) {
  // Each Top DICT operator here is given no operand before it.
  const std::vector<std::vector<std::uint8_t>> operators = {
      {0}, {4}, {13}, {15}, {16}, {17}, {18}, {5}, {12, 0}, {12, 2}, {12, 6}, {12, 7}, {12, 30}, {12, 38}};
  for (const std::vector<std::uint8_t>& op : operators) {
    TinyCFF f;
    f.sids = {34};
    f.topPrefix = op;
    CFontStream s;
    std::unique_ptr<CCFF> cff;
    EXPECT_EQ(ReadTiny(f.Build(), s, cff), E_CFF_STACK_UNDERFLOW) << "operator " << int(op.back());
  }
  // A delta array may be empty; an unknown operator is skipped.
  TinyCFF known;
  known.sids = {34};
  known.topPrefix = {139, 22};
  CFontStream s;
  std::unique_ptr<CCFF> cff;
  EXPECT_EQ(ReadTiny(known.Build(), s, cff), 0);
}

TEST(CFFReader, PredefinedExpertEncodingMapsItsCodes) {
  TinyCFF f;
  f.sids = {229, 231, 99};  // exclamsmall, dollaroldstyle, fraction
  f.encoding = 1;
  const std::vector<std::uint8_t> bytes = f.Build();
  CFontStream s;
  std::unique_ptr<CCFF> cff;
  ASSERT_EQ(ReadTiny(bytes, s, cff), 0);
  EXPECT_EQ(cff->CodeToGlyph(33), 1);
  EXPECT_EQ(cff->CodeToGlyph(36), 2);
  EXPECT_EQ(cff->CodeToGlyph(47), 3);
  EXPECT_EQ(cff->CodeToGlyph(65), 0);
}

TEST(CFFReader, OutlineOfAGlyphWithoutFontDictIsLogged) {
  TinyCFF f;
  f.cid = true;
  f.sids = {1, 2};
  f.fdSelect = {0, 3, 0};  // glyph 1 in FD 3 of 1
  const std::vector<std::uint8_t> bytes = f.Build();
  CFontStream s;
  std::unique_ptr<CCFF> cff;
  ASSERT_EQ(ReadTiny(bytes, s, cff), 0);
  DOCDRV::CErrLog log;
  LineSink sink;
  std::int32_t code = 0;
  try {
    cff->LoadGlyphOutline(1, sink, &log);
  } catch (const DOCDRV::CDrvException& e) {
    code = e.Code();
  }
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(sink.lines.empty());
  ASSERT_EQ(log.Count(), 1);
  EXPECT_STREQ(log.Entry(0)->Message, "CFF font contains an invalid FDSelect index!");
  // The width, asked for a subset, still fails.
  EXPECT_THROW(cff->GetGlyphWidth(1), DOCDRV::CDrvException);
  LineSink fine;
  EXPECT_NO_THROW(cff->LoadGlyphOutline(2, fine, &log));
  EXPECT_EQ(log.Count(), 1);
}

// An INDEX whose offset size is none of 1-4 has no offsets to read: its
// elements are all empty and the next INDEX follows its three bytes.
TEST(CFFReader, IndexWithAnOffsetSizeOutsideOneToFourHoldsEmptyElements) {
  TinyCFF f;
  f.strings = {"foo", "bar"};
  f.stringsOffSize = 5;
  f.sids = {34, 392};
  CFontStream s;
  std::unique_ptr<CCFF> cff;
  ASSERT_EQ(ReadTiny(f.Build(), s, cff), 0);
  EXPECT_EQ(cff->GlyphName(1), "A");
  EXPECT_EQ(cff->GlyphName(2), "undef1");
  EXPECT_EQ(cff->GlobalSubrs().Count(), 0u);
}

// Without an FDSelect table (another format, or no FDSelect at all) every
// glyph uses the first font dict.
TEST(CFFReader, FDSelectOfAnotherFormatOrNoneGivesTheFirstFontDict) {
  for (const bool missing : {false, true}) {
    TinyCFF f;
    f.cid = true;
    f.sids = {1, 2};
    f.fdDicts = {std::string(), std::string()};
    f.fdSelectFormat = 1;
    f.noFDSelect = missing;
    CFontStream s;
    std::unique_ptr<CCFF> cff;
    ASSERT_EQ(ReadTiny(f.Build(), s, cff), 0) << missing;
    EXPECT_EQ(cff->FDCount(), 2u);
    for (std::uint16_t g = 0; g < 3; ++g) EXPECT_EQ(cff->GetFDIndex(g), 0) << g;
    EXPECT_NO_THROW(cff->GetGlyphWidth(2));
  }
}

// Each stack-clearing operator is tested for the width until one carries
// it; drawing operators are no part of that search. Data that end inside a
// subroutine fail it.
TEST(CFFReader, WidthSearchTestsEveryStackClearingOperator) {
  TinyCFF f;
  f.sids = {34, 35, 36, 37};
  f.programs = {
      "\x0e",
      "\x8b\x8b\x15\x92\x95\x9f\x01\x0e",          // 0 0 rmoveto 7 10 20 hstem endchar
      "\x8b\x8b\x15\x90\x05\x92\x95\x9f\x01\x0e",  // 0 0 rmoveto 5 rlineto 7 10 20 hstem endchar
      "\x8b\x8b\x15\x94\x0e",                      // 0 0 rmoveto 9 endchar
      std::string("\x20\x1d\x0e", 3),              // -107 callgsubr endchar
  };
  f.globalSubrs = {"\x95\x9f\x15"};  // 10 20 rmoveto, no return
  CFontStream s;
  std::unique_ptr<CCFF> cff;
  ASSERT_EQ(ReadTiny(f.Build(), s, cff), 0);
  EXPECT_EQ(cff->GetGlyphWidth(1), 7);
  EXPECT_EQ(cff->GetGlyphWidth(2), 7);
  EXPECT_EQ(cff->GetGlyphWidth(3), 9);
  std::int32_t code = 0;
  try {
    cff->GetGlyphWidth(4);
  } catch (const DOCDRV::CDrvException& e) {
    code = e.Code();
  }
  EXPECT_EQ(code, E_ERR_READING_FONT);
  // Drawing still refuses the odd rlineto.
  LineSink sink;
  EXPECT_THROW(cff->LoadGlyphOutline(2, sink), DOCDRV::CDrvException);
}

// An INDEX offset of 0 marks an element without data: the element before
// it ends at the next offset that is not 0, and the program reads on.
TEST(CFFReader, IndexOffsetOfZeroGivesAnEmptyElement) {
  TinyCFF f;
  // Three strings: "alpha", then two at offset 0.
  f.stringIndex = {0, 3, 1, 1, 6, 0, 6, 'a', 'l', 'p', 'h', 'a'};
  f.sids = {391, 392, 393};
  CFontStream s;
  std::unique_ptr<CCFF> cff;
  ASSERT_EQ(ReadTiny(f.Build(), s, cff), 0);
  EXPECT_EQ(cff->GlyphName(1), "alpha");
  EXPECT_EQ(cff->GlyphName(2), "undef1");
  EXPECT_EQ(cff->GlyphName(3), "undef2");
  // Offsets that go back are still damage.
  f.stringIndex = {0, 2, 1, 1, 6, 3, 'a', 'l', 'p', 'h', 'a'};
  EXPECT_EQ(ReadTiny(f.Build(), s, cff), E_ERR_READING_FONT);
}

// The quick look at a CID-keyed program's collection takes its names from
// the String INDEX; an empty name there is damage.
TEST(CFFReader, CollectionNamedByAnEmptyStringIsRefused) {
  for (bool empty : {false, true}) {
    TinyCFF f;
    f.cid = true;
    f.ros[0] = 391;
    f.ros[1] = 392;
    f.strings = {empty ? "" : "Adobe", "Identity"};
    f.sids = {1};
    f.fdSelect = {0, 0};
    const std::vector<std::uint8_t> bytes = f.Build();
    CFontStream s;
    s.AttachBuffer(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    CCFF cff(&s, nullptr);
    TCFFROS ros;
    bool found = false;
    EXPECT_EQ(cff.ReadROS(ros, found), empty ? E_ERR_READING_FONT : 0) << empty;
    if (!empty) {
      EXPECT_TRUE(found);
      EXPECT_EQ(ros.Registry, "Adobe");
      EXPECT_EQ(ros.Ordering, "Identity");
    }
  }
}

// The quick look reads the first Top DICT whole: a Top DICT INDEX whose
// first or second offset is 0 is damage there.
TEST(CFFReader, CollectionOfATopDictAtOffsetZeroIsRefused) {
  TinyCFF f;
  f.cid = true;
  f.ros[0] = 391;
  f.ros[1] = 392;
  f.strings = {"Adobe", "Identity"};
  f.sids = {1};
  f.fdSelect = {0, 0};
  const std::vector<std::uint8_t> whole = f.Build();
  // Header (4 bytes), Name INDEX of "X" (8), then the Top DICT INDEX:
  // count, offSize 2, its first offset at 15 and its second at 17.
  ASSERT_EQ(whole[14], 2);
  for (std::size_t at : {std::size_t{0}, std::size_t{15}, std::size_t{17}}) {
    std::vector<std::uint8_t> bytes = whole;
    if (at) bytes[at] = bytes[at + 1] = 0;
    CFontStream s;
    s.AttachBuffer(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    CCFF cff(&s, nullptr);
    TCFFROS ros;
    bool found = false;
    EXPECT_EQ(cff.ReadROS(ros, found), at ? E_ERR_READING_FONT : 0) << at;
    EXPECT_EQ(found, at == 0) << at;
  }
}

// The subset index of a CID-keyed font is asked by CID; a CID past the
// font's CIDs is a missing glyph. A font of one glyph has it at index 0.
TEST(CFFSubset, SubsetIndexOfACIDAndOfTheOneGlyph) {
  TinyCFF cid;
  cid.cid = true;
  cid.sids = {1, 2, 3, 4, 10};  // CIDs: the bound is 11
  cid.fdSelect = {0, 0, 0, 0, 0, 0};
  CFontStream s;
  std::unique_ptr<CCFF> cff;
  ASSERT_EQ(ReadTiny(cid.Build(), s, cff), 0);
  std::uint16_t v = 10;
  cff->AddGlyph(v, 0, false);
  EXPECT_EQ(cff->GetSubsetIndex(10), v);
  EXPECT_EQ(cff->GetSubsetIndex(3), -1);
  EXPECT_EQ(cff->GetSubsetIndex(40), E_CFF_MISSING_GLYPH);
  TinyCFF one;  // .notdef alone
  CFontStream s1;
  std::unique_ptr<CCFF> single;
  ASSERT_EQ(ReadTiny(one.Build(), s1, single), 0);
  ASSERT_EQ(single->GlyphCount(), 1);
  std::uint16_t g = 0;
  single->AddGlyph(g, 0, false);
  EXPECT_EQ(single->GetSubsetIndex(5), 0);
}

// A CID-keyed program may list more font dicts than FDSelect can name; it
// reads whole, and its glyphs use the font dicts they name.
TEST(CFFReader, MoreThan256FontDictsRead) {
  TinyCFF f;
  f.cid = true;
  f.sids = {1, 2};
  f.fdDicts.assign(257, std::string());
  f.fdSelect = {0, 1, 2};
  CFontStream s;
  std::unique_ptr<CCFF> cff;
  ASSERT_EQ(ReadTiny(f.Build(), s, cff), 0);
  EXPECT_EQ(cff->FDCount(), 257u);
  EXPECT_EQ(cff->GetFDIndex(2), 2);
}

// A real DICT operand from its text.
std::vector<std::uint8_t> RealOperand(const std::string& text) {
  std::vector<std::uint8_t> nibbles;
  for (char c : text) nibbles.push_back(c == '.' ? 0xA : c == '-' ? 0xE : static_cast<std::uint8_t>(c - '0'));
  nibbles.push_back(0xF);
  if (nibbles.size() % 2) nibbles.push_back(0xF);
  std::vector<std::uint8_t> out{30};
  for (std::size_t i = 0; i < nibbles.size(); i += 2) out.push_back(static_cast<std::uint8_t>(nibbles[i] << 4 | nibbles[i + 1]));
  return out;
}

std::vector<std::uint8_t> MatrixEntry(const std::string& scale) {
  std::vector<std::uint8_t> d;
  for (int i = 0; i < 6; ++i) {
    const std::vector<std::uint8_t> v = i == 0 || i == 3 ? RealOperand(scale) : std::vector<std::uint8_t>{139};
    d.insert(d.end(), v.begin(), v.end());
  }
  d.insert(d.end(), {12, 7});
  return d;
}

// Units per em are the rounded reciprocal of the matrix's scale, whatever
// its size; a font dict with its own matrix keeps its own units, one
// without takes those of the top DICT.
TEST(CFFReader, UnitsPerEmFollowEachFontMatrix) {
  // Width 1000 units, then a vertical line of 100 units at x = 100.
  const std::string program("\x1c\x03\xe8\xef\x8b\x15\x8b\xef\x05\x0e", 10);
  {
    TinyCFF f;
    f.sids = {34};
    f.programs = {std::string(1, '\x0e'), program};
    f.topPrefix = MatrixEntry("0.00005");
    CFontStream s;
    std::unique_ptr<CCFF> cff;
    ASSERT_EQ(ReadTiny(f.Build(), s, cff), 0);
    EXPECT_EQ(cff->UnitsPerEm(), 19999);
    EXPECT_EQ(cff->GetGlyphWidth(1), 50);
  }
  TinyCFF f;
  f.cid = true;
  f.sids = {1, 2};
  f.programs = {std::string(1, '\x0e'), program, program};
  f.topPrefix = MatrixEntry("0.00048828125");  // 2048 units
  const std::vector<std::uint8_t> ownMatrix = MatrixEntry("0.0005");  // 2000 units
  f.fdDicts = {std::string(), std::string(ownMatrix.begin(), ownMatrix.end())};
  f.fdSelect = {0, 0, 1};
  CFontStream s;
  std::unique_ptr<CCFF> cff;
  ASSERT_EQ(ReadTiny(f.Build(), s, cff), 0);
  EXPECT_EQ(cff->UnitsPerEm(), 2048);
  EXPECT_EQ(cff->GetGlyphWidth(1), 488);
  EXPECT_EQ(cff->GetGlyphWidth(2), 500);
  // Drawn in the font's units: the second font dict's glyph grows by 2048/2000.
  LineSink first, second;
  EXPECT_EQ(cff->LoadGlyphOutline(1, first), 1000);
  EXPECT_EQ(cff->LoadGlyphOutline(2, second), 1024);
  EXPECT_EQ(first.lines, (std::vector<std::string>{"M 100.000 0.000", "L 100.000 100.000", "Z"}));
  EXPECT_EQ(second.lines, (std::vector<std::string>{"M 102.400 0.000", "L 102.400 102.400", "Z"}));
  // A subset glyph's width is taken in its own font dict's units.
  std::uint16_t v = 2;
  cff->AddGlyph(v, 0, false);
  EXPECT_EQ(cff->SubsetWidth(v), 500);
}

// Widths scaled from a program's own numbers to thousandths of an em: a
// default width of any 32-bit size is scaled without overflow, and refused
// when no 32-bit width stands for it (the glyph map then takes the glyph as
// one without a width); a nominal width of any size adds to the
// charstring's operand in 16 bits, as every charstring width is kept.
TEST(CFFReader, WidthsOfAnySizeInTheProgramAreScaledOrRefused) {
  struct Case {
    const char* matrixScale;  // null: no FontMatrix (1000 units per em)
    std::int32_t defaultWidth;
    std::int32_t nominalWidth;
    bool refused;
    std::int32_t width;  // of glyph 1, which has no width operand
  };
  const Case cases[] = {
      {nullptr, 250, 0, false, 250},
      {nullptr, 3000000, 0, false, 3000000},
      {nullptr, -147065029, 0, false, -147065029},
      {nullptr, INT32_MAX, INT32_MAX, false, INT32_MAX},
      {"0.01", 250, 0, false, 2500},
      {"0.01", 300000000, INT32_MAX, true, 0},
      {"0.01", -300000000, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.defaultWidth) + " " + std::to_string(c.nominalWidth));
    TinyCFF f;
    if (c.matrixScale) f.topPrefix = MatrixEntry(c.matrixScale);
    f.sids = {34, 35};
    f.programs = {"\x0e", "\x0e", "\x92\x0e"};  // glyph 2: width operand 7, endchar
    TinyCFF::Int(f.privateDict, static_cast<std::uint32_t>(c.defaultWidth));
    f.privateDict.push_back(20);
    TinyCFF::Int(f.privateDict, static_cast<std::uint32_t>(c.nominalWidth));
    f.privateDict.push_back(21);
    CFontStream s;
    std::unique_ptr<CCFF> cff;
    ASSERT_EQ(ReadTiny(f.Build(), s, cff), 0);
    std::int32_t code = 0, width = 0;
    try {
      width = cff->GetGlyphWidth(1);
    } catch (const DOCDRV::CDrvException& e) {
      code = e.Code();
    }
    if (c.refused) {
      EXPECT_EQ(code, E_ERR_READING_FONT) << width;
    } else {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(width, c.width);
    }
    // 7 plus the nominal width, kept to 16 bits, then scaled.
    const auto units = static_cast<std::int16_t>(static_cast<std::uint16_t>(7u + static_cast<std::uint32_t>(c.nominalWidth)));
    EXPECT_EQ(cff->GetGlyphWidth(2), units * (c.matrixScale ? 10 : 1));
  }
}

// A glyph is drawn through the whole font matrix: a matrix that stretches,
// slants or moves the glyph does so in the outline, in the font's units.
TEST(CFFReader, OutlinesFollowTheFontMatrix) {
  // Width 1000 units, then a vertical line of 100 units at x = 100.
  const std::string program("\x1c\x03\xe8\xef\x8b\x15\x8b\xef\x05\x0e", 10);
  const struct {
    const char* what;
    std::vector<std::string> matrix;
    std::vector<std::string> lines;
  } cases[] = {
      {"twice as tall", {"0.001", "0", "0", "0.002", "0", "0"}, {"M 100.000 0.000", "L 100.000 200.000", "Z"}},
      {"slanted", {"0.001", "0", "0.0005", "0.001", "0", "0"}, {"M 100.000 0.000", "L 150.000 100.000", "Z"}},
      {"moved", {"0.001", "0", "0", "0.001", "0.01", "0"}, {"M 110.000 0.000", "L 110.000 100.000", "Z"}},
      {"2048 units, twice as tall", {"0.00048828125", "0", "0", "0.0009765625", "0", "0"},
       {"M 100.000 0.000", "L 100.000 200.000", "Z"}},
  };
  for (const auto& c : cases) {
    TinyCFF f;
    f.sids = {34};
    f.programs = {std::string(1, '\x0e'), program};
    for (const std::string& v : c.matrix) {
      const std::vector<std::uint8_t> real = v == "0" ? std::vector<std::uint8_t>{139} : RealOperand(v);
      f.topPrefix.insert(f.topPrefix.end(), real.begin(), real.end());
    }
    f.topPrefix.insert(f.topPrefix.end(), {12, 7});
    CFontStream s;
    std::unique_ptr<CCFF> cff;
    ASSERT_EQ(ReadTiny(f.Build(), s, cff), 0) << c.what;
    LineSink sink;
    EXPECT_EQ(cff->LoadGlyphOutline(1, sink), 1000) << c.what;  // the advance, in the font's units
    EXPECT_EQ(sink.lines, c.lines) << c.what;
  }
}

// An encoding's supplement gives a code the first glyph with the SID named,
// .notdef for SID 0, and leaves it alone for a SID no glyph has.
TEST(CFFReader, EncodingSupplementNamesGlyphsBySID) {
  TinyCFF f;
  f.sids = {34, 35, 36};  // A, B, C
  // Format 0 with a supplement: codes 65, 66, 67; then 68 → C, 66 → .notdef,
  // 67 → SID 37 (D, absent).
  f.encodingData = {0x80, 3, 65, 66, 67, 3, 68, 0, 36, 66, 0, 0, 67, 0, 37};
  CFontStream s;
  std::unique_ptr<CCFF> cff;
  ASSERT_EQ(ReadTiny(f.Build(), s, cff), 0);
  EXPECT_EQ(cff->CodeToGlyph(65), 1);
  EXPECT_EQ(cff->CodeToGlyph(66), 0);
  EXPECT_EQ(cff->CodeToGlyph(67), 3);
  EXPECT_EQ(cff->CodeToGlyph(68), 3);
}

// The value of a glyph name in a font without its own encoding: its
// Unicode value, else the glyph that has it ORed with 0xF000 (.notdef,
// glyph 0, too), else 0.
TEST(CFFReader, GlyphNameValues) {
  TinyCFF f;
  f.strings = {"ccc"};
  f.sids = {34, 391};
  CFontStream s;
  std::unique_ptr<CCFF> cff;
  ASSERT_EQ(ReadTiny(f.Build(), s, cff), 0);
  EXPECT_EQ(cff->GetUnicode("A"), 0x41u);
  EXPECT_EQ(cff->GetUnicode("ccc"), 0xF002u);
  EXPECT_EQ(cff->GetUnicode(".notdef"), 0xF000u);
  EXPECT_EQ(cff->GetUnicode("zzzz"), 0u);
}

// The layout of written subsets, read with fontTools: glyph order, charset
// and encoding forms, strings, FDSelect form and the Top DICT.
TEST(CFFSubset, WrittenLayoutFollowsTheSubset) {
  ASSERT_INSTALLED(fonttest::HaveFontTools(), "python3-fonttools");
  struct Case {
    const char* what;
    TinyCFF font;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> add;  // glyph (a CID when CID-keyed), code
    bool cid;
    std::uint8_t flags;
    std::vector<std::string> lines;  // each must be printed by dump_cff_layout.py
  };
  TinyCFF named;
  named.strings = {"N", "V", "foo.alt", "bar"};
  named.sids = {36, 394, 34, 393};  // C, bar, A, foo.alt
  named.topPrefix = {28, 0x01, 0x87, 1, 28, 0x01, 0x88, 0};  // Notice "N", version "V"
  const std::vector<std::uint8_t> identity = MatrixEntry("0.001");
  named.topPrefix.insert(named.topPrefix.end(), identity.begin(), identity.end());
  TinyCFF runs;
  runs.sids = {34, 35, 36, 100};
  TinyCFF scattered;
  scattered.sids = {34, 50, 100};
  TinyCFF encoded;
  encoded.sids = {34, 35, 36};
  encoded.encodingData = {0, 3, 65, 66, 67};
  TinyCFF cid;
  cid.cid = true;
  cid.sids = {1, 2, 3, 4, 10};
  cid.fdSelect = {0, 0, 0, 0, 0, 0};
  cid.topPrefix = {141, 12, 31};  // CIDFontVersion 2
  TinyCFF twoFDs = cid;
  twoFDs.fdDicts = {std::string(), std::string()};
  twoFDs.fdSelect = {0, 0, 1, 0, 0, 0};
  TinyCFF large;
  large.cid = true;
  for (std::uint16_t c = 1; c <= 300; ++c) large.sids.push_back(c);
  large.fdSelect.assign(301, 0);
  std::vector<std::pair<std::uint16_t, std::uint16_t>> all;
  for (std::uint16_t c = 1; c <= 300; ++c) all.push_back({c, 0});
  // An entry given many times is written once, its last value.
  TinyCFF repeated = runs;
  for (int i = 0; i < 60; ++i) repeated.topPrefix.insert(repeated.topPrefix.end(), {139, 139, 239, 239, 5});
  // A box of reals is written as the reader rounds it (halves away from 0); a box as
  // wide as nothing is left out.
  TinyCFF realBox = runs;
  for (const char* v : {"10.5", "-20.7", "500.25", "700.75"}) {
    const std::vector<std::uint8_t> real = RealOperand(v);
    realBox.topPrefix.insert(realBox.topPrefix.end(), real.begin(), real.end());
  }
  realBox.topPrefix.push_back(5);
  TinyCFF emptyBox = runs;
  emptyBox.topPrefix = {139, 139, 139, 239, 5};
  // A matrix's reals carry nine decimals.
  TinyCFF scaled = runs;
  scaled.topPrefix = MatrixEntry("0.00048828125");

  const std::vector<Case> cases = {
      {"name-keyed: glyphs by string ID, strings in their order, no encoding, no identity matrix", named,
       {{1, 67}, {2, 98}, {3, 65}, {4, 102}}, false, 0,
       {"glyphs .notdef A C foo.alt bar", "charset 0", "encoding none 0", "strings foo.alt bar V N",
        "top Notice=N version=V", "five-byte offsets 0"}},
      {"consecutive string IDs in ranges", runs, {{1, 65}, {2, 66}, {3, 67}, {4, 68}}, false, 0, {"charset 1"}},
      {"an entry given many times", repeated, {{1, 65}, {4, 68}}, false, 0,
       {"glyphs .notdef A yen", "top FontBBox=[0, 0, 100, 100]"}},
      {"a box of reals", realBox, {{1, 65}}, false, 0, {"top FontBBox=[11, -21, 500, 701]"}},
      {"a box without width", emptyBox, {{1, 65}}, false, 0, {"\ntop"}},
      {"a matrix of 2048 units", scaled, {{1, 65}}, false, 0,
       {"top FontMatrix=[0.000488281, 0.0, 0.0, 0.000488281, 0.0, 0.0]"}},
      {"name-keyed source used by CID: name-keyed, glyphs by position from 1, encoded 1 on", runs,
       {{4, 68}, {1, 65}, {2, 66}}, true, 0,
       {"glyphs .notdef space exclam quotedbl", "charset 1", "encoding 1 1 1 2", "\ntop"}},
      {"scattered string IDs one by one", scattered, {{1, 65}, {2, 66}, {3, 67}}, false, 0, {"charset 0"}},
      {"own encoding, codes not kept", encoded, {{1, 65}, {2, 66}, {3, 67}}, false, 0, {"encoding 1 1 1 0"}},
      {"own encoding, codes kept", encoded, {{3, 67}, {1, 65}, {2, 66}}, false, 2,
       {"glyphs .notdef A B C", "encoding 0 3 65 66 67"}},
      {"own encoding, codes kept that are the glyph positions", encoded, {{1, 1}, {2, 2}, {3, 3}}, false, 2,
       {"encoding 1 1 1 0"}},
      {"CID-keyed, three glyphs", cid, {{1, 0}, {2, 0}}, true, 0,
       {"glyphs .notdef cid00001 cid00002", "charset 1", "fdselect 0", "fds 1",
        "top CIDCount=11 CIDFontVersion=2 ROS=('Adobe', 'Identity', 0)"}},
      {"CID-keyed, five glyphs of one font dict", cid, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}, true, 0,
       {"fdselect 3", "fds 1"}},
      {"CID-keyed, two font dicts", twoFDs, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}, true, 0, {"fdselect 0", "fds 2"}},
      {"CID-keyed, codes kept", cid, {{3, 0}, {1, 0}}, true, 2,
       {"glyphs .notdef cid00003 cid00001", "charset 0", "top CIDCount=4 CIDFontVersion=2 ROS=('Adobe', 'Identity', 0)"}},
      {"CID-keyed, 301 glyphs", large, all, true, 0, {"charset 2", "fdselect 3", "top CIDCount=301 ROS=('Adobe', 'Identity', 0)"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> bytes = c.font.Build();
    CFontStream s;
    std::unique_ptr<CCFF> cff;
    ASSERT_EQ(ReadTiny(bytes, s, cff), 0) << c.what;
    CFontOutput output;
    cff->SetOutput(&output);
    for (const auto& [glyph, code] : c.add) {
      std::uint16_t v = glyph;
      cff->AddGlyph(v, code, false);
    }
    cff->WriteSubset("Tiny", c.cid, c.flags);
    const std::string path = ::testing::TempDir() + "cff_layout_" + std::to_string(::getpid()) + ".cff";
    ASSERT_TRUE(fonttest::WriteFile(path, output.Data(), output.Size()));
    int status = 0;
    const std::string dump =
        RunCommand("/usr/bin/python3 " + fonttest::TestDir() + "/dump_cff_layout.py " + path + " 2>&1", status);
    std::remove(path.c_str());
    ASSERT_EQ(status, 0) << c.what << "\n" << dump;
    for (const std::string& line : c.lines)
      EXPECT_NE(dump.find(line + "\n"), std::string::npos) << c.what << ": no \"" << line << "\" in\n" << dump;
  }
}

} // namespace

namespace {

// The Top DICT of a subset lists its entries in one fixed order, whatever
// the order of the source, and leaves out values that say no more than
// their defaults.
TEST(CFFSubset, TopDictEntriesInTheirFixedOrder) {
  TinyCFF f;
  f.strings = {"C", "N", "V", "W"};
  f.sids = {34};
  f.topPrefix = {28, 0x01, 0x87, 12, 0,           // Copyright "C"
                 139 + 60, 12, 4,                  // UnderlineThickness 60
                 139, 139, 239, 239, 5,            // FontBBox
                 28, 0x01, 0x88, 1,                // Notice "N"
                 28, 0x01, 0x89, 0,                // version "V"
                 139 - 12, 12, 2,                  // ItalicAngle -12
                 139 + 1, 12, 1,                   // isFixedPitch
                 139 - 100, 12, 3,                 // UnderlinePosition -100 (its default)
                 28, 0x01, 0x8A, 4};               // Weight "W"
  CFontStream s;
  std::unique_ptr<CCFF> cff;
  ASSERT_EQ(ReadTiny(f.Build(), s, cff), 0);
  CFontOutput output;
  cff->SetOutput(&output);
  std::uint16_t v = 1;
  cff->AddGlyph(v, 65, false);
  cff->WriteSubset("Tiny", false, 0);
  CFontStream again;
  again.AttachBuffer(output.Data(), output.Size());
  CCFF copy(&again, nullptr);
  ASSERT_NO_THROW(copy.ReadFont());
  std::vector<std::uint16_t> ops;
  for (const TCFFDictEntry& e : copy.TopDict().Entries)
    if (e.Op < 15 || e.Op > 18) ops.push_back(e.Op);
  EXPECT_EQ(ops, (std::vector<std::uint16_t>{0, 1, 4, 5, 256 + 0, 256 + 1, 256 + 2, 256 + 4}));
  EXPECT_EQ(copy.GetString(391), "C");  // strings numbered in the same order
  EXPECT_EQ(copy.GetString(392), "V");
  EXPECT_EQ(copy.TopDict().ItalicAngle, -12);
  EXPECT_EQ(copy.TopDict().UnderlineThickness, 60);
}

// An accented character (endchar with base and accent codes) draws both
// glyphs and takes them into a name-keyed subset.
TEST(CFFReader, AccentedCharactersDrawAndSubsetWithTheirComponents) {
  ASSERT_INSTALLED(fonttest::FileExists(kNimbusSans), "fonts-urw-base35");
  LoadedCFF f;
  ASSERT_TRUE(f.LoadFile(kNimbusSans));
  ASSERT_EQ(f.Read(), 0);
  std::uint16_t amp = 0, a = 0, acute = 0;
  for (std::uint16_t g = 0; g < f.cff->GlyphCount(); ++g) {
    if (f.cff->GlyphName(g) == "ampersand") amp = g;
    if (f.cff->GlyphName(g) == "A") a = g;
    if (f.cff->GlyphName(g) == "acute") acute = g;
  }
  ASSERT_TRUE(amp && a && acute);
  LineSink base, mark;
  f.cff->LoadGlyphOutline(a, base);
  f.cff->LoadGlyphOutline(acute, mark);
  // "ampersand" becomes: 0 0 65 194 endchar (A with acute, no offset).
  const TCFFIndex& cs = f.cff->CharStringsIndex();
  const std::uint8_t program[] = {139, 139, 204, 247, 86, 14};
  std::copy(program, program + sizeof(program), f.bytes.begin() + cs.DataPos + cs.Offsets[amp] - 1);
  ASSERT_EQ(f.Read(), 0);
  LineSink both;
  f.cff->LoadGlyphOutline(amp, both);
  std::vector<std::string> expected = base.lines;
  expected.insert(expected.end(), mark.lines.begin(), mark.lines.end());
  EXPECT_EQ(both.lines, expected);

  std::uint16_t v = amp;
  f.cff->AddGlyph(v, '&', true);
  ASSERT_EQ(f.cff->SubsetGlyphs().size(), 4u);  // .notdef, the character, A, acute
  f.cff->WriteSubset("Accents", false, 0);
  CFontStream again;
  again.AttachBuffer(f.output.Data(), f.output.Size());
  CCFF copy(&again, nullptr);
  ASSERT_NO_THROW(copy.ReadFont());
  LineSink fromSubset;
  copy.LoadGlyphOutline(1, fromSubset);
  EXPECT_EQ(copy.GlyphName(1), "ampersand");
  EXPECT_EQ(fromSubset.lines, expected);
}

} // namespace

namespace {

// Widths in 1/1000 em become the font units that convert back to them.
TEST(CFFWidths, ConvertToTheUnitsThatGiveThemBack) {
  struct Case {
    std::int32_t width;
    std::uint16_t unitsPerEm;
    std::int16_t units;
  };
  const Case cases[] = {{500, 1000, 500}, {500, 2048, 1024}, {501, 2048, 1027}, {501, 500, 250}, {0, 2048, 0}};
  for (const Case& c : cases) EXPECT_EQ(CFFWidthInUnits(c.width, c.unitsPerEm), c.units) << c.width << "/" << c.unitsPerEm;
}

// A width from the document that no charstring width (16 bits) can hold is
// cut to the nearest one, however large it is and the units per em are.
TEST(CFFWidths, WidthsBeyondSixteenBitsBecomeTheNearestOne) {
  struct Case {
    std::int32_t width;
    std::uint16_t unitsPerEm;
    std::int16_t units;
  };
  const Case cases[] = {{40000, 1000, 32767},  {-40000, 1000, -32768},     {65535, 65535, 32767},
                        {INT32_MAX, 2048, 32767}, {INT32_MIN, 2048, -32768}, {32767, 1000, 32767}};
  for (const Case& c : cases) EXPECT_EQ(CFFWidthInUnits(c.width, c.unitsPerEm), c.units) << c.width << "/" << c.unitsPerEm;
}

// Where the width operand of a flat charstring ends, by its first operator.
TEST(CFFWidths, FindTheWidthOperand) {
  struct Case {
    std::vector<std::uint8_t> program;
    std::int32_t end;
  };
  const std::vector<Case> cases = {
      {{189, 149, 159, 21}, 1},         // width, rmoveto
      {{149, 159, 21}, 0},              // rmoveto alone
      {{28, 1, 0, 149, 22}, 3},         // three-byte width, hmoveto
      {{149, 22}, 0},                   // hmoveto alone
      {{189, 149, 159, 1}, 1},          // width before a stem pair
      {{149, 159, 18}, 0},              // hstemhm
      {{14}, 0},                        // endchar alone
      {{189, 14}, 1},                   // width, endchar
      {{189, 139, 139, 139, 139, 14}, 1},  // width, accented character
      {{12, 5}, -1},                    // no stack-clearing operator first
      {{28, 1}, -1},                    // truncated number
      {{}, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CFFWidthOperandEnd(c.program.data(), static_cast<std::uint32_t>(c.program.size())), c.end)
        << c.program.size();
}

// A subset glyph's width rewritten: the program written reads back with the
// new width (engine and fontTools) and the same outline.
class CFFWidthRewrite : public ::testing::TestWithParam<const char*> {};

TEST_P(CFFWidthRewrite, SubsetReadsBackWithTheNewWidth) {
  const char* font = GetParam();
  ASSERT_INSTALLED(fonttest::FileExists(font), "fonts-urw-base35 / fonts-linuxlibertine");
  ASSERT_INSTALLED(fonttest::HaveFontTools(), "python3-fonttools");
  LoadedCFF f;
  ASSERT_TRUE(f.LoadFile(font));
  ASSERT_EQ(f.Read(), 0);
  std::uint16_t a = 0, g = 0;
  for (std::uint16_t i = 0; i < f.cff->GlyphCount(); ++i) {
    if (f.cff->GlyphName(i) == "A") a = i;
    if (f.cff->GlyphName(i) == "g") g = i;
  }
  ASSERT_NE(a, 0);
  ASSERT_NE(g, 0);
  std::uint16_t subA = a, subG = g;
  f.cff->AddGlyph(subA, 'A', true);
  f.cff->AddGlyph(subG, 'g', true);
  const std::int32_t widthG = f.cff->SubsetWidth(subG);
  // A is rewritten twice (once while not the last copy) and g once while
  // it is the last copy, so both ways of making room are used.
  ASSERT_TRUE(f.cff->SetGlyphWidth(subA, 900));
  ASSERT_TRUE(f.cff->SetGlyphWidth(subA, 777));
  ASSERT_TRUE(f.cff->SetGlyphWidth(subG, widthG + 100));
  EXPECT_EQ(f.cff->SubsetWidth(subA), 777);
  EXPECT_EQ(f.cff->SubsetWidth(subG), widthG + 100);
  EXPECT_FALSE(f.cff->SetGlyphWidth(99, 500));
  f.cff->WriteSubset("ABCDEF+Width", false, 0);
  ASSERT_EQ(f.output.Error(), 0);

  CFontStream again;
  again.AttachBuffer(f.output.Data(), f.output.Size());
  CCFF copy(&again, nullptr);
  ASSERT_NO_THROW(copy.ReadFont());
  EXPECT_EQ(copy.GetGlyphWidth(subA), 777);
  EXPECT_EQ(copy.GetGlyphWidth(subG), widthG + 100);
  LineSink before, after;
  f.cff->LoadGlyphOutline(a, before);
  copy.LoadGlyphOutline(subA, after);
  EXPECT_EQ(before.lines, after.lines);

  const std::string path = ::testing::TempDir() + "cff_width_" + std::to_string(::getpid()) + ".cff";
  ASSERT_TRUE(fonttest::WriteFile(path, f.output.Data(), f.output.Size()));
  int status = 0;
  const std::string widths = RunCommand(
      "/usr/bin/python3 -c \"import sys; from fontTools.cffLib import CFFFontSet; c = CFFFontSet(); "
      "c.decompile(open(sys.argv[1], 'rb'), None); t = c[c.fontNames[0]]; "
      "from fontTools.pens.basePen import NullPen; [t.CharStrings[n].draw(NullPen()) for n in ('A', 'g')]; "
      "print(t.CharStrings['A'].width, t.CharStrings['g'].width)\" " + path + " 2>&1",
      status);
  std::remove(path.c_str());
  ASSERT_EQ(status, 0) << widths;
  EXPECT_EQ(widths, "777 " + std::to_string(widthG + 100) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Fonts, CFFWidthRewrite, ::testing::Values(kNimbusSans, kLibertine));


// The glyph map of a program with a built-in encoding looks values up by
// their low byte (a dingbats font); one without answers by the Unicode
// values of its glyph names, both ways.
TEST(CFFGlyphMap, BuiltInEncodingOrGlyphNames) {
  const char* const kDingbats = test_fonts::FontFile("D050000L:fontformat=CFF");
  LoadedCFF dingbats;
  ASSERT_TRUE(dingbats.LoadFile(kDingbats));
  ASSERT_EQ(dingbats.Read(), 0);
  std::unique_ptr<IGlyphManager> map;
  ASSERT_EQ(dingbats.cff->CreateGlyphMap(map), 0);
  EXPECT_EQ(map->GetKind(), gmkCFF);
  std::uint16_t offset = 0xFFFF;
  EXPECT_TRUE(map->IsSymbolFont(offset));
  EXPECT_EQ(offset, 0);
  const std::uint16_t a10 = map->GetGlyph(0x41);
  EXPECT_EQ(dingbats.cff->GlyphName(a10), "a10");
  EXPECT_EQ(map->GetGlyph(0x141), a10);
  EXPECT_EQ(map->GetGlyphWidth(a10), dingbats.cff->GetGlyphWidth(a10));
  EXPECT_GT(map->GetGlyphWidth(a10), 0);
  map->LoadGlyphs(nullptr);
  const TGlyph* record = map->FindByGlyph(a10);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Code, 0x41);
  EXPECT_EQ(record->Unicode, 0x41u);

  LoadedCFF sans;
  ASSERT_TRUE(sans.LoadFile(kNimbusSans));
  ASSERT_EQ(sans.Read(), 0);
  ASSERT_EQ(sans.cff->CreateGlyphMap(map), 0);
  EXPECT_FALSE(map->IsSymbolFont(offset));
  const std::uint16_t a = map->GetGlyph(0x41), euro = map->GetGlyph(0x20AC);
  EXPECT_EQ(sans.cff->GlyphName(a), "A");
  EXPECT_EQ(sans.cff->GlyphName(euro), "Euro");
  EXPECT_EQ(map->GetCodeOfGlyph(a), 0x41u);
  EXPECT_EQ(map->GetCodeOfGlyph(euro), 0x20ACu);
  EXPECT_EQ(sans.cff->GlyphName(map->GetGlyph(0x141)), "Lslash");  // the whole value, not its low byte
  map->SetDefaultGlyph(0);
  EXPECT_EQ(map->GetGlyph(0x4E00), 0);                       // no glyph for the value
  EXPECT_EQ(map->GetGlyphWidth(sans.cff->GlyphCount()), 0);  // outside the program
  EXPECT_EQ(map->GetGlyphWidth(a), sans.cff->GetGlyphWidth(a));
  map->LoadGlyphs(nullptr);
  const TGlyph* euroRecord = map->FindByGlyph(euro);
  ASSERT_NE(euroRecord, nullptr);
  EXPECT_EQ(euroRecord->Unicode, 0x20ACu);
  EXPECT_EQ(euroRecord->Code, euro);
}

} // namespace

namespace {

// The Top DICT data of a CFF program (the first font of its Top DICT INDEX):
// where it starts and how long it is.
bool FindTopDict(const std::vector<std::uint8_t>& b, std::size_t base, std::size_t& at, std::size_t& size) {
  auto indexData = [&](std::size_t pos, std::size_t& first, std::size_t& length, std::size_t& end) {
    if (pos + 3 > b.size()) return false;
    const std::size_t count = b[pos] << 8 | b[pos + 1];
    const std::size_t offSize = b[pos + 2];
    if (count == 0 || offSize < 1 || offSize > 4) return false;
    auto offset = [&](std::size_t i) {
      std::size_t v = 0;
      for (std::size_t k = 0; k < offSize; ++k) v = v << 8 | b[pos + 3 + i * offSize + k];
      return v;
    };
    const std::size_t data = pos + 3 + (count + 1) * offSize - 1;
    first = data + offset(0);
    length = offset(1) - offset(0);
    end = data + offset(count);
    return end <= b.size();
  };
  std::size_t first = 0, length = 0, end = 0;
  if (!indexData(base + b[base + 2], first, length, end)) return false;  // Name INDEX
  if (!indexData(end, first, length, end)) return false;                 // Top DICT INDEX
  at = first;
  size = length;
  return true;
}

// A string operator of a Top DICT whose operand names no string (here -250,
// as damaged programs give) is left out of a subset; the subset reads back
// with the other names kept.
TEST(CFFSubset, StringOperandThatIsNoStringIDIsLeftOut) {
  ASSERT_INSTALLED(fonttest::FileExists(kNimbusSans), "fonts-urw-base35");
  LoadedCFF good;
  ASSERT_TRUE(good.LoadFile(kNimbusSans));
  std::size_t at = 0, size = 0;
  ASSERT_TRUE(FindTopDict(good.bytes, good.position, at, size));
  // Walk the DICT and overwrite the operand of the first string operator
  // (version, Notice, Copyright, FullName, FamilyName, Weight) that is
  // coded in two or three bytes, keeping the DICT's length.
  std::vector<std::uint8_t> bytes = good.bytes;
  int damagedOp = -1;
  std::size_t operandAt = 0, operandLen = 0;
  for (std::size_t p = at; p < at + size && damagedOp < 0;) {
    const std::uint8_t v = bytes[p];
    std::size_t len = 1;
    if (v <= 21) {
      if (v <= 4 && (operandLen == 2 || operandLen == 3)) {
        if (operandLen == 2) {
          bytes[operandAt] = 251;  // -(0 * 256) - 142 - 108
          bytes[operandAt + 1] = 142;
        } else {
          bytes[operandAt] = 28;
          bytes[operandAt + 1] = 0xFF;  // -250 as a 16-bit integer
          bytes[operandAt + 2] = 0x06;
        }
        damagedOp = v;
      }
      len = v == 12 ? 2 : 1;
      operandLen = 0;
    } else {
      if (v == 28) len = 3;
      else if (v == 29) len = 5;
      else if (v == 30) {
        while (p + len < at + size && (bytes[p + len] & 0x0F) != 0x0F && (bytes[p + len] >> 4) != 0x0F) ++len;
        ++len;
      } else if (v >= 247) len = 2;
      operandAt = p;
      operandLen = len;
    }
    p += len;
  }
  ASSERT_GE(damagedOp, 0) << "no string operator with a two- or three-byte operand";

  for (bool cid : {false, true}) {
    LoadedCFF f;
    f.bytes = bytes;
    f.position = good.position;
    ASSERT_EQ(f.Read(), 0);
    std::uint16_t g = 0;
    for (std::uint16_t i = 0; i < f.cff->GlyphCount(); ++i)
      if (f.cff->GlyphName(i) == "A") g = i;
    ASSERT_NE(g, 0);
    f.cff->AddGlyph(g, 'A', false);
    f.cff->WriteSubset("ABCDEF+Damaged", cid, 0);
    ASSERT_EQ(f.output.Error(), 0) << cid;
    CFontStream again;
    again.AttachBuffer(f.output.Data(), f.output.Size());
    CCFF copy(&again, nullptr);
    ASSERT_NO_THROW(copy.ReadFont()) << cid;
    bool damagedKept = false, otherNames = false;
    for (const TCFFDictEntry& e : copy.TopDict().Entries) {
      if (e.Op == damagedOp) damagedKept = true;
      else if (e.Op <= 4) otherNames = true;
    }
    EXPECT_FALSE(damagedKept) << cid;
    EXPECT_TRUE(otherNames) << cid;
    EXPECT_EQ(copy.FontName(), "Damaged");
  }
}

} // namespace

}  // namespace cff_test

namespace cff_test {

namespace {

// A Top DICT of real operands: what the reader stores and what a subset of
// it writes back. Fraction digits past the seventh say nothing, and every
// value is taken to 1/65536 before an integer field takes its integer part.
struct RealTopCase {
  std::vector<std::string> operands;
  std::vector<std::uint8_t> op;
  std::vector<std::int32_t> stored;   // the field(s) the reader keeps
  bool written;                       // the subset carries the entry
};

std::vector<std::int32_t> StoredValues(const TCFFFontDict& d, std::uint16_t op) {
  switch (op) {
    case 5: return {d.FontBBox[0], d.FontBBox[1], d.FontBBox[2], d.FontBBox[3]};
    case 256 + 2: return {d.ItalicAngle};
    case 256 + 3: return {d.UnderlinePosition};
    case 256 + 4: return {d.UnderlineThickness};
    default: return {};
  }
}

}  // namespace

TEST(CFFReader, RealOperandsAreReadToSevenFractionDigitsAndSixteenBits) {
  const RealTopCase cases[] = {
      {{"-0.00000001"}, {12, 2}, {0}, false},
      {{"-0.5"}, {12, 2}, {-1}, true},
      {{"11.999999"}, {12, 4}, {12}, true},
      {{"10.5", "-20.7", "500.25", "700.75"}, {5}, {11, -21, 500, 701}, true},
      {{"0.4", "-20", "0.3", "700.5"}, {5}, {0, -20, 0, 701}, false},
  };
  for (const RealTopCase& c : cases) {
    SCOPED_TRACE(c.operands[0]);
    TinyCFF f;
    f.sids = {34};
    for (const std::string& o : c.operands) {
      const std::vector<std::uint8_t> r = RealOperand(o);
      f.topPrefix.insert(f.topPrefix.end(), r.begin(), r.end());
    }
    f.topPrefix.insert(f.topPrefix.end(), c.op.begin(), c.op.end());
    const std::uint16_t op = c.op.size() == 2 ? static_cast<std::uint16_t>(256 + c.op[1]) : c.op[0];
    CFontStream s;
    std::unique_ptr<CCFF> cff;
    ASSERT_EQ(ReadTiny(f.Build(), s, cff), 0);
    EXPECT_EQ(StoredValues(cff->TopDict(), op), c.stored);
    CFontOutput output;
    cff->SetOutput(&output);
    std::uint16_t v = 1;
    cff->AddGlyph(v, 65, false);
    cff->WriteSubset("Tiny", false, 0);
    CFontStream again;
    again.AttachBuffer(output.Data(), output.Size());
    CCFF copy(&again, nullptr);
    ASSERT_NO_THROW(copy.ReadFont());
    const TCFFDictEntry* written = nullptr;
    for (const TCFFDictEntry& e : copy.TopDict().Entries)
      if (e.Op == op) written = &e;
    EXPECT_EQ(written != nullptr, c.written);
    if (written) {
      std::vector<std::int32_t> values;
      for (double d : written->Values) values.push_back(static_cast<std::int32_t>(d));
      EXPECT_EQ(values, c.stored);
      EXPECT_EQ(StoredValues(copy.TopDict(), op), c.stored);
    }
  }
}

}  // namespace cff_test

namespace cff_test {

namespace {

// A DICT integer in the three-byte form, whatever its size.
void Short(std::vector<std::uint8_t>& d, std::int16_t v) {
  d.insert(d.end(), {28, static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8), static_cast<std::uint8_t>(v)});
}

struct PrivateEntry {
  std::uint16_t op;
  std::vector<double> values;
};

// The Private DICT of the font dict that draws glyph 1 of a written subset,
// read back: its size and offset, and its entries in the order written.
std::vector<PrivateEntry> WrittenPrivate(const TinyCFF& f, bool cid, std::uint32_t& size, std::uint32_t& offset) {
  CFontStream s;
  std::unique_ptr<CCFF> cff;
  EXPECT_EQ(ReadTiny(f.Build(), s, cff), 0);
  CFontOutput output;
  cff->SetOutput(&output);
  std::uint16_t v = 1;
  cff->AddGlyph(v, 65, false);
  cff->WriteSubset("Tiny", cid, 0);
  CFontStream again;
  again.AttachBuffer(output.Data(), output.Size());
  CCFF copy(&again, nullptr);
  std::vector<PrivateEntry> entries;
  try {
    copy.ReadFont();
  } catch (const DOCDRV::CDrvException& e) {
    ADD_FAILURE() << "subset unreadable: " << std::hex << e.Code();
    return entries;
  }
  const TCFFFontDict& d = f.cid ? copy.FontDictOf(1) : copy.TopDict();
  size = d.PrivateSize;
  offset = d.PrivateOffset;
  bool named = false;
  for (const TCFFDictEntry& e : d.Entries)
    if (e.Op == 18) named = true;
  EXPECT_TRUE(named) << "the font dict names no Private DICT";
  for (const TCFFDictEntry& e : d.Private) entries.push_back({e.Op, e.Values});
  return entries;
}

}  // namespace

// A subset's Private DICT is written again from the values read: entries
// in one fixed order whatever the source's, values that say no more than
// their defaults and operators not known here left out, delta arrays by
// the integer parts of their values, no local subroutines.
TEST(CFFSubset, PrivateDictWrittenInItsFixedOrderWithoutDefaults) {
  std::vector<std::uint8_t> p;
  p.insert(p.end(), {139 + 80, 11});                             // StdVW 80
  p.insert(p.end(), {139, 21});                                  // nominalWidthX 0: default
  Short(p, -15);
  p.insert(p.end(), {30, 0x15, 0xA5, 0xFF});                     // 15.5: counts 15
  Short(p, 500);
  Short(p, 20);
  p.push_back(6);                                                // BlueValues
  p.insert(p.end(), {30, 0x0A, 0x05, 0xFF, 12, 9});              // BlueScale 0.05
  p.insert(p.end(), {139 + 7, 12, 10});                          // BlueShift 7: default
  p.insert(p.end(), {139, 12, 11});                              // BlueFuzz 0
  p.insert(p.end(), {139 - 10, 139 + 5, 9});                     // FamilyOtherBlues without FamilyBlues
  Short(p, -250);
  p.insert(p.end(), {139 + 10, 7});                              // OtherBlues
  p.insert(p.end(), {139 + 50, 139 + 10, 12, 12});               // StemSnapH
  p.insert(p.end(), {139 + 1, 12, 14});                          // ForceBold
  p.insert(p.end(), {30, 0x0A, 0x06, 0xFF, 12, 18});             // ExpansionFactor 0.06: default
  p.insert(p.end(), {139 + 3, 12, 40});                          // an operator not known here
  Short(p, 500);
  p.push_back(20);                                               // defaultWidthX 500
  Short(p, static_cast<std::int16_t>(p.size() + 4));
  p.push_back(19);                                               // Subrs right after the DICT
  const std::vector<PrivateEntry> expected = {
      {6, {-15, 15, 500, 20}}, {7, {-250, 10}}, {256 + 9, {0.05}}, {256 + 11, {0}}, {11, {80}},
      {256 + 12, {50, 10}},    {256 + 14, {1}}, {20, {500}}};
  for (bool cid : {false, true}) {
    TinyCFF f;
    f.sids = {34};
    if (cid) {
      f.cid = true;
      f.sids = {1};
      f.fdSelect = {0, 0};
    }
    f.privateDict = p;
    f.afterPrivate = {0, 0};  // an empty Subrs INDEX
    std::uint32_t size = 0, offset = 0;
    const std::vector<PrivateEntry> written = WrittenPrivate(f, cid, size, offset);
    ASSERT_EQ(written.size(), expected.size()) << cid;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(written[i].op, expected[i].op) << cid << " entry " << i;
      ASSERT_EQ(written[i].values.size(), expected[i].values.size()) << cid << " entry " << i;
      for (std::size_t k = 0; k < expected[i].values.size(); ++k)
        EXPECT_NEAR(written[i].values[k], expected[i].values[k], 1e-9) << cid << " entry " << i;
    }
    EXPECT_NE(size, 0u);
    EXPECT_NE(offset, 0u);
  }
}

// A Private DICT holding nothing but defaults, local subroutines and
// operators not known here is written empty: the Top DICT of a name-keyed
// subset gives it size 0, a font dict of a CID-keyed one size and offset 0.
TEST(CFFSubset, PrivateDictOfDefaultsOnlyIsWrittenEmpty) {
  std::vector<std::uint8_t> p = {139 + 7, 12, 10,   // BlueShift 7
                                 139 + 1, 12, 11,   // BlueFuzz 1
                                 139, 20,           // defaultWidthX 0
                                 139 + 3, 12, 40};  // not known here
  Short(p, static_cast<std::int16_t>(p.size() + 4));
  p.push_back(19);
  for (bool cid : {false, true}) {
    TinyCFF f;
    f.sids = {34};
    if (cid) {
      f.cid = true;
      f.sids = {1};
      f.fdSelect = {0, 0};
    }
    f.privateDict = p;
    f.afterPrivate = {0, 0};
    std::uint32_t size = 1, offset = 1;
    EXPECT_TRUE(WrittenPrivate(f, cid, size, offset).empty()) << cid;
    EXPECT_EQ(size, 0u) << cid;
    if (cid) {
      EXPECT_EQ(offset, 0u);
    }
  }
}

// BlueScale and ExpansionFactor are read like every other real: digits
// past the seventh after the point say nothing, so a value that differs
// from the default only there is the default and is not written, and any
// other value is written as its first seven fraction digits give it.
TEST(CFFSubset, PrivateRealsAreReadToSevenFractionDigits) {
  struct Case {
    std::string text;
    std::uint8_t op;
    std::vector<PrivateEntry> written;
  };
  const Case cases[] = {
      {"0.03962500999", 9, {}},
      {"0.06000000999", 18, {}},
      {"0.0833333333", 9, {{256 + 9, {0.083333298}}}},
      {"0.1000000999", 18, {{256 + 18, {0.1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::uint8_t> p = RealOperand(c.text);
    p.insert(p.end(), {12, c.op});
    p.insert(p.end(), {139 + 1, 12, 11});  // BlueFuzz 1: default
    TinyCFF f;
    f.sids = {34};
    f.privateDict = p;
    std::uint32_t size = 1, offset = 1;
    const std::vector<PrivateEntry> written = WrittenPrivate(f, false, size, offset);
    ASSERT_EQ(written.size(), c.written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
      EXPECT_EQ(written[i].op, c.written[i].op);
      ASSERT_EQ(written[i].values.size(), 1u);
      EXPECT_NEAR(written[i].values[0], c.written[i].values[0], 1e-9);
    }
    EXPECT_EQ(size == 0, c.written.empty());
  }
}

}  // namespace cff_test

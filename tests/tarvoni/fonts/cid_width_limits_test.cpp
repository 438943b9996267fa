// The /W array of a composite font in PDF/A-1 output: PDF/A-1 files hold
// no array of more than 8191 elements, so a subset of many glyphs of
// varied widths gets its widths in several groups, read back with pikepdf
// and compared glyph by glyph with the embedded program (fontTools).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "run_tool.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdfa_clauses.h"
#include "test_requirements.h"

namespace cid_width_limits_test {

namespace {

using engineobj_test::FileExists;
using engineobj_test::TmpPath;

constexpr std::int32_t ctPDFA_1b = 0, coDefault = 0x10FFFF, cpUnicode = 39;
constexpr std::uint16_t kFirstChar = 0x4E00;  // the fonts' first character
const char* const kSRGB = "/usr/share/color/icc/sRGB.icc";

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

} // namespace

// Two subsets of the glyphs of hand-made fonts: 12,000 glyphs of which no
// two neighbours share a width (one group of widths would hold all of
// them), and 6,000 whose neighbours share widths in pairs (3,000 ranges of
// three elements each).
TEST(CIDWidthLimits, PdfA1SubsetsOfManyVariedWidthsKeepArraysWithinTheLimit) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  ASSERT_INSTALLED(std::system("/usr/bin/python3 -c 'import fontTools, pikepdf' >/dev/null 2>&1") == 0,
                   "python3-fonttools, python3-pikepdf");
  const struct {
    const char* Family;
    std::uint32_t Glyphs;
    const char* Widths;
  } kFonts[] = {{"Varied", 12000, "varied"}, {"Paired", 6000, "pairs"}};
  const std::string path = TmpPath("wide_widths_pdfa1.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.Append(), 0);
  double y = 820;
  for (const auto& f : kFonts) {
    const std::string font = TmpPath(std::string(f.Family) + ".ttf");
    int status = 0;
    const std::string made = test_tools::RunTool("/usr/bin/python3 '" TARVONI_TESTS_DIR
                                                 "/tarvoni/fonts/make_wide_truetype_font.py' '" +
                                                     font + "' " + std::to_string(f.Glyphs) + " " + f.Family +
                                                     " " + f.Widths,
                                                 &status);
    ASSERT_EQ(status, 0) << made;
    ASSERT_GE(pdf.LoadFontExA(font.c_str(), 0, 0, 2, true, cpUnicode), 0) << pdf.GetErrorMessage();
    std::vector<std::uint16_t> text;
    for (std::uint32_t i = 0; i < f.Glyphs; ++i) {
      text.push_back(static_cast<std::uint16_t>(kFirstChar + i));
      if (text.size() < 300 && i + 1 < f.Glyphs) continue;
      ASSERT_EQ(pdf.WriteTextW(10, y -= 3, text.data(), static_cast<std::uint32_t>(text.size())), 0);
      text.clear();
    }
  }
  ASSERT_EQ(pdf.EndPage(), 0);
  const std::int32_t rc = pdf.CheckConformance(ctPDFA_1b, coDefault, nullptr, nullptr, nullptr);
  ASSERT_GE(rc, 0) << pdf.GetErrorMessage();
  if (rc > 0) {
    ASSERT_GE(pdf.AddOutputIntentA(kSRGB), 0);
  }
  ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
  int status = 0;
  const std::string widths = test_tools::RunTool(
      "/usr/bin/python3 '" TARVONI_TESTS_DIR "/tarvoni/fonts/cid_widths_check.py' '" + path + "'", &status);
  ASSERT_EQ(status, 0) << widths;
  for (const auto& f : kFonts) {
    const std::size_t at = widths.find(std::string("+") + f.Family + " ");
    ASSERT_NE(at, std::string::npos) << widths;
    const std::string row = widths.substr(at, widths.find('\n', at) - at);
    EXPECT_LE(std::stoul(row.substr(row.find(" top=") + 5)), 8191u) << row;
    EXPECT_LE(std::stoul(row.substr(row.find(" inner=") + 7)), 8191u) << row;
    const std::string counts = " glyphs=" + std::to_string(f.Glyphs) + " wrong=0";
    EXPECT_EQ(row.substr(row.size() - std::min(row.size(), counts.size())), counts) << row;
  }
  EXPECT_EQ(Joined(pdfa_clauses::Violations(path, 1)), "");
}

} // namespace cid_width_limits_test

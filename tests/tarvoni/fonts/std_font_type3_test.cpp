// Standard fonts converted to Type 3 fonts (the conformance repair's
// fallback for a standard font without an installed program): the written fonts are Type 3 fonts with one glyph
// procedure per glyph, qpdf reads the file cleanly, poppler extracts the
// same text and draws the page like the standard font it replaces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "rendered_page.h"
#include "run_tool.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/fonts/pdf_std_font.h"
#include "test_requirements.h"
#include "font_files.h"

namespace std_font_type3_test {

namespace {

constexpr std::int32_t ctPDFA_2b = 2, coDefault = 0x10FFFF, kCp1252 = 2;
const char* const kHelveticaSubstitute = test_fonts::FontFile("Nimbus Sans:style=Regular", ".t1");

struct Line {
  const char* Family;
  std::int32_t Style;  // 1 italic, 2 bold
  const char* Text;
};

const Line kLines[] = {
    {"Helvetica", 0, "Hamburgefonstiv 0123 \xE4\xF6\xFC\xDF \x80"},
    {"Times", 2, "Quick brown fox, jumps (over) 42!"},
    {"Courier", 1, "monospaced & slanted {x}"},
    {"Helvetica", 3, "AVAWAY fi fl"},
    {"Symbol", 0, "abgdp SWF"},
    {"ZapfDingbats", 0, "1234 nopq"},
};

// One page with a line in each font; converted: each standard font becomes
// a Type 3 font.
std::string Write(const std::string& name, bool converted) {
  const std::string path = engineobj_test::TmpPath(name);
  Tarvoni::CPDF pdf;
  EXPECT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  EXPECT_EQ(pdf.Append(), 0);
  double y = 780;
  for (const Line& line : kLines) {
    EXPECT_GE(pdf.SetFontA(line.Family, line.Style, 22, false, kCp1252), 0) << line.Family;
    EXPECT_EQ(pdf.WriteTextA(40, y, line.Text), 0) << line.Family;
    if (converted) {
      auto* font = dynamic_cast<Tarvoni::CPDFStdFont*>(pdf.ActiveFont());
      EXPECT_NE(font, nullptr) << line.Family;
      if (font) {
        EXPECT_EQ(font->ConvertToType3(), 0) << line.Family;
      }
    }
    y -= 40;
  }
  EXPECT_EQ(pdf.EndPage(), 0);
  EXPECT_EQ(pdf.CloseFile(), 0);
  return path;
}

std::vector<std::string> FontTypes(const std::string& path) {
  std::istringstream in(test_tools::RunTool("(pdffonts '" + path + "' 2>/dev/null)"));
  std::vector<std::string> types;
  std::string line;
  for (int n = 0; std::getline(in, line); ++n) {
    if (n < 2) continue;
    std::istringstream words(line);
    std::string name, type, more;
    words >> name >> type >> more;
    types.push_back(type == "Type" ? type + " " + more : type);
  }
  return types;
}

// Peak signal-to-noise ratio of two pictures of one size (dB).
double Psnr(const rendered_page::Raster& a, const rendered_page::Raster& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.data.size(); ++i) {
    const double d = static_cast<unsigned char>(a.data[i]) - static_cast<double>(static_cast<unsigned char>(b.data[i]));
    sum += d * d;
  }
  const double mse = sum / static_cast<double>(a.data.size());
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The picture averaged over blocks of n x n pixels (one value per block
// and channel).
rendered_page::Raster BlockMeans(const rendered_page::Raster& r, int n) {
  rendered_page::Raster out;
  out.width = r.width / n;
  out.height = r.height / n;
  out.data.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 3, '\0');
  for (int by = 0; by < out.height; ++by)
    for (int bx = 0; bx < out.width; ++bx)
      for (int ch = 0; ch < 3; ++ch) {
        int sum = 0;
        for (int y = 0; y < n; ++y)
          for (int x = 0; x < n; ++x)
            sum += static_cast<unsigned char>(
                r.data[((static_cast<std::size_t>(by * n + y) * static_cast<std::size_t>(r.width)) + bx * n + x) * 3 + ch]);
        out.data[(static_cast<std::size_t>(by) * static_cast<std::size_t>(out.width) + bx) * 3 + ch] =
            static_cast<char>(sum / (n * n));
      }
  return out;
}

} // namespace

TEST(StdFontType3, WrittenAsType3FontsThatReadAndDrawLikeTheOriginal) {
  ASSERT_INSTALLED(engineobj_test::FileExists(kHelveticaSubstitute), "fonts-urw-base35");
  const std::string plain = Write("std_type3_plain.pdf", false);
  const std::string converted = Write("std_type3_converted.pdf", true);
  std::string report;
  EXPECT_TRUE(engineobj_test::QpdfCheck(converted, &report)) << report;

  const std::vector<std::string> before = FontTypes(plain), after = FontTypes(converted);
  ASSERT_EQ(before.size(), std::size(kLines));
  ASSERT_EQ(after.size(), before.size());
  for (const std::string& type : before) EXPECT_EQ(type, "Type 1");
  for (const std::string& type : after) EXPECT_EQ(type, "Type 3");

  // Glyph names carry the text of the text fonts.
  const auto text = [](const std::string& path) {
    return test_tools::RunTool("(pdftotext -raw -enc UTF-8 '" + path + "' - 2>/dev/null | head -4)");
  };
  EXPECT_EQ(text(converted), text(plain));
  EXPECT_NE(text(converted).find("Hamburgefonstiv"), std::string::npos);

  // Drawn at 100 dpi, the Type 3 glyphs are the outlines poppler fills for
  // the standard fonts (the same URW programs), filled as paths instead of
  // hinted glyphs: edges differ by a pixel here and there. Averaged over
  // 4 x 4 pixel blocks the pages agree within 30 dB PSNR.
  const std::vector<rendered_page::Raster> was = rendered_page::RenderPages(plain, 1, 100);
  const std::vector<rendered_page::Raster> now = rendered_page::RenderPages(converted, 1, 100);
  ASSERT_FALSE(was[0].data.empty());
  ASSERT_EQ(was[0].data.size(), now[0].data.size());
  EXPECT_GE(Psnr(BlockMeans(was[0], 4), BlockMeans(now[0], 4)), 30.0);
  // Ink lands where it was: no glyph is missing or misplaced.
  EXPECT_GE(Psnr(was[0], now[0]), 25.0);
}

// The glyph procedures advance by the standard font's widths (installed
// glyphs wider than those are narrowed to them): the word poppler finds
// is as wide as the engine measures the text in the standard font.
TEST(StdFontType3, GlyphsAdvanceByTheStandardWidths) {
  ASSERT_INSTALLED(engineobj_test::FileExists(kHelveticaSubstitute), "fonts-urw-base35");
  const std::string path = engineobj_test::TmpPath("std_type3_widths.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_GE(pdf.SetFontA("Times", 0, 20, false, kCp1252), 0);
  const char* word = "Hamburgefonstiv";
  const double width = pdf.GetTextWidthA(word);
  ASSERT_EQ(pdf.WriteTextA(50, 700, word), 0);
  auto* font = dynamic_cast<Tarvoni::CPDFStdFont*>(pdf.ActiveFont());
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(font->ConvertToType3(), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  const std::string boxes = test_tools::RunTool("(pdftotext -bbox '" + path + "' - 2>/dev/null)");
  const std::size_t at = boxes.find("<word xMin=\"");
  ASSERT_NE(at, std::string::npos) << boxes;
  double xMin = 0, yMin = 0, xMax = 0;
  ASSERT_EQ(std::sscanf(boxes.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\"", &xMin, &yMin, &xMax), 3);
  EXPECT_NEAR(xMax - xMin, width, 0.01) << boxes;
}

// A glyph procedure is the width, the contours (each begun by its move, no
// closing operator: the fill closes them) and the fill.
TEST(StdFontType3, GlyphProceduresLeaveClosingToTheFill) {
  ASSERT_INSTALLED(engineobj_test::FileExists(kHelveticaSubstitute), "fonts-urw-base35");
  const std::string path = engineobj_test::TmpPath("std_type3_procedure.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_GE(pdf.SetFontA("Helvetica", 0, 20, false, kCp1252), 0);
  ASSERT_EQ(pdf.WriteTextA(50, 700, "IO"), 0);
  auto* font = dynamic_cast<Tarvoni::CPDFStdFont*>(pdf.ActiveFont());
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(font->ConvertToType3(), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string report;
  EXPECT_TRUE(engineobj_test::QpdfCheck(path, &report)) << report;
  const std::string procs = test_tools::RunTool(
      "(/usr/bin/python3 -c \"import sys, pikepdf\n"
      "p = pikepdf.open(sys.argv[1])\n"
      "fonts = p.pages[0].Resources.Font\n"
      "f = fonts[list(fonts.keys())[0]]\n"
      "for n in ('/I', '/O'): print(n + '|' + f.CharProcs[n].read_bytes().decode() + '|')\" '" +
      path + "' 2>&1)");
  for (const char* glyph : {"/I|", "/O|"}) {
    const std::size_t at = procs.find(glyph);
    ASSERT_NE(at, std::string::npos) << procs;
    const std::string proc = procs.substr(at + 3, procs.find('|', at + 3) - at - 3);
    EXPECT_EQ(proc.find(" 0 d0\n"), proc.find_first_of(' ')) << proc;
    EXPECT_NE(proc.find(" m\n"), std::string::npos) << proc;
    EXPECT_EQ(proc.find("h\n"), std::string::npos) << proc;
    EXPECT_EQ(proc.substr(proc.size() - 2), "f\n") << proc;
  }
}

// Converting twice changes nothing, and the conformance repair embeds a
// standard font's installed program, so the font-not-found callback never
// hears of one.
TEST(StdFontType3, ConversionIsDoneOnceAndNeedsNoCallback) {
  ASSERT_INSTALLED(engineobj_test::FileExists(kHelveticaSubstitute), "fonts-urw-base35");
  const std::string path = engineobj_test::TmpPath("std_type3_twice.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_GE(pdf.SetFontA("Times", 0, 12, false, kCp1252), 0);
  ASSERT_EQ(pdf.WriteTextA(50, 700, "twice"), 0);
  auto* font = dynamic_cast<Tarvoni::CPDFStdFont*>(pdf.ActiveFont());
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->ConvertToType3(), 0);
  EXPECT_EQ(font->ConvertToType3(), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  int calls = 0;
  const auto callback = [](const void* data, const void*, const char*, std::int32_t, std::int32_t,
                           bool) -> std::int32_t {
    ++*static_cast<int*>(const_cast<void*>(data));
    return 0;
  };
  EXPECT_GE(pdf.CheckConformance(ctPDFA_2b, coDefault, &calls, callback, nullptr), 0);
  EXPECT_GE(pdf.CheckConformance(ctPDFA_2b, coDefault, &calls, callback, nullptr), 0);
  EXPECT_EQ(calls, 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string report;
  EXPECT_TRUE(engineobj_test::QpdfCheck(path, &report)) << report;
  const std::vector<std::string> types = FontTypes(path);
  ASSERT_EQ(types.size(), 1u);
  EXPECT_EQ(types[0], "Type 1");
}

} // namespace std_font_type3_test

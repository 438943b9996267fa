// Text records of metafiles drawn with libEMF: the runs come back from
// pdftotext, in several fonts, and stand where their alignment puts them.
#include <gtest/gtest.h>

#include <sstream>

#include "emf_test_util.h"

namespace metafile_text_test {

using namespace emftest;

namespace {

constexpr int kW = 400, kH = 300;

HFONT Font(const char* face, int height, int weight = FW_NORMAL, bool italic = false) {
  return CreateFontA(-height, 0, 0, 0, weight, italic, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
}

struct Word {
  std::string text;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// The words of the page with their boxes (pdftotext -bbox, y from the top).
std::vector<Word> Words(const std::string& pdf) {
  const std::string html = test_tools::RunTool("pdftotext -q -bbox '" + pdf + "' -");
  std::vector<Word> words;
  std::size_t at = 0;
  while ((at = html.find("<word ", at)) != std::string::npos) {
    Word w;
    const std::size_t end = html.find("</word>", at);
    const std::string tag = html.substr(at, end - at);
    auto number = [&](const char* key) {
      const std::size_t k = tag.find(key);
      return k == std::string::npos ? 0.0 : std::atof(tag.c_str() + k + std::strlen(key) + 2);
    };
    w.xMin = number("xMin");
    w.yMin = number("yMin");
    w.xMax = number("xMax");
    w.yMax = number("yMax");
    w.text = tag.substr(tag.find('>') + 1);
    words.push_back(w);
    at = end;
  }
  return words;
}

const Word* Find(const std::vector<Word>& words, const std::string& text) {
  for (const Word& w : words)
    if (w.text == text) return &w;
  return nullptr;
}

} // namespace

TEST(MetafileText, RunsInSeveralFontsComeBack) {
  const Bytes emf = Draw("fonts", kW, kH, [](HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, Font("Arial", 20));
    TextOutA(dc, 20, 20, "Sans", 4);
    SelectObject(dc, Font("Times New Roman", 20, FW_BOLD));
    TextOutA(dc, 20, 80, "Serif", 5);
    SelectObject(dc, Font("Courier New", 20, FW_NORMAL, true));
    const WCHAR mono[] = {'M', 'o', 'n', 'o', 0x00E9, 0};
    TextOutW(dc, 20, 140, mono, 5);
  });
  const Converted c = Convert("fonts", emf, kW, kH);
  ASSERT_EQ(c.insert, 1) << c.error;
  ASSERT_TRUE(c.closed);
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
  const std::string text = Text(c.pdf);
  EXPECT_NE(text.find("Sans"), std::string::npos) << text;
  EXPECT_NE(text.find("Serif"), std::string::npos) << text;
  EXPECT_NE(text.find("Mono\xC3\xA9"), std::string::npos) << text;
  const std::string fonts = test_tools::RunTool("pdffonts '" + c.pdf + "'");
  EXPECT_GE(std::count(fonts.begin(), fonts.end(), '\n'), 5) << fonts;  // three fonts below the heading
}

TEST(MetafileText, AlignmentPlacesTheRun) {
  const Bytes emf = Draw("align", kW, kH, [](HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, Font("Arial", 24));
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    TextOutA(dc, 200, 20, "Left", 4);
    SetTextAlign(dc, TA_CENTER | TA_BASELINE);
    TextOutA(dc, 200, 150, "Centre", 6);
    SetTextAlign(dc, TA_RIGHT | TA_BOTTOM);
    TextOutA(dc, 200, 280, "Right", 5);
  });
  const Converted c = Convert("align", emf, kW, kH);
  ASSERT_EQ(c.insert, 1) << c.error;
  const std::vector<Word> words = Words(c.pdf);
  const Word* left = Find(words, "Left");
  const Word* centre = Find(words, "Centre");
  const Word* right = Find(words, "Right");
  ASSERT_TRUE(left && centre && right) << Text(c.pdf);
  EXPECT_NEAR(left->xMin, 200, 3);
  EXPECT_NEAR(left->yMin, 20, 4);  // the top of the line at the reference point
  EXPECT_NEAR((centre->xMin + centre->xMax) / 2, 200, 3);
  EXPECT_LT(centre->yMin, 150);
  EXPECT_GT(centre->yMax, 150);  // the descent below the baseline
  EXPECT_NEAR(right->xMax, 200, 3);
  EXPECT_NEAR(right->yMax, 280, 4);
}

TEST(MetafileText, NoTextFlagDropsTheRuns) {
  const Bytes emf = Draw("notext", kW, kH, [](HDC dc) {
    SelectObject(dc, Font("Arial", 20));
    TextOutA(dc, 20, 20, "Hidden", 6);
  });
  const Converted c = Convert("notext", emf, kW, kH, 2048);
  ASSERT_EQ(c.insert, 1) << c.error;
  EXPECT_EQ(Text(c.pdf).find("Hidden"), std::string::npos);
}

}  // namespace metafile_text_test

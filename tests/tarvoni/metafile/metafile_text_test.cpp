// Text records of metafiles drawn with libEMF: the runs come back from
// pdftotext, in several fonts, and stand where their alignment puts them.
#include <gtest/gtest.h>

#include <functional>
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

// Text inside a path bracket is drawn when the path is painted, in the
// brush colour for a fill, and as a clip by SelectClipPath: a later fill
// shows only inside the glyphs.
TEST(MetafileText, TextInAPathIsPaintedAndClipsWithThePath) {
  // Arial Bold 100 units high as object 1, then the records.
  RecordWriter w(kW, kH);
  SelectLogicalFont(w, "Arial", 100, 700);
  w.Record(18, {1});  // transparent background
  w.Record(39, {2, 0, 0x0000FF, 0}).Record(37, {2}).Record(37, {0x80000008u});  // red brush, null pen
  const auto text = [&w](std::int32_t x) {
    w.Record(84, {0, 0, 0, 0, 1, 0, 0, static_cast<std::uint32_t>(x), 20, 2, 76, 0, 0, 0, 0, 0, 0, 'I' | ('I' << 16)});
  };
  w.Record(59, {});
  text(20);
  w.Record(60, {}).Record(62, {0, 0, 400, 300});  // FillPath
  w.Record(59, {});
  text(220);
  w.Record(60, {}).Record(67, {5});  // SelectClipPath, RGN_COPY
  w.Record(39, {3, 0, 0xFF0000, 0}).Record(37, {3}).Record(43, {0, 0, 400, 300});  // blue everywhere
  const Bytes emf = w.Finish();
  const Converted c = Convert("path-text", emf, kW, kH);
  ASSERT_EQ(c.insert, 1) << c.error;
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
  const rendered_page::Raster page = Render(c.pdf);
  int red = 0, black = 0, blue = 0, blueOutside = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const rendered_page::Rgb p = page.At(x + 0.5, kH - y - 0.5);
      const bool isRed = p.r > 200 && p.g < 60 && p.b < 60, isBlue = p.b > 200 && p.r < 60 && p.g < 60;
      red += isRed && x < 200;
      black += p.r < 60 && p.g < 60 && p.b < 60;
      blue += isBlue && x >= 200;
      blueOutside += isBlue && (x < 200 || y > 150);
    }
  // Two bold capitals 100 units high: some hundreds of pixels each.
  EXPECT_GT(red, 500);
  EXPECT_GT(blue, 500);
  EXPECT_EQ(black, 0);
  EXPECT_EQ(blueOutside, 0);
  // Only glyphs are blue: most of the text's box stays white.
  EXPECT_LT(blue, 100 * 150 / 2);
}

// A clip path of a square and text is the area of both: a later fill shows
// in the whole square and inside the glyphs beside it. Under the alternate
// fill mode glyphs over the square cut holes in it, as GDI fills the path;
// under the winding mode they add to it.
TEST(MetafileText, ClipPathOfShapesAndTextIsTheirUnion) {
  struct Case {
    const char* name;
    std::int32_t textX;  // the text beside the square, or over it
    std::uint32_t fillMode;
  };
  for (const Case& k : {Case{"beside", 220, 1}, Case{"over-alternate", 30, 1}, Case{"over-winding", 30, 2}}) {
    SCOPED_TRACE(k.name);
    RecordWriter w(kW, kH);
    SelectLogicalFont(w, "Arial", 100, 700);
    w.Record(18, {1}).Record(19, {k.fillMode});  // transparent background, fill mode
    w.Record(37, {0x80000008u});                                                   // null pen
    w.Record(59, {}).Record(43, {20, 20, 150, 150});                              // BeginPath, the square
    w.Record(84, {0, 0, 0, 0, 1, 0, 0, static_cast<std::uint32_t>(k.textX), 20, 2, 76, 0, 0, 0, 0, 0, 0,
                  'I' | ('I' << 16)});
    w.Record(60, {}).Record(67, {5});                                              // EndPath, SelectClipPath copy
    w.Record(39, {3, 0, 0xFF0000, 0}).Record(37, {3}).Record(43, {0, 0, 400, 300});  // blue everywhere
    const Converted c = Convert(std::string("clip-union-") + k.name, w.Finish(), kW, kH);
    ASSERT_EQ(c.insert, 1) << c.error;
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
    const rendered_page::Raster page = Render(c.pdf);
    int inSquare = 0, beside = 0, elsewhere = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const rendered_page::Rgb p = page.At(x + 0.5, kH - y - 0.5);
        if (!(p.b > 200 && p.r < 60 && p.g < 60)) continue;
        const bool square = x >= 22 && x < 148 && y >= 22 && y < 148;
        inSquare += square;
        beside += x >= 200 && y < 150;
        elsewhere += !square && !(x >= 200 && y < 150) && (x >= 152 || y >= 152);
      }
    const int squareArea = 126 * 126;
    EXPECT_EQ(elsewhere, 0);
    if (k.textX > 150) {
      EXPECT_EQ(inSquare, squareArea);
      EXPECT_GT(beside, 500);  // two bold capitals 100 units high
      EXPECT_LT(beside, 100 * 150 / 2);
    } else if (k.fillMode == 1) {
      EXPECT_LT(inSquare, squareArea - 500);  // the glyphs are holes
      EXPECT_GT(inSquare, squareArea / 2);
    } else {
      EXPECT_EQ(inSquare, squareArea);
    }
  }
}

}  // namespace metafile_text_test

namespace metafile_text_records_test {

using namespace emftest;

namespace {

constexpr std::uint32_t kSetMapMode = 17, kSetWindowExt = 9, kSetViewportExt = 11, kSetWindowOrg = 10,
                        kSetTextAlign = 22, kExtTextOutW = 84;
constexpr std::uint32_t kEtoPdy = 0x2000;

// Text pdftotext gives, without the embedding marks (U+202A to U+202E)
// it puts around right-to-left runs.
std::string WithoutEmbeddings(std::string text) {
  for (std::size_t at = 0; (at = text.find("\xE2\x80", at)) != std::string::npos && at + 2 < text.size();) {
    const unsigned char third = static_cast<unsigned char>(text[at + 2]);
    if (third >= 0xAA && third <= 0xAE) text.erase(at, 3);
    else at += 3;
  }
  return text;
}

// ExtTextOutW of `text` at (x, y) with an optional spacing array.
void TextRecord(RecordWriter& w, std::int32_t x, std::int32_t y, const std::u16string& text,
                const std::vector<std::int32_t>& dx = {}, std::uint32_t options = 0) {
  const std::uint32_t padded = static_cast<std::uint32_t>((2 * text.size() + 3) & ~std::size_t{3});
  std::vector<std::uint32_t> p = {0, 0, 0, 0, 1, 0, 0, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                                  static_cast<std::uint32_t>(text.size()), 76, options, 0, 0, 0, 0,
                                  dx.empty() ? 0u : 76 + padded};
  const std::vector<std::uint32_t> packed = Packed16(std::vector<std::uint16_t>(text.begin(), text.end()));
  p.insert(p.end(), packed.begin(), packed.end());
  for (std::int32_t d : dx) p.push_back(static_cast<std::uint32_t>(d));
  w.Record(kExtTextOutW, p);
}

// The columns (x) and rows (y, up from the bottom) that hold ink.
struct TInkLines {
  std::vector<int> Columns, Rows;
};
TInkLines InkLinesOf(const rendered_page::Raster& page) {
  TInkLines ink;
  std::vector<bool> cols(page.width, false), rows(page.height, false);
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      if (page.At(x, y).r < 128) cols[x] = rows[y] = true;
  for (int x = 0; x < page.width; ++x)
    if (cols[x]) ink.Columns.push_back(x);
  for (int y = 0; y < page.height; ++y)
    if (rows[y]) ink.Rows.push_back(y);
  return ink;
}

// Starts of the runs of inked columns between y0 and y1 (up from the bottom).
std::vector<int> ColumnRuns(const rendered_page::Raster& page, int y0, int y1) {
  std::vector<int> starts;
  bool previous = false;
  for (int x = 0; x < page.width; ++x) {
    bool inked = false;
    for (int y = y0; y < y1 && !inked; ++y) inked = page.At(x, y).r < 128;
    if (inked && !previous) starts.push_back(x);
    previous = inked;
  }
  return starts;
}

}  // namespace

// The spacing array places each glyph: two I's 120 units apart.
TEST(MetafileTextRecords, SpacingArrayPlacesEachGlyph) {
  RecordWriter w(300, 100);
  SelectLogicalFont(w, "Arial");
  TextRecord(w, 20, 20, u"II", {120, 20});
  const Converted c = Convert("dx", w.Finish(), 300, 100);
  ASSERT_EQ(c.insert, 1) << c.error;
  const std::vector<int> runs = ColumnRuns(Render(c.pdf), 0, 100);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_NEAR(runs[1] - runs[0], 120, 2);
  EXPECT_NE(Text(c.pdf).find("I"), std::string::npos);
}

// ETO_PDY: the second glyph is raised by the vertical advance.
TEST(MetafileTextRecords, VerticalAdvancesRaiseTheNextGlyph) {
  RecordWriter w(300, 200);
  SelectLogicalFont(w, "Arial");
  TextRecord(w, 20, 100, u"II", {100, 50, 20, 0}, kEtoPdy);
  const Converted c = Convert("pdy", w.Finish(), 300, 200);
  ASSERT_EQ(c.insert, 1) << c.error;
  const rendered_page::Raster page = Render(c.pdf);
  const TInkLines left = InkLinesOf(page);
  ASSERT_FALSE(left.Rows.empty());
  // Rows of the first glyph (x < 100) and of the second.
  int firstTop = -1, secondTop = -1;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      if (page.At(x, y).r < 128) (x < 100 ? firstTop : secondTop) = y;
  EXPECT_NEAR(secondTop - firstTop, 50, 2);
}

// A terminating zero counted with the string is not drawn.
TEST(MetafileTextRecords, TerminatingZeroIsNotDrawn) {
  RecordWriter w(300, 100);
  SelectLogicalFont(w, "Arial");
  TextRecord(w, 10, 10, std::u16string(u"AB") + u'\0');
  const Converted c = Convert("nul", w.Finish(), 300, 100);
  ASSERT_EQ(c.insert, 1) << c.error;
  const std::string text = Text(c.pdf);
  EXPECT_NE(text.find("AB"), std::string::npos) << text;
  EXPECT_EQ(text.find('?'), std::string::npos) << text;
}

// Under a mapping whose y axis points up, a "T" still stands upright: its
// bar is at the top of its ink.
TEST(MetafileTextRecords, TextStandsUprightUnderAFlippedMapping) {
  for (const bool flipped : {false, true}) {
    RecordWriter w(200, 200);
    if (flipped) {
      w.Record(kSetMapMode, {8}).Record(kSetWindowOrg, {0, 200}).Record(kSetWindowExt, {200, static_cast<std::uint32_t>(-200)});
      w.Record(kSetViewportExt, {200, 200});
    }
    SelectLogicalFont(w, "Arial");
    w.Record(kSetTextAlign, {24});  // baseline
    TextRecord(w, 60, 100, u"T");
    const Converted c = Convert(flipped ? "upright-flipped" : "upright", w.Finish(), 200, 200);
    ASSERT_EQ(c.insert, 1) << c.error;
    const rendered_page::Raster page = Render(c.pdf);
    const TInkLines ink = InkLinesOf(page);
    ASSERT_FALSE(ink.Rows.empty()) << flipped;
    const int bottom = ink.Rows.front(), top = ink.Rows.back(), height = top - bottom;
    auto inkedIn = [&](int y) {
      int n = 0;
      for (int x = 0; x < page.width; ++x) n += page.At(x, y).r < 128;
      return n;
    };
    // The bar's row holds far more ink than the stem's rows.
    EXPECT_GT(inkedIn(top - height / 10), 2 * inkedIn(bottom + height / 10)) << (flipped ? "flipped" : "plain");
  }
}

// Right-to-left reading (TA_RTLREADING, or ETO_RTLREADING on the record)
// puts the run in display order by the bidi algorithm with a right-to-left
// paragraph: neutrals alone take the paragraph's direction, so "% )" is
// reversed and its parenthesis mirrored; digits stay in their own order.
// Without it the run is drawn as it stands.
TEST(MetafileTextRecords, RightToLeftReadingDrawsTheBidiDisplayOrder) {
  constexpr std::uint32_t kTaRtlReading = 0x100, kEtoRtlReading = 0x80;
  const struct {
    const char* name;
    std::u16string text;
    std::uint32_t align, options;
    const char* drawn;
  } cases[] = {{"neutrals", u"% )", kTaRtlReading, 0, "(%"},
               {"neutrals-option", u"% )", 0, kEtoRtlReading, "(%"},
               {"neutrals-ltr", u"% )", 0, 0, "%)"},
               {"digits", u"1 (23)", kTaRtlReading, 0, "(23)1"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    RecordWriter w(300, 100);
    SelectLogicalFont(w, "Arial");
    w.Record(kSetTextAlign, {k.align});
    TextRecord(w, 20, 20, k.text, {}, k.options);
    const Converted c = Convert(std::string("rtl-") + k.name, w.Finish(), 300, 100);
    ASSERT_EQ(c.insert, 1) << c.error;
    EXPECT_EQ(RawTextWithoutSpaces(c.pdf), k.drawn);
  }
}

// mfApplyBidiAlgo: a run the record holds in logical order is drawn in
// display order, its paragraph direction taken from its first strong
// character; without the flag it is drawn as it stands. pdftotext -bbox
// gives each word's glyphs from left to right and the words' places.
TEST(MetafileTextRecords, ApplyBidiFlagDrawsMixedRunsInDisplayOrder) {
  constexpr std::uint32_t kApplyBidiAlgo = 0x80000;
  // Alef, bet, gimel as the record holds them, and in display order.
  const std::string kStored = "\u05D0\u05D1\u05D2", kDisplayed = "\u05D2\u05D1\u05D0";
  const struct {
    const char* name;
    std::u16string text;
    std::uint32_t flags;
    std::vector<std::string> words;  // from left to right, glyphs from left to right
  } cases[] = {{"ltr-paragraph", u"abc \u05D0\u05D1\u05D2 def", kApplyBidiAlgo, {"abc", kDisplayed, "def"}},
               {"ltr-paragraph-as-it-stands", u"abc \u05D0\u05D1\u05D2 def", 0, {"abc", kStored, "def"}},
               {"rtl-paragraph", u"\u05D0\u05D1\u05D2 def", kApplyBidiAlgo, {"def", kDisplayed}},
               {"rtl-paragraph-as-it-stands", u"\u05D0\u05D1\u05D2 def", 0, {kStored, "def"}}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    RecordWriter w(300, 100);
    SelectLogicalFont(w, "Arial", 20);
    TextRecord(w, 20, 20, k.text);
    const Converted c = Convert(std::string("bidi-flag-") + k.name, w.Finish(), 300, 100, k.flags);
    ASSERT_EQ(c.insert, 1) << c.error;
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
    std::vector<metafile_text_test::Word> words = metafile_text_test::Words(c.pdf);
    std::sort(words.begin(), words.end(), [](const auto& a, const auto& b) { return a.xMin < b.xMin; });
    std::vector<std::string> drawn;
    for (const auto& word : words) drawn.push_back(WithoutEmbeddings(word.text));
    EXPECT_EQ(drawn, k.words);
  }
}

// Arabic drawn in its joined forms reads back as the letters the record
// holds: the presentation forms map to them in the font's /ToUnicode.
TEST(MetafileTextRecords, ShapedArabicReadsBackAsItsLetters) {
  constexpr std::uint32_t kEtoRtlReading = 0x80;
  // "salam" with a lam-alef ligature, and "bayt": initial, medial and
  // final forms.
  const std::u16string text = u"\u0633\u0644\u0627\u0645 \u0628\u064A\u062A";
  const std::string letters = "\u0633\u0644\u0627\u0645 \u0628\u064A\u062A";
  RecordWriter w(300, 100);
  SelectLogicalFont(w, "Arial", 24);
  TextRecord(w, 20, 20, text, {}, kEtoRtlReading);
  const Converted c = Convert("arabic-letters", w.Finish(), 300, 100);
  ASSERT_EQ(c.insert, 1) << c.error;
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
  const std::string read = WithoutEmbeddings(Text(c.pdf));
  EXPECT_EQ(read.substr(0, read.find('\n')), letters);
}

// mfUseTextScaling reaches the record's advances by one character spacing
// ("Tc") instead of an offset between every two glyphs; mfNoTextScaling
// wins over it.
TEST(MetafileTextRecords, UseTextScalingSpacesTheRunEvenly) {
  RecordWriter w(400, 300);
  SelectLogicalFont(w, "Arial", 40);
  w.Record(18, {1});  // transparent background
  TextRecord(w, 20, 100, u"IIII", {70, 70, 70, 20});
  const Bytes emf = w.Finish();
  struct Case {
    const char* name;
    std::uint32_t flags;
    bool evenSpacing;
    int step;  // columns between two glyphs
  };
  for (const Case& k : {Case{"default", 0, false, 70}, Case{"use-scaling", 0x4000, true, 70},
                        Case{"no-scaling-wins", 0x4004, false, 0}}) {
    SCOPED_TRACE(k.name);
    const Converted c = Convert(std::string("text-scaling-") + k.name, emf, 400, 300, k.flags);
    ASSERT_EQ(c.insert, 1) << c.error;
    const std::string content = Content(c.pdf);
    const std::size_t tj = content.find("]TJ");
    ASSERT_NE(tj, std::string::npos) << content;
    const std::size_t array = content.rfind('[', tj);
    // Offsets inside the array: ")<number>(" between glyphs.
    const std::string items = content.substr(array, tj - array);
    const bool offsets = items.find(')') + 1 < items.size();
    const bool tc = content.find(" Tc\n") != std::string::npos;
    EXPECT_EQ(tc, k.evenSpacing) << content;
    EXPECT_EQ(offsets, !k.evenSpacing && k.step != 0) << content;
    const std::vector<int> runs = ColumnRuns(Render(c.pdf), 0, 300);
    if (k.step == 0) continue;
    ASSERT_EQ(runs.size(), 4u) << content;
    for (std::size_t i = 1; i < runs.size(); ++i) EXPECT_NEAR(runs[i] - runs[i - 1], k.step, 2) << i;
  }
}

// ETO_CLIPPED with a rectangle of no width: nothing of the underlined run
// is drawn; with the rectangle widened it shows.
TEST(MetafileTextRecords, ClipRectangleWithoutWidthHidesTheRun) {
  for (const std::uint32_t right : {60u, 300u}) {
    SCOPED_TRACE(right);
    RecordWriter w(400, 300);
    SelectLogicalFont(w, "Arial", 40, 400, true);
    w.Record(18, {1});  // transparent background
    w.Record(84, {0, 0, 0, 0, 1, 0, 0, 20, 20, 4, 76, 4, 60, 20, right, 80, 0, 'Z' | ('e' << 16), 'r' | ('o' << 16)});
    const Converted c = Convert("zero-clip", w.Finish(), 400, 300);
    ASSERT_EQ(c.insert, 1) << c.error;
    const bool shown = right > 60;
    EXPECT_EQ(Text(c.pdf).find("Zero") != std::string::npos, shown) << Text(c.pdf);
    EXPECT_EQ(InkLinesOf(Render(c.pdf)).Rows.empty(), !shown);
  }
}

}  // namespace metafile_text_records_test

namespace metafile_text_test {

// Runs that go on along one baseline (each where the one before ended, as
// text drawn at the current position is) are one text object: the words
// come back in order with single spaces, a word drawn letter by letter as
// one word.
TEST(MetafileText, RunsOnOneBaselineAreOneTextObject) {
  const Bytes emf = Draw("joined", kW, kH, [](HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, Font("Arial", 24));
    SetTextAlign(dc, TA_UPDATECP);
    MoveToEx(dc, 20, 40, nullptr);
    for (const char* run : {"one ", "two ", "three ", "W", "o", "r", "d"}) TextOutA(dc, 0, 0, run, std::strlen(run));
  });
  const Converted c = Convert("joined", emf, kW, kH);
  ASSERT_EQ(c.insert, 1) << c.error;
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
  std::string text = Text(c.pdf);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\f')) text.pop_back();
  EXPECT_EQ(text, "one two three Word");
  const std::string content = Content(c.pdf);
  std::size_t objects = 0;
  for (std::size_t at = 0; (at = content.find("\nBT\n", at)) != std::string::npos; ++at) ++objects;
  EXPECT_EQ(objects, 1u) << content;
}

// Runs on other baselines, in other fonts too, go on in the text object of
// the run before with a text matrix of their own; a run with an opaque
// background has its cell filled first, which ends the text object.
TEST(MetafileText, RunsOnOtherBaselinesStayInOneTextObject) {
  struct Case {
    const char* name;
    int bkMode;
    bool fixedPitch;  // the second run in a fixed-pitch face
    std::size_t objects, matrices, fonts;
  };
  for (const Case& k : {Case{"transparent", TRANSPARENT, false, 1, 3, 1},
                        Case{"other-font", TRANSPARENT, true, 1, 3, 3},
                        Case{"opaque", OPAQUE, false, 3, 3, 3}}) {
    SCOPED_TRACE(k.name);
    const Bytes emf = Draw(std::string("baselines-") + k.name, kW, kH, [&](HDC dc) {
      SetBkMode(dc, k.bkMode);
      HFONT arial = Font("Arial", 24);
      HFONT other = k.fixedPitch ? CreateFontA(-24, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                                               FIXED_PITCH | FF_MODERN, "Courier New")
                                 : arial;
      SelectObject(dc, arial);
      TextOutA(dc, 20, 40, "one", 3);
      SelectObject(dc, other);
      TextOutA(dc, 20, 100, "two", 3);
      SelectObject(dc, arial);
      TextOutA(dc, 20, 160, "three", 5);
    });
    const Converted c = Convert(std::string("baselines-") + k.name, emf, kW, kH);
    ASSERT_EQ(c.insert, 1) << c.error;
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
    const std::vector<Word> words = Words(c.pdf);
    const Word *one = Find(words, "one"), *two = Find(words, "two"), *three = Find(words, "three");
    ASSERT_TRUE(one && two && three) << Text(c.pdf);
    EXPECT_NEAR(one->yMin, 40, 6);
    EXPECT_NEAR(two->yMin, 100, 6);
    EXPECT_NEAR(three->yMin, 160, 6);
    const std::string content = Content(c.pdf);
    const auto count = [&](const std::string& what) {
      std::size_t n = 0;
      for (std::size_t at = 0; (at = content.find(what, at)) != std::string::npos; ++at) ++n;
      return n;
    };
    EXPECT_EQ(count("BT\n"), k.objects) << content;
    EXPECT_EQ(count(" Tm\n"), k.matrices) << content;
    EXPECT_EQ(count(" Tf\n"), k.fonts) << content;
  }
}

}  // namespace metafile_text_test

namespace metafile_text_test {

// mfNoTextClipping draws clipped runs whole; mfNoTextScaling places the
// glyphs at their own advances instead of the record's spacing array.
TEST(MetafileTextRecords, TextClippingAndScalingFlags) {
  RecordWriter w(kW, kH);
  SelectLogicalFont(w, "Arial", 40);
  w.Record(18, {1});  // transparent background
  // "MMMM" clipped to the 40 units from its start; "AB" with B 200 units on.
  w.Record(84, {0, 0, 0, 0, 1, 0, 0, 20, 20, 4, 76, 4, 20, 20, 60, 80, 0, 'M' | ('M' << 16), 'M' | ('M' << 16)});
  w.Record(84, {0, 0, 0, 0, 1, 0, 0, 20, 150, 2, 76, 0, 0, 0, 0, 0, 80, 'A' | ('B' << 16), 200, 30});
  const Bytes emf = w.Finish();
  struct Case {
    const char* name;
    std::uint32_t flags;
    bool clipped, spaced;
  };
  for (const Case& k : {Case{"default", 0, true, true}, Case{"no-clipping", 0x400000, false, true},
                        Case{"no-scaling", 4, true, false}}) {
    SCOPED_TRACE(k.name);
    const Converted c = Convert(std::string("text-flags-") + k.name, emf, kW, kH, k.flags);
    ASSERT_EQ(c.insert, 1) << c.error;
    const rendered_page::Raster page = Render(c.pdf);
    int beyond = 0;
    for (int y = 25; y < 60; ++y)
      for (int x = 70; x < 200; ++x) beyond += !rendered_page::Near(page.At(x + 0.5, kH - y - 0.5), kWhite, 60);
    EXPECT_EQ(beyond > 50, !k.clipped) << beyond;
    const std::vector<Word> words = Words(c.pdf);
    const Word* together = Find(words, "AB");
    EXPECT_EQ(together == nullptr, k.spaced) << Text(c.pdf);
    if (together) {
      EXPECT_LT(together->xMax, 100);
    }
  }
}

}  // namespace metafile_text_test

namespace metafile_text_test {

// ETO_OPAQUE fills the record's rectangle with the background colour, or
// the bounds of its output when the record gives no rectangle
// (0, 0, -1, -1), nothing when neither is given; without text
// (mfNoText) the rectangle is still filled.
TEST(MetafileTextRecords, OpaqueRectangleOfATextRecord) {
  constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);
  const struct {
    const char* name;
    std::vector<std::uint32_t> bounds, rect;
    std::uint32_t flags;
    bool filled;
  } cases[] = {
      {"own-rectangle", {0, 0, kNone, kNone}, {100, 100, 200, 150}, 0, true},
      {"bounds", {100, 100, 200, 150}, {0, 0, kNone, kNone}, 0, true},
      {"neither", {0, 0, kNone, kNone}, {0, 0, kNone, kNone}, 0, false},
      {"no-text", {0, 0, kNone, kNone}, {100, 100, 200, 150}, 2048, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    RecordWriter w(kW, kH);
    SelectLogicalFont(w, "Arial", 20);
    w.Record(18, {1}).Record(25, {0x00FF00});  // transparent mode, green background colour
    std::vector<std::uint32_t> p = k.bounds;
    p.insert(p.end(), {1, 0, 0, 110, 110, 2, 76, 2});
    p.insert(p.end(), k.rect.begin(), k.rect.end());
    p.insert(p.end(), {0, 'A' | ('B' << 16)});
    w.Record(84, p);
    const Converted c = Convert(std::string("opaque-rect-") + k.name, w.Finish(), kW, kH, k.flags);
    ASSERT_EQ(c.insert, 1) << c.error;
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
    const rendered_page::Raster page = Render(c.pdf);
    const rendered_page::Rgb inside = page.At(190, kH - 140), outside = page.At(250, kH - 125);
    EXPECT_TRUE(rendered_page::Near(inside, k.filled ? kGreen : kWhite, 8)) << rendered_page::Str(inside);
    EXPECT_TRUE(rendered_page::Near(outside, kWhite, 8)) << rendered_page::Str(outside);
    EXPECT_EQ(RawTextWithoutSpaces(c.pdf), k.flags ? "" : "AB");
  }
}

}  // namespace metafile_text_test

namespace metafile_text_test {

// ANSI byte 0x7F is a bullet, as the unassigned bytes of Windows-1252 are;
// a logical font without a face name resizes the selected font and keeps
// it with its weight, rather than choosing another face.
TEST(MetafileTextRecords, AnsiBulletAndFontsWithoutFaceName) {
  const std::string serif = test_fonts::FontFile("Liberation Serif:style=Regular");
  const std::string folder = serif.substr(0, serif.rfind('/'));
  struct TCase {
    const char* name;
    std::function<void(RecordWriter&)> draw;
    std::string text;           // pdftotext finds it
    const char* font;           // used by the page
    const char* notFont;        // not used by the page
    double minHeight;           // of the word's box
  };
  const std::vector<TCase> cases = {
      {"ansi-7f",
       [](RecordWriter& w) {
         SelectLogicalFont(w, "Liberation Sans", 20);
         w.Record(83, {0, 0, static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1), 1, 0, 0, 100, 100, 3,
                       76, 0, 0, 0, static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1), 0,
                       'A' | (0x7Fu << 8) | ('B' << 16)});
       },
       "A\xE2\x80\xA2" "B", "LiberationSans", nullptr, 0},
      {"empty-face",
       [](RecordWriter& w) {
         SelectLogicalFont(w, "Liberation Serif", 12, 700);
         SelectLogicalFont(w, "", 30);
         w.Record(84, {0, 0, static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1), 1, 0, 0, 100, 100, 2,
                       76, 0, 0, 0, static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1), 0,
                       'M' | ('M' << 16)});
       },
       "MM", "LiberationSerif,Bold", "Helvetica", 20},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.name);
    RecordWriter w(kW, kH);
    t.draw(w);
    const Converted c = Convert(std::string("text-") + t.name, w.Finish(), kW, kH, 0, 0, -1, folder.c_str());
    ASSERT_EQ(c.insert, 1) << c.error;
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
    EXPECT_NE(RawTextWithoutSpaces(c.pdf).find(t.text), std::string::npos) << RawTextWithoutSpaces(c.pdf);
    // The fonts the page uses.
    const std::string fonts = test_tools::RunTool("pdffonts '" + c.pdf + "'");
    EXPECT_NE(fonts.find(t.font), std::string::npos) << fonts;
    if (t.notFont) {
      EXPECT_EQ(fonts.find(t.notFont), std::string::npos) << fonts;
    }
    const Word* word = Find(Words(c.pdf), t.text);
    ASSERT_NE(word, nullptr);
    EXPECT_GE(word->yMax - word->yMin, t.minHeight);
  }
}

}  // namespace metafile_text_test

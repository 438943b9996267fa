// Formatted text through the engine's operations: tags, lists, page breaks
// with and without the page-break callback, measuring, and malformed
// input. The files written are checked with qpdf and poppler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "test_requirements.h"
#include "font_files.h"

namespace ftext_engine_test {

using namespace engineobj_test;
using Tarvoni::IPDF;

namespace {

constexpr std::int32_t cp1252 = 2;
constexpr std::int32_t taLeft = 0, taCenter = 1, taRight = 2, taJustify = 3;

struct Errors {
  std::vector<std::string> messages;
  static std::int32_t Record(const void* data, std::int32_t, const char* message, std::int32_t) {
    static_cast<Errors*>(const_cast<void*>(data))->messages.push_back(message);
    return 0;
  }
  bool Contains(const std::string& part) const {
    for (const std::string& m : messages)
      if (m.find(part) != std::string::npos) return true;
    return false;
  }
};

struct Breaks {
  std::vector<bool> requested;
  std::vector<double> lastY;
  std::int32_t result = 0;
  IPDF* pdf = nullptr;
  bool newPage = true;
  static std::int32_t OnBreak(const void* data, double, double y, std::int32_t pageBreak) {
    auto* self = static_cast<Breaks*>(const_cast<void*>(data));
    self->requested.push_back(pageBreak != 0);
    self->lastY.push_back(y);
    if (self->newPage) {
      Tarvoni::EndPage(self->pdf);
      Tarvoni::Append(self->pdf);
    }
    return self->result;
  }
};

class FTextEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    pdf = Tarvoni::NewPDF();
    Tarvoni::SetOnErrorProc(pdf, &errors, &Errors::Record);
    path = TmpPath(std::string("ftext_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pdf");
    ASSERT_TRUE(Tarvoni::CreateNewPDFA(pdf, path.c_str()));
    ASSERT_TRUE(Tarvoni::Append(pdf));
    ASSERT_GE(Tarvoni::SetFontA(pdf, "Helvetica", 0, 10, false, cp1252), 0);
  }
  void TearDown() override { Tarvoni::DeletePDF(pdf); }
  void Close() {
    ASSERT_TRUE(Tarvoni::EndPage(pdf));
    ASSERT_TRUE(Tarvoni::CloseFile(pdf));
    std::string out;
    EXPECT_TRUE(QpdfCheck(path, &out)) << out;
  }
  std::string Text(int page = 0) {
    const std::string range = page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
    return RunTool("pdftotext -layout" + range + " '" + path + "' -");
  }
  int Pages() { return std::stoi(InfoField(RunTool("pdfinfo '" + path + "'"), "Pages")); }
  std::string ContentSnapshot() { return RunTool("qpdf --show-npages '" + path + "'"); }

  IPDF* pdf = nullptr;
  Errors errors;
  std::string path;
};

// The column at which `word` starts in the pdftotext line that contains it.
std::size_t Column(const std::string& text, const std::string& word) {
  const std::size_t at = text.find(word);
  if (at == std::string::npos) return std::string::npos;
  const std::size_t lineStart = text.rfind('\n', at);
  return lineStart == std::string::npos ? at : at - lineStart - 1;
}

std::string Paragraph(int words) {
  std::string text;
  for (int i = 0; i < words; ++i) text += "word" + std::to_string(i) + " ";
  return text;
}

} // namespace

TEST_F(FTextEngine, EveryTagKindOverSeveralPages) {
  ASSERT_TRUE(Tarvoni::SetTextRect(pdf, 50, 800, 300, 200));
  const std::string text =
      "\\ce#Centred heading\n\\le#\\ul#underlined\\ul# \\st#struck\\st# \\us#both\\us# plain\n"
      "\\FS[14]Bigger\\FS[10] \\CS[1]spaced\\CS[0] \\TR[3]raised\\TR[0] \\TS[150]wide\\TS[100] "
      "\\FC[255]red\\FC[0] \\LD[14]leading \\TL[4]tab\there \\FT[Courier]courier\\FT[Helvetica] back\n"
      "\\LI[10,1001,5]First numbered item\\EL#\\LI[10,1002,5]Second numbered item\\EL#\n"
      "\\LI[0]Bulleted item with default character\\EL#\n\\BM[Mark]Bookmarked line\n"
      "\\re#Right aligned\n\\ju#" + Paragraph(60) + "\n\\np#After requested page break\n" + Paragraph(200);
  ASSERT_TRUE(Tarvoni::WriteFTextA(pdf, taLeft, text.c_str())) << (errors.messages.empty() ? "" : errors.messages.back());
  Close();
  EXPECT_GE(Pages(), 3);
  const std::string all = Text();
  for (const char* word : {"Centred heading", "underlined", "struck", "Bigger", "courier", "1.", "2.",
                           "First numbered item", "Bulleted item", "Bookmarked line", "Right aligned", "word0",
                           "After requested page break"})
    EXPECT_NE(all.find(word), std::string::npos) << word << "\n" << all;
  EXPECT_EQ(all.find("\\ul#"), std::string::npos);
  EXPECT_EQ(all.find("\\LI["), std::string::npos);
  // Numbered items: the label at the indent, the text behind it; both items on one level.
  EXPECT_LT(Column(all, "1."), Column(all, "First numbered"));
  EXPECT_EQ(Column(all, "1."), Column(all, "2."));
  EXPECT_LT(Column(all, "Bookmarked line"), Column(all, "Right aligned"));
  EXPECT_LT(Column(all, "Bookmarked line"), Column(all, "Centred heading"));
  // The requested break starts a page.
  bool startsPage = false;
  for (int page = 2; page <= Pages(); ++page) {
    const std::string t = Text(page);
    if (t.find("After requested page break") != std::string::npos)
      startsPage = t.find_first_not_of(" \n\f") == t.find("After requested page break");
  }
  EXPECT_TRUE(startsPage);
  // The bookmark tag made a top-level bookmark to the first page.
  const std::string outline = RunTool("mutool show '" + path + "' outline");
  EXPECT_NE(outline.find("\"Mark\"\t#page=1"), std::string::npos) << outline;
}

TEST_F(FTextEngine, WrappingAndAlignmentAsLaidOut) {
  ASSERT_TRUE(Tarvoni::SetTextRect(pdf, 100, 700, 200, 600));
  const std::string text = "\\le#left one\n\\ce#centre two\n\\re#right three\n\\le#" + Paragraph(30);
  ASSERT_TRUE(Tarvoni::WriteFTextA(pdf, taLeft, text.c_str()));
  Close();
  const std::string t = Text();
  EXPECT_LT(Column(t, "left one"), Column(t, "centre two"));
  EXPECT_LT(Column(t, "centre two"), Column(t, "right three"));
  // 30 words do not fit 200 units: several lines, all starting at the left edge.
  std::size_t lines = 0;
  for (std::size_t at = t.find("word"); at != std::string::npos; at = t.find("\n", at)) {
    const std::size_t next = t.find("word", at);
    if (next == std::string::npos) break;
    ++lines;
    at = next;
  }
  EXPECT_GE(lines, 3u);
  EXPECT_EQ(Column(t, "word0"), Column(t, "left one"));
}

TEST_F(FTextEngine, MalformedTagsAreWrittenAsText) {
  ASSERT_TRUE(Tarvoni::SetTextRect(pdf, 50, 800, 500, 700));
  const char* text = "A \\CS[100]x B \\FS[0]y C \\XX#z D \\ul[q] E \\\\ul# F \\FS[12";
  ASSERT_TRUE(Tarvoni::WriteFTextA(pdf, taLeft, text));
  Close();
  const std::string t = Text();
  for (const char* shown : {"\\CS[100]x", "\\FS[0]y", "\\XX#z", "\\ul[q]", "\\ul#", "\\FS[12"})
    EXPECT_NE(t.find(shown), std::string::npos) << shown << "\n" << t;
  EXPECT_EQ(t.find("\\\\ul#"), std::string::npos);
}

TEST_F(FTextEngine, DeepNestingReportsTheLevelErrorAndGoesOn) {
  ASSERT_TRUE(Tarvoni::SetTextRect(pdf, 50, 800, 500, 700));
  std::string text;
  for (int i = 0; i < 40; ++i) text += "\\LI[5,1001]level" + std::to_string(i) + "\n";
  text += "end of list";
  ASSERT_TRUE(Tarvoni::WriteFTextA(pdf, taLeft, text.c_str()));
  EXPECT_TRUE(errors.Contains("Number of nested list levels exceeded"));
  Close();
  EXPECT_NE(Text().find("end of list"), std::string::npos);
}

TEST_F(FTextEngine, HostileTextNeverLoops) {
  ASSERT_TRUE(Tarvoni::SetTextRect(pdf, 50, 800, 3, 700));  // narrower than one character
  std::string text(5000, 'W');
  text += " \\FS[99999]\\LD[0]\\TS[0.0001]x\\TL[255]\t\t\\np#";
  Tarvoni::WriteFTextA(pdf, taJustify, text.c_str());
  Close();
}

TEST_F(FTextEngine, PageBreakCallbackGetsTheRequestFlagAndSetsAlignment) {
  Breaks breaks;
  breaks.pdf = pdf;
  breaks.result = 3;  // centre the rest
  Tarvoni::SetOnPageBreakProc(pdf, &breaks, &Breaks::OnBreak);
  ASSERT_TRUE(Tarvoni::SetTextRect(pdf, 50, 800, 300, 100));
  const std::string text = "first page\\np#\\CS[0]" + Paragraph(300);
  ASSERT_TRUE(Tarvoni::WriteFTextA(pdf, taLeft, text.c_str()));
  ASSERT_GE(breaks.requested.size(), 2u);
  EXPECT_TRUE(breaks.requested[0]);
  EXPECT_FALSE(breaks.requested.back());
  Close();
  EXPECT_EQ(Pages(), static_cast<int>(breaks.requested.size()) + 1);
  // Centred after the first break: lines of different length start at different columns.
  const std::string second = Text(2);
  std::set<std::size_t> starts;
  std::size_t lineStart = 0;
  while (lineStart < second.size()) {
    std::size_t end = second.find('\n', lineStart);
    if (end == std::string::npos) end = second.size();
    const std::string line = second.substr(lineStart, end - lineStart);
    if (line.find("word") != std::string::npos) starts.insert(line.find_first_not_of(' '));
    lineStart = end + 1;
  }
  EXPECT_GT(starts.size(), 1u) << second;
}

TEST_F(FTextEngine, CancelledPageBreakStopsWithTheWarning) {
  Breaks breaks;
  breaks.pdf = pdf;
  breaks.result = -1;
  breaks.newPage = false;
  Tarvoni::SetOnPageBreakProc(pdf, &breaks, &Breaks::OnBreak);
  ASSERT_TRUE(Tarvoni::SetTextRect(pdf, 50, 800, 300, 100));
  EXPECT_FALSE(Tarvoni::WriteFTextA(pdf, taLeft, (Paragraph(200) + "LASTWORD").c_str()));
  EXPECT_TRUE(errors.Contains("Operation canceled!"));
  EXPECT_EQ(breaks.requested.size(), 1u);
  Close();
  EXPECT_EQ(Pages(), 1);
  EXPECT_EQ(Text().find("LASTWORD"), std::string::npos);
}

TEST_F(FTextEngine, WithoutCallbackPagesAreAppendedInTheSameState) {
  ASSERT_TRUE(Tarvoni::SetTextRect(pdf, 50, 800, 300, 100));
  Tarvoni::SetCharacterSpacing(pdf, 1);
  ASSERT_TRUE(Tarvoni::WriteFTextA(pdf, taLeft, (Paragraph(300) + "\\FC[255]LASTWORD").c_str()));
  EXPECT_DOUBLE_EQ(Tarvoni::GetCharacterSpacing(pdf), 1.0);
  Close();
  EXPECT_GE(Pages(), 3);
  EXPECT_NE(Text(Pages()).find("LASTWORD"), std::string::npos);
}

TEST_F(FTextEngine, StopAtBottomDropsTheRest) {
  ASSERT_TRUE(Tarvoni::SetTextRect(pdf, 50, 800, 300, 100));
  ASSERT_TRUE(Tarvoni::WriteFTextA(pdf, taLeft | 0x20000000, (Paragraph(300) + "LASTWORD").c_str()));
  Close();
  EXPECT_EQ(Pages(), 1);
  const std::string t = Text();
  EXPECT_NE(t.find("word0"), std::string::npos);
  EXPECT_EQ(t.find("LASTWORD"), std::string::npos);
}

// A word too long for a line is split; the bottom of the rectangle is
// checked after every piece, as after whole words: with three characters a
// line, a leading of 12 and the bottom 50 below the top, four lines fit.
TEST_F(FTextEngine, SplitWordEndsAtTheBottomLikeWords) {
  struct Case {
    const char* name;
    std::int32_t flags;
    int pages;
    std::size_t onFirstPage;
  };
  const std::string word(24, 'b');
  for (const Case& c : {Case{"page break", taLeft, 2, 12}, Case{"stop at bottom", taLeft | 0x20000000, 1, 12}}) {
    SCOPED_TRACE(c.name);
    IPDF* doc = Tarvoni::NewPDF();
    const std::string file = TmpPath(std::string("ftext_split_") + (c.pages == 1 ? "stop" : "break") + ".pdf");
    ASSERT_TRUE(Tarvoni::CreateNewPDFA(doc, file.c_str()));
    ASSERT_TRUE(Tarvoni::Append(doc));
    ASSERT_GE(Tarvoni::SetFontA(doc, "Helvetica", 0, 10, false, cp1252), 0);
    Tarvoni::SetLeading(doc, 12);
    ASSERT_EQ(static_cast<Tarvoni::CPDF*>(doc)->WriteFTextExA(50, 300, 20, 50, c.flags, word.c_str()), 0);
    ASSERT_TRUE(Tarvoni::EndPage(doc));
    ASSERT_TRUE(Tarvoni::CloseFile(doc));
    Tarvoni::DeletePDF(doc);
    std::string out;
    EXPECT_TRUE(QpdfCheck(file, &out)) << out;
    EXPECT_EQ(std::stoi(InfoField(RunTool("pdfinfo '" + file + "'"), "Pages")), c.pages);
    const std::string first = RunTool("pdftotext -f 1 -l 1 '" + file + "' -");
    EXPECT_EQ(static_cast<std::size_t>(std::count(first.begin(), first.end(), 'b')), c.onFirstPage) << first;
  }
  ASSERT_TRUE(Tarvoni::SetTextRect(pdf, 50, 300, 20, 50));
  Tarvoni::SetLeading(pdf, 12);
  EXPECT_DOUBLE_EQ(Tarvoni::GetFTextHeightA(pdf, taLeft, word.c_str()), 48.0);
  EXPECT_DOUBLE_EQ(Tarvoni::GetFTextHeightA(pdf, taLeft, "bbb bbb bbb bbb bbb bbb bbb bbb"), 48.0);
  Close();
}

TEST_F(FTextEngine, MeasuringMatchesTheLeadingAndWritesNothing) {
  Breaks breaks;
  breaks.pdf = pdf;
  Tarvoni::SetOnPageBreakProc(pdf, &breaks, &Breaks::OnBreak);
  ASSERT_TRUE(Tarvoni::SetTextRect(pdf, 50, 800, 300, 500));
  Tarvoni::SetLeading(pdf, 12);
  EXPECT_DOUBLE_EQ(Tarvoni::GetFTextHeightA(pdf, taLeft, "one line"), 12.0);
  const double tall = Tarvoni::GetFTextHeightExA(pdf, 300, taLeft, Paragraph(600).c_str());
  const double fitted = Tarvoni::GetFTextHeightA(pdf, taLeft, Paragraph(600).c_str());
  EXPECT_GT(tall, 500);
  EXPECT_LE(fitted, 500);
  EXPECT_DOUBLE_EQ(Tarvoni::GetLeading(pdf), 12.0);
  EXPECT_TRUE(breaks.requested.empty());  // measuring never breaks pages
  Close();
  EXPECT_EQ(Text().find("word"), std::string::npos);
  EXPECT_EQ(Pages(), 1);
}

// Measuring a text with a bookmark tag adds no bookmark: a text measured
// and then written has its bookmark once.
TEST_F(FTextEngine, MeasuringAddsNoBookmark) {
  ASSERT_TRUE(Tarvoni::SetTextRect(pdf, 50, 800, 300, 500));
  const char* text = "One \\BM[Mark]line";
  EXPECT_DOUBLE_EQ(Tarvoni::GetFTextHeightA(pdf, taLeft, text), 10.0);
  EXPECT_DOUBLE_EQ(Tarvoni::GetFTextHeightExA(pdf, 300, taLeft, text), 10.0);
  ASSERT_TRUE(Tarvoni::WriteFTextA(pdf, taLeft, text));
  Close();
  EXPECT_EQ(RunTool("/usr/bin/python3 -c \"import pikepdf,sys\n"
                    "with pikepdf.open(sys.argv[1]) as p, p.open_outline() as o:\n"
                    " print([i.title for i in o.root])\" '" + path + "'"),
            "['Mark']\n");
}

// A bookmark points one line height (the largest font size on the line)
// above the baseline, whatever the leading.
TEST_F(FTextEngine, BookmarkPointsAtTheLineHeightAboveTheBaseline) {
  Tarvoni::SetLeading(pdf, 12);
  ASSERT_TRUE(Tarvoni::WriteFTextExA(pdf, 50, 640, 300, 0, taLeft, "x\\BM[Lead12]y"));
  Close();
  EXPECT_EQ(RunTool("/usr/bin/python3 -c \"import pikepdf,sys\n"
                    "with pikepdf.open(sys.argv[1]) as p, p.open_outline() as o:\n"
                    " print([(i.title, float(i.destination[3])) for i in o.root])\" '" + path + "'"),
            "[('Lead12', 638.0)]\n");
}

// A blank right after a page-break tag starts no line: the next page's text
// begins at the left edge.
TEST_F(FTextEngine, BlankAfterAPageBreakTagIsDropped) {
  ASSERT_TRUE(Tarvoni::SetTextRect(pdf, 50, 800, 300, 500));
  ASSERT_TRUE(Tarvoni::WriteFTextA(pdf, taLeft, "First page\\np# Second page"));
  Close();
  const std::string boxes = RunTool("pdftotext -bbox -f 2 -l 2 '" + path + "' -");
  const std::size_t second = boxes.find(">Second<");
  ASSERT_NE(second, std::string::npos) << boxes;
  const std::size_t x = boxes.rfind("xMin=\"", second);
  EXPECT_EQ(boxes.substr(x + 6, boxes.find('"', x + 6) - x - 6), "50.000000") << boxes;
}

// The left edge of every word pdftotext -bbox finds in the file's first
// page, by word.
std::vector<std::pair<std::string, double>> WordLefts(const std::string& path) {
  const std::string boxes = RunTool("pdftotext -bbox -f 1 -l 1 '" + path + "' -");
  std::vector<std::pair<std::string, double>> words;
  for (std::size_t at = boxes.find("<word "); at != std::string::npos; at = boxes.find("<word ", at + 1)) {
    const std::size_t x = boxes.find("xMin=\"", at), open = boxes.find('>', at), close = boxes.find("</word>", at);
    if (x == std::string::npos || open == std::string::npos || close == std::string::npos) break;
    words.emplace_back(boxes.substr(open + 1, close - open - 1), std::stod(boxes.substr(x + 6)));
  }
  return words;
}

double LeftOf(const std::vector<std::pair<std::string, double>>& words, const std::string& word) {
  for (const auto& w : words)
    if (w.first == word) return w.second;
  return -1;
}

// A blank right after a tag that changes the text state or the decoration
// belongs to the tag when a blank (or the line start) comes before it: the
// words around it stand one blank apart, and a line that starts with such
// a tag starts at the left edge. After a tag that follows a word directly
// the blank separates that word from the next.
TEST_F(FTextEngine, BlankAfterAStateTagIsDropped) {
  const char* tags[] = {"\\FC[0]", "\\CS[0]", "\\ul#\\ul#", "\\st#\\st#", "\\us#\\us#", "\\LD[10]",
                        "\\TR[0]", "\\TS[100]", "\\TL[3]",  "\\FS[10]", "\\FT[Helvetica]"};
  double y = 780;
  for (std::size_t i = 0; i < sizeof(tags) / sizeof(tags[0]); ++i, y -= 30) {
    const std::string n = std::to_string(i);
    const std::string text =
        "Left" + n + " " + tags[i] + " Right" + n + "\n" + tags[i] + " Start" + n + " Word" + n + tags[i] + " Next" + n;
    ASSERT_EQ(static_cast<Tarvoni::CPDF*>(pdf)->WriteFTextExA(50, y, 400, 0, taLeft, text.c_str()), 0) << text;
  }
  Close();
  const auto words = WordLefts(path);
  for (std::size_t i = 0; i < sizeof(tags) / sizeof(tags[0]); ++i) {
    const std::string n = std::to_string(i);
    SCOPED_TRACE(tags[i]);
    // "Left" and the number in Helvetica at 10 points, then one blank of
    // 2.78.
    const double leftWidth = 10 * 0.001 * (556 + 556 + 278 + 278) + 5.56 * static_cast<double>(n.size());
    EXPECT_NEAR(LeftOf(words, "Right" + n), 50 + leftWidth + 2.78, 0.02);
    EXPECT_NEAR(LeftOf(words, "Start" + n), 50, 0.02);
    const double wordWidth = 10 * 0.001 * (944 + 556 + 333 + 556) + 5.56 * static_cast<double>(n.size());
    EXPECT_NEAR(LeftOf(words, "Next" + n), LeftOf(words, "Word" + n) + wordWidth + 2.78, 0.02);
  }
}

// In bidirectional mode 1 a line of UTF-16 text runs from the right: its
// right-to-left word comes first, as WriteTextW puts it; mode 0 keeps the
// left-to-right order.
TEST_F(FTextEngine, BidirectionalModeOneLaysLinesOutRightToLeft) {
  const char* font = test_fonts::FontFile("DejaVu Sans:style=Book");
  ASSERT_INSTALLED(FileExists(font), "fonts-dejavu-core");
  ASSERT_GE(static_cast<Tarvoni::CPDF*>(pdf)->LoadFontExA(font, 0, 0, 12, true, 39), 0);
  const std::u16string text = u"abc \u05D0\u05D1\u05D2";
  auto* engine = static_cast<Tarvoni::CPDF*>(pdf);
  const auto* units = reinterpret_cast<const std::uint16_t*>(text.c_str());
  ASSERT_TRUE(Tarvoni::SetBidiMode(pdf, 0));
  ASSERT_EQ(engine->WriteFTextExW(50, 780, 400, 0, taLeft, units), 0);
  ASSERT_TRUE(Tarvoni::SetBidiMode(pdf, 1));
  ASSERT_EQ(engine->WriteFTextExW(50, 740, 400, 0, taLeft, units), 0);
  Close();
  std::vector<double> abc;
  for (const auto& w : WordLefts(path))
    if (w.first == "abc") abc.push_back(w.second);
  ASSERT_EQ(abc.size(), 2u);
  EXPECT_NEAR(abc[0], 50, 0.02);  // mode 0
  EXPECT_GT(abc[1], 70);          // mode 1: behind the Hebrew word
}

TEST_F(FTextEngine, StateIsRestoredOrKeptAsTagsIntend) {
  ASSERT_TRUE(Tarvoni::SetTextRect(pdf, 50, 800, 300, 500));
  Tarvoni::SetLeading(pdf, 11);
  ASSERT_TRUE(Tarvoni::WriteFTextA(pdf, taLeft, "a \\FS[20]b \\LD[30]c \\TR[2]d \\CS[2]e \\TS[80]f"));
  EXPECT_DOUBLE_EQ(Tarvoni::GetLeading(pdf), 11.0);
  EXPECT_DOUBLE_EQ(Tarvoni::GetTextRise(pdf), 0.0);
  EXPECT_DOUBLE_EQ(Tarvoni::GetCharacterSpacing(pdf), 2.0);
  EXPECT_DOUBLE_EQ(Tarvoni::GetTextScaling(pdf), 80.0);
  EXPECT_DOUBLE_EQ(static_cast<Tarvoni::CPDF*>(pdf)->ActiveFont()->GetFontSize(), 10.0);
  Close();
}

TEST_F(FTextEngine, Utf16TextWithRightToLeftLettersComesBackInLogicalOrder) {
  ASSERT_TRUE(Tarvoni::SetTextRect(pdf, 50, 800, 400, 500));
  ASSERT_GE(Tarvoni::SetFontA(pdf, "Helvetica", 0, 10, false, 39), 0);
  const std::u16string text = u"\uFEFFplain \\ul#words\\ul# here";
  ASSERT_TRUE(Tarvoni::WriteFTextW(pdf, taLeft, reinterpret_cast<const std::uint16_t*>(text.c_str())));
  Close();
  EXPECT_NE(Text().find("plain words here"), std::string::npos) << Text();
}

TEST_F(FTextEngine, WithoutFontOrPageTheCallFails) {
  Tarvoni::IPDF* other = Tarvoni::NewPDF();
  Errors none;
  Tarvoni::SetOnErrorProc(other, &none, &Errors::Record);
  // The font is needed even for an empty text.
  EXPECT_FALSE(Tarvoni::WriteFTextA(other, taLeft, ""));
  EXPECT_TRUE(none.Contains("WriteFText: No active font!"));
  EXPECT_FALSE(Tarvoni::WriteFTextA(other, taLeft, "text"));
  Tarvoni::DeletePDF(other);
  Close();
}

TEST_F(FTextEngine, HebrewIsWrittenInDisplayOrderAndReadBackInLogicalOrder) {
  const char* font = test_fonts::FontFile("DejaVu Sans:style=Book");
  ASSERT_INSTALLED(FileExists(font), "fonts-dejavu-core");
  ASSERT_TRUE(Tarvoni::SetTextRect(pdf, 50, 800, 400, 500));
  ASSERT_GE(static_cast<Tarvoni::CPDF*>(pdf)->LoadFontExA(font, 0, 0, 12, true, 39), 0);
  ASSERT_TRUE(Tarvoni::SetBidiMode(pdf, 0));
  const std::u16string text = u"abc \u05E9\u05DC\u05D5\u05DD def";
  ASSERT_TRUE(Tarvoni::WriteFTextW(pdf, taLeft, reinterpret_cast<const std::uint16_t*>(text.c_str())));
  Close();
  const std::string t = Text();
  // UTF-8 of the word in logical order.
  EXPECT_NE(t.find("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"), std::string::npos) << t;
  EXPECT_NE(t.find("abc"), std::string::npos);
}

TEST_F(FTextEngine, HebrewCodePageTextIsWrittenInDisplayOrderToo) {
  // 8-bit text in a font of the Hebrew code page 1255 is put into display
  // order whatever the bidirectional mode, as WriteText puts it.
  const char* font = test_fonts::FontFile("DejaVu Sans:style=Book");
  ASSERT_INSTALLED(FileExists(font), "fonts-dejavu-core");
  ASSERT_TRUE(Tarvoni::SetTextRect(pdf, 50, 800, 400, 500));
  ASSERT_GE(static_cast<Tarvoni::CPDF*>(pdf)->LoadFontExA(font, 0, 0, 12, true, 5), 0);
  ASSERT_TRUE(Tarvoni::SetBidiMode(pdf, 2));
  ASSERT_TRUE(Tarvoni::WriteFTextA(pdf, taLeft, "abc \xF9\xEC\xE5\xED def"));
  Close();
  const std::string t = Text();
  // UTF-8 of the word in logical order.
  EXPECT_NE(t.find("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"), std::string::npos) << t;
  EXPECT_NE(t.find("def"), std::string::npos) << t;
}

TEST_F(FTextEngine, WritingEndsWhereMeasuringSaid) {
  // A heading in another size must not leave its size to the lines after it.
  ASSERT_TRUE(Tarvoni::SetTextRect(pdf, 50, 800, 400, 700));
  const std::string text = "\\ce#\\FS[14]Heading\\FS[10]\n\\ju#\\ul#" + Paragraph(80) + "\\ul#\n\\le#\\LI[5,1001]item\\EL#";
  const double measured = Tarvoni::GetFTextHeightA(pdf, taLeft, text.c_str());
  ASSERT_TRUE(Tarvoni::WriteFTextA(pdf, taLeft, text.c_str()));
  EXPECT_NEAR(800 - Tarvoni::GetLastTextPosY(pdf), measured, 1e-3);
  EXPECT_GT(measured, 60);
  Close();
}

}  // namespace ftext_engine_test

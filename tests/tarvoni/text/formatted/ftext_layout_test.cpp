// Line layout of formatted text against an output that records what it
// is asked to draw, in 10-point Courier (every character 6 units wide).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tarvoni/fonts/pdf_std_font.h"
#include "tarvoni/text/formatted/ftext_layout.h"

namespace ftext_layout_test {

using namespace Tarvoni;

namespace {

// One recorded ShowRun call. Tests pick entries by index, so the order of the calls matters as
// much as the values.
struct Shown {
  std::string text;
  double x, y, width;
};
struct Line {
  double x1, x2, y;
};

// Stands in for a real output: the layout reads and changes `state` and `marks` through the
// references returned here, and each drawing call is appended to a list. Both drawing methods
// return 0, which the layout takes as success, so no test here covers a failing output.
class RecordingOutput : public IFTextOutput {
 public:
  TFTextState& State() noexcept override { return state; }
  TFTextMarks& Marks() noexcept override { return marks; }
  std::int32_t ShowRun(const TFTextRun& run, const char* codes, double x, double y) override {
    // The text is copied by CodeLength because the codes point to a run that need not end with a
    // zero.
    shown.push_back({std::string(codes, run.CodeLength), x, y, run.Width});
    return 0;
  }
  std::int32_t StrokeLine(double x1, double x2, double y, double, const TColorValue&) override {
    lines.push_back({x1, x2, y});
    return 0;
  }
  TFTextState state;
  TFTextMarks marks;
  std::vector<Shown> shown;
  std::vector<Line> lines;
};

class FTextLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    font = std::make_unique<CPDFStdFont>(0, nullptr);
    ASSERT_EQ(font->LoadStdMetrics(slmPageFont, 0, DRV_FONT::fsRegular, 2), 0);
    font->SetFontSize(10);
    // The state holds a plain pointer. The fixture owns the font and declares it before `out`, so
    // the font is destroyed last.
    out.state.Font = font.get();
    out.state.Leading = 12;
    out.state.Fill.InitDevice(0);
  }
  // Builds a layout on the shared recorder, with the first baseline at 88, the top of 100 less the
  // leading of 12. Runs recorded earlier and changes to `out.state` stay in place when a test
  // calls this again.
  std::unique_ptr<CFTextLayout> Make(std::int32_t align, double width, bool measure = false) {
    TFTextRect rect;
    rect.Left = 0;
    rect.Right = width;
    rect.Top = 100;
    auto layout = std::make_unique<CFTextLayout>(out, align, rect, 6.0, 18.0, 0, measure);
    layout->Y = 88;
    out.marks.LowestBaseline = 88;
    return layout;
  }
  // Adds the words of `text` as the scanner would (a space after each but the last).
  void Words(CFTextLayout& layout, const std::string& text) {
    // A blank at the start of `text` gives an empty word and adds no run; a blank at the end
    // belongs to the word before it.
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find(' ', at);
      const bool space = end != std::string::npos;
      if (!space) end = text.size();
      std::uint32_t pos = static_cast<std::uint32_t>(at);
      // AddRunA may take only part of a word, so the rest is offered again from `pos`. A failed
      // assertion leaves this helper only; the calling test goes on.
      while (pos < end) {
        std::uint32_t consumed = 0;
        ASSERT_EQ(layout.AddRunA(space, space ? 6.0 : 0.0, text.data() + pos, static_cast<std::uint32_t>(end - pos),
                                 consumed),
                  0);
        pos += consumed;
      }
      at = end + 1;
    }
  }
  std::unique_ptr<CPDFStdFont> font;
  RecordingOutput out;
};

} // namespace

TEST_F(FTextLayout, JustifiedLineSharesTheFreeWidthOverItsGaps) {
  auto layout = Make(taJustify, 100);
  Words(*layout, "aa bb cc");  // 12 + 6 + 12 + 6 + 12 = 48 of 100
  ASSERT_EQ(layout->FlushLine(false), 0);
  ASSERT_EQ(out.shown.size(), 3u);
  // The free 52 units make two gaps of 26, so the words start at 0, 44 and 88 and the last one
  // ends at 100.
  const double gap = (100 - 48) / 2.0;
  EXPECT_NEAR(out.shown[0].x, 0, 1e-4);
  EXPECT_NEAR(out.shown[1].x, 18 + gap, 1e-4);
  EXPECT_NEAR(out.shown[2].x + out.shown[2].width, 100, 1e-4);
  // The last line of a paragraph stays left-aligned.
  Words(*layout, "aa bb");
  ASSERT_EQ(layout->FlushLine(true), 0);
  EXPECT_NEAR(out.shown[4].x, 18, 1e-4);
  EXPECT_NEAR(out.shown[4].y, 76, 1e-4);
}

TEST_F(FTextLayout, AlignmentPlacesTheLine) {
  struct Case {
    std::int32_t align;
    // Of 100 units 52 are free: centring puts half of them, 26, before the line and right
    // alignment all 52.
    double start;
  } cases[] = {{taLeft, 0}, {taCenter, 26}, {taRight, 52}};
  for (const Case& c : cases) {
    // The recorder outlives each layout, so without this the count of two runs would fail from the
    // second case on.
    out.shown.clear();
    auto layout = Make(c.align, 100);
    Words(*layout, "aaa bbbb");  // 18 + 6 + 24 = 48
    ASSERT_EQ(layout->FlushLine(true), 0);
    ASSERT_EQ(out.shown.size(), 2u);
    EXPECT_NEAR(out.shown[0].x, c.start, 1e-4) << c.align;
  }
}

TEST_F(FTextLayout, WordsMoveToTheNextLineAndLongWordsSplit) {
  auto layout = Make(taLeft, 60);  // ten characters
  // The first two words take 54 of the 60 units. The 16 letters need 96, so they start a new line
  // and split into 10 and 6.
  Words(*layout, "aaaa bbbb cccccccccccccccc");
  ASSERT_EQ(layout->FlushLine(true), 0);
  ASSERT_EQ(out.shown.size(), 4u);
  EXPECT_EQ(out.shown[1].text, "bbbb");
  EXPECT_NEAR(out.shown[1].y, 88, 1e-4);
  EXPECT_EQ(out.shown[2].text, "cccccccccc");  // the part that fits a whole line
  EXPECT_NEAR(out.shown[2].y, 76, 1e-4);
  EXPECT_EQ(out.shown[3].text, "cccccc");
  EXPECT_NEAR(out.shown[3].y, 64, 1e-4);
}

TEST_F(FTextLayout, OneCharacterWiderThanTheLineCannotBePlaced) {
  auto layout = Make(taLeft, 5);
  // Any value but 0 will do here: it shows that AddRunA sets the count itself when nothing fits.
  std::uint32_t consumed = 7;
  EXPECT_EQ(layout->AddRunA(false, 0, "a", 1, consumed), CFTextLayout::kNothingFits);
  EXPECT_EQ(consumed, 0u);
  EXPECT_FALSE(layout->HasRuns());
}

TEST_F(FTextLayout, UnderlineSegmentsFollowColourAndSpanGaps) {
  auto layout = Make(taJustify, 100);
  layout->SetDecoration(kFTextUnderline);
  Words(*layout, "aa bb ");
  // The colour changes while the line is still unflushed, so the words already added must keep the
  // colour they were added with.
  out.state.Fill.SetPackedByCount(0x0000FF);  // red
  Words(*layout, "cc");
  ASSERT_EQ(layout->FlushLine(false), 0);
  ASSERT_EQ(out.lines.size(), 2u);
  const double gap = (100 - 48) / 2.0;
  EXPECT_NEAR(out.lines[0].x1, 0, 1e-4);
  EXPECT_NEAR(out.lines[0].x2, 30 + gap, 1e-4);  // both black words and the gap between them
  // The second segment starts at 88, where "cc" is drawn; the gap before it, from 56 on, gets no
  // line.
  EXPECT_NEAR(out.lines[1].x1, 36 + 2 * gap, 1e-4);
  EXPECT_NEAR(out.lines[0].y, 88 + font->GetUnderlinePosition(), 1e-4);
}

TEST_F(FTextLayout, RaisedAndLoweredRunsMoveTheBaselines) {
  out.state.Leading = 12;
  auto layout = Make(taLeft, 200);
  layout->SetLineHeight(0);  // a later line: nothing reserved yet
  Words(*layout, "aa ");
  out.state.TextRise = 5;
  Words(*layout, "bb");
  // The line height is the font size 10 (not the leading), so the raised
  // run moves the baseline by 5 + 10 - 10.
  EXPECT_NEAR(layout->Y, 88 - 5, 1e-4);
  out.state.TextRise = -3;
  Words(*layout, " cc");
  ASSERT_EQ(layout->FlushLine(true), 0);
  // Flushing steps down by the leading and by the 3 units the lowered run hangs below the line, to
  // 68. The lowest baseline is that of the lowered run itself, 80.
  EXPECT_NEAR(layout->Y, 83 - 12 - 3, 1e-4);
  EXPECT_NEAR(out.marks.LowestBaseline, 83 - 3, 1e-4);
}

TEST_F(FTextLayout, FiveListLevelsFitTheSixthFails) {
  auto layout = Make(taLeft, 500);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(layout->PushIndent(10), 0);
  EXPECT_NEAR(layout->LeftEdge(), 50, 1e-4);
  // The result is signed, so it is cast to compare with the unsigned error code.
  EXPECT_EQ(static_cast<std::uint32_t>(layout->PushIndent(10)), 0xFBFFFEFBu);
  EXPECT_NEAR(layout->LeftEdge(), 50, 1e-4);
  // A refused level still counts as pushed, which keeps pushes and pops paired: the first pop only
  // takes back the sixth level, the second one removes a real indent.
  EXPECT_EQ(layout->PopIndent(), 0);  // the failed level goes without effect
  EXPECT_NEAR(layout->LeftEdge(), 50, 1e-4);
  EXPECT_EQ(layout->PopIndent(), 0);
  EXPECT_NEAR(layout->LeftEdge(), 40, 1e-4);
  EXPECT_NEAR(layout->LineWidth(), 460, 1e-4);
}

TEST_F(FTextLayout, MeasuringBreaksTheSameWayWithoutOutput) {
  auto draw = Make(taLeft, 60);
  Words(*draw, "aaaa bbbb cccc dddd eeee");
  ASSERT_EQ(draw->FlushLine(true), 0);
  const double drawnY = draw->Y;
  // Both layouts share the recorder, so the count is taken before measuring and must not grow.
  const std::size_t shown = out.shown.size();
  auto measure = Make(taLeft, 60, true);
  Words(*measure, "aaaa bbbb cccc dddd eeee");
  ASSERT_EQ(measure->FlushLine(true), 0);
  EXPECT_EQ(out.shown.size(), shown);
  EXPECT_NEAR(measure->Y, drawnY, 1e-4);
  // Two words of 24 with a blank fit 60 units, so five words make three lines, each 12 down: 88 -
  // 36 = 52.
  EXPECT_NEAR(drawnY, 88 - 3 * 12, 1e-4);
}

}  // namespace ftext_layout_test

// The text objects of the content writer, driven with a stand-in font of
// fixed advance so that the operators can be compared exactly.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/drv_base_object.h"
#include "foundation/drv_stream.h"
#include "tarvoni/content/pdf_text_writer.h"

namespace text_object_test {

using namespace Tarvoni;

namespace {

// Every character advances 500 font units; the text is written as is.
class FixedFont : public ITextShowFont {
 public:
  double size = 10;
  std::uint32_t style = 400u << 20;
  std::int32_t weight = 400;
  const void* Key() const noexcept override { return this; }
  const char* ResourceName() override { return "/F1"; }
  double Size() const noexcept override { return size; }
  std::uint32_t RequestedStyle() const noexcept override { return style; }
  std::int32_t ProgramWeight() const noexcept override { return weight; }
  double UnderlinePosition() const noexcept override { return -0.1 * size; }
  double StrikeoutPosition() const noexcept override { return 0.3 * size; }
  double LineThickness() const noexcept override { return 0.05 * size; }
  bool IsVertical() const noexcept override { return false; }
  bool IsRightToLeft() const noexcept override { return false; }
  std::int32_t CodePage() const noexcept override { return 2; }
  std::int32_t ShowA(DOCDRV::CStream& out, const char* text, std::uint32_t length, double cs, double ws, double hs,
                     double& width) override {
    out.Write(text, length);
    std::uint32_t spaces = 0;
    for (std::uint32_t i = 0; i < length; ++i) spaces += text[i] == ' ';
    width = (length * 500 * size * 0.001 + spaces * ws + length * cs) * hs * 0.01;
    return 0;
  }
  std::int32_t ShowW(DOCDRV::CStream& out, const std::uint16_t* text, std::uint32_t length, double cs, double ws,
                     double hs, double& width) override {
    std::string bytes;
    for (std::uint32_t i = 0; i < length; ++i) bytes += static_cast<char>(text[i]);
    return ShowA(out, bytes.data(), length, cs, ws, hs, width);
  }
};

struct Fixture {
  DOCDRV::CStream out{256};
  CContentWriter writer;
  CTextObjectWriter text;
  FixedFont font;
  Fixture() {
    writer.Attach(&out);
    text.Bind(writer);
    // The colours a new stream starts with.
    writer.State().Fill.InitDevice(kColorGray);
    writer.State().Stroke.InitDevice(kColorGray);
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    writer.SetMatrix(identity, false);
  }
  std::string Text() {
    writer.Finish();
    return std::string(reinterpret_cast<const char*>(out.GetBuffer(0)), out.GetSize());
  }
  void Show(double x, double y, const char* text) {
    ASSERT_EQ(this->text.WriteTextA(font, x, y, text, static_cast<std::uint32_t>(std::strlen(text)), false), 0);
  }
};

} // namespace

TEST(TextObject, ShowsOnOneBaselineShareOneTJArray) {
  Fixture f;
  f.Show(50, 700, "ab");
  f.Show(60, 700, "cd");  // starts where "ab" ended (2 x 5 units)
  EXPECT_EQ(f.Text(), "BT\n0 Tr\n/F1 10 Tf\n1 0 0 1 50 700 Tm\n[(abcd)]TJ\nET\n");
}

TEST(TextObject, GapOnTheBaselineBecomesAKerningNumber) {
  Fixture f;
  f.Show(50, 700, "ab");
  f.Show(70, 700, "cd");  // ten units beyond the end of "ab"
  EXPECT_EQ(f.Text(), "BT\n0 Tr\n/F1 10 Tf\n1 0 0 1 50 700 Tm\n[(ab)-1000(cd)]TJ\nET\n");
}

TEST(TextObject, AnotherLineClosesTheArrayAndWritesATextMatrix) {
  Fixture f;
  f.Show(50, 700, "ab");
  f.Show(50, 688, "cd");
  EXPECT_EQ(f.Text(), "BT\n0 Tr\n/F1 10 Tf\n1 0 0 1 50 700 Tm\n[(ab)]TJ\n1 0 0 1 50 688 Tm\n[(cd)]TJ\nET\n");
}

TEST(TextObject, ChangedSpacingIsWrittenBetweenArrays) {
  Fixture f;
  f.Show(50, 700, "ab");
  f.text.TextState().CharSpacing = 1.5;
  f.Show(60, 700, "cd");
  EXPECT_EQ(f.Text(), "BT\n0 Tr\n/F1 10 Tf\n1 0 0 1 50 700 Tm\n[(ab)]TJ\n1.5 Tc\n1 0 0 1 60 700 Tm\n[(cd)]TJ\nET\n");
}

TEST(TextObject, ScaledTextKernsInUnscaledThousandths) {
  Fixture f;
  f.text.TextState().HorzScaling = 50;
  f.Show(50, 700, "ab");   // 5 units wide at 50 per cent
  f.Show(60, 700, "cd");   // 5 units gap: 1000 thousandths at full width
  EXPECT_EQ(f.Text(), "BT\n50 Tz\n0 Tr\n/F1 10 Tf\n1 0 0 1 50 700 Tm\n[(ab)-1000(cd)]TJ\nET\n");
}

TEST(TextObject, GraphicsEndTheObjectAndColoursFollowTheText) {
  Fixture f;
  f.writer.State().Fill.SetPacked(kColorRGB, 0x0000FF);
  f.Show(50, 700, "ab");
  f.writer.Rectangle(10, 10, 20, 20);
  f.writer.PaintShape(3);
  const std::string text = f.Text();
  EXPECT_EQ(text, "BT\n1 0 0 rg\n0 Tr\n/F1 10 Tf\n1 0 0 1 50 700 Tm\n[(ab)]TJ\nET\n10 10 20 20 re\nf\n");
}

TEST(TextObject, ClippingTextOpensASaveLevelThatTheRestoreCloses) {
  Fixture f;
  f.writer.SaveGraphicState();
  f.text.TextState().RenderMode = 7;
  f.Show(50, 700, "ab");
  f.writer.Rectangle(10, 10, 20, 20);
  f.writer.PaintShape(3);
  EXPECT_TRUE(f.writer.RestoreGraphicState());
  EXPECT_EQ(f.writer.SaveDepth(), 0);
  EXPECT_EQ(f.Text(), "q\nBT\n7 Tr\n/F1 10 Tf\n1 0 0 1 50 700 Tm\n[(ab)]TJ\nET\n10 10 20 20 re\nf\nQ\n");
}

// The clipping object was ended by the rectangle: the next text in another
// mode opens no empty object and no second save level (the font stays
// selected, no "Q" came between).
TEST(TextObject, TextAfterAnEndedClippingObjectStartsItsOwnObject) {
  Fixture f;
  f.text.TextState().RenderMode = 7;
  f.Show(50, 700, "ab");
  f.writer.Rectangle(10, 10, 20, 20);
  f.writer.PaintShape(3);
  f.text.TextState().RenderMode = 0;
  f.writer.State().Fill.SetPacked(kColorRGB, 0x0000FF);
  f.Show(50, 680, "cd");
  EXPECT_EQ(f.Text(), "q\nBT\n7 Tr\n/F1 10 Tf\n1 0 0 1 50 700 Tm\n[(ab)]TJ\nET\n10 10 20 20 re\nf\n"
                      "BT\n1 0 0 rg\n0 Tr\n1 0 0 1 50 680 Tm\n[(cd)]TJ\nET\nQ\n");
}

TEST(TextObject, DecorationsAreStrokedAfterTheObjectInTheirColours) {
  Fixture f;
  f.font.style |= 4;  // underlined
  f.writer.State().Fill.SetPacked(kColorRGB, 0x0000FF);
  f.Show(50, 700, "ab");
  f.font.style = (400u << 20) | 8;  // struck out
  f.writer.State().Fill.SetPacked(kColorRGB, 0xFF0000);
  f.Show(60, 700, "cd");
  const std::string text = f.Text();
  const std::size_t et = text.find("ET\n");
  ASSERT_NE(et, std::string::npos);
  EXPECT_EQ(text.substr(et), "ET\n1 0 0 RG\n.5 w\n50 699 m\n60 699 l\nS\n0 0 1 RG\n60 703 m\n70 703 l\nS\n");
}

TEST(TextObject, EmulatedBoldStrokesWithTheFillColour) {
  Fixture f;
  f.font.style = 700u << 20;
  f.text.TextState().EmulateBold = true;
  f.writer.State().Fill.SetPacked(kColorRGB, 0x00FF00);
  f.Show(50, 700, "ab");
  EXPECT_EQ(f.Text(), "BT\n.3 w\n0 1 0 rg\n0 1 0 RG\n2 Tr\n/F1 10 Tf\n1 0 0 1 50 700 Tm\n[(ab)]TJ\nET\n");
}

TEST(TextObject, EmulatedItalicSlantsTheTextMatrix) {
  Fixture f;
  f.text.TextState().EmulateItalic = true;
  f.Show(50, 700, "ab");
  EXPECT_NE(f.Text().find("1 0 .26795 1 50 700 Tm\n"), std::string::npos);
}

TEST(TextObject, TopDownPageFlipsTheTextBackUpright) {
  Fixture f;
  const double flip[6] = {1, 0, 0, -1, 0, 842};
  f.writer.SetMatrix(flip, true);
  ASSERT_EQ(f.text.WriteTextA(f.font, 50, 100, "ab", 2, true), 0);
  EXPECT_EQ(f.Text(), "BT\n0 Tr\n/F1 10 Tf\n1 0 0 1 50 742 Tm\n[(ab)]TJ\nET\n");
}

TEST(TextObject, RawShowsContinueTheArrayWithTheCallersAdvance) {
  Fixture f;
  const double m1[6] = {1, 0, 0, 1, 50, 700};
  const double m2[6] = {1, 0, 0, 1, 62, 700};
  ASSERT_EQ(f.text.ShowTextRaw(f.font, m1, "\\(x", 3, 12), 0);
  f.text.ShowText(f.font, m2, "yz", 2);
  EXPECT_EQ(f.Text(), "BT\n0 Tr\n/F1 10 Tf\n1 0 0 1 50 700 Tm\n[(\\(xyz)]TJ\nET\n");
}

TEST(TextObject, RestoreAfterClippingTextWritesTheTextStateAgain) {
  Fixture f;
  f.writer.SaveGraphicState();
  f.text.TextState().RenderMode = 7;
  f.text.TextState().CharSpacing = 2;
  f.Show(50, 700, "ab");
  f.writer.Rectangle(10, 10, 20, 20);
  f.writer.PaintShape(3);
  EXPECT_TRUE(f.writer.RestoreGraphicState());
  // After Q the stream has spacing 0, no known mode and no font again.
  f.text.TextState().RenderMode = 0;
  f.Show(50, 680, "cd");
  EXPECT_EQ(f.Text(), "q\nBT\n2 Tc\n7 Tr\n/F1 10 Tf\n1 0 0 1 50 700 Tm\n[(ab)]TJ\nET\n10 10 20 20 re\nf\nQ\n"
                      "BT\n2 Tc\n0 Tr\n/F1 10 Tf\n1 0 0 1 50 680 Tm\n[(cd)]TJ\nET\n");
}

// The first text object of a content writes its render mode: the stream's
// own may be anything a template or imported content left.
TEST(TextObject, TheFirstObjectWritesItsRenderMode) {
  Fixture f;
  f.Show(50, 700, "ab");
  f.writer.Rectangle(10, 10, 20, 20);
  f.writer.PaintShape(3);
  f.Show(50, 680, "cd");
  const std::string text = f.Text();
  EXPECT_EQ(text.find("BT\n0 Tr\n"), 0u) << text;
  EXPECT_EQ(text.find("0 Tr"), text.rfind("0 Tr")) << text;
}

// Text that does not stroke starts from a solid line: a dash pattern left
// by a stroke is ended before its object, and the next dashed stroke
// writes its pattern again.
TEST(TextObject, FilledTextAfterADashedStrokeEndsTheDashBeforeTheObject) {
  Fixture f;
  f.writer.State().Dash = {3, 2};
  f.writer.MoveTo(0, 0);
  f.writer.LineTo(10, 0);
  f.writer.StrokePath();
  f.Show(50, 700, "ab");
  f.writer.MoveTo(0, 5);
  f.writer.LineTo(10, 5);
  f.writer.StrokePath();
  const std::string text = f.Text();
  EXPECT_NE(text.find("S\n[]0 d\nBT\n"), std::string::npos) << text;
  EXPECT_NE(text.find("ET\n[3 2]0 d\n0 5 m\n"), std::string::npos) << text;
}

// Inside the object the state comes in the order of the text state: the
// spacings, the fill colour, the stroke colour, width, cap, join and dash,
// the render mode and the font; the ExtGState is set before the object.
TEST(TextObject, TheObjectWritesItsStateInTextOrder) {
  Fixture f;
  DOCDRV::CBaseResource gstate(37);
  ASSERT_EQ(gstate.SetName("/GS1", 4), 0);
  TDrawState& s = f.writer.State();
  s.ExtGState = &gstate;
  s.Fill.SetPacked(kColorRGB, 0x0000FF);
  s.Stroke.SetPacked(kColorRGB, 0xFF0000);
  s.LineWidth = 2;
  s.LineCap = 1;
  s.LineJoin = 1;
  s.Dash = {4};
  f.text.TextState().RenderMode = 2;
  f.text.TextState().CharSpacing = 1;
  f.Show(50, 700, "ab");
  EXPECT_EQ(f.Text(), "/GS1 gs\nBT\n1 Tc\n1 0 0 rg\n0 0 1 RG\n2 w\n1 J\n1 j\n[4]0 d\n2 Tr\n/F1 10 Tf\n"
                      "1 0 0 1 50 700 Tm\n[(ab)]TJ\nET\n");
}

// The lines under and through text are strokes: a stroke pattern the
// caller set paints them.
TEST(TextObject, DecorationsPaintWithTheStrokePattern) {
  Fixture f;
  DOCDRV::CBaseResource pattern(77);
  ASSERT_EQ(pattern.SetName("/P1", 3), 0);
  f.writer.SetPattern(&pattern, nullptr, 1, 0);
  f.font.style |= 4;  // underlined
  f.Show(50, 700, "ab");
  const std::string text = f.Text();
  const std::size_t et = text.find("ET\n");
  ASSERT_NE(et, std::string::npos);
  EXPECT_EQ(text.substr(et), "ET\n/Pattern CS\n/P1 SCN\n.5 w\n50 699 m\n60 699 l\nS\n");
}

}  // namespace text_object_test

// Frames of field appearances: which border styles draw what, the shaded
// bands of bevelled and inset borders, comb cells, the round frames of
// radio buttons and the text insets.
#include <gtest/gtest.h>

#include <string>

#include "tarvoni/forms/pdf_field_frame.h"

namespace field_frame_test {

namespace T = Tarvoni;

// Counts matches that do not overlap, because each search resumes behind the previous match:
// "\nS\nS\n" holds "\nS\n" once, since both would share the middle newline. The text searched for
// must not be empty, or the search would stay at one position forever.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// A colour that is not asked for stays at the default of TFieldFrame, which is how the tests say
// "no border" or "no background". The background value holds red in its low byte, so 0x00FFFF00
// has red 0 and green and blue 255 and is drawn as "0 1 1 rg". The border is 0 in space 2, drawn
// as "0 G".
T::TFieldFrame Frame(std::int32_t style, double bw, bool back, bool border) {
  T::TFieldFrame f;
  f.Style = style;
  f.OwnStyle = style;
  f.Width = 100;
  f.Height = 20;
  f.BorderWidth = bw;
  if (back) f.Back = T::TAnnotColor{0x00FFFF00u, 0};  // cyan
  if (border) f.Border = T::TAnnotColor{0, 2};
  return f;
}

TEST(FieldFrame, NothingWithoutBorderOrBackground) {
  EXPECT_EQ(T::FieldFrameOperators(Frame(T::bsSolid, 1, false, false)), "");
  EXPECT_EQ(T::FieldFrameOperators(Frame(T::bsSolid, 0, false, true)), "");
}

TEST(FieldFrame, AStyleOutsideTheKnownOnesDrawsNeitherFrameNorBackground) {
  EXPECT_EQ(T::FieldFrameOperators(Frame(7, 1, true, true)), "");
}

TEST(FieldFrame, SolidBorderFillsStrokesAndClipsInsideTheBorder) {
  const std::string ops = T::FieldFrameOperators(Frame(T::bsSolid, 2, true, true));
  EXPECT_NE(ops.find("0 1 1 rg\n"), std::string::npos) << ops;
  EXPECT_NE(ops.find("0 G\n"), std::string::npos) << ops;
  // The stroke is centred on its path, so a border of width 2 runs 1 inside the box, giving 98 by
  // 18. The clip starts at the inner edge of the stroke, 2 from each side.
  EXPECT_NE(ops.find("1 1 98 18 re\nb\n"), std::string::npos) << ops;
  EXPECT_NE(ops.find("2 2 96 16 re\nW n\n"), std::string::npos) << ops;
}

TEST(FieldFrame, BackgroundAloneIsFilledAndClipped) {
  const std::string ops = T::FieldFrameOperators(Frame(T::bsSolid, 1, true, false));
  // The width of 1 has no effect without a border colour: fill and clip both cover the whole box.
  EXPECT_EQ(ops, "0 1 1 rg\n0 0 100 20 re\nf\n0 0 100 20 re\nW n\n");
}

TEST(FieldFrame, CombFieldsGetOneSeparatorLessThanCells) {
  T::TFieldFrame f = Frame(T::bsSolid, 1, false, true);
  f.CombCells = 5;
  const std::string ops = T::FieldFrameOperators(f);
  EXPECT_EQ(Count(ops, " m\n"), 4u) << ops;
  // Five cells in a width of 100 are 20 wide, so the separators stand at 20, 40, 60 and 80. Each
  // runs from 0.5 to 19.5, half the border width short of the box edges, and one S strokes them
  // all.
  EXPECT_NE(ops.find("20 0.5 m\n20 19.5 l\n"), std::string::npos) << ops;
  EXPECT_EQ(Count(ops, "\nS\n"), 1u) << ops;
}

// A field may hold any maximum length (a file may give 2^31 - 1): past
// 65536 cells a comb draws no separators rather than one line per cell.
TEST(FieldFrame, CombsOfVeryManyCellsDrawNoSeparators) {
  T::TFieldFrame f = Frame(T::bsSolid, 1, false, true);
  f.CombCells = 1 << 16;
  EXPECT_EQ(Count(T::FieldFrameOperators(f), " m\n"), (1u << 16) - 1);
  for (const std::int32_t cells : {(1 << 16) + 1, 1 << 20}) {
    f.CombCells = cells;
    const std::string ops = T::FieldFrameOperators(f);
    EXPECT_EQ(Count(ops, " m\n"), 0u) << cells;
    // Only the separators go; the border itself is still closed and stroked.
    EXPECT_NE(ops.find("0.5 0.5 99 19 re\ns\n"), std::string::npos) << ops;
  }
}

TEST(FieldFrame, DashedBorderSetsThreeTimesTheWidth) {
  const std::string ops = T::FieldFrameOperators(Frame(T::bsDashed, 1, false, true));
  // "1 w\n" is four characters long, so the dash pattern must follow the line width directly. If
  // both were absent the test would still fail, since npos + 4 wraps round to 3.
  EXPECT_EQ(ops.find("[3 3] 0 d\n"), ops.find("1 w\n") + 4) << ops;
}

TEST(FieldFrame, BevelledBandsAreWhiteAndGrayWithoutBackground) {
  const std::string ops = T::FieldFrameOperators(Frame(T::bsBevelled, 1, false, false));
  // Upper-left band white, lower-right band gray 192.
  const std::size_t white = ops.find("1 g\n"), gray = ops.find("0.7529 g\n");
  ASSERT_NE(white, std::string::npos) << ops;
  // 192 / 255 gives 0.7529.
  ASSERT_NE(gray, std::string::npos) << ops;
  EXPECT_LT(white, gray);
  EXPECT_EQ(Count(ops, "\nf\n"), 2u) << ops;
  // No border colour: no clip.
  EXPECT_EQ(ops.find("W n"), std::string::npos) << ops;
}

TEST(FieldFrame, PressedInsetFrameDarkensTheBackground) {
  T::TFieldFrame f = Frame(T::bsInset, 1, true, true);
  f.Down = true;
  const std::string ops = T::FieldFrameOperators(f);
  // Cyan (0, 255, 255) darkened by 50: (0, 205, 205).
  EXPECT_NE(ops.find("0 0.8039 0.8039 rg\n"), std::string::npos) << ops;
  EXPECT_NE(ops.find("0 g\n"), std::string::npos) << ops;
}

TEST(FieldFrame, DarkeningStopsAtZeroInEveryByte) {
  // Each byte is lowered on its own, without borrowing from its neighbour: 0x80 becomes 0x4E (128
  // - 50 = 78), 0x20 stops at 0, 0xFF becomes 0xCD and the top byte 0x10 stops at 0 too. The
  // colour space passes through unchanged.
  const T::TAnnotColor c = T::DarkenColor(T::TAnnotColor{0x10FF2080u, 1}, 50);
  EXPECT_EQ(c.Value, 0x00CD004Eu);
  EXPECT_EQ(c.Space, 1);
}

TEST(FieldFrame, RadioFrameIsACircleOfTheBoxRadius) {
  T::TFieldFrame f = Frame(T::bsSolid, 1, false, true);
  f.Width = 20;
  f.Height = 10;
  const std::string ops = T::RadioFrameOperators(f, 10, 5, 5);
  // The ring of radius 4.5 starts at angle 0: (14.5, 5).
  EXPECT_EQ(ops.find("1 w\n0 G\n14.5 5 m\n"), 0u) << ops;
  // A circle takes four Bézier curves, so two circles give eight.
  EXPECT_EQ(Count(ops, " c\n"), 8u) << ops;  // the ring and its clip
  EXPECT_NE(ops.find("S\n"), std::string::npos);
  EXPECT_NE(ops.find("W n\n"), std::string::npos);
}

TEST(FieldFrame, InsetsByFieldAndStyle) {
  struct TCase {
    bool text;
    std::int32_t style;
    double bw, want;
  } cases[] = {{true, T::bsSolid, 1, 2}, {true, T::bsSolid, 0, 0}, {true, T::bsBevelled, 1, 3},
               {false, T::bsSolid, 1, 3}, {false, T::bsInset, 2, 6}, {false, T::bsUserDefined, 1, 4}};
  // The inset is a multiple of the border width that depends on both the style and the kind of
  // field: a solid border of 1 gives 2 for text and 3 otherwise. The exact comparison of doubles
  // holds because these values have exact binary forms.
  for (const TCase& c : cases) EXPECT_EQ(T::FieldTextInset(c.text, c.style, c.bw), c.want) << c.style << " " << c.bw;
  // The shaded band of an inset border takes a second border width, 2 * 1.5 = 3, while a dashed
  // border has no band and counts once.
  EXPECT_EQ(T::FieldBandInset(T::bsInset, 1.5), 3);
  EXPECT_EQ(T::FieldBandInset(T::bsDashed, 1.5), 1.5);
}

} // namespace field_frame_test

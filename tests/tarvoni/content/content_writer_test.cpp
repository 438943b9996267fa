// The content writer on a memory stream: what reaches the stream for
// clips, save levels, colours, colour spaces, patterns and dashes; and the
// colour values and device colour spaces beneath it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/drv_stream.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/content/pdf_content_writer.h"
#include "tarvoni/document/pdf_resources.h"

namespace content_writer_test {

namespace {

using namespace Tarvoni;

// These mode numbers go to both PaintShape and ClipPath. With fmNoFill, PaintShape leaves the path
// unpainted so that the ClipPath after it can use it.
constexpr std::int32_t fmFill = 3, fmStroke = 4, fmNoFill = 10;

// Each test gets its own stream, resources and writer. The writer is declared last, so it is
// destroyed before the stream and the resources whose addresses it was given.
class Writer : public ::testing::Test {
 protected:
  void SetUp() override { w.Attach(&out, &resources); }
  // Copies by explicit length, since the stream's bytes carry no terminating zero to rely on. It
  // shows only what has reached the stream so far, which is why most tests call Finish first.
  std::string Text() const {
    return std::string(reinterpret_cast<const char*>(out.GetBuffer(0)), out.GetSize());
  }
  // The squares differ only in x, so the first number before each "re" in the expected text tells
  // which call wrote it.
  void Square(double x, std::int32_t mode) {
    w.Rectangle(x, 0, 10, 10);
    w.PaintShape(mode);
  }
  DOCDRV::CStream out{4096};
  CPDFResources resources;
  CContentWriter w;
};

// ClipPath writes nothing by itself: the clip waits for something to be painted inside it. The
// restore comes first here, so path, clip and its q are all dropped.
TEST_F(Writer, ClipWithNothingDrawnInsideWritesNothing) {
  w.SaveGraphicState();
  Square(0, fmNoFill);
  w.ClipPath(false, fmNoFill);
  EXPECT_TRUE(w.RestoreGraphicState());
  w.Finish();
  EXPECT_EQ(Text(), "");
}

// A clip still pending when the content ends is written: the caller's
// path is kept even though nothing is drawn inside it.
TEST_F(Writer, ClipPendingAtTheEndIsWritten) {
  // No level was saved here, so both the q and the Q in the result come from the writer, which
  // brackets the clip on its own.
  Square(0, fmNoFill);
  w.ClipPath(false, fmNoFill);
  w.Finish();
  EXPECT_EQ(Text(), "q\n0 0 10 10 re\nW n\nQ\n");
}

// The fill colour is written at the first paint that needs it, which here lies inside the clip, so
// "1 0 0 rg" follows the q. The low byte of the packed value is red: 0x0000FF gives 1 0 0.
TEST_F(Writer, DrawnClipIsOpenedByQAndClosedAtItsRestore) {
  w.State().Fill.SetPacked(esDeviceRGB, 0x0000FF);
  w.SaveGraphicState();
  Square(0, fmNoFill);
  w.ClipPath(false, fmNoFill);
  Square(20, fmFill);
  EXPECT_TRUE(w.RestoreGraphicState());
  // The red written inside the clip ended with its Q: it is written again.
  Square(40, fmFill);
  w.Finish();
  EXPECT_EQ(Text(),
            "q\n0 0 10 10 re\nW n\n1 0 0 rg\n20 0 10 10 re\nf\nQ\n"
            "1 0 0 rg\n40 0 10 10 re\nf\n");
}

// Here the colour is written before the q, so the Q brings back the same red and no second "rg" is
// due, neither inside the clip nor after it. The true passed to ClipPath selects the even-odd
// rule, seen as W* in place of W.
TEST_F(Writer, ColourWrittenBeforeTheClipStaysAfterItsRestore) {
  w.State().Fill.SetPacked(esDeviceRGB, 0x0000FF);
  Square(0, fmFill);
  w.SaveGraphicState();
  Square(0, fmNoFill);
  w.ClipPath(true, fmNoFill);
  Square(20, fmFill);
  w.RestoreGraphicState();
  Square(40, fmFill);
  w.Finish();
  EXPECT_EQ(Text(),
            "1 0 0 rg\n0 0 10 10 re\nf\nq\n0 0 10 10 re\nW* n\n20 0 10 10 re\nf\nQ\n40 0 10 10 re\nf\n");
}

// Each clip that is drawn into opens a q of its own, so the single restore has to write two Q in a
// row to leave both.
TEST_F(Writer, TwoClipsAtOneLevelAreBothUndoneByItsRestore) {
  w.SaveGraphicState();
  Square(0, fmNoFill);
  w.ClipPath(false, fmNoFill);
  Square(20, fmFill);
  Square(0, fmNoFill);
  w.ClipPath(false, fmNoFill);
  Square(40, fmFill);
  w.RestoreGraphicState();
  // The text is taken before Finish, so the two Q can only come from the restore and not from the
  // closing of levels at the end.
  const std::string text = Text();
  EXPECT_EQ(text.find("Q\nQ\n") != std::string::npos, true) << text;
  w.Finish();
}

// A clip that also fills its path leaves a mark on the page, so unlike an fmNoFill clip it cannot
// be dropped at the restore. The "0 g" stands before the rectangle because PDF allows no colour
// operator between building a path and painting it.
TEST_F(Writer, PaintingClipIsWrittenEvenWithNothingInside) {
  w.SaveGraphicState();
  Square(0, fmNoFill);
  w.ClipPath(false, fmFill);
  w.RestoreGraphicState();
  w.Finish();
  EXPECT_EQ(Text(), "q\n0 g\n0 0 10 10 re\nW f\nQ\n");
}

// The same text as with a save and a restore around the clip: Finish takes over the closing Q when
// the caller opened no level.
TEST_F(Writer, PaintingClipLeftOpenIsWrittenAndClosedAtTheEnd) {
  Square(0, fmNoFill);
  w.ClipPath(false, fmFill);
  w.Finish();
  EXPECT_EQ(Text(), "q\n0 g\n0 0 10 10 re\nW f\nQ\n");
}

// Neither save is matched by a restore. Finish has to write one Q for each of the two clips and
// also unwind the writer's own state, so the width is the 3 set before the first save and not the
// 7 set after it.
TEST_F(Writer, OpenSaveLevelsAreClosedAtTheEndAndTheStateComesBack) {
  w.State().LineWidth = 3;
  w.SaveGraphicState();
  w.State().LineWidth = 7;
  Square(0, fmNoFill);
  w.ClipPath(false, fmNoFill);
  w.SaveGraphicState();
  Square(0, fmNoFill);
  w.ClipPath(false, fmNoFill);
  Square(0, fmStroke);
  w.Finish();
  const std::string text = Text();
  std::size_t q = 0, Q = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    // Counts only lines that consist of the single letter: it must start the text or follow a line
    // break, and be followed by one. The loop bound keeps text[i + 1] inside the string.
    if ((i == 0 || text[i - 1] == '\n') && text[i + 1] == '\n') {
      if (text[i] == 'q') ++q;
      if (text[i] == 'Q') ++Q;
    }
  }
  EXPECT_EQ(q, 2u) << text;
  EXPECT_EQ(Q, 2u) << text;
  EXPECT_EQ(w.State().LineWidth, 3.0);
}

// The writer compares the current state with what it last wrote and emits only differences. Three
// squares share one colour, width and dash, and the cleared dash is written as "[]0 d" once for
// the two strokes that follow. In packed CMYK the top byte is cyan, so 0xFF000000 is "1 0 0 0 k".
TEST_F(Writer, SameColoursAndLineStateAreWrittenOnce) {
  w.State().Fill.SetPacked(esDeviceCMYK, 0xFF000000u);
  w.State().Stroke.SetPacked(esDeviceGray, 128);
  w.State().LineWidth = 2;
  w.State().Dash = {3, 2};
  for (int i = 0; i < 3; ++i) Square(i * 20, 5 /* fill and stroke */);
  w.State().Dash.clear();
  Square(60, fmStroke);
  Square(80, fmStroke);
  w.Finish();
  const std::string text = Text();
  // The search resumes one character after each match, so a repeated operator is counted every
  // time it occurs.
  auto count = [&](const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("1 0 0 0 k\n"), 1u) << text;
  EXPECT_EQ(count(" G\n"), 1u) << text;
  EXPECT_EQ(count("2 w\n"), 1u) << text;
  EXPECT_EQ(count("[3 2]0 d\n"), 1u) << text;
  EXPECT_EQ(count("[]0 d\n"), 1u) << text;
}

// Numbers are written without a leading zero and to five decimals: 0x800000 has 128 in the blue
// byte, and 128/255 becomes .50196. The flag turns off only the short form, so black is then
// spelled out as "0 0 0 rg".
TEST_F(Writer, BlackAndWhiteRGBUseTheGrayOperatorsUnlessAskedNotTo) {
  struct Case {
    std::uint32_t packed;
    bool noShortcut;
    const char* expected;
  } cases[] = {{0, false, "0 g\n"}, {0xFFFFFF, false, "1 g\n"}, {0, true, "0 0 0 rg\n"}, {0x800000, false, "0 0 .50196 rg\n"}};
  for (const Case& c : cases) {
    TColorValue v;
    v.SetPacked(esDeviceRGB, c.packed);
    std::string text;
    v.WriteFillOperator(text, c.noShortcut);
    EXPECT_EQ(text, c.expected);
  }
}

// A calibrated gray space standing for the spaces later colour-space
// operations make: it needs a resource and an object of its own.
class TestCalGray final : public IPDFColorSpace {
 public:
  TestCalGray() : IPDFColorSpace(esCalGray, nullptr) {}
  // The conversions leave their output untouched and return only the number of target components:
  // 4 for CMYK, 1 for gray, 3 for RGB. Tests that use this class must not look at converted
  // colours.
  std::int32_t ConvertToCMYK(const std::uint8_t*, std::uint8_t*) override { return 4; }
  std::int32_t ConvertToCMYKF(const float*, std::uint8_t*) override { return 4; }
  std::int32_t ConvertToGray(const std::uint8_t*, std::uint8_t*) override { return 1; }
  std::int32_t ConvertToGrayF(const float*, std::uint8_t*) override { return 1; }
  std::int32_t ConvertToRGB(const std::uint8_t*, std::uint8_t*) override { return 3; }
  std::int32_t ConvertToRGBF(const float*, std::uint8_t*) override { return 3; }
  std::int32_t GetDeviceFamily() const override { return 2; }
  std::int32_t GetAlternateType() const override { return esCalGray; }
  std::int32_t GetColorSpaceType() const override { return esCalGray; }
  std::int32_t GetNumComponents() const override { return 1; }
  std::int32_t GetNumDeviceComponents() const override { return 1; }
  void* GetConversion(std::int32_t, std::int32_t, const std::uint8_t**) override { return nullptr; }
  std::int32_t PrepareConversion(std::int32_t, std::int32_t) override { return 0; }
  bool IsAdditive() const override { return true; }
  bool IsDeviceSpace() const override { return false; }
  // Equality is identity here, so two instances never count as the same space.
  bool IsEqual(const IPDFColorSpace& other) const override { return &other == this; }
  bool IsNameOnly() const override { return false; }
  void WriteName(DOCDRV::CStream&) override {}
  void WriteObject(IObjectWriter&, DOCDRV::CStream&) override {}
};

// Changing a component while the space stays the same writes a new "sc" but no second "cs".
// Painting also enters the space in the resources, without which the name in the content would
// refer to nothing.
TEST_F(Writer, ColourSpaceIsSelectedOnceAndRegisteredAsAResource) {
  TestCalGray space;
  w.State().Fill.InitFromColorSpace(&space);
  w.State().Fill.Comps[0] = 0.5f;
  Square(0, fmFill);
  w.State().Fill.Comps[0] = 0.25f;
  Square(20, fmFill);
  w.Finish();
  const std::string text = Text();
  const std::string name = space.GetName();
  EXPECT_EQ(name.substr(0, 3), "/CS");
  EXPECT_EQ(text, name + " cs\n.5 sc\n0 0 10 10 re\nf\n.25 sc\n20 0 10 10 re\nf\n");
  EXPECT_NE(resources.FindGroupOf(&space), nullptr);
}

// Selecting a pattern replaces the current colour space by /Pattern, so once the pattern is
// removed the plain colour must be written again, here the initial black as "0 g". The second
// square needs neither operator, as the pattern is still selected.
TEST_F(Writer, ColouredPatternIsSelectedOnceAndTheColourComesBackAfterIt) {
  DOCDRV::CBaseResource pattern(77);
  w.SetPattern(&pattern, nullptr, 0, 0);
  Square(0, fmFill);
  Square(20, fmFill);
  w.SetPattern(nullptr, nullptr, 0, 0);
  Square(40, fmFill);
  w.Finish();
  const std::string name = pattern.GetName();
  EXPECT_EQ(Text(), "/Pattern cs\n" + name + " scn\n0 0 10 10 re\nf\n20 0 10 10 re\nf\n0 g\n40 0 10 10 re\nf\n");
}

// An uncoloured pattern has only a shape, so its colour is given as components of the base space
// ahead of the pattern name: 0x0000FF in RGB gives "1 0 0". The argument 1 sets the pattern for
// stroking, hence the capital CS and SCN; the coloured pattern test passes 0 for filling.
TEST_F(Writer, UncolouredPatternPaintsInTheBaseSpaceWithItsColour) {
  DOCDRV::CBaseResource pattern(77);
  CRGBColorSpace rgb(nullptr);
  CPatternColorSpace space(&rgb);
  w.SetPattern(&pattern, &space, 1, 0x0000FF);
  Square(0, fmStroke);
  w.Finish();
  const std::string text = Text();
  EXPECT_NE(text.find(std::string(space.GetName()) + " CS\n1 0 0 " + pattern.GetName() + " SCN\n"), std::string::npos)
      << text;
}

// Not even the initial "0 g" appears: the red stays in the state, but the path is painted without
// any colour operator.
TEST_F(Writer, SuppressedColoursWriteNoColourOperators) {
  w.SuppressColors();
  w.State().Fill.SetPacked(esDeviceRGB, 0x0000FF);
  Square(0, fmFill);
  w.Finish();
  EXPECT_EQ(Text(), "0 0 10 10 re\nf\n");
}

// The state holds the values as they were set, and the limits apply on writing. The width -2 comes
// out as 0, while the cap, the join and the miter limit lead to no operator at all.
TEST_F(Writer, OutOfRangeLineValuesAreWrittenWithinWhatPDFAllows) {
  w.State().LineCap = 7;
  w.State().LineJoin = -3;
  w.State().LineWidth = -2;
  w.State().MiterLimit = 0.5;
  Square(0, fmStroke);
  w.Finish();
  EXPECT_EQ(Text(), "0 G\n0 w\n0 0 10 10 re\ns\n");
}

// The second Attach makes the writer forget what it has written, because the old content may have
// left any colour in force. It also puts a line break after the old bytes, so that the first new
// operator cannot run into an old one.
TEST_F(Writer, ContentAppendedToOldContentWritesEveryValueAgain) {
  out.Write("0.5 g\n", 6);
  w.Attach(&out, &resources);
  Square(0, fmFill);
  w.Finish();
  EXPECT_EQ(Text(), "0.5 g\n\n0 g\n0 0 10 10 re\nf\n");
}

// The circle around (100, 100) with radius 10 starts at (110, 100). Direction 0 runs
// counter-clockwise, so the first quarter ends at the top, (100, 110); direction 1 runs clockwise
// and ends it at (100, 90).
TEST_F(Writer, CircleStartsOnTheRightAndRunsByTheDrawDirection) {
  struct Case {
    std::int32_t direction;
    const char* firstEnd;
    std::size_t curves;  // the hair past the turn adds no fifth curve
  } cases[] = {{0, " 100 110 c\n", 4}, {1, " 100 90 c\n", 4}};
  for (const Case& c : cases) {
    DOCDRV::CStream stream(1024);
    CContentWriter writer;
    writer.Attach(&stream, nullptr);
    writer.DrawDirection = c.direction;
    writer.SetNewSubpath();
    writer.CircularArcPath(100, 100, 10, 0, 360.0000001192093);
    writer.PaintShape(fmFill);
    writer.Finish();
    const std::string text(reinterpret_cast<const char*>(stream.GetBuffer(0)), stream.GetSize());
    // The 15 characters compared are the colour line, the move to the start point and the first
    // digit of the first curve, so nothing else can stand between them.
    EXPECT_EQ(text.compare(0, 15, "0 g\n110 100 m\n1"), 0) << text;
    const std::size_t firstCurve = text.find(" c\n");
    ASSERT_NE(firstCurve, std::string::npos);
    const std::string end = c.firstEnd;
    // The end of the first " c" operator is at firstCurve + 3. Stepping back by the length of the
    // expected text compares just the last point of that curve and ignores its control points.
    EXPECT_EQ(text.substr(firstCurve + 3 - end.size(), end.size()), end) << text;
    std::size_t curves = 0;
    for (std::size_t at = text.find(" c\n"); at != std::string::npos; at = text.find(" c\n", at + 1)) ++curves;
    EXPECT_EQ(curves, c.curves) << text;
  }
}

TEST(ColorValue, PackedValuesRoundTripAndLabIsLimited) {
  TColorValue rgb;
  rgb.InitDevice(esDeviceRGB);
  rgb.SetPackedForSpace(0xFF8000);  // R 0, G 128, B 255
  EXPECT_FLOAT_EQ(rgb.Comps[0], 0.0f);
  EXPECT_FLOAT_EQ(rgb.Comps[1], 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(rgb.Comps[2], 1.0f);
  EXPECT_EQ(rgb.ToPacked(), 0xFF8000u);

  TColorValue cmyk;
  cmyk.InitDevice(esDeviceCMYK);
  cmyk.SetPackedForSpace(0xFF000000u);
  EXPECT_EQ(cmyk.ToPacked(), 0xFF000000u);

  TColorValue lab;
  lab.Kind = esLab;
  lab.NumComps = 3;
  // The lowest byte is L, and 200 is cut to the maximum of 100. The other two bytes are read as
  // signed numbers: 128 is -128 and 255 is -1.
  lab.SetPackedForSpace(200u | 128u << 8 | 255u << 16);
  EXPECT_FLOAT_EQ(lab.Comps[0], 100.0f);
  EXPECT_FLOAT_EQ(lab.Comps[1], -128.0f);
  EXPECT_FLOAT_EQ(lab.Comps[2], -1.0f);

  TColorValue indexed;
  indexed.Kind = esIndexed;
  indexed.NumComps = 1;
  // An index is kept as a whole number and not divided by 255, so 7 is written as 7.
  indexed.SetPackedForSpace(7);
  std::string text;
  indexed.WriteFillOperator(text, false);
  EXPECT_EQ(text, "7 sc\n");

  TColorValue deviceN;
  deviceN.Kind = esDeviceN;
  deviceN.NumComps = 5;
  // A packed colour has four bytes and cannot describe five components, so the value ends at 0
  // even though every bit is set.
  deviceN.SetPackedForSpace(0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(deviceN.Comps[0], 0.0f);
}

// A colour of a pattern space holds the components of its underlying
// space: none when there is none.
TEST(ColorValue, PatternSpaceWithoutUnderlyingSpaceHasNoComponents) {
  CRGBColorSpace rgb(nullptr);
  CPatternColorSpace bare(nullptr), overRGB(&rgb);
  float out[kMaxColorComps] = {};
  TColorValue v;
  v.InitFromColorSpace(&bare);
  EXPECT_EQ(v.NumComps, 0);
  EXPECT_EQ(v.GetComponents(out), 0);
  v.InitFromColorSpace(&overRGB);
  EXPECT_EQ(v.NumComps, 3);
  EXPECT_EQ(v.GetComponents(out), 3);
}

TEST(ColorValue, DeviceConversionsAndToneClasses) {
  TColorValue red;
  red.SetPacked(esDeviceRGB, 0x0000FF);
  EXPECT_EQ(red.ToDevice(1), 0x00FFFF00u);  // M = Y = 255
  EXPECT_EQ(red.ClassifyTone(), 4);

  TColorValue gray;
  gray.InitDevice(esDeviceGray);
  gray.Comps[0] = 0.25f;
  float out[4] = {};
  // The first argument of ToDeviceComponents and ToDevice is the target: 0 is RGB with three
  // components, 1 is CMYK. Gray 0.25 is repeated in all three.
  EXPECT_EQ(gray.ToDeviceComponents(0, out), 3);
  EXPECT_FLOAT_EQ(out[0], 0.25f);
  EXPECT_FLOAT_EQ(out[2], 0.25f);

  // Near black gives 0, near white 1, other grays 2, and a real colour such as the red above 4.
  // The limits leave some room: 251, 251, 252 still counts as white and 3, 3, 3 as black.
  struct Tone {
    std::uint32_t packed;
    std::int32_t expected;
  } tones[] = {{251u | 251u << 8 | 252u << 16, 1}, {0x030303, 0}, {0x808080, 2}};
  for (const Tone& t : tones) {
    TColorValue v;
    v.SetPacked(esDeviceRGB, t.packed);
    EXPECT_EQ(v.ClassifyTone(), t.expected) << std::hex << t.packed;
  }
  CGrayColorSpace space(nullptr);
  TColorValue sep;
  sep.InitFromColorSpace(&space);
  EXPECT_FLOAT_EQ(sep.Comps[0], 0.0f);
}

TEST(DeviceSpaces, FormulasTablesAndComparisons) {
  std::uint8_t d[5] = {};
  const std::uint8_t white[3] = {255, 255, 255}, black[3] = {0, 0, 0}, red[3] = {255, 0, 0};
  ColorConv::RGBToCMYK(nullptr, nullptr, white, d);
  EXPECT_EQ(d[0] | d[1] | d[2] | d[3], 0);
  ColorConv::RGBToCMYK(nullptr, nullptr, black, d);
  EXPECT_EQ(d[3], 255);
  ColorConv::RGBToCMYK(nullptr, nullptr, red, d);
  EXPECT_EQ(d[0], 0);
  EXPECT_EQ(d[1], 255);
  EXPECT_EQ(d[2], 255);
  ColorConv::RGBToGray(nullptr, nullptr, red, d);
  // Red carries about 30 percent of the brightness, and 30 percent of 255 is close to 77.
  EXPECT_EQ(d[0], 77);
  const std::uint8_t k[4] = {0, 0, 0, 255}, cmy[4] = {255, 255, 255, 0};
  ColorConv::CMYKToGray(nullptr, nullptr, k, d);
  EXPECT_EQ(d[0], 0);
  // Full cyan, magenta and yellow give black without any K, just as full K does without the other
  // three.
  ColorConv::CMYKToGray(nullptr, nullptr, cmy, d);
  EXPECT_EQ(d[0], 0);
  const float halfK[4] = {0, 0, 0, 0.5f};
  ColorConv::CMYKFToGray(nullptr, nullptr, halfK, d);
  // Half black leaves 1 - 0.5 = 0.5 of the light, and 0.5 * 255 = 127.5 is rounded up to 128.
  EXPECT_EQ(d[0], 128);
  // Components outside 0 to 1 are limited before they are scaled, so 1.2 gives 255 and -0.1 gives
  // 0 instead of wrapping round in the byte.
  const float over[3] = {1.2f, -0.1f, 0.5f};
  ColorConv::RGBFToRGB(nullptr, nullptr, over, d);
  EXPECT_EQ(d[0], 255);
  EXPECT_EQ(d[1], 0);
  EXPECT_EQ(d[2], 128);

  CGrayColorSpace gray(nullptr);
  // The arguments are the rendering intent and the target. Gray goes to the K channel alone as its
  // complement: 255 - 200 = 55.
  ASSERT_EQ(gray.PrepareConversion(2, 1), 0);
  const std::uint8_t g200 = 200;
  EXPECT_EQ(gray.ConvertToCMYK(&g200, d), 4);
  EXPECT_EQ(d[3], 55);
  // Targets are numbered 0 to 2, so 3 is refused with a negative code, compared here as an
  // unsigned number.
  EXPECT_EQ(static_cast<std::uint32_t>(gray.PrepareConversion(2, 3)), 0xDFFFFF97u);

  // The result of BuildColorTable is the number of bytes per entry. With both limits at 256 no
  // index of a table falls between them, so an entry holds only its colour: three bytes for RGB,
  // one for gray.
  std::uint8_t table[512] = {};
  EXPECT_EQ(gray.BuildColorTable(0, 2, 2, 256, 256, table), 3);
  EXPECT_EQ(table[0] | table[1] | table[2], 0);
  EXPECT_EQ(table[3] & table[4] & table[5], 255);
  // Four entries spread 0 to 255 evenly in steps of 255 / 3 = 85.
  EXPECT_EQ(gray.BuildColorTable(2, 2, 4, 256, 256, table), 1);
  EXPECT_EQ(table[1], 85);
  EXPECT_EQ(table[2], 170);
  // Indexes 10 to 12 now lie inside the limits, so each entry gains a second byte: 0 for the
  // entries in that range, whose colour turns white, and 255 for the rest. Entry 11 is therefore
  // 255, 0 while entry 9 is 9, 255. The 256 entries of two bytes fill the 512 bytes exactly.
  EXPECT_EQ(gray.BuildColorTable(2, 2, 256, 10, 12, table), 2);
  EXPECT_EQ(table[2 * 9], 9);
  EXPECT_EQ(table[2 * 9 + 1], 255);
  EXPECT_EQ(table[2 * 11], 255);
  EXPECT_EQ(table[2 * 11 + 1], 0);
  EXPECT_EQ(table[2 * 13], 13);

  CCMYKColorSpace a(nullptr), b(nullptr);
  CRGBColorSpace rgb(nullptr);
  EXPECT_TRUE(a.IsEqual(b));
  EXPECT_FALSE(rgb.IsEqual(a));
  // Pattern spaces are compared by what lies beneath them: p1 and p2 share rgb, while p3 has no
  // underlying space.
  CPatternColorSpace p1(&rgb), p2(&rgb), p3(nullptr);
  EXPECT_TRUE(p1.IsEqual(p2));
  EXPECT_FALSE(p1.IsEqual(p3));
}

} // namespace

namespace {

// A space of n components standing for a DeviceN space.
class TestDeviceN final : public Tarvoni::IPDFColorSpace {
 public:
  // The component count is a parameter so that a test can go beyond the four components a packed
  // colour has room for.
  explicit TestDeviceN(std::int32_t n) : IPDFColorSpace(Tarvoni::esDeviceN, nullptr), m_N(n) {}
  std::int32_t ConvertToCMYK(const std::uint8_t*, std::uint8_t*) override { return 4; }
  std::int32_t ConvertToCMYKF(const float*, std::uint8_t*) override { return 4; }
  std::int32_t ConvertToGray(const std::uint8_t*, std::uint8_t*) override { return 1; }
  std::int32_t ConvertToGrayF(const float*, std::uint8_t*) override { return 1; }
  std::int32_t ConvertToRGB(const std::uint8_t*, std::uint8_t*) override { return 3; }
  std::int32_t ConvertToRGBF(const float*, std::uint8_t*) override { return 3; }
  std::int32_t GetDeviceFamily() const override { return 1; }
  std::int32_t GetAlternateType() const override { return Tarvoni::esDeviceCMYK; }
  std::int32_t GetColorSpaceType() const override { return Tarvoni::esDeviceN; }
  std::int32_t GetNumComponents() const override { return m_N; }
  std::int32_t GetNumDeviceComponents() const override { return 4; }
  void* GetConversion(std::int32_t, std::int32_t, const std::uint8_t**) override { return nullptr; }
  std::int32_t PrepareConversion(std::int32_t, std::int32_t) override { return 0; }
  bool IsAdditive() const override { return false; }
  bool IsDeviceSpace() const override { return false; }
  bool IsEqual(const IPDFColorSpace& other) const override { return &other == this; }
  bool IsNameOnly() const override { return false; }
  void WriteName(DOCDRV::CStream&) override {}
  void WriteObject(Tarvoni::IObjectWriter&, DOCDRV::CStream&) override {}

 private:
  std::int32_t m_N;
};

TEST(ColourSelection, SpacesHandlesCountsAndTheTransparentColour) {
  Tarvoni::IPDF* ipdf = Tarvoni::NewPDF();
  auto& pdf = static_cast<Tarvoni::CPDF&>(*ipdf);
  // The list takes ownership of the space and returns a handle. That handle remains usable after
  // the document is created below.
  const std::int32_t handle = pdf.ColorSpaces().Add(std::make_unique<TestDeviceN>(5));
  // Selecting a colour space of the list needs an open page.
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.SetExtFillColorSpace(handle)), 0xFBFFFF9Cu);
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  ASSERT_EQ(pdf.Append(), 0);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.SetExtFillColorSpace(handle + 1)), 0xF7FFFF74u);  // invalid handle
  EXPECT_EQ(pdf.GetColorSpaceCount(), 1);

  // Device spaces: CMYK starts at full ink and makes the transparent colour 0.
  ASSERT_EQ(pdf.SetFillColorSpace(1), 0);
  EXPECT_EQ(pdf.GetFillColor(), 0xFFFFFFFFu);
  EXPECT_EQ(pdf.GetTransparentColor(), 0u);
  EXPECT_EQ(pdf.GetColorSpace(), 1);
  const std::uint8_t three[3] = {1, 2, 3};
  EXPECT_LT(pdf.SetFillColorEx(three, 3), 0);  // three values for four components
  // The second component is magenta, which takes the second highest byte of the packed colour:
  // 0x00FF0000.
  const float cmyk[4] = {0, 1, 0, 0};
  ASSERT_EQ(pdf.SetFillColorF(cmyk, 4), 0);
  EXPECT_EQ(pdf.GetFillColor(), 0x00FF0000u);
  EXPECT_LT(pdf.SetStrokeColorSpace(3), 0);

  // A five-colorant space takes five float values but no packed colour.
  ASSERT_EQ(pdf.SetExtColorSpace(handle), 0);
  EXPECT_EQ(pdf.GetTransparentColor(), 0u);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.SetFillColor(0x123456)), 0xFBFFFE7Du);  // error 387
  EXPECT_LT(pdf.SetColors(0x123456), 0);
  const float five[5] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
  EXPECT_EQ(pdf.SetStrokeColorF(five, 5), 0);
  EXPECT_LT(pdf.SetStrokeColorF(five, 4), 0);
  // Going back to RGB also turns the transparent colour to white, the counterpart of 0, no ink, in
  // CMYK.
  ASSERT_EQ(pdf.SetFillColorSpace(0), 0);
  EXPECT_EQ(pdf.GetTransparentColor(), 0xFFFFFFu);
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  Tarvoni::DeletePDF(ipdf);
}

// No document or page is open, as these setters need none. Width and cap are stored unchecked, the
// miter limit is raised to at least 1, and an opacity above 1 is refused.
TEST(ColourSelection, PlainLineSettersKeepTheirValues) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  EXPECT_EQ(pdf->SetLineWidth(-1), 0);
  EXPECT_EQ(pdf->GetLineWidth(), -1.0);
  EXPECT_EQ(pdf->SetLineCapStyle(5), 0);
  EXPECT_EQ(pdf->GetLineCapStyle(), 5);
  EXPECT_EQ(pdf->SetMiterLimit(0.5), 0);
  EXPECT_EQ(pdf->GetMiterLimit(), 1.0);
  EXPECT_EQ(pdf->SetDrawDirection(1), 0);
  EXPECT_EQ(pdf->GetDrawDirection(), 1);
  EXPECT_EQ(pdf->SetOpacity(0), 0);
  EXPECT_LT(pdf->SetOpacity(1.5), 0);
  Tarvoni::DeletePDF(pdf);
}

} // namespace

}  // namespace content_writer_test

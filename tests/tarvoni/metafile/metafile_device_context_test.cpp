// The device context of the metafile converter: colours of palette
// indexes, stock pens, hatched brushes and the background mode, and the
// save stack of SaveDC and RestoreDC.
#include <gtest/gtest.h>

#include "emf_test_util.h"

namespace metafile_device_context_test {

using namespace emftest;
using rendered_page::Near;

namespace {

constexpr int kW = 400, kH = 300;
constexpr std::uint32_t emrMoveToEx = 27, emrLineTo = 54, emrSetBkMode = 18, emrSetBkColor = 25, emrSaveDC = 33,
                        emrRestoreDC = 34, emrSelectObject = 37, emrCreatePen = 38, emrCreateBrushIndirect = 39,
                        emrDeleteObject = 40, emrRectangle = 43, emrSelectPalette = 48, emrCreatePalette = 49,
                        emrExtCreatePen = 95;
constexpr std::uint32_t kNullPen = 0x80000008u, kWhitePen = 0x80000006u, kBlackPen = 0x80000007u;

// Converts, checks the file and gives the page's content stream.
std::string Stream(const std::string& name, const Bytes& emf, std::uint32_t flags = 0) {
  const Converted c = Convert(name, emf, kW, kH, flags);
  EXPECT_EQ(c.insert, 1) << c.error;
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
  return PageStream(c.pdf);
}

} // namespace

// A palette index names a static system colour (13 is red) even while a
// logical palette whose entries are all green is selected.
TEST(MetafileDeviceContext, PaletteIndexesAreSystemColours) {
  const struct {
    const char* name;
    std::uint32_t object;  // creating record type
    std::vector<std::uint32_t> params;
    const char* painted;
  } cases[] = {
      {"pen", emrCreatePen, {1, 0, 1, 0, 0x0100000Du}, "1 0 0 RG"},
      {"brush", emrCreateBrushIndirect, {1, 0, 0x0100000Du, 0}, "1 0 0 rg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordWriter w(kW, kH);
    std::vector<std::uint32_t> palette = {2, 0x300 | (14u << 16)};
    palette.insert(palette.end(), 14, 0xFF00);
    w.Record(emrCreatePalette, palette).Record(emrSelectPalette, {2});
    w.Record(c.object, c.params).Record(emrSelectObject, {1});
    w.Record(emrRectangle, {10, 10, 60, 60});
    const std::string stream = Stream("palette-index", w.Finish());
    EXPECT_NE(stream.find(c.painted), std::string::npos) << stream;
    EXPECT_EQ(stream.find("0 1 0 R"), std::string::npos) << stream;
    EXPECT_EQ(stream.find("0 1 0 r"), std::string::npos) << stream;
  }
}

// A stock pen gives a solid line one unit wide in its colour; the caps and
// joins of the pen before it stay.
TEST(MetafileDeviceContext, StockPensKeepCapsAndJoins) {
  RecordWriter w(kW, kH);
  // A geometric pen with flat caps and miter joins, 3 units wide.
  w.Record(emrExtCreatePen, {1, 0, 0, 0, 0, 0x10000u | 0x200u | 0x2000u, 3, 0, 0x0000FF, 0, 0});
  w.Record(emrSelectObject, {1}).Record(emrMoveToEx, {10, 10}).Record(emrLineTo, {100, 10});
  w.Record(emrSelectObject, {kBlackPen}).Record(emrMoveToEx, {10, 50}).Record(emrLineTo, {100, 50});
  const std::string stream = Stream("stock-pen-caps", w.Finish());
  const std::size_t second = stream.find("10 50 m");
  ASSERT_NE(second, std::string::npos) << stream;
  const std::string before = stream.substr(0, stream.rfind(" S ", second)), after = stream.substr(before.size());
  EXPECT_NE(after.find("0 G"), std::string::npos) << stream;
  EXPECT_NE(after.find("1 w"), std::string::npos) << stream;
  EXPECT_EQ(after.find(" J "), std::string::npos) << stream;
  EXPECT_EQ(after.find(" j "), std::string::npos) << stream;
}

// SaveDC nests as deep as a metafile asks: past the depth the converter
// copies, saves are counted so that each RestoreDC still takes back its
// own level, and the drawing goes on either way. A white pen selected at
// the deepest level is taken back with the rest: the line is black.
TEST(MetafileDeviceContext, SavesNestAsDeepAsTheMetafileAsks) {
  for (const std::uint32_t depth : {1100u, 70000u}) {
    SCOPED_TRACE(depth);
    RecordWriter w(kW, kH);
    for (std::uint32_t i = 0; i < depth; ++i) w.Record(emrSaveDC, {});
    w.Record(emrSelectObject, {kWhitePen}).Record(emrRestoreDC, {static_cast<std::uint32_t>(-static_cast<std::int32_t>(depth))});
    w.Record(emrMoveToEx, {10, 10}).Record(emrLineTo, {100, 100});
    const std::string stream = Stream("deep-saves", w.Finish());
    EXPECT_NE(stream.find("10 10 m 100 100 l S"), std::string::npos) << stream.substr(0, 400);
    EXPECT_NE(stream.find("0 G"), std::string::npos) << stream.substr(0, 400);
    EXPECT_EQ(stream.find("1 G"), std::string::npos) << stream.substr(0, 400);
  }
}

// RestoreDC reports the level it reached only when it took back every
// level it was asked for; running out of saved states ends it quietly.
TEST(MetafileDeviceContext, RestorePastTheSavesWritesNoLevel) {
  RecordWriter w(kW, kH);
  w.Record(emrSaveDC, {}).Record(emrSaveDC, {}).Record(emrRestoreDC, {static_cast<std::uint32_t>(-5)});
  w.Record(emrRestoreDC, {static_cast<std::uint32_t>(-1)});
  w.Record(emrSaveDC, {}).Record(emrRestoreDC, {static_cast<std::uint32_t>(-1)});
  const Converted c = Convert("restore-past", w.Finish(), kW, kH, 1);
  ASSERT_EQ(c.insert, 1) << c.error;
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
  EXPECT_EQ(CommentLines(c.pdf), "%SaveStack: 0\n%SaveStack: 1\n%SaveStack: 0\n% RestoreStack: 0\n");
}

// A hatched brush paints its background by the mode and colour in force
// when it paints (as GDI does), not by those of its selection: turned
// transparent after the brush was deleted it paints no background, and
// turned opaque after its selection it paints the yellow background.
TEST(MetafileDeviceContext, HatchBackgroundFollowsTheModeWhenPainting) {
  const struct {
    const char* name;
    bool deleteThenTransparent;
    bool yellow;
  } cases[] = {{"deleted, then transparent", true, false}, {"transparent, selected, then opaque", false, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    RecordWriter w(kW, kH);
    w.Record(emrSelectObject, {kNullPen}).Record(emrSetBkColor, {0x00FFFF});
    if (!k.deleteThenTransparent) w.Record(emrSetBkMode, {1});
    w.Record(emrCreateBrushIndirect, {1, 2, 0x0000FF, 0}).Record(emrSelectObject, {1});
    if (k.deleteThenTransparent) w.Record(emrDeleteObject, {1}).Record(emrSetBkMode, {1});
    else w.Record(emrSetBkMode, {2});
    w.Record(emrRectangle, {20, 20, 180, 180});
    const Converted c = Convert("hatch-mode", w.Finish(), kW, kH);
    ASSERT_EQ(c.insert, 1) << c.error;
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
    const rendered_page::Raster page = Render(c.pdf);
    int yellow = 0;
    for (int y = 25; y < 175; ++y) yellow += Near(page.At(100.5, kH - y - 0.5), rendered_page::Rgb{255, 255, 0}, 8);
    if (k.yellow) {
      EXPECT_GT(yellow, 50);
    } else {
      EXPECT_EQ(yellow, 0);
    }
  }
}

}  // namespace metafile_device_context_test

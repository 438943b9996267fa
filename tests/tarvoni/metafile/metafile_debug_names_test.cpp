// With mfDebug every drawing record writes its name as a comment line
// before what it draws.
#include <gtest/gtest.h>

#include "emf_test_util.h"

namespace metafile_debug_names_test {

using namespace emftest;

TEST(MetafileDebugNames, DrawingRecordsNameThemselves) {
  constexpr int kW = 400, kH = 300;
  constexpr std::uint32_t kOne = 0x3F800000u;  // 1.0f
  RecordWriter w(kW, kH);
  w.Record(39, {1, 0, 0x0000FF, 0}).Record(37, {1});                                 // brush
  w.Record(30, {0, 0, 300, 300}).Record(28, {});                                      // clip, meta region
  w.Record(75, {0, 5});                                                               // default clip region
  w.Record(44, {10, 10, 60, 60, 10, 10}).Record(41, {100, 100, 20, 0, 0x42B40000u});  // round rectangle, angle arc
  w.Record(84, {0, 0, 0, 0, 1, 0, 0, 10, 200, 0, 76, 2, 10, 200, 60, 220, 0});       // opaque text record
  w.Record(76, {0, 0, 0, 0, 150, 20, 50, 50, 0x000042, 0, 0, kOne, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 0});
  const Converted c = Convert("debug-names", w.Finish(), kW, kH, 1);
  ASSERT_EQ(c.insert, 1) << c.error;
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
  const std::string content = Content(c.pdf);
  for (const char* name : {"%SetBrush32\n", "%IntersectClipRect32\n", "%SetMetaRgn32\n", "%SelectClipRgn32\n",
                           "%RestoreRegion\n", "%RoundRectangle32\n", "%Arc32\n", "%ExtTextOut32\n",
                           "%FillSolidRect32\n", "%BitBlt\n"})
    EXPECT_NE(content.find(name), std::string::npos) << name << content;
}

}  // namespace metafile_debug_names_test

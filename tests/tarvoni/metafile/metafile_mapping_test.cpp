// Coordinate mapping of the metafile converter: a change of the world
// transformation in the middle of a figure.
#include <gtest/gtest.h>

#include "emf_test_util.h"

namespace metafile_mapping_test {

using namespace emftest;

// A scale that changes the line-width scale in the middle of a figure
// does not end it: the next line joins the figure's last point to the
// new point mapped by the new matrix, and one path is stroked.
TEST(MetafileMapping, ScaleChangeGoesOnWithTheOpenFigure) {
  constexpr int kW = 400, kH = 300;
  constexpr std::uint32_t kTwo = 0x40000000u;
  RecordWriter w(kW, kH);
  w.Record(27, {10, 10}).Record(54, {30, 10});            // MoveToEx, LineTo
  w.Record(35, {kTwo, 0, 0, kTwo, 0, 0}).Record(54, {30, 30});  // SetWorldTransform, LineTo
  const Converted c = Convert("scale-mid-figure", w.Finish(), kW, kH);
  ASSERT_EQ(c.insert, 1) << c.error;
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
  const std::string stream = PageStream(c.pdf);
  EXPECT_NE(stream.find("10 10 m 30 10 l 60 60 l S"), std::string::npos) << stream;
  EXPECT_EQ(stream.find("60 20 m"), std::string::npos) << stream;
}

}  // namespace metafile_mapping_test

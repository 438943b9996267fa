// Pens of the metafile converter: widths fixed in output units when the
// pen is selected, and extended pens with a bitmap brush.
#include <gtest/gtest.h>

#include "emf_test_util.h"

namespace metafile_pens_test {

using namespace emftest;

namespace {

constexpr int kW = 400, kH = 300;
constexpr std::uint32_t emrMoveToEx = 27, emrLineTo = 54, emrSetWorldTransform = 35, emrModifyWorldTransform = 36,
                        emrSelectObject = 37, emrCreatePen = 38, emrExtCreatePen = 95;
// 32-bit floats 1 and 2.
constexpr std::uint32_t kOne = 0x3F800000u, kTwo = 0x40000000u;

std::string Stream(const std::string& name, const Bytes& emf) {
  const Converted c = Convert(name, emf, kW, kH);
  EXPECT_EQ(c.insert, 1) << c.error;
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
  return PageStream(c.pdf);
}

} // namespace

// A pen is as wide on the page as the mapping made it when it was
// selected; later changes of the mapping move the points only. The
// initial pen is one output unit wide.
TEST(MetafilePens, WidthsAreFixedWhenThePenIsSelected) {
  const std::vector<std::uint32_t> scale2 = {kTwo, 0, 0, kTwo, 0, 0};
  const std::vector<std::uint32_t> pen3 = {1, 0, 3, 0, 0};
  const struct {
    const char* name;
    std::function<void(RecordWriter&)> records;
    const char* width;  // the width operator written, null for none
  } cases[] = {
      {"initial pen under a scale", [&](RecordWriter& w) { w.Record(emrSetWorldTransform, scale2); }, nullptr},
      {"pen, then a scale",
       [&](RecordWriter& w) {
         w.Record(emrCreatePen, pen3).Record(emrSelectObject, {1}).Record(emrSetWorldTransform, scale2);
       },
       "3 w"},
      {"scale, pen, then no scale",
       [&](RecordWriter& w) {
         w.Record(emrSetWorldTransform, scale2).Record(emrCreatePen, pen3).Record(emrSelectObject, {1});
         w.Record(emrModifyWorldTransform, {kOne, 0, 0, kOne, 0, 0, 1});
       },
       "6 w"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordWriter w(kW, kH);
    c.records(w);
    w.Record(emrMoveToEx, {10, 10}).Record(emrLineTo, {50, 50});
    const std::string stream = Stream("pen-width", w.Finish());
    ASSERT_NE(stream.find(" l S"), std::string::npos) << stream;
    const std::size_t written = stream.find(" w ");
    if (!c.width) {
      EXPECT_EQ(written, std::string::npos) << stream;
    } else {
      EXPECT_NE(stream.find(std::string(" ") + c.width + " "), std::string::npos) << stream;
      EXPECT_EQ(stream.find(" w ", written + 1), std::string::npos) << stream;
    }
  }
}

// An extended pen whose bitmap brush names a bitmap past the record's end
// draws solid: the record's style (dashes) is not taken.
TEST(MetafilePens, BitmapBrushPastTheRecordGivesASolidPen) {
  RecordWriter w(kW, kH);
  // Geometric, flat caps, dashed, 2 wide; brush style 3 with its bitmap
  // info at offset 200 of a 52-byte record.
  w.Record(emrExtCreatePen, {1, 200, 40, 240, 4, 0x10000u | 0x200u | 1u, 2, 3, 0, 0, 0});
  w.Record(emrSelectObject, {1}).Record(emrMoveToEx, {10, 10}).Record(emrLineTo, {100, 10});
  const std::string stream = Stream("pen-bitmap-past", w.Finish());
  EXPECT_NE(stream.find("10 10 m 100 10 l S"), std::string::npos) << stream;
  EXPECT_EQ(stream.find("]0 d"), std::string::npos) << stream;
}

}  // namespace metafile_pens_test

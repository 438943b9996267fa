// Fax images of a real PDF (Group 3 one- and two-dimensional and Group 4,
// each with EndOfBlock false and true): the raw stream data that qpdf
// extracts decodes to the pixels poppler's pdfimages shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fax_test_util.h"
#include "tarvoni/images/insert_test_util.h"
#include "test_requirements.h"

namespace ccitt_pdf_test {

using namespace faxtest;

namespace {

TEST(CCITTPdf, FaxImagesOfAPDFDecodeToWhatPopplerShows) {
  const std::string pdf = imgtest::CorpusDir() + "/pdf/valid/pdfjs-ccitt_EndOfBlock_false.pdf";
  NEED_CORPUS(inserttest::FileExists(pdf));
  const std::string prefix = TmpFile("eob_false");
  inserttest::Shell("pdfimages -png '" + pdf + "' '" + prefix + "'");
  // Objects 6 to 11 in page order, their decode parameters as the file has them.
  struct Image {
    int object;
    std::int32_t k;
    std::uint8_t endOfBlock;
  };
  const Image images[] = {{6, -1, 0}, {7, -1, 1}, {8, 0, 0}, {9, 0, 1}, {10, 1, 0}, {11, 1, 1}};
  int index = 0;
  for (const Image& im : images) {
    SCOPED_TRACE("object " + std::to_string(im.object));
    const std::string raw = TmpFile("eob_false_" + std::to_string(im.object) + ".bin");
    inserttest::Shell("qpdf --show-object=" + std::to_string(im.object) + " --raw-stream-data '" + pdf + "' > '" +
                      raw + "'");
    const Bytes data = imgtest::ReadFile(raw);
    ASSERT_FALSE(data.empty());
    FaxParams p = Params(im.k, 81);
    p.Rows = 26;
    p.EndOfBlock = im.endOfBlock;
    const Decoded d = Decode(data, 81, 26, p);
    ASSERT_EQ(d.rc, 0);
    char name[32];
    std::snprintf(name, sizeof(name), "-%03d.png", index++);
    const std::string pnm = TmpFile("eob_false.pnm");
    inserttest::Shell("pngtopnm '" + prefix + name + "' > '" + pnm + "'");
    imgtest::RGBImage shown;
    ASSERT_TRUE(imgtest::ParsePNM(imgtest::ReadFile(pnm), shown));
    ASSERT_EQ(shown.width, 81u);
    ASSERT_EQ(shown.height, 26u);
    Picture expected;
    expected.width = 81;
    expected.height = 26;
    expected.bits.assign(11u * 26, 0);
    std::size_t black = 0;
    for (std::uint32_t y = 0; y < 26; ++y)
      for (std::uint32_t x = 0; x < 81; ++x)
        if (shown.pixels[(y * 81 + x) * 3] < 128) {
          expected.Set(x, y);
          ++black;
        }
    EXPECT_GT(black, 50u);  // a picture, not a blank
    EXPECT_EQ(FirstDifferentRow(d.rows, expected), -1);
  }
}

} // namespace

}  // namespace ccitt_pdf_test

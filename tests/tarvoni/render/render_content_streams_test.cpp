// A page whose content is split over several streams, the first ending
// without white space: the end of each stream is a token boundary, so the
// engine must draw what pdftoppm draws.
#include <gtest/gtest.h>

#include <string>

#include "imported_render.h"

namespace render_content_streams_test {

TEST(RenderContentStreams, StreamEndSeparatesTokensAsInPoppler) {
  // "q 1" | "0 0 rg ..." is "q 1 0 0 rg": a red square on white. Joined
  // without a boundary it would read "10 0 rg" and draw nothing.
  const std::string file = engineobj_test::TmpPath("render_content_streams.pdf");
  const std::string pdf = ReaderTest::MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents [4 0 R 5 0 R] >>"},
      {4, imported_render::Stream("", "q 1")},
      {5, imported_render::Stream("", "0 0 rg 40 40 120 120 re f Q")},
  });
  engineobj_test::WriteFile(file, pdf);
  ASSERT_TRUE(engineobj_test::QpdfCheck(file));
  std::string log;
  const render_compare::Picture ours = imported_render::RenderImported(file, "render_content_streams", 72, &log);
  ASSERT_EQ(ours.width, 200) << log;
  const rendered_page::Raster theirs = imported_render::PopplerPage(file, 72);
  ASSERT_EQ(theirs.width, 200);
  EXPECT_GE(render_compare::PSNR(ours, theirs), 35.0) << log;
  const unsigned char* centre = &ours.data[(std::size_t(100) * 200 + 100) * 3];
  EXPECT_EQ(centre[0], 255);
  EXPECT_EQ(centre[1], 0);
  EXPECT_EQ(centre[2], 0);
}

}  // namespace render_content_streams_test

// Small files that each hold one construct real files contain (the
// corpus's hand-made reduced cases), rendered through import and compared
// with mutool's drawing of the same file by PSNR. A rendering that does not
// end fails the case instead of stalling the run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <string>

#include "imported_render.h"
#include "render_compare.h"
#include "test_requirements.h"

namespace render_reduced_cases_test {

namespace {

render_compare::Picture RenderWithin(const std::string& path, const std::string& tag, int dpi) {
  auto future = std::async(std::launch::async, [&] { return imported_render::RenderImported(path, tag, dpi); });
  if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "rendering " << path << " did not end";
    std::fflush(nullptr);
    std::_Exit(1);
  }
  return future.get();
}

TEST(RenderReducedCases, AgreeWithMutool) {
  const std::string folder = std::string(TARVONI_CORPUS_DIR) + "/pdf/reduced/";
  NEED_CORPUS(std::ifstream(folder + "inline-ok.pdf").good());
  // Thresholds: a page that draws what mutool draws stays above them; the
  // faults these files catch (an image or a line of text missing, stray
  // glyphs) fall below.
  const struct {
    const char* File;
    double MinPSNR;
    const char* What;
  } cases[] = {
      {"inline-ok.pdf", 40, "a well-formed inline image"},
      {"inline-array-paren.pdf", 40, "a stray ) in an array of the inline image dictionary"},
      {"inline-dict-brace.pdf", 40, "a stray } in the inline image's parameters"},
      {"font-direct.pdf", 30, "a font dictionary written in place inside /Font draws its text"},
      {"font-undef.pdf", 30, "codes the encoding leaves undefined draw nothing"},
      // Radial shadings painted with sh under an alpha below 1 or a soft
      // mask: alpha 0.5 inside the circle as outside, without bands.
      {"radial-gray.pdf", 28, "a radial shading painted opaque (control; ring edges differ)"},
      {"radial-ca.pdf", 30, "a radial shading under /ca 0.5"},
      {"smask-radial-gray.pdf", 30, "a gray luminosity soft mask over a radial shading"},
      {"cairo-smask.pdf", 30, "a luminosity soft mask over a radial shading, as cairo writes it"},
      {"cairo-smask-const.pdf", 30, "a constant soft mask of 0.5 over a radial shading"},
      {"cairo-smask-nogs.pdf", 30, "the soft-mask case without the extra graphics state"},
      {"cairo-smask-nogroup.pdf", 30, "the soft-mask case without a transparency group"},
      {"group-alpha-sh.pdf", 30, "a radial shading inside a group drawn with /ca below 1"},
      {"group-alpha-sh-smask.pdf", 30, "the group case with a soft mask as well"},
  };
  const int dpi = 150;
  for (const auto& c : cases) {
    const std::string path = folder + c.File;
    const std::string tag = std::string("reduced_") + c.File;
    const render_compare::Picture ours = RenderWithin(path, tag, dpi);
    const rendered_page::Raster theirs = render_compare::MutoolPage(path, 1, dpi);
    const double psnr = render_compare::PSNR(ours, theirs);
    EXPECT_GE(psnr, c.MinPSNR) << c.File << ": " << c.What;
    std::printf("%-28s %6.2f dB\n", c.File, psnr);
  }
}

// JBIG2 images whose symbol dictionary stands in /JBIG2Globals: the page is
// drawn from the globals and the page data together (mutool decodes the
// stream as jbig2dec does). Without the globals the images come out blank.
TEST(RenderReducedCases, Jbig2ImagesWithGlobalsAgreeWithMutool) {
  const std::string folder = std::string(TARVONI_CORPUS_DIR) + "/pdf/";
  NEED_CORPUS(std::ifstream(folder + "jbig2/pdfium-bug_1087.pdf").good());
  // Thresholds below the pages' scores and above their blank pages' (23.4,
  // 27.9 and 34.6 dB).
  const struct {
    const char* File;
    double MinPSNR;
  } cases[] = {
      {"valid/pdfminer-pdf-with-jbig2.pdf", 27}, {"jbig2/pdfium-bug_1087.pdf", 40}, {"jbig2/pdfium-bug_631912.pdf", 36}};
  for (const auto& c : cases) {
    const std::string path = folder + c.File;
    const std::string tag = std::string("jbig2_") + (std::strrchr(c.File, '/') + 1);
    const render_compare::Picture ours = RenderWithin(path, tag, 72);
    const double psnr = render_compare::PSNR(ours, render_compare::MutoolPage(path, 1, 72));
    std::printf("%-36s %6.2f dB\n", c.File, psnr);
    EXPECT_GE(psnr, c.MinPSNR) << c.File;
  }
}

// Content in a layer the document's default configuration turns off is
// not drawn (mutool leaves it out too).
TEST(RenderReducedCases, HiddenLayersAreNotDrawn) {
  const std::string content =
      "0 0 1 rg 20 20 160 60 re f /OC /L1 BDC 1 0 0 rg 20 100 160 80 re f EMC /OC /L2 BDC 0 0.6 0 rg 60 60 80 80 re f EMC";
  const std::string pdf = ReaderTest::MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R] /D << /OFF [5 0 R] >> >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
          "/Resources << /Properties << /L1 5 0 R /L2 6 0 R >> >> >>"},
      {4, imported_render::Stream("", content)},
      {5, "<< /Type /OCG /Name (Off) >>"},
      {6, "<< /Type /OCG /Name (On) >>"},
  });
  const std::string path = engineobj_test::TmpPath("render_hidden_layer.pdf");
  engineobj_test::WriteFile(path, pdf);
  ASSERT_TRUE(engineobj_test::QpdfCheck(path));
  const render_compare::Picture ours = RenderWithin(path, "render_hidden_layer", 72);
  const double psnr = render_compare::PSNR(ours, render_compare::MutoolPage(path, 1, 72));
  EXPECT_GE(psnr, 35.0);
}

} // namespace

}  // namespace render_reduced_cases_test

// Small PDF files written for rendering tests, rendered by the engine
// through import and by poppler for comparison.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "../reader/reader_test_support.h"
#include "foundation/drv_errlog.h"
#include "render_compare.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/one_page_file.h"
#include "tarvoni/api/pdf_flat.h"

namespace imported_render {

using one_page_file::Stream;

// A file of one 200 x 200 page: catalog 1, pages 2, page 3, content 4, the
// page's resources as given, then the other objects.
inline std::string OnePageFile(const std::string& content, const std::string& resources,
                               const std::vector<ReaderTest::TObject>& others) {
  return one_page_file::PageFile(content, resources, others);
}

// Renders page 1 of a file through import; the picture, empty on failure.
// log: the messages of the engine's error log; lines: the source line of
// each of them; renderings: how often the page is rendered (the picture
// is the last one's).
inline render_compare::Picture RenderImported(const std::string& file, const std::string& tag, int dpi,
                                              std::string* log = nullptr, std::vector<int>* lines = nullptr,
                                              int renderings = 1) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  EXPECT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
  EXPECT_EQ(Tarvoni::OpenImportFileA(pdf, file.c_str(), 0, nullptr), 0);
  Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0);
  const std::string png = engineobj_test::TmpPath(tag + ".png");
  for (int i = 0; i < renderings; ++i)
    EXPECT_EQ(Tarvoni::RenderPageToImage(pdf, 1, png.c_str(), dpi, 0, 0, 0, 2, 0, 2), 1)
        << Tarvoni::GetErrorMessage(pdf);
  const DOCDRV::CErrLog& errors = static_cast<Tarvoni::CPDF*>(pdf)->ErrLog();
  for (std::int32_t i = 0; log && i < errors.Count(); ++i)
    if (errors.Entry(i)->Message) {
      *log += std::string(errors.Entry(i)->Message) + "\n";
      if (lines) lines->push_back(errors.Entry(i)->SrcLine);
    }
  Tarvoni::DeletePDF(pdf);
  return render_compare::ReadPNG(png);
}

inline std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// A ramp of w x h samples of n components at 8 bits: component c of pixel
// (x, y) varies with x, y and c so that every channel carries a picture.
inline std::string Ramp(int w, int h, int n) {
  std::string s;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < n; ++c)
        s += static_cast<char>((x * 255 / (w - 1) * (c % 2 == 0) + y * 255 / (h - 1) * (c % 2 == 1) + 60 * c) & 0xFF);
  return s;
}

inline rendered_page::Raster PopplerPage(const std::string& pdf, int dpi) {
  return render_compare::PopplerPage(pdf, 1, dpi);
}

// Page 1 of a file rendered through import and by poppler at 72 dpi, with
// their PSNR and that of a page without text against poppler's; the PSNR
// line is printed under the label. Pictures stay empty on failure.
struct TPopplerComparison {
  render_compare::Picture Ours;
  render_compare::Picture Theirs;
  double PSNR = 0;
  double Blank = 0;
  std::string Log;  // the engine's messages
};

inline TPopplerComparison CompareWithPoppler(const std::string& file, const std::string& tag,
                                             const std::string& label) {
  TPopplerComparison c;
  c.Ours = RenderImported(file, tag, 72, &c.Log);
  const rendered_page::Raster theirs = PopplerPage(file, 72);
  c.Theirs.width = theirs.width, c.Theirs.height = theirs.height, c.Theirs.channels = 3;
  c.Theirs.data.assign(theirs.data.begin(), theirs.data.end());
  if (c.Ours.width > 0 && theirs.width > 0) {
    c.PSNR = render_compare::PSNR(c.Ours, theirs);
    c.Blank = render_compare::BlankPSNR(c.Ours, theirs);
  }
  std::printf("%s: PSNR %.2f dB (without text %.2f dB)\n", label.c_str(), c.PSNR, c.Blank);
  return c;
}

}  // namespace imported_render

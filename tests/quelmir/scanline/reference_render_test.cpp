// Shapes filled and stroked through the path, stroke and scanline stages,
// blended black on white into a gray raster by the test, and compared with
// the same shapes drawn by mutool from an equivalent PDF page.
#include <gtest/gtest.h>

#include <agg_scanline_u.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "quelmir/scanline/qlm_scanline_rasterizer.h"
#include "quelmir/stroke/qlm_dash_generator.h"
#include "quelmir/stroke/qlm_stroke_generator.h"
#include "quelmir/reference_page.h"
#include "test_requirements.h"
#include "test_build.h"

namespace reference_render_test {

namespace {

constexpr int kPageW = 120, kPageH = 90;  // points

struct Shape {
  const char* name;
  // Op codes and coordinates share one flat list, so {0, 60, 5, 1, 85, 80, 3} is a move, a line
  // and a close. Content and Render step over a fixed 2, 2, 6 or 0 operands per op, so each op
  // needs its full set. Coordinates are in points with y growing downwards.
  std::vector<double> path;  // ops: 0 m x y, 1 l x y, 2 c x1 y1 x2 y2 x3 y3, 3 h
  bool stroke;
  bool even_odd;
  double width;
  int cap, join;
  std::vector<double> dash;
};

// PDF content (y up) of the shape; the raster draws it y down.
std::string Content(const Shape& s) {
  std::ostringstream pdf;
  // The matrix maps y to 90 - y, so the star's tip at y = 5 lands 5 points below the top edge of
  // the page, as it does in the raster.
  pdf << "1 0 0 -1 0 " << kPageH << " cm\n";
  if (s.stroke) {
    pdf << s.width << " w " << s.cap << " J " << s.join << " j [";
    for (double d : s.dash) pdf << d << " ";
    pdf << "] 0 d\n";
  }
  const auto& p = s.path;
  for (std::size_t i = 0; i < p.size();) {
    const int op = int(p[i++]);
    if (op == 0) {
      pdf << p[i] << " " << p[i + 1] << " m\n";
      i += 2;
    } else if (op == 1) {
      pdf << p[i] << " " << p[i + 1] << " l\n";
      i += 2;
    } else if (op == 2) {
      for (int k = 0; k < 6; ++k) pdf << p[i + k] << " ";
      pdf << "c\n";
      i += 6;
    } else {
      pdf << "h\n";
    }
  }
  pdf << (s.stroke ? "S\n" : s.even_odd ? "f*\n" : "f\n");
  return pdf.str();
}

// Paints black with the swept coverage onto the gray raster.
template <class Source>
void Paint(ras::CScanlineRasterizer& r, Source& source, std::vector<unsigned char>& gray, int w,
           int h) {
  r.SetClipBox(0, 0, w, h);
  r.AddPath(source);
  if (!r.RewindScanlines()) return;
  agg::scanline_u8 sl;
  sl.reset(r.MinX(), r.MaxX());
  while (r.SweepScanlineSolid(sl)) {
    auto span = sl.begin();
    for (unsigned n = sl.num_spans(); n > 0; --n, ++span)
      for (int i = 0; i < span->len; ++i) {
        const int x = span->x + i;
        if (x < 0 || x >= w || sl.y() < 0 || sl.y() >= h) continue;
        unsigned char& d = gray[std::size_t(sl.y()) * w + x];
        // Scales the gray level by the uncovered share, rounding to nearest: cover 77 on white
        // gives 255 - (19635 + 127) / 255 = 178, and cover 255 gives exactly 0.
        d = static_cast<unsigned char>(d - (d * span->covers[i] + 127) / 255);
      }
  }
}

std::vector<unsigned char> Render(const Shape& s, double scale, int w, int h) {
  ras::CPathStorage path;
  DOCDRV::CMatrix m;
  m.a = m.d = scale;
  const auto& p = s.path;
  for (std::size_t i = 0; i < p.size();) {
    const int op = int(p[i++]);
    if (op == 0) {
      path.MoveToTransformed(m, p[i], p[i + 1]);
      i += 2;
    } else if (op == 1) {
      path.LineToTransformed(m, p[i], p[i + 1]);
      i += 2;
    } else if (op == 2) {
      // Curve points go in as three raw vertices, so the scale that m applies to moves and lines
      // is multiplied in by hand. All three carry the curve code, the last one being the end
      // point.
      for (int k = 0; k < 3; ++k)
        path.AddVertex(p[i + 2 * k] * scale, p[i + 2 * k + 1] * scale, ras::PATH_CURVE4);
      i += 6;
    } else {
      path.ClosePolygon();
    }
  }
  std::vector<unsigned char> gray(std::size_t(w) * h, 255);
  ras::CScanlineRasterizer r;
  r.SetFillRule(s.even_odd ? ras::FILL_EVEN_ODD : ras::FILL_NONZERO);
  ras::CCurveConverter curves(&path);
  const auto setup = [&](ras::CStrokeMath& g) {
    // The generator takes half the line width, in pixels: the 9 point stroke at 150 dpi becomes 9
    // * 2.0833 / 2 = 9.375.
    g.m_Width = g.m_WidthX = g.m_WidthY = s.width * scale / 2;
    g.m_WidthEps = g.m_Width / 1024;
    g.m_LineCap = s.cap;
    g.m_LineJoin = s.join;
  };
  if (!s.stroke) {
    Paint(r, curves, gray, w, h);
  } else if (s.dash.empty()) {
    ras::CStrokeConverter stroke(curves);
    setup(stroke.Generator());
    Paint(r, stroke, gray, w, h);
  } else {
    ras::CDashConverter dashes(curves);
    // Entries are taken as dash and gap pairs and a lone last entry would be dropped, whereas PDF
    // cycles through an odd list, so the shapes need even lists to match.
    for (std::size_t i = 0; i + 1 < s.dash.size(); i += 2)
      dashes.generator().AddDash(s.dash[i] * scale, s.dash[i + 1] * scale);
    dashes.generator().DashStart(0);
    ras::CDashedStrokeConverter stroke(dashes);
    setup(stroke.generator());
    Paint(r, stroke, gray, w, h);
  }
  return gray;
}

TEST(ReferenceRender, ShapesMatchMutool) {
  const double k = 0.5523 * 30;  // circle of radius 30 around (40, 45)
  const std::vector<double> circle = {0, 70, 45, 2, 70, 45 + k, 40 + k, 75, 40, 75,
                                      2, 40 - k, 75, 10, 45 + k, 10, 45, 2, 10, 45 - k,
                                      40 - k, 15, 40, 15, 2, 40 + k, 15, 70, 45 - k, 70, 45, 3};
  // Five crossing lines wind twice around the middle, so the nonzero rule fills the centre and the
  // even-odd rule leaves a hole there.
  const std::vector<double> star = {0, 60, 5, 1, 85, 80, 1, 20, 32, 1, 100, 32, 1, 35, 80, 3};
  // The sharpest corner, at (40, 15), has a miter ratio of about 2.1, well under PDF's default
  // limit of 10, which applies because Content writes no limit.
  const std::vector<double> zigzag = {0, 10, 70, 1, 40, 15, 1, 70, 70, 1, 110, 20};
  const Shape shapes[] = {
      {"circle nonzero", circle, false, false, 0, 0, 0, {}},
      {"star nonzero", star, false, false, 0, 0, 0, {}},
      {"star even-odd", star, false, true, 0, 0, 0, {}},
      {"thin stroke", zigzag, true, false, 0.7, 0, 0, {}},
      {"butt miter", zigzag, true, false, 9, 0, 0, {}},
      {"round round", zigzag, true, false, 9, 1, 1, {}},
      {"square bevel", zigzag, true, false, 9, 2, 2, {}},
      {"dashed", zigzag, true, false, 4, 0, 0, {12, 6, 3, 6}},
      {"dashed closed round", circle, true, false, 5, 1, 1, {10, 8}},
  };
  const std::string dir = test_build::OutputRoot();
  for (const Shape& s : shapes) {
    for (int dpi : {72, 150, 300}) {
      const std::string base =
          dir + "/raster_ref_" + std::to_string(&s - shapes) + "_" + std::to_string(dpi);
      reference_page::WritePagePdf(Content(s), kPageW, kPageH, base + ".pdf");
      ASSERT_INSTALLED(std::system(("qpdf --check " + base + ".pdf > /dev/null").c_str()) == 0,
                       "qpdf");
      ASSERT_INSTALLED(std::system(("mutool draw -q -A 8 -c gray -r " + std::to_string(dpi) +
                                    " -o " + base + ".pgm " + base + ".pdf 2>/dev/null")
                                       .c_str()) == 0,
                       "mutool");
      const reference_page::Image ref = reference_page::ReadNetpbm(base + ".pgm");
      // A failed read yields an image with 0 channels and stops here, before its size is used.
      ASSERT_EQ(ref.channels, 1) << s.name;
      // mutool decides the rounding of the page size, for example of 187.5 rows at 150 dpi, and
      // Render takes over its result so that both rasters have equal length.
      const int w = ref.width, h = ref.height;
      const auto& expected = ref.pixels;
      const auto actual = Render(s, dpi / 72.0, w, h);
      // Both rasterizers anti-alias, with different sampling: edge pixels
      // may differ by part of their coverage, interiors must not. Tolerance:
      // PSNR at least 33 dB and under 0.5% of the pixels off by more than
      // 96 of 255 levels.
      double squared = 0;
      std::size_t far_off = 0, inked = 0;
      for (std::size_t i = 0; i < actual.size(); ++i) {
        const int d = int(actual[i]) - int(expected[i]);
        squared += double(d) * d;
        far_off += std::abs(d) > 96;
        inked += expected[i] < 128;
      }
      // The floor keeps identical images from dividing by zero; they score about 138 dB. The 33 dB
      // limit below allows a mean squared difference of about 32.6.
      const double mse = std::max(squared / double(actual.size()), 1e-9);
      const double psnr = 10 * std::log10(255.0 * 255.0 / mse);
      // More than one pixel in 200, or 54 of the 10800 at 72 dpi, must be dark in the reference;
      // otherwise two blank images would pass.
      EXPECT_GT(inked, actual.size() / 200) << s.name;  // the shape is drawn at all
      EXPECT_GE(psnr, 33.0) << s.name << " at " << dpi << " dpi";
      if (std::getenv("RASTER_REF_VERBOSE")) std::printf("%s %d dpi: PSNR %.1f dB, %zu far off\n", s.name, dpi, psnr, far_off);
      EXPECT_LT(far_off, actual.size() / 200) << s.name << " at " << dpi << " dpi";
    }
  }
}

} // namespace

}  // namespace reference_render_test

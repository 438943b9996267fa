// A table of shapes (fills under both rules, strokes with every cap, join
// and dashes, clipped and nested clips) drawn through the rasterizer into
// every pixel format and compared with the same page drawn by mutool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "quelmir/reference_page.h"
#include "raster_target.h"
#include "test_requirements.h"
#include "test_build.h"

namespace format_reference_test {

namespace {

using namespace ras;
using raster_test::BlockMeans;
using raster_test::Flatten;
using raster_test::Target;

constexpr int kPageW = 120, kPageH = 90;  // points

// Path ops: 0 m x y, 1 l x y, 2 c x1 y1 x2 y2 x3 y3, 3 h.
using Ops = std::vector<double>;

struct Shape {
  const char* name;
  Ops path;
  bool stroke, even_odd;
  double width;
  int cap, join;
  std::vector<double> dash;
  std::vector<Ops> clips;  // nonzero clip paths, applied in order
};

const double k = 0.5523 * 30;
const Ops kCircle = {0,      70, 45, 2,      70, 45 + k, 40 + k, 75, 40,     75,     2,
                     40 - k, 75, 10, 45 + k, 10, 45,     2,      10, 45 - k, 40 - k, 15,
                     40,     15, 2,  40 + k, 15, 70,     45 - k, 70, 45,     3};
const Ops kStar = {0, 60, 5, 1, 85, 80, 1, 20, 32, 1, 100, 32, 1, 35, 80, 3};
// A line without area in front of the star.
const Ops kLineAndStar = {0, 5, 85, 1, 115, 5, 0, 60, 5, 1, 85, 80, 1, 20, 32, 1, 100, 32, 1, 35, 80, 3};
const Ops kZigzag = {0, 10, 70, 1, 40, 15, 1, 70, 70, 1, 110, 20};
// Closed with two points: the stroke runs there and back, ends are joins.
const Ops kThereAndBack = {0, 20, 20, 1, 100, 70, 3};
const Ops kPage = {0, 0, 0, 1, 120, 0, 1, 120, 90, 1, 0, 90, 3};
// One curve whose control points lie on the corners of a rectangle: a dome,
// not the rectangle.
const Ops kDome = {0, 20, 10, 2, 100, 10, 100, 80, 20, 80};
// On whole pixels at every resolution tested, where mutool's rectangle
// clips (which snap to pixels) and ours (which anti-alias) agree.
const Ops kBand = {0, 24, 12, 1, 108, 12, 1, 108, 48, 1, 24, 48, 3};

const Shape kShapes[] = {
    {"circle nonzero", kCircle, false, false, 0, 0, 0, {}, {}},
    {"star nonzero", kStar, false, false, 0, 0, 0, {}, {}},
    {"star even-odd", kStar, false, true, 0, 0, 0, {}, {}},
    {"thin stroke", kZigzag, true, false, 0.7, 0, 0, {}, {}},
    {"butt miter", kZigzag, true, false, 9, 0, 0, {}, {}},
    {"round round", kZigzag, true, false, 9, 1, 1, {}, {}},
    {"square bevel", kZigzag, true, false, 9, 2, 2, {}, {}},
    {"there and back, round join", kThereAndBack, true, false, 20, 0, 1, {}, {}},
    {"there and back, bevel join", kThereAndBack, true, false, 20, 2, 2, {}, {}},
    {"dashed", kZigzag, true, false, 4, 0, 0, {12, 6, 3, 6}, {}},
    {"dashed closed round", kCircle, true, false, 5, 1, 1, {10, 8}, {}},
    {"clipped by a circle", kPage, false, false, 0, 0, 0, {}, {kCircle}},
    {"nested clips", kPage, false, false, 0, 0, 0, {}, {kCircle, kStar}},
    {"nested clips, a line in one", kPage, false, false, 0, 0, 0, {}, {kCircle, kLineAndStar}},
    {"clipped by a curve", kPage, false, false, 0, 0, 0, {}, {kDome}},
    {"stroke in a rectangle clip", kZigzag, true, false, 9, 1, 0, {}, {kBand}},
};

struct Paint {
  std::uint32_t packed;  // in the family's packed layout
  std::string pdf;       // the same colour as a PDF operator
};

Paint PaintOf(int family) {
  if (family == FAMILY_RGB) return {200u | 40u << 8 | 90u << 16, "0.784314 0.156863 0.352941"};
  if (family == FAMILY_CMYK)
    return {10u << 24 | 200u << 16 | 40u << 8 | 30u, "0.039216 0.784314 0.156863 0.117647"};
  return {40, "0.156863"};
}

void AddOps(CPathStorage& p, const Ops& ops, double scale) {
  for (std::size_t i = 0; i < ops.size();) {
    const int op = int(ops[i++]);
    if (op == 3) {
      p.ClosePolygon();
      continue;
    }
    const int points = op == 2 ? 3 : 1;
    for (int j = 0; j < points; ++j, i += 2)
      p.AddVertex(ops[i] * scale, ops[i + 1] * scale,
                  op == 0   ? PATH_MOVE_TO
                  : op == 1 ? PATH_LINE_TO
                            : PATH_CURVE4);
  }
}

void PdfOps(std::ostringstream& pdf, const Ops& ops) {
  for (std::size_t i = 0; i < ops.size();) {
    const int op = int(ops[i++]);
    const int n = op == 3 ? 0 : op == 2 ? 6 : 2;
    for (int j = 0; j < n; ++j) pdf << ops[i++] << " ";
    pdf << (op == 0 ? "m" : op == 1 ? "l" : op == 2 ? "c" : "h") << "\n";
  }
}

std::string Content(const Shape& s, int family) {
  std::ostringstream pdf;
  const std::string colour = PaintOf(family).pdf;
  const char* op = family == FAMILY_RGB ? "rg" : family == FAMILY_CMYK ? "k" : "g";
  const char* stroke_op = family == FAMILY_RGB ? "RG" : family == FAMILY_CMYK ? "K" : "G";
  pdf << "1 0 0 -1 0 " << kPageH << " cm\n"
      << colour << " " << op << " " << colour << " " << stroke_op << "\n";
  for (const Ops& c : s.clips) {
    PdfOps(pdf, c);
    pdf << "W n\n";
  }
  if (s.stroke) {
    pdf << s.width << " w " << s.cap << " J " << s.join << " j [";
    for (double d : s.dash) pdf << d << " ";
    pdf << "] 0 d\n";
  }
  PdfOps(pdf, s.path);
  pdf << (s.stroke ? "S\n" : s.even_odd ? "f*\n" : "f\n");
  return pdf.str();
}

void Draw(Target& t, const Shape& s, double scale) {
  const Paint paint = PaintOf(ColorFamilyOf(t.format));
  t.r->SetFillColor(paint.packed);
  t.r->SetStrokeColor(paint.packed);
  CClipState clip;
  clip.rect[2] = float(t.out.Width());
  clip.rect[3] = float(t.out.Height());
  t.r->SetClipRect(clip.rect);
  for (const Ops& c : s.clips) {
    CPathStorage p;
    AddOps(p, c, scale);
    CCurveConverter cc(&p);
    t.r->SetClipPath(cc, clip, 0, false);
    cc.FreeBuffers();
  }
  if (clip.record && !clip.record->applied) t.r->ApplyClip(clip);
  AddOps(t.path, s.path, scale);
  if (!s.stroke) {
    t.r->FillPath(t.curves, s.even_odd);
    return;
  }
  t.SetLineWidth(s.width * scale);
  CStrokeGenerator& g = t.stroke.Generator();
  g.m_LineCap = s.cap;
  g.m_LineJoin = s.join;
  for (std::size_t i = 0; i + 1 < s.dash.size(); i += 2)
    t.dash.generator().AddDash(s.dash[i] * scale, s.dash[i + 1] * scale);
  t.dash.generator().DashStart(0);
  t.r->StrokePath(!s.dash.empty());
}

class FormatReference : public ::testing::TestWithParam<int> {};

TEST_P(FormatReference, ShapesMatchMutoolInEveryPixelFormat) {
  const std::string dir = test_build::OutputRoot();
  const int dpi = GetParam();
  {
    for (const Shape& s : kShapes) {
      for (int family : {FAMILY_GRAY, FAMILY_RGB, FAMILY_CMYK}) {
        const std::string base = dir + "/format_ref_" + std::to_string(&s - kShapes) + "_" +
                                 std::to_string(family) + "_" + std::to_string(dpi);
        reference_page::WritePagePdf(Content(s, family), kPageW, kPageH, base + ".pdf");
        ASSERT_INSTALLED(std::system(("qpdf --check " + base + ".pdf > /dev/null").c_str()) == 0,
                         "qpdf");
        const char* space = family == FAMILY_RGB ? "rgb" : family == FAMILY_CMYK ? "cmyk" : "gray";
        ASSERT_INSTALLED(
            std::system(("mutool draw -q -A 8 -c " + std::string(space) + " -r " +
                         std::to_string(dpi) + " -o " + base + ".pam " + base + ".pdf 2>/dev/null")
                            .c_str()) == 0,
            "mutool");
        const reference_page::Image ref = reference_page::ReadNetpbm(base + ".pam");
        ASSERT_FALSE(ref.pixels.empty()) << s.name;
        for (int f = 0; f < kPixelFormatCount; ++f) {
          if (ColorFamilyOf(f) != family) continue;
          // Opaque formats start on white paper, formats with alpha on
          // nothing at all.
          const bool alpha = f == pxfGrayA || f == pxfCMYKA || (f >= pxfRGBA && f <= pxfABGR);
          Target t(f, ref.width, ref.height, alpha || family == FAMILY_CMYK ? 0x00 : 0xFF);
          Draw(t, s, dpi / 72.0);
          const bool one_bit = f == pxf1Bit;
          std::vector<int> ours = Flatten(t);
          std::vector<int> theirs(ref.pixels.begin(), ref.pixels.end());
          ASSERT_EQ(ours.size(), theirs.size()) << s.name;
          // The 1-bit format dithers: compared as means of 8 x 8 blocks.
          if (one_bit) {
            ours = BlockMeans(ours, ref.width, ref.height);
            theirs = BlockMeans(theirs, ref.width, ref.height);
          }
          // Both rasterizers anti-alias with different sampling: edge
          // pixels may differ by part of their coverage, interiors must
          // not. Tolerance: PSNR at least 33 dB (28 dB for 1-bit block
          // means) and under 0.5% of the samples off by more than 96 levels.
          double squared = 0;
          std::size_t far_off = 0, inked = 0;
          for (std::size_t i = 0; i < ours.size(); ++i) {
            const int d = ours[i] - theirs[i];
            squared += double(d) * d;
            far_off += std::abs(d) > 96;
            if (std::getenv("RASTER_REF_DIFFS") && std::abs(d) > 96 && far_off < 20)
              std::printf("  sample %zu: ours %d, reference %d\n", i, ours[i], theirs[i]);
            inked += family == FAMILY_CMYK ? theirs[i] > 100 : theirs[i] < 150;
          }
          const double psnr =
              10 * std::log10(255.0 * 255.0 / std::max(squared / double(ours.size()), 1e-9));
          if (std::getenv("RASTER_REF_VERBOSE"))
            std::printf("%-28s fmt %2d %3d dpi: PSNR %5.1f dB, %zu far off\n", s.name, f, dpi, psnr,
                        far_off);
          if (!one_bit) {
            EXPECT_GT(inked, ours.size() / 400) << s.name;  // the shape is drawn at all
          }
          EXPECT_GE(psnr, one_bit ? 28.0 : 33.0)
              << s.name << ", format " << f << ", " << dpi << " dpi";
          EXPECT_LE(far_off, ours.size() / 200)
              << s.name << ", format " << f << ", " << dpi << " dpi";
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Resolutions, FormatReference, ::testing::Values(72, 150, 300));

}  // namespace

}  // namespace format_reference_test

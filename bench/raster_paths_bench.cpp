// 10,000 random paths (fills under both rules and strokes with every cap,
// join and some dashes) drawn into an A4 RGBA buffer at 150 dpi, beside
// mutool drawing the same paths from a PDF page at the same resolution.
#include <atomic>
#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/quelmir/reference_page.h"
#include "quelmir/pixfmt/qlm_pixel_formats.h"
#include "quelmir/raster/qlm_rasterizer.h"

namespace {

constexpr int kPageW = 595, kPageH = 842;  // A4 in points
// Points are 1/72 inch, so one point covers about 2.083 pixels at 150 dpi.
constexpr double kScale = 150.0 / 72.0;

struct RandomPath {
  std::vector<double> xy;  // points; every third after the first is a curve end
  bool curves, stroke, even_odd;
  // Red sits in the low byte: 0x336699 has red 0x99, green 0x66 and blue 0x33.
  std::uint32_t rgb;
  double width;
  int cap, join;
  bool dashed;
};

// The fixed seed gives both benchmarks identical paths. Adding, removing or reordering a draw from
// rng changes every path after it, and results stop being comparable with earlier runs.
std::vector<RandomPath> MakePaths(int count) {
  std::mt19937 rng(1234);
  auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
  std::vector<RandomPath> paths(static_cast<std::size_t>(count));
  for (RandomPath& p : paths) {
    const double cx = uni(0, kPageW), cy = uni(0, kPageH), r = uni(5, 60);
    p.curves = rng() % 3 == 0;
    // A curve path needs a start point plus three points per segment, giving 4, 7 or 10 points; a
    // line path has 3 to 8.
    const int n = p.curves ? 1 + 3 * int(1 + rng() % 3) : int(3 + rng() % 6);
    for (int i = 0; i < n; ++i) p.xy.push_back(cx + uni(-r, r)), p.xy.push_back(cy + uni(-r, r));
    p.stroke = rng() % 2 == 0;
    p.even_odd = rng() % 2 == 0;
    p.rgb = std::uint32_t(rng()) & 0xFFFFFF;
    p.width = uni(0.3, 6);
    p.cap = int(rng() % 3);
    p.join = int(rng() % 3);
    p.dashed = rng() % 5 == 0;
  }
  return paths;
}

// Writes the paths as page operators that must mirror DrawPaths step by step, or the two
// benchmarks would time different drawings.
std::string PdfContent(const std::vector<RandomPath>& paths) {
  std::ostringstream pdf;
  // Flips the y axis, since PDF counts upwards from the bottom: y = 0 lands at 842, the top edge.
  pdf << "1 0 0 -1 0 " << kPageH << " cm\n";
  for (const RandomPath& p : paths) {
    const double r = (p.rgb & 0xFF) / 255.0, g = (p.rgb >> 8 & 0xFF) / 255.0,
                 b = (p.rgb >> 16 & 0xFF) / 255.0;
    pdf << r << " " << g << " " << b << (p.stroke ? " RG\n" : " rg\n");
    // The dash array stays in the graphics state from path to path, so a solid stroke has to reset
    // it with an empty one.
    if (p.stroke)
      pdf << p.width << " w " << p.cap << " J " << p.join << " j "
          << (p.dashed ? "[6 3] 0 d\n" : "[] 0 d\n");
    pdf << p.xy[0] << " " << p.xy[1] << " m\n";
    // One curve operator takes three points, six numbers, and a line one point. The point counts
    // from MakePaths make the steps end exactly at the end of xy.
    for (std::size_t i = 2; i < p.xy.size(); i += p.curves ? 6 : 2) {
      const std::size_t k = p.curves ? 6 : 2;
      for (std::size_t j = 0; j < k; ++j) pdf << p.xy[i + j] << " ";
      pdf << (p.curves ? "c\n" : "l\n");
    }
    // Fills are closed with h, as ClosePolygon does in DrawPaths, while strokes stay open and get
    // caps. The even_odd flag has no effect on strokes.
    pdf << (p.stroke ? "S\n" : p.even_odd ? "h f*\n" : "h f\n");
  }
  return pdf.str();
}

// The converters are chained to path, so refilling path is enough to feed them: fills are read
// through curves, strokes through the converters given to the rasterizer at setup.
void DrawPaths(ras::IRasterizer& r, ras::CPathStorage& path, ras::CCurveConverter& curves,
               ras::CStrokeConverter& stroke, ras::CDashConverter& dash,
               const std::vector<RandomPath>& paths) {
  for (const RandomPath& p : paths) {
    path.RemoveAll();
    path.MoveTo(p.xy[0] * kScale, p.xy[1] * kScale);
    for (std::size_t i = 2; i < p.xy.size(); i += 2)
      path.AddVertex(p.xy[i] * kScale, p.xy[i + 1] * kScale,
                     p.curves ? ras::PATH_CURVE4 : ras::PATH_LINE_TO);
    if (!p.stroke) {
      path.ClosePolygon();
      r.SetFillColor(p.rgb);
      r.FillPath(curves, p.even_odd);
      continue;
    }
    ras::CStrokeGenerator& g = stroke.Generator();
    // The generator gets half the line width in pixels: 3 points become 3 * 2.083 / 2 = 3.125.
    g.m_Width = g.m_WidthX = g.m_WidthY = p.width * kScale / 2;
    g.m_WidthEps = g.m_Width / 1024;
    g.m_LineCap = p.cap;
    g.m_LineJoin = p.join;
    // The generator is shared by all paths, so the old pattern is cleared before the new one is
    // added; 6 and 3 points become 12.5 and 6.25 pixels.
    if (p.dashed) {
      dash.generator().RemoveAllDashes();
      dash.generator().AddDash(6 * kScale, 3 * kScale);
      dash.generator().DashStart(0);
    }
    r.SetStrokeColor(p.rgb);
    r.StrokePath(p.dashed);
  }
}

void BM_RasterizeRandomPaths(benchmark::State& state) {
  const auto paths = MakePaths(int(state.range(0)));
  // Rounds to the nearest pixel: 1239.6 by 1754.2 becomes 1240 by 1754.
  const int w = int(kPageW * kScale + 0.5), h = int(kPageH * kScale + 0.5);
  ras::CRasterBuffer out;
  out.Init(std::uint32_t(w), std::uint32_t(h), w * 4, true);
  std::atomic<std::int32_t> abort_flag{0};
  std::int32_t dirty[4] = {INT_MAX, INT_MAX, INT_MIN + 1, INT_MIN + 1};
  // Each object below points at earlier ones and the rasterizer at most of them, so this order
  // also destroys them safely, users first.
  ras::CClipPolygons polygons;
  ras::CPathStorage path;
  ras::CCurveConverter curves(&path);
  ras::CStrokeConverter stroke(curves);
  ras::CDashConverter dash(curves);
  ras::CDashedStrokeConverter dashed(dash);
  ras::TRasterizerSetup setup{&abort_flag, &out, dirty, &polygons, &stroke, &dashed};
  auto r = ras::CreateRasterizer(ras::pxfRGBA, setup);
  for (auto _ : state) {
    // Repaints the page opaque white, so each iteration blends onto the same background; the
    // clearing is part of the measured time.
    std::memset(out.Data(), 0xFF, std::size_t(w) * std::size_t(h) * 4);
    r->BeginPage(0);
    r->SetBackground(1);
    DrawPaths(*r, path, curves, stroke, dash, paths);
    benchmark::DoNotOptimize(out.Data());
  }
  state.counters["paths"] = benchmark::Counter(double(paths.size()) * double(state.iterations()),
                                               benchmark::Counter::kIsRate);
}

// The same page drawn by mutool (PDF parsing included, file writing not
// avoidable: a PAM file in /tmp).
void BM_MutoolDrawSamePaths(benchmark::State& state) {
  const auto paths = MakePaths(int(state.range(0)));
  const std::string pdf = "/tmp/tarvoni_raster_paths_bench.pdf",
                    pam = "/tmp/tarvoni_raster_paths_bench.pam";
  reference_page::WritePagePdf(PdfContent(paths), kPageW, kPageH, pdf);
  const std::string cmd =
      "mutool draw -q -A 8 -c rgba -r 150 -o " + pam + " " + pdf + " 2>/dev/null";
  // An untimed first run finds out whether mutool works, and a failure leaves before any iteration
  // is measured.
  if (std::system(cmd.c_str()) != 0) {
    state.SkipWithError("mutool is not installed");
    return;
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int rc = std::system(cmd.c_str());
    benchmark::DoNotOptimize(rc);
    // The drawing happens in a child process, whose processor time this process's own clock would
    // miss, so the wall time is handed over by hand; UseManualTime at the registration makes it
    // count.
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["paths"] = benchmark::Counter(double(paths.size()) * double(state.iterations()),
                                               benchmark::Counter::kIsRate);
  std::remove(pdf.c_str());
  std::remove(pam.c_str());
}

BENCHMARK(BM_RasterizeRandomPaths)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MutoolDrawSamePaths)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

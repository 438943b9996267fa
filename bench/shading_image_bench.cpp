// An axial shading over an A4 page and a rotated RGB image interpolated
// bilinearly over most of it, painted into an RGBA buffer at 150 dpi,
// beside mutool drawing the same pages at the same resolution.
#include <atomic>
#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../tests/quelmir/reference_page.h"
#include "quelmir/pixfmt/qlm_pixel_formats.h"
#include "quelmir/raster/qlm_rasterizer.h"
#include "quelmir/shading/qlm_shading_painters.h"

namespace {

constexpr int kPageW = 595, kPageH = 842;  // A4 in points
// PDF units are 1/72 inch, so one point becomes 150 / 72 = 2.0833 pixels.
constexpr double kScale = 150.0 / 72.0;
constexpr int kImageW = 640, kImageH = 480;

// Holds what one rasterizer draws with. The members stand in order of dependency: curves points at
// path, stroke and dash take curves, dashed takes dash, and r comes last because it is created
// from pointers to the others and must be destroyed before them. A4 gives 595 * 2.0833 + 0.5 =
// 1240.08, so w is 1240, and h is 1754 in the same way.
struct Page {
  int w = int(kPageW * kScale + 0.5), h = int(kPageH * kScale + 0.5);
  ras::CRasterBuffer out;
  std::atomic<std::int32_t> abort_flag{0};
  // The first pair starts at the top of the int range and the second near the bottom, the form of
  // an empty box. Begin() does not set it back between passes.
  std::int32_t dirty[4] = {INT_MAX, INT_MAX, INT_MIN + 1, INT_MIN + 1};
  ras::CClipPolygons polygons;
  ras::CPathStorage path;
  ras::CCurveConverter curves{&path};
  ras::CStrokeConverter stroke{curves};
  ras::CDashConverter dash{curves};
  ras::CDashedStrokeConverter dashed{dash};
  std::unique_ptr<ras::IRasterizer> r;

  Page() {
    out.Init(std::uint32_t(w), std::uint32_t(h), w * 4, true);
    ras::TRasterizerSetup setup{&abort_flag, &out, dirty, &polygons, &stroke, &dashed};
    r = ras::CreateRasterizer(ras::pxfRGBA, setup);
  }
  // Called at the start of every pass, so each one paints onto the same opaque white page.
  // Clearing the buffer is therefore part of the measured time. The memset size relies on the row
  // stride of w * 4 bytes given to Init.
  void Begin() {
    std::memset(out.Data(), 0xFF, std::size_t(w) * std::size_t(h) * 4);
    r->BeginPage(0);
    r->SetBackground(1);
    const float clip[4] = {0, 0, float(w), float(h)};
    r->SetClipRect(clip);
  }
};

// Clamps to 0..1 and rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. The result is 32
// bits wide so that the caller can shift it into a packed colour.
std::uint32_t Byte(float v) { return std::uint32_t(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255 + 0.5f); }

void BM_AxialShading(benchmark::State& state) {
  Page page;
  // The first function blends from red to (0, 0.3, 1) as t runs from 0 to 1, the same ramp as /C0
  // and /C1 in the mutool page. The second packs the result with red in the low byte: t = 0.5
  // gives 128, 38 and 128, packed as 0x802680.
  ras::CShadingColors colors(
      ras::FAMILY_RGB,
      {[](const float* in, int, float* out) {
        const float t = std::fmin(std::fmax(in[0], 0.0f), 1.0f);
        out[0] = 1 - t, out[1] = 0.3f * t, out[2] = t;
      }},
      3, [](const float* v) { return Byte(v[0]) | Byte(v[1]) << 8 | Byte(v[2]) << 16; });
  ras::TShading s;
  // These fields must stay equal to the shading dictionary in BM_MutoolAxialShading, or the two
  // timings no longer compare the same picture: type 2, the same four coordinates in points, and
  // extend 3 for both ends.
  s.type = 2;
  s.colors = &colors;
  s.coord_count = 4;
  s.coords[0] = 50, s.coords[1] = 100, s.coords[2] = 545, s.coords[3] = 742;
  s.extend = 3;
  // PDF's y axis points up and the buffer's rows run down, so y is negated and shifted by the page
  // height: the point (50, 100) lands at pixel (104.2, 1545.8).
  const double m[6] = {kScale, 0, 0, -kScale, 0, kPageH * kScale};
  const float clip[4] = {0, 0, float(page.w), float(page.h)};
  for (auto _ : state) {
    page.Begin();
    ras::DrawAxialShading(*page.r, s, m, clip);
    benchmark::DoNotOptimize(page.out.Data());
  }
}

// m_Rows points into m_Pixels, so m_Pixels must not be resized once the constructor has run, and
// an object of this class must outlive any use of the rows Decode hands out.
class ImagePixels : public ras::IImageSource {
 public:
  ImagePixels() : m_Pixels(std::size_t(kImageW) * kImageH * 3) {
    // Here x counts bytes, not pixels, so the three channels of a pixel differ; x / 3 is the pixel
    // column. For x = 3, y = 32 the value is (21 + 96) ^ 1 = 116. The cast keeps the low 8 bits.
    for (int y = 0; y < kImageH; ++y)
      for (int x = 0; x < kImageW * 3; ++x)
        m_Pixels[std::size_t(y) * kImageW * 3 + std::size_t(x)] = std::uint8_t((x * 7 + y * 3) ^ (x / 3 * y / 32));
    // The row table runs bottom up: m_Rows[0] is row 479. PdfData keeps the top row first, as a
    // PDF image stream needs.
    for (int y = kImageH - 1; y >= 0; --y) m_Rows.push_back(m_Pixels.data() + std::size_t(y) * kImageW * 3);
  }
  bool Interpolate() const override { return true; }
  std::uint32_t BitsPerPixel() const override { return 24; }
  // Ignores the requested size and hands out the full image by pointer, with no copying, so the
  // benchmark times the drawing and not a decoder.
  bool Decode(int, std::uint32_t, std::uint32_t, ras::TDecodedImage& out) override {
    out.width = kImageW, out.height = kImageH, out.channels = 3, out.rows = m_Rows.data();
    return true;
  }
  std::string PdfData() const { return std::string(m_Pixels.begin(), m_Pixels.end()); }

 private:
  std::vector<std::uint8_t> m_Pixels;
  std::vector<const std::uint8_t*> m_Rows;
};

// Image matrix in page space: 500 x 375 points turned by 20 degrees.
const double kImageMatrix[6] = {469.85, 171.01, -128.26, 352.38, 100, 120};

void BM_BilinearImage(benchmark::State& state) {
  Page page;
  ImagePixels image;
  const double* a = kImageMatrix;
  // The image matrix followed by the page's scale and flip: both y components change sign, and the
  // origin (100, 120) moves to pixel (208.3, 1504.2).
  const double m[6] = {kScale * a[0], -kScale * a[1], kScale * a[2],
                       -kScale * a[3], kScale * a[4], kScale * (kPageH - a[5])};
  for (auto _ : state) {
    page.Begin();
    page.r->RenderImage(image, m, kScale);
    benchmark::DoNotOptimize(page.out.Data());
  }
}

void MutoolDraw(benchmark::State& state, const std::string& name, const std::string& content,
                const std::string& resources, const std::vector<std::string>& objects) {
  const std::string pdf = "/tmp/tarvoni_" + name + "_bench.pdf", pam = "/tmp/tarvoni_" + name + "_bench.pam";
  // The resource strings name the shading or image as 5 0 R, so they depend on the number
  // WritePagePdf gives the first entry of objects.
  reference_page::WritePagePdf(content, kPageW, kPageH, pdf, resources, objects);
  const std::string cmd = "mutool draw -q -A 8 -c rgba -r 150 -o " + pam + " " + pdf + " 2>/dev/null";
  // This untimed run checks that the command works before anything is measured.
  if (std::system(cmd.c_str()) != 0) {
    state.SkipWithError("mutool is not installed");
    return;
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int rc = std::system(cmd.c_str());
    benchmark::DoNotOptimize(rc);
    // Wall time is reported by hand because the work happens in a child process; the registrations
    // below need UseManualTime for it to count.
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::remove(pdf.c_str());
  std::remove(pam.c_str());
}

// mutool's times include starting the program and parsing the page.
void BM_MutoolAxialShading(benchmark::State& state) {
  MutoolDraw(state, "axial", "/Sh0 sh", "<< /Shading << /Sh0 5 0 R >> >>",
             {"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [50 100 545 742] /Extend [true true]"
              " /Function << /FunctionType 2 /Domain [0 1] /N 1 /C0 [1 0 0] /C1 [0 0.3 1] >> >>"});
}

void BM_MutoolBilinearImage(benchmark::State& state) {
  ImagePixels image;
  std::string content = "q ";
  // The matrix goes in unscaled and unflipped, in points; mutool applies the resolution itself.
  for (double v : kImageMatrix) content += std::to_string(v) + " ";
  content += "cm /Im0 Do Q";
  MutoolDraw(state, "image", content, "<< /XObject << /Im0 5 0 R >> >>",
             {reference_page::StreamObject("/Type /XObject /Subtype /Image /Width " + std::to_string(kImageW) +
                                               " /Height " + std::to_string(kImageH) +
                                               " /BitsPerComponent 8 /ColorSpace /DeviceRGB /Interpolate true",
                                           image.PdfData())});
}

BENCHMARK(BM_AxialShading)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MutoolAxialShading)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BilinearImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MutoolBilinearImage)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

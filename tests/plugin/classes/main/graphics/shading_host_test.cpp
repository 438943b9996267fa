// A host program that paints axial and radial shadings through TarvoniZVK.
// The file is checked with qpdf and rendered with pdftoppm to read pixels.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document_fixture.h"

namespace shading_host_test {

namespace {

// Used where a rectangle should only form a path for clipping and leave no paint of its own.
constexpr std::int32_t fmNoFill = 10;

struct Pixel {
  int r, g, b;
};

// The tolerance applies to each channel separately and absorbs rounding in the renderer.
bool Near(const Pixel& p, int r, int g, int b, int tolerance = 10) {
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

class ShadingHost : public DocumentTest {
 protected:
  template <class... A>
  bool Do(const char* method, A... args) {
    return host.Call<bool>(doc, method, args...);
  }
  template <class... A>
  std::int32_t Int(const char* method, A... args) {
    return host.Call<std::int32_t>(doc, method, args...);
  }
  // The pixel at (x, y up) of page 1 drawn at 72 dpi.
  Pixel At(const std::string& pdf, double x, double y) {
    // Every call renders the page again into the same .ppm file, so the PDF must already be
    // closed.
    const std::string stem = pdf + "_px";
    const std::string cmd = "pdftoppm -r 72 -f 1 -l 1 -singlefile '" + pdf + "' '" + stem + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return {-1, -1, -1};
    const std::string bytes = ReadFile(stem + ".ppm");
    int w = 0, h = 0, max = 0, used = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3) return {-1, -1, -1};
    // Fractions are cut off, so 200.5 reads column 200. On a 595 x 842 raster, (200.5, 720) is in
    // row 121 and starts (121 * 595 + 200) * 3 = 216585 bytes after the header and its one
    // whitespace.
    const std::size_t i = std::size_t(used + 1) + (std::size_t(h - 1 - int(y)) * std::size_t(w) + std::size_t(x)) * 3;
    if (i + 2 >= bytes.size()) return {-1, -1, -1};
    return {(unsigned char)bytes[i], (unsigned char)bytes[i + 1], (unsigned char)bytes[i + 2]};
  }
};

TEST_F(ShadingHost, PaintsAxialAndRadialShadings) {
  const std::string path = TempPath("shadings_host.pdf");
  std::remove(path.c_str());
  simhost::Object* file = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  host.Unlock(file);
  ASSERT_TRUE(Do("Append"));
  EXPECT_FALSE(Do("ApplyShading", std::int32_t(0)));  // none made yet

  // Red to blue along x 100 .. 300, continued on both sides.
  const std::int32_t axial = Int("CreateAxialShading", 100.0, 0.0, 300.0, 0.0, 1.0, std::int32_t(0x0000FF),
                                 std::int32_t(0xFF0000), true, true);
  ASSERT_EQ(axial, 0);
  // The shading is continued past both ends, so the clip rectangle is what limits it to a strip.
  // Restoring the state drops the clip again; otherwise the radial shading, centred at y 400,
  // would fall outside the strip at y 700 to 750.
  ASSERT_TRUE(Do("SaveGraphicState"));
  ASSERT_TRUE(Do("Rectangle", 50.0, 700.0, 300.0, 50.0, fmNoFill));
  ASSERT_TRUE(Do("ClipPath", std::int32_t(0), fmNoFill));
  ASSERT_TRUE(Do("ApplyShading", axial));
  ASSERT_TRUE(Do("RestoreGraphicState"));

  // Black at the centre to white at radius 100, not continued.
  const std::int32_t radial = Int("CreateRadialShading", 300.0, 400.0, 0.0, 300.0, 400.0, 100.0, 1.0,
                                  std::int32_t(0), std::int32_t(0xFFFFFF), false, false);
  // Axial and radial shadings share one handle count, so the next handle, 2, is still unknown and
  // is refused below.
  ASSERT_EQ(radial, 1);
  ASSERT_TRUE(Do("ApplyShading", radial));
  EXPECT_FALSE(Do("ApplyShading", std::int32_t(2)));
  ASSERT_TRUE(Do("EndPage"));
  ASSERT_TRUE(Do("CloseFile"));

  FILE* p = popen(("qpdf --check '" + path + "' 2>&1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << out;

  // x 60 and x 340 lie outside the axis from 100 to 300 but inside the clip, so they show the
  // continued end colours. At 200.5 the position is 100.5 / 200, about half red and half blue.
  EXPECT_TRUE(Near(At(path, 60, 720), 255, 0, 0));
  EXPECT_TRUE(Near(At(path, 200.5, 720), 128, 0, 128));
  EXPECT_TRUE(Near(At(path, 340, 720), 0, 0, 255));
  EXPECT_TRUE(Near(At(path, 300.5, 400.5), 0, 0, 0));
  // 50.5 of 100 units from the centre gives about 0.505 * 255 = 129, within the tolerance of 128.
  EXPECT_TRUE(Near(At(path, 350.5, 400.5), 128, 128, 128));
}

} // namespace

}  // namespace shading_host_test

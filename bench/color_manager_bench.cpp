// Converting a 2048 x 1536 RGB buffer to CMYK: through the colour manager's
// device transform (the profiles of a colour-management set-up), through
// lcms2 directly with the same profiles, and colour by colour through an
// ICC-based colour space as content conversion does. The difference of the
// first two is the colour manager's overhead.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <lcms2.h>

#include "foundation/drv_errlog.h"
#include "tarvoni/colour/drv_color_management.h"
#include "tarvoni/colour/pdf_colorspace_icc.h"
#include "tarvoni/colour/pdf_colorspace_list.h"

using namespace Tarvoni;

namespace {

constexpr std::size_t kWidth = 2048;
constexpr std::size_t kHeight = 1536;
constexpr std::size_t kPixels = kWidth * kHeight;

std::string Load(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string& RGBProfile() {
  static const std::string bytes = Load("/usr/share/color/icc/sRGB.icc");
  return bytes;
}
const std::string& CMYKProfile() {
  static const std::string bytes = Load("/usr/share/color/icc/ghostscript/default_cmyk.icc");
  return bytes;
}

std::vector<std::uint8_t> Source() {
  std::vector<std::uint8_t> rgb(kPixels * 3);
  for (std::size_t i = 0; i < kPixels; ++i) {
    rgb[3 * i] = static_cast<std::uint8_t>(i % kWidth);
    rgb[3 * i + 1] = static_cast<std::uint8_t>(i / kWidth);
    rgb[3 * i + 2] = static_cast<std::uint8_t>(i * 7);
  }
  return rgb;
}

// The set-up a document uses for CMYK output with an RGB input profile.
struct ManagedSetUp {
  DOCDRV::CErrLog log;
  CPDFColorSpaces spaces;
  CColorManager manager{&log, &spaces};
  bool ok = false;
  ManagedSetUp() {
    TPDFColorProfilesEx p{};
    p.DefInRGB = RGBProfile().data();
    p.DefInRGBSize = static_cast<std::uint32_t>(RGBProfile().size());
    p.DeviceProfile = CMYKProfile().data();
    p.DeviceProfileSize = static_cast<std::uint32_t>(CMYKProfile().size());
    ok = manager.InitFromBuffers(&p, 1, 0) == 0;
  }
};

void ColourManagerBuffer(benchmark::State& state) {
  ManagedSetUp setUp;
  if (!setUp.ok) return state.SkipWithError("profiles missing: scripts/install-deps installs them");
  const std::vector<std::uint8_t> rgb = Source();
  std::vector<std::uint8_t> cmyk(kPixels * 4);
  for (auto _ : state) {
    cmsHTRANSFORM t = setUp.manager.CreateDeviceTransform(0, 1, riRelativeColorimetric);
    cmsDoTransform(t, rgb.data(), cmyk.data(), static_cast<cmsUInt32Number>(kPixels));
    cmsDeleteTransform(t);
    benchmark::DoNotOptimize(cmyk.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPixels));
}
BENCHMARK(ColourManagerBuffer)->Unit(benchmark::kMillisecond);

void LcmsDirectBuffer(benchmark::State& state) {
  cmsHPROFILE in = cmsOpenProfileFromMem(RGBProfile().data(), static_cast<cmsUInt32Number>(RGBProfile().size()));
  cmsHPROFILE out = cmsOpenProfileFromMem(CMYKProfile().data(), static_cast<cmsUInt32Number>(CMYKProfile().size()));
  if (!in || !out) return state.SkipWithError("profiles missing: scripts/install-deps installs them");
  const std::vector<std::uint8_t> rgb = Source();
  std::vector<std::uint8_t> cmyk(kPixels * 4);
  for (auto _ : state) {
    cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_CMYK_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsDoTransform(t, rgb.data(), cmyk.data(), static_cast<cmsUInt32Number>(kPixels));
    cmsDeleteTransform(t);
    benchmark::DoNotOptimize(cmyk.data());
  }
  cmsCloseProfile(in);
  cmsCloseProfile(out);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPixels));
}
BENCHMARK(LcmsDirectBuffer)->Unit(benchmark::kMillisecond);

// One colour per call through an ICC-based space: the transform is built
// once and cached in the space; each call is one cmsDoTransform of a pixel.
void ICCSpacePerColour(benchmark::State& state) {
  ManagedSetUp setUp;
  if (!setUp.ok) return state.SkipWithError("profiles missing: scripts/install-deps installs them");
  CICCProfStream stream;
  stream.N = 3;
  stream.Append(RGBProfile().data(), static_cast<std::uint32_t>(RGBProfile().size()));
  CICCBasedColorSpace space(&setUp.manager);
  space.SetProfileStream(&stream);
  space.SetAlternate(setUp.spaces.Device(0));
  if (space.PrepareConversion(riRelativeColorimetric, 1) != 0) return state.SkipWithError("no transform");
  const std::vector<std::uint8_t> rgb = Source();
  std::vector<std::uint8_t> cmyk(kPixels * 4);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kPixels; ++i) space.ConvertToCMYK(&rgb[3 * i], &cmyk[4 * i]);
    benchmark::DoNotOptimize(cmyk.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPixels));
}
BENCHMARK(ICCSpacePerColour)->Unit(benchmark::kMillisecond);

} // namespace

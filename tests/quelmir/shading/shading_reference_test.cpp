// A table of shadings (axial and radial with and without /Extend, function
// based, free-form and lattice triangle meshes, Coons and tensor-product
// patches) painted into every pixel format and compared with the same page
// drawn by mutool.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/drv_errlog.h"
#include "quelmir/raster/raster_target.h"
#include "quelmir/reference_page.h"
#include "quelmir/shading/qlm_shading_painters.h"
#include "shading_case.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/colour/pdf_function.h"
#include "tarvoni/content/pdf_shading.h"
#include "tarvoni/content/pdf_shading_raster.h"
#include "test_requirements.h"
#include "test_build.h"

namespace shading_reference_test {

namespace {

using namespace ras;
using namespace shading_test;
using raster_test::Target;

// MeshParams and PutPoint repeat this page size as the literals 120 and 90, so all of them have to
// change together.
constexpr int kPageW = 120, kPageH = 90;  // points

// Bit-packed stream data with the parameters needed to decode it. ShadingObject writes the pair
// into the PDF and Paint hands the same pair to the engine, so both renderers start from identical
// bytes.
struct Mesh {
  std::string data;
  TMeshStreamParams params;
};

// A colour between the start and end colours of the family.
std::vector<float> Mix(int family, float t) {
  // Both colours have the same number of components for a family, which the loop relies on. For
  // gray, t = 0.5 gives 0.1 + 0.5 * 0.8 = 0.5.
  std::vector<float> a = StartColour(family), b = EndColour(family);
  for (std::size_t k = 0; k < a.size(); ++k) a[k] += t * (b[k] - a[k]);
  return a;
}

// With functions set, a vertex carries one function parameter in place of a colour, so /Decode
// ends in one 0..1 pair rather than one per component: RGB gets 10 numbers without functions and 6
// with them.
TMeshStreamParams MeshParams(int family, bool functions, int type) {
  TMeshStreamParams p;
  p.bits_per_coordinate = 16;
  p.bits_per_component = 8;
  // A lattice (type 5) has no edge flags; its triangles follow from the row length instead.
  // Lattice has to write exactly three vertices per row to agree with this.
  p.bits_per_flag = type == 5 ? 0 : 8;
  p.vertices_per_row = type == 5 ? 3 : 0;
  p.components = Components(family);
  // Maps the full 16-bit coordinate range back to page points; PutPoint applies the inverse.
  p.decode = {0, 120, 0, 90};
  for (int k = 0; k < (functions ? 1 : Components(family)); ++k) p.decode.push_back(0), p.decode.push_back(1);
  return p;
}

// Rounds to the nearest 16-bit step: x = 60 becomes 32767.5 + 0.5 = 32768. Points must lie within
// 0..120 by 0..90, because a negative or larger value has no 16-bit code under this /Decode.
void PutPoint(BitWriter& w, double x, double y) {
  w.Put(std::uint32_t(x / 120 * 65535 + 0.5), 16);
  w.Put(std::uint32_t(y / 90 * 65535 + 0.5), 16);
}
void PutColour(BitWriter& w, const std::vector<float>& c) {
  for (float v : c) w.Put(std::uint32_t(v * 255 + 0.5f), 8);
}

// Four vertices that make two triangles, with the colour stored directly at each vertex.
Mesh FreeForm(int family) {
  BitWriter w;
  const double pts[4][2] = {{10, 10}, {110, 20}, {40, 82}, {112, 86}};
  const float mix[4] = {0, 1, 0.5f, 0.2f};
  for (int i = 0; i < 4; ++i) {
    // Flag 0 on the first three vertices starts a new triangle. Flag 1 on the fourth joins it to
    // the last two vertices, so the triangles are (0, 1, 2) and (1, 2, 3).
    w.Put(i < 3 ? 0 : 1, 8);
    PutPoint(w, pts[i][0], pts[i][1]);
    PutColour(w, Mix(family, mix[i]));
    // Each vertex record has to end on a byte boundary. Flag, coordinates and components are
    // already whole bytes here, so this only adds padding if the bit widths change.
    w.Align();
  }
  return {w.Data(), MeshParams(family, false, 4)};
}

// Nine vertices written row by row without flags. Each carries a single function parameter, so the
// family changes the colour ramp and not the stream.
Mesh Lattice(int family) {
  BitWriter w;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // The middle row is shifted 6 points right and the middle column 5 points up, so the cells
      // are not plain rectangles.
      PutPoint(w, 8 + 50 * j + (i == 1 ? 6 : 0), 6 + 38 * i + (j == 1 ? 5 : 0));
      // The parameter runs 0, 0.25, 0.5, 0.75, 1 and then starts again at the sixth vertex, so the
      // shades both rise and fall across the mesh. 0.25 is stored as 64.
      w.Put(std::uint32_t(((i * 3 + j) % 5) / 4.0 * 255 + 0.5), 8);
    }
  return {w.Data(), MeshParams(family, true, 5)};
}

// A patch bulging in every direction, corner colours from the family mix.
double Px(int r, int c) { return 14 + 30 * c + (r == 1 || r == 2 ? (c == 0 ? -8 : c == 3 ? 8 : 0) : 0) + (c == 1 ? r * 3 : 0); }
// The two middle columns bow outwards by 6 at the top and bottom rows: Py(0, 1) is 2 and Py(3, 1)
// is 86, still inside the 0..90 that PutPoint can store.
double Py(int r, int c) { return 8 + 24 * r + (c == 1 || c == 2 ? (r == 0 ? -6 : r == 3 ? 6 : 0) : 0); }

// Writes one patch record in stream order: flag, 12 outline points, four inner points for type 7
// only, then four corner colours.
Mesh Patch(int family, int type) {
  BitWriter w;
  // Flag 0 means the patch shares no edge with an earlier one, so all its points and all four
  // colours must follow.
  w.Put(0, 8);
  // Row and column pairs walking once round the outline: along row 0, down column 3, back along
  // row 3 and up column 0.
  const int boundary[12][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3},
                               {3, 3}, {3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0}};
  for (const auto& b : boundary) PutPoint(w, Px(b[0], b[1]), Py(b[0], b[1]));
  if (type == 7) {
    // The inner points go round in the same sense as the outline. They are moved by (10, -8) off
    // the Px/Py grid to pull the tensor surface to one side.
    const int inner[4][2] = {{1, 1}, {1, 2}, {2, 2}, {2, 1}};
    for (const auto& b : inner) PutPoint(w, Px(b[0], b[1]) + 10, Py(b[0], b[1]) - 8);
  }
  // In outline order, for the corners (0, 0), (0, 3), (3, 3) and (3, 0).
  const float mix[4] = {0, 1, 0.3f, 0.7f};
  for (float m : mix) PutColour(w, Mix(family, m));
  return {w.Data(), MeshParams(family, false, type)};
}

// One table row, from which both the PDF object and the rasterizer's description are built.
struct ShadingCase {
  const char* name;
  int type;
  // Pasted unchanged into the PDF and also parsed by Paint, which splits at whitespace: keep a
  // space between a key and its array, and none just inside the brackets.
  std::string entries;  // beyond /ShadingType and /ColorSpace
  // ShadingObject writes /Matrix for type 1 only, so the other types must keep the identity here
  // or the two pictures would be placed differently.
  double matrix[6];     // shading space to page space
  // Null for types 1 to 3; types 4 and up need it, since their stream is read without a further
  // check.
  std::function<Mesh(int)> mesh;
};

const std::vector<ShadingCase>& Cases() {
  // Static, so that every call returns the same vector: the test takes a case's index from its
  // address relative to Cases().data().
  static const std::vector<ShadingCase> cases = {
      {"axial", 2, "/Coords [20 20 100 70]", {1, 0, 0, 1, 0, 0}, nullptr},
      {"axial extended", 2, "/Coords [40 30 80 60] /Extend [true true]", {1, 0, 0, 1, 0, 0}, nullptr},
      {"axial vertical, start extended", 2, "/Coords [60 20 60 70] /Extend [true false]",
       {1, 0, 0, 1, 0, 0}, nullptr},
      {"axial domain", 2, "/Coords [10 10 110 10] /Domain [0.25 0.75] /Extend [false true]",
       {1, 0, 0, 1, 0, 0}, nullptr},
      {"radial nested extended", 2 + 1, "/Coords [60 45 5 60 45 40] /Extend [true true]",
       {1, 0, 0, 1, 0, 0}, nullptr},
      {"radial nested", 3, "/Coords [55 40 10 60 45 40]", {1, 0, 0, 1, 0, 0}, nullptr},
      {"radial cone extended", 3, "/Coords [30 40 8 85 50 25] /Extend [true true]",
       {1, 0, 0, 1, 0, 0}, nullptr},
      {"radial cone", 3, "/Coords [30 40 8 85 50 25]", {1, 0, 0, 1, 0, 0}, nullptr},
      {"function based", 1, "/Domain [0 1 0 1]", {100, 0, 0, 70, 10, 10}, nullptr},
      {"free-form triangles", 4, "", {1, 0, 0, 1, 0, 0}, FreeForm},
      {"lattice triangles", 5, "", {1, 0, 0, 1, 0, 0}, Lattice},
      {"coons patch", 6, "", {1, 0, 0, 1, 0, 0}, [](int f) { return Patch(f, 6); }},
      {"tensor patch", 7, "", {1, 0, 0, 1, 0, 0}, [](int f) { return Patch(f, 7); }},
  };
  return cases;
}

// The PostScript function of the function-based case and the same in C++.
const char* PostScriptOf(int family) {
  // The stack starts as x y. "mul" leaves x*y, "0.5" leaves x y 0.5, and "2 copy mul 0" leaves x y
  // x*y 0: one value per component, in the order EvaluateXY writes them.
  return family == FAMILY_GRAY ? "{ mul }" : family == FAMILY_RGB ? "{ 0.5 }" : "{ 2 copy mul 0 }";
}
// Must stay equal to PostScriptOf for each family. For CMYK, the input (0.5, 0.4) gives 0.5, 0.4,
// 0.2, 0.
void EvaluateXY(int family, const float* in, float* out) {
  if (family == FAMILY_GRAY) {
    out[0] = in[0] * in[1];
  } else {
    out[0] = in[0], out[1] = in[1], out[2] = family == FAMILY_RGB ? 0.5f : in[0] * in[1];
    if (family == FAMILY_CMYK) out[3] = 0;
  }
}

std::string PdfMatrix(const double* m) {
  std::ostringstream s;
  s << "[";
  for (int i = 0; i < 6; ++i) s << m[i] << " ";
  s << "]";
  return s.str();
}

// The shading object of the PDF page.
std::string ShadingObject(const ShadingCase& c, int family, Mesh* mesh) {
  std::ostringstream dict;
  dict << "/ShadingType " << c.type << " /ColorSpace " << SpaceName(family) << " " << c.entries;
  if (c.type == 1) {
    const std::string ps = PostScriptOf(family);
    // The page's resources name the shading as object 5, and the test adds the PostScript function
    // right after it, as object 6.
    dict << " /Matrix " << PdfMatrix(c.matrix) << " /Function 6 0 R";
    return "<< " + dict.str() + " >>";
  }
  if (c.type <= 3) return "<< " + dict.str() + " /Function " + ExponentialPdf(family) + " >>";
  const TMeshStreamParams& p = mesh->params;
  dict << " /BitsPerCoordinate " << p.bits_per_coordinate << " /BitsPerComponent "
       << p.bits_per_component;
  // The lattice replaces the flag width by its row length, and it is the one mesh here with a
  // function; the other meshes carry finished colours.
  if (c.type != 5) dict << " /BitsPerFlag " << p.bits_per_flag;
  if (c.type == 5) dict << " /VerticesPerRow " << p.vertices_per_row << " /Function "
                        << ExponentialPdf(family);
  dict << " /Decode " << PdfArray(p.decode);
  return reference_page::StreamObject(dict.str(), mesh->data);
}

// Paints one case into t and returns false if a mesh cannot be prepared or DrawShading fails. The
// mesh argument is read only for types 4 and up.
bool Paint(Target& t, const ShadingCase& c, int family, double scale, Mesh* mesh) {
  const float clip[4] = {0, 0, float(t.out.Width()), float(t.out.Height())};
  t.r->SetClipRect(clip);
  TShading s;
  s.type = c.type;
  std::unique_ptr<CShadingColors> colors;
  if (c.type == 1) {
    CShadingColors::TFunction f = [family](const float* in, int, float* out) {
      EvaluateXY(family, in, out);
    };
    colors = std::make_unique<CShadingColors>(family, std::vector<CShadingColors::TFunction>{f},
                                              Components(family),
                                              [family](const float* v) { return Pack(family, v); });
  } else if (c.type <= 3 || c.type == 5) {
    colors = ExponentialColors(family);
  } else {
    colors = DirectColors(family);
  }
  s.colors = colors.get();
  // /Coords, /Domain and /Extend as the renderer reads them.
  std::istringstream in(c.entries);
  // "/Coords [20 20 100 70]" arrives as the tokens "[20", "20", "100" and "70]". Brackets are
  // stripped before the conversion, and the closing one ends the array so that the next token is
  // read as a key again.
  for (std::string key; in >> key;) {
    std::string tok;
    if (key == "/Coords" || key == "/Domain") {
      float* into = key == "/Coords" ? s.coords : s.domain;
      int& count = key == "/Coords" ? s.coord_count : s.domain_count;
      count = 0;
      bool closed = false;
      while (!closed && count < 6 && in >> tok) {
        closed = tok.back() == ']';
        if (closed) tok.pop_back();
        if (!tok.empty() && tok[0] == '[') tok.erase(0, 1);
        if (!tok.empty()) into[count++] = std::stof(tok);
      }
    } else if (key == "/Extend") {
      std::string a, b;
      in >> a >> b;
      // Bit 0 extends the start and bit 1 the end: "[false true]" gives 2.
      s.extend = (a.find("true") != std::string::npos ? 1u : 0u) |
                 (b.find("true") != std::string::npos ? 2u : 0u);
    }
  }
  // Meshes are decoded by the engine's shading preparation, as the page
  // renderer has them decoded.
  Tarvoni::CGrayColorSpace gray(nullptr);
  Tarvoni::CRGBColorSpace rgb(nullptr);
  Tarvoni::CCMYKColorSpace cmyk(nullptr);
  Tarvoni::CExponentialFunction ramp;
  // Holds plain pointers to the colour spaces and to ramp, so these are declared outside the
  // branch and live until DrawShading has returned.
  Tarvoni::CPDFShading prepared;
  std::unique_ptr<Tarvoni::CShadingRasterView> view;
  if (c.type >= 4) {
    const TMeshStreamParams& p = mesh->params;
    prepared.ShadingType = c.type;
    prepared.ColorSpace = family == FAMILY_GRAY ? static_cast<Tarvoni::IPDFColorSpace*>(&gray)
                          : family == FAMILY_RGB ? static_cast<Tarvoni::IPDFColorSpace*>(&rgb)
                                                 : static_cast<Tarvoni::IPDFColorSpace*>(&cmyk);
    prepared.BitsPerCoordinate = std::uint32_t(p.bits_per_coordinate);
    prepared.BitsPerComponent = std::uint32_t(p.bits_per_component);
    // For a lattice this field carries the vertices per row instead of a flag width.
    prepared.BitsPerFlag = std::uint32_t(c.type == 5 ? p.vertices_per_row : p.bits_per_flag);
    // For meshes the /Decode array is passed in Domain.
    prepared.Domain = p.decode;
    if (c.type == 5) {
      // The same end colours that ExponentialPdf writes into the PDF.
      ramp.C0 = StartColour(family);
      ramp.C1 = EndColour(family);
      ramp.Domain() = {0, 1};
      prepared.Functions.push_back(&ramp);
    }
    prepared.MeshData().Write(reinterpret_cast<const std::uint8_t*>(mesh->data.data()),
                              std::uint32_t(mesh->data.size()));
    DOCDRV::CErrLog log;
    if (!prepared.PrepareRender(log, family, nullptr)) {
      ADD_FAILURE() << c.name << ": the shading is refused";
      return false;
    }
    view = Tarvoni::CShadingRasterView::Create(prepared);
    if (!view) return false;
  }
  // Shading space to page space to device pixels (y down).
  const double* a = c.matrix;
  // Scales and flips y in one matrix. At 72 dpi the function-based case {100, 0, 0, 70, 10, 10}
  // becomes {100, 0, 0, -70, 10, 80}: (0, 0) lands on pixel position (10, 80) and (1, 1) on (110,
  // 10).
  const double m[6] = {scale * a[0], -scale * a[1], scale * a[2],
                       -scale * a[3], scale * a[4], scale * (kPageH - a[5])};
  // Meshes are painted from the prepared view; s is what types 1 to 3 use.
  return DrawShading(*t.r, t.path, view ? view->Shading() : s, m, clip);
}

// The parameter is the resolution in dpi.
class ShadingReference : public ::testing::TestWithParam<int> {};

// The reference is drawn once per case and family, then compared with each pixel format of that
// family.
TEST_P(ShadingReference, ShadingsMatchMutoolInEveryPixelFormat) {
  const std::string dir = test_build::OutputRoot();
  const int dpi = GetParam();
  for (const ShadingCase& c : Cases()) {
    for (int family : {FAMILY_GRAY, FAMILY_RGB, FAMILY_CMYK}) {
      // Case index, family and resolution keep the files of different runs from overwriting each
      // other.
      const std::string base = dir + "/shading_ref_" + std::to_string(&c - Cases().data()) + "_" +
                               std::to_string(family) + "_" + std::to_string(dpi);
      Mesh mesh;
      if (c.mesh) mesh = c.mesh(family);
      std::vector<std::string> objects = {ShadingObject(c, family, &mesh)};
      if (c.type == 1)
        objects.push_back(reference_page::StreamObject(
            "/FunctionType 4 /Domain [0 1 0 1] /Range [" +
                std::string(family == FAMILY_GRAY ? "0 1" : family == FAMILY_RGB ? "0 1 0 1 0 1" : "0 1 0 1 0 1 0 1") +
                "]",
            PostScriptOf(family)));
      reference_page::WritePagePdf("/Sh0 sh", kPageW, kPageH, base + ".pdf",
                                   "<< /Shading << /Sh0 5 0 R >> >>", objects);
      ASSERT_INSTALLED(std::system(("qpdf --check " + base + ".pdf > /dev/null").c_str()) == 0,
                       "qpdf");
      const char* space = family == FAMILY_RGB ? "rgb" : family == FAMILY_CMYK ? "cmyk" : "gray";
      // Drawing in the family's own colour space lets samples be compared channel by channel. PAM
      // is used because it can also hold the four CMYK channels.
      ASSERT_INSTALLED(std::system(("mutool draw -q -A 8 -c " + std::string(space) + " -r " +
                                    std::to_string(dpi) + " -o " + base + ".pam " + base +
                                    ".pdf 2>/dev/null")
                                       .c_str()) == 0,
                       "mutool");
      const reference_page::Image ref = reference_page::ReadNetpbm(base + ".pam");
      ASSERT_FALSE(ref.pixels.empty()) << c.name;
      for (int f = 0; f < kPixelFormatCount; ++f) {
        if (ColorFamilyOf(f) != family) continue;
        // Relies on the RGB formats with alpha being consecutive in the enum. These formats start
        // out as zero bytes, as does CMYK, where zero means no ink and so white paper; the others
        // start at white, 0xFF.
        const bool alpha_format = f == pxfGrayA || f == pxfCMYKA || (f >= pxfRGBA && f <= pxfABGR);
        // The target takes mutool's image size rather than computing its own: at 150 dpi the page
        // is 250 by 187.5 pixels, and a different rounding would make the sample counts disagree.
        Target t(f, ref.width, ref.height, alpha_format || family == FAMILY_CMYK ? 0x00 : 0xFF);
        ASSERT_TRUE(Paint(t, c, family, dpi / 72.0, &mesh)) << c.name;
        std::vector<int> ours = raster_test::Flatten(t);
        std::vector<int> theirs(ref.pixels.begin(), ref.pixels.end());
        ASSERT_EQ(ours.size(), theirs.size()) << c.name;
        if (std::getenv("RASTER_REF_DUMP") && (f == pxfRGB || f == pxfGray)) {
          std::FILE* out = std::fopen((base + "_ours.pnm").c_str(), "wb");
          std::fprintf(out, "P%d\n%d %d\n255\n", f == pxfRGB ? 6 : 5, ref.width, ref.height);
          for (int v : ours) std::fputc(v, out);
          std::fclose(out);
        }
        const bool one_bit = f == pxf1Bit;
        // A dithered pixel is either black or white, so single pixels cannot match a gray level;
        // block averages of both images can.
        if (one_bit) {
          ours = raster_test::BlockMeans(ours, ref.width, ref.height);
          theirs = raster_test::BlockMeans(theirs, ref.width, ref.height);
        }
        // Flat bands against a continuous gradient: a few levels apart
        // inside. Pieces are filled without anti-aliasing, so the pixels
        // along a shading's outer edges take the full colour where mutool
        // blends them: those are the samples far off, and what holds PSNR
        // at 21 to 28 dB for shadings with free edges (over 30 dB for
        // those that cover the page).
        const raster_test::TDifference d = raster_test::Compare(ours, theirs, 48);
        if (std::getenv("RASTER_REF_VERBOSE"))
          std::printf("%-32s fmt %2d %3d dpi: PSNR %5.1f dB, %zu far off of %zu\n", c.name, f, dpi,
                      d.psnr, d.far_off, ours.size());
        EXPECT_GE(d.psnr, one_bit ? 28.0 : 20.0)
            << c.name << ", format " << f << ", " << dpi << " dpi";
        // At most one sample in fifty: a gray page at 72 dpi has 120 * 90 = 10800 samples, so 216
        // may be far off.
        EXPECT_LE(d.far_off, ours.size() / 50) << c.name << ", format " << f << ", " << dpi << " dpi";
      }
    }
  }
}

// 72 dpi makes one point one pixel; 150 dpi adds a fractional scale of about 2.083.
INSTANTIATE_TEST_SUITE_P(Resolutions, ShadingReference, ::testing::Values(72, 150));

}  // namespace

}  // namespace shading_reference_test

// Separation and DeviceN spaces written into documents: every patch in a
// spot colour is drawn beside a reference patch in the alternate device
// space with the colour the tint transform gives, computed here by hand;
// pdftoppm and mutool must paint both alike.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/colour/pdf_devicen_colorspace.h"
#include "tarvoni/colour/pdf_function.h"
#include "tarvoni/colour/pdf_postscript_function.h"
#include "tarvoni/colour/pdf_separation_colorspace.h"

namespace spot_colors_test {

using namespace engineobj_test;
using namespace Tarvoni;

namespace {

// Writes documents with Separation and DeviceN colour spaces and checks how they are drawn,
// stored, renamed and refused. For the drawing test each Patch describes a tint and the alternate
// colour worked out for it; Draw puts the two squares side by side, and ExpectSamePaint compares
// them in the output of three renderers, so differences in colour conversion between renderers
// cancel out. Spaces are created and altered while the document is open, and the file is examined
// after Close. The last two tests use the colour space classes directly, without a document.
constexpr std::int32_t fmFill = 3;
constexpr std::int32_t kTolerance = 4;  // per channel, 0..255

struct Rgb {
  // The value -1 marks a missing pixel, as real channels run from 0 to 255.
  int r = -1, g = -1, b = -1;
};

// A page rendered at 72 dpi as PPM: one pixel per point.
struct Raster {
  int width = 0, height = 0;
  std::string data;
  // Takes y counted from the bottom as in PDF, while the rows of a PPM start at the top: with a
  // height of 842, y 720 is row 121. A point outside the page gives the -1 default.
  Rgb At(int x, int yUp) const {
    const int py = height - 1 - yUp;
    if (x < 0 || x >= width || py < 0 || py >= height) return {};
    const std::size_t i = (static_cast<std::size_t>(py) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    // The bytes go through unsigned char, because a plain char may be signed and turn 255 into -1.
    return {static_cast<unsigned char>(data[i]), static_cast<unsigned char>(data[i + 1]),
            static_cast<unsigned char>(data[i + 2])};
  }
};

// A binary PPM; header comments (Ghostscript writes one) are skipped.
Raster ReadPPM(const std::string& path) {
  // On a failed check the raster is returned with a width of zero or without its pixels, and the
  // tests assert the width before they sample.
  Raster r;
  const std::string bytes = ReadFile(path);
  std::size_t pos = 0;
  // Returns the next word of the header and leaves pos on the blank behind it, which the pixel
  // data below relies on.
  auto token = [&]() {
    for (;;) {
      while (pos < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
      if (pos < bytes.size() && bytes[pos] == '#') {
        while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
        // Starts over, because a comment can be followed by more blanks or another comment.
        continue;
      }
      break;
    }
    const std::size_t start = pos;
    while (pos < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
    return bytes.substr(start, pos - start);
  };
  if (token() != "P6") return r;
  r.width = std::atoi(token().c_str());
  r.height = std::atoi(token().c_str());
  // A maximum of 255 means one byte per channel, the layout that At expects.
  if (std::atoi(token().c_str()) != 255) return Raster();
  // Exactly one blank separates the header from the pixels. Skipping more would be wrong, since a
  // pixel byte can have the value of a blank or of '#'.
  r.data = bytes.substr(pos + 1);
  // Rejecting short data here lets At index the pixels after checking just the coordinates.
  if (r.data.size() < static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height) * 3) return Raster();
  return r;
}

Raster RenderPoppler(const std::string& pdf, const std::string& stem) {
  const std::string base = TmpPath(stem);
  // With -singlefile pdftoppm adds no page number, so the name is the base with ".ppm". At 72 dpi
  // one pixel is one point.
  RunTool("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + pdf + "' '" + base + "'");
  return ReadPPM(base + ".ppm");
}

Raster RenderMupdf(const std::string& pdf, const std::string& stem) {
  // The suffix keeps this picture apart from those of the other renderers when they are given the
  // same stem.
  const std::string out = TmpPath(stem + "_mu.ppm");
  RunTool("mutool draw -q -r 72 -o '" + out + "' '" + pdf + "' 1");
  return ReadPPM(out);
}

Raster RenderGhostscript(const std::string& pdf, const std::string& stem) {
  const std::string out = TmpPath(stem + "_gs.ppm");
  // The ppmraw device writes the binary P6 form that ReadPPM accepts.
  RunTool("gs -q -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 -dFirstPage=1 -dLastPage=1 -o '" + out + "' '" + pdf + "'");
  return ReadPPM(out);
}

// The qpdf --qdf form of a file, for reading its objects as text.
std::string QdfText(const std::string& pdf) {
  const std::string qdf = pdf + ".qdf";
  RunTool("qpdf --qdf --object-streams=disable '" + pdf + "' '" + qdf + "'");
  return ReadFile(qdf);
}

struct Patch {
  const char* what;
  std::int32_t space;         // colour-space handle
  std::vector<float> tints;   // the colour in that space
  std::int32_t refSpace;      // 0 RGB, 1 CMYK, 2 gray
  std::vector<float> ref;     // the alternate colour expected
  // mutool 1.21 evaluates exponential and stitching tint transforms of
  // Separation spaces wrongly (an exponent of 2 acts as 1; a stitching
  // function at 0.25 gives 193 224 193 for 255 255 128), so those patches
  // are checked with pdftoppm and Ghostscript only.
  bool mutoolWrong = false;
};

class SpotColors : public ::testing::Test {
 protected:
  void SetUp() override {
    pdf = NewPDF();
    ASSERT_NE(pdf, nullptr);
    // The same object as pdf, seen as the class that gives access to the function and colour space
    // lists; it is released once, through pdf.
    engine = dynamic_cast<CPDF*>(pdf);
    ASSERT_NE(engine, nullptr);
  }
  void TearDown() override { DeletePDF(pdf); }
  void Begin(const std::string& name) {
    path = TmpPath(name);
    ASSERT_EQ(CreateNewPDFA(pdf, path.c_str()), 1);
    ASSERT_EQ(Append(pdf), 1);
  }
  void Close() {
    ASSERT_EQ(EndPage(pdf), 1);
    ASSERT_EQ(CloseFile(pdf), 1);
    std::string out;
    EXPECT_TRUE(QpdfCheck(path, &out)) << out;
  }
  // A separation over a device space with the given tint transform, made
  // the way the importer makes spaces of other documents.
  std::int32_t AddSeparation(const char* colorant, std::int32_t deviceKind, std::unique_ptr<IPDFFunction> tint) {
    // The function list takes over the tint function and the space is given what Add returns. The
    // space then moves into its own list, and the result is the handle that drawing calls use.
    auto space = std::make_unique<CSeparationColorSpace>(nullptr);
    space->Colorant().SetStr(colorant, true);
    space->SetTintTransform(engine->Functions().Add(std::move(tint)));
    space->SetAlternate(engine->ColorSpaces().Device(deviceKind));
    return engine->ColorSpaces().Add(std::move(space));
  }
  // Paints the spot colour on the left and the reference 45 points to the right, leaving a gap of
  // 5. The space is selected before the colour, since the number of components depends on it.
  void Draw(const Patch& p, double x, double y) {
    ASSERT_EQ(SetExtFillColorSpace(pdf, p.space), 1) << p.what;
    ASSERT_EQ(SetFillColorF(pdf, p.tints.data(), static_cast<std::int32_t>(p.tints.size())), 1) << p.what;
    ASSERT_EQ(Rectangle(pdf, x, y, 40, 40, fmFill), 1);
    ASSERT_EQ(SetFillColorSpace(pdf, p.refSpace), 1);
    ASSERT_EQ(SetFillColorF(pdf, p.ref.data(), static_cast<std::int32_t>(p.ref.size())), 1) << p.what;
    ASSERT_EQ(Rectangle(pdf, x + 45, y, 40, 40, fmFill), 1);
  }
  IPDF* pdf = nullptr;
  CPDF* engine = nullptr;
  std::string path;
};

// Describes C0 + x^n * (C1 - C0) for x from 0 to 1. Both colours need one value per component of
// the alternate space.
std::unique_ptr<CExponentialFunction> Exponential(std::vector<float> c0, std::vector<float> c1, float n) {
  auto f = std::make_unique<CExponentialFunction>();
  f->Domain() = {0.0f, 1.0f};
  f->C0 = std::move(c0);
  f->C1 = std::move(c1);
  f->N = n;
  return f;
}

void ExpectSamePaint(const Raster& page, const std::vector<Patch>& patches, const char* renderer) {
  ASSERT_GT(page.width, 0) << renderer;
  const bool mutool = std::strcmp(renderer, "mutool") == 0;
  for (std::size_t i = 0; i < patches.size(); ++i) {
    if (mutool && patches[i].mutoolWrong) continue;
    // This grid has to match the loop that calls Draw: three patches per row, 180 points apart,
    // rows 60 points apart. Patch 4 starts at x 210, y 640.
    const int x = 30 + static_cast<int>(i % 3) * 180, y = 700 - static_cast<int>(i / 3) * 60;
    // Both points are the centres of their squares, away from smoothed edges; 65 is the offset of
    // 45 plus half the width.
    const Rgb spot = page.At(x + 20, y + 20), ref = page.At(x + 65, y + 20);
    EXPECT_NEAR(spot.r, ref.r, kTolerance) << renderer << ": " << patches[i].what;
    EXPECT_NEAR(spot.g, ref.g, kTolerance) << renderer << ": " << patches[i].what;
    EXPECT_NEAR(spot.b, ref.b, kTolerance) << renderer << ": " << patches[i].what;
  }
}

TEST_F(SpotColors, EveryTintTransformKindRendersItsAlternateColour) {
  Begin("spot_colors_patches.pdf");
  std::vector<Patch> patches;
  // Sampled tint transforms made from packed alternate colours.
  const std::int32_t orange = CreateSeparationCS(pdf, "Orange", esDeviceCMYK, -1, 0x0080FF00u);
  // The packed RGB value has red in its low byte, while the CMYK value above reads 00 80 FF 00
  // from cyan to black, which is 128 magenta and 255 yellow.
  const std::int32_t red = CreateSeparationCS(pdf, "SpotRed", esDeviceRGB, -1, 0x0000FFu);
  const std::int32_t graphite = CreateSeparationCS(pdf, "Graphite", esDeviceGray, -1, 0x40u);
  ASSERT_GE(orange, 0);
  ASSERT_GE(red, 0);
  ASSERT_GE(graphite, 0);
  // The renderers interpolate the 256 samples: tint 0.5 lies between
  // samples 127 and 128.
  auto ink = [](int c, int s) { return static_cast<float>(c - c * (255 - s) / 255); };
  // Repeats the interpolation of the renderers. For c 128 and t 0.5 the position is 127.5; samples
  // 127 and 128 are 64 and 65 after integer division, so the result is 64.5 / 255, about 0.253.
  auto inkAt = [&](int c, float t) {
    const float e = t * 255.0f;
    const int lo = static_cast<int>(e);
    // Tint 1 is already at the last sample, so there is no next one to blend with.
    const int hi = std::min(lo + 1, 255);
    return (ink(c, lo) + (e - lo) * (ink(c, hi) - ink(c, lo))) / 255.0f;
  };
  patches.push_back({"sampled CMYK 1.0", orange, {1.0f}, 1, {0, 128 / 255.0f, 1.0f, 0}});
  patches.push_back({"sampled CMYK 0.5", orange, {0.5f}, 1, {0, inkAt(128, 0.5f), inkAt(255, 0.5f), 0}});
  // RGB is additive: the red channel stays at 1 while green and blue fall from 1 to 0.7 at tint
  // 0.3.
  patches.push_back({"sampled RGB 0.3", red, {0.3f}, 0, {1.0f, 1 - inkAt(255, 0.3f), 1 - inkAt(255, 0.3f)}});
  patches.push_back({"sampled gray 1.0", graphite, {1.0f}, 2, {64 / 255.0f}});
  // Exponential, stitching and PostScript tint transforms.
  const std::int32_t expo = AddSeparation("Rose", esDeviceCMYK, Exponential({0, 0, 0, 0}, {0.2f, 0.9f, 0, 0.1f}, 2));
  // The exponent 2 turns tint 0.6 into 0.36, by which each ink of C1 is multiplied, as C0 is zero.
  patches.push_back({"exponential 0.6", expo, {0.6f}, 1, {0.2f * 0.36f, 0.9f * 0.36f, 0, 0.1f * 0.36f}, true});
  auto stitch = std::make_unique<CStitchingFunction>();
  stitch->Domain() = {0.0f, 1.0f};
  stitch->Bounds = {0.5f};
  // Each half of the domain is stretched to 0..1 before its function runs. Tint 0.25 becomes 0.5
  // in the first function and gives 1, 1, 0.5; tint 0.75 becomes 0.5 in the second and gives 0.5,
  // 0.75, 0.
  stitch->Encode = {0.0f, 1.0f, 0.0f, 1.0f};
  // The two parts go into the function list themselves, and the stitching function refers to them
  // there.
  stitch->Functions = {engine->Functions().Add(Exponential({1, 1, 1}, {1, 1, 0}, 1)),
                       engine->Functions().Add(Exponential({1, 1, 0}, {0, 0.5f, 0}, 1))};
  const std::int32_t stitched = AddSeparation("Meadow", esDeviceRGB, std::move(stitch));
  patches.push_back({"stitching 0.25", stitched, {0.25f}, 0, {1, 1, 0.5f}, true});
  patches.push_back({"stitching 0.75", stitched, {0.75f}, 0, {0.5f, 0.75f, 0}, true});
  auto program = std::make_unique<CPostScriptFunction>();
  // The length 24 counts the characters of the program including both braces. For 0.8 the stack
  // goes from 0, 0.8 through 0, 0.8, 0.8 and 0, 0.8, 0.4 to 0, 0.8, 0.4, 0.
  program->Write("{ 0 exch dup 0.5 mul 0 }", 24);
  program->Domain() = {0.0f, 1.0f};
  // One pair of limits for each of the four results; a calculator function cannot do without a
  // range.
  program->ResetRange() = {0, 1, 0, 1, 0, 1, 0, 1};
  const std::int32_t calculated = AddSeparation("Berry", esDeviceCMYK, std::move(program));
  patches.push_back({"calculator 0.8", calculated, {0.8f}, 1, {0, 0.8f, 0.4f, 0}});

  // DeviceN of two process colorants and a spot, with attributes.
  const char* names[] = {"Cyan", "Magenta", "Spot1"};
  // The program keeps its three inputs and pushes a zero, so Cyan, Magenta and Spot1 act as cyan,
  // magenta and yellow with no black.
  const std::int32_t devicen = CreateDeviceNColorSpace(pdf, names, 3, "{ 0 }", esDeviceCMYK, 0);
  ASSERT_GE(devicen, 0);
  // Full yellow, the same ink that the tint program gives for Spot1.
  const std::int32_t spot1 = CreateSeparationCS(pdf, "Spot1", esDeviceCMYK, -1, 0x0000FF00u);
  const char* spotNames[] = {"Spot1"};
  const std::int32_t spotHandles[] = {spot1};
  ASSERT_EQ(AddDeviceNSeparations(pdf, devicen, spotNames, spotHandles, 1), 1);
  // The names cover the whole CMYK process space, although just two of them are colorants of this
  // DeviceN space.
  const char* process[] = {"Cyan", "Magenta", "Yellow", "Black"};
  ASSERT_EQ(AddDeviceNProcessColorants(pdf, devicen, process, 4, esDeviceCMYK, 0), 1);
  patches.push_back({"DeviceN", devicen, {0.8f, 0.2f, 0.5f}, 1, {0.8f, 0.2f, 0.5f, 0}});
  // An NChannel space over RGB.
  const char* nchannelNames[] = {"Spot2"};
  // Tint 0.6 becomes 1 - 0.6 = 0.4, is doubled by dup and followed by 1, which gives the light
  // blue 0.4, 0.4, 1.
  const std::int32_t nchannel = CreateDeviceNColorSpace(pdf, nchannelNames, 1, "{ 1 exch sub dup 1 }", esDeviceRGB, 0);
  ASSERT_GE(nchannel, 0);
  auto* nspace = static_cast<CDeviceNColorSpace*>(engine->ColorSpaces().At(nchannel));
  nspace->SetNChannel(true);
  const std::int32_t spot2 = CreateSeparationCS(pdf, "Spot2", esDeviceRGB, -1, 0xFF0000u);
  const std::int32_t spot2Handles[] = {spot2};
  ASSERT_EQ(AddDeviceNSeparations(pdf, nchannel, nchannelNames, spot2Handles, 1), 1);
  patches.push_back({"NChannel", nchannel, {0.6f}, 0, {0.4f, 0.4f, 1}});

  for (std::size_t i = 0; i < patches.size(); ++i)
    Draw(patches[i], 30 + static_cast<double>(i % 3) * 180, 700 - static_cast<double>(i / 3) * 60);
  Close();

  ExpectSamePaint(RenderPoppler(path, "spot_colors_patches"), patches, "pdftoppm");
  ExpectSamePaint(RenderMupdf(path, "spot_colors_patches"), patches, "mutool");
  ExpectSamePaint(RenderGhostscript(path, "spot_colors_patches"), patches, "gs");
  // An RGB alternate is also checked in absolute terms.
  const Rgb spotRed = RenderPoppler(path, "spot_colors_patches").At(30 + 2 * 180 + 20, 700 + 20);
  EXPECT_NEAR(spotRed.r, 255, kTolerance);
  EXPECT_NEAR(spotRed.g, 179, kTolerance);

  // The qdf form breaks arrays over indented lines, so its search texts differ from the compact
  // ones used on the raw bytes below.
  const std::string qdf = QdfText(path);
  EXPECT_NE(qdf.find("/Separation\n  /Orange\n  /DeviceCMYK"), std::string::npos);
  EXPECT_NE(qdf.find("/DeviceN"), std::string::npos);
  EXPECT_NE(qdf.find("/Subtype /NChannel"), std::string::npos);
  EXPECT_NE(qdf.find("/Components ["), std::string::npos);
  EXPECT_NE(qdf.find("/FunctionType 3"), std::string::npos);
  EXPECT_NE(qdf.find("/FunctionType 4"), std::string::npos);
  const std::string raw = ReadFile(path);
  EXPECT_NE(raw.find("[/Separation/Orange/DeviceCMYK "), std::string::npos);
  EXPECT_NE(raw.find("/Colorants<</Spot1 "), std::string::npos);
  EXPECT_NE(raw.find("/Process<</ColorSpace/DeviceCMYK/Components[/Cyan/Magenta/Yellow/Black]>>"), std::string::npos);
  EXPECT_NE(raw.find("<</Subtype/NChannel/Colorants<</Spot2 "), std::string::npos);
}

TEST_F(SpotColors, CreationOperationsRefuseBadArguments) {
  Begin("spot_colors_errors.pdf");
  const auto code = [](DOCDRV::TErrCategory category, std::int32_t number) { return DOCDRV::MakeErrCode(category, number); };
  const char* one[] = {"A"};
  // One name more than the 32 colorants that a DeviceN space may have.
  std::vector<const char*> many(33, "S");
  const std::int32_t sep = pdf->CreateSeparationCS("Spot1", esDeviceCMYK, 0, 0xFF000000u);
  ASSERT_GE(sep, 0);
  // The input stays on the stack under three zeros, which makes the four values CMYK needs.
  const std::int32_t dn = pdf->CreateDeviceNColorSpace(one, 1, "{ 0 0 0 }", esDeviceCMYK, 0);
  ASSERT_GE(dn, 0);
  struct Case {
    const char* what;
    std::int32_t rc, expected;
  };
  // The calls run while this array is filled, in the order listed; the loop below merely compares
  // the stored results. A case that changed sep or dn would therefore affect the ones after it.
  const Case cases[] = {
      {"separation without a name", pdf->CreateSeparationCS("", esDeviceRGB, 0, 0), code(DOCDRV::E_VALUE_ERROR, 150)},
      {"indexed alternate", pdf->CreateSeparationCS("X", esIndexed, 0, 0), code(DOCDRV::E_SYNTAX_ERROR, 359)},
      {"Lab alternate without a Lab space", pdf->CreateSeparationCS("X", esLab, 0, 0), code(DOCDRV::E_VALUE_ERROR, 140)},
      {"33 colorants", pdf->CreateDeviceNColorSpace(many.data(), 33, "{ }", esDeviceCMYK, 0),
       code(DOCDRV::E_FILE_ERROR, 364)},
      {"no colorants", pdf->CreateDeviceNColorSpace(one, 0, "{ }", esDeviceCMYK, 0), code(DOCDRV::E_VALUE_ERROR, 150)},
      {"handle of another kind", pdf->CreateDeviceNColorSpace(one, 1, "{ 0 0 0 }", esCalRGB, sep),
       code(DOCDRV::E_VALUE_ERROR, 140)},
      {"program with too few results", pdf->CreateDeviceNColorSpace(one, 1, "{ pop 0 }", esDeviceCMYK, 0),
       code(DOCDRV::E_FILE_ERROR, 363)},
      {"program with a procedure left open", pdf->CreateDeviceNColorSpace(one, 1, "{ 0 0 0 0 { 1", esDeviceCMYK, 0),
       code(DOCDRV::E_FILE_ERROR, 363)},
      {"process colorants of the wrong count", pdf->AddDeviceNProcessColorants(dn, one, 3, esDeviceCMYK, 0),
       code(DOCDRV::E_SYNTAX_ERROR, 387)},
      {"process space handle out of range", pdf->AddDeviceNProcessColorants(dn, one, 1, esICCBased, 99),
       code(DOCDRV::E_VALUE_ERROR, 140)},
      {"separations of a separation", pdf->AddDeviceNSeparations(sep, one, &sep, 1), code(DOCDRV::E_VALUE_ERROR, 140)},
      {"unknown colorant", pdf->AddDeviceNSeparations(dn, std::vector<const char*>{"B"}.data(), &sep, 1),
       code(DOCDRV::E_SYNTAX_ERROR, 392)},
      {"colorant mismatch", pdf->AddDeviceNSeparations(dn, one, &sep, 1), code(DOCDRV::E_SYNTAX_ERROR, 393)},
      {"change a DeviceN colour", pdf->ChangeSeparationColor(static_cast<std::uint32_t>(dn), 0, esDeviceRGB, 0),
       code(DOCDRV::E_VALUE_ERROR, 140)},
      {"rename without a name", pdf->RenameSpotColor(nullptr, "X"), code(DOCDRV::E_VALUE_ERROR, 150)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.rc, c.expected) << c.what;
  // A failed DeviceN creation leaves neither its space nor its function.
  EXPECT_EQ(pdf->GetColorSpaceCount(), 2);
  // The two remaining functions are the tint transforms of sep and dn.
  EXPECT_EQ(engine->Functions().Count(), 2);
  EXPECT_EQ(pdf->AddDeviceNSeparations(dn, one, &sep, 0), 0);  // nothing to remove is success
  Close();
}

// An empty colorant name is a name like any other ("/"); a missing one is
// refused. Readers take the written spaces and draw with them.
TEST_F(SpotColors, EmptyColorantNamesAreWrittenAsGiven) {
  Begin("spot_colors_empty_names.pdf");
  const char* named[] = {"A", ""};
  // Drops both tints and pushes 0 0 0 1, so the space always paints full black and any reader that
  // handles the empty name shows a dark square.
  const std::int32_t dn = pdf->CreateDeviceNColorSpace(named, 2, "{ pop pop 0 0 0 1 }", esDeviceCMYK, 0);
  ASSERT_GE(dn, 0) << pdf->GetErrorMessage();
  const char* process[] = {"", "M", "Y", "K"};
  EXPECT_EQ(pdf->AddDeviceNProcessColorants(static_cast<std::uint32_t>(dn), process, 4, esDeviceCMYK, 0), 0)
      << pdf->GetErrorMessage();
  const char* missing[] = {"A", nullptr};
  // A null entry in the list gives the same code as a missing name elsewhere, unlike the empty
  // string, which is accepted.
  EXPECT_EQ(pdf->CreateDeviceNColorSpace(missing, 2, "{ pop pop 0 0 0 1 }", esDeviceCMYK, 0),
            DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 150));
  const char* processMissing[] = {nullptr, "M", "Y", "K"};
  EXPECT_EQ(pdf->AddDeviceNProcessColorants(static_cast<std::uint32_t>(dn), processMissing, 4, esDeviceCMYK, 0),
            DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 150));
  ASSERT_EQ(pdf->SetExtFillColorSpace(dn), 0);
  const float full[2] = {1.0f, 1.0f};
  ASSERT_EQ(pdf->SetFillColorF(full, 2), 0);
  ASSERT_EQ(pdf->Rectangle(50, 700, 60, 60, 3), 0);
  Close();
  // In a DeviceN array, entry 1 holds the colorant names and entry 4 the attributes. An empty name
  // is printed as a lone slash.
  const std::string names = RunTool(
      "/usr/bin/python3 -c \"import sys, pikepdf; f = pikepdf.open(sys.argv[1]); p = f.pages[0]; "
      "d = p.Resources.ColorSpace; cs = d[list(d.keys())[0]]; "
      "print([str(n) for n in cs[1]], [str(n) for n in cs[4].Process.Components])\" '" + path + "'");
  EXPECT_EQ(names, "['/A', '/'] ['/', '/M', '/Y', '/K']\n");
  // The tint transform gives full black: every reader draws it.
  const Raster renders[] = {RenderPoppler(path, "empty_names"), RenderMupdf(path, "empty_names"),
                            RenderGhostscript(path, "empty_names")};
  for (const Raster& r : renders) {
    ASSERT_GT(r.width, 0);
    // The centre of the 60 point square that starts at 50, 700.
    const Rgb inside = r.At(80, 730);
    // The three channels may add up to less than 180, an average under 60, because renderers do
    // not turn CMYK black into exactly zero.
    EXPECT_LT(inside.r + inside.g + inside.b, 3 * 60) << inside.r << "," << inside.g << "," << inside.b;
  }
}

TEST_F(SpotColors, RenamingAndRecolouringReachEverySpace) {
  Begin("spot_colors_rename.pdf");
  const std::int32_t sep = CreateSeparationCS(pdf, "Gold", esDeviceCMYK, -1, 0x0033CC00u);
  const char* names[] = {"Gold", "Cyan"};
  // Two inputs plus two pushed zeros give the four CMYK values.
  const std::int32_t dn = CreateDeviceNColorSpace(pdf, names, 2, "{ 0 0 }", esDeviceCMYK, 0);
  const char* gold[] = {"Gold"};
  ASSERT_EQ(AddDeviceNSeparations(pdf, dn, gold, &sep, 1), 1);
  // "All" renames separations only.
  EXPECT_EQ(pdf->RenameSpotColor("Gold", "All"), 1);
  EXPECT_EQ(pdf->RenameSpotColor("All", "Gold"), 1);
  // A byte-order mark before the name is not part of it.
  EXPECT_EQ(pdf->RenameSpotColor("\xEF\xBB\xBFGold", "Brass"), 2);
  auto* dspace = static_cast<CDeviceNColorSpace*>(engine->ColorSpaces().At(dn));
  auto* sspace = static_cast<CSeparationColorSpace*>(engine->ColorSpaces().At(sep));
  // Names are kept in their written form with the leading slash.
  EXPECT_STREQ(dspace->ColorantAt(0).Text(), "/Brass");
  EXPECT_STREQ(sspace->Colorant().Text(), "/Brass");
  // The key of the separation in the attributes has to follow the colorant, or the two would no
  // longer match.
  EXPECT_STREQ((*dspace->Attributes()->Colorants)[0]->Name.Text(), "/Brass");
  EXPECT_EQ(pdf->RenameSpotColor("Nowhere", "X"), 0);
  // An empty new name turns the colorant into None, which is also what the file shows at the end
  // of this test.
  EXPECT_EQ(pdf->RenameSpotColor("Cyan", ""), 1);
  EXPECT_STREQ(dspace->ColorantAt(1).Text(), "/None");

  // Recolouring a separation whose tint transform is a calculator function
  // leaves that function in the list and gives the space a sampled one.
  auto program = std::make_unique<CPostScriptFunction>();
  program->Write("{ pop 0 0 0 }", 13);
  program->Domain() = {0, 1};
  program->ResetRange() = {0, 1, 0, 1, 0, 1};
  auto space = std::make_unique<CSeparationColorSpace>(nullptr);
  space->Colorant().SetStr("Ink", true);
  space->SetTintTransform(engine->Functions().Add(std::move(program)));
  space->SetAlternate(engine->ColorSpaces().Device(esDeviceRGB));
  // Taken before the move, since space is empty afterwards; the object lives on in the colour
  // space list.
  auto* ink = space.get();
  const std::int32_t inkHandle = engine->ColorSpaces().Add(std::move(space));
  std::uint8_t before[3];
  const float full = 1.0f;
  // Conversion needs this preparation first, and again after the recolouring, because the tint
  // transform is a different one by then.
  ASSERT_EQ(ink->PrepareConversion(riRelativeColorimetric, 0), 0);
  ink->ConvertToRGBF(&full, before);
  // The program drops the tint and returns zeros, so red is 0; after the change to pure red it is
  // 255.
  EXPECT_EQ(before[0], 0);
  const std::int32_t functions = engine->Functions().Count();
  ASSERT_EQ(ChangeSeparationColor(pdf, static_cast<std::uint32_t>(inkHandle), 0x0000FFu, esDeviceRGB, -1), 1);
  // One function more shows that the calculator function was kept and a new one added beside it.
  EXPECT_EQ(engine->Functions().Count(), functions + 1);
  // Function type 0 is a sampled function.
  EXPECT_EQ(ink->TintTransform()->GetFunctionType(), 0);
  std::uint8_t after[3];
  ASSERT_EQ(ink->PrepareConversion(riRelativeColorimetric, 0), 0);
  ink->ConvertToRGBF(&full, after);
  EXPECT_EQ(after[0], 255);
  EXPECT_EQ(after[1], 0);
  ASSERT_EQ(SetExtFillColorSpace(pdf, inkHandle), 1);
  ASSERT_EQ(Rectangle(pdf, 100, 100, 50, 50, fmFill), 1);
  ASSERT_EQ(SetExtFillColorSpace(pdf, dn), 1);
  ASSERT_EQ(Rectangle(pdf, 200, 100, 50, 50, fmFill), 1);
  Close();
  const std::string raw = ReadFile(path);
  EXPECT_NE(raw.find("[/Separation/Brass/DeviceCMYK "), std::string::npos);
  EXPECT_NE(raw.find("[/DeviceN[/Brass/None]/DeviceCMYK "), std::string::npos);
  EXPECT_NE(raw.find("/Colorants<</Brass "), std::string::npos);
}

TEST(SeparationSpace, ConvertsTintsThroughTablesAndComparesByColorant) {
  // Declared first and so destroyed last, which keeps the device spaces alive as long as the
  // spaces that refer to them.
  CPDFColorSpaces spaces;
  CSeparationColorSpace sep(nullptr);
  sep.Colorant().SetStr("Spot1", true);
  // Unprepared it prints as black ink of that tint.
  std::uint8_t out[4];
  const std::uint8_t tint = 128;
  sep.ConvertToRGB(&tint, out);
  // Tint 128 counts as that much black, so RGB and gray give 255 - 128 = 127, while CMYK carries
  // 128 in its black channel.
  EXPECT_EQ(out[0], 127);
  sep.ConvertToCMYK(&tint, out);
  EXPECT_EQ(out[3], 128);
  sep.ConvertToGray(&tint, out);
  EXPECT_EQ(out[0], 127);

  CSampledFunction ramp;
  ASSERT_EQ(ramp.BuildTintTransform(0x00FF0000u, 4, false), 0);  // magenta
  sep.SetTintTransform(&ramp);
  sep.SetAlternate(spaces.Device(esDeviceCMYK));
  ASSERT_EQ(sep.PrepareConversion(riRelativeColorimetric, 1), 0);
  const std::uint8_t full = 255;
  sep.ConvertToCMYK(&full, out);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 255);
  EXPECT_EQ(out[3], 0);
  const std::uint8_t* table = nullptr;
  // After the preparation a conversion table exists for this intent, so the pointer must be filled
  // in.
  sep.GetConversion(1, riRelativeColorimetric, &table);
  EXPECT_NE(table, nullptr);

  CSeparationColorSpace same(nullptr), other(nullptr), none(nullptr);
  same.Colorant().SetStr("Spot1", true);
  other.Colorant().SetStr("Spot2", true);
  none.Colorant().SetStr("None", true);
  // This space has a different alternate and no tint transform, yet it counts as equal: the
  // colorant name decides.
  same.SetAlternate(spaces.Device(esDeviceRGB));
  EXPECT_TRUE(sep.IsEqual(same));
  EXPECT_FALSE(sep.IsEqual(other));
  // None is known only after the first preparation.
  none.SetTintTransform(&ramp);
  none.SetAlternate(spaces.Device(esDeviceCMYK));
  EXPECT_FALSE(none.IsNone());
  ASSERT_EQ(none.PrepareConversion(riRelativeColorimetric, 1), 0);
  EXPECT_TRUE(none.IsNone());

  CSeparationColorSpace bad(nullptr);
  // The bytes FF and FE cannot occur in UTF-8. The check returns false and puts a fixed name in
  // place of the unreadable one.
  bad.Colorant().SetStr("\xFF\xFEx", true);
  EXPECT_FALSE(bad.CheckColorantNames());
  EXPECT_STREQ(bad.Colorant().Text(), "/UnknownColorantName");
}

TEST(DeviceNSpace, TablesCombineColorantsAndNamesCompareInOrder) {
  CPDFColorSpaces spaces;
  CDeviceNColorSpace dn(nullptr);
  ASSERT_EQ(dn.AddColorant("A", true), 0);
  ASSERT_EQ(dn.AddColorant("B", true), 0);
  CPostScriptFunction program;  // (a, b) -> (a, 0, 0, b)
  // After the two zeros the stack is a, b, 0, 0; rolling the top three by -1 moves b to the end
  // and gives a, 0, 0, b. The length 17 includes both braces.
  program.Write("{ 0 0 3 -1 roll }", 17);
  // Two inputs for the colorants A and B, four results for the CMYK alternate.
  ASSERT_EQ(program.InitDomainAndRange(2, 4, false), 0);
  dn.SetTintTransform(&program);
  dn.SetAlternate(spaces.Device(esDeviceCMYK));
  // The last argument is the number of bits per sample; with 8 the tints run from 0 to 255.
  ASSERT_EQ(dn.PrepareConversionEx(riRelativeColorimetric, 1, 8), 0);
  EXPECT_TRUE(dn.HasTables());
  std::uint8_t out[4];
  const std::uint8_t full[2] = {255, 255}, none[2] = {0, 0}, half[2] = {128, 0};
  dn.ConvertToCMYK(full, out);
  EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{255, 0, 0, 255}));
  dn.ConvertToCMYK(none, out);
  EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{0, 0, 0, 0}));
  dn.ConvertToCMYK(half, out);
  EXPECT_NEAR(out[0], 128, 1);
  // With 1-bit samples entries 0 and 1 are the tints 0 and 1.
  ASSERT_EQ(dn.PrepareConversionEx(riRelativeColorimetric, 1, 1), 0);
  const std::uint8_t bits[2] = {1, 0};
  dn.ConvertToCMYK(bits, out);
  // A has tint 1 and B tint 0, so cyan is full and black is empty.
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[3], 0);

  CDeviceNColorSpace same(nullptr), reversed(nullptr), all(nullptr);
  same.AddColorant("A", true);
  same.AddColorant("B", true);
  reversed.AddColorant("B", true);
  reversed.AddColorant("A", true);
  EXPECT_TRUE(dn.IsEqual(same));
  EXPECT_FALSE(dn.IsEqual(reversed));
  // The comparison is not symmetric: a plain space does not accept an NChannel space as equal, but
  // the NChannel space accepts the plain one.
  same.SetNChannel(true);
  EXPECT_FALSE(dn.IsEqual(same));
  EXPECT_TRUE(same.IsEqual(dn));
  EXPECT_EQ(dn.FindColorant("B", true), 1);
  // Colorant names are case-sensitive, and -1 stands for a name that is not found.
  EXPECT_EQ(dn.FindColorant("b", true), -1);

  all.AddColorant("None", true);
  CPostScriptFunction zero;
  zero.Write("{ pop 0 }", 9);
  ASSERT_EQ(zero.InitDomainAndRange(1, 1, false), 0);
  all.SetTintTransform(&zero);
  all.SetAlternate(spaces.Device(esDeviceGray));
  ASSERT_EQ(all.PrepareConversion(riRelativeColorimetric, 2), 0);
  // None is the one colorant of this space, so after preparation the whole space counts as None.
  EXPECT_TRUE(all.IsNone());

  CDeviceNColorSpace names(nullptr);
  names.AddColorant("A", true);
  names.AddColorant("B", true);
  // C3 starts a two-byte UTF-8 sequence whose second byte is missing, so the name is invalid.
  names.AddColorant("\xC3", true);
  EXPECT_FALSE(names.CheckColorantNames());
  // The replacement name carries the position counted from 1, so the colorant at index 2 gets the
  // number 3.
  EXPECT_STREQ(names.ColorantAt(2).Text(), "/ChangeColorantName3");
}

} // namespace

}  // namespace spot_colors_test

// Optimize with ofConvertAllColors: with colour management set up, the
// colours of the content (RGB, gray, ICC-based) become colours of the
// output's device family, converted through the profiles, and the images
// (the engine's own and those taken over from the file) are converted too; ofIgnoreICCBased keeps ICC-based
// colours. Without colour management there is no output family and the
// colours stay. Files pass qpdf --check and render in pdftoppm as before
// within the tolerances listed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "rendered_page.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/one_page_file.h"
#include "tarvoni/api/page_compare.h"
#include "tarvoni/api/pdf_settings_types.h"
#include "tarvoni/colour/drv_color_management.h"
#include "tarvoni/reader/reader_test_support.h"
#include "test_requirements.h"

namespace optimize_colors_test {

namespace {

using engineobj_test::FileExists;
using engineobj_test::QpdfCheck;
using engineobj_test::RunTool;
using engineobj_test::TmpPath;

const std::string kSRGB = "/usr/share/color/icc/sRGB.icc";
const std::string kCMYK = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
constexpr std::int32_t csCMYK = 1;

// Six patches: RGB red, 50 % gray, an ICC-based (sRGB) blue, CMYK black,
// an RGB blue stroke and the initial (black) colour of the ICC-based
// space. Centres at (35, 35), (95, 35), (155, 35), (35, 95), on the stroke
// at (70, 95) and at (155, 95).
const std::string kContent =
    "1 0 0 rg 10 10 50 50 re f\n"
    "0.5 g 70 10 50 50 re f\n"
    "/CS0 cs 0.1 0.4 0.9 sc 130 10 50 50 re f\n"
    "0 0 0 1 k 10 70 50 50 re f\n"
    "0 0 1 RG 6 w 70 70 50 50 re S\n"
    "0 g /CS0 cs 130 70 50 50 re f\n"
    "q 12 0 0 12 186 186 cm /Im0 Do Q q 12 0 0 12 186 168 cm /Im1 Do Q\n";

// Two images of the imported page, in a corner away from the patches: RGB
// samples and the tints of a separation over RGB, 2 x 2 each.
const std::string kRGBSamples("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\x80\x80\x80", 12);
const std::string kTints("\x00\x55\xAA\xFF", 4);

std::string Source() {
  const std::string path = TmpPath("opt_colors_src.pdf");
  const std::string profile = engineobj_test::ReadFile(kSRGB);
  engineobj_test::WriteFile(
      path, ReaderTest::MakePdf({
                {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                    "/Resources << /ColorSpace << /CS0 [/ICCBased 5 0 R] >> /XObject << /Im0 6 0 R /Im1 7 0 R >> >> >>"},
                {4, "<< /Length " + std::to_string(kContent.size()) + " >>\nstream\n" + kContent + "\nendstream"},
                {5, "<< /N 3 /Length " + std::to_string(profile.size()) + " >>\nstream\n" + profile + "\nendstream"},
                {6, "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
                    "/Length 12 >>\nstream\n" + kRGBSamples + "\nendstream"},
                {7, "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace [/Separation "
                    "/Berry /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0.6 0.1 0.4] /N 1 >>] "
                    "/Length 4 >>\nstream\n" + kTints + "\nendstream"},
            }));
  return path;
}

// The imported page, and a second page with an RGB image made by the
// engine; optimised with the flags (none when flags < 0), with colour
// management to CMYK when managed.
// With an intent profile, the document's output intent is that profile.
std::string Build(const std::string& name, std::int32_t flags, bool managed, const std::string& intent = "") {
  const std::string out = TmpPath(name);
  Tarvoni::CPDF pdf;
  EXPECT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
  if (managed) {
    Tarvoni::TPDFColorProfiles profiles{};
    profiles.DefInRGBA = kSRGB.c_str();
    profiles.DeviceProfileA = kCMYK.c_str();
    EXPECT_EQ(pdf.InitColorManagement(&profiles, csCMYK, 0), 0) << pdf.GetErrorMessage();
  }
  if (!intent.empty()) {
    EXPECT_GE(pdf.AddOutputIntentA(intent.c_str()), 0) << pdf.GetErrorMessage();
  }
  EXPECT_GE(pdf.OpenImportFileA(Source().c_str(), 0, ""), 0);
  EXPECT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
  pdf.CloseImportFile();
  EXPECT_EQ(pdf.Append(), 0);
  EXPECT_EQ(pdf.SetPageCoords(1), 0);
  // Without a colour key: keyed images name colours of their own space
  // and stay as they are.
  EXPECT_EQ(pdf.SetUseTransparency(false), 0);
  std::vector<std::uint8_t> rgb(32 * 32 * 3);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      std::uint8_t* p = &rgb[static_cast<std::size_t>((y * 32 + x) * 3)];
      p[0] = static_cast<std::uint8_t>(x * 8), p[1] = static_cast<std::uint8_t>(y * 8), p[2] = 160;
    }
  Tarvoni::TPDFRawImage r{};
  r.StructSize = sizeof(r);
  r.Buffer = rgb.data();
  r.BufSize = static_cast<std::uint32_t>(rgb.size());
  r.BitsPerComponent = 8;
  r.NumComponents = 3;
  r.CS = 0;
  r.Stride = 3 * 32;
  r.Width = 32;
  r.Height = 32;
  EXPECT_GE(pdf.InsertRawImageEx(50, 50, 200, 200, &r), 0) << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.EndPage(), 0);
  if (flags >= 0) {
    EXPECT_EQ(pdf.Optimize(flags, nullptr), 0) << pdf.GetErrorMessage();
  }
  // The output intent is the conversion target only while Optimize runs.
  if (managed) {
    EXPECT_EQ(pdf.ColorManager()->ProofProfile(), nullptr);
  }
  EXPECT_EQ(pdf.CloseFile(), 0);
  std::string report;
  EXPECT_TRUE(QpdfCheck(out, &report)) << report;
  return out;
}

// Imports the first page of `source` into a new document managed towards
// CMYK (sRGB in, the CMYK profile out), converts all its colours with
// Optimize and writes it to `out`.
void ImportIntoManagedCMYKAndConvert(const std::string& source, const std::string& out) {
  constexpr std::int32_t ofInMemory = 1, ofConvertAllColors = 2;
  constexpr std::uint32_t ifImportAsPage = 0x80000000u;
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
  Tarvoni::TPDFColorProfiles profiles{};
  profiles.DefInRGBA = kSRGB.c_str();
  profiles.DeviceProfileA = kCMYK.c_str();
  ASSERT_EQ(pdf.InitColorManagement(&profiles, csCMYK, 0), 0) << pdf.GetErrorMessage();
  pdf.SetImportFlags(pdf.GetImportFlags() | ifImportAsPage);
  ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
  ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
  pdf.CloseImportFile();
  ASSERT_EQ(pdf.Optimize(ofInMemory | ofConvertAllColors, nullptr), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.CloseFile(), 0);
}

// The decoded content of the form that shows the imported page.
std::string FormContent(const std::string& path) { return engineobj_test::FirstFormContent(path); }

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// Imports a page with an orange rectangle, an orange RGB image and an
// indexed image whose /ColorSpace entry is `colorSpace` (object 7 holds
// `indexed`), converts it to CMYK and checks the three oranges agree.
void ExpectImportedImagesConvert(const std::string& name, const std::string& colorSpace, const std::string& indexed) {
  const std::string page =
      "0.8 0.4 0.2 rg 10 10 50 50 re f q 50 0 0 50 70 10 cm /Im0 Do Q q 50 0 0 50 130 10 cm /Im1 Do Q";
  const std::string source = TmpPath("opt_colors_images_src_" + name + ".pdf");
  engineobj_test::WriteFile(
      source, ReaderTest::MakePdf({
                  {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                  {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                  {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                      "/Resources << /XObject << /Im0 5 0 R /Im1 6 0 R >> >> >>"},
                  {4, "<< /Length " + std::to_string(page.size()) + " >>\nstream\n" + page + "\nendstream"},
                  {5, "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                      "/ColorSpace /DeviceRGB /Length 3 >>\nstream\n" + std::string("\xCC\x66\x33", 3) +
                          "\nendstream"},
                  {6, "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 "
                      "/ColorSpace " + colorSpace + " /Length 2 >>\nstream\n" +
                          std::string("\x00\x00", 2) + "\nendstream"},
                  {7, indexed},
              }));
  const std::string out = TmpPath("opt_colors_images_" + name + ".pdf");
  ASSERT_NO_FATAL_FAILURE(ImportIntoManagedCMYKAndConvert(source, out));
  std::string report;
  EXPECT_TRUE(QpdfCheck(out, &report)) << report;
  EXPECT_EQ(RunTool("pdfimages -list '" + out + "' | awk 'NR > 2 { print $6 }'"), "cmyk\nindex\n");
  // The rectangle's colour, then per image its space (the base of an
  // indexed one), samples and lookup table, as bytes.
  const std::string dump = RunTool(
      "/usr/bin/python3 -c \"import pikepdf,sys\n"
      "with pikepdf.open(sys.argv[1]) as p:\n"
      " pg = p.pages[0]\n"
      " for ops, op in pikepdf.parse_content_stream(pg.obj):\n"
      "  if str(op) == 'k': print(bytes(round(float(v) * 255) for v in ops).hex())\n"
      " for k, v in sorted(pg.Resources.XObject.items()):\n"
      "  cs = v.ColorSpace\n"
      "  ix = not isinstance(cs, pikepdf.Name)\n"
      "  print(cs[1] if ix else cs, v.read_bytes().hex(), bytes(cs[3]).hex() if ix else '-')\" '" + out + "'");
  std::istringstream lines(dump);
  std::string rect, space0, samples0, table0, space1, samples1, table1;
  lines >> rect >> space0 >> samples0 >> table0 >> space1 >> samples1 >> table1;
  EXPECT_EQ(space0, "/DeviceCMYK") << dump;
  EXPECT_EQ(space1, "/DeviceCMYK") << dump;
  EXPECT_EQ(samples1, "0000") << dump;
  ASSERT_EQ(rect.size(), 8u) << dump;
  ASSERT_EQ(samples0.size(), 8u) << dump;
  ASSERT_EQ(table1.size(), 16u) << dump;
  for (std::size_t i = 0; i < 8; i += 2) {
    const int want = std::stoi(rect.substr(i, 2), nullptr, 16);
    EXPECT_LE(std::abs(std::stoi(samples0.substr(i, 2), nullptr, 16) - want), 1) << dump;
    EXPECT_LE(std::abs(std::stoi(table1.substr(i, 2), nullptr, 16) - want), 1) << dump;
  }
  // poppler paints the three oranges alike.
  const auto pages = page_compare::RenderAllPoppler(out, TmpPath("opt_colors_images_" + name), 72);
  ASSERT_EQ(pages.size(), 1u);
  const rendered_page::Rgb orange = pages[0].At(35, 35);
  EXPECT_GT(orange.r - orange.b, 100) << rendered_page::Str(orange);
  for (int x : {95, 155})
    EXPECT_TRUE(rendered_page::Near(pages[0].At(x, 35), orange, 2)) << x << rendered_page::Str(pages[0].At(x, 35));
}

} // namespace

TEST(OptimizeColors, ConvertsPageColoursToTheManagedOutputFamily) {
  ASSERT_INSTALLED(FileExists(kSRGB) && FileExists(kCMYK), "icc-profiles-free");
  constexpr std::int32_t ofInMemory = 1, ofConvertAllColors = 2, ofIgnoreICCBased = 4;
  const std::string plain = Build("opt_colors_plain.pdf", -1, false);
  const auto before = page_compare::RenderAllPoppler(plain, TmpPath("opt_colors_plain"), 72);
  ASSERT_EQ(before.size(), 2u);

  const struct {
    const char* Name;
    std::int32_t Flags;
    bool KeepsICC;
  } kCases[] = {
      {"all", ofInMemory | ofConvertAllColors, false},
      {"keep_icc", ofInMemory | ofConvertAllColors | ofIgnoreICCBased, true},
      {"flushed", ofConvertAllColors, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const std::string out = Build(std::string("opt_colors_") + c.Name + ".pdf", c.Flags, true);
    const std::string content = FormContent(out);
    // Every fill and stroke colour is a CMYK colour now, the ICC-based
    // one only when it is not to stay.
    EXPECT_FALSE(Has(content, " rg\n") || Has(content, " RG\n") || Has(content, " g\n")) << content;
    EXPECT_TRUE(Has(content, " k\n") && Has(content, " K\n")) << content;
    EXPECT_EQ(Has(content, " cs\n"), c.KeepsICC) << content;
    const std::string objects = RunTool("qpdf --json --json-key=qpdf '" + out + "' 2>&1");
    EXPECT_EQ(Has(objects, "\"/ICCBased\""), c.KeepsICC);
    // The engine's image and those taken over from the file are stored in
    // CMYK, the separation's tints converted through its tint transform.
    const std::string images = RunTool("pdfimages -list '" + out + "' 2>&1");
    EXPECT_EQ(RunTool("pdfimages -list '" + out + "' | awk 'NR > 2 { print $6 }'"), "cmyk\ncmyk\ncmyk\n") << images;

    // Drawn as before, within what the printing condition of the CMYK
    // profile moves each colour (poppler draws CMYK through a profile of
    // its own): per channel, 0..255.
    const auto after = page_compare::RenderAllPoppler(out, TmpPath(std::string("opt_colors_") + c.Name), 72);
    ASSERT_EQ(after.size(), 2u);
    const struct {
      int X, Y;
      int Tolerance;
      const char* Why;
    } kPatches[] = {
        {35, 35, 40, "RGB red: the printing condition's red"},
        {95, 35, 12, "gray"},
        {155, 35, 60, "sRGB blue, outside the printing gamut"},
        {35, 95, 2, "CMYK black, kept"},
        {70, 95, 100, "pure RGB blue, far outside the printing gamut"},
        {155, 95, 20, "black of the ICC-based space: the printing condition's black"},
    };
    for (const auto& p : kPatches) {
      const rendered_page::Rgb want = before[0].At(p.X, p.Y), got = after[0].At(p.X, p.Y);
      EXPECT_TRUE(rendered_page::Near(got, want, p.Tolerance))
          << p.Why << rendered_page::Str(got) << " was " << rendered_page::Str(want);
    }
    EXPECT_GE(page_compare::Psnr(before[0], after[0]), 20.0);
    EXPECT_GE(page_compare::Psnr(before[1], after[1]), 20.0);
  }
}

// The first output intent is the conversion target: converted through a
// gray printing condition, the red patch comes out neutral.
TEST(OptimizeColors, TheOutputIntentIsTheConversionTarget) {
  const std::string kGray = "/usr/share/color/icc/ghostscript/default_gray.icc";
  ASSERT_INSTALLED(FileExists(kSRGB) && FileExists(kCMYK) && FileExists(kGray), "icc-profiles-free");
  constexpr std::int32_t ofInMemory = 1, ofConvertAllColors = 2;
  const std::string plain = Build("opt_colors_intent_none.pdf", ofInMemory | ofConvertAllColors, true);
  const std::string gray = Build("opt_colors_intent_gray.pdf", ofInMemory | ofConvertAllColors, true, kGray);
  const auto colour = page_compare::RenderAllPoppler(plain, TmpPath("opt_colors_intent_none"), 72);
  const auto neutral = page_compare::RenderAllPoppler(gray, TmpPath("opt_colors_intent_gray"), 72);
  ASSERT_EQ(colour.size(), 2u);
  ASSERT_EQ(neutral.size(), 2u);
  const rendered_page::Rgb red = colour[0].At(35, 35), proofed = neutral[0].At(35, 35);
  EXPECT_GT(red.r - red.g, 100) << rendered_page::Str(red);
  EXPECT_LT(std::abs(proofed.r - proofed.g), 40) << rendered_page::Str(proofed);
}

// Without colour management there is no output family: the flag converts
// nothing, and Optimize succeeds with the colours as they were.
TEST(OptimizeColors, WithoutColourManagementColoursStay) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  constexpr std::int32_t ofInMemory = 1, ofConvertAllColors = 2;
  const std::string out = Build("opt_colors_unmanaged.pdf", ofInMemory | ofConvertAllColors, false);
  const std::string content = FormContent(out);
  EXPECT_TRUE(Has(content, "1 0 0 rg\n") && Has(content, ".5 g\n") && Has(content, "0 0 1 RG\n")) << content;
  EXPECT_TRUE(Has(content, " cs\n")) << content;
  EXPECT_TRUE(Has(RunTool("pdfimages -list '" + out + "' 2>&1"), "rgb"));
}

// A form with a transparency group of its own blends in the group's space:
// its colours go to the group's family (CMYK black becomes RGB in an RGB
// group) while the page around it goes to the CMYK output family.
TEST(OptimizeColors, FormsFollowTheFamilyOfTheirGroup) {
  ASSERT_INSTALLED(FileExists(kSRGB) && FileExists(kCMYK), "icc-profiles-free");
  const std::string page = "1 0 0 rg 10 10 50 50 re f /Fm1 Do";
  const std::string form = "0 0 0 1 k 100 100 50 50 re f";
  const std::string source = TmpPath("opt_colors_group_src.pdf");
  engineobj_test::WriteFile(
      source, ReaderTest::MakePdf({
                  {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                  {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                  {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                      "/Resources << /XObject << /Fm1 5 0 R >> >> >>"},
                  {4, "<< /Length " + std::to_string(page.size()) + " >>\nstream\n" + page + "\nendstream"},
                  {5, "<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] "
                      "/Group << /S /Transparency /CS /DeviceRGB >> /Length " + std::to_string(form.size()) +
                          " >>\nstream\n" + form + "\nendstream"},
              }));
  const std::string out = TmpPath("opt_colors_group.pdf");
  ASSERT_NO_FATAL_FAILURE(ImportIntoManagedCMYKAndConvert(source, out));
  std::string report;
  EXPECT_TRUE(QpdfCheck(out, &report)) << report;
  // The colour operators of the page, then of the form, one line each.
  EXPECT_EQ(RunTool("/usr/bin/python3 -c \"import pikepdf,sys\n"
                    "def ops(h): return sorted({str(op) for _, op in pikepdf.parse_content_stream(h) "
                    "if str(op) in ('g','rg','k','G','RG','K','sc','scn')})\n"
                    "with pikepdf.open(sys.argv[1]) as p:\n"
                    " pg = p.pages[0]\n"
                    " print(ops(pg.obj))\n"
                    " for k in pg.Resources.XObject.keys(): print(ops(pg.Resources.XObject[k]))\" '" + out + "'"),
            "['k']\n['rg']\n");
}

// A page whose content is several streams (one blank, one ending without
// white space) is read as one content: every colour operator is converted
// and every square is drawn in the colour its operator had.
TEST(OptimizeColors, PagesOfSeveralContentStreamsConvertWhole) {
  ASSERT_INSTALLED(FileExists(kSRGB) && FileExists(kCMYK), "icc-profiles-free");
  const std::vector<std::string> contents = {"1 0 0 rg 10 10 50 50 re f", " \n", "0 0 1 rg 70 10 50 50 re f"};
  const std::string source = TmpPath("opt_colors_streams_src.pdf");
  engineobj_test::WriteFile(source, one_page_file::StreamsPageFile(contents));
  const std::string out = TmpPath("opt_colors_streams.pdf");
  ASSERT_NO_FATAL_FAILURE(ImportIntoManagedCMYKAndConvert(source, out));
  std::string report;
  EXPECT_TRUE(QpdfCheck(out, &report)) << report;
  EXPECT_EQ(RunTool("/usr/bin/python3 -c \"import pikepdf,sys\n"
                    "with pikepdf.open(sys.argv[1]) as p:\n"
                    " print([str(op) for _, op in pikepdf.parse_content_stream(p.pages[0].obj)])\" '" + out + "'"),
            "['k', 're', 'f', 'k', 're', 'f']\n");
  EXPECT_EQ(RunTool("{ pdftoppm -r 72 '" + out + "' >/dev/null; }"), "") << "poppler reads the content cleanly";
  const rendered_page::Raster page = rendered_page::RenderFirstPageInBoth(out)[0].second;
  const rendered_page::Rgb red = page.At(35, 35), blue = page.At(95, 35);
  EXPECT_TRUE(red.r > 200 && red.g < 80 && red.b < 80) << rendered_page::Str(red);
  EXPECT_TRUE(blue.b > 120 && blue.r < 80 && blue.g < 80) << rendered_page::Str(blue);
}

// Images taken over from the file are converted as the page's colours and
// the engine's own images are: an orange rectangle, an orange RGB image and
// an orange entry of an indexed image come out as one CMYK colour, and the
// indexed image keeps its index samples under a lookup table of CMYK
// entries, whether its space is an object of its own or written inside the
// image's dictionary.
TEST(OptimizeColors, ImportedImagesConvertAsTheContentColours) {
  ASSERT_INSTALLED(FileExists(kSRGB) && FileExists(kCMYK), "icc-profiles-free");
  const std::string indexed = "[/Indexed /DeviceRGB 1 <CC6633 00FF00>]";
  const struct {
    const char* Name;
    std::string ColorSpace;
  } kForms[] = {{"object", "7 0 R"}, {"in_place", indexed}};
  for (const auto& form : kForms) {
    SCOPED_TRACE(form.Name);
    ExpectImportedImagesConvert(form.Name, form.ColorSpace, indexed);
  }
}

}  // namespace optimize_colors_test

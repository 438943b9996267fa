// The colour rules of conversions: content in device colours gets
// /DefaultRGB and /DefaultCMYK spaces (the CMYK one only through the ICC
// callback), ICC profiles newer than version 2 are replaced through the
// callback in PDF/A-1 (and on request at every level) or refuse the run,
// and a version 4 output intent is refused in PDF/A-1. Checked in the
// written file with qpdf and the clauses of pdfa_clauses.h.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pdfa_clauses.h"
#include "render_util.h"
#include "run_tool.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/fonts/imported/imported_font_test_util.h"
#include "test_requirements.h"

namespace conformance_icc_test {

namespace {

using engineobj_test::FileExists;
using engineobj_test::TmpPath;

constexpr std::int32_t ctPDFA_1b = 0, ctPDFA_2b = 2;
constexpr std::int32_t coDefault = 0x10FFFF, coReplaceV4ICCProfiles = 0x40;
constexpr std::uint32_t kUnsupportedICCVersion = 0xDFFFFEB9u, kMultipleDeviceSpaces = 0xDFFFFED3u;
constexpr std::int32_t fmFill = 3;
const char* const kSRGB = "/usr/share/color/icc/sRGB.icc";
const char* const kCMYK = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
const char* const kRGBVersion4 = "/usr/share/color/icc/ghostscript/ps_rgb.icc";

// What the ICC callback was asked for and the engine object to load with.
struct TIccRequests {
  Tarvoni::CPDF* PDF = nullptr;
  std::vector<std::int32_t> Types;
};

std::int32_t LoadProfile(const void* data, std::int32_t type, std::int32_t colorSpace) {
  auto* requests = static_cast<TIccRequests*>(const_cast<void*>(data));
  requests->Types.push_back(type);
  return requests->PDF->ReplaceICCProfileA(colorSpace, type == 2 ? kCMYK : kSRGB);
}

// The written file as qpdf's uncompressed text.
std::string Objects(const std::string& path) {
  return test_tools::RunTool("qpdf --qdf --object-streams=disable '" + path + "' - 2>/dev/null");
}

std::string DeviceColourSource() {
  const std::string path = TmpPath("conformance_icc_source.pdf");
  engineobj_test::WriteFile(
      path, impfont_test::BuildPdf({
                "<< /Type /Catalog /Pages 2 0 R >>",
                "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100] >>",
                "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << >> >>",
                impfont_test::Stream("", "1 0 0 rg 10 10 80 80 re f 0 1 0 0 k 110 10 80 80 re f"),
            }));
  return path;
}

} // namespace

// Device colours: without a callback no profile can be had and a page
// painting in both DeviceRGB and DeviceCMYK is refused; with the callback
// the page gets /DefaultRGB and /DefaultCMYK, the profiles asked for in
// that order, and the result still asks for a CMYK output intent.
TEST(ConformanceIcc, DeviceColoursGetDefaultSpaces) {
  ASSERT_INSTALLED(FileExists(kCMYK), "ghostscript");
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string source = DeviceColourSource();
  for (const bool withCallback : {false, true}) {
    const std::string out = TmpPath(std::string("conformance_icc_defaults_") + (withCallback ? "cb" : "plain") + ".pdf");
    Tarvoni::CPDF pdf;
    TIccRequests requests;
    requests.PDF = &pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
    ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
    ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
    pdf.CloseImportFile();
    const std::int32_t result =
        pdf.CheckConformance(ctPDFA_2b, coDefault, &requests, nullptr, withCallback ? &LoadProfile : nullptr);
    if (!withCallback) {
      EXPECT_EQ(static_cast<std::uint32_t>(result), kMultipleDeviceSpaces);
      continue;
    }
    EXPECT_EQ(result, 2);
    EXPECT_EQ(requests.Types, (std::vector<std::int32_t>{2, 1}));
    ASSERT_GE(pdf.AddOutputIntentA(kCMYK), 0);
    ASSERT_EQ(pdf.CloseFile(), 0);
    const std::string text = Objects(out);
    EXPECT_NE(text.find("/DefaultRGB"), std::string::npos);
    EXPECT_NE(text.find("/DefaultCMYK"), std::string::npos);
    std::string broken;
    for (const std::string& b : pdfa_clauses::Violations(out, 2)) broken += b + "\n";
    EXPECT_EQ(broken, "");
  }
}

// A version 4 profile: PDF/A-1 refuses it without a callback and takes the
// callback's version 2 replacement; PDF/A-2 keeps it unless the option asks
// for the rule.
TEST(ConformanceIcc, NewerProfilesAreReplacedOrRefused) {
  ASSERT_INSTALLED(FileExists(kRGBVersion4), "ghostscript");
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const struct {
    const char* Name;
    std::int32_t Type;
    std::int32_t Options;
    bool Callback;
    std::int32_t Result;
  } kCases[] = {
      {"PDF/A-1b, no callback", ctPDFA_1b, coDefault, false, static_cast<std::int32_t>(kUnsupportedICCVersion)},
      {"PDF/A-1b, callback", ctPDFA_1b, coDefault, true, 1},
      {"PDF/A-2b, rule off", ctPDFA_2b, coDefault & ~coReplaceV4ICCProfiles, false, 1},
      {"PDF/A-2b, rule on", ctPDFA_2b, coDefault | coReplaceV4ICCProfiles, false,
       static_cast<std::int32_t>(kUnsupportedICCVersion)},
  };
  for (const auto& c : kCases) {
    const std::string out = TmpPath("conformance_icc_version.pdf");
    Tarvoni::CPDF pdf;
    TIccRequests requests;
    requests.PDF = &pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
    ASSERT_EQ(pdf.Append(), 0);
    const std::int32_t space = pdf.CreateICCBasedColorSpaceA(kRGBVersion4);
    ASSERT_GE(space, 0);
    ASSERT_GE(pdf.SetExtColorSpace(space), 0);
    ASSERT_GE(pdf.SetFillColor(0x00FF00), 0);
    ASSERT_GE(pdf.Rectangle(10, 10, 100, 100, fmFill), 0);
    ASSERT_EQ(pdf.EndPage(), 0);
    const std::int32_t result =
        pdf.CheckConformance(c.Type, c.Options, &requests, nullptr, c.Callback ? &LoadProfile : nullptr);
    EXPECT_EQ(result, c.Result) << c.Name;
    if (c.Callback) {
      EXPECT_EQ(requests.Types, (std::vector<std::int32_t>{1})) << c.Name;
    }
    if (result < 0) continue;
    ASSERT_GE(pdf.AddOutputIntentA(kSRGB), 0) << c.Name;
    ASSERT_EQ(pdf.CloseFile(), 0) << c.Name;
    std::string broken;
    for (const std::string& b : pdfa_clauses::Violations(out, c.Type == ctPDFA_1b ? 1 : 2)) broken += b + "\n";
    EXPECT_EQ(broken, "") << c.Name;
  }
}

// An output intent of version 4 is refused while the document is PDF/A-1.
TEST(ConformanceIcc, Version4OutputIntentRefusedInPdfA1) {
  ASSERT_INSTALLED(FileExists(kRGBVersion4), "ghostscript");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_GE(pdf.CheckConformance(ctPDFA_1b, coDefault, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.AddOutputIntentA(kRGBVersion4)), kUnsupportedICCVersion);
}

// A page that blends in DeviceRGB: with the callback its group takes the
// ICC-based RGB space, so that a page painting DeviceCMYK (refused without
// the callback, see the conversion tests) converts with a CMYK output
// intent. A page painting in gray draws as before (CMYK content gets
// its default space and so other colours).
TEST(ConformanceIcc, DeviceGroupsBlendInAnIccBasedSpace) {
  ASSERT_INSTALLED(FileExists(kCMYK), "ghostscript");
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  constexpr std::uint32_t ifImportAsPage = 0x80000000u;
  const struct {
    const char* Name;
    const char* Content;
    std::int32_t Result;
  } kCases[] = {{"cmyk", "0 1 0 0 k 110 10 80 80 re f", 2}, {"gray", "0.4 g 110 10 80 80 re f", -1}};
  for (const auto& c : kCases) {
    const std::string source = TmpPath(std::string("conformance_icc_group_source_") + c.Name + ".pdf");
    engineobj_test::WriteFile(
        source, impfont_test::BuildPdf({
                    "<< /Type /Catalog /Pages 2 0 R >>",
                    "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100] >>",
                    "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << >> "
                    "/Group << /S /Transparency /CS /DeviceRGB /I true >> >>",
                    impfont_test::Stream("", c.Content),
                }));
    const std::string out = TmpPath(std::string("conformance_icc_group_") + c.Name + ".pdf");
    Tarvoni::CPDF pdf;
    TIccRequests requests;
    requests.PDF = &pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
    pdf.SetImportFlags(pdf.GetImportFlags() | ifImportAsPage);
    ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
    ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
    pdf.CloseImportFile();
    const std::int32_t result = pdf.CheckConformance(ctPDFA_2b, coDefault, &requests, nullptr, &LoadProfile);
    ASSERT_GE(result, 0) << c.Name;
    if (c.Result >= 0) {
      EXPECT_EQ(result, c.Result) << c.Name;
    }
    if (result > 0) {
      ASSERT_GE(pdf.AddOutputIntentA(result == 2 ? kCMYK : kSRGB), 0) << c.Name;
    }
    ASSERT_EQ(pdf.CloseFile(), 0) << c.Name;
    const std::string text = Objects(out);
    EXPECT_EQ(text.find("/CS /DeviceRGB"), std::string::npos) << c.Name;
    EXPECT_NE(text.find("/Transparency"), std::string::npos) << c.Name;
    std::string broken;
    for (const std::string& b : pdfa_clauses::Violations(out, 2)) broken += b + "\n";
    EXPECT_EQ(broken, "") << c.Name;
    if (c.Result >= 0) continue;
    const engineobj_test::GrayPage before = engineobj_test::RenderGray(source, 1, "conformance_icc_group-a");
    const engineobj_test::GrayPage after = engineobj_test::RenderGray(out, 1, "conformance_icc_group-b");
    ASSERT_FALSE(before.pixels.empty());
    ASSERT_EQ(before.pixels.size(), after.pixels.size());
    int differing = 0;
    for (std::size_t i = 0; i < before.pixels.size(); ++i)
      if (std::abs(before.pixels[i] - after.pixels[i]) > 8) ++differing;
    EXPECT_EQ(differing, 0);
  }
}

// A form drawn by content that blends in DeviceRGB or DeviceCMYK takes the
// default space of that family of the content that draws it; where there
// is none and no callback to ask, the conversion fails with the callback
// message rather than leave the form's group in its device space.
TEST(ConformanceIcc, FormGroupsTakeTheDefaultSpaceOfTheContentDrawingThem) {
  ASSERT_INSTALLED(FileExists(kCMYK), "ghostscript");
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  constexpr std::uint32_t kNoReplacement = 0xDFFFFE21u;
  const struct {
    const char* Name;
    const char* Group;    // the form's group space
    const char* Default;  // the page's default space of that family, or null
    const char* Profile;
    int Components;
  } kCases[] = {
      {"rgb_default", "/DeviceRGB", "/DefaultRGB", kSRGB, 3},
      {"rgb_none", "/DeviceRGB", nullptr, kSRGB, 3},
      {"cmyk_default", "/DeviceCMYK", "/DefaultCMYK", kCMYK, 4},
      {"cmyk_none", "/DeviceCMYK", nullptr, kCMYK, 4},
  };
  for (const auto& c : kCases) {
    const std::string space = c.Default ? std::string("/ColorSpace << ") + c.Default + " [/ICCBased 6 0 R] >> " : "";
    const std::string source = TmpPath(std::string("conformance_icc_form_group_source_") + c.Name + ".pdf");
    engineobj_test::WriteFile(
        source, impfont_test::BuildPdf({
                    "<< /Type /Catalog /Pages 2 0 R >>",
                    "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100] >>",
                    "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << " + space +
                        "/XObject << /Fm0 5 0 R >> >> >>",
                    impfont_test::Stream("", "/Fm0 Do"),
                    impfont_test::Stream(std::string("/Type /XObject /Subtype /Form /BBox [0 0 200 100] "
                                                     "/Resources << >> /Group << /S /Transparency /CS ") +
                                             c.Group + " >>",
                                         "0.5 g 10 10 80 80 re f"),
                    impfont_test::Stream("/N " + std::to_string(c.Components),
                                         engineobj_test::ReadFile(c.Profile)),
                }));
    const std::string out = TmpPath(std::string("conformance_icc_form_group_") + c.Name + ".pdf");
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
    ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
    ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
    pdf.CloseImportFile();
    const std::int32_t result = pdf.CheckConformance(ctPDFA_2b, coDefault, nullptr, nullptr, nullptr);
    if (!c.Default) {
      EXPECT_EQ(static_cast<std::uint32_t>(result), kNoReplacement) << c.Name;
      EXPECT_NE(std::string(pdf.GetErrorMessage()).find("The OnReplaceICCProfile callback function must be set"),
                std::string::npos)
          << c.Name << ": " << pdf.GetErrorMessage();
      continue;
    }
    ASSERT_GE(result, 0) << c.Name << ": " << pdf.GetErrorMessage();
    ASSERT_EQ(pdf.CloseFile(), 0) << c.Name;
    std::string check;
    EXPECT_TRUE(engineobj_test::QpdfCheck(out, &check)) << c.Name << check;
    const std::string text = Objects(out);
    EXPECT_EQ(text.find(std::string("/CS ") + c.Group), std::string::npos) << c.Name;
    EXPECT_NE(text.find("/Transparency"), std::string::npos) << c.Name;
  }
}

// An image of an input file whose ICC profile is newer than version 2:
// in PDF/A-1 the callback's replacement of the profile is what the image
// is written with, so the run passes.
TEST(ConformanceIcc, ImageProfilesReplacedByTheCallbackPass) {
  ASSERT_INSTALLED(FileExists(kRGBVersion4), "ghostscript");
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string source = TmpPath("conformance_icc_image_source.pdf");
  engineobj_test::WriteFile(
      source, impfont_test::BuildPdf({
                  "<< /Type /Catalog /Pages 2 0 R >>",
                  "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100] >>",
                  "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /XObject << /Im1 5 0 R >> >> >>",
                  impfont_test::Stream("", "q 50 0 0 50 10 10 cm /Im1 Do Q"),
                  impfont_test::Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                                       "/ColorSpace [/ICCBased 6 0 R]",
                                       std::string("\xFF\x00\x00", 3)),
                  impfont_test::Stream("/N 3", engineobj_test::ReadFile(kRGBVersion4)),
              }));
  const std::string out = TmpPath("conformance_icc_image.pdf");
  Tarvoni::CPDF pdf;
  TIccRequests requests;
  requests.PDF = &pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
  ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
  ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
  pdf.CloseImportFile();
  const std::int32_t result = pdf.CheckConformance(ctPDFA_1b, coDefault, &requests, nullptr, &LoadProfile);
  ASSERT_GE(result, 0) << pdf.GetErrorMessage();
  EXPECT_EQ(requests.Types, (std::vector<std::int32_t>{1}));
  if (result > 0) {
    ASSERT_GE(pdf.AddOutputIntentA(result == 2 ? kCMYK : kSRGB), 0);
  }
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string broken;
  for (const std::string& b : pdfa_clauses::Violations(out, 1)) broken += b + "\n";
  EXPECT_EQ(broken, "");
}

// An ICC-based CMYK space the document has serves as /DefaultCMYK of
// DeviceCMYK content without the callback.
TEST(ConformanceIcc, AnIccBasedCmykSpaceOfTheDocumentBecomesTheDefault) {
  ASSERT_INSTALLED(FileExists(kCMYK), "ghostscript");
  constexpr std::int32_t csDeviceCMYK = 1;
  const std::string out = TmpPath("conformance_icc_cmyk_default.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
  ASSERT_EQ(pdf.Append(), 0);
  const std::int32_t space = pdf.CreateICCBasedColorSpaceA(kCMYK);
  ASSERT_GE(space, 0);
  ASSERT_GE(pdf.SetExtFillColorSpace(space), 0);
  ASSERT_GE(pdf.Rectangle(10, 10, 50, 50, fmFill), 0);
  ASSERT_GE(pdf.SetColorSpace(csDeviceCMYK), 0);
  ASSERT_GE(pdf.SetFillColor(0xFF000000u), 0);
  ASSERT_GE(pdf.Rectangle(80, 10, 50, 50, fmFill), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  const std::int32_t result = pdf.CheckConformance(ctPDFA_2b, coDefault, nullptr, nullptr, nullptr);
  ASSERT_GE(result, 0) << pdf.GetErrorMessage();
  if (result > 0) {
    ASSERT_GE(pdf.AddOutputIntentA(kCMYK), 0);
  }
  ASSERT_EQ(pdf.CloseFile(), 0);
  EXPECT_NE(Objects(out).find("/DefaultCMYK"), std::string::npos);
  std::string broken;
  for (const std::string& b : pdfa_clauses::Violations(out, 2)) broken += b + "\n";
  EXPECT_EQ(broken, "");
}

// A callback that loads no profile gives no default space, as no callback
// does: DeviceRGB content keeps its device colour (the result asks for an
// RGB output intent), and content in both DeviceRGB and DeviceCMYK is
// refused as one output intent cannot cover it.
TEST(ConformanceIcc, ACallbackThatLoadsNoProfileLeavesTheDeviceColour) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const struct {
    const char* Name;
    const char* Content;
    std::int32_t Result;
  } kCases[] = {
      {"rgb", "1 0 0 rg 10 10 80 80 re f", 1},
      {"rgb_cmyk", "1 0 0 rg 10 10 80 80 re f 0 1 0 0 k 110 10 80 80 re f",
       static_cast<std::int32_t>(kMultipleDeviceSpaces)},
  };
  for (const auto& c : kCases) {
    const std::string source = TmpPath(std::string("conformance_icc_none_source_") + c.Name + ".pdf");
    engineobj_test::WriteFile(source, impfont_test::BuildPdf({
                                          "<< /Type /Catalog /Pages 2 0 R >>",
                                          "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100] >>",
                                          "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << >> >>",
                                          impfont_test::Stream("", c.Content),
                                      }));
    const std::string out = TmpPath(std::string("conformance_icc_none_") + c.Name + ".pdf");
    Tarvoni::CPDF pdf;
    std::vector<std::int32_t> asked;
    ASSERT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
    ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
    ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
    pdf.CloseImportFile();
    const std::int32_t result = pdf.CheckConformance(
        ctPDFA_2b, coDefault, &asked, nullptr, [](const void* data, std::int32_t type, std::int32_t) -> std::int32_t {
          static_cast<std::vector<std::int32_t>*>(const_cast<void*>(data))->push_back(type);
          return -1;
        });
    EXPECT_EQ(result, c.Result) << c.Name << ": " << pdf.GetErrorMessage();
    EXPECT_FALSE(asked.empty()) << c.Name;
    if (result < 0) continue;
    ASSERT_GE(pdf.AddOutputIntentA(kSRGB), 0) << c.Name;
    ASSERT_EQ(pdf.CloseFile(), 0) << c.Name;
    EXPECT_EQ(Objects(out).find("/DefaultRGB"), std::string::npos) << c.Name;
    std::string broken;
    for (const std::string& b : pdfa_clauses::Violations(out, 2)) broken += b + "\n";
    EXPECT_EQ(broken, "") << c.Name;
  }
}

} // namespace conformance_icc_test

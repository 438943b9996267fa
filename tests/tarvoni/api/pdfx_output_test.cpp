// Files written under a PDF/X version code: CloseFile refuses a document
// without an output intent and, for PDF/X-1a and -3, one with transparency
// (PDF/X-1a also with RGB colour, and any level with device colour of
// another family than the printing condition's); otherwise every page gets a trim and a
// bleed box and the file passes the clauses of pdfx_clauses.h (qpdf,
// pdfinfo, pdffonts).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "corpus_sample.h"
#include "page_compare.h"
#include "pdfx_clauses.h"
#include "run_tool.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/document/pdf_ext_gstate.h"
#include "test_requirements.h"
#include "test_build.h"
#include "font_files.h"

namespace pdfx_output_test {

namespace {

using engineobj_test::FileExists;
using engineobj_test::TmpPath;

constexpr std::int32_t fmFill = 3, csDeviceCMYK = 1;
constexpr std::int32_t pbArtBox = 0, pbCropBox = 2, pbTrimBox = 3;
constexpr std::uint32_t kNeedsProfile = 0xFBFFFEDEu, kTransparency = 0xDFFFFEC1u, kColourFamily = 0xFBFFFEB8u;
const char* const kFont = test_fonts::FontFile("DejaVu Sans:style=Book");
const char* const kCMYK = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
const char* const kSRGB = "/usr/share/color/icc/sRGB.icc";

// Two pages with embedded text in CMYK; the second has a crop box.
void DrawPages(Tarvoni::CPDF& pdf, const std::function<void(Tarvoni::CPDF&)>& extra = {}) {
  for (int page = 0; page < 2; ++page) {
    ASSERT_EQ(pdf.Append(), 0);
    if (page == 1) {
      ASSERT_EQ(pdf.SetBBox(pbCropBox, 20, 30, 500, 700), 0);
    }
    ASSERT_EQ(pdf.SetColorSpace(csDeviceCMYK), 0);
    ASSERT_GE(pdf.LoadFontExA(kFont, 0, 0, 20, true, 1252), 0);
    pdf.SetFillColor(0xFF000000u);
    ASSERT_EQ(pdf.WriteTextA(50, 600, "Print copy"), 0);
    pdf.Rectangle(50, 400, 200, 100, fmFill);
    if (extra) extra(pdf);
    ASSERT_EQ(pdf.EndPage(), 0);
  }
}

std::uint32_t U(std::int32_t code) { return static_cast<std::uint32_t>(code); }

// The text with every run of spaces as one space.
std::string Squeezed(const std::string& text) {
  std::string out;
  for (const char c : text)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

} // namespace

// Every PDF/X version: without an output intent nothing is written; with
// one the file carries the identification, the intent and page boxes.
TEST(PdfxOutput, EveryVersionCarriesIdentificationIntentAndBoxes) {
  ASSERT_INSTALLED(FileExists(kFont), "fonts-dejavu-core");
  ASSERT_INSTALLED(FileExists(kCMYK), "ghostscript");
  for (const pdfx_clauses::TPDFXLevel& level : pdfx_clauses::kLevels) {
    const std::string path = TmpPath("pdfx_level_" + std::to_string(level.Code) + ".pdf");
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf.SetPDFVersion(level.Code), 0);
    DrawPages(pdf);
    EXPECT_EQ(U(pdf.CloseFile()), kNeedsProfile) << level.Version;
    ASSERT_TRUE(pdf.HaveOpenDoc()) << "the document stays for another try";
    ASSERT_GE(pdf.AddOutputIntentA(kCMYK), 0);
    ASSERT_EQ(pdf.CloseFile(), 0) << level.Version;
    const std::vector<std::string> broken = pdfx_clauses::Violations(path, level);
    EXPECT_TRUE(broken.empty()) << level.Version << ":\n" << Joined(broken);
    // The trim box is the visible area: the media box, or the crop box;
    // poppler names the PDF/X version from the file.
    const std::string boxes = Squeezed(test_tools::RunTool("pdfinfo -box -f 1 -l 2 '" + path + "'"));
    for (const std::string& line :
         {std::string("Page 1 TrimBox: 0.00 0.00 595.00 842.00"), std::string("Page 2 TrimBox: 20.00 30.00 500.00 700.00"),
          std::string("Page 2 BleedBox: 20.00 30.00 500.00 700.00"), std::string("PDF subtype: ") + level.Version})
      EXPECT_NE(boxes.find(line), std::string::npos) << line << " in\n" << boxes;
  }
}

// A trim box or an art box the caller set is kept as it is.
TEST(PdfxOutput, CallersBoxesAreKept) {
  ASSERT_INSTALLED(FileExists(kFont), "fonts-dejavu-core");
  ASSERT_INSTALLED(FileExists(kCMYK), "ghostscript");
  const std::string path = TmpPath("pdfx_own_boxes.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.SetPDFVersion(12), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.SetBBox(pbTrimBox, 10, 10, 400, 500), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.SetBBox(pbArtBox, 40, 40, 300, 300), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_GE(pdf.AddOutputIntentA(kCMYK), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  const std::string text = pdfa_clauses::QdfText(path);
  EXPECT_NE(text.find("/TrimBox [\n    10\n    10\n    400\n    500\n  ]"), std::string::npos) << text.substr(0, 3000);
  int pages = 0;
  EXPECT_EQ(pdfx_clauses::PagesWithoutTrimBox(text, &pages), 0);
  EXPECT_EQ(pages, 2);
  // Only the page without an art box got a trim box.
  std::size_t trims = 0;
  for (std::size_t at = text.find("/TrimBox"); at != std::string::npos; at = text.find("/TrimBox", at + 1)) ++trims;
  EXPECT_EQ(trims, 1u);
}

// What PDF/X-1a and -3 forbid stops CloseFile with the code that names it;
// PDF/X-4 takes the same document.
TEST(PdfxOutput, ForbiddenContentIsRefusedByLevel) {
  ASSERT_INSTALLED(FileExists(kFont), "fonts-dejavu-core");
  ASSERT_INSTALLED(FileExists(kCMYK), "ghostscript");
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const auto alpha = [](Tarvoni::CPDF& p) {
    Tarvoni::TPDFExtGState gs;
    Tarvoni::CPDF::InitExtGState(gs);
    gs.FillAlpha = 0.5f;
    p.SetExtGState(p.CreateExtGState(&gs));
    p.Rectangle(300, 300, 50, 50, fmFill);
  };
  const auto rgb = [](Tarvoni::CPDF& p) {
    p.SetColorSpace(0);
    p.SetFillColor(0x0000FF);
    p.Rectangle(300, 300, 50, 50, fmFill);
  };
  const struct {
    const char* Name;
    std::int32_t Version;
    std::function<void(Tarvoni::CPDF&)> Extra;
    const char* Profile;
    std::uint32_t Code;
  } kCases[] = {
      {"alpha in PDF/X-1a", 10, alpha, kCMYK, kTransparency},
      {"alpha in PDF/X-3", 13, alpha, kCMYK, kTransparency},
      {"alpha in PDF/X-4", 15, alpha, kCMYK, 0},
      {"RGB in PDF/X-1a", 11, rgb, kCMYK, kColourFamily},
      {"device RGB in PDF/X-3, CMYK printing condition", 12, rgb, kCMYK, kColourFamily},
      {"device CMYK in PDF/X-3, RGB printing condition", 12, {}, kSRGB, kColourFamily},
      {"RGB printing condition in PDF/X-1a", 10, {}, kSRGB, kColourFamily},
  };
  for (const auto& c : kCases) {
    const std::string path = TmpPath(std::string("pdfx_refused_") + std::to_string(&c - kCases) + ".pdf");
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf.SetPDFVersion(c.Version), 0);
    DrawPages(pdf, c.Extra);
    ASSERT_GE(pdf.AddOutputIntentA(c.Profile), 0);
    EXPECT_EQ(U(pdf.CloseFile()), c.Code) << c.Name;
    if (c.Code == 0) {
      int status = 0;
      test_tools::RunTool("qpdf --check '" + path + "'", &status);
      EXPECT_EQ(status, 0) << c.Name;
    }
  }
}

// The route for documents from elsewhere: the PDF/A-1b conversion (fonts
// embedded, no transparency, device colour given default spaces through
// the ICC callback), a CMYK output intent, then the PDF/X version for
// CloseFile. Every qpdf-clean corpus file either passes the PDF/X clauses
// or is refused with a code that names the obstacle.
namespace {

void ConvertCorpus(const pdfx_clauses::TPDFXLevel& level) {
  ASSERT_INSTALLED(FileExists(kCMYK), "ghostscript");
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string folder = std::string(TARVONI_CORPUS_DIR) + "/pdf/valid/";
  const std::vector<std::string> names = page_compare::Lines(test_tools::RunTool("ls '" + folder + "' | grep '\\.pdf$'"));
  NEED_CORPUS(!names.empty());
  std::map<std::uint32_t, const char*> refusals = pdfa_clauses::kRefusals;
  refusals[kColourFamily] = "colour family of the printing condition";
  const std::string dir = std::string(test_build::OutputRoot()) + "/pdfx";
  test_tools::RunTool("mkdir -p '" + dir + "'");
  {
    int converted = 0, refused = 0;
    std::map<std::string, int> causes;
    for (const std::string& name : corpus_sample::Take(names)) {
      const std::string path = folder + name;
      int status = 0;
      test_tools::RunTool("qpdf --check '" + path + "' >/dev/null 2>&1", &status);
      if (status != 0) continue;
      const std::string out = dir + "/" + std::to_string(level.Code) + "-" + name;
      Tarvoni::CPDF pdf;
      ASSERT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
      pdf.AddFontSearchPathA(test_fonts::TrueTypeFamiliesFolder(), true);
      if (pdf.OpenImportFileA(path.c_str(), 0, "") < 0 || pdf.ImportPDFFile(1, 1.0, 1.0) <= 0) continue;
      pdf.CloseImportFile();
      std::int32_t result = pdf.CheckConformance(
          0, 0x10FFFF | 0x200000, &pdf, nullptr, [](const void* data, std::int32_t type, std::int32_t space) {
            auto* engine = static_cast<Tarvoni::CPDF*>(const_cast<void*>(data));
            return engine->ReplaceICCProfileA(space, type == 2 ? kCMYK : kSRGB);
          });
      if (result >= 0 && pdf.AddOutputIntentA(kCMYK) >= 0 && pdf.SetPDFVersion(level.Code) == 0)
        result = pdf.CloseFile();
      if (result < 0) {
        ++refused;
        const auto cause = refusals.find(U(result));
        if (cause == refusals.end()) ADD_FAILURE() << name << ": refused with " << std::hex << U(result);
        ++causes[cause == refusals.end() ? "other" : cause->second];
        continue;
      }
      ++converted;
      const std::vector<std::string> broken = pdfx_clauses::Violations(out, level);
      EXPECT_TRUE(broken.empty()) << level.Version << " " << name << ":\n" << Joined(broken);
    }
    std::printf("%s: %d files converted, %d refused\n", level.Version, converted, refused);
    for (const auto& [cause, count] : causes) std::printf("  refused for %s: %d\n", cause.c_str(), count);
    EXPECT_GT(converted, 0) << level.Version;
    EXPECT_GT(converted + refused, corpus_sample::AtLeast(50)) << level.Version;
  }
}

} // namespace

TEST(PdfxOutput, CorpusFilesConvertToPdfX1aOrAreRefusedWithTheirCause) { ConvertCorpus(pdfx_clauses::kLevels[0]); }
TEST(PdfxOutput, CorpusFilesConvertToPdfX3OrAreRefusedWithTheirCause) { ConvertCorpus(pdfx_clauses::kLevels[3]); }

} // namespace pdfx_output_test

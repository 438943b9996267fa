// CheckConformance: documents made by the engine are converted to PDF/A-1b,
// 2b and 3b and checked by the clauses of pdfa_clauses.h; what cannot be
// converted is refused with the code that names the obstacle, and the
// version set before the run comes back.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pdfa_clauses.h"
#include "rendered_page.h"
#include "run_tool.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/navigation_errors.h"
#include "tarvoni/navigation/pdf_action_list.h"
#include "tarvoni/reader/reader_test_support.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/document/pdf_ext_gstate.h"
#include "tarvoni/fonts/imported/imported_font_test_util.h"
#include "test_requirements.h"
#include "font_files.h"

namespace conformance_test {

namespace {

using engineobj_test::FileExists;
using engineobj_test::TmpPath;

constexpr std::int32_t ctPDFA_1b = 0, ctNormalize = 1, ctPDFA_2b = 2, ctPDFA_3b = 3, ctZUGFeRD_Basic = 4;
constexpr std::int32_t coDefault = 0x10FFFF, coFlattenFormFields = 0x20, coDeleteEmbeddedFiles = 0x80;
constexpr std::int32_t coAllowDeviceSpaces = 0x40000000, coDeleteActionsAndScripts = 0x8, coFlattenLayers = 0x200000;
constexpr std::int32_t fmFill = 3;
constexpr std::int32_t kCp1252 = 2;  // code page of the standard fonts
const char* const kFont = test_fonts::FontFile("DejaVu Sans:style=Book");
const char* const kSRGB = "/usr/share/color/icc/sRGB.icc";

// A page with embedded text and RGB graphics; extra adds to it.
void DrawPage(Tarvoni::CPDF& pdf, const std::function<void(Tarvoni::CPDF&)>& extra = {}) {
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_GE(pdf.LoadFontExA(kFont, 0, 0, 20, true, 1252), 0);
  ASSERT_EQ(pdf.WriteTextA(50, 700, "Archive copy"), 0);
  pdf.SetFillColor(0x0000FF);
  pdf.Rectangle(50, 500, 200, 100, fmFill);
  if (extra) extra(pdf);
  ASSERT_EQ(pdf.EndPage(), 0);
}

std::uint32_t U(std::int32_t code) { return static_cast<std::uint32_t>(code); }

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

std::string QdfOf(const std::string& path) {
  return test_tools::RunTool("qpdf --qdf --object-streams=disable '" + path + "' - 2>/dev/null");
}

} // namespace

// Conversions that succeed: the result names the output intent the colours
// need (1 RGB); with it added the file passes the clauses.
TEST(CheckConformance, ConvertedDocumentsPassThePdfaClauses) {
  ASSERT_INSTALLED(FileExists(kFont), "fonts-dejavu-core");
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const struct {
    std::int32_t Type;
    int Part;
  } kCases[] = {{ctPDFA_1b, 1}, {ctPDFA_2b, 2}, {ctPDFA_3b, 3}};
  for (const auto& c : kCases) {
    const std::string path = TmpPath("conformance_part" + std::to_string(c.Part) + ".pdf");
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    DrawPage(pdf);
    EXPECT_EQ(pdf.CheckConformance(c.Type, coDefault, nullptr, nullptr, nullptr), 1) << c.Part;
    ASSERT_GE(pdf.AddOutputIntentA(kSRGB), 0);
    ASSERT_EQ(pdf.CloseFile(), 0);
    const std::vector<std::string> broken = pdfa_clauses::Violations(path, c.Part);
    std::string list;
    for (const std::string& b : broken) list += b + "\n";
    EXPECT_TRUE(broken.empty()) << "part " << c.Part << ":\n" << list;
  }
}

// The file written without conversion breaks the clauses the checker
// tests: the checker is not blind.
TEST(CheckConformance, UnconvertedDocumentBreaksTheClauses) {
  ASSERT_INSTALLED(FileExists(kFont), "fonts-dejavu-core");
  const std::string path = TmpPath("conformance_plain.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  DrawPage(pdf, [](Tarvoni::CPDF& p) {
    ASSERT_GE(p.SetFontA("Helvetica", 0, 12, false, kCp1252), 0);
    ASSERT_EQ(p.WriteTextA(50, 400, "Standard font"), 0);
    ASSERT_GE(p.CreateSigField("hidden", -1, 0, 0, 0, 0), 0);
  });
  ASSERT_GE(pdf.AddJavaScriptA("hello", "app.alert('x');"), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  const std::vector<std::string> broken = pdfa_clauses::Violations(path, 2);
  std::string all;
  for (const std::string& b : broken) all += b + "\n";
  for (const char* expected : {"XMP without pdfaid:part 2", "no PDF/A output intent", "contains /JavaScript",
                               "font not embedded", "annotation flags 34"})
    EXPECT_NE(all.find(expected), std::string::npos) << expected << " in\n" << all;
}

// Inputs that cannot be converted, with the exact code of each refusal.
TEST(CheckConformance, RefusedInputsGiveTheirCodes) {
  ASSERT_INSTALLED(FileExists(kFont), "fonts-dejavu-core");
  const std::string attachment = TmpPath("conformance_attachment.txt");
  engineobj_test::WriteFile(attachment, "data");
  const struct {
    const char* Name;
    std::int32_t Type;
    std::int32_t Options;
    std::function<void(Tarvoni::CPDF&)> Extra;
    std::uint32_t Code;
  } kCases[] = {
      {"unknown type", 7, coDefault, {}, 0xF7FFFF16u},
      {"form field", ctPDFA_2b, coDefault & ~coFlattenFormFields,
       [](Tarvoni::CPDF& p) { p.CreateTextField("name", -1, false, 0, 50, 300, 200, 20); }, 0xDFFFFEC0u},
      {"document JavaScript", ctPDFA_2b, 0, [](Tarvoni::CPDF& p) { p.AddJavaScriptA("hello", "app.alert('x');"); },
       0xDFFFFEC3u},
      {"embedded file in PDF/A-2", ctPDFA_2b, coDefault & ~coDeleteEmbeddedFiles,
       [&](Tarvoni::CPDF& p) { p.AttachFileA(attachment.c_str(), "data", true); }, 0xDFFFFE9Du},
      {"transparency in PDF/A-1", ctPDFA_1b, coDefault,
       [](Tarvoni::CPDF& p) {
         Tarvoni::TPDFExtGState gs;
         Tarvoni::CPDF::InitExtGState(gs);
         gs.FillAlpha = 0.5f;
         const std::int32_t handle = p.CreateExtGState(&gs);
         p.SetExtGState(handle);
         p.Rectangle(300, 300, 50, 50, fmFill);
       },
       0xDFFFFEC1u},
      {"invoice missing", ctZUGFeRD_Basic, coDefault, {}, 0xDFFFFE17u},
      // A syntax error of the table, made fatal by the failed run.
      {"encrypted output", ctPDFA_2b, coDefault,
       [](Tarvoni::CPDF& p) {
         p.OpenOutputFileEncryptedA(TmpPath("conformance_encrypted.pdf").c_str(), "", "owner", 3, 0);
       },
       0xDBFFFEDFu},
  };
  for (const auto& c : kCases) {
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
    DrawPage(pdf, c.Extra);
    ASSERT_EQ(pdf.SetPDFVersion(4), 0);
    EXPECT_EQ(U(pdf.CheckConformance(c.Type, c.Options, nullptr, nullptr, nullptr)), c.Code) << c.Name;
    EXPECT_EQ(pdf.GetPDFVersion(), 4) << c.Name;
  }
}

TEST(CheckConformance, EdgeCasesOfTheEntry) {
  Tarvoni::CPDF pdf;
  // No document in memory.
  EXPECT_EQ(U(pdf.CheckConformance(ctPDFA_2b, coDefault, nullptr, nullptr, nullptr)), 0xDFFFFF9Au);
  // A document without pages: nothing changes, the version neither.
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  EXPECT_EQ(pdf.CheckConformance(ctPDFA_2b, coDefault, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(pdf.GetPDFVersion(), 4);
  // Normalisation keeps the version; device spaces allowed give 0.
  DrawPage(pdf);
  EXPECT_EQ(pdf.CheckConformance(ctNormalize, coDefault, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(pdf.GetPDFVersion(), 4);
  EXPECT_EQ(pdf.CheckConformance(ctPDFA_3b, coDefault | coAllowDeviceSpaces, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(pdf.GetPDFVersion(), 21);
  // The font-not-found callback hears of a font it cannot embed: an
  // imported font without program (a standard font gets its installed
  // program instead), and the conversion is refused. The font carries its
  // widths and descriptor: by its name alone it would be a standard font.
  const std::string source = TmpPath("conformance_unembedded_source.pdf");
  std::string widths = "/FirstChar 32 /LastChar 126 /Widths [";
  for (int code = 32; code <= 126; ++code) widths += " 500";
  engineobj_test::WriteFile(source, impfont_test::PageWithFontAndText(
                                        "<< /Type /Font /Subtype /TrueType /BaseFont /NoSuchFont "
                                        "/Encoding /WinAnsiEncoding " + widths + "] /FontDescriptor 6 0 R >>",
                                        "Not embedded",
                                        {"<< /Type /FontDescriptor /FontName /NoSuchFont /Flags 32 "
                                         "/FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 "
                                         "/CapHeight 700 /StemV 80 >>"}));
  Tarvoni::CPDF other;
  ASSERT_EQ(other.CreateNewPDFA(nullptr), 0);
  DrawPage(other, [](Tarvoni::CPDF& p) {
    p.SetFontA("Courier", 0, 12, false, kCp1252);
    p.WriteTextA(50, 400, "Standard font");
  });
  ASSERT_GE(other.OpenImportFileA(source.c_str(), 0, ""), 0);
  ASSERT_GT(other.ImportPDFFile(2, 1.0, 1.0), 0);
  std::string heard;
  const std::uint32_t code = U(other.CheckConformance(
      ctPDFA_2b, coDefault, &heard, [](const void* data, const void*, const char* name, std::int32_t, std::int32_t,
                                       bool) -> std::int32_t {
        *static_cast<std::string*>(const_cast<void*>(data)) += name;
        return 0;
      },
      nullptr));
  EXPECT_EQ(code, 0xDFFFFECCu);
  EXPECT_EQ(heard, "NoSuchFont");
}

// Embedded files deleted for PDF/A-1 and PDF/A-2 go also where a page
// lists them as its associated files: the file holds no embedded file.
TEST(CheckConformance, DeletedEmbeddedFilesLeaveNoPageAssociation) {
  ASSERT_INSTALLED(FileExists(kFont), "fonts-dejavu-core");
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  constexpr std::int32_t adPage = 4, afrData = 4;
  const std::string attachment = TmpPath("conformance_page_attachment.csv");
  engineobj_test::WriteFile(attachment, "a,b\n");
  for (const std::int32_t type : {ctPDFA_1b, ctPDFA_2b}) {
    const std::string path = TmpPath("conformance_page_af_" + std::to_string(type) + ".pdf");
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    DrawPage(pdf);
    ASSERT_EQ(pdf.AttachFileA(attachment.c_str(), "data", true), 0);
    ASSERT_EQ(pdf.AssociateEmbFile(adPage, 1, afrData, 0), 0);
    ASSERT_GE(pdf.CheckConformance(type, coDefault, nullptr, nullptr, nullptr), 0) << type;
    ASSERT_GE(pdf.AddOutputIntentA(kSRGB), 0);
    ASSERT_EQ(pdf.CloseFile(), 0);
    EXPECT_EQ(test_tools::RunTool("/usr/bin/python3 -c \"import pikepdf; p = pikepdf.open('" + path +
                                  "'); print(sum(1 for o in p.objects if isinstance(o, pikepdf.Stream) and "
                                  "o.get('/Type') == '/EmbeddedFile'))\""),
              "0\n")
        << type;
    EXPECT_TRUE(pdfa_clauses::Violations(path, type == ctPDFA_1b ? 1 : 2).empty()) << type;
  }
}

// PDF/A-3 keeps attachments and completes them: the MIME type from the
// extension (any case; the table's later "cdf" row), "application/octet-
// stream" for an unknown one, the Unicode name and the modification date.
TEST(CheckConformance, AttachmentsGetTheirMimeTypes) {
  ASSERT_INSTALLED(FileExists(kFont), "fonts-dejavu-core");
  const struct {
    const char* Name;
    const char* Written;
  } kCases[] = {
      {"scan.PDF", "/application#2fpdf"},   {"data.csv", "/application#2foctet-stream"},
      {"clip.Mp4", "/video#2fmp4"},          {"model.cdf", "/application#2fx-netcdf"},
      {"page.svg", "/image#2fsvg+xml"},      {"notes", "/application#2foctet-stream"},
  };
  const std::string path = TmpPath("conformance_attachments.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  DrawPage(pdf);
  for (const auto& c : kCases) {
    const std::string file = TmpPath(c.Name);
    engineobj_test::WriteFile(file, "data");
    ASSERT_GE(pdf.AttachFileA(file.c_str(), c.Name, true), 0) << c.Name;
  }
  ASSERT_GE(pdf.CheckConformance(ctPDFA_3b, coDefault & ~coDeleteEmbeddedFiles, nullptr, nullptr, nullptr), 0);
  ASSERT_GE(pdf.AddOutputIntentA(kSRGB), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  const std::string text =
      test_tools::RunTool("qpdf --qdf --object-streams=disable '" + path + "' - 2>/dev/null");
  for (const auto& c : kCases) {
    const std::size_t name = text.find(std::string("(") + c.Name + ")");
    ASSERT_NE(name, std::string::npos) << c.Name;
    EXPECT_NE(text.find(std::string("/Subtype ") + c.Written), std::string::npos) << c.Name;
  }
  EXPECT_NE(text.find("/UF"), std::string::npos);
  EXPECT_NE(text.find("/ModDate"), std::string::npos);
  EXPECT_NE(text.find("/AFRelationship /Data"), std::string::npos);
  EXPECT_EQ(pdfa_clauses::Violations(path, 3), std::vector<std::string>{});
}

// A ZUGFeRD invoice: the XML stays embedded as the document's associated
// file with the relationship Alternative and the MIME type text/xml, and
// the XMP carries the zf properties with their extension schema.
TEST(CheckConformance, ZugferdInvoiceIsTheAlternativeRepresentation) {
  ASSERT_INSTALLED(FileExists(kFont), "fonts-dejavu-core");
  const std::string invoice = TmpPath("ZUGFeRD-invoice.xml");
  engineobj_test::WriteFile(invoice, "<?xml version=\"1.0\"?><rsm:CrossIndustryDocument/>");
  const std::string path = TmpPath("conformance_zugferd.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  DrawPage(pdf);
  ASSERT_GE(pdf.AttachFileA(invoice.c_str(), "Invoice", true), 0);
  ASSERT_GE(pdf.CheckConformance(ctZUGFeRD_Basic, coDefault & ~coDeleteEmbeddedFiles, nullptr, nullptr, nullptr), 0);
  ASSERT_GE(pdf.AddOutputIntentA(kSRGB), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  EXPECT_NE(test_tools::RunTool("pdfdetach -list '" + path + "'").find("ZUGFeRD-invoice.xml"), std::string::npos);
  const std::string text =
      test_tools::RunTool("qpdf --qdf --object-streams=disable '" + path + "' - 2>/dev/null");
  EXPECT_NE(text.find("/AFRelationship /Alternative"), std::string::npos);
  EXPECT_NE(text.find("/Subtype /text#2fxml"), std::string::npos);
  const std::string json = test_tools::RunTool("qpdf --json --json-key=qpdf '" + path + "' 2>/dev/null");
  EXPECT_NE(json.find("\"/AF\""), std::string::npos);
  for (const char* xmp : {"zf:DocumentFileName=\"ZUGFeRD-invoice.xml\"", "ZUGFeRD PDFA Extension Schema"})
    EXPECT_NE(text.find(xmp), std::string::npos) << xmp;
  EXPECT_EQ(pdfa_clauses::Violations(path, 3), std::vector<std::string>{});
}

// A bookmark with a script, a bookmark whose GoTo is followed by a launch,
// and a link (of an imported page) that runs a script: PDF/A allows none of
// these actions. With the option they go (the bookmarks and the link
// stay); without it the conversion is refused.
TEST(CheckConformance, ProhibitedActionsOfBookmarksAndLinksGo) {
  ASSERT_INSTALLED(FileExists(kFont), "fonts-dejavu-core");
  const std::string source = TmpPath("conformance_link_source.pdf");
  engineobj_test::WriteFile(
      source, ReaderTest::MakePdf({
                  {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                  {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                  {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Annots [5 0 R] >>"},
                  {4, "<< /Length 18 >>\nstream\n0 0 50 50 re f\n\nendstream"},
                  {5, "<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /Border [0 0 0] "
                      "/A << /S /JavaScript /JS (app.alert\\('link'\\);) >> >>"},
              }));
  auto build = [&](Tarvoni::CPDF& pdf) {
    DrawPage(pdf);
    ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
    ASSERT_GT(pdf.ImportPDFFile(2, 1.0, 1.0), 0);
    pdf.CloseImportFile();
    const std::int32_t scripted = pdf.AddBookmarkA("Script", -1, 1, false);
    const std::int32_t chained = pdf.AddBookmarkA("Launch", -1, 1, false);
    ASSERT_GE(scripted, 0);
    ASSERT_GE(chained, 0);
    const std::int32_t script = pdf.CreateJavaScriptActionA("app.alert('bookmark');");
    ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otBookmarkObj, Tarvoni::oeOnMouseUp, script, scripted), 0);
    const std::int32_t go = pdf.CreateGoToAction(0, 1, 0, 0, 0, 0);
    const std::int32_t launch = pdf.CreateLaunchActionExA("calc.exe", false);
    ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otBookmarkObj, Tarvoni::oeOnMouseUp, go, chained), 0);
    ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otBookmarkObj, Tarvoni::oeOnMouseUp, launch, chained), 0);
    // A go-to into an embedded file: PDF/A-1 has no such action, the later parts do.
    const std::int32_t embedded = pdf.AddBookmarkA("Embedded", -1, 1, false);
    ASSERT_GE(embedded, 0);
    const std::int32_t goToE = pdf.CreateGoToEActionA(4, nullptr, 0, nullptr, nullptr, 1, false);  // to the parent
    ASSERT_GE(goToE, 0) << pdf.GetErrorMessage();
    ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otBookmarkObj, Tarvoni::oeOnMouseUp, goToE, embedded), 0);
  };
  {
    // The checker sees every one of them in the file written without conversion.
    const std::string path = TmpPath("conformance_actions_plain.pdf");
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    build(pdf);
    ASSERT_EQ(pdf.CloseFile(), 0);
    const std::string found = Joined(pdfa_clauses::ObjectViolations(path, "3", false));
    for (const char* expected : {"/JavaScript in bookmark 'Script'", "/Launch in bookmark 'Launch' /Next",
                                 "/JavaScript in /Link annotation on page 2"})
      EXPECT_NE(found.find(expected), std::string::npos) << expected << " in\n" << found;
  }
  for (const auto& [type, part] : {std::pair<std::int32_t, int>{ctPDFA_1b, 1}, {ctPDFA_3b, 3}}) {
    const std::string path = TmpPath("conformance_actions" + std::to_string(part) + ".pdf");
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    build(pdf);
    ASSERT_GE(pdf.CheckConformance(type, coDefault, nullptr, nullptr, nullptr), 0) << part;
    ASSERT_GE(pdf.AddOutputIntentA(kSRGB), 0);
    ASSERT_EQ(pdf.CloseFile(), 0);
    EXPECT_EQ(pdfa_clauses::Violations(path, part), std::vector<std::string>{}) << part;
    const std::string text = QdfOf(path);
    EXPECT_EQ(text.find("/JavaScript"), std::string::npos) << part;
    EXPECT_EQ(text.find("/Launch"), std::string::npos) << part;
    EXPECT_EQ(text.find("/GoToE") == std::string::npos, part == 1) << part;
    EXPECT_NE(text.find("(Script)"), std::string::npos) << part;
    EXPECT_NE(text.find("(Embedded)"), std::string::npos) << part;
    EXPECT_NE(text.find("/Subtype /Link"), std::string::npos) << part;
  }
  Tarvoni::CPDF refused;
  ASSERT_EQ(refused.CreateNewPDFA(nullptr), 0);
  build(refused);
  EXPECT_EQ(U(refused.CheckConformance(ctPDFA_1b, coDefault & ~coDeleteActionsAndScripts, nullptr, nullptr, nullptr)),
            0xDFFFFEC5u);
}

// Flattened layers: what a hidden layer drew is gone, what a visible one
// drew stays, and the file holds no optional content at all.
TEST(CheckConformance, FlattenedLayersLeaveNoOptionalContent) {
  ASSERT_INSTALLED(FileExists(kFont), "fonts-dejavu-core");
  for (const auto& [type, part] : {std::pair<std::int32_t, int>{ctPDFA_1b, 1}, {ctPDFA_2b, 2}}) {
    const std::string path = TmpPath("conformance_layers" + std::to_string(part) + ".pdf");
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    DrawPage(pdf, [](Tarvoni::CPDF& p) {
      const std::int32_t hidden = p.CreateOCGA("Hidden", true, false, 0);
      const std::int32_t shown = p.CreateOCGA("Shown", true, true, 0);
      ASSERT_GE(hidden, 0);
      ASSERT_GE(shown, 0);
      ASSERT_EQ(p.BeginLayer(static_cast<std::uint32_t>(hidden)), 0);
      p.Rectangle(300, 300, 50, 50, fmFill);
      ASSERT_EQ(p.EndLayer(), 0);
      ASSERT_EQ(p.BeginLayer(static_cast<std::uint32_t>(shown)), 0);
      p.Rectangle(400, 300, 50, 50, fmFill);
      ASSERT_EQ(p.EndLayer(), 0);
    });
    ASSERT_GE(pdf.CheckConformance(type, coDefault | coFlattenLayers, nullptr, nullptr, nullptr), 0) << part;
    ASSERT_GE(pdf.AddOutputIntentA(kSRGB), 0);
    ASSERT_EQ(pdf.CloseFile(), 0);
    EXPECT_EQ(pdfa_clauses::Violations(path, part, true), std::vector<std::string>{}) << part;
    const std::string text = QdfOf(path);
    EXPECT_EQ(text.find("/OCProperties"), std::string::npos) << part;
    EXPECT_EQ(text.find("/OCG"), std::string::npos) << part;
    const auto pictures = rendered_page::RenderFirstPageInBoth(path);
    const rendered_page::Raster& picture = pictures.front().second;
    EXPECT_TRUE(rendered_page::Near(picture.At(325, 325), {255, 255, 255})) << rendered_page::Str(picture.At(325, 325));
    // 0x0000FF packs red in the low byte.
    EXPECT_TRUE(rendered_page::Near(picture.At(425, 325), {255, 0, 0}, 24)) << rendered_page::Str(picture.At(425, 325));
  }
}

// A ZUGFeRD conversion with the default options, which delete embedded
// files: the invoice the metadata names stays embedded and associated,
// other attachments go.
TEST(CheckConformance, ZugferdKeepsItsInvoiceWithTheDefaultOptions) {
  ASSERT_INSTALLED(FileExists(kFont), "fonts-dejavu-core");
  const std::string invoice = TmpPath("ZUGFeRD-invoice.xml");
  engineobj_test::WriteFile(invoice, "<?xml version=\"1.0\"?><rsm:CrossIndustryDocument/>");
  const std::string other = TmpPath("conformance_other_attachment.txt");
  engineobj_test::WriteFile(other, "other");
  const std::string path = TmpPath("conformance_zugferd_default.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  DrawPage(pdf);
  ASSERT_GE(pdf.AttachFileA(other.c_str(), "Other", true), 0);
  ASSERT_GE(pdf.AttachFileA(invoice.c_str(), "Invoice", true), 0);
  ASSERT_GE(pdf.CheckConformance(ctZUGFeRD_Basic, coDefault, nullptr, nullptr, nullptr), 0);
  ASSERT_GE(pdf.AddOutputIntentA(kSRGB), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  const std::string attached = test_tools::RunTool("pdfdetach -list '" + path + "'");
  EXPECT_NE(attached.find("ZUGFeRD-invoice.xml"), std::string::npos) << attached;
  EXPECT_EQ(attached.find("conformance_other_attachment.txt"), std::string::npos) << attached;
  const std::string text = QdfOf(path);
  EXPECT_NE(text.find("zf:DocumentFileName=\"ZUGFeRD-invoice.xml\""), std::string::npos);
  EXPECT_NE(text.find("/AFRelationship /Alternative"), std::string::npos);
  EXPECT_EQ(pdfa_clauses::Violations(path, 3), std::vector<std::string>{}) << Joined(pdfa_clauses::Violations(path, 3));
}

} // namespace conformance_test

// Document rules of conversions beside the page pass: invalid colorant
// names of separation spaces are renamed and counted in a warning, layers
// whose visibility follows application events get the state of one event
// applied (or refuse the conversion), and fonts whose licence forbids
// embedding cannot reach a converted file. Checked in the written file with
// qpdf.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdfa_clauses.h"
#include "run_tool.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/document/conformance_checks.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_layer_types.h"
#include "tarvoni/document/pdf_optional_content.h"
#include "test_requirements.h"
#include "font_files.h"

namespace conformance_rules_test {

namespace {

using engineobj_test::FileExists;
using engineobj_test::TmpPath;

constexpr std::int32_t ctPDFA_2b = 2;
constexpr std::int32_t coDefault = 0x10FFFF, coDeleteAppEvents = 0x8000, coApplyPrintState = 0x40000;
constexpr std::int32_t fmFill = 3, esDeviceCMYK = 1;
constexpr std::uint32_t kAnsiStringIsUTF8 = 0x20;
const char* const kFont = test_fonts::FontFile("DejaVu Sans:style=Book");
const char* const kSRGB = "/usr/share/color/icc/sRGB.icc";

std::uint32_t U(std::int32_t code) { return static_cast<std::uint32_t>(code); }

std::int32_t KeepMessages(const void* data, std::int32_t, const char* message, std::int32_t) {
  static_cast<std::vector<std::string>*>(const_cast<void*>(data))->push_back(message ? message : "");
  return 0;
}

bool Heard(const std::vector<std::string>& messages, const std::string& text) {
  for (const std::string& m : messages)
    if (m.find(text) != std::string::npos) return true;
  return false;
}

// A copy of a TrueType file whose OS/2 fsType says "restricted licence
// embedding": the font may not be embedded.
std::string RestrictedFontCopy() {
  std::ifstream in(kFont, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto be16 = [&](std::size_t at) { return (static_cast<std::uint8_t>(bytes[at]) << 8) | static_cast<std::uint8_t>(bytes[at + 1]); };
  auto be32 = [&](std::size_t at) { return (static_cast<std::uint32_t>(be16(at)) << 16) | be16(at + 2); };
  const int tables = bytes.size() > 12 ? be16(4) : 0;
  for (int i = 0; i < tables; ++i) {
    const std::size_t record = 12 + 16 * static_cast<std::size_t>(i);
    if (bytes.compare(record, 4, "OS/2") != 0) continue;
    const std::size_t fsType = be32(record + 8) + 8;
    bytes[fsType] = 0;
    bytes[fsType + 1] = 2;
  }
  const std::string path = TmpPath("conformance_rules_restricted.ttf");
  engineobj_test::WriteFile(path, bytes);
  return path;
}

} // namespace

// A separation space named with bytes that are not UTF-8: the space is
// renamed, the conversion goes on and says how many spaces it changed.
// The device colours content paints in are read from its operators: text
// in strings, names, comments and inline image data are no operators; an
// inline image or a colour space operator in a device space counts.
TEST(ConformanceRules, DeviceColourUseIsReadFromOperators) {
  constexpr std::uint32_t kGray = 0x0001, kRGB = 0x1002, kCMYK = 0x2004;
  const struct {
    const char* Content;
    std::uint32_t Use;
  } kCases[] = {
      {"0 0 1 rg 0 0 5 5 re f BT /F1 12 Tf (Press k now) Tj ET", kRGB},
      {"0 0 1 rg 0 0 5 5 re f BT /F1 12 Tf (Press x now) Tj ET", kRGB},
      {"1 0 0 0 k (a \\) g (nested (K) RG)) Tj", kCMYK},
      {"% 0 g comment\n/k gs <6b20> Tj", 0},
      {"0.5 G 1 0 0 RG", kGray | kRGB},
      {"/DeviceCMYK cs 0 0 0 1 sc", kCMYK},
      {"BI /W 1 /H 1 /CS /RGB /BPC 8 ID k g EI Q", kRGB},
      {"BI /W 1 /H 1 /ColorSpace /DeviceGray /BPC 8 ID \x01 EI", kGray},
  };
  for (const auto& c : kCases) {
    const std::string content = c.Content;
    EXPECT_EQ(Tarvoni::conformance::ContentBytesColorUse(reinterpret_cast<const std::uint8_t*>(content.data()),
                                                         content.size()),
              c.Use)
        << c.Content;
  }
}

// The numbers and the q nesting that PDF/A limits, read from operands:
// strings and inline image data do not count.
TEST(ConformanceRules, ContentLimitsAreReadFromTokens) {
  const struct {
    std::string Content;
    std::int32_t Depth;
    double Real, Integer;
  } kCases[] = {
      {"q q 1 0 0 1 40000.5 0 cm Q Q", 2, 40000.5, 1},
      {"(q q q 99999.5) Tj q Q 3000000000 0 Td", 1, 0, 3000000000.0},
      {"BI /W 1 /H 1 ID q q q EI -12.5 w", 0, 12.5, 1},
  };
  for (const auto& c : kCases) {
    const Tarvoni::conformance::TContentLimits limits = Tarvoni::conformance::ContentBytesLimits(
        reinterpret_cast<const std::uint8_t*>(c.Content.data()), c.Content.size());
    EXPECT_EQ(limits.SaveDepth, c.Depth) << c.Content;
    EXPECT_EQ(limits.LargestReal, c.Real) << c.Content;
    EXPECT_EQ(limits.LargestInteger, c.Integer) << c.Content;
  }
  // Inline images that ask for interpolation, as content kept as it was
  // may hold them; the key in an image's data or outside one counts not.
  const struct {
    std::string Content;
    bool Interpolated;
  } kImages[] = {
      {"BI /W 1 /H 1 /CS /G /BPC 8 /I true ID \x01 EI", true},
      {"BI /W 1 /H 1 /Interpolate true /CS /G /BPC 8 ID \x01 EI", true},
      {"BI /W 1 /H 1 /CS /G /BPC 8 /I false ID /I true EI", false},
      {"/I true", false},
  };
  for (const auto& c : kImages)
    EXPECT_EQ(Tarvoni::conformance::ContentBytesLimits(reinterpret_cast<const std::uint8_t*>(c.Content.data()),
                                                       c.Content.size())
                  .InterpolatedInlineImage,
              c.Interpolated)
        << c.Content;
  std::string deep;
  for (int i = 0; i < 29; ++i) deep += "q ";
  EXPECT_EQ(Tarvoni::conformance::ContentBytesLimits(reinterpret_cast<const std::uint8_t*>(deep.data()), deep.size())
                .SaveDepth,
            29);
}

TEST(ConformanceRules, InvalidColorantNamesAreRenamedAndCounted) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string path = TmpPath("conformance_rules_colorant.pdf");
  Tarvoni::CPDF pdf;
  std::vector<std::string> messages;
  ASSERT_EQ(pdf.SetOnErrorProc(&messages, KeepMessages), 0);
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.Append(), 0);
  const std::int32_t good = pdf.CreateSeparationCS("Leuchtrot", esDeviceCMYK, -1, 0x00FFFF00u);
  // With 8-bit text taken as UTF-8 the name's bytes are kept as given.
  pdf.SetGStateFlags(kAnsiStringIsUTF8, false);
  const std::int32_t bad = pdf.CreateSeparationCS("Gr\xFCn", esDeviceCMYK, -1, 0xFF00FF00u);
  ASSERT_GE(good, 0);
  ASSERT_GE(bad, 0);
  double x = 50;
  for (const std::int32_t space : {good, bad}) {
    ASSERT_EQ(pdf.SetExtColorSpace(space), 0);
    ASSERT_EQ(pdf.SetFillColor(0xFF), 0);
    ASSERT_EQ(pdf.Rectangle(x, 50, 100, 100, fmFill), 0);
    x += 150;
  }
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_GE(pdf.CheckConformance(ctPDFA_2b, coDefault, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(Heard(messages, "Invalid UTF-8 colorant names of 1 color spaces were changed!"));
  ASSERT_GE(pdf.AddOutputIntentA(kSRGB), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  const std::string text = pdfa_clauses::QdfText(path);
  EXPECT_NE(text.find("/Separation\n  /Leuchtrot\n"), std::string::npos);
  EXPECT_NE(text.find("/Separation\n  /UnknownColorantName\n"), std::string::npos);
  EXPECT_EQ(text.find("/Gr#fcn"), std::string::npos);
  EXPECT_EQ(pdfa_clauses::Violations(path, 2), std::vector<std::string>{});
}

// A layer shown for viewing and hidden for printing, bound to both
// events: without the options the conversion is refused; with them the
// state of the chosen event (view unless print is asked for) is applied
// and the events and usage entries are gone from the file.
TEST(ConformanceRules, LayerEventsAreAppliedOrRefused) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const struct {
    const char* Name;
    std::int32_t Options;
    std::uint32_t Code;  // 0: converted
    bool LayerOn;
  } kCases[] = {
      {"no option", coDefault & ~coDeleteAppEvents, 0xDBFFFE23u, false},
      {"view state", coDefault, 0, true},
      {"print state", coDefault | coApplyPrintState, 0, false},
  };
  for (const auto& c : kCases) {
    const std::string path = TmpPath(std::string("conformance_rules_layers_") + std::to_string(&c - kCases) + ".pdf");
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf.Append(), 0);
    const std::int32_t layer = pdf.CreateOCGA("Screen only", true, true, Tarvoni::oiView);
    ASSERT_GE(layer, 0);
    Tarvoni::TPDFOCGContUsage usage{};
    usage.StructSize = sizeof(usage);
    usage.ExportState = usage.LangPreferred = Tarvoni::kOCStateNotSet;
    usage.PageElement = Tarvoni::peNone;
    usage.ViewState = 1;
    usage.PrintState = 0;
    ASSERT_EQ(pdf.SetOCGContUsage(U(layer), &usage), 0);
    ASSERT_EQ(pdf.AddOCGToAppEvent(U(layer), Tarvoni::aeView | Tarvoni::aePrint, Tarvoni::oucView | Tarvoni::oucPrint),
              0);
    ASSERT_EQ(pdf.BeginLayer(U(layer)), 0);
    ASSERT_EQ(pdf.Rectangle(50, 50, 100, 100, fmFill), 0);
    ASSERT_EQ(pdf.EndLayer(), 0);
    ASSERT_EQ(pdf.EndPage(), 0);
    const std::int32_t result = pdf.CheckConformance(ctPDFA_2b, c.Options, nullptr, nullptr, nullptr);
    if (c.Code != 0) {
      EXPECT_EQ(U(result), c.Code) << c.Name;
      continue;
    }
    ASSERT_GE(result, 0) << c.Name;
    ASSERT_GE(pdf.AddOutputIntentA(kSRGB), 0);
    ASSERT_EQ(pdf.CloseFile(), 0);
    const std::string text = pdfa_clauses::QdfText(path);
    EXPECT_EQ(text.find("/AS"), std::string::npos) << c.Name;
    EXPECT_EQ(text.find("/Usage"), std::string::npos) << c.Name;
    EXPECT_EQ(text.find("/OFF [") != std::string::npos && text.find("/OFF [\n  ]") == std::string::npos, !c.LayerOn)
        << c.Name << "\n" << text.substr(text.find("/OCProperties"), 400);
    EXPECT_EQ(pdfa_clauses::Violations(path, 2), std::vector<std::string>{}) << c.Name;
  }
}

// A font whose licence forbids embedding cannot be part of a converted
// file: used in content it stops the page pass, and loaded for embedding
// without being drawn the final font pass stops the run.
TEST(ConformanceRules, FontsThatForbidEmbeddingAreRefused) {
  ASSERT_INSTALLED(FileExists(kFont), "fonts-dejavu-core");
  const std::string restricted = RestrictedFontCopy();
  for (const bool drawn : {true, false}) {
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
    ASSERT_EQ(pdf.Append(), 0);
    ASSERT_GE(pdf.LoadFontExA(restricted.c_str(), 0, 0, 20, true, 1252), 0);
    if (drawn) {
      ASSERT_EQ(pdf.WriteTextA(50, 700, "Licensed"), 0);
    }
    ASSERT_EQ(pdf.Rectangle(50, 50, 100, 100, fmFill), 0);
    ASSERT_EQ(pdf.EndPage(), 0);
    // "Font embedding is required but not allowed ...", reported as fatal.
    EXPECT_EQ(U(pdf.CheckConformance(ctPDFA_2b, coDefault, nullptr, nullptr, nullptr)), 0xCFFFFEABu)
        << (drawn ? "drawn" : "loaded only");
  }
}

// A signature field kept as a field (the form is not flattened) that was
// created hidden is shown and printed in the converted file, with a
// warning that counts it.
TEST(ConformanceRules, HiddenSignatureFieldIsShown) {
  ASSERT_INSTALLED(FileExists(kFont), "fonts-dejavu-core");
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  constexpr std::int32_t coFlattenFormFields = 0x20;
  const std::string path = TmpPath("conformance_rules_hidden_signature.pdf");
  Tarvoni::CPDF pdf;
  std::vector<std::string> messages;
  ASSERT_EQ(pdf.SetOnErrorProc(&messages, KeepMessages), 0);
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_GE(pdf.LoadFontExA(kFont, 0, 0, 20, true, 1252), 0);
  ASSERT_EQ(pdf.WriteTextA(50, 700, "Signed later"), 0);
  ASSERT_GE(pdf.CreateSigField("hidden", -1, 0, 0, 0, 0), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_GE(pdf.CheckConformance(ctPDFA_2b, coDefault & ~coFlattenFormFields, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(Heard(messages, "CheckConformance: 1 Hidden signature fields changed to visible!"));
  ASSERT_GE(pdf.AddOutputIntentA(kSRGB), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  const std::string flags = test_tools::RunTool(
      "/usr/bin/python3 -c \"import pikepdf; p = pikepdf.open('" + path +
      "'); print([int(a.F) for a in p.pages[0].Annots if a.get('/FT') == '/Sig'])\"");
  EXPECT_EQ(flags, "[4]\n");
  EXPECT_EQ(pdfa_clauses::Violations(path, 2), std::vector<std::string>{});
}

// PDF/A-1 allows the colour arrays of annotations only under an RGB output
// intent: a page whose only colour is a gray annotation asks for one, and
// a CMYK annotation, whose appearance paints in CMYK, cannot be converted.
TEST(ConformanceRules, AnnotationColoursAskForAnRgbIntentInPdfA1) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  constexpr std::int32_t ctPDFA_1b = 0, csCMYK = 1, csGray = 2;
  const struct {
    std::int32_t Space;
    std::int32_t Result;
  } kCases[] = {{csGray, 1}, {csCMYK, static_cast<std::int32_t>(0xDFFFFED3u)}};
  for (const auto& c : kCases) {
    const std::string path = TmpPath("conformance_rules_annot_colour_" + std::to_string(c.Space) + ".pdf");
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf.Append(), 0);
    ASSERT_GE(pdf.CircleOrSquareAnnotA(false, 100, 100, 80, 80, 2, 0x000000, 0xFFFFFF, c.Space, "me", "Box", "Note"),
              0);
    ASSERT_EQ(pdf.EndPage(), 0);
    EXPECT_EQ(pdf.CheckConformance(ctPDFA_1b, coDefault, nullptr, nullptr, nullptr), c.Result) << c.Space;
    if (c.Result != 1) continue;
    ASSERT_GE(pdf.AddOutputIntentA(kSRGB), 0);
    ASSERT_EQ(pdf.CloseFile(), 0);
    EXPECT_EQ(pdfa_clauses::Violations(path, 1), std::vector<std::string>{});
  }
}

} // namespace conformance_rules_test

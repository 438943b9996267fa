// Shadings, patterns and halftones of imported pages become the engine's
// shading, pattern and halftone objects (with the colour spaces and
// functions inside them), and the import file's output intents keep their
// profile as an engine ICC profile: the document counts them, an object
// imported twice is one object, and the written file passes qpdf's check
// and draws like its source in pdftoppm.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "../import_fixture.h"
#include "rendered_page.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/page_compare.h"
#include "tarvoni/api/pdf_colorspace_types.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/colour/pdf_colorspace_icc.h"
#include "tarvoni/content/pdf_shading.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_halftone.h"
#include "tarvoni/reader/reader_test_support.h"
#include "test_requirements.h"

namespace import_shadings_test {

using namespace Tarvoni;
using ReaderTest::MakePdf;

namespace {

using import_fixture::Stream;

using import_fixture::SRGBProfile;

// Mesh data as hexadecimal text: 8 bits per coordinate, component and flag.
const char* const kMeshDecode = "/Decode [0 100 0 100 0 1 0 1 0 1]";
// One triangle: flag, x, y, red, green, blue per vertex.
const char* const kFreeForm = "00 00 00 FF 00 00  00 50 00 00 FF 00  00 28 50 00 00 FF>";
// Two rows of two vertices: x, y, red, green, blue.
const char* const kLattice = "00 00 FF 00 00  50 00 00 FF 00  00 50 00 00 FF  50 50 FF FF 00>";
// The boundary of a square of 80, going up the left edge, along the top,
// down the right edge and back; then the corner colours.
const char* const kBoundary = "00 00 00 1B 00 35 00 50 1B 50 35 50 50 50 50 35 50 1B 50 00 35 00 1B 00 ";
const char* const kCorners = "FF 00 00 00 FF 00 00 00 FF FF FF 00";

// One page that paints a shading of every type (`sh`), a shading pattern
// whose shading is the axial one, a coloured tiling pattern with a spot
// colour of its own and an uncoloured one, under a graphics state with a
// halftone of every type. The radial shading paints in a spot colour and
// carries an entry of no meaning to the engine.
std::string ShadingPage() {
  const std::string content =
      "q 0 0 100 100 re W n 1 0 0 1 5 5 cm /Sh1 sh Q "
      "q 100 0 100 100 re W n 1 0 0 1 110 10 cm /Sh2 sh Q "
      "q 200 0 100 100 re W n 1 0 0 1 210 10 cm /Sh3 sh Q "
      "q 300 0 100 100 re W n 1 0 0 1 310 10 cm /Sh4 sh Q "
      "q 0 100 100 100 re W n 1 0 0 1 10 110 cm /Sh5 sh Q "
      "q 100 100 100 100 re W n 1 0 0 1 110 110 cm /Sh6 sh Q "
      "q 200 100 100 100 re W n 1 0 0 1 210 110 cm /Sh7 sh Q "
      "/GS0 gs /Pattern cs /P0 scn 300 100 100 100 re f "
      "/Pattern cs /P1 scn 0 200 100 100 re f "
      "/PS cs 0 0.6 0 /P2 scn 100 200 100 100 re f";
  const std::string rgbDecode = "/ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 ";
  return MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R "
          "/Resources << /Shading << /Sh1 31 0 R /Sh2 32 0 R /Sh3 33 0 R /Sh4 34 0 R /Sh5 35 0 R /Sh6 36 0 R "
          "/Sh7 37 0 R >> /Pattern << /P0 10 0 R /P1 11 0 R /P2 12 0 R >> "
          "/ColorSpace << /PS [/Pattern /DeviceRGB] >> /ExtGState << /GS0 << /Type /ExtGState /HT 20 0 R >> >> "
          ">> >>"},
      {4, Stream("", content)},
      // Type 1 over a domain of 1000 units scaled down by its matrix.
      {31, "<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1000 0 1000] /Matrix [0.085 0 0 0.085 0 0] "
           "/Function 41 0 R >>"},
      {32, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 80 0] /Extend [true true] /Function 42 0 R >>"},
      {33, "<< /ShadingType 3 /ColorSpace 50 0 R /Coords [40 40 0 40 40 40] /Extend [false true] /BBox [0 0 80 80] "
           "/AntiAlias true /Background [0.2] /Function 43 0 R /Note (bar) >>"},
      {34, Stream("/ShadingType 4 " + rgbDecode + "/BitsPerFlag 8 " + kMeshDecode + " /Filter /ASCIIHexDecode",
                  kFreeForm)},
      {35, Stream("/ShadingType 5 " + rgbDecode + "/VerticesPerRow 2 " + kMeshDecode + " /Filter /ASCIIHexDecode",
                  kLattice)},
      {36, Stream("/ShadingType 6 " + rgbDecode + "/BitsPerFlag 8 " + kMeshDecode + " /Filter /ASCIIHexDecode",
                  std::string("00 ") + kBoundary + kCorners + ">")},
      {37, Stream("/ShadingType 7 " + rgbDecode + "/BitsPerFlag 8 " + kMeshDecode + " /Filter /ASCIIHexDecode",
                  std::string("00 ") + kBoundary + "1B 1B 1B 35 35 35 35 1B " + kCorners + ">")},
      {41, Stream("/FunctionType 4 /Domain [0 1000 0 1000] /Range [0 1 0 1 0 1]",
                  "{ 1000 div exch 1000 div exch 0 }")},
      {42, "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>"},
      {43, "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions [44 0 R 44 0 R] >>"},
      {44, "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>"},
      {45, "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0.5 0] /N 1 >>"},
      {46, "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0.8 0.4 0] /N 1 >>"},
      {50, "[/Separation /Spot /DeviceCMYK 45 0 R]"},
      // A shading pattern moved by its matrix, with the axial shading.
      {10, "<< /Type /Pattern /PatternType 2 /Shading 32 0 R /Matrix [1 0 0 1 310 110] /ExtGState << /CA 1 >> >>"},
      {11, Stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                  "/Resources << /ColorSpace << /CSp [/Separation /Ink2 /DeviceRGB 46 0 R] >> >>",
                  "/CSp cs 1 scn 0 0 5 5 re f 0 0 1 rg 5 5 5 5 re f")},
      {12, Stream("/Type /Pattern /PatternType 1 /PaintType 2 /TilingType 2 /BBox [0 0 8 8] /XStep 8 /YStep 8 "
                  "/Matrix [1 0 0 1 2 3] /Resources << >>",
                  "0 0 4 4 re f")},
      // Halftones: one per colorant, of types 1, 6, 10 and 16.
      {20, "<< /Type /Halftone /HalftoneType 5 /Default 21 0 R /Cyan 22 0 R /Magenta 23 0 R /Yellow 24 0 R "
           "/Black 21 0 R >>"},
      {21, "<< /Type /Halftone /HalftoneType 1 /Frequency 60 /Angle 45 /SpotFunction /Round "
           "/HalftoneName (Screen) >>"},
      {22, Stream("/Type /Halftone /HalftoneType 6 /Width 2 /Height 2 /TransferFunction /Identity", "ABCD")},
      {23, Stream("/Type /Halftone /HalftoneType 10 /Xsquare 1 /Ysquare 1", "EF")},
      {24, Stream("/Type /Halftone /HalftoneType 16 /Width 2 /Height 1 /Width2 1 /Height2 1", "GHIJKL")},
  });
}

std::int32_t CountKind(IPDF* pdf, std::int32_t kind) {
  std::int32_t n = 0;
  for (std::int32_t i = 0; i < pdf->GetColorSpaceCount(); ++i) {
    TPDFColorSpaceObj record{};
    if (pdf->GetColorSpaceObj(i, &record) == 0) n += record.Type == kind;
  }
  return n;
}

std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string Qdf(const std::string& path) {
  return engineobj_test::RunTool("qpdf --qdf --object-streams=disable '" + path + "' - 2>/dev/null");
}

// Every page of both files in pdftoppm at 72 dpi, at least 40 dB apart.
void ExpectSameDrawing(const std::string& source, const std::string& output, int pages) {
  const std::vector<rendered_page::Raster> before = rendered_page::RenderPages(source, pages, 72);
  const std::vector<rendered_page::Raster> after = rendered_page::RenderPages(output, pages, 72);
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t p = 0; p < before.size(); ++p) {
    ASSERT_GT(before[p].width, 0) << "page " << p + 1;
    EXPECT_GE(page_compare::Psnr(before[p], after[p]), 40.0) << "page " << p + 1;
  }
}

class ImportShadings : public import_fixture::ImportDocumentTest {
 protected:
  ImportShadings() : ImportDocumentTest("import_shadings_") {}
  CPDFDocument& Doc() { return static_cast<CPDF*>(pdf)->Doc(); }

  // The halftones the document holds, of every type.
  std::int32_t HalftoneCount() {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < Doc().Objects.Count(); ++i) n += dynamic_cast<CPDFHalftone*>(Doc().Objects[i]) != nullptr;
    return n;
  }
  // Imports page 1 of each file after the pages the document has.
  void ImportEach(const std::vector<std::string>& sources) {
    for (const std::string& source : sources) {
      ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
      EXPECT_GT(ImportPDFFile(pdf, pdf->GetPageCount() + 1, 1.0, 1.0), 0);
      CloseImportFile(pdf);
    }
  }

  // The halftone of the document's graphics state that has one.
  const CPDFHalftone* Halftone() {
    for (std::int32_t i = 0; i < Doc().ExtGStates.Count(); ++i)
      if (const DOCDRV::CBaseObject* ht = Doc().ExtGStates[i]->HalftoneObject) return dynamic_cast<const CPDFHalftone*>(ht);
    return nullptr;
  }
};

TEST_F(ImportShadings, EveryKindBecomesAnEngineObject) {
  const std::string source = Source("kinds.pdf", ShadingPage());
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("kinds_out.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  // Seven shadings: the shading pattern's is the axial one of the page.
  ASSERT_EQ(Doc().Shadings.Count(), 7);
  std::vector<std::int32_t> types;
  for (std::int32_t i = 0; i < Doc().Shadings.Count(); ++i) {
    const auto* shading = dynamic_cast<const CPDFShading*>(Doc().Shadings[i]);
    ASSERT_NE(shading, nullptr);
    types.push_back(shading->ShadingType);
    if (shading->ShadingType == stRadial) {
      EXPECT_EQ(shading->ColorSpace->Kind(), esSeparation) << "the space inside the shading is an engine space";
      EXPECT_EQ(shading->Extend, 2);
      EXPECT_TRUE(shading->AntiAlias);
      EXPECT_TRUE(shading->HasBBox);
      EXPECT_EQ(shading->Background, std::vector<float>{0.2f});
    }
    if (shading->ShadingType == stLatticeFormMesh) {
      EXPECT_EQ(shading->BitsPerFlag, 2u);
    }
  }
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7}));
  ASSERT_EQ(Doc().Patterns.Count(), 3);
  std::map<std::int32_t, const CPDFPattern*> patterns;
  for (std::int32_t i = 0; i < 3; ++i) patterns[Doc().Patterns[i]->Kind()] = Doc().Patterns[i];
  ASSERT_EQ(patterns.size(), 3u);
  const auto* axial = dynamic_cast<const CPDFShading*>(patterns[ptShadingPattern]->Shading());
  ASSERT_NE(axial, nullptr);
  EXPECT_EQ(axial->ShadingType, stAxial) << "the page's axial shading";
  EXPECT_NE(patterns[ptShadingPattern]->ExtGState(), nullptr);
  EXPECT_EQ(patterns[ptColored]->XStep(), 10.0f);
  EXPECT_EQ(patterns[ptColored]->TilingType(), ttConstSpacing);
  EXPECT_EQ(patterns[ptUnColored]->TilingType(), ttNoDistortion);
  ASSERT_NE(patterns[ptUnColored]->Matrix(), nullptr);
  EXPECT_EQ(patterns[ptUnColored]->Matrix()[5], 3.0);
  // Spaces named only inside shadings and patterns are engine spaces.
  EXPECT_EQ(CountKind(pdf, esSeparation), 2);
  // The halftone per colorant, with its parts.
  const CPDFHalftone* halftone = Halftone();
  ASSERT_NE(halftone, nullptr);
  EXPECT_EQ(halftone->HalftoneType, 5);
  ASSERT_NE(halftone->Default, nullptr);
  EXPECT_EQ(halftone->Default->HalftoneType, 1);
  EXPECT_EQ(halftone->Default->HalftoneName, "Screen");
  EXPECT_EQ(halftone->Default->SpotFunction.Name, "Round");
  ASSERT_EQ(halftone->Colorants.size(), 4u);
  EXPECT_EQ(halftone->Colorants[3].Halftone, halftone->Default) << "one object for the reference named twice";
  EXPECT_EQ(halftone->Colorants[0].Halftone->HalftoneType, 6);
  EXPECT_EQ(halftone->Colorants[1].Halftone->HalftoneType, 10);
  EXPECT_EQ(halftone->Colorants[2].Halftone->Width2, 1);
  Close(output);
  CloseImportFile(pdf);
  ExpectSameDrawing(source, output, 1);
  const std::string qdf = Qdf(output);
  for (int type = 1; type <= 7; ++type)
    EXPECT_EQ(Occurrences(qdf, "/ShadingType " + std::to_string(type)), 1u) << type;
  for (const char* key : {"/PatternType 2", "/PaintType 1", "/PaintType 2", "/HalftoneType 5", "/HalftoneType 1",
                          "/HalftoneType 6", "/HalftoneType 10", "/HalftoneType 16", "/Width2 1", "/Xsquare 1",
                          "/SpotFunction /Round", "/Separation", "/Ink2", "/AntiAlias true", "/Background"})
    EXPECT_NE(qdf.find(key), std::string::npos) << key;
  // The function-based shading keeps its matrix as the file has it.
  EXPECT_NE(qdf.find("  .085\n"), std::string::npos);
}

// A sampled function needs valid bits per sample, a range, at least one
// size and at least two domain values: sizes beyond its inputs and an odd
// domain value are no reason to refuse it.
TEST_F(ImportShadings, SampledFunctionsAreCheckedByTheirOwnRules) {
  const struct {
    const char* name;
    const char* function;  // the sampled function's own entries
    bool made;
  } cases[] = {
      {"more sizes", "/Domain [0 1] /Range [0 1] /Size [2 1] /BitsPerSample 8", true},
      {"odd domain", "/Domain [0 1 2] /Range [0 1] /Size [2] /BitsPerSample 8", true},
      {"no range", "/Domain [0 1] /Size [2] /BitsPerSample 8", false},
      {"three bits", "/Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 3", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = Source(
        std::string("sampled") + std::to_string(&c - cases) + ".pdf",
        MakePdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                 {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                 {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
                     "/Resources << /Shading << /Sh0 << /ShadingType 2 /ColorSpace /DeviceGray "
                     "/Coords [0 0 100 0] /Function 5 0 R >> >> >> >>"},
                 {4, Stream("", "/Sh0 sh")},
                 {5, Stream(std::string("/FunctionType 0 ") + c.function, std::string("\x00\xff", 2))}}));
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(std::string("sampled") + std::to_string(&c - cases) + "_out.pdf");
    EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
    EXPECT_EQ(Doc().Shadings.Count(), c.made ? 1 : 0);
    EXPECT_EQ(Logged("A resource cannot be read as an engine object, it is kept as it is!"), !c.made);
    Close(output);
    CloseImportFile(pdf);
    TearDown();
    SetUp();
  }
}

TEST_F(ImportShadings, AnObjectImportedTwiceIsOneObject) {
  const std::string source = Source("twice.pdf", ShadingPage());
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("twice_out.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  const CPDFHalftone* halftone = Halftone();
  EXPECT_GT(ImportPDFFile(pdf, 2, 1.0, 1.0), 0);
  EXPECT_EQ(Doc().Shadings.Count(), 7);
  EXPECT_EQ(Doc().Patterns.Count(), 3);
  EXPECT_EQ(CountKind(pdf, esSeparation), 2);
  for (std::int32_t i = 0; i < Doc().ExtGStates.Count(); ++i)
    if (Doc().ExtGStates[i]->HalftoneObject) {
      EXPECT_EQ(Doc().ExtGStates[i]->HalftoneObject, halftone);
    }
  Close(output);
  CloseImportFile(pdf);
  ExpectSameDrawing(source, output, 1);
  const std::string qdf = Qdf(output);
  EXPECT_EQ(Occurrences(qdf, "/ShadingType 4"), 1u) << "written once";
  EXPECT_EQ(Occurrences(qdf, "/PaintType 2"), 1u);
  EXPECT_EQ(Occurrences(qdf, "/HalftoneType 5"), 1u);
}

TEST_F(ImportShadings, EqualObjectsOfTwoFilesAreOneUnderDuplicateChecking) {
  const std::string page = ShadingPage();
  const std::string first = Source("fold_a.pdf", page);
  const std::string second = Source("fold_b.pdf", page);
  // Without duplicate checking the second file's objects stay its own.
  struct TCount {
    std::int32_t Shadings, Patterns, Halftones, States, Streams;
  };
  TCount counts[2] = {};
  for (const bool check : {false, true}) {
    SCOPED_TRACE(check ? "duplicate check" : "plain");
    DeletePDF(pdf);
    pdf = NewPDF();
    SetImportFlags(pdf, import_fixture::kImportAll);
    SetImportFlags2(pdf, check ? 0x10 : 0);  // if2DuplicateCheck
    const std::string output = Create(check ? "fold_out.pdf" : "fold_plain_out.pdf");
    ImportEach({first, second});
    counts[check] = {Doc().Shadings.Count(), Doc().Patterns.Count(), HalftoneCount(), Doc().ExtGStates.Count(),
                     Doc().Streams.Count()};
    const std::size_t copies = check ? 1 : 2;
    if (check) {
      // Both pages use the first file's objects.
      const CPDFHalftone* halftone = Halftone();
      ASSERT_NE(halftone, nullptr);
      EXPECT_EQ(halftone->HalftoneType, 5);
      for (std::int32_t i = 0; i < Doc().ExtGStates.Count(); ++i)
        if (Doc().ExtGStates[i]->HalftoneObject) {
          EXPECT_EQ(Doc().ExtGStates[i]->HalftoneObject, halftone);
        }
    }
    Close(output);
    const std::vector<rendered_page::Raster> source = rendered_page::RenderPages(first, 1, 72);
    const std::vector<rendered_page::Raster> drawn = rendered_page::RenderPages(output, 2, 72);
    ASSERT_EQ(source.size(), 1u);
    ASSERT_EQ(drawn.size(), 2u);
    for (const rendered_page::Raster& p : drawn) EXPECT_GE(page_compare::Psnr(source[0], p), 40.0);
    const std::string qdf = Qdf(output);
    for (int type = 1; type <= 7; ++type)
      EXPECT_EQ(Occurrences(qdf, "/ShadingType " + std::to_string(type)), copies) << type;
    for (const char* key : {"/PatternType 2", "/PaintType 1", "/PaintType 2", "/HalftoneType 5", "/HalftoneType 1\n",
                            "/HalftoneType 6", "/HalftoneType 10", "/HalftoneType 16", "/Note (bar)"})
      EXPECT_EQ(Occurrences(qdf, key), copies) << key;
  }
  EXPECT_EQ(counts[0].Shadings, 14);
  EXPECT_EQ(counts[0].Patterns, 6);
  EXPECT_EQ(counts[0].Halftones, 10);
  EXPECT_EQ(counts[1].Shadings, 7);
  EXPECT_EQ(counts[1].Patterns, 3);
  EXPECT_EQ(counts[1].Halftones, 5) << "one halftone of type 5 with its four parts";
  EXPECT_EQ(counts[1].States, counts[0].States / 2) << "states with the same halftone are one";
  EXPECT_EQ(counts[1].Streams, counts[0].Streams - 2) << "the cells of the patterns given up are gone";
}

TEST_F(ImportShadings, ObjectsThatDifferInOneEntryStayApart) {
  // The second file differs from the first in one value (of the same
  // length, so that the file stays whole); what depends on it stays apart
  // with it, the rest is one.
  struct TCase {
    const char* What;
    const char* From;
    const char* To;
    std::int32_t Shadings, Patterns, Halftones;
  };
  const TCase cases[] = {
      {"tiling pattern matrix", "/Matrix [1 0 0 1 2 3]", "/Matrix [1 0 0 1 2 4]", 7, 4, 5},
      {"tiling pattern cell", "0 0 4 4 re f", "0 0 4 3 re f", 7, 4, 5},
      {"shading pattern matrix", "/Matrix [1 0 0 1 310 110]", "/Matrix [1 0 0 1 311 110]", 7, 4, 5},
      {"shading background", "/Background [0.2]", "/Background [0.3]", 8, 3, 5},
      {"shading extra entry", "/Note (bar)", "/Note (baz)", 8, 3, 5},
      {"mesh data", "00 28 50 00 00 FF>", "00 28 50 00 00 FE>", 8, 3, 5},
      // The axial shading's function, and with it the shading pattern.
      {"function of a pattern's shading", "/C0 [1 0 0]", "/C0 [0 1 0]", 8, 4, 5},
      // The threshold data of one part, and with it the halftone of type 5.
      {"threshold data", "EF", "EG", 7, 3, 7},
  };
  SetImportFlags2(pdf, 0x10);  // if2DuplicateCheck
  const std::string page = ShadingPage();
  const std::string first = Source("differ_a.pdf", page);
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::string changed = page;
    const std::size_t at = changed.find(c.From);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(changed.find(c.From, at + 1), std::string::npos);
    changed.replace(at, std::strlen(c.From), c.To);
    DeletePDF(pdf);
    pdf = NewPDF();
    SetImportFlags(pdf, import_fixture::kImportAll);
    SetImportFlags2(pdf, 0x10);
    const std::string output = Create("differ_out" + std::to_string(++n) + ".pdf");
    ImportEach({first, Source("differ_b" + std::to_string(n) + ".pdf", changed)});
    EXPECT_EQ(Doc().Shadings.Count(), c.Shadings);
    EXPECT_EQ(Doc().Patterns.Count(), c.Patterns);
    EXPECT_EQ(HalftoneCount(), c.Halftones);
    Close(output);
  }
}

TEST_F(ImportShadings, APatternSomethingReadWithItRefersToIsKept) {
  // Two equal tiling patterns of one file, each with a stream of no meaning
  // to the engine (kept as copies, which equal streams of a file share
  // under duplicate checking). The patterns are one; but when each stream
  // names its pattern, the second pattern's copy refers to it while it is
  // read, and it stays although it equals the first.
  struct TCase {
    const char* Owner1;
    const char* Owner2;
    std::int32_t Patterns;
  };
  const TCase cases[] = {{"/Kind /Thumb", "/Kind /Thumb", 1}, {"/Owner 10 0 R", "/Owner 20 0 R", 2}};
  const std::string pattern =
      "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
      "/Resources << >> /Thumb ";
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Owner1);
    DeletePDF(pdf);
    pdf = NewPDF();
    SetImportFlags(pdf, import_fixture::kImportAll);
    SetImportFlags2(pdf, 0x10);  // if2DuplicateCheck
    const std::string page = MakePdf({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
            "/Resources << /Pattern << /P1 10 0 R /P2 20 0 R >> >> >>"},
        {4, Stream("", "/Pattern cs /P1 scn 0 0 50 100 re f /P2 scn 50 0 50 100 re f")},
        {10, Stream(pattern + "11 0 R", "0 0 1 rg 0 0 5 5 re f")},
        {11, Stream(c.Owner1, "thumb")},
        {20, Stream(pattern + "21 0 R", "0 0 1 rg 0 0 5 5 re f")},
        {21, Stream(c.Owner2, "thumb")},
    });
    const std::string source = Source("reached" + std::to_string(++n) + ".pdf", page);
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create("reached_out" + std::to_string(n) + ".pdf");
    EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
    EXPECT_EQ(Doc().Patterns.Count(), c.Patterns);
    Close(output);
    CloseImportFile(pdf);
    ExpectSameDrawing(source, output, 1);
  }
}

TEST_F(ImportShadings, SpotFunctionNamesInOrderOfPreferenceAreKept) {
  // An array of names is the halftone's; an empty one or one with a number
  // is not a spot function, and the halftone stays as the file wrote it.
  struct TCase {
    const char* Value;
    std::vector<std::string> Names;  // empty: kept as written
    const char* ReadBack;            // what qpdf reads in the written file
  };
  const TCase cases[] = {
      {"[/SimpleDot /Round]", {"SimpleDot", "Round"}, "['/SimpleDot', '/Round']"},
      {"[]", {}, "[]"},
      {"[/Round 5]", {}, "['/Round', 5]"},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value);
    DeletePDF(pdf);
    pdf = NewPDF();
    SetImportFlags(pdf, import_fixture::kImportAll);
    const std::string page = MakePdf({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
            "/Resources << /ExtGState << /G << /HT 5 0 R >> >> >> >>"},
        {4, Stream("", "/G gs 0 0 1 rg 10 10 80 80 re f")},
        {5, std::string("<< /Type /Halftone /HalftoneType 1 /Frequency 60 /Angle 45 /SpotFunction ") + c.Value + " >>"},
    });
    const std::string source = Source("spot" + std::to_string(++n) + ".pdf", page);
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create("spot_out" + std::to_string(n) + ".pdf");
    EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
    const CPDFHalftone* halftone = Halftone();
    if (c.Names.empty()) {
      EXPECT_EQ(halftone, nullptr);
      EXPECT_TRUE(Logged("A halftone cannot be read as an engine object, it is kept as it is!"));
    } else {
      ASSERT_NE(halftone, nullptr);
      EXPECT_EQ(halftone->SpotFunctionNames, c.Names);
    }
    Close(output);
    CloseImportFile(pdf);
    const std::string read = engineobj_test::RunTool(
        "qpdf --json --json-key=qpdf '" + output + "' | python3 -c \"import json, sys; "
        "print(*[v['value']['/SpotFunction'] for v in json.load(sys.stdin)['qpdf'][1].values() "
        "if isinstance(v.get('value'), dict) and '/SpotFunction' in v['value']])\"");
    EXPECT_EQ(read, std::string(c.ReadBack) + "\n");
  }
}

// A page whose only graphics state has the type 5 halftone `halftone`
// (object 5) with the component `component` (object 6).
std::string HalftonePage(const std::string& halftone, const std::string& component) {
  return MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
          "/Resources << /ExtGState << /G << /HT 5 0 R >> >> >> >>"},
      {4, Stream("", "/G gs 0 0 1 rg 10 10 80 80 re f")},
      {5, halftone},
      {6, component},
  });
}
// The keys pikepdf reads of the written halftone, its default and its
// /Cyan component.
const char* const kHalftoneKeys =
    "import pikepdf,sys\n"
    "p=pikepdf.open(sys.argv[1])\n"
    "ht=p.pages[0].Resources.ExtGState.G.HT\n"
    "print(sorted(ht.keys()))\n"
    "print(sorted(ht.Default.keys()))\n"
    "print(sorted(ht.Cyan.keys()))\n";

// A component of a type 5 halftone whose value is no halftone dictionary or
// stream is no component: the halftone is the engine's, without it.
TEST_F(ImportShadings, AComponentThatIsNoHalftoneIsLeftOut) {
  const std::string source = Source(
      "ht5_number.pdf",
      HalftonePage("<< /Type /Halftone /HalftoneType 5 /Default 6 0 R /Cyan 6 0 R /Magenta 5 /Yellow /Round >>",
                   "<< /Type /Halftone /HalftoneType 1 /Frequency 60 /Angle 45 /SpotFunction /Round >>"));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("ht5_number_out.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  const CPDFHalftone* halftone = Halftone();
  ASSERT_NE(halftone, nullptr);
  ASSERT_EQ(halftone->Colorants.size(), 1u);
  EXPECT_EQ(halftone->Colorants[0].Name, "Cyan");
  EXPECT_EQ(halftone->Colorants[0].Halftone, halftone->Default);
  Close(output);
  CloseImportFile(pdf);
  EXPECT_EQ(import_fixture::PikepdfFacts(kHalftoneKeys, output),
            "['/Cyan', '/Default', '/HalftoneType', '/Type']\n"
            "['/Angle', '/Frequency', '/HalftoneType', '/SpotFunction', '/Type']\n"
            "['/Angle', '/Frequency', '/HalftoneType', '/SpotFunction', '/Type']\n");
}

// A screen (a dictionary) and a threshold array (a stream) keep the keys
// they have of their own.
TEST_F(ImportShadings, AScreenAndAThresholdArrayKeepTheKeysOfTheirOwn) {
  const std::string source = Source(
      "ht_extra.pdf",
      HalftonePage("<< /Type /Halftone /HalftoneType 5 /Default << /HalftoneType 1 /Frequency 60 /Angle 45 "
                   "/SpotFunction /Round /Foo /Bar >> /Cyan 6 0 R >>",
                   Stream("/Type /Halftone /HalftoneType 6 /Width 2 /Height 2 /Own (kept)", "ABCD")));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("ht_extra_out.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  ASSERT_NE(Halftone(), nullptr);
  Close(output);
  CloseImportFile(pdf);
  EXPECT_EQ(import_fixture::PikepdfFacts(kHalftoneKeys, output),
            "['/Cyan', '/Default', '/HalftoneType', '/Type']\n"
            "['/Angle', '/Foo', '/Frequency', '/HalftoneType', '/SpotFunction', '/Type']\n"
            "['/Filter', '/HalftoneType', '/Height', '/Length', '/Own', '/Type', '/Width']\n");
}

TEST_F(ImportShadings, AHalftoneNoWrittenStateRefersToIsNotWritten) {
  // Conversion to PDF/A takes the halftone out of the page's graphics
  // state; the document still holds it, and the file does not.
  const std::string page = MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
          "/Resources << /ExtGState << /G << /HT 5 0 R /LW 2 >> >> >> >>"},
      {4, Stream("", "/G gs 0 0 1 rg 10 10 80 80 re f")},
      {5, "<< /Type /Halftone /HalftoneType 1 /Frequency 60 /Angle 45 /SpotFunction /Round >>"},
  });
  const std::string source = Source("dropped_ht.pdf", page);
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("dropped_ht_out.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  CloseImportFile(pdf);
  ASSERT_NE(Halftone(), nullptr);
  // PDF/A-2b with the default options, which delete halftones.
  const std::int32_t rc = static_cast<CPDF*>(pdf)->CheckConformance(2, 0x10FFFF, nullptr, nullptr, nullptr);
  ASSERT_GE(rc, 0);
  if (rc > 0) {
    const std::string profile = SRGBProfile();
    EXPECT_GE(pdf->AddOutputIntentEx(profile.data(), static_cast<std::uint32_t>(profile.size())), 0);
  }
  EXPECT_EQ(Halftone(), nullptr);
  EXPECT_EQ(HalftoneCount(), 1);
  Close(output);
  const std::string qdf = Qdf(output);
  EXPECT_EQ(qdf.find("/Halftone"), std::string::npos);
  EXPECT_NE(qdf.find("/LW 2"), std::string::npos) << "the state itself is written";
}

TEST_F(ImportShadings, WhatTheEngineCannotReadStaysAsTheFileHasIt) {
  // A pattern of an unknown paint type and a halftone of an unknown type:
  // kept as written.
  const std::string page = MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
          "/Resources << /Pattern << /P 5 0 R >> /ExtGState << /G << /HT << /HalftoneType 3 >> >> >> >> >>"},
      {4, Stream("", "/G gs 0 0 1 rg 0 0 50 50 re f /Pattern cs /P scn 50 50 50 50 re f")},
      {5, Stream("/PatternType 1 /PaintType 3 /TilingType 1 /BBox [0 0 5 5] /XStep 5 /YStep 5", "0 0 2 2 re f")},
  });
  const std::string source = Source("unreadable.pdf", page);
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("unreadable_out.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  EXPECT_EQ(Doc().Patterns.Count(), 0);
  EXPECT_EQ(Halftone(), nullptr);
  EXPECT_TRUE(Logged("A resource cannot be read as an engine object, it is kept as it is!"));
  EXPECT_TRUE(Logged("A halftone cannot be read as an engine object, it is kept as it is!"));
  Close(output);
  CloseImportFile(pdf);
  const std::string qdf = Qdf(output);
  for (const char* key : {"/PaintType 3", "/HalftoneType 3"})
    EXPECT_NE(qdf.find(key), std::string::npos) << key;
}

// Shadings that cannot be painted as they stand (too few coordinates, a
// function count or a background of another length than the colour
// space's, a domain the wrong way round, a short decode array, mesh bits
// no decoder reads, no colour space, a stitching function without /Encode)
// are still shadings: they become engine shadings, written back with the
// file's values, and only painting them says what is wrong.
TEST_F(ImportShadings, ShadingsAreTakenAsTheFileGivesThem) {
  const std::string rgb = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";
  const std::string gray = "6 0 R";
  const std::string mesh = "/ColorSpace /DeviceRGB /Filter /ASCIIHexDecode ";
  const std::string bits = "/BitsPerCoordinate 8 /BitsPerComponent 8 ";
  const struct {
    const char* name;
    std::string shading;
    std::vector<const char*> written;  // patterns of the written file, white space as single blanks
    std::vector<const char*> absent;
  } cases[] = {
      {"three coordinates", "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 80] /Function " + rgb + " >>",
       {"/Coords \\[ 0 0 80 \\]"}, {}},
      {"two functions for three components",
       "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [40 40 0 40 40 40] /Function [" + gray + " " + gray + "] >>",
       {"/Coords \\[ 40 40 0 40 40 40 \\]", R"(/Function \[ (\d+) 0 R \1 0 R \])"}, {}},
      {"background of one value in RGB",
       "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 80 0] /Background [1] /Function " + rgb + " >>",
       {"/Background \\[ 1 \\]"}, {}},
      {"domain the wrong way round",
       "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 80 0] /Domain [1 0] /Function " + rgb + " >>",
       {"/Domain \\[ 1 0 \\]"}, {}},
      {"negative radius",
       "<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [40 40 -10 40 40 40] /Function " + gray + " >>",
       {"/Coords \\[ 40 40 -10 40 40 40 \\]"}, {}},
      {"function-based domain of two values",
       "<< /ShadingType 1 /ColorSpace /DeviceGray /Domain [0 1] /Function 7 0 R >>", {"/Domain \\[ 0 1 \\] /Function"}, {}},
      {"short decode array",
       Stream("/ShadingType 4 " + mesh + bits + "/BitsPerFlag 8 /Decode [0 100 0 100 0 1]", kFreeForm),
       {"/Decode \\[ 0 100 0 100 0 1 \\]"}, {}},
      {"mesh bits no decoder reads",
       Stream("/ShadingType 4 " + mesh + "/BitsPerCoordinate 3 /BitsPerComponent 64 /BitsPerFlag 3 " + kMeshDecode,
              kFreeForm),
       {"/BitsPerCoordinate 3", "/BitsPerComponent 64", "/BitsPerFlag 3"}, {}},
      {"one vertex per row", Stream("/ShadingType 5 " + mesh + bits + "/VerticesPerRow 1 " + kMeshDecode, kLattice),
       {"/VerticesPerRow 1"}, {}},
      {"patches with negative bits",
       Stream("/ShadingType 6 " + mesh + bits + "/BitsPerFlag -8 " + kMeshDecode,
              std::string("00 ") + kBoundary + kCorners + ">"),
       {"/BitsPerFlag -8"}, {}},
      {"bits beyond 32-bit integers",
       Stream("/ShadingType 4 " + mesh + "/BitsPerCoordinate 4000000000 /BitsPerComponent -3000000000 "
              "/BitsPerFlag 99999999999 /Big 4294967292 " + kMeshDecode, kFreeForm),
       {"/BitsPerCoordinate 4000000000", "/BitsPerComponent -3000000000", "/BitsPerFlag 99999999999",
        "/Big 4294967292"}, {}},
      {"vertices per row beyond 32-bit integers",
       Stream("/ShadingType 5 " + mesh + bits + "/VerticesPerRow 2147483648 " + kMeshDecode, kLattice),
       {"/VerticesPerRow 2147483648"}, {}},
      {"coordinates and decode ranges beyond 32-bit integers",
       Stream("/ShadingType 4 " + mesh + bits + "/BitsPerFlag 8 /Decode [0 4294967296 0 100 0 1 0 1 0 1] "
              "/Ext [7 5000000000]", kFreeForm),
       {"/Decode \\[ 0 4294967296 0 100 0 1 0 1 0 1 \\]", "/Ext \\[ 7 5000000000 \\]"}, {}},
      {"axis beyond 32-bit integers",
       "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 3000000000 0] /Function " + rgb + " >>",
       {"/Coords \\[ 0 0 3000000000 0 \\]"}, {}},
      // Boxes in the file's order, of the first four numbers; a box of
      // three numbers or a matrix of five is none.
      {"box the wrong way round",
       "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 80 0] /BBox [100 90 0 10] /Function " + rgb + " >>",
       {"/BBox \\[ 100 90 0 10 \\]"}, {}},
      {"box of five numbers",
       "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 80 0] /BBox [0 0 50 60 70] /Function " + rgb + " >>",
       {"/BBox \\[ 0 0 50 60 \\]"}, {}},
      {"box of three numbers",
       "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 80 0] /BBox [0 0 50] /Function " + rgb + " >>",
       {"/Coords \\[ 0 0 80 0 \\]"}, {"/BBox"}},
      {"matrix of five numbers",
       "<< /ShadingType 1 /ColorSpace /DeviceGray /Domain [0 1 0 1] /Matrix [100 0 0 100 0] /Function 7 0 R >>",
       {"/Domain \\[ 0 1 0 1 \\]"}, {"/Matrix"}},
      {"no colour space", "<< /ShadingType 2 /Coords [0 0 80 0] /Function " + rgb + " >>", {"/Coords \\[ 0 0 80 0 \\]"},
       {"/ColorSpace"}},
      {"stitching without encode",
       "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 80 0] /Function << /FunctionType 3 /Domain [0 1] "
       "/Bounds [0.5] /Functions [" + gray + " " + gray + "] >> >>",
       {"/FunctionType 3", "/Bounds \\[ 0?\\.5 \\]"}, {"/Encode"}},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "as_given_" + std::to_string(index++);
    DeletePDF(pdf);
    pdf = NewPDF();
    SetImportFlags(pdf, import_fixture::kImportAll);
    const std::string source = Source(
        name + ".pdf",
        MakePdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                 {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                 {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
                     "/Resources << /Shading << /S 5 0 R >> >> >>"},
                 {4, Stream("", "0 0 1 rg 10 10 30 30 re f /S sh")},
                 {5, c.shading},
                 {6, "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>"},
                 {7, Stream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1]", "{ mul }")}}));
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(name + "_out.pdf");
    EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
    EXPECT_EQ(Doc().Shadings.Count(), 1);
    EXPECT_FALSE(Logged("A resource cannot be read as an engine object, it is kept as it is!"));
    Close(output);
    CloseImportFile(pdf);
    // The written file with its objects numbered as qpdf does, and every
    // run of white space one blank.
    std::string written;
    for (char ch : Qdf(output)) {
      const bool blank = ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t';
      if (!blank) written += ch;
      else if (!written.empty() && written.back() != ' ') written += ' ';
    }
    for (const char* pattern : c.written) EXPECT_TRUE(std::regex_search(written, std::regex(pattern))) << pattern << "\n" << written;
    for (const char* value : c.absent) EXPECT_EQ(written.find(value), std::string::npos) << value << "\n" << written;
  }
}

// A shading without a function (a null /Function, or none) is a shading
// with no functions: axial and radial ones are written without it, as the
// file has them, and only the writer notes the missing function. A
// function-based shading is nothing without its function and stays as the
// file wrote it.
TEST_F(ImportShadings, AShadingWithoutFunctionHasAnEmptyFunctionList) {
  const struct {
    const char* name;
    std::string shading;
    bool made;
  } cases[] = {
      {"axial, null", "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function null >>", true},
      {"radial, none", "<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [50 50 0 50 50 40] >>", true},
      {"mesh, null",
       Stream("/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 " +
                  std::string(kMeshDecode) + " /Function null /Filter /ASCIIHexDecode",
              kFreeForm),
       true},
      {"function-based, null", "<< /ShadingType 1 /ColorSpace /DeviceRGB /Function null >>", false},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "no_function_" + std::to_string(index++);
    DeletePDF(pdf);
    pdf = NewPDF();
    SetImportFlags(pdf, import_fixture::kImportAll);
    const std::string page = MakePdf({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
            "/Resources << /Shading << /S 5 0 R >> >> >>"},
        {4, Stream("", "0 0 1 rg 10 10 30 30 re f /S sh")},
        {5, c.shading},
    });
    const std::string source = Source(name + ".pdf", page);
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(name + "_out.pdf");
    EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
    const bool kept = Logged("A resource cannot be read as an engine object, it is kept as it is!");
    ASSERT_EQ(Doc().Shadings.Count(), c.made ? 1 : 0);
    EXPECT_EQ(kept, !c.made);
    if (c.made) {
      EXPECT_TRUE(static_cast<const CPDFShading*>(Doc().Shadings[0])->Functions.empty());
      EXPECT_TRUE(LogMessages().empty());
    }
    Close(output);
    CloseImportFile(pdf);
    const std::string qdf = Qdf(output);
    EXPECT_NE(qdf.find("/ShadingType"), std::string::npos);
    EXPECT_EQ(qdf.find("/Function"), std::string::npos);
    ExpectSameDrawing(source, output, 1);
  }
}

// An intent whose profile stream a page's colour space names too shares
// that space's profile.
TEST_F(ImportShadings, OutputIntentProfilesAreEngineProfilesSharedWithTheirSpaces) {
  const std::string profile = SRGBProfile();
  const std::string page = MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R /OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1 "
          "/OutputConditionIdentifier (sRGB) /Info (sRGB IEC61966-2.1) /DestOutputProfile 5 0 R >>] >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
          "/Resources << /ColorSpace << /CS0 [/ICCBased 5 0 R] >> >> >>"},
      {4, Stream("", "/CS0 cs 0.2 0.6 0.9 scn 10 10 80 80 re f")},
      // One profile stream for the page and the intent.
      {5, Stream("/N 3 /Alternate /DeviceRGB", profile)},
  });
  const std::string source = Source("intent.pdf", page);
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("intent_out.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  EXPECT_EQ(ImportCatalogObjects(pdf), 1);
  ASSERT_EQ(pdf->GetOutputIntentCount(), 1);
  const DOCDRV::CBaseObject* held = Doc().OutputIntents[0]->DestProfile();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->GetType(), CICCProfStream::kTypeCode);
  EXPECT_EQ(CountKind(pdf, esICCBased), 1) << "one space for the profile stream";
  for (std::int32_t i = 0; i < static_cast<CPDF*>(pdf)->ColorSpaces().Count(); ++i) {
    IPDFColorSpace* space = static_cast<CPDF*>(pdf)->ColorSpaces().At(i);
    if (space->Kind() == esICCBased) {
      EXPECT_EQ(static_cast<CICCBasedColorSpace*>(space)->ProfileStream(), held);
    }
  }
  // The intent's record hands out the profile.
  TPDFOutputIntent record{};
  record.StructSize = sizeof(record);
  ASSERT_EQ(pdf->GetOutputIntent(0, &record), 0);
  EXPECT_EQ(record.NumComponents, 3);
  ASSERT_EQ(record.BufSize, profile.size());
  EXPECT_EQ(std::memcmp(record.Buffer, profile.data(), profile.size()), 0);
  EXPECT_STREQ(record.SubType, "GTS_PDFA1");
  Close(output);
  CloseImportFile(pdf);
  ExpectSameDrawing(source, output, 1);
  const std::string qdf = Qdf(output);
  EXPECT_EQ(Occurrences(qdf, "/DestOutputProfile"), 1u);
  EXPECT_EQ(Occurrences(qdf, "/N 3"), 1u) << "the profile is written once";
  EXPECT_NE(qdf.find("/GTS_PDFA1"), std::string::npos);
}

// An intent's profile is a profile stream of its own: no colour space is
// made for it. A page's colour space that names the same stream shares it,
// whichever is imported first; two streams of one profile stay two.
TEST_F(ImportShadings, AnIntentProfileIsAProfileStreamOfItsOwn) {
  const std::string profile = SRGBProfile();
  const std::string intent5 =
      "<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (sRGB) /DestOutputProfile 5 0 R >>";
  const std::string intent6 =
      "<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier (sRGB) /DestOutputProfile 6 0 R >>";
  const std::string iccPage = "/Resources << /ColorSpace << /CS0 [/ICCBased 5 0 R] >> >>";
  const struct {
    const char* name;
    std::string intents;
    std::string resources;
    bool catalogFirst;
    std::int32_t spaces;
    std::size_t written;  // profile streams in the output
  } cases[] = {
      {"intent only", intent5, "", false, 0, 1},
      {"intent first", intent5, iccPage, true, 1, 1},
      {"page first", intent5, iccPage, false, 1, 1},
      {"two streams", intent5 + " " + intent6, "", false, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeletePDF(pdf);
    pdf = NewPDF();
    SetImportFlags(pdf, import_fixture::kImportAll);
    const std::string content =
        c.resources.empty() ? "0 0 1 rg 10 10 80 80 re f" : "/CS0 cs 0.2 0.6 0.9 scn 10 10 80 80 re f";
    const std::string page = MakePdf({
        {1, "<< /Type /Catalog /Pages 2 0 R /OutputIntents [" + c.intents + "] >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R " + c.resources + " >>"},
        {4, Stream("", content)},
        {5, Stream("/N 3 /Alternate /DeviceRGB", profile)},
        {6, Stream("/N 3", profile)},
    });
    const std::string name = "own_profile_" + std::to_string(&c - cases);
    const std::string source = Source(name + ".pdf", page);
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(name + "_out.pdf");
    if (c.catalogFirst) {
      EXPECT_EQ(ImportCatalogObjects(pdf), 1);
    }
    EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
    EXPECT_EQ(ImportCatalogObjects(pdf), 1);
    EXPECT_EQ(pdf->GetColorSpaceCount(), c.spaces);
    EXPECT_EQ(CountKind(pdf, esICCBased), c.spaces);
    const std::int32_t intents = pdf->GetOutputIntentCount();
    ASSERT_EQ(intents, c.written == 2 ? 2 : 1);
    std::vector<const CICCProfStream*> held;
    for (std::int32_t i = 0; i < intents; ++i) {
      const auto* stream = dynamic_cast<const CICCProfStream*>(Doc().OutputIntents[i]->DestProfile());
      ASSERT_NE(stream, nullptr);
      EXPECT_EQ(stream->N, 3);
      held.push_back(stream);
      TPDFOutputIntent record{};
      record.StructSize = sizeof(record);
      ASSERT_EQ(pdf->GetOutputIntent(i, &record), 0);
      ASSERT_EQ(record.BufSize, profile.size());
      EXPECT_EQ(std::memcmp(record.Buffer, profile.data(), profile.size()), 0);
    }
    if (held.size() == 2) {
      EXPECT_NE(held[0], held[1]) << "each stream is a profile stream";
    }
    if (c.spaces == 1) {
      EXPECT_EQ(static_cast<CICCBasedColorSpace*>(static_cast<CPDF*>(pdf)->ColorSpaces().At(0))->ProfileStream(),
                held[0]);
      EXPECT_EQ(held[0]->RefCount, 2) << "held by the space and the intent";
    } else {
      EXPECT_EQ(held[0]->RefCount, 1);
    }
    Close(output);
    CloseImportFile(pdf);
    const std::string qdf = Qdf(output);
    EXPECT_EQ(Occurrences(qdf, "/N 3"), c.written);
    EXPECT_EQ(Occurrences(qdf, "/DestOutputProfile"), held.size());
  }
}

// The engine's own output intent after an imported one of the same family
// takes that intent over with a space of its own; the imported stream,
// held by nothing, is not written.
TEST_F(ImportShadings, AnAddedIntentTakesOverAnImportedOne) {
  const std::string profile = SRGBProfile();
  const std::string page = MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R /OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1 "
          "/OutputConditionIdentifier (sRGB) /DestOutputProfile 5 0 R >>] >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>"},
      {4, Stream("", "0 0 1 rg 10 10 80 80 re f")},
      {5, Stream("/N 3", profile + "imported")},
  });
  const std::string source = Source("taken_over.pdf", page);
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("taken_over_out.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  EXPECT_EQ(ImportCatalogObjects(pdf), 1);
  const auto* imported = dynamic_cast<const CICCProfStream*>(Doc().OutputIntents[0]->DestProfile());
  ASSERT_NE(imported, nullptr);
  EXPECT_EQ(pdf->AddOutputIntentEx(profile.data(), static_cast<std::uint32_t>(profile.size())), 0);
  EXPECT_EQ(pdf->GetOutputIntentCount(), 1);
  ASSERT_EQ(CountKind(pdf, esICCBased), 1);
  EXPECT_EQ(Doc().OutputIntents[0]->DestProfile(),
            static_cast<CICCBasedColorSpace*>(static_cast<CPDF*>(pdf)->ColorSpaces().At(0))->ProfileStream());
  EXPECT_EQ(imported->RefCount, 0);
  Close(output);
  CloseImportFile(pdf);
  const std::string qdf = Qdf(output);
  EXPECT_EQ(Occurrences(qdf, "/N 3"), 1u);
  EXPECT_EQ(qdf.find("imported"), std::string::npos);
}

// Each element of /OutputIntents is an intent, one listed twice as well;
// an empty dictionary is none.
TEST_F(ImportShadings, AnIntentListedTwiceIsTwoIntents) {
  const std::string page = MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R /OutputIntents [5 0 R 5 0 R << >>] >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>"},
      {4, Stream("", "0 0 1 rg 10 10 80 80 re f")},
      {5, "<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier (CGATS TR 001) /Info (Twice) >>"},
  });
  const std::string output = ImportWhole(Source("intent_twice.pdf", page), "intent_twice_out.pdf");
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "for oi in p.Root.OutputIntents: print(oi.S, oi.Info)\n";
  EXPECT_EQ(import_fixture::PikepdfFacts(script, output), "/GTS_PDFX Twice\n/GTS_PDFX Twice\n");
}

// An intent that names its printing condition only by the registry, with
// no profile: its record is read with success and holds nothing but its size.
TEST_F(ImportShadings, AnIntentWithoutProfileReadsBackAnEmptyRecord) {
  const std::string page = MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R /OutputIntents [<< /Type /OutputIntent /S /GTS_PDFX "
          "/OutputCondition (Coated) /OutputConditionIdentifier (CGATS TR 001) /RegistryName (http://www.color.org) "
          "/Info (Offset) >>] >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>"},
      {4, Stream("", "0 0 1 rg 10 10 80 80 re f")},
  });
  const std::string source = Source("registry_intent.pdf", page);
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("registry_intent_out.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  EXPECT_EQ(ImportCatalogObjects(pdf), 1);
  ASSERT_EQ(pdf->GetOutputIntentCount(), 1);
  TPDFOutputIntent record{};
  record.StructSize = sizeof(record);
  ASSERT_EQ(pdf->GetOutputIntent(0, &record), 0);
  EXPECT_EQ(record.Buffer, nullptr);
  EXPECT_EQ(record.BufSize, 0u);
  EXPECT_EQ(record.NumComponents, 0);
  EXPECT_EQ(record.StructSize, sizeof(record));
  EXPECT_EQ(record.Info, nullptr);
  EXPECT_EQ(record.InfoW, nullptr);
  EXPECT_EQ(record.OutputCondition, nullptr);
  EXPECT_EQ(record.OutputConditionW, nullptr);
  EXPECT_EQ(record.OutputConditionID, nullptr);
  EXPECT_EQ(record.OutputConditionIDW, nullptr);
  EXPECT_EQ(record.RegistryName, nullptr);
  EXPECT_EQ(record.RegistryNameW, nullptr);
  EXPECT_EQ(record.SubType, nullptr);
  Close(output);
  CloseImportFile(pdf);
}

TEST_F(ImportShadings, AnIntentProfileTheEngineCannotReadIsKeptAndReplaceable) {
  // A profile stream without /N stays a copy; the intent's record, a new
  // intent of the same family and deleting all treat it as no profile of
  // the document.
  const std::string page = MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R /OutputIntents [<< /Type /OutputIntent /S /GTS_PDFX "
          "/OutputConditionIdentifier (Odd) /DestOutputProfile 5 0 R >>] >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>"},
      {4, Stream("", "0 0 1 rg 10 10 80 80 re f")},
      {5, Stream("", "not a profile")},
  });
  const std::string source = Source("odd_intent.pdf", page);
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("odd_intent_out.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  EXPECT_EQ(ImportCatalogObjects(pdf), 1);
  EXPECT_TRUE(Logged("An output intent profile cannot be read as an engine object, it is kept as it is!"));
  ASSERT_EQ(pdf->GetOutputIntentCount(), 1);
  TPDFOutputIntent record{};
  record.StructSize = sizeof(record);
  ASSERT_EQ(pdf->GetOutputIntent(0, &record), 0);
  EXPECT_EQ(record.Buffer, nullptr);
  EXPECT_EQ(record.NumComponents, 0);
  EXPECT_STREQ(record.OutputConditionID, "Odd");
  const std::string profile = SRGBProfile();
  EXPECT_GE(pdf->AddOutputIntentEx(profile.data(), static_cast<std::uint32_t>(profile.size())), 0);
  EXPECT_GE(pdf->GetOutputIntentCount(), 1);
  EXPECT_GE(pdf->DeleteOutputIntent(-1), 0);
  EXPECT_EQ(pdf->GetOutputIntentCount(), 0);
  Close(output);
  CloseImportFile(pdf);
}

// A profile given as a dictionary, directly or by reference, is no profile
// the engine reads: it is logged and stays with the intent as written.
TEST_F(ImportShadings, AnIntentProfileGivenAsDictionaryIsKept) {
  for (const bool direct : {true, false}) {
    SCOPED_TRACE(direct);
    const std::string dictionary = "<< /N 3 /Marker (kept) >>";
    const std::string page = MakePdf({
        {1,
         "<< /Type /Catalog /Pages 2 0 R /OutputIntents [<< /Type /OutputIntent /S /GTS_PDFX "
         "/OutputConditionIdentifier (Odd) /DestOutputProfile " +
             (direct ? dictionary : "5 0 R") + " >>] >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>"},
        {4, Stream("", "0 0 1 rg 10 10 80 80 re f")},
        {5, dictionary},
    });
    const std::string source = Source("dict_intent.pdf", page);
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(direct ? "dict_intent_direct.pdf" : "dict_intent_ref.pdf");
    EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
    EXPECT_EQ(ImportCatalogObjects(pdf), 1);
    EXPECT_TRUE(Logged(
        "An output intent profile cannot be read as an engine object, it is kept as it is!"));
    ASSERT_EQ(pdf->GetOutputIntentCount(), 1);
    Close(output);
    CloseImportFile(pdf);
    const std::string qdf = Qdf(output);
    EXPECT_EQ(Occurrences(qdf, "/DestOutputProfile"), 1u) << qdf;
    EXPECT_EQ(Occurrences(qdf, "/Marker (kept)"), 1u) << qdf;
  }
}

// Corpus files that paint with shadings and patterns of every kind.
TEST_F(ImportShadings, CorpusFilesKeepTheirShadingsAndTheirLook) {
  NEED_CORPUS(std::filesystem::exists(std::string(TARVONI_CORPUS_DIR) + "/README.md"));
  struct TFile {
    const char* Path;
    std::int32_t Shadings;
    std::int32_t Patterns;
  };
  const TFile files[] = {
      {"pdf/valid/pdfjs-function_based_shading.pdf", 1, 0},
      {"pdf/valid/pdfjs-shading_extend.pdf", 2, 0},
      {"pdf/valid/pdfjs-coons-allflags-withfunction.pdf", 1, 0},
      {"pdf/valid/pdfjs-tensor-allflags-withfunction.pdf", 1, 0},
      {"pdf/valid/pdfjs-tiling_patterns_variations.pdf", 0, 2},
      {"pdf/reduced/radial-gray.pdf", 1, 0},
  };
  for (const TFile& file : files) {
    SCOPED_TRACE(file.Path);
    DeletePDF(pdf);
    pdf = NewPDF();
    SetImportFlags(pdf, import_fixture::kImportAll);
    const std::string source = std::string(TARVONI_CORPUS_DIR) + "/" + file.Path;
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::int32_t pages = GetInPageCount(pdf);
    const std::string output = Create(std::filesystem::path(file.Path).stem().string() + "_out.pdf");
    EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), pages);
    EXPECT_GE(Doc().Shadings.Count(), file.Shadings);
    EXPECT_GE(Doc().Patterns.Count(), file.Patterns);
    Close(output);
    CloseImportFile(pdf);
    ExpectSameDrawing(source, output, pages);
  }
}

}  // namespace

}  // namespace import_shadings_test

// The state existing content leaves at its end, and new drawing on opened
// pages that starts from the default state whatever that content left.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tarvoni/api/engine_test_util.h"
#include "rendered_page.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_gstate_sync.h"
#include "tarvoni/interpreter/gstate/pdf_parse_gstate.h"
#include "tarvoni/interpreter/pdf_content_parser.h"

namespace parse_gstate_test {

namespace {

using namespace Tarvoni;

// Runs short content strings through the interpreter and checks the graphics state they leave
// behind, then checks that new drawing on such pages is not affected by it. EndStateOf writes a
// string into the stream of a fresh page and has ReadContentEndState work out the result while
// that content is still open. One test feeds CPDFParser directly, with CParseGState as its
// receiver. The last test takes the whole way round: OnePageFile builds a PDF in memory, the
// engine imports it and draws a rectangle, and the closed file is rendered and sampled at a few
// points.
TContentEndState EndStateOf(const std::string& content) {
  CPDF pdf;
  CPDFPage* page = pdf.AppendPage();
  EXPECT_EQ(page->BeginContent(pdf, 1024), 0);
  page->CurrentStream()->Write(content.data(), static_cast<std::uint32_t>(content.size()));
  TContentEndState end;
  EXPECT_EQ(ReadContentEndState(pdf, *page, end), 0);
  return end;
}

// The matrix and clip expected here are those outside the saves still open: "q q 3 0 0 3 0 0 cm"
// has openSaves 2 but an identity matrix, because two restores bring that one back. pathState is 1
// while a path waits to be painted, even after h has closed it, and maxMCID is -1 when the content
// has no MCID.
struct EndCase {
  const char* content;
  std::int32_t openSaves;
  bool clipped;
  bool dash;
  std::int32_t pathState;
  double matrix[6];
  std::int32_t maxMCID;
};

TEST(ParseGState, ReportsWhatContentLeavesAtItsEnd) {
  const EndCase cases[] = {
      {"2 0 0 2 10 10 cm 0 0 5 5 re f", 0, false, false, 0, {2, 0, 0, 2, 10, 10}, -1},
      {"q q 3 0 0 3 0 0 cm", 2, false, false, 0, {1, 0, 0, 1, 0, 0}, -1},
      {"q 0 0 50 50 re W n Q", 0, false, false, 0, {1, 0, 0, 1, 0, 0}, -1},
      {"0 0 50 50 re W n", 0, true, false, 0, {1, 0, 0, 1, 0, 0}, -1},
      {"q 0 0 50 50 re W n", 1, false, false, 0, {1, 0, 0, 1, 0, 0}, -1},
      {"[3 2] 1.7 d 0 0 m 10 10 l", 0, false, true, 1, {1, 0, 0, 1, 0, 0}, -1},
      {"0 0 m 10 10 l h", 0, false, false, 1, {1, 0, 0, 1, 0, 0}, -1},
      {"[3 2] 0 d [] 0 d", 0, false, false, 0, {1, 0, 0, 1, 0, 0}, -1},
      {"/P <</MCID 7>> BDC EMC /Span<</MCID 12 >>BDC EMC", 0, false, false, 0, {1, 0, 0, 1, 0, 0}, 12},
      // An unbalanced restore is ignored as viewers ignore it.
      {"Q q 2 0 0 2 0 0 cm", 1, false, false, 0, {1, 0, 0, 1, 0, 0}, -1},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.content);
    const TContentEndState end = EndStateOf(c.content);
    EXPECT_EQ(end.OpenSaves, c.openSaves);
    EXPECT_EQ(end.Clipped, c.clipped);
    EXPECT_EQ(end.DashSet, c.dash);
    EXPECT_EQ(end.PathState, c.pathState);
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(end.Matrix[i], c.matrix[i]) << i;
    EXPECT_EQ(end.MaxMCID, c.maxMCID);
  }
}

TEST(ParseGState, TakesOverLineAndTextState) {
  // Tz is expected back as the percentage written, 80 and not 0.8.
  const TContentEndState end = EndStateOf("1 J 2 j 3 w 4 Tc 5 Tw 80 Tz 3 Tr 1 0 0 rg");
  EXPECT_EQ(end.State.LineCap, 1);
  EXPECT_EQ(end.State.LineJoin, 2);
  EXPECT_DOUBLE_EQ(end.State.LineWidth, 3);
  EXPECT_FLOAT_EQ(end.State.CharSpacing, 4);
  EXPECT_FLOAT_EQ(end.State.WordSpacing, 5);
  EXPECT_FLOAT_EQ(end.State.HorzScaling, 80);
  EXPECT_EQ(end.State.TextRenderMode, 3);
  EXPECT_EQ(end.State.FillColorKind, esDeviceRGB);
}

TEST(ParseGState, DashPhaseIsTruncatedAndAnEmptyArrayFreesTheDash) {
  const std::string content = "[3 2] 1.7 d";
  CParseGState receiver;
  CPDFParser parser(nullptr, nullptr, TContentPieces{std::vector<std::uint8_t>(content.begin(), content.end())},
                    receiver);
  EXPECT_EQ(parser.Parse(), 0);
  // 1.7 has to become 1; rounding would give 2.
  EXPECT_EQ(receiver.GState.DashPhase, 1);
  ASSERT_EQ(receiver.GState.Dash.size(), 2u);
  // Called straight on the receiver after the parse, so there is a stored dash to drop. The
  // capacity check below asks for the memory to be released as well, which clear() on the vector
  // would not do.
  EXPECT_EQ(receiver.SetLineDashPattern(nullptr, 0, 0), 0);
  EXPECT_TRUE(receiver.GState.Dash.empty());
  EXPECT_EQ(receiver.GState.Dash.capacity(), 0u);
}

TEST(ParseGState, HostileContentEndsWithoutAState) {
  // Nesting beyond the interpreter's limit stops the run: the content is
  // then saved and restored whole.
  const TContentEndState end = EndStateOf(std::string(5000, 'q'));
  // The content has no clip operator, so the flag comes from the stopped run alone.
  EXPECT_TRUE(end.Clipped);
  // A number too large for 32 bits is capped at 2147483645, two below the largest int32, so the
  // next id after it still fits. The length is passed without the terminating zero, and in the
  // line below the key ends the buffer with no number after it, which counts as no MCID.
  EXPECT_EQ(HighestMCID(reinterpret_cast<const std::uint8_t*>("/MCID 99999999999999"), 20), 0x7FFFFFFD);
  EXPECT_EQ(HighestMCID(reinterpret_cast<const std::uint8_t*>("/MCID"), 5), -1);
}

// ------------------------------------------------------ drawing on opened pages

std::string OnePageFile(const std::string& content) {
  // The body at index i becomes object i + 1, so the references written inside these strings
  // depend on their order.
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
  };
  std::string pdf = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    // Taken before the object is appended, because the cross-reference table needs the position of
    // its first byte.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  // The count is one more than the bodies because of the free entry for object 0: four bodies give
  // "0 5".
  pdf += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char row[24];
    // Cross-reference rows must be exactly 20 bytes, so the blank before the line feed has to
    // stay: 10 digits, a space, 5 digits, a space, n, a blank and the line feed.
    std::snprintf(row, sizeof(row), "%010zu 00000 n \n", offset);
    pdf += row;
  }
  return pdf + "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
}

TEST(ParseGState, DrawingOnAnOpenedPageStartsFromTheDefaultState) {
  // If the leftover state leaked, the rectangle drawn at 100 to 120 would go wrong visibly. A
  // matrix of 2 would move it to 200 to 240, off the 200 wide page; the 40 by 40 clip would hide
  // it; the scale of 0.5 would put it at 50 to 60.
  struct Case {
    const char* name;
    const char* content;
  } cases[] = {
      {"matrix", "2 0 0 2 0 0 cm 1 0 0 rg 0 0 10 10 re f"},
      {"saves", "q q 3 0 0 3 0 0 cm 1 0 0 rg 0 0 10 10 re f"},
      {"clip", "0 0 40 40 re W n 1 0 0 rg 0 0 40 40 re f"},
      {"path", "1 0 0 rg 0 0 10 10 re f 0 0 m 200 0 l 200 150 l"},
      {"scaled-clip", "q 0.5 0 0 0.5 0 0 cm 1 0 0 rg 0 0 40 40 re f 0 0 300 300 re W n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = OnePageFile(c.content);
    const std::string path = engineobj_test::TmpPath(std::string("gstate_") + c.name + ".pdf");
    IPDF* pdf = NewPDF();
    ASSERT_EQ(CreateNewPDFA(pdf, path.c_str()), 1);
    // Pages keep their own content streams (not placed as templates).
    SetImportFlags(pdf, 0x8FFFFFFEu);
    ASSERT_EQ(OpenImportBuffer(pdf, source.data(), static_cast<std::uint32_t>(source.size()), 0, ""), 0);
    EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
    ASSERT_EQ(EditPage(pdf, 1), 1);
    // Blue sits in the highest of the three colour bytes, the reverse of the usual RRGGBB order.
    SetFillColor(pdf, 0xFF0000);  // blue
    Rectangle(pdf, 100, 100, 20, 20, 3);
    EXPECT_EQ(EndPage(pdf), 1);
    EXPECT_EQ(CloseFile(pdf), 1);
    // The document is closed and deleted before the checks below read the file from disk.
    DeletePDF(pdf);
    std::string report;
    EXPECT_TRUE(engineobj_test::QpdfCheck(path, &report)) << report;
    for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
      SCOPED_TRACE(tool);
      ASSERT_GT(raster.width, 0);
      // The centre of the new rectangle; the point at 130 lies 10 units beyond its corner and
      // shows that it was not enlarged.
      EXPECT_TRUE(rendered_page::Near(raster.At(110, 110), {0, 0, 255})) << rendered_page::Str(raster.At(110, 110));
      EXPECT_TRUE(rendered_page::Near(raster.At(130, 130), {255, 255, 255})) << rendered_page::Str(raster.At(130, 130));
      // An open path of the page does not join the new one.
      EXPECT_TRUE(rendered_page::Near(raster.At(180, 20), {255, 255, 255})) << rendered_page::Str(raster.At(180, 20));
      // The page's own content is where it was.
      EXPECT_TRUE(rendered_page::Near(raster.At(2, 2), {255, 0, 0})) << rendered_page::Str(raster.At(2, 2));
    }
  }
}

} // namespace

} // namespace parse_gstate_test

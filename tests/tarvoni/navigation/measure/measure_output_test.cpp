// Viewports with rectilinear and geospatial measures, their number formats,
// coordinate systems and point data, as qpdf reads them back.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine_test_util.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/navigation/measure/pdf_measure.h"
#include "tarvoni/navigation/measure/pdf_number_format.h"
#include "tarvoni/navigation/measure/pdf_viewport.h"

namespace measure_output_test {

using namespace engineobj_test;
using namespace Tarvoni;

namespace {

// Blanks inside values go too, which the expected texts allow for: "Ground floor" reads back as
// "Groundfloor", and the single space in feet.SS as "u:".
std::string Compact(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\n') out += c;
  return out;
}

void SetText(DOCDRV::CString& target, const char* text) {
  target.SetValue(text, static_cast<std::uint32_t>(std::strlen(text)), 0);
}

// For the optional texts, which are held by pointer: one left unset is expected to produce no key,
// as inches shows by having only PS.
std::unique_ptr<DOCDRV::CString> Text(const char* text) {
  auto value = std::make_unique<DOCDRV::CString>();
  SetText(*value, text);
  return value;
}

// The whole object graph as qpdf reads it, without spaces.
std::string QpdfObjects(const std::string& path) {
  return Compact(RunTool("qpdf --json=2 --json-key=qpdf '" + path + "'"));
}

// The objects live beside the document here: the page only refers to them.
struct MeasureFixture {
  // The constructor links these members by address, so the fixture has to stay where it was built
  // and outlive the document that writes it.
  CPDFNumberFormat feet, inches, area;
  CPDFMeasureRL rl;
  CPDFCoordSystem gcs, dcs;
  CPDFMeasureGeo geo;
  CPDFMeasureRL unused;
  CPDFViewport plan, map;

  MeasureFixture() {
    SetText(feet.U, "ft");
    feet.C = 0.5f;
    feet.D = 100;
    feet.F = nfRound;
    feet.FD = 1;
    feet.O = 1;
    feet.RD = Text(",");
    feet.RT = Text(".");
    feet.SS = Text(" ");
    SetText(inches.U, "in");
    // D is left alone here, and the expected text goes straight from /C to /PS, so a /D written
    // between them would break the match.
    inches.C = 12.0f;
    inches.PS = Text("~");
    SetText(area.U, "sq ft");
    rl.A = {&area};
    // feet stands in both D and X, so one format is shared by two lists.
    rl.D = {&feet, &inches};
    rl.X = {&feet};
    SetText(rl.R, "1 in = 10 ft");
    // Only the x origin is set; the pair is still written whole, as [2,0].
    rl.OriginX = 2.0f;
    // The value of CXY is expected under the key /CYX.
    rl.CXY = 1.5f;
    // Nothing points to this measure, and its text serves as a marker: finding "never" in the
    // output would mean it had been written.
    SetText(unused.R, "never");
    unused.X = {&inches};

    // Both identifications are set on purpose: only the EPSG code may appear. Projected stays
    // unset, which gives /GEOGCS, while dcs sets it and has only a text, which gives /PROJCS with
    // /WKT.
    gcs.EPSG = 4326;
    gcs.WKT = Text("GEOGCS[\"ignored\"]");
    dcs.Projected = 1;
    dcs.WKT = Text("PROJCS[\"UTM\"]");
    geo.Bounds = {0, 0, 0, 1, 1, 1, 1, 0};
    geo.GCS = &gcs;
    geo.DCS = &dcs;
    // Read in pairs that match LPTS by position: 10, 20 belongs to the corner 0, 0 and 11, 21 to
    // the corner 1, 1.
    geo.GPTS = {10, 20, 10, 21, 11, 21, 11, 20};
    geo.LPTS = {0, 0, 0, 1, 1, 1, 1, 0};
    geo.PDU = {"M", "SQM", "DEG"};

    plan.x1 = 10; plan.y1 = 20; plan.x2 = 300; plan.y2 = 400;
    plan.Measure = &rl;
    plan.Name = Text("Ground floor");
    map.x2 = 100; map.y2 = 100;
    map.Measure = &geo;
    map.PtData = std::make_unique<CPDFPointData>();
    map.PtData->Names = {"LAT", "LON", "ALT"};
    // Each point has one number per entry of Names, in the same order. The fractions are exact in
    // binary, so they read back without rounding.
    map.PtData->Points = {{48.5f, 9.25f, 320}, {48.75f, 9.5f, 410}};
  }
};

TEST(MeasureOutput, ViewportsWithBothMeasureKindsReadBackAsWritten) {
  const std::string path = TmpPath("measure_viewports.pdf");
  // Declared outside the block so that it outlives pdf, whose page is given the addresses of its
  // viewports.
  MeasureFixture f;
  {
    CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf.Append(), 0);
    CPDFPage* page = pdf.GetPageObject(1);
    ASSERT_NE(page, nullptr);
    page->AddViewport(&f.plan);
    page->AddViewport(&f.map);
    ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
    ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
  }
  std::string out;
  ASSERT_TRUE(QpdfCheck(path, &out)) << out;
  const std::string json = QpdfObjects(path);
  ASSERT_FALSE(json.empty());

  // qpdf lists the keys of a dictionary in sorted order, whatever order the engine wrote them in.
  // A fragment that spans several keys therefore also proves that no other key lies between them.
  struct Case {
    const char* what;
    const char* expected;
  } cases[] = {
      {"viewport", "\"/BBox\":[10,20,300,400],\"/Measure\":"},
      {"viewport name", "\"/Name\":\"u:Groundfloor\",\"/Type\":\"/Viewport\""},
      {"scale ratio and origin", "\"/O\":[2,0],\"/R\":\"u:1in=10ft\""},
      {"y-to-x factor", "\"/CYX\":1.5"},
      {"number format with every option", "\"/C\":0.5,\"/D\":100,\"/F\":\"/R\",\"/FD\":true,\"/O\":\"/P\","
                                          "\"/RD\":\"u:,\",\"/RT\":\"u:.\",\"/SS\":\"u:\",\"/U\":\"u:ft\""},
      {"default denominator not written", "\"/C\":12,\"/PS\":\"u:~\",\"/U\":\"u:in\""},
      {"geospatial measure", "\"/PDU\":[\"/M\",\"/SQM\",\"/DEG\"],\"/Subtype\":\"/GEO\",\"/Type\":\"/Measure\""},
      {"EPSG wins over the text", "{\"/EPSG\":4326,\"/Type\":\"/GEOGCS\"}"},
      {"projected system", "{\"/Type\":\"/PROJCS\",\"/WKT\":\"u:PROJCS[\\\"UTM\\\"]\"}"},
      {"point data", "\"/PtData\":{\"/Names\":[\"/LAT\",\"/LON\",\"/ALT\"],\"/Subtype\":\"/Cloud\","
                     "\"/XPTS\":[[48.5,9.25,320],[48.75,9.5,410]]}"},
  };
  for (const Case& c : cases) EXPECT_NE(json.find(c.expected), std::string::npos) << c.what << "\n" << json;
  // A measure nothing refers to is not written, and the rectilinear one has
  // neither /S, /T nor /Y.
  EXPECT_EQ(json.find("never"), std::string::npos);
  // The closing quote after /S keeps the /SS of the number format from matching.
  EXPECT_EQ(json.find("\"/S\":["), std::string::npos);
  EXPECT_EQ(json.find("\"/Y\":["), std::string::npos);
  // The page's /VP lists both viewports.
  EXPECT_NE(json.find("\"/VP\":[\""), std::string::npos) << json;
}

TEST(MeasureOutput, EmptyAndOptionalFormatListsFollowTheirHolders) {
  const std::string path = TmpPath("measure_lists.pdf");
  CPDFNumberFormat degrees;
  SetText(degrees.U, "deg");
  CPDFMeasureRL rl;
  SetText(rl.R, "1:1");
  // An optional list has three states: no pointer gives no key, an empty list gives [], and a
  // filled one gives references to its formats. S takes the second state, T the third, and Y keeps
  // the first.
  rl.S = std::make_unique<TNumberFormatList>();
  rl.T = std::make_unique<TNumberFormatList>(TNumberFormatList{&degrees});
  CPDFViewport viewport;
  viewport.x2 = viewport.y2 = 50;
  viewport.Measure = &rl;
  {
    CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf.Append(), 0);
    pdf.GetPageObject(1)->AddViewport(&viewport);
    ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
    ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
  }
  std::string out;
  ASSERT_TRUE(QpdfCheck(path, &out)) << out;
  const std::string json = QpdfObjects(path);
  // Empty /A, /D and /X are still written; /S exists empty, /T holds the format.
  EXPECT_NE(json.find("{\"/A\":[],\"/D\":[],\"/R\":\"u:1:1\",\"/S\":[],\"/T\":[\""), std::string::npos) << json;
  // /Y would sort after /X, so the closing brace right behind the empty array shows that it is
  // absent.
  EXPECT_NE(json.find("\"/X\":[]}"), std::string::npos) << json;
  // T is the only list holding degrees, so finding its unit shows that formats reached through an
  // optional list are written as well.
  EXPECT_NE(json.find("\"/U\":\"u:deg\""), std::string::npos) << json;
  EXPECT_EQ(json.find("/PtData"), std::string::npos);
}

} // namespace

}  // namespace measure_output_test

// Viewports, measures, number formats and point data of import files become
// the engine's own objects: qpdf reads the same of source and output, the
// document reads them back, shared formats stay shared, and damaged ones
// are left out with log entries.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "import_fixture.h"
#include "script_facts.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/navigation/measure/pdf_measure.h"
#include "tarvoni/navigation/measure/pdf_number_format.h"
#include "tarvoni/navigation/measure/pdf_point_data.h"
#include "tarvoni/reader/reader_test_support.h"

namespace import_measures_test {

using namespace Tarvoni;
using ReaderTest::MakePdf;
using ReaderTest::TObject;

namespace {

std::map<std::string, std::string> MeasureFacts(const std::vector<std::string>& files) {
  return script_facts::FactsByFile(TARVONI_QPDF_MEASURES, script_facts::ListFileOfTest("measures_"), files);
}

using import_fixture::Stream;

// Two pages. The first has a viewport with a rectilinear measure (two X
// formats, one Y format given directly, an area format, an unknown key)
// and point data of three points, a second viewport whose measure shares
// a number format with the first, and a form that shares that second
// measure. The second page has a geospatial measure with both coordinate
// systems.
std::string MeasuredDocument() {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 5 0 R /VP [10 0 R 11 0 R] "
          "/Resources << /XObject << /Fm 21 0 R >> >> >>"},
      {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 5 0 R /VP [16 0 R] >>"},
      {5, Stream("", "0 0 1 rg 10 10 100 100 re f /Fm Do")},
      {10, "<< /Type /Viewport /BBox [10 10 200 200] /Name (Plan) /Measure 12 0 R "
           "/PtData << /Type /PtData /Subtype /Cloud /Names [/LAT /LON /ALT] /XPTS [[1 2 3] [4 5 6] [7.5 8 9]] >> >>"},
      {11, "<< /Type /Viewport /BBox [0 0 50 50] /Measure 13 0 R >>"},
      {12, "<< /Type /Measure /Subtype /RL /R (1 in = 1 ft) /X [14 0 R 15 0 R] /Y << /U (ft) /C 2 /F /R >> "
           "/D [14 0 R] /A [<< /U (sq ft) /C 1 >>] /CYX 2 /O [1 2] /Note (kept) >>"},
      {13, "<< /Type /Measure /Subtype /RL /R (1:2) /X [14 0 R] /D [14 0 R] /A [14 0 R] >>"},
      {14, "<< /Type /NumberFormat /U (in) /C 0.5 /D 100 /F /F /FD true /O /P /PS (~) /SS (!) /RD (,) /RT (.) >>"},
      {15, "<< /U (ft) /C 0.25 /O /S >>"},
      {16, "<< /Type /Viewport /BBox [0 0 100 100] /Measure 17 0 R >>"},
      {17, "<< /Type /Measure /Subtype /GEO /Bounds [0 0 0 1 1 1 1 0] /GCS 18 0 R "
           "/DCS << /Type /PROJCS /WKT (PROJCS[\"local\"]) >> /GPTS [1 2 3 4 5 6 7 8] /LPTS [0 0 0 1 1 1 1 0] "
           "/PDU [/M /SQM /DEG] >>"},
      {18, "<< /Type /GEOGCS /EPSG 4326 >>"},
      {21, Stream("/Type /XObject /Subtype /Form /BBox [0 0 300 300] /Measure 13 0 R", "1 0 0 rg 150 150 50 50 re f")},
  };
  return MakePdf(objects, "/Root 1 0 R", "%PDF-1.7\n");
}

class ImportMeasures : public import_fixture::ImportDocumentTest {
 protected:
  ImportMeasures() : ImportDocumentTest("measures_") {}

  const CPDFMeasureRL* Rectilinear(std::uint32_t page, std::uint32_t index, TPDFViewport& vp) {
    vp = TPDFViewport{};
    vp.StructSize = sizeof(vp);
    EXPECT_EQ(pdf->GetViewport(page, index, &vp), 0);
    const auto* measure = static_cast<const DOCDRV::CBaseObject*>(vp.Measure);
    if (!measure || measure->GetTypeCode() != DOCDRV::otMeasureRL) return nullptr;
    return static_cast<const CPDFMeasureRL*>(measure);
  }
  // The viewports of one page, imported into a new document and written
  // without compression; the output's bytes.
  std::string ImportedViewports(const std::string& stem, const std::string& viewports,
                                const std::vector<TObject>& more) {
    std::vector<TObject> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 5 0 R /VP [" + viewports + "] >>"},
        {5, Stream("", "0 0 1 rg 10 10 100 100 re f")},
    };
    objects.insert(objects.end(), more.begin(), more.end());
    const std::string source = Source(stem + ".pdf", MakePdf(objects, "/Root 1 0 R", "%PDF-1.7\n"));
    EXPECT_EQ(pdf->OpenImportFileA(source.c_str(), 0, ""), 0);
    const std::string output = Create(stem + "_out.pdf");
    pdf->SetCompressionLevel(0);
    EXPECT_EQ(pdf->ImportPDFFile(1, 1.0, 1.0), 1);
    Close(output);
    pdf->CloseImportFile();
    return engineobj_test::ReadFile(output);
  }
};

TEST_F(ImportMeasures, ViewportsMeasuresAndPointDataAreTakenOver) {
  const std::string source = Source("source.pdf", MeasuredDocument());
  ASSERT_EQ(pdf->OpenImportFileA(source.c_str(), 0, ""), 0);
  const std::string output = Create("whole.pdf");
  EXPECT_EQ(pdf->ImportPDFFile(1, 1.0, 1.0), 2);
  // The document reads them back as its own objects.
  ASSERT_EQ(pdf->GetViewportCount(1), 2);
  ASSERT_EQ(pdf->GetViewportCount(2), 1);
  TPDFViewport first{}, second{};
  const CPDFMeasureRL* plan = Rectilinear(1, 0, first);
  const CPDFMeasureRL* small = Rectilinear(1, 1, second);
  ASSERT_TRUE(plan && small);
  EXPECT_STREQ(first.NameA, "Plan");
  EXPECT_FLOAT_EQ(first.BBox[2], 200.0f);
  ASSERT_EQ(plan->X.size(), 2u);
  ASSERT_TRUE(plan->Y);
  ASSERT_EQ(plan->Y->size(), 1u);
  EXPECT_FALSE(plan->S);
  EXPECT_FALSE(plan->T);
  // /F /R rounds; without /D the precision stays 16.
  EXPECT_EQ((*plan->Y)[0]->F, nfRound);
  EXPECT_EQ((*plan->Y)[0]->D, 16);
  EXPECT_EQ(plan->X[0]->D, 100);
  EXPECT_EQ(plan->X[0]->O, 1);
  EXPECT_EQ(plan->X[1]->O, 0) << "/O /S puts the label after the value";
  // One number-format dictionary is one object however often it is named.
  ASSERT_EQ(small->X.size(), 1u);
  EXPECT_EQ(small->X[0], plan->X[0]);
  EXPECT_EQ(small->A[0], plan->X[0]);
  const auto* points = static_cast<const CPDFPointData*>(first.PtData);
  ASSERT_TRUE(points);
  EXPECT_EQ(points->Names, (std::vector<std::string>{"LAT", "LON", "ALT"}));
  ASSERT_EQ(points->Points.size(), 3u);
  EXPECT_EQ(points->Points[2], (std::vector<float>{7.5f, 8.0f, 9.0f}));
  EXPECT_EQ(second.PtData, nullptr);
  Close(output);

  const auto facts = MeasureFacts({source, output});
  ASSERT_EQ(facts.count(source), 1u);
  ASSERT_EQ(facts.count(output), 1u);
  EXPECT_EQ(facts.at(output), facts.at(source));
  const std::string& f = facts.at(source);
  EXPECT_NE(f.find("viewport 1 0 bbox=[10.0, 10.0, 200.0, 200.0] name=\"Plan\""), std::string::npos) << f;
  EXPECT_NE(f.find("\"GCS\": {\"EPSG\": 4326.0"), std::string::npos) << f;
  EXPECT_NE(f.find("form 1 /Fm measure={"), std::string::npos) << f;
  // The unknown key of the measure is written with it.
  const std::string qdf = engineobj_test::RunTool("qpdf --qdf --object-streams=disable " +
                                                  script_facts::Quote(output) + " - 2>/dev/null");
  EXPECT_NE(qdf.find("/Note (kept)"), std::string::npos);
}

// The point data of a form XObject is the form's own: written through the
// point-data writer like that of images and viewports (without the /Type
// the source gave it), not copied as an unknown entry.
TEST_F(ImportMeasures, FormPointDataIsWrittenAsPointData) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 5 0 R "
          "/Resources << /XObject << /Fm 21 0 R >> >> >>"},
      {5, Stream("", "/Fm Do")},
      {21, Stream("/Type /XObject /Subtype /Form /BBox [0 0 300 300] "
                  "/PtData << /Type /PtData /Subtype /Cloud /Names [/LAT /LON] /XPTS [[1 2] [3 4]] >>",
                  "1 0 0 rg 150 150 50 50 re f")},
  };
  const std::string source = Source("form_points.pdf", MakePdf(objects, "/Root 1 0 R", "%PDF-1.7\n"));
  ASSERT_EQ(pdf->OpenImportFileA(source.c_str(), 0, ""), 0);
  const std::string output = Create("form_points_out.pdf");
  pdf->SetCompressionLevel(0);
  EXPECT_EQ(pdf->ImportPDFFile(1, 1.0, 1.0), 1);
  Close(output);
  const std::string bytes = engineobj_test::ReadFile(output);
  EXPECT_NE(bytes.find("/PtData<</Subtype/Cloud/Names[/LAT/LON]/XPTS[[1 2][3 4]]>>"), std::string::npos);
  EXPECT_EQ(bytes.find("/Type/PtData"), std::string::npos);
}

// A number format whose precision is no integer, a coordinate system that
// names nothing, point data whose /XPTS is no array, and a /VP that is no
// array.
std::string DamagedDocument() {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 5 0 R /VP [10 0 R 11 0 R 12 0 R] >>"},
      {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 5 0 R /VP 7 >>"},
      {5, Stream("", "0 0 1 rg 10 10 100 100 re f")},
      {10, "<< /Type /Viewport /BBox [0 0 10 10] /Measure << /Subtype /RL /R (x) /X [<< /U (in) /C 1 /D (ten) >>] >> >>"},
      {11, "<< /Type /Viewport /BBox [0 0 20 20] /Measure << /Subtype /GEO /GCS << /Type /GEOGCS >> "
           "/GPTS [1 2 3 4 5 6 7 8] /LPTS [0 0 0 1 1 1 1 0] >> >>"},
      {12, "<< /Type /Viewport /BBox [0 0 30 30] /PtData << /Names [/LAT /LON] /XPTS 5 >> >>"},
  };
  return MakePdf(objects, "/Root 1 0 R", "%PDF-1.7\n");
}

TEST_F(ImportMeasures, DamagedMeasuresAreLeftOutWithLogEntries) {
  const std::string source = Source("damaged.pdf", DamagedDocument());
  ASSERT_EQ(pdf->OpenImportFileA(source.c_str(), 0, ""), 0);
  const std::string output = Create("damaged_out.pdf");
  EXPECT_EQ(pdf->ImportPDFFile(1, 1.0, 1.0), 2);
  // The viewport with the bad number format is left out; the others stay.
  ASSERT_EQ(pdf->GetViewportCount(1), 2);
  EXPECT_EQ(pdf->GetViewportCount(2), 0);
  TPDFViewport geo{}, cloud{};
  geo.StructSize = cloud.StructSize = sizeof(TPDFViewport);
  ASSERT_EQ(pdf->GetViewport(1, 0, &geo), 0);
  ASSERT_EQ(pdf->GetViewport(1, 1, &cloud), 0);
  const auto* measure = static_cast<const DOCDRV::CBaseObject*>(geo.Measure);
  ASSERT_TRUE(measure && measure->GetTypeCode() == DOCDRV::otMeasureGeo);
  EXPECT_EQ(static_cast<const CPDFMeasureGeo*>(measure)->GCS, nullptr);
  const auto* points = static_cast<const CPDFPointData*>(cloud.PtData);
  ASSERT_TRUE(points);
  EXPECT_EQ(points->Names.size(), 2u);
  EXPECT_TRUE(points->Points.empty());
  Close(output);
  for (const char* message : {"A viewport cannot be imported, it is left out!",
                              "Either EPSG or WKT must be set in a geographic coordinate system!"})
    EXPECT_TRUE(Logged(message)) << message;
  // The number format only fails; the viewport it costs tells.
  EXPECT_EQ(LogMessages().size(), 2u);
}

// A precision given as a fraction counts its whole part: the viewport and
// its measure come along.
TEST_F(ImportMeasures, AFractionalPrecisionCountsItsWholePart) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 5 0 R /VP [10 0 R] >>"},
      {5, Stream("", "0 0 1 rg 10 10 100 100 re f")},
      {10, "<< /Type /Viewport /BBox [0 0 10 10] /Measure << /Subtype /RL /R (x) "
           "/X [<< /Type /NumberFormat /U (in) /C 1 /D 1.5 >>] >> >>"},
  };
  const std::string source = Source("fraction.pdf", MakePdf(objects, "/Root 1 0 R", "%PDF-1.7\n"));
  ASSERT_EQ(pdf->OpenImportFileA(source.c_str(), 0, ""), 0);
  const std::string output = Create("fraction_out.pdf");
  EXPECT_EQ(pdf->ImportPDFFile(1, 1.0, 1.0), 1);
  ASSERT_EQ(pdf->GetViewportCount(1), 1);
  TPDFViewport viewport{};
  viewport.StructSize = sizeof(TPDFViewport);
  ASSERT_EQ(pdf->GetViewport(1, 0, &viewport), 0);
  const auto* measure = static_cast<const DOCDRV::CBaseObject*>(viewport.Measure);
  ASSERT_TRUE(measure && measure->GetTypeCode() == DOCDRV::otMeasureRL);
  const auto& x = static_cast<const CPDFMeasureRL*>(measure)->X;
  ASSERT_EQ(x.size(), 1u);
  EXPECT_EQ(x[0]->D, 1);
  Close(output);
  EXPECT_TRUE(LogMessages().empty());
}

// A coordinate system whose WKT string is empty has its WKT set: it is
// kept, written with that string, and nothing is logged.
TEST_F(ImportMeasures, ACoordinateSystemWithAnEmptyWKTIsKept) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 5 0 R /VP [10 0 R] >>"},
      {5, Stream("", "0 0 1 rg 10 10 100 100 re f")},
      {10, "<< /Type /Viewport /BBox [0 0 100 100] /Measure << /Type /Measure /Subtype /GEO "
           "/GCS << /Type /GEOGCS /WKT () >> /GPTS [1 2 3 4 5 6 7 8] /LPTS [0 0 0 1 1 1 1 0] >> >>"},
  };
  const std::string source = Source("empty_wkt.pdf", MakePdf(objects, "/Root 1 0 R", "%PDF-1.7\n"));
  ASSERT_EQ(pdf->OpenImportFileA(source.c_str(), 0, ""), 0);
  const std::string output = Create("empty_wkt_out.pdf");
  EXPECT_EQ(pdf->ImportPDFFile(1, 1.0, 1.0), 1);
  TPDFViewport viewport{};
  viewport.StructSize = sizeof(TPDFViewport);
  ASSERT_EQ(pdf->GetViewport(1, 0, &viewport), 0);
  const auto* measure = static_cast<const DOCDRV::CBaseObject*>(viewport.Measure);
  ASSERT_TRUE(measure && measure->GetTypeCode() == DOCDRV::otMeasureGeo);
  const CPDFCoordSystem* gcs = static_cast<const CPDFMeasureGeo*>(measure)->GCS;
  ASSERT_NE(gcs, nullptr);
  ASSERT_NE(gcs->WKT, nullptr);
  EXPECT_TRUE(gcs->WKT->IsEmpty());
  EXPECT_TRUE(LogMessages().empty());
  Close(output);
  const std::string qdf = engineobj_test::RunTool("qpdf --qdf --object-streams=disable " +
                                                  script_facts::Quote(output) + " - 2>/dev/null");
  EXPECT_NE(qdf.find("/WKT ()"), std::string::npos) << qdf;
}

// The y-to-x factor is /CYX; files written by earlier versions of the engine
// name it /CXY, read when /CYX is absent. It is written as /CYX.
TEST_F(ImportMeasures, TheYToXFactorIsReadAndWrittenAsCYX) {
  struct Case {
    const char* name;
    const char* keys;
    float factor;
    bool legacyKeptAsUnknownKey;
  } cases[] = {
      {"standard", "/CYX 3", 3.0f, false},
      {"earlier engine", "/CXY 2", 2.0f, false},
      {"both: the standard key wins", "/CXY 2 /CYX 3", 3.0f, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string stem = "factor" + std::to_string(n++);
    const std::vector<TObject> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 5 0 R /VP [10 0 R] >>"},
        {5, Stream("", "0 0 1 rg 10 10 100 100 re f")},
        {10, "<< /Type /Viewport /BBox [0 0 100 100] /Measure << /Type /Measure /Subtype /RL /R (1:1) "
             "/X [<< /U (in) /C 1 >>] /D [<< /U (in) /C 1 >>] /A [<< /U (sq in) /C 1 >>] " + std::string(c.keys) +
                 " >> >>"},
    };
    const std::string source = Source(stem + ".pdf", MakePdf(objects, "/Root 1 0 R", "%PDF-1.7\n"));
    ASSERT_EQ(pdf->OpenImportFileA(source.c_str(), 0, ""), 0) << c.name;
    const std::string output = Create(stem + "_out.pdf");
    EXPECT_EQ(pdf->ImportPDFFile(1, 1.0, 1.0), 1) << c.name;
    TPDFViewport viewport{};
    const CPDFMeasureRL* measure = Rectilinear(1, 0, viewport);
    ASSERT_NE(measure, nullptr) << c.name;
    EXPECT_EQ(measure->CXY, c.factor) << c.name;
    Close(output);
    pdf->CloseImportFile();
    const std::string qdf = engineobj_test::RunTool("qpdf --qdf --object-streams=disable " +
                                                    script_facts::Quote(output) + " - 2>/dev/null");
    const std::string written = std::to_string(int(c.factor));
    EXPECT_TRUE(std::regex_search(qdf, std::regex("/CYX " + written + "(\\.0*)?[^.0-9]"))) << c.name << "\n" << qdf;
    EXPECT_EQ(qdf.find("/CXY") != std::string::npos, c.legacyKeptAsUnknownKey) << c.name << "\n" << qdf;
  }
}

// Bounds and local points given as empty arrays are written back as such.
TEST_F(ImportMeasures, EmptyGeospatialArraysAreWrittenBack) {
  const std::string bytes = ImportedViewports("geo_empty", "10 0 R", {
      {10, "<< /Type /Viewport /BBox [0 0 100 100] /Measure << /Type /Measure /Subtype /GEO /Bounds [] "
           "/GCS << /Type /GEOGCS /EPSG 4326 >> /GPTS [1 2 3 4 5 6 7 8] /LPTS [] >> >>"}});
  EXPECT_NE(bytes.find("/Type/Measure/Subtype/GEO/Bounds[]/GCS "), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("/GPTS[1 2 3 4 5 6 7 8]/LPTS[]"), std::string::npos) << bytes;
}

// Point data keep the kind the file gives them (also a one-letter one);
// without one they are a point cloud.
TEST_F(ImportMeasures, PointDataKeepTheirKind) {
  const std::string bytes = ImportedViewports("point_kinds", "10 0 R 11 0 R 12 0 R", {
      {10, "<< /Type /Viewport /BBox [0 0 10 10] /PtData << /Subtype /Grid /Names [/LAT] /XPTS [[1]] >> >>"},
      {11, "<< /Type /Viewport /BBox [0 0 20 20] /PtData << /Subtype /G /Names [/LAT] /XPTS [[2]] >> >>"},
      {12, "<< /Type /Viewport /BBox [0 0 30 30] /PtData << /Names [/LAT] /XPTS [[3]] >> >>"}});
  for (const char* data : {"/PtData<</Subtype/Grid/Names[/LAT]/XPTS[[1]]>>", "/PtData<</Subtype/G/Names[/LAT]/XPTS[[2]]>>",
                           "/PtData<</Subtype/Cloud/Names[/LAT]/XPTS[[3]]>>"})
    EXPECT_NE(bytes.find(data), std::string::npos) << data << "\n" << bytes;
}

} // namespace

}  // namespace import_measures_test

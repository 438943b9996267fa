// Viewports of the document's pages read back through GetViewportCount and
// GetViewport: counts, the record's fields and the checks of the arguments.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/navigation/measure/pdf_measure.h"
#include "tarvoni/navigation/measure/pdf_viewport.h"

namespace viewports_test {

using namespace Tarvoni;

namespace {

// Puts hand-built viewports on the first of two finished pages and reads them back through the
// public calls, with pages counted from 1 and viewports from 0. One record serves several reads in
// turn, so a field left over from the previous viewport would show. Wrong record sizes, pages,
// indexes and a null record are then tried against their error codes, before the file is closed
// and handed to qpdf.
constexpr std::int32_t kStructSize = DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 408);
constexpr std::int32_t kNoIndex = DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 269);

std::unique_ptr<DOCDRV::CString> Name8(const char* text) {
  auto name = std::make_unique<DOCDRV::CString>();
  name->SetValue(text, static_cast<std::uint32_t>(std::strlen(text)), 0);
  return name;
}

TEST(Viewports, CountsAndRecordsOfEachPage) {
  CPDFMeasureRL measure;
  // The page gets plain pointers to these locals. They are declared before pdf and so destroyed
  // after it, which keeps them alive through CloseFile.
  CPDFViewport plan, map, unnamed;
  plan.x1 = 10;
  plan.y1 = 20;
  plan.x2 = 300;
  plan.y2 = 400;
  plan.Measure = &measure;
  plan.Name = Name8("Plan");
  map.Name = std::make_unique<DOCDRV::CString>();
  const std::uint16_t wide[] = {0x5730, 0x56F3};
  map.Name->SetUnicode(wide, 2);
  map.PtData = std::make_unique<CPDFPointData>();

  const std::string path = engineobj_test::TmpPath("viewports.pdf");
  CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(pdf.Append(), 0);
    ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
  }
  pdf.GetPageObject(1)->AddViewport(&plan);
  pdf.GetPageObject(1)->AddViewport(&map);
  pdf.GetPageObject(1)->AddViewport(&unnamed);

  EXPECT_EQ(pdf.GetViewportCount(1), 3);
  EXPECT_EQ(pdf.GetViewportCount(2), 0);
  EXPECT_EQ(pdf.GetViewportCount(0), EngineErr::kInvalidPageNum);
  EXPECT_EQ(pdf.GetViewportCount(3), EngineErr::kInvalidPageNum);

  TPDFViewport record{};
  record.StructSize = sizeof(record);
  ASSERT_EQ(pdf.GetViewport(1, 0, &record), 0);
  EXPECT_EQ(record.BBox[0], 10.0f);
  EXPECT_EQ(record.BBox[1], 20.0f);
  EXPECT_EQ(record.BBox[2], 300.0f);
  EXPECT_EQ(record.BBox[3], 400.0f);
  EXPECT_EQ(record.Measure, &measure);
  EXPECT_STREQ(record.NameA, "Plan");
  EXPECT_EQ(record.NameW, nullptr);
  EXPECT_EQ(record.PtData, nullptr);

  // The record still holds the values of plan here, so the call has to clear NameA and Measure as
  // well as fill NameW and PtData.
  ASSERT_EQ(pdf.GetViewport(1, 1, &record), 0);
  EXPECT_EQ(record.NameA, nullptr);
  ASSERT_NE(record.NameW, nullptr);
  EXPECT_EQ(record.NameW[0], 0x5730);
  // SetUnicode was given two units and no terminator, so this zero is added on the engine's side.
  EXPECT_EQ(record.NameW[2], 0);
  EXPECT_EQ(record.PtData, map.PtData.get());
  EXPECT_EQ(record.Measure, nullptr);

  ASSERT_EQ(pdf.GetViewport(1, 2, &record), 0);
  EXPECT_EQ(record.NameA, nullptr);
  EXPECT_EQ(record.NameW, nullptr);

  // The record size is checked before the page, the page before the index.
  record.StructSize = 32;
  EXPECT_EQ(pdf.GetViewport(9, 0, &record), kStructSize);
  record.StructSize = 36;
  EXPECT_EQ(pdf.GetViewport(0, 0, &record), EngineErr::kInvalidPageNum);
  // Three viewports have the indexes 0 to 2, so 3 is the first past the end. Page 2 has none, so
  // even index 0 fails there.
  EXPECT_EQ(pdf.GetViewport(1, 3, &record), kNoIndex);
  EXPECT_EQ(pdf.GetViewport(2, 0, &record), kNoIndex);
  EXPECT_EQ(pdf.GetViewport(1, 0, nullptr), EngineErr::kNullPointer);
  ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
  std::string report;
  EXPECT_TRUE(engineobj_test::QpdfCheck(path, &report)) << report;
}

TEST(Viewports, WithoutADocumentThereIsNoPage) {
  CPDF pdf;
  EXPECT_EQ(pdf.GetViewportCount(1), EngineErr::kInvalidPageNum);
}

} // namespace

}  // namespace viewports_test

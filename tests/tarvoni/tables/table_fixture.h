#pragma once
// An engine object with an open page and a table on it, and the helpers the
// table tests share: the table's error-log entries, a solid BMP image in
// memory, the written file with its streams decoded, and rendering a page of
// the written file.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rendered_page.h"
#include "run_tool.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/tables/pdf_table.h"
#include "test_build.h"

namespace table_test {

// A width x height 24-bit BMP of one colour.
inline std::vector<std::uint8_t> SolidBMP(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const int stride = (width * 3 + 3) & ~3;
  const std::uint32_t size = 54 + static_cast<std::uint32_t>(stride * height);
  std::vector<std::uint8_t> out(size, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  out[26] = 1;
  out[28] = 24;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t p = 54 + static_cast<std::size_t>(y * stride + x * 3);
      out[p] = b;
      out[p + 1] = g;
      out[p + 2] = r;
    }
  return out;
}

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pdf = static_cast<Tarvoni::CPDF*>(Tarvoni::NewPDF());
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path = std::string(test_build::OutputRoot()) + "/table_" + info->name() + ".pdf";
    ASSERT_EQ(pdf->CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf->Append(), 0);
  }
  void TearDown() override {
    delete table;
    Tarvoni::DeletePDF(pdf);
  }
  void MakeTable(std::uint32_t columns, float width, float defRowHeight = 0) {
    table = pdf->CreateTable(16, columns, width, defRowHeight);
    ASSERT_NE(table, nullptr);
  }
  // Closes the page and the file; the file passes qpdf --check.
  void Finish() {
    ASSERT_EQ(pdf->EndPage(), 0);
    ASSERT_EQ(pdf->CloseFile(), 0);
    int status = 0;
    const std::string out = test_tools::RunTool("qpdf --check '" + path + "'", &status);
    EXPECT_EQ(status, 0) << out;
  }
  // The message of the last error-log entry, "" for an empty log.
  std::string LastLogged(std::int32_t* line = nullptr) const {
    const DOCDRV::CErrLog& log = pdf->ErrLog();
    const DOCDRV::TErrLogEntry* e = log.Entry(log.Count() - 1);
    if (!e) return "";
    if (line) *line = e->SrcLine;
    EXPECT_STREQ(e->SrcFile, "source/tarvoni/pdf_table");
    return e->Message;
  }
  // The written file with its streams decoded (qpdf --qdf), after Finish.
  std::string PlainFile() const {
    return test_tools::RunTool("qpdf --qdf --object-streams=disable '" + path + "' -");
  }
  rendered_page::Raster RenderPage(int page) const {
    const std::string stem = path + ".p" + std::to_string(page);
    test_tools::RunTool("pdftoppm -r 72 -f " + std::to_string(page) + " -l " + std::to_string(page) +
                        " -singlefile '" + path + "' '" + stem + "'");
    return rendered_page::ReadPPM(stem + ".ppm");
  }

  Tarvoni::CPDF* pdf = nullptr;
  Tarvoni::CTable* table = nullptr;
  std::string path;
};

} // namespace table_test

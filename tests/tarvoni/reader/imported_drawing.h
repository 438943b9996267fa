#pragma once

// A damaged file's first page imported by the engine into a new document,
// which qpdf checks, and that document's first page as poppler and MuPDF
// draw it: what a reader delimits wrongly shows as a page drawn blank.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "rendered_page.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "test_build.h"

namespace ReaderTest {

inline std::vector<std::pair<std::string, rendered_page::Raster>> ImportAndDraw(const std::string& name,
                                                                                const std::string& bytes) {
  const std::string source = std::string(test_build::OutputRoot()) + "/" + name + "_source.pdf";
  const std::string output = std::string(test_build::OutputRoot()) + "/" + name + ".pdf";
  engineobj_test::WriteFile(source, bytes);
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  EXPECT_EQ(Tarvoni::CreateNewPDFA(pdf, output.c_str()), 1);
  EXPECT_GE(Tarvoni::OpenImportFileA(pdf, source.c_str(), 0, nullptr), 0);
  EXPECT_EQ(Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  EXPECT_EQ(Tarvoni::CloseFile(pdf), 1);
  Tarvoni::DeletePDF(pdf);
  std::string report;
  EXPECT_TRUE(engineobj_test::QpdfCheck(output, &report)) << report;
  return rendered_page::RenderFirstPageInBoth(output);
}

}  // namespace ReaderTest

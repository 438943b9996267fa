// Navigation nodes of a presentation as they are written: the way forward
// (the next action, then the next node) before the way back, in the
// node's keys and in the order of the objects.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <regex>
#include <string>

#include "engine_test_util.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/fonts/imported/imported_font_test_util.h"

namespace pres_steps_output_test {

using namespace engineobj_test;

// Every import flag but the one that imports pages as templates.
constexpr std::uint32_t kImportAll = 0x8FFFFFFEu;

TEST(PresStepsOutput, ForwardLinksComeBeforeBackwardOnes) {
  const std::string source = TmpPath("pres_steps_in.pdf");
  WriteFile(source, impfont_test::BuildPdf({
                        "<< /Type /Catalog /Pages 2 0 R >>",
                        "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>",
                        "<< /Type /Page /Parent 2 0 R /PresSteps 4 0 R >>",
                        "<< /Type /NavNode /Prev 5 0 R /PA << /S /Named /N /PrevPage >> /Next 5 0 R "
                        "/NA << /S /Named /N /NextPage >> /Dur 2 >>",
                        "<< /Type /NavNode /Prev 4 0 R /Next 4 0 R >>",
                    }));
  const std::string path = TmpPath("pres_steps_out.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.SetImportFlags(kImportAll), 0);
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.SetCompressionLevel(0), 0);
  ASSERT_EQ(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
  ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
  pdf.CloseImportFile();
  EXPECT_TRUE(QpdfCheck(path));
  const std::string bytes = ReadFile(path);
  std::smatch node;
  const std::regex form("/Type/NavNode/Dur 2/NA ([0-9]+) 0 R/Next ([0-9]+) 0 R/PA ([0-9]+) 0 R/Prev ([0-9]+) 0 R");
  ASSERT_TRUE(std::regex_search(bytes, node, form)) << bytes;
  // Numbered as they are named: next action, next node, previous action.
  const int nextAction = std::stoi(node[1]), nextNode = std::stoi(node[2]), prevAction = std::stoi(node[3]);
  EXPECT_LT(nextAction, nextNode);
  EXPECT_LT(nextNode, prevAction);
  EXPECT_EQ(node[2], node[4]);  // one node both ways
  std::remove(source.c_str());
  std::remove(path.c_str());
}

// A duration of 0 is none and is not written; any other, negative ones
// included, is written as it was read.
TEST(PresStepsOutput, DurationIsWrittenUnlessZero) {
  struct Case {
    const char* input;
    const char* written;
  };
  const Case cases[] = {{"/Dur 3", "/Type/NavNode/Dur 3>>"},
                        {"/Dur 0", "/Type/NavNode>>"},
                        {"/Dur -1", "/Type/NavNode/Dur -1>>"},
                        {"", "/Type/NavNode>>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const std::string source = TmpPath("pres_steps_dur_in.pdf");
    WriteFile(source, impfont_test::BuildPdf({
                          "<< /Type /Catalog /Pages 2 0 R >>",
                          "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>",
                          "<< /Type /Page /Parent 2 0 R /PresSteps 4 0 R >>",
                          std::string("<< /Type /NavNode ") + c.input + " >>",
                      }));
    const std::string path = TmpPath("pres_steps_dur_out.pdf");
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.SetImportFlags(kImportAll), 0);
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf.SetCompressionLevel(0), 0);
    ASSERT_EQ(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
    ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0) << pdf.GetErrorMessage();
    ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
    pdf.CloseImportFile();
    EXPECT_TRUE(QpdfCheck(path));
    const std::string bytes = ReadFile(path);
    EXPECT_NE(bytes.find(c.written), std::string::npos) << bytes;
    std::remove(source.c_str());
    std::remove(path.c_str());
  }
}

} // namespace pres_steps_output_test

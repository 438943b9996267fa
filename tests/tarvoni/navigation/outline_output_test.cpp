// The outline: which bookmark actions count as scripts to drop, and the
// root dictionary as written.
#include <gtest/gtest.h>

#include <string>

#include "engine_test_util.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/navigation_errors.h"
#include "tarvoni/api/pdf_navigation_types.h"
#include "tarvoni/navigation/pdf_action_list.h"
#include "tarvoni/navigation/pdf_navigation.h"
#include "tarvoni/navigation/pdf_outline.h"

namespace outline_output_test {

using namespace engineobj_test;

// A bookmark whose own action is a script loses it with its chain; one
// whose chain only holds a script further on keeps its actions. The root
// then holds its count and its first and last bookmark.
TEST(OutlineOutput, OnlyABookmarksOwnScriptIsDropped) {
  const std::string path = TmpPath("outline_scripts.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  pdf.SetCompressionLevel(0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  const std::int32_t scripted = pdf.AddBookmarkA("Script", -1, 1, false);
  const std::int32_t chained = pdf.AddBookmarkA("Go", -1, 1, false);
  ASSERT_GE(scripted, 0);
  ASSERT_GE(chained, 0);
  const std::int32_t script = pdf.CreateJavaScriptActionA("app.alert(1);");
  const std::int32_t later = pdf.CreateJavaScriptActionA("app.alert(2);");
  const std::int32_t go = pdf.CreateGoToAction(0, 1, 0, 0, 0, 0);
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otBookmarkObj, Tarvoni::oeOnMouseUp, script, scripted), 0);
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otBookmarkObj, Tarvoni::oeOnMouseUp, go, chained), 0);
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otBookmarkObj, Tarvoni::oeOnMouseUp, later, chained), 0);
  EXPECT_EQ(pdf.Navigation().GetOutlines().DropJavaScriptActions(), 1);
  EXPECT_EQ(pdf.GetObjActionCount(Tarvoni::otBookmarkObj, scripted), 0);
  EXPECT_EQ(pdf.GetObjActionCount(Tarvoni::otBookmarkObj, chained), 2);
  ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
  const std::string bytes = ReadFile(path);
  EXPECT_NE(bytes.find("obj\r<</Count 2/First "), std::string::npos) << bytes;
  EXPECT_EQ(bytes.find("/Type/Outlines"), std::string::npos) << bytes;
  std::string report;
  EXPECT_TRUE(QpdfCheck(path, &report)) << report;
  std::remove(path.c_str());
}

} // namespace outline_output_test

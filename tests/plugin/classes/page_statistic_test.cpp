// PageStatistic counts what the content of a page consists of: the counters
// of a drawn page match what the program drew, an empty page counts
// nothing, and a page the document lacks gives nil with no page left open.
#include <cstdint>
#include <string>

#include "document_fixture.h"

namespace page_statistic_test {

namespace {

using simhost::Object;

// Builds a document of two pages through the simulated host, one left empty and one drawn on, then
// reads back the object that PageStatistic gives for a page number. SetUp starts the document, the
// test closes both pages before it asks, and Counter turns a property into a number to compare.
// Each statistics object belongs to the test, which unlocks it once its counters are read.
constexpr std::int32_t fmFill = 3, fmStroke = 1, cp1252 = 2;

class PageStatistic : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    Object* nil = nullptr;
    ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", nil));
  }
  void TearDown() override {
    ReleaseTexts();
    DocumentTest::TearDown();
  }
  // Gives -1 when the property does not hold a 64-bit integer, so a wrong name or type fails even
  // the checks that expect zero.
  std::int64_t Counter(Object* stats, const char* name) {
    const simhost::Value v = host.GetProperty(stats, name);
    const std::int64_t* n = std::get_if<std::int64_t>(&v);
    return n ? *n : -1;
  }
};

TEST_F(PageStatistic, CountsWhatThePageDraws) {
  // Page 1 is closed with nothing drawn on it; it serves as the empty page further down.
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  ASSERT_TRUE(host.Call<bool>(doc, "Rectangle", 10.0, 10.0, 50.0, 50.0, fmFill));
  ASSERT_TRUE(host.Call<bool>(doc, "Rectangle", 70.0, 10.0, 50.0, 50.0, fmStroke));
  ASSERT_TRUE(host.Call<bool>(doc, "MoveTo", 10.0, 100.0));
  ASSERT_TRUE(host.Call<bool>(doc, "LineTo", 100.0, 100.0));
  ASSERT_TRUE(host.Call<bool>(doc, "LineTo", 100.0, 150.0));
  ASSERT_TRUE(host.Call<bool>(doc, "ClosePath", fmStroke));
  ASSERT_GE(host.Call<std::int32_t>(doc, "SetFontAnsi", Text("Helvetica"), std::int32_t(0), 12.0, true, cp1252), 0);
  ASSERT_TRUE(host.Call<bool>(doc, "WriteTextAnsi", 50.0, 300.0, Text("Hello")));
  ASSERT_TRUE(host.Call<bool>(doc, "WriteTextAnsi", 50.0, 280.0, Text("World!")));
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));

  Object* stats = host.Call<Object*>(doc, "PageStatistic", std::int32_t(2));
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(Counter(stats, "RectangleCount"), 2);
  // The two LineTo calls count; the MoveTo and the edge that closes the path add nothing.
  EXPECT_EQ(Counter(stats, "LineCount"), 2);
  EXPECT_EQ(Counter(stats, "ClosePathCount"), 3);  // each rectangle is painted too
  EXPECT_EQ(Counter(stats, "TextCount"), 2);
  // "Hello" has 5 characters and "World!" has 6, which makes 11.
  EXPECT_EQ(Counter(stats, "TextLength"), 11);
  EXPECT_GE(Counter(stats, "FontCount"), 1);
  for (const char* none : {"PatternCount", "TemplateCount", "BezierCount", "ImageCount", "LayerCount"})
    EXPECT_EQ(Counter(stats, none), 0) << none;
  host.Unlock(stats);
  EXPECT_FALSE(host.Call<bool>(doc, "HaveOpenPage"));

  Object* empty = host.Call<Object*>(doc, "PageStatistic", std::int32_t(1));
  ASSERT_NE(empty, nullptr);
  for (const char* name : {"PatternCount", "TemplateCount", "BezierCount", "ClipPathCount", "ClosePathCount",
                           "DrawShadingCount", "ImageCount", "LineCount", "RectangleCount", "TextCount", "TextLength",
                           "LayerCount", "FontCount"})
    EXPECT_EQ(Counter(empty, name), 0) << name;
  host.Unlock(empty);

  // Pages are numbered from 1, so 0 names no page.
  EXPECT_EQ(host.Call<Object*>(doc, "PageStatistic", std::int32_t(0)), nullptr);
  EXPECT_FALSE(host.Call<bool>(doc, "HaveOpenPage"));
}

}  // namespace

}  // namespace page_statistic_test

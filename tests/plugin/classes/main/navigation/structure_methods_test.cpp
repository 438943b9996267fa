// A host program that labels pages, tags its content and threads an
// article through TarvoniZVK; the file is checked with qpdf and poppler.
#include <cstdint>
#include <cstdio>
#include <string>

#include "document_fixture.h"
#include "run_tool.h"

namespace structure_methods_test {

namespace {

using simhost::Object;

// Builds a two-page tagged document with an article thread and page labels, then reads the closed
// file back through qpdf and pdfinfo. The structure tree and the thread are created before the
// first page, and tags and articles are added while a page is open. Labels come after the pages;
// they are added, read, deleted and added again, so the file holds the second set.
class StructureMethods : public DocumentTest {
 protected:
  void TearDown() override {
    ReleaseTexts();
    DocumentTest::TearDown();
  }
  // Argument types are deduced and handed on unchanged, so std::uint32_t(2) reaches host.Call as
  // unsigned. Only for methods with a boolean result.
  template <class... A>
  bool Do(const char* method, A... args) {
    return host.Call<bool>(doc, method, args...);
  }
  std::int64_t Int(Object* o, const char* name) {
    const simhost::Value v = host.GetProperty(o, name);
    if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
    // No check expects -999, so a property that holds no integer fails the comparison.
    return -999;
  }
};

TEST_F(StructureMethods, HostProgramLabelsTagsAndThreads) {
  const std::string path = TempPath("structure.pdf");
  std::remove(path.c_str());
  Object* file = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  host.Unlock(file);
  ASSERT_TRUE(Do("CreateStructureTree"));
  EXPECT_TRUE(Do("GetIsTaggingEnabled"));
  EXPECT_EQ(host.Call<std::int32_t>(doc, "CreateArticleThread", Text("Story \xC3\xA4")), 0);
  for (int page = 0; page < 2; ++page) {
    ASSERT_TRUE(Do("Append"));
    ASSERT_TRUE(Do("OpenTag", std::int32_t(25), Text("de-DE"), Text("Absatz \xC3\xA4"), Text("")));
    ASSERT_TRUE(Do("CloseTag"));
    EXPECT_FALSE(Do("CloseTag"));  // nothing open
    // 0 on both pages: the result does not count up across the document.
    EXPECT_EQ(host.Call<std::int32_t>(doc, "AddArticle", 50.0, 100.0, 200.0, 300.0), 0);
    ASSERT_TRUE(Do("EndPage"));
  }
  // The first label added gets index 1 and the count becomes 2, because an entry 0 for the pages
  // before it appears without being asked for. PDF page labels must start at the first page.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "AddPageLabel", std::uint32_t(2), std::int32_t(2), Text("Anhang-\xC3\xA4"),
                                    std::int32_t(3)),
            1);
  EXPECT_EQ(host.Call<std::int32_t>(doc, "GetPageLabelCount"), 2);

  Object* label = nullptr;
  ASSERT_TRUE(host.Call<bool>(doc, "GetPageLabel", std::int32_t(1), &label));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(Int(label, "StartRange"), 2);
  EXPECT_EQ(Int(label, "Format"), 2);
  EXPECT_EQ(Int(label, "FirstPageNum"), 3);
  // A failing read leaves the variable nil.
  EXPECT_FALSE(host.Call<bool>(doc, "GetPageLabel", std::int32_t(5), &label));
  // The variable still held the label from the first read, so nil shows that the failing call
  // cleared it.
  EXPECT_EQ(label, nullptr);
  host.Call<void>(doc, "DeletePageLabels");
  EXPECT_EQ(host.Call<std::int32_t>(doc, "GetPageLabelCount"), 0);
  // Index 1 again, although the count was just 0: entry 0 is made anew.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "AddPageLabelAnsi", std::uint32_t(2), std::int32_t(2),
                                    Text("Anhang-\xC3\xA4"), std::int32_t(3)),
            1);

  ASSERT_TRUE(Do("CloseFile"));
  int status = 0;
  const std::string check = test_tools::RunTool("qpdf --check '" + path + "'", &status);
  EXPECT_EQ(status, 0) << check;
  const std::string labels = test_tools::RunTool("qpdf --json --json-key=pagelabels '" + path + "'");
  // This prefix comes from the 8-bit call, as the earlier label was deleted; ä must still arrive
  // as Unicode.
  EXPECT_NE(labels.find("\"/P\": \"u:Anhang-\xC3\xA4\""), std::string::npos) << labels;
  const std::string tree = test_tools::RunTool("pdfinfo -struct '" + path + "'");
  EXPECT_NE(tree.find("P (block)"), std::string::npos) << tree;
}

} // namespace

}  // namespace structure_methods_test

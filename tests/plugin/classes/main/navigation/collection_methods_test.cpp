// A host program that builds a portable collection's columns through
// TarvoniZVK; the file is checked with qpdf.
#include <cstdint>
#include <cstdio>
#include <string>

#include "document_fixture.h"
#include "run_tool.h"

namespace collection_methods_test {

namespace {

using simhost::Object;

// Drives one document object through a single test: it creates a one-page PDF, defines columns,
// tries items and closes the file. The calls return column handles counted from 0, and the sort
// call names its column by that handle. CloseFile must succeed before qpdf reads the result from
// disk, so the later checks depend on it.
class CollectionMethods : public DocumentTest {
 protected:
  void TearDown() override {
    ReleaseTexts();
    DocumentTest::TearDown();
  }
};

TEST_F(CollectionMethods, HostProgramDefinesColumnsAndSortOrder) {
  const std::string path = TempPath("collection.pdf");
  // A file left by an earlier run could otherwise satisfy the qpdf checks.
  std::remove(path.c_str());
  Object* file = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  host.Unlock(file);
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  EXPECT_EQ(host.Call<std::int32_t>(doc, "CreateCollectionField", std::int32_t(2), std::int32_t(0),
                                    Text("Datei \xC3\xA4"), Text(""), true, false),
            0);
  EXPECT_EQ(host.Call<std::int32_t>(doc, "CreateCollectionFieldAnsi", std::int32_t(6), std::int32_t(1),
                                    Text("Seiten"), Text("pages"), true, true),
            1);
  // A custom column needs its key: the engine's error code comes back.
  EXPECT_LT(host.Call<std::int32_t>(doc, "CreateCollectionField", std::int32_t(7), std::int32_t(2), Text("Owner"),
                                    Text(""), true, false),
            0);
  // Handle 1 is the Seiten column made above; 9 lies past the last column, so that call fails.
  EXPECT_TRUE(host.Call<bool>(doc, "SetColSortField", std::int32_t(1), false));
  EXPECT_FALSE(host.Call<bool>(doc, "SetColSortField", std::int32_t(9), true));
  // No embedded files: items and the initial document have no target.
  EXPECT_FALSE(host.Call<bool>(doc, "SetColDefFile", std::int32_t(0)));
  EXPECT_FALSE(host.Call<bool>(doc, "CreateColItemNumber", std::int32_t(0), Text("pages"), 3.0, Text("")));
  EXPECT_FALSE(host.Call<bool>(doc, "CreateColItemString", std::int32_t(0), Text("k"), Text("v"), Text("")));
  EXPECT_FALSE(host.Call<bool>(doc, "CreateColItemDate", std::int32_t(0), Text("k"), std::int32_t(86400), Text("")));
  // The refused calls before this must not spoil the collection.
  EXPECT_TRUE(host.Call<bool>(doc, "CheckCollection"));
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile"));

  int status = 0;
  const std::string check = test_tools::RunTool("qpdf --check '" + path + "'", &status);
  EXPECT_EQ(status, 0) << check;
  const std::string json = test_tools::RunTool("qpdf --json=2 --json-key=qpdf '" + path + "'");
  // The brace demands a dictionary written in place; an indirect one would print as a reference
  // such as "5 0 R".
  EXPECT_NE(json.find("\"/Sort\": {\n"), std::string::npos) << json;
  EXPECT_NE(json.find("\"/N\": \"u:Datei \xC3\xA4\""), std::string::npos) << json;
  // The key given for Seiten names its dictionary; lower case keeps it apart from the page tree's
  // /Pages.
  EXPECT_NE(json.find("\"/pages\": {"), std::string::npos) << json;
  EXPECT_NE(json.find("\"/View\": \"/T\""), std::string::npos) << json;
}

} // namespace

}  // namespace collection_methods_test

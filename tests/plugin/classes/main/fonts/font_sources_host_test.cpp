// The font-source methods of TarvoniZVK through the simulated host.
#include <sys/stat.h>

#include "document_fixture.h"
#include "test_requirements.h"
#include "font_files.h"

namespace font_sources_host_test {

using simhost::Object;

namespace {

// Points the engine at font and CMap folders of the system and compares the number each call
// returns with the counts the engine reports afterwards. The tests run on the shared DocumentTest
// fixture and release their texts themselves. Folders are given both as a path string and as a
// folder item, and the full declaration in the call selects the overload.
bool Exists(const char* p) {
  struct stat st;
  return stat(p, &st) == 0;
}

} // namespace

TEST_F(DocumentTest, FontFoldersAreScannedCountedAndCleared) {
  const char* dejavu = test_fonts::FontFolder("DejaVu Sans:style=Book");
  ASSERT_INSTALLED(Exists(dejavu), "fonts-dejavu-core");
  const std::int32_t n = host.Call<std::int32_t>(doc, "AddFontSearchPath(path as string, recursive as boolean = true) as integer", Text(dejavu), true);
  EXPECT_GT(n, 10);
  // Only this folder has been added, so the result of the scan and both counts must agree.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "EnumHostFontsCount"), n);
  EXPECT_EQ(host.Call<std::int32_t>(doc, "EnumHostFontsExCount"), n);
  EXPECT_TRUE(host.Call<bool>(doc, "ClearHostFonts"));
  EXPECT_EQ(host.Call<std::int32_t>(doc, "EnumHostFontsCount"), 0);
  Object* folder = host.NewFolderItem(test_fonts::FontFolder("Liberation Sans:style=Regular"));
  // The search is not recursive here, so only fonts lying directly in the folder count towards the
  // more than 5 expected.
  EXPECT_GT(host.Call<std::int32_t>(doc, "AddFontSearchPath(path as folderitem, recursive as boolean = true) as integer", folder, false), 5);
  host.Unlock(folder);
  ReleaseTexts();
}

TEST_F(DocumentTest, CMapFoldersAreCatalogued) {
  const char* cmaps = "/usr/share/poppler/cMap";
  ASSERT_INSTALLED(Exists(cmaps), "poppler-data");
  // Delayed: nothing is scanned until the count is asked for.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "SetCMapDir(path as string, flags as integer) as integer", Text(cmaps), std::int32_t(3)), 0);
  // This call does the delayed scan, so it has to come before the count is compared with anything.
  const std::int32_t count = host.Call<std::int32_t>(doc, "GetCMapCount");
  EXPECT_GT(count, 200);
  Object* folder = host.NewFolderItem(cmaps);
  // With flags 1 instead of 3 the scan happens at once and the call returns the count itself.
  // Naming the same folder again must not add its CMaps a second time.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "SetCMapDir(path as folderitem, flags as integer) as integer", folder, std::int32_t(1)), count);
  host.Unlock(folder);
  ReleaseTexts();
}

// SetCIDFont hands the CMap handle and the name to the engine: without a
// loaded CMap the handle is refused with the engine's error.
TEST_F(DocumentTest, SetCIDFontPassesTheCMapHandleToTheEngine) {
  Object* item = host.NewFolderItem(TempPath("cid.pdf"));
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", item));
  host.Unlock(item);
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  const char* decl =
      "SetCIDFont(CMapHandle as integer, Name as string, Style as integer, Size as double, Embed as boolean) as integer";
  // Neither 0 nor -1 is a usable handle while no CMap is loaded. The refusal shows as a negative
  // result, because 0 would be a valid font handle.
  EXPECT_LT(host.Call<std::int32_t>(doc, decl, std::int32_t(0), Text("Nimbus Sans"), std::int32_t(0), 12.0, true), 0);
  EXPECT_LT(host.Call<std::int32_t>(doc, decl, std::int32_t(-1), Text("Nimbus Sans"), std::int32_t(0), 12.0, true), 0);
  ReleaseTexts();
}

}  // namespace font_sources_host_test

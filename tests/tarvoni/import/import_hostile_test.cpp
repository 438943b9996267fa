// The hostile documents the import fuzz target starts from (outline, field
// parent, action, annotation, folder, layer, name-tree and named-destination
// loops; damaged measures and collections) import whole and as a page range:
// the output passes qpdf's check and the loops are reported in the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "file_named_dests.h"
#include "import_fixture.h"
#include "script_facts.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"

namespace import_hostile_test {

using namespace Tarvoni;

namespace {

class ImportHostile : public import_fixture::ImportDocumentTest {
 protected:
  ImportHostile() : ImportDocumentTest("hostile_") {}

  // The seeds of the import fuzz target, written by the seed script.
  std::vector<std::string> Seeds() {
    const std::string folder = Path("seeds");
    engineobj_test::RunTool("/usr/bin/python3 " + script_facts::Quote(TARVONI_FUZZ_SEEDS) + " " + script_facts::Quote(folder) +
                            " >/dev/null 2>&1");
    std::vector<std::string> files;
    const std::filesystem::path dir = folder + "/fuzz_pdf_import";
    if (std::filesystem::exists(dir))
      for (const auto& entry : std::filesystem::directory_iterator(dir)) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
  }
};

TEST_F(ImportHostile, FuzzSeedsImportWholeAndAsARangeWithLogEntries) {
  const std::vector<std::string> seeds = Seeds();
  ASSERT_EQ(seeds.size(), 4u);
  // A new output starts a new log: the messages of each import are kept.
  std::vector<std::string> logged;
  auto keepLog = [&]() {
    for (const std::string& m : LogMessages()) logged.push_back(m);
  };
  for (const std::string& seed : seeds) {
    SCOPED_TRACE(seed);
    const std::string name = std::filesystem::path(seed).stem().string();
    ImportWhole(seed, name + "_whole.pdf", true);
    keepLog();
    // The second page alone: what leads to the first is dropped.
    ASSERT_EQ(OpenImportFileA(pdf, seed.c_str(), 0, ""), 0);
    const std::string output = Create(name + "_range.pdf");
    ASSERT_EQ(Append(pdf), 1);
    EXPECT_GE(ImportPageEx(pdf, 2, 1.0, 1.0), 0);
    EXPECT_EQ(EndPage(pdf), 1);
    EXPECT_EQ(ImportCatalogObjects(pdf), 1);
    Close(output);
    CloseImportFile(pdf);
    keepLog();
  }
  for (const char* message : {"A form field is its own ancestor (a loop), the link is cut!",
                              "Unknown Collection View value!", "Invalid data type used in Collection Item!",
                              "Unknown Subtype in Collection Field!",
                              "Either EPSG or WKT must be set in a geographic coordinate system!",
                              "A name tree refers to a node twice (a loop), it is skipped!"})
    EXPECT_NE(std::find(logged.begin(), logged.end(), message), logged.end()) << message;
}

// Named destinations that name each other in a loop, or lead to no page,
// answer with page 0; the others with their page.
TEST_F(ImportHostile, NamedDestinationLoopsLeadNowhere) {
  std::string seed;
  for (const std::string& s : Seeds())
    if (s.find("named_dest_loop") != std::string::npos) seed = s;
  ASSERT_FALSE(seed.empty());
  ASSERT_EQ(OpenImportFileA(pdf, seed.c_str(), 0, ""), 0);
  file_named_dests::CNamedDestReader reader;
  ASSERT_TRUE(reader.OpenFile(seed));
  EXPECT_EQ(reader.Count(), 8);
  const struct {
    const char* name;
    std::int32_t page;
  } cases[] = {{"first", 0}, {"second", 0}, {"dest0", 0}, {"Next", 0}, {"third", 2},
               {"x", 1},     {"y", 0},      {"z", 0}};
  for (const auto& c : cases) {
    const file_named_dests::TFound found = reader.FindAnsi(c.name);
    EXPECT_TRUE(found.Found) << c.name;
    EXPECT_EQ(found.Dest.Page, c.page) << c.name;
  }
  CloseImportFile(pdf);
}

} // namespace

}  // namespace import_hostile_test

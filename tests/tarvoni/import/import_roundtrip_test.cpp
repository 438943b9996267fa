// Every qpdf-clean corpus file imported whole, with all its interactive
// objects and the catalog's entries, into a new document: every page draws
// as the source's does, annotations and form fields included, and qpdf
// reads the same navigation (outline, name trees, page labels, threads).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "import_fixture.h"
#include "rendered_page.h"
#include "script_facts.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "test_requirements.h"

namespace import_roundtrip_test {

using namespace Tarvoni;

namespace {

std::string Corpus(const std::string& rel) { return std::string(TARVONI_CORPUS_DIR) + "/" + rel; }

// Sources whose fields the output draws otherwise than poppler draws the
// source, each for its reason.
bool DrawsByItsValues(const std::string& source) {
  static const char* const kFiles[] = {
      // Widgets show other states than their field values say: the imported
      // fields draw as their values say, as PDF readers are to.
      "pdfium-listbox_form.pdf",          // a list box's /V and /I name different options
      "qpdf-annotations-rotated-90.pdf",  // every radio button is on while /V names one
      // The form asks viewers to build appearances; poppler drawing the
      // source leaves out the two characters of "salad \u03c0\u02ac" that
      // Helvetica lacks, the output draws them in the fallback font.
      "qpdf-field-types.pdf",
  };
  for (const char* file : kFiles)
    if (std::filesystem::path(source).filename() == file) return true;
  return false;
}

class ImportRoundTrip : public import_fixture::ImportDocumentTest {
 protected:
  ImportRoundTrip() : ImportDocumentTest("roundtrip_") {}
};

TEST_F(ImportRoundTrip, CorpusFilesDrawTheSameAndKeepTheirNavigation) {
  NEED_CORPUS(std::filesystem::exists(Corpus("README.md")));
  std::vector<std::string> sources;
  for (const char* folder : {"pdf/valid", "pdf/annotations", "pdf/forms", "pdf/signed"})
    for (const auto& entry : std::filesystem::directory_iterator(Corpus(folder)))
      if (entry.path().extension() == ".pdf") sources.push_back(entry.path().string());
  std::sort(sources.begin(), sources.end());
  std::vector<std::string> outputs;
  std::map<std::string, std::string> sourceOf;
  for (const std::string& source : sources) {
    std::string report;
    if (!engineobj_test::QpdfCheck(source, &report)) continue;
    // Files that need a password are opened by the security tests.
    if (OpenImportFileA(pdf, source.c_str(), 0, "") < 0) continue;
    SCOPED_TRACE(source);
    const std::int32_t pages = GetInPageCount(pdf);
    const std::string output = Create("corpus_" + std::to_string(outputs.size()) + ".pdf");
    EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), pages);
    EXPECT_EQ(ImportCatalogObjects(pdf), 1);
    Close(output);
    CloseImportFile(pdf);
    outputs.push_back(output);
    sourceOf[output] = source;
    if (DrawsByItsValues(source)) continue;
    // Every page at 36 dpi: at most one pixel in 10,000 may differ by more
    // than one level in a channel.
    const std::vector<rendered_page::Raster> before = rendered_page::RenderPages(source, pages, 36);
    const std::vector<rendered_page::Raster> after = rendered_page::RenderPages(output, pages, 36);
    for (std::int32_t p = 1; p <= pages; ++p) {
      const rendered_page::Raster& b = before[static_cast<std::size_t>(p - 1)];
      ASSERT_GT(b.width, 0) << "page " << p;
      const long different = rendered_page::DifferentPixels(b, after[static_cast<std::size_t>(p - 1)]);
      EXPECT_GE(different, 0) << "page " << p << " has another size";
      EXPECT_LE(different, static_cast<long>(b.data.size() / 3 / 10000)) << "page " << p;
    }
  }
  EXPECT_GE(outputs.size(), 100u);
  std::vector<std::string> all = outputs;
  for (const auto& [output, source] : sourceOf) all.push_back(source);
  const auto facts =
      script_facts::FactsByFile(TARVONI_QPDF_NAVIGATION, script_facts::ListFileOfTest("roundtrip_"), all);
  for (const std::string& output : outputs) {
    SCOPED_TRACE(sourceOf[output]);
    const auto expected = facts.find(sourceOf[output]);
    if (expected == facts.end()) continue;
    ASSERT_EQ(facts.count(output), 1u);
    EXPECT_EQ(facts.at(output), expected->second);
  }
}

} // namespace

}  // namespace import_roundtrip_test

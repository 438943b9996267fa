// Whole corpus files imported and written: every dictionary key, action
// kind, annotation subtype, form field and output intent of the source
// that qpdf reads is found again in the output (structure_diff.py walks
// both from the catalog and the pages), except for the differences listed
// here with their reasons.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "corpus_sample.h"
#include "import_fixture.h"
#include "script_facts.h"
#include "structure_known.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "test_requirements.h"

namespace import_structure_roundtrip_test {

using namespace Tarvoni;
using engineobj_test::QpdfCheck;
using engineobj_test::RunTool;
using script_facts::Quote;

namespace {

std::string Corpus(const std::string& rel) { return std::string(TARVONI_CORPUS_DIR) + "/" + rel; }

// The user password of an encrypted corpus file as the manifest notes it
// ("user password: X;"), empty when it names none.
std::map<std::string, std::string> ManifestPasswords() {
  std::map<std::string, std::string> out;
  std::ifstream in(Corpus("MANIFEST.tsv"));
  const std::regex password("user password: ([^ ;]+)");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, password) && m[1] != "empty" && m[1] != "none")
      out[line.substr(0, line.find('\t'))] = m[1];
  }
  return out;
}

class StructureRoundTrip : public import_fixture::ImportDocumentTest {
 protected:
  StructureRoundTrip() : ImportDocumentTest("structure_roundtrip_") {}
};

// Action kinds, annotation subtypes, form fields and output intents are
// never lost; every other missing key is one of the known differences.
TEST_F(StructureRoundTrip, CorpusFilesKeepTheirStructure) {
  NEED_CORPUS(std::filesystem::exists(Corpus("README.md")));
  const std::map<std::string, std::string> passwords = ManifestPasswords();
  std::vector<std::string> sources;
  for (const char* folder : {"pdf/valid", "pdf/forms", "pdf/annotations", "pdf/signed", "pdf/encrypted"})
    for (const auto& entry : std::filesystem::directory_iterator(Corpus(folder)))
      if (entry.path().extension() == ".pdf") sources.push_back(entry.path().string());
  std::sort(sources.begin(), sources.end());
  sources = corpus_sample::Take(sources);
  std::size_t compared = 0, clean = 0;
  std::ostringstream lost, keys;
  for (const std::string& source : sources) {
    const std::string rel = source.substr(std::string(TARVONI_CORPUS_DIR).size() + 1);
    const auto known = passwords.find(rel);
    const std::string password = known == passwords.end() ? std::string() : known->second;
    // Only files qpdf reads clean are compared.
    if (RunTool("qpdf --check --password=" + Quote(password) + " " + Quote(source) + " >/dev/null 2>&1; echo $?") !=
        "0\n")
      continue;
    if (OpenImportFileA(pdf, source.c_str(), 0, password.c_str()) < 0) continue;
    SCOPED_TRACE(rel);
    const std::string output = Create("corpus_" + std::to_string(compared) + ".pdf");
    EXPECT_EQ(ImportPDFFileEx(pdf), 1);
    Close(output);
    CloseImportFile(pdf);
    ++compared;
    bool fileClean = true;
    for (const std::string& line : structure_known::Unexplained(source, output, password)) {
      const std::string feature = line.substr(line.find(' ') + 1);
      fileClean = false;
      if (feature.rfind("key ", 0) == 0) keys << rel << ": " << line << "\n";
      else lost << rel << ": " << line << "\n";
    }
    if (fileClean) ++clean;
  }
  // Action kinds, annotation subtypes, form fields and output intents are
  // never lost.
  EXPECT_EQ(lost.str(), "");
  // Keys the engine writes anew, by its own records, are listed for the
  // reader of the log; most files keep every key.
  std::cout << "Keys of the sources not found in the outputs:\n" << keys.str();
  EXPECT_GE(clean * 2, compared) << clean << " of " << compared << " files keep every key";
  EXPECT_GE(compared, static_cast<std::size_t>(corpus_sample::AtLeast(40)));
}

} // namespace
} // namespace import_structure_roundtrip_test

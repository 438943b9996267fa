// Named destinations of the import file, read without importing: the
// catalog's /Dests and the destination name tree, counted, and by name (as
// the importer resolves them) with the page of the import file each leads to;
// the host's queries (a single one, the count) are not offered. Checked on a purpose-built file, on an
// engine document with a tree of thousands of names, and on every corpus
// file against what qpdf reads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "corpus_sample.h"
#include "file_named_dests.h"
#include "import_fixture.h"
#include "script_facts.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/reader/reader_test_support.h"
#include "test_requirements.h"
#include "test_build.h"

namespace import_named_dests_test {

using namespace Tarvoni;
using ReaderTest::MakePdf;
using ReaderTest::TObject;

namespace {

constexpr std::int32_t kNotImplemented = static_cast<std::int32_t>(0xFBFFFBACu);

std::string TmpPath(const std::string& name) { return std::string(test_build::OutputRoot()) + "/in_named_" + name; }

// Five pages; destinations in /Dests and in a name tree of two leaves,
// some leading nowhere or naming each other in a loop.
std::string NamedDestDocument() {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /Dests 20 0 R /Names << /Dests 21 0 R >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R] /Count 5 /MediaBox [0 0 300 400] >>"},
      {3, "<< /Type /Page /Parent 2 0 R >>"},
      {4, "<< /Type /Page /Parent 2 0 R >>"},
      {5, "<< /Type /Page /Parent 2 0 R >>"},
      {6, "<< /Type /Page /Parent 2 0 R >>"},
      {7, "<< /Type /Page /Parent 2 0 R >>"},
      {8, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
      {20, "<< /first [3 0 R /Fit] /second << /D [4 0 R /XYZ 10 20 1.5] >> /dup [5 0 R /Fit] >>"},
      {21, "<< /Kids [22 0 R 23 0 R] >>"},
      {22, "<< /Limits [(action) (loopB)] /Names [(action) << /S /GoTo /D [6 0 R /FitB] >> (alias) (second) "
           "(byNumber) [2 /FitV 7] (dup) [3 0 R /FitH 100] (loopA) (loopB) (loopB) (loopA)] >>"},
      {23, "<< /Limits [(nowhere) <FEFF00E9007400E9>] /Names [(nowhere) [8 0 R /Fit] "
           "(third) [7 0 R /FitR 1 2 3 4] <FEFF00E9007400E9> [4 0 R /FitBH 50]] >>"},
  };
  return MakePdf(objects, "/Root 1 0 R");
}

class ImportNamedDests : public import_fixture::ImportDocumentTest {
 protected:
  ImportNamedDests() : ImportDocumentTest("in_named_") {}
  // The engine's import file and a reader of the same bytes.
  std::int32_t OpenBytes(const std::string& bytes) {
    m_Bytes = bytes;
    if (!reader.OpenBytes(bytes)) return -1;
    return OpenImportBuffer(pdf, m_Bytes.data(), static_cast<std::uint32_t>(m_Bytes.size()), 0, nullptr);
  }

  file_named_dests::CNamedDestReader reader;

 private:
  std::string m_Bytes;
};

// The single-name query answers "not implemented" with or without an import
// file, whatever it is given, and leaves the record alone; the count is 0,
// also for a file that holds names.
TEST_F(ImportNamedDests, SingleNameQueryAndCountAreNotOffered) {
  TPDFNamedDest record{};
  record.StructSize = sizeof(record);
  EXPECT_EQ(pdf->GetInNamedDest("first", &record), kNotImplemented);
  EXPECT_EQ(pdf->GetInNamedDestCount(), 0);
  ASSERT_EQ(OpenBytes(NamedDestDocument()), 0);
  ASSERT_EQ(reader.Count(), 11);
  EXPECT_EQ(pdf->GetInNamedDestCount(), 0);
  EXPECT_EQ(GetInNamedDestCount(pdf), 0);
  EXPECT_EQ(pdf->GetInNamedDest("first", nullptr), kNotImplemented);
  EXPECT_EQ(pdf->GetInNamedDest(nullptr, &record), kNotImplemented);
  EXPECT_EQ(pdf->GetInNamedDest("first", &record), kNotImplemented);
  EXPECT_EQ(record.DestPage, 0);
  EXPECT_EQ(record.NameLen, 0);
  EXPECT_EQ(GetInNamedDest(pdf, "first", &record), 0);  // success flag: failed
}

TEST_F(ImportNamedDests, ReadsTableAndTreeWithPagesOfTheImportFile) {
  ASSERT_EQ(OpenBytes(NamedDestDocument()), 0);
  // A name both hold counts once.
  EXPECT_EQ(reader.Count(), 11);
  struct Case {
    const char* name;
    std::int32_t page, type;
    double pos[4];
  } cases[] = {
      {"first", 1, 1, {0, 0, 0, 0}},         {"second", 2, 0, {10, 20, 1.5, 0}},
      {"dup", 3, 1, {0, 0, 0, 0}},           {"action", 4, 5, {0, 0, 0, 0}},
      {"alias", 2, 0, {10, 20, 1.5, 0}},     {"byNumber", 3, 3, {7, 0, 0, 0}},
      {"third", 5, 4, {1, 2, 3, 4}},         {"loopA", 0, 0, {0, 0, 0, 0}},
      {"nowhere", 0, 0, {0, 0, 0, 0}},       {"\xE9t\xE9", 2, 6, {50, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const file_named_dests::TFound found = reader.FindAnsi(c.name);
    ASSERT_TRUE(found.Found);
    EXPECT_EQ(found.Dest.Page, c.page);
    EXPECT_EQ(found.Dest.Type, c.type);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(found.Dest.Pos[i], c.pos[i]) << i;
  }
  EXPECT_FALSE(reader.FindAnsi("absent").Found);
  // The name as the file holds it, in one of its two forms.
  EXPECT_EQ(reader.FindAnsi("third").Key, u"third");
  const file_named_dests::TFound wide = reader.Find(u"\u00e9t\u00e9");
  ASSERT_TRUE(wide.Found);
  EXPECT_EQ(wide.Key, u"\u00e9t\u00e9");
  EXPECT_EQ(wide.Dest.Page, 2);
  // Asking leaves the file as it was: the whole file still imports.
  const std::string output = Create("after_queries.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 5);
  Close(output);
}

TEST_F(ImportNamedDests, EngineDocumentWithThousandsOfNamesReadsBack) {
  const std::string source = TmpPath("many.pdf");
  IPDF* maker = NewPDF();
  ASSERT_EQ(CreateNewPDFA(maker, source.c_str()), 1);
  for (int p = 1; p <= 3; ++p) {
    ASSERT_EQ(Append(maker), 1);
    ASSERT_EQ(EndPage(maker), 1);
  }
  // Past 4096 names the writer adds a level of intermediate nodes.
  constexpr int kNames = 5000;
  for (int i = 0; i < kNames; ++i) {
    const std::string name = "dest" + std::to_string(i);
    ASSERT_GE(CreateNamedDestA(maker, name.c_str(), 1 + i % 3, i % 2 ? 2 : 0, i, 2.0 * i, 0, 0), 0);
  }
  ASSERT_EQ(CloseFile(maker), 1);
  DeletePDF(maker);
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  ASSERT_TRUE(reader.OpenFile(source));
  EXPECT_EQ(reader.Count(), kNames);
  for (int i : {0, 1, 63, 64, 2047, 4095, 4096, 4999}) {
    SCOPED_TRACE(i);
    const file_named_dests::TFound found = reader.FindAnsi("dest" + std::to_string(i));
    ASSERT_TRUE(found.Found);
    EXPECT_EQ(found.Dest.Page, 1 + i % 3);
    EXPECT_EQ(found.Dest.Type, i % 2 ? 2 : 0);
    // The first parameter: the left of a zoom view, the top of a horizontal fit.
    EXPECT_DOUBLE_EQ(found.Dest.Pos[0], i);
  }
}

// ------------------------------------------------------------------ corpus

std::string Corpus(const std::string& rel) { return std::string(TARVONI_CORPUS_DIR) + "/" + rel; }

TEST_F(ImportNamedDests, CorpusFilesAgreeWithQpdf) {
  NEED_CORPUS(std::filesystem::exists(Corpus("README.md")));
  std::vector<std::string> sources;
  for (const char* folder : {"pdf/valid", "pdf/forms", "pdf/annotations"})
    for (const auto& entry : std::filesystem::directory_iterator(Corpus(folder)))
      if (entry.path().extension() == ".pdf") sources.push_back(entry.path().string());
  sources = corpus_sample::Take(sources);
  sources.push_back(Source("made.pdf", NamedDestDocument()));
  const auto facts = script_facts::FactsByFile(TARVONI_QPDF_NAMED_DESTS,
                                               script_facts::ListFileOfTest("in_named_"), sources);
  int files = 0, names = 0;
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    // qpdf-clean files only: a damaged source has no agreed reading.
    const auto found = facts.find(source);
    if (found == facts.end()) continue;
    if (OpenImportFileA(pdf, source.c_str(), 0, "") < 0) continue;
    ASSERT_TRUE(reader.OpenFile(source));
    ++files;
    std::istringstream lines(found->second);
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream in(line);
      std::string word, name;
      in >> word;
      if (word == "count") {
        std::int32_t count = -1;
        in >> count;
        EXPECT_EQ(reader.Count(), count);
        continue;
      }
      std::int32_t page = 0, type = 0;
      double pos[4];
      in >> page >> type >> pos[0] >> pos[1] >> pos[2] >> pos[3];
      std::getline(in >> std::ws, name);
      const file_named_dests::TFound record = reader.FindUtf8(name);
      ASSERT_TRUE(record.Found) << name;
      EXPECT_EQ(record.Dest.Page, page) << name;
      if (page == 0) continue;
      ++names;
      EXPECT_EQ(record.Dest.Type, type) << name;
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(record.Dest.Pos[i], pos[i], 1e-3 * (1 + std::abs(pos[i]))) << name;
    }
    CloseImportFile(pdf);
  }
  EXPECT_GE(files, corpus_sample::AtLeast(80));
  EXPECT_GE(names, corpus_sample::AtLeast(12));
}

} // namespace
} // namespace import_named_dests_test

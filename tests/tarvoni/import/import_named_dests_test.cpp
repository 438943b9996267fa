// Named destinations of the import file, read without importing: the
// catalog's /Dests and the destination name tree, by name, with the page of
// the import file each leads to. Checked on a purpose-built file, on an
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

constexpr std::int32_t kNoImportFile = static_cast<std::int32_t>(0xBFFFFF45u);
constexpr std::int32_t kNullPointer = static_cast<std::int32_t>(0xF7FFFF18u);
constexpr std::int32_t kNullString = static_cast<std::int32_t>(0xF7FFFF6Au);
constexpr std::int32_t kInvalidValue = static_cast<std::int32_t>(0xF7FFFF8Du);
constexpr std::int32_t kStructSize = static_cast<std::int32_t>(0xFBFFFE68u);
constexpr std::uint32_t kAnsiStringIsUTF8 = 0x20;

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

// The record's name as UTF-16, whichever form it is set in.
std::u16string NameOf(const TPDFNamedDest& record) {
  const std::size_t n = static_cast<std::size_t>(record.NameLen);
  if (record.NameW) return std::u16string(record.NameW, record.NameW + n);
  std::u16string out;
  for (std::size_t i = 0; record.NameA && i < n; ++i) out += static_cast<char16_t>(static_cast<unsigned char>(record.NameA[i]));
  return out;
}

class ImportNamedDests : public import_fixture::ImportDocumentTest {
 protected:
  ImportNamedDests() : ImportDocumentTest("in_named_") {}
  std::int32_t OpenBytes(const std::string& bytes) {
    m_Bytes = bytes;
    return OpenImportBuffer(pdf, m_Bytes.data(), static_cast<std::uint32_t>(m_Bytes.size()), 0, nullptr);
  }
  // The destination under the name: its code, with the record filled.
  std::int32_t Find(const char* name, TPDFNamedDest& record) {
    record = TPDFNamedDest{};
    record.StructSize = sizeof(record);
    return pdf->GetInNamedDest(name, &record);
  }

 private:
  std::string m_Bytes;
};

TEST_F(ImportNamedDests, ReportsMissingFileRecordAndNameClearly) {
  TPDFNamedDest record{};
  record.StructSize = sizeof(record);
  EXPECT_EQ(pdf->GetInNamedDest("first", &record), kNoImportFile);
  EXPECT_EQ(pdf->GetInNamedDestCount(), kNoImportFile);
  EXPECT_EQ(GetInNamedDest(pdf, "first", &record), 0);  // success flag: failed
  ASSERT_EQ(OpenBytes(NamedDestDocument()), 0);
  EXPECT_EQ(pdf->GetInNamedDest("first", nullptr), kNullPointer);
  EXPECT_EQ(pdf->GetInNamedDest(nullptr, &record), kNullString);
  EXPECT_EQ(pdf->GetInNamedDest("", &record), kNullString);
  EXPECT_EQ(pdf->GetInNamedDest("absent", &record), kInvalidValue);
  record.StructSize = 12;
  EXPECT_EQ(pdf->GetInNamedDest("first", &record), kStructSize);
  EXPECT_EQ(GetInNamedDest(pdf, "first", &record), 0);
}

TEST_F(ImportNamedDests, ReadsTableAndTreeWithPagesOfTheImportFile) {
  ASSERT_EQ(OpenBytes(NamedDestDocument()), 0);
  // A name both hold counts once.
  EXPECT_EQ(GetInNamedDestCount(pdf), 11);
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
    TPDFNamedDest record;
    ASSERT_EQ(Find(c.name, record), 0);
    EXPECT_EQ(record.DestPage, c.page);
    EXPECT_EQ(record.DestType, c.type);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(record.DestPos[i], c.pos[i]) << i;
    EXPECT_EQ(record.DestFileA, nullptr);
    EXPECT_EQ(record.DestFileW, nullptr);
  }
  // The name as the file holds it, in one of its two forms.
  TPDFNamedDest record;
  ASSERT_EQ(Find("third", record), 0);
  EXPECT_EQ(NameOf(record), u"third");
  SetGStateFlags(pdf, kAnsiStringIsUTF8, false);
  ASSERT_EQ(Find("\xC3\xA9t\xC3\xA9", record), 0);
  EXPECT_EQ(NameOf(record), u"\u00e9t\u00e9");
  EXPECT_EQ(record.DestPage, 2);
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
  EXPECT_EQ(GetInNamedDestCount(pdf), kNames);
  for (int i : {0, 1, 63, 64, 2047, 4095, 4096, 4999}) {
    SCOPED_TRACE(i);
    const std::string name = "dest" + std::to_string(i);
    TPDFNamedDest record;
    ASSERT_EQ(Find(name.c_str(), record), 0);
    EXPECT_EQ(record.DestPage, 1 + i % 3);
    EXPECT_EQ(record.DestType, i % 2 ? 2 : 0);
    // The first parameter: the left of a zoom view, the top of a horizontal fit.
    EXPECT_DOUBLE_EQ(record.DestPos[0], i);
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
  SetGStateFlags(pdf, kAnsiStringIsUTF8, false);
  int files = 0, names = 0;
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    // qpdf-clean files only: a damaged source has no agreed reading.
    const auto found = facts.find(source);
    if (found == facts.end()) continue;
    if (OpenImportFileA(pdf, source.c_str(), 0, "") < 0) continue;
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
        EXPECT_EQ(GetInNamedDestCount(pdf), count);
        continue;
      }
      std::int32_t page = 0, type = 0;
      double pos[4];
      in >> page >> type >> pos[0] >> pos[1] >> pos[2] >> pos[3];
      std::getline(in >> std::ws, name);
      TPDFNamedDest record;
      ASSERT_EQ(Find(name.c_str(), record), 0) << name;
      EXPECT_EQ(record.DestPage, page) << name;
      if (page == 0) continue;
      ++names;
      EXPECT_EQ(record.DestType, type) << name;
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(record.DestPos[i], pos[i], 1e-3 * (1 + std::abs(pos[i]))) << name;
    }
    CloseImportFile(pdf);
  }
  EXPECT_GE(files, corpus_sample::AtLeast(80));
  EXPECT_GE(names, corpus_sample::AtLeast(12));
}

} // namespace
} // namespace import_named_dests_test

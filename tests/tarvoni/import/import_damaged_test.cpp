// Damaged import files: the page-tree walk recovers the pages other readers
// find (loops, over-deep trees, broken kids, pages the tree no longer
// reaches) and reports each page left out or taken in through the error log
// with its object; opening such a file never ends the caller's document;
// over the damaged corpus the page count compares with qpdf's and mutool's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "corpus_sample.h"
#include "foundation/drv_errlog.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_callbacks.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/reader/reader_test_support.h"
#include "test_requirements.h"

namespace import_damaged_test {

using namespace Tarvoni;

namespace {

std::string Corpus(const std::string& rel) { return std::string(TARVONI_CORPUS_DIR) + "/" + rel; }

struct TLogEntry {
  std::string Message;
  std::int32_t ObjNum = -1, Offset = -1;
};

// What opening and importing a file gave: the pages found at the open, the
// pages of the document the whole file was imported into, the log.
struct TImportResult {
  std::int32_t Open = 0;  // handle or error code of OpenImportFile
  std::int32_t Found = 0;
  std::int32_t Imported = 0;
  std::vector<TLogEntry> Log;
  std::vector<std::string> Errors;  // messages the error callback heard
  bool Logged(const std::string& part) const {
    return std::any_of(Log.begin(), Log.end(), [&](const TLogEntry& e) { return e.Message.find(part) != std::string::npos; });
  }
};

std::int32_t CollectError(const void* data, std::int32_t, const char* message, std::int32_t) {
  static_cast<std::vector<std::string>*>(const_cast<void*>(data))->push_back(message ? message : "");
  return 0;
}

TImportResult OpenAndImport(const std::string& file, std::int32_t errorMode = emIgnoreAll) {
  TImportResult result;
  IPDF* pdf = NewPDF();
  SetErrorMode(pdf, errorMode);
  SetOnErrorProc(pdf, &result.Errors, CollectError);
  EXPECT_EQ(CreateNewPDFA(pdf, nullptr), 1);
  result.Open = OpenImportFileA(pdf, file.c_str(), 0, nullptr);
  if (result.Open >= 0) {
    result.Found = GetInPageCount(pdf);
    if (result.Found > 0) ImportPDFFile(pdf, 1, 1.0, 1.0);
    result.Imported = GetPageCount(pdf);
  }
  const DOCDRV::CErrLog& log = static_cast<CPDF*>(pdf)->ErrLog();
  for (std::int32_t i = 0; i < log.Count(); ++i)
    result.Log.push_back({log.Entry(i)->Message ? log.Entry(i)->Message : "", log.Entry(i)->ObjNum, log.Entry(i)->Offset});
  DeletePDF(pdf);
  return result;
}

std::string LogText(const TImportResult& r) {
  std::string text;
  for (const TLogEntry& e : r.Log) text += e.Message + " (" + std::to_string(e.ObjNum) + " @" + std::to_string(e.Offset) + ")\n";
  return text;
}

// The number at the start of the last line of qpdf's --show-npages that
// holds one, -1 without.
int QpdfPages(const std::string& file) {
  std::istringstream out(engineobj_test::RunTool("qpdf --show-npages '" + file + "'"));
  int pages = -1;
  for (std::string line; std::getline(out, line);)
    if (!line.empty() && std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; }))
      pages = std::atoi(line.c_str());
  return pages;
}

int MutoolPages(const std::string& file) {
  const std::string out = engineobj_test::RunTool("mutool info '" + file + "'");
  const std::size_t at = out.find("\nPages: ");
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 8);
}

}  // namespace

// ------------------------------------------------------------- page trees

struct TTreeCase {
  const char* File;
  int Pages;            // what qpdf and mutool find
  const char* Message;  // the log entry that tells of the damage
  int ObjNum;           // the object it names
};

void PrintTo(const TTreeCase& c, std::ostream* out) { *out << c.File; }

class DamagedPageTree : public ::testing::TestWithParam<TTreeCase> {};

TEST_P(DamagedPageTree, RecoversThePagesOfThePeersAndLogsTheDamage) {
  const TTreeCase& c = GetParam();
  const std::string file = Corpus(c.File);
  NEED_CORPUS(engineobj_test::FileExists(file));
  const TImportResult r = OpenAndImport(file);
  ASSERT_GE(r.Open, 0);
  EXPECT_EQ(r.Found, c.Pages) << LogText(r);
  EXPECT_EQ(r.Imported, c.Pages);
  const auto entry = std::find_if(r.Log.begin(), r.Log.end(), [&](const TLogEntry& e) { return e.Message == c.Message; });
  ASSERT_NE(entry, r.Log.end()) << LogText(r);
  EXPECT_EQ(entry->ObjNum, c.ObjNum);
  EXPECT_GT(entry->Offset, 0);
  // A caller that treats warnings as errors gets the same pages: the
  // damage is in the log, the open reports nothing that ends the document.
  const TImportResult strict = OpenAndImport(file, emWarning);
  ASSERT_GE(strict.Open, 0);
  EXPECT_EQ(strict.Imported, c.Pages);
  EXPECT_TRUE(strict.Errors.empty()) << strict.Errors.front();
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, DamagedPageTree,
    ::testing::Values(
        // A chain of 108 nodes whose last lists itself; the one page is
        // outside the tree.
        TTreeCase{"pdf/damaged/qpdf-deep-pages.pdf", 1, "A page the page tree does not reach is taken in!", 2},
        // The root lists its page and itself.
        TTreeCase{"pdf/damaged/qpdf-pages-loop.pdf", 1,
                  "The page tree leads to a node twice (a loop), it is left out!", 2},
        // The second kid is a ring of /Pages nodes without a page: the
        // count of 2 is one page too many (mutool cannot load page 2).
        TTreeCase{"pdf/damaged/pdfjs-Pages-tree-refs.pdf", 1,
                  "The page tree leads to a node twice (a loop), it is left out!", 3}));

struct TFlip {
  const char* Object;  // the header of the object flipped in
  const char* What;    // what is flipped, found after the header
  std::size_t Index;   // the byte of it
  char Was;
  int Mask;
};

TEST(DamagedPageTreeFlipped, ALinearizedFileWithTwoFlippedBytesKeepsEveryPage) {
  const std::string clean = engineobj_test::ReadFile(Corpus("pdf/valid/qpdf-lin3.pdf"));
  NEED_CORPUS(!clean.empty());
  const std::vector<std::pair<const char*, std::vector<TFlip>>> cases = {
      // The line end before the "endobj" of page 46 becomes a letter, and
      // the "/Parent" key of page 70 loses its first letter to a control
      // byte.
      {"key", {{"\r46 0 obj", "\rendobj", 0, '\r', 0x40}, {"\r70 0 obj", "/Parent", 1, 'P', 0x40}}},
      // A reference number of page 58 takes a "=" and its page dictionary
      // ends there; the header of page 40 loses its object number.
      {"value", {{"\r58 0 obj", "/ProcSet 109", 11, '9', 0x04}, {"\r40 0 obj", "40 0 obj", 0, '4', 0x10}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    std::string pdf = clean;
    for (const TFlip& f : c.second) {
      const std::size_t object = pdf.find(f.Object);
      ASSERT_NE(object, std::string::npos);
      const std::size_t at = pdf.find(f.What, object) + f.Index;
      ASSERT_EQ(pdf[at], f.Was);
      pdf[at] = static_cast<char>(pdf[at] ^ f.Mask);
    }
    const std::string file = engineobj_test::TmpPath(std::string("flipped-lin3-") + c.first + ".pdf");
    engineobj_test::WriteFile(file, pdf);
    ASSERT_EQ(QpdfPages(file), 30);
    ASSERT_EQ(MutoolPages(file), 30);
    const TImportResult r = OpenAndImport(file);
    ASSERT_GE(r.Open, 0);
    EXPECT_EQ(r.Found, 30) << LogText(r);
    EXPECT_EQ(r.Imported, 30);
    // Each damaged object is in the log with its number and offset.
    for (const TFlip& f : c.second) {
      const std::int32_t num = std::atoi(f.Object + 1);
      if (num == 46) continue;  // a stray letter before "endobj" needs no repair
      const std::size_t object = pdf.find(f.Object) + 1;
      EXPECT_TRUE(std::any_of(r.Log.begin(), r.Log.end(), [&](const TLogEntry& e) {
        return e.ObjNum == num && e.Offset >= static_cast<std::int32_t>(object);
      })) << num << "\n" << LogText(r);
    }
  }
}

// A caller that treats warnings as errors has a page in its document and
// opens a file whose page tree counts three pages but holds one, from a path
// and from memory: the open succeeds without a report, the document keeps
// its page and takes the file's one, and the shortfall is in the log.
TEST(DamagedPageTreeStrict, OpeningKeepsTheCallersDocumentWhereWarningsAreErrors) {
  const std::string bytes = ReaderTest::MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 3 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
  });
  const std::string source = engineobj_test::TmpPath("strict-short-tree.pdf");
  engineobj_test::WriteFile(source, bytes);
  for (const bool fromMemory : {false, true}) {
    SCOPED_TRACE(fromMemory ? "buffer" : "file");
    const std::string out =
        engineobj_test::TmpPath(std::string("strict-short-tree-") + (fromMemory ? "buffer" : "file") + ".pdf");
    std::vector<std::string> errors;
    CPDF pdf;
    pdf.SetErrorMode(emWarning);
    pdf.SetOnErrorProc(&errors, CollectError);
    ASSERT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
    ASSERT_EQ(pdf.Append(), 0);
    ASSERT_EQ(pdf.EndPage(), 0);
    const std::int32_t open = fromMemory ? pdf.OpenImportBuffer(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0, nullptr)
                                         : pdf.OpenImportFileA(source.c_str(), 0, nullptr);
    EXPECT_EQ(open, 0);
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(pdf.GetPageCount(), 1);
    EXPECT_EQ(pdf.GetInPageCount(), 1);
    EXPECT_EQ(pdf.ImportPDFFile(2, 1.0, 1.0), 2);
    EXPECT_EQ(pdf.GetPageCount(), 2);
    bool logged = false;
    for (std::int32_t i = 0; i < pdf.ErrLog().Count(); ++i)
      logged = logged || std::string(pdf.ErrLog().Entry(i)->Message ? pdf.ErrLog().Entry(i)->Message : "")
                                 .find("fewer pages than it counts") != std::string::npos;
    EXPECT_TRUE(logged);
    ASSERT_EQ(pdf.CloseFile(), 0);
    std::string check;
    EXPECT_TRUE(engineobj_test::QpdfCheck(out, &check)) << check;
  }
}

TEST(DamagedPageTreeClean, AValidFileLogsNoPageTreeDamage) {
  const std::string file = Corpus("pdf/valid/qpdf-lin3.pdf");
  NEED_CORPUS(engineobj_test::FileExists(file));
  const TImportResult r = OpenAndImport(file, emWarning);
  EXPECT_EQ(r.Found, 30);
  EXPECT_TRUE(r.Errors.empty()) << r.Errors.front();
  EXPECT_FALSE(r.Logged("page tree")) << LogText(r);
}

// ------------------------------------------------------------ the corpus

// Files of pdf/damaged whose page count differs from both peers', with the
// engine's count and why. Every other file opens with as many pages as
// qpdf or mutool report, or is refused by the engine as by the peers.
struct TKnownDifference {
  int Pages;
  // Fewer pages: the log entry that says why; more: empty.
  const char* Logged;
};
const std::map<std::string, TKnownDifference> kDifferences = {
    // /Count 2, but the second kid is a ring of /Pages nodes without a
    // page: mutool fails on page 2, poppler draws nothing there.
    {"pdfjs-Pages-tree-refs.pdf", {1, "The page tree holds fewer pages than it counts"}},
    // The peers take the page count from the root's /Count, which is
    // missing or no number here; the tree itself holds the pages.
    {"pdfium-bug_552046.pdf", {1, nullptr}},
    {"pdfium-page_tree_empty_node.pdf", {2, nullptr}},
    {"pdfjs-poppler-91414-0-53.pdf", {1, nullptr}},
    // A wrong /O entry: qpdf and mutool refuse the empty password, poppler
    // opens the file with its one page as the engine does.
    {"pdfjs-encrypted-attachment.pdf", {1, nullptr}},
};

TEST(DamagedCorpus, PageCountsMatchQpdfOrMutoolOrTheLogSaysWhy) {
  const std::string folder = Corpus("pdf/damaged");
  NEED_CORPUS(std::filesystem::exists(folder));
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".pdf") files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 80u);
  int compared = 0;
  for (const std::string& name : corpus_sample::Take(files)) {
    SCOPED_TRACE(name);
    const std::string file = folder + "/" + name;
    const TImportResult r = OpenAndImport(file);
    if (r.Open < 0) continue;  // refused: the open reports an error
    // No file opens with nothing in it in silence.
    if (r.Imported == 0) {
      EXPECT_FALSE(r.Log.empty()) << "no pages and no log entry";
    }
    const int qpdf = QpdfPages(file), mutool = MutoolPages(file);
    ++compared;
    if (r.Imported == qpdf || r.Imported == mutool) continue;
    const auto known = kDifferences.find(name);
    if (known != kDifferences.end()) {
      EXPECT_EQ(r.Imported, known->second.Pages);
      if (known->second.Logged) {
        EXPECT_LT(r.Imported, std::max(qpdf, mutool));
        EXPECT_TRUE(r.Logged(known->second.Logged)) << LogText(r);
      }
      continue;
    }
    ADD_FAILURE() << "engine " << r.Imported << " pages, qpdf " << qpdf << ", mutool " << mutool << "\n" << LogText(r);
  }
  // Files refused at the open are not compared: among them qpdf-bad16 and
  // qpdf-bad17, whose only trailer cannot be parsed.
  EXPECT_GE(compared, corpus_sample::AtLeast(58));
}

}  // namespace import_damaged_test

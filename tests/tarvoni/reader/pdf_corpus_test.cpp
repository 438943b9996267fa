// Opens every PDF of the shared corpus and compares what the reader finds
// with what qpdf and mutool found (corpus_expectations.tsv, written by
// make_corpus_expectations.py).

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tarvoni/reader/pdf_file_parser.h"
#include "test_requirements.h"

namespace pdf_corpus_test {

using namespace Tarvoni;

namespace {

struct TExpectation {
  std::string Path, Qpdf;
  bool Mutool = false;
  std::string Pages;
  std::set<std::uint32_t> Objects;
  std::map<std::uint32_t, std::pair<std::size_t, std::uint32_t>> Streams;  // length, crc32
};

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string item;
  std::istringstream in(s);
  while (std::getline(in, item, sep)) out.push_back(item);
  if (!s.empty() && s.back() == sep) out.emplace_back();
  return out;
}

std::vector<TExpectation> LoadExpectations() {
  std::vector<TExpectation> rows;
  std::ifstream in(TARVONI_READER_EXPECTATIONS);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    auto f = Split(line, '\t');
    f.resize(6);
    TExpectation e;
    e.Path = f[0];
    e.Qpdf = f[1];
    e.Mutool = f[2] == "1";
    e.Pages = f[3];
    for (const auto& n : Split(f[4], ','))
      if (!n.empty()) e.Objects.insert(static_cast<std::uint32_t>(std::stoul(n)));
    for (const auto& s : Split(f[5], ',')) {
      auto p = Split(s, ':');
      if (p.size() == 3)
        e.Streams[static_cast<std::uint32_t>(std::stoul(p[0]))] = {std::stoul(p[1]),
                                                                     static_cast<std::uint32_t>(std::stoul(p[2], nullptr, 16))};
    }
    rows.push_back(std::move(e));
  }
  return rows;
}

// Files whose difference from qpdf follows from the reader's design.
const std::map<std::string, std::int32_t> kRefused = {
    // Fuzzer inputs without a "%PDF-" header: the reader requires one.
    {"pdf/damaged/qpdf-fuzz-15316.pdf", ERR_READ_FILE},  // 55 bytes
    {"pdf/damaged/qpdf-fuzz-23599.pdf", ERR_FILE_HEADER},
    {"pdf/damaged/qpdf-fuzz-27393.pdf", ERR_FILE_HEADER},
    {"pdf/damaged/qpdf-fuzz-37740.pdf", ERR_FILE_HEADER},
    {"pdf/damaged/qpdf-fuzz-68374.pdf", ERR_FILE_HEADER},
    // Page-tree roots that neither count their pages nor are a page.
    {"pdf/damaged/pdfium-bug_552046.pdf", ERR_PAGE_TREE},
    {"pdf/damaged/pdfium-page_tree_empty_node.pdf", ERR_PAGE_TREE},
    // No trailer anywhere: nothing names the catalog.
    {"pdf/damaged/pdfium-parser_rebuildxref_error_notrailer.pdf", ERR_READ_TRAILER},
    // "trailer 3 <<": the damaged trailer is no trailer to the scan, which
    // steps over its dictionary as an object's and meets the end of the data
    // in the search for that object's "endobj".
    {"pdf/damaged/qpdf-bad7.pdf", ERR_READ_FILE},
    // The only trailer's dictionary cannot be parsed (an array left open
    // by "/Something[>>"; a key "/Something" without a value): the scan
    // fails with the parser's code.
    {"pdf/damaged/qpdf-bad16.pdf", ERR_READ_OBJECT},
    {"pdf/damaged/qpdf-bad17.pdf", ERR_READ_OBJECT},
};
// One entry per object number: of two generations of one number in use at
// the same time, the newer definition wins.
const std::set<std::string> kGenerationsDiffer = {"pdf/valid/qpdf-incremental-1.pdf"};

class CorpusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::FILE* f = std::fopen((std::string(TARVONI_CORPUS_DIR) + "/README.md").c_str(), "rb");
    NEED_CORPUS(f != nullptr);
    std::fclose(f);
  }
};

TEST_F(CorpusTest, OpensEveryFileLikeQpdfAndMutool) {
  auto rows = LoadExpectations();
  ASSERT_GT(rows.size(), 100u);
  int compared = 0;
  for (const auto& e : rows) {
    SCOPED_TRACE(e.Path);
    DOCDRV::CErrLog log;
    CPDFFileParser p(&log);
    p.SetMaxDecodedSize(64u << 20);
    std::int32_t r = p.OpenFile((std::string(TARVONI_CORPUS_DIR) + "/" + e.Path).c_str());
    auto refused = kRefused.find(e.Path);
    if (refused != kRefused.end()) {
      EXPECT_EQ(r, refused->second);
      continue;
    }
    if (e.Qpdf == "encrypted") {
      // Without a password only files with an empty user password open;
      // pdf_encrypted_open_test compares them with qpdf.
      if (r < 0) {
        EXPECT_TRUE(IsNoRepairError(r)) << r;
      }
      continue;
    }
    if (e.Qpdf == "clean" || e.Qpdf == "warnings" || e.Mutool) {
      EXPECT_GE(r, 0) << "qpdf or mutool recovers this file";
    }
    // Walk every object and decode every stream, whatever the open gave.
    std::set<std::uint32_t> found;
    std::map<std::uint32_t, std::pair<std::size_t, std::uint32_t>> streams;
    std::vector<std::uint8_t> data;
    for (std::uint32_t i = 1; r >= 0 && i < p.EntryCount(); ++i) {
      const TXRefEntry& x = p.Entries()[i];
      std::uint32_t kind = x.KindDetail & XREF_KIND_MASK;
      if (!((kind == XREF_IN_USE && x.Offset != 0) || kind == XREF_COMPRESSED)) continue;
      found.insert(i);
      CPDFParsedObj* obj = p.GetObject(i);
      if (obj == nullptr || obj->Type() != potStream) continue;
      std::int64_t n = -1;
      try {
        n = p.GetStreamData(TObjIdent{i, 0}, static_cast<CPDFParsedDict*>(obj), data);
      } catch (const DOCDRV::CDrvException& ex) {
        n = ex.Code();
      }
      streams[i] = {n > 0 ? data.size() : 0,
                    n > 0 ? static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size()))) : 0};
    }
    if (e.Qpdf != "clean" || kGenerationsDiffer.count(e.Path) != 0) continue;
    ++compared;
    EXPECT_EQ(std::to_string(p.PageCount()), e.Pages);
    EXPECT_EQ(found, e.Objects);
    for (const auto& s : e.Streams) {
      auto it = streams.find(s.first);
      ASSERT_NE(it, streams.end()) << "stream " << s.first;
      EXPECT_EQ(it->second, s.second) << "stream " << s.first;
    }
  }
  EXPECT_GT(compared, 60);
}

}  // namespace

}  // namespace pdf_corpus_test

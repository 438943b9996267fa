// The content of closed pages is compressed when the page is closed, on
// worker threads of the engine object when it may use several, and past a
// budget moved to a spill file: the file is the same byte for byte whatever
// the number of threads and the budget, reopened pages go on where they
// ended, and no work outlives the document.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "foundation/drv_compr_stream.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_page_compressor.h"
#include "tarvoni/document/pdf_template.h"
#include "writer_test_util.h"

namespace page_compression_test {

using namespace writer_test;

namespace {

constexpr std::int32_t kCodePage1252 = 2;
constexpr std::int32_t fmFillStroke = 5;

// The file ID, the dates and the XMP document ID come from the clock: they
// are masked so that two documents written at different times compare.
std::string WithoutClock(std::string s) {
  static const std::regex kClock(
      "/ID\\[[^\\]]*\\]|D:[0-9]{14}|[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}|uuid:[0-9a-f-]{36}");
  return std::regex_replace(s, kClock, "#");
}

void DrawPage(Tarvoni::CPDF& pdf, int page) {
  pdf.SetFontA("Helvetica", 0, 11, false, kCodePage1252);
  for (int i = 0; i < 200; ++i) {
    pdf.SetFillColor(static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFFu);
    pdf.Rectangle(10 + (i * 37 + page) % 500 + 0.25, 10 + (i * 53) % 780 + 0.125, 5 + i % 20, 4 + i % 9,
                  fmFillStroke);
    if (i % 30 == 0) pdf.WriteTextA(40, 20 + i * 2.5, "Page content that is compressed when the page is closed");
  }
}

constexpr std::uint64_t kKeepInMemory = ~0ull;

// A document with plain pages, a page reopened after others were closed, a
// page deleted, a page of several streams and a template; written to memory.
// budget: the bytes of closed pages' content kept in memory, the rest goes
// to the spill file (spilled tells how many bytes went).
std::string MakeDocument(std::int32_t threads, std::int32_t level = 1, std::uint64_t budget = kKeepInMemory,
                         std::uint64_t* spilled = nullptr) {
  Tarvoni::CPDF pdf;
  std::srand(1);  // resource names are drawn from rand(), seeded by the engine object from the clock
  pdf.SetClosedContentBudget(budget);
  EXPECT_EQ(pdf.SetCompressionThreads(threads), 0);
  EXPECT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  EXPECT_EQ(pdf.SetCompressionLevel(level), 0);
  for (int page = 0; page < 12; ++page) {
    EXPECT_EQ(pdf.Append(), 0);
    DrawPage(pdf, page);
    EXPECT_EQ(pdf.EndPage(), 0);
  }
  EXPECT_EQ(pdf.EditPage(3), 0);
  pdf.Rectangle(100, 100, 50, 50, fmFillStroke);
  EXPECT_EQ(pdf.EndPage(), 0);
  EXPECT_EQ(pdf.DeletePage(7), 11);  // the pages left
  EXPECT_EQ(pdf.EditPage(10), 0);
  DrawPage(pdf, 99);
  EXPECT_EQ(pdf.EndPage(), 0);
  EXPECT_EQ(pdf.CloseFile(), 0);
  if (spilled) *spilled = pdf.SpilledContentBytes();
  std::uint32_t size = 0;
  const std::uint8_t* bytes = pdf.GetBuffer(&size);
  return bytes ? std::string(reinterpret_cast<const char*>(bytes), size) : std::string();
}

std::string ReadFile(const std::string& path) {
  std::string bytes;
  if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
    char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof(chunk), in)) > 0;) bytes.append(chunk, n);
    std::fclose(in);
  }
  return bytes;
}

bool QpdfAccepts(const std::string& name, const std::string& bytes) {
  int status = -1;
  const std::string out = RunTool("qpdf --check '" + SaveFile(name, bytes) + "'", &status);
  return status == 0 && out.find("No syntax or stream encoding errors") != std::string::npos;
}

} // namespace

TEST(PageCompression, FileIsTheSameWhateverTheNumberOfThreads) {
  const std::string single = MakeDocument(1);
  ASSERT_FALSE(single.empty());
  EXPECT_TRUE(QpdfAccepts("page_compression_1.pdf", single));
  for (std::int32_t threads : {2, 3, 8, 0}) {
    const std::string many = MakeDocument(threads);
    EXPECT_EQ(WithoutClock(many), WithoutClock(single)) << threads << " threads";
  }
}

TEST(PageCompression, EveryLevelMatchesTheOneThreadFile) {
  for (std::int32_t level : {0, 1, 2, 3}) {
    const std::string single = MakeDocument(1, level);
    const std::string many = MakeDocument(4, level);
    EXPECT_EQ(WithoutClock(many), WithoutClock(single)) << "level " << level;
    EXPECT_TRUE(QpdfAccepts("page_compression_level.pdf", many)) << "level " << level;
  }
}

// A closed page holds its content compressed; reopening it brings the plain
// content back and new operators follow the old ones.
TEST(PageCompression, ClosedPageIsKeptCompressedAndReopenedPlain) {
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.SetCompressionThreads(4), 0);
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  ASSERT_EQ(pdf.Append(), 0);
  DrawPage(pdf, 0);
  Tarvoni::CPDFPage* page = pdf.OpenPage();
  ASSERT_EQ(page->ContentList().size(), 1u);
  const std::uint32_t plain = page->ContentList()[0]->GetSize();
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.GetPageObject(1), page);  // waits for the page's compression
  DOCDRV::CStreamObj* stream = page->ContentList()[0];
  EXPECT_TRUE(stream->Filters().HasFilter(DOCDRV::dfFlateDecode));
  EXPECT_LT(stream->GetSize() * 2, plain);

  ASSERT_EQ(pdf.EditPage(1), 0);
  ASSERT_GE(page->ContentList().size(), 1u);
  stream = page->ContentList()[0];
  EXPECT_TRUE(stream->Filters().IsEmpty());
  EXPECT_EQ(stream->GetSize(), plain);
  pdf.Rectangle(1, 2, 3, 4, fmFillStroke);
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::uint32_t size = 0;
  const std::uint8_t* bytes = pdf.GetBuffer(&size);
  const std::string file(reinterpret_cast<const char*>(bytes), size);
  ASSERT_TRUE(QpdfAccepts("page_compression_reopened.pdf", file));
  // The page's content, decompressed by qpdf.
  const std::string path = SaveFile("page_compression_reopened.pdf", file);
  const std::string qdf = path + ".qdf";
  RunTool("qpdf --qdf --object-streams=disable '" + path + "' '" + qdf + "'");
  std::FILE* in = std::fopen(qdf.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  std::string expanded;
  char chunk[65536];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof(chunk), in)) > 0;) expanded.append(chunk, n);
  std::fclose(in);
  const std::size_t begin = expanded.find("%% Contents for page 1");
  ASSERT_NE(begin, std::string::npos);
  const std::string content = expanded.substr(begin, expanded.find("%% Page 2", begin) - begin);
  const std::size_t added = content.find("1 2 3 4 re");
  ASSERT_NE(added, std::string::npos);
  EXPECT_LT(content.find(" re"), added);  // the old content comes first
}

// Pages still being compressed when the document goes away: the engine
// object waits for its workers, frees everything and can start again.
TEST(PageCompression, DocumentFreedWhileWorkIsPending) {
  for (int round = 0; round < 3; ++round) {
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.SetCompressionThreads(6), 0);
    ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
    for (int page = 0; page < 20; ++page) {
      ASSERT_EQ(pdf.Append(), 0);
      DrawPage(pdf, page);
      ASSERT_EQ(pdf.EndPage(), 0);
    }
    if (round == 1) continue;  // the destructor with work pending
    ASSERT_EQ(pdf.FreePDF(), 0);
    if (round == 2) {
      ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
      ASSERT_EQ(pdf.Append(), 0);
      DrawPage(pdf, 0);
      ASSERT_EQ(pdf.EndPage(), 0);
      ASSERT_EQ(pdf.CloseFile(), 0);
      std::uint32_t size = 0;
      const std::uint8_t* bytes = pdf.GetBuffer(&size);
      EXPECT_TRUE(QpdfAccepts("page_compression_again.pdf", std::string(reinterpret_cast<const char*>(bytes), size)));
    }
  }
}

// Past the budget the compressed content of closed pages leaves memory for
// the spill file; pages reopened and edited get it back, and the file is
// the one a document kept wholly in memory gives, byte for byte.
TEST(PageCompression, SpilledPagesGiveTheSameFile) {
  for (std::int32_t threads : {1, 4}) {
    const std::string kept = MakeDocument(threads);
    std::uint64_t spilled = 0;
    const std::string out = MakeDocument(threads, 1, 0, &spilled);
    EXPECT_GT(spilled, 0u) << threads << " threads";
    EXPECT_EQ(WithoutClock(out), WithoutClock(kept)) << threads << " threads";
    EXPECT_TRUE(QpdfAccepts("page_compression_spilled.pdf", out));
    // A budget of a few pages: the first pages stay, the later ones go.
    const std::string part = MakeDocument(threads, 1, 20000, &spilled);
    EXPECT_GT(spilled, 0u);
    EXPECT_EQ(WithoutClock(part), WithoutClock(kept)) << threads << " threads";
  }
}

// A file written in two steps: pages flushed early, then more pages, a
// spilled page edited again and the close; the same file as without spilling.
TEST(PageCompression, SpilledPagesFlushedEarlyAndAtTheClose) {
  std::string files[2];
  for (int spill = 0; spill < 2; ++spill) {
    const std::string path =
        std::string(test_build::OutputRoot()) + "/page_compression_flushed_" + std::to_string(spill) + ".pdf";
    Tarvoni::CPDF pdf;
    std::srand(1);
    pdf.SetClosedContentBudget(spill ? 0 : kKeepInMemory);
    ASSERT_EQ(pdf.SetCompressionThreads(2), 0);
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    for (int page = 0; page < 14; ++page) {
      ASSERT_EQ(pdf.Append(), 0);
      DrawPage(pdf, page);
      ASSERT_EQ(pdf.EndPage(), 0);
      if (page == 5) {
        ASSERT_EQ(pdf.FlushPages(0), 0);
      }
    }
    EXPECT_EQ(pdf.SpilledContentBytes() > 0, spill == 1);
    ASSERT_EQ(pdf.EditPage(9), 0);
    pdf.Rectangle(100, 100, 50, 50, fmFillStroke);
    ASSERT_EQ(pdf.EndPage(), 0);
    ASSERT_EQ(pdf.FlushPages(2), 0);  // all but the last
    ASSERT_EQ(pdf.EditPage(14), 0);
    DrawPage(pdf, 99);
    ASSERT_EQ(pdf.EndPage(), 0);
    ASSERT_EQ(pdf.CloseFile(), 0);
    files[spill] = ReadFile(path);
    ASSERT_FALSE(files[spill].empty());
    EXPECT_TRUE(QpdfAccepts("page_compression_flushed_check_" + std::to_string(spill) + ".pdf", files[spill]));
  }
  EXPECT_EQ(WithoutClock(files[1]), WithoutClock(files[0]));
}

// Left to the default, the threads are the cores the caller may run on: a
// caller held to one core compresses on its own thread and starts no worker.
TEST(PageCompression, DefaultThreadsFollowTheCallersCores) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof(before), &before), 0);
  int core = 0;
  while (!CPU_ISSET(core, &before)) ++core;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(core, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
  Tarvoni::CPageCompressor compressor;
  const std::int32_t threads = compressor.Threads();
  DOCDRV::CStreamObj page;
  const std::string text(20000, 'x');
  ASSERT_GE(page.Write(text.data(), static_cast<std::uint32_t>(text.size())), 0);
  const std::int32_t submitted = compressor.Submit(&page, 1);
  ASSERT_EQ(sched_setaffinity(0, sizeof(before), &before), 0);
  EXPECT_EQ(threads, 1);
  EXPECT_EQ(submitted, 0);
  EXPECT_EQ(compressor.Workers(), 0u);
  EXPECT_EQ(page.ClosedPageLevel, 1);
  if (CPU_COUNT(&before) > 1) EXPECT_EQ(Tarvoni::CPageCompressor().Threads(), CPU_COUNT(&before));
}

TEST(PageCompression, ThreadSettingRejectsNegativeCounts) {
  Tarvoni::CPDF pdf;
  EXPECT_LT(pdf.SetCompressionThreads(-1), 0);
  EXPECT_EQ(pdf.SetCompressionThreads(3), 0);
  EXPECT_EQ(pdf.GetCompressionThreads(), 3);
  EXPECT_EQ(pdf.SetCompressionThreads(0), 0);
  EXPECT_GE(pdf.GetCompressionThreads(), 1);
}

// Workers are started only while the memory of the pool allows: pages of a
// few megabytes are compressed by one worker however many threads the
// setting allows, small pages may use more; every page ends up compressed.
TEST(PageCompression, BigPagesAreCompressedByFewerWorkers) {
  struct TCase {
    std::uint32_t pageBytes;
    std::size_t maxWorkers;
  };
  for (const TCase& c : {TCase{2u << 20, 1}, TCase{16u << 10, 7}}) {
    std::vector<std::unique_ptr<DOCDRV::CStreamObj>> pages;
    Tarvoni::CPageCompressor compressor;
    compressor.SetThreads(8);
    std::string text;
    while (text.size() < c.pageBytes) text += "0.5 w 10 20 m 300.25 400.5 l S 1 0 0 rg 12 14 100 80 re f\n";
    for (int i = 0; i < 24; ++i) {
      pages.emplace_back(new DOCDRV::CStreamObj());
      ASSERT_GE(pages.back()->Write(text.data(), static_cast<std::uint32_t>(text.size())), 0);
      ASSERT_EQ(compressor.Submit(pages.back().get(), 1), 0);
      EXPECT_LE(compressor.Workers(), c.maxWorkers) << c.pageBytes;
    }
    ASSERT_EQ(compressor.Finish(), 0);
    for (const auto& page : pages) {
      EXPECT_EQ(page->ClosedPageLevel, 1);
      EXPECT_LT(page->GetSize(), text.size() / 4);
    }
  }
}

}  // namespace page_compression_test

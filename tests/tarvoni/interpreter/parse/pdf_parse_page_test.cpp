// The page parsing receiver over the pages of opened files: the text of a
// page arrives through ShowTextArrayW with what pdftotext reads, images with
// their sizes, and every page of the corpus runs through without a crash.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_errlog.h"
#include "interpreter_test_util.h"
#include "run_tool.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/interpreter/imported/imported_resources.h"
#include "tarvoni/interpreter/parse/pdf_parse_page.h"
#include "tarvoni/interpreter/pdf_content_parser.h"
#include "tarvoni/reader/pdf_file_parser.h"
#include "test_requirements.h"

namespace pdf_parse_page_test {

namespace {

using Tarvoni::TParseObj;

// Gathers what the page callbacks report, so that a test can compare it after the run. The address
// of one TSeen goes into CParsePage as its user data and comes back as the first argument of each
// callback, which appends to Text or Events. Events keeps the order of the calls.
struct TSeen {
  std::string Text;
  std::vector<std::string> Events;
};

// The const_cast is allowed because the tests pass the address of a TSeen that is not const.
TSeen& Seen(const void* data) { return *static_cast<TSeen*>(const_cast<void*>(data)); }

// The braces set every callback to null first, so only the four assigned here are present.
Tarvoni::TParseInterfaceOps Ops() {
  Tarvoni::TParseInterfaceOps ops{};
  ops.ShowTextArrayW = [](const void* d, const Tarvoni::TTextRecord*, const double*, const Tarvoni::TTextRecordW* r,
                          std::int32_t n, double, std::int32_t) {
    // Only code units below 0x80 are kept, one char each; others are dropped, which leaves Text
    // plain ASCII.
    for (std::int32_t i = 0; i < n; ++i)
      for (std::uint32_t k = 0; k < r[i].Length; ++k)
        if (r[i].Text[k] < 0x80) Seen(d).Text += static_cast<char>(r[i].Text[k]);
    // One event stands for the whole call, however many records it brings.
    Seen(d).Events.push_back("text");
    return 0;
  };
  ops.InsertImage = [](const void* d, Tarvoni::TPDFImage* image) {
    Seen(d).Events.push_back("image " + std::to_string(image->Width) + "x" + std::to_string(image->Height));
    return 0;
  };
  ops.BeginTemplate = [](const void* d, TParseObj, std::int32_t handle, const double*, const double*) {
    Seen(d).Events.push_back("form " + std::to_string(handle));
    return 0;
  };
  ops.ClosePath = [](const void* d, TParseObj, std::int32_t) {
    Seen(d).Events.push_back("paint");
    return 0;
  };
  return ops;
}

// The first page of a file through the receiver; false when it does not open.
bool ParseFirstPage(const std::string& path, TSeen& seen, std::int32_t* result = nullptr) {
  // The engine is declared first because the file is built on it: locals are destroyed in reverse
  // order, so parser, receiver and file go before it.
  Tarvoni::CPDF engine;
  Tarvoni::CPDFFile file(engine);
  if (file.OpenFile(path.c_str()) != 0 || file.ImportPageCount() < 1) return false;
  Tarvoni::TImportPage* page = file.FindPage(1);
  if (!page || !page->Dict) return false;
  Tarvoni::TContentPieces pieces;
  Tarvoni::CImportedResources::ReadContents(file, Tarvoni::CPDFFileParser::FindKeyStr(page->Dict->First, "/Contents"),
                                            pieces);
  auto resources = std::make_shared<Tarvoni::CImportedResources>(file, file.Fonts(), page->Resources);
  Tarvoni::CParsePage receiver(&seen, Ops(), 0);
  // The pieces are moved into the parser and must not be read here afterwards.
  Tarvoni::CPDFParser parser(&engine.ErrLog(), resources, std::move(pieces), receiver);
  const std::int32_t rc = parser.Parse();
  // The result is written only once the parser has run. True means the page was parsed, even when
  // the parser returned an error, so callers who care must look at the result.
  if (result) *result = rc;
  return true;
}

// Drops spaces and control characters, so differences in spacing and line breaks do not count: "a
// b\n" becomes "ab". Where char is signed, bytes from 0x80 are negative and drop out too.
std::string Letters(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c > ' ') out += c;
  return out;
}

TEST(ParsePage, TextOfOpenedFilesArrivesAsPdftotextReadsIt) {
  const std::string folder = std::string(TARVONI_CORPUS_DIR) + "/pdf/valid/";
  for (const char* name : {"pdfium-hello_world.pdf", "pdfjs-asciihexdecode.pdf", "pdfium-annots.pdf"}) {
    const std::string path = folder + name;
    NEED_CORPUS(test_tools::RunTool("ls '" + path + "'").find(name) != std::string::npos);
    TSeen seen;
    ASSERT_TRUE(ParseFirstPage(path, seen)) << name;
    // The option -l 1 ends pdftotext after the first page, the one ParseFirstPage reads.
    EXPECT_EQ(Letters(seen.Text), Letters(test_tools::RunTool("pdftotext -q -raw -l 1 '" + path + "' -"))) << name;
  }
}

TEST(ParsePage, EveryCorpusPageRunsThrough) {
  const std::string folder = std::string(TARVONI_CORPUS_DIR) + "/pdf/";
  // Listing from inside the folder keeps names relative, such as valid/a.pdf, ready to be appended
  // to it.
  const std::vector<std::string> names =
      interp_test::Lines(test_tools::RunTool("cd '" + folder + "' && ls valid/*.pdf damaged/*.pdf"));
  NEED_CORPUS(names.size() > 100);
  int parsed = 0, images = 0;
  for (const std::string& name : names) {
    TSeen seen;
    std::int32_t rc = 0;
    if (!ParseFirstPage(folder + name, seen, &rc)) continue;
    ++parsed;
    EXPECT_LE(rc, 0) << name;  // the table never asks to stop
    // The comparison adds 1 or 0: "image 10x5" counts, "form 3" does not.
    for (const std::string& e : seen.Events) images += e.compare(0, 6, "image ") == 0;
  }
  // Files that do not open are passed over above, so this bound keeps the test from succeeding on
  // too few pages.
  EXPECT_GT(parsed, 100);
  EXPECT_GT(images, 10);
}

// The text rendering mode is reported and not kept, as the line styles
// are: the receiver draws no text with it.
TEST(ParsePage, TheTextRenderingModeIsReportedOnly) {
  Tarvoni::TParseInterfaceOps ops{};
  ops.SetTextDrawMode = [](const void* d, TParseObj, std::int32_t mode) {
    Seen(d).Events.push_back("Tr " + std::to_string(mode));
  };
  TSeen seen;
  Tarvoni::CParsePage receiver(&seen, ops, 0);
  DOCDRV::CErrLog log;
  const std::string content = "BT 3 Tr ET";
  // No resources are needed, as the content names none.
  Tarvoni::CPDFParser parser(&log, nullptr, {std::vector<std::uint8_t>(content.begin(), content.end())}, receiver);
  ASSERT_EQ(parser.Parse(), 0);
  EXPECT_EQ(seen.Events, (std::vector<std::string>{"Tr 3"}));
  // The callback saw 3, yet the receiver's own mode is still 0.
  EXPECT_EQ(receiver.GetTextDrawMode(), 0);
}

} // namespace

}  // namespace pdf_parse_page_test

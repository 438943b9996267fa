// Damaged files made from clean ones (written by the engine, or real
// producers' files of the shared corpus): the reader must recover at least
// what qpdf or mutool recover from the same bytes, and the page count must
// be the one they report.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "foundation/drv_stream.h"
#include "imported_drawing.h"
#include "reader_test_support.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/reader/pdf_file_parser.h"
#include "test_requirements.h"
#include "tarvoni/document/pdf_template.h"
#include "test_build.h"

namespace pdf_repair_test {

using namespace Tarvoni;
using ReaderTest::Bytes;

namespace {

std::string RunTool(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  int raw = pclose(p);
  if (status != nullptr) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

std::string SaveFile(const std::string& name, const std::string& bytes) {
  const std::string path = std::string(test_build::OutputRoot()) + "/" + name;
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// The page counts qpdf and mutool report; -1 where the tool gives up.
int QpdfPages(const std::string& path) {
  std::string out = RunTool("qpdf --show-npages '" + path + "'");
  return out.empty() || !std::isdigit(static_cast<unsigned char>(out[0])) ? -1 : std::stoi(out);
}

int MutoolPages(const std::string& path) {
  std::smatch m;
  std::string out = RunTool("mutool info '" + path + "'");
  return std::regex_search(out, m, std::regex("\nPages: (\\d+)")) ? std::stoi(m[1]) : -1;
}

// A document of the engine's own writing with the given number of pages.
std::string EngineDocument(std::int32_t version, int pages) {
  CPDF pdf;
  pdf.Doc().Version = version;
  for (int i = 0; i < pages; ++i) {
    CPDFPage* page = pdf.AppendPage();
    page->SetBox(pbMediaBox, TPDFRect{0, 0, 612, 792});
    EXPECT_EQ(page->BeginContent(pdf, 4096), 0);
    const std::string content = "0 0 1 rg 100 100 200 200 re f\n";
    page->CurrentStream()->Write(content.data(), static_cast<std::uint32_t>(content.size()));
  }
  DOCDRV::CStream out(65536);
  pdf.WriteDocument(out);
  std::string bytes(reinterpret_cast<const char*>(out.GetBuffer(0)), out.GetSize());
  int status = -1;
  RunTool("qpdf --check '" + SaveFile("repair-source-" + std::to_string(version) + "-" + std::to_string(pages) + ".pdf", bytes) + "'", &status);
  EXPECT_EQ(status, 0) << "the clean file passes qpdf --check";
  return bytes;
}

bool CorpusPresent() {
  return std::ifstream(std::string(TARVONI_CORPUS_DIR) + "/README.md").good();
}

std::string CorpusFile(const std::string& name) {
  std::ifstream in(std::string(TARVONI_CORPUS_DIR) + "/pdf/valid/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct TOpened {
  std::int32_t Result;
  std::uint32_t Pages;
};

TOpened OpenDamaged(CPDFFileParser& p, const std::string& pdf) {
  std::int32_t r = p.OpenBuffer(Bytes(pdf), pdf.size(), ptOpen | ptDontCopyBuf, nullptr, 0, 0);
  return {r, p.PageCount()};
}

// The number of the object /Root names in the last cross-reference stream
// dictionary of a clean file.
std::uint32_t RootNumber(const std::string& pdf) {
  std::smatch m;
  std::string tail = pdf.substr(pdf.rfind("/XRef"));
  if (!std::regex_search(tail, m, std::regex("/Root\\s*(\\d+)"))) return 0;
  return static_cast<std::uint32_t>(std::stoul(m[1]));
}

// ---- The catalog inside an object stream, its cross-reference stream damaged.

// Cuts the file inside the data of its last cross-reference stream.
std::string CutInsideXRefStream(const std::string& pdf) {
  std::size_t data = pdf.find("stream", pdf.rfind("/XRef")) + 8;
  return pdf.substr(0, data);
}

// Overwrites the (compressed) data of the last cross-reference stream.
std::string GarbleXRefStream(const std::string& pdf) {
  std::size_t data = pdf.find("stream", pdf.rfind("/XRef")) + 6;
  while (pdf[data] == '\r' || pdf[data] == '\n') ++data;
  std::string out = pdf;
  for (std::size_t i = data; i < out.find("endstream", data); ++i) out[i] = 'x';
  return out;
}

TEST(PdfRepair, FindsTheCatalogInsideObjectStreamsWhenTheXRefStreamIsDamaged) {
  NEED_CORPUS(CorpusPresent());
  struct {
    const char* File;  // catalog stored in an object stream
    std::string (*Damage)(const std::string&);
  } cases[] = {{"pdfminer-issue-886-xref-stream-widths.pdf", CutInsideXRefStream},  // WeasyPrint
               {"qpdf-big-ostream.pdf", CutInsideXRefStream},
               {"qpdf-tiff-predictor.pdf", GarbleXRefStream}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    std::string clean = CorpusFile(c.File);
    ASSERT_FALSE(clean.empty());
    std::uint32_t root = RootNumber(clean);
    std::string damaged = c.Damage(clean);
    int expected = MutoolPages(SaveFile(std::string("objstm-") + c.File, damaged));
    ASSERT_GT(expected, 0) << "mutool recovers this file";
    CPDFFileParser p;
    TOpened o = OpenDamaged(p, damaged);
    ASSERT_EQ(o.Result, 0);
    EXPECT_TRUE(p.InRepairMode());
    EXPECT_EQ(o.Pages, static_cast<std::uint32_t>(expected));
    ASSERT_LT(root, p.EntryCount());
    EXPECT_EQ(p.Entries()[root].KindDetail & XREF_KIND_MASK, XREF_COMPRESSED);
  }
}

// ---- A page-list reference with one garbage byte.

// Replaces one byte of the page-tree root's /Kids array: the "R" of the
// entry-th reference, or the separator before its object number.
std::string DamageKids(const std::string& pdf, int entry, bool beforeNumber) {
  std::size_t kids = pdf.find("/Kids");
  std::size_t at = pdf.find('[', kids) + 1;
  std::string out = pdf;
  std::regex ref("\\s*(\\d+)\\s+\\d+\\s+R");
  auto it = std::sregex_iterator(pdf.begin() + static_cast<std::ptrdiff_t>(at), pdf.end(), ref);
  std::advance(it, entry);
  std::size_t start = at + static_cast<std::size_t>(it->position(0));
  if (beforeNumber)
    out[at + static_cast<std::size_t>(it->position(1)) - 1] = 'X';
  else
    out[start + static_cast<std::size_t>(it->length(0)) - 1] = 'X';
  return out;
}

TEST(PdfRepair, GarbageByteInAPageListReferenceCostsThatEntryOnly) {
  std::vector<std::pair<std::string, std::string>> sources = {{"engine", EngineDocument(pvPDF_1_4, 5)}};
  if (CorpusPresent()) sources.emplace_back("qpdf-boxes", CorpusFile("qpdf-boxes.pdf"));
  for (const auto& source : sources) {
    ASSERT_FALSE(source.second.empty());
    for (bool beforeNumber : {false, true}) {
      SCOPED_TRACE(source.first + (beforeNumber ? " before the number" : " in place of R"));
      std::string damaged = DamageKids(source.second, 1, beforeNumber);
      int expected = QpdfPages(SaveFile("kids-" + source.first + ".pdf", damaged));
      ASSERT_GT(expected, 0) << "qpdf recovers this file";
      DOCDRV::CErrLog log;
      CPDFFileParser p(&log);
      TOpened o = OpenDamaged(p, damaged);
      ASSERT_EQ(o.Result, 0);
      EXPECT_EQ(o.Pages, static_cast<std::uint32_t>(expected));
      bool logged = false;
      for (std::int32_t i = 0; i < log.Count(); ++i)
        logged = logged || std::string(log.Entry(i)->Message) == "Unknown Array value!";
      EXPECT_TRUE(logged);
      // Every other entry of the page list still leads to its page.
      auto* kids = p.GetArray(CPDFFileParser::FindKeyStr(p.PageTreeRoot()->First, "/Kids"), true);
      int pages = 0;
      for (CPDFParsedObj* k = kids->First; k != nullptr; k = k->Next)
        if (k->Type() == potReference && p.IsName(CPDFFileParser::FindKeyStr(p.GetDictObject(k, true)->First, "/Type"), "/Page"))
          ++pages;
      EXPECT_EQ(pages, expected - 1);
    }
  }
}

TEST(PdfRepair, TrailerCutAfterTheCatalogNumberScansForTheCatalog) {
  std::vector<std::pair<std::string, std::string>> sources = {{"engine", EngineDocument(pvPDF_1_4, 12)}};
  if (CorpusPresent()) {
    sources.emplace_back("qpdf-boxes", CorpusFile("qpdf-boxes.pdf"));
    // Acrobat's incremental update: the older trailer survives.
    sources.emplace_back("acrobat", CorpusFile("qpdf-form-filled-by-acrobat.pdf"));
  }
  for (const auto& source : sources) {
    SCOPED_TRACE(source.first);
    ASSERT_FALSE(source.second.empty());
    std::smatch m;
    std::size_t trailer = source.second.rfind("trailer");
    std::string tail = source.second.substr(trailer);
    ASSERT_TRUE(std::regex_search(tail, m, std::regex("/Root\\s*\\d+")));
    std::string damaged = source.second.substr(0, trailer + static_cast<std::size_t>(m.position(0) + m.length(0))) + "\n";
    const std::string path = SaveFile("trailer-cut-" + source.first + ".pdf", damaged);
    int expected = MutoolPages(path);
    ASSERT_GT(expected, 0) << "mutool recovers this file";
    int qpdf = QpdfPages(path);
    if (qpdf > 0) {
      EXPECT_EQ(qpdf, expected);
    }
    CPDFFileParser p;
    TOpened o = OpenDamaged(p, damaged);
    ASSERT_EQ(o.Result, 0);
    EXPECT_TRUE(p.InRepairMode());
    EXPECT_EQ(o.Pages, static_cast<std::uint32_t>(expected));
  }
}

// ---- Streams without their "endstream".

// The stored data of stream object `num`, read as the reader delimits it.
std::string StreamBytes(CPDFFileParser& p, std::uint32_t num) {
  CPDFParsedObj* o = p.GetObject(num);
  if (o == nullptr || o->Type() != potStream) return "<no stream>";
  auto* dict = static_cast<CPDFParsedDict*>(o);
  std::vector<std::uint8_t> data;
  if (p.GetStreamData(TObjIdent{num, 0}, dict, data) < 0) return "<error>";
  return std::string(data.begin(), data.end());
}

TEST(PdfRepair, StreamWithoutEndstreamEndsWhereItsObjectEnds) {
  struct {
    const char* Name;
    std::string Body4;     // the stream object's body, "endobj" follows
    const char* Expected;  // the data the reader delimits
  } cases[] = {
      // A misspelt keyword after a declared length that fits: the length wins.
      {"misspelt", "<< /Length 5 >>\nstream\nBT ET\nenxstream", "BT ET"},
      // A declared length past the object: the data end at "endobj".
      {"long length", "<< /Length 500 >>\nstream\nq 1 0 0 1 0 0 cm Q\r", "q 1 0 0 1 0 0 cm Q"},
      // No "endobj" either: the next object header ends the data.
      {"next header", "<< /Length 500 >>\nstream\nabc\n9 0 obj\n(x)", "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string pdf = ReaderTest::MakePdf(ReaderTest::MinimalObjects({{4, c.Body4}, {5, "(after)"}}));
    DOCDRV::CErrLog log;
    CPDFFileParser p(&log);
    ASSERT_EQ(OpenDamaged(p, pdf).Result, 0);
    EXPECT_EQ(StreamBytes(p, 4), c.Expected);
    // The object after it is read as before.
    CPDFParsedObj* after = p.GetObject(5);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->Type(), static_cast<std::uint32_t>(potString));
    ASSERT_GE(log.Count(), 1);
    EXPECT_STREQ(log.Entry(log.Count() - 1)->Message, "A stream has no endstream, it ends where its object ends!");
    EXPECT_EQ(log.Entry(log.Count() - 1)->ObjNum, 4);
    EXPECT_EQ(static_cast<std::size_t>(log.Entry(log.Count() - 1)->Offset), pdf.find("stream\n", pdf.find("4 0 obj")) + 7);
  }
}

TEST(PdfRepair, StreamCutShortByTheEndOfTheFileKeepsItsBytes) {
  const std::string data(300, 'x');
  const std::string pdf = ReaderTest::MakePdf(ReaderTest::MinimalObjects({{4, "<< /Length 300 >>\nstream\n" + data + "\nendstream"}}));
  // Cut inside the data: the cross-reference table is gone with the rest.
  const std::string cut = pdf.substr(0, pdf.find(data) + 120);
  DOCDRV::CErrLog log;
  CPDFFileParser p(&log);
  ASSERT_EQ(OpenDamaged(p, cut).Result, 0);
  EXPECT_EQ(p.PageCount(), 1u);
  EXPECT_EQ(StreamBytes(p, 4), std::string(120, 'x'));
  bool logged = false;
  for (std::int32_t i = 0; i < log.Count(); ++i)
    logged = logged || (std::string(log.Entry(i)->Message) == "A stream is cut short by the end of the file!" &&
                        log.Entry(i)->ObjNum == 4);
  EXPECT_TRUE(logged);
}

TEST(PdfRepair, MisspeltEndstreamOfQpdfKeepsThePageContent) {
  NEED_CORPUS(CorpusPresent());
  std::ifstream in(std::string(TARVONI_CORPUS_DIR) + "/pdf/damaged/qpdf-bad24.pdf", std::ios::binary);
  const std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(pdf.empty());
  CPDFFileParser p;
  ASSERT_EQ(OpenDamaged(p, pdf).Result, 0);
  // qpdf and mutool keep the content up to the next "endobj"; its declared
  // 44 bytes are the page's text operators.
  EXPECT_EQ(StreamBytes(p, 4), "BT\n  /F1 24 Tf\n  72 720 Td\n  (Potato) Tj\nET\n");
}

// ---- Object numbers far beyond the file size.

// A file of a few hundred bytes may number its objects in the thousands:
// the scan finds them all, while a number (or /Size) never allocates more
// entries than the file could describe.
TEST(PdfRepair, ObjectsNumberedFarBeyondTheFileSizeAreFound) {
  const std::string content = "0 0 1 rg 0 0 200 200 re f";
  auto file = [&](const std::string& number) {
    return "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
           "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
           "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + number + " 0 R >>\nendobj\n" +
           number + " 0 obj\n<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
           "\nendstream\nendobj\ntrailer\n<< /Size 5000000 /Root 1 0 R >>\n%%EOF\n";
  };
  for (const std::uint32_t number : {9000u, 8000000u}) {
    SCOPED_TRACE(number);
    const std::string pdf = file(std::to_string(number));
    CPDFFileParser p;
    ASSERT_EQ(OpenDamaged(p, pdf).Result, 0);
    EXPECT_TRUE(p.InRepairMode());
    EXPECT_EQ(StreamBytes(p, number), content);
    EXPECT_EQ(p.EntryCount(), number + 1000);
    EXPECT_LE(p.Entries().DenseSize(), pdf.size() + 4096);
    EXPECT_LE(p.Entries().SparseSize(), 1u);
  }
  for (const auto& [tool, page] : ReaderTest::ImportAndDraw("object_9000", file("9000"))) {
    SCOPED_TRACE(tool);
    EXPECT_TRUE(rendered_page::Near(page.At(100, 100), rendered_page::Rgb{0, 0, 255})) << rendered_page::Str(page.At(100, 100));
  }
}

// ---- Objects whose header is not at their cross-reference offset.

TEST(PdfRepair, ObjectsAreReadWhereTheirHeaderIsOrAfterADamagedOne) {
  const std::string filler(40, 'x');
  std::string pdf = ReaderTest::MakePdf(ReaderTest::MinimalObjects(
      {{4, "(four)"}, {5, "(five)"}, {6, "(six)"}, {7, "(" + filler + ")"}, {8, "(eight)"}}));
  // Object 4's number is damaged in its header; object 5's entry points
  // two bytes into its header; object 6's entry points at the line end
  // before its header, which the second try skips. Objects 7 and 8 have no
  // header anywhere ("obj" became "xyz"); object 8's "endobj" follows
  // within reach of the search for a damaged header, which must not read
  // on into the next object.
  const std::size_t four = pdf.find("\n4 0 obj") + 1;
  pdf[four] = '$';
  auto setOffset = [&pdf](int num, std::size_t offset) {
    char text[11];
    std::snprintf(text, sizeof(text), "%010zu", offset);
    pdf.replace(pdf.find("xref\n0 9\n") + 9 + static_cast<std::size_t>(num) * 20, 10, text);
  };
  const std::size_t five = pdf.find("\n5 0 obj") + 1;
  setOffset(5, five + 2);
  const std::size_t six = pdf.find("\n6 0 obj");
  setOffset(6, six);
  for (const char* header : {"\n7 0 obj", "\n8 0 obj"}) pdf.replace(pdf.find(header) + 5, 3, "xyz");
  DOCDRV::CErrLog log;
  CPDFFileParser p(&log);
  ASSERT_EQ(OpenDamaged(p, pdf).Result, 0);
  ASSERT_FALSE(p.InRepairMode());
  for (const auto& c : {std::make_pair(4u, "four"), std::make_pair(5u, "five"), std::make_pair(6u, "six")}) {
    SCOPED_TRACE(c.first);
    CPDFParsedString* text = p.GetString(p.GetObject(c.first), false);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text->Data), text->Length), c.second);
  }
  for (std::uint32_t num : {7u, 8u}) {
    SCOPED_TRACE(num);
    std::int32_t err = 0;
    p.GetObject(num, &err);
    EXPECT_EQ(err, ERR_READ_FILE);
  }
  auto logged = [&](const char* message, std::int32_t obj, std::size_t at) {
    for (std::int32_t i = 0; i < log.Count(); ++i)
      if (std::string(log.Entry(i)->Message) == message && log.Entry(i)->ObjNum == obj &&
          log.Entry(i)->Offset == static_cast<std::int32_t>(at))
        return true;
    return false;
  };
  EXPECT_TRUE(logged("An object header is damaged, the object is read after it!", 4, four));
  EXPECT_TRUE(logged("A cross-reference entry is wrong, the object is read where its header is!", 5, five));
  std::vector<std::int32_t> offsetLogged;
  for (std::int32_t i = 0; i < log.Count(); ++i)
    if (std::string(log.Entry(i)->Message) == "Invalid object offset!") offsetLogged.push_back(log.Entry(i)->ObjNum);
  EXPECT_EQ(offsetLogged, (std::vector<std::int32_t>{4, 5, 6, 7, 8}));
}

}  // namespace

}  // namespace pdf_repair_test

// Damaged files made from clean ones (written by the engine, or real
// producers' files of the shared corpus): what the reader repairs, and the
// damage it reports with a code rather than guess at.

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

// Objects inside object streams are found through the rows of a
// cross-reference stream only: where that stream is cut off or cannot be
// decoded, the scan fails with the code of its reading.
TEST(PdfRepair, ADamagedCrossReferenceStreamFailsTheScan) {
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
    CPDFFileParser p;
    TOpened o = OpenDamaged(p, c.Damage(clean));
    EXPECT_LT(o.Result, 0);
    EXPECT_TRUE(p.InRepairMode());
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

// A byte that starts no value fails the page tree's node, and with it the
// open: the reader does not guess which page the damaged entry was.
TEST(PdfRepair, GarbageByteInAPageListReferenceFailsTheOpen) {
  std::vector<std::pair<std::string, std::string>> sources = {{"engine", EngineDocument(pvPDF_1_4, 5)}};
  if (CorpusPresent()) sources.emplace_back("qpdf-boxes", CorpusFile("qpdf-boxes.pdf"));
  for (const auto& source : sources) {
    ASSERT_FALSE(source.second.empty());
    SCOPED_TRACE(source.first);
    std::string damaged = DamageKids(source.second, 1, false);
    DOCDRV::CErrLog log;
    CPDFFileParser p(&log);
    EXPECT_EQ(OpenDamaged(p, damaged).Result, ERR_READ_OBJECT);
    bool logged = false;
    for (std::int32_t i = 0; i < log.Count(); ++i)
      logged = logged || std::string(log.Entry(i)->Message) == "Unknown Array value!";
    EXPECT_TRUE(logged);
  }
}

// A trailer cut after the catalog's object number names no catalog: its
// /Root is a number, which the trailer reader refuses.
TEST(PdfRepair, TrailerCutAfterTheCatalogNumberIsRefused) {
  std::vector<std::pair<std::string, std::string>> sources = {{"engine", EngineDocument(pvPDF_1_4, 12)}};
  if (CorpusPresent()) sources.emplace_back("qpdf-boxes", CorpusFile("qpdf-boxes.pdf"));
  for (const auto& source : sources) {
    SCOPED_TRACE(source.first);
    ASSERT_FALSE(source.second.empty());
    std::smatch m;
    std::size_t trailer = source.second.rfind("trailer");
    std::string tail = source.second.substr(trailer);
    ASSERT_TRUE(std::regex_search(tail, m, std::regex("/Root\\s*\\d+")));
    std::string damaged = source.second.substr(0, trailer + static_cast<std::size_t>(m.position(0) + m.length(0))) + "\n";
    CPDFFileParser p;
    TOpened o = OpenDamaged(p, damaged);
    EXPECT_EQ(o.Result, ERR_INVALID_VALUE);
    EXPECT_TRUE(p.InRepairMode());
  }
}

// ---- An entry that points at the file header.

// Object 5 has no header anywhere; its entry points at "PDF-1.4". The
// header of object 1 that follows within reach is another object's and
// is not taken for a damaged header of object 5.
TEST(PdfRepair, AnEntryPointingAtTheFileHeaderReadsNoOtherObject) {
  std::string pdf = ReaderTest::MakePdf(ReaderTest::MinimalObjects({{4, "(four)"}, {6, "(six)"}}));
  pdf.replace(pdf.find("xref\n0 7\n") + 9 + 5 * 20, 20, "0000000001 00000 n \n");
  DOCDRV::CErrLog log;
  CPDFFileParser p(&log);
  ASSERT_EQ(OpenDamaged(p, pdf).Result, 0);
  ASSERT_FALSE(p.InRepairMode());
  std::int32_t err = 0;
  p.GetObject(5, &err);
  EXPECT_EQ(err, ERR_READ_FILE);
  for (std::int32_t i = 0; i < log.Count(); ++i)
    EXPECT_STRNE(log.Entry(i)->Message, "An object header is damaged, the object is read after it!");
}

// ---- What the scan does not repair.

// The scan ends with a code where the data end inside the search for an
// "endobj", where no trailer names the catalog, where a trailer dictionary
// cannot be parsed, where a dictionary with /Root is no object's body, and
// where a cross-reference stream cannot be decoded; objects inside an
// object stream come only through the rows of a cross-reference stream
// read by the scan.
TEST(PdfRepair, ScanRefusesWhatItCannotReadAsTheFileWroteIt) {
  const std::string objects = "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                              "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                              "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>\nendobj\n";
  // Objects 1 to 3 inside object stream 4.
  const std::string packed[3] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"};
  std::string header, body;
  for (int i = 0; i < 3; ++i) {
    header += std::to_string(i + 1) + " " + std::to_string(body.size()) + " ";
    body += packed[i] + "\n";
  }
  const std::string objStm = "4 0 obj\n<< /Type /ObjStm /N 3 /First " + std::to_string(header.size()) + " /Length " +
                             std::to_string(header.size() + body.size()) + " >>\nstream\n" + header + body +
                             "\nendstream\nendobj\n";
  // Rows of /W [1 1 1] for objects 0 to 3: a free object 0, objects 1 to 3
  // in stream 4 (the scan finds the headers of 4 and 5).
  const std::string rows("\x00\x00\xff\x02\x04\x00\x02\x04\x01\x02\x04\x02", 12);
  auto xrefStream = [](const std::string& filter, const std::string& data) {
    return "5 0 obj\n<< /Type /XRef /Size 6 /Index [0 4] /W [1 1 1] /Root 1 0 R" + filter + " /Length " +
           std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\n";
  };
  struct TCase {
    const char* Name;
    std::string Pdf;
    std::int32_t Code;
  } cases[] = {
      // Control: the rows of the only cross-reference stream lead to the
      // objects inside the object stream.
      {"stream rows", "%PDF-1.5\n" + objStm + xrefStream("", rows) + "%%EOF\n", 0},
      {"data end in an endobj search",
       "%PDF-1.4\n" + objects + "trailer\n<< /Root 1 0 R /Size 4 >>\n4 0 obj\n<< 5 6 7", ERR_READ_FILE},
      {"no trailer", "%PDF-1.4\n" + objects + "%%EOF\n", ERR_READ_TRAILER},
      // A byte that starts no value fails the trailer's dictionary.
      {"damaged trailer", "%PDF-1.4\n" + objects + "trailer\n<< /Root 1 0 R /Size 4 /Info ) >>\n%%EOF\n",
       ERR_READ_OBJECT},
      // Without the keyword "trailer", the dictionary naming the catalog
      // follows the number of "startxref", which starts no object header.
      {"root outside an object",
       "%PDF-1.4\n" + objects + "startxref 0\n<< /Root 1 0 R /Size 4 >>\nendobj\n%%EOF\n", ERR_READ_TRAILER},
      // Control: the same dictionary as an object's body is a section.
      {"root in an object", "%PDF-1.4\n" + objects + "9 0 obj\n<< /Root 1 0 R /Size 10 >>\nendobj\n%%EOF\n", 0},
      // No rows are read: object 1 has no entry, the catalog is null.
      {"xref after the stream", "%PDF-1.5\n" + objStm + xrefStream("", rows) + "xref\n%%EOF\n", ERR_INVALID_VALUE},
      {"stream rows not decodable",
       "%PDF-1.5\n" + objStm + xrefStream(" /Filter /FlateDecode", "not deflated at all") + "%%EOF\n", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    CPDFFileParser p;
    p.AttachSource(Bytes(c.Pdf), c.Pdf.size(), false);
    const std::int32_t r = p.OpenByScanning(false, nullptr, 0, 0);
    if (std::string(c.Name) == "stream rows not decodable") {
      EXPECT_LT(r, 0);
      continue;
    }
    EXPECT_EQ(r, c.Code);
    if (r == 0) {
      EXPECT_EQ(p.PageCount(), 1u);
    }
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
  // The trailer stands before the stream, which the file's end cuts in
  // its data; the cross-reference table is gone with the rest.
  const std::string cut = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                          "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                          "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n"
                          "trailer\n<< /Size 5 /Root 1 0 R >>\n"
                          "4 0 obj\n<< /Length 300 >>\nstream\n" + data.substr(0, 120);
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

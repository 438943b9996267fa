// Documents made through the flat entry points into a file, into memory and
// onto a caller's file handle, checked with qpdf, pdfinfo and xmllint.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine_test_util.h"
#include "one_page_file.h"
#include "rendered_page.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/navigation/structure/pdf_struct_tree.h"
#include "tarvoni/reader/reader_test_support.h"

namespace document_output_test {

using namespace engineobj_test;

namespace {

enum class Output { File, Memory, Handle };

constexpr std::int32_t pfDIN_A4 = 1, pfDIN_A5 = 2, pfUS_Letter = 19;
constexpr std::int32_t pbCropBox = 2;
constexpr std::int32_t diAuthor = 0, diCreator = 1, diKeywords = 2, diSubject = 4, diTitle = 5, diCustom = 8;

// A UTF-16 text from a UTF-8 literal of characters of the Basic Multilingual Plane.
std::u16string U16(const char16_t* text) { return std::u16string(text); }
const std::uint16_t* W(const std::u16string& s) { return reinterpret_cast<const std::uint16_t*>(s.c_str()); }

// Every message the engine reports is kept in `messages`.
void CollectMessages(Tarvoni::CPDF& pdf, std::vector<std::string>& messages) {
  pdf.SetOnErrorProc(&messages, [](const void* data, std::int32_t, const char* message, std::int32_t) -> std::int32_t {
    static_cast<std::vector<std::string>*>(const_cast<void*>(data))->push_back(message);
    return 0;
  });
}

// Three pages of different formats, one rotated with a crop box, and the
// information in 8-bit and UTF-16 text; then the first page goes last.
void BuildDocument(Tarvoni::IPDF* pdf) {
  const std::u16string subject = U16(u"\u0160\u0165astn\u00FD \u03A9mega");
  ASSERT_EQ(Tarvoni::SetDocInfoA(pdf, diTitle, "Quarterly <Report> & 'Notes'"), 1);
  ASSERT_EQ(Tarvoni::SetDocInfoA(pdf, diAuthor, "J\xFCrgen"), 1);  // 8-bit text, code page 1252
  ASSERT_EQ(Tarvoni::SetDocInfoW(pdf, diSubject, W(subject)), 1);
  ASSERT_EQ(Tarvoni::SetDocInfoA(pdf, diKeywords, "alpha, beta"), 1);
  ASSERT_EQ(Tarvoni::SetDocInfoA(pdf, diCreator, "engine test"), 1);
  ASSERT_EQ(Tarvoni::SetDocInfoExA(pdf, diCustom, "Department", "Print"), 1);

  ASSERT_EQ(Tarvoni::SetPageFormat(pdf, pfDIN_A4), 1);
  ASSERT_EQ(Tarvoni::Append(pdf), 1);
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  ASSERT_EQ(Tarvoni::SetPageFormat(pdf, pfUS_Letter), 1);
  ASSERT_EQ(Tarvoni::SetOrientation(pdf, 90), 1);
  ASSERT_EQ(Tarvoni::Append(pdf), 1);
  ASSERT_EQ(Tarvoni::SetBBox(pdf, pbCropBox, 10, 10, 600, 780), 1);
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  ASSERT_EQ(Tarvoni::SetOrientation(pdf, 0), 1);
  ASSERT_EQ(Tarvoni::SetBBox(pdf, pbCropBox, 0, 0, 0, 0), 1);  // no crop box for later pages
  ASSERT_EQ(Tarvoni::SetPageFormat(pdf, pfDIN_A5), 1);
  ASSERT_EQ(Tarvoni::Append(pdf), 1);
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  ASSERT_EQ(Tarvoni::MovePage(pdf, 1, 3), 1);
}

std::string Xpath(const std::string& file, const std::string& name) {
  std::string value = RunTool("xmllint --xpath \"string(//*[local-name()='" + name + "'])\" '" + file + "'");
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

// "D:YYYYMMDDHHmmSS..." of an Info date key as "YYYY-MM-DDTHH:mm:SS".
std::string InfoDate(const std::string& bytes, const std::string& key) {
  const std::string d = Between(bytes, key + "(D:", ")");
  if (d.size() < 14) return std::string();
  return d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2) + "T" + d.substr(8, 2) + ":" + d.substr(10, 2) +
         ":" + d.substr(12, 2);
}

class DocumentOutput : public ::testing::TestWithParam<Output> {};

TEST_P(DocumentOutput, PassesQpdfAndAgreesWithPdfinfoAndXmp) {
  const Output kind = GetParam();
  const std::string name = kind == Output::File ? "to_file" : kind == Output::Memory ? "to_memory" : "to_handle";
  const std::string path = TmpPath("engineobj_" + name + ".pdf");
  std::remove(path.c_str());

  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  std::FILE* handle = nullptr;
  switch (kind) {
    case Output::File: ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, path.c_str()), 1); break;
    case Output::Memory: ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1); break;
    case Output::Handle:
      handle = std::fopen(path.c_str(), "w+b");
      ASSERT_NE(handle, nullptr);
      ASSERT_EQ(pdf->BeginDoc(handle), 0);
      break;
  }
  EXPECT_EQ(Tarvoni::HaveOpenDoc(pdf), 1);
  BuildDocument(pdf);
  ASSERT_EQ(Tarvoni::CloseFile(pdf), 1) << Tarvoni::GetErrorMessage(pdf);
  if (kind == Output::Memory) {
    std::uint32_t size = 0;
    const std::uint8_t* bytes = Tarvoni::GetBuffer(pdf, &size);
    ASSERT_NE(bytes, nullptr);
    ASSERT_GT(size, 0u);
    WriteFile(path, std::string(reinterpret_cast<const char*>(bytes), size));
    EXPECT_EQ(Tarvoni::HaveOpenDoc(pdf), 1);  // kept until freed
    EXPECT_EQ(Tarvoni::FreePDF(pdf), 1);
  }
  EXPECT_EQ(Tarvoni::HaveOpenDoc(pdf), 0);
  if (handle) {
    // The engine leaves the caller's handle open.
    EXPECT_GE(std::fputs("", handle), 0);
    std::fclose(handle);
  }
  Tarvoni::DeletePDF(pdf);

  std::string qpdf;
  EXPECT_TRUE(QpdfCheck(path, &qpdf)) << qpdf;
  const std::string info = RunTool("pdfinfo -f 1 -l 3 '" + path + "'");
  EXPECT_EQ(InfoField(info, "Title"), "Quarterly <Report> & 'Notes'");
  EXPECT_EQ(InfoField(info, "Author"), "J\xC3\xBCrgen");
  EXPECT_EQ(InfoField(info, "Subject"), "\xC5\xA0\xC5\xA5\x61stn\xC3\xBD \xCE\xA9mega");
  EXPECT_EQ(InfoField(info, "Keywords"), "alpha, beta");
  EXPECT_EQ(InfoField(info, "Creator"), "engine test");
  EXPECT_EQ(InfoField(info, "Producer"), "Tarvoni 4.0.1.3");
  EXPECT_EQ(InfoField(info, "Pages"), "3");
  // Order after moving the first page last: Letter (rotated, cropped), A5, A4.
  EXPECT_EQ(InfoField(info, "Page    1 size"), "590 x 770 pts");
  EXPECT_EQ(InfoField(info, "Page    1 rot"), "90");
  EXPECT_EQ(InfoField(info, "Page    2 size"), "419 x 595 pts");
  EXPECT_EQ(InfoField(info, "Page    3 size"), "595 x 842 pts (A4)");
  EXPECT_EQ(InfoField(info, "Page    3 rot"), "0");
  EXPECT_NE(ReadFile(path).find("/Department(Print)"), std::string::npos);

  // The XMP packet: well-formed and the same values and dates as /Info.
  const std::string xmp = TmpPath("engineobj_" + name + ".xmp");
  WriteFile(xmp, RunTool("pdfinfo -meta '" + path + "'"));
  int status = 0;
  const std::string lint = RunTool("xmllint --noout '" + xmp + "'", &status);
  EXPECT_EQ(status, 0) << lint;
  EXPECT_EQ(Xpath(xmp, "title"), "Quarterly <Report> & 'Notes'");
  EXPECT_EQ(Xpath(xmp, "creator"), "J\xC3\xBCrgen");
  EXPECT_EQ(Xpath(xmp, "description"), InfoField(info, "Subject"));
  EXPECT_EQ(Xpath(xmp, "Keywords"), "alpha, beta");
  EXPECT_EQ(Xpath(xmp, "Producer"), "Tarvoni 4.0.1.3");
  EXPECT_EQ(Xpath(xmp, "CreatorTool"), "engine test");
  const std::string bytes = ReadFile(path);
  EXPECT_EQ(Xpath(xmp, "CreateDate").substr(0, 19), InfoDate(bytes, "/CreationDate"));
  EXPECT_EQ(Xpath(xmp, "ModifyDate").substr(0, 19), InfoDate(bytes, "/ModDate"));
  EXPECT_EQ(Xpath(xmp, "DocumentID").substr(0, 5), "uuid:");
}

INSTANTIATE_TEST_SUITE_P(Outputs, DocumentOutput, ::testing::Values(Output::File, Output::Memory, Output::Handle));

TEST(DocumentLifeCycle, CloseWithoutPagesWritesOneEmptyPage) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
  ASSERT_EQ(Tarvoni::CloseFile(pdf), 1);
  std::uint32_t size = 0;
  const std::uint8_t* bytes = Tarvoni::GetBuffer(pdf, &size);
  ASSERT_NE(bytes, nullptr);
  const std::string path = TmpPath("engineobj_empty.pdf");
  WriteFile(path, std::string(reinterpret_cast<const char*>(bytes), size));
  std::string qpdf;
  EXPECT_TRUE(QpdfCheck(path, &qpdf)) << qpdf;
  EXPECT_EQ(InfoField(RunTool("pdfinfo '" + path + "'"), "Pages"), "1");
  // After FreePDF there is no document to hand out.
  Tarvoni::FreePDF(pdf);
  EXPECT_EQ(Tarvoni::GetBuffer(pdf, &size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(static_cast<std::uint32_t>(static_cast<Tarvoni::CPDF*>(pdf)->LastError()), 0xDFFFFF9Au);
  Tarvoni::DeletePDF(pdf);
}

// The document objects come before the page tree and the catalog (layers,
// labels, form, name trees, outline, threads), and the catalog names them
// in the order of its keys.
TEST(DocumentLifeCycle, DocumentObjectsPrecedeTheCatalogWhoseKeysAreInOrder) {
  Tarvoni::CPDF pdf;
  const std::string path = TmpPath("engineobj_catalog_order.pdf");
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.SetCompressionLevel(0), 0);
  ASSERT_EQ(pdf.Append(), 0);
  const std::int32_t layer = pdf.CreateOCGA("Layer", true, true, 0);
  ASSERT_GE(layer, 0);
  ASSERT_EQ(pdf.BeginLayer(layer), 0);
  ASSERT_EQ(pdf.Rectangle(10, 10, 20, 20, 0), 0);
  ASSERT_EQ(pdf.EndLayer(), 0);
  ASSERT_GE(pdf.CreateTextField("field", -1, false, 0, 50, 50, 100, 20), 0);
  ASSERT_GE(pdf.CreateArticleThreadA("T"), 0);
  ASSERT_GE(pdf.AddArticle(10, 10, 50, 50), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_GE(pdf.CreateNamedDestA("dest", 1, 0, 0, 0, 0, 0), 0);
  ASSERT_GE(pdf.AddPageLabelA(1, 1, nullptr, -1), 0);
  ASSERT_GE(pdf.AddBookmarkA("bm", -1, 1, false), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string report;
  ASSERT_TRUE(QpdfCheck(path, &report)) << report;

  const std::string bytes = ReadFile(path);
  std::map<std::string, std::size_t> offsets;
  const std::regex header("(\\d+) 0 obj");
  for (std::sregex_iterator m(bytes.begin(), bytes.end(), header), end; m != end; ++m)
    offsets[(*m)[1].str()] = static_cast<std::size_t>(m->position());
  std::smatch catalog;
  ASSERT_TRUE(std::regex_search(bytes, catalog, std::regex("(\\d+) 0 obj\\s*(<</Type/Catalog[^\\r]*)")));
  const std::string dict = catalog[2].str();
  auto objectOf = [&](const char* key) -> std::size_t {
    std::smatch ref;
    if (!std::regex_search(dict, ref, std::regex(std::string(key) + "(\\d+) 0 R"))) return std::string::npos;
    return offsets.count(ref[1].str()) ? offsets[ref[1].str()] : std::string::npos;
  };
  const std::vector<const char*> written = {"/OCGs\\[", "/PageLabels ", "/AcroForm ", "/Names<</Dests ",
                                            "/Outlines ", "/Threads ", "/Pages "};
  std::size_t previous = 0;
  for (const char* key : written) {
    const std::size_t at = objectOf(key);
    ASSERT_NE(at, std::string::npos) << key << " in " << dict;
    EXPECT_GT(at, previous) << key;
    previous = at;
  }
  EXPECT_LT(previous, static_cast<std::size_t>(catalog.position(0)));
  const std::vector<const char*> keys = {"/Pages ", "/AcroForm ", "/Metadata ", "/Names<<", "/OCProperties<<",
                                         "/Outlines ", "/PageLabels ", "/PageMode/", "/Threads "};
  std::size_t last = 0;
  for (const char* key : keys) {
    const std::size_t at = dict.find(key);
    ASSERT_NE(at, std::string::npos) << key << " in " << dict;
    EXPECT_GT(at, last) << key << " in " << dict;
    last = at;
  }
}

// The catalog takes its number before the objects only it refers to: its
// open action is numbered after it.
TEST(DocumentLifeCycle, OpenActionIsNumberedAfterTheCatalog) {
  Tarvoni::CPDF pdf;
  const std::string path = TmpPath("engineobj_open_action.pdf");
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.SetCompressionLevel(0), 0);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(pdf.Append(), 0);
    ASSERT_EQ(pdf.EndPage(), 0);
  }
  const std::int32_t action = pdf.CreateGoToAction(0, 2, 0, 0, 0, 0);
  ASSERT_GE(action, 0);
  constexpr std::int32_t otCatalogObj = 3, oeOnOpen = 1;
  ASSERT_GE(pdf.AddActionToObj(otCatalogObj, oeOnOpen, action, 0), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string report;
  ASSERT_TRUE(QpdfCheck(path, &report)) << report;
  const std::string bytes = ReadFile(path);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(bytes, m, std::regex("(\\d+) 0 obj\\s*<</Type/Catalog[^\\r]*/OpenAction (\\d+) 0 R")));
  EXPECT_GT(std::stoi(m[2].str()), std::stoi(m[1].str()));
}

// Documents made one after another by one engine object (the same address,
// most likely within the same second) get file identifiers of their own:
// with the same password an RC4 or AES-128 file key derives from it.
TEST(DocumentLifeCycle, EachDocumentGetsAFileIdentifierOfItsOwn) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  std::vector<std::string> ids;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
    ASSERT_EQ(Tarvoni::CloseFile(pdf), 1);
    std::uint32_t size = 0;
    const std::uint8_t* bytes = Tarvoni::GetBuffer(pdf, &size);
    ASSERT_NE(bytes, nullptr);
    const std::string path = TmpPath("engineobj_id_" + std::to_string(i) + ".pdf");
    WriteFile(path, std::string(reinterpret_cast<const char*>(bytes), size));
    Tarvoni::FreePDF(pdf);
    const std::string id = RunTool("/usr/bin/python3 -c \"import pikepdf; print(bytes(pikepdf.open('" + path +
                                   "').trailer.ID[0]).hex())\"");
    EXPECT_EQ(id.size(), 33u) << id;
    ids.push_back(id);
  }
  Tarvoni::DeletePDF(pdf);
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_NE(ids[1], ids[2]);
  EXPECT_NE(ids[0], ids[2]);
}

TEST(DocumentLifeCycle, CloseWithOpenPageReportsAndStillWrites) {
  Tarvoni::CPDF pdf;
  std::string reported;
  pdf.SetOnErrorProc(&reported, [](const void* data, std::int32_t, const char* message, std::int32_t) -> std::int32_t {
    *static_cast<std::string*>(const_cast<void*>(data)) = message;
    return 0;
  });
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  ASSERT_EQ(pdf.Append(), 0);
  EXPECT_EQ(pdf.CloseFile(), 0);
  EXPECT_EQ(reported, "CloseFile: Open page detected!");
  std::uint32_t size = 0;
  EXPECT_NE(pdf.GetBuffer(&size), nullptr);
  EXPECT_GT(size, 0u);
}

TEST(DocumentLifeCycle, UTF16PathAndRedirectedOutput) {
  const std::string memPath = TmpPath("engineobj_redirected.pdf");
  std::remove(memPath.c_str());
  std::u16string wide(memPath.begin(), memPath.end());
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFW(nullptr), 0);
  ASSERT_EQ(pdf.OpenOutputFileW(W(wide)), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  EXPECT_EQ(pdf.HaveOpenDoc(), 0);
  EXPECT_TRUE(QpdfCheck(memPath));
}

// A document whose writing fails leaves neither a success nor a file behind.
TEST(DocumentLifeCycle, CancelledCloseLeavesNoFile) {
  const std::string path = TmpPath("engineobj_cancelled.pdf");
  std::remove(path.c_str());
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.SetProgressProc(nullptr, nullptr, [](const void*, std::int32_t) -> std::int32_t { return 1; }), 0);
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  EXPECT_TRUE(FileExists(path));
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.CloseFile()), 0xDDFFFF28u);
  EXPECT_FALSE(FileExists(path));
  EXPECT_EQ(pdf.HaveOpenDoc(), 0);
  EXPECT_EQ(pdf.GetPageCount(), 0);
}

// Output that cannot take the bytes is reported as a write failure, and
// the document is gone.
TEST(DocumentLifeCycle, WriteFailureAtCloseReportsTheWriteError) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (!full) GTEST_SKIP() << "no /dev/full";
  static std::string message;
  message.clear();
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.SetOnErrorProc(nullptr, [](const void*, std::int32_t, const char* text, std::int32_t) -> std::int32_t {
    message = text;
    return 0;
  }), 0);
  ASSERT_EQ(pdf.BeginDoc(full), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.CloseFile()), 0xDFFFFE57u);
  EXPECT_EQ(message, "CloseFile: Cannot write data to output file!");
  EXPECT_EQ(pdf.HaveOpenDoc(), 0);
  std::fclose(full);
}

// The close looks fonts up by its own settings (standard fonts first, exact
// names) and gives the caller's settings back, after a kept memory
// document as after a written file.
TEST(DocumentLifeCycle, CloseUsesItsOwnFontSettingsAndRestoresTheCallers) {
  struct Seen {
    Tarvoni::CPDF* pdf = nullptr;
    std::int32_t order[4] = {-1, -1, -1, -1};
    std::int32_t selMode = -1;
    std::int32_t stdFonts = -1;
  };
  for (const bool toFile : {false, true}) {
    Tarvoni::CPDF pdf;
    Seen seen;
    seen.pdf = &pdf;
    ASSERT_EQ(pdf.SetProgressProc(&seen, nullptr, [](const void* data, std::int32_t) -> std::int32_t {
      auto* s = static_cast<Seen*>(const_cast<void*>(data));
      s->pdf->GetFontSearchOrder(s->order);
      s->selMode = s->pdf->GetFontSelMode();
      s->stdFonts = s->pdf->GetUseStdFonts();
      return 0;
    }), 0);
    const std::int32_t mine[4] = {2, 1, 0, 4};
    pdf.SetFontSearchOrder(mine);
    ASSERT_EQ(pdf.SetFontSelMode(2), 0);
    ASSERT_EQ(pdf.SetUseStdFonts(false), 0);
    const std::string path = TmpPath("engineobj_close_fonts.pdf");
    ASSERT_EQ(pdf.CreateNewPDFA(toFile ? path.c_str() : nullptr), 0);
    ASSERT_EQ(pdf.Append(), 0);
    ASSERT_EQ(pdf.EndPage(), 0);
    ASSERT_EQ(pdf.CloseFile(), 0);
    EXPECT_EQ(std::vector<std::int32_t>(seen.order, seen.order + 4), (std::vector<std::int32_t>{3, 0, 2, 1}));
    EXPECT_EQ(seen.selMode, 0);
    EXPECT_EQ(seen.stdFonts, 1);
    std::int32_t after[4] = {};
    pdf.GetFontSearchOrder(after);
    EXPECT_EQ(std::vector<std::int32_t>(after, after + 4), (std::vector<std::int32_t>{2, 1, 0, 4})) << toFile;
    EXPECT_EQ(pdf.GetFontSelMode(), 2);
    EXPECT_EQ(pdf.GetUseStdFonts(), 0);
  }
}

// Only a regular file is removed after a failed close: a named pipe given
// as the output stays (as /dev/null would).
TEST(DocumentLifeCycle, FailedCloseKeepsAnOutputThatIsNoRegularFile) {
  const std::string fifo = TmpPath("engineobj_output.fifo");
  std::remove(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.SetProgressProc(nullptr, nullptr, [](const void*, std::int32_t) -> std::int32_t { return 1; }), 0);
  ASSERT_EQ(pdf.CreateNewPDFA(fifo.c_str()), 0);  // opened for reading and writing: no wait for a reader
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.CloseFile()), 0xDDFFFF28u);
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));  // opening it to look would wait for a writer
  std::remove(fifo.c_str());
}

// A freed document leaves the file it opened where the caller asked for it,
// empty, whether the caller frees it, deletes the engine object or an error
// aborts it; only a file holding pages written early, a PDF without its
// end, is removed.
TEST(DocumentLifeCycle, FreedDocumentKeepsItsEmptyFileAndRemovesAPartlyWrittenOne) {
  enum class End { FreePDF, Delete, Abort };
  struct Case {
    const char* name;
    End end;
    bool flushed;
  };
  const Case cases[] = {
      {"FreePDF", End::FreePDF, false},        {"delete", End::Delete, false},
      {"abort", End::Abort, false},            {"FreePDF after flushing", End::FreePDF, true},
      {"delete after flushing", End::Delete, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TmpPath("engineobj_unfinished.pdf");
    std::remove(path.c_str());
    auto pdf = std::make_unique<Tarvoni::CPDF>();
    ASSERT_EQ(pdf->CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf->Append(), 0);
    ASSERT_EQ(pdf->EndPage(), 0);
    if (c.flushed) {
      ASSERT_GE(pdf->FlushPages(0), 0);
    }
    ASSERT_EQ(pdf->Append(), 0);
    if (c.end == End::FreePDF) {
      EXPECT_EQ(pdf->FreePDF(), 0);
    } else if (c.end == End::Delete) {
      pdf.reset();
    } else {
      pdf->SetErrorMode(Tarvoni::emValueError);
      EXPECT_LT(pdf->SetTabLen(0), 0);
      EXPECT_EQ(pdf->HaveOpenDoc(), 0);
    }
    EXPECT_EQ(FileExists(path), !c.flushed);
    if (!c.flushed) {
      EXPECT_EQ(std::filesystem::file_size(path), 0u);
    }
  }
}

// A new document replaces one still open: the open one is dropped (its
// file, with nothing written, stays empty) with a fatal report, and the new
// one begins.
TEST(DocumentLifeCycle, NewDocumentReplacesTheOpenOne) {
  const std::string first = TmpPath("replaced.pdf");
  const std::string second = TmpPath("replacing.pdf");
  Tarvoni::CPDF pdf;
  std::vector<std::string> reported;
  CollectMessages(pdf, reported);
  ASSERT_EQ(pdf.CreateNewPDFA(first.c_str()), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.Append(), 0);
  EXPECT_EQ(pdf.CreateNewPDFA(second.c_str()), 0);
  EXPECT_EQ(reported, std::vector<std::string>{"CreateNewPDF: An open PDF file was in memory!"});
  EXPECT_EQ(pdf.LastError(), 0);
  EXPECT_TRUE(FileExists(first));
  EXPECT_EQ(std::filesystem::file_size(first), 0u);
  EXPECT_EQ(pdf.HaveOpenDoc(), 1);
  EXPECT_EQ(pdf.GetPageCount(), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  EXPECT_TRUE(QpdfCheck(second));
  EXPECT_EQ(InfoField(RunTool("pdfinfo '" + second + "'"), "Pages"), "1");
}

// A page may not end inside a tag: the structure element would lack the
// rest of its content. The fatal report ends the document; a page whose
// tags are closed is written.
TEST(DocumentLifeCycle, PageEndingInsideATagIsFatal) {
  Tarvoni::CPDF pdf;
  std::vector<std::string> reported;
  CollectMessages(pdf, reported);
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  ASSERT_EQ(pdf.CreateStructureTree(), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.OpenTagA(Tarvoni::btP, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.EndPage()), 0xDFFFFE87u);
  EXPECT_EQ(reported, std::vector<std::string>{
                          "EndPage: Open tag found! All tags must be closed before closing a page or template!"});
  EXPECT_EQ(pdf.HaveOpenDoc(), 0);

  const std::string path = TmpPath("closed_tag.pdf");
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.CreateStructureTree(), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.OpenTagA(Tarvoni::btP, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(pdf.CloseTag(), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  EXPECT_TRUE(QpdfCheck(path));
}

// A finished document takes the open import file with it, unless the
// caller asked for global import files: those serve the next document too.
TEST(DocumentLifeCycle, ImportFilesEndWithTheDocumentUnlessGlobal) {
  const std::string source = TmpPath("import_source.pdf");
  WriteFile(source, one_page_file::StreamsPageFile({"1 0 0 rg 10 10 50 50 re f"}));
  for (const bool global : {false, true}) {
    Tarvoni::CPDF pdf;
    pdf.SetUseGlobalImpFiles(global);
    const std::string first = TmpPath(global ? "global_first.pdf" : "first.pdf");
    const std::string second = TmpPath(global ? "global_second.pdf" : "second.pdf");
    ASSERT_EQ(pdf.CreateNewPDFA(first.c_str()), 0);
    ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
    ASSERT_EQ(pdf.ImportPDFFile(1, 1.0, 1.0), 1);
    ASSERT_EQ(pdf.CloseFile(), 0);
    EXPECT_TRUE(QpdfCheck(first));
    ASSERT_EQ(pdf.CreateNewPDFA(second.c_str()), 0);
    if (global) {
      EXPECT_EQ(pdf.ImportPDFFile(1, 1.0, 1.0), 1) << pdf.GetErrorMessage();
    } else {
      EXPECT_EQ(static_cast<std::uint32_t>(pdf.ImportPDFFile(1, 1.0, 1.0)), 0xBFFFFF45u);
      EXPECT_EQ(static_cast<std::uint32_t>(pdf.GetInPageCount()), 0xBFFFFF45u);
    }
    ASSERT_EQ(pdf.CloseFile(), 0);
    EXPECT_TRUE(QpdfCheck(second));
    EXPECT_EQ(FirstFormContent(second).find("50 50 re") != std::string::npos, global);
  }
}

// A document kept in memory lets go of its import files when it is
// written, unless the caller keeps global import files.
TEST(DocumentLifeCycle, MemoryDocumentClosesItsImportFilesUnlessGlobal) {
  const std::string source = TmpPath("memory_close_import_source.pdf");
  WriteFile(source, one_page_file::StreamsPageFile({"1 0 0 rg 10 10 50 50 re f"}));
  const auto descriptorsOnSource = [&] {
    std::size_t count = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
      std::error_code link;
      if (std::filesystem::read_symlink(entry.path(), link) == source) ++count;
    }
    return count;
  };
  for (const bool global : {false, true}) {
    SCOPED_TRACE(global ? "global" : "not global");
    Tarvoni::CPDF pdf;
    pdf.SetUseGlobalImpFiles(global);
    ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
    ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
    ASSERT_EQ(pdf.ImportPDFFile(1, 1.0, 1.0), 1);
    ASSERT_EQ(descriptorsOnSource(), 1u);
    ASSERT_EQ(pdf.CloseFile(), 0);
    EXPECT_EQ(descriptorsOnSource(), global ? 1u : 0u);
    if (global) {
      EXPECT_EQ(pdf.GetInPageCount(), 1);
    } else {
      EXPECT_EQ(static_cast<std::uint32_t>(pdf.GetInPageCount()), 0xBFFFFF45u);
    }
    // The imported page was written before the file went.
    std::uint32_t size = 0;
    const std::uint8_t* bytes = pdf.GetBuffer(&size);
    ASSERT_NE(bytes, nullptr);
    const std::string out = TmpPath(global ? "memory_close_import_global.pdf" : "memory_close_import.pdf");
    WriteFile(out, std::string(reinterpret_cast<const char*>(bytes), size));
    EXPECT_TRUE(QpdfCheck(out));
    EXPECT_NE(FirstFormContent(out).find("50 50 re"), std::string::npos);
  }
}

// An error that aborts the document frees it as FreePDF does: the import
// file goes with it, unless the caller keeps global import files.
TEST(DocumentLifeCycle, AbortedDocumentTakesTheImportFileUnlessGlobal) {
  const std::string source = TmpPath("abort_import_source.pdf");
  WriteFile(source, one_page_file::StreamsPageFile({"1 0 0 rg 10 10 50 50 re f"}));
  for (const bool global : {false, true}) {
    SCOPED_TRACE(global ? "global" : "not global");
    Tarvoni::CPDF pdf;
    pdf.SetUseGlobalImpFiles(global);
    ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
    ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
    ASSERT_EQ(pdf.GetInPageCount(), 1);
    pdf.SetErrorMode(Tarvoni::emValueError);
    EXPECT_EQ(static_cast<std::uint32_t>(pdf.SetTabLen(0)), 0xF7FFFF8Du);
    EXPECT_EQ(pdf.HaveOpenDoc(), 0);
    pdf.SetErrorMode(0);
    ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
    if (global) {
      EXPECT_EQ(pdf.GetInPageCount(), 1);
      EXPECT_EQ(pdf.ImportPDFFile(1, 1.0, 1.0), 1) << pdf.GetErrorMessage();
    } else {
      EXPECT_EQ(static_cast<std::uint32_t>(pdf.GetInPageCount()), 0xBFFFFF45u);
      EXPECT_EQ(static_cast<std::uint32_t>(pdf.ImportPDFFile(1, 1.0, 1.0)), 0xBFFFFF45u);
    }
  }
}

// A page taken over from a file is written as one form whose content joins
// the page's streams; the end of a stream parts two operators, so the last
// token of one stream and the first of the next do not run together.
TEST(DocumentLifeCycle, JoinedContentStreamsKeepTheirOperatorsApart) {
  const std::string source = TmpPath("joined_streams_src.pdf");
  WriteFile(source, one_page_file::StreamsPageFile({"1 0 0 rg 10 10 50 50 re f", "0 1 0 rg 70 10 50 50 re f"}));
  const std::string path = TmpPath("joined_streams.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
  ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string report;
  EXPECT_TRUE(QpdfCheck(path, &report)) << report;
  EXPECT_EQ(RunTool("{ pdftoppm -r 72 '" + path + "' >/dev/null; }"), "") << "poppler reads the content cleanly";
  const rendered_page::Raster page = rendered_page::RenderFirstPageInBoth(path)[0].second;
  EXPECT_TRUE(rendered_page::Near(page.At(35, 35), {255, 0, 0})) << rendered_page::Str(page.At(35, 35));
  EXPECT_TRUE(rendered_page::Near(page.At(95, 35), {0, 255, 0})) << rendered_page::Str(page.At(95, 35));
}

// Streams taken over from a file never keep LZW: they are stored at the
// document's compression level, in PDF/A output as in any other.
TEST(DocumentLifeCycle, ImportedLZWStreamsAreStoredAtTheCompressionLevel) {
  const char lzw[] = "\x80\x1C\x0E\x46\x93\xB1\x84\xE8\x65\x10\x19\x20\xC6\x11\x60\x82\x05\x04\x83\x42\x21\x47\x43"
                     "\x0C\x04";  // "private data, private data"
  const std::string source = TmpPath("lzw_private_src.pdf");
  WriteFile(source, ReaderTest::MakePdf({
                        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R"
                            " /PieceInfo << /X << /LastModified (D:2020) /Private 5 0 R >> >> >>"},
                        {4, one_page_file::Stream("", "0 0 1 rg 10 10 50 50 re f")},
                        {5, one_page_file::Stream("/Filter /LZWDecode", std::string(lzw, sizeof(lzw) - 1))},
                    }));
  struct Case {
    const char* name;
    std::int32_t level, version;
    const char* filter;
  };
  constexpr std::int32_t pvPDF_1_4 = 4, pvPDFA_2b = 18, clNone = 0, clDefault = 1;
  for (const Case& c : {Case{"lzw_level1.pdf", clDefault, pvPDF_1_4, "/FlateDecode"},
                        Case{"lzw_level0.pdf", clNone, pvPDF_1_4, "None"},
                        Case{"lzw_pdfa.pdf", clDefault, pvPDFA_2b, "/FlateDecode"}}) {
    SCOPED_TRACE(c.name);
    const std::string path = TmpPath(c.name);
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf.SetCompressionLevel(c.level), 0);
    ASSERT_EQ(pdf.SetPDFVersion(c.version), 0);
    if (c.version == pvPDFA_2b) {
      ASSERT_GT(pdf.AddOutputIntentA("/usr/share/color/icc/sRGB.icc"), -1);
    }
    ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
    ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
    ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
    std::string report;
    EXPECT_TRUE(QpdfCheck(path, &report)) << report;
    const std::string found = RunTool(
        "/usr/bin/python3 -c \"import sys, pikepdf\n"
        "with pikepdf.open(sys.argv[1]) as p:\n"
        "    for o in p.objects:\n"
        "        if isinstance(o, pikepdf.Stream) and o.read_bytes() == b'private data, private data':\n"
        "            print(o.get('/Filter'))\n\" '" + path + "'");
    EXPECT_EQ(found, std::string(c.filter) + "\n");
  }
}

// Custom entries named like the keys the Info dictionary gets anyway do not
// repeat those keys; a custom name of its own is written beside them.
TEST(DocumentLifeCycle, CustomInfoEntriesDoNotRepeatTheEnginesKeys) {
  const std::string path = TmpPath("info_custom_keys.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.SetDocInfoA(diTitle, "Real title"), 0);
  for (const char* name : {"Title", "CreationDate", "ModDate", "Trapped", "Producer"})
    ASSERT_EQ(pdf.SetDocInfoExA(diCustom, name, "custom"), 0) << name;
  ASSERT_EQ(pdf.SetDocInfoExA(diCustom, "Author", "Custom author"), 0);  // no Author entry of its own
  pdf.SetTrapped(true);
  ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
  std::string report;
  EXPECT_TRUE(QpdfCheck(path, &report)) << report;
  EXPECT_EQ(report.find("duplicated key"), std::string::npos) << report;
  const std::string info = RunTool(
      "/usr/bin/python3 -c \"import sys, pikepdf\n"
      "with pikepdf.open(sys.argv[1]) as p:\n"
      "    i = p.trailer.Info\n"
      "    print(i.Title, i.Author, i.Producer, i.Trapped, str(i.ModDate)[:2], str(i.CreationDate)[:2])\n\" '" +
      path + "'");
  EXPECT_EQ(info, "Real title Custom author Tarvoni 4.0.1.3 /True D: D:\n");
}

} // namespace

}  // namespace document_output_test

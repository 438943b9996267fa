// Questions about the import file as a whole (encryption, signatures, XFA,
// trapping, collections, form fields, document information and metadata):
// edge cases on small files, and every corpus file against what qpdf reads.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "corpus_sample.h"
#include "script_facts.h"
#include "run_tool.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/reader/reader_test_support.h"
#include "test_requirements.h"
#include "test_build.h"

namespace import_queries_test {

using namespace Tarvoni;
using ReaderTest::MakePdf;
using ReaderTest::MinimalObjects;
using ReaderTest::TObject;

namespace {

// The casts turn values with the top bit set into negative numbers, so these codes compare equal
// to the signed results of the calls and cannot be mistaken for a count or a 0/1 answer.
constexpr std::int32_t kNoImportFile = static_cast<std::int32_t>(0xBFFFFF45u);
constexpr std::int32_t kPageNotFound = static_cast<std::int32_t>(0xBFFFFF44u);
constexpr std::int32_t kNullPointer = static_cast<std::int32_t>(0xF7FFFF18u);

// A document whose catalog carries the given entries, with further objects
// from number 4 on.
std::string WithCatalog(const std::string& entries, std::vector<TObject> extra = {},
                        const std::string& trailer = "/Root 1 0 R") {
  // Element 0 is overwritten whole, so it has to be object 1, the one the default trailer names as
  // /Root. The new body points to 2 0 R for the page tree, which MinimalObjects must go on
  // supplying under that number.
  std::vector<TObject> objects = MinimalObjects(std::move(extra));
  objects[0].Body = "<< /Type /Catalog /Pages 2 0 R " + entries + " >>";
  return MakePdf(objects, trailer);
}

// The dict argument holds bare entries without the angle brackets. /Length counts the data alone,
// not the line break before endstream: "<xdp/>" gives 6.
std::string Stream(const std::string& data, const std::string& dict = "") {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Every test gets a fresh instance from SetUp, so no import file is open until the test calls
// Open. Tests with a table call Open again on the same instance and expect the queries to answer
// for the newest file.
class ImportQueries : public ::testing::Test {
 protected:
  void SetUp() override { pdf = NewPDF(); }
  void TearDown() override { DeletePDF(pdf); }
  // The bytes are stored in the fixture first and the stored copy is handed over, because callers
  // pass temporaries that would be gone after the call. The result is 0 on success.
  std::int32_t Open(const std::string& bytes) {
    m_Bytes = bytes;
    return OpenImportBuffer(pdf, m_Bytes.data(), static_cast<std::uint32_t>(m_Bytes.size()), 0, nullptr);
  }
  IPDF* pdf = nullptr;

 private:
  std::string m_Bytes;
};

TEST_F(ImportQueries, WithoutAnImportFileEachQueryReportsIt) {
  const std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  std::int32_t code = 0, unicode = 0;
  const char* key = nullptr;
  const void* value = nullptr;
  EXPECT_EQ(GetInEncryptionFlags(pdf), kNoImportFile);
  EXPECT_EQ(GetInIsEncrypted(pdf), kNoImportFile);
  EXPECT_EQ(GetInIsCollection(pdf), kNoImportFile);
  EXPECT_EQ(GetInIsSigned(pdf), kNoImportFile);
  EXPECT_EQ(GetInIsTrapped(pdf), kNoImportFile);
  EXPECT_EQ(GetInIsXFAForm(pdf), kNoImportFile);
  EXPECT_EQ(GetInFieldCount(pdf), kNoImportFile);
  EXPECT_EQ(GetInDocInfoEx(pdf, 0, &code, &key, &value, &unicode), kNoImportFile);
  // The two forms of this query report failure differently: the flat function gives a plain 0, the
  // method of the interface gives the error code.
  EXPECT_EQ(GetInMetadata(pdf, 0, &data, &size), 0);
  EXPECT_EQ(pdf->GetInMetadata(0, &data, &size), kNoImportFile);
}

// Each row: catalog entries, further objects, trailer extra, then the
// answers of the form queries.
TEST_F(ImportQueries, FormSignatureXfaAndCollectionAnswers) {
  // Signed needs the bit of value 2 in /SigFlags: 3 and 2 answer 1, while 1 answers 0. XFA needs a
  // stream or an array with at least one element, so a string or an empty array answers 0. The
  // field count is the length of /Fields: the rows with 5 0 R, 6 0 R and 9 0 R supply no such
  // objects, yet their entries count.
  struct {
    const char* name;
    std::string catalog;
    std::vector<TObject> extra;
    std::int32_t signedAnswer, xfa, collection, fields;
  } const cases[] = {
      {"no form", "", {}, 0, 0, 0, 0},
      {"signatures exist, not append-only", "/AcroForm << /SigFlags 1 /Fields [] >>", {}, 0, 0, 0, 0},
      {"append-only", "/AcroForm << /SigFlags 3 /Fields [5 0 R 6 0 R] >>", {}, 1, 0, 0, 2},
      {"append-only through a reference", "/AcroForm 4 0 R", {{4, "<< /SigFlags 7 0 R /Fields 8 0 R >>"}, {7, "2"}, {8, "[9 0 R]"}}, 1, 0, 0, 1},
      {"signature flags of another type", "/AcroForm << /SigFlags /Two >>", {}, 0, 0, 0, 0},
      {"empty XFA array", "/AcroForm << /XFA [] >>", {}, 0, 0, 0, 0},
      {"XFA array of one element", "/AcroForm << /XFA [(template)] >>", {}, 0, 1, 0, 0},
      {"XFA stream", "/AcroForm << /XFA 4 0 R >>", {{4, Stream("<xdp/>")}}, 0, 1, 0, 0},
      {"XFA string", "/AcroForm << /XFA (xdp) >>", {}, 0, 0, 0, 0},
      {"XFA reference that leads nowhere", "/AcroForm << /XFA 40 0 R >>", {}, 0, 0, 0, 0},
      {"empty form dictionary", "/AcroForm << >>", {}, 0, 0, 0, 0},
      {"collection", "/Collection << /Type /Collection /View /D >>", {}, 0, 0, 1, 0},
      {"collection of another type", "/Collection /D", {}, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Open(WithCatalog(c.catalog, c.extra)), 0);
    EXPECT_EQ(GetInIsSigned(pdf), c.signedAnswer);
    EXPECT_EQ(GetInIsXFAForm(pdf), c.xfa);
    EXPECT_EQ(GetInIsCollection(pdf), c.collection);
    EXPECT_EQ(GetInFieldCount(pdf), c.fields);
    // No row has an encrypted document, so both answers are fixed here instead of being columns of
    // the table.
    EXPECT_EQ(GetInIsEncrypted(pdf), 0);
    EXPECT_EQ(GetInEncryptionFlags(pdf), 0);
  }
}

TEST_F(ImportQueries, OnlyTheNameTrueMeansTrapped) {
  // The type counts as well as the text: the boolean true and the string (True) answer 0. The last
  // row is a reference to object 5, which holds the name /True, so it must be followed before the
  // comparison.
  struct {
    const char* value;
    std::int32_t trapped;
  } const cases[] = {
      {"/True", 1}, {"true", 0}, {"(True)", 0}, {"/False", 0}, {"/Unknown", 0}, {"5 0 R", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Object 5 is present in every row, though just the row with the reference uses it.
    const std::string bytes = WithCatalog("", {{4, std::string("<< /Trapped ") + c.value + " >>"}, {5, "/True"}},
                                          "/Root 1 0 R /Info 4 0 R");
    ASSERT_EQ(Open(bytes), 0);
    EXPECT_EQ(GetInIsTrapped(pdf), c.trapped);
  }
}

TEST_F(ImportQueries, DocumentInformationByIndexSkipsOtherValues) {
  // Six entries give four indexes. The name under /Trapped and the number under /Count are passed
  // over without leaving a gap, so Title is 0, Source 1, Author 2 and Empty 3. Source counts
  // because its reference leads to a string, and Empty counts although its string has no
  // characters.
  const std::string bytes = WithCatalog(
      "", {{4, "<< /Trapped /False /Title (A) /Count 5 /Source 5 0 R /Author <FEFF00C4> /Empty () >>"}, {5, "(Scan)"}},
      "/Root 1 0 R /Info 4 0 R");
  ASSERT_EQ(Open(bytes), 0);
  EXPECT_EQ(GetInDocInfoCount(pdf), 4);
  // Title and Author have codes of their own, 5 and 0. Source and Empty are not standard keys and
  // share code 8, so only the returned key tells them apart. The Author bytes FEFF 00C4 are a byte
  // order mark and one character, hence a length of 1.
  struct {
    std::int32_t code;
    const char* key;
    std::u16string value;
  } const expected[] = {{5, "Title", u"A"}, {8, "Source", u"Scan"}, {0, "Author", u"\u00C4"}, {8, "Empty", u""}};
  for (std::int32_t i = 0; i < 4; ++i) {
    // The starting values differ from every expected result, so an output that the call fails to
    // set shows up as a mismatch. For the empty entry this proves that the value pointer is reset
    // to null.
    std::int32_t code = -1, unicode = 7;
    const char* key = nullptr;
    const void* value = "stale";
    const std::int32_t n = GetInDocInfoEx(pdf, i, &code, &key, &value, &unicode);
    // The result counts UTF-16 units, without a terminator.
    EXPECT_EQ(n, static_cast<std::int32_t>(expected[i].value.size())) << i;
    EXPECT_EQ(code, expected[i].code) << i;
    ASSERT_NE(key, nullptr);
    EXPECT_STREQ(key, expected[i].key);
    // An empty entry has its key but no value, and no value is no Unicode.
    const bool hasValue = !expected[i].value.empty();
    EXPECT_EQ(unicode, hasValue ? 1 : 0) << i;
    if (hasValue) {
      // The string is built without a length, so this also relies on the value ending in a zero
      // unit.
      EXPECT_EQ(std::u16string(static_cast<const char16_t*>(value)), expected[i].value) << i;
    } else {
      EXPECT_EQ(value, nullptr) << i;
    }
  }
  // Past the last entry the outputs stay as they were.
  std::int32_t code = 77, unicode = 5;
  const char* key = "unchanged";
  const void* value = nullptr;
  EXPECT_EQ(GetInDocInfoEx(pdf, 4, &code, &key, &value, &unicode), 0);
  EXPECT_EQ(code, 77);
  EXPECT_STREQ(key, "unchanged");
  // Index 0 is valid, so the missing key pointer is the sole cause of this error.
  EXPECT_EQ(GetInDocInfoEx(pdf, 0, &code, nullptr, &value, &unicode), kNullPointer);
}

TEST_F(ImportQueries, MetadataOfTheDocumentAndOfAPage) {
  // Page numbers follow the order of /Kids, not the object numbers: object 3 is page 1 and object
  // 6 is page 2. Page 1 has no /Metadata, to show what a page without its own answers.
  std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
      {4, Stream("<x:xmpmeta>document</x:xmpmeta>", "/Type /Metadata /Subtype /XML")},
      {5, Stream("<x:xmpmeta>page two</x:xmpmeta>", "/Type /Metadata /Subtype /XML")},
      {6, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Metadata 5 0 R >>"},
  };
  ASSERT_EQ(Open(MakePdf(objects)), 0);
  // Both 0 and -1 ask for the document's metadata. Page 1 succeeds with empty data and does not
  // fall back to the document's.
  struct {
    std::int32_t page;
    std::string text;
  } const cases[] = {{0, "<x:xmpmeta>document</x:xmpmeta>"}, {-1, "<x:xmpmeta>document</x:xmpmeta>"},
                     {1, ""}, {2, "<x:xmpmeta>page two</x:xmpmeta>"}};
  for (const auto& c : cases) {
    // Stale values again, so that the empty answer for page 1 has to be written by the call. Its
    // data pointer may be null, which the check below allows for.
    const std::uint8_t* data = reinterpret_cast<const std::uint8_t*>("stale");
    std::uint32_t size = 99;
    ASSERT_EQ(GetInMetadata(pdf, c.page, &data, &size), 1) << c.page;
    EXPECT_EQ(std::string(data ? reinterpret_cast<const char*>(data) : "", size), c.text) << c.page;
  }
  const std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  // The document has two pages, so 3 is the first number past the end.
  EXPECT_EQ(GetInMetadata(pdf, 3, &data, &size), 0);
  EXPECT_EQ(pdf->GetInMetadata(3, &data, &size), kPageNotFound);
  EXPECT_EQ(pdf->GetInMetadata(0, nullptr, &size), kNullPointer);
}

// ------------------------------------------------------------------ corpus

std::string Corpus(const std::string& rel) { return std::string(TARVONI_CORPUS_DIR) + "/" + rel; }

using script_facts::Quote;

// Hex keeps a value on one line even if it contains line breaks. The loop variable must be
// unsigned: as a signed char, a byte such as C4 would be negative and index outside the digits.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Converts n UTF-16 units and does not look for a terminator, so zeros inside the text are kept.
std::string UTF8(const char16_t* text, std::int32_t n) {
  std::string out;
  for (std::int32_t i = 0; i < n; ++i) {
    std::uint32_t c = text[i];
    // A high surrogate joins the next unit if that is a low one, and the bound on i keeps the look
    // ahead inside the text. D83D DE00 becomes 10000 + F400 + 200 = 1F600 in hex, written as F0 9F
    // 98 80. A lone surrogate falls through to the three-byte form.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // For example 00C4 becomes C3 84.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The same facts as qpdf_document_facts.py prints, from the engine (info
// lines sorted by key). Values that qpdf calls binary are not compared.
std::string EngineFacts(IPDF* pdf, const std::string& qpdfFacts) {
  // The text is compared as a whole with the script's output, so the wording and order of the
  // lines here must change together with the script.
  std::ostringstream out;
  out << "encrypted " << GetInIsEncrypted(pdf) << "\n";
  out << "flags " << GetInEncryptionFlags(pdf) << "\n";
  out << "signed " << GetInIsSigned(pdf) << "\n";
  out << "xfa " << GetInIsXFAForm(pdf) << "\n";
  out << "trapped " << GetInIsTrapped(pdf) << "\n";
  out << "collection " << GetInIsCollection(pdf) << "\n";
  out << "fields " << GetInFieldCount(pdf) << "\n";
  const std::int32_t count = GetInDocInfoCount(pdf);
  out << "infocount " << count << "\n";
  std::vector<std::string> info;
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t code = 0, unicode = 0;
    const char* key = nullptr;
    const void* value = nullptr;
    const std::int32_t n = GetInDocInfoEx(pdf, i, &code, &key, &value, &unicode);
    const std::string name = key ? key : "";
    // The value is read only for a positive length, so an error or an empty entry leaves the text
    // empty without touching the pointer.
    const std::string text = n > 0 ? Hex(UTF8(static_cast<const char16_t*>(value), n)) : std::string();
    // The line break in the search makes it match a lone dash. Hex digits contain no dash, so a
    // real value is not taken for this mark. The engine's line then gets the same dash, which
    // takes the value out of the comparison but still checks the key.
    const bool binary = qpdfFacts.find("info " + name + " -\n") != std::string::npos;
    info.push_back("info " + name + " " + (binary ? "-" : text) + "\n");
  }
  // The engine lists entries by its own index, so they need sorting before they can match the
  // script's order.
  std::sort(info.begin(), info.end());
  for (const std::string& line : info) out << line;
  const std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  // Here too the reference's mark is repeated, so that metadata it gives no facts for cannot cause
  // a difference.
  if (qpdfFacts.find("metadata - -") != std::string::npos) {
    out << "metadata - -\n";
  } else if (const std::int32_t rc = pdf->GetInMetadata(0, &data, &size); rc == 0) {
    // Eight hex digits and the terminator fit easily. Empty metadata gets a checksum of zero
    // without a call on a pointer that may be null.
    char crc[16];
    std::snprintf(crc, sizeof(crc), "%08lx", size ? crc32(0, data, size) : 0ul);
    out << "metadata " << size << " " << crc << "\n";
  } else {
    // The error code goes into the text, so a failed query appears in the comparison as a
    // differing line.
    out << "metadata error " << rc << "\n";
  }
  return out.str();
}

// What qpdf reads about each file, by path (one qpdf_document_facts.py run
// for all of them).
std::map<std::string, std::string> QpdfFacts(const std::vector<std::pair<std::string, std::string>>& files) {
  // One line per file: the path, a tab and the password, which is empty if none is known.
  const std::string list = std::string(test_build::OutputRoot()) + "/import_queries_files.txt";
  {
    // The inner block closes the stream, so the list is completely written before the script reads
    // it.
    std::ofstream out(list);
    for (const auto& f : files) out << f.first << "\t" << f.second << "\n";
  }
  const std::string text = test_tools::RunTool("/usr/bin/python3 " TARVONI_QPDF_FACTS " < " + Quote(list) + " 2>/dev/null");
  std::map<std::string, std::string> facts;
  std::istringstream in(text);
  std::string line, current;
  while (std::getline(in, line)) {
    // A "file " line starts a new section. If it ends in " error", the current path is cleared and
    // the lines up to the next "file " line are dropped, so that file has no entry in the map and
    // the caller skips it.
    if (line.rfind("file ", 0) == 0) {
      current = line.substr(5);
      if (current.size() > 6 && current.compare(current.size() - 6, 6, " error") == 0) current.clear();
      continue;
    }
    if (!current.empty()) facts[current] += line + "\n";
  }
  return facts;
}

TEST_F(ImportQueries, CorpusFilesAnswerAsQpdfReadsThem) {
  NEED_CORPUS(std::filesystem::exists(Corpus("README.md")));
  // Passwords of the encrypted files that need one (open or owner).
  const std::map<std::string, std::pair<std::string, std::int32_t>> passwords = {
      {"pdfjs-bug1782186.pdf", {"Hello", 1}},
      {"pdfminer-aes-256-m.pdf", {"baz", 0}},
      {"pypdf-r5-owner-password.pdf", {"asdfzxcv", 1}},
      {"qpdf-enc-R2-V1-O_master.pdf", {"master", 1}},
      {"qpdf-enc-R3-V2-U_view-O_view.pdf", {"view", 0}},
      {"qpdf-enc-XI-R6-V5-O_master.pdf", {"master", 1}},
      {"samplefiles-libreoffice-writer-password.pdf", {"openpassword", 0}},
      {"pdfminer-rc4-40.pdf", {"baz", 0}},
      {"pdfminer-aes-128.pdf", {"foo", 1}},
      {"pdfminer-aes-256-r6.pdf", {"usersecret", 0}},
      {"qpdf-encrypted-40-bit-R3.pdf", {"623", 0}},
      {"qpdf-enc-long-password.pdf", {"asdf asdf asdf asdf asdf asdf qwer", 1}},
      {"qpdf-nontrivial-crypt-filter.pdf", {"asdfqwer", 0}},
  };
  std::vector<std::pair<std::string, std::string>> files;
  for (const char* folder : {"pdf/valid", "pdf/encrypted"}) {
    // The folders are read without their subfolders, in whatever order the file system gives.
    for (const auto& entry : std::filesystem::directory_iterator(Corpus(folder))) {
      if (entry.path().extension() != ".pdf") continue;
      const auto known = passwords.find(entry.path().filename().string());
      files.emplace_back(entry.path().string(), known != passwords.end() ? known->second.first : std::string());
    }
  }
  // The list is cut down before the script runs, so both readers work on the same files.
  files = corpus_sample::Take(files);
  const std::map<std::string, std::string> expected = QpdfFacts(files);
  int compared = 0, encrypted = 0;
  for (const auto& f : files) {
    SCOPED_TRACE(f.first);
    // The list carries the password but not its type, so the table is consulted again. Files not
    // in it are opened with type 0 and an empty password.
    const auto known = passwords.find(std::filesystem::path(f.first).filename().string());
    const std::int32_t pwdType = known != passwords.end() ? known->second.second : 0;
    // The path is the key, so the script must print it exactly as it was given. This lookup is
    // tested before the file is opened, so skipping a file unknown to the script leaves nothing to
    // close.
    const auto facts = expected.find(f.first);
    // Files that need a password not listed, or whose security handler the
    // reader or qpdf does not support, are not compared.
    if (facts == expected.end() || OpenImportFileA(pdf, f.first.c_str(), pwdType, f.second.c_str()) < 0) continue;
    // qpdf-encrypted-positive-P.pdf writes /P as the unsigned 4294967292,
    // which both read as -4.
    const std::string engine = EngineFacts(pdf, facts->second), reference = facts->second;
    // A mismatch does not end the test: the file is still counted and closed, and the rest are
    // compared as well.
    EXPECT_EQ(engine, reference);
    ++compared;
    // Adds the 0 or 1 of the query, which has to be asked while the file is still open.
    encrypted += GetInIsEncrypted(pdf);
    CloseImportFile(pdf);
  }
  // Files can be skipped silently in the loop, so these lower limits keep the test from passing
  // when little or nothing was compared.
  EXPECT_GE(compared, corpus_sample::AtLeast(100));
  EXPECT_GE(encrypted, corpus_sample::AtLeast(15));
}

} // namespace

}  // namespace import_queries_test

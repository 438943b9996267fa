// Embedded files: attached from disk or memory under unique names, read
// back, associated with the catalog, pages and templates, and deleted. The
// files pass qpdf --check; pdfdetach lists and extracts them byte for byte;
// qpdf --json shows their checksums, dates and /AF entries.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/engine_md5.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/navigation_errors.h"
#include "tarvoni/annotations/pdf_annot_types.h"
#include "tarvoni/api/pdf_annotation_types.h"
#include "tarvoni/navigation/collection/pdf_collection.h"
#include "tarvoni/navigation/collection/pdf_collection_field.h"

namespace embedded_files_test {

using namespace engineobj_test;
using Tarvoni::CPDF;

namespace {

const std::uint16_t* W(const char16_t* text) { return reinterpret_cast<const std::uint16_t*>(text); }

constexpr std::int32_t kInvalidHandle = Tarvoni::EngineErr::kInvalidHandle;
constexpr std::int32_t kBufferTooShort = static_cast<std::int32_t>(0xF7FFFF6Bu);
constexpr std::int32_t kFileTooShort = static_cast<std::int32_t>(0xBFFFFF60u);

std::string Hex(const std::uint8_t* bytes, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

std::string BinaryData(std::size_t n) {
  std::string bytes(n, '\0');
  std::uint32_t x = 12345;
  for (auto& c : bytes) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

// The tree key of an embedded file as UTF-8.
std::string KeyOf(const Tarvoni::TPDFFileSpec& record) {
  if (!record.Name) return "(none)";
  if (!record.NameUnicode) return static_cast<const char*>(record.Name);
  std::string out;
  for (const auto* u = static_cast<const std::uint16_t*>(record.Name); *u; ++u)
    out += *u < 0x80 ? static_cast<char>(*u) : '?';
  return out;
}

class EmbeddedFiles : public ::testing::Test {
 protected:
  void Begin(const std::string& name) {
    path = TmpPath(name);
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf.Append(), 0);
    ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
  }
  void Close() {
    ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
    std::string out;
    EXPECT_TRUE(QpdfCheck(path, &out)) << out;
  }
  CPDF pdf;
  std::string path;
};

// Two files, one from disk and compressed, one from memory and stored as it
// is: pdfdetach lists both and gives back the exact bytes; qpdf --json shows
// the MD5 checksums of the uncompressed data, the sizes and the dates.
TEST_F(EmbeddedFiles, TwoFilesAreListedAndExtractedByteForByte) {
  const std::string onDisk = BinaryData(70000) + std::string(5000, 'a');
  const std::string diskPath = TmpPath("emb_source_report.pdf");
  WriteFile(diskPath, onDisk);
  const std::string inMemory = "name;value\nalpha;1\nbeta;2\n";

  Begin("emb_two_files.pdf");
  EXPECT_EQ(pdf.AttachFileA(diskPath.c_str(), "The report", true), 0);
  EXPECT_EQ(pdf.AttachFileExW(inMemory.data(), static_cast<std::uint32_t>(inMemory.size()), W(u"data \u00e9.csv"),
                              W(u"Values \u4e2d"), false),
            1);
  EXPECT_EQ(pdf.GetEmbeddedFileCount(), 2);
  Close();

  const std::string list = RunTool("pdfdetach -list '" + path + "'");
  EXPECT_NE(list.find("2 embedded files"), std::string::npos) << list;
  EXPECT_NE(list.find("emb_source_report.pdf"), std::string::npos) << list;
  EXPECT_NE(list.find("data \xc3\xa9.csv"), std::string::npos) << list;

  const std::string dir = TmpPath("emb_two_files_out");
  RunTool("rm -rf '" + dir + "' && mkdir -p '" + dir + "'");
  int status = -1;
  const std::string saved = RunTool("cd '" + dir + "' && pdfdetach -saveall '" + path + "'", &status);
  EXPECT_EQ(status, 0) << saved;
  EXPECT_EQ(ReadFile(dir + "/emb_source_report.pdf"), onDisk);
  EXPECT_EQ(ReadFile(dir + "/data \xc3\xa9.csv"), inMemory);

  const std::string json = RunTool("qpdf --json --json-key=attachments '" + path + "'");
  std::uint8_t digest[16];
  Tarvoni::EngineMD5(onDisk.data(), onDisk.size(), digest);
  EXPECT_NE(json.find("\"checksum\": \"" + Hex(digest, 16) + "\""), std::string::npos) << json;
  Tarvoni::EngineMD5(inMemory.data(), inMemory.size(), digest);
  EXPECT_NE(json.find("\"checksum\": \"" + Hex(digest, 16) + "\""), std::string::npos) << json;
  const std::string objects = RunTool("qpdf --json --json-key=qpdf '" + path + "'");
  EXPECT_NE(objects.find("\"/Size\": 75000"), std::string::npos) << objects;
  EXPECT_NE(json.find("\"mimetype\": \"application/octet-stream\""), std::string::npos) << json;  // .csv: not known
  EXPECT_NE(json.find("\"mimetype\": \"application/pdf\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"description\": \"The report\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"creationdate\": \"20"), std::string::npos) << json;
  EXPECT_NE(json.find("\"modificationdate\": \"20"), std::string::npos) << json;
  std::remove(diskPath.c_str());
}

// Names already in the tree get a number in front; the file is still
// found by its file name. The MIME type follows the extension without
// regard to case.
TEST_F(EmbeddedFiles, TakenNamesGetANumberAndTypesFollowTheExtension) {
  Begin("emb_names.pdf");
  const char data[] = "%PDF-1.4 not really";
  struct Case {
    const char* name;
    std::int32_t handle;
    const char* key;
    const char* type;
  } cases[] = {
      {"a.pdf", 0, "a.pdf", "application/pdf"},
      {"a.pdf", 1, "1a.pdf", "application/pdf"},
      {"a.pdf", 2, "2a.pdf", "application/pdf"},
      {"B.PDF", 3, "B.PDF", "application/pdf"},
      {"backup.tar.gz", 4, "backup.tar.gz", "application/x-gzip"},
      {"README", 5, "README", "application/octet-stream"},
      {".profile", 6, ".profile", "application/octet-stream"},
      {"x..txt", 7, "x..txt", "application/octet-stream"},
      {"photo.JpEg", 8, "photo.JpEg", "image/jpeg"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(pdf.AttachFileExA(data, sizeof data - 1, c.name, nullptr, true), c.handle) << c.name;
    Tarvoni::TPDFFileSpec record;
    ASSERT_EQ(pdf.GetEmbeddedFile(static_cast<std::uint32_t>(c.handle), &record, false), 0);
    EXPECT_STREQ(static_cast<const char*>(record.Name), c.key);
    EXPECT_STREQ(record.FileName, c.name);
    EXPECT_STREQ(record.MIMEType, c.type) << c.name;
  }
  EXPECT_EQ(pdf.FindEmbeddedFileW(W(u"a.pdf")), 0);
  EXPECT_EQ(pdf.FindEmbeddedFileW(W(u"backup.tar.gz")), 4);
  EXPECT_EQ(pdf.FindEmbeddedFileW(W(u"1a.pdf")), -1);  // a key, not a file name
  // 8-bit names are Windows-1252 text, or UTF-8 in UTF-8 mode.
  ASSERT_EQ(pdf.AttachFileExW(data, sizeof data - 1, W(u"caf\u00E9.txt"), nullptr, false), 9);
  EXPECT_EQ(pdf.FindEmbeddedFileA("backup.tar.gz"), 4);
  EXPECT_EQ(pdf.FindEmbeddedFileA("caf\xE9.txt"), 9);
  EXPECT_EQ(pdf.FindEmbeddedFileA("caf\xC3\xA9.txt"), -1);
  EXPECT_EQ(pdf.FindEmbeddedFileA(nullptr), -1);
  const std::uint32_t flags = static_cast<std::uint32_t>(pdf.GetGStateFlags());
  pdf.SetGStateFlags(32, false);
  EXPECT_EQ(pdf.FindEmbeddedFileA("caf\xC3\xA9.txt"), 9);
  EXPECT_EQ(pdf.FindEmbeddedFileA("caf\xE9.txt"), -1);
  pdf.SetGStateFlags(flags, true);
  Close();
  const std::string list = RunTool("pdfdetach -list '" + path + "'");
  EXPECT_NE(list.find("10 embedded files"), std::string::npos) << list;
}

// Read back compressed and decompressed: the checksum is the MD5 digest of
// the uncompressed bytes either way.
TEST_F(EmbeddedFiles, ReadBackGivesDataSizeAndChecksum) {
  Begin("emb_readback.pdf");
  const std::string bytes = std::string(4000, 'z') + BinaryData(1000);
  ASSERT_EQ(pdf.AttachFileExW(bytes.data(), static_cast<std::uint32_t>(bytes.size()), W(u"notes.txt"), W(u"d"),
                              true),
            0);
  std::uint8_t digest[16];
  Tarvoni::EngineMD5(bytes.data(), bytes.size(), digest);
  Tarvoni::TPDFFileSpec record;
  ASSERT_EQ(pdf.GetEmbeddedFile(0, &record, false), 0);
  EXPECT_EQ(record.Compressed, 1);
  EXPECT_LT(record.BufSize, bytes.size());
  EXPECT_EQ(record.FileSize, static_cast<std::int32_t>(bytes.size()));
  ASSERT_NE(record.CheckSum, nullptr);
  EXPECT_EQ(Hex(record.CheckSum, 16), Hex(digest, 16));
  ASSERT_NE(record.CreationDate, nullptr);
  EXPECT_EQ(std::string(record.CreationDate, 2), "D:");
  EXPECT_STREQ(record.CreationDate, record.ModDate);
  EXPECT_EQ(record.DescriptionUnicode, 0);  // stored 8-bit where every character allows
  ASSERT_EQ(pdf.GetEmbeddedFile(0, &record, true), 0);
  EXPECT_EQ(record.Compressed, 0);
  EXPECT_EQ(record.BufSize, bytes.size());
  ASSERT_NE(record.Buffer, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(record.Buffer), record.BufSize), bytes);
  EXPECT_EQ(Hex(record.CheckSum, 16), Hex(digest, 16));
  Close();
  const std::string dir = TmpPath("emb_readback_out");
  RunTool("rm -rf '" + dir + "' && mkdir -p '" + dir + "'");
  RunTool("cd '" + dir + "' && pdfdetach -saveall '" + path + "'");
  EXPECT_EQ(ReadFile(dir + "/notes.txt"), bytes);
}

// /AF of the catalog, a page and a template; one file twice on one object
// is listed once; a file has the relationship set last.
TEST_F(EmbeddedFiles, AssociatedFilesShowInCatalogPagesAndTemplates) {
  Begin("emb_af.pdf");
  const char data[] = "<invoice/>";
  ASSERT_EQ(pdf.AttachFileExA(data, sizeof data - 1, "invoice.xml", nullptr, false), 0);
  ASSERT_EQ(pdf.AttachFileExA(data, sizeof data - 1, "source.xml", nullptr, false), 1);
  const std::int32_t tmpl = pdf.BeginTemplate(100, 100);
  ASSERT_GE(tmpl, 0);
  ASSERT_EQ(pdf.EndTemplate(), 0);
  ASSERT_EQ(pdf.EditPage(1), 0);
  ASSERT_EQ(pdf.PlaceTemplate(tmpl, 10, 10, 0, 0), 0);
  ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
  EXPECT_EQ(pdf.AssociateEmbFile(1, 0, 1, 0), 0);  // catalog, Data
  EXPECT_EQ(pdf.AssociateEmbFile(1, 0, 1, 0), 0);  // again: still one entry
  EXPECT_EQ(pdf.AssociateEmbFile(4, 1, 0, 0), 0);  // page 1, Associated
  EXPECT_EQ(pdf.AssociateEmbFile(4, 1, 2, 1), 0);  // page 1, Source
  EXPECT_EQ(pdf.AssociateEmbFile(5, tmpl, 3, 1), 0);  // template, Supplement (set last)
  Close();
  const std::string json = RunTool("qpdf --json --json-key=qpdf '" + path + "'");
  EXPECT_NE(json.find("\"/AFRelationship\": \"/Associated\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"/AFRelationship\": \"/Supplement\""), std::string::npos) << json;
  EXPECT_EQ(json.find("\"/AFRelationship\": \"/Data\""), std::string::npos);
  EXPECT_EQ(json.find("\"/AFRelationship\": \"/Source\""), std::string::npos);
  // The catalog lists one file, the page two, the template one.
  std::size_t afArrays = 0;
  for (std::size_t at = json.find("\"/AF\": ["); at != std::string::npos; at = json.find("\"/AF\": [", at + 1)) {
    const std::size_t end = json.find(']', at);
    const std::string items = json.substr(at, end - at);
    std::size_t refs = 0;
    for (std::size_t r = items.find(" 0 R"); r != std::string::npos; r = items.find(" 0 R", r + 1)) ++refs;
    afArrays += refs;
  }
  EXPECT_EQ(afArrays, 4u) << json;  // 1 (catalog) + 2 (page) + 1 (template)
}

// /AF of an annotation, a form field and an image: qpdf reads each object's
// array with the file; handles of other kinds or out of range are refused.
TEST_F(EmbeddedFiles, AssociatedFilesShowOnAnnotationsFieldsAndImages) {
  Begin("emb_af_objects.pdf");
  const char data[] = "<data/>";
  ASSERT_EQ(pdf.AttachFileExA(data, sizeof data - 1, "data.xml", nullptr, false), 0);
  ASSERT_EQ(pdf.EditPage(1), 0);
  const std::int32_t note = pdf.TextAnnotA(10, 10, 20, 20, "Me", "Note", 0, false);
  const std::int32_t field = pdf.CreateTextField("name", -1, false, 0, 50, 50, 100, 20);
  const std::uint8_t pixels[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  const std::int32_t image = pdf.InsertRawImage(pixels, 24, 0, 2, 2, 100, 100, 20, 20);
  ASSERT_GE(note, 0);
  ASSERT_GE(field, 0);
  ASSERT_GE(image, 0);
  ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
  EXPECT_EQ(pdf.AssociateEmbFile(0, note, 1, 0), 0);   // annotation
  EXPECT_EQ(pdf.AssociateEmbFile(2, field, 1, 0), 0);  // field
  EXPECT_EQ(pdf.AssociateEmbFile(3, image, 1, 0), 0);  // image
  EXPECT_EQ(pdf.AssociateEmbFile(3, image, 1, 0), 0);  // again: still one entry
  EXPECT_EQ(pdf.AssociateEmbFile(0, 99, 1, 0), kInvalidHandle);
  EXPECT_EQ(pdf.AssociateEmbFile(2, 99, 1, 0), kInvalidHandle);
  EXPECT_EQ(pdf.AssociateEmbFile(3, 99, 1, 0), kInvalidHandle);
  Close();
  const std::string script =
      "import sys, json\n"
      "objects = json.load(sys.stdin)['qpdf'][1]\n"
      "for key, o in sorted(objects.items()):\n"
      "    d = o.get('value') or o.get('stream', {}).get('dict') or {}\n"
      "    if isinstance(d, dict) and '/AF' in d:\n"
      "        kind = d.get('/Subtype') or d.get('/FT')\n"
      "        print(kind, len(d['/AF']))\n";
  const std::string listed =
      RunTool("qpdf --json=2 --json-key=qpdf '" + path + "' | /usr/bin/python3 -c \"" + script + "\" | sort");
  EXPECT_EQ(listed, "/Image 1\n/Text 1\n/Widget 1\n");
}

// Bad input is refused with the error that names it.
TEST_F(EmbeddedFiles, BadInputGivesClearErrors) {
  Begin("emb_errors.pdf");
  const char data[] = "x";
  EXPECT_EQ(pdf.AttachFileExA(data, 0, "a.txt", nullptr, false), kBufferTooShort);
  EXPECT_EQ(pdf.AttachFileExA(nullptr, 1, "a.txt", nullptr, false), kBufferTooShort);
  EXPECT_EQ(pdf.AttachFileExA(nullptr, 0, "", nullptr, false), Tarvoni::NavErr::kNullString);  // name first
  EXPECT_EQ(pdf.AttachFileExW(data, 1, nullptr, nullptr, false), Tarvoni::NavErr::kNullString);
  EXPECT_EQ(pdf.AttachFileA(TmpPath("emb_does_not_exist.bin").c_str(), nullptr, false),
            Tarvoni::EngineErr::kCannotOpenFile);
  const std::string empty = TmpPath("emb_empty.bin");
  WriteFile(empty, "");
  EXPECT_EQ(pdf.AttachFileA(empty.c_str(), nullptr, false), kFileTooShort);
  // A file larger than one stream can hold is refused before it is read
  // (a sparse file takes no disk space).
  const std::string huge = TmpPath("emb_huge.bin");
  RunTool("truncate -s 3G '" + huge + "'");
  EXPECT_EQ(pdf.AttachFileA(huge.c_str(), nullptr, false), Tarvoni::EngineErr::kInvalidValue);
  std::remove(huge.c_str());
  std::remove(empty.c_str());
  EXPECT_EQ(pdf.GetEmbeddedFileCount(), 0);

  Tarvoni::TPDFFileSpec record;
  EXPECT_EQ(pdf.GetEmbeddedFile(0, &record, false), kInvalidHandle);
  EXPECT_EQ(pdf.GetEmbeddedFile(0, nullptr, false), Tarvoni::EngineErr::kNullPointer);
  EXPECT_EQ(pdf.DeleteEmbeddedFile(0), kInvalidHandle);
  EXPECT_EQ(pdf.AssociateEmbFile(1, 0, 0, 0), kInvalidHandle);
  ASSERT_EQ(pdf.AttachFileExA(data, 1, "a.txt", nullptr, false), 0);
  EXPECT_EQ(pdf.AssociateEmbFile(4, 0, 0, 0), kInvalidHandle);  // pages count from 1
  EXPECT_EQ(pdf.AssociateEmbFile(4, 2, 0, 0), kInvalidHandle);  // one page only
  EXPECT_EQ(pdf.AssociateEmbFile(5, 7, 0, 0), kInvalidHandle);  // no such template
  EXPECT_EQ(pdf.AssociateEmbFile(6, 0, 0, 0), Tarvoni::EngineErr::kEnumUndefined);
  EXPECT_EQ(pdf.AssociateEmbFile(1, 0, 0, 1), kInvalidHandle);
  EXPECT_EQ(pdf.GetEmbeddedFile(0x40000000u, &record, false), kInvalidHandle);
  EXPECT_EQ(pdf.FindEmbeddedFileW(nullptr), -1);

  // Deleting the only file removes the tree; the next one is handle 0 again.
  EXPECT_EQ(pdf.DeleteEmbeddedFile(0), 0);
  EXPECT_EQ(pdf.GetEmbeddedFileCount(), 0);
  EXPECT_EQ(pdf.FindEmbeddedFileW(W(u"a.txt")), -1);
  ASSERT_EQ(pdf.AttachFileExA(data, 1, "b.txt", nullptr, false), 0);
  Close();
  const std::string list = RunTool("pdfdetach -list '" + path + "'");
  EXPECT_NE(list.find("1 embedded files"), std::string::npos) << list;
  EXPECT_NE(list.find("b.txt"), std::string::npos) << list;
}

// The messages handed to the error callback.
std::int32_t KeepMessage(const void* data, std::int32_t, const char* message, std::int32_t) {
  static_cast<std::vector<std::string>*>(const_cast<void*>(data))->push_back(message ? message : "");
  return 0;
}

// A file that cannot be read is reported under the operation's name with
// the message of its cause, nothing else in between.
TEST_F(EmbeddedFiles, AFileThatCannotBeReadIsReportedWithItsCause) {
  Begin("emb_read_errors.pdf");
  std::vector<std::string> messages;
  pdf.SetOnErrorProc(&messages, KeepMessage);
  const std::string empty = TmpPath("emb_empty_source.txt");
  WriteFile(empty, "");
  const std::string missing = TmpPath("emb_missing_source.txt");
  const std::u16string missing16(missing.begin(), missing.end());
  struct Case {
    const char* what;
    std::int32_t rc;
    std::int32_t code;
    const char* message;
  } cases[] = {
      {"missing, 8-bit", pdf.AttachFileA(missing.c_str(), nullptr, false), Tarvoni::EngineErr::kCannotOpenFile,
       "AttachFile: Cannot open file!"},
      {"empty", pdf.AttachFileA(empty.c_str(), nullptr, false), kFileTooShort,
       "AttachFile: File size is shorter than expected!"},
      {"missing, UTF-16", pdf.AttachFileW(W(missing16.c_str()), nullptr, false), Tarvoni::EngineErr::kCannotOpenFile,
       "AttachFile: Cannot open file!"},
  };
  ASSERT_EQ(messages.size(), 3u);
  for (const Case& c : cases) {
    EXPECT_EQ(c.rc, c.code) << c.what;
    EXPECT_EQ(messages[static_cast<std::size_t>(&c - cases)], c.message) << c.what;
  }
  EXPECT_EQ(pdf.GetEmbeddedFileCount(), 0);
  pdf.SetOnErrorProc(nullptr, nullptr);
  Close();
  std::remove(empty.c_str());
}

// An 8-bit path reaches the file system as it was given, in both text
// modes, also when it is not UTF-8 (a Latin-1 file name on disk). The name
// of the attachment is the part after the last slash: UTF-8 where it is,
// else Windows-1252 text.
TEST_F(EmbeddedFiles, EightBitPathsOpenTheFileTheyName) {
  Begin("emb_paths.pdf");
  const std::string latinDir = TmpPath("d\xE9");
  std::filesystem::create_directories(latinDir);
  struct Case {
    std::string path;
    bool utf8Mode;
    const char* fileName;  // the record's 8-bit file name
  } cases[] = {
      {TmpPath("caf\xE9.txt"), false, "caf\xE9.txt"},
      {TmpPath("caf\xE9.txt"), true, "caf\xE9.txt"},
      {latinDir + "/inner.txt", false, "inner.txt"},
      {TmpPath("\xC3\xBC" "ber.txt"), false, "\xFC" "ber.txt"},
      {TmpPath("\xC3\xBC" "ber.txt"), true, "\xFC" "ber.txt"},
  };
  const std::uint32_t flags = static_cast<std::uint32_t>(pdf.GetGStateFlags());
  for (const Case& c : cases) {
    const std::size_t n = static_cast<std::size_t>(&c - cases);
    SCOPED_TRACE(n);
    const std::string bytes = "file " + std::to_string(n) + "\n";
    WriteFile(c.path, bytes);
    pdf.SetGStateFlags(c.utf8Mode ? 32 : flags, !c.utf8Mode);
    const std::int32_t handle = pdf.AttachFileA(c.path.c_str(), nullptr, false);
    ASSERT_GE(handle, 0) << pdf.GetErrorMessage();
    Tarvoni::TPDFFileSpec record;
    ASSERT_EQ(pdf.GetEmbeddedFile(static_cast<std::uint32_t>(handle), &record, false), 0);
    EXPECT_STREQ(record.FileName, c.fileName);
    ASSERT_NE(record.Buffer, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(record.Buffer), record.BufSize), bytes);
  }
  pdf.SetGStateFlags(flags, true);
  Close();
  const std::string list = RunTool("pdfdetach -list '" + path + "'");
  EXPECT_NE(list.find("5 embedded files"), std::string::npos) << list;
  EXPECT_NE(list.find("caf\xC3\xA9.txt"), std::string::npos) << list;
  EXPECT_NE(list.find("\xC3\xBC" "ber.txt"), std::string::npos) << list;
}

// A no-break space in a file's name survives into the name readers give it,
// from an 8-bit name as from a UTF-16 one.
TEST_F(EmbeddedFiles, NoBreakSpacesStayInTheNamesReadersSee) {
  Begin("emb_no_break_space.pdf");
  ASSERT_EQ(pdf.AttachFileExA("one", 3, "a\xA0" "b.txt", nullptr, false), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.AttachFileExW("two", 3, W(u"c\u00A0d.txt"), nullptr, false), 1) << pdf.GetErrorMessage();
  Close();
  const std::string list = RunTool("pdfdetach -list '" + path + "'");
  EXPECT_NE(list.find("1: a\xC2\xA0" "b.txt"), std::string::npos) << list;
  EXPECT_NE(list.find("2: c\xC2\xA0" "d.txt"), std::string::npos) << list;
}

// The record tells a file with a collection item from one without, and
// names the same item on every call.
TEST_F(EmbeddedFiles, TheRecordTellsWhetherAFileHasACollectionItem) {
  Begin("emb_collection_item.pdf");
  ASSERT_EQ(pdf.AttachFileExA("one", 3, "one.txt", nullptr, false), 0);
  ASSERT_EQ(pdf.AttachFileExA("two", 3, "two.txt", nullptr, false), 1);
  ASSERT_EQ(pdf.CreateCollection(Tarvoni::civDetails), 0);
  ASSERT_EQ(pdf.CreateCollectionFieldA(Tarvoni::cisCustomString, 0, "Title", "title", true, false), 0);
  ASSERT_EQ(pdf.CreateColItemStringA(0, "title", "hello", nullptr), 0);
  Tarvoni::TPDFFileSpec record;
  ASSERT_EQ(pdf.GetEmbeddedFile(0, &record, false), 0);
  const std::int32_t item = record.ColItem;
  EXPECT_NE(item, 0);
  ASSERT_EQ(pdf.GetEmbeddedFile(1, &record, false), 0);
  EXPECT_EQ(record.ColItem, 0);
  ASSERT_EQ(pdf.GetEmbeddedFile(0, &record, true), 0);
  EXPECT_EQ(record.ColItem, item);
  Close();
  EXPECT_NE(RunTool("qpdf --json --json-key=qpdf '" + path + "'").find("\"/title\": \"u:hello\""),
            std::string::npos);
}

// Embedded files are packed at the best compression setting: the zlib
// header says so (level field 3) and the data come back unchanged.
TEST_F(EmbeddedFiles, CompressedFilesArePackedAtTheBestSetting) {
  Begin("emb_best_compression.pdf");
  const std::string text = "A short note that is packed anyway. A short note that is packed anyway.\n";
  ASSERT_EQ(pdf.AttachFileExA(text.data(), static_cast<std::uint32_t>(text.size()), "note.txt", nullptr, true), 0);
  Tarvoni::TPDFFileSpec record;
  ASSERT_EQ(pdf.GetEmbeddedFile(0, &record, false), 0);
  ASSERT_EQ(record.Compressed, 1);
  ASSERT_GE(record.BufSize, 2u);
  const auto* packed = static_cast<const std::uint8_t*>(record.Buffer);
  EXPECT_EQ(packed[0] & 0x0F, 8);   // deflate
  EXPECT_EQ(packed[1] >> 6, 3);     // the best level
  Close();
  const std::string dir = TmpPath("emb_best_compression_out");
  RunTool("rm -rf '" + dir + "' && mkdir -p '" + dir + "'");
  RunTool("cd '" + dir + "' && pdfdetach -saveall '" + path + "'");
  EXPECT_EQ(ReadFile(dir + "/note.txt"), text);
}

// Thousands of files of one name each get the next number at once; the
// numbers are those of a search from 1: a name taken directly is skipped,
// and numbers freed by deleting come back, the lowest first.
TEST_F(EmbeddedFiles, ThousandsOfFilesOfOneNameAreNumberedQuickly) {
  Begin("emb_many_of_one_name.pdf");
  constexpr std::int32_t kFiles = 5000;
  const auto start = std::chrono::steady_clock::now();
  for (std::int32_t i = 0; i < kFiles; ++i) ASSERT_EQ(pdf.AttachFileExA("x", 1, "x.txt", nullptr, false), i);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A search from 1 for each file took about 12 s here in a release build;
  // the bound leaves room for sanitized builds on a loaded machine.
  EXPECT_LT(seconds, 5.0);
  auto key = [&](std::int32_t handle) {
    Tarvoni::TPDFFileSpec record;
    if (pdf.GetEmbeddedFile(static_cast<std::uint32_t>(handle), &record, false) != 0) return std::string("(error)");
    return KeyOf(record);
  };
  EXPECT_EQ(key(0), "x.txt");
  EXPECT_EQ(key(1), "1x.txt");
  EXPECT_EQ(key(kFiles - 1), "4999x.txt");
  EXPECT_EQ(key(pdf.AttachFileExW("x", 1, W(u"x.txt"), nullptr, false)), "5000x.txt");
  ASSERT_GE(pdf.AttachFileExA("x", 1, "5001x.txt", nullptr, false), 0);
  EXPECT_EQ(key(pdf.AttachFileExA("x", 1, "x.txt", nullptr, false)), "5002x.txt");
  ASSERT_EQ(key(7), "7x.txt");
  ASSERT_EQ(pdf.DeleteEmbeddedFile(7), 0);
  ASSERT_EQ(key(3), "3x.txt");
  ASSERT_EQ(pdf.DeleteEmbeddedFile(3), 0);
  EXPECT_EQ(key(pdf.AttachFileExA("x", 1, "x.txt", nullptr, false)), "3x.txt");
  EXPECT_EQ(key(pdf.AttachFileExW("x", 1, W(u"x.txt"), nullptr, false)), "7x.txt");
  EXPECT_EQ(key(pdf.AttachFileExA("x", 1, "x.txt", nullptr, false)), "5003x.txt");
  EXPECT_EQ(pdf.FindEmbeddedFileA("5001x.txt"), kFiles - 1);  // two files before it were deleted
  Close();
}

// The file of a file attachment annotation is read back through the handle
// GetAnnotEx gives for it, as a file of the document's list is.
TEST_F(EmbeddedFiles, AnAttachmentAnnotationsFileIsReadThroughItsRecordsHandle) {
  path = TmpPath("emb_annot.pdf");
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.Append(), 0);
  const std::string file = TmpPath("emb_annot_data.txt");
  const std::string bytes = "attached to the page\n";
  WriteFile(file, bytes);
  const std::int32_t annot = pdf.FileAttachAnnotA(50, 50, Tarvoni::faiPushPin, "me", "notes", file.c_str(), false);
  ASSERT_GE(annot, 0) << pdf.GetErrorMessage();
  Tarvoni::TPDFAnnotationEx record{};
  ASSERT_EQ(pdf.GetAnnotEx(annot, &record), 0) << pdf.GetErrorMessage();
  ASSERT_NE(record.EmbeddedFile, -1);
  Tarvoni::TPDFFileSpec spec;
  ASSERT_EQ(pdf.GetEmbeddedFile(static_cast<std::uint32_t>(record.EmbeddedFile), &spec, true), 0)
      << pdf.GetErrorMessage();
  ASSERT_NE(spec.Buffer, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(spec.Buffer), spec.BufSize), bytes);
  EXPECT_STREQ(spec.FileName, "emb_annot_data.txt");
  // A handle of another annotation, or past the list, selects nothing.
  const std::int32_t note = pdf.TextAnnotA(100, 100, 100, 50, "me", "note", 0, false);
  ASSERT_GE(note, 0);
  EXPECT_EQ(pdf.GetEmbeddedFile(0x40000000u | static_cast<std::uint32_t>(note), &spec, false), kInvalidHandle);
  EXPECT_EQ(pdf.GetEmbeddedFile(0x40000000u | 1000u, &spec, false), kInvalidHandle);
  ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
  Close();
  std::remove(file.c_str());
}

// Deleting the file a portable collection opens with leaves the collection
// without an initial document, instead of naming a file that is gone.
TEST_F(EmbeddedFiles, DeletingTheCollectionsInitialFileDropsIt) {
  Begin("emb_collection_initial.pdf");
  ASSERT_EQ(pdf.AttachFileExA("a", 1, "a.txt", nullptr, false), 0);
  ASSERT_EQ(pdf.AttachFileExA("b", 1, "b.txt", nullptr, false), 1);
  ASSERT_EQ(pdf.CreateCollection(Tarvoni::civDetails), 0);
  ASSERT_EQ(pdf.SetColDefFile(1), 0);
  EXPECT_EQ(pdf.DeleteEmbeddedFile(0), 0);  // another file: /D stays
  Close();
  EXPECT_NE(RunTool("mutool show '" + path + "' trailer/Root/Collection/D 2>&1").find("b.txt"), std::string::npos);

  Begin("emb_collection_deleted.pdf");
  ASSERT_EQ(pdf.AttachFileExA("a", 1, "a.txt", nullptr, false), 0);
  ASSERT_EQ(pdf.CreateCollection(Tarvoni::civDetails), 0);
  ASSERT_EQ(pdf.SetColDefFile(0), 0);
  EXPECT_EQ(pdf.DeleteEmbeddedFile(0), 0);
  ASSERT_EQ(pdf.AttachFileExA("c", 1, "c.txt", nullptr, false), 0);
  Close();
  const std::string initial = RunTool("mutool show '" + path + "' trailer/Root/Collection/D 2>&1");
  EXPECT_EQ(initial.find(".txt"), std::string::npos) << initial;
  EXPECT_NE(RunTool("mutool show '" + path + "' trailer/Root/Collection/View 2>&1").find("/D"), std::string::npos);
}

} // namespace

}  // namespace embedded_files_test

// Navigation of import files: bookmarks, named destinations, page labels,
// attachments, document JavaScript, article threads and actions. A whole
// file imported into a new document keeps what qpdf reads of them; a page
// range keeps only what leads to its pages; loops are cut with log entries.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "corpus_sample.h"
#include "import_fixture.h"
#include "script_facts.h"
#include "tarvoni/api/engine_md5.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_callbacks.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/reader/reader_test_support.h"
#include "test_requirements.h"
#include "test_build.h"

namespace import_navigation_test {

using namespace Tarvoni;
using engineobj_test::QpdfCheck;
using engineobj_test::RunTool;
using ReaderTest::MakePdf;
using ReaderTest::TObject;

namespace {

using script_facts::Quote;

using import_fixture::kImportAll;
constexpr std::int32_t kNoImportFile = static_cast<std::int32_t>(0xBFFFFF45u);

std::string TmpPath(const std::string& name) { return std::string(test_build::OutputRoot()) + "/navigation_" + name; }

// What qpdf_navigation_facts.py prints, by file.
std::map<std::string, std::string> NavigationFacts(const std::vector<std::string>& files) {
  return script_facts::FactsByFile(TARVONI_QPDF_NAVIGATION, script_facts::ListFileOfTest("navigation_"), files);
}

std::string Facts(const std::string& file) { return NavigationFacts({file})[file]; }

// Three pages with a nested outline (colours, styles, a closed branch, a
// go-to action, a named destination, a URI action chained to a script),
// destinations in /Dests and in the name tree, labels, an attachment,
// document JavaScript, an article thread and an open action.
std::string NavigationDocument() {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /Outlines 10 0 R /Dests 30 0 R /Names 31 0 R "
          "/PageLabels << /Nums [0 << /S /r >> 1 << /S /D /St 5 /P (A-) >>] >> /Threads [40 0 R] "
          "/OpenAction [4 0 R /Fit] /PageMode /UseOutlines >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 6 0 R /B [41 0 R] >>"},
      {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 6 0 R /B [42 0 R] "
          "/AA << /O 20 0 R >> >>"},
      {5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 6 0 R >>"},
      {6, "<< /Length 0 >>\nstream\n\nendstream"},
      {10, "<< /Type /Outlines /First 11 0 R /Last 14 0 R /Count 4 >>"},
      {11, "<< /Title (Chapter 1) /Parent 10 0 R /Next 14 0 R /First 12 0 R /Last 13 0 R /Count 2 "
           "/Dest [3 0 R /XYZ 0 400 0] /C [1 0 0] /F 2 >>"},
      {12, "<< /Title (Section 1.1) /Parent 11 0 R /Next 13 0 R /A << /S /GoTo /D [4 0 R /FitH 300] >> >>"},
      {13, "<< /Title (Section 1.2) /Parent 11 0 R /Prev 12 0 R /Dest (third) >>"},
      {14, "<< /Title <FEFF004300680061007000740065007200200032> /Parent 10 0 R /Prev 11 0 R /First 15 0 R "
           "/Last 15 0 R /Count -1 /Dest [5 0 R /Fit] >>"},
      {15, "<< /Title (Web) /Parent 14 0 R /A 20 0 R >>"},
      {20, "<< /S /URI /URI (https://example.com/) /Next 21 0 R >>"},
      {21, "<< /S /JavaScript /JS (app.alert\\(1\\);) >>"},
      {30, "<< /first [3 0 R /Fit] /second << /D [4 0 R /XYZ 10 20 0] >> >>"},
      {31, "<< /Dests 32 0 R /JavaScript << /Names [(init) 21 0 R] >> /EmbeddedFiles 33 0 R >>"},
      {32, "<< /Kids [34 0 R] >>"},
      {33, "<< /Names [(notes.txt) 35 0 R] >>"},
      {34, "<< /Limits [(third) (third)] /Names [(third) [5 0 R /FitB]] >>"},
      {35, "<< /Type /Filespec /F (notes.txt) /UF (notes.txt) /Desc (Notes) /EF << /F 36 0 R >> >>"},
      {36, "<< /Type /EmbeddedFile /Subtype /text#2Fplain /Length 11 /Params << /ModDate (D:20240102030405Z) >> >>\n"
           "stream\nhello world\nendstream"},
      {40, "<< /Type /Thread /I << /Title (Story) >> /F 41 0 R >>"},
      {41, "<< /Type /Bead /T 40 0 R /N 42 0 R /V 42 0 R /P 3 0 R /R [10 10 100 100] >>"},
      {42, "<< /Type /Bead /T 40 0 R /N 41 0 R /V 41 0 R /P 4 0 R /R [20 20 200 200] >>"},
  };
  return MakePdf(objects);
}

class ImportNavigation : public import_fixture::ImportDocumentTest {
 protected:
  ImportNavigation() : ImportDocumentTest("navigation_") {}
};

TEST_F(ImportNavigation, AWholeFileKeepsItsNavigation) {
  const std::string source = Source("whole_source.pdf", NavigationDocument());
  const std::string expected = Facts(source);
  // The source as qpdf reads it: the test document says what it should.
  EXPECT_EQ(expected,
            "outline 0 1 open Chapter 1\n"
            "outline 1 2 - Section 1.1\n"
            "outline 1 3 - Section 1.2\n"
            "outline 0 3 closed Chapter 2\n"
            "outline 1 0 - Web\n"
            "dest 1 first\n"
            "dest 2 second\n"
            "dest 3 third\n"
            "label 1 /r 1 \n"
            "label 2 /D 5 A-\n"
            "attachment notes.txt 11 5eb63bbbe01eeed093cb22bb8f5acdc3\n"
            "javascript init\n"
            "thread 0 1 2\n");
  const std::string output = ImportWhole(source, "whole_output.pdf");
  EXPECT_EQ(Facts(output), expected);
  // The chained actions, the open action and the page's trigger event are
  // written as the engine's own.
  const std::string json = RunTool("qpdf --qdf --object-streams=disable " + Quote(output) + " -");
  EXPECT_NE(json.find("/URI (https://example.com/)"), std::string::npos);
  EXPECT_NE(json.find("/S /JavaScript"), std::string::npos);
  EXPECT_NE(json.find("/OpenAction"), std::string::npos);
  EXPECT_NE(json.find("/AA"), std::string::npos);
}

// ---- A file that encrypts only its embedded files (RC4, revision 4).

std::string Md5(const std::string& data) {
  std::uint8_t digest[16];
  EngineMD5(data.data(), data.size(), digest);
  return std::string(reinterpret_cast<const char*>(digest), 16);
}

std::string Rc4(const std::string& key, const std::string& data) {
  std::uint8_t state[256];
  for (int i = 0; i < 256; ++i) state[i] = static_cast<std::uint8_t>(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + state[i] + static_cast<std::uint8_t>(key[static_cast<std::size_t>(i) % key.size()])) & 255;
    std::swap(state[i], state[j]);
  }
  std::string out = data;
  for (std::size_t k = 0, i = 0, j = 0; k < out.size(); ++k) {
    i = (i + 1) & 255;
    j = (j + state[i]) & 255;
    std::swap(state[i], state[j]);
    out[k] = static_cast<char>(out[k] ^ state[(state[i] + state[j]) & 255]);
  }
  return out;
}

// RC4 applied 20 times with the key's bytes xor 0 to 19.
std::string Rc4Twenty(const std::string& key, std::string data) {
  for (int round = 0; round < 20; ++round) {
    std::string k = key;
    for (char& c : k) c = static_cast<char>(c ^ round);
    data = Rc4(k, data);
  }
  return data;
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
  return out;
}

// One page and one attachment, object 8, whose data only the user password
// "user" decrypts: the document itself opens without a password.
std::string EmbeddedFilesOnlyEncrypted(const std::string& attachment) {
  static const unsigned char kPad[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                         0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                         0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
  const std::string pad(reinterpret_cast<const char*>(kPad), 32);
  auto padded = [&](const std::string& password) { return (password + pad).substr(0, 32); };
  auto md5Fifty = [&](std::string h) {
    for (int i = 0; i < 50; ++i) h = Md5(h.substr(0, 16));
    return h;
  };
  const std::string id(16, '\x42');
  const std::string owner = Rc4Twenty(md5Fifty(Md5(padded("owner"))), padded("user"));
  const std::string p("\xFC\xFF\xFF\xFF", 4);  // /P -4
  const std::string key = md5Fifty(Md5(padded("user") + owner + p + id));
  const std::string user = Rc4Twenty(key, Md5(pad + id)) + std::string(16, '\0');
  const std::string objectKey = Md5(key + std::string("\x08\x00\x00\x00\x00", 5));
  const std::string sealed = Rc4(objectKey, attachment);
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(a.txt) 7 0 R] >> >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
      {6, "<< /Filter /Standard /V 4 /R 4 /Length 128 /P -4 /CF << /StdCF << /CFM /V2 /Length 16 >> >> "
          "/StmF /Identity /StrF /Identity /EFF /StdCF /O <" + Hex(owner) + "> /U <" + Hex(user) + "> >>"},
      {7, "<< /Type /Filespec /F (a.txt) /UF (a.txt) /EF << /F 8 0 R >> >>"},
      {8, import_fixture::Stream("/Type /EmbeddedFile", sealed)},
  };
  return MakePdf(objects, "/Root 1 0 R /Encrypt 6 0 R /ID [<" + Hex(id) + "> <" + Hex(id) + ">]");
}

// Opened without the password, the attachment's data cannot be decrypted:
// it is not imported, rather than written in clear as its encrypted bytes.
TEST_F(ImportNavigation, AttachmentsEncryptedApartFromTheDocumentAreNotImportedWithoutThePassword) {
  const std::string secret = "secret file data";
  const std::string source = Source("eff_only_source.pdf", EmbeddedFilesOnlyEncrypted(secret));
  int status = 0;
  // The source as qpdf reads it: "user" is its user password, and only
  // embedded files are encrypted.
  const std::string encryption = RunTool("qpdf --password=user --show-encryption " + Quote(source), &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(encryption.find("Supplied password is user password"), std::string::npos) << encryption;
  EXPECT_NE(encryption.find("stream encryption method: none\nstring encryption method: none\n"
                            "file encryption method: RC4"),
            std::string::npos)
      << encryption;
  RunTool("qpdf --check --password=user " + Quote(source), &status);
  EXPECT_EQ(status, 0);
  const std::string output = ImportWhole(source, "eff_only_output.pdf");
  const std::string qdf = RunTool("qpdf --qdf --object-streams=disable " + Quote(output) + " -");
  EXPECT_EQ(qdf.find("/Type /EmbeddedFile\n"), std::string::npos) << qdf;
  EXPECT_EQ(qdf.find("/EF "), std::string::npos) << qdf;
}

// The document numbers the named destinations of the name tree before
// those of the older /Dests dictionary.
TEST_F(ImportNavigation, NamedDestinationsOfTheTreeComeBeforeThoseOfTheDictionary) {
  const std::string source = Source("numbered_source.pdf", NavigationDocument());
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("numbered_output.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 3);
  const struct {
    const char* name;
    std::int32_t page;
  } expected[] = {{"third", 3}, {"first", 1}, {"second", 2}};
  ASSERT_EQ(pdf->GetNamedDestCount(), 3);
  for (std::int32_t i = 0; i < 3; ++i) {
    TPDFNamedDest record{};
    record.StructSize = sizeof(record);
    ASSERT_EQ(pdf->GetNamedDest(i, &record), 0) << i;
    ASSERT_NE(record.NameA, nullptr) << i;
    EXPECT_EQ(std::string(record.NameA, static_cast<std::size_t>(record.NameLen)), expected[i].name) << i;
    EXPECT_EQ(record.DestPage, expected[i].page) << i;
  }
  Close(output);
  CloseImportFile(pdf);
  EXPECT_NE(Facts(output).find("dest 1 first\ndest 2 second\ndest 3 third\n"), std::string::npos);
}

TEST_F(ImportNavigation, APageRangeKeepsOnlyWhatLeadsToItsPages) {
  const std::string source = Source("range_source.pdf", NavigationDocument());
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("range_output.pdf");
  // Page 2 of the file only, into the document's first page.
  ASSERT_EQ(Append(pdf), 1);
  EXPECT_EQ(ImportPageEx(pdf, 2, 1.0, 1.0), 0);
  EXPECT_EQ(EndPage(pdf), 1);
  EXPECT_EQ(ImportCatalogObjects(pdf), 1);
  Close(output);
  EXPECT_EQ(Facts(output),
            "outline 0 0 open Chapter 1\n"
            "outline 1 1 - Section 1.1\n"
            "outline 1 0 - Section 1.2\n"
            "outline 0 0 closed Chapter 2\n"
            "outline 1 0 - Web\n"
            "dest 1 second\n"
            "label 1 /D 5 A-\n"
            "attachment notes.txt 11 5eb63bbbe01eeed093cb22bb8f5acdc3\n"
            "javascript init\n"
            "thread 0 1\n");
  EXPECT_TRUE(Logged("A bookmark leads to a page that was not imported, its destination is dropped!"));
  EXPECT_TRUE(Logged("A named destination leads to a page that was not imported, it is dropped!"));
  EXPECT_TRUE(Logged("Article beads on pages that were not imported are dropped!"));
}

// Pages exchanged, moved and deleted after their import: what the catalog
// brings later leads to where each page is now, and nowhere for a page
// that is gone.
TEST_F(ImportNavigation, PagesRearrangedAfterTheirImportKeepTheirLinks) {
  const std::string source = Source("rearranged_source.pdf", NavigationDocument());
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("rearranged_output.pdf");
  for (std::int32_t page = 1; page <= 3; ++page) {
    ASSERT_EQ(Append(pdf), 1);
    EXPECT_EQ(ImportPageEx(pdf, page, 1.0, 1.0), 0);
    EXPECT_EQ(EndPage(pdf), 1);
  }
  // The file's pages 1 2 3 become 3 2 1, then 2 1 3, then 2 3.
  ASSERT_EQ(pdf->ExchangePages(1, 3), 0);
  ASSERT_EQ(pdf->MovePage(1, 3), 0);
  ASSERT_EQ(pdf->DeletePage(2), 2);
  EXPECT_EQ(ImportCatalogObjects(pdf), 1);
  Close(output);
  CloseImportFile(pdf);
  EXPECT_EQ(Facts(output),
            "outline 0 0 open Chapter 1\n"
            "outline 1 1 - Section 1.1\n"
            "outline 1 2 - Section 1.2\n"
            "outline 0 2 closed Chapter 2\n"
            "outline 1 0 - Web\n"
            "dest 1 second\n"
            "dest 2 third\n"
            "label 1 /D 5 A-\n"
            "attachment notes.txt 11 5eb63bbbe01eeed093cb22bb8f5acdc3\n"
            "javascript init\n"
            "thread 0 1\n");
  EXPECT_TRUE(Logged("A bookmark leads to a page that was not imported, its destination is dropped!"));
}

TEST_F(ImportNavigation, LoopsAreCutWithLogEntries) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /Outlines 10 0 R /OpenAction 20 0 R /AA << /WC 22 0 R /XX 21 0 R >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
      {10, "<< /Type /Outlines /First 11 0 R >>"},
      // The second item leads back to the first as its sibling and child.
      {11, "<< /Title (One) /Next 12 0 R /Dest [3 0 R /Fit] >>"},
      {12, "<< /Title (Two) /Next 11 0 R /First 11 0 R /Count 1 /A 20 0 R >>"},
      // An action whose chain names itself and then a second that names the first.
      {20, "<< /S /URI /URI (https://a.example/) /Next [20 0 R 21 0 R] >>"},
      {21, "<< /S /Named /N /NextPage /Next 20 0 R >>"},
      // A viewer's own named action keeps its name.
      {22, "<< /S /Named /N /ZoomViewIn >>"},
  };
  const std::string output = ImportWhole(Source("loops.pdf", MakePdf(objects)), "loops_output.pdf");
  EXPECT_EQ(Facts(output), "outline 0 1 - One\noutline 0 0 - Two\n");
  // An outline item met again is passed over quietly.
  for (const std::string& message : LogMessages()) EXPECT_EQ(message.find("outline"), std::string::npos) << message;
  EXPECT_TRUE(Logged("An action chain leads back to an action of the chain, the loop is cut!"));
  // The chain keeps both actions, in their order, once each.
  const std::string qdf = RunTool("qpdf --qdf --object-streams=disable " + Quote(output) + " -");
  const std::size_t uri = qdf.find("/URI (https://a.example/)");
  const std::size_t named = qdf.find("/N /NextPage");
  EXPECT_NE(uri, std::string::npos);
  EXPECT_NE(named, std::string::npos);
  EXPECT_EQ(qdf.find("/N /NextPage", named + 1), std::string::npos);
  EXPECT_NE(qdf.find("/WC"), std::string::npos);
  EXPECT_NE(qdf.find("/N /ZoomViewIn"), std::string::npos);
  EXPECT_TRUE(Logged("Unknown trigger event!"));
}

// A /Next array of 20,000 actions: every action joining a chain is checked
// against the whole chain, so the import keeps the first 256 and stops
// there instead of working for minutes.
TEST_F(ImportNavigation, AnOverlongActionChainIsCut) {
  constexpr int kActions = 20000;
  std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /OpenAction 4 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
  };
  std::string next;
  for (int i = 0; i < kActions; ++i) {
    objects.push_back({10 + i, "<< /S /URI /URI (https://a.example/" + std::to_string(i) + ") >>"});
    next += std::to_string(10 + i) + " 0 R ";
  }
  objects.push_back({4, "<< /S /URI /URI (https://first.example/) /Next [" + next + "] >>"});
  const std::string source = Source("long_chain.pdf", MakePdf(objects));
  const auto start = std::chrono::steady_clock::now();
  const std::string output = ImportWhole(source, "long_chain_output.pdf");
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), test_build::TimeLimit(5));
  EXPECT_TRUE(Logged("An action chain holds too many actions, it is cut!"));
  EXPECT_EQ(RunTool("/usr/bin/python3 -c \"import pikepdf; a = pikepdf.open(" + Quote(output) +
                    ").Root.OpenAction; n = a.Next; print(len(n), str(n[0].URI), str(n[-1].URI))\""),
            "255 https://a.example/0 https://a.example/254\n");
}

TEST_F(ImportNavigation, DeepOutlinesLoseTheirDeepestItems) {
  std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /Outlines 10 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
      {10, "<< /Type /Outlines /First 100 0 R >>"},
  };
  // A chain of 300 items, each the only child of the one before; each also
  // has a sibling so that every level keeps an entry pending.
  for (int i = 0; i < 300; ++i) {
    const int item = 100 + 2 * i;
    const std::string child = i + 1 < 300 ? " /First " + std::to_string(item + 2) + " 0 R" : "";
    objects.push_back({item, "<< /Title (L" + std::to_string(i) + ") /Next " + std::to_string(item + 1) + " 0 R" +
                                 child + " /Dest [3 0 R /Fit] >>"});
    objects.push_back({item + 1, "<< /Title (S" + std::to_string(i) + ") >>"});
  }
  const std::string output = ImportWhole(Source("deep.pdf", MakePdf(objects)), "deep_output.pdf");
  EXPECT_TRUE(Logged("Outline tree exceeds max recoursion depth!"));
  const std::string facts = Facts(output);
  EXPECT_NE(facts.find("outline 0 1 closed L0\n"), std::string::npos);
  EXPECT_EQ(facts.find(" L200\n"), std::string::npos);
}

TEST_F(ImportNavigation, ImportBookmarksTakesTheOutlineOnce) {
  EXPECT_EQ(ImportBookmarks(pdf), kNoImportFile);
  const std::string source = Source("bookmarks_source.pdf", NavigationDocument());
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("bookmarks_output.pdf");
  ASSERT_EQ(Append(pdf), 1);
  EXPECT_EQ(ImportPageEx(pdf, 1, 1.0, 1.0), 0);
  EXPECT_EQ(EndPage(pdf), 1);
  EXPECT_EQ(ImportBookmarks(pdf), 5);
  // A second call finds the items taken already.
  EXPECT_EQ(ImportBookmarks(pdf), 5);
  Close(output);
  // Only the outline and the destinations its items name came along.
  EXPECT_EQ(Facts(output),
            "outline 0 1 open Chapter 1\n"
            "outline 1 0 - Section 1.1\n"
            "outline 1 0 - Section 1.2\n"
            "outline 0 0 closed Chapter 2\n"
            "outline 1 0 - Web\n"
            "dest 1 first\n");
}

TEST_F(ImportNavigation, FlagsLeaveOutWhatTheyDoNotSelect) {
  const std::string source = Source("flags_source.pdf", NavigationDocument());
  // Everything but bookmarks, articles, page labels and embedded files.
  SetImportFlags(pdf, kImportAll & ~(0x8u | 0x10u | 0x20u | 0x200000u));
  const std::string output = ImportWhole(source, "flags_output.pdf");
  EXPECT_EQ(Facts(output), "dest 1 first\ndest 2 second\ndest 3 third\njavascript init\n");
}

// ------------------------------------------------------------ item values

// Two pages with an outline whose items each carry one value as files
// write it, a /Dests table with a value that is no destination, and a
// thread whose bead has a key of its own and its corners swapped. The
// destination tables hold a value that is no destination, the open action
// is of a type no one knows.
std::string ItemValuesDocument() {
  return MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R /Outlines 10 0 R /Dests 30 0 R /Threads [40 0 R] "
          "/Names << /Dests << /Names [(skip) 7 (second) [4 0 R /Fit]] >> >> /OpenAction << /S /NoSuchAction >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /B [41 0 R] >>"},
      {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>"},
      {10, "<< /Type /Outlines /First 11 0 R /Last 22 0 R /Count 12 >>"},
      {11, "<< /Title (Half) /Parent 10 0 R /Next 12 0 R /C [0.5] >>"},
      {12, "<< /Title (Written) /Parent 10 0 R /Prev 11 0 R /Next 13 0 R /C [0.50196 0.50196 0.50196] >>"},
      {13, "<< /Title (Cyan) /Parent 10 0 R /Prev 12 0 R /Next 14 0 R /C [1 0 0 0] >>"},
      {14, "<< /Title (Pair) /Parent 10 0 R /Prev 13 0 R /Next 15 0 R /C [0 0] >>"},
      {15, "<< /Title (Open) /Parent 10 0 R /Prev 14 0 R /Next 16 0 R /Count 2 >>"},
      {16, "<< /Title (Styled) /Parent 10 0 R /Prev 15 0 R /Next 17 0 R /F 7 >>"},
      {17, "<< /Title (Area) /Parent 10 0 R /Prev 16 0 R /Next 18 0 R /Dest [4 0 R /FitR 1 [2 3] 4] >>"},
      {18, "<< /Title (Unknown) /Parent 10 0 R /Prev 17 0 R /Next 19 0 R /A << /S /NoSuchAction >> >>"},
      {19, "<< /Title (Remote) /Parent 10 0 R /Prev 18 0 R /Next 20 0 R /A << /S /GoToR /F (other.pdf) /D /Chapter >> >>"},
      {20, "<< /Title (DestThenGoTo) /Parent 10 0 R /Prev 19 0 R /Next 21 0 R /Dest [3 0 R /Fit] "
           "/A << /S /GoTo /D [4 0 R /XYZ 0 100 0] >> >>"},
      {21, "<< /Title (DestThenURI) /Parent 10 0 R /Prev 20 0 R /Next 22 0 R /Dest [3 0 R /Fit] "
           "/A << /S /URI /URI (http://example.com/) >> >>"},
      {22, "<< /Title (OpenStyle) /Parent 10 0 R /Prev 21 0 R /F 268435458 >>"},
      {30, "<< /Num 5 /first [3 0 R /Fit] >>"},
      {40, "<< /Type /Thread /F 41 0 R >>"},
      {41, "<< /Type /Bead /T 40 0 R /N 41 0 R /V 41 0 R /P 3 0 R /R [70 80 50 60] /Mark /Kept >>"},
  });
}

class ImportItemValues : public ImportNavigation {
 protected:
  // The whole file imported at the scale; the output's path. The engine's
  // bookmarks stay readable until the next test.
  std::string Import(const std::string& name, double scale = 1.0) {
    const std::string source = Source(name + "_source.pdf", ItemValuesDocument());
    EXPECT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(name + "_output.pdf");
    EXPECT_EQ(ImportPDFFile(pdf, 1, scale, scale), 2);
    return output;
  }
  void Finish(const std::string& output) {
    Close(output);
    CloseImportFile(pdf);
  }
  TBookmark Item(const char* title) {
    for (std::int32_t i = 0; i < pdf->GetBookmarkCount(); ++i) {
      TBookmark record{};
      EXPECT_EQ(pdf->GetBookmark(i, &record), 0);
      const std::string text(static_cast<const char*>(record.Title), static_cast<std::size_t>(record.TitleLen));
      if (!record.TitleUni && text == title) return record;
    }
    ADD_FAILURE() << "no bookmark " << title;
    return TBookmark{};
  }
  // An outline item's entry as the written file has it: numbers in %g,
  // names with their slash, pages as "page", arrays in brackets; "-" when
  // the item lacks it.
  static std::string Written(const std::string& output, const char* title, const char* key) {
    const std::string script = std::string(
                                   "import pikepdf,sys\n"
                                   "def show(v):\n"
                                   "  if isinstance(v,pikepdf.Array): return '['+' '.join(show(x) for x in v)+']'\n"
                                   "  if isinstance(v,pikepdf.Dictionary): return 'page' if v.get('/Type')=='/Page' else 'dict'\n"
                                   "  if isinstance(v,pikepdf.Name): return str(v)\n"
                                   "  return format(float(v),'g')\n"
                                   "p=pikepdf.open(sys.argv[1])\n"
                                   "o=p.Root.Outlines.First\n"
                                   "while o is not None and str(o.Title)!='") +
                               title +
                               "': o=o.get('/Next')\n"
                               "v=o.get('" + key + "') if o is not None else None\n"
                               "print('-' if v is None else show(v))\n";
    return import_fixture::PikepdfFacts(script.c_str(), output);
  }
};

// A component is a thousandth above its value times 255, cut to the byte
// below: 0.5 is 127, and a colour written as byte / 255 reads as the same
// byte again.
TEST_F(ImportItemValues, ColourComponentsAreCutToTheByteBelow) {
  const std::string output = Import("cut");
  EXPECT_EQ(Item("Half").Color, 0x7F7F7F);
  EXPECT_EQ(Item("Written").Color, 0x808080);
  Finish(output);
  EXPECT_EQ(Written(output, "Half", "/C"), "[0.49804 0.49804 0.49804]\n");
}

// A CMYK colour becomes RGB through the engine's one CMYK conversion, as
// every other CMYK colour shown as RGB does.
TEST_F(ImportItemValues, ACmykColourTakesTheEnginesConversion) {
  const std::string output = Import("cmyk");
  EXPECT_EQ(Item("Cyan").Color, 0xEFAD00);
  Finish(output);
}

// An array that is neither grey, RGB nor CMYK is no colour: the item has
// none, and the written item no /C.
TEST_F(ImportItemValues, TwoComponentsAreNoColour) {
  const std::string output = Import("pair");
  EXPECT_EQ(Item("Pair").Color, -15);
  Finish(output);
  EXPECT_EQ(Written(output, "Pair", "/C"), "-\n");
}

// A positive /Count opens the item, children or not.
TEST_F(ImportItemValues, APositiveCountOpensAnItemWithoutChildren) {
  const std::string output = Import("open");
  EXPECT_EQ(Item("Open").Open, 1);
  EXPECT_EQ(Item("Half").Open, 0);
  Finish(output);
}

// /F keeps every bit of the file; the written item has the two PDF
// defines.
TEST_F(ImportItemValues, AStyleKeepsEveryBitOfTheFile) {
  const std::string output = Import("style");
  EXPECT_EQ(Item("Styled").Style, 7);
  Finish(output);
  EXPECT_EQ(Written(output, "Styled", "/F"), "3\n");
}

// The bit of an open item in /F opens it, without /Count.
TEST_F(ImportItemValues, TheOpenBitOfAStyleOpensTheItem) {
  const std::string output = Import("open_style");
  const TBookmark item = Item("OpenStyle");
  EXPECT_EQ(item.Open, 1);
  EXPECT_EQ(item.Style & 3, 2);
  Finish(output);
  EXPECT_EQ(Written(output, "OpenStyle", "/F"), "2\n");
}

// /Dest and /A are taken in the order the item lists them: a plain go-to
// action after /Dest gives the item its destination, any other action
// stays beside the /Dest (which the record shows).
TEST_F(ImportItemValues, ActionAndDestinationAreTakenInTheOrderOfTheFile) {
  const std::string output = Import("dest_then_action");
  const TBookmark goTo = Item("DestThenGoTo");
  EXPECT_EQ(goTo.DestPage, 2);
  EXPECT_EQ(goTo.DestType, 0);
  EXPECT_EQ(Item("DestThenURI").DestPage, 1);
  Finish(output);
  EXPECT_EQ(Written(output, "DestThenGoTo", "/A"), "-\n");
  // An item that runs an action is written with the action alone.
  EXPECT_EQ(Written(output, "DestThenURI", "/A"), "dict\n");
}

// A number array among a destination's coordinates gives as many of them
// as it holds.
TEST_F(ImportItemValues, ANumberArrayInADestinationGivesItsCoordinates) {
  const std::string output = Import("area");
  const TBookmark area = Item("Area");
  EXPECT_EQ(area.DestType, 4);
  EXPECT_EQ(area.DestPage, 2);
  EXPECT_EQ(std::vector<double>(area.DestPos, area.DestPos + 4), (std::vector<double>{1, 2, 3, 4}));
  Finish(output);
  EXPECT_EQ(Written(output, "Area", "/Dest"), "[page /FitR 1 2 3 4]\n");
}

// An action of a type no one knows (of an item or the open action) and a
// destination-table value that is no destination are left out without a
// log entry: none leads to a page that was left out.
TEST_F(ImportItemValues, WhatIsNoActionOrDestinationIsLeftOutQuietly) {
  const std::string output = Import("quiet");
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
  const TBookmark unknown = Item("Unknown");
  EXPECT_EQ(unknown.DestPage, 1);
  Finish(output);
  EXPECT_EQ(Written(output, "Unknown", "/A"), "-\n");
  const std::string facts = Facts(output);
  EXPECT_NE(facts.find("dest 1 first\n"), std::string::npos) << facts;
  EXPECT_NE(facts.find("dest 2 second\n"), std::string::npos) << facts;
  EXPECT_EQ(facts.find("Num"), std::string::npos) << facts;
  EXPECT_EQ(facts.find("skip"), std::string::npos) << facts;
}

// A destination in another file named by a name object stays a name: that
// file finds it in its catalog's /Dests, where a string would not be found.
TEST_F(ImportItemValues, ARemoteNamedDestinationStaysAName) {
  const std::string output = Import("remote");
  Finish(output);
  const std::string script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "o=p.Root.Outlines.First\n"
      "while str(o.Title)!='Remote': o=o.Next\n"
      "print('name' if isinstance(o.A.D,pikepdf.Name) else 'string', str(o.A.D))\n";
  EXPECT_EQ(import_fixture::PikepdfFacts(script.c_str(), output), "name /Chapter\n");
}

// A bead keeps the keys the import has no use for, and its rectangle the
// corner order of the file, scaled.
TEST_F(ImportItemValues, ABeadKeepsItsOwnKeys) {
  const std::string output = Import("bead_keys");
  Finish(output);
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "print(p.Root.Threads[0].F.get('/Mark'))\n";
  EXPECT_EQ(import_fixture::PikepdfFacts(script, output), "/Kept\n");
}

TEST_F(ImportItemValues, ABeadRectangleKeepsTheCornerOrderOfTheFile) {
  // Pages as templates: the import scales them.
  SetImportFlags(pdf, kImportAll & ~0x80000000u);
  const std::string output = Import("bead_rect", 2.0);
  Finish(output);
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "print([float(v) for v in p.Root.Threads[0].F.R])\n";
  EXPECT_EQ(import_fixture::PikepdfFacts(script, output), "[140.0, 160.0, 100.0, 120.0]\n");
}

// ------------------------------------------------------------------ corpus

std::string Corpus(const std::string& rel) { return std::string(TARVONI_CORPUS_DIR) + "/" + rel; }

TEST_F(ImportNavigation, CorpusFilesAndEngineDocumentsKeepTheirNavigation) {
  NEED_CORPUS(std::filesystem::exists(Corpus("README.md")));
  std::vector<std::string> sources;
  for (const auto& entry : std::filesystem::directory_iterator(Corpus("pdf/valid")))
    if (entry.path().extension() == ".pdf") sources.push_back(entry.path().string());
  sources = corpus_sample::Take(sources);
  // A document of the engine's own with each kind of navigation.
  {
    const std::string own = TmpPath("engine_source.pdf");
    IPDF* maker = NewPDF();
    ASSERT_EQ(CreateNewPDFA(maker, own.c_str()), 1);
    for (int p = 1; p <= 3; ++p) {
      ASSERT_EQ(Append(maker), 1);
      ASSERT_EQ(EndPage(maker), 1);
    }
    const std::int32_t top = AddBookmarkA(maker, "Start", -1, 1, true);
    AddBookmarkA(maker, "Middle", top, 2, false);
    AddBookmarkA(maker, "End", -1, 3, false);
    EXPECT_GE(CreateNamedDestA(maker, "there", 2, 1, 0, 0, 0, 0), 0);
    EXPECT_GE(AddPageLabelA(maker, 1, 2, "", 1), 0);
    EXPECT_GE(AddPageLabelA(maker, 2, 0, "P-", 1), 0);
    static const char kData[] = "attached bytes";
    EXPECT_GE(AttachFileExA(maker, kData, sizeof(kData) - 1, "data.bin", "Data", false), 0);
    EXPECT_EQ(CloseFile(maker), 1);
    DeletePDF(maker);
    sources.push_back(own);
  }
  const std::map<std::string, std::string> expected = NavigationFacts(sources);
  std::vector<std::string> outputs;
  std::map<std::string, std::string> sourceOf;
  int withNavigation = 0;
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    const auto facts = expected.find(source);
    if (facts == expected.end() || facts->second.empty()) continue;
    // qpdf-clean files only: a damaged source has no agreed reading.
    std::string report;
    if (!QpdfCheck(source, &report)) continue;
    if (OpenImportFileA(pdf, source.c_str(), 0, "") < 0) continue;
    ++withNavigation;
    const std::string output = Create("corpus_" + std::to_string(outputs.size()) + ".pdf");
    EXPECT_GT(ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
    Close(output);
    CloseImportFile(pdf);
    outputs.push_back(output);
    sourceOf[output] = source;
  }
  const std::map<std::string, std::string> written = NavigationFacts(outputs);
  for (const std::string& output : outputs) {
    SCOPED_TRACE(sourceOf[output]);
    ASSERT_EQ(written.count(output), 1u);
    EXPECT_EQ(written.at(output), expected.at(sourceOf[output]));
  }
  EXPECT_GE(withNavigation, corpus_sample::AtLeast(5));
}

} // namespace
} // namespace import_navigation_test

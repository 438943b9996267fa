// Document-level catalog entries of import files: taken over once, the
// first file imported decides, print settings read back; every corpus file
// imported into a new document keeps what qpdf reads of these entries.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "corpus_sample.h"
#include "script_facts.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/reader/reader_test_support.h"
#include "test_requirements.h"
#include "test_build.h"

namespace import_catalog_test {

using namespace Tarvoni;
using engineobj_test::QpdfCheck;
using engineobj_test::RunTool;
using ReaderTest::MakePdf;
using ReaderTest::MinimalObjects;
using ReaderTest::TObject;

namespace {

using script_facts::Quote;

// The codes have their top bit set, so they do not fit a signed literal and are cast. As
// std::int32_t they are negative, which lets them be compared directly with the signed results of
// the engine calls.
constexpr std::int32_t kNoImportFile = static_cast<std::int32_t>(0xBFFFFF45u);
constexpr std::int32_t kNullPointer = static_cast<std::int32_t>(0xF7FFFF18u);
constexpr std::int32_t kInvalidValue = static_cast<std::int32_t>(0xF7FFFF8Du);
constexpr std::uint32_t kImportAsPage = 0x8FFFFFFEu;

// The tests share one output folder, so each must pick its own file name, or one run overwrites
// what another is still to read.
std::string TmpPath(const std::string& name) { return std::string(test_build::OutputRoot()) + "/catalog_" + name; }

// A one-page document whose catalog carries the entries, further objects
// from number 4 on.
std::string WithCatalog(const std::string& entries, std::vector<TObject> extra = {},
                        const std::string& trailer = "/Root 1 0 R") {
  // The minimal objects take numbers 1 to 3, so extras must start at 4.
  std::vector<TObject> objects = MinimalObjects(std::move(extra));
  // The body is replaced whole, which is why /Type and /Pages are written again. Empty entries
  // give a plain catalog.
  objects[0].Body = "<< /Type /Catalog /Pages 2 0 R " + entries + " >>";
  return MakePdf(objects, trailer);
}

// What qpdf_catalog_entries.py prints, by file.
std::map<std::string, std::string> CatalogFacts(const std::vector<std::string>& files) {
  // The result is keyed by the path as it was passed in. A file qpdf cannot read has no key, so
  // callers check the size or use find before they call at.
  return script_facts::FactsByFile(TARVONI_QPDF_CATALOG, script_facts::ListFileOfTest("catalog_"), files);
}

// Keeps the lines that start with the prefix, in their order, each ended by a newline even if the
// last one had none. No match gives an empty string, which the corpus test uses to pass over files
// without entries.
std::string Lines(const std::string& facts, const std::string& prefix) {
  std::istringstream in(facts);
  std::string line, out;
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) out += line + "\n";
  return out;
}

// The print settings as qpdf_catalog_entries.py prints them.
std::string PrintLine(const TPDFPrintSettingsRecord& s) {
  // The order of the four numbers and the single blanks must match the script's print line, since
  // the two texts are compared as a whole.
  std::string out = "print " + std::to_string(s.DuplexMode) + " " + std::to_string(s.NumCopies) + " " +
                    std::to_string(s.PickTrayByPDFSize) + " " + std::to_string(s.PrintScaling);
  // PrintRangesCount counts pairs of first and last page, hence the factor 2: ranges 2-3 and 7-7
  // have a count of 2 and print as "2 3 7 7".
  for (std::int32_t i = 0; i < 2 * s.PrintRangesCount; ++i) out += " " + std::to_string(s.PrintRanges[i]);
  return out + "\n";
}

// Gives each test a fresh engine instance with the import flags set but no document begun. A test
// opens an import file, calls Create, imports and then calls Close, since the output can be read
// back only once it is closed. Opening may come before or after Create, and one instance can write
// several documents in turn.
class ImportCatalog : public ::testing::Test {
 protected:
  void SetUp() override {
    pdf = NewPDF();
    SetImportFlags(pdf, kImportAsPage);
  }
  void TearDown() override { DeletePDF(pdf); }
  std::int32_t OpenBuffer(const std::string& bytes) {
    // The engine is given a bare pointer, so the bytes are held in a member that outlives the
    // temporary strings the tests pass. The next call replaces them, so a test imports what it
    // needs from one buffer before it opens another.
    m_Bytes = bytes;
    return OpenImportBuffer(pdf, m_Bytes.data(), static_cast<std::uint32_t>(m_Bytes.size()), 0, nullptr);
  }
  // A new document written to the named file.
  std::string Create(const std::string& name) {
    const std::string path = TmpPath(name);
    // EXPECT is used because ASSERT needs a function that returns void.
    EXPECT_EQ(CreateNewPDFA(pdf, path.c_str()), 1);
    return path;
  }
  // Closes the document and checks the file with qpdf.
  void Close(const std::string& path) {
    // The file must be closed first: qpdf checks the finished file on disk, not the engine's
    // state.
    EXPECT_EQ(CloseFile(pdf), 1);
    std::string report;
    EXPECT_TRUE(QpdfCheck(path, &report)) << report;
  }
  IPDF* pdf = nullptr;

 private:
  // Destroyed with the fixture, after TearDown has deleted the engine instance, so the buffer is
  // still there while the instance goes away.
  std::string m_Bytes;
};

// Refers to objects 4 and 5, so whoever uses it has to supply both. It mixes standard keys with
// /MyKey and /MyRef, which belong to no standard, and sets /FitWindow to false to show that a
// false flag is not taken for a set one.
const char* const kFirstCatalog =
    "/Lang (de-DE) /PageLayout /TwoColumnLeft /PageMode /UseThumbs /NeedsRendering true "
    "/PieceInfo << /Tool << /LastModified (D:20240101) /Private 4 0 R >> >> "
    "/Requirements [<< /Type /Requirement /S /EnableJavaScripts >>] /SpiderInfo << /V 1.0 >> "
    "/URI << /Base (http://example.com/docs/) >> /MyKey (kept) /MyRef 5 0 R "
    "/ViewerPreferences << /HideToolbar true /FitWindow false /Direction /R2L /ViewArea /CropBox "
    "/PrintClip /CropBox /Duplex /DuplexFlipLongEdge /NumCopies 3 /PickTrayByPDFSize true "
    "/PrintPageRange [1 1 3 4] /PrintScaling /None /Enforce [/PrintScaling] /NonFullScreenPageMode /UseOutlines >>";

// Gives other values for keys the first catalog also has, so anything taken from it would show. It
// refers to no further objects.
const char* const kSecondCatalog =
    "/Lang (fr) /PageLayout /OneColumn /PageMode /FullScreen /PieceInfo << /Other << /Private 1 >> >> "
    "/SpiderInfo << /V 2.0 >> /URI << /Base (http://other.example/) >> /MyKey (second) "
    "/ViewerPreferences << /HideMenubar true /Duplex /Simplex >>";

TEST_F(ImportCatalog, EntriesAreTakenOverAsTheyAre) {
  const std::string source = TmpPath("source.pdf");
  engineobj_test::WriteFile(source, WithCatalog(kFirstCatalog, {{4, "<< /Data [1 2 3] >>"}, {5, "(referenced)"}}));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, nullptr), 0);
  const std::string output = Create("taken_over.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  std::uint32_t flags = 0, add = 0;
  ASSERT_EQ(GetViewerPreferences(pdf, &flags, &add), 1);
  // The sum is 2497. Bit 8, the one SettingsOfTheDocumentAreKept sees written as /FitWindow, is
  // missing because the source sets that entry to false.
  EXPECT_EQ(flags, 1u | 64u | 128u | 256u | 2048u);
  EXPECT_EQ(add, 2u | 16u | 128u);
  Close(output);
  const auto facts = CatalogFacts({source, output});
  ASSERT_EQ(facts.size(), 2u);
  const std::string expected = facts.at(source);
  // Checks that the source facts really hold these entries. Without it, two equally empty fact
  // texts would pass the comparison below.
  for (const char* key : {"/Lang", "/NeedsRendering", "/PageLayout", "/PageMode", "/PieceInfo", "/Requirements",
                          "/SpiderInfo", "/URI", "/ViewerPreferences"})
    EXPECT_NE(expected.find(std::string("entry ") + key + " "), std::string::npos) << key;
  // Compares the whole text, print line included, so an entry that was added, lost or changed
  // makes it fail.
  EXPECT_EQ(facts.at(output), expected);
  // Catalog keys no class reads are copied, references with them.
  const std::string qdf = RunTool("qpdf --qdf --object-streams=disable " + Quote(output) + " - 2>/dev/null");
  EXPECT_NE(qdf.find("/MyKey (kept)"), std::string::npos);
  EXPECT_NE(qdf.find("(referenced)"), std::string::npos);
}

// Files associated with the whole document come along with their data: one
// listed only in /AF, and an invoice listed in /AF and among the embedded
// files, which stays one file.
TEST_F(ImportCatalog, AssociatedFilesComeWithTheirData) {
  const std::string source = TmpPath("associated_source.pdf");
  const std::string xml = "<Invoice>42</Invoice>";
  engineobj_test::WriteFile(
      source, WithCatalog("/AF [4 0 R 6 0 R] /Names << /EmbeddedFiles << /Names [(invoice.xml) 6 0 R] >> >>",
                          {{4, "<< /Type /Filespec /F (source.txt) /UF (source.txt) /AFRelationship /Source "
                               "/EF << /F 5 0 R >> >>"},
                           {5, "<< /Type /EmbeddedFile /Length 11 >>\nstream\nsource text\nendstream"},
                           {6, "<< /Type /Filespec /F (invoice.xml) /UF (invoice.xml) /AFRelationship /Data "
                               "/EF << /F 7 0 R >> >>"},
                           {7, "<< /Type /EmbeddedFile /Subtype /text#2Fxml /Length " + std::to_string(xml.size()) +
                                   " >>\nstream\n" + xml + "\nendstream"}}));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, nullptr), 0);
  const std::string output = Create("associated.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  Close(output);
  // The /Names array alternates name and file specification, so index 1 is the first
  // specification. Comparing everything after the first /AF entry with a list of one proves both
  // that the invoice is the same object in both places and that /AF has no third entry.
  const std::string script =
      "import sys, pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "print([(str(f.UF), str(f.AFRelationship), f.EF.F.read_bytes().decode()) for f in pdf.Root.get('/AF', [])])\n"
      "print([f.objgen for f in pdf.Root.AF][1:] == [pdf.Root.Names.EmbeddedFiles.Names[1].objgen])\n";
  // Standard error is merged in, so a Python exception shows up in the failed comparison.
  EXPECT_EQ(RunTool("/usr/bin/python3 -c " + Quote(script) + " " + Quote(output) + " 2>&1"),
            "[('source.txt', '/Source', 'source text'), ('invoice.xml', '/Data', '" + xml + "')]\nTrue\n");
}

TEST_F(ImportCatalog, TheFirstFileDecidesAndASecondCallImportsNothing) {
  const std::string first = WithCatalog(kFirstCatalog, {{4, "<< >>"}, {5, "1"}});
  const std::string second = WithCatalog(kSecondCatalog);
  const std::string both = Create("first_decides.pdf");
  ASSERT_EQ(OpenBuffer(first), 0);
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  // The whole-file import has already run the catalog step, so this repeated call succeeds but
  // must add nothing. The comparison with a document made from the first file alone would show a
  // difference.
  EXPECT_EQ(ImportCatalogObjects(pdf), 1);
  ASSERT_EQ(OpenBuffer(second), 0);
  EXPECT_EQ(ImportPDFFile(pdf, 2, 1.0, 1.0), 2);
  Close(both);

  // A second instance outside the fixture, so it needs its own flags and its own DeletePDF. It can
  // read straight from first, which lives until the test ends.
  IPDF* alone = NewPDF();
  SetImportFlags(alone, kImportAsPage);
  ASSERT_EQ(OpenImportBuffer(alone, first.data(), static_cast<std::uint32_t>(first.size()), 0, nullptr), 0);
  const std::string firstOnly = TmpPath("first_only.pdf");
  ASSERT_EQ(CreateNewPDFA(alone, firstOnly.c_str()), 1);
  EXPECT_EQ(ImportPDFFile(alone, 1, 1.0, 1.0), 1);
  EXPECT_EQ(CloseFile(alone), 1);
  DeletePDF(alone);

  const auto facts = CatalogFacts({both, firstOnly});
  ASSERT_EQ(facts.size(), 2u);
  EXPECT_EQ(Lines(facts.at(both), "entry"), Lines(facts.at(firstOnly), "entry"));
  const std::string qdf = RunTool("qpdf --qdf --object-streams=disable " + Quote(both) + " - 2>/dev/null");
  EXPECT_NE(qdf.find("/MyKey (kept)"), std::string::npos);
  // The second catalog's /MyKey value must be absent, not merely come after the first one.
  EXPECT_EQ(qdf.find("(second)"), std::string::npos);
}

TEST_F(ImportCatalog, SettingsOfTheDocumentAreKept) {
  const std::string output = Create("kept.pdf");
  // These settings are made after the document is begun and before the import, so the file meets
  // values that are already there.
  ASSERT_EQ(SetPageLayout(pdf, 5), 1);
  ASSERT_EQ(SetViewerPreferences(pdf, 8, 0), 1);
  ASSERT_EQ(SetLanguage(pdf, "en"), 1);
  ASSERT_EQ(OpenBuffer(WithCatalog(kFirstCatalog, {{4, "<< >>"}, {5, "1"}})), 0);
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  std::uint32_t flags = 0, add = 0;
  ASSERT_EQ(GetViewerPreferences(pdf, &flags, &add), 1);
  // The file's flags are not merged in: 8 stays 8, with none of the bits its /ViewerPreferences
  // would bring.
  EXPECT_EQ(flags, 8u);
  Close(output);
  const std::string facts = CatalogFacts({output}).at(output);
  EXPECT_NE(facts.find("entry /Lang \"u:en\""), std::string::npos) << facts;
  EXPECT_NE(facts.find("entry /PageLayout \"/TwoPageRight\""), std::string::npos) << facts;
  // The closing brace belongs to the expected text: it shows that no further preference was added
  // beside /FitWindow.
  EXPECT_NE(facts.find("entry /ViewerPreferences {\"/FitWindow\": true}"), std::string::npos) << facts;
}

TEST_F(ImportCatalog, ViewerPreferencesBecomePrintSettings) {
  TPDFPrintSettingsRecord record{};
  // Without an import file the flat function gives 0, while the method of the same name gives the
  // error code. Tests that need the reason therefore call the method.
  EXPECT_EQ(GetInPrintSettings(pdf, &record), 0);
  EXPECT_EQ(pdf->GetInPrintSettings(&record), kNoImportFile);
  // An absent setting reads as 0 for duplex and scaling and as -1 for copies and tray. In the case
  // "all", the five numbers [2 3 7 7 9] make two pairs and the unpaired 9 is dropped. In "through
  // references", both the dictionary and its /NumCopies are indirect, and the copies come out as 2
  // from object 5.
  struct {
    const char* name;
    std::string prefs;
    std::string expected;
  } const cases[] = {
      {"none", "", "print 0 -1 -1 0\n"},
      {"empty", "/ViewerPreferences << >>", "print 0 -1 -1 0\n"},
      {"all", "/ViewerPreferences << /Duplex /DuplexFlipShortEdge /NumCopies 9 /PickTrayByPDFSize false "
              "/PrintPageRange [2 3 7 7 9] /PrintScaling /None >>",
       "print 2 9 0 1 2 3 7 7\n"},
      {"through references", "/ViewerPreferences 4 0 R", "print 1 2 1 0\n"},
      {"names the format does not define", "/ViewerPreferences << /Duplex /Both /PrintScaling /Fit >>",
       "print 0 -1 -1 0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(OpenBuffer(WithCatalog(c.prefs, {{4, "<< /Duplex /Simplex /NumCopies 5 0 R /PickTrayByPDFSize true >>"},
                                               {5, "2"}})),
              0);
    // Cleared for each case, so a value left from the case before cannot pass for a result.
    record = TPDFPrintSettingsRecord{};
    ASSERT_EQ(GetInPrintSettings(pdf, &record), 1);
    EXPECT_EQ(PrintLine(record), c.expected);
  }
  // The file of the last case is still open, so the error can only be about the null pointer and
  // not about a missing file.
  EXPECT_EQ(pdf->GetInPrintSettings(nullptr), kNullPointer);
}

TEST_F(ImportCatalog, AFlagOfAnotherTypeIsReported) {
  const std::string output = Create("bad_flag.pdf");
  ASSERT_EQ(OpenBuffer(WithCatalog("/Lang (nl) /ViewerPreferences << /HideToolbar (yes) >> /MyKey 1")), 0);
  TPDFPrintSettingsRecord record{};
  // The string (yes) stands where a boolean belongs. Both reading the print settings and importing
  // the catalog give the value error for it.
  EXPECT_EQ(pdf->GetInPrintSettings(&record), kInvalidValue);
  EXPECT_EQ(pdf->ImportCatalogObjects(), kInvalidValue);
  // What came before the damaged entry stays; the file is not read again.
  EXPECT_EQ(pdf->ImportCatalogObjects(), 0);
  Close(output);
  const std::string facts = CatalogFacts({output}).at(output);
  EXPECT_NE(facts.find("entry /Lang \"u:nl\""), std::string::npos) << facts;
  // None of the damaged dictionary is written, not even an empty one.
  EXPECT_EQ(facts.find("/ViewerPreferences"), std::string::npos) << facts;
}

// Piece, requirement and spider information are written in place in the
// catalog, with the values they had and the objects they refer to.
TEST_F(ImportCatalog, PieceRequirementAndSpiderInformationAreWrittenInPlace) {
  const std::string output = Create("own_objects.pdf");
  ASSERT_EQ(OpenBuffer(WithCatalog(kFirstCatalog, {{4, "<< /Data [1 2 3] >>"}, {5, "(referenced)"}})), 0);
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  Close(output);
  // is_indirect tells whether the entry is only a reference to an object of its own. The data
  // array is reached through /Private, which shows that object 4 came along as well.
  const std::string script =
      "import sys, pikepdf\n"
      "r = pikepdf.open(sys.argv[1]).Root\n"
      "print([r[k].is_indirect for k in ('/PieceInfo', '/Requirements', '/SpiderInfo')], "
      "[int(x) for x in r.PieceInfo.Tool.Private.Data], str(r.Requirements[0].S), float(r.SpiderInfo.V))\n";
  EXPECT_EQ(RunTool("/usr/bin/python3 -c " + Quote(script) + " " + Quote(output) + " 2>&1"),
            "[False, False, False] [1, 2, 3] /EnableJavaScripts 1.0\n");
}

// The form dictionary is document-level: without the fields (no field
// flag) its XFA form and its own keys still come along.
TEST_F(ImportCatalog, TheFormDictionaryComesWithoutTheFields) {
  const std::string xfa = "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"/>";
  // Replaces the flags from SetUp, so it has to come before the import. Clearing the one bit turns
  // 0x8FFFFFFE into 0x8EFFFFFE.
  SetImportFlags(pdf, kImportAsPage & ~0x1000000u);
  const std::string output = Create("form_without_fields.pdf");
  ASSERT_EQ(OpenBuffer(WithCatalog("/AcroForm << /Fields [] /XFA 4 0 R /MyFormKey 7 >>",
                                   {{4, "<< /Length " + std::to_string(xfa.size()) + " >>\nstream\n" + xfa +
                                            "\nendstream"}})),
            0);
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  Close(output);
  const std::string script =
      "import sys, pikepdf\n"
      "form = pikepdf.open(sys.argv[1]).Root.AcroForm\n"
      "print(form.XFA.read_bytes().decode(), int(form.MyFormKey), len(form.get('/Fields', [])))\n";
  // The last number is 0 whether /Fields is an empty array or missing, so both ways of writing the
  // form pass.
  EXPECT_EQ(RunTool("/usr/bin/python3 -c " + Quote(script) + " " + Quote(output) + " 2>&1"), xfa + " 7 0\n");
}

// The mark information of the tagged file imported first stands: a later
// file's flags are not merged into it.
TEST_F(ImportCatalog, TheFirstFilesMarkInformationStands) {
  // The structure tree is kept small but complete: root 4 holds element 5, which points back to it
  // and to page 3.
  auto tagged = [](const std::string& markInfo) {
    return WithCatalog("/MarkInfo " + markInfo + " /StructTreeRoot 4 0 R",
                       {{4, "<< /Type /StructTreeRoot /K 5 0 R >>"},
                        {5, "<< /Type /StructElem /S /P /P 4 0 R /Pg 3 0 R >>"}});
  };
  const std::string output = Create("mark_info.pdf");
  ASSERT_EQ(OpenBuffer(tagged("<< /Marked false >>")), 0);
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  // The first file says false and this one says true for three flags, so merging any of them would
  // turn a False in the result into True.
  ASSERT_EQ(OpenBuffer(tagged("<< /Marked true /Suspects true /UserProperties true >>")), 0);
  EXPECT_EQ(ImportPDFFile(pdf, 2, 1.0, 1.0), 2);
  Close(output);
  const std::string script =
      "import sys, pikepdf\n"
      "m = pikepdf.open(sys.argv[1]).Root.MarkInfo\n"
      "print(bool(m.get('/Marked', False)), bool(m.get('/Suspects', False)), bool(m.get('/UserProperties', False)))\n";
  EXPECT_EQ(RunTool("/usr/bin/python3 -c " + Quote(script) + " " + Quote(output) + " 2>&1"), "False False False\n");
}

// A label start that is no number costs only itself: the label and the
// catalog entries after it are imported, and the value error is reported
// when the import is done.
TEST_F(ImportCatalog, ALabelStartThatIsNoNumberIsReportedAfterTheImport) {
  // Makes the engine collect its messages, which the loop below reads after the document is
  // closed.
  SetErrorMode(pdf, emUseErrLog);
  const std::string output = Create("label_start.pdf");
  ASSERT_EQ(OpenBuffer(WithCatalog("/PageLabels << /Nums [0 << /S /A /St (x) /P (p-) >>] >> /MyAfter (kept)")), 0);
  // The result is the error code instead of a page number, although the page has been imported, as
  // the page count below shows.
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), kInvalidValue);
  EXPECT_EQ(GetPageCount(pdf), 1);
  Close(output);
  bool reported = false;
  for (std::int32_t i = 0; i < GetErrLogMessageCount(pdf); ++i) {
    TErrLogRecord record{};
    // The caller states the record's size before the call, so a new record is prepared for each
    // message.
    record.StructSize = sizeof(record);
    if (GetErrLogMessage(pdf, i, &record) && record.Message)
      reported = reported || std::string(record.Message) == "ImportCatalogObjects: Invalid value!";
  }
  EXPECT_TRUE(reported);
  const std::string script =
      "import sys, pikepdf\n"
      "r = pikepdf.open(sys.argv[1]).Root\n"
      "label = r.PageLabels.Nums[1]\n"
      "print(str(label.S), str(label.P), '/St' in label, str(r.MyAfter))\n";
  EXPECT_EQ(RunTool("/usr/bin/python3 -c " + Quote(script) + " " + Quote(output) + " 2>&1"), "/A p- False kept\n");
}

// A mark-information flag that is no boolean is taken as false; the
// import goes on and reports the value error when it is done.
TEST_F(ImportCatalog, AMarkInformationFlagThatIsNoBooleanIsReportedAfterTheImport) {
  const std::string output = Create("mark_info_type.pdf");
  ASSERT_EQ(OpenBuffer(WithCatalog("/MarkInfo << /Marked (yes) /Suspects true >> /StructTreeRoot 4 0 R /MyAfter 1",
                                   {{4, "<< /Type /StructTreeRoot /K 5 0 R >>"},
                                    {5, "<< /Type /StructElem /S /P /P 4 0 R /Pg 3 0 R >>"}})),
            0);
  // Of the two flags only the damaged /Marked falls back to false: /Suspects keeps its true, and
  // /MyAfter shows that later entries still arrive.
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), kInvalidValue);
  Close(output);
  const std::string script =
      "import sys, pikepdf\n"
      "r = pikepdf.open(sys.argv[1]).Root\n"
      "print(bool(r.MarkInfo.get('/Marked', False)), bool(r.MarkInfo.Suspects), int(r.MyAfter))\n";
  EXPECT_EQ(RunTool("/usr/bin/python3 -c " + Quote(script) + " " + Quote(output) + " 2>&1"), "False True 1\n");
}

// The file's PDF/X version is taken over only while no page was imported
// into the document: a whole-file import imports pages before its catalog
// step, so only the catalog objects asked for first pass the version on.
TEST_F(ImportCatalog, ThePDFXVersionPassesOnlyBeforeAnyPageIsImported) {
  // The version stands in the information dictionary, object 4, which the trailer names as /Info,
  // so the catalog itself gets no extra entries.
  const std::string bytes = WithCatalog("", {{4, "<< /GTS_PDFXVersion (PDF/X-3:2002) /Title (X) >>"}},
                                        "/Root 1 0 R /Info 4 0 R");
  enum TOrder { kCatalogFirst, kWholeFile, kPageFirst };
  const struct {
    const char* Name;
    TOrder Order;
  } cases[] = {{"catalog_first", kCatalogFirst}, {"whole_file", kWholeFile}, {"page_first", kPageFirst}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = Create(std::string("pdfx_") + c.Name + ".pdf");
    // Read for each case, as the one instance writes all three documents.
    const std::int32_t before = GetPDFVersion(pdf);
    ASSERT_EQ(OpenBuffer(bytes), 0);
    if (c.Order == kCatalogFirst) {
      // The catalog objects are imported while the document has no page yet. The whole-file import
      // that follows brings the page and must leave the version as it is.
      EXPECT_EQ(ImportCatalogObjects(pdf), 1);
      EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
    } else if (c.Order == kWholeFile) {
      EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
    } else {
      // Imports the page by itself, so the catalog call after it finds a document that already has
      // one.
      ASSERT_GT(ImportPage(pdf, 1), -1);
      EXPECT_EQ(ImportCatalogObjects(pdf), 1);
    }
    const bool taken = c.Order == kCatalogFirst;
    EXPECT_EQ(GetPDFVersion(pdf), taken ? 12 : before);
    // A PDF/X file is written only with its printing condition.
    if (taken) {
      EXPECT_GE(AddRenderingIntentA(pdf, "/usr/share/color/icc/ghostscript/default_cmyk.icc"), 0);
    }
    Close(path);
    const std::string qdf = RunTool("qpdf --qdf --object-streams=disable " + Quote(path) + " - 2>/dev/null");
    EXPECT_EQ(qdf.find("/GTS_PDFXVersion (PDF/X-3:2002)") != std::string::npos, taken);
    const std::string info = RunTool("pdfinfo " + Quote(path) + " 2>/dev/null");
    const std::size_t title = info.find("Title:");
    ASSERT_NE(title, std::string::npos) << info;
    // Cuts the line from "Title:" to its end and looks at the last character. The title arrives in
    // each of the three orders; only the version depends on the order.
    EXPECT_EQ(info.substr(title, info.find('\n', title) - title).back(), 'X') << info;
    // Sets the version back, or the one taken over by the first case would carry into the next and
    // become its starting value.
    SetPDFVersion(pdf, before);
  }
}

TEST_F(ImportCatalog, WithoutAFileOrADocumentNothingIsImported) {
  EXPECT_EQ(pdf->ImportCatalogObjects(), kNoImportFile);
  ASSERT_EQ(OpenBuffer(WithCatalog("/Lang (de)")), 0);
  // A file is open now but no document was begun with Create, and the flat function gives 0.
  EXPECT_EQ(ImportCatalogObjects(pdf), 0);
}

// ------------------------------------------------------------------ corpus

std::string Corpus(const std::string& rel) { return std::string(TARVONI_CORPUS_DIR) + "/" + rel; }

TEST_F(ImportCatalog, CorpusFilesKeepTheirCatalogEntries) {
  NEED_CORPUS(std::filesystem::exists(Corpus("README.md")));
  std::vector<std::string> sources;
  for (const char* folder : {"pdf/valid", "pdf/forms", "pdf/annotations"}) {
    // Looks only at the files directly in the folder; subfolders are not entered.
    for (const auto& entry : std::filesystem::directory_iterator(Corpus(folder)))
      if (entry.path().extension() == ".pdf") sources.push_back(entry.path().string());
  }
  sources = corpus_sample::Take(sources);
  // The facts of all sources are gathered before the loop, and their absence for a file is what
  // marks it as unreadable to qpdf.
  const std::map<std::string, std::string> expected = CatalogFacts(sources);
  std::vector<std::string> outputs;
  std::map<std::string, std::string> sourceOf;
  int withEntries = 0, withPrefs = 0;
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    const auto facts = expected.find(source);
    // Files qpdf cannot read, or that need a password, are not compared.
    if (facts == expected.end() || OpenImportFileA(pdf, source.c_str(), 0, "") < 0) continue;
    TPDFPrintSettingsRecord record{};
    ASSERT_EQ(GetInPrintSettings(pdf, &record), 1);
    // Compared before files without entries are passed over, so the defaults of a file with no
    // viewer preferences are checked too.
    EXPECT_EQ(PrintLine(record), Lines(facts->second, "print"));
    if (Lines(facts->second, "entry").empty()) continue;
    ++withEntries;
    if (facts->second.find("entry /ViewerPreferences") != std::string::npos) ++withPrefs;
    // The number of outputs so far makes the name unique: corpus_0.pdf, corpus_1.pdf and so on. It
    // counts only files that have entries, so sourceOf is needed to find the source again.
    const std::string output = Create("corpus_" + std::to_string(outputs.size()) + ".pdf");
    EXPECT_GT(ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
    Close(output);
    outputs.push_back(output);
    sourceOf[output] = source;
    CloseImportFile(pdf);
  }
  const std::map<std::string, std::string> written = CatalogFacts(outputs);
  for (const std::string& output : outputs) {
    SCOPED_TRACE(sourceOf[output]);
    // A missing key would make at throw below; this stops with the source's name in the trace
    // instead.
    ASSERT_EQ(written.count(output), 1u);
    EXPECT_EQ(Lines(written.at(output), "entry"), Lines(expected.at(sourceOf[output]), "entry"));
  }
  // A lower bound, so the test cannot pass because nearly all files were skipped and nothing was
  // compared.
  EXPECT_GE(withEntries, corpus_sample::AtLeast(20));
  // Viewer preferences are rare: only the whole corpus is sure to hold them.
  if (corpus_sample::Stride() == 1) {
    EXPECT_GE(withPrefs, 2);
  }
}

} // namespace

}  // namespace import_catalog_test

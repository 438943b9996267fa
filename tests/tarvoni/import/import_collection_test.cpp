// Portable collections of import files become the document's collection:
// qpdf reads the same schema, sort order, view, colours, split, navigator,
// folder tree and collection items of source and output; folder loops end
// at the folders already imported; damaged values are logged and skipped.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "hand_made_files.h"
#include "import_fixture.h"
#include "script_facts.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/reader/reader_test_support.h"

namespace import_collection_test {

using namespace Tarvoni;
using ReaderTest::MakePdf;
using ReaderTest::TObject;

namespace {

constexpr std::uint32_t kFileCollections = 0x400000;

std::map<std::string, std::string> CollectionFacts(const std::vector<std::string>& files) {
  return script_facts::FactsByFile(TARVONI_QPDF_COLLECTIONS, script_facts::ListFileOfTest("collection_"), files);
}

using import_fixture::Stream;

// A portfolio: a schema of four columns, a two-key sort, colours, a split,
// a navigator, a folder tree whose folders point back to their parents, and
// two attachments with collection items (one value with a prefix). Colour
// components are multiples of 1/255: the collection keeps 8 bits of each.
std::string Portfolio(const std::string& collectionExtra = "", const std::string& itemExtra = "") {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /PageMode /UseAttachments /Collection 20 0 R "
          "/Names << /EmbeddedFiles << /Names [(a.txt) 30 0 R (b.txt) 32 0 R] >> >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>"},
      {4, Stream("", "0 0 1 rg 10 10 50 50 re f")},
      {20, "<< /Type /Collection /View /T /D (a.txt) /Schema << /Type /CollectionSchema "
           "/FileName << /Subtype /F /N (Name) /O 1 >> /Size << /Subtype /Size /N (Size) /O 2 /V false >> "
           "/Pages << /Subtype /N /N (Pages) /O 3 /E true >> /Note << /Subtype /S /N (Note) >> >> "
           "/Sort << /S [/Pages /FileName] /A [false true] >> "
           "/Colors << /Background [1 0 0] /CardBorder [0 0 0 1] /PrimaryText [0.4] >> "
           "/Split << /Direction /H /Position 40 >> /Navigator 21 0 R /Folders 40 0 R" + collectionExtra + " >>"},
      {21, "<< /Type /Navigator /Name (Grid) /SWF (nav.swf) /Locale (en-US) /LoadType /Module "
           "/InitialFields << /Size << /Subtype /Size /N (Size) >> >> >>"},
      {30, "<< /Type /Filespec /F (a.txt) /UF (a.txt) /EF << /F 31 0 R >> "
           "/CI << /Type /CollectionItem /Pages 12 /Note << /D (first) /P (Re: ) >>" + itemExtra + " >> >>"},
      {31, Stream("/Type /EmbeddedFile /Subtype /text#2Fplain", "alpha")},
      {32, "<< /Type /Filespec /F (b.txt) /UF (b.txt) /EF << /F 33 0 R >> /CI << /Pages 3.5 >> >>"},
      {33, Stream("/Type /EmbeddedFile", "beta")},
      {40, "<< /Type /Folder /ID 0 /Name (Root) /Child 41 0 R /Free [5 9] >>"},
      {41, "<< /Type /Folder /ID 1 /Name (Letters) /Parent 40 0 R /Next 42 0 R /Desc (All letters) "
           "/CI << /Pages 7 >> >>"},
      {42, "<< /Type /Folder /ID 2 /Name (Bills) /Parent 40 0 R /Child 43 0 R >>"},
      {43, "<< /Type /Folder /ID 3 /Name (Paid) /Parent 42 0 R /Next 41 0 R >>"},
  };
  return MakePdf(objects, "/Root 1 0 R", "%PDF-1.7\n");
}

class ImportCollection : public import_fixture::ImportDocumentTest {
 protected:
  ImportCollection() : ImportDocumentTest("collection_") {}
};

TEST_F(ImportCollection, APortfolioKeepsItsCollection) {
  const std::string source = Source("source.pdf", Portfolio());
  const std::string output = ImportWhole(source, "whole.pdf");
  const auto facts = CollectionFacts({source, output});
  ASSERT_EQ(facts.count(source), 1u);
  ASSERT_EQ(facts.count(output), 1u);
  EXPECT_EQ(facts.at(output), facts.at(source));
  // The facts name what was compared.
  const std::string& f = facts.at(source);
  EXPECT_NE(f.find("collection view=/T d=\"a.txt\""), std::string::npos) << f;
  EXPECT_NE(f.find("sort=[[\"/Pages\", false], [\"/FileName\", true]]"), std::string::npos) << f;
  EXPECT_NE(f.find("field /Pages name=\"Pages\" subtype=/N order=3.0 visible=true editable=true"), std::string::npos) << f;
  EXPECT_NE(f.find("folder /Root/Bills/Paid id=3.0 parent=\"Bills\""), std::string::npos) << f;
  EXPECT_NE(f.find("item a.txt {\"/Note\": {\"/D\": \"first\", \"/P\": \"Re: \"}, \"/Pages\": 12.0}"), std::string::npos)
      << f;
}

// A colour component is a thousandth above its value times 255, cut to the
// byte below: 0.5 is 127.
TEST_F(ImportCollection, ColourComponentsAreCutToTheByteBelow) {
  std::string half = Portfolio();
  const std::string from = "/PrimaryText [0.4]", to = "/PrimaryText [0.5]";
  half.replace(half.find(from), from.size(), to);  // same length: the offsets stay right
  const std::string output = ImportWhole(Source("half.pdf", half), "half_out.pdf");
  const std::string facts = CollectionFacts({output}).at(output);
  EXPECT_NE(facts.find("\"/PrimaryText\": [0.498]"), std::string::npos) << facts;  // 127 / 255
}

TEST_F(ImportCollection, TheFirstPortfolioKeepsItsPartsAndTheLastSetsTheViewAndInitialDocument) {
  std::string second = Portfolio();
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"/View /T /D (a.txt)", "/View /H /D (b.txt)"},
                                 {"(Root)", "(Main)"}})
    second.replace(second.find(from), from.size(), to);  // same lengths: the offsets stay right
  const std::string first = Source("first.pdf", Portfolio());
  const std::string other = Source("second.pdf", second);
  const std::string output = Create("both.pdf");
  for (const std::string& file : {first, other}) {
    ASSERT_EQ(OpenImportFileA(pdf, file.c_str(), 0, ""), 0);
    EXPECT_GT(ImportPDFFile(pdf, GetPageCount(pdf) + 1, 1.0, 1.0), 0);
    CloseImportFile(pdf);
  }
  Close(output);
  const std::string facts = CollectionFacts({output}).at(output);
  EXPECT_NE(facts.find("collection view=/H d=\"b.txt\""), std::string::npos) << facts;
  EXPECT_NE(facts.find("folder /Root/Bills/Paid"), std::string::npos) << facts;
  EXPECT_EQ(facts.find("/Main"), std::string::npos) << facts;
}

TEST_F(ImportCollection, WithoutTheFlagNoCollectionIsImported) {
  const std::string source = Source("noflag.pdf", Portfolio());
  pdf->SetImportFlags(import_fixture::kImportAll & ~kFileCollections);
  const std::string output = ImportWhole(source, "noflag_out.pdf");
  const std::string facts = CollectionFacts({output}).at(output);
  EXPECT_EQ(facts.find("collection "), std::string::npos) << facts;
}

TEST_F(ImportCollection, DamagedValuesAreLoggedAndSkipped) {
  const std::string source = Source("damaged.pdf", Portfolio(" /View /X /Schema << /Odd << /Subtype /X >> >>",
                                                             " /Flag true"));
  const std::string output = ImportWhole(source, "damaged_out.pdf");
  for (const char* message : {"Unknown Collection View value!", "Invalid data type used in Collection Item!"})
    EXPECT_TRUE(Logged(message)) << message;
  const std::string facts = CollectionFacts({output}).at(output);
  // The first /View and /Schema win; the boolean item value is left out.
  EXPECT_NE(facts.find("collection view=/T"), std::string::npos) << facts;
  EXPECT_EQ(facts.find("/Flag"), std::string::npos) << facts;
  EXPECT_EQ(facts.find("/Odd"), std::string::npos) << facts;
}

TEST_F(ImportCollection, AFolderIdThatIsNoNumberIsLeftOutAndReportedWhenTheImportIsDone) {
  std::string bytes = Portfolio(" /MyAfter 3");
  const std::string from = "/ID 2 /Name (Bills)";
  bytes.replace(bytes.find(from), from.size(), "/ID/x /Name (Bills)");
  // The cross-reference offsets stay right: the replacement has the same length.
  const std::string source = Source("badid.pdf", bytes);
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("badid_out.pdf");
  SetErrorMode(pdf, emUseErrLog);
  // The pages are in; the catalog's value error is the operation's result.
  EXPECT_EQ(static_cast<std::uint32_t>(ImportPDFFile(pdf, 1, 1.0, 1.0)), 0xF7FFFF8Du);
  EXPECT_EQ(GetPageCount(pdf), 1);
  Close(output);
  CloseImportFile(pdf);
  EXPECT_TRUE(Logged("ImportCatalogObjects: Invalid value!"));
  EXPECT_FALSE(Logged("The portable collection cannot be imported completely!"));
  // Only the identifier is lost: the folder, the folders after it and the
  // collection's keys after /Folders are all there.
  const std::string facts = CollectionFacts({output}).at(output);
  EXPECT_NE(facts.find("folder /Root/Bills/Paid id=3.0 parent=\"Bills\""), std::string::npos) << facts;
  EXPECT_NE(facts.find("folder /Root/Letters"), std::string::npos) << facts;
  EXPECT_NE(facts.find("collection view=/T d=\"a.txt\""), std::string::npos) << facts;
}

// A portfolio of two attachments: a.txt with an entry the engine has no
// member for, c.txt stored under a filter no standard names.
std::string Attachments(const std::string& collection) {
  const std::string sum = "<00112233445566778899AABBCCDDEEFF>";
  return MakePdf({{1, "<< /Type /Catalog /Pages 2 0 R /Collection << /Type /Collection " + collection +
                          " >> /Names << /EmbeddedFiles << /Names [(a.txt) 30 0 R (c.txt) 32 0 R] >> >> >>"},
                  {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                  {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
                  {30, "<< /Type /Filespec /F (a.txt) /UF (a.txt) /EF << /F 31 0 R >> >>"},
                  {31, Stream("/Type /EmbeddedFile /Foo 11", "alpha")},
                  {32, "<< /Type /Filespec /F (c.txt) /UF (c.txt) /EF << /F 33 0 R >> >>"},
                  {33, Stream("/Type /EmbeddedFile /Filter /FooDecode /Params << /Size 5 /CheckSum " + sum + " >>",
                              "gamma")}},
                 "/Root 1 0 R", "%PDF-1.7\n");
}

// The embedded file of the name given, as pikepdf reads the output.
std::string Attachment(const std::string& output, const std::string& name, const std::string& expression) {
  return hand_made_files::Pike(output, "(lambda f: " + expression + ")((lambda n: dict(zip([str(k) for k in n[0::2]], "
                                       "n[1::2])))(list(pdf.Root.Names.EmbeddedFiles.Names))['" + name + "'].EF.F)");
}

// The split and the colours have no /Type of their own when written: the
// file's goes with their other keys.
TEST_F(ImportCollection, SplitAndColorsKeepTheirType) {
  const std::string source = Source("types.pdf", Attachments("/Split << /Direction /H /Type /CollectionSplit >> "
                                                             "/Colors << /Type /CollectionColors /Background [1 0 0] >>"));
  const std::string output = ImportWhole(source, "types_out.pdf");
  EXPECT_EQ(hand_made_files::Pike(output, "(str(pdf.Root.Collection.Split.Type), str(pdf.Root.Collection.Colors.Type))"),
            "('/CollectionSplit', '/CollectionColors')\n");
}

// An embedded-file stream keeps the entries the engine has no member for.
TEST_F(ImportCollection, AnEmbeddedFileKeepsItsOtherEntries) {
  const std::string source = Source("efkeys.pdf", Attachments("/View /D"));
  const std::string output = ImportWhole(source, "efkeys_out.pdf");
  EXPECT_EQ(Attachment(output, "a.txt", "(int(f.Foo), f.read_bytes())"), "(11, b'alpha')\n");
}

// Data under a filter no standard names are kept as stored, under that
// filter, with the size and checksum the file gives.
TEST_F(ImportCollection, AnEmbeddedFileOfAnUnknownFilterIsKeptAsStored) {
  const std::string source = Source("effilter.pdf", Attachments("/View /D"));
  const std::string output = ImportWhole(source, "effilter_out.pdf");
  EXPECT_EQ(Attachment(output, "c.txt", "(str(f.Filter), f.read_raw_bytes(), int(f.Params.Size), "
                                        "bytes(f.Params.CheckSum).hex())"),
            "('/FooDecode', b'gamma', 5, '00112233445566778899aabbccddeeff')\n");
}

} // namespace

}  // namespace import_collection_test

// Portable collections: schema fields, items of the embedded files, sort
// field, initial document, the check before writing, and the /Collection
// dictionary as qpdf reads it back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "engine_test_util.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/navigation/collection/pdf_collection.h"
#include "tarvoni/navigation/pdf_navigation.h"

namespace collection_operations_test {

using namespace engineobj_test;
using namespace Tarvoni;

namespace {

// Error returns are negative 32-bit values. Read as unsigned they match the hex codes below, so
// -67109210 becomes 0xFBFFFEA6.
std::uint32_t U(std::int32_t code) { return static_cast<std::uint32_t>(code); }
// Both types are 16 bits wide, so the literal is viewed in place without a copy. The pointer stays
// valid because string literals live as long as the program.
const std::uint16_t* W(const char16_t* text) { return reinterpret_cast<const std::uint16_t*>(text); }

// Error callback whose data pointer is the test's own std::string, given to SetOnErrorProc. The
// const_cast is legal because that string isn't const. Each call overwrites the text, so only the
// last message remains.
std::int32_t KeepMessage(const void* data, std::int32_t, const char* message, std::int32_t) {
  *static_cast<std::string*>(const_cast<void*>(data)) = message;
  return 0;
}

// Strips spaces and line feeds inside quoted values as well as between tokens. Expected texts must
// therefore be written without them: the prefix "p. " is looked for as "u:p." and the title "File
// name" as "u:Filename".
std::string Compact(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\n') out += c;
  return out;
}

// Adds a dictionary file specification under the name to the embedded-files
// tree: the part of an embedded file the collection items attach to.
void AddFileEntry(CPDF& pdf, const char* name) {
  IPDFFileSpec& spec = pdf.Navigation().AddFileSpec(false);
  spec.SetUsed();
  spec.FileName.SetValue(name, static_cast<std::uint32_t>(std::strlen(name)), 0);
  pdf.Navigation().NameTrees.Get(ntEmbeddedFiles).AddUniqueNameA(name, static_cast<std::uint32_t>(std::strlen(name)),
                                                                   &spec);
}

// Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper, and the
// calling test runs on. files may be at most 3, the number of names in kNames.
void NewDocument(CPDF& pdf, const std::string& path, int files) {
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
  static const char* const kNames[] = {"report.txt", "data.csv", "photo.jpg"};
  // The order of adding gives the file handles used by the tests: 0 is report.txt, 1 is data.csv,
  // 2 is photo.jpg.
  for (int i = 0; i < files; ++i) AddFileEntry(pdf, kNames[i]);
}

// Returns the objects of the whole document, not only the collection, so a search can match
// anywhere in it. The file must be closed first. The path is put in single quotes for the shell
// and must not contain one itself.
std::string WrittenCollection(const std::string& path) {
  return Compact(RunTool("qpdf --json=2 --json-key=qpdf '" + path + "'"));
}

TEST(CollectionOperations, SchemaItemsSortAndInitialDocumentAreWrittenAsGiven) {
  const std::string path = TmpPath("collection_full.pdf");
  CPDF pdf;
  NewDocument(pdf, path, 2);
  EXPECT_EQ(pdf.CreateCollection(civDetails), 0);
  // Each successful call returns the index of the field, counted from 0. A standard field is keyed
  // by its title, which is why the key "ignored" never shows up in the expected output.
  EXPECT_EQ(pdf.CreateCollectionFieldA(cisFileName, 0, "File name", "ignored", true, false), 0);
  EXPECT_EQ(pdf.CreateCollectionFieldW(cisCustomNumber, 1, W(u"Pages"), "pages", true, true), 1);
  // Column -1 means no order, so /O is left out; a hidden field gets /V false.
  EXPECT_EQ(pdf.CreateCollectionFieldA(cisCustomString, -1, "Owner", "owner", false, false), 2);
  EXPECT_EQ(pdf.CreateCollectionFieldA(cisCustomDate, 3, "Received", "received", true, false), 3);
  // Between 2^20 and 2^21 a 32-bit float moves in steps of 0.125, so 1234567.891 is written as
  // 1234567.875. The prefix turns the item into a dictionary with /D and /P; without one, as for
  // the 12 below, the bare value is written.
  EXPECT_EQ(pdf.CreateColItemNumber(0, "pages", 1234567.891, "p. "), 0);
  EXPECT_EQ(pdf.CreateColItemStringW(0, "owner", W(u"J\u00fcrgen"), nullptr), 0);
  EXPECT_EQ(pdf.CreateColItemNumber(1, "pages", 12, nullptr), 0);
  // 365 days after the start of 1970, which has no leap day, is the start of 1971. The expected
  // text stops after the year.
  EXPECT_EQ(pdf.CreateColItemDate(1, "received", 86400 * 365, nullptr), 0);
  // Index 1 is the "pages" field; false asks for descending order and writes /A false.
  EXPECT_EQ(pdf.SetColSortField(1, false), 0);
  EXPECT_EQ(pdf.SetColDefFile(1), 0);
  EXPECT_EQ(pdf.CheckCollection(), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();

  std::string out;
  ASSERT_TRUE(QpdfCheck(path, &out)) << out;
  const std::string json = WrittenCollection(path);
  struct Case {
    const char* what;
    const char* expected;
  } cases[] = {
      {"catalog entry", "\"/Collection\":\""},
      {"page mode", "\"/PageMode\":\"/UseAttachments\""},
      {"standard field keyed by its name", "\"/Filename\":{\"/N\":\"u:Filename\",\"/O\":0,\"/Subtype\":\"/F\"}"},
      {"editable number column", "\"/pages\":{\"/E\":true,\"/N\":\"u:Pages\",\"/O\":1,\"/Subtype\":\"/N\"}"},
      {"hidden text column without order", "\"/owner\":{\"/N\":\"u:Owner\",\"/Subtype\":\"/S\",\"/V\":false}"},
      {"descending sort", "\"/Sort\":{\"/A\":false,\"/S\":\"/pages\"}"},
      {"initial document", "\"/D\":\"u:data.csv\""},
      {"view", "\"/View\":\"/D\""},
      {"number rounded to a 32-bit float, with prefix", "\"/pages\":{\"/D\":1234567.875,\"/P\":\"u:p.\"}"},
      {"text item", "\"/owner\":\"u:J\xc3\xbcrgen\""},
      {"plain number", "\"/pages\":12"},
      {"date item as text", "\"/received\":\"u:D:1971"},
      {"version", "\"%PDF-1.7"},
  };
  // The version stands in the first eight bytes of the file, so its row is checked against them
  // and not against the JSON.
  const std::string header = ReadFile(path).substr(0, 8);
  for (const Case& c : cases) {
    if (std::string(c.what) == "version") {
      EXPECT_EQ(header, "%PDF-1.7");
      continue;
    }
    EXPECT_NE(json.find(c.expected), std::string::npos) << c.what << "\n" << json;
  }
}

TEST(CollectionOperations, FieldBeforeCollectionMakesATileViewThatALaterCallChanges) {
  const std::string path = TmpPath("collection_views.pdf");
  CPDF pdf;
  NewDocument(pdf, path, 0);
  // With no collection yet, adding a field creates one in tile view.
  EXPECT_EQ(pdf.CreateCollectionFieldW(cisSize, -1, W(u"Size"), nullptr, true, false), 0);
  ASSERT_NE(pdf.Collection(), nullptr);
  EXPECT_EQ(pdf.Collection()->View, civTile);
  // Same title and type: the first field is updated.
  EXPECT_EQ(pdf.CreateCollectionFieldW(cisSize, 4, W(u"Size"), nullptr, false, true), 0);
  EXPECT_EQ(pdf.Collection()->FieldCount(), 1);
  EXPECT_EQ(pdf.Collection()->Field(0)->O, 4);
  EXPECT_EQ(pdf.Collection()->Field(0)->V, 0);
  // Another title with the same type is a second field.
  EXPECT_EQ(pdf.CreateCollectionFieldW(cisSize, -1, W(u"Bytes"), nullptr, true, false), 1);
  // Calling this again changes the view and keeps the fields: index 1 is still valid for the sort
  // below.
  EXPECT_EQ(pdf.CreateCollection(civDetails), 0);
  EXPECT_EQ(pdf.Collection()->View, civDetails);
  // Only the last sort field counts.
  EXPECT_EQ(pdf.SetColSortField(0, true), 0);
  EXPECT_EQ(pdf.SetColSortField(1, true), 0);
  // ASSERT, because the next line reads element 0.
  ASSERT_EQ(pdf.Collection()->Sort->size(), 1u);
  EXPECT_EQ((*pdf.Collection()->Sort)[0].Key, "Bytes");
  ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
  std::string out;
  ASSERT_TRUE(QpdfCheck(path, &out)) << out;
  // Ascending order is written without /A.
  EXPECT_NE(WrittenCollection(path).find("\"/Sort\":{\"/S\":\"/Bytes\"},\"/View\":\"/D\""), std::string::npos);
}

TEST(CollectionOperations, BadArgumentsGiveTheirErrors) {
  CPDF pdf;
  NewDocument(pdf, TmpPath("collection_errors.pdf"), 1);
  // Without a collection.
  EXPECT_EQ(U(pdf.SetColSortField(0, true)), 0xFBFFFEA6u);
  EXPECT_EQ(U(pdf.SetColDefFile(0)), 0xFBFFFEA6u);
  // The rows below need a collection, so that each fails on its own argument. The calls run in
  // order while the array is built; the loop afterwards only compares codes.
  ASSERT_EQ(pdf.CreateCollection(civDetails), 0);
  // With one embedded file, handle 0 is the only valid one, so 1 and -1 are both out of range. The
  // late date, 400000000000 seconds, is about 12675 years after 1970 and so needs a five-digit
  // year.
  struct Case {
    const char* what;
    std::int32_t result;
    std::uint32_t code;
  } cases[] = {
      {"custom field without key", pdf.CreateCollectionFieldA(cisCustomString, 0, "Owner", nullptr, true, false),
       0xF7FFFF6Au},
      {"empty name", pdf.CreateCollectionFieldW(cisSize, 0, W(u""), nullptr, true, false), 0xF7FFFF6Au},
      {"sort field out of range", pdf.SetColSortField(7, true), 0xF7FFFF74u},
      {"default file out of range", pdf.SetColDefFile(1), 0xF7FFFF74u},
      {"item of a missing file", pdf.CreateColItemNumber(1, "n", 1, nullptr), 0xF7FFFF74u},
      {"negative file handle", pdf.CreateColItemStringA(-1, "s", "v", nullptr), 0xF7FFFF74u},
      {"item without key", pdf.CreateColItemNumber(0, "", 1, nullptr), 0xF7FFFF6Au},
      {"text item without value", pdf.CreateColItemStringW(0, "s", W(u""), nullptr), 0xF7FFFF6Au},
      {"date 0", pdf.CreateColItemDate(0, "d", 0, nullptr), 0xF7FFFF8Du},
      {"date beyond four-digit years", pdf.CreateColItemDate(0, "d", INT64_C(400000000000), nullptr), 0xF7FFFEA9u},
  };
  for (const Case& c : cases) EXPECT_EQ(U(c.result), c.code) << c.what;
  // A standard field ignores the key.
  EXPECT_GE(pdf.CreateCollectionFieldA(cisModDate, 5, "Changed", nullptr, true, false), 0);
}

TEST(CollectionOperations, CheckFindsMismatchedItemsAndSharedColumns) {
  {
    CPDF pdf;
    std::string message;
    ASSERT_EQ(pdf.SetOnErrorProc(&message, KeepMessage), 0);
    NewDocument(pdf, TmpPath("collection_check_type.pdf"), 1);
    EXPECT_EQ(pdf.CreateCollectionFieldA(cisCustomDate, 0, "When", "when", true, false), 0);
    EXPECT_EQ(pdf.CreateColItemDate(0, "when", 1700000000, nullptr), 0);
    EXPECT_EQ(pdf.CheckCollection(), 0) << "a date is stored as text";
    // Same file and key, so the number takes the place of the date, and a number doesn't fit a
    // date field.
    EXPECT_EQ(pdf.CreateColItemNumber(0, "when", 3, nullptr), 0);
    EXPECT_EQ(U(pdf.CheckCollection()), 0xDFFFFEA8u);
    EXPECT_EQ(message,
              "CheckCollection: Data type for key \"when\" does not match definition in collection field!");
  }
  {
    CPDF pdf;
    std::string message;
    ASSERT_EQ(pdf.SetOnErrorProc(&message, KeepMessage), 0);
    NewDocument(pdf, TmpPath("collection_check_column.pdf"), 1);
    EXPECT_EQ(pdf.CreateCollectionFieldA(cisFileName, 1, "Name", nullptr, true, false), 0);
    // Creating a second field for column 1 succeeds; the clash is reported only by
    // CheckCollection.
    EXPECT_EQ(pdf.CreateCollectionFieldA(cisSize, 1, "Size", nullptr, true, false), 1);
    EXPECT_EQ(U(pdf.CheckCollection()), 0xDFFFFEA5u);
    EXPECT_EQ(message, "CheckCollection: Mulitple columns are set to column index 1!");
  }
}

TEST(CollectionOperations, CheckWithoutCollectionRemovesTheItems) {
  const std::string path = TmpPath("collection_check_removes.pdf");
  CPDF pdf;
  NewDocument(pdf, path, 2);
  // Items can be added while there is no collection; it is the check that drops them, and it still
  // returns 0.
  EXPECT_EQ(pdf.CreateColItemStringA(0, "note", "kept?", "x"), 0);
  EXPECT_EQ(pdf.CreateColItemNumber(1, "n", 2, nullptr), 0);
  EXPECT_EQ(pdf.CheckCollection(), 0);
  ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
  std::string out;
  ASSERT_TRUE(QpdfCheck(path, &out)) << out;
  const std::string json = WrittenCollection(path);
  // A plain substring search over all objects, so an item left on either file would be found.
  EXPECT_EQ(json.find("/CI"), std::string::npos);
  EXPECT_EQ(json.find("/Collection"), std::string::npos);
}

TEST(CollectionOperations, LaterStringReplacesTheValueAndKeepsThePrefix) {
  const std::string path = TmpPath("collection_prefix.pdf");
  CPDF pdf;
  NewDocument(pdf, path, 1);
  EXPECT_EQ(pdf.CreateCollectionFieldA(cisCustomString, -1, "Owner", "owner", true, false), 0);
  EXPECT_EQ(pdf.CreateColItemStringW(0, "owner", W(u"First"), W(u"Mr ")), 0);
  // A null prefix leaves the stored "Mr " alone, so the item stays a dictionary with the new /D
  // and the old /P.
  EXPECT_EQ(pdf.CreateColItemStringW(0, "owner", W(u"Second"), nullptr), 0);
  ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
  std::string out;
  ASSERT_TRUE(QpdfCheck(path, &out)) << out;
  EXPECT_NE(WrittenCollection(path).find("\"/owner\":{\"/D\":\"u:Second\",\"/P\":\"u:Mr\"}"), std::string::npos);
}

}  // namespace

}  // namespace collection_operations_test

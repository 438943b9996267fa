// The parts of a collection that come from imported files: colours, split,
// several sort keys, folders linked in cycles and the navigator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine_test_util.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/navigation/collection/pdf_collection.h"

namespace collection_output_test {

using namespace engineobj_test;
using namespace Tarvoni;

namespace {

// Drops spaces and line breaks everywhere, inside string values too, so an expected fragment
// matches however qpdf indents: "/ID": 1 becomes "/ID":1.
std::string Compact(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\n') out += c;
  return out;
}

void SetText(DOCDRV::CString& target, const char* text) {
  target.SetValue(text, static_cast<std::uint32_t>(std::strlen(text)), 0);
}

// Writes a document whose collection the callback completes; returns qpdf's
// view of its objects.
template <class F>
std::string WriteWith(const std::string& name, F&& complete) {
  const std::string path = TmpPath(name);
  CPDF pdf;
  EXPECT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  EXPECT_EQ(pdf.Append(), 0);
  EXPECT_EQ(pdf.EndPageEx("EndPage", true), 0);
  EXPECT_EQ(pdf.CreateCollection(civCustom), 0);
  // The callback needs the collection CreateCollection has just made and must fill it before
  // CloseFile, after which the file is read back. The checks here are EXPECTs, so a failed step
  // does not stop the ones after it.
  complete(*pdf.Collection());
  EXPECT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
  std::string out;
  EXPECT_TRUE(QpdfCheck(path, &out)) << out;
  return Compact(RunTool("qpdf --json=2 --json-key=qpdf '" + path + "'"));
}

TEST(CollectionOutput, SortKeysWriteOneDirectionOrOnePerKey) {
  // Equal directions collapse: two ascending keys write no /A at all, two descending ones a single
  // false. Only the mixed pair needs an array with one entry per key, [true,false], in the order
  // of /S.
  struct Case {
    bool firstAscending, secondAscending;
    const char* expected;
  } cases[] = {
      {true, true, "\"/Sort\":{\"/S\":[\"/A\",\"/B\"]}"},
      {false, false, "\"/Sort\":{\"/A\":false,\"/S\":[\"/A\",\"/B\"]}"},
      {true, false, "\"/Sort\":{\"/A\":[true,false],\"/S\":[\"/A\",\"/B\"]}"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string json = WriteWith("collection_sort_" + std::to_string(n++) + ".pdf", [&](CPDFCollection& col) {
      col.Sort.reset(new std::vector<CPDFCollection::TSortKey>{{c.firstAscending, "A"}, {c.secondAscending, "B"}});
    });
    EXPECT_NE(json.find(c.expected), std::string::npos) << c.expected << "\n" << json;
  }
}

TEST(CollectionOutput, ColoursSplitFoldersAndNavigatorAreWrittenOnce) {
  const std::string json = WriteWith("collection_folders.pdf", [](CPDFCollection& col) {
    col.Colors.reset(new CPDFColColors());
    // Red sits in the lowest byte of the packed colour: 0x0000FF is expected as [1,0,0]. The gray
    // colour below has one component, so it becomes [0].
    col.Colors->Background.reset(new DOCDRV::TPackedColor{0x0000FF, DOCDRV::csDeviceRGB});
    col.Colors->PrimaryText.reset(new DOCDRV::TPackedColor{0, DOCDRV::csDeviceGray});
    col.Split.reset(new CPDFColSplit());
    col.Split->Direction = "H";
    CPDFColFolder* root = col.AddFolder();
    CPDFColFolder* child = col.AddFolder();
    CPDFColFolder* sibling = col.AddFolder();
    SetText(root->Name, "Root");
    SetText(child->Name, "Letters");
    SetText(sibling->Name, "Invoices");
    root->ID = 1;
    child->ID = 2;
    sibling->ID = 3;
    root->Free = {7, 9};
    // Parent and sibling links form cycles.
    root->Child = child;
    child->Parent = root;
    child->Next = sibling;
    sibling->Parent = root;
    // Following Next from child gives sibling, then child again, and both Parent links lead back
    // to root. A writer that did not remember the folders it had already met would never finish
    // here.
    sibling->Next = child;
    child->CI.reset(new CPDFColItem());
    // The 5 is the length of "count" without its terminator. Kind selects the number, so the item
    // is expected as {"/count":4}.
    CPDFColItem::TEntry& entry = child->CI->Get("count", 5);
    entry.Kind = CPDFColItem::ikNumber;
    entry.Number = 4;
    // Only root is handed over; the other two folders are reached through its links.
    col.Folders = root;
    // Only Name and LoadType are set, yet the expected navigator below also has a /SWF key.
    col.Navigator.reset(new CPDFColNavigator());
    SetText(col.Navigator->Name, "Grid");
    col.Navigator->LoadType = "Module";
  });
  struct Case {
    const char* what;
    const char* expected;
  } cases[] = {
      {"colours", "\"/Colors\":{\"/Background\":[1,0,0],\"/PrimaryText\":[0]}"},
      {"split without position", "\"/Split\":{\"/Direction\":\"/H\"}"},
      {"custom view", "\"/View\":\"/C\""},
      {"root folder", "\"/Free\":[7,9],\"/ID\":1,\"/Name\":\"u:Root\",\"/Type\":\"/Folder\""},
      {"child item", "{\"/count\":4}"},
      {"navigator", "\"/LoadType\":\"/Module\",\"/Name\":\"u:Grid\",\"/SWF\":\"u:\""},
  };
  for (const Case& c : cases) EXPECT_NE(json.find(c.expected), std::string::npos) << c.what << "\n" << json;
  // Each folder is one object.
  std::size_t folders = 0;
  // Resuming one character past the last hit counts every occurrence. A folder written again on
  // its second visit would push the count above 3.
  for (std::size_t at = json.find("\"/Type\":\"/Folder\""); at != std::string::npos;
       at = json.find("\"/Type\":\"/Folder\"", at + 1))
    ++folders;
  EXPECT_EQ(folders, 3u);
}

}  // namespace

}  // namespace collection_output_test

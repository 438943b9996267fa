// Document scripts after they were added: renamed, changed, read back by
// handle, name, action and triggering object, and stripped; the files
// written pass qpdf --check and qpdf --json shows the script tree as left.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_caller_records.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/navigation_errors.h"
#include "tarvoni/navigation/pdf_action.h"
#include "tarvoni/navigation/pdf_action_list.h"
#include "tarvoni/fonts/imported/imported_font_test_util.h"

namespace document_scripts_test {

using namespace engineobj_test;
using Tarvoni::CPDF;

namespace {

// Runs a CPDF object through its script calls on a document of two finished pages that the fixture
// makes anew for each test. Tests build up scripts, actions and the objects that trigger them,
// then read the state back through calls that return a text pointer and set its length and width
// flag by pointer. Script handles count from 0 inside the document's script tree, while action
// handles form a separate sequence shared with URI actions, so the two must not be mixed. Every
// test ends in CloseAndJson, because what was left in memory still has to be seen in the file on
// disk.
const std::uint16_t* W(const char16_t* text) { return reinterpret_cast<const std::uint16_t*>(text); }

// A returned text as UTF-8 for comparisons (8-bit text is Latin-1 here).
// Length and flag are read after the call that set them.
std::string Text(const void* p, const std::int32_t& length, const std::int32_t& unicode) {
  // The two numbers come in by reference because callers nest the getter in the same argument
  // list. C++ leaves the order of evaluating arguments open, so copies could be taken before the
  // getter has set them.
  std::string out;
  // A missing text gets its own marker, so that a test expecting an empty script fails when the
  // call returns null instead.
  if (!p) return "<null>";
  for (std::int32_t i = 0; i < length; ++i) {
    // The cast to unsigned char keeps bytes from 0x80 upwards positive. With a signed char, 0xE4
    // would widen to 0xFFFFFFE4 and take the three-byte branch.
    const std::uint32_t c = unicode ? static_cast<const std::uint16_t*>(p)[i]
                                    : static_cast<const unsigned char*>(p)[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // Two bytes: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // Three bytes: 0x4E2D gives 0xE4, 0xB8, 0xAD. Each 16-bit unit is encoded by itself, which
      // is enough as long as the test texts need no surrogate pairs.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// GoogleTest constructs a new object of this class for each test, so handles, the last error and
// the script tree start afresh and no test depends on another.
class DocumentScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name goes into the file name, so tests of this fixture do not overwrite each
    // other's output.
    path = TmpPath(std::string("scripts_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                   ".pdf");
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    // Pages are numbered from 1, so the tests can use pages 1 and 2, and page 3 serves as a handle
    // past the end.
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(pdf.Append(), 0);
      ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
    }
  }
  std::string Script(std::int32_t handle) {
    // With -1 as the start value, a text returned without its length would skip the loop in Text
    // and come out empty, so the comparison would notice it.
    std::int32_t len = -1, uni = -1;
    const void* p = pdf.GetJavaScript(handle, &len, &uni);
    return Text(p, len, uni);
  }
  std::string Name(std::int32_t handle) {
    std::int32_t len = -1, uni = -1;
    const void* p = pdf.GetJavaScriptName(handle, &len, &uni);
    return Text(p, len, uni);
  }
  // Closing has to come first, since qpdf reads the finished file from disk. The checks are EXPECT
  // and not ASSERT because GoogleTest's fatal assertions can be used only in functions returning
  // void.
  std::string CloseAndJson() {
    EXPECT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
    std::string out;
    EXPECT_TRUE(QpdfCheck(path, &out)) << out;
    return RunTool("qpdf --json '" + path + "'");
  }

  CPDF pdf;
  std::string path;
};

TEST_F(DocumentScripts, RenamedAndChangedScriptsAreWrittenAsLeft) {
  // Taking an action handle first keeps the two sequences apart: the script gets handle 0, but its
  // action gets before + 1, which cannot be 0. A mix-up of the two would therefore show.
  const std::int32_t before = pdf.CreateJavaScriptActionA("app.beep(1);");
  ASSERT_EQ(pdf.AddJavaScriptA("init", "var a = 1;"), 0);
  ASSERT_EQ(pdf.AddJavaScriptW("wide", W(u"var b = '\u4e2d';")), 1);
  // The first script's action follows the actions made before it.
  std::int32_t len = 0, uni = 0;
  EXPECT_EQ(Text(pdf.GetJavaScriptAction(before + 1, &len, &uni), len, uni), "var a = 1;");
  EXPECT_EQ(Script(1), "var b = '\u4e2d';");

  // Adding checks for a taken name, whereas the rename further down does not. The refused call
  // must also leave the script at handle 1 as it was.
  EXPECT_EQ(pdf.AddJavaScriptA("wide", "x"), Tarvoni::NavErr::kDuplicateScriptName);
  ASSERT_EQ(pdf.ChangeJavaScriptNameW(1, W(u"renamed \u00e4")), 0);
  EXPECT_EQ(Name(1), "renamed \u00e4");
  ASSERT_EQ(pdf.ChangeJavaScriptA(0, "var a = 2;"), 0);
  // An empty text means different things to the 8-bit and the UTF-16 call, and both return 0, so
  // the result alone does not tell whether the script changed.
  ASSERT_EQ(pdf.ChangeJavaScriptA(0, ""), 0);  // keeps the script
  EXPECT_EQ(Script(0), "var a = 2;");
  ASSERT_EQ(pdf.ChangeJavaScriptW(1, W(u"")), 0);  // empties it
  EXPECT_EQ(Script(1), "");
  ASSERT_EQ(pdf.ChangeJavaScriptW(1, W(u"var c = 3;")), 0);

  // Lookup by name: found, and silently null when missing.
  len = 7;
  EXPECT_EQ(Text(pdf.GetJavaScriptEx("init", &len, &uni), len, uni), "var a = 2;");
  // The stale 7 shows that a failed lookup resets the length itself. A caller that looks at the
  // length without testing the pointer then sees an empty text.
  len = 7;
  EXPECT_EQ(pdf.GetJavaScriptEx("absent", &len, &uni), nullptr);
  EXPECT_EQ(len, 0);
  // A rename to a taken name is allowed and leaves two equal names.
  ASSERT_EQ(pdf.ChangeJavaScriptNameA(1, "init"), 0);
  EXPECT_EQ(Name(1), "init");
  // Gives the second script a name of its own again before closing, so both names can be searched
  // for separately in the output.
  ASSERT_EQ(pdf.ChangeJavaScriptNameA(1, "second"), 0);

  const std::string json = CloseAndJson();
  // qpdf writes text strings in its JSON with the prefix "u:", which ties these two matches to
  // whole strings starting with the name.
  for (const char* text : {"\"/S\": \"/JavaScript\"", "var a = 2;", "var c = 3;", "u:second", "u:init"})
    EXPECT_NE(json.find(text), std::string::npos) << text << "\n" << json;
  // A changed script replaces the old text completely, so the first version must not be left
  // behind in some unused object.
  EXPECT_EQ(json.find("var a = 1;"), std::string::npos);
}

// Bad handles and names give their errors and no text.
TEST_F(DocumentScripts, BadRequestsGiveErrors) {
  std::int32_t len = 0, uni = 0, ev = 0;
  struct Case {
    const char* what;
    std::int32_t got;
    std::int32_t want;
  };
  // The calls run while the array is being initialised, in the order written, and the loop below
  // merely compares the stored results. The array has to stand before the first successful add,
  // because two of its rows need a document without a script tree.
  const Case before[] = {
      {"change without tree", pdf.ChangeJavaScriptA(0, "x"), Tarvoni::EngineErr::kInvalidHandle},
      {"rename without tree", pdf.ChangeJavaScriptNameA(0, "x"), Tarvoni::EngineErr::kInvalidHandle},
      {"add empty name", pdf.AddJavaScriptA("", "x"), Tarvoni::NavErr::kNullString},
      {"add empty script", pdf.AddJavaScriptW("n", W(u"")), Tarvoni::NavErr::kNullString},
  };
  for (const Case& c : before) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_EQ(pdf.GetJavaScript(0, &len, &uni), nullptr);
  // Getting handle 0 here also proves that the two refused adds above left no script behind.
  ASSERT_EQ(pdf.AddJavaScriptA("s", "1;"), 0);
  // One script exists now, so -1 and 1 are the nearest handles outside the valid range on either
  // side.
  const Case after[] = {
      {"negative handle", pdf.ChangeJavaScriptW(-1, W(u"x")), Tarvoni::EngineErr::kInvalidHandle},
      {"handle past end", pdf.ChangeJavaScriptNameW(1, W(u"x")), Tarvoni::EngineErr::kInvalidHandle},
      {"empty new name", pdf.ChangeJavaScriptNameA(0, ""), Tarvoni::NavErr::kNullString},
  };
  for (const Case& c : after) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_EQ(pdf.GetJavaScriptName(1, &len, &uni), nullptr);
  EXPECT_EQ(pdf.GetJavaScriptEx("", &len, &uni), nullptr);
  // The action just made is the newest one, so uri is a valid handle of the wrong type and uri + 1
  // is the first handle not given out. Both return null.
  const std::int32_t uri = pdf.CreateURIAction("https://example.com");
  EXPECT_EQ(pdf.GetJavaScriptAction(uri, &len, &uni), nullptr);
  EXPECT_EQ(pdf.GetJavaScriptAction(uri + 1, &len, &uni), nullptr);
  struct ObjCase {
    std::int32_t type, handle;
    std::int32_t want;
  };
  // A bad page, link or bookmark handle gives kInvalidObjectHandle and a field has its own code,
  // but otAnnotationObj and type 7 are answered with kInvalidActionIndex. The last two rows differ
  // in the index alone: the URI action exists at index 0 but is no script, and index 1 lies behind
  // it.
  const ObjCase objects[] = {
      {Tarvoni::otPageObj, 0, Tarvoni::NavErr::kInvalidObjectHandle},
      {Tarvoni::otPageObj, 1, Tarvoni::NavErr::kInvalidObjectHandle},  // no additional actions
      {Tarvoni::otAnnotationObj, 0, Tarvoni::NavErr::kInvalidActionIndex},
      {7, 0, Tarvoni::NavErr::kInvalidActionIndex},
      {Tarvoni::otFieldObj, 0, Tarvoni::NavErr::kInvalidFieldHandle},
      {Tarvoni::otPageLinkObj, 0, Tarvoni::NavErr::kInvalidObjectHandle},
      {Tarvoni::otBookmarkObj, 0, Tarvoni::NavErr::kInvalidObjectHandle},
      {Tarvoni::otActionObj, uri, Tarvoni::NavErr::kNotJavaScript},
      {Tarvoni::otActionObj, uri, Tarvoni::NavErr::kInvalidActionIndex},
  };
  for (std::size_t i = 0; i < sizeof objects / sizeof objects[0]; ++i) {
    const ObjCase& c = objects[i];
    // The last case asks past the chain's end.
    const std::int32_t index = i + 1 == sizeof objects / sizeof objects[0] ? 1 : 0;
    // Set to a value that is not expected, so the check below proves that failing calls write
    // oeOnMouseUp too.
    ev = -1;
    EXPECT_EQ(pdf.GetJavaScriptAction2(c.type, c.handle, index, &len, &uni, &ev), nullptr) << i;
    EXPECT_EQ(pdf.LastError(), c.want) << i;
    EXPECT_EQ(ev, Tarvoni::oeOnMouseUp) << i;
  }
  CloseAndJson();
}

// Scripts reached through the objects that trigger them: the direct chain
// first (event mouse-up), then the additional actions with their events.
TEST_F(DocumentScripts, ObjectScriptsAreCountedChainFirst) {
  const std::int32_t open = pdf.CreateJavaScriptActionA("open();");
  const std::int32_t next = pdf.CreateJavaScriptActionW(W(u"next\u00e9();"));
  const std::int32_t save = pdf.CreateJavaScriptActionA("save();");
  const std::int32_t uri = pdf.CreateURIAction("https://example.com");
  // The catalog's open action belongs to the direct chain, so it is read back with oeOnMouseUp and
  // not with the oeOnOpen it was added under.
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otCatalogObj, Tarvoni::oeOnOpen, open, 0), 0);
  // With otActionObj the last two arguments read differently from the other types: next becomes
  // the follower of open, although elsewhere the last argument is the object that receives the
  // action. The last row of the table confirms it, finding next at index 1 of open.
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otActionObj, Tarvoni::oeOnMouseUp, open, next), 0);
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otCatalogObj, Tarvoni::oeOnBeforeSaving, save, 0), 0);
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otCatalogObj, Tarvoni::oeOnAfterPrinting, uri, 0), 0);
  // The close event is added before the open event, and the table expects them in that order:
  // index 0 is the URI action and index 1 the script.
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otPageObj, Tarvoni::oeOnClose, uri, 2), 0);
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otPageObj, Tarvoni::oeOnOpen, save, 2), 0);
  const std::int32_t mark = pdf.AddBookmarkA("scripted", -1, 1, true);
  // The bookmark enters the chain at its second link. Since nothing follows next, index 0 is its
  // script and index 1 is already past the end.
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otBookmarkObj, Tarvoni::oeOnMouseUp, next, mark), 0);

  struct Case {
    std::int32_t type, handle, index;
    const char* script;  // null: the error below
    std::int32_t event;  // or the error code
  };
  // The index counts actions of every kind, not just scripts. For the catalog, 0 and 1 are the
  // chain, 2 is save and 3 is the URI action, which takes up a place but gives kNotJavaScript; 4
  // is the first index past the end.
  const Case cases[] = {
      {Tarvoni::otCatalogObj, 0, 0, "open();", Tarvoni::oeOnMouseUp},
      {Tarvoni::otCatalogObj, 0, 1, "next\u00e9();", Tarvoni::oeOnMouseUp},
      {Tarvoni::otCatalogObj, 0, 2, "save();", Tarvoni::oeOnBeforeSaving},
      {Tarvoni::otCatalogObj, 0, 3, nullptr, Tarvoni::NavErr::kNotJavaScript},
      {Tarvoni::otCatalogObj, 0, 4, nullptr, Tarvoni::NavErr::kInvalidActionIndex},
      {Tarvoni::otCatalogObj, 0, -1, nullptr, Tarvoni::NavErr::kInvalidActionIndex},
      {Tarvoni::otPageObj, 2, 0, nullptr, Tarvoni::NavErr::kNotJavaScript},
      {Tarvoni::otPageObj, 2, 1, "save();", Tarvoni::oeOnOpen},
      {Tarvoni::otPageObj, 3, 0, nullptr, Tarvoni::NavErr::kInvalidObjectHandle},
      {Tarvoni::otBookmarkObj, mark, 0, "next\u00e9();", Tarvoni::oeOnMouseUp},
      {Tarvoni::otBookmarkObj, mark, 1, nullptr, Tarvoni::NavErr::kInvalidActionIndex},
      {Tarvoni::otActionObj, open, 1, "next\u00e9();", Tarvoni::oeOnMouseUp},
  };
  for (const Case& c : cases) {
    std::int32_t len = -1, uni = -1, ev = 0;
    const void* p = pdf.GetJavaScriptAction2(c.type, c.handle, c.index, &len, &uni, &ev);
    if (c.script) {
      EXPECT_EQ(Text(p, len, uni), c.script) << c.type << "/" << c.index;
      EXPECT_EQ(ev, c.event) << c.type << "/" << c.index;
    } else {
      EXPECT_EQ(p, nullptr) << c.type << "/" << c.index;
      EXPECT_EQ(pdf.LastError(), c.event) << c.type << "/" << c.index;
      EXPECT_EQ(len, 0);
    }
  }
  // Changing the action changes what every object reaches.
  ASSERT_EQ(pdf.ChangeJavaScriptActionA(next, "changed();"), 0);
  std::int32_t len = 0, uni = 0, ev = 0;
  EXPECT_EQ(Text(pdf.GetJavaScriptAction2(Tarvoni::otBookmarkObj, mark, 0, &len, &uni, &ev), len, uni),
            "changed();");
  CloseAndJson();
}

// In UTF-8 mode a name can decode to nothing: the first script of the
// document keeps that empty name; later ones are refused with it.
TEST_F(DocumentScripts, NameDecodingToNothingIsTestedOnlyAgainstAnExistingTree) {
  pdf.SetGStateFlags(32, false);
  // The bytes 0xFF and 0xFE occur in no valid UTF-8, so the name passes as a non-empty argument
  // and becomes empty only on decoding. The flag has to be set before this call for that to
  // happen.
  ASSERT_EQ(pdf.AddJavaScriptA("\xff\xfe", "first();"), 0) << pdf.GetErrorMessage();
  EXPECT_EQ(Name(0), "");
  EXPECT_EQ(Script(0), "first();");
  // The refusal is kNullString and not kDuplicateScriptName, although the existing script has the
  // same empty name.
  EXPECT_EQ(pdf.AddJavaScriptA("\xff\xfe", "second();"), Tarvoni::NavErr::kNullString);
  EXPECT_EQ(pdf.GetJavaScriptCount(), 1);
  const std::string json = CloseAndJson();
  EXPECT_NE(json.find("first();"), std::string::npos) << json;
}

TEST_F(DocumentScripts, DeleteJavaScriptsStripsTreeAndOptionallyActions) {
  const std::int32_t js = pdf.CreateJavaScriptActionA("open();");
  const std::int32_t uri = pdf.CreateURIAction("https://example.com/kept");
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otCatalogObj, Tarvoni::oeOnOpen, js, 0), 0);
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otCatalogObj, Tarvoni::oeOnBeforePrinting, js, 0), 0);
  // A page event that is not a script goes too.
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otPageObj, Tarvoni::oeOnOpen, uri, 1), 0);
  // One bookmark runs the script and the other a URI action, to show that the direct action is
  // judged by its type and not removed wholesale.
  const std::int32_t scripted = pdf.AddBookmarkA("scripted", -1, 1, true);
  const std::int32_t linked = pdf.AddBookmarkA("linked", -1, 2, true);
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otBookmarkObj, Tarvoni::oeOnMouseUp, js, scripted), 0);
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otBookmarkObj, Tarvoni::oeOnMouseUp, uri, linked), 0);
  ASSERT_EQ(pdf.AddJavaScriptA("a", "tree();"), 0);

  // Without the flag the tree alone goes: the catalog keeps both of its actions and page 1 keeps
  // its event.
  pdf.DeleteJavaScripts(false);
  EXPECT_EQ(pdf.GetJavaScriptCount(), 0);
  EXPECT_EQ(pdf.GetObjActionCount(Tarvoni::otCatalogObj, 0), 2);
  EXPECT_EQ(pdf.GetObjActionCount(Tarvoni::otPageObj, 1), 1);
  // A new tree starts at handle 0.
  ASSERT_EQ(pdf.AddJavaScriptA("b", "again();"), 0);
  EXPECT_EQ(pdf.GetJavaScriptCount(), 1);

  // With the flag, the objects are stripped as well. The URI action on page 1 disappears because
  // additional actions are dropped as a whole, whereas the linked bookmark holds its URI action
  // directly and keeps it.
  pdf.DeleteJavaScripts(true);
  EXPECT_EQ(pdf.GetJavaScriptCount(), 0);
  EXPECT_EQ(pdf.GetObjActionCount(Tarvoni::otCatalogObj, 0), 0);
  EXPECT_EQ(pdf.GetObjActionCount(Tarvoni::otPageObj, 1), 0);
  EXPECT_EQ(pdf.GetObjActionCount(Tarvoni::otBookmarkObj, scripted), 0);
  EXPECT_EQ(pdf.GetObjActionCount(Tarvoni::otBookmarkObj, linked), 1);
  // The actions keep their handles.
  EXPECT_EQ(pdf.GetActionType(js), Tarvoni::atJavaScript);

  const std::string json = CloseAndJson();
  // The script action still exists under its handle, but no object refers to it any more, so it
  // must not reach the file. The search covers the script tree as well as the type of any action.
  EXPECT_EQ(json.find("/JavaScript"), std::string::npos) << json;
  EXPECT_EQ(json.find("/OpenAction"), std::string::npos);
  EXPECT_NE(json.find("https://example.com/kept"), std::string::npos);
}

// Scripts run by annotations and form fields go too: a link's and a screen
// annotation's script action, the screen annotation's whole additional
// actions, and a field's script action with all its additional actions
// (so that no field calculates any more). Other actions stay.
TEST_F(DocumentScripts, DeleteJavaScriptsStripsScriptsOfAnnotationsAndFields) {
  const std::string source = TmpPath("scripts_annots_source.pdf");
  // The references inside the strings rely on these becoming objects 1 to 6 in the order given, so
  // a string inserted in between would shift every later reference.
  WriteFile(source, impfont_test::BuildPdf(
                        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R 5 0 R 6 0 R] >>",
                         "<< /Type /Annot /Subtype /Link /Rect [10 10 50 50] /Border [0 0 0] "
                         "/A << /S /JavaScript /JS (linkScript();) >> >>",
                         "<< /Type /Annot /Subtype /Screen /Rect [60 10 100 50] "
                         "/A << /S /JavaScript /JS (screenScript();) >> "
                         "/AA << /E << /S /URI /URI (https://example.com/enter) >> >> >>",
                         "<< /Type /Annot /Subtype /Link /Rect [110 10 150 50] /Border [0 0 0] "
                         "/A << /S /URI /URI (https://example.com/link) >> >>"}));
  ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
  ASSERT_GT(pdf.ImportPDFFile(3, 1.0, 1.0), 0) << pdf.GetErrorMessage();
  pdf.CloseImportFile();
  ASSERT_EQ(pdf.GetAnnotCount(), 3);
  // Actions are counted on links; the screen annotation's are read from the file below.
  EXPECT_EQ(pdf.GetObjActionCount(Tarvoni::otPageLinkObj, 0), 1);

  ASSERT_EQ(pdf.EditPage(1), 0);
  const std::int32_t button = pdf.CreateButtonA("scripted", "B", -1, 10, 10, 60, 20);
  const std::int32_t plain = pdf.CreateButtonA("plain", "P", -1, 10, 40, 60, 20);
  const std::int32_t total = pdf.CreateTextField("total", -1, false, 0, 10, 70, 60, 20);
  ASSERT_GE(button, 0);
  ASSERT_GE(plain, 0);
  ASSERT_GE(total, 0);
  ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
  const std::int32_t click = pdf.CreateJavaScriptActionA("fieldClick();");
  const std::int32_t enter = pdf.CreateJavaScriptActionA("fieldEnter();");
  const std::int32_t calc = pdf.CreateJavaScriptActionA("event.value = 1;");
  const std::int32_t uri = pdf.CreateURIAction("https://example.com/field");
  // The three fields cover the cases: button has scripts as its click and as an event, plain has
  // URI actions in both places, and total has nothing but a calculation script.
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otFieldObj, Tarvoni::oeOnMouseUp, click, button), 0);
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otFieldObj, Tarvoni::oeOnMouseEnter, enter, button), 0);
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otFieldObj, Tarvoni::oeOnMouseUp, uri, plain), 0);
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otFieldObj, Tarvoni::oeOnMouseEnter, uri, plain), 0);
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otFieldObj, Tarvoni::oeOnCalc, calc, total), 0);
  const auto isCalcField = [this](std::int32_t field) {
    Tarvoni::TPDFFieldEx record{};
    // The size has to be filled in before the call, since the record is passed with its own
    // length; the rest starts as zeros.
    record.StructSize = sizeof(record);
    EXPECT_EQ(pdf.GetFieldEx(field, &record), 0) << pdf.GetErrorMessage();
    return record.IsCalcField;
  };
  ASSERT_EQ(isCalcField(total), 1);

  pdf.DeleteJavaScripts(true);
  // The field's place in the calculation order is no script: it stays,
  // and is written only once a field calculates again.
  EXPECT_EQ(isCalcField(total), 1);
  EXPECT_EQ(pdf.GetObjActionCount(Tarvoni::otPageLinkObj, 0), 0);  // the scripted link
  // Stripping does not renumber annotations: the screen annotation still occupies handle 1, so the
  // second link is found at 2 as before.
  EXPECT_EQ(pdf.GetObjActionCount(Tarvoni::otPageLinkObj, 2), 1);  // the link to a web page
  EXPECT_EQ(pdf.GetObjActionCount(Tarvoni::otFieldObj, button), 0);
  EXPECT_EQ(pdf.GetObjActionCount(Tarvoni::otFieldObj, plain), 1);  // its click; its events go whole
  EXPECT_EQ(pdf.GetObjActionCount(Tarvoni::otFieldObj, total), 0);

  const std::string json = CloseAndJson();
  // The enter address is no script, but it sat in the screen annotation's additional actions and
  // goes with them.
  for (const char* gone : {"linkScript", "screenScript", "example.com/enter", "fieldClick", "fieldEnter",
                           "event.value", "/CO"})
    EXPECT_EQ(json.find(gone), std::string::npos) << gone;
  // The field address survives through the plain button's click alone, as its event is gone. The
  // screen annotation itself also stays, merely without actions.
  for (const char* kept : {"https://example.com/link", "https://example.com/field", "/Screen"})
    EXPECT_NE(json.find(kept), std::string::npos) << kept;
}

} // namespace

}  // namespace document_scripts_test

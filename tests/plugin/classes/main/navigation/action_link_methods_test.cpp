// Actions of every kind, named destinations, file comments, embedded files
// and layer events through the main class: the written file passes qpdf
// --check and holds what the program asked for; bad handles give false or
// negative results with the engine's message, nil folder items and
// rectangles the documented exceptions.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "document_fixture.h"
#include "run_tool.h"

namespace action_link_methods_test {

namespace {

using simhost::Object;
using simhost::String;

// The ot values are the first argument of AddActionToObj, the kind of object an action hangs on,
// and the oe values its second, the event. The dt values are destination types. They go to the
// host as 32-bit integers, so their type matters as much as their value.
constexpr std::int32_t otActionObj = 0, otPageObj = 5, otCatalogObj = 3, oeOnOpen = 1, oeOnClose = 2, dtFit = 1, dtXYZoom = 0;
constexpr int kUInt32Array = simhost::arraytype::kUInt32;

// A global, because the Error handler is a plain function without access to the fixture. Every
// document the handler is attached to adds to the same list, so a test clears it before it counts
// the messages of one step.
std::vector<std::string> gErrors;
// Keeps a copy of the text, so the entry outlives the host's string. A nil message is stored as an
// empty string and still counts in size().
std::int32_t OnError(Object*, std::int32_t, String* message, std::int32_t) {
  gErrors.push_back(message ? simhost::Runtime::Bytes(message) : "");
  return 0;
}

// Gives each test an open document with two empty pages and a recording Error handler. A test
// makes its calls, then calls Written, which closes the file, checks it and returns its text for
// searching. Folder items made with Item live until Written, so a test that uses Item has to end
// with it.
class ActionLinkMethods : public DocumentTest {
 protected:
  // The base class goes first, as host and doc are used right after it. The handler is attached
  // before CreateNewPDF, so errors from creating the file are recorded as well.
  void SetUp() override {
    DocumentTest::SetUp();
    gErrors.clear();
    host.AttachEvent(doc, "Error", reinterpret_cast<void*>(&OnError));
    path = TempPath("doc.pdf");
    Object* file = host.NewFolderItem(path);
    ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
    host.Unlock(file);
    // Two pages make 1 and 2 valid destination pages. Each page is ended before the next is
    // appended.
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(host.Call<bool>(doc, "Append"));
      ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
    }
  }
  // The texts are released before the base class tears down what they were made with.
  void TearDown() override {
    ReleaseTexts();
    DocumentTest::TearDown();
  }
  // Lets a call take a new folder item inline: the list keeps the reference, which Written gives
  // back.
  Object* Item(const std::string& p) {
    Object* item = host.NewFolderItem(p);
    items.push_back(item);
    return item;
  }
  // Closes the document; its objects uncompressed, after qpdf --check.
  std::string Written() {
    // The items are unlocked and the list emptied, so a second call of Written would not unlock
    // them again.
    for (Object* item : items) host.Unlock(item);
    items.clear();
    EXPECT_TRUE(host.Call<bool>(doc, "CloseFile as Boolean"));
    int status = 0;
    // The check needs the closed file. qpdf also ends with a nonzero status when it merely warns,
    // so a file with warnings fails here too.
    const std::string check = test_tools::RunTool("qpdf --check '" + path + "'", &status);
    EXPECT_EQ(status, 0) << check;
    // Without compression and object streams, the tests can look for keys and strings with a plain
    // text search.
    return test_tools::RunTool("qpdf --qdf --object-streams=disable '" + path + "' -");
  }
  // Reads a property as T. A property that holds another type gives T(), that is 0 or nil, instead
  // of throwing, so comparing with a nonzero value checks the type as well.
  template <class T>
  T Property(Object* o, const char* name) {
    const simhost::Value v = host.GetProperty(o, name);
    const T* p = std::get_if<T>(&v);
    return p ? *p : T();
  }
  // Returns the text as UTF-8 and unlocks the string the getter handed out. "(nil)" keeps a
  // missing string apart from an empty one in a failed comparison.
  std::string TextProperty(Object* o, const char* name) {
    String* s = Property<String*>(o, name);
    const std::string text = s ? host.Convert(s, kUTF8) : "(nil)";
    if (s) host.Unlock(s);
    return text;
  }
  // Takes the pending exception away, so the next call starts without one and a missing exception
  // there is noticed.
  void ExpectNilFolderItem() {
    auto raised = host.TakeException();
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->className, "NilObjectException");
    EXPECT_EQ(raised->message, "folderitem is nil");
  }

  std::string path;
  std::vector<Object*> items;
};

TEST_F(ActionLinkMethods, ActionsOfEveryKindAreWrittenAndAttached) {
  const std::string other = TempPath("other.pdf");
  Object* nil = nullptr;
  // Destinations are numbered from 0 in the order they are made: this one is 0, the next one 1.
  ASSERT_EQ(host.Call<std::int32_t>(doc, "CreateNamedDest", Text("Intro"), std::int32_t(1), dtFit, 0.0, 0.0, 0.0, 0.0),
            0);
  ASSERT_EQ(host.Call<std::int32_t>(doc, "CreateNamedDestAnsi", Text("Zwei"), std::int32_t(2), dtXYZoom, 10.0, 20.0,
                                    1.0, 0.0),
            1);
  // The bound -1 makes an array without elements. layerOn gets the layer's handle below, while
  // none stays empty.
  Object* layerOn = host.NewArray(kUInt32Array, -1);
  Object* none = host.NewArray(kUInt32Array, -1);
  const std::int32_t layer =
      host.Call<std::int32_t>(doc, "CreateOCG", Text("Layer"), true, true, std::int32_t(0));
  ASSERT_GE(layer, 0);
  host.ArrayAppend<std::uint32_t>(layerOn, std::uint32_t(layer));
  // CreateGoToAction exists in two forms, so the full declaration is needed to choose between
  // them; a bare name would not tell them apart.
  const char* gotoNamed = "CreateGoToAction(NamedDest as integer) as integer";
  const char* gotoPage =
      "CreateGoToAction(DestType as integer, PageNum as integer, a as double, b as double, c as double, d as double) "
      "as integer";
  // A braced list is evaluated from left to right, so the handles must come out as 0 to 10 in this
  // order. The calls below use these positions as handles: 0 goes to the catalog and 9, the reset
  // action, to the page. An action added in the middle would shift them.
  const std::int32_t actions[] = {
      host.Call<std::int32_t>(doc, gotoNamed, std::int32_t(1)),
      host.Call<std::int32_t>(doc, gotoPage, dtXYZoom, std::int32_t(2), 10.0, 20.0, 1.5, 0.0),
      host.Call<std::int32_t>(doc, "CreateGoToRAction", Item(other), std::int32_t(4)),
      host.Call<std::int32_t>(doc, "CreateGoToRActionEx", Item(other), Text("There"), false),
      host.Call<std::int32_t>(doc, "CreateGoToRActionExU", Item(TempPath("\xC3\xA4.pdf")), Text("Dort"), true),
      host.Call<std::int32_t>(doc, "CreateLaunchAction", std::int32_t(1), Item(TempPath("tool")), Text("/tmp"),
                              Text("-x"), true),
      host.Call<std::int32_t>(doc, "CreateLaunchActionEx", Item(TempPath("readme.txt")), false),
      host.Call<std::int32_t>(doc, "CreateImpDataAction", Item(TempPath("data.fdf"))),
      host.Call<std::int32_t>(doc, "CreateNamedAction", std::int32_t(99)),
      host.Call<std::int32_t>(doc, "CreateResetAction as integer"),
      host.Call<std::int32_t>(doc, "CreateSetOCGStateAction", layerOn, none, nil, false),
  };
  host.Unlock(layerOn);
  host.Unlock(none);
  for (std::size_t i = 0; i < sizeof(actions) / sizeof(actions[0]); ++i)
    EXPECT_EQ(actions[i], std::int32_t(i)) << i << (gErrors.empty() ? "" : gErrors.back());
  EXPECT_TRUE(host.Call<bool>(doc, "AddActionToObj", otCatalogObj, oeOnOpen, std::int32_t(0), std::int32_t(0)));
  // The third argument is the action and the fourth the object: action 9 on page 1.
  EXPECT_TRUE(host.Call<bool>(doc, "AddActionToObj", otPageObj, oeOnOpen, std::int32_t(9), std::int32_t(1)));
  // The other actions are written as a chain after the page's.
  for (std::int32_t act : {1, 2, 3, 4, 5, 6, 7, 8, 10})
    EXPECT_TRUE(host.Call<bool>(doc, "AddActionToObj", otActionObj, std::int32_t(1), std::int32_t(9), act)) << act;
  // gErrors.front() is evaluated only when the check fails, so the empty list is never read. From
  // here on the sizes are running totals: 1 after the refused catalog event, 2 after the unknown
  // destination.
  EXPECT_TRUE(gErrors.empty()) << gErrors.front();
  // The catalog has no close event.
  EXPECT_FALSE(host.Call<bool>(doc, "AddActionToObj", otCatalogObj, oeOnClose, std::int32_t(1), std::int32_t(0)));
  ASSERT_EQ(gErrors.size(), 1u);
  EXPECT_NE(gErrors[0].find("AddActionToObj"), std::string::npos) << gErrors[0];

  // The named destination comes back as a record.
  Object* dest = host.Call<Object*>(doc, "GetNamedDest", std::int32_t(1));
  ASSERT_NE(dest, nullptr);
  EXPECT_EQ(TextProperty(dest, "Name"), "Zwei");
  // Integer properties arrive as 64-bit values, although the methods take 32-bit ones.
  EXPECT_EQ(Property<std::int64_t>(dest, "DestPage"), 2);
  EXPECT_EQ(Property<std::int64_t>(dest, "DestType"), dtXYZoom);
  host.Unlock(dest);
  EXPECT_EQ(host.Call<Object*>(doc, "GetNamedDest", std::int32_t(7)), nullptr);
  EXPECT_EQ(gErrors.size(), 2u);

  // Parent -1 puts the bookmark at the top level. It is deleted again, so its title must not
  // appear in the written file.
  const std::int32_t mark = host.Call<std::int32_t>(doc, "AddBookmark", Text("Gone"), std::int32_t(-1),
                                                    std::int32_t(1), false);
  ASSERT_GE(mark, 0);
  EXPECT_GE(host.Call<std::int32_t>(doc, "DeleteBookmark", mark), 0);
  EXPECT_LT(host.Call<std::int32_t>(doc, "DeleteBookmark", std::int32_t(40)), 0);
  EXPECT_TRUE(host.Call<bool>(doc, "AddFileComment", Text("made by the action test")));

  const std::string pdf = Written();
  // /OpenAction comes from the catalog's action and /AA from the page's open event. The names in
  // parentheses are literal PDF strings.
  for (const char* key : {"/GoToR", "/Launch", "/ImportData", "/ResetForm", "/SetOCGState", "/Named", "/OpenAction",
                          "(Intro)", "(Zwei)", "(There)", "(Dort)", "(-x)", "/AA"})
    EXPECT_NE(pdf.find(key), std::string::npos) << key;
  EXPECT_EQ(pdf.find("(Gone)"), std::string::npos);
  // The comment is looked up in the file itself, as qpdf's rewritten output does not carry
  // comments over.
  EXPECT_NE(ReadFile(path).find("%made by the action test"), std::string::npos);
}

TEST_F(ActionLinkMethods, NilFolderItemsAndBadHandles) {
  Object* nil = nullptr;
  for (const char* method : {"CreateGoToRAction"}) {
    // The result 0 is also the handle of a document's first action, so the exception is what tells
    // the failure.
    EXPECT_EQ(host.Call<std::int32_t>(doc, method, nil, std::int32_t(1)), 0);
    ExpectNilFolderItem();
  }
  EXPECT_EQ(host.Call<std::int32_t>(doc, "CreateGoToRActionEx", nil, Text("x"), false), 0);
  ExpectNilFolderItem();
  EXPECT_EQ(host.Call<std::int32_t>(doc, "CreateGoToRActionExU", nil, Text("x"), false), 0);
  ExpectNilFolderItem();
  EXPECT_EQ(host.Call<std::int32_t>(doc, "CreateImpDataAction", nil), 0);
  ExpectNilFolderItem();
  EXPECT_EQ(host.Call<std::int32_t>(doc, "CreateLaunchActionEx", nil, false), 0);
  ExpectNilFolderItem();
  EXPECT_EQ(host.Call<std::int32_t>(doc, "CreateLaunchAction", std::int32_t(0), nil, Text(""), Text(""), false), 0);
  ExpectNilFolderItem();
  // The document has no field 0 either, yet the nil rectangle is what gets reported: an exception
  // and, as checked below, no engine message.
  EXPECT_FALSE(host.Call<bool>(doc, "SetFieldBBox", std::int32_t(0), nil));
  auto raised = host.TakeException();
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->className, "NilObjectException");
  EXPECT_TRUE(gErrors.empty());

  // Handles a document does not have: the engine's message. Each call runs
  // on a fresh document, as the engine reports an error again only when it
  // differs from the last one.
  struct Case {
    // The engine's message has to start with this name.
    const char* operation;
    // A plain function pointer: the lambdas capture nothing and get the host and the document as
    // arguments.
    bool (*call)(simhost::Runtime& host, Object* doc);
  } cases[] = {
      {"SetFieldFontSize",
       [](simhost::Runtime& h, Object* d) { return h.Call<bool>(d, "SetFieldFontSize", std::int32_t(5), 12.0); }},
      {"CopyChoiceValues",
       [](simhost::Runtime& h, Object* d) {
         return h.Call<bool>(d, "CopyChoiceValues", std::uint32_t(3), std::uint32_t(4), true);
       }},
      {"AddOCGToAppEvent",
       [](simhost::Runtime& h, Object* d) {
         return h.Call<bool>(d, "AddOCGToAppEvent", std::uint32_t(8), std::int32_t(1), std::int32_t(1));
       }},
      {"SetOCGContUsage",
       [](simhost::Runtime& h, Object* d) {
         Object* noUsage = nullptr;
         // The nil usage object raises no exception here; the unknown layer handle 8 gives an
         // engine message instead.
         return h.Call<bool>(d, "SetOCGContUsage", std::uint32_t(8), noUsage);
       }},
      {"GetEmbeddedFile",
       [](simhost::Runtime& h, Object* d) {
         Object* spec = h.NewInstance("TarvoniFileSpecZVK");
         const bool ok = h.Call<bool>(d, "GetEmbeddedFile", std::int32_t(3), &spec, false);
         EXPECT_EQ(spec, nullptr);  // the object it held was given back
         return ok;
       }},
      {"GetOCGUsageUserName",
       [](simhost::Runtime& h, Object* d) {
         // The variable goes in with a string, so the check shows that the failed call sets it to
         // nil rather than leaving the old text.
         String* name = h.NewString("old", kUTF8);
         const bool ok = h.Call<bool>(d, "GetOCGUsageUserName", std::uint32_t(6), std::uint32_t(0), &name);
         EXPECT_EQ(name, nullptr);
         return ok;
       }},
      {"MovePage",
       [](simhost::Runtime& h, Object* d) { return h.Call<bool>(d, "MovePage", std::int32_t(7), std::int32_t(1)); }},
      {"ExchangePages",
       [](simhost::Runtime& h, Object* d) {
         // Pages count from 1, so 0 names no page.
         return h.Call<bool>(d, "ExchangePages", std::int32_t(0), std::int32_t(1));
       }},
  };
  for (const Case& c : cases) {
    Object* fresh = host.NewInstance("TarvoniZVK");
    host.AttachEvent(fresh, "Error", reinterpret_cast<void*>(&OnError));
    // CreateNewPDF accepts a nil folder item, so these documents need no file of their own.
    ASSERT_TRUE(host.Call<bool>(fresh, "CreateNewPDF", nil));
    ASSERT_TRUE(host.Call<bool>(fresh, "Append"));
    ASSERT_TRUE(host.Call<bool>(fresh, "EndPage"));
    // Cleared after the setup, so the single message expected below comes from the case's own
    // call.
    gErrors.clear();
    EXPECT_FALSE(c.call(host, fresh)) << c.operation;
    ASSERT_EQ(gErrors.size(), 1u) << c.operation;
    EXPECT_EQ(gErrors[0].rfind(c.operation, 0), 0u) << gErrors[0];
    // An engine error reaches the host through the Error event and the result, not as an
    // exception.
    EXPECT_FALSE(host.TakeException()) << c.operation;
    host.Unlock(fresh);
  }
  // Hide actions of fields that do not exist fail with the engine's error.
  gErrors.clear();
  EXPECT_FALSE(host.Call<bool>(doc, "AddFieldToHideAction", std::int32_t(0), std::int32_t(0)));
  EXPECT_LT(host.Call<std::int32_t>(doc, "CreateHideAction", std::int32_t(0), true), 0);
  // The two calls fail with different messages, so both are reported.
  ASSERT_EQ(gErrors.size(), 2u);
  EXPECT_EQ(gErrors[1].rfind("CreateHideAction", 0), 0u) << gErrors[1];
  // After all the refused calls the document must still close into a file that passes the check.
  Written();
}

// Unsigned handles are traced as the host passed them, above 2^31 too.
TEST_F(ActionLinkMethods, CopyChoiceValuesTracesItsHandlesUnsigned) {
  const std::string trace = TempPath("copy.trace");
  // A trace left by an earlier run would spoil the comparison from the first byte.
  std::remove(trace.c_str());
  SetTraceFile(trace);
  // Read as signed 32-bit numbers, these handles would appear as -1 and -1294967296.
  EXPECT_FALSE(host.Call<bool>(doc, "CopyChoiceValues", std::uint32_t(4294967295u), std::uint32_t(3000000000u), true));
  SetTraceFile("");
  // Only the start of the trace is compared; what follows the arguments is left open.
  EXPECT_EQ(ReadFile(trace).rfind("CopyChoiceValues\n\tSource: 4294967295\n\tDest: 3000000000\n\tShare: true\n", 0),
            0u)
      << ReadFile(trace);
  gErrors.clear();
}

TEST_F(ActionLinkMethods, EmbeddedFilesComeBackAsFileSpecRecords) {
  const std::string attached = TempPath("note.txt");
  // printf adds no line end, so the file holds exactly the 13 bytes that BufferSize is compared
  // with.
  test_tools::RunTool("printf 'attached text' > '" + attached + "'");
  const std::int32_t handle = host.Call<std::int32_t>(doc, "AttachFile", Item(attached), Text("A note"), false);
  ASSERT_GE(handle, 0) << (gErrors.empty() ? "" : gErrors.back());
  // Starts as nil, so the object found afterwards was made by the call and is the test's to
  // unlock.
  Object* spec = nullptr;
  ASSERT_TRUE(host.Call<bool>(doc, "GetEmbeddedFile", handle, &spec, true));
  ASSERT_NE(spec, nullptr);
  EXPECT_EQ(TextProperty(spec, "Description"), "A note");
  EXPECT_EQ(Property<std::int64_t>(spec, "BufferSize"), 13);
  String* buffer = Property<String*>(spec, "Buffer");
  ASSERT_NE(buffer, nullptr);
  // The raw bytes are compared, without a text conversion, as the buffer holds file content.
  EXPECT_EQ(simhost::Runtime::Bytes(buffer), "attached text");
  host.Unlock(buffer);
  host.Unlock(spec);
  EXPECT_TRUE(host.Call<bool>(doc, "CreateCollection", std::int32_t(0)));
  const std::string pdf = Written();
  EXPECT_NE(pdf.find("/Collection"), std::string::npos);
  EXPECT_NE(pdf.find("/EmbeddedFile"), std::string::npos);
}

}  // namespace

}  // namespace action_link_methods_test

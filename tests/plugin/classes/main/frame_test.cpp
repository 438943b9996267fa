// The wrapper frame of TarvoniZVK: engine check, nil arguments, text
// encodings, the trace file and host references.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "document_fixture.h"

namespace frame_test {

namespace {

using simhost::Object;
using simhost::String;

// Calls wrapper methods in states they must refuse or report, and checks the return value, the
// raised exception and the exact text of the trace file. A missing engine is simulated by swapping
// the engine pointer inside the live object: HideEngine, the calls, then RestoreEngine before the
// object is destroyed. Each refused call leaves an exception that has to be taken before the next
// one is judged. Trace tests switch the file on, make their calls, switch it off with an empty
// name and only then read it.
class Frame : public DocumentTest {
 protected:
  void TearDown() override {
    ReleaseTexts();
    DocumentTest::TearDown();
  }
  // Makes the object look like one whose engine could not be created; the
  // engine comes back before the object is destroyed.
  void HideEngine() {
    // The instance data is read as starting with the engine pointer. If the wrapper's data ever
    // gets another first field, this has to change with it.
    engineField_ = static_cast<void**>(host.InstanceData(doc, "TarvoniZVK"));
    hidden_ = *engineField_;
    *engineField_ = nullptr;
  }
  void RestoreEngine() {
    // Does nothing when no engine is hidden, so a second call cannot overwrite the field with an
    // old pointer.
    if (engineField_) *engineField_ = hidden_;
    engineField_ = nullptr;
  }
  void ExpectNotInitialised(const char* call) {
    // Taking the exception also clears it, so each check sees only the exception of the call just
    // before it.
    auto raised = host.TakeException();
    ASSERT_TRUE(raised) << call;
    EXPECT_EQ(raised->className, "TarvoniNotInitializedExceptionZVK") << call;
    EXPECT_EQ(raised->message, "tarvoni not initialized.") << call;
    EXPECT_EQ(raised->errorNumber, 0) << call;
  }

 private:
  // Null as long as the engine is in its place.
  void** engineField_ = nullptr;
  void* hidden_ = nullptr;
};

TEST_F(Frame, EveryKindOfMethodRaisesNotInitialisedAndReturnsItsNeutralValue) {
  HideEngine();
  // The calls cover one return type after another: false for Boolean, 0 for numbers, null for
  // strings and objects.
  EXPECT_FALSE(host.Call<bool>(doc, "CloseFile"));
  ExpectNotInitialised("CloseFile");
  EXPECT_EQ(host.Call<std::int32_t>(doc, "GetPageCount"), 0);
  ExpectNotInitialised("GetPageCount");
  EXPECT_EQ(host.Call<double>(doc, "GetPageWidth"), 0.0);
  ExpectNotInitialised("GetPageWidth");
  EXPECT_EQ(host.Call<std::int32_t>(doc, "SetFont", Text("Helvetica"), std::int32_t(0), 12.0, true, std::int32_t(39)),
            0);
  ExpectNotInitialised("SetFont");
  EXPECT_EQ(host.Call<String*>(doc, "GetBuffer"), nullptr);
  ExpectNotInitialised("GetBuffer");
  EXPECT_EQ(host.Call<Object*>(doc, "GetBBox", std::int32_t(4)), nullptr);
  ExpectNotInitialised("GetBBox");
  EXPECT_FALSE(host.Call<bool>(doc, "SetDocInfo", std::int32_t(5), Text("Title")));
  ExpectNotInitialised("SetDocInfo");
  // std::get throws if the property holds another type, so this line checks the 64-bit integer
  // type along with the value.
  EXPECT_EQ(std::get<std::int64_t>(host.GetProperty(doc, "Handle")), 0);
  RestoreEngine();
}

TEST_F(Frame, NotInitialisedCallTracesItsArgumentsThenTheRaiser) {
  const std::string trace = TempPath("trace.txt");
  SetTraceFile(trace);
  HideEngine();
  host.Call<bool>(doc, "SetDocInfo", std::int32_t(1), Text("Ann"));
  ExpectNotInitialised("SetDocInfo");
  host.Call<std::int32_t>(doc, "GetPageCount");
  ExpectNotInitialised("GetPageCount");
  RestoreEngine();
  SetTraceFile("");
  // SetDocInfo is traced under the name SetDocInfoW. No Result line appears for either call, since
  // the engine was never asked.
  EXPECT_EQ(ReadFile(trace),
            "SetDocInfoW\n\tDInfo: 1\n\tText: \"Ann\"\nRaiseNotInitializedFunction\n"
            "GetPageCount\nRaiseNotInitializedFunction\n");
}

// Methods that check before they trace leave only the raiser's line when
// refused; the insert methods trace their arguments first.
TEST_F(Frame, CheckFirstMethodsLeaveNoLinesOfTheirOwnWhenRefused) {
  const std::string trace = TempPath("trace.txt");
  SetTraceFile(trace);
  HideEngine();
  const char* const textCalls[] = {"AddContinueText", "AddContinueTextAnsi", "AddFileComment",
                                   "AddFileCommentAnsi"};
  for (const char* call : textCalls) {
    EXPECT_FALSE(host.Call<bool>(doc, call, Text("a")));
    ExpectNotInitialised(call);
  }
  EXPECT_EQ(host.Call<std::int32_t>(doc, "AddBookmark", Text("a"), std::int32_t(-1), std::int32_t(1), true), 0);
  ExpectNotInitialised("AddBookmark");
  EXPECT_EQ(host.Call<std::int32_t>(doc, "AddJavaScript", Text("n"), Text("s")), 0);
  ExpectNotInitialised("AddJavaScript");
  // Unlike AddBookmark above, this method writes its name and five arguments before it finds the
  // engine missing.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "InsertBookmark", Text("i"), std::int32_t(-1), std::int32_t(1), true,
                                    false),
            0);
  ExpectNotInitialised("InsertBookmark");
  RestoreEngine();
  // The engine is back, so the next refusal comes from the encoding check alone. It must leave no
  // line in the trace file.
  ASSERT_TRUE(host.SetProperty(doc, "ValidateTextEncodings", true));
  EXPECT_EQ(host.Call<std::int32_t>(doc, "AddFontSearchPath(path as string, recursive as boolean = true) as integer",
                                    Text("/tmp", kNoEncoding), true),
            0);
  EXPECT_TRUE(host.TakeException());
  SetTraceFile("");
  std::string expected;
  // Six refusals without lines of their own: the four text calls, AddBookmark and AddJavaScript.
  for (int i = 0; i < 6; ++i) expected += "RaiseNotInitializedFunction\n";
  expected += "InsertBookmarkW\n\tText: \"i\"\n\tparent: -1\n\tdestpage: 1\n\topen: true\n\tAddChildren: false\n"
              "RaiseNotInitializedFunction\n";
  EXPECT_EQ(ReadFile(trace), expected);
}

// The methods that test the engine before tracing leave only the raiser's
// line in the trace file.
TEST_F(Frame, EngineFirstMethodsWriteNoLineOfTheirOwnWithoutEngine) {
  using I = std::int32_t;
  // The type matters: the lambdas pass this on as an Object* argument.
  Object* const nil = nullptr;
  // Wrapping each call in a function lets methods with different argument lists and results share
  // one loop.
  const std::function<void()> calls[] = {
      [&] { host.Call<bool>(doc, "ApplyPattern", I(1), I(2), I(3)); },
      [&] { host.Call<bool>(doc, "ApplyShading", I(1)); },
      [&] { host.Call<bool>(doc, "AutoTemplate", I(1), 1.0, 2.0, 3.0, 4.0); },
      [&] { host.Call<I>(doc, "BeginTemplate", 1.0, 2.0); },
      [&] { host.Call<I>(doc, "BeginPattern", I(1), I(1), 1.0, 2.0); },
      [&] { host.Call<bool>(doc, "BeginContinueText", 1.0, 2.0); },
      [&] { host.Call<bool>(doc, "SetLineDashPatternEx", nil, I(0), I(0)); },
      [&] { host.Call<bool>(doc, "AddFieldToHideAction", I(1), I(2)); },
      [&] { host.Call<bool>(doc, "AddFieldToFormAction", I(1), I(2), true); },
      [&] { host.Call<bool>(doc, "SetFieldFontSize", I(1), 2.0); },
      [&] { host.Call<bool>(doc, "SetFieldBBox", I(1), nil); },
      [&] { host.Call<bool>(doc, "MovePage", I(1), I(2)); },
      [&] { host.Call<bool>(doc, "ExchangePages", I(1), I(2)); },
  };
  const std::string trace = TempPath("trace.txt");
  SetTraceFile(trace);
  HideEngine();
  for (const auto& call : calls) {
    call();
    ExpectNotInitialised("engine-first method");
  }
  RestoreEngine();
  SetTraceFile("");
  std::string expected;
  // The number of lines is taken from the table, so a method added there needs no change here.
  for (std::size_t i = 0; i < sizeof calls / sizeof calls[0]; ++i) expected += "RaiseNotInitializedFunction\n";
  EXPECT_EQ(ReadFile(trace), expected);
}

// OpenOutputFile traces its call before it refuses a nil file, while
// AddOutputIntent refuses one without a line of its own.
TEST_F(Frame, NilFolderItemForOutputRaisesAfterItsTraceLines) {
  const std::string trace = TempPath("trace.txt");
  SetTraceFile(trace);
  EXPECT_FALSE(host.Call<bool>(doc, "OpenOutputFile", static_cast<Object*>(nullptr)));
  // The same exception class is raised for both methods; the second check looks only at its
  // message.
  auto raised = host.TakeException();
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->className, "NilObjectException");
  EXPECT_EQ(raised->message, "folderitem is nil");
  EXPECT_EQ(host.Call<std::int32_t>(doc, "AddOutputIntent", static_cast<Object*>(nullptr)), 0);
  raised = host.TakeException();
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->message, "folderitem is nil");
  SetTraceFile("");
  // The trace name carries a suffix straight after the method name, hence "OpenOutputFilefile".
  // The refused call has no Result line, and AddOutputIntent adds nothing.
  EXPECT_EQ(ReadFile(trace), "OpenOutputFilefile\n\tFile: nil\n");
}

TEST_F(Frame, TextWithoutEncodingIsRefusedOnlyWhenValidationIsOn) {
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  String* unknown = Text("Plain", kNoEncoding);
  ASSERT_TRUE(host.SetProperty(doc, "ValidateTextEncodings", true));
  // Both the Unicode and the Ansi form have to refuse the text.
  const char* calls[] = {"SetDocInfo", "SetDocInfoAnsi"};
  for (const char* call : calls) {
    EXPECT_FALSE(host.Call<bool>(doc, call, std::int32_t(5), unknown)) << call;
    auto raised = host.TakeException();
    ASSERT_TRUE(raised) << call;
    EXPECT_EQ(raised->className, "UnsupportedFormatException");
    EXPECT_EQ(raised->message, "Text with no text encoding used.");
  }
  // The engine was not asked: the title is still unset.
  EXPECT_EQ(host.Call<String*>(doc, "GetDocInfo", std::int32_t(5)), nullptr);
  // A key without encoding is refused as well as a text.
  EXPECT_FALSE(host.Call<bool>(doc, "SetDocInfoEx", std::int32_t(8), unknown, Text("v")));
  EXPECT_TRUE(host.TakeException());

  // The same string object is now accepted, which shows that only the setting made the difference.
  ASSERT_TRUE(host.SetProperty(doc, "ValidateTextEncodings", false));
  EXPECT_TRUE(host.Call<bool>(doc, "SetDocInfo", std::int32_t(5), unknown));
  EXPECT_FALSE(host.HasPendingException());
  // The returned string belongs to the caller and is unlocked below.
  String* title = host.Call<String*>(doc, "GetDocInfo", std::int32_t(5));
  EXPECT_EQ(host.Convert(title, kUTF8), "Plain");
  host.Unlock(title);
}

TEST_F(Frame, TraceFileHoldsNamesArgumentsAndResultsInTheirExactFormat) {
  const std::string trace = TempPath("trace.txt");
  SetTraceFile(trace);
  host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr));
  host.Call<bool>(doc, "SetDocInfo", std::int32_t(5), Text("Title"));
  host.Call<bool>(doc, "SetDocInfoAnsi", std::int32_t(0), Text("Ann"));
  // Doubles are traced with six decimals, so 300.5 becomes 300.500000.
  host.Call<bool>(doc, "SetPageWidth", 300.5);
  host.Call<bool>(doc, "Append");
  host.Call<bool>(doc, "EndPage");
  host.Call<std::int32_t>(doc, "GetPageCount");
  // Reading the property is traced like a method, under the name GetPageCoords.
  host.GetProperty(doc, "PageCoords");
  // A method without a return value writes its argument but no Result line.
  host.Call<void>(doc, "SetTrapped", true);
  SetTraceFile("");
  host.Call<std::int32_t>(doc, "GetPageCount");  // no trace file: nothing written
  EXPECT_EQ(ReadFile(trace),
            "CreateNewPDFWfile\n\tOutPDF: nil\n\tResult: true\n"
            "SetDocInfoW\n\tDInfo: 5\n\tText: \"Title\"\n\tResult: true\n"
            "SetDocInfoA\n\tDInfo: 0\n\tText: \"Ann\"\n\tResult: true\n"
            "SetPageWidth\n\tvalue: 300.500000\n\tResult: true\n"
            "Append\n\tResult: true\n"
            "EndPage\n\tResult: true\n"
            "GetPageCount\n\tResult: 1\n"
            "GetPageCoords\n\tResult: 0\n"
            "SetTrapped\n\tvalue: true\n");
}

// Every argument gets its line, under the label the method traces it with.
TEST_F(Frame, TracedCallsWriteEveryArgumentUnderItsLabel) {
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  const std::int32_t note = host.Call<std::int32_t>(doc, "TextAnnot", 10.0, 10.0, 20.0, 20.0, Text("Ann"),
                                                    Text("Note"), std::int32_t(5), true);
  // The expected lines below contain "Handle: 0" as fixed text, so the annotation must have
  // received exactly this handle.
  ASSERT_EQ(note, 0);
  // The cases run in this order on the same document, so a result such as the 2 of PageLinkEx can
  // depend on what was created before it.
  const struct {
    std::function<void()> call;
    const char* lines;
  } cases[] = {
      {[&] { host.Call<bool>(doc, "SetAnnotOpacity", note, 0.5); },
       "SetAnnotOpacity\n\tHandle: 0\n\td: 0.500000\n\tResult: 1\n"},
      {[&] {
         host.Call<std::int32_t>(doc, "PageLinkEx", 1.0, 2.0, 3.0, 4.0, std::int32_t(1), std::int32_t(1), 0.5, 1.5,
                                 2.5, 3.5);
       },
       "PageLinkEx\n\tPosX: 1.000000\n\tPosY: 2.000000\n\tWidth: 3.000000\n\tHeight: 4.000000\n"
       "\tDestType: 1\n\tDestPage: 1\n\ta: 0.500000\n\tb: 1.500000\n\tc: 2.500000\n\td: 3.500000\n"
       "\tResult: 2\n"},
      {[&] { host.Call<bool>(doc, "ConvertColors", std::int32_t(0)); }, "ConvertColors\n\tflags: 0\n\tResult: true\n"},
      {[&] { host.Call<bool>(doc, "GetPageText", static_cast<Object*>(nullptr)); },
       "GetPageText\n\tstack: (nil)\n"},
      // Handles and addresses declared as integers are traced as integers.
      {[&] { host.Call<std::int32_t>(doc, "InsertBMPFromHandle", 1.0, 2.0, 3.0, 4.0, std::int32_t(0)); },
       "InsertBMPFromHandle\n\tPosX: 1.000000\n\tPosY: 2.000000\n\tScaleWidth: 3.000000\n"
       "\tScaleHeight: 4.000000\n\thBitmap: 0\n"},
      // Only the argument lines: the engine reports the missing CMap file.
      {[&] { host.Call<std::int32_t>(doc, "LoadCMap", Text("No-Such-CMap"), true); },
       "LoadCMap\n\tname: \"No-Such-CMap\"\n\tEmbed: true\n"},
  };
  for (const auto& c : cases) {
    // Each case uses the same file name, and comparing from the first byte relies on the trace
    // starting anew each time.
    const std::string trace = TempPath("trace.txt");
    SetTraceFile(trace);
    c.call();
    SetTraceFile("");
    // Only the beginning of the file is compared, as long as the expected text. This lets a case
    // leave out the lines that follow its arguments, as GetPageText and LoadCMap do.
    EXPECT_EQ(ReadFile(trace).substr(0, std::strlen(c.lines)), c.lines);
  }
  // The CMap that could not be found must not leave an exception behind either.
  EXPECT_FALSE(host.HasPendingException());
}

// Most Boolean methods trace their success flag as a number; those that
// trace it as true or false are named with their methods.
TEST_F(Frame, BooleanResultsAreTracedAsNumbersUnlessTheMethodSaysTrueOrFalse) {
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  // Three pages give ExchangePages and MovePage valid page numbers, the highest being 3.
  for (int page = 0; page < 3; ++page) {
    ASSERT_TRUE(host.Call<bool>(doc, "Append"));
    // Every page is closed again, which StrokePath below depends on: it must fail with "No open
    // page!".
    ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  }
  const struct {
    std::function<void()> call;
    const char* lines;
  } cases[] = {
      {[&] { host.Call<bool>(doc, "ExchangePages", std::int32_t(1), std::int32_t(2)); },
       "ExchangePages\n\tFirst: 1\n\tSecond: 2\n\tResult: 1\n"},
      {[&] { host.Call<bool>(doc, "MovePage", std::int32_t(3), std::int32_t(1)); },
       "MovePage\n\tSource: 3\n\tDest: 1\n\tResult: 1\n"},
      {[&] { host.Call<bool>(doc, "ClearAutoTemplates"); }, "ClearAutoTemplates\n\tResult: 1\n"},
      // A failure: the error event's lines, then the flag 0.
      {[&] { host.Call<bool>(doc, "StrokePath"); },
       "StrokePath\nMyTErrorProc\n\tErrCode: 0\n\tErrMessage: StrokePath: No open page!\n\tErrType: 67108864\n"
       "\tResult: 0\n\tResult: 0\n"},
      {[&] { host.Call<bool>(doc, "FlattenForm"); }, "FlattenForm\n\tResult: true\n"},
      {[&] { host.Call<bool>(doc, "SetUseGlobalImpFiles", true); },
       "SetUseGlobalImpFiles\n\tvalue: true\n\tResult: true\n"},
  };
  for (const auto& c : cases) {
    const std::string trace = TempPath("trace.txt");
    SetTraceFile(trace);
    c.call();
    SetTraceFile("");
    // Here the whole file has to match, so a missing or additional Result line fails the case.
    // StrokePath has two of them: the first ends the lines of the error event, the second is the
    // method's own.
    EXPECT_EQ(ReadFile(trace), c.lines);
  }
}

TEST_F(Frame, LongTraceTextsAreShortenedWithTheirFullLength) {
  const std::string trace = TempPath("trace.txt");
  SetTraceFile(trace);
  host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr));
  const std::string text(300, 'x');
  host.Call<bool>(doc, "SetDocInfo", std::int32_t(4), Text(text));
  SetTraceFile("");
  // Of the 300 characters the first 203 are kept, followed by three dots and the full length in
  // bytes. The text is searched for because the lines of CreateNewPDF come first.
  EXPECT_NE(ReadFile(trace).find("\tText: \"" + std::string(203, 'x') + "...\" (300 bytes)\n"),
            std::string::npos);
}

TEST_F(Frame, ReturnedStringsAndBlocksAreTheCallersAndTheTraceFileIsGivenBack) {
  // Tracing stays on until the end, so the reference held on the trace file is part of what
  // TearDown checks.
  SetTraceFile(TempPath("trace.txt"));
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  // The document was created without an output file, so the finished PDF is fetched from memory
  // after closing.
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile"));
  String* buffer = host.Call<String*>(doc, "GetBuffer");
  // The buffer is asked for twice in different forms; the first call must not use it up.
  Object* block = host.Call<Object*>(doc, "GetBufferMemory");
  ASSERT_NE(buffer, nullptr);
  ASSERT_NE(block, nullptr);
  // A count of 1 means the caller holds the only reference, so the single Unlock at the end
  // releases the object.
  EXPECT_EQ(host.RefCount(buffer), 1);
  EXPECT_EQ(host.RefCount(block), 1);
  const std::string bytes = simhost::Runtime::Bytes(buffer);
  // The sizes must be equal before the contents are compared, because the next line reads as many
  // bytes from the block as the string has.
  ASSERT_EQ(std::int64_t(bytes.size()), host.MemoryBlockSize(block));
  EXPECT_EQ(bytes, std::string(static_cast<const char*>(host.MemoryBlockData(block)), bytes.size()));
  EXPECT_EQ(bytes.compare(0, 5, "%PDF-"), 0);
  host.Unlock(buffer);
  host.Unlock(block);
  // The trace file stays locked until the object goes; TearDown checks that
  // nothing is left.
}

}  // namespace

}  // namespace frame_test

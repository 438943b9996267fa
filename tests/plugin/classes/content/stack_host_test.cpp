// Find and replace through the host: InitStack makes a TarvoniStackZVK,
// GetPageText fills it, ReplacePageText rewrites the record's text and
// FlushPageContent makes the edit the page's content.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "document_fixture.h"
#include "run_tool.h"

namespace stack_host_test {

namespace {

using simhost::Object;
using simhost::String;
using test_tools::RunTool;

// This form appears in the trace as ReplacePageTextA, which TraceLabels searches for.
constexpr const char* kReplace = "ReplacePageText(text as string, stack as TarvoniStackZVK) as boolean";
constexpr const char* kReplaceEx = "ReplacePageTextEx(text as string, stack as TarvoniStackZVK) as boolean";

// SetUp leaves a page open with two lines of text. Each test makes its own stack with InitStack,
// and TearDown releases it.
class StackHost : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
    ASSERT_TRUE(host.Call<bool>(doc, "Append"));
    ASSERT_GE(host.Call<std::int32_t>(doc, "SetFont", Text("Helvetica"), std::int32_t(0), 12.0, false,
                                      std::int32_t(2)),
              0);
    for (const auto& [y, text] : {std::pair<double, const char*>{700.0, "Hello world"}, {680.0, "Second line"}})
      ASSERT_TRUE(host.Call<bool>(doc, "WriteText(PosX as double, PosY as double, aText as string) as Boolean", 50.0,
                                  y, Text(text)));
  }
  // The stack is released before the base TearDown lets go of the document and looks for locks
  // still held.
  void TearDown() override {
    if (stack) host.Unlock(stack);
    ReleaseTexts();
    DocumentTest::TearDown();
  }
  // Gives a property of the stack as text, whatever its type, so tests can compare strings.
  // Doubles get six decimals from std::to_string, so 100.0 reads "100.000000". Strings come back
  // as their stored bytes, without conversion, and their lock is returned. An object or an empty
  // value gives "?".
  std::string Property(const char* name) {
    simhost::Value v = host.GetProperty(stack, name);
    if (auto s = std::get_if<String*>(&v)) {
      const std::string text = simhost::Runtime::Bytes(*s);
      host.Unlock(*s);
      return text;
    }
    if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) return std::to_string(*d);
    if (auto b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    return "?";
  }
  // Ends the page, so FlushPageContent must have run before, or the edit is not yet the page's
  // content. The returned text follows the order of the content stream, which shows where a
  // replaced text ended up.
  std::string Finish() {
    EXPECT_TRUE(host.Call<bool>(doc, "EndPage"));
    EXPECT_TRUE(host.Call<bool>(doc, "CloseFile"));
    String* pdf = host.Call<String*>(doc, "GetBuffer");
    const std::string bytes = simhost::Runtime::Bytes(pdf);
    host.Unlock(pdf);
    const std::string path = TempPath("stack.pdf");
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    int status = -1;
    const std::string check = RunTool("qpdf --check '" + path + "'", &status);
    EXPECT_EQ(status, 0) << check;
    return RunTool("pdftotext -raw '" + path + "' -");
  }

  // Null until InitStack writes the new object here; from then on the fixture owns its lock.
  Object* stack = nullptr;
};

TEST_F(StackHost, FindsAndReplacesAWord) {
  ASSERT_TRUE(host.Call<bool>(doc, "InitStack", &stack));
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(Property("HScale"), std::to_string(100.0));
  EXPECT_EQ(Property("ConvColors"), "true");
  EXPECT_EQ(Property("TextLen"), "0");
  bool replaced = false;
  // Each call that returns true loads the next text record into the same stack, and false ends the
  // loop. "Hello world" is passed over, and the replacement applies to the record just read.
  while (host.Call<bool>(doc, "GetPageText", stack)) {
    if (Property("Text") != "Second line") continue;
    EXPECT_EQ(Property("KerningCount"), "1");
    String* unicode = host.Call<String*>(stack, "KerningText(index as UInt32) as string", std::uint32_t(0));
    EXPECT_EQ(host.Convert(unicode, kUTF8), "Second line");
    host.Unlock(unicode);
    ASSERT_TRUE(host.Call<bool>(doc, kReplace, Text("Changed line"), stack));
    replaced = true;
  }
  // Without this flag, a loop that never met "Second line" would get this far unnoticed.
  ASSERT_TRUE(replaced);
  ASSERT_TRUE(host.Call<bool>(doc, "FlushPageContent(stack as TarvoniStackZVK) as boolean", stack));
  EXPECT_EQ(Finish(), "Hello world\nChanged line\n\f");
}

// The operation's font, as a font and as a font-information object.
TEST_F(StackHost, TheOperationsFontAndItsInformation) {
  ASSERT_TRUE(host.Call<bool>(doc, "InitStack", &stack));
  simhost::Value none = host.GetProperty(stack, "Font");
  // The property holds an object value that is nil, not an empty value, so std::get does not
  // throw.
  EXPECT_EQ(std::get<Object*>(none), nullptr);  // no operation read yet
  ASSERT_TRUE(host.Call<bool>(doc, "GetPageText", stack));
  // Both properties give an object with a BaseFont. Each read adds a lock on the object and one on
  // the name, and both are returned within the pass.
  for (const char* property : {"Font", "FontInfo"}) {
    simhost::Value v = host.GetProperty(stack, property);
    Object* font = std::get<Object*>(v);
    ASSERT_NE(font, nullptr) << property;
    simhost::Value name = host.GetProperty(font, "BaseFont");
    String* text = std::get<String*>(name);
    ASSERT_NE(text, nullptr) << property;
    EXPECT_EQ(simhost::Runtime::Bytes(text), "Helvetica") << property;
    host.Unlock(text);
    host.Unlock(font);
  }
  EXPECT_TRUE(host.Call<bool>(doc, "EndPage"));
}

// Asking again for the font read last gives the same object; any document
// object that goes takes the remembered font with it.
TEST_F(StackHost, TheSameFontIsOneObjectUntilADocumentObjectGoes) {
  ASSERT_TRUE(host.Call<bool>(doc, "InitStack", &stack));
  ASSERT_TRUE(host.Call<bool>(doc, "GetPageText", stack));
  Object* first = std::get<Object*>(host.GetProperty(stack, "Font"));
  ASSERT_NE(first, nullptr);
  // The odd value marks this object. A newly built font object would not carry it, so finding it
  // again proves identity beyond the equal pointer.
  ASSERT_TRUE(host.SetProperty(first, "Flags", std::int64_t(12345)));
  Object* again = std::get<Object*>(host.GetProperty(stack, "Font"));
  EXPECT_EQ(again, first);
  EXPECT_EQ(host.GetProperty(again, "Flags"), simhost::Value(std::int64_t(12345)));
  // Both reads gave a lock on the same object, so it is unlocked twice in all: here and at the end
  // of the test.
  host.Unlock(again);

  Object* other = host.NewInstance("TarvoniZVK");
  ASSERT_NE(other, nullptr);
  // Releases the only lock on the second document, which destroys it. It shares nothing with the
  // stack's document, and still the remembered font is dropped.
  host.Unlock(other);
  Object* afterwards = std::get<Object*>(host.GetProperty(stack, "Font"));
  ASSERT_NE(afterwards, nullptr);
  // The test still holds its lock on the first object, so that address cannot have been reused and
  // different pointers do mean different objects.
  EXPECT_NE(afterwards, first);
  // The mark is missing because the object was built again from the document's font, whose
  // BaseFont is unchanged.
  EXPECT_NE(host.GetProperty(afterwards, "Flags"), simhost::Value(std::int64_t(12345)));
  String* name = std::get<String*>(host.GetProperty(afterwards, "BaseFont"));
  EXPECT_EQ(simhost::Runtime::Bytes(name), "Helvetica");
  host.Unlock(name);
  host.Unlock(afterwards);
  host.Unlock(first);
  EXPECT_TRUE(host.Call<bool>(doc, "EndPage"));
}

TEST_F(StackHost, TheExFormTakesUnicodeText) {
  ASSERT_TRUE(host.Call<bool>(doc, "InitStack", &stack));
  ASSERT_TRUE(host.Call<bool>(doc, "GetPageText", stack));
  // Replaces the first record, "Hello world", right after a single GetPageText.
  ASSERT_TRUE(host.Call<bool>(doc, kReplaceEx, Text("Gr\xC3\xBC\xC3\x9F" "e"), stack));
  ASSERT_TRUE(host.Call<bool>(doc, "FlushPageContent(stack as TarvoniStackZVK) as boolean", stack));
  // The replaced line comes last although it stands higher on the page: the edit writes it behind
  // the text that was left alone.
  EXPECT_EQ(Finish(), "Second line\nGr\xC3\xBC\xC3\x9F" "e\n\f");
}

// The string operands of a TJ array, as the content holds them, beside
// their Unicode form.
TEST_F(StackHost, RawKerningHoldsTheStringOperands) {
  // The page is ended and opened again for editing, so that its content can be read and then
  // replaced as a whole.
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  ASSERT_TRUE(host.Call<bool>(doc, "EditPage", std::int32_t(1)));
  String* content = host.Call<String*>(doc, "GetContent");
  const std::string written = simhost::Runtime::Bytes(content);
  host.Unlock(content);
  const std::size_t tf = written.find(" Tf");
  ASSERT_NE(tf, std::string::npos) << written;
  // Takes the font's resource name from the written content, as the engine chooses it. From " Tf"
  // the search goes back to the slash and then on to the next space, so "/F1 12 Tf" would give
  // "/F1".
  const std::size_t slash = written.rfind('/', tf);
  const std::string font = written.substr(slash, written.find(' ', slash) - slash);
  // Numbers in a TJ array are thousandths of the font size and are subtracted from the position:
  // -250 at size 12 moves "ning" 3 units to the right.
  const std::string ops = "BT " + font + " 12 Tf 50 600 Td [(Ker) -250 (ning)] TJ ET";
  ASSERT_TRUE(host.Call<bool>(doc, "SetContent(buffer as string) as Boolean", Text(ops, 0)));
  ASSERT_TRUE(host.Call<bool>(doc, "InitStack", &stack));
  // Text joins the operands of the array without their gap, so "Ker" and "ning" read as "Kerning".
  bool found = false;
  while (!found && host.Call<bool>(doc, "GetPageText", stack)) found = Property("Text") == "Kerning";
  ASSERT_TRUE(found);
  ASSERT_EQ(Property("KerningCount"), "2");
  const char* const expected[] = {"Ker", "ning"};
  for (std::uint32_t i = 0; i < 2; ++i) {
    String* raw = host.Call<String*>(stack, "RawKernText(index as UInt32) as string", i);
    ASSERT_NE(raw, nullptr) << i;
    EXPECT_EQ(simhost::Runtime::Bytes(raw), expected[i]);
    host.Unlock(raw);
    EXPECT_EQ(host.Call<std::int32_t>(stack, "RawKernLength(index as UInt32) as integer", i),
              static_cast<std::int32_t>(std::strlen(expected[i])));
    // The raw and the Unicode methods must report the same advance for an index.
    EXPECT_EQ(host.Call<double>(stack, "RawKernAdvance(index as UInt32) as double", i),
              host.Call<double>(stack, "KerningAdvance(index as UInt32) as double", i));
  }
  // The comparison above would also hold if both methods gave 0 throughout, so the gap before
  // "ning" must show as a nonzero advance.
  EXPECT_NE(host.Call<double>(stack, "RawKernAdvance(index as UInt32) as double", std::uint32_t(1)), 0.0);
  EXPECT_TRUE(host.Call<bool>(doc, "EndPage"));
}

TEST_F(StackHost, KerningBeyondTheCountAndNilStacksRaise) {
  ASSERT_TRUE(host.Call<bool>(doc, "InitStack", &stack));
  ASSERT_TRUE(host.Call<bool>(doc, "GetPageText", stack));
  const std::string count = Property("KerningCount");
  // With one element, index 1 is the first one out of range, and it is the value used below.
  ASSERT_EQ(count, "1");
  // The range the message names ends at the last element, 0.
  const std::string expected = " is too big. Range is 0 to 0, but value is 1.";
  const char* const methods[] = {"RawKernAdvance(index as UInt32) as double", "RawKernText(index as UInt32) as string",
                                 "RawKernLength(index as UInt32) as integer", "KerningAdvance(index as UInt32) as double",
                                 "KerningText(index as UInt32) as string", "KerningLength(index as UInt32) as integer",
                                 "KerningWidth(index as UInt32) as double"};
  for (const char* declaration : methods) {
    // Splits each declaration: the name ends at the first bracket and the return type follows the
    // last space. "KerningWidth(index as UInt32) as double" gives "KerningWidth" and "double". The
    // type picks the matching Call, since a wrong template argument would misread the result.
    const std::string name(declaration, std::strchr(declaration, '(') - declaration);
    const std::string returns = std::strrchr(declaration, ' ') + 1;
    if (returns == "string") EXPECT_EQ(host.Call<String*>(stack, declaration, std::uint32_t(1)), nullptr);
    else if (returns == "double") EXPECT_EQ(host.Call<double>(stack, declaration, std::uint32_t(1)), 0.0);
    else EXPECT_EQ(host.Call<std::int32_t>(stack, declaration, std::uint32_t(1)), 0);
    // Taken in each pass, so that an exception belongs to the method just called and not to an
    // earlier one.
    auto raised = host.TakeException();
    ASSERT_TRUE(raised.has_value()) << name;
    EXPECT_EQ(raised->className, "OutOfBoundsException");
    EXPECT_EQ(raised->message, "Parameter index to method " + name + expected);
  }
  EXPECT_FALSE(host.Call<bool>(doc, kReplace, Text("x"), static_cast<Object*>(nullptr)));
  auto raised = host.TakeException();
  ASSERT_TRUE(raised.has_value());
  EXPECT_EQ(raised->message, "stack is nil");
  // Unlike ReplacePageText, GetPageText takes a nil stack without raising and just returns false.
  EXPECT_FALSE(host.Call<bool>(doc, "GetPageText", static_cast<Object*>(nullptr)));
  EXPECT_FALSE(host.TakeException().has_value());
}

// The trace names the text and the stack of a replacement, and the
// parse-interface object and flags of a parse.
TEST_F(StackHost, TraceLabels) {
  const std::string trace = TempPath("trace.txt");
  SetTraceFile(trace);
  EXPECT_FALSE(host.Call<bool>(doc, kReplace, Text("traced text"), static_cast<Object*>(nullptr)));
  // The nil stack raises here too; the exception is removed so that it does not stay pending for
  // the next call.
  host.TakeException();
  // Without a parse-interface object the content is parsed with no events.
  EXPECT_TRUE(host.Call<bool>(doc, "ParseContent", static_cast<Object*>(nullptr), std::int32_t(5)));
  // An empty path sets TraceFile to nil, before the file is read back.
  SetTraceFile("");
  const std::string log = ReadFile(trace);
  // The labels are searched from the position of the method's name, so a match in earlier lines of
  // the trace does not count.
  const std::size_t replace = log.find("ReplacePageTextA");
  ASSERT_NE(replace, std::string::npos) << log;
  EXPECT_NE(log.find("text: \"traced text\"", replace), std::string::npos) << log;
  EXPECT_NE(log.find("stack: (nil)", replace), std::string::npos) << log;
  const std::size_t parse = log.find("ParseContent");
  ASSERT_NE(parse, std::string::npos) << log;
  EXPECT_NE(log.find("p: (nil)", parse), std::string::npos) << log;
  EXPECT_NE(log.find("flags: 5", parse), std::string::npos) << log;
}

} // namespace

}  // namespace stack_host_test

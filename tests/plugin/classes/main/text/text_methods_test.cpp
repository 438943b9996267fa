// The text methods of the document class: their text forms, glyph arrays,
// argument checks and trace lines. Pages are written uncompressed so that
// the operators can be found in the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "simhost/runtime.h"
#include "test_build.h"

namespace text_methods_test {

namespace {

using simhost::Object;
using simhost::String;

constexpr std::uint32_t kUTF8 = 0x08000100;
// Marks a string as carrying no text encoding, which the encoding check refuses.
constexpr std::uint32_t kNoEncoding = 0xFFFF;
constexpr std::int32_t cp1252 = 2;
// Overloads share a name, so a test names the one it wants by its full declaration. Methods called
// by their bare name elsewhere in this file need no such choice.
const char kWriteText[] = "WriteText(PosX as double, PosY as double, aText as string) as Boolean";
const char kWriteGlyphs[] = "WriteText(PosX as double, PosY as double, glyphs() as integer) as Boolean";
const char kWriteMatrixGlyphs[] = "WriteTextMatrix(Matrix as TarvoniMatrixZVK, glyphs() as integer) as Boolean";
const char kWriteMatrixGlyphsDirect[] =
    "WriteTextMatrixDirect(Matrix as TarvoniMatrixZVK, glyphs() as integer) as Boolean";
const char kWriteMatrixText[] = "WriteTextMatrix(Matrix as TarvoniMatrixZVK, Text as string) as Boolean";
const char kAngleGlyphs[] =
    "WriteAngleText(glyphs() as integer, Angle as double, PosX as double, PosY as double, Radius as double, "
    "YOrigin as double) as Boolean";
const char kWriteTextDirect[] = "WriteTextDirect(PosX as double, PosY as double, aText as string) as Boolean";

// SetUp leaves a document with an open page and Helvetica 10 selected, so a test can write at
// once. Finish ends the page and the file, and no text can follow it.
class TextMethods : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(host.LoadPlugin(test_build::PdfPluginPath(), &error)) << error;
    doc = host.NewInstance("TarvoniZVK");
    ASSERT_NE(doc, nullptr);
    // With a nil file the document is built in memory, and Finish fetches it through GetBuffer.
    ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
    ASSERT_TRUE(host.Call<bool>(doc, "SetCompressionLevel", std::int32_t(0)));
    ASSERT_TRUE(host.Call<bool>(doc, "Append"));
    ASSERT_GE(host.Call<std::int32_t>(doc, "SetFontAnsi", Text("Helvetica"), std::int32_t(0), 10.0, true, cp1252), 0);
  }
  void TearDown() override {
    for (String* s : strings) host.Unlock(s);
    for (Object* o : objects) host.Unlock(o);
    if (doc) host.Unlock(doc);
    // Comes after the unlocks above, so whatever is still locked is a reference that the plug-in
    // or the test failed to give back. Objects made in a test must therefore go through the
    // helpers or be unlocked by hand.
    for (const std::string& problem : host.UnbalancedLocks()) ADD_FAILURE() << problem;
  }
  String* Text(const std::string& text, std::uint32_t encoding = kUTF8) {
    String* s = host.NewString(text, encoding);
    strings.push_back(s);
    return s;
  }
  Object* Glyphs(const std::vector<std::int32_t>& values) {
    // The second argument is the last index, not the count: two values give 1, and an empty list
    // gives -1 for an array without elements.
    Object* array = host.NewArray(0, static_cast<std::int64_t>(values.size()) - 1);
    for (std::size_t i = 0; i < values.size(); ++i)
      *static_cast<std::int32_t*>(host.ArrayElement(array, static_cast<std::int64_t>(i))) = values[i];
    objects.push_back(array);
    return array;
  }
  Object* Matrix(double a, double b, double c, double d, double x, double y) {
    Object* m = host.NewInstance("TarvoniMatrixZVK");
    // Writes straight into the instance's data as six consecutive doubles, in the order in which
    // the Tm operator later prints them.
    double* v = static_cast<double*>(host.InstanceData(m, "TarvoniMatrixZVK"));
    const double values[6] = {a, b, c, d, x, y};
    for (int i = 0; i < 6; ++i) v[i] = values[i];
    objects.push_back(m);
    return m;
  }
  // The finished file.
  std::string Finish() {
    EXPECT_TRUE(host.Call<bool>(doc, "EndPage"));
    EXPECT_TRUE(host.Call<bool>(doc, "CloseFile"));
    String* pdf = host.Call<String*>(doc, "GetBuffer");
    // The bytes are copied into a std::string first, because the host string is given up on the
    // next line.
    std::string bytes = simhost::Runtime::Bytes(pdf);
    host.Unlock(pdf);
    return bytes;
  }
  std::string TracePath() const {
    return std::string(test_build::OutputRoot()) + "/texthost_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_trace.txt";
  }
  // An empty path sets the property to nil, which ends tracing; calls made after that, such as
  // those in Finish, stay out of the file.
  void SetTraceFile(const std::string& path) {
    Object* item = path.empty() ? nullptr : host.NewFolderItem(path);
    ASSERT_TRUE(host.SetProperty(doc, "TraceFile", item));
    if (item) host.Unlock(item);
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  simhost::Runtime host;
  Object* doc = nullptr;
  std::vector<String*> strings;
  std::vector<Object*> objects;
};

} // namespace

TEST_F(TextMethods, GlyphArraysPassTheirLowBitsAsCodes) {
  // Only the low 16 bits count: 0x10041 becomes 0x41, the letter A, and 66 is B, hence the "(AB)"
  // looked for below.
  EXPECT_TRUE(host.Call<bool>(doc, kWriteGlyphs, 10.0, 700.0, Glyphs({0x10041, 66})));
  // Angle text reads the codes up to the first zero.
  EXPECT_TRUE(host.Call<bool>(doc, kAngleGlyphs, Glyphs({67, 0, 68}), 0.0, 10.0, 600.0, 0.0, 0.0));
  const std::string pdf = Finish();
  EXPECT_NE(pdf.find("[(AB)]TJ"), std::string::npos);
  EXPECT_NE(pdf.find("[(C)]TJ"), std::string::npos);
  EXPECT_EQ(pdf.find("(CD)"), std::string::npos);
}

TEST_F(TextMethods, MatrixFormsCheckTheirMatrixAndEmptyArrays) {
  EXPECT_FALSE(host.Call<bool>(doc, kWriteMatrixText, static_cast<Object*>(nullptr), Text("x")));
  // Taking the exception also clears it, so the calls that follow start without one pending.
  auto raised = host.TakeException();
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->className, "NilObjectException");
  EXPECT_EQ(raised->message, "Matrix Parameter is nil.");
  Object* m = Matrix(2, 0, 0, 2, 100, 500);
  // An empty 16-bit array is refused without the engine; the 8-bit form
  // hands the engine no text, which it accepts.
  EXPECT_FALSE(host.Call<bool>(doc, kWriteMatrixGlyphs, m, Glyphs({})));
  EXPECT_TRUE(host.Call<bool>(doc, kWriteMatrixGlyphsDirect, m, Glyphs({})));
  EXPECT_TRUE(host.Call<bool>(doc, kWriteMatrixText, m, Text("scaled")));
  const std::string pdf = Finish();
  // The matrix values appear unchanged as the operands of Tm, directly before the text they place.
  EXPECT_NE(pdf.find("2 0 0 2 100 500 Tm\n[(scaled)]TJ"), std::string::npos);
}

TEST_F(TextMethods, DirectTextSkipsTheEncodingCheck) {
  ASSERT_TRUE(host.SetProperty(doc, "ValidateTextEncodings", true));
  // One string object serves both calls, so the different outcomes come from the methods and not
  // from the data. Its last byte, E9, is not valid UTF-8 by itself.
  String* raw = Text(std::string("Caf\xE9", 4), kNoEncoding);
  EXPECT_FALSE(host.Call<bool>(doc, kWriteText, 10.0, 10.0, raw));
  auto raised = host.TakeException();
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->message, "Text with no text encoding used.");
  EXPECT_TRUE(host.Call<bool>(doc, kWriteTextDirect, 10.0, 10.0, raw));
  EXPECT_FALSE(host.HasPendingException());
  const std::string pdf = Finish();
  // The byte E9 must arrive unconverted. The length of 10 counts the brackets, the four text bytes
  // and the operator.
  EXPECT_NE(pdf.find(std::string("[(Caf\xE9)]TJ", 10)), std::string::npos);
}

TEST_F(TextMethods, WriteTextIsTracedWithItsArguments) {
  const std::string trace = TracePath();
  SetTraceFile(trace);
  EXPECT_TRUE(host.Call<bool>(doc, kWriteText, 10.0, 20.0, Text("Hi")));
  EXPECT_TRUE(host.Call<bool>(doc, "WriteAngleTextAnsi", Text("Up"), 90.0, 50.0, 50.0, 0.0, 0.0));
  EXPECT_TRUE(host.Call<bool>(doc, kWriteGlyphs, 10.0, 20.0, Glyphs({65, 66})));
  // Tracing stops before the file is read, so the comparison can demand the exact text from first
  // to last character.
  SetTraceFile("");
  // The expected text pins down three things: the name each overload is traced under, doubles with
  // six decimals, and the form of the result, which is "true" for WriteText but 1 for the angle
  // text.
  EXPECT_EQ(ReadFile(trace),
            "WriteTextW\n\tPosX: 10.000000\n\tPosY: 20.000000\n\tText: \"Hi\"\n\tResult: true\n"
            "WriteAngleTextA\n\tText: \"Up\"\n\tAngle: 90.000000\n\tPosX: 50.000000\n\tPosY: 50.000000\n"
            "\tRadius: 0.000000\n\tYOrigin: 0.000000\n\tResult: 1\n"
            // The glyph array shows its label as the string overload does.
            "WriteTextArrayW\n\tPosX: 10.000000\n\tPosY: 20.000000\n\tText: 65, 66\n\tResult: true\n");
  Finish();
}

TEST_F(TextMethods, TextStateRoundTripsAndTheRectangleComesBackByReference) {
  EXPECT_TRUE(host.Call<bool>(doc, "SetCharacterSpacing", 1.5));
  EXPECT_EQ(host.Call<double>(doc, "GetCharacterSpacing"), 1.5);
  EXPECT_TRUE(host.Call<bool>(doc, "SetLeading", 14.0));
  EXPECT_EQ(host.Call<double>(doc, "GetLeading"), 14.0);
  // A negative scaling is refused through the return value.
  EXPECT_FALSE(host.Call<bool>(doc, "SetTextScaling", -5.0));
  EXPECT_TRUE(host.Call<bool>(doc, "SetTextRect", 10.0, 20.0, 0.5, 100.0));
  double x = 0, y = 0, w = 0, h = 0;
  // The four values come back through pointers, so the variables must outlive the call. They start
  // at 0, which differs from each expected value, so an output left unwritten would show.
  EXPECT_TRUE(host.Call<bool>(doc, "GetTextRect", &x, &y, &w, &h));
  EXPECT_EQ(x, 10.0);
  EXPECT_EQ(y, 20.0);
  EXPECT_EQ(w, 1.0);  // widths below one unit become one
  EXPECT_EQ(h, 100.0);
  EXPECT_TRUE(host.Call<bool>(doc, "BeginContinueText", 50.0, 700.0));
  EXPECT_TRUE(host.Call<bool>(doc, "AddContinueText", Text("first")));
  EXPECT_TRUE(host.Call<bool>(doc, "AddContinueTextAnsi", Text("second")));
  const std::string pdf = Finish();
  // The second line sits one leading below the first: 700 - 14 = 686. This also shows that the
  // leading set above is used and that the wide and Ansi forms continue the same block.
  EXPECT_NE(pdf.find("1 0 0 1 50 686 Tm\n[(second)]TJ"), std::string::npos);
}

}  // namespace text_methods_test

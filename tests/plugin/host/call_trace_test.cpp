// The call trace written to a document object's trace file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "classes/main/main_class.h"
#include "host/call_trace.h"
#include "host/class_registration.h"
#include "host_fixture.h"
#include "test_build.h"

namespace call_trace_test {

namespace {

// Binary mode keeps the bytes as written, so line ends and UTF-8 text compare exactly. A file that
// cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The spelling of %p depends on the C library, also for null, so expected lines are built with the
// same format instead of fixed text.
std::string Pointer(const void* p) {
  char text[64];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

// Each test starts with a document whose trace file is open. It logs through a CallTrace, then
// calls Written() once to close the file and compare its whole content. TearDown checks that
// releasing the document leaves no process-wide trace stream and no unbalanced references.
class CallTraceTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    // The class has to be known to the simulated host before NewInstance can make one.
    OMBRRegisterClass(&TarvoniZVKClass);
    // The test's name is part of the file name, so the tests do not overwrite each other's traces.
    path = std::string(test_build::OutputRoot()) + "/trace_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    document = rt.NewInstance("TarvoniZVK");
    simhost::Object* item = rt.NewFolderItem(path);
    ASSERT_TRUE(rt.SetProperty(document, "TraceFile", simhost::Value(item)));
    rt.Unlock(item);
    // Setting the property opens the file at once, so a path that cannot be written shows up here
    // and not as an empty trace later.
    ASSERT_NE(DocumentData(Obj(document))->traceStream, nullptr);
  }
  // Closes the trace file and returns what was written.
  std::string Written() {
    // Assigning nil closes the stream, which puts buffered text into the file before it is read.
    // Nothing can be traced through this document afterwards.
    rt.SetProperty(document, "TraceFile", simhost::Value(static_cast<simhost::Object*>(nullptr)));
    return ReadFile(path);
  }
  void TearDown() override {
    rt.Unlock(document);
    // Checked after the document is released, because the process-wide pointer must not outlive
    // the stream it refers to.
    EXPECT_EQ(ProcessTraceStream, nullptr);
    ExpectBalanced();
    HostFixture::TearDown();
  }
  simhost::Object* document = nullptr;
  std::string path;
};

TEST_F(CallTraceTest, ScalarArgumentsUseTheirLineFormats) {
  CallTrace trace;
  // The leading underscore is dropped from the printed name, while the W at the end stays.
  ASSERT_TRUE(trace.Begin("_SetDocInfoW", Obj(document)));
  // A leading "a" is removed from a label when a capital letter follows: aValue becomes Value, but
  // abc and a stay as they are.
  trace.LogInt64(-5, "aValue");
  trace.LogInt64(7, "abc");
  trace.LogInt64(8, "a");
  // The largest 64-bit value would come out as -1 if it were printed as signed.
  trace.LogUInt64(18446744073709551615ull, "Big");
  trace.LogDouble(1.5, "aFont");
  trace.LogText("hello", "Text");
  trace.LogBool(1, "Flag");
  trace.LogBool(0, "Flag");
  // Only 0 and 1 are printed as words. Other values appear as a signed byte, so 2 stays 2 and 255
  // becomes -1; an odd flag from a caller thus stays visible.
  trace.LogBool(2, "Flag");
  trace.LogBool(255, "Flag");
  trace.LogEnum(3, "pxfBGR", "Format");
  trace.LogICCType(2, "Type");
  // The number is printed as given, and 9 is shown with the name ictGray.
  trace.LogICCType(9, "Type");
  // The arguments come as left, bottom, right, top but are printed as left, top, right, bottom, so
  // 2 and 4 change places in the output.
  trace.LogBBox(1, 2, 3, 4, "BBox");
  trace.LogPointer(nullptr, "Ptr");
  trace.Flush();
  EXPECT_EQ(Written(),
            "SetDocInfoW\n"
            "\tValue: -5\n"
            "\tabc: 7\n"
            "\ta: 8\n"
            "\tBig: 18446744073709551615\n"
            "\tFont: 1.500000\n"
            "\tText: hello\n"
            "\tFlag: true\n"
            "\tFlag: false\n"
            "\tFlag: 2\n"
            "\tFlag: -1\n"
            "\tFormat: 3 (pxfBGR)\n"
            "\tType: 2 (ictCMYK)\n"
            "\tType: 9 (ictGray)\n"
            "\tBBox: (left: 1.000000, top: 4.000000, right: 3.000000, bottom: 2.000000)\n"
            "\tPtr: " + Pointer(nullptr) + "\n");
}

TEST_F(CallTraceTest, HostValuesAreDescribed) {
  simhost::String* shortText = rt.NewString("caf\xC3\xA9", simhost::encoding::kUTF8);
  // These two lengths show how long text is logged. The 201 bytes are printed in full yet still
  // get the dots and the byte count; of the 300 bytes the first 203 are printed.
  simhost::String* longText = rt.NewString(std::string(201, 'x'), simhost::encoding::kUTF8);
  simhost::String* longerText = rt.NewString(std::string(300, 'y'), simhost::encoding::kUTF8);
  simhost::Object* block = rt.NewMemoryBlock(12);
  simhost::Object* picture = rt.NewPicture(3, 2, true);
  simhost::Object* item = rt.NewFolderItem("/tmp/some file.pdf");
  CallTrace trace;
  ASSERT_TRUE(trace.Begin("Method", Obj(document)));
  trace.LogString(Str(shortText), "aText");
  // A null string is logged as an empty one, while null blocks, pictures and folder items are
  // logged as nil.
  trace.LogString(nullptr, "Empty");
  trace.LogString(Str(longText), "Long");
  trace.LogString(Str(longerText), "Longer");
  trace.LogMemoryBlock(Obj(block), "Block");
  trace.LogMemoryBlock(nullptr, "Block");
  trace.LogPicture(Obj(picture), "Pic");
  trace.LogPicture(nullptr, "Pic");
  trace.LogFolderItem(Obj(item), "File");
  // The label loses its "a" on the nil path as well.
  trace.LogFolderItem(nullptr, "aFile");
  trace.Flush();
  std::string expected = "Method\n"
                         "\tText: \"caf\xC3\xA9\"\n"
                         "\tEmpty: \"\"\n"
                         "\tLong: \"" + std::string(201, 'x') + "...\" (201 bytes)\n"
                         "\tLonger: \"" + std::string(203, 'y') + "...\" (300 bytes)\n"
                         "\tBlock: MemoryBlock " + Pointer(block) + " with 12 bytes.\n"
                         "\tBlock: nil MemoryBlock\n"
                         "\tPic: " + Pointer(picture) + " (3 x 2, with alpha)\n"
                         "\tPic: nil\n"
                         "\tFile: /tmp/some file.pdf\n"
                         "\tFile: nil\n";
  EXPECT_EQ(Written(), expected);
  // The test gives back its own references, or the balance check in TearDown would fail.
  for (auto* o : {block, picture, item}) rt.Unlock(o);
  for (auto* s : {shortText, longText, longerText}) rt.Unlock(s);
}

TEST_F(CallTraceTest, ArraysListTheirElements) {
  // An upper bound of -1 makes an empty array, which the appends below then fill.
  simhost::Object* integers = rt.NewArray(simhost::arraytype::kInteger, -1);
  rt.ArrayAppend<std::int32_t>(integers, -1);
  rt.ArrayAppend<std::int32_t>(integers, 2);
  simhost::Object* doubles = rt.NewArray(simhost::arraytype::kDouble, -1);
  simhost::Object* strings = rt.NewArray(simhost::arraytype::kString, -1);
  simhost::String* a = rt.NewString("a", simhost::encoding::kUTF8);
  simhost::String* b = rt.NewString("\xC3\xA9", simhost::encoding::kUTF8);
  rt.ArrayAppend(strings, a);
  rt.ArrayAppend(strings, b);
  simhost::Object* objects = rt.NewArray(simhost::arraytype::kObject, -1);
  // An array serves as the element here, to show that an object array lists the addresses of its
  // elements and not their contents.
  rt.ArrayAppend(objects, strings);
  simhost::Object* uints = rt.NewArray(simhost::arraytype::kUInt32, -1);
  // 4000000000 does not fit a signed 32-bit integer and would be printed as a negative number.
  rt.ArrayAppend<std::uint32_t>(uints, 4000000000u);
  simhost::Object* singles = rt.NewArray(simhost::arraytype::kSingle, -1);
  rt.ArrayAppend<float>(singles, 0.5f);
  CallTrace trace;
  ASSERT_TRUE(trace.Begin("Arrays", Obj(document)));
  trace.LogIntegerArray(Obj(integers), "aValues");
  // An empty array leaves nothing after the label, which sets it apart from a nil array.
  trace.LogDoubleArray(Obj(doubles), "Empty");
  trace.LogStringArray(Obj(strings), "Names");
  trace.LogObjectArray(Obj(objects), "Objects");
  trace.LogUInt32Array(Obj(uints), "Codes");
  trace.LogSingleArray(Obj(singles), "Widths");
  // For a nil array the label does lose its "a", unlike the aValues label of an existing array.
  trace.LogIntegerArray(nullptr, "aNone");
  trace.Flush();
  EXPECT_EQ(Written(), "Arrays\n"
                       "\taValues: -1, 2\n"  // an array's label is printed as given
                       "\tEmpty: \n"
                       "\tNames: \"a\", \"\xC3\xA9\"\n"
                       "\tObjects: " + Pointer(strings) + "\n"
                       "\tCodes: 4000000000\n"
                       "\tWidths: 0.500000\n"
                       "\tNone: nil\n");
  // The string array holds references of its own, so these two belong to the test and are released
  // separately.
  rt.Unlock(a);
  rt.Unlock(b);
  for (auto* o : {strings, objects, uints, singles, integers, doubles}) rt.Unlock(o);
}

TEST_F(CallTraceTest, ObjectsWithoutTraceFileAndCallsWithoutObject) {
  simhost::Object* quiet = rt.NewInstance("TarvoniZVK");
  CallTrace trace;
  // An object without a trace file is not traced, even though another document's file is open at
  // this point.
  EXPECT_FALSE(trace.Begin("Quiet", Obj(quiet)));
  // Without an object the most recently opened trace file is used.
  ASSERT_TRUE(trace.Begin("GetTarvoniVersion", nullptr));
  trace.LogText("4.0.1.3", "Result");
  trace.Flush();
  // Written() closes the only open trace file, so the next Begin without an object finds no stream
  // and returns false.
  EXPECT_EQ(Written(), "GetTarvoniVersion\n\tResult: 4.0.1.3\n");
  EXPECT_FALSE(trace.Begin("Closed", nullptr));
  rt.Unlock(quiet);
}

}  // namespace

namespace {

// Uses no fixture, so no trace file has been opened. After a failed Begin the printers and Flush
// must still be callable, also with a null array; the test passes if they simply return.
TEST(CallTraceInactive, PrintersOfAnInactiveRecordWriteNothing) {
  CallTrace trace;
  EXPECT_FALSE(trace.Begin("Nothing", nullptr));
  trace.LogInt64(1, "Value");
  trace.LogText("x", "Text");
  trace.LogIntegerArray(nullptr, "Values");
  trace.Flush();
}

}  // namespace

}  // namespace call_trace_test

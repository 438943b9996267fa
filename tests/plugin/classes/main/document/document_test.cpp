// Documents made end to end through TarvoniZVK, and the rectangle and point
// records.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "classes/main/main_class.h"
#include "document_fixture.h"
#include "tarvoni/api/ipdf.h"

namespace document_test {

namespace {

using simhost::Object;
using simhost::String;

// A value of another type gives a number that no test expects, so the comparison fails with a
// readable message instead of std::get throwing.
double Number(const simhost::Value& v) {
  if (auto d = std::get_if<double>(&v)) return *d;
  return -12345.0;
}

// Creates no document itself. A test that needs one calls CreateNewPDF, either with a file or with
// a null file for a document held in memory.
class Document : public DocumentTest {
 protected:
  void TearDown() override {
    ReleaseTexts();
    DocumentTest::TearDown();
  }
  // Needs an open document without an open page, and closes every page it adds. A failed ASSERT in
  // here only leaves this helper, not the test that called it. The title contains non-ASCII
  // letters so that its encoding is exercised too.
  void FillPages(int count) {
    ASSERT_TRUE(host.Call<bool>(doc, "SetDocInfo", std::int32_t(5), Text("Grüße")));
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(host.Call<bool>(doc, "Append"));
      ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
    }
  }
  // The error output is merged in so that a failing check can print what the tool complained
  // about. The exit status is dropped, and if the command cannot be started the result is empty.
  static std::string Run(const std::string& command) {
    std::string out;
    if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
      // A line longer than the buffer arrives in several pieces, which are appended in order, so
      // the buffer size does not limit the output.
      char buf[512];
      while (std::fgets(buf, sizeof buf, p)) out += buf;
      pclose(p);
    }
    return out;
  }
};

TEST_F(Document, MultiPageFileWithDocumentInformationPassesQpdf) {
  const std::string path = TempPath("out.pdf");
  // Removes a file left by an earlier run, so that the checks below can only succeed on what this
  // test writes.
  std::remove(path.c_str());
  Object* file = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  host.Unlock(file);
  FillPages(3);
  EXPECT_EQ(host.Call<std::int32_t>(doc, "GetPageCount"), 3);
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile"));
  EXPECT_FALSE(host.Call<bool>(doc, "HaveOpenDoc"));
  // qpdf ends with a status other than 0 for warnings as well as for errors, so the file must be
  // free of both.
  EXPECT_EQ(std::system(("qpdf --check '" + path + "' >/dev/null 2>&1").c_str()), 0);
  const std::string info = Run("pdfinfo '" + path + "'");
  // The blanks belong to pdfinfo's layout, where each value starts in a fixed column.
  EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
  EXPECT_NE(info.find("Title:           Grüße"), std::string::npos) << info;
}

TEST_F(Document, MemoryDocumentWrittenOutEqualsTheBlockAndPassesQpdf) {
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  FillPages(2);
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile"));
  // The block is fetched after CloseFile, when the document in memory is complete. The test owns
  // the returned reference and releases it once the bytes are written out.
  Object* block = host.Call<Object*>(doc, "GetBufferMemory");
  ASSERT_NE(block, nullptr);
  const std::string path = TempPath("memory.pdf");
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    // The length comes from the block, because the data is binary and may contain zero bytes.
    std::fwrite(host.MemoryBlockData(block), 1, std::size_t(host.MemoryBlockSize(block)), f);
    std::fclose(f);
  }
  host.Unlock(block);
  EXPECT_EQ(std::system(("qpdf --check '" + path + "' >/dev/null 2>&1").c_str()), 0);
  EXPECT_NE(Run("pdfinfo '" + path + "'").find("Pages:           2"), std::string::npos);
}

TEST_F(Document, SettingsAndQueriesGoThroughToTheEngine) {
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  ASSERT_TRUE(host.Call<bool>(doc, "SetPageWidth", 300.0));
  EXPECT_EQ(host.Call<double>(doc, "GetPageWidth"), 300.0);
  ASSERT_TRUE(host.Call<bool>(doc, "SetPageHeight", 400.0));
  EXPECT_EQ(host.Call<double>(doc, "GetPageHeight"), 400.0);
  EXPECT_TRUE(host.SetProperty(doc, "PageCoords", std::int64_t(1)));
  EXPECT_EQ(std::get<std::int64_t>(host.GetProperty(doc, "PageCoords")), 1);
  // The constructor's import flags.
  EXPECT_EQ(std::uint32_t(host.Call<std::int32_t>(doc, "GetImportFlags")), 0x8FFFFFFEu);
  EXPECT_NE(std::get<std::int64_t>(host.GetProperty(doc, "Handle")), 0);
}

// Engine objects and trace streams live above 4 GiB on a 64-bit host; the
// pointer properties must give them back whole.
TEST_F(Document, HandleAndTraceHandleGiveWholePointers) {
  // Reads the plugin's own record of the object, which supplies the expected pointer without going
  // through the property under test.
  const auto* data = static_cast<const DocumentInstanceData*>(host.InstanceData(doc, "TarvoniZVK"));
  ASSERT_NE(data->engine, nullptr);
  EXPECT_EQ(EngineHandle(doc), data->engine);
  // The property's value is used as a real engine pointer: the pages are added through the host,
  // and the count of 2 is read directly from the engine. A shortened pointer could not answer.
  auto* engine = static_cast<Tarvoni::IPDF*>(EngineHandle(doc));
  ASSERT_NE(engine, nullptr);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  FillPages(2);
  EXPECT_EQ(engine->GetPageCount(), 2);

  // Reads the property afresh on each call, since the value changes as tracing is switched on and
  // off.
  const auto traceHandle = [&] { return std::get<std::int64_t>(host.GetProperty(doc, "TraceHandle")); };
  EXPECT_EQ(traceHandle(), 0);
  SetTraceFile(TempPath("trace.txt"));
  ASSERT_NE(data->traceStream, nullptr);
  EXPECT_EQ(traceHandle(), reinterpret_cast<std::intptr_t>(data->traceStream));
  SetTraceFile("");
  EXPECT_EQ(traceHandle(), 0);
  // The refused assignment must also leave the value as it was, which the next check establishes.
  EXPECT_FALSE(host.SetProperty(doc, "Handle", std::int64_t(1)));  // read-only
  EXPECT_EQ(EngineHandle(doc), data->engine);
}

TEST_F(Document, PageBoundaryComesBackAsRectangleOrNil) {
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  // The values go in as left, bottom, right and top. All four differ, so two exchanged fields
  // would show up in the checks below.
  ASSERT_TRUE(host.Call<bool>(doc, "SetBBox", std::int32_t(2), 10.0, 20.0, 110.0, 220.0));
  Object* crop = host.Call<Object*>(doc, "GetBBox", std::int32_t(2));
  ASSERT_NE(crop, nullptr);
  EXPECT_EQ(Number(host.GetProperty(crop, "Left")), 10.0);
  EXPECT_EQ(Number(host.GetProperty(crop, "Bottom")), 20.0);
  EXPECT_EQ(Number(host.GetProperty(crop, "Right")), 110.0);
  EXPECT_EQ(Number(host.GetProperty(crop, "Top")), 220.0);
  host.Unlock(crop);
  // No art box was set.
  EXPECT_EQ(host.Call<Object*>(doc, "GetBBox", std::int32_t(0)), nullptr);
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
}

TEST_F(Document, RectangleAndPointRecordsKeepTheirFields) {
  Object* r = host.NewInstance("TarvoniRectZVK");
  // The order here is left, top, right, bottom, unlike that of SetBBox above. Width is not passed
  // but derived: 3 - 1 = 2.
  host.Call<void>(r, "Constructor", 1.0, 2.0, 3.0, 4.0);
  EXPECT_EQ(Number(host.GetProperty(r, "Left")), 1.0);
  EXPECT_EQ(Number(host.GetProperty(r, "Top")), 2.0);
  EXPECT_EQ(Number(host.GetProperty(r, "Right")), 3.0);
  EXPECT_EQ(Number(host.GetProperty(r, "Bottom")), 4.0);
  EXPECT_EQ(Number(host.GetProperty(r, "Width")), 2.0);
  // Setting the width moves the right edge and keeps the left one: 1 + 10 = 11.
  host.SetProperty(r, "Width", 10.0);
  EXPECT_EQ(Number(host.GetProperty(r, "Right")), 11.0);
  EXPECT_EQ(Number(host.GetProperty(r, "Left")), 1.0);
  host.SetProperty(r, "Left", 5.0);
  // Edges in the wrong order are neither exchanged nor cut off at zero, so the width becomes 2 - 5
  // = -3.
  host.SetProperty(r, "Right", 2.0);
  EXPECT_EQ(Number(host.GetProperty(r, "Width")), -3.0);
  host.Unlock(r);

  Object* p = host.NewInstance("TarvoniPointZVK");
  // Read before Constructor is called, so a new instance must already hold zeros.
  EXPECT_EQ(Number(host.GetProperty(p, "X")), 0.0);
  EXPECT_EQ(Number(host.GetProperty(p, "Y")), 0.0);
  host.Call<void>(p, "Constructor", 1.5, -2.5);
  EXPECT_EQ(Number(host.GetProperty(p, "X")), 1.5);
  EXPECT_EQ(Number(host.GetProperty(p, "Y")), -2.5);
  host.Unlock(p);
}

TEST_F(Document, ByReferenceOutputsReceiveTheEnginesValues) {
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  // Both start with values other than 0, so the zeros expected below must have been written by the
  // call.
  std::int32_t preference = 7, addVal = 9;
  EXPECT_TRUE(host.Call<bool>(doc, "GetViewerPreferences", &preference, &addVal));
  EXPECT_EQ(preference, 0);  // a new document has no viewer preferences
  EXPECT_EQ(addVal, 0);
  ASSERT_TRUE(host.Call<bool>(doc, "SetViewerPreferences", std::int32_t(1), std::int32_t(0)));
  EXPECT_TRUE(host.Call<bool>(doc, "GetViewerPreferences", &preference, &addVal));
  EXPECT_EQ(preference, 1);
}

TEST_F(Document, PrintRangesReachTheFileAsPairsAndAreTraced) {
  const std::string trace = TempPath("trace.txt");
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  FillPages(9);
  Object* ranges = host.NewArray(0, 4);  // five elements: the fifth makes no range
  const std::int32_t values[] = {1, 3, 7, 9, 5};
  // ArrayElement gives the address of the element, and the value is written straight into the
  // array.
  for (int i = 0; i < 5; ++i) *static_cast<std::int32_t*>(host.ArrayElement(ranges, i)) = values[i];
  // Tracing is on for just this one call, and switched off before the file is read, so the file
  // can be compared as a whole.
  SetTraceFile(trace);
  EXPECT_TRUE(host.Call<bool>(doc, "SetPrintSettings", std::int32_t(0), std::int32_t(0),
                              std::int32_t(2), std::int32_t(0), ranges));
  SetTraceFile("");
  host.Unlock(ranges);
  // The trace shows the arguments as they were passed, including the fifth number, which is
  // missing from the written document below.
  EXPECT_EQ(ReadFile(trace),
            "SetPrintSettings\n\tMode: 0\n\tPickTrayByPDFSize: 0\n\tNumCopies: 2\n"
            "\tPrintScaling: 0\n\tPrintRanges: 1, 3, 7, 9, 5\n\tResult: true\n");
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile"));
  String* pdf = host.Call<String*>(doc, "GetBuffer");
  // The bytes are copied into a std::string, so the host's string can be released before the
  // search.
  const std::string bytes = simhost::Runtime::Bytes(pdf);
  host.Unlock(pdf);
  const auto at = bytes.find("/PrintPageRange");
  ASSERT_NE(at, std::string::npos);
  // 24 characters are the 15 of the key plus the 9 of "[1 3 7 9]", so a fifth number before the
  // closing bracket would make the comparison fail.
  EXPECT_EQ(bytes.substr(at, 24), "/PrintPageRange[1 3 7 9]");
}

TEST_F(Document, DestroyingTheObjectFreesAnOpenDocument) {
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  // A page and its document are still open at this point, and releasing the last reference has to
  // free both. The pointer is cleared because the object is gone before TearDown runs.
  host.Unlock(doc);  // LeakSanitizer and TearDown's reference check watch this
  doc = nullptr;
}

}  // namespace

}  // namespace document_test

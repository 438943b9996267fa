// A host program that creates annotations through TarvoniZVK, reads them
// back, changes and deletes them; the file passes qpdf --check and holds
// what the program left.
#include <cstdint>
#include <cstdio>
#include <string>
#include <variant>

#include "document_fixture.h"
#include "font_files.h"
#include "run_tool.h"

namespace annotation_methods_test {

namespace {

using simhost::Object;
using simhost::String;

// Exercises annotation calls from three sides: the values they return, the text they write to a
// trace file, and the objects found in the finished PDF. The first test follows handles through
// creation, change and deletion, and the others look at trace output or at the missing-glyph
// report. Every test makes its own document and appends a page before it adds annotations. Trace
// files are detached before they are read, and tests that inspect the PDF close it first.
constexpr const char* kSquare =
    "SquareAnnot(PosX as double, PosY as double, Width as double, Height as double, LineWidth as double, "
    "FillColor as UInt32, StrokeColor as UInt32, ColorSpace as Integer, Author as string, Subject as string, "
    "Comment as string) as integer";

// Only a property stored as a double is accepted. An integer property also gives -12345, so a
// changed property type fails the comparison instead of being converted silently.
double Number(const simhost::Value& v) {
  if (auto d = std::get_if<double>(&v)) return *d;
  return -12345.0;
}

// Nothing is collected here for release: each test unlocks the objects it creates, and teardown
// handles only the texts before the base class.
class AnnotationMethods : public DocumentTest {
 protected:
  void TearDown() override {
    ReleaseTexts();
    DocumentTest::TearDown();
  }
};

TEST_F(AnnotationMethods, HostProgramCreatesReadsChangesAndDeletesAnnotations) {
  const std::string path = TempPath("annotations.pdf");
  std::remove(path.c_str());
  Object* file = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  host.Unlock(file);
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));

  const std::int32_t note = host.Call<std::int32_t>(doc, "TextAnnot", 50.0, 700.0, 200.0, 100.0, Text("Ann"),
                                                    Text("Read me"), std::int32_t(5), true);
  // Handles are checked exactly, because the later numbers build on them. The note takes 0 and the
  // square gets 2, so the note uses up two handles.
  EXPECT_EQ(note, 0);
  const std::int32_t square = host.Call<std::int32_t>(doc, kSquare, 100.0, 500.0, 120.0, 80.0, 2.0,
                                                      std::uint32_t(0xFF), std::uint32_t(0), std::int32_t(0),
                                                      Text("Ann"), Text("Box"), Text("A box"));
  // The square again takes two handles, which puts the link at 4.
  EXPECT_EQ(square, 2);
  const std::int32_t link = host.Call<std::int32_t>(doc, "WebLink", 50.0, 400.0, 100.0, 20.0,
                                                    Text("https://example.org/"));
  EXPECT_EQ(link, 4);
  // Handles 0 to 4 are in use: two each for the note and the square and one for the link. All are
  // on the only page, so both counts are 5.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "GetAnnotCount"), 5);
  EXPECT_EQ(host.Call<std::int32_t>(doc, "GetPageAnnotCount"), 5);
  EXPECT_EQ(host.Call<std::int32_t>(doc, "GetAnnotType", square), 11);
  EXPECT_EQ(host.Call<std::int32_t>(doc, "GetAnnotType", link), 17);

  // Read back the square's rectangle, move it and read it again.
  Object* box = host.Call<Object*>(doc, "GetAnnotBBox", square);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Number(host.GetProperty(box, "Left")), 100.0);
  // PosY is the lower edge of the rectangle, so the top is 500 + 80 = 580.
  EXPECT_EQ(Number(host.GetProperty(box, "Top")), 580.0);
  host.Unlock(box);
  // Only the left edge changes, from 100 to 300; the other three values repeat those used at
  // creation.
  EXPECT_TRUE(host.Call<bool>(doc, "ChangeAnnotPos", square, 300.0, 500.0, 120.0, 80.0));
  box = host.Call<Object*>(doc, "GetAnnotBBox", square);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Number(host.GetProperty(box, "Left")), 300.0);
  host.Unlock(box);

  // Changes; a bad handle answers false.
  EXPECT_TRUE(host.Call<bool>(doc, "SetAnnotColor", square, std::int32_t(0), std::int32_t(0), std::int32_t(0xFF00)));
  // Shows up in the saved file as "/CA .5", which is searched for at the end.
  EXPECT_TRUE(host.Call<bool>(doc, "SetAnnotOpacity", square, 0.5));
  // Sets the cloud effect that later widens the saved rectangle. The bounding box was read before
  // this call, so it still gave exactly 300.
  EXPECT_TRUE(host.Call<bool>(doc, "SetAnnotBorderEffect", square, std::int32_t(1)));
  EXPECT_TRUE(host.Call<bool>(doc, "SetAnnotSubject", note, Text("Subject \u00e9")));
  // Handle 99 is beyond the five in use; the color itself would be acceptable.
  EXPECT_FALSE(host.Call<bool>(doc, "SetAnnotColor", std::int32_t(99), std::int32_t(0), std::int32_t(0),
                               std::int32_t(0)));
  const std::int32_t state =
      host.Call<std::int32_t>(doc, "SetAnnotMigrationState", note, std::int32_t(2), Text("Reviewer"));
  // The state becomes an annotation of its own and takes the next free handle after 0 to 4. Its
  // value 2 is saved as "Rejected".
  EXPECT_EQ(state, 5);
  // The link goes after the state was added, so the handle expected for the state is not affected
  // by the deletion.
  EXPECT_TRUE(host.Call<bool>(doc, "DeleteAnnotation", link));
  EXPECT_FALSE(host.Call<bool>(doc, "DeleteAnnotation", std::int32_t(100)));
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile"));

  int status = -1;
  const std::string check = test_tools::RunTool("qpdf --check '" + path + "'", &status);
  EXPECT_EQ(status, 0) << check;
  const std::string qdf = TempPath("annotations.qdf");
  // The QDF form without object streams leaves dictionaries as plain, evenly laid out text. The
  // searches below rely on that, including its line breaks and indents.
  test_tools::RunTool("qpdf --qdf --object-streams=disable '" + path + "' '" + qdf + "'");
  const std::string text = ReadFile(qdf);
  std::remove(qdf.c_str());
  // The link was the only one in the document, so its subtype must be gone altogether.
  EXPECT_EQ(text.find("/Subtype /Link"), std::string::npos);
  EXPECT_NE(text.find("/Subtype /Square"), std::string::npos);
  // The interior color comes from SetAnnotColor: 0xFF00 has only its middle byte set, and 255 /
  // 255 gives 0 1 0. The red used at creation, 0xFF, would have given 1 0 0.
  EXPECT_NE(text.find("/IC [\n    0\n    1\n    0\n  ]"), std::string::npos) << text.substr(0, 4000);
  // The moved square's cloud (intensity 1, width 2) widens it by 1 + 4.5.
  EXPECT_NE(text.find("/Rect [\n    294.5"), std::string::npos);
  EXPECT_NE(text.find("/State (Rejected)"), std::string::npos);
  EXPECT_NE(text.find("/CA .5"), std::string::npos) << text.substr(0, 4000);
}

// Link methods trace their target under the names of their arguments; the
// named-destination link checks its name before the engine object.
TEST_F(AnnotationMethods, LinksTraceTheirTargetsAndCheckTheNameFirst) {
  const std::string path = TempPath("links.pdf");
  const std::string trace = TempPath("links.trace");
  // Removes a trace left by an earlier run, so that old lines cannot satisfy the searches at the
  // end.
  std::remove(trace.c_str());
  Object* file = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  host.Unlock(file);
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  Object* traceFile = host.NewFolderItem(trace);
  // The trace is attached after the page is opened, so it starts with the link calls.
  ASSERT_TRUE(host.SetProperty(doc, "TraceFile", traceFile));
  host.Unlock(traceFile);
  EXPECT_GE(host.Call<std::int32_t>(doc, "WebLink", 50.0, 400.0, 100.0, 20.0, Text("https://example.org/")), 0);
  EXPECT_GE(host.Call<std::int32_t>(doc, "FileLinkAnsi", 50.0, 300.0, 100.0, 20.0, Text("other.pdf")), 0);
  EXPECT_GE(host.Call<std::int32_t>(doc, "PageLink3", 50.0, 200.0, 100.0, 20.0, Text("Chapter")), 0);

  // Without an engine object a name without encoding is refused first.
  ASSERT_TRUE(host.SetProperty(doc, "ValidateTextEncodings", true));
  // The code treats the first pointer-sized slot of the instance data as the engine object. If
  // another field were placed before it, this would overwrite the wrong one.
  void** engine = static_cast<void**>(host.InstanceData(doc, "TarvoniZVK"));
  // The pointer must be put back before the page is ended, since the remaining calls on the
  // document need the engine.
  void* const kept = *engine;
  *engine = nullptr;
  // Two things are wrong at once, the missing engine and the text without encoding. The exception
  // taken below shows which check comes first.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "PageLink3", 50.0, 100.0, 100.0, 20.0, Text("Raw", kNoEncoding)), 0);
  *engine = kept;
  auto raised = host.TakeException();
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->className, "UnsupportedFormatException");
  // Detaches the trace before the page and file are closed, so their calls stay out of it and the
  // file can be read.
  ASSERT_TRUE(host.SetProperty(doc, "TraceFile", static_cast<Object*>(nullptr)));
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile"));
  int status = -1;
  const std::string check = test_tools::RunTool("qpdf --check '" + path + "'", &status);
  EXPECT_EQ(status, 0) << check;

  const std::string lines = ReadFile(trace);
  // The fragments also pin the names in the trace: WebLink appears as WebLinkW and FileLinkAnsi as
  // FileLinkA. The third stops after "Result: " because the handle is not fixed here. The last
  // shows that a refused call still wrote its arguments.
  for (const char* expected :
       {"WebLinkW\n\tPosX: 50.000000\n\tPosY: 400.000000\n\tWidth: 100.000000\n\tHeight: 20.000000\n"
        "\tText: \"https://example.org/\"\n",
        "FileLinkA\n\tPosX: 50.000000\n\tPosY: 300.000000\n\tWidth: 100.000000\n\tHeight: 20.000000\n"
        "\tfile: \"other.pdf\"\n",
        "PageLink3\n\tPosX: 50.000000\n\tPosY: 200.000000\n\tWidth: 100.000000\n\tHeight: 20.000000\n"
        "\tNamedDest: \"Chapter\"\n\tResult: ",
        "\tNamedDest: \"Raw\"\n"})
    EXPECT_NE(lines.find(expected), std::string::npos) << expected << "\n" << lines;
  // Had the engine been checked first, the refused call would have gone through the
  // not-initialized path and left this name in the trace.
  EXPECT_EQ(lines.find("RaiseNotInitializedFunction"), std::string::npos) << lines;
}

// Text, caret and ink notes record the variant of their texts: after an
// 8-bit one the missing-glyph report gives U+4E2D as the bytes "-N", after
// a UTF-16 one as one UTF-16 unit.
TEST_F(AnnotationMethods, NotesSetTheFormOfTheMissingGlyphReport) {
  constexpr std::int32_t cpUnicode = 0x27;
  // A typed variable is needed because Call deduces its argument types; a bare nullptr would be
  // deduced as std::nullptr_t and not as an object pointer.
  Object* nil = nullptr;
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", nil));
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  const char* loadEx =
      "LoadFontEx(Filepath as string, Style as integer, size as double, Embed as Boolean = false, CodePage as "
      "integer = 2, CollectionIndex as UInt32 = 0) as integer";
  ASSERT_GE(host.Call<std::int32_t>(doc, loadEx, Text(test_fonts::FontFile("DejaVu Sans:style=Book")),
                                    std::int32_t(0), 10.0, true, cpUnicode, 0u),
            0);
  // The first letter is in the font and the second character is not, so the report holds exactly
  // one character.
  ASSERT_TRUE(host.Call<bool>(doc, "WriteText(PosX as double, PosY as double, aText as string) as Boolean", 50.0,
                              700.0, Text("a\xE4\xB8\xAD")));  // "a" and U+4E2D
  // The upper bound 1 gives two elements. The loop fills them with points at x = 60 and x = 110.
  Object* ink = host.NewArray(simhost::arraytype::kObject, 1);
  for (std::int64_t i = 0; i < 2; ++i) {
    Object* p = host.NewInstance("TarvoniPointZVK");  // the array takes over the reference
    host.Call<void>(p, "Constructor", 60.0 + 50.0 * double(i), 300.0);
    *static_cast<Object**>(host.ArrayElement(ink, i)) = p;
  }
  // Both strings stand for the same character, U+4E2D. Stored low byte first it is 2D 4E, which
  // read as 8-bit text is "-N"; read as one UTF-16 unit and converted to UTF-8 it is E4 B8 AD.
  const std::string bytes = "-N", unit = "\xE4\xB8\xAD";
  // Rows alternate between the 8-bit and the UTF-16 variant. A method that failed to record its
  // form would leave the one of the row before, and the report would not match. Keep this
  // alternation when adding rows.
  const struct {
    const char* Method;
    std::string Report;
  } kNotes[] = {{"TextAnnotAnsi", bytes}, {"TextAnnot", unit}, {"CaretAnnotAnsi", bytes},
                {"CaretAnnot", unit},     {"InkAnnotAnsi", bytes}, {"InkAnnot", unit}};
  for (const auto& note : kNotes) {
    SCOPED_TRACE(note.Method);
    const std::string method = note.Method;
    std::int32_t handle = -1;
    // A search that may only start at position 0 is a prefix test, so both variants of a method
    // share one branch and one argument list.
    if (method.rfind("TextAnnot", 0) == 0)
      handle = host.Call<std::int32_t>(doc, note.Method, 50.0, 600.0, 20.0, 20.0, Text("Ann"), Text("Note"),
                                       std::int32_t(5), false);
    else if (method.rfind("CaretAnnot", 0) == 0)
      handle = host.Call<std::int32_t>(doc, note.Method, 100.0, 600.0, 20.0, 20.0, std::uint32_t(0xFF),
                                       std::int32_t(0), Text("Ann"), Text("Insert"), Text("here"));
    else
      handle = host.Call<std::int32_t>(doc, note.Method, ink, 2.0, std::uint32_t(0xFF), std::int32_t(0),
                                       Text("Ann"), Text(""), Text("Stroke"));
    EXPECT_GE(handle, 0);
    String* missing = host.Call<String*>(doc, "GetMissingGlyphsString as String");
    // A nil report is compared as an empty string, which matches neither expected form and so
    // fails without converting nil.
    EXPECT_EQ(missing ? host.Convert(missing, kUTF8) : "", note.Report);
    if (missing) host.Unlock(missing);
  }
  // The same array serves both ink calls, so it may be released only after the loop.
  host.Unlock(ink);
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile as Boolean"));
}

// Creation methods and setters write every argument under its own label.
TEST_F(AnnotationMethods, CallsTraceEveryArgumentUnderItsLabel) {
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  const std::string trace = TempPath("trace.txt");
  // Set after the page is opened: the exact comparison below has to start with the first
  // annotation call.
  SetTraceFile(trace);
  EXPECT_EQ(host.Call<std::int32_t>(doc, "LineAnnotAnsi", 10.0, 20.0, 30.0, 40.0, 1.5, std::int32_t(3),
                                    std::int32_t(5), std::uint32_t(0xFF), std::uint32_t(0x00FF00), std::int32_t(0),
                                    Text("Ann"), Text("Sub"), Text("Line")),
            0);
  // The fill color has its top bit set to show that colors are traced as unsigned numbers:
  // 0xFFFFFFF1 is written as 4294967281 and not as -15.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "CircleAnnot", 50.0, 60.0, 70.0, 80.0, 2.0, std::uint32_t(0xFFFFFFF1),
                                    std::uint32_t(0), std::int32_t(2), Text("Ann"), Text("Sub"), Text("Ring")),
            2);
  EXPECT_EQ(host.Call<std::int32_t>(doc, "HighlightAnnot", std::int32_t(4), 1.0, 2.0, 3.0, 4.0, std::int32_t(255),
                                    Text("Ann"), Text("Sub"), Text("Mark")),
            4);
  EXPECT_TRUE(host.Call<bool>(doc, "SetAnnotColor", std::int32_t(0), std::int32_t(1), std::int32_t(0),
                              std::int32_t(0x0000FF)));
  // An unknown handle gives nil. The engine's error callback also writes to the trace, between the
  // argument and the result of this call.
  EXPECT_EQ(host.Call<Object*>(doc, "GetAnnot(ahandle as integer) as TarvoniAnnotationZVK", std::int32_t(99)),
            nullptr);
  SetTraceFile("");
  const std::string lines = ReadFile(trace);
  // Everything up to the first error entry is compared exactly, labels and order included. The
  // wording of the error is left out, and the nil result that follows it is searched for
  // separately.
  EXPECT_EQ(lines.substr(0, lines.find("MyTErrorProc")),
            "LineAnnotA\n\tx1: 10.000000\n\ty1: 20.000000\n\tx2: 30.000000\n\ty2: 40.000000\n"
            "\tLineWidth: 1.500000\n\tStartLineEndStyle: 3\n\tEndLineEndStyle: 5\n\tFillColor: 255\n"
            "\tStrokeColor: 65280\n\tCS: 0\n\tAuthor: \"Ann\"\n\tSubject: \"Sub\"\n\tComment: \"Line\"\n\tResult: 0\n"
            "CircleAnnotW\n\tx: 50.000000\n\ty: 60.000000\n\tw: 70.000000\n\th: 80.000000\n\tLineWidth: 2.000000\n"
            "\tFillColor: 4294967281\n\tStrokeColor: 0\n\tCS: 2\n\tAuthor: \"Ann\"\n\tSubject: \"Sub\"\n"
            "\tComment: \"Ring\"\n\tResult: 2\n"
            "HighlightAnnotW\n\tsubtype: 4\n\tx: 1.000000\n\ty: 2.000000\n\tw: 3.000000\n\th: 4.000000\n"
            "\tcolor: 255\n\tAuthor: \"Ann\"\n\tSubject: \"Sub\"\n\tComment: \"Mark\"\n\tResult: 4\n"
            "SetAnnotColor\n\tHandle: 0\n\tColorType: 1\n\tPDFColorSpace: 0\n\tColor: 255\n\tResult: true\n"
            "GetAnnot\n\tHandle: 99\n");
  EXPECT_NE(lines.find("\tResult: (nil)"), std::string::npos) << lines;
}

// FlattenAnnots traces like a shared method: on the process-wide stream,
// which is the trace file opened last, not on its object's own trace file.
TEST_F(AnnotationMethods, FlattenAnnotsTracesOnTheProcessWideStream) {
  const std::string own = TempPath("own.txt"), latest = TempPath("latest.txt");
  // The order matters: the document's own trace is opened first, so that the one opened next for
  // the other object becomes the process-wide stream.
  SetTraceFile(own);
  // This second object only serves to open a trace file; no document is created with it.
  Object* other = host.NewInstance("TarvoniZVK");
  Object* item = host.NewFolderItem(latest);
  ASSERT_TRUE(host.SetProperty(other, "TraceFile", item));
  host.Unlock(item);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  ASSERT_GE(host.Call<std::int32_t>(doc, kSquare, 10.0, 10.0, 50.0, 50.0, 1.0, std::uint32_t(0xFF),
                                    std::uint32_t(0), std::int32_t(0), Text("Ann"), Text("Box"), Text("A box")),
            0);
  // The page is ended before the annotations are flattened.
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  EXPECT_EQ(host.Call<std::int32_t>(doc, "FlattenAnnots", std::int32_t(0)), 0);
  // Counts the effect: creating the square made at least one annotation, and none may be left
  // after flattening.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "GetAnnotCount"), 0);
  // The trace is detached while the object still exists, and only then is the object released.
  ASSERT_TRUE(host.SetProperty(other, "TraceFile", static_cast<Object*>(nullptr)));
  host.Unlock(other);
  SetTraceFile("");
  EXPECT_EQ(ReadFile(own).find("FlattenAnnots"), std::string::npos);
  // The whole file is compared, so this also proves that the document's other calls did not reach
  // the process-wide stream.
  EXPECT_EQ(ReadFile(latest), "FlattenAnnots\n\tFlags: 0\n\tResult: 0\n");
}

} // namespace

}  // namespace annotation_methods_test

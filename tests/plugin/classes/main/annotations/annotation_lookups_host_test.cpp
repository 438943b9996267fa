// A host program that makes annotations from point arrays and files,
// reads them back as records, follows and changes link targets and sets
// line captions and dates through TarvoniZVK; the file passes qpdf --check.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "document_fixture.h"
#include "run_tool.h"

namespace annotation_lookups_host_test {

namespace {

using simhost::Object;

// Drives one document object through calls that build annotations from arrays of point objects and
// from a disk file, then reads them back as records and changes links, dates and line settings.
// Methods are named either by a bare name or by a full declaration string. The handles returned by
// the creating calls feed the later lookups, so the order of the calls matters. The page and the
// file must be closed before qpdf and pdfdetach read the result from disk.
constexpr const char* kPolyLine =
    "PolyLineAnnot(Vertices() as TarvoniPointZVK, LineWidth as double, StartLineEndStyle as Integer, "
    "EndLineEndStyle as Integer, FillColor as UInt32, StrokeColor as UInt32, ColorSpace as Integer, Author as "
    "string, Subject as string, Content as string) as integer";
constexpr const char* kPolygon =
    "PolygonAnnot(Vertices() as TarvoniPointZVK, LineWidth as double, FillColor as UInt32, StrokeColor as UInt32, "
    "ColorSpace as Integer, Author as string, Subject as string, Content as string) as integer";
constexpr const char* kInk =
    "InkAnnot(points() as TarvoniPointZVK, LineWidth as double, ColorValue as UInt32, ColorSpace as Integer, "
    "Author as string, Subject as string, Content as string) as integer";

// Point arrays are owned by the fixture and live until teardown, while records and folder items
// are unlocked in the test as soon as it is done with them.
class AnnotationLookupsHost : public DocumentTest {
 protected:
  // The kept arrays are unlocked through host before the base teardown runs, so this cleanup does
  // not depend on what the base leaves behind.
  void TearDown() override {
    for (Object* o : objects_) host.Unlock(o);
    ReleaseTexts();
    DocumentTest::TearDown();
  }
  // A host array of TarvoniPointZVK; a negative x leaves that element nil.
  Object* Points(const std::vector<std::pair<double, double>>& points) {
    // NewArray takes the highest index, not the length: three points give 2, and an empty list
    // gives -1 for an array without elements.
    Object* array = Keep(host.NewArray(simhost::arraytype::kObject, std::int64_t(points.size()) - 1));
    for (std::size_t i = 0; i < points.size(); ++i) {
      // Only x is looked at, so this helper cannot make a point with a negative x. The slot is
      // left as NewArray made it.
      if (points[i].first < 0) continue;
      // The array takes over the new point's reference.
      Object* p = host.NewInstance("TarvoniPointZVK");
      // NewInstance is followed by an explicit Constructor call, which is where the coordinates
      // get into the point.
      host.Call<void>(p, "Constructor", points[i].first, points[i].second);
      *static_cast<Object**>(host.ArrayElement(array, std::int64_t(i))) = p;
    }
    // The caller gets a borrowed pointer and must not unlock it, because the fixture already holds
    // the reference it will release.
    return array;
  }
  // Registers one reference for teardown and hands the same pointer back, so it can wrap a
  // creating call. Keeping an object twice would unlock it twice.
  Object* Keep(Object* o) {
    objects_.push_back(o);
    return o;
  }
  // Accepts only a property that holds a 64-bit integer. For another type it returns -999999, so
  // the comparison in the test fails with a visible number.
  std::int64_t Int(Object* o, const char* name) {
    const simhost::Value v = host.GetProperty(o, name);
    auto i = std::get_if<std::int64_t>(&v);
    return i ? *i : -999999;
  }
  // Consumes the string: its reference is released here, so the value must not be used afterwards.
  std::string Str(const simhost::Value& v) {
    auto s = std::get_if<simhost::String*>(&v);
    // A nil string gets its own marker, which lets a test tell "no text" from an empty text.
    if (!s || !*s) return "<nil>";
    std::string text = host.Convert(*s, kUTF8);
    host.Unlock(*s);
    return text;
  }

 private:
  std::vector<Object*> objects_;
};

TEST_F(AnnotationLookupsHost, PointArraysFilesRecordsAndLinkTargets) {
  const std::string path = TempPath("annotation_lookups_host.pdf");
  const std::string attachment = TempPath("annotation_attachment.txt");
  // The temporary stream is closed at the end of this statement, so the payload is on disk before
  // FileAttachAnnot is given the file.
  std::ofstream(attachment) << "payload";
  // Removes a result left by an earlier run, so the tools at the end cannot pass on a stale file.
  std::remove(path.c_str());
  Object* file = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  host.Unlock(file);
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));

  const std::int32_t polyline =
      host.Call<std::int32_t>(doc, kPolyLine, Points({{100, 100}, {200, 150}, {300, 100}}), 2.0, std::int32_t(2),
                              std::int32_t(3), std::uint32_t(0xFF), std::uint32_t(0xFF0000), std::int32_t(0),
                              Text("Ann"), Text(""), Text("Zigzag"));
  // Zero counts as a valid handle and a negative result as a failure. The test stops here on
  // failure because later steps need the handle.
  ASSERT_GE(polyline, 0);
  const std::int32_t polygon = host.Call<std::int32_t>(doc, kPolygon, Points({{400, 100}, {500, 100}, {450, 180}}),
                                                       1.0, std::uint32_t(0xFF00), std::uint32_t(0), std::int32_t(0),
                                                       Text(""), Text(""), Text(""));
  ASSERT_GE(polygon, 0);
  // An empty array reaches the engine as no points: an engine error.
  EXPECT_LT(host.Call<std::int32_t>(doc, kPolygon, Points({}), 1.0, std::uint32_t(0), std::uint32_t(0),
                                    std::int32_t(0), Text(""), Text(""), Text("")),
            0);
  // A nil element is the point (0, 0).
  const std::int32_t ink = host.Call<std::int32_t>(doc, kInk, Points({{60, 300}, {-1, 0}, {120, 350}}), 3.0,
                                                   std::uint32_t(0x800080), std::int32_t(0), Text(""), Text(""),
                                                   Text(""));
  ASSERT_GE(ink, 0);
  // Adds a second stroke to the existing ink annotation; the record read further down must
  // therefore count two lists.
  EXPECT_TRUE(host.Call<bool>(doc, "AddInkList", std::uint32_t(ink), Points({{60, 280}, {120, 280}})));
  Object* attach = host.NewFolderItem(attachment);
  const std::int32_t pin = host.Call<std::int32_t>(doc, "FileAttachAnnot", 50.0, 700.0, std::int32_t(1),
                                                   Text("Ann"), Text("The payload"), attach, true);
  host.Unlock(attach);
  ASSERT_GE(pin, 0);
  // A nil file gives 0, which elsewhere in this test would pass as a handle. Only the exception
  // taken next shows that the call was refused.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "FileAttachAnnot", 50.0, 700.0, std::int32_t(1), Text(""), Text(""),
                                    static_cast<Object*>(nullptr), true),
            0);
  const auto raised = host.TakeException();
  ASSERT_TRUE(raised.has_value());
  EXPECT_EQ(raised->className, "NilObjectException");

  // Records of the polyline and the ink annotation.
  Object* rec = host.Call<Object*>(doc, "GetAnnotEx", polyline);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(Int(rec, "Type"), 9);
  // The count is of coordinates, not points: three points with x and y each give 6.
  EXPECT_EQ(Int(rec, "VerticesCount"), 6);
  EXPECT_EQ(Int(rec, "LE1"), 2);
  EXPECT_EQ(Str(host.GetProperty(rec, "Content")), "Zigzag");
  EXPECT_EQ(Str(host.GetProperty(rec, "Subtype")), "PolyLine");
  host.Unlock(rec);
  rec = host.Call<Object*>(doc, "GetAnnotEx", ink);
  ASSERT_NE(rec, nullptr);
  // Strokes are counted, not points: one list of three points from InkAnnot and one of two points
  // from AddInkList give 2.
  EXPECT_EQ(Int(rec, "InkListCount"), 2);
  host.Unlock(rec);
  // Looks up by position on the page instead of by handle. Position 0 is the polyline, the first
  // annotation made.
  rec = host.Call<Object*>(doc, "GetPageAnnot", std::int32_t(0));
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(Int(rec, "Handle"), polyline);
  host.Unlock(rec);
  // An unknown handle or position gives nil, so there is no record to unlock.
  EXPECT_EQ(host.Call<Object*>(doc, "GetAnnot", std::int32_t(1000)), nullptr);
  EXPECT_EQ(host.Call<Object*>(doc, "GetPageAnnotEx", std::int32_t(1000)), nullptr);

  // Link targets.
  const std::int32_t web = host.Call<std::int32_t>(doc, "WebLink", 50.0, 500.0, 100.0, 20.0, Text("https://a.example/"));
  ASSERT_GE(web, 0);
  EXPECT_TRUE(host.Call<bool>(doc, "ChangeLinkAnnot", web, Text("https://b.example/")));
  EXPECT_EQ(Str(host.Call<simhost::String*>(doc, "GetAnnotLink", web)), "https://b.example/");
  // The changed link keeps its handle and is found by its new text. A search without a match gives
  // -1, since 0 could be a handle.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "FindLinkAnnot", Text("https://b.example/")), web);
  EXPECT_EQ(host.Call<std::int32_t>(doc, "FindLinkAnnot", Text("https://a.example/")), -1);
  // A polygon has no link target, and the answer is a nil string, not an empty one.
  EXPECT_EQ(Str(host.Call<simhost::String*>(doc, "GetAnnotLink", polygon)), "<nil>");

  // Dates and line parameters; nil parameters switch the caption off.
  EXPECT_TRUE(host.Call<bool>(doc, "SetAnnotOrFieldDate", std::uint32_t(polyline), false, std::int32_t(1),
                              std::uint32_t(962409600u)));
  // The handle and the date are those of the accepted call above; only the flag and the argument
  // after it differ, so neither the handle nor the date is the cause of the refusal.
  EXPECT_FALSE(host.Call<bool>(doc, "SetAnnotOrFieldDate", std::uint32_t(polyline), true, std::int32_t(0),
                               std::uint32_t(962409600u)));
  EXPECT_FALSE(host.Call<bool>(doc, "SetLineAnnotParms", std::uint32_t(polyline), std::int32_t(-1), 0.0,
                               static_cast<Object*>(nullptr)));
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile"));

  // Starts at a failing value, so the check cannot pass unless RunTool stores a status.
  int status = -1;
  const std::string check = test_tools::RunTool("qpdf --check '" + path + "'", &status);
  EXPECT_EQ(status, 0) << check;
  // Lists the embedded files, which shows that the attachment itself went into the PDF and not
  // just its annotation.
  const std::string listed = test_tools::RunTool("pdfdetach -list '" + path + "'");
  EXPECT_NE(listed.find("annotation_attachment.txt"), std::string::npos) << listed;
  const std::string json = test_tools::RunTool("qpdf --json '" + path + "'");
  EXPECT_NE(json.find("\"/Subtype\": \"/PolyLine\""), std::string::npos);
  // qpdf puts "u:" before text strings in its JSON. The address looked for is the one set by
  // ChangeLinkAnnot, not the one the link was created with.
  EXPECT_NE(json.find("\"/URI\": \"u:https://b.example/\""), std::string::npos);
  // The prefix ends after the year and the first digit of the month, so the match does not hang on
  // the day, the hour or the time zone.
  EXPECT_NE(json.find("\"/M\": \"u:D:20000"), std::string::npos);
}

} // namespace

}  // namespace annotation_lookups_host_test

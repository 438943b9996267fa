// Reading annotations back (records of every kind, the page's array), link
// targets (named destinations by index, changing and finding addresses),
// file attachments, the polygon and polyline forms, line captions, caller
// drawn appearances and dates; the files pass qpdf --check and show their
// dictionaries in qpdf --json.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "annot_json.h"
#include "rendered_page.h"
#include "tarvoni/annotations/pdf_annot_types.h"
#include "tarvoni/annotations/pdf_base_annot.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/interpreter/pdf_base_adaptor.h"
#include "tarvoni/navigation/pdf_destination.h"

namespace annotation_lookups_test {

using namespace engineobj_test;
using annot_json::CompactObjects;
using annot_json::ObjectsWith;
using Tarvoni::CPDF;
using Tarvoni::TFltPoint;
using Tarvoni::TPDFAnnotation;
using Tarvoni::TPDFAnnotationEx;
namespace Err = Tarvoni::EngineErr;

namespace {

// Red goes into the lowest byte, green into bits 8 to 15 and blue into bits 16 to 23, so Rgb(255,
// 0, 0) is 0x0000FF and Rgb(0, 160, 0) is 0x00A000. Each argument must lie in 0 to 255: nothing is
// masked, and a larger value would spill into the next colour.
constexpr std::uint32_t Rgb(int r, int g, int b) {
  return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16;
}

// The pointer is only reinterpreted and nothing is copied, so the result is valid just as long as
// the text behind it. String literals, as used here, last for the whole run.
const std::uint16_t* W(const char16_t* text) { return reinterpret_cast<const std::uint16_t*>(text); }

// The stream is a temporary that is destroyed at the end of its statement, so the data is flushed
// and the file closed before the caller gets the path. Binary mode keeps "\n" as one byte, which
// the byte comparisons after extraction depend on.
std::string WriteFile(const std::string& name, const std::string& data) {
  const std::string path = TmpPath(name);
  std::ofstream(path, std::ios::binary) << data;
  return path;
}

// GoogleTest builds a new fixture for every test, so no document or path carries over. A test
// calls Begin, makes its annotations, reads records while the document is open, then calls Close
// and inspects the file at path with outside tools.
class AnnotationLookups : public ::testing::Test {
 protected:
  // Stores the path that Close and the later tool calls use, then opens the first page, so
  // annotations can be placed right away. The assertions return void, and a failed one leaves only
  // this helper, not the test that called it.
  void Begin(const std::string& name) {
    path = TmpPath(name);
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf.Append(), 0);
  }
  // Ends the page only if one is still open, and does so before CloseFile. The tools read the file
  // from disk, so everything that runs on path has to come after this call.
  void Close() {
    if (pdf.OpenPage()) {
      ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
    }
    ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
    std::string out;
    EXPECT_TRUE(QpdfCheck(path, &out)) << out;
  }
  // Uses EXPECT because a fatal ASSERT returns without a value and would not compile in a function
  // that returns a record. After a failure the test goes on with whatever the record then holds.
  TPDFAnnotationEx Ex(std::int32_t handle) {
    TPDFAnnotationEx rec;
    EXPECT_EQ(pdf.GetAnnotEx(handle, &rec), 0) << pdf.GetErrorMessage();
    return rec;
  }

  CPDF pdf;
  std::string path;
};

// Every kind reads back with the values it was made with.
TEST_F(AnnotationLookups, RecordsDescribeEveryKind) {
  Begin("annot_records.pdf");
  const std::int32_t note = pdf.TextAnnotA(50, 700, 200, 100, "Ann", "A note", Tarvoni::aiHelp, true);
  ASSERT_GE(note, 0);
  // The same three points serve the polygon and the polyline, so both can be checked against one
  // set of coordinates.
  const TFltPoint tri[] = {{300, 450}, {400, 450}, {350, 520}};
  const std::int32_t polygon = pdf.PolygonAnnotA(tri, 3, 1, Rgb(0, 0, 255), Rgb(0, 0, 0), 0, nullptr, nullptr, nullptr);
  // The first colour is read back below as BackColor and the second as BorderColor; two different
  // values make a swap visible.
  const std::int32_t polyline = pdf.PolyLineAnnotW(tri, 3, 2, Tarvoni::leCircle, Tarvoni::leSquare, Rgb(0, 0, 255),
                                                   Rgb(255, 0, 0), 0, W(u"B\u00e9a"), nullptr, W(u"Zug \u4e2d"));
  ASSERT_GE(polygon, 0) << pdf.GetErrorMessage();
  ASSERT_GE(polyline, 0) << pdf.GetErrorMessage();
  const TFltPoint a[] = {{60, 350}, {90, 400}}, b[] = {{60, 330}, {120, 330}, {150, 300}};
  const std::int32_t ink = pdf.InkAnnotA(a, 2, 3, Rgb(128, 0, 128), 0, nullptr, nullptr, nullptr);
  // Adds a second stroke to the existing ink annotation. It has three points where the first has
  // two, so the lists can be told apart by length.
  ASSERT_EQ(pdf.AddInkList(ink, b, 3), 0);
  const std::int32_t stamp = pdf.StampAnnotA(Tarvoni::rsApproved, 350, 200, 150, 50, "Ann", "Stamp", nullptr);
  const std::int32_t web = pdf.WebLinkA(50, 600, 100, 20, "https://example.com/x");
  const std::int32_t file = pdf.FileLinkA(50, 570, 100, 20, "other.pdf");
  const std::int32_t page = pdf.PageLinkEx(50, 540, 100, 20, Tarvoni::dtFit, 1, 0, 0, 0, 0);

  TPDFAnnotationEx n = Ex(note);
  EXPECT_EQ(n.Type, Tarvoni::atText);
  EXPECT_STREQ(n.Subtype, "Text");
  EXPECT_EQ(n.Icon, Tarvoni::aiHelp);
  EXPECT_STREQ(n.AuthorA, "Ann");
  EXPECT_STREQ(n.ContentA, "A note");
  // One TextAnnotA call makes two annotations: the note and its popup, which takes the next
  // handle. The two records point at each other through PopUp and Parent.
  EXPECT_EQ(n.PopUp, note + 1);
  EXPECT_EQ(n.Open, 1);
  EXPECT_EQ(n.MarkupAnnot, 1);
  EXPECT_EQ(n.PageNum, 1u);
  const TPDFAnnotationEx popup = Ex(note + 1);
  EXPECT_EQ(popup.Type, Tarvoni::atPopUp);
  EXPECT_EQ(popup.Parent, note);  // the annotation that owns the popup

  const TPDFAnnotationEx pg = Ex(polygon);
  EXPECT_EQ(pg.Type, Tarvoni::atPolygon);
  // Vertices is a flat list of x and y values, so three points give a count of 6. Index 4 is the x
  // of the third point (350, 520). The count is asserted first so that the index cannot run past
  // the list.
  ASSERT_EQ(pg.VerticesCount, 6u);
  EXPECT_EQ(pg.Vertices[4], 350.0f);
  EXPECT_EQ(pg.LE1, Tarvoni::leNone);
  const TPDFAnnotationEx pl = Ex(polyline);
  EXPECT_EQ(pl.Type, Tarvoni::atPolyLine);
  EXPECT_EQ(pl.LE1, Tarvoni::leCircle);
  EXPECT_EQ(pl.LE2, Tarvoni::leSquare);
  EXPECT_EQ(pl.BorderColor, Rgb(255, 0, 0));
  EXPECT_EQ(pl.BackColor, Rgb(0, 0, 255));
  ASSERT_NE(pl.ContentW, nullptr);
  EXPECT_EQ(pl.ContentW[4], 0x4e2d);
  // The author was passed as wide text but fits Latin-1, so it comes back in the 8-bit field with
  // one byte for the accented letter. The literal is split because "a" is a hex digit and would
  // otherwise be read as part of the escape.
  EXPECT_STREQ(pl.AuthorA, "B\xe9" "a");

  const TPDFAnnotationEx k = Ex(ink);
  ASSERT_EQ(k.InkListCount, 2u);
  // Count is the number of coordinates, not of points: the three points of b give 6, and Values[4]
  // is the x of the last one, 150.
  EXPECT_EQ(k.InkList[1]->Count, 6u);
  EXPECT_EQ(k.InkList[1]->Values[4], 150.0f);

  const TPDFAnnotationEx s = Ex(stamp);
  EXPECT_STREQ(s.StampName, "Approved");
  ASSERT_NE(s.CreateDate, nullptr);
  // No date was passed for the stamp, so its creation date depends on when the test runs and only
  // the fixed PDF date prefix is compared.
  EXPECT_EQ(std::strncmp(s.CreateDate, "D:", 2), 0);

  EXPECT_EQ(Ex(web).Type, Tarvoni::atWebLink);
  EXPECT_STREQ(Ex(web).DestFile, "https://example.com/x");
  EXPECT_EQ(Ex(file).Type, Tarvoni::atFileLink);
  EXPECT_STREQ(Ex(file).DestFile, "other.pdf");
  const TPDFAnnotationEx p = Ex(page);
  EXPECT_EQ(p.Type, Tarvoni::atPageLink);
  EXPECT_EQ(p.DestPage, 1);
  EXPECT_EQ(p.DestType, Tarvoni::dtFit);

  // The short record and the page's array.
  TPDFAnnotation shortRec;
  ASSERT_EQ(pdf.GetAnnot(note, &shortRec), 0);
  EXPECT_EQ(shortRec.Type, Tarvoni::atText);
  EXPECT_EQ(shortRec.Deleted, 0);
  // EXPECT_STREQ with nullptr passes only for a null pointer, not for an empty string, so a
  // subject that was not set has to read back as null.
  EXPECT_STREQ(shortRec.SubjectA, nullptr);
  const std::int32_t onPage = pdf.GetPageAnnotCount();
  // The document has a single page, so the page's count and the document's count must agree,
  // popups included.
  EXPECT_EQ(onPage, pdf.GetAnnotCount());
  // The page's array is indexed from 0 in order of creation, so the last entry is the page link
  // made last. The index equal to the count is already out of range, as checked next.
  ASSERT_EQ(pdf.GetPageAnnot(onPage - 1, &shortRec), 0);
  EXPECT_EQ(shortRec.Handle, page);
  EXPECT_EQ(pdf.GetPageAnnot(onPage, &shortRec), Err::kInvalidHandle);
  EXPECT_EQ(pdf.GetAnnotEx(pdf.GetAnnotCount(), &n), Err::kInvalidHandle);
  EXPECT_EQ(pdf.GetAnnot(0, nullptr), Err::kNullPointer);
  // Deleting marks the annotation but keeps its handle readable, so GetAnnot still succeeds and
  // reports Deleted as 1. This comes after the count checks so that it cannot affect them.
  ASSERT_EQ(pdf.DeleteAnnotation(stamp), 0);
  ASSERT_EQ(pdf.GetAnnot(stamp, &shortRec), 0);
  EXPECT_EQ(shortRec.Deleted, 1);
  Close();
  TPDFAnnotation after;
  // Index 0 would have been valid while the page was open; the page's array can only be read with
  // an open page, and that condition has its own error code.
  EXPECT_EQ(pdf.GetPageAnnot(0, &after), Err::kNoOpenPage);
}

// Links to named destinations by their index, addresses changed and found,
// and the targets read back.
TEST_F(AnnotationLookups, LinkTargetsAreChangedFoundAndReadBack) {
  Begin("annot_link_targets.pdf");
  // The first named destination gets index 0, which PageLink2 takes as its last argument. With
  // only one defined, index 1 is the first invalid value.
  ASSERT_EQ(pdf.CreateNamedDestA("intro", 1, Tarvoni::dtFit, 0, 0, 0, 0), 0);
  const std::int32_t named = pdf.PageLink2(50, 700, 100, 20, 0);
  ASSERT_GE(named, 0) << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.PageLink2(50, 700, 100, 20, 1), Err::kInvalidHandle);
  // Two links share one address on purpose: the search returns the first match, and once that link
  // is changed the same search must move on to the second.
  const std::int32_t web = pdf.WebLinkA(50, 650, 100, 20, "https://example.com/old");
  const std::int32_t second = pdf.WebLinkA(50, 620, 100, 20, "https://example.com/old");
  const std::int32_t file = pdf.FileLinkA(50, 600, 100, 20, "report.pdf");
  const std::int32_t note = pdf.TextAnnotA(300, 700, 100, 100, nullptr, "n", Tarvoni::aiNote, false);
  EXPECT_EQ(pdf.FindLinkAnnot("https://example.com/old"), web);
  // Addresses are compared exactly, case included, so even a scheme in capitals is not found. The
  // result for no match is -1.
  EXPECT_EQ(pdf.FindLinkAnnot("HTTPS://example.com/old"), -1);
  EXPECT_EQ(pdf.ChangeLinkAnnot(web, "https://example.com/new"), 0);
  EXPECT_EQ(pdf.FindLinkAnnot("https://example.com/new"), web);
  EXPECT_EQ(pdf.FindLinkAnnot("https://example.com/old"), second);
  EXPECT_STREQ(pdf.GetAnnotLink(web), "https://example.com/new");
  EXPECT_EQ(pdf.ChangeLinkAnnot(file, "other \xc3\xa9.pdf"), 0);  // UTF-8
  // The two UTF-8 bytes C3 A9 passed in come back as the single Latin-1 byte E9, so the text read
  // back is not byte for byte the text that was set.
  EXPECT_STREQ(pdf.GetAnnotLink(file), "other \xe9.pdf");
  EXPECT_EQ(pdf.ChangeLinkAnnot(named, "x"), Err::kInvalidHandle);  // a destination, no action
  EXPECT_EQ(pdf.ChangeLinkAnnot(web, ""), static_cast<std::int32_t>(0xF7FFFF6Au));
  // A null result covers both an annotation that has no link and a handle that does not exist;
  // callers cannot tell the two apart from it.
  EXPECT_EQ(pdf.GetAnnotLink(note), nullptr);
  EXPECT_EQ(pdf.GetAnnotLink(999), nullptr);
  Close();

  const std::string objects = CompactObjects(path);
  EXPECT_NE(objects.find("\"/URI\":\"u:https://example.com/new\""), std::string::npos);
  EXPECT_NE(objects.find("\"/F\":\"u:other \u00e9.pdf\""), std::string::npos) << objects;
  // The link by index shares the named destination's explicit target.
  const std::vector<std::string> links = ObjectsWith(objects, "/Link");
  // The four are the link by index, two web links and the file link; the text note has another
  // subtype. ObjectsWith keeps the order of the JSON, and the first entry is taken to be the link
  // by index.
  ASSERT_EQ(links.size(), 4u);
  EXPECT_NE(links[0].find("\"/Dest\""), std::string::npos) << links[0];
  const std::string urls = RunTool("pdfinfo -url '" + path + "'");
  EXPECT_NE(urls.find("https://example.com/new"), std::string::npos) << urls;
}

// A file attachment carries the file's bytes; its description or, without
// one, the file's name is its text.
TEST_F(AnnotationLookups, FileAttachmentsEmbedTheFile) {
  const std::string data = WriteFile("attach me.txt", "attached bytes\n");
  const std::string empty = WriteFile("empty.txt", "");
  Begin("annot_file_attach.pdf");
  const std::int32_t pin = pdf.FileAttachAnnotA(50, 700, Tarvoni::faiGraph, "Ann", "", data.c_str(), true);
  ASSERT_GE(pin, 0) << pdf.GetErrorMessage();
  // Widens the path one byte at a time, which is only right for ASCII paths. The string has to
  // stay alive during the call below, which gets a pointer into it.
  const std::u16string wide(data.begin(), data.end());
  const std::int32_t tag = pdf.FileAttachAnnotW(100, 700, Tarvoni::faiTag, nullptr, W(u"Beschreibung \u4e2d"),
                                                reinterpret_cast<const std::uint16_t*>(wide.c_str()), false);
  ASSERT_GE(tag, 0) << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.FileAttachAnnotA(50, 600, 0, nullptr, nullptr, empty.c_str(), true),
            static_cast<std::int32_t>(0xBFFFFF60u));
  EXPECT_EQ(pdf.FileAttachAnnotA(50, 600, 0, nullptr, nullptr, "/no/such/file", true), Err::kCannotOpenFile);
  const TPDFAnnotationEx rec = Ex(pin);
  EXPECT_EQ(rec.Type, Tarvoni::atFileAttach);
  // The embedded file is identified by the annotation's own handle with bit 30 set: handle 0 would
  // give 0x40000000.
  EXPECT_EQ(rec.EmbeddedFile, pin | 0x40000000);
  EXPECT_STREQ(rec.ContentA, "attach me.txt");
  // FileAttachAnnot takes a position but no size, so the box width follows from the icon: 20 for
  // the graph and 28 for the tag.
  EXPECT_FLOAT_EQ(static_cast<float>(rec.BBox[2] - rec.BBox[0]), 20.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(Ex(tag).BBox[2] - Ex(tag).BBox[0]), 28.0f);
  Close();

  const std::string objects = CompactObjects(path);
  const std::vector<std::string> attachments = ObjectsWith(objects, "/FileAttachment");
  // Exactly two attachments also shows that the refused calls above left no annotation behind.
  ASSERT_EQ(attachments.size(), 2u);
  EXPECT_NE(attachments[0].find("\"/Name\":\"/Graph\""), std::string::npos) << attachments[0];
  EXPECT_NE(attachments[0].find("\"/FS\""), std::string::npos);
  EXPECT_NE(attachments[0].find("\"/AP\""), std::string::npos);
  EXPECT_NE(objects.find("\"/Contents\":\"u:Beschreibung \u4e2d\""), std::string::npos);
  // poppler finds both files and gives their bytes back.
  const std::string listed = RunTool("pdfdetach -list '" + path + "'");
  EXPECT_NE(listed.find("2 embedded files"), std::string::npos) << listed;
  const std::string saved = TmpPath("annot_detached.txt");
  // pdfdetach counts from 1. Both annotations embed the same file, so the expected bytes do not
  // depend on which of them is listed first.
  RunTool("pdfdetach -save 1 -o '" + saved + "' '" + path + "'");
  std::ifstream in(saved, std::ios::binary);
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  const std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(back, "attached bytes\n");
}

// An 8-bit path reaches the file system as it was given, in both text modes,
// also when it is not UTF-8 (a Latin-1 file name on disk); the attachment
// is named after it.
TEST_F(AnnotationLookups, FileAttachmentsOpenLatinOnePathsAsGiven) {
  // E9 followed by a full stop is not a valid UTF-8 sequence, so any attempt to decode the path as
  // UTF-8 would fail to find the file. The file system must accept such a name.
  const std::string latin = WriteFile("caf\xE9.txt", "latin bytes\n");
  Begin("annot_file_attach_latin.pdf");
  // Kept so that the flags can be put back before Close, after the loop has changed them.
  const std::uint32_t flags = static_cast<std::uint32_t>(pdf.GetGStateFlags());
  for (const bool utf8Mode : {false, true}) {
    SCOPED_TRACE(utf8Mode);
    pdf.SetGStateFlags(utf8Mode ? 32 : flags, !utf8Mode);
    const std::int32_t handle = pdf.FileAttachAnnotA(50, 700, Tarvoni::faiGraph, nullptr, nullptr, latin.c_str(), false);
    ASSERT_GE(handle, 0) << pdf.GetErrorMessage();
    // The 8-bit text is compared only in the first mode. The name from the second mode is checked
    // in the written file below, where both entries must show the letter as the UTF-8 bytes C3 A9.
    if (!utf8Mode) {
      EXPECT_STREQ(Ex(handle).ContentA, "caf\xE9.txt");
    }
  }
  pdf.SetGStateFlags(flags, true);
  Close();
  const std::string listed = RunTool("pdfdetach -list '" + path + "'");
  EXPECT_NE(listed.find("2 embedded files"), std::string::npos) << listed;
  EXPECT_NE(listed.find("1: caf\xC3\xA9.txt"), std::string::npos) << listed;
  EXPECT_NE(listed.find("2: caf\xC3\xA9.txt"), std::string::npos) << listed;
  const std::string saved = TmpPath("annot_detached_latin.txt");
  RunTool("pdfdetach -save 2 -o '" + saved + "' '" + path + "'");
  std::ifstream in(saved, std::ios::binary);
  const std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(back, "latin bytes\n");
}

// A line caption is page text of the appearance; the dictionary carries the
// caption and leader-line entries.
TEST_F(AnnotationLookups, LineCaptionsAndLeaderLines) {
  Begin("annot_line_caption.pdf");
  // The line runs from x 100 to 400 at y 600. Its second colour, blue, is the one it is drawn in,
  // as the pixel checks at the end show.
  const std::int32_t inline1 = pdf.LineAnnotA(100, 600, 400, 600, 3, Tarvoni::leClosedArrow, Tarvoni::leClosedArrow,
                                              Rgb(0, 0, 0), Rgb(0, 0, 255), 0, nullptr, nullptr, "Span 300");
  const std::int32_t slanted = pdf.LineAnnotA(100, 300, 300, 300, 1, Tarvoni::leNone, Tarvoni::leNone, Rgb(0, 0, 0),
                                              Rgb(255, 0, 0), 0, nullptr, nullptr, "Top caption");
  ASSERT_GE(inline1, 0);
  ASSERT_GE(slanted, 0);
  // The braces initialise every field, so those the test does not set hold no random values. The
  // record is then reused for the later calls, which change only some fields; Caption stays 1
  // throughout.
  Tarvoni::TLineAnnotParms parms{};
  parms.StructSize = sizeof(parms);
  parms.Caption = 1;
  parms.LeaderLineLen = 20;
  parms.LeaderLineExtend = 5;
  ASSERT_EQ(pdf.SetLineAnnotParms(inline1, -1, 12, &parms), 0) << pdf.GetErrorMessage();
  parms.CaptionPos = 1;
  parms.LeaderLineLen = 0;
  parms.LeaderLineExtend = -3;  // not above 0: none
  ASSERT_EQ(pdf.SetLineAnnotParms(slanted, -1, 0, &parms), 0);
  const TPDFAnnotationEx rec = Ex(inline1);
  EXPECT_EQ(rec.Caption, 1);
  EXPECT_EQ(rec.LeaderLineLen, 20.0f);
  EXPECT_STREQ(rec.Intent, "LineDimension");
  EXPECT_EQ(Ex(slanted).CaptionPos, 1);
  EXPECT_EQ(Ex(slanted).LeaderLineExtend, 0.0f);
  const TFltPoint pts[] = {{10, 10}, {20, 20}};
  const std::int32_t ink = pdf.InkAnnotA(pts, 2, 1, 0, 0, nullptr, nullptr, nullptr);
  // The record is the one just accepted for a line, so the refusal comes from the annotation's
  // kind: an ink annotation has no line parameters.
  EXPECT_EQ(pdf.SetLineAnnotParms(ink, -1, 0, &parms), Err::kInvalidHandle);
  // Without a record the caption goes and the dimension intent becomes an
  // arrow intent while endings are set.
  const std::int32_t reset = pdf.LineAnnotA(100, 150, 300, 150, 1, Tarvoni::leOpenArrow, Tarvoni::leNone,
                                            Rgb(0, 0, 0), Rgb(0, 0, 0), 0, nullptr, nullptr, "gone");
  ASSERT_EQ(pdf.SetLineAnnotParms(reset, -1, 0, &parms), 0);
  // The caption is set first and then taken away, so this checks a real reset. One ending, the
  // open arrow at the start, is enough for the arrow intent.
  ASSERT_EQ(pdf.SetLineAnnotParms(reset, -1, 0, nullptr), 0);
  EXPECT_EQ(Ex(reset).Caption, 0);
  EXPECT_STREQ(Ex(reset).Intent, "LineArrow");
  Close();

  const std::string objects = CompactObjects(path);
  const std::vector<std::string> lines = ObjectsWith(objects, "/Line");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("\"/Cap\":true"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("\"/LL\":20"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("\"/LLE\":5"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("\"/IT\":\"/LineDimension\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("\"/CP\":\"/Top\""), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2].find("\"/Cap\""), std::string::npos) << lines[2];
  // The captions are drawn as text (poppler reads the appearance streams).
  const std::string text = RunTool("pdftotext '" + path + "' -");
  EXPECT_NE(text.find("Span 300"), std::string::npos) << text;
  EXPECT_NE(text.find("Top caption"), std::string::npos) << text;
  // The contents "gone" must not show up as drawn text, which proves that the appearance was
  // rebuilt without the caption and not just the dictionary entry removed.
  EXPECT_EQ(text.find("gone"), std::string::npos) << text;
  // The line is drawn raised by its leader lines and breaks for the inline
  // caption: blue left and right of the caption, white in its gap.
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    // The leader length of 20 lifts the line from y 600 to 620. The points at x 150 and 350 lie
    // 100 to either side of the middle at x 250, where the caption sits. The allowed colour
    // difference is larger here than for the white check because the line is only 3 units wide.
    EXPECT_TRUE(rendered_page::Near(raster.At(150, 620), {0, 0, 255}, 40)) << tool << rendered_page::Str(raster.At(150, 620));
    EXPECT_TRUE(rendered_page::Near(raster.At(350, 620), {0, 0, 255}, 40)) << tool;
    // This point lies on the line's original height, below the raised line and away from the
    // leader lines at its ends, so it stays white only if the line really moved.
    EXPECT_TRUE(rendered_page::Near(raster.At(150, 600), {255, 255, 255}, 12)) << tool;
  }
}

// The caller draws an annotation's appearance into the template it gets.
TEST_F(AnnotationLookups, CallerDrawnAppearances) {
  Begin("annot_own_ap.pdf");
  const std::int32_t square = pdf.CircleOrSquareAnnotA(false, 100, 600, 100, 100, 1, Rgb(255, 0, 0), Rgb(0, 0, 0), 0,
                                                       nullptr, nullptr, nullptr);
  const std::int32_t link = pdf.WebLinkA(300, 600, 50, 50, "https://example.com");
  // A link gets no appearance template and is refused with the same code as a handle that does not
  // exist.
  EXPECT_EQ(pdf.CreateAnnotAP(link), Err::kInvalidHandle);
  EXPECT_EQ(pdf.CreateAnnotAP(999), Err::kInvalidHandle);
  // From here until EndTemplate, drawing goes into the annotation's appearance and not onto the
  // page, so the template must be ended before the page and file are closed.
  const std::int32_t tpl = pdf.CreateAnnotAP(square);
  ASSERT_GE(tpl, 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.SetFillColor(Rgb(0, 160, 0)), 0);
  // Coordinates start at the template's own corner: 0, 0 to 100, 100 covers the square placed at
  // 100, 600 on the page. Green differs from the annotation's red fill, so the render shows which
  // appearance was used.
  ASSERT_EQ(pdf.Rectangle(0, 0, 100, 100, Tarvoni::fmFill), 0);
  ASSERT_EQ(pdf.EndTemplate(), 0) << pdf.GetErrorMessage();
  Close();
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    EXPECT_TRUE(rendered_page::Near(raster.At(150, 650), {0, 160, 0}, 12))
        << tool << " " << rendered_page::Str(raster.At(150, 650));
    // x 90 is 10 units left of the square's edge at 100, so the caller's drawing must not reach
    // outside the annotation.
    EXPECT_TRUE(rendered_page::Near(raster.At(90, 650), {255, 255, 255}, 12)) << tool;
  }
}

// Creation and modification dates from a time value.
TEST_F(AnnotationLookups, DatesAreSetFromTimeValues) {
  Begin("annot_dates.pdf");
  const std::int32_t square = pdf.CircleOrSquareAnnotA(false, 100, 600, 100, 100, 1, Rgb(255, 0, 0), Rgb(0, 0, 0), 0,
                                                       nullptr, nullptr, nullptr);
  const std::int32_t link = pdf.WebLinkA(300, 600, 50, 50, "https://example.com");
  constexpr std::uint32_t kMidYear2000 = 962409600u;  // 2000-07-01 UTC: June or July anywhere
  // The third argument chooses the date: 0 sets the creation date and 1 the modification date, as
  // the values read back below confirm.
  ASSERT_EQ(pdf.SetAnnotOrFieldDate(square, false, 0, kMidYear2000), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.SetAnnotOrFieldDate(square, false, 1, kMidYear2000), 0);
  ASSERT_EQ(pdf.SetAnnotOrFieldDate(link, false, 1, kMidYear2000), 0);
  // A link takes a modification date but no creation date. The next line gets the same code for
  // the square when the second argument is true.
  EXPECT_EQ(pdf.SetAnnotOrFieldDate(link, false, 0, kMidYear2000), static_cast<std::int32_t>(0xFBFFFEA7u));
  EXPECT_EQ(pdf.SetAnnotOrFieldDate(square, true, 0, kMidYear2000), static_cast<std::int32_t>(0xFBFFFEA7u));
  // A time of 0 is refused and leaves the date set before in place; the /M check on the written
  // file relies on that.
  EXPECT_EQ(pdf.SetAnnotOrFieldDate(square, false, 1, 0), Err::kInvalidValue);
  EXPECT_EQ(pdf.SetAnnotOrFieldDate(999, false, 1, kMidYear2000), Err::kInvalidHandle);
  // The instant is midnight UTC, so local time is still 30 June west of Greenwich and already 1
  // July to the east. The seven characters "D:20000" are common to "D:200006" and "D:200007", so
  // the check passes in any time zone.
  EXPECT_EQ(std::strncmp(Ex(square).CreateDate, "D:20000", 7), 0) << Ex(square).CreateDate;
  EXPECT_EQ(std::strncmp(Ex(link).ModDate, "D:20000", 7), 0) << Ex(link).ModDate;
  Close();
  const std::string objects = CompactObjects(path);
  const std::vector<std::string> squares = ObjectsWith(objects, "/Square");
  ASSERT_EQ(squares.size(), 1u);
  EXPECT_NE(squares[0].find("\"/CreationDate\":\"u:D:20000"), std::string::npos) << squares[0];
  EXPECT_NE(squares[0].find("\"/M\":\"u:D:20000"), std::string::npos) << squares[0];
}

// An appearance that is one stream has no states: the lookup finds it
// whatever state the annotation names, as readers draw it; named states
// are still chosen by name.
TEST(AppearanceLookup, OneStreamServesEveryState) {
  // The integers only supply three distinct addresses to stand for templates. No template object
  // exists, so the test works only while CPDFAPDict stores and compares the pointers without
  // following them.
  int storage[3] = {0, 0, 0};
  auto* single = reinterpret_cast<Tarvoni::CPDFTemplate*>(&storage[0]);
  auto* on = reinterpret_cast<Tarvoni::CPDFTemplate*>(&storage[1]);
  auto* off = reinterpret_cast<Tarvoni::CPDFTemplate*>(&storage[2]);
  Tarvoni::CPDFAPDict one;
  one.SetAppearance(single, Tarvoni::CPDFAPDict::kNormal);
  EXPECT_EQ(one.Find(Tarvoni::CPDFAPDict::kNormal, ""), single);
  EXPECT_EQ(one.Find(Tarvoni::CPDFAPDict::kNormal, "/Yes"), single);
  // Only the normal appearance was set, yet the lookup for the down appearance finds it: a missing
  // kind falls back to the normal one.
  EXPECT_EQ(one.Find(Tarvoni::CPDFAPDict::kDown, "Yes"), single);
  Tarvoni::CPDFAPDict states;
  states.SetStateAppearance(on, Tarvoni::CPDFAPDict::kNormal, "On");
  states.SetStateAppearance(off, Tarvoni::CPDFAPDict::kNormal, "Off");
  // The state was stored as "Off" and is found as "/Off", so a leading slash in the requested name
  // makes no difference.
  EXPECT_EQ(states.Find(Tarvoni::CPDFAPDict::kNormal, "/Off"), off);
  // With named states an unknown name gives null instead of some other state, unlike the single
  // stream above.
  EXPECT_EQ(states.Find(Tarvoni::CPDFAPDict::kNormal, "Maybe"), nullptr);
}

} // namespace

}  // namespace annotation_lookups_test

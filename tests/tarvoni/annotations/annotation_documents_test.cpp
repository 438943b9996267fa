// Annotations written with a document: every kind with its options passes
// qpdf --check, qpdf --json shows the dictionaries as written, pdftoppm
// and mutool draw each appearance at its rectangle, flattening keeps the
// pixels, links reach pages, named destinations, web addresses and files,
// and bad arguments give engine errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "annot_json.h"
#include "rendered_page.h"
#include "tarvoni/annotations/pdf_annot_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/navigation/pdf_destination.h"
#include "tarvoni/reader/reader_test_support.h"

namespace annotation_documents_test {

using namespace engineobj_test;
using Tarvoni::CPDF;
using Tarvoni::TFltPoint;
namespace Err = Tarvoni::EngineErr;

namespace {

// Packs red into the low byte, green into the next and blue into the third, the order the creators
// take their colours in: Rgb(255, 255, 0) gives 0x00FFFF. The components must lie in 0 to 255,
// since a larger one would run into its neighbour's byte. It is a function of its own, apart from
// the pixel type rendered_page::Rgb used further down.
constexpr std::uint32_t Rgb(int r, int g, int b) {
  return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16;
}

// Hands a u"" literal to the UTF-16 forms of the calls without copying it. The pointer is good as
// long as the text is, which for the literals passed here is the whole run.
const std::uint16_t* W(const char16_t* text) { return reinterpret_cast<const std::uint16_t*>(text); }

using annot_json::CompactObjects;
using annot_json::ObjectsWith;

// Counts occurrences that do not overlap, because each search resumes behind the last match: "aa"
// is found once in "aaa". The searched text must not be empty, or the position would stop moving
// on.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// GoogleTest builds a new fixture for each test, so every test has its own engine object and its
// handles start afresh. Begin leaves a page open for the creators, and Close writes the file, so
// whatever reads the file has to come after Close.
class Annotations : public ::testing::Test {
 protected:
  // Leaves the last page open and closes the blank ones before it: with pages = 2, page 1 is
  // finished empty and page 2 is open. An ASSERT that fails in here ends only this helper, not the
  // test that called it.
  void Begin(const std::string& name, int pages = 1) {
    path = TmpPath(name);
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    // Counting from 1 makes this loop add one page fewer than asked for; the page appended after
    // it is the last one.
    for (int i = 1; i < pages; ++i) {
      ASSERT_EQ(pdf.Append(), 0);
      ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
    }
    ASSERT_EQ(pdf.Append(), 0);
  }
  // Finishes the document and has qpdf check the result, so a test that ends in Close also proves
  // that its file is well formed.
  void Close() {
    // A test may have ended its page itself, as the one with the bad arguments does; ending a page
    // again when none is open would fail the ASSERT.
    if (pdf.OpenPage()) {
      ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
    }
    // When writing fails, the ASSERT leaves the helper here, so qpdf is not run on a file that was
    // not completed.
    ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
    std::string out;
    EXPECT_TRUE(QpdfCheck(path, &out)) << out;
  }

  CPDF pdf;
  // Set by Begin, or by the test itself where it has to start its document in another way; Close
  // checks the file of this name.
  std::string path;
};

// One of every kind with its options: line endings, leader lines, cloudy
// borders, opacity, review states, replies and pop-ups. qpdf --json shows
// each dictionary with the keys the options give it.
TEST_F(Annotations, EveryKindIsWrittenWithItsDictionary) {
  Begin("annot_every_kind.pdf");
  // The last argument opens the note's pop-up, which the search for /Open true relies on below.
  const std::int32_t note = pdf.TextAnnotA(50, 750, 200, 100, "Ann", "A note", Tarvoni::aiComment, true);
  ASSERT_GE(note, 0) << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.GetAnnotType(note), Tarvoni::atText);
  // The pop-up is an annotation with a handle of its own, the one right after its note. Tests that
  // address a pop-up as note + 1 depend on this order.
  EXPECT_EQ(pdf.GetAnnotType(note + 1), Tarvoni::atPopUp);
  // The first colour is the interior and the second the border: red has to come back as /IC
  // [1,0,0] and blue as /C [0,0,1].
  const std::int32_t square =
      pdf.CircleOrSquareAnnotA(false, 100, 600, 120, 80, 2, Rgb(255, 0, 0), Rgb(0, 0, 255), 0, "Ann", "Box", "Body");
  ASSERT_GE(square, 0);
  EXPECT_EQ(pdf.SetAnnotBorderEffect(square, Tarvoni::beCloudy2), 0);
  EXPECT_EQ(pdf.SetAnnotOpacity(square, 0.5), 0);
  // The two texts differ on purpose in their characters: the author fits into 8-bit codes, while
  // the contents hold U+4E2D, which does not. The checks on the circle below look for the two ways
  // of storing them.
  const std::int32_t circle = pdf.CircleOrSquareAnnotW(true, 300, 600, 80, 80, 1, Rgb(0, 128, 0), Rgb(0, 0, 0), 0,
                                                       W(u"B\u00e9a"), nullptr, W(u"Kreis \u4e2d"));
  ASSERT_GE(circle, 0);
  const std::int32_t line = pdf.LineAnnotA(50, 500, 250, 520, 2, Tarvoni::leNone, Tarvoni::leOpenArrow, Rgb(255, 255, 0),
                                           Rgb(255, 0, 0), 0, "Ann", nullptr, "A line");
  ASSERT_GE(line, 0);
  const TFltPoint poly[] = {{300, 450}, {400, 450}, {350, 520}};
  const std::int32_t polygon = pdf.PolygonOrPolyLineAnnotA(false, poly, 3, 1, 0, 0, Rgb(0, 0, 255), Rgb(0, 0, 0), 0,
                                                           nullptr, nullptr, nullptr);
  ASSERT_GE(polygon, 0);
  const TFltPoint pl[] = {{420, 450}, {480, 500}, {540, 450}};
  const std::int32_t polyline =
      pdf.PolygonOrPolyLineAnnotA(true, pl, 3, 1.5, Tarvoni::leCircle, Tarvoni::leClosedArrow, Rgb(0, 255, 0),
                                  Rgb(0, 0, 0), 0, nullptr, nullptr, nullptr);
  ASSERT_GE(polyline, 0);
  const TFltPoint inkA[] = {{60, 350}, {90, 400}, {120, 350}};
  const TFltPoint inkB[] = {{60, 330}, {120, 330}};
  const std::int32_t ink = pdf.InkAnnotA(inkA, 3, 3, Rgb(128, 0, 128), 0, "Ann", nullptr, nullptr);
  ASSERT_GE(ink, 0);
  // Adds a second stroke to the one the annotation was made with, so /InkList must hold two
  // arrays, in the order in which the strokes were given.
  EXPECT_EQ(pdf.AddInkList(ink, inkB, 2), 0);
  // The remainder spreads the kinds over the places 200, 260, 320, 380 and 440. Steps of 60 with
  // boxes 50 wide leave a gap of 10 between neighbours.
  for (std::int32_t kind : {Tarvoni::atHighlight, Tarvoni::atUnderline, Tarvoni::atSquiggly, Tarvoni::atStrikeOut})
    ASSERT_GE(pdf.HighlightAnnotA(kind, 200 + 60 * (kind % 5), 300, 50, 14, Rgb(255, 255, 0), "Ann", nullptr, nullptr), 0);
  ASSERT_GE(pdf.StampAnnotA(Tarvoni::rsApproved, 350, 200, 150, 50, "Ann", "Stamp", nullptr), 0);
  ASSERT_GE(pdf.FreeTextAnnotA(50, 200, 200, 60, "Ann", "Free text", 1), 0);
  ASSERT_GE(pdf.CaretAnnotA(300, 150, 20, 20, Rgb(0, 0, 255), 0, "Ann", nullptr, "Insert"), 0);
  // Both calls add a text annotation that answers the note: state 1 is written as the review state
  // Accepted, state 5 as a plain reply. With the note itself that makes the three /Text
  // dictionaries and the two /IRT keys counted below.
  const std::int32_t state = pdf.SetAnnotMigrationStateA(note, 1, "Reviewer");
  ASSERT_GE(state, 0);
  const std::int32_t reply = pdf.SetAnnotMigrationStateW(note, 5, W(u"R\u00e9plique"));
  ASSERT_GE(reply, 0);
  Close();

  // The texts searched for have no blanks and name their keys in alphabetical order, such as /I
  // before /S within /BE. A search for two neighbouring keys has to follow that form.
  const std::string objects = CompactObjects(path);
  // The size is asserted before the first element is used, here and for the other kinds, because
  // indexing an empty vector would be undefined.
  const std::vector<std::string> squares = ObjectsWith(objects, "/Square");
  ASSERT_EQ(squares.size(), 1u);
  EXPECT_NE(squares[0].find("\"/BE\":{\"/I\":2,\"/S\":\"/C\"}"), std::string::npos) << squares[0];
  EXPECT_NE(squares[0].find("\"/CA\":0.5"), std::string::npos) << squares[0];
  EXPECT_NE(squares[0].find("\"/IC\":[1,0,0]"), std::string::npos) << squares[0];
  EXPECT_NE(squares[0].find("\"/C\":[0,0,1]"), std::string::npos) << squares[0];
  // The solid border is written in the /Border array, whose third number is the width 2 given to
  // the creator.
  EXPECT_NE(squares[0].find("\"/Border\":[0,0,2]"), std::string::npos) << squares[0];
  EXPECT_NE(squares[0].find("\"/Popup\""), std::string::npos);
  EXPECT_NE(squares[0].find("\"/CreationDate\":\"u:D:"), std::string::npos);
  const std::vector<std::string> lines = ObjectsWith(objects, "/Line");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\"/LE\":[\"/None\",\"/OpenArrow\"]"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("\"/L\":[50,500,250,520]"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("\"/IC\":[1,1,0]"), std::string::npos) << lines[0];
  const std::vector<std::string> polylines = ObjectsWith(objects, "/PolyLine");
  ASSERT_EQ(polylines.size(), 1u);
  // Vertices are written as one flat list of x and y in turn, so the three points give six
  // numbers.
  EXPECT_NE(polylines[0].find("\"/Vertices\":[420,450,480,500,540,450]"), std::string::npos) << polylines[0];
  EXPECT_NE(polylines[0].find("\"/LE\":[\"/Circle\",\"/ClosedArrow\"]"), std::string::npos);
  const std::vector<std::string> inks = ObjectsWith(objects, "/Ink");
  ASSERT_EQ(inks.size(), 1u);
  EXPECT_NE(inks[0].find("\"/InkList\":[[60,350,90,400,120,350],[60,330,120,330]]"), std::string::npos) << inks[0];
  // The JSON shows a string as characters after "u:" or as hexadecimal bytes after "b:". The
  // author's three letters are the bytes 42, e9 and 61, one for each character, which shows that
  // the text was not stored as UTF-16.
  const std::vector<std::string> circles = ObjectsWith(objects, "/Circle");
  ASSERT_EQ(circles.size(), 1u);
  // Text with 8-bit codes only is stored 8-bit, other text as UTF-16.
  EXPECT_NE(circles[0].find("\"/T\":\"b:42e961\""), std::string::npos) << circles[0];
  EXPECT_NE(circles[0].find("\"/Contents\":\"u:Kreis \u4e2d\""), std::string::npos) << circles[0];
  for (const char* kind : {"/Highlight", "/Underline", "/Squiggly", "/StrikeOut"}) {
    const std::vector<std::string> found = ObjectsWith(objects, kind);
    ASSERT_EQ(found.size(), 1u) << kind;
    EXPECT_NE(found[0].find("\"/QuadPoints\":["), std::string::npos) << found[0];
  }
  const std::vector<std::string> stamps = ObjectsWith(objects, "/Stamp");
  ASSERT_EQ(stamps.size(), 1u);
  EXPECT_NE(stamps[0].find("\"/Name\":\"/Approved\""), std::string::npos) << stamps[0];
  const std::vector<std::string> freeTexts = ObjectsWith(objects, "/FreeText");
  ASSERT_EQ(freeTexts.size(), 1u);
  EXPECT_NE(freeTexts[0].find("\"/Q\":1"), std::string::npos) << freeTexts[0];
  // The search text stops after the start of the font name, so the size and colour that follow in
  // /DA are not tested here.
  EXPECT_NE(freeTexts[0].find("\"/DA\":\"u:/Helv"), std::string::npos) << freeTexts[0];
  // The note, the review state and the reply; the state and the reply point
  // back with /IRT, the state is hidden and carries the review model.
  const std::vector<std::string> texts = ObjectsWith(objects, "/Text");
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(Count(objects, "\"/IRT\""), 2u);
  EXPECT_NE(objects.find("\"/State\":\"u:Accepted\""), std::string::npos);
  EXPECT_NE(objects.find("\"/StateModel\":\"u:Review\""), std::string::npos);
  EXPECT_NE(objects.find("\"/T\":\"u:R\u00e9plique\""), std::string::npos);
  // 30 is 2 + 4 + 8 + 16, the PDF flags hidden, print, no zoom and no rotate, which the review
  // state carries.
  EXPECT_NE(objects.find("\"/F\":30"), std::string::npos);
  EXPECT_NE(objects.find("\"/Name\":\"/Comment\""), std::string::npos);
  // Every pop-up names its parent; the note's pop-up is open.
  const std::vector<std::string> popups = ObjectsWith(objects, "/Popup");
  // A lower limit rather than an exact number, so the check does not settle how many of the kinds
  // come with a pop-up.
  EXPECT_GE(popups.size(), 10u);
  EXPECT_NE(objects.find("\"/Open\":true"), std::string::npos);
  for (const std::string& p : popups) EXPECT_NE(p.find("\"/Parent\""), std::string::npos) << p;
  // Every kind but the pop-ups carries a normal appearance.
  for (const char* kind : {"/Square", "/Circle", "/Line", "/Polygon", "/PolyLine", "/Ink", "/Highlight", "/Underline",
                           "/Squiggly", "/StrikeOut", "/Stamp", "/FreeText", "/Caret", "/Text"})
    for (const std::string& o : ObjectsWith(objects, kind)) EXPECT_NE(o.find("\"/AP\":{\"/N\""), std::string::npos) << o;
}

// Each appearance is drawn where its annotation lies, by poppler and by
// MuPDF: inside the rectangle in the annotation's colour, white beside it.
TEST_F(Annotations, AppearancesRenderAtTheirRectangles) {
  // The filled shapes get a border width of 0, so their interior colour reaches up to the edge and
  // a probe inside cannot hit a border.
  Begin("annot_render.pdf");
  ASSERT_GE(pdf.CircleOrSquareAnnotA(false, 50, 650, 100, 100, 0, Rgb(255, 0, 0), Rgb(0, 0, 0), 0, nullptr, nullptr,
                                     nullptr),
            0);
  ASSERT_GE(pdf.CircleOrSquareAnnotA(true, 250, 650, 100, 100, 0, Rgb(0, 0, 255), Rgb(0, 0, 0), 0, nullptr, nullptr,
                                     nullptr),
            0);
  // At y = 680 this triangle spans x from 422.5 to 527.5, so the probe at 475 is inside. At y =
  // 740 it has narrowed to 467.5 to 482.5, and the probe at 410 is white although it lies within
  // the bounding box.
  const TFltPoint tri[] = {{400, 650}, {550, 650}, {475, 750}};
  ASSERT_GE(pdf.PolygonOrPolyLineAnnotA(false, tri, 3, 0, 0, 0, Rgb(0, 160, 0), Rgb(0, 0, 0), 0, nullptr, nullptr,
                                        nullptr),
            0);
  ASSERT_GE(pdf.HighlightAnnotA(Tarvoni::atHighlight, 50, 500, 150, 40, Rgb(255, 255, 0), nullptr, nullptr, nullptr), 0);
  const TFltPoint stroke[] = {{250, 520}, {450, 520}};
  // A stroke 12 wide along y = 520 covers 514 to 526, so the probe at 520 meets it and the one at
  // 540 does not.
  ASSERT_GE(pdf.InkAnnotA(stroke, 2, 12, Rgb(128, 0, 128), 0, nullptr, nullptr, nullptr), 0);
  // Interior black and stroke blue: the probe on the line expects blue, which shows that the line
  // is drawn in the stroke colour. Its width of 10 covers y from 395 to 405, so 415 is white.
  ASSERT_GE(pdf.LineAnnotA(50, 400, 250, 400, 10, Tarvoni::leNone, Tarvoni::leNone, Rgb(0, 0, 0), Rgb(0, 0, 255), 0,
                           nullptr, nullptr, nullptr),
            0);
  Close();

  // Each row below pairs a point inside an annotation with one outside its shape, in the same page
  // coordinates the creators were given. The circle's second point, 47 away from the centre in
  // both directions, is about 66 from it and so beyond the radius of 50: it would be coloured if
  // the whole rectangle were filled.
  struct Probe {
    double x, y;
    rendered_page::Rgb colour;
  } const probes[] = {
      {100, 700, {255, 0, 0}},   {40, 700, {255, 255, 255}},  // square
      {300, 700, {0, 0, 255}},   {253, 653, {255, 255, 255}}, // circle: centre, corner of its box
      {475, 680, {0, 160, 0}},   {410, 740, {255, 255, 255}}, // polygon
      {125, 520, {255, 255, 0}}, {125, 560, {255, 255, 255}}, // highlight
      {350, 520, {128, 0, 128}}, {350, 540, {255, 255, 255}}, // ink
      {150, 400, {0, 0, 255}},   {150, 415, {255, 255, 255}}, // line
  };
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    // A raster without width holds no picture, so the test stops before it asks for pixels.
    ASSERT_GT(raster.width, 0) << tool;
    for (const Probe& p : probes) {
      const rendered_page::Rgb got = raster.At(p.x, p.y);
      // A difference of 12 is allowed because two renderers need not round colours to exactly the
      // same values.
      EXPECT_TRUE(rendered_page::Near(got, p.colour, 12))
          << tool << " at " << p.x << "," << p.y << ": " << rendered_page::Str(got) << " wanted "
          << rendered_page::Str(p.colour);
    }
  }
}

// Flattening moves the appearances into the page content: the page looks
// the same and has no annotations left.
TEST_F(Annotations, FlatteningKeepsThePixels) {
  // Both documents come from the same code and differ only in the flatten argument, so a
  // difference in the pictures must come from flattening. The lambda returns nothing, which the
  // ASSERT macros require; one that fails leaves the lambda and not the test.
  auto build = [](CPDF& doc, const std::string& file, bool flatten) {
    ASSERT_EQ(doc.CreateNewPDFA(file.c_str()), 0);
    ASSERT_EQ(doc.Append(), 0);
    ASSERT_GE(doc.CircleOrSquareAnnotA(false, 50, 650, 100, 100, 4, Rgb(255, 0, 0), Rgb(0, 0, 255), 0, nullptr,
                                       nullptr, nullptr),
              0);
    ASSERT_GE(doc.HighlightAnnotA(Tarvoni::atHighlight, 200, 650, 150, 40, Rgb(255, 255, 0), nullptr, nullptr, nullptr),
              0);
    const std::int32_t note = doc.TextAnnotA(400, 650, 100, 100, "A", "note", Tarvoni::aiNote, false);
    ASSERT_GE(note, 0);
    const TFltPoint pts[] = {{60, 500}, {300, 560}, {500, 480}};
    ASSERT_GE(doc.InkAnnotA(pts, 3, 6, Rgb(0, 128, 0), 0, nullptr, nullptr, nullptr), 0);
    ASSERT_GE(doc.StampAnnotA(Tarvoni::rsNotApproved, 50, 300, 200, 60, nullptr, nullptr, nullptr), 0);
    ASSERT_GE(doc.FreeTextAnnotA(300, 300, 200, 60, nullptr, "Free text\nsecond line", 0), 0);
    ASSERT_EQ(doc.EndPageEx("EndPage", true), 0);
    if (flatten) {
      // Flattening is done after the page has ended and before the file is closed. The count drops
      // to 0 afterwards, unlike DeleteAnnotation, which leaves the handles counted.
      EXPECT_EQ(doc.FlattenAnnots(0), 0) << doc.GetErrorMessage();
      EXPECT_EQ(doc.GetAnnotCount(), 0);
    }
    ASSERT_EQ(doc.CloseFile(), 0) << doc.GetErrorMessage();
    std::string out;
    EXPECT_TRUE(QpdfCheck(file, &out)) << out;
  };
  const std::string before = TmpPath("annot_flatten_before.pdf"), after = TmpPath("annot_flatten_after.pdf");
  CPDF first, second;
  build(first, before, false);
  build(second, after, true);
  EXPECT_EQ(CompactObjects(after).find("\"/Annots\""), std::string::npos);
  // The free text's contents are page content now; the stamp's word is
  // drawn in outlines, which no text extractor reads.
  const std::string text = RunTool("pdftotext -layout '" + after + "' -");
  EXPECT_EQ(text.find("APPROVED"), std::string::npos) << text;
  // The two lines of the free text are looked for separately, since the line break in the contents
  // puts them on different lines of the extracted text.
  EXPECT_NE(text.find("Free text"), std::string::npos) << text;
  EXPECT_NE(text.find("second line"), std::string::npos) << text;
  const auto a = rendered_page::RenderFirstPageInBoth(before);
  const auto b = rendered_page::RenderFirstPageInBoth(after);
  for (std::size_t t = 0; t < a.size(); ++t) {
    // The loops take their limits from the first picture and read both at the same places, so the
    // pictures must agree in size.
    ASSERT_EQ(a[t].second.width, b[t].second.width);
    int differing = 0, coloured = 0;
    // Every third position in both directions is compared, about a ninth of them all, which is
    // fine enough for shapes of this size.
    for (int y = 0; y < a[t].second.height; y += 3) {
      for (int x = 0; x < a[t].second.width; x += 3) {
        const rendered_page::Rgb p = a[t].second.At(x, y), q = b[t].second.At(x, y);
        if (!rendered_page::Near(p, q, 8)) ++differing;
        // Counts the samples that are not white, so that two empty pages cannot pass as equal. The
        // square of 100 by 100 alone gives about 33 x 33 samples, well above the 500 asked for
        // below.
        if (!rendered_page::Near(p, {255, 255, 255}, 8)) ++coloured;
      }
    }
    EXPECT_GT(coloured, 500) << a[t].first;
    EXPECT_EQ(differing, 0) << a[t].first;
  }
}

// Flattening a page taken over from a file: a square the file gave no
// appearance is drawn from its colours before it goes, and one with an
// appearance shows that appearance as before.
TEST_F(Annotations, FlatteningDrawsImportedAnnotationsWithoutAppearance) {
  const std::string source = TmpPath("annot_flatten_noap_source.pdf");
  // Takes /Length from the data itself, so the two always agree. The line break before endstream
  // is not part of the length.
  auto stream = [](const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  // Object 5 is the square without /AP, with a red interior. Object 6 takes its look from form 7,
  // whose box of 70 by 70 equals the size of its rectangle, so the form is placed without scaling.
  // The grey page behind them would show up any area painted white by mistake.
  WriteFile(source, ReaderTest::MakePdf({
                        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                            "/Annots [5 0 R 6 0 R] >>"},
                        {4, stream("", "0.9 0.9 0.9 rg 0 0 200 200 re f")},
                        {5, "<< /Type /Annot /Subtype /Square /Rect [20 20 90 90] /F 4 /C [0 0 0] /IC [1 0 0] >>"},
                        {6, "<< /Type /Annot /Subtype /Square /Rect [110 110 180 180] /F 4 /C [0 0 0] "
                            "/AP << /N 7 0 R >> >>"},
                        {7, stream("/Type /XObject /Subtype /Form /BBox [0 0 70 70]",
                                   "0 0 1 rg 0 0 70 35 re f 0 1 0 rg 0 35 70 35 re f")},
                    }));
  // The source has to be well formed first, or a failure later on could be the fault of the
  // hand-written file.
  ASSERT_TRUE(QpdfCheck(source));
  // The document is started by hand because Begin would put an open page of its own into it, and
  // the first page has to be the imported one.
  path = TmpPath("annot_flatten_noap.pdf");
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.OpenImportFileA(source.c_str(), 0, ""), 0) << pdf.GetErrorMessage();
  // Success is a number above 0 here, not 0 as with the calls around it.
  ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0) << pdf.GetErrorMessage();
  pdf.CloseImportFile();
  ASSERT_EQ(pdf.FlattenAnnots(0), 0) << pdf.GetErrorMessage();
  Close();
  EXPECT_EQ(CompactObjects(path).find("\"/Annots\""), std::string::npos);
  // At 72 dots per inch one pixel is one point, so the page of 200 points is 200 pixels wide and
  // the rectangles' numbers can be used directly as pixel positions.
  const std::vector<rendered_page::Raster> before = rendered_page::RenderPages(source, 1, 72);
  const std::vector<rendered_page::Raster> after = rendered_page::RenderPages(path, 1, 72);
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(after.size(), 1u);
  ASSERT_EQ(after[0].width, 200);
  // The square without appearance: its red interior is page content now.
  EXPECT_TRUE(rendered_page::Near(after[0].At(55, 55), {255, 0, 0}, 8)) << rendered_page::Str(after[0].At(55, 55));
  // Everywhere else the page looks as the file did, the square that came
  // with its appearance included.
  int differing = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 200; ++x) {
      // Leaves out the rectangle 20 to 90 of the square without an appearance, with 3 more on each
      // side for its border and soft edges. There the two files may differ, since the source
      // leaves the drawing to the renderer.
      if (x >= 17 && x <= 93 && y >= 17 && y <= 93) continue;
      if (!rendered_page::Near(before[0].At(x, y), after[0].At(x, y), 8)) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
  // The form is blue in its lower half and green in its upper one, and the halves meet at y = 110
  // + 35 = 145. Testing 120 and 170 shows that the appearance was neither lost nor turned upside
  // down.
  EXPECT_TRUE(rendered_page::Near(after[0].At(145, 120), {0, 0, 255}, 8)) << rendered_page::Str(after[0].At(145, 120));
  EXPECT_TRUE(rendered_page::Near(after[0].At(145, 170), {0, 255, 0}, 8)) << rendered_page::Str(after[0].At(145, 170));
}

// An annotation's associated files come right after its extra keys, before
// its appearance, and their file specifications are numbered and written
// before the appearance stream.
TEST_F(Annotations, AssociatedFilesPrecedeTheAppearance) {
  Begin("annot_af_order.pdf");
  const std::int32_t square = pdf.CircleOrSquareAnnotA(false, 50, 50, 40, 40, 1, Rgb(255, 0, 0), Rgb(0, 0, 0), 0,
                                                       nullptr, nullptr, "shown");
  ASSERT_GE(square, 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.AttachFileExA("abc", 3, "a.txt", "d", false), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.AssociateEmbFile(0, square, 0, 0), 0) << pdf.GetErrorMessage();
  Close();
  // The bytes of the file are read directly because the order of the keys is what counts, and
  // qpdf's JSON lists them sorted.
  const std::string file = ReadFile(path);
  const std::size_t at = file.find("/Subtype/Square");
  ASSERT_NE(at, std::string::npos);
  // The cut ends at the ">>" right before endobj. Inner dictionaries such as the one of /AP also
  // close with ">>", but endobj does not follow them, so they stay in the text.
  const std::string dict = file.substr(at, file.find(">>\rendobj", at) - at);
  int af = 0, ap = 0;
  const std::size_t keys = dict.find("]/AF[");
  ASSERT_NE(keys, std::string::npos) << dict;
  // The pattern also tests that the keys are neighbours: "]/AF[12 0 R]/AP<</N 13 0 R>>" gives 12
  // and 13 and the result 2. With a second file in the array or another key in between, reading
  // stops after the first number and the result is 1.
  ASSERT_EQ(std::sscanf(dict.c_str() + keys, "]/AF[%d 0 R]/AP<</N %d 0 R>>", &af, &ap), 2) << dict;
  EXPECT_LT(af, ap) << dict;
  EXPECT_LT(file.find(std::to_string(af) + " 0 obj"), file.find(std::to_string(ap) + " 0 obj"));
}

// Links to a page, a named destination, a web address and a file.
TEST_F(Annotations, LinksReachPagesNamedDestinationsAddressesAndFiles) {
  // Page 1 stays blank and serves as the target; the links are made on page 2, which is why
  // pdfinfo has to list the address for page 2.
  Begin("annot_links.pdf", 2);
  ASSERT_EQ(pdf.CreateNamedDestA("chapter", 1, Tarvoni::dtFit, 0, 0, 0, 0), 0);
  const std::int32_t toPage = pdf.PageLink(50, 700, 100, 20, 1);
  ASSERT_GE(toPage, 0) << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.GetAnnotType(toPage), Tarvoni::atPageLink);
  ASSERT_GE(pdf.PageLink3A(50, 650, 100, 20, "chapter"), 0);
  const std::int32_t web = pdf.WebLinkA(50, 600, 100, 20, "https://example.com/a?b=1");
  ASSERT_GE(web, 0);
  EXPECT_EQ(pdf.GetAnnotType(web), Tarvoni::atWebLink);
  ASSERT_GE(pdf.FileLinkW(50, 550, 100, 20, W(u"other \u00e9.pdf")), 0);
  EXPECT_EQ(pdf.SetAnnotHighlightMode(web, Tarvoni::hmOutline), 0);
  Close();

  const std::vector<std::string> links = ObjectsWith(CompactObjects(path), "/Link");
  ASSERT_EQ(links.size(), 4u);
  // The dictionaries are joined into one text, so the checks do not depend on the order in which
  // the links are listed.
  std::string all;
  for (const std::string& l : links) all += l;
  // A link to a page has an array that starts with the page's reference, which the JSON shows as a
  // string; a link to a named destination has just the name.
  EXPECT_NE(all.find("\"/Dest\":[\""), std::string::npos) << all;
  EXPECT_NE(all.find("\"/Dest\":\"u:chapter\""), std::string::npos) << all;
  EXPECT_NE(all.find("\"/H\":\"/O\""), std::string::npos) << all;
  // The address and the launch action are searched for in the whole file, so it does not matter
  // whether an action stands inside its link or as an object of its own.
  const std::string objects = CompactObjects(path);
  EXPECT_NE(objects.find("\"/URI\":\"u:https://example.com/a?b=1\""), std::string::npos);
  EXPECT_NE(objects.find("\"/S\":\"/Launch\""), std::string::npos);
  // poppler lists the web link on its page; mutool shows the page's four annotations.
  const std::string urls = RunTool("pdfinfo -url '" + path + "'");
  EXPECT_NE(urls.find("2  Annotation    https://example.com/a?b=1"), std::string::npos) << urls;
  // The 2 is an object number to mutool show, not a page number, so this check relies on the
  // dictionary of page 2 being object 2.
  const std::string page = RunTool("mutool show '" + path + "' 2");
  const std::size_t annots = page.find("/Annots [");
  ASSERT_NE(annots, std::string::npos) << page;
  // Counts the references up to the bracket that closes /Annots, one for each of the four links.
  EXPECT_EQ(Count(page.substr(annots, page.find(']', annots) - annots), " 0 R"), 4u) << page;
}

// Deleting a note takes its replies (and theirs) and the pop-ups out of the
// file; the handles stay and report the kinds they had.
TEST_F(Annotations, DeletingANoteRemovesItsRepliesAndPopups) {
  Begin("annot_delete.pdf");
  const std::int32_t note = pdf.TextAnnotA(50, 700, 100, 100, "A", "note", Tarvoni::aiNote, false);
  const std::int32_t keep = pdf.TextAnnotA(300, 700, 100, 100, "B", "kept", Tarvoni::aiHelp, false);
  ASSERT_GE(note, 0);
  ASSERT_GE(keep, 0);
  const std::int32_t reply = pdf.SetAnnotMigrationStateA(note, 5, "C");
  // A long thread: every reply answers the one before.
  std::int32_t last = reply;
  // Together with the first reply this makes a chain of 401, each answering the one before, so the
  // deletion has to follow replies of replies to a great depth and not just those of the note.
  for (int i = 0; i < 400; ++i) {
    last = pdf.SetAnnotMigrationStateA(last, 5, "D");
    ASSERT_GE(last, 0);
  }
  // Taken before the deletion so that the check after it can show that no handle was given up: the
  // entries leave the file, not the numbering.
  const std::int32_t count = pdf.GetAnnotCount();
  EXPECT_EQ(pdf.DeleteAnnotation(note), 0);
  EXPECT_EQ(pdf.GetAnnotCount(), count);
  EXPECT_EQ(pdf.GetAnnotType(reply), Tarvoni::atText);
  Close();
  const std::string objects = CompactObjects(path);
  const std::vector<std::string> texts = ObjectsWith(objects, "/Text");
  // What is left is the second note, recognised by its help icon, and its pop-up. It answers
  // nothing and must survive.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("\"/Name\":\"/Help\""), std::string::npos);
  EXPECT_EQ(ObjectsWith(objects, "/Popup").size(), 1u);
}

// Bad arguments give clear engine errors and create nothing.
TEST_F(Annotations, BadArgumentsGiveEngineErrors) {
  Begin("annot_bad_args.pdf");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Two points only: the row with the count 0x7FFFFFFF goes with this array, so the count has to
  // be refused before the points are walked through.
  const TFltPoint good[] = {{10, 10}, {20, 20}};
  const TFltPoint withNaN[] = {{10, 10}, {nan, 20}};
  // The calls run in the order of the rows while the array is being filled; the loop afterwards
  // just compares the results kept in it. A new row must not depend on a check made for an earlier
  // one.
  struct Case {
    const char* what;
    std::int32_t got;
    std::int32_t want;
  } const cases[] = {
      {"ink without points", pdf.InkAnnotA(nullptr, 2, 1, 0, 0, nullptr, nullptr, nullptr), Err::kNullPointer},
      {"empty ink list", pdf.InkAnnotA(good, 0, 1, 0, 0, nullptr, nullptr, nullptr), Err::kInvalidValue},
      {"NaN ink point", pdf.InkAnnotA(withNaN, 2, 1, 0, 0, nullptr, nullptr, nullptr), Err::kInvalidValue},
      {"absurd count", pdf.InkAnnotA(good, 0x7FFFFFFF, 1, 0, 0, nullptr, nullptr, nullptr), Err::kInvalidValue},
      {"polygon of one point",
       pdf.PolygonOrPolyLineAnnotA(false, good, 1, 1, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr), Err::kInvalidValue},
      {"NaN line", pdf.LineAnnotA(0, std::nan(""), 10, 10, 1, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr),
       Err::kInvalidValue},
      {"custom text icon", pdf.TextAnnotA(0, 0, 10, 10, nullptr, nullptr, Tarvoni::aiUserDefined, false),
       Err::kEnumUndefined},
      {"markup kind", pdf.HighlightAnnotA(Tarvoni::atSquare, 0, 0, 10, 10, 0, nullptr, nullptr, nullptr),
       Err::kEnumUndefined},
      {"empty free text", pdf.FreeTextAnnotA(0, 0, 100, 100, nullptr, "", 0),
       static_cast<std::int32_t>(0xF7FFFF6Au)},
      {"page 0", pdf.PageLink(0, 0, 10, 10, 0), static_cast<std::int32_t>(0xBFFFFF44u)},
      {"negative handle", pdf.GetAnnotType(-1), Err::kInvalidHandle},
      {"handle past the end", pdf.DeleteAnnotation(1000), Err::kInvalidHandle},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what << ": " << pdf.GetErrorMessage();
  // None of the refused creators may leave an annotation behind, so the next one made starts from
  // an empty document.
  EXPECT_EQ(pdf.GetAnnotCount(), 0);
  const std::int32_t note = pdf.TextAnnotA(0, 0, 10, 10, nullptr, nullptr, Tarvoni::aiNote, false);
  ASSERT_GE(note, 0);
  // Not a number is refused, whereas an opacity that is merely out of range is brought into it, as
  // the next test shows.
  EXPECT_EQ(pdf.SetAnnotOpacity(note, std::nan("")), Err::kInvalidValue);
  // The setter refuses a negative width, although the creators of lines, ink and polygons turn one
  // into 0.
  EXPECT_EQ(pdf.SetAnnotBorderWidth(note, -1), Err::kInvalidValue);
  EXPECT_EQ(pdf.SetAnnotOpacity(note + 1, 0.5), static_cast<std::int32_t>(0xFBFFFE25u));  // the pop-up
  // The page is ended here so that the next creator can be seen to need an open one; Close allows
  // for it.
  EXPECT_EQ(pdf.EndPageEx("EndPage", true), 0);
  EXPECT_EQ(pdf.TextAnnotA(0, 0, 10, 10, nullptr, nullptr, Tarvoni::aiNote, false), Err::kNoOpenPage);
  Close();
}

// The icon and border-style setters store any value, and the opacity
// setter any number, kept within 0 to 1; the file written is sound.
TEST_F(Annotations, SettersTakeValuesBeyondTheirNamedOnes) {
  Begin("annot_setter_values.pdf");
  const std::int32_t note = pdf.TextAnnotA(50, 700, 100, 100, nullptr, "note", Tarvoni::aiNote, false);
  const std::int32_t user = pdf.CircleOrSquareAnnotA(false, 100, 500, 80, 60, 1, 0, 0, 0, nullptr, nullptr, nullptr);
  const std::int32_t odd = pdf.CircleOrSquareAnnotA(false, 300, 500, 80, 60, 1, 0, 0, 0, nullptr, nullptr, nullptr);
  ASSERT_GE(note, 0);
  ASSERT_GE(user, 0);
  ASSERT_GE(odd, 0);
  // The setter stores the 9 unchanged, as the record shows below; that the file is still sound is
  // left to qpdf in Close.
  EXPECT_EQ(pdf.SetAnnotIcon(note, 9), 0) << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.SetAnnotBorderStyle(user, Tarvoni::bsUserDefined), 0) << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.SetAnnotBorderStyle(odd, 9), 0) << pdf.GetErrorMessage();
  // 1.5 becomes 1 and -0.5 becomes 0: the value is moved to the nearer end of the range and the
  // call still reports success.
  EXPECT_EQ(pdf.SetAnnotOpacity(user, 1.5), 0) << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.SetAnnotOpacity(odd, -0.5), 0) << pdf.GetErrorMessage();
  // The lambda returns a record, so it uses EXPECT; ASSERT would not compile in a function with a
  // result.
  const auto record = [&](std::int32_t h) {
    Tarvoni::TPDFAnnotationEx r{};
    EXPECT_EQ(pdf.GetAnnotEx(h, &r), 0) << pdf.GetErrorMessage();
    return r;
  };
  EXPECT_EQ(record(note).Icon, 9);
  EXPECT_EQ(record(user).BorderStyle, Tarvoni::bsUserDefined);
  EXPECT_EQ(record(odd).BorderStyle, 9);
  EXPECT_FLOAT_EQ(record(user).Opacity, 1);
  EXPECT_FLOAT_EQ(record(odd).Opacity, 0);
  Close();
}

// Border styles beyond the named ones are written as the annotation writer
// writes them: a style of another name by its name, other numbers not.
TEST_F(Annotations, BorderStylesBeyondTheNamedOnesWriteNoWidth) {
  Begin("annot_style_width.pdf");
  // Both squares get the width 3, a number the search for "/W" at the end can recognise: if either
  // style wrote its width, it would turn up there.
  const std::int32_t user = pdf.CircleOrSquareAnnotA(false, 100, 500, 80, 60, 3, 0, 0, 0, nullptr, nullptr, nullptr);
  const std::int32_t odd = pdf.CircleOrSquareAnnotA(false, 300, 500, 80, 60, 3, 0, 0, 0, nullptr, nullptr, nullptr);
  ASSERT_GE(user, 0);
  ASSERT_GE(odd, 0);
  ASSERT_EQ(pdf.SetAnnotBorderStyle(user, Tarvoni::bsUserDefined), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.SetAnnotBorderStyle(odd, 9), 0) << pdf.GetErrorMessage();
  Close();
  const std::string objects = CompactObjects(path);
  // The style of another name is written by its name alone; a style number
  // beyond the named ones writes no border style at all.
  EXPECT_EQ(Count(objects, "\"/BS\":{"), 1u) << objects;
  // The one /BS that is written must not carry the width, and the square with style 9 must not
  // bring one in either.
  EXPECT_EQ(Count(objects, "\"/W\":3"), 0u) << objects;
}

// The kinds of the annotations in the outside corpus are kinds this engine
// writes, apart from the multimedia and redaction kinds that are built
// elsewhere.
TEST_F(Annotations, CorpusKindsAreAmongTheWrittenKinds) {
  const std::string folder = std::string(TARVONI_CORPUS_DIR) + "/pdf/annotations";
  std::set<std::string> kinds;
  // A folder that is not there gives a null pointer, which leaves the set empty; the check after
  // the loop decides what that means.
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      // The length is tested first because size() - 4 would wrap around for a shorter name, such
      // as the entries "." and "..".
      if (name.size() < 4 || name.substr(name.size() - 4) != ".pdf") continue;
      const std::string objects = CompactObjects(folder + "/" + name);
      const std::string key = "\"/Subtype\":\"/";
      for (std::size_t at = objects.find(key); at != std::string::npos; at = objects.find(key, at + 1)) {
        // The key ends with the slash of the name, and stepping back by 1 keeps that slash, so the
        // kind reads "/Text" like the names in the sets below.
        const std::size_t begin = at + key.size() - 1, end = objects.find('"', begin);
        const std::string kind = objects.substr(begin, end - begin);
        // Only annotation dictionaries: the keys of annotations around the subtype.
        const std::size_t dict = objects.rfind('{', at);
        // The piece reaches from the nearest brace before the subtype to the first one after it.
        // Fonts and form objects have a /Subtype too but no /Rect, which is how they are kept out.
        const std::string around = objects.substr(dict, objects.find('}', at) - dict);
        if (around.find("\"/Rect\"") != std::string::npos) kinds.insert(kind);
      }
    }
    closedir(dir);
  }
  // Without a corpus the test is skipped, unless the build requires one; then the ASSERT that
  // follows fails on the empty set.
  if (kinds.empty() && !TARVONI_REQUIRE_CORPUS) GTEST_SKIP() << "corpus missing";
  ASSERT_FALSE(kinds.empty());
  const std::set<std::string> written = {"/Text",     "/Link",   "/FreeText", "/Line",      "/Square",
                                         "/Circle",   "/Polygon", "/PolyLine", "/Highlight", "/Underline",
                                         "/Squiggly", "/StrikeOut", "/Stamp",  "/Caret",     "/Ink",
                                         "/Popup",    "/FileAttachment"};
  // Kinds that may appear in the corpus without counting as written here. A kind in neither set
  // fails the test by name, so a new corpus file with a further kind needs an entry in one of the
  // two.
  const std::set<std::string> builtElsewhere = {"/Redact", "/RichMedia", "/Screen", "/Sound", "/Movie", "/3D", "/Widget"};
  for (const std::string& kind : kinds)
    EXPECT_TRUE(written.count(kind) || builtElsewhere.count(kind)) << kind;
}

} // namespace

}  // namespace annotation_documents_test

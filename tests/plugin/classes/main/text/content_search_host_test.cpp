// PageStatistic through the simulated host: counters of a page with known
// content, an empty page, and page numbers that are not there.
// HighlightOnCurrentPage and HighlightOnAllPages: the boxes painted over the
// words that pdftotext finds at the same places, in a file qpdf accepts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "document_fixture.h"
#include "hand_made_pdf.h"
#include "rendered_page.h"
#include "run_tool.h"

namespace content_search_host_test {

namespace {

using simhost::Object;

constexpr std::int32_t cp1252 = 2;
const char* const kAll =
    "HighlightOnAllPages(SearchText as string, ColorValue as Color, CaseInsenitive as boolean = false) as integer";
const char* const kStatistic = "PageStatistic(page as integer = -1) as TarvoniPageStatisticZVK";
const char* const kCounters[] = {"PatternCount",   "TemplateCount", "BezierCount",    "ClipPathCount", "ClosePathCount",
                                 "DrawShadingCount", "ImageCount",  "LineCount",      "RectangleCount", "TextCount",
                                 "TextLength",     "LayerCount",    "FontCount"};

class ContentSearchHost : public DocumentTest {
 protected:
  void TearDown() override {
    ReleaseTexts();
    DocumentTest::TearDown();
  }
  template <class... A>
  bool Do(const char* method, A... args) {
    return host.Call<bool>(doc, method, args...);
  }
  // Every counter of a statistic object, which is given back.
  std::map<std::string, std::int32_t> Counters(Object* statistic) {
    std::map<std::string, std::int32_t> out;
    for (const char* name : kCounters) {
      const simhost::Value v = host.GetProperty(statistic, name);
      const std::int64_t* n = std::get_if<std::int64_t>(&v);
      out[name] = n ? static_cast<std::int32_t>(*n) : -999;
    }
    host.Unlock(statistic);
    return out;
  }
  std::string Content() {
    simhost::String* s = host.Call<simhost::String*>(doc, "GetContent");
    const std::string bytes = s ? simhost::Runtime::Bytes(s) : std::string();
    if (s) host.Unlock(s);
    return bytes;
  }
  // Highlights in yellow on every page of a copy of a hand-made file; the
  // number of occurrences, or -99 when the copy could not be made.
  std::int32_t HighlightCopy(const std::string& pdf, const std::string& path, const std::string& search) {
    Object* file = host.NewFolderItem(path);
    const bool created = host.Call<bool>(doc, "CreateNewPDF", file);
    host.Unlock(file);
    if (!created) return -99;
    if (host.Call<std::int32_t>(
            doc, "OpenImportBuffer(Buffer as string, PwdType as integer = 0, Password as string = \"\") as integer",
            Text(pdf, 0xFFFF), std::int64_t(0), Text("")) != 0 ||
        host.Call<std::int32_t>(doc, "ImportPDFFile", std::int32_t(1), 1.0, 1.0) <= 0)
      return -99;
    const std::int32_t found = host.Call<std::int32_t>(doc, kAll, Text(search), std::int32_t(0xFFFF00), false);
    return host.Call<bool>(doc, "CloseFile") ? found : -99;
  }
};

TEST_F(ContentSearchHost, PageStatisticCountsWhatThePageConsistsOf) {
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  ASSERT_TRUE(Do("Append"));
  ASSERT_TRUE(Do("EndPage"));
  ASSERT_TRUE(Do("Append"));
  ASSERT_GE(host.Call<std::int32_t>(doc, "SetFontAnsi", Text("Helvetica"), std::int32_t(0), 12.0, true, cp1252), 0);
  ASSERT_TRUE(Do("WriteTextAnsi", 50.0, 700.0, Text("abc")));
  ASSERT_TRUE(Do("EndPage"));
  ASSERT_TRUE(Do("EditPage", std::int32_t(2)));
  // The font's resource name, for content of the test's own.
  const std::string content = Content();
  const std::size_t tf = content.find(" Tf");
  ASSERT_NE(tf, std::string::npos) << "[" << content << "]";
  const std::size_t slash = content.rfind('/', tf);
  const std::string font = content.substr(slash, content.find(' ', slash) - slash);
  const std::string ops = "q 0 0 m 10 10 l 20 0 l 1 2 3 4 5 6 c 1 2 3 4 v 1 2 3 4 y h S 0 0 10 10 re W n "
                          "5 5 20 20 re f Q BT " + font + " 10 Tf [(ab) 10 (cde) 20 (fghi)] TJ ET";
  ASSERT_TRUE(Do("SetContent(buffer as string) as Boolean", Text(ops, 0)));
  ASSERT_TRUE(Do("EndPage"));

  std::map<std::string, std::int32_t> got = Counters(host.Call<Object*>(doc, kStatistic, std::int32_t(2)));
  EXPECT_EQ(got["LineCount"], 2);
  EXPECT_EQ(got["BezierCount"], 3);
  EXPECT_EQ(got["RectangleCount"], 2);
  EXPECT_EQ(got["ClipPathCount"], 1);
  EXPECT_EQ(got["TextCount"], 2);
  EXPECT_EQ(got["TextLength"], 3 + 9);
  EXPECT_EQ(got["FontCount"], 2);
  EXPECT_EQ(got["ImageCount"], 0);
  EXPECT_EQ(got["TemplateCount"], 0);
  EXPECT_FALSE(Do("HaveOpenPage")) << "the page is closed again";

  for (const auto& [name, value] : Counters(host.Call<Object*>(doc, kStatistic, std::int32_t(1))))
    EXPECT_EQ(value, 0) << name << " of an empty page";

  // Pages that are not there give nil and add no page.
  for (std::int32_t page : {0, 3, 99}) EXPECT_EQ(host.Call<Object*>(doc, kStatistic, page), nullptr) << page;
  EXPECT_EQ(host.Call<std::int32_t>(doc, "GetPageCount"), 2);
  EXPECT_FALSE(Do("HaveOpenPage"));
}

// Statistic objects are made by PageStatistic only: their parameterless
// constructor carries the flags of a constructor host programs do not call.
TEST_F(ContentSearchHost, StatisticConstructorIsHidden) {
  const simhost::ClassInfo* statistic = host.FindClass("TarvoniPageStatisticZVK");
  ASSERT_NE(statistic, nullptr);
  ASSERT_EQ(statistic->methods.size(), 1u);
  EXPECT_EQ(statistic->methods[0].declaration, "Constructor");
  EXPECT_EQ(statistic->methods[0].flags, 132);
}

struct WordBox {
  std::string word;
  double xMin, yMin, xMax, yMax;  // top-down, as pdftotext gives them
};

std::vector<WordBox> Words(const std::string& pdf, int page = 1) {
  const std::string p = std::to_string(page);
  const std::string html = test_tools::RunTool("pdftotext -bbox -f " + p + " -l " + p + " '" + pdf + "' -");
  std::vector<WordBox> out;
  const std::regex word("<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">([^<]*)</word>");
  for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it)
    out.push_back({(*it)[5], std::atof((*it)[1].str().c_str()), std::atof((*it)[2].str().c_str()),
                   std::atof((*it)[3].str().c_str()), std::atof((*it)[4].str().c_str())});
  return out;
}

// Pixels of the highlight colour (yellow over white paper) inside a word box.
int YellowPixels(const rendered_page::Raster& r, const WordBox& box, double pageHeight) {
  int yellow = 0;
  for (int x = static_cast<int>(box.xMin) + 1; x < static_cast<int>(box.xMax); ++x)
    for (int y = static_cast<int>(pageHeight - box.yMax) + 1; y < static_cast<int>(pageHeight - box.yMin); ++y) {
      const rendered_page::Rgb p = r.At(x, y);
      if (p.r > 200 && p.g > 200 && p.b < 60) ++yellow;
    }
  return yellow;
}

TEST_F(ContentSearchHost, HighlightsPaintTheWordsPdftotextFinds) {
  const std::string path = TempPath("highlight.pdf");
  Object* file = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  host.Unlock(file);
  ASSERT_TRUE(Do("Append"));
  ASSERT_GE(host.Call<std::int32_t>(doc, "SetFontAnsi", Text("Helvetica"), std::int32_t(0), 20.0, true, cp1252), 0);
  ASSERT_TRUE(Do("WriteTextAnsi", 50.0, 700.0, Text("Hello world, say hello")));
  ASSERT_TRUE(Do("WriteTextAnsi", 50.0, 600.0, Text("nothing here")));
  // One line written in two runs: the gap between them stands for the space.
  ASSERT_TRUE(Do("WriteTextAnsi", 50.0, 500.0, Text("green")));
  ASSERT_TRUE(Do("WriteTextAnsi", 112.0, 500.0, Text("apple")));
  const char* const kCurrent =
      "HighlightOnCurrentPage(SearchText as string, ColorValue as Color, CaseInsenitive as boolean = false) as integer";
  EXPECT_EQ(host.Call<std::int32_t>(doc, kCurrent, Text("hello"), std::int32_t(0xFFFF00), false), 1);
  EXPECT_EQ(host.Call<std::int32_t>(doc, kCurrent, Text("HELLO"), std::int32_t(0xFFFF00), true), 2);
  EXPECT_EQ(host.Call<std::int32_t>(doc, kCurrent, Text("green apple"), std::int32_t(0xFFFF00), false), 1);
  EXPECT_EQ(host.Call<std::int32_t>(doc, kCurrent, Text("lll"), std::int32_t(0xFFFF00), false), 0);
  EXPECT_EQ(host.Call<std::int32_t>(doc, kCurrent, Text(""), std::int32_t(0xFFFF00), false), 0);
  ASSERT_TRUE(Do("EndPage"));
  EXPECT_EQ(host.Call<std::int32_t>(doc, kAll, Text("nothing"), std::int32_t(0xFFFF00), false), 1);
  ASSERT_TRUE(Do("CloseFile"));
  std::string report;
  int status = 0;
  report = test_tools::RunTool("qpdf --check '" + path + "'", &status);
  EXPECT_EQ(status, 0) << report;

  test_tools::RunTool("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + path + "' '" + path + "'");
  const rendered_page::Raster raster = rendered_page::ReadPPM(path + ".ppm");
  ASSERT_GT(raster.width, 0);
  const std::map<std::string, bool> expected = {{"Hello", true}, {"hello", true}, {"nothing", true},
                                                {"green", true}, {"apple", true}, {"world,", false},
                                                {"say", false},  {"here", false}};
  int seen = 0;
  for (const WordBox& box : Words(path)) {
    const auto it = expected.find(box.word);
    if (it == expected.end()) continue;
    ++seen;
    const int yellow = YellowPixels(raster, box, raster.height);
    if (it->second) EXPECT_GT(yellow, 20) << box.word;
    else EXPECT_EQ(yellow, 0) << box.word;
  }
  EXPECT_EQ(seen, 8);
}

// The boxes land on the words in whatever page coordinates the caller
// draws: top-down, counted from the corner of a crop box, both, or moved by
// a coordinate change; the caller's coordinate settings are the same
// afterwards.
TEST_F(ContentSearchHost, HighlightsFollowTheCallersPageCoordinates) {
  struct Case {
    const char* name;
    std::int32_t pageCoords;
    bool visibleCoords;
    bool translated;
  };
  const char* const kCurrent =
      "HighlightOnCurrentPage(SearchText as string, ColorValue as Color, CaseInsenitive as boolean = false) as integer";
  const char* const kVisible = "SetUseVisibleCoords(value as Boolean) as Boolean";
  constexpr std::int32_t kCropBox = 2;
  for (const Case& c : {Case{"top-down", 1, false, false}, Case{"crop-corner", 0, true, false},
                        Case{"top-down-crop", 1, true, false}, Case{"translated", 0, false, true}}) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath(std::string(c.name) + ".pdf");
    Object* file = host.NewFolderItem(path);
    ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
    host.Unlock(file);
    ASSERT_TRUE(Do("Append"));
    ASSERT_TRUE(Do("SetBBox", kCropBox, 40.0, 60.0, 440.0, 560.0));
    ASSERT_TRUE(Do(kVisible, c.visibleCoords));
    ASSERT_TRUE(host.SetProperty(doc, "PageCoords", std::int64_t(c.pageCoords)));
    ASSERT_GE(host.Call<std::int32_t>(doc, "SetFontAnsi", Text("Helvetica"), std::int32_t(0), 20.0, true, cp1252), 0);
    if (c.translated) {
      ASSERT_TRUE(Do("TranslateCoords", 15.0, 100.0));
    }
    ASSERT_TRUE(Do("WriteTextAnsi", 30.0, 100.0, Text("green")));
    ASSERT_TRUE(Do("WriteTextAnsi", 30.0, 300.0, Text("lemon")));
    const std::int32_t pageCoords = host.Call<std::int32_t>(doc, "GetPageCoords");
    EXPECT_EQ(host.Call<std::int32_t>(doc, kCurrent, Text("green"), std::int32_t(0xFFFF00), false), 1);
    EXPECT_EQ(host.Call<std::int32_t>(doc, "GetPageCoords"), pageCoords);
    EXPECT_EQ(host.Call<bool>(doc, "GetUseVisibleCoords"), c.visibleCoords);
    ASSERT_TRUE(Do("EndPage"));
    ASSERT_TRUE(Do("CloseFile"));
    int status = 0;
    const std::string report = test_tools::RunTool("qpdf --check '" + path + "'", &status);
    EXPECT_EQ(status, 0) << report;

    test_tools::RunTool("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + path + "' '" + path + "'");
    const rendered_page::Raster raster = rendered_page::ReadPPM(path + ".ppm");
    ASSERT_GT(raster.width, 0);
    int seen = 0;
    for (const WordBox& box : Words(path)) {
      const int yellow = YellowPixels(raster, box, raster.height);
      if (box.word == "green") EXPECT_GT(yellow, 20) << box.word;
      else EXPECT_EQ(yellow, 0) << box.word;
      ++seen;
    }
    EXPECT_EQ(seen, 2);
  }
}

// A form drawn without a save around it still draws in a state of its own:
// its matrix, its coordinate changes (here after a save it leaves open and
// a restore it has no save for) and its font do not reach the page content
// after it, so the page's words are found and painted where they are.
TEST_F(ContentSearchHost, HighlightsAfterAFormKeepThePagesOwnState) {
  using hand_made_pdf::Stream;
  const std::string form = Stream("/Type /XObject /Subtype /Form /BBox [0 0 400 400] /Matrix [1 0 0 1 0 150] "
                                  "/Resources << /Font << /F2 5 0 R >> >>",
                                  "Q q 2 0 0 2 0 0 cm BT /F2 9 Tf 0 0 Td (x) Tj ET");
  const std::string pdf = hand_made_pdf::BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] "
       "/Resources << /Font << /F1 4 0 R >> /XObject << /Fm 6 0 R >> >> /Contents 7 0 R >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>", form,
       Stream("", "q 1 0 0 1 0 40 cm BT /F1 20 Tf ET /Fm Do BT 20 60 Td (green apple) Tj ET Q")});
  const std::string path = TempPath("form.pdf");
  Object* file = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  host.Unlock(file);
  ASSERT_EQ(host.Call<std::int32_t>(
                doc, "OpenImportBuffer(Buffer as string, PwdType as integer = 0, Password as string = \"\") as integer",
                Text(pdf, 0xFFFF), std::int64_t(0), Text("")),
            0);
  ASSERT_GT(host.Call<std::int32_t>(doc, "ImportPDFFile", std::int32_t(1), 1.0, 1.0), 0);
  ASSERT_TRUE(Do("EditPage", std::int32_t(1)));
  const char* const kCurrent =
      "HighlightOnCurrentPage(SearchText as string, ColorValue as Color, CaseInsenitive as boolean = false) as integer";
  EXPECT_EQ(host.Call<std::int32_t>(doc, kCurrent, Text("apple"), std::int32_t(0xFFFF00), false), 1);
  ASSERT_TRUE(Do("EndPage"));
  ASSERT_TRUE(Do("CloseFile"));
  int status = 0;
  const std::string report = test_tools::RunTool("qpdf --check '" + path + "'", &status);
  EXPECT_EQ(status, 0) << report;
  test_tools::RunTool("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + path + "' '" + path + "'");
  const rendered_page::Raster raster = rendered_page::ReadPPM(path + ".ppm");
  ASSERT_GT(raster.width, 0);
  int seen = 0;
  for (const WordBox& box : Words(path)) {
    if (box.word != "apple" && box.word != "green") continue;
    ++seen;
    const int yellow = YellowPixels(raster, box, raster.height);
    if (box.word == "apple") EXPECT_GT(yellow, 20) << box.word;
    else EXPECT_EQ(yellow, 0) << box.word;
  }
  EXPECT_EQ(seen, 2);
}

// A 400 x 200 page whose font /F1 is object 4 (Helvetica below) and whose
// content is object 5.
const char* const kHelveticaPage =
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>";
const char* const kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

// The first page of a written file as a picture at 72 dpi, after qpdf has
// read the file clean.
rendered_page::Raster CheckedRender(const std::string& path) {
  int status = 0;
  const std::string report = test_tools::RunTool("qpdf --check '" + path + "'", &status);
  EXPECT_EQ(status, 0) << report;
  test_tools::RunTool("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + path + "' '" + path + "'");
  return rendered_page::ReadPPM(path + ".ppm");
}

// Spaces between text runs and kerning gaps are measured against the font's
// space width from the first text the font shows: a gap of less than half
// a space joins the letters, one of more stands for a space of the search
// text.
TEST_F(ContentSearchHost, HighlightsMatchAcrossGapsInTheFirstTextOfAFont) {
  struct Case {
    const char* name;
    const char* content;
    const char* search;
    std::vector<const char*> painted;
  };
  // Helvetica at 20: Hello is 45.56 wide and a space 5.56, so the second
  // run starts one and a half spaces after the first; -60 is a fifth of a
  // space, -600 a bit more than two.
  const Case cases[] = {
      {"runs", "BT /F1 20 Tf 40 100 Td (Hello) Tj 53.9 0 Td (World) Tj ET BT 40 40 Td (other) Tj ET", "Hello World",
       {"Hello", "World"}},
      {"kerned", "BT /F1 20 Tf 40 100 Td [(green) -60 (apple)] TJ ET BT 40 40 Td (other) Tj ET", "greenapple",
       {"greenapple"}},
      {"spaced", "BT /F1 20 Tf 40 100 Td [(lemon) -600 (melon)] TJ ET BT 40 40 Td (other) Tj ET", "lemon melon",
       {"lemon", "melon"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = hand_made_pdf::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", kHelveticaPage,
                                                     kHelvetica, hand_made_pdf::Stream("", c.content)});
    const std::string path = TempPath(std::string(c.name) + ".pdf");
    EXPECT_EQ(HighlightCopy(pdf, path, c.search), 1);
    const rendered_page::Raster raster = CheckedRender(path);
    ASSERT_GT(raster.width, 0);
    std::vector<std::string> painted, seen;
    for (const WordBox& box : Words(path)) {
      seen.push_back(box.word);
      if (YellowPixels(raster, box, raster.height) > 20) painted.push_back(box.word);
    }
    EXPECT_EQ(painted, std::vector<std::string>(c.painted.begin(), c.painted.end()));
    EXPECT_EQ(seen.back(), "other");
  }
}

// A code whose ToUnicode text has two characters takes part in the search
// with both. A search text that ends inside such a code finds nothing there,
// and the occurrence found after it starts where it starts.
TEST_F(ContentSearchHost, HighlightsMatchEveryCharacterOfALigatureCode) {
  // The code A shows Helvetica's A (0.667 wide) and reads as "fi".
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Ligature def "
      "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <41> <00660069> endbfchar "
      "endcmap CMapName currentdict /CMap defineresource pop end end";
  const std::string pdf = hand_made_pdf::BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", kHelveticaPage,
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /ToUnicode 6 0 R >>",
       hand_made_pdf::Stream("", "BT /F1 20 Tf 40 120 Td (oAce) Tj 0 -60 Td (oAof) Tj ET"),
       hand_made_pdf::Stream("", cmap)});
  const std::string office = TempPath("office.pdf");
  EXPECT_EQ(HighlightCopy(pdf, office, "ofice"), 1);
  const std::string of = TempPath("of.pdf");
  EXPECT_EQ(HighlightCopy(pdf, of, "of"), 1);

  rendered_page::Raster raster = CheckedRender(office);
  ASSERT_GT(raster.width, 0);
  std::map<std::string, int> yellow;
  for (const WordBox& box : Words(office)) yellow[box.word] = YellowPixels(raster, box, raster.height);
  ASSERT_EQ(yellow.size(), 2u);
  EXPECT_GT(yellow["ofice"], 20);
  EXPECT_EQ(yellow["ofiof"], 0);

  // In "ofiof" only the last two letters are painted: o, A and o are 11.12,
  // 13.34 and 11.12 wide.
  raster = CheckedRender(of);
  ASSERT_GT(raster.width, 0);
  int seen = 0;
  for (const WordBox& box : Words(of)) {
    if (box.word == "ofice") {
      EXPECT_EQ(YellowPixels(raster, box, raster.height), 0);
    }
    if (box.word != "ofiof") continue;
    ++seen;
    WordBox head = box, tail = box;
    head.xMax = box.xMin + 23.5;
    tail.xMin = box.xMin + 25.5;
    EXPECT_EQ(YellowPixels(raster, head, raster.height), 0);
    EXPECT_GT(YellowPixels(raster, tail, raster.height), 20);
  }
  EXPECT_EQ(seen, 1);
}

// Codes of two bytes (a CID font of the file, Identity-H) are taken whole:
// the box of "Hi" ends where the i ends, before the next word "it".
TEST_F(ContentSearchHost, HighlightsTakeTwoByteCodesWhole) {
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Letters def "
      "1 begincodespacerange <0000> <FFFF> endcodespacerange "
      "3 beginbfchar <0001> <0048> <0002> <0069> <0003> <0074> endbfchar "
      "endcmap CMapName currentdict /CMap defineresource pop end end";
  const std::string pdf = hand_made_pdf::BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", kHelveticaPage,
       "<< /Type /Font /Subtype /Type0 /BaseFont /Arial /Encoding /Identity-H /DescendantFonts [6 0 R] "
       "/ToUnicode 7 0 R >>",
       hand_made_pdf::Stream("", "BT /F1 20 Tf 40 100 Td <00010002> Tj 25 0 Td <00020003> Tj ET"),
       "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Arial /CIDSystemInfo << /Registry (Adobe) "
       "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 8 0 R /W [1 [722 222 278]] /DW 1000 >>",
       hand_made_pdf::Stream("", cmap),
       "<< /Type /FontDescriptor /FontName /Arial /Flags 32 /FontBBox [-665 -325 2000 1040] /ItalicAngle 0 "
       "/Ascent 905 /Descent -212 /CapHeight 716 /StemV 80 >>"});
  const std::string path = TempPath("cid.pdf");
  EXPECT_EQ(HighlightCopy(pdf, path, "Hi"), 1);
  const rendered_page::Raster raster = CheckedRender(path);
  ASSERT_GT(raster.width, 0);
  std::map<std::string, int> yellow;
  for (const WordBox& box : Words(path)) yellow[box.word] = YellowPixels(raster, box, raster.height);
  ASSERT_EQ(yellow.size(), 2u);
  EXPECT_GT(yellow["Hi"], 20);
  EXPECT_EQ(yellow["it"], 0);
}

// Runs stay on one line however they slant, as long as their up vectors
// point the same way up the page: "He" at 40 degrees and "llo" at 50
// degrees, starting where "He" ends, are one word.
TEST_F(ContentSearchHost, HighlightsJoinRunsThatSlantDifferentlyOnOneLine) {
  const double pi = std::acos(-1.0);
  struct Run {
    const char* text;
    double degrees, width;  // the width at 20 units
  };
  const Run runs[] = {{"He", 40, (722 + 556) * 0.02}, {"llo", 50, (222 + 222 + 556) * 0.02}};
  std::string content;
  double x = 100, y = 60;
  std::vector<std::pair<double, double>> middles;
  for (const Run& r : runs) {
    const double c = std::cos(r.degrees * pi / 180), s = std::sin(r.degrees * pi / 180);
    char line[200];
    std::snprintf(line, sizeof(line), "BT /F1 20 Tf %.6f %.6f %.6f %.6f %.6f %.6f Tm (%s) Tj ET ", c, s, -s, c, x, y,
                  r.text);
    content += line;
    // The middle of the run, half way up its lower-case letters.
    middles.emplace_back(x + c * r.width / 2 - s * 5, y + s * r.width / 2 + c * 5);
    x += c * r.width;
    y += s * r.width;
  }
  const std::string pdf = hand_made_pdf::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                   "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", kHelveticaPage,
                                                   kHelvetica, hand_made_pdf::Stream("", content)});
  const std::string path = TempPath("slanted.pdf");
  EXPECT_EQ(HighlightCopy(pdf, path, "Hello"), 1);
  const rendered_page::Raster raster = CheckedRender(path);
  ASSERT_GT(raster.width, 0);
  auto yellowAround = [&](double cx, double cy) {
    int n = 0;
    for (int dx = -3; dx <= 3; ++dx)
      for (int dy = -3; dy <= 3; ++dy) {
        const rendered_page::Rgb p = raster.At(cx + dx, cy + dy);
        if (p.r > 200 && p.g > 200 && p.b < 60) ++n;
      }
    return n;
  };
  for (const auto& [mx, my] : middles) EXPECT_GT(yellowAround(mx, my), 5) << mx << " " << my;
  EXPECT_EQ(yellowAround(300, 150), 0);
}

// Every page gets the highlight's graphics state, whether the search text
// occurs on it or not; the page without an occurrence looks the same.
TEST_F(ContentSearchHost, HighlightsGiveEveryPageTheirGraphicsState) {
  const std::string path = TempPath("every-page.pdf");
  Object* file = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  host.Unlock(file);
  for (const char* word : {"Hello", "World"}) {
    ASSERT_TRUE(Do("Append"));
    ASSERT_GE(host.Call<std::int32_t>(doc, "SetFontAnsi", Text("Helvetica"), std::int32_t(0), 20.0, true, cp1252), 0);
    ASSERT_TRUE(Do("WriteTextAnsi", 50.0, 700.0, Text(word)));
    ASSERT_TRUE(Do("EndPage"));
  }
  EXPECT_EQ(host.Call<std::int32_t>(doc, kAll, Text("Hello"), std::int32_t(0xFFFF00), false), 1);
  ASSERT_TRUE(Do("EditPage", std::int32_t(2)));
  const std::string content = Content();
  // The colour is set too, but a colour is written only with something
  // drawn in it.
  EXPECT_TRUE(std::regex_search(content, std::regex("\\sq\\s+/\\S+ gs\\s+Q\\s*$"))) << content;
  ASSERT_TRUE(Do("EndPage"));
  ASSERT_TRUE(Do("CloseFile"));
  const std::string modes = test_tools::RunTool(
      "/usr/bin/python3 -c \"import sys; from pypdf import PdfReader; "
      "[print(sorted(str(g.get_object().get('/BM')) for g in p['/Resources'].get('/ExtGState', {}).values())) "
      "for p in PdfReader(sys.argv[1]).pages]\" '" + path + "'");
  EXPECT_EQ(modes, "['/Multiply']\n['/Multiply']\n");
  EXPECT_TRUE(CheckedRender(path).width > 0);
  for (int page : {1, 2}) {
    const std::string picture = path + "-" + std::to_string(page);
    test_tools::RunTool("pdftoppm -r 72 -f " + std::to_string(page) + " -l " + std::to_string(page) +
                        " -singlefile '" + path + "' '" + picture + "'");
    const rendered_page::Raster raster = rendered_page::ReadPPM(picture + ".ppm");
    ASSERT_GT(raster.width, 0);
    const std::vector<WordBox> words = Words(path, page);
    ASSERT_EQ(words.size(), 1u) << page;
    const int yellow = YellowPixels(raster, words[0], raster.height);
    if (page == 1) EXPECT_GT(yellow, 20) << words[0].word;
    else EXPECT_EQ(yellow, 0) << words[0].word;
  }
}

TEST_F(ContentSearchHost, PageColorSpacesAreThoseThePageAndItsTemplatesUse) {
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  const char* const kPage = "GetPageColorSpaces as TarvoniColorSpaceZVK()";
  const std::string srgb = ReadFile("/usr/share/color/icc/sRGB.icc");
  ASSERT_FALSE(srgb.empty());
  const char* const kICC = "CreateICCBasedColorSpaceEx(Buffer as string) as Integer";
  const std::int32_t onPage = host.Call<std::int32_t>(doc, kICC, Text(srgb, 0xFFFF));
  const std::int32_t unused = host.Call<std::int32_t>(
      doc, "CreateSeparationCS(Colorant as string, Alternate as integer, Handle as integer, ColorValue as integer) as Integer",
      Text("Unused"), std::int32_t(0), std::int32_t(-1), std::int32_t(0x0000FF));
  const std::int32_t inTemplate = host.Call<std::int32_t>(
      doc, "CreateSeparationCS(Colorant as string, Alternate as integer, Handle as integer, ColorValue as integer) as Integer",
      Text("Spot"), std::int32_t(0), std::int32_t(-1), std::int32_t(0x00FF00));
  for (std::int32_t h : {onPage, unused, inTemplate}) ASSERT_GE(h, 0);
  const char* const kSpace = "SetExtFillColorSpace(Handle as UInt32) as boolean";
  ASSERT_TRUE(Do("Append"));
  Object* none = host.Call<Object*>(doc, kPage);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(host.UBound(none), -1) << "nothing drawn yet";
  host.Unlock(none);
  const std::int32_t tpl = host.Call<std::int32_t>(doc, "BeginTemplate", 100.0, 100.0);
  ASSERT_GE(tpl, 0);
  ASSERT_TRUE(Do(kSpace, std::uint32_t(inTemplate)));
  ASSERT_TRUE(Do("Rectangle", 10.0, 10.0, 50.0, 50.0, std::int32_t(3)));
  ASSERT_TRUE(Do("EndTemplate"));
  ASSERT_TRUE(Do(kSpace, std::uint32_t(onPage)));
  ASSERT_TRUE(Do("Rectangle", 50.0, 700.0, 60.0, 60.0, std::int32_t(3)));
  ASSERT_TRUE(Do("PlaceTemplate", tpl, 200.0, 500.0, 100.0, 100.0));

  Object* used = host.Call<Object*>(doc, kPage);
  ASSERT_NE(used, nullptr);
  std::vector<std::int64_t> indexes;
  for (std::int64_t i = 0; i <= host.UBound(used); ++i) {
    Object* space = host.ArrayGet<Object*>(used, i);
    const simhost::Value v = space ? host.GetProperty(space, "Index") : simhost::Value{};
    const std::int64_t* index = std::get_if<std::int64_t>(&v);
    indexes.push_back(index ? *index : -999);
  }
  host.Unlock(used);
  EXPECT_EQ(indexes, (std::vector<std::int64_t>{onPage, inTemplate}));
  Object* all = host.Call<Object*>(doc, "GetDocumentColorSpaces as TarvoniColorSpaceZVK()");
  ASSERT_NE(all, nullptr);
  EXPECT_GT(host.UBound(all), 1) << "the unused space is the document's";
  host.Unlock(all);
  ASSERT_TRUE(Do("EndPage"));
}

} // namespace

} // namespace content_search_host_test

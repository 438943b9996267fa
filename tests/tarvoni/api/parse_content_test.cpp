// ParseContent: the open page's content reported through the caller's
// callback table, in content order; answers other than 0 stop the run;
// damaged content ends it with the interpreter's error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "engine_test_util.h"
#include "font_files.h"
#include "one_page_file.h"
#include "run_tool.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/api/pdf_parse_types.h"
#include "tarvoni/api/pdf_settings_types.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/interpreter/pdf_content_parser.h"
#include "tarvoni/interpreter/text/pdf_parse_text.h"

namespace parse_content_test {

namespace {

using Tarvoni::TParseObj;

// Handed to SetFontA as its code page argument.
constexpr std::int32_t cp1252 = 2;
// Handed to Rectangle as its last argument wherever a test draws through the fixture's engine.
constexpr std::int32_t fmFill = 3;

// What the callbacks saw, one line per call.
struct TLog {
  std::vector<std::string> Lines;
  // While this is empty no call is ever stopped, and the log just collects.
  std::string StopAt;  // the first call whose line starts with this answers Answer
  std::int32_t Answer = 1;
  // These are copies of the record, so its numbers can be checked after the run, but a pointer in
  // it may at most be compared with null by then.
  std::vector<Tarvoni::TPDFImage> Images;  // pointers valid only during the call
  // Runs parallel to Images: entry i holds the bytes of image i, copied while the callback ran,
  // and is an empty string when the image had no buffer.
  std::vector<std::string> ImageBytes;
  std::vector<Tarvoni::TPDFExtGState2> States;

  // The line is stored before the answer is chosen, so the call that stops the run is the last one
  // in Lines. The match is on the prefix: StopAt "m" stops at "m 1 1". The test for an empty
  // StopAt is needed because a comparison over zero characters is equal for every line.
  std::int32_t Add(const std::string& line) {
    Lines.push_back(line);
    return !StopAt.empty() && line.compare(0, StopAt.size(), StopAt) == 0 ? Answer : 0;
  }
};

// ParseContent passes its data pointer on as const void*, while the log has to be written to.
// Removing the const is valid because the tests pass the address of a non-const TLog. A test that
// passes another type as data must not use callbacks that call this.
TLog& Log(const void* data) { return *static_cast<TLog*>(const_cast<void*>(data)); }

// The expected strings depend on %g: 10.0 becomes "10", 0.5 stays "0.5", and at most six
// significant digits are kept. Integers go through here too, so 1234567 would read "1.23457e+06".
std::string Num(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%g", v);
  return buffer;
}

// Keeps one char per UTF-16 unit, which is right for ASCII text alone. The length is counted in
// units and no terminator is looked for.
std::string Utf16Ascii(const std::uint16_t* text, std::uint32_t length) {
  std::string out;
  for (std::uint32_t i = 0; i < length; ++i) out += static_cast<char>(text[i]);
  return out;
}

// The braces set every entry to null first, so a callback not assigned below stays absent. The
// lambdas capture nothing, which lets them convert to plain function pointers; their state comes
// in through the data argument. Tests take the whole table, replace entries in it or borrow a
// single one.
Tarvoni::TParseInterfaceOps AllOps() {
  Tarvoni::TParseInterfaceOps ops{};
  // The callbacks that return what Add answers are the places where StopAt can end a run.
  ops.MoveTo = [](const void* d, TParseObj, double x, double y) { return Log(d).Add("m " + Num(x) + " " + Num(y)); };
  ops.LineTo = [](const void* d, TParseObj, double x, double y) { return Log(d).Add("l " + Num(x) + " " + Num(y)); };
  ops.Rectangle = [](const void* d, TParseObj, double x, double y, double w, double h) {
    return Log(d).Add("re " + Num(x) + " " + Num(y) + " " + Num(w) + " " + Num(h));
  };
  ops.ClosePath = [](const void* d, TParseObj, std::int32_t mode) { return Log(d).Add("paint " + Num(mode)); };
  ops.SaveGraphicState = [](const void* d) { return Log(d).Add("q"); };
  ops.RestoreGraphicState = [](const void* d) { return Log(d).Add("Q"); };
  // This callback returns nothing, so a StopAt that matches a "cm" line has no effect. The line
  // shows the two scale entries and the translation; m[1] and m[2] are left out, so a rotation or
  // skew would not show in the log.
  ops.MulMatrix = [](const void* d, TParseObj, const double* m) {
    Log(d).Add("cm " + Num(m[0]) + " " + Num(m[3]) + " " + Num(m[4]) + " " + Num(m[5]));
  };
  ops.SetLineWidth = [](const void* d, TParseObj, double w) { Log(d).Add("w " + Num(w)); };
  // The number before the colon is the kind of colour space, followed by the n components: "1 0 0
  // rg" becomes "fill 0: 1 0 0".
  ops.SetFillColor = [](const void* d, TParseObj, const double* v, std::int32_t n, std::int32_t kind, TParseObj) {
    std::string line = "fill " + Num(kind) + ":";
    for (std::int32_t i = 0; i < n; ++i) line += " " + Num(v[i]);
    Log(d).Add(line);
  };
  ops.SetLineDashPattern = [](const void* d, TParseObj, const double* v, std::int32_t n, std::int32_t phase) {
    std::string line = "d";
    for (std::int32_t i = 0; i < n; ++i) line += " " + Num(v[i]);
    Log(d).Add(line + " / " + Num(phase));
  };
  // A null name is logged as an empty string, because building a std::string from null is
  // undefined. A missing font object adds " null" at the end of the line.
  ops.SetFont = [](const void* d, TParseObj, std::int32_t type, std::int32_t embedded, const char* name,
                   std::int32_t, double size, TParseObj font) {
    Log(d).Add("font " + std::string(name ? name : "") + " " + Num(size) + " type " + Num(type) + " emb " +
               Num(embedded) + (font ? "" : " null"));
  };
  // One call can carry several records, each put in its own brackets. The position comes from the
  // translation part of the matrix, and the width is reduced to its sign so that the expected text
  // does not depend on exact font metrics.
  ops.ShowTextArrayW = [](const void* d, const Tarvoni::TTextRecord*, const double* m, const Tarvoni::TTextRecordW* r,
                          std::int32_t n, double width, std::int32_t) {
    std::string line = "text";
    for (std::int32_t i = 0; i < n; ++i) line += " [" + Utf16Ascii(r[i].Text, r[i].Length) + "]";
    return Log(d).Add(line + " at " + Num(m[4]) + " " + Num(m[5]) + (width > 0 ? " wide" : " narrow"));
  };
  // The record and its bytes have to be copied here, since the buffer may be gone once the
  // callback returns. With a null buffer the length given is 0, so nothing is read through the
  // pointer.
  ops.InsertImage = [](const void* d, Tarvoni::TPDFImage* image) {
    Log(d).Images.push_back(*image);
    Log(d).ImageBytes.emplace_back(static_cast<const char*>(image->Buffer), image->Buffer ? image->BufSize : 0);
    return Log(d).Add("image " + Num(image->Width) + "x" + Num(image->Height) + (image->InlineImage ? " inline" : ""));
  };
  // Add answers 0 unless told to stop, and with 0 the run goes on into the form, whose operators
  // then follow in the log up to "end form".
  ops.BeginTemplate = [](const void* d, TParseObj, std::int32_t handle, const double* bbox, const double*) {
    return Log(d).Add("form " + Num(handle) + (bbox ? " bbox" : ""));
  };
  ops.EndTemplate = [](const void* d) { Log(d).Add("end form"); };
  // The whole record is kept in States; the log line just marks where in the order it came.
  ops.SetExtGState = [](const void* d, TParseObj, const Tarvoni::TPDFExtGState2* gs) {
    Log(d).States.push_back(*gs);
    Log(d).Add("gs");
  };
  return ops;
}

class ParseContent : public ::testing::Test {
 protected:
  // The free functions used with this fixture answer 1 for success, unlike the methods of CPDF,
  // which answer 0. Append leaves a page open, which ParseContent needs. If an assertion fails
  // here, the test body is not run.
  void SetUp() override {
    pdf = Tarvoni::NewPDF();
    ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
    ASSERT_EQ(Tarvoni::Append(pdf), 1);
  }
  // Runs after a failed SetUp as well, so the engine is released in that case too.
  void TearDown() override { Tarvoni::DeletePDF(pdf); }

  // Replaces the page's content with raw operators.
  void Content(const std::string& text) {
    // The length is passed explicitly, so the content may hold binary bytes such as inline image
    // data. A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(Tarvoni::SetContent(pdf, text.c_str(), static_cast<std::int32_t>(text.size())), 1);
  }
  // Always passes the fixture's log as data, so callbacks in the table must expect a TLog. A test
  // with data of another type calls the engine's ParseContent directly.
  std::int32_t Run(const Tarvoni::TParseInterfaceOps& ops, std::int32_t flags = 0) {
    return Tarvoni::ParseContent(pdf, &log, &ops, flags);
  }

  Tarvoni::IPDF* pdf = nullptr;
  // Assigning a fresh TLog between two runs clears the lines and the stop rule while the address
  // stays the same.
  TLog log;
};

TEST_F(ParseContent, ReportsPathsTextImagesAndFormsInContentOrder) {
  ASSERT_EQ(Tarvoni::Rectangle(pdf, 10, 20, 30, 40, fmFill), 1);
  ASSERT_GE(Tarvoni::SetFontA(pdf, "Helvetica", 0, 12, false, cp1252), 0);
  ASSERT_EQ(Tarvoni::WriteTextA(pdf, 50, 700, "Hello"), 1);
  // Rows of raw images are padded to four bytes.
  const std::uint8_t pixels[2 * 8] = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
  // Each row has 2 pixels of 3 bytes, 6 in all, plus 2 bytes of padding, hence the array size of 2
  // * 8.
  ASSERT_GE(Tarvoni::InsertRawImage(pdf, pixels, 24, 0, 2, 2, 100, 100, 50, 100), 0);
  // What is drawn between BeginTemplate and EndTemplate belongs to the form, so its line is
  // expected where PlaceTemplate puts the form on the page, after the image.
  const std::int32_t form = Tarvoni::BeginTemplate(pdf, 100, 100);
  ASSERT_GE(form, 0);
  ASSERT_EQ(Tarvoni::MoveTo(pdf, 0, 0), 1);
  ASSERT_EQ(Tarvoni::LineTo(pdf, 100, 100), 1);
  ASSERT_EQ(Tarvoni::StrokePath(pdf), 1);
  ASSERT_EQ(Tarvoni::EndTemplate(pdf), 1);
  ASSERT_EQ(Tarvoni::PlaceTemplate(pdf, form, 200, 200, 0, 0), 1);

  ASSERT_EQ(Run(AllOps()), 1) << Tarvoni::GetErrorMessage(pdf);
  const std::vector<std::string>& lines = log.Lines;
  // Gives the index of the first line with this prefix, or -1 when there is none.
  auto at = [&lines](const std::string& prefix) {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].compare(0, prefix.size(), prefix) == 0) return static_cast<std::ptrdiff_t>(i);
    return std::ptrdiff_t(-1);
  };
  // The whole log is attached to each failure, since an index alone would not tell what was
  // reported.
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  const std::ptrdiff_t rect = at("re "), text = at("text [Hello]"), image = at("image 2x2"), formAt = at("form "),
                       line = at("l 100 100"), end = at("end form");
  // These checks come before the order is compared: a missing line has index -1 and would pass as
  // coming first. The inner line and the form's end need no such check, because each must be
  // greater than an index already known to be 0 or more.
  ASSERT_GE(rect, 0) << all;
  ASSERT_GE(text, 0) << all;
  ASSERT_GE(image, 0) << all;
  ASSERT_GE(formAt, 0) << all;
  EXPECT_LT(rect, text) << all;
  EXPECT_LT(text, image) << all;
  EXPECT_LT(image, formAt) << all;
  EXPECT_LT(formAt, line) << all;
  EXPECT_LT(line, end) << all;
  EXPECT_EQ(lines[formAt], "form " + Num(form) + " bbox");
  EXPECT_GE(at("font Helvetica 12 type 3 emb 0"), 0) << all;
  // The image record describes the engine's image object; drawn 50 x 100
  // points for 2 x 2 pixels it has 2.88 and 1.44 pixels per inch.
  ASSERT_EQ(log.Images.size(), 1u);
  EXPECT_EQ(log.Images[0].NumComponents, 3);
  EXPECT_NE(log.Images[0].Image, nullptr);
  // 2 pixels * 72 / 50 points = 2.88, and 2 * 72 / 100 = 1.44.
  EXPECT_FLOAT_EQ(log.Images[0].ResolutionX, 2.88f);
  EXPECT_FLOAT_EQ(log.Images[0].ResolutionY, 1.44f);
}

TEST_F(ParseContent, ReportsOperatorsOfRawContentWithTheirOperands) {
  // The inline image is one row of two 8-bit grey pixels, so its data is exactly the two bytes
  // between ID and EI.
  Content("q 2 0 0 2 5 6 cm 0.5 w [3 1] 2 d 1 0 0 rg 10 10 m 20 30 l S Q "
          "BI /W 2 /H 1 /CS /G /BPC 8 ID \x10\x20 EI");
  ASSERT_EQ(Run(AllOps()), 1) << Tarvoni::GetErrorMessage(pdf);
  const std::vector<std::string> expected = {"q", "cm 2 2 5 6", "w 0.5", "d 3 1 / 2", "fill 0: 1 0 0",
                                             "m 10 10", "l 20 30", "paint 1", "Q", "image 2x1 inline"};
  // The full list is compared, so an additional, missing or reordered call fails the test too.
  EXPECT_EQ(log.Lines, expected);
  ASSERT_EQ(log.Images.size(), 1u);
  // Comparing with a literal works because neither byte is zero; a zero byte would end the
  // expected string early.
  EXPECT_EQ(log.ImageBytes[0], "\x10\x20");
}

TEST_F(ParseContent, AnEmptyTableReceivesNothingAndAFormWithoutBeginEntryIsSkipped) {
  const std::int32_t form = Tarvoni::BeginTemplate(pdf, 10, 10);
  ASSERT_EQ(Tarvoni::Rectangle(pdf, 0, 0, 5, 5, fmFill), 1);
  ASSERT_EQ(Tarvoni::EndTemplate(pdf), 1);
  ASSERT_EQ(Tarvoni::PlaceTemplate(pdf, form, 0, 0, 0, 0), 1);
  // With all entries null the run still walks the content and succeeds.
  Tarvoni::TParseInterfaceOps none{};
  EXPECT_EQ(Run(none), 1);
  Tarvoni::TParseInterfaceOps paths{};
  // The only rectangle lies inside the form. With Rectangle set and BeginTemplate null, an empty
  // log shows that the form was not entered, not merely that its start went unreported.
  paths.Rectangle = AllOps().Rectangle;
  EXPECT_EQ(Run(paths), 1);
  EXPECT_TRUE(log.Lines.empty());
}

TEST_F(ParseContent, ShadingsArriveWithTheirTypeAndObject) {
  const std::int32_t axial = Tarvoni::CreateAxialShading(pdf, 0, 0, 100, 0, 0.5, 0xFF0000, 0x0000FF, false, false);
  const std::int32_t radial =
      Tarvoni::CreateRadialShading(pdf, 50, 50, 0, 50, 50, 40, 0.5, 0xFF0000, 0x0000FF, false, false);
  ASSERT_GE(axial, 0);
  ASSERT_GE(radial, 0);
  ASSERT_EQ(Tarvoni::ApplyShading(pdf, axial), 1);
  ASSERT_EQ(Tarvoni::ApplyShading(pdf, radial), 1);
  Tarvoni::TParseInterfaceOps ops{};
  // The types are the PDF shading types: 2 is axial and 3 is radial.
  ops.DrawShading = [](const void* d, TParseObj, std::int32_t type, TParseObj shading) {
    return Log(d).Add("sh " + Num(type) + (shading ? " object" : " none"));
  };
  ASSERT_EQ(Run(ops), 1) << Tarvoni::GetErrorMessage(pdf);
  EXPECT_EQ(log.Lines, (std::vector<std::string>{"sh 2 object", "sh 3 object"}));
}

TEST_F(ParseContent, ANonZeroAnswerStopsTheRunAsCanceled) {
  Content("1 1 m 2 2 l 3 3 l 4 4 l S");
  log.StopAt = "l 2 2";
  EXPECT_EQ(Run(AllOps()), 0);
  // The call that stopped the run is logged, and the two later lines of the path never arrive.
  EXPECT_EQ(log.Lines, (std::vector<std::string>{"m 1 1", "l 2 2"}));
  EXPECT_NE(std::string(Tarvoni::GetErrorMessage(pdf)).find("Operation canceled!"), std::string::npos);
  // A second run on the same engine and content, now with a negative answer and a stop at the very
  // first call, shows that the sign does not matter.
  log = TLog();
  log.StopAt = "m";
  log.Answer = -1;
  EXPECT_EQ(Run(AllOps()), 0);
  EXPECT_EQ(log.Lines.size(), 1u);
}

// A callback whose engine call failed stops the run with that call's
// error; an error stored before the run is no answer to it.
TEST_F(ParseContent, AnEngineErrorInACallbackIsTheAnswer) {
  Content("0 0 10 10 re f");
  // Takes the place of the log as callback data. The engine pointer is included so that the
  // callback can make an engine call of its own while the run is active.
  struct TRun {
    Tarvoni::IPDF* Engine;
    bool Fail;
  } run{pdf, false};
  Tarvoni::TParseInterfaceOps ops{};
  ops.Rectangle = [](const void* d, TParseObj, double, double, double, double) -> std::int32_t {
    const TRun& r = *static_cast<const TRun*>(d);
    if (r.Fail) r.Engine->SetOrientation(45);  // "Orientation must be a multiple of 90!"
    // The answer is the same in both runs, so a different result can come only from the engine
    // call above.
    return -1;
  };
  // Error codes are negative; the casts let them be compared with their hexadecimal bit patterns.
  ASSERT_EQ(static_cast<std::uint32_t>(pdf->SetPageFormat(20)), 0xF7FFFF16u);  // stored before the run
  // The callback made no engine call here, so the result must differ from the error stored just
  // before.
  EXPECT_EQ(static_cast<std::uint32_t>(pdf->ParseContent(&run, &ops, 0)), 0xFDFFFF28u);
  run.Fail = true;
  // Now the code of the failed SetOrientation comes back in place of the one from the first run.
  EXPECT_EQ(static_cast<std::uint32_t>(pdf->ParseContent(&run, &ops, 0)), 0xF7FFFF95u);
}

struct THostileCase {
  const char* Name;
  std::string Content;
};

TEST_F(ParseContent, HostileContentEndsWithAClearError) {
  // All cases run one after another on the same engine and page, so each also shows that the
  // engine still works after the case before it.
  const std::vector<THostileCase> cases = {
      {"unbalanced Q", "Q Q Q"},
      {"deep q nesting", std::string(20000, 'q')},
      {"huge operand count", [] {
         // Puts 100000 operands in front of a single operator that takes two.
         std::string s;
         for (int i = 0; i < 100000; ++i) s += "1 ";
         return s + "m";
       }()},
      {"broken inline image", "BI /W 100000 /H 100000 /CS /RGB /BPC 8 ID \x01\x02 EI"},
  };
  for (const THostileCase& c : cases) {
    // Without a fresh log the lines of earlier cases would count towards the limits below.
    log = TLog();
    Content(c.Content);
    const std::int32_t rc = Run(AllOps());
    // Either the interpreter ends the run with an error message, or it
    // skips the damage; it never crashes and never reports what is not there.
    if (rc == 0) {
      EXPECT_STRNE(Tarvoni::GetErrorMessage(pdf), "") << c.Name;
    }
    // The longest log the cases allow is one line for each of the 20000 q operators.
    EXPECT_LT(log.Lines.size(), 20001u) << c.Name;
    // No case has a Q that closes an earlier q, so a reported restore would be made up.
    for (const std::string& l : log.Lines) EXPECT_NE(l, "Q") << c.Name;
  }
}

// What a page taken over from a file reports of its resources: a graphics
// state's dash and entries, the layer object, an uncoloured pattern's
// handle, kind and steps, a font's family and style words and a Type 3
// font, whose glyphs the file holds, as embedded.
TEST(ParseImportedContent, ReportsWhatTheResourcesHold) {
  // The operators are ordered so that each resource is used once: graphics state, layer, pattern,
  // then the two fonts. The rectangles in between show which reports come before the painting.
  const std::string content =
      "/GS1 gs /OC /L1 BDC 0 0 10 10 re f EMC /Pattern cs 0.5 /P1 scn 0 0 50 50 re f "
      "BT /F1 12 Tf (a) Tj /F2 12 Tf (b) Tj ET";
  const std::string resources =
      "/ExtGState << /GS1 5 0 R >> /Properties << /L1 6 0 R >> /Pattern << /P1 7 0 R >> "
      "/Font << /F1 8 0 R /F2 9 0 R >>";
  const std::string path = engineobj_test::TmpPath("parse_imported_resources.pdf");
  ASSERT_TRUE(one_page_file::WriteFile(
      path, one_page_file::PageFile(
                content, resources,
                {{5, "<< /Type /ExtGState /D [[4 2] 1] /AIS true /SA false /FL 2 /SM 0.25 /TK false >>"},
                 {6, "<< /Type /OCG /Name (Layer) >>"},
                 {7, one_page_file::Stream("/Type /Pattern /PatternType 1 /PaintType 2 /TilingType 1 "
                                           "/BBox [0 0 10 10] /XStep 12 /YStep 15 /Resources << >>",
                                           "0 0 5 5 re f")},
                 {8, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial,BoldItalic >>"},
                 {9, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 500] /FontMatrix [0.002 0 0 0.002 0 0] "
                     "/CharProcs << /sq 10 0 R >> /Encoding << /Differences [98 /sq] >> /FirstChar 98 "
                     "/LastChar 98 /Widths [500] >>"},
                 {10, one_page_file::Stream("", "500 0 d0 0 0 500 500 re f")}})));
  std::string check;
  // Makes sure the handwritten file is well formed, so that a failure further down points to the
  // engine and not to the test data.
  ASSERT_TRUE(engineobj_test::QpdfCheck(path, &check)) << check;
  Tarvoni::CPDF pdf;
  one_page_file::ImportFirstPageForEditing(pdf, path, "parse_imported_resources");
  Tarvoni::TParseInterfaceOps ops = AllOps();
  // The imported page is itself a form, so this entry must exist or nothing inside would be
  // reported. It answers 0 without logging, which keeps the form's handle out of the expected
  // lines.
  ops.BeginTemplate = [](const void*, TParseObj, std::int32_t, const double*, const double*) { return 0; };
  ops.BeginLayer = [](const void* d, TParseObj layer, std::int32_t hidden) {
    return Log(d).Add(std::string("layer ") + (layer ? "object" : "none") + " " + Num(hidden));
  };
  // The handle is reduced to whether there is one, so the expected line does not depend on its
  // number. The steps arrive as pointers and are printed as "-" when null.
  ops.BeginPattern = [](const void* d, std::int32_t fill, std::int32_t handle, std::int32_t type, const double*,
                        const double*, const double* xStep, const double* yStep) {
    Log(d).Add("pattern " + Num(fill) + " " + std::string(handle >= 0 ? "handle" : "none") + " type " + Num(type) +
               " steps " + (xStep ? Num(*xStep) : "-") + " " + (yStep ? Num(*yStep) : "-"));
    // This answer does not cancel the run: the expected lines go on with the page's rectangle 0 0
    // 50 50, while the cell's own 0 0 5 5 does not appear.
    return 1;
  };
  // Replaces the entry of AllOps to show the style word, in eight hexadecimal digits. The name is
  // used without a null check; the Type 3 font arrives with an empty one, hence the two spaces in
  // its expected line.
  ops.SetFont = [](const void* d, TParseObj, std::int32_t type, std::int32_t embedded, const char* name,
                   std::int32_t style, double, TParseObj) {
    char hex[16];
    std::snprintf(hex, sizeof(hex), "%08X", static_cast<std::uint32_t>(style));
    Log(d).Add("font " + std::string(name) + " type " + Num(type) + " emb " + Num(embedded) + " style " + hex);
  };
  TLog log;
  // The CPDF methods answer 0 for success.
  ASSERT_EQ(pdf.ParseContent(&log, &ops, 0), 0) << pdf.GetErrorMessage();
  // The page taken over is drawn as a form. The TrueType font described by
  // its name alone is reported as the kind its file gives.
  const std::vector<std::string> expected = {
      "q", "cm 1 1 0 0", "d 4 2 / 1", "gs", "layer object 0", "re 0 0 10 10", "paint 0", "fill 7: 0.5", "pattern 1 handle type 1 steps 12 15",
      "re 0 0 50 50", "paint 0", "font Arial type 1 emb 0 style 2BC00001", "font  type 4 emb 1 style 19000000", "end form", "Q"};
  // The text reports are dropped because the fonts, not the strings shown with them, are compared
  // here.
  std::vector<std::string> lines;
  for (const std::string& l : log.Lines)
    if (l.compare(0, 4, "text") != 0) lines.push_back(l);
  EXPECT_EQ(lines, expected);
  ASSERT_EQ(log.States.size(), 1u);
  const Tarvoni::TPDFExtGState2& gs = log.States[0];
  EXPECT_EQ(gs.AlphaIsShape, 1);
  EXPECT_EQ(gs.AutoStrokeAdjust, 0);
  EXPECT_EQ(gs.TextKnockout, 0);
  EXPECT_FLOAT_EQ(gs.FlatnessTol, 2.0f);
  EXPECT_FLOAT_EQ(gs.SmoothnessTol, 0.25f);
  // The dictionary has neither /OP nor /RI, so this value and the next are what the record holds
  // for entries the file leaves out.
  EXPECT_EQ(gs.OverPrintStroke, 0x7FFFFFFF);
  EXPECT_EQ(gs.RenderingIntent, 4);
}

// Vertical writing: one report per code at its glyph's horizontal origin,
// where mutool places the glyphs too: the default metrics of /DW2 and the
// /W2 entries of single codes, character spacing that shortens each step
// and a TJ number that moves back up the column.
TEST(ParseImportedContent, VerticalTextArrivesAtTheGlyphOrigins) {
  // The font program is embedded in the test file, so a missing font must fail here and not later
  // as a broken PDF.
  const std::string program = engineobj_test::ReadFile(test_fonts::FontFile("DejaVu Sans:style=Book"));
  ASSERT_FALSE(program.empty());
  const std::string path = engineobj_test::TmpPath("parse_vertical_text.pdf");
  // Code 0024 has no /W2 entry and takes the defaults: at 24 points its origin is 60 - 300 * 0.024
  // = 52.8 across, 300 being half of /DW, and 180 - 900 * 0.024 = 158.4 up. The step of -1100
  // moves down 26.4. Code 0025 then uses its own entry, giving 54 and 153.6 - 22.8 = 130.8. In the
  // second block the spacing of 3 makes the first step 23.4, and -300 moves up 7.2.
  ASSERT_TRUE(one_page_file::WriteFile(
      path, one_page_file::PageFile(
                "BT /F1 24 Tf 60 180 Td <0024002500260027> Tj ET "
                "BT /F1 24 Tf 3 Tc 140 180 Td <00240025> Tj [-300] TJ <00260027> Tj ET",
                "/Font << /F1 5 0 R >>",
                {{5, "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-V "
                     "/DescendantFonts [6 0 R] >>"},
                 {6, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << /Registry (Adobe) "
                     "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /CIDToGIDMap /Identity /DW 600 "
                     "/DW2 [900 -1100] /W2 [37 [-1400 250 950] 38 39 -900 300 800] >>"},
                 {7, "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
                     "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 8 0 R >>"},
                 {8, one_page_file::Stream("", program)}})));
  std::string check;
  ASSERT_TRUE(engineobj_test::QpdfCheck(path, &check)) << check;
  // mutool's glyph positions (top-down, the glyph's top for vertical text)
  // as horizontal origins on the page of height 200.
  std::vector<std::string> expected;
  // The error output is discarded; a tool that fails shows up as a wrong count of glyphs below.
  const std::string stext = test_tools::RunTool("mutool draw -F stext -o - '" + path + "' 2>/dev/null");
  // Captures the x and y attributes of each char element; the space before x keeps it from
  // matching the end of a longer attribute name.
  const std::regex glyph("<char [^>]* x=\"([-0-9.]+)\" y=\"([-0-9.]+)\"");
  for (auto it = std::sregex_iterator(stext.begin(), stext.end(), glyph); it != std::sregex_iterator(); ++it)
    expected.push_back(Num(std::round(std::stod((*it)[1]) * 10) / 10) + " " +
                       Num(std::round((200 - 24 - std::stod((*it)[2])) * 10) / 10));
  // Two text blocks of four codes each. An empty or changed tool output is caught here, before the
  // engine is compared with it.
  ASSERT_EQ(expected.size(), 8u) << stext;
  Tarvoni::CPDF pdf;
  one_page_file::ImportFirstPageForEditing(pdf, path, "parse_vertical_text");
  Tarvoni::TParseInterfaceOps ops{};
  ops.BeginTemplate = [](const void*, TParseObj, std::int32_t, const double*, const double*) { return 0; };
  // Logs nothing but the origin, so the number of lines also proves that each code has its own
  // report.
  ops.ShowTextArrayW = [](const void* d, const Tarvoni::TTextRecord*, const double* m, const Tarvoni::TTextRecordW*,
                          std::int32_t, double, std::int32_t) {
    // Rounded to one decimal, as the expected values are, because the two lists are compared as
    // text.
    return Log(d).Add(Num(std::round(m[4] * 10) / 10) + " " + Num(std::round(m[5] * 10) / 10));
  };
  TLog log;
  ASSERT_EQ(pdf.ParseContent(&log, &ops, 0), 0) << pdf.GetErrorMessage();
  EXPECT_EQ(log.Lines, expected);
}

// A colour's report names the kind of the space it is in: a separation
// and a CalRGB space the engine made, and a CalRGB space of a page taken
// over from a file.
TEST(ParseColourSpaces, ColoursArriveWithTheKindOfTheirSpace) {
  Tarvoni::CPDF made;
  ASSERT_EQ(made.CreateNewPDFA(nullptr), 0);
  ASSERT_EQ(made.Append(), 0);
  const std::int32_t spot = made.CreateSeparationCS("Spot", Tarvoni::esDeviceCMYK, -1, 0x00FF0000u);
  const float white[3] = {0.9505f, 1.0f, 1.089f};
  const std::int32_t cal = made.CreateCIEColorSpace(Tarvoni::esCalRGB, white, nullptr, nullptr, nullptr);
  ASSERT_GE(spot, 0) << made.GetErrorMessage();
  ASSERT_GE(cal, 0) << made.GetErrorMessage();
  ASSERT_EQ(made.SetExtFillColorSpace(spot), 0);
  // The separation space has a single component, so one value sets the colour.
  ASSERT_EQ(made.SetFillColor(128), 0);
  ASSERT_EQ(made.Rectangle(10, 10, 20, 20, 0), 0);
  ASSERT_EQ(made.SetExtFillColorSpace(cal), 0);
  ASSERT_EQ(made.SetFillColor(0x0000FF), 0);
  ASSERT_EQ(made.Rectangle(40, 10, 20, 20, 0), 0);
  Tarvoni::TParseInterfaceOps ops{};
  // Reports the kind and whether a space object came along, not the components.
  ops.SetFillColor = [](const void* d, TParseObj, const double*, std::int32_t, std::int32_t kind, TParseObj space) {
    Log(d).Add("fill " + Num(kind) + (space ? " object" : " none"));
  };
  TLog log;
  ASSERT_EQ(made.ParseContent(&log, &ops, 0), 0) << made.GetErrorMessage();
  EXPECT_EQ(log.Lines, (std::vector<std::string>{"fill 9 object", "fill 4 object"}));

  // The second half reads the same kind of space from a file, where it is an array under /CS1 in
  // the page's resources.
  const std::string path = engineobj_test::TmpPath("parse_calrgb.pdf");
  ASSERT_TRUE(one_page_file::WriteFile(
      path, one_page_file::PageFile("/CS1 cs 1 0 0 sc 0 0 10 10 re f", "/ColorSpace << /CS1 5 0 R >>",
                                    {{5, "[/CalRGB << /WhitePoint [0.9505 1 1.089] >>]"}})));
  std::string check;
  ASSERT_TRUE(engineobj_test::QpdfCheck(path, &check)) << check;
  Tarvoni::CPDF taken;
  one_page_file::ImportFirstPageForEditing(taken, path, "parse_calrgb");
  // The table is used again, now with the entry that lets the run enter the imported page's form.
  ops.BeginTemplate = [](const void*, TParseObj, std::int32_t, const double*, const double*) { return 0; };
  TLog takenLog;
  ASSERT_EQ(taken.ParseContent(&takenLog, &ops, 0), 0) << taken.GetErrorMessage();
  // The kind is 4 as for the space the engine made, but no object comes with it.
  EXPECT_EQ(takenLog.Lines, (std::vector<std::string>{"fill 4 none"}));
}

// An image whose record cannot be filled (its data shorter than its size
// says) ends the run with the image's error instead of arriving without
// its data.
TEST(ParseImportedContent, AnImageThatCannotBeReadEndsTheRun) {
  const std::string path = engineobj_test::TmpPath("parse_short_image.pdf");
  // An image of 4 x 2 grey pixels at 8 bits needs 8 bytes, and the stream holds 3. The moveto
  // after the image serves as a marker that must not be reached.
  ASSERT_TRUE(one_page_file::WriteFile(
      path, one_page_file::PageFile(
                "q 100 0 0 50 0 0 cm /Im0 Do Q 5 5 m", "/XObject << /Im0 5 0 R >>",
                {{5, one_page_file::Stream("/Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace "
                                           "/DeviceGray /BitsPerComponent 8",
                                           "abc")}})));
  std::string check;
  ASSERT_TRUE(engineobj_test::QpdfCheck(path, &check)) << check;
  Tarvoni::CPDF pdf;
  one_page_file::ImportFirstPageForEditing(pdf, path, "parse_short_image");
  Tarvoni::TParseInterfaceOps ops = AllOps();
  ops.BeginTemplate = [](const void*, TParseObj, std::int32_t, const double*, const double*) { return 0; };
  TLog log;
  // The exact code is left open; it has to be negative and to come with a message.
  EXPECT_LT(pdf.ParseContent(&log, &ops, 0), 0);
  EXPECT_STRNE(pdf.GetErrorMessage(), "");
  // Empty because the InsertImage callback must not be called with an incomplete record.
  EXPECT_TRUE(log.Images.empty());
  for (const std::string& line : log.Lines) EXPECT_NE(line, "m 5 5");
}

// A pattern of the document arrives with the steps it tiles with: without
// steps of its own, its cell size, as the file writes them.
TEST_F(ParseContent, PatternsArriveWithTheStepsTheyTileWith) {
  // The cell is 20 x 20 and no steps are given, so 20 and 20 are expected below.
  const std::int32_t tile = Tarvoni::BeginPattern(pdf, 0, 1, 20, 20);
  ASSERT_GE(tile, 0);
  ASSERT_EQ(Tarvoni::Rectangle(pdf, 0, 0, 10, 10, fmFill), 1);
  ASSERT_EQ(Tarvoni::EndPattern(pdf), 1);
  ASSERT_EQ(Tarvoni::ApplyPattern(pdf, tile, 0, 0), 1);
  ASSERT_EQ(Tarvoni::Rectangle(pdf, 40, 40, 100, 100, fmFill), 1);
  Tarvoni::TParseInterfaceOps ops{};
  // Here the handle itself is logged, since the test knows it from BeginPattern. The other entries
  // stay null, so neither rectangle adds a line.
  ops.BeginPattern = [](const void* d, std::int32_t fill, std::int32_t handle, std::int32_t type, const double*,
                        const double*, const double* xStep, const double* yStep) {
    return Log(d).Add("pattern " + Num(fill) + " " + Num(handle) + " type " + Num(type) + " steps " +
                      (xStep ? Num(*xStep) : "-") + " " + (yStep ? Num(*yStep) : "-"));
  };
  ASSERT_EQ(Run(ops), 1) << Tarvoni::GetErrorMessage(pdf);
  EXPECT_EQ(log.Lines, (std::vector<std::string>{"pattern 1 " + Num(tile) + " type 0 steps 20 20"}));
}

TEST_F(ParseContent, WithoutOpenPageNothingIsCalled) {
  // Closes the page that SetUp opened, leaving the document without an open one.
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  EXPECT_EQ(Run(AllOps()), 0);
  EXPECT_NE(std::string(Tarvoni::GetErrorMessage(pdf)).find("No open page!"), std::string::npos);
  EXPECT_TRUE(log.Lines.empty());
}

} // namespace

}  // namespace parse_content_test

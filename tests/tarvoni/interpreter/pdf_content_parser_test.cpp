// The interpreter's tokenizer and operators: what each content reports to
// the receiver, what it logs, and where it stops.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "content_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/interpreter/content_errors.h"

namespace pdf_content_parser_test {

namespace {

using interp_test::CRecorder;
using interp_test::Pieces;
using interp_test::TRun;

struct TReportCase {
  const char* Content;
  std::vector<std::string> Calls;
};

TEST(ContentParser, ReportsOperatorsWithTheirOperands) {
  const TReportCase cases[] = {
      {"1.5-3 w", {"SetLineWidth 1.5"}},
      {"1-3 m", {"MoveTo 1 -3"}},
      {"\xAD" "2 5 l", {"LineTo -2 5"}},
      {"10 20 m 30 40 l h S", {"MoveTo 10 20", "LineTo 30 40", "ClosePath 11", "ClosePath 1"}},
      {"0 0 5 5 re W* n", {"Rectangle 0 0 5 5", "ClipPath 1 10"}},
      {"0 0 5 5 re W f*", {"Rectangle 0 0 5 5", "ClipPath 0 8"}},
      {"1 2 3 4 5 6 c b*", {"BezierTo3 1 2 3 4 5 6", "ClosePath 7"}},
      {"q 0.5 w Q", {"Save", "SetLineWidth 0.5", "Restore"}},
      {"2 0 0 2 10 10 cm", {"MulMatrix 2 10 10"}},
      {"[2 3] 0 d [] 0 d", {"SetLineDashPattern 2 3 phase 0", "SetLineDashPattern phase 0"}},
      {"2 J 0 M", {"SetLineCapStyle 2"}},
      {"0.5 g", {"SetFillColorSpace 2", "SetFillColor 0.5"}},
      {"1 0 0 rg", {"SetFillColorSpace 0", "SetFillColor 1 0 0"}},
      {"/CS0 cs 0.1 0.2 0.3 sc", {"SetFillColorSpace 6", "SetFillColor 0.1 0.2 0.3"}},
      {"BT 10 20 Td 5 0 Td ET", {"BeginText", "MoveTextPos 10 20", "MoveTextPos 5 0", "EndText"}},
      {"/Sh0 sh", {"DrawShading /Sh0"}},
      {"/Im0 Do", {"InsertImage 1x1 0"}},
      {"% comment\n/GS1 gs 1 w", {"SetLineWidth 1"}},
      {"BX zap EX 1 w", {"SetLineWidth 1"}},
      {"/OC /Off BDC 0 0 1 1 re f EMC f", {"BeginLayer /Off hidden", "Rectangle 0 0 1 1", "ClosePath 10", "ClosePath 0"}},
      {"/Tag <</MCID 0>> BDC 1 w EMC", {"SetLineWidth 1"}},
      // Hidden, sh neither looks its shading up nor keeps its operands.
      {"/OC /Off BDC 1 /Missing sh 2 0 m EMC", {"BeginLayer /Off hidden", "MoveTo 2 0"}},
  };
  for (const TReportCase& c : cases) {
    TRun run;
    run.Resources->Groups["/Off"] = false;
    run.Resources->Images["/Im0"] = "";
    CRecorder r;
    EXPECT_EQ(run(r, Pieces({c.Content})), 0) << c.Content;
    EXPECT_EQ(r.Calls, c.Calls) << c.Content;
  }
}

TEST(ContentParser, ReadsEscapedNames) {
  TRun run;
  run.Resources->Images["/Name"] = "";
  run.Resources->Images[std::string("/A\x04" "B")] = "";
  CRecorder r;
  EXPECT_EQ(run(r, Pieces({"/Na#6De Do /A#4 B Do"})), 0);
  // "#4 " is one byte 4 and the space is part of the escape: /A<04>B.
  EXPECT_EQ(r.Calls, (std::vector<std::string>{"InsertImage 1x1 0", "InsertImage 1x1 0"}));
}

// The content streams are read as one content. A stream end ends numbers,
// names and comments; an operator whose first letter ends a stream goes on
// in the next, unless it is a complete W or dash operator there.
TEST(ContentParser, EndOfEachContentStreamIsATokenBoundaryExceptInsideAnOperator) {
  struct TCase {
    std::vector<std::string> Streams;
    std::int32_t Result;
    std::vector<std::string> Calls;
  } cases[] = {
      // "1" ending one stream and "0 0 rg" starting the next: red, not "10 0 rg".
      {{"1", "0 0 rg 0 0 10 10 re f"}, 0,
       {"SetFillColorSpace 0", "SetFillColor 1 0 0", "Rectangle 0 0 10 10", "ClosePath 0"}},
      // Operands in one stream, their operator after a blank stream.
      {{"0 0 1", "  ", "rg"}, 0, {"SetFillColorSpace 0", "SetFillColor 0 0 1"}},
      // A comment ends with its stream.
      {{"% note", "2 w"}, 0, {"SetLineWidth 2"}},
      // Operators cut after their first letter.
      {{"1 0 0 1 5 5 c", "m"}, 0, {"MulMatrix 1 5 5"}},
      {{"0 0 1 r", "g 0 0 10 10 re f"}, 0,
       {"SetFillColorSpace 0", "SetFillColor 0 0 1", "Rectangle 0 0 10 10", "ClosePath 0"}},
      {{"BT /F1 2 Tf (Hi) T", "\n j E", "T"}, 0, {"BeginText", "SetFont font 2", "ShowText [0 Hi]", "EndText"}},
      {{"0 0 10 10 re W", "* n"}, 0, {"Rectangle 0 0 10 10", "ClipPath 1 10"}},
      // A clip and a dash complete at the end of their stream.
      {{"0 0 10 10 re W", "n"}, 0, {"Rectangle 0 0 10 10", "ClipPath 0 10"}},
      // Cut off at the end of the last stream, W clips nothing and stops.
      {{"0 0 10 10 re", "W"}, Tarvoni::kErrUndefinedOperator, {"Rectangle 0 0 10 10"}},
      {{"[2] 0 d", "0 0 m"}, 0, {"SetLineDashPattern 2 phase 0", "MoveTo 0 0"}},
  };
  auto font = interp_test::Helvetica();
  for (const TCase& c : cases) {
    TRun run;
    run.Resources->Fonts["/F1"] = font.get();
    CRecorder r;
    Tarvoni::TContentPieces streams;
    for (const std::string& s : c.Streams) streams.emplace_back(s.begin(), s.end());
    EXPECT_EQ(run(r, std::move(streams)), c.Result) << c.Streams.front();
    EXPECT_EQ(r.Calls, c.Calls) << c.Streams.front();
  }
  CRecorder empty;
  TRun run;
  EXPECT_EQ(run(empty, {}), 0);
  EXPECT_TRUE(empty.Calls.empty());
}

TEST(ContentParser, LogsAndSkipsWhatItCanAndStopsOtherwise) {
  struct TCase {
    const char* Content;
    std::int32_t Result;
    const char* Logged;  // null: nothing to check
  } cases[] = {
      {"1e5 w", 0, "Undefined operator!"},
      {"inf w", 0, "Unknown operator \"inf\"!"},
      {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 n", 0,
       "More than 32 numbers cannot be placed on the stack!"},
      {"BT 1 2 Tx ET", 0, "Undefined operator!"},
      {"1 2 Td", 0, "The Td operator must not occur outside a text object!"},
      {"/Missing gs", 0, "Extended graphics state not found!"},
      {"/Missing Do", 0, "Missing resource object!"},
      {"BT /F9 12 Tf ET", 0, "Missing font resource!"},
      {"3 J", Tarvoni::kErrUndefinedOperator, nullptr},
      {"-1 j", Tarvoni::kErrUndefinedOperator, nullptr},
      {"1 0 0 1 0 0 Tm", Tarvoni::kErrUndefinedOperator, nullptr},
      {"0 d", Tarvoni::kErrUndefinedOperator, nullptr},
      {"1 m", Tarvoni::kErrOperandCount, nullptr},
      {"]", Tarvoni::kErrUndefinedOperator, nullptr},
      {"<41> Tj", Tarvoni::kErrUndefinedOperator, nullptr},
      {"fx", Tarvoni::kErrUndefinedOperator, nullptr},
      {"ix", Tarvoni::kErrUndefinedOperator, nullptr},
      {"Q", Tarvoni::kErrUnbalancedSave, nullptr},
      {"/Missing sh", Tarvoni::kErrResourceNotFound, nullptr},
  };
  for (const TCase& c : cases) {
    TRun run;
    CRecorder r;
    EXPECT_EQ(run(r, Pieces({c.Content})), c.Result) << c.Content;
    if (c.Logged) {
      EXPECT_TRUE(run.Logged(c.Logged)) << c.Content;
    }
  }
}

// W takes the painting operator that follows it at once: a painting letter
// run into other bytes, also an operator that only begins with such a
// letter, stops the run before the clip is reported.
TEST(ContentParser, AClipFollowedByADamagedPaintingOperatorStops) {
  const struct {
    const char* Content;
    std::int32_t Result;
    std::vector<std::string> Calls;
  } cases[] = {
      {"0 0 5 5 re W Sx 2 w", Tarvoni::kErrUndefinedOperator, {"Rectangle 0 0 5 5"}},
      {"0 0 5 5 re W Bx 2 w", Tarvoni::kErrUndefinedOperator, {"Rectangle 0 0 5 5"}},
      {"0 0 5 5 re W nq 2 w", Tarvoni::kErrUndefinedOperator, {"Rectangle 0 0 5 5"}},
      {"0 0 5 5 re W* B*x", Tarvoni::kErrUndefinedOperator, {"Rectangle 0 0 5 5"}},
      {"0 0 5 5 re W BT ET", Tarvoni::kErrUndefinedOperator, {"Rectangle 0 0 5 5"}},
      {"0 0 5 5 re W\n% note\nS 2 w", 0, {"Rectangle 0 0 5 5", "ClipPath 0 1", "SetLineWidth 2"}},
  };
  for (const auto& c : cases) {
    TRun run;
    CRecorder r;
    EXPECT_EQ(run(r, Pieces({c.Content})), c.Result) << c.Content;
    EXPECT_EQ(r.Calls, c.Calls) << c.Content;
  }
}

// B, C and M followed by a byte that makes no operator: the whole token is
// skipped with one log entry, and the operands before it are dropped.
TEST(ContentParser, AnUnknownOperatorAfterAKnownLetterIsSkippedWhole) {
  for (const char* content : {"1 Bxy 2 w", "1 Cxy 2 w", "1 Mxy 2 w"}) {
    TRun run;
    CRecorder r;
    EXPECT_EQ(run(r, Pieces({content})), 0) << content;
    EXPECT_EQ(r.Calls, (std::vector<std::string>{"SetLineWidth 2"})) << content;
    ASSERT_EQ(run.Log.Count(), 1) << content;
    EXPECT_STREQ(run.Log.Entry(0)->Message, "Undefined operator!") << content;
    EXPECT_EQ(run.Log.Entry(0)->Offset, 2) << content;
  }
}

// An error's offset counts from the start of the content stream it is in.
TEST(ContentParser, ErrorOffsetsCountFromTheStartOfTheirStream) {
  TRun run;
  CRecorder r;
  EXPECT_EQ(run(r, Pieces({"1 w\n", "  1 2 x 3 sc"})), 0);
  ASSERT_EQ(run.Log.Count(), 1);
  EXPECT_STREQ(run.Log.Entry(0)->Message, "Undefined operator!");
  EXPECT_EQ(run.Log.Entry(0)->Offset, 6);
  EXPECT_STREQ(run.Log.Entry(0)->SrcFile, "pdf_parser");
}

TEST(ContentParser, DrawingReceiversCloseOpenStatesAndTextReceiversDoNot) {
  TRun run;
  CRecorder drawing(Tarvoni::amRasterPage);
  EXPECT_EQ(run(drawing, Pieces({"q q 1 w"})), 0);
  EXPECT_EQ(drawing.Calls, (std::vector<std::string>{"Save", "Save", "SetLineWidth 1", "Restore", "Restore"}));
  CRecorder text(Tarvoni::amParseText);
  EXPECT_EQ(run(text, Pieces({"q q 1 w"})), 0);
  EXPECT_EQ(text.Calls, (std::vector<std::string>{"Save", "Save", "SetLineWidth 1"}));
}

TEST(ContentParser, FormsRunOnceAndNotDuringTextExtraction) {
  TRun run;
  run.Resources->Forms["/Fm0"] = "7 w /Fm0 Do";  // draws itself
  CRecorder r;
  EXPECT_EQ(run(r, Pieces({"/Fm0 Do"})), 0);
  EXPECT_EQ(r.Calls, (std::vector<std::string>{"BeginTemplate", "SetLineWidth 7", "EndTemplate"}));
  CRecorder text(Tarvoni::amParseText);
  EXPECT_EQ(run(text, Pieces({"/Fm0 Do"})), 0);
  EXPECT_EQ(text.Calls, (std::vector<std::string>{"BeginTemplate", "EndTemplate"}));
  CRecorder skipping;
  skipping.TemplateAnswer = 1;
  EXPECT_EQ(run(skipping, Pieces({"/Fm0 Do"})), 0);
  EXPECT_EQ(skipping.Calls, (std::vector<std::string>{"BeginTemplate"}));
}

TEST(ContentParser, CollectsTextRecordsOfTJArrays) {
  TRun run;
  auto font = interp_test::Helvetica();
  run.Resources->Fonts["/F1"] = font.get();
  CRecorder r;
  EXPECT_EQ(run(r, Pieces({"BT /F1 10 Tf [(ab) -250 (c)] TJ [(d) 120] TJ (e) Tj [(f)] Tj ET"})), 0);
  EXPECT_EQ(r.Calls, (std::vector<std::string>{"BeginText", "SetFont font 10", "ShowText [0 ab] [-2.5 c]",
                                               "ShowText [0 d] [1.2]", "ShowText [0 e]", "ShowText [0 f]",
                                               "EndText"}));
  EXPECT_TRUE(run.Logged("String arrays require the TJ operator!"));
}

// Text set in a font the resources lack is still shown, in Helvetica.
TEST(ContentParser, TextOfAMissingFontIsShownInHelvetica) {
  TRun run;
  CRecorder r;
  EXPECT_EQ(run(r, Pieces({"BT /F9 10 Tf (Hi) Tj /F8 5 Tf [(a) -500 (b)] TJ ET"})), 0);
  EXPECT_EQ(r.Calls, (std::vector<std::string>{"BeginText", "SetFont font 10", "ShowText [0 Hi]", "SetFont font 5",
                                               "ShowText [0 a] [-2.5 b]", "EndText"}));
  EXPECT_TRUE(run.Logged("Missing font resource!"));
}

// The stand-in Helvetica belongs to the receiver: states saved while it was
// set still hold it after the interpreter has ended, and restoring them
// there (as a reader of the end state or a renderer does with states an
// early stop left open) sets its size. Every run on the receiver uses the
// same font.
TEST(ContentParser, StatesHoldingTheStandInFontOutliveTheRun) {
  CRecorder r;
  DRV_FONT::IFont* first = nullptr;
  {
    TRun run;
    EXPECT_EQ(run(r, Pieces({"/F9 7 Tf q /F9 3 Tf q"})), 0);
    first = r.GetFont();
    ASSERT_NE(first, nullptr);
  }
  ASSERT_EQ(r.SavedStateCount(), 2u);
  DRV_FONT::IFont* font = nullptr;
  ASSERT_EQ(r.RestoreGraphicState(font), 0);
  EXPECT_EQ(font, first);
  EXPECT_EQ(font->GetFontSize(), 3.0);
  ASSERT_EQ(r.RestoreGraphicState(font), 0);
  EXPECT_EQ(font->GetFontSize(), 7.0);
  {
    TRun run;
    EXPECT_EQ(run(r, Pieces({"/F8 5 Tf"})), 0);
    EXPECT_EQ(r.GetFont(), first);
  }
}

TEST(ContentParser, HiddenTextIsNotShown) {
  TRun run;
  auto font = interp_test::Helvetica();
  run.Resources->Fonts["/F1"] = font.get();
  run.Resources->Groups["/Off"] = false;
  CRecorder r;
  EXPECT_EQ(run(r, Pieces({"BT /F1 1 Tf /OC /Off BDC (a) Tj EMC (b) Tj ET"})), 0);
  EXPECT_EQ(r.Calls,
            (std::vector<std::string>{"BeginText", "SetFont font 1", "BeginLayer /Off hidden", "ShowText [0 b]",
                                      "EndText"}));
}

// Also writes down the ends of layers.
class CLayerRecorder : public CRecorder {
 public:
  void EndLayer(std::int32_t, bool hidden) override { Add(std::string("EndLayer") + (hidden ? " hidden" : "")); }
};

// Every EMC tells whether the content after it is hidden; only the layers
// of optional content begin with BeginLayer.
TEST(ContentParser, EveryEndOfMarkedContentReportsTheVisibilityAfterIt) {
  const TReportCase cases[] = {
      // Marked content that is no layer, inside and around one.
      {"/OC /Off BDC /Span <</MCID 0>> BDC EMC /P BMC EMC EMC 1 w",
       {"BeginLayer /Off hidden", "EndLayer hidden", "EndLayer hidden", "EndLayer", "SetLineWidth 1"}},
      {"/Span <</MCID 1>> BDC /OC /On BDC EMC EMC", {"BeginLayer /On", "EndLayer", "EndLayer"}},
      // Nested layers: the end reports the visibility of the level it returns to.
      {"/OC /Off BDC /OC /On BDC EMC EMC", {"BeginLayer /Off hidden", "BeginLayer /On hidden", "EndLayer hidden",
                                           "EndLayer"}},
      // An EMC without an open level, and a property list that is no group.
      {"EMC /OC /Unknown BDC EMC 2 w", {"EndLayer", "EndLayer", "SetLineWidth 2"}},
  };
  for (const TReportCase& c : cases) {
    TRun run;
    run.Resources->Groups["/Off"] = false;
    run.Resources->Groups["/On"] = true;
    CLayerRecorder r;
    EXPECT_EQ(run(r, Pieces({c.Content})), 0) << c.Content;
    EXPECT_EQ(r.Calls, c.Calls) << c.Content;
  }
}

TEST(ContentParser, ReadsInlineImages) {
  constexpr std::int32_t kAnyError = -2;
  struct TCase {
    std::string Content;
    std::int32_t Result;
    const char* Call;
  } cases[] = {
      {"BI /W 8 /H 2 /BPC 8 /CS /G ID " + std::string(16, 'x') + "\nEI 1 w", 0, "InsertImage 8x2 inline 16"},
      {"BI /W 8.0 /H 2.5 /BPC 8 /CS /DeviceGray ID " + std::string(16, 'E') + " EI 1 w", 0,
       "InsertImage 8x2 inline 16"},
      {"BI /W 2 /H 1 /F /AHx ID 4142>\nEI 1 w", 0, "InsertImage 2x1 inline 2"},
      {"BI /W 4 /H 1 /F /Fl /BPC 8 ID xEI\x01 EI 1 w", kAnyError, nullptr},  // not Flate data
      {"BI /W 100 /H 100 /BPC 8 ID abc EI", Tarvoni::kErrDamagedInlineImage, nullptr},
      // Sizes whose data length passes 64 bits (2^57 bytes a row, 128 rows).
      {"BI /W 1073741824 /H 128 /BPC 1073741824 ID abc EI", Tarvoni::kErrDamagedInlineImage, nullptr},
      {"BI /W 2147483647 /H 2147483647 /BPC 2147483647 /CS /CMYK ID abc EI", Tarvoni::kErrDamagedInlineImage,
       nullptr},
      {"BI /W 1 /H 1 /F /Foo ID a EI", Tarvoni::kErrUnknownImageFilter, nullptr},
      // Parameters of a JBIG2 filter cannot be given in place, also when one
      // value stands for the whole list.
      {"BI /W 4 /H 1 /BPC 8 /CS /G /F [/AHx /JBIG2Decode] /DP null ID 0055aaff> EI", Tarvoni::kErrContentEnum,
       nullptr},
      {"BI /W 4 /H 1 /BPC 8 /CS /G /F [/JBIG2Decode] /DP [null] ID 0055aaff> EI", Tarvoni::kErrContentEnum,
       nullptr},
      {"BI /W 1 /H 1 /CS /Nope ID a EI", Tarvoni::kErrInlineColorSpace, nullptr},
      {"BI /W 1 /H 1 /CS [/I /RGB 300 <00>] ID a EI", Tarvoni::kErrInlineColorSpace, nullptr},
      // The base of an indexed space in place is a device space.
      {"BI /W 1 /H 1 /BPC 8 /CS [/I /CS0 1 <FF000000FF00>] ID a EI", Tarvoni::kErrInlineColorSpace, nullptr},
      // Data the interpreter cannot decode are kept up to the end marker.
      {"BI /W 1 /H 1 /BPC 8 /CS /G /F /DCT ID \xFF\xD8xy EI 1 w", 0, "InsertImage 1x1 inline 4"},
      {"BI /W x", Tarvoni::kErrUndefinedOperator, nullptr},
      {"BI /W 1 /H 1 IX", Tarvoni::kErrUndefinedOperator, nullptr},
      // A dictionary that runs to the end has no data in the content.
      {"BI /W 1", Tarvoni::kErrDamagedInlineImage, nullptr},
      {"0 0 m BI /W 2 /H 1 /BPC 8 /CS /G", Tarvoni::kErrDamagedInlineImage, nullptr},
  };
  for (const TCase& c : cases) {
    TRun run;
    CRecorder r;
    const std::int32_t rc = run(r, Pieces({c.Content}));
    if (c.Result == kAnyError) {
      EXPECT_LT(rc, 0) << c.Content;
    } else {
      EXPECT_EQ(rc, c.Result) << c.Content;
    }
    if (c.Call) {
      ASSERT_FALSE(r.Calls.empty()) << c.Content;
      EXPECT_EQ(r.Calls.front(), c.Call) << c.Content;
      EXPECT_EQ(r.Calls.back(), "SetLineWidth 1") << c.Content;  // the content goes on after EI
    }
  }
}

// One-bit fax images in place come back with the bits they were made of:
// /BlackIs1 turns them, as it turns those of an image object. The engine
// teaches the filter layer its fax codec when it starts: the check runs in
// a process of its own.
TEST(ContentParserDeathTest, InlineFaxImagesTakeTheirBlackIs1) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct CSamples : CRecorder {
    std::string Samples;
    std::int32_t InsertImage(const Tarvoni::TContentImage& image, std::int32_t intent, bool isInline) override {
      for (std::uint8_t b : image.Data) Samples += "0123456789abcdef"[b >> 4], Samples += "0123456789abcdef"[b & 15];
      Samples += ' ';
      return CRecorder::InsertImage(image, intent, isInline);
    }
  };
  EXPECT_EXIT(
      {
        Tarvoni::IPDF* engine = Tarvoni::NewPDF();
        const std::string g4("\x33\x14\x00\x40\x04", 5);  // 16 x 1: eight white, eight black
        const std::string head = "BI /W 16 /H 1 /BPC 1 /CS /G /F /CCF /DP << /K -1 /Columns 16";
        CSamples r;
        TRun run;
        const std::int32_t rc =
            run(r, Pieces({head + " >> ID " + g4 + " EI " + head + " /BlackIs1 true >> ID " + g4 + " EI"}));
        Tarvoni::DeletePDF(engine);
        std::fprintf(stderr, "%d %s", rc, r.Samples.c_str());
        std::exit(rc == 0 && r.Samples == "ff00 00ff " ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// While rendering, device colours stand for the resources' default space of
// their family, painted colours and inline images alike: the renderer gets
// that space (an ICC-based one here). A default space of the wrong
// component count stands for nothing. The other receivers get the device
// spaces the content names.
TEST(ContentParser, RenderedDeviceColoursTakeTheDefaultSpaces) {
  struct CDefaultResources : interp_test::CTableResources {
    bool ColorSpace(const char* name, Tarvoni::TContentColorSpace& out) override {
      const std::string n = name;
      if (n == "/DefaultRGB" || n == "/DefaultCMYK") {
        out.Kind = Tarvoni::esICCBased;
        out.Components = n == "/DefaultRGB" ? 3 : 1;  // a one-component space cannot stand for CMYK
        return true;
      }
      return interp_test::CTableResources::ColorSpace(name, out);
    }
  };
  struct CSpaceRecorder : CRecorder {
    using CRecorder::CRecorder;
    std::int32_t SetStrokeColorSpace(const Tarvoni::TContentColorSpace& cs, std::int32_t model) override {
      Add("SetStrokeColorSpace " + interp_test::Num(cs.Kind));
      return CBaseAdaptor::SetStrokeColorSpace(cs, model);
    }
    std::int32_t InsertImage(const Tarvoni::TContentImage& image, std::int32_t, bool) override {
      return Add("InsertImage in " + interp_test::Num(image.InlineSpace.Space.Kind)), 0;
    }
  };
  const struct {
    const char* Content;
    const char* Rendered;
    const char* Parsed;
  } kCases[] = {
      {"1 0 0 rg", "SetFillColorSpace 6", "SetFillColorSpace 0"},
      {"/DeviceRGB CS 0 1 0 SC", "SetStrokeColorSpace 6", "SetStrokeColorSpace 0"},
      {"0 0 0 1 k", "SetFillColorSpace 1", "SetFillColorSpace 1"},
      {"0.5 g", "SetFillColorSpace 2", "SetFillColorSpace 2"},
      {"BI /W 1 /H 1 /BPC 8 /CS /RGB ID abc EI", "InsertImage in 6", "InsertImage in 0"},
      {"BI /W 1 /H 1 /BPC 8 /CS /G ID a EI", "InsertImage in 2", "InsertImage in 2"},
  };
  for (const auto& c : kCases) {
    for (const std::int32_t mode : {Tarvoni::amRasterPage, Tarvoni::amParsePage}) {
      TRun run;
      run.Resources = std::make_shared<CDefaultResources>();
      CSpaceRecorder r(mode);
      EXPECT_EQ(run(r, Pieces({c.Content})), 0) << c.Content;
      ASSERT_FALSE(r.Calls.empty()) << c.Content;
      EXPECT_EQ(r.Calls.front(), mode == Tarvoni::amRasterPage ? c.Rendered : c.Parsed) << c.Content << " " << mode;
    }
  }
}

// A one-component space whose conversion cannot be prepared: it answers
// with the error it is given.
class CUnpreparedSpace final : public Tarvoni::IPDFColorSpace {
 public:
  explicit CUnpreparedSpace(std::int32_t error) : IPDFColorSpace(Tarvoni::esSeparation, nullptr), m_Error(error) {}
  std::int32_t ConvertToCMYK(const std::uint8_t*, std::uint8_t*) override { return 4; }
  std::int32_t ConvertToCMYKF(const float*, std::uint8_t*) override { return 4; }
  std::int32_t ConvertToGray(const std::uint8_t*, std::uint8_t*) override { return 1; }
  std::int32_t ConvertToGrayF(const float*, std::uint8_t*) override { return 1; }
  std::int32_t ConvertToRGB(const std::uint8_t*, std::uint8_t*) override { return 3; }
  std::int32_t ConvertToRGBF(const float*, std::uint8_t*) override { return 3; }
  std::int32_t GetDeviceFamily() const override { return 2; }
  std::int32_t GetAlternateType() const override { return Tarvoni::esDeviceGray; }
  std::int32_t GetColorSpaceType() const override { return Tarvoni::esSeparation; }
  std::int32_t GetNumComponents() const override { return 1; }
  std::int32_t GetNumDeviceComponents() const override { return 1; }
  void* GetConversion(std::int32_t, std::int32_t, const std::uint8_t**) override { return nullptr; }
  std::int32_t PrepareConversion(std::int32_t, std::int32_t) override { return m_Error; }
  bool IsAdditive() const override { return false; }
  bool IsDeviceSpace() const override { return false; }
  bool IsEqual(const IPDFColorSpace& other) const override { return &other == this; }
  bool IsNameOnly() const override { return false; }
  void WriteName(DOCDRV::CStream&) override {}
  void WriteObject(Tarvoni::IObjectWriter&, DOCDRV::CStream&) override {}

 private:
  std::int32_t m_Error;
};

// A colour space selected by cs whose conversion cannot be prepared: the
// error's text is logged with the offset and the colours go on as device
// colours; an out-of-memory error ends the run.
TEST(ContentParser, AColourSpaceThatCannotConvertIsLogged) {
  struct CSpaceResources : interp_test::CTableResources {
    Tarvoni::IPDFColorSpace* Space = nullptr;
    bool ColorSpace(const char* name, Tarvoni::TContentColorSpace& out) override {
      if (std::string(name) != "/Ink") return false;
      out.Kind = Tarvoni::esSeparation;
      out.Components = 1;
      out.Space = Space;
      return true;
    }
  };
  CUnpreparedSpace damaged(Tarvoni::kErrInlineColorSpace);
  CUnpreparedSpace starved(DOCDRV::E_OUT_OF_MEMORY);
  for (CUnpreparedSpace* space : {&damaged, &starved}) {
    TRun run;
    auto resources = std::make_shared<CSpaceResources>();
    resources->Space = space;
    run.Resources = resources;
    CRecorder r;
    const std::int32_t rc = run(r, Pieces({"1 w /Ink cs 0.5 sc"}));
    if (space == &starved) {
      EXPECT_EQ(rc, DOCDRV::E_OUT_OF_MEMORY);
      continue;
    }
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(r.Calls, (std::vector<std::string>{"SetLineWidth 1", "SetFillColorSpace 9", "SetFillColor 0.5"}));
    EXPECT_EQ(r.GState.FillColor.Kind, Tarvoni::esDeviceGray);
    ASSERT_EQ(run.Log.Count(), 1);
    EXPECT_STREQ(run.Log.Entry(0)->Message, "Invalid inline color space found!");
    EXPECT_EQ(run.Log.Entry(0)->Offset, 12);
  }
}

} // namespace

}  // namespace pdf_content_parser_test

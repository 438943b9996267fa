// Arrays, texts and records that callers pass with null pointers, absurd
// counts or lengths, or wrong size words: each call fails with a clear error
// naming the operation, or does what the data that is there says, and never
// reads past what the caller gave (the sanitizer run checks that).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/annotations/pdf_annot_types.h"
#include "tarvoni/api/pdf_caller_records.h"

namespace hostile_caller_arrays_test {

namespace {

using namespace Tarvoni;

// Holds the latest message the engine reported. The handler, the document setup and the test loop
// share it: the handler overwrites it, setup empties it, and the loop reads it after each call.
// Only the last report survives, so a call that reports twice is judged by the second message.
std::string g_message;
// Assigning to a std::string copies the characters, so the text can still be read after the
// callback has returned. The assignment needs a non-null message.
std::int32_t KeepMessage(const void*, std::int32_t, const char* message, std::int32_t) {
  g_message = message;
  return 0;
}

// 4294967280, 16 short of the 32-bit limit, which reads as -16 when taken as signed. It is also a
// multiple of four, so for quadpoints a check for groups of four lets it through and the count has
// to be refused on other grounds.
constexpr std::uint32_t kAbsurd = 0xFFFFFFF0u;
// Every ordered comparison with NaN is false, so a range check of the form "below minimum or above
// maximum" would let it pass.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A document with an open page, an ink annotation, a highlight and a layer.
// Each case gets its own: an error repeated at once is reported only once.
struct Document {
  // The handler is registered before anything else, so reports made during setup reach it too. The
  // page opened here is left open on purpose: the cases work on it and the test loop closes it.
  Document() {
    pdf.SetOnErrorProc(nullptr, KeepMessage);
    // The chain stops at the first step that fails. The first two calls signal success with 0,
    // while the font call counts as successful with any value that is not negative.
    ready = pdf.CreateNewPDFA(nullptr) == 0 && pdf.Append() == 0 && pdf.SetFontA("Helvetica", 0, 10, false, 2) >= 0;
    const TFltPoint stroke[] = {{10, 10}, {50, 60}};
    ink = pdf.InkAnnotA(stroke, 2, 1, 0, 0, "a", "s", "c");
    highlight = pdf.HighlightAnnotA(atHighlight, 50, 50, 100, 20, 0xFFFF, "a", "s", "c");
    layer = pdf.CreateOCGA("Layer", true, true, 0);
    // Handles start at -1 and a failed creation also gives a negative value, so one sign test
    // covers all three.
    ready = ready && ink >= 0 && highlight >= 0 && layer >= 0;
    // Emptied last, so that nothing reported during setup can be mistaken for the message of the
    // case under test. Cases that should succeed compare against the empty string and rely on
    // this.
    g_message.clear();
  }
  CPDF pdf;
  bool ready = false;
  std::int32_t ink = -1, highlight = -1, layer = -1;
};

struct Case {
  const char* name;
  // One signature serves every case, with double as a common result type that holds any 32-bit
  // status or handle exactly. The layer arrives by value, so a case that passes its address offers
  // an array of exactly one handle, whatever count it claims.
  std::function<double(CPDF&, std::int32_t ink, std::int32_t highlight, std::uint32_t layer)> call;
  // The operation named in the error message; null when the call succeeds.
  const char* failsIn;
};

TEST(HostileCallerArrays, EachCaseFailsClearlyOrReadsOnlyWhatIsThere) {
  // The arrays are static so that the lambdas below can name them without a capture.
  static const TFltPoint two[] = {{1, 1}, {20, 30}};
  // One full group of four. Passing it with a count of 3 stays within the array, so only the
  // grouping is wrong.
  static const TFltPoint four[] = {{1, 1}, {20, 1}, {1, 20}, {20, 20}};
  // Only one coordinate, in the second point, is bad. The count of 4 matches the array, which
  // leaves NaN as the reason for a refusal.
  static const TFltPoint notFinite[] = {{1, 1}, {kNaN, 3}, {4, 5}, {6, 7}};
  static const double dash[] = {3, 2};
  // The negative value comes second, so checking just the first entry would miss it.
  static const double badDash[] = {3, -2};
  static const float rgb[] = {0.1f, 0.2f, 0.3f};
  static const std::uint8_t rgbBytes[] = {10, 20, 30};
  // Four values cover a count of 2 whether it counts single values or pairs.
  static const std::int32_t ranges[] = {1, 2, 3, 4};
  static const char text[] = "abc";
  // Cases that fit stand beside the broken ones, so a call that refused everything would not pass.
  // The expected name is the one in the message, which can differ from the method called: both
  // polygon and polyline calls expect "PolygonOrPolyLineAnnot".
  const Case cases[] = {
      // Point arrays.
      {"polygon without points", [](CPDF& p, auto, auto, auto) { return p.PolygonAnnotA(nullptr, 3, 1, 0, 0, 0, "", "", ""); }, "PolygonOrPolyLineAnnot"},
      {"polygon with an absurd count", [](CPDF& p, auto, auto, auto) { return p.PolygonAnnotA(two, kAbsurd, 1, 0, 0, 0, "", "", ""); }, "PolygonOrPolyLineAnnot"},
      {"polyline of one point", [](CPDF& p, auto, auto, auto) { return p.PolyLineAnnotA(two, 1, 1, 0, 0, 0, 0, 0, "", "", ""); }, "PolygonOrPolyLineAnnot"},
      {"polygon with NaN", [](CPDF& p, auto, auto, auto) { return p.PolygonAnnotA(notFinite, 4, 1, 0, 0, 0, "", "", ""); }, "PolygonOrPolyLineAnnot"},
      {"ink without points", [](CPDF& p, auto, auto, auto) { return p.InkAnnotA(nullptr, 2, 1, 0, 0, "", "", ""); }, "InkAnnot"},
      {"ink with an absurd count", [](CPDF& p, auto, auto, auto) { return p.InkAnnotA(two, kAbsurd, 1, 0, 0, "", "", ""); }, "InkAnnot"},
      {"ink list without points", [](CPDF& p, auto i, auto, auto) { return p.AddInkList(i, nullptr, 2); }, "AddInkList"},
      {"ink list with an absurd count", [](CPDF& p, auto i, auto, auto) { return p.AddInkList(i, two, kAbsurd); }, "AddInkList"},
      {"quadpoints without points", [](CPDF& p, auto, auto h, auto) { return p.SetAnnotQuadPoints(h, nullptr, 4); }, "SetAnnotQuadPoints"},
      {"quadpoints not in fours", [](CPDF& p, auto, auto h, auto) { return p.SetAnnotQuadPoints(h, four, 3); }, "SetAnnotQuadPoints"},
      {"quadpoints with an absurd count", [](CPDF& p, auto, auto h, auto) { return p.SetAnnotQuadPoints(h, four, kAbsurd); }, "SetAnnotQuadPoints"},
      {"quadpoints with NaN", [](CPDF& p, auto, auto h, auto) { return p.SetAnnotQuadPoints(h, notFinite, 4); }, "SetAnnotQuadPoints"},
      {"quadpoints that fit", [](CPDF& p, auto, auto h, auto) { return p.SetAnnotQuadPoints(h, four, 4); }, nullptr},
      // Dash arrays.
      {"dash count without an array resets", [](CPDF& p, auto, auto, auto) { return p.SetLineDashPatternEx(nullptr, 2, 0); }, nullptr},
      {"negative dash value", [](CPDF& p, auto, auto, auto) { return p.SetLineDashPatternEx(badDash, 2, 0); }, "SetLineDashPatternEx"},
      {"dash that fits", [](CPDF& p, auto, auto, auto) { return p.SetLineDashPatternEx(dash, 2, 0); }, nullptr},
      {"no dash resets", [](CPDF& p, auto, auto, auto) { return p.SetLineDashPatternEx(nullptr, 0, 0); }, nullptr},
      // Colour arrays.
      {"fill colour without values", [](CPDF& p, auto, auto, auto) { return p.SetFillColorF(nullptr, 3); }, "SetFillColorF"},
      {"stroke colour with an absurd count", [](CPDF& p, auto, auto, auto) { return p.SetStrokeColorF(rgb, 0x7FFFFFFF); }, "SetStrokeColorF"},
      {"fill colour bytes without values", [](CPDF& p, auto, auto, auto) { return p.SetFillColorEx(nullptr, 3); }, "SetFillColorEx"},
      {"stroke colour bytes with a negative count", [](CPDF& p, auto, auto, auto) { return p.SetStrokeColorEx(rgbBytes, -3); }, "SetStrokeColorEx"},
      {"fill colour that fits", [](CPDF& p, auto, auto, auto) { return p.SetFillColorF(rgb, 3); }, nullptr},
      // Handle arrays.
      {"membership without layers", [](CPDF& p, auto, auto, auto) { return p.CreateOCMD(0, nullptr, 2); }, "CreateOCMD"},
      {"membership with an absurd count", [](CPDF& p, auto, auto, auto l) { return p.CreateOCMD(0, &l, kAbsurd); }, "CreateOCMD"},
      {"layer state action without handles", [](CPDF& p, auto, auto, auto) { return p.CreateSetOCGStateAction(nullptr, 1, nullptr, 0, nullptr, 0, false); }, "CreateSetOCGStateAction"},
      {"layer state action with an absurd count", [](CPDF& p, auto, auto, auto l) { return p.CreateSetOCGStateAction(&l, kAbsurd, nullptr, 0, nullptr, 0, false); }, "CreateSetOCGStateAction"},
      {"print ranges without an array", [](CPDF& p, auto, auto, auto) { return p.SetPrintSettings(0, 0, 1, 0, nullptr, 2); }, "SetPrintSettings"},
      {"print ranges with an absurd count", [](CPDF& p, auto, auto, auto) { return p.SetPrintSettings(0, 0, 1, 0, ranges, 0x7FFFFFFF); }, "SetPrintSettings"},
      {"print ranges that fit", [](CPDF& p, auto, auto, auto) { return p.SetPrintSettings(0, 0, 1, 0, ranges, 2); }, nullptr},
      // Texts with lengths.
      {"text without characters", [](CPDF& p, auto, auto, auto) { return p.WriteTextA(10, 10, nullptr, 5); }, "WriteText"},
      {"continued text without characters", [](CPDF& p, auto, auto, auto) { return p.AddContinueTextA(nullptr, 5); }, "AddContinueText"},
      {"glyph test without characters", [](CPDF& p, auto, auto, auto) { return p.TestGlyphsA(0, nullptr, 5); }, "TestGlyphs"},
      {"content without bytes", [](CPDF& p, auto, auto, auto) { return p.SetContent(nullptr, 10); }, "SetContent"},
      {"content with a negative length", [](CPDF& p, auto, auto, auto) { return p.SetContent(text, -1); }, "SetContent"},
      {"metadata without bytes removes it", [](CPDF& p, auto, auto, auto) { return p.SetMetadata(0, 0, nullptr, 10); }, nullptr},
      {"attachment without bytes", [](CPDF& p, auto, auto, auto) { return p.AttachFileExA(nullptr, 10, "a.txt", "", false); }, "AttachFileEx"},
      {"font without bytes", [](CPDF& p, auto, auto, auto) { return p.LoadFont(nullptr, 100, 0, 10, true, 2); }, "LoadFont"},
      {"output intent without bytes", [](CPDF& p, auto, auto, auto) { return p.AddOutputIntentEx(nullptr, 100); }, "AddOutputIntentEx"},
      {"profile without bytes", [](CPDF& p, auto, auto, auto) { return p.CreateICCBasedColorSpaceEx(nullptr, 100); }, "CreateICCBasedColorSpaceEx"},
      {"conversion of no text is no text", [](CPDF& p, auto, auto, auto) { return p.ConvToUnicode(nullptr, 2) ? -1 : 0; }, nullptr},
      // Records.
      {"raw image without a record", [](CPDF& p, auto, auto, auto) { return p.InsertRawImageEx(0, 0, 10, 10, nullptr); }, "InsertRawImageEx"},
      {"raw image without pixels", [](CPDF& p, auto, auto, auto) {
         // Value initialisation leaves Buffer null, and that is the fault this case is about.
         TPDFRawImage r{};
         r.StructSize = sizeof r; r.BitsPerComponent = 8; r.NumComponents = 3; r.Width = 4; r.Height = 4;
         // The sizes agree with each other: 4 pixels of 3 bytes make a stride of 12, and 4 rows
         // make 48. Only the pixels are absent.
         r.Stride = 12; r.BufSize = 48;
         return p.InsertRawImageEx(0, 0, 10, 10, &r);
       }, "InsertRawImageEx"},
      {"raw image larger than its buffer", [](CPDF& p, auto, auto, auto) {
         static const std::uint8_t pixels[48] = {};
         TPDFRawImage r{};
         r.StructSize = sizeof r; r.Buffer = pixels; r.BitsPerComponent = 8; r.NumComponents = 3;
         // The stride fits the width (4000 * 3 = 12000), but 4000 rows need 48000000 bytes and the
         // buffer has 48.
         r.Width = 4000; r.Height = 4000; r.Stride = 12000; r.BufSize = sizeof pixels;
         return p.InsertRawImageEx(0, 0, 10, 10, &r);
       }, "InsertRawImageEx"},
      {"line parameters with a wrong size word", [](CPDF& p, auto, auto, auto) {
         TLineAnnotParms r{};
         r.StructSize = 3;
         return p.SetLineAnnotParms(0, -1, 10, &r);
       }, "SetLineAnnotParms"},
      {"barcode with a wrong size word", [](CPDF& p, auto, auto, auto) {
         TPDFBarcode r{};
         r.StructSize = 5;
         // Symbology is filled in here, unlike in the next case, so the size word is what is
         // wrong.
         r.Symbology = "QR";
         return p.CreateBarcodeField("bc", -1, 10, 10, 50, 50, &r);
       }, "CreateBarcodeField"},
      {"barcode without symbology", [](CPDF& p, auto, auto, auto) {
         TPDFBarcode r{};
         // The size word is right this time, and Symbology keeps its zeroed value.
         r.StructSize = sizeof r;
         return p.CreateBarcodeField("bc2", -1, 10, 10, 50, 50, &r);
       }, "CreateBarcodeField"},
      {"field record with a wrong size word", [](CPDF& p, auto, auto, auto) {
         TPDFFieldEx r{};
         r.StructSize = 12;
         return p.GetFieldEx(0, &r);
       }, "GetFieldEx"},
      {"field record missing", [](CPDF& p, auto, auto, auto) { return p.GetFieldEx(0, nullptr); }, "GetFieldEx"},
      {"error record missing", [](CPDF& p, auto, auto, auto) { return p.GetErrLogMessage(0, nullptr); }, "GetErrLogMessage"},
  };
  for (const Case& c : cases) {
    auto doc = std::make_unique<Document>();
    // A failed setup ends the whole test here, whereas the EXPECT checks below let the remaining
    // cases run. Passing it also proves that the layer handle is not negative, which the cast to
    // unsigned in the next statement needs.
    ASSERT_TRUE(doc->ready) << g_message;
    const double result = c.call(doc->pdf, doc->ink, doc->highlight, static_cast<std::uint32_t>(doc->layer));
    if (c.failsIn) {
      EXPECT_LT(result, 0) << c.name;
      // Searching backwards from position 0 can match only at the start, so the result is 0 when
      // the message begins with the operation name and npos otherwise. A name further along in the
      // text does not count.
      EXPECT_EQ(g_message.rfind(c.failsIn, 0), 0u) << c.name << ": \"" << g_message << "\"";
    } else {
      EXPECT_GE(result, 0) << c.name << ": " << g_message;
      // A result that is not negative is not enough: the call must also have reported nothing.
      EXPECT_EQ(g_message, "") << c.name;
    }
    // The document is still whole: the page closes.
    EXPECT_EQ(doc->pdf.EndPage(), 0) << c.name << ": " << g_message;
  }
}

}  // namespace

}  // namespace hostile_caller_arrays_test

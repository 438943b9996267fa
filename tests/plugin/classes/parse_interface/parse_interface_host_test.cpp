// ParseContent through the host: a TarvoniParseInterfaceZVK object's events
// receive the open page's operators, text and images in content order.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "document_fixture.h"
#include "hand_made_pdf.h"
#include "run_tool.h"

namespace parse_interface_host_test {

namespace {

using simhost::Object;
using simhost::String;

// Runs ParseContent on pages built through the simulated host and checks what the events of the
// parse object deliver. The handlers are plain functions attached by address, so they share their
// state with the tests through globals: most of them turn their arguments into one line of text,
// which Answer appends to gEvents. SetUp resets that list, the stop number and the host pointer; a
// test then fills a page, attaches handlers, parses and compares the lines. The image lifetime
// tests attach a handler that locks and collects the image objects instead, and must unlock these
// themselves.
std::vector<std::string> gEvents;
// Borrowed from the fixture in SetUp, because the handlers have no other way to reach the host;
// valid only while a test runs.
simhost::Runtime* gHost = nullptr;
Object* gDocument = nullptr;
// Counted from 0. The default of -1 matches no event, since the index compared with it is taken
// after the line is added and is at least 0.
std::int32_t gStopAfter = -1;  // the event number that answers 1

// The %g format drops trailing zeros, so 12.0 becomes "12" and integers passed as doubles read
// like integers. It keeps six significant digits, which is enough for the values used here.
std::string Num(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%g", v);
  return buffer;
}

// Adds the line first, so the index of the last element is the number of this event. With
// gStopAfter at 1 the second event still gets recorded and then answers 1.
std::int32_t Answer(const std::string& line) {
  gEvents.push_back(line);
  return static_cast<std::int32_t>(gEvents.size()) - 1 == gStopAfter ? 1 : 0;
}

std::int32_t OnMoveTo(Object*, std::intptr_t, double x, double y) { return Answer("m " + Num(x) + " " + Num(y)); }
std::int32_t OnLineTo(Object*, std::intptr_t, double x, double y) { return Answer("l " + Num(x) + " " + Num(y)); }
std::int32_t OnRectangle(Object*, std::intptr_t, double x, double y, double w, double h) {
  return Answer("re " + Num(x) + " " + Num(y) + " " + Num(w) + " " + Num(h));
}
std::int32_t OnClosePath(Object*, std::intptr_t, std::int32_t mode) { return Answer("paint " + Num(mode)); }
std::int32_t OnSave(Object*) { return Answer("q"); }
std::int32_t OnRestore(Object*) { return Answer("Q"); }
// This event returns nothing to the parser, so the result of Answer is dropped and a stop number
// that falls on it stops nothing. The same holds for the other void handlers.
void OnMulMatrix(Object*, std::intptr_t, Object* matrix) { Answer(matrix ? "cm" : "cm nil"); }
// Records the four fixed components and the length of the component array, which is its upper
// bound plus one. For "0 0 1 rg" that gives "fill 3: 0 0 1 0 array 3": the fourth component is
// unused and reads 0.
void OnFillColor(Object*, std::intptr_t, std::int32_t n, double c1, double c2, double c3, double c4, Object* colors,
                 std::int32_t, Object*) {
  Answer("fill " + Num(n) + ": " + Num(c1) + " " + Num(c2) + " " + Num(c3) + " " + Num(c4) + " array " +
         Num(static_cast<double>(gHost->UBound(colors) + 1)));
}
// The suffixes appear only when the handle or the info object is nil, so a test that looks for the
// line up to its end also checks that both were there.
void OnSetFont(Object*, std::intptr_t, std::int32_t, bool, String* name, std::int32_t, double size, std::intptr_t handle,
               Object* info) {
  Answer("font " + simhost::Runtime::Bytes(name) + " " + Num(size) + (handle ? "" : " no handle") +
         (info ? "" : " no info"));
}
// Folds the checks into the line itself: a nil matrix or a source array whose length differs from
// count adds words that make the expected text fail to match. The strings come from the Text
// property of the kerning records, one bracketed part per record.
std::int32_t OnShowTextArrayW(Object*, Object* source, Object* matrix, Object* kerning, std::int32_t count, double,
                              bool) {
  std::string line = "text " + Num(count) + (matrix ? "" : " nil matrix");
  if (gHost->UBound(source) != count - 1) line += " source count wrong";
  // UBound is the last valid index, so the loop includes it.
  for (std::int64_t i = 0; i <= gHost->UBound(kerning); ++i) {
    // ArrayElement gives the address of the element, which itself holds the object pointer.
    Object* record = *static_cast<Object**>(gHost->ArrayElement(kerning, i));
    bool found = false;
    simhost::Value text = gHost->GetProperty(record, "Text", &found);
    if (auto s = std::get_if<String*>(&text)) {
      line += " [" + gHost->Convert(*s, kUTF8) + "]";
      // The string read from the property carries a reference of its own, given back once its text
      // has been copied into the line.
      gHost->Unlock(*s);
    }
  }
  return Answer(line);
}
// A width that does not arrive as an integer is recorded as "?", which no expected line contains.
std::int32_t OnInsertImage(Object*, Object* image) {
  bool found = false;
  simhost::Value width = gHost->GetProperty(image, "Width", &found);
  const std::int64_t* w = std::get_if<std::int64_t>(&width);
  return Answer("image " + (w ? Num(static_cast<double>(*w)) : std::string("?")));
}

// Keeps the event's image object, as a host program that collects them does.
std::vector<Object*> gKeptImages;
// The lock keeps the object alive after the handler returns, so the test that attaches this must
// unlock each collected object. Nothing is added to gEvents, and 0 lets the parse go on.
std::int32_t OnInsertImageKeep(Object*, Object* image) {
  gHost->Lock(image);
  gKeptImages.push_back(image);
  return 0;
}

std::int32_t OnBeginLayer(Object*, std::int32_t layer, bool invisible) {
  return Answer("begin layer " + Num(layer) + (invisible ? " hidden" : ""));
}
// Answers 1: the pattern's cell is not parsed.
std::int32_t OnBeginPattern(Object*, std::intptr_t, bool fill, std::int32_t type, Object*, Object*, double xStep,
                            double yStep) {
  Answer("pattern " + Num(type) + (fill ? " fill" : "") + " steps " + Num(xStep) + " " + Num(yStep));
  // Here 1 skips the cell and does not end the parse: the pattern test expects ParseContent to
  // succeed although this handler answers 1.
  return 1;
}
void OnEndLayer(Object*, std::int32_t layer, bool invisible) {
  Answer("end layer " + Num(layer) + (invisible ? " hidden" : ""));
}

// Holds one parse object per test and the helpers that prepare a page and parse it. gKeptImages is
// not reset here, so the tests that collect images clear it themselves.
class ParseInterfaceHost : public DocumentTest {
 protected:
  // The base SetUp comes first, since the document and the host it prepares are used below.
  // Resetting gStopAfter keeps the value set by the stop test from reaching a later one.
  void SetUp() override {
    DocumentTest::SetUp();
    gEvents.clear();
    gHost = &host;
    gDocument = doc;
    gStopAfter = -1;
    parse = host.NewInstance("TarvoniParseInterfaceZVK");
    ASSERT_NE(parse, nullptr);
  }
  void TearDown() override {
    // TearDown also runs when the assertion in SetUp fails, and then parse is still nil.
    if (parse) host.Unlock(parse);
    DocumentTest::TearDown();
  }
  // The cast to void* removes the type of each handler, so the compiler cannot check it against
  // its event: parameters and return type must match the event's declaration exactly. Layer and
  // pattern events are left to the tests that need them.
  void AttachAll() {
    host.AttachEvent(parse, "MoveTo", reinterpret_cast<void*>(&OnMoveTo));
    host.AttachEvent(parse, "LineTo", reinterpret_cast<void*>(&OnLineTo));
    host.AttachEvent(parse, "Rectangle", reinterpret_cast<void*>(&OnRectangle));
    host.AttachEvent(parse, "ClosePath", reinterpret_cast<void*>(&OnClosePath));
    host.AttachEvent(parse, "SaveGraphicState", reinterpret_cast<void*>(&OnSave));
    host.AttachEvent(parse, "RestoreGraphicState", reinterpret_cast<void*>(&OnRestore));
    host.AttachEvent(parse, "MulMatrix", reinterpret_cast<void*>(&OnMulMatrix));
    host.AttachEvent(parse, "SetFillColor", reinterpret_cast<void*>(&OnFillColor));
    host.AttachEvent(parse, "SetFont", reinterpret_cast<void*>(&OnSetFont));
    host.AttachEvent(parse, "ShowTextArrayW", reinterpret_cast<void*>(&OnShowTextArrayW));
    host.AttachEvent(parse, "InsertImage", reinterpret_cast<void*>(&OnInsertImage));
  }
  // A failing ASSERT leaves this helper but not the test that called it, which then goes on with
  // its next line.
  void NewPage() {
    ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
    ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  }
  // Parses with flags 0. Tests that read decoded pixels from an event's image call ParseContent
  // themselves with the decompress flag.
  bool Parse(Object* target) {
    return host.Call<bool>(doc, "ParseContent(ParseInterface as TarvoniParseInterfaceZVK, flags as integer) as boolean",
                           target, std::int32_t(0));
  }

  // A reference owned by the fixture, released in TearDown.
  Object* parse = nullptr;
};

// Covers state, matrix, colour, path and paint operators in a single stream and compares the
// complete list, so an extra, lost or reordered event fails.
TEST_F(ParseInterfaceHost, EventsFollowTheContentInOrder) {
  NewPage();
  ASSERT_TRUE(host.Call<bool>(doc, "SetContent(buffer as string) as Boolean",
                              Text("q 1 0 0 1 5 5 cm 0 0 1 rg 10 20 m 30 40 l S Q")));
  AttachAll();
  ASSERT_TRUE(Parse(parse));
  // The points keep the numbers written in the content: the matrix moves by 5 5, yet the path
  // still starts at 10 20, because applying the matrix is left to the receiver.
  const std::vector<std::string> expected = {"q", "cm", "fill 3: 0 0 1 0 array 3", "m 10 20", "l 30 40", "paint 1",
                                             "Q"};
  EXPECT_EQ(gEvents, expected);
  ReleaseTexts();
}

// Text and an image written by the document's own methods may bring further operators with them,
// so this looks for single lines rather than comparing the complete list.
TEST_F(ParseInterfaceHost, TextAndImagesArriveAsHostObjects) {
  NewPage();
  ASSERT_GE(host.Call<std::int32_t>(doc, "SetFont", Text("Helvetica"), std::int32_t(0), 12.0, false, std::int32_t(2)),
            0);
  ASSERT_TRUE(host.Call<bool>(doc, "WriteText(PosX as double, PosY as double, aText as string) as Boolean", 50.0,
                              700.0, Text("Hello host")));
  Object* block = host.NewMemoryBlock(24);
  auto* bytes = static_cast<std::uint8_t*>(host.MemoryBlockData(block));
  // 4 x 2 pixels of 3 bytes make 24 bytes; the highest value, 23 * 10 = 230, still fits a byte.
  for (int i = 0; i < 24; ++i) bytes[i] = static_cast<std::uint8_t>(i * 10);
  const std::int32_t image = host.Call<std::int32_t>(
      doc,
      "InsertRawImage(Memory as MemoryBlock, BitsPerPixel as integer, ColorCount as integer, ImgWidth as integer, "
      "ImgHeight as integer, PosX as double, PosY as double, ScaleWidth as double, ScaleHeight as double) as integer",
      block, 24, 0, 4, 2, 100.0, 100.0, 50.0, 50.0);
  host.Unlock(block);
  ASSERT_GE(image, 0);
  AttachAll();
  ASSERT_TRUE(Parse(parse));
  std::string all;
  // The newline after each event lets the searches below match up to the end of a line, so "font
  // Helvetica 12" followed by " no handle" is not accepted.
  for (const std::string& e : gEvents) all += e + "\n";
  EXPECT_NE(all.find("font Helvetica 12\n"), std::string::npos) << all;
  EXPECT_NE(all.find("text 1 [Hello host]\n"), std::string::npos) << all;
  EXPECT_NE(all.find("image 4\n"), std::string::npos) << all;
  // The text was written before the image, and the events must keep that order.
  EXPECT_LT(all.find("text 1"), all.find("image 4")) << all;
  ReleaseTexts();
}

// The image object of the image event describes data the parser keeps:
// giving it back frees nothing of the engine's, so an image object the host
// takes from GetImageObj afterwards keeps its pixels.
TEST_F(ParseInterfaceHost, ReleasingAnImageEventObjectLeavesTheEnginesImageAlone) {
  NewPage();
  Object* block = host.NewMemoryBlock(24);
  auto* bytes = static_cast<std::uint8_t*>(host.MemoryBlockData(block));
  for (int i = 0; i < 24; ++i) bytes[i] = static_cast<std::uint8_t>(i * 10);
  const std::int32_t handle = host.Call<std::int32_t>(
      doc,
      "InsertRawImage(Memory as MemoryBlock, BitsPerPixel as integer, ColorCount as integer, ImgWidth as integer, "
      "ImgHeight as integer, PosX as double, PosY as double, ScaleWidth as double, ScaleHeight as double) as integer",
      block, 24, 0, 4, 2, 100.0, 100.0, 50.0, 50.0);
  host.Unlock(block);
  ASSERT_GE(handle, 0);
  gKeptImages.clear();
  host.AttachEvent(parse, "InsertImage", reinterpret_cast<void*>(&OnInsertImageKeep));
  ASSERT_TRUE(Parse(parse));
  ASSERT_EQ(gKeptImages.size(), 1u);

  constexpr std::int32_t pfDecomprAllImages = 2, ifmPNG = 2;
  Object* image = host.Call<Object*>(doc, "GetImageObj", std::uint32_t(handle), pfDecomprAllImages);
  ASSERT_NE(image, nullptr);
  const simhost::Value buffer = host.GetProperty(image, "Buffer");
  const auto* pixels = std::get_if<String*>(&buffer);
  ASSERT_TRUE(pixels && *pixels);
  // Copies the bytes, because the string is unlocked on the next line and the copy is needed as
  // the reference to the end of the test.
  const std::string decoded = simhost::Runtime::Bytes(*pixels);
  host.Unlock(*pixels);
  ASSERT_EQ(decoded.size(), 24u);
  // The release under test. It comes after the pixels were copied and before the engine's image is
  // read again, so damage done by it would show in the PNG file.
  for (Object* kept : gKeptImages) host.Unlock(kept);
  gKeptImages.clear();

  // Writing the image object into a PNG file reads the engine's data behind it.
  const std::string png = TempPath("image.png");
  Object* file = host.NewFolderItem(png);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateImage", file, ifmPNG));
  host.Unlock(file);
  EXPECT_TRUE(host.Call<bool>(doc, "AddImage(Filter as integer, Flags as integer, Image as TarvoniImageZVK) as boolean",
                              std::int32_t(0), std::int32_t(0), image));
  ASSERT_TRUE(host.Call<bool>(doc, "CloseImage as boolean"));
  host.Unlock(image);
  const std::string ppm = TempPath("image.ppm");
  // Turns the PNG into a PPM, whose plain header is followed by the raw RGB bytes.
  test_tools::RunTool("pngtopnm '" + png + "' > '" + ppm + "'");
  const std::string written = ReadFile(ppm);
  // Without this check a shorter file would make the subtraction below wrap around and substr
  // throw.
  ASSERT_GE(written.size(), decoded.size());
  // The header's length does not matter this way: the last 24 bytes of the file are the 4 x 2 RGB
  // pixels.
  EXPECT_EQ(written.substr(written.size() - decoded.size()), decoded);
}

// An image event's object kept by the handler holds the event's data after
// the parse: it is written into an image file with the pixels the event
// decoded.
TEST_F(ParseInterfaceHost, AKeptImageEventObjectKeepsItsDataAfterTheParse) {
  NewPage();
  Object* block = host.NewMemoryBlock(24);
  auto* bytes = static_cast<std::uint8_t*>(host.MemoryBlockData(block));
  for (int i = 0; i < 24; ++i) bytes[i] = static_cast<std::uint8_t>(i * 10);
  const std::int32_t handle = host.Call<std::int32_t>(
      doc,
      "InsertRawImage(Memory as MemoryBlock, BitsPerPixel as integer, ColorCount as integer, ImgWidth as integer, "
      "ImgHeight as integer, PosX as double, PosY as double, ScaleWidth as double, ScaleHeight as double) as integer",
      block, 24, 0, 4, 2, 100.0, 100.0, 50.0, 50.0);
  host.Unlock(block);
  ASSERT_GE(handle, 0);
  gKeptImages.clear();
  host.AttachEvent(parse, "InsertImage", reinterpret_cast<void*>(&OnInsertImageKeep));
  constexpr std::int32_t pfDecomprAllImages = 2, ifmPNG = 2;
  // The decompress flag makes the event's image carry decoded pixels, which the 24 byte check
  // below relies on.
  ASSERT_TRUE(host.Call<bool>(doc, "ParseContent(ParseInterface as TarvoniParseInterfaceZVK, flags as integer) as boolean",
                              parse, pfDecomprAllImages));
  ASSERT_EQ(gKeptImages.size(), 1u);
  Object* kept = gKeptImages[0];
  const simhost::Value buffer = host.GetProperty(kept, "Buffer");
  const auto* pixels = std::get_if<String*>(&buffer);
  ASSERT_TRUE(pixels && *pixels);
  const std::string decoded = simhost::Runtime::Bytes(*pixels);
  host.Unlock(*pixels);
  ASSERT_EQ(decoded.size(), 24u);
  // Another parse decodes the image again meanwhile.
  ASSERT_TRUE(host.Call<bool>(doc, "ParseContent(ParseInterface as TarvoniParseInterfaceZVK, flags as integer) as boolean",
                              parse, pfDecomprAllImages));
  ASSERT_EQ(gKeptImages.size(), 2u);
  // Drops the object of the second parse while the first is still held, so the first has to
  // survive both the new decoding and this release.
  host.Unlock(gKeptImages[1]);

  const std::string png = TempPath("kept_event.png");
  Object* file = host.NewFolderItem(png);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateImage", file, ifmPNG));
  host.Unlock(file);
  // The kept object is used after both parses ended, and is unlocked only when the image file is
  // closed.
  EXPECT_TRUE(host.Call<bool>(doc, "AddImage(Filter as integer, Flags as integer, Image as TarvoniImageZVK) as boolean",
                              std::int32_t(0), std::int32_t(0), kept));
  ASSERT_TRUE(host.Call<bool>(doc, "CloseImage as boolean"));
  host.Unlock(kept);
  gKeptImages.clear();
  const std::string ppm = TempPath("kept_event.ppm");
  test_tools::RunTool("pngtopnm '" + png + "' > '" + ppm + "'");
  const std::string written = ReadFile(ppm);
  ASSERT_GE(written.size(), decoded.size());
  EXPECT_EQ(written.substr(written.size() - decoded.size()), decoded);
}

// An inline image has no image object of the document behind it: its event
// object, kept after the parse, still points at its own samples.
TEST_F(ParseInterfaceHost, AKeptInlineImageEventObjectPointsAtItsOwnData) {
  std::string samples;
  // 2 x 2 pixels of 3 bytes make 12 samples with the values 50 to 61. These are digits and
  // punctuation, so the data holds no space and no letters that could be read as the closing EI.
  for (int i = 0; i < 12; ++i) samples += static_cast<char>(50 + i);
  // The references in the objects count from 1 in list order: catalog, page tree, page, content
  // stream.
  const std::string pdf = hand_made_pdf::BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
       hand_made_pdf::Stream("", "q 40 0 0 40 10 10 cm BI /W 2 /H 2 /CS /RGB /BPC 8 ID " + samples + " EI Q")});
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  ASSERT_EQ(host.Call<std::int32_t>(
                doc, "OpenImportBuffer(Buffer as string, PwdType as integer = 0, Password as string = \"\") as integer",
                Text(pdf, 0xFFFF), std::int64_t(0), Text("")),
            0);
  ASSERT_EQ(host.Call<std::int32_t>(doc, "ImportPDFFile", std::int32_t(1), 1.0, 1.0), 1);
  // ParseContent reads the open page, so the imported page has to be opened for editing first.
  ASSERT_TRUE(host.Call<bool>(doc, "EditPage", std::int32_t(1)));
  gKeptImages.clear();
  host.AttachEvent(parse, "InsertImage", reinterpret_cast<void*>(&OnInsertImageKeep));
  constexpr std::int32_t pfDecomprAllImages = 2;
  ASSERT_TRUE(host.Call<bool>(doc, "ParseContent(ParseInterface as TarvoniParseInterfaceZVK, flags as integer) as boolean",
                              parse, pfDecomprAllImages));
  // The page is closed before the kept object is read, so its data cannot lean on the page still
  // being open.
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  ASSERT_EQ(gKeptImages.size(), 1u);
  Object* kept = gKeptImages[0];
  // Makes sure the event really came from the inline image and not from an image object of the
  // document.
  EXPECT_EQ(std::get<bool>(host.GetProperty(kept, "InlineImage")), true);
  // Blocks of the samples' size taken meanwhile reuse whatever was freed.
  std::vector<void*> others;
  for (int i = 0; i < 64; ++i) {
    others.push_back(std::malloc(samples.size() + 1));
    // 0xEE is 238, outside the sample range of 50 to 61, so samples lying in reused memory would
    // no longer compare equal.
    std::memset(others.back(), 0xEE, samples.size() + 1);
  }
  const std::int64_t size = std::get<std::int64_t>(host.GetProperty(kept, "BufferSize"));
  // The property holds the address as an integer. The memory belongs to the kept object, which is
  // why it is unlocked only after the comparison.
  const auto* data =
      reinterpret_cast<const char*>(static_cast<std::intptr_t>(std::get<std::int64_t>(host.GetProperty(kept, "BufferPtr"))));
  // The size is checked first, as it decides how many bytes are read through the pointer.
  ASSERT_EQ(size, static_cast<std::int64_t>(samples.size()));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(data, static_cast<std::size_t>(size)), samples);
  for (void* p : others) std::free(p);
  host.Unlock(kept);
  gKeptImages.clear();
  ReleaseTexts();
}

// A layer arrives as the handle the document's layer methods gave it.
TEST_F(ParseInterfaceHost, LayersArriveWithTheirDocumentHandles) {
  NewPage();
  const char* const kCreate =
      "CreateOCG(name as string, DisplayInUI as boolean, Visible as boolean, Intent as integer) as integer";
  const std::int32_t shown = host.Call<std::int32_t>(doc, kCreate, Text("Shown"), true, true, std::int32_t(0));
  const std::int32_t hidden = host.Call<std::int32_t>(doc, kCreate, Text("Hidden"), true, false, std::int32_t(0));
  ASSERT_EQ(shown, 0);
  ASSERT_EQ(hidden, 1);
  // The layers are used in the reverse order of their creation, so a handler that received a
  // running number instead of the handle would record 0 before 1.
  for (const std::int32_t layer : {hidden, shown}) {
    ASSERT_TRUE(host.Call<bool>(doc, "BeginLayer(OCG as UInt32) as boolean", static_cast<std::uint32_t>(layer)));
    // Gives the layer some content. No MoveTo handler is attached, so it leaves no line in the
    // expected list.
    ASSERT_TRUE(host.Call<bool>(doc, "MoveTo(PosX as double, PosY as double) as Boolean", 1.0, 2.0));
    ASSERT_TRUE(host.Call<bool>(doc, "EndLayer as boolean"));
  }
  host.AttachEvent(parse, "BeginLayer", reinterpret_cast<void*>(&OnBeginLayer));
  host.AttachEvent(parse, "EndLayer", reinterpret_cast<void*>(&OnEndLayer));
  ASSERT_TRUE(Parse(parse));
  // The parser reports no layer object at the end of a layer: -1 there.
  const std::vector<std::string> expected = {"begin layer 1 hidden", "end layer -1", "begin layer 0",
                                             "end layer -1"};
  EXPECT_EQ(gEvents, expected);
  ReleaseTexts();
}

// A tiling pattern of the document arrives with the steps it tiles with.
TEST_F(ParseInterfaceHost, PatternsArriveWithTheirSteps) {
  NewPage();
  constexpr std::int32_t fmFill = 3;
  // The cell repeats every 20 units in both directions while its square covers only 10, so the
  // steps recorded cannot be taken from the size of the drawing.
  const std::int32_t tile = host.Call<std::int32_t>(doc, "BeginPattern", std::int32_t(0), std::int32_t(1), 20.0, 20.0);
  ASSERT_GE(tile, 0);
  ASSERT_TRUE(host.Call<bool>(doc, "Rectangle", 0.0, 0.0, 10.0, 10.0, fmFill));
  ASSERT_TRUE(host.Call<bool>(doc, "EndPattern"));
  ASSERT_TRUE(host.Call<bool>(doc, "ApplyPattern", tile, std::int32_t(0), std::int32_t(0)));
  ASSERT_TRUE(host.Call<bool>(doc, "Rectangle", 40.0, 40.0, 100.0, 100.0, fmFill));
  host.AttachEvent(parse, "BeginPattern", reinterpret_cast<void*>(&OnBeginPattern));
  ASSERT_TRUE(Parse(parse));
  // Rectangle events have no handler here, so the pattern is the one line recorded.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"pattern 0 fill steps 20 20"}));
  ReleaseTexts();
}

// Four events would follow from the content, but the second one answers 1: the line to 3 3 and the
// painting are not delivered, and ParseContent returns false.
TEST_F(ParseInterfaceHost, AHandlerAnsweringOneStopsTheParse) {
  NewPage();
  ASSERT_TRUE(host.Call<bool>(doc, "SetContent(buffer as string) as Boolean", Text("1 1 m 2 2 l 3 3 l S")));
  AttachAll();
  gStopAfter = 1;
  EXPECT_FALSE(Parse(parse));
  EXPECT_EQ(gEvents, (std::vector<std::string>{"m 1 1", "l 2 2"}));
  ReleaseTexts();
}

// With nil as the interface the content is still parsed and the call succeeds; no handler is
// attached, and the list stays as SetUp cleared it.
TEST_F(ParseInterfaceHost, ANilInterfaceParsesWithoutEvents) {
  NewPage();
  ASSERT_TRUE(host.Call<bool>(doc, "SetContent(buffer as string) as Boolean", Text("1 1 m 2 2 l S")));
  EXPECT_TRUE(Parse(nullptr));
  EXPECT_TRUE(gEvents.empty());
  ReleaseTexts();
}

} // namespace

}  // namespace parse_interface_host_test

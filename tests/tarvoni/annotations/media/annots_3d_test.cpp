// 3D annotations made through the engine operations: artwork streams of
// U3D and PRC data, views with projection, rendering mode, lighting and
// background, activation, the instantiate script, go-to-3D-view actions
// and the poster. qpdf checks the file and shows every companion
// dictionary; pdftoppm draws the poster; bad input gives engine errors.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "annot_json.h"
#include "rendered_page.h"
#include "tarvoni/annotations/media/pdf_3d_types.h"
#include "tarvoni/annotations/pdf_annot_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/navigation_errors.h"
#include "tarvoni/colour/pdf_color_value.h"

namespace annots_3d_test {

using namespace engineobj_test;
using namespace annot_json;
using Tarvoni::CPDF;
namespace Err = Tarvoni::EngineErr;
using DOCDRV::MakeErrCode;

// Builds a PDF through the CPDF calls, closes it, and compares the objects read back from the
// closed file as text. A test calls Begin first, which writes the U3D input and opens the document
// and a page. It then makes annotations, views and actions, passing annotations by handle and
// views by pointer. Close ends the page and the file before anything reads it. The poster tests go
// on to the form content or to rendered pixels, while the error test looks at return codes,
// LastError and the annotation count, using the constants below.
constexpr std::int32_t kNullView = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 332);
// Expected for a field of view of 180.5 or -0.5; 0 and 180 themselves are accepted.
constexpr std::int32_t kBadFOV = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 331);
// Expected when the current colour space for the frame is a Separation space.
constexpr std::int32_t kBadColorSpace = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 359);
// Expected for a view whose name is an empty string.
constexpr std::int32_t kNullString = MakeErrCode(DOCDRV::E_VALUE_ERROR, 150);
// Expected for an artwork file that exists but holds no bytes. A path that cannot be opened gives
// Err::kCannotOpenFile instead.
constexpr std::int32_t kFileTooShort = MakeErrCode(DOCDRV::E_FILE_ERROR, 160);

// A U3D file as far as its header block: the content is not interpreted.
std::string U3DBytes() {
  // The length is passed because the literal holds a zero byte: without it the string would end
  // after "U3D".
  std::string data("U3D\0", 4);
  // Brings the data to 64 bytes. The products run up to 413 and the cast keeps the low byte, so i
  // = 37 gives 259 and is stored as 3.
  for (int i = 0; i < 60; ++i) data += static_cast<char>(i * 7);
  return data;
}

// A BMP of one colour, 8 x 8 unless given; w * 3 a multiple of 4, so that
// the rows need no padding.
std::string SolidBMP(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint32_t w = 8, std::uint32_t h = 8) {
  // 54 bytes of headers plus three bytes a pixel: an 8 x 8 image takes 54 + 192 = 246 bytes.
  const std::uint32_t size = 54 + w * h * 3;
  std::string bmp(54, '\0');
  // Stores a number low byte first, as BMP headers need, whatever the byte order of the host. It
  // writes into the 54 bytes that exist already, so the offset must not exceed 50.
  auto put32 = [&bmp](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, size);
  // The pixels start right behind the 14-byte file header and the 40-byte info header.
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  // Plane count and bits per pixel are 16-bit fields; their high bytes are zero from the fill, so
  // setting the low byte is enough.
  bmp[26] = 1;
  bmp[28] = 24;
  // BMP keeps a pixel as blue, green, red. As the pixels are all alike, the bottom-up row order
  // makes no difference.
  for (std::uint32_t i = 0; i < w * h; ++i) {
    bmp += static_cast<char>(b);
    bmp += static_cast<char>(g);
    bmp += static_cast<char>(r);
  }
  return bmp;
}

// Holds one document per test. GoogleTest makes a new fixture object for each test, so nothing
// carries over from one to the next.
class Annots3D : public ::testing::Test {
 protected:
  // Returns void because the ASSERT macros need that. A failed ASSERT leaves Begin but not the
  // test that called it.
  void Begin(const std::string& name) {
    path = TmpPath(PerTest(name));
    u3d = TmpPath(PerTest("model.u3d"));
    WriteFile(u3d, U3DBytes());
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf.Append(), 0);
  }
  // Uses EXPECT where Begin uses ASSERT, as a function that returns a value cannot hold the fatal
  // macros. The page must end before the file closes, and qpdf can read the file only once it is
  // closed. The result is the object listing that the tests search.
  std::string Close() {
    EXPECT_EQ(pdf.EndPageEx("EndPage", true), 0);
    EXPECT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
    std::string out;
    EXPECT_TRUE(QpdfCheck(path, &out)) << out;
    return CompactObjects(path);
  }

  CPDF pdf;
  // Both are set by Begin and are empty before it.
  std::string path, u3d;
};

TEST_F(Annots3D, AnnotationViewsAndActionsAreWrittenWithTheirDictionaries) {
  Begin("annot_3d.pdf");
  // "Part" comes back as /NM. No poster image is given, yet an appearance is expected further
  // down.
  const std::int32_t annot = pdf.Create3DAnnot(50, 300, 300, 300, "Ann", "Part", u3d.c_str(), nullptr);
  ASSERT_GE(annot, 0) << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.GetAnnotType(annot), Tarvoni::at3D);
  // Twelve numbers, the last three being the translation; /C2W is expected to list them in this
  // same order.
  const double matrix[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20, -300};
  void* front = pdf.Create3DView(static_cast<std::uint32_t>(annot), "Front", true, matrix, 50, Tarvoni::rmWireframe,
                                 Tarvoni::lsCAD);
  ASSERT_NE(front, nullptr) << pdf.GetErrorMessage();
  // Colours hold red in the lowest byte, green in the next and blue in the third, so this value is
  // pure green and becomes [0,1,0].
  EXPECT_EQ(pdf.Create3DBackground(front, 0x00FF00), 0);
  // With a perspective projection the last argument is the field of view, written as /FOV 30. The
  // 12 does not appear in the expected dictionary, where /PS is the name /Min.
  EXPECT_EQ(pdf.Create3DProjection(front, Tarvoni::pt3DPerspective, Tarvoni::st3DMin, 12, 30), 0);
  // A second default view sends the first one to the artwork's view list.
  void* top = pdf.Create3DView(static_cast<std::uint32_t>(annot), "Top", true, nullptr, 0, Tarvoni::rmNotSet,
                               Tarvoni::lsNotSet);
  ASSERT_NE(top, nullptr);
  // 20 and 40 are passed as plain numbers to reach the fallback for modes the engine does not
  // know.
  void* side = pdf.Create3DView(static_cast<std::uint32_t>(annot), "Side", false, nullptr, 0, 20, 40);
  ASSERT_NE(side, nullptr);
  // With an orthographic projection and a scale given by value, 4 becomes /PS and 2.5 becomes /OS.
  EXPECT_EQ(pdf.Create3DProjection(side, Tarvoni::pt3DOrthographic, Tarvoni::st3DValue, 4, 2.5), 0);
  // The transparency flag travels in the same argument as the handle, so the engine has to
  // separate the two before it looks up the annotation. The expected /3DA shows it as
  // /Transparent.
  EXPECT_EQ(pdf.Set3DAnnotProps(static_cast<std::uint32_t>(annot) | Tarvoni::TRANSP_3D_ANNOT, Tarvoni::at3D_PageOpen,
                                Tarvoni::dt3D_PageInvisible, Tarvoni::it3D_AppDefault, Tarvoni::di3D_Instantiated, false,
                                true),
            0);
  // The length counts the characters without the closing zero: 8 here and 14 in the next call.
  EXPECT_EQ(pdf.Set3DAnnotScript(static_cast<std::uint32_t>(annot), "first();", 8), 0);
  EXPECT_EQ(pdf.Set3DAnnotScript(static_cast<std::uint32_t>(annot), "host.spin = 1;", 14), 0);
  // An action takes its target either from a view pointer, as here, or from a named view when the
  // pointer is null, as in the next one.
  const std::int32_t toFront = pdf.Create3DGotoViewAction(static_cast<std::uint32_t>(annot), front, 0);
  ASSERT_GE(toFront, 0);
  const std::int32_t toNext = pdf.Create3DGotoViewAction(static_cast<std::uint32_t>(annot), nullptr, Tarvoni::nv3DNext);
  ASSERT_GE(toNext, 0);
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otCatalogObj, 1, toFront, 0), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otCatalogObj, 17, toNext, 0), 0) << pdf.GetErrorMessage();
  const std::string objects = Close();

  const std::vector<std::string> annots = ObjectsWith(objects, "/3D");
  ASSERT_EQ(annots.size(), 1u);
  const std::string& a = annots[0];
  // The dictionary is compared whole, braces included, so an additional key fails the test as well
  // as a missing one. The listing has the keys in sorted order, and the expected text depends on
  // that.
  EXPECT_NE(a.find("\"/3DA\":{\"/A\":\"/PO\",\"/D\":\"/PI\",\"/DIS\":\"/I\",\"/NP\":true,\"/TB\":false,"
                   "\"/Transparent\":true}"),
            std::string::npos)
      << a;
  EXPECT_NE(a.find("\"/Contents\":\"u:3D Model\""), std::string::npos) << a;
  EXPECT_NE(a.find("\"/NM\":\"u:Part\""), std::string::npos) << a;
  EXPECT_NE(a.find("\"/AP\":{\"/N\":\""), std::string::npos) << a;
  EXPECT_EQ(a.find("\"/3DI\""), std::string::npos) << a;
  // The artwork stream: U3D data, the other views, the script.
  const std::string artwork = ObjectNumbered(objects, RefOf(a, "/3DD"));
  // The kind comes from the extension of the file name, here ".u3d".
  EXPECT_NE(artwork.find("\"/Subtype\":\"/U3D\""), std::string::npos) << artwork;
  EXPECT_NE(artwork.find("\"/VA\":[\""), std::string::npos) << artwork;
  // The script is a stream object of its own, reached through a reference in the artwork.
  const std::string script = ObjectNumbered(objects, RefOf(artwork, "/OnInstantiate"));
  EXPECT_NE(script.find("\"stream\""), std::string::npos) << script;
  // The default view is the last one made with the flag.
  const std::string topView = ObjectNumbered(objects, RefOf(a, "/3DV"));
  EXPECT_NE(topView.find("\"/XN\":\"u:Top\""), std::string::npos) << topView;
  // Made without a matrix: the camera comes from the artwork, so the view
  // names no camera key.
  EXPECT_EQ(topView.find("\"/MS\""), std::string::npos) << topView;
  EXPECT_EQ(topView.find("\"/RM\""), std::string::npos) << topView;
  EXPECT_EQ(topView.find("\"/LS\""), std::string::npos) << topView;
  // Finds the views by type, so the default view and those in the artwork's list are counted
  // together.
  const std::vector<std::string> views = ObjectsWithKey(objects, "/Type", "/3DView");
  ASSERT_EQ(views.size(), 3u);
  std::string frontView, sideView;
  // Sorted out by name, so the test does not depend on the order in which the views are written.
  for (const std::string& v : views) {
    if (v.find("u:Front") != std::string::npos) frontView = v;
    if (v.find("u:Side") != std::string::npos) sideView = v;
  }
  EXPECT_NE(frontView.find("\"/C2W\":[1,0,0,0,1,0,0,0,1,10,20,-300]"), std::string::npos) << frontView;
  EXPECT_NE(frontView.find("\"/MS\":\"/M\""), std::string::npos) << frontView;
  EXPECT_NE(frontView.find("\"/CO\":50"), std::string::npos) << frontView;
  EXPECT_NE(frontView.find("\"/RM\":{\"/Subtype\":\"/Wireframe\"}"), std::string::npos) << frontView;
  EXPECT_NE(frontView.find("\"/LS\":{\"/Subtype\":\"/CAD\"}"), std::string::npos) << frontView;
  EXPECT_NE(frontView.find("\"/BG\":{\"/C\":[0,1,0]}"), std::string::npos) << frontView;
  EXPECT_NE(frontView.find("\"/P\":{\"/FOV\":30,\"/OS\":1,\"/PS\":\"/Min\",\"/Subtype\":\"/P\"}"), std::string::npos)
      << frontView;
  // Unknown rendering modes and lighting schemes are written as Solid and None.
  EXPECT_NE(sideView.find("\"/RM\":{\"/Subtype\":\"/Solid\"}"), std::string::npos) << sideView;
  EXPECT_NE(sideView.find("\"/LS\":{\"/Subtype\":\"/None\"}"), std::string::npos) << sideView;
  EXPECT_NE(sideView.find("\"/P\":{\"/OS\":2.5,\"/PS\":4,\"/Subtype\":\"/O\"}"), std::string::npos) << sideView;
  // The actions point at the annotation and at the view or a named view.
  const std::vector<std::string> actions = ObjectsWithKey(objects, "/S", "/GoTo3DView");
  ASSERT_EQ(actions.size(), 2u);
  // Skips the five characters "\"obj:"; atoi then stops at the blank behind the object number.
  const int annotNumber = std::atoi(a.c_str() + 5);  // "\"obj:N 0 R\""
  for (const std::string& act : actions) EXPECT_EQ(RefOf(act, "/TA"), annotNumber) << act;
  // The two actions may come in either order, so each condition is collected over both and checked
  // after the loop.
  bool named = false, byView = false;
  for (const std::string& act : actions) {
    named = named || act.find("\"/V\":\"/N\"") != std::string::npos;
    byView = byView || ObjectNumbered(objects, RefOf(act, "/V")).find("u:Front") != std::string::npos;
  }
  EXPECT_TRUE(named);
  EXPECT_TRUE(byView);
  const std::string report = MediaRequirements(path);
  EXPECT_EQ(MediaFaults(report), "") << report;
  // An empty fault list would also result if a check had not run at all. Looking for the "checked"
  // line of each kind rules that out.
  for (const char* kind : {"3D stream", "3D activation", "3DView", "3D projection", "3D rendering mode", "3D lighting",
                           "3D background", "GoTo3DView action"})
    EXPECT_NE(report.find(std::string("checked ") + kind + "\n"), std::string::npos) << kind << "\n" << report;
}

TEST_F(Annots3D, PosterShowsTheImageInsideTheFrame) {
  Begin("annot_3d_poster.pdf");
  const std::string image = TmpPath(PerTest("poster.bmp"));
  WriteFile(image, SolidBMP(255, 0, 0));
  // Blue is the third byte in an engine colour, while SolidBMP takes red first: the frame is blue
  // and the image red, so the two can be told apart in the rendering.
  ASSERT_EQ(pdf.SetStrokeColor(0xFF0000), 0);  // blue frame
  // Leaves 188 x 138 inside the frame. The square image is fitted to the height, 138 x 138, and
  // centred, so it covers x from 131 to 269 on the page.
  ASSERT_EQ(pdf.SetLineWidth(6), 0);
  const std::int32_t annot = pdf.Create3DAnnot(100, 400, 200, 150, nullptr, nullptr, u3d.c_str(), image.c_str());
  ASSERT_GE(annot, 0) << pdf.GetErrorMessage();
  const std::string objects = Close();
  const std::string a = First(ObjectsWith(objects, "/3D"));
  EXPECT_NE(a.find("\"/C\":[0,0,1]"), std::string::npos) << a;

  // At 72 dpi a pixel is a point, which makes the frame six pixels wide. With -singlefile the
  // output name gets ".ppm" and no page number.
  test_tools::RunTool("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + path + "' '" + path + ".p'");
  const rendered_page::Raster page = rendered_page::ReadPPM(path + ".p.ppm");
  // Stops here when the tool has left no readable picture, before any pixel is looked up.
  ASSERT_GT(page.width, 0);
  // Rectangle from (100, 400) to (300, 550) in page space.
  EXPECT_TRUE(rendered_page::Near(page.At(200, 475), {255, 0, 0}, 8)) << rendered_page::Str(page.At(200, 475));
  // 1.5 points inside the left edge, which is within the 6-point frame and well away from the
  // image.
  EXPECT_TRUE(rendered_page::Near(page.At(101.5, 475), {0, 0, 255}, 8)) << rendered_page::Str(page.At(101.5, 475));
  // 20 points left of the annotation, where the page must stay white.
  EXPECT_TRUE(rendered_page::Near(page.At(80, 475), {255, 255, 255}, 8));
}

// A poster image twice as wide as high keeps its proportions: fitted to
// the width inside the frame (196 x 98 in a 200 x 150 poster with border
// width 2) and centred in the height, with the page showing above and below.
TEST_F(Annots3D, PosterImageKeepsItsProportions) {
  Begin("annot_3d_poster_fit.pdf");
  const std::string image = TmpPath(PerTest("wide.bmp"));
  // 16 pixels make rows of 48 bytes, a multiple of 4 as SolidBMP needs.
  WriteFile(image, SolidBMP(255, 0, 0, 16, 8));
  ASSERT_EQ(pdf.SetLineWidth(2), 0);
  ASSERT_GE(pdf.Create3DAnnot(100, 400, 200, 150, nullptr, nullptr, u3d.c_str(), image.c_str()), 0)
      << pdf.GetErrorMessage();
  Close();
  // Width 200 - 2 * 2 = 196, height 196 * 8 / 16 = 98, left offset 2, and bottom offset (150 - 98)
  // / 2 = 26.
  EXPECT_NE(FirstFormContent(path).find("196 0 0 98 2 26 cm"), std::string::npos) << FirstFormContent(path);
  // Drawn by two renderers, so the result does not rest on how one of them reads the form; the
  // tool name goes into each message.
  for (const auto& [tool, page] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(page.width, 0) << tool;
    // The image covers 426 to 524 in page space.
    EXPECT_TRUE(rendered_page::Near(page.At(200, 475), {255, 0, 0}, 8)) << tool << rendered_page::Str(page.At(200, 475));
    // The bands between image and frame run from 402 to 426 and from 524 to 548. Both samples lie
    // 14 points from the image.
    for (const double y : {412.0, 538.0})
      EXPECT_TRUE(rendered_page::Near(page.At(200, y), {255, 255, 255}, 8)) << tool << " " << y << " "
                                                                             << rendered_page::Str(page.At(200, y));
  }
}

// Border width 0 is the thinnest line a device draws, not an invisible
// border: the poster holds a hairline frame in the annotation's colour.
TEST_F(Annots3D, PosterOfBorderWidthZeroHasAHairlineFrame) {
  Begin("annot_3d_poster_hairline.pdf");
  ASSERT_EQ(pdf.SetLineWidth(0), 0);
  ASSERT_GE(pdf.Create3DAnnot(50, 300, 100, 80, nullptr, nullptr, u3d.c_str(), nullptr), 0) << pdf.GetErrorMessage();
  Close();
  const std::string content = FirstFormContent(path);
  EXPECT_NE(content.find("0 w"), std::string::npos) << content;
  // The rectangle is in the form's own coordinates, so it starts at 0 0 and not at 50 300. With no
  // line width there is no inset, and it has the full 100 x 80.
  EXPECT_NE(content.find("0 0 100 80 re"), std::string::npos) << content;
}

TEST_F(Annots3D, ArtworkKindFollowsTheFileExtension) {
  Begin("annot_3d_kinds.pdf");
  const std::string dir = TmpPath(PerTest("kinds3d"));
  RunTool("mkdir -p '" + dir + "'");
  struct TCase {
    const char* name;
    bool prc;
  };
  // The extension counts in either case, but it needs a dot with a name before it. "prc" has no
  // dot, ".prc" starts with its dot, and "sub/.prc" shows that the directory part does not count
  // as that name.
  const TCase cases[] = {{"part.PRC", true}, {"part.prc", true}, {"part.u3d", false},
                         {"prc", false},     {".prc", false},    {"sub/.prc", false}};
  // Must exist before the loop writes "sub/.prc" into it.
  RunTool("mkdir -p '" + dir + "/sub'");
  for (const TCase& c : cases) {
    const std::string file = dir + "/" + c.name;
    // The files all hold the same U3D bytes, so only the name can make a difference.
    WriteFile(file, U3DBytes());
    // The name is also stored as /NM, by which the loop below finds the case again. An empty
    // poster path is accepted like a null one.
    ASSERT_GE(pdf.Create3DAnnot(50, 50, 40, 40, nullptr, c.name, file.c_str(), ""), 0) << c.name;
  }
  const std::string objects = Close();
  const std::vector<std::string> annots = ObjectsWith(objects, "/3D");
  ASSERT_EQ(annots.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    const std::string artwork = ObjectNumbered(objects, RefOf(annots[i], "/3DD"));
    const bool prc = artwork.find("\"/Subtype\":\"/PRC\"") != std::string::npos;
    const std::string& a = annots[i];
    // Annotations are written in creation order; the name tells which.
    for (const TCase& c : cases) {
      // Prefix and closing quote make this an exact match; otherwise "prc" would be found in
      // "part.prc" and ".prc" in "sub/.prc".
      if (a.find(std::string("\"/NM\":\"u:") + c.name + "\"") != std::string::npos) {
        EXPECT_EQ(prc, c.prc) << c.name;
      }
    }
  }
}

// A script given as UTF-8 is stored in the engine's 8-bit code page: the
// euro sign and a curly quote keep their codes there, a character outside
// it becomes "?".
TEST_F(Annots3D, ScriptGivenAsUTF8IsStoredInTheEightBitCodePage) {
  Begin("annot_3d_script_utf8.pdf");
  const std::int32_t annot = pdf.Create3DAnnot(50, 300, 100, 100, nullptr, nullptr, u3d.c_str(), nullptr);
  ASSERT_GE(annot, 0) << pdf.GetErrorMessage();
  // Has to be set before the script is passed, since it tells the engine how to read the 8-bit
  // string.
  pdf.SetGStateFlags(Tarvoni::EngineFlags::gfAnsiStringIsUTF8, false);
  // Holds the euro sign, the right single quote, an e with acute accent and a Chinese character,
  // in 3, 3, 2 and 3 bytes. The length passed counts UTF-8 bytes, 16 in all, while 9 bytes are
  // stored.
  const std::string script = "s='\xE2\x82\xAC\xE2\x80\x99\xC3\xA9\xE4\xB8\x80';";
  ASSERT_EQ(pdf.Set3DAnnotScript(static_cast<std::uint32_t>(annot), script.c_str(),
                                 static_cast<std::int32_t>(script.size())),
            0);
  Close();
  // Reads the decoded stream as hex. The first and last groups are the ASCII text around the four
  // characters, which become 80, 92, e9 and 3f; the line break comes from print.
  EXPECT_EQ(RunTool("/usr/bin/python3 -c \"import pikepdf, sys; pdf = pikepdf.open(sys.argv[1]); "
                    "print(pdf.pages[0].Annots[0]['/3DD'].OnInstantiate.read_bytes().hex())\" '" + path + "'"),
            "733d27" "8092e9" "3f273b\n");
}

TEST_F(Annots3D, BadInputGivesEngineErrorsAndLeavesNothingBehind) {
  Begin("annot_3d_errors.pdf");
  const std::int32_t annot = pdf.Create3DAnnot(50, 300, 100, 100, nullptr, nullptr, u3d.c_str(), nullptr);
  ASSERT_GE(annot, 0);
  const auto handle = static_cast<std::uint32_t>(annot);
  // A handle that exists but belongs to another kind of annotation, so the calls below must check
  // the kind as well as the range.
  const std::int32_t link = pdf.WebLinkA(50, 50, 20, 20, "https://example.org");
  ASSERT_GE(link, 0);
  void* view = pdf.Create3DView(handle, "V", false, nullptr, 0, Tarvoni::rmNotSet, Tarvoni::lsNotSet);
  ASSERT_NE(view, nullptr);
  const std::string empty = TmpPath(PerTest("empty.u3d"));
  WriteFile(empty, "");
  // Taken after the two good annotations and before the failing calls, so it is the count that
  // must still hold afterwards.
  const std::int32_t before = pdf.GetAnnotCount();
  // Its address is not null but is no view either; the engine has to turn it down by other means
  // than a null test.
  int bogus = 0;
  struct TCase {
    const char* what;
    std::int32_t result;
    std::int32_t expected;
  };
  // The calls run while the table is built, from top to bottom, and the loop only compares the
  // results kept. LastError would therefore not fit the single rows, so each row relies on its
  // return code.
  const TCase cases[] = {
      {"missing artwork file", pdf.Create3DAnnot(0, 0, 10, 10, nullptr, nullptr, "/nonexistent/m.u3d", nullptr),
       Err::kCannotOpenFile},
      {"empty artwork file", pdf.Create3DAnnot(0, 0, 10, 10, nullptr, nullptr, empty.c_str(), nullptr), kFileTooShort},
      {"no artwork file", pdf.Create3DAnnot(0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), Err::kCannotOpenFile},
      {"missing poster image", pdf.Create3DAnnot(0, 0, 10, 10, nullptr, nullptr, u3d.c_str(), "/nonexistent/p.png"),
       Err::kCannotOpenFile},
      {"background without view", pdf.Create3DBackground(nullptr, 0), kNullView},
      {"background of a foreign value", pdf.Create3DBackground(&bogus, 0), Err::kInvalidHandle},
      {"projection without view", pdf.Create3DProjection(nullptr, 0, 0, 1, 0), kNullView},
      {"perspective wider than 180", pdf.Create3DProjection(view, 1, 0, 1, 180.5), kBadFOV},
      {"negative field of view", pdf.Create3DProjection(view, 0, 0, 1, -0.5), kBadFOV},
      {"props of a link", pdf.Set3DAnnotProps(static_cast<std::uint32_t>(link), 0, 0, 0, 0, true, false),
       Err::kInvalidHandle},
      {"props out of range", pdf.Set3DAnnotProps(0x00FFFFFF, 0, 0, 0, 0, true, false), Err::kInvalidHandle},
      {"script of a link", pdf.Set3DAnnotScript(static_cast<std::uint32_t>(link), "x", 1), Err::kInvalidHandle},
      {"script with a negative length", pdf.Set3DAnnotScript(handle, "x", -5), Err::kInvalidValue},
      {"script with an absurd length", pdf.Set3DAnnotScript(handle, "x", 0x7FFFFFFF), Err::kInvalidValue},
      {"action out of range", pdf.Create3DGotoViewAction(0x7FFFFFFF, nullptr, 0), Err::kInvalidHandle},
      {"action to a foreign view", pdf.Create3DGotoViewAction(handle, &bogus, 0), Err::kInvalidHandle},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  // Failed creations leave no annotation behind.
  EXPECT_EQ(pdf.GetAnnotCount(), before);
  // Perspective accepts both ends of its range.
  EXPECT_EQ(pdf.Create3DProjection(view, 1, 0, 1, 0), 0);
  // The upper end belongs to the range: 180 passes where 180.5 was refused.
  EXPECT_EQ(pdf.Create3DProjection(view, 1, 0, 1, 180), 0);

  // Views: bad handles and names give 0 and report the error.
  struct TViewCase {
    const char* what;
    std::uint32_t handle;
    const char* name;
    const double* matrix;
    std::int32_t expected;
  };
  // Only the last of the twelve numbers is infinite, so a check that stopped early would miss it.
  const double notFinite[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1.0 / 0.0};
  const TViewCase views[] = {
      {"view of a link", static_cast<std::uint32_t>(link), "V", nullptr, Err::kInvalidHandle},
      {"view out of range", 1000, "V", nullptr, Err::kInvalidHandle},
      {"view without name", handle, "", nullptr, kNullString},
      {"view with a matrix that is not finite", handle, "V", notFinite, Err::kInvalidValue},
  };
  // A view call has no code to return, only a null pointer. LastError must be read before the next
  // engine call.
  for (const TViewCase& v : views) {
    EXPECT_EQ(pdf.Create3DView(v.handle, v.name, false, v.matrix, 0, 0, 0), nullptr) << v.what;
    EXPECT_EQ(pdf.LastError(), v.expected) << v.what;
  }
  // The same rule for the number after the matrix, the one written as /CO.
  EXPECT_EQ(pdf.Create3DView(handle, "V", false, nullptr, 1.0 / 0.0, 0, 0), nullptr);
  EXPECT_EQ(pdf.LastError(), Err::kInvalidValue);

  // A spot colour for the frame cannot be written into the annotation.
  const std::int32_t spot = pdf.CreateSeparationCS("Gold", Tarvoni::esDeviceCMYK, -1, 0x0020FF00u);
  ASSERT_GE(spot, 0) << pdf.GetErrorMessage();
  // Makes the spot colour space current, so the frame colour of the next annotation comes from it.
  ASSERT_GE(pdf.SetExtColorSpace(spot), 0);
  EXPECT_EQ(pdf.Create3DAnnot(0, 0, 10, 10, nullptr, nullptr, u3d.c_str(), nullptr), kBadColorSpace);
  // The refusal comes for a valid artwork file, and here too no annotation may remain.
  EXPECT_EQ(pdf.GetAnnotCount(), before);
  ASSERT_GE(pdf.SetColorSpace(Tarvoni::esDeviceRGB), 0);
  // After all the refused calls the document must still close and pass qpdf.
  Close();
}

} // namespace annots_3d_test

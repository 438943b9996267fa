// Rich-media annotations: the file becomes an embedded asset played by one
// configuration and instance, with FlashVars as parameters; settings,
// activation, presentation and windows (which only imported files carry)
// are written as the reference lays them out. qpdf checks the result.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "annot_json.h"
#include "tarvoni/annotations/media/pdf_rich_media.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/document/pdf_document.h"

namespace rich_media_test {

using namespace engineobj_test;
using namespace annot_json;
using namespace Tarvoni;
namespace Err = Tarvoni::EngineErr;

// Each expected code is built from an error class and a number, so the error cases compare the
// exact value and not merely its sign.
constexpr std::int32_t kTooSmall = DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 227);
constexpr std::int32_t kNullString = DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 150);
constexpr std::int32_t kFileTooShort = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 160);

// Reinterprets the pointer without copying: the text must outlive the call it is passed to, as the
// local string wide does below.
const std::uint16_t* W(const char16_t* text) { return reinterpret_cast<const std::uint16_t*>(text); }

// SetUp opens a document with one page and writes a small movie file beside it. A test then adds
// annotations, and Close ends the page, has qpdf check the file and returns its objects as compact
// JSON text. The tests search that text and follow object numbers from the annotation down to the
// asset.
class RichMedia : public ::testing::Test {
 protected:
  void SetUp() override {
    path = TmpPath(PerTest("rich_media.pdf"));
    RunTool("mkdir -p '" + TmpPath(PerTest("clips")) + "'");
    movie = TmpPath(PerTest("clips") + "/intro.swf");
    // The length of 8 is needed because the header contains zero bytes: built from the bare
    // literal, the string would end after five characters. With the filler the file has 48 bytes.
    WriteFile(movie, std::string("FWS\x0A\x20\x00\x00\x00", 8) + std::string(40, 'x'));
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf.Append(), 0);
  }
  // The page has to end before the file is closed, and the file has to be closed before qpdf reads
  // it. The checks are EXPECT because a fatal ASSERT cannot be used in a function that returns a
  // value.
  std::string Close() {
    EXPECT_EQ(pdf.EndPageEx("EndPage", true), 0);
    EXPECT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
    std::string out;
    EXPECT_TRUE(QpdfCheck(path, &out)) << out;
    return CompactObjects(path);
  }

  CPDF pdf;
  std::string path, movie;
};

TEST_F(RichMedia, FileBecomesAnAssetPlayedByOneConfiguration) {
  // This annotation goes through the flat function, which takes the engine's address; the next one
  // calls the wide member function.
  const std::int32_t withVars = RichMediaAnnotA(&pdf, 50, 500, 200, 150, 0, movie.c_str(), nullptr, "loop=1&speed=2");
  ASSERT_GE(withVars, 0) << pdf.GetErrorMessage();
  // Widening character by character is right only while the path is plain ASCII.
  const std::u16string wide(movie.begin(), movie.end());
  // A width of 1.01 lies just above the limit, since BadArgumentsGiveEngineErrors has 1.0 refused.
  // The empty FlashVars should act like none at all.
  const std::int32_t plain = pdf.RichMediaAnnotW(300, 500, 1.01, 150, 0, W(wide.c_str()), nullptr, W(u""));
  ASSERT_GE(plain, 0) << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.GetAnnotType(plain), atRichMedia);
  const std::string objects = Close();

  const std::vector<std::string> annots = ObjectsWith(objects, "/RichMedia");
  ASSERT_EQ(annots.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string& a = annots[i];
    EXPECT_NE(a.find("\"/RichMediaContent\":{\"/Assets\":\""), std::string::npos) << a;
    EXPECT_NE(a.find("\"/Configurations\":[\""), std::string::npos) << a;
    EXPECT_EQ(a.find("\"/RichMediaSettings\""), std::string::npos) << a;
    // The asset tree names the file by its last path part.
    const std::string tree = ObjectNumbered(objects, RefOf(a, "/Assets"));
    EXPECT_NE(tree.find("\"/Names\":[\"u:intro.swf\",\""), std::string::npos) << tree;
    const std::size_t at = a.find("\"/Configurations\":[\"");
    // The searched text is 20 characters long, so atoi starts at the object number inside the
    // quoted reference and stops at the space after it. The instance is reached in the same way
    // with an offset of 15.
    const int configNumber = std::atoi(a.c_str() + at + 20);
    const std::string config = ObjectNumbered(objects, configNumber);
    EXPECT_NE(config.find("\"/Subtype\":\"/Flash\""), std::string::npos) << config;
    EXPECT_NE(config.find("\"/Type\":\"/RichMediaConfiguration\""), std::string::npos) << config;
    const std::size_t in = config.find("\"/Instances\":[\"");
    // Fatal, because the position is used as an offset just below.
    ASSERT_NE(in, std::string::npos) << config;
    const std::string instance = ObjectNumbered(objects, std::atoi(config.c_str() + in + 15));
    EXPECT_NE(instance.find("\"/Type\":\"/RichMediaInstance\""), std::string::npos) << instance;
    EXPECT_EQ(instance.find("\"/Subtype\""), std::string::npos) << instance;
    const std::string spec = ObjectNumbered(objects, RefOf(instance, "/Asset"));
    EXPECT_NE(spec.find("\"/EF\":{\"/F\":\""), std::string::npos) << spec;
    if (i == 0) {
      const std::string params = ObjectNumbered(objects, RefOf(instance, "/Params"));
      EXPECT_NE(params.find("\"/FlashVars\":\"u:loop=1&speed=2\""), std::string::npos) << params;
      EXPECT_NE(params.find("\"/Type\":\"/RichMediaParams\""), std::string::npos) << params;
    } else {
      // Empty FlashVars leave no parameter object behind, not an empty one.
      EXPECT_EQ(instance.find("\"/Params\""), std::string::npos) << instance;
    }
  }
}

// The fields only imported files fill: settings with activation and
// deactivation, animation, presentation in a window, cue points.
TEST_F(RichMedia, SettingsActivationAndPresentationAreWrittenWithTheirDefaultsLeftOut) {
  // The FlashVars matter here: the test writes through instance->Params further down, and an
  // annotation with empty variables is written without /Params.
  const std::int32_t handle = pdf.RichMediaAnnotA(50, 500, 200, 150, 0, movie.c_str(), nullptr, "a=1");
  ASSERT_GE(handle, 0) << pdf.GetErrorMessage();
  // The handle doubles as the index into the document's annotation list, and the downcast holds
  // because this handle came from RichMediaAnnotA.
  auto& annot = static_cast<CPDFRichMediaAnnot&>(*pdf.Doc().Annots[static_cast<std::size_t>(handle)]);
  CPDFRichMediaConfig* config = (*annot.Content.Configurations)[0];
  CPDFRichMediaInstance* instance = (*config->Instances)[0];
  auto cue = std::make_unique<CPDFCuePoint>();
  cue->Subtype = "Navigation";
  ASSERT_EQ(cue->Name.SetValue("start", 5, DOCDRV::CString::kWinAnsi), 0);
  instance->Params->CuePoints.push_back(std::move(cue));
  instance->Params->Binding = "Foreground";
  annot.Settings = std::make_unique<CPDFRichMediaSettings>();
  annot.Settings->Activation = std::make_unique<CPDFRichMediaActivate>();
  CPDFRichMediaActivate& act = *annot.Settings->Activation;
  act.Condition = "PO";
  act.Configuration = config;
  act.Animation = std::make_unique<CPDFRichMediaAnimation>();
  // Zero must appear in the file as /PlayCount 0; it does not count as a value that was left
  // unset.
  act.Animation->PlayCount = 0;
  act.Animation->Subtype = "Linear";
  act.Presentation = std::make_unique<CPDFRichMediaPresentation>();
  act.Presentation->Style = "Windowed";
  act.Presentation->Toolbar = 0;
  act.Presentation->Window = std::make_unique<CPDFRichMediaWindow>();
  // The order is default, maximum, minimum: 320, 640 and 160 come back as /Default 320, /Max 640
  // and /Min 160. The height stays unset and must not be written.
  act.Presentation->Window->Width = std::make_unique<TRichMediaSize>(320, 640, 160);
  act.Presentation->Window->Position = std::make_unique<TRichMediaPosition>();
  act.Presentation->Window->Position->VAlign = "Near";
  annot.Settings->Deactivation = std::make_unique<CPDFRichMediaDeActivate>();
  annot.Settings->Deactivation->Condition = "PC";
  const std::string objects = Close();

  const std::string a = First(ObjectsWith(objects, "/RichMedia"));
  EXPECT_NE(a.find("\"/RichMediaSettings\":{\"/Activation\":\""), std::string::npos) << a;
  EXPECT_NE(a.find("\"/Deactivation\":{\"/Condition\":\"/PC\"}"), std::string::npos) << a;
  const std::size_t at = a.find("\"/RichMediaSettings\":{\"/Activation\":\"");
  const std::string activation = ObjectNumbered(objects, std::atoi(a.c_str() + at + 37));
  // Matching up to the closing brace also proves that no further key was written. The presentation
  // below is matched whole for the same reason, and there the toolbar value 0 has become false.
  EXPECT_NE(activation.find("\"/Animation\":{\"/PlayCount\":0,\"/Subtype\":\"/Linear\"}"), std::string::npos)
      << activation;
  EXPECT_NE(activation.find("\"/Condition\":\"/PO\""), std::string::npos) << activation;
  EXPECT_NE(activation.find("\"/Presentation\":{\"/Style\":\"/Windowed\",\"/Toolbar\":false,\"/Window\":{"
                            "\"/Position\":{\"/VAlign\":\"/Near\"},\"/Width\":{\"/Default\":320,\"/Max\":640,"
                            "\"/Min\":160}}}"),
            std::string::npos)
      << activation;
  EXPECT_NE(activation.find("\"/Type\":\"/RichMediaActivation\""), std::string::npos) << activation;
  // The configuration reached through both owners is one object.
  EXPECT_EQ(ObjectsWithKey(objects, "/Type", "/RichMediaConfiguration").size(), 1u);
  const std::vector<std::string> cues = ObjectsWithKey(objects, "/Type", "/CuePoint");
  ASSERT_EQ(cues.size(), 1u);
  EXPECT_NE(cues[0].find("\"/Name\":\"u:start\""), std::string::npos) << cues[0];
  EXPECT_EQ(cues[0].find("\"/Time\""), std::string::npos) << cues[0];
  const std::vector<std::string> params = ObjectsWithKey(objects, "/Type", "/RichMediaParams");
  ASSERT_EQ(params.size(), 1u);
  EXPECT_NE(params[0].find("\"/Binding\":\"/Foreground\""), std::string::npos) << params[0];
  const std::string report = MediaRequirements(path);
  EXPECT_EQ(MediaFaults(report), "") << report;
  // An empty fault list would also come from a checker that found nothing to look at, so each kind
  // must be reported as checked. The newline keeps a kind from matching the start of a longer
  // name.
  for (const char* kind : {"RichMediaContent", "RichMediaConfiguration", "RichMediaInstance", "RichMediaParams",
                           "RichMediaActivation", "RichMediaPresentation", "RichMediaDeactivation"})
    EXPECT_NE(report.find(std::string("checked ") + kind + "\n"), std::string::npos) << kind << "\n" << report;
}

// An 8-bit path reaches the file system as it was given, in both text modes,
// also when it is not UTF-8 (a Latin-1 file name on disk); the asset is
// named after it.
TEST_F(RichMedia, LatinOnePathsAreOpenedAsGiven) {
  // The byte E9 is é in Latin-1 and is not valid UTF-8 in front of a dot, so opening succeeds only
  // if the path is passed on unconverted.
  const std::string latin = TmpPath(PerTest("clips") + "/caf\xE9.swf");
  WriteFile(latin, std::string("FWS\x0A\x20\x00\x00\x00", 8) + std::string(40, 'y'));
  const std::uint32_t flags = static_cast<std::uint32_t>(pdf.GetGStateFlags());
  for (const bool utf8Mode : {false, true}) {
    SCOPED_TRACE(utf8Mode);
    // The first round sets the flags saved above, the second passes 32 for UTF-8 mode. The saved
    // flags are put back after the loop.
    pdf.SetGStateFlags(utf8Mode ? 32 : flags, !utf8Mode);
    ASSERT_GE(pdf.RichMediaAnnotA(50, 500, 200, 150, 0, latin.c_str(), nullptr, nullptr), 0) << pdf.GetErrorMessage();
  }
  pdf.SetGStateFlags(flags, true);
  const std::string objects = Close();
  const std::vector<std::string> specs = ObjectsWithKey(objects, "/Type", "/Filespec");
  ASSERT_EQ(specs.size(), 2u);
  // The name is text in the file, so the single byte E9 must come back as the character é, which
  // qpdf's JSON holds in UTF-8.
  for (const std::string& spec : specs) EXPECT_NE(spec.find("caf\u00e9.swf"), std::string::npos) << spec;
}

TEST_F(RichMedia, BadArgumentsGiveEngineErrors) {
  const std::string empty = TmpPath(PerTest("empty.swf"));
  WriteFile(empty, "");
  struct TCase {
    const char* what;
    std::int32_t result;
    std::int32_t expected;
  };
  // The calls run while the array is being filled, one after another on the same document, and the
  // loop afterwards only compares results. A width of exactly 1 is already too small. The height
  // 0.0 / 0.0 is NaN, for which every ordered comparison is false, so a simple "not greater than
  // 1" must be phrased to catch it. A missing file and an existing file without bytes give
  // different codes.
  const TCase cases[] = {
      {"width of 1", pdf.RichMediaAnnotA(0, 0, 1.0, 50, 0, movie.c_str(), nullptr, nullptr), kTooSmall},
      {"height not a number", pdf.RichMediaAnnotA(0, 0, 50, 0.0 / 0.0, 0, movie.c_str(), nullptr, nullptr), kTooSmall},
      {"no file", pdf.RichMediaAnnotA(0, 0, 50, 50, 0, nullptr, nullptr, nullptr), kNullString},
      {"empty file name", pdf.RichMediaAnnotW(0, 0, 50, 50, 0, W(u""), nullptr, nullptr), kNullString},
      {"missing file", pdf.RichMediaAnnotA(0, 0, 50, 50, 0, "/nonexistent/a.swf", nullptr, nullptr),
       Err::kCannotOpenFile},
      {"empty file", pdf.RichMediaAnnotA(0, 0, 50, 50, 0, empty.c_str(), nullptr, nullptr), kFileTooShort},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  // A refused call must leave no annotation behind, and the document must still close as a valid
  // PDF.
  EXPECT_EQ(pdf.GetAnnotCount(), 0);
  Close();
}

// The annotation takes the stroke colour with its colour space: RGB and
// CMYK keep their components, any other space (here a separation) gives
// one gray component.
TEST_F(RichMedia, StrokeColourKeepsItsColourSpace) {
  ASSERT_EQ(pdf.SetStrokeColor(0x0000FF), 0);
  ASSERT_GE(pdf.RichMediaAnnotA(10, 10, 100, 100, 0, movie.c_str(), nullptr, nullptr), 0);
  ASSERT_EQ(pdf.SetStrokeColorSpace(1), 0);
  const std::uint8_t cmyk[4] = {0, 0, 255, 0};
  // The colour space is selected first, so that these four bytes are taken as CMYK components.
  ASSERT_EQ(pdf.SetStrokeColorEx(cmyk, 4), 0);
  ASSERT_GE(pdf.RichMediaAnnotA(10, 150, 100, 100, 0, movie.c_str(), nullptr, nullptr), 0);
  const std::int32_t spot = pdf.CreateSeparationCS("Spot", 1, 0, 0x00FF00FF);
  ASSERT_GE(spot, 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.SetExtStrokeColorSpace(spot), 0);
  const std::uint8_t tint = 200;
  ASSERT_EQ(pdf.SetStrokeColorEx(&tint, 1), 0);
  ASSERT_GE(pdf.RichMediaAnnotA(10, 300, 100, 100, 0, movie.c_str(), nullptr, nullptr), 0);
  const std::string objects = Close();
  const std::vector<std::string> annots = ObjectsWith(objects, "/RichMedia");
  ASSERT_EQ(annots.size(), 3u) << objects;
  // Components are bytes divided by 255: red in the low byte of 0x0000FF gives 1,0,0, the CMYK
  // bytes 0,0,255,0 give 0,0,1,0, and the tint 200 gives 200 / 255 = 0.78431. The annotations are
  // expected in the order they were created.
  const char* expected[] = {"\"/C\":[1,0,0]", "\"/C\":[0,0,1,0]", "\"/C\":[0.78431]"};
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NE(annots[i].find(expected[i]), std::string::npos) << annots[i];
}

} // namespace rich_media_test

// Sub-dictionaries of annotations and fields that import reads into engine
// objects (rich-media content and settings, screen actions and icons, 3D
// views with their parts and units, barcode parameters, transparency
// groups in colour spaces the page names nowhere else) are written back
// with every key and value of the source: dict_compare.py lists what the
// output lacks.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "hand_made_files.h"
#include "import_fixture.h"
#include "script_facts.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/reader/reader_test_support.h"
#include "test_requirements.h"

namespace import_kept_dictionaries_test {

using namespace Tarvoni;
using engineobj_test::RunTool;
using import_fixture::kImportAll;
using import_fixture::Stream;
using hand_made_files::Pike;
using ReaderTest::TObject;
using script_facts::Quote;

namespace {

// What the output lacks of the object the expression selects in both files.
std::string Missing(const std::string& source, const std::string& output, const std::string& expression) {
  return RunTool("/usr/bin/python3 " + Quote(TARVONI_DICT_COMPARE) + " " + Quote(source) + " " + Quote(output) + " " +
                 Quote(expression) + " 2>&1");
}

// One page of 400 units square with the entries given; the other objects follow.
std::string OnePage(const std::string& pageEntries, const std::vector<TObject>& more,
                    const std::string& catalogEntries = "") {
  return hand_made_files::OnePage(pageEntries, more, catalogEntries, 400);
}

class ImportKeptDictionariesTest : public import_fixture::ImportDocumentTest {
 protected:
  ImportKeptDictionariesTest() : ImportDocumentTest("kept_dicts_") {}
};

// The 3D artwork with a view that has a background, a projection, a
// rendering mode, nodes and an overlay; the annotation's units.
TEST_F(ImportKeptDictionariesTest, ThreeDViewPartsAndUnitsKeepEveryValue) {
  const std::string source = Source(
      "3d.pdf",
      OnePage("/Annots [10 0 R]",
              {{10, "<< /Type /Annot /Subtype /3D /Rect [0 0 200 200] /3DD 11 0 R /3DV 12 0 R "
                    "/3DU << /UU (mm) /USm 2.5 /DU (in) /TU (s) /TSn 0.5 >> "
                    "/3DA << /A /PO /Window << /Width << /Default 300 /Max 500 /Min 100 >> "
                    "/Height << /Default 200 >> /Position << /HAlign /Near /VOffset 12 >> >> >> >>"},
               {11, Stream("/Type /3D /Subtype /U3D /VA [12 0 R]", "U3D data")},
               {12, "<< /Type /3DView /XN (Front) /MS /M /C2W [1 0 0 0 1 0 0 0 1 0 0 5] /CO 5 "
                    "/BG << /Type /3DBG /Subtype /SC /CS /DeviceCMYK /C [0.2 0.4 0.6 0.1] /EA true >> "
                    "/P << /Subtype /P /FOV 40 /PS /Min /CS /XNF /F 100 /N 0.5 >> "
                    "/RM << /Type /3DRenderMode /Subtype /Wireframe /CV 30 /O 0.25 /AC [/DeviceRGB 1 0 0] >> "
                    "/NA [<< /Type /3DNode /N (wheel) /O 0.5 /V false /M [1 0 0 0 1 0 0 0 1 1 2 3] "
                    "/RM << /Subtype /Transparent >> /Extra 7 >>] /O 13 0 R >>"},
               {13, Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 5 5 re f")}}));
  const std::string output = ImportWhole(source, "3d_out.pdf");
  const std::string annot = "[a for a in pdf.pages[0].Annots if a.Subtype == '/3D'][0]";
  EXPECT_EQ(Missing(source, output, annot + ".get('/3DV')"), "\n");
  EXPECT_EQ(Missing(source, output, annot + ".get('/3DU')"), "\n");
  EXPECT_EQ(Missing(source, output, annot + ".get('/3DA')"), "\n");
  // Engine objects, not copies: the node list and the overlay are written
  // by the view, the overlay once as a form.
  EXPECT_EQ(Pike(output, "(" + annot + ".get('/3DV').O.Subtype, " + annot + ".get('/3DD').VA[0].objgen == " + annot +
                             ".get('/3DV').objgen)"),
            "(pikepdf.Name(\"/Form\"), True)\n");
}

// Content with an asset, a configuration whose instance has parameters
// and cue points, and settings whose activation names the configuration.
TEST_F(ImportKeptDictionariesTest, RichMediaContentAndSettingsKeepEveryValue) {
  const std::string source = Source(
      "richmedia.pdf",
      OnePage("/Annots [10 0 R]",
              {{10, "<< /Type /Annot /Subtype /RichMedia /Rect [0 0 200 200] /RichMediaContent 11 0 R "
                    "/RichMediaSettings << /Type /RichMediaSettings /Activation 15 0 R "
                    "/Deactivation << /Type /RichMediaDeactivation /Condition /PC >> >> >>"},
               {11, "<< /Type /RichMediaContent /Assets << /Names [(clip.swf) 12 0 R] >> /Configurations [13 0 R] >>"},
               {12, "<< /Type /Filespec /F (clip.swf) /UF (clip.swf) /EF << /F 16 0 R >> >>"},
               {13, "<< /Type /RichMediaConfiguration /Subtype /Flash /Name (Main) /Instances [14 0 R] >>"},
               {14, "<< /Type /RichMediaInstance /Subtype /Flash /Asset 12 0 R /Params << /Type /RichMediaParams "
                    "/Binding /Foreground /FlashVars (a=1) /CuePoints [<< /Type /CuePoint /Subtype /Nav /Name (start) "
                    "/Time 2.5 >>] >> >>"},
               {15, "<< /Type /RichMediaActivation /Condition /PO /Configuration 13 0 R "
                    "/Animation << /Type /RichMediaAnimation /Subtype /Linear /Speed 2 /PlayCount 3 >> "
                    "/Presentation << /Type /RichMediaPresentation /Style /Windowed /Toolbar false "
                    "/Transparent true /Window << /Type /RichMediaWindow /Width << /Default 320 /Max 640 /Min 160 >> "
                    "/Height << /Default 240 /Max 480 /Min 120 >> >> >> >>"},
               {16, Stream("/Type /EmbeddedFile", "FWS movie")}}));
  const std::string output = ImportWhole(source, "richmedia_out.pdf");
  const std::string annot = "pdf.pages[0].Annots[0]";
  EXPECT_EQ(Missing(source, output, annot + ".RichMediaContent"), "\n");
  EXPECT_EQ(Missing(source, output, annot + ".RichMediaSettings"), "\n");
  // The activation names the configuration the content lists: one object.
  EXPECT_EQ(Pike(output, annot + ".RichMediaSettings.Activation.Configuration.objgen == " + annot +
                             ".RichMediaContent.Configurations[0].objgen"),
            "True\n");
}

// A screen whose actions play a rendition and a sound, with icons in /MK.
TEST_F(ImportKeptDictionariesTest, ScreenActionsAndIconsKeepEveryValue) {
  const std::string source = Source(
      "screen.pdf",
      OnePage("/Annots [10 0 R]",
              {{10, "<< /Type /Annot /Subtype /Screen /Rect [0 0 200 200] /T (Player) "
                    "/A << /S /Rendition /OP 0 /AN 10 0 R /R << /Type /Rendition /S /MR /N (clip) >> >> "
                    "/AA << /E << /S /Sound /Sound 11 0 R /Volume 0.5 >> >> "
                    "/MK << /R 90 /BG [1 1 0] /I 12 0 R /IX 13 0 R /IF << /SW /B /S /A /A [0.5 0.5] >> >> >>"},
               {11, "<< /Type /Sound /R 8000 /Length 4 >>\nstream\n\x01\x02\x03\x04\nendstream"},
               {12, Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 5 5 re f")},
               {13, Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 8 8 re f")}}));
  const std::string output = ImportWhole(source, "screen_out.pdf");
  const std::string annot = "pdf.pages[0].Annots[0]";
  EXPECT_EQ(Missing(source, output, annot), "\n");
  EXPECT_EQ(Pike(output, annot + ".A.AN.objgen == " + annot + ".objgen"), "True\n");
}

// Barcode parameters of a text field.
TEST_F(ImportKeptDictionariesTest, BarcodeParametersKeepEveryValue) {
  const std::string source = Source(
      "barcode.pdf",
      OnePage("/Annots [10 0 R]",
              {{10, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (code) /Rect [0 0 200 100] /V (123) "
                    "/PMD << /Symbology /PDF417 /Caption (Scan me) /ECC 2 /Height 3 /Width 2 /nCodeWordCol 5 "
                    "/nCodeWordRow 6 /Resolution 300 /Version 1 /XSymWidth 2 /XSymHeight 4 /DataPrep 1 >> >>"}},
              "/AcroForm << /Fields [10 0 R] >>"));
  const std::string output = ImportWhole(source, "barcode_out.pdf");
  EXPECT_EQ(Missing(source, output, "pdf.Root.AcroForm.Fields[0].PMD"), "\n");
}

// A transparency group in a calibrated space named nowhere else.
TEST_F(ImportKeptDictionariesTest, GroupColorSpaceBecomesAnEngineSpace) {
  const std::string source =
      Source("group.pdf", OnePage("/Group << /S /Transparency /I true /CS [/CalRGB << /WhitePoint [0.9505 1 1.089] "
                                  "/Gamma [2.2 2.2 2.2] >>] >>",
                                  {}));
  const std::string output = ImportWhole(source, "group_out.pdf");
  EXPECT_EQ(Missing(source, output, "pdf.pages[0].Group"), "\n");
  // The space is an object of its own, as the engine writes its spaces.
  EXPECT_EQ(Pike(output, "pdf.pages[0].Group.CS.is_indirect"), "True\n");
}

// The rich-media, screen and sound annotations of the corpus file that
// has them keep every key and value.
TEST_F(ImportKeptDictionariesTest, CorpusMultimediaAnnotationsKeepEveryValue) {
  const std::string source = std::string(TARVONI_CORPUS_DIR) + "/pdf/annotations/pdfjs-multimedia_annotations.pdf";
  NEED_CORPUS(std::filesystem::exists(source));
  const std::string output = ImportWhole(source, "multimedia_out.pdf");
  EXPECT_EQ(Missing(source, output, "pdf.pages[0].Annots"), "\n");
}

} // namespace

} // namespace import_kept_dictionaries_test

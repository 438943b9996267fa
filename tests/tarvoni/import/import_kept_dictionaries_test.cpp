// Sub-dictionaries of annotations and fields that import reads into engine
// objects (rich-media content and settings, screen actions and icons, 3D
// views with their parts, cross sections and units, barcode parameters,
// transparency groups in colour spaces the page names nowhere else, file
// specifications with their streams and related files, nested targets of
// embedded go-to actions, watermarks' fixed print) are written back with
// every key and value of the source: dict_compare.py lists what the output
// lacks. An edit of the engine object shows in the output, which a copy of
// the source's dictionary would not.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <algorithm>
#include <string>
#include <vector>

#include "hand_made_files.h"
#include "import_fixture.h"
#include "script_facts.h"
#include "tarvoni/annotations/media/pdf_3d_annot.h"
#include "tarvoni/annotations/media/pdf_3d_view.h"
#include "tarvoni/annotations/media/pdf_rich_media.h"
#include "tarvoni/annotations/media/pdf_media_annots.h"
#include "tarvoni/annotations/pdf_annot_kinds.h"
#include "tarvoni/annotations/pdf_other_annots.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/forms/pdf_field_appearance.h"
#include "tarvoni/navigation/pdf_action.h"
#include "tarvoni/navigation/pdf_embedded_file.h"
#include "tarvoni/navigation/pdf_file_spec.h"
#include "tarvoni/navigation/pdf_navigation.h"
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

// The 8-bit text of an engine string.
std::string Text(const DOCDRV::CString& s) {
  return s.IsUnicode() ? std::string("(unicode)") : std::string(static_cast<const char*>(s.Data()), s.Length());
}

void SetText(DOCDRV::CString& s, const char* text) {
  ASSERT_GE(s.SetValue(text, static_cast<std::uint32_t>(std::strlen(text)), DOCDRV::CString::kWinAnsi), 0);
}

class ImportKeptDictionariesTest : public import_fixture::ImportDocumentTest {
 protected:
  ImportKeptDictionariesTest() : ImportDocumentTest("kept_dicts_") {}

  // The source imported whole; `edit` sees the engine's objects before the
  // output is written.
  std::string ImportEdited(const std::string& source, const std::string& name,
                           const std::function<void(CPDF&)>& edit) {
    EXPECT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(name);
    EXPECT_GT(ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
    edit(*static_cast<CPDF*>(pdf));
    Close(output);
    CloseImportFile(pdf);
    return output;
  }

  template <class T>
  static T* FirstAnnot(CPDF& engine) {
    for (const auto& a : engine.Doc().Annots)
      if (auto* found = dynamic_cast<T*>(a.get())) return found;
    return nullptr;
  }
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

// A node's transformation takes twelve numbers: a shorter list gives the
// node none (and nothing is written back), a longer one its first twelve.
TEST_F(ImportKeptDictionariesTest, ThreeDNodeTransformationTakesTwelveNumbers) {
  const std::string source = Source(
      "nodes.pdf",
      OnePage("/Annots [10 0 R]",
              {{10, "<< /Type /Annot /Subtype /3D /Rect [0 0 200 200] /3DD 11 0 R /3DV 12 0 R >>"},
               {11, Stream("/Type /3D /Subtype /U3D /VA [12 0 R]", "U3D data")},
               {12, "<< /Type /3DView /XN (Nodes) /NA [<< /N (short) /M [1 0 0 0 1 0 0 0 1 0 0] >> "
                    "<< /N (long) /M [2 0 0 0 2 0 0 0 2 4 5 6 7] >> << /N (name) /M /Identity >>] >>"}}));
  const std::string output = ImportEdited(source, "nodes_out.pdf", [](CPDF& engine) {
    auto* annot = FirstAnnot<CPDF3DAnnot>(engine);
    ASSERT_TRUE(annot && annot->DefaultView && annot->DefaultView->View);
    const auto& nodes = annot->DefaultView->View->Nodes;
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_FALSE(nodes[0]->Matrix);
    ASSERT_TRUE(nodes[1]->Matrix);
    EXPECT_EQ(nodes[1]->Matrix[11], 6.0f);
    EXPECT_FALSE(nodes[2]->Matrix);
  });
  EXPECT_EQ(Pike(output, "[[float(x) for x in n.M] if '/M' in n else None for n in "
                         "[a for a in pdf.pages[0].Annots if a.Subtype == '/3D'][0].get('/3DV').NA]"),
            "[None, [2.0, 0.0, 0.0, 0.0, 2.0, 0.0, 0.0, 0.0, 2.0, 4.0, 5.0, 6.0], None]\n");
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

// A white point with a negative X or Z is that of X or Z 0: the space is
// the engine's, not a copy of the file's value.
TEST_F(ImportKeptDictionariesTest, NegativeWhitePointValuesBecomeZero) {
  const std::string source =
      Source("whitepoint.pdf", OnePage("/Group << /S /Transparency /CS [/CalGray << /WhitePoint [-0.5 0.8 -1] >>] >>", {}));
  const std::string output = ImportWhole(source, "whitepoint_out.pdf");
  EXPECT_FALSE(Logged("A resource cannot be read as an engine object, it is kept as it is!"));
  EXPECT_EQ(Pike(output, "(pdf.pages[0].Group.CS.is_indirect, [float(x) for x in pdf.pages[0].Group.CS[1].WhitePoint])"),
            "(True, [0.0, 1.0, 0.0])\n");
}

// An attachment with streams under /F, /UF and /DOS, the names of particular
// systems, the volatile flag and related files.
TEST_F(ImportKeptDictionariesTest, FileSpecificationStreamsAndRelatedFilesAreEngineObjects) {
  const std::string source = Source(
      "filespec.pdf",
      OnePage("/Annots [10 0 R]",
              {{10, "<< /Type /Annot /Subtype /FileAttachment /Rect [10 10 30 30] /FS 11 0 R >>"},
               {11, "<< /Type /Filespec /F (main.txt) /UF (main.txt) /DOS (MAIN.TXT) /Mac (main) /Unix (main.txt) "
                    "/V true /Desc (the file) /EF << /F 12 0 R /UF 13 0 R /DOS 14 0 R >> "
                    "/RF << /F [(part1.txt) 15 0 R (part2.txt) 16 0 R] /DOS [(PART1.TXT) 15 0 R] >> >>"},
               {12, Stream("/Type /EmbeddedFile /Subtype /text#2Fplain", "file F")},
               {13, Stream("/Type /EmbeddedFile", "file UF")},
               {14, Stream("/Type /EmbeddedFile", "file DOS")},
               {15, Stream("/Type /EmbeddedFile", "part one")},
               {16, Stream("/Type /EmbeddedFile", "part two")}}));
  const std::string fs = "pdf.pages[0].Annots[0].FS";
  EXPECT_EQ(Missing(source, ImportWhole(source, "filespec_out.pdf"), fs), "\n");
  const std::string edited = ImportEdited(source, "filespec_edited.pdf", [](CPDF& engine) {
    auto* attach = FirstAnnot<CPDFFileAttachAnnot>(engine);
    ASSERT_TRUE(attach && attach->FS);
    IPDFFileSpec& spec = *attach->FS;
    ASSERT_EQ(spec.MoreFiles.size(), 2u);
    EXPECT_EQ(spec.MoreFiles[0].Key + spec.MoreFiles[1].Key, "UFDOS");
    ASSERT_TRUE(spec.DOS && spec.Mac && spec.Unix);
    EXPECT_EQ(Text(*spec.Mac), "main");
    EXPECT_TRUE(spec.Volatile);
    ASSERT_EQ(spec.RelatedFiles.size(), 2u);
    ASSERT_EQ(spec.RelatedFiles[0].Files.size(), 2u);
    EXPECT_EQ(Text(spec.RelatedFiles[0].Files[1].Name), "part2.txt");
    EXPECT_EQ(spec.RelatedFiles[0].Files[1].File->OriginalSize(), 8u);
    // One stream named twice is one embedded file.
    EXPECT_EQ(spec.RelatedFiles[1].Files.at(0).File, spec.RelatedFiles[0].Files[0].File);
    // The second related file goes, the first is renamed, the DOS stream
    // stands for the file.
    spec.RelatedFiles[0].Files.pop_back();
    SetText(spec.RelatedFiles[0].Files[0].Name, "first.txt");
    SetText(*spec.Unix, "renamed.txt");
    spec.Volatile = false;
  });
  EXPECT_EQ(Pike(edited, "[([str(v) if isinstance(v, pikepdf.String) else v.read_bytes().decode() for v in fs.RF.F], "
                         "str(fs.Unix), '/V' in fs, fs.RF.DOS[1].read_bytes().decode()) for fs in [" + fs + "]][0]"),
            "(['first.txt', 'part one'], 'renamed.txt', False, 'part one')\n");
}

// A target inside a target, a page given by a destination's name, an
// annotation given by its index, and a key of the file's own.
TEST_F(ImportKeptDictionariesTest, NestedEmbeddedGoToTargetsAreEngineObjects) {
  const std::string source = Source(
      "gotoe.pdf", OnePage("/Annots [10 0 R]",
                           {{10, "<< /Type /Annot /Subtype /Link /Rect [10 10 30 30] /Border [0 0 0] /A << /S /GoToE "
                                 "/D [0 /Fit] /T 11 0 R >> >>"},
                            {11, "<< /R /C /N (outer.pdf) /P (Chapter) /A 2 /MyKey 7 "
                                 "/T << /R /P /T << /R /C /N (inner.pdf) /P 1 /A (note) >> >> >>"}}));
  const std::string action = "pdf.pages[0].Annots[0].A";
  EXPECT_EQ(Missing(source, ImportWhole(source, "gotoe_out.pdf"), action), "\n");
  const std::string edited = ImportEdited(source, "gotoe_edited.pdf", [](CPDF& engine) {
    CPDFGoToEAction* gotoE = nullptr;
    for (const auto& a : engine.Navigation().Actions)
      if (auto* found = dynamic_cast<CPDFGoToEAction*>(a.get())) gotoE = found;
    ASSERT_TRUE(gotoE);
    CPDFGoToETarged& outer = gotoE->Target;
    EXPECT_TRUE(outer.IsChild);
    EXPECT_EQ(Text(outer.PName), "Chapter");
    EXPECT_EQ(outer.AIndex, 2);
    ASSERT_TRUE(outer.T && outer.T->T);
    EXPECT_FALSE(outer.T->IsChild);
    CPDFGoToETarged& inner = *outer.T->T;
    EXPECT_EQ(inner.PIndex, 1);
    EXPECT_EQ(Text(inner.AName), "note");
    SetText(inner.N, "other.pdf");
  });
  EXPECT_EQ(Pike(edited, "[(str(t.P), int(t.A), int(t.MyKey), str(t.T.R), str(t.T.T.N), int(t.T.T.P)) for t in [" +
                             action + ".T]][0]"),
            "('Chapter', 2, 7, '/P', 'other.pdf', 1)\n");
}

// Keys of a target whose values have another type than the key takes mean
// nothing: they are left out, not copied into the target.
TEST_F(ImportKeptDictionariesTest, GoToTargetValuesOfAnotherTypeAreLeftOut) {
  const std::string source = Source(
      "gotoe_types.pdf",
      OnePage("/Annots [10 0 R]",
              {{10, "<< /Type /Annot /Subtype /Link /Rect [10 10 30 30] /Border [0 0 0] /A << /S /GoToE "
                    "/D [0 /Fit] /T << /R 5 /N 7 /A true /P /Nm /T (x) /MyKey 1 >> >> >>"}}));
  const std::string output = ImportWhole(source, "gotoe_types_out.pdf");
  // /R is always written (a reader needs it): the parent, as without one.
  EXPECT_EQ(Pike(output, "(lambda t: (sorted(t.keys()), str(t.R)))(pdf.pages[0].Annots[0].A.T)"),
            "(['/MyKey', '/R'], '/P')\n");
}

// A target whose /T leads back to itself ends after one step; one nested
// past the depth the engine follows keeps its first steps.
TEST_F(ImportKeptDictionariesTest, LoopsAndDeepNestingOfGoToTargetsEnd) {
  std::string deep = "<< /R /C /N (last.pdf) >>";
  for (int i = 0; i < 40; ++i) deep = "<< /R /C /N (step.pdf) /T " + deep + " >>";
  const std::string source = Source(
      "gotoe_loop.pdf",
      OnePage("/Annots [10 0 R 12 0 R]",
              {{10, "<< /Type /Annot /Subtype /Link /Rect [10 10 30 30] /Border [0 0 0] /A << /S /GoToE /D [0 /Fit] "
                    "/T 11 0 R >> >>"},
               {11, "<< /R /C /N (self.pdf) /T 11 0 R >>"},
               {12, "<< /Type /Annot /Subtype /Link /Rect [40 10 60 30] /Border [0 0 0] /A << /S /GoToE /D [0 /Fit] "
                    "/T " + deep + " >> >>"}}));
  const std::string output = ImportWhole(source, "gotoe_loop_out.pdf");
  EXPECT_TRUE(Logged("An embedded go-to target is nested too deeply, the deeper steps are left out!"));
  EXPECT_EQ(Pike(output, "(lambda t, d: (str(t.N), '/T' in t, [d := d.T for _ in range(31)] and str(d.N), '/T' in d))"
                         "(pdf.pages[0].Annots[0].A.T, pdf.pages[0].Annots[1].A.T)"),
            "('self.pdf', False, 'step.pdf', False)\n");
}

// Cross sections of a 3D view: every entry, a null orientation axis, colours
// of two families and a key of the file's own.
TEST_F(ImportKeptDictionariesTest, ThreeDCrossSectionsAreEngineObjects) {
  const std::string source = Source(
      "sections.pdf",
      OnePage("/Annots [10 0 R]",
              {{10, "<< /Type /Annot /Subtype /3D /Rect [0 0 200 200] /3DD 11 0 R /3DV 12 0 R >>"},
               {11, Stream("/Type /3D /Subtype /U3D /VA [12 0 R]", "U3D data")},
               {12, "<< /Type /3DView /XN (Cut) /SA [<< /Type /3DCrossSection /C [1 2 3] /O [null 45 0] /PO 0.25 "
                    "/PC [/DeviceRGB 1 0 0] /IV true /IC [/DeviceGray 0.5] /ST true >> "
                    "<< /C [0 0 0] /O [0 null 90] /Extra (x) >>] >>"}}));
  const std::string view = "[a for a in pdf.pages[0].Annots if a.Subtype == '/3D'][0].get('/3DV')";
  EXPECT_EQ(Missing(source, ImportWhole(source, "sections_out.pdf"), view), "\n");
  const std::string edited = ImportEdited(source, "sections_edited.pdf", [](CPDF& engine) {
    auto* annot = FirstAnnot<CPDF3DAnnot>(engine);
    ASSERT_TRUE(annot && annot->DefaultView && annot->DefaultView->View);
    std::vector<std::unique_ptr<CPDF3DCrossSection>>& sections = annot->DefaultView->View->CrossSections;
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0]->OrientationAxis, 0);
    EXPECT_EQ(sections[0]->Orientation[1], 45.0f);
    EXPECT_EQ(sections[0]->IntersectionColor.Kind, esDeviceGray);
    EXPECT_EQ(sections[0]->ShowTransparent, 1);
    EXPECT_EQ(sections[1]->OrientationAxis, 1);
    sections[0]->PlaneOpacity = 0.75f;
    sections.pop_back();
  });
  EXPECT_EQ(Pike(edited, "[(len(v.SA), float(v.SA[0].PO), [float(v.SA[0].PC[i]) for i in (1, 2, 3)]) for v in [" + view +
                             "]][0]"),
            "(1, 0.75, [1.0, 0.0, 0.0])\n");
}

// Backgrounds that give default values, a calibrated space and a key of the
// file's own, which a background does not keep.
TEST_F(ImportKeptDictionariesTest, ThreeDBackgroundsOfEveryFormAreEngineObjects) {
  const std::string source = Source(
      "backgrounds.pdf",
      OnePage("/Annots [10 0 R]",
              {{10, "<< /Type /Annot /Subtype /3D /Rect [0 0 200 200] /3DD 11 0 R /3DV 12 0 R >>"},
               {11, Stream("/Type /3D /Subtype /U3D /VA [12 0 R 13 0 R]", "U3D data")},
               {12, "<< /Type /3DView /XN (Calibrated) /BG << /Type /3DBG /Subtype /SC /CS [/CalRGB << /WhitePoint "
                    "[0.9505 1 1.089] /Gamma [2.2 2.2 2.2] >>] /C [0.1 0.2 0.3] /EA false /MyKey 1 >> >>"},
               {13, "<< /Type /3DView /XN (Plain) /BG << /CS /DeviceRGB /C [1 1 1] >> >>"}}));
  const std::string views = "[a for a in pdf.pages[0].Annots if a.Subtype == '/3D'][0].get('/3DD').VA";
  EXPECT_EQ(Missing(source, ImportWhole(source, "backgrounds_out.pdf"), views), "[0]/BG/MyKey\n");
  const std::string edited = ImportEdited(source, "backgrounds_edited.pdf", [](CPDF& engine) {
    auto* annot = FirstAnnot<CPDF3DAnnot>(engine);
    ASSERT_TRUE(annot && annot->DefaultView && annot->DefaultView->View && annot->DefaultView->View->BG);
    CPDF3DBackground& bg = *annot->DefaultView->View->BG;
    ASSERT_TRUE(bg.Space);
    EXPECT_EQ(bg.Space->Kind(), esCalRGB);
    EXPECT_TRUE(bg.EntireAnnotGiven);
    bg.Color.Comps[0] = 0.5f;
  });
  EXPECT_EQ(Pike(edited, "[(float(b.C[0]), str(b.CS[0]), bool(b.EA)) for b in [" + views + "[0].BG]][0]"),
            "(0.5, '/CalRGB', False)\n");
}

// A background without /CS is in the device family of its number of values
// (a reader takes DeviceRGB for a missing /CS); another count leaves it
// white, and keys a background has no member for are not kept.
TEST_F(ImportKeptDictionariesTest, ThreeDBackgroundsWithoutSpaceTakeTheFamilyOfTheirCount) {
  const std::string source = Source(
      "background_counts.pdf",
      OnePage("/Annots [10 0 R]",
              {{10, "<< /Type /Annot /Subtype /3D /Rect [0 0 200 200] /3DD 11 0 R >>"},
               {11, Stream("/Type /3D /Subtype /U3D /VA [12 0 R 13 0 R 14 0 R 15 0 R]", "U3D data")},
               {12, "<< /XN (Gray) /BG << /Type /3DBG /C [0.5] /Junk 1 >> >>"},
               {13, "<< /XN (CMYK) /BG << /C [0 1 0 0] >> >>"},
               {14, "<< /XN (Five) /BG << /C [1 0 0 0 0] >> >>"},
               {15, "<< /XN (RGB) /BG << /C [0.25 0.5 0.75] /EA true >> >>"}}));
  const std::string output = ImportWhole(source, "background_counts_out.pdf");
  EXPECT_EQ(Pike(output, "[(str(b.get('/CS')), [float(x) for x in b.C], sorted(str(k) for k in b.keys())) for b in "
                         "[v.BG for v in [a for a in pdf.pages[0].Annots if a.Subtype == '/3D'][0].get('/3DD').VA]]"),
            "[('/DeviceGray', [0.5], ['/C', '/CS']), ('/DeviceCMYK', [0.0, 1.0, 0.0, 0.0], ['/C', '/CS']), "
            "('None', [1.0, 1.0, 1.0], ['/C']), ('None', [0.25, 0.5, 0.75], ['/C', '/EA'])]\n");
}

// The fixed print of a watermark, with a zero offset the file gives.
TEST_F(ImportKeptDictionariesTest, WatermarkFixedPrintIsAnEngineObject) {
  const std::string source = Source(
      "watermark.pdf",
      OnePage("/Annots [10 0 R]",
              {{10, "<< /Type /Annot /Subtype /Watermark /Rect [0 0 200 50] "
                    "/FixedPrint << /Type /FixedPrint /Matrix [1 0 0 1 72 -72] /H 0 /V 0.5 >> >>"}}));
  const std::string annot = "pdf.pages[0].Annots[0]";
  EXPECT_EQ(Missing(source, ImportWhole(source, "watermark_out.pdf"), annot), "\n");
  const std::string edited = ImportEdited(source, "watermark_edited.pdf", [](CPDF& engine) {
    auto* watermark = FirstAnnot<CPDFWatermarkAnnot>(engine);
    ASSERT_TRUE(watermark && watermark->FixedPrint && watermark->FixedPrint->Matrix);
    EXPECT_EQ(watermark->FixedPrint->Matrix[4], 72.0);
    EXPECT_TRUE(watermark->FixedPrint->HasH);
    watermark->FixedPrint->V = 0.25f;
  });
  EXPECT_EQ(Pike(edited, "[(float(f.V), float(f.H), float(f.Matrix[5])) for f in [" + annot + ".FixedPrint]][0]"),
            "(0.25, 0.0, -72.0)\n");
}

// The window sizes and position of 3D and rich-media presentations and a
// watermark's fixed print are plain records: their own keys come through,
// a key of another name is left out.
TEST_F(ImportKeptDictionariesTest, PlainRecordsLeaveOutKeysOfOtherNames) {
  struct TCase {
    const char* Name;
    const char* Annot;
    const char* Expression;  // over the page's first annotation `a`
    const char* Expected;
  };
  const TCase cases[] = {
      {"fixed_print",
       "<< /Type /Annot /Subtype /Watermark /Rect [0 0 200 50] "
       "/FixedPrint << /Type /FixedPrint /Matrix [1 0 0 1 72 -72] /H 0.5 /Foo 3 >> >>",
       "('/Foo' in a.FixedPrint, float(a.FixedPrint.H), float(a.FixedPrint.Matrix[4]))", "(False, 0.5, 72.0)"},
      {"size_and_position",
       "<< /Type /Annot /Subtype /3D /Rect [0 0 200 200] /3DD 11 0 R /3DA << /A /PO /Window << "
       "/Width << /Default 400 /Foo 1 >> /Position << /HAlign /Near /Baz 2 >> >> >> >>",
       "[('/Foo' in w.Width, float(w.Width.Default), '/Baz' in w.Position, str(w.Position.HAlign)) "
       "for w in [a['/3DA'].Window]][0]",
       "(False, 400.0, False, '/Near')"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string source =
        Source(std::string(c.Name) + ".pdf",
               OnePage("/Annots [10 0 R]", {{10, c.Annot}, {11, Stream("/Type /3D /Subtype /U3D", "U3D data")}}));
    const std::string output = ImportWhole(source, std::string(c.Name) + "_out.pdf");
    EXPECT_EQ(Pike(output, std::string("[") + c.Expression + " for a in [pdf.pages[0].Annots[0]]][0]"),
              std::string(c.Expected) + "\n");
  }
}

// An identity matrix of a fixed print is what no matrix means: the engine
// keeps none and writes none.
TEST_F(ImportKeptDictionariesTest, AnIdentityFixedPrintMatrixIsNoMatrix) {
  const std::string source = Source(
      "watermark_identity.pdf",
      OnePage("/Annots [10 0 R]", {{10, "<< /Type /Annot /Subtype /Watermark /Rect [0 0 200 50] "
                                        "/FixedPrint << /Type /FixedPrint /Matrix [1 0 0 1 0 0] /H 0.5 >> >>"}}));
  const std::string output = ImportEdited(source, "watermark_identity_out.pdf", [](CPDF& engine) {
    auto* watermark = FirstAnnot<CPDFWatermarkAnnot>(engine);
    ASSERT_TRUE(watermark && watermark->FixedPrint);
    EXPECT_FALSE(watermark->FixedPrint->Matrix);
  });
  EXPECT_EQ(Pike(output, "[('/Matrix' in f, float(f.H)) for f in [pdf.pages[0].Annots[0].FixedPrint]][0]"),
            "(False, 0.5)\n");
}

// Windows of a rich-media presentation and of a 3D activation: offsets the
// file gives at their default (18, left out as readers take it), a size
// with one value and keys of the file's own in the window (kept), its
// position and its sizes (left out: these records hold their own keys
// only).
TEST_F(ImportKeptDictionariesTest, RichMediaWindowsOfEveryFormAreEngineObjects) {
  const std::string source = Source(
      "windows.pdf",
      OnePage("/Annots [10 0 R 12 0 R]",
              {{10, "<< /Type /Annot /Subtype /RichMedia /Rect [0 0 200 200] /RichMediaSettings << /Activation << "
                    "/Condition /PO /Presentation << /Style /Windowed /Window 11 0 R >> >> >> >>"},
               {11, "<< /Type /RichMediaWindow /Width << /Default 400 /Extra 1 >> /Height << /Default 300 /Max "
                    "(big) /Min 100 >> /Position << /Type /RichMediaPosition /HAlign /Far /HOffset 18 /VOffset 18 "
                    "/Mine (x) >> /MyKey 3 >>"},
               {12, "<< /Type /Annot /Subtype /3D /Rect [0 0 200 200] /3DD 13 0 R /3DA << /A /PO /Window << "
                    "/Position << /VAlign /Center /VOffset 0 >> /Height << /Default 216 /Max 432 /Min 72 >> >> >> >>"},
               {13, Stream("/Type /3D /Subtype /U3D", "U3D data")}}));
  const std::string media = "pdf.pages[0].Annots[0].RichMediaSettings.Activation.Presentation.Window";
  const std::string model = "pdf.pages[0].Annots[1].get('/3DA').Window";
  const std::string output = ImportWhole(source, "windows_out.pdf");
  // The keys left out, in any order.
  std::string missing = Missing(source, output, media);
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = missing.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(missing.substr(at, end - at));
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"/Position/Mine", "/Width/Extra"})) << missing;
  EXPECT_EQ(Missing(source, output, model), "\n");
  // A size the file gives one value of keeps the bounds a reader assumes.
  EXPECT_EQ(Pike(output, "[(float(w.Width.Max), float(w.Width.Min)) for w in [" + media + "]][0]"), "(576.0, 72.0)\n");
  EXPECT_EQ(Pike(output, "[('/HOffset' in w.Position, '/VOffset' in w.Position) for w in [" + media + "]][0]"),
            "(False, False)\n");
  EXPECT_EQ(Pike(output, "float(" + model + ".Position.VOffset)"), "0.0\n");
  const std::string edited = ImportEdited(source, "windows_edited.pdf", [](CPDF& engine) {
    auto* annot = FirstAnnot<CPDFRichMediaAnnot>(engine);
    ASSERT_TRUE(annot && annot->Settings && annot->Settings->Activation && annot->Settings->Activation->Presentation);
    CPDFRichMediaWindow* window = annot->Settings->Activation->Presentation->Window.get();
    ASSERT_TRUE(window && window->Width && window->Height && window->Position);
    EXPECT_EQ(window->Width->Default, 400.0f);
    EXPECT_EQ(window->Height->Min, 100.0f);
    EXPECT_EQ(window->Position->HOffset, 18.0f);
    EXPECT_EQ(window->Position->HAlign, "Far");
    window->Width->Default = 500;
    window->Position->VOffset = 30;
  });
  EXPECT_EQ(Pike(edited, "[(float(w.Width.Default), '/Extra' in w.Width, float(w.Position.VOffset), '/Mine' in w.Position, "
                         "str(w.Height.Max), int(w.MyKey)) for w in [" + media + "]][0]"),
            "(500.0, False, 30.0, False, 'big', 3)\n");
}

// Appearance characteristics of screens: values the file gives at their
// default, a border colour without a border, an icon fit that gives its
// defaults, a value of another form and keys of the file's own. Values at
// their default and the border colour of a border not drawn are written as
// readers take them: left out.
TEST_F(ImportKeptDictionariesTest, ScreenAppearanceCharacteristicsOfEveryFormAreEngineObjects) {
  const std::string source = Source(
      "screen_mk.pdf",
      OnePage("/Annots [10 0 R 11 0 R]",
              {{10, "<< /Type /Annot /Subtype /Screen /Rect [0 0 200 200] /Border [0 0 0] /MK << /BC [0 0 1] /BG [] "
                    "/R 0 /TP 0 /CA () /RC (Over) /I 12 0 R /IF << /SW /A /S /P /FB false /A [0 1] /MyFit 1 >> "
                    "/MyKey (mine) >> >>"},
               {11, "<< /Type /Annot /Subtype /Screen /Rect [200 0 400 200] /MK << /BG [1 0] /TP 9 /AC (Down) "
                    "/Ref 13 0 R >> >>"},
               {12, Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 5 5 re f")},
               {13, "<< /Note (kept) >>"}}));
  const std::string output = ImportWhole(source, "screen_mk_out.pdf");
  EXPECT_EQ(Pike(output, "[sorted(str(k) for k in m.keys()) + sorted(str(k) for k in m.IF.keys()) for m in "
                         "[pdf.pages[0].Annots[0].MK]][0]"),
            "['/CA', '/I', '/IF', '/MyKey', '/RC', '/A', '/MyFit']\n");
  EXPECT_EQ(Missing(source, output, "pdf.pages[0].Annots[1]"), "\n");
  const std::string edited = ImportEdited(source, "screen_mk_edited.pdf", [](CPDF& engine) {
    auto* screen = FirstAnnot<CPDFScreenAnnot>(engine);
    ASSERT_TRUE(screen && screen->MK && screen->MK->IF && screen->MK->Icons[0]);
    CPDFMKDict& mk = *screen->MK;
    EXPECT_TRUE(mk.CaptionGiven);
    EXPECT_EQ(mk.BorderColor.Value, 0xFF0000u);
    EXPECT_TRUE(mk.IF->Proportional);
    mk.Rotation = 180;
    mk.IF->ScaleWhen = 2;
  });
  EXPECT_EQ(Pike(edited, "[(int(m.R), str(m.IF.SW), int(m.IF.MyFit), str(m.MyKey), m.I.Subtype) for m in "
                         "[pdf.pages[0].Annots[0].MK]][0]"),
            "(180, '/S', 1, 'mine', pikepdf.Name(\"/Form\"))\n");
}

// The rich-media, screen and sound annotations of the corpus file that
// has them keep every key and value.
TEST_F(ImportKeptDictionariesTest, CorpusMultimediaAnnotationsKeepEveryValue) {
  const std::string source = std::string(TARVONI_CORPUS_DIR) + "/pdf/annotations/pdfjs-multimedia_annotations.pdf";
  NEED_CORPUS(std::filesystem::exists(source));
  const std::string output = ImportWhole(source, "multimedia_out.pdf");
  EXPECT_EQ(Missing(source, output, "pdf.pages[0].Annots"), "\n");
}

// A 3D annotation whose one view has the extra parts given and whose
// artwork stream has the extra entries given.
std::string ThreeDView(const std::string& viewParts, const std::string& streamEntries = "",
                       const std::string& annotEntries = "") {
  return OnePage("/Annots [10 0 R]",
                 {{10, "<< /Type /Annot /Subtype /3D /Rect [0 0 200 200] /3DD 11 0 R /3DV 12 0 R " + annotEntries + " >>"},
                  {11, Stream("/Type /3D /Subtype /U3D /VA [12 0 R] " + streamEntries, "U3D data")},
                  {12, "<< /Type /3DView /XN (Front) " + viewParts + " >>"}});
}

const char* const kView3D = "[a for a in pdf.pages[0].Annots if a.Subtype == '/3D'][0].get('/3DV')";

// A node list holds the nodes its non-empty dictionaries name; an empty
// dictionary or a number names none.
TEST_F(ImportKeptDictionariesTest, ThreeDNodeListKeepsOnlyItsNodes) {
  const std::string source = Source("nodelist.pdf", ThreeDView("/NA [<< /N (n1) /O 0.5 >> << >> 7]"));
  const std::string output = ImportEdited(source, "nodelist_out.pdf", [](CPDF& engine) {
    auto* annot = FirstAnnot<CPDF3DAnnot>(engine);
    ASSERT_TRUE(annot && annot->DefaultView && annot->DefaultView->View);
    EXPECT_EQ(annot->DefaultView->View->Nodes.size(), 1u);
  });
  EXPECT_EQ(Pike(output, "[str(n.N) for n in " + std::string(kView3D) + ".NA]"), "['n1']\n");
}

// A render mode without /Subtype is the solid mode, its other values read.
TEST_F(ImportKeptDictionariesTest, ThreeDRenderModeWithoutSubtypeIsSolid) {
  const std::string source = Source("rendermode.pdf", ThreeDView("/RM << /CV 30 /Foo 1 >>"));
  const std::string output = ImportEdited(source, "rendermode_out.pdf", [](CPDF& engine) {
    auto* annot = FirstAnnot<CPDF3DAnnot>(engine);
    ASSERT_TRUE(annot && annot->DefaultView && annot->DefaultView->View);
    ASSERT_TRUE(annot->DefaultView->View->RM);
    EXPECT_EQ(annot->DefaultView->View->RM->Mode, rmSolid);
    EXPECT_EQ(annot->DefaultView->View->RM->CreaseValue, 30.0f);
  });
  EXPECT_EQ(Pike(output, "(str(" + std::string(kView3D) + ".RM.Subtype), float(" + kView3D + ".RM.CV), int(" +
                             kView3D + ".RM.Foo))"),
            "('/Solid', 30.0, 1)\n");
}

// A projection scale that names no known kind is the width.
TEST_F(ImportKeptDictionariesTest, ThreeDProjectionScaleOfAnUnknownNameIsTheWidth) {
  const std::string source = Source("projscale.pdf", ThreeDView("/P << /Subtype /P /FOV 30 /PS /Foo >>"));
  const std::string output = ImportWhole(source, "projscale_out.pdf");
  EXPECT_EQ(Pike(output, "str(" + std::string(kView3D) + ".P.PS)"), "/W\n");
}

// A play count that is no number is an invalid value: it is logged and
// left out, the artwork and its annotation stay.
TEST_F(ImportKeptDictionariesTest, ThreeDPlayCountThatIsNoNumberIsLogged) {
  const std::string source = Source("playcount.pdf", ThreeDView("", "/AN << /Subtype /Linear /PC /x /TM 2 >>"));
  const std::string output = ImportWhole(source, "playcount_out.pdf");
  EXPECT_TRUE(Logged("Invalid value!"));
  EXPECT_EQ(Pike(output, "(lambda an: (str(an.Subtype), float(an.TM), '/PC' in an))("
                         "[a for a in pdf.pages[0].Annots if a.Subtype == '/3D'][0].get('/3DD').AN)"),
            "('/Linear', 2.0, False)\n");
}

// The activation's /Type goes with its other keys: the writer gives it none.
TEST_F(ImportKeptDictionariesTest, ThreeDActivationKeepsItsType) {
  const std::string source = Source("activation.pdf", ThreeDView("", "", "/3DA << /A /PO /Type /3DActivation /Foo 2 >>"));
  const std::string output = ImportWhole(source, "activation_out.pdf");
  EXPECT_EQ(Pike(output, "(lambda a: (str(a.get('/Type')), str(a.A), int(a.Foo)))("
                         "[a for a in pdf.pages[0].Annots if a.Subtype == '/3D'][0].get('/3DA'))"),
            "('/3DActivation', '/PO', 2)\n");
}

// An alternate image keeps the keys the engine has no member for.
TEST_F(ImportKeptDictionariesTest, AlternateImagesKeepTheirOtherKeys) {
  const std::string image = "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8";
  const std::string source =
      Source("alternates.pdf",
             OnePage("/Resources << /XObject << /Im 10 0 R >> >>",
                     {{10, Stream(image + " /Alternates [<< /Image 11 0 R /Foo 1 /DefaultForPrinting true >>]", "A")},
                      {11, Stream(image, "B")}}));
  const std::string output = ImportWhole(source, "alternates_out.pdf");
  EXPECT_EQ(Pike(output, "(lambda a: (int(a.Foo), bool(a.DefaultForPrinting), a.Image.read_bytes()))("
                         "pdf.pages[0].Resources.XObject.Im.Alternates[0])"),
            "(1, True, b'B')\n");
}

} // namespace

} // namespace import_kept_dictionaries_test

// The objects that tie media annotations to the rest of a document, as the
// writer writes them: the 3D external data of a comment on a model, the
// rich-media-execute action of a link, and the appearance characteristics
// of a screen. qpdf checks each file and shows the dictionaries.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "annot_json.h"
#include "tarvoni/annotations/media/pdf_3d_annot.h"
#include "tarvoni/annotations/media/pdf_3d_ext_data.h"
#include "tarvoni/annotations/media/pdf_media_annots.h"
#include "tarvoni/annotations/media/pdf_rich_media.h"
#include "tarvoni/annotations/pdf_annot_kinds.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/navigation/pdf_navigation.h"
#include "tarvoni/navigation/pdf_rich_media_action.h"

namespace media_links_test {

using namespace engineobj_test;
using namespace annot_json;
using namespace Tarvoni;

// Checks references between objects: comments to a model and its view, actions to an annotation
// and its instance, screens to their actions. SetUp writes small model and clip files and opens a
// document with one page. Tests then mix engine calls, such as Create3DAnnot, with objects put
// into the document by Add and Adopt. Close writes the file, runs the qpdf and media checks and
// returns the object listing. NumberOf gives an object's own number, and comparing it with RefOf
// shows that a reference leads to that very object.
int NumberOf(const std::string& object) { return std::atoi(object.c_str() + 5); }  // "\"obj:N 0 R\""

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Takes the length from the caller and keeps the bytes as they are, so it also serves for binary
// values such as a checksum.
std::unique_ptr<DOCDRV::CString> Text(const char* text, std::uint32_t length) {
  auto s = std::make_unique<DOCDRV::CString>();
  s->SetValue(text, length, DOCDRV::CString::kRawBytes);
  return s;
}

class MediaLinks : public ::testing::Test {
 protected:
  // Runs before each test; a failed ASSERT in it keeps the test body from running.
  void SetUp() override {
    path = TmpPath(PerTest("media_links.pdf"));
    u3d = TmpPath(PerTest("model.u3d"));
    // Nine bytes with a zero in the middle, hence the explicit length.
    WriteFile(u3d, std::string("U3D\0model", 9));
    swf = TmpPath(PerTest("clip.swf"));
    WriteFile(swf, "FWS\x09");
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf.Append(), 0);
  }
  // An annotation as the importer leaves one; leading constructor
  // arguments (a link's kind) come first.
  template <class T, class... TArgs>
  T& Add(float x, TArgs... args) {
    CPDFDocument& doc = pdf.Doc();
    CPDFPage* page = doc.Pages[0];
    // The extra arguments come before the handle and the page, which is the order a link's
    // constructor takes them in. The handle equals the index in doc.Annots, so it is read before
    // the push_back.
    auto owned = std::make_unique<T>(args..., static_cast<std::int32_t>(doc.Annots.size()), page);
    T& annot = *owned;
    annot.Rect[0] = x;
    annot.Rect[1] = 500;
    annot.Rect[2] = x + 40;
    annot.Rect[3] = 540;
    // The page keeps a plain pointer; ownership goes to doc.Annots in the next line without moving
    // the object.
    page->AddAnnot(owned.get());
    doc.Annots.push_back(std::move(owned));
    return annot;
  }
  template <class T>
  T& Adopt() {
    // The object is handed to the document and never deleted by the test, so the reference can be
    // used until the document goes.
    auto* object = new T();
    pdf.AdoptObject(object);
    return *object;
  }
  // Makes the 3D annotation through the engine and fetches the object behind the handle. The
  // handle serves as index into Annots, and the cast holds because Create3DAnnot made the entry.
  CPDF3DAnnot& Model() {
    const std::int32_t h = pdf.Create3DAnnot(50, 100, 200, 150, nullptr, "model", u3d.c_str(), nullptr);
    EXPECT_GE(h, 0) << pdf.GetErrorMessage();
    return static_cast<CPDF3DAnnot&>(*pdf.Doc().Annots[static_cast<std::size_t>(h)]);
  }
  // Includes the media requirements check, so each test that ends here also needs a report without
  // faults.
  std::string Close() {
    EXPECT_EQ(pdf.EndPageEx("EndPage", true), 0);
    EXPECT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
    std::string out;
    EXPECT_TRUE(QpdfCheck(path, &out)) << out;
    const std::string report = MediaRequirements(path);
    EXPECT_EQ(MediaFaults(report), "") << report;
    return CompactObjects(path);
  }

  CPDF pdf;
  std::string path, u3d, swf;
};

TEST_F(MediaLinks, CommentsOnAModelNameTheAnnotationItsViewAndTheChecksum) {
  // Made first, so the model takes index 0 and the notes follow from index 1.
  CPDF3DAnnot& model = Model();
  void* front = pdf.Create3DView(static_cast<std::uint32_t>(model.Handle), "Front", true, nullptr, 0, rmNotSet,
                                 lsNotSet);
  ASSERT_NE(front, nullptr);
  struct TCase {
    const char* contents;
    // Which fields of the external data get filled in for the case.
    bool annot, name, view, md5;
  };
  // The annotation wins over its name; a name alone is written as text.
  const TCase cases[] = {{"both", true, true, true, true}, {"name", false, true, false, false}};
  for (const TCase& c : cases) {
    CPDFTextAnnot& note = Add<CPDFTextAnnot>(300);
    ASSERT_EQ(note.Contents.SetValue(c.contents, static_cast<std::uint32_t>(std::strlen(c.contents)),
                                     DOCDRV::CString::kWinAnsi),
              0);
    auto& data = Adopt<CPDF3DExtData>();
    // In the case "both" the name is set too, so the reference expected in /3DA shows which of
    // them is used.
    if (c.annot) data.Annot3D = &model;
    if (c.name) data.Annot3DName = Text("model", 5);
    if (c.view) data.View = static_cast<CPDF3DView*>(front);
    // Sixteen raw bytes, expected in the listing as a binary string of 32 hex digits.
    if (c.md5) data.MD5 = Text("\x01\x23\x45\x67\x89\xAB\xCD\xEF\x01\x23\x45\x67\x89\xAB\xCD\xEF", 16);
    note.ExData = &data;
  }
  // A second comment on the same data writes the object once.
  CPDFTextAnnot& again = Add<CPDFTextAnnot>(350);
  // Index 1 is the note of the case "both". Only the pointer is copied, so two notes share one
  // data object.
  again.ExData = static_cast<CPDFTextAnnot&>(*pdf.Doc().Annots[1]).ExData;
  const std::string objects = Close();

  const int modelNumber = NumberOf(First(ObjectsWith(objects, "/3D")));
  const std::vector<std::string> data = ObjectsWithKey(objects, "/Type", "/ExData");
  // Three notes but two data objects.
  ASSERT_EQ(data.size(), 2u);
  // Only the case "both" has a checksum, which tells the two apart in whatever order they are
  // written.
  const std::string& both = Has(data[0], "/MD5") ? data[0] : data[1];
  const std::string& name = Has(data[0], "/MD5") ? data[1] : data[0];
  EXPECT_EQ(RefOf(both, "/3DA"), modelNumber) << both;
  EXPECT_TRUE(Has(ObjectNumbered(objects, RefOf(both, "/3DV")), "\"/XN\":\"u:Front\"")) << both;
  EXPECT_TRUE(Has(both, "\"/MD5\":\"b:0123456789abcdef0123456789abcdef\"")) << both;
  EXPECT_TRUE(Has(both, "\"/Subtype\":\"/Markup3D\"")) << both;
  EXPECT_TRUE(Has(name, "\"/3DA\":\"u:model\"")) << name;
  // No view was set, so no key may appear for it.
  EXPECT_FALSE(Has(name, "/3DV")) << name;
  // Each comparison adds 0 or 1. The two notes that share the data give 2, while the note of the
  // case "name" refers to the other object.
  int referring = 0;
  for (const std::string& note : ObjectsWith(objects, "/Text")) referring += RefOf(note, "/ExData") == NumberOf(both);
  EXPECT_EQ(referring, 2);
}

TEST_F(MediaLinks, RichMediaCommandsReachTheAnnotationAndTheInstance) {
  const std::int32_t media = pdf.RichMediaAnnotA(50, 300, 200, 150, 0, swf.c_str(), nullptr, nullptr);
  ASSERT_GE(media, 0) << pdf.GetErrorMessage();
  auto& annot = static_cast<CPDFRichMediaAnnot&>(*pdf.Doc().Annots[static_cast<std::size_t>(media)]);
  // The first instance of the first configuration, made by the engine along with the annotation.
  // The action points to this one and not to a copy.
  CPDFRichMediaInstance* instance = (*(*annot.Content.Configurations)[0]->Instances)[0];
  CPDFNavigation& nav = pdf.Navigation();
  auto& play = nav.AddAction<CPDFRichMediaExecAction>();
  play.Annot = &annot;
  play.Instance = instance;
  ASSERT_EQ(play.Command.Command.SetValue("play", 4, DOCDRV::CString::kWinAnsi), 0);
  // The inner call runs first and creates the array /A in the command. Its result is the parent
  // for the number, which needs no key inside an array; the outcome is /A [3].
  pdf.Doc().Keys.AddInteger(&play.Command, pdf.Doc().Keys.AddArray(&play.Command, nullptr, "A"), nullptr, 3);
  // A command to an annotation deleted since goes with it; so does a view
  // change of a deleted 3D annotation.
  auto& stale = nav.AddAction<CPDFRichMediaExecAction>();
  const std::int32_t gone = pdf.RichMediaAnnotA(300, 300, 100, 100, 0, swf.c_str(), nullptr, nullptr);
  ASSERT_GE(gone, 0);
  // Points at the annotation that is deleted further down, while the action itself stays in the
  // navigation.
  stale.Annot = pdf.Doc().Annots[static_cast<std::size_t>(gone)].get();
  ASSERT_EQ(stale.Command.Command.SetValue("stop", 4, DOCDRV::CString::kWinAnsi), 0);
  // The command that must survive hangs on the catalogue, the two that must vanish hang on links.
  ASSERT_EQ(pdf.AddActionToObj(otCatalogObj, 1, play.Handle, 0), 0) << pdf.GetErrorMessage();
  CPDFLinkAnnot& link = Add<CPDFLinkAnnot>(300, static_cast<std::int32_t>(atPageLink));
  link.Action = &stale;
  const std::int32_t model = Model().Handle;
  const std::int32_t toView = pdf.Create3DGotoViewAction(static_cast<std::uint32_t>(model), nullptr, 1);
  ASSERT_GE(toView, 0);
  CPDFLinkAnnot& viewLink = Add<CPDFLinkAnnot>(350, static_cast<std::int32_t>(atPageLink));
  // Create3DGotoViewAction returns a handle, but the link holds a pointer, so ActionAt translates
  // it.
  viewLink.Action = nav.ActionAt(toView);
  // Deleted only after both links have their actions, so the writer meets actions whose target is
  // gone. The model's handle is expected to work still after the first deletion.
  ASSERT_EQ(pdf.DeleteAnnotation(gone), 0);
  ASSERT_EQ(pdf.DeleteAnnotation(model), 0);
  const std::string objects = Close();

  const std::vector<std::string> commands = ObjectsWithKey(objects, "/S", "/RichMediaExecute");
  // Two commands were made; the one for the deleted annotation is not written.
  ASSERT_EQ(commands.size(), 1u);
  const std::string& run = commands[0];
  EXPECT_TRUE(ObjectsWithKey(objects, "/S", "/GoTo3DView").empty());
  const std::vector<std::string> links = ObjectsWith(objects, "/Link");
  // The links themselves remain and lose only their /A.
  ASSERT_EQ(links.size(), 2u);
  for (const std::string& l : links) EXPECT_FALSE(Has(l, "\"/A\"")) << l;
  const std::vector<std::string> annots = ObjectsWith(objects, "/RichMedia");
  ASSERT_EQ(annots.size(), 1u);
  // The target must be the one rich media annotation that is left.
  EXPECT_EQ(RefOf(run, "/TA"), NumberOf(annots[0])) << run;
  EXPECT_TRUE(Has(run, "\"/CMD\":{\"/A\":[3],\"/C\":\"u:play\"}")) << run;
  // The instance is the configuration's, written once.
  const std::vector<std::string> instances = ObjectsWithKey(objects, "/Type", "/RichMediaInstance");
  // Written twice, the instance would be listed twice, and the action could refer to another
  // object than the configuration does.
  ASSERT_EQ(instances.size(), 1u);
  EXPECT_EQ(RefOf(run, "/TI"), NumberOf(instances[0])) << run;
}

TEST_F(MediaLinks, ScreenWritesItsAppearanceCharacteristics) {
  struct TCase {
    const char* title;
    float border;
  };
  // Without a border the border colour is left out.
  const TCase cases[] = {{"framed", 2}, {"plain", 0}};
  float x = 50;
  for (const TCase& c : cases) {
    CPDFScreenAnnot& screen = Add<CPDFScreenAnnot>(x);
    x += 100;
    // The width is the only setting that differs between the two cases. The colours below are the
    // same, so a missing /BC can come only from the width 0.
    screen.Border.Width = c.border;
    ASSERT_EQ(screen.T.SetValue(c.title, static_cast<std::uint32_t>(std::strlen(c.title)), DOCDRV::CString::kWinAnsi),
              0);
    screen.MK = std::make_unique<CPDFMKDict>();
    // Red in the low byte: the border is red, [1,0,0], and the background green, [0,1,0].
    screen.MK->BorderColor = TAnnotColor{0x0000FF, 0};
    screen.MK->BackColor = TAnnotColor{0x00FF00, 0};
    screen.MK->Rotation = 270;
    ASSERT_EQ(screen.MK->Caption.SetValue("Play", 4, DOCDRV::CString::kWinAnsi), 0);
  }
  // A third screen without characteristics, for which /MK must be absent.
  Add<CPDFScreenAnnot>(x);
  const std::string objects = Close();

  const std::vector<std::string> screens = ObjectsWith(objects, "/Screen");
  ASSERT_EQ(screens.size(), 3u);
  // Told apart by title, so the order of writing does not matter; the screen without a title falls
  // to the last branch.
  for (const std::string& s : screens) {
    if (Has(s, "u:framed"))
      EXPECT_TRUE(Has(s, "\"/MK\":{\"/BC\":[1,0,0],\"/BG\":[0,1,0],\"/CA\":\"u:Play\",\"/R\":270}")) << s;
    else if (Has(s, "u:plain"))
      EXPECT_TRUE(Has(s, "\"/MK\":{\"/BG\":[0,1,0],\"/CA\":\"u:Play\",\"/R\":270}")) << s;
    else
      EXPECT_FALSE(Has(s, "/MK")) << s;
  }
}

// Named as a link, a screen annotation takes its click as /A and no other
// event: the mouse, focus and page events are refused and nothing of them
// is written.
TEST_F(MediaLinks, ScreenTakesItsClickAndRefusesOtherEvents) {
  CPDFScreenAnnot& screen = Add<CPDFScreenAnnot>(50);
  const std::int32_t handle = screen.Handle;
  // Tries each event number from 1 to 21 on the same annotation, with a new action every time.
  for (std::int32_t event = 1; event <= 21; ++event) {
    SCOPED_TRACE(event);
    const std::int32_t action = pdf.CreateURIAction("https://example.com/");
    ASSERT_GE(action, 0) << pdf.GetErrorMessage();
    // The screen is addressed as a page link, with its own handle as the object number.
    const std::int32_t rc = pdf.AddActionToObj(otPageLinkObj, event, action, handle);
    // 3 is the click. The code for the others is compared as unsigned because the constant does
    // not fit a signed 32-bit integer.
    if (event == 3)
      EXPECT_EQ(rc, 0) << pdf.GetErrorMessage();
    else
      EXPECT_EQ(static_cast<std::uint32_t>(rc), 0xF7FFFF13u);
  }
  const std::string objects = Close();
  const std::vector<std::string> screens = ObjectsWith(objects, "/Screen");
  ASSERT_EQ(screens.size(), 1u);
  const std::string& s = screens[0];
  // One accepted event gives /A; the twenty refused ones must not leave even an empty /AA.
  EXPECT_TRUE(Has(s, "\"/A\":")) << s;
  EXPECT_FALSE(Has(s, "\"/AA\":")) << s;
}

} // namespace media_links_test

// Movie, screen and sound annotations as they are written back: the
// engine makes them only from imported files, so the tests build the
// objects as the importer leaves them and check the written dictionaries
// with qpdf.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "annot_json.h"
#include "foundation/drv_compr_stream.h"
#include "tarvoni/annotations/media/pdf_media_annots.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/document/pdf_document.h"

namespace media_annotations_test {

using namespace engineobj_test;
using namespace annot_json;
using namespace Tarvoni;

// Builds movie, screen and sound annotations directly in the document's object model, then checks
// the text of the dictionaries written for them. SetUp opens a document with one page before each
// test. A test adds objects with Add, fills in their fields through the reference it gets back,
// and calls Close, which writes the file and returns its object listing. Fields must be set before
// Close, as the checks look only at what was written.
class MediaAnnots : public ::testing::Test {
 protected:
  // GoogleTest does not run the test body after a failed ASSERT here, so the tests can count on
  // page 0.
  void SetUp() override {
    path = TmpPath(PerTest("media_annots.pdf"));
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf.Append(), 0);
  }
  template <class T>
  T& Add(float x) {
    // The first page, appended by SetUp.
    CPDFDocument& doc = pdf.Doc();
    CPDFPage* page = doc.Pages[0];
    // The handle is the index the annotation is about to get in doc.Annots, so it must be taken
    // before the push_back.
    auto owned = std::make_unique<T>(static_cast<std::int32_t>(doc.Annots.size()), page);
    T& annot = *owned;
    annot.Rect[0] = x;
    annot.Rect[1] = 500;
    annot.Rect[2] = x + 80;
    annot.Rect[3] = 560;
    // The page gets a plain pointer while doc.Annots becomes the owner. Moving the unique_ptr does
    // not move the object, so this pointer and the returned reference stay good.
    page->AddAnnot(owned.get());
    doc.Annots.push_back(std::move(owned));
    return annot;
  }
  // Returns a value, so its checks are EXPECT and a failure does not end the test.
  std::string Close() {
    EXPECT_EQ(pdf.EndPageEx("EndPage", true), 0);
    EXPECT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
    std::string out;
    EXPECT_TRUE(QpdfCheck(path, &out)) << out;
    return CompactObjects(path);
  }

  CPDF pdf;
  std::string path;
};

TEST_F(MediaAnnots, MovieDictionariesCarryTheKeysThatDifferFromTheDefaults) {
  IPDFFileSpec& file = pdf.Navigation().AddFileSpec(false);
  ASSERT_EQ(file.FileName.SetValue("clip.mov", 8, DOCDRV::CString::kWinAnsi), 0);
  CPDFMovieAnnot& full = Add<CPDFMovieAnnot>(50);
  full.Activation = std::make_unique<CPDFMovieActDict>();
  // Scale, position and aspect are pairs held by pointer; each array must have two elements, as
  // both are written.
  full.Activation->FWScale.reset(new std::int32_t[2]{1, 2});
  full.Activation->FWPosition.reset(new float[2]{0.5f, 0.25f});
  full.Activation->Mode = "Repeat";
  full.Activation->ShowControls = true;
  full.Activation->Volume = 0.5f;
  full.Movie.Aspect.reset(new std::int32_t[2]{320, 240});
  full.Movie.F = &file;
  full.Movie.Poster.Show = true;
  full.Movie.Rotate = 90;
  ASSERT_EQ(full.T.SetValue("Intro", 5, DOCDRV::CString::kWinAnsi), 0);
  // No activation dictionary, only the flag: /A is written as true.
  Add<CPDFMovieAnnot>(150).ActivateDefault = true;
  // Left as constructed, which shows what is written when nothing is set: no /A and an empty
  // /Movie.
  Add<CPDFMovieAnnot>(250);
  const std::string objects = Close();

  const std::vector<std::string> movies = ObjectsWith(objects, "/Movie");
  ASSERT_EQ(movies.size(), 3u);
  // The checks by index rely on the annotations being listed in the order in which they were
  // added.
  const std::string& m = movies[0];
  // Compared whole, so a key for the unset rate would break the match.
  EXPECT_NE(m.find("\"/A\":{\"/FWPosition\":[0.5,0.25],\"/FWScale\":[1,2],\"/Mode\":\"/Repeat\","
                   "\"/ShowControls\":true,\"/Volume\":0.5}"),
            std::string::npos)
      << m;
  // Cut off at /F because the object number of the file specification is not known beforehand.
  EXPECT_NE(m.find("\"/Movie\":{\"/Aspect\":[320,240],\"/F\":\""), std::string::npos) << m;
  EXPECT_NE(m.find("\"/Poster\":true,\"/Rotate\":90}"), std::string::npos) << m;
  EXPECT_NE(m.find("\"/T\":\"u:Intro\""), std::string::npos) << m;
  // The movie file is a file specification dictionary.
  const std::string spec = ObjectNumbered(objects, RefOf(m, "/F"));
  EXPECT_NE(spec.find("\"/F\":\"u:clip.mov\""), std::string::npos) << spec;
  // Rate 1 and volume 1 are defaults; without a dictionary the flag decides.
  EXPECT_EQ(m.find("/Rate"), std::string::npos);
  // Together the three movies cover the forms of /A: a dictionary, the value true, and no key at
  // all.
  EXPECT_NE(movies[1].find("\"/A\":true"), std::string::npos) << movies[1];
  EXPECT_EQ(movies[2].find("\"/A\""), std::string::npos) << movies[2];
  EXPECT_NE(movies[2].find("\"/Movie\":{}"), std::string::npos) << movies[2];
}

TEST_F(MediaAnnots, ScreenWritesItsActionsAndDropsOnesNoLongerInUse) {
  CPDFNavigation& nav = pdf.Navigation();
  CPDFURIAction& play = nav.AddAction<CPDFURIAction>();
  ASSERT_EQ(play.URI.SetValue("https://example.org/a", 21, DOCDRV::CString::kWinAnsi), 0);
  CPDFJavaScriptAction& open = nav.AddAction<CPDFJavaScriptAction>();
  ASSERT_EQ(open.Script.SetValue("app.alert(1);", 13, DOCDRV::CString::kWinAnsi), 0);
  CPDFScreenAnnot& screen = Add<CPDFScreenAnnot>(50);
  // The return value tells whether the screen takes the event. Mouse up ends as /A, page open as
  // /PO inside /AA, and the keystroke is refused.
  EXPECT_TRUE(screen.AddAction(oeOnMouseUp, &play));
  EXPECT_TRUE(screen.AddAction(oeOnPageOpen, &open));
  EXPECT_FALSE(screen.AddAction(oeOnKeyStroke, &open));
  ASSERT_EQ(screen.T.SetValue("Player", 6, DOCDRV::CString::kWinAnsi), 0);
  // The low byte is red, so the expected /C is [1,0,0].
  screen.Color = TAnnotColor{0x0000FF, 0};
  CPDFURIAction& gone = nav.AddAction<CPDFURIAction>();
  ASSERT_EQ(gone.URI.SetValue("x", 1, DOCDRV::CString::kWinAnsi), 0);
  CPDFScreenAnnot& stale = Add<CPDFScreenAnnot>(150);
  stale.AddAction(oeOnMouseUp, &gone);
  // Cleared only after the action was attached, so the screen still refers to it and the writer
  // has to leave it out.
  gone.ClearUsed();
  const std::string objects = Close();

  const std::vector<std::string> screens = ObjectsWith(objects, "/Screen");
  ASSERT_EQ(screens.size(), 2u);
  const std::string action = ObjectNumbered(objects, RefOf(screens[0], "/A"));
  EXPECT_NE(action.find("\"/S\":\"/URI\""), std::string::npos) << action;
  // /PO is the first key in /AA.
  EXPECT_NE(screens[0].find("\"/AA\":{\"/PO\":\""), std::string::npos) << screens[0];
  EXPECT_NE(screens[0].find("\"/T\":\"u:Player\""), std::string::npos) << screens[0];
  EXPECT_NE(screens[0].find("\"/C\":[1,0,0]"), std::string::npos) << screens[0];
  // Counterpart of the first screen: its one action is no longer in use, so the key is missing
  // altogether.
  EXPECT_EQ(screens[1].find("\"/A\""), std::string::npos) << screens[1];
}

TEST_F(MediaAnnots, SoundRefersToItsStreamAndKeepsItsImportedKeys) {
  CPDFDocument& doc = pdf.Doc();
  DOCDRV::CStreamObj* sound = pdf.NewStreamObject(128);
  ASSERT_NE(sound, nullptr);
  // The 57 elements not listed are zero.
  const std::uint8_t samples[64] = {0, 40, 80, 120, 160, 200, 240};
  ASSERT_GE(sound->Write(samples, sizeof(samples)), 0);
  // The keys go straight onto the stream object, as an imported sound has them. The annotation
  // only refers to the stream, so they must turn up there and not in the annotation.
  doc.Keys.AddName(sound, nullptr, "Type", "Sound");
  doc.Keys.AddInteger(sound, nullptr, "R", 8000);
  doc.Keys.AddInteger(sound, nullptr, "B", 8);
  CPDFSoundAnnot& annot = Add<CPDFSoundAnnot>(50);
  annot.Name = "Speaker";
  annot.Sound = sound;
  annot.Color = TAnnotColor{0x00FF00, 0};
  ASSERT_EQ(annot.T.SetValue("Ann", 3, DOCDRV::CString::kWinAnsi), 0);
  const std::string objects = Close();

  const std::vector<std::string> sounds = ObjectsWith(objects, "/Sound");
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_NE(sounds[0].find("\"/Name\":\"/Speaker\""), std::string::npos) << sounds[0];
  EXPECT_NE(sounds[0].find("\"/T\":\"u:Ann\""), std::string::npos) << sounds[0];
  // Follows the reference to the stream, whose number is not known beforehand.
  const std::string stream = ObjectNumbered(objects, RefOf(sounds[0], "/Sound"));
  EXPECT_NE(stream.find("\"stream\""), std::string::npos) << stream;
  EXPECT_NE(stream.find("\"/R\":8000"), std::string::npos) << stream;
  EXPECT_NE(stream.find("\"/Type\":\"/Sound\""), std::string::npos) << stream;
  // The icon colour is a fill colour: no border is written for it.
  EXPECT_EQ(sounds[0].find("\"/Border\""), std::string::npos) << sounds[0];
}

} // namespace media_annotations_test

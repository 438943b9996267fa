// Movie, screen, sound, 3D and rich-media annotations of import files keep
// their companion dictionaries: the movie and its activation, the screen's
// rendition action and appearance characteristics, the sound stream, the
// 3D artwork, activation and view, the rich-media content with its
// configuration, instance and asset, the 3D external data of a comment
// and the rich-media-execute action of a link. One document then holds
// every kind (engine-made 3D and rich-media annotations beside the
// imported ones); qpdf checks it and shows the dictionaries, pdftoppm
// draws the posters.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "rendered_page.h"
#include "tarvoni/annotations/annot_json.h"
#include "tarvoni/annotations/media/pdf_3d_types.h"
#include "tarvoni/annotations/pdf_annot_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/reader/reader_test_support.h"
#include "import_fixture.h"

namespace import_media_annots_test {

using namespace annot_json;
using engineobj_test::QpdfCheck;
using engineobj_test::RunTool;
using engineobj_test::TmpPath;
using engineobj_test::WriteFile;
using ReaderTest::MakePdf;
using ReaderTest::TObject;
using Tarvoni::CPDF;

constexpr std::uint32_t kImportAll = 0x8FFFFFFEu;

// A stream object with its length filled in.
using import_fixture::Stream;

// One page with an annotation of every media kind. The link that runs the
// rich-media command comes first, before the annotation it targets.
std::string MediaDocument() {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents 5 0 R "
          "/Annots [15 0 R 18 0 R 10 0 R 11 0 R 17 0 R 12 0 R 13 0 R 14 0 R 16 0 R 19 0 R] >>"},
      {5, Stream("", "")},
      {10, "<< /Type /Annot /Subtype /Movie /Rect [10 300 110 380] /T (Clip) "
           "/Movie << /F (clip.mov) /Aspect [320 240] /Poster 40 0 R /Rotate 90 >> "
           "/A << /Mode /Repeat /Rate 2 /FWScale [1 2] /FWPosition [0.5 0.25] /ShowControls true "
           "/Volume 0.5 /Custom 7 >> >>"},
      {11, "<< /Type /Annot /Subtype /Screen /Rect [120 300 220 380] /T (Player) /Border [0 0 2] "
           "/MK << /BC [1 0 0] /BG [0 0 1] /R 90 /CA (Play) >> /A 20 0 R /AA << /PO 21 0 R >> >>"},
      {12, "<< /Type /Annot /Subtype /Sound /Rect [230 300 250 320] /Name /Speaker /Sound 41 0 R /T (Ann) "
           "/C [0 1 0] >>"},
      {13, "<< /Type /Annot /Subtype /3D /Rect [10 100 210 250] /Contents (3D Model) /3DD 42 0 R "
           "/3DA << /A /PO /D /PI /DIS /I >> /3DV 43 0 R /3DI false /3DB [0 0 200 150] /AP << /N 44 0 R >> >>"},
      {14, "<< /Type /Annot /Subtype /RichMedia /Rect [250 10 350 90] "
           "/RichMediaContent << /Assets << /Names [(clip.swf) 45 0 R] >> /Configurations [46 0 R] >> "
           "/RichMediaSettings << /Activation << /Condition /XA /Presentation << /Style /Embedded "
           "/Toolbar false >> >> /Deactivation << /Condition /XD >> >> >>"},
      {15, "<< /Type /Annot /Subtype /Link /Rect [120 10 200 30] /Border [0 0 0] "
           "/A << /S /RichMediaExecute /TA 14 0 R /TI 48 0 R /CMD << /C (play) /A [1] >> >> >>"},
      {16, "<< /Type /Annot /Subtype /Text /Rect [230 100 250 120] /Contents (Note on the model) "
           "/ExData << /Type /ExData /Subtype /Markup3D /3DA 13 0 R /3DV 43 0 R "
           "/MD5 <0123456789ABCDEF0123456789ABCDEF> >> >>"},
      // Links that switch the model to a view: one read before the model.
      {18, "<< /Type /Annot /Subtype /Link /Rect [120 40 200 60] /Border [0 0 0] "
           "/A << /S /GoTo3DView /TA 13 0 R /V 43 0 R >> >>"},
      {19, "<< /Type /Annot /Subtype /Link /Rect [120 70 200 90] /Border [0 0 0] "
           "/A << /S /GoTo3DView /TA 13 0 R /V /N >> >>"},
      // A screen whose /MK has an icon: kept as the file had it.
      {17, "<< /Type /Annot /Subtype /Screen /Rect [300 300 380 380] /MK << /I 30 0 R /IF << /SW /A >> >> >>"},
      {20, "<< /Type /Action /S /Rendition /OP 0 /AN 11 0 R /R << /Type /Rendition /S /MR "
           "/C << /Type /MediaClip /S /MCD /CT (video/mp4) /D << /Type /Filespec /F (clip.mp4) >> >> >> >>"},
      {21, "<< /Type /Action /S /JavaScript /JS (app.alert\\(1\\);) >>"},
      {30, Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 1 0 rg 0 0 10 10 re f")},
      {40, Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
                  std::string("\x10\x80\x80\xF0", 4))},
      {41, Stream("/Type /Sound /R 8000 /B 8 /C 1 /E /Raw", std::string(16, '\x40'))},
      {42, Stream("/Type /3D /Subtype /U3D /VA [43 0 R]", std::string("U3D\0artwork bytes", 17))},
      {43, "<< /Type /3DView /XN (Front) /MS /M /C2W [1 0 0 0 1 0 0 0 1 0 0 -10] /CO 10 "
           "/P << /Subtype /P /FOV 30 >> /LS << /Subtype /CAD >> >>"},
      {44, Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 150]", "0 0 1 rg 0 0 200 150 re f")},
      {45, "<< /Type /Filespec /F (clip.swf) /UF (clip.swf) /EF << /F 47 0 R >> >>"},
      {46, "<< /Type /RichMediaConfiguration /Subtype /Flash /Instances [48 0 R] >>"},
      {47, Stream("/Type /EmbeddedFile", "FWS")},
      {48, "<< /Type /RichMediaInstance /Subtype /Flash /Asset 45 0 R "
           "/Params << /Type /RichMediaParams /FlashVars (a=1) >> >>"},
  };
  return MakePdf(objects, "/Root 1 0 R", "%PDF-1.7\n");
}

// An 8 x 8 BMP of one colour.
std::string SolidBMP(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const std::uint32_t w = 8, h = 8, size = 54 + w * h * 3;
  std::string bmp(54, '\0');
  auto put32 = [&bmp](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  bmp[26] = 1;
  bmp[28] = 24;
  for (std::uint32_t i = 0; i < w * h; ++i) {
    bmp += static_cast<char>(b);
    bmp += static_cast<char>(g);
    bmp += static_cast<char>(r);
  }
  return bmp;
}

// The object number of an object's JSON text ("obj:n 0 R"), or -1.
int NumberOf(const std::string& object) {
  const std::size_t at = object.find("\"obj:");
  return at == std::string::npos ? -1 : std::atoi(object.c_str() + at + 5);
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ImportMediaAnnots : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(pdf.SetImportFlags(kImportAll), 0); }
  // The media page imported as the first page of a new document; the
  // document stays open for more.
  std::string ImportInto(const std::string& name, const std::string& bytes = MediaDocument()) {
    const std::string source = TmpPath(PerTest("media_source.pdf"));
    WriteFile(source, bytes);
    const std::string path = TmpPath(PerTest(name));
    EXPECT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    EXPECT_EQ(pdf.OpenImportFileA(source.c_str(), 0, ""), 0) << pdf.GetErrorMessage();
    EXPECT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0) << pdf.GetErrorMessage();
    EXPECT_GE(pdf.CloseImportFile(), 0);
    return path;
  }
  std::string Close(const std::string& path) {
    EXPECT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
    std::string out;
    EXPECT_TRUE(QpdfCheck(path, &out)) << out;
    return CompactObjects(path);
  }

  bool Logged(const std::string& message) {
    for (std::int32_t i = 0; i < pdf.GetErrLogMessageCount(); ++i) {
      Tarvoni::TErrLogRecord record{};
      record.StructSize = sizeof(record);
      if (pdf.GetErrLogMessage(i, &record) >= 0 && record.Message && message == record.Message) return true;
    }
    return false;
  }
  // The handle of the first annotation of the kind, or -1.
  std::int32_t FirstOfType(std::int32_t type) {
    for (std::int32_t i = 0; i < pdf.GetAnnotCount(); ++i)
      if (pdf.GetAnnotType(i) == type) return i;
    return -1;
  }

  CPDF pdf;
};

// Artwork of no known kind, views that name a camera they do not hold,
// counts and values out of range, commands without a rich-media target.
std::string HostileMediaDocument() {
  std::string matrix13;
  for (int i = 0; i < 13; ++i) matrix13 += std::to_string(i) + " ";
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents 5 0 R "
          "/Annots [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 16 0 R 17 0 R 18 0 R] >>"},
      {5, Stream("", "")},
      {10, "<< /Type /Annot /Subtype /3D /Rect [0 0 50 50] /3DD 40 0 R >>"},
      {11, "<< /Type /Annot /Subtype /3D /Rect [0 0 50 50] >>"},
      {12, "<< /Type /Annot /Subtype /3D /Rect [100 100 200 200] /3DD 41 0 R /3DV -5 "
           "/3DA << /A /Bogus /D 7 /TB false >> >>"},
      {13, "<< /Type /Annot /Subtype /Movie /Rect [0 300 50 350] /Movie << /F (a.mov) /Aspect [1] >> "
           "/A << /FWScale [1 2 3] /Mode /Repeat >> >>"},
      {14, "<< /Type /Annot /Subtype /Screen /Rect [100 300 150 350] /MK << /R 45 /BC [1 0 0] >> >>"},
      {15, "<< /Type /Annot /Subtype /Link /Rect [200 300 250 350] "
           "/A << /S /RichMediaExecute /TA 3 0 R /CMD << /C (x) >> >> >>"},
      {16, "<< /Type /Annot /Subtype /Link /Rect [300 300 350 350] /A << /S /RichMediaExecute /CMD << /C (x) >> >> >>"},
      {17, "<< /Type /Annot /Subtype /Link /Rect [300 200 350 250] /A << /S /GoTo3DView /TA 13 0 R /V /F >> >>"},
      {18, "<< /Type /Annot /Subtype /Text /Rect [300 100 320 120] "
           "/ExData << /Type /ExData /Subtype /Markup3D /3DA 13 0 R >> >>"},
      {40, Stream("/Type /3D /Subtype /XYZ", "data")},
      {41, Stream("/Type /3D /Subtype /U3D /VA [42 0 R 43 0 R]", std::string("U3D\0", 4))},
      {42, "<< /Type /3DView /XN (NoMatrix) /MS /M /P << /Subtype /O /OS 0 >> >>"},
      {43, "<< /Type /3DView /XN (BadMatrix) /MS /M /C2W [" + matrix13 + "] >>"},
  };
  return MakePdf(objects, "/Root 1 0 R", "%PDF-1.7\n");
}

TEST_F(ImportMediaAnnots, EveryKindKeepsItsCompanionDictionaries) {
  const std::string path = ImportInto("media_import.pdf");
  const std::string objects = Close(path);

  const std::string movie = First(ObjectsWith(objects, "/Movie"));
  ASSERT_FALSE(movie.empty()) << objects;
  for (const char* part : {"\"/Mode\":\"/Repeat\"", "\"/Rate\":2", "\"/FWScale\":[1,2]", "\"/FWPosition\":[0.5,0.25]",
                           "\"/ShowControls\":true", "\"/Volume\":0.5", "\"/Custom\":7", "\"/Aspect\":[320,240]",
                           "\"/Rotate\":90", "\"/T\":\"u:Clip\"", "\"/F\":\"u:clip.mov\""})
    EXPECT_TRUE(Has(movie, part)) << part << "\n" << movie;
  const std::string poster = ObjectNumbered(objects, RefOf(movie, "/Poster"));
  EXPECT_TRUE(Has(poster, "\"/Subtype\":\"/Image\"")) << poster;

  const std::vector<std::string> screens = ObjectsWith(objects, "/Screen");
  ASSERT_EQ(screens.size(), 2u);
  const std::string& screen = Has(screens[0], "u:Player") ? screens[0] : screens[1];
  const std::string& iconScreen = Has(screens[0], "u:Player") ? screens[1] : screens[0];
  EXPECT_TRUE(Has(screen, "\"/MK\":{\"/BC\":[1,0,0],\"/BG\":[0,0,1],\"/CA\":\"u:Play\",\"/R\":90}")) << screen;
  const std::string rendition = ObjectNumbered(objects, RefOf(screen, "/A"));
  EXPECT_TRUE(Has(rendition, "\"/S\":\"/Rendition\"")) << rendition;
  EXPECT_TRUE(Has(rendition, "\"/CT\":\"u:video/mp4\"")) << rendition;
  // The rendition plays in the screen it belongs to.
  EXPECT_EQ(RefOf(rendition, "/AN"), NumberOf(screen)) << rendition;
  EXPECT_TRUE(Has(ObjectNumbered(objects, RefOf(screen, "/PO")), "\"/S\":\"/JavaScript\"")) << screen;
  const std::string icon = ObjectNumbered(objects, RefOf(iconScreen, "/I"));
  EXPECT_TRUE(Has(icon, "\"/Subtype\":\"/Form\"")) << iconScreen;
  // Scaling always is what readers assume without /SW: the icon fit is
  // written empty.
  EXPECT_TRUE(Has(iconScreen, "\"/IF\":{}")) << iconScreen;

  const std::string sound = First(ObjectsWith(objects, "/Sound"));
  EXPECT_TRUE(Has(sound, "\"/Name\":\"/Speaker\"")) << sound;
  const std::string samples = ObjectNumbered(objects, RefOf(sound, "/Sound"));
  EXPECT_TRUE(Has(samples, "\"/R\":8000")) << samples;
  EXPECT_TRUE(Has(samples, "\"/E\":\"/Raw\"")) << samples;

  const std::string model = First(ObjectsWith(objects, "/3D"));
  EXPECT_TRUE(Has(model, "\"/3DA\":{\"/A\":\"/PO\",\"/D\":\"/PI\",\"/DIS\":\"/I\"}")) << model;
  EXPECT_TRUE(Has(model, "\"/3DI\":false")) << model;
  EXPECT_TRUE(Has(model, "\"/3DB\":[0,0,200,150]")) << model;
  const std::string artwork = ObjectNumbered(objects, RefOf(model, "/3DD"));
  EXPECT_TRUE(Has(artwork, "\"/Subtype\":\"/U3D\"")) << artwork;
  // The artwork's bytes come through unchanged.
  EXPECT_EQ(RunTool("qpdf --show-object=" + std::to_string(RefOf(model, "/3DD")) + " --filtered-stream-data '" + path +
                    "'"),
            std::string("U3D\0artwork bytes", 17));
  const int view = RefOf(model, "/3DV");
  const std::string front = ObjectNumbered(objects, view);
  EXPECT_TRUE(Has(front, "\"/C2W\":[1,0,0,0,1,0,0,0,1,0,0,-10]")) << front;
  EXPECT_TRUE(Has(front, "\"/XN\":\"u:Front\"")) << front;
  EXPECT_TRUE(Has(artwork, "\"/VA\":[\"" + std::to_string(view) + " 0 R\"]")) << artwork;

  const std::string media = First(ObjectsWith(objects, "/RichMedia"));
  EXPECT_TRUE(Has(media, "\"/Deactivation\":{\"/Condition\":\"/XD\"}")) << media;
  // The activation is the engine's object, written as an object of its own.
  const std::string activation = ObjectNumbered(objects, RefOf(media, "/Activation"));
  EXPECT_TRUE(Has(activation, "\"/Toolbar\":false")) << media << "\n" << activation;
  const std::vector<std::string> configs = ObjectsWithKey(objects, "/Type", "/RichMediaConfiguration");
  ASSERT_EQ(configs.size(), 1u);
  const std::vector<std::string> instances = ObjectsWithKey(objects, "/Type", "/RichMediaInstance");
  ASSERT_EQ(instances.size(), 1u);
  const int instance = NumberOf(instances[0]);
  EXPECT_TRUE(Has(configs[0], "\"/Instances\":[\"" + std::to_string(instance) + " 0 R\"]")) << configs[0];
  const std::string asset = ObjectNumbered(objects, RefOf(instances[0], "/Asset"));
  EXPECT_TRUE(Has(asset, "\"/EF\":{\"/F\":\"")) << asset;

  // The link's command reaches the annotation and the instance it names.
  const std::string link = First(ObjectsWith(objects, "/Link"));
  const std::string execute = Has(link, "\"/S\":\"/RichMediaExecute\"") ? link : ObjectNumbered(objects, RefOf(link, "/A"));
  EXPECT_TRUE(Has(execute, "\"/S\":\"/RichMediaExecute\"")) << link;
  EXPECT_EQ(RefOf(execute, "/TA"), NumberOf(media)) << execute;
  EXPECT_EQ(RefOf(execute, "/TI"), instance) << execute;
  EXPECT_TRUE(Has(execute, "\"/CMD\":{\"/A\":[1],\"/C\":\"u:play\"}")) << execute;

  // The view changes reach the model, by its view and by name.
  const std::vector<std::string> changes = ObjectsWithKey(objects, "/S", "/GoTo3DView");
  ASSERT_EQ(changes.size(), 2u);
  for (const std::string& change : changes) {
    EXPECT_EQ(RefOf(change, "/TA"), NumberOf(model)) << change;
    EXPECT_TRUE(RefOf(change, "/V") == view || Has(change, "\"/V\":\"/N\"")) << change;
  }

  // The comment on the model names it, its view and the artwork's checksum.
  const std::string note = First(ObjectsWith(objects, "/Text"));
  const std::string data = ObjectNumbered(objects, RefOf(note, "/ExData"));
  EXPECT_TRUE(Has(data, "\"/Subtype\":\"/Markup3D\"")) << data;
  EXPECT_TRUE(Has(data, "\"/Type\":\"/ExData\"")) << data;
  EXPECT_EQ(RefOf(data, "/3DA"), NumberOf(model)) << data;
  EXPECT_EQ(RefOf(data, "/3DV"), view) << data;
  EXPECT_TRUE(Has(data, "\"/MD5\":\"b:0123456789abcdef0123456789abcdef\"")) << data;
}

TEST_F(ImportMediaAnnots, OneDocumentHoldsEveryKindAndShowsThePosters) {
  const std::string path = ImportInto("media_all_kinds.pdf");
  // The engine's own 3D and rich-media annotations on a second page.
  const std::string u3d = TmpPath(PerTest("model.u3d"));
  WriteFile(u3d, std::string("U3D\0model", 9));
  const std::string image = TmpPath(PerTest("poster.bmp"));
  WriteFile(image, SolidBMP(255, 0, 0));
  const std::string swf = TmpPath(PerTest("intro.swf"));
  WriteFile(swf, "FWS\x0A");
  // An A4 page, not of the format the imported page left.
  ASSERT_EQ(pdf.SetPageFormat(1), 0);  // pfDIN_A4
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_GE(pdf.Create3DAnnot(100, 400, 200, 150, nullptr, "model", u3d.c_str(), image.c_str()), 0)
      << pdf.GetErrorMessage();
  ASSERT_GE(pdf.RichMediaAnnotA(100, 100, 200, 150, 0, swf.c_str(), nullptr, "start=1"), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
  const std::string objects = Close(path);
  // Every companion dictionary has the keys and types the PDF reference
  // requires.
  const std::string report = MediaRequirements(path);
  EXPECT_EQ(MediaFaults(report), "") << report;
  for (const char* kind : {"Movie", "Movie activation", "Screen", "Screen MK", "Rendition action", "Sound",
                           "Sound stream", "3D", "3D stream", "3D activation", "3DView", "3D projection",
                           "3D lighting", "3D external data", "RichMedia", "RichMediaContent",
                           "RichMediaConfiguration", "RichMediaInstance", "RichMediaParams", "RichMediaSettings",
                           "RichMediaActivation", "RichMediaDeactivation", "RichMediaExecute action", "GoTo3DView action"})
    EXPECT_TRUE(Has(report, std::string("checked ") + kind + "\n")) << kind << "\n" << report;
  for (const char* kind : {"/Movie", "/Screen", "/Sound", "/RichMedia", "/3D"})
    EXPECT_FALSE(ObjectsWith(objects, kind).empty()) << kind;
  EXPECT_EQ(ObjectsWith(objects, "/3D").size(), 2u);
  EXPECT_EQ(ObjectsWith(objects, "/RichMedia").size(), 2u);

  // Page 1: the imported poster (blue, rectangle 10 100 210 250 of a
  // 400 x 400 page); page 2: the engine's poster image (red).
  RunTool("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + path + "' '" + path + ".1'");
  const rendered_page::Raster first = rendered_page::ReadPPM(path + ".1.ppm");
  ASSERT_GT(first.width, 0);
  EXPECT_TRUE(rendered_page::Near(first.At(110, 175), {0, 0, 255}, 8)) << rendered_page::Str(first.At(110, 175));
  RunTool("pdftoppm -r 72 -f 2 -l 2 -singlefile '" + path + "' '" + path + ".2'");
  const rendered_page::Raster second = rendered_page::ReadPPM(path + ".2.ppm");
  ASSERT_GT(second.width, 0);
  EXPECT_TRUE(rendered_page::Near(second.At(200, 475), {255, 0, 0}, 8)) << rendered_page::Str(second.At(200, 475));
}

TEST_F(ImportMediaAnnots, ImportedArtworkTakesTheEngines3DOperations) {
  const std::string path = ImportInto("media_import_3d_ops.pdf");
  const std::int32_t model = FirstOfType(Tarvoni::at3D);
  ASSERT_GE(model, 0);
  const double matrix[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -50};
  void* added = pdf.Create3DView(static_cast<std::uint32_t>(model), "Added", true, matrix, 0, Tarvoni::rmNotSet,
                                 Tarvoni::lsNotSet);
  ASSERT_NE(added, nullptr) << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.Set3DAnnotScript(static_cast<std::uint32_t>(model), "go();", 5), 0);
  EXPECT_EQ(pdf.Set3DAnnotProps(static_cast<std::uint32_t>(model), Tarvoni::at3D_Explicit, 0, 0, 0, true, false), 0);
  const std::string objects = Close(path);
  const std::string annot = First(ObjectsWith(objects, "/3D"));
  EXPECT_TRUE(Has(ObjectNumbered(objects, RefOf(annot, "/3DV")), "\"/XN\":\"u:Added\"")) << annot;
  EXPECT_TRUE(Has(annot, "\"/3DA\":{\"/A\":\"/XA\"")) << annot;
  // The imported default view joins the artwork's list once.
  const std::string artwork = ObjectNumbered(objects, RefOf(annot, "/3DD"));
  const std::string front = First(ObjectsWithKey(objects, "/XN", "u:Front"));
  EXPECT_TRUE(Has(artwork, "\"/VA\":[\"" + std::to_string(NumberOf(front)) + " 0 R\"]")) << artwork;
  EXPECT_NE(RefOf(artwork, "/OnInstantiate"), -1) << artwork;
  const std::string report = MediaRequirements(path);
  EXPECT_EQ(MediaFaults(report), "") << report;
}

TEST_F(ImportMediaAnnots, HostileMediaImportsWithLogEntriesAndValidOutput) {
  const std::string path = ImportInto("media_hostile.pdf", HostileMediaDocument());
  const std::string objects = Close(path);
  const std::string report = MediaRequirements(path);
  // The two 3D annotations whose artwork the file gives wrong (of a kind
  // no viewer knows, or none) stay as they were, with their appearance,
  // and so does the comment whose 3D data names a movie; the import adds
  // no fault of its own.
  const std::string own = MediaFaults(report);
  EXPECT_EQ(own,
            "fault 3D stream: /Subtype is not /U3D or /PRC: '/XYZ'\nfault 3D: /3DD missing\n"
            "fault 3D external data: /3DA is no 3D annotation\n")
      << report;
  const std::string source = TmpPath(PerTest("media_source.pdf"));
  const std::string sourceFaults = MediaFaults(MediaRequirements(source));
  for (std::size_t at = 0, end; (end = own.find('\n', at)) != std::string::npos; at = end + 1)
    EXPECT_NE(sourceFaults.find(own.substr(at, end - at + 1)), std::string::npos) << sourceFaults;
  EXPECT_TRUE(Logged("A 3D view names a camera it does not hold, it takes the artwork's camera!"));
  EXPECT_TRUE(Logged("A rich-media command names no rich-media annotation, it is not imported!"));
  EXPECT_TRUE(Logged("A 3D view change names no 3D annotation, it is not imported!"));
  // The comment's 3D data names an annotation of another kind: kept as
  // the file has it.
  EXPECT_TRUE(Has(First(ObjectsWith(objects, "/Text")), "/ExData"));
  // Every 3D annotation is kept; the one with U3D artwork loses its
  // view index out of range and its activation modes of no known name.
  const std::vector<std::string> models = ObjectsWith(objects, "/3D");
  ASSERT_EQ(models.size(), 3u);
  std::vector<std::string> withArtwork;
  for (const std::string& model : models)
    if (Has(model, "\"/3DA\"")) withArtwork.push_back(model);
  ASSERT_EQ(withArtwork.size(), 1u);
  EXPECT_FALSE(Has(withArtwork[0], "\"/3DV\"")) << withArtwork[0];
  EXPECT_TRUE(Has(withArtwork[0], "\"/3DA\":{\"/TB\":false}")) << withArtwork[0];
  for (const char* name : {"u:NoMatrix", "u:BadMatrix"}) {
    const std::string view = First(ObjectsWithKey(objects, "/XN", name));
    ASSERT_FALSE(view.empty()) << name;
    EXPECT_FALSE(Has(view, "/MS")) << view;
    EXPECT_FALSE(Has(view, "/C2W")) << view;
  }
  const std::string movie = First(ObjectsWith(objects, "/Movie"));
  EXPECT_FALSE(Has(movie, "/Aspect")) << movie;
  EXPECT_FALSE(Has(movie, "/FWScale")) << movie;
  EXPECT_TRUE(Has(movie, "\"/Mode\":\"/Repeat\"")) << movie;
  const std::string screen = First(ObjectsWith(objects, "/Screen"));
  EXPECT_TRUE(Has(screen, "\"/MK\":{\"/BC\":[1,0,0]}")) << screen;
  for (const std::string& link : ObjectsWith(objects, "/Link")) EXPECT_FALSE(Has(link, "\"/A\"")) << link;
}

// A 3D annotation whose artwork names no kind, or one no viewer knows,
// still shows its appearance: it is imported. Artwork of its own kind keeps
// it; artwork that named none is written as U3D, since a 3D stream without
// its kind is no 3D stream at all.
TEST_F(ImportMediaAnnots, A3DAnnotationWithArtworkOfNoKnownKindKeepsItsAppearance) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents 5 0 R /Annots [10 0 R 11 0 R] >>"},
      {5, Stream("", "")},
      {10, "<< /Type /Annot /Subtype /3D /NM (unnamed) /Rect [10 10 110 110] /3DD 20 0 R /AP << /N 30 0 R >> >>"},
      {11, "<< /Type /Annot /Subtype /3D /NM (other) /Rect [200 200 300 300] /3DD 21 0 R /AP << /N 30 0 R >> >>"},
      {20, Stream("/Type /3D", "data")},
      {21, Stream("/Type /3D /Subtype /XYZ", "data")},
      {30, Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", "0 0 1 rg 0 0 100 100 re f")},
  };
  const std::string path = ImportInto("media_3d_unknown.pdf", MakePdf(objects, "/Root 1 0 R", "%PDF-1.7\n"));
  const std::string written = Close(path);
  const std::vector<std::string> models = ObjectsWith(written, "/3D");
  ASSERT_EQ(models.size(), 2u) << written;
  const std::string& unnamed = Has(models[0], "u:unnamed") ? models[0] : models[1];
  const std::string& other = Has(models[0], "u:unnamed") ? models[1] : models[0];
  const std::string unnamedArtwork = ObjectNumbered(written, RefOf(unnamed, "/3DD"));
  ASSERT_FALSE(unnamedArtwork.empty()) << unnamed;
  EXPECT_TRUE(Has(unnamedArtwork, "\"/Subtype\":\"/U3D\"")) << unnamedArtwork;
  const std::string otherArtwork = ObjectNumbered(written, RefOf(other, "/3DD"));
  EXPECT_TRUE(Has(otherArtwork, "\"/Subtype\":\"/XYZ\"")) << otherArtwork;
  // Both appearances are drawn (blue squares at the two rectangles).
  RunTool("pdftoppm -r 72 -singlefile '" + path + "' '" + path + "'");
  const rendered_page::Raster page = rendered_page::ReadPPM(path + ".ppm");
  ASSERT_GT(page.width, 0);
  EXPECT_TRUE(rendered_page::Near(page.At(60, 60), {0, 0, 255}, 8)) << rendered_page::Str(page.At(60, 60));
  EXPECT_TRUE(rendered_page::Near(page.At(250, 250), {0, 0, 255}, 8)) << rendered_page::Str(page.At(250, 250));
}

// Keys of a 3D annotation's units that the engine has no field for are
// kept, and so are the objects they refer to: no reference points to an
// object the file lacks.
TEST_F(ImportMediaAnnots, UnitsKeepTheObjectsTheirOtherKeysReferTo) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents 5 0 R /Annots [10 0 R] >>"},
      {5, Stream("", "")},
      {10, "<< /Type /Annot /Subtype /3D /Rect [10 10 110 110] /3DD 20 0 R "
           "/3DU << /UU (mm) /USn 0.001 /UnitsNote 21 0 R >> >>"},
      {20, Stream("/Type /3D /Subtype /U3D", std::string("U3D\0", 4))},
      {21, "<< /Tag (units note) >>"},
  };
  const std::string path = ImportInto("media_3d_units.pdf", MakePdf(objects, "/Root 1 0 R", "%PDF-1.7\n"));
  const std::string written = Close(path);
  const std::string model = First(ObjectsWith(written, "/3D"));
  EXPECT_TRUE(Has(model, "\"/USn\":0.001,\"/UU\":\"u:mm\"")) << model;
  const int note = RefOf(model, "/UnitsNote");
  ASSERT_GT(note, 0) << model;
  EXPECT_TRUE(Has(ObjectNumbered(written, note), "\"/Tag\":\"u:units note\"")) << written;
}

// A poster that is an image stream goes through the image import (which
// makes a negative width positive, and logs it) and is written as the
// engine's image; a poster that is neither flag nor image gives none.
TEST_F(ImportMediaAnnots, APosterImageIsImportedAsAnImage) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents 5 0 R /Annots [10 0 R 11 0 R] >>"},
      {5, Stream("", "")},
      {10, "<< /Type /Annot /Subtype /Movie /Rect [10 300 110 380] /T (Image) /Movie << /F (a.mov) /Poster 40 0 R >> >>"},
      {11, "<< /Type /Annot /Subtype /Movie /Rect [10 100 110 180] /T (Other) "
           "/Movie << /F (b.mov) /Poster << /NotAnImage 1 >> >> >>"},
      {40, Stream("/Subtype /Image /Width -2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
                  std::string("\x10\x80\x80\xF0", 4))},
  };
  const std::string path = ImportInto("media_poster.pdf", MakePdf(objects, "/Root 1 0 R", "%PDF-1.7\n"));
  EXPECT_TRUE(Logged("The width and height of an image must be positive!"));
  const std::string written = Close(path);
  const std::vector<std::string> movies = ObjectsWith(written, "/Movie");
  ASSERT_EQ(movies.size(), 2u);
  const std::string& image = Has(movies[0], "u:Image") ? movies[0] : movies[1];
  const std::string& other = Has(movies[0], "u:Image") ? movies[1] : movies[0];
  const std::string poster = ObjectNumbered(written, RefOf(image, "/Poster"));
  EXPECT_TRUE(Has(poster, "\"/Subtype\":\"/Image\"")) << poster;
  EXPECT_TRUE(Has(poster, "\"/Width\":2")) << poster;
  EXPECT_FALSE(Has(other, "/Poster")) << other;
}

// Values of the wrong type give nothing: a movie's /Aspect that is not
// two integers, a redaction's /RO that is no form, and the lists and
// scripts of rich-media objects that are no arrays (none is written, not
// even an empty one, nor kept as read).
TEST_F(ImportMediaAnnots, ValuesOfTheWrongTypeGiveNothing) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents 5 0 R /Annots [10 0 R 11 0 R 12 0 R] >>"},
      {5, Stream("", "")},
      {10, "<< /Type /Annot /Subtype /Movie /Rect [10 300 110 380] /Movie << /F (a.mov) /Aspect [640.5 480] >> >>"},
      {11, "<< /Type /Annot /Subtype /Redact /Rect [10 100 110 180] /RO << /NotAStream 1 >> /OverlayText (x) >>"},
      {12, "<< /Type /Annot /Subtype /RichMedia /Rect [250 10 350 90] "
           "/RichMediaContent << /Configurations 5 /Views 6 /Assets 7 >> "
           "/RichMediaSettings << /Activation << /Condition /XA /Scripts 5 /Configuration 13 0 R >> >> >>"},
      {13, "<< /Type /RichMediaConfiguration /Subtype /Flash /Instances 5 /Name 7 >>"},
  };
  const std::string path = ImportInto("media_wrong_types.pdf", MakePdf(objects, "/Root 1 0 R", "%PDF-1.7\n"));
  const std::string written = Close(path);
  const std::string movie = First(ObjectsWith(written, "/Movie"));
  ASSERT_FALSE(movie.empty());
  EXPECT_FALSE(Has(movie, "/Aspect")) << movie;
  const std::string redact = First(ObjectsWith(written, "/Redact"));
  ASSERT_FALSE(redact.empty());
  EXPECT_TRUE(Has(redact, "\"/OverlayText\":\"u:x\"")) << redact;
  EXPECT_FALSE(Has(redact, "/RO")) << redact;
  const std::string media = First(ObjectsWith(written, "/RichMedia"));
  ASSERT_FALSE(media.empty());
  for (const char* gone : {"/Configurations", "/Views", "/Assets"}) EXPECT_FALSE(Has(media, gone)) << gone << media;
  const std::string activation = ObjectNumbered(written, RefOf(media, "/Activation"));
  EXPECT_TRUE(Has(activation, "\"/Condition\":\"/XA\"")) << activation;
  EXPECT_FALSE(Has(activation, "/Scripts")) << activation;
  const std::string config = ObjectNumbered(written, RefOf(activation, "/Configuration"));
  EXPECT_TRUE(Has(config, "\"/Subtype\":\"/Flash\"")) << config;
  EXPECT_FALSE(Has(config, "/Instances")) << config;
  EXPECT_FALSE(Has(config, "/Name")) << config;
}

// Every element of an ink list is a path: one that holds no numbers is an
// empty path, and the paths after it keep their places. The 3D data of a
// comment is kept as the file has it, also where it names no 3D
// annotation.
TEST_F(ImportMediaAnnots, InkPathsAndCommentDataKeepWhatTheFileHolds) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents 5 0 R /Annots [10 0 R 11 0 R] >>"},
      {5, Stream("", "")},
      {10, "<< /Type /Annot /Subtype /Ink /Rect [0 0 100 100] /InkList [[1 2 3 4] /X [5 6 7 8]] >>"},
      {11, "<< /Type /Annot /Subtype /Text /Rect [200 200 220 220] "
           "/ExData << /Type /ExData /Subtype /Markup3D /MD5 <0102> >> >>"},
  };
  const std::string path = ImportInto("ink_exdata.pdf", MakePdf(objects, "/Root 1 0 R", "%PDF-1.7\n"));
  Close(path);
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1]); a=p.pages[0].Annots\n"
      "ink=[x for x in a if x.Subtype=='/Ink'][0]\n"
      "print([[int(v) for v in p] for p in ink.InkList])\n"
      "e=[x for x in a if x.Subtype=='/Text'][0].ExData\n"
      "print(e.Subtype, bytes(e.MD5).hex())\n";
  EXPECT_EQ(RunTool("/usr/bin/python3 -c \"" + std::string(script) + "\" '" + path + "' 2>&1"),
            "[[1, 2, 3, 4], [], [5, 6, 7, 8]]\n/Markup3D 0102\n");
}

// Booleans and the play count of movie and rich-media activations that
// hold another type fail the annotation's import and with it its page's,
// which the import reports; nothing of the annotation is written. The same
// values of their own type import.
TEST_F(ImportMediaAnnots, BooleansAndCountsOfAnotherTypeFailTheImportOfThePage) {
  const std::string richMedia = "<< /Type /Annot /Subtype /RichMedia /Rect [0 0 100 100] "
                                "/RichMediaSettings << /Activation << /Condition /XA %s >> >> >>";
  auto withActivation = [&](const std::string& entry) {
    std::string out = richMedia;
    return out.replace(out.find("%s"), 2, entry);
  };
  const struct {
    const char* name;
    std::string annot;
    bool fails;
  } cases[] = {
      {"movie flag", "<< /Type /Annot /Subtype /Movie /Rect [0 0 100 100] /A << /ShowControls 1 /Mode /Open >> "
                     "/Movie << /F (a.mov) >> >>", true},
      {"movie flag kept", "<< /Type /Annot /Subtype /Movie /Rect [0 0 100 100] /A << /ShowControls true >> "
                          "/Movie << /F (a.mov) >> >>", false},
      {"toolbar", withActivation("/Presentation << /Toolbar 1 /Style /Embedded >>"), true},
      {"toolbar kept", withActivation("/Presentation << /Toolbar false /Style /Embedded >>"), false},
      {"play count", withActivation("/Animation << /PlayCount /X /Subtype /Linear >>"), true},
      {"play count kept", withActivation("/Animation << /PlayCount 2 /Subtype /Linear >>"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TObject> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [10 0 R] >>"},
        {10, c.annot},
    };
    const std::string source = TmpPath(PerTest("typed.pdf"));
    WriteFile(source, MakePdf(objects, "/Root 1 0 R", "%PDF-1.7\n"));
    const std::string output = TmpPath(PerTest("typed_out.pdf"));
    CPDF engine;
    ASSERT_GE(engine.SetImportFlags(kImportAll), 0);
    ASSERT_EQ(engine.CreateNewPDFA(output.c_str()), 0);
    ASSERT_EQ(engine.OpenImportFileA(source.c_str(), 0, ""), 0);
    // The page fails with the annotation; the import goes on and reports
    // the error of its last page.
    EXPECT_EQ(engine.ImportPDFFile(1, 1.0, 1.0), 1);
    const std::string error = engine.GetErrorMessage() ? engine.GetErrorMessage() : "";
    EXPECT_EQ(error.find("Invalid value!") != std::string::npos, c.fails) << error;
    ASSERT_EQ(engine.EditPage(1), 0);
    EXPECT_EQ(engine.GetPageAnnotCount(), c.fails ? 0 : 1);
    ASSERT_EQ(engine.EndPage(), 0);
    ASSERT_EQ(engine.CloseFile(), 0);
    std::string report;
    EXPECT_TRUE(QpdfCheck(output, &report)) << report;
  }
}

// A trap network's /FontFauxing is a list of the document's fonts: a font
// given by reference (of a subtype the font import reads as a simple font
// too) or in place becomes a font object, anything else in the array gives
// none.
TEST_F(ImportMediaAnnots, FontFauxingIsAListOfFonts) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents 5 0 R /Annots [10 0 R] >>"},
      {5, Stream("", "")},
      {10, "<< /Type /Annot /Subtype /TrapNet /Rect [0 0 400 400] /LastModified (D:20240101) "
           "/FontFauxing [20 0 R << /Type /Font /Subtype /Type1 /BaseFont /Courier >> 42 21 0 R] >>"},
      {20, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
      {21, "<< /Type /Font /Subtype /Foo /BaseFont /Times-Roman >>"},
  };
  const std::string path = ImportInto("media_trapnet.pdf", MakePdf(objects, "/Root 1 0 R", "%PDF-1.7\n"));
  const std::string written = Close(path);
  const std::string trap = First(ObjectsWith(written, "/TrapNet"));
  ASSERT_FALSE(trap.empty());
  const std::size_t at = trap.find("\"/FontFauxing\":[");
  ASSERT_NE(at, std::string::npos) << trap;
  const std::string list = trap.substr(at, trap.find(']', at) - at + 1);
  std::vector<std::string> fonts;
  for (std::size_t ref = list.find("\""); ref != std::string::npos; ref = list.find("\"", list.find("\"", ref + 1) + 1)) {
    const std::string item = list.substr(ref + 1, list.find("\"", ref + 1) - ref - 1);
    if (item != "/FontFauxing") fonts.push_back(item);
  }
  ASSERT_EQ(fonts.size(), 3u) << list;
  std::vector<std::string> names;
  for (const std::string& font : fonts) {
    const std::string object = ObjectNumbered(written, std::atoi(font.c_str()));
    EXPECT_TRUE(Has(object, "\"/Type\":\"/Font\"")) << font << ": " << object;
    names.push_back(Has(object, "/Helvetica") ? "Helvetica"
                    : Has(object, "/Courier") ? "Courier"
                    : Has(object, "/Times-Roman") ? "Times-Roman"
                                                  : object);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Helvetica", "Courier", "Times-Roman"}));
}

// An object read as a configuration that also lists itself as its
// instance is an instance there too.
TEST_F(ImportMediaAnnots, AConfigurationListedAsItsOwnInstanceGivesAnInstance) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents 5 0 R /Annots [10 0 R] >>"},
      {5, Stream("", "")},
      {10, "<< /Type /Annot /Subtype /RichMedia /Rect [250 10 350 90] /RichMediaContent << /Configurations [20 0 R] >> "
           ">>"},
      {20, "<< /Subtype /Flash /Instances [20 0 R] >>"},
  };
  const std::string path = ImportInto("media_dual.pdf", MakePdf(objects, "/Root 1 0 R", "%PDF-1.7\n"));
  const std::string written = Close(path);
  const std::vector<std::string> configs = ObjectsWithKey(written, "/Type", "/RichMediaConfiguration");
  ASSERT_EQ(configs.size(), 1u) << written;
  const std::vector<std::string> instances = ObjectsWithKey(written, "/Type", "/RichMediaInstance");
  ASSERT_EQ(instances.size(), 1u) << configs[0];
  EXPECT_TRUE(Has(configs[0], "\"/Instances\":[\"" + std::to_string(NumberOf(instances[0])) + " 0 R\"]"))
      << configs[0];
}

} // namespace import_media_annots_test

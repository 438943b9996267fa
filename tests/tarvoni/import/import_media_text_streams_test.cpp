// Texts of media dictionaries that a file may give as a string or, when
// long, as a stream (the settings of a rich-media instance's parameters,
// the data of a 3D view's node) become the engine's text objects either
// way: the written file holds them as the engine writes such texts, with
// the text the source held.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import_fixture.h"
#include "tarvoni/reader/reader_test_support.h"

namespace import_media_text_streams_test {

using import_fixture::Stream;
using ReaderTest::MakePdf;
using ReaderTest::TObject;

namespace {

// A rich-media annotation whose instance parameters carry /Settings and a
// 3D annotation whose view holds a node with /Data; `settings` and `data`
// are the two values (object 50 and 51 are there for them to refer to).
std::string MediaTexts(const std::string& settings, const std::string& data) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents 4 0 R /Annots [10 0 R 11 0 R] >>"},
      {4, Stream("", "")},
      {10, "<< /Type /Annot /Subtype /RichMedia /Rect [10 10 110 90] "
           "/RichMediaContent << /Assets << /Names [(clip.swf) 20 0 R] >> /Configurations [21 0 R] >> >>"},
      {11, "<< /Type /Annot /Subtype /3D /Rect [10 100 210 250] /3DD 30 0 R /3DV 31 0 R >>"},
      {20, "<< /Type /Filespec /F (clip.swf) /UF (clip.swf) /EF << /F 22 0 R >> >>"},
      {21, "<< /Type /RichMediaConfiguration /Subtype /Flash /Instances [23 0 R] >>"},
      {22, Stream("/Type /EmbeddedFile", "FWS")},
      {23, "<< /Type /RichMediaInstance /Subtype /Flash /Asset 20 0 R "
           "/Params << /Type /RichMediaParams /Settings " + settings + " >> >>"},
      {30, Stream("/Type /3D /Subtype /U3D", std::string("U3D\0artwork bytes", 17))},
      {31, "<< /Type /3DView /XN (Front) /MS /M /C2W [1 0 0 0 1 0 0 0 1 0 0 -10] /CO 10 "
           "/NA [<< /Type /3DNode /N (Wheel) /Data " + data + " >>] >>"},
      {50, Stream("", "quality=high")},
      {51, Stream("", "spin 90")},
  };
  return MakePdf(objects, "/Root 1 0 R", "%PDF-1.7\n");
}

class ImportMediaTexts : public import_fixture::ImportDocumentTest {
 protected:
  ImportMediaTexts() : ImportDocumentTest("media_texts_") {}
};

TEST_F(ImportMediaTexts, SettingsAndNodeDataAreTextsWhetherStringsOrStreams) {
  const struct {
    const char* name;
    const char* settings;
    const char* data;
  } cases[] = {
      {"streams", "50 0 R", "51 0 R"},
      {"strings", "(quality=high)", "(spin 90)"},
  };
  // What each value is in the written file, and its text.
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1]); a={str(x.Subtype):x for x in p.pages[0].Annots}\n"
      "s=a['/RichMedia'].RichMediaContent.Configurations[0].Instances[0].Params.Settings\n"
      "n=a['/3D']['/3DV'].NA[0].Data\n"
      "k=lambda x: 'stream '+x.read_bytes().decode() if isinstance(x,pikepdf.Stream) else 'string '+str(x)\n"
      "print(k(s), k(n))\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = Source(std::string(c.name) + ".pdf", MediaTexts(c.settings, c.data));
    const std::string output = ImportWhole(source, std::string(c.name) + "_out.pdf");
    EXPECT_EQ(import_fixture::PikepdfFacts(script, output), "string quality=high string spin 90\n");
  }
}

} // namespace
} // namespace import_media_text_streams_test

// The thumbnail of a file specification comes along as an image of the
// document, written once however many descriptions show it.
#include <gtest/gtest.h>

#include <string>

#include "hand_made_files.h"
#include "import_fixture.h"
#include "tarvoni/api/pdf_flat.h"

namespace import_file_spec_thumb_test {

using namespace Tarvoni;
using hand_made_files::OnePage;
using hand_made_files::Pike;
using import_fixture::Stream;

// Imports a page with two remote go-to links, each with its own file specification but both naming
// object 9 as /Thumb, then checks with pikepdf what the output's thumbnails hold and whether they
// are one object.
class ImportFileSpecThumbTest : public import_fixture::ImportDocumentTest {
 protected:
  ImportFileSpecThumbTest() : ImportDocumentTest("file_spec_thumb_") {}
};

TEST_F(ImportFileSpecThumbTest, TheThumbnailIsImportedAsAnImage) {
  const std::string link = "<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect ";
  // Two by two pixels of 8-bit gray make four bytes; the explicit length is needed because the
  // first byte is zero and would end a C string.
  const std::string source = Source(
      "source.pdf",
      OnePage("/Annots [5 0 R 6 0 R]",
              {{5, link + "[0 0 20 20] /A << /S /GoToR /D [0 /Fit] /F 7 0 R >> >>"},
               {6, link + "[0 30 20 50] /A << /S /GoToR /D [0 /Fit] /F 8 0 R >> >>"},
               {7, "<< /Type /Filespec /F (a.pdf) /Thumb 9 0 R >>"},
               {8, "<< /Type /Filespec /F (b.pdf) /Thumb 9 0 R >>"},
               {9, Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                          "/BitsPerComponent 8",
                          std::string("\x00\x80\xff\x40", 4))}}));
  const std::string output = ImportWhole(source, "output.pdf");
  // read_bytes decodes the stream, so the output's choice of filter does not matter; equal objgen
  // values mean both links reach the same object.
  EXPECT_EQ(Pike(output,
                 "(lambda a, b: (str(a.Subtype), int(a.Width), int(a.Height), a.read_bytes().hex(), "
                 "a.objgen == b.objgen))(*[x.A.F.Thumb for x in pdf.pages[0].Annots])"),
            "('/Image', 2, 2, '0080ff40', True)\n");
}

}  // namespace import_file_spec_thumb_test

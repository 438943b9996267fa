// Values that import keeps as they are: a value naming the file's catalog
// or document information names the output's own; a metadata stream under
// a key of another letter case is written under /Metadata; a document prepared for
// PDF/A takes over no array longer than the 8191 elements the standard
// allows (the import fails with the engine's error), runs of numbers
// counting by their numbers, as a reader sees them. Without the
// preparation any size is taken over.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>

#include "foundation/drv_object_types.h"
#include "hand_made_files.h"
#include "import_fixture.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/images/pdf_image.h"

namespace import_copied_values_test {

namespace {

constexpr std::uint32_t kPrepareForPDFA = 0x10000000u;
constexpr std::int32_t kArrayTooLarge = static_cast<std::int32_t>(0xDFFFFE29u);

class ImportCopiedValues : public import_fixture::ImportDocumentTest {
 protected:
  ImportCopiedValues() : ImportDocumentTest("copied_values_") {}
};

TEST_F(ImportCopiedValues, TheFilesCatalogAndInformationBecomeTheDocumentsOwn) {
  const std::string source = Source("own.pdf", ReaderTest::MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R] >>"},
      {4, "<< /Type /Annot /Subtype /Square /Rect [10 10 50 50] /Root 1 0 R /About [5 0 R] >>"},
      {5, "<< /Title (Report) >>"}}, "/Root 1 0 R /Info 5 0 R"));
  const std::string output = ImportWhole(source, "own_out.pdf");
  EXPECT_EQ(hand_made_files::Pike(output, "(pdf.pages[0].Annots[0].Root.objgen == pdf.Root.objgen, "
                                          "pdf.pages[0].Annots[0].About[0].objgen == pdf.trailer.Info.objgen, "
                                          "str(pdf.trailer.Info.Title))"),
            "(True, True, 'Report')\n");
}

TEST_F(ImportCopiedValues, AMetadataStreamUnderAKeyOfAnotherCaseIsWrittenAsMetadata) {
  const std::string source = Source("metadata_case.pdf", ReaderTest::MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /METADATA 4 0 R >>"},
      {4, import_fixture::Stream("/Type /Metadata /Subtype /XML", "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>")}}));
  const std::string output = ImportWhole(source, "metadata_case_out.pdf");
  EXPECT_EQ(hand_made_files::Pike(output, "(str(pdf.pages[0].obj.Metadata.Type), '/METADATA' in pdf.pages[0].obj)"),
            "('/Metadata', False)\n");
}

// Object and cross-reference streams belong to the layout of the import
// file: a value that names one is null in the output.
TEST_F(ImportCopiedValues, ObjectAndCrossReferenceStreamsAreWrittenAsNull) {
  const std::string source = Source("layout_streams.pdf", ReaderTest::MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Layout [4 0 R 5 0 R 6 0 R] /OsRef 4 0 R "
          "/XsRef 5 0 R >>"},
      {4, import_fixture::Stream("/Type /ObjStm /N 1 /First 4", "7 0 << /Old true >>")},
      {5, import_fixture::Stream("/Type /XRef /Size 1 /W [1 1 1]", "abc")},
      {6, import_fixture::Stream("/Type /Other", "kept")}}));
  const std::string output = ImportWhole(source, "layout_streams_out.pdf");
  EXPECT_EQ(hand_made_files::Pike(output, "[repr(v) if not isinstance(v, pikepdf.Stream) else bytes(v.read_bytes())"
                                          " for v in pdf.pages[0].obj.Layout]"),
            "['None', 'None', b'kept']\n");
  // Under a key too: the entry stays, with null.
  const std::string written = engineobj_test::ReadFile(output);
  EXPECT_NE(written.find("/OsRef null"), std::string::npos);
  EXPECT_NE(written.find("/XsRef null"), std::string::npos);
}

TEST_F(ImportCopiedValues, LongArraysFailOnlyWhenPreparingForPDFA) {
  struct TCase {
    const char* Element;
    int Count;
    bool Prepare;
    bool Fails;
  };
  const TCase cases[] = {
      {" /a", 8191, true, false}, {" /a", 8192, true, true},  {" 1", 8191, true, false},
      {" 1", 8192, true, true},   {" 0.5", 8192, true, true}, {" 1", 8192, false, false},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Element) + " x " + std::to_string(c.Count) + (c.Prepare ? " for PDF/A" : ""));
    Tarvoni::DeletePDF(pdf);
    pdf = Tarvoni::NewPDF();
    Tarvoni::SetImportFlags(pdf, import_fixture::kImportAll | (c.Prepare ? kPrepareForPDFA : 0));
    std::string array = "[";
    for (int i = 0; i < c.Count; ++i) array += c.Element;
    array += "]";
    const std::string name = std::to_string(n++);
    const std::string source = Source(name + ".pdf", hand_made_files::OnePage("/Annots [5 0 R]", {
        {5, "<< /Type /Annot /Subtype /Square /Rect [10 10 50 50] /Values " + array + " >>"}}));
    ASSERT_EQ(Tarvoni::OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(name + "_out.pdf");
    const std::int32_t result = Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0);
    Tarvoni::CloseImportFile(pdf);
    if (c.Fails) {
      EXPECT_EQ(result, kArrayTooLarge);
      continue;
    }
    EXPECT_EQ(result, 1);
    Close(output);
    EXPECT_EQ(hand_made_files::Pike(output, "len(pdf.pages[0].Annots[0].Values)"), std::to_string(c.Count) + "\n");
  }
}

// A stream met first in a copied value is imported by its /Type, or
// without one by its /Subtype, as the engine object of that kind, which
// the resources that draw it later share: an image (whose negative width
// the image import makes positive), a form and a PostScript XObject, a
// pattern, 3D artwork and an embedded file. A stream of another /Type stays
// a copy, whatever its /Subtype.
TEST_F(ImportCopiedValues, StreamsInCopiedValuesBecomeTheObjectsOfTheirKind) {
  const std::string source = Source("typed_streams.pdf", ReaderTest::MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /AImg 5 0 R /AForm 6 0 R "
          "/AKinds [7 0 R 8 0 R 9 0 R 10 0 R 11 0 R] /Contents 4 0 R "
          "/Resources << /XObject << /Im0 5 0 R /Fm0 6 0 R >> >> >>"},
      {4, import_fixture::Stream("", "q 20 0 0 10 10 10 cm /Im0 Do Q /Fm0 Do")},
      {5, import_fixture::Stream("/Subtype /Image /Width -2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                                 std::string("\xff\x00\x00\x00\xff\x00", 6))},
      {6, import_fixture::Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200]", "1 0 0 rg 50 50 20 20 re f")},
      {7, import_fixture::Stream("/Subtype /PS", "% ps\n0 0 moveto")},
      {8, import_fixture::Stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] "
                                 "/XStep 10 /YStep 10 /Resources << >>",
                                 "0 0 5 5 re f")},
      {9, import_fixture::Stream("/Type /3D /Subtype /U3D", "U3D data")},
      {10, import_fixture::Stream("/Type /EmbeddedFile", "attached")},
      {11, import_fixture::Stream("/Type /Other /Subtype /Image /Width -2", "kept")}}));
  ASSERT_EQ(Tarvoni::OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("typed_streams_out.pdf");
  EXPECT_EQ(Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  Tarvoni::CloseImportFile(pdf);
  auto& engine = *static_cast<Tarvoni::CPDF*>(pdf);
  EXPECT_EQ(engine.Images().Count(), 1);
  ASSERT_EQ(engine.Doc().Templates.Count(), 2);
  EXPECT_EQ(engine.Doc().Templates[1]->GetTypeCode(), DOCDRV::otPostScriptXObj);
  EXPECT_EQ(engine.Doc().Patterns.Count(), 1);
  // The embedded file stays a copy (the conversions check it as one).
  EXPECT_EQ(engine.Doc().Navigation.EmbeddedFiles.size(), 0u);
  EXPECT_TRUE(Logged("The width and height of an image must be positive!"));
  Close(output);
  EXPECT_EQ(hand_made_files::Pike(output,
                                  "(p := pdf.pages[0].obj, p.AImg.objgen == p.Resources.XObject.Im0.objgen, "
                                  "int(p.AImg.Width), p.AForm.objgen == p.Resources.XObject.Fm0.objgen, "
                                  "[(str(k.get('/Type')), str(k.get('/Subtype'))) for k in p.AKinds], "
                                  "[bytes(k.read_bytes()) for k in p.AKinds][1:], int(p.AKinds[4].Width))[1:]"),
            "(True, 2, True, [('/XObject', '/PS'), ('/Pattern', 'None'), ('None', '/U3D'), ('/EmbeddedFile', 'None'), "
            "('/Other', '/Image')], "
            "[b'0 0 5 5 re f', b'U3D data', b'attached', b'kept'], -2)\n");
}

// Where no metadata is wanted, metadata streams go wherever a copied value
// holds them: under /Metadata in a dictionary it holds, and as a stream of
// /Type /Metadata under any key (in an array, where an element left out
// would move the others, as null).
TEST_F(ImportCopiedValues, MetadataStreamsInCopiedValuesGoWhereNoMetadataIsWanted) {
  const std::string source = Source("nested_metadata.pdf", ReaderTest::MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /ZNest << /Metadata 4 0 R /Kept 1 >> "
          "/ZXmp 5 0 R /ZList [1 5 0 R 2] >>"},
      {4, import_fixture::Stream("/Subtype /XML", "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>")},
      {5, import_fixture::Stream("/Type /Metadata /Subtype /XML", "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>")}}));
  pdf->SetImportFlags2(8);  // if2NoMetadata
  const std::string output = ImportWhole(source, "nested_metadata_out.pdf");
  EXPECT_EQ(hand_made_files::Pike(output, "(p := pdf.pages[0].obj, sorted(p.ZNest.keys()), '/ZXmp' in p, "
                                          "[repr(v) for v in p.ZList])[1:]"),
            "(['/Kept'], False, ['1', 'None', '2'])\n");
}

// A reference that cannot be read is not copied, and nothing is logged for
// it; a reference to a null object stays a reference, to an object that
// holds null. In an array the elements keep their places.
TEST_F(ImportCopiedValues, ReferencesToNothingKeepTheirPlaces) {
  const std::string source = Source("nothing.pdf", ReaderTest::MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /ZNull 5 0 R /ZBroken 6 0 R "
          "/ZArr [(a) 2 0 R (b) 5 0 R (c) 7 0 R (d)] >>"},
      {5, "null"},
      {6, ") >> ]"},
      {7, ") >> ]"}}));
  const std::string output = ImportWhole(source, "nothing_out.pdf");
  for (const std::string& message : LogMessages()) EXPECT_EQ(message.find("referenced object"), std::string::npos);
  // Readers take a key whose value is null as absent: the raw file tells.
  const std::string raw = engineobj_test::ReadFile(output);
  std::smatch ref;
  ASSERT_TRUE(std::regex_search(raw, ref, std::regex("/ZNull (\\d+) 0 R"))) << raw;
  EXPECT_TRUE(std::regex_search(raw, std::regex("[\\r\\n]" + ref[1].str() + " 0 obj\\s*null\\s*endobj")));
  EXPECT_EQ(raw.find("/ZBroken"), std::string::npos);
  EXPECT_EQ(hand_made_files::Pike(output, "[repr(v) for v in pdf.pages[0].obj.ZArr]"),
            "['pikepdf.String(\"a\")', 'None', 'pikepdf.String(\"b\")', 'None', 'pikepdf.String(\"c\")', 'None', "
            "'pikepdf.String(\"d\")']\n");
}
}  // namespace

}  // namespace import_copied_values_test

// Streams of imported pages where the file has something else: /Contents
// that is no stream, a Type 3 glyph procedure that is no stream, and, for
// PDF/A, a stream whose filter no reader knows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "import_fixture.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/reader/reader_test_support.h"

namespace import_page_streams_test {

using namespace Tarvoni;
using import_fixture::Stream;
using ReaderTest::MakePdf;

namespace {

constexpr std::uint32_t kPrepareForPDFA = 0x10000000u;

class ImportPageStreams : public import_fixture::ImportDocumentTest {
 protected:
  ImportPageStreams() : ImportDocumentTest("import_page_streams_") {}

  // The object numbers the log gives the message with, in order.
  std::vector<std::int32_t> LoggedObjects(const std::string& message) {
    std::vector<std::int32_t> out;
    for (std::int32_t i = 0; i < GetErrLogMessageCount(pdf); ++i) {
      TErrLogRecord record{};
      record.StructSize = sizeof(record);
      if (GetErrLogMessage(pdf, i, &record) && record.Message && message == record.Message)
        out.push_back(record.ObjNum);
    }
    return out;
  }
  // The one-page source of the objects, imported into a new document.
  std::string ImportPage(const std::string& name, const std::vector<ReaderTest::TObject>& objects) {
    std::vector<ReaderTest::TObject> all = {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"}};
    all.insert(all.end(), objects.begin(), objects.end());
    const std::string source = Source(name + ".pdf", MakePdf(all));
    EXPECT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(name + "_out.pdf");
    EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
    Close(output);
    CloseImportFile(pdf);
    return output;
  }
};

std::string PageWithContents(const std::string& contents) {
  return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents " + contents + " >>";
}

// /Contents that is no stream is reported with its object; null says the
// page has no content, and elements of an array that are no streams are
// skipped quietly.
TEST_F(ImportPageStreams, ContentsThatAreNoStreamAreReportedOrSkipped) {
  const struct {
    const char* name;
    std::string contents;
    std::vector<std::int32_t> reported;
    const char* drawn;  // the output page's content, as qpdf reads it
  } cases[] = {
      {"dictionary", "5 0 R", {5}, ""},
      {"direct null", "null", {}, ""},
      {"reference to null", "7 0 R", {}, ""},
      {"array", "[6 0 R 5 0 R 7 0 R 8]", {}, "0 0 10 10 re\nf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string output = ImportPage(std::string("contents") + std::to_string(&c - cases),
                                          {{3, PageWithContents(c.contents)},
                                           {5, "<< /Type /Font >>"},
                                           {6, Stream("", "0 0 10 10 re f")},
                                           {7, "null"}});
    EXPECT_EQ(LoggedObjects("Expected a stream object!"), c.reported);
    EXPECT_EQ(import_fixture::PikepdfFacts("import pikepdf,sys\n"
                                           "p=pikepdf.open(sys.argv[1])\n"
                                           "print(pikepdf.unparse_content_stream("
                                           "pikepdf.parse_content_stream(p.pages[0])).decode())\n",
                                           output),
              std::string(c.drawn) + "\n");
    TearDown();  // a fresh document (and error log) for the next case
    SetUp();
  }
}

// A Flate content stream of which nothing can be decoded (garbage, or the
// zlib header alone) adds nothing to the page; the document is still written
// with the page's other content.
TEST_F(ImportPageStreams, AFlateContentStreamThatDecodesToNothingAddsNothing) {
  const struct {
    const char* name;
    std::string data;
  } cases[] = {{"garbage", "not deflate data"}, {"header", std::string("\x78\x9c", 2)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string output = ImportPage(std::string("undecodable_") + c.name,
                                          {{3, PageWithContents("[4 0 R 5 0 R]")},
                                           {4, Stream("/Filter /FlateDecode", c.data)},
                                           {5, Stream("", "0 0 10 10 re f")}});
    EXPECT_EQ(import_fixture::PikepdfFacts("import pikepdf,sys\n"
                                           "p=pikepdf.open(sys.argv[1])\n"
                                           "print(pikepdf.unparse_content_stream("
                                           "pikepdf.parse_content_stream(p.pages[0])).decode())\n",
                                           output),
              "0 0 10 10 re\nf\n");
    TearDown();
    SetUp();
  }
}

// A glyph procedure of a Type 3 font that is no stream is reported with its
// object; the font keeps the glyph's name and draws its other glyphs.
TEST_F(ImportPageStreams, AGlyphProcedureThatIsNoStreamIsReported) {
  const std::string output = ImportPage(
      "charprocs",
      {{3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
           "/Resources << /Font << /F1 5 0 R >> >> >>"},
       {4, Stream("", "BT /F1 20 Tf 10 10 Td (AB) Tj ET")},
       {5, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
           "/CharProcs << /a 6 0 R /b 7 0 R >> /Encoding << /Differences [65 /a /b] >> /FirstChar 65 "
           "/LastChar 66 /Widths [1000 1000] >>"},
       {6, Stream("", "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f")},
       {7, "<< /Length 0 >>"}});
  EXPECT_EQ(LoggedObjects("Missing charproc stream!"), std::vector<std::int32_t>{7});
  EXPECT_EQ(import_fixture::PikepdfFacts("import pikepdf,sys\n"
                                         "p=pikepdf.open(sys.argv[1])\n"
                                         "print(sorted(p.pages[0].Resources.Font.F1.CharProcs.keys()))\n",
                                         output),
            "['/a', '/b']\n");
}

// Prepared for PDF/A, a stream whose filter no reader knows is left out
// with a log entry (once, however often it is referred to); otherwise it
// is kept as the file has it.
TEST_F(ImportPageStreams, AStreamOfAnUnknownFilterIsLeftOutForPDFA) {
  for (const bool pdfa : {false, true}) {
    SCOPED_TRACE(pdfa);
    if (pdfa) SetImportFlags(pdf, import_fixture::kImportAll | kPrepareForPDFA);
    const std::string output = ImportPage(
        pdfa ? "filter_pdfa" : "filter",
        {{3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
             "/Resources << /XObject << /X1 5 0 R /X2 8 0 R >> >> >>"},
         {4, Stream("", "/X1 Do /X2 Do")},
         {5, Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Odd 6 0 R /Known 7 0 R", "0 0 10 10 re f")},
         {6, Stream("/Filter [/FlateDecode /Foo]", "abc")},
         {7, Stream("/Filter /ASCIIHexDecode", "616263>")},
         {8, Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Odd 6 0 R", "0 0 5 5 re f")}});
    EXPECT_EQ(LoggedObjects("Stream with unknown compression filter deleted!"),
              pdfa ? std::vector<std::int32_t>{6} : std::vector<std::int32_t>{});
    EXPECT_EQ(import_fixture::PikepdfFacts("import pikepdf,sys\n"
                                           "p=pikepdf.open(sys.argv[1])\n"
                                           "x=p.pages[0].Resources.XObject\n"
                                           "print('/Odd' in x.X1, '/Odd' in x.X2, x.X1.Known.read_bytes())\n",
                                           output),
              pdfa ? "False False b'abc'\n" : "True True b'abc'\n");
    TearDown();
    SetUp();
  }
}

// Asked for no metadata, the metadata stream of an image is left out as
// the page's is; otherwise both are kept.
TEST_F(ImportPageStreams, MetadataOfImagesIsLeftOutWhenAskedFor) {
  for (const bool noMetadata : {false, true}) {
    SCOPED_TRACE(noMetadata);
    SetImportFlags2(pdf, noMetadata ? 0x8 /* if2NoMetadata */ : 0);
    const std::string xmp = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'/>"
                            "<?xpacket end='w'?>";
    const std::string output = ImportPage(
        noMetadata ? "metadata_dropped" : "metadata",
        {{3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Metadata 6 0 R "
             "/Resources << /XObject << /Im 5 0 R >> >> >>"},
         {4, Stream("", "50 0 0 50 10 10 cm /Im Do")},
         {5, Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                    "/BitsPerComponent 8 /Metadata 7 0 R",
                    std::string(1, '\x80'))},
         {6, Stream("/Type /Metadata /Subtype /XML", xmp)},
         {7, Stream("/Type /Metadata /Subtype /XML", xmp)}});
    EXPECT_EQ(import_fixture::PikepdfFacts("import pikepdf,sys\n"
                                           "p=pikepdf.open(sys.argv[1]); pg=p.pages[0].obj\n"
                                           "print('/Metadata' in pg, '/Metadata' in pg.Resources.XObject.Im)\n",
                                           output),
              noMetadata ? "False False\n" : "True True\n");
    TearDown();
    SetUp();
  }
}

}  // namespace

}  // namespace import_page_streams_test

// Streams of imported pages where the file has something else: /Contents
// that is no stream, a Type 3 glyph procedure that is no stream, and, for
// PDF/A, a stream whose filter no reader knows; the filters, decoded
// length and duplicates of streams taken over as they are stored.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "import_fixture.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/reader/reader_test_support.h"

namespace import_page_streams_test {

using namespace Tarvoni;
using import_fixture::Stream;
using ReaderTest::MakePdf;

namespace {

constexpr std::uint32_t kPrepareForPDFA = 0x10000000u;
constexpr std::uint32_t kDuplicateCheck = 0x10u;

std::string Deflated(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()),
           static_cast<uLong>(data.size()));
  out.resize(size);
  return out;
}

// A page whose /PieceInfo refers to the streams given, by the keys given.
std::vector<ReaderTest::TObject> PieceInfoPage(const std::vector<std::pair<std::string, std::int32_t>>& keys) {
  std::string entries;
  for (const auto& [key, number] : keys) entries += "/" + key + " " + std::to_string(number) + " 0 R ";
  return {{3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /PieceInfo << " + entries + ">> >>"}};
}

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

// A /Contents reference that cannot be resolved (its entry points into the
// data of another stream, where no object begins) fails the page import,
// directly and as an element of an array: an empty page is no page the
// file holds. The single-page import returns the failure; the whole-file
// import reports it and goes on with the other pages.
TEST_F(ImportPageStreams, ContentsThatCannotBeResolvedFailTheImport) {
  for (const char* contents : {"9 0 R", "[6 0 R 9 0 R]"}) {
    SCOPED_TRACE(contents);
    std::string bytes = MakePdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                 {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                 {3, PageWithContents(contents)},
                                 {6, Stream("", "0 0 10 10 re f")},
                                 {10, "null"}});
    // Object 9 has no header: its entry leads into stream 6's data.
    const std::size_t data = bytes.find("0 0 10 10 re f");
    char row[21];
    std::snprintf(row, sizeof(row), "%010zu 00000 n", data + 5);
    bytes.replace(bytes.find("xref\n0 11\n") + 10 + 9 * 20, 18, row);
    const std::string source = Source("unresolved.pdf", bytes);
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    ASSERT_EQ(CreateNewPDFA(pdf, nullptr), 1);  // in memory: nothing is written
    ASSERT_EQ(Append(pdf), 1);
    EXPECT_LT(ImportPageEx(pdf, 1, 1.0, 1.0), 0);
    EXPECT_EQ(EndPage(pdf), 1);
    EXPECT_EQ(ImportPDFFile(pdf, 2, 1.0, 1.0), 2);
    EXPECT_NE(std::string(GetErrorMessage(pdf)).find("Error reading file!"), std::string::npos)
        << GetErrorMessage(pdf);
    CloseImportFile(pdf);
    TearDown();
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

// A filter name that only begins like Flate's is Flate to readers that
// decode it: it is written as /FlateDecode, alone or in a list, and kept
// when preparing for PDF/A, where an unknown filter is not.
TEST_F(ImportPageStreams, AMisspeltFlateFilterIsWrittenAsFlate) {
  for (const bool pdfa : {false, true}) {
    SCOPED_TRACE(pdfa);
    if (pdfa) SetImportFlags(pdf, import_fixture::kImportAll | kPrepareForPDFA);
    std::vector<ReaderTest::TObject> objects = PieceInfoPage({{"Alone", 5}, {"Listed", 6}});
    objects.push_back({5, Stream("/Filter /FlateDecodeX", Deflated("plain text"))});
    objects.push_back({6, Stream("/Filter [/AHx /Flate]", "789c2bc849cccc5328492d2e010015aa03f5>")});
    const std::string output = ImportPage(pdfa ? "misspelt_pdfa" : "misspelt", objects);
    EXPECT_EQ(import_fixture::PikepdfFacts("import pikepdf,sys\n"
                                           "p=pikepdf.open(sys.argv[1])\n"
                                           "i=p.pages[0].PieceInfo\n"
                                           "print(str(i.Alone.Filter), [str(f) for f in i.Listed.Filter])\n"
                                           "print(i.Alone.read_bytes(), i.Listed.read_bytes())\n",
                                           output),
              "/FlateDecode ['/ASCIIHexDecode', '/FlateDecode']\n"
              "b'plain text' b'plain test'\n");
    TearDown();
    SetUp();
  }
}

// The abbreviated filter names (which only inline images may use) are
// written as the filters' full names, the data as they were.
TEST_F(ImportPageStreams, AbbreviatedFilterNamesAreWrittenInFull) {
  std::vector<ReaderTest::TObject> objects = PieceInfoPage({{"Hex", 5}, {"Chain", 6}, {"Runs", 7}});
  objects.push_back({5, Stream("/Filter /AHx", "616263>")});
  // "abc" deflated and ASCII85 encoded, and run-length encoded.
  objects.push_back({6, Stream("/Filter [/A85 /Fl]", "GaqE#8d57s9`ZU~>")});
  objects.push_back({7, Stream("/Filter /RL", std::string("\x02" "abc" "\x80"))});
  const std::string output = ImportPage("abbreviated", objects);
  EXPECT_EQ(import_fixture::PikepdfFacts("import pikepdf,sys\n"
                                         "p=pikepdf.open(sys.argv[1])\n"
                                         "i=p.pages[0].PieceInfo\n"
                                         "print(str(i.Hex.Filter), [str(f) for f in i.Chain.Filter], str(i.Runs.Filter))\n"
                                         "print(i.Hex.read_bytes(), i.Chain.read_bytes(), i.Runs.read_raw_bytes())\n",
                                         output),
            "/ASCIIHexDecode ['/ASCII85Decode', '/FlateDecode'] /RunLengthDecode\n"
            "b'abc' b'abc' b'\\x02abc\\x80'\n");
}

// Decode parameters keep what their filter reads: DCT its colour transform
// (nothing without one), JBIG2 its globals stream (nothing when that is no
// stream), Flate and LZW their predictor keys; a filter without parameters
// gets none, and an unknown filter keeps all of its own.
TEST_F(ImportPageStreams, DecodeParametersKeepWhatTheirFilterReads) {
  const std::string jpeg = engineobj_test::ReadFile(std::string(TARVONI_CORPUS_DIR) + "/images/jpeg/gdiplus-test.jpg");
  ASSERT_FALSE(jpeg.empty());
  struct TCase {
    const char* Key;
    std::string Dict;
    std::string Data;
    const char* Expected;  // the written /DecodeParms as pikepdf gives it
  };
  const std::vector<TCase> cases = {
      {"Dct", "/Filter /DCTDecode /DecodeParms << /Foo 1 >>", jpeg, "None"},
      {"DctCT", "/Filter /DCTDecode /DecodeParms << /ColorTransform 0 /Zip 2 >>", jpeg, "{'/ColorTransform': 0}"},
      {"Jb2", "/Filter /JBIG2Decode /DecodeParms << /JBIG2Globals << /X 1 >> >>", "jbig2", "None"},
      {"Jb2G", "/Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 20 0 R /Junk 1 >>", "jbig2", "['/JBIG2Globals']"},
      {"Fl", "/Filter /FlateDecode /DecodeParms << /Predictor 1 /Columns 4 /Junk 9 >>", Deflated("abc"),
       "{'/Columns': 4, '/Predictor': 1}"},
      // "abc" in 9-bit codes; the document stores LZW data as Flate, the
      // parameters having served to decode it.
      {"Lzw", "/Filter /LZWDecode /DecodeParms << /EarlyChange 0 /Junk 1 >>", std::string("\x80\x18\x4c\x46\x38\x08", 6),
       "None"},
      {"Chain", "/Filter [/ASCIIHexDecode /FlateDecode] /DecodeParms [<< /Junk 1 >> << /Predictor 1 /Junk 2 >>]",
       "789c4b4c4a0600024d0127>", "[None, {'/Predictor': 1}]"},
      {"Ccitt", "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 8 /Rows 1 /Junk 1 >>", std::string("\x26\xa0", 2),
       "{'/Columns': 8, '/K': -1, '/Rows': 1}"},
      {"Foo", "/Filter /Foo /DecodeParms << /Any 1 >>", "abc", "{'/Any': 1}"},
  };
  std::vector<std::pair<std::string, std::int32_t>> keys;
  std::vector<ReaderTest::TObject> streams;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    keys.emplace_back(cases[i].Key, static_cast<std::int32_t>(5 + i));
    streams.push_back({static_cast<std::int32_t>(5 + i), Stream(cases[i].Dict, cases[i].Data)});
  }
  std::vector<ReaderTest::TObject> objects = PieceInfoPage(keys);
  objects.insert(objects.end(), streams.begin(), streams.end());
  objects.push_back({20, Stream("", "globals")});
  const std::string output = ImportPage("decode_parameters", objects);
  const std::string facts = import_fixture::PikepdfFacts(
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
                                         "i=p.pages[0].PieceInfo\n"
      "def plain(v):\n"
      "  if v is None: return None\n"
      "  if isinstance(v, pikepdf.Array): return [plain(e) for e in v]\n"
      "  if isinstance(v, pikepdf.Stream): return 'stream'\n"
      "  if isinstance(v, pikepdf.Dictionary):\n"
      "    return sorted(v.keys()) if '/JBIG2Globals' in v else {k: int(v[k]) for k in sorted(v.keys())}\n"
      "  return v\n"
      "for k in sys.argv[2:]: print(k, plain(i[k].stream_dict.get('/DecodeParms')))\n"
      "print(i.Fl.read_bytes(), i.Lzw.read_bytes(), i.Chain.read_bytes())\n",
      output + "' '/Dct' '/DctCT' '/Jb2' '/Jb2G' '/Fl' '/Lzw' '/Chain' '/Ccitt' '/Foo");
  std::string expected;
  for (const TCase& c : cases) expected += std::string("/") + c.Key + " " + c.Expected + "\n";
  EXPECT_EQ(facts, expected + "b'abc' b'abc' b'abc'\n");
}

// Every filter name that is no standard one is logged when its stream is
// taken over, whether it is kept by its name or read as Flate.
TEST_F(ImportPageStreams, FilterNamesThatAreNoStandardOnesAreLogged) {
  std::vector<ReaderTest::TObject> objects = PieceInfoPage({{"Foo", 5}, {"Flx", 6}, {"Known", 7}, {"Again", 5}});
  objects.push_back({5, Stream("/Filter /Foo", "abc")});
  objects.push_back({6, Stream("/Filter [/FlateDecodeX]", Deflated("abc"))});
  objects.push_back({7, Stream("/Filter /ASCIIHexDecode", "616263>")});
  ImportPage("unknown_filters", objects);
  EXPECT_EQ(LoggedObjects("Invalid compression filter!"), (std::vector<std::int32_t>{-1, -1}));
}

// A log entry names the source file that reports it: the reader for
// damaged syntax, the importer of catalog-level values for a colour space
// that is a dictionary, and the page, resource, image and stream import
// for what they repair.
TEST_F(ImportPageStreams, LogEntriesNameTheSourceFileThatReportsThem) {
  ImportPage("log_sources",
             {{3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Odd / "
                  "/Resources << /ColorSpace << /CS0 << /N 3 >> >> /XObject << /Im0 6 0 R >> "
                  "/ExtGState << /GS0 << /SMask << /Type /Mask /S /Luminosity >> >> >> >> "
                  "/PieceInfo << /Foo 5 0 R >> >>"},
              {4, Stream("", "/GS0 gs /CS0 cs 0 0 1 sc 0 0 10 10 re f /Im0 Do")},
              {5, Stream("/Filter /Foo", "abc")},
              {6, Stream("/Type /XObject /Subtype /Image /Width 0 /Height 1 /ColorSpace /DeviceGray "
                         "/BitsPerComponent 8", "a")}});
  const struct {
    const char* Message;
    const char* Source;
  } cases[] = {
      {"Null Name object!", "source/tarvoni/pdf_file_parser"},
      {"Media box not found! Assuming US Letter.", "source/tarvoni/pdf_file2"},
      {"A color space must be defined as name or array object!", "source/tarvoni/pdf_file1"},
      {"Invalid compression filter!", "source/tarvoni/pdf_file2"},
      {"The width or height of an image must not be zero!", "source/tarvoni/pdf_file2"},
      {"Missing transparency group in soft mask!", "source/tarvoni/pdf_file2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    std::vector<std::string> sources;
    for (std::int32_t i = 0; i < GetErrLogMessageCount(pdf); ++i) {
      TErrLogRecord record{};
      record.StructSize = sizeof(record);
      if (GetErrLogMessage(pdf, i, &record) && record.Message && std::string(c.Message) == record.Message)
        sources.push_back(record.SrcFile ? record.SrcFile : "");
    }
    EXPECT_EQ(sources, std::vector<std::string>{c.Source});
  }
}

// The writer gives a stream its length; the decoded length /DL is left
// behind with /Length, as the data may be written otherwise.
TEST_F(ImportPageStreams, TheDecodedLengthOfAStreamIsNotTakenOver) {
  std::vector<ReaderTest::TObject> objects = PieceInfoPage({{"Data", 5}});
  objects.push_back({5, Stream("/Filter /FlateDecode /DL 10 /Own 1", Deflated("plain text"))});
  const std::string output = ImportPage("decoded_length", objects);
  EXPECT_EQ(import_fixture::PikepdfFacts("import pikepdf,sys\n"
                                         "p=pikepdf.open(sys.argv[1])\n"
                                         "d=p.pages[0].PieceInfo.Data\n"
                                         "print(sorted(k for k in d.keys()), d.read_bytes())\n",
                                         output),
            "['/Filter', '/Length', '/Own'] b'plain text'\n");
}

// Under the duplicate check, streams whose data decode to the same bytes
// are one object, however they are stored; other entries beside the data
// keep streams apart.
TEST_F(ImportPageStreams, StreamsOfEqualDecodedDataAreOneUnderTheDuplicateCheck) {
  SetImportFlags2(pdf, kDuplicateCheck);
  std::vector<ReaderTest::TObject> objects =
      PieceInfoPage({{"Plain", 5}, {"Flate", 6}, {"Hex", 7}, {"Other", 8}, {"Different", 9}});
  objects.push_back({5, Stream("/Own 1", "same data")});
  objects.push_back({6, Stream("/Own 1 /Filter /FlateDecode", Deflated("same data"))});
  objects.push_back({7, Stream("/Filter [/ASCIIHexDecode] /DecodeParms [null] /Own 1", "73616d652064617461>")});
  objects.push_back({8, Stream("/Own 2", "same data")});
  objects.push_back({9, Stream("/Own 1", "other data")});
  const std::string output = ImportPage("decoded_duplicates", objects);
  EXPECT_EQ(import_fixture::PikepdfFacts("import pikepdf,sys\n"
                                         "p=pikepdf.open(sys.argv[1])\n"
                                         "i=p.pages[0].PieceInfo\n"
                                         "n=[i[k].objgen for k in ('/Plain','/Flate','/Hex','/Other','/Different')]\n"
                                         "print(n[1] == n[0], n[2] == n[0], n[3] == n[0], n[4] == n[0], "
                                         "i.Flate.read_bytes())\n",
                                         output),
            "True True False False b'same data'\n");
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

// Pages that show one content stream show one stream object; drawing on
// one of them afterwards leaves the others' content as it was.
TEST_F(ImportPageStreams, AContentStreamPagesShareIsOneObject) {
  const std::string source = Source(
      "shared.pdf", MakePdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                             {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 6 0 R] /Count 3 >>"},
                             {3, PageWithContents("5 0 R")},
                             {4, PageWithContents("5 0 R")},
                             {5, Stream("", "0 0 50 50 re W n 0 0 100 100 re f")},
                             {6, PageWithContents("[5 0 R]")}}));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("shared_out.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 3);
  // The clipping path is not for the new content: what came before it is
  // saved and restored.
  ASSERT_EQ(pdf->EditPage(1), 0);
  EXPECT_EQ(pdf->SetFillColor(0xFF), 0);
  EXPECT_EQ(pdf->Rectangle(60, 60, 20, 20, 3 /* fill */), 0);
  ASSERT_EQ(pdf->EndPage(), 0);
  Close(output);
  CloseImportFile(pdf);
  EXPECT_EQ(import_fixture::PikepdfFacts("import pikepdf,sys\n"
                                         "p=pikepdf.open(sys.argv[1])\n"
                                         "def streams(c): return [c] if isinstance(c, pikepdf.Stream) else list(c)\n"
                                         "a,b,c=[streams(g.Contents) for g in p.pages]\n"
                                         "print(len(b), len(c), b[0].objgen == c[0].objgen)\n"
                                         "print(b[0].read_bytes())\n"
                                         "t=b''.join(s.read_bytes() for s in a)\n"
                                         "print(t.count(b'q'), t.count(b'Q'))\n",
                                         output),
            "1 1 True\nb'0 0 50 50 re W n 0 0 100 100 re f'\n1 1\n");
}

// A /Contents reference to a stream another page drew as an image or a form
// is no content: it is reported with its object and left out, while the
// content streams beside it are kept.
TEST_F(ImportPageStreams, ContentsNamingAnImageOrAFormAreReported) {
  const struct {
    const char* name;
    const char* resources;
    std::string object10;
    const char* contents2;
    const char* drawn2;  // the second page's content, as pikepdf reads it
  } cases[] = {
      {"image", "/XObject << /Im1 10 0 R >>",
       Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
              "\x80"),
       "[10 0 R 4 0 R]", "0 0 10 10 re\nf"},
      {"form", "/XObject << /Fm1 10 0 R >>",
       Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", "0 0 1 rg 0 0 50 50 re f"), "10 0 R", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("drawn_as_") + c.name;
    const std::string source = Source(
        name + ".pdf",
        MakePdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                 {2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>"},
                 {3, std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << ") +
                         c.resources + " >> /Contents 6 0 R >>"},
                 {4, Stream("", "0 0 10 10 re f")},
                 {5, PageWithContents(c.contents2)},
                 {6, Stream("", c.name[0] == 'i' ? "q 10 0 0 10 0 0 cm /Im1 Do Q" : "/Fm1 Do")},
                 {10, c.object10}}));
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(name + "_out.pdf");
    EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 2);
    Close(output);
    CloseImportFile(pdf);
    EXPECT_EQ(LoggedObjects("Expected a stream object!"), std::vector<std::int32_t>{10});
    EXPECT_EQ(import_fixture::PikepdfFacts("import pikepdf,sys\n"
                                           "p=pikepdf.open(sys.argv[1])\n"
                                           "print(pikepdf.unparse_content_stream("
                                           "pikepdf.parse_content_stream(p.pages[1])).decode('latin-1'))\n",
                                           output),
              std::string(c.drawn2) + "\n");
    TearDown();  // a fresh document (and error log) for the next case
    SetUp();
  }
}

// Content stored under a filter no standard names is kept as it is stored,
// under that filter; prepared for PDF/A the stream is deleted with a log
// entry.
TEST_F(ImportPageStreams, ContentOfAnUnknownFilterIsKeptAsStored) {
  for (const bool pdfa : {false, true}) {
    SCOPED_TRACE(pdfa);
    if (pdfa) SetImportFlags(pdf, import_fixture::kImportAll | kPrepareForPDFA);
    const std::string name = pdfa ? "foofilter_pdfa" : "foofilter";
    const std::string source =
        Source(name + ".pdf", MakePdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                       {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                       {3, PageWithContents("[5 0 R 6 0 R]")},
                                       {5, Stream("", "0 0 10 10 re f")},
                                       {6, Stream("/Filter [/AHx /FooDecode]", "78797A>")}}));
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(name + "_out.pdf");
    EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
    EXPECT_EQ(CloseFile(pdf), 1);
    CloseImportFile(pdf);
    EXPECT_EQ(LoggedObjects("Stream with unknown compression filter deleted!"),
              pdfa ? std::vector<std::int32_t>{6} : std::vector<std::int32_t>{});
    // qpdf cannot decode such content, in the source as in the output; the
    // output holds nothing else it finds fault with.
    std::string report;
    const bool clean = engineobj_test::QpdfCheck(output, &report);
    EXPECT_EQ(clean, pdfa) << report;
    if (!pdfa) {
      EXPECT_EQ(report.find("WARNING"), std::string::npos) << report;
      EXPECT_NE(report.find("errors while decoding content stream"), std::string::npos) << report;
    }
    EXPECT_EQ(import_fixture::PikepdfFacts("import pikepdf,sys\n"
                                           "p=pikepdf.open(sys.argv[1])\n"
                                           "c=p.pages[0].Contents\n"
                                           "c=[c] if isinstance(c, pikepdf.Stream) else list(c)\n"
                                           "def names(f): return [] if f is None else [str(x) for x in f] "
                                           "if isinstance(f, pikepdf.Array) else [str(f)]\n"
                                           "print([(names(s.get('/Filter')), s.read_raw_bytes()) if '/FooDecode' in "
                                           "names(s.get('/Filter')) else s.read_bytes().strip() for s in c])\n",
                                           output),
              pdfa ? "[b'0 0 10 10 re f']\n"
                   : "[b'0 0 10 10 re f', (['/ASCIIHexDecode', '/FooDecode'], b'78797A>')]\n");
    TearDown();
    SetUp();
  }
}

// Content under an image filter cannot be read as content: unlike content
// of a filter no standard names it is not kept (the writer would decode it
// and fail), but left empty with a warning, and the file is written with
// the page's other content.
TEST_F(ImportPageStreams, ContentUnderAnImageFilterIsLeftEmptyAndTheFileWritten) {
  const std::string source =
      Source("jbig2content.pdf", MakePdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                          {3, PageWithContents("[5 0 R 6 0 R 7 0 R]")},
                                          {5, Stream("", "0 0 10 10 re f")},
                                          {6, Stream("/Filter /JBIG2Decode", "xyz")},
                                          {7, Stream("", "20 20 10 10 re f")}}));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("jbig2content_out.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  ASSERT_EQ(CloseFile(pdf), 1);
  CloseImportFile(pdf);
  EXPECT_EQ(LoggedObjects("A content stream cannot be decoded, it is left empty!"), std::vector<std::int32_t>{6});
  std::string report;
  EXPECT_TRUE(engineobj_test::QpdfCheck(output, &report)) << report;
  EXPECT_EQ(import_fixture::PikepdfFacts("import pikepdf,sys\n"
                                         "p=pikepdf.open(sys.argv[1])\n"
                                         "c=p.pages[0].Contents\n"
                                         "c=[c] if isinstance(c, pikepdf.Stream) else list(c)\n"
                                         "t=b' '.join(s.read_bytes() for s in c)\n"
                                         "print(t.count(b' re f'), b'JBIG2' in p.pages[0].Contents.unparse())\n",
                                         output),
            "2 False\n");
}

// A template is written as one stream: content of a filter no standard
// names cannot be joined into it and is lost, with a log entry.
TEST_F(ImportPageStreams, ATemplateLosesUndecodableContentWithALogEntry) {
  const std::string source =
      Source("footemplate.pdf", MakePdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                         {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                         {3, PageWithContents("[5 0 R 6 0 R]")},
                                         {5, Stream("", "0 0 10 10 re f")},
                                         {6, Stream("/Filter /FooDecode", "xyz")}}));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("footemplate_out.pdf");
  const std::int32_t tpl = ImportPageEx(pdf, 1, 1.0, 1.0);
  ASSERT_GE(tpl, 0);
  ASSERT_EQ(Append(pdf), 1);
  ASSERT_EQ(pdf->PlaceTemplate(tpl, 0, 0, 100, 100), 0);
  ASSERT_EQ(EndPage(pdf), 1);
  ASSERT_EQ(CloseFile(pdf), 1);
  CloseImportFile(pdf);
  EXPECT_EQ(LoggedObjects("A content stream cannot be decoded, it is left empty!").size(), 1u);
  std::string report;
  EXPECT_TRUE(engineobj_test::QpdfCheck(output, &report)) << report;
}

// Drawing on such a page leaves the stored content as it is: the content
// before the new drawing is saved and restored around it in streams of
// their own.
TEST_F(ImportPageStreams, DrawingOnAPageOfUndecodableContentKeepsIt) {
  const std::string source =
      Source("foodraw.pdf", MakePdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                     {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                     {3, PageWithContents("[6 0 R 5 0 R]")},
                                     {5, Stream("", "0 0 50 50 re W n 0 0 10 10 re f")},
                                     {6, Stream("/Filter /FooDecode", "xyz")}}));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("foodraw_out.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  ASSERT_EQ(pdf->EditPage(1), 0);
  EXPECT_EQ(pdf->Rectangle(60, 60, 20, 20, 3 /* fill */), 0);
  ASSERT_EQ(pdf->EndPage(), 0);
  EXPECT_EQ(CloseFile(pdf), 1);
  CloseImportFile(pdf);
  EXPECT_EQ(import_fixture::PikepdfFacts("import pikepdf,sys\n"
                                         "p=pikepdf.open(sys.argv[1])\n"
                                         "c=list(p.pages[0].Contents)\n"
                                         "foo=[s for s in c if s.get('/Filter') == pikepdf.Name.FooDecode]\n"
                                         "t=b' '.join(s.read_bytes() for s in c if s.get('/Filter') != pikepdf.Name.FooDecode)\n"
                                         "print([s.read_raw_bytes() for s in foo], c.index(foo[0]), t.count(b'q'), "
                                         "t.count(b'Q'), t.count(b' re'))\n",
                                         output),
            "[b'xyz'] 1 1 1 3\n");
}

}  // namespace

}  // namespace import_page_streams_test

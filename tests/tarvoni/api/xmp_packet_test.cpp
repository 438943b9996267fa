// The XMP packet the engine builds, read through GetMetadata, and the
// document information entries behind it.
#include <gtest/gtest.h>

#include <string>

#include "engine_test_util.h"
#include "tarvoni/api/cpdf.h"

namespace xmp_packet_test {

using namespace engineobj_test;

namespace {

// Sets versions, information entries and metadata on an engine object and checks the XMP packet it
// produces, mostly by searching the text for fragments that must or must not occur. The packet
// reflects the state at the moment it is asked for, so versions and entries have to be set before
// the read. Where the written file matters, the document is closed first and then examined with
// qpdf, pdfinfo or pikepdf. The later tests turn to the information entries themselves, to the
// transparency query and to the text form of PDF dates.
constexpr std::int32_t mdoCatalog = 0, mdoFont = 1, mdoPage = 3;
// Flags that are combined with a version number in one value: 0x20000 | 21 is 131093, and that
// number also ends up in the name of the temporary packet file.
constexpr std::uint32_t pvZUGFeRD_Basic = 0x10000, pvZUGFeRD_Comfort = 0x20000;

// Copies the bytes by their reported size, so the result needs no terminator and stays valid
// whatever the engine does with its buffer afterwards. A null buffer gives an empty string. The
// check is an EXPECT because ASSERT macros cannot be used in a function that returns a value.
std::string Packet(Tarvoni::CPDF& pdf) {
  const std::uint8_t* buffer = nullptr;
  std::uint32_t size = 0;
  EXPECT_EQ(pdf.GetMetadata(mdoCatalog, 0, &buffer, &size), 0);
  return buffer ? std::string(reinterpret_cast<const char*>(buffer), size) : std::string();
}

// A document whose catalog carries the ZUGFeRD invoice as its alternative
// representation, as a conversion leaves it.
void AttachInvoice(Tarvoni::CPDF& pdf) {
  // This helper creates the document itself, so callers pass an engine object without one. A
  // failing ASSERT leaves only this helper; the calling test goes on.
  constexpr std::int32_t adCatalog = 1, afrAlternative = 4;
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  const std::string xml = "<?xml version=\"1.0\"?><rsm:CrossIndustryDocument/>";
  ASSERT_GE(pdf.AttachFileExA(xml.data(), static_cast<std::uint32_t>(xml.size()), "ZUGFeRD-invoice.xml", "", true), 0);
  ASSERT_EQ(pdf.AssociateEmbFile(adCatalog, 0, afrAlternative, 0), 0);
}

// Judges by the exit status of xmllint, which is 0 when the packet parses; no schema is checked.
// The name becomes part of the file name, so packets of different cases do not overwrite each
// other.
bool WellFormed(const std::string& packet, const std::string& name) {
  const std::string path = TmpPath("engineobj_packet_" + name + ".xmp");
  WriteFile(path, packet);
  int status = 0;
  RunTool("xmllint --noout '" + path + "'", &status);
  return status == 0;
}

TEST(XmpPacket, PlainDocumentWithoutInformationHasOnlyXmpProperties) {
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.SetPDFVersion(7), 0);
  const std::string packet = Packet(pdf);
  EXPECT_TRUE(WellFormed(packet, "plain"));
  // The 54 bytes are 17 up to the first quote, 3 for the UTF-8 byte order mark, 6 up to the id, 24
  // for the id and 4 for the closing characters and the newline.
  EXPECT_EQ(packet.compare(0, 54, "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"), 0);
  // Without title, author or keywords there is nothing to put under these two prefixes, so neither
  // their elements nor their namespace declarations may appear.
  EXPECT_EQ(packet.find("xmlns:pdf="), std::string::npos);
  EXPECT_EQ(packet.find("xmlns:dc="), std::string::npos);
  EXPECT_EQ(packet.find("<pdf:"), std::string::npos);
  EXPECT_EQ(packet.find("<dc:"), std::string::npos);
  EXPECT_NE(packet.find("<xmp:CreateDate>"), std::string::npos);
  EXPECT_NE(packet.find("<xmp:MetadataDate>"), std::string::npos);
  EXPECT_NE(packet.find("<xmpMM:RenditionClass>default</xmpMM:RenditionClass>\n</rdf:Description>\n"),
            std::string::npos);
  // The closing instruction is 19 characters long and ends the packet, with no newline after it.
  // The "w" declares the packet writable, as XMP defines it.
  EXPECT_EQ(packet.substr(packet.size() - 19), "<?xpacket end=\"w\"?>");
}

// Identification and namespaces by output version.
TEST(XmpPacket, VersionsDeclareTheirIdentification) {
  // One row holds one text that must occur and one that must not, so version 15 needs two rows for
  // its two properties. A failure prints the version.
  struct Case {
    std::uint32_t version;
    const char* expected;
    const char* absent;
  };
  // The last row sets both level flags at once and expects BASIC, so the Basic flag takes
  // precedence over Comfort.
  const Case cases[] = {
      {11, "<pdfx:GTS_PDFXConformance>PDF/X-1a:2003</pdfx:GTS_PDFXConformance>", "pdfaid"},
      {15, "<pdfxid:GTS_PDFXVersion>PDF/X-4</pdfxid:GTS_PDFXVersion>\n", "pdfaid"},
      {15, "<pdf:Trapped>False</pdf:Trapped>", "pdfaid"},
      {14, "<pdfaid:part>1</pdfaid:part>\n<pdfaid:conformance>B</pdfaid:conformance>", "pdf:Trapped"},
      {17, "<pdfaid:part>2</pdfaid:part>\n<pdfaid:conformance>A</pdfaid:conformance>", "pdfx"},
      {22, "<pdfaid:part>3</pdfaid:part>\n<pdfaid:conformance>U</pdfaid:conformance>", "zf:"},
      {pvZUGFeRD_Comfort | 21, "zf:ConformanceLevel=\"COMFORT\" ", "pdfx"},
      {pvZUGFeRD_Basic | pvZUGFeRD_Comfort | 21, "zf:ConformanceLevel=\"BASIC\" ", "pdfx"},
  };
  for (const Case& c : cases) {
    Tarvoni::CPDF pdf;
    // Only rows with a level flag get a document and an invoice. The others ask for the packet on
    // an engine object in which no document was created.
    if (c.version & (pvZUGFeRD_Basic | pvZUGFeRD_Comfort)) AttachInvoice(pdf);
    ASSERT_EQ(pdf.SetPDFVersion(static_cast<std::int32_t>(c.version)), 0);
    const std::string packet = Packet(pdf);
    EXPECT_TRUE(WellFormed(packet, std::to_string(c.version))) << c.version;
    EXPECT_NE(packet.find(c.expected), std::string::npos) << c.version << "\n" << packet;
    EXPECT_EQ(packet.find(c.absent), std::string::npos) << c.version;
  }
}

TEST(XmpPacket, ZUGFeRDExtensionSchemaBlock) {
  Tarvoni::CPDF pdf;
  AttachInvoice(pdf);
  ASSERT_EQ(pdf.SetPDFVersion(static_cast<std::int32_t>(pvZUGFeRD_Comfort | 21)), 0);
  const std::string packet = Packet(pdf);
  const std::size_t begin = packet.find("<pdfaExtension:schemas>");
  const std::string end = "</pdfaExtension:schemas>\n";
  const std::size_t stop = packet.find(end);
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(stop, std::string::npos);
  // Counts from the opening tag through the newline after the closing tag. The length pins the
  // whole block, so a change to its wording or line breaks has to change this number too. The two
  // ASSERTs above keep a failed search out of the subtraction.
  EXPECT_EQ(stop + end.size() - begin, 1557u);
  for (const char* prefix : {"pdfaExtension", "pdfaField", "pdfaProperty", "pdfaType", "pdfaSchema"})
    EXPECT_NE(packet.find(std::string("xmlns:") + prefix + "="), std::string::npos) << prefix;
}

// The ZUGFeRD bits alone make the packet an invoice's, whether or not the
// invoice is embedded yet; a version below PDF/A-3 becomes PDF/A-3b.
TEST(XmpPacket, ZUGFeRDBitsAloneDeclareTheInvoice) {
  constexpr std::uint32_t pvZUGFeRD_Extended = 0x40000;
  // The last row is the one that gets raised: version 7 with the Comfort flag must still come out
  // as part 3, conformance B, like the rows based on 21.
  const struct {
    std::uint32_t version;
    const char* level;
  } cases[] = {
      {pvZUGFeRD_Basic | 21, "BASIC"},
      {pvZUGFeRD_Comfort | 21, "COMFORT"},
      {pvZUGFeRD_Extended | 21, "EXTENDED"},
      {pvZUGFeRD_Basic | pvZUGFeRD_Comfort | 21, "BASIC"},
      {pvZUGFeRD_Comfort | 7, "COMFORT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
    ASSERT_EQ(pdf.SetPDFVersion(static_cast<std::int32_t>(c.version)), 0);
    const std::string packet = Packet(pdf);
    EXPECT_TRUE(WellFormed(packet, "zugferd_" + std::to_string(c.version)));
    for (const char* prefix : {"pdfaid", "pdfaExtension", "pdfaField", "pdfaProperty", "pdfaType", "pdfaSchema"})
      EXPECT_NE(packet.find(std::string("xmlns:") + prefix + "="), std::string::npos) << prefix;
    EXPECT_NE(packet.find("<pdfaSchema:schema>ZUGFeRD PDFA Extension Schema</pdfaSchema:schema>"), std::string::npos);
    EXPECT_NE(packet.find("<pdfaid:part>3</pdfaid:part>\n<pdfaid:conformance>B</pdfaid:conformance>"),
              std::string::npos);
    // The file name is expected although nothing was attached, so it cannot come from an embedded
    // file.
    EXPECT_NE(packet.find(std::string("zf:ConformanceLevel=\"") + c.level + "\" zf:DocumentFileName=\"ZUGFeRD-invoice.xml\""),
              std::string::npos)
        << packet;
  }
}

TEST(XmpPacket, TrappedNeedsKeywordsOrProducerBelowPdf2) {
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.SetPDFVersion(7), 0);
  pdf.SetTrapped(true);
  // The trapped setting alone leaves no trace in the packet. Once key 2 has a text, the same
  // setting appears, which also shows that a second read builds the packet anew.
  EXPECT_EQ(Packet(pdf).find("pdf:Trapped"), std::string::npos);
  ASSERT_EQ(pdf.SetDocInfoA(2, "k"), 0);
  EXPECT_NE(Packet(pdf).find("<pdf:Trapped>True</pdf:Trapped>"), std::string::npos);
}

TEST(XmpPacket, ValuesAreEscapedAndControlCharactersBlanked) {
  Tarvoni::CPDF pdf;
  // Key 5 is the title and key 0 the author. The five XML special characters must become entities,
  // while the tab and the newline each become one blank.
  ASSERT_EQ(pdf.SetDocInfoA(5, "<&'\"> a\tb\nc"), 0);
  const std::uint16_t author[] = {0xD83D, 0xDE00, 'x', 0};  // a pair outside the BMP
  ASSERT_EQ(pdf.SetDocInfoW(0, author), 0);
  const std::string packet = Packet(pdf);
  EXPECT_TRUE(WellFormed(packet, "escaped"));
  EXPECT_NE(packet.find("x-default\">&lt;&amp;&apos;&quot;&gt; a b c</rdf:li></rdf:Alt></dc:title>"),
            std::string::npos);
  // The surrogate pair D83D DE00 is U+1F600 and must come out as the single four-byte sequence F0
  // 9F 98 80, not as two separately encoded halves.
  EXPECT_NE(packet.find("x-default\">\xF0\x9F\x98\x80x</rdf:li>"), std::string::npos);
}

// The blanks that stand for control characters in the packet are the
// values' own: the Info dictionary of the file says the same as the XMP,
// for 8-bit and UTF-16 values alike (PDF/A wants them to agree).
TEST(XmpPacket, InfoEntriesCarryTheBlanksOfThePacket) {
  const std::string path = TmpPath("engineobj_info_blanks.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.SetPDFVersion(18), 0);  // PDF/A-2b
  // The trailing 0x01 becomes a blank as well and is not trimmed, so the expected title is "Tab
  // here " with a space at its end.
  ASSERT_EQ(pdf.SetDocInfoA(5, "Tab\there\x01"), 0);
  const std::uint16_t author[] = {'L', 0x0A, 'F', 0x4E2D, 0};
  ASSERT_EQ(pdf.SetDocInfoW(0, author), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string qpdf;
  ASSERT_TRUE(QpdfCheck(path, &qpdf)) << qpdf;
  // Reads title and author from both the Info dictionary and the XMP of the same file. json.dumps
  // escapes non-ASCII characters, so the comparison does not depend on the locale's encoding.
  const std::string script =
      "import sys, json, pikepdf\n"
      "p = pikepdf.open(sys.argv[1])\n"
      "m = p.open_metadata()\n"
      "print(json.dumps([str(p.docinfo.Title), m['dc:title'], str(p.docinfo.Author), list(m['dc:creator'])]))\n";
  // The quoted PYEOF keeps the shell from expanding anything in the script, and the path arrives
  // as sys.argv[1]. With 2>&1 a Python error lands in the compared text and so shows in the
  // failure message.
  EXPECT_EQ(RunTool("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" '" + path + "' 2>&1"),
            "[\"Tab here \", \"Tab here \", \"L F\\u4e2d\", [\"L F\\u4e2d\"]]\n");
}

TEST(XmpPacket, CallerPacketIsKeptUntilTheEngineIsAskedForItsOwn) {
  const std::string path = TmpPath("engineobj_caller_xmp.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  const std::string own = "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>"
                          "<?xpacket end=\"w\"?>";
  ASSERT_EQ(pdf.SetMetadata(mdoCatalog, 0, own.data(), static_cast<std::uint32_t>(own.size())), 0);
  EXPECT_NE(pdf.OptionFlags() & Tarvoni::CPDF::kOptCallerMetadata, 0u);
  ASSERT_EQ(pdf.CloseFile(), 0);
  EXPECT_TRUE(QpdfCheck(path));
  // Position 0 means that the output starts with the caller's packet, byte for byte, with nothing
  // from the engine before it.
  EXPECT_EQ(RunTool("pdfinfo -meta '" + path + "'").find(own), 0u);

  // GetMetadata replaces the caller's packet with the engine's own.
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  ASSERT_EQ(pdf.SetMetadata(mdoCatalog, 0, own.data(), static_cast<std::uint32_t>(own.size())), 0);
  // The caller's packet has no DocumentID, so finding one proves that the returned packet is the
  // engine's.
  EXPECT_NE(Packet(pdf).find("<xmpMM:DocumentID>"), std::string::npos);
  EXPECT_EQ(pdf.OptionFlags() & Tarvoni::CPDF::kOptCallerMetadata, 0u);
}

TEST(XmpPacket, PageMetadataIsWrittenWithThePage) {
  const std::string path = TmpPath("engineobj_page_xmp.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  const std::string packet = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>";
  // The page has already been ended, but its metadata can still be set until the file is closed.
  // Pages count from 1 here.
  ASSERT_EQ(pdf.SetMetadata(mdoPage, 1, packet.data(), static_cast<std::uint32_t>(packet.size())), 0);
  const std::uint8_t* buffer = nullptr;
  std::uint32_t size = 0;
  ASSERT_EQ(pdf.GetMetadata(mdoPage, 1, &buffer, &size), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), size), packet);
  // The codes are compared as unsigned because these literals do not fit a signed 32-bit integer.
  // In turn: a page that does not exist, a font in a document without any, an unknown object kind
  // and a null buffer pointer.
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.SetMetadata(mdoPage, 2, packet.data(), 4)), 0xF7FFFF74u);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.SetMetadata(mdoFont, 0, packet.data(), 4)), 0xFBFFFBACu);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.SetMetadata(9, 0, packet.data(), 4)), 0xF7FFFF16u);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.GetMetadata(mdoCatalog, 0, nullptr, &size)), 0xF7FFFF18u);
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string qpdf;
  EXPECT_TRUE(QpdfCheck(path, &qpdf)) << qpdf;
  const std::string plain = TmpPath("engineobj_page_xmp_plain.pdf");
  // Streams may be compressed in the written file, so qpdf unpacks them first and the packet can
  // be found as plain bytes.
  RunTool("qpdf --stream-data=uncompress '" + path + "' '" + plain + "'");
  EXPECT_NE(ReadFile(plain).find(packet), std::string::npos);
}

TEST(DocumentInformation, EntriesKeysAndTexts) {
  Tarvoni::CPDF pdf;
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.SetDocInfoA(7, "x")), 0xF7FFFF16u);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.SetDocInfoA(-1, "x")), 0xF7FFFF16u);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.SetDocInfoExA(7, nullptr, "x")), 0xF7FFFF16u);
  EXPECT_EQ(pdf.SetDocInfoExA(12, nullptr, "kept, never written"), 0);
  const std::string longName(200, 'k');
  ASSERT_EQ(pdf.SetDocInfoExA(8, longName.c_str(), "v"), 0);
  ASSERT_EQ(pdf.SetDocInfoA(5, "Caf\xE9"), 0);
  // The three entries are keys 12, 8 and 5; the three rejected calls above added nothing.
  EXPECT_EQ(pdf.GetDocInfoCount(), 3);

  std::int32_t key = -1;
  const char* name = nullptr;
  const void* value = nullptr;
  std::int32_t unicode = 1;
  // Indexes start at 0 and follow the order of setting, so 1 is the entry with key 8. The result
  // is the length of its value "v". Its 200-character name comes back cut to 127.
  EXPECT_EQ(pdf.GetDocInfoEx(1, &key, &name, &value, &unicode), 1);
  EXPECT_EQ(key, 8);
  EXPECT_EQ(std::string(name), std::string(127, 'k'));
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.GetDocInfoEx(3, &key, &name, &value, &unicode)), 0xF7FFFF74u);

  // 8-bit values come back as UTF-16.
  const std::uint16_t* text = nullptr;
  ASSERT_EQ(pdf.GetDocInfo(5, &text), 4);
  EXPECT_EQ(text[3], 0xE9);
  // A custom entry is not returned by this call, which also resets the pointer left from the
  // title; GetDocInfoEx is the way to read it.
  EXPECT_EQ(pdf.GetDocInfo(8, &text), 0);
  EXPECT_EQ(text, nullptr);
  // An empty text deletes the entry.
  ASSERT_EQ(pdf.SetDocInfoA(5, ""), 0);
  EXPECT_EQ(pdf.GetDocInfo(5, &text), 0);

  // With UTF-8 strings switched on, 8-bit text is decoded first.
  pdf.SetGStateFlags(0x20, false);
  ASSERT_EQ(pdf.SetDocInfoA(0, "\xC5\xA0imon"), 0);
  // Six bytes become five units, since C5 A0 is one character: (5 << 6) | 0x20 = 0x160.
  ASSERT_EQ(pdf.GetDocInfo(0, &text), 5);
  EXPECT_EQ(text[0], 0x0160);
}

// A custom entry without a name is stored under the empty name "/", one
// entry whichever way the name is missing, and written as such.
TEST(DocumentInformation, CustomEntryWithoutNameHasTheEmptyName) {
  const std::string path = TmpPath("engineobj_info_empty_name.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  const std::int32_t entries = pdf.GetDocInfoCount();  // the engine's own, such as the producer
  ASSERT_EQ(pdf.SetDocInfoExA(8, nullptr, "first"), 0);
  ASSERT_EQ(pdf.SetDocInfoExA(8, "", "second"), 0);
  const std::uint16_t wide[] = {'w', 'i', 'd', 'e', 0};
  ASSERT_EQ(pdf.SetDocInfoExW(8, nullptr, wide), 0);
  // Null, an empty string and the wide call with null all address the same entry, so three calls
  // add only one.
  ASSERT_EQ(pdf.GetDocInfoCount(), entries + 1);
  std::int32_t key = -1;
  const char* name = nullptr;
  const void* value = nullptr;
  std::int32_t unicode = 0;
  // The old count is the index of the newly added entry. Its length of 4 is that of "wide", so the
  // last call replaced the earlier 8-bit texts.
  ASSERT_EQ(pdf.GetDocInfoEx(entries, &key, &name, &value, &unicode), 4);
  EXPECT_EQ(key, 8);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "");
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string qpdf;
  ASSERT_TRUE(QpdfCheck(path, &qpdf)) << qpdf;
  const std::string json = RunTool("qpdf --json --json-key=qpdf '" + path + "'");
  // In qpdf's JSON a dictionary key keeps its slash, so the empty name reads "/", and "u:" marks a
  // text string.
  EXPECT_NE(json.find("\"/\": \"u:wide\""), std::string::npos) << json;
}

// A translucent annotation is transparency the document uses, as long as
// the annotation is still part of it.
TEST(DocumentInformation, TranslucentAnnotationUsesTransparency) {
  const std::string path = TmpPath("engineobj_translucent_note.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.Append(), 0);
  const std::int32_t note = pdf.TextAnnotA(50, 700, 30, 30, "author", "half seen", 0, false);
  ASSERT_GE(note, 0);
  EXPECT_EQ(pdf.GetDocUsesTransparency(0), 0);
  ASSERT_EQ(pdf.SetAnnotOpacity(note, 0.5), 0);
  EXPECT_EQ(pdf.GetDocUsesTransparency(0), 1);
  // This second note must leave nothing in the file. Its opacity of 0.25 differs from the first
  // note's 0.5, so the search below can tell the two apart.
  const std::int32_t gone = pdf.TextAnnotA(100, 700, 30, 30, "author", "deleted", 0, false);
  ASSERT_EQ(pdf.SetAnnotOpacity(gone, 0.25), 0);
  ASSERT_EQ(pdf.DeleteAnnotation(gone), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string qpdf;
  ASSERT_TRUE(QpdfCheck(path, &qpdf)) << qpdf;
  // The file carries the opacity that made the answer.
  const std::string json = RunTool("qpdf --json --json-key=qpdf '" + path + "'");
  EXPECT_NE(json.find("\"/CA\": 0.5"), std::string::npos) << json;
  EXPECT_EQ(json.find("\"/CA\": 0.25"), std::string::npos);
}

TEST(DocumentInformation, PdfDatesCarryTheirOffset) {
  Tarvoni::CPDF pdf;
  std::tm time{};
  // tm_year counts from 1900 and tm_mon from 0, so these fields mean 2 January 2026, 03:04:05.
  time.tm_year = 126;
  time.tm_mon = 0;
  time.tm_mday = 2;
  time.tm_hour = 3;
  time.tm_min = 4;
  time.tm_sec = 5;
  // The offset is in seconds: 5400 is 1 hour 30 minutes. It is only appended; the clock time stays
  // as given. The length of 23 is 2 for "D:", 14 digits and 7 for the offset.
  EXPECT_EQ(pdf.FormatPDFDateText(time, 5400), 23);
  EXPECT_STREQ(pdf.DateBuffer(), "D:20260102030405+01'30'");
  pdf.FormatPDFDateText(time, -18000);
  EXPECT_STREQ(pdf.DateBuffer(), "D:20260102030405-05'00'");
  // A zero offset is written as a single Z instead of a signed offset.
  pdf.FormatPDFDateText(time, 0);
  EXPECT_STREQ(pdf.DateBuffer(), "D:20260102030405Z");
}

} // namespace

}  // namespace xmp_packet_test

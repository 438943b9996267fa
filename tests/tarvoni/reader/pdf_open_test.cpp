/*
 * Builds PDF files in memory, many of them damaged on purpose, opens them and checks the pages,
 * objects, decoded data and error codes that result. Opening follows the cross-reference sections
 * first and may fall back to scanning the file for objects; InRepairMode tells which way was
 * taken. OpenText goes through OpenBuffer, which includes that fallback, while tests that need the
 * code of the first attempt call AttachSource and then Open. Objects are read on demand after
 * opening, so the string with the file has to stay alive as long as its parser is used.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "reader_test_support.h"
#include "tarvoni/reader/pdf_file_parser.h"
#include "test_build.h"

namespace pdf_open_test {

using namespace Tarvoni;
using ReaderTest::Bytes;
using ReaderTest::MakePdf;
using ReaderTest::MinimalObjects;

namespace {

// ptDontCopyBuf is added to whatever flags the caller gives, so the parser works on the caller's
// string: keep it in a variable that lives as long as the parser is read from. Passing
// ptForceRepair replaces ptOpen and starts with the scan.
std::int32_t OpenText(CPDFFileParser& parser, const std::string& pdf, std::uint32_t flags = ptOpen) {
  return parser.OpenBuffer(Bytes(pdf), pdf.size(), flags | ptDontCopyBuf, nullptr, 0, 0);
}

std::string Deflate(const std::string& in) {
  // compressBound gives the largest size the result can have; compress then writes the real size
  // back into the same variable, and the resize below cuts the string to it.
  uLongf size = compressBound(static_cast<uLong>(in.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(in.data()), static_cast<uLong>(in.size()));
  out.resize(size);
  return out;
}

// A PDF 1.5 file whose catalog, page tree and page lie in object stream 4
// and whose cross-reference stream (object 5) is Flate-compressed with the
// PNG Up predictor.
// With wrongSelfOffset the stream's own row names the object stream's
// offset, as qpdf's hybrid files do.
std::string MakeXRefStreamPdf(const std::string& objStmExtra = "", const std::string& xrefExtra = "",
                              bool wrongSelfOffset = false) {
  std::string out = "%PDF-1.5\n";
  std::string objs[3] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R >>"};
  // The table lists pairs of object number and offset, counted from the first byte of the body.
  // With these three objects it reads "1 0 2 34 3 76 ", which is 14 bytes long, and that length is
  // written as /First.
  std::string body, table;
  for (int i = 0; i < 3; ++i) {
    table += std::to_string(i + 1) + " " + std::to_string(body.size()) + " ";
    body += objs[i] + "\n";
  }
  std::string stm = table + body;
  // Offsets are taken just before an object's header is appended, since a cross-reference row has
  // to lead to the object number itself.
  std::uint64_t off4 = out.size();
  out += "4 0 obj\n<< /Type /ObjStm /N 3 /First " + std::to_string(table.size()) + " /Length " +
         std::to_string(stm.size()) + objStmExtra + " >>\nstream\n" + stm + "\nendstream\nendobj\n";
  std::uint64_t off5 = out.size();
  // Rows of /W [1 2 1]: type, field 2, field 3.
  std::vector<std::uint8_t> rows = {0, 0, 0, 255};
  // Type 2 rows name the object stream and the index in it, not an offset: object 2 gets 2, 0 4,
  // 1.
  for (int i = 0; i < 3; ++i) rows.insert(rows.end(), {2, 0, 4, static_cast<std::uint8_t>(i)});
  // Field 2 is two bytes wide, high byte first, so the offsets written here must stay below 65536.
  // Keep the extra text passed in short enough for that.
  rows.insert(rows.end(), {1, static_cast<std::uint8_t>(off4 >> 8), static_cast<std::uint8_t>(off4), 0});
  std::uint64_t self = wrongSelfOffset ? off4 : off5;
  rows.insert(rows.end(), {1, static_cast<std::uint8_t>(self >> 8), static_cast<std::uint8_t>(self), 0});
  std::string predicted;
  std::vector<std::uint8_t> prev(4, 0);
  // PNG Up stores each byte as the difference from the byte above it, modulo 256, behind a row tag
  // of 2. The row 2 0 4 0 after 0 0 0 255 becomes 2 0 4 1, because 0 - 255 wraps to 1. The row
  // above the first counts as zeros.
  for (std::size_t r = 0; r < rows.size(); r += 4) {
    predicted += '\x02';
    for (int c = 0; c < 4; ++c) predicted += static_cast<char>(rows[r + c] - prev[c]);
    prev.assign(rows.begin() + static_cast<std::ptrdiff_t>(r), rows.begin() + static_cast<std::ptrdiff_t>(r + 4));
  }
  std::string z = Deflate(predicted);
  out += "5 0 obj\n<< /Type /XRef /Size 6 /W [1 2 1] /Root 1 0 R /Filter /FlateDecode"
         " /DecodeParms << /Predictor 12 /Columns 4 >> /Length " +
         std::to_string(z.size()) + xrefExtra + " >>\nstream\n" + z + "\nendstream\nendobj\n";
  // startxref names the true offset of object 5 even with wrongSelfOffset; only the row inside the
  // stream differs.
  out += "startxref\n" + std::to_string(off5) + "\n%%EOF\n";
  return out;
}

TEST(PdfOpen, OpensAClassicFileWithPagesAndVersion) {
  DOCDRV::CErrLog log;
  CPDFFileParser p(&log);
  std::string pdf = MakePdf(MinimalObjects());
  ASSERT_EQ(OpenText(p, pdf), 0);
  EXPECT_EQ(p.PageCount(), 1u);
  EXPECT_EQ(p.VersionMajor(), 1);
  EXPECT_EQ(p.VersionMinor(), 4);
  ASSERT_NE(p.Catalog(), nullptr);
  // After opening, the catalog and the page tree root carry node types of their own, not
  // potDictionary.
  EXPECT_EQ(p.Catalog()->Type(), static_cast<std::uint32_t>(potCatalog));
  EXPECT_EQ(p.PageTreeRoot()->Type(), static_cast<std::uint32_t>(potPages));
  EXPECT_FALSE(p.InRepairMode());
  EXPECT_EQ(log.Count(), 0);
}

TEST(PdfOpen, RaisesTheVersionFromTheCatalog) {
  // The higher of the two versions counts, with the major number compared first: a catalog's 1.3
  // does not lower a header's 1.4, nor 1.7 a header's 2.0.
  struct {
    const char* Header;
    const char* Version;
    int Major, Minor;
  } cases[] = {{"%PDF-1.4\n", "/1.6", 1, 6}, {"%PDF-1.4\n", "/1.3", 1, 4}, {"%PDF-1.7\n", "/2.0", 2, 0},
               {"%PDF-2.0\n", "/1.7", 2, 0}};
  for (const auto& c : cases) {
    auto objs = MinimalObjects();
    objs[0].Body = std::string("<< /Type /Catalog /Pages 2 0 R /Version ") + c.Version + " >>";
    CPDFFileParser p;
    std::string pdf = MakePdf(objs, "/Root 1 0 R", c.Header);
    ASSERT_EQ(OpenText(p, pdf), 0);
    EXPECT_EQ(p.VersionMajor(), c.Major) << c.Header << c.Version;
    EXPECT_EQ(p.VersionMinor(), c.Minor) << c.Header << c.Version;
  }
}

TEST(PdfOpen, FindsTheHeaderWithinItsWindowOnly) {
  std::string pdf = MakePdf(MinimalObjects());
  CPDFFileParser near;
  // The offsets in the file were computed without these spaces in front. Only the return code is
  // checked, not whether the table or the scan led to it.
  std::string shifted = std::string(1100, ' ') + pdf;
  EXPECT_EQ(OpenText(near, shifted), 0);
  CPDFFileParser far;
  std::string tooFar = std::string(1300, ' ') + pdf;
  EXPECT_EQ(OpenText(far, tooFar), ERR_FILE_HEADER);
  CPDFFileParser integerVersion;
  // A header without a minor number is refused with the same code as one that is not found.
  std::string pdf1 = MakePdf(MinimalObjects(), "/Root 1 0 R", "%PDF-1\n");
  EXPECT_EQ(OpenText(integerVersion, pdf1), ERR_FILE_HEADER);
}

TEST(PdfOpen, RefusesTinySources) {
  // 9 + 118 = 127 bytes, so the substr below takes the whole text: the header is valid and the
  // length alone causes the refusal.
  std::string small = "%PDF-1.4\n" + std::string(118, ' ');
  CPDFFileParser p;
  EXPECT_EQ(OpenText(p, small.substr(0, 127)), ERR_READ_FILE);
  CPDFFileParser empty;
  EXPECT_LT(OpenText(empty, ""), 0);
}

// Without the keyword "startxref", a source shorter than the search range
// cannot be read; a longer one has no "startxref".
TEST(PdfOpen, AMissingStartxrefIsReportedByTheSourceLength) {
  std::string pdf = MakePdf(MinimalObjects());
  // The replacement is as long as the keyword, so no offset in the file moves and nothing but the
  // keyword is missing.
  pdf.replace(pdf.find("startxref"), 9, "startxrex");
  CPDFFileParser shortSource;
  shortSource.AttachSource(Bytes(pdf), pdf.size(), false);
  EXPECT_EQ(shortSource.Open(false, nullptr, 0, 0), ERR_READ_FILE);
  // The keyword glued to its number is found, but is no "startxref".
  std::string glued = MakePdf(MinimalObjects());
  // Removes the line feed after the nine letters, which leaves the keyword joined to the first
  // digit of the offset.
  glued.erase(glued.rfind("startxref\n") + 9, 1);
  CPDFFileParser gluedSource;
  gluedSource.AttachSource(Bytes(glued), glued.size(), false);
  EXPECT_EQ(gluedSource.Open(false, nullptr, 0, 0), ERR_NO_STARTXREF);
  // The string of 3000 bytes makes the file longer than the range searched for the keyword, which
  // changes the expected code from ERR_READ_FILE to ERR_NO_STARTXREF.
  std::string noKey = MakePdf(MinimalObjects({{4, "(" + std::string(3000, 'x') + ")"}}));
  noKey.replace(noKey.find("startxref"), 9, "startxrex");
  CPDFFileParser longSource;
  longSource.AttachSource(Bytes(noKey), noKey.size(), false);
  EXPECT_EQ(longSource.Open(false, nullptr, 0, 0), ERR_NO_STARTXREF);
}

TEST(PdfOpen, PrevPointingBackIntoASectionEndsTheChain) {
  std::string pdf = MakePdf(MinimalObjects());
  // The trailer follows the table, so adding /Prev to it does not move the table: the offset
  // measured in this file also holds in the next one, whose /Prev then names its own section.
  std::size_t xref = pdf.rfind("xref\n0");
  std::string withPrev = MakePdf(MinimalObjects(), "/Root 1 0 R /Prev " + std::to_string(xref));
  CPDFFileParser p;
  ASSERT_EQ(OpenText(p, withPrev), 0);
  EXPECT_FALSE(p.InRepairMode());
  EXPECT_EQ(p.PageCount(), 1u);
  // A /Prev that reaches the same section through the white space before it.
  std::string viaSpace = MakePdf(MinimalObjects(), "/Root 1 0 R /Prev " + std::to_string(xref - 1));
  CPDFFileParser q;
  ASSERT_EQ(OpenText(q, viaSpace), 0);
  EXPECT_FALSE(q.InRepairMode());
}

TEST(PdfOpen, PrevOfZeroOrBelowFailsTheChainAndTheFileIsScanned) {
  // Unlike a /Prev that leads back to a section already read, which ends the chain quietly, these
  // values count as an error. The page is then found by the scan, so opening still succeeds.
  for (const char* prev : {"0", "-5"}) {
    SCOPED_TRACE(prev);
    const std::string pdf = MakePdf(MinimalObjects(), std::string("/Root 1 0 R /Prev ") + prev);
    CPDFFileParser p;
    ASSERT_EQ(OpenText(p, pdf), 0);
    EXPECT_TRUE(p.InRepairMode());
    EXPECT_EQ(p.PageCount(), 1u);
  }
}

TEST(PdfOpen, StreamSectionWhosePrevNamesATableIsOpenedByScanning) {
  // An update with a cross-reference stream on a file with a table.
  std::string pdf = MakePdf(MinimalObjects());
  const std::size_t table = pdf.rfind("xref\n0");
  const std::size_t off4 = pdf.size();
  pdf += "4 0 obj\n(update)\nendobj\n";
  const std::size_t off5 = pdf.size();
  // Two rows of /W [1 2 1] for objects 4 and 5, as /Index [4 2] says. The braces build the string
  // from single characters and so keep its zero bytes; a plain literal would end at the first one.
  const std::string rows = {1, static_cast<char>(off4 >> 8), static_cast<char>(off4 & 0xFF), 0,
                            1, static_cast<char>(off5 >> 8), static_cast<char>(off5 & 0xFF), 0};
  pdf += "5 0 obj\n<< /Type /XRef /Size 6 /Index [4 2] /W [1 2 1] /Root 1 0 R /Prev " + std::to_string(table) +
         " /Length 8 >>\nstream\n" + rows + "\nendstream\nendobj\nstartxref\n" + std::to_string(off5) + "\n%%EOF\n";
  CPDFFileParser p;
  ASSERT_EQ(OpenText(p, pdf), 0);
  EXPECT_TRUE(p.InRepairMode());
  EXPECT_EQ(p.PageCount(), 1u);
  // Object 4 exists only in the update, so reading its text shows that the scan took in the
  // appended part as well.
  CPDFParsedString* text = p.GetString(p.GetObject(4), false);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text->Data), text->Length), "update");
}

TEST(PdfOpen, DamagedTableFallsBackToScanning) {
  std::string pdf = MakePdf(MinimalObjects({{4, "(old)"}}));
  std::size_t row = pdf.find(" n \n", pdf.find("xref"));
  // Overwrites the letter n of the first in-use row. The length stays the same, so the rows and
  // startxref remain where they were.
  pdf[row + 1] = 'x';
  CPDFFileParser direct;
  // Open called directly reports what is wrong with the table; the same damage goes through
  // OpenText below and ends in a successful scan.
  direct.AttachSource(Bytes(pdf), pdf.size(), false);
  EXPECT_EQ(direct.Open(false, nullptr, 0, 0), ERR_READ_XREF);
  // A later definition of object 4 (as an incremental update would add).
  pdf += "4 0 obj\n(new)\nendobj\n";
  CPDFFileParser p;
  ASSERT_EQ(OpenText(p, pdf), 0);
  EXPECT_TRUE(p.InRepairMode());
  EXPECT_EQ(p.PageCount(), 1u);
  // Object 4 is now defined twice. The scan keeps the definition that comes later in the file, so
  // the text is "new".
  CPDFParsedString* s = p.GetString(p.GetObject(4), true);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s->Data), s->Length), "new");
}

TEST(PdfOpen, ScansFilesWithoutCrossReferenceTable) {
  std::string pdf = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                    "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                    "3 0 obj\n<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>\nendobj\n"
                    "4 0 obj\n<< /Length 5 0 R >>\nstream\nq Q\nendstream\nendobj\n"
                    "5 0 obj 3 endobj\n-6 0 obj\n(neg)\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
  CPDFFileParser p;
  ASSERT_EQ(OpenText(p, pdf), 0);
  EXPECT_TRUE(p.InRepairMode());
  EXPECT_EQ(p.EntryCount(), 1001u);  // grown by 1,000 past the first object found
  EXPECT_EQ(p.PageCount(), 1u);
  std::vector<std::uint8_t> data;
  auto* s = static_cast<CPDFParsedDict*>(p.GetObject(4));
  ASSERT_EQ(s->Type(), static_cast<std::uint32_t>(potStream));
  // The length is a reference to object 5, whose value 3 is exactly the size of "q Q".
  EXPECT_EQ(p.GetStreamData(TObjIdent{4, 0}, s, data), 3);
  EXPECT_EQ(std::string(data.begin(), data.end()), "q Q");
  // A header with a negative number defines nothing: "-6 0 obj" is not taken as object 6.
  EXPECT_EQ(p.GetObject(6)->Type(), static_cast<std::uint32_t>(potNull));
}

// Stream data whose length the scan cannot trust end at their "endstream",
// whatever they hold before it: an "endobj" and an object header written
// inside them define no object.
TEST(PdfOpen, ScanStepsOverStreamDataToTheirEndstream) {
  // This text redefines object 3 and lies behind the real one. A later definition replaces an
  // earlier one in a scan, so a scan that looked into stream data would end up with /Fake; the
  // /Who entry tells the two apart.
  const std::string fake = "BT (endobj) Tj ET\n3 0 obj\n<< /Type /Page /Parent 2 0 R /Who /Fake >>\nendobj\n";
  struct {
    const char* Name;
    std::string Length;
    std::string Padding;  // bytes before the keyword, so that it lies beyond the first window
  } cases[] = {
      {"indirect length", "5 0 R", ""},
      {"wrong length", "7", ""},
      {"length past the file", "99999", ""},
      {"indirect length, long data", "5 0 R", std::string(3000, ' ')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string pdf = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                            "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                            "3 0 obj\n<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Who /Real >>\nendobj\n"
                            "5 0 obj 90 endobj\n"
                            "4 0 obj\n<< /Length " + c.Length + " >>\nstream\n" + fake + c.Padding +
                            "\nendstream\nendobj\ntrailer\n<< /Root 1 0 R /Size 6 >>\n%%EOF\n";
    CPDFFileParser p;
    ASSERT_EQ(OpenText(p, pdf, ptForceRepair), 0);
    auto* page = static_cast<CPDFParsedDict*>(p.GetObject(3));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(p.IsName(CPDFFileParser::FindKeyStr(page->First, "/Who"), "/Real"));
    auto* s = static_cast<CPDFParsedDict*>(p.GetObject(4));
    ASSERT_EQ(s->Type(), static_cast<std::uint32_t>(potStream));
    std::vector<std::uint8_t> data;
    ASSERT_GE(p.GetStreamData(TObjIdent{4, 0}, s, data), 0);
    // Only the start is compared, because the data may run on through the padding and the line end
    // before "endstream".
    EXPECT_EQ(std::string(data.begin(), data.end()).substr(0, fake.size()), fake);
  }
}

// Without a trailer nothing names the catalog: the scan does not guess it.
TEST(PdfOpen, FilesWithoutTrailerAreRefusedAfterTheScan) {
  std::string pdf = MakePdf(MinimalObjects());
  // Cuts off the table, the trailer and startxref together, leaving only the objects.
  pdf.resize(pdf.find("xref"));
  // The line feeds add length without adding content: a source that is too short would be refused
  // with ERR_READ_FILE instead.
  pdf += std::string(100, '\n');
  CPDFFileParser p;
  EXPECT_EQ(OpenText(p, pdf), ERR_READ_TRAILER);
  EXPECT_TRUE(p.InRepairMode());
}

TEST(PdfOpen, RefusesEncryptedDocumentsWithoutRepair) {
  std::string pdf =
      MakePdf(MinimalObjects({{4, "<< /Filter /Standard /V 1 /R 2 /O (x) /U (y) /P -4 >>"}}),
              "/Root 1 0 R /Encrypt 4 0 R /ID [<01> <02>]");
  CPDFFileParser p;
  EXPECT_EQ(OpenText(p, pdf), ERR_UNSUPPORTED_ENCRYPTION);
  // The refusal is final. Damage to the cross-reference data leads to a scan, an unsupported
  // encryption does not.
  EXPECT_FALSE(p.InRepairMode());
}

TEST(PdfOpen, ReadsTrailerSlots) {
  auto objs = MinimalObjects({{4, "<< /Title (T) >>"}});
  // Three kinds of value: /Names has an entry, though the object 5 it refers to is not written,
  // and is kept; the empty array of /Threads is kept too; the empty dictionary of /Outlines is
  // not.
  objs[0].Body = "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 5 0 R >> /Threads [] /Outlines << >> >>";
  std::string pdf = MakePdf(objs, "/Root 1 0 R /Info 4 0 R /ID [<0102> (ab)]");
  CPDFFileParser p;
  ASSERT_EQ(OpenText(p, pdf), 0);
  ASSERT_NE(p.FileID(0), nullptr);
  EXPECT_EQ(p.FileID(0)->Length, 2u);
  ASSERT_NE(p.FileID(1), nullptr);
  ASSERT_NE(p.DocInfo(), nullptr);
  EXPECT_EQ(p.DocInfo()->Type(), static_cast<std::uint32_t>(potInfo));
  EXPECT_NE(p.m_Names, nullptr);
  EXPECT_NE(p.m_Threads, nullptr);
  EXPECT_EQ(p.m_Outlines, nullptr);  // an empty dictionary counts as missing
}

TEST(PdfOpen, RejectsBadCatalogs) {
  // A missing /Root and a catalog typed /Pages give the trailer's code, an empty catalog gives
  // ERR_INVALID_VALUE. /Type /Root is accepted in place of /Catalog.
  struct {
    const char* Trailer;
    const char* Catalog;
    std::int32_t Code;
  } cases[] = {{"/Size 4", "<< /Type /Catalog /Pages 2 0 R >>", ERR_READ_TRAILER},
               {"/Root 1 0 R", "<< >>", ERR_INVALID_VALUE},
               {"/Root 1 0 R", "<< /Type /Pages /Pages 2 0 R >>", ERR_READ_TRAILER},
               {"/Root 1 0 R", "<< /Type /Root /Pages 2 0 R >>", 0}};
  for (const auto& c : cases) {
    auto objs = MinimalObjects();
    objs[0].Body = c.Catalog;
    std::string pdf = MakePdf(objs, c.Trailer);
    CPDFFileParser p;
    // Open is called directly, so the code is that of the catalog check itself and not of a scan
    // that follows it.
    p.AttachSource(Bytes(pdf), pdf.size(), false);
    EXPECT_EQ(p.Open(false, nullptr, 0, 0), c.Code) << c.Catalog;
  }
}

// A page-tree root counts its pages, or is the one page itself.
TEST(PdfOpen, APageTreeRootWithoutCountMustBeAPage) {
  // A missing /Count is refused unless the root is itself a page. A /Count of 0 is not the same as
  // a missing one: that file opens and reports one page.
  struct {
    const char* Root;
    std::int32_t Code;
    std::uint32_t Pages;
  } cases[] = {{"<< /Type /Pages /Kids [3 0 R] >>", ERR_PAGE_TREE, 0},
               {"<< /Kids [3 0 R] >>", ERR_PAGE_TREE, 0},
               {"<< /Type /Page /MediaBox [0 0 612 792] >>", 0, 1},
               {"<< /Type /Pages /Kids [3 0 R] /Count 0 >>", 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Root);
    auto objs = MinimalObjects();
    objs[1].Body = c.Root;
    const std::string pdf = MakePdf(objs);
    CPDFFileParser p;
    EXPECT_EQ(OpenText(p, pdf), c.Code);
    if (c.Code == 0) {
      EXPECT_EQ(p.PageCount(), c.Pages);
    }
  }
}

// A whole trailer without /Root, or a /Root that leads to an empty
// dictionary, is refused also after the repair scan, though a catalog
// object lies elsewhere in the file: that is how the file was written, and
// other readers find no pages there either. A trailer that is cut off is
// repaired by the catalog object (ScansFilesWithoutTrailerThroughTheCatalog).
TEST(PdfOpen, WholeTrailersWithoutCatalogAreRefusedAfterTheScan) {
  struct {
    const char* Trailer;
    std::int32_t Code;
  } cases[] = {{"/Size 7", ERR_READ_TRAILER}, {"/Root 6 0 R", ERR_INVALID_VALUE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Trailer);
    const std::string pdf = MakePdf(MinimalObjects({{6, "<< >>"}}), c.Trailer);
    CPDFFileParser p;
    EXPECT_EQ(OpenText(p, pdf), c.Code);
    EXPECT_TRUE(p.InRepairMode());
    // The second parser starts with the scan instead of arriving there after a failure; both ways
    // must end with the same code.
    CPDFFileParser forced;
    EXPECT_EQ(OpenText(forced, pdf, ptForceRepair), c.Code);
  }
}

TEST(PdfOpen, DecodesCrossReferenceAndObjectStreams) {
  std::string pdf = MakeXRefStreamPdf();
  DOCDRV::CErrLog log;
  CPDFFileParser p(&log);
  ASSERT_EQ(OpenText(p, pdf), 0);
  EXPECT_FALSE(p.InRepairMode());
  EXPECT_EQ(p.PageCount(), 1u);
  // KindDetail joins the kind of the entry with the index in the object stream: object 2 is the
  // second of three, so its index is 1. ObjNum then holds the number of the containing stream, 4.
  EXPECT_EQ(p.Entries()[2].KindDetail, XREF_COMPRESSED | 1u);
  EXPECT_EQ(p.Entries()[2].ObjNum, 4u);
  CPDFParsedObj* page = p.GetObject(3);
  ASSERT_TRUE(IsDictLike(page->Type()));
  EXPECT_TRUE(p.IsName(CPDFFileParser::FindKeyStr(static_cast<CPDFParsedDict*>(page)->First, "/Type"), "/Page"));
  // GetObject returns the plain stream node, while the entry also holds a node of type
  // potObjStream, set up once the objects inside were needed.
  EXPECT_EQ(p.GetObject(4)->Type(), static_cast<std::uint32_t>(potStream));
  ASSERT_NE(p.Entries()[4].ObjStream, nullptr);
  EXPECT_EQ(p.Entries()[4].ObjStream->Type(), static_cast<std::uint32_t>(potObjStream));
  EXPECT_EQ(log.Count(), 0);
}

TEST(PdfOpen, ScanUsesCrossReferenceStreamRowsForCompressedObjects) {
  std::string pdf = MakeXRefStreamPdf();
  CPDFFileParser p;
  // Objects 1 to 3 have no header of their own in the file, since they lie inside stream 4. The
  // scan can find them only through the rows of the cross-reference stream.
  ASSERT_EQ(OpenText(p, pdf, ptForceRepair), 0);
  EXPECT_TRUE(p.InRepairMode());
  EXPECT_EQ(p.PageCount(), 1u);
  EXPECT_TRUE(IsDictLike(p.GetObject(3)->Type()));
}

TEST(PdfOpen, CrossReferenceStreamWithAWrongRowForItselfStillResolvesToItself) {
  // Without the correction its number would resolve to the object stream
  // whose header the row leads to.
  std::string pdf = MakeXRefStreamPdf("", "", true);
  CPDFFileParser p;
  ASSERT_EQ(OpenText(p, pdf), 0);
  EXPECT_FALSE(p.InRepairMode());
  CPDFParsedObj* self = p.GetObject(5);
  ASSERT_EQ(self->Type(), static_cast<std::uint32_t>(potStream));
  EXPECT_TRUE(p.IsName(CPDFFileParser::FindKeyStr(static_cast<CPDFParsedDict*>(self)->First, "/Type"), "/XRef"));
  // Objects 4 and 5 share one offset in the rows here. Object 4 must still resolve to the object
  // stream, so the correction for 5 may not take that offset away from it.
  CPDFParsedObj* objStm = p.GetObject(4);
  ASSERT_EQ(objStm->Type(), static_cast<std::uint32_t>(potStream));
  EXPECT_TRUE(p.IsName(CPDFFileParser::FindKeyStr(static_cast<CPDFParsedDict*>(objStm)->First, "/Type"), "/ObjStm"));
}

// A file that ends inside its cross-reference stream (in the dictionary
// that holds /Root, as the scan sees it) ends the scan in the search for
// that object's "endobj": the objects inside the object stream are not
// taken without the stream's rows, wherever a page tree of their own lies.
TEST(PdfOpen, AFileCutInsideItsCrossReferenceStreamIsRefused) {
  std::string clean = MakeXRefStreamPdf();
  // Eight bytes from the start of "stream" cover the keyword, its line feed and one byte of data.
  // The end of the stream, "endobj" and startxref are gone.
  std::string cut = clean.substr(0, clean.find("stream", clean.find("/Type /XRef")) + 8);
  const std::string pageTree = "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 7 >>\nendobj\n";
  for (const char* insertBefore : {"4 0 obj", "5 0 obj"}) {
    SCOPED_TRACE(insertBefore);
    std::string pdf = cut;
    // The page tree is a readable object of its own, placed once before the object stream and once
    // behind it. Its presence must not turn the refusal into a success.
    pdf.insert(pdf.find(insertBefore), pageTree);
    CPDFFileParser p;
    EXPECT_EQ(OpenText(p, pdf), ERR_READ_FILE);
    EXPECT_TRUE(p.InRepairMode());
  }
}

TEST(PdfOpen, DamagedOlderSectionFallsBackToScanning) {
  // An update lists the catalog, the page tree, the page and a new object
  // 5; object 4 is listed only by the first section, which /Prev misses.
  std::string base = MakePdf(MinimalObjects({{4, "(first revision)"}}));
  std::string pdf = base + "5 0 obj\n(update)\nendobj\n";
  std::string rows;
  for (const char* obj : {"1 0 obj", "2 0 obj", "3 0 obj", "5 0 obj"}) {
    char row[32];
    // Each row is exactly 20 bytes, the fixed size of a table row. The substr calls below rely on
    // it: the first 60 bytes are the rows of objects 1 to 3, the rest is that of object 5.
    std::snprintf(row, sizeof(row), "%010llu 00000 n \n", static_cast<unsigned long long>(pdf.find(obj)));
    rows += row;
  }
  std::size_t xref = pdf.size();
  // /Prev 3 points into the header line, where no section starts. Object 4 has no row in the
  // update, so only the scan can find it.
  pdf += "xref\n1 3\n" + rows.substr(0, 60) + "5 1\n" + rows.substr(60) +
         "trailer\n<< /Size 6 /Root 1 0 R /Prev 3 >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  CPDFFileParser direct;
  direct.AttachSource(Bytes(pdf), pdf.size(), false);
  EXPECT_EQ(direct.Open(false, nullptr, 0, 0), ERR_READ_TRAILER);
  CPDFFileParser p;
  ASSERT_EQ(OpenText(p, pdf), 0);
  EXPECT_TRUE(p.InRepairMode());
  EXPECT_EQ(p.PageCount(), 1u);
  CPDFParsedString* s = p.GetString(p.GetObject(4), true);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s->Data), s->Length), "first revision");
}

TEST(PdfOpen, BoundsHostileCountsAndSizes) {
  // /Size far beyond the file and an object stream claiming a billion objects.
  std::string pdf = MakeXRefStreamPdf("", "");
  std::size_t at = pdf.find("/N 3");
  // Both replacements are longer than what they replace, so everything behind them moves and
  // startxref no longer matches.
  pdf.replace(at, 4, "/N 999999999");
  std::size_t size = pdf.find("/Size 6");
  pdf.replace(size, 7, "/Size 2000000000");
  CPDFFileParser p;
  std::int32_t r = OpenText(p, pdf);
  // Success and an error code are equally acceptable here; what matters is the size of the entry
  // table checked next.
  EXPECT_TRUE(r == 0 || r < 0);
  // The table is bounded by the size of the source plus a fixed amount, not by the two billion
  // that /Size claims.
  EXPECT_LE(p.EntryCount(), pdf.size() + 4096);
  // A decompression bomb stops at the configured ceiling.
  std::string zeros(8 << 20, '\0');
  std::string z = Deflate(zeros);
  std::string bomb = MakePdf(MinimalObjects({{4, "<< /Filter /FlateDecode /Length " + std::to_string(z.size()) +
                                                     " >>\nstream\n" + z + "\nendstream"}}));
  CPDFFileParser q;
  ASSERT_EQ(OpenText(q, bomb), 0);
  q.SetMaxDecodedSize(1 << 20);
  std::vector<std::uint8_t> data;
  auto* s = static_cast<CPDFParsedDict*>(q.GetObject(4));
  // Decoding stops at the limit and returns the bytes it has, 1048576 of the 8388608, rather than
  // an error.
  EXPECT_EQ(q.GetStreamData(TObjIdent{4, 0}, s, data), 1 << 20);
}

TEST(PdfOpen, AppliesFilterChains) {
  // The data are deflated first and written as hex digits afterwards, so a reader has to undo the
  // hex first: the /Filter array names the filters in that order.
  std::string hexFlate;
  {
    std::string z = Deflate("hello");
    static const char* kHex = "0123456789ABCDEF";
    for (unsigned char c : z) {
      hexFlate += kHex[c >> 4];
      hexFlate += kHex[c & 15];
    }
    hexFlate += '>';
  }
  std::string z = Deflate("hello");
  // Two rows of three bytes behind PNG predictor tags (none, up).
  const std::string pngRows = Deflate(std::string("\0abc\2\3\3\3", 8));
  auto stream = [](const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  // Result is the return value of GetStreamData: the number of decoded bytes, or a negative code.
  // An unsupported filter leaves no data, even where the one before it could be decoded. In the
  // run-length row, 0x02 copies three bytes, 0xFE repeats the next one 257 - 254 = 3 times, and
  // 0x80 ends the data.
  struct {
    std::string Dict, Data;
    std::int64_t Result;
    std::string Decoded;
    std::size_t Logs;
  } cases[] = {
      {"", "", 0, "", 0},
      {"/Filter [/ASCIIHexDecode /FlateDecode]", hexFlate, 5, "hello", 0},
      {"/Filter [/FlateDecode /DCTDecode]", z, ERR_UNSUPPORTED_FILTER, "", 1},
      {"/Filter /Fla", z, 5, "hello", 1},
      {"/Filter 5", z, ERR_UNSUPPORTED_FILTER, "", 0},
      {"/Filter /ASCII85Decode", "87cURDZ~>", 5, "Hello", 0},
      {"/Filter /RunLengthDecode", std::string("\x02" "abc" "\xFE" "x" "\x80", 7), 6, "abcxxx", 0},
      {"/Filter /LZWDecode", std::string("\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01", 9), 10, "-----A---B", 0},
      // /DL sizes the output; a wrong or hostile one only costs time.
      {"/Filter /FlateDecode /DL 5", z, 5, "hello", 0},
      {"/Filter /FlateDecode /DL 1", z, 5, "hello", 0},
      {"/Filter /FlateDecode /DL 2000000000", z, 5, "hello", 0},
      {"/Filter /FlateDecode /DL 9 0 R", z, 5, "hello", 0},
      {"/Filter [/ASCIIHexDecode /FlateDecode] /DL 5", hexFlate, 5, "hello", 0},
      {"/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 3 >> /DL 6", pngRows, 6, "abcdef", 0},
  };
  for (const auto& c : cases) {
    DOCDRV::CErrLog log;
    CPDFFileParser p(&log);
    std::string pdf = MakePdf(MinimalObjects({{4, stream(c.Dict, c.Data)}}));
    ASSERT_EQ(OpenText(p, pdf), 0) << c.Dict;
    // Drops whatever opening logged, so that Logs counts only the entries made while the stream is
    // read and decoded.
    log.FreeAll();
    std::vector<std::uint8_t> data;
    auto* s = static_cast<CPDFParsedDict*>(p.GetObject(4));
    EXPECT_EQ(p.GetStreamData(TObjIdent{4, 0}, s, data), c.Result) << c.Dict;
    EXPECT_EQ(std::string(data.begin(), data.end()), c.Decoded) << c.Dict;
    EXPECT_EQ(static_cast<std::size_t>(log.Count()), c.Logs) << c.Dict;
  }
}

TEST(PdfOpen, SecondReaderOpensTheSameSource) {
  std::string pdf = MakePdf(MinimalObjects());
  CPDFFileParser first;
  ASSERT_EQ(OpenText(first, pdf), 0);
  // Declared after the first reader and therefore destroyed before it, so the reader it was opened
  // from is there for its whole life.
  CPDFFileParser second;
  ASSERT_EQ(second.OpenFromParser(first), 0);
  EXPECT_EQ(second.PageCount(), 1u);
  EXPECT_NE(second.Flags() & CPDFFileParser::FLAG_SECURITY_COPIED, 0u);
}

TEST(PdfOpen, ResetForgetsTheDocument) {
  std::string pdf = MakePdf(MinimalObjects());
  CPDFFileParser p;
  ASSERT_EQ(OpenText(p, pdf), 0);
  p.Reset();
  EXPECT_EQ(p.EntryCount(), 0u);
  // After Reset an object number still yields a node, of type null, and not a null pointer.
  // Catalog() does return a null pointer.
  EXPECT_EQ(p.GetObject(1)->Type(), static_cast<std::uint32_t>(potNull));
  EXPECT_EQ(p.Catalog(), nullptr);
}

}  // namespace

namespace {

TEST(PdfOpen, KeepsPredictorParametersOnlyWhenAPredictorIsUsed) {
  // /Predictor 1 means no prediction, so /A leaves the slot empty although it also sets /Colors,
  // and so does the empty /C.
  std::string pdf = MakePdf(MinimalObjects({{4, "<< /A << /Predictor 1 /Colors 3 >> /B << /Predictor 2 >> /C << >> >>"}}));
  CPDFFileParser p;
  ASSERT_EQ(OpenText(p, pdf), 0);
  auto* d = static_cast<CPDFParsedDict*>(p.GetObject(4));
  std::unique_ptr<DOCDRV::CFlateDecodeParams> slot;
  p.GetFlateDecodeParams(CPDFFileParser::FindKeyStr(d->First, "/A"), slot);
  EXPECT_EQ(slot, nullptr);
  p.GetFlateDecodeParams(CPDFFileParser::FindKeyStr(d->First, "/C"), slot);
  EXPECT_EQ(slot, nullptr);
  // Read last because all three calls share one slot, which has to be empty still for the two
  // checks above. Values that /B does not give take their defaults: one colour, 8 bits, one
  // column.
  p.GetFlateDecodeParams(CPDFFileParser::FindKeyStr(d->First, "/B"), slot);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->Kind, DOCDRV::CBaseDecodeParams::kFlate);
  EXPECT_EQ(slot->Predictor, 2);
  EXPECT_EQ(slot->Colors, 1);
  EXPECT_EQ(slot->BitsPerComponent, 8);
  EXPECT_EQ(slot->Columns, 1);
}

TEST(PdfOpen, HybridFileReadsItsStreamAndLetsTableRowsWin) {
  // Object 4 is in the table and, as compressed, in the /XRefStm stream;
  // object 5 is only in the stream.
  std::string out = "%PDF-1.5\n";
  // Indexed by object number, so that slot 0 stays unused and off[5] is the offset of object 5.
  std::vector<std::uint64_t> off(6, 0);
  const char* bodies[] = {"", "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                          "<< /Type /Page /Parent 2 0 R >>", "(table)", "(stream)"};
  for (int i = 1; i <= 5; ++i) {
    off[i] = out.size();
    out += std::to_string(i) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  std::string rows;
  // No object stream 9 is written. If this row won over the table's, object 4 could not give the
  // text "table".
  rows += std::string("\x02\x00\x09\x00", 4);  // 4: compressed in object stream 9
  rows += std::string(1, '\x01') + static_cast<char>(off[5] >> 8) + static_cast<char>(off[5] & 0xFF) + '\x00';
  std::uint64_t stm = out.size();
  out += "8 0 obj\n<< /Type /XRef /Size 6 /Index [4 2] /W [1 2 1] /Length " + std::to_string(rows.size()) +
         " >>\nstream\n" + rows + "\nendstream\nendobj\n";
  std::uint64_t xref = out.size();
  // The table has rows for 0 to 4 only, though /Size is 6: object 5 has to come from the stream.
  out += "xref\n0 5\n0000000000 65535 f \n";
  for (int i = 1; i <= 4; ++i) {
    char row[32];
    std::snprintf(row, sizeof(row), "%010llu 00000 n \n", static_cast<unsigned long long>(off[i]));
    out += row;
  }
  out += "trailer\n<< /Size 6 /Root 1 0 R /XRefStm " + std::to_string(stm) + " >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  CPDFFileParser p;
  ASSERT_EQ(OpenText(p, out), 0);
  EXPECT_FALSE(p.InRepairMode());
  EXPECT_EQ(p.Entries()[4].KindDetail & XREF_KIND_MASK, XREF_IN_USE);
  CPDFParsedString* table = p.GetString(p.GetObject(4), true);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(table->Data), table->Length), "table");
  CPDFParsedString* stream = p.GetString(p.GetObject(5), true);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(stream->Data), stream->Length), "stream");
}

// A cross-reference stream is decoded as far as its rows go, once: one
// that inflates to 64 MB behind its rows, named by the /XRefStm of eight
// sections, opens at once.
TEST(PdfOpen, CrossReferenceStreamsDecodeOnlyTheirRowsOnce) {
  std::string out = "%PDF-1.5\n";
  std::vector<std::uint64_t> off(6, 0);
  const char* bodies[] = {"", "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                          "<< /Type /Page /Parent 2 0 R >>", "", "(stream)"};
  for (int i = 1; i <= 5; ++i) {
    // Object 4 is left out of the file and of every section; nothing below asks for it.
    if (i == 4) continue;
    off[i] = out.size();
    out += std::to_string(i) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  std::string z;
  {
    z_stream zs{};
    ASSERT_EQ(deflateInit(&zs, Z_BEST_COMPRESSION), Z_OK);
    std::vector<std::uint8_t> rows = {1, static_cast<std::uint8_t>(off[5] >> 8), static_cast<std::uint8_t>(off[5]), 0};
    std::vector<std::uint8_t> zeros(1 << 20, 0), buffer(1 << 16);
    // Chunk 0 is the single four-byte row, chunks 1 to 64 are 1 MB of zeros each. Feeding them
    // piece by piece avoids holding 64 MB in memory, and Z_FINISH with the last one closes the
    // stream.
    for (int chunk = 0; chunk <= 64; ++chunk) {
      std::vector<std::uint8_t>& in = chunk == 0 ? rows : zeros;
      zs.next_in = in.data();
      zs.avail_in = static_cast<uInt>(in.size());
      const int flush = chunk == 64 ? Z_FINISH : Z_NO_FLUSH;
      // A full output buffer means that deflate may have more to write; space left over means that
      // it has taken the whole chunk.
      do {
        zs.next_out = buffer.data();
        zs.avail_out = static_cast<uInt>(buffer.size());
        deflate(&zs, flush);
        z.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - zs.avail_out);
      } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
  }
  const std::uint64_t stm = out.size();
  out += "8 0 obj\n<< /Type /XRef /Size 6 /Index [5 1] /W [1 2 1] /Filter /FlateDecode /Length " +
         std::to_string(z.size()) + " >>\nstream\n" + z + "\nendstream\nendobj\n";
  std::uint64_t prev = 0;
  // The first section has no /Prev, and each later one names the section before it. After the loop
  // prev is the offset of the newest, where startxref must point for all eight to be visited.
  for (int section = 0; section < 8; ++section) {
    const std::uint64_t xref = out.size();
    out += "xref\n0 4\n0000000000 65535 f \n";
    for (int i = 1; i <= 3; ++i) {
      char row[32];
      std::snprintf(row, sizeof(row), "%010llu 00000 n \n", static_cast<unsigned long long>(off[i]));
      out += row;
    }
    out += "trailer\n<< /Size 6 /Root 1 0 R /XRefStm " + std::to_string(stm) +
           (section > 0 ? " /Prev " + std::to_string(prev) : std::string()) + " >>\n";
    prev = xref;
  }
  out += "startxref\n" + std::to_string(prev) + "\n%%EOF\n";
  CPDFFileParser p;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(OpenText(p, out), 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(p.InRepairMode());
  CPDFParsedString* stream = p.GetString(p.GetObject(5), true);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(stream->Data), stream->Length), "stream");
  EXPECT_LT(seconds, test_build::TimeLimit(2));  // inflating the whole stream for each section takes many seconds
}

}  // namespace

namespace {

TEST(PdfOpen, ReleasesObjectStreamsOnceAllTheirObjectsWereTaken) {
  std::string pdf = MakeXRefStreamPdf();
  CPDFFileParser p;
  ASSERT_EQ(OpenText(p, pdf), 0);
  // The entry already has its object stream, because opening read the catalog and the page tree
  // out of it.
  const CPDFParsedObjStream* stm = p.Entries()[4].ObjStream;
  ASSERT_NE(stm, nullptr);
  p.ReleaseObjStreams();  // catalog and page tree taken: 2 of 3
  ASSERT_NE(stm->Record, nullptr);
  EXPECT_EQ(stm->Record->Taken, 2u);
  ASSERT_TRUE(IsDictLike(p.GetObject(3)->Type()));
  p.ReleaseObjStreams();
  // With the third object taken, the next release drops the record. The node itself stays, which
  // is why stm may still be read here.
  EXPECT_EQ(stm->Record, nullptr);
  EXPECT_TRUE(IsDictLike(p.GetObject(3)->Type()));  // cached
}

TEST(PdfOpen, FindsParentSlotsFromBothEnds) {
  CPDFFileParser p;
  CPDFParsedObj a{}, b{}, c{};
  // The slots are filled by hand; the second argument of FindParentSlot says how many of them
  // count.
  p.m_ParentSlots[0] = &a;
  p.m_ParentSlots[1] = &b;
  p.m_ParentSlots[2] = &c;
  EXPECT_EQ(p.FindParentSlot(&a, 3), 0);
  EXPECT_EQ(p.FindParentSlot(&b, 3), 1);
  EXPECT_EQ(p.FindParentSlot(&c, 3), 2);
  // The node is in slot 2, but only slots 0 and 1 count here, so it is not found.
  EXPECT_EQ(p.FindParentSlot(&c, 2), -1);
}

}  // namespace

namespace {

TEST(PdfOpen, StoresFileNamesWithForwardSlashes) {
  // The two backslashes that start a server path are kept and the later ones are turned. A lone
  // backslash stays as well.
  struct {
    const char* In;
    const char* Out;
  } cases[] = {{"C:\\docs\\a.pdf", "C:/docs/a.pdf"}, {"\\\\server\\share\\a.pdf", "\\\\server/share/a.pdf"}, {"\\", "\\"}};
  for (const auto& c : cases) {
    CPDFFileParser p;
    ASSERT_EQ(p.SetFileNameA(c.In, std::strlen(c.In)), 0);
    EXPECT_EQ(p.FileNameA(), c.Out);
  }
}

TEST(PdfOpen, SecondReaderReopensAFileByName) {
  std::string path = std::string(test_build::OutputRoot()) + "/reader_second.pdf";
  std::string pdf = MakePdf(MinimalObjects());
  // Binary mode keeps the line feeds as single bytes; translating them would move the objects away
  // from the offsets in the table.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(pdf.data(), 1, pdf.size(), f);
  std::fclose(f);
  CPDFFileParser first;
  ASSERT_EQ(first.OpenFile(path.c_str()), 0);
  EXPECT_EQ(first.FileNameA(), path);
  CPDFFileParser second;
  ASSERT_EQ(second.OpenFromParser(first), 0);
  EXPECT_EQ(second.PageCount(), 1u);
  // A reader whose name is stored as UTF-16 text is opened by that name.
  const std::u16string wide(path.begin(), path.end());
  // The length is counted in 16-bit units, not in bytes. The call replaces the name that OpenFile
  // stored, so the third reader has to open the file by the wide one.
  ASSERT_EQ(first.SetFileNameW(reinterpret_cast<const std::uint16_t*>(wide.c_str()), wide.size()), 0);
  CPDFFileParser third;
  ASSERT_EQ(third.OpenFromParser(first), 0);
  EXPECT_EQ(third.PageCount(), 1u);
  CPDFFileParser missing;
  EXPECT_EQ(missing.OpenFile((path + ".none").c_str()), ERR_CANNOT_OPEN_FILE);
}

}  // namespace

}  // namespace pdf_open_test

// Pages (formats, boxes, orientation, coordinates, order), engine settings
// and the error codes of bad arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine_test_util.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/api/pdf_flat.h"

namespace pages_settings_test {

using namespace engineobj_test;

namespace {

// Drives a `Tarvoni::CPDF` object directly and checks both what its getters report and what ends
// up in the saved PDF. The methods tested here mostly return 0 for success and a negative code for
// an error, which the tests cast to `uint32_t` to compare with hex literals. Document and page
// state matters: a document has to be created before `Append`, and many calls behave differently
// while a page is open. Tests that save a file close it first, then run outside tools on it or
// read its bytes. Each test builds its own object, so no engine state passes between them.
constexpr std::int32_t pbArtBox = 0, pbCropBox = 2, pbTrimBox = 3, pbMediaBox = 4;

// The index counts from 0, while the page calls of `CPDF` count from 1, so page 1 is `Width(pdf,
// 0)`. The page must exist, because the result of `PageAt` is dereferenced at once. The width is
// taken from the media box, so a crop box does not alter it.
float Width(const Tarvoni::CPDF& pdf, int index) {
  const Tarvoni::TPDFRect& box = pdf.PageAt(index)->MediaBox();
  return box.x2 - box.x1;
}

// Nothing is set before the getters run, so these are the values a caller gets without configuring
// anything. Other tests rely on them: a page width of 595 and version 4 are what `FreePDF` has to
// bring back.
TEST(EngineObject, FreshObjectHasItsDefaults) {
  Tarvoni::CPDF pdf;
  EXPECT_EQ(pdf.GetPageCount(), 0);
  EXPECT_EQ(pdf.GetPDFVersion(), 4);
  EXPECT_EQ(pdf.GetErrorMode(), 0);
  EXPECT_EQ(pdf.GetCompressionFilter(), 1);
  EXPECT_EQ(pdf.GetCompressionLevel(), 1);
  EXPECT_EQ(pdf.GetJPEGQuality(), 70);
  EXPECT_EQ(pdf.GetResolution(), 150);
  EXPECT_EQ(pdf.GetAllocBy(), 4096);
  EXPECT_EQ(pdf.GetImportFlags(), 0x0FFFFFFEu);
  EXPECT_EQ(pdf.GetTabLen(), 3);
  EXPECT_EQ(pdf.GetTextScaling(), 100.0);
  EXPECT_EQ(pdf.GetLineWidth(), 1.0);
  EXPECT_EQ(pdf.GetMiterLimit(), 10.0);
  EXPECT_EQ(pdf.OptionFlags(), 0x000C0010u);
  EXPECT_EQ(pdf.GetPageWidth(), 595.0);
  EXPECT_EQ(pdf.GetPageHeight(), 842.0);
  EXPECT_EQ(pdf.HaveOpenDoc(), 0);
  EXPECT_EQ(pdf.HaveOpenPage(), 0);
  EXPECT_STREQ(pdf.GetTarvoniVersion(), "4.0.1.3");
}

// Each value is first moved away from its default, so a reset can be told from a value that was
// kept. Compression level 3 and error mode 2 must survive, while page width, version and the
// trapped state return to their defaults. The page is left open on purpose, to show that `FreePDF`
// drops it without an `EndPage`.
TEST(EngineObject, FreePDFResetsDocumentStateButKeepsSettings) {
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.SetCompressionLevel(3), 0);
  ASSERT_EQ(pdf.SetErrorMode(2), 0);
  ASSERT_EQ(pdf.SetPageFormat(19), 0);
  ASSERT_EQ(pdf.SetPDFVersion(7), 0);
  pdf.SetTrapped(true);
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  ASSERT_EQ(pdf.Append(), 0);
  EXPECT_EQ(pdf.FreePDF(), 0);
  EXPECT_EQ(pdf.GetPageWidth(), 595.0);
  EXPECT_EQ(pdf.GetPDFVersion(), 4);
  EXPECT_EQ(pdf.GetTrapped(), 0);
  EXPECT_EQ(pdf.GetCompressionLevel(), 3);
  EXPECT_EQ(pdf.GetErrorMode(), 2);
  EXPECT_EQ(pdf.HaveOpenPage(), 0);
  EXPECT_EQ(pdf.GetPageCount(), 0);
}

TEST(EngineSettings, RangesAndStoredValues) {
  Tarvoni::CPDF pdf;
  // A flag bit combined with 7 reads back as 21, not as the number passed in. The refused 23 below
  // must leave that 21 in place.
  EXPECT_EQ(pdf.SetPDFVersion(static_cast<std::int32_t>(0x10000 | 7)), 0);
  EXPECT_EQ(pdf.GetPDFVersion(), 21);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.SetPDFVersion(23)), 0xF7FFFF8Du);
  EXPECT_EQ(pdf.GetPDFVersion(), 21);
  // Out-of-range sizes are adjusted rather than refused. An argument of 8 reads back as 8 * 1024 =
  // 8192, 0 becomes 1024 instead of nothing, and 0x200000 is held down to 0x100000.
  pdf.SetAllocBy(0);
  EXPECT_EQ(pdf.GetAllocBy(), 1024);
  pdf.SetAllocBy(8);
  EXPECT_EQ(pdf.GetAllocBy(), 8192);
  pdf.SetAllocBy(0x200000);
  EXPECT_EQ(pdf.GetAllocBy(), 0x100000);
  EXPECT_EQ(pdf.SetCompressionFilter(7), 0);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.SetCompressionFilter(4)), 0xF7FFFF16u);
  EXPECT_EQ(pdf.GetCompressionFilter(), 7);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.SetCompressionLevel(4)), 0xF7FFFF8Du);
  // Both limits are inclusive: 72 and 4800 pass, while their outer neighbours 71 and 4801 fail.
  // The order of the loops matters, since 4800 is the last accepted value and must still be stored
  // after the two refusals.
  for (std::int32_t ok : {72, 4800}) EXPECT_EQ(pdf.SetResolution(ok), 0);
  for (std::int32_t bad : {71, 4801}) EXPECT_EQ(static_cast<std::uint32_t>(pdf.SetResolution(bad)), 0xF7FFFF8Du);
  EXPECT_EQ(pdf.GetResolution(), 4800);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.SetTabLen(0)), 0xF7FFFF8Du);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.SetTabLen(257)), 0xF7FFFF8Du);
  // With `false` the flags are added to those already set, so 0x20 and 0x200 give 0x220. With
  // `true` they replace the whole set, which leaves 0x1 alone.
  pdf.SetGStateFlags(0x20, false);
  pdf.SetGStateFlags(0x200, false);
  EXPECT_EQ(pdf.GetGStateFlags(), 0x220u);
  pdf.SetGStateFlags(0x1, true);
  EXPECT_EQ(pdf.GetGStateFlags(), 0x1u);
  pdf.SetTrapped(false);
  EXPECT_EQ(pdf.GetTrapped(), 0);
  // The mask looks at two bits only: 0x1000 must be set and 0x8 clear. A fresh object's 0x000C0010
  // has neither, so an explicit `false` leaves a mark that `GetTrapped` alone would not show.
  EXPECT_EQ(pdf.OptionFlags() & 0x1008u, 0x1000u);
  EXPECT_EQ(pdf.StrLenA("abc"), 3);
  EXPECT_EQ(pdf.StrLenA(nullptr), 0);
  // The length is counted in UTF-16 code units, not characters. The surrogate pair counts as two,
  // so with the 'a' the result is 3, and the terminator is left out.
  const std::uint16_t w[] = {'a', 0xD83D, 0xDE00, 0};
  EXPECT_EQ(pdf.StrLenW(w), 3);
}

TEST(Pages, FormatsOrientationAndBoxes) {
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  ASSERT_EQ(pdf.Append(), 0);
  EXPECT_EQ(pdf.GetPageNum(), 1);
  EXPECT_EQ(pdf.GetOrientation(), 0);
  EXPECT_EQ(pdf.OriginX(), 0.0);
  EXPECT_EQ(pdf.OriginY(), 0.0);
  // A new format applies to the open page and to later ones.
  ASSERT_EQ(pdf.SetPageFormat(19), 0);
  EXPECT_EQ(pdf.GetPageWidth(), 612.0);
  EXPECT_EQ(pdf.GetPageHeight(), 792.0);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.SetPageFormat(20)), 0xF7FFFF16u);
  // Any accepted angle is reported within one turn on the open page: 450 - 360 = 90. The value as
  // given is what the next page reports further down. An angle of 45 is refused.
  ASSERT_EQ(pdf.SetOrientation(450), 0);
  EXPECT_EQ(pdf.GetOrientation(), 90);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.SetOrientation(45)), 0xF7FFFF95u);
  // Top-down coordinates start at the upper edge.
  ASSERT_EQ(pdf.SetPageCoords(1), 0);
  EXPECT_EQ(pdf.OriginY(), 792.0);
  EXPECT_EQ(pdf.FlipHeight(), 792.0);
  ASSERT_EQ(pdf.SetBBox(pbCropBox, 10, 20, 300, 400), 0);
  // Visible coordinates measure from the crop box instead of the media box. With the box 10, 20,
  // 300, 400 the top-down origin is its upper edge, 400, the bottom-up origin is its lower edge,
  // 20, and the page width becomes 300 - 10 = 290.
  ASSERT_EQ(pdf.SetUseVisibleCoords(true), 0);
  EXPECT_EQ(pdf.OriginX(), 10.0);
  EXPECT_EQ(pdf.OriginY(), 400.0);
  ASSERT_EQ(pdf.SetPageCoords(0), 0);
  EXPECT_EQ(pdf.OriginY(), 20.0);
  EXPECT_EQ(pdf.GetPageWidth(), 290.0);
  ASSERT_EQ(pdf.SetUseVisibleCoords(false), 0);

  Tarvoni::TPDFBoxRect box{};
  // Here -1 means that the box is not set on the page, which is distinct from the large error
  // codes used for bad arguments.
  EXPECT_EQ(pdf.GetBBox(pbArtBox, &box), -1);
  ASSERT_EQ(pdf.SetBBox(pbTrimBox, 5, 5, 100, 100), 0);
  ASSERT_EQ(pdf.GetBBox(pbTrimBox, &box), 0);
  EXPECT_EQ(box.Right, 100.0);
  ASSERT_EQ(pdf.SetBBox(pbTrimBox, 0, 0, 0.5, 100), 0);  // too narrow: removed
  EXPECT_EQ(pdf.GetBBox(pbTrimBox, &box), -1);
  // The same 0.5 width that removes a trim box is an error for the media box.
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.SetBBox(pbMediaBox, 0, 0, 0.5, 100)), 0xF7FFFF8Du);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.SetBBox(5, 0, 0, 10, 10)), 0xF7FFFF16u);
  ASSERT_EQ(pdf.EndPage(), 0);

  // The next page: rotation unreduced, the crop box inherited.
  ASSERT_EQ(pdf.Append(), 0);
  EXPECT_EQ(pdf.GetOrientation(), 450);
  EXPECT_EQ(pdf.GetBBox(pbCropBox, &box), 0);
  EXPECT_EQ(box.Left, 10.0);
  ASSERT_EQ(pdf.EndPage(), 0);
  // Boxes other than crop and media box need an open page.
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.SetBBox(pbTrimBox, 0, 0, 10, 10)), 0xFBFFFF9Cu);
  // Reading is stricter than writing: without an open page even the media box cannot be queried.
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.GetBBox(pbMediaBox, &box)), 0xFBFFFF9Cu);
}

// The limit for carrying a crop box over to a new page is strict: a width of exactly 10 is dropped
// and 10.5 is kept. The box is set before any page exists, and `SetBBox` succeeds in both cases,
// so the difference only shows after `Append`.
TEST(Pages, CropBoxOfWidthTenIsNotInherited) {
  for (const double width : {10.0, 10.5}) {
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
    ASSERT_EQ(pdf.SetBBox(pbCropBox, 0, 0, width, 100), 0);
    ASSERT_EQ(pdf.Append(), 0);
    Tarvoni::TPDFBoxRect box{};
    EXPECT_EQ(pdf.GetBBox(pbCropBox, &box), width > 10 ? 0 : -1) << width;
  }
}

TEST(Pages, EditMoveExchangeDelete) {
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  // Editing page 3 appends pages 2 and 3 and leaves page 3 open.
  ASSERT_EQ(pdf.EditPage(3), 0);
  EXPECT_EQ(pdf.GetPageCount(), 3);
  EXPECT_EQ(pdf.GetPageNum(), 3);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.MovePage(1, 2)), 0xFBFFFF99u);  // a page is open
  ASSERT_EQ(pdf.EndPage(), 0);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.EditPage(0)), 0xF7FFFF98u);

  // Mark the pages by their width.
  for (int i = 1; i <= 3; ++i) {
    // Widths of 100, 200 and 300 serve as labels, so the order of the pages can be read back with
    // `Width` after each move.
    ASSERT_EQ(pdf.EditPage(i), 0);
    ASSERT_EQ(pdf.SetPageWidth(100.0 * i), 0);
    ASSERT_EQ(pdf.EndPage(), 0);
  }
  // Moving page 1 to 5 appends pages 4 and 5 first.
  ASSERT_EQ(pdf.MovePage(1, 5), 0);
  ASSERT_EQ(pdf.GetPageCount(), 5);
  // Page 1 was taken out and put in at position 5, so the others moved up: 200, 300, the two
  // appended pages, then 100. Moving 5 back to 1 restores 100, 200, 300.
  EXPECT_EQ(Width(pdf, 0), 200.0f);
  EXPECT_EQ(Width(pdf, 1), 300.0f);
  EXPECT_EQ(Width(pdf, 4), 100.0f);
  ASSERT_EQ(pdf.MovePage(5, 1), 0);
  EXPECT_EQ(Width(pdf, 0), 100.0f);
  EXPECT_EQ(Width(pdf, 1), 200.0f);
  ASSERT_EQ(pdf.ExchangePages(1, 3), 0);
  EXPECT_EQ(Width(pdf, 0), 300.0f);
  EXPECT_EQ(Width(pdf, 2), 100.0f);
  // The return value is the number of pages left, not a status. Before the call the order was 300,
  // 200, 100 and two more; without the second page, 100 moves up to index 1.
  EXPECT_EQ(pdf.DeletePage(2), 4);
  EXPECT_EQ(Width(pdf, 1), 100.0f);
  // Four pages are left, so 5 is now out of range. A move target past the end appended pages
  // earlier, but a source page past the end is refused, as is any page number 0.
  for (const auto& bad : std::initializer_list<std::function<std::int32_t()>>{
           [&] { return pdf.ExchangePages(0, 1); }, [&] { return pdf.ExchangePages(1, 5); },
           [&] { return pdf.MovePage(5, 1); }, [&] { return pdf.MovePage(1, 0); },
           [&] { return pdf.DeletePage(0); }, [&] { return pdf.DeletePage(5); }})
    EXPECT_EQ(static_cast<std::uint32_t>(bad()), 0xBFFFFF44u);

  const std::string path = TmpPath("engineobj_pages.pdf");
  ASSERT_EQ(pdf.OpenOutputFileA(path.c_str()), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string qpdf;
  EXPECT_TRUE(QpdfCheck(path, &qpdf)) << qpdf;
  // `pdfinfo` reads the saved file independently of the engine, so this shows that the new order
  // was written and not just held in memory. The height stays at the default 842.
  const std::string info = RunTool("pdfinfo -f 1 -l 4 '" + path + "'");
  EXPECT_EQ(InfoField(info, "Pages"), "4");
  EXPECT_EQ(InfoField(info, "Page    1 size"), "300 x 842 pts");
  EXPECT_EQ(InfoField(info, "Page    2 size"), "100 x 842 pts");
}

// Every page chooses its font: the font of one page is not carried into the
// next, so text there without SetFont is refused.
TEST(Pages, EndPageDropsTheActiveFont) {
  constexpr std::uint32_t kNoActiveFont = 0xFBFFFF9Bu;
  constexpr std::int32_t cp1252 = 2;
  const std::string path = TmpPath("engineobj_font_per_page.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.Append(), 0);
  const std::int32_t font = pdf.SetFontA("Helvetica", 0, 12, false, cp1252);
  ASSERT_GE(font, 0);
  ASSERT_EQ(pdf.WriteTextA(50, 50, "first page"), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  EXPECT_EQ(pdf.GetActiveFont(), -1);
  ASSERT_EQ(pdf.Append(), 0);
  // The refused call must leave nothing on the page, which the search for "no font" in the
  // extracted text confirms at the end. The document stays usable after this error.
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.WriteTextA(50, 50, "no font")), kNoActiveFont);
  // Choosing the same font again yields the first handle, so dropping the active font at the end
  // of a page does not discard the font itself.
  EXPECT_EQ(pdf.SetFontA("Helvetica", 0, 12, false, cp1252), font);  // the same font again
  ASSERT_EQ(pdf.WriteTextA(50, 50, "second page"), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string qpdf;
  EXPECT_TRUE(QpdfCheck(path, &qpdf)) << qpdf;
  const std::string text = RunTool("pdftotext '" + path + "' -");
  EXPECT_NE(text.find("first page"), std::string::npos);
  EXPECT_NE(text.find("second page"), std::string::npos);
  EXPECT_EQ(text.find("no font"), std::string::npos);
}

// Bad arguments through the flat entries: the codes of the operations.
TEST(BadArguments, GiveTheirErrorCodes) {
  Tarvoni::CPDF pdf;
  // Starts at a value other than 0, so the later check proves that `GetBuffer` cleared it.
  std::uint32_t size = 7;
  // One row of the table: a label for the failure message, the call to make, and the code expected
  // from it. The call is stored as a function so that it runs inside the loop, not while the table
  // is being built.
  struct Case {
    const char* what;
    std::function<std::int32_t()> call;
    std::uint32_t code;
  };
  const Case cases[] = {
      {"append without document", [&] { return pdf.Append(); }, 0xDFFFFF9Au},
      {"close without document", [&] { return pdf.CloseFile(); }, 0xDFFFFF9Au},
      {"end page without page", [&] { return pdf.EndPageEx("EndPage", true); }, 0xFBFFFF9Cu},
      {"page number without page", [&] { return pdf.GetPageNum(); }, 0xFBFFFF9Cu},
      {"output file without document", [&] { return pdf.OpenOutputFileA("x.pdf"); }, 0xDFFFFF9Au},
      {"null file handle", [&] { return pdf.BeginDoc(nullptr); }, 0xDFFFFBB0u},
      {"unwritable path", [&] { return pdf.CreateNewPDFA("/nonexistent-folder/x.pdf"); }, 0xBFFFFF96u},
      {"page width zero", [&] { return pdf.SetPageWidth(0); }, 0xF7FFFF8Du},
      {"page height NaN", [&] { return pdf.SetPageHeight(std::nan("")); }, 0xF7FFFF8Du},
      {"user unit", [&] { return pdf.SetUserUnit(80); }, 0xF7FFFF8Du},
      {"doc info null out", [&] { return pdf.GetDocInfo(0, nullptr); }, 0xF7FFFF18u},
  };
  for (const Case& c : cases) {
    // Every case must start without a document, because several of the expected codes depend on
    // that. Creating a document after the call shows that the object has recovered, and the second
    // `FreePDF` removes it again for the next row.
    pdf.SetErrorMode(0);
    EXPECT_EQ(static_cast<std::uint32_t>(c.call()), c.code) << c.what;
    // A new document clears a fatal state left by the case.
    pdf.FreePDF();
    ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
    pdf.FreePDF();
  }
  EXPECT_EQ(pdf.GetBuffer(&size), nullptr);
  EXPECT_EQ(size, 0u);
  // A file document has no memory buffer.
  const std::string path = TmpPath("engineobj_not_memory.pdf");
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  EXPECT_EQ(pdf.GetBuffer(&size), nullptr);
  // `GetBuffer` returns a pointer and cannot carry a code, so the reason for the null has to be
  // read from `LastError`.
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.LastError()), 0xFBFFFF69u);

  // Null handles give the null result of each entry's convention.
  EXPECT_EQ(Tarvoni::CreateNewPDFA(nullptr, "x.pdf"), 0);
  EXPECT_EQ(Tarvoni::Append(nullptr), 0);
  EXPECT_EQ(Tarvoni::EndPage(nullptr), 0);
  EXPECT_EQ(Tarvoni::GetBuffer(nullptr, &size), nullptr);
  EXPECT_EQ(Tarvoni::GetPageHeight(nullptr), 0.0);
  EXPECT_EQ(Tarvoni::HaveOpenPage(nullptr), 0);
  EXPECT_EQ(Tarvoni::DeletePage(nullptr, 1), 0);
  // Has no result to check; the call only has to return when given a null handle.
  Tarvoni::SetTrapped(nullptr, 1);
}

// An aborting error frees the open document and leaves nothing claiming success.
TEST(ErrorModes, AbortFreesTheOpenDocument) {
  Tarvoni::CPDF pdf;
  const std::string path = TmpPath("engineobj_aborted.pdf");
  // Removes what an earlier run may have left, so that the empty file found below comes from this
  // run.
  std::remove(path.c_str());
  // In mode 0 the same kind of error leaves the document open, as other tests here show. Mode 2 is
  // what makes the bad width below end it.
  ASSERT_EQ(pdf.SetErrorMode(2), 0);  // value errors abort
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.Append(), 0);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.SetPageWidth(-1)), 0xF7FFFF8Du);
  EXPECT_EQ(pdf.HaveOpenDoc(), 0);
  EXPECT_EQ(ReadFile(path), "");  // the file opened for it stays empty
  // Every later error returns the stored fatal form without a report.
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.Append()), 0xD7FFFF8Du);
  // The stored form differs from the first code in one bit: 0xF7FFFF8D without 0x20000000 is
  // 0xD7FFFF8D. It takes precedence over the 0xDFFFFF9A that `CloseFile` gives when there is
  // simply no document.
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.CloseFile()), 0xD7FFFF8Du);
}

} // namespace

namespace {

TEST(EngineSettings, AccessorsDefaultsRangesAndCatalogValues) {
  Tarvoni::CPDF pdf;
  EXPECT_EQ(pdf.GetDefBitsPerPixel(), 24);
  EXPECT_EQ(pdf.GetFontWeight(), 1000);
  EXPECT_EQ(pdf.GetWMFPixelPerInch(), 2400);
  EXPECT_EQ(pdf.GetTransparentColor(), 0x00FFFFFFu);
  EXPECT_EQ(pdf.GetIconColor(), 0x0099FFFFu);
  EXPECT_EQ(pdf.GetBidiMode(), 2);
  EXPECT_EQ(pdf.GetAnnotFlags(), 4);
  EXPECT_EQ(pdf.GetItalicAngle(), 14.0);
  EXPECT_EQ(pdf.GetEMFPatternDistance(), 4.0);
  EXPECT_EQ(pdf.GetSaveNewImageFormat(), 1);
  EXPECT_EQ(pdf.GetUseTransparency(), 1);
  EXPECT_EQ(pdf.GetUseExactPwd(), 1);
  EXPECT_EQ(pdf.GetUseGlobalImpFiles(), 0);

  EXPECT_EQ(static_cast<std::uint32_t>(pdf.SetWMFPixelPerInch(1999)), 0xF7FFFF8Du);
  EXPECT_EQ(pdf.SetWMFPixelPerInch(3000), 0);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.SetEMFPatternDistance(1)), 0xF7FFFF8Du);
  ASSERT_EQ(pdf.SetUseTransparency(false), 0);
  EXPECT_EQ(pdf.GetUseTransparency(), 0);
  pdf.SetUseGlobalImpFiles(true);
  EXPECT_EQ(pdf.GetUseGlobalImpFiles(), 1);
  ASSERT_EQ(pdf.SetTransparentColor(0x123456), 0);
  ASSERT_EQ(pdf.SetWMFDefExtent(30, 40), 0);
  std::int32_t w = 0, h = 0;
  pdf.GetWMFDefExtent(&w, &h);
  // Packs both values into one comparison: 30 * 100 + 40 = 3040.
  EXPECT_EQ(w * 100 + h, 3040);

  std::int32_t order[4] = {};
  pdf.GetFontSearchOrder(order);
  // Reads the four entries as decimal digits, so 213 stands for the order 0, 2, 1, 3.
  EXPECT_EQ(order[0] * 1000 + order[1] * 100 + order[2] * 10 + order[3], 213);
  const std::int32_t mine[4] = {3, 2, 1, 0};
  pdf.SetFontSearchOrder(mine);
  pdf.GetFontSearchOrder(order);
  EXPECT_EQ(order[0], 3);
  pdf.SetFontSearchOrder(nullptr);
  pdf.GetFontSearchOrder(order);
  EXPECT_EQ(order[1], 2);

  // UTF-32 and UTF-16 conversions.
  const std::uint32_t smile[] = {0x1F600, 0x110000, 0xD800, 'a', 0};
  const std::uint16_t* u16 = pdf.UTF32ToUTF16(smile);
  ASSERT_NE(u16, nullptr);
  // 0x1F600 lies above 0xFFFF and needs a surrogate pair: 0x1F600 - 0x10000 = 0xF600, whose upper
  // ten bits give 0xD83D and lower ten bits 0xDE00. The two invalid inputs, 0x110000 and 0xD800,
  // leave a single 0xFFFD before the 'a'.
  EXPECT_EQ(u16[0], 0xD83D);
  EXPECT_EQ(u16[1], 0xDE00);
  EXPECT_EQ(u16[2], 0xFFFD);
  EXPECT_EQ(u16[3], 'a');
  // Goes in as a count of UTF-16 units and comes back as a count of code points. Three units, the
  // pair and 0xFFFD, become 2, and the 'a' after them is not converted.
  std::uint32_t length = 3;
  const std::uint32_t* u32 = pdf.UTF16ToUTF32Ex(u16, &length);
  ASSERT_NE(u32, nullptr);
  EXPECT_EQ(length, 2u);
  EXPECT_EQ(u32[0], 0x1F600u);
  EXPECT_EQ(u32[1], 0xFFFDu);
  const std::uint16_t empty[] = {0};
  // Text consisting only of the terminator gives null, not a pointer to an empty string.
  EXPECT_EQ(pdf.UTF16ToUTF32(empty), nullptr);

  // Catalog values: written into the file and read back.
  const std::string path = TmpPath("engineobj_catalog.pdf");
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.SetPageLayout(2), 0);
  ASSERT_EQ(pdf.SetPageMode(2), 0);
  ASSERT_EQ(pdf.SetViewerPreferences(1 | 32, 0), 0);
  // The array holds pairs of first and last page, and the count passed with it is the number of
  // pairs. Its four numbers are therefore 2 ranges, 1 to 1 and 3 to 4, and index 3 of the record
  // is the end of the second.
  const std::int32_t ranges[] = {1, 1, 3, 4};
  ASSERT_EQ(pdf.SetPrintSettings(2, 1, 3, 1, ranges, 2), 0);
  EXPECT_EQ(pdf.GetPageLayout(), 2);
  std::uint32_t pref = 0, add = 0;
  pdf.GetViewerPreferences(&pref, &add);
  EXPECT_EQ(pref, 33u);
  Tarvoni::TPDFPrintSettingsRecord record{};
  ASSERT_EQ(pdf.GetPrintSettings(&record), 0);
  EXPECT_EQ(record.DuplexMode, 2);
  EXPECT_EQ(record.NumCopies, 3);
  EXPECT_EQ(record.PrintRangesCount, 2);
  ASSERT_NE(record.PrintRanges, nullptr);
  EXPECT_EQ(record.PrintRanges[3], 4);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.GetPrintSettings(nullptr)), 0xF7FFFF18u);
  ASSERT_EQ(pdf.SetLanguage("de-DE"), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string qpdf;
  EXPECT_TRUE(QpdfCheck(path, &qpdf)) << qpdf;
  const std::string bytes = ReadFile(path);
  // The keys are searched in the raw bytes of the file, so the match depends on the exact spacing
  // the writer uses, such as the blank in "/NumCopies 3" and none in "/Lang(de-DE)".
  for (const char* key : {"/PageLayout/TwoColumnLeft", "/PageMode/UseThumbs", "/NumCopies 3", "/Lang(de-DE)"})
    EXPECT_NE(bytes.find(key), std::string::npos) << key;
  // The document is gone, and with it the catalog values; the settings stay.
  EXPECT_EQ(pdf.GetPageLayout(), 6);
  // Not everything set before the document was created outlives it: the color 0x123456 is back at
  // its default, while the 3000 pixels per inch remain.
  EXPECT_EQ(pdf.GetTransparentColor(), 0x00FFFFFFu);
  EXPECT_EQ(pdf.GetWMFPixelPerInch(), 3000);
}

} // namespace

}  // namespace pages_settings_test

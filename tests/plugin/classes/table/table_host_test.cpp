// A host program builds a 500-row invoice with TarvoniTableZVK: a repeated
// header row, mixed column widths, formatted cells, images, a nested table
// and a table border, drawn page by page. The file passes qpdf, pdftotext
// reads the rows in order under a header on every page, and pdftoppm shows
// the header background and the border where they belong. The class's own
// checks (no engine table, row and column bounds) are tested beside it.
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "document_fixture.h"
#include "rendered_page.h"
#include "run_tool.h"

namespace table_host_test {

namespace {

using simhost::Object;
using rendered_page::Near;
using rendered_page::Rgb;
using rendered_page::Str;

constexpr std::int32_t tfHeaderRow = 2, tfNoLineBreak = 4;
// taRight and coCenter share the value 2 but go to different calls: taRight is the alignment of
// text cells, coCenter the HAlign argument of the image cell.
constexpr std::int32_t taRight = 2, coCenter = 2, dcAllCont = 31;

// A width x height 24-bit BMP of one colour.
std::string SolidBMP(int width, int height, unsigned char r, unsigned char g, unsigned char b) {
  // BMP rows are padded to a multiple of four bytes. 40 pixels need 120 bytes and stay at 120; 41
  // pixels would need 123 and be rounded up to 124.
  const int stride = (width * 3 + 3) & ~3;
  // The zero fill supplies the row padding and the header fields not set below. 54 bytes of
  // headers come first, so the 40 x 20 image takes 54 + 2400 = 2454 bytes.
  std::string out(54 + static_cast<std::size_t>(stride * height), '\0');
  // Writes the value byte by byte, lowest first, so the file is little-endian whatever the byte
  // order of the machine.
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, static_cast<std::uint32_t>(out.size()));
  // The pixels start at offset 54, right after the 14-byte file header and the 40-byte info
  // header.
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  // One plane and 24 bits per pixel. Both are two-byte fields, but the values fit the low byte and
  // the high byte is already zero.
  out[26] = 1;
  out[28] = 24;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t p = 54 + static_cast<std::size_t>(y * stride + x * 3);
      // BMP stores a pixel as blue, green, red.
      out[p] = static_cast<char>(b);
      out[p + 1] = static_cast<char>(g);
      out[p + 2] = static_cast<char>(r);
    }
  return out;
}

class TableHost : public DocumentTest {
 protected:
  // The argument types are deduced from the call and passed on as they are, so callers write
  // std::int32_t(0) or 2.0 to fix each type. The result is a bool unless the caller names another
  // type.
  template <class R = bool, class... A>
  R On(Object* table, const char* method, A... args) {
    return host.Call<R>(table, method, args...);
  }
  // The caller owns the returned table and must unlock it. The result is null when the table is
  // refused, as for zero rows.
  Object* NewTable(std::uint32_t rows, std::uint32_t columns, double width) {
    return host.Call<Object*>(doc, "CreateTable", rows, columns, width, 0.0);
  }
  Object* IntArray(std::initializer_list<std::int32_t> values) {
    // Host arrays are made by upper bound, not by count: three values give an upper bound of 2.
    Object* a = host.NewArray(simhost::arraytype::kInteger, static_cast<std::int64_t>(values.size()) - 1);
    std::int64_t i = 0;
    for (std::int32_t v : values) *static_cast<std::int32_t*>(host.ArrayElement(a, i++)) = v;
    return a;
  }
};

// Each item row carries its own number as its amount, so the text read back from the finished file
// shows whether a row was lost, repeated or moved. Colours are then sampled from rendered pages,
// since the text says nothing about backgrounds and borders.
TEST_F(TableHost, FiveHundredRowInvoiceSpansPagesWithItsHeaderOnEveryPage) {
  const std::string path = TempPath("invoice.pdf");
  Object* file = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  host.Unlock(file);
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  const double pageHeight = host.Call<double>(doc, "GetPageHeight");
  ASSERT_GT(pageHeight, 500);

  // Columns of 40, 220, 60, 80 and 100 points.
  Object* table = NewTable(64, 1, 40.0);
  ASSERT_NE(table, nullptr);
  // Column 0 came with the table, so the added columns get the indexes from 1 on.
  for (double w : {220.0, 60.0, 80.0, 100.0}) ASSERT_GE(On<std::int32_t>(table, "AddColumn", false, w), 1);
  ASSERT_EQ(On<std::int32_t>(table, "GetNumCols"), 5);

  // Row and column -1 address the table as a whole, so this is the outer border and not that of a
  // cell.
  ASSERT_TRUE(On(table, "SetBorderWidth", std::int32_t(-1), std::int32_t(-1), 2.0, 2.0, 2.0, 2.0));
  // The colour value keeps red in its lowest byte: 0x0000FF is checked as Rgb{255, 0, 0} on the
  // rendered page.
  ASSERT_TRUE(On(table, "SetBorderColorValue", std::int32_t(-1), std::int32_t(-1), std::int32_t(0), std::uint32_t(0x0000FF)));
  ASSERT_TRUE(On(table, "SetGridWidth", 0.5, 0.5));
  ASSERT_TRUE(On(table, "SetCellPadding", std::int32_t(-1), std::int32_t(-1), 3.0, 2.0, 3.0, 2.0));
  ASSERT_TRUE(On(table, "SetFontSize", std::int32_t(-1), std::int32_t(-1), 9.0));

  // The header row: blue background from an integer colour array.
  ASSERT_EQ(On<std::int32_t>(table, "AddRow", 0.0), 0);
  // Row 0 with column -1 sets the flag for the whole row. Without it the header check would fail
  // from the second page on.
  ASSERT_TRUE(On(table, "SetFlags", std::int32_t(0), std::int32_t(-1), tfHeaderRow));
  Object* blue = IntArray({128, 160, 255});
  // The method is named by its full declaration, and the paramarray is handed over as one integer
  // array object.
  ASSERT_TRUE(On(table, "SetBackColor(Row as Integer, Column as Integer, paramarray channels as integer) as boolean",
                 std::int32_t(0), std::int32_t(-1), blue));
  host.Unlock(blue);
  const char* headers[] = {"Pos", "Description", "Qty", "Unit price", "Amount"};
  for (std::int32_t c = 0; c < 5; ++c)
    ASSERT_TRUE(On(table, "SetCellText", std::int32_t(0), c, std::int32_t(0), std::int32_t(0), Text(headers[c])));

  // 500 item rows; every hundredth shows an image, row 10 a nested table.
  ASSERT_EQ(On<std::int32_t>(table, "AddRows", std::uint32_t(500), 0.0), 1);
  const std::string bmp = SolidBMP(40, 20, 0, 160, 0);
  Object* image = host.NewMemoryBlock(bmp.size());
  std::copy(bmp.begin(), bmp.end(), static_cast<char*>(host.MemoryBlockData(image)));
  Object* nested = NewTable(2, 2, 200.0);
  ASSERT_NE(nested, nullptr);
  ASSERT_EQ(On<std::int32_t>(nested, "AddRows", std::uint32_t(2), 12.0), 0);
  // The cells read Sub 1 to Sub 4. The last one, r = 1 and c = 1, gives 1 * 2 + 1 + 1 = 4 and is
  // the text searched for at the end.
  for (std::int32_t r = 0; r < 2; ++r)
    for (std::int32_t c = 0; c < 2; ++c)
      ASSERT_TRUE(On(nested, "SetCellText", r, c, std::int32_t(0), std::int32_t(0),
                     Text("Sub " + std::to_string(r * 2 + c + 1))));
  for (std::int32_t r = 1; r <= 500; ++r) {
    const std::string n = std::to_string(r);
    ASSERT_TRUE(On(table, "SetCellText", r, std::int32_t(0), std::int32_t(0), std::int32_t(0), Text(n)));
    if (r == 10) {
      ASSERT_TRUE(On(table, "SetCellTable", r, std::int32_t(1), std::int32_t(0), std::int32_t(0), nested));
    } else {
      // Formatted text: a larger item name, wrapped to the column.
      ASSERT_TRUE(On(table, "SetCellText", r, std::int32_t(1), std::int32_t(0), std::int32_t(0),
                     Text("\\FS[10]Item " + n + "\\FS[9] of the invoice, a widget with a description long enough to wrap")));
    }
    // Rows 50, 150, 250, 350 and 450 show the image in the Qty column instead of a number.
    if (r % 100 == 50)
      ASSERT_TRUE(On(table,
                     "SetCellImageData(Row as Integer, Column as Integer, ForeGround as boolean, HAlign as Integer, VAlign as Integer, Width as double, Height as Double, ImageData as MemoryBlock, index as integer = 0) as boolean",
                     r, std::int32_t(2), true, coCenter, std::int32_t(0), 0.0, 15.0, image, std::int32_t(0)));
    else
      ASSERT_TRUE(On(table, "SetCellTextAnsi", r, std::int32_t(2), taRight, std::int32_t(0), Text(std::to_string(r % 7 + 1))));
    ASSERT_TRUE(On(table, "SetCellText", r, std::int32_t(3), taRight, std::int32_t(0), Text("12.50")));
    ASSERT_TRUE(On(table, "SetCellText", r, std::int32_t(4), taRight, std::int32_t(0), Text("EUR " + n + ".00")));
    // Wrapping would split "EUR 123.00" at its space, and the amount pattern below expects exactly
    // one space there.
    ASSERT_TRUE(On(table, "SetFlags", r, std::int32_t(4), tfNoLineBreak));
    ReleaseTexts();
  }
  // The image is shared by five cells, so the test keeps its reference until the loop is done.
  host.Unlock(image);
  host.Unlock(nested);  // the outer table holds it

  // Page by page until every row is drawn.
  const double top = pageHeight - 40, maxHeight = pageHeight - 80;
  int pages = 0;
  // The limit of 100 pages ends the test if HaveMore should stay true.
  while (On(table, "HaveMore") && pages < 100) {
    // The first page is already open from the Append before the table was built, and the last one
    // is closed after the loop.
    if (pages > 0) {
      ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
      ASSERT_TRUE(host.Call<bool>(doc, "Append"));
    }
    // Each call goes on with the rows the previous one left and returns the height it used.
    const double drawn = On<double>(table, "DrawTable", 50.0, top, maxHeight);
    // A call that draws nothing would make no progress, so the test stops here instead of adding
    // blank pages.
    ASSERT_GT(drawn, 0);
    ASSERT_LE(drawn, maxHeight + 1);
    ++pages;
  }
  ASSERT_GE(pages, 5);
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile"));
  host.Unlock(table);

  int status = 0;
  // qpdf exits with 0 only if it finds neither errors nor warnings. The quotes keep a path with
  // spaces in one piece.
  const std::string check = test_tools::RunTool("qpdf --check '" + path + "'", &status);
  EXPECT_EQ(status, 0) << check;

  // Every page starts with the header; the amounts come in order, each once.
  const std::string text = test_tools::RunTool("pdftotext -layout '" + path + "' -", &status);
  ASSERT_EQ(status, 0) << text;
  std::vector<std::string> pageTexts;
  std::size_t start = 0;
  // pdftotext ends each page with a form feed, so cutting at form feeds gives one string per page
  // and nothing is left over after the last.
  for (std::size_t ff; (ff = text.find('\f', start)) != std::string::npos; start = ff + 1)
    pageTexts.push_back(text.substr(start, ff - start));
  ASSERT_EQ(pageTexts.size(), static_cast<std::size_t>(pages));
  const std::regex header(R"(Pos\s+Description\s+Qty\s+Unit price\s+Amount)");
  const std::regex amount(R"(EUR (\d+)\.00)");
  // The counter runs on across the pages and is not reset. A missing or repeated row shifts the
  // numbers that follow, and 500 matches leave it at 501.
  int expected = 1;
  for (std::size_t p = 0; p < pageTexts.size(); ++p) {
    const std::string& page = pageTexts[p];
    std::smatch m;
    ASSERT_TRUE(std::regex_search(page, m, header)) << "page " << p + 1;
    // The first visible character of the page must be where the header match begins, so nothing
    // may be printed above the header.
    EXPECT_EQ(page.find_first_not_of(" \n"), static_cast<std::size_t>(m.position(0))) << "page " << p + 1;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), amount); it != std::sregex_iterator(); ++it)
      EXPECT_EQ(std::stoi((*it)[1]), expected++) << "page " << p + 1;
  }
  EXPECT_EQ(expected, 501);
  EXPECT_NE(text.find("Sub 4"), std::string::npos);

  // The header background lies under the header on the first and the last
  // page; the red table border runs down the left edge.
  for (int page : {1, pages}) {
    const std::string stem = path + ".p" + std::to_string(page);
    // At 72 dots per inch a pixel is one point, so the samples below can use page coordinates.
    // With -singlefile the output is named stem.ppm, without a page number.
    test_tools::RunTool("pdftoppm -r 72 -f " + std::to_string(page) + " -l " + std::to_string(page) +
                        " -singlefile '" + path + "' '" + stem + "'");
    const rendered_page::Raster r = rendered_page::ReadPPM(stem + ".ppm");
    ASSERT_GT(r.width, 0);
    // The table starts at x = 50, so 51 falls within its 2-point left border. 400 lies in the Unit
    // price column, which runs from 370 to 450, and 4 points below the top is still in the header
    // row. The third sample lies below the header.
    const Rgb back = r.At(400, top - 4), border = r.At(51, top - 20), inside = r.At(60, top - 40);
    EXPECT_TRUE(Near(back, Rgb{128, 160, 255}, 6)) << "page " << page << " " << Str(back);
    EXPECT_TRUE(Near(border, Rgb{255, 0, 0}, 6)) << "page " << page << " " << Str(border);
    EXPECT_FALSE(Near(inside, Rgb{128, 160, 255}, 30)) << "page " << page << " " << Str(inside);
  }
}

// The instance is made directly and not through CreateTable. The returned 0 would also be the
// index of a first row, so it is the exception that tells the caller of the failure.
TEST_F(TableHost, ATableTheHostMadeHasNoEngineTable) {
  Object* table = host.NewInstance("TarvoniTableZVK");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(On<std::int32_t>(table, "AddRow", 10.0), 0);
  auto raised = host.TakeException();
  ASSERT_TRUE(raised.has_value());
  EXPECT_EQ(raised->className, "NilObjectException");
  EXPECT_EQ(raised->message, "Table not initialized.");
  host.Unlock(table);
}

// The two kinds of calls refuse differently: ClearRow and ClearColumn raise an exception, while
// the setters return false and raise nothing.
TEST_F(TableHost, RowsAndColumnsOutsideTheTableAreRefused) {
  Object* file = host.NewFolderItem(TempPath("bounds.pdf"));
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  host.Unlock(file);
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  EXPECT_EQ(NewTable(0, 3, 100.0), nullptr);
  // Only two of the four rows asked for are added below, so the valid rows are 0 and 1 and the
  // valid columns 0 to 2.
  Object* table = NewTable(4, 3, 300.0);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(On<std::int32_t>(table, "AddRows", std::uint32_t(2), 10.0), 0);
  // Here -1 does not stand for all rows, as it does in the setters.
  host.Call<void>(table, "ClearRow", std::int32_t(-1), dcAllCont);
  auto raised = host.TakeException();
  ASSERT_TRUE(raised.has_value());
  EXPECT_EQ(raised->className, "OutOfBoundsException");
  host.Call<void>(table, "ClearColumn", std::int32_t(3), dcAllCont);
  raised = host.TakeException();
  ASSERT_TRUE(raised.has_value());
  EXPECT_EQ(raised->className, "OutOfBoundsException");
  // Row 2 is one past the last added row, although the table was created for four.
  EXPECT_FALSE(On(table, "SetCellText", std::int32_t(2), std::int32_t(0), std::int32_t(0), std::int32_t(0), Text("x")));
  EXPECT_FALSE(On(table, "SetColWidth", std::uint32_t(3), 10.0, false));
  EXPECT_FALSE(On(table, "SetCellOrientation", std::int32_t(0), std::int32_t(0), std::int32_t(45)));
  // The earlier exceptions were taken, so one found here would come from the three setters above.
  EXPECT_FALSE(host.TakeException().has_value());
  // Padding sides arrive as left, right, top and bottom: 2 + 4 points high.
  ASSERT_TRUE(On(table, "SetCellPadding", std::int32_t(0), std::int32_t(-1), 1.0, 2.0, 3.0, 4.0));
  // Row 0 is 10 + 2 + 4 = 16 points high, counting the second and fourth padding values. Row 1 has
  // no padding and stays at 10.
  EXPECT_DOUBLE_EQ(On<double>(table, "GetTableHeight"), 16 + 10);
  ReleaseTexts();
  host.Unlock(table);
}

} // namespace

}  // namespace table_host_test

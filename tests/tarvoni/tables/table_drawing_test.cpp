// Drawn tables as outside readers see them: backgrounds, borders and grid
// lines where the layout puts them (pdftoppm), and the text of the cells in
// reading order (pdftotext).
#include <cstdint>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "table_fixture.h"

namespace table_drawing_test {

namespace {

using namespace table_test;
using rendered_page::Near;
using rendered_page::Rgb;
using rendered_page::Str;

class TableDrawing : public TableTest {};

const Rgb kWhite{255, 255, 255}, kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 128, 0}, kBlack{0, 0, 0};

TEST_F(TableDrawing, BackgroundsBordersAndGridRenderWhereLaidOut) {
  // Three columns of 100 points and three rows of 40 from (100, 700) down.
  MakeTable(3, 300);
  ASSERT_EQ(table->AddRows(3, 40), 3);
  ASSERT_EQ(table->SetColorProperty(1, 1, Tarvoni::tpBackColor, 0, 0x0000FF), 0);
  // Cell (0, 2): a 4-point blue border inside 5 points of spacing.
  ASSERT_EQ(table->SetBoxProperty(0, 2, 0, 4, 4, 4, 4), 0);
  ASSERT_EQ(table->SetBoxProperty(0, 2, 1, 5, 5, 5, 5), 0);
  ASSERT_EQ(table->SetColorProperty(0, 2, Tarvoni::tpBorderColor, 0, 0xFF0000), 0);
  // Row 2 green (its cells inherit), grid lines 2 points black.
  ASSERT_EQ(table->SetColorProperty(2, -1, Tarvoni::tpBackColor, 0, 0x008000), 0);
  ASSERT_EQ(table->SetGridWidth(2, 2), 0);
  ASSERT_EQ(table->SetCellTextA(1, 0, 0, 0, "Alpha", 5), 0);
  EXPECT_FLOAT_EQ(table->DrawTable(100, 700, 0), 124);
  Finish();

  const rendered_page::Raster page = RenderPage(1);
  ASSERT_GT(page.width, 0);
  struct Sample {
    double x, y;
    Rgb want;
    const char* what;
  };
  const Sample samples[] = {
      {250, 640, kRed, "background of cell (1, 1)"},
      {150, 600, kGreen, "row 2 background under column 0"},
      {350, 600, kGreen, "row 2 background under column 2"},
      {308, 680, kBlue, "border of cell (0, 2), left side"},
      {350, 667, kBlue, "border of cell (0, 2), bottom side"},
      {350, 680, kWhite, "inside the border of cell (0, 2)"},
      {303, 697, kWhite, "spacing outside the border of cell (0, 2)"},
      {200, 640, kBlack, "vertical grid line after column 0"},
      {250, 659, kBlack, "horizontal grid line after row 0"},
      {250, 560, kWhite, "below the table"},
  };
  for (const Sample& s : samples)
    EXPECT_TRUE(Near(page.At(s.x, s.y), s.want, 40)) << s.what << ": " << Str(page.At(s.x, s.y));

  int status = 0;
  const std::string text = test_tools::RunTool("pdftotext '" + path + "' -", &status);
  EXPECT_NE(text.find("Alpha"), std::string::npos) << text;
}

TEST_F(TableDrawing, TopDownCoordinatesAreRestoredAfterDrawing) {
  MakeTable(1, 100);
  ASSERT_EQ(table->AddRow(50), 0);
  ASSERT_EQ(table->SetColorProperty(-1, -1, Tarvoni::tpBackColor, 0, 0x0000FF), 0);
  ASSERT_EQ(pdf->SetPageCoords(1), 0);
  // y 100 from the top of the page.
  EXPECT_FLOAT_EQ(table->DrawTable(100, 100, 0), 50);
  EXPECT_EQ(pdf->GetPageCoords(), 1);
  const double height = pdf->GetPageHeight();
  Finish();
  const rendered_page::Raster page = RenderPage(1);
  EXPECT_TRUE(Near(page.At(150, height - 125), kRed, 40)) << Str(page.At(150, height - 125));
  EXPECT_TRUE(Near(page.At(150, height - 160), kWhite, 40)) << Str(page.At(150, height - 160));
}

TEST_F(TableDrawing, ImagesAndNestedTablesDrawInTheirCells) {
  MakeTable(2, 200);
  ASSERT_EQ(table->AddRow(0), 0);
  const std::vector<std::uint8_t> bmp = SolidBMP(20, 10, 0, 0, 255);
  ASSERT_EQ(table->SetCellImageData(0, 0, true, 0, 0, 0, 0, bmp.data(), static_cast<std::uint32_t>(bmp.size()), 0), 0);
  std::unique_ptr<Tarvoni::CTable> inner(pdf->CreateTable(2, 1, 60, 0));
  ASSERT_NE(inner, nullptr);
  ASSERT_EQ(inner->AddRows(2, 20), 2);
  ASSERT_EQ(inner->SetColorProperty(1, -1, Tarvoni::tpBackColor, 0, 0x0000FF), 0);
  ASSERT_EQ(table->SetCellTable(0, 1, 0, 0, inner.get()), 0);
  // The image is 100 x 50 in column 0; the nested table 60 x 40.
  EXPECT_FLOAT_EQ(table->DrawTable(100, 700, 0), 50);
  Finish();
  const rendered_page::Raster page = RenderPage(1);
  EXPECT_TRUE(Near(page.At(150, 675), kBlue, 40)) << Str(page.At(150, 675));
  EXPECT_TRUE(Near(page.At(230, 670), kRed, 40)) << Str(page.At(230, 670));
  EXPECT_TRUE(Near(page.At(230, 690), kWhite, 40)) << Str(page.At(230, 690));
  EXPECT_TRUE(Near(page.At(280, 670), kWhite, 40)) << Str(page.At(280, 670));
}

TEST_F(TableDrawing, OnlyARightAlignedNestedTableMovesAcross) {
  // A 60-point sub-table with a blue row in a 300-point cell from x 100:
  // right alignment moves it to the cell's right edge, the other values
  // leave it at the left edge.
  const struct {
    std::int32_t hAlign;
    double left;
  } cases[] = {{Tarvoni::coLeft, 100}, {Tarvoni::coRight, 340}, {Tarvoni::coCenter, 100}};
  std::vector<std::unique_ptr<Tarvoni::CTable>> inner;
  float y = 750;
  for (const auto& c : cases) {
    std::unique_ptr<Tarvoni::CTable> outer(pdf->CreateTable(1, 1, 300, 0));
    ASSERT_NE(outer, nullptr);
    ASSERT_EQ(outer->AddRow(0), 0);
    inner.emplace_back(pdf->CreateTable(1, 1, 60, 0));
    ASSERT_NE(inner.back(), nullptr);
    ASSERT_EQ(inner.back()->AddRow(20), 0);
    ASSERT_EQ(inner.back()->SetColorProperty(0, -1, Tarvoni::tpBackColor, 0, 0xFF0000), 0);
    ASSERT_EQ(outer->SetCellTable(0, 0, c.hAlign, 0, inner.back().get()), 0);
    EXPECT_FLOAT_EQ(outer->DrawTable(100, y, 0), 20);
    y -= 50;
  }
  Finish();
  const rendered_page::Raster page = RenderPage(1);
  y = 750;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hAlign);
    double first = -1, last = -1;
    for (double x = 90; x < 410; x += 1) {
      if (!Near(page.At(x, y - 10), kBlue, 40)) continue;
      if (first < 0) first = x;
      last = x;
    }
    EXPECT_NEAR(first, c.left, 1.5);
    EXPECT_NEAR(last, c.left + 59, 1.5);
    y -= 50;
  }
}

TEST_F(TableDrawing, ATableBackgroundWithoutBorderStaysInsideTheSpacing) {
  // One 200 x 50 row and 5 points of table spacing: the table's area is 60
  // high, its background lies 5 points inside it.
  MakeTable(1, 200);
  ASSERT_EQ(table->AddRow(50), 0);
  ASSERT_EQ(table->SetBoxProperty(-1, -1, 1, 5, 5, 5, 5), 0);
  ASSERT_EQ(table->SetColorProperty(-1, -1, Tarvoni::tpBackColor, 0, 0x0000FF), 0);
  EXPECT_FLOAT_EQ(table->DrawTable(100, 700, 0), 60);
  Finish();
  const rendered_page::Raster page = RenderPage(1);
  struct Sample {
    double x, y;
    Rgb want;
  };
  const Sample samples[] = {{150, 670, kRed}, {107, 647, kRed}, {293, 693, kRed},
                            {102, 670, kWhite}, {298, 670, kWhite}, {200, 697.5, kWhite}, {200, 642.5, kWhite}};
  for (const Sample& s : samples)
    EXPECT_TRUE(Near(page.At(s.x, s.y), s.want, 40)) << s.x << ", " << s.y << ": " << Str(page.At(s.x, s.y));
}

TEST_F(TableDrawing, GridLinesWithoutAColourTakeTheFullColourOfTheBorderSpace) {
  // The table border in a yellow spot colour at half tint; the grid has no
  // colour of its own and is stroked in that space at its initial (full) tint.
  const std::int32_t spot = pdf->CreateSeparationCS("Yellow spot", Tarvoni::esDeviceCMYK, -1, 0x0000FF00u);
  ASSERT_GE(spot, 0);
  MakeTable(2, 200);
  ASSERT_EQ(table->AddRows(2, 40), 2);
  ASSERT_EQ(table->SetBoxProperty(-1, -1, 0, 2, 2, 2, 2), 0);
  const float half = 0.5f;
  ASSERT_EQ(table->SetColorPropertyF(-1, -1, Tarvoni::tpBorderColor, &half, 1, Tarvoni::esSeparation, spot), 0);
  ASSERT_EQ(table->SetGridWidth(3, 3), 0);
  EXPECT_FLOAT_EQ(table->DrawTable(100, 700, 0), 2 + 40 + 3 + 40 + 2);
  Finish();
  const rendered_page::Raster page = RenderPage(1);
  const Rgb kYellow{255, 255, 0};
  // Horizontal line at 700 - 2 - 40 - 1.5, vertical line at x 200.
  EXPECT_TRUE(Near(page.At(150, 656.5), kYellow, 40)) << Str(page.At(150, 656.5));
  EXPECT_TRUE(Near(page.At(200, 620), kYellow, 40)) << Str(page.At(200, 620));
  // The border itself keeps its half tint.
  EXPECT_TRUE(Near(page.At(101, 620), Rgb{255, 255, 128}, 40)) << Str(page.At(101, 620));
}

TEST_F(TableDrawing, ColoursOfAColourSpaceThatIsGoneAreLogged) {
  // The text and image colours name a spot colour space of a document that
  // was closed; drawing in the next document logs each and goes on.
  const std::int32_t spot = pdf->CreateSeparationCS("Gone", Tarvoni::esDeviceCMYK, -1, 0x00FF0000u);
  ASSERT_EQ(spot, 0);
  MakeTable(2, 200);
  ASSERT_EQ(table->AddRow(30), 0);
  const float tint = 1;
  ASSERT_EQ(table->SetColorPropertyF(0, 0, Tarvoni::tpTextColor, &tint, 1, Tarvoni::esSeparation, spot), 0);
  ASSERT_EQ(table->SetCellTextA(0, 0, 0, 0, "Colored", 7), 0);
  ASSERT_EQ(table->SetColorPropertyF(0, 1, Tarvoni::tcImageColor, &tint, 1, Tarvoni::esSeparation, spot), 0);
  const std::vector<std::uint8_t> bmp = SolidBMP(20, 10, 0, 0, 255);
  ASSERT_EQ(table->SetCellImageData(0, 1, true, 0, 0, 0, 0, bmp.data(), static_cast<std::uint32_t>(bmp.size()), 0), 0);
  ASSERT_EQ(pdf->EndPage(), 0);
  ASSERT_EQ(pdf->CloseFile(), 0);
  ASSERT_EQ(pdf->CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf->Append(), 0);
  ASSERT_EQ(pdf->GetColorSpaceCount(), 0);
  pdf->ClearErrorLog();
  EXPECT_GT(table->DrawTable(100, 700, 0), 0);
  const DOCDRV::CErrLog& log = pdf->ErrLog();
  int handles = 0;
  for (std::int32_t i = 0; i < log.Count(); ++i) {
    const DOCDRV::TErrLogEntry* e = log.Entry(i);
    // Every entry is the table's own; the engine reports no mismatch.
    ASSERT_NE(e->SrcFile, nullptr) << e->Message;
    EXPECT_STREQ(e->SrcFile, "source/tarvoni/pdf_table");
    EXPECT_STREQ(e->Message, "Invalid color space handle!");
    EXPECT_EQ(e->SrcLine, 779);
    ++handles;
  }
  EXPECT_EQ(handles, 2);
  Finish();
  int status = 0;
  const std::string text = test_tools::RunTool("pdftotext '" + path + "' -", &status);
  EXPECT_NE(text.find("Colored"), std::string::npos) << text;
}

TEST_F(TableDrawing, ImagesInAColumnWithoutWidthAreNotDrawn) {
  // Column 1 widens to the 200 points its image asks for and leaves column 2
  // without width; the image of cell (0, 2) has no room.
  MakeTable(3, 300);
  ASSERT_EQ(table->AddRow(0), 0);
  const std::vector<std::uint8_t> blue = SolidBMP(20, 10, 0, 0, 255), red = SolidBMP(20, 10, 255, 0, 0);
  ASSERT_EQ(table->SetCellImageData(0, 1, true, 0, 0, 200, 0, blue.data(), static_cast<std::uint32_t>(blue.size()), 0),
            0);
  ASSERT_EQ(table->SetCellImageData(0, 2, true, 0, 0, 0, 0, red.data(), static_cast<std::uint32_t>(red.size()), 0),
            0);
  EXPECT_FLOAT_EQ(table->DrawTable(100, 700, 0), 100);
  EXPECT_FLOAT_EQ(table->Columns()[2]->Width, 0);
  Finish();
  const rendered_page::Raster page = RenderPage(1);
  EXPECT_TRUE(Near(page.At(300, 650), kBlue, 40)) << Str(page.At(300, 650));
  for (double x = 395; x < 430; x += 2)
    for (double y = 595; y < 720; y += 2)
      ASSERT_FALSE(Near(page.At(x, y), kRed, 60)) << x << ", " << y;
}

TEST_F(TableDrawing, TurnedSingleLinesStayInsideTheirCells) {
  // Four cells of 100 x 60 from (100, 700), one line each, turned by 0, 90,
  // 180 and 270 degrees.
  MakeTable(4, 400);
  ASSERT_EQ(table->AddRow(60), 0);
  ASSERT_EQ(table->SetFlags(0, -1, Tarvoni::tfNoLineBreak), 0);
  const char* words[4] = {"Zero", "Ninety", "Half", "Three"};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(table->SetCellOrientation(0, i, 90 * i), 0);
    ASSERT_EQ(table->SetCellTextA(0, static_cast<std::uint32_t>(i), 0, 0, words[i],
                                  static_cast<std::uint32_t>(std::string(words[i]).size())),
              0);
  }
  EXPECT_FLOAT_EQ(table->DrawTable(100, 700, 0), 60);
  const double height = pdf->GetPageHeight();
  Finish();

  // pdftotext -bbox measures y from the top of the page.
  const std::string html = test_tools::RunTool("pdftotext -q -bbox '" + path + "' -");
  const std::regex word(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([A-Za-z]+)</word>");
  int found = 0;
  for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it) {
    const std::smatch& m = *it;
    int cell = 0;
    while (cell < 4 && m[5] != words[cell]) ++cell;
    ASSERT_LT(cell, 4) << m[0];
    ++found;
    const double left = 100 + 100 * cell, right = left + 100, top = 700, bottom = 640;
    SCOPED_TRACE(m[0].str());
    EXPECT_GE(std::stod(m[1]), left - 0.5);
    EXPECT_LE(std::stod(m[3]), right + 0.5);
    EXPECT_LE(height - std::stod(m[2]), top + 0.5);
    EXPECT_GE(height - std::stod(m[4]), bottom - 0.5);
  }
  EXPECT_EQ(found, 4) << html;
}

} // namespace

}  // namespace table_drawing_test

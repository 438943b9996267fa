// Column widths fitted to the contents, row heights with border and grid
// offsets, page portions with repeated header rows, and the width
// operations.
#include <cmath>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "table_fixture.h"

namespace table_layout_test {

namespace {

using namespace table_test;

class TableLayout : public TableTest {
 protected:
  float ColWidth(std::size_t i) const { return table->Columns()[i]->Width; }
};

TEST_F(TableLayout, BorderAndGridLinesAddToTheRowHeights) {
  MakeTable(2, 200);
  ASSERT_EQ(table->AddRows(3, 20), 3);
  ASSERT_EQ(table->SetBoxProperty(-1, -1, 0, 2, 2, 2, 2), 0);
  ASSERT_EQ(table->SetGridWidth(1, 1), 0);
  EXPECT_FLOAT_EQ(table->GetTableHeight(), 2 + 20 + 1 + 20 + 1 + 20 + 2);
}

TEST_F(TableLayout, ATooNarrowColumnIsWidenedAtTheCostOfTheNextOne) {
  MakeTable(3, 300);
  ASSERT_EQ(table->AddRow(10), 0);
  ASSERT_EQ(table->SetFlags(0, 0, Tarvoni::tfNoLineBreak), 0);
  const std::string text = "A single line that needs more room";
  ASSERT_EQ(table->SetCellTextA(0, 0, 0, 0, text.c_str(), static_cast<std::uint32_t>(text.size())), 0);
  ASSERT_GE(pdf->SetFontA("Helvetica", 0, 10, false, 2), 0);
  const float needed = static_cast<float>(pdf->GetTextWidthA(text.c_str()));
  ASSERT_GT(needed, 100);
  ASSERT_LT(needed, 200);
  EXPECT_FLOAT_EQ(table->GetTableWidth(), 300);
  EXPECT_NEAR(ColWidth(0), needed, 0.01);
  EXPECT_NEAR(ColWidth(1), 200 - needed, 0.01);
  EXPECT_FLOAT_EQ(ColWidth(2), 100);
  EXPECT_EQ(LastLogged(), "Table width is too small!");
}

TEST_F(TableLayout, WideningTheLastColumnNarrowsItsLeftNeighboursFirst) {
  MakeTable(3, 300);
  ASSERT_EQ(table->SetColWidth(2, 250, false), 0);
  EXPECT_FLOAT_EQ(ColWidth(1), 0);
  EXPECT_FLOAT_EQ(ColWidth(0), 50);
  ASSERT_EQ(table->AddRow(10), 0);
  EXPECT_FLOAT_EQ(table->GetTableWidth(), 300);
  ASSERT_EQ(table->SetColWidth(0, 100, true), 0);
  EXPECT_FLOAT_EQ(table->GetTableWidth(), 350);
}

TEST_F(TableLayout, PortionsRepeatTheHeaderRows) {
  MakeTable(2, 200);
  ASSERT_EQ(table->AddRows(2, 20), 2);
  ASSERT_EQ(table->SetFlags(0, -1, Tarvoni::tfHeaderRow), 0);
  ASSERT_EQ(table->SetFlags(1, -1, Tarvoni::tfHeaderRow), 0);
  ASSERT_EQ(table->AddRows(10, 30), 12);
  std::vector<std::int32_t> next;
  std::vector<float> heights;
  for (int guard = 0; table->HaveMore() && guard < 20; ++guard) {
    std::int32_t row = -1;
    const float measured = table->GetNextHeight(100, &row);
    // Measuring again without drawing gives the same portion, unless that
    // portion was the last one: then the table is done.
    EXPECT_FLOAT_EQ(table->GetNextHeight(100, &row), row < 12 ? measured : 0);
    heights.push_back(table->DrawTable(50, 800, 100));
    EXPECT_FLOAT_EQ(heights.back(), measured);
    next.push_back(table->GetNextRow());
  }
  // Two header rows (40) and two body rows (60) fill each portion.
  EXPECT_EQ(next, (std::vector<std::int32_t>{4, 6, 8, 10, 12}));
  EXPECT_EQ(heights, (std::vector<float>{100, 100, 100, 100, 100}));
  // A maximum of 0 measures every row and leaves the next row alone.
  EXPECT_FLOAT_EQ(table->GetNextHeight(0, nullptr), 2 * 20 + 10 * 30);
  EXPECT_EQ(table->GetNextRow(), 12);
}

TEST_F(TableLayout, MeasuringPortionsMovesOnThroughTheTable) {
  // Rows of 30 points; each call measures the portion after the one before,
  // whether or not that one was drawn.
  const struct {
    const char* what;
    std::int32_t rows;
    std::vector<float> maxHeights;
    std::vector<float> heights;
    std::vector<std::int32_t> next;
  } cases[] = {
      {"the whole table in one portion", 3, {500, 500}, {90, 0}, {3, 3}},
      {"the same maximum twice", 10, {100, 100}, {90, 90}, {3, 3}},
      {"another maximum after a measured portion", 10, {100, 100, 200}, {90, 90, 180}, {3, 3, 9}},
      {"to the end", 10, {200, 201, 200}, {180, 120, 0}, {6, 10, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    delete table;
    table = nullptr;
    MakeTable(2, 100);
    ASSERT_EQ(table->AddRows(c.rows, 30), c.rows);
    std::vector<float> heights;
    std::vector<std::int32_t> next;
    for (float maxHeight : c.maxHeights) {
      std::int32_t row = -1;
      heights.push_back(table->GetNextHeight(maxHeight, &row));
      next.push_back(table->GetNextRow());
    }
    EXPECT_EQ(heights, c.heights);
    EXPECT_EQ(next, c.next);
  }
}

TEST_F(TableLayout, ARowTallerThanThePageGetsAPortionOfItsOwn) {
  MakeTable(1, 100);
  ASSERT_EQ(table->AddRow(10), 0);
  ASSERT_EQ(table->SetFlags(0, -1, Tarvoni::tfHeaderRow), 0);
  ASSERT_EQ(table->AddRow(20), 1);
  ASSERT_EQ(table->AddRow(500), 2);
  ASSERT_EQ(table->AddRow(20), 3);
  std::vector<float> heights;
  std::vector<std::int32_t> next;
  for (int guard = 0; table->HaveMore() && guard < 10; ++guard) {
    heights.push_back(table->DrawTable(50, 800, 100));
    next.push_back(table->GetNextRow());
  }
  EXPECT_EQ(heights, (std::vector<float>{30, 510, 30}));
  EXPECT_EQ(next, (std::vector<std::int32_t>{2, 3, 4}));
}

TEST_F(TableLayout, DrawingAfterMeasuringDrawsTheMeasuredPortion) {
  MakeTable(1, 100);
  ASSERT_EQ(table->AddRows(10, 30), 10);
  std::int32_t row = 0;
  ASSERT_FLOAT_EQ(table->GetNextHeight(100, &row), 90);
  ASSERT_EQ(row, 3);
  EXPECT_FLOAT_EQ(table->DrawTable(50, 800, 100), 90);
  EXPECT_EQ(table->GetNextRow(), 3);
  // The first row is the next row as the pass found it.
  EXPECT_EQ(table->GetFirstRow(), 3);
  EXPECT_FLOAT_EQ(table->DrawTable(50, 700, 100), 90);
  EXPECT_EQ(table->GetFirstRow(), 3);
  EXPECT_EQ(table->GetNextRow(), 6);
  // A full drawing ends the table; a portion after it starts over.
  EXPECT_FLOAT_EQ(table->DrawTable(200, 800, 0), 300);
  EXPECT_FALSE(table->HaveMore());
  EXPECT_FLOAT_EQ(table->DrawTable(350, 800, 100), 90);
  EXPECT_EQ(table->GetNextRow(), 3);
  // A full drawing also drops a portion measured before it: the portions
  // after it start at row 0 and go on to the end.
  ASSERT_FLOAT_EQ(table->GetNextHeight(100, &row), 90);
  ASSERT_EQ(row, 6);
  EXPECT_FLOAT_EQ(table->DrawTable(500, 800, 0), 300);
  std::vector<std::int32_t> next;
  do {
    ASSERT_GT(table->DrawTable(50, 500, 100), 0);
    next.push_back(table->GetNextRow());
  } while (table->HaveMore() && next.size() < 10);
  EXPECT_EQ(next, (std::vector<std::int32_t>{3, 6, 9, 10}));
  Finish();
}

TEST_F(TableLayout, AMeasuredPortionIsDrawnEvenWhenItIsSplitAgain) {
  // Ten rows of 30 measured for 100 points (rows 0 to 2); the drawing that
  // follows splits again and must start at row 0, not after the rows measured.
  const struct {
    const char* what;
    bool changeCell;
    float drawMax;
    std::int32_t next;
  } cases[] = {{"drawn with another maximum height", false, 200, 6},
               {"a cell changed in between", true, 100, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    delete table;
    table = nullptr;
    MakeTable(1, 100);
    ASSERT_EQ(table->AddRows(10, 30), 10);
    std::int32_t row = 0;
    ASSERT_FLOAT_EQ(table->GetNextHeight(100, &row), 90);
    ASSERT_EQ(row, 3);
    if (c.changeCell) {
      ASSERT_EQ(table->SetCellTextA(5, 0, 0, 0, "x", 1), 0);
    }
    EXPECT_FLOAT_EQ(table->DrawTable(50, 800, c.drawMax), 30.0f * static_cast<float>(c.next));
    EXPECT_EQ(table->GetFirstRow(), 0);
    EXPECT_EQ(table->GetNextRow(), c.next);
  }
  Finish();
}

TEST_F(TableLayout, ANegativeDefaultRowHeightIsKept) {
  // Rows asking for the default height get -5; a row without cells is then
  // 5 points high less than nothing and pulls the next row up.
  MakeTable(1, 100, -5);
  ASSERT_EQ(table->AddRow(0), 0);
  ASSERT_EQ(table->SetCellTextA(0, 0, 0, 0, "Top", 3), 0);
  const float line = table->GetTableHeight();
  ASSERT_GT(line, 5);
  ASSERT_EQ(table->AddRow(-1), 1);
  ASSERT_EQ(table->AddRows(1, -1), 3);
  ASSERT_EQ(table->SetCellTextA(2, 0, 0, 0, "Bottom", 6), 0);
  // The cell of row 2 counts at least its content, not the negative minimum.
  EXPECT_FLOAT_EQ(table->GetTableHeight(), line - 5 + line);
  EXPECT_FLOAT_EQ(table->DrawTable(100, 700, 0), line - 5 + line);
  Finish();
}

TEST_F(TableLayout, NegativeBoxSidesAndGridWidthsAreKept) {
  // Three rows of one line each in column 0; every change takes 2 points
  // from the table's height. Nothing negative is ever stroked.
  const struct {
    const char* what;
    std::int32_t (*change)(Tarvoni::CTable&);
  } cases[] = {
      {"grid width -1 between the rows", [](Tarvoni::CTable& t) { return t.SetGridWidth(-1, 1); }},
      {"padding -2 at the top of a cell", [](Tarvoni::CTable& t) { return t.SetBoxProperty(0, 0, 2, 0, 0, -2, 0); }},
      {"spacing -1 above and below a cell",
       [](Tarvoni::CTable& t) { return t.SetBoxProperty(1, 0, 1, 0, 0, -1, -1); }},
      {"border -1 on every side of a cell",
       [](Tarvoni::CTable& t) { return t.SetBoxProperty(2, 0, 0, -1, -1, -1, -1); }},
  };
  float x = 50;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    delete table;
    table = nullptr;
    MakeTable(2, 100);
    ASSERT_EQ(table->AddRows(3, 0), 3);
    for (std::uint32_t r = 0; r < 3; ++r) ASSERT_EQ(table->SetCellTextA(r, 0, 0, 0, "Line", 4), 0);
    const float before = table->GetTableHeight();
    ASSERT_GT(before, 30);
    EXPECT_EQ(c.change(*table), 0);
    EXPECT_FLOAT_EQ(table->GetTableHeight(), before - 2);
    EXPECT_FLOAT_EQ(table->DrawTable(x, 700, 0), before - 2);
    x += 120;
  }
  Finish();
  const std::string file = PlainFile();
  EXPECT_FALSE(std::regex_search(file, std::regex("-[0-9.]+ w\\b"))) << "a negative line width was written";
}

TEST_F(TableLayout, ImagesKeepTheirAspectRatio) {
  MakeTable(1, 50);
  const std::vector<std::uint8_t> bmp = SolidBMP(200, 100, 0, 128, 0);
  ASSERT_EQ(table->AddRow(0), 0);
  ASSERT_EQ(table->SetCellImageData(0, 0, true, 0, 0, 0, 0, bmp.data(), static_cast<std::uint32_t>(bmp.size()), 0), 0);
  EXPECT_FLOAT_EQ(table->GetTableHeight(), 25);
  // A requested height of 40 wants 80 points; only 50 are there.
  ASSERT_EQ(table->SetCellImageData(0, 0, true, 0, 0, 0, 40, bmp.data(), static_cast<std::uint32_t>(bmp.size()), 0),
            0);
  EXPECT_FLOAT_EQ(table->GetTableHeight(), 25);
  table->SetTableWidth(100, Tarvoni::coaUniqueWidth, 0);
  EXPECT_FLOAT_EQ(table->GetTableHeight(), 40);
  // An endless requested width counts as none: the image fills the column.
  ASSERT_EQ(table->SetCellImageData(0, 0, true, 0, 0, INFINITY, 0, bmp.data(),
                                    static_cast<std::uint32_t>(bmp.size()), 0),
            0);
  EXPECT_FLOAT_EQ(table->GetTableWidth(), 100);
  EXPECT_FLOAT_EQ(table->GetTableHeight(), 50);
  EXPECT_FLOAT_EQ(table->DrawTable(100, 700, 0), 50);
  Finish();
}

TEST_F(TableLayout, NestedTablesMeasureAndCyclesEnd) {
  MakeTable(2, 300);
  std::unique_ptr<Tarvoni::CTable> inner(pdf->CreateTable(4, 2, 120, 0));
  ASSERT_NE(inner, nullptr);
  ASSERT_EQ(inner->AddRows(3, 15), 3);
  ASSERT_EQ(table->AddRow(10), 0);
  ASSERT_EQ(table->SetCellTable(0, 1, 0, 0, inner.get()), 0);
  EXPECT_FLOAT_EQ(table->GetTableHeight(), 45);
  // The outer table inside its own sub-table: measuring and drawing end.
  ASSERT_EQ(inner->SetCellTable(0, 0, 0, 0, table), 0);
  table->InvalidateLayout();
  EXPECT_GE(table->GetTableHeight(), 45);
  EXPECT_GT(table->DrawTable(50, 800, 0), 0);
  Finish();
}

} // namespace

}  // namespace table_layout_test

// The table operations refuse bad arguments with a clear entry in the
// engine's error log (source, line and message) and change nothing.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "table_fixture.h"

namespace table_operations_test {

namespace {

using namespace table_test;
using Tarvoni::CTable;

// Builds the negative result code of a refused call: category bit and number are ORed, then
// subtracted from zero in unsigned arithmetic, where wrapping is defined, before the cast.
// Code(kSyntax, 448) is 0 - 0x040001C0, which reads as -67109312. The number must stay below the
// category bits, or the OR would merge the two.
constexpr std::int32_t Code(std::uint32_t category, std::uint32_t number) {
  return static_cast<std::int32_t>(0u - (category | number));
}
// One bit for each category, far above the numbers passed with them, so category and number never
// overlap in Code.
constexpr std::int32_t kSyntax = 0x04000000, kValue = 0x08000000, kFatal = 0x20000000;

// One row of the refusal table: a call on the shared table, the result it must return and the log
// entry it must leave.
struct Refusal {
  const char* what;
  std::function<std::int32_t(CTable&)> call;
  std::int32_t result;
  const char* message;  // null: no log entry
  // Compared exactly with the line in the log entry; it is 0 and not read when message is null.
  std::int32_t line;
};

class TableOperations : public TableTest {};

// All cases run one after another on the same table, so the counts checked at the end cover the
// whole sequence of refused calls.
TEST_F(TableOperations, BadArgumentsAreRefusedWithTheirMessage) {
  MakeTable(3, 300);
  // AddRows answers the new row count, not an index. Valid rows are now 0 to 3 and valid columns 0
  // to 2, so the cases with row 4 or column 3 use the first index out of range.
  ASSERT_EQ(table->AddRows(4, 20), 4);
  // The colour cases pass this array with a count of 4, 2 or 1, so the count alone decides how
  // many components are offered.
  const float rgb4[4] = {1, 0, 0, 0};
  const std::uint16_t empty16[1] = {0};
  // A spot colour space of the document: a valid handle for the kinds that
  // need one.
  const std::int32_t spot = pdf->CreateSeparationCS("Spot", Tarvoni::esDeviceCMYK, -1, 0x0000FF00u);
  // Without a valid handle the cases that pass it could be refused for another reason than the one
  // they name.
  ASSERT_GE(spot, 0);
  // Lambdas with [&] refer to the locals above, so the cases may only be called while this test
  // body runs.
  const Refusal cases[] = {
      {"text into a row", [](CTable& t) { return t.SetCellTextA(2, static_cast<std::uint32_t>(-1), 0, 0, "x", 1); },
       -1, "Invalid row or column index!", 2635},
      {"text below the last row", [](CTable& t) { return t.SetCellTextA(4, 0, 0, 0, "x", 1); }, -1,
       "Invalid row or column index!", 2635},
      {"UTF-16 text right of the last column",
       [](CTable& t) {
         const std::uint16_t x[2] = {'x', 0};
         return t.SetCellTextW(0, 3, 0, 0, x, 1);
       },
       -1, "Invalid row or column index!", 2644},
      {"image in a row past the end", [](CTable& t) { return t.SetCellImageA(7, -1, false, 0, 0, 0, 0, "a.png", 0); },
       -1, "Invalid row or column index!", 2521},
      {"foreground image on a row", [](CTable& t) { return t.SetCellImageA(2, -1, true, 0, 0, 0, 0, "a.png", 0); },
       Code(kSyntax, 448), "Tables and rows do not support foreground objects!", 379},
      {"table into itself", [](CTable& t) { return t.SetCellTable(0, 0, 0, 0, &t); }, -1,
       "You cannot insert a table into itself!", 2604},
      {"null sub-table", [](CTable& t) { return t.SetCellTable(0, 0, 0, 0, nullptr); }, -1,
       "Parameter SubTable must be a valid table pointer!", 2603},
      {"orientation 45", [](CTable& t) { return t.SetCellOrientation(0, 0, 45); }, -1, "Invalid orientation!", 2581},
      {"packed colour in colour space 3", [](CTable& t) { return t.SetColorProperty(0, 0, 0, 3, 0xFF); },
       Code(kValue, 234), "Enum constant is not defined!", 489},
      {"colour property 6", [](CTable& t) { return t.SetColorProperty(0, 0, 6, 0, 0xFF); }, Code(kValue, 234),
       "Enum constant is not defined!", 489},
      {"RGB with four components", [&](CTable& t) { return t.SetColorPropertyF(0, 0, 0, rgb4, 4, 0, -1); },
       Code(kSyntax, 359), nullptr, 0},
      {"spot colour with two components",
       [&](CTable& t) { return t.SetColorPropertyF(0, 0, 0, rgb4, 2, Tarvoni::esSeparation, spot); },
       Code(kSyntax, 359), nullptr, 0},
      {"pattern colour space without a handle", [&](CTable& t) { return t.SetColorPropertyF(0, 0, 0, rgb4, 1, 7, -1); },
       Code(kValue, 140), nullptr, 0},
      {"pattern colour space with a handle",
       [&](CTable& t) { return t.SetColorPropertyF(0, 0, 0, rgb4, 1, Tarvoni::esPattern, spot); },
       Code(kSyntax, 387), nullptr, 0},
      {"colour-space kind 12", [&](CTable& t) { return t.SetColorPropertyF(0, 0, 0, rgb4, 1, 12, spot); },
       Code(kSyntax, 387), nullptr, 0},
      {"column width of a missing column", [](CTable& t) { return t.SetColWidth(3, 10, false); }, -1,
       "Invalid column index!", 2695},
      {"height of a missing row", [](CTable& t) { return t.SetRowHeight(4, 10); }, -1, "Invalid row index!", 2951},
      {"endless row height", [](CTable& t) { return t.SetRowHeight(0, INFINITY); }, Code(kValue, 115),
       "Invalid value!", 2951},
      {"font size 0", [](CTable& t) { return t.SetFontSize(0, 0, 0); }, Code(kValue, 115), "Invalid value!", 677},
      {"code page 70", [](CTable& t) { return t.SetFont(-1, -1, "Courier", false, 0, false, 70); },
       Code(kValue, 234), "Enum constant is not defined!", 627},
      {"empty font name", [&](CTable& t) { return t.SetFont(-1, -1, empty16, true, 0, false, 2); },
       Code(kValue, 115), "Invalid value!", 627},
      {"font selection mode 3", [](CTable& t) { return t.SetFontSelMode(0, 0, 3); }, Code(kValue, 234),
       "Enum constant is not defined!", 652},
      {"box kind 3", [](CTable& t) { return t.SetBoxProperty(0, 0, 3, 1, 1, 1, 1); }, Code(kValue, 234),
       "Enum constant is not defined!", 356},
      {"endless border width", [](CTable& t) { return t.SetBoxProperty(0, 0, 0, INFINITY, 1, 1, 1); },
       Code(kValue, 115), "Invalid value!", 356},
      {"grid width not a number", [](CTable& t) { return t.SetGridWidth(NAN, 0); }, Code(kValue, 115),
       "Invalid value!", 2912},
      {"template the engine does not have", [](CTable& t) { return t.SetCellTemplate(0, 0, true, 0, 0, 99, 0, 0); },
       -1, "Invalid template handle!", 2613},
      {"flags of a missing row", [](CTable& t) { return t.SetFlags(4, -1, 0); }, -1, "Invalid row or column index!",
       2802},
      {"an absurd number of rows", [](CTable& t) { return t.AddRows(0xFFFFFFFFu, 10); }, Code(kFatal, 113),
       "Out of Memory!", 1964},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with an empty log, so an entry found afterwards comes from this call, and
    // the count of 0 below is meaningful.
    pdf->ClearErrorLog();
    EXPECT_EQ(c.call(*table), c.result);
    std::int32_t line = 0;
    // A case without a message is refused through its result code alone, and the log must then
    // stay empty.
    if (c.message) {
      EXPECT_EQ(LastLogged(&line), c.message);
      EXPECT_EQ(line, c.line);
    } else {
      EXPECT_EQ(pdf->ErrLog().Count(), 0);
    }
  }
  // The request for 0xFFFFFFFF rows was the last case; the four rows from the setup must still be
  // the only ones.
  EXPECT_EQ(table->GetNumRows(), 4);
  EXPECT_EQ(table->GetNumCols(), 3);
}

// Zero or 1u << 30 columns give a null table, as does a zero first argument. A negative width is
// accepted instead, but the table then reports a width of 0.
TEST_F(TableOperations, CreationRefusesZeroAndAbsurdSizes) {
  EXPECT_EQ(pdf->CreateTable(0, 3, 100, 0), nullptr);
  EXPECT_EQ(pdf->CreateTable(10, 0, 100, 0), nullptr);
  EXPECT_EQ(pdf->CreateTable(10, 1u << 30, 100, 0), nullptr);
  // The test owns the tables it creates itself, so the pointer deletes this one at the end of the
  // scope.
  std::unique_ptr<CTable> negative(pdf->CreateTable(1, 2, -50, 0));
  ASSERT_NE(negative, nullptr);
  EXPECT_EQ(negative->GetNumCols(), 2);
  negative->AddRow(10);
  EXPECT_EQ(negative->GetTableWidth(), 0.0f);
}

// Thousands of columns are an ordinary (wide) table: made, and grown further.
TEST_F(TableOperations, WideTablesAreMadeAndGrow) {
  for (const std::uint32_t columns : {4096u, 5000u}) {
    std::unique_ptr<CTable> wide(pdf->CreateTable(1, columns, 5000, 0));
    ASSERT_NE(wide, nullptr) << columns;
    EXPECT_EQ(wide->GetNumCols(), static_cast<std::int32_t>(columns));
    // AddColumn answers the new column count: 4096 columns give 4097.
    EXPECT_EQ(wide->AddColumn(false, 10), static_cast<std::int32_t>(columns) + 1);
    EXPECT_EQ(wide->GetNumCols(), static_cast<std::int32_t>(columns) + 1);
  }
  // Checked once after both sizes, so neither creating nor growing may have logged anything.
  EXPECT_EQ(pdf->ErrLog().Count(), 0);
}

// With 6 rows and 8 columns, valid rows are 0 to 5 and valid columns 0 to 7.
TEST_F(TableOperations, AddressingReachesTableRowsColumnsAndCells) {
  MakeTable(8, 400);
  ASSERT_EQ(table->AddRows(6, 10), 6);
  // (row, -1) is the row, (-1, column) the column, (row, column) the cell.
  EXPECT_EQ(table->SetFlags(2, -1, Tarvoni::tfStatic), 0);
  EXPECT_EQ(table->SetFlags(-1, 3, Tarvoni::tfNoLineBreak), 0);
  EXPECT_EQ(table->GetFlags(2, -1), Tarvoni::tfStatic);
  EXPECT_EQ(table->GetFlags(-1, 3), Tarvoni::tfNoLineBreak);
  // Row 2 and column 3 both carry flags, yet the cell where they cross answers 0: GetFlags reports
  // a cell's own flags and does not merge in those of its row or column.
  EXPECT_EQ(table->GetFlags(2, 3), 0);
  // Asking for cell (5, 7) of a row without cells makes it and answers 0.
  EXPECT_EQ(table->GetFlags(5, 7), 0);
  // Row 6 and, below, column 8 are the first out of range. The answer is -1, which keeps a bad
  // address apart from the 0 of a cell without flags.
  EXPECT_EQ(table->GetFlags(6, 0), -1);
  EXPECT_EQ(table->GetFlags(0, 8), -1);
  // Added flags are ORed; the header flag always goes to the row.
  ASSERT_EQ(table->SetFlags(1, 1, Tarvoni::tfNoLineBreak), 0);
  ASSERT_EQ(table->SetFlags(1, 1, Tarvoni::tfAddFlags | Tarvoni::tfStatic), 0);
  // The tfAddFlags bit is stored along with the others, so a caller comparing flags for equality
  // must expect it.
  EXPECT_EQ(table->GetFlags(1, 1), Tarvoni::tfNoLineBreak | Tarvoni::tfStatic | Tarvoni::tfAddFlags);
  ASSERT_EQ(table->SetFlags(3, 1, Tarvoni::tfHeaderRow), 0);
  EXPECT_EQ(table->GetFlags(3, -1), Tarvoni::tfHeaderRow);
  EXPECT_EQ(table->GetFlags(3, 1), 0);
}

// The later header row goes first, so that row 0 keeps its index for the second deletion.
TEST_F(TableOperations, DeletingHeaderRowsMovesTheLastHeaderRow) {
  MakeTable(2, 200);
  ASSERT_EQ(table->AddRows(5, 10), 5);
  ASSERT_EQ(table->SetFlags(0, -1, Tarvoni::tfHeaderRow), 0);
  ASSERT_EQ(table->SetFlags(3, -1, Tarvoni::tfHeaderRow), 0);
  EXPECT_EQ(table->LastHeaderRow(), 3);
  table->DeleteRow(3);
  EXPECT_EQ(table->LastHeaderRow(), 0);
  table->DeleteRow(0);
  // The answer is 0 again although both header rows are gone, so 0 does not prove that row 0 is a
  // header.
  EXPECT_EQ(table->LastHeaderRow(), 0);
  EXPECT_EQ(table->GetNumRows(), 3);
}

TEST_F(TableOperations, DeletingAColumnTakesItsWidthFromTheTable) {
  MakeTable(3, 300);
  // AddRow answers the index of the new row, here 0, unlike AddRows, which answers the count.
  ASSERT_EQ(table->AddRow(10), 0);
  table->DeleteCol(1);
  EXPECT_EQ(table->GetNumCols(), 2);
  // The deleted column took 100 of the 300 with it; the remaining columns are not stretched to
  // fill the old width.
  EXPECT_FLOAT_EQ(table->GetTableWidth(), 200);
  // The new column adds its own width, 200 + 50 = 250, and the answer is the new column count.
  EXPECT_EQ(table->AddColumn(true, 50), 3);
  EXPECT_FLOAT_EQ(table->GetTableWidth(), 250);
}

} // namespace

}  // namespace table_operations_test

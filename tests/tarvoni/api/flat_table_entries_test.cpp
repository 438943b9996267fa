// The flat table entries: null handles give null results, booleans and
// success flags are 0 or 1, and the entries that reorder or convert their
// arguments reach the table as it expects.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/api/pdf_flat_tables.h"

namespace flat_table_entries_test {

namespace {

using namespace Tarvoni;

TEST(FlatTableEntries, NullHandlesGiveNullResults) {
  TableHandle none = nullptr;
  tblDeleteTable(&none);
  tblDeleteTable(nullptr);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(tblCreateTable(nullptr, 1, 1, 100, 0), nullptr);
  EXPECT_EQ(tblGetNumRows(nullptr), 0);
  EXPECT_EQ(tblHaveMore(nullptr), 0);
  EXPECT_EQ(tblAddRow(nullptr, 10), 0);
  EXPECT_EQ(tblDrawTable(nullptr, 0, 0, 0), 0.0);
  EXPECT_EQ(tblSetCellTextA(nullptr, 0, 0, 0, 0, "x", 1), 0);
  EXPECT_EQ(tblGetPDFInstance(nullptr), nullptr);
}

TEST(FlatTableEntries, EntriesForwardToTheTable) {
  IPDF* pdf = NewPDF();
  const std::string path = engineobj_test::TmpPath("flat_table_entries.pdf");
  ASSERT_EQ(pdf->CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf->Append(), 0);
  TableHandle table = tblCreateTable(pdf, 8, 2, 200, 12);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(tblGetPDFInstance(table), pdf);
  // Column and row entries answer indexes: the new column, the first new row.
  EXPECT_EQ(tblAddColumn(table, 1, 50), 0);
  EXPECT_EQ(tblAddColumn(table, 0, 50), 3);
  EXPECT_EQ(tblAddRow(table, -1), 0);
  EXPECT_EQ(tblAddRows(table, 3, 10), 1);
  EXPECT_EQ(tblGetNumRows(table), 4);
  // Box sides arrive left, top, right, bottom: 2 + 4 points high.
  EXPECT_EQ(tblSetBoxProperty(table, 0, -1, 2, 1, 2, 3, 4), 1);
  EXPECT_DOUBLE_EQ(tblGetTableHeight(table), (12 + 6) + 3 * 10);
  const std::uint16_t helvetica[] = {'H', 'e', 'l', 'v', 'e', 't', 'i', 'c', 'a', 0};
  EXPECT_EQ(tblSetFontW(table, -1, -1, helvetica, 0, 0, 2), 1);
  EXPECT_EQ(tblSetFontA(table, -1, -1, "", 0, 0, 2), 0);
  EXPECT_EQ(tblSetCellOrientation(table, 0, 0, 45), 0);
  // Clearing a row takes the index first, the kinds second.
  const std::string words = "several words that wrap over lines in a narrow column";
  EXPECT_EQ(tblSetCellTextA(table, 1, 0, 0, 0, words.c_str(), static_cast<std::uint32_t>(words.size())), 1);
  EXPECT_GT(tblGetTableHeight(table), (12 + 6) + 3 * 10 + 10);
  tblClearRow(table, 1, 0x10000000 | 31);
  EXPECT_DOUBLE_EQ(tblGetTableHeight(table), (12 + 6) + 3 * 10);
  EXPECT_GT(tblDrawTable(table, 50, 800, 0), 0);
  EXPECT_EQ(tblHaveMore(table), 0);
  tblDeleteTable(&table);
  EXPECT_EQ(table, nullptr);
  EXPECT_EQ(pdf->EndPage(), 0);
  EXPECT_EQ(pdf->CloseFile(), 0);
  DeletePDF(pdf);
}

} // namespace

}  // namespace flat_table_entries_test

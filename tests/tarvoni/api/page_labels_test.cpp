// Page labels: ranges with every numbering style, prefixes and start values,
// the implicit first range, replacement and read-back, and the /PageLabels
// tree qpdf reads back as written.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/navigation/labels/pdf_page_label.h"

namespace page_labels_test {

using namespace engineobj_test;
using Tarvoni::CPDF;

namespace {

// Error codes are negative int32 values. Cast to unsigned they can be compared with the hex
// literals below; 0xF7FFFF74, for example, is the bit pattern of -0x0800008C.
std::uint32_t U(std::int32_t code) { return static_cast<std::uint32_t>(code); }
// Views a UTF-16 literal as 16-bit units without copying it. The literals passed here live as long
// as the program, so the pointer stays valid.
const std::uint16_t* W(const char16_t* text) { return reinterpret_cast<const std::uint16_t*>(text); }

// Leaves the file open with all pages ended, so labels are added with no page open and the caller
// still has to call CloseFile. The return type has to stay void because ASSERT_EQ returns without
// a value.
void MakePages(CPDF& pdf, const std::string& path, int pages) {
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  for (int i = 0; i < pages; ++i) {
    ASSERT_EQ(pdf.Append(), 0);
    ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
  }
}

// The labels of every page as qpdf computes them from the written tree.
std::string QpdfLabels(const std::string& path) {
  return RunTool("qpdf --json --json-key=pagelabels '" + path + "'");
}

TEST(PageLabels, EveryStyleIsWrittenAndQpdfReadsTheRangesBack) {
  const std::string path = TmpPath("page_labels_styles.pdf");
  CPDF pdf;
  MakePages(pdf, path, 7);
  // Page 1 gets the implicit decimal range at the first call.
  EXPECT_EQ(pdf.AddPageLabelA(2, Tarvoni::plfUppercaseRoman, "", 1), 1);
  // One call made two ranges: handle 0 is the implicit one for page 1, handle 1 the new one.
  EXPECT_EQ(pdf.GetPageLabelCount(), 2);
  EXPECT_EQ(pdf.AddPageLabelA(3, Tarvoni::plfLowercaseRoman, "", 4), 2);
  // A start value of 0 ends up as 1: entry 3 below expects /St 1.
  EXPECT_EQ(pdf.AddPageLabelA(4, Tarvoni::plfUppercaseLetters, "App-", 0), 3);
  // A null prefix behaves like an empty one; neither gives a /P entry.
  EXPECT_EQ(pdf.AddPageLabelA(5, Tarvoni::plfLowercaseLetters, nullptr, 2), 4);
  // With plfNone the dictionary has no /S, so the label is the prefix alone. The start value -1
  // reads back as 1.
  EXPECT_EQ(pdf.AddPageLabelW(6, Tarvoni::plfNone, W(u"Cover \u00e9"), -1), 5);
  EXPECT_EQ(pdf.AddPageLabelA(7, Tarvoni::plfDecimalArabic, "P", 10), 6);
  ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
  std::string out;
  ASSERT_TRUE(QpdfCheck(path, &out)) << out;

  const std::string json = QpdfLabels(path);
  // The index counts pages from 0, so the range added for page 2 is found at index 1.
  struct Case {
    int index;
    const char* expected;  // the label dictionary as qpdf prints it (with its /St 1 default), without spaces
  } cases[] = {
      {0, "\"/S\":\"/D\",\"/St\":1"},
      {1, "\"/S\":\"/R\",\"/St\":1"},
      {2, "\"/S\":\"/r\",\"/St\":4"},
      {3, "\"/P\":\"u:App-\",\"/S\":\"/A\",\"/St\":1"},
      {4, "\"/S\":\"/a\",\"/St\":2"},
      {5, "\"/P\":\"u:Cover\xc3\xa9\",\"/St\":1"},
      {6, "\"/P\":\"u:P\",\"/S\":\"/D\",\"/St\":10"},
  };
  // Spaces are dropped inside strings as well as between tokens, which is why the expected prefix
  // of page 6 has no space before its last letter.
  std::string compact;
  for (char c : json)
    if (c != ' ' && c != '\n') compact += c;
  for (const Case& c : cases) {
    // The entry spans the whole dictionary with both closing braces, so an unexpected /P or /S
    // would make the search fail.
    const std::string entry = "{\"index\":" + std::to_string(c.index) + ",\"label\":{" + c.expected + "}}";
    EXPECT_NE(compact.find(entry), std::string::npos) << entry << "\n" << json;
  }
}

TEST(PageLabels, LaterCallForTheFirstPageReplacesTheImplicitRange) {
  const std::string path = TmpPath("page_labels_replace.pdf");
  CPDF pdf;
  MakePages(pdf, path, 6);
  // Handle 1, not 0, because the implicit range for page 1 is created first.
  EXPECT_EQ(pdf.AddPageLabelA(5, Tarvoni::plfLowercaseRoman, "", 1), 1);
  // Page 1 already has its implicit range. That range is overwritten and its handle 0 returned, so
  // the count stays at 2.
  EXPECT_EQ(pdf.AddPageLabelA(1, Tarvoni::plfUppercaseLetters, "X", 3), 0);
  EXPECT_EQ(pdf.AddPageLabelA(5, Tarvoni::plfUppercaseRoman, "", 2), 1);  // same range, same handle
  EXPECT_EQ(pdf.GetPageLabelCount(), 2);

  Tarvoni::TPDFPageLabel label{};
  ASSERT_EQ(pdf.GetPageLabel(0, &label), 0);
  EXPECT_EQ(label.StartRange, 1);
  EXPECT_EQ(label.Format, Tarvoni::plfUppercaseLetters);
  EXPECT_EQ(label.FirstPageNum, 3);
  // Fatal on failure, since the next line reads the first byte of the prefix.
  ASSERT_EQ(label.PrefixLen, 1);
  EXPECT_EQ(static_cast<const char*>(label.Prefix)[0], 'X');
  EXPECT_EQ(label.PrefixUni, 0);
  // The same struct is filled again. Its Prefix still points at the "X" of handle 0, so the null
  // check below also proves that an empty prefix overwrites the pointer.
  ASSERT_EQ(pdf.GetPageLabel(1, &label), 0);
  EXPECT_EQ(label.StartRange, 5);
  EXPECT_EQ(label.Format, Tarvoni::plfUppercaseRoman);
  EXPECT_EQ(label.FirstPageNum, 2);
  EXPECT_EQ(label.Prefix, nullptr);
  EXPECT_EQ(U(pdf.GetPageLabel(2, &label)), 0xF7FFFF74u);   // one past the last
  EXPECT_EQ(U(pdf.GetPageLabel(0, nullptr)), 0xF7FFFF18u);

  ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
  ASSERT_TRUE(QpdfCheck(path));
  // Written sorted: key 0 before key 4.
  std::string compact;
  for (char c : QpdfLabels(path))
    if (c != ' ' && c != '\n') compact += c;
  const std::size_t first = compact.find("{\"index\":0,\"label\":{\"/P\":\"u:X\",\"/S\":\"/A\",\"/St\":3}}");
  const std::size_t second = compact.find("{\"index\":4,\"label\":{\"/S\":\"/R\",\"/St\":2}}");
  EXPECT_NE(first, std::string::npos) << compact;
  EXPECT_NE(second, std::string::npos) << compact;
  // Range 5 was added before page 1 was relabelled, yet the entry for index 0 has to come first.
  EXPECT_LT(first, second);
}

// Labels that only repeat plain decimal numbering need no tree, and neither does a document whose
// labels were deleted.
TEST(PageLabels, PlainDecimalLabelsAndDeletedLabelsLeaveNoTree) {
  struct Case {
    const char* name;
    bool deleteAll;
  } cases[] = {{"page_labels_plain.pdf", false}, {"page_labels_deleted.pdf", true}};
  for (const Case& c : cases) {
    const std::string path = TmpPath(c.name);
    CPDF pdf;
    MakePages(pdf, path, 3);
    if (c.deleteAll) {
      ASSERT_EQ(pdf.AddPageLabelA(2, Tarvoni::plfUppercaseRoman, "A", 1), 1);
      // Deleting also drops the implicit range of page 1, so the count is 0 and not 1.
      pdf.DeletePageLabels();
      EXPECT_EQ(pdf.GetPageLabelCount(), 0);
    } else {
      // Handle 1 shows that two ranges are held in memory. Both are decimal without a prefix, and
      // the file is still expected to have no tree.
      ASSERT_EQ(pdf.AddPageLabelA(3, Tarvoni::plfDecimalArabic, "", -1), 1);
    }
    ASSERT_EQ(pdf.CloseFile(), 0);
    ASSERT_TRUE(QpdfCheck(path)) << c.name;
    EXPECT_EQ(ReadFile(path).find("/PageLabels"), std::string::npos) << c.name;
  }
}

TEST(PageLabels, StartRangeZeroIsRefused) {
  CPDF pdf;
  EXPECT_EQ(U(pdf.AddPageLabelA(0, Tarvoni::plfDecimalArabic, "", 1)), 0xBFFFFF44u);
  // The top bit is refused like 0, with the same code; as a signed page number this value would be
  // negative.
  EXPECT_EQ(U(pdf.AddPageLabelA(0x80000000u, Tarvoni::plfDecimalArabic, "", 1)), 0xBFFFFF44u);
  // A refused call leaves nothing behind, not even the implicit range for page 1.
  EXPECT_EQ(pdf.GetPageLabelCount(), 0);
}

// More ranges than one leaf holds: a root with leaves carrying /Limits,
// read back by qpdf label for label.
TEST(PageLabels, ManyRangesAreWrittenInLeaves) {
  const std::string path = TmpPath("page_labels_leaves.pdf");
  CPDF pdf;
  const int pages = 200;
  MakePages(pdf, path, pages);
  // Every second page starts a range: 100 ranges with keys 0, 2, ... 198. The start value equals
  // the page number, so each label can be told from the others.
  for (int i = 1; i <= pages; i += 2)
    ASSERT_GE(pdf.AddPageLabelA(static_cast<std::uint32_t>(i), Tarvoni::plfLowercaseRoman, "r", i), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string out;
  ASSERT_TRUE(QpdfCheck(path, &out)) << out;
  const std::string text = ReadFile(path);
  // A leaf holds 64 ranges. The first ends at key 63 * 2 = 126, and the remaining 36 run from 128
  // to 198.
  EXPECT_NE(text.find("/Limits[0 126]"), std::string::npos);
  EXPECT_NE(text.find("/Limits[128 198]"), std::string::npos);
  std::string compact;
  for (char c : QpdfLabels(path))
    if (c != ' ' && c != '\n') compact += c;
  EXPECT_NE(compact.find("{\"index\":198,\"label\":{\"/P\":\"u:r\",\"/S\":\"/r\",\"/St\":199}}"), std::string::npos);
}

// 64 x 64 ranges or more need a level of intermediate nodes between the
// root and the leaves; every range still reads back.
TEST(PageLabels, VeryManyRangesGetIntermediateNodes) {
  const std::string path = TmpPath("page_labels_intermediate.pdf");
  CPDF pdf;
  const int pages = 4200;
  MakePages(pdf, path, pages);
  for (int i = 1; i <= pages; ++i)
    ASSERT_GE(pdf.AddPageLabelA(static_cast<std::uint32_t>(i), Tarvoni::plfUppercaseLetters, "", i), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string out;
  ASSERT_TRUE(QpdfCheck(path, &out)) << out;
  const std::string text = ReadFile(path);
  // 4200 ranges fill 66 leaves of up to 64. The first intermediate node takes 64 leaves, keys 0 to
  // 4095, and the second the last two leaves. /Kids right after /Limits tells such a node from a
  // leaf.
  EXPECT_NE(text.find("/Limits[0 4095]/Kids["), std::string::npos);
  EXPECT_NE(text.find("/Limits[4096 4199]/Kids["), std::string::npos);
  std::string compact;
  for (char c : QpdfLabels(path))
    if (c != ' ' && c != '\n') compact += c;
  // Both sides of the first leaf boundary (63, 64) and of the node boundary (4095, 4096), with the
  // first and last key.
  for (int index : {0, 63, 64, 4095, 4096, 4199}) {
    const std::string entry = "{\"index\":" + std::to_string(index) + ",\"label\":{\"/S\":\"/A\",\"/St\":" +
                              std::to_string(index + 1) + "}}";
    EXPECT_NE(compact.find(entry), std::string::npos) << entry;
  }
}

} // namespace

}  // namespace page_labels_test

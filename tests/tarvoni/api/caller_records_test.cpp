// Records callers allocate: the size word picks a field record's version or
// refuses it, fixed-size records are checked before use, initial states, and
// page boxes and rotation read from page objects.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_caller_records.h"

namespace caller_records_test {

namespace {

using namespace Tarvoni;

// Most of these tests call the record helpers on records made on the stack; only the last one
// needs a document, to get a page object from it. The size tests run tables of sizes against
// expected answers, and the initial-state tests first fill the record with junk, so that a field
// the helper forgets shows up as a wrong value. The initialisers and GetPageBBox answer 1 for
// success and 0 for refusal, while the CPDF methods used for set-up answer 0 for success.
TEST(CallerRecords, FieldRecordVersionComesFromItsSize) {
  const std::size_t v1 = FieldExVersionSize(1), v2 = FieldExVersionSize(2), v3 = FieldExVersionSize(3),
                    v4 = FieldExVersionSize(4);
  // Every version adds fields; the newest is the whole record.
  EXPECT_LT(v1, v2);
  EXPECT_LT(v2, v3);
  EXPECT_LT(v3, v4);
  EXPECT_EQ(v4, sizeof(TPDFFieldEx));
  const struct {
    std::int64_t size;
    // Version and error share one result: 1 to 4 names a version, a negative value is the refusal.
    std::int32_t version;
  } cases[] = {
      {std::int64_t(v1), 1}, {std::int64_t(v2), 2}, {std::int64_t(v3), 3}, {std::int64_t(v4), 4},
      {std::int64_t(v4) + 8, kErrStructSize},  // longer than any version
      {std::int64_t(v1) - 4, kErrStructSize},
      {0, kErrStructSize},
      {-1, kErrStructSize},
      {INT_MAX, kErrStructSize},
  };
  for (const auto& c : cases) {
    // All fields but the size stay zero, so the answer can only come from StructSize.
    TPDFFieldEx record{};
    record.StructSize = static_cast<std::int32_t>(c.size);
    EXPECT_EQ(GetStructVersion(&record), c.version) << c.size;
  }
  EXPECT_EQ(GetStructVersion(nullptr), kErrStructSize);
  // Negated, this is 0x04000198, category 0x04000000 with number 408, so a test for a result below
  // zero catches it.
  EXPECT_EQ(static_cast<std::uint32_t>(kErrStructSize), 0xFBFFFE68u);
}

// Two rules show in the table. Usage, number format and measure records need at least their own
// size, so usage + 16 passes and usage - 4 fails; signature and barcode records need the exact
// size, so sig + 4 fails.
TEST(CallerRecords, FixedSizeRecordsAreCheckedByKind) {
  // Signed sizes keep -number below zero; as std::size_t it would wrap to a huge value.
  const std::int32_t usage = sizeof(TPDFOCGContUsage), number = sizeof(TPDFNumberFormat),
                     measure = sizeof(TPDFMeasure), sig = sizeof(TPDFSigDict), barcode = sizeof(TPDFBarcode);
  const struct {
    TCallerRecord kind;
    std::int32_t size;
    // The rows with 64, 140 and 52 work out this answer from sizeof, so they hold for whatever
    // layout the build gives the records.
    bool fits;
  } cases[] = {
      {TCallerRecord::OCGContUsage, usage, true},      {TCallerRecord::OCGContUsage, usage + 16, true},
      {TCallerRecord::OCGContUsage, usage - 4, false}, {TCallerRecord::NumberFormat, number, true},
      {TCallerRecord::NumberFormat, 64, number <= 64}, {TCallerRecord::NumberFormat, -number, false},
      {TCallerRecord::Measure, measure, true},         {TCallerRecord::Measure, 140, measure <= 140},
      {TCallerRecord::SigDict, sig, true},             {TCallerRecord::SigDict, sig + 4, false},
      {TCallerRecord::SigDict, 0, false},              {TCallerRecord::Barcode, barcode, true},
      {TCallerRecord::Barcode, barcode - 4, false},    {TCallerRecord::Barcode, 52, barcode == 52},
  };
  // Room for the largest record, so that a claimed size never matters here.
  alignas(8) unsigned char storage[512] = {};
  for (const auto& c : cases) {
    std::memcpy(storage, &c.size, sizeof(c.size));
    EXPECT_EQ(CallerRecordFits(c.kind, storage), c.fits) << int(c.kind) << " size " << c.size;
  }
  EXPECT_FALSE(CallerRecordFits(TCallerRecord::Measure, nullptr));
}

TEST(CallerRecords, GraphicsStateRecordStartsWithNothingSet) {
  TPDFExtGState record;
  std::memset(static_cast<void*>(&record), 0x5A, sizeof(record));
  ASSERT_EQ(InitExtGState(&record), 1);
  EXPECT_EQ(record.AutoStrokeAdjust, INT_MAX);
  EXPECT_EQ(record.BlendMode, bmNotSet);
  EXPECT_EQ(record.FlatnessTol, -1.0f);
  EXPECT_EQ(record.OverPrintFill, INT_MAX);
  EXPECT_EQ(record.OverPrintStroke, INT_MAX);
  EXPECT_EQ(record.OverPrintMode, INT_MAX);
  // This field starts at 4, not INT_MAX, so no single test finds all unset fields.
  EXPECT_EQ(record.RenderingIntent, 4);
  EXPECT_EQ(record.SmoothnessTol, -1.0f);
  EXPECT_EQ(record.FillAlpha, -1.0f);
  EXPECT_EQ(record.StrokeAlpha, -1.0f);
  EXPECT_EQ(record.AlphaIsShape, INT_MAX);
  EXPECT_EQ(record.TextKnockout, INT_MAX);
  EXPECT_EQ(record.SoftMaskNone, 0);
  EXPECT_EQ(record.SoftMask, nullptr);
  EXPECT_EQ(InitExtGState(nullptr), 0);
}

TEST(CallerRecords, UsageRecordInitialStateKeepsItsSize) {
  TPDFOCGContUsage record;
  std::memset(&record, 0x5A, sizeof(record));
  // The size must be in place before the call, which refuses a record that claims to be too short.
  record.StructSize = sizeof(record);
  ASSERT_EQ(InitOCGContUsage(&record), 1);
  EXPECT_EQ(record.StructSize, std::int32_t(sizeof(record)));
  EXPECT_EQ(record.ExportState, INT_MAX);
  EXPECT_EQ(record.InfoCreatorA, nullptr);
  EXPECT_EQ(record.InfoCreatorW, nullptr);
  EXPECT_EQ(record.InfoSubtype, nullptr);
  EXPECT_EQ(record.LanguageA, nullptr);
  EXPECT_EQ(record.LangPreferred, INT_MAX);
  EXPECT_EQ(record.PageElement, 4);
  EXPECT_EQ(record.PrintState, INT_MAX);
  EXPECT_EQ(record.PrintSubtype, nullptr);
  EXPECT_EQ(record.UserNamesCount, 0);
  EXPECT_EQ(record.UserType, 3);
  EXPECT_EQ(record.ViewState, INT_MAX);
  EXPECT_EQ(record.ZoomMin, -1.0f);
  EXPECT_EQ(record.ZoomMax, -1.0f);

  // A short record is refused and left as it was.
  TPDFOCGContUsage shortRecord;
  std::memset(&shortRecord, 0x5A, sizeof(shortRecord));
  // Four bytes short: filling a whole record would write past the end of what such a caller
  // allocated.
  shortRecord.StructSize = sizeof(shortRecord) - 4;
  const TPDFOCGContUsage before = shortRecord;
  EXPECT_EQ(InitOCGContUsage(&shortRecord), 0);
  EXPECT_EQ(std::memcmp(&before, &shortRecord, sizeof(before)), 0);
  EXPECT_EQ(InitOCGContUsage(nullptr), 0);
}

TEST(CallerRecords, PageBoxesAndRotationComeFromThePageObject) {
  CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.SetBBox(pbCropBox, 10, 20, 300, 400), 0);
  ASSERT_EQ(pdf.SetOrientation(90), 0);
  const CPDFPage* page = pdf.GetPageObject(1);
  ASSERT_NE(page, nullptr);
  const struct {
    std::int32_t type;
    std::int32_t result;
    TPDFRect box;
  } cases[] = {
      {pbCropBox, 1, {10, 20, 300, 400}},
      {pbMediaBox, 1, page->MediaBox()},
      {pbArtBox, 0, {}},   // a box the page does not have
      {pbTrimBox, 0, {}},
      {5, 0, {}},          // unknown types
      {-1, 0, {}},
  };
  for (const auto& c : cases) {
    // -7 differs from every expected coordinate, so the rows with result 0 prove that a refused
    // call clears the rectangle: for pbArtBox it goes from -7 to 0.
    TPDFRect rect{-7, -7, -7, -7};
    EXPECT_EQ(GetPageBBox(page, c.type, &rect), c.result) << c.type;
    EXPECT_EQ(rect.x1, c.box.x1) << c.type;
    EXPECT_EQ(rect.y1, c.box.y1) << c.type;
    EXPECT_EQ(rect.x2, c.box.x2) << c.type;
    EXPECT_EQ(rect.y2, c.box.y2) << c.type;
  }
  EXPECT_EQ(GetPageOrientation(page), 90);
  TPDFRect rect{};
  EXPECT_EQ(GetPageBBox(nullptr, pbMediaBox, &rect), 0);
  EXPECT_EQ(GetPageBBox(page, pbMediaBox, nullptr), 0);
  // An unrotated page also has rotation 0, so this result does not tell a null page apart.
  EXPECT_EQ(GetPageOrientation(nullptr), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
}

}  // namespace

}  // namespace caller_records_test

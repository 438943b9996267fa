// Flat entries under other names and with default arguments: every one
// links, a null handle gives 0, and each reaches the operation it names
// with the argument it adds.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tarvoni/annotations/pdf_annot_types.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/api/pdf_navigation_types.h"

namespace flat_forwarders_test {

namespace {

using namespace Tarvoni;

// F is deduced as the function type of the argument, so entries with different signatures can
// share one list. An overloaded name has no single type to deduce from; it has to be cast to one
// signature before it is passed here.
template <class F>
const void* Address(F* entry) {
  // No implicit conversion or static_cast leads from a function pointer to an object pointer,
  // hence the reinterpret_cast. The result is only compared with null, never called through.
  return reinterpret_cast<const void*>(entry);
}

// Taking an address forces the linker to resolve the symbol, so a missing entry breaks the build
// of this test before anything runs. The casts to the aliases below also pin the exact parameter
// list of the entries they wrap.
TEST(FlatForwarders, EveryEntryLinks) {
  using Measure = std::int32_t (*)(IPDF*, std::int32_t, const char*);
  using MeasureW = std::int32_t (*)(IPDF*, std::int32_t, const std::uint16_t*);
  using Metafile = std::int32_t (*)(IPDF*, const char*, double, double, double, double);
  using MetafileW = std::int32_t (*)(IPDF*, const std::uint16_t*, double, double, double, double);
  using Format = std::int32_t (*)(IPDF*, const char*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*);
  using FormatW = std::int32_t (*)(IPDF*, const std::uint16_t*, std::int32_t*, std::int32_t*, std::int32_t*,
                                   std::int32_t*);
  using Buffer = std::int32_t (*)(IPDF*, const void*, std::uint32_t, double, double, double, double);
  using Handle = std::int32_t (*)(IPDF*, const void*, double, double, double, double);
  const std::vector<const void*> entries = {
      Address(&CircleAnnotA), Address(&CircleAnnotW), Address(&SquareAnnotA), Address(&SquareAnnotW),
      Address(&PolygonAnnotA), Address(&PolygonAnnotW), Address(&PolyLineAnnotA), Address(&PolyLineAnnotW),
      Address(&FindBookmarkA), Address(&FindBookmarkW), Address(&InsertBookmarkA), Address(&InsertBookmarkW),
      Address(&InsertBookmarkExA), Address(&InsertBookmarkExW), Address(&InsertMetafile),
      Address(static_cast<Metafile>(&InsertMetafileA)), Address(static_cast<MetafileW>(&InsertMetafileW)),
      Address(&InsertMetafileExt), Address(&InsertMetafileExtA), Address(&InsertMetafileExtW),
      Address(static_cast<Buffer>(&InsertMetafileEx)), Address(&InsertMetafileExtEx),
      Address(static_cast<Handle>(&InsertMetafileFromHandle)), Address(&InsertMetafileFromHandleEx),
      Address(&ReadImageFormat), Address(static_cast<Format>(&ReadImageFormatA)),
      Address(static_cast<FormatW>(&ReadImageFormatW)), Address(&ReadImageFormat2), Address(&ReadImageFormat2A),
      Address(&ReadImageFormat2W), Address(static_cast<Measure>(&TestGlyphsA)),
      Address(static_cast<MeasureW>(&TestGlyphsW)), Address(&TestGlyphsExA), Address(&TestGlyphsExW),
      Address(&AddOutputIntentA), Address(&AddOutputIntentW), Address(&AddOutputIntentEx),
      Address(&AddRenderingIntentA), Address(&AddRenderingIntentW), Address(&AddRenderingIntentEx),
      Address(&AddButtonImage), Address(&CreateGoToRAction), Address(&GetImageCount), Address(&GetLogMetafileSize),
      Address(&InsertImageEx), Address(&ReadImageResolution), Address(&SetFieldExpValue), Address(&SetFieldName),
      Address(&InsertImage), Address(&SetFontSearchOrderEx), Address(&GetInRepairMode), Address(&CloseImportFileEx),
      Address(&ReOpenImportFile), Address(&InitColorManagement), Address(&RichMediaAnnotA),
      Address(&RichMediaAnnotW), Address(&DeleteTemplateEx), Address(&EndPage)};
  // The pointers carry no name, so the printed index, counted from 0 in the list above, is what
  // identifies an entry.
  for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_NE(entries[i], nullptr) << i;
}

TEST(FlatForwarders, NullHandleGivesZero) {
  EXPECT_EQ(CircleAnnotA(nullptr, 0, 0, 1, 1, 1, 0, 0, 0, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(FindBookmarkA(nullptr, 1, "x"), 0);
  EXPECT_EQ(InsertBookmarkW(nullptr, nullptr, -1, 1, false, true), 0);
  EXPECT_EQ(ReadImageFormat(nullptr, "x", nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(TestGlyphsA(nullptr, 0, "abc"), 0);
  EXPECT_EQ(AddOutputIntentEx(nullptr, nullptr, 0), 0);
  // No result is compared here: the call passes by returning normally with a null handle.
  SetFontSearchOrderEx(nullptr, 0, 1, 2, 3);
}

// For parents 0 and 5 the word is the parent with 0x20000000 set, plus 0x40000000 when children
// are added: 5 becomes 0x20000005 or 0x60000005. Parent -1 already has all bits set, so setting
// flags in it would change nothing; it gets the separate words -2 and -3.
TEST(FlatForwarders, InsertedBookmarksCarryTheInsertingParentWord) {
  const struct {
    std::int32_t parent;
    bool addChildren;
    std::int32_t word;
  } cases[] = {{-1, false, -2}, {-1, true, -3}, {0, false, 0x20000000}, {5, false, 0x20000005},
               {5, true, 0x60000005}};
  for (const auto& c : cases) EXPECT_EQ(InsertBookmarkParent(c.parent, c.addChildren), c.word) << c.parent;
}

// Each test gets a fresh engine object holding a new document with one page still open. If an
// assertion in SetUp fails, the test body is skipped but TearDown still runs, so the handle is
// released either way.
class FlatForwardersDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    // The flat entries answer 1 for success, so the checks compare with 1 and not with 0.
    ASSERT_EQ(CreateNewPDFA(pdf, nullptr), 1);
    ASSERT_EQ(Append(pdf), 1);
  }
  void TearDown() override { DeletePDF(pdf); }
  IPDF* pdf = NewPDF();
};

TEST_F(FlatForwardersDocument, ShapeAnnotationsOfEachKind) {
  const TFltPoint points[] = {{10, 10}, {50, 10}, {30, 40}};
  const std::uint16_t me[] = {u'm', u'e', 0};
  const struct {
    const char* name;
    std::int32_t handle;
    std::int32_t type;
  } cases[] = {
      {"circle", CircleAnnotA(pdf, 10, 10, 50, 50, 1, 0xFF, 0, 0, "me", "s", "c"), atCircle},
      {"circle W", CircleAnnotW(pdf, 10, 10, 50, 50, 1, 0xFF, 0, 0, me, me, me), atCircle},
      {"square", SquareAnnotA(pdf, 10, 10, 50, 50, 1, 0xFF, 0, 0, "me", "s", "c"), atSquare},
      {"square W", SquareAnnotW(pdf, 10, 10, 50, 50, 1, 0xFF, 0, 0, me, me, me), atSquare},
      {"polygon", PolygonAnnotA(pdf, points, 3, 1, 0xFF, 0, 0, "me", "s", "c"), atPolygon},
      {"polygon W", PolygonAnnotW(pdf, points, 3, 1, 0xFF, 0, 0, me, me, me), atPolygon},
      {"polyline", PolyLineAnnotA(pdf, points, 3, 1, 1, 2, 0xFF, 0, 0, "me", "s", "c"), atPolyLine},
      {"polyline W", PolyLineAnnotW(pdf, points, 3, 1, 1, 2, 0xFF, 0, 0, me, me, me), atPolyLine},
  };
  // All eight annotations were already created, in list order, while the table was initialised;
  // this loop only inspects the handles. A negative handle stops the test, because it cannot be
  // used to ask for a type.
  for (const auto& c : cases) {
    ASSERT_GE(c.handle, 0) << c.name;
    EXPECT_EQ(GetAnnotType(pdf, c.handle), c.type) << c.name;
  }
}

TEST_F(FlatForwardersDocument, BookmarksFoundByEitherTextAndInsertedFirst) {
  const std::int32_t first = AddBookmarkA(pdf, "Alpha", -1, 1, false);
  ASSERT_GE(first, 0);
  const std::int32_t inserted = InsertBookmarkA(pdf, "Beta", -1, 1, false, false);
  ASSERT_GE(inserted, 0) << GetErrorMessage(pdf);
  const std::uint16_t alpha[] = {u'A', u'l', u'p', u'h', u'a', 0};
  EXPECT_EQ(FindBookmarkA(pdf, -1, "Alpha"), FindBookmarkW(pdf, -1, alpha));
  EXPECT_GE(FindBookmarkA(pdf, -1, "Beta"), 0);
  // A count of 2 shows that the insertion added a bookmark beside the first and replaced nothing.
  EXPECT_EQ(GetBookmarkCount(pdf), 2);
}

TEST_F(FlatForwardersDocument, GlyphTestsMeasureTheirTextAsTheExFormsAreTold) {
  const std::int32_t font = SetFontA(pdf, "Helvetica", 0, 12, false, 2);
  ASSERT_GE(font, 0);
  EXPECT_EQ(TestGlyphsA(pdf, font, "abc"), TestGlyphsExA(pdf, font, "abc", 3));
  // The length is counted in 16-bit units without the terminator: 2 here, not the 4 bytes they
  // occupy.
  const std::uint16_t wide[] = {u'a', 0x4E2D, 0};
  EXPECT_EQ(TestGlyphsW(pdf, font, wide), TestGlyphsExW(pdf, font, wide, 2));
}

// The first value lands in the highest byte and the last in the lowest. In the second case 0x102
// shifted by 16 is 0x01020000; with 1 in the next byte and 3 in the lowest the word is 0x01020103,
// read back as 1, 2, 1, 3. In the last case 0x103 and the shifted 1 both set bit 0x100; OR leaves
// the third byte at 1, where adding would give 2.
TEST_F(FlatForwardersDocument, FontSearchOrderShiftsEachValueIntoPlaceAndOrsThemTogether) {
  struct Case {
    std::int32_t values[4];
    std::int32_t expected[4];
  };
  // A value wider than a byte reaches into the bytes above its own; -1 sets every byte it reaches.
  const Case cases[] = {
      {{2, 0, 1, 3}, {2, 0, 1, 3}},
      {{0, 0x102, 1, 3}, {1, 2, 1, 3}},
      {{0, 2, 1, -1}, {255, 255, 255, 255}},
      {{2, 0, 1, 0x103}, {2, 0, 2 - 1, 3}},
  };
  for (const Case& c : cases) {
    SetFontSearchOrderEx(pdf, c.values[0], c.values[1], c.values[2], c.values[3]);
    // The result is read back before the array form runs, since that call overwrites the same
    // setting.
    std::int32_t ex[4] = {};
    GetFontSearchOrder(pdf, ex);
    pdf->SetFontSearchOrder(c.values);
    std::int32_t array[4] = {};
    GetFontSearchOrder(pdf, array);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(ex[i], c.expected[i]) << "four values, byte " << i << " of case " << c.values[1];
      EXPECT_EQ(array[i], c.expected[i]) << "array, byte " << i << " of case " << c.values[1];
    }
  }
}

} // namespace

}  // namespace flat_forwarders_test

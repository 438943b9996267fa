// Font description records filled from the engine's fonts, and raw text of
// a font turned into Unicode.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/engine_font_records.h"
#include "tarvoni/api/engine_info_helpers.h"
#include "tarvoni/api/pdf_caller_records.h"
#include "tarvoni/api/pdf_flat.h"
#include "font_files.h"
#include "foundation/drv_compr_stream.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/fonts/imported/imported_font_test_util.h"
#include "tarvoni/fonts/pdf_font_descriptor.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/fonts/pdf_std_font.h"
#include "tarvoni/interpreter/text/pdf_parse_text.h"
#include "test_requirements.h"

namespace font_records_test {

namespace {

// A zero-terminated UTF-16 text, and an 8-bit one widened.
std::u16string Units(const void* text) {
  // Reads up to the first zero unit, so the text has to be terminated. A null pointer gives an
  // empty string, which lets a missing text fail a comparison instead of being dereferenced.
  const auto* p = static_cast<const char16_t*>(text);
  return p ? std::u16string(p) : std::u16string();
}
// Each byte becomes one unit of the same value. The step through unsigned char matters from 0x80
// up: 0xE9 has to become 0x00E9, where a signed char would be extended to 0xFFE9. No code page is
// applied, and null gives an empty string.
std::u16string Widened(const char* text) {
  std::u16string out;
  for (const char* p = text; p && *p; ++p) out.push_back(static_cast<unsigned char>(*p));
  return out;
}

using namespace Tarvoni;
// Code page argument for the fonts set up here; the expectation that code 0x80 reads as the euro
// sign depends on it.
constexpr std::int32_t cp1252 = 2;

// Gives each test its own document with an open page and Helvetica set at size 12. The expected
// widths below rest on that size: a glyph of n thousandths advances by n * 0.012.
class FontRecords : public ::testing::Test {
 protected:
  // The order matters: the page is opened in the new document, and the font is set on that page. A
  // failed ASSERT here makes gtest skip the test body, so the tests can use the handle without
  // checking it again.
  void SetUp() override {
    ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
    ASSERT_EQ(pdf.Append(), 0);
    font = pdf.SetFontA("Helvetica", 0, 12, false, cp1252);
    ASSERT_GE(font, 0);
  }
  // Runs even when SetUp failed, so the result of EndPage is not checked.
  void TearDown() override { pdf.EndPage(); }
  CPDF pdf;
  std::int32_t font = -1;
};

TEST_F(FontRecords, FontObjectRecordDescribesAStandardFont) {
  TPDFFontObj r;
  // The pattern makes a field the call leaves unwritten show up as garbage. Without it, the checks
  // for null and 0 further down could pass on memory that merely happened to be zero.
  std::memset(static_cast<void*>(&r), 0x5A, sizeof(r));
  ASSERT_EQ(GetFontEx(&pdf, font, &r), 1);
  EXPECT_STREQ(r.BaseFont, "Helvetica");
  EXPECT_EQ(r.FontType, DRV_FONT::ftType1);
  EXPECT_EQ(r.Ascent, 718);
  EXPECT_EQ(r.Descent, -207);
  EXPECT_EQ(r.CapHeight, 718);
  EXPECT_EQ(r.SpaceWidth, 278);
  ASSERT_NE(r.Widths, nullptr);
  // The count has to be asserted before the table is indexed, as 'A' reads element 65.
  ASSERT_EQ(r.WidthsCount, 256);
  EXPECT_EQ(r.Widths['A'], 667);
  ASSERT_NE(r.Encoding, nullptr);
  EXPECT_EQ(r.Encoding['A'], u'A');
  EXPECT_EQ(r.Encoding[0x80], 0x20AC);  // the euro sign of code page 1252
  EXPECT_EQ(r.FontFile, nullptr);       // a standard font has no program
  EXPECT_EQ(r.Length1, 0);
  EXPECT_EQ(r.FontFileType, DRV_FONT::ffsNoSubtype);
}

TEST_F(FontRecords, FontInformationRecordDescribesAStandardFont) {
  TPDFFontInfo r;
  std::memset(static_cast<void*>(&r), 0x5A, sizeof(r));
  // Must follow the memset, which would otherwise leave 0x5A5A5A5A as the size. The size is an
  // input that the call checks, and it comes back unchanged.
  r.StructSize = sizeof(r);
  ASSERT_EQ(GetFontInfoEx(&pdf, font, &r), 1);
  EXPECT_EQ(r.StructSize, sizeof(r));
  EXPECT_STREQ(r.BaseFont, "Helvetica");
  // The name arrives in the 8-bit field, and the UTF-16 field beside it has to be null, not the
  // leftover pattern.
  EXPECT_STREQ(r.PostScriptNameA, "Helvetica");
  EXPECT_EQ(r.PostScriptNameW, nullptr);
  EXPECT_EQ(r.FontType, DRV_FONT::ftType1);
  EXPECT_EQ(r.Ascent, 718);
  EXPECT_EQ(r.SpaceWidth, 278);
  EXPECT_EQ(r.HorzWidthsCount, 256u);
  ASSERT_NE(r.HorzWidths, nullptr);
  EXPECT_EQ(r.HorzWidths['A'], 667);
  ASSERT_NE(r.Encoding, nullptr);
  EXPECT_EQ(r.Encoding['z'], u'z');
  EXPECT_EQ(r.Imported, 0);
  EXPECT_EQ(r.CIDOrdering, nullptr);  // cleared, not left from before
  EXPECT_EQ(r.ToUnicode, nullptr);
  EXPECT_EQ(r.VertWidthsCount, 0u);
}

TEST_F(FontRecords, RecordsThatCannotBeFilledAreRefused) {
  // The first two rows vary the size with handle 0, the last two vary the handle with the full
  // size, so each expected error belongs to a single check.
  const struct {
    const char* name;
    std::int32_t handle;
    std::uint32_t size;
    std::int32_t error;
  } cases[] = {
      {"record one word short", 0, sizeof(TPDFFontInfo) - 4, kErrStructSize},
      {"size zero", 0, 0, kErrStructSize},
      {"handle past the fonts", 5, sizeof(TPDFFontInfo), EngineErr::kInvalidHandle},
      {"negative handle", -1, sizeof(TPDFFontInfo), EngineErr::kInvalidHandle},
  };
  for (const auto& c : cases) {
    TPDFFontInfo r;
    std::memset(static_cast<void*>(&r), 0x5A, sizeof(r));
    r.StructSize = c.size;
    // Taken after StructSize is set, so it matches the record exactly as handed in. The byte
    // comparison then shows that a refused call writes nothing, not even the clearing of fields
    // that a successful call does.
    const TPDFFontInfo before = r;
    EXPECT_EQ(GetFontInfoEx(&pdf, c.handle, &r), 0) << c.name;
    EXPECT_EQ(pdf.LastError(), c.error) << c.name;
    EXPECT_EQ(std::memcmp(&before, &r, sizeof(r)), 0) << c.name << ": record changed";
  }
  // This record type is passed without a size, so what remains to refuse is a bad handle or a null
  // record.
  TPDFFontObj obj{};
  EXPECT_EQ(GetFontEx(&pdf, 7, &obj), 0);
  EXPECT_EQ(GetFontEx(&pdf, font, nullptr), 0);
  EXPECT_EQ(GetFontInfoEx(&pdf, font, nullptr), 0);
  // The handle is looked at before the record.
  EXPECT_EQ(GetFontEx(&pdf, 7, nullptr), 0);
  // Both arguments are bad in this call; the error code shows which of the two was examined first.
  EXPECT_EQ(pdf.LastError(), EngineErr::kInvalidHandle);
  EXPECT_EQ(GetFontInfoEx(&pdf, 7, nullptr), 0);
  EXPECT_EQ(pdf.LastError(), EngineErr::kInvalidHandle);
}

TEST_F(FontRecords, FlatEntriesOnAFontObject) {
  // The flat entries take the font object itself instead of a document and a handle, so the handle
  // is resolved here first.
  DRV_FONT::IFont* f = pdf.FontManager().FontAt(font);
  ASSERT_NE(f, nullptr);
  TPDFFontInfo info{};
  // Four bytes short of the full record. As the record starts zeroed, a BaseFont that is still
  // null afterwards shows that nothing was filled in.
  info.StructSize = sizeof(info) - 4;
  EXPECT_EQ(GetFontInfo(f, &info), 0);
  EXPECT_EQ(info.BaseFont, nullptr);  // untouched
  info.StructSize = sizeof(info);
  EXPECT_EQ(GetFontInfo(f, &info), 1);
  EXPECT_STREQ(info.BaseFont, "Helvetica");
  EXPECT_EQ(GetFontInfo(nullptr, &info), 0);
  TPDFFontObj obj{};
  EXPECT_EQ(GetFontObj(f, &obj), 1);
  EXPECT_EQ(obj.WidthsCount, 256);
  // A font without a descriptor gives its family name as UTF-16.
  EXPECT_EQ(obj.FontFamilyUni, 1);
  // The family field is untyped; FontFamilyUni says how to read it. Reading it as UTF-16 is right
  // only because the flag was found to be 1.
  EXPECT_EQ(Units(obj.FontFamily), u"Helvetica");
  EXPECT_EQ(GetFontObj(f, nullptr), 0);
}

TEST_F(FontRecords, RawTextBecomesUnicode) {
  DRV_FONT::IFont* f = pdf.FontManager().FontAt(font);
  // Five codes that become five units. 0x80 and 0xE9 tell the code page apart from plain widening:
  // the first turns into U+20AC, the second keeps its value as U+00E9.
  const std::uint8_t raw[] = {'H', 'i', 0x80, ' ', 0xE9};
  const struct {
    std::uint32_t capacity;
    std::int32_t result;
    std::u16string stored;
  } cases[] = {
      {16, 5, u"Hi\u20AC \u00E9"},
      {5, 5, u"Hi\u20AC \u00E9"},
      {2, 5, u"Hi"},  // the full length is reported, only what fits is stored
      {0, 5, u""},
  };
  for (const auto& c : cases) {
    // Zeroed anew for each row, because the text is read back up to the first zero unit. With
    // capacity 2, units 0 and 1 hold "Hi" and unit 2 is still zero from here, so the check does
    // not depend on the call writing a terminator.
    std::uint16_t buffer[16] = {};
    EXPECT_EQ(TranslateString2(f, raw, sizeof(raw), buffer, c.capacity), c.result) << c.capacity;
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer)), c.stored) << c.capacity;
  }
  // Font, text and buffer are set to null one at a time; each one alone makes the result 0.
  std::uint16_t buffer[4] = {};
  EXPECT_EQ(TranslateString2(nullptr, raw, 2, buffer, 4), 0);
  EXPECT_EQ(TranslateString2(f, nullptr, 2, buffer, 4), 0);
  EXPECT_EQ(TranslateString2(f, raw, 2, nullptr, 4), 0);
}

// The raw text of a text-stack record converts with the record's font; the
// buffer must hold at least as many units as the raw text has bytes.
TEST_F(FontRecords, RawTextOfAStackRecordBecomesUnicode) {
  const std::uint8_t raw[] = {'H', 'i', 0x80, ' ', 0xE9};
  TPDFStack stack;
  stack.Font = pdf.FontManager().FontAt(font);
  stack.Text = raw;
  stack.TextLen = sizeof(raw);
  // Spacing and scaling are given values that would change a width. The expected text is the same
  // as without them, so they must have no effect on the conversion.
  stack.CharSP = 1;
  stack.WordSP = 2;
  stack.HScale = 50;
  const struct {
    std::uint32_t capacity;
    std::int32_t result;
    std::u16string stored;
  } cases[] = {
      {16, 5, u"Hi\u20AC \u00E9"},
      {5, 5, u"Hi\u20AC \u00E9"},
      {4, 0, u""},  // below the raw length, though the text would fit in 5
  };
  // Unlike TranslateString2, which stores what fits and still reports the full length, this call
  // stores nothing and returns 0 when the capacity is below TextLen. Capacity 5 is the smallest
  // that works for these five bytes.
  for (const auto& c : cases) {
    std::uint16_t buffer[16] = {};
    EXPECT_EQ(TranslateString(&stack, buffer, c.capacity), c.result) << c.capacity;
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer)), c.stored) << c.capacity;
  }
  std::uint16_t buffer[16] = {};
  EXPECT_EQ(TranslateString(nullptr, buffer, 16), 0);
  EXPECT_EQ(TranslateString(&stack, nullptr, 16), 0);
  // A copy that differs from the working record in the font alone, so the 0 can only come from the
  // missing font.
  TPDFStack noFont = stack;
  noFont.Font = nullptr;
  EXPECT_EQ(TranslateString(&noFont, buffer, 16), 0);
}

TEST_F(FontRecords, FirstRawCodeWithItsWidth) {
  DRV_FONT::IFont* f = pdf.FontManager().FontAt(font);
  const std::uint8_t raw[] = {0x80, 'A', 'B'};
  // The outputs start at values that differ from the expected ones, so a result the call fails to
  // write is noticed.
  double width = -1;
  const std::uint16_t* unicode = nullptr;
  std::uint32_t units = 99;
  bool decoded = false;
  // Helvetica's Euro is 556 thousandths wide; the font is set at 12.
  EXPECT_EQ(TranslateRawCode(f, raw, sizeof(raw), &width, &unicode, &units, &decoded, 0.0f, 0.0f, 100.0f), 1);
  // 556 * 0.012 = 6.672. The return value 1 is the number of bytes used, so 'A' and 'B' are left
  // for later calls.
  EXPECT_NEAR(width, 556 * 0.012, 1e-5);
  // Has to hold before unicode[0] is read.
  ASSERT_EQ(units, 1u);
  EXPECT_EQ(unicode[0], 0x20AC);
  EXPECT_TRUE(decoded);
  // Spacing adds to the advance, scaling multiplies it; a space also gets
  // the word spacing.
  const std::uint8_t space[] = {' '};
  EXPECT_EQ(TranslateRawCode(f, space, 1, &width, &unicode, &units, &decoded, 1.0f, 2.0f, 50.0f), 1);
  // (3.336 + 1 + 2) * 0.5 = 3.168. Both spacings are added before the scaling, so they are halved
  // along with the glyph width.
  EXPECT_NEAR(width, (278 * 0.012 + 1.0 + 2.0) * 0.5, 1e-5);
  // With no bytes to read the call returns 0 but still resets its outputs, which hold the results
  // of the space before it. A caller looping over raw text therefore does not see the previous
  // code's width again.
  EXPECT_EQ(TranslateRawCode(f, raw, 0, &width, &unicode, &units, &decoded, 0.0f, 0.0f, 100.0f), 0);
  EXPECT_EQ(width, 0.0);
  EXPECT_EQ(units, 0u);
  EXPECT_FALSE(decoded);
  // The output pointers are null as well here, and the call still has to return 0.
  EXPECT_EQ(TranslateRawCode(nullptr, raw, 3, nullptr, nullptr, nullptr, nullptr, 0.0f, 0.0f, 100.0f), 0);
}

TEST_F(FontRecords, SpaceAndRawTextWidths) {
  DRV_FONT::IFont* f = pdf.FontManager().FontAt(font);
  // The size comes from the argument, not from the font: 278 thousandths at 10 give 2.78, while
  // the font's own size of 12 would give 3.336.
  EXPECT_NEAR(GetSpaceWidth(f, 10.0), 2.78, 1e-6);
  EXPECT_EQ(GetSpaceWidth(nullptr, 10.0), 0.0);
  // An address that is no font (a host passes fonts as integers).
  const double notAFont[64] = {};
  // The address is passed untyped, so the entry has to tell by itself that these 512 zero bytes
  // are no font, and answer 0.
  EXPECT_EQ(GetSpaceWidth(notAFont, 10.0), 0.0);
  // "A B" at 12: 667 + 278 + 667 thousandths, two character spacings of 1
  // per code, one word spacing of 2, halved by the scaling.
  const double expected = ((667 + 278 + 667) * 0.012 + 3 * 1.0 + 2.0) * 0.5;
  // Character spacing counts once for each of the three codes, the last one included: (19.344 + 3
  // + 2) * 0.5 = 12.172.
  EXPECT_NEAR(GetRawTextWidth(f, "A B", 3, 1.0f, 2.0f, 50.0f), expected, 1e-5);
  EXPECT_EQ(GetRawTextWidth(f, "A B", 0, 1.0f, 2.0f, 50.0f), 0.0);
  EXPECT_EQ(GetRawTextWidth(nullptr, "A", 1, 0.0f, 0.0f, 100.0f), 0.0);
}

TEST_F(FontRecords, ConvColorFlatEntryIgnoresTheHandle) {
  const double red[] = {1, 0, 0};
  // Red comes out as 0xFF, so the red component sits in the lowest byte of the result. The same
  // components give 0 when the last argument is 3 instead of 0.
  EXPECT_EQ(ConvColor(red, 3, 12345, nullptr, 0), 0xFFu);
  EXPECT_EQ(ConvColor(red, 3, 0, nullptr, 3), 0u);
}

TEST_F(FontRecords, FamilyNameAndStyleOfAFontWithoutDescriptor) {
  // A second font with a style set, so that the style check below covers more than the plain
  // Helvetica of the fixture.
  const std::int32_t bold = pdf.SetFontA("Times", 2, 12, false, cp1252);
  ASSERT_GE(bold, 0);
  const struct {
    std::int32_t handle;
    const char* family;
  } cases[] = {{font, "Helvetica"}, {bold, "Times"}};
  for (const auto& c : cases) {
    const DRV_FONT::IFont* f = pdf.FontManager().FontAt(c.handle);
    ASSERT_NE(f, nullptr);
    char name[kFamilyNameBytes + 1];
    // Filled without any zero byte, so the name reads back correctly only if the call writes its
    // own terminator.
    std::memset(name, 'x', sizeof(name));
    std::uint32_t style = 0xDEAD;
    // The result is 0 here as well as for the null arguments below, so it does not tell whether
    // anything was filled in. The checks on name and style do that.
    EXPECT_EQ(BuildFamilyNameAndStyle(f, name, &style), 0);
    EXPECT_EQ(std::string(name), std::string(f->Name().Bytes())) << c.family;
    EXPECT_NE(std::string(name).find(c.family), std::string::npos) << name;
    EXPECT_EQ(style, f->GetStyle()) << c.family;
  }
  char name[kFamilyNameBytes + 1];
  std::uint32_t style = 0;
  EXPECT_EQ(BuildFamilyNameAndStyle(nullptr, name, &style), 0);
  EXPECT_EQ(BuildFamilyNameAndStyle(pdf.FontManager().FontAt(font), nullptr, &style), 0);
}

// ------------------------------------------------------------ imported fonts

using ImportedFontRecords = impfont_test::ImportedFonts;
using impfont_test::PageWithFont;
using impfont_test::Stream;

// A standard font an imported font dictionary names without a descriptor
// is described as the engine describes that standard font: its built-in
// metrics and flags, its PostScript and family names.
TEST_F(ImportedFontRecords, StandardFontWithoutDescriptorHasTheBuiltInMetrics) {
  // The index selects, among the built-in metrics, the same font that baseFont names in the
  // dictionary. The two have to stay in step, or the test compares different fonts.
  const struct {
    const char* baseFont;
    std::int32_t index;
  } cases[] = {{"Helvetica", 4}, {"Times-BoldItalic", 11}, {"Courier-Oblique", 2}, {"Symbol", 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.baseFont);
    // The Differences array puts glyph B on code 65. That changes the encoding, so the comparison
    // below keeps to metrics, flags and names, which must not be affected by it.
    Open(PageWithFont(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + c.baseFont +
                      " /Encoding << /Differences [65 /B] >> >>"));
    DRV_FONT::IFont* imported = PageFont();
    ASSERT_NE(imported, nullptr);
    CPDFStdFont font(0, nullptr);
    ASSERT_EQ(font.LoadStdMetrics(slmPageFont, c.index, 0, cp1252), 0);
    const DRV_FONT::IFont* standard = &font;
    TPDFFontInfo got{}, want{};
    got.StructSize = want.StructSize = sizeof(TPDFFontInfo);
    ASSERT_EQ(GetFontInfo(imported, &got), 1);
    ASSERT_EQ(GetFontInfo(standard, &want), 1);
    // Guards the comparisons that follow: if neither record were filled, both would hold zeros and
    // be equal.
    EXPECT_NE(want.Ascent, 0.0f);
    EXPECT_EQ(got.Ascent, want.Ascent);
    EXPECT_EQ(got.CapHeight, want.CapHeight);
    EXPECT_EQ(got.Descent, want.Descent);
    EXPECT_EQ(got.ItalicAngle, want.ItalicAngle);
    EXPECT_EQ(std::vector<float>(got.FontBBox, got.FontBBox + 4), std::vector<float>(want.FontBBox, want.FontBBox + 4));
    EXPECT_EQ(got.Flags, want.Flags);
    // Needed before the string comparison, since EXPECT_STREQ accepts two null pointers as equal.
    ASSERT_NE(got.PostScriptNameA, nullptr);
    EXPECT_STREQ(got.PostScriptNameA, want.PostScriptNameA);
    ASSERT_NE(got.FontFamilyA, nullptr);
    EXPECT_STREQ(got.FontFamilyA, want.FontFamilyA);
    EXPECT_EQ(got.Imported, 1);
    // The same comparison through the other record type, which has its own filling code path to be
    // checked against the standard font.
    TPDFFontObj gotObj{}, wantObj{};
    ASSERT_EQ(GetFontObj(imported, &gotObj), 1);
    ASSERT_EQ(GetFontObj(standard, &wantObj), 1);
    EXPECT_EQ(gotObj.Ascent, wantObj.Ascent);
    EXPECT_EQ(gotObj.CapHeight, wantObj.CapHeight);
    EXPECT_EQ(gotObj.Descent, wantObj.Descent);
    EXPECT_EQ(gotObj.ItalicAngle, wantObj.ItalicAngle);
    EXPECT_EQ(gotObj.Flags, wantObj.Flags);
    // Without a descriptor the family name is UTF-16.
    ASSERT_NE(gotObj.FontFamily, nullptr);
    EXPECT_EQ(gotObj.FontFamilyUni, 1);
    EXPECT_EQ(wantObj.FontFamilyUni, 1);
    EXPECT_EQ(Units(gotObj.FontFamily), Units(wantObj.FontFamily));
    // Ties the two record types together: the info record gives the family in 8 bits, the object
    // record in UTF-16, so one side is widened first.
    EXPECT_EQ(Units(gotObj.FontFamily), Widened(got.FontFamilyA));
  }
}

// The record holds a font's box as the font does (left, bottom, right,
// top), taken from the descriptor, the built-in metrics of a standard font
// an imported dictionary names, or a new font's own metrics.
TEST_F(ImportedFontRecords, FontBoxIsHeldAsTheFontHoldsIt) {
  using Box = std::vector<float>;
  CPDFStdFont helvetica(0, nullptr);
  ASSERT_EQ(helvetica.LoadStdMetrics(slmPageFont, 4, 0, cp1252), 0);
  TPDFFontInfo r{};
  r.StructSize = sizeof(r);
  ASSERT_EQ(GetFontInfo(static_cast<const DRV_FONT::IFont*>(&helvetica), &r), 1);
  EXPECT_EQ(Box(r.FontBBox, r.FontBBox + 4), (Box{-166, -225, 1000, 931})) << "new Helvetica";

  // The strings in "more" become further objects of the test file, numbered from 5 in order. That
  // is why the font dictionary refers to its descriptor as 5 0 R.
  const struct {
    const char* name;
    std::string font;
    std::vector<std::string> more;
    Box box;
  } cases[] = {
      {"imported Helvetica", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", {}, {-166, -225, 1000, 931}},
      {"descriptor",
       "<< /Type /Font /Subtype /TrueType /BaseFont /Test /FirstChar 65 /LastChar 66 /Widths [600 600] "
       "/FontDescriptor 5 0 R >>",
       {"<< /Type /FontDescriptor /FontName /Test /Flags 32 /FontBBox [-200 -300 1000 900] /ItalicAngle 0 "
        "/Ascent 900 /Descent -300 /CapHeight 700 /StemV 80 >>"},
       {-200, -300, 1000, 900}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open(PageWithFont(c.font, c.more));
    DRV_FONT::IFont* font = PageFont();
    ASSERT_NE(font, nullptr);
    TPDFFontInfo info{};
    info.StructSize = sizeof(info);
    ASSERT_EQ(GetFontInfo(font, &info), 1);
    // Compared as a whole vector, so a swapped pair of edges shows up together with all four
    // values.
    EXPECT_EQ(Box(info.FontBBox, info.FontBBox + 4), c.box);
  }
}

// The texts and names of a font descriptor reach the record: the character
// set, the family, the stretch, the language and the Panose classification.
TEST_F(ImportedFontRecords, DescriptorTextsReachTheRecord) {
  Open(PageWithFont("<< /Type /Font /Subtype /TrueType /BaseFont /Test /FirstChar 65 /LastChar 66 /Widths [600 600] "
                    "/FontDescriptor 5 0 R >>",
                    {"<< /Type /FontDescriptor /FontName /Test /Flags 32 /FontBBox [0 -200 1000 800] /ItalicAngle 0 "
                     "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /CharSet (/A/B) /FontFamily (Foo Family) "
                     "/FontStretch /Condensed /Lang /de /Style << /Panose <0102030405060708090A0B0C> >> >>"}));
  DRV_FONT::IFont* font = PageFont();
  ASSERT_NE(font, nullptr);
  TPDFFontInfo info{};
  info.StructSize = sizeof(info);
  ASSERT_EQ(GetFontInfo(font, &info), 1);
  ASSERT_NE(info.CharSet, nullptr);
  // Built from pointer and size, so the check does not rely on a terminating zero after the
  // character set.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.CharSet), info.CharSetSize), "/A/B");
  // The info record has one field for an 8-bit family name and one for UTF-16. Either may carry
  // the name, so both are read and one match is enough.
  const std::string family = info.FontFamilyA ? info.FontFamilyA : "";
  const std::u16string familyW = info.FontFamilyW ? Units(info.FontFamilyW) : std::u16string();
  EXPECT_TRUE(family == "Foo Family" || familyW == u"Foo Family") << family;
  ASSERT_NE(info.FontStretch, nullptr);
  EXPECT_STREQ(info.FontStretch, "Condensed");
  ASSERT_NE(info.Lang, nullptr);
  EXPECT_STREQ(info.Lang, "de");
  ASSERT_NE(info.Panose, nullptr);
  // The record gives an address without a length, so the reader has to know that there are 12
  // bytes, as many as the hex string in the descriptor above holds.
  EXPECT_EQ(std::vector<std::uint8_t>(info.Panose, info.Panose + 12),
            (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  TPDFFontObj obj{};
  ASSERT_EQ(GetFontObj(font, &obj), 1);
  ASSERT_NE(obj.FontFamily, nullptr);
  // FontFamilyUni decides how the untyped pointer is read. Both forms are brought to UTF-16 so
  // that one expectation serves either case.
  EXPECT_EQ(obj.FontFamilyUni ? Units(obj.FontFamily) : Widened(static_cast<const char*>(obj.FontFamily)), u"Foo Family");
}

// The character collection of a CID font's /CIDSystemInfo; none without one.
TEST_F(ImportedFontRecords, CIDFontsReportTheirCharacterCollection) {
  // Shared by all rows. It is the second extra object and so gets number 6, while the CID font
  // that refers to it is number 5.
  const std::string descriptor =
      "<< /Type /FontDescriptor /FontName /Test /Flags 4 /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 "
      "/Descent -200 /CapHeight 700 /StemV 80 >>";
  const struct {
    const char* info;
    const char* registry;
    const char* ordering;
    std::int32_t supplement;
  } cases[] = {{"/CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 4 >>", "Adobe", "GB1", 4},
               {"/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>", "Adobe", "Identity", 0},
               {"", nullptr, nullptr, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.info);
    Open(PageWithFont("<< /Type /Font /Subtype /Type0 /BaseFont /Test /Encoding /Identity-H /DescendantFonts [5 0 R] >>",
                      {std::string("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Test ") + c.info +
                           " /FontDescriptor 6 0 R /DW 1000 >>",
                       descriptor}));
    DRV_FONT::IFont* font = PageFont();
    ASSERT_NE(font, nullptr);
    TPDFFontInfo r{};
    r.StructSize = sizeof(r);
    ASSERT_EQ(GetFontInfo(font, &r), 1);
    // A null registry in the row marks the font without /CIDSystemInfo; both names must then be
    // null rather than empty strings.
    if (c.registry) {
      ASSERT_NE(r.CIDRegistry, nullptr);
      ASSERT_NE(r.CIDOrdering, nullptr);
      EXPECT_STREQ(r.CIDRegistry, c.registry);
      EXPECT_STREQ(r.CIDOrdering, c.ordering);
    } else {
      EXPECT_EQ(r.CIDRegistry, nullptr);
      EXPECT_EQ(r.CIDOrdering, nullptr);
    }
    // A supplement of 0 is expected for the Identity collection and for a font with none, so a
    // caller can tell these two apart only by the null names.
    EXPECT_EQ(r.CIDSupplement, c.supplement);
  }
}

// An embedded program is handed out decoded, with its segment lengths cut
// at its end: a Type 1 program whose /Length3 runs past it, a TrueType
// program with its /Length1.
TEST_F(ImportedFontRecords, EmbeddedProgramsAreHandedOutWithTheirLengths) {
  const std::string type1 = impfont_test::NimbusType1Program(false);
  const std::string trueType = engineobj_test::ReadFile(test_fonts::FontFile("DejaVu Sans:style=Book"));
  // Must come before the lengths are worked out: in an empty string the search for "eexec" finds
  // nothing, and the sums below would be meaningless.
  ASSERT_INSTALLED(!type1.empty() && !trueType.empty(), "fonts-urw-base35, fonts-dejavu-core");
  // The clear-text part runs through the word "eexec", five letters, and the one byte after it,
  // hence 6.
  const std::size_t length1 = type1.find("eexec") + 6;
  // Leaves exactly 100 bytes for the third segment. The file claims /Length3 5000, and the
  // expected value is the 100 bytes that really remain after the first two.
  const std::size_t length2 = type1.size() - length1 - 100;
  const std::string descriptor =
      "<< /Type /FontDescriptor /FontName /Test /Flags 32 /FontBBox [-200 -300 1000 900] /ItalicAngle 0 /Ascent 900 "
      "/Descent -200 /CapHeight 700 /StemV 80 ";
  const struct {
    const char* name;
    const char* subtype;
    const char* fileKey;
    // A reference, so the large font programs are not copied into the table; type1 and trueType
    // have to outlive it.
    const std::string& program;
    std::string lengthKeys;
    std::uint32_t lengths[3];
  } cases[] = {
      {"Type 1", "/Type1", "/FontFile", type1,
       "/Length1 " + std::to_string(length1) + " /Length2 " + std::to_string(length2) + " /Length3 5000",
       {std::uint32_t(length1), std::uint32_t(length2), 100}},
      {"TrueType", "/TrueType", "/FontFile2", trueType, "/Length1 " + std::to_string(trueType.size()),
       {std::uint32_t(trueType.size()), 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The shared descriptor text is left open at its end. Each row adds its own font file key
    // pointing at object 6, the program stream, and closes the dictionary.
    Open(PageWithFont(std::string("<< /Type /Font /Subtype ") + c.subtype +
                          " /BaseFont /Test /FirstChar 65 /LastChar 66 /Widths [600 600] /FontDescriptor 5 0 R >>",
                      {descriptor + c.fileKey + " 6 0 R >>", Stream(c.lengthKeys, c.program)}));
    DRV_FONT::IFont* font = PageFont();
    ASSERT_NE(font, nullptr);
    TPDFFontInfo r{};
    r.StructSize = sizeof(r);
    ASSERT_EQ(GetFontInfo(font, &r), 1);
    ASSERT_NE(r.FontBuffer, nullptr);
    // Asserted, not just expected, because the memcmp below reads this many bytes from the buffer.
    ASSERT_EQ(r.FontBufSize, c.program.size());
    EXPECT_EQ(std::memcmp(r.FontBuffer, c.program.data(), c.program.size()), 0);
    EXPECT_EQ(r.Length1, c.lengths[0]);
    EXPECT_EQ(r.Length2, c.lengths[1]);
    EXPECT_EQ(r.Length3, c.lengths[2]);
    TPDFFontObj obj{};
    ASSERT_EQ(GetFontObj(font, &obj), 1);
    // Compares addresses, not contents: both record types have to hand out the same decoded
    // buffer.
    EXPECT_EQ(obj.FontFile, r.FontBuffer);
    EXPECT_EQ(obj.Length1, std::int32_t(c.lengths[0]));
    EXPECT_EQ(obj.Length2, std::int32_t(c.lengths[1]));
    EXPECT_EQ(obj.Length3, std::int32_t(c.lengths[2]));
  }
}

// The descriptor's CID set and the program's metadata are handed out as
// their decoded bytes, also when the stream holding them is compressed.
TEST_F(ImportedFontRecords, CIDSetAndMetadataAreHandedOutDecoded) {
  const std::string trueType = engineobj_test::ReadFile(test_fonts::FontFile("DejaVu Sans:style=Book"));
  ASSERT_INSTALLED(!trueType.empty(), "fonts-dejavu-core");
  // The font needs an embedded program here, because the metadata stream is attached to the
  // descriptor's FontFile below.
  Open(PageWithFont("<< /Type /Font /Subtype /TrueType /BaseFont /Test /FirstChar 65 /LastChar 66 /Widths [600 600] "
                    "/FontDescriptor 5 0 R >>",
                    {"<< /Type /FontDescriptor /FontName /Test /Flags 32 /FontBBox [0 -200 1000 900] /ItalicAngle 0 "
                     "/Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 6 0 R >>",
                     Stream("/Length1 " + std::to_string(trueType.size()), trueType)}));
  DRV_FONT::IFont* font = PageFont();
  ASSERT_NE(font, nullptr);
  CPDFFontDescriptor* descriptor = font->GetFontDescriptor();
  ASSERT_TRUE(descriptor && descriptor->FontFile);
  const std::string bits(64, '\xF0');
  const std::string metadata = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
  DOCDRV::CStreamObj cidSet, xmp;
  ASSERT_GE(cidSet.Write(bits.data(), std::uint32_t(bits.size())), 0);
  ASSERT_GE(cidSet.Compress(1, false), 0);
  // Makes sure the CID set really is compressed; otherwise the test would pass without any
  // decoding. The metadata stream stays uncompressed and covers the plain case.
  ASSERT_FALSE(cidSet.Filters().IsEmpty());
  ASSERT_GE(xmp.Write(metadata.data(), std::uint32_t(metadata.size())), 0);
  // From here until the pointers are reset, the descriptor refers to streams that live on this
  // function's stack. No ASSERT may stand in between, since it would return early and leave the
  // descriptor with dangling pointers.
  descriptor->CIDSet = &cidSet;
  descriptor->FontFile->Metadata = &xmp;
  TPDFFontInfo r{};
  r.StructSize = sizeof(r);
  // The result is kept and asserted only after the pointers have been reset.
  const std::int32_t filled = GetFontInfo(font, &r);
  // Copied into strings while the streams are still attached, so the later comparisons do not
  // depend on the record's pointers.
  const std::string gotSet = r.CIDSet ? std::string(reinterpret_cast<const char*>(r.CIDSet), r.CIDSetSize) : "";
  const std::string gotXmp = r.Metadata ? std::string(reinterpret_cast<const char*>(r.Metadata), r.MetadataSize) : "";
  descriptor->CIDSet = nullptr;
  descriptor->FontFile->Metadata = nullptr;
  ASSERT_EQ(filled, 1);
  EXPECT_EQ(gotSet, bits);
  EXPECT_EQ(gotXmp, metadata);
}

// A raw code translates to all the characters the font gives it (a
// ligature of a ToUnicode map), and a code of two bytes is used whole.
TEST_F(ImportedFontRecords, RawCodeTranslatesToItsWholeTextAndLength) {
  // A map of one-byte codes that gives 0x41 two units, 0066 and 0069, so a single code has to
  // yield "fi".
  const std::string ligature =
      Stream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <00> <FF> "
                 "endcodespacerange 1 beginbfchar <41> <00660069> endbfchar endcmap CMapName currentdict /CMap "
                 "defineresource pop end end");
  // A map of two-byte codes: 0001 is "H" and 0002 is "fl".
  const std::string letters =
      Stream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <0000> <FFFF> "
                 "endcodespacerange 2 beginbfchar <0001> <0048> <0002> <0066006C> endbfchar endcmap CMapName "
                 "currentdict /CMap defineresource pop end end");
  const struct Case {
    const char* name;
    std::string pdf;
    // May contain zero bytes, as in the two-byte row, where the string is built with an explicit
    // length; a plain literal would end at its first byte.
    std::string codes;
    std::int32_t used;
    std::u16string text;
    double width;  // at size 10
  } cases[] = {
      {"ligature",
       PageWithFont("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding "
                    "/ToUnicode 5 0 R >>",
                    {ligature}),
       "Ab", 1, u"fi", 6.67},
      {"two bytes",
       PageWithFont("<< /Type /Font /Subtype /Type0 /BaseFont /Test /Encoding /Identity-H /DescendantFonts [5 0 R] "
                    "/ToUnicode 6 0 R >>",
                    {"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Test /CIDSystemInfo << /Registry (Adobe) "
                     "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /DW 1000 /W [1 [722 500]] >>",
                     letters, "<< /Type /FontDescriptor /FontName /Test /Flags 4 /FontBBox [0 -200 1000 800] >>"}),
       std::string("\x00\x02\x00\x01", 4), 2, u"fl", 5.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.pdf);
    DRV_FONT::IFont* f = PageFont();
    ASSERT_NE(f, nullptr);
    // The expected widths are for size 10. The ligature keeps the 667 of Helvetica's A, giving
    // 6.67. In the two-byte row, /W starts at 1 with [722 500], so code 2 is 500 wide and gives
    // 5.0; the default width of 1000 would give 10.0.
    f->SetFontSize(10.0);
    double width = -1;
    const std::uint16_t* unicode = nullptr;
    std::uint32_t units = 0;
    bool decoded = false;
    EXPECT_EQ(TranslateRawCode(f, reinterpret_cast<const std::uint8_t*>(c.codes.data()),
                               static_cast<std::uint32_t>(c.codes.size()), &width, &unicode, &units, &decoded, 0.0f,
                               0.0f, 100.0f),
              c.used);
    ASSERT_NE(unicode, nullptr);
    // Uses the reported count, since the units are not assumed to be zero-terminated.
    EXPECT_EQ(std::u16string(unicode, unicode + units), c.text);
    EXPECT_NEAR(width, c.width, 1e-5);
    EXPECT_TRUE(decoded);
  }
}

// A font of a file has measured nothing yet when it is first used; its
// space width comes from its metrics all the same.
TEST_F(ImportedFontRecords, SpaceWidthIsKnownBeforeTheFontMeasuresText) {
  Open(PageWithFont("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
  DRV_FONT::IFont* f = PageFont();
  ASSERT_NE(f, nullptr);
  // No size has been set on this font and no text measured; 278 thousandths at the size passed in
  // give 2.78.
  EXPECT_NEAR(FontSpaceWidth(f, 10.0), 2.78, 1e-6);
  EXPECT_EQ(FontSpaceWidth(nullptr, 10.0), 0.0);
}

// A CID font of the engine names the collection its CIDFont is written
// with: Adobe-Identity-0 for a font on Unicode.
TEST(EngineFontRecords, CIDFontReportsTheCollectionItIsWrittenWith) {
  const char* path = test_fonts::FontFile("DejaVu Sans:style=Book");
  ASSERT_INSTALLED(engineobj_test::FileExists(path), "fonts-dejavu-core");
  const std::string out = engineobj_test::TmpPath("font_records_cid_collection.pdf");
  CPDF pdf;
  // Written to a real file, unlike the documents of the tests above, because the record is
  // compared with what the finished file contains.
  ASSERT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
  ASSERT_EQ(pdf.Append(), 0);
  const std::int32_t font = pdf.LoadFontExA(path, 0, 0, 12, true, 39);  // Unicode: a Type 0 font
  ASSERT_GE(font, 0) << pdf.GetErrorMessage();
  // Puts the font to use on the page, whose font resources the script below reads.
  ASSERT_EQ(pdf.WriteTextA(10, 10, "Hi", 2), 0);
  TPDFFontInfo r{};
  r.StructSize = sizeof(r);
  ASSERT_EQ(GetFontInfo(pdf.FontManager().FontAt(font), &r), 1);
  // Turned into text before the page and the file are closed, so the final comparison no longer
  // reads the record's pointers. A missing name shows as "-".
  const std::string got = std::string(r.CIDRegistry ? r.CIDRegistry : "-") + " " +
                          (r.CIDOrdering ? r.CIDOrdering : "-") + " " + std::to_string(r.CIDSupplement);
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  EXPECT_TRUE(engineobj_test::QpdfCheck(out));
  // The script prints registry, ordering and supplement on one line for each font in the first
  // page's resources, in the same form as the text built from the record.
  const std::string written = engineobj_test::RunTool(
      "/usr/bin/python3 -c \"import pikepdf,sys\nwith pikepdf.open(sys.argv[1]) as p:\n"
      "  fonts = p.pages[0].Resources.Font\n"
      "  for k in fonts.keys():\n"
      "    i = fonts[k].DescendantFonts[0].CIDSystemInfo\n"
      "    print(str(i.Registry), str(i.Ordering), int(i.Supplement))\" '" + out + "'");
  // The newline matches the one Python's print adds. As the script prints a line per font,
  // equality also requires that the page has just this one.
  EXPECT_EQ(got + "\n", written);
}

}  // namespace

}  // namespace font_records_test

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

using namespace Tarvoni;
constexpr std::int32_t cp1252 = 2;

class FontRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
    ASSERT_EQ(pdf.Append(), 0);
    font = pdf.SetFontA("Helvetica", 0, 12, false, cp1252);
    ASSERT_GE(font, 0);
  }
  void TearDown() override { pdf.EndPage(); }
  CPDF pdf;
  std::int32_t font = -1;
};

TEST_F(FontRecords, FontObjectRecordDescribesAStandardFont) {
  TPDFFontObj r;
  std::memset(static_cast<void*>(&r), 0x5A, sizeof(r));
  ASSERT_EQ(GetFontEx(&pdf, font, &r), 1);
  EXPECT_STREQ(r.BaseFont, "Helvetica");
  EXPECT_EQ(r.FontType, DRV_FONT::ftType1);
  EXPECT_EQ(r.Ascent, 718);
  EXPECT_EQ(r.Descent, -207);
  EXPECT_EQ(r.CapHeight, 718);
  EXPECT_EQ(r.SpaceWidth, 278);
  ASSERT_NE(r.Widths, nullptr);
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
  r.StructSize = sizeof(r);
  ASSERT_EQ(GetFontInfoEx(&pdf, font, &r), 1);
  EXPECT_EQ(r.StructSize, sizeof(r));
  EXPECT_STREQ(r.BaseFont, "Helvetica");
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
    const TPDFFontInfo before = r;
    EXPECT_EQ(GetFontInfoEx(&pdf, c.handle, &r), 0) << c.name;
    EXPECT_EQ(pdf.LastError(), c.error) << c.name;
    EXPECT_EQ(std::memcmp(&before, &r, sizeof(r)), 0) << c.name << ": record changed";
  }
  TPDFFontObj obj{};
  EXPECT_EQ(GetFontEx(&pdf, 7, &obj), 0);
  EXPECT_EQ(GetFontEx(&pdf, font, nullptr), 0);
  EXPECT_EQ(GetFontInfoEx(&pdf, font, nullptr), 0);
  // The handle is looked at before the record.
  EXPECT_EQ(GetFontEx(&pdf, 7, nullptr), 0);
  EXPECT_EQ(pdf.LastError(), EngineErr::kInvalidHandle);
  EXPECT_EQ(GetFontInfoEx(&pdf, 7, nullptr), 0);
  EXPECT_EQ(pdf.LastError(), EngineErr::kInvalidHandle);
}

TEST_F(FontRecords, FlatEntriesOnAFontObject) {
  DRV_FONT::IFont* f = pdf.FontManager().FontAt(font);
  ASSERT_NE(f, nullptr);
  TPDFFontInfo info{};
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
  EXPECT_EQ(GetFontObj(f, nullptr), 0);
}

TEST_F(FontRecords, RawTextBecomesUnicode) {
  DRV_FONT::IFont* f = pdf.FontManager().FontAt(font);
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
    std::uint16_t buffer[16] = {};
    EXPECT_EQ(TranslateString2(f, raw, sizeof(raw), buffer, c.capacity), c.result) << c.capacity;
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer)), c.stored) << c.capacity;
  }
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
  for (const auto& c : cases) {
    std::uint16_t buffer[16] = {};
    EXPECT_EQ(TranslateString(&stack, buffer, c.capacity), c.result) << c.capacity;
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer)), c.stored) << c.capacity;
  }
  std::uint16_t buffer[16] = {};
  EXPECT_EQ(TranslateString(nullptr, buffer, 16), 0);
  EXPECT_EQ(TranslateString(&stack, nullptr, 16), 0);
  TPDFStack noFont = stack;
  noFont.Font = nullptr;
  EXPECT_EQ(TranslateString(&noFont, buffer, 16), 0);
}

TEST_F(FontRecords, FirstRawCodeWithItsWidth) {
  DRV_FONT::IFont* f = pdf.FontManager().FontAt(font);
  const std::uint8_t raw[] = {0x80, 'A', 'B'};
  double width = -1;
  const std::uint16_t* unicode = nullptr;
  std::uint32_t units = 99;
  bool decoded = false;
  // Helvetica's Euro is 556 thousandths wide; the font is set at 12.
  EXPECT_EQ(TranslateRawCode(f, raw, sizeof(raw), &width, &unicode, &units, &decoded, 0.0f, 0.0f, 100.0f), 1);
  EXPECT_NEAR(width, 556 * 0.012, 1e-5);
  ASSERT_EQ(units, 1u);
  EXPECT_EQ(unicode[0], 0x20AC);
  EXPECT_TRUE(decoded);
  // Spacing adds to the advance, scaling multiplies it; a space also gets
  // the word spacing.
  const std::uint8_t space[] = {' '};
  EXPECT_EQ(TranslateRawCode(f, space, 1, &width, &unicode, &units, &decoded, 1.0f, 2.0f, 50.0f), 1);
  EXPECT_NEAR(width, (278 * 0.012 + 1.0 + 2.0) * 0.5, 1e-5);
  EXPECT_EQ(TranslateRawCode(f, raw, 0, &width, &unicode, &units, &decoded, 0.0f, 0.0f, 100.0f), 0);
  EXPECT_EQ(width, 0.0);
  EXPECT_EQ(units, 0u);
  EXPECT_FALSE(decoded);
  EXPECT_EQ(TranslateRawCode(nullptr, raw, 3, nullptr, nullptr, nullptr, nullptr, 0.0f, 0.0f, 100.0f), 0);
}

TEST_F(FontRecords, SpaceAndRawTextWidths) {
  DRV_FONT::IFont* f = pdf.FontManager().FontAt(font);
  EXPECT_NEAR(GetSpaceWidth(f, 10.0), 2.78, 1e-6);
  EXPECT_EQ(GetSpaceWidth(nullptr, 10.0), 0.0);
  // An address that is no font (a host passes fonts as integers).
  const double notAFont[64] = {};
  EXPECT_EQ(GetSpaceWidth(notAFont, 10.0), 0.0);
  // "A B" at 12: 667 + 278 + 667 thousandths, two character spacings of 1
  // per code, one word spacing of 2, halved by the scaling.
  const double expected = ((667 + 278 + 667) * 0.012 + 3 * 1.0 + 2.0) * 0.5;
  EXPECT_NEAR(GetRawTextWidth(f, "A B", 3, 1.0f, 2.0f, 50.0f), expected, 1e-5);
  EXPECT_EQ(GetRawTextWidth(f, "A B", 0, 1.0f, 2.0f, 50.0f), 0.0);
  EXPECT_EQ(GetRawTextWidth(nullptr, "A", 1, 0.0f, 0.0f, 100.0f), 0.0);
}

TEST_F(FontRecords, ConvColorFlatEntryIgnoresTheHandle) {
  const double red[] = {1, 0, 0};
  EXPECT_EQ(ConvColor(red, 3, 12345, nullptr, 0), 0xFFu);
  EXPECT_EQ(ConvColor(red, 3, 0, nullptr, 3), 0u);
}

TEST_F(FontRecords, FamilyNameAndStyleOfAFontWithoutDescriptor) {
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
    std::memset(name, 'x', sizeof(name));
    std::uint32_t style = 0xDEAD;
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

}  // namespace

}  // namespace font_records_test

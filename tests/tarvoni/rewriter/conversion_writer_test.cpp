// The conversion layout of the writer: content re-written for PDF/A keeps
// its q nesting within 28 and, for PDF/A-1, its positions within 32767;
// TJ numbers beyond that are split into numbers that add up to the same
// move. Content that cannot keep a limit ends the run with its error.
#include <gtest/gtest.h>

#include <string>

#include "rewriter_test_util.h"
#include "tarvoni/interpreter/content_errors.h"

namespace conversion_writer_test {

namespace {

// Each level sets its own line width and strokes after the levels inside
// it are restored: no save is redundant.
std::string Nested(int depth, const std::string& inner) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "q " + std::to_string(i + 2) + " w ";
  s += inner;
  for (int i = 0; i < depth; ++i) s += " 0 0 m 1 1 l S Q";
  return s;
}

struct TCase {
  const char* Name;
  std::string Content;
  bool NumberLimits;
  std::int32_t Code;
  const char* Expected;  // the whole content written, or a part of it; null: not checked
};

const TCase kCases[] = {
    {"TranslationBeyondTheLimitFailsForPdfA1", "1 0 0 1 40000 0 cm 0 0 m 1 1 l S", true, Tarvoni::kErrContentNumberLimit,
     nullptr},
    {"TranslationBeyondTheLimitPassesForPdfA2", "1 0 0 1 40000 0 cm 0 0 m 1 1 l S", false, 0,
     "1 0 0 1 40000 0 cm\n0 0 m\n1 1 l\nS\n"},
    {"TranslationAtTheLimitPasses", "1 0 0 1 -32767 0 cm 0 0 m 1 1 l S", true, 0, "1 0 0 1 -32767 0 cm\n"},
    {"AbsoluteTdBeyondTheLimitFails", "BT /F1 10 Tf 40000 10 Td (A) Tj ET", true, Tarvoni::kErrContentNumberLimit,
     nullptr},
    {"TmBeyondTheLimitFails", "BT /F1 10 Tf 2 0 0 2 40000 10 Tm (A) Tj ET", true, Tarvoni::kErrContentNumberLimit,
     nullptr},
    {"RelativeTdBeyondTheLimitFails", "BT /F1 10 Tf 10 10 Td (A) Tj 35000 0 Td (B) Tj ET", true,
     Tarvoni::kErrContentNumberLimit, nullptr},
    // Path points are positions too, written or translated.
    {"PathPointBeyondTheLimitFailsForPdfA1", "0 0 m 40000 10 l S", true, Tarvoni::kErrContentNumberLimit, nullptr},
    {"ClipPointBeyondTheLimitFailsForPdfA1", "0 0 40000 10 re W n 0 0 m 1 1 l S", true,
     Tarvoni::kErrContentNumberLimit, nullptr},
    {"TranslatedPathBeyondTheLimitFailsForPdfA1", "40000 0 m 40010 0 l 40010 10 l 40000 10 l h f", true,
     Tarvoni::kErrContentNumberLimit, nullptr},
    {"PathPointBeyondTheLimitPassesForPdfA2", "0 0 m 40000 10 l S", false, 0, "0 0 m\n40000 10 l\nS\n"},
    {"LargeTJNumberIsSplit", "BT /F1 10 Tf [(A) -50000 (B)] TJ ET", true, 0, "[(A)-32767 -17233(B)]TJ\n"},
    {"LargePositiveTJNumberIsSplitTwice", "BT /F1 10 Tf [(A) 70000 (B)] TJ ET", true, 0,
     "[(A)32767 32767 4466(B)]TJ\n"},
    {"TJNumberAtTheLimitStaysOne", "BT /F1 10 Tf [(A) -32767 (B)] TJ ET", true, 0, "[(A)-32767(B)]TJ\n"},
    {"LargeTJNumberStaysWholeForPdfA2", "BT /F1 10 Tf [(A) -50000 (B)] TJ ET", false, 0, "[(A)-50000(B)]TJ\n"},
    {"TwentyEightNestedSavesPass", Nested(28, "0 0 m 1 1 l S"), true, 0, nullptr},
    {"TwentyNineNestedSavesFail", Nested(29, "0 0 m 1 1 l S"), false, Tarvoni::kErrContentSaveLimit, nullptr},
    // A long path far from the origin is written in a translated q section,
    // except where that q would pass the limit.
    {"NoTranslatedSectionAtTheNestingLimit", Nested(28, "500 600 m 510 600 l 510 610 l 500 610 l h f"), true, 0,
     "500 600 m\n510 600 l\n"},
};

class ConversionCase : public ::testing::TestWithParam<TCase> {};

TEST_P(ConversionCase, KeepsTheLimitsOrFails) {
  const TCase& c = GetParam();
  auto font = interp_test::Helvetica();
  rewriter_test::TRewrite rewrite;
  rewrite.Resources->Fonts["/F1"] = font.get();
  Tarvoni::TContentConversion conversion;
  conversion.NumberLimits = c.NumberLimits;
  rewrite.Conversion = &conversion;
  const std::string written = rewrite({c.Content});
  EXPECT_EQ(rewrite.Code, c.Code) << written;
  if (c.Expected) {
    EXPECT_NE(written.find(c.Expected), std::string::npos) << written;
  }
  if (c.Code == 0) {
    EXPECT_EQ(conversion.SaveDepth, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(ConversionLayout, ConversionCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TCase>& param) { return std::string(param.param.Name); });

// Text that shows a glyph the font lacks (here: the letter X) refuses the
// conversion with "Missing glyph!" whatever its render mode, except
// invisible text unless the conversion checks that too; the characters are
// never taken out.
struct TGlyphCase {
  const char* Name;
  const char* Content;
  bool InvisibleTextToo;
  const char* Expected;  // a part of the content written; null: refused
};

const TGlyphCase kGlyphCases[] = {
    {"MiddleGlyphRefuses", "BT /F1 10 Tf (AXB) Tj ET", false, nullptr},
    {"GlyphInAnArrayRefuses", "BT /F1 10 Tf [(A) -250 (XB)] TJ ET", false, nullptr},
    {"GlyphInALaterTextRefuses", "BT /F1 10 Tf (A) Tj (X) Tj ET", false, nullptr},
    {"StrokedTextRefuses", "BT /F1 10 Tf 1 Tr (AX) Tj ET", false, nullptr},
    {"ClippingTextRefuses", "BT /F1 10 Tf 7 Tr (AX) Tj ET", false, nullptr},
    {"InvisibleTextKeepsIt", "BT /F1 10 Tf 3 Tr (AXB) Tj ET", false, "(AXB)Tj\n"},
    {"InvisibleTextRefusesWhenChecked", "BT /F1 10 Tf 3 Tr (AXB) Tj ET", true, nullptr},
    {"TextWithAllGlyphsIsWrittenAsItWas", "BT /F1 10 Tf [(AB) -250 (C)] TJ ET", true, "[(AB)-250(C)]TJ\n"},
};

class GlyphCase : public ::testing::TestWithParam<TGlyphCase> {};

TEST_P(GlyphCase, GlyphsTheFontLacksRefuseTheConversion) {
  const TGlyphCase& c = GetParam();
  auto font = interp_test::Helvetica();
  rewriter_test::TRewrite rewrite;
  rewrite.Resources->Fonts["/F1"] = font.get();
  Tarvoni::TContentConversion conversion;
  conversion.LacksGlyph = [](DRV_FONT::IFont*, const std::uint8_t* code, std::uint32_t length) {
    return length == 1 && code[0] == 'X';
  };
  conversion.InvisibleTextToo = c.InvisibleTextToo;
  rewrite.Conversion = &conversion;
  const std::string written = rewrite({c.Content});
  if (!c.Expected) {
    EXPECT_EQ(static_cast<std::uint32_t>(rewrite.Code), 0xDFFFFECBu) << written;
    return;
  }
  EXPECT_EQ(rewrite.Code, 0) << written;
  EXPECT_NE(written.find(c.Expected), std::string::npos) << written;
}

INSTANTIATE_TEST_SUITE_P(ConversionLayout, GlyphCase, ::testing::ValuesIn(kGlyphCases),
                         [](const ::testing::TestParamInfo<TGlyphCase>& param) { return std::string(param.param.Name); });

// A TJ array whose only string follows a number keeps the number.
TEST(ConversionWriter, MoveBeforeASingleStringIsKept) {
  auto font = interp_test::Helvetica();
  rewriter_test::TRewrite rewrite;
  rewrite.Resources->Fonts["/F1"] = font.get();
  const std::string written = rewrite({"BT /F1 10 Tf [-250 (A)] TJ ET"});
  EXPECT_EQ(rewrite.Code, 0);
  EXPECT_NE(written.find("[-250(A)]TJ\n"), std::string::npos) << written;
}

// The re-emit layout has no nesting limit.
TEST(ConversionWriter, ReEmitLayoutHasNoNestingLimit) {
  rewriter_test::TRewrite rewrite;
  const std::string written = rewrite({Nested(40, "0 0 m 1 1 l S")});
  EXPECT_EQ(rewrite.Code, 0);
  EXPECT_NE(written.find("S\n"), std::string::npos);
}

// The pieces of a split number always add up to the number.
TEST(ConversionWriter, SplitAdjustmentsAddUpToTheNumber) {
  for (const double value : {-98302.5, -65534.0, -32768.0, 32768.0, 100000.25, 0.0}) {
    std::string out = "[";
    Tarvoni::AppendAdjustment(out, value, true);
    double sum = 0;
    std::size_t pos = 1;
    while (pos < out.size()) {
      std::size_t used = 0;
      const double piece = std::stod(out.substr(pos), &used);
      EXPECT_LE(std::abs(piece), 32767.0) << out;
      sum += piece;
      pos += used;
      while (pos < out.size() && out[pos] == ' ') ++pos;
    }
    EXPECT_DOUBLE_EQ(sum, value) << out;
  }
}

} // namespace

} // namespace conversion_writer_test

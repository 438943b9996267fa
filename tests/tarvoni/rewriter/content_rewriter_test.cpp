// Broken and redundant content comes out of the re-writer balanced and
// valid: each row gives the content read and the exact content written.
#include <gtest/gtest.h>

#include "rewriter_test_util.h"
#include "tarvoni/interpreter/content_errors.h"

namespace content_rewriter_test {

namespace {

struct TCase {
  const char* Name;
  const char* Content;
  const char* Expected;
  const char* Message;  // logged when not null
};

const TCase kCases[] = {
    // Save/restore and text objects left open or closed twice.
    {"UnbalancedSaveIsClosed", "q 1 0 0 rg 0 0 10 10 re f", "q\n1 0 0 rg\n0 0 10 10 re\nf\nQ\n",
     "Content stream ends with unbalanced save graphics state operators!"},
    {"RestoreWithoutSaveIsDropped", "Q 0 0 m 10 10 l S", "0 0 m\n10 10 l\nS\n",
     "Invalid restore graphics state operator!"},
    {"OpenTextObjectIsClosed", "BT /F1 12 Tf (Hi) Tj", "BT\n/F1 12 Tf\n(Hi)Tj\nET\n",
     "Content stream ends with an open text record!"},
    {"NestedTextObjectIsClosedFirst", "BT /F1 12 Tf BT (A) Tj ET", "BT\n/F1 12 Tf\n(A)Tj\nET\n", nullptr},
    {"EndTextWithoutBeginIsDropped", "ET 0 0 m 5 5 l S", "0 0 m\n5 5 l\nS\n",
     "ET operator without preceding BT operator!"},
    {"UnpairedEXIsDropped", "EX 0 0 m 5 5 l S", "0 0 m\n5 5 l\nS\n", "Unpaired EX operator!"},
    // Marked content.
    {"UnclosedMarkedContentIsClosed", "/Span <</MCID 3>> BDC 0 0 m 1 1 l S",
     "/Span<</MCID 3>>BDC\n0 0 m\n1 1 l\nS\nEMC\n",
     "Content stream ends with non-terminated marked content sequences!"},
    {"EMCWithoutBeginIsDropped", "EMC /P BMC 0 0 m 1 1 l S EMC", "/P BMC\n0 0 m\n1 1 l\nS\nEMC\n", nullptr},
    {"BDCWithoutPropertiesIsDropped", "/P BDC 0 0 m 1 1 l S", "0 0 m\n1 1 l\nS\n", "Missing BDC parameter!"},
    {"MarkedContentSpanningSaveKeepsTheGroup", "q /P <</MCID 1>> BDC 0 0 m 1 1 l S Q EMC",
     "q\n/P<</MCID 1>>BDC\n0 0 m\n1 1 l\nS\nQ\nEMC\n",
     "Marked content sequences must not span save/restore graphics state operators!"},
    // Operand counts and types.
    {"TooManyOperandsUseTheFirst", "0.5 0 0 1 rg 0 0 5 5 re f", ".5 0 0 rg\n0 0 5 5 re\nf\n",
     "Number of parameters do not match with operator!"},
    {"TooFewOperandsDropTheOperator", "1 0 rg 0 0 5 5 re f", "0 0 5 5 re\nf\n",
     "Number of parameters do not match with operator!"},
    {"NameInsteadOfNumberIsDropped", "/F1 w 0 0 m 3 3 l S", "0 0 m\n3 3 l\nS\n",
     "Number of parameters do not match with operator!"},
    {"StringOutsideTextIsSkipped", "(abc) 2 J 0 0 m 1 1 l S", "2 J\n0 0 m\n1 1 l\nS\n", "No active font!"},
    {"NumberOutOfRangeIsDropped", "40000 w -1 w 0 0 m 1 1 l S", "0 0 m\n1 1 l\nS\n",
     "A number value is outside the valid range!"},
    {"LineJoinRoundsToNearest", "2.4 j 0 0 m 1 1 l S", "2 j\n0 0 m\n1 1 l\nS\n", nullptr},
    {"ThirtyThreeNumbersDropTheLast",
     "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 m 1 1 l S",
     "1 2 m\n1 1 l\nS\n", "More than 32 numbers cannot be placed on the stack!"},
    {"UnknownOperatorIsSkipped", "0 0 m xyzzy 5 5 l S", "0 0 m\n5 5 l\nS\n", "Unknown operator xyzzy!"},
    {"DegenerateMatrixIsRepaired", "0 0 0 0 5 5 cm 0 0 m 1 1 l S", ".00001 0 0 .00001 5 5 cm\n0 0 m\n1 1 l\nS\n",
     "Invalid tranformation matrix"},
    // Paths never painted.
    {"UnpaintedPathIsDropped", "1 0 0 rg 0 0 10 10 re", "", nullptr},
    {"LineBeforeMoveIsIgnored", "5 5 l 0 0 m 1 1 l S", "0 0 m\n1 1 l\nS\n", nullptr},
    {"ClipBeforeRestoreIsDropped", "q 0 0 5 5 re W n Q 0 0 m 1 1 l S", "0 0 m\n1 1 l\nS\n", nullptr},
    // Redundant operators.
    {"EmptyPairsAreDropped", "q Q BT ET BX EX /P BMC EMC q q Q Q", "", nullptr},
    {"SaveAroundMatrixOnlyIsDropped", "q 1 0 0 1 5 5 cm Q", "", nullptr},
    {"RepeatedSettingIsWrittenOnce", "2 w 2 w 0 0 m 1 1 l S", "2 w\n0 0 m\n1 1 l\nS\n", nullptr},
    {"InitialValueIsNotWritten", "1 w 0 g 0 0 m 1 1 l S", "0 0 m\n1 1 l\nS\n", nullptr},
    {"MatricesCancellingOutAreDropped", "2 0 0 2 0 0 cm .5 0 0 .5 0 0 cm 0 0 m 1 1 l S", "0 0 m\n1 1 l\nS\n", nullptr},
    {"IdentityMatrixIsDropped", "1 0 0 1 0 0 cm 0 0 m 1 1 l S", "0 0 m\n1 1 l\nS\n", nullptr},
    {"StrokedPathsAreJoined", "0 0 m 1 1 l S 2 2 m 3 3 l S", "0 0 m\n1 1 l\n2 2 m\n3 3 l\nS\n", nullptr},
    {"SaveBeforeDrawingOnlyIsDropped", "q 0 0 5 5 re f 2 w Q 0 0 m 1 1 l S", "0 0 5 5 re\nf\n0 0 m\n1 1 l\nS\n", nullptr},
    {"SettingAfterDrawingDoesNotLeakPastRestore", "q 0 0 5 5 re f 1 0 0 rg Q 0 0 1 1 re f",
     "0 0 5 5 re\nf\n0 0 1 1 re\nf\n", nullptr},
    {"DeviceSpaceWritesItsInitialColour", "1 0 0 rg /DeviceCMYK cs 0 0 5 5 re f", "0 0 0 1 k\n0 0 5 5 re\nf\n", nullptr},
    {"LongPathFarFromOriginIsTranslated", "500 600 m 510 600 l 510 610 l 500 610 l h f",
     "q\n1 0 0 1 500 600 cm\n0 0 m\n10 0 l\n10 10 l\n0 10 l\nh\nf\nQ\n", nullptr},
    // Text positioning.
    {"TextIsPositionedAbsolutelyThenRelatively", "BT /F1 10 Tf 100 700 Td (A) Tj (B) Tj ET",
     "BT\n/F1 10 Tf\n100 700 Td\n(A)Tj\n6.67 0 Td\n(B)Tj\nET\n", nullptr},
    {"TJNumbersOnlyMoveTheText", "BT /F1 10 Tf [-250] TJ (A) Tj ET", "BT\n/F1 10 Tf\n2.5 0 Td\n(A)Tj\nET\n", nullptr},
    {"QuoteMovesToTheNextLine", "BT /F1 10 Tf 12 TL (A) ' ET", "BT\n/F1 10 Tf\n0 -12 Td\n(A)Tj\nET\n", nullptr},
    {"TJArrayKeepsItsAdjustments", "BT /F1 10 Tf [(A) -100 (B)] TJ ET", "BT\n/F1 10 Tf\n[(A)-100(B)]TJ\nET\n", nullptr},
    {"TextWithoutFontIsDropped", "BT (A) Tj ET 0 0 m 1 1 l S", "0 0 m\n1 1 l\nS\n", "No active font!"},
};

class RewriteCase : public ::testing::TestWithParam<TCase> {};

TEST_P(RewriteCase, WritesExactOperators) {
  const TCase& c = GetParam();
  auto font = interp_test::Helvetica();
  rewriter_test::TRewrite rewrite;
  rewrite.Resources->Fonts["/F1"] = font.get();
  EXPECT_EQ(rewrite({c.Content}), c.Expected);
  EXPECT_EQ(rewrite.Code, 0);
  if (c.Message) {
    EXPECT_TRUE(rewrite.Logged(c.Message)) << c.Message;
  }
}

INSTANTIATE_TEST_SUITE_P(BrokenAndRedundantContent, RewriteCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TCase>& param) { return std::string(param.param.Name); });

TEST(ContentRewriter, HiddenOptionalContentIsRemovedOnRequest) {
  rewriter_test::TRewrite rewrite;
  rewrite.Resources->Groups["/L1"] = false;
  const std::string content = "/OC /L1 BDC 0 0 5 5 re f EMC 1 1 2 2 re f";
  EXPECT_EQ(rewrite({content}, 2), "1 1 2 2 re\nf\n");
  EXPECT_EQ(rewrite({content}), "/OC /L1 BDC\n0 0 5 5 re\nf\nEMC\n1 1 2 2 re\nf\n");
}

TEST(ContentRewriter, StreamsAreReadAsOneContent) {
  auto font = interp_test::Helvetica();
  rewriter_test::TRewrite rewrite;
  rewrite.Resources->Fonts["/F1"] = font.get();
  EXPECT_EQ(rewrite({"BT /F1 10 Tf (A) T", "j ET", "  ", "0 0 m 1 1 l", " S"}),
            "BT\n/F1 10 Tf\n(A)Tj\nET\n0 0 m\n1 1 l\nS\n");
}

TEST(ContentRewriter, InlineImageIsKeptAsItStands) {
  rewriter_test::TRewrite rewrite;
  const std::string image = "BI /W 2 /H 1 /BPC 8 /CS /G ID \x01" "EI\nEI";
  EXPECT_EQ(rewrite({"q 2 0 0 1 0 0 cm " + image + " Q"}), "q\n2 0 0 1 0 0 cm\n" + image + "\nQ\n");
}

TEST(ContentRewriter, ContentEndingInANameFails) {
  rewriter_test::TRewrite rewrite;
  rewrite({"0 0 m 1 1 l S /F1"});
  EXPECT_EQ(rewrite.Code, Tarvoni::kErrUndefinedOperator);
}

TEST(ContentRewriter, BadGlyphMetricsEndTheRun) {
  rewriter_test::TRewrite rewrite;
  EXPECT_EQ(rewrite({"500 0 d0 0 0 m 1 1 l S"}), "500 0 d0\n0 0 m\n1 1 l\nS\n");
  EXPECT_EQ(rewrite.Result.Type3Width, 500.0f);
  rewrite({"500 0 1 d0"});
  EXPECT_EQ(rewrite.Code, Tarvoni::kErrUndefinedOperator);
}

} // namespace

} // namespace content_rewriter_test

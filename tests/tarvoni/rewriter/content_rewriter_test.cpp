// Broken and redundant content comes out of the re-writer balanced and
// valid: each row gives the content read and the exact content written.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "rewriter_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/colour/pdf_colorspace_cie.h"
#include "tarvoni/interpreter/content_errors.h"
#include "tarvoni/rewriter/content_color_target.h"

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
    // Comments, strings and dictionaries inside an array of a properties
    // dictionary hide their brackets.
    {"PropertiesArrayHidesTheBracketsOfItsComments", "/Span <</X [1 % ]>>\n 2] /MCID 3>> BDC 0 0 m 1 1 l S EMC",
     "/Span<</X [1 % ]>>\n 2] /MCID 3>>BDC\n0 0 m\n1 1 l\nS\nEMC\n", nullptr},
    {"PropertiesArrayHidesTheBracketsOfItsDictionaries",
     "/Span <</X [<</Y (]>) /Z [<4142>] % ]>>\n>> 1] /MCID 3>> BDC 0 0 m 1 1 l S EMC",
     "/Span<</X [<</Y (]>) /Z [<4142>] % ]>>\n>> 1] /MCID 3>>BDC\n0 0 m\n1 1 l\nS\nEMC\n", nullptr},
    {"BDCWithoutPropertiesIsDropped", "/P BDC 0 0 m 1 1 l S", "0 0 m\n1 1 l\nS\n", "Missing BDC parameter!"},
    {"MarkedContentSpanningSaveKeepsTheGroup", "q /P <</MCID 1>> BDC 0 0 m 1 1 l S Q EMC",
     "q\n/P<</MCID 1>>BDC\n0 0 m\n1 1 l\nS\nQ\nEMC\n",
     "Marked content sequences must not span save/restore graphics state operators!"},
    // A sequence begun before q and ended inside the group leaves the group
    // free to go: only a sequence still open at Q holds it.
    {"MarkedContentEndedInsideSaveDropsTheSave", "/P BMC q 0 0 m 1 1 l S EMC Q",
     "/P BMC\n0 0 m\n1 1 l\nS\nEMC\n", nullptr},
    // Compatibility sections may span q and Q: one still open at Q keeps
    // the group that draws nothing (its BX would otherwise go, its EX
    // stay unpaired), one ended inside the group keeps its EX.
    {"CompatibilitySectionSpanningSaveKeepsTheGroup", "q BX Q EX", "q\nBX\nQ\nEX\n", nullptr},
    {"CompatibilitySectionSpanningSaveKeepsTheGroupBeforeDrawing", "q BX 2 w Q EX 0 0 m 1 1 l S",
     "q\nBX\nQ\nEX\n0 0 m\n1 1 l\nS\n", nullptr},
    {"CompatibilitySectionEndedInsideSaveKeepsItsEnd", "BX q EX Q 0 0 m 1 1 l S", "0 0 m\n1 1 l\nS\n", nullptr},
    {"GroupDrawingNothingKeepsTheEndOfAnOuterSequence", "/P BMC 0 0 m 1 1 l S q 2 0 0 2 0 0 cm EMC Q",
     "/P BMC\n0 0 m\n1 1 l\nS\nEMC\n", nullptr},
    {"MarkedContentNamingNoPropertyListKeepsTheName", "/Span /NoSuch BDC 0 0 m 1 1 l S EMC",
     "/Span /NoSuch BDC\n0 0 m\n1 1 l\nS\nEMC\n", "Missing marked content resource!"},
    {"MarkPointNamingNoPropertyListLosesTheName", "/Tag /NoSuch DP 0 0 m 1 1 l S", "/Tag MP\n0 0 m\n1 1 l\nS\n",
     "Missing marked content resource!"},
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
    // Each spacing of the double quote is checked as Tw and Tc check it.
    {"DoubleQuoteSpacingOutOfRangeIsDropped", "BT /F1 12 Tf 10 200 Td 40000 2 (h) \" 3 -40000 (i) \" ET",
     "BT\n/F1 12 Tf\n2 Tc\n10 200 Td\n(h)Tj\n3 Tw\n(i)Tj\nET\n", "A number value is outside the valid range!"},
    {"SmallestMiterLimitStaysPositive", "0.00000011920929 M 0 0 m 10 10 l 20 0 l S",
     ".001 M\n0 0 m\n10 10 l\n20 0 l\nS\n", nullptr},
    {"LineJoinRoundsToNearest", "2.4 j 0 0 m 1 1 l S", "2 j\n0 0 m\n1 1 l\nS\n", nullptr},
    {"ThirtyThreeNumbersDropTheLast",
     "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 m 1 1 l S",
     "1 2 m\n1 1 l\nS\n", "More than 32 numbers cannot be placed on the stack!"},
    {"UnknownOperatorIsSkipped", "0 0 m xyzzy 5 5 l S", "0 0 m\n5 5 l\nS\n", "Unknown operator xyzzy!"},
    {"UnknownOperatorIsNamedWithoutItsOddFirstByte", "0 0 m @abc 5 5 l S", "0 0 m\n5 5 l\nS\n",
     "Unknown operator abc!"},
    // Operators beginning with B are known by their own bytes: what follows
    // them without a space is the next token, an unknown one here.
    {"TextBeginFollowedByALetterBeginsText", "BTx /F1 10 Tf (a) Tj ET", "BT\n/F1 10 Tf\n(a)Tj\nET\n",
     "Unknown operator BTx!"},
    {"CompatibilityBeginFollowedByALetterBeginsTheSection", "BXx 0 0 m 1 1 l S EX", "BX\n0 0 m\n1 1 l\nS\nEX\n",
     "Unknown operator BXx!"},
    {"MarkedContentFollowedByALetterBeginsTheSequence", "/P <</MCID 0>> BDCx 0 0 m 1 1 l S EMC",
     "/P<</MCID 0>>BDC\n0 0 m\n1 1 l\nS\nEMC\n", "Unknown operator BDCx!"},
    {"PlainMarkedContentFollowedByALetterBeginsTheSequence", "/P BMCx 0 0 m 1 1 l S EMC",
     "/P BMC\n0 0 m\n1 1 l\nS\nEMC\n", "Unknown operator BMCx!"},
    {"InlineImageFollowedByALetterIsAnImage", "BIx /W 1 /H 1 /BPC 8 /CS /G ID a EI 0 0 m 1 1 l S",
     "BI /W 1 /H 1 /BPC 8 /CS /G ID a EI\n0 0 m\n1 1 l\nS\n", "Unknown operator BIx!"},
    {"DrawingANameNoXObjectCarriesIsDropped", "/F1 Do 0 0 1 1 re f", "0 0 1 1 re\nf\n",
     "Missing XObject resource object!"},
    // Only a name after an operator that lacks one goes with it.
    {"OperatorWithoutItsNameKeepsTheNextOperation", "Do 0 0 1 1 re f", "0 0 1 1 re\nf\n",
     "Number of parameters do not match with operator!"},
    {"OperatorWithItsNameBehindSkipsIt", "Do /Fm0 0 0 1 1 re f", "0 0 1 1 re\nf\n",
     "Number of parameters do not match with operator!"},
    // Content has no exponents: after a fraction one is passed over, also
    // one written with a bare minus; after an integer it is another token.
    {"ExponentAfterAFractionIsPassedOver", "1 0 0 1 10.5-3 20 cm 2.5e-1 w 0 0 m 1 1 l S",
     "1 0 0 1 10.5 20 cm\n2.5 w\n0 0 m\n1 1 l\nS\n", nullptr},
    {"ExponentAfterAnIntegerIsAnotherToken", "2e1 w 0 0 m 1 1 l S", "0 0 m\n1 1 l\nS\n", "Unknown operator e1!"},
    // Only 0 to 7 are octal digits, as viewers read the string.
    {"OctalEscapeEndsBeforeEightAndNine", "BT /F1 12 Tf (\\101\\8\\18\\9x) Tj ET", "BT\n/F1 12 Tf\n(A8\001" "89x)Tj\nET\n",
     nullptr},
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
    // cs of the space in use still sets the space's initial colour.
    {"SameSpaceSetsItsInitialColourAgain", "1 0 0 rg 0 0 1 1 re f /DeviceRGB cs 0 0 5 5 re f",
     "1 0 0 rg\n0 0 1 1 re\nf\n0 0 0 rg\n0 0 5 5 re\nf\n", nullptr},
    {"SameNamedSpaceSetsItsInitialColourAgain", "/CS0 CS 1 0 0 SC 0 0 m 1 1 l S /CS0 CS 2 2 m 3 3 l S",
     "/CS0 CS\n1 0 0 SCN\n0 0 m\n1 1 l\nS\n0 0 0 SCN\n2 2 m\n3 3 l\nS\n", nullptr},
    {"LongPathFarFromOriginIsTranslated", "500 600 m 510 600 l 510 610 l 500 610 l h f",
     "q\n1 0 0 1 500 600 cm\n0 0 m\n10 0 l\n10 10 l\n0 10 l\nh\nf\nQ\n", nullptr},
    // Text positioning.
    {"TextIsPositionedAbsolutelyThenRelatively", "BT /F1 10 Tf 100 700 Td (A) Tj (B) Tj ET",
     "BT\n/F1 10 Tf\n100 700 Td\n(A)Tj\n6.67 0 Td\n(B)Tj\nET\n", nullptr},
    {"TJNumbersOnlyMoveTheText", "BT /F1 10 Tf [-250] TJ (A) Tj ET", "BT\n/F1 10 Tf\n2.5 0 Td\n(A)Tj\nET\n", nullptr},
    {"QuoteMovesToTheNextLine", "BT /F1 10 Tf 12 TL (A) ' ET", "BT\n/F1 10 Tf\n0 -12 Td\n(A)Tj\nET\n", nullptr},
    // The string of " is as wide as the spacing the operator sets makes it.
    {"DoubleQuoteMeasuresWithItsOwnSpacing", "BT /F1 10 Tf 3 Tw 1 2 (A A) \" (B) Tj ET",
     "BT\n/F1 10 Tf\n2 Tc\n1 Tw\n(A A)Tj\n23.12 0 Td\n(B)Tj\nET\n", nullptr},
    {"TJArrayKeepsItsAdjustments", "BT /F1 10 Tf [(A) -100 (B)] TJ ET", "BT\n/F1 10 Tf\n[(A)-100(B)]TJ\nET\n", nullptr},
    // The numbers between two strings are summed however many there are.
    {"TJNumbersBetweenStringsAreAllSummed",
     "BT /F1 10 Tf [(A) 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 "
     "10 10 (B)] TJ ET",
     "BT\n/F1 10 Tf\n[(A)330(B)]TJ\nET\n", nullptr},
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

// What the re-writer writes it reads again without a repair: the second
// pass writes the same content and logs none of the faults the first pass
// repairs (here brackets crossing q and Q, over several streams).
TEST(ContentRewriter, RewrittenContentReadsBackUnchanged) {
  const std::vector<std::vector<std::string>> contents = {
      {"q BX Q EX"},
      {"q BX", "Q", "EX"},
      {"q BX BX Q EX EX 0 0 m 1 1 l S"},
      {"BX q BX EX Q EX"},
      {"BX q EX Q 0 0 m 1 1 l S"},
      {"q /P BMC 0 0 m 1 1 l S Q EMC"},
      {"/P BMC q EMC Q"},
      {"q BT Q ET", "0 0 m 1 1 l S"},
  };
  for (const std::vector<std::string>& pieces : contents) {
    std::string all;
    for (const std::string& p : pieces) all += p + " | ";
    SCOPED_TRACE(all);
    rewriter_test::TRewrite first;
    Tarvoni::TContentPieces in;
    for (const std::string& p : pieces) in.emplace_back(p.begin(), p.end());
    ASSERT_EQ(Tarvoni::RewriteContent(&first.Log, first.Resources, std::move(in), 0, first.Result), 0);
    std::string written;
    for (const std::string& stream : first.Result.Streams) written += stream;
    rewriter_test::TRewrite second;
    EXPECT_EQ(second({written}), written);
    EXPECT_EQ(second.Code, 0);
    for (const char* fault : {"Content stream ends", "Unknown operator", "Number of parameters", "Invalid restore",
                              "without preceding", "Unpaired"})
      EXPECT_FALSE(second.Logged(fault)) << fault << " in:\n" << written;
  }
}

// A form or glyph procedure inherits the state where it is drawn: its
// settings are kept although they equal the initial state, once each until
// a restore brings back the inherited state.
TEST(ContentRewriter, InheritedStateKeepsSettingsEqualToTheInitialOnes) {
  const struct {
    const char* Content;
    const char* Expected;
  } kCases[] = {
      {"0 g 0 G 1 w 0 0 5 5 re f 0 0 m 9 9 l S", "0 g\n0 0 5 5 re\nf\n0 G\n1 w\n0 0 m\n9 9 l\nS\n"},
      {"0 g 0 g 0 0 5 5 re f 0 g 1 1 2 2 re f", "0 g\n0 0 5 5 re\nf\n1 1 2 2 re\nf\n"},
      {"q 0 g 0 0 5 5 re f Q 0 g 1 1 2 2 re f", "q\n0 g\n0 0 5 5 re\nf\nQ\n0 g\n1 1 2 2 re\nf\n"},
      {"0 J 0 j 10 M [] 0 d 0 0 m 9 9 l S", "0 J\n0 j\n10 M\n[]0 d\n0 0 m\n9 9 l\nS\n"},
      {"BT /F1 12 Tf 0 Tc 0 Tw 100 Tz 0 Tr (A) Tj ET", "BT\n0 Tc\n/F1 12 Tf\n0 Tr\n100 Tz\n0 Tw\n(A)Tj\nET\n"},
      {"/RelativeColorimetric ri 0 0 5 5 re f", "/RelativeColorimetric ri\n0 0 5 5 re\nf\n"},
  };
  auto font = interp_test::Helvetica();
  for (const auto& c : kCases) {
    rewriter_test::TRewrite inherited;
    inherited.Resources->Fonts["/F1"] = font.get();
    inherited.Start = Tarvoni::TContentStart::InheritedState;
    EXPECT_EQ(inherited({c.Content}), c.Expected) << c.Content;
  }
  // From the initial state the same settings are redundant.
  rewriter_test::TRewrite initial;
  EXPECT_EQ(initial({"0 g 0 G 1 w 0 0 5 5 re f"}), "0 0 5 5 re\nf\n");
}

// PostScript XObjects are drawn as they are, or dropped (with a log entry)
// when the option asks for it.
TEST(ContentRewriter, PostScriptXObjectsAreDroppedOnRequest) {
  struct CPostScriptResources : interp_test::CTableResources {
    Tarvoni::TXObjectKind XObject(const char* name, Tarvoni::TNestedContent& form, Tarvoni::TContentImage& image,
                                  bool& hidden) override {
      if (std::string(name) == "/PS1") return Tarvoni::xkPostScript;
      return CTableResources::XObject(name, form, image, hidden);
    }
  };
  constexpr std::uint8_t kDeletePostScript = 4;
  rewriter_test::TRewrite kept;
  kept.Resources = std::make_shared<CPostScriptResources>();
  EXPECT_EQ(kept({"/PS1 Do 0 0 5 5 re f"}), "/PS1 Do\n0 0 5 5 re\nf\n");
  rewriter_test::TRewrite dropped;
  dropped.Resources = std::make_shared<CPostScriptResources>();
  EXPECT_EQ(dropped({"/PS1 Do 0 0 5 5 re f"}, kDeletePostScript), "0 0 5 5 re\nf\n");
  EXPECT_TRUE(dropped.Logged("PostScript XObject deleted!"));
  EXPECT_FALSE(dropped.Result.Repaired);
}

TEST(ContentRewriter, HiddenOptionalContentIsRemovedOnRequest) {
  rewriter_test::TRewrite rewrite;
  rewrite.Resources->Groups["/L1"] = false;
  const std::string content = "/OC /L1 BDC 0 0 5 5 re f EMC 1 1 2 2 re f";
  EXPECT_EQ(rewrite({content}, 2), "1 1 2 2 re\nf\n");
  EXPECT_EQ(rewrite({content}), "/OC /L1 BDC\n0 0 5 5 re\nf\nEMC\n1 1 2 2 re\nf\n");
}

// A run of stroked paths is joined while the paths joined so far hold at
// most 999 elements: ten paths of 50 elements give one path, ten of 300
// give two of five paths each.
TEST(ContentRewriter, StrokedPathRunsAreSplitByTheirElements) {
  for (const auto& c : {std::pair<int, int>{50, 1}, {300, 2}}) {
    std::string content;
    for (int path = 0; path < 10; ++path) {
      content += "0 0 m";
      for (int k = 1; k < c.first; ++k) content += " 1 1 l";
      content += " S ";
    }
    rewriter_test::TRewrite rewrite;
    const std::string out = rewrite({content});
    auto count = [&out](const std::string& text) {
      int n = 0;
      for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count("\nS\n"), c.second) << c.first << " elements";
    EXPECT_EQ(count("0 0 m\n"), 10) << c.first << " elements";
  }
}

// The operations written are counted with every matrix written as it was
// recorded, but not a product merged from a run of matrices; a form whose
// content writes a matrix keeps its Do.
TEST(ContentRewriter, WrittenMatricesAreCountedMergedOnesAreNot) {
  const struct {
    const char* Content;
    std::int32_t Count;
  } kCases[] = {
      {"0 0 m 1 1 l S 1 0 0 1 5 5 cm 0 0 m 2 2 l f 1 0 0 rg 3 w", 3},
      {"1 0 0 1 5 5 cm", 1},
      {"1 0 0 1 5 5 cm 2 0 0 2 0 0 cm", 0},
  };
  for (const auto& c : kCases) {
    rewriter_test::TRewrite rewrite;
    rewrite({c.Content});
    EXPECT_EQ(rewrite.Result.MarkingOps, c.Count) << c.Content;
  }
  rewriter_test::TRewrite rewrite;
  rewrite.Resources->Forms["/Fm0"] = "1 0 0 1 5 5 cm";
  EXPECT_EQ(rewrite({"/Fm0 Do"}), "/Fm0 Do\n");
}

TEST(ContentRewriter, StreamsAreReadAsOneContent) {
  auto font = interp_test::Helvetica();
  rewriter_test::TRewrite rewrite;
  rewrite.Resources->Fonts["/F1"] = font.get();
  EXPECT_EQ(rewrite({"BT /F1 10 Tf (A) T", "j ET", "  ", "0 0 m 1 1 l", " S"}),
            "BT\n/F1 10 Tf\n(A)Tj\nET\n0 0 m\n1 1 l\nS\n");
}

// An operator that a stream end splits is read as if the streams were
// joined; a stream end between whole tokens stays a token boundary.
TEST(ContentRewriter, OperatorsSplitOverStreamsAreReadWhole) {
  const struct {
    std::initializer_list<std::string> Pieces;
    const char* Expected;
  } kCases[] = {
      {{"1 0 0 R", "G 0 0 m 9 9 l S"}, "1 0 0 RG\n0 0 m\n9 9 l\nS\n"},
      {{"1 0 0 r", "g 0 0 9 9 re f"}, "1 0 0 rg\n0 0 9 9 re\nf\n"},
      {{"0 0 9 9 r", "e f"}, "0 0 9 9 re\nf\n"},
      {{"1 0 0 1 5 5 c", "m 0 0 m 9 9 l S"}, "1 0 0 1 5 5 cm\n0 0 m\n9 9 l\nS\n"},
      {{"B", "T /F1 10 Tf (A) Tj ET"}, "BT\n/F1 10 Tf\n(A)Tj\nET\n"},
      {{"0 0 9 9 re W", "* n 0 0 m 9 9 l S"}, "0 0 9 9 re\nW* n\n0 0 m\n9 9 l\nS\n"},
      {{"/DeviceRGB CS 1 0 0 S", "C 0 0 m 9 9 l S"}, "1 0 0 RG\n0 0 m\n9 9 l\nS\n"},
      {{"/DeviceRGB cs 1 0 0 s", "c 0 0 9 9 re f"}, "1 0 0 rg\n0 0 9 9 re\nf\n"},
      {{"/Perceptual r", "i 0 0 m 9 9 l S"}, "/Perceptual ri\n0 0 m\n9 9 l\nS\n"},
      {{"/Span <</MCID 1>> BD", "C 0 0 m 9 9 l S E", "MC"}, "/Span<</MCID 1>>BDC\n0 0 m\n9 9 l\nS\nEMC\n"},
      // Whole operators whose operands fit only the joined one.
      {{"/GS1 g", "s 0 0 m 9 9 l S"}, "/GS1 gs\n0 0 m\n9 9 l\nS\n"},
      {{"500 0 d", "0 0 0 m 9 9 l S"}, "500 0 d0\n0 0 m\n9 9 l\nS\n"},
      // Whole operators and the numbers or operators that begin the next
      // stream stay apart.
      {{"[3] 0 d", "0 0 m 9 9 l S"}, "[3]0 d\n0 0 m\n9 9 l\nS\n"},
      {{"0 0 9 9 re f", "q 0 0 m 9 9 l S Q"}, "0 0 9 9 re\nf\n0 0 m\n9 9 l\nS\n"},
      // An r that the next stream does not complete is a short rg.
      {{"1 0 0 r", " x 0 0 m 9 9 l S"}, "0 0 m\n9 9 l\nS\n"},
      {{"1 0 0 r", " 0 0 9 9 re f"}, "1 0 0 rg\n0 0 9 9 re\nf\n"},
  };
  auto font = interp_test::Helvetica();
  for (const auto& c : kCases) {
    rewriter_test::TRewrite rewrite;
    rewrite.Resources->Fonts["/F1"] = font.get();
    EXPECT_EQ(rewrite(c.Pieces), c.Expected) << *c.Pieces.begin();
    EXPECT_EQ(rewrite.Code, 0) << *c.Pieces.begin();
  }
}

// A properties dictionary over several streams is joined; each stream end
// inside it is reported, and a comment ends with its stream.
TEST(ContentRewriter, PropertiesOverStreamsAreJoined) {
  const struct {
    std::initializer_list<std::string> Pieces;
    const char* Expected;
    int Reports;
  } kCases[] = {
      {{"/Span <</A", "/B 1 /MCID", " 3>> BDC 0 0 m 1 1 l S EMC"}, "/Span<</A/B 1 /MCID 3>>BDC\n0 0 m\n1 1 l\nS\nEMC\n", 2},
      {{"/Span <</X [1", "2] /MCID 3>> BDC 0 0 m 1 1 l S EMC"}, "/Span<</X [1 2] /MCID 3>>BDC\n0 0 m\n1 1 l\nS\nEMC\n", 1},
      {{"/Span <</A 1 %c", "/B 2>> BDC 0 0 m 1 1 l S EMC"}, "/Span<</A 1 %c\n/B 2>>BDC\n0 0 m\n1 1 l\nS\nEMC\n", 1},
  };
  for (const auto& c : kCases) {
    rewriter_test::TRewrite rewrite;
    EXPECT_EQ(rewrite(c.Pieces), c.Expected) << *c.Pieces.begin();
    int reports = 0;
    for (std::int32_t i = 0; i < rewrite.Log.Count(); ++i)
      if (std::string(rewrite.Log.Entry(i)->Message) == "An inline dictionary must not span multiple streams!") ++reports;
    EXPECT_EQ(reports, c.Reports) << *c.Pieces.begin();
  }
}

TEST(ContentRewriter, InlineImageIsKeptAsItStands) {
  rewriter_test::TRewrite rewrite;
  const std::string image = "BI /W 2 /H 1 /BPC 8 /CS /G ID \x01" "EI\nEI";
  EXPECT_EQ(rewrite({"q 2 0 0 1 0 0 cm " + image + " Q"}), "q\n2 0 0 1 0 0 cm\n" + image + "\nQ\n");
}

// An inline image is read by its dictionary: plain data must hold the
// samples it names (an EI among them is data), Flate data must decode to
// them, a named colour space must be a resource. Damaged images are logged
// and dropped; the drawing after them stays.
TEST(ContentRewriter, DamagedInlineImagesAreDropped) {
  const struct {
    const char* Name;
    std::string Image;
    bool Kept;
    const char* Message;
    std::string Written = std::string();  // when it differs from Image
  } kCases[] = {
      {"plain", "BI /W 2 /H 2 /BPC 8 /CS /G ID abcd EI", true, nullptr},
      {"EI among the samples", "BI /Width 4 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray ID a EI EI", true,
       nullptr},
      {"named space", "BI /W 2 /H 1 /BPC 8 /CS /CS0 ID abcdef EI", true, nullptr},
      {"short data", "BI /W 4 /H 4 /BPC 8 /CS /G ID ab EI", false, "Insufficient data for an inline image!"},
      {"short data in a named space", "BI /W 2 /H 1 /BPC 8 /CS /CS0 ID abcd EI", false,
       "Insufficient data for an inline image!"},
      // Kept as it stands: its samples are measured as one bit each.
      {"missing space", "BI /W 1 /H 1 /BPC 8 /CS /Nowhere ID a EI", true,
       "Missing color space resource of an inline image!"},
      {"broken Flate", "BI /W 2 /H 2 /BPC 8 /CS /G /F /Fl ID xxxx EI", false, "Failed to decompress inline image!"},
      // Reported, and kept as it stands: it names no samples to miss.
      {"no size", "BI /BPC 8 /CS /G ID a EI", true, "Content stream contains a damaged inline image!"},
  };
  for (const auto& c : kCases) {
    rewriter_test::TRewrite rewrite;
    const std::string out = rewrite({c.Image + " 0 0 5 5 re f"});
    EXPECT_EQ(out, (c.Kept ? c.Image + "\n" : std::string()) + "0 0 5 5 re\nf\n") << c.Name;
    EXPECT_EQ(rewrite.Code, 0) << c.Name;
    if (c.Message) {
      EXPECT_TRUE(rewrite.Logged(c.Message)) << c.Name;
    }
  }
}

template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

// A 4 x 4 gray JPEG picture, as hexadecimal text.
constexpr const char* kJpeg4x4 =
    "ffd8ffdb004300100b0c0e0c0a100e0d0e1211101318281a181616183123251d283a333d3c3933383740485c4e404457453738506d51"
    "575f626768673e4d71797064785c656763ffc0000b080004000401011100ffc40014000100000000000000000000000000000000ffc4"
    "0014100100000000000000000000000000000000ffda0008010100003f003fffd9>";

// Inline images under each filter the engine can undo hold the samples
// their dictionary names (4 x 2 gray samples, "abcdefgh", here) or are
// dropped; unknown filters, decode parameters of JBIG2 data and damaged
// indexed spaces drop the image with their message; a short palette is
// reported and written with the colours it holds (its highest index
// lowered), unless it holds not one. Gives what differs from that, empty
// when nothing.
std::string CheckInlineImagesUnderEveryFilter() {
  const std::string head = "BI /W 4 /H 2 /BPC 8 /CS /G ";
  // Fax data of white rows, eight columns wide: one V0 code per row, then
  // the end of the block.
  const std::string fax = "BI /W 8 /H 8 /BPC 1 /CS /G /F /CCF /DP << /K -1 /Columns 8 >> ID ";
  const struct {
    const char* Name;
    std::string Image;
    bool Kept;
    const char* Message;
    std::string Written = std::string();  // when it differs from Image
  } kCases[] = {
      {"hex", head + "/F /AHx ID 6162636465666768> EI", true, nullptr},
      {"short hex", head + "/F /AHx ID 616263> EI", false, "Insufficient data for an inline image!"},
      {"base 85", head + "/F /A85 ID @:E_WAS,Rg~> EI", true, nullptr},
      {"short base 85", head + "/F /A85 ID @:E^~> EI", false, "Insufficient data for an inline image!"},
      {"run length", head + "/F /RL ID " + Bytes("\007abcdefgh\200") + " EI", true, nullptr},
      {"short run length", head + "/F /RL ID " + Bytes("\002abc\200") + " EI", false,
       "Insufficient data for an inline image!"},
      {"LZW", head + "/F /LZW ID " + Bytes("\200\030\114\106\063\041\224\314\147\064\100\100") + " EI", true,
       nullptr},
      {"short LZW", head + "/F /LZW ID " + Bytes("\200\030\114\106\070\010") + " EI", false,
       "Insufficient data for an inline image!"},
      {"Flate",
       head + "/F /Fl ID " + Bytes("\170\234\113\114\112\116\111\115\113\317\000\000\016\000\003\045") + " EI",
       true, nullptr},
      {"short Flate", head + "/F /Fl ID " + Bytes("\170\234\113\114\112\006\000\002\115\001\047") + " EI", false,
       "Insufficient data for an inline image!"},
      {"hex over Flate", head + "/F [/AHx /Fl] ID 789c4b4c4a4e494d4bcf00000e000325> EI", true, nullptr},
      {"unknown filter", head + "/F /Foo ID abcdefgh EI", false, "Image stream uses an unknown filter!"},
      {"unknown filter in a chain", head + "/F [/AHx /Foo] ID 6162636465666768> EI", false,
       "Image stream uses an unknown filter!"},
      {"JBIG2 parameters", head + "/F /JBIG2Decode /DP << /JBIG2Globals 5 0 R >> ID abcdefgh EI", false,
       "Enum constant is not defined!"},
      {"JBIG2 parameters null", head + "/F /JBIG2Decode /DP null ID abcdefgh EI", false,
       "Enum constant is not defined!"},
      {"Flate parameters null",
       head + "/F /Fl /DP null ID " + Bytes("\170\234\113\114\112\116\111\115\113\317\000\000\016\000\003\045") +
           " EI",
       true, nullptr},
      // A decode array needs two values per component; a shorter one is
      // left out.
      {"decode", "BI /W 1 /H 1 /BPC 8 /CS /G /D [1 0] ID a EI", true, nullptr},
      {"short decode", "BI /W 1 /H 1 /BPC 8 /CS /G /D [1] ID a EI", true, nullptr,
       "BI /W 1 /H 1 /BPC 8 /CS /G  ID a EI"},
      {"short colour decode", "BI /D [1 0 1 0] /W 1 /H 1 /BPC 8 /CS /RGB ID abc EI", true, nullptr,
       "BI  /W 1 /H 1 /BPC 8 /CS /RGB ID abc EI"},
      {"short decode after a short palette", "BI /W 2 /H 1 /BPC 8 /CS [/I /RGB 3 <000000ffffff>] /D [1] ID ab EI",
       true, "Color table of inline indexed color space is shorter than expected!",
       "BI /W 2 /H 1 /BPC 8 /CS [/I /RGB 1 <000000ffffff>]  ID ab EI"},
      {"palette", "BI /W 2 /H 1 /BPC 8 /CS [/I /RGB 1 (abcdef)] ID ab EI", true, nullptr},
      {"palette beyond 255", "BI /W 2 /H 1 /BPC 8 /CS [/I /RGB 300 <000000ffffff>] ID ab EI", false,
       "Invalid inline color space found!"},
      {"palette over a named space", "BI /W 2 /H 1 /BPC 8 /CS [/I /CS0 1 <000000ffffff>] ID ab EI", false,
       "Invalid inline color space found!"},
      {"palette without table", "BI /W 2 /H 1 /BPC 8 /CS [/I /RGB 1 /T] ID ab EI", false,
       "Invalid inline color space found!"},
      {"short palette", "BI /W 2 /H 1 /BPC 8 /CS [/Indexed /DeviceRGB 3 <000000ffffff>] ID ab EI", true,
       "Color table of inline indexed color space is shorter than expected!",
       "BI /W 2 /H 1 /BPC 8 /CS [/Indexed /DeviceRGB 1 <000000ffffff>] ID ab EI"},
      {"short palette with a part entry", "BI /W 2 /H 1 /BPC 8 /CS [/I /RGB 3.0(abcdefg)] ID ab EI", true,
       "Color table of inline indexed color space is shorter than expected!",
       "BI /W 2 /H 1 /BPC 8 /CS [/I /RGB 1(abcdefg)] ID ab EI"},
      {"palette without a whole entry", "BI /W 2 /H 1 /BPC 8 /CS [/I /RGB 1 <0000>] ID ab EI", true,
       "Color table of inline indexed color space is shorter than expected!"},
      // JPEG and fax data are decoded by the image codecs.
      {"JPEG", std::string("BI /W 4 /H 4 /BPC 8 /CS /G /F [/AHx /DCT] ID ") + kJpeg4x4 + " EI", true, nullptr},
      {"JPEG of a smaller picture", std::string("BI /W 8 /H 8 /BPC 8 /CS /G /F [/AHx /DCT] ID ") + kJpeg4x4 + " EI",
       false, "Insufficient data for an inline image!"},
      {"JPEG without a frame", "BI /W 8 /H 8 /BPC 8 /CS /G /F [/AHx /DCT] ID ffd8ffd9> EI", false,
       "Failed to decompress inline image!"},
      {"fax", fax + Bytes("\377\000\020\001") + " EI", true, nullptr},
      {"fax of wider rows", "BI /W 8 /H 8 /BPC 1 /CS /G /F /CCF /DP << /K -1 /Columns 16 >> ID " +
                               Bytes("\377\000\020\001") + " EI",
       false, "Failed to decompress inline image!"},
  };
  std::string report;
  for (const auto& c : kCases) {
    rewriter_test::TRewrite rewrite;
    const std::string out = rewrite({c.Image + " 0 0 5 5 re f"});
    const std::string want =
        (c.Kept ? (c.Written.empty() ? c.Image : c.Written) + "\n" : std::string()) + "0 0 5 5 re\nf\n";
    if (out != want) report += std::string(c.Name) + ": wrote \"" + out + "\"\n";
    if (rewrite.Code != 0) report += std::string(c.Name) + ": code " + std::to_string(rewrite.Code) + "\n";
    if (c.Message ? !rewrite.Logged(c.Message) : rewrite.Log.Count() != 0)
      report += std::string(c.Name) + ": " + (c.Message ? "not logged: " + std::string(c.Message) : "logged") + "\n";
  }
  return report;
}

// The engine teaches the filter layer its image codecs when it starts, so
// inline images are checked alike in a process that decoded nothing
// before: the table runs in a process of its own.
TEST(ContentRewriterDeathTest, InlineImagesAreCheckedUnderEveryFilter) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Tarvoni::IPDF* engine = Tarvoni::NewPDF();
        const std::string report = CheckInlineImagesUnderEveryFilter();
        Tarvoni::DeletePDF(engine);
        std::fputs(report.c_str(), stderr);
        std::exit(report.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// An ID that ends a content stream leaves the image no data: it is
// dropped as damaged, and reading goes on in the next stream.
TEST(ContentRewriter, InlineImageEndingAtItsIDIsDropped) {
  rewriter_test::TRewrite rewrite;
  EXPECT_EQ(rewrite({"0 0 m 1 1 l S BI /W 2 /H 1 /BPC 8 /CS /G /F /AHx ID", "2 2 m 3 3 l S"}),
            "0 0 m\n1 1 l\n2 2 m\n3 3 l\nS\n");
  EXPECT_EQ(rewrite.Code, 0);
  EXPECT_TRUE(rewrite.Logged("Content stream contains a damaged or invalid inline image!"));
}

// The data of an inline image ends at an EI followed by white space, a
// delimiter, a non-breaking space or the end of the content; the drawing
// after it stays.
TEST(ContentRewriter, InlineImageEndsAtAnEIBeforeADelimiter) {
  const std::string hex = "BI /W 2 /H 1 /CS /G /BPC 8 /F /AHx ID 4142>EI";
  const std::string plain = "BI /W 2 /H 1 /CS /G /BPC 8 ID abEI";
  const struct {
    std::string Content;
    std::string Expected;
  } kCases[] = {
      {hex + "%c\n0 0 5 5 re f", hex + "\n0 0 5 5 re\nf\n"},
      {hex + "[] 0 d 0 0 5 5 re f", hex + "\n0 0 5 5 re\nf\n"},
      {hex + "\xA0" "1 0 0 rg 0 0 5 5 re f", hex + "\n1 0 0 rg\n0 0 5 5 re\nf\n"},
      {hex, hex + "\n"},
      {plain + "/P0 BMC 0 0 5 5 re f EMC", plain + "\n/P0 BMC\n0 0 5 5 re\nf\nEMC\n"},
  };
  for (const auto& c : kCases) {
    rewriter_test::TRewrite rewrite;
    EXPECT_EQ(rewrite({c.Content}), c.Expected) << c.Content;
    EXPECT_EQ(rewrite.Code, 0) << c.Content;
  }
}

// An I in an image dictionary that does not begin ID, a size or bits per
// component that is no number, and a decode value that is no array, leave
// the image unreadable: the content holds undefined operators, and the
// image is not written.
TEST(ContentRewriter, UnreadableInlineImageDictionariesAreUndefinedOperators) {
  for (const char* image : {"BI /W 1 /H 1 IX \x80\nEI", "BI /W 1 /H 1 /BPC x ID \x80\nEI",
                            "BI /W x /H 1 ID \x80\nEI", "BI /W 1 /Height /CS /G ID \x80\nEI",
                            "BI /W 1 /H 1 /BitsPerComponent ID \x80\nEI",
                            "BI /W 1 /H 1 /BPC 8 /CS /G /D 1 ID \x80\nEI",
                            "BI /W 1 /H 1 /BPC 8 /CS /G /Decode <3031> ID \x80\nEI",
                            "BI /W 1 /H 1 /BPC 8 /CS /G /D ID \x80\nEI"}) {
    rewriter_test::TRewrite rewrite;
    const std::string out = rewrite({std::string("0 0 5 5 re f ") + image + " 0 0 m 5 5 l S"});
    EXPECT_EQ(out.find("BI"), std::string::npos) << image;
    EXPECT_TRUE(rewrite.Logged("Content stream contains undefined operators!")) << image;
  }
}

// Plain samples that reach the end of the content leave no room for EI:
// the reading ends there with one report, and the drawing before stays.
TEST(ContentRewriter, PlainInlineImageReachingTheEndOfTheContentEndsTheReading) {
  rewriter_test::TRewrite rewrite;
  EXPECT_EQ(rewrite({"0 0 5 5 re f BI /W 8 /H 2 /CS /G /BPC 8 ID " + std::string(10, '\x80')}), "0 0 5 5 re\nf\n");
  EXPECT_EQ(rewrite.Code, 0);
  ASSERT_EQ(rewrite.Log.Count(), 1);
  EXPECT_STREQ(rewrite.Log.Entry(0)->Message, "Content stream contains a damaged or invalid inline image!");
  EXPECT_EQ(rewrite.Log.Entry(0)->Offset, -1);
}

// The entries of an image dictionary are read by their keys, whichever
// form the key takes; comments and the keys of the decode parameters are
// none of them.
TEST(ContentRewriter, InlineImageDictionariesAreReadByTheirKeys) {
  const struct {
    std::string Content;
    std::string Expected;
  } kCases[] = {
      // A stencil mask paints in the fill colour set before it.
      {"1 0 0 rg BI /W 1 /H 1 /ImageMask true ID \x80 EI", "1 0 0 rg\nBI /W 1 /H 1 /ImageMask true ID \x80 EI\n"},
      {"BI /W 2 % /W 9\n/H 1 /CS /G /BPC 8 ID ab EI 0 0 5 5 re f",
       "BI /W 2 % /W 9\n/H 1 /CS /G /BPC 8 ID ab EI\n0 0 5 5 re\nf\n"},
      // Samples of one bit: the decode parameters' 8 bits are the Flate data's.
      {"BI /W 8 /H 2 /BPC 1 /CS /G /F /Fl /DP <</BitsPerComponent 8 /Columns 8>> ID " +
           Bytes("\x78\x9c\x4b\x4c\x02\x00\x01\x26\x00\xc4") + " EI 0 0 5 5 re f",
       "BI /W 8 /H 2 /BPC 1 /CS /G /F /Fl /DP <</BitsPerComponent 8 /Columns 8>> ID " +
           Bytes("\x78\x9c\x4b\x4c\x02\x00\x01\x26\x00\xc4") + " EI\n0 0 5 5 re\nf\n"},
  };
  for (const auto& c : kCases) {
    rewriter_test::TRewrite rewrite;
    EXPECT_EQ(rewrite({c.Content}), c.Expected) << c.Content;
  }
}

TEST(ContentRewriter, FractionalInlineImageSizesAreRepairs) {
  // A fractional size is taken without its fraction, as a repair.
  rewriter_test::TRewrite fraction;
  EXPECT_EQ(fraction({"BI /W 2.5 /H 1 /BPC 8 /CS /G ID ab EI"}), "BI /W 2.5 /H 1 /BPC 8 /CS /G ID ab EI\n");
  EXPECT_TRUE(fraction.Result.Repaired);
  rewriter_test::TRewrite whole;
  whole({"BI /W 2 /H 1 /BPC 8 /CS /G ID ab EI"});
  EXPECT_FALSE(whole.Result.Repaired);
}

// Damage that was repaired marks the content; what the content shows as it
// was meant, only reported, does not, nor does it clear an earlier mark.
TEST(ContentRewriter, OnlyRepairsMarkTheContentRepaired) {
  const std::string text = "BT\n/F1 10 Tf\n(abc)Tj\nET\n";
  const struct {
    const char* Content;
    std::string Expected;
    bool Repaired;
  } kCases[] = {
      {"BT /F1 10 Tf (abc) TJ ET", text, false},
      {"BT /F1 10 Tf [(abc)] Tj ET", text, false},
      {"BT /F1 10 Tf 1 0 0 1 0 0 1 Tm (abc) TJ ET", text, true},
      // Plain samples: 8 x 2 bytes, then only white space or other bytes.
      {"BI /W 8 /H 2 /CS /G /BPC 8 ID 0123456789abcdef \n EI", "BI /W 8 /H 2 /CS /G /BPC 8 ID 0123456789abcdef \n EI\n",
       false},
      {"BI /W 8 /H 2 /CS /G /BPC 8 ID 0123456789abcdefxx EI", "BI /W 8 /H 2 /CS /G /BPC 8 ID 0123456789abcdefxx EI\n",
       true},
  };
  auto font = interp_test::Helvetica();
  for (const auto& c : kCases) {
    rewriter_test::TRewrite rewrite;
    rewrite.Resources->Fonts["/F1"] = font.get();
    EXPECT_EQ(rewrite({c.Content}), c.Expected) << c.Content;
    EXPECT_EQ(rewrite.Result.Repaired, c.Repaired) << c.Content;
  }
}

TEST(ContentRewriter, ContentEndingInANameFails) {
  rewriter_test::TRewrite rewrite;
  rewrite({"0 0 m 1 1 l S /F1"});
  EXPECT_EQ(rewrite.Code, Tarvoni::kErrUndefinedOperator);
}

// No operator begins with these letters and goes on: the parse ends, and
// the path before them is never handed to the next painting operator.
TEST(ContentRewriter, PaintingLettersFollowedByOtherBytesEndTheRun) {
  for (const char* content : {"0 0 10 10 re fx 20 20 m 30 30 l S", "0 0 10 10 re bx 20 20 m 30 30 l S",
                              "0 0 10 10 re F* 20 20 m 30 30 l S"}) {
    rewriter_test::TRewrite rewrite;
    rewrite({content});
    EXPECT_EQ(rewrite.Code, Tarvoni::kErrUndefinedOperator) << content;
    EXPECT_TRUE(rewrite.Logged("Content stream contains undefined operators!")) << content;
  }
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

namespace content_rewriter_test {

// Colours recorded for a device family (CMYK here, without colour
// management): a colour outside the family's device space becomes a
// device colour of it, also the initial colour a named space sets; CMYK
// colours, pattern colours and colours of spaces whose object is unknown
// stay as they are.
TEST(ContentRewriter, ColoursAreRecordedInTheTargetFamily) {
  Tarvoni::CRGBColorSpace rgb(nullptr);
  Tarvoni::CCMYKColorSpace cmyk(nullptr);
  Tarvoni::CGrayColorSpace gray(nullptr);
  Tarvoni::CCalGrayColorSpace cal(nullptr);
  struct CCalResources : interp_test::CTableResources {
    Tarvoni::IPDFColorSpace* Cal = nullptr;
    bool ColorSpace(const char* name, Tarvoni::TContentColorSpace& out) override {
      if (std::string(name) != "/Cal") return CTableResources::ColorSpace(name, out);
      out.Kind = Tarvoni::esCalGray;
      out.Components = 1;
      out.Space = Cal;
      return true;
    }
    std::int32_t Pattern(const char* name, Tarvoni::TNestedContent&) override {
      return std::string(name) == "/P1" ? 2 : 0;  // a shading pattern
    }
  };
  Tarvoni::IPDFColorSpace* const devices[3] = {&rgb, &cmyk, &gray};
  const Tarvoni::CContentColorTarget target(Tarvoni::esDeviceCMYK, false, devices);
  const struct {
    const char* Content;
    std::vector<const char*> Has;
    std::vector<const char*> HasNot;
  } kCases[] = {
      {"1 0 0 rg 0 0 5 5 re f 0.5 G 0 0 m 5 5 l S", {"0 1 1 0 k\n", " K\n"}, {" rg\n", " G\n"}},
      {"/Cal cs 0 0 5 5 re f /Cal cs 0.5 sc 1 1 2 2 re f", {"0 0 0 1 k\n", " k\n1 1 2 2 re"}, {" cs\n", " sc\n"}},
      {"0 0 0 1 k 0 0 5 5 re f 0.2 0.3 0.4 0.5 K 0 0 m 5 5 l S", {"0 0 0 1 k\n", ".2 .3 .4 .5 K\n"}, {}},
      {"/CS0 cs 1 0 0 sc 0 0 5 5 re f", {"/CS0 cs\n1 0 0 scn\n"}, {" k\n"}},
      {"/Pattern cs /P1 scn 0 0 5 5 re f", {"/Pattern cs\n"}, {" k\n"}},
      // Inline images of other device spaces: their samples (red and
      // green, then a gray ramp in two bits) in the family, as hex text.
      {"BI /W 2 /H 1 /BPC 8 /CS /RGB /I true /F /AHx ID ff000000ff00> EI",
       {"BI /W 2 /H 1 /BPC 8 /CS /DeviceCMYK /I true /F /AHx ID 00ffff00ff00ff00> EI\n"}, {"/RGB"}},
      {"BI /W 4 /H 1 /BPC 2 /CS /G /F /AHx ID 1b> EI", {"/CS /DeviceCMYK /F /AHx ID 000000ff000000aa0000005500000000> EI"},
       {"/CS /G"}},
      {"BI /W 1 /H 1 /BPC 8 /CS /CMYK ID \001\002\003\004 EI", {"/CMYK ID \001\002\003\004 EI"}, {"/AHx"}},
      {"BI /W 1 /H 1 /IM true ID \001 EI", {"BI /W 1 /H 1 /IM true ID \001 EI"}, {"/AHx"}},
  };
  for (const auto& c : kCases) {
    rewriter_test::TRewrite run;
    auto resources = std::make_shared<CCalResources>();
    resources->Cal = &cal;
    run.Resources = resources;
    run.Colors = &target;
    const std::string out = run({c.Content});
    EXPECT_EQ(run.Code, 0) << c.Content;
    for (const char* has : c.Has) EXPECT_NE(out.find(has), std::string::npos) << c.Content << " gave\n" << out;
    for (const char* hasNot : c.HasNot) EXPECT_EQ(out.find(hasNot), std::string::npos) << c.Content << " gave\n" << out;
  }
}

} // namespace content_rewriter_test

namespace content_rewriter_test {

// A pattern is written as the content names it: one named without a
// Pattern space before it gets no space the content did not set.
TEST(ContentRewriter, PatternsAreWrittenWithTheSpacesTheContentSets) {
  struct CPatternResources : interp_test::CTableResources {
    std::int32_t Pattern(const char* name, Tarvoni::TNestedContent&) override {
      return std::string(name) == "/P1" ? 2 : 0;  // a shading pattern
    }
  };
  const struct {
    const char* Content;
    std::vector<const char*> Has;
    std::vector<const char*> HasNot;
  } kCases[] = {
      {"/P1 scn 0 0 5 5 re f", {"/P1 scn\n"}, {" cs\n"}},
      {"/P1 SCN 0 0 m 5 5 l S", {"/P1 SCN\n"}, {" CS\n"}},
      {"/Pattern cs /P1 scn 0 0 5 5 re f", {"/Pattern cs\n/P1 scn\n"}, {}},
      {"/Pattern CS /P1 SCN 0 0 m 5 5 l S", {"/Pattern CS\n/P1 SCN\n"}, {}},
  };
  for (const auto& c : kCases) {
    rewriter_test::TRewrite run;
    run.Resources = std::make_shared<CPatternResources>();
    const std::string out = run({c.Content});
    EXPECT_EQ(run.Code, 0) << c.Content;
    for (const char* has : c.Has) EXPECT_NE(out.find(has), std::string::npos) << c.Content << " gave\n" << out;
    for (const char* hasNot : c.HasNot) EXPECT_EQ(out.find(hasNot), std::string::npos) << c.Content << " gave\n" << out;
  }
}

} // namespace content_rewriter_test

namespace content_rewriter_test {

// A colour space operator sets the initial colour of its space, which is no
// pattern: a pattern named before it no longer paints, and one named after
// it is written again, as is a colour that sets the space's initial colour.
TEST(ContentRewriter, ASpaceSetAfterAPatternEndsThatPattern) {
  struct CPatternResources : interp_test::CTableResources {
    std::int32_t Pattern(const char* name, Tarvoni::TNestedContent&) override {
      return std::string(name) == "/P1" ? 2 : 0;  // a shading pattern
    }
  };
  const struct {
    const char* Content;
    const char* After;  // what the content after the first painting must hold
  } kCases[] = {
      {"/P1 scn 0 0 5 5 re f /Pattern cs /P1 scn 9 0 5 5 re f", "/Pattern cs\n/P1 scn\n"},
      {"/P1 SCN 0 0 m 5 5 l S /Pattern CS /P1 SCN 0 0 m 9 9 l S", "/Pattern CS\n/P1 SCN\n"},
      {"/Pattern cs /P1 scn 0 0 5 5 re f /Pattern cs 9 0 5 5 re f", "/Pattern cs\n9 0 5 5 re\n"},
      {"/Pattern CS /P1 SCN 0 0 m 5 5 l S /Pattern CS 0 0 m 9 9 l S", "/Pattern CS\n0 0 m\n"},
      {"/P1 scn 0 0 5 5 re f /DeviceGray cs 9 0 5 5 re f", "0 g\n9 0 5 5 re\n"},
      {"/P1 SCN 0 0 m 5 5 l S /DeviceGray CS 0 0 m 9 9 l S", "0 G\n0 0 m\n"},
      {"/P1 scn 0 0 5 5 re f 0 g 9 0 5 5 re f", "0 g\n9 0 5 5 re\n"},
      {"/P1 SCN 0 0 m 5 5 l S 0 G 0 0 m 9 9 l S", "0 G\n0 0 m\n"},
      {"/P1 scn 0 0 5 5 re f 0 sc 9 0 5 5 re f", "0 g\n9 0 5 5 re\n"},
      {"0 0 1 rg /P1 scn 0 0 5 5 re f 0 0 1 rg 9 0 5 5 re f", "0 0 1 rg\n9 0 5 5 re\n"},
      {"/P1 scn 0 0 5 5 re f /DeviceRGB cs 9 0 5 5 re f", "0 0 0 rg\n9 0 5 5 re\n"},
      {"/DeviceCMYK cs /P1 scn 0 0 5 5 re f /DeviceCMYK cs 9 0 5 5 re f", "0 0 0 1 k\n9 0 5 5 re\n"},
  };
  for (const auto& c : kCases) {
    rewriter_test::TRewrite run;
    run.Resources = std::make_shared<CPatternResources>();
    const std::string out = run({c.Content});
    EXPECT_EQ(run.Code, 0) << c.Content;
    std::size_t paint = out.find("\nf\n");
    if (paint == std::string::npos) paint = out.find("\nS\n");
    ASSERT_NE(paint, std::string::npos) << c.Content << " gave\n" << out;
    EXPECT_NE(out.find(c.After, paint), std::string::npos) << c.Content << " gave\n" << out;
  }
}

} // namespace content_rewriter_test

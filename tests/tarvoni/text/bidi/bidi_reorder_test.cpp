// Reordering of UTF-16 text for display: line handling, removed codes,
// mirroring, deep embeddings and the index-carrying variant.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_mempool.h"
#include "foundation/drv_unicode.h"
#include "foundation/drv_codepage.h"
#include "tarvoni/text/bidi/bidi_classes.h"
#include "tarvoni/text/bidi/bidi_levels.h"
#include "tarvoni/text/bidi/bidi_reorder.h"

namespace Tarvoni {
namespace {

using Units = std::vector<std::uint16_t>;

// Reorders a copy (with room for the terminating zero) and returns the
// units of the result; the zero after them is checked.
Units Reorder(Units text, std::int32_t paragraphLevel) {
  const auto length = static_cast<std::int32_t>(text.size());
  text.push_back(0xFFFF);  // must become the terminating zero
  const std::int32_t n = BidiReorderUTF16(text.data(), length, paragraphLevel);
  EXPECT_GE(n, 0);
  EXPECT_LE(n, length);
  if (length > 1) {
    EXPECT_EQ(text[static_cast<std::size_t>(n)], 0) << "no terminating zero";
  }
  text.resize(static_cast<std::size_t>(n));
  return text;
}

struct ReorderCase {
  const char* name;
  Units input;
  std::int32_t paragraphLevel;
  Units expected;
};

const ReorderCase kCases[] = {
    {"HebrewInLeftToRight", {0x05D0, 0x05D1, 0x05D2}, 0, {0x05D2, 0x05D1, 0x05D0}},
    {"ParenthesesMirrorInRightToLeft", {'(', 'a', ')'}, 1, {'(', 'a', ')'}},
    {"TrailingSpaceGoesToParagraphLevel", {'a', 'b', 'c', ' '}, 1, {' ', 'a', 'b', 'c'}},
    {"NumbersKeepDigitOrderButSwap", {'1', '2', ' ', '3', '4'}, 1, {'3', '4', ' ', '1', '2'}},
    {"EmbeddingCodesRemoved", {0x202B, 'a', 'b', 'c', 0x202C}, 0, {'a', 'b', 'c'}},
    {"ZeroWidthSpaceAndBomStay", {'a', 0x200B, 'b', 0xFEFF}, 0, {'a', 0x200B, 'b', 0xFEFF}},
    {"JoinersAndMarksRemoved", {'a', 0x200C, 0x200D, 'b', 0x200E, 0x200F, 'c'}, 0, {'a', 'b', 'c'}},
    {"LineEndsKeepTheirPlaces", {'a', 0x0D, 0x0A, 'b'}, 1, {'a', 0x0D, 0x0A, 'b'}},
    {"EmbeddingEndsAtLineEnd", {0x202E, 'a', 'b', 0x0A, 'c', 'd'}, 0, {'b', 'a', 0x0A, 'c', 'd'}},
    {"LaterLineAfterLostCharacters",
     {0x200F, 0x200F, 'x', 0x0A, 0x05D0, 0x05D1, ' ', 'a'},
     0,
     {'x', 0x0A, 0x05D1, 0x05D0, ' ', 'a'}},
    {"OperatorPairInRunSwaps", {0x05D0, 0x2A2D, 0x2A2E}, 1, {0x2A2D, 0x2A2E, 0x05D0}},
    {"ArabicLettersReverseAndDigitsStay", {0x0627, 0x0644, ' ', '1', '2'}, 0, {'1', '2', ' ', 0x0644, 0x0627}},
};

void PrintTo(const ReorderCase& c, std::ostream* os) { *os << c.name; }

class BidiReorder : public testing::TestWithParam<ReorderCase> {};

TEST_P(BidiReorder, GivesDisplayOrder) {
  EXPECT_EQ(Reorder(GetParam().input, GetParam().paragraphLevel), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, BidiReorder, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ReorderCase>& c) { return c.param.name; });

TEST(BidiReorderEdges, ShortTextIsLeftAloneWithoutTerminator) {
  for (std::uint16_t unit : {std::uint16_t(0x202B), std::uint16_t(0x200F), std::uint16_t('a')}) {
    std::uint16_t text[2] = {unit, 0xFFFF};
    EXPECT_EQ(BidiReorderUTF16(text, 1, 1), 1);
    EXPECT_EQ(text[0], unit);
    EXPECT_EQ(text[1], 0xFFFF);
  }
  std::uint16_t empty[1] = {0xFFFF};
  EXPECT_EQ(BidiReorderUTF16(empty, 0, 0), 0);
  EXPECT_EQ(empty[0], 0xFFFF);
}

TEST(BidiReorderEdges, SixtyTwoNestedEmbeddingsStopAtLevelSixty) {
  // LRE opens 2, 4, ... 60 (30 embeddings); the other 32 are refused but
  // counted, so the first 32 PDFs close nothing and the next 30 close the
  // valid ones.
  std::vector<TBidiClass> classes(62, bcLRE);
  classes.push_back(bcR);
  classes.insert(classes.end(), 32, bcPDF);
  classes.push_back(bcL);
  classes.insert(classes.end(), 30, bcPDF);
  classes.push_back(bcL);
  const TBidiLayout layout = BidiLayoutOfClasses(classes.data(), classes.size(), TBidiDirection::LeftToRight);
  EXPECT_EQ(layout.Levels[62], 61);
  EXPECT_EQ(layout.Levels[95], 60);
  EXPECT_EQ(layout.Levels[126], 0);
  // Every code goes from the text.
  Units text(62, 0x202A);
  text.push_back(0x05D0);
  text.insert(text.end(), 32, 0x202C);
  text.push_back('a');
  text.insert(text.end(), 30, 0x202C);
  text.push_back('b');
  EXPECT_EQ(Reorder(text, 0), (Units{0x05D0, 'a', 'b'}));
}

TEST(BidiReorderEdges, OverrideOpensAtLevelSixtyOneOnly) {
  Units deep(30, 0x202A);  // level 60
  deep.push_back(0x202E);  // RLO to 61
  deep.insert(deep.end(), {'x', 'y', 'z'});
  EXPECT_EQ(Reorder(deep, 0), (Units{'z', 'y', 'x'}));
  // While a refused code is open nothing opens, not even a level that
  // would fit: the override after it has no effect.
  Units refused(31, 0x202A);
  refused.push_back(0x202E);
  refused.insert(refused.end(), {'x', 'y', 'z'});
  EXPECT_EQ(Reorder(refused, 0), (Units{'x', 'y', 'z'}));
}

TEST(BidiReorderEdges, MirroringFollowsThePairTable) {
  EXPECT_EQ(BidiMirrorOf(0x2A2D), 0x2A2E);
  EXPECT_EQ(BidiMirrorOf(0x2A2E), 0x2A2D);
  EXPECT_EQ(BidiMirrorOf(0x2264), 0x2265);  // first of a run of pairs
  EXPECT_EQ(BidiMirrorOf(0x301B), 0x301A);  // last of the last run
  EXPECT_EQ(BidiMirrorOf(0x2215), 0x29F5);
  EXPECT_EQ(BidiMirrorOf(0xFF63), 0xFF62);
  EXPECT_EQ(BidiMirrorOf('a'), 'a');
  EXPECT_EQ(BidiMirrorOf(0x2254), 0x2255);
  EXPECT_EQ(BidiMirrorOf(0x2256), 0x2256);  // just past a run
}

TEST(BidiReorderEdges, ClassesFollowTheRepertoireOfItsTime) {
  EXPECT_EQ(BidiClassOf('A'), bcL);
  EXPECT_EQ(BidiClassOf(0x05D0), bcR);
  EXPECT_EQ(BidiClassOf(0x0627), bcAL);
  EXPECT_EQ(BidiClassOf(0x0661), bcAN);
  EXPECT_EQ(BidiClassOf(0x0300), bcNSM);
  EXPECT_EQ(BidiClassOf(0x2029), bcB);
  EXPECT_EQ(BidiClassOf(0x4E00), bcL);
  EXPECT_EQ(BidiClassOf(0xD83D), bcL);  // surrogate halves
  EXPECT_EQ(BidiClassOf(0xFFE8), bcON);
  EXPECT_EQ(BidiClassOf(0x2066), bcON);  // LRI came later
  EXPECT_EQ(BidiClassOf(0x061C), bcON);  // ALM came later
  EXPECT_EQ(BidiClassOf(0x08A0), bcON);  // unassigned then, AL now
}

TEST(BidiReorderIndexed, TakesDirectionFromTextAndCarriesIndexes) {
  DOCDRV::CMemPool pool(8, 1024);
  // Digits and a space, then Arabic letters: a right-to-left paragraph.
  std::uint16_t text[] = {'1', '2', ' ', 0x0627, 0x200F, 0x0644};
  std::int32_t map[] = {100, 101, 102, 103, 104, 105};
  ASSERT_EQ(BidiReorderIndexed(pool, text, map, 6), 5);
  EXPECT_EQ((Units(text, text + 5)), (Units{0x0644, 0x0627, ' ', '1', '2'}));
  EXPECT_EQ((std::vector<std::int32_t>(map, map + 5)), (std::vector<std::int32_t>{105, 103, 102, 100, 101}));
  // Without strong characters the paragraph is left-to-right; CR and LF
  // stay inside the one paragraph.
  std::uint16_t neutral[] = {'1', ' ', '-', 0x0D, '2'};
  EXPECT_EQ(BidiReorderIndexed(pool, neutral, nullptr, 5), 5);
  EXPECT_EQ((Units(neutral, neutral + 5)), (Units{'1', ' ', '-', 0x0D, '2'}));
  EXPECT_EQ(BidiReorderIndexed(pool, nullptr, nullptr, 5), 5);
}

TEST(BidiReorderForDisplay, ReturnsTextAndSourcePositions) {
  const auto line = ReorderForDisplay(u"ab \u05D0\u05D1 (c)", TBidiDirection::RightToLeft);
  EXPECT_EQ(line.Text, u"(c) \u05D1\u05D0 ab");
  EXPECT_EQ(line.Source, (std::vector<std::int32_t>{8, 7, 6, 5, 4, 3, 2, 0, 1}));
  // Characters beyond U+FFFF stay whole, even under an override.
  const auto wide = ReorderForDisplay(U"\u202E\U0001F600x\u202C", TBidiDirection::LeftToRight);
  EXPECT_EQ(wide.Text, U"x\U0001F600");
  EXPECT_EQ(wide.Source, (std::vector<std::int32_t>{2, 1}));
  EXPECT_EQ(ReorderForDisplay(u"\u05D0 a", TBidiDirection::FromText).Text, u"a \u05D0");
}

TEST(BidiCodePage, VisualHebrewComesBackInLogicalOrder) {
  DOCDRV::CUnicodeBuffers buffers;
  // cp862 0x80 and 0x81 are alef and bet, stored in visual order.
  const std::uint16_t* out = buffers.CodePageToUTF16(DOCDRV::cp862, "\x81\x80", &BidiReorderCodePageText);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out[0], 0x05D0);
  EXPECT_EQ(out[1], 0x05D1);
  EXPECT_EQ(out[2], 0);
}

}  // namespace
}  // namespace Tarvoni

// Arabic letters take the presentation form of their place in the word:
// dual-joining letters join both neighbours, right-joining ones only the
// letter before them, marks are passed over, lam and alef become one
// ligature; other text is left alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tarvoni/text/shaping/arabic_shaping.h"

namespace Tarvoni {
namespace {

TEST(ArabicShaping, LettersTakeTheFormsOfTheirPlaces) {
  const struct {
    const char* what;
    std::vector<std::uint16_t> text, shaped;
    std::vector<std::size_t> source;
  } cases[] = {
      // beh, yeh, teh: initial, medial, final.
      {"word of dual-joining letters", {0x0628, 0x064A, 0x062A}, {0xFE91, 0xFEF4, 0xFE96}, {0, 1, 2}},
      // dal, alef, reh: each joins nothing after it, so all stand alone.
      {"right-joining letters", {0x062F, 0x0627, 0x0631}, {0xFEA9, 0xFE8D, 0xFEAD}, {0, 1, 2}},
      // seen, lam, alef, meem: the lam-alef ligature joins the seen.
      {"lam-alef ligature", {0x0633, 0x0644, 0x0627, 0x0645}, {0xFEB3, 0xFEFC, 0xFEE1}, {0, 1, 3}},
      // beh, fatha, teh: the mark neither breaks nor takes a form.
      {"transparent mark", {0x0628, 0x064E, 0x062A}, {0xFE91, 0x064E, 0xFE96}, {0, 1, 2}},
      // beh, space, beh: words apart stay apart.
      {"two words", {0x0628, 0x0020, 0x0628}, {0xFE8F, 0x0020, 0xFE8F}, {0, 1, 2}},
      // tatweel joins like a letter.
      {"tatweel", {0x0628, 0x0640, 0x0628}, {0xFE91, 0x0640, 0xFE90}, {0, 1, 2}},
      // isolated lam-alef and a Persian letter.
      {"isolated ligature and gaf", {0x0644, 0x0622, 0x0020, 0x06AF, 0x0627}, {0xFEF5, 0x0020, 0xFB94, 0xFE8E},
       {0, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    std::vector<std::uint16_t> text = c.text;
    std::vector<std::size_t> source;
    EXPECT_TRUE(ShapeArabic(text, source)) << c.what;
    EXPECT_EQ(text, c.shaped) << c.what;
    EXPECT_EQ(source, c.source) << c.what;
  }
}

TEST(ArabicShaping, OtherTextIsLeftAlone) {
  std::vector<std::uint16_t> text = {'A', 0x05D0, 0x0661, 0x064E};
  const std::vector<std::uint16_t> before = text;
  std::vector<std::size_t> source;
  EXPECT_FALSE(ShapeArabic(text, source));
  EXPECT_EQ(text, before);
  EXPECT_EQ(source, (std::vector<std::size_t>{0, 1, 2, 3}));
}

// Every form shaping gives, alone, first, last and between tatweels, and
// every lam-alef ligature, stands for the letters it was made from; other
// codes stand for none.
TEST(ArabicShaping, FormsGiveBackTheirLetters) {
  std::size_t forms = 0;
  for (std::uint16_t letter = 0x0600; letter < 0x0700; ++letter) {
    for (const std::vector<std::uint16_t>& context :
         {std::vector<std::uint16_t>{letter}, {letter, 0x0640}, {0x0640, letter}, {0x0640, letter, 0x0640},
          {0x0644, letter}, {0x0640, 0x0644, letter}}) {
      std::vector<std::uint16_t> text = context;
      std::vector<std::size_t> source;
      if (!ShapeArabic(text, source)) continue;
      std::vector<std::uint16_t> back;
      for (std::uint16_t unit : text) {
        std::uint16_t letters[2] = {};
        const std::size_t n = ArabicFormLetters(unit, letters);
        if (n == 0) back.push_back(unit);
        else forms += n, back.insert(back.end(), letters, letters + n);
      }
      EXPECT_EQ(back, context) << std::hex << letter;
    }
  }
  EXPECT_GT(forms, 100u);
  std::uint16_t letters[2];
  for (std::uint32_t other : {0x41u, 0x0628u, 0x0640u, 0xFE7Fu, 0xFEFDu, 0xFB50u, 0x1FE8Du})
    EXPECT_EQ(ArabicFormLetters(other, letters), 0u) << std::hex << other;
}

} // namespace
} // namespace Tarvoni

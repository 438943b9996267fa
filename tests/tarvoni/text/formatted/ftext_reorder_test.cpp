// Display order of right-to-left stretches in a line of formatted text.
#include <gtest/gtest.h>

#include <string>

#include "tarvoni/text/formatted/ftext_reorder.h"

namespace ftext_reorder_test {

namespace {

std::u16string Reordered(std::u16string text, bool rightToLeft = false) {
  Tarvoni::ReorderLineForDisplay(reinterpret_cast<std::uint16_t*>(text.data()),
                                 static_cast<std::uint32_t>(text.size()), rightToLeft);
  return text;
}

} // namespace

TEST(FTextReorder, RightToLeftRunsAreReversedInALeftToRightLine) {
  struct Case {
    std::u16string logical, display;
  } cases[] = {
      {u"abc", u"abc"},
      {u"\u05D0\u05D1\u05D2", u"\u05D2\u05D1\u05D0"},
      // Blanks between Hebrew words belong to the stretch; the one before Latin does not.
      {u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD ok", u"\u05DD\u05DC\u05D5\u05E2 \u05DD\u05D5\u05DC\u05E9 ok"},
      {u"x \u0627\u0644\u0639 y", u"x \u0639\u0644\u0627 y"},
      // Numbers inside a right-to-left stretch keep their own order.
      {u"\u05D0 12 \u05D1", u"\u05D1 12 \u05D0"},
      // Paired characters are mirrored where they read right to left.
      {u"\u05D0(\u05D1)\u05D2", u"\u05D2(\u05D1)\u05D0"},
      // Tags and Latin words around the stretch keep their places.
      {u"\\ul#\u05D0\u05D1\\ul#", u"\\ul#\u05D1\u05D0\\ul#"},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(Reordered(c.logical), c.display);
  Tarvoni::ReorderLineForDisplay(nullptr, 5, false);  // no text, no crash
}

}  // namespace ftext_reorder_test

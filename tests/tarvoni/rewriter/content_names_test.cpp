// The names rewritten content uses decide which resources stay: none may be
// missed, whatever bytes stand before them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tarvoni/rewriter/content_names.h"

namespace content_names_test {

TEST(ContentNames, EveryNameCountsWhateverStandsBeforeIt) {
  const struct {
    const char* Name;
    std::string Content;
    const char* Expected;
  } kCases[] = {
      {"plain", "/F1 12 Tf", "/F1"},
      {"after a string", "(a\\)b) Tj /G1 gs", "/G1"},
      // Inline image data with an unbalanced parenthesis and a percent sign.
      {"after inline image data", std::string("BI /W 1 /H 1 ID (\x01%\x02 EI\nq /R44 Do Q", 35), "/R44"},
      {"escaped", "/A#20B Do", "/A B"},
      {"escaped as written", "/A#20B Do", "/A#20B"},
  };
  for (const auto& c : kCases) {
    std::set<std::string> names;
    Tarvoni::CollectContentNames(c.Content, names);
    EXPECT_EQ(names.count(c.Expected), 1u) << c.Name;
  }
}

} // namespace content_names_test

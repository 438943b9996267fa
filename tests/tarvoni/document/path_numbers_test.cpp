// Path operators are written by a fixed-point number writer: the content is
// byte for byte what the general formatter made of the same values.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/drv_format.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_template.h"

namespace path_numbers_test {

namespace {

// Draws pseudo-random paths through the page calls and checks the numbers in the page's content
// against text that Format builds from the same values. Each round adds to the page and to the
// expected string in the same order, so one comparison at the end covers all rounds and a single
// differing digit fails it. Content reads the stream while the page is still open, because closing
// a page compresses its content.
constexpr std::int32_t fmStroke = 4;

std::string Format(const char* format, double a, double b, double c, double d, double e = 0, double f = 0) {
  char out[256];
  const std::int32_t n = DOCDRV::FormatStr(out, out + sizeof(out) - 1, format, a, b, c, d, e, f);
  return std::string(out, static_cast<std::size_t>(n));
}

std::string Content(Tarvoni::CPDF& pdf) {
  DOCDRV::CStreamObj* stream = pdf.OpenPage()->CurrentStream();
  return std::string(reinterpret_cast<const char*>(stream->GetBuffer(0)), stream->GetSize());
}

} // namespace

TEST(PathNumbers, PathOperatorsMatchTheFormatter) {
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  ASSERT_EQ(pdf.Append(), 0);
  std::uint64_t seed = 99;
  auto next = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    // The upper 53 bits divided by 2^53 give a fraction from 0 up to 1, so the values run from
    // -300 to 900, and the fixed seed repeats them on every run.
    return static_cast<double>(seed >> 11) / 9007199254740992.0 * 1200.0 - 300.0;
  };
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    const double v[8] = {next(), next(), next(), next(), next(), next(), next(), next()};
    ASSERT_EQ(pdf.MoveTo(v[0], v[1]), 0);
    ASSERT_EQ(pdf.LineTo(v[2], v[3]), 0);
    ASSERT_EQ(pdf.Bezier_1_2_3(v[4], v[5], v[6], v[7], v[0], v[3]), 0);
    ASSERT_EQ(pdf.StrokePath(), 0);
    expected += Format("%.2f %.2f m\n%.2f %.2f l\n", v[0], v[1], v[2], v[3]);
    expected += Format("%.3f %.3f %.3f %.3f %.3f %.3f c\n", v[4], v[5], v[6], v[7], v[0], v[3]);
    ASSERT_EQ(pdf.Rectangle(v[4], v[5], v[6] / 4, v[7] / 4, fmStroke), 0);
    // The size can be negative, and the operator is expected with the lower corner and positive
    // sizes: v[4] = 100 with v[6] = -40 gives x2 = 90, so 90 is written with width 10.
    const double x2 = v[4] + v[6] / 4, y2 = v[5] + v[7] / 4;
    expected += Format("%.2f %.2f %.2f %.2f re\n", v[4] < x2 ? v[4] : x2, v[5] < y2 ? v[5] : y2,
                       x2 > v[4] ? x2 - v[4] : v[4] - x2, y2 > v[5] ? y2 - v[5] : v[5] - y2);
  }
  // The painting operators between the paths are the writer's own: the
  // numbers and their operators are compared.
  std::string numbers;
  const std::string content = Content(pdf);
  for (std::size_t at = 0; at < content.size();) {
    const std::size_t end = content.find('\n', at);
    const std::string line = content.substr(at, end - at + 1);
    // The blank before the letter is part of the match, so an operator that merely ends in the
    // same letter, such as cm, is not taken for c or m.
    if (line.size() > 2 && (line.compare(line.size() - 3, 3, " m\n") == 0 || line.compare(line.size() - 3, 3, " l\n") == 0 ||
                            line.compare(line.size() - 3, 3, " c\n") == 0 || line.compare(line.size() - 4, 4, " re\n") == 0))
      numbers += line;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  EXPECT_EQ(numbers, expected);
}

}  // namespace path_numbers_test

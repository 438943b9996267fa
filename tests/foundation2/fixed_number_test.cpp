// The fixed-point number writer of the content writer gives the bytes of
// the general formatter's "%.pf" for every value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "foundation/drv_format.h"
#include "foundation/drv_stream.h"

using namespace DOCDRV;

namespace {

// The precision goes into the format as a single character, so decimals must stay within 0 to 9; 2
// gives "%.2f".
std::string Formatted(double value, int decimals) {
  char format[8] = {'%', '.', static_cast<char>('0' + decimals), 'f', 0};
  char out[64];
  const std::int32_t n = FormatStr(out, out + sizeof(out) - 1, format, value);
  return std::string(out, static_cast<std::size_t>(n));
}

std::string Fixed(double value, int decimals) {
  char out[32];
  const std::int32_t n = FixedToStr(out, value, decimals);
  return std::string(out, static_cast<std::size_t>(n));
}

} // namespace

TEST(FixedNumber, MatchesTheFormatterOverManyValues) {
  std::vector<double> values = {0.0,     -0.0,     0.5,       -0.5,       0.005,          -0.005,  0.0049999,
                                0.995,   -0.995,   1.005,     2.675,      1e-9,           -1e-9,   123456.785,
                                99.9999, -99.9999, 2147483646.5, 2147483647.0, 3e9, -3e9, 1e300,
                                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::denorm_min()};
  // Values of drawings: coordinates, sizes and colour components.
  std::uint64_t seed = 12345;
  // The seed is fixed, so each run tests the same values and a mismatch can be reproduced.
  for (int i = 0; i < 200000; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    // The shift leaves 53 bits, which a double holds exactly, and dividing by 2^53 puts unit in
    // [0, 1).
    const double unit = static_cast<double>(seed >> 11) / 9007199254740992.0;
    // The exponent runs from -3 to 5, so scale goes from 0.001 to 100000. Subtracting 0.25 from
    // unit makes about a quarter of the values negative.
    const double scale = std::pow(10.0, static_cast<int>((seed >> 3) % 9) - 3);
    values.push_back((unit - 0.25) * scale);
    // 12345 gives 12.345 + 0.0005 = 12.3455, a near tie at three decimals that the binary value
    // decides.
    values.push_back(static_cast<double>((seed >> 20) % 100000) / 1000.0 + 0.0005);  // halves of the last digit
  }
  for (int k = 0; k <= 255; ++k) values.push_back(k / 255.0);
  for (double v : values)
    for (int decimals = 0; decimals <= 5; ++decimals)
      ASSERT_EQ(Fixed(v, decimals), Formatted(v, decimals)) << v << " with " << decimals << " decimals";
}

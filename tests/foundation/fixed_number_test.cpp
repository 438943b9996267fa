// The fixed-point number writer of the content writer gives the bytes of
// the general formatter's "%.pf" for every value, and both give those of
// the number form's definition in extended precision (kept here as the
// reference).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "foundation/drv_format.h"
#include "foundation/drv_stream.h"

namespace fixed_number_test {

using namespace DOCDRV;

namespace {

std::string Formatted(double value, int decimals) {
  char format[8] = {'%', '.', static_cast<char>('0' + decimals), 'f', 0};
  char out[64];
  const std::int32_t n = FormatStr(out, out + sizeof(out) - 1, format, value);
  return std::string(out, static_cast<std::size_t>(n));
}

// The number form as first written: every step in extended precision.
std::string Reference(double value, int decimals) {
  std::uint32_t e = 1;
  for (int i = 0; i < decimals; ++i) e *= 10;
  if (std::isnan(value)) value = 0.0;
  // Magnitudes of 2^31 and more are whole numbers, held below 2^63.
  if (std::fabs(value) >= 2147483648.0) {
    const long double whole = std::min(std::nearbyint(std::fabs(static_cast<long double>(value))), 9223372036854774784.0L);
    return (value < 0 ? "-" : "") + std::to_string(static_cast<std::uint64_t>(whole));
  }
  const auto n = static_cast<std::int32_t>(value);
  const bool negative = value < 0;
  const long double y = negative ? static_cast<long double>(value) - 1.0L : static_cast<long double>(value) + 1.0L;
  const auto c = static_cast<std::uint32_t>(std::fabs(static_cast<long double>(e) * (y - n)) + 0.5L);
  const std::uint32_t magnitude = n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
  std::string out = negative ? "-" : "";
  if (c == 2 * e) return out + std::to_string(magnitude + 1);
  std::string fraction = std::to_string(c);
  fraction[0] = '.';
  while (fraction.size() > 1 && fraction.back() == '0') fraction.pop_back();
  if (fraction.size() == 1) fraction.clear();
  if (n != 0) return out + std::to_string(magnitude) + fraction;
  if (c == e) return "0";
  return out + fraction;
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
  for (int i = 0; i < 50000; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    const double unit = static_cast<double>(seed >> 11) / 9007199254740992.0;
    const double scale = std::pow(10.0, static_cast<int>((seed >> 3) % 9) - 3);
    values.push_back((unit - 0.25) * scale);
    values.push_back(static_cast<double>((seed >> 20) % 100000) / 1000.0 + 0.0005);  // halves of the last digit
  }
  for (int k = 0; k <= 255; ++k) values.push_back(k / 255.0);
  // Halves of the last digit where the scaled fraction lies near a half.
  for (int k = 0; k < 20000; ++k) {
    values.push_back(k * 0.005);
    values.push_back(-k * 0.0005 - 1000);
    values.push_back(k * 0.125 + 0.00005);
  }
  for (double v : values)
    for (int decimals = 0; decimals <= 5; ++decimals) {
      const std::string reference = Reference(v, decimals);
      ASSERT_EQ(Fixed(v, decimals), reference) << v << " with " << decimals << " decimals";
      ASSERT_EQ(Formatted(v, decimals), reference) << v << " with " << decimals << " decimals";
    }
}

}  // namespace fixed_number_test

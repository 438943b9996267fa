#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/drv_utf8.h"

namespace utf8_test {

using namespace DOCDRV;

struct EncodeCase {
  std::uint32_t CodePoint;
  std::vector<std::uint8_t> Bytes;
};

// Each code point is written into a buffer filled with a marker byte, so a
// write past the encoded bytes shows up as a changed marker.
TEST(UTF8Test, EncodeCharWritesExactlyItsBytes) {
  const EncodeCase cases[] = {
      {0x41, {0x41}},
      {0x7FF, {0xDF, 0xBF}},
      {0x20AC, {0xE2, 0x82, 0xAC}},
      {0x1F600, {0xF0, 0x9F, 0x98, 0x80}},
      {0x200000, {0xF8, 0x88, 0x80, 0x80, 0x80}},
      {0x7FFFFFFF, {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}},
      {0x80000000, {}},
      {0xFFFFFFFF, {}},
  };
  for (const EncodeCase& c : cases) {
    std::array<std::uint8_t, 8> buf;
    buf.fill(0xEE);
    std::uint32_t n = UTF8EncodeChar(buf.data(), c.CodePoint);
    ASSERT_EQ(n, c.Bytes.size()) << std::hex << c.CodePoint;
    EXPECT_EQ(n, UTF8CharLength(c.CodePoint));
    EXPECT_EQ(std::vector<std::uint8_t>(buf.begin(), buf.begin() + n), c.Bytes) << std::hex << c.CodePoint;
    for (std::size_t k = n; k < buf.size(); ++k) EXPECT_EQ(buf[k], 0xEE) << std::hex << c.CodePoint;
  }
}

} // namespace utf8_test

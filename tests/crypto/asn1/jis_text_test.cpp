// ISO-2022-JP text converted to UCS-2 and UTF-8 through the JIS X 0208
// mapping, checked against Python's codec of the same standard.
#include "crypto/asn1/jis_text.h"

#include <gtest/gtest.h>

#include "crypto/asn1/string_kinds.h"
#include "crypto_test_util.h"

namespace jis_text_test {

namespace {

using namespace DOCDRV;
using crypto_test::Hex;
using crypto_test::ToHex;

// Row 1 of JIS X 0208 holds the punctuation where the standard mapping and
// the full-width forms part: 0x2140 is REVERSE SOLIDUS and 0x215D MINUS SIGN.
TEST(JisTextTest, RowOneFollowsTheStandardMapping) {
  const struct {
    std::uint8_t j1, j2;
    const char* ucs2;
    const char* utf8;
  } cases[] = {{0x21, 0x40, "005c", "5c"},    {0x21, 0x5D, "2212", "e28892"}, {0x21, 0x41, "301c", "e3809c"},
               {0x21, 0x3F, "ff0f", "efbc8f"}, {0x21, 0x5C, "ff0b", "efbc8b"}, {0x30, 0x21, "4e9c", "e4ba9c"}};
  for (const auto& c : cases) {
    std::uint8_t two[2] = {0, 0};
    ASSERT_EQ(JisToUcs2Char(c.j1, c.j2, two), 0);
    EXPECT_EQ(ToHex(two, 2), c.ucs2) << std::hex << (c.j1 << 8 | c.j2);
    const Bytes text = {0x1B, 0x24, 0x42, c.j1, c.j2};
    Bytes out;
    EXPECT_EQ(JisTextConvert(kUconvUtf8, text.data(), text.size(), &out, 16),
              static_cast<int>(std::string(c.utf8).size() / 2));
    EXPECT_EQ(ToHex(out), c.utf8);
  }
}

}  // namespace

}  // namespace jis_text_test

// ISO-2022-JP text converted to UCS-2 and UTF-8 through the JIS X 0208
// mapping, checked against Python's codec of the same standard.
#include "crypto/asn1/jis_text.h"

#include <gtest/gtest.h>

#include "crypto/asn1/string_kinds.h"
#include "crypto/error/crypto_error.h"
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

// A null source or a null output is refused with the null-buffer error
// (reason 2, location 32), never written through.
TEST(JisTextTest, NullBuffersAreRefused) {
  using Convert = int (*)(int, const std::uint8_t*, std::size_t, Bytes*, std::size_t);
  const std::uint8_t text[] = {0x41};
  const std::uint32_t nullBuffer = kErrNullPointer | kModUconv << 16 | 32u << 24;
  for (Convert convert : {&JisTextConvert, &EucTextConvert}) {
    Bytes out = {0x99};
    CryptoClearError();
    EXPECT_EQ(convert(kUconvUtf8, text, 1, nullptr, 64), -1);
    EXPECT_EQ(CryptoGetError(), nullBuffer);
    CryptoClearError();
    EXPECT_EQ(convert(kUconvUtf8, nullptr, 1, &out, 64), -1);
    EXPECT_EQ(CryptoGetError(), nullBuffer);
    EXPECT_TRUE(out.empty());
  }
}

}  // namespace

}  // namespace jis_text_test

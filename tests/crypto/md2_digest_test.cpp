// MD2 against the RFC 1319 vectors, fed whole, byte by byte and in chunks
// across the 16-byte block boundary.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "crypto/drv_md2.h"

namespace md2_digest_test {

namespace {

std::string MD2Hex(const std::string& data, std::size_t chunk = 0) {
  DOCDRV::CMD2 md2;
  if (chunk == 0) md2.Update(data.data(), data.size());
  for (std::size_t i = 0; chunk && i < data.size(); i += chunk)
    md2.Update(data.data() + i, std::min(chunk, data.size() - i));
  char hex[33];
  md2.FinalHex(hex);
  return hex;
}

}  // namespace

TEST(Md2Digest, Rfc1319Vectors) {
  const std::pair<std::string, const char*> vectors[] = {
      {"", "8350E5A3E24C153DF2275C9F80692773"},
      {"a", "32EC01EC4A6DAC72C0AB96FB34C0B5D1"},
      {"abc", "DA853B0D3F88D99B30283A69E6DED6BB"},
      {"message digest", "AB4F496BFB2A530B219FF33031FE06B0"},
      {"abcdefghijklmnopqrstuvwxyz", "4E8DDFF3650292AB5A4108C3AA47940B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "DA33DEF2A42DF13975352846C30338CD"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "D5976F79D83D3A0DC9806C3C66F3EFD8"},
  };
  for (const auto& v : vectors) {
    EXPECT_EQ(MD2Hex(v.first), v.second) << v.first;
    EXPECT_EQ(MD2Hex(v.first, 1), v.second) << v.first;
    EXPECT_EQ(MD2Hex(v.first, 15), v.second) << v.first;
  }
  // Final starts the context again: a second digest of the same input agrees.
  DOCDRV::CMD2 md2;
  char first[33], second[33];
  md2.Update("abc", 3);
  md2.FinalHex(first);
  md2.Update("abc", 3);
  md2.FinalHex(second);
  EXPECT_STREQ(first, second);
}

}  // namespace md2_digest_test

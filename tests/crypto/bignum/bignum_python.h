#pragma once
// Big numbers from and to the hexadecimal text Python's integers use, for
// tests whose results a python3 script checks.

#include <cstdio>
#include <string>
#include <vector>

#include "crypto/bignum/bignum.h"
#include "crypto_test_util.h"

namespace crypto_test {

inline DOCDRV::BigNum BnFromHexText(const std::string& hex, bool negative = false) {
  const Bytes b = Hex(hex.size() % 2 ? "0" + hex : hex);
  DOCDRV::BigNum n;
  EXPECT_EQ(DOCDRV::BnFromBytes(n, b.size(), b.data()), 0);
  n.negative = negative && n.used ? 1 : 0;
  return n;
}

// Signed hexadecimal text, as Python's hex() writes it.
inline std::string BnPythonText(const DOCDRV::BigNum& n) {
  if (!n.used) return "0x0";
  // Through the words: bytes stop one short of the full 129 words.
  std::vector<std::uint32_t> words(static_cast<std::size_t>(n.used));
  DOCDRV::BnToWords(n, n.used, words.data());
  std::string hex;
  char digits[9];
  for (std::uint32_t w : words) {
    std::snprintf(digits, sizeof(digits), "%08x", w);
    hex += digits;
  }
  hex.erase(0, hex.find_first_not_of('0'));
  return (n.negative ? "-0x" : "0x") + hex;
}

}  // namespace crypto_test

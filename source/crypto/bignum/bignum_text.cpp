#include "crypto/bignum/bignum_text.h"

#include <algorithm>
#include <cstdio>

namespace DOCDRV {

std::string BnBytesText(const BigNum& n) {
  std::vector<std::uint8_t> b(static_cast<std::size_t>(std::max(1, BnByteLength(n))));
  BnToBytes(n, b.size(), b.data());
  std::string s = "  ";
  char t[4];
  for (std::size_t i = 0; i < b.size(); ++i) {
    std::snprintf(t, sizeof(t), "%02x", b[i]);
    s += t;
    if (i + 1 < b.size()) s += (i % 16 == 15) ? ":\n  " : ":";
  }
  return s + "\n";
}

std::string BnWordsText(const BigNum& n) {
  std::string s = n.negative ? "-0x" : "+0x";
  char t[16];
  for (int i = n.used; i-- > 0;) {
    std::snprintf(t, sizeof(t), "%.8x", n.words[static_cast<std::size_t>(i)]);
    s += t;
  }
  return s + ", t=" + std::to_string(n.used) + "\n";
}

}  // namespace DOCDRV

/*
 * Formats big numbers as hexadecimal text for diagnostics. One form goes through big-endian bytes,
 * the other two walk the used words from the top down. Zero shows the difference: the byte form
 * still prints one word, "00:00:00:00:", while the word forms print no digits and t=0.
 */
#include "crypto/bignum/bignum_text.h"

#include <algorithm>
#include <cstdio>

namespace DOCDRV {

std::string BnBytesText(const BigNum& n, int indent) {
  const std::string margin(static_cast<std::size_t>(std::max(0, indent)), ' ');
  // Whole 32-bit words, so a word's leading zero bytes show; five words
  // (twenty bytes) to a line.
  const std::size_t words = static_cast<std::size_t>(std::max(1, (BnByteLength(n) + 3) / 4));
  std::vector<std::uint8_t> b(4 * words);
  BnToBytes(n, b.size(), b.data());
  std::string s;
  char t[4];
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i % 20 == 0) s += margin;
    std::snprintf(t, sizeof(t), "%.2x:", b[i]);
    s += t;
    if (i % 20 == 19 || i + 1 == b.size()) s += "\n";
  }
  return s;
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

std::string BnWordListText(const BigNum& n) {
  std::string s;
  char t[16];
  for (int i = n.used; i-- > 0;) {
    // The comma after the last word stays, so 65537 gives "0x00010001,, t=1".
    std::snprintf(t, sizeof(t), "0x%.8x,", n.words[static_cast<std::size_t>(i)]);
    s += t;
  }
  return s + ", t=" + std::to_string(n.used) + "\n";
}

}  // namespace DOCDRV

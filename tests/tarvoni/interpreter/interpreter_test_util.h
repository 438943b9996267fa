/*
 * Stateless text helpers, defined inline so that several test sources can include them: one
 * encodes UTF-16 code units as UTF-8 bytes, the other cuts text at its newlines.
 */
#pragma once
// Helpers of the interpreter tests: UTF-16 to UTF-8, whitespace
// normalisation, and the list of corpus files.

#include <cstdint>
#include <string>
#include <vector>

namespace interp_test {

inline std::string Utf8(const std::vector<std::uint16_t>& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t c = text[i];
    // Both halves must be there before they are joined, and the low one is then consumed: D83D
    // DE00 gives 1F600, written as F0 9F 98 80. A lone half stays as it is and takes the
    // three-byte form.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Lines of a command's output.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t nl = text.find('\n', at);
    const std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    // Empty lines are dropped, so "a\n\nb" gives two entries and empty output gives none.
    if (!line.empty()) out.push_back(line);
    // A last line without a newline still counts, and moving to the end stops the loop.
    at = nl == std::string::npos ? text.size() : nl + 1;
  }
  return out;
}

} // namespace interp_test

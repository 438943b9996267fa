#pragma once

// glibc's iconv as the reference decoder the code-page tests compare with.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

class IconvPeer {
 public:
  explicit IconvPeer(const char* charset) : m_Cd(iconv_open("UTF-32LE", charset)) {}
  ~IconvPeer() {
    if (Ok()) iconv_close(m_Cd);
  }
  IconvPeer(const IconvPeer&) = delete;
  IconvPeer& operator=(const IconvPeer&) = delete;

  bool Ok() const { return m_Cd != reinterpret_cast<iconv_t>(-1); }

  // Decodes one complete text from the initial state. False when iconv
  // rejects it (an invalid or incomplete sequence).
  bool Decode(const std::vector<std::uint8_t>& in, std::vector<std::uint32_t>& out) {
    out.clear();
    iconv(m_Cd, nullptr, nullptr, nullptr, nullptr);
    std::vector<char> src(in.begin(), in.end());
    std::vector<char> dst(4 * in.size() + 64);
    char* ip = src.data();
    size_t il = src.size();
    char* op = dst.data();
    size_t ol = dst.size();
    if (iconv(m_Cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) return false;
    if (iconv(m_Cd, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1)) return false;
    size_t n = (dst.size() - ol) / 4;
    for (size_t i = 0; i < n; ++i) {
      const auto* p = reinterpret_cast<const unsigned char*>(dst.data() + 4 * i);
      out.push_back(p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24);
    }
    return true;
  }

 private:
  iconv_t m_Cd;
};

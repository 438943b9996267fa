#pragma once
// Windows metafiles for the converter tests, put together record by record
// (16-bit words): a placeable header when a box is given, the standard
// header, the records and the end record.

#include <cstdint>
#include <string>
#include <vector>

namespace wmftest {

using Bytes = std::vector<std::uint8_t>;

class WmfWriter {
 public:
  // Without a placeable header when unitsPerInch is 0.
  WmfWriter(std::vector<std::int16_t> box, std::uint16_t unitsPerInch, std::uint16_t objects) {
    if (unitsPerInch) {
      Word32(0x9AC6CDD7u);
      Word(0);
      for (std::int16_t v : box) Word(static_cast<std::uint16_t>(v));
      Word(unitsPerInch);
      Word32(0);
      // The checksum: every word before it XORed.
      std::uint16_t sum = 0;
      for (std::size_t i = 0; i < 20; i += 2) sum ^= static_cast<std::uint16_t>(m_Bytes[i] | (m_Bytes[i + 1] << 8));
      Word(sum);
    }
    m_Header = m_Bytes.size();
    Word(1);
    Word(9);
    Word(0x300);
    Word32(0);
    Word(objects);
    Word32(0);
    Word(0);
  }
  WmfWriter& Rec(std::uint16_t function, const std::vector<std::uint16_t>& params) {
    return Raw(static_cast<std::uint32_t>(3 + params.size()), function, params);
  }
  // A record whose size field says what it is told.
  WmfWriter& Raw(std::uint32_t sizeWords, std::uint16_t function, const std::vector<std::uint16_t>& params) {
    Word32(sizeWords);
    Word(function);
    for (std::uint16_t p : params) Word(p);
    return *this;
  }
  Bytes Finish() {
    Rec(0, {});
    const auto words = static_cast<std::uint32_t>((m_Bytes.size() - m_Header) / 2);
    for (int i = 0; i < 4; ++i) m_Bytes[m_Header + 6 + i] = static_cast<std::uint8_t>(words >> (8 * i));
    return m_Bytes;
  }
  Bytes Unfinished() const { return m_Bytes; }

 private:
  void Word(std::uint16_t w) {
    m_Bytes.push_back(static_cast<std::uint8_t>(w));
    m_Bytes.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  void Word32(std::uint32_t w) {
    Word(static_cast<std::uint16_t>(w));
    Word(static_cast<std::uint16_t>(w >> 16));
  }
  Bytes m_Bytes;
  std::size_t m_Header = 0;
};

inline std::uint16_t Lo(std::uint32_t v) { return static_cast<std::uint16_t>(v); }
inline std::uint16_t Hi(std::uint32_t v) { return static_cast<std::uint16_t>(v >> 16); }
inline std::uint16_t S(std::int32_t v) { return static_cast<std::uint16_t>(static_cast<std::int16_t>(v)); }

// 8-bit text as words, padded with a zero byte to a whole word.
inline std::vector<std::uint16_t> TextWords(const std::string& text) {
  std::vector<std::uint16_t> out;
  for (std::size_t i = 0; i < text.size(); i += 2)
    out.push_back(static_cast<std::uint16_t>(static_cast<std::uint8_t>(text[i]) |
                                             (i + 1 < text.size() ? static_cast<std::uint8_t>(text[i + 1]) << 8 : 0)));
  return out;
}

// A logical font of the given height (negative: em height) named face.
inline std::vector<std::uint16_t> FontParams(std::int16_t height, const std::string& face) {
  std::vector<std::uint16_t> p = {S(height), 0, 0, 0, 400, 0, 0, 0, 0};
  std::string name = face;
  name.resize(32, '\0');
  const std::vector<std::uint16_t> words = TextWords(name);
  p.insert(p.end(), words.begin(), words.end());
  return p;
}

} // namespace wmftest

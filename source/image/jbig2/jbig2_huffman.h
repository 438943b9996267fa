// Huffman coding of JBIG2 symbol dictionaries and text regions: table lines
// with their prefix codes, the fifteen standard tables, the bit reader and
// the code assignment for user tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/jbig2/jbig2_bitmap.h"

namespace DOCDRV {

class CJB2Decoder;

// One line of a table; a table ends with an end line (kind kEnd).
struct TJB2HuffLine {
  enum TKind : std::int32_t { kEnd = -1, kOOB = -2, kLower = -3 };
  std::int32_t RangeLow = 0;
  std::uint32_t PrefLen = 0;
  std::int32_t RangeLen = 0;  // 0..32 value bits, or a TKind
  std::uint32_t Code = 0;
};

// The standard tables, 1 to 15 (each ends with its end line).
const TJB2HuffLine* JB2StandardTable(std::int32_t number);

// Orders the n lines (followed by their end line) by prefix length, drops
// lines of length 0 and assigns the prefix codes.
void AssignHuffCodes(std::vector<TJB2HuffLine>& lines);

// A user table defined by a code table segment.
class CJB2CodeTable : public CJB2Segment {
 public:
  explicit CJB2CodeTable(std::uint32_t number = 0) noexcept : CJB2Segment(number) {}
  std::int32_t GetKind() const override { return kCodeTable; }
  const std::vector<TJB2HuffLine>* GetLines() const override { return &Lines; }
  std::vector<TJB2HuffLine> Lines;  // ends with its end line
};

// Reads bits from the decoder's input at its current position.
class CJB2HuffReader {
 public:
  explicit CJB2HuffReader(CJB2Decoder& decoder) : m_Decoder(decoder) {}
  std::uint32_t ReadBit();
  std::uint32_t ReadBits(std::uint32_t n);
  void Align() { m_BitsLeft = 0; }
  // Whether every further bit is one beyond the end of the data (reads 0).
  bool AtEnd() const;
  // false for OOB or when no line matches.
  bool Decode(std::int32_t& value, const TJB2HuffLine* table);

 private:
  CJB2Decoder& m_Decoder;
  std::uint32_t m_Buffer = 0;
  std::uint32_t m_BitsLeft = 0;
};

} // namespace DOCDRV

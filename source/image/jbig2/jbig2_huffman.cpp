/*
 * Turns prefix lengths into canonical prefix codes and decodes integers with them, one bit at a
 * time. Compact definitions of the standard tables pass through BuildTable and AssignHuffCodes on
 * first use, and JB2StandardTable then hands out pointers into that shared static store.
 * CJB2HuffReader pulls bytes from the decoder's own input position, so Huffman values and
 * whole-byte reads share one stream, and a caller must align the reader before it goes back to
 * bytes. Decode depends on the order AssignHuffCodes leaves behind: lines sorted by prefix length
 * and closed by an end line.
 */
#include "image/jbig2/jbig2_huffman.h"

#include <algorithm>

#include "image/jbig2/jbig2_decoder.h"

namespace DOCDRV {

namespace {

// A standard table as published: the value lines, then the lower range
// line (prefix length 0 when the table has none), the upper range line and
// the OOB line (when the table has one).
struct TStdLine {
  std::uint32_t PrefLen;
  std::int32_t RangeLen;
  std::int32_t RangeLow;
};

// Initializers give value lines, lower line, upper line, OOB flag and OOB length in that order;
// OOBLen is read only when HasOOB is set.
struct TStdTable {
  std::vector<TStdLine> Lines;  // value lines
  TStdLine Lower, Upper;
  bool HasOOB;
  std::uint32_t OOBLen;
};

// The order of the pushes matters: lines of equal prefix length get ascending codes in the order
// they stand here, so moving the lower, upper or OOB line would change the codes.
std::vector<TJB2HuffLine> BuildTable(const TStdTable& t) {
  std::vector<TJB2HuffLine> lines;
  // The field order differs between the two structs: TStdLine starts with the prefix length,
  // TJB2HuffLine with the low value.
  for (const TStdLine& l : t.Lines) lines.push_back({l.RangeLow, l.PrefLen, l.RangeLen, 0});
  lines.push_back({t.Lower.RangeLow, t.Lower.PrefLen, TJB2HuffLine::kLower, 0});
  // The upper range needs no kind of its own: it is an ordinary line whose 32 value bits are added
  // to its low value.
  lines.push_back({t.Upper.RangeLow, t.Upper.PrefLen, 32, 0});
  if (t.HasOOB) lines.push_back({0, t.OOBLen, TJB2HuffLine::kOOB, 0});
  lines.push_back({0, 0, TJB2HuffLine::kEnd, 0});
  AssignHuffCodes(lines);
  return lines;
}

const std::vector<std::vector<TJB2HuffLine>>& StandardTables() {
  // Built once, then only read; codes follow from the prefix lengths.
  static const std::vector<std::vector<TJB2HuffLine>> tables = [] {
    const TStdTable defs[15] = {
        {{{1, 4, 0}, {2, 8, 16}, {3, 16, 272}}, {0, 32, -1}, {3, 32, 65808}, false, 0},
        {{{1, 0, 0}, {2, 0, 1}, {3, 0, 2}, {4, 3, 3}, {5, 6, 11}}, {0, 32, -1}, {6, 32, 75}, true, 6},
        {{{8, 8, -256}, {1, 0, 0}, {2, 0, 1}, {3, 0, 2}, {4, 3, 3}, {5, 6, 11}}, {8, 32, -257}, {7, 32, 75}, true, 6},
        {{{1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 3, 4}, {5, 6, 12}}, {0, 32, -1}, {5, 32, 76}, false, 0},
        {{{7, 8, -255}, {1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 3, 4}, {5, 6, 12}}, {7, 32, -256}, {6, 32, 76}, false, 0},
        {{{5, 10, -2048}, {4, 9, -1024}, {4, 8, -512}, {4, 7, -256}, {5, 6, -128}, {5, 5, -64}, {4, 5, -32},
          {2, 7, 0}, {3, 7, 128}, {3, 8, 256}, {4, 9, 512}, {4, 10, 1024}},
         {6, 32, -2049}, {6, 32, 2048}, false, 0},
        {{{4, 9, -1024}, {3, 8, -512}, {4, 7, -256}, {5, 6, -128}, {5, 5, -64}, {4, 5, -32}, {4, 5, 0},
          {5, 5, 32}, {5, 6, 64}, {4, 7, 128}, {3, 8, 256}, {3, 9, 512}, {3, 10, 1024}},
         {5, 32, -1025}, {5, 32, 2048}, false, 0},
        {{{8, 3, -15}, {9, 1, -7}, {8, 1, -5}, {9, 0, -3}, {7, 0, -2}, {4, 0, -1}, {2, 1, 0}, {5, 0, 2},
          {6, 0, 3}, {3, 4, 4}, {6, 1, 20}, {4, 4, 22}, {4, 5, 38}, {5, 6, 70}, {5, 7, 134}, {6, 7, 262},
          {7, 8, 390}, {6, 10, 646}},
         {9, 32, -16}, {9, 32, 1670}, true, 2},
        {{{8, 4, -31}, {9, 2, -15}, {8, 2, -11}, {9, 1, -7}, {7, 1, -5}, {4, 1, -3}, {3, 1, -1}, {3, 1, 1},
          {5, 1, 3}, {6, 1, 5}, {3, 5, 7}, {6, 2, 39}, {4, 5, 43}, {4, 6, 75}, {5, 7, 139}, {5, 8, 267},
          {6, 8, 523}, {7, 9, 779}, {6, 11, 1291}},
         {9, 32, -32}, {9, 32, 3339}, true, 2},
        {{{7, 4, -21}, {8, 0, -5}, {7, 0, -4}, {5, 0, -3}, {2, 2, -2}, {5, 0, 2}, {6, 0, 3}, {7, 0, 4},
          {8, 0, 5}, {2, 6, 6}, {5, 5, 70}, {6, 5, 102}, {6, 6, 134}, {6, 7, 198}, {6, 8, 326}, {6, 9, 582},
          {6, 10, 1094}, {7, 11, 2118}},
         {8, 32, -22}, {8, 32, 4166}, true, 2},
        {{{1, 0, 1}, {2, 1, 2}, {4, 0, 4}, {4, 1, 5}, {5, 1, 7}, {5, 2, 9}, {6, 2, 13}, {7, 2, 17}, {7, 3, 21},
          {7, 4, 29}, {7, 5, 45}, {7, 6, 77}},
         {0, 32, 0}, {7, 32, 141}, false, 0},
        {{{1, 0, 1}, {2, 0, 2}, {3, 1, 3}, {5, 0, 5}, {5, 1, 6}, {6, 1, 8}, {7, 0, 10}, {7, 1, 11}, {7, 2, 13},
          {7, 3, 17}, {7, 4, 25}, {8, 5, 41}},
         {0, 32, 0}, {8, 32, 73}, false, 0},
        {{{1, 0, 1}, {3, 0, 2}, {4, 0, 3}, {5, 0, 4}, {4, 1, 5}, {3, 3, 7}, {6, 1, 15}, {6, 2, 17}, {6, 3, 21},
          {6, 4, 29}, {6, 5, 45}, {7, 6, 77}},
         {0, 32, 0}, {7, 32, 141}, false, 0},
        {{{3, 0, -2}, {3, 0, -1}, {1, 0, 0}, {3, 0, 1}, {3, 0, 2}}, {0, 32, 0}, {0, 32, 0}, false, 0},
        {{{7, 4, -24}, {6, 2, -8}, {5, 1, -4}, {4, 0, -2}, {3, 0, -1}, {1, 0, 0}, {3, 0, 1}, {4, 0, 2},
          {5, 1, 3}, {6, 2, 5}, {7, 4, 9}},
         {7, 32, -25}, {7, 32, 25}, false, 0},
    };
    std::vector<std::vector<TJB2HuffLine>> built;
    for (const TStdTable& t : defs) built.push_back(BuildTable(t));
    return built;
  }();
  // The vectors are not changed after this, so pointers to their lines stay valid for callers that
  // keep them.
  return tables;
}

} // namespace

// A number outside 1 to 15 gives nullptr, which Decode treats as a table that matches nothing.
const TJB2HuffLine* JB2StandardTable(std::int32_t number) {
  if (number < 1 || number > 15) return nullptr;
  return StandardTables()[static_cast<std::size_t>(number - 1)].data();
}

void AssignHuffCodes(std::vector<TJB2HuffLine>& lines) {
  // The last line is the end line; the others are ordered stably by length.
  if (lines.empty()) return;
  const TJB2HuffLine end = lines.back();
  lines.pop_back();
  std::vector<TJB2HuffLine> kept;
  kept.reserve(lines.size() + 1);
  for (const TJB2HuffLine& l : lines)
    if (l.PrefLen != 0) kept.push_back(l);
  // The sort must be stable, because ties in length are resolved by table order.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const TJB2HuffLine& a, const TJB2HuffLine& b) { return a.PrefLen < b.PrefLen; });
  std::uint32_t code = 0;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i == 0) {
      code = 0;
    } else {
      // Each code is the previous one plus 1, extended with zeros to the new length. Standard
      // table 1 has lengths 1, 2, 3, 3 and gets 0, 10, 110, 111 in binary. A shift of 32 or more
      // is undefined for a 32-bit value, hence the separate case.
      const std::uint32_t shift = kept[i].PrefLen - kept[i - 1].PrefLen;
      code = shift >= 32 ? 0 : (code + 1) << shift;
    }
    kept[i].Code = code;
  }
  kept.push_back(end);
  lines.swap(kept);
}

// Bits come highest first. A byte is fetched only when its first bit is needed, so the decoder's
// position is always just past the byte in use.
std::uint32_t CJB2HuffReader::ReadBit() {
  if (m_BitsLeft == 0) {
    m_Buffer = m_Decoder.ReadU8();
    m_BitsLeft = 8;
  }
  --m_BitsLeft;
  return (m_Buffer >> m_BitsLeft) & 1;
}

bool CJB2HuffReader::AtEnd() const { return m_BitsLeft == 0 && m_Decoder.Position() >= m_Decoder.End(); }

std::uint32_t CJB2HuffReader::ReadBits(std::uint32_t n) {
  std::uint32_t v = 0;
  // Bit by bit keeps the order rules simple; tables read few bits per value.
  for (std::uint32_t i = 0; i < n; ++i) v = (v << 1) | ReadBit();
  return v;
}

// Because lines are sorted by length, the prefix only ever grows and no bit is read twice. With
// standard table 1, the bits 10 match the second line, and 8 more bits of 00000101 give 16 + 5 =
// 21. On false, value is left untouched, so callers preset it.
bool CJB2HuffReader::Decode(std::int32_t& value, const TJB2HuffLine* table) {
  if (!table) return false;
  // Prefixes longer than 32 bits (user tables may define them) are compared
  // by their last 32 bits, as their codes are kept.
  std::uint32_t bits = 0, read = 0;
  for (const TJB2HuffLine* line = table; line->RangeLen != TJB2HuffLine::kEnd; ++line) {
    while (read < line->PrefLen) {
      bits = (bits << 1) | ReadBit();
      ++read;
    }
    if (bits != line->Code) continue;
    switch (line->RangeLen) {
      case TJB2HuffLine::kOOB: return false;
      case TJB2HuffLine::kLower:
        // The lower range counts downwards from its low value: with -257, an offset of 0 gives
        // -257 and 3 gives -260. Unsigned arithmetic lets extreme offsets wrap instead of
        // overflowing a signed type.
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(line->RangeLow) - ReadBits(32));
        return true;
      case 0: value = line->RangeLow; return true;
      default:
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(line->RangeLow) +
                                          ReadBits(static_cast<std::uint32_t>(line->RangeLen)));
        return true;
    }
  }
  return false;
}

} // namespace DOCDRV

// Huffman tables of the JBIG2 decoder: standard tables, the bit reader,
// code assignment and code table segments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/jbig2/jbig2_decoder.h"

namespace jbig2_huffman_test {

namespace {

using DOCDRV::TJB2HuffLine;

// Packs a string of '0' and '1' (spaces ignored) into bytes.
std::vector<std::uint8_t> Bits(const std::string& text) {
  std::vector<std::uint8_t> out;
  int n = 0;
  for (char c : text) {
    if (c == ' ') continue;
    if (n % 8 == 0) out.push_back(0);
    if (c == '1') out.back() |= static_cast<std::uint8_t>(0x80 >> (n % 8));
    ++n;
  }
  return out;
}

struct THuffCase {
  int Table;
  const char* Input;
  bool HasValue;
  std::int32_t Value;
};

class JBIG2StandardTable : public ::testing::TestWithParam<THuffCase> {};

TEST_P(JBIG2StandardTable, DecodesTheValue) {
  const THuffCase& c = GetParam();
  const std::vector<std::uint8_t> data = Bits(c.Input);
  DOCDRV::CJB2Decoder decoder(nullptr, nullptr);
  decoder.Open(data.data(), data.size(), nullptr);
  std::int32_t value = 12345;
  EXPECT_EQ(decoder.Huff().Decode(value, DOCDRV::JB2StandardTable(c.Table)), c.HasValue);
  if (c.HasValue) {
    EXPECT_EQ(value, c.Value);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, JBIG2StandardTable,
    ::testing::Values(THuffCase{1, "0 0101", true, 5}, THuffCase{1, "10 00000000", true, 16},
                      THuffCase{2, "111111", false, 0},
                      THuffCase{3, "1111110 00000000 00000000 00000000 00000101", true, 80},
                      THuffCase{3, "11111111 00000000 00000000 00000000 00000011", true, -260},
                      THuffCase{6, "00 0000011", true, 3}, THuffCase{8, "01", false, 0},
                      THuffCase{11, "1111011 000", true, 21}, THuffCase{15, "0", true, 0},
                      THuffCase{15, "1111100 1111", true, -9}, THuffCase{15, "1111111 00000000 00000000 00000000 00000001", true, 26}));

TEST(JBIG2HuffReader, ReadsAcrossBytesMostSignificantFirst) {
  const std::vector<std::uint8_t> data = {0xA5, 0x12, 0x34, 0x56, 0xE0};
  DOCDRV::CJB2Decoder decoder(nullptr, nullptr);
  decoder.Open(data.data(), data.size(), nullptr);
  EXPECT_EQ(decoder.Huff().ReadBits(3), 5u);
  // The 5 bits left of 0xA5, three whole bytes, the top 3 bits of 0xE0.
  EXPECT_EQ(decoder.Huff().ReadBits(32), (0x05u << 27) | (0x123456u << 3) | 7u);
  decoder.Huff().Align();
  EXPECT_EQ(decoder.Huff().ReadBits(8), 0u);  // past the end
}

// Running out of data is not an error: every bit beyond the end reads as 0.
TEST(JBIG2HuffReader, ReadsZeroBitsFarBeyondTheEnd) {
  const std::vector<std::uint8_t> data = {0xC3};
  DOCDRV::CJB2Decoder decoder(nullptr, nullptr);
  decoder.Open(data.data(), data.size(), nullptr);
  EXPECT_EQ(decoder.Huff().ReadBits(8), 0xC3u);
  std::uint32_t ones = 0;
  for (int i = 0; i < 4096; ++i) ASSERT_NO_THROW(ones |= decoder.Huff().ReadBits(8)) << "byte " << i;
  EXPECT_EQ(ones, 0u);
}

TEST(JBIG2AssignHuffCodes, EqualLengthsKeepTheirOrderAndZeroLengthsDropOut) {
  std::vector<TJB2HuffLine> lines = {{10, 2, 0, 0}, {20, 0, 0, 0}, {30, 1, 0, 0}, {40, 2, 0, 0},
                                     {0, 0, TJB2HuffLine::kEnd, 0}};
  DOCDRV::AssignHuffCodes(lines);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].RangeLow, 30);
  EXPECT_EQ(lines[0].Code, 0u);
  EXPECT_EQ(lines[1].RangeLow, 10);
  EXPECT_EQ(lines[1].Code, 2u);
  EXPECT_EQ(lines[2].RangeLow, 40);
  EXPECT_EQ(lines[2].Code, 3u);
  EXPECT_EQ(lines[3].RangeLen, TJB2HuffLine::kEnd);

  std::vector<TJB2HuffLine> empty = {{1, 0, 0, 0}, {0, 0, TJB2HuffLine::kEnd, 0}};
  DOCDRV::AssignHuffCodes(empty);
  const std::vector<std::uint8_t> data = {0x00, 0xFF};
  DOCDRV::CJB2Decoder decoder(nullptr, nullptr);
  decoder.Open(data.data(), data.size(), nullptr);
  std::int32_t value = 0;
  EXPECT_FALSE(decoder.Huff().Decode(value, empty.data()));
}

// A code table segment followed by a text region that uses it is covered
// by the corpus stream with custom tables; here a table whose range is
// empty keeps only its range and OOB lines.
TEST(JBIG2CodeTable, EmptyRangeHasOnlyRangeAndOOBLines) {
  std::vector<std::uint8_t> stream = {
      0, 0, 0, 1, 53, 0, 1, 0, 0, 0, 12,  // header: segment 1, type 53, page 1, 12 bytes
      0x01 | (1 << 1) | (0 << 4),         // HTOOB, prefix lengths of 2 bits, range lengths of 1 bit
      0, 0, 0, 5, 0, 0, 0, 5,             // HTLOW = HTHIGH = 5
      0x6C, 0, 0};                        // prefix lengths 01 10 11: lower, upper, OOB
  DOCDRV::CJB2SegmentList globals;
  DOCDRV::CJB2Decoder decoder(nullptr, nullptr);
  decoder.DecodeGlobals(stream.data(), stream.size(), globals);
  ASSERT_FALSE(decoder.Failed());
  const DOCDRV::CJB2Segment* table = globals.Find(1);
  ASSERT_NE(table, nullptr);
  const std::vector<TJB2HuffLine>& lines = *table->GetLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].RangeLen, TJB2HuffLine::kLower);
  EXPECT_EQ(lines[0].RangeLow, 4);
  EXPECT_EQ(lines[1].RangeLen, 32);
  EXPECT_EQ(lines[1].RangeLow, 5);
  EXPECT_EQ(lines[2].RangeLen, TJB2HuffLine::kOOB);
  EXPECT_EQ(lines[3].RangeLen, TJB2HuffLine::kEnd);
}

// A user table may give prefixes longer than 32 bits; they are read whole.
TEST(JBIG2HuffReader, DecodesPrefixesLongerThan32Bits) {
  std::vector<TJB2HuffLine> lines = {{5, 1, 0, 0}, {7, 40, 0, 0}, {0, 0, TJB2HuffLine::kEnd, 0}};
  DOCDRV::AssignHuffCodes(lines);
  const std::vector<std::uint8_t> data = Bits("1000 0000 00000000 00000000 00000000 00000000 1000 0000");
  DOCDRV::CJB2Decoder decoder(nullptr, nullptr);
  decoder.Open(data.data(), data.size(), nullptr);
  std::int32_t value = 0;
  ASSERT_TRUE(decoder.Huff().Decode(value, lines.data()));
  EXPECT_EQ(value, 7);
  EXPECT_EQ(decoder.Huff().ReadBits(1), 1u);  // the 40 prefix bits, no more, were read
}

// Code table segments of one table: the lines they define, in code order.
struct TTableCase {
  const char* Name;
  std::uint8_t Flags;
  std::int32_t Low, High;
  const char* LineBits;
  std::vector<TJB2HuffLine> Lines;  // RangeLow, PrefLen, RangeLen; the end line follows
};

class JBIG2CodeTableLines : public ::testing::TestWithParam<TTableCase> {};

TEST_P(JBIG2CodeTableLines, DefinesTheLines) {
  const TTableCase& c = GetParam();
  const std::vector<std::uint8_t> bits = Bits(c.LineBits);
  std::vector<std::uint8_t> stream = {0, 0, 0, 1, 53, 0, 1, 0, 0, 0, static_cast<std::uint8_t>(9 + bits.size()),
                                      c.Flags};
  for (std::int32_t v : {c.Low, c.High})
    for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<std::uint8_t>(v >> shift));
  stream.insert(stream.end(), bits.begin(), bits.end());
  DOCDRV::CJB2SegmentList globals;
  DOCDRV::CJB2Decoder decoder(nullptr, nullptr);
  decoder.DecodeGlobals(stream.data(), stream.size(), globals);
  ASSERT_FALSE(decoder.Failed());
  const DOCDRV::CJB2Segment* table = globals.Find(1);
  ASSERT_NE(table, nullptr);
  const std::vector<TJB2HuffLine>& lines = *table->GetLines();
  ASSERT_EQ(lines.size(), c.Lines.size() + 1);
  for (std::size_t i = 0; i < c.Lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].RangeLow, c.Lines[i].RangeLow);
    EXPECT_EQ(lines[i].PrefLen, c.Lines[i].PrefLen);
    EXPECT_EQ(lines[i].RangeLen, c.Lines[i].RangeLen);
  }
  EXPECT_EQ(lines.back().RangeLen, TJB2HuffLine::kEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Segments, JBIG2CodeTableLines,
    ::testing::Values(
        // A range length of 40 steps the range by 2^8; prefix lengths of 2
        // bits, range lengths of 8 bits.
        TTableCase{"RangeLengthAbove32", (1 << 1) | (7 << 4), 0, 300, "01 00101000 10 00000110 11 11",
                   {{0, 1, 40}, {256, 2, 6}, {-1, 3, TJB2HuffLine::kLower}, {300, 3, 32}}},
        // Prefix and range lengths of 4 bits; the data holds two lines of
        // the range 0..40: the others, and the range lines, read as
        // prefix length 0 and drop out.
        TTableCase{"DataEndsWithinTheRange", (3 << 1) | (3 << 4), 0, 40, "0001 0010 0010 0011",
                   {{0, 1, 2}, {4, 2, 3}}}),
    [](const ::testing::TestParamInfo<TTableCase>& p) { return std::string(p.param.Name); });

} // namespace

}  // namespace jbig2_huffman_test

// The MQ arithmetic decoder of JBIG2 at the end of its data.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image/jbig2/jbig2_arith.h"

namespace jbig2_arith_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Decisions over 64 cycling contexts, far more than the data can code.
std::vector<std::int32_t> Decisions(const Bytes& data, std::size_t count, DOCDRV::CJB2ArithDecoder& mq) {
  std::vector<std::uint8_t> contexts(64, 0);
  mq.InitDec(data.data(), data.data() + data.size());
  std::vector<std::int32_t> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) out.push_back(mq.Decode(contexts.data(), static_cast<std::uint32_t>(i % 64)));
  return out;
}

struct TEndCase {
  const char* Name;
  Bytes Data;
  Bytes Twin;             // decodes to the same decisions
  std::size_t LastRead;   // bytes of Data the decoder may have fetched
};

class JBIG2ArithEnd : public ::testing::TestWithParam<TEndCase> {};

// Running out of data, or meeting a marker, is not an error: decoding goes
// on as if 0x00 bytes followed (1 bits at a marker, which stays unread).
TEST_P(JBIG2ArithEnd, DecodingGoesOn) {
  const TEndCase& c = GetParam();
  DOCDRV::CJB2ArithDecoder mq, twin;
  std::vector<std::int32_t> decided, expected;
  ASSERT_NO_THROW(decided = Decisions(c.Data, 40000, mq));
  expected = Decisions(c.Twin, 40000, twin);
  EXPECT_EQ(decided, expected);
  EXPECT_LE(mq.Position(), c.Data.data() + c.LastRead);
}

Bytes Padded(Bytes data, std::size_t zeros) {
  data.insert(data.end(), zeros, 0);
  return data;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, JBIG2ArithEnd,
    ::testing::Values(TEndCase{"EarlyEnd", {0x12, 0x34, 0x56}, Padded({0x12, 0x34, 0x56}, 8192), 3},
                      TEndCase{"Marker", {0x12, 0xFF, 0xAC, 0x55, 0x66, 0x77}, {0x12, 0xFF, 0xAC}, 3}),
    [](const ::testing::TestParamInfo<TEndCase>& p) { return std::string(p.param.Name); });

struct TStuffedCase {
  Bytes Data;
  const char* Decisions;  // on one context, cleared first
};

class JBIG2ArithStuffed : public ::testing::TestWithParam<TStuffedCase> {};

// After 0xFF a byte 0x80..0x8F is no marker but data carrying 7 bits; such a
// byte overflows the code register, and the decisions follow the standard's
// inverted register all the same (as other decoders read damaged files).
TEST_P(JBIG2ArithStuffed, HighByteAfterFFDecodesAsTheStandardDoes) {
  const TStuffedCase& c = GetParam();
  DOCDRV::CJB2ArithDecoder mq;
  std::uint8_t context = 0;
  mq.InitDec(c.Data.data(), c.Data.data() + c.Data.size());
  std::string decided;
  for (std::size_t i = 0; i < std::char_traits<char>::length(c.Decisions); ++i)
    decided += static_cast<char>('0' + mq.Decode(&context, 0));
  EXPECT_EQ(decided, c.Decisions);
}

INSTANTIATE_TEST_SUITE_P(Streams, JBIG2ArithStuffed,
                         ::testing::Values(TStuffedCase{{0xFF, 0x8F, 0x8F}, "011010101001101100001010"},
                                           TStuffedCase{{0xFF, 0x80, 0x12, 0x34}, "011010101010101010001110"},
                                           TStuffedCase{{0x12, 0xFF, 0x85, 0x40}, "011111010111110101011111"}));

} // namespace

}  // namespace jbig2_arith_test

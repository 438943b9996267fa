// The segment loop of the JBIG2 decoder: what it tells the error log.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/drv_errlog.h"
#include "image/jbig2/jbig2_decoder.h"

namespace jbig2_decoder_test {

namespace {

// Log entries name the decoder as their source and carry no object number
// or offset.
TEST(JBIG2Decoder, LogEntriesNameTheDecoder) {
  const std::vector<std::uint8_t> data = {
      0, 0, 0, 0, 48, 0, 1, 0, 0, 0, 19,  // page information, 8 x 2
      0, 0, 0, 8, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 1, 60, 0, 1, 0, 0, 0, 2, 0xAB, 0xCD,  // an unknown segment type
      0, 0, 0, 2, 49, 0, 1, 0, 0, 0, 0};           // end of page
  DOCDRV::CErrLog log;
  DOCDRV::CJB2Decoder decoder(&log, nullptr);
  decoder.Open(data.data(), data.size(), nullptr);
  decoder.DecodeSegments();
  EXPECT_FALSE(decoder.Failed());
  ASSERT_EQ(log.Count(), 1);
  const DOCDRV::TErrLogEntry& e = *log.Entry(0);
  EXPECT_STREQ(e.Message, "Unknown JBIG2 segment type!");
  EXPECT_STREQ(e.SrcFile, "image/drv_jbig2");
  EXPECT_GT(e.SrcLine, 0);
  EXPECT_EQ(e.ObjNum, -1);
  EXPECT_EQ(e.Offset, -1);
}

} // namespace

}  // namespace jbig2_decoder_test

// Halftone regions: every grid cell draws its pattern with the region's
// combination operator, however much the patterns overlap and however wide
// the grid, as long as the work stays within what a real page needs.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/drv_errlog.h"
#include "image/jbig2/jbig2_decoder.h"

namespace jbig2_halftone_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using DOCDRV::CJB2Bitmap;

// Builds embedded-organisation segments.
struct TStream {
  Bytes Data;
  void U8(std::uint32_t v) { Data.push_back(static_cast<std::uint8_t>(v)); }
  void U16(std::uint32_t v) { U8(v >> 8), U8(v); }
  void U32(std::uint32_t v) { U16(v >> 16), U16(v); }
  void Header(std::uint32_t number, std::uint8_t type, std::vector<std::uint8_t> referred, std::uint32_t length) {
    U32(number);
    U8(type);
    U8(static_cast<std::uint32_t>(referred.size()) << 5);
    for (std::uint8_t r : referred) U8(r);
    U8(1);  // page 1
    U32(length);
  }
};

struct TGrid {
  const char* Name;
  std::int32_t Width, Height;      // page and region
  std::int32_t PatternSize;        // one square pattern
  std::uint32_t Cells, Rows;       // HGW, HGH
  std::uint16_t StepX;             // HRX (HRY 0, origin 0)
  std::int32_t Operator;           // HCOMBOP
  std::uint32_t NoiseSeed;         // data of the pattern dictionary
};

Bytes Noise(std::size_t n, std::uint32_t seed) {
  Bytes out(n);
  for (auto& b : out) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(seed >> 16);
  }
  return out;
}

// A page with one pattern dictionary of one arithmetically coded pattern
// and one immediate halftone region drawing it along the grid.
Bytes MakeStream(const TGrid& g) {
  TStream s;
  s.Header(0, 48, {}, 19);
  s.U32(static_cast<std::uint32_t>(g.Width)), s.U32(static_cast<std::uint32_t>(g.Height));
  s.U32(0), s.U32(0), s.U8(0), s.U16(0);
  const Bytes noise = Noise(64, g.NoiseSeed);
  s.Header(1, 16, {}, 7 + static_cast<std::uint32_t>(noise.size()));
  s.U8(0), s.U8(static_cast<std::uint32_t>(g.PatternSize)), s.U8(static_cast<std::uint32_t>(g.PatternSize)), s.U32(0);
  s.Data.insert(s.Data.end(), noise.begin(), noise.end());
  s.Header(2, 22, {1}, 17 + 1 + 20);
  s.U32(static_cast<std::uint32_t>(g.Width)), s.U32(static_cast<std::uint32_t>(g.Height)), s.U32(0), s.U32(0), s.U8(0);
  s.U8(static_cast<std::uint32_t>(g.Operator) << 4);
  s.U32(g.Cells), s.U32(g.Rows), s.U32(0), s.U32(0), s.U16(g.StepX), s.U16(0);
  return s.Data;
}

class JBIG2HalftoneGrid : public ::testing::TestWithParam<TGrid> {};

TEST_P(JBIG2HalftoneGrid, DrawsEveryCell) {
  const TGrid& g = GetParam();
  const Bytes data = MakeStream(g);
  DOCDRV::CErrLog log;
  DOCDRV::CJB2Decoder decoder(&log, nullptr);
  decoder.Open(data.data(), data.size(), nullptr);
  decoder.DecodeSegments();
  ASSERT_FALSE(decoder.Failed()) << std::hex << decoder.FailureCode();
  EXPECT_EQ(log.Count(), 0);
  const auto* dict = static_cast<const DOCDRV::CJB2Pattern*>(decoder.FindSegment(1));
  ASSERT_NE(dict, nullptr);
  ASSERT_EQ(dict->Count, 1u);
  const CJB2Bitmap& pattern = *dict->Patterns[0];
  std::int32_t black = 0;
  for (std::int32_t y = 0; y < pattern.Height; ++y)
    for (std::int32_t x = 0; x < pattern.Width; ++x) black += pattern.GetPixel(x, y);
  ASSERT_GT(black, 0) << "the fixture needs a pattern with black pixels";

  // The expected page: the pattern combined at every cell, pixel by pixel.
  std::vector<std::uint8_t> expected(static_cast<std::size_t>(g.Width) * g.Height, 0);
  for (std::uint32_t mg = 0; mg < g.Rows; ++mg)
    for (std::uint32_t ng = 0; ng < g.Cells; ++ng) {
      const std::int64_t cx = (std::int64_t(ng) * g.StepX) >> 8, cy = std::int64_t(mg) * g.StepX >> 8;
      for (std::int32_t y = 0; y < pattern.Height; ++y)
        for (std::int32_t x = 0; x < pattern.Width; ++x) {
          const std::int64_t px = cx + x, py = cy + y;
          if (px >= g.Width || py >= g.Height) continue;
          std::uint8_t& e = expected[static_cast<std::size_t>(py) * g.Width + static_cast<std::size_t>(px)];
          const std::uint8_t bit = static_cast<std::uint8_t>(pattern.GetPixel(x, y));
          e = g.Operator == CJB2Bitmap::kXor ? static_cast<std::uint8_t>(e ^ bit) : static_cast<std::uint8_t>(e | bit);
        }
    }
  std::int64_t differ = 0, marked = 0;
  for (std::int32_t y = 0; y < g.Height; ++y)
    for (std::int32_t x = 0; x < g.Width; ++x) {
      const std::uint8_t e = expected[static_cast<std::size_t>(y) * g.Width + static_cast<std::size_t>(x)];
      differ += decoder.Page().GetPixel(x, y) != e;
      marked += e;
    }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(marked, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Grids, JBIG2HalftoneGrid,
    ::testing::Values(
        // 64-pixel patterns every 2 pixels: each page pixel is covered up to
        // 1024 times, 40 million pixels composed in all.
        TGrid{"PatternsOverlapHeavily", 200, 200, 64, 100, 100, 512, CJB2Bitmap::kXor, 7},
        // 70000 cells in a row: a single pattern needs no bitplane, so the
        // grid may be wider than a bitplane could be.
        TGrid{"GridWiderThanABitplane", 70000, 1, 1, 70000, 1, 256, CJB2Bitmap::kOr, 1}),
    [](const ::testing::TestParamInfo<TGrid>& p) { return std::string(p.param.Name); });

// A pattern dictionary whose patterns have no width holds empty patterns;
// a halftone region drawing them leaves its background.
TEST(JBIG2PatternDictionary, PatternsWithoutWidthAreEmpty) {
  TStream s;
  s.Header(0, 48, {}, 19);
  s.U32(20), s.U32(10), s.U32(0), s.U32(0), s.U8(0), s.U16(0);
  s.Header(1, 16, {}, 7 + 8);
  s.U8(0), s.U8(0), s.U8(4), s.U32(1);  // HDPW 0, HDPH 4, two patterns
  s.Data.insert(s.Data.end(), 8, 0);
  s.Header(2, 22, {1}, 17 + 1 + 20 + 8);
  s.U32(20), s.U32(10), s.U32(0), s.U32(0), s.U8(0);
  s.U8(0x80);  // HDEFPIXEL 1
  s.U32(4), s.U32(2), s.U32(0), s.U32(0), s.U16(1024), s.U16(0);
  s.Data.insert(s.Data.end(), 8, 0);
  DOCDRV::CErrLog log;
  DOCDRV::CJB2Decoder decoder(&log, nullptr);
  decoder.Open(s.Data.data(), s.Data.size(), nullptr);
  decoder.DecodeSegments();
  ASSERT_FALSE(decoder.Failed()) << std::hex << decoder.FailureCode();
  const auto* dict = static_cast<const DOCDRV::CJB2Pattern*>(decoder.FindSegment(1));
  ASSERT_NE(dict, nullptr);
  ASSERT_EQ(dict->Count, 2u);
  for (std::uint32_t g = 0; g < 2; ++g) {
    EXPECT_EQ(dict->Patterns[g]->Width, 0);
    EXPECT_EQ(dict->Patterns[g]->Height, 4);
  }
  for (std::int32_t y = 0; y < 10; ++y)
    for (std::int32_t x = 0; x < 20; ++x) ASSERT_EQ(decoder.Page().GetPixel(x, y), 1) << x << "," << y;
}

// A grid of as many cells as its region has pixels decodes, also beyond
// 2^25 cells with two patterns (a Letter page at 1200 dpi with 2-pixel cells
// has more): one MMR bitplane of white rows selects pattern 0 everywhere.
TEST(JBIG2HalftoneRegion, GridOfOneCellPerPixelOnALargePage) {
  constexpr std::uint32_t kSide = 5793;  // kSide * kSide > 2^25
  TStream s;
  s.Header(0, 48, {}, 19);
  s.U32(kSide), s.U32(kSide), s.U32(0), s.U32(0), s.U8(0), s.U16(0);
  const Bytes noise = Noise(64, 3);
  s.Header(1, 16, {}, 7 + static_cast<std::uint32_t>(noise.size()));
  s.U8(0), s.U8(1), s.U8(1), s.U32(1);  // two 1 x 1 patterns
  s.Data.insert(s.Data.end(), noise.begin(), noise.end());
  // Each white row of the plane is one vertical-0 code, one bit.
  const std::uint32_t planeBytes = (kSide + 7) / 8 + 8;
  s.Header(2, 22, {1}, 17 + 1 + 20 + planeBytes);
  s.U32(kSide), s.U32(kSide), s.U32(0), s.U32(0), s.U8(0);
  s.U8(0x01);  // MMR bitplanes, OR
  s.U32(kSide), s.U32(kSide), s.U32(0), s.U32(0), s.U16(256), s.U16(0);
  s.Data.insert(s.Data.end(), planeBytes, 0xFF);
  DOCDRV::CErrLog log;
  DOCDRV::CJB2Decoder decoder(&log, nullptr);
  decoder.Open(s.Data.data(), s.Data.size(), nullptr);
  decoder.DecodeSegments();
  ASSERT_FALSE(decoder.Failed()) << std::hex << decoder.FailureCode();
  const auto* dict = static_cast<const DOCDRV::CJB2Pattern*>(decoder.FindSegment(1));
  ASSERT_NE(dict, nullptr);
  ASSERT_EQ(dict->Count, 2u);
  const std::int32_t bit = dict->Patterns[0]->GetPixel(0, 0);
  const std::int32_t last = static_cast<std::int32_t>(kSide) - 1;
  for (std::int32_t i = 0; i <= last; i += 97) {
    EXPECT_EQ(decoder.Page().GetPixel(i, i), bit) << i;
    EXPECT_EQ(decoder.Page().GetPixel(last - i, i), bit) << i;
  }
  EXPECT_EQ(decoder.Page().GetPixel(last, last), bit);
}

} // namespace

}  // namespace jbig2_halftone_test

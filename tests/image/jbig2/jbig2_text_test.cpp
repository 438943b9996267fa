// Text regions: where symbol instances land for each reference corner and
// transposition, decoded from a hand-made Huffman-coded instance.
#include <gtest/gtest.h>

#include <vector>

#include "image/jbig2/jbig2_decoder.h"

namespace jbig2_text_test {

namespace {

// One strip with one instance of symbol 0 at T = 20, S = 0: DT 1 (B.11
// "0", so STRIPT = -1), DT 21 ("1111011 000"), DFS 0 (B.6 "00 0000000"),
// ID 0 (one plain bit), IDS OOB (B.8 "01").
const std::vector<std::uint8_t> kOneInstance = {0x7B, 0x00, 0x02};

struct TPlacement {
  bool Transposed;
  std::int32_t Corner;  // 0 bottom left, 1 top left, 2 bottom right, 3 top right
  std::int32_t SymbolWidth, SymbolHeight;
  std::int32_t X, Y;  // where the symbol's top-left pixel lands
};

class JBIG2TextPlacement : public ::testing::TestWithParam<TPlacement> {};

TEST_P(JBIG2TextPlacement, PlacesTheSymbolAtItsCorner) {
  const TPlacement& c = GetParam();
  DOCDRV::CJB2Bitmap symbol(c.SymbolWidth, c.SymbolHeight);
  symbol.AllocData();
  symbol.Fill(0xFF);
  DOCDRV::CJB2Bitmap* symbols[1] = {&symbol};
  DOCDRV::TJB2TextParams p;
  p.SBW = p.SBH = 40;
  p.SBHUFF = true;
  p.SBHUFFFS = DOCDRV::JB2StandardTable(6);
  p.SBHUFFDS = DOCDRV::JB2StandardTable(8);
  p.SBHUFFDT = DOCDRV::JB2StandardTable(11);
  p.SBNUMINSTANCES = 1;
  p.REFCORNER = c.Corner;
  p.TRANSPOSED = c.Transposed;
  p.SBSYMS = symbols;
  p.SBNUMSYMS = 1;
  p.SBSYMCODELEN = 1;
  DOCDRV::CJB2Decoder decoder(nullptr, nullptr);
  decoder.Open(kOneInstance.data(), kOneInstance.size(), nullptr);
  const std::int32_t rat[4] = {0, 0, 0, 0};
  std::unique_ptr<DOCDRV::CJB2Bitmap> region = decoder.DecodeTextRegion(p, rat);
  std::int32_t minX = 99, minY = 99, maxX = -1, maxY = -1, count = 0;
  for (std::int32_t y = 0; y < 40; ++y)
    for (std::int32_t x = 0; x < 40; ++x)
      if (region->GetPixel(x, y)) {
        minX = std::min(minX, x), minY = std::min(minY, y), maxX = std::max(maxX, x), maxY = std::max(maxY, y);
        ++count;
      }
  EXPECT_EQ(minX, c.X);
  EXPECT_EQ(minY, c.Y);
  EXPECT_EQ(maxX, c.X + c.SymbolWidth - 1);
  EXPECT_EQ(maxY, c.Y + c.SymbolHeight - 1);
  EXPECT_EQ(count, c.SymbolWidth * c.SymbolHeight);
}

INSTANTIATE_TEST_SUITE_P(Corners, JBIG2TextPlacement,
                         ::testing::Values(TPlacement{false, 0, 3, 10, 0, 11}, TPlacement{false, 1, 3, 10, 0, 20},
                                           TPlacement{false, 3, 3, 10, 0, 20}, TPlacement{true, 3, 6, 4, 15, 0},
                                           TPlacement{true, 1, 6, 4, 20, 0}));

TEST(JBIG2TextRegion, WithoutInstancesIsTheBackground) {
  DOCDRV::TJB2TextParams p;
  p.SBW = 9;
  p.SBH = 2;
  p.SBDEFPIXEL = 1;
  p.SBHUFF = true;
  p.SBHUFFDT = DOCDRV::JB2StandardTable(11);
  const std::vector<std::uint8_t> data = {0x00};
  DOCDRV::CJB2Decoder decoder(nullptr, nullptr);
  decoder.Open(data.data(), data.size(), nullptr);
  std::unique_ptr<DOCDRV::CJB2Bitmap> region = decoder.DecodeTextRegion(p, nullptr);
  for (std::int32_t y = 0; y < 2; ++y)
    for (std::int32_t x = 0; x < 9; ++x) EXPECT_EQ(region->GetPixel(x, y), 1);
}

} // namespace

}  // namespace jbig2_text_test

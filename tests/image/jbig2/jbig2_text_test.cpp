// Text regions: where symbol instances land for each reference corner and
// transposition, decoded from a hand-made Huffman-coded instance, and how
// many overlapping instances a region takes.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "foundation/drv_exception.h"
#include "image/image_errors.h"
#include "image/jbig2/jbig2_decoder.h"
#include "test_build.h"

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

// Many instances of one 100 x 100 symbol at the same spot of a 100 x 100
// region: every value is coded by the one-bit code "0" (DT 0, DFS 0, ID 0,
// IDS -99, which brings CURS back to 0), so zero bytes describe them all.
struct TPile {
  std::uint32_t Instances;
  bool Decodes;  // or fails: far more work than any real page
};

class JBIG2TextPile : public ::testing::TestWithParam<TPile> {};

TEST_P(JBIG2TextPile, ComposesEveryInstanceWithinTheBudget) {
  DOCDRV::CJB2Bitmap symbol(100, 100);
  symbol.AllocData();
  symbol.Fill(0xFF);
  DOCDRV::CJB2Bitmap* symbols[1] = {&symbol};
  std::vector<DOCDRV::TJB2HuffLine> zero = {{0, 1, 0, 0}, {0, 0, DOCDRV::TJB2HuffLine::kEnd, 0}};
  std::vector<DOCDRV::TJB2HuffLine> back = {{-99, 1, 0, 0}, {0, 0, DOCDRV::TJB2HuffLine::kEnd, 0}};
  DOCDRV::AssignHuffCodes(zero);
  DOCDRV::AssignHuffCodes(back);
  DOCDRV::TJB2TextParams p;
  p.SBW = p.SBH = 100;
  p.SBHUFF = true;
  p.SBHUFFFS = p.SBHUFFDT = zero.data();
  p.SBHUFFDS = back.data();
  p.SBNUMINSTANCES = GetParam().Instances;
  p.REFCORNER = 1;
  p.SBCOMBOP = DOCDRV::CJB2Bitmap::kXor;
  p.SBSYMS = symbols;
  p.SBNUMSYMS = 1;
  p.SBSYMCODELEN = 1;
  const std::vector<std::uint8_t> data(8, 0);
  DOCDRV::CJB2Decoder decoder(nullptr, nullptr);
  decoder.Open(data.data(), data.size(), nullptr);
  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<DOCDRV::CJB2Bitmap> region;
  try {
    region = decoder.DecodeTextRegion(p, nullptr);
  } catch (const DOCDRV::CDrvException& e) {
    EXPECT_EQ(e.Code(), DOCDRV::ImgErr::ReadingImage);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, test_build::TimeLimit(5.0));
  ASSERT_EQ(region != nullptr, GetParam().Decodes);
  if (!region) return;
  // XOR: an odd count leaves the symbol, so every instance was composed.
  for (std::int32_t y = 0; y < 100; ++y)
    for (std::int32_t x = 0; x < 100; ++x) ASSERT_EQ(region->GetPixel(x, y), 1) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Counts, JBIG2TextPile,
                         ::testing::Values(TPile{3001, true}, TPile{0xFFFFFFFFu, false}));

} // namespace

}  // namespace jbig2_text_test

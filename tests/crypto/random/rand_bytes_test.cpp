// The toolkit's random source: seeding on first use (clock samples and the
// system source), caller material, release and a new pool after it.
#include "crypto/random/rand_bytes.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "crypto/error/crypto_error.h"

namespace rand_bytes_test {

namespace {

using namespace DOCDRV;

std::uint32_t Reason() { return CryptoGetError() & 0xFFFFu; }

TEST(RandBytesTest, FirstDrawSeedsFromClockAndSystemSource) {
  RandPoolRelease();
  EXPECT_EQ(RandPoolEstimate(), -1);
  std::uint8_t seed[4] = {1, 2, 3, 4};
  EXPECT_EQ(RandAddSeed(seed, 4), -1);
  EXPECT_EQ(Reason(), 769u);  // "random pool is empty"
  EXPECT_STREQ(CryptoReasonText(CryptoGetError()), "random pool is empty");

  // One seeding credits three clock samples of 12 and the system's 256
  // bytes, so the first draw already delivers; the draw lowers the estimate.
  std::vector<std::uint8_t> first(16);
  ASSERT_EQ(RandBytes(first.data(), first.size()), 0) << CryptoErrorMessage();
  EXPECT_TRUE(RandPoolSeeded());
  EXPECT_DOUBLE_EQ(RandPoolEstimate(), 3 * 12 + 256 - 16);
  std::vector<std::uint8_t> second(16);
  ASSERT_EQ(RandBytes(second.data(), second.size()), 0);
  EXPECT_DOUBLE_EQ(RandPoolEstimate(), 3 * 12 + 256 - 32);  // no second seeding
  EXPECT_NE(first, second);

  ASSERT_EQ(RandAddSeed(seed, 4), 0);
  EXPECT_DOUBLE_EQ(RandPoolEstimate(), 3 * 12 + 256 - 32 + 4);
  ASSERT_EQ(RandAddSeedWithEntropy(seed, 4, 100.5), 0);
  EXPECT_DOUBLE_EQ(RandPoolEstimate(), 3 * 12 + 256 - 32 + 4 + 100.5);
  ASSERT_EQ(RandClockSample(), 0);
  EXPECT_DOUBLE_EQ(RandPoolEstimate(), 3 * 12 + 256 - 32 + 4 + 100.5 + 12);
  EXPECT_EQ(RandSeedHookB(), 0);

  // Released, the pool is wiped; the next draw makes and seeds a new one.
  RandPoolRelease();
  EXPECT_FALSE(RandPoolSeeded());
  ASSERT_EQ(RandBytes(first.data(), 1), 0);
  EXPECT_DOUBLE_EQ(RandPoolEstimate(), 3 * 12 + 256 - 1);
}

TEST(RandBytesTest, DrawsAreDistinctAndBalanced) {
  std::set<std::vector<std::uint8_t>> seen;
  for (int i = 0; i < 64; ++i) {
    std::vector<std::uint8_t> block(32);
    ASSERT_EQ(RandBytes(block.data(), block.size()), 0);
    EXPECT_TRUE(seen.insert(block).second);
  }
  std::vector<std::uint8_t> many(1 << 16);
  ASSERT_EQ(RandBytes(many.data(), many.size()), 0);
  long ones = 0;
  for (std::uint8_t b : many) ones += __builtin_popcount(b);
  EXPECT_NEAR(static_cast<double>(ones) / (8.0 * many.size()), 0.5, 0.01);
  EXPECT_EQ(RandBytes(many.data(), 0), 0);
  EXPECT_EQ(RandBytes(many.data(), std::size_t{1} << 40), -1);
}

}  // namespace

}  // namespace rand_bytes_test

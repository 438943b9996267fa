// The random pool: sizes, the position and estimate accounting of input
// and output, the seeding threshold and wiping.
#include <gtest/gtest.h>

#include <vector>

#include "crypto/random/random_pool.h"

namespace random_pool_test {

using DOCDRV::CRandomPool;

TEST(RandomPool, SizesAreRoundedToWholeChunks) {
  for (const auto& c : std::vector<std::pair<int, int>>{{50, 100}, {100, 100}, {101, 120}, {120, 120}, {2048, 2060}}) {
    CRandomPool pool;
    ASSERT_EQ(pool.Init(c.first, 10), 0);
    EXPECT_EQ(pool.Size(), c.second) << c.first;
  }
}

TEST(RandomPool, InputAndOutputAdvanceByChunksAndAccountTheEstimate) {
  CRandomPool pool;
  ASSERT_EQ(pool.Init(2040, 256), 0);
  std::uint8_t byte = 0;
  EXPECT_EQ(pool.Read(&byte, 1), -1);  // not seeded yet
  EXPECT_EQ(pool.EntropyBits(), -1);
  const std::vector<std::uint8_t> data(45, 7);
  ASSERT_EQ(pool.AddEntropy(data.data(), 45, 36), 0);
  EXPECT_EQ(pool.Position(), 60);  // chunks of 20, 20 and 5
  EXPECT_FALSE(pool.Seeded());
  ASSERT_EQ(pool.AddEntropy(data.data(), 1, 264), 0);
  EXPECT_TRUE(pool.Seeded());
  EXPECT_EQ(pool.EntropyBits(), 2400);
  ASSERT_EQ(pool.Read(&byte, 1), 0);
  EXPECT_EQ(pool.Position(), 100);
  EXPECT_DOUBLE_EQ(pool.Estimate(), 299);
  ASSERT_EQ(pool.AddEntropy(data.data(), 1, 1e9), 0);
  EXPECT_DOUBLE_EQ(pool.Estimate(), 2040);  // capped at the pool size
  // Reading lowers the estimate but never unseeds the pool.
  std::vector<std::uint8_t> out(4000);
  ASSERT_EQ(pool.Read(out.data(), 4000), 0);
  EXPECT_DOUBLE_EQ(pool.Estimate(), 0);
  EXPECT_EQ(pool.Read(out.data(), 10), 0);
  pool.Clear();
  EXPECT_FALSE(pool.IsAllocated());
  EXPECT_EQ(pool.Read(&byte, 1), -1);
  EXPECT_EQ(pool.AddEntropy(data.data(), 1, 1), -1);
}

}  // namespace random_pool_test

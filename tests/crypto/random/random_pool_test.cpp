// The random pool: sizes, the position and estimate accounting of input
// and output, the seeding threshold and wiping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "crypto/drv_sha.h"
#include "crypto/random/random_pool.h"

namespace DOCDRV {
struct RandomPoolInspector {
  static const std::vector<std::uint8_t>& Bytes(const CRandomPool& pool) { return pool.m_Pool; }
};
}  // namespace DOCDRV

namespace random_pool_test {

using DOCDRV::CRandomPool;
using DOCDRV::CSHA1;
using DOCDRV::RandomPoolInspector;

std::vector<std::uint8_t> Sha1(const std::uint8_t* data, std::size_t length) {
  std::vector<std::uint8_t> digest(CSHA1::kDigestSize);
  CSHA1 sha;
  sha.Update(data, length);
  sha.Final(digest.data());
  return digest;
}

// The pool a read of length bytes at position must leave: stirred with the
// digest of its first 256 bytes, each chunk handed out XORed with the digest
// of its last 128 bytes (of all of it when it is smaller), every word XORed
// with the word count.
std::vector<std::uint8_t> PoolAfterRead(std::vector<std::uint8_t> pool, int position, int length) {
  const std::size_t size = pool.size(), words = size / 4;
  auto word = [&](std::size_t i) {
    std::uint32_t w;
    std::memcpy(&w, &pool[4 * i], 4);
    return w;
  };
  auto put = [&](std::size_t i, std::uint32_t w) { std::memcpy(&pool[4 * i], &w, 4); };
  std::uint32_t d[5];
  std::memcpy(d, Sha1(pool.data(), std::min<std::size_t>(size, 256)).data(), sizeof d);
  put(0, word(0) ^ d[4] ^ word(words - 1));
  put(1, word(1) ^ d[0] ^ word(words - 4));
  put(2, word(2) ^ d[2] ^ word(words - 2));
  put(3, word(3) ^ d[1] ^ word(words - 3));
  put(4, word(4) ^ d[3] ^ word(words - 5));
  for (std::size_t i = 5; i < words; i += 5) {
    const std::uint32_t order[5] = {d[3], d[2], d[1], d[0], d[4]};
    for (std::size_t k = 0; k < 5; ++k) put(i + k, word(i + k) ^ word(i + k - 5) ^ order[k]);
  }
  const std::size_t tail = std::min<std::size_t>(size, 128);
  const std::vector<std::uint8_t> out = Sha1(pool.data() + size - tail, tail);
  for (int at = 0; at < length; at += 20) {
    for (int i = 0; i < std::min(20, length - at); ++i) pool[static_cast<std::size_t>(position + i)] ^= out[i];
    position = (position + 20) % static_cast<int>(size);
  }
  for (std::size_t i = 0; i < words; ++i) put(i, word(i) ^ static_cast<std::uint32_t>(words));
  return pool;
}

// A seeded pool of the size, moved off position 0.
void Seed(CRandomPool& pool, int size) {
  ASSERT_EQ(pool.Init(size, 1), 0);
  const std::uint8_t data[20] = {1, 2, 3};
  ASSERT_EQ(pool.AddEntropy(data, 20, 5), 0);
  ASSERT_TRUE(pool.Seeded());
}

// Pools of 100 and 120 bytes are smaller than the 128 bytes a read hashes
// for its output; what they hash must be their own bytes alone.
TEST(RandomPool, ReadingTakesOnlyThePoolsOwnBytes) {
  for (const int size : {100, 120, 140, 2060}) {
    SCOPED_TRACE(size);
    CRandomPool pool;
    Seed(pool, size);
    const std::vector<std::uint8_t> before = RandomPoolInspector::Bytes(pool);
    const int position = pool.Position();
    std::uint8_t out[45];
    ASSERT_EQ(pool.Read(out, 45), 0);
    EXPECT_TRUE(RandomPoolInspector::Bytes(pool) == PoolAfterRead(before, position, 45));
    EXPECT_EQ(pool.Position(), (position + 60) % size);
  }
}

TEST(RandomPool, AReadOfNoBytesStillStirsThePool) {
  CRandomPool pool;
  Seed(pool, 200);
  const std::vector<std::uint8_t> before = RandomPoolInspector::Bytes(pool);
  const double estimate = pool.Estimate();
  ASSERT_EQ(pool.Read(nullptr, 0), 0);
  EXPECT_TRUE(RandomPoolInspector::Bytes(pool) == PoolAfterRead(before, pool.Position(), 0));
  EXPECT_NE(RandomPoolInspector::Bytes(pool), before);
  EXPECT_EQ(pool.Position(), 20);
  EXPECT_DOUBLE_EQ(pool.Estimate(), estimate);
}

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

/*
 * Exercises the store that paths are built in. Vertices are appended to blocks of 256 found
 * through a growing table, then read back in order through an iterator kept in the path itself.
 * That iterator stays where the last read left it, so a full read starts with Rewind. Closing,
 * emptying versus freeing, transforming points on entry and a failing allocation are covered too.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "foundation/drv_exception.h"

#include "quelmir/path/qlm_path_storage.h"

namespace path_storage_test {

namespace {

using ras::CPathStorage;

struct Stored {
  double x, y;
  unsigned cmd;
};

std::vector<Stored> ReadAll(CPathStorage& path) {
  std::vector<Stored> out;
  path.Rewind();
  double x = -1, y = -1;
  for (unsigned cmd; (cmd = path.Vertex(&x, &y)) != ras::PATH_STOP;) out.push_back({x, y, cmd});
  return out;
}

TEST(PathStorage, ClosePolygonOnlyAfterAVertexCommand) {
  struct Case {
    const char* name;
    void (*build)(CPathStorage&);
    std::uint32_t expected_count;
  };
  const Case cases[] = {
      {"empty", [](CPathStorage&) {}, 0},
      {"after line-to", [](CPathStorage& p) { p.MoveTo(1, 2); p.LineTo(3, 4); }, 3},
      {"after cubic end", [](CPathStorage& p) {
         p.MoveTo(0, 0); p.AddVertex(1, 1, 4); p.AddVertex(2, 1, 4); p.AddVertex(3, 0, 4); }, 5},
      {"after close", [](CPathStorage& p) { p.MoveTo(1, 2); p.LineTo(3, 4); p.ClosePolygon(); }, 3},
      {"after open end", [](CPathStorage& p) { p.MoveTo(1, 2); p.AddVertex(0, 0, ras::PATH_END_POLY); }, 2},
  };
  for (const Case& c : cases) {
    CPathStorage path;
    c.build(path);
    path.ClosePolygon();
    EXPECT_EQ(path.Count(), c.expected_count) << c.name;
    // Among these cases a count of three or more means the last entry is a close, whether just
    // added or already there, and it holds zero coordinates.
    if (c.expected_count >= 3) {
      double x = -1, y = -1;
      EXPECT_EQ(path.GetVertex(path.Count() - 1, &x, &y), 0x4Fu) << c.name;
      EXPECT_EQ(x, 0.0);
      EXPECT_EQ(y, 0.0);
    }
  }
}

TEST(PathStorage, GrowsInBlocksAndKeepsEveryVertex) {
  CPathStorage path;
  EXPECT_EQ(path.Blocks(), 0u);
  const std::uint32_t total = 32769;
  for (std::uint32_t i = 0; i < total; ++i) {
    // Vertex 256 is the first that does not fit the first block. The second block appears with the
    // append that needs it, not earlier.
    if (i == 256) {
      EXPECT_EQ(path.Blocks(), 1u);
    }
    if (i == 32768) {
      EXPECT_EQ(path.TableCapacity(), 128u);
    }
    path.AddVertex(i * 0.5, -double(i), i == 0 ? 1 : 2);
    if (i == 256) {
      EXPECT_EQ(path.Blocks(), 2u);
    }
  }
  // 32769 is 128 * 256 + 1, so the last vertex needs block 129 and outgrows a table of 128
  // entries.
  EXPECT_EQ(path.Blocks(), 129u);
  EXPECT_EQ(path.TableCapacity(), 256u);
  const auto all = ReadAll(path);
  ASSERT_EQ(all.size(), total);
  for (std::uint32_t i = 0; i < total; ++i) {
    ASSERT_EQ(all[i].x, i * 0.5) << i;
    ASSERT_EQ(all[i].y, -double(i)) << i;
    ASSERT_EQ(all[i].cmd, i == 0 ? 1u : 2u) << i;
  }
}

TEST(PathStorage, EmptyingKeepsBlocksFreeAllReleasesThem) {
  CPathStorage path;
  // 300 vertices fill one block and 44 places of a second, hence the two blocks that remain after
  // RemoveAll.
  for (int i = 0; i < 300; ++i) path.LineTo(i, i);
  path.RemoveAll();
  EXPECT_EQ(path.Count(), 0u);
  EXPECT_EQ(path.Blocks(), 2u);
  path.MoveTo(7, 8);
  ASSERT_EQ(ReadAll(path).size(), 1u);

  double x, y;
  path.Rewind();
  path.Vertex(&x, &y);   // iterator now 1
  path.FreeAll();
  EXPECT_EQ(path.Count(), 0u);
  EXPECT_EQ(path.Blocks(), 0u);
  EXPECT_EQ(path.TableCapacity(), 0u);
  // The iterator had moved to 1 and the count is now 0, so the read must stop rather than reach
  // into a released block.
  EXPECT_EQ(path.Vertex(&x, &y), ras::PATH_STOP);
  path.FreeAll();  // no blocks: nothing changes
  path.LineTo(1, 1);  // usable again
  EXPECT_EQ(ReadAll(path).size(), 1u);
}

TEST(PathStorage, TransformedPointsAreStoredOnce) {
  DOCDRV::CMatrix m;
  m.a = 0.3; m.b = 1.7; m.c = -2.1; m.d = 0.9; m.x = 11.25; m.y = -3.5;
  CPathStorage path;
  path.MoveToTransformed(m, 10.1, 20.7);
  path.LineToTransformed(m, -4.3, 0.01);
  const auto all = ReadAll(path);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].cmd, 1u);
  // Worked out, 3.03 - 43.47 + 11.25 = -29.19. Exact equality relies on the storage computing in
  // double with the same order of terms.
  EXPECT_EQ(all[0].x, 0.3 * 10.1 + -2.1 * 20.7 + 11.25);
  EXPECT_EQ(all[0].y, 1.7 * 10.1 + 0.9 * 20.7 + -3.5);
  EXPECT_EQ(all[1].cmd, 2u);
  EXPECT_EQ(all[1].x, 0.3 * -4.3 + -2.1 * 0.01 + 11.25);
  EXPECT_EQ(all[1].y, 1.7 * -4.3 + 0.9 * 0.01 + -3.5);
}

TEST(PathStorage, MillionsOfPointsAreStoredAndRead) {
  CPathStorage path;
  const std::uint32_t total = 3'000'000;
  path.MoveTo(0, 0);
  // y is 1 for odd i and 0 otherwise, so the sum must come to 1,500,000, half the total.
  for (std::uint32_t i = 1; i < total; ++i) path.LineTo(i, i & 1);
  EXPECT_EQ(path.Count(), total);
  double x, y, sum = 0;
  path.Rewind();
  std::uint32_t n = 0;
  while (path.Vertex(&x, &y) != ras::PATH_STOP) {
    sum += y;
    ++n;
  }
  EXPECT_EQ(n, total);
  EXPECT_EQ(sum, total / 2);
}

TEST(PathStorage, AllocOrThrowReportsOutOfMemory) {
  try {
    // Half the range of size_t is more than any heap can supply, so this call has to throw.
    ras::AllocOrThrow(~std::size_t{0} / 2);
    FAIL() << "no exception";
  } catch (const DOCDRV::CDrvException& e) {
    EXPECT_EQ(static_cast<std::uint32_t>(e.Code()), 0xDFFFFF8Fu);
  }
  std::uint32_t* words = ras::AllocOrThrow(16);
  // Writing the sixteenth word shows that the argument counts 32-bit words, not bytes. The caller
  // owns the memory and releases it with std::free.
  words[15] = 1;
  std::free(words);
}

} // namespace

}  // namespace path_storage_test

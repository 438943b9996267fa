/*
 * Exercises CRasterBuffer in both layouts, chosen by the last argument of Init: one contiguous
 * block reached through Data, or separately stored rows, where Data is null and Row gives access.
 * The tests also initialise a buffer again, with an empty size and after a failed allocation, and
 * expect it to stay consistent.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/drv_exception.h"
#include "quelmir/buffer/qlm_raster_buffer.h"

namespace raster_buffer_test {

namespace {

using ras::CRasterBuffer;

TEST(RasterBuffer, ContiguousRowsFollowEachOther) {
  CRasterBuffer buf;
  buf.Init(10, 7, -40, true);  // bottom-up: the magnitude is the row length
  ASSERT_NE(buf.Data(), nullptr);
  EXPECT_EQ(buf.Stride(), -40);
  for (std::uint32_t y = 0; y < 7; ++y) EXPECT_EQ(buf.Row(y), buf.Data() + 40 * y);
  std::memset(buf.Data(), 0x5A, 7 * 40);
}

TEST(RasterBuffer, RowWiseRowsAreWritableInBoundedChunks) {
  struct Case {
    std::uint32_t width, height;
    std::int32_t stride;
  };
  // 3 MB in 2 MB chunks, 8 MB above the large-buffer limit, and rows
  // larger than a chunk.
  for (const Case& c : {Case{1000, 750, 4000}, Case{2000, 1000, 8000}, Case{700000, 4, 2800000}}) {
    CRasterBuffer buf;
    buf.Init(c.width, c.height, c.stride, false);
    EXPECT_EQ(buf.Data(), nullptr);
    ASSERT_EQ(buf.RowCount(), c.height);
    // Fill every row before reading any back, so that rows sharing memory would show up as
    // overwritten values. The fill value wraps at 256, so row 257 holds 1.
    for (std::uint32_t y = 0; y < c.height; ++y) std::memset(buf.Row(y), int(y), std::size_t(c.stride));
    for (std::uint32_t y = 0; y < c.height; ++y) ASSERT_EQ(buf.Row(y)[c.stride - 1], (unsigned char)y);
  }
}

TEST(RasterBuffer, EmptyInitKeepsTheRowArray) {
  CRasterBuffer buf;
  buf.Init(4, 16, 4, true);
  unsigned char** rows = buf.Rows();
  // Zero height drops the pixel data and the row count but keeps the pointer array and its
  // capacity of 16.
  buf.Init(4, 0, 4, true);
  EXPECT_EQ(buf.Rows(), rows);
  EXPECT_EQ(buf.RowsCapacity(), 16u);
  EXPECT_EQ(buf.Data(), nullptr);
  EXPECT_EQ(buf.RowCount(), 0u);
  buf.Init(0, 16, 4, false);
  EXPECT_EQ(buf.RowCount(), 0u);
  buf.Release();
  EXPECT_EQ(buf.Rows(), nullptr);
}

TEST(RasterBuffer, ImpossibleSizesReportOutOfMemory) {
  CRasterBuffer buf;
  try {
    buf.Init(1u << 30, 1u << 20, 0x7FFFFFFF, true);  // 2^51 bytes
    FAIL() << "no exception";
  } catch (const DOCDRV::CDrvException& e) {
    EXPECT_EQ(static_cast<std::uint32_t>(e.Code()), 0xDFFFFF8Fu);
  }
  buf.Init(2, 2, 8, true);  // still usable
  EXPECT_EQ(buf.RowCount(), 2u);
}

} // namespace

}  // namespace raster_buffer_test

/*
 * Pins down what the foundation containers and the error log return, when they delete elements and
 * how their storage grows. The list and array cases share a node type that counts destructions, so
 * ownership shows up as a number. The pool cases request blocks whose sizes can be checked by hand
 * against the chunk size, then read back offsets, chunk indexes and used bytes. The log cases
 * cover its entry limit and, with a lock attached, writes from several threads.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "foundation/drv_errlog.h"
#include "foundation/drv_list.h"
#include "foundation/drv_mempool.h"
#include "test_build.h"

namespace containers_test {

using namespace DOCDRV;

namespace {

// The counter belongs to the test and must outlive the node, because the destructor writes through
// it; null turns counting off. The list links elements through the public Next member, which the
// tests also read directly.
struct Node {
  explicit Node(int v, int* deleted = nullptr) : Value(v), Deleted(deleted) {}
  virtual ~Node() {
    if (Deleted) ++*Deleted;
  }
  int Value;
  int* Deleted;
  Node* Next{nullptr};
};

} // namespace

TEST(ListTest, DeleteOnlyElementEmptiesList) {
  int deleted = 0;
  CTList<Node> list;
  Node* a = new Node(1, &deleted);
  list.Append(a);
  EXPECT_EQ(list.Delete(a), nullptr);
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(list.Last(), nullptr);
  EXPECT_EQ(deleted, 1);
}

TEST(ListTest, DeleteTailMakesPredecessorTail) {
  int deleted = 0;
  CTList<Node> list;
  Node* a = new Node(1, &deleted);
  Node* b = new Node(2, &deleted);
  Node* c = new Node(3, &deleted);
  list.Append(a);
  list.Append(b);
  list.Append(c);
  // Deleting the tail returns null although two nodes remain, since the result is the follower of
  // the deleted node and not a neighbour.
  EXPECT_EQ(list.Delete(c), nullptr);
  EXPECT_EQ(list.Last(), b);
  EXPECT_EQ(b->Next, nullptr);
  EXPECT_EQ(deleted, 1);
}

TEST(ListTest, DeleteReturnsFollowerOrNewHead) {
  int deleted = 0;
  CTList<Node> list;
  Node* a = new Node(1, &deleted);
  Node* b = new Node(2, &deleted);
  Node* c = new Node(3, &deleted);
  list.Append(a);
  list.Append(b);
  list.Append(c);
  EXPECT_EQ(list.Delete(b), c);
  EXPECT_EQ(a->Next, c);
  EXPECT_EQ(list.Delete(a), c);
  EXPECT_EQ(list.First(), c);
  EXPECT_EQ(list.Last(), c);
  list.DeleteAll();
  // Two nodes went through Delete and the last one through DeleteAll, so each was destroyed
  // exactly once.
  EXPECT_EQ(deleted, 3);
  EXPECT_TRUE(list.IsEmpty());
}

TEST(ArrayTest, GrowsLinearlyByItsStep) {
  CTArrayE<Node> arr(10);
  // Add returns the count after insertion, so the element at index 0 yields 1.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(arr.Add(new Node(i)), i + 1);
  EXPECT_EQ(arr.Capacity(), 10);
  // The eleventh element no longer fits in 10 slots, so one more step is added: 10 + 10 = 20.
  EXPECT_EQ(arr.Add(new Node(10)), 11);
  EXPECT_EQ(arr.Capacity(), 20);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(arr[i]->Value, i);
}

TEST(ArrayTest, DeleteLastAndDeleteAllOwnTheirElements) {
  int deleted = 0;
  {
    // The inner scope runs the array's destructor before the final check of the counter.
    CTArrayE<Node> arr(4);
    arr.Add(new Node(1, &deleted));
    // A null takes up a slot like any element: three Adds and one DeleteLast leave a count of 2.
    arr.Add(nullptr);
    arr.Add(new Node(3, &deleted));
    arr.DeleteLast();
    EXPECT_EQ(arr.Count(), 2);
    EXPECT_EQ(deleted, 1);
    arr.DeleteLast();  // null slot: nothing to delete
    EXPECT_EQ(deleted, 1);
    arr.Add(new Node(4, &deleted));
    // Nodes 1 and 4 are still held here, which takes the counter from 1 to 3.
    arr.DeleteAll();
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(arr.Items(), nullptr);
    // Reusable after DeleteAll; the destructor frees the rest.
    EXPECT_EQ(arr.Add(new Node(5, &deleted)), 1);
  }
  EXPECT_EQ(deleted, 4);
  CTArrayE<Node> empty;
  // Removing from an array that never held anything must be harmless.
  empty.DeleteLast();
  EXPECT_EQ(empty.AddOwned(nullptr), nullptr);
}

TEST(MemPoolTest, RoundsToUnit) {
  CMemPool pool(8, 32768);
  auto* a = static_cast<char*>(pool.Alloc(1));
  auto* b = static_cast<char*>(pool.Alloc(1));
  EXPECT_EQ(b - a, 8);
  EXPECT_EQ(pool.Offset(), 16u);
}

TEST(MemPoolTest, LargeRequestGetsChunkOfItsOwnSize) {
  CMemPool pool(4, 64);
  // 10 rounds up to 12, leaving 52 of the 64 bytes. The next request exceeds even a whole chunk,
  // so it opens chunk 1 with 104 bytes.
  pool.Alloc(10);
  void* big = pool.Alloc(101);  // rounds to 104
  std::uint32_t size = 0;
  EXPECT_EQ(pool.GetChunk(1, size), big);
  EXPECT_EQ(size, 104u);  // current chunk: used bytes
  EXPECT_EQ(pool.ChunkCount(), 2);
  std::memset(big, 0xAB, 104);
}

TEST(MemPoolTest, GetChunkReportsFullSizeOfEarlierChunks) {
  CMemPool pool(28, 1792);
  // 1792 / 28 = 64, so 64 blocks fill chunk 0 exactly and the 65th opens chunk 1, whose used size
  // is then 28.
  for (int i = 0; i < 65; ++i) pool.Alloc(28);
  std::uint32_t size = 0;
  ASSERT_NE(pool.GetChunk(0, size), nullptr);
  EXPECT_EQ(size, 1792u);
  ASSERT_NE(pool.GetChunk(1, size), nullptr);
  EXPECT_EQ(size, 28u);
  EXPECT_EQ(pool.GetChunk(2, size), nullptr);
}

TEST(MemPoolTest, GrowLastKeepsContent) {
  CMemPool pool(1, 16);
  // Only block of its chunk: grows the chunk in place, same chunk index.
  auto* a = static_cast<char*>(pool.Alloc(8));
  std::memcpy(a, "abcdefgh", 8);
  auto* g = static_cast<char*>(pool.GrowLast(8, 40));
  EXPECT_EQ(pool.CurrentChunk(), 0);
  EXPECT_EQ(std::memcmp(g, "abcdefgh", 8), 0);
  // Writes the 32 added bytes, so the grown block must really be 40 bytes long.
  std::memset(g + 8, 'x', 32);
  // A later block that no longer fits moves to the next chunk.
  CMemPool pool2(1, 16);
  // This block makes the next one share its chunk, which rules out growing the chunk as above.
  pool2.Alloc(4);
  auto* b = static_cast<char*>(pool2.Alloc(4));
  std::memcpy(b, "wxyz", 4);
  auto* h = static_cast<char*>(pool2.GrowLast(4, 10));
  EXPECT_EQ(h, b);  // 4 + 10 fits in 16
  // 4 + 30 exceeds 16, so the block moves and the offset counts from the start of the new chunk.
  // Just the first four bytes were ever written, hence the short comparison.
  auto* k = static_cast<char*>(pool2.GrowLast(10, 30));
  EXPECT_EQ(pool2.CurrentChunk(), 1);
  EXPECT_EQ(std::memcmp(k, "wxyz", 4), 0);
  EXPECT_EQ(pool2.Offset(), 30u);
}

TEST(MemPoolTest, ClearKeepsGeometryAndMoveToHandsOver) {
  CMemPool pool(8, 256);
  for (int i = 0; i < 100; ++i) pool.Alloc(24);
  CMemPool dest(1, 512);
  dest.Alloc(3);
  // Read before the move, which leaves the source pool without chunks.
  int chunks = pool.ChunkCount();
  pool.MoveTo(dest);
  EXPECT_EQ(dest.ChunkCount(), chunks);
  // The destination takes over the unit of the source but keeps its own larger chunk size.
  EXPECT_EQ(dest.Unit(), 8u);
  EXPECT_EQ(dest.ChunkSize(), 512u);
  EXPECT_EQ(pool.ChunkCount(), 0);
  // The moved chunks are 256 bytes: the next block must still fit in one.
  auto* p = static_cast<char*>(dest.Alloc(200));
  std::memset(p, 1, 200);
  dest.Clear();
  EXPECT_EQ(dest.ChunkCount(), 0);
  EXPECT_EQ(dest.Unit(), 8u);
  EXPECT_NE(dest.Alloc(16), nullptr);
}

// Page pictures are pools of large chunks made and freed for every page: a
// freed large chunk serves the next pool asking for that size (AddressSanitizer
// builds free every chunk, so that a use after free stays visible), and is
// whole and writable there.
TEST(MemPoolTest, FreedLargeChunkServesTheNextPoolOfItsSize) {
  constexpr std::uint32_t kChunk = 3u << 20;
  void* first = nullptr;
  {
    CMemPool pool(1, kChunk);
    first = pool.Alloc(kChunk);
    std::memset(first, 7, kChunk);
  }
  // This pool comes before the one of equal size, so the freed chunk must be passed over here and
  // still be available afterwards.
  CMemPool other(1, kChunk + 4096);
  EXPECT_NE(other.Alloc(kChunk + 4096), first);  // another size: a chunk of its own
  CMemPool same(1, kChunk);
  void* again = same.Alloc(kChunk);
  // The sanitizer's allocator holds freed blocks back for a while.
  if (!test_build::Sanitized()) {
    EXPECT_EQ(again, first);
  }
  std::memset(again, 9, kChunk);
  std::uint32_t size = 0;
  EXPECT_EQ(same.GetChunk(0, size), again);
  EXPECT_EQ(size, kChunk);
}

TEST(ErrLogTest, MaximumZeroStoresNothing) {
  CErrLog log;
  log.SetMaxCount(0);
  log.AddMessage("x", 1, "m", -1, -1);
  EXPECT_EQ(log.Count(), 0);
}

TEST(ErrLogTest, DropsBeyondMaximumAndGrowsByHundred) {
  CErrLog log;
  // The limit is 100 unless changed, so the last of these 101 messages is dropped.
  for (int i = 0; i < 101; ++i) log.AddMessage("mod", i, "msg", i, -1);
  EXPECT_EQ(log.Count(), 100);
  log.SetMaxCount(200);
  // Stored at index 100, which makes the capacity grow from 100 to 200. The null message reads
  // back as an empty string.
  log.AddMessage("mod", 7, nullptr, -1, -1);
  EXPECT_EQ(log.Count(), 101);
  EXPECT_EQ(log.Capacity(), 200);
  const TErrLogEntry* e = log.Entry(100);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->Message, "");
  EXPECT_EQ(e->ObjNum, -1);
  EXPECT_EQ(e->Offset, -1);
  EXPECT_STREQ(e->SrcFile, "mod");
  EXPECT_EQ(e->SrcLine, 7);
  EXPECT_EQ(log.Entry(101), nullptr);
  EXPECT_EQ(log.Entry(3)->ObjNum, 3);
  log.FreeAll();
  EXPECT_EQ(log.Count(), 0);
}

TEST(ErrLogTest, LockedLogAcceptsMessagesFromManyThreads) {
  // Declared before the log that points to it, so it is destroyed after the log.
  CLockBlock lock;
  ASSERT_EQ(lock.Enable(true), 0);
  CErrLog log(&lock);
  // With the initial limit most of the 4 x 1000 messages would be dropped and the total would
  // prove nothing about locking.
  log.SetMaxCount(100000);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&log] {
      for (int i = 0; i < 1000; ++i) log.AddMessage("t", i, "threaded", -1, i);
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(log.Count(), 4000);
  log.FreeAll();
}

}  // namespace containers_test

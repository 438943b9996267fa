/*
 * Exercises CStream both as a growable memory buffer and as a wrapper around C files, checking
 * return values, contents, position, ownership flags and the stored error. Each test builds its
 * own streams, and the files it names are placed under the test output root. In memory mode a
 * write starts at the current position and extends the data when it passes the end. Once a write
 * has failed, later writes return the same code, so the order of calls matters in the error tests.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/drv_exception.h"
#include "foundation/drv_stream.h"
#include "foundation/drv_stream_errors.h"
#include "test_build.h"

namespace stream_test {

using namespace DOCDRV;

namespace {
std::string Contents(CStream& s) {
  // The explicit size keeps embedded zero bytes, which the check of the zero-filled gap depends
  // on.
  return std::string(reinterpret_cast<const char*>(s.GetBuffer(0)), s.GetSize());
}
} // namespace

TEST(Stream, MemoryGrowthFollowsTheGrowStep) {
  CStream s(0);
  EXPECT_EQ(s.GetGrowBy(), 128u);
  // A step of 0 leaves the default of 128 in force, as the first capacity below shows.
  EXPECT_EQ(s.SetGrowBy(0), 128u);
  EXPECT_EQ(s.Write("x", 1), 1);
  EXPECT_EQ(s.GetCapacity(), 128u);
  EXPECT_EQ(s.GetSize(), 1u);
  EXPECT_EQ(s.GetPosition(), 1u);
  std::string more(200, 'y');
  EXPECT_EQ(s.Write(more.data(), 200), 200);
  // The 200 new bytes add two whole steps, 256, to the existing 128. The 127 bytes still free are
  // not counted against the request, otherwise one more step would do.
  EXPECT_EQ(s.GetCapacity(), 384u);
  EXPECT_EQ(Contents(s), "x" + more);
  EXPECT_EQ(s.LastByte(), 'y');
}

TEST(Stream, SeeksAndReadsStayWithinTheData) {
  CStream s(16);
  s.Write("0123456789", 10);
  EXPECT_EQ(s.Seek(1000), 10);
  EXPECT_EQ(s.SeekUnclamped(1000), 1000);
  char buf[8];
  // Reading from position 1000 yields nothing and also pulls the position back to the end of the
  // data, 10.
  EXPECT_EQ(s.Read(buf, 8), 0u);
  EXPECT_EQ(s.GetPosition(), 10u);
  s.Seek(3);
  std::uint8_t* copy = nullptr;
  // From position 3 only 10 - 3 = 7 bytes remain, so the request for 100 is cut down. The caller
  // owns the copy and releases it with free.
  EXPECT_EQ(s.ReadAlloc(copy, 100), 7);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(copy), 7), "3456789");
  std::free(copy);
  EXPECT_EQ(s.GetPosition(), 3u);  // ReadAlloc does not advance in memory mode
  EXPECT_EQ(s.Read(buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "3456");
  // Writing beyond the end leaves zeros in the gap.
  s.SeekUnclamped(12);
  s.Write("Z", 1);
  EXPECT_EQ(Contents(s), std::string("0123456789\0\0Z", 13));
  s.Truncate(4);
  EXPECT_EQ(Contents(s), "0123");
  // The write ended at position 13, so truncating to 4 must move the position back as well.
  EXPECT_EQ(s.GetPosition(), 4u);
}

TEST(Stream, BuffersAreAdoptedAttachedAndDetached) {
  CStream s(0);
  auto* owned = static_cast<std::uint8_t*>(std::malloc(5));
  std::memcpy(owned, "hello", 5);
  // Adoption takes over the malloc block and clears the caller's pointer, leaving the position at
  // the end so that writes append. Attaching, further down, starts at 0 instead.
  s.AdoptBuffer(&owned, 5);
  EXPECT_EQ(owned, nullptr);
  EXPECT_EQ(s.GetPosition(), 5u);
  EXPECT_EQ(Contents(s), "hello");
  std::uint8_t foreign[4] = {'a', 'b', 'c', 'd'};
  s.AttachBuffer(foreign, 4);
  EXPECT_EQ(s.GetPosition(), 0u);
  EXPECT_TRUE(s.GetStreamFlags() & CStream::kBufferNotOwned);
  // Growing a foreign buffer copies it into one of the stream's own.
  s.Seek(4);
  EXPECT_EQ(s.Write("e", 1), 1);
  EXPECT_FALSE(s.GetStreamFlags() & CStream::kBufferNotOwned);
  EXPECT_EQ(Contents(s), "abcde");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(foreign), 4), "abcd");
  std::uint8_t* out = nullptr;
  std::uint32_t size = 0;
  // Detaching passes the block to the caller, who must free it, and leaves the stream empty.
  s.DetachBuffer(out, size);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(s.GetSize(), 0u);
  std::free(out);
  // Attaching a file after a foreign buffer must not free that buffer later.
  s.AttachBuffer(foreign, 4);
  s.AttachFile(stdout);
  // Equality, not a bit test, proves that kBufferNotOwned is gone and that stdout is marked as not
  // owned.
  EXPECT_EQ(s.GetStreamFlags(), CStream::kFileNotOwned);
}

TEST(Stream, MoveToHandsOverEverything) {
  CStream a(0), b(0);
  a.Write("abc", 3);
  b.Write("zz", 2);
  // The result is the number of bytes moved; what the target held before, here "zz", is replaced.
  EXPECT_EQ(a.MoveTo(b), 3u);
  EXPECT_EQ(Contents(b), "abc");
  EXPECT_EQ(a.GetSize(), 0u);
  EXPECT_EQ(a.GetBuffer(0), nullptr);
  EXPECT_TRUE(a.IsMemoryMode());
}

TEST(Stream, FailedGrowthIsStickyUntilFreed) {
  CStream s(0);
  s.Write("ab", 2);
  // 0x7FFFFFF0 is 16 below 2^31, so the 20 bytes written next would end at 0x80000004, beyond the
  // signed 32-bit range.
  s.SeekUnclamped(0x7FFFFFF0u);
  EXPECT_EQ(s.Write("0123456789abcdef0123", 20), E_OUT_OF_MEMORY);
  EXPECT_EQ(s.GetError(), E_OUT_OF_MEMORY);
  s.Seek(0);
  // One byte at position 0 would fit the existing buffer, so this failure can only come from the
  // stored error.
  EXPECT_EQ(s.Write("x", 1), E_OUT_OF_MEMORY);
  EXPECT_EQ(s.Printf("%d", 5), E_OUT_OF_MEMORY);
  EXPECT_EQ(s.Append("x", 1), E_OUT_OF_MEMORY);
  s.FreeBuffer();
  EXPECT_EQ(s.GetError(), 0);
  EXPECT_EQ(s.Write("x", 1), 1);
}

// Copying from another stream grows and reads on its own after a failed
// write; the failure stays stored for the writes.
TEST(Stream, AppendFromReadsDespiteAStickyError) {
  CStream s(0);
  s.Write("ab", 2);
  s.SeekUnclamped(0x7FFFFFF0u);
  ASSERT_EQ(s.Write("0123456789abcdef0123456789", 26), E_OUT_OF_MEMORY);
  s.SetPosition(0);
  CStream src(0);
  src.Write("xyz", 3);
  src.Seek(0);
  // The three bytes land on top of "ab" from position 0, so the stream ends up holding exactly
  // "xyz".
  EXPECT_EQ(s.AppendFrom(src, 3), 3);
  EXPECT_EQ(Contents(s), "xyz");
  EXPECT_EQ(s.GetError(), E_OUT_OF_MEMORY);
  EXPECT_EQ(s.Write("q", 1), E_OUT_OF_MEMORY);
}

TEST(Stream, PrintfFormatsIntoTheBuffer) {
  CStream s(0);
  EXPECT_EQ(s.Printf("%d 0 obj\r<<", 12), 11);
  // Room is reserved ahead of the text, so 11 written bytes still leave a capacity of five steps
  // of 128.
  EXPECT_EQ(s.GetCapacity(), 640u);
  EXPECT_EQ(s.PrintfMem("/Length %d>>", 345), 13);
  EXPECT_EQ(Contents(s), "12 0 obj\r<</Length 345>>");
  // One formatted write in PrintfMem is at most 512 bytes.
  std::string big(2000, 'q');
  EXPECT_EQ(s.PrintfMem("%s", big.c_str()), 512);
  // Printf in memory mode formats up to the capacity.
  CStream t(0);
  EXPECT_GT(t.Printf("%s", big.c_str()), 500);
}

TEST(Stream, FilesAreWrittenReadAndMeasured) {
  std::string path = std::string(test_build::OutputRoot()) + "/stream_file_test.bin";
  {
    CStream s;
    ASSERT_TRUE(s.OpenFile(path.c_str(), "wb"));
    EXPECT_EQ(s.Write("PDF", 3), 3);
    // %f drops the leading zero and %R consumes two integers: " .5 4 0 R" is 9 bytes, and 3 + 9 =
    // 12.
    EXPECT_EQ(s.Printf(" %f %R", 0.5, 4, 0), 9);
    EXPECT_EQ(s.Tell(), 12);
    EXPECT_EQ(s.GetLength(), 12);
  }
  CStream r;
  // Widening byte by byte gives valid UTF-16 only while the path is ASCII.
  std::u16string u16(path.begin(), path.end());
  ASSERT_TRUE(r.OpenFileW(reinterpret_cast<const std::uint16_t*>(u16.c_str()), "rb"));
  EXPECT_EQ(r.LoadFile(), 12);
  EXPECT_EQ(Contents(r), "PDF .5 4 0 R");
  CStream part;
  ASSERT_TRUE(part.OpenFile(path.c_str(), "rb"));
  EXPECT_EQ(part.LoadFileMax(3), 3);
  CStream sink(0);
  // Memory mode makes the loaded bytes the source for AppendFrom, and the seek restarts them at 0.
  r.SetMemoryMode(1);
  r.Seek(0);
  EXPECT_EQ(sink.AppendFrom(r, 4), 4);
  // Only 8 of the 12 bytes remain, so asking for 100 fails, and the sink keeps just the first
  // four.
  EXPECT_EQ(sink.AppendFrom(r, 100), ERR_READ_FILE);
  EXPECT_EQ(Contents(sink), "PDF ");
  std::remove(path.c_str());
}

TEST(Stream, WriteErrorsOnFilesAreSticky) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (!full) GTEST_SKIP() << "no /dev/full";
  CStream s;
  s.AttachFile(full);
  // Without buffering the device reports its failure in the write itself, not at a later flush.
  // setvbuf has to come before any output on the file.
  std::setvbuf(full, nullptr, _IONBF, 0);
  EXPECT_EQ(s.Write("abc", 3), ERR_WRITE_OUTPUT);
  EXPECT_EQ(s.Printf("%d", 1), ERR_WRITE_OUTPUT);
  EXPECT_EQ(s.GetError(), ERR_WRITE_OUTPUT);
  std::fclose(full);
}

TEST(Stream, TemporaryFilesLiveAsLongAsTheirStream) {
  std::string dir = test_build::OutputRoot();
  std::string created;
  {
    CStream s;
    ASSERT_EQ(s.CreateFile(dir.c_str()), 0);
    ASSERT_NE(s.GetTempPath(), nullptr);
    created = s.GetTempPath();
    EXPECT_EQ(created.substr(created.size() - 4), ".tmp");
    EXPECT_EQ(s.Write("tmp", 3), 3);
    EXPECT_EQ(access(created.c_str(), F_OK), 0);
  }
  EXPECT_NE(access(created.c_str(), F_OK), 0);
  CStream anon;
  EXPECT_EQ(anon.CreateFile(nullptr), 0);
  EXPECT_EQ(anon.GetTempPath(), nullptr);
  EXPECT_EQ(anon.Write("x", 1), 1);

  CStream bad;
  std::string regular = dir + "/not_a_directory.txt";
  std::FILE* f = std::fopen(regular.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(bad.CreateFile(regular.c_str()), ERR_OPEN_FILE);
  std::remove(regular.c_str());
  // A directory path of 496 bytes is accepted, one of 497 is not.
  std::string deep = dir + "/deep";
  mkdir(deep.c_str(), 0755);
  // Each round adds 101 bytes and the loop stops at 395 to 495, so the last component can pad the
  // path to exactly 496 while staying short enough for a file name.
  while (deep.size() < 496 - 101) {
    deep += "/" + std::string(100, 'd');
    mkdir(deep.c_str(), 0755);
  }
  std::string last = deep + "/" + std::string(496 - deep.size() - 1, 'e');
  ASSERT_EQ(last.size(), 496u);
  // EEXIST is accepted because the directory may remain from an earlier run.
  ASSERT_EQ(mkdir(last.c_str(), 0755) == 0 || errno == EEXIST, true);
  {
    CStream ok;
    EXPECT_EQ(ok.CreateFile(last.c_str()), 0);
  }
  std::string tooLong = last + "f";
  // The directory is created first so that the refusal is due to the length and not to a missing
  // path.
  mkdir(tooLong.c_str(), 0755);
  EXPECT_EQ(bad.CreateFile(tooLong.c_str()), ERR_OPEN_FILE);
  rmdir(tooLong.c_str());
  // rmdir needs an empty directory, which holds because the temporary file went away with its
  // stream at the end of the block.
  rmdir(last.c_str());
}

}  // namespace stream_test

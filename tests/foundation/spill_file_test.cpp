// Finished stream data moved out to the spill file once its budget is used
// up: every way of reading the stream brings the same bytes back, and data
// the file cannot take stays in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_spill_file.h"
#include "foundation/drv_stream_errors.h"

namespace spill_file_test {

using namespace DOCDRV;

namespace {

std::string Text(int lines, int seed) {
  std::string text;
  for (int i = 0; i < lines; ++i)
    text += std::to_string(seed * 1000 + i) + " 0 0 1 " + std::to_string(i % 97) + " 20 cm 0 0 m 10 10 l S\n";
  return text;
}

// A stream holding text compressed, as a closed page holds its content.
std::unique_ptr<CStreamObj> Packed(const std::string& text) {
  auto stream = std::make_unique<CStreamObj>();
  EXPECT_GE(stream->Write(text.data(), static_cast<std::uint32_t>(text.size())), 0);
  EXPECT_GT(stream->Compress(1, true), 0);
  return stream;
}

std::string Decoded(CComprStream& stream) {
  CStream out(0);
  stream.DecodeInto(out, false, nullptr);
  return std::string(reinterpret_cast<const char*>(out.GetBuffer(0)), out.GetSize());
}

} // namespace

TEST(SpillFile, BlocksAfterTheBudgetComeBackAsWritten) {
  CSpillFile file(std::string(), 100);
  EXPECT_FALSE(file.ShouldSpill(60));
  EXPECT_FALSE(file.ShouldSpill(40));
  EXPECT_TRUE(file.ShouldSpill(1));
  const std::string a(5000, 'a'), b = "second block";
  const std::int64_t at = file.Put(reinterpret_cast<const std::uint8_t*>(a.data()), 5000);
  const std::int64_t bt = file.Put(reinterpret_cast<const std::uint8_t*>(b.data()), 12);
  EXPECT_EQ(at, 0);
  EXPECT_EQ(bt, 5000);
  EXPECT_EQ(file.Spilled(), 5012u);
  std::string got(12, '\0');
  ASSERT_EQ(file.Get(bt, reinterpret_cast<std::uint8_t*>(&got[0]), 12), 0);
  EXPECT_EQ(got, b);
  got.assign(5000, '\0');
  ASSERT_EQ(file.Get(at, reinterpret_cast<std::uint8_t*>(&got[0]), 5000), 0);
  EXPECT_EQ(got, a);
  // Nothing is read past what was written.
  EXPECT_EQ(file.Get(5000, reinterpret_cast<std::uint8_t*>(&got[0]), 13), ERR_READ_FILE);
  EXPECT_EQ(file.Get(-1, reinterpret_cast<std::uint8_t*>(&got[0]), 1), ERR_READ_FILE);
}

// Each way a reader reaches the data of a spilled stream (its size, its
// buffer, decoding into another stream, decoding in place, a bounded
// decode, a copy) sees the bytes it had before.
TEST(SpillFile, EveryReaderOfASpilledStreamSeesItsData) {
  const std::string text = Text(400, 1);
  for (int reader = 0; reader < 6; ++reader) {
    CSpillFile file(std::string(), 0);
    auto stream = Packed(text);
    const std::string packed(reinterpret_cast<const char*>(stream->GetBuffer(0)), stream->GetSize());
    stream->OfferToSpill(file);
    ASSERT_TRUE(stream->IsSpilled());
    EXPECT_EQ(stream->CStream::GetSize(), 0u);  // the buffer is gone
    EXPECT_EQ(stream->GetSize(), packed.size());
    EXPECT_TRUE(stream->Filters().HasFilter(dfFlateDecode));
    switch (reader) {
      case 0:
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream->GetBuffer(0)), stream->GetSize()), packed);
        break;
      case 1:
        EXPECT_EQ(Decoded(*stream), text);
        break;
      case 2:
        stream->Decompress();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream->GetBuffer(0)), stream->GetSize()), text);
        break;
      case 3: {
        CStream out(0);
        ASSERT_EQ(stream->DecompressTo(out, 0xFFFFFFFFu), static_cast<std::int32_t>(text.size()));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetBuffer(0)), out.GetSize()), text);
        break;
      }
      case 4: {
        CStream out(0);
        ASSERT_GE(stream->CopyTo(out), 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetBuffer(0)), out.GetSize()), packed);
        break;
      }
      case 5:  // a single Flate filter is kept as it is
        ASSERT_EQ(stream->Recompress(0, true), 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream->GetBuffer(0)), stream->GetSize()), packed);
        break;
    }
    // Decoding into another stream reads the data for the decoding alone:
    // they stay out of memory. Every other reader brings them back.
    EXPECT_EQ(stream->IsSpilled(), reader == 1) << reader;
  }
}

TEST(SpillFile, StreamsWithinTheBudgetStayInMemory) {
  CSpillFile file(std::string(), 1 << 20);
  std::vector<std::unique_ptr<CStreamObj>> streams;
  for (int i = 0; i < 8; ++i) {
    streams.push_back(Packed(Text(200, i)));
    streams.back()->OfferToSpill(file);
    EXPECT_FALSE(streams.back()->IsSpilled());
  }
  EXPECT_EQ(file.Spilled(), 0u);
}

// Many streams in one file, read back out of order.
TEST(SpillFile, ManyStreamsShareTheFile) {
  CSpillFile file(std::string(), 0);
  std::vector<std::unique_ptr<CStreamObj>> streams;
  for (int i = 0; i < 50; ++i) {
    streams.push_back(Packed(Text(50 + i, i)));
    streams.back()->OfferToSpill(file);
    ASSERT_TRUE(streams.back()->IsSpilled());
  }
  for (int i = 49; i >= 0; i -= 3) EXPECT_EQ(Decoded(*streams[i]), Text(50 + i, i)) << i;
  for (int i = 0; i < 50; ++i) EXPECT_EQ(Decoded(*streams[i]), Text(50 + i, i)) << i;
}

// A folder where no file can be made: the data stays in memory and later
// blocks are not tried again.
TEST(SpillFile, DataStaysInMemoryWhenNoFileCanBeMade) {
  CSpillFile file("/nonexistent/spill/folder", 0);
  auto first = Packed(Text(100, 1));
  first->OfferToSpill(file);
  EXPECT_FALSE(first->IsSpilled());
  auto second = Packed(Text(100, 2));
  second->OfferToSpill(file);
  EXPECT_FALSE(second->IsSpilled());
  EXPECT_EQ(Decoded(*first), Text(100, 1));
  EXPECT_EQ(file.Spilled(), 0u);
}

// Freeing or closing a spilled stream forgets its data: it is empty, not
// read back.
TEST(SpillFile, ClosedStreamForgetsItsSpilledData) {
  CSpillFile file(std::string(), 0);
  auto stream = Packed(Text(100, 1));
  stream->OfferToSpill(file);
  ASSERT_TRUE(stream->IsSpilled());
  stream->Close();
  EXPECT_FALSE(stream->IsSpilled());
  EXPECT_EQ(stream->GetSize(), 0u);
  EXPECT_EQ(stream->GetBuffer(0), nullptr);
}

} // namespace spill_file_test

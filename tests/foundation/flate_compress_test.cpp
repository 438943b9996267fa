// Whole-buffer Flate compression: what it makes inflates back to the input,
// is never larger than zlib's output at the level the setting used to give,
// and is the same from any thread.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_flate_compress.h"
#include "foundation/drv_format.h"
#include "font_files.h"

namespace flate_compress_test {

using namespace DOCDRV;

namespace {

// The integer division i / 14 wraps x: fourteen steps of 37.31 add 522.34 while 500 is taken off,
// so each run of fourteen rectangles starts 22.34 further right than the one before. The numbers
// vary while the operators repeat.
std::string PageContent() {
  std::string s;
  char line[128];
  for (int i = 0; i < 4000; ++i) {
    // The limit passed is the last byte of the buffer, which leaves room for the terminating zero;
    // the returned length leaves that zero out.
    const int n = FormatStr(line, line + sizeof(line) - 1, "%.2f %.2f %.2f %.2f re\n%f %f %f rg\nB\n",
                            (i * 37.31) - 500 * (i / 14), i * 0.53, 4 + i % 23 * 1.25, 3 + i % 17 * 1.5,
                            (i * 53 % 256) / 255.0, (i * 97 % 256) / 255.0, (i * 31 % 256) / 255.0);
    s.append(line, static_cast<std::size_t>(n));
  }
  return s;
}

// Text pages joined: repetitive operators where zlib's longer match search
// is hardest to beat.
std::string TextContent() {
  std::string s;
  char line[160];
  for (int i = 0; i < 400; ++i) {
    // The height falls from 800 to 62.5 and starts again every 60 lines, while i * 7 % 1000 gives
    // a different number in each of the 400 blocks.
    const int n = FormatStr(line, line + sizeof(line) - 1, "BT\n/FTabcdefgh 10 Tf\n50 %f Td\n(lorem ipsum %d dolor sit amet)Tj\nET\n",
                            800 - 12.5 * (i % 60), i * 7 % 1000);
    s.append(line, static_cast<std::size_t>(n));
  }
  return s;
}

// Gives 200 rows of 300 three-byte pixels, 180000 bytes: a ramp along x, a value constant in each
// row, and a six-bit pattern of both.
std::string ImageRows() {
  std::string s;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) {
      s += static_cast<char>(x * 255 / 300);
      s += static_cast<char>(y);
      s += static_cast<char>((x ^ y) & 0x3F);
    }
  return s;
}

// A font that can't be opened reads as an empty string, so the test also runs on machines without
// it. The fixed seed keeps the substitute the same from run to run.
std::string FontProgram() {
  std::ifstream in(test_fonts::FontFile("DejaVu Sans:style=Book"), std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (s.empty()) {  // a stand-in of binary tables
    unsigned seed = 7;
    for (int i = 0; i < 300000; ++i) {
      seed = seed * 1103515245u + 12345u;
      // One byte in seven takes any of 256 values and the others stay below 16, so the data is
      // compressible but not trivial.
      s += static_cast<char>((seed >> 16) % (i % 7 == 0 ? 256 : 16));
    }
  }
  return s;
}

std::string Metadata() {
  std::string s = "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n";
  for (int i = 0; i < 40; ++i) s += "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"/>\n";
  return s + "</x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

// The buffer has zlib's worst-case size, so the output fits at any level. n goes in as the
// capacity and comes back as the size written.
std::string Zlib(const std::string& in, int level) {
  uLongf n = compressBound(static_cast<uLong>(in.size()));
  std::string out(n, '\0');
  compress2(reinterpret_cast<Bytef*>(&out[0]), &n, reinterpret_cast<const Bytef*>(in.data()), in.size(), level);
  out.resize(n);
  return out;
}

std::string Inflate(const std::string& in, std::size_t expect) {
  // The 16 spare bytes let slightly too long output show up as a mismatch with the input; anything
  // longer still fails in uncompress and gives "<bad>".
  std::string out(expect + 16, '\0');
  uLongf n = out.size();
  if (uncompress(reinterpret_cast<Bytef*>(&out[0]), &n, reinterpret_cast<const Bytef*>(in.data()), in.size()) !=
      Z_OK)
    return "<bad>";
  out.resize(n);
  return out;
}

// The compressor allocates the output through the pointer, which starts as null, and the caller
// releases it with std::free. A negative result becomes an empty string, which the round-trip test
// rejects before inflating.
std::string Compress(const std::string& in, std::int32_t levelIndex) {
  std::uint8_t* out = nullptr;
  std::uint32_t size = 0, capacity = 0;
  if (FlateCompressBuffer(reinterpret_cast<const std::uint8_t*>(in.data()), static_cast<std::uint32_t>(in.size()),
                          levelIndex, &out, &size, &capacity) < 0)
    return std::string();
  std::string result(reinterpret_cast<const char*>(out), size);
  std::free(out);
  return result;
}

} // namespace

TEST(FlateCompress, RoundTripsAndIsNoLargerThanZlibAtTheOldLevel) {
  struct TSample {
    const char* name;
    std::string data;
  };
  const TSample samples[] = {{"content", PageContent()}, {"text", TextContent()}, {"image", ImageRows()},
                             {"font", FontProgram()},    {"xmp", Metadata()},
                             {"one byte", "x"},          {"zeros", std::string(100000, '\0')}};
  // Pairs each setting with the zlib level it is measured against: 1 with 6, 2 with 1 and 3 with
  // 9.
  const struct {
    std::int32_t levelIndex;
    int zlibLevel;
  } levels[] = {{1, 6}, {2, 1}, {3, 9}};
  for (const TSample& sample : samples)
    for (const auto& level : levels) {
      const std::string packed = Compress(sample.data, level.levelIndex);
      ASSERT_FALSE(packed.empty()) << sample.name;
      EXPECT_EQ(Inflate(packed, sample.data.size()), sample.data) << sample.name << " " << level.levelIndex;
      EXPECT_LE(packed.size(), Zlib(sample.data, level.zlibLevel).size())
          << sample.name << " at setting " << level.levelIndex;
    }
}

TEST(FlateCompress, StreamCompressUsesTheSameBytesAndMarksTheFilter) {
  const std::string plain = PageContent();
  CComprStream stream(4096);
  ASSERT_EQ(stream.Write(plain.data(), static_cast<std::uint32_t>(plain.size())),
            static_cast<std::int32_t>(plain.size()));
  const std::int32_t size = stream.Compress(1, true);
  ASSERT_GT(size, 0);
  EXPECT_TRUE(stream.Filters().HasFilter(dfFlateDecode));
  // After Compress the stream's own buffer holds the packed bytes, and the returned size says how
  // many of them count.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.GetBuffer(0)), static_cast<std::size_t>(size)),
            Compress(plain, 1));
}

// Each thread keeps compressors of its own: threads at work together make
// the bytes one thread makes.
TEST(FlateCompress, ThreadsMakeTheSameBytes) {
  const std::string plain = PageContent();
  const std::string expected = Compress(plain, 1);
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  // The results vector has its final size before the threads start and each thread writes only its
  // own element, so no lock is needed. Indexes 0 to 3 use settings 1, 2, 3 and 1, so two threads
  // also run the same setting side by side.
  for (std::size_t i = 0; i < results.size(); ++i)
    threads.emplace_back([&, i] {
      // Repeating the call makes the later rounds run on compressors that have already been used
      // in that thread; state left over from an earlier round would change the kept result.
      for (int round = 0; round < 3; ++round) results[i] = Compress(plain, 1 + static_cast<std::int32_t>(i % 3));
    });
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < results.size(); ++i)
    EXPECT_EQ(results[i], Compress(plain, 1 + static_cast<std::int32_t>(i % 3))) << i;
  // The expected bytes were made before any thread started, which ties the threaded output to a
  // call made with nothing else running.
  EXPECT_EQ(results[0], expected);
}

}  // namespace flate_compress_test

// Damaged and hostile JBIG2 data: every case ends with a clear result (a
// page or a logged failure) within bounded memory; sizes the data states are
// checked before the work they would cost is done.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/drv_errlog.h"
#include "image/image_errors.h"
#include "image/jbig2/jbig2_decoder.h"
#include "test_requirements.h"

namespace jbig2_damaged_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string kDir = std::string(TARVONI_CORPUS_DIR) + "/images/jbig2/";

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct TResult {
  bool Failed;
  std::int32_t Code;
};

TResult Decode(const Bytes& data) {
  DOCDRV::CErrLog log;
  DOCDRV::CJB2Decoder decoder(&log, nullptr);
  decoder.Open(data.data(), data.size(), nullptr);
  decoder.DecodeSegments();
  if (decoder.Failed()) {
    EXPECT_GT(log.Count(), 0);  // every failure is reported
  }
  return {decoder.Failed(), decoder.FailureCode()};
}

// Builds embedded-organisation segments.
struct TStream {
  Bytes Data;
  void U8(std::uint32_t v) { Data.push_back(static_cast<std::uint8_t>(v)); }
  void U16(std::uint32_t v) { U8(v >> 8), U8(v); }
  void U32(std::uint32_t v) { U16(v >> 16), U16(v); }
  void Header(std::uint32_t number, std::uint8_t type, std::vector<std::uint8_t> referred, std::uint32_t length) {
    U32(number);
    U8(type);
    U8(static_cast<std::uint32_t>(referred.size()) << 5);
    for (std::uint8_t r : referred) U8(r);
    U8(1);  // page 1
    U32(length);
  }
  void PageInfo(std::uint32_t width, std::uint32_t height) {
    Header(0, 48, {}, 19);
    U32(width), U32(height), U32(0), U32(0), U8(0), U16(0);
  }
  void RegionInfo(std::uint32_t w, std::uint32_t h) { U32(w), U32(h), U32(0), U32(0), U8(0); }
  void Filler(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) U8(static_cast<std::uint8_t>(i * 37 + 11));
  }
};

TEST(JBIG2Damaged, CorpusStreamsCutShortDecodeOrFailWithAReport) {
  DIR* dir = opendir(kDir.c_str());
  NEED_CORPUS(dir != nullptr);
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() > 4 && (name.rfind(".jb2") == name.size() - 4 || name.rfind(".jbig2") == name.size() - 6))
      names.push_back(name);
  }
  closedir(dir);
  names.push_back("damaged/pdfium-bug_867501.jb2");
  ASSERT_GT(names.size(), 30u);
  for (const std::string& name : names) {
    const Bytes whole = ReadFile(kDir + name);
    ASSERT_FALSE(whole.empty()) << name;
    for (std::size_t cut : {std::size_t(11), std::size_t(30), whole.size() / 3, whole.size() / 2, whole.size() - 1,
                            whole.size()}) {
      if (cut > whole.size()) continue;
      SCOPED_TRACE(name + " cut at " + std::to_string(cut));
      Decode(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
    }
  }
}

// A generic region of 2^30 pixels coded by a few bytes: the data running
// out is no error (it decodes on as if 0 bytes followed), so the region
// takes as long as one that many coded bytes describe; the renderer's abort
// flag, raised while it decodes, ends it: the region is dropped (the page
// stays as its information left it) and no failure is reported.
TEST(JBIG2Damaged, HugeRegionOfFewBytesDecodesOnUntilAborted) {
  TStream s;
  s.PageInfo(100, 100);
  s.Header(1, 38, {}, 17 + 1 + 8 + 4);
  s.RegionInfo(32768, 32768);
  s.U8(0);
  for (int i = 0; i < 8; ++i) s.U8(0);
  s.Filler(4);
  std::atomic<std::int32_t> abort{0};
  DOCDRV::CErrLog log;
  DOCDRV::CJB2Decoder decoder(&log, &abort);
  decoder.Open(s.Data.data(), s.Data.size(), nullptr);
  std::thread stopper([&abort] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    abort = 1;
  });
  decoder.DecodeSegments();
  stopper.join();
  EXPECT_TRUE(decoder.Aborted());
  EXPECT_FALSE(decoder.Failed()) << std::hex << decoder.FailureCode();
  EXPECT_EQ(log.Count(), 0);
  const DOCDRV::CJB2Bitmap& page = decoder.Page();
  ASSERT_TRUE(page.Data);
  for (std::int32_t y = 0; y < page.Height; ++y)
    for (std::int32_t x = 0; x < page.Width; ++x) ASSERT_EQ(page.GetPixel(x, y), 0) << x << "," << y;
}

// A text region naming one dictionary of 512 symbols 65536 times: 2^25
// symbols, far more than any real page draws on.
TEST(JBIG2Damaged, TextRegionReferringToOneDictionaryOverAndOver) {
  DOCDRV::CJB2SegmentList globals;
  std::unique_ptr<DOCDRV::CJB2Symbol> dict(new DOCDRV::CJB2Symbol(1));
  dict->AllocSymbols(512);
  globals.Add(std::move(dict));
  TStream s;
  s.PageInfo(100, 100);
  s.U32(2), s.U8(6);
  s.U32((7u << 29) | 65536u);  // long form: 65536 referred segments
  s.Data.insert(s.Data.end(), (65536 + 8) / 8, 0);  // retention flags
  s.Data.insert(s.Data.end(), 65536, 1);  // segment 1, 65536 times
  s.U8(1), s.U32(17 + 2 + 4);
  s.RegionInfo(10, 10);
  s.U16(0);  // arithmetic
  s.U32(0);  // no instances
  DOCDRV::CErrLog log;
  DOCDRV::CJB2Decoder decoder(&log, nullptr);
  decoder.Open(s.Data.data(), s.Data.size(), &globals);
  decoder.DecodeSegments();
  EXPECT_TRUE(decoder.Failed());
  EXPECT_EQ(decoder.FailureCode(), DOCDRV::ImgErr::ReadingImage);
  EXPECT_EQ(log.Count(), 1);
}

// Streams of a globals part (its length in the first two bytes) and a page
// part, with a pattern dictionary of patterns 0 pixels wide stating millions
// or billions of them: the decoding that meets it fails with the reading
// error before the dictionary is made.
TEST(JBIG2Damaged, PatternDictionariesOfEmptyPatternsAreRefused) {
  const Bytes streams[] = {
    {
      0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x30, 0x00, 0x01, 0x00, 0x00, 0x00,
      0x13, 0x00, 0x00, 0x01, 0x8F, 0x53, 0x74, 0x39, 0x74, 0x00, 0x10, 0x00,
      0x00, 0x00, 0x27, 0x00, 0x01, 0x00, 0x00, 0x00, 0xED, 0x00, 0x00, 0x01,
      0x8F, 0x00, 0x00, 0x01, 0x90, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x5B, 0x00, 0x01, 0x00, 0x01, 0x90, 0x00, 0x00, 0x61, 0x70, 0x00, 0x03,
      0x1E, 0xF3, 0x01, 0x00, 0x00, 0x00, 0x26, 0x00, 0x01, 0x27, 0x00, 0x01,
      0x00, 0x00, 0x00, 0xED, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x71,
      0x79, 0x70, 0x7C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0,
      0x67, 0xD9, 0x0F, 0xA2, 0x33, 0xE6, 0x56, 0x08, 0x38, 0xC1, 0xFF, 0xF4,
      0xAF, 0xE0, 0xE5, 0x4A, 0x88, 0x8E, 0x44, 0x90, 0x03, 0x44, 0x38, 0x2F,
      0x10, 0x65, 0x5F,
    },
    {
      0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0xED, 0x00, 0x01, 0x27,
      0x00, 0x01, 0x00, 0x00, 0x00, 0xED, 0x00, 0x00, 0x32, 0xC5, 0xC2, 0x8D,
      0x27, 0x00, 0x01,
    },
  };
  for (const Bytes& data : streams) {
    SCOPED_TRACE(data.size());
    const std::size_t globalsSize = std::min<std::size_t>(static_cast<std::size_t>(data[0] << 8 | data[1]), data.size() - 2);
    const Bytes globalsData(data.begin() + 2, data.begin() + 2 + static_cast<std::ptrdiff_t>(globalsSize));
    const Bytes pageData(data.begin() + 2 + static_cast<std::ptrdiff_t>(globalsSize), data.end());
    DOCDRV::CErrLog log;
    DOCDRV::CJB2SegmentList globals;
    DOCDRV::CJB2Decoder globalsDecoder(&log, nullptr);
    globalsDecoder.DecodeGlobals(globalsData.data(), globalsData.size(), globals);
    DOCDRV::CJB2Decoder pageDecoder(&log, nullptr);
    pageDecoder.Open(pageData.data(), pageData.size(), &globals);
    pageDecoder.DecodeSegments();
    EXPECT_TRUE(globalsDecoder.FailureCode() == DOCDRV::ImgErr::ReadingImage ||
                pageDecoder.FailureCode() == DOCDRV::ImgErr::ReadingImage)
        << std::hex << globalsDecoder.FailureCode() << " " << pageDecoder.FailureCode();
    EXPECT_EQ(globals.Count(), 0u);
  }
}

// Each hostile stream is refused with the decoder's reading error.
struct THostile {
  const char* Name;
  TStream (*Make)();
};

class JBIG2Hostile : public ::testing::TestWithParam<THostile> {};

TEST_P(JBIG2Hostile, FailsClearly) {
  const TStream s = GetParam().Make();
  const TResult r = Decode(s.Data);
  EXPECT_TRUE(r.Failed);
  EXPECT_TRUE(r.Code == DOCDRV::ImgErr::ReadingImage || r.Code == DOCDRV::E_OUT_OF_MEMORY) << std::hex << r.Code;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, JBIG2Hostile,
    ::testing::Values(
        // A page one pixel wide and 654,311,680 rows high: few pixels, but
        // a byte a row to hold and hand out.
        THostile{"NarrowPageOfManyRows",
                 [] {
                   TStream s;
                   s.PageInfo(1, 654311680u);
                   return s;
                 }},
        // A region beyond what the decoder accepts at all.
        THostile{"RegionBeyondTheLimit",
                 [] {
                   TStream s;
                   s.PageInfo(100, 100);
                   s.Header(1, 38, {}, 17 + 1 + 8 + 4);
                   s.RegionInfo(65535, 65535);
                   s.U8(0);
                   for (int i = 0; i < 8; ++i) s.U8(0);
                   s.Filler(4);
                   return s;
                 }},
        // A symbol dictionary promising far more symbols than its data holds.
        THostile{"SymbolCountBeyondTheData",
                 [] {
                   TStream s;
                   s.PageInfo(100, 100);
                   s.Header(1, 0, {}, 2 + 8 + 8 + 16);
                   s.U16(0);
                   for (int i = 0; i < 8; ++i) s.U8(0);
                   s.U32(1000000), s.U32(1000000);
                   s.Filler(16);
                   return s;
                 }},
        // A text region with 2^32 - 1 instances of one symbol.
        THostile{"InstanceCountBeyondTheData",
                 [] {
                   TStream s;
                   s.PageInfo(100, 100);
                   // One 1 x 1 symbol, coded by hand as Huffman: DH 1 (B.4 "0"),
                   // DW 1 (B.2 "10"), DW OOB ("111111"), BMSIZE 0 (B.1 "0 0000"),
                   // then one byte of the bitmap, then the export runs 0, 1 (B.1).
                   s.Header(1, 0, {}, 2 + 8 + 5);
                   s.U16(1);  // SDHUFF
                   s.U32(1), s.U32(1);
                   s.U8(0x5F), s.U8(0x80), s.U8(0x80), s.U8(0x00), s.U8(0x40);
                   s.Header(2, 6, {1}, 17 + 2 + 4 + 8);
                   s.RegionInfo(1000, 1000);
                   s.U16(0);  // arithmetic
                   s.U32(0xFFFFFFFFu);
                   s.Filler(8);
                   return s;
                 }},
        // A refinement region that names itself as its reference.
        THostile{"SelfReference",
                 [] {
                   TStream s;
                   s.PageInfo(100, 100);
                   s.Header(1, 42, {1}, 17 + 1 + 4 + 8);
                   s.RegionInfo(50, 50);
                   s.U8(0);
                   for (int i = 0; i < 4; ++i) s.U8(0);
                   s.Filler(8);
                   return s;
                 }},
        // A pattern dictionary of 65536 patterns without width: more than
        // a dictionary of patterns with pixels can hold.
        THostile{"PatternsOfNoWidthBeyondTheCount",
                 [] {
                   TStream s;
                   s.PageInfo(100, 100);
                   s.Header(1, 16, {}, 7 + 8);
                   s.U8(0), s.U8(0), s.U8(1), s.U32(65535);
                   s.Filler(8);
                   return s;
                 }},
        // A halftone grid whose 255 x 255 patterns all land on one spot.
        THostile{"HalftoneCellsPiledUp",
                 [] {
                   TStream s;
                   s.PageInfo(100, 100);
                   s.Header(1, 16, {}, 7 + 64);
                   s.U8(1), s.U8(255), s.U8(255), s.U32(0);  // MMR
                   s.Filler(64);
                   s.Header(2, 22, {1}, 17 + 1 + 20);
                   s.RegionInfo(1000, 1000);
                   s.U8(0);
                   s.U32(4096), s.U32(4096), s.U32(0), s.U32(0), s.U16(0), s.U16(0);
                   return s;
                 }},
        // A grid of 2^32 cells of one pattern: no bitplane bounds it.
        THostile{"HalftoneGridOfBillionsOfCells",
                 [] {
                   TStream s;
                   s.PageInfo(100, 100);
                   s.Header(1, 16, {}, 7 + 16);
                   s.U8(0), s.U8(1), s.U8(1), s.U32(0);
                   s.Filler(16);
                   s.Header(2, 22, {1}, 17 + 1 + 20);
                   s.RegionInfo(100, 100);
                   s.U8(0);
                   s.U32(65536), s.U32(65536), s.U32(0), s.U32(0), s.U16(0), s.U16(0);
                   return s;
                 }},
        // Headers promising more data than there is.
        THostile{"TruncatedSegmentData",
                 [] {
                   TStream s;
                   s.PageInfo(100, 100);
                   s.Header(1, 0, {}, 0x7FFFFFF0u);
                   s.U16(1);
                   s.U32(5), s.U32(5);
                   return s;
                 }}),
    [](const ::testing::TestParamInfo<THostile>& p) { return std::string(p.param.Name); });

} // namespace

}  // namespace jbig2_damaged_test

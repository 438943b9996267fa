// Arithmetic generic regions decoded byte-wise give the bitmap that the
// template definitions give pixel by pixel: every template, adaptive pixels
// near and far (read from row registers, from the current row or one by
// one), typical prediction and skipped pixels, over odd widths.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/drv_errlog.h"
#include "image/jbig2/jbig2_decoder.h"

namespace jbig2_generic_test {

namespace {

using DOCDRV::CJB2Bitmap;
using DOCDRV::CJB2Decoder;

// The fixed template pixels (dx, dy) from the most significant bit down,
// followed by the adaptive pixels.
const std::vector<std::vector<std::pair<int, int>>> kFixed = {
    {{-1, -2}, {0, -2}, {1, -2}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {2, -1}, {-4, 0}, {-3, 0}, {-2, 0}, {-1, 0}},
    {{-1, -2}, {0, -2}, {1, -2}, {2, -2}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {2, -1}, {-3, 0}, {-2, 0}, {-1, 0}},
    {{-1, -2}, {0, -2}, {1, -2}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {-2, 0}, {-1, 0}},
    {{-3, -1}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {-4, 0}, {-3, 0}, {-2, 0}, {-1, 0}},
};
const std::uint32_t kSLTP[4] = {0x3953, 0x079A, 0x00E3, 0x018B};

std::vector<std::uint8_t> Noise(std::size_t n, std::uint32_t seed) {
  std::vector<std::uint8_t> out(n);
  for (auto& b : out) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(seed >> 16);
  }
  return out;
}

// The region decoded pixel by pixel, straight from the template tables.
std::unique_ptr<CJB2Bitmap> Reference(const std::vector<std::uint8_t>& data, int templ, bool tpgdon,
                                      const CJB2Bitmap* skip, const std::int32_t* at, int w, int h) {
  CJB2Decoder decoder(nullptr, nullptr);
  decoder.Open(data.data(), data.size(), nullptr);
  CJB2Decoder::PrepareContexts(decoder.GB(), 65536);
  decoder.StartArith();
  std::unique_ptr<CJB2Bitmap> b(new CJB2Bitmap(w, h));
  b->AllocData();
  b->Fill(0);
  const int atCount = templ == 0 ? 4 : 1;
  bool ltp = false;
  for (int y = 0; y < h; ++y) {
    if (tpgdon) {
      if (decoder.Arith().Decode(decoder.GB().data(), kSLTP[templ])) ltp = !ltp;
      if (ltp) {
        for (int x = 0; x < w; ++x)
          if (b->GetPixel(x, y - 1)) b->SetPixel(x, y);
        continue;
      }
    }
    for (int x = 0; x < w; ++x) {
      if (skip && skip->GetPixel(x, y)) continue;
      std::uint32_t cx = 0;
      for (const auto& [dx, dy] : kFixed[static_cast<std::size_t>(templ)])
        cx = (cx << 1) | static_cast<std::uint32_t>(b->GetPixel(x + dx, y + dy));
      for (int a = 0; a < atCount; ++a)
        cx = (cx << 1) | static_cast<std::uint32_t>(b->GetPixel(x + at[2 * a], y + at[2 * a + 1]));
      if (decoder.Arith().Decode(decoder.GB().data(), cx)) b->SetPixel(x, y);
    }
  }
  return b;
}

std::unique_ptr<CJB2Bitmap> ByteWise(const std::vector<std::uint8_t>& data, int templ, bool tpgdon,
                                     const CJB2Bitmap* skip, const std::int32_t* at, int w, int h) {
  CJB2Decoder decoder(nullptr, nullptr);
  decoder.Open(data.data(), data.size(), nullptr);
  CJB2Decoder::PrepareContexts(decoder.GB(), 65536);
  decoder.StartArith();
  return decoder.DecodeGenericRegion(false, 0, w, h, templ, tpgdon, skip != nullptr, skip, at);
}

TEST(JBIG2GenericRegion, ByteWiseDecodingMatchesThePixelDefinition) {
  // Adaptive pixels: the nominal ones, the register limits, the current row,
  // a far row, offsets that only a direct read reaches, and pixels not
  // decoded yet.
  const std::vector<std::vector<std::int32_t>> atSets = {
      {3, -1, -3, -1, 2, -2, -2, -2},
      {-8, -1, 16, -2, -16, 0, -1, -5},
      {-9, -1, 17, -3, -17, 0, 0, -128},
      {5, -1, -1, 0, 9, -4, -7, -7},
      {0, 0, 4, 0, -3, 2, 1, -1},
  };
  const std::vector<std::uint8_t> data = Noise(200000, 7);
  int compared = 0;
  long black = 0;
  for (int templ = 0; templ < 4; ++templ)
    for (const auto& at : atSets)
      for (bool tpgdon : {false, true})
        for (bool useSkip : {false, true})
          for (int w : {1, 7, 8, 61, 130}) {
            const int h = 23;
            std::unique_ptr<CJB2Bitmap> skip;
            if (useSkip) {
              skip.reset(new CJB2Bitmap(w, h));
              skip->AllocData();
              skip->Fill(0);
              for (int y = 0; y < h; ++y)
                for (int x = (y * 5) % 11; x < w; x += 11) skip->SetPixel(x, y);
            }
            const auto want = Reference(data, templ, tpgdon, skip.get(), at.data(), w, h);
            const auto got = ByteWise(data, templ, tpgdon, skip.get(), at.data(), w, h);
            ASSERT_EQ(got->Width, w);
            ASSERT_EQ(got->Height, h);
            bool same = true;
            for (int y = 0; y < h && same; ++y)
              for (int x = 0; x < w && same; ++x) same = got->GetPixel(x, y) == want->GetPixel(x, y);
            EXPECT_TRUE(same) << "template " << templ << " at " << at[0] << "," << at[1] << " tpgdon " << tpgdon
                              << " skip " << useSkip << " width " << w;
            for (int y = 0; y < h; ++y)
              for (int x = 0; x < w; ++x) black += want->GetPixel(x, y);
            ++compared;
          }
  EXPECT_EQ(compared, 4 * 5 * 2 * 2 * 5);
  EXPECT_GT(black, compared * 20) << "the regions compared are not blank";
}

// MMR data of unknown length ends with an EOFB; when none follows, the log
// says so, also when the data went wrong before their end.
TEST(JBIG2GenericRegion, DamagedMMRDataOfUnknownLengthReportTheMissingEnd) {
  std::vector<std::uint8_t> s = {0, 0, 0, 0, 48, 0, 1, 0, 0, 0, 19,  // page information, 16 x 4
                                 0, 0, 0, 16, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0, 0, 0, 1, 38, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF,  // MMR region, length unknown
                                 0, 0, 0, 16, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  s.insert(s.end(), 8, 0x00);  // no valid code: the first row fails
  s.insert(s.end(), {0, 0, 0, 4});  // row count
  DOCDRV::CErrLog log;
  CJB2Decoder decoder(&log, nullptr);
  decoder.Open(s.data(), s.size(), nullptr);
  decoder.DecodeSegments();
  EXPECT_FALSE(decoder.Failed());
  ASSERT_EQ(log.Count(), 1);
  EXPECT_STREQ(log.Entry(0)->Message, "Missing EOB!");
}

} // namespace

}  // namespace jbig2_generic_test
